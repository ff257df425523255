/*
 * Builds the fiscal items of a sale in one pass over its lines and totals them. The sale's
 * discount and surcharge are split first, in proportion to the gross lines, because each line's
 * tax base needs its share. For each line the product is looked up, the tax engine gives codes and
 * rates, ICMS, PIS and COFINS are computed, and what they leave is the base for IBS and CBS. A
 * missing product or an engine refusal ends the call, while an IBS/CBS failure is logged and
 * replaced by fixed rates.
 */
#include "services/fiscal/fiscal_itens_venda_service.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/empresa_model.h"
#include "models/natureza_operacao_model.h"
#include "models/produto_model.h"
#include "models/venda_model.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "services/fiscal/fiscal_icms_grupo.h"
#include "services/fiscal/fiscal_tax_engine.h"
#include "services/fiscal/rtc_classificacao_service.h"

namespace {

// In centavos, so a line's tax base stops at R$ 9.999.999,99.
constexpr qint64 kBaseMaxima = 999'999'999;

// 9 -> "0.09"
// Money and rates in free text are read by people: "R$ 1.234,56" and "0,10%", as the DANFE prints them.
QString reaisItens(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }

QString percentualItens(double aliquota) {
  // QString::number writes a dot whatever the system locale, so 0.1 becomes "0.10" and then
  // "0,10".
  return QString::number(aliquota, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A zero or negative rate yields 0 without reaching the percentage calculation.
qint64 tributoItem(qint64 base, double aliquota) {
  return aliquota > 0 ? DinheiroExato::percentualDe(base, aliquota) : 0;
}

}  // namespace

FiscalItensVendaService& FiscalItensVendaService::instance() {
  static FiscalItensVendaService servico;
  return servico;
}

// ratear(100, {1, 1, 1}) gives 33, 33 and 34: the two floors leave 34 for the last line. The
// result has one entry per base, so callers can index it by line.
QList<qint64> FiscalItensVendaService::ratear(qint64 valor, const QList<qint64>& bases) {
  QList<qint64> partes(bases.size(), 0);
  if (valor <= 0 || bases.isEmpty()) return partes;
  qint64 total = 0;
  for (qint64 b : bases) total += b;
  // With all bases at zero the divisor 1 avoids a division by zero; the floors are then 0 and the
  // last line takes the whole amount.
  const qint64 divisor = total > 0 ? total : 1;
  qint64 distribuido = 0;
  for (qsizetype i = 0; i + 1 < bases.size(); ++i) {
    partes[i] = static_cast<qint64>(std::floor(static_cast<double>(valor * bases[i]) / static_cast<double>(divisor)));
    distribuido += partes[i];
  }
  partes.last() = valor - distribuido;  // the rounding remainder goes to the last line
  return partes;
}

ItensETotaisFiscais FiscalItensVendaService::montar(const VendaModel& venda, const EmpresaModel& empresa,
                                                    const QString& modelo, const NaturezaOperacaoModel& natureza,
                                                    const std::optional<QString>& ufDestino,
                                                    const ProdutoPorId& produtoPorId) const {
  return montar(venda, empresa, modelo, natureza, ufDestino, produtoPorId, FiscalIbsCbsResolverService::instance());
}

ItensETotaisFiscais FiscalItensVendaService::montar(const VendaModel& venda, const EmpresaModel& empresa,
                                                    const QString& modelo, const NaturezaOperacaoModel& natureza,
                                                    const std::optional<QString>& ufDestino,
                                                    const ProdutoPorId& produtoPorId,
                                                    FiscalIbsCbsResolverService& resolverIbsCbs) const {
  QList<qint64> brutos;
  brutos.reserve(venda.itens.size());
  // The line total already has the line's own discount taken off; adding it back gives the gross,
  // so 900 with a discount of 100 weighs 1000 in the split.
  for (const VendaItemModel& i : venda.itens) brutos << i.totalCentavos + i.descontoCentavos;
  const QList<qint64> descontos = ratear(venda.descontoCentavos, brutos);
  const QList<qint64> acrescimos = ratear(venda.acrescimoCentavos, brutos);
  const bool nfce = modelo == QLatin1String("65");

  ItensETotaisFiscais r;
  r.itens.reserve(venda.itens.size());
  for (qsizetype n = 0; n < venda.itens.size(); ++n) {
    const VendaItemModel& vi = venda.itens.at(n);
    const std::optional<ProdutoModel> produto = produtoPorId(vi.produtoId);
    if (!produto)
      throw AppException(QStringLiteral("Produto \"") + vi.descricaoProduto + QStringLiteral("\" (ID: ") +
                             vi.produtoId + QStringLiteral(") não encontrado no banco de dados."),
                         QStringLiteral("PRODUTO_NAO_ENCONTRADO"));
    // Called outside the try below: a refusal here ends the whole document, not just this line.
    const FiscalTaxResolutionOutput t =
        FiscalTaxEngine::instance().resolverTributacaoItem(empresa, nfce, natureza, *produto, ufDestino);

    // The line's own discount is already out of totalCentavos, so only the sale's shares are
    // applied here. A line of 900 with a surcharge share of 20 and a discount share of 50 is taxed
    // on 870; a discount larger than the line gives 0, not a negative base.
    const qint64 base = std::clamp(vi.totalCentavos + acrescimos[n] - descontos[n], qint64{0}, kBaseMaxima);
    // a code whose group has no ICMS takes no rate: nothing is stored that the XML would not carry
    const double aliquotaIcms = IcmsDoGrupo::temAliquota(t.csosnCst) ? t.aliquotaIcms : 0.0;
    const bool destacaIcms = IcmsDoGrupo::destacaIcmsProprio(t.csosnCst) && aliquotaIcms > 0;
    const qint64 icms = tributoItem(base, aliquotaIcms);  // CSOSN 101: the Simples credit
    const qint64 pis = tributoItem(base, t.aliquotaPis);
    const qint64 cofins = tributoItem(base, t.aliquotaCofins);
    // Own ICMS comes out of the IBS/CBS base but the CSOSN 101 credit does not. On 10000 with ICMS
    // 1800, PIS 165 and COFINS 760 the base is 7275; for CSOSN 101 it would be 9075 whatever the
    // credit.
    const qint64 baseReforma = std::max<qint64>(0, base - (destacaIcms ? icms : 0) - pis - cofins);

    FiscalDocumentoItemModel item;
    bool resolvido = false;
    try {
      const ResultadoResolucaoIbsCbs ibsCbs =
          resolverIbsCbs.resolverParaProduto(*produto, natureza.id, empresa.id, baseReforma);
      item.cclassTrib = ibsCbs.perfil.cclassTrib;
      item.cstIbscbs = ibsCbs.perfil.cstIbscbs;
      item.aliquotaIbs = ibsCbs.aliquotaEfetivaIbs;
      item.aliquotaCbs = ibsCbs.aliquotaEfetivaCbs;
      item.valorIbsCentavos = ibsCbs.valorIbsCentavos;
      item.valorCbsCentavos = ibsCbs.valorCbsCentavos;
      resolvido = true;
    } catch (const std::exception& e) {
      const QString motivo = dynamic_cast<const AppException*>(&e) ? static_cast<const AppException&>(e).mensagem()
                                                                   : QString::fromUtf8(e.what());
      Log::warn(QStringLiteral("[FISCAL] Erro ao resolver IBS/CBS para o produto \"") + produto->descricao +
                QStringLiteral("\": ") + motivo);
    }
    // Keeps the item complete when the resolver threw: on a base of 100000 the 0.1% and 0.9% give
    // 100 and 900 centavos.
    if (!resolvido) {
      item.cclassTrib = QStringLiteral("000001");
      item.cstIbscbs = QStringLiteral("000");
      item.aliquotaIbs = 0.1;
      item.aliquotaCbs = 0.9;
      const RtcClassificacaoService& rtc = RtcClassificacaoService::instance();
      item.valorIbsCentavos = rtc.calcularTributoCentavos(baseReforma, item.aliquotaIbs);
      item.valorCbsCentavos = rtc.calcularTributoCentavos(baseReforma, item.aliquotaCbs);
    }
    // Both paths above have set the CST and cClassTrib by now, which the dereferences need.
    item.infAdProd = QStringLiteral("IBS/CBS (RTC 2026): CST ") + *item.cstIbscbs + QStringLiteral(" | cClassTrib ") +
                     *item.cclassTrib + QStringLiteral(" | IBS ") + percentualItens(item.aliquotaIbs) +
                     QStringLiteral("% (") + reaisItens(item.valorIbsCentavos) + QStringLiteral(") | CBS ") +
                     percentualItens(item.aliquotaCbs) + QStringLiteral("% (") + reaisItens(item.valorCbsCentavos) +
                     QLatin1Char(')');

    item.id = UuidUtil::v7();
    item.documentoFiscalId = QString();
    item.numeroItem = n + 1;
    item.produtoId = vi.produtoId;
    if (!vi.codigoProduto.isEmpty())
      item.codigoProduto = vi.codigoProduto;
    else if (!produto->codigoInterno.isEmpty())
      item.codigoProduto = produto->codigoInterno;
    else
      item.codigoProduto = QStringLiteral("PROD%1").arg(n + 1);
    item.codigoBarrasGtin = produto->gtinTributavel ? produto->gtinTributavel : produto->codigoBarras;
    item.descricao = vi.descricaoProduto;
    item.ncm = t.trace.ncm;
    item.cest = produto->cest;
    item.cfop = t.cfop;
    item.unidadeComercial = produto->unidade.isEmpty() ? QStringLiteral("UN") : produto->unidade;
    item.quantidadeComercial = vi.quantidade;
    item.valorUnitarioComercialCentavos = vi.precoUnitarioCentavos;
    // Gross, less discount, plus surcharge equals the tax base before its clamp: 1000 - (100 + 50)
    // + 20 = 870.
    item.valorTotalBrutoCentavos = brutos.at(n);
    item.valorDescontoCentavos = vi.descontoCentavos + descontos.at(n);
    item.valorAcrescimoCentavos = acrescimos.at(n);
    item.unidadeTributavel = produto->unidadeTributavel.isEmpty() ? item.unidadeComercial : produto->unidadeTributavel;
    // Commercial quantity times the product's conversion factor: 2 with a factor of 12 gives 24.
    item.quantidadeTributavel = produto->fatorConversaoTributavel * vi.quantidade;
    item.valorUnitarioTributavelCentavos = vi.precoUnitarioCentavos;
    item.origem = t.origem;
    item.csosnCstIcms = t.csosnCst;
    item.cstPis = t.cstPis;
    item.cstCofins = t.cstCofins;
    item.aliquotaIcms = aliquotaIcms;
    item.aliquotaPis = t.aliquotaPis;
    item.aliquotaCofins = t.aliquotaCofins;
    // Zero for CSOSN 101, although the item keeps the credit's rate and value.
    item.valorBcIcmsCentavos = destacaIcms ? base : 0;
    item.valorBcPisCentavos = t.aliquotaPis > 0 ? base : 0;
    item.valorBcCofinsCentavos = t.aliquotaCofins > 0 ? base : 0;
    item.valorIcmsCentavos = icms;
    item.valorPisCentavos = pis;
    item.valorCofinsCentavos = cofins;

    r.valorProdutosCentavos += item.valorTotalBrutoCentavos;
    r.valorDescontoCentavos += item.valorDescontoCentavos;
    r.valorOutrosCentavos += item.valorAcrescimoCentavos;
    // Needs the item's code, base and value already set. Going through doItem keeps a CSOSN 101
    // credit out of the note's ICMS total: an item holding 125 of credit adds 0.
    r.valorIcmsCentavos += IcmsDoGrupo::doItem(item, nfce).icmsCentavos;
    r.valorPisCentavos += pis;
    r.valorCofinsCentavos += cofins;
    r.valorIbsCentavos += item.valorIbsCentavos;
    r.valorCbsCentavos += item.valorCbsCentavos;
    r.itens << item;
  }
  // With both totals at zero the note text stays unset rather than empty.
  if (r.valorIbsCentavos >= 1 || r.valorCbsCentavos >= 1)
    r.informacoesComplementares = QStringLiteral("Reforma Tributaria (EC 132/2023 - Transicao 2026): Total IBS: ") +
                                  reaisItens(r.valorIbsCentavos) + QStringLiteral(" | Total CBS: ") +
                                  reaisItens(r.valorCbsCentavos) + QLatin1Char('.');
  return r;
}
