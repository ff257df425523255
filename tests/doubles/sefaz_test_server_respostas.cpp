/*
 * Builds the XML answers that SefazTestServer returns as the tax authority's NF-e, CT-e and MDF-e
 * services, and reads back the parts of a request that an answer must repeat. Request-driven
 * builders first extract the key and digest, turn them into a protocol fragment such as protNFe or
 * protCTe, put that inside a service result, and wrap the result in a SOAP envelope. The other
 * builders take their values straight from the caller, with fixed dates and application versions,
 * so the same arguments give the same bytes. Plain text is escaped on the way in, whereas
 * ready-made fragments (the protocolo arguments) are inserted as they are and must already be
 * well-formed XML. Nothing is kept between calls except constant namespaces and compiled patterns.
 */
#include "doubles/sefaz_test_server_respostas.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <zlib.h>

namespace SefazRespostas {

namespace {

const QByteArray kNfe = QByteArrayLiteral("http://www.portalfiscal.inf.br/nfe");
// Ends in a slash because the service name is appended directly to form the namespace of the
// result element; dropping it would change the namespace of every NF-e answer.
const QByteArray kWsdl = QByteArrayLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");

// Escapes &, <, > and double quotes, so a value can go into element text or into a double-quoted
// attribute, as the NSU and schema of docZip do. Conversion to UTF-8 comes last and matches the
// charset in Resposta's default content type. Don't pass a finished fragment through it: its tags
// would turn into text.
QByteArray e(const QString& t) { return t.toHtmlEscaped().toUtf8(); }

// Wraps an NF-e result in nfeResultMsg, whose namespace ends in the service name. conteudo goes in
// unescaped and carries its own xmlns, so the payload sits in the NF-e namespace and not in the
// service's.
Resposta noServico(const char* servico, const QByteArray& conteudo) {
  return Resposta::envelope(QByteArrayLiteral("<nfeResultMsg xmlns=\"") + kWsdl + servico + QByteArrayLiteral("\">") +
                            conteudo + QByteArrayLiteral("</nfeResultMsg>"));
}

}  // namespace

// Returns the trimmed text of the first element with this local name, with or without a prefix, so
// DigestValue also finds ds:DigestValue. An absent element and an empty one both give an empty
// string, and callers can't tell them apart. The name goes into the pattern unescaped, so it must
// be a plain element name.
QString campoDoPedido(const Pedido& pedido, const QString& elemento) {
  // a match names the element after its "<" (and a prefix): it starts at the last "<" before
  // the name's first occurrence or later, so the text before that is never read (a signed
  // 990-item note is a megabyte, its signature's digest at the end)
  const qsizetype nome = pedido.body.indexOf(elemento.toUtf8());
  if (nome < 0) return {};
  // Without a "<" before the name lastIndexOf gives -1, which is clamped to 0 so that the whole
  // body is searched. Cutting at "<" can't split a multi-byte UTF-8 character, so the conversion
  // below starts on a character boundary.
  const qsizetype inicio = std::max<qsizetype>(0, pedido.body.lastIndexOf('<', nome));
  // The name must be followed by whitespace or ">", so a longer name that merely begins with it is
  // passed over. The captured text must run straight into a closing tag, which skips an element
  // that holds child elements.
  const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1(?:\\s[^>]*)?>([^<]*)</").arg(elemento));
  const auto m = re.match(QString::fromUtf8(pedido.body.mid(inicio)));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Reads the key from the Id attribute of infNFe, without its NFe prefix, and the digest from the
// first DigestValue. The key is accepted only with exactly 44 letters or digits before the closing
// quote; otherwise chave stays empty and the caller still gets an answer, with an empty chNFe.
NfeEnviada nfeDoPedido(const Pedido& pedido) {
  NfeEnviada n;
  static const QRegularExpression id(QStringLiteral("<infNFe[^>]*Id=\"NFe([0-9A-Za-z]{44})\""));
  // Converting and matching start at infNFe, so whatever precedes it in the body is not scanned.
  // When it is absent, a default match stands in, whose hasMatch is false.
  const qsizetype infNFe = pedido.body.indexOf("<infNFe");
  const auto m = infNFe < 0 ? QRegularExpressionMatch() : id.match(QString::fromUtf8(pedido.body.mid(infNFe)));
  if (m.hasMatch()) n.chave = m.captured(1);
  n.digestValue = campoDoPedido(pedido, QStringLiteral("DigestValue"));
  return n;
}

// Builds the protocol of one document, with that document's own cStat as opposed to the batch's.
// It has no xmlns because it inherits the one of the result it is placed in. An empty nProt or
// digestValue drops the whole element and doesn't leave an empty tag, which is how a rejection
// goes out without a protocol number.
QByteArray protNFe(const QString& chave, const QString& digestValue, const QString& cStat, const QString& xMotivo,
                   const QString& nProt, const QString& dhRecbto) {
  QByteArray p = QByteArrayLiteral(
                     "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic>"
                     "<chNFe>") +
                 e(chave) + QByteArrayLiteral("</chNFe><dhRecbto>") + e(dhRecbto) + QByteArrayLiteral("</dhRecbto>");
  if (!nProt.isEmpty()) p += QByteArrayLiteral("<nProt>") + e(nProt) + QByteArrayLiteral("</nProt>");
  if (!digestValue.isEmpty()) p += QByteArrayLiteral("<digVal>") + e(digestValue) + QByteArrayLiteral("</digVal>");
  p += QByteArrayLiteral("<cStat>") + e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
       QByteArrayLiteral("</xMotivo></infProt></protNFe>");
  return p;
}

// cStat and xMotivo here describe the batch. nRec adds a receipt to be queried later, protocolo
// the result of a document processed at once; the two are independent, and leaving both out gives
// an answer with a batch status only. An nRec that is present but empty still writes infRec.
Resposta retEnviNFe(const QString& cStat, const QString& xMotivo, const std::optional<QString>& nRec,
                    const std::optional<QByteArray>& protocolo) {
  QByteArray c = QByteArrayLiteral("<retEnviNFe xmlns=\"") + kNfe +
                 QByteArrayLiteral("\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic><cStat>") +
                 e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
                 QByteArrayLiteral("</xMotivo><cUF>35</cUF><dhRecbto>2026-03-09T14:05:20-03:00</dhRecbto>");
  if (nRec) c += QByteArrayLiteral("<infRec><nRec>") + e(*nRec) + QByteArrayLiteral("</nRec><tMed>1</tMed></infRec>");
  if (protocolo) c += *protocolo;
  c += QByteArrayLiteral("</retEnviNFe>");
  return noServico("NFeAutorizacao4", c);
}

// Answers with two levels of status: the batch is always 104, processed, while the caller's cStat
// goes into the protocol. A rejected note therefore still arrives under a successful batch, and a
// client has to look inside protNFe to see it. Key and digest are those of the request, so the
// protocol matches what was sent.
Resposta protocoloDoPedido(const Pedido& pedido, const QString& cStat, const QString& xMotivo, const QString& nProt) {
  const NfeEnviada n = nfeDoPedido(pedido);
  return retEnviNFe(QStringLiteral("104"), QStringLiteral("Lote processado"), std::nullopt,
                    protNFe(n.chave, n.digestValue, cStat, xMotivo, nProt));
}

// Recomputes the totals of the note from its items and returns the code and message of the first
// difference, or nullopt when all agree. The checks run in a fixed order (vBC, vICMS, vProd,
// vDesc, vNF), so a note with several wrong totals is reported only for the earliest one.
std::optional<std::pair<QString, QString>> rejeicaoDosTotais(const Pedido& pedido) {
  const QString nfe = QString::fromUtf8(pedido.body);
  // Amounts are compared as whole cents, since sums of doubles could differ in the last bits.
  // Rounding matters: 0.29 * 100.0 is slightly below 29 in binary, and truncating would give 28.
  // Text that isn't a number counts as 0.
  const auto centavos = [](const QString& texto) { return std::llround(texto.toDouble() * 100.0); };
  // A missing element counts as 0, so an item without vDesc adds nothing to the sum and an absent
  // vDesc total agrees with it. The pattern wants ">" right after the name, which keeps vICMS from
  // matching vICMSDeson and vBC from matching vBCST.
  const auto campo = [&](const QString& trecho, const char* nome) -> qint64 {
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(QLatin1String(nome)));
    const auto m = re.match(trecho);
    return m.hasMatch() ? centavos(m.captured(1)) : 0;
  };
  static const QRegularExpression reTot(QStringLiteral("<ICMSTot>(.*?)</ICMSTot>"),
                                        QRegularExpression::DotMatchesEverythingOption);
  // The space after det keeps detPag out. The lazy group ends at the nearest closing tag; a greedy
  // one would swallow all the items as a single match, and only the first item's amounts would be
  // added. The dot must match line breaks too, for a note that is indented.
  static const QRegularExpression reDet(QStringLiteral("<det [^>]*>(.*?)</det>"),
                                        QRegularExpression::DotMatchesEverythingOption);
  // the item's own ICMS group (ICMS00, ICMSSN900...), not the destination-state share
  static const QRegularExpression reIcms(QStringLiteral("<ICMS>(.*?)</ICMS>"),
                                         QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression reProd(QStringLiteral("<prod>(.*?)</prod>"),
                                         QRegularExpression::DotMatchesEverythingOption);
  const auto tot = reTot.match(nfe);
  // A body without an ICMSTot group isn't checked at all, and autorizacaoConferindoTotais then
  // authorises it.
  if (!tot.hasMatch()) return std::nullopt;
  const QString t = tot.captured(1);
  qint64 bc = 0, icms = 0, prod = 0, desc = 0;
  for (auto it = reDet.globalMatch(nfe); it.hasNext();) {
    const QString det = it.next().captured(1);
    // For an item without an ICMS group captured(1) is empty, and both amounts read from it are 0.
    const QString grupo = reIcms.match(det).captured(1);
    bc += campo(grupo, "vBC");
    icms += campo(grupo, "vICMS");
    // vProd and vDesc are looked up inside prod only, so elements of the same name elsewhere in
    // the item can't be taken for them.
    const QString p = reProd.match(det).captured(1);
    prod += campo(p, "vProd");
    desc += campo(p, "vDesc");
  }
  if (campo(t, "vBC") != bc)
    return std::make_pair(QStringLiteral("531"),
                          QStringLiteral("Rejeição: Total da BC ICMS difere do somatório dos itens"));
  if (campo(t, "vICMS") != icms)
    return std::make_pair(QStringLiteral("532"),
                          QStringLiteral("Rejeição: Total do ICMS difere do somatório dos itens"));
  if (campo(t, "vProd") != prod)
    return std::make_pair(QStringLiteral("564"),
                          QStringLiteral("Rejeição: Total do Produto / Serviço difere do somatório dos itens"));
  if (campo(t, "vDesc") != desc)
    return std::make_pair(QStringLiteral("537"),
                          QStringLiteral("Rejeição: Total do Desconto difere do somatório dos itens"));
  // Works on the totals group alone, as vProd and vDesc have already been matched to the items by
  // now. With vProd 100.00, vDesc 10.00, vFrete 5.00 and vIPI 3.00 the sum is 10000 - 1000 + 500 +
  // 300 = 9800 cents, so a vNF of 98.00 passes and 98.01 gives 610.
  const qint64 nf = campo(t, "vProd") - campo(t, "vDesc") + campo(t, "vFrete") + campo(t, "vSeg") + campo(t, "vOutro") +
                    campo(t, "vST") + campo(t, "vFCPST") + campo(t, "vII") + campo(t, "vIPI") + campo(t, "vIPIDevol") -
                    campo(t, "vICMSDeson");
  if (campo(t, "vNF") != nf)
    return std::make_pair(
        QStringLiteral("610"),
        QStringLiteral("Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."));
  return std::nullopt;
}

// Takes nothing but the request, so it can be given to the server as a handler directly. A
// rejection passes no protocol number and leaves it to the default of protocoloDoPedido, as the
// authorisation does.
Resposta autorizacaoConferindoTotais(const Pedido& pedido) {
  if (const auto r = rejeicaoDosTotais(pedido)) return protocoloDoPedido(pedido, r->first, r->second);
  return protocoloDoPedido(pedido, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
}

// Answers the query for a receipt. The outer cStat is that of the query or batch; the result of
// the note itself is in protocolo, which is left out while there is none to report.
Resposta retConsReciNFe(const QString& cStat, const QString& xMotivo, const QString& nRec,
                        const std::optional<QByteArray>& protocolo) {
  QByteArray c = QByteArrayLiteral("<retConsReciNFe xmlns=\"") + kNfe +
                 QByteArrayLiteral("\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic><nRec>") +
                 e(nRec) + QByteArrayLiteral("</nRec><cStat>") + e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") +
                 e(xMotivo) + QByteArrayLiteral("</xMotivo><cUF>35</cUF>");
  if (protocolo) c += *protocolo;
  c += QByteArrayLiteral("</retConsReciNFe>");
  return noServico("NFeRetAutorizacao4", c);
}

// Answers the query for a key. chNFe is written even when chave is empty, and it is not compared
// with the key inside protocolo, so the caller has to keep the two the same.
Resposta retConsSitNFe(const QString& cStat, const QString& xMotivo, const QString& chave,
                       const std::optional<QByteArray>& protocolo) {
  QByteArray c = QByteArrayLiteral("<retConsSitNFe xmlns=\"") + kNfe +
                 QByteArrayLiteral("\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic><cStat>") +
                 e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
                 QByteArrayLiteral("</xMotivo><cUF>35</cUF><dhRecbto>2026-03-09T14:06:00-03:00</dhRecbto><chNFe>") +
                 e(chave) + QByteArrayLiteral("</chNFe>");
  if (protocolo) c += *protocolo;
  c += QByteArrayLiteral("</retConsSitNFe>");
  return noServico("NFeConsultaProtocolo4", c);
}

// The batch status is always present, the event's only if cStatEvento has a value. Without it
// there is no retEvento, and xMotivoEvento, chave and nProt are ignored. The event is always
// described as a cancellation, 110111 with sequence 1; use retEnvEventoDoPedido when the answer
// must follow the request.
Resposta retEnvEvento(const QString& cStatLote, const QString& xMotivoLote, const std::optional<QString>& cStatEvento,
                      const QString& xMotivoEvento, const QString& chave, const QString& nProt) {
  QByteArray c = QByteArrayLiteral("<retEnvEvento xmlns=\"") + kNfe +
                 QByteArrayLiteral(
                     "\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SVRS202603091405"
                     "</verAplic><cOrgao>35</cOrgao><cStat>") +
                 e(cStatLote) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivoLote) +
                 QByteArrayLiteral("</xMotivo>");
  if (cStatEvento) {
    c += QByteArrayLiteral(
             "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SVRS202603091405"
             "</verAplic><cOrgao>35</cOrgao><cStat>") +
         e(*cStatEvento) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivoEvento) +
         QByteArrayLiteral("</xMotivo><chNFe>") + e(chave) +
         QByteArrayLiteral(
             "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
             "<nSeqEvento>1</nSeqEvento><dhRegEvento>2026-03-09T15:00:00-03:00</dhRegEvento><nProt>") +
         e(nProt) + QByteArrayLiteral("</nProt></infEvento></retEvento>");
  }
  c += QByteArrayLiteral("</retEnvEvento>");
  return noServico("NFeRecepcaoEvento4", c);
}

// Repeats the type, key and sequence number of the event that was sent, under a batch status fixed
// at 128. A request with tpEvento 110110 and nSeqEvento 2 is answered with those same values and
// "Carta de Correção registrada". A field missing from the request comes back as an empty element.
Resposta retEnvEventoDoPedido(const Pedido& pedido, const QString& cStatEvento, const QString& xMotivoEvento,
                              const QString& nProt) {
  const QString tipo = campoDoPedido(pedido, QStringLiteral("tpEvento"));
  const QString xEvento = tipo == QLatin1String("110110")   ? QStringLiteral("Carta de Correção registrada")
                          : tipo == QLatin1String("110111") ? QStringLiteral("Cancelamento registrado")
                                                            : QStringLiteral("Evento registrado");
  const QByteArray c =
      QByteArrayLiteral("<retEnvEvento xmlns=\"") + kNfe +
      QByteArrayLiteral(
          "\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic><cOrgao>35"
          "</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\">"
          "<infEvento><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic><cOrgao>35</cOrgao><cStat>") +
      e(cStatEvento) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivoEvento) +
      QByteArrayLiteral("</xMotivo><chNFe>") + e(campoDoPedido(pedido, QStringLiteral("chNFe"))) +
      QByteArrayLiteral("</chNFe><tpEvento>") + e(tipo) + QByteArrayLiteral("</tpEvento><xEvento>") + e(xEvento) +
      QByteArrayLiteral("</xEvento><nSeqEvento>") + e(campoDoPedido(pedido, QStringLiteral("nSeqEvento"))) +
      QByteArrayLiteral("</nSeqEvento><dhRegEvento>2026-03-10T09:30:00-03:00</dhRegEvento><nProt>") + e(nProt) +
      QByteArrayLiteral("</nProt></infEvento></retEvento></retEnvEvento>");
  return noServico("NFeRecepcaoEvento4", c);
}

Resposta retInutNFe(const QString& cStat, const QString& xMotivo, const QString& nProt, bool comInfInut) {
  QByteArray c = QByteArrayLiteral("<retInutNFe xmlns=\"") + kNfe + QByteArrayLiteral("\" versao=\"4.00\">");
  // Without infInut the answer is an empty retInutNFe: cStat, xMotivo and nProt then go nowhere,
  // and the client receives HTTP 200 with no status to read.
  if (comInfInut) {
    c += QByteArrayLiteral("<infInut><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic><cStat>") + e(cStat) +
         QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
         QByteArrayLiteral("</xMotivo><cUF>35</cUF><dhRecbto>2026-03-09T16:00:00-03:00</dhRecbto><nProt>") + e(nProt) +
         QByteArrayLiteral("</nProt></infInut>");
  }
  c += QByteArrayLiteral("</retInutNFe>");
  return noServico("NFeInutilizacao4", c);
}

Resposta retConsStatServ(const QString& cStat, const QString& xMotivo) {
  return noServico("NFeStatusServico4",
                   QByteArrayLiteral("<retConsStatServ xmlns=\"") + kNfe +
                       QByteArrayLiteral("\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic>"
                                         "<cStat>") +
                       e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
                       QByteArrayLiteral("</xMotivo><cUF>35</cUF><dhRecbto>2026-03-09T14:00:00-03:00</dhRecbto>"
                                         "</retConsStatServ>"));
}

// --- CT-e

namespace {

const QByteArray kCte = QByteArrayLiteral("http://www.portalfiscal.inf.br/cte");
const QByteArray kWsdlCte = QByteArrayLiteral("http://www.portalfiscal.inf.br/cte/wsdl/");

// The CT-e services don't share one result element, so its name is a parameter next to the service
// name. The two must be given as a pair, for example CTeConsultaV4 with cteConsultaCTResult.
Resposta noServicoCte(const char* servico, const char* resultado, const QByteArray& conteudo) {
  return Resposta::envelope(QByteArrayLiteral("<") + resultado + QByteArrayLiteral(" xmlns=\"") + kWsdlCte + servico +
                            QByteArrayLiteral("\">") + conteudo + QByteArrayLiteral("</") + resultado +
                            QByteArrayLiteral(">"));
}

// Decompresses a complete gzip stream held in memory and returns an empty array on any zlib error,
// never a partial result. Truncated input counts as an error too: once the input is used up,
// inflate can't make progress and reports Z_BUF_ERROR, which also keeps the loop from running on.
QByteArray gunzip(const QByteArray& dados) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer in place of its own
  // format.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};
  // zlib declares next_in as non-const by default, hence the cast; inflate only reads from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  QByteArray saida;
  char buffer[16384];
  int rc = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      return {};
    }
    // avail_out is what inflate left unused, so the difference is what this pass produced. An
    // output of 40000 bytes is appended as 16384, 16384 and 7232.
    saida.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return saida;
}

}  // namespace

// A CT-e travels as gzip in base64 inside cteDadosMsg, so key and digest can only be searched for
// after unpacking. campoDoPedido reads the raw body and can't find the digest there, which is why
// it is matched again on the unpacked XML. If unpacking fails, xml, chave and digestValue all stay
// empty.
CteEnviado cteDoPedido(const Pedido& pedido) {
  CteEnviado c;
  const QString base64 = campoDoPedido(pedido, QStringLiteral("cteDadosMsg"));
  c.xml = QString::fromUtf8(gunzip(QByteArray::fromBase64(base64.toLatin1())));
  static const QRegularExpression id(QStringLiteral("<infCte[^>]*Id=\"CTe([0-9A-Z]{44})\""));
  const auto m = id.match(c.xml);
  if (m.hasMatch()) c.chave = m.captured(1);
  static const QRegularExpression digest(QStringLiteral("<(?:\\w+:)?DigestValue>([^<]*)</"));
  const auto d = digest.match(c.xml);
  if (d.hasMatch()) c.digestValue = d.captured(1).trimmed();
  return c;
}

// The CT-e counterpart of protNFe, with the same rule that an empty nProt or digestValue leaves
// its element out. It relies on retCTe or retConsSitCTe for its namespace.
QByteArray protCTe(const QString& chave, const QString& digestValue, const QString& cStat, const QString& xMotivo,
                   const QString& nProt, const QString& dhRecbto) {
  QByteArray p = QByteArrayLiteral(
                     "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic>"
                     "<chCTe>") +
                 e(chave) + QByteArrayLiteral("</chCTe><dhRecbto>") + e(dhRecbto) + QByteArrayLiteral("</dhRecbto>");
  if (!nProt.isEmpty()) p += QByteArrayLiteral("<nProt>") + e(nProt) + QByteArrayLiteral("</nProt>");
  if (!digestValue.isEmpty()) p += QByteArrayLiteral("<digVal>") + e(digestValue) + QByteArrayLiteral("</digVal>");
  p += QByteArrayLiteral("<cStat>") + e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
       QByteArrayLiteral("</xMotivo></infProt></protCTe>");
  return p;
}

Resposta retCTe(const QString& cStat, const QString& xMotivo, const std::optional<QByteArray>& protocolo) {
  QByteArray c = QByteArrayLiteral("<retCTe xmlns=\"") + kCte +
                 QByteArrayLiteral(
                     "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SVRS202603091405</verAplic><cStat>") +
                 e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) + QByteArrayLiteral("</xMotivo>");
  if (protocolo) c += *protocolo;
  c += QByteArrayLiteral("</retCTe>");
  return noServicoCte("CTeRecepcaoSincV4", "cteRecepcaoResult", c);
}

// Unlike in the NF-e answer, the same cStat appears in the outer result and in the protocol, as
// there is no batch in between. nProt is used only with 100: with any other status it is dropped,
// even if the caller passed one.
Resposta autorizacaoCteDoPedido(const Pedido& pedido, const QString& cStat, const QString& xMotivo,
                                const QString& nProt) {
  const CteEnviado c = cteDoPedido(pedido);
  return retCTe(cStat == QLatin1String("100") ? QStringLiteral("100") : cStat, xMotivo,
                protCTe(c.chave, c.digestValue, cStat, xMotivo, cStat == QLatin1String("100") ? nProt : QString()));
}

// Both chave and nProt are optional, and an empty one leaves its element out. The event type and
// sequence number are fixed to a first cancellation whatever the request contained.
Resposta retEventoCTe(const QString& cStat, const QString& xMotivo, const QString& chave, const QString& nProt) {
  QByteArray c = QByteArrayLiteral("<retEventoCTe xmlns=\"") + kCte +
                 QByteArrayLiteral(
                     "\" versao=\"4.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic>"
                     "<cOrgao>35</cOrgao><cStat>") +
                 e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) + QByteArrayLiteral("</xMotivo>");
  if (!chave.isEmpty()) c += QByteArrayLiteral("<chCTe>") + e(chave) + QByteArrayLiteral("</chCTe>");
  c += QByteArrayLiteral(
      "<tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento>"
      "<dhRegEvento>2026-03-09T15:00:00-03:00</dhRegEvento>");
  if (!nProt.isEmpty()) c += QByteArrayLiteral("<nProt>") + e(nProt) + QByteArrayLiteral("</nProt>");
  c += QByteArrayLiteral("</infEvento></retEventoCTe>");
  return noServicoCte("CTeRecepcaoEventoV4", "cteRecepcaoEventoResult", c);
}

Resposta retConsSitCTe(const QString& cStat, const QString& xMotivo, const std::optional<QByteArray>& protocolo) {
  QByteArray c = QByteArrayLiteral("<retConsSitCTe xmlns=\"") + kCte +
                 QByteArrayLiteral("\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SVRS202603091405</verAplic><cStat>") +
                 e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
                 QByteArrayLiteral("</xMotivo><cUF>35</cUF>");
  if (protocolo) c += *protocolo;
  c += QByteArrayLiteral("</retConsSitCTe>");
  return noServicoCte("CTeConsultaV4", "cteConsultaCTResult", c);
}

// --- MDF-e 3.00

namespace {
const QByteArray kMdfe = QByteArrayLiteral("http://www.portalfiscal.inf.br/mdfe");
}  // namespace

// comInfEvento chooses where the status goes. When true, it is inside infEvento with the type, key
// and protocol number; when false, cStat and xMotivo sit directly under retEventoMDFe, and
// tpEvento, chave and nProt are ignored.
Resposta retEventoMDFe(const QString& cStat, const QString& xMotivo, const QString& tpEvento, const QString& chave,
                       const QString& nProt, bool comInfEvento) {
  QByteArray c = QByteArrayLiteral("<retEventoMDFe xmlns=\"") + kMdfe + QByteArrayLiteral("\" versao=\"3.00\">");
  if (comInfEvento) {
    c += QByteArrayLiteral("<infEvento><tpAmb>2</tpAmb><verAplic>RS20260309</verAplic><cOrgao>35</cOrgao><cStat>") +
         e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) + QByteArrayLiteral("</xMotivo>");
    if (!chave.isEmpty()) c += QByteArrayLiteral("<chMDFe>") + e(chave) + QByteArrayLiteral("</chMDFe>");
    c += QByteArrayLiteral("<tpEvento>") + e(tpEvento) +
         QByteArrayLiteral(
             "</tpEvento><nSeqEvento>1</nSeqEvento>"
             "<dhRegEvento>2026-03-09T15:00:00-03:00</dhRegEvento>");
    if (!nProt.isEmpty()) c += QByteArrayLiteral("<nProt>") + e(nProt) + QByteArrayLiteral("</nProt>");
    c += QByteArrayLiteral("</infEvento>");
  } else {
    c += QByteArrayLiteral("<cStat>") + e(cStat) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
         QByteArrayLiteral("</xMotivo>");
  }
  c += QByteArrayLiteral("</retEventoMDFe>");
  return Resposta::envelope(
      QByteArrayLiteral(
          "<mdfeRecepcaoEventoResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento\">") +
      c + QByteArrayLiteral("</mdfeRecepcaoEventoResult>"));
}

// --- end of MDF-e

QByteArray gzip(const QByteArray& dados) {
  // Produces the format gunzip reads, with the same 16 added to the window bits for the gzip
  // wrapper. The stream must be initialised before deflateBound is asked for a size, because the
  // bound depends on these settings.
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // With room for the worst case, one deflate call with Z_FINISH completes the stream and no loop
  // is needed. The array is then cut to total_out; otherwise the unused zero bytes would be sent
  // after the compressed data.
  QByteArray saida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size())) + 32), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return saida;
}

// ultNSU and maxNSU are written as given and not derived from the documents, so a caller that
// simulates paging must keep them consistent with the NSUs in the list. An empty list leaves out
// loteDistDFeInt altogether.
Resposta retDistDFeInt(const QString& cStat, const QString& xMotivo, const QString& ultNSU, const QString& maxNSU,
                       const QList<DocDistribuido>& documentos) {
  QByteArray c = QByteArrayLiteral("<retDistDFeInt xmlns=\"") + kNfe +
                 QByteArrayLiteral("\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>1.7.6</verAplic><cStat>") + e(cStat) +
                 QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivo) +
                 QByteArrayLiteral("</xMotivo><dhResp>2026-12-19T10:00:00-03:00</dhResp><ultNSU>") + e(ultNSU) +
                 QByteArrayLiteral("</ultNSU><maxNSU>") + e(maxNSU) + QByteArrayLiteral("</maxNSU>");
  if (!documentos.isEmpty()) {
    c += QByteArrayLiteral("<loteDistDFeInt>");
    // docZipBruto, when set, replaces the whole payload: it is neither compressed, encoded nor
    // escaped, and conteudo is ignored. That makes it possible to deliver content that isn't valid
    // base64 or gzip. Otherwise conteudo is plain XML and is compressed here, so it must not be
    // compressed beforehand.
    for (const DocDistribuido& d : documentos)
      c += QByteArrayLiteral("<docZip NSU=\"") + e(d.nsu) + QByteArrayLiteral("\" schema=\"") + e(d.schema) +
           QByteArrayLiteral("\">") + (d.docZipBruto ? *d.docZipBruto : gzip(d.conteudo).toBase64()) +
           QByteArrayLiteral("</docZip>");
    c += QByteArrayLiteral("</loteDistDFeInt>");
  }
  c += QByteArrayLiteral("</retDistDFeInt>");
  // This service nests its result in two elements, a response and a result, so noServico with its
  // single nfeResultMsg doesn't fit.
  return Resposta::envelope(QByteArrayLiteral("<nfeDistDFeInteresseResponse xmlns=\"") + kWsdl +
                            QByteArrayLiteral("NFeDistribuicaoDFe\"><nfeDistDFeInteresseResult>") + c +
                            QByteArrayLiteral("</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse>"));
}

// Summary of a note as plain XML. Only the five arguments vary; the state registration, dates,
// digest and protocol number are the same for every summary, so tests can't tell documents apart
// by them.
QByteArray resNFe(const QString& chave, const QString& cnpjEmitente, const QString& nome, const QString& vNF,
                  const QString& cSitNFe) {
  return QByteArrayLiteral("<resNFe xmlns=\"") + kNfe + QByteArrayLiteral("\" versao=\"1.01\"><chNFe>") + e(chave) +
         QByteArrayLiteral("</chNFe><CNPJ>") + e(cnpjEmitente) + QByteArrayLiteral("</CNPJ><xNome>") + e(nome) +
         QByteArrayLiteral(
             "</xNome><IE>110042490114</IE><dhEmi>2026-12-18T09:30:00-03:00</dhEmi><tpNF>1</tpNF>"
             "<vNF>") +
         e(vNF) +
         QByteArrayLiteral(
             "</vNF><digVal>abc=</digVal><dhRecbto>2026-12-18T09:31:00-03:00</dhRecbto>"
             "<nProt>135260000001111</nProt><cSitNFe>") +
         e(cSitNFe) + QByteArrayLiteral("</cSitNFe></resNFe>");
}

// A reduced authorised note with only the groups written here and no signature. The key appears
// twice, as Id behind the NFe prefix and as chNFe in the protocol, both from the same argument so
// they always agree. cStatProt is the status inside the protocol.
QByteArray procNFe(const QString& chave, const QString& cnpjEmitente, const QString& nome, const QString& nNF,
                   const QString& vNF, const QString& cStatProt) {
  return QByteArrayLiteral("<nfeProc xmlns=\"") + kNfe + QByteArrayLiteral("\" versao=\"4.00\"><NFe><infNFe Id=\"NFe") +
         e(chave) + QByteArrayLiteral("\" versao=\"4.00\"><ide><cUF>35</cUF><serie>2</serie><nNF>") + e(nNF) +
         QByteArrayLiteral("</nNF><dhEmi>2026-12-17T08:00:00-03:00</dhEmi></ide><emit><CNPJ>") + e(cnpjEmitente) +
         QByteArrayLiteral("</CNPJ><xNome>") + e(nome) + QByteArrayLiteral("</xNome></emit><total><ICMSTot><vNF>") +
         e(vNF) +
         QByteArrayLiteral("</vNF></ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><chNFe>") +
         e(chave) + QByteArrayLiteral("</chNFe><cStat>") + e(cStatProt) +
         QByteArrayLiteral("</cStat></infProt></protNFe></nfeProc>");
}

QByteArray resEvento(const QString& chave, const QString& cnpj, const QString& xEvento, const QString& tpEvento) {
  return QByteArrayLiteral("<resEvento xmlns=\"") + kNfe +
         QByteArrayLiteral("\" versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>") + e(cnpj) +
         QByteArrayLiteral("</CNPJ><chNFe>") + e(chave) +
         QByteArrayLiteral("</chNFe><dhEvento>2026-12-18T11:00:00-03:00</dhEvento><tpEvento>") + e(tpEvento) +
         QByteArrayLiteral("</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>") + e(xEvento) +
         QByteArrayLiteral("</xEvento></resEvento>");
}

// The Id is made of ID, the event type, the key and a two-digit sequence number, so a 44-character
// key gives 2 + 6 + 44 + 2 = 54 characters. The type and sequence are written again as tpEvento
// 110110 and nSeqEvento 1; change them in both places together.
QByteArray procEventoCartaCorrecao(const QString& chave, const QString& cnpj, const QString& xCorrecao) {
  return QByteArrayLiteral("<procEventoNFe xmlns=\"") + kNfe +
         QByteArrayLiteral("\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110110") + e(chave) +
         QByteArrayLiteral("01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>") + e(cnpj) +
         QByteArrayLiteral("</CNPJ><chNFe>") + e(chave) +
         QByteArrayLiteral(
             "</chNFe><dhEvento>2026-12-18T12:00:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
             "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
             "<descEvento>Carta de Correcao</descEvento><xCorrecao>") +
         e(xCorrecao) +
         QByteArrayLiteral(
             "</xCorrecao></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
             "<cStat>135</cStat><xEvento>Carta de Correcao</xEvento></infEvento></retEvento>"
             "</procEventoNFe>");
}

// Follows the scheme of retEnvEvento, including the missing retEvento when cStatEvento has no
// value, but with another cOrgao and verAplic and with the event type chosen by the caller. It
// uses the same service name, so the result namespace doesn't distinguish the two answers.
Resposta retEnvEventoManifestacao(const QString& cStatLote, const QString& xMotivoLote,
                                  const std::optional<QString>& cStatEvento, const QString& xMotivoEvento,
                                  const QString& chave, const QString& tpEvento, const QString& nProt) {
  QByteArray c = QByteArrayLiteral("<retEnvEvento xmlns=\"") + kNfe +
                 QByteArrayLiteral(
                     "\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>AN_1.4.0"
                     "</verAplic><cOrgao>91</cOrgao><cStat>") +
                 e(cStatLote) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivoLote) +
                 QByteArrayLiteral("</xMotivo>");
  if (cStatEvento)
    c += QByteArrayLiteral(
             "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>AN_1.4.0</verAplic>"
             "<cOrgao>91</cOrgao><cStat>") +
         e(*cStatEvento) + QByteArrayLiteral("</cStat><xMotivo>") + e(xMotivoEvento) +
         QByteArrayLiteral("</xMotivo><chNFe>") + e(chave) + QByteArrayLiteral("</chNFe><tpEvento>") + e(tpEvento) +
         QByteArrayLiteral(
             "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-19T10:00:00-03:00</dhRegEvento>"
             "<nProt>") +
         e(nProt) + QByteArrayLiteral("</nProt></infEvento></retEvento>");
  c += QByteArrayLiteral("</retEnvEvento>");
  return noServico("NFeRecepcaoEvento4", c);
}

}  // namespace SefazRespostas
