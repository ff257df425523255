#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The stored status of a promotion. Unknown or absent codes read as `draft`.
class StatusPromocao {
 public:
  enum Valor : int { draft, scheduled, active, finished, canceled, inactive };

  constexpr StatusPromocao(Valor v = draft) : valor_(v) {}  // NOLINT: a value of the enumeration
  constexpr operator Valor() const { return valor_; }       // NOLINT

  // Trimmed and upper-cased, then matched against the English codes and the Portuguese aliases.
  static StatusPromocao fromCode(const QString& code);
  // "DRAFT", "SCHEDULED", "ACTIVE", "FINISHED", "CANCELED", "INACTIVE".
  QString code() const;

 private:
  Valor valor_;
};

// The kind of a promotion item. Anything not a percentage code reads as `precoFixo`.
class TipoPromocaoItem {
 public:
  enum Valor : int { precoFixo, percentualDesconto };

  constexpr TipoPromocaoItem(Valor v = precoFixo) : valor_(v) {}  // NOLINT
  constexpr operator Valor() const { return valor_; }             // NOLINT

  static TipoPromocaoItem fromCode(const QString& code);
  // "PRECO_FIXO" or "PERCENTUAL_DESCONTO".
  QString code() const;

 private:
  Valor valor_;
};

// One product of a promotion (`promocao_itens`), with the joined product's fields read only.
struct PromocaoItemModel {
  QString id;
  QString uuid;
  QString promocaoId;
  QString produtoId;
  TipoPromocaoItem tipoPromocao = TipoPromocaoItem::precoFixo;
  std::optional<qint64> precoPromocionalCentavos;
  std::optional<double> percentualDesconto;  // 10 means 10 %
  double quantidadeMinima = 1.0;
  std::optional<double> quantidadeMaxima;  // absent: no upper bound
  QDateTime criadoEm;
  std::optional<QString> criadoPor;
  QDateTime atualizadoEm;
  std::optional<QString> atualizadoPor;
  QDateTime deletadoEm;  // invalid: not deleted
  std::optional<QString> deletadoPor;
  std::optional<QString> motivoDelecao;
  int version = 1;

  // From the joined product row; never written.
  std::optional<QString> produtoCodigo;
  std::optional<QString> produtoDescricao;
  std::optional<qint64> precoVendaCentavos;
  std::optional<QString> produtoFotoPath;

  // New ids and timestamps are filled in.
  PromocaoItemModel();

  static PromocaoItemModel fromMap(const QVariantMap& row);
  // The 17 columns of the row, in table order; the product fields are not written.
  QVariantMap toMap() const;

  // A copy with each given field replaced; absent arguments keep the old value.
  PromocaoItemModel copyWith(std::optional<double> percentualDesconto = std::nullopt,
                             std::optional<qint64> precoPromocionalCentavos = std::nullopt,
                             std::optional<double> quantidadeMinima = std::nullopt,
                             std::optional<TipoPromocaoItem> tipoPromocao = std::nullopt) const;

  bool deletado() const { return deletadoEm.isValid(); }

  // The unit price for a product whose plain price is `precoBaseCentavos`. A fixed price
  // above the base is kept; a percentage rounds the discount (halves away from zero).
  qint64 calcularPrecoFinal(qint64 precoBaseCentavos) const;
  // Base minus final, never negative.
  qint64 calcularEconomiaPorUnidade(qint64 precoBaseCentavos) const;
};

// A promotion (`promocoes`) with its items and, when not for all stores, its store ids.
struct PromocaoModel {
  QString id;
  QString uuid;
  std::optional<QString> companyId;
  QString nome;
  std::optional<QString> descricao;
  QDateTime dataInicio;
  QDateTime dataFim;
  int prioridade = 50;
  StatusPromocao status = StatusPromocao::draft;
  bool ativo = true;
  bool aplicaTodasFiliais = true;
  QDateTime criadoEm;
  std::optional<QString> criadoPor;
  QDateTime atualizadoEm;
  std::optional<QString> atualizadoPor;
  QDateTime deletadoEm;  // invalid: not deleted
  std::optional<QString> deletadoPor;
  std::optional<QString> motivoDelecao;
  int version = 1;
  QList<PromocaoItemModel> itens;
  QStringList filialIds;

  // New ids, now for the timestamps, a week from now for the end.
  PromocaoModel();

  static PromocaoModel fromMap(const QVariantMap& row, const QList<PromocaoItemModel>& itens = {},
                               const QStringList& filialIds = {});
  // The 19 columns of the row, in table order; items and stores are not part of it.
  QVariantMap toMap() const;

  // What the promotion is at `instante`: deleted or inactive first, then the stored
  // cancel/draft/inactive, then the dates (both ends inclusive).
  StatusPromocao getSituacaoEm(const QDateTime& instante) const;
};
