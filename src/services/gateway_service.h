#pragma once

#include <QCoroTask>
#include <QList>

#include "models/api/dto/gateway_relation_api_dto.h"
#include "models/entities/gateway_simple.h"
#include "models/requests/find_all_request.h"

namespace kelvora {

class AppDatabase;

// The gateways through which boards are reached over the internet. The list
// is always the cloud's; each gateway it names is kept in the local database.
class GatewayService final {
public:
    GatewayService() = default;
    GatewayService(const GatewayService &) = delete;
    GatewayService &operator=(const GatewayService &) = delete;

    // The page the cloud service answers, in its order, each gateway stored
    // locally on the way (pullOne); no offline fallback.
    QCoro::Task<QList<GatewaySimple>> findAll(FindAllRequest request);
    // Updates the local row with the same gateway id, else creates one;
    // gives the row id.
    QCoro::Task<qint64> pullOne(GatewayRelationApiDTO gateway);
    // The same on the database worker, for a caller's transaction.
    static qint64 pullOne(AppDatabase &db, const GatewayRelationApiDTO &gateway);
};

} // namespace kelvora
