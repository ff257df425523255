/*
 * Composes the CT-e, its cancellation event and the cteProc as text, element by element. One
 * Escrita is created per document and handed by reference to the helpers, which append to it, so
 * the order of the calls is the order of the elements and each group that is opened must be closed
 * under the same name. construirXml reads the record for the transport and the company for the
 * issuer, and refuses an incomplete issuer address before it writes anything.
 * construirXmlCancelamento takes its issuer data through the same functions, and construirCteProc
 * joins two finished texts without parsing them. The builder holds no state between calls.
 */
#include "services/fiscal/cte_xml_builder.h"

#include "core/app_exception.h"
#include "core/utils/document_normalizer.h"
#include "models/empresa_model.h"
#include "services/fiscal/xml_escrita.h"

#include <QRegularExpression>

namespace {

// The CT-e, the event and the cteProc all declare this namespace, so a change here reaches the
// three documents together.
const QString kNsCte = QStringLiteral("http://www.portalfiscal.inf.br/cte");
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

using Escrita = xmlescrita::EscritaTexto;  // the layout is composed by hand

// The overload for optionals maps an absent value to an empty string, so callers test isEmpty()
// once for both "absent" and "no digits in it".
QString cxDigitos(const QString& t) { return DocumentNormalizer::normalizeDigits(t); }
QString cxDigitos(const std::optional<QString>& t) { return t ? cxDigitos(*t) : QString(); }
// A value of blanks counts as absent. The text returned is trimmed, whereas the default is
// returned as given.
QString cxOu(const std::optional<QString>& t, const QString& padrao) {
  return t && !t->trimmed().isEmpty() ? t->trimmed() : padrao;
}

// QString::number ignores the user's locale, so the separator is a point even on a Brazilian
// system: 12 with 2 places gives "12.00".
QString decimal(double v, int casas) { return QString::number(v, 'f', casas); }

// Canonical CPF/CNPJ: 14 characters give "CNPJ" (letters of a CNPJ kept), anything else "CPF"
// filled to 11 digits.
void escreverDocumento(Escrita& x, const QString& doc) {
  // The length that chooses the tag is that of the normalised text, not of what the user typed.
  const QString d = DocumentNormalizer::normalizeCpfCnpj(doc);
  if (d.size() == 14) {
    x.campo(QStringLiteral("CNPJ"), d);
  } else {
    // Restores leading zeros lost in numeric storage: "1234567890" becomes "01234567890". Longer
    // digit strings are not cut.
    x.campo(QStringLiteral("CPF"), cxDigitos(d).rightJustified(11, QLatin1Char('0')));
  }
}

// The word "ISENTO" holds no digits, so an absent IE, a blank one and the word itself all end in
// the second line's fallback. Unlike ieDaParte, this gives the issuer an IE text in every case.
QString ieOuIsento(const std::optional<QString>& ie) {
  const QString d = cxDigitos(ie.value_or(QStringLiteral("ISENTO")));
  return d.isEmpty() ? QStringLiteral("ISENTO") : d;
}

// A party's IE as the layout takes it: its digits, "ISENTO" for a contributor exempt from
// registration, none for a non-contributor (the tag is then left out).
std::optional<QString> ieDaParte(const CteParticipanteModel& p) {
  if (!p.inscricaoEstadual) return std::nullopt;
  const QString t = p.inscricaoEstadual->trimmed();
  // This test must come before the digits are extracted: the word has none, so an exempt
  // contributor would otherwise leave as nullopt and be declared a non-contributor.
  if (t.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) return QStringLiteral("ISENTO");
  const QString d = cxDigitos(t);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

// Pads on the left to eight digits, which brings back a lost leading zero: "1001000" becomes
// "01001000".
QString cep(const std::optional<QString>& c) {
  return cxDigitos(c.value_or(QStringLiteral("00000000"))).rightJustified(8, QLatin1Char('0'));
}

// `grupo` is the element name, because the same address layout serves each party under a different
// tag.
void escreverEndereco(Escrita& x, const QString& grupo, const CteParticipanteModel& p) {
  x.abrir(grupo);
  // Street, number and district fall back to fixed words, so these tags carry text even for a
  // sparsely filled party. This leniency is for parties; a missing street or district of the
  // issuer stops construirXml instead.
  x.campo(QStringLiteral("xLgr"), cxOu(p.logradouro, QStringLiteral("Rua")));
  x.campo(QStringLiteral("nro"), cxOu(p.numero, QStringLiteral("S/N")));
  x.campoSe(QStringLiteral("xCpl"), p.complemento);
  x.campo(QStringLiteral("xBairro"), cxOu(p.bairro, QStringLiteral("Centro")));
  // The municipality's code and name have no fallback: whatever the record holds goes out, merely
  // trimmed.
  x.campo(QStringLiteral("cMun"), p.municipioIbge.trimmed());
  x.campo(QStringLiteral("xMun"), p.municipioNome.trimmed());
  // an unknown CEP is left out, never written as zeros
  if (!cxDigitos(p.cep).isEmpty()) x.campo(QStringLiteral("CEP"), cep(p.cep));
  x.campo(QStringLiteral("UF"), p.uf.trimmed().toUpper());
  // The country is fixed, so each party's address is written as a Brazilian one.
  x.campo(QStringLiteral("cPais"), QStringLiteral("1058"));
  x.campo(QStringLiteral("xPais"), QStringLiteral("BRASIL"));
  x.fechar(grupo);
}

// Writes the common body of sender, dispatcher, receiver and recipient. `grupo` and `endereco`
// name the outer element and its address element; `comFantasia` admits the trade name, which
// construirXml requests for the sender alone.
void escreverParte(Escrita& x, const QString& grupo, const QString& endereco, const CteParticipanteModel& p,
                   bool comFantasia) {
  x.abrir(grupo);
  escreverDocumento(x, p.cnpjCpf);
  x.campoSe(QStringLiteral("IE"), ieDaParte(p));
  x.campo(QStringLiteral("xNome"), p.razaoSocial.trimmed());
  if (comFantasia) x.campoSe(QStringLiteral("xFant"), p.nomeFantasia);
  // The phone is tested by its digits, so a text such as "-" leaves the tag out instead of
  // producing an empty one.
  if (!cxDigitos(p.telefone).isEmpty()) x.campo(QStringLiteral("fone"), cxDigitos(p.telefone));
  escreverEndereco(x, endereco, p);
  x.fechar(grupo);
}

// 1 contributor with an IE, 2 contributor exempt from registration, 9 non-contributor.
QString indicadorIe(const CteParticipanteModel& p) {
  // Derived from the same function that fills the IE tag, so the two agree: "123.456" gives an IE
  // of 123456 and indicator 1, "isento" gives 2, and a blank text gives no tag and 9.
  const auto ie = ieDaParte(p);
  if (!ie) return QStringLiteral("9");
  return *ie == QLatin1String("ISENTO") ? QStringLiteral("2") : QStringLiteral("1");
}

// Writes one ICMS group, chosen by the digits of the CST. The element name and the tags inside
// both depend on that choice, so a new CST needs its own branch, or it falls into the last one.
void escreverIcms(Escrita& x, const CteModel& c) {
  const QString cst = cxDigitos(c.cstIcms);
  x.abrir(QStringLiteral("ICMS"));
  // Base, rate and amount appear in this order in three of the CSTs (00, 20 and 90). The lambda
  // writes into the group that is open at the time, so call it between abrir and fechar.
  const auto base = [&] {
    x.campo(QStringLiteral("vBC"), xmlescrita::dinheiro(c.baseCalculoIcmsCentavos));
    x.campo(QStringLiteral("pICMS"), decimal(c.aliquotaIcms, 2));
    x.campo(QStringLiteral("vICMS"), xmlescrita::dinheiro(c.valorIcmsCentavos));
  };
  if (cst == QLatin1String("00")) {
    x.abrir(QStringLiteral("ICMS00"));
    x.campo(QStringLiteral("CST"), QStringLiteral("00"));
    base();
    x.fechar(QStringLiteral("ICMS00"));
  } else if (cst == QLatin1String("20") || cst == QLatin1String("90")) {
    // For these two the element name is built from the code, giving ICMS20 or ICMS90, and the
    // reduction of the base precedes the shared values.
    const QString g = QStringLiteral("ICMS") + cst;
    x.abrir(g);
    x.campo(QStringLiteral("CST"), cst);
    x.campo(QStringLiteral("pRedBC"), decimal(c.reducaoBaseIcms, 2));
    base();
    x.fechar(g);
  } else if (cst == QLatin1String("40") || cst == QLatin1String("41") || cst == QLatin1String("45") ||
             cst == QLatin1String("51")) {
    // The four codes share the element ICMS45, and the CST inside tells them apart: code 41 gives
    // ICMS45 with CST 41. No amounts are written.
    x.abrir(QStringLiteral("ICMS45"));
    x.campo(QStringLiteral("CST"), cst);
    x.fechar(QStringLiteral("ICMS45"));
  } else if (cst == QLatin1String("60")) {
    x.abrir(QStringLiteral("ICMS60"));
    x.campo(QStringLiteral("CST"), QStringLiteral("60"));
    x.campo(QStringLiteral("vBCSTRet"), QStringLiteral("0.00"));
    x.campo(QStringLiteral("vICMSSTRet"), QStringLiteral("0.00"));
    x.campo(QStringLiteral("pICMSSTRet"), QStringLiteral("0.00"));
    x.fechar(QStringLiteral("ICMS60"));
  } else {
    // Reached by any CST not matched above, an empty one included. The group states Simples
    // Nacional with a fixed CST of 90, which is distinct from the ICMS90 group of a record whose
    // own CST is 90.
    x.abrir(QStringLiteral("ICMSSN"));
    x.campo(QStringLiteral("CST"), QStringLiteral("90"));
    x.campo(QStringLiteral("indSN"), QStringLiteral("1"));
    x.fechar(QStringLiteral("ICMSSN"));
  }
  x.fechar(QStringLiteral("ICMS"));
}

// An XML declaration is allowed only at the very start of a document, so a text that brings its
// own would make the enclosing one malformed. The pattern is compiled once and reused.
QString semDeclaracao(QString t) {
  static const QRegularExpression decl(QStringLiteral("<\\?xml[^>]*\\?>"));
  return t.remove(decl).trimmed();
}

}  // namespace

CteXmlBuilder& CteXmlBuilder::instance() {
  static CteXmlBuilder b;
  return b;
}

// The text is upper-cased but not trimmed here; both callers in this file pass it trimmed.
QString CteXmlBuilder::codigoUf(const QString& uf) {
  const QString c = EmpresaModel::codigoUfIbgeDe(uf.toUpper());
  return c.isEmpty() ? QStringLiteral("35") : c;
}

// Converted to local time first, so the clock time and the offset describe the same zone: 15:00
// UTC on a machine at -03:00 is written as 12:00:00-03:00.
QString CteXmlBuilder::dataHora(const QDateTime& dt) { return xmlescrita::dataHoraComFuso(dt.toLocalTime()); }

QString CteXmlBuilder::escapar(const QString& t) { return xmlescrita::escapar(t); }

// The CT-e and its cancellation both take the CNPJ from here, so the event names the same issuer
// as the document it cancels. Whether the record has one is decided after normalising.
QString CteXmlBuilder::cnpjEmitente(const CteModel& cte, const EmpresaModel& empresa) {
  const QString proprio = DocumentNormalizer::normalizeCnpj(cte.emitenteCnpj);
  return proprio.isEmpty() ? DocumentNormalizer::normalizeCnpj(empresa.cnpj) : proprio;
}

QString CteXmlBuilder::nomeEmitente(const CteModel& cte, const EmpresaModel& empresa) {
  return cte.emitenteNome.trimmed().isEmpty() ? empresa.razaoSocial.trimmed() : cte.emitenteNome.trimmed();
}

QString CteXmlBuilder::urlQrCodePadrao() { return QStringLiteral("https://dfe-portal.svrs.rs.gov.br"); }

QString CteXmlBuilder::urlQrCode(const QString& chave, const QString& ambiente, const QString& base) {
  // A blank base means the default portal. Slashes at the end are then cut, because the path
  // appended below begins with its own.
  QString b = base.trimmed().isEmpty() ? urlQrCodePadrao() : base.trimmed();
  while (b.endsWith(QLatin1Char('/'))) b.chop(1);
  // Key and environment are appended as they are, without URL encoding, which suits the digits
  // they consist of.
  return b + QStringLiteral("/cte/qrCode?chCTe=") + chave + QStringLiteral("&tpAmb=") + ambiente;
}

QString CteXmlBuilder::construirXml(const CteModel& c, const EmpresaModel& e) const {
  // a document states the issuer's real address: a missing street or district is named,
  // never written as a made-up one (a missing number is "S/N" by the authorities' convention)
  QStringList faltando;
  // Both fields are checked before anything is thrown, so the user hears of all gaps at once: with
  // both missing the message reads "informe o logradouro (rua) e o bairro".
  if (cxOu(e.logradouro, {}).isEmpty()) faltando << QStringLiteral("logradouro (rua)");
  if (cxOu(e.bairro, {}).isEmpty()) faltando << QStringLiteral("bairro");
  if (!faltando.isEmpty())
    throw AppException(QStringLiteral("O endereço da empresa emitente está incompleto: informe o %1 no cadastro da "
                                      "empresa antes de emitir o CT-e.")
                           .arg(faltando.join(QStringLiteral(" e o "))));
  Escrita x;
  x.bruto(kDeclaracao);
  x.abrir(QStringLiteral("CTe"), QStringLiteral(" xmlns=\"%1\"").arg(kNsCte));
  // The Id is "CTe" followed by the access key, so the key must already be in the record when this
  // is called. A signature refers to this element by that Id.
  x.abrir(QStringLiteral("infCte"), QStringLiteral(" versao=\"4.00\" Id=\"CTe%1\"").arg(c.chaveAcesso));

  const QString ufEmitente = e.uf.trimmed().toUpper();
  x.abrir(QStringLiteral("ide"));
  x.campo(QStringLiteral("cUF"), codigoUf(ufEmitente));
  // The key has a fixed layout of 44 characters, counted from zero: state 0-1, year and month 2-5,
  // CNPJ 6-19, model 20-21, series 22-24, number 25-33, emission form 34, random code 35-42, check
  // digit 43. An absent code is therefore cut out of the key, which keeps field and key equal.
  x.campo(QStringLiteral("cCT"), c.codigoNumerico.value_or(c.chaveAcesso.mid(35, 8)));
  x.campo(QStringLiteral("CFOP"), cxDigitos(c.cfopCodigo));
  x.campo(QStringLiteral("natOp"), c.naturezaOperacao.trimmed());
  x.campo(QStringLiteral("mod"), QStringLiteral("57"));
  x.campo(QStringLiteral("serie"), c.serie);
  x.campo(QStringLiteral("nCT"), QString::number(c.numero));
  x.campo(QStringLiteral("dhEmi"), dataHora(c.dataEmissao));
  x.campo(QStringLiteral("tpImp"), QStringLiteral("1"));
  x.campo(QStringLiteral("tpEmis"), c.formaEmissao);
  // Position 43 is the last character of the key, its check digit.
  x.campo(QStringLiteral("cDV"), c.digitoVerificador.value_or(c.chaveAcesso.mid(43, 1)));
  x.campo(QStringLiteral("tpAmb"), c.ambiente);
  x.campo(QStringLiteral("tpCTe"), QString::number(c.tipoCte));
  x.campo(QStringLiteral("procEmi"), QStringLiteral("0"));
  x.campo(QStringLiteral("verProc"), QStringLiteral("Balcora 1.0"));
  // The place of sending is the company's municipality; where the company has none registered,
  // that of the start of the service is used. The address of the issuer below falls back in the
  // same way, so the two stay equal.
  x.campo(QStringLiteral("cMunEnv"), cxOu(e.codigoMunicipioIbge, c.municipioInicioIbge));
  x.campo(QStringLiteral("xMunEnv"), cxOu(e.cidade, c.municipioInicioNome));
  x.campo(QStringLiteral("UFEnv"), ufEmitente);
  // Declares the road mode, which must agree with the `rodo` group written in infModal further
  // down.
  x.campo(QStringLiteral("modal"), QStringLiteral("01"));
  x.campo(QStringLiteral("tpServ"), QString::number(c.tipoServico));
  x.campo(QStringLiteral("cMunIni"), c.municipioInicioIbge);
  x.campo(QStringLiteral("xMunIni"), c.municipioInicioNome);
  x.campo(QStringLiteral("UFIni"), c.ufInicio.toUpper());
  x.campo(QStringLiteral("cMunFim"), c.municipioFimIbge);
  x.campo(QStringLiteral("xMunFim"), c.municipioFimNome);
  x.campo(QStringLiteral("UFFim"), c.ufFim.toUpper());
  // The layout's codes run against intuition: 0 means that the recipient collects the cargo, 1
  // that he does not.
  x.campo(QStringLiteral("retira"), c.retira ? QStringLiteral("0") : QStringLiteral("1"));
  const CteParticipanteModel& toma = c.tomador();
  // Written before the branch because both forms of the taker, toma3 and toma4, need it.
  x.campo(QStringLiteral("indIEToma"), indicadorIe(toma));
  // A taker who is none of the four parties has no group of his own elsewhere, so his document,
  // IE, name and address go here in full. In the other branch a code pointing to a party's group
  // is enough.
  if (c.tomadorTipo == TomadorTipoCte::outros) {
    x.abrir(QStringLiteral("toma4"));
    x.campo(QStringLiteral("toma"), QStringLiteral("4"));
    escreverDocumento(x, toma.cnpjCpf);
    x.campoSe(QStringLiteral("IE"), ieDaParte(toma));
    x.campo(QStringLiteral("xNome"), toma.razaoSocial.trimmed());
    escreverEndereco(x, QStringLiteral("enderToma"), toma);
    x.fechar(QStringLiteral("toma4"));
  } else {
    // Starts at the sender's code, which stays unless one of the three tests below replaces it.
    const char* codigo = "0";
    if (c.tomadorTipo == TomadorTipoCte::expedidor) codigo = "1";
    if (c.tomadorTipo == TomadorTipoCte::recebedor) codigo = "2";
    if (c.tomadorTipo == TomadorTipoCte::destinatario) codigo = "3";
    x.abrir(QStringLiteral("toma3"));
    x.campo(QStringLiteral("toma"), QString::fromLatin1(codigo));
    x.fechar(QStringLiteral("toma3"));
  }
  x.fechar(QStringLiteral("ide"));

  // Blank remarks leave out the whole group, not just its text.
  if (c.informacoesAdicionais && !c.informacoesAdicionais->trimmed().isEmpty()) {
    x.abrir(QStringLiteral("compl"));
    x.campo(QStringLiteral("xObs"), c.informacoesAdicionais->trimmed());
    x.fechar(QStringLiteral("compl"));
  }

  x.abrir(QStringLiteral("emit"));
  x.campo(QStringLiteral("CNPJ"), cnpjEmitente(c, e));
  x.campo(QStringLiteral("IE"), ieOuIsento(e.inscricaoEstadual));
  x.campo(QStringLiteral("xNome"), nomeEmitente(c, e));
  x.campoSe(QStringLiteral("xFant"), e.nomeFantasia);
  x.abrir(QStringLiteral("enderEmit"));
  // The empty default cannot take effect here, since the check at the top has already thrown for a
  // blank street; the same holds for the district.
  x.campo(QStringLiteral("xLgr"), cxOu(e.logradouro, {}));
  x.campo(QStringLiteral("nro"), cxOu(e.numero, QStringLiteral("S/N")));
  x.campoSe(QStringLiteral("xCpl"), e.complemento);
  x.campo(QStringLiteral("xBairro"), cxOu(e.bairro, {}));
  x.campo(QStringLiteral("cMun"), cxOu(e.codigoMunicipioIbge, c.municipioInicioIbge));
  x.campo(QStringLiteral("xMun"), cxOu(e.cidade, c.municipioInicioNome));
  x.campo(QStringLiteral("CEP"), cep(e.cep));
  x.campo(QStringLiteral("UF"), ufEmitente);
  if (!cxDigitos(e.telefone).isEmpty()) x.campo(QStringLiteral("fone"), cxDigitos(e.telefone));
  x.fechar(QStringLiteral("enderEmit"));
  // A company without a registered tax regime is written with code 1.
  x.campo(QStringLiteral("CRT"), e.crt.trimmed().isEmpty() ? QStringLiteral("1") : e.crt.trimmed());
  x.fechar(QStringLiteral("emit"));

  escreverParte(x, QStringLiteral("rem"), QStringLiteral("enderReme"), c.remetente, true);
  // Dispatcher and receiver are optional and leave no trace when absent, while sender and
  // recipient are written unconditionally. The sequence rem, exped, receb, dest is the one the
  // layout demands.
  if (c.expedidor) escreverParte(x, QStringLiteral("exped"), QStringLiteral("enderExped"), *c.expedidor, false);
  if (c.recebedor) escreverParte(x, QStringLiteral("receb"), QStringLiteral("enderReceb"), *c.recebedor, false);
  escreverParte(x, QStringLiteral("dest"), QStringLiteral("enderDest"), c.destinatario, false);

  x.abrir(QStringLiteral("vPrest"));
  x.campo(QStringLiteral("vTPrest"), xmlescrita::dinheiro(c.valorTotalPrestacaoCentavos));
  x.campo(QStringLiteral("vRec"), xmlescrita::dinheiro(c.valorAReceberCentavos));
  // Without itemised components the whole price is stated as a single one, so the group has at
  // least one Comp and that one equals the total. When components exist they are written as
  // recorded; their sum is not compared with the total here.
  if (c.componentes.isEmpty()) {
    x.abrir(QStringLiteral("Comp"));
    x.campo(QStringLiteral("xNome"), QStringLiteral("FRETE VALOR"));
    x.campo(QStringLiteral("vComp"), xmlescrita::dinheiro(c.valorTotalPrestacaoCentavos));
    x.fechar(QStringLiteral("Comp"));
  }
  for (const CteComponenteValorModel& comp : c.componentes) {
    x.abrir(QStringLiteral("Comp"));
    x.campo(QStringLiteral("xNome"), comp.nome.trimmed().toUpper());
    x.campo(QStringLiteral("vComp"), xmlescrita::dinheiro(comp.valorCentavos));
    x.fechar(QStringLiteral("Comp"));
  }
  x.fechar(QStringLiteral("vPrest"));

  x.abrir(QStringLiteral("imp"));
  escreverIcms(x, c);
  // Adds whole centavos, so no rounding arises: ICMS 1200, IBS 10 and CBS 90 give 1300. A sum of
  // zero leaves the tag out.
  const qint64 tributos = c.valorIcmsCentavos + c.valorIbsCentavos + c.valorCbsCentavos;
  if (tributos > 0) x.campo(QStringLiteral("vTotTrib"), xmlescrita::dinheiro(tributos));
  // The IBS amount alone decides whether this group is written.
  if (c.valorIbsCentavos > 0) {
    x.abrir(QStringLiteral("IBSCBS"));
    // The CST is the first three characters of the classification code: "000001" gives CST 000 and
    // cClassTrib 000001. Both lines must keep the same default, or the pair would contradict
    // itself.
    x.campo(QStringLiteral("CST"), c.cstIbsCbs.value_or(QStringLiteral("000001")).left(3));
    x.campo(QStringLiteral("cClassTrib"), c.cstIbsCbs.value_or(QStringLiteral("000001")));
    x.abrir(QStringLiteral("gIBSCBS"));
    x.campo(QStringLiteral("vBC"), xmlescrita::dinheiro(c.valorTotalPrestacaoCentavos));
    // Inserted as raw markup. The arguments are formatted numbers, so they hold nothing that would
    // need escaping.
    x.bruto(QStringLiteral("<gIBSUF><pIBSUF>%1</pIBSUF><vIBSUF>%2</vIBSUF></gIBSUF>")
                .arg(decimal(c.aliquotaIbs, 2), xmlescrita::dinheiro(c.valorIbsCentavos)));
    // The whole IBS is assigned to the state's share, with zeros for the municipality, so vIBS
    // below equals vIBSUF.
    x.bruto(QStringLiteral("<gIBSMun><pIBSMun>0.00</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun>"));
    x.campo(QStringLiteral("vIBS"), xmlescrita::dinheiro(c.valorIbsCentavos));
    x.bruto(QStringLiteral("<gCBS><pCBS>%1</pCBS><vCBS>%2</vCBS></gCBS>")
                .arg(decimal(c.aliquotaCbs, 2), xmlescrita::dinheiro(c.valorCbsCentavos)));
    x.fechar(QStringLiteral("gIBSCBS"));
    x.fechar(QStringLiteral("IBSCBS"));
  }
  x.fechar(QStringLiteral("imp"));

  x.abrir(QStringLiteral("infCTeNorm"));
  x.abrir(QStringLiteral("infCarga"));
  x.campo(QStringLiteral("vCarga"), xmlescrita::dinheiro(c.valorTotalCargaCentavos));
  x.campo(QStringLiteral("proPred"), c.produtoPredominante.trimmed());
  if (c.outrasCaracteristicas && !c.outrasCaracteristicas->isEmpty())
    x.campo(QStringLiteral("xOutCat"), *c.outrasCaracteristicas);
  // Used for the recorded quantities and for the fallback, so both get the same four decimal
  // places: 1250.5 becomes "1250.5000".
  const auto infQ = [&x](const QString& unidade, const QString& medida, double q) {
    x.abrir(QStringLiteral("infQ"));
    x.campo(QStringLiteral("cUnid"), unidade);
    x.campo(QStringLiteral("tpMed"), medida.trimmed().toUpper());
    x.campo(QStringLiteral("qCarga"), decimal(q, 4));
    x.fechar(QStringLiteral("infQ"));
  };
  for (const CteQuantidadeCargaModel& q : c.quantidades) infQ(q.codigoUnidade, q.tipoMedida, q.quantidade);
  // With no quantity recorded, the gross weight in kilograms is written, so infCarga contains at
  // least one infQ.
  if (c.quantidades.isEmpty()) infQ(QStringLiteral("01"), QStringLiteral("PESO BRUTO"), c.pesoBrutoKg());
  x.fechar(QStringLiteral("infCarga"));
  // the layout has no empty document group: without a key of 44 characters it is left out
  QStringList chaves;
  for (const CteDocumentoOriginarioModel& d : c.documentos)
    if (d.chaveLimpa().size() == 44) chaves << d.chaveLimpa();
  // The keys were collected first because the opening tag depends on whether one of them
  // qualified.
  if (!chaves.isEmpty()) {
    x.abrir(QStringLiteral("infDoc"));
    for (const QString& chave : chaves) {
      x.abrir(QStringLiteral("infNFe"));
      x.campo(QStringLiteral("chave"), chave);
      x.fechar(QStringLiteral("infNFe"));
    }
    x.fechar(QStringLiteral("infDoc"));
  }
  x.abrir(QStringLiteral("infModal"), QStringLiteral(" versaoModal=\"4.00\""));
  // Digits are padded to eight, so "123456" becomes "00123456"; a text without digits is written
  // as "ISENTO".
  const QString rntrc = cxDigitos(c.rntrc);
  x.bruto(QStringLiteral("<rodo><RNTRC>%1</RNTRC></rodo>")
              .arg(rntrc.isEmpty() ? QStringLiteral("ISENTO") : rntrc.rightJustified(8, QLatin1Char('0'))));
  x.fechar(QStringLiteral("infModal"));
  x.fechar(QStringLiteral("infCTeNorm"));
  x.fechar(QStringLiteral("infCte"));
  // This group follows infCte and stays outside it, so its content is not part of the element that
  // carries the Id.
  x.abrir(QStringLiteral("infCTeSupl"));
  x.campo(QStringLiteral("qrCodCTe"), urlQrCode(c.chaveAcesso, c.ambiente));
  x.fechar(QStringLiteral("infCTeSupl"));
  x.fechar(QStringLiteral("CTe"));
  return x.texto();
}

QString CteXmlBuilder::construirXmlCancelamento(const CteModel& c, const EmpresaModel& e, const QString& justificativa,
                                                const QString& protocolo, const QDateTime& quando) const {
  // One value feeds both the Id and chCTe, which must name the same document.
  const QString chave = c.toMap().value(QStringLiteral("chave_acesso")).toString();
  Escrita x;
  x.bruto(kDeclaracao);
  x.abrir(QStringLiteral("eventoCTe"), QStringLiteral(" versao=\"4.00\" xmlns=\"%1\"").arg(kNsCte));
  // The Id is "ID", the event type 110111, the 44 characters of the key and the sequence in three
  // digits, 55 characters altogether. The type and the sequence are repeated in tpEvento and
  // nSeqEvento below, so each pair has to change together.
  x.abrir(QStringLiteral("infEvento"), QStringLiteral(" Id=\"ID110111") + chave + QStringLiteral("001\""));
  x.campo(QStringLiteral("cOrgao"), codigoUf(e.uf.trimmed()));
  x.campo(QStringLiteral("tpAmb"), c.ambiente);
  x.campo(QStringLiteral("CNPJ"), cnpjEmitente(c, e));
  x.campo(QStringLiteral("chCTe"), chave);
  x.campo(QStringLiteral("dhEvento"), dataHora(quando));
  x.campo(QStringLiteral("tpEvento"), QStringLiteral("110111"));
  x.campo(QStringLiteral("nSeqEvento"), QStringLiteral("1"));
  x.abrir(QStringLiteral("detEvento"), QStringLiteral(" versaoEvento=\"4.00\""));
  x.abrir(QStringLiteral("evCancCTe"));
  x.campo(QStringLiteral("descEvento"), QStringLiteral("Cancelamento"));
  x.campo(QStringLiteral("nProt"), protocolo);
  // The justification is trimmed and nothing more; its length is not checked at this point.
  x.campo(QStringLiteral("xJust"), justificativa.trimmed());
  x.fechar(QStringLiteral("evCancCTe"));
  x.fechar(QStringLiteral("detEvento"));
  x.fechar(QStringLiteral("infEvento"));
  x.fechar(QStringLiteral("eventoCTe"));
  return x.texto();
}

// Joins the texts without parsing them, because rewriting the signed part would invalidate its
// signature. The CT-e comes first and its protocol second. `arg` applies to the opening literal
// alone, so a "%1" inside the documents is left untouched.
QString CteXmlBuilder::construirCteProc(const QString& cteAssinado, const QString& protCte) const {
  return kDeclaracao + QStringLiteral("<cteProc versao=\"4.00\" xmlns=\"%1\">").arg(kNsCte) +
         semDeclaracao(cteAssinado) + semDeclaracao(protCte) + QStringLiteral("</cteProc>");
}
