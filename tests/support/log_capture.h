#pragma once

#include <QString>
#include <QStringList>

namespace kelvora::test {

// Turns logging categories fully on and keeps their messages while it lives.
class LogCapture final {
public:
    explicit LogCapture(QString category);
    explicit LogCapture(QStringList categories);
    ~LogCapture();
    Q_DISABLE_COPY_MOVE(LogCapture)

    QStringList messages() const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList m_categories;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace kelvora::test
