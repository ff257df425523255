/*
 * Converts a product between a row and typed fields, works out the unit price for a quantity at a
 * given moment, and turns a price change into a history row. Maps and result rows both go through
 * fromRow, which settles the ids first and then fills the fields from column keys or, where there
 * is one, the server's key. In pricing, a running promotion replaces the sale price as the base,
 * and wholesale is then compared with that base. The price methods without a time argument read
 * the current clock.
 */
#include "models/produto_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

QString idDoProduto(const QString& id) { return id.isEmpty() ? UuidUtil::v7() : id; }

// Picks the given sync id, then the product's id, then a new UUID, trimming the first two and
// skipping them when blank. With id "a1" and no sync id, the sync id is "a1" too.
QString syncIdDoProduto(const QString& syncId, const QString& id) {
  if (!syncId.trimmed().isEmpty()) return syncId.trimmed();
  if (!id.trimmed().isEmpty()) return id.trimmed();
  return UuidUtil::v7();  // its own, so it differs from a generated id
}

}  // namespace

// Delegates so that an empty product also gets an id, a sync id and both times.
ProdutoModel::ProdutoModel() : ProdutoModel(QString(), QString(), 0, 0) {}

// The sync id is worked out from the parameter id_, not from the id member. With an empty id_ the
// member already holds a generated UUID, and passing that would make the two ids equal.
// atualizadoEm copies criadoEm, so that field has to be declared first.
ProdutoModel::ProdutoModel(const QString& codigoInterno_, const QString& descricao_, qint64 precoCustoCentavos_,
                           qint64 precoVendaCentavos_, const QString& id_, const QString& syncId_)
    : id(idDoProduto(id_)),
      syncId(syncIdDoProduto(syncId_, id_)),
      codigoInterno(codigoInterno_),
      descricao(descricao_),
      precoCustoCentavos(precoCustoCentavos_),
      precoVendaCentavos(precoVendaCentavos_),
      criadoEm(QDateTime::currentDateTimeUtc()),
      atualizadoEm(criadoEm) {}

// Wraps the map so that one reader serves both kinds of row. linhaLida then keeps the whole map,
// including keys that have no field here; a product built by fromRow directly does not get it from
// that method.
ProdutoModel ProdutoModel::fromMap(const QVariantMap& row, const QList<ProdutoEmbalagemModel>& embalagens_) {
  ProdutoModel p = fromRow(ResultRow(row), embalagens_);
  p.linhaLida = row;
  return p;
}

ProdutoModel ProdutoModel::fromRow(const ResultRow& row, const QList<ProdutoEmbalagemModel>& embalagens_) {
  using namespace LeituraLinha;
  constexpr const char* reg = "produto";
  // The ids are read before the product is built because the constructor does the fallback: a row
  // with an id but no sync_id ends up with its id as sync id, and a row with neither gets two new
  // ones.
  const QString idLido = texto(valor(row, "id")).value_or(QString());
  const QString syncLido = texto(valor(row, "sync_id")).value_or(QString());
  ProdutoModel p(QString(), QString(), 0, 0, idLido, syncLido);

  p.codigoBarras = texto(valor(row, "codigo_barras", "barcode"));
  p.codigoBalanca = texto(valor(row, "codigo_balanca", "scale_code"));
  // A stated tipo_pesagem wins. Without it, a codigo_balanca that is not blank implies
  // ETIQUETA_BALANCA, and anything else gives NORMAL. This looks at the column key only, apart
  // from the value read just above, which may have come from the server's scale_code.
  const auto pesagem = texto(valor(row, "tipo_pesagem"));
  const auto balancaColuna = texto(valor(row, "codigo_balanca"));
  p.tipoPesagem = pesagem ? *pesagem
                          : (balancaColuna && !balancaColuna->trimmed().isEmpty() ? QStringLiteral("ETIQUETA_BALANCA")
                                                                                  : QStringLiteral("NORMAL"));
  // The internal code can come under three names, tried in the order codigo_interno, sku,
  // internal_code.
  auto codigo = texto(valor(row, "codigo_interno", "sku"));
  if (!codigo) codigo = texto(valor(row, "internal_code"));
  p.codigoInterno = codigo.value_or(QString());
  p.descricao = texto(valor(row, "descricao", "description")).value_or(QString());
  p.categoriaId = texto(valor(row, "categoria_id", "category_id"));
  p.fornecedorId = texto(valor(row, "fornecedor_id", "supplier_id"));
  // The name passed to the reader is the column's, even when the value was found under the
  // server's key.
  p.precoCustoCentavos =
      inteiro(valor(row, "preco_custo_centavos", "cost_price_cents"), "preco_custo_centavos", reg).value_or(0);
  p.precoVendaCentavos =
      inteiro(valor(row, "preco_venda_centavos", "sale_price_cents"), "preco_venda_centavos", reg).value_or(0);
  p.estoque = real(valor(row, "estoque", "stock"), "estoque", reg).value_or(0);
  p.estoqueMinimo = real(valor(row, "estoque_minimo", "min_stock"), "estoque_minimo", reg).value_or(0);

  // The two keys are read separately so that a blank unidade falls through to the server's unit. A
  // value of " kg " becomes "KG", and "UN" is used when both are blank or absent.
  const auto unidadeColuna = texto(valor(row, "unidade"));
  const auto unidadeServidor = texto(row.value("unit"));
  if (unidadeColuna && !unidadeColuna->trimmed().isEmpty())
    p.unidade = unidadeColuna->trimmed().toUpper();
  else if (unidadeServidor && !unidadeServidor->trimmed().isEmpty())
    p.unidade = unidadeServidor->trimmed().toUpper();
  else
    p.unidade = QStringLiteral("UN");

  p.tipoProduto = texto(valor(row, "tipo_produto", "product_type")).value_or(QStringLiteral("MERCADORIA"));
  p.fotoPath = texto(valor(row, "foto_path", "photo_path"));
  p.ativo = booleano(valor(row, "ativo", "active"), true);
  // The wholesale and promotion fields get no default. An empty optional means that no such price
  // or limit is set, and hasAtacado and isPromocaoAtivaEm test for exactly that.
  p.precoAtacadoCentavos =
      inteiro(valor(row, "preco_atacado_centavos", "wholesale_price_cents"), "preco_atacado_centavos", reg);
  p.quantidadeAtacado = real(valor(row, "quantidade_atacado", "min_wholesale_quantity"), "quantidade_atacado", reg);
  p.precoPromocionalCentavos =
      inteiro(valor(row, "preco_promocional_centavos", "promo_price_cents"), "preco_promocional_centavos", reg);
  p.promocaoInicio = dataHora(valor(row, "promocao_inicio", "promo_start"), "promocao_inicio", reg);
  p.promocaoFim = dataHora(valor(row, "promocao_fim", "promo_end"), "promocao_fim", reg);
  p.dataValidade = dataHora(valor(row, "data_validade", "expiry_date"), "data_validade", reg);
  p.lote = texto(valor(row, "lote", "batch"));
  p.temGrade = booleano(valor(row, "tem_grade", "has_grade"), false);
  p.ncm = texto(valor(row, "ncm"));
  p.ncmId = inteiro(valor(row, "ncm_id"), "ncm_id", reg);
  p.cest = texto(valor(row, "cest"));
  p.cestId = inteiro(valor(row, "cest_id"), "cest_id", reg);
  // From here on, several tax codes fall back to a fixed text while the numeric id beside them
  // stays empty. A row without tax data therefore has origem "0" but no origemMercadoriaId, so
  // code and id must not be assumed to be present together.
  p.origem = texto(valor(row, "origem")).value_or(QStringLiteral("0"));
  p.origemMercadoriaId = inteiro(valor(row, "origem_mercadoria_id"), "origem_mercadoria_id", reg);
  p.cfopPadrao = texto(valor(row, "cfop_padrao")).value_or(QStringLiteral("5102"));
  p.cfopId = inteiro(valor(row, "cfop_id"), "cfop_id", reg);
  p.csosnCst = texto(valor(row, "csosn_cst")).value_or(QStringLiteral("102"));
  p.tributacaoIcmsId = inteiro(valor(row, "tributacao_icms_id"), "tributacao_icms_id", reg);
  p.cstPis = texto(valor(row, "cst_pis")).value_or(QStringLiteral("49"));
  p.cstPisId = inteiro(valor(row, "cst_pis_id"), "cst_pis_id", reg);
  p.cstCofins = texto(valor(row, "cst_cofins")).value_or(QStringLiteral("49"));
  p.cstCofinsId = inteiro(valor(row, "cst_cofins_id"), "cst_cofins_id", reg);
  p.cstIpi = texto(valor(row, "cst_ipi"));
  p.aliquotaIcms = real(valor(row, "aliquota_icms"), "aliquota_icms", reg).value_or(0);
  p.aliquotaPis = real(valor(row, "aliquota_pis"), "aliquota_pis", reg).value_or(0);
  p.aliquotaCofins = real(valor(row, "aliquota_cofins"), "aliquota_cofins", reg).value_or(0);
  p.aliquotaIpi = real(valor(row, "aliquota_ipi"), "aliquota_ipi", reg).value_or(0);
  p.gtinTributavel = texto(valor(row, "gtin_tributavel"));
  // Without a taxable unit of its own, the product takes the text of the unidade column, then
  // "UN". The conversion factor below falls back to 1, which matches a taxable unit equal to the
  // sales unit.
  p.unidadeTributavel = texto(valor(row, "unidade_tributavel")).value_or(unidadeColuna.value_or(QStringLiteral("UN")));
  p.unidadeId = inteiro(valor(row, "unidade_id"), "unidade_id", reg);
  p.unidadeTributavelId = inteiro(valor(row, "unidade_tributavel_id"), "unidade_tributavel_id", reg);
  p.fatorConversaoTributavel =
      real(valor(row, "fator_conversao_tributavel"), "fator_conversao_tributavel", reg).value_or(1);
  p.perfilIbscbsId = texto(valor(row, "perfil_ibscbs_id"));
  p.usarRegraEspecifica = booleano(valor(row, "usar_regra_especifica"), false);
  p.version = static_cast<int>(inteiro(valor(row, "version"), "version", reg).value_or(1));
  // the constructor's "now" stays when a row has no times
  if (auto c = dataHora(valor(row, "criado_em", "created_at"), "criado_em", reg)) p.criadoEm = *c;
  if (auto a = dataHora(valor(row, "atualizado_em", "updated_at"), "atualizado_em", reg)) p.atualizadoEm = *a;
  p.deletadoEm = dataHora(valor(row, "deletado_em", "deleted_at"), "deletado_em", reg);
  p.deletadoPor = texto(valor(row, "deletado_por"));
  p.categoriaNome = texto(valor(row, "categoria_nome"));
  p.fornecedorNome = texto(valor(row, "fornecedor_nome", "fornecedor_razao_social"));
  // The packagings come from the caller, not from the row, and toMap does not write them, so they
  // have to be loaded and stored separately.
  p.embalagens = embalagens_;
  return p;
}

QVariantMap ProdutoModel::toMap() const {
  using namespace LeituraLinha;
  // Holds column keys only. The packagings, the category and supplier names and linhaLida are left
  // out, so this map alone cannot rebuild the full object. Flags go out as 1 or 0, and the
  // internal code and description are trimmed here without changing the object.
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("sync_id"), syncId},
      {QStringLiteral("codigo_barras"), ouNulo(codigoBarras)},
      {QStringLiteral("codigo_balanca"), aparado(codigoBalanca)},
      {QStringLiteral("tipo_pesagem"), tipoPesagem},
      {QStringLiteral("codigo_interno"), codigoInterno.trimmed()},
      {QStringLiteral("descricao"), descricao.trimmed()},
      {QStringLiteral("categoria_id"), ouNulo(categoriaId)},
      {QStringLiteral("fornecedor_id"), ouNulo(fornecedorId)},
      {QStringLiteral("preco_custo_centavos"), precoCustoCentavos},
      {QStringLiteral("preco_venda_centavos"), precoVendaCentavos},
      {QStringLiteral("estoque"), estoque},
      {QStringLiteral("estoque_minimo"), estoqueMinimo},
      {QStringLiteral("unidade"), unidade},
      {QStringLiteral("tipo_produto"), tipoProduto},
      {QStringLiteral("foto_path"), ouNulo(fotoPath)},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
      {QStringLiteral("preco_atacado_centavos"), ouNulo(precoAtacadoCentavos)},
      {QStringLiteral("quantidade_atacado"), ouNulo(quantidadeAtacado)},
      {QStringLiteral("preco_promocional_centavos"), ouNulo(precoPromocionalCentavos)},
      {QStringLiteral("promocao_inicio"), ouNulo(promocaoInicio)},
      {QStringLiteral("promocao_fim"), ouNulo(promocaoFim)},
      {QStringLiteral("data_validade"), ouNulo(dataValidade)},
      {QStringLiteral("lote"), ouNulo(lote)},
      {QStringLiteral("tem_grade"), temGrade ? 1 : 0},
      {QStringLiteral("ncm"), aparado(ncm)},
      {QStringLiteral("ncm_id"), ouNulo(ncmId)},
      {QStringLiteral("cest"), aparado(cest)},
      {QStringLiteral("cest_id"), ouNulo(cestId)},
      {QStringLiteral("origem"), origem},
      {QStringLiteral("origem_mercadoria_id"), ouNulo(origemMercadoriaId)},
      {QStringLiteral("cfop_padrao"), cfopPadrao},
      {QStringLiteral("cfop_id"), ouNulo(cfopId)},
      {QStringLiteral("csosn_cst"), csosnCst},
      {QStringLiteral("tributacao_icms_id"), ouNulo(tributacaoIcmsId)},
      {QStringLiteral("cst_pis"), cstPis},
      {QStringLiteral("cst_pis_id"), ouNulo(cstPisId)},
      {QStringLiteral("cst_cofins"), cstCofins},
      {QStringLiteral("cst_cofins_id"), ouNulo(cstCofinsId)},
      {QStringLiteral("cst_ipi"), ouNulo(cstIpi)},
      {QStringLiteral("aliquota_icms"), aliquotaIcms},
      {QStringLiteral("aliquota_pis"), aliquotaPis},
      {QStringLiteral("aliquota_cofins"), aliquotaCofins},
      {QStringLiteral("aliquota_ipi"), aliquotaIpi},
      {QStringLiteral("gtin_tributavel"), aparado(gtinTributavel)},
      {QStringLiteral("unidade_tributavel"), unidadeTributavel},
      {QStringLiteral("unidade_id"), ouNulo(unidadeId)},
      {QStringLiteral("unidade_tributavel_id"), ouNulo(unidadeTributavelId)},
      {QStringLiteral("fator_conversao_tributavel"), fatorConversaoTributavel},
      {QStringLiteral("perfil_ibscbs_id"), ouNulo(perfilIbscbsId)},
      {QStringLiteral("usar_regra_especifica"), usarRegraEspecifica ? 1 : 0},
      {QStringLiteral("version"), version},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)},
      {QStringLiteral("deletado_em"), ouNulo(deletadoEm)},
      {QStringLiteral("deletado_por"), ouNulo(deletadoPor)},
  };
}

// Everything but the stamp is carried over, including id, sync id, version and linhaLida, so the
// copy still stands for the same record.
ProdutoModel ProdutoModel::copyWith(const QDateTime& novoAtualizadoEm) const {
  ProdutoModel c = *this;
  c.atualizadoEm = novoAtualizadoEm;
  return c;
}

// True only when a promotional price of at least 1 centavo is set. Callers rely on this to
// dereference precoPromocionalCentavos without a check of their own.
bool ProdutoModel::isPromocaoAtivaEm(const QDateTime& agora) const {
  if (!precoPromocionalCentavos || *precoPromocionalCentavos < 1) return false;
  // Both limits are optional and inclusive. Without a start the promotion is already running, and
  // without an end it does not expire. With an end at 18:00:00.000, that exact instant still
  // counts and 18:00:00.001 does not.
  if (promocaoInicio && agora < *promocaoInicio) return false;
  if (promocaoFim && agora > *promocaoFim) return false;
  return true;
}

// QDateTime compares instants, so the local clock can be held against limits kept in another time
// zone.
bool ProdutoModel::isPromocaoAtiva() const { return isPromocaoAtivaEm(QDateTime::currentDateTime()); }

// Leaves wholesale out, since that depends on a quantity; the methods that take one cover it.
qint64 ProdutoModel::precoEfetivoCentavos() const {
  return isPromocaoAtiva() ? *precoPromocionalCentavos : precoVendaCentavos;
}

// Price and minimum quantity must both be above 0. A wholesale price of 0 would otherwise undercut
// any positive base price, and a minimum of 0 would apply wholesale to every sale.
bool ProdutoModel::hasAtacado() const {
  return precoAtacadoCentavos && *precoAtacadoCentavos > 0 && quantidadeAtacado && *quantidadeAtacado > 0;
}

// Gives the price of one unit, not the total. With a sale price of 1000, a running promotion at
// 900 and wholesale at 850 from 10 units, 9 units give 900 and 10 give 850. If wholesale were 950,
// 10 units would still give 900.
qint64 ProdutoModel::getPrecoUnitarioParaQuantidadeEm(double quantidade, const QDateTime& agora) const {
  const qint64 base = isPromocaoAtivaEm(agora) ? *precoPromocionalCentavos : precoVendaCentavos;
  // wholesale only ever lowers the price, as the counter's price resolver does
  if (hasAtacado() && quantidade >= *quantidadeAtacado && *precoAtacadoCentavos < base) return *precoAtacadoCentavos;
  return base;
}

// Reads the clock on each call, so two calls around the end of a promotion can differ. To price
// several items at the same moment, pass one time to the variant above.
qint64 ProdutoModel::getPrecoUnitarioParaQuantidade(double quantidade) const {
  return getPrecoUnitarioParaQuantidadeEm(quantidade, QDateTime::currentDateTime());
}

// An old price below 1 gives 0, which avoids dividing by zero. From 1000 to 1250 the result is 250
// / 1000 * 100 = 25, and from 1000 to 800 it is -20. The casts matter: integer division would turn
// both ratios into 0.
double HistoricoPrecoProdutoModel::changePercent() const {
  if (oldPriceCents < 1) return 0.0;
  return static_cast<double>(newPriceCents - oldPriceCents) / static_cast<double>(oldPriceCents) * 100.0;
}

QVariantMap HistoricoPrecoProdutoModel::toMap() const {
  using namespace LeituraLinha;
  // One text fills effective_at, changed_at and created_at, so the three are identical. The
  // pattern has no zone mark, so the text shows momento's own clock reading without its offset.
  const QString quando = momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // The amount and the percentage are worked out at this point rather than passed in, so a change
  // to either price before writing is reflected in both.
  return {{QStringLiteral("id"), id},
          {QStringLiteral("uuid"), uuid},
          {QStringLiteral("company_id"), ouNulo(companyId)},
          {QStringLiteral("branch_id"), ouNulo(branchId)},
          {QStringLiteral("product_id"), productId},
          {QStringLiteral("price_type"), priceType},
          {QStringLiteral("old_price_cents"), oldPriceCents},
          {QStringLiteral("new_price_cents"), newPriceCents},
          {QStringLiteral("change_amount_cents"), changeAmountCents()},
          {QStringLiteral("change_percent"), changePercent()},
          {QStringLiteral("effective_at"), quando},
          {QStringLiteral("source_type"), sourceType},
          {QStringLiteral("source_id"), ouNulo(sourceId)},
          {QStringLiteral("changed_at"), quando},
          {QStringLiteral("changed_by_user_id"), ouNulo(changedByUserId)},
          {QStringLiteral("changed_by_user_name"), ouNulo(changedByUserName)},
          {QStringLiteral("terminal_id"), ouNulo(terminalId)},
          {QStringLiteral("created_at"), quando}};
}
