#pragma once

#include <QCoroTask>
#include <QString>

#include "models/entities/remote.h"

namespace kelvora {

// Radio remotes of the local database.
class RemoteService final {
public:
    RemoteService() = default;
    RemoteService(const RemoteService &) = delete;
    RemoteService &operator=(const RemoteService &) = delete;

    // The stored remote with this radio code and its buttons; throws
    // std::runtime_error "Remote with code <code> not found" when there is none.
    QCoro::Task<Remote> findOneByCode(QString code);
};

} // namespace kelvora
