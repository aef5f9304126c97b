#pragma once

#include <QDateTime>
#include <QString>

namespace kelvora {

class ControlBoardModelRelationDTO;

// A gateway as a board entry refers to it.
class GatewayRelationDTO {
public:
    virtual ~GatewayRelationDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString documentId() const = 0;
    virtual QString gatewayId() const = 0;
    virtual const ControlBoardModelRelationDTO &controlBoardModel() const = 0;
    virtual QDateTime createdAt() const = 0;
    virtual QDateTime updatedAt() const = 0;

protected:
    GatewayRelationDTO() = default;
    GatewayRelationDTO(const GatewayRelationDTO &) = default;
    GatewayRelationDTO &operator=(const GatewayRelationDTO &) = default;
};

} // namespace kelvora
