/*
 * Read-only interface to a gateway in list form, with the relation form's fields except
 * documentId. The board model comes back by reference, valid while the gateway lives. Construction
 * and copying are protected to derived types.
 */
#pragma once

#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

class ControlBoardModelRelationDTO;

// A gateway as a list item.
class GatewaySimpleDTO {
public:
    virtual ~GatewaySimpleDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString gatewayId() const = 0;
    virtual const ControlBoardModelRelationDTO &controlBoardModel() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    GatewaySimpleDTO() = default;
    GatewaySimpleDTO(const GatewaySimpleDTO &) = default;
    GatewaySimpleDTO &operator=(const GatewaySimpleDTO &) = default;
};

} // namespace kelvora
