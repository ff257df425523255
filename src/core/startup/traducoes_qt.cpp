/*
 * Loads Qt's qtbase catalogue for pt_BR, whatever the system's language, and installs it on the
 * application, which must already exist.
 */
#include "core/startup/traducoes_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/utils/log.h"

namespace TraducoesQt {

bool carregar() {
  // Set on success alone: a failed load is tried again at the next call, and a second success
  // cannot install the texts twice.
  static bool carregadas = false;
  if (carregadas) return true;
  if (!QCoreApplication::instance()) return false;
  const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // owned by the application: it lives as long as the texts are shown
  auto* tradutor = new QTranslator(QCoreApplication::instance());
  if (!tradutor->load(ptBr, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
    Log::warn(QStringLiteral("[main] Traduções do Qt (qtbase_pt_BR) não encontradas em %1: diálogos padrão em inglês.")
                  .arg(pasta));
    delete tradutor;
    return false;
  }
  QCoreApplication::installTranslator(tradutor);
  carregadas = true;
  return true;
}

}  // namespace TraducoesQt
