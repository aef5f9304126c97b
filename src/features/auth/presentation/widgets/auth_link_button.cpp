#include "features/auth/presentation/widgets/auth_link_button.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

AuthLinkButton::AuthLinkButton(const QString &text, QWidget *parent) : KitButton(parent)
{
    setSurface(Qt::transparent, 4);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard in the field: following a link is not leaving the field,
    // which the screen opened by it would otherwise find refused on coming back. Tab reaches it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_label = makeLabel(text, TextStyles::bodyHeavy.font(), kit::argb(0xFFDD052B));
    m_label->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 4);
    layout->addWidget(m_label);
}

void AuthLinkButton::setText(const QString &text)
{
    m_label->setText(text);
}

QString AuthLinkButton::text() const
{
    return m_label->text();
}

} // namespace kelvora
