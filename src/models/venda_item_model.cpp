/*
 * Reads one sale line from a local row or a server payload and writes it back under the Portuguese
 * column names only. Reading looks values up by key and converts them, with defaults for most
 * missing numbers and texts, while promotion links and the base price may stay unset. Two flags
 * are worked out from their columns rather than copied, and writing has its own rules for the base
 * price and the optional keys.
 */
#include "models/venda_item_model.h"

#include "models/leitura_linha.h"

namespace {
constexpr const char* kRegistroItem = "item da venda";
}

VendaItemModel VendaItemModel::fromMap(const QVariantMap& m) {
  using namespace LeituraLinha;
  VendaItemModel i;
  // A missing or empty id leaves the one generated when the item was constructed, so each line
  // read has an id; reading such a row twice gives two different ids.
  if (auto v = texto(valor(m, "id")); v && !v->isEmpty()) i.id = *v;
  i.vendaId = texto(valor(m, "venda_id", "sale_id"));
  i.produtoId = texto(valor(m, "produto_id", "product_id")).value_or(QString());
  i.codigoProduto = texto(valor(m, "codigo_produto", "product_code")).value_or(QString());
  i.descricaoProduto = texto(valor(m, "descricao_produto", "product_description")).value_or(QString());
  i.quantidade = real(valor(m, "quantidade", "quantity"), "quantidade", kRegistroItem).value_or(1.0);
  // The Portuguese name is passed as the column label even when the value came from the server's
  // key, so a failed read names the local column in both cases.
  i.precoUnitarioCentavos =
      inteiro(valor(m, "preco_unitario_centavos", "unit_price_cents"), "preco_unitario_centavos", kRegistroItem)
          .value_or(0);
  i.descontoCentavos =
      inteiro(valor(m, "desconto_centavos", "discount_cents"), "desconto_centavos", kRegistroItem).value_or(0);
  i.totalCentavos = inteiro(valor(m, "total_centavos", "total_cents"), "total_centavos", kRegistroItem).value_or(0);
  i.precoCustoCentavos =
      inteiro(valor(m, "preco_custo_centavos", "unit_cost_cents"), "preco_custo_centavos", kRegistroItem).value_or(0);
  i.fotoPath = texto(valor(m, "foto_path", "photo_path"));
  // Stays unset when missing, unlike the amounts above, so toMap can tell "no base price" from a
  // base price of 0.
  i.precoBaseCentavos = inteiro(valor(m, "preco_base_centavos"), "preco_base_centavos", kRegistroItem);
  i.promocaoId = texto(valor(m, "promocao_id"));
  i.promocaoItemId = texto(valor(m, "promocao_item_id"));
  i.tipoPromocao = texto(valor(m, "tipo_promocao"));
  i.descontoPromocaoCentavos =
      inteiro(valor(m, "desconto_promocao_centavos"), "desconto_promocao_centavos", kRegistroItem).value_or(0);
  i.percentualDescontoPromocao =
      real(valor(m, "percentual_desconto_promocao"), "percentual_desconto_promocao", kRegistroItem).value_or(0.0);
  const QVariant flag = valor(m, "is_promocao");
  // Either sign is enough: a numeric flag equal to 1, or a non-empty promotion id. A row with flag
  // 0 and promocao_id "p1" is still a promotion line, while a flag of 2 with no id is not.
  i.isPromocao = (ehNumero(flag) && flag.toDouble() == 1.0) || (i.promocaoId && !i.promocaoId->isEmpty());
  i.promocaoNome = texto(valor(m, "promocao_nome"));
  const QVariant etiqueta = valor(m, "etiqueta_preco");
  // A value that is not a number leaves the flag false instead of failing the read.
  i.etiquetaPreco = ehNumero(etiqueta) && etiqueta.toDouble() == 1.0;
  return i;
}

QVariantMap VendaItemModel::toMap() const {
  using LeituraLinha::ouNulo;
  QVariantMap m{{QStringLiteral("id"), id}};
  if (vendaId) m.insert(QStringLiteral("venda_id"), *vendaId);
  m.insert(QStringLiteral("produto_id"), produtoId);
  m.insert(QStringLiteral("codigo_produto"), codigoProduto);
  m.insert(QStringLiteral("descricao_produto"), descricaoProduto);
  m.insert(QStringLiteral("quantidade"), quantidade);
  m.insert(QStringLiteral("preco_unitario_centavos"), precoUnitarioCentavos);
  m.insert(QStringLiteral("preco_custo_centavos"), precoCustoCentavos);
  m.insert(QStringLiteral("desconto_centavos"), descontoCentavos);
  m.insert(QStringLiteral("total_centavos"), totalCentavos);
  // With no base price and a unit price of 1250, 1250 is written, and a later read holds it as a
  // set base price. A base price of 0 is set, so it is written as 0.
  m.insert(QStringLiteral("preco_base_centavos"), precoBaseCentavos.value_or(precoUnitarioCentavos));
  m.insert(QStringLiteral("promocao_id"), ouNulo(promocaoId));
  m.insert(QStringLiteral("promocao_item_id"), ouNulo(promocaoItemId));
  m.insert(QStringLiteral("tipo_promocao"), ouNulo(tipoPromocao));
  m.insert(QStringLiteral("desconto_promocao_centavos"), descontoPromocaoCentavos);
  m.insert(QStringLiteral("percentual_desconto_promocao"), percentualDescontoPromocao);
  m.insert(QStringLiteral("is_promocao"), isPromocao ? 1 : 0);
  m.insert(QStringLiteral("promocao_nome"), ouNulo(promocaoNome));
  // only where it holds: the rows and payloads of every other line stay as they were
  if (etiquetaPreco) m.insert(QStringLiteral("etiqueta_preco"), 1);
  return m;
}
