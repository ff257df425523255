#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/cliente_model.h"
#include "models/forma_pagamento_model.h"
#include "models/restaurante/restaurante_models.h"
#include "models/venda_model.h"
#include "screens/pdv/checkout/pagamento_integrado_dialog.h"
#include "services/checkout/pos_venda.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/restaurante/restaurante_atendimento.h"

class AppButton;
class AppCurrencyField;
class CaixaProvider;
class ClienteProvider;
class ConfiguracaoProvider;
class Database;
class FormaPagamentoProvider;
class QLabel;
class QVBoxLayout;
class UsuarioProvider;

// Receives the account of one table or comanda: payment lines (cash with change, card and
// PIX charged on an integrated machine, on-account with a registered customer), then the
// sale through the restaurant's closing, the TEF confirmations, the NFC-e with its steps
// and the receipts. Answers true once the sale is written.
class FechamentoMesaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FechamentoMesaDialog)

 public:
  enum class SaidaComAprovadas { voltar, manter, estornar };

  struct Entrada {
    std::optional<RestauranteMesaModel> mesa;
    std::optional<RestauranteComandaModel> comanda;
    std::shared_ptr<Database> database;  // none: the process-wide one
    QString empresaId;                   // the restaurant's rows
    double percentualTaxaServico = 10.0;
    // the house setting and the comanda's own switch: where the closing starts
    bool aplicarTaxaServico = true;
  };

  // What the dialog reads and the steps it hands off; every empty member is the program's own.
  struct Portas {
    QPointer<FormaPagamentoProvider> formas;
    QPointer<CaixaProvider> caixa;
    QPointer<ConfiguracaoProvider> configuracoes;
    QPointer<UsuarioProvider> usuarios;
    QPointer<ClienteProvider> clientes;
    std::function<bool()> emitirNfce;  // the main company's fiscal settings
    std::function<QList<PagamentoTerminalModel>(const QString& tipo)> terminaisCompativeis;
    PagamentoIntegradoDialog::Portas portasCartao;
    // blocking, on a worker: the provider's answer to a reversal
    std::function<PagamentoTransacaoModel(const PagamentoTransacaoModel&)> estornar;
    std::function<void(const QString& pergunta, std::function<void(bool)>)> confirmarEstorno;
    std::function<void(std::function<void(std::optional<ClienteModel>)>)> selecionarCliente;
    std::function<void(std::function<void(std::optional<QString>)>)> solicitarDocumento;
    // blocking, on a worker
    std::function<void(const PosVendaPedido&)> confirmarTef;
    std::function<ResultadoEmissaoDocumentoFiscal(const VendaModel&, const OpcoesEmissaoNfce&)> emitirDocumento;
    std::function<void(const PosVendaPedido&)> imprimir;
    // leaving with an approved card or PIX line: back to the form, keep them, or reverse them
    std::function<void(const QString& pergunta, std::function<void(SaidaComAprovadas)>)> perguntarSaida;
  };

  FechamentoMesaDialog(QWidget* context, Entrada entrada, Portas portas, std::function<void(bool)> concluido);
  ~FechamentoMesaDialog() override;

  // The bill split among the people: the shares shown add up to the bill ("R$ 24,48 + R$ 24,47").
  static QString textoDivisao(qint64 totalCentavos, int pessoas);
  // The key that chooses the method at this position of the grid: F1 to F11 in order, passing the
  // dialog's own F5 (conclude) and F9 (customer); none past the ninth.
  static std::optional<int> teclaDaForma(int indice);

  static FechamentoMesaDialog* abrir(QWidget* context, Entrada entrada, Portas portas,
                                     std::function<void(bool)> concluido);

  // state
  bool carregando() const { return carregando_; }
  bool processando() const { return processando_; }
  std::optional<QString> erro() const { return erro_; }
  const std::optional<FechamentoContaResumo>& resumo() const { return resumo_; }
  const QList<RestauranteAtendimento::Parcela>& parcelas() const { return parcelas_; }
  const QList<FormaPagamentoModel>& formas() const { return formas_; }
  std::optional<FormaPagamentoModel> formaSelecionada() const { return formaSelecionada_; }
  std::optional<ClienteModel> cliente() const { return cliente_; }
  bool emitirNfce() const { return emitirNfce_; }
  int etapaFiscal() const { return etapaFiscal_; }
  QString mensagemEtapa() const { return mensagemEtapa_; }
  std::optional<QString> cpfCnpjConsumidor() const { return cpfCnpj_; }
  std::optional<VendaModel> venda() const { return venda_; }
  AppCurrencyField* campoValor() const { return valor_; }

  qint64 totalContaCentavos() const;
  qint64 totalPagoCentavos() const;
  qint64 restanteCentavos() const;
  qint64 trocoTotalCentavos() const;
  // what the lines pay above the total (a total lowered under them); nothing closes while it stands
  qint64 excessoCentavos() const;
  // every dish of the account was cancelled: no sale, the approvals kept on it are refunded (and
  // the table freed) or kept for the party's next orders
  bool nadaACobrar() const;

  // the operations behind the controls
  void selecionarForma(const FormaPagamentoModel& forma);
  void adicionarPagamentoAtual();
  void removerPagamento(int indice);
  void handleCheckoutEnter();
  void definirValorExato();
  void adicionarCedula(qint64 centavos);
  void alternarTaxaServico();
  void alterarPessoas(int delta);
  void abrirSelecaoCliente();
  void processarFinalizacao();

 signals:
  void pronto();
  void linhasMudaram();
  void finalizacaoTerminou();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;

 private:
  void inicializar();
  void carregarResumo();
  void atualizarValor();
  void focarValor();
  void definirErro(const std::optional<QString>& e);
  void reequilibrarLinhas();
  // the account the closing receives, with the orders it now holds
  std::optional<ContaDaCobranca> conta() const;
  // an approval of this account as a payment line
  RestauranteAtendimento::Parcela parcelaDe(const PagamentoTransacaoModel& t) const;
  bool temAprovadas() const;
  void sairComAprovadas();
  void estornarTudoESair();
  void liberarSemCobranca();
  std::optional<QString> mensagemExcesso() const;
  bool clienteValido() const;
  bool caixaAberto() const;
  void adicionarLinha(RestauranteAtendimento::Parcela p);
  void cobrarNaMaquininha(RestauranteAtendimento::Parcela p);
  void iniciarProcessamento();
  void aposVenda(const VendaModel& v);
  void aposFiscal(const VendaModel& v, std::optional<ResultadoEmissaoDocumentoFiscal> r);
  void falhaFinal(const QString& mensagem);
  void fechar(bool fechada);
  QString nomeClienteVenda() const;
  std::shared_ptr<Database> db() const;

  void redesenhar();
  QWidget* formulario();
  QWidget* semCobranca();
  QWidget* emissao();

  Entrada entrada_;
  Portas portas_;
  std::function<void(bool)> concluido_;
  std::optional<FechamentoContaResumo> resumo_;
  QList<FormaPagamentoModel> formas_;
  std::optional<FormaPagamentoModel> formaSelecionada_;
  QList<RestauranteAtendimento::Parcela> parcelas_;
  std::optional<ClienteModel> cliente_;
  bool carregando_ = true;
  bool processando_ = false;
  bool aplicarTaxa_ = true;
  int pessoas_ = 1;
  bool emitirNfce_ = true;
  int etapaFiscal_ = 1;
  QString mensagemEtapa_ = QStringLiteral("Iniciando processamento da venda...");
  std::optional<QString> cpfCnpj_;
  std::optional<QString> erro_;
  std::optional<VendaModel> venda_;
  bool fechado_ = false;
  bool liberando_ = false;
  QString valorTexto_;

  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  QWidget* rodape_ = nullptr;
  // the refusal of the last step, kept above the buttons: never scrolled out of a short screen
  QWidget* aviso_ = nullptr;
  AppCurrencyField* valor_ = nullptr;
};
