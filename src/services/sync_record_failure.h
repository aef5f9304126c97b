#pragma once

#include <QList>
#include <QString>

namespace kelvora {

// A record of the cloud that a sync run could not take, while the others went
// on: its kind ("remotes"), its key (document id, or its place on a page) and why.
struct SyncRecordFailure {
    QString kind;
    QString key;
    QString reason;
    // Why, for the user, where the reason has a translation key; empty: the reason is all there is.
    QString reasonKey = {};
    // The store's table and the record's name, where known, for the user.
    QString table = {};
    QString name = {};

    bool operator==(const SyncRecordFailure &) const = default;
};

using SyncRecordFailures = QList<SyncRecordFailure>;

} // namespace kelvora
