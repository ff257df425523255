/*
 * Moves supplier notes and their items between row maps and typed models, and computes the stock
 * quantity, unit cost and open issues of a note. Small readers pull one column each, with a
 * default or an empty optional, and both fromMap methods are built on them. Items are mapped apart
 * from the note: the note's fromMap leaves its item list empty and its toMap omits it, so the item
 * rows must be attached, for example with comItens, before the counts and pending issues mean
 * anything. Stock quantity and cost are recomputed by derivar and copyWith, not on reading or
 * writing.
 */
#include "models/pre_entrada_model.h"

#include <cmath>

#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {

// These labels go to the number and date readers along with the column name, to tell which kind of
// record was being read.
constexpr const char* kPeRegistroPre = "pré-entrada";
constexpr const char* kPeRegistroItem = "item de pré-entrada";

// The default stands in just for a value that is not present; a present text is returned as
// stored, without trimming.
QString peTextoOu(const QVariantMap& r, const char* c, const QString& padrao) {
  const QVariant v = r.value(chave(c));
  return presente(v) ? v.toString() : padrao;
}
std::optional<QString> peTextoOpt(const QVariantMap& r, const char* c) { return texto(r.value(chave(c))); }
// padrao covers a column that yields no number. An unreadable one is a different case: it ends in
// an exception and is not replaced by the default.
qint64 peInteiroOu(const QVariantMap& r, const char* c, const char* reg, qint64 padrao = 0) {
  return inteiro(r.value(chave(c)), c, reg).value_or(padrao);
}
double peRealOu(const QVariantMap& r, const char* c, const char* reg, double padrao) {
  return real(r.value(chave(c)), c, reg).value_or(padrao);
}
std::optional<QDateTime> peDataOpt(const QVariantMap& r, const char* c, const char* reg) {
  return dataHora(r.value(chave(c)), c, reg);
}
// The clock is read anew on each call, so two dates missing from the same row can differ slightly.
QDateTime peDataOuAgora(const QVariantMap& r, const char* c, const char* reg) {
  return peDataOpt(r, c, reg).value_or(QDateTime::currentDateTime());
}
// Used for the dates a record must have; optional dates go through ouNulo so that they can be
// written as null.
QString peIso(const QDateTime& d) { return DateFormatter::toIsoString(d); }

}  // namespace

// Fifteen members share twelve texts: comPendencias, classificada and processada write the text of
// the member they stand beside. The switch has no default branch, so a compiler that checks enum
// switches can point out a new member that was left out.
QString StatusPreEntradaTexto::paraDb(StatusPreEntrada s) {
  switch (s) {
    case StatusPreEntrada::importada:
      return QStringLiteral("IMPORTADA");
    case StatusPreEntrada::aguardandoMercadoria:
      return QStringLiteral("AGUARDANDO_MERCADORIA");
    case StatusPreEntrada::aguardandoConferencia:
      return QStringLiteral("AGUARDANDO_CONFERENCIA");
    case StatusPreEntrada::emConferencia:
      return QStringLiteral("EM_CONFERENCIA");
    case StatusPreEntrada::conferenciaComDivergencia:
      return QStringLiteral("CONFERENCIA_COM_DIVERGENCIA");
    case StatusPreEntrada::aguardandoClassificacao:
      return QStringLiteral("AGUARDANDO_CLASSIFICACAO");
    case StatusPreEntrada::emClassificacao:
    case StatusPreEntrada::comPendencias:
      return QStringLiteral("EM_CLASSIFICACAO");
    case StatusPreEntrada::aguardandoAprovacao:
      return QStringLiteral("AGUARDANDO_APROVACAO");
    case StatusPreEntrada::prontaParaEntrada:
    case StatusPreEntrada::classificada:
      return QStringLiteral("PRONTA_PARA_ENTRADA");
    case StatusPreEntrada::entradaParcial:
      return QStringLiteral("ENTRADA_PARCIAL");
    case StatusPreEntrada::entradaConcluida:
    case StatusPreEntrada::processada:
      return QStringLiteral("ENTRADA_CONCLUIDA");
    case StatusPreEntrada::cancelada:
      return QStringLiteral("CANCELADA");
  }
  // Reached just by a value outside the enum, such as one cast from a number; it matches the
  // fallback of deDb.
  return QStringLiteral("AGUARDANDO_MERCADORIA");
}

StatusPreEntrada StatusPreEntradaTexto::deDb(const QVariant& texto) {
  if (!presente(texto)) return StatusPreEntrada::aguardandoMercadoria;
  const QString t = texto.toString().trimmed().toUpper();
  // Holds the twelve members with a text of their own. A new status has to be added here as well
  // as in paraDb, or its text would read back as aguardandoMercadoria.
  static const QList<StatusPreEntrada> membros{StatusPreEntrada::importada,
                                               StatusPreEntrada::aguardandoMercadoria,
                                               StatusPreEntrada::aguardandoConferencia,
                                               StatusPreEntrada::emConferencia,
                                               StatusPreEntrada::conferenciaComDivergencia,
                                               StatusPreEntrada::aguardandoClassificacao,
                                               StatusPreEntrada::emClassificacao,
                                               StatusPreEntrada::aguardandoAprovacao,
                                               StatusPreEntrada::prontaParaEntrada,
                                               StatusPreEntrada::entradaParcial,
                                               StatusPreEntrada::entradaConcluida,
                                               StatusPreEntrada::cancelada};
  // Comparing against paraDb keeps the texts in one place, so reading and writing cannot drift
  // apart.
  for (StatusPreEntrada s : membros)
    if (paraDb(s) == t) return s;
  // Older texts change on the next save: a row with "COM_PENDENCIAS" loads as emClassificacao and
  // is written back as "EM_CLASSIFICACAO".
  if (t == QLatin1String("COM_PENDENCIAS")) return StatusPreEntrada::emClassificacao;
  if (t == QLatin1String("CLASSIFICADA")) return StatusPreEntrada::prontaParaEntrada;
  if (t == QLatin1String("PROCESSADA")) return StatusPreEntrada::entradaConcluida;
  return StatusPreEntrada::aguardandoMercadoria;
}

// Each member has its own text here, so a status survives a save and a load unchanged.
QString StatusPreEntradaItemTexto::paraDb(StatusPreEntradaItem s) {
  switch (s) {
    case StatusPreEntradaItem::vinculado:
      return QStringLiteral("VINCULADO");
    case StatusPreEntradaItem::naoVinculado:
      return QStringLiteral("NAO_VINCULADO");
    case StatusPreEntradaItem::conversaoPendente:
      return QStringLiteral("CONVERSAO_PENDENTE");
    case StatusPreEntradaItem::classificacaoPendente:
      return QStringLiteral("CLASSIFICACAO_PENDENTE");
    case StatusPreEntradaItem::ok:
      return QStringLiteral("OK");
  }
  return QStringLiteral("NAO_VINCULADO");
}

StatusPreEntradaItem StatusPreEntradaItemTexto::deDb(const QVariant& texto) {
  if (!presente(texto)) return StatusPreEntradaItem::naoVinculado;
  const QString t = texto.toString().trimmed().toUpper();
  // naoVinculado is left out of the loop because it is also the fallback: its own text and an
  // unknown one end at the same return.
  for (StatusPreEntradaItem s : {StatusPreEntradaItem::vinculado, StatusPreEntradaItem::conversaoPendente,
                                 StatusPreEntradaItem::classificacaoPendente, StatusPreEntradaItem::ok})
    if (paraDb(s) == t) return s;
  return StatusPreEntradaItem::naoVinculado;
}

// ---- item

qint64 PreEntradaItemModel::calcularCustoUnitarioEstoque() const {
  // Worked example in cents: item 12000 plus freight 600 less discount 600 is 12000. With 2 boxes
  // and a factor of 12 the quantity is 24, or 24000 thousandths, and 12000 * 1000 / 24000 gives
  // 500 per stock unit.
  const qint64 total = valorTotalXmlCentavos + valorFreteCentavos + valorSeguroCentavos + valorOutrasCentavos +
                       valorStCentavos + valorIpiCentavos - valorDescontoCentavos;
  // A factor that is zero, negative or NaN counts as 1. derivar and copyWith use the same fallback
  // for the stock quantity, so quantity and cost rest on the same factor.
  const double fator = fatorConversao > 0 ? fatorConversao : 1.0;
  const double qtd = quantidadeXml * fator;
  // Written as a negation so that NaN is caught too; the test qtd <= 0 would let it through.
  if (!(qtd > 0)) return 0;
  // the stock quantity to the thousandth, so that the division is one integer rounding
  const std::optional<qint64> milesimos = DinheiroExato::escalar(qtd, 3);
  // A positive quantity can still come to zero thousandths, such as 0.0001, and would then be a
  // zero divisor. An amount that cannot be scaled ends here as well, with cost 0.
  if (!milesimos || *milesimos <= 0) return 0;
  // The factor of 1000 cancels the thousandths in the divisor, leaving cents per whole unit. The
  // product has to fit in qint64, which limits total to about 9.2 quadrillion cents.
  return DinheiroExato::dividirArredondado(total * 1000, *milesimos);
}

void PreEntradaItemModel::derivar() {
  if (id.isEmpty()) id = UuidUtil::v7();
  // Replaces whatever quantity and cost the item held. The cost is computed from quantidadeXml and
  // the factor, not from quantidadeEstoque, so the order of these two lines does not matter.
  quantidadeEstoque = quantidadeXml * (fatorConversao > 0 ? fatorConversao : 1.0);
  custoUnitarioEstoqueCentavos = calcularCustoUnitarioEstoque();
}

PreEntradaItemModel PreEntradaItemModel::copyWith(const Alteracoes& a) const {
  // Changes go to a copy that keeps the id; the current item stays as it was.
  PreEntradaItemModel c = *this;
  if (a.preEntradaId) c.preEntradaId = *a.preEntradaId;
  // An empty optional means no change, so a field cannot be set back to null this way. An empty
  // text does get through, and temProdutoVinculado treats an empty product id as no link.
  if (a.produtoId) c.produtoId = a.produtoId;
  if (a.produtoCodigoInterno) c.produtoCodigoInterno = a.produtoCodigoInterno;
  if (a.produtoDescricao) c.produtoDescricao = a.produtoDescricao;
  if (a.unidadeEstoque) c.unidadeEstoque = *a.unidadeEstoque;
  if (a.fatorConversao) c.fatorConversao = *a.fatorConversao;
  if (a.quantidadeFisica) c.quantidadeFisica = *a.quantidadeFisica;
  if (a.quantidadeAvaria) c.quantidadeAvaria = *a.quantidadeAvaria;
  if (a.lote) c.lote = a.lote;
  if (a.dataValidade) c.dataValidade = a.dataValidade;
  if (a.cfopEntradaInterno) c.cfopEntradaInterno = a.cfopEntradaInterno;
  if (a.depositoLocalId) c.depositoLocalId = *a.depositoLocalId;
  // The status is not worked out from the other changes: linking a product or correcting the
  // factor leaves it as it was unless the caller gives a new one.
  if (a.statusItem) c.statusItem = *a.statusItem;
  // Has to follow the assignments above so that the new factor counts: 2 boxes changed from factor
  // 1 to 12 go from 2 to 24 stock units.
  c.quantidadeEstoque = c.quantidadeXml * (c.fatorConversao > 0 ? c.fatorConversao : 1.0);
  // Called on c and not on this object, whose factor is still the old one.
  c.custoUnitarioEstoqueCentavos = c.calcularCustoUnitarioEstoque();
  // The time is stamped even when no change was given.
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}

PreEntradaItemModel PreEntradaItemModel::fromMap(const QVariantMap& r) {
  const char* R = kPeRegistroItem;
  PreEntradaItemModel i;
  i.id = peTextoOu(r, "id", QString());
  // A missing and an empty id are treated alike. The new id is not stored by reading, so the same
  // row read twice gives two different ids until one is saved.
  if (i.id.isEmpty()) i.id = UuidUtil::v7();
  i.preEntradaId = peTextoOu(r, "pre_entrada_id", QString());
  i.numeroItem = static_cast<int>(peInteiroOu(r, "numero_item", R, 1));
  i.codigoProdutoFornecedor = peTextoOu(r, "codigo_produto_fornecedor", QString());
  i.descricaoXml = peTextoOu(r, "descricao_xml", QString());
  i.eanXml = peTextoOpt(r, "ean_xml");
  i.ncmXml = peTextoOpt(r, "ncm_xml");
  i.cfopXml = peTextoOpt(r, "cfop_xml");
  i.unidadeXml = peTextoOu(r, "unidade_xml", QStringLiteral("UN"));
  // A missing quantity and a missing factor both read as 1, which amounts to one stock unit; the
  // counted and damaged quantities below start at 0.
  i.quantidadeXml = peRealOu(r, "quantidade_xml", R, 1);
  i.valorUnitarioXmlCentavos = peInteiroOu(r, "valor_unitario_xml_centavos", R);
  i.valorTotalXmlCentavos = peInteiroOu(r, "valor_total_xml_centavos", R);
  i.valorFreteCentavos = peInteiroOu(r, "valor_frete_centavos", R);
  i.valorSeguroCentavos = peInteiroOu(r, "valor_seguro_centavos", R);
  i.valorDescontoCentavos = peInteiroOu(r, "valor_desconto_centavos", R);
  i.valorOutrasCentavos = peInteiroOu(r, "valor_outras_centavos", R);
  i.valorStCentavos = peInteiroOu(r, "valor_st_centavos", R);
  i.valorIpiCentavos = peInteiroOu(r, "valor_ipi_centavos", R);
  i.xPed = peTextoOpt(r, "x_ped");
  i.nItemPed = peTextoOpt(r, "n_item_ped");
  i.produtoId = peTextoOpt(r, "produto_id");
  i.produtoCodigoInterno = peTextoOpt(r, "produto_codigo_interno");
  i.produtoDescricao = peTextoOpt(r, "produto_descricao");
  i.unidadeEstoque = peTextoOu(r, "unidade_estoque", QStringLiteral("UN"));
  i.fatorConversao = peRealOu(r, "fator_conversao", R, 1);
  // Quantity and cost are taken from the row and not recomputed, so a stored cost stays even if it
  // differs from what the note's values would give. A row without them gets 1 and 0 until derivar
  // or copyWith runs.
  i.quantidadeEstoque = peRealOu(r, "quantidade_estoque", R, 1);
  i.custoUnitarioEstoqueCentavos = peInteiroOu(r, "custo_unitario_estoque_centavos", R);
  i.quantidadeFisica = peRealOu(r, "quantidade_fisica", R, 0);
  i.quantidadeAvaria = peRealOu(r, "quantidade_avaria", R, 0);
  i.lote = peTextoOpt(r, "lote");
  i.dataValidade = peDataOpt(r, "data_validade", R);
  // The JSON is carried as plain text and is not parsed here, so malformed content passes through
  // unnoticed.
  i.lotesDetalheJson = peTextoOpt(r, "lotes_detalhe_json");
  i.destinacao = peTextoOu(r, "destinacao", QStringLiteral("REVENDA"));
  i.cfopEntradaAplicado = peTextoOpt(r, "cfop_entrada_aplicado");
  i.custoUnitarioFinalCentavos = peInteiroOu(r, "custo_unitario_final_centavos", R);
  i.naturezaOperacao = peTextoOpt(r, "natureza_operacao");
  i.cfopEntradaInterno = peTextoOpt(r, "cfop_entrada_interno");
  i.depositoLocalId = peTextoOu(r, "deposito_local_id", QStringLiteral("PADRAO"));
  i.pedidoCompraItemId = peTextoOpt(r, "pedido_compra_item_id");
  // An unknown or missing status reads as naoVinculado, so the item counts as not ok and keeps the
  // note pending.
  i.statusItem = StatusPreEntradaItemTexto::deDb(r.value(QStringLiteral("status_item")));
  i.atualizadoEm = peDataOuAgora(r, "atualizado_em", R);
  return i;
}

// Writes the same columns that fromMap reads; a new field has to be added to both or it is lost
// between save and load. Values go out as they stand, so derivar or copyWith must have run if the
// factor or the note's amounts changed.
QVariantMap PreEntradaItemModel::toMap() const {
  return {{"id", id},
          {"pre_entrada_id", preEntradaId},
          {"numero_item", numeroItem},
          {"codigo_produto_fornecedor", codigoProdutoFornecedor},
          {"descricao_xml", descricaoXml},
          {"ean_xml", ouNulo(eanXml)},
          {"ncm_xml", ouNulo(ncmXml)},
          {"cfop_xml", ouNulo(cfopXml)},
          {"unidade_xml", unidadeXml},
          {"quantidade_xml", quantidadeXml},
          {"valor_unitario_xml_centavos", valorUnitarioXmlCentavos},
          {"valor_total_xml_centavos", valorTotalXmlCentavos},
          {"valor_frete_centavos", valorFreteCentavos},
          {"valor_seguro_centavos", valorSeguroCentavos},
          {"valor_desconto_centavos", valorDescontoCentavos},
          {"valor_outras_centavos", valorOutrasCentavos},
          {"valor_st_centavos", valorStCentavos},
          {"valor_ipi_centavos", valorIpiCentavos},
          {"x_ped", ouNulo(xPed)},
          {"n_item_ped", ouNulo(nItemPed)},
          {"produto_id", ouNulo(produtoId)},
          {"produto_codigo_interno", ouNulo(produtoCodigoInterno)},
          {"produto_descricao", ouNulo(produtoDescricao)},
          {"unidade_estoque", unidadeEstoque},
          {"fator_conversao", fatorConversao},
          {"quantidade_estoque", quantidadeEstoque},
          {"custo_unitario_estoque_centavos", custoUnitarioEstoqueCentavos},
          {"quantidade_fisica", quantidadeFisica},
          {"quantidade_avaria", quantidadeAvaria},
          {"lote", ouNulo(lote)},
          {"data_validade", ouNulo(dataValidade)},
          {"lotes_detalhe_json", ouNulo(lotesDetalheJson)},
          {"destinacao", destinacao},
          {"cfop_entrada_aplicado", ouNulo(cfopEntradaAplicado)},
          {"custo_unitario_final_centavos", custoUnitarioFinalCentavos},
          {"natureza_operacao", ouNulo(naturezaOperacao)},
          {"cfop_entrada_interno", ouNulo(cfopEntradaInterno)},
          {"deposito_local_id", depositoLocalId},
          {"pedido_compra_item_id", ouNulo(pedidoCompraItemId)},
          {"status_item", StatusPreEntradaItemTexto::paraDb(statusItem)},
          {"atualizado_em", peIso(atualizadoEm)}};
}

// ---- pre-entry

int PreEntradaModel::itensOk() const {
  int n = 0;
  // The comparison adds 1 when true and 0 when false.
  for (const auto& i : itens) n += i.statusItem == StatusPreEntradaItem::ok;
  return n;
}
// Looks at the product id and not at the status, so an item marked ok without a product is still
// counted.
int PreEntradaModel::itensSemVinculo() const {
  int n = 0;
  for (const auto& i : itens) n += !i.temProdutoVinculado();
  return n;
}
int PreEntradaModel::itensConversaoPendente() const {
  int n = 0;
  for (const auto& i : itens) n += i.statusItem == StatusPreEntradaItem::conversaoPendente || !(i.fatorConversao > 0);
  return n;
}
// True exactly when listaPendencias has something to say; a new condition has to go into both. A
// note without items but with a supplier has no pending issues, since 0 < 0 is false.
bool PreEntradaModel::temPendencias() const {
  return !fornecedorCadastrado() || itensSemVinculo() > 0 || itensConversaoPendente() > 0 || itensOk() < totalItens();
}
// The counts can overlap: one item with neither a product nor a valid factor appears in both the
// product line and the conversion line, so they must not be summed.
QStringList PreEntradaModel::listaPendencias() const {
  QStringList out;
  if (!fornecedorCadastrado()) out << QStringLiteral("Fornecedor não vinculado ou não cadastrado");
  if (const int n = itensSemVinculo(); n > 0) out << QStringLiteral("%1 item(ns) sem produto interno associado").arg(n);
  if (const int n = itensConversaoPendente(); n > 0)
    out << QStringLiteral("%1 item(ns) com conversão de embalagem pendente").arg(n);
  // an item linked and converted but not yet confirmed still blocks the entry
  const int naoOk = totalItens() - itensOk();
  // Shown just when nothing more specific was found: with 5 items, 3 of them ok and no other
  // issue, it reports 2. Otherwise the lines above already explain why the note is held.
  if (out.isEmpty() && naoOk > 0) out << QStringLiteral("%1 item(ns) ainda não classificado(s)").arg(naoOk);
  return out;
}
double PreEntradaModel::percentualClassificado() const {
  // The empty check avoids dividing zero by zero, and the cast comes before the division because
  // integers would cut the share to 0. Three of four items ok gives 75.
  return itens.isEmpty() ? 0.0 : static_cast<double>(itensOk()) / totalItens() * 100.0;
}
QString PreEntradaModel::fornecedorNomeExibicao() const {
  // A trade name of nothing but spaces is passed over, yet a usable one is returned untrimmed. The
  // legal name is returned whenever it is present.
  if (fornecedorNomeFantasia && !fornecedorNomeFantasia->trimmed().isEmpty()) return *fornecedorNomeFantasia;
  if (fornecedorRazaoSocial) return *fornecedorRazaoSocial;
  return QStringLiteral("Fornecedor Não Identificado");
}

PreEntradaModel PreEntradaModel::fromMap(const QVariantMap& r) {
  const char* R = kPeRegistroPre;
  PreEntradaModel p;
  p.id = peTextoOu(r, "id", QString());
  // Items refer to their note through preEntradaId, so an id made here must be the one given to
  // the items.
  if (p.id.isEmpty()) p.id = UuidUtil::v7();
  p.empresaId = peTextoOu(r, "empresa_id", QString());
  p.fornecedorId = peTextoOpt(r, "fornecedor_id");
  p.fornecedorCnpjCpf = peTextoOpt(r, "fornecedor_cnpj_cpf");
  p.fornecedorRazaoSocial = peTextoOpt(r, "fornecedor_razao_social");
  p.fornecedorNomeFantasia = peTextoOpt(r, "fornecedor_nome_fantasia");
  p.fornecedorIe = peTextoOpt(r, "fornecedor_ie");
  p.fornecedorUf = peTextoOpt(r, "fornecedor_uf");
  p.fornecedorMunicipio = peTextoOpt(r, "fornecedor_municipio");
  p.chaveNfe = peTextoOu(r, "chave_nfe", QString());
  p.numeroNfe = peTextoOu(r, "numero_nfe", QString());
  p.serie = peTextoOu(r, "serie", QStringLiteral("1"));
  // Without an issue date the note appears to be issued at the moment of reading.
  p.dataEmissao = peDataOuAgora(r, "data_emissao", R);
  p.valorTotalCentavos = peInteiroOu(r, "valor_total_centavos", R);
  p.valorProdutosCentavos = peInteiroOu(r, "valor_produtos_centavos", R);
  p.valorFreteCentavos = peInteiroOu(r, "valor_frete_centavos", R);
  p.valorSeguroCentavos = peInteiroOu(r, "valor_seguro_centavos", R);
  p.valorDescontoCentavos = peInteiroOu(r, "valor_desconto_centavos", R);
  p.valorOutrasDespesasCentavos = peInteiroOu(r, "valor_outras_despesas_centavos", R);
  p.valorStCentavos = peInteiroOu(r, "valor_st_centavos", R);
  p.valorIpiCentavos = peInteiroOu(r, "valor_ipi_centavos", R);
  // Older status texts are translated here, so code working on a loaded note does not meet the
  // three older members.
  p.status = StatusPreEntradaTexto::deDb(r.value(QStringLiteral("status")));
  p.statusFiscalNfe = peTextoOu(r, "status_fiscal_nfe", QStringLiteral("AUTORIZADA"));
  p.statusManifestacao = peTextoOu(r, "status_manifestacao", QStringLiteral("SEM_MANIFESTACAO"));
  p.dfeDocumentoId = peTextoOpt(r, "dfe_documento_id");
  p.pedidoCompraId = peTextoOpt(r, "pedido_compra_id");
  p.numeroPedidoRelacionado = peTextoOpt(r, "numero_pedido_relacionado");
  p.dadosTransporteJson = peTextoOpt(r, "dados_transporte_json");
  p.dadosCobrancaJson = peTextoOpt(r, "dados_cobranca_json");
  p.dadosImpostosJson = peTextoOpt(r, "dados_impostos_json");
  p.informacoesAdicionais = peTextoOpt(r, "informacoes_adicionais");
  p.depositoPadraoId = peTextoOu(r, "deposito_padrao_id", QStringLiteral("PADRAO"));
  p.observacoes = peTextoOpt(r, "observacoes");
  p.criadoEm = peDataOuAgora(r, "criado_em", R);
  p.atualizadoEm = peDataOuAgora(r, "atualizado_em", R);
  // Unlike the creation and update dates, a missing processing date stays empty rather than
  // becoming the current time, so an unprocessed note does not look processed. The arrival,
  // checking and approval dates follow the same rule.
  p.processadoEm = peDataOpt(r, "processado_em", R);
  p.usuarioId = peTextoOpt(r, "usuario_id");
  p.usuarioNome = peTextoOpt(r, "usuario_nome");
  p.terminal = peTextoOpt(r, "terminal");
  p.dataPrevisaoChegada = peDataOpt(r, "data_previsao_chegada", R);
  p.dataChegada = peDataOpt(r, "data_chegada", R);
  p.volumesRecebidos = peInteiroOu(r, "volumes_recebidos", R);
  p.condicaoCarga = peTextoOpt(r, "condicao_carga");
  p.responsavelChegada = peTextoOpt(r, "responsavel_chegada");
  p.observacoesChegada = peTextoOpt(r, "observacoes_chegada");
  p.xmlOriginal = peTextoOpt(r, "xml_original");
  p.conferenciaIniciadaEm = peDataOpt(r, "conferencia_iniciada_em", R);
  p.conferenciaConcluidaEm = peDataOpt(r, "conferencia_concluida_em", R);
  p.conferenteId = peTextoOpt(r, "conferente_id");
  p.conferenteNome = peTextoOpt(r, "conferente_nome");
  // Approval has to be stated in the row: a missing value reads as not approved.
  p.divergenciasAprovadas = booleano(r.value(QStringLiteral("divergencias_aprovadas")), false);
  p.aprovadoPor = peTextoOpt(r, "aprovado_por");
  p.aprovadoEm = peDataOpt(r, "aprovado_em", R);
  return p;
}

// The items are not part of this map, so saving a note does not save them; each goes through its
// own toMap. The item counts and the percentage are left out too, as they are computed from the
// list on demand.
QVariantMap PreEntradaModel::toMap() const {
  return {{"id", id},
          {"empresa_id", empresaId},
          {"fornecedor_id", ouNulo(fornecedorId)},
          {"fornecedor_cnpj_cpf", ouNulo(fornecedorCnpjCpf)},
          {"fornecedor_razao_social", ouNulo(fornecedorRazaoSocial)},
          {"fornecedor_nome_fantasia", ouNulo(fornecedorNomeFantasia)},
          {"fornecedor_ie", ouNulo(fornecedorIe)},
          {"fornecedor_uf", ouNulo(fornecedorUf)},
          {"fornecedor_municipio", ouNulo(fornecedorMunicipio)},
          {"chave_nfe", chaveNfe},
          {"numero_nfe", numeroNfe},
          {"serie", serie},
          {"data_emissao", peIso(dataEmissao)},
          {"valor_total_centavos", valorTotalCentavos},
          {"valor_produtos_centavos", valorProdutosCentavos},
          {"valor_frete_centavos", valorFreteCentavos},
          {"valor_seguro_centavos", valorSeguroCentavos},
          {"valor_desconto_centavos", valorDescontoCentavos},
          {"valor_outras_despesas_centavos", valorOutrasDespesasCentavos},
          {"valor_st_centavos", valorStCentavos},
          {"valor_ipi_centavos", valorIpiCentavos},
          {"status", StatusPreEntradaTexto::paraDb(status)},
          {"status_fiscal_nfe", statusFiscalNfe},
          {"status_manifestacao", statusManifestacao},
          {"dfe_documento_id", ouNulo(dfeDocumentoId)},
          {"pedido_compra_id", ouNulo(pedidoCompraId)},
          {"numero_pedido_relacionado", ouNulo(numeroPedidoRelacionado)},
          {"dados_transporte_json", ouNulo(dadosTransporteJson)},
          {"dados_cobranca_json", ouNulo(dadosCobrancaJson)},
          {"dados_impostos_json", ouNulo(dadosImpostosJson)},
          {"informacoes_adicionais", ouNulo(informacoesAdicionais)},
          {"deposito_padrao_id", depositoPadraoId},
          {"observacoes", ouNulo(observacoes)},
          {"criado_em", peIso(criadoEm)},
          {"atualizado_em", peIso(atualizadoEm)},
          {"processado_em", ouNulo(processadoEm)},
          {"usuario_id", ouNulo(usuarioId)},
          {"usuario_nome", ouNulo(usuarioNome)},
          {"terminal", ouNulo(terminal)},
          {"data_previsao_chegada", ouNulo(dataPrevisaoChegada)},
          {"data_chegada", ouNulo(dataChegada)},
          {"volumes_recebidos", volumesRecebidos},
          {"condicao_carga", ouNulo(condicaoCarga)},
          {"responsavel_chegada", ouNulo(responsavelChegada)},
          {"observacoes_chegada", ouNulo(observacoesChegada)},
          {"xml_original", ouNulo(xmlOriginal)},
          {"conferencia_iniciada_em", ouNulo(conferenciaIniciadaEm)},
          {"conferencia_concluida_em", ouNulo(conferenciaConcluidaEm)},
          {"conferente_id", ouNulo(conferenteId)},
          {"conferente_nome", ouNulo(conferenteNome)},
          {"divergencias_aprovadas", divergenciasAprovadas ? 1 : 0},
          {"aprovado_por", ouNulo(aprovadoPor)},
          {"aprovado_em", ouNulo(aprovadoEm)}};
}
