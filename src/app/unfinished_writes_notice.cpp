#include "app/unfinished_writes_notice.h"

#include <algorithm>

#include <QLocale>

#include "app/window_close_guard.h"
#include "core/localization/translations.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/control_boards_connection/presentation/control_boards_connection_routes.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "services/device_write_journal.h"
#include "services/memory_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
// A memory write leads, through the board's own password, to the memory
// flow of that receiver, on the write summary of what it was writing; a
// board is found again the way it was reached. The connection names the
// board, as the notice does, not the memory.
PageRouteInfo routeToOpen(const DeviceWrite &write)
{
    if (write.kind == DeviceWrite::Kind::memory) {
        return ControlBoardsConnectionRoute(
            write.connectionType, write.deviceId, write.deviceId, true,
            [path = write.connectionType, deviceId = write.deviceId, memoryId = write.memoryId](QWidget *context) {
                if (AppRouter *router = AppRouter::of(context))
                    router->replace(MemoryConfigurationOperationChoiceRoute::resumingWrite(deviceId, path, memoryId));
            });
    }
    if (write.connectionType == ConnectionType::internet)
        return ControlBoardsDiscoveryInternetRoute();
    return ControlBoardsDiscoveryBluetoothRoute();
}

// A memory write of no noted account was made before accounts were noted:
// told as it was then.
bool isOwn(const DeviceWrite &write, const QString &account)
{
    return write.account.isEmpty() || write.account == account;
}

// The advice names what was written: in Italian its gender decides the words.
// A memory write may have been cut by a lost link as well as by the end of
// Kelvora; through the relay it goes to whatever receiver the gateway reaches now.
QString adviceKey(const DeviceWrite &write, bool writtenSince)
{
    static const QString keys[] = {QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.memory"),
                                   QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.board"),
                                   QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.firmware")};
    if (write.kind == DeviceWrite::Kind::memory && writtenSince)
        return QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.memory_written_since");
    if (write.kind == DeviceWrite::Kind::memory && write.connectionType == ConnectionType::internet)
        return QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.memory_relay");
    return keys[static_cast<int>(write.kind)];
}

// A write of that device runs now: opening it would start a second one.
bool isRunning(const DeviceWriteJournal &writes, const DeviceWrite &write)
{
    const QList<DeviceWrite> running = writes.running();
    return std::any_of(running.cbegin(), running.cend(), [&write](const DeviceWrite &now) {
        return now.connectionType == write.connectionType && now.deviceId == write.deviceId;
    });
}

// When the receiver was written whole since, as the account's kept write of it knows.
QCoro::Task<std::optional<QDateTime>> writtenSince(std::shared_ptr<MemoryService> memories, DeviceWrite write,
                                                   QString account)
{
    if (!memories)
        co_return std::nullopt;
    try {
        const std::optional<KeptMemoryWrite> kept =
            co_await memories->pendingWrite(write.connectionType, write.deviceId, account);
        if (kept)
            co_return std::optional<QDateTime>(kept->writtenSince);
    } catch (const std::exception &) {
        // Told without it: the write summary asks before writing over the receiver.
    }
    co_return std::nullopt;
}
} // namespace

UnfinishedWritesNotice::UnfinishedWritesNotice(AppRouter *router, Services services, QObject *parent)
    : QObject(parent), m_router(router), m_services(std::move(services))
{
    if (!m_router || !m_services.writes)
        return;
    connect(m_router, &AppRouter::stackChanged, this, &UnfinishedWritesNotice::onStackChanged);
    // A write that held a notice back has ended.
    connect(m_services.writes.get(), &DeviceWriteJournal::runningChanged, this,
            &UnfinishedWritesNotice::onStackChanged);
}

bool UnfinishedWritesNotice::homeShown() const
{
    return m_router && m_router->currentRouteName() == HomeRoute::name && !m_router->showsModal();
}

void UnfinishedWritesNotice::onStackChanged()
{
    // Another screen: the next showing of the home screen tells again.
    if (m_router->currentRouteName() != HomeRoute::name)
        m_putAside = false;
    if (m_telling || m_putAside || m_services.writes->unfinished().isEmpty() || !homeShown())
        return;
    runDetached(tell(this));
}

std::optional<DeviceWrite> UnfinishedWritesNotice::nextToTell(const QString &account) const
{
    for (const DeviceWrite &write : m_services.writes->unfinished()) {
        if (isRunning(*m_services.writes, write))
            continue;
        if (write.kind != DeviceWrite::Kind::memory || isOwn(write, account) || !m_toldOthers.contains(write))
            return write;
    }
    return std::nullopt;
}

QCoro::Task<> UnfinishedWritesNotice::tell(QPointer<UnfinishedWritesNotice> self)
{
    self->m_telling = true;
    const Services services = self->m_services;
    // Without users only writes of no noted account are one's own.
    std::optional<QString> account = services.users ? std::nullopt : std::optional<QString>(QString());
    try {
        if (services.users)
            account = (co_await services.users->findMe()).email;
    } catch (const std::exception &) {
        // Nobody to tell yet: the next time the home screen shows.
    }
    while (self && account && self->homeShown()) {
        const std::optional<DeviceWrite> next = self->nextToTell(*account);
        if (!next)
            break;
        const DeviceWrite write = *next;
        const QString date =
            QLocale(Translations::instance().languageCode()).toString(write.startedAt, QLocale::ShortFormat);
        const bool memory = write.kind == DeviceWrite::Kind::memory;
        if (memory && !isOwn(write, *account)) {
            // Where a receiver may hold part of a write, and nothing of what it was.
            self->m_toldOthers.append(write);
            const std::optional<bool> seen = co_await ConfirmDialog::show(
                self->m_router->view(), QStringLiteral("miscellaneous.dialogs.device_write.cut_short.title"),
                QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.other_account"),
                QStringLiteral("miscellaneous.buttons.ok"), std::nullopt, true,
                {{QStringLiteral("date"), date}, {QStringLiteral("device"), write.deviceId}});
            if (self && !seen)
                self->m_putAside = true;
            if (!self || !seen)
                break;
            continue;
        }
        const std::optional<QDateTime> since =
            memory ? co_await writtenSince(services.memories, write, *account) : std::nullopt;
        if (!self || !self->homeShown() || isRunning(*services.writes, write))
            break;
        QHash<QString, QString> args{{QStringLiteral("what"), deviceWriteText(write)}, {QStringLiteral("date"), date}};
        if (since) {
            args.insert(
                QStringLiteral("since"),
                QLocale(Translations::instance().languageCode()).toString(since->toLocalTime(), QLocale::ShortFormat));
        }
        auto *notice = new ConfirmDialog(
            QStringLiteral("miscellaneous.dialogs.device_write.cut_short.title"), adviceKey(write, since.has_value()),
            QStringLiteral("miscellaneous.buttons.open"),
            memory ? QStringLiteral("miscellaneous.buttons.drop") : QStringLiteral("miscellaneous.buttons.dismiss"));
        notice->setContentArgs(args);
        // Enter opens what the notice tells of: its main answer, which loses nothing.
        notice->setFocusProxy(notice->confirmButton());
        const std::optional<bool> answer = co_await ConfirmDialog::open(self->m_router->view(), notice);
        if (self && !answer)
            self->m_putAside = true;
        if (!self || !self->m_router || !answer)
            break;
        if (*answer) {
            // A memory write stays told until it is written and stored.
            if (!memory)
                self->m_services.writes->forgetUnfinished(write);
            self->m_router->push(routeToOpen(write));
            break;
        }
        if (!memory) {
            self->m_services.writes->forgetUnfinished(write);
            continue;
        }
        const std::optional<bool> dropping = co_await ConfirmDialog::show(
            self->m_router->view(), QStringLiteral("miscellaneous.dialogs.device_write.drop.title"),
            QStringLiteral("miscellaneous.dialogs.device_write.drop.subtitle"),
            QStringLiteral("miscellaneous.buttons.drop"), QStringLiteral("miscellaneous.buttons.back"), false, args);
        if (self && !dropping)
            self->m_putAside = true;
        if (!self || !dropping)
            break;
        if (*dropping) {
            bool dropped = true;
            co_await ErrorUtils::runWithErrorHandling(drop(services, write, *account),
                                                      [&dropped](const CustomException &failure, const ApiError *) {
                                                          dropped = false;
                                                          showFailureToast(failure);
                                                      });
            if (!dropped)
                break;
        }
    }
    if (self)
        self->m_telling = false;
}

QCoro::Task<> UnfinishedWritesNotice::drop(Services services, DeviceWrite write, QString account)
{
    if (services.memories)
        co_await services.memories->forgetPendingWrite(write.connectionType, write.deviceId, account);
    services.writes->settleMemoryWrites(write.connectionType, write.deviceId, write.account);
}

} // namespace kelvora
