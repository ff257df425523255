#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QObject>
#include "core/database/sync_entity_registry.h"
#include "core/utils/trava.h"
#include "services/auth/liberacao_do_administrador.h"

class Database;
class SyncCircuitBreaker;
class DatabaseExecutor;
class DatabaseTransaction;
class Clock;
class QThreadPool;
enum class ConflictAlgorithm;
struct AlteracaoServidor;
struct EmpresaModel;

// What sending the company to the central server ended in; "not sent" is never a success.
struct EnvioEmpresaResultado {
  bool enviado = false;
  QString mensagem;
};
class QTimer;

enum class SyncStatusState { idle, syncing, upToDate, offline, error };

// One typed entry of the sync log, also kept in `sync_audit_log`.
struct SyncLogItem {
  QString id;
  QDateTime dataHora;  // local time
  QString tipo;        // INFO, SUCESSO or ERRO
  QString descricao;
  QString detalhes;
  std::optional<QString> modulo;
  std::optional<QString> direcao;

  QVariantMap toMap() const;
  static SyncLogItem fromMap(const QVariantMap& map);
};

// Whether a company switch may drop local changes the server has not acknowledged.
enum class DescarteNaoEnviados {
  recusar,   // the switch fails, naming how many there are
  permitir,  // the user confirmed that they are lost
};

// What the clean resynchronisation loads after its clear.
enum class RecargaDaEmpresa {
  completa,  // every table the central holds for the company, this terminal's own rows included
  legada,    // the older one-request load of its seven kinds, then the pull from the cursor it names
};

// The synchronisation engine's state: status, counters, the tenant context read from the
// settings, the log, the request headers, and the outbox entry point every repository
// uses. One process-wide instance; its own thread is the UI thread, but the outbox and the
// context may be used from workers (fields are guarded, notifications are posted).
class SyncService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SyncService)

 public:
  static constexpr int kMaxLinhasLog = 300;
  static constexpr int kMaxItensLog = 250;
  static constexpr int kDebounceMs = 500;

  static SyncService& instance();
  // Tests make their own over their database.
  explicit SyncService(std::shared_ptr<Database> database, QObject* parent = nullptr);
  ~SyncService() override;

  // --- state ---
  SyncStatusState status() const;
  int pendentes() const;
  int conflitos() const;
  // Fields both this terminal and another changed, not yet looked at (`sync_conflitos_campos`).
  int conflitosCampos() const;
  // Of those, records deleted here that came back live by another terminal's dependent.
  int revividos() const;
  int falhas() const;
  qint64 ultimoCursor() const;
  int latenciaMs() const;
  int etapaAtual() const;
  int totalEnviados() const;
  int totalRecebidos() const;
  qint64 bytesEnviados() const;
  qint64 bytesRecebidos() const;
  int duracaoUltimoCiclo() const;
  QHash<QString, qint64> contagemLocal() const;
  QHash<QString, qint64> contagemServidor() const;
  std::optional<QDateTime> ultimaSincronizacao() const;
  bool sincronizando() const;
  int falhasConsecutivas() const;
  QString bytesEnviadosFormatado() const { return formatarBytes(bytesEnviados()); }
  QString bytesRecebidosFormatado() const { return formatarBytes(bytesRecebidos()); }

  // --- tenant context ---
  QString tenantId() const;
  QString storeId() const;
  // This machine's device id, read from its preferences on first use even before the context
  // loads (a pairing from the login screen comes before it).
  QString deviceId() const;
  QString terminalToken() const;
  QString empresaToken() const;
  QString filialToken() const;
  QString nomeEmpresa() const;
  QString nomeFilial() const;
  std::optional<QString> tokenLegado() const;
  bool isTenantConfigurado() const;
  // The server's last refusal of this terminal's credentials (HTTP 401/403 on a push or pull),
  // until a request is accepted again.
  std::optional<QString> recusaAutorizacao() const;
  // The central server's base address (the settings store's; empty when not set).
  QString urlServidor() const;

  // Starts the engine once: loads the context (after the call returns), then what follows it.
  void inicializar();
  // Reads the tenant context from the settings; the settings read failing is thrown.
  void carregarContextoLocal();
  // Switches to the company of `documento`. On a tenant change, unsent local changes
  // (outbox rows not SYNCED and dead letters) make it throw AppException naming their
  // count, unless `descarte` permits dropping them or the previous tenant is provisional
  // (see tenantProvisorio); then the outbox, the dead letters and the pull cursor are reset.
  void definirContextoEmpresa(const QString& documento, DescarteNaoEnviados descarte = DescarteNaoEnviados::recusar);

  // Registers this computer as a terminal of the tenant on the central server and keeps the
  // tokens it hands out (encrypted at rest). False when the server refused or could not be
  // reached; then nothing is stored. Blocking: call from a worker. Never throws.
  bool registrarTerminal(const QString& deviceId, const QString& nome, const QString& storeId, const QString& tenantId,
                         const QString& nomeFantasia);
  // Pairs this terminal with the company (and store) of the given tokens and takes over the
  // company's registration data; the pull cursor starts again. False when the server refused
  // or the data could not be stored (then nothing is stored). Blocking. Over a registered
  // company whose code this is not, its administrator (`administrador`) is asked before
  // anything is sent: refused, it throws AppException (LiberacaoDoAdministrador::kCodigoRecusa)
  // and nothing is sent or written; granted, a pairing into another company wipes the local
  // data and the unsent queue first (none of it reaches the new company), its row kept.
  bool vincularTerminal(const QString& empresaToken, const QString& filialToken,
                        const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = std::nullopt);
  // Whether the central server answers: keys "sucesso", "status", "statusCode", "latencyMs"
  // and, by case, "databases", "version", "uptime", "raw" or "message". Blocking. Never throws.
  QVariantMap testarConexaoServidor();

  // Sends the company record, with its logo (`logoPath`, else the record's) as a data URI, to
  // the central server (POST /sync/empresa). Sent only when the server confirmed it; not sent
  // without a server address or an access token (no request then). Blocking: call from a
  // worker. Never throws.
  EnvioEmpresaResultado sincronizarEmpresaComServidor(const EmpresaModel& empresa, const QString& logoPath);

  static bool tenantIdEhMarcadorLocal(const QString& id);
  static QString formatarTenantId(const QString& documento);
  // A tenant whose local changes belong to no real company: empty, a placeholder, the
  // "tenant-" id of a terminal without a company, or the demonstration company (zeros).
  static bool tenantProvisorio(const QString& id);
  // The tenant the settings name (their `saas_tenant_id`, else their CNPJ); empty when
  // they name none.
  static QString tenantDasConfiguracoes(const QVariantMap& configs);

  // Headers of every request to the central server, in order.
  QList<std::pair<QString, QString>> buildHeaders() const;

  // --- log ---
  // One line: masked, stamped, kept in memory (at most 300) and printed with "[SYNC] ".
  void log(const QString& texto);
  // A typed entry, kept in memory (at most 250, newest first) and in `sync_audit_log`.
  void registrarLog(const QString& tipo, const QString& descricao, const QString& detalhes);
  void carregarLogsPersistidos();
  // The stored log, then the one in memory (a database failure reaches the caller, nothing cleared).
  void limparLogs();
  QStringList logs() const;
  QList<SyncLogItem> itensLog() const;
  QList<SyncEntityDefinition> entidades() const;
  static QString formatarBytes(qint64 bytes);

  // --- outbox ---
  // Queues a change of `entity` through the caller's transaction (or database): the row is
  // normalised for the server and written as a PENDING entry; a failure throws, so the
  // caller's change rolls back with it. Then the pending count is refreshed and a
  // synchronisation is asked for.
  void adicionarOutbox(DatabaseExecutor& tx, const QString& entity, const QString& entityId, const QString& operation,
                       const QVariantMap& row, int baseVersion = 1);
  // A soft deletion: the row's values as it stands now (read in `tx`, the figures derived from
  // other rows left out), the deletion marks over them, then `extras` (which win over both).
  void adicionarExclusaoOutbox(DatabaseExecutor& tx, int versaoAtual, const QString& entity, const QString& entityId,
                               const QVariantMap& extras = {});
  // Asks for a synchronisation after 500 ms without further calls.
  void notificarAlteracaoLocal();
  // The stored row of a synchronised entity (by id, else sync id), without its derived figures;
  // empty when it cannot be read.
  static QVariantMap ultimosValoresDaLinha(DatabaseExecutor& tx, const QString& entity, const QString& entityId);
  // The row as the central server expects it; the input is not changed. Throws
  // AppException when a stock-adjustment balance is not a number.
  static QVariantMap normalizarPayloadParaEnvio(const QString& table, const QVariantMap& row);
  // The other keys the push sends a column's value under (the server's names of the common columns).
  static QStringList nomesNoServidor(const QString& coluna);
  static QString gerarUuidV4();

  // --- counters ---
  // PENDING and ERROR entries, CONFLICT entries and the pull cursor; failures are ignored.
  void atualizarContadorPendentes();
  // The registry's per-table counts, the six categories here and on the central server (5 s),
  // then the registry's pending total. Blocking (one request). Failures go to the console.
  void carregarContagens();
  // The 100 newest fields both this terminal and another changed before they met: keys "id", "tabela",
  // "registro_id", "campo", "valor_local" (this terminal's, not kept), "valor_servidor" (the one
  // that reached the server first, kept), "criado_em". Empty on any failure.
  QList<QVariantMap> obterConflitosCampos();
  // Titles whose settlements in force pass their amount due (two terminals each settled before
  // either synchronised; both payments happened, so both stand): "lado" ("pagar" or "receber"),
  // "id", "descricao", "valor_centavos", "pago_a_maior_centavos" and "baixas", its settlements in
  // force ("id", "valor_pago_centavos", "data_baixa", "forma_pagamento_nome", "usuario_nome").
  QList<QVariantMap> obterTitulosPagosAMaior();
  // The one seen on the screen ("id" of obterConflitosCampos) is put away; true when it was there.
  bool dispensarConflitoCampo(const QString& id);
  // A row a first load wrote, as it now stands, is the row agreed with the server: later edits
  // of it, here or pulled, merge against it.
  static void gravarVersaoBaseDaCarga(DatabaseExecutor& ex, const QString& tabela, const QString& id);
  // The twin that stays, alike on every terminal: the lower identity (its sync id, else its id).
  static QString identidadeDoGemeo(const QVariantMap& linha);
  // Two people's accounts of one login made one (`mantidoId` stands): listed once for the
  // administrator, naming both and whose password enters, never a hash. True when listed now.
  static bool listarContaUnificada(DatabaseExecutor& tx, const QString& login, const QString& mantidoId,
                                   const QString& nomeMantido, const QString& nomeRetirado, const QString& agora);
  // The 100 acknowledged entries, newest first; the 100 newest entries not acknowledged.
  // Empty on any failure.
  QList<QVariantMap> obterDadosEnviadosRecentes();
  QList<QVariantMap> obterPendenciasDetalhadas();
  // The operator's maintenance of the queue (a database failure reaches the caller); the
  // resets start a cycle.
  void excluirPendencia(const QString& id);
  void reprocessarPendencia(const QString& id);
  void reprocessarTodasPendencias();
  // Every table the central holds for the company loaded over the local data, this terminal's own
  // rows included (the complete reload), after the unsent changes went out (any left refuse it),
  // then a full cycle. The server's summary names the company it answers for first: another
  // company's data only under the registered one's administrator (PortasDosDados::baixarTudo); a
  // refusal throws with nothing changed. Blocking (the summary, the load).
  void sincronizacaoCompletaDesdeZero(
      const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = std::nullopt);

  // --- central server ---
  // The company's terminals as the central server lists them (keys "device_id", "id",
  // "nome", "name", "status", "last_seen_at", "platform", "app_version"); empty when the
  // server cannot be asked. Never throws.
  QList<QVariantMap> obterTerminaisSaaS();

  // --- push and scan (steps of the cycle; blocking, on a worker) ---
  // Sends one batch of due outbox entries and marks each acknowledged, in conflict or failed.
  // True when there was nothing to send or the server took the batch. Dead letters stay where
  // they are (only reabrirDeadLetters puts them back). Never throws.
  bool executarPush();
  // Queues the rows of the sent tables that have no outbox entry yet (INSERT), and their
  // soft-deleted rows (DELETE); answers how many were queued. A failing table is logged and skipped.
  int assegurarTodasTabelasLocaisEnfileiradas(Database& db);
  // The operator's reprocess of dead letters: each goes back to the outbox as a PENDING entry
  // with its attempts at 0 (those of local-only entities are dropped); answers how many came back.
  int reabrirDeadLetters();
  // Entities never sent to the central server (compared lower-cased and trimmed).
  static bool entidadeSomenteLocal(const QString& entity);
  // A row of a first-start user (UsuariosDoPrimeiroInicio): never sent, never applied from a pull.
  static bool linhaDoPrimeiroInicio(const QString& entity, const QString& entityId);

  // Time limits of the requests to the central server, in milliseconds.
  struct TemposLimite {
    int pushMs = 30000;
    int registroMs = 15000;
    int pareamentoMs = 20000;
    int terminaisMs = 10000;
    int saudeMs = 8000;
    int pullMs = 25000;
    int empresaMs = 30000;
    int numeracaoMs = 10000;
    int bootstrapMs = 60000;
  };
  void definirTemposLimite(const TemposLimite& tempos);  // tests shorten them
  // The breaker the push asks (the process-wide one unless a test hands in its own).
  void usarCircuitBreaker(SyncCircuitBreaker* breaker);

  // --- sale numbers (blocking, on a worker) ---
  static constexpr int kNumeracaoTamanhoFaixa = 500;
  static constexpr int kNumeracaoMinimaRestante = 100;
  // Asks the central server for a block of sale numbers when this database holds fewer than
  // 100 of the tenant's; the sales then take theirs from it (VendaRepository). True when
  // enough numbers are held; false when not paired or the server could not give one (the sales
  // go on numbering locally). Never throws.
  bool garantirNumeracaoVendas();

  // --- pull (blocking, on a worker) ---
  // Fetches the changes of the tenant's other terminals page by page (at most 20 of 200) from
  // the saved cursor; each page is applied in one transaction with its new cursor. True when
  // every page received was applied; false when skipped, refused or failed. Never throws.
  bool executarPull();
  // The saved cursor (`last_server_cursor`); 0 when missing, unreadable or on any error.
  qint64 obterUltimoCursor();
  // The page step of the pull: the changes applied in dependency order in one transaction with
  // the new cursor, each in a savepoint (a failing one leaves an inconsistency row and none of
  // its writes). Throws when the page cannot be applied; then nothing of it stays.
  void aplicarPagina(Database& db, const QVariantList& changes, qint64 novoCursor);
  // At the end of a page: the rows held for a parent by earlier pages applied when it is here
  // now (marked resolved), the page's own held rows tried again, and those still without their
  // parent kept in `sync_inconsistencias` ("AGUARDANDO_PAI", with the change) for a later page.
  void aplicarAguardandoPai(DatabaseTransaction& tx, const QList<QVariantMap>& daPagina);
  // Dependency rank of an entity key (lower first): the pull's own ranks, else the registry's
  // level of the entity; 99 for keys the registry does not know.
  static int rankDependencia(const QString& entity);
  // The object elements of a page, ordered by rank, deletions first within a rank. Throws
  // AppException when an "entity" or "operation" is not text.
  static QList<QVariantMap> ordenarChangesPorDependencia(const QVariantList& changes);
  // Applies one change through `tx`: idempotent by event id, recorded in
  // `sync_processed_events` when its branch finishes. Throws when it fails; the caller
  // rolls its savepoint back.
  void aplicarAlteracaoServidor(DatabaseTransaction& tx, const QVariantMap& change);
  // One `sync_inconsistencias` row; never throws (a failure leaves nothing behind).
  void registrarInconsistencia(DatabaseTransaction& tx, const QString& detalhes, const QString& entity,
                               const QString& entitySyncId, const QString& eventId, const QString& criadoEm,
                               const QString& operation, const QString& tipo);

  // --- safe writes and local references of pulled rows ---
  // Reads the columns of `tabelas` now (outside any transaction: a failed catalogue read
  // would spoil a server transaction); the writes that follow use what was read.
  void prepararColunas(DatabaseExecutor& db, const QStringList& tabelas);
  // Lower-case column names; empty when the table does not exist.
  QSet<QString> obterColunasTabela(DatabaseExecutor& ex, const QString& tabela);
  static QVariant sanitizarValor(const QVariant& v);
  // Writes only the keys that are columns of the table (a table whose columns cannot be
  // told is refused); the values pass through sanitizarValor. Throws on a database error.
  void safeInsert(DatabaseExecutor& ex, const QString& tabela, const QVariantMap& valores, ConflictAlgorithm regra);
  void safeUpdate(DatabaseExecutor& ex, const QString& tabela, const QVariantMap& valores, const QString& where,
                  const QVariantList& args);
  std::optional<QVariantMap> localizarEntidadeLocal(DatabaseExecutor& ex, const QString& tabela,
                                                    const QString& entityId, const QString& syncId);
  // The local id a reference to `localId` of `tabela` lands on: the survivor when it was merged.
  QString seguirFusao(DatabaseExecutor& ex, const QString& tabela, const QString& localId);
  // The columns of a table as the caller reads them (empty: no such table).
  using ColunasDaTabela = std::function<QSet<QString>(const QString&)>;
  // A first load brings the merged twins as the server keeps them, and what was written before the
  // merge still names them: those rows are made to name the one kept, and a merged product keeps
  // no stock of its own (its movements count on the survivor).
  static void seguirFusoesDaCarga(DatabaseTransaction& tx, const ColunasDaTabela& colunas);
  // The merge pointer (`fundido_em_id`) of a product or customer in the one form it is stored and
  // compared in, the survivor's identity as identidadeDoGemeo gives it; null when empty. Every
  // writer of the pointer (the pull, the first load, a merge here) stores this form, so that its
  // look-ups compare it as stored, through its index.
  static QVariant ponteiroDaFusao(const QVariant& valor);
  // Whether `tabela`'s `fundido_em_id` is a twin's merge pointer.
  static bool tabelaDeGemeos(const QString& tabela);
  // The live rows of `tabela` (produtos, clientes) here, other than `identidade`, that are one
  // real thing with the row `p`, lowest identity first: the survivors of every class one of its
  // keys reaches (a barcode; an internal code people typed, where the barcodes do not differ; a
  // CPF/CNPJ), a merged row counting by the one it joined. A code that would join products of
  // different barcodes joins nothing. Every road that meets a row from elsewhere decides by it.
  static QList<QVariantMap> gemeosDaChave(DatabaseExecutor& ex, const QString& tabela, const QVariantMap& p,
                                          const QString& identidade, const ColunasDaTabela& colunas);
  std::optional<QVariantMap> localizarFormaPagamento(DatabaseExecutor& ex, const QVariant& id, const QString& nome,
                                                     const QString& tipo, const QVariant& syncId = {});
  std::optional<QString> sanitizarClienteId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId);
  std::optional<QString> sanitizarVendaId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId);
  std::optional<QString> sanitizarCaixaId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId);
  std::optional<QString> sanitizarProdutoId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId,
                                            const QString& fallbackBarcode = {}, const QString& fallbackSku = {});
  std::optional<QString> sanitizarFornecedorId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId,
                                               const QString& fallbackDoc = {});
  std::optional<QString> sanitizarCategoriaId(DatabaseExecutor& ex, const QVariant& id, const QString& nome,
                                              const QVariant& syncId = {});
  QString sanitizarOuGarantirVenda(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId);
  QString sanitizarOuGarantirProduto(DatabaseExecutor& ex, const QVariant& produtoId, const QString& barcode,
                                     const QString& descricao, const QVariant& precoCentavos, const QString& sku,
                                     const QVariant& produtoSyncId);

  // --- legacy full load and clean resynchronisation (blocking, on a worker) ---
  // Loads the company's whole data set from the central server in one request and writes it
  // row by row (server rows are never queued), then sets the pull cursor the server names.
  // True when every section and the cursor were written. Never throws.
  bool executarBootstrap();
  // Empties the outbox and the local business tables in one transaction (any failure rolls all
  // of it back), puts the pull cursor at 0, then reloads every table the central holds for the
  // company, this terminal's own rows included (the batched first load, with no first-start
  // administrator). Unsent local changes (as definirContextoEmpresa counts them) refuse it with
  // an AppException naming their count, unless `descarte` permits dropping them or the tenant is
  // provisional. A failed clear or a load that does not finish throws; the labels of the tables
  // the central did not bring are returned. `legada`, asked by name only, reloads through
  // executarBootstrap instead, falling back to one cycle when it fails.
  QStringList limparERessincronizarPorCnpj(DescarteNaoEnviados descarte = DescarteNaoEnviados::recusar,
                                           RecargaDaEmpresa recarga = RecargaDaEmpresa::completa);
  // The tables the clean resynchronisation empties, children before their parents.
  static const QStringList& tabelasRessincronizacao();

  // --- cycle ---
  // Starts one cycle on the service's worker and returns; dropped when one is running.
  void sincronizarCompleto();
  // One cycle, blocking, on the calling thread: health, outbox upkeep and scan, push, picture
  // upload, pull, picture download, counts; then the adaptive timer is armed again. Returns
  // at once when a cycle is running.
  void executarCiclo();
  // Waits for a cycle started by sincronizarCompleto (tests and shutdown).
  void aguardarCiclo();
  // The steps of other services the cycle runs (any failure of theirs is ignored); until they
  // are handed in, the cycle skips them.
  struct EtapasExternas {
    std::function<void()> enviarImagens;
    std::function<void()> baixarImagens;
    std::function<void()> repararVendasSemItens;
  };
  void definirEtapasExternas(EtapasExternas etapas);
  // Delay before the next automatic cycle: 3 s while entries wait, 15 s otherwise; after n
  // failures in a row 1, 2, 5, 10, 30 s (60 s from the sixth) plus `jitterSegundos` (0..2).
  static qint64 atrasoAdaptativoMs(int falhasConsecutivas, int pendentes, int jitterSegundos);
  // Replaces the pending automatic cycle with one after the delay above (on the service's thread).
  void ajustarTimerAdaptativo();
  // When the armed automatic cycle is due, on the service's clock; none when no timer is armed.
  std::optional<QDateTime> proximoCicloEm() const;
  // The clock of the timer and the cycle's duration (tests move one by hand).
  void usarRelogio(const Clock& relogio);
  void cancelarTimers();
  void dispose();

 signals:
  // The state (status, counters, log) changed.
  void changed();
  // Emitted when the 500 ms of quiet after local changes have passed; a cycle follows.
  void sincronizacaoSolicitada();
  // A cycle ended (on the service's thread).
  void cicloConcluido();

 private:
  // The operator's removal of one row of the queue's own tables, with its audit row (who, and the
  // row as it stood) in the same transaction; false when the row was gone already.
  bool removerComTrilha(const QString& tabela, const QString& id, const QString& evento, const QString& descricao);
  std::shared_ptr<Database> database() const;
  // The complete reload of the clean resynchronisation and of "Baixar todos os dados"; throws when
  // it did not finish.
  // `baixarTudo`: for "Baixar todos os dados", whose door the load passes with `administrador`.
  void recarregarCompleta(const std::shared_ptr<Database>& db, QStringList& naoTrazidas, bool baixarTudo = false,
                          const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = std::nullopt);
  // Waits for a running cycle (up to two minutes, then refuses `oQue` in Portuguese) and takes its flag.
  void tomarVezExclusiva(const QString& oQue);
  // "Baixar todos os dados" past its door: the unsent changes pushed (any left refuse it, nothing
  // changed), then the complete reload over the local data.
  void recarregarSobreOsDadosLocais(const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador);
  void notificar();
  void setStatus(SyncStatusState s);
  void appendLinha(const QString& linha);
  qint64 lerUltimoCursor();
  void depoisDoContexto();
  // The request headers as the HTTP client takes them.
  QList<std::pair<QByteArray, QByteArray>> cabecalhosHttp(bool comContexto) const;
  // Writes the settings in one transaction (secrets through the settings store's scheme); on a
  // server database the device id stays on this machine.
  void gravarConfiguracoes(const QList<std::pair<QString, QString>>& valores);
  // Adds to the pending count the entries queued since the last count that their writers kept.
  void somarEntradasNovas();
  // A 401/403 on `etapa`: kept for the screen and written to the audit log.
  void registrarRecusaAutorizacao(int status, const QString& etapa, const QByteArray& corpo);
  void limparRecusaAutorizacao();
  bool backlogCheio() const;

  std::optional<QString> referenciaPorId(DatabaseExecutor& ex, const QString& tabela, const QVariant& id,
                                         const QVariant& syncId);
  // The branches: true when the change finished (its event is recorded), false when abandoned.
  bool aplicarGenerico(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // This terminal's unsent changes of the row an applied change wrote become conflicts.
  void marcarAlteracoesLocaisSuperadas(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // The merge of a pulled row with this terminal's unsent edits of it, against the row as last
  // agreed with the server (written here when a pull applies a row and when the server
  // acknowledges a push).
  struct LinhaAntesDoPull {
    QString tabela;
    QString id;                   // the local row's, empty when there was none
    QVariantMap linha;            // the row before the pulled change wrote it
    QList<QVariantMap> entradas;  // its outbox entries not yet on the server
  };
  // The local table whose rows are merged for an entity key; empty for append-only records,
  // sessions, settings and pictures.
  static QString tabelaMesclavel(const QString& entidade);
  bool versoesBaseDisponiveis(DatabaseExecutor& ex);
  std::optional<LinhaAntesDoPull> lerLinhaAntesDoPull(DatabaseTransaction& tx, const AlteracaoServidor& a);
  void mesclarComVersaoBase(DatabaseTransaction& tx, const AlteracaoServidor& a, const LinhaAntesDoPull& antes);
  // The agreed row; with the version an edit was made against, the one that edit started from
  // (none when no longer kept).
  std::optional<QVariantMap> lerVersaoBase(DatabaseExecutor& ex, const QString& tabela, const QString& id,
                                           qint64 versaoDaEdicao = -1);
  void gravarVersaoBase(DatabaseExecutor& ex, const QString& tabela, const QString& id, const QVariantMap& linha);
  // An acknowledged outbox entry: what it sent is now the agreed row.
  void gravarVersaoBaseConfirmada(DatabaseExecutor& ex, const QVariantMap& entrada,
                                  const std::optional<QVariantMap>& payload);
  // An edit the server refused as made against an older version: merged with the server's row
  // as last pulled and queued again over its version. False when the entry is not merged here
  // (the pull that brings the server's row merges it).
  bool mesclarConflitoDoEnvio(DatabaseTransaction& tx, const QVariantMap& entrada);
  // An edit being queued that was made against an older version than the one this terminal
  // already received (a form opened before a pull): merged at once with that version, as the
  // server would refuse it and the push merge it, and queued over it.
  void mesclarEdicaoAtrasada(DatabaseExecutor& tx, const QString& entity, const QString& operation, QVariantMap& linha,
                             int& baseVersion);
  // The same for the entry `id` of a sent batch, in its own transaction.
  bool mesclarConflitoEnviado(Database& db, const QList<QVariantMap>& enviados, const QString& id);
  // --- twins: one product or customer per natural key across the terminals ---
  // The local twins of the creation `a` (gemeosDaChave); none for an update or a deletion.
  QList<QVariantMap> gemeosPorChave(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a);
  // After a pulled edit of the row `localId`: a key it gained meets the twin made meanwhile here,
  // merged by the same rule as two creations (the lower identity stays).
  void fundirGemeosDaEdicao(DatabaseTransaction& tx, const QString& tabela, const QString& localId,
                            const QString& agora);
  // Before a push: a document this terminal's own write (edit or insert) gave a customer meets
  // the twin another terminal's record brought here earlier, so the maker tells the others as it
  // would had the twin arrived after the write.
  void fundirGemeosDasEscritasLocais(Database& db);
  static bool sobreviveALocal(const QVariantMap& gemeoLocal, const AlteracaoServidor& a);
  // The row merged into another (its pointer set), whose later changes stay out.
  static bool linhaFundida(const std::optional<QVariantMap>& linha);
  // The fields in which a retired twin differs from the survivor, kept for a person to decide.
  void registrarCamposDoGemeo(DatabaseTransaction& tx, const QString& tabela, const QString& sobreviventeId,
                              const QVariantMap& sobrevivente, const QVariantMap& retirado, const QString& agora);
  // What names `velhoId` (movements, sales, titles...) names `sobreviventeId`; for a product its
  // balances and stock join the survivor's.
  void juntarAoSobrevivente(DatabaseTransaction& tx, const QString& tabela, const QString& velhoId,
                            const QString& sobreviventeId, const QString& agora);
  // Rows already merged into `identidade` here, received before the survivor `sobreviventeId`
  // arrived: what they hold passes to it.
  void acolherFundidos(DatabaseTransaction& tx, const QString& tabela, const QString& sobreviventeId,
                       const QString& identidade, const QString& agora);
  // Another terminal's merge (the pointer set) of a row live here: what it holds passes to the
  // survivor as in a merge made here, not left on a deleted row.
  void fundirAoChegar(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                      const std::optional<QVariantMap>& local);
  // `linha` as the row arriving in `payload` ends once every column is written (the branch's
  // map holds some, the rest come after it): the values a person compares.
  QVariantMap comOPayload(DatabaseExecutor& tx, const QString& tabela, const QVariantMap& linha,
                          const QVariantMap& payload);
  // The local twin `retirado` gives way to the row `sobreviventeId` just written for the creation
  // `a`: its references and stock follow the survivor, it is marked merged, and, when this
  // terminal made it, its deletion (with the pointer) goes to the others.
  void retirarGemeoLocal(DatabaseTransaction& tx, const QString& tabela, const QVariantMap& retirado,
                         const QString& sobreviventeId, const AlteracaoServidor& a);
  // The same into the row `sobreviventeId` of identity `novaIdentidade` whose values are `sobrevivente`.
  void retirarGemeoLocal(DatabaseTransaction& tx, const QString& tabela, const QVariantMap& retirado,
                         const QString& sobreviventeId, const QString& novaIdentidade, const QVariantMap& sobrevivente,
                         const QString& agora);
  // Two live products sharing the internal code of `produtoId` that are no twins (proposed codes,
  // different barcodes): listed once, on the newer of each pair, for a person to recode one.
  void registrarCodigoRepetido(DatabaseTransaction& tx, const QString& produtoId, const QString& agora);
  // A code people typed that products of two barcodes now hold joins none of them: every class a
  // merge by it made is parted again by the keys that stand (a barcode, a code no two barcodes
  // hold), each part's lowest identity live with the rows and stock its merges had moved.
  void separarClassesDoCodigo(DatabaseTransaction& tx, const QString& codigo, const QString& agora);
  void repartirClasse(DatabaseTransaction& tx, const QString& sobreviventeId, const QString& agora);
  // The rows the change `a` wrote naming a merged product's survivor in its place (seguirFusao):
  // noted with the product they were sent with.
  void anotarProdutosSeguidos(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // A user created elsewhere (`valores`, about to be inserted) whose login a live user of its
  // company holds here: one person. The lower identity stays on every terminal; the other is
  // kept deleted (what it recorded still names it) and its differing fields are listed.
  void unificarUsuarioPorLogin(DatabaseTransaction& tx, const AlteracaoServidor& a, QVariantMap& valores);
  // A pulled change of a supplier note (pre_entradas) or of its items, `tabela`, as one note per
  // identity (its key, else issuer, model, series and number) across the terminals: a copy of a
  // note held here under another id is merged with it (sync_notas_entrada.cpp). True when the change
  // was settled here (it counts as applied); false when it is written as any row, after the copy
  // here that gives way to it was removed.
  bool unificarNotaDeEntrada(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a);
  // --- a deleted record another terminal gave a dependent before it knew: live again ---
  // The local table a pulled change of `entidade` writes; empty when none is known.
  static QString tabelaLocalDaAlteracao(const QString& entidade);
  // The records of the kinds that refuse new dependents when deleted (accounts, customers,
  // products, warehouses, suppliers) that the local row of `a` names, by reference column, read
  // before its branch writes it (sync_revividos.cpp).
  struct ReferidosAntes {
    QString tabela;                     // the pulled row's local table; empty when it names none of them
    QHash<QString, QString> porColuna;  // the values before the write (none when the row is new)
  };
  ReferidosAntes lerReferidosAntes(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // After the write, in its transaction: each of those records the row newly names that is
  // marked deleted here (and not merged into a twin) is made live, listed once for a person and
  // sent as a change of the record, so that every terminal and the server hold it live.
  void reviverReferidosExcluidos(DatabaseTransaction& tx, const AlteracaoServidor& a, const ReferidosAntes& antes);
  // A pulled live row of one of those records (its deletion mark sent empty) that is marked
  // deleted here, not merged: live here too (the row's other columns are the branch's).
  void seguirReativacao(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarProduto(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarImagemProduto(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarCategoria(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarCliente(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarFornecedor(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarVenda(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarItemVenda(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarPagamentoVenda(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarMovimentoEstoque(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarCaixa(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarMovimentoCaixa(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // A session's totals come from its sales and movements as they stand here, so one drawer
  // shows the same figures on every terminal whatever order its rows arrived in.
  void derivarTotaisDoCaixa(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarPromocaoFilial(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarDocumentoFiscal(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarCancelamentoVenda(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarInutilizacao(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarBaixaTitulo(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // A title's paid total, balance and status come from every settlement of it held here, so a
  // title settled on several terminals shows the same figures on each (sync_aplicacao_financeiro.cpp).
  void derivarFigurasDoTitulo(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // A title whose figures worked out here differ from the server's row of it goes to the server
  // again (a terminal sent it without a settlement this one holds).
  void reenviarTituloSeDivergir(DatabaseTransaction& tx, const QString& tabela, const QString& titulo);
  // At a page's end: the titles it touched, compared once their settlements are in too (a page
  // applies a title before its settlements).
  void reenviarTitulosDaPagina(DatabaseTransaction& tx);
  bool aplicarReservaNumero(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarEmpresa(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarIntegracaoPagamento(DatabaseTransaction& tx, const AlteracaoServidor& a);
  bool aplicarTerminalPagamento(DatabaseTransaction& tx, const AlteracaoServidor& a);
  // The tables applied by one table-driven branch (payables to the NFS-e events): each row says
  // the table's field map, its deletion, its write and its hooks (sync_aplicacao_tabelas.cpp).
  struct TabelaAplicada;
  static const QList<TabelaAplicada>& tabelasAplicadas();
  // The row of the table a change names (any of its names), else null.
  static const TabelaAplicada* tabelaAplicada(const QString& entidade);
  bool aplicarPorTabela(DatabaseTransaction& tx, const AlteracaoServidor& a, const TabelaAplicada& t);
  void excluirPorTabela(DatabaseTransaction& tx, const AlteracaoServidor& a, const TabelaAplicada& t,
                        const std::optional<QVariantMap>& local, const QString& syncId);
  // The write of the service vertical's tables: over the local row, else inserted with the
  // entity id (with `criado_em` when asked); an UPDATE of a missing row inserts only when
  // `criaEmUpdate`.
  void gravarServico(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                     const std::optional<QVariantMap>& local, QVariantMap v, bool criaEmUpdate, bool comCriadoEm);
  // The upsert every mapped branch shares: on a deletion `exclusao` on the local row (else on
  // the entity id or sync id); otherwise `valores` inserted with the entity id when there is no
  // local row (`criadoEm`, else the apply time) or written over the local row.
  void gravarPorMapa(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                     const std::optional<QVariantMap>& local, const QString& syncId, const QVariantMap& exclusao,
                     QVariantMap valores, const QVariant& criadoEm = {});
  void baixarImagem(const QString& caminho);

  std::function<std::shared_ptr<Database>()> databaseFn_;
  mutable Trava mutex_{"sync_service:mutex_"};

  SyncStatusState status_ = SyncStatusState::idle;
  int pendentes_ = 0;
  QStringList entradasNovas_;      // queued, not yet in pendentes_
  bool contagemAgendada_ = false;  // one count is on its way for them
  int conflitos_ = 0;
  int conflitosCampos_ = 0;
  int revividos_ = 0;
  int mortas_ = 0;
  // the push's batch size, adapted to the server's answers: doubled after a quick accepted
  // batch, halved after a slow or failed one, within kLoteMinimo..kLoteMaximo
  static constexpr int kLoteMinimo = 25;
  static constexpr int kLoteMaximo = 1000;
  static constexpr int kLoteRapidoMs = 1500;
  static constexpr int kLoteInicial = 100;  // the outbox's own batch size
  int tamanhoLote_ = kLoteInicial;
  int tamanhoPaginaPull_ = 2 * kLoteInicial;  // the same for the pull's pages
  bool loteCheio_ = false;  // the last push took a whole batch: more may be waiting  // dead letters, part of
                            // pendentes_ but waiting for the operator, not for a cycle
  int falhas_ = 0;
  qint64 ultimoCursor_ = 0;
  int latenciaMs_ = 0;
  int etapaAtual_ = 0;
  int totalEnviados_ = 0;
  int totalRecebidos_ = 0;
  qint64 bytesEnviados_ = 0;
  qint64 bytesRecebidos_ = 0;
  int duracaoUltimoCiclo_ = 0;
  QHash<QString, qint64> contagemLocal_;
  QHash<QString, qint64> contagemServidor_;
  QString terminalToken_;
  QString empresaToken_;
  QString filialToken_;
  QString nomeEmpresa_;
  QString nomeFilial_ = QStringLiteral("Matriz");
  QString tenantId_;
  QString storeId_ = QStringLiteral("STORE-001");
  mutable QString deviceId_ = QStringLiteral("DEVICE-001");
  mutable bool deviceIdCarregado_ = false;
  std::optional<QString> recusaAutorizacao_;
  std::optional<QString> tokenLegado_;
  std::optional<QDateTime> ultimaSincronizacao_;
  bool sincronizando_ = false;
  int falhasConsecutivas_ = 0;
  QStringList linhasLog_;
  QList<SyncLogItem> itensLog_;
  bool inicializado_ = false;

  TemposLimite tempos_;
  SyncCircuitBreaker* breaker_ = nullptr;
  SyncCircuitBreaker& circuitBreaker() const;

  // columns of the tables pages write, read before a page's transaction (pull thread only)
  QHash<QString, QSet<QString>> colunas_;
  // the titles the page being applied touched, as (table, id), and whether a page is being applied
  // (pull thread only)
  QList<QPair<QString, QString>> titulosDaPagina_;
  // products a reference of the change being applied was sent to and the survivor it landed on
  QList<QPair<QString, QString>> produtosSeguidos_;
  bool aplicandoPagina_ = false;

  QTimer* debounceTimer_ = nullptr;
  QTimer* timerAdaptativo_ = nullptr;
  const Clock* relogio_ = nullptr;
  std::optional<QDateTime> proximoCiclo_;
  EtapasExternas etapas_;
  QThreadPool* trabalhador_ = nullptr;
  const Clock& relogio() const;
  void armarTimer();
};
