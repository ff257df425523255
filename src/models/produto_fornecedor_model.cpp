/*
 * Converts a product-supplier link between a variant map and typed fields. Reading starts from a
 * default object that already has an id and both times, and replaces those only with values the
 * row supplies. Writing leaves out what only reading fills in, namely the display texts and the
 * raw last-change stamp.
 */
#include "models/produto_fornecedor_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

// The clock is read once, so a new link has two equal times. This needs criadoEm declared before
// atualizadoEm, because members are initialised in declaration order.
ProdutoFornecedorModel::ProdutoFornecedorModel()
    : id(UuidUtil::v7()), criadoEm(QDateTime::currentDateTime()), atualizadoEm(criadoEm) {}

ProdutoFornecedorModel ProdutoFornecedorModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  ProdutoFornecedorModel v;
  if (auto id = texto(valor(row, "id")); id && !id->isEmpty()) v.id = *id;
  // Built once the id is settled, so the label passed to the number and date readers identifies
  // the record. The byte array must stay a named variable, since reg points into its buffer.
  const QByteArray registro = (QStringLiteral("vínculo produto-fornecedor ") + v.id).toUtf8();
  const char* reg = registro.constData();
  v.produtoId = texto(valor(row, "produto_id")).value_or(QString());
  v.fornecedorId = texto(valor(row, "fornecedor_id")).value_or(QString());
  v.codigoNoFornecedor = texto(valor(row, "codigo_no_fornecedor"));
  v.precoCustoCentavos = inteiro(valor(row, "preco_custo_centavos"), "preco_custo_centavos", reg).value_or(0);
  v.prazoEntregaDias =
      static_cast<int>(inteiro(valor(row, "prazo_entrega_dias"), "prazo_entrega_dias", reg).value_or(3));
  v.multiploEmbalagem = real(valor(row, "multiplo_embalagem"), "multiplo_embalagem", reg).value_or(1.0);
  v.quantidadeMinimaCompra =
      real(valor(row, "quantidade_minima_compra"), "quantidade_minima_compra", reg).value_or(1.0);
  v.preferencial = booleano(valor(row, "preferencial"), false);
  if (auto c = dataHora(valor(row, "criado_em"), "criado_em", reg)) v.criadoEm = *c;
  if (auto a = dataHora(valor(row, "atualizado_em"), "atualizado_em", reg)) v.atualizadoEm = *a;
  // Taken from the row's own text, because formatting the parsed date again could give a different
  // string. It is empty when the row has no stamp.
  v.atualizadoEmLido = row.value(QStringLiteral("atualizado_em")).toString();
  v.produtoDescricao = texto(valor(row, "produto_descricao"));
  v.produtoCodigo = texto(valor(row, "produto_codigo"));
  v.fornecedorNome = texto(valor(row, "fornecedor_nome"));
  return v;
}

QVariantMap ProdutoFornecedorModel::toMap() const {
  using namespace LeituraLinha;
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("produto_id"), produtoId},
      {QStringLiteral("fornecedor_id"), fornecedorId},
      {QStringLiteral("codigo_no_fornecedor"), aparado(codigoNoFornecedor)},
      {QStringLiteral("preco_custo_centavos"), precoCustoCentavos},
      {QStringLiteral("prazo_entrega_dias"), prazoEntregaDias},
      {QStringLiteral("multiplo_embalagem"), multiploEmbalagem},
      {QStringLiteral("quantidade_minima_compra"), quantidadeMinimaCompra},
      {QStringLiteral("preferencial"), preferencial ? 1 : 0},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)},
  };
}
