/*
 * Turns lists of concrete items into lists of pointers to one of their interfaces, without copying
 * the items, for DTO getters that return QList<const X *>.
 */
#pragma once

#include <optional>

#include <QList>

namespace kelvora {

// Views of a record's own items through their read-only interface; valid while
// the record lives.
template <class Interface, class Item> QList<const Interface *> dtoList(const QList<Item> &items)
{
    QList<const Interface *> view;
    view.reserve(items.size());
    // Each pointer aims into items, so it lasts only while that list is neither changed nor
    // destroyed.
    for (const Item &item : items)
        view.append(&item);
    return view;
}

template <class Interface, class Item>
std::optional<QList<const Interface *>> dtoOptionalList(const std::optional<QList<Item>> &items)
{
    // An absent list stays absent rather than becoming empty.
    if (!items)
        return std::nullopt;
    return dtoList<Interface>(*items);
}

template <class Interface, class Item> QList<QList<const Interface *>> dtoGroups(const QList<QList<Item>> &groups)
{
    QList<QList<const Interface *>> view;
    view.reserve(groups.size());
    for (const QList<Item> &group : groups)
        view.append(dtoList<Interface>(group));
    return view;
}

} // namespace kelvora
