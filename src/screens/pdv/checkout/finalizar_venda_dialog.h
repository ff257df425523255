#pragma once

// The checkout: the operator splits the sale's total over payment methods, sees surcharges,
// discounts, the remaining amount and the change, links a customer for on-account payments
// and concludes the sale. Opened by the counter (F10) through FinalizarVendaDialog::abrir.
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "screens/pdv/checkout/pagamento_integrado_dialog.h"
#include "screens/pdv/checkout/pix_mercado_pago_dialog.h"
#include "services/checkout/checkout_estado.h"
#include "services/checkout/checkout_venda_port.h"
#include "services/checkout/liberacao_fiado.h"
#include "services/checkout/pos_venda.h"
#include "services/payments/pagamento_hub_service.h"

class AppButton;
class AppCurrencyField;
class AppTextField;
class CaixaProvider;
class ClienteProvider;
class ConfiguracaoProvider;
class FormaPagamentoProvider;
class PagamentoAcompanhamentoService;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class UsuarioProvider;

// What the checkout reads and the dialogs it opens. Every hook left empty is the real one.
struct CheckoutContexto {
  CheckoutVendaPort* venda = nullptr;  // required; outlives the dialog
  QPointer<FormaPagamentoProvider> formas;
  QPointer<ClienteProvider> clientes;
  QPointer<UsuarioProvider> usuarios;
  QPointer<CaixaProvider> caixa;
  QPointer<ConfiguracaoProvider> configuracoes;
  std::function<void(const QString& evento)> tocarSom;
  std::function<bool()> emitirNfce;  // the company emits NFC-e (its fiscal settings)
  std::function<void(const PosVendaPedido&)> posVenda;
  std::function<void(qint64 valor, std::function<void(bool)>)> confirmarPixManual;
  std::function<void(const DadosLiberacaoFiado&, std::function<void(bool)>)> confirmarLimite;
  std::function<void(const DadosLiberacaoFiado&, std::function<void(std::optional<LiberacaoFiado::Concedida>)>)>
      liberacaoSupervisor;
  std::function<void(std::function<void(std::optional<ClienteModel>)>)> selecionarCliente;
  std::function<void(const QString& atual, std::function<void(std::optional<QString>)>)> solicitarCpf;
  std::function<bool(const QString& empresaId)> pixIntegradoDisponivel;
  std::function<QStringList(const QString& tipo)> terminaisCompativeis;
  std::function<std::optional<TransacaoPagamentoResumo>(const QString& id)> carregarTransacao;
  std::function<LoteReversaoResultado(const QList<TransacaoPagamentoResumo>&, const QString& motivo)> reverterLote;
  // Confirmation before reversing one integrated line.
  std::function<void(const PagamentoItem&, std::function<void(bool)>)> confirmarEstorno;
  // Leave dialog answer ("permanecer", "voltar_venda", "cancelar_tudo").
  std::function<void(const QList<PagamentoItem>&, std::function<void(QString)>)> perguntarSaida;
  // The tracking of payment attempts (null: the process-wide one), the open attempt of a
  // sale, and the ports of the card and PIX charge dialogs.
  PagamentoAcompanhamentoService* acompanhamento = nullptr;
  std::function<std::optional<PagamentoTransacaoModel>(const QString& venda)> transacaoNaoResolvida;
  // The sale's approved attempts no recorded line took (empty: the tracking's table read), and
  // the operator's answer to linking one (empty: a confirmation dialog).
  std::function<QList<PagamentoTransacaoModel>(const QString& venda)> aprovadasSemPagamento;
  std::function<void(const PagamentoTransacaoModel&, std::function<void(bool)>)> oferecerVinculo;
  PagamentoIntegradoDialog::Portas portasCartao;
  ModalPixMercadoPagoDialog::Portas portasPix;
  // Leaving with payments the cashier confirmed (none integrated): true discards them.
  std::function<void(const QList<PagamentoItem>&, std::function<void(bool)>)> confirmarDescartePagamentos;
};

// How the checkout closed: nothing done, left after reversals, or a recorded sale whose
// NFC-e was attempted and neither authorised nor put in contingency.
struct ResultadoCheckout {
  enum class Tipo { nenhum, saiuComEstorno, falhaFiscal };
  Tipo tipo = Tipo::nenhum;
  std::optional<VendaConcluida> venda;
  bool vendaConcluida = false;
  qint64 trocoCentavos = 0;  // the change the cashier hands over, once the sale is recorded
};

class FinalizarVendaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FinalizarVendaDialog)

 public:
  FinalizarVendaDialog(QWidget* context, CheckoutContexto ctx, const QString& clienteTexto,
                       const std::optional<ClienteModel>& cliente,
                       std::function<void(const ResultadoCheckout&)> aoFechar);
  ~FinalizarVendaDialog() override;

  // The counter's entry: opens the checkout over `contexto` and returns at once; `aoFechar`
  // runs once when it closes.
  static FinalizarVendaDialog* abrir(QWidget* contexto, CheckoutContexto ctx, const QString& clienteTexto,
                                     const std::optional<ClienteModel>& cliente,
                                     std::function<void(const ResultadoCheckout&)> aoFechar);

  const CheckoutEstado& estado() const { return estado_; }
  const QList<FormaPagamentoModel>& formasGrid() const { return formasGrid_; }
  const QHash<QString, CheckoutShortcutItem>& atalhos() const { return atalhos_; }
  bool processando() const { return processando_; }
  std::optional<QString> mensagemErro() const { return mensagemErro_; }
  std::optional<QString> cpfNota() const { return cpfNota_; }
  bool emitirNfce() const { return emitirNfce_; }
  AppCurrencyField* campoValor() const { return valor_; }
  AppTextField* campoObservacao() const { return observacao_; }
  AppButton* botaoConcluir() const { return concluir_; }

  void selecionarForma(const FormaPagamentoModel& forma);
  void handleInputEnter();
  void adicionarPagamentoAtual();
  void concluirVenda();
  void removerPagamento(int indice);
  void tentarFecharModal();
  void definirValorExato();
  void alternarProximaForma(int passo);
  bool selecionarFormaPorIndice(int indice);
  // A transaction approved elsewhere becomes a line (once per transaction id).
  void vincularPagamentoAprovado(const TransacaoPagamentoResumo& transacao);
  // Opens the card dialog on an attempt still open; binds it when it comes back approved.
  void acompanharTransacaoPendente(const PagamentoTransacaoModel& t);
  bool dialogoIntegradoAberto() const { return dialogoIntegradoAberto_; }
  bool tratarTecla(QObject* origem, QKeyEvent* evento);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void montar();
  QWidget* montarCabecalho();
  QWidget* montarResumo();
  QWidget* montarColuna1();
  QWidget* montarColuna2();
  QWidget* montarColuna3();
  QWidget* montarRodape();
  QWidget* montarProcessamento();
  void atualizar();
  void atualizarTotais();
  void atualizarListaFormas();
  void atualizarListaPagamentos();
  void atualizarCredito();
  void atualizarProcessamento();
  void recalcularGrade();
  void atualizarInputParaForma();
  void focarValor();
  void definirMensagem(const std::optional<QString>& m);
  void som(const QString& evento) const;
  bool fiadoDaForma(const FormaPagamentoModel& f) const;
  void carregarCreditoCliente(const QString& id);
  void aplicarCliente(const ClienteModel& c);
  void abrirSelecaoCliente(std::function<void(std::optional<ClienteModel>)> depois);
  void solicitarCpfManual();
  DadosLiberacaoFiado dadosLiberacao(qint64 novoFiado) const;
  void liberarFiado(const DadosLiberacaoFiado& dados, std::function<void(std::optional<AutorizacaoFiadoInfo>)> cb);
  void verificarLimiteEntao(qint64 novoFiado, std::function<void()> seguir);
  void adicionarEtapaBase(qint64 digitado);
  void adicionarEtapaIntegrada(PagamentoItem item);
  void anexarPagamento(const PagamentoItem& item, bool aprovado);
  void abrirDialogoIntegrado(
      const PagamentoItem& item,
      const std::function<void(std::function<void(std::optional<PagamentoTransacaoModel>)>)>& abrirDialogo);
  static PagamentoItem comTransacao(PagamentoItem item, const TransacaoPagamentoResumo& t);
  static bool tentativaAberta(PaymentTransactionStatus s);
  // An approved attempt of this sale that none of its lines took: offered to be linked, and
  // true while the operator decides (nothing else may charge or close the sale meanwhile).
  bool oferecerAprovadaSemLinha();
  std::optional<PagamentoTransacaoModel> aprovadaSemLinha();
  void oferecerVinculo(const PagamentoTransacaoModel& t);
  // An attempt of this sale still payable that none of its lines took.
  std::optional<PagamentoTransacaoModel> cobrancaAbertaSemLinha();
  PagamentoAcompanhamentoService& acompanhamento() const;
  PagamentoIntegradoDialog::Portas portasCartao() const;
  void inscreverAcompanhamento();
  void executarConclusao(std::optional<QString> notaLiberacao, qint64 fiado);
  void concluirComVenda(const VendaConcluida& venda, const PedidoFinalizacaoVenda& pedido, qint64 fiado);
  void derrubarLinha(int indice);
  void estornarLinha(const PagamentoItem& linha, const TransacaoPagamentoResumo& t);
  void cancelarComEstorno(const QList<PagamentoItem>& linhas, bool cancelarVenda);
  // The test seam answers at once; the hub on a worker, its answer back here.
  void reverter(const QList<TransacaoPagamentoResumo>& ts, const QString& motivo,
                std::function<void(LoteReversaoResultado)> concluido, std::function<void(QString)> progresso = {});
  void fechar(const ResultadoCheckout& r);
  std::optional<TransacaoPagamentoResumo> transacao(const QString& id) const;

  CheckoutContexto ctx_;
  CheckoutEstado estado_;
  std::function<void(const ResultadoCheckout&)> aoFechar_;
  QList<FormaPagamentoModel> formasGrid_;
  QHash<QString, CheckoutShortcutItem> atalhos_;
  bool processando_ = false;
  bool fechado_ = false;
  bool carregandoCredito_ = false;
  bool dialogoIntegradoAberto_ = false;
  bool oferecendoVinculo_ = false;
  bool emitirNfce_ = true;
  int etapaEmissao_ = 1;
  QString mensagemEmissao_ = QStringLiteral("Processando emissão da NFC-e...");
  std::optional<QString> mensagemErro_;
  std::optional<QString> cpfNota_;

  QStackedWidget* pilha_ = nullptr;
  QLabel* totalVenda_ = nullptr;
  QLabel* qtdItens_ = nullptr;
  QLabel* clienteLbl_ = nullptr;
  QVBoxLayout* listaFormas_ = nullptr;
  QScrollArea* scrollFormas_ = nullptr;
  QScrollArea* scrollPagamentos_ = nullptr;
  AppCurrencyField* valor_ = nullptr;
  AppButton* mais_ = nullptr;
  QWidget* formaBox_ = nullptr;
  QLabel* formaNome_ = nullptr;
  QLabel* formaDesc_ = nullptr;
  QVBoxLayout* credito_ = nullptr;
  QVBoxLayout* listaPagamentos_ = nullptr;
  QVBoxLayout* totais_ = nullptr;
  QWidget* erroBanner_ = nullptr;
  QLabel* erroTexto_ = nullptr;
  AppTextField* observacao_ = nullptr;
  AppButton* concluir_ = nullptr;
  AppButton* voltar_ = nullptr;
  QLabel* procTitulo_ = nullptr;
  QLabel* procSub_ = nullptr;
  QLabel* procStatus_ = nullptr;
  QWidget* procStepper_ = nullptr;
  QList<QLabel*> procPassos_;
};
