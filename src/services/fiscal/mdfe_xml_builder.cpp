#include "services/fiscal/mdfe_xml_builder.h"

#include "services/fiscal/cte_xml_builder.h"

namespace {

QString el(const QString& nome, const QString& valor) {
  return QLatin1Char('<') + nome + QLatin1Char('>') + CteXmlBuilder::escapar(valor) + QStringLiteral("</") + nome +
         QLatin1Char('>');
}

}  // namespace

MdfeXmlBuilder& MdfeXmlBuilder::instance() {
  static MdfeXmlBuilder b;
  return b;
}

QString MdfeXmlBuilder::idEvento(const QString& tipoEvento, const MdfeModel& mdfe) {
  return QStringLiteral("ID") + tipoEvento + mdfeCaracteres(mdfe.chaveAcesso) + QStringLiteral("01");
}

QString MdfeXmlBuilder::envelope(const QString& tipoEvento, const MdfeModel& mdfe, const QDateTime& quando,
                                 const QString& detalhe) const {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                        "<infEvento Id=\"") +
         idEvento(tipoEvento, mdfe) + QStringLiteral("\">") +
         el(QStringLiteral("cOrgao"), CteXmlBuilder::codigoUf(mdfe.ufCarregamento.trimmed())) +
         el(QStringLiteral("tpAmb"), mdfe.ambiente) + el(QStringLiteral("CNPJ"), mdfeCaracteres(mdfe.emitenteCnpj)) +
         el(QStringLiteral("chMDFe"), mdfeCaracteres(mdfe.chaveAcesso)) +
         el(QStringLiteral("dhEvento"), CteXmlBuilder::dataHora(quando)) + el(QStringLiteral("tpEvento"), tipoEvento) +
         el(QStringLiteral("nSeqEvento"), QStringLiteral("1")) + QStringLiteral("<detEvento versaoEvento=\"3.00\">") +
         detalhe + QStringLiteral("</detEvento></infEvento></eventoMDFe>");
}

QString MdfeXmlBuilder::construirXmlEncerramento(const QString& ufEncerramento, const QString& dataEncerramento,
                                                 const MdfeModel& mdfe, const QString& protocolo, const QString& cMun,
                                                 const QDateTime& quando) const {
  const QString det = QStringLiteral("<evEncMDFe>") + el(QStringLiteral("descEvento"), QStringLiteral("Encerramento")) +
                      el(QStringLiteral("nProt"), protocolo) + el(QStringLiteral("dtEnc"), dataEncerramento) +
                      el(QStringLiteral("cUF"), CteXmlBuilder::codigoUf(ufEncerramento.trimmed())) +
                      el(QStringLiteral("cMun"), cMun) + QStringLiteral("</evEncMDFe>");
  return envelope(QStringLiteral("110112"), mdfe, quando, det);
}

QString MdfeXmlBuilder::construirXmlCancelamento(const MdfeModel& mdfe, const QString& protocolo,
                                                 const QString& justificativa, const QDateTime& quando) const {
  const QString det = QStringLiteral("<evCancMDFe>") + el(QStringLiteral("descEvento"), QStringLiteral("Cancelamento")) +
                      el(QStringLiteral("nProt"), protocolo) + el(QStringLiteral("xJust"), justificativa.trimmed()) +
                      QStringLiteral("</evCancMDFe>");
  return envelope(QStringLiteral("110111"), mdfe, quando, det);
}
