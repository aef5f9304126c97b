#pragma once

#include "core/utils/json_parser_utils.h"

namespace kelvora {

// One button of a remote and the receiver channel it drives.
class RemoteButtonDTO {
public:
    virtual ~RemoteButtonDTO() = default;

    virtual qint64 id() const = 0;
    virtual int order() const = 0;
    virtual int channel() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    RemoteButtonDTO() = default;
    RemoteButtonDTO(const RemoteButtonDTO &) = default;
    RemoteButtonDTO &operator=(const RemoteButtonDTO &) = default;
};

} // namespace kelvora
