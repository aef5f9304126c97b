/*
 * Fetches pages of gateways from the cloud and stores each one in the local database as it goes.
 * The stored record's form depends on the build variant chosen at construction. Lookups, entry
 * links and deletions go only to the offline repository. Each operation comes in two forms: an
 * awaitable one that works on the service's own database, and a static one that works on a
 * database the caller passes in, so it can run inside the caller's transaction.
 */
#include "services/gateway_service.h"

#include <QLoggingCategory>

#include "core/database/app_database.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "repositories/gateway_repository/gateway_repository.h"
#include "services/entity_pull.h"

namespace kelvora {

// With QtFatalMsg as the default level, the debug lines below stay silent unless logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcGatewayService, "kelvora.gateways", QtFatalMsg)

namespace {
// Either build's record: the row with its gateway id is updated, else one is created.
template <class Record> qint64 storeByGatewayId(AppDatabase &db, const Record &gateway)
{
    // The lookup is by gateway id, not by the local row id. The same template serves both DTO
    // forms, and the repository's overloads pick the matching storage.
    if (GatewayOfflineRepository::existsFromServer(db, gateway.gatewayId()))
        return GatewayOfflineRepository::updateFromServer(db, gateway);
    return GatewayOfflineRepository::createFromServer(db, gateway);
}

void logLink(qint64 gatewayRowId, qint64 entryRowId)
{
    qCDebug(lcGatewayService).noquote()
        << QStringLiteral("Linking gateway ID %1 to control board entry ID %2").arg(gatewayRowId).arg(entryRowId);
}

void logDeleteAll(qint64 entryRowId)
{
    qCDebug(lcGatewayService).noquote()
        << QStringLiteral("Deleting all gateways for control board entry ID: %1").arg(entryRowId);
}
} // namespace

GatewayService::GatewayService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client, BuildVariant variant)
    : m_db(std::move(db)), m_client(std::move(client)), m_variant(variant)
{
}

QCoro::Task<QList<GatewaySimple>> GatewayService::findAll(FindAllRequest request)
{
    qCDebug(lcGatewayService).noquote() << QStringLiteral("Fetching all gateways with request: ") +
                                               requestText(request);
    const auto page = co_await GatewayRepository::online(*m_client).findAll(std::move(request));
    QList<GatewaySimple> gateways;
    gateways.reserve(page.data.size());
    // Each listed gateway is stored, in order; a failed store stops the list
    // and the gateways stored before it stay.
    for (const GatewaySimpleApiDTO &gateway : page.data) {
        // Any std::exception from the store is wrapped as an UnknownFailure that names the
        // gateway. For example, gateway 7 failing with "locked" gives "Failed to pull gateway with
        // id 7: locked".
        std::optional<UnknownFailure> failure;
        try {
            // The list item's fields are turned into the relation DTO, so the list and a single
            // pull share one storage path.
            co_await pullOne(GatewayRelationApiDTO(gateway.fields()));
        } catch (const std::exception &error) {
            failure.emplace(QStringLiteral("Failed to pull gateway with id %1: %2")
                                .arg(gateway.id())
                                .arg(QString::fromUtf8(error.what())));
        }
        if (failure)
            throw *failure;
        // A gateway is appended only after its store succeeds, so the returned list matches what
        // was stored, in page order.
        gateways.append(GatewaySimple::fromDTO(gateway));
    }
    co_return gateways;
}

qint64 GatewayService::pullOne(AppDatabase &db, const GatewayRelationApiDTO &gateway)
{
    return storeByGatewayId(db, gateway);
}

QCoro::Task<qint64> GatewayService::pullOne(GatewayRelationApiDTO gateway)
{
    AppDatabase &db = *m_db;
    // One transaction: two lists naming the same new gateway cannot both insert it.
    co_return co_await db.transaction([&db, gateway, variant = m_variant](SqliteConnection &) {
        // The earlier build converts the DTO first and then goes through its own overload.
        return variant == BuildVariant::previous ? pullOne(db, previous::GatewayRelationApiDTO::from(gateway))
                                                 : pullOne(db, gateway);
    });
}

qint64 GatewayService::pullOne(AppDatabase &db, const previous::GatewayRelationApiDTO &gateway)
{
    return storeByGatewayId(db, gateway);
}

QCoro::Task<previous::GatewaySimple> GatewayService::findOneByGatewayId(QString gatewayId)
{
    qCDebug(lcGatewayService).noquote() << QStringLiteral("Finding gateway with gatewayId: ") + gatewayId;
    const GatewaySimpleDbDTO found = co_await GatewayRepository::offline(*m_db).findOneByGatewayId(gatewayId);
    co_return previous::GatewaySimple::fromDTO(found);
}

QCoro::Task<> GatewayService::linkControlBoardEntry(qint64 gatewayRowId, qint64 entryRowId)
{
    logLink(gatewayRowId, entryRowId);
    // Each awaitable form logs first and then delegates to the offline repository on the service's
    // database.
    co_await GatewayRepository::offline(*m_db).linkControlBoardEntry(gatewayRowId, entryRowId);
}

QCoro::Task<> GatewayService::deleteAllByControlBoardEntry(qint64 entryRowId)
{
    logDeleteAll(entryRowId);
    co_await GatewayRepository::offline(*m_db).deleteAllByControlBoardEntry(entryRowId);
}

// The static forms run no transaction of their own, so they join the caller's.
void GatewayService::linkControlBoardEntry(AppDatabase &db, qint64 gatewayRowId, qint64 entryRowId)
{
    logLink(gatewayRowId, entryRowId);
    GatewayOfflineRepository::linkControlBoardEntry(db, gatewayRowId, entryRowId);
}

void GatewayService::deleteAllByControlBoardEntry(AppDatabase &db, qint64 entryRowId)
{
    logDeleteAll(entryRowId);
    GatewayOfflineRepository::deleteAllByControlBoardEntry(db, entryRowId);
}

} // namespace kelvora
