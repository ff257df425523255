/*
 * Builds the XML of the two event requests on an authorised NFS-e as a tree and returns it
 * serialised. Both methods start a pedRegEvento tree, let cabecalhoEvento fill the common header,
 * and hang their own group, e101101 or e105102, under the node it returns. The group follows from
 * the method called but the Id from evento.tipoEvento, so the caller must pass the type that goes
 * with the method.
 */
#include "services/nfse/nfse_event_xml_builder.h"

#include "core/utils/document_normalizer.h"
#include "services/nfse/nfse_xml_escrita.h"

namespace {

// The header shared by both requests; returns infPedReg for the event group.
xmlNodePtr cabecalhoEvento(nfsexml::Arvore& arvore, const QString& ambiente, const QString& autor, const QString& chave,
                           const NfseEventoModel& evento) {
  // a key of a lettered CNPJ keeps its letters; everything else but digits goes
  const QString ch = DocumentNormalizer::documentCharacters(chave);
  xmlNodePtr inf = nfsexml::filho(arvore.raiz(), "infPedReg");
  // The Id joins the prefix, the cleaned key and the event type: type 101101 gives PRE, the key,
  // then 101101.
  nfsexml::atributo(inf, "Id", QStringLiteral("PRE") + ch + evento.tipoEvento);
  nfsexml::texto(inf, "tpAmb", ambiente);
  nfsexml::texto(inf, "verAplic", QString::fromLatin1(nfsexml::kVerAplic));
  nfsexml::texto(inf, "dhEvento", nfsexml::dataHoraComFuso(evento.dataEvento));
  const QString documento = DocumentNormalizer::documentCharacters(autor);
  // The size is taken after cleaning, so a punctuated CNPJ still counts 14 and keeps its letters;
  // any other length is written as a CPF, digits only.
  if (documento.size() == 14) {
    nfsexml::texto(inf, "CNPJAutor", documento);
  } else {
    nfsexml::texto(inf, "CPFAutor", DocumentNormalizer::normalizeDigits(autor));
  }
  nfsexml::texto(inf, "chNFSe", ch);
  return inf;
}

}  // namespace

QString NFSeEventXmlBuilder::construirXmlCancelamento(const QString& ambiente, const QString& cnpjCpfAutor,
                                                      const QString& chaveAcesso, const NfseEventoModel& evento) {
  nfsexml::Arvore arvore("pedRegEvento");
  xmlNodePtr grupo = nfsexml::filho(cabecalhoEvento(arvore, ambiente, cnpjCpfAutor, chaveAcesso, evento), "e101101");
  nfsexml::texto(grupo, "xDesc", QStringLiteral("Cancelamento de NFS-e"));
  nfsexml::texto(grupo, "cMotivo", evento.codigoMotivo);
  nfsexml::texto(grupo, "xMotivo", evento.justificativa);
  return arvore.serializar();
}

QString NFSeEventXmlBuilder::construirXmlSubstituicao(const QString& ambiente, const QString& cnpjCpfAutor,
                                                      const QString& chaveAcesso, const NfseEventoModel& evento) {
  nfsexml::Arvore arvore("pedRegEvento");
  xmlNodePtr grupo = nfsexml::filho(cabecalhoEvento(arvore, ambiente, cnpjCpfAutor, chaveAcesso, evento), "e105102");
  nfsexml::texto(grupo, "xDesc", QStringLiteral("Cancelamento de NFS-e por Substituição"));
  const QString motivo = evento.codigoMotivo;
  // The reason is padded to two characters: "1" becomes "01", an empty one "00", and "05" goes
  // through as it is.
  nfsexml::texto(grupo, "cMotivo", motivo.size() < 2 ? QString(2 - motivo.size(), QLatin1Char('0')) + motivo : motivo);
  nfsexml::texto(grupo, "xMotivo", evento.justificativa);
  nfsexml::texto(grupo, "chSubstituta",
        DocumentNormalizer::documentCharacters(evento.chaveSubstituta.value_or(QString())));
  return arvore.serializar();
}
