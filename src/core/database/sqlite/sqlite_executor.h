#pragma once

class DatabaseExecutor;

// Whether the executor works on a SQLite file: the database object or one of its transactions.
bool isSqliteExecutor(const DatabaseExecutor& executor);
