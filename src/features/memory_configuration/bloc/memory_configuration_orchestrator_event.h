/*
 * Closed set of requests the orchestrator bloc accepts through add(). Actions with no input are
 * empty structs; the others carry the linking code, the memory to save with its optional password,
 * or the remote list to refresh against. Every alternative supports ==, defaulted for all but the
 * save request, so two events of the same kind with equal fields compare equal.
 */
#pragma once

#include <optional>
#include <variant>

#include <QList>
#include <QString>

#include "models/entities/memory.h"
#include "models/entities/remote.h"

namespace kelvora {

struct StartAddRemotesOperation {
    bool operator==(const StartAddRemotesOperation &) const = default;
};
struct StartFindRemoteOperation {
    bool operator==(const StartFindRemoteOperation &) const = default;
};
struct StopAddRemotesOperation {
    bool operator==(const StopAddRemotesOperation &) const = default;
};
struct ResetFoundRemotes {
    bool operator==(const ResetFoundRemotes &) const = default;
};
struct PrepareMemoryImportOperation {
    bool operator==(const PrepareMemoryImportOperation &) const = default;
};
struct StartMemoryImportOperation {
    bool operator==(const StartMemoryImportOperation &) const = default;
};
struct StartVirtualRemoteLinkingOperation {
    QString code; // decimal
    bool operator==(const StartVirtualRemoteLinkingOperation &) const = default;
};
struct SaveMemoryConfigurationRequested {
    Memory memory;
    std::optional<QString> password;
    // Compares only the memory's id, name and remotes, plus the password; two save requests whose
    // memories differ only in other fields count as equal.
    bool operator==(const SaveMemoryConfigurationRequested &other) const
    {
        return memory.id == other.memory.id && memory.name == other.memory.name &&
               memory.remotes == other.memory.remotes && password == other.password;
    }
};
struct RequestPasswordForLockedMemory {
    bool operator==(const RequestPasswordForLockedMemory &) const = default;
};
struct ResetOrchestratorState {
    bool operator==(const ResetOrchestratorState &) const = default;
};
struct FetchEeTypeRequested {
    bool operator==(const FetchEeTypeRequested &) const = default;
};
struct RefreshFoundRemotes {
    // A found remote is kept only where this list has a non-virtual remote with the same code; see
    // onRefreshFoundRemotes.
    QList<Remote> remotes;
    bool operator==(const RefreshFoundRemotes &) const = default;
};
// The user closed the password sheet without the right entry.
struct PasswordVerificationFailed {
    bool operator==(const PasswordVerificationFailed &) const = default;
};

using MemoryConfigurationOrchestratorEvent =
    std::variant<StartAddRemotesOperation, StartFindRemoteOperation, StopAddRemotesOperation, ResetFoundRemotes,
                 PrepareMemoryImportOperation, StartMemoryImportOperation, StartVirtualRemoteLinkingOperation,
                 SaveMemoryConfigurationRequested, RequestPasswordForLockedMemory, ResetOrchestratorState,
                 FetchEeTypeRequested, RefreshFoundRemotes, PasswordVerificationFailed>;

} // namespace kelvora
