#pragma once

#include "core/presentation/widgets/app_icon.h"
#include "core/presentation/widgets/kit_button.h"

class QLabel;

namespace kelvora {

class IconView;
class Spinner;

// A pill with an icon and an optional short label; taps do nothing while loading.
class CustomSmallButton final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomSmallButton)
public:
    CustomSmallButton(AppIcon icon, const QColor &backgroundColor, const QColor &foregroundColor,
                      const QString &label = {}, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

private:
    IconView *m_icon;
    QWidget *m_spinnerBox;
    bool m_loading = false;
};

} // namespace kelvora
