#pragma once

namespace kelvora {

class ApiClient;
class AppDatabase;

// Picks a side of an entity's repositories; every call makes a new, stateless
// repository over the client or the database it is given.
template <class Online, class Offline> struct RepositoryFacade {
    static Online online(ApiClient &client) { return Online(client); }
    static Offline offline(AppDatabase &db) { return Offline(db); }
};

// For an entity whose online side is made directly, or that has none.
template <class Offline> struct OfflineRepositoryFacade {
    static Offline offline(AppDatabase &db) { return Offline(db); }
};

// For an entity that lives on the cloud service only.
template <class Online> struct OnlineRepositoryFacade {
    static Online online(ApiClient &client) { return Online(client); }
};

} // namespace kelvora
