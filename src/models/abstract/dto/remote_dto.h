/*
 * Read-only interface to a radio remote, implemented by concrete records. Construction and copying
 * are protected to derived types.
 */
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/enums/remote_type.h"
#include "core/utils/json_parser_utils.h"

namespace kelvora {

class RemoteButtonDTO;

// A radio remote with its buttons.
class RemoteDTO {
public:
    virtual ~RemoteDTO() = default;

    virtual qint64 id() const = 0;
    virtual std::optional<QString> documentId() const = 0;
    virtual QString name() const = 0;
    virtual QString code() const = 0;
    // The counter may be absent, like the document id.
    virtual std::optional<QString> counter() const = 0;
    virtual RemoteType type() const = 0;
    // An absent list and an empty list are separate cases. The button pointers last only as long
    // as the remote does.
    virtual std::optional<QList<const RemoteButtonDTO *>> remoteButtons() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    RemoteDTO() = default;
    RemoteDTO(const RemoteDTO &) = default;
    RemoteDTO &operator=(const RemoteDTO &) = default;
};

} // namespace kelvora
