/*
 * Builds one XML document as a libxml2 tree and turns it into compact UTF-8 text. The Arvore
 * constructor puts the NF-e namespace on the root, and filho and texto hand it down from parent to
 * child, so nodes must be created from the root downwards. Siblings appear in the text in the
 * order of the calls that made them. Values pass through the format helpers first, and control
 * characters are dropped just before the text reaches libxml2. TotaisIbsCbs gathers sums in
 * centavos with somar and writes them with escrever once the items are in.
 */
#include "services/fiscal/fiscal_xml_escrita.h"

#include <QRegularExpression>

#include <libxml/xmlsave.h>

#include <charconv>
#include <cmath>
#include <string>

#include "core/app_exception.h"

namespace fiscalxml {

namespace {
const xmlChar* xc(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// XML 1.0 holds no control characters but tab and line breaks, and no lone surrogates.
QByteArray textoXml(const QString& valor) {
  // the usual text has nothing to drop: converted as it is
  bool limpoJa = true;
  // Any unit from 0xD800 up leaves the quick path, even in a valid pair; the loop below then
  // decides what is kept.
  for (const QChar c : valor) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u >= 0xD800) {
      limpoJa = false;
      break;
    }
  }
  if (limpoJa) return valor.toUtf8();
  QString limpo;
  limpo.reserve(valor.size());
  for (qsizetype i = 0; i < valor.size(); ++i) {
    const QChar c = valor.at(i);
    const char16_t u = c.unicode();
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
    if (u == 0xFFFE || u == 0xFFFF) continue;
    if (c.isHighSurrogate()) {
      // A complete pair is copied whole and the extra ++i steps over its low half; a high half on
      // its own is dropped.
      if (i + 1 < valor.size() && valor.at(i + 1).isLowSurrogate()) {
        limpo.append(c);
        limpo.append(valor.at(++i));
      }
      continue;
    }
    if (c.isLowSurrogate()) continue;
    limpo.append(c);
  }
  return limpo.toUtf8();
}
}  // namespace

Arvore::Arvore(const char* raiz) {
  doc_ = xmlNewDoc(xc("1.0"));
  if (!doc_) throw AppException(QStringLiteral("Falha ao montar o XML fiscal: memória insuficiente."));
  raiz_ = xmlNewDocNode(doc_, nullptr, xc(raiz), nullptr);
  xmlDocSetRootElement(doc_, raiz_);
  // xmlNewNs only declares the namespace; xmlSetNs puts the root in it. Without both, the children
  // would copy a null pai->ns.
  xmlNsPtr ns = xmlNewNs(raiz_, xc(kNamespaceNfe), nullptr);
  xmlSetNs(raiz_, ns);
}

// Frees the whole tree, so node pointers taken from it are valid only while the Arvore lives.
Arvore::~Arvore() { xmlFreeDoc(doc_); }

QString Arvore::serializar() const { return QString::fromUtf8(serializarUtf8()); }

QByteArray Arvore::serializarUtf8() const {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  long escrito = -1;
  if (ctx) {
    escrito = xmlSaveDoc(ctx, doc_);
    // Closing flushes the pending output, so it has to come before the buffer is read. When no
    // context was created, escrito stays -1 and ends in the exception below, after the buffer is
    // freed.
    xmlSaveClose(ctx);
  }
  QByteArray resultado;
  if (escrito >= 0) resultado = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  if (escrito < 0) throw AppException(QStringLiteral("Falha ao gravar o XML fiscal."));
  while (resultado.endsWith('\n')) resultado.chop(1);
  return resultado;
}

xmlNodePtr filho(xmlNodePtr pai, const char* nome) { return xmlNewChild(pai, pai->ns, xc(nome), nullptr); }

xmlNodePtr texto(xmlNodePtr pai, const char* nome, const QString& valor) {
  const QByteArray utf8 = textoXml(valor);
  // xmlNewTextChild takes the value as raw text; xmlNewChild would read an ampersand in it as the
  // start of an entity reference.
  return xmlNewTextChild(pai, pai->ns, xc(nome), reinterpret_cast<const xmlChar*>(utf8.constData()));
}

void atributo(xmlNodePtr no, const char* nome, const QString& valor) {
  const QByteArray utf8 = textoXml(valor);
  // xmlNewProp does not replace an existing attribute, so set each name once per node.
  xmlNewProp(no, xc(nome), reinterpret_cast<const xmlChar*>(utf8.constData()));
}

QString dinheiro(qint64 centavos) {
  const bool negativo = centavos < 0;
  // Negated as unsigned, so the lowest qint64 does not overflow. The sign is kept apart because -5
  // / 100 is 0: -5 gives "-", "0" and "05", thus "-0.05".
  const quint64 absoluto = negativo ? 0 - static_cast<quint64>(centavos) : static_cast<quint64>(centavos);
  return QString::fromLatin1(negativo ? "-" : "") + QString::number(absoluto / 100) + QLatin1Char('.') +
         QString::number(absoluto % 100).rightJustified(2, QLatin1Char('0'));
}

// Rounds on the decimal digits, not on the binary value: 1.005 with two decimals has the digits
// "1" and "005", the first dropped digit is 5, and "100" becomes "101", thus "1.01". Infinite and
// NaN values are written as zero.
QString decimal(double valor, int casas) {
  if (!std::isfinite(valor)) valor = 0;
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::fixed);
  const std::string s(buf, r.ptr);
  const auto ponto = s.find('.');
  std::string inteiro = ponto == std::string::npos ? s : s.substr(0, ponto);
  std::string fracao = ponto == std::string::npos ? std::string() : s.substr(ponto + 1);
  const bool sobe = static_cast<int>(fracao.size()) > casas && fracao[static_cast<size_t>(casas)] >= '5';
  fracao.resize(static_cast<size_t>(casas), '0');
  std::string digitos = inteiro + fracao;
  if (sobe) {
    int i = static_cast<int>(digitos.size()) - 1;
    for (; i >= 0; --i) {
      if (digitos[static_cast<size_t>(i)] == '9') {
        digitos[static_cast<size_t>(i)] = '0';
      } else {
        ++digitos[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran past the first digit: 9.995 with two decimals goes from "999" to "000" and
    // then "1000", which is split into "10.00".
    if (i < 0) digitos.insert(digitos.begin(), '1');
  }
  inteiro = digitos.substr(0, digitos.size() - static_cast<size_t>(casas));
  fracao = digitos.substr(digitos.size() - static_cast<size_t>(casas));
  const auto primeiro = inteiro.find_first_not_of('0');
  inteiro = primeiro == std::string::npos ? std::string("0") : inteiro.substr(primeiro);
  // Tested after rounding, so -0.004 with two decimals gives "0.00" and not "-0.00".
  const bool zero = digitos.find_first_not_of('0') == std::string::npos;
  std::string texto = (valor < 0 && !zero ? "-" : "") + inteiro;
  if (casas > 0) texto += "." + fracao;
  return QString::fromLatin1(texto.c_str());
}

QString soDigitos(const QString& texto) {
  QString r;
  for (QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r.append(c);
  return r;
}

QString soDigitos(const std::optional<QString>& texto) { return texto ? soDigitos(*texto) : QString(); }

QString aparado(const std::optional<QString>& texto) { return texto ? texto->trimmed() : QString(); }

QString umaLinha(const QString& texto) {
  static const QRegularExpression quebras(QStringLiteral("[\\r\\n\\t]+"));
  // Blanks beside a break are kept, since the pattern matches only breaks and tabs.
  return texto.trimmed().replace(quebras, QStringLiteral(" "));
}

void TotaisIbsCbs::somar(bool exigeGrupo, qint64 base, qint64 ibsUf, qint64 ibsMun, qint64 cbs) {
  // Set before the early return, so a document whose items all lack the group still reports having
  // items, with zero sums.
  possuiItens_ = true;
  if (!exigeGrupo) return;
  base_ += base;
  ibsUf_ += ibsUf;
  ibsMun_ += ibsMun;
  cbs_ += cbs;
}

void TotaisIbsCbs::escrever(xmlNodePtr total) const {
  const QString zero = QStringLiteral("0.00");
  xmlNodePtr tot = filho(total, "IBSCBSTot");
  texto(tot, "vBCIBSCBS", dinheiro(base_));
  xmlNodePtr gIbs = filho(tot, "gIBS");
  xmlNodePtr gUf = filho(gIbs, "gIBSUF");
  texto(gUf, "vDif", zero);
  texto(gUf, "vDevTrib", zero);
  texto(gUf, "vIBSUF", dinheiro(ibsUf_));
  xmlNodePtr gMun = filho(gIbs, "gIBSMun");
  texto(gMun, "vDif", zero);
  texto(gMun, "vDevTrib", zero);
  texto(gMun, "vIBSMun", dinheiro(ibsMun_));
  // Added in whole centavos, so it equals the two parts written above: 1234 and 66 give "13.00".
  texto(gIbs, "vIBS", dinheiro(ibsUf_ + ibsMun_));
  texto(gIbs, "vCredPres", zero);
  texto(gIbs, "vCredPresCondSus", zero);
  xmlNodePtr gCbs = filho(tot, "gCBS");
  texto(gCbs, "vDif", zero);
  texto(gCbs, "vDevTrib", zero);
  texto(gCbs, "vCBS", dinheiro(cbs_));
  texto(gCbs, "vCredPres", zero);
  texto(gCbs, "vCredPresCondSus", zero);
}

}  // namespace fiscalxml
