#pragma once

#include <QString>

// The initial password of the users a new database is created with. It belongs to the
// installation: the environment variable BALCORA_SENHA_INICIAL when set; otherwise the
// one kept in "config/senha_inicial.txt" beside the database file (in the data folder's
// config when the file is not named); otherwise a new random one, written once to that
// file (readable by the owner only).
namespace InitialPassword {

inline constexpr const char* kEnvVar = "BALCORA_SENHA_INICIAL";

// `dbPath`: the database file; ":memory:" keeps a generated password in memory only.
QString obter(const QString& dbPath);

// The file the generated password goes to for a database file.
QString arquivoPara(const QString& dbPath);

}  // namespace InitialPassword
