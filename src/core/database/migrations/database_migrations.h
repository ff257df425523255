#pragma once

#include "core/database/interfaces/database_executor.h"

// Creation and idempotent upgrade of the local database's structure.
namespace DatabaseMigrations {

// The schema version a new local file is created at.
inline constexpr int kSchemaVersion = 4;

// Creates every base table and first row of a new local file; runs inside the open's
// exclusive transaction, so a failure leaves nothing behind.
void onCreate(DatabaseExecutor& db, int version);

// Brings an older local file to the current version.
void onUpgrade(DatabaseExecutor& db, int oldVersion, int newVersion);

// The column pass: runs the structure guards when a marker column is missing (or when
// forced), at most once per file and process.
void ensureColumnsExist(Database& db, bool force = false);

// Forgets which files the column pass already handled (on close).
void resetColumnsEnsuredCache();

// Guards run after every open, each failure logged by the caller and ignored.
void garantirEstruturaFiscal(DatabaseExecutor& db);
void garantirEstruturaMonitorSessoes(DatabaseExecutor& db);
void reconciliarTotaisCaixasAbertos(DatabaseExecutor& db);

}  // namespace DatabaseMigrations
