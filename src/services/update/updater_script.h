#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The updater the program leaves behind when it installs a verified package: it waits for
// the given process to end (ending that one process only if it outstays its time), replaces
// the program's folder with the package's contents in one swap, puts the old folder back
// when the swap fails, and starts the program again with "--updated <version>".
// Arguments: process id, program path, package path, version, "0" to not start again.
namespace UpdaterScript {

QString nomeArquivo();
QByteArray conteudo();
// The program that runs it and the arguments before the updater's own.
QString interpretador();
QStringList argumentosInterpretador(const QString& script);

}  // namespace UpdaterScript
