#pragma once

#include <QObject>
#include <QString>

namespace kelvora {

// Holds the text of a field outside the field, so that a screen can read,
// set or clear it.
class TextController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextController)
public:
    explicit TextController(const QString &text = {}, QObject *parent = nullptr) : QObject(parent), m_text(text) {}

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged(m_text);
    }
    void clear() { setText({}); }

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};

} // namespace kelvora
