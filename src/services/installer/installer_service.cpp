/*
 * Installs or upgrades the program as a list of steps run one after another: a timer on this
 * object's thread starts a step's work on a worker, and its completion starts the next step or the
 * failure path. The database step is replaced, when reached, by backup and migration or by
 * creation. Steps pass folder paths, the installed version and the backup path through members, so
 * their order matters. Success and failure both go to an audit record, and progress is published
 * by a signal.
 */
#include "services/installer/installer_service.h"

#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/owner_only.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "platform/http_fetch.h"
#include "services/installer/windows_shortcut_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QSettings>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
const QString kTag = QStringLiteral("[InstallerService] ");

std::runtime_error erro(const QString& t) { return std::runtime_error(t.toStdString()); }

// Local time without an offset, so a reader has to know the computer's time zone.
QString isoLocal(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Rethrowing is how the text is taken out of an exception pointer. A null pointer or an exception
// of another type gives the general text.
QString textoDe(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
  }
  return QStringLiteral("erro desconhecido");
}

// Proves write access by creating a file and writing two bytes, and throws with the folder and the
// reason when that fails. The file is closed before removal because Windows does not delete an
// open one.
void sonda(const QString& pasta, const QString& nome) {
  QFile f(QDir(pasta).filePath(nome));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("ok") != 2)
    throw erro(QStringLiteral("Sem permissão de escrita em %1: %2").arg(pasta, f.errorString()));
  f.close();
  f.remove();
}

QString sistemaOperacional() { return QSysInfo::prettyProductName(); }

// Online backup of `origem` into `destino` (replaced), with no -wal or -shm of an earlier
// file left beside it.
void restaurarPorBackup(const QString& origem, const QString& destino) {
  // The copy is built under another name first, so a failure while reading the source leaves the
  // target untouched. Being beside the target, it needs no move between volumes at the end.
  const QString temporario = destino + QStringLiteral(".restaurando");
  QFile::remove(temporario);
  {
    auto fonte = SqliteDatabase::open(origem);
    fonte->backupTo(temporario);
    fonte->close();
  }
  // The empty suffix is the database file itself, which has to go because QFile::rename does not
  // overwrite. The side files go too: SQLite could otherwise apply an old log to the restored
  // file.
  for (const char* sufixo : {"", "-wal", "-shm", "-journal"}) {
    const QString c = destino + QLatin1String(sufixo);
    if (QFileInfo::exists(c) && !QFile::remove(c)) throw erro(QStringLiteral("Não foi possível substituir ") + c);
  }
  if (!QFile::rename(temporario, destino)) throw erro(QStringLiteral("Não foi possível restaurar ") + destino);
  // The file in place is a new one, so the access restriction is applied again.
  OwnerOnly::restrictDatabaseFiles(destino);
}

}  // namespace

// One entry of the run. It is filled by position in braces, so the order of the fields is part of
// its use. antesMs passes between the report and the work, pausaMs between the work and the next
// step; an entry without work just shows its message.
struct InstallerService::Etapa {
  QString message;
  InstallerStep step;
  QString title;
  int stage;
  double percent;
  int antesMs = 0;
  std::function<void()> trabalho;  // on a worker
  int pausaMs = 0;
  bool banco = false;  // the database step: its reports depend on what is there
};

InstallerService& InstallerService::instance() {
  // Allocated once and not deleted, so no destructor runs for it during static destruction, when
  // the Qt application may already be gone.
  static auto* s = new InstallerService({});
  return *s;
}

// Storage, the central folder and the four functions get their real counterpart when left empty,
// so the rest of the class can use them without checking.
InstallerService::InstallerService(Dependencias deps, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      storage_(deps_.storage ? deps_.storage : &AppStorageService::instance()) {
  pastaCentral_ = deps_.pastaCentral.isEmpty()
                      ? AppStorageService::appRootFor(AppStorageService::platformLocations().centralDataDir)
                      : deps_.pastaCentral;
  if (!deps_.criarAtalhos)
    deps_.criarAtalhos = [](const QString& p) { return WindowsShortcutService::criarAtalhosPrograma(p); };
  if (!deps_.migrar)
    deps_.migrar = [](Database& db) {
      DatabaseMigrations::garantirEstruturaFiscal(db);
      DatabaseMigrations::ensureColumnsExist(db);
    };
  if (!deps_.iniciarPrograma)
    deps_.iniciarPrograma = [](const QString& programa, QString* e) {
      QProcess p;
      p.setProgram(programa);
      // Detached, so that the started program outlives this process, which is ended right after.
      const bool ok = p.startDetached();
      if (!ok && e) *e = p.errorString();
      return ok;
    };
  if (!deps_.encerrar) deps_.encerrar = [](int c) { std::exit(c); };
}

// These names go into the audit records and the failure text, so renaming one changes what is
// written there.
QString InstallerService::nomeEtapa(InstallerStep s) {
  switch (s) {
    case InstallerStep::idle:
      return QStringLiteral("idle");
    case InstallerStep::validando:
      return QStringLiteral("validando");
    case InstallerStep::verificandoDependencias:
      return QStringLiteral("verificandoDependencias");
    case InstallerStep::preparando:
      return QStringLiteral("preparando");
    case InstallerStep::preparandoSistema:
      return QStringLiteral("preparandoSistema");
    case InstallerStep::instalandoArquivos:
      return QStringLiteral("instalandoArquivos");
    case InstallerStep::configurandoBanco:
      return QStringLiteral("configurandoBanco");
    case InstallerStep::finalizando:
      return QStringLiteral("finalizando");
    case InstallerStep::concluido:
      return QStringLiteral("concluido");
    case InstallerStep::erro:
      return QStringLiteral("erro");
  }
  return {};
}

// Builds a complete new report, so error texts of an earlier one do not linger, and stores it
// before the signal so that listeners read the current state.
void InstallerService::emitProgress(const QString& message, InstallerStep step, const QString& title, int stage,
                                    double percent, bool isError, std::optional<QString> errorMessage,
                                    std::optional<QString> technicalError) {
  InstallerProgress p;
  p.step = step;
  p.stepNumber = stage;
  p.percent = std::clamp(percent, 0.0, 100.0);
  p.title = title;
  p.message = message;
  p.isError = isError;
  p.errorMessage = std::move(errorMessage);
  p.technicalError = std::move(technicalError);
  progress_ = std::move(p);
  emit changed();
}

// Collects facts about the computer into a map. The checks start out as false and a failed one
// stays so instead of throwing; the caller decides what stops the installation. It also creates
// the central folder and remembers the installed version in a member.
QVariantMap InstallerService::verificarAmbiente() {
  QVariantMap r;
  r[QStringLiteral("os")] = QSysInfo::productType();
  r[QStringLiteral("os_version")] = sistemaOperacional();
  r[QStringLiteral("is_windows")] = QSysInfo::productType() == QLatin1String("windows");
  r[QStringLiteral("is_x64")] = QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64");
  r[QStringLiteral("target_dir")] = pastaCentral_;
  r[QStringLiteral("permissoes_ok")] = false;
  r[QStringLiteral("espaco_disco_ok")] = false;
  r[QStringLiteral("instalacao_anterior")] = false;
  r[QStringLiteral("versao_instalada")] = QVariant();
  r[QStringLiteral("internet_disponivel")] = false;

  // The result of the creation is not used: the test below decides, and without a folder both
  // permission and space stay false.
  QDir().mkpath(pastaCentral_);
  if (QFileInfo(pastaCentral_).isDir()) {
    try {
      sonda(pastaCentral_, QStringLiteral(".perm_test.tmp"));
      r[QStringLiteral("permissoes_ok")] = true;
    } catch (const std::exception&) {
    }
    const QStorageInfo disco(pastaCentral_);
    r[QStringLiteral("espaco_disco_ok")] = disco.isValid() && disco.bytesAvailable() >= kEspacoMinimoBytes;
  }

  const QString banco = QDir(pastaCentral_).filePath(QStringLiteral("data/pdv.db"));
  if (QFileInfo::exists(banco)) {
    r[QStringLiteral("instalacao_anterior")] = true;
    try {
      SqliteDatabase::OpenOptions o;
      // only read: the upgrade decides what changes, after its backup
      o.onConfigure = [](SqliteDatabase& d) { d.execute(QStringLiteral("PRAGMA query_only = ON")); };
      auto db = SqliteDatabase::open(banco, o);
      // The history table is looked up first, because selecting from a missing table would throw.
      // Without the table or a row in it the version stays null.
      const DbRows t = db->rawQuery(
          QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='sistema_versoes_historico';"));
      if (!t.isEmpty()) {
        // The dates are stored as yyyy-MM-dd HH:mm:ss, so ordering them as text puts the newest
        // first.
        const DbRows v = db->rawQuery(
            QStringLiteral("SELECT versao FROM sistema_versoes_historico ORDER BY data_instalacao DESC LIMIT 1"));
        if (!v.isEmpty()) {
          const QString versao = v.first().value(QStringLiteral("versao")).toString();
          r[QStringLiteral("versao_instalada")] = versao;
          // Kept for the history row and the audit record written later in the run.
          versaoInstalada_ = versao;
        }
      }
      db->close();
    } catch (const std::exception& e) {
      // A database that cannot be read still counts as an earlier installation, just without a
      // version.
      Log::warn(kTag + QStringLiteral("Instalação anterior não lida: ") + QString::fromUtf8(e.what()));
    }
  }

  try {
    QSettings s;
    const QString doh = s.value(QStringLiteral("instalador/doh_url"), QStringLiteral("https://dns.google")).toString();
    const QString dominio =
        s.value(QStringLiteral("instalador/dominio_central"), QStringLiteral("atualizacoes.balcora.com.br")).toString();
    QUrl u(doh + QStringLiteral("/resolve"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("name"), dominio);
    u.setQuery(q);
    // An address in the settings with another scheme is not contacted and the answer stays false.
    // Status 200 shows that the resolver replied; the body, which would tell whether the name
    // exists, is not examined.
    if (u.scheme() == QLatin1String("https")) {
      const HttpFetch::Result res = HttpFetch::get(u.toString(QUrl::FullyEncoded), 3);
      r[QStringLiteral("internet_disponivel")] = res.status == 200;
    }
  } catch (...) {
  }
  return r;
}

// Builds the list of steps and starts the first one. A call during a run answers false at once and
// leaves that run alone.
void InstallerService::executarInstalacaoCompleta(std::function<void(bool)> done) {
  if (emExecucao_) {
    if (done) done(false);
    return;
  }
  emExecucao_ = true;
  dataInicio_ = QDateTime::currentDateTime();
  // Forgotten at the start, so that a failed migration cannot restore a copy made by an earlier
  // run.
  caminhoBackup_.reset();
  const auto P = InstallerStep::preparando;
  const auto F = InstallerStep::instalandoArquivos;
  const auto D = InstallerStep::verificandoDependencias;
  const auto B = InstallerStep::configurandoBanco;
  const auto S = InstallerStep::preparandoSistema;
  const auto V = InstallerStep::validando;
  const QString tPrep = QStringLiteral("Preparando instalação"), tArq = QStringLiteral("Instalando arquivos"),
                tBanco = QStringLiteral("Configurando banco de dados"), tSis = QStringLiteral("Preparando o sistema");
  // Shared ownership keeps the list alive between steps, when just the pending timer or worker
  // callback refers to it.
  auto e = std::make_shared<std::vector<Etapa>>();
  // Lack of permission in the central folder is merely logged here; the probe of the storage
  // folders further on is what stops the run. Too little disk space stops it at once.
  e->push_back({QStringLiteral("Verificando requisitos do sistema operacional..."), P, tPrep, 1, 4, 300, [this] {
                  const QVariantMap amb = verificarAmbiente();
                  if (!amb.value(QStringLiteral("permissoes_ok")).toBool())
                    Log::warn(kTag + QStringLiteral("Aviso: Permissões limitadas no diretório alvo."));
                  if (!amb.value(QStringLiteral("espaco_disco_ok")).toBool())
                    throw erro(QStringLiteral("Espaço em disco insuficiente em %1: são necessários %2 MB livres.")
                                   .arg(pastaCentral_)
                                   .arg(kEspacoMinimoBytes / (1024 * 1024)));
                }});
  // Has no work: the message stays for 250 ms and the next step follows. With pauses switched off
  // such entries go by without delay.
  e->push_back({QStringLiteral("Verificando permissões de armazenamento..."), P, tPrep, 1, 8, 0, {}, 250});
  // The paths can be asked for once the storage is initialized. Later steps read these members
  // from other worker calls, which works without a lock because a step starts after the previous
  // one has finished.
  e->push_back({QStringLiteral("Criando estrutura central de diretórios em %1...").arg(pastaCentral_), F, tArq, 2, 15,
                300, [this] {
                  storage_->initialize();
                  pastaDados_ = storage_->getBaseDirPath();
                  pastaConfig_ = storage_->getConfigDirPath();
                  pastaLogs_ = storage_->getLogsDirPath();
                  pastaBackups_ = storage_->getBackupsDirPath();
                  pastaCache_ = storage_->getCacheDirPath();
                }});
  e->push_back({QStringLiteral("Configurando permissões de dados, logs e cache..."), F, tArq, 2, 28, 300, [this] {
                  for (const QString& p : {pastaDados_, pastaConfig_, pastaLogs_, pastaBackups_, pastaCache_})
                    sonda(p, QStringLiteral(".probe.tmp"));
                }});
  e->push_back({QStringLiteral("Estrutura de arquivos preparada com sucesso."), F, tArq, 2, 42, 0, {}, 250});
  // Opening a database in memory shows that SQLite works without touching a file.
  e->push_back({QStringLiteral("Verificando componentes nativos e runtime do sistema..."), D, tArq, 2, 48, 300,
                [] { SqliteDatabase::open(QStringLiteral(":memory:"))->close(); }});
  e->push_back({QStringLiteral("Módulos nativos e SQLite validados."), D, tArq, 2, 58, 0, {}, 250});
  e->push_back({QStringLiteral("Iniciando preparação segura do banco SQLite..."), B, tBanco, 3, 62, 0, {}, 300});
  // A placeholder with no message or work. Whether a database exists can be judged only when this
  // entry is reached, since the data folder is not known before the storage step has run.
  Etapa banco{{}, B, tBanco, 3, 62};
  banco.banco = true;
  e->push_back(banco);
  e->push_back({QStringLiteral("Banco de dados configurado e validado."), B, tBanco, 3, 74, 0, {}, 250});
  e->push_back({QStringLiteral("Configurando atalhos da área de trabalho e menu de aplicativos..."), S, tSis, 4, 84, 0,
                [this] { criarAtalhos(); }});
  e->push_back({QStringLiteral("Configurações do sistema aplicadas."), S, tSis, 4, 89, 0, {}, 250});
  e->push_back({QStringLiteral("Validando se a aplicação e os componentes inicializam..."), V, tSis, 4, 92, 300,
                [this] { validar(); }});
  e->push_back({QStringLiteral("Validação concluída com sucesso."), V, tSis, 4, 96, 0, {}, 250});
  // The record is written while the current step is still "finalizando", so that is the step it
  // names, and before success is announced.
  e->push_back({QStringLiteral("Gravando registro de auditoria e liberando arquivos..."), InstallerStep::finalizando,
                QStringLiteral("Finalizando"), 5, 99, 0,
                [this] {
                  gravarLogAuditoria(std::nullopt, QStringLiteral("Instalação concluída com sucesso e verificada."),
                                     std::nullopt, QStringLiteral("SUCESSO"));
                },
                400});
  executarEtapas(e, 0, std::move(done));
}

// Runs entry i and arranges for i + 1 to follow; an index past the end means success. It returns
// at once, with the work still to come.
void InstallerService::executarEtapas(std::shared_ptr<std::vector<Etapa>> etapas, size_t i,
                                      std::function<void(bool)> done) {
  if (i >= etapas->size()) {
    emitProgress(QStringLiteral("O Balcora está pronto para ser utilizado."), InstallerStep::concluido,
                 QStringLiteral("Instalação concluída!"), 5, 100);
    // Cleared before the callback, which may therefore start another run.
    emExecucao_ = false;
    if (done) done(true);
    return;
  }
  // This reference dies when the list is changed below, so the replacement entries are built with
  // copies of its fields first. The callbacks keep the list and an index for the same reason.
  Etapa& atual = (*etapas)[i];
  if (atual.banco) {
    // upgrade (backup first) or a new database
    const QString f = QDir(pastaDados_).filePath(AppStorageService::databaseFileName());
    std::vector<Etapa> sub;
    // An existing file means an upgrade, with a backup entry before the migration entry; otherwise
    // a single entry creates the database.
    if (QFileInfo::exists(f)) {
      sub.push_back(
          {QStringLiteral("Criando backup preventivo do banco de dados local..."), atual.step, atual.title, 3, 66, 0,
           [this, f] {
             // Closes the program's own connection first; the migration entry gets a new one from
             // the helper.
             DatabaseHelper::instance().close();
             // the online backup: a plain copy would miss what the WAL still holds
             auto db = SqliteDatabase::open(f);
             const QString destino =
                 QDir(pastaBackups_)
                     .filePath(QStringLiteral("backup_pre_instalacao_%1.db").arg(QDateTime::currentMSecsSinceEpoch()));
             db->backupTo(destino);
             db->close();
             // The copy holds the same data as the database, so it gets restricted access too.
             OwnerOnly::restrictFile(destino);
             // Set once the copy is finished and restricted, so an interrupted backup is not
             // offered to the restore.
             caminhoBackup_ = destino;
             Log::info(kTag + QStringLiteral("Backup local criado em: ") + destino);
           }});
      sub.push_back({QStringLiteral("Aplicando atualizações incrementais e validando integridade..."), atual.step,
                     atual.title, 3, 70, 0, [this, f] {
                       try {
                         auto db = DatabaseHelper::instance().database();
                         deps_.migrar(*db);
                         db->rawQuery(QStringLiteral("PRAGMA quick_check;"));
                         db->rawQuery(QStringLiteral("PRAGMA foreign_key_check;"));
                       } catch (const std::exception& ex) {
                         Log::error(kTag + QStringLiteral("Erro na migration. Restaurando backup..."));
                         // The restore deletes and replaces the file, so the connection to it is
                         // closed first. The step fails even after a good restore: the error is
                         // thrown again with its cause, and the run ends there.
                         if (caminhoBackup_ && QFileInfo::exists(*caminhoBackup_)) {
                           DatabaseHelper::instance().close();
                           restaurarPorBackup(*caminhoBackup_, f);
                         }
                         throw erro(QStringLiteral("Falha durante a migração do banco de dados local: ") +
                                    QString::fromUtf8(ex.what()));
                       }
                     }});
    } else {
      sub.push_back({QStringLiteral("Criando estrutura limpa e tabelas do sistema..."), atual.step, atual.title, 3, 67,
                     0, [this, f] {
                       // The template is optional, and a failed copy stops the run. The two
                       // structure calls follow in both cases, so a template that lacks newer
                       // columns passes through them as well.
                       const QString modelo = QDir(pastaDados_).filePath(QStringLiteral("template/pdv.db"));
                       if (QFileInfo::exists(modelo) && !QFile::copy(modelo, f))
                         throw erro(QStringLiteral("Não foi possível copiar o banco modelo."));
                       auto db = DatabaseHelper::instance().database();
                       DatabaseMigrations::garantirEstruturaFiscal(*db);
                       DatabaseMigrations::ensureColumnsExist(*db);
                     }});
    }
    // The replacements take the placeholder's position and the same index is run again. In an
    // upgrade, entry 8 becomes 8 and 9 and the one after it moves to 10, so 15 entries become 16.
    // The new ones are not marked as the database step, so this happens once.
    etapas->erase(etapas->begin() + static_cast<std::ptrdiff_t>(i));
    etapas->insert(etapas->begin() + static_cast<std::ptrdiff_t>(i), sub.begin(), sub.end());
    return executarEtapas(std::move(etapas), i, std::move(done));
  }
  emitProgress(atual.message, atual.step, atual.title, atual.stage, atual.percent);
  const int antes = deps_.pausas ? atual.antesMs : 0;
  const int pausa = deps_.pausas ? atual.pausaMs : 0;
  // The timers are tied to this object, so a pending one is dropped if the object is destroyed.
  // The report has already gone out, so the message is visible during the wait.
  QTimer::singleShot(antes, this, [this, etapas, i, pausa, done = std::move(done)]() mutable {
    // The worker gets its own copy of the function and does not touch the list.
    auto trabalho = (*etapas)[i].trabalho;
    runInBackground<bool>(
        this,
        [trabalho] {
          if (trabalho) trabalho();
          return true;
        },
        [this, etapas, i, pausa, done = std::move(done)](bool, std::exception_ptr e) mutable {
          // An exception from the work ends up here: the remaining entries are not started and the
          // failure path answers the caller.
          if (e) return falhar(textoDe(e), std::move(done));
          QTimer::singleShot(pausa, this, [this, etapas, i, done = std::move(done)]() mutable {
            executarEtapas(std::move(etapas), i + 1, std::move(done));
          });
        });
  });
}

// A standard exception from the shortcuts is logged as a warning and the installation goes on.
void InstallerService::criarAtalhos() {
  try {
    deps_.criarAtalhos(pastaCentral_);
  } catch (const std::exception& e) {
    Log::warn(kTag + QStringLiteral("Aviso ao criar atalhos: ") + QString::fromUtf8(e.what()));
  }
}

// Checks that the database answers and has the required tables, then records this version in the
// history. An exception, including one from the insert, fails the installation, so the row is not
// added for a database that lacks one of the tables.
void InstallerService::validar() {
  auto db = DatabaseHelper::instance().database();
  const DbRows t = db->rawQuery(QStringLiteral("SELECT 1 as test;"));
  if (t.isEmpty() || t.first().value(QStringLiteral("test")).toInt() != 1)
    throw erro(QStringLiteral("O banco local não respondeu ao teste de consulta."));
  // The first table not found stops the check and is named in the error.
  for (const char* tabela : {"produtos", "vendas", "configuracoes", "sync_state"})
    if (db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?;"),
                     {QString::fromLatin1(tabela)})
            .isEmpty())
      throw erro(
          QStringLiteral("A tabela obrigatória \"%1\" não foi encontrada no banco local.").arg(QLatin1String(tabela)));
  const QDateTime agora = QDateTime::currentDateTime();
  Json detalhes;
  detalhes["sistema"] = sistemaOperacional().toStdString();
  detalhes["is_atualizacao"] = isAtualizacao();
  detalhes["versao_anterior"] = versaoInstalada_ ? Json(versaoInstalada_->toStdString()) : Json(nullptr);
  const QString f = QDir(pastaDados_).filePath(AppStorageService::databaseFileName());
  // Named so that it lasts until the end of the method and covers the insert; an unnamed temporary
  // would end on this line.
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("instalação"));
  // The id joins the version without dots and the time in milliseconds: 1.2.0 gives "v120_" and
  // the time. Installing the same version again therefore adds a row, unless both fall in the same
  // millisecond.
  db->insert(
      QStringLiteral("sistema_versoes_historico"),
      {{QStringLiteral("id"),
        QStringLiteral("v%1_%2").arg(AppVersion::version().remove(u'.')).arg(QDateTime::currentMSecsSinceEpoch())},
       {QStringLiteral("versao"), AppVersion::version()},
       {QStringLiteral("build_number"), AppVersion::kBuildNumber},
       {QStringLiteral("data_instalacao"), agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
       {QStringLiteral("tamanho_bytes"), QFileInfo(f).size()},
       {QStringLiteral("situacao"), isAtualizacao() ? QStringLiteral("Atualizado") : QStringLiteral("Instalado")},
       {QStringLiteral("resumo_alteracoes"), QStringLiteral("Instalação oficial Balcora v") + AppVersion::version()},
       {QStringLiteral("detalhes_json"), QString::fromStdString(detalhes.dump())},
       {QStringLiteral("instalado_por"), QStringLiteral("Instalador Oficial Balcora")},
       {QStringLiteral("criado_em"), isoLocal(agora)}},
      ConflictAlgorithm::Replace);
}

// Ends a run that failed. The order matters: the step's name and the audit record come from the
// current progress, which the error report at the end overwrites.
void InstallerService::falhar(const QString& erroTexto, std::function<void(bool)> done) {
  const QString rastro = QStringLiteral("na etapa ") + nomeEtapa(progress_.step);
  Log::error(kTag + QStringLiteral("Erro fatal na instalação: ") + erroTexto + u'\n' + rastro);
  emExecucao_ = false;
  // The prefix is removed from the text for the user and the audit record; the technical text
  // keeps it.
  const QString m = QString(erroTexto).remove(QStringLiteral("Exception: "));
  gravarLogAuditoria(QStringLiteral("ERR_INSTALL_FAIL"), rastro, m, QStringLiteral("FALHA"));
  // Repeats the last stage and percentage, so the progress display stays where the run stopped.
  emitProgress(QStringLiteral("Ocorreu um erro durante a preparação do sistema."), InstallerStep::erro,
               QStringLiteral("Não foi possível concluir a instalação"), progress_.stepNumber, progress_.percent, true,
               QStringLiteral("Não foi possível concluir a instalação automaticamente. Detalhes: ") + m,
               erroTexto + u'\n' + rastro);
  if (done) done(false);
}

// Writes a JSON file for this run and one line in the running log. Errors are caught and logged,
// so an audit that cannot be written neither fails a good installation nor hides the original
// error.
void InstallerService::gravarLogAuditoria(const std::optional<QString>& codigoErro, const QString& detalhes,
                                          const std::optional<QString>& mensagemErro, const QString& resultado) {
  try {
    // The member is still empty when the run failed before the storage step; the folder is then
    // asked for directly and created if missing.
    const QString logs = pastaLogs_.isEmpty() ? storage_->getLogsDirPath() : pastaLogs_;
    QDir().mkpath(logs);
    const QDateTime agora = QDateTime::currentDateTime();
    const QString etapa = nomeEtapa(progress_.step);
    Json r;
    r["device_id"] = QHostInfo::localHostName().toStdString();
    r["versao_anterior"] =
        versaoInstalada_ ? versaoInstalada_->toStdString() : std::string("NENHUMA (NOVA_INSTALACAO)");
    r["versao_nova"] = AppVersion::version().toStdString();
    r["build_number"] = AppVersion::kBuildNumber;
    r["data_inicio"] = isoLocal(dataInicio_.value_or(agora)).toStdString();
    r["data_fim"] = isoLocal(agora).toStdString();
    r["etapa"] = etapa.toStdString();
    r["resultado"] = resultado.toStdString();
    // An absent error is stored as null, which tells it apart from an empty text.
    r["erro"] = mensagemErro ? Json(mensagemErro->toStdString()) : Json(nullptr);
    r["codigo_erro"] = codigoErro ? Json(codigoErro->toStdString()) : Json(nullptr);
    r["detalhes"] = detalhes.toStdString();
    r["sistema"] = sistemaOperacional().toStdString();
    r["arquitetura"] = QSysInfo::currentCpuArchitecture().toStdString();
    // The time in milliseconds in the name keeps the records of separate runs apart, while the log
    // below is opened for appending.
    QFile registro(QDir(logs).filePath(QStringLiteral("instalador_%1.json").arg(agora.toMSecsSinceEpoch())));
    if (!registro.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw erro(registro.errorString());
    registro.write(QByteArray::fromStdString(r.dump(2)));
    registro.close();
    QFile log(QDir(logs).filePath(QStringLiteral("instalador.log")));
    if (!log.open(QIODevice::Append)) throw erro(log.errorString());
    // The six texts go in with one call, so a percent sign followed by a digit inside an error
    // message is not taken for a placeholder. The error is put in parentheses when there is one.
    log.write((QStringLiteral("[%1] [%2] [%3] v%4 - %5 %6\n")
                   .arg(isoLocal(agora), resultado, etapa, AppVersion::version(), detalhes,
                        mensagemErro ? u'(' + *mensagemErro + u')' : QString()))
                  .toUtf8());
  } catch (const std::exception& e) {
    Log::error(kTag + QStringLiteral("Erro ao gravar log de auditoria: ") + QString::fromUtf8(e.what()));
  }
}

void InstallerService::iniciarBalcoraEFechar() {
  const QString instalado = QDir(pastaCentral_).filePath(QStringLiteral("balcora"));
  // Without an executable of that name in the central folder, the program now running is started
  // again.
  const QString programa = QFileInfo(instalado).isExecutable() ? instalado : QCoreApplication::applicationFilePath();
  QString e;
  if (!deps_.iniciarPrograma(programa, &e)) Log::error(kTag + QStringLiteral("Erro ao iniciar aplicação: ") + e);
  // The default function ends the process, so this call does not return; a replacement function
  // may.
  deps_.encerrar(0);
}
