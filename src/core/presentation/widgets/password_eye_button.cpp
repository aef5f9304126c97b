#include "core/presentation/widgets/password_eye_button.h"

#include <QHBoxLayout>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

PasswordEyeButton::PasswordEyeButton(QWidget *parent)
    : KitButton(parent), m_icon(new IconView(AppIcon::Eye, 24, kit::argb(0xFF91979D), this))
{
    setObjectName(QStringLiteral("passwordEye"));
    setSurface(Qt::transparent, 16);
    setCursor(Qt::PointingHandCursor);
    // Out of the Tab order: Tab goes on to the next field, and Enter in the
    // field is the form's, never a press that shows the password.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_icon);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PasswordEyeButton::setTextHidden(bool hidden)
{
    m_icon->setIcon(hidden ? AppIcon::Eye : AppIcon::EyeOff);
}

bool PasswordEyeButton::showsOpenEye() const
{
    return m_icon->icon() == AppIcon::Eye;
}

} // namespace kelvora
