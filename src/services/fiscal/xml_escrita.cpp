/*
 * Writes fiscal XML in two ways: as a libxml2 tree owned by Arvore, or as text pieces through
 * elemento and escapar. Arvore makes the document and its root, filho, texto and atributo add to
 * the tree, and serializarUtf8 turns it into bytes. The remaining functions bring money, dates and
 * digits into the text form the documents carry.
 */
#include "services/fiscal/xml_escrita.h"

#include <libxml/xmlsave.h>

#include <cstdlib>

#include "core/app_exception.h"

namespace xmlescrita {

namespace {

const xmlChar* xc(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// XML 1.0 holds no control characters but tab and line breaks, and no lone surrogates.
QByteArray textoXml(const QString& valor) {
  // the usual text has nothing to drop: converted as it is
  bool limpoJa = true;
  for (const QChar c : valor) {
    const char16_t u = c.unicode();
    // A coarse test on purpose: all from 0xD800 up, valid characters included, goes to the loop
    // below, which decides one by one. Accented letters such as U+00E9 stay on the short road.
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
      // A pair is kept whole and the index moves past its second half: U+1F600 arrives as D83D
      // DE00 and both are appended. A half on its own is dropped.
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

Arvore::Arvore(const char* raiz, const Leiaute& leiaute) : leiaute_(leiaute) {
  doc_ = xmlNewDoc(xc("1.0"));
  if (!doc_)
    throw AppException(
        QStringLiteral("Falha ao montar %1: memória insuficiente.").arg(QString::fromUtf8(leiaute_.nomeNasFalhas)));
  raiz_ = xmlNewDocNode(doc_, nullptr, xc(raiz), nullptr);
  xmlDocSetRootElement(doc_, raiz_);
  // The namespace has no prefix and becomes the root's own. filho and texto hand the parent's
  // namespace on, so the children belong to it without declaring it again.
  xmlSetNs(raiz_, xmlNewNs(raiz_, xc(leiaute_.espacoNomes), nullptr));
  if (leiaute_.versao) xmlNewProp(raiz_, xc("versao"), xc(leiaute_.versao));
}

// Frees the whole tree: node pointers got from filho or texto end with this object.
Arvore::~Arvore() { xmlFreeDoc(doc_); }

QString Arvore::serializar() const { return QString::fromUtf8(serializarUtf8()); }

QByteArray Arvore::serializarUtf8() const {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  long escrito = -1;
  if (ctx) {
    escrito = xmlSaveDoc(ctx, doc_);
    // Closing flushes what is pending into the buffer, so it must come before the content is read.
    xmlSaveClose(ctx);
  }
  QByteArray corpo;
  if (escrito >= 0) corpo = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  if (escrito < 0)
    throw AppException(QStringLiteral("Falha ao gravar %1.").arg(QString::fromUtf8(leiaute_.nomeNasFalhas)));
  while (corpo.endsWith('\n')) corpo.chop(1);
  // the declaration written here, not by libxml2, so that the root follows it on the same line
  return leiaute_.comDeclaracao ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + corpo : corpo;
}

xmlNodePtr filho(xmlNodePtr pai, const char* nome) { return xmlNewChild(pai, pai->ns, xc(nome), nullptr); }

xmlNodePtr texto(xmlNodePtr pai, const char* nome, const QString& valor) {
  // The value goes in unescaped, because xmlNewTextChild escapes it; a value from escapar would
  // come out escaped twice.
  const QByteArray utf8 = textoXml(valor);
  return xmlNewTextChild(pai, pai->ns, xc(nome), reinterpret_cast<const xmlChar*>(utf8.constData()));
}

void atributo(xmlNodePtr no, const char* nome, const QString& valor) {
  const QByteArray utf8 = textoXml(valor);
  xmlNewProp(no, xc(nome), reinterpret_cast<const xmlChar*>(utf8.constData()));
}

QString escapar(const QString& texto) {
  QString s = texto;
  // The ampersand goes first: done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
  s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  s.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
  return s;
}

QString elemento(const QString& nome, const QString& valor) {
  return QLatin1Char('<') + nome + QLatin1Char('>') + escapar(valor) + QStringLiteral("</") + nome + QLatin1Char('>');
}

QString dinheiro(qint64 centavos) {
  // The sign is taken apart because the division loses it for small amounts: -5 gives 0 and 5,
  // written "-0.05". 1234567 gives "12345.67".
  const bool negativo = centavos < 0;
  // through the unsigned value, so that the most negative amount has a magnitude too
  const quint64 absoluto = negativo ? 0 - static_cast<quint64>(centavos) : static_cast<quint64>(centavos);
  return QString::fromLatin1(negativo ? "-" : "") + QString::number(absoluto / 100) + QLatin1Char('.') +
         QString::number(absoluto % 100).rightJustified(2, QLatin1Char('0'));
}

QString dataHoraComFuso(const QDateTime& instante) {
  const int offset = instante.offsetFromUtc();
  // The sign is written once, before the hours: an offset of -10800 seconds gives "-03:00" and
  // 19800 gives "+05:30".
  const int absoluto = std::abs(offset);
  return instante.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(absoluto / 3600, 2, 10, QLatin1Char('0'))
             .arg((absoluto % 3600) / 60, 2, 10, QLatin1Char('0'));
}

// Keeps ASCII digits alone, so "12.345-6" gives "123456"; digits of other scripts are dropped.
QString soDigitos(const QString& texto) {
  QString r;
  for (QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r.append(c);
  return r;
}

QString soDigitos(const std::optional<QString>& texto) { return texto ? soDigitos(*texto) : QString(); }

QString aparado(const std::optional<QString>& texto) { return texto ? texto->trimmed() : QString(); }

}  // namespace xmlescrita
