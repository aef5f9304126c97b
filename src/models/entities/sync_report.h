#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvora {

// How long a record must stay out of the cloud's answers before its row is
// hidden here: the absence must be seen again by a run this long after the
// first, by this machine's clock and by the cloud's. Far above the seconds a
// replica or an index lags, and three timed runs, so one moment of one cloud
// is never taken as proof.
inline constexpr std::chrono::minutes kAbsenceConfirmedAfter{30};

// What one synchronisation run did that the user should know: what reached the
// cloud, and each record it could not bring in step, with the reason.
struct SyncReport {
    // One record named as the user knows it.
    struct Item {
        QString kind; // the store's table: "memory", "control_board_entry", "remote", ...
        QString name; // the record's name, or its key when it has none
        // Why, for the user: a translation key ("features.sync.report.reason.403");
        // empty where the detail is all there is.
        QString reasonKey = {};
        // Why, as the cloud or the failure put it (for the log, or shown when
        // there is no key).
        QString detail = {};
        // Of a refused change: what the cloud holds of each field refused, as
        // (field, value), so that the user can put it back.
        QList<std::pair<QString, QString>> cloudHas = {};
        bool operator==(const Item &) const = default;
    };

    // A field changed here and, since this machine last saw it, on another
    // device too: this machine's value was kept and sent.
    struct Conflict {
        QString kind;
        QString name;
        QString field; // the store's column: "name", "address", ...
        QString yours;
        QString theirs;
        bool operator==(const Conflict &) const = default;
    };

    // A remote of a memory that this machine and another one changed
    // differently since they last met the cloud: its buttons on both, or
    // deleted from the memory on one and changed on the other, where the
    // deletion wins; or its buttons, sent from here, replaced by another
    // device's since.
    struct RemoteClash {
        enum class Kind { changedOnBoth, deletedHere, deletedElsewhere, replacedElsewhere };
        using Buttons = QList<std::pair<int, int>>; // (order, channel), by order
        Kind kind = Kind::changedOnBoth;
        QString memory;
        QString remote;
        std::optional<Buttons> yours;  // none: deleted from the memory here
        std::optional<Buttons> theirs; // none: deleted from it on the other device
        bool operator==(const RemoteClash &) const = default;
    };

    // Local changes the cloud accepted.
    int sent = 0;
    // Edits the cloud refused for good (400, 403, 409, 422): kept on this
    // machine as the user saved them, and sent again at every run; told once
    // until the user edits the record again.
    QList<Item> refused;
    // Deletions made here that the cloud refused (400, 403, 409, 422): given
    // up, so the record shows here again as the cloud holds it; told once.
    QList<Item> deletionRefused;
    // Changes whose sending failed for now (a server fault, no answer, a
    // record the cloud did not find while it still lists it): still marked,
    // sent again by the next run.
    QList<Item> notSent;
    // Records deleted on the cloud while edits of them waited here: the
    // deletion won and the edits were dropped.
    QList<Item> deletedElsewhere;
    QList<Conflict> conflicts;
    // A field this machine sent whose value a later write of another device
    // replaced: that device may have changed it at the same time, or after
    // seeing this machine's value, which cannot be told apart here.
    QList<Conflict> replaced;
    QList<RemoteClash> remoteClashes;

    // A record deleted on one machine after another had changed it: the
    // deletion won. The changes, field by field, as (field, value).
    struct DeletionOverChange {
        QString kind;
        QString name;
        QList<std::pair<QString, QString>> changes;
        bool operator==(const DeletionOverChange &) const = default;
    };
    // Deleted here while another device's change of it had not been seen here.
    QList<DeletionOverChange> deletedOverChange;
    // Deleted elsewhere by a device that had not seen this machine's change,
    // already on the cloud: the change was dropped.
    QList<DeletionOverChange> changeDropped;
    // No longer on the cloud, as runs over time showed, while changes of it
    // waited here: hidden here with the changes kept, until the cloud holds
    // the record again.
    QList<DeletionOverChange> goneFromCloud;
    // Hidden so, and on the cloud again: shown again with the changes kept.
    QList<DeletionOverChange> backOnCloud;

    // Records that failed on their own (read or stored by the pull, or sent
    // and not answered); the run went on without them and tries them again.
    QList<Item> failedAlone;

    // Nothing to tell beyond the count of what was sent.
    bool isClean() const
    {
        return refused.isEmpty() && deletionRefused.isEmpty() && notSent.isEmpty() && deletedElsewhere.isEmpty() &&
               conflicts.isEmpty() && replaced.isEmpty() && remoteClashes.isEmpty() && deletedOverChange.isEmpty() &&
               changeDropped.isEmpty() && goneFromCloud.isEmpty() && backOnCloud.isEmpty() && failedAlone.isEmpty();
    }
    bool operator==(const SyncReport &) const = default;
};

// What one upload of a kind did: how many changes the cloud accepted, and
// those that failed for now.
struct UploadOutcome {
    int sent = 0;
    QList<SyncReport::Item> notSent;
};

// The reason of a refusal for good by the cloud (an answer of 400, 403, 409
// or 422, which sending the same again cannot change), as "status: the
// cloud's message", or none for anything else: a server failure, a failed
// connection or a 404 (which a proxy or a lagging replica may give) proves
// nothing about the change.
std::optional<QString> permanentRefusal(const std::exception_ptr &failure);
// Whether the failure is the cloud's answer that it has no such record.
bool isNotFound(const std::exception_ptr &failure);
// The item of a change whose sending failed for now: a server fault or no
// answer at all, with the failure's own words as its detail.
SyncReport::Item notSentItem(QString kind, QString name, const std::exception_ptr &failure);
// The item of an update answered 404 whose read-back found the record: the
// cloud holds it, so only the cloud's own words are told.
SyncReport::Item heldItem(QString kind, QString name, const std::exception_ptr &failure);
// The item of a change whose record the cloud neither read back nor listed:
// kept and sent again until a later run proves the record gone.
SyncReport::Item absentItem(QString kind, QString name);
// The refused item of a record whose refusal reads as above.
SyncReport::Item refusedItem(QString kind, QString name, const QString &refusal);
// The item's reason in the user's language.
QString reasonText(const SyncReport::Item &item);

// "N changes were kept on this machine, not on the cloud: reason", with a
// line for each of them of what the cloud still has, "N changes could not be
// sent; they will be tried again: reason" and "N records were deleted
// elsewhere …", one line each where there is something to tell, then a line
// for each field changed on another device too, for each value of this
// machine's that another device replaced, for each remote clash, for each
// deletion that met a change of another device and for each record hidden as
// gone from the cloud, or shown again; empty for a clean run.
// `rowsShown`: each record is listed below with its reason, so a refusal's
// line names none.
QStringList reportSummary(const SyncReport &report, bool rowsShown = false);

} // namespace kelvora
