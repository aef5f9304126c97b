#include "services/remote_service.h"

#include <stdexcept>

#include <QLoggingCategory>

#include "repositories/remote_repository/remote_offline_repository.h"

namespace kelvora {

namespace {
Q_LOGGING_CATEGORY(lcRemoteService, "kelvora.remote_service", QtFatalMsg)
}

QCoro::Task<Remote> RemoteService::findOneByCode(QString code)
{
    qCDebug(lcRemoteService) << "Finding remote with code" << code;
    const std::optional<RemoteDbDTO> stored = co_await RemoteOfflineRepository().findOneByCode(code);
    if (!stored)
        throw std::runtime_error(QStringLiteral("Remote with code %1 not found").arg(code).toStdString());
    co_return Remote::fromDTO(*stored);
}

} // namespace kelvora
