#pragma once

#include <QSet>

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/cliente_model.h"
#include "models/computador_model.h"
#include "models/produto_model.h"
#include "models/promocao_model.h"
#include "models/venda_model.h"
#include "providers/app_state_holder.h"
#include "providers/pdv_item_cart.h"
#include "providers/pdv_linhas_venda.h"
#include "providers/shell_holder_roles.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/fiscal_document_service.h"

class Clock;
class Database;
class ProdutoRepository;
struct PdvFilaGravacao;
struct RascunhoNaFila;

// Progress of the NFC-e emission, handed through to the fiscal service.
using ProgressoEmissaoFiscal = std::function<void(int passo, const QString& texto)>;

// What the checkout hands to the finalisation; empty values let the cart decide.
struct FinalizacaoVendaPdv {
  qint64 acrescimoCentavos = 0;
  QString caixaId;
  std::optional<QString> clienteId;
  std::optional<QString> clienteNome;
  std::optional<QString> cpfCnpj;
  qint64 descontoCentavos = 0;
  std::optional<QString> diaOperacionalId;
  QString formaPagamento;
  std::optional<QString> formaPagamentoId;
  std::optional<QString> observacao;
  ProgressoEmissaoFiscal onProgressoFiscal;
  QList<VendaPagamentoModel> pagamentos;
  bool permitirEstoqueNegativo = true;
  qint64 valorRecebidoCentavos = 0;
  qint64 fiadoLiberadoCentavos = 0;  // released above the customer's limit (0: none)
  QString fiadoLiberacaoId;          // the supervisor's grant behind it; judged again at the write
};

// Who the NFC-e of a finished sale is made out to.
struct DestinatarioNfcePdv {
  std::optional<QString> cpfCnpj;
  std::optional<QString> nome;
  std::optional<QString> uf;
  std::optional<QString> indicadorIe;
};

// The sale being entered at the counter: its lines, customer, discounts, the draft that
// mirrors it, the held sales of the session and the promotions of the store. Screens and
// dialogs change the sale only through it. Database work runs on one worker, in order, so
// the next scan never waits for a draft save.
class PDVProvider : public AppStateHolder, public CarrinhoPdv, public SeguidorDeLoja {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PDVProvider)

 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide database
    // The promotions in force for a store; default: the promotions service.
    std::function<QList<PromocaoModel>(const std::optional<QString>& filialId)> promocoesVigentes;
    // The default customer, created when missing; default: the default-customer service.
    std::function<ClienteModel()> clientePadrao;
    // This computer's terminal row; default: the terminal service.
    std::function<std::optional<ComputadorModel>()> terminalAtual;
    // The NFC-e of a finished sale; default: the fiscal document service. Runs on the worker.
    std::function<ResultadoEmissaoDocumentoFiscal(const VendaModel&, const DestinatarioNfcePdv&,
                                                  const ProgressoEmissaoFiscal&)>
        emitirNfce;
    // Tells the synchronisation that local rows changed; default: the sync service.
    std::function<void()> notificarSync;
    // Asks the central server for pending session commands; default: the session manager.
    std::function<void()> verificarComandos;
    // Creation loads the default customer and the promotions (off in tests that seed later).
    bool carregarAoCriar = true;
    // The clock a scan reads its one instant from; none: the system's.
    const Clock* relogio = nullptr;
  };

  explicit PDVProvider(QObject* parent = nullptr);
  PDVProvider(Dependencias deps, QObject* parent = nullptr);
  ~PDVProvider() override;

  // --- state ---
  QList<PDVItemCart> cart() const { return cart_; }
  qint64 subtotalCentavos() const;
  qint64 totalCentavos() const;
  double quantidadeUnidadesTotal() const;
  QList<VendaModel> vendasSuspensas() const { return vendasSuspensas_; }
  int totalVendasSuspensas() const { return static_cast<int>(vendasSuspensas_.size()); }
  const QList<PromocaoModel>& promocoesVigentes() const { return promocoesVigentes_; }
  const std::optional<QString>& filialId() const { return filialId_; }
  double quantityInput() const { return quantityInput_; }
  qint64 descontoVendaCentavos() const { return descontoVendaCentavos_; }
  qint64 acrescimoVendaCentavos() const { return acrescimoVendaCentavos_; }
  bool processandoVenda() const { return processandoVenda_; }
  const std::optional<QString>& mensagemErro() const { return mensagemErro_; }
  const std::optional<ResultadoEmissaoDocumentoFiscal>& ultimoResultadoFiscal() const { return ultimoResultadoFiscal_; }
  const std::optional<QString>& caixaId() const { return caixaId_; }
  const std::optional<QString>& vendaEmAbertoId() const { return vendaEmAbertoId_; }
  // The stored draft's sale number, which it keeps through hold and resume to the end.
  const std::optional<QString>& numeroVendaEmAberto() const { return numeroVendaEmAberto_; }
  const std::optional<ClienteModel>& cliente() const { return cliente_; }
  const std::optional<QString>& identificador() const { return identificador_; }
  const std::optional<QString>& cpfAvulso() const { return cpfAvulso_; }

  // --- the lines ---
  // Merges with the line of the same product (quantities add, the price is resolved
  // again); a packaging multiplies the quantity by its factor. A price label (its printed
  // price given) goes on a line of its own that charges that price. Needs PDV_ADD_PRODUCT of
  // the user logged in now, and PDV_CHANGE_QUANTITY for a quantity other than one unless it was
  // measured (a weight, a scale label); refused: false, with the refusal in mensagemErro.
  bool adicionarProduto(const ProdutoModel& produto, const std::optional<ProdutoEmbalagemModel>& embalagem,
                        double quantidade, std::optional<qint64> precoEtiquetaCentavos = std::nullopt,
                        bool quantidadeMedida = false);
  void removerItem(int index);
  void setQuantityInput(double quantidade);
  // Above the subtotal: refused with the message, the discount unchanged.
  void aplicarDescontoVendaCentavos(qint64 desconto);
  // 0 to 100 inclusive; anything else is ignored.
  void aplicarDescontoVendaPorcentagem(double percentual);
  // The sale's discount (just applied) was released by a supervisor up to `percentual` of the
  // subtotal: a change of the cart that takes it past that drops the discount (it is asked
  // again), and the sale spends the release, linked to it and audited with the approver.
  void liberarDescontoVenda(const QString& autorizacaoId, const QString& autorizadorNome, double percentual);

  // Lines whose total, less their share of the sale's discount, does not pay their cost need
  // PDV_SELL_BELOW_COST or a supervisor's release; the sale refuses them otherwise. The release
  // covers the products below cost when it was given: another one below cost asks again.
  // None: nothing to ask.
  std::optional<QString> recusaAbaixoDoCusto() const;
  void liberarAbaixoDoCusto(const QString& autorizacaoId, const QString& autorizadorNome);
  static QList<VendaItemModel> itensAbaixoDoCusto(const QList<VendaItemModel>& itens, qint64 descontoDaVenda = 0);

  // --- customer ---
  // Another registered customer needs PDV_CUSTOMER_CHANGE; going back to the default consumer
  // from a registered one, PDV_REMOVE_CUSTOMER. Refused: false, the customer kept, the refusal
  // in mensagemErro.
  bool definirCliente(const std::optional<ClienteModel>& cliente);
  void definirIdentificador(const std::optional<QString>& texto);
  void definirCpfAvulso(const std::optional<QString>& texto);
  // The cash session the sale belongs to; none while no session is open.
  void definirCaixaId(const std::optional<QString>& caixaId);
  void inicializarClientePadrao();
  bool resetarParaClientePadrao();

  // --- the draft and held sales ---
  void limparCarrinho(bool descartarRascunho = true);
  // Queued behind the worker's earlier work; the newest cart wins when several wait.
  void autoSalvarVendaEmAberto(const std::optional<QString>& caixaId = std::nullopt);
  // The session's newest draft back in the cart; a deleted product comes back as a
  // placeholder with the stored code, description and price.
  bool carregarUltimaVendaEmAberto(const std::optional<QString>& caixaId, const ProdutoRepository& produtos);
  bool suspenderVendaAtual(const QString& caixaId, const std::optional<ClienteModel>& cliente,
                           const std::optional<QString>& identificador, const std::optional<QString>& observacao);
  // Re-priced with today's prices and the promotions in force for the store.
  bool recuperarVendaSuspensa(const VendaModel& venda, const ProdutoRepository& produtos,
                              const std::optional<QString>& caixaId);
  void carregarVendasSuspensas(const std::optional<QString>& caixaId = std::nullopt);
  // Needs PDV_DELETE_SUSPENDED_SALE of the user logged in now, or the release of the
  // supervisor `autorizadorId`; audited with the sale and its amount.
  bool descartarVendaSuspensa(const QString& vendaId, const std::optional<QString>& caixaId,
                              const QString& autorizadorId = {});
  // Waits for the worker's queued saves (dialogs that read the stored sales, tests).
  void aguardarGravacoes();
  // What the worker was given: work other than drafts, drafts written, and the wakes it needed
  // (for the benchmarks).
  struct ContagemDaFila {
    quint64 trabalhos = 0;
    quint64 rascunhosGravados = 0;
    quint64 despertares = 0;
  };
  ContagemDaFila contagemDaFila() const;

  static VendaItemModel converterCartParaVendaItem(const PDVItemCart& item);

  // --- finishing ---
  // Writes the sale, then emits its NFC-e when both the company and this terminal emit
  // NFC-e, stores the fiscal status, and clears the cart. A call while one runs answers
  // none at once; so does an empty cart.
  void finalizarVenda(const FinalizacaoVendaPdv& args, std::function<void(std::optional<VendaModel>)> done);
  void reenviarNfceVenda(const VendaModel& venda, std::function<void(ResultadoEmissaoDocumentoFiscal)> done);

  // --- store and promotions ---
  void carregarPromocoesVigentes(const std::optional<QString>& filialId = std::nullopt);
  const QList<PromocaoModel>& promocoesAgora();
  void atualizarFilial(const std::optional<QString>& filialId) override;

  // CarrinhoPdv
  bool carrinhoVazio() const override { return cart_.isEmpty(); }
  bool finalizandoVenda() const override { return processandoVenda_; }
  QString caixaAtualId() const override { return caixaId_.value_or(QString()); }
  void suspenderVendaAtual(const QString& caixaId, const QString& identificador,
                           std::function<void(bool ok)> done) override;

 private:
  std::shared_ptr<Database> db() const;
  // `peloOperador`: the operator's hold, which needs its right; else the program keeps the cart.
  bool suspender(const QString& caixaId, const std::optional<ClienteModel>& cliente,
                 const std::optional<QString>& identificador, const std::optional<QString>& observacao,
                 bool peloOperador);
  // The sale of the cart; without `comItens` only the header (the lines go as itensVenda_).
  // Stamped at `momento` (invalid: the clock read now).
  VendaModel montarVenda(const QString& id, StatusVenda status, const std::optional<QString>& caixaId,
                         bool comItens = true, const QDateTime& momento = {}) const;
  QDateTime agoraLocal() const;
  // The cart's draft stamped at `momento` (invalid: now), or the empty cart's draft discarded.
  void salvarRascunhoEm(const QDateTime& momento);
  void agendarSalvarRascunho(const VendaModel& cabecalho, const LinhasVendaPdv& itens);
  // On the worker: the newest draft handed to it, its result posted to this thread.
  void gravarRascunhoPendente(std::optional<RascunhoNaFila> rascunho);
  // The lines as sale lines and their sum, kept beside cart_ so that a scan costs the same
  // whatever the cart holds: the whole cart rebuilt, or one line changed in place.
  void linhasMudaram();
  void linhaMudou(int indice);
  void agendarDescarte();
  // Whether this sale's open draft may be stored: asked once per sale, not per line.
  bool podeGuardarRascunho();
  void preencherUsuarioETerminal(VendaModel& venda) const;
  std::optional<QString> recusaDeCliente(const std::optional<ClienteModel>& novo) const;
  void voltarAoClientePadrao();
  PDVItemCart linhaDeVendaItem(const VendaItemModel& item, const ProdutoRepository& produtos) const;
  void aplicarClienteDaVenda(const VendaModel& venda);
  ResultadoEmissaoDocumentoFiscal emitirNfcePadrao(const VendaModel& venda, const DestinatarioNfcePdv& destinatario,
                                                   const ProgressoEmissaoFiscal& progresso) const;

  Dependencias deps_;
  std::shared_ptr<PdvFilaGravacao> fila_;
  quint64 geracao_ = 0;  // bumped whenever the cart stops being the stored draft

  QList<PDVItemCart> cart_;
  LinhasVendaPdv itensVenda_;            // one per line of cart_
  QHash<QString, int> linhaPorProduto_;  // product id -> its first line
  qint64 subtotalItens_ = 0;
  QList<PromocaoModel> promocoesVigentes_;
  std::optional<QString> filialId_;
  double quantityInput_ = 1;
  qint64 descontoVendaCentavos_ = 0;
  struct LiberacaoDesconto {
    QString id;
    QString autorizadorNome;
    double percentual = 0;
  };
  std::optional<LiberacaoDesconto> liberacaoDesconto_;
  struct LiberacaoAbaixoDoCusto {
    QString id;
    QString autorizadorNome;
    QSet<QString> produtos;
  };
  std::optional<LiberacaoAbaixoDoCusto> liberacaoAbaixoDoCusto_;
  // the release, when it covers every line of `itens` below cost
  std::optional<QString> liberacaoQueCobre(const QList<VendaItemModel>& itens, qint64 descontoDaVenda) const;
  void conferirDescontoLiberado();
  // Throws when the logged seller may not close this sale with this discount or these lines.
  // Answers the below-cost release the sale is to spend, if any; `descontoLiberado` tells that
  // the discount passed only by the supervisor's release of it.
  std::optional<LiberacaoAbaixoDoCusto> conferirDireitoDeVender(const VendaModel& venda, qint64 desconto,
                                                                qint64 subtotal, bool& descontoLiberado) const;
  // True when the discount passes only by the release of it.
  bool conferirDescontoDoVendedor(const GuardaDeAcesso::Resultado& quem, qint64 desconto, qint64 subtotal) const;
  qint64 acrescimoVendaCentavos_ = 0;
  bool processandoVenda_ = false;
  std::optional<QString> mensagemErro_;
  std::optional<ResultadoEmissaoDocumentoFiscal> ultimoResultadoFiscal_;
  std::optional<QString> caixaId_;
  std::optional<QString> vendaEmAbertoId_;
  std::optional<QString> numeroVendaEmAberto_;
  std::optional<ClienteModel> cliente_;
  std::optional<QString> identificador_;
  QList<VendaModel> vendasSuspensas_;
  std::optional<QString> cpfAvulso_;
};
