#pragma once

#include <QDateTime>
#include <QString>

#include "repositories/fiscal_documento_repository.h"

// One exchange with the authority about one document (the emission's sending at the end of a sale
// or from the NF-e screen, the desk's sending, the pending queue's, a consultation, a cancellation),
// held in the database for its length: another terminal on the same database reaching the document
// meanwhile finds it held. Released however the exchange ends; one left by a terminal killed
// mid-exchange expires, far above its time-outs.
class ReservaDocumentoFiscal {
 public:
  // envioDaFila takes only a pending document; emissao and envioDaMesa any not final yet
  enum class Acao { emissao, envioDaMesa, envioDaFila, consulta, cancelamento };

  // `agora` is the caller's clock (the queue's may be set by its tests)
  ReservaDocumentoFiscal(FiscalDocumentoRepository documentos, QString documentoId, Acao acao,
                         const QDateTime& agora = QDateTime::currentDateTimeUtc());
  ~ReservaDocumentoFiscal();
  ReservaDocumentoFiscal(const ReservaDocumentoFiscal&) = delete;
  ReservaDocumentoFiscal& operator=(const ReservaDocumentoFiscal&) = delete;

  bool obtida() const { return obtida_; }
  // The operator's text when not obtained, from the document as it is now: final already, or held
  // by another terminal.
  QString mensagemRecusa() const;

 private:
  FiscalDocumentoRepository documentos_;
  QString id_;
  Acao acao_;
  QDateTime ate_;
  bool obtida_ = false;
};
