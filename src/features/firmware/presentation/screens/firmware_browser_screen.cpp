/*
 * Shows one level of the firmware tree, loaded by a cubit this screen owns, together with the
 * visit-wide orchestrator's read of the firmware name. Both objects signal stateChanged into
 * render, which reduces the two states to a key and rebuilds the body only when the key or the
 * level changes. A press opens a sublist, download, detail or upload screen. Download and upload
 * set m_refresh, and comeBack, run on router stack changes, reloads the level and the name once
 * this screen is on top again.
 */
#include "features/firmware/presentation/screens/firmware_browser_screen.h"

#include <QEvent>
#include <QVBoxLayout>

#include "core/presentation/widgets/base_secondary_app_bar.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/routing/app_router.h"
#include "core/theme/app_theme.h"
#include "core/utils/error_utils.h"
#include "core/utils/failure_message.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/firmware/presentation/widgets/file_system_list.h"
#include "features/firmware/presentation/widgets/lumivane_firmware_status_card.h"
#include "features/firmware/utils/installed_firmware.h"

namespace kelvora {

// newLevel is called on m_flow, so m_flow must already be set; it is declared, and therefore
// initialised, before m_cubit.
FirmwareBrowserScreen::FirmwareBrowserScreen(BaseHeading *heading, std::shared_ptr<FirmwareFlow> flow, QString folder,
                                             bool showsStatusCard, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), heading, new QWidget, nullptr, true, parent),
      m_flow(std::move(flow)), m_cubit(m_flow->newLevel(this)), m_folder(std::move(folder)),
      m_showsStatusCard(showsStatusCard)
{
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(m_cubit, &FirmwareCubit::stateChanged, this, &FirmwareBrowserScreen::render);
    connect(orchestrator(), &FirmwareOrchestratorBloc::stateChanged, this, &FirmwareBrowserScreen::render);
    // The first render runs before any fetch answers. With the cubit still initial, it shows the
    // spinner, or the name failure if that read has already failed.
    render();
    m_cubit->findAll(m_folder);
}

FirmwareBrowserScreen::~FirmwareBrowserScreen()
{
    m_cubit->close();
}

void FirmwareBrowserScreen::showEvent(QShowEvent *event)
{
    BaseSecondaryScreen::showEvent(event);
    // The router is looked up on the first show that finds one. QPointer clears it if the router
    // is destroyed, and a later show then looks it up again.
    if (!m_router) {
        m_router = AppRouter::of(this);
        if (m_router)
            connect(m_router, &AppRouter::stackChanged, this, &FirmwareBrowserScreen::comeBack);
    }
}

void FirmwareBrowserScreen::comeBack()
{
    // Runs on every stack change but acts only when a download or upload press asked for a refresh
    // and this screen is on top again.
    if (!m_refresh || !m_router || m_router->currentScreen() != this)
        return;
    m_refresh = false;
    m_cubit->findAll(m_folder);
    // The name is read again because an upload may have changed what the board runs.
    orchestrator()->add(ReadFirmwareNameRequested{});
}

void FirmwareBrowserScreen::press(const FileSystemEntry &entry)
{
    AppRouter *router = AppRouter::of(this);
    if (!router)
        return;
    const FirmwareBoard &board = m_flow->board();
    // Folders open a sublist. A file without an id is downloaded first. A file whose name matches
    // the installed firmware opens its detail; any other file is uploaded.
    if (entry.type == FileSystemEntryType::directory) {
        router->push(FirmwareSubListRoute(board, entry.path));
    } else if (!entry.id) {
        m_refresh = true;
        router->push(FirmwareDownloadRoute(board, entry));
    } else if (isInstalledFirmware(orchestrator()->state().firmwareName, entry, m_cubit->state().entries)) {
        router->push(FirmwareDetailRoute(board, entry.name()));
    } else {
        m_refresh = true;
        router->push(FirmwareUploadRoute(board, entry));
    }
}

void FirmwareBrowserScreen::render()
{
    const FirmwareState &level = m_cubit->state();
    const FirmwareOrchestratorState board = orchestrator()->state();
    const auto nameStatus = board.firmwareNameReadStatus;

    // The first rule that fits: the list's failure, the name's failure,
    // either loading, else the content.
    QString shown;
    // A list failure wins over a name failure. If the list has loaded but the name is still
    // initial or loading, the key is "loading", so the card and the list appear together.
    if (level.status == FirmwareStatus::failure)
        shown = QStringLiteral("listFailure:") + ErrorUtils::getErrorMessage(level.error);
    else if (nameStatus == FirmwareNameReadStatus::failure)
        shown = QStringLiteral("nameFailure:") + ErrorUtils::getErrorMessage(board.error);
    else if (level.status == FirmwareStatus::loading || level.status == FirmwareStatus::initial ||
             nameStatus == FirmwareNameReadStatus::loading || nameStatus == FirmwareNameReadStatus::initial)
        shown = QStringLiteral("loading");
    else
        shown = QStringLiteral("content");
    // The firmware name is part of the key only where the status card shows, so a name change does
    // not rebuild a folder screen. The error message is part of the key, so a new message rebuilds
    // the body.
    const QString key =
        shown + QLatin1Char('|') + (m_showsStatusCard ? board.firmwareName.value_or(QString()) : QString());
    // m_content is null on the first call, which forces a build. The level is compared in full, so
    // new entries rebuild even when both keys are "content|...".
    if (m_content && key == m_shown && level == m_shownLevel)
        return;
    m_shown = key;
    m_shownLevel = level;

    if (m_content) {
        // The tap that led here may still be delivered to a row of the old content.
        m_content->hide();
        // deleteLater defers destruction until control returns to the event loop, so no old widget
        // is destroyed while its own handler is still running.
        m_content->deleteLater();
    }
    // The accessors return null for any widget the new body does not hold.
    m_list = nullptr;
    m_card = nullptr;
    m_retry = nullptr;
    m_content = new QWidget(body());
    m_content->setObjectName(QStringLiteral("firmwareBrowserContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (shown.startsWith(QLatin1String("listFailure"))) {
        // Each retry repeats only what failed: the level fetch here, the name read below.
        m_retry = new RetryError(
            failureMessage(level.error), [this] { m_cubit->findAll(m_folder); }, m_content);
        column->addWidget(m_retry, 1);
    } else if (shown.startsWith(QLatin1String("nameFailure"))) {
        m_retry = new RetryError(
            failureMessage(board.error), [this] { orchestrator()->add(ReadFirmwareNameRequested{}); }, m_content);
        column->addWidget(m_retry, 1);
    } else if (shown == QLatin1String("loading")) {
        auto *spinner = new Spinner(40, 4, AppTheme::light().primary, m_content);
        spinner->setObjectName(QStringLiteral("firmwareLoading"));
        spinner->setFixedSize(40, 40);
        column->addWidget(spinner, 1, Qt::AlignCenter);
    } else {
        // The card receives whether a name is known and the name itself. Its tap opens that name's
        // detail, using the copy captured when this body was built.
        if (m_showsStatusCard) {
            const QString name = board.firmwareName.value_or(QString());
            m_card = new LumivaneFirmwareStatusCard(
                !name.isEmpty(), name,
                [this, name] {
                    if (AppRouter *router = AppRouter::of(this))
                        router->push(FirmwareDetailRoute(m_flow->board(), name));
                },
                m_content);
            column->addWidget(m_card);
        }
        m_list = new FileSystemList(
            level.entries, [this](const FileSystemEntry &entry) { press(entry); }, m_content);
        column->addWidget(m_list, 1);
    }
    // The new body goes into the column the constructor placed on body().
    body()->layout()->addWidget(m_content);
}

void FirmwareBrowserScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Clearing the key forces a rebuild, because the built widgets hold text in the old
        // language.
        m_shown.clear();
        render();
    }
}

} // namespace kelvora
