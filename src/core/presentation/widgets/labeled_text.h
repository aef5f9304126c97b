#pragma once

#include <QWidget>

namespace kelvora {

class ElidedLabel;

// A grey caption with a value below it. A long value wraps within the width,
// a word too long for a line broken where it meets the edge.
class LabeledText final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabeledText)
public:
    LabeledText(const QString &label, const QString &value, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;

private:
    ElidedLabel *m_value;
};

} // namespace kelvora
