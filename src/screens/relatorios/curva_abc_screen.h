#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/categoria_model.h"
#include "screens/relatorios/pagina_relatorio_kit.h"
#include "services/printing/export_service.h"
#include "services/relatorios/curva_abc_service.h"

class QComboBox;
class QLineEdit;
class QTabBar;
class TabelaRelatorio;

struct CurvaAbcScreenDeps {
  // aba 0 products, 1 customers, 2 categories; none: the service
  std::function<CurvaAbcResumoModel(int aba, const std::optional<QString>& categoriaId, const QString& criterio,
                                    const QDateTime& inicio, const QDateTime& fim)>
      calcular;
  std::function<QList<CategoriaModel>()> categorias;                       // none: the category register
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;  // none: the listing export
  std::function<QDate()> hoje;
};

// The ABC curve of a period by products, customers or categories: class cards, the revenue
// composition bar, the ranked table with a text search over its rows, and the export.
class CurvaAbcScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CurvaAbcScreen)

 public:
  explicit CurvaAbcScreen(CurvaAbcScreenDeps deps = {}, QWidget* parent = nullptr);
  ~CurvaAbcScreen() override;

  void definirPeriodo(const QString& chave);
  void escolherPeriodo(const QString& chave);  // as the drop-down does: stores and reloads
  void setAba(int aba);
  void setCriterio(const QString& criterio);
  void setCategoria(const std::optional<QString>& categoriaId);
  void setBusca(const QString& texto);
  void carregarDados();
  void exportarListagem();

  QList<CurvaAbcItemModel> itensFiltrados() const;
  std::optional<ExportService::Listagem> listagem() const;
  const std::optional<CurvaAbcResumoModel>& resumo() const { return resumo_; }
  bool carregando() const { return carregando_; }
  const QString& periodo() const { return periodo_; }
  const QDateTime& dataInicio() const { return dataInicio_; }
  const QDateTime& dataFim() const { return dataFim_; }
  TabelaRelatorio* tabela() const { return tabela_; }
  QStringList textosCartoes() const;

 signals:
  void carregamentoConcluido();

 private:
  void redesenhar();
  QWidget* construirFiltros();

  CurvaAbcScreenDeps deps_;
  QString periodo_ = QStringLiteral("ESTE_MES");
  QString criterio_ = QStringLiteral("FATURAMENTO");
  std::optional<QString> categoriaId_;
  QString busca_;
  QDateTime dataInicio_, dataFim_;
  bool carregando_ = true;
  quint64 geracao_ = 0;
  std::optional<CurvaAbcResumoModel> resumo_;
  QList<CategoriaModel> categorias_;

  QTabBar* abas_ = nullptr;
  QComboBox* periodoCombo_ = nullptr;
  QComboBox* criterioCombo_ = nullptr;
  QComboBox* categoriaCombo_ = nullptr;
  QLineEdit* buscaCampo_ = nullptr;
  PaginaRelatorio::Corpo corpo_;
  TabelaRelatorio* tabela_ = nullptr;
  QStringList textosCartoes_;
};
