#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "models/cliente_model.h"
#include "screens/pdv/dialogs/venda_em_edicao.h"

class AppStateRegistry;
class CaixaProvider;
class ClienteProvider;
class ConfiguracaoProvider;
class QKeyEvent;
class QWidget;
class UsuarioProvider;

// The sale being entered, as the counter's actions change it.
class CarrinhoDoBalcao : public VendaEmEdicao {
 public:
  virtual std::optional<QString> cpfAvulso() const = 0;
  virtual void removerItem(int indice) = 0;
  // The refusal's words when the user may not set this customer, or none once it is set.
  virtual std::optional<QString> definirCliente(const std::optional<ClienteModel>& cliente) = 0;
  virtual void definirIdentificador(const std::optional<QString>& identificador) = 0;
  virtual void definirCpfAvulso(const std::optional<QString>& documento) = 0;
  // Empties the cart and discards its saved draft.
  virtual void limparCarrinho() = 0;
  virtual void autoSalvarVendaEmAberto(const QString& caixaId) = 0;
  virtual void carregarVendasSuspensas(const QString& caixaId) = 0;
  // Lines below their cost that the seller may not sell alone: the words to show, or none.
  virtual std::optional<QString> recusaAbaixoDoCusto() const { return std::nullopt; }
  virtual void liberarAbaixoDoCusto(const QString& /*autorizacaoId*/, const QString& /*autorizadorNome*/) {}
};

// An electronic payment of the open sale that has to be undone before the cart goes.
struct PagamentoAEstornar {
  QString id;
  QString provedor;  // "STONE", "MERCADO_PAGO"...
  QString metodo;    // "DEBITO", "PIX"...
  qint64 valorCentavos = 0;
  bool pendenteConfirmacaoTef = false;
  QString status;  // "APPROVED"...
};
QString rotuloProvedorPagamento(const QString& provedor);

// What the counter's actions reach outside the cart. Every entry has a default that goes
// to the real dialogs and services; tests replace the ones they watch.
struct PdvAcoesPortas {
  // the counter screen
  std::function<void()> requestBarcodeFocus;
  std::function<void()> focarQuantidade;
  std::function<void()> abrirModalQuantidade;
  std::function<void(const QString& initialQuery)> abrirModalPesquisa;
  std::function<void()> resetQuantidade;
  std::function<QString()> textoCodigo;
  std::function<void()> limparCodigo;
  std::function<QString()> textoCliente;
  std::function<std::optional<ClienteModel>()> clienteSelecionado;
  // the selected cart line, when the screen keeps it
  std::function<std::optional<int>()> obterSelecao;
  std::function<void(std::optional<int>)> definirSelecao;
  // the customer selected on the screen and the text of its field
  std::function<void(const std::optional<ClienteModel>& cliente, const QString& texto)> mostrarCliente;
  // the checkout: gets the customer text and the selected customer, calls back when it
  // closes, saying whether the sale was recorded
  std::function<void(const QString& clienteTexto, const std::optional<ClienteModel>& cliente,
                     std::function<void(bool vendaConcluida)> fechou)>
      abrirCheckout;

  // outside services
  std::function<QString()> nomeTerminal;  // this till's name; none or empty: the session's label
  std::function<QList<PagamentoAEstornar>(const QString& vendaId)> pagamentosDaVenda;
  std::function<void(const QList<PagamentoAEstornar>& pagamentos, const QString& motivo, std::function<void(bool)>)>
      reverterPagamentos;
  std::function<void(const QString& impressora, std::function<void(bool)>)> abrirGaveta;
  std::function<std::optional<ClienteModel>()> clientePadrao;
  std::function<void(const QString& evento)> tocarSom;
  // a supervisor for an action right ("abrir_gaveta"): the approver's name, or none
  std::function<void(const QString& acao, const QString& titulo, const QString& acaoNecessaria,
                     std::function<void(std::optional<QString>)>)>
      autorizacaoSuperior;
  // a supervisor for a POS permission: approved or not
  std::function<void(const QString& titulo, const QString& permissao, std::function<void(bool)>)> supervisor;
  // a supervisor's release of the lines below cost: its id and approver's name, or none
  std::function<void(const QString& motivo, std::function<void(std::optional<std::pair<QString, QString>>)>)>
      liberarAbaixoDoCusto;
};

// The counter's actions and keyboard map: F1-F12, removal, discount, hold, customer,
// consumer document, drawer, clearing the sale, and the cash and checkout openers.
class PdvAcoes : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvAcoes)

 public:
  PdvAcoes(QWidget* tela, CarrinhoDoBalcao* carrinho, CaixaProvider* caixa, UsuarioProvider* usuarios,
           ConfiguracaoProvider* configuracoes, ClienteProvider* clientes, AppStateRegistry* registro,
           PdvAcoesPortas portas);

  // Runs the F-key map once per key press, however many paths deliver it. `hardware`:
  // the application-wide path, silent while a dialog lies above the counter.
  bool processarAtalhoGlobal(QKeyEvent* event, bool hardware = false);
  bool executarAtalhoGlobal(int tecla);
  // Registers the application-wide path for as long as the counter lives.
  void instalarTecladoGlobal();
  // The key handler of an entry field of the counter: F-keys first.
  void instalarNoCampo(QWidget* campo);
  static bool dialogoAcimaDoBalcao();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  // Keys of the code field that are the counter's (arrows on the cart, Delete, Escape).
  std::optional<int> linhaSelecionada() const;
  void setLinhaSelecionada(std::optional<int> linha);
  void moverSelecaoParaBaixo();
  void moverSelecaoParaCima();
  // Escape in the code field after the suggestion list had its turn.
  void escapeNoCodigo();

  void acionarAberturaGaveta();
  void abrirModalVendasEmEsperaOuSuspender();
  void abrirModalSuspenderVenda();
  void abrirModalVendasEmEspera();
  void abrirModalDesconto();
  void abrirBuscaClientePDV();
  void redefinirClientePadrao();
  // the screen shows the customer the cart holds; none: the default one
  void mostrarClienteDaVenda();
  void abrirIdentificacaoNfce();
  void removerItemSelecionado();
  void autoSalvarVenda();
  void confirmarLimparCarrinho();

  // `fechou` runs once the opening is over, opened or not (no dialog shown counts as over).
  void abrirModalAbrirCaixa(std::function<void()> fechou = {});
  void abrirModalResumoCaixa();
  void abrirModalFechamentoCompleto();
  void abrirModalSuprimento();
  void abrirModalSangria();
  void abrirModalFinalizarVenda();

  // The held-sales screen shown inside a dialog; until one is given, F7 on an empty cart
  // says so.
  void setFabricaVendasEmEspera(std::function<QWidget*(std::function<void()> fechar)> fabrica) {
    fabricaVendasEmEspera_ = std::move(fabrica);
  }

 private:
  bool telaVisivel() const;
  void foco();
  void som(const QString& evento) const;
  void removerLinha(int indice);
  void limparDeVez();
  std::optional<QString> caixaAbertoId() const;
  void avisar(const QString& titulo, const QString& mensagem) const;

  QPointer<QWidget> tela_;
  CarrinhoDoBalcao* carrinho_;
  QPointer<CaixaProvider> caixa_;
  QPointer<UsuarioProvider> usuarios_;
  QPointer<ConfiguracaoProvider> configuracoes_;
  QPointer<ClienteProvider> clientes_;
  AppStateRegistry* registro_;
  PdvAcoesPortas portas_;
  std::optional<int> selecionada_;
  std::function<QWidget*(std::function<void()>)> fabricaVendasEmEspera_;

  // last key delivery
  int ultimaTecla_ = 0;
  quint64 ultimoTs_ = 0;
  const void* ultimoEvento_ = nullptr;
  bool ultimoResultado_ = false;
  bool temUltima_ = false;
  bool global_ = false;
  QList<QPointer<QWidget>> campos_;
};
