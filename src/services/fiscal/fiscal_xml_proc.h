#pragma once

#include <QString>

#include <optional>

// The documents the taxpayer keeps for a message the authority registered: the signed message
// and the authority's answer to it, side by side under one root (the event with its
// protocol, the number voiding with its own).
enum class TipoProcFiscal {
  eventoNfe,        // procEventoNFe: evento + retEvento (cancellation, manifestation)
  inutilizacaoNfe,  // ProcInutNFe: inutNFe + retInutNFe
  eventoCte,        // procEventoCTe: eventoCTe + retEventoCTe
  eventoMdfe,       // procEventoMDFe: eventoMDFe + retEventoMDFe
};

namespace fiscalproc {

// The processed document, with its XML declaration. `assinado` is the signed message as sent
// (alone or inside its batch); `resposta` the authority's answer (alone or in the SOAP
// envelope). Nothing when either text lacks its element or cannot be read: a message whose
// answer holds no protocol has no processed form.
std::optional<QString> montar(TipoProcFiscal tipo, const QString& assinado, const QString& resposta);

// The root's name ("procEventoNFe"...), for file names and labels.
QString nomeRaiz(TipoProcFiscal tipo);

// An NF-e event as the authority's status query of the note lists it (a procEventoNFe of
// retConsSitNFe): what it registered, and the processed document to keep.
struct EventoNfeRegistrado {
  QString chave;
  QString tipo;
  int sequencia = 0;
  QString correcao;  // xCorrecao, for a correction letter
  QString cStat;
  QString xMotivo;
  std::optional<QString> protocolo;
  std::optional<QString> dataRegistro;  // dhRegEvento as written
  QString xmlEvento;
  QString xmlRetorno;
  QString xmlProc;
};

// The event of that type and number the answer lists; nothing when it lists none, or when the
// one listed cannot be read whole.
std::optional<EventoNfeRegistrado> eventoNfeDaConsulta(const QString& resposta, const QString& tipo, int sequencia);

}  // namespace fiscalproc
