#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

// A grey caption with a value below it.
class LabeledText final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabeledText)
public:
    LabeledText(const QString &label, const QString &value, QWidget *parent = nullptr);

    void setValue(const QString &value);

private:
    QLabel *m_value;
};

} // namespace kelvora
