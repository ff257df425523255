#pragma once

class DatabaseExecutor;

// Whether the executor works on a SQLite file: the database object or one of its transactions.
bool isSqliteExecutor(const DatabaseExecutor& executor);
// The SQLite connection the executor works on (the database object, for it and its
// transactions); null for any other executor.
const void* conexaoSqlite(const DatabaseExecutor& executor);
