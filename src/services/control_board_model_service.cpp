#include "services/control_board_model_service.h"

#include <QLoggingCategory>

#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "repositories/control_board_model_repository/control_board_model_repository.h"
#include "services/board_pull_pages.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcControlBoardModelService, "kelvora.control_board_models", QtFatalMsg)

QCoro::Task<ControlBoardModel> ControlBoardModelService::findOneByBoardId(QString boardId)
{
    const ControlBoardModelOfflineRepository repository = ControlBoardModelRepository::offline();
    const ControlBoardModelDbDTO model = co_await repository.findOneByBoardId(std::move(boardId));
    co_return ControlBoardModel::fromDTO(model);
}

QCoro::Task<bool> ControlBoardModelService::existsFromServer(QString documentId)
{
    const ControlBoardModelOfflineRepository repository = ControlBoardModelRepository::offline();
    co_return co_await repository.existsFromServer(std::move(documentId));
}

QCoro::Task<> ControlBoardModelService::pull()
{
    const ControlBoardModelOfflineRepository offline = ControlBoardModelRepository::offline();
    const std::optional<QDateTime> watermark = co_await offline.getLastSyncDate();
    const QList<ControlBoardModelSimpleApiDTO> models = co_await fetchPulledItems<ControlBoardModelSimpleApiDTO>(
        ControlBoardModelRepository::online(), watermark, &lcControlBoardModelService(),
        QStringLiteral("Fetching control board models page with offset: "));
    for (const ControlBoardModelSimpleApiDTO &item : models) {
        const QString boardId = item.externalCode();
        try {
            const ControlBoardModelOnlineRepository online = ControlBoardModelRepository::online();
            ControlBoardModelApiDTO model = co_await online.findOneByBoardId(boardId);
            co_await pullOne(std::move(model));
        } catch (const std::exception &error) {
            qCWarning(lcControlBoardModelService).noquote()
                << QStringLiteral("Failed to pull control board model ") + boardId + QStringLiteral(": ") +
                       QString::fromUtf8(error.what());
        }
    }
    co_await offline.updateServerSyncDate();
}

qint64 ControlBoardModelService::pullOne(AppDatabase &db, const ControlBoardModelApiDTO &model)
{
    if (ControlBoardModelOfflineRepository::existsFromServer(db, model.fields().documentId))
        return ControlBoardModelOfflineRepository::updateFromServer(db, model);
    return ControlBoardModelOfflineRepository::createFromServer(db, model);
}

QCoro::Task<qint64> ControlBoardModelService::pullOne(ControlBoardModelApiDTO model)
{
    AppDatabase &db = serviceLocator().get<AppDatabase>();
    // One transaction: a second pull of the same record cannot slip between the look-up and the write.
    QCoro::Task<qint64> stored = db.transaction([&db, model](SqliteConnection &) { return pullOne(db, model); });
    co_return co_await std::move(stored);
}

} // namespace kelvora
