#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

#include "core/database/catalogos/catalogo_importador_service.h"

class AppButton;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTableWidget;

// "Tabela NCM": the local NCM catalogue with its summary cards, a search by code or
// description, chapter and status filters, pages of 50 rows loaded as the list scrolls, the
// details of a code with its approximate taxes, copy, export, and the full update from the
// public nomenclature service followed in a progress modal.
class FiscalNcmScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FiscalNcmScreen)

 public:
  explicit FiscalNcmScreen(QWidget* parent = nullptr);

  void carregarPagina(bool reset = true);
  void carregarMais();
  void copiarCodigoNcm(const NcmModel& ncm);
  void abrirDetalhesNcm(const NcmModel& ncm);
  void exportarListagem();
  void iniciarAtualizacaoCompleta();
  void definirFiltroCapitulo(const QString& valor);
  void definirFiltroStatus(const QString& valor);

  bool carregando() const { return carregando_; }
  bool carregandoMais() const { return carregandoMais_; }
  bool atualizando() const { return atualizando_; }
  const std::optional<QString>& erro() const { return erro_; }
  const QList<NcmModel>& ncms() const { return ncms_; }
  qint64 totalRegistros() const { return totalRegistros_; }
  const QVariantMap& estatisticas() const { return estatisticas_; }
  QString mensagemProgresso() const { return mensagemProgresso_; }
  double progresso() const { return progresso_; }

  static const QList<QPair<QString, QString>>& opcoesCapitulo();

 signals:
  void paginaCarregada();
  void atualizacaoTerminada(bool ok);

 private:
  void inicializarDados();
  void recarregarEstatisticas(std::function<void()> depois = {});
  void mostrarLista();
  void atualizarCartoes();
  void abrirModalProgresso();
  void atualizarModalProgresso();
  void baixar();

  QLineEdit* busca_ = nullptr;
  QComboBox* capitulo_ = nullptr;
  QComboBox* status_ = nullptr;
  QStackedWidget* painel_ = nullptr;
  QLabel* mensagemPainel_ = nullptr;
  QLabel* erroPainel_ = nullptr;
  QTableWidget* tabela_ = nullptr;
  QLabel* exibindo_ = nullptr;
  QList<QLabel*> valoresCartoes_;
  QList<QLabel*> subtitulosCartoes_;
  AppButton* atualizar_ = nullptr;
  QDialog* modal_ = nullptr;
  QLabel* modalMensagem_ = nullptr;
  QLabel* modalPercentual_ = nullptr;
  QProgressBar* modalBarra_ = nullptr;

  QList<NcmModel> ncms_;
  bool carregando_ = true;
  bool carregandoMais_ = false;
  bool atualizando_ = false;
  std::optional<QString> erro_;
  qint64 totalRegistros_ = 0;
  QString filtroStatus_ = QStringLiteral("TODOS");
  QString filtroCapitulo_ = QStringLiteral("TODOS");
  QVariantMap estatisticas_;
  QString mensagemProgresso_;
  double progresso_ = 0.0;
  int geracao_ = 0;  // a load answered after a newer one started is dropped
};
