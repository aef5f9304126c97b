#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>

#include "core/config/build_variant.h"
#include "core/utils/machine_clock.h"
#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/db/dto/board_db_dtos.h"
#include "models/entities/control_board_entry.h"
#include "models/entities/control_board_entry_simple.h"
#include "models/entities/sync_report.h"
#include "models/requests/find_all_request.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class ApiClient;
class AppDatabase;
class AppService;

// The saved board entries. Screens are served from the local database; the
// cloud is reached only by pull and upload.
class ControlBoardEntryService final {
public:
    // The earlier build also stores and links the gateway of each pulled entry.
    ControlBoardEntryService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                             std::shared_ptr<AppService> app, BuildVariant variant = BuildVariant::current,
                             MachineClock clock = systemClock());
    ControlBoardEntryService(const ControlBoardEntryService &) = delete;
    ControlBoardEntryService &operator=(const ControlBoardEntryService &) = delete;

    // One page of ten, newest first, deleted entries left out; filters "search", "boardId" and "userId".
    QCoro::Task<QList<ControlBoardEntrySimple>> findAll(FindAllRequest request);
    // Deleted entries are found too; a missing one throws DbNotFoundFailure.
    QCoro::Task<ControlBoardEntry> findOne(qint64 id);
    // Owned by the signed-in user, linked to the model of the entry's board id;
    // gives the new row id. Stores nothing when the user or the model is missing.
    QCoro::Task<qint64> create(ControlBoardEntry entry);
    // Name and address; an entry without id throws std::invalid_argument.
    QCoro::Task<qint64> update(ControlBoardEntry entry);
    // A soft delete: the row stays until the next upload has told the cloud.
    QCoro::Task<> remove(qint64 id);

    // Brings the entries changed on the cloud since the last pull of this
    // account (the cloud lists each account's own); an entry that cannot be
    // read or stored is skipped.
    // The records that failed alone, with their reasons.
    QCoro::Task<SyncRecordFailures> pull(QString account = {});
    // Reads the entry's owner and model from the cloud, then stores all three
    // and their links (in the earlier build also its gateway) in one
    // transaction; gives the entry's row id.
    QCoro::Task<qint64> pullOne(ControlBoardEntryApiDTO entry);
    // Sends every entry of this owner marked for export; a row that fails, and
    // one edited while it was sent, keeps its mark. One the cloud refuses for
    // good stays as saved here, marked, and is sent again at the next run;
    // one the cloud shows it no longer holds is hidden with its change, which
    // goes up once a read-back of the week after finds the record again.
    // Gives the number the cloud accepted, those that failed for now and
    // those it refused. `runStartedAt`: when the run began, which dates an
    // absence of a record from the cloud.
    QCoro::Task<UploadOutcome> upload(qint64 ownerId, QDateTime runStartedAt = QDateTime::currentDateTimeUtc());

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<AppService> m_app;
    BuildVariant m_variant;
    MachineClock m_clock;
};

} // namespace kelvora
