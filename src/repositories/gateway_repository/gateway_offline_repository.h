#pragma once

#include <QCoroTask>

#include "models/api/dto/gateway_relation_api_dto.h"

namespace kelvora {

class AppDatabase;
struct GatewaysCompanion;

// Gateways stored from the server's list, matched by gateway id (static forms: on the database worker).
class GatewayOfflineRepository final {
public:
    // The row of a record the cloud service sent: server ids and dates, the gateway id and the board-model column,
    // which takes the model's server id as the record carries it.
    static GatewaysCompanion toRow(const GatewayRelationApiDTO &record);

    static bool existsFromServer(AppDatabase &db, const QString &gatewayId);
    static qint64 createFromServer(AppDatabase &db, const GatewayRelationApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const GatewayRelationApiDTO &record);

    QCoro::Task<bool> existsFromServer(QString gatewayId) const;
    QCoro::Task<qint64> createFromServer(GatewayRelationApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(GatewayRelationApiDTO record) const;
};

} // namespace kelvora
