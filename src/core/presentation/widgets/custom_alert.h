#pragma once

#include <QWidget>

#include "core/enums/custom_alert_type.h"

namespace kelvora {

// An inline box that stays on a screen while a condition holds.
class CustomAlert final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomAlert)
public:
    CustomAlert(const QString &title, const QString &text, CustomAlertType type = CustomAlertType::warning,
                QWidget *parent = nullptr);

    CustomAlertType type() const { return m_type; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CustomAlertType m_type;
};

} // namespace kelvora
