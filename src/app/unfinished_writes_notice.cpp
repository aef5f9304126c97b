#include "app/unfinished_writes_notice.h"

#include <QLocale>

#include "app/window_close_guard.h"
#include "core/localization/translations.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_connection/presentation/control_boards_connection_routes.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "services/device_write_journal.h"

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

// The advice names what was written: in Italian its gender decides the words.
QString adviceKey(DeviceWrite::Kind kind)
{
    static const QString keys[] = {QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.memory"),
                                   QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.board"),
                                   QStringLiteral("miscellaneous.dialogs.device_write.cut_short.subtitle.firmware")};
    return keys[static_cast<int>(kind)];
}
} // namespace

UnfinishedWritesNotice::UnfinishedWritesNotice(AppRouter *router, std::shared_ptr<DeviceWriteJournal> writes,
                                               QObject *parent)
    : QObject(parent), m_router(router), m_writes(std::move(writes))
{
    if (m_router && m_writes)
        connect(m_router, &AppRouter::stackChanged, this, &UnfinishedWritesNotice::onStackChanged);
}

void UnfinishedWritesNotice::onStackChanged()
{
    if (m_telling || m_writes->unfinished().isEmpty() || m_router->currentRouteName() != HomeRoute::name)
        return;
    runDetached(tell(this));
}

QCoro::Task<> UnfinishedWritesNotice::tell(QPointer<UnfinishedWritesNotice> self)
{
    self->m_telling = true;
    while (self && self->m_router && !self->m_writes->unfinished().isEmpty() &&
           self->m_router->currentRouteName() == HomeRoute::name) {
        const DeviceWrite write = self->m_writes->unfinished().constFirst();
        const std::optional<bool> answer = co_await ConfirmDialog::show(
            self->m_router->view(), QStringLiteral("miscellaneous.dialogs.device_write.cut_short.title"),
            adviceKey(write.kind), QStringLiteral("miscellaneous.buttons.open"),
            QStringLiteral("miscellaneous.buttons.dismiss"), false,
            {{QStringLiteral("what"), deviceWriteText(write)},
             {QStringLiteral("date"),
              QLocale(Translations::instance().languageCode()).toString(write.startedAt, QLocale::ShortFormat)}});
        if (!self || !answer)
            break;
        self->m_writes->forgetUnfinished(write);
        if (*answer && self->m_router) {
            self->m_router->push(routeToOpen(write));
            break;
        }
    }
    if (self)
        self->m_telling = false;
}

} // namespace kelvora
