/*
 * Builds a pill button with an icon, a spinner box swapped in for the icon while loading, and,
 * when a label is given, a caption-styled label after a 4-pixel space.
 */
#include "core/presentation/widgets/custom_small_button.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"

namespace kelvora {

CustomSmallButton::CustomSmallButton(AppIcon icon, const QColor &backgroundColor, const QColor &foregroundColor,
                                     const QString &label, QWidget *parent)
    : KitButton(parent)
{
    setSurface(backgroundColor, 100);
    setOverlayColor(foregroundColor);
    // A fixed size policy keeps the button at its hint size instead of stretching in a row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    m_icon = new IconView(icon, 24, foregroundColor, this);
    m_icon->setObjectName(QStringLiteral("icon"));
    layout->addWidget(m_icon);

    // Icon only: a 14 spinner in 5 of space keeps the 24 box; with a label the spinner is 24.
    const bool iconOnly = label.isEmpty();
    const int space = iconOnly ? 5 : 0;
    m_spinnerBox = makeSpinnerBox(iconOnly ? 14 : 24, 2.2, foregroundColor, QMargins(space, space, space, space));
    layout->addWidget(m_spinnerBox);

    // An empty label string counts as no label, so the button stays icon only with even 8-pixel
    // margins.
    if (iconOnly) {
        layout->setContentsMargins(8, 8, 8, 8);
    } else {
        layout->setContentsMargins(12, 8, 12, 8);
        layout->addSpacing(4);
        QLabel *text = makeLabel(label, TextStyles::captionHeavy.font(), foregroundColor);
        text->setObjectName(QStringLiteral("label"));
        layout->addWidget(text);
    }
}

void CustomSmallButton::setLoading(bool loading)
{
    m_loading = loading;
    m_icon->setVisible(!loading);
    m_spinnerBox->setVisible(loading);
    // While loading, presses are refused rather than the widget disabled, so taps land but do
    // nothing.
    setIgnoresPresses(loading);
}

} // namespace kelvora
