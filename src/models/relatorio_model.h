#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The row records of the management reports: plain values read once from a result map.
// Numeric columns may come back as integers, reals, numeric text or null from any engine;
// an integer field truncates toward zero, a null reads as the field's default.
namespace RelatorioLeitura {
qint64 inteiro(const QVariant& v);
double real(const QVariant& v);
QString texto(const QVariant& v, const QString& seNulo = {});
// Rounded to the nearest whole number, halves away from zero.
qint64 arredondar(double v);
}  // namespace RelatorioLeitura

struct RelatorioKpis {
  qint64 totalVendas = 0;
  double variacaoVendas = 0;
  qint64 faturamentoCentavos = 0;
  double variacaoFaturamento = 0;
  qint64 ticketMedioCentavos = 0;
  double variacaoTicketMedio = 0;
  // None when sales exist but their items give no revenue to measure a margin on.
  std::optional<double> margemMedia = 0.0;
};

struct RelatorioVendaDetalheItem {
  QString id;
  QString numeroVenda;
  QDateTime dataHora;
  QString clienteNome;
  QString vendedorNome;
  qint64 itensCount = 1;
  qint64 subtotalCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 totalCentavos = 0;
  QString formaPagamento;
  QString status;
  static RelatorioVendaDetalheItem fromMap(const QVariantMap& m);
};

struct RelatorioVendaPeriodoItem {
  QString dataFormatada;
  qint64 qtdVendas = 0;
  qint64 subtotalCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 totalCentavos = 0;
  qint64 ticketMedioCentavos = 0;
  double percentualParticipacao = 0;
  // `dia` as "yyyy-MM-dd" of the local day.
  static RelatorioVendaPeriodoItem fromMap(const QVariantMap& m, qint64 totalGeral);
};

struct RelatorioVendaClienteItem {
  QString clienteNome;
  QString cpfCnpj;
  qint64 qtdCompras = 0;
  std::optional<QDateTime> ultimaCompra;
  qint64 ticketMedioCentavos = 0;
  qint64 totalGastoCentavos = 0;
  QString classificacao;
  // Throws when the last purchase cannot be read.
  static RelatorioVendaClienteItem fromMap(const QVariantMap& m);
};

struct RelatorioVendaVendedorItem {
  QString vendedorNome;
  qint64 totalVendas = 0;
  double itensVendidos = 0;
  qint64 ticketMedioCentavos = 0;
  qint64 totalFaturadoCentavos = 0;
  static RelatorioVendaVendedorItem fromMap(const QVariantMap& m);
};

struct RelatorioVendasMeioPagamento {
  QString formaNome;
  QString tipoForma;
  qint64 qtdTransacoes = 0;
  qint64 totalCentavos = 0;
  qint64 ticketMedioCentavos = 0;
  double percentualParticipacao = 0;
  qint64 totalAcrescimoCentavos = 0;
  qint64 totalTaxaOperadoraCentavos = 0;
  qint64 totalValorLiquidoCentavos = 0;
  static RelatorioVendasMeioPagamento fromMap(const QVariantMap& m, qint64 totalGeral);
};

struct RelatorioProdutoMaisVendido {
  int posicao = 0;
  QString produtoId;
  QString codigoProduto;
  QString descricaoProduto;
  QString categoriaNome;
  double totalQuantidade = 0;
  qint64 totalFaturamentoCentavos = 0;
  qint64 lucroBrutoCentavos = 0;
  double margemPercentual = 0;
  double percentualParticipacao = 0;
  static RelatorioProdutoMaisVendido fromMap(const QVariantMap& m, qint64 totalFaturamento, int posicao);
};

struct RelatorioProdutoSemGiro {
  QString id;
  QString codigoInterno;
  QString descricao;
  QString categoriaNome;
  double estoque = 0;
  qint64 precoCustoCentavos = 0;
  qint64 capitalParadoCentavos = 0;
  double totalVendidoPeriodo = 0;
  std::optional<qint64> diasSemVenda;
  // Throws when the last sale cannot be read.
  static RelatorioProdutoSemGiro fromMap(const QVariantMap& m, const QDateTime& agora = QDateTime::currentDateTime());
};

struct RelatorioMargemLucroItem {
  QString codigoInterno;
  QString descricao;
  QString categoriaNome;
  qint64 precoCustoCentavos = 0;
  qint64 precoVendaCentavos = 0;
  qint64 lucroUnitarioCentavos = 0;
  double margemPercentual = 0;
  double qtdVendida = 0;
  qint64 lucroTotalCentavos = 0;
  static RelatorioMargemLucroItem fromMap(const QVariantMap& m);
};

struct RelatorioProdutoItem {
  QString id;
  QString codigoInterno;
  QString descricao;
  QString categoriaNome;
  QString unidade;
  double estoque = 0;
  double estoqueMinimo = 0;
  qint64 precoCustoCentavos = 0;
  qint64 precoVendaCentavos = 0;
  double margemPercentual = 0;
  qint64 totalCustoCentavos = 0;
  qint64 totalVendaCentavos = 0;
  QString statusEstoque;
  static RelatorioProdutoItem fromMap(const QVariantMap& m);
};

struct RelatorioPromocaoItem {
  QString promocaoNome;
  qint64 totalVendas = 0;
  double quantidadeVendida = 0;
  qint64 totalBrutoCentavos = 0;
  qint64 totalDescontoCentavos = 0;
  qint64 totalLiquidoCentavos = 0;
  static RelatorioPromocaoItem fromMap(const QVariantMap& m);
};
