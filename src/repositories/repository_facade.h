#pragma once

namespace kelvora {

// Picks a side of an entity's repositories; every call makes a new, stateless
// repository.
template <class Online, class Offline> struct RepositoryFacade {
    static Online online() { return {}; }
    static Offline offline() { return {}; }
};

// For an entity whose online side is made directly, or that has none.
template <class Offline> struct OfflineRepositoryFacade {
    static Offline offline() { return {}; }
};

// For an entity that lives on the cloud service only.
template <class Online> struct OnlineRepositoryFacade {
    static Online online() { return {}; }
};

} // namespace kelvora
