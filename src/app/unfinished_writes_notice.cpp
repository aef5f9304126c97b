#include "app/unfinished_writes_notice.h"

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
QString adviceKey(DeviceWrite::Kind kind)
{
    static const QString keys[] = {QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.memory"),
                                   QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.board"),
                                   QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.firmware")};
    return keys[static_cast<int>(kind)];
}
} // namespace

UnfinishedWritesNotice::UnfinishedWritesNotice(AppRouter *router, Services services, QObject *parent)
    : QObject(parent), m_router(router), m_services(std::move(services))
{
    if (m_router && m_services.writes)
        connect(m_router, &AppRouter::stackChanged, this, &UnfinishedWritesNotice::onStackChanged);
}

void UnfinishedWritesNotice::onStackChanged()
{
    if (m_telling || m_services.writes->unfinished().isEmpty() || m_router->currentRouteName() != HomeRoute::name)
        return;
    runDetached(tell(this));
}

std::optional<DeviceWrite> UnfinishedWritesNotice::nextToTell(const QString &account) const
{
    for (const DeviceWrite &write : m_services.writes->unfinished()) {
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
    while (self && account && self->m_router && self->m_router->currentRouteName() == HomeRoute::name) {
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
            if (!self || !seen)
                break;
            continue;
        }
        const QHash<QString, QString> args{{QStringLiteral("what"), deviceWriteText(write)},
                                           {QStringLiteral("date"), date}};
        auto *notice = new ConfirmDialog(QStringLiteral("miscellaneous.dialogs.device_write.cut_short.title"),
                                         adviceKey(write.kind), QStringLiteral("miscellaneous.buttons.open"),
                                         memory ? QStringLiteral("miscellaneous.buttons.drop")
                                                : QStringLiteral("miscellaneous.buttons.dismiss"));
        notice->setContentArgs(args);
        // Enter opens what the notice tells of: its main answer, which loses nothing.
        notice->setFocusProxy(notice->confirmButton());
        const std::optional<bool> answer = co_await ConfirmDialog::open(self->m_router->view(), notice);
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
