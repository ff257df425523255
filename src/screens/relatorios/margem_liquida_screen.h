/*
 * Declares the net margin screen and the functions it can be given in place of its services. The
 * filters, the last summary and the widgets drawn from it live side by side in the screen, and the
 * accessors expose that state as of the latest redraw.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/categoria_model.h"
#include "screens/relatorios/pagina_relatorio_kit.h"
#include "services/printing/export_service.h"
#include "services/relatorios/margem_liquida_service.h"

class QComboBox;
class QLineEdit;
class TabelaRelatorio;

struct MargemLiquidaScreenDeps {
  // none: the service
  std::function<MargemLiquidaResumoModel(const QString& busca, const std::optional<QString>& categoriaId,
                                         const QDateTime& inicio, const QDateTime& fim, const QString& status)>
      calcular;
  std::function<QList<CategoriaModel>()> categorias;                       // none: the category register
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;  // none: the listing export
  // Today's date, from which a period key is turned into start and end dates.
  std::function<QDate()> hoje;
};

// Each product's real profitability in a period: five key figures, the loss alert, the
// table with its statuses, filters by period, status, category and text, and the export.
class MargemLiquidaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MargemLiquidaScreen)

 public:
  explicit MargemLiquidaScreen(MargemLiquidaScreenDeps deps = {}, QWidget* parent = nullptr);
  ~MargemLiquidaScreen() override;

  void definirPeriodo(const QString& chave);
  // Sets the period like `definirPeriodo` and then reloads, except for "CUSTOM".
  void escolherPeriodo(const QString& chave);
  void setFiltroRentabilidade(const QString& filtro);
  void setCategoria(const std::optional<QString>& categoriaId);
  void carregarDados();
  void exportarListagem();
  std::optional<ExportService::Listagem> listagem() const;

  const std::optional<MargemLiquidaResumoModel>& resumo() const { return resumo_; }
  bool carregando() const { return carregando_; }
  const QString& filtroRentabilidade() const { return filtro_; }
  QLineEdit* campoBusca() const { return buscaCampo_; }
  // Null until a first table is drawn and again after an empty result.
  TabelaRelatorio* tabela() const { return tabela_; }
  QStringList textosKpi() const { return textosKpi_; }
  QString textoAlerta() const { return textoAlerta_; }

  static QString rotuloStatus(StatusRentabilidade s);

 signals:
  // Sent at the end of a load, even when it brought no new summary.
  void carregamentoConcluido();

 private:
  void redesenhar();
  QWidget* construirFiltros();

  MargemLiquidaScreenDeps deps_;
  QString periodo_ = QStringLiteral("ESTE_MES");
  QString filtro_ = QStringLiteral("TODOS");
  // Without a value, no category id is passed to the calculation.
  std::optional<QString> categoriaId_;
  QDateTime dataInicio_, dataFim_;
  bool carregando_ = true;
  quint64 geracao_ = 0;
  // Keeps the last result through later loads until another replaces it.
  std::optional<MargemLiquidaResumoModel> resumo_;

  QComboBox* periodoCombo_ = nullptr;
  QComboBox* filtroCombo_ = nullptr;
  QComboBox* categoriaCombo_ = nullptr;
  QLineEdit* buscaCampo_ = nullptr;
  PaginaRelatorio::Corpo corpo_;
  TabelaRelatorio* tabela_ = nullptr;
  QStringList textosKpi_;
  QString textoAlerta_;
};
