#pragma once

#include "core/enums/custom_fab_type.h"
#include "core/presentation/widgets/app_icon.h"
#include "core/presentation/widgets/kit_button.h"

class QLabel;

namespace kelvora {

class IconView;
class Spinner;

// Floating action button: `large` with icon and label, `small` with the icon
// alone. While loading it shows a spinner and has no press action.
class CustomFAB final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomFAB)
public:
    CustomFAB(CustomFABType type, AppIcon icon, const QColor &backgroundColor, const QColor &foregroundColor,
              QWidget *parent = nullptr);

    // The styled text beside the icon of a `large` button.
    void setLabel(const QString &text, const QFont &font, const QColor &color);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    CustomFABType type() const { return m_type; }

private:
    CustomFABType m_type;
    IconView *m_icon;
    QWidget *m_spinnerBox;
    QLabel *m_label = nullptr;
    bool m_loading = false;
};

} // namespace kelvora
