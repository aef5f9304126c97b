#pragma once

namespace kelvora::test {

// Makes the process's default SQLite VFS skip its syncs to disk, so that the many small
// transactions of the tests do not each wait for the disk. What a killed process leaves is
// the same either way (its writes are in the system's cache already); a test about what a
// kill, a cut-off or a crash leaves keeps the real syncs all the same, see test_main.cpp.
// KELVORA_TEST_SQLITE_SYNC=1 keeps them for every test.
void installUnsyncedSqlite();
// Whether the syncs that follow reach the disk (they do until told otherwise here).
void setSqliteSyncs(bool on);

} // namespace kelvora::test
