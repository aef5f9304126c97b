#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "core/config/build_variant.h"
#include "models/api/dto/gateway_relation_api_dto.h"
#include "models/api/dto/previous_gateway_relation_api_dto.h"
#include "models/entities/gateway_simple.h"
#include "models/entities/previous_gateway_simple.h"
#include "models/requests/find_all_request.h"

namespace kelvora {

class ApiClient;
class AppDatabase;

// The gateways through which boards are reached over the internet. The list
// is always the cloud's; each gateway it names is kept in the local database.
class GatewayService final {
public:
    // The earlier build stores gateways in its own form (linked to entries, not models).
    GatewayService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                   BuildVariant variant = BuildVariant::current);
    GatewayService(const GatewayService &) = delete;
    GatewayService &operator=(const GatewayService &) = delete;

    // The page the cloud service answers, in its order, each gateway stored
    // locally on the way (pullOne); no offline fallback.
    QCoro::Task<QList<GatewaySimple>> findAll(FindAllRequest request);
    // Updates the local row with the same gateway id, else creates one;
    // gives the row id. The earlier build leaves the row's entry link as it is.
    QCoro::Task<qint64> pullOne(GatewayRelationApiDTO gateway);
    // The same on the database worker, for a caller's transaction.
    static qint64 pullOne(AppDatabase &db, const GatewayRelationApiDTO &gateway);

    // The earlier build only, where a gateway row points to the board entry
    // that the server names it in.
    static qint64 pullOne(AppDatabase &db, const previous::GatewayRelationApiDTO &gateway);
    // A gateway linked to a pulled entry that has a model; otherwise DbNotFoundFailure.
    QCoro::Task<previous::GatewaySimple> findOneByGatewayId(QString gatewayId);
    QCoro::Task<> linkControlBoardEntry(qint64 gatewayRowId, qint64 entryRowId);
    QCoro::Task<> deleteAllByControlBoardEntry(qint64 entryRowId);
    // The same two on the database worker, for the entry pull's transaction.
    static void linkControlBoardEntry(AppDatabase &db, qint64 gatewayRowId, qint64 entryRowId);
    static void deleteAllByControlBoardEntry(AppDatabase &db, qint64 entryRowId);

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    BuildVariant m_variant;
};

} // namespace kelvora
