/*
 * Builds the text of the NFC-e QR code and finds the state addresses that go with it. Two constant
 * tables map a state's abbreviation to a production and a homologation address, one for the QR
 * code and one for the page where the key is typed, and both lookups fall back to the same generic
 * address. gerarQrCode takes its base from the first lookup, appends the parameters separated by
 * bars and closes them with a SHA-1 over those parameters and the CSC. The CSC itself enters only
 * the hash, not the returned text. Nothing is kept between calls.
 */
#include "services/fiscal/nfce_qrcode_service.h"

#include <QCryptographicHash>

namespace {
// One row of either table. The lookups compare uf with a trimmed, uppercase abbreviation, so a new
// row must be written in uppercase to be found. The pointers refer to string literals, so there is
// nothing to free.
struct EnderecoQr {
  const char* uf;
  const char* producao;
  const char* homologacao;
};

// Hosts published by each state's tax authority; paths and schemes as the states fix them.
const EnderecoQr kEnderecos[] = {
    {"AC", "http://www.sefaznet.ac.gov.br/nfce/qrcode", "http://hml.sefaznet.ac.gov.br/nfce/qrcode"},
    {"AL", "http://nfce.sefaz.al.gov.br/qrcode", "http://nfce.sefaz.al.gov.br/qrcode"},
    {"AM", "https://sistemas.sefaz.am.gov.br/qrcode-nfce/consulta",
     "https://sistemas.sefaz.am.gov.br/qrcode-nfce-hom/consulta"},
    {"AP", "https://www.sefaz.ap.gov.br/nfce/qrcode", "https://hom.sefaz.ap.gov.br/nfce/qrcode"},
    {"BA", "http://nfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx",
     "http://hnfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx"},
    {"CE", "http://nfce.sefaz.ce.gov.br/pages/ShowService.html", "http://nfceh.sefaz.ce.gov.br/pages/ShowService.html"},
    {"DF", "http://dec.fazenda.df.gov.br/ConsultarNFCe.aspx", "http://dec.fazenda.df.gov.br/ConsultarNFCe.aspx"},
    {"ES", "http://app.sefaz.es.gov.br/ConsultaNFCe/qrcode.aspx",
     "http://homologacao.sefaz.es.gov.br/ConsultaNFCe/qrcode.aspx"},
    {"GO", "http://nfe.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe",
     "http://homolog.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe"},
    {"MA", "http://www.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp",
     "http://www.hom.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp"},
    {"MG", "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml",
     "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml"},
    {"MS", "http://www.dfe.ms.gov.br/nfce/qrcode", "http://www.dfe.ms.gov.br/nfce/qrcode"},
    {"MT", "http://www.sefaz.mt.gov.br/nfce/consultanfce", "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce"},
    {"PA", "https://appnfc.sefa.pa.gov.br/portal/view/consultas/qrcode/consultaqrcode.faces",
     "https://appnfc-hom.sefa.pa.gov.br/portal/view/consultas/qrcode/consultaqrcode.faces"},
    {"PB", "http://www.receita.pb.gov.br/nfce/qrcode", "http://hom.receita.pb.gov.br/nfce/qrcode"},
    {"PE", "http://nfce.sefaz.pe.gov.br/nfce-web/consultarNFCe",
     "http://nfcehomolog.sefaz.pe.gov.br/nfce-web/consultarNFCe"},
    {"PI", "http://www.sefaz.pi.gov.br/nfce/qrcode.jsp", "http://www.sefaz.pi.gov.br/nfce/qrcode.jsp"},
    {"PR", "http://www.fazenda.pr.gov.br/nfce/qrcode", "http://www.fazenda.pr.gov.br/nfce/qrcode"},
    {"RJ", "http://www4.fazenda.rj.gov.br/qrcode", "http://www4-hom.fazenda.rj.gov.br/qrcode"},
    {"RN", "http://nfce.set.rn.gov.br/consultarNFCe.aspx", "http://hom.nfce.set.rn.gov.br/consultarNFCe.aspx"},
    {"RO", "http://www.nfce.sefin.ro.gov.br/consultanfce/consulta.jsp",
     "http://www.nfce.sefin.ro.gov.br/consultanfce/consulta.jsp"},
    {"RR", "http://www.sefaz.rr.gov.br/nfce/servlet/qrcode", "http://200.174.88.103:8080/nfce/servlet/qrcode"},
    {"RS", "https://www.sefaz.rs.gov.br/nfce/qrCode", "https://www.sefaz.rs.gov.br/nfce/qrCode"},
    {"SC", "https://sat.sef.sc.gov.br/nfce/consulta", "https://hom.sat.sef.sc.gov.br/nfce/consulta"},
    {"SE", "http://www.nfce.se.gov.br/portal/consultarNFCe.jsp",
     "http://www.hom.nfe.se.gov.br/portal/consultarNFCe.jsp"},
    {"SP", "https://www.nfce.fazenda.sp.gov.br/qrcode", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"},
    {"TO", "http://www.sefaz.to.gov.br/nfce/qrcode.jsf", "http://homologacao.sefaz.to.gov.br/nfce/qrcode.jsf"},
};
// Both lookups end here when no row matches, in either environment, so an empty or misspelt state
// still yields an address instead of an empty string.
const char* const kEnderecoGenerico = "https://www.nfe.fazenda.gov.br/nfce";

// The consultation by key, as each state publishes it for the DANFE NFC-e.
const EnderecoQr kConsultaPorChave[] = {
    {"AC", "www.sefaznet.ac.gov.br/nfce/consulta", "www.hml.sefaznet.ac.gov.br/nfce/consulta"},
    {"AL", "www.sefaz.al.gov.br/nfce/consulta", "www.sefaz.al.gov.br/nfce/consulta"},
    {"AM", "www.sefaz.am.gov.br/nfce/consulta", "www.sefaz.am.gov.br/nfce/consulta"},
    {"AP", "www.sefaz.ap.gov.br/nfce/consulta", "www.sefaz.ap.gov.br/nfce/consulta"},
    {"BA", "www.sefaz.ba.gov.br/nfce/consulta", "http://hinternet.sefaz.ba.gov.br/nfce/consulta"},
    {"CE", "www.sefaz.ce.gov.br/nfce/consulta", "www.sefaz.ce.gov.br/nfce/consulta"},
    {"DF", "www.fazenda.df.gov.br/nfce/consulta", "www.fazenda.df.gov.br/nfce/consulta"},
    {"ES", "www.sefaz.es.gov.br/nfce/consulta", "www.sefaz.es.gov.br/nfce/consulta"},
    {"GO", "www.sefaz.go.gov.br/nfce/consulta", "www.sefaz.go.gov.br/nfce/consulta"},
    {"MA", "www.sefaz.ma.gov.br/nfce/consulta", "www.sefaz.ma.gov.br/nfce/consulta"},
    {"MG", "https://portalsped.fazenda.mg.gov.br/portalnfce", "https://portalsped.fazenda.mg.gov.br/portalnfce"},
    {"MS", "http://www.dfe.ms.gov.br/nfce/consulta", "http://www.dfe.ms.gov.br/nfce/consulta"},
    {"MT", "http://www.sefaz.mt.gov.br/nfce/consultanfce", "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce"},
    {"PA", "www.sefa.pa.gov.br/nfce/consulta", "www.sefa.pa.gov.br/nfce/consulta"},
    {"PB", "www.sefaz.pb.gov.br/nfce/consulta", "www.sefaz.pb.gov.br/nfcehom"},
    {"PE", "nfce.sefaz.pe.gov.br/nfce/consulta", "nfce.sefaz.pe.gov.br/nfce/consulta"},
    {"PI", "www.sefaz.pi.gov.br/nfce/consulta", "www.sefaz.pi.gov.br/nfce/consulta"},
    {"PR", "http://www.fazenda.pr.gov.br/nfce/consulta", "http://www.fazenda.pr.gov.br/nfce/consulta"},
    {"RJ", "www.fazenda.rj.gov.br/nfce/consulta", "www.fazenda.rj.gov.br/nfce/consulta"},
    {"RN", "www.set.rn.gov.br/nfce/consulta", "www.set.rn.gov.br/nfce/consulta"},
    {"RO", "www.sefin.ro.gov.br/nfce/consulta", "www.sefin.ro.gov.br/nfce/consulta"},
    {"RR", "www.sefaz.rr.gov.br/nfce/consulta", "www.sefaz.rr.gov.br/nfce/consulta"},
    {"RS", "www.sefaz.rs.gov.br/nfce/consulta", "www.sefaz.rs.gov.br/nfce/consulta"},
    {"SC", "https://sat.sef.sc.gov.br/nfce/consulta", "https://hom.sat.sef.sc.gov.br/nfce/consulta"},
    {"SE", "http://www.nfce.se.gov.br/nfce/consulta", "http://www.hom.nfe.se.gov.br/nfce/consulta"},
    {"SP", "https://www.nfce.fazenda.sp.gov.br/consulta", "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"},
    {"TO", "www.sefaz.to.gov.br/nfce/consulta", "http://homologacao.sefaz.to.gov.br/nfce/consulta"},
};

}  // namespace

// The instance is built on the first call, and C++ guarantees that concurrent first calls build it
// once.
NfceQrCodeService& NfceQrCodeService::instance() {
  static NfceQrCodeService servico;
  return servico;
}

QString NfceQrCodeService::obterUrlConsultaChave(AmbienteFiscal ambiente, const QString& uf) const {
  // Normalised once, before the loop: " sp " becomes "SP". As a QByteArray it compares directly
  // with the table's C strings.
  const QByteArray sigla = uf.trimmed().toUpper().toLatin1();
  for (const EnderecoQr& e : kEnderecos) {
    // Any environment other than producao takes the homologacao column. Some states have the same
    // address in both columns, so the address alone does not tell the environment; in the QR code
    // tpAmb does.
    if (sigla == e.uf) return QString::fromLatin1(ambiente == AmbienteFiscal::producao ? e.producao : e.homologacao);
  }
  return QString::fromLatin1(kEnderecoGenerico);
}

QString NfceQrCodeService::obterUrlConsultaPorChave(AmbienteFiscal ambiente, const QString& uf) const {
  // The same normalisation as in obterUrlConsultaChave. Both tables list the same 27 states, and a
  // state added to one needs its row in the other, or the two lookups would disagree about knowing
  // it.
  const QByteArray sigla = uf.trimmed().toUpper().toLatin1();
  for (const EnderecoQr& e : kConsultaPorChave) {
    // The address is returned as its row writes it. Many rows carry no http or https scheme, so a
    // caller cannot assume that the text opens as a link.
    if (sigla == e.uf) return QString::fromLatin1(ambiente == AmbienteFiscal::producao ? e.producao : e.homologacao);
  }
  return QString::fromLatin1(kEnderecoGenerico);
}

QString NfceQrCodeService::gerarQrCode(AmbienteFiscal ambiente, const QString& chaveAcesso, const QString& csc,
                                       const QString& cscIdToken, const QDateTime& dataEmissao, qint64 totalCentavos,
                                       const QString& uf, bool contingencia,
                                       const std::optional<QString>& digestValue) const {
  const QString base = obterUrlConsultaChave(ambiente, uf);
  // "1" for production, "2" for any other environment; it goes into the short form as well as the
  // hashed ones.
  const QString tpAmb = ambiente == AmbienteFiscal::producao ? QStringLiteral("1") : QStringLiteral("2");
  const QString idToken = cscIdToken.trimmed();
  const QString segredo = csc.trimmed();
  // The hash needs both the identifier and the secret. Both are trimmed first, so a value made
  // only of blanks counts as missing and also leads to the short form.
  if (idToken.isEmpty() || segredo.isEmpty())
    return base + QStringLiteral("?chNFe=") + chaveAcesso + QStringLiteral("&tpAmb=") + tpAmb;

  bool numerico = false;
  // Going through a number drops leading zeros: "000001" is written as "1". An identifier that is
  // not a number, or does not fit 64 bits, stays as the trimmed text.
  const qulonglong idNumero = idToken.toULongLong(&numerico);
  const QString idEscrito = numerico ? QString::number(idNumero) : idToken;

  QString parametros;
  if (!contingencia) {
    // Online form: key, layout version, environment, identifier. In homologation with identifier
    // "000001" the key is followed by "|2|2|1". The date, total and digest play no part here.
    parametros = chaveAcesso + QStringLiteral("|2|") + tpAmb + QLatin1Char('|') + idEscrito;
  } else {
    // Only the day of the month is written, with two digits: day 5 becomes "05". It is the day in
    // the time zone that dataEmissao itself carries.
    const QString dia = QString::number(dataEmissao.date().day()).rightJustified(2, QLatin1Char('0'));
    // The sign is set apart because C++ division truncates toward zero: -5 / 100 is 0 and would
    // lose the minus. With it apart, -1205 gives 1205, then "-", "12" and "05", which is "-12.05".
    const qint64 absoluto = totalCentavos < 0 ? -totalCentavos : totalCentavos;
    const QString total = QString::fromLatin1(totalCentavos < 0 ? "-" : "") + QString::number(absoluto / 100) +
                          QLatin1Char('.') + QString::number(absoluto % 100).rightJustified(2, QLatin1Char('0'));
    // The layout's digest is the hexadecimal of the base64 text itself (56 digits for SHA-1).
    QString digest;
    // A missing or blank digest leaves its field empty between two bars, so the fields after it
    // keep their positions.
    const QString digestTexto = digestValue ? digestValue->trimmed() : QString();
    if (!digestTexto.isEmpty()) digest = QString::fromLatin1(digestTexto.toUtf8().toHex());
    // Offline form: the day, total and digest stand between the environment and the identifier,
    // which is last in both forms.
    parametros = chaveAcesso + QStringLiteral("|2|") + tpAmb + QLatin1Char('|') + dia + QLatin1Char('|') + total +
                 QLatin1Char('|') + digest + QLatin1Char('|') + idEscrito;
  }
  // The secret follows the identifier directly, with no bar between them. The result is 40
  // uppercase hexadecimal digits.
  const QByteArray hash =
      QCryptographicHash::hash((parametros + segredo).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
  // The parameters go out exactly as they were hashed. Encoding or reformatting them after the
  // hash would make it stop matching.
  return base + QStringLiteral("?p=") + parametros + QLatin1Char('|') + QString::fromLatin1(hash);
}
