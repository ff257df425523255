#pragma once

#include <QString>

// Files and folders that only the system account running the program may read: the data
// and its backups hold customers, sales and sealed secrets. Failures are ignored (a file
// system without modes, a folder of another owner); they never stop the program.
namespace OwnerOnly {

// Nothing for the group and the others (a new folder becomes 0700, a new file 0600); the
// owner's bits are kept. Nothing happens when the path does not exist.
void restrictFolder(const QString& path);
void restrictFile(const QString& path);
// The database file and its companions (-wal, -shm, -journal) that exist.
void restrictDatabaseFiles(const QString& databasePath);
// The per-machine preferences store (the protection passphrase, the device id).
void restrictMachineStore();

}  // namespace OwnerOnly
