#include "support/unsynced_sqlite.h"

#include <atomic>
#include <map>
#include <mutex>

#include <QtGlobal>

#include <sqlite3.h>

namespace kelvora::test {

namespace {

sqlite3_vfs *base = nullptr;
sqlite3_vfs vfs;
std::atomic<bool> syncs{true};

// A file keeps the layout its base VFS gave it; only its table of methods is swapped for a
// copy whose xSync may skip. `methods` is first, so the table a file points at leads back here.
struct Methods {
    sqlite3_io_methods methods;
    const sqlite3_io_methods *original;
};
std::mutex tablesMutex;
std::map<const sqlite3_io_methods *, Methods> tables; // nodes stay put

int sync(sqlite3_file *file, int flags)
{
    if (!syncs.load(std::memory_order_relaxed))
        return SQLITE_OK;
    return reinterpret_cast<const Methods *>(file->pMethods)->original->xSync(file, flags);
}

int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = base->xOpen(base, name, file, flags, outFlags);
    if (file->pMethods) {
        const std::lock_guard lock(tablesMutex);
        auto [it, added] = tables.try_emplace(file->pMethods);
        if (added) {
            it->second.methods = *file->pMethods;
            it->second.methods.xSync = sync;
            it->second.original = file->pMethods;
        }
        file->pMethods = &it->second.methods;
    }
    return rc;
}

// A deleted journal's folder is synced too, unless skipped.
int remove(sqlite3_vfs *, const char *name, int syncDir)
{
    return base->xDelete(base, name, syncs.load(std::memory_order_relaxed) ? syncDir : 0);
}

} // namespace

void installUnsyncedSqlite()
{
    if (base || qEnvironmentVariableIntValue("KELVORA_TEST_SQLITE_SYNC") == 1)
        return;
    base = sqlite3_vfs_find(nullptr);
    vfs = *base;
    vfs.zName = "kelvora-test-unsynced";
    vfs.xOpen = open;
    vfs.xDelete = remove;
    sqlite3_vfs_register(&vfs, 1);
}

void setSqliteSyncs(bool on)
{
    syncs.store(on, std::memory_order_relaxed);
}

} // namespace kelvora::test
