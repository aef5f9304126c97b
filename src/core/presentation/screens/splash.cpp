/*
 * A white page with one spinner centred in a vertical layout.
 */
#include "core/presentation/screens/splash.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"

namespace kelvora {

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splashScreen"));
    // Without autoFillBackground the widget would not paint its palette's Window colour, and the
    // white set below would not show.
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);
    auto *layout = new QVBoxLayout(this);
    auto *spinner = new Spinner(36, 4, kit::argb(0xFFDD052B), this);
    spinner->setObjectName(QStringLiteral("splashSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
}

} // namespace kelvora
