#pragma once

#include <optional>
#include <utility>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvora {

class SqliteConnection;

// What the synchronisation must remember of a row beyond its own columns: the
// fields this machine changed since the row last met the cloud (a pull or an
// upload), the create that went out without its answer being stored, and the
// notices of what a run could not do. Kept in tables beside the versioned
// ones, so that both builds read and write the same file unchanged.
class SyncLedger final {
public:
    // Every field of the row counts as changed here: a row made here, or one
    // marked for export before this ledger was kept.
    static inline const QString allFields = QStringLiteral("*");

    // Creates the tables and the triggers that forget a removed row; a file
    // that may not be written is left as it is until it may.
    // `takenOverBy`: the file of the build that adopts this one's (empty:
    // none); the notices it carried over are its to tell, not this file's.
    static void ensure(SqliteConnection &connection, const QString &takenOverBy = {});
    // This file is a copy just taken over from the earlier build's: the
    // notices it holds are told here, and the earlier build leaves them.
    static void noteTakeOver(SqliteConnection &connection);

    // Adds the fields to those the row has changed here (none: only notes
    // that the row's changes are known, so an empty set means none).
    static void noteChanged(SqliteConnection &connection, const QString &table, qint64 id, const QStringList &fields);
    // The fields changed here since the row last met the cloud; none when the
    // ledger does not know the row.
    static std::optional<QStringList> changedFields(SqliteConnection &connection, const QString &table, qint64 id);
    // The row met the cloud: nothing of it is pending any more.
    static void forget(SqliteConnection &connection, const QString &table, const QList<qint64> &ids);

    // The values the row's fields held when it last met the cloud, of the
    // fields changed here since (JSON: field to value). A field already noted
    // keeps its first value.
    static void noteBase(SqliteConnection &connection, const QString &table, qint64 id, const QJsonObject &values);
    static QJsonObject base(SqliteConnection &connection, const QString &table, qint64 id);
    static void setBase(SqliteConnection &connection, const QString &table, qint64 id, const QJsonObject &values);

    // What of the row went up from here that the other devices may not have
    // seen yet (JSON, the store's own form). Outlives the upload that
    // forgets the row's changes; empty when nothing is kept.
    static QJsonObject sent(SqliteConnection &connection, const QString &table, qint64 id);
    static void setSent(SqliteConnection &connection, const QString &table, qint64 id, const QJsonObject &values);

    // A create of the row is about to be sent; `key` is what the cloud's
    // record of it will show (see the services' create keys).
    static void noteCreateSent(SqliteConnection &connection, const QString &table, qint64 id, const QString &key);
    // A row never given its server ids whose create went out with this key.
    static std::optional<qint64> sentCreate(SqliteConnection &connection, const QString &table, const QString &key);
    static std::optional<QString> sentCreateKey(SqliteConnection &connection, const QString &table, qint64 id);
    // Every row of the table still waiting for the ids of a create that went
    // out, with its key, oldest first.
    static QList<std::pair<qint64, QString>> sentCreates(SqliteConnection &connection, const QString &table);

    // The cloud refused the row's change for good with this reason ("status:
    // the cloud's words"). Gives whether the user is to be told: not when a
    // refusal of the same status was told since the row's last local edit, so
    // that a change tried again at every run is told once, whatever words
    // (a request id) the cloud adds each time.
    static bool noteRefusal(SqliteConnection &connection, const QString &table, qint64 id, const QString &reason);

    // A spell in which the cloud's answers showed no record of a row, since
    // the record was last seen.
    struct Absence {
        qint64 since = 0; // by this machine's clock, milliseconds since the epoch (UTC)
        // By the cloud's clock, as the "Date" of the answers that showed it
        // (milliseconds); none where they carried none.
        std::optional<qint64> cloudSince;
        int runs = 0; // that found the record missing, this one included
    };
    // The cloud showed no record of the row at `at` (this machine's clock),
    // in answers dated `cloudAt` (none: undated). Gives the spell this
    // absence is part of. A clock that went back since the spell began moves
    // its start back with it: it only delays.
    static Absence noteAbsent(SqliteConnection &connection, const QString &table, qint64 id, qint64 at,
                              std::optional<qint64> cloudAt);
    // The cloud showed the row's record: a spell of absence is over. A row
    // hidden on absence stays hidden until its record is stored again.
    static void forgetAbsent(SqliteConnection &connection, const QString &table, const QList<qint64> &ids);
    // The same for the rows whose `keyColumn` holds one of the keys (the
    // table and the column from the stores' own lists).
    static void forgetAbsentByKey(SqliteConnection &connection, const QString &table, const QString &keyColumn,
                                  const QStringList &keys);
    // The row went deleted here at `at` (this machine's clock) because the
    // cloud no longer holds its record; its changes and its base are kept.
    static void noteHidden(SqliteConnection &connection, const QString &table, qint64 id, qint64 at);
    // Whether the row is hidden on absence; also ends a spell of absence of
    // a row that is not (its record is being stored). One query when neither.
    static bool takeSighting(SqliteConnection &connection, const QString &table, qint64 id);
    // The row is shown again: its record is back on the cloud.
    static void forgetHidden(SqliteConnection &connection, const QString &table, qint64 id);

    // What a run could not do, kept until a run of the same account that
    // ends reports it on a screen.
    // A conflict's reason is JSON: {"field", "yours", "theirs"}; a remote
    // clash's {"clash", "remote", "yours", "theirs"} (see MemoryDao); that of a
    // deletion over a change (made here over another device's, or elsewhere
    // over this machine's): {"changes": [{"field", "value"}]}; a value sent
    // from here that another device replaced: as a conflict's. A refusal's is
    // its reason, or JSON {"refusal", "cloud": [{"field", "value"}]} with what
    // the cloud holds of the fields refused. `sent`: how many changes a timed
    // run sent, for the report that shows its other notices (never handed
    // to a timed run). A refused deletion that was given up: "status: the
    // cloud's message". A row hidden because the cloud no longer holds its
    // record is told as a change dropped whose reason also says
    // {"kept": true}: the change waits here for the record to come back. Its
    // return is told as `sent`, reason {"back": true, "changes": [...]}: a
    // build before these reads an unknown kind as a deletion elsewhere,
    // while this one it counts as nothing sent.
    enum class NoticeKind {
        refused,
        deletedElsewhere,
        conflict,
        remoteClash,
        deletedOverChange,
        changeDropped,
        replaced,
        sent,
        deletionRefused
    };
    struct Notice {
        qint64 id = 0;
        NoticeKind kind = NoticeKind::refused;
        QString table;
        qint64 rowId = 0;
        QString name;
        QString reason;
        bool operator==(const Notice &) const = default;
    };
    // The account whose run goes on on this connection: the notices added
    // from now on are its own.
    static void setRunAccount(SqliteConnection &connection, const QString &account);
    static void addNotice(SqliteConnection &connection, const Notice &notice);
    // A timed run sent `count` changes and kept notices for a screen: the
    // screen's report counts them with its own.
    static void keepSentCount(SqliteConnection &connection, int count);
    // Forgets the row's notices of this kind not told yet: what they say no
    // longer holds. Gives how many there were.
    static int dropNotices(SqliteConnection &connection, NoticeKind kind, const QString &table, qint64 rowId);
    // Every notice kept for the account, oldest first, removed as it is handed
    // out: a run that fails leaves its own to the account's next run that ends.
    static QList<Notice> takeNotices(SqliteConnection &connection, const QString &account);
    // The account's notices not handed out by this call before, oldest
    // first; all are kept for takeNotices. For a run whose report may be
    // seen by no one (a desktop notification, or none).
    static QList<Notice> peekNewNotices(SqliteConnection &connection, const QString &account);

private:
    static void ensureInFile(SqliteConnection &connection);
};

} // namespace kelvora
