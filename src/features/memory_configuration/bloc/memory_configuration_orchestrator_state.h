/*
 * Holds a snapshot of every operation the orchestrator runs on one board. Each operation has its
 * own status enum, so several can be in flight at once, next to their results: the found remote or
 * remotes, the import counters, the password and size read from the receiver, and the last
 * failure. initial() fills in only the board id and the two connection fields. reset() rebuilds
 * from those same three fields, dropping every status, result and error.
 */
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/enums/connection_type.h"
#include "core/exceptions/custom_exception.h"
#include "models/entities/remote.h"

namespace kelvora {

// warning is a passing value: learning sets it together with an already-linked error and then
// moves straight back to inProgress.
enum class AddRemoteStatus { initial, connecting, inProgress, warning, failure };
enum class FindRemoteStatus { initial, connecting, inProgress, success, failure };
enum class ImportMemoryStatus { initial, inProgress, success, failure };
enum class VirtualRemoteLinkingStatus { initial, inProgress, success, failure };
enum class SaveMemoryConfigurationStatus { initial, inProgress, success, failure };
enum class RequestPasswordStatus { initial, inProgress, success, failure };
enum class FetchEeTypeStatus { initial, inProgress, success, failure };

// The work on one board's receiver memory; the memory itself lives in
// MemoryConfigurationDocument.
struct MemoryConfigurationOrchestratorState {
    QString deviceId;
    // A successful ee type fetch overwrites this with the attached flag derived from the status
    // bytes.
    bool isConnected = false;
    ConnectionType connectionType = ConnectionType::bluetooth;
    AddRemoteStatus addRemoteStatus = AddRemoteStatus::initial;
    ImportMemoryStatus importMemoryStatus = ImportMemoryStatus::initial;
    VirtualRemoteLinkingStatus virtualRemoteLinkingStatus = VirtualRemoteLinkingStatus::initial;
    SaveMemoryConfigurationStatus saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::initial;
    RequestPasswordStatus requestPasswordStatus = RequestPasswordStatus::initial;
    FetchEeTypeStatus fetchEeTypeStatus = FetchEeTypeStatus::initial;
    // Held only until the screen has compared the user's entry with it.
    std::optional<QString> retrievedPassword;
    // The memory size parsed from the status bytes by the last successful ee type fetch; empty
    // until one succeeds.
    std::optional<int> eeTypeValue;
    // Set by a failed operation and by the already-linked warning during learning; later successes
    // do not clear it.
    FailurePtr error;
    FindRemoteStatus findRemoteStatus = FindRemoteStatus::initial;
    // foundRemote is the single result of a search; foundRemotes is the list built up by learning,
    // import and refresh.
    std::optional<Remote> foundRemote;
    QList<Remote> foundRemotes;
    // Import counters: the slot count parsed from the status bytes, and how many slots have
    // answered so far, for example 2 of 64.
    int importMemoryTotal = 0;
    int importMemoryProgress = 0;
    int writeToMemoryProgress = 0;

    static MemoryConfigurationOrchestratorState initial(QString deviceId, bool isConnected,
                                                        ConnectionType connectionType)
    {
        MemoryConfigurationOrchestratorState state;
        state.deviceId = std::move(deviceId);
        state.isConnected = isConnected;
        state.connectionType = connectionType;
        return state;
    }
    // Keeps the board and connection fields, everything else as at creation.
    MemoryConfigurationOrchestratorState reset() const { return initial(deviceId, isConnected, connectionType); }

    bool operator==(const MemoryConfigurationOrchestratorState &) const = default;
};

} // namespace kelvora
