/*
 * A text button that shows a spinner in place of its label while loading. Every setter that
 * changes look or state goes through refresh. refresh reapplies the font, the label and overlay
 * colour, which of label and spinner shows, press handling, focus policy and cursor. It reads them
 * from m_style, m_color, m_loading and the enabled state. changeEvent runs refresh again on each
 * enabled change, so the grey disabled colour follows.
 */
#include "core/presentation/widgets/custom_action_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"

namespace kelvora {

CustomActionButton::CustomActionButton(const QString &label, const QColor &color, QWidget *parent)
    : KitButton(parent), m_color(color)
{
    setSurface(QColor(), 20);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(0);
    m_label = makeLabel(label, TextStyles::subheaderHeavy.font(), color);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);

    m_spinnerBox = makeSpinnerBox(20, 3, kit::argb(0xFFDD052B), QMargins(0, 0, 24, 0));
    layout->addWidget(m_spinnerBox);
    // Both children start visible, so this first refresh is what hides the spinner box before any
    // state change.
    refresh();
}

void CustomActionButton::setStyle(const QFont &font, const QColor &color)
{
    m_style = std::make_pair(font, color);
    refresh();
}

void CustomActionButton::setTextAlign(Qt::Alignment alignment)
{
    // Vertical centring is always kept and only the horizontal part comes from the caller. For
    // example, AlignLeft becomes AlignLeft | AlignVCenter.
    m_label->setAlignment(alignment | Qt::AlignVCenter);
}

void CustomActionButton::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

QString CustomActionButton::label() const
{
    return m_label->text();
}

void CustomActionButton::setLabel(const QString &label)
{
    m_label->setText(label);
}

QColor CustomActionButton::textColor() const
{
    // A caller's style wins even when the button is disabled. Without one, a disabled button turns
    // grey.
    if (m_style)
        return m_style->second;
    return isEnabled() ? m_color : kit::argb(0xFF91979D);
}

void CustomActionButton::changeEvent(QEvent *event)
{
    KitButton::changeEvent(event);
    // The base handler runs first, and only enabled changes need the colours worked out again.
    if (event->type() == QEvent::EnabledChange)
        refresh();
}

void CustomActionButton::refresh()
{
    m_label->setFont(m_style ? m_style->first : TextStyles::subheaderHeavy.font());
    setLabelColor(m_label, textColor());
    // The overlay takes the same colour as the text, so it also follows the disabled grey and any
    // caller style.
    setOverlayColor(textColor());
    m_label->setVisible(!m_loading);
    m_spinnerBox->setVisible(m_loading);
    // While loading there is no tap area at all.
    setIgnoresPresses(m_loading);
    // Taking focus away while loading means neither Tab nor the keyboard can reach the button
    // until loading ends.
    setFocusPolicy(m_loading ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(m_loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

} // namespace kelvora
