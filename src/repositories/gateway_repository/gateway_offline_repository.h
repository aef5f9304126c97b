#pragma once

#include <QCoroTask>

#include "models/api/dto/gateway_relation_api_dto.h"
#include "models/api/dto/previous_gateway_relation_api_dto.h"
#include "models/db/dto/gateway_simple_db_dto.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct GatewaysCompanion;
namespace previous {
struct GatewaysCompanion;
}

// Gateways stored from the server's list, matched by gateway id (static forms: on the database worker).
class GatewayOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    // The row of a record the cloud service sent: server ids and dates, the gateway id and the board-model column,
    // which takes the model's server id as the record carries it.
    static GatewaysCompanion toRow(const GatewayRelationApiDTO &record);

    static bool existsFromServer(AppDatabase &db, const QString &gatewayId);
    static qint64 createFromServer(AppDatabase &db, const GatewayRelationApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const GatewayRelationApiDTO &record);

    QCoro::Task<bool> existsFromServer(QString gatewayId) const;
    QCoro::Task<qint64> createFromServer(GatewayRelationApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(GatewayRelationApiDTO record) const;

    // The earlier build, whose gateways point to the board entry that the
    // server names them in. Its records carry no link, so storing one keeps it.
    static previous::GatewaysCompanion toRow(const previous::GatewayRelationApiDTO &record);
    static qint64 createFromServer(AppDatabase &db, const previous::GatewayRelationApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const previous::GatewayRelationApiDTO &record);
    // Only a gateway linked to an entry that has a model is found; otherwise DbNotFoundFailure.
    static GatewaySimpleDbDTO findOneByGatewayId(AppDatabase &db, const QString &gatewayId);
    static void linkControlBoardEntry(AppDatabase &db, qint64 gatewayRowId, qint64 entryRowId);
    static void deleteAllByControlBoardEntry(AppDatabase &db, qint64 entryRowId);

    QCoro::Task<GatewaySimpleDbDTO> findOneByGatewayId(QString gatewayId) const;
    QCoro::Task<> linkControlBoardEntry(qint64 gatewayRowId, qint64 entryRowId) const;
    QCoro::Task<> deleteAllByControlBoardEntry(qint64 entryRowId) const;
};

} // namespace kelvora
