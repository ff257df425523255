#include "services/nfse/nfse_xml_escrita.h"

#include <libxml/xmlsave.h>

#include <cmath>
#include <cstdlib>

#include "core/app_exception.h"

namespace nfsexml {

namespace {

const xmlChar* xcNfse(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// XML 1.0 holds no control characters but tab and line breaks, and no lone surrogates.
QByteArray textoLimpoNfse(const QString& valor) {
  QString limpo;
  limpo.reserve(valor.size());
  for (qsizetype i = 0; i < valor.size(); ++i) {
    const QChar c = valor.at(i);
    const char16_t u = c.unicode();
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
    if (u == 0xFFFE || u == 0xFFFF) continue;
    if (c.isHighSurrogate()) {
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
  doc_ = xmlNewDoc(xcNfse("1.0"));
  if (!doc_) throw AppException(QStringLiteral("Falha ao montar o XML da NFS-e: memória insuficiente."));
  raiz_ = xmlNewDocNode(doc_, nullptr, xcNfse(raiz), nullptr);
  xmlDocSetRootElement(doc_, raiz_);
  xmlSetNs(raiz_, xmlNewNs(raiz_, xcNfse(kNamespaceNfse), nullptr));
  xmlNewProp(raiz_, xcNfse("versao"), xcNfse(kVersaoLeiaute));
}

Arvore::~Arvore() { xmlFreeDoc(doc_); }

QString Arvore::serializar() const {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  long escrito = -1;
  if (ctx) {
    escrito = xmlSaveDoc(ctx, doc_);
    xmlSaveClose(ctx);
  }
  QString corpo;
  if (escrito >= 0) corpo = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  if (escrito < 0) throw AppException(QStringLiteral("Falha ao gravar o XML da NFS-e."));
  while (corpo.endsWith(QLatin1Char('\n'))) corpo.chop(1);
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + corpo;
}

xmlNodePtr filho(xmlNodePtr pai, const char* nome) { return xmlNewChild(pai, pai->ns, xcNfse(nome), nullptr); }

xmlNodePtr texto(xmlNodePtr pai, const char* nome, const QString& valor) {
  const QByteArray utf8 = textoLimpoNfse(valor);
  return xmlNewTextChild(pai, pai->ns, xcNfse(nome), reinterpret_cast<const xmlChar*>(utf8.constData()));
}

void atributo(xmlNodePtr no, const char* nome, const QString& valor) {
  const QByteArray utf8 = textoLimpoNfse(valor);
  xmlNewProp(no, xcNfse(nome), reinterpret_cast<const xmlChar*>(utf8.constData()));
}

QString dinheiro(qint64 centavos) {
  const qint64 absoluto = centavos < 0 ? -centavos : centavos;
  return (centavos < 0 ? QStringLiteral("-") : QString()) + QString::number(absoluto / 100) + QLatin1Char('.') +
         QStringLiteral("%1").arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

QString taxa(double percentual) {
  // from the centésimos, halves away from zero, never by locale
  const auto centesimos = static_cast<qint64>(std::llround(percentual * 100.0));
  return dinheiro(centesimos);
}

QString dataHoraComFuso(const QDateTime& instante) {
  const QDateTime local = instante.toLocalTime();
  const int offset = local.offsetFromUtc();
  const int absoluto = std::abs(offset);
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(absoluto / 3600, 2, 10, QLatin1Char('0'))
             .arg((absoluto % 3600) / 60, 2, 10, QLatin1Char('0'));
}

}  // namespace nfsexml
