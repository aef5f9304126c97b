#pragma once

#include <QDateTime>
#include <QString>

namespace kelvora {

class ControlBoardModelRelationDTO;

// A gateway as a list item.
class GatewaySimpleDTO {
public:
    virtual ~GatewaySimpleDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString gatewayId() const = 0;
    virtual const ControlBoardModelRelationDTO &controlBoardModel() const = 0;
    virtual QDateTime createdAt() const = 0;
    virtual QDateTime updatedAt() const = 0;

protected:
    GatewaySimpleDTO() = default;
    GatewaySimpleDTO(const GatewaySimpleDTO &) = default;
    GatewaySimpleDTO &operator=(const GatewaySimpleDTO &) = default;
};

} // namespace kelvora
