/*
 * Builds the greeting screen's column of picture, title, subtitle and start button, and ends the
 * first launch when the button is pressed. A click marks the screen busy and starts the start
 * coroutine detached, with a guarded pointer to the screen. When the given call has finished, the
 * screen clears busy. If the call did not fail and the screen is still current, every route is
 * replaced with the sign-in route. retranslate sets the texts at construction and again on each
 * language change.
 */
#include "features/auth/presentation/screens/welcome_screen.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/svg_picture.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.auth.presentation.screens.welcome.");
}

WelcomeScreen::WelcomeScreen(std::function<QCoro::Task<>()> endFirstLaunch, QWidget *parent)
    : BaseScreen(parent), m_endFirstLaunch(std::move(endFirstLaunch))
{
    setObjectName(QStringLiteral("welcomeScreen"));
    // The stretches above and below the texts keep that group centred in the space left above the
    // button, which stays at the bottom.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addStretch(1);

    auto *picture = new SvgPicture(SvgPicture::assetResource(QStringLiteral("assets/images/welcome.svg")),
                                   QSize(320, 290), {}, this);
    picture->setObjectName(QStringLiteral("welcomePicture"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("welcomeTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(TextStyles::headlineHeavy.font());
    kit::setTextColor(m_title, kit::argb(0xFF1E1D1C));
    column->addWidget(m_title);

    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(TextStyles::subheaderLight.font());
    kit::setTextColor(m_subtitle, kit::argb(0xFF91979D));
    column->addWidget(m_subtitle);
    column->addStretch(1);

    m_start = new CustomPrimaryButton(QString(), this);
    m_start->setObjectName(QStringLiteral("welcomeStartButton"));
    column->addWidget(m_start);
    // Busy is set before the coroutine starts and is cleared only inside start, after the call has
    // ended.
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        setBusy(true);
        runDetached(start(this));
    });
    setDefaultButton(m_start);
    // Runs last because it sets the texts of all three widgets, which must exist by then.
    retranslate();
}

QCoro::Task<> WelcomeScreen::start(QPointer<WelcomeScreen> self)
{
    bool stored = true;
    // A failure clears stored and shows a toast; the screen then stays where it is, so the user
    // can press start again.
    co_await ErrorUtils::runWithErrorHandling(self->m_endFirstLaunch(),
                                              [&stored](const CustomException &failure, const ApiError *) {
                                                  stored = false;
                                                  showFailureToast(failure);
                                              });
    // The screen may have been destroyed while the call ran; after that the guarded pointer is
    // null and nothing more is touched.
    if (!self)
        co_return;
    self->setBusy(false);
    AppRouter *router = AppRouter::of(self);
    // Navigates only when the screen is still the router's current one, so a user who moved
    // elsewhere in the meantime is not pulled away. replaceAll puts the sign-in route in place of
    // every route.
    if (stored && router && router->currentScreen() == self)
        router->replaceAll({LoginRoute()});
}

void WelcomeScreen::retranslate()
{
    m_title->setText(kelvora::tr(prefix + QStringLiteral("title")));
    m_subtitle->setText(kelvora::tr(prefix + QStringLiteral("subtitle")));
    m_start->setLabel(kelvora::tr(prefix + QStringLiteral("button.start")));
}

void WelcomeScreen::changeEvent(QEvent *event)
{
    // The base class handles the event first; a language change then sets the three texts again.
    BaseScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelvora
