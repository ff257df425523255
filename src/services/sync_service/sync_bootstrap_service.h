#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include "core/utils/trava.h"
#include "services/auth/liberacao_do_administrador.h"

class Database;
class DatabaseExecutor;
class DatabaseTransaction;

// What a batched first load may leave out and what it reports beyond its result.
struct OpcoesCargaInicial {
  // false when a registered company is brought back: its users are the central's and the road's
  // own, never a first-start administrator
  bool semearAdministrador = true;
  QStringList* naoTrazidas = nullptr;  // receives the labels of the tables the central did not bring
  // the load runs for "Baixar todos os dados": its door (and the grant's row) is that one's
  bool baixarTudo = false;
};

// This terminal's first-load state, as the synchronisation screens show it.
struct BootstrapDiagnosticInfo {
  QString estadoInstalacao;  // "Nova", "Inicializada", "Nova / Em Carga" or "Desconhecida"
  QString estadoBootstrap;   // "Pendente", "Concluído", "Falhou" or "Erro ao consultar"
  std::optional<QString> iniciadoEm;
  std::optional<QString> concluidoEm;
  QString empresa;
  QString filial;
  QString terminal;
  qint64 cursorInicial = 0;
  qint64 cursorAtual = 0;
  int entidadesConcluidas = 0;
  int totalEntidades = 0;  // the entities the first load requests
  int erros = 0;
  std::optional<QString> ultimoErro;
};

// One progress report of the batched first load.
struct BootstrapProgress {
  QString etapa;  // the entity being loaded, or "iniciando", "finalizando", "concluido"
  double progresso = 0;
  QString mensagem;
};

// The first (bootstrap) synchronisation of this installation: whether it is still needed,
// the download of the central server's batches, the diagnostic, and the writing of each
// batch into the local tables (one transaction per batch, only the tables' own columns).
// One process-wide instance; the blocking calls belong on workers.
class SyncBootstrapService {
 public:
  static SyncBootstrapService& instance();

  static constexpr int kLimiteLote = 500;
  // The bootstrap entities in the order they are requested: those with a mapping of their own,
  // then every other table the registry says this terminal receives (written as the pull writes).
  static const QStringList& entidades();
  static const QStringList& entidadesComMapeamento();
  static const QStringList& entidadesDoRegistro();
  static int totalEntidades() { return static_cast<int>(entidades().size()); }

  // True when the current company and store never completed the initial synchronisation,
  // or when the check itself fails (so a broken database sends the user to the first
  // access screen instead of a half-working terminal).
  bool verificarNecessidadeBootstrap(const std::shared_ptr<Database>& db);
  // The same on a worker, over the active database; `done` runs on the context's thread.
  void verificarNecessidadeBootstrap(QObject* context, std::function<void(bool)> done);

  // The first-load state of the current company and store. Never throws.
  BootstrapDiagnosticInfo obterDiagnosticoBootstrap(const std::shared_ptr<Database>& db = {});
  // A till that made its company (the sign-up): the central holds nothing of it to load, so the
  // first load of the current company and store stands done, from the start of the central's log.
  static void marcarCargaDispensada(Database& db);

  // --- batched first load ---
  // Loads the company's entities (`entidades()`) in batches of 500, with a checkpoint in `sync_state` after
  // every batch, so a failed run resumes where it stopped; then the final check, and the
  // server's initial cursor handed to the pull. True when everything loaded and the check
  // passed; false on a missing tenant, a summary or batch not received, a batch not written or
  // a failed check (the reason in `sync_state.last_error`). A database failure of the
  // checkpoints is thrown. `aoProgredir` is called on the calling thread. A second run while
  // one is going answers false at once and touches nothing. Blocking.
  // A summary naming a company other than the registered one loads only under that company's
  // administrator (`administrador`, PortasDosDados::primeiraCarga): refused, it throws
  // AppException(LiberacaoDoAdministrador::kCodigoRecusa) before anything is written.
  using ProgressoBootstrap = std::function<void(const BootstrapProgress&)>;
  using OpcoesCarga = OpcoesCargaInicial;
  bool executarBootstrapEmLotes(const ProgressoBootstrap& aoProgredir, const std::shared_ptr<Database>& db = {},
                                const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = {},
                                const OpcoesCarga& opcoes = {});
  // The company the central server answers for under this terminal's credentials (the summary's
  // "empresa"); nothing when the summary could not be read. Blocking.
  std::optional<QVariantMap> empresaDoServidor(const std::shared_ptr<Database>& db = {});
  // The label the first-access screen shows for an entity (the key itself when it has none).
  static QString rotuloEntidade(const QString& entidade);

  void _salvarCheckpoint(DatabaseExecutor& db, const QString& tenant, const QString& store, const QString& entidade,
                         qint64 offset, qint64 total);
  // Never throws: a failure to record a failure is only logged.
  void _registrarErro(DatabaseExecutor& db, const QString& tenant, const QString& store, const QString& mensagem);
  static void _notificarProgresso(const QString& mensagem, const QString& etapa, const ProgressoBootstrap& aoProgredir,
                                  double fracao);
  // Says in the log (and the synchronisation screen's log) which entities the server's summary
  // did not name, so the load left them out. Never throws.
  void registrarEntidadesDesconhecidas(DatabaseExecutor& db, const QStringList& entidades);
  // Company settings present, an active user (else, when `semearAdministrador`, the default
  // administrator with the installation's initial password), the default customer, sale lines
  // repaired. Never throws.
  bool _executarVerificacaoFinal(const std::shared_ptr<Database>& db, bool semearAdministrador = true);

  // --- transport ---
  // Every settings row, key -> value (secrets in clear; NULL as the empty text).
  QVariantMap _obterConfigs(const std::shared_ptr<Database>& db);
  static QList<std::pair<QByteArray, QByteArray>> _buildHeaders(const QString& tenant, const QString& store,
                                                                const QString& device, const QString& token);
  // The central server's API address from the settings (the one the sync engine uses).
  static QString urlApi(const QVariantMap& configs);
  // One page of an entity: the decoded answer when it came back with "sucesso" true;
  // nothing otherwise (a failed request is logged). Blocking.
  std::optional<QVariantMap> _baixarLote(const QString& baseUrl, const QString& device, const QString& entidade,
                                         int offset, const QString& store, const QString& tenant, const QString& token,
                                         int timeoutMs = 0);
  // The stock the server's log moved after `desde` up to `ate`, by product id, signed as the
  // pull applies it; nothing when the log could not be read. Blocking.
  // `ids`, when given, gets those movements' entity ids.
  std::optional<QHash<QString, double>> _movimentosEstoqueEntre(const QString& baseUrl, const QString& device,
                                                                const QString& store, const QString& tenant,
                                                                const QString& token, qint64 desde, qint64 ate,
                                                                QSet<QString>* ids = nullptr);
  // The bootstrap summary ("initial_cursor", "counts", "empresa", "filial"); nothing when it
  // did not come back with "sucesso" true. Blocking.
  std::optional<QVariantMap> _baixarResumo(const QString& baseUrl, const QString& device, const QString& store,
                                           const QString& tenant, const QString& token);

  // --- row writer ---
  // Writes one batch of `entidade` in one transaction: all of it or, when any row fails,
  // nothing (the error is rethrown). Unknown entities write nothing. Blocking.
  void _gravarItensLocais(const std::shared_ptr<Database>& db, const QString& entidade, const QVariantList& itens,
                          const QVariantMap& resumo);
  // Brings the sale lines (and payments) of the central server when `vendas` has rows and
  // `venda_itens` none, within a bounded time. Never throws. Blocking.
  void reconciliarVendasEItensSeNecessario(const std::shared_ptr<Database>& dbExecutor = {});

  // Inserts (or replaces) one row keeping only the table's own columns; a table whose
  // columns cannot be read is refused, so no outside key ever becomes a column name.
  // `doServidor`: the server's row the mapping came from; its columns the mapping left out are
  // kept too (never this terminal's own sync state). The row's unsent local entries are dropped:
  // the server's row replaces them.
  void _safeInsertOrReplace(DatabaseExecutor& tx, const QString& tabela, const QVariantMap& linha,
                            const QVariantMap& doServidor = {});
  // Updates the `produtos` row of `args` with the row's columns other than id.
  void _safeUpdate(DatabaseExecutor& tx, const QVariantMap& linha, const QVariantList& args);
  // The table's column names (cached once read); empty when they cannot be read.
  QSet<QString> _obterColunasTabela(DatabaseExecutor& ex, const QString& tabela);
  // At the load's end: this file's seeded rows the company's load did not bring, unused here, removed.
  void descartarSementesNaoRecebidas(DatabaseExecutor& tx);
  static QVariant _sanitizarValorSqlite(const QVariant& v);
  void _garantirDownloadLogo(const QString& caminho);

  // Tests shorten them: one batch request, the summary, and the whole repair inside a sale read.
  struct TemposLimite {
    int loteMs = 40000;
    int resumoMs = 15000;
    int reconciliacaoMs = 20000;
  };
  void definirTemposLimite(const TemposLimite& tempos);

 private:
  SyncBootstrapService() = default;

  // Reads the columns of the tables an entity writes, before its transaction.
  void prepararColunas(DatabaseExecutor& db, const QString& entidade);
  // The download-and-write loop of one entity for the repair; returns the rows received.
  int reconciliarEntidade(const std::shared_ptr<Database>& db, const QString& entidade, const QVariantMap& cfg,
                          qint64 prazoMs);

  // mappings, each over the batch's transaction
  struct Lote;
  void mapearConfiguracoes(Lote& l);
  void mapearUsuarios(Lote& l);
  void mapearFormasPagamento(Lote& l);
  void mapearCategorias(Lote& l);
  void mapearFornecedores(Lote& l);
  void mapearClientes(Lote& l);
  void mapearProdutos(Lote& l);
  void mapearEmbalagens(Lote& l);
  void mapearPlanoContas(Lote& l);
  void mapearLocaisConta(Lote& l);
  void mapearCaixas(Lote& l);
  // Movements are history here: the loaded stock and sessions already hold them.
  void mapearMovimentosEstoque(Lote& l);
  void mapearMovimentosCaixa(Lote& l);
  void mapearIntegracoesPagamento(Lote& l);
  void mapearTerminaisPagamento(Lote& l);
  void mapearVendas(Lote& l);
  void mapearItensVenda(Lote& l);
  void mapearPagamentosVenda(Lote& l);
  // Promotions, their items and the price history: each row written as the pull writes it
  // (their row ids are each terminal's own; the id they travel by is kept).
  void mapearComoPull(Lote& l, const QString& entidade);
  void mapearPromocoes(Lote& l);
  void mapearItensPromocao(Lote& l);
  void mapearHistoricoPrecos(Lote& l);
  void gravarItemVenda(Lote& l, const QVariantMap& item, const QString& id, const QVariant& vendaId);
  void gravarPagamentoVenda(Lote& l, const QVariantMap& item, const QString& id, const QVariant& vendaId);

  Trava mutex_{"sync_bootstrap_service:mutex_"};
  QHash<QString, QSet<QString>> _colunasCache;
  QString bancoDoCache_;  // the database the cached columns were read from
  TemposLimite tempos_;
  std::mutex execucao_;  // one batched load at a time
  // the products the load under way wrote: the server's records, never a twin of another of them
  QSet<QString> produtosDaCarga_;
};
