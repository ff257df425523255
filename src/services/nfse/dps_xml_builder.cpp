/*
 * Turns an NfseDpsModel into the XML of a DPS, the declaration from which a national NFS-e is
 * issued. construirXmlDps fills a single tree from top to bottom: identification, provider, taker,
 * intermediary, service and values, with helpers for the taker and the taxes. The calls follow the
 * element order of the layout, so a new field must be added at its place in that order. Optional
 * groups are created only once their content is known to exist, which keeps empty elements out.
 * Amounts come in as cents and are formatted by nfsexml.
 */
#include "services/nfse/dps_xml_builder.h"

#include "core/utils/document_normalizer.h"
#include "services/nfse/nfse_xml_escrita.h"

namespace {

// An absent value becomes an empty string, so callers test only for emptiness or length.
QString digitosDps(const std::optional<QString>& t) { return DocumentNormalizer::normalizeDigits(t.value_or(QString())); }
QString aparadoDps(const std::optional<QString>& t) { return t.value_or(QString()).trimmed(); }

// Pads with zeros but never cuts: "123" at width 7 gives "0000123", and a longer text comes back
// unchanged.
QString padEsquerdaXmlDps(const QString& s, int largura) {
  return s.size() >= largura ? s : QString(largura - s.size(), QLatin1Char('0')) + s;
}

// The federal registration of a person: a 14-character (possibly lettered) CNPJ, else a CPF's digits.
void escreverCnpjOuCpf(xmlNodePtr grupo, const QString& documento) {
  const QString caracteres = DocumentNormalizer::documentCharacters(documento);
  if (caracteres.size() == 14) {
    nfsexml::texto(grupo, "CNPJ", caracteres);
  } else {
    nfsexml::texto(grupo, "CPF", DocumentNormalizer::normalizeDigits(documento));
  }
}

// The address goes whole or not at all: one missing part drops the entire group. Number and
// complement are not required here, as the writer replaces a missing number and omits a missing
// complement.
bool enderecoNacionalCompleto(const NfseDpsModel& d) {
  return digitosDps(d.tomadorCep).size() == 8 && digitosDps(d.tomadorMunicipioIbge).size() == 7 &&
         !aparadoDps(d.tomadorLogradouro).isEmpty() && !aparadoDps(d.tomadorBairro).isEmpty();
}

// The taker: only an identified one (the layout requires CNPJ, CPF, NIF or cNaoNIF). A foreign
// taker goes with its NIF, or with cNaoNIF 0 (not informed) when it has none; its address is
// left out, since the layout wants city and region, which the record does not hold.
void escreverTomador(xmlNodePtr inf, const NfseDpsModel& d) {
  const bool exterior = d.tomadorTipoPessoa == QLatin1String("EXTERIOR");
  const QString documento = DocumentNormalizer::documentCharacters(d.tomadorCnpjCpf.value_or(QString()));
  const bool cnpj = documento.size() == 14;
  // Both lengths must be 11, so all the characters have to be digits; eleven characters with a
  // letter among them do not count as a CPF.
  const bool cpf = !cnpj && DocumentNormalizer::normalizeDigits(documento).size() == 11 && documento.size() == 11;
  // Leaves before the group is created, so an unidentified taker produces no "toma" element at
  // all.
  if (!exterior && !cnpj && !cpf) return;
  xmlNodePtr toma = nfsexml::filho(inf, "toma");
  if (exterior) {
    const QString nif = aparadoDps(d.tomadorIdEstrangeiro);
    if (!nif.isEmpty()) {
      nfsexml::texto(toma, "NIF", nif);
    } else {
      nfsexml::texto(toma, "cNaoNIF", QStringLiteral("0"));
    }
  } else {
    nfsexml::texto(toma, cnpj ? "CNPJ" : "CPF", documento);
  }
  nfsexml::texto(toma, "xNome", d.tomadorRazao);
  if (!exterior && enderecoNacionalCompleto(d)) {
    xmlNodePtr end = nfsexml::filho(toma, "end");
    xmlNodePtr endNac = nfsexml::filho(end, "endNac");
    nfsexml::texto(endNac, "cMun", digitosDps(d.tomadorMunicipioIbge));
    nfsexml::texto(endNac, "CEP", digitosDps(d.tomadorCep));
    nfsexml::texto(end, "xLgr", aparadoDps(d.tomadorLogradouro));
    // The number is always written once the address goes out, with "S/N" standing for a blank one.
    const QString numero = aparadoDps(d.tomadorNumero);
    nfsexml::texto(end, "nro", numero.isEmpty() ? QStringLiteral("S/N") : numero);
    if (!aparadoDps(d.tomadorComplemento).isEmpty()) nfsexml::texto(end, "xCpl", aparadoDps(d.tomadorComplemento));
    nfsexml::texto(end, "xBairro", aparadoDps(d.tomadorBairro));
  }
  // the layout takes 6 to 20 digits
  const QString fone = digitosDps(d.tomadorTelefone);
  if (fone.size() >= 6 && fone.size() <= 20) nfsexml::texto(toma, "fone", fone);
  if (!aparadoDps(d.tomadorEmail).isEmpty()) nfsexml::texto(toma, "email", aparadoDps(d.tomadorEmail));
}

// Blank counts as Brazil, as do "1058" and "BR" in upper or lower case. The answer decides whether
// the place of service is written as a municipality or as a country.
bool prestacaoNoBrasil(const QString& pais) {
  const QString p = pais.trimmed();
  return p.isEmpty() || p == QLatin1String("1058") || p.compare(QLatin1String("BR"), Qt::CaseInsensitive) == 0;
}

// PIS/COFINS withheld by the taker: CST 01 (taxable at the basic rate) and the retention kind of
// the layout for the combination of PIS, COFINS and CSLL withheld.
QString tipoRetencaoPisCofins(bool pis, bool cofins, bool csll) {
  // With PIS and COFINS both withheld the kind is 3 with CSLL and 4 without; with PIS alone it is
  // 9 or 5.
  if (pis && cofins) return csll ? QStringLiteral("3") : QStringLiteral("4");
  if (pis) return csll ? QStringLiteral("9") : QStringLiteral("5");
  // Stands for COFINS alone: the caller asks only when PIS or COFINS is withheld, and this method
  // does not check for neither.
  return csll ? QStringLiteral("7") : QStringLiteral("6");
}

void escreverTributos(xmlNodePtr valores, const NfseDpsModel& d) {
  xmlNodePtr trib = nfsexml::filho(valores, "trib");
  xmlNodePtr tribMun = nfsexml::filho(trib, "tribMun");
  nfsexml::texto(tribMun, "tribISSQN", QStringLiteral("1"));
  nfsexml::texto(tribMun, "tpRetISSQN", d.issRetido ? QStringLiteral("2") : QStringLiteral("1"));
  // The rate is written only when it is positive and either the ISS is withheld or opSimpNac is 1.
  // With opSimpNac 3, no retention and a rate of 2, it is left out here and goes into pTotTribSN
  // below.
  if ((d.issRetido || d.prestadorOpSimpNac == 1) && d.aliquotaIss > 0) nfsexml::texto(tribMun, "pAliq", nfsexml::taxa(d.aliquotaIss));

  const bool pis = d.valorRetPisCentavos > 0;
  const bool cofins = d.valorRetCofinsCentavos > 0;
  // Any single federal retention opens the group. Zero and negative amounts count as not withheld.
  if (pis || cofins || d.valorRetInssCentavos > 0 || d.valorRetIrCentavos > 0 || d.valorRetCsllCentavos > 0) {
    xmlNodePtr tribFed = nfsexml::filho(trib, "tribFed");
    // CSLL alone does not open this subgroup: it then appears only as vRetCSLL, while next to PIS
    // or COFINS it also changes the retention kind.
    if (pis || cofins) {
      xmlNodePtr pc = nfsexml::filho(tribFed, "piscofins");
      nfsexml::texto(pc, "CST", QStringLiteral("01"));
      if (pis) nfsexml::texto(pc, "vPis", nfsexml::dinheiro(d.valorRetPisCentavos));
      if (cofins) nfsexml::texto(pc, "vCofins", nfsexml::dinheiro(d.valorRetCofinsCentavos));
      nfsexml::texto(pc, "tpRetPisCofins", tipoRetencaoPisCofins(pis, cofins, d.valorRetCsllCentavos > 0));
    }
    if (d.valorRetInssCentavos > 0) nfsexml::texto(tribFed, "vRetCP", nfsexml::dinheiro(d.valorRetInssCentavos));
    if (d.valorRetIrCentavos > 0) nfsexml::texto(tribFed, "vRetIRRF", nfsexml::dinheiro(d.valorRetIrCentavos));
    if (d.valorRetCsllCentavos > 0) nfsexml::texto(tribFed, "vRetCSLL", nfsexml::dinheiro(d.valorRetCsllCentavos));
  }
  xmlNodePtr totTrib = nfsexml::filho(trib, "totTrib");
  // totTrib gets exactly one child: the rate for opSimpNac 3 when it is positive, otherwise the
  // indicator 0.
  if (d.prestadorOpSimpNac == 3 && d.aliquotaIss > 0) {
    nfsexml::texto(totTrib, "pTotTribSN", nfsexml::taxa(d.aliquotaIss));
  } else {
    nfsexml::texto(totTrib, "indTotTrib", QStringLiteral("0"));
  }
}

}  // namespace

QString DpsXmlBuilder::formatarDataHoraIso8601ComFuso(const QDateTime& instante) { return nfsexml::dataHoraComFuso(instante); }

QString DpsXmlBuilder::construirXmlDps(const NfseDpsModel& d) {
  // Falls back to the municipality of the service when the provider's is empty. The value is
  // worked out first because both the Id and cLocEmi use it and must agree.
  const QString cLocEmi = padEsquerdaXmlDps(
      DocumentNormalizer::normalizeDigits(d.prestadorMunicipioIbge.isEmpty() ? d.municipioPrestacaoIbge
                                                                              : d.prestadorMunicipioIbge),
      7);
  // A stored Id is reused only at its full length of 45: "DPS", 7 for the municipality, 1 for the
  // kind of registration, 14 for the registration, 5 for the series and 15 for the number.
  // Otherwise it is generated from the record.
  const QString id = d.dpsIdTag.size() == 45
                         ? d.dpsIdTag
                         : NfseDpsModel::gerarIdTagOficial(cLocEmi, d.prestadorCnpjCpf, d.numero, d.serie);
  nfsexml::Arvore arvore("DPS");
  xmlNodePtr inf = nfsexml::filho(arvore.raiz(), "infDPS");
  nfsexml::atributo(inf, "Id", id);
  nfsexml::texto(inf, "tpAmb", d.ambiente);
  nfsexml::texto(inf, "dhEmi", nfsexml::dataHoraComFuso(d.dataEmissao));
  nfsexml::texto(inf, "verAplic", QString::fromLatin1(nfsexml::kVerAplic));
  nfsexml::texto(inf, "serie", d.serie.trimmed().isEmpty() ? QStringLiteral("1") : d.serie.trimmed());
  nfsexml::texto(inf, "nDPS", QString::number(d.numero));
  nfsexml::texto(inf, "dCompet", d.competencia);
  nfsexml::texto(inf, "tpEmit", QStringLiteral("1"));
  nfsexml::texto(inf, "cLocEmi", cLocEmi);

  xmlNodePtr prest = nfsexml::filho(inf, "prest");
  escreverCnpjOuCpf(prest, d.prestadorCnpjCpf);
  const QString im = aparadoDps(d.prestadorIm);
  if (!im.isEmpty()) {
    // Only a registration made of digits is padded to 15: "12345" gets ten zeros in front, while
    // "12.345" goes out as typed.
    const bool soDigitos = DocumentNormalizer::normalizeDigits(im) == im;
    nfsexml::texto(prest, "IM", soDigitos ? padEsquerdaXmlDps(im, 15) : im);
  }
  xmlNodePtr regTrib = nfsexml::filho(prest, "regTrib");
  nfsexml::texto(regTrib, "opSimpNac", QString::number(d.prestadorOpSimpNac));
  // Written for opSimpNac 3 only, with 1 when the record holds no value.
  if (d.prestadorOpSimpNac == 3) nfsexml::texto(regTrib, "regApTribSN", QString::number(d.prestadorRegApTribSN.value_or(1)));
  nfsexml::texto(regTrib, "regEspTrib", QString::number(d.prestadorRegEspTrib));

  escreverTomador(inf, d);

  // the layout requires the intermediary's name as well as its registration
  if (!aparadoDps(d.intermediarioCnpjCpf).isEmpty() && !aparadoDps(d.intermediarioRazao).isEmpty()) {
    xmlNodePtr interm = nfsexml::filho(inf, "interm");
    // The dereferences rely on the condition above: aparadoDps gives an empty text for an absent
    // value.
    escreverCnpjOuCpf(interm, *d.intermediarioCnpjCpf);
    nfsexml::texto(interm, "xNome", *d.intermediarioRazao);
  }

  xmlNodePtr serv = nfsexml::filho(inf, "serv");
  xmlNodePtr locPrest = nfsexml::filho(serv, "locPrest");
  // One of the two is written, never both. A foreign country code is trimmed and put in upper
  // case, so " us " becomes "US".
  if (prestacaoNoBrasil(d.paisPrestacaoCodigo)) {
    nfsexml::texto(locPrest, "cLocPrestacao", DocumentNormalizer::normalizeDigits(d.municipioPrestacaoIbge));
  } else {
    nfsexml::texto(locPrest, "cPaisPrestacao", d.paisPrestacaoCodigo.trimmed().toUpper());
  }
  xmlNodePtr cServ = nfsexml::filho(serv, "cServ");
  const QString tribNac = DocumentNormalizer::normalizeDigits(d.codigoTributacaoNacional);
  nfsexml::texto(cServ, "cTribNac", tribNac.size() > 6 ? tribNac.left(6) : padEsquerdaXmlDps(tribNac, 6));
  if (d.codigoTributacaoMunicipal && !d.codigoTributacaoMunicipal->isEmpty())
    nfsexml::texto(cServ, "cTribMun", *d.codigoTributacaoMunicipal);
  nfsexml::texto(cServ, "xDescServ", d.discriminacaoServico);
  // the layout's NBS is nine digits: the dots of the printed code are dropped
  const QString nbs = digitosDps(d.nbsCodigo);
  // For example, "1.1502.10.00" goes out as 115021000.
  if (!nbs.isEmpty()) nfsexml::texto(cServ, "cNBS", nbs);

  xmlNodePtr valores = nfsexml::filho(inf, "valores");
  nfsexml::texto(nfsexml::filho(valores, "vServPrest"), "vServ", nfsexml::dinheiro(d.valorServicoCentavos));
  // The outer test keeps the group out when there is no discount; the inner ones let either
  // discount stand alone.
  if (d.valorDescontoIncondicionadoCentavos > 0 || d.valorDescontoCondicionadoCentavos > 0) {
    xmlNodePtr desc = nfsexml::filho(valores, "vDescCondIncond");
    if (d.valorDescontoIncondicionadoCentavos > 0)
      nfsexml::texto(desc, "vDescIncond", nfsexml::dinheiro(d.valorDescontoIncondicionadoCentavos));
    if (d.valorDescontoCondicionadoCentavos > 0)
      nfsexml::texto(desc, "vDescCond", nfsexml::dinheiro(d.valorDescontoCondicionadoCentavos));
  }
  if (d.valorDeducoesCentavos > 0) nfsexml::texto(nfsexml::filho(valores, "vDedRed"), "vDR", nfsexml::dinheiro(d.valorDeducoesCentavos));
  escreverTributos(valores, d);
  // Serialised last, once all groups hang on the tree. The node pointers used above belong to that
  // tree and are not freed here.
  return arvore.serializar();
}
