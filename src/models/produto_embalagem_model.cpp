/*
 * Converts a product packaging between a variant map and typed fields. Reading looks under the
 * column key and, for most fields, the server's key as well, and fills in a default where no value
 * is found, so a sparse row still gives a complete object. Writing uses column keys only, so a map
 * that came from the server goes back out in column form.
 */
#include "models/produto_embalagem_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

// The first four parameters are all strings, with the barcode first and the product id third, so
// swapped arguments still compile.
ProdutoEmbalagemModel::ProdutoEmbalagemModel(const QString& codigoBarras_, const QString& descricaoEmbalagem_,
                                             const QString& produtoId_, const QString& tipoEmbalagem_,
                                             double fatorConversao_, const QString& id_)
    : id(id_.isEmpty() ? UuidUtil::v7() : id_),
      produtoId(produtoId_),
      codigoBarras(codigoBarras_),
      tipoEmbalagem(tipoEmbalagem_),
      descricaoEmbalagem(descricaoEmbalagem_),
      fatorConversao(fatorConversao_) {}

ProdutoEmbalagemModel ProdutoEmbalagemModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  constexpr const char* reg = "embalagem";
  ProdutoEmbalagemModel e;
  e.id = texto(valor(row, "id")).value_or(QString());
  // The default constructor leaves the id empty, so a row without one gets it here; reading such a
  // row twice gives two objects that do not compare equal.
  if (e.id.isEmpty()) e.id = UuidUtil::v7();
  e.produtoId = texto(valor(row, "produto_id", "product_id")).value_or(QString());
  e.codigoBarras = texto(valor(row, "codigo_barras", "barcode")).value_or(QString());
  e.tipoEmbalagem = texto(valor(row, "tipo_embalagem", "package_type")).value_or(QStringLiteral("UN"));
  e.descricaoEmbalagem = texto(valor(row, "descricao_embalagem", "description")).value_or(QString());
  e.fatorConversao = real(valor(row, "fator_conversao", "conversion_factor"), "fator_conversao", reg).value_or(1.0);
  // Kept optional, so a packaging without its own price stays distinct from one priced at 0.
  e.precoVendaCentavos = inteiro(valor(row, "preco_venda_centavos", "sale_price_cents"), "preco_venda_centavos", reg);
  e.ativo = booleano(valor(row, "ativo", "active"), true);
  e.version = static_cast<int>(inteiro(valor(row, "version"), "version", reg).value_or(1));
  e.criadoEm = dataHora(valor(row, "criado_em"), "criado_em", reg).value_or(QDateTime::currentDateTime());
  e.atualizadoEm = dataHora(valor(row, "atualizado_em"), "atualizado_em", reg).value_or(QDateTime::currentDateTime());
  return e;
}

QVariantMap ProdutoEmbalagemModel::toMap() const {
  using namespace LeituraLinha;
  // Text is trimmed only on the way out: " 789 " is written as "789" while the object keeps its
  // spaces.
  return {{QStringLiteral("id"), id},
          {QStringLiteral("produto_id"), produtoId},
          {QStringLiteral("codigo_barras"), codigoBarras.trimmed()},
          {QStringLiteral("tipo_embalagem"), tipoEmbalagem.trimmed()},
          {QStringLiteral("descricao_embalagem"), descricaoEmbalagem.trimmed()},
          {QStringLiteral("fator_conversao"), fatorConversao},
          {QStringLiteral("preco_venda_centavos"), ouNulo(precoVendaCentavos)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("version"), version},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)}};
}
