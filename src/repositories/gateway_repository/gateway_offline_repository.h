#pragma once

#include <QCoroTask>

#include "models/api/dto/gateway_relation_api_dto.h"

namespace kelvora {

class AppDatabase;

// Gateways stored from the server's list, matched by gateway id (static forms: on the database worker).
class GatewayOfflineRepository final {
public:
    static bool existsFromServer(AppDatabase &db, const QString &gatewayId);
    static qint64 createFromServer(AppDatabase &db, const GatewayRelationApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const GatewayRelationApiDTO &record);

    QCoro::Task<bool> existsFromServer(QString gatewayId) const;
    QCoro::Task<qint64> createFromServer(GatewayRelationApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(GatewayRelationApiDTO record) const;
};

} // namespace kelvora
