#pragma once

#include <optional>

#include "core/enums/button_direction.h"
#include "core/presentation/widgets/app_icon.h"
#include "core/presentation/widgets/kit_button.h"

class QLabel;

namespace kelvora {

class IconView;
class Spinner;

// A raised button in a pale fill with its strong tone for text and icon; grey
// (#FFC2C9D1) text, icon and spinner while disabled.
class CustomElevatedButton final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomElevatedButton)
public:
    CustomElevatedButton(const QString &label, const QColor &backgroundColor, const QColor &foregroundColor,
                         std::optional<IconSpec> icon = std::nullopt, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const;
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    ButtonDirection direction() const { return ButtonDirection::horizontal; }

    // What is drawn now, for checks of the look.
    QColor effectiveForeground() const;
    QColor iconColor() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QColor m_background;
    QColor m_foreground;
    std::optional<IconSpec> m_icon;
    IconView *m_iconView = nullptr;
    Spinner *m_spinner;
    QWidget *m_gap;
    QLabel *m_label;
    bool m_loading = false;
};

} // namespace kelvora
