#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A nature of operation (`naturezas_operacao`): what a fiscal document does, with the CFOPs
// for a destination in the same state, in another state and abroad, and those under tax
// substitution.
struct NaturezaOperacaoModel {
  QString id;  // a new UUID v7 when empty
  std::optional<QString> codigo;
  QString descricao;
  QString tipoMovimento = QStringLiteral("SAIDA");  // "SAIDA" or "ENTRADA"
  QString cfopPadraoEstadual = QStringLiteral("5102");
  QString cfopPadraoInterestadual = QStringLiteral("6102");
  std::optional<QString> cfopPadraoExterior;
  std::optional<QString> cfopStEstadual;
  std::optional<QString> cfopStInterestadual;
  QString finalidade = QStringLiteral("1");  // NF-e purpose: 1 normal, 2 complementary, 3 adjustment, 4 return
  bool movimentaEstoque = false;
  bool movimentaFinanceiro = false;
  bool operacaoFiscal = true;
  bool permiteNfe = true;
  bool permiteNfce = true;
  bool padraoVenda = false;
  bool padraoNfce = false;
  std::optional<QString> observacoesFiscais;
  std::optional<qint64> cfopId;
  bool ativo = false;
  QDateTime criadoEm = QDateTime::currentDateTime();

  // Flags read as numbers: a missing `operacao_fiscal`, `permite_nfe` or `permite_nfce`
  // counts as true, every other missing flag as false. A flag of another type throws.
  static NaturezaOperacaoModel fromMap(const QVariantMap& row);
  // The 21 columns; descriptions, codes and movement trimmed and upper-cased, CFOPs trimmed.
  QVariantMap toMap() const;

  bool isSaida() const;
  bool isEntrada() const;
  bool isDevolucao() const { return finalidade == QLatin1String("4"); }
  // "Entradas", "Saídas" or "Outros" (complementary and adjustment natures, codes "AJU...").
  QString categoria() const;
  // The group of the natures screen: "Compras", "Vendas", "Remessas", "Devoluções de Venda"...
  QString subcategoria() const;
  // A default nature, or one of the official sale, purchase and return natures: never deleted.
  bool padraoSistema() const;
  // "Saída · Venda/Normal · Fiscal"
  QString badgeResumo() const;
  // The CFOP of one item. Abroad (`exterior`, or destination "EX"): the exterior CFOP, else
  // 7102 / 3102. Same state: the internal CFOP (or the tax-substitution one, else 5405 /
  // 1403); another state: the interstate one (or its tax-substitution one, else 6403 / 2403).
  QString determinarCfop(bool exterior, bool comSubstituicaoTributaria, const QString& ufDestino,
                         const QString& ufEmitente) const;
};
