/*
 * Decides whether a local SQLite file can be used and reports each refusal as a
 * LocalDatabaseUnavailable holding the kind of problem, a message for the user and a technical
 * detail. beforeOpen looks at the file and its folder without the engine, so it runs before a
 * connection exists; inspectOpened then questions the open connection about locks, version and
 * tables. classify gives engine errors the same form, and inspectOpened throws what it returns.
 */
#include "core/database/local_database_check.h"

#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

using Problem = LocalDatabaseProblem;

// Never returns, so the checks go on after a call to it without an else or a return.
[[noreturn]] void refuse(Problem problem, const QString& path, const QString& cause, const QString& detail = {}) {
  throw LocalDatabaseUnavailable(problem, path, cause, detail);
}

// Reads `size` bytes, at most 4, from `at`; the caller makes sure they exist. Bytes 0x10 0x00 give
// 4096. The cast to quint8 matters where char is signed: 0x80 would otherwise fill the upper bits
// with ones.
quint32 bigEndian(const QByteArray& bytes, int at, int size) {
  quint32 value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
  return value;
}

// A missing file counts as 0, so an absent journal or log and an empty one are treated alike.
qint64 sizeOf(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() ? info.size() : 0;
}

// The header of a database file: the magic text, and the page count that stays valid while
// the change counter matches the number written beside it.
void checkHeader(const QString& path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    refuse(Problem::noPermission, path, QStringLiteral("Sem permissão para ler o arquivo."), file.errorString());
  }
  // an interrupted writer's journal or log puts the file right when it is opened (a first
  // start killed mid-creation leaves pages without a header): the engine judges that case
  if (sizeOf(path + QStringLiteral("-wal")) > 0 || sizeOf(path + QStringLiteral("-journal")) > 0) return;
  const QByteArray header = file.read(100);
  // The length is given because the magic text ends in a zero byte, which belongs to the 16
  // compared.
  static const QByteArray kMagic("SQLite format 3\0", 16);
  if (header.size() < 100 || !header.startsWith(kMagic)) {
    refuse(Problem::damaged, path, QStringLiteral("O arquivo está danificado: não é um banco de dados válido."),
           QStringLiteral("cabeçalho SQLite ausente (%1 bytes)").arg(size));
  }
  // A page of 65536 bytes does not fit in two bytes, so the format stores it as 1.
  const quint32 rawPageSize = bigEndian(header, 16, 2);
  const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
  const quint32 pages = bigEndian(header, 28, 4);
  const bool countValid = pages > 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
  // Ten pages of 4096 need 40960 bytes, so a file of 36864 is refused; a longer file passes. The
  // product is computed in 64 bits, as pageSize is a qint64.
  if (countValid && pageSize >= 512 && size < pageSize * pages) {
    refuse(Problem::damaged, path,
           QStringLiteral("O arquivo está danificado: está incompleto, menor do que o próprio banco indica."),
           QStringLiteral("%1 bytes; o cabeçalho indica %2 páginas de %3 bytes").arg(size).arg(pages).arg(pageSize));
  }
}

// Creating a file is what the engine needs of the folder (journal, log, shared memory).
void checkFolderWritable(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    refuse(Problem::noPermission, path, QStringLiteral("A pasta do arquivo não existe ou não pode ser acessada."),
           folder);
  }
  // The probe gets a unique name and is removed when it goes out of scope, so no existing file is
  // touched.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".perm_test_XXXXXX.tmp")));
  if (!probe.open()) {
    refuse(Problem::noPermission, path, QStringLiteral("Sem permissão para gravar na pasta do arquivo."),
           probe.errorString());
  }
}

// Reads the number in a code such as "SQLITE_14", which gives 14. Any other form, a name after the
// prefix included, gives -1.
int engineCode(const DatabaseException& e) {
  QString code = e.codigo();
  if (!code.startsWith(QLatin1String("SQLITE_"))) return -1;
  bool ok = false;
  const int value = code.mid(7).toInt(&ok);
  return ok ? value : -1;
}

}  // namespace

// The exception code is the same for every problem; callers tell the cases apart by `problem`.
LocalDatabaseUnavailable::LocalDatabaseUnavailable(LocalDatabaseProblem problem, QString path, const QString& cause,
                                                   QString detail)
    : DatabaseException(cause, QStringLiteral("BANCO_LOCAL_INDISPONIVEL")),
      problem_(problem),
      path_(std::move(path)),
      detalhe_(std::move(detail)) {}

QString LocalDatabaseUnavailable::logText() const {
  QString line = mensagem() + QStringLiteral(" Arquivo: ") + path_;
  if (!detalhe_.isEmpty()) line += QStringLiteral(" (") + detalhe_ + QLatin1Char(')');
  return line;
}

namespace LocalDatabaseCheck {

// A file that does not exist yet passes with the folder check alone, as it can still be created
// there.
void beforeOpen(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) {
    if (!info.isFile()) {
      refuse(Problem::damaged, path, QStringLiteral("O caminho do banco de dados não é um arquivo."),
             QStringLiteral("existe, mas não é um arquivo comum"));
    }
    const qint64 size = info.size();
    // An empty file has no header to check: SQLite takes it for a new database.
    if (size > 0) checkHeader(path, size);
    QFile file(path);
    // opened for writing, never truncated: nothing of the file changes
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
      refuse(Problem::noPermission, path, QStringLiteral("Sem permissão para gravar no arquivo."), file.errorString());
    }
  }
  checkFolderWritable(path);
}

// Returns the exception instead of throwing it, with the engine's own message kept as the detail.
LocalDatabaseUnavailable classify(const QString& path, const DatabaseException& error) {
  const QString raw = error.mensagem();
  // Extended codes keep the primary one in their low byte: 522, a short read, is 2 * 256 + 10 and
  // lands on 10. The -1 of an unreadable code becomes 255 and falls to the default.
  switch (engineCode(error) & 0xff) {
    case 11:  // SQLITE_CORRUPT
    case 24:  // SQLITE_FORMAT
    case 26:  // SQLITE_NOTADB
      return {Problem::damaged, path, QStringLiteral("O arquivo está danificado: o banco de dados está corrompido."),
              raw};
    case 10:  // SQLITE_IOERR
      return {Problem::damaged, path,
              QStringLiteral("O arquivo não pôde ser lido: está danificado ou o disco apresentou erro."), raw};
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
      return {Problem::inUse, path, QStringLiteral("O arquivo está em uso por outro programa."), raw};
    case 3:   // SQLITE_PERM
    case 8:   // SQLITE_READONLY
    case 14:  // SQLITE_CANTOPEN
    case 23:  // SQLITE_AUTH
      return {Problem::noPermission, path, QStringLiteral("Sem permissão para gravar no arquivo ou na sua pasta."),
              raw};
    default:
      return {Problem::other, path, QStringLiteral("Não foi possível abrir o banco de dados."), raw};
  }
}

// Returns true for a database still to be created. On a refusal the connection keeps the settings
// made here, so the caller should close it rather than use it.
bool inspectOpened(SqliteDatabase& db, int supportedVersion) {
  const QString path = db.path();
  // a refused file's pending log must not be checkpointed into it when this connection closes
  const bool pendingLog = sizeOf(path + QStringLiteral("-wal")) > 0;
  if (pendingLog) db.setCheckpointOnClose(false);
  if (db.isReadOnly()) {
    refuse(Problem::noPermission, path, QStringLiteral("Sem permissão para gravar no arquivo."),
           QStringLiteral("aberto somente para leitura"));
  }
  // Holds for the checks only: a lock kept longer than this ends as inUse through classify.
  db.setBusyTimeout(kLockWaitMs);
  qint64 objects = 0;
  int version = 0;
  try {
    // the first read also rolls back what an interrupted writer left
    objects = db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).value_or(0);
    version = db.schemaVersion();
    // the write lock, taken and given back: another program's open write keeps it
    db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    db.execute(QStringLiteral("ROLLBACK"));
  } catch (const DatabaseException& e) {
    throw classify(path, e);
  }
  // Both must be zero: version 0 with tables already present is another program's file and is
  // refused below.
  const bool isNew = version == 0 && objects == 0;
  if (!isNew) {
    // Tested before the tables, so that a file from a later version is reported as newer even if
    // its tables no longer match.
    if (version > supportedVersion) {
      refuse(Problem::newerVersion, path,
             QStringLiteral("O arquivo foi gravado por uma versão mais nova do sistema (versão %1 do banco; esta "
                            "versão abre até a %2). Atualize o programa para usá-lo.")
                 .arg(version)
                 .arg(supportedVersion));
    }
    if (version == 0 || !DatabaseMigrations::hasOwnBaseTables(db)) {
      refuse(Problem::foreign, path,
             QStringLiteral("O arquivo é um banco de dados de outro programa: faltam as tabelas deste sistema."),
             QStringLiteral("versão %1, %2 objetos").arg(version).arg(objects));
    }
  }
  // Reached only by an accepted file; restoring the checkpoint any earlier would let a refused
  // file's log be written into it on close.
  db.setBusyTimeout(SqliteDatabase::kBusyTimeoutMs);
  db.setCheckpointOnClose(true);
  return isNew;
}

}  // namespace LocalDatabaseCheck
