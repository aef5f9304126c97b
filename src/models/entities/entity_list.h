#pragma once

#include <QList>

namespace kelvora {

// Builds one entity per record of a list, in order.
template <class Entity, class Interface> QList<Entity> entitiesFromDTOs(const QList<const Interface *> &items)
{
    QList<Entity> result;
    result.reserve(items.size());
    for (const Interface *item : items)
        result.append(Entity::fromDTO(*item));
    return result;
}

} // namespace kelvora
