#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/cliente_model.h"
#include "models/produto_model.h"
#include "services/pdv/pdv_entrada.h"
#include "services/pdv/tela_descanso_service.h"
#include "services/produtos/produto_busca_inteligente_service.h"

struct PDVItemCart;

class AppButton;
class AppElidedLabel;
class AppScreenShortcuts;
class CaixaProvider;
class ConfiguracaoProvider;
class FilialProvider;
class PDVProvider;
class PdvCartTable;
class PdvSugestoesLista;
class ProdutoProvider;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QTimer;
class UsuarioProvider;

// The counter screen: the code field and its road into the cart, the cart table, the
// totals and the footer of function keys. The sale itself lives in PDVProvider.
class Clock;
class TelaDescansoOverlay;

class PDVScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PDVScreen)

 public:
  struct Dependencias {
    PDVProvider* pdv = nullptr;  // required
    CaixaProvider* caixa = nullptr;
    ConfiguracaoProvider* configuracao = nullptr;
    UsuarioProvider* usuarios = nullptr;
    ProdutoProvider* produtos = nullptr;
    FilialProvider* filiais = nullptr;
    // What a submitted code names; default: the catalogue of the process-wide database.
    std::function<ResolucaoCodigoPdv(const QString& termo)> resolverCodigo;
    // The suggestion search (at most 25 hits); default: the smart search.
    std::function<QList<ProdutoBuscaItem>(const QString& termo)> buscarSugestoes;
    // Sounds; default: the counter's sound service.
    std::function<void(const QString& evento)> tocarEvento;
    std::function<void(const QString& tipo)> tocarErroLeitura;
    // Runs the start-up sequence (cash session, draft, customer, held sales) when first shown.
    bool iniciarAoExibir = true;
    // Idle screen: its campaigns (default: the service's) and its clock (default: the wall clock).
    std::function<QList<CampanhaPropagandaModel>()> campanhasDescanso;
    const Clock* relogio = nullptr;
    // Unresolved electronic payments at start-up: their re-examination, started without
    // waiting (default: the tracking service), and how many await reconciliation and how many
    // of them are approvals to refund (default: the attempts' table, read on a worker).
    std::function<void()> reconciliarPagamentos;
    std::function<std::pair<int, int>()> contarPagamentosPendentes;
  };

  // The actions of the function keys and buttons that belong to the counter's action set;
  // an absent one tells the cashier it is not available on this terminal.
  struct Acoes {
    std::function<void()> buscarCliente;              // F3
    std::function<void()> removerItemSelecionado;     // F5, bin buttons
    std::function<void()> abrirDesconto;              // F6
    std::function<void()> vendasEmEsperaOuSuspender;  // F7
    std::function<void()> sangria;                    // F8
    std::function<void()> suprimento;                 // F9
    std::function<void()> finalizarVenda;             // F10, Enter on an empty code field
    std::function<void()> resumoCaixa;                // F11
    // a scan with no open cash session; `fechou` runs once the opening is over, opened or not
    std::function<void(std::function<void()> fechou)> abrirCaixa;
    std::function<void()> abrirGaveta;              // F12
    std::function<void()> confirmarLimparCarrinho;  // Esc
    std::function<void()> identificacaoNfce;        // "CPF na Nota"
    // F2: the product search dialog; answers the chosen product or none.
    std::function<void(const QString& consultaInicial, std::function<void(std::optional<ProdutoBuscaItem>)> escolhido)>
        pesquisarProduto;
    // Weighing at the counter: `adicionar` takes the weight and answers whether it was added;
    // `fechou` runs when the dialog has closed.
    std::function<void(const ProdutoModel& produto, std::function<bool(double peso)> adicionar,
                       std::function<void()> fechou)>
        pesarProduto;
    // The status chips of the header (scale, fiscal), rebuilt at each drawing.
    std::function<QList<QWidget*>()> chipsDeStatus;
  };

  PDVScreen(std::function<void()> aoSair, Dependencias deps, QWidget* parent = nullptr);
  ~PDVScreen() override;

  void setAcoes(Acoes acoes);
  const Acoes& acoes() const { return acoes_; }
  PDVProvider* pdv() const { return deps_.pdv; }
  QWidget* areaDeStatus() const { return areaStatus_; }
  void redesenharChips();

  // --- item entry ---
  // A code from the field or the scanner: queued, the same code within 80 ms taken once.
  void submeterCodigo(const QString& texto);
  // Every road into the cart ends here after its checks; weighs when the product asks.
  void processarAdicionarProduto(const ProdutoModel& produto, double quantidade,
                                 const std::optional<ProdutoEmbalagemModel>& embalagem = std::nullopt,
                                 bool veioDeEtiquetaBalanca = false, bool veioDePesquisaManual = false,
                                 std::optional<qint64> precoEtiqueta = std::nullopt);
  // A product chosen in the search dialog: the same checks as a scanned one.
  void incluirEscolhaDaPesquisa(const ProdutoBuscaItem& hit);
  void adicionarItemDaBusca(const ProdutoBuscaItem& hit);
  bool validarQuantidadeParaInclusao(const ProdutoModel& produto, double quantidade);
  double quantidadeAtual() const;
  void requestBarcodeFocus();
  void resetQuantidade();
  void focarQuantidade();
  void abrirModalQuantidade();
  void abrirModalPesquisa(const QString& consultaInicial = {});
  void autoSalvarVenda();

  // --- selection ---
  std::optional<int> linhaSelecionada() const;
  void setLinhaSelecionada(std::optional<int> indiceCarrinho);
  std::optional<ClienteModel> clienteSelecionado() const { return clienteSelecionado_; }
  void redefinirClientePadrao();
  // the cart kept its customer: the field shows it again and says why
  void recusarCliente();
  // The customer selected on the screen and the text of the customer field.
  void mostrarCliente(const std::optional<ClienteModel>& cliente, const QString& texto);

  QLineEdit* campoCodigo() const { return campoCodigo_; }
  TelaDescansoOverlay* telaDescanso() const { return telaDescanso_; }
  QLineEdit* campoQuantidade() const { return campoQuantidade_; }
  QLineEdit* campoCliente() const { return campoCliente_; }
  PdvCartTable* tabela() const { return tabela_; }
  PdvSugestoesLista* sugestoes() const { return sugestoes_; }
  bool sugestoesAbertas() const;

 signals:
  // The start-up sequence has run (tests wait for it).
  void iniciada();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void construir();
  QWidget* construirCabecalho();
  QWidget* construirColunaEsquerda();
  QWidget* construirColunaDireita();
  QWidget* construirRodape();
  void instalarAtalhos();
  void iniciar();
  void verificarPendenciasEstornoFinanceiro();
  void redesenhar();
  void posicionarSugestoes();

  bool tratarTeclaCodigo(class QKeyEvent* e);
  bool tratarTeclaQuantidade(QKeyEvent* e);
  void aoMudarTextoCodigo(const QString& texto);
  void aoMudarTextoCliente(const QString& texto);
  void executarBuscaSugestoes(const QString& texto);
  void abrirSugestoes(const QList<ProdutoBuscaItem>& hits);
  void fecharSugestoes();
  void moverDestaque(int novo, bool saltar);
  void processarFila();
  void processarCodigoIndividual(const QString& codigo);
  void abrirNaoEncontrado(const QString& codigo, const QString& titulo);
  void sanitizarQuantidade();
  bool permiteAlterarQuantidade() const;
  void mostrarRecusa(const RecusaInclusao& recusa);
  // the cart refused the item (its rules or the user's rights): the refusal it gave
  void recusarInclusao();
  void tocar(const QString& evento) const;
  void executar(const std::function<void()>& acao, const QString& nome);
  // No line goes in while no cash session is open: the cashier is asked to open one, as
  // F10 does, and the code stays in its field.
  bool caixaProntoParaVender(const QString& codigo = {});
  bool aguardaCaixaComAEscolha(const ProdutoBuscaItem& hit);
  // The sale belongs to the open session, and to none while none is open.
  void seguirSessaoDeCaixa();
  void descartarCodigoAguardandoCaixa();
  void alternarTelaCheia();

  std::function<void()> aoSair_;
  Dependencias deps_;
  Acoes acoes_;
  AppScreenShortcuts* atalhos_ = nullptr;

  QLineEdit* campoCodigo_ = nullptr;
  TelaDescansoOverlay* telaDescanso_ = nullptr;
  QLineEdit* campoQuantidade_ = nullptr;
  QLineEdit* campoCliente_ = nullptr;
  PdvCartTable* tabela_ = nullptr;
  PdvSugestoesLista* sugestoes_ = nullptr;
  QWidget* colunaEsquerda_ = nullptr;
  QWidget* colunaDireita_ = nullptr;
  QBoxLayout* corpo_ = nullptr;
  QWidget* linhaEntrada_ = nullptr;
  QLabel* buscandoIndicador_ = nullptr;

  // header and figures
  AppButton* botaoSair_ = nullptr;
  AppButton* botaoEspera_ = nullptr;
  AppButton* botaoCaixa_ = nullptr;
  AppButton* botaoTelaCheia_ = nullptr;
  QLabel* relogio_ = nullptr;
  AppElidedLabel* usuarioNome_ = nullptr;
  AppElidedLabel* usuarioCargo_ = nullptr;
  QLabel* usuarioIniciais_ = nullptr;
  AppButton* botaoLimparCliente_ = nullptr;
  AppButton* botaoCpf_ = nullptr;
  QLabel* tituloItens_ = nullptr;
  QLabel* statItens_ = nullptr;
  QLabel* statQuantidade_ = nullptr;
  QLabel* statPromocao_ = nullptr;
  QLabel* statEconomia_ = nullptr;
  QLabel* logoLoja_ = nullptr;
  QWidget* cartaoTotal_ = nullptr;
  QLabel* totalVenda_ = nullptr;
  QLabel* totalLegenda_ = nullptr;
  QLabel* resumoSubtotal_ = nullptr;
  QLabel* resumoPromocao_ = nullptr;
  QLabel* resumoAtacado_ = nullptr;
  QLabel* resumoAcrescimo_ = nullptr;
  QLabel* resumoEconomizado_ = nullptr;
  QLabel* resumoAPagar_ = nullptr;
  AppButton* botaoFinalizar_ = nullptr;
  QLabel* linhaCaixa_ = nullptr;
  QTimer* relogioTimer_ = nullptr;
  QTimer* sugestaoTimer_ = nullptr;

  std::optional<ClienteModel> clienteSelecionado_;
  QStringList fila_;
  bool filaRodando_ = false;
  QString ultimoCodigo_;
  // a code scanned while the cash was closed: it goes in once the cash opens
  QString codigoAguardandoCaixa_;
  QElapsedTimer ultimoCodigoEm_;
  int geracaoBusca_ = 0;
  bool iniciou_ = false;
  bool telaCheia_ = false;
  QWidget* areaStatus_ = nullptr;
};

// The "Quantidade total" card: "3 unidades", "1,493 kg", "2 unidades + 0,5 kg".
QString pdvTextoQuantidadeTotal(const QList<PDVItemCart>& linhas);

// The user's initials for the header chip: MA for Maria, MS for Maria Souza Lima, AD when empty.
QString pdvIniciaisUsuario(const QString& nome);
