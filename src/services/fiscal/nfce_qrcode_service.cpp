#include "services/fiscal/nfce_qrcode_service.h"

#include <QCryptographicHash>

namespace {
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
const char* const kEnderecoGenerico = "https://www.nfe.fazenda.gov.br/nfce";

}  // namespace

NfceQrCodeService& NfceQrCodeService::instance() {
  static NfceQrCodeService servico;
  return servico;
}

QString NfceQrCodeService::obterUrlConsultaChave(AmbienteFiscal ambiente, const QString& uf) const {
  const QByteArray sigla = uf.trimmed().toUpper().toLatin1();
  for (const EnderecoQr& e : kEnderecos) {
    if (sigla == e.uf) return QString::fromLatin1(ambiente == AmbienteFiscal::producao ? e.producao : e.homologacao);
  }
  return QString::fromLatin1(kEnderecoGenerico);
}

QString NfceQrCodeService::gerarQrCode(AmbienteFiscal ambiente, const QString& chaveAcesso, const QString& csc,
                                       const QString& cscIdToken, const QDateTime& dataEmissao, qint64 totalCentavos,
                                       const QString& uf, bool contingencia,
                                       const std::optional<QString>& digestValue) const {
  const QString base = obterUrlConsultaChave(ambiente, uf);
  const QString tpAmb = ambiente == AmbienteFiscal::producao ? QStringLiteral("1") : QStringLiteral("2");
  const QString idToken = cscIdToken.trimmed();
  const QString segredo = csc.trimmed();
  if (idToken.isEmpty() || segredo.isEmpty())
    return base + QStringLiteral("?chNFe=") + chaveAcesso + QStringLiteral("&tpAmb=") + tpAmb;

  bool numerico = false;
  const qulonglong idNumero = idToken.toULongLong(&numerico);
  const QString idEscrito = numerico ? QString::number(idNumero) : idToken;

  QString parametros;
  if (!contingencia) {
    parametros = chaveAcesso + QStringLiteral("|2|") + tpAmb + QLatin1Char('|') + idEscrito;
  } else {
    const QString dia = QString::number(dataEmissao.date().day()).rightJustified(2, QLatin1Char('0'));
    const qint64 absoluto = totalCentavos < 0 ? -totalCentavos : totalCentavos;
    const QString total = QString::fromLatin1(totalCentavos < 0 ? "-" : "") + QString::number(absoluto / 100) +
                          QLatin1Char('.') + QString::number(absoluto % 100).rightJustified(2, QLatin1Char('0'));
    // The layout's digest is the hexadecimal of the base64 text itself (56 digits for SHA-1).
    QString digest;
    const QString digestTexto = digestValue ? digestValue->trimmed() : QString();
    if (!digestTexto.isEmpty()) digest = QString::fromLatin1(digestTexto.toUtf8().toHex());
    parametros = chaveAcesso + QStringLiteral("|2|") + tpAmb + QLatin1Char('|') + dia + QLatin1Char('|') + total +
                 QLatin1Char('|') + digest + QLatin1Char('|') + idEscrito;
  }
  const QByteArray hash =
      QCryptographicHash::hash((parametros + segredo).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
  return base + QStringLiteral("?p=") + parametros + QLatin1Char('|') + QString::fromLatin1(hash);
}
