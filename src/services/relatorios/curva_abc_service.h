#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class Database;

enum class CurvaAbcClasse { A, B, C };

// "A", "B" or "C".
QString nomeClasseAbc(CurvaAbcClasse classe);

struct CurvaAbcItemModel {
  int posicao = 0;
  QString id;
  QString codigo;
  QString descricao;
  QString categoria;
  double quantidade = 0;
  qint64 faturamentoCentavos = 0;
  qint64 lucroCentavos = 0;
  double margem = 0;
  double participacao = 0;
  double participacaoAcumulada = 0;
  CurvaAbcClasse classe = CurvaAbcClasse::A;

  QString faturamentoFormatado() const;
  QString lucroFormatado() const;
  QString margemFormatada() const;        // 12,5%
  QString participacaoFormatada() const;  // 41,27%
  QString participacaoAcumuladaFormatada() const;
};

struct CurvaAbcResumoModel {
  QString tipo;  // PRODUTOS, CLIENTES or CATEGORIAS
  qint64 faturamentoTotalCentavos = 0;
  qint64 lucroTotalCentavos = 0;
  double margemMedia = 0;
  bool lucroVisivel = true;  // false: profit and margin are 0 and the screens leave them out
  int qtdClasseA = 0, qtdClasseB = 0, qtdClasseC = 0;
  qint64 faturamentoClasseACentavos = 0, faturamentoClasseBCentavos = 0, faturamentoClasseCCentavos = 0;
  QList<CurvaAbcItemModel> itens;

  QString faturamentoTotalFormatado() const;
  QString lucroTotalFormatado() const;
};

// Ranks what was sold in a period by revenue (products also by quantity or profit) into the
// Pareto classes A (up to 80.01 % of the revenue accumulated), B (up to 95.01 %) and C, for
// products, customers and categories. Reads finalised live sales; database errors pass on.
class CurvaAbcService {
 public:
  static CurvaAbcService& instance();
  explicit CurvaAbcService(std::shared_ptr<Database> database = nullptr);

  // `categoriaId`: null, empty or "TODAS" for all; `criterio`: FATURAMENTO, QUANTIDADE or LUCRO.
  CurvaAbcResumoModel calcularCurvaAbcProdutos(const std::optional<QString>& categoriaId, const QString& criterio,
                                               const QDateTime& inicio, const QDateTime& fim) const;
  CurvaAbcResumoModel calcularCurvaAbcClientes(const QDateTime& inicio, const QDateTime& fim) const;
  CurvaAbcResumoModel calcularCurvaAbcCategorias(const QDateTime& inicio, const QDateTime& fim) const;

  // The ranking of rows already in order: {id, codigo, descricao, categoria, quantidade,
  // faturamento, custo}; `semCusto` (customers): profit = revenue, margin 100.
  struct Linha {
    QString id, codigo, descricao, categoria;
    double quantidade = 0;
    qint64 faturamentoCentavos = 0;
    qint64 custoCentavos = 0;
  };
  static CurvaAbcResumoModel classificar(const QString& tipo, const QList<Linha>& linhas, bool semCusto);

  // Lenient column readers: null, empty or unreadable values give 0, so raw results from any
  // engine are accepted. The integer reader is the one rule of the ledger's statements.
  static double _asDouble(const QVariant& v);
  static qint64 lerInteiro(const QVariant& v);

  static constexpr int kLimiteLinhas = 500;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
