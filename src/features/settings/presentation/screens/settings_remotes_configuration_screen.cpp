/*
 * Lists the remote's button-to-channel map read from a store, one card per button, and lets each
 * card choose a new channel. reload shows the spinner and starts read with a new generation
 * number. Only the newest read's result is shown, either as an error label or as cards. Choosing
 * on a card pushes the association route, writes the map back to the store with that one entry
 * changed, and reloads. m_configuration keeps the last map shown: it is the base for a write and
 * is used to rebuild the cards on a language change.
 */
#include "features/settings/presentation/screens/settings_remotes_configuration_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/remote_button_configuration_card.h"
#include "core/presentation/widgets/spinner.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "core/utils/failure_message.h"

namespace kelvora {

namespace {

const QString titleKey = QStringLiteral("features.settings.presentation.screens.remotes_configuration.title");
const QString subtitleKey = QStringLiteral("features.settings.presentation.screens.remotes_configuration.subtitle");

// The message depends on the exception type. A CustomException gets the shared failure message, a
// std::exception its what() text read as UTF-8, and anything else a fixed text.
QString errorText(std::exception_ptr error)
{
    try {
        // Rethrown only so the catch clauses below can branch on the stored exception's type.
        std::rethrow_exception(error);
    } catch (const CustomException &failure) {
        return failureMessage(&failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

SettingsRemotesConfigurationScreen::SettingsRemotesConfigurationScreen(Store store, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true),
                          new BaseHeading(kelvora::tr(titleKey), kelvora::tr(subtitleKey)), new QWidget, nullptr, true,
                          parent),
      m_store(std::move(store))
{
    setObjectName(QStringLiteral("settingsRemotesConfigurationScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);

    m_spinner = new Spinner(32, 3, kit::argb(0xFFDD052B), body());
    m_spinner->setObjectName(QStringLiteral("remotesConfigurationSpinner"));
    m_spinner->setFixedSize(32, 32);
    column->addWidget(m_spinner, 1, Qt::AlignCenter);

    m_error = new QLabel(body());
    m_error->setObjectName(QStringLiteral("remotesConfigurationError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setFont(TextStyles::bodyLight.font());
    column->addWidget(m_error, 1);

    m_scroll = new QScrollArea(body());
    m_scroll->setObjectName(QStringLiteral("remotesConfigurationScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The card column sits above a stretch, so the cards stay at the top of the scroll area.
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    m_cards = new QWidget(content);
    auto *cards = new QVBoxLayout(m_cards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    contentColumn->addWidget(m_cards);
    contentColumn->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    // The first read starts as soon as the screen is built.
    reload();
}

QList<RemoteButtonConfigurationCard *> SettingsRemotesConfigurationScreen::cards() const
{
    QList<RemoteButtonConfigurationCard *> shown;
    // Direct children only, and only visible ones. Old cards hidden by showConfiguration are still
    // children until deleteLater runs, so they are skipped.
    for (auto *card : m_cards->findChildren<RemoteButtonConfigurationCard *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!card->isHidden())
            shown.append(card);
    }
    return shown;
}

bool SettingsRemotesConfigurationScreen::isReading() const
{
    // A visible spinner means a read is still running.
    return !m_spinner->isHidden();
}

void SettingsRemotesConfigurationScreen::reload()
{
    m_spinner->show();
    m_error->hide();
    m_scroll->hide();
    // Each call takes a new number. If reloads start generations 1 and 2, and read 1 finishes
    // last, its result is dropped.
    runDetached(read(this, ++m_generation));
}

QCoro::Task<> SettingsRemotesConfigurationScreen::read(QPointer<SettingsRemotesConfigurationScreen> self,
                                                       int generation)
{
    QMap<int, int> configuration;
    std::exception_ptr error;
    try {
        // The exception is caught here and kept, so the generation check below runs first whether
        // the read failed or not.
        configuration = co_await self->m_store.read();
    } catch (...) {
        error = std::current_exception();
    }
    // A later read (after a store) wins.
    if (!self || generation != self->m_generation)
        co_return;
    // On error, the scroll area stays hidden from reload, and only the label replaces the spinner.
    if (error)
        self->showError(errorText(error));
    else
        self->showConfiguration(configuration);
}

void SettingsRemotesConfigurationScreen::showError(const QString &text)
{
    m_spinner->hide();
    m_error->setText(QStringLiteral("Error: ") + text);
    m_error->show();
}

void SettingsRemotesConfigurationScreen::showConfiguration(const QMap<int, int> &configuration)
{
    // Stored before the cards are built, so a later write or a language change starts from this
    // map.
    m_configuration = configuration;
    // The old cards go later: the tap that led here may still be on its way out of one.
    for (QWidget *old : m_cards->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // QMap iterates in ascending key order, so the cards appear sorted by button number.
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it) {
        const int button = it.key();
        const int channel = it.value();
        auto *card = new RemoteButtonConfigurationCard(
            button, channel, [this, button, channel] { runDetached(choose(this, button, channel)); }, m_cards);
        m_cards->layout()->addWidget(card);
        card->show();
    }
    m_spinner->hide();
    m_scroll->show();
}

QCoro::Task<> SettingsRemotesConfigurationScreen::choose(QPointer<SettingsRemotesConfigurationScreen> self, int button,
                                                         int channel)
{
    AppRouter *router = AppRouter::of(self);
    // Without a router, the route cannot be pushed, and nothing happens.
    if (!router)
        co_return;
    const QVariant result = co_await router->pushForResult(RemoteButtonAssociationRoute(button, channel));
    // An invalid or null result means no channel was chosen, and the map is left as it was.
    if (!self || !result.isValid() || result.isNull())
        co_return;
    QMap<int, int> configuration = self->m_configuration;
    // insert overwrites the button's existing entry, so only that button's channel changes in the
    // copy.
    configuration.insert(button, result.toInt());
    self->setBusy(true);
    // A failed write is reported as a failure toast through the handler.
    co_await ErrorUtils::runWithErrorHandling(
        self->m_store.write(configuration),
        [](const CustomException &failure, const ApiError *) { showFailureToast(failure, true); });
    if (!self)
        co_return;
    self->setBusy(false);
    // Reads the map back from the store, so the cards show what was stored. The new generation
    // drops any older read still running.
    self->reload();
}

void SettingsRemotesConfigurationScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        heading()->setTitle(kelvora::tr(titleKey));
        heading()->setSubtitle(kelvora::tr(subtitleKey));
        // Cards are rebuilt only when a map is on screen, not during a read and not while the
        // error label shows.
        if (!isReading() && m_error->isHidden())
            showConfiguration(m_configuration);
    }
}

} // namespace kelvora
