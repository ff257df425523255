#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/produto_embalagem_model.h"

class ResultRow;

// The product row of `produtos` as the whole system sees it. Money in centavos.
struct ProdutoModel {
  ProdutoModel();
  ProdutoModel(const QString& codigoInterno, const QString& descricao, qint64 precoCustoCentavos,
               qint64 precoVendaCentavos, const QString& id = {}, const QString& syncId = {});

  QString id;
  QString syncId;
  std::optional<QString> codigoBarras;
  std::optional<QString> codigoBalanca;
  QString tipoPesagem = QStringLiteral("NORMAL");  // NORMAL, PESAR_NO_PDV, ETIQUETA_BALANCA
  QString codigoInterno;
  // the code is the one the program proposed (this terminal's next number), not one a person typed:
  // it names nothing across terminals. Written at creation only (`codigo_interno_gerado`).
  bool codigoInternoGerado = false;
  QString descricao;
  std::optional<QString> categoriaId;
  std::optional<QString> fornecedorId;
  qint64 precoCustoCentavos = 0;
  qint64 precoVendaCentavos = 0;
  double estoque = 0;
  double estoqueMinimo = 0;
  QString unidade = QStringLiteral("UN");
  QString tipoProduto = QStringLiteral("MERCADORIA");
  std::optional<QString> fotoPath;
  bool ativo = true;
  std::optional<qint64> precoAtacadoCentavos;
  std::optional<double> quantidadeAtacado;
  std::optional<qint64> precoPromocionalCentavos;
  std::optional<QDateTime> promocaoInicio;
  std::optional<QDateTime> promocaoFim;
  std::optional<QDateTime> dataValidade;
  std::optional<QString> lote;
  bool temGrade = false;
  std::optional<QString> ncm;
  std::optional<qint64> ncmId;
  std::optional<QString> cest;
  std::optional<qint64> cestId;
  QString origem = QStringLiteral("0");
  std::optional<qint64> origemMercadoriaId;
  QString cfopPadrao = QStringLiteral("5102");
  std::optional<qint64> cfopId;
  QString csosnCst = QStringLiteral("102");
  std::optional<qint64> tributacaoIcmsId;
  QString cstPis = QStringLiteral("49");
  std::optional<qint64> cstPisId;
  QString cstCofins = QStringLiteral("49");
  std::optional<qint64> cstCofinsId;
  std::optional<QString> cstIpi;
  double aliquotaIcms = 0;
  double aliquotaPis = 0;
  double aliquotaCofins = 0;
  double aliquotaIpi = 0;
  std::optional<QString> gtinTributavel;
  QString unidadeTributavel = QStringLiteral("UN");
  std::optional<qint64> unidadeId;
  std::optional<qint64> unidadeTributavelId;
  double fatorConversaoTributavel = 1;
  std::optional<QString> perfilIbscbsId;
  bool usarRegraEspecifica = false;
  int version = 1;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;
  // read only, filled by listing queries
  std::optional<QString> categoriaNome;
  std::optional<QString> fornecedorNome;
  QList<ProdutoEmbalagemModel> embalagens;
  // The stored row this record was read from (fromMap), empty when built otherwise: a save over
  // it names what changed since that read.
  QVariantMap linhaLida;

  // A local row (column keys win) or a central-server payload. Throws AppException naming
  // the column when a number is not numeric or a date is not ISO-8601.
  static ProdutoModel fromMap(const QVariantMap& row, const QList<ProdutoEmbalagemModel>& embalagens = {});
  // The same record from a result row as it is read (no map per row for a large result).
  static ProdutoModel fromRow(const ResultRow& row, const QList<ProdutoEmbalagemModel>& embalagens = {});
  // The 56 column keys.
  QVariantMap toMap() const;
  ProdutoModel copyWith(const QDateTime& novoAtualizadoEm) const;

  bool isPromocaoAtiva() const;
  bool isPromocaoAtivaEm(const QDateTime& agora) const;
  qint64 precoEfetivoCentavos() const;
  bool hasAtacado() const;
  bool usaEtiquetaBalanca() const { return tipoPesagem == QLatin1String("ETIQUETA_BALANCA"); }
  bool exigePesagemPdv() const { return tipoPesagem == QLatin1String("PESAR_NO_PDV"); }
  bool isVendaNormal() const { return tipoPesagem.isEmpty() || tipoPesagem == QLatin1String("NORMAL"); }
  // Promotion first; the wholesale price only when it is below the price it replaces.
  qint64 getPrecoUnitarioParaQuantidade(double quantidade) const;
  qint64 getPrecoUnitarioParaQuantidadeEm(double quantidade, const QDateTime& agora) const;

  bool operator==(const ProdutoModel& o) const { return id == o.id; }
};

// One change of a product's sale price, row of `product_price_history`.
struct HistoricoPrecoProdutoModel {
  QString id;
  QString uuid;
  std::optional<QString> companyId;
  std::optional<QString> branchId;
  QString productId;
  QString priceType = QStringLiteral("SALE_PRICE");
  qint64 oldPriceCents = 0;
  qint64 newPriceCents = 0;
  QDateTime momento;  // local wall-clock time, written without zone
  QString sourceType = QStringLiteral("PRODUCT_EDIT");
  std::optional<QString> sourceId;
  std::optional<QString> changedByUserId;
  std::optional<QString> changedByUserName;
  std::optional<QString> terminalId;

  qint64 changeAmountCents() const { return newPriceCents - oldPriceCents; }
  double changePercent() const;
  QVariantMap toMap() const;  // 18 columns
};
