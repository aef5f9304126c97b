#pragma once

#include <QDateTime>

namespace kelvora {

// One button of a remote and the receiver channel it drives.
class RemoteButtonDTO {
public:
    virtual ~RemoteButtonDTO() = default;

    virtual qint64 id() const = 0;
    virtual int order() const = 0;
    virtual int channel() const = 0;
    virtual QDateTime createdAt() const = 0;
    virtual QDateTime updatedAt() const = 0;

protected:
    RemoteButtonDTO() = default;
    RemoteButtonDTO(const RemoteButtonDTO &) = default;
    RemoteButtonDTO &operator=(const RemoteButtonDTO &) = default;
};

} // namespace kelvora
