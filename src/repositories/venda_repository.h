#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/devolucao_venda_model.h"
#include "models/produto_model.h"
#include "models/venda_model.h"
#include "repositories/outbox_port.h"

class Database;
class DatabaseExecutor;
class DatabaseTransaction;

// Filters of the sales history; each one applies only when given.
struct FiltroVendas {
  std::optional<QDateTime> dataInicio;
  std::optional<QDateTime> dataFim;
  std::optional<QString> status;       // a StatusVenda name; empty: any
  std::optional<QString> numeroVenda;  // part of the number; blank: any
  std::optional<QString> filialId;     // blank: any
  std::optional<QString> busca;        // part of the number, the customer's name or the note; blank: any
  std::optional<QString> pagamento;    // a payment method's id, or part of its name; blank: any
  bool comDevolucao = false;           // only sales with a return
  bool nfceNaoEmitida = false;         // only finished sales whose NFC-e was not made
};

// Totals of every sale matching a filter, not only of the pages read so far.
struct ResumoVendas {
  int finalizadas = 0;
  qint64 totalFinalizadasCentavos = 0;
  int itensFinalizadas = 0;  // lines of the finished sales
  int canceladas = 0;
  int comDevolucao = 0;          // not cancelled, with a return
  qint64 estornadoCentavos = 0;  // the cancelled sales' totals and every return's value
  qint64 ticketMedioCentavos() const { return finalizadas > 0 ? totalFinalizadasCentavos / finalizadas : 0; }
};

// The fiscal reference of a sale besides its model and status; an absent one is cleared.
struct DadosFiscaisVenda {
  std::optional<QString> documentoFiscalId;
  std::optional<QString> serieFiscal;
  std::optional<qint64> numeroFiscal;
  std::optional<QString> chaveAcessoFiscal;
};

// Sales with their lines and payments: the finalisation transaction, drafts and held
// sales, the history reads, numbering, returned quantities and the fiscal fields.
// Checks throw AppException with the text shown to the user; database errors pass as
// they come.
class VendaRepository {
 public:
  struct TerminalVenda {
    QString id;
    QString nome;
  };
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required: where the sale's outbox rows go
    // This computer as a terminal, for sales that carry none.
    std::function<std::optional<TerminalVenda>()> terminalAtual;
    // Brings the lines of the sales from the central server when the local table is empty.
    std::function<void(const std::shared_ptr<Database>&)> recuperarItensVendas;
    // Records a return with its effects in the return's own transaction (the returns
    // service, which a repository does not reach itself).
    std::function<void(const DevolucaoVendaModel&)> registrarDevolucao;
  };

  explicit VendaRepository(Dependencias dependencias);

  // Records a finished sale in one transaction: cash-session check, stock check (unless
  // allowed negative), number, row, lines, stock, payments, receivables, outbox, audit and
  // cash totals. Returns the stored sale (its id kept, lines and payments as inserted).
  // The sale is checked first (validarVenda); a transaction refused by the engine for a
  // deadlock or a busy file is tried again a few times before the caller hears of it.
  VendaModel finalizarVenda(const VendaModel& venda, bool permitirEstoqueNegativo) const;
  // The same recording inside the caller's transaction on this repository's database, for
  // writes that must commit or roll back with the sale (no retry: the caller owns the
  // transaction).
  VendaModel finalizarNaTransacao(DatabaseTransaction& tx, const VendaModel& venda, bool permitirEstoqueNegativo) const;

  // The rules every finished sale keeps, whoever builds it: at least one line; quantities
  // above 0 and within kQuantidadeMaxima; prices and discounts not negative, a discount
  // not above what it discounts; the header equal to its lines; payments that cover the
  // total; texts within their columns. Throws AppException naming the value.
  static void validarVenda(const VendaModel& venda);
  static constexpr double kQuantidadeMaxima = 99999;
  static constexpr qint64 kTotalMaximoCentavos = 999999999;  // R$ 9.999.999,99
  static constexpr int kMaxNomeCliente = 60;                 // the NFC-e's xNome
  static constexpr int kMaxDescricaoItem = 120;              // xProd
  static constexpr int kMaxCodigoItem = 60;                  // cProd
  static constexpr int kMaxObservacao = 5000;                // infCpl
  static constexpr int kMaxDocumentoCliente = 32;

  // Draft (suspender false, EM_ABERTO) or held sale (SUSPENSA), each keyed by its own id:
  // every cart has its own row and number, so two sellers of one session never share one.
  // Only the row and its lines are written.
  VendaModel salvarRascunhoVenda(const VendaModel& venda, bool suspender) const;
  // The counter's live draft, written over what it stored last: `guardadas` are the ids of
  // the lines the row holds (none: not known, every line written again). The lines keep
  // their own ids, so a line the cart did not change is not written again and a scan costs
  // one line whatever the cart holds.
  VendaModel gravarRascunhoDoBalcao(const VendaModel& venda, const std::optional<QSet<QString>>& guardadas) const;
  // The newest draft of the session (or without one); with a terminal, only that terminal's
  // drafts (or drafts without a terminal), never the live cart of another seller.
  std::optional<VendaModel> obterUltimaVendaEmAberto(const std::optional<QString>& caixaId = std::nullopt,
                                                     const std::optional<QString>& terminalId = std::nullopt) const;
  QList<VendaModel> listarVendasSuspensas(const std::optional<QString>& caixaId = std::nullopt) const;
  // The held sale becomes the session's draft again under its own id and number, in one
  // transaction that also discards the draft it replaces. Refused when the sale is no
  // longer held (resumed elsewhere, finished or deleted).
  VendaModel retomarVendaSuspensa(const VendaModel& venda, const std::optional<QString>& rascunhoAtualId) const;
  // Soft-cancels a draft or held sale; refused while an electronic payment of it stands
  // approved or awaits TEF confirmation. Any other sale is left as it is.
  void descartarVendaRascunho(const QString& vendaId) const;

  // Takes the next number (six digits at least) from the numbering row, which one statement
  // raises, so two sales at once never get one number; a number some other road already
  // stored is skipped. A file without the row starts it at its greatest all-digit number.
  // Without `txn` the number is taken in a transaction of its own.
  QString gerarProximoNumeroVenda(DatabaseExecutor* txn = nullptr) const;

  std::optional<VendaModel> getById(const QString& id) const;
  QList<VendaModel> getAll(int limite, const FiltroVendas& filtro = {}, int offset = 0) const;
  // Every sale of the filter, newest first, with its lines (an export of the whole filter).
  QList<VendaModel> todasDoFiltro(const FiltroVendas& filtro) const;
  int countVendas(const FiltroVendas& filtro = {}) const;
  ResumoVendas resumirVendas(const FiltroVendas& filtro = {}) const;
  QList<DevolucaoVendaModel> getDevolucoesPorVenda(const QString& vendaId) const;
  QList<DevolucaoVendaModel> listarTodasDevolucoes(const std::optional<QDateTime>& dataInicio = std::nullopt,
                                                   const std::optional<QDateTime>& dataFim = std::nullopt) const;
  // Keys: sale line id and "prod_" + product id.
  QHash<QString, double> obterQuantidadeJaDevolvida(const QString& vendaId) const;
  // The same read where the caller reads (its transaction).
  static QHash<QString, double> quantidadeJaDevolvida(DatabaseExecutor& d, const QString& vendaId);
  // Sale line id -> quantity that may still be returned.
  QHash<QString, double> obterSaldoItensParaDevolucao(const QString& vendaId) const;
  // The unit and weighing of each product the sale's lines name, by product id.
  QHash<QString, ProdutoModel> obterUnidadesDosItens(const QString& vendaId) const;

  // Stores the fiscal result on the sale, raises its version and queues it for the server,
  // in one transaction.
  void atualizarStatusFiscal(const QString& vendaId, const QString& modeloFiscal, const QString& statusFiscal,
                             const DadosFiscaisVenda& dados = {}) const;
  // The same inside the caller's transaction, so a fiscal outcome and the sale commit
  // together. False when no sale has that id.
  bool atualizarStatusFiscal(DatabaseExecutor& tx, const QString& vendaId, const QString& modeloFiscal,
                             const QString& statusFiscal, const DadosFiscaisVenda& dados = {}) const;

  // The end of a cancellation run on the sale, inside the caller's transaction: its status
  // from `de` (the status the run read), the note replacing the observation, `deletado_em`
  // when given, a raised version and the row queued for the server. False when no sale has
  // that id in status `de`; AppException when the move is not allowed.
  bool registrarDesfechoCancelamento(DatabaseExecutor& tx, const QString& vendaId, StatusVenda de, StatusVenda status,
                                     const QString& observacao, const std::optional<QString>& deletadoEm,
                                     const QString& agoraIso) const;

  // Records a return through the returns service; its failures pass to the caller.
  void processarDevolucao(const DevolucaoVendaModel& devolucao) const;

  std::shared_ptr<Database> database() const;

 private:
  VendaModel finalizarEm(DatabaseTransaction& tx, const VendaModel& venda, bool permitirEstoqueNegativo) const;
  // Whether the sale's database holds a table ("tabela") or column ("tabela.coluna"). A
  // structure is only ever added: what was seen present is not asked again at every sale.
  bool estruturaPresente(DatabaseExecutor& tx, const QString& tabela, const QString& coluna = {}) const;
  // Forgets the structures seen when the repository's database changed (a switch of engine).
  void conferirBancoDaEstrutura(const Database& d) const;
  Dependencias deps_;
  struct EstruturaVista;
  std::shared_ptr<EstruturaVista> estrutura_;
};
