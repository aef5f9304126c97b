#pragma once

namespace kelvora {

// Marks a board entry's owner; it carries nothing, since a local create links
// the signed-in user.
struct UserRelation {
    bool operator==(const UserRelation &) const = default;
};

} // namespace kelvora
