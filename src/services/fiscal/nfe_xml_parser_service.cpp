/*
 * Turns the XML of an NF-e into a model, and recognises access keys in text. parse checks the
 * size, parses, refuses a DOCTYPE and hands the root to peLerDocumento, which reads the protocol,
 * header, parties, items, totals, instalments and transport in turn. The small helpers decide what
 * an absent field becomes: empty text, null or zero. Amounts pass through parseDouble and then to
 * whole centavos, and one that cannot be converted aborts the whole reading with an exception.
 */
#include "services/fiscal/nfe_xml_parser_service.h"

#include <QRegularExpression>

#include <cmath>

#include "core/app_exception.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "services/fiscal/fiscal_xml_leitura.h"

namespace {

using fiscalleitura::filho;

// The 44 characters of a key: 6 digits, 12 positions that admit capital letters, and 26 digits.
// chaveDoTexto and chaveValida share it, so what one finds the other accepts.
const QString kPePadraoChave = QStringLiteral("[0-9]{6}[0-9A-Z]{12}[0-9]{26}");

QString peTextoDe(const xmlNode* no) { return fiscalleitura::texto(no).value_or(QString()); }

// The trimmed text of the first direct child with that name; empty without one.
QString peTxt(const xmlNode* pai, const char* nome) { return peTextoDe(filho(pai, QString::fromLatin1(nome))); }

// Null when the child is missing or empty.
std::optional<QString> peOpt(const xmlNode* pai, const char* nome) {
  const QString t = peTxt(pai, nome);
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Null without the parent, else the child's text (empty when missing).
std::optional<QString> peDentro(const xmlNode* pai, const char* nome) {
  if (!pai) return std::nullopt;
  return peTxt(pai, nome);
}

// Zero stands for a missing child and also for text that is not a number, so the result cannot
// tell them apart.
double peReal(const xmlNode* pai, const char* nome) {
  const xmlNode* n = filho(pai, QString::fromLatin1(nome));
  return n ? NfeXmlParserService::parseDouble(peTextoDe(n)) : 0.0;
}

// Throws when the value has no representation in centavos, so a bad amount stops the import
// instead of entering the model as another figure.
qint64 peCentavosDe(double valor) {
  const std::optional<qint64> c = DinheiroExato::escalar(valor, 2);
  if (!c) throw AppException(QStringLiteral("Valor monetário inválido no XML: %1").arg(valor));
  return *c;
}

qint64 peCentavos(const xmlNode* pai, const char* nome) { return peCentavosDe(peReal(pai, nome)); }

// The group under ICMS, PIS or COFINS is named after the tax situation, so it is taken by
// position. Text nodes, such as line breaks in indented XML, are skipped.
const xmlNode* pePrimeiroFilhoElemento(const xmlNode* pai) {
  if (!pai) return nullptr;
  for (const xmlNode* n = pai->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

// Direct children only, in document order. A null parent gives an empty list, so a loop over an
// absent group does not run.
QList<const xmlNode*> peFilhos(const xmlNode* pai, const QString& nome) {
  QList<const xmlNode*> out;
  if (!pai) return out;
  for (const xmlNode* n = pai->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && fiscalleitura::nomeQualificado(n) == nome) out << n;
  return out;
}

// Negative rates become zero, and so does NaN, because its comparison is false.
double pePositivo(double v) { return v > 0 ? v : 0.0; }

// ISO-8601: with an offset it is that instant; a bare date is local midnight.
std::optional<QDateTime> peDataIso(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Exactly ten characters means a date without a time. An impossible date gives null instead of
  // falling through to the date and time formats.
  if (t.size() == 10) {
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) return d.startOfDay();
    return std::nullopt;
  }
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

// The tax value anywhere below `imposto`, like vICMSST or vIPI.
std::optional<qint64> peValorAbaixo(const xmlNode* imposto, const char* nome) {
  // Searched at any depth because the name of the group around the value varies. Null means that
  // the element is absent, which a caller can tell from a declared zero.
  const xmlNode* n = fiscalleitura::primeiroNoDocumento(imposto, QString::fromLatin1(nome));
  if (!n) return std::nullopt;
  return peCentavosDe(NfeXmlParserService::parseDouble(peTextoDe(n)));
}

// Reads one det whose prod the caller has already found. Absent amounts become zero and absent
// optional texts become null.
NfeItemXmlModel peLerItem(const xmlNode* det, const xmlNode* prod) {
  NfeItemXmlModel i;
  bool ok = false;
  const int n = fiscalleitura::atributo(det, "nItem").value_or(QString()).trimmed().toInt(&ok);
  i.numeroItem = ok ? n : 1;
  i.codigoProduto = peTxt(prod, "cProd");
  i.codigoBarras = peOpt(prod, "cEAN");
  i.descricao = peTxt(prod, "xProd");
  i.ncm = peOpt(prod, "NCM");
  i.cfop = peOpt(prod, "CFOP");
  const QString u = peTxt(prod, "uCom");
  i.unidade = u.isEmpty() ? QStringLiteral("UN") : u;
  i.quantidade = peReal(prod, "qCom");
  i.valorUnitario = peReal(prod, "vUnCom");
  i.valorTotalCentavos = peCentavos(prod, "vProd");
  i.codigoBarrasTributavel = peOpt(prod, "cEANTrib");
  i.unidadeTributavel = peOpt(prod, "uTrib");
  i.valorFreteCentavos = peCentavos(prod, "vFrete");
  i.valorSeguroCentavos = peCentavos(prod, "vSeg");
  i.valorDescontoCentavos = peCentavos(prod, "vDesc");
  i.valorOutrasDespesasCentavos = peCentavos(prod, "vOutro");
  i.xPed = peOpt(prod, "xPed");
  i.nItemPed = peOpt(prod, "nItemPed");
  i.cest = peOpt(prod, "CEST");

  const xmlNode* imposto = filho(det, QStringLiteral("imposto"));
  // Without imposto the tax fields keep the model's defaults.
  if (!imposto) return i;
  if (const xmlNode* icms = pePrimeiroFilhoElemento(filho(imposto, QStringLiteral("ICMS")))) {
    i.origem = peOpt(icms, "orig");
    i.csosnCst = peOpt(icms, "CSOSN");
    // CST is read only when the group has no CSOSN, so one field holds whichever code the item
    // uses.
    if (!i.csosnCst) i.csosnCst = peOpt(icms, "CST");
    i.aliquotaIcms = pePositivo(peReal(icms, "pICMS"));
  }
  auto st = peValorAbaixo(imposto, "vICMSST");
  // The second name is tried only when the first element is absent; a vICMSST of zero is kept.
  if (!st) st = peValorAbaixo(imposto, "vST");
  i.valorIcmsStCentavos = st.value_or(0);
  if (const xmlNode* pis = pePrimeiroFilhoElemento(filho(imposto, QStringLiteral("PIS")))) {
    i.cstPis = peOpt(pis, "CST");
    i.aliquotaPis = pePositivo(peReal(pis, "pPIS"));
  }
  if (const xmlNode* cofins = pePrimeiroFilhoElemento(filho(imposto, QStringLiteral("COFINS")))) {
    i.cstCofins = peOpt(cofins, "CST");
    i.aliquotaCofins = pePositivo(peReal(cofins, "pCOFINS"));
  }
  if (const xmlNode* ipi = filho(imposto, QStringLiteral("IPI"))) {
    // Unlike the other taxes, this group is looked up by name, because IPI may hold other elements
    // before it.
    const xmlNode* grupo = filho(ipi, QStringLiteral("IPITrib"));
    if (!grupo) grupo = filho(ipi, QStringLiteral("IPINT"));
    if (grupo) {
      i.cstIpi = peOpt(grupo, "CST");
      i.aliquotaIpi = pePositivo(peReal(grupo, "pIPI"));
    }
  }
  i.valorIpiCentavos = peValorAbaixo(imposto, "vIPI").value_or(0);
  return i;
}

// Requires only infNFe. Every other group may be absent and leaves its part of the model at the
// defaults set here or in the model.
NfeXmlModel peLerDocumento(const xmlNode* raiz) {
  const xmlNode* inf = fiscalleitura::primeiroNoDocumento(raiz, QStringLiteral("infNFe"));
  if (!inf) throw AppException(QStringLiteral("Tag <infNFe> não encontrada no arquivo XML."));
  NfeXmlModel m;

  if (const xmlNode* prot = fiscalleitura::primeiroNoDocumento(raiz, QStringLiteral("protNFe"))) {
    const xmlNode* infProt = filho(prot, QStringLiteral("infProt"));
    // When infProt is missing, the same fields are looked for directly in protNFe.
    if (!infProt) infProt = prot;
    m.chaveAcesso = DocumentNormalizer::documentCharacters(peTxt(infProt, "chNFe"));
    m.protocolo = peTxt(infProt, "nProt");
    m.codigoStatus = peTxt(infProt, "cStat");
    m.motivoStatus = peTxt(infProt, "xMotivo");
  }
  // The protocol's key has precedence. Without one, the key comes from the Id of infNFe, where it
  // follows the prefix "NFe".
  if (m.chaveAcesso.isEmpty()) {
    QString id = fiscalleitura::atributo(inf, "Id").value_or(QString()).trimmed();
    if (id.startsWith(QLatin1String("NFe"))) id = id.mid(3);
    // letters stand only inside the issuer's CNPJ of the key
    m.chaveAcesso = DocumentNormalizer::documentCharacters(id);
  }

  // A note with no readable date keeps the moment of reading. This must be set before the
  // instalments, whose missing due dates are counted from it.
  m.dataEmissao = QDateTime::currentDateTime();
  if (const xmlNode* ide = filho(inf, QStringLiteral("ide"))) {
    m.numero = peTxt(ide, "nNF");
    m.serie = peTxt(ide, "serie");
    m.naturezaOperacao = peTxt(ide, "natOp");
    m.modelo = peTxt(ide, "mod");
    QString emissao = peTxt(ide, "dhEmi");
    // dEmi is the fallback when dhEmi is missing or empty.
    if (emissao.isEmpty()) emissao = peTxt(ide, "dEmi");
    if (const auto d = peDataIso(emissao)) m.dataEmissao = *d;
  }

  if (const xmlNode* noEmit = filho(inf, QStringLiteral("emit"))) {
    NfeEmitenteXmlModel& e = m.emitente;
    QString doc = peTxt(noEmit, "CNPJ");
    if (doc.isEmpty()) doc = peTxt(noEmit, "CPF");
    e.cnpjCpf = DocumentNormalizer::normalizeCpfCnpj(doc);
    e.razaoSocial = peTxt(noEmit, "xNome");
    e.nomeFantasia = peTxt(noEmit, "xFant");
    e.inscricaoEstadual = peTxt(noEmit, "IE");
    const xmlNode* end = filho(noEmit, QStringLiteral("enderEmit"));
    // Without enderEmit the address fields are null; with it, a missing child gives empty text.
    e.logradouro = peDentro(end, "xLgr");
    e.numero = peDentro(end, "nro");
    e.bairro = peDentro(end, "xBairro");
    e.municipio = peDentro(end, "xMun");
    e.uf = peDentro(end, "UF");
    e.cep = peDentro(end, "CEP");
    e.telefone = peDentro(end, "fone");
  }

  if (const xmlNode* dest = filho(inf, QStringLiteral("dest"))) {
    NfeDestinatarioXmlModel d;
    QString doc = peTxt(dest, "CNPJ");
    if (doc.isEmpty()) doc = peTxt(dest, "CPF");
    d.cnpjCpf = DocumentNormalizer::normalizeCpfCnpj(doc);
    d.nome = peTxt(dest, "xNome");
    const xmlNode* end = filho(dest, QStringLiteral("enderDest"));
    d.uf = peDentro(end, "UF");
    d.municipio = peDentro(end, "xMun");
    // Set only when the note has dest, so a note without a recipient can be told from one whose
    // recipient has empty fields.
    m.destinatario = d;
  }

  for (const xmlNode* det : peFilhos(inf, QStringLiteral("det"))) {
    const xmlNode* prod = filho(det, QStringLiteral("prod"));
    if (!prod) continue;
    m.itens << peLerItem(det, prod);
  }

  if (const xmlNode* tot = filho(filho(inf, QStringLiteral("total")), QStringLiteral("ICMSTot"))) {
    // The totals are taken as declared, not recomputed from the items read above.
    m.valorProdutosCentavos = peCentavos(tot, "vProd");
    m.valorFreteCentavos = peCentavos(tot, "vFrete");
    m.valorSeguroCentavos = peCentavos(tot, "vSeg");
    m.valorDescontoCentavos = peCentavos(tot, "vDesc");
    m.valorOutrasDespesasCentavos = peCentavos(tot, "vOutro");
    m.valorStCentavos = peCentavos(tot, "vST");
    m.valorIpiCentavos = peCentavos(tot, "vIPI");
    m.valorTotalCentavos = peCentavos(tot, "vNF");
  }

  int posicao = 0;
  for (const xmlNode* dup : peFilhos(filho(inf, QStringLiteral("cobr")), QStringLiteral("dup"))) {
    // Counts every instalment, named or not, so an unnamed third one is called "3".
    ++posicao;
    NfeDuplicataXmlModel d;
    d.numero = peTxt(dup, "nDup");
    if (d.numero.isEmpty()) d.numero = QString::number(posicao);
    const auto venc = peDataIso(peTxt(dup, "dVenc"));
    // Without a readable due date, it falls 30 days after the issue: 30 times 86400000
    // milliseconds is 2592000000.
    d.dataVencimento = venc ? *venc : m.dataEmissao.addMSecs(2592000000LL);
    d.valorCentavos = peCentavos(dup, "vDup");
    m.duplicatas << d;
  }

  if (const xmlNode* transp = filho(inf, QStringLiteral("transp"))) {
    NfeTransporteXmlModel t;
    const QString mod = peTxt(transp, "modFrete");
    // An empty modFrete leaves the model's own default in place.
    if (!mod.isEmpty()) t.modalidadeFrete = mod;
    if (const xmlNode* tr = filho(transp, QStringLiteral("transporta"))) {
      t.transportadoraNome = peTxt(tr, "xNome");
      t.transportadoraCnpj = DocumentNormalizer::normalizeCnpj(peTxt(tr, "CNPJ"));
    }
    if (const xmlNode* vol = filho(transp, QStringLiteral("vol"))) {
      t.quantidadeVolumes = peReal(vol, "qVol");
      t.pesoLiquido = peReal(vol, "pesoL");
      t.pesoBruto = peReal(vol, "pesoB");
    }
    m.transporte = t;
  }

  if (const xmlNode* adic = filho(inf, QStringLiteral("infAdic"))) m.informacoesComplementares = peTxt(adic, "infCpl");
  return m;
}

}  // namespace

NfeXmlParserService& NfeXmlParserService::instance() {
  static NfeXmlParserService servico;
  return servico;
}

// Does not throw: text that is no number gives 0. A comma is read as the decimal point, so "12,5"
// is 12.5, while "1.234,50" becomes "1.234.50", fails the pattern and gives 0.
double NfeXmlParserService::parseDouble(const QString& texto) {
  static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  // These words are tested before the pattern, which would reject them and turn them into an
  // ordinary 0.
  if (t.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0) return std::nan("");
  if (t.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0 ||
      t.compare(QLatin1String("+infinity"), Qt::CaseInsensitive) == 0)
    return HUGE_VAL;
  if (t.compare(QLatin1String("-infinity"), Qt::CaseInsensitive) == 0) return -HUGE_VAL;
  if (!numero.match(t).hasMatch()) return 0.0;
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? v : 0.0;
}

QString NfeXmlParserService::chaveDoTexto(const QString& xml) {
  // Works on the raw text, so it needs no well-formed XML. QString::arg replaces both %1 marks
  // with the same pattern, and whichever form comes first in the text wins.
  static const QRegularExpression re(
      QStringLiteral("<chNFe>(%1)</chNFe>|<infNFe[^>]*Id=\"NFe(%1)\"").arg(kPePadraoChave));
  const QRegularExpressionMatch m = re.match(xml);
  if (!m.hasMatch()) return {};
  // Only one of the two groups is filled; the first is empty when the key came from the Id.
  return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

bool NfeXmlParserService::chaveValida(const QString& chave) {
  // The anchors make the whole text have to be a key. Only the form is tested; the check digit is
  // not computed.
  static const QRegularExpression re(QStringLiteral("^%1$").arg(kPePadraoChave));
  return re.match(chave).hasMatch();
}

NfeXmlModel NfeXmlParserService::parse(const QString& xml) const {
  try {
    // The limit counts UTF-8 bytes, not characters, and is applied before any parsing, so an
    // oversized text costs no tree.
    const QByteArray utf8 = xml.toUtf8();
    if (utf8.size() > kTamanhoMaximoBytes)
      throw AppException(
          QStringLiteral("O arquivo XML excede o tamanho máximo de %1 MB.").arg(kTamanhoMaximoBytes / (1024 * 1024)));
    // The nodes belong to this result, which must outlive the reading in peLerDocumento.
    const fiscalleitura::Analise a = fiscalleitura::analisar(utf8);
    if (!a.doc) throw AppException(QStringLiteral("XML inválido: ") + a.erro);
    // entities declared there would change what the note says, unseen
    if (a.doctype) throw AppException(QStringLiteral("Arquivo recusado: uma NF-e não contém declaração DOCTYPE."));
    return peLerDocumento(xmlDocGetRootElement(a.doc.get()));
  } catch (const AppException& e) {
    // Logs the failures thrown by the checks above and by the reading itself, then passes the same
    // exception on to the caller.
    Log::warn(QStringLiteral("Erro ao parsear XML de NF-e: ") + e.mensagem());
    throw;
  }
}
