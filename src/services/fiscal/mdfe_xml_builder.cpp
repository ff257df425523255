/*
 * Builds the event XML by joining strings: each public builder writes its own detail block and
 * hands it to a shared envelope, which adds the identification common to both events. Nothing is
 * signed or checked here; the caller does both on the returned text.
 */
#include "services/fiscal/mdfe_xml_builder.h"

#include "services/fiscal/cte_xml_builder.h"
#include "services/fiscal/xml_escrita.h"

using xmlescrita::elemento;

MdfeXmlBuilder& MdfeXmlBuilder::instance() {
  static MdfeXmlBuilder b;
  return b;
}

// With a 44-digit key the result has 54 characters: 2 for "ID", 6 for the type, 44 for the key and
// 2 for the sequence. The signer is given this same value, so it must not be composed differently
// anywhere else.
QString MdfeXmlBuilder::idEvento(const QString& tipoEvento, const MdfeModel& mdfe) {
  return QStringLiteral("ID") + tipoEvento + mdfeCaracteres(mdfe.chaveAcesso) + QStringLiteral("01");
}

// `detalhe` is inserted as it stands and must already be well-formed markup. The order of the
// elements is fixed by the schema, so moving one makes the event fail validation before it is
// sent.
QString MdfeXmlBuilder::envelope(const QString& tipoEvento, const MdfeModel& mdfe, const QDateTime& quando,
                                 const QString& detalhe) const {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
             "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
             "<infEvento Id=\"") +
         idEvento(tipoEvento, mdfe) + QStringLiteral("\">") +
         elemento(QStringLiteral("cOrgao"), CteXmlBuilder::codigoUf(mdfe.ufCarregamento.trimmed())) +
         elemento(QStringLiteral("tpAmb"), mdfe.ambiente) +
         elemento(QStringLiteral("CNPJ"), mdfeCaracteres(mdfe.emitenteCnpj)) +
         elemento(QStringLiteral("chMDFe"), mdfeCaracteres(mdfe.chaveAcesso)) +
         elemento(QStringLiteral("dhEvento"), CteXmlBuilder::dataHora(quando)) +
         elemento(QStringLiteral("tpEvento"), tipoEvento) +
         elemento(QStringLiteral("nSeqEvento"), QStringLiteral("1")) +
         QStringLiteral("<detEvento versaoEvento=\"3.00\">") + detalhe +
         QStringLiteral("</detEvento></infEvento></eventoMDFe>");
}

QString MdfeXmlBuilder::construirXmlEncerramento(const QString& ufEncerramento, const QString& dataEncerramento,
                                                 const MdfeModel& mdfe, const QString& protocolo, const QString& cMun,
                                                 const QDateTime& quando) const {
  // The cUF here is the closing state, while cOrgao in the envelope is the loading state: a
  // manifest loaded in SP and closed in MG carries both codes. The date is written as received, so
  // the caller supplies it as yyyy-MM-dd.
  const QString det =
      QStringLiteral("<evEncMDFe>") + elemento(QStringLiteral("descEvento"), QStringLiteral("Encerramento")) +
      elemento(QStringLiteral("nProt"), protocolo) + elemento(QStringLiteral("dtEnc"), dataEncerramento) +
      elemento(QStringLiteral("cUF"), CteXmlBuilder::codigoUf(ufEncerramento.trimmed())) +
      elemento(QStringLiteral("cMun"), cMun) + QStringLiteral("</evEncMDFe>");
  return envelope(QStringLiteral("110112"), mdfe, quando, det);
}

QString MdfeXmlBuilder::construirXmlCancelamento(const MdfeModel& mdfe, const QString& protocolo,
                                                 const QString& justificativa, const QDateTime& quando) const {
  // The protocol goes in untouched and has to arrive trimmed; only the justification is trimmed
  // here.
  const QString det = QStringLiteral("<evCancMDFe>") +
                      elemento(QStringLiteral("descEvento"), QStringLiteral("Cancelamento")) +
                      elemento(QStringLiteral("nProt"), protocolo) +
                      elemento(QStringLiteral("xJust"), justificativa.trimmed()) + QStringLiteral("</evCancMDFe>");
  return envelope(QStringLiteral("110111"), mdfe, quando, det);
}
