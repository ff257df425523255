#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/fiscal_documento_model.h"
#include "services/fiscal/documento_fiscal_acoes.h"

class AppPageHeader;
class AppOverlayDialog;
class AppButton;
class AppTextField;
class OperationProgressController;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class QComboBox;
class QHBoxLayout;
struct VendaModel;

// The fiscal documents desk: totals by status, the filtered list of NF-e and NFC-e with a
// status pill and a row menu, the detail of the selected document and its actions
// (consultation, cancellation, DANFE, XML, diagnosis and rebuild, transmission), the pending
// queue and number-range voiding. Fixed to model "55" or "65", or for both.
class DocumentosFiscaisScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DocumentosFiscaisScreen)

 public:
  struct Dependencias {
    std::optional<QString> modeloFixo;                  // "55", "65" or none
    std::shared_ptr<const DocumentoFiscalAcoes> acoes;  // empty: the program's own
    // Opens the sale's cancellation (empty: the sale cancellation dialog).
    std::function<void(QWidget* contexto, const VendaModel& venda, std::function<void()> depois)> cancelarVenda;
  };

  explicit DocumentosFiscaisScreen(Dependencias dependencias = {}, QWidget* parent = nullptr);
  ~DocumentosFiscaisScreen() override;

  // ---- state
  const std::optional<QString>& modeloFixo() const { return d_.modeloFixo; }
  const QList<FiscalDocumentoModel>& documentos() const { return documentos_; }
  const std::optional<FiscalDocumentoModel>& documentoSelecionado() const { return selecionado_; }
  bool carregando() const { return carregando_; }
  bool carregandoDetalhe() const { return carregandoDetalhe_; }
  const QMap<QString, qint64>& totais() const { return totais_; }
  const QString& filtroModelo() const { return filtroModelo_; }
  const QString& filtroStatus() const { return filtroStatus_; }
  const QString& chipAtivo() const { return chipAtivo_; }
  const ContextoAcaoFiscal& contexto() const { return contexto_; }
  QString titulo() const;

  // ---- operations
  void carregarDados(bool silencioso = false);
  void selecionarDocumento(const FiscalDocumentoModel& documento);
  void executarAcaoContextual(const FiscalDocumentoModel& documento, const QString& valor);
  void abrirInutilizacaoFaixa(const std::optional<QString>& modelo = std::nullopt,
                              const std::optional<qint64>& numeroInicial = std::nullopt,
                              const std::optional<qint64>& numeroFinal = std::nullopt,
                              const std::optional<QString>& serie = std::nullopt);
  // The company's voidings, each with its procInutNFe to read and save.
  AppOverlayDialog* abrirInutilizacoesRegistradas();
  void aplicarChip(const QString& chave);
  void escolherStatus(const QString& status);
  void escolherModelo(const QString& modelo);
  void definirPeriodo(const std::optional<QDate>& inicio, const std::optional<QDate>& fim);
  void buscar(const QString& texto);
  void limparFiltros();
  void fecharDetalhes();

  // The row menu's entries (value, label) for a document.
  static QList<QPair<QString, QString>> acoesDoMenu(const FiscalDocumentoModel& documento);
  // The pill's label and family ("verde", "ambar", "vermelho", "ardosia", "azul", "cinza").
  static QPair<QString, QString> pill(StatusDocumentoFiscal status, bool contingencia);
  // 44 digits (blanks and dots between them dropped) in 11 groups of 4; anything else as given.
  static QString formatarChaveBlocos(const QString& chave);
  // The long status label of the diagnosis.
  static QString rotuloSituacao(StatusDocumentoFiscal status);

 signals:
  void carregado();         // a load ended (with or without a change)
  void detalheCarregado();  // the selected document was read in full
  void acaoConcluida();     // an action ended and the desk reloaded

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Carga;
  void montar();
  QWidget* montarFiltros();
  void aplicarCarga(const Carga& carga);
  void atualizarTotais();
  void atualizarTabela();
  void atualizarDetalhe();
  void atualizarBotaoFila();
  void atualizarChips();
  QWidget* montarPainel(const FiscalDocumentoModel& doc);
  QWidget* statusPill(StatusDocumentoFiscal status, bool contingencia) const;
  void mostrarMenuLinha(int linha, QWidget* ancora);
  void abrirMaisOpcoes(QWidget* ancora);
  void escolherData(bool inicio);

  // actions
  void consultarSefaz(const FiscalDocumentoModel& documento);
  void solicitarCancelamento(const FiscalDocumentoModel& documento);
  void cancelarSemVenda(const FiscalDocumentoModel& documento, const QString& justificativa);
  void abrirCartaCorrecao(const FiscalDocumentoModel& documento);
  void emitirCartaCorrecao(const FiscalDocumentoModel& documento, const QString& correcao);
  void imprimirDanfe(const FiscalDocumentoModel& documento, bool email = false);
  void downloadXml(const FiscalDocumentoModel& documento);
  // The event as kept: with the authority's registration when there is one.
  void verXmlEvento(const FiscalDocumentoModel& documento, const FiscalDocumentoEventoModel& evento);
  void salvarXmlEvento(const FiscalDocumentoModel& documento, const FiscalDocumentoEventoModel& evento);
  void salvarXml(const QString& xml, const QString& nomeSugerido);
  void abrirDiagnostico(const FiscalDocumentoModel& documento);
  void transmitirDocumento(const FiscalDocumentoModel& documento);
  void dispararEnvioFila();
  void naoDisponivel(const QString& oQue);
  QString ambienteRotulo() const;
  std::shared_ptr<const DocumentoFiscalAcoes> acoes() const;

  Dependencias d_;
  QString filtroModelo_;
  QString filtroStatus_ = QStringLiteral("TODOS");
  QString chipAtivo_ = QStringLiteral("TODAS");
  std::optional<QDateTime> dataInicio_;
  std::optional<QDateTime> dataFim_;
  QString busca_;
  QList<FiscalDocumentoModel> documentos_;
  std::optional<FiscalDocumentoModel> selecionado_;
  bool carregando_ = true;
  bool carregandoDetalhe_ = false;
  QMap<QString, qint64> totais_;
  QHash<QString, QString> cancelamentosDevidos_;
  ContextoAcaoFiscal contexto_;
  int abaDetalhe_ = 1;  // opens on the items tab

  QVBoxLayout* totaisHost_ = nullptr;
  QWidget* totaisWidget_ = nullptr;
  QPointer<AppPageHeader> cabecalho_;
  AppButton* botaoFila_ = nullptr;
  AppTextField* campoBusca_ = nullptr;
  AppButton* botaoInicio_ = nullptr;
  AppButton* botaoFim_ = nullptr;
  QComboBox* seletorModelo_ = nullptr;
  QComboBox* seletorStatus_ = nullptr;
  QList<AppButton*> chips_;
  QStackedWidget* corpo_ = nullptr;
  QTableWidget* tabela_ = nullptr;
  QLabel* vazio_ = nullptr;
  QLabel* rodape_ = nullptr;
  QVBoxLayout* painelHost_ = nullptr;
  QWidget* painel_ = nullptr;
};
