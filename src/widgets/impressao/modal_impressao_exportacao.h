#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/caixa_model.h"
#include "models/devolucao_venda_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "models/movimentacao_caixa_model.h"
#include "models/nfse_dps_model.h"
#include "models/nfse_model.h"
#include "models/venda_model.h"
#include "platform/impressoras/impressora_backend.h"
#include "services/fiscal/danfe/nfse_danfse_service.h"
#include "services/printing/configuracao_impressao.h"
#include "services/printing/print_layout_service.h"
#include "services/printing/reimpressao.h"

class AppButton;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// The outputs of the print and export dialog, in the order of its cards.
enum class TipoOpcaoImpressao { termica, a4, pdf, excel, email };

// One document as the dialog shows it: its thermal text, its table form (for A4, PDF,
// spreadsheet and e-mail), and what the opener offers. The dialog only reads it.
struct DocumentoImpressao {
  QString titulo;
  QString subtitulo;
  QString nomeArquivo;
  std::optional<QString> emailDestinatario;
  std::optional<QString> clienteNome;
  // The document's own A4 print (printer, copies): true when sent. Runs on a worker.
  std::function<bool(const QString& impressora, int copias)> imprimirA4;
  // The document's own PDF: the written file, or nothing (cancelled, no PDF). UI thread.
  std::function<std::optional<QString>()> gerarPdf;
  QStringList colunas;
  LinhasImpressao linhas;
  ResumoTotais resumoTotais;
  std::optional<PrintDocumentContext> contexto;
  std::optional<QString> textoTermico;
  std::optional<QString> qrCodeConteudo;
  std::optional<QList<TipoOpcaoImpressao>> opcoesDisponiveis;
  TipoOpcaoImpressao opcaoInicial = TipoOpcaoImpressao::termica;
  std::optional<QString> aviso;
  bool avisoCritico = false;
};

// The one print and export dialog: thermal receipt, A4, PDF, spreadsheet or e-mail, over
// a dimmed barrier on the calling screen. Every run goes off the UI thread; a run whose
// dialog was closed ends silently. The openers build the document of a record and open it.
struct LivroCaixaModel;

class ModalImpressaoExportacao : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalImpressaoExportacao)

 public:
  // Opens the dialog over `tela`; returns it (it deletes itself on close).
  static ModalImpressaoExportacao* abrir(QWidget* tela, DocumentoImpressao documento);

  // ---- openers: they read what the record needs off the UI thread, then open the dialog
  // unless the calling screen has gone meanwhile. A print again (`reimpressao`) first asks
  // the user's right for it there; a refusal is shown instead of the dialog.
  // The guard's refusal in `erro`, shown over `tela`: false when `erro` is another failure.
  static bool mostrarRecusa(QWidget* tela, const std::exception_ptr& erro);
  static void abrirParaVenda(QWidget* tela, const VendaModel& venda, Reimpressao reimpressao,
                             const std::optional<QString>& nomeOperador = std::nullopt);
  static void abrirParaComprovanteFiado(QWidget* tela, const QList<VendaItemModel>& itens,
                                        const QList<VendaPagamentoModel>& pagamentos, const VendaModel& venda,
                                        std::optional<Reimpressao> reimpressao);
  static void abrirParaDevolucao(QWidget* tela, const DevolucaoVendaModel& devolucao,
                                 const std::optional<QString>& clienteNome = std::nullopt,
                                 const std::optional<QString>& operadorNome = std::nullopt);
  static void abrirParaCaixa(QWidget* tela, const CaixaModel& caixa, const QList<MovimentacaoCaixaModel>& movimentacoes,
                             const std::optional<QString>& operadorNome);
  // The receipt of one cash-book entry.
  static void abrirParaLivroCaixa(QWidget* tela, const LivroCaixaModel& lancamento);
  static void abrirParaListagem(QWidget* tela, const QStringList& colunas, const LinhasImpressao& linhas,
                                const QString& nomeArquivo, const ResumoTotais& totais, const QString& titulo);
  // The DANFE of an NF-e or NFC-e; without an initial option: A4 for an NF-e, thermal for an NFC-e.
  static void abrirParaDocumentoFiscal(QWidget* tela, const FiscalDocumentoModel& documento,
                                       const EmpresaModel& empresa, std::optional<Reimpressao> reimpressao,
                                       const std::optional<EmpresaFiscalConfigModel>& fiscalConfig = std::nullopt,
                                       std::optional<TipoOpcaoImpressao> opcaoInicial = std::nullopt);

  // The DANFSe of an NFS-e: A4 first, thermal, PDF and e-mail; the stored PDF when there is
  // one, else one made for the run (not stored).
  static void abrirParaNfse(QWidget* tela, const NfseDpsModel& dps, const EmpresaModel& empresa,
                            const NfseModel& nfse);

  // ---- the document builders behind the openers (no database, no widgets), for tests
  struct Construcao {
    DocumentoImpressao documento;
    QString nomeArquivoContexto;
    QString tituloContexto;
    PrintContextResolver::Opcoes opcoesContexto;
  };
  static Construcao construirVenda(const VendaModel& venda, const std::optional<QString>& nomeOperador,
                                   const ConfiguracaoImpressao& config);
  static Construcao construirComprovanteFiado(const QList<VendaItemModel>& itens,
                                              const QList<VendaPagamentoModel>& pagamentos, const VendaModel& venda,
                                              const ConfiguracaoImpressao& config, const QDateTime& agora);
  static Construcao construirDevolucao(const DevolucaoVendaModel& devolucao, const std::optional<QString>& clienteNome,
                                       const std::optional<QString>& operadorNome, const ConfiguracaoImpressao& config);
  static Construcao construirLivroCaixa(const LivroCaixaModel& lancamento);
  static Construcao construirCaixa(const CaixaModel& caixa, const QList<MovimentacaoCaixaModel>& movimentacoes,
                                   const std::optional<QString>& operadorNome, const ConfiguracaoImpressao& config,
                                   const QDateTime& agora);

  // The DANFE's document with the records it needs already read. `operador`: the operator
  // as the heading shows it; `wide`: the 44-column receipt.
  static DocumentoImpressao construirDocumentoFiscal(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                                     const std::optional<EmpresaFiscalConfigModel>& fiscalConfig,
                                                     std::optional<TipoOpcaoImpressao> opcaoInicial,
                                                     const ConfiguracaoImpressao& config, const QString& operador);

  // The DANFSe's document with the settings already read.
  static DocumentoImpressao construirNfse(const NfseDpsModel& dps, const EmpresaModel& empresa, const NfseModel& nfse,
                                          const ConfiguracaoImpressao& config,
                                          const ConfiguracaoDanfse& configDanfse);

  // The thermal text as the preview shows it (markup removed) and the QR content it shows.
  static QString textoPrevia(const QString& textoTermico);
  static std::optional<QString> conteudoQrPrevia(const QString& textoTermico,
                                                 const std::optional<QString>& qrCodeConteudo);
  // The offered options in card order.
  static QList<TipoOpcaoImpressao> opcoesValidas(const DocumentoImpressao& documento);

  ~ModalImpressaoExportacao() override;

  const DocumentoImpressao& documento() const { return documento_; }
  TipoOpcaoImpressao opcaoSelecionada() const { return opcao_; }
  void selecionar(TipoOpcaoImpressao opcao);
  int copias() const { return copias_; }
  QStringList impressoras() const { return impressoras_; }
  std::optional<QString> impressoraSelecionada() const { return impressoraSelecionada_; }
  bool processando() const { return processando_; }
  // Runs the selected option (as the main button does).
  void executarAcao();
  // The thermal preview over the dialog.
  AppOverlayDialog* mostrarPreviaCupomTermico();

  // the entry when this computer's printers cannot be listed
  static inline const QString kPadraoSistema = ImpressoraBackend::nomePadraoSistema();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ModalImpressaoExportacao(QWidget* tela, DocumentoImpressao documento);
  void montar();
  void carregarImpressoras();
  void redesenharOpcoes();
  void redesenharInferior();
  void atualizarBotaoPrincipal();
  void definirCopias(int n);
  void fechar();
  bool aberto() const { return !fechado_; }
  QString textoBotaoPrincipal() const;
  void iniciarProcessamento(const QString& mensagem);
  void pararProcessamento();
  // The PDF step of a4, pdf and email: `pronto` gets the written file or nothing.
  void passoPdf(std::function<void(std::optional<QString>)> pronto);
  void falha(const QString& erro);
  void sucessoArquivo(const QString& titulo, const QString& caminho);

  QPointer<QWidget> tela_;
  DocumentoImpressao documento_;
  TipoOpcaoImpressao opcao_;
  QStringList impressoras_{kPadraoSistema};
  std::optional<QString> impressoraSelecionada_;
  int copias_ = 1;
  QString paginas_ = QStringLiteral("Todas as páginas");
  bool processando_ = false;
  bool fechado_ = false;

  QList<QFrame*> cartoes_;
  QStackedWidget* inferior_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* assunto_ = nullptr;
  QString corpo_;
  QComboBox* impressora_ = nullptr;
  QFrame* stepper_ = nullptr;
  QLabel* copiasRotulo_ = nullptr;
  AppButton* menos_ = nullptr;
  AppButton* mais_ = nullptr;
  QWidget* previaLinha_ = nullptr;
  QWidget* paginasLinha_ = nullptr;
  AppButton* principal_ = nullptr;
};
