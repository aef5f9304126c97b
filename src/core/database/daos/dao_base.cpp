#include "core/database/daos/dao_base.h"

#include "core/database/app_database.h"
#include "core/database/tables/table_schema.h"

namespace kelvora {

DaoBase::DaoBase(AppDatabase &db, const char *table, QString syncKey)
    : m_db(db), m_table(table), m_syncKey(std::move(syncKey))
{
}

void DaoBase::init()
{
    if (m_syncKey.isEmpty())
        return;
    m_db.runDetachedJob([key = m_syncKey](SqliteConnection &c) {
        SqlQuery(c, QStringLiteral("INSERT OR IGNORE INTO \"sync_status\" (\"entity\") VALUES (?)"))
            .bindAll(key)
            .execute();
    });
}

SqliteConnection &DaoBase::connection() const
{
    return m_db.connection();
}

std::optional<QDateTime> DaoBase::getLastSyncDate() const
{
    SqlQuery query(connection(), QStringLiteral("SELECT \"updated_at_local\" FROM \"%1\" ORDER BY \"updated_at_local\" "
                                                "DESC LIMIT 1")
                                     .arg(QLatin1String(m_table)));
    if (!query.next() || query.row().isNull(0))
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(query.row().integer(0), Qt::UTC);
}

void DaoBase::updateServerSyncDate(const QDateTime &time) const
{
    SqlQuery(connection(), QStringLiteral("UPDATE \"sync_status\" SET \"last_sync_server\" = ? WHERE \"entity\" = ?"))
        .bindAll(toSeconds(time), m_syncKey)
        .execute();
}

namespace {
QString watermarkKey(const QString &syncKey, const QString &account)
{
    return account.isEmpty() ? syncKey : syncKey + u'/' + account;
}
} // namespace

std::optional<qint64> DaoBase::pullWatermark(const QString &account) const
{
    SqlQuery query(connection(),
                   QStringLiteral("SELECT \"last_sync_local\" FROM \"sync_status\" WHERE \"entity\" = ?"));
    query.bindAll(watermarkKey(m_syncKey, account));
    if (!query.next() || query.row().isNull(0))
        return std::nullopt;
    return query.row().integer(0);
}

void DaoBase::finishPull(std::optional<qint64> serverMicros, const QDateTime &now, const QString &account) const
{
    connection().transaction([&] {
        if (serverMicros) {
            // The kind's own row is made by init, which nobody waits for; an
            // account's row is made here.
            const QString key = watermarkKey(m_syncKey, account);
            SqlQuery(connection(), QStringLiteral("INSERT OR IGNORE INTO \"sync_status\" (\"entity\") VALUES (?)"))
                .bindAll(key)
                .execute();
            SqlQuery(connection(),
                     QStringLiteral("UPDATE \"sync_status\" SET \"last_sync_local\" = ? WHERE \"entity\" = ?"))
                .bindAll(*serverMicros, key)
                .execute();
        }
        updateServerSyncDate(now);
    });
}

bool DaoBase::keepsLocalEdit(qint64 id) const
{
    const QString sql =
        QLatin1String(m_table) == QLatin1String("remote")
            ? QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"memory_remote_relation\" l INNER JOIN \"memory\" m ON "
                             "m.\"id\" = l.\"memory\" WHERE l.\"remote\" = ? AND m.\"to_export\" = 1)")
            : QStringLiteral("SELECT \"to_export\" FROM \"%1\" WHERE \"id\" = ?").arg(QLatin1String(m_table));
    SqlQuery query(connection(), sql);
    query.bindAll(id);
    return query.next() && query.row().integer(0) != 0;
}

QString findOneBySql(const char *table, const char *column, bool liveOnly)
{
    if (!currentTable(QLatin1String(table)).column(QLatin1String(column)))
        throw std::logic_error(std::string("No column ") + column + " in " + table);
    return QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?%3 LIMIT 1")
        .arg(QLatin1String(table), QLatin1String(column),
             liveOnly ? QStringLiteral(" AND \"is_deleted\" = 0") : QString());
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

std::pair<qint64, qint64> pageBounds(int page)
{
    if (page == -1)
        return {-1, 0};
    return {10, qint64(page) * 10};
}

QString likePattern(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QString serverOrder(const QString &alias)
{
    return QStringLiteral("CASE WHEN \"%1\".\"updated_at_server\" IS NULL THEN \"%1\".\"updated_at_local\" ELSE "
                          "\"%1\".\"updated_at_server\" END DESC")
        .arg(alias);
}

QDateTime storeNow()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

qint64 toSeconds(const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

} // namespace kelvora
