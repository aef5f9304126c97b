/*
 * Builds a floating action button in two sizes from one layout: an icon, a spinner box that
 * replaces it while loading and, for the large type only, a label. Sizes add 12 to the surface,
 * matching the 6-pixel shadow margins on each side.
 */
#include "core/presentation/widgets/custom_fab.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"

namespace kelvora {

CustomFAB::CustomFAB(CustomFABType type, AppIcon icon, const QColor &backgroundColor, const QColor &foregroundColor,
                     QWidget *parent)
    : KitButton(parent), m_type(type)
{
    const bool large = type == CustomFABType::large;
    setSurface(backgroundColor, large ? 16 : 12);
    setOverlayColor(foregroundColor);
    // Elevation 3.
    setShadow(QColor(0, 0, 0, 90), 6, QPointF(0, 3), QMargins(6, 6, 6, 6));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    m_icon = new IconView(icon, 24, foregroundColor, this);
    m_icon->setObjectName(QStringLiteral("icon"));
    layout->addWidget(m_icon);

    // For the small type the box is 4 + 16 + 4 = 24 across, the same as the icon, so swapping them
    // keeps the button's size.
    m_spinnerBox = makeSpinnerBox(16, 3, foregroundColor, QMargins(large ? 0 : 4, 4, 4, 4));
    layout->addWidget(m_spinnerBox);

    if (large) {
        layout->setContentsMargins(16, 16, 20, 16);
        layout->addSpacing(8);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("label"));
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_label);
        setMinimumHeight(56 + 12);
    } else {
        layout->setContentsMargins(8, 8, 8, 8);
        setFixedSize(40 + 12, 40 + 12);
    }
}

void CustomFAB::setLabel(const QString &text, const QFont &font, const QColor &color)
{
    // A small button has no label, so styling it is ignored.
    if (!m_label)
        return;
    m_label->setText(text);
    m_label->setFont(font);
    setLabelColor(m_label, color);
}

void CustomFAB::setLoading(bool loading)
{
    m_loading = loading;
    m_icon->setVisible(!loading);
    m_spinnerBox->setVisible(loading);
    // Presses are refused while loading without calling setEnabled on the widget.
    setIgnoresPresses(loading);
}

} // namespace kelvora
