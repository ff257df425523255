#pragma once

#include <QString>

// The initial passwords of the users a new database is created with, one per user. They
// belong to the installation and are kept in "config/senha_inicial.txt" beside the database
// file (in the data folder's config when the file is not named), readable by the owner only,
// one line per user ("admin: ...", "operador: ..."); a password missing there is made at
// random and written once. The environment variable BALCORA_SENHA_INICIAL, when set, is the
// administrator's password and is never written. A file of an older version holds the
// administrator's password alone on its first line.
namespace InitialPassword {

inline constexpr const char* kEnvVar = "BALCORA_SENHA_INICIAL";

struct Senhas {
  QString admin;
  QString operador;
};

// `dbPath`: the database file; ":memory:" keeps generated passwords in memory only.
Senhas obterSenhas(const QString& dbPath);
// The administrator's.
QString obter(const QString& dbPath);

// The file the generated passwords go to for a database file.
QString arquivoPara(const QString& dbPath);

}  // namespace InitialPassword
