#pragma once

#include "models/fiscal_documento_model.h"
#include "services/fiscal/transmissao_fiscal_port.h"

class FiscalDocumentoRepository;

// What the authority's status answer for a key we may already have sent decided.
enum class DesfechoConsultaPrevia {
  nenhum,           // unknown to the authority, or no answer: the document may be sent
  autorizado,       // recorded with the authority's protocol beside our signed XML
  semProtocolo,     // authorised without its protocol in the answer: consulted again, never sent
  cancelado,        // 101/151: recorded as cancelled, never sent again
  denegado,         // 110/301/302: final, the number is spent
  emProcessamento,  // 105: consulted again later
};

// The one rule of the emission's consult-before-resend and of the pending queue: records on
// the document what the answer says, and stores only what the authority sent (the processed
// document is our signed XML with its protNFe, never a status it did not give).
DesfechoConsultaPrevia registrarConsultaPrevia(const FiscalDocumentoRepository& documentos,
                                               const FiscalDocumentoModel& documento,
                                               const RetornoConsultaFiscal& consulta);
