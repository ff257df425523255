#pragma once

#include <QString>

#include <functional>
#include <memory>

class Database;
class SqliteDatabase;

// A fresh local database for a test without paying for its creation each time: the program's
// own creation runs once per test program build (and initial-password setting), into a file kept
// in the temporary folder; every test gets a copy of it and the helper points at the copy.
// Tests of the creation itself (schema, seeding, initial passwords, start-up) open their file
// fresh instead. A file already at the path is opened as it stands.
namespace BancoModelo {

void usarCopia(const QString& caminho);

// Another model file, `nome` in the same folder: `fazer` makes it at the path it is given (and
// closes it) the first time a test program of this build asks; the path of the kept file.
QString arquivoModelo(const QString& nome, const std::function<void(const QString&)>& fazer);

// A new file at `caminho` as its creation and then the whole column pass leave it (a copy of
// one made so once per build), opened; the helper is not pointed at it.
std::shared_ptr<SqliteDatabase> abrirCriadoComColunas(const QString& caminho);

// One terminal of a synchronisation test: a copy of the model at `arquivo`, its per-machine
// store at `prefs` with no device id yet (so the terminal makes its own), opened and pointed at
// the central server `urlServidor`.
std::shared_ptr<Database> abrirTerminal(const QString& arquivo, const QString& prefs, const QString& urlServidor);

}  // namespace BancoModelo
