#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/dashboard/dashboard_dados_service.h"

class Clock;
class CurvaVendasChart;
class DonutChart;
class FinanceiroProvider;
class ProdutoProvider;
class QComboBox;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class AppIconButton;
class VendaProvider;

// What the dashboard reads; tests hand their own.
struct DashboardScreenDeps {
  QPointer<ProdutoProvider> produtos;       // none: the main layout's
  QPointer<FinanceiroProvider> financeiro;  // none: the main layout's
  QPointer<VendaProvider> vendas;           // none: the main layout's
  // Runs on a worker thread; none: the dashboard data service over the process database.
  std::function<DashboardDados(DashboardPeriodo, const QColor& corPrimaria, const DashboardDados& anterior)> carregar;
  const Clock* relogio = nullptr;  // none: the wall clock
};

// "Dashboard": the figures of the day and of a chosen period, the sales curve, the payment
// mix, the financial and stock position and four tables. Loads after its first frame, on
// refresh and on a change of period; only the newest load is shown.
class DashboardScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DashboardScreen)

 public:
  explicit DashboardScreen(DashboardScreenDeps deps = {}, QWidget* parent = nullptr);
  ~DashboardScreen() override;

  void recarregar();
  void definirPeriodo(DashboardPeriodo periodo);
  DashboardPeriodo periodo() const { return periodo_; }
  bool isCarregando() const { return carregando_; }
  const DashboardDados& dados() const { return dados_; }
  const QList<ProdutoModel>& produtosValidade() const { return produtosValidade_; }

  QComboBox* seletorPeriodo() const { return seletor_; }
  CurvaVendasChart* curva() const;
  DonutChart* donut() const;
  QWidget* conteudo() const;
  int colunasKpi() const { return colunasKpi_; }
  bool graficoEMixLadoALado() const { return ladoALado_; }
  bool financeiroEmColunas() const { return financeiroEmColunas_; }

 signals:
  void dadosAplicados();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void resolverDependencias();
  void carregar();
  void aplicar(const DashboardDados& dados);
  void reconstruir();
  QWidget* construirKpis(int largura);
  QWidget* construirGraficoEMix(int largura);
  QWidget* construirFinanceiro(int largura);
  QWidget* construirTabelas();

  DashboardScreenDeps deps_;
  DashboardPeriodo periodo_ = DashboardPeriodo::dias30;
  DashboardDados dados_;
  QList<ProdutoModel> produtosValidade_;
  bool carregando_ = true;
  bool agendado_ = false;
  quint64 geracao_ = 0;
  int colunasKpi_ = 0;
  bool ladoALado_ = false;
  bool financeiroEmColunas_ = false;
  std::optional<int> indiceHover_;
  QStackedWidget* pilha_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  QComboBox* seletor_ = nullptr;
  AppIconButton* atualizar_ = nullptr;
  QPointer<CurvaVendasChart> curva_;
  QPointer<DonutChart> donut_;
  QVariantAnimation* animacao_ = nullptr;
};
