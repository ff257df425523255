/*
 * Holds one terminal's synchronisation state (company context, credentials, counters, logs) and
 * puts local changes on the outbox within the writer's own transaction. At start, inicializar
 * loads the context on the object's thread, then depoisDoContexto starts the worker's counts and
 * arms the timer for the first cycle. Later, adicionarOutbox queues an entry, posts one count for
 * the whole burst and restarts the debounce timer, which ends in sincronizarCompleto. The state is
 * shared between threads under mutex_, which is released before database work and before listeners
 * are notified, since they read it back through the locking getters.
 */
#include "services/sync_service/sync_service.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/sync_pendencias.h"
#include "core/utils/app_info.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/sanitizador_log.h"
#include "core/utils/uuid_util.h"
#include "repositories/configuracao_repository.h"
#include "repositories/numeracao_vendas.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_versao_edicao.h"

namespace {

// The keys both count maps start with, so a reader finds a zero for each category before the first
// count has run.
const QStringList kCategorias = {QStringLiteral("produtos"),   QStringLiteral("clientes"), QStringLiteral("vendas"),
                                 QStringLiteral("financeiro"), QStringLiteral("contas"),   QStringLiteral("outros")};

QHash<QString, qint64> categoriasZeradas() {
  QHash<QString, qint64> out;
  for (const QString& c : kCategorias) out.insert(c, 0);
  return out;
}

// The document in its canonical form (a CNPJ may carry letters); empty when what is left is not
// made of digits and capitals only.
QString documentoCanonico(const QString& s) {
  const QString d = DocumentNormalizer::normalizeCpfCnpj(s);
  // Plain ranges, because QChar::isLetterOrNumber would also admit accented letters and the digits
  // of other scripts. One such character empties the whole result instead of being dropped, so a
  // damaged document never passes for a shorter one.
  for (const QChar c : d)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return {};
  return d;
}

QString horaLocal() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// Needs the exception caught by reference: a copy cut down to std::exception would no longer be
// recognised as an AppException, and its message would be lost.
QString erroDe(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->mensagem();
  return QString::fromUtf8(e.what());
}

}  // namespace

// ---- SyncLogItem ------------------------------------------------------------------

QVariantMap SyncLogItem::toMap() const {
  // The keys are the columns of sync_audit_log, because registrarLog inserts this map as it is: a
  // new key needs a column of the same name. The time is written at a fixed width, largest unit
  // first, so that sorting it as text also sorts it by time.
  return {{QStringLiteral("id"), id},
          {QStringLiteral("data_hora"), dataHora.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
          {QStringLiteral("tipo"), tipo},
          {QStringLiteral("descricao"), descricao},
          {QStringLiteral("detalhes"), detalhes},
          {QStringLiteral("modulo"), modulo ? QVariant(*modulo) : QVariant()},
          {QStringLiteral("direcao"), direcao ? QVariant(*direcao) : QVariant()}};
}

// Accepts incomplete rows: an unreadable date becomes the present moment and a null type becomes
// INFO, so one bad row does not keep the rest of the log from loading.
SyncLogItem SyncLogItem::fromMap(const QVariantMap& map) {
  SyncLogItem item;
  item.id = map.value(QStringLiteral("id")).toString();
  const QDateTime quando = DateFormatter::parseIsoStringOrNull(map.value(QStringLiteral("data_hora")).toString());
  item.dataHora = quando.isValid() ? quando : QDateTime::currentDateTime();
  const QVariant tipo = map.value(QStringLiteral("tipo"));
  item.tipo = tipo.isNull() ? QStringLiteral("INFO") : tipo.toString();
  item.descricao = map.value(QStringLiteral("descricao")).toString();
  item.detalhes = map.value(QStringLiteral("detalhes")).toString();
  const QVariant modulo = map.value(QStringLiteral("modulo"));
  // Set only when the column is not null, so that "no module" stays distinct from an empty text
  // and toMap writes it back as null.
  if (!modulo.isNull()) item.modulo = modulo.toString();
  const QVariant direcao = map.value(QStringLiteral("direcao"));
  if (!direcao.isNull()) item.direcao = direcao.toString();
  return item;
}

// ---- the service --------------------------------------------------------------------

SyncService& SyncService::instance() {
  // A local static is initialised once even when several threads arrive together: one builds the
  // object and moves it to its thread while the others wait here.
  static SyncService* service = [] {
    auto* s = new SyncService(nullptr);  // lives as long as the program
    // a repository on a worker may be the first to ask: timers and notices belong to the UI thread
    if (auto* app = QCoreApplication::instance(); app && s->thread() != app->thread()) s->moveToThread(app->thread());
    // the instance outlives the application: a cycle under way must end before the program's
    // statics go
    qAddPostRoutine([] {
      // The static is already set when this runs, so instance() merely returns it. The timers stop
      // before the wait, otherwise one of them could start another cycle while the running one is
      // being waited for.
      SyncService& sync = SyncService::instance();
      sync.cancelarTimers();
      sync.aguardarCiclo();
    });
    return s;
  }();
  return *service;
}

// A database passed in is captured and kept alive by the service. Without one, DatabaseHelper is
// asked at each access, so nothing is opened or held at construction.
SyncService::SyncService(std::shared_ptr<Database> database, QObject* parent)
    : QObject(parent), contagemLocal_(categoriasZeradas()), contagemServidor_(categoriasZeradas()) {
  if (database) {
    databaseFn_ = [database] { return database; };
  } else {
    databaseFn_ = [] { return DatabaseHelper::instance().database(); };
  }
  // The timers and the pool are children of this object, so the moveToThread in instance() takes
  // them along to the UI thread.
  debounceTimer_ = new QTimer(this);
  debounceTimer_->setSingleShot(true);
  debounceTimer_->setInterval(kDebounceMs);
  connect(debounceTimer_, &QTimer::timeout, this, [this] {
    // Sent before the cycle starts, so listeners hear of the request ahead of the state changes it
    // brings.
    emit sincronizacaoSolicitada();
    sincronizarCompleto();
  });
  timerAdaptativo_ = new QTimer(this);
  timerAdaptativo_->setSingleShot(true);
  connect(timerAdaptativo_, &QTimer::timeout, this, [this] {
    {
      // The planned time has been reached and no longer stands. The block ends before
      // sincronizando() is called, because that takes the same mutex.
      std::lock_guard lock(mutex_);
      proximoCiclo_.reset();
    }
    // a dropped cycle (another one runs) still leaves the next one armed
    if (sincronizando()) {
      armarTimer();
      return;
    }
    sincronizarCompleto();
  });
  trabalhador_ = new QThreadPool(this);
  // With a single thread, jobs run one after another in the order they were started;
  // depoisDoContexto relies on this to have its counts finished before later work on the pool.
  trabalhador_->setMaxThreadCount(1);
}

// The pool is a child, deleted only by the QObject base after mutex_ and the other members are
// gone. Jobs use those members through this, so they must end here first.
SyncService::~SyncService() { trabalhador_->waitForDone(); }

std::shared_ptr<Database> SyncService::database() const { return databaseFn_(); }

// Emits changed() on this object's thread whoever calls: at once when already there, otherwise
// through the event loop. Call it with mutex_ released, since listeners called directly may use
// the getters, which lock it.
void SyncService::notificar() {
  if (QThread::currentThread() == thread()) {
    emit changed();
  } else {
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::QueuedConnection);
  }
}

void SyncService::setStatus(SyncStatusState s) {
  {
    std::lock_guard lock(mutex_);
    status_ = s;
  }
  notificar();
}

// The getters below copy their value under mutex_, because the worker writes while the UI reads.
// Two calls in a row may therefore describe different moments.
SyncStatusState SyncService::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}
int SyncService::pendentes() const {
  std::lock_guard lock(mutex_);
  return pendentes_;
}
int SyncService::conflitos() const {
  std::lock_guard lock(mutex_);
  return conflitos_;
}
int SyncService::conflitosCampos() const {
  std::lock_guard lock(mutex_);
  return conflitosCampos_;
}
int SyncService::revividos() const {
  std::lock_guard lock(mutex_);
  return revividos_;
}
int SyncService::falhas() const {
  std::lock_guard lock(mutex_);
  return falhas_;
}
qint64 SyncService::ultimoCursor() const {
  std::lock_guard lock(mutex_);
  return ultimoCursor_;
}
int SyncService::latenciaMs() const {
  std::lock_guard lock(mutex_);
  return latenciaMs_;
}
int SyncService::etapaAtual() const {
  std::lock_guard lock(mutex_);
  return etapaAtual_;
}
int SyncService::totalEnviados() const {
  std::lock_guard lock(mutex_);
  return totalEnviados_;
}
int SyncService::totalRecebidos() const {
  std::lock_guard lock(mutex_);
  return totalRecebidos_;
}
qint64 SyncService::bytesEnviados() const {
  std::lock_guard lock(mutex_);
  return bytesEnviados_;
}
qint64 SyncService::bytesRecebidos() const {
  std::lock_guard lock(mutex_);
  return bytesRecebidos_;
}
int SyncService::duracaoUltimoCiclo() const {
  std::lock_guard lock(mutex_);
  return duracaoUltimoCiclo_;
}
// The map is returned by value, so the caller can walk through it after the lock is released.
QHash<QString, qint64> SyncService::contagemLocal() const {
  std::lock_guard lock(mutex_);
  return contagemLocal_;
}
QHash<QString, qint64> SyncService::contagemServidor() const {
  std::lock_guard lock(mutex_);
  return contagemServidor_;
}
std::optional<QDateTime> SyncService::ultimaSincronizacao() const {
  std::lock_guard lock(mutex_);
  return ultimaSincronizacao_;
}
bool SyncService::sincronizando() const {
  std::lock_guard lock(mutex_);
  return sincronizando_;
}
int SyncService::falhasConsecutivas() const {
  std::lock_guard lock(mutex_);
  return falhasConsecutivas_;
}
QString SyncService::tenantId() const {
  std::lock_guard lock(mutex_);
  return tenantId_;
}
QString SyncService::storeId() const {
  std::lock_guard lock(mutex_);
  return storeId_;
}
// Loads the id on first need. The database is read with the mutex released, and a failure returns
// an empty id without marking it as loaded, so the next call tries again.
QString SyncService::deviceId() const {
  {
    std::lock_guard lock(mutex_);
    if (deviceIdCarregado_) return deviceId_;
  }
  QString id;
  try {
    id = DispositivoLocal::obterOuCriar(database());
  } catch (const std::exception&) {
  }
  std::lock_guard lock(mutex_);
  // Tested again because another thread may have loaded the id while this one was reading; the
  // first one stored is kept, and both callers return it.
  if (!deviceIdCarregado_ && !id.isEmpty()) {
    deviceId_ = id;
    deviceIdCarregado_ = true;
  }
  return deviceId_;
}
// Holds a value from the moment the server refuses the terminal until limparRecusaAutorizacao
// clears it; unset means no refusal stands.
std::optional<QString> SyncService::recusaAutorizacao() const {
  std::lock_guard lock(mutex_);
  return recusaAutorizacao_;
}
QString SyncService::terminalToken() const {
  std::lock_guard lock(mutex_);
  return terminalToken_;
}
QString SyncService::empresaToken() const {
  std::lock_guard lock(mutex_);
  return empresaToken_;
}
QString SyncService::filialToken() const {
  std::lock_guard lock(mutex_);
  return filialToken_;
}
QString SyncService::nomeEmpresa() const {
  std::lock_guard lock(mutex_);
  return nomeEmpresa_;
}
QString SyncService::nomeFilial() const {
  std::lock_guard lock(mutex_);
  return nomeFilial_;
}
// Unset when the setting does not exist, which differs from a setting stored empty. buildHeaders
// sends neither.
std::optional<QString> SyncService::tokenLegado() const {
  std::lock_guard lock(mutex_);
  return tokenLegado_;
}
QStringList SyncService::logs() const {
  std::lock_guard lock(mutex_);
  return linhasLog_;
}
QList<SyncLogItem> SyncService::itensLog() const {
  std::lock_guard lock(mutex_);
  return itensLog_;
}

// A provisional tenant counts as configured too: carregarContextoLocal gives a terminal without a
// company the id "tenant-" plus its device id. Use tenantProvisorio to tell such an id from a
// company's.
bool SyncService::isTenantConfigurado() const { return !tenantId().trimmed().isEmpty(); }

QList<SyncEntityDefinition> SyncService::entidades() const {
  return SyncRegistry::instance().entidadesSincronizaveis();
}

// ---- tenant context ------------------------------------------------------------------

bool SyncService::tenantIdEhMarcadorLocal(const QString& id) {
  // Compared without regard to case or outer spaces, so " Empresa-Principal " is a marker as well.
  const QString v = id.trimmed().toLower();
  return v == QLatin1String("empresa-principal") || v == QLatin1String("empresa_principal") ||
         v == QLatin1String("tenant-padrao") || v == QLatin1String("tenant-default-001");
}

// Takes the document itself, not a tenant id: the prefix goes in front of whatever text is given,
// even one that already carries it. Blank input gives an empty id, which callers treat as "no
// company".
QString SyncService::formatarTenantId(const QString& documento) {
  const QString t = documento.trimmed();
  if (t.isEmpty()) return {};
  const QString d = documentoCanonico(t);
  if (d.size() >= 8) return QStringLiteral("TENANT-") + d;
  // Reached when fewer than 8 canonical characters are left. The typed text is then kept in a
  // cleaned form: "loja 1" becomes "TENANT-LOJA_1".
  QString limpo;
  for (const QChar c : t) {
    // The limit of 128 is needed because isLetterOrNumber also accepts accented letters; here "ã"
    // turns into "_", which keeps the id plain ASCII.
    const bool ok = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'-';
    limpo += ok ? c : QChar(u'_');
  }
  return QStringLiteral("TENANT-") + limpo.toUpper();
}

// Decides whether definirContextoEmpresa may discard unsent changes without being told to, so a
// wrong yes here loses a company's data. Case matters: "tenant-" in small letters marks a terminal
// without a company, "TENANT-" a company's id.
bool SyncService::tenantProvisorio(const QString& id) {
  const QString t = id.trimmed();
  if (t.isEmpty() || tenantIdEhMarcadorLocal(t)) return true;
  if (t.startsWith(QLatin1String("tenant-"))) return true;  // a terminal that had no company yet
  if (t.startsWith(QLatin1String("TENANT-"))) {
    // Drops the 7 characters of the prefix. "TENANT-000" is provisional since all 3 characters
    // left are zeros, "TENANT-100" is not, and the bare prefix is not either.
    const QString resto = t.mid(7);
    return !resto.isEmpty() && resto.count(QLatin1Char('0')) == resto.size();  // the demonstration company
  }
  return false;
}

// A stored id wins unless it is blank or a local marker; then the company's document is used. An
// empty result leaves the fallback to the caller.
QString SyncService::tenantDasConfiguracoes(const QVariantMap& configs) {
  const QString salvo = configs.value(QStringLiteral("saas_tenant_id")).toString().trimmed();
  if (!salvo.isEmpty() && !tenantIdEhMarcadorLocal(salvo)) return salvo;
  const QString d = documentoCanonico(configs.value(QStringLiteral("cnpj_cpf")).toString());
  // An unusable document stops here with an empty id, instead of reaching the looser clean-up in
  // formatarTenantId that would make a tenant out of it.
  return d.isEmpty() ? QString() : formatarTenantId(d);
}

void SyncService::carregarContextoLocal() {
  // the context is the program's own: what it mends of it is written whoever is logged in
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("contexto da sincronização"));
  auto db = database();
  ConfiguracaoRepository repo(db);
  const QVariantMap cfg = repo.getAll();  // secrets come back in clear
  auto texto = [&cfg](const char* chave) { return cfg.value(QString::fromLatin1(chave)).toString(); };

  // the device id comes first: a terminal without a company is named after it
  const QString device = DispositivoLocal::obterOuCriar(db, cfg);

  QString tenant = tenantDasConfiguracoes(cfg);
  // The device id keeps two terminals without a company apart, and the small-letter prefix is what
  // tenantProvisorio recognises later.
  if (tenant.isEmpty()) tenant = QStringLiteral("tenant-") + device;
  const QString salvo = texto("saas_tenant_id");
  // The default stands in only for a missing setting: one stored empty stays empty. The branch
  // name below follows the same rule.
  const QString store =
      cfg.contains(QStringLiteral("saas_store_id")) ? texto("saas_store_id") : QStringLiteral("STORE-001");

  {
    // The whole context is stored under one lock, so no reader pairs the tenant of one company
    // with the token of another.
    std::lock_guard lock(mutex_);
    terminalToken_ = texto("saas_terminal_token");
    empresaToken_ = texto("saas_empresa_token");
    filialToken_ = texto("saas_filial_token");
    nomeEmpresa_ = texto("saas_nome_empresa");
    nomeFilial_ =
        cfg.contains(QStringLiteral("saas_nome_filial")) ? texto("saas_nome_filial") : QStringLiteral("Matriz");
    tenantId_ = tenant;
    storeId_ = store;
    deviceId_ = device;
    deviceIdCarregado_ = true;
    tokenLegado_ =
        cfg.contains(QStringLiteral("saas_token")) ? std::optional<QString>(texto("saas_token")) : std::nullopt;
  }

  // Only a marker replaced by a company's id is written back. A tenant named after the device
  // stays out of the settings, so a company document entered later takes effect at the next load.
  if (salvo != tenant && tenantIdEhMarcadorLocal(salvo) && tenant.startsWith(QLatin1String("TENANT-"))) {
    log(QStringLiteral("[CONTEXTO] saas_tenant_id \"") + salvo + QStringLiteral("\" é marcador local; usando \"") +
        tenant + QStringLiteral("\" (CNPJ da empresa)."));
    repo.set(QStringLiteral("saas_tenant_id"), tenant);
  }

  // The name is not needed to synchronise, so a failed read leaves it empty and the context still
  // loads. The trade name serves only when the legal name is blank.
  if (nomeEmpresa().isEmpty()) {
    try {
      const DbRows rows = db->rawQuery(QStringLiteral("SELECT razao_social, nome_fantasia FROM empresa LIMIT 1"));
      if (!rows.isEmpty()) {
        QString nome = rows.first().value(QStringLiteral("razao_social")).toString();
        if (nome.isEmpty()) nome = rows.first().value(QStringLiteral("nome_fantasia")).toString();
        // Locked after the query has finished, so the mutex is never held during a database read.
        std::lock_guard lock(mutex_);
        nomeEmpresa_ = nome;
      }
    } catch (const std::exception&) {
    }
  }

  // The same test as in buildHeaders, so the logged mode matches the credential that is sent.
  if (!terminalToken().isEmpty()) {
    log(QStringLiteral("[AUTH] Modo: terminal_token ativo. Empresa: ") + nomeEmpresa() + QStringLiteral(" | Filial: ") +
        nomeFilial());
  } else {
    log(QStringLiteral("[AUTH] Modo: legado TENANT-ID. Tenant=") + tenant + QStringLiteral(", Store=") + store +
        QStringLiteral(", Device=") + device);
  }
  atualizarContadorPendentes();
}

// Switches the terminal to another company in one transaction: the check for unsent changes, the
// settings, the emptied queue and the cursor. The tenant in memory follows only after the commit.
// A refused switch throws an AppException with the number of unsent changes.
void SyncService::definirContextoEmpresa(const QString& documento, DescarteNaoEnviados descarte) {
  cancelarTimers();
  const QString novo = formatarTenantId(documento);
  if (novo.isEmpty()) return;
  // the company the terminal syncs for is the program's own setting, written before any login
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("contexto da sincronização"));
  auto db = database();
  const QString anterior = tenantId();
  // Saving the same company again only rewrites the settings; its queue and cursor are left alone.
  const bool troca = novo != anterior;
  // Unsent changes may go when the caller allows it, or when they were made under a provisional
  // tenant, where no real company owns them.
  const bool podeDescartar = descarte == DescarteNaoEnviados::permitir || tenantProvisorio(anterior);
  const bool local = DispositivoLocal::bancoLocal(*db);
  const QString store = storeId();
  const QString device = deviceId();

  qint64 descartadas = 0;
  QStringList linhas;  // logged after the transaction: listeners must not run inside it
  try {
    db->transaction([&](DatabaseTransaction& tx) {
      // counted in the transaction that deletes, so nothing queued meanwhile is lost unseen
      if (troca) {
        descartadas = SyncPendencias::contarNaoEnviadas(tx);
        // Throwing out of the callback undoes the transaction, so a refusal leaves settings, queue
        // and cursor as they were.
        if (descartadas > 0 && !podeDescartar) throw AppException(SyncPendencias::mensagemTrocaRecusada(descartadas));
      }
      // Values go through toStored, the form the settings repository keeps them in; a raw value
      // written here would bypass it. Replace makes the same call serve for a new key and an
      // existing one.
      auto gravar = [&tx](const QString& chave, const QString& valor) {
        tx.insert(QStringLiteral("configuracoes"),
                  {{QStringLiteral("chave"), chave},
                   {QStringLiteral("valor"), ConfiguracaoRepository::toStored(chave, valor)}},
                  ConflictAlgorithm::Replace);
      };
      gravar(QStringLiteral("saas_tenant_id"), novo);
      gravar(QStringLiteral("saas_store_id"), store);
      // on a server every terminal shares the settings: the device id stays on this machine
      if (local) gravar(QStringLiteral("saas_device_id"), device);
      if (!troca) return;
      linhas << QStringLiteral("[TENANT] Alterando tenant de \"") + anterior + QStringLiteral("\" para \"") + novo +
                    QStringLiteral("\". Resetando cursor e fila outbox...");
      try {
        // The clean-up has its own nested step and its failure becomes a log line, so the settings
        // and the cursor are still written.
        tx.nested([&](DatabaseTransaction& n) {
          n.remove(QStringLiteral("sync_outbox"));
          if (n.hasTable(QStringLiteral("sync_dead_letter"))) n.remove(QStringLiteral("sync_dead_letter"));
          // the previous company's blocks of sale numbers are not this one's
          if (n.hasTable(QString::fromLatin1(NumeracaoVendas::kTabelaFaixas))) {
            const EscopoDeOperacao troca = EscopoDeOperacao::sistema(QStringLiteral("troca de empresa do terminal"));
            NumeracaoVendas::descartarFaixas(n);
          }
        });
        // Placed after the nested step, so the discard is reported only when the removal went
        // through.
        if (descartadas > 0) {
          linhas << QStringLiteral("[TENANT] %1 alteração(ões) não enviada(s) de \"%2\" descartada(s).")
                        .arg(descartadas)
                        .arg(anterior);
        }
      } catch (const std::exception& e) {
        linhas << QStringLiteral("[TENANT] Aviso ao limpar outbox: ") + erroDe(e);
      }
      // The old position was reached in the previous company's changes and means nothing for the
      // new one; from 0 they are read from the beginning.
      gravar(QStringLiteral("last_server_cursor"), QStringLiteral("0"));
    });
  } catch (const AppException& e) {
    // Tells the refusal above from another AppException raised in the transaction: both are
    // rethrown, but only the refusal is logged with its count.
    if (descartadas > 0 && !podeDescartar) {
      log(QStringLiteral("[TENANT] Troca de \"%1\" para \"%2\" recusada: %3 alteração(ões) local(is) não "
                         "enviada(s).")
              .arg(anterior, novo)
              .arg(descartadas));
    }
    throw;
  }
  for (const QString& l : linhas) log(l);
  {
    // Changed only once the transaction has succeeded: after a failure the service goes on under
    // the previous tenant, as the stored settings do.
    std::lock_guard lock(mutex_);
    tenantId_ = novo;
  }

  try {
    // the default rows are the shop's, under its company id; the tenant is the central's name for it
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*db, EmpresaDaLoja::id(*db));
  } catch (const std::exception& e) {
    // The switch is already committed at this point, so missing default rows are reported and do
    // not undo it.
    log(QStringLiteral("[TENANT] Aviso ao garantir tabelas e dados padrões: ") + erroDe(e));
  }
  log(QStringLiteral("[TENANT] Contexto SaaS configurado com sucesso para o CNPJ: ") + novo);
  notificar();
}

QList<std::pair<QString, QString>> SyncService::buildHeaders() const {
  // Fetched before the lock, because deviceId() takes mutex_ itself and may have to read the
  // database.
  const QString device = deviceId();
  std::lock_guard lock(mutex_);
  QList<std::pair<QString, QString>> h;
  h.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
  h.append({QStringLiteral("X-Device-ID"), device});
  h.append({QStringLiteral("X-Device-Name"), QStringLiteral("PDV-") + device});
  h.append({QStringLiteral("X-Platform"), QStringLiteral("windows")});
  h.append({QStringLiteral("X-App-Version"), AppInfo::version()});
  // The terminal's own token takes precedence over the legacy one. With neither, no Authorization
  // header goes out and the request carries only the device, tenant and store ids.
  if (!terminalToken_.isEmpty()) {
    h.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + terminalToken_});
  } else if (tokenLegado_ && !tokenLegado_->isEmpty()) {
    h.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *tokenLegado_});
  }
  h.append({QStringLiteral("X-Tenant-ID"), tenantId_});
  h.append({QStringLiteral("X-Store-ID"), storeId_});
  return h;
}

// ---- lifecycle ---------------------------------------------------------------------

void SyncService::inicializar() {
  {
    // The flag is raised before the work is queued, so a second call returns at once, even from
    // another thread while the first load is still waiting. A load that fails is not repeated by
    // calling this again.
    std::lock_guard lock(mutex_);
    if (inicializado_) return;
    inicializado_ = true;
  }
  // Queued, so the caller returns before the database is read; nothing happens until the event
  // loop of this object's thread runs.
  QMetaObject::invokeMethod(
      this,
      [this] {
        try {
          carregarContextoLocal();
        } catch (const std::exception& e) {
          // Without a context there is no tenant to synchronise for, so the start ends here: no
          // counts are requested and the first cycle is not armed.
          log(QStringLiteral("[CONTEXTO] Falha ao carregar o contexto da sincronização: ") + erroDe(e));
          return;
        }
        depoisDoContexto();
      },
      Qt::QueuedConnection);
}

void SyncService::depoisDoContexto() {
  carregarLogsPersistidos();
  {
    // Read before the lock is taken, as it goes to the database.
    const qint64 cursor = lerUltimoCursor();
    std::lock_guard lock(mutex_);
    ultimoCursor_ = cursor;
  }
  notificar();
  // the counts ask the server: on the worker, ahead of the first cycle
  trabalhador_->start([this] {
    carregarContagens();
    EtapasExternas etapas;
    {
      std::lock_guard lock(mutex_);
      // The steps are copied out so that they run with the mutex released: one that logs or reads
      // the state through this service would need it.
      etapas = etapas_;
    }
    if (etapas.repararVendasSemItens) {
      try {
        etapas.repararVendasSemItens();
      } catch (const std::exception& e) {
        // Caught here because an exception leaving a pool job would end the program. A failed
        // repair does not hold back the cycles.
        log(QStringLiteral("[SYNC] Aviso ao reparar vendas sem itens: ") + erroDe(e));
      }
    }
  });
  // the first cycle a second after the context, on the adaptive timer (each cycle arms the next)
  const QDateTime primeiro = relogio().now().addMSecs(1000);
  {
    std::lock_guard lock(mutex_);
    // The published time and the timer below use the same 1000 ms, so a countdown made from it
    // agrees with the real start.
    proximoCiclo_ = primeiro;
  }
  timerAdaptativo_->start(1000);
}

// A QTimer may be stopped only from its own thread. Called from another one, this returns before
// the timers have stopped.
void SyncService::cancelarTimers() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this] { cancelarTimers(); }, Qt::QueuedConnection);
    return;
  }
  debounceTimer_->stop();
  timerAdaptativo_->stop();
  std::lock_guard lock(mutex_);
  proximoCiclo_.reset();
}

// Stops future cycles only; one already running goes on to its end.
void SyncService::dispose() { cancelarTimers(); }

// ---- log ---------------------------------------------------------------------------

void SyncService::appendLinha(const QString& linha) {
  // The newest line is last, so the surplus is dropped from the front; itensLog_ is kept the other
  // way round.
  std::lock_guard lock(mutex_);
  linhasLog_.append(linha);
  while (linhasLog_.size() > kMaxLinhasLog) linhasLog_.removeFirst();
}

// For messages kept in memory and in the program's log, not in sync_audit_log. The text is cleaned
// once, before either copy is made. Call it with mutex_ released, since appendLinha and the
// listeners lock it.
void SyncService::log(const QString& texto) {
  const QString limpo = SanitizadorLog::limpar(texto);
  appendLinha(QLatin1Char('[') + horaLocal() + QStringLiteral("] ") + limpo);
  Log::info(QStringLiteral("[SYNC] ") + limpo);
  notificar();
}

void SyncService::registrarLog(const QString& tipo, const QString& descricao, const QString& detalhes) {
  SyncLogItem item;
  item.id = gerarUuidV4();
  item.dataHora = QDateTime::currentDateTime();
  item.tipo = tipo;
  // Cleaned before the item goes anywhere, so the list, the text line and the stored row all carry
  // the same cleaned text.
  item.descricao = SanitizadorLog::limpar(descricao);
  item.detalhes = SanitizadorLog::limpar(detalhes);
  item.modulo = QStringLiteral("SISTEMA");
  item.direcao = QStringLiteral("SISTEMA");
  {
    std::lock_guard lock(mutex_);
    // Newest first, the order in which carregarLogsPersistidos reads the stored items back.
    itensLog_.prepend(item);
    while (itensLog_.size() > kMaxItensLog) itensLog_.removeLast();
  }
  appendLinha(QLatin1Char('[') + horaLocal() + QStringLiteral("] [") + tipo + QStringLiteral("] ") + item.descricao +
              QStringLiteral(": ") + item.detalhes);
  notificar();
  try {
    // the sync's own record of what it did, whoever is logged in
    const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("registro da sincronização"));
    // Stored last and its failure ignored: the entry is already on screen, and a log that cannot
    // be written must not break the step that reports it.
    database()->insert(QStringLiteral("sync_audit_log"), item.toMap(), ConflictAlgorithm::Replace);
  } catch (const std::exception&) {
  }
}

// Keeps a refusal where the screen can show it until it is cleared, and logs it with the server's
// own message when the body has one.
void SyncService::registrarRecusaAutorizacao(int status, const QString& etapa, const QByteArray& corpo) {
  QString doServidor;
  // Parsed without exceptions: a body that is not JSON yields a discarded value, which fails
  // is_object(). The contains() test must come before the access, since reading a missing key of a
  // const object is undefined.
  const auto j = nlohmann::json::parse(corpo.toStdString(), nullptr, false);
  if (j.is_object() && j.contains("message") && j["message"].is_string())
    doServidor = QString::fromStdString(j["message"].get<std::string>());
  // Every status other than 401 gets the HTTP 403 text, so call this for those two only.
  const QString texto =
      status == 401 ? QStringLiteral(
                          "O servidor recusou as credenciais deste terminal (HTTP 401) no %1. Vincule o terminal "
                          "novamente.")
                          .arg(etapa)
                    : QStringLiteral(
                          "O servidor negou acesso a este terminal (HTTP 403) no %1. Verifique a empresa e a "
                          "filial vinculadas.")
                          .arg(etapa);
  {
    std::lock_guard lock(mutex_);
    recusaAutorizacao_ = texto;
  }
  registrarLog(QStringLiteral("ERRO"), QStringLiteral("Terminal não autorizado"),
               doServidor.isEmpty() ? texto : texto + QStringLiteral(" Servidor: ") + doServidor);
}

void SyncService::limparRecusaAutorizacao() {
  std::lock_guard lock(mutex_);
  recusaAutorizacao_.reset();
}

void SyncService::carregarLogsPersistidos() {
  try {
    // Replaces the list in memory with the 150 latest stored items instead of adding to it, so
    // loading twice does not show entries double.
    const DbRows rows =
        database()->rawQuery(QStringLiteral("SELECT * FROM sync_audit_log ORDER BY data_hora DESC LIMIT 150"));
    QList<SyncLogItem> itens;
    for (const DbRow& r : rows) itens.append(SyncLogItem::fromMap(r));
    {
      std::lock_guard lock(mutex_);
      itensLog_ = itens;
    }
    notificar();
  } catch (const std::exception&) {
  }
}

void SyncService::limparLogs() {
  // the stored log first: a refused or failed delete leaves the log as it is shown, and says so
  database()->remove(QStringLiteral("sync_audit_log"));
  {
    std::lock_guard lock(mutex_);
    linhasLog_.clear();
    itensLog_.clear();
  }
  notificar();
}

// Zero and negative sizes show as "0 KB". The steps are 1024 and 1048576: 1023 stays in bytes,
// 1536 / 1024.0 gives 1.5 KB and 1572864 / 1048576.0 gives 1.5 MB. The decimal divisors keep the
// fraction that whole-number division would drop.
QString SyncService::formatarBytes(qint64 bytes) {
  if (bytes <= 0) return QStringLiteral("0 KB");
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < 1048576) return MaskUtils::formatarQuantidade(bytes / 1024.0, 1) + QStringLiteral(" KB");
  return MaskUtils::formatarQuantidade(bytes / 1048576.0, 1) + QStringLiteral(" MB");
}

QString SyncService::gerarUuidV4() { return UuidUtil::v4(); }

// ---- counters ----------------------------------------------------------------------

qint64 SyncService::lerUltimoCursor() {
  try {
    bool ok = false;
    const qint64 v =
        ConfiguracaoRepository(database()).get(QStringLiteral("last_server_cursor")).trimmed().toLongLong(&ok);
    // A missing, malformed or unreadable setting counts as 0, the same position a change of
    // company starts from.
    return ok ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

void SyncService::atualizarContadorPendentes() {
  // Counts everything afresh and replaces the counters, whereas somarEntradasNovas only adds to
  // them. If a query fails, the earlier figures stay.
  try {
    auto db = database();
    qint64 pend = 0;
    qint64 conf = 0;
    qint64 mortas = 0;
    qint64 campos = 0;
    qint64 revividos = 0;
    // inside a transaction no writer is half-way: the entries noted so far are all settled
    // and this count holds them, so they are not added again
    db->transaction([&](DatabaseTransaction& tx) {
      {
        std::lock_guard lock(mutex_);
        entradasNovas_.clear();
      }
      // Entries in ERROR are still to be sent and count as pending; CONFLICT is counted apart.
      pend = tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR')"))
                 .value_or(0);
      conf = tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE status = 'CONFLICT'")).value_or(0);
      // dead letters are changes the server never took: unsent too
      if (tx.hasTable(QStringLiteral("sync_dead_letter")))
        mortas = tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sync_dead_letter")).value_or(0);
      if (tx.hasTable(QStringLiteral("sync_conflitos_campos"))) {
        // One pass gives both figures, and a revived record is part of both: 5 rows of which 2 are
        // "reativacao" give 5 and 2. COALESCE is needed because SUM over an empty table is null.
        const DbRows r = tx.rawQuery(
            QStringLiteral("SELECT COUNT(*) AS campos, COALESCE(SUM(CASE WHEN campo = 'reativacao' THEN 1 ELSE 0 "
                           "END), 0) AS revividos FROM sync_conflitos_campos"));
        if (!r.isEmpty()) {
          campos = r.first().value(QStringLiteral("campos")).toLongLong();
          revividos = r.first().value(QStringLiteral("revividos")).toLongLong();
        }
      }
    });
    const qint64 cursor = lerUltimoCursor();
    {
      std::lock_guard lock(mutex_);
      // Dead letters are added to the pending figure and also kept on their own: 3 waiting and 2
      // dead make 5 pending, 2 of them dead.
      pendentes_ = static_cast<int>(pend + mortas);
      mortas_ = static_cast<int>(mortas);
      conflitos_ = static_cast<int>(conf);
      conflitosCampos_ = static_cast<int>(campos);
      revividos_ = static_cast<int>(revividos);
      ultimoCursor_ = cursor;
    }
    notificar();
  } catch (const std::exception&) {
  }
}

void SyncService::somarEntradasNovas() {
  {
    std::lock_guard lock(mutex_);
    // Lowered before the ids are taken. Done afterwards, an entry noted in between would find a
    // count still marked as scheduled and be left with none to come.
    contagemAgendada_ = false;
  }
  try {
    QStringList ids;
    {
      std::lock_guard lock(mutex_);
      // Takes the noted ids and empties the list in one step under the lock, so no id is counted
      // twice or dropped between the two.
      ids.swap(entradasNovas_);
    }
    // a writer holds the database until its transaction ends, so this read sees each entry
    // settled: one whose change rolled back is not found
    auto db = database();
    qint64 novas = 0;
    // Bounds the number of parameters in one query: 900 ids are read in groups of 400, 400 and
    // 100.
    constexpr int kPorConsulta = 400;
    for (int i = 0; i < ids.size(); i += kPorConsulta) {
      const QStringList parte = ids.mid(i, kPorConsulta);
      QVariantList args;
      for (const QString& id : parte) args << id;
      const QStringList marcas(parte.size(), QStringLiteral("?"));
      // found by id alone and the status judged here: a status term lets a planner without
      // statistics walk the status index over every pending entry (160 ms at 600,000)
      for (const DbRow& r : db->rawQuery(
               QStringLiteral("SELECT status FROM sync_outbox WHERE id IN (%1)").arg(marcas.join(QLatin1Char(','))),
               args)) {
        // An entry sent or removed since it was noted is no longer waiting and adds nothing.
        const QString status = r.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("PENDING") || status == QLatin1String("ERROR")) ++novas;
      }
    }
    {
      std::lock_guard lock(mutex_);
      pendentes_ += static_cast<int>(novas);
    }
    notificar();
  } catch (const std::exception&) {
    // The ids have left the list by now, so a failed read would lose them; the full count covers
    // them again.
    atualizarContadorPendentes();
  }
}

// ---- outbox ------------------------------------------------------------------------

void SyncService::adicionarOutbox(DatabaseExecutor& tx, const QString& entity, const QString& entityId,
                                  const QString& operation, const QVariantMap& row, int baseVersion) {
  // every till's first-start users share their ids: one of them sent would be every till's
  if (linhaDoPrimeiroInicio(entity, entityId)) return;
  // The entry is written through the caller's executor, so in a transaction it is kept or undone
  // together with the change it describes.
  SyncOutboxEvento e;
  {
    std::lock_guard lock(mutex_);
    e.tenantId = tenantId_;
    e.storeId = storeId_;
    // Taken straight from the member, not through deviceId(), which would lock the mutex again and
    // might open a database read inside the caller's transaction.
    e.deviceId = deviceId_;
  }
  e.entity = entity;
  e.entityId = entityId;
  e.operation = operation;
  // Working copies: the version step and the merge of a late edit may alter both, so the payload
  // and the base version are taken only after the two have run.
  QVariantMap linha = row;
  int base = baseVersion;
  SyncVersaoEdicao::aplicar(tx, entity, operation, linha, base);
  mesclarEdicaoAtrasada(tx, entity, operation, linha, base);
  e.payload = normalizarPayloadParaEnvio(entity, linha);
  // an account's balance is what this terminal's postings moved it to: an edit of the account
  // would carry it over every other terminal's (a new account travels with its opening figures)
  if ((entity == QLatin1String("locais_conta") || entity == QLatin1String("account_locations")) &&
      operation != QLatin1String("INSERT")) {
    // Both names of the column are removed from the payload alone; the row in the database keeps
    // its balance. The rule covers deletions too, as it exempts INSERT only.
    for (const char* c : {"saldo_atual_centavos", "current_balance_cents"}) e.payload.remove(QString::fromLatin1(c));
  }
  e.baseVersion = base;
  const QString novo = SyncOutboxRepository::instance().enqueueInTransaction(tx, e);
  // a sale queues several entries: one count for all of them, after the caller's work, on
  // this object's thread, by their ids (never part of the caller's result)
  bool agendar = false;
  {
    // Whoever finds the flag down schedules the count and the rest only add their ids: a sale that
    // queues 5 entries in a row posts a single call.
    std::lock_guard lock(mutex_);
    if (!novo.isEmpty()) entradasNovas_ << novo;
    agendar = !contagemAgendada_;
    contagemAgendada_ = true;
  }
  if (!agendar) return;
  // Queued even when already on this thread, so the count never runs in the middle of the caller's
  // work. It comes before the notice that starts the debounce.
  QMetaObject::invokeMethod(
      this,
      [this] {
        somarEntradasNovas();
        notificarAlteracaoLocal();
      },
      Qt::QueuedConnection);
}

// Returns the row's current columns for a payload, or an empty map when the entity is unknown,
// append-only or not found. Callers lay their own values over the result, so an empty map still
// leaves them a usable payload.
QVariantMap SyncService::ultimosValoresDaLinha(DatabaseExecutor& tx, const QString& entity, const QString& entityId) {
  const std::optional<SyncEntityDefinition> def = SyncRegistry::instance().obter(entity.trimmed().toLower());
  if (!def || SyncOutboxRepository::isAppendOnly(entity)) return {};
  const QString tabela = def->localTable.trimmed().toLower();
  // A table name cannot be a bound parameter and is pasted into the SQL, so only plain
  // small-letter identifiers are let through.
  static const QRegularExpression kIdentificador(QStringLiteral("^[a-z_][a-z0-9_]*$"));
  if (!kIdentificador.match(tabela).hasMatch()) return {};
  DbRows linhas;
  // Looks by id first and by sync_id only when nothing is found, since a caller may hold either
  // one.
  auto ler = [&](DatabaseExecutor& x) {
    linhas = x.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {entityId});
    if (linhas.isEmpty())
      linhas = x.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE sync_id = ? LIMIT 1").arg(tabela), {entityId});
  };
  // a table keyed otherwise (or without a sync id) keeps the marks alone; on a server a failed
  // read must not spoil the writer's transaction
  try {
    if (auto* t = dynamic_cast<DatabaseTransaction*>(&tx))
      t->nested([&](DatabaseTransaction& n) { ler(n); });
    else
      ler(tx);
  } catch (const std::exception&) {
  }
  if (linhas.isEmpty()) return {};
  QVariantMap r = linhas.first();
  // figures other rows make, and this terminal's own bookkeeping, never travel with a row
  for (auto it = r.begin(); it != r.end();) {
    // Binary columns stay out as well. erase() already returns the next position, so the iterator
    // advances by itself only when the entry is kept.
    if (SyncVersaoEdicao::colunaDerivada(tabela, it.key()) || it.key() == QLatin1String("sync_status") ||
        it.value().typeId() == QMetaType::QByteArray)
      it = r.erase(it);
    else
      ++it;
  }
  return r;
}

void SyncService::adicionarExclusaoOutbox(DatabaseExecutor& tx, int versaoAtual, const QString& entity,
                                          const QString& entityId, const QVariantMap& extras) {
  // One moment for the deletion and update marks alike, so the receiver sees them as a single
  // event.
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  // the row as it ended under the marks: an edit saved just before the deletion, not pushed yet,
  // reaches the other terminals with it instead of being lost
  QVariantMap payload = ultimosValoresDaLinha(tx, entity, entityId);
  // The marks go under both the Portuguese and the English column names, so a reader of either
  // finds the deletion.
  const QVariantMap marcas{{QStringLiteral("id"), entityId},       {QStringLiteral("sync_id"), entityId},
                           {QStringLiteral("deletado_em"), agora}, {QStringLiteral("deleted_at"), agora},
                           {QStringLiteral("ativo"), 0},           {QStringLiteral("active"), 0},
                           {QStringLiteral("updated_at"), agora},  {QStringLiteral("atualizado_em"), agora}};
  // insert() replaces, so the order sets who wins: the row's values first, the marks over them,
  // the caller's extras last. With the marks first, the row's still empty deletado_em would wipe
  // the deletion out.
  for (auto it = marcas.constBegin(); it != marcas.constEnd(); ++it) payload.insert(it.key(), it.value());
  for (auto it = extras.constBegin(); it != extras.constEnd(); ++it) payload.insert(it.key(), it.value());
  adicionarOutbox(tx, entity, entityId, QStringLiteral("DELETE"), payload, versaoAtual);
}

void SyncService::notificarAlteracaoLocal() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this] { notificarAlteracaoLocal(); }, Qt::QueuedConnection);
    return;
  }
  // A QTimer must be started from its own thread, hence the hop above. Each restart puts the cycle
  // off again, so a run of changes less than kDebounceMs apart leads to one cycle, kDebounceMs
  // after the last of them.
  debounceTimer_->start();  // restarts a running one
}
