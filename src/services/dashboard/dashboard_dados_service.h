#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/produto_model.h"
#include "services/auth/guarda_de_acesso.h"

class Clock;
class Database;
struct VendaModel;

enum class DashboardPeriodo { hoje, dias7, dias30, dias90, todos };
QString rotuloPeriodoDashboard(DashboardPeriodo periodo);

struct DashboardVendaResumo {
  QString id;
  QString numeroFormatado;
  QDateTime dataHora;  // local
  QString clienteNome;
  QString formaPagamento;
  qint64 totalCentavos = 0;
  QString status;
};

struct DashboardTopProduto {
  QString descricaoProduto;
  std::optional<QString> fotoPath;
  QString unidade;
  double quantidadeTotal = 0;
  qint64 totalFaturadoCentavos = 0;
};

struct DashboardFatiaPagamento {
  QString nomeForma;
  qint64 totalCentavos = 0;
  int transacoes = 0;
  double percentual = 0;
  QColor cor;
};

struct DashboardPontoTemporal {
  QString rotuloCurto;
  QString rotuloCompleto;
  qint64 totalCentavos = 0;
  int quantidadeVendas = 0;
};

// Everything the dashboard reads from the sales of a period.
struct DashboardDados {
  qint64 faturamentoCentavos = 0;
  int qtdVendas = 0;
  qint64 ticketMedioCentavos = 0;
  double qtdItens = 0;
  qint64 custoTotalCentavos = 0;  // 0 when the user may not see it (visao), as profit and margin
  qint64 lucroBrutoCentavos = 0;
  double margemPercentual = 0;
  // what the user who loaded it may see; nothing of cost before the first load
  GuardaDeAcesso::Visao visao{false, false, false, false};
  qint64 faturamentoHojeCentavos = 0;
  int qtdVendasHoje = 0;
  int diasPeriodo = 1;  // calendar days the period covers, for the monthly turnover
  QList<DashboardPontoTemporal> serieTemporal;
  QList<DashboardFatiaPagamento> mixPagamentos;
  QList<DashboardTopProduto> topProdutos;
  QList<DashboardVendaResumo> ultimasVendas;
  // The position now, read from the records at each load (never from a list another screen
  // loaded): the stock at cost (0 when the user may not see it), the products, the titles.
  qint64 valorEstoqueCentavos = 0;
  int produtosTotal = 0;
  int produtosAtivos = 0;
  int produtosEstoqueBaixo = 0;
  qint64 receberPendenteCentavos = 0;
  qint64 receberVencendoHojeCentavos = 0;
  qint64 receberVencidoCentavos = 0;
  qint64 pagarPendenteCentavos = 0;
  qint64 pagarVencendoHojeCentavos = 0;
};

// Reads the dashboard's figures with read-only queries; safe on a worker thread. Every
// failure is logged with the dashboard's tag and the load goes on with what it has.
class DashboardDadosService {
 public:
  // None: the process-wide database and the wall clock.
  explicit DashboardDadosService(std::shared_ptr<Database> database = {}, const Clock* clock = nullptr);

  // `anterior` is what the screen shows: when the main figures cannot be read, it comes
  // back unchanged. `corPrimaria` is the theme colour the mix's second slice takes.
  DashboardDados carregar(DashboardPeriodo periodo, const QColor& corPrimaria, const DashboardDados& anterior) const;

  // Figures from the product holder's list, computed at display time.
  static qint64 valorEstoqueCustoCentavos(const QList<ProdutoModel>& produtos);
  // Cost of the period over the stock value, scaled to 30 days ("2,5x").
  static QString giroMensal(qint64 custoTotalCentavos, qint64 valorEstoqueCentavos, int diasPeriodo);
  // The products with an expiry date, earliest first.
  static QList<ProdutoModel> produtosComValidade(const QList<ProdutoModel>& produtos);
  // Whole days from `agora` to `validade`, cut toward zero (negative when past).
  static qint64 diasAteValidade(const QDateTime& validade, const QDateTime& agora);
  // The latest sales from the sales history holder, when the query gave none.
  static QList<DashboardVendaResumo> resumosDoHistorico(const QList<VendaModel>& vendas);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  const Clock* clock_;
};
