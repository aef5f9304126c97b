/*
 * Read-only interface to a gateway as a board entry sees it: its ids, its board model and its
 * timestamps. Here documentId() returns a plain string, not an optional one. Construction and
 * copying are protected to derived types.
 */
#pragma once

#include <QString>

#include "core/utils/json_parser_utils.h"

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
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    GatewayRelationDTO() = default;
    GatewayRelationDTO(const GatewayRelationDTO &) = default;
    GatewayRelationDTO &operator=(const GatewayRelationDTO &) = default;
};

} // namespace kelvora
