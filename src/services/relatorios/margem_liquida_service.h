#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Database;

enum class StatusRentabilidade { alta, media, baixa, prejuizo };

struct MargemLiquidaItemModel {
  QString idProduto;
  QString codigo;
  QString descricao;
  QString categoria;
  qint64 precoCustoCentavos = 0;
  qint64 precoVendaCentavos = 0;
  double quantidade = 0;
  qint64 faturamentoLiquidoCentavos = 0;
  qint64 custoTotalCentavos = 0;
  qint64 taxasCartaoCentavos = 0;
  qint64 despesasRateadasCentavos = 0;
  qint64 lucroLiquidoCentavos = 0;
  double margemLiquida = 0;
  StatusRentabilidade rentabilidade = StatusRentabilidade::baixa;

  QString faturamentoLiquidoFormatado() const;
  QString lucroLiquidoFormatado() const;
  QString margemLiquidaFormatada() const;  // 18,4%
};

struct MargemLiquidaResumoModel {
  qint64 faturamentoLiquidoCentavos = 0;
  qint64 custoTotalCentavos = 0;
  qint64 taxasCartaoCentavos = 0;
  // the period's operating expenses and its stock losses at cost (perdasEstoqueCentavos, in
  // despesasCentavos too)
  qint64 despesasCentavos = 0;
  qint64 perdasEstoqueCentavos = 0;
  qint64 lucroBrutoCentavos = 0;
  qint64 lucroLiquidoCentavos = 0;
  double margemBruta = 0;
  double margemLiquida = 0;
  double markup = 0;
  int qtdProdutosPrejuizo = 0;
  // the income statement's break-even (accrual basis), one definition for both screens
  qint64 pontoEquilibrioCentavos = 0;
  bool equilibrioAtingivel = true;
  QList<MargemLiquidaItemModel> itens;
};

// Each product's net profit in a period after its cost, its revenue-weighted share of the
// period's card fees (each sale payment's own recorded fee) and of the period's payables,
// with the period's totals. The fees, the expenses and the products are read in full or the
// computation fails: a missing figure would overstate the profit.
class MargemLiquidaService {
 public:
  static MargemLiquidaService& instance();
  explicit MargemLiquidaService(std::shared_ptr<Database> database = nullptr);

  // `filtroStatus`: ALTA, MEDIA, BAIXA or PREJUIZO keep that status; anything else all.
  MargemLiquidaResumoModel calcularMargemLiquida(const QString& busca, const std::optional<QString>& categoriaId,
                                                 const QDateTime& inicio, const QDateTime& fim,
                                                 const QString& filtroStatus) const;

  // The computation over rows already read, for the figures' own tests.
  struct Linha {
    QString idProduto, codigo, descricao, categoria;
    qint64 precoCustoCentavos = 0, precoVendaCentavos = 0;
    double quantidade = 0;
    qint64 faturamentoCentavos = 0, custoCentavos = 0;
  };
  static MargemLiquidaResumoModel calcular(const QList<Linha>& linhas, qint64 taxas, qint64 despesas,
                                           const QString& filtroStatus);
  static StatusRentabilidade statusPorMargem(double margem);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
