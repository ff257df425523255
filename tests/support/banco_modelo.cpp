#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "support/preparo_do_teste.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

namespace BancoModelo {
namespace {

// the temporary folder as the first test program started (each process keeps its temporary
// files in a folder of its own, its children in their parent's): a test that points TMPDIR at
// a folder of its own would otherwise make the model anew in each test
const QString kPastaTemporaria = qEnvironmentVariableIsEmpty("BALCORA_TEST_TMP_RAIZ")
                                     ? QDir::tempPath()
                                     : qEnvironmentVariable("BALCORA_TEST_TMP_RAIZ");

// one model per test program build and initial password: a rebuilt program may create a different file
QString pastaDoModelo() {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(exe.absoluteFilePath().toUtf8());
  h.addData(QByteArray::number(exe.lastModified().toMSecsSinceEpoch()));
  h.addData(QByteArray::number(exe.size()));
  h.addData(qgetenv("BALCORA_SENHA_INICIAL"));
  return QDir(kPastaTemporaria)
      .filePath(QStringLiteral("balcora-modelos/") + QString::fromLatin1(h.result().toHex().left(16)));
}

QString modelo() {
  return arquivoModelo(QStringLiteral("pdv.db"), [](const QString& novo) {
    DatabaseHelper::instance().setDatabaseFilePathForTests(novo);
    DatabaseHelper::instance().database();
    DatabaseHelper::instance().close();  // the last connection folds the write-ahead log into the file
  });
}

}  // namespace

QString arquivoModelo(const QString& nome, const std::function<void(const QString&)>& fazer) {
  const QString pasta = pastaDoModelo();
  const QString arquivo = QDir(pasta).filePath(nome);
  if (QFileInfo::exists(arquivo)) return arquivo;
  QDir().mkpath(pasta);
  // test programs run in parallel: one makes the model, the others wait for it
  QLockFile trava(QDir(pasta).filePath(nome + QStringLiteral(".lock")));
  trava.setStaleLockTime(120000);  // a creator that died leaves the lock to the next one
  if (!trava.lock()) throw std::runtime_error("trava do banco modelo indisponível");
  if (QFileInfo::exists(arquivo)) return arquivo;
  QTemporaryDir obra(QDir(pasta).filePath(QStringLiteral("obra-XXXXXX")));
  const QString novo = obra.filePath(nome);
  fazer(novo);
  if (QFileInfo::exists(novo + QStringLiteral("-wal")) && QFileInfo(novo + QStringLiteral("-wal")).size() > 0)
    throw std::runtime_error("banco modelo com log pendente");
  if (!QFile::rename(novo, arquivo)) throw std::runtime_error("banco modelo não pôde ser guardado");
  return arquivo;
}

void usarCopia(const QString& caminho) {
  // a file that is already there is reopened as it stands, as the helper would
  if (QFileInfo::exists(caminho)) return DatabaseHelper::instance().setDatabaseFilePathForTests(caminho);
  const QString origem = modelo();
  if (!QFile::copy(origem, caminho)) throw std::runtime_error("cópia do banco modelo falhou");
  QFile(caminho).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  DatabaseHelper::instance().setDatabaseFilePathForTests(caminho);
}

std::shared_ptr<SqliteDatabase> abrirCriadoComColunas(const QString& caminho) {
  const QString origem = arquivoModelo(QStringLiteral("criado-com-colunas.db"), [](const QString& novo) {
    DatabaseMigrations::resetColumnsEnsuredCache();
    auto db = DatabaseHelper::openLocal(novo);
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  });
  if (!QFile::copy(origem, caminho)) throw std::runtime_error("cópia do banco modelo falhou");
  QFile(caminho).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  DatabaseMigrations::resetColumnsEnsuredCache();
  return DatabaseHelper::openLocal(caminho);
}

std::shared_ptr<Database> abrirTerminal(const QString& arquivo, const QString& prefs, const QString& urlServidor) {
  usarCopia(arquivo);
  DatabaseHelper::instance().close();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, prefs);
  QSettings().remove(DispositivoLocal::kChavePreferencia);
  auto db = DatabaseHelper::openLocal(arquivo);
  const auto preparo = preparoDoTeste();
  ConfiguracaoRepository(db).set(QStringLiteral("saas_api_url"), urlServidor);
  return db;
}

}  // namespace BancoModelo
