#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/navigation/app_leave_guard.h"
#include "screens/fiscal/nfe_emissao_estado.h"
#include "screens/fiscal/pagina_sobreposta.h"

class AppButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

struct NfeEmissaoParametros {
  std::optional<VendaModel> venda;
  std::optional<FiscalDocumentoModel> documentoOrigem;
  bool isDerivada = false;
};

// The NF-e (model 55) emission page: standalone, for a sale, or linked to the sale's NFC-e.
// Left with work nobody kept (typed since it loaded, its last draft or its authorisation), it
// asks first, whichever way it is left: Escape, its back button, the navigation.
class NfeEmissaoDialog : public QWidget, public PaginaComVolta, public AppLeaveGuard {
  Q_OBJECT

 public:
  using Parametros = NfeEmissaoParametros;

  // Opens the page over the window of `contexto`; `aoFechar` runs when it closes.
  static void show(QWidget* contexto, Parametros parametros = {}, std::function<void()> aoFechar = {});
  using QWidget::show;

  NfeEmissaoDialog(Parametros parametros, std::function<void()> fechar, QWidget* parent = nullptr,
                   NfeEmissaoLeituras leituras = NfeEmissaoLeituras::doBanco());
  ~NfeEmissaoDialog() override;

  NfeEmissaoEstado& estado() { return estado_; }
  const NfeEmissaoEstado& estado() const { return estado_; }
  bool carregando() const { return carregando_; }
  bool emitindo() const { return emitindo_; }

  // The page's actions (also reached from its buttons and menu).
  void emitirNfe();
  void salvarRascunho();
  void visualizarDanfe(const std::optional<FiscalDocumentoModel>& doc = std::nullopt);
  void importarXml();
  void importarXmlDe(const QString& caminho);
  void importarDoPedido();
  void salvarComoXml();
  void abrirConfiguracoesFiscais();
  void limparItens();
  void adicionarItemManualmente();
  // `novo`: the line was added for this form, and goes again when the form is cancelled
  void abrirFormularioItem(int posicao, bool novo = false);
  void abrirBuscaCliente();
  void abrirNovoCliente();
  void selecionarCliente(const ClienteModel& c);
  void adicionarProduto(const ProdutoModel& p);
  void removerItem(int posicao);
  // Rebuilds the whole page from the state.
  void redesenhar();

  bool wouldLoseWork() const override;
  void askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) override;
  // Escape and the back button: at once, or after the question when work would be lost.
  void voltarDaPagina() override;

  // Suggestions of the recipient search and the product search, in list order.
  QList<ClienteModel> sugestoesClientes(const QString& texto) const;
  QList<ProdutoModel> sugestoesProdutos(const QString& texto) const;

 signals:
  void carregado();
  void emissaoConcluida();
  void rascunhoSalvo();
  void importacaoConcluida();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void carregarDadosIniciais();
  void executarEmissao(NfeEmissaoPedido pedido);
  void exibirSucessoAutorizacao(const ResultadoEmissaoDocumentoFiscal& r);
  void exibirAvisoProcessamento(const ResultadoEmissaoDocumentoFiscal& r);
  // A popup of the page gives the keys back to the page when it closes.
  void devolverTeclasAoFechar(QDialog* popup);
  void exibirFalhaEmissao(const ResultadoEmissaoDocumentoFiscal& r);
  void atualizarTotais();
  // The number columns as wide as their caption and figures need, in the fonts they are drawn with.
  void ajustarColunasDaTabela();

  QWidget* montarBarra();
  QWidget* montarAvisoDerivada();
  QWidget* montarDadosDaNota();
  QWidget* montarItens();
  QWidget* montarInfoComplementares();
  QWidget* montarDestinatario();
  QWidget* montarResumo();
  QWidget* montarTabela();

  Parametros parametros_;
  std::function<void()> fechar_;
  NfeEmissaoLeituras leituras_;
  NfeEmissaoEstado estado_;
  bool carregando_ = true;
  bool emitindo_ = false;
  bool duasColunas_ = true;
  // the page's edits as last kept (loaded, saved as a draft, authorised)
  QString retratoGuardado_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* resumoHost_ = nullptr;
  QLabel* rodapeTotal_ = nullptr;
  QTableWidget* tabela_ = nullptr;
  QPointer<AppButton> botaoEmitir_;
};
