#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/dfe_documento_model.h"
#include "models/empresa_model.h"
#include "models/manifestacao_evento_model.h"
#include "models/pre_entrada_model.h"

class AppButton;
class AppDataTable;
class AppFilterDropdown;
class ListActionBar;
class QLabel;
class QTimer;
class QVBoxLayout;
class AppOverlayDialog;

// The purchasing desk of the NF-e issued against the company: the stored DF-e documents
// with their last registered manifestation, the full-XML and goods-receipt badges, counters,
// filters, the on-demand distribution query, the manifestation dialogs and the exports.
class ManifestoDestinatarioScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ManifestoDestinatarioScreen)

 public:
  // What the screen reaches outside itself; tests replace the hand-off to goods receipt and
  // the classification page.
  struct Dependencias {
    std::function<PreEntradaModel(const DfeDocumentoModel&, const EmpresaModel&)> importarNaEntrada;
    std::function<void(QWidget*, const QString& preEntradaId, std::function<void()> aoFechar)> abrirClassificacao;
  };
  explicit ManifestoDestinatarioScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~ManifestoDestinatarioScreen() override;

  static constexpr int kPagina = 50;

  // ---- state the tests read
  const QList<DfeDocumentoModel>& documentos() const { return documentos_; }
  const QStringList& selecao() const { return selecao_; }
  bool producao() const { return producao_; }
  bool carregando() const { return carregando_; }
  bool consultandoSefaz() const { return consultando_; }
  struct Contadores {
    int total = 0, semManifestacao = 0, manifestadas = 0, xmlCompleto = 0, entradas = 0;
  };
  const Contadores& contadores() const { return contadores_; }
  AppDataTable* tabela() const { return tabela_; }
  QString textoAmbiente() const;

  // ---- actions (row index in the loaded list)
  void recarregarNotasEIndicadores(std::function<void()> depois = {});
  void alternarSelecao(int linha);
  void selecionarTodas(bool marcar);
  void definirFiltroManifestacao(const QString& valor);
  void definirFiltroSituacao(const QString& valor);
  void definirBusca(const QString& texto);
  // Screen-local: the company's fiscal configuration is never changed from here.
  void alterarAmbienteFiscal(bool producao);
  void sincronizarComSefazComConfirmacao();
  void executarBuscaSefaz(bool ignorarCooldown, std::function<void()> depois = {});
  void importarParaEntrada(int linha);
  QWidget* abrirDialogManifestacaoIndividual(int linha, TipoEventoManifestacao tipo);
  QWidget* abrirDialogManifestacaoEmLote();
  // The authority's distribution and manifestation take 14 digits only: a company whose CNPJ has
  // letters is told so, in plain words, and nothing is sent. True when it was told.
  bool avisarCnpjAlfanumerico();
  QWidget* abrirModalDetalhes(int linha);
  QWidget* abrirModalOrientacoes();
  QWidget* abrirDialogConfiguracaoAutoSync();
  void baixarXmlIndividual(int linha);
  void exportarLoteXmlZip();
  void exportarListaCsv();

  // ---- cell texts
  static QString rotuloEntrada(const std::optional<StatusPreEntrada>& status);
  static QString formatarNomeEvento(const QString& nome);
  QString rotuloManifestacao(const DfeDocumentoModel& d) const;
  // "Auto-sync: 1.5h" and the like.
  static QString textoBadgeAutoSync(bool emExecucao, bool ativo, int intervaloMinutos);
  // The CSV list's rows (header first), as the list export hands them over.
  QList<QStringList> linhasCsv() const;

 signals:
  void recarregado();

 private:
  struct Carga;
  void construir();
  void buscar(bool reset, std::function<void()> depois = {});
  void aplicarCarga(const Carga& c, bool reset);
  void redesenhar();
  void redesenharCabecalho();
  QList<DfeDocumentoModel> filtrarPorManifestacao(const QList<DfeDocumentoModel>& lote) const;
  void transmitirIndividual(const QString& chave, TipoEventoManifestacao tipo, const QString& justificativa);
  QString ambienteTexto() const { return producao_ ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO"); }

  Dependencias deps_;
  std::optional<EmpresaModel> empresa_;
  bool producao_ = false;
  bool ambienteDefinido_ = false;
  QString busca_;
  QString filtroManifestacao_ = QStringLiteral("TODAS");
  QString filtroSituacao_ = QStringLiteral("TODAS");
  QList<DfeDocumentoModel> documentos_;
  int offset_ = 0;
  bool carregando_ = true;
  bool carregandoMais_ = false;
  bool maisPaginas_ = true;
  bool consultando_ = false;
  QHash<QString, ManifestacaoDestinatarioEventoModel> eventos_;
  QHash<QString, StatusPreEntrada> entradas_;
  QHash<QString, QString> correcoes_;  // key -> the issuer's correction letter in force
  QStringList selecao_;
  Contadores contadores_;
  bool autoSyncAtivo_ = false;
  int autoSyncIntervalo_ = 60;

  QTimer* debounce_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  QVBoxLayout* cabecalho_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  AppButton* botaoAmbiente_ = nullptr;
  AppButton* botaoManifestar_ = nullptr;
  AppButton* botaoSincronizar_ = nullptr;
  AppButton* badgeAutoSync_ = nullptr;
};
