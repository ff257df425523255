#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/navigation/app_leave_guard.h"
#include "models/cliente_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/nfse_dps_model.h"
#include "models/nfse_model.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "services/nfse/nfse_service.h"

class AppButton;
class AppDropdown;
class AppTextField;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// One row of the emission page's log; never stored.
struct NfseLogItem {
  QDateTime dataHora;
  QString status;
  QString codigo;
  QString mensagem;
  QColor cor;
};

// The service taker as the page holds it: the texts shown.
struct NfseTomadorValores {
  QString busca;
  QString tipoPessoa = QStringLiteral("Física");
  QString cpfCnpj;
  QString inscricaoMunicipal;
  QString nome;
  QString telefone;
  QString email;
  QString cep;
  QString uf;
  QString cidade;
  QString logradouro;
  QString numero;
  QString bairro;
  QString complemento;
  QString ibge;
};

// What the emission run reads of the page.
struct NfseEmissaoFormulario {
  NfseTomadorValores tomador;
  QString prestadorIm;
  QString codigoLc116;
  QString descricao;
  QString valorServico;
  QString desconto = QStringLiteral("0,00");
  QString aliquotaIss = QStringLiteral("5,00");
  QString regimeEspecial = QStringLiteral("6 - Microempresa ou EPP (Simples Nacional)");
  QString ambiente = QStringLiteral("Homologação");
};

struct Lc116Item {
  QString codigo;
  QString subitem;
  QString descricao;
};

// "Nova NFS-e": one service invoice issued by hand. The taker card (picker, taker-data modal
// with the postal-code look-up), the service, values, fiscal and emission cards, the log and
// result tabs, and the emission on a worker. Left with work nobody kept (typed since it loaded
// or was cleared, not authorised) it asks first: Escape, "Voltar", "Cancelar", the navigation.
class NfseEmissaoDialog : public QWidget, public PaginaComVolta, public AppLeaveGuard {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NfseEmissaoDialog)

 public:
  explicit NfseEmissaoDialog(std::function<void()> fechar = {}, QWidget* parent = nullptr);
  ~NfseEmissaoDialog() override;

  // Opens the page over the window of `contexto`; `aoFechar` gets the last emission result.
  static void show(QWidget* contexto, std::function<void(std::optional<NFSeEmissaoResultadoGeral>)> aoFechar = {});
  using QWidget::show;

  // Money as typed ("1.234,56"); 0 when it is not a number.
  static double lerValor(const QString& texto);
  // A rate only turns "," into "."; 5 when it is not a number.
  static double lerAliquota(const QString& texto);
  // Two decimals, a decimal comma, no thousands separator.
  static QString formatarDecimal(double valor);
  static QString formatarCodTribNac(const QString& codigo);
  // The first "E" + 3 to 5 digits of a line, upper-cased; empty when none.
  static QString codigoDaLinha(const QString& linha);
  static const QList<Lc116Item>& catalogoLc116();
  static QList<Lc116Item> filtrarLc116(const QString& busca);
  // The taker values a customer gives; the UF stays `ufAnterior` when it has none.
  static NfseTomadorValores tomadorDoCliente(const ClienteModel& c, const QString& ufAnterior);
  // The DPS of the form; fails (runtime_error) when the company's municipality is not 7 digits.
  static NfseDpsModel montarDps(const NfseEmissaoFormulario& f, const EmpresaModel& empresa,
                                const std::optional<EmpresaFiscalConfigModel>& config, const QDate& hoje);
  // The first missing mandatory field's warning, none when the form may be sent.
  static std::optional<QString> campoFaltando(const NfseEmissaoFormulario& f);

  NfseEmissaoFormulario formulario() const;
  const QList<NfseLogItem>& log() const { return log_; }
  bool carregando() const { return carregando_; }
  bool transmitindo() const { return transmitindo_; }
  const std::optional<NFSeEmissaoResultadoGeral>& ultimoResultado() const { return resultado_; }
  const std::optional<NfseModel>& nfseAutorizada() const { return nfse_; }
  const QString& xmlTexto() const { return xml_; }
  const NfseTomadorValores& tomador() const { return tomador_; }
  QTabWidget* abas() const { return abas_; }
  // A field of the page by name ("codigoLc116", "descricao", "valorServico", "desconto",
  // "aliquotaIss", "baseCalculo", "valorIss", "ambiente", "regimeEspecial", "observacoes").
  QWidget* campo(const QString& nome) const;

  void selecionarCliente(const ClienteModel& cliente);
  void limparTomador();
  void limparFormulario();
  void recalcularImpostos();
  // `termo`: what was typed on the taker field, the picker's search to start with.
  void abrirBuscaCliente(const QString& termo = {});
  void abrirEdicaoTomador();
  void abrirBuscaLc116();
  void emitirNfse();
  void adicionarLog(const QColor& cor, const QString& mensagem, const QString& status,
                    const QString& codigo = QStringLiteral("-"));
  // Closes the page at once, handing back the last result.
  void fechar();
  // Escape, "Voltar" and "Cancelar": at once, or after the question when work would be lost.
  void voltarDaPagina() override;
  bool wouldLoseWork() const override;
  void askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) override;
  // What the user edits on the page (the taker, every field, the e-mail choice) as one text:
  // equal texts hold the same work.
  QString retratoDaEdicao() const;

 signals:
  void carregado();
  void emissaoConcluida(bool sucesso);
  void cepConsultado();

 private:
  void construir();
  void carregarDadosIniciais();
  void atualizarTomador();
  void atualizarLog();
  void atualizarResultado();
  void atualizarRodape();
  void consultarCep(QWidget* modal);
  void concluirEmissao(NFSeEmissaoResultadoGeral r, std::exception_ptr erro, NfseDpsModel dps, bool enviarEmail,
                       const QString& email, const QString& ambiente);

  std::function<void()> fechar_;
  bool fechado_ = false;
  bool carregando_ = true;
  bool transmitindo_ = false;
  std::optional<EmpresaModel> empresa_;
  std::optional<EmpresaFiscalConfigModel> config_;
  QString prestadorIm_;
  NfseTomadorValores tomador_;
  QList<NfseLogItem> log_;
  std::optional<NFSeEmissaoResultadoGeral> resultado_;
  // what closing hands back: clearing the form does not take it away
  std::optional<NFSeEmissaoResultadoGeral> recebido_;
  std::optional<NfseDpsModel> dps_;
  std::optional<NfseModel> nfse_;
  QString xml_;
  bool enviarEmail_ = false;
  // the page's edits as last kept (loaded, cleared, authorised), and as sent to the authority
  QString retratoGuardado_;
  QString retratoEnviado_;

  QStackedWidget* pilha_ = nullptr;
  QVBoxLayout* tomadorResumo_ = nullptr;
  AppTextField* buscaTomador_ = nullptr;
  QTabWidget* abas_ = nullptr;
  QVBoxLayout* logLayout_ = nullptr;
  QLabel* xmlView_ = nullptr;
  QLabel* eventos_ = nullptr;
  QLabel* statusEmail_ = nullptr;
  AppTextField* emailDestino_ = nullptr;
  QList<AppButton*> botoesXml_;
  AppButton* imprimir_ = nullptr;
  AppButton* reenviar_ = nullptr;
  AppButton* limpar_ = nullptr;
  AppButton* cancelar_ = nullptr;
  AppButton* emitir_ = nullptr;
  // the authorised NFS-e of this page, in the footer until the user starts a new one or leaves
  QLabel* resultadoFixo_ = nullptr;
  QLabel* contadorObs_ = nullptr;
  QList<QPair<QString, QPointer<QWidget>>> campos_;
};
