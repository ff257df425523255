// The `det` element of each item: product, ICMS, PIS, COFINS and the IBS/CBS group.

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_item_model.h"
#include "services/fiscal/fiscal_xml_escrita.h"
#include "services/fiscal/rtc_classificacao_service.h"

namespace fiscalxml {

namespace {

// The item's IBS/CBS group, computed from its stored values and the reference data.
struct RtcItemXml {
  QString cst;
  QString cClassTrib;
  // When false, escrever writes just CST and cClassTrib, with no gIBSCBS group. The flag also goes
  // to the totals next to the amounts, which are computed either way.
  bool exigeGrupo = true;
  bool permiteReducao = false;
  qint64 baseCentavos = 0;
  // The three reference rates are the full rates in percent (0.1 is 0.1%). The effective rates
  // below come from what the item stores; the gap between the two is what tributoRtc reports as a
  // reduction.
  double aliquotaRefUf = 0;
  double aliquotaRefMun = 0;
  double aliquotaRefCbs = 0;
  double aliquotaEfetUf = 0;
  double aliquotaEfetMun = 0;
  double aliquotaEfetCbs = 0;
  qint64 valorIbsUfCentavos = 0;
  qint64 valorIbsMunCentavos = 0;
  qint64 valorCbsCentavos = 0;

  // Gives nothing when either code has no digits. The caller then writes no IBSCBS element and
  // leaves the totals untouched.
  static std::optional<RtcItemXml> calcular(const FiscalDocumentoItemModel& item, const QDateTime& dataEmissao);
  void escrever(xmlNodePtr imposto) const;
};

// Without reference data the 2026 rates apply.
constexpr double kIbsUfPadrao = 0.1;
// With a zero municipal rate the whole IBS falls to the UF: the split factor becomes 1 and the
// stored IBS value is used as it is.
constexpr double kIbsMunPadrao = 0.0;
constexpr double kCbsPadrao = 0.9;

std::optional<RtcItemXml> RtcItemXml::calcular(const FiscalDocumentoItemModel& item, const QDateTime& dataEmissao) {
  const QString cst = soDigitos(item.cstIbscbs);
  const QString classificacao = soDigitos(item.cclassTrib);
  if (cst.isEmpty() || classificacao.isEmpty()) return std::nullopt;
  const RtcClassificacaoService& rtc = RtcClassificacaoService::instance();
  RtcItemXml r;
  // Padding restores lost leading zeros ("0" becomes "000", class "1" becomes "000001") and must
  // come before the lookup, which uses the padded CST. A longer code is kept whole, not cut.
  r.cst = cst.rightJustified(3, QLatin1Char('0'));
  r.cClassTrib = classificacao.rightJustified(6, QLatin1Char('0'));
  // A CST without an official entry asks for the group, without reduction.
  const std::optional<RtcCstOficial> oficial = rtc.cstOficial(r.cst);
  r.exigeGrupo = oficial ? oficial->gIbsCbs : true;
  r.permiteReducao = oficial ? oficial->gRed : false;
  const std::optional<RtcAliquotaReferencia> ref = rtc.aliquotasEm(dataEmissao);
  // The three rates come together from the table or together from the defaults; the two sources
  // never mix within one item.
  r.aliquotaRefUf = ref ? ref->ibsUf : kIbsUfPadrao;
  r.aliquotaRefMun = ref ? ref->ibsMun : kIbsMunPadrao;
  r.aliquotaRefCbs = ref ? ref->cbs : kCbsPadrao;
  // Gross plus surcharge, less discount, less ICMS, PIS and COFINS, in centavos. For example 10000
  // + 0 - 500 - 1800 - 165 - 760 = 6775. A negative result becomes 0.
  r.baseCentavos =
      std::max<qint64>(0, item.valorTotalBrutoCentavos + item.valorAcrescimoCentavos - item.valorDescontoCentavos -
                              item.valorIcmsCentavos - item.valorPisCentavos - item.valorCofinsCentavos);
  const double somaRef = r.aliquotaRefUf + r.aliquotaRefMun;
  // The item stores one IBS rate, so it is split in the proportion of the reference rates: with
  // references 0.05 and 0.05, a stored 0.06 gives 0.03 to each. Both references at zero would
  // divide by zero, so the UF then takes everything.
  const double parteUf = somaRef > 0 ? r.aliquotaRefUf / somaRef : 1.0;
  r.aliquotaEfetUf = parteUf * item.aliquotaIbs;
  // Taken as the remainder, so the two shares add up to the item's rate; the floor at zero absorbs
  // a tiny negative left by floating point.
  r.aliquotaEfetMun = std::max(0.0, item.aliquotaIbs - r.aliquotaEfetUf);
  r.aliquotaEfetCbs = item.aliquotaCbs;
  r.valorIbsUfCentavos =
      r.aliquotaRefMun > 0 ? rtc.calcularTributoCentavos(r.baseCentavos, r.aliquotaEfetUf) : item.valorIbsCentavos;
  // The remainder again, not a second calculation: rounding each share by itself could miss the
  // stored IBS by a centavo. A stored 101 with a UF share of 51 leaves 50. If the UF share exceeds
  // the stored value, this is 0.
  r.valorIbsMunCentavos = std::max<qint64>(0, item.valorIbsCentavos - r.valorIbsUfCentavos);
  r.valorCbsCentavos = item.valorCbsCentavos;
  return r;
}

// Percentage by which the effective rate falls below the reference: reference 0.1 and effective
// 0.04 give 60. An effective rate at or above the reference gives 0.
double reducao(double referencia, double efetiva) {
  // Written as a negation so that NaN is caught along with zero and negative references.
  if (!(referencia > 0)) return 0;
  const double r = std::clamp((1.0 - efetiva / referencia) * 100.0, 0.0, 100.0);
  // Rounded to the four decimals that are printed, so floating-point noise becomes exactly 0 and
  // does not open a gRed group reading zero.
  return std::round(r * 10000.0) / 10000.0;
}

// Shared by the UF, municipal and CBS groups, which have the same shape under different names. The
// rate element carries the reference rate; the effective one appears only inside gRed. The layout
// is an ordered sequence, so gRed has to stay between rate and value.
void tributoRtc(xmlNodePtr pai, const char* grupo, const char* elementoAliquota, const char* elementoValor,
                double referencia, double efetiva, qint64 valorCentavos, bool permiteReducao) {
  xmlNodePtr g = filho(pai, grupo);
  texto(g, elementoAliquota, decimal(referencia, 4));
  const double red = reducao(referencia, efetiva);
  if (permiteReducao && red > 0) {
    xmlNodePtr gRed = filho(g, "gRed");
    texto(gRed, "pRedAliq", decimal(red, 4));
    texto(gRed, "pAliqEfet", decimal(efetiva, 4));
  }
  texto(g, elementoValor, dinheiro(valorCentavos));
}

void RtcItemXml::escrever(xmlNodePtr imposto) const {
  xmlNodePtr g = filho(imposto, "IBSCBS");
  texto(g, "CST", cst);
  texto(g, "cClassTrib", cClassTrib);
  if (!exigeGrupo) return;
  xmlNodePtr grupo = filho(g, "gIBSCBS");
  texto(grupo, "vBC", dinheiro(baseCentavos));
  tributoRtc(grupo, "gIBSUF", "pIBSUF", "vIBSUF", aliquotaRefUf, aliquotaEfetUf, valorIbsUfCentavos, permiteReducao);
  tributoRtc(grupo, "gIBSMun", "pIBSMun", "vIBSMun", aliquotaRefMun, aliquotaEfetMun, valorIbsMunCentavos,
             permiteReducao);
  // Summed from the same two centavo amounts written above, so the total always agrees with its
  // parts.
  texto(grupo, "vIBS", dinheiro(valorIbsUfCentavos + valorIbsMunCentavos));
  tributoRtc(grupo, "gCBS", "pCBS", "vCBS", aliquotaRefCbs, aliquotaEfetCbs, valorCbsCentavos, permiteReducao);
}

// Being noreturn, it lets the callers leave `grupo` unset in the branches that refuse. An empty
// `falta` means the code is unknown; otherwise it names the data the code's group needs.
[[noreturn]] void recusarIcms(const FiscalDocumentoItemModel& item, int posicao, const QString& tipo,
                              const QString& codigo, const QString& falta) {
  const QString inicio = QStringLiteral("Não é possível gerar XML fiscal: o item %1 (%2) tem o %3 %4 do ICMS, ")
                             .arg(posicao)
                             .arg(item.descricao.trimmed(), tipo, codigo);
  if (falta.isEmpty())
    throw AppException(inicio +
                       QStringLiteral("que não existe no leiaute da NF-e/NFC-e. Corrija a tributação do item."));
  throw AppException(
      inicio + QStringLiteral("cujo grupo exige %1, que o item não informa. Corrija a tributação do item.").arg(falta));
}

const QString kFaltaSt = QStringLiteral("a base de cálculo, a alíquota e o valor do ICMS ST");

// Base, rate and value of the own ICMS, for the groups where they are optional.
void icmsProprio(xmlNodePtr g, const FiscalDocumentoItemModel& item) {
  texto(g, "modBC", QStringLiteral("3"));
  texto(g, "vBC", dinheiro(item.valorBcIcmsCentavos));
  texto(g, "pICMS", decimal(item.aliquotaIcms, 2));
  texto(g, "vICMS", dinheiro(item.valorIcmsCentavos));
}

void escreverIcmsSimples(xmlNodePtr icms, const FiscalDocumentoItemModel& item, int posicao, bool nfce) {
  // Unlike the CST of the normal regime, this code is not padded; a field without digits falls
  // back to 102.
  QString csosn = soDigitos(item.csosnCstIcms);
  if (csosn.isEmpty()) csosn = QStringLiteral("102");
  if (nfce) {
    // The NFC-e carries neither the Simples credit nor the substitution groups.
    if (csosn == QLatin1String("101")) csosn = QStringLiteral("102");
    // Must run before the group is chosen: on an NFC-e these three codes go out as 500, while on
    // an NF-e they reach the refusal below.
    if (csosn == QLatin1String("201") || csosn == QLatin1String("202") || csosn == QLatin1String("203"))
      csosn = QStringLiteral("500");
  }
  const char* grupo = nullptr;
  if (csosn == QLatin1String("101")) {
    grupo = "ICMSSN101";
  } else if (csosn == QLatin1String("102") || csosn == QLatin1String("103") || csosn == QLatin1String("300") ||
             csosn == QLatin1String("400")) {
    // Four codes share this group; the CSOSN element still carries the item's own code.
    grupo = "ICMSSN102";
  } else if (csosn == QLatin1String("201") || csosn == QLatin1String("202") || csosn == QLatin1String("203")) {
    recusarIcms(item, posicao, QStringLiteral("CSOSN"), csosn, kFaltaSt);
  } else if (csosn == QLatin1String("500")) {
    grupo = "ICMSSN500";
  } else if (csosn == QLatin1String("900")) {
    grupo = "ICMSSN900";
  } else {
    recusarIcms(item, posicao, QStringLiteral("CSOSN"), csosn, {});
  }
  xmlNodePtr g = filho(icms, grupo);
  texto(g, "orig", item.origem);
  texto(g, "CSOSN", csosn);
  // Reached only for an NF-e, since 101 has become 102 on an NFC-e. The credit is read from the
  // item's ordinary ICMS rate and value fields.
  if (csosn == QLatin1String("101")) {
    texto(g, "pCredSN", decimal(item.aliquotaIcms, 2));
    texto(g, "vCredICMSSN", dinheiro(item.valorIcmsCentavos));
  } else if (csosn == QLatin1String("900") && item.valorBcIcmsCentavos > 0) {
    icmsProprio(g, item);
  }
}

void escreverIcmsNormal(xmlNodePtr icms, const FiscalDocumentoItemModel& item, int posicao) {
  // "0" becomes "00", and so does an empty field, which then follows the fully taxed branch. A
  // three-digit code such as "060" stays as it is and ends in the final refusal.
  const QString cst = soDigitos(item.csosnCstIcms).rightJustified(2, QLatin1Char('0'));
  const QString tipo = QStringLiteral("CST");
  const char* grupo = nullptr;
  if (cst == QLatin1String("00")) {
    grupo = "ICMS00";
  } else if (cst == QLatin1String("40") || cst == QLatin1String("41") || cst == QLatin1String("50")) {
    grupo = "ICMS40";
  } else if (cst == QLatin1String("51")) {
    grupo = "ICMS51";
  } else if (cst == QLatin1String("60")) {
    grupo = "ICMS60";
  } else if (cst == QLatin1String("90")) {
    grupo = "ICMS90";
  } else if (cst == QLatin1String("10") || cst == QLatin1String("30")) {
    recusarIcms(item, posicao, tipo, cst, kFaltaSt);
  } else if (cst == QLatin1String("20")) {
    recusarIcms(item, posicao, tipo, cst, QStringLiteral("o percentual de redução da base de cálculo"));
  } else if (cst == QLatin1String("70")) {
    recusarIcms(item, posicao, tipo, cst, QStringLiteral("o percentual de redução da base de cálculo e ") + kFaltaSt);
  } else if (cst == QLatin1String("02") || cst == QLatin1String("15") || cst == QLatin1String("53") ||
             cst == QLatin1String("61")) {
    recusarIcms(item, posicao, tipo, cst, QStringLiteral("a alíquota ad rem e o valor do ICMS monofásico"));
  } else {
    recusarIcms(item, posicao, tipo, cst, {});
  }
  xmlNodePtr g = filho(icms, grupo);
  texto(g, "orig", item.origem);
  texto(g, "CST", cst);
  // 00 always carries base, rate and value; 51 and 90 only with a positive base. 40, 41, 50 and 60
  // end with orig and CST.
  if (cst == QLatin1String("00") ||
      ((cst == QLatin1String("51") || cst == QLatin1String("90")) && item.valorBcIcmsCentavos > 0))
    icmsProprio(g, item);
}

// PIS and COFINS share their rules; only the names differ.
struct NomesContribuicao {
  // `raiz` wraps exactly one of the four groups named next; `aliquota` and `valor` name elements
  // inside the group. The initialisers of kPis and kCofins rely on this field order.
  const char* raiz;
  const char* aliq;
  const char* qtde;
  const char* nt;
  const char* outr;
  const char* aliquota;
  const char* valor;
};

void escreverContribuicao(xmlNodePtr imposto, const NomesContribuicao& n, const QString& cstArmazenado,
                          qint64 baseCentavos, double aliquota, qint64 valorCentavos, double quantidade) {
  const QString cst = soDigitos(cstArmazenado).rightJustified(2, QLatin1Char('0'));
  xmlNodePtr raiz = filho(imposto, n.raiz);
  const int codigo = cst.toInt();
  if (cst == QLatin1String("01") || cst == QLatin1String("02")) {
    xmlNodePtr g = filho(raiz, n.aliq);
    texto(g, "CST", cst);
    texto(g, "vBC", dinheiro(baseCentavos));
    texto(g, n.aliquota, decimal(aliquota, 2));
    texto(g, n.valor, dinheiro(valorCentavos));
  } else if (cst == QLatin1String("03")) {
    // Taxed by quantity: the quantity takes the place of the base, and `aliquota` is written as an
    // amount per unit, not a percentage.
    xmlNodePtr g = filho(raiz, n.qtde);
    texto(g, "CST", cst);
    texto(g, "qBCProd", decimal(quantidade, 4));
    texto(g, "vAliqProd", decimal(aliquota, 2));
    texto(g, n.valor, dinheiro(valorCentavos));
  } else if (cst.size() == 2 && codigo >= 4 && codigo <= 9) {
    xmlNodePtr g = filho(raiz, n.nt);
    texto(g, "CST", cst);
  } else {
    // Takes every remaining code, including "00" from an empty field; nothing is refused here,
    // unlike ICMS.
    xmlNodePtr g = filho(raiz, n.outr);
    texto(g, "CST", cst);
    texto(g, "vBC", dinheiro(baseCentavos));
    texto(g, n.aliquota, decimal(aliquota, 2));
    texto(g, n.valor, dinheiro(valorCentavos));
  }
}

const NomesContribuicao kPis{"PIS", "PISAliq", "PISQtde", "PISNT", "PISOutr", "pPIS", "vPIS"};
const NomesContribuicao kCofins{"COFINS", "COFINSAliq", "COFINSQtde", "COFINSNT", "COFINSOutr", "pCOFINS", "vCOFINS"};

}  // namespace

// Writes one item and adds its IBS/CBS to `totais`. A refused ICMS code throws before the totals
// are touched.
void escreverItem(xmlNodePtr infNFe, const FiscalDocumentoItemModel& item, int posicao, const EmpresaModel& empresa,
                  bool nfce, const QDateTime& dataEmissao, TotaisIbsCbs& totais) {
  xmlNodePtr det = filho(infNFe, "det");
  atributo(det, "nItem", QString::number(posicao));

  xmlNodePtr prod = filho(det, "prod");
  // The layout wants this literal for a product without a barcode; the same value serves cEAN and
  // cEANTrib.
  const QString gtin = item.codigoBarrasGtin ? *item.codigoBarrasGtin : QStringLiteral("SEM GTIN");
  texto(prod, "cProd", item.codigoProduto);
  texto(prod, "cEAN", gtin);
  texto(prod, "xProd", item.descricao);
  texto(prod, "NCM", soDigitos(item.ncm));
  if (item.cest && !item.cest->isEmpty()) texto(prod, "CEST", soDigitos(*item.cest));
  texto(prod, "CFOP", soDigitos(item.cfop));
  texto(prod, "uCom", item.unidadeComercial);
  texto(prod, "qCom", decimal(item.quantidadeComercial, 4));
  texto(prod, "vUnCom", dinheiro(item.valorUnitarioComercialCentavos));
  texto(prod, "vProd", dinheiro(item.valorTotalBrutoCentavos));
  texto(prod, "cEANTrib", gtin);
  texto(prod, "uTrib", item.unidadeTributavel);
  texto(prod, "qTrib", decimal(item.quantidadeTributavel, 4));
  texto(prod, "vUnTrib", dinheiro(item.valorUnitarioTributavelCentavos));
  if (item.valorDescontoCentavos > 0) texto(prod, "vDesc", dinheiro(item.valorDescontoCentavos));
  if (item.valorAcrescimoCentavos > 0) texto(prod, "vOutro", dinheiro(item.valorAcrescimoCentavos));
  texto(prod, "indTot", QStringLiteral("1"));

  xmlNodePtr imposto = filho(det, "imposto");
  xmlNodePtr icms = filho(imposto, "ICMS");
  // These two regimes use CSOSN codes and any other uses CST, both read from the same item field.
  // `nfce` matters only to the first.
  if (empresa.crt == QLatin1String("1") || empresa.crt == QLatin1String("2"))
    escreverIcmsSimples(icms, item, posicao, nfce);
  else
    escreverIcmsNormal(icms, item, posicao);
  escreverContribuicao(imposto, kPis, item.cstPis, item.valorBcPisCentavos, item.aliquotaPis, item.valorPisCentavos,
                       item.quantidadeComercial);
  escreverContribuicao(imposto, kCofins, item.cstCofins, item.valorBcCofinsCentavos, item.aliquotaCofins,
                       item.valorCofinsCentavos, item.quantidadeComercial);
  if (empresa.crt == QLatin1String("3")) {
    if (const std::optional<RtcItemXml> rtc = RtcItemXml::calcular(item, dataEmissao)) {
      // The totals receive the very centavos written for the item, so no separate rounding can set
      // the two apart.
      totais.somar(rtc->exigeGrupo, rtc->baseCentavos, rtc->valorIbsUfCentavos, rtc->valorIbsMunCentavos,
                   rtc->valorCbsCentavos);
      rtc->escrever(imposto);
    }
  }

  if (item.infAdProd && !item.infAdProd->trimmed().isEmpty())
    texto(det, "infAdProd", umaLinha(*item.infAdProd).left(500));
}

}  // namespace fiscalxml
