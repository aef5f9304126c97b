#pragma once

#include <optional>

#include <QWidget>

class QLabel;

namespace kelvora {

// A caption above an input (text field, drop-down, selector or card).
class LabeledField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabeledField)
public:
    LabeledField(const QString &label, QWidget *child, QWidget *parent = nullptr, int spacing = 4);

    // Replaces the caption's default style (bodyHeavy in grey).
    void setLabelStyle(const QFont &font, const QColor &color);
    QLabel *caption() const { return m_caption; }
    QWidget *child() const { return m_child; }
    int spacing() const;

private:
    QLabel *m_caption;
    QWidget *m_child;
};

} // namespace kelvora
