#pragma once

#include <QString>

#include "models/nfse_model.h"

// The unsigned event request `pedRegEvento` (layout 1.01) on an authorised NFS-e: the
// cancellation (e101101) and the cancellation by substitution (e105102). Stateless.
class NFSeEventXmlBuilder {
 public:
  // Arguments: environment ("1" production, "2" homologation), the author's CNPJ or CPF, the
  // access key, the event (its type, time, reason and justification).
  static QString construirXmlCancelamento(const QString& ambiente, const QString& cnpjCpfAutor,
                                          const QString& chaveAcesso, const NfseEventoModel& evento);
  static QString construirXmlSubstituicao(const QString& ambiente, const QString& cnpjCpfAutor,
                                          const QString& chaveAcesso, const NfseEventoModel& evento);
};
