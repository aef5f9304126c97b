#pragma once

namespace kelvora {

class AppDatabase;

// What the offline repositories share: the database they were made with. It
// outlives them: the services that make them hold it.
class OfflineRepository {
public:
    explicit OfflineRepository(AppDatabase &db) : m_db(&db) {}

protected:
    AppDatabase &database() const { return *m_db; }

private:
    AppDatabase *m_db;
};

} // namespace kelvora
