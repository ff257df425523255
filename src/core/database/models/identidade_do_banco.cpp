/*
 * Reduces a configuration to one text that names the database it points to, so that two
 * configurations written differently can be compared. User and password take no part in it.
 */
#include "core/database/models/identidade_do_banco.h"

#include "core/database/adapters/sqlite_connection.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Brackets go first, so "[::1]" becomes "::1" and then 127.0.0.1. An empty host also counts as
// this machine.
QString hostNormalizado(const QString& host) {
  QString h = host.trimmed().toLower();
  if (h.startsWith(u'[') && h.endsWith(u']')) h = h.mid(1, h.size() - 2);
  // the whole 127/8 range and ::1 are this machine, as "localhost" is
  if (h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("localhost.localdomain") ||
      h == QLatin1String("::1") || h == QLatin1String("0:0:0:0:0:0:0:1") || h.startsWith(QLatin1String("127.")))
    return QStringLiteral("127.0.0.1");
  return h;
}

}  // namespace

namespace IdentidadeDoBanco {

QString de(const DatabaseConfiguration& c) {
  if (c.type == DatabaseType::sqlite) {
    const QString caminho = SqliteConnection::caminhoArquivo(c.database.trimmed());
    if (caminho == QLatin1String(":memory:")) return QStringLiteral("sqlite::memory:");
    // The canonical path resolves symbolic links, but Qt returns it empty for a path that does not
    // exist, hence the fallbacks to the folder and then to its absolute path.
    const QFileInfo f(caminho);
    // a file not made yet is known by its folder's real path
    const QString real = f.exists() ? f.canonicalFilePath()
                                    : QDir(QFileInfo(f.absolutePath()).canonicalFilePath().isEmpty()
                                               ? f.absolutePath()
                                               : QFileInfo(f.absolutePath()).canonicalFilePath())
                                          .filePath(f.fileName());
    return QStringLiteral("sqlite:") + QDir::cleanPath(real);
  }
  // An unnamed database means the engine's default one, so an empty name and "pdv" compare equal.
  const QString nome =
      c.database.trimmed().isEmpty() ? DatabaseConfiguration::defaultFor(c.type).database : c.database.trimmed();
  return QStringLiteral("%1:%2:%3/%4")
      .arg(DatabaseTypes::code(c.type), hostNormalizado(c.host))
      .arg(c.effectivePort())
      .arg(nome);
}

bool mesmo(const DatabaseConfiguration& a, const DatabaseConfiguration& b) { return de(a) == de(b); }

}  // namespace IdentidadeDoBanco
