/*
 * Builds a raised button whose row centres an optional icon, a hidden spinner, a fixed gap and the
 * label. Every change of loading or enabled state goes through refresh, which picks the fill and
 * foreground from the enabled state and swaps icon and spinner by the loading flag.
 */
#include "core/presentation/widgets/custom_elevated_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
// Used for text, spinner and icon while the button is disabled, whatever colours were passed in.
const QColor disabledForeground = kit::argb(0xFFC2C9D1);
} // namespace

CustomElevatedButton::CustomElevatedButton(const QString &label, const QColor &backgroundColor,
                                           const QColor &foregroundColor, std::optional<IconSpec> icon, QWidget *parent)
    : KitButton(parent), m_background(backgroundColor), m_foreground(foregroundColor), m_icon(icon)
{
    // The shadow is all but white: room below for it, none at the sides, so
    // the surface spans the row like the other buttons.
    setShadow(kit::argb(0xFFFCFCFD), 2, QPointF(0, 1), QMargins(0, 0, 0, 2));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(0);
    layout->addStretch();
    if (m_icon) {
        m_iconView = new IconView(m_icon->glyph, m_icon->size, m_icon->color, this);
        m_iconView->setObjectName(QStringLiteral("icon"));
        layout->addWidget(m_iconView);
    }
    // The spinner is built for every button, with or without an icon, and takes the icon's place
    // while shown.
    m_spinner = new Spinner(16, 3, m_foreground, this);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->hide();
    layout->addWidget(m_spinner);
    m_gap = new QWidget(this);
    m_gap->setFixedWidth(12);
    layout->addWidget(m_gap);
    m_label = makeLabel(label, TextStyles::bodyHeavy.font(), m_foreground);
    m_label->setObjectName(QStringLiteral("label"));
    layout->addWidget(m_label);
    layout->addStretch();
    // Runs last because refresh touches the spinner, gap, label and icon view, which must all
    // exist by now.
    refresh();
}

void CustomElevatedButton::setLabel(const QString &label)
{
    m_label->setText(label);
}

QString CustomElevatedButton::label() const
{
    return m_label->text();
}

void CustomElevatedButton::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

QColor CustomElevatedButton::effectiveForeground() const
{
    return isEnabled() ? m_foreground : disabledForeground;
}

// An invalid icon colour means use the foreground, and a disabled button greys the icon too;
// without an icon the result is an invalid colour.
QColor CustomElevatedButton::iconColor() const
{
    if (!m_icon)
        return {};
    if (!isEnabled() || !m_icon->color.isValid())
        return effectiveForeground();
    return m_icon->color;
}

void CustomElevatedButton::changeEvent(QEvent *event)
{
    // The base handler runs first, so isEnabled already reports the new state when refresh reads
    // it.
    KitButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refresh();
}

void CustomElevatedButton::refresh()
{
    const QColor foreground = effectiveForeground();
    // Disabled: the toolkit's usual muted fill.
    setSurface(isEnabled() ? m_background : QColor(0, 0, 0, 31), 16);
    setOverlayColor(foreground);
    setLabelColor(m_label, foreground);
    m_spinner->setColor(foreground);
    m_spinner->setVisible(m_loading);
    if (m_iconView) {
        m_iconView->setColor(iconColor());
        m_iconView->setVisible(!m_loading);
    }
    // The 12-wide gap shows only when something sits before the label: a button without an icon
    // shows it only while loading.
    m_gap->setVisible(m_loading || m_iconView);
}

} // namespace kelvora
