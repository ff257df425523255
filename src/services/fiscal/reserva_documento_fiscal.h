#pragma once

#include <QDateTime>
#include <QString>

#include "repositories/fiscal_documento_repository.h"

// One exchange with the authority about one document (the emission's sending at the end of a sale
// or from the NF-e screen, the desk's sending, the pending queue's, a consultation, a cancellation,
// a correction letter),
// held in the database for its length: another terminal on the same database reaching the document
// meanwhile finds it held. Released however the exchange ends; one left by a terminal killed
// mid-exchange expires, far above its time-outs, and the same terminal takes it back at once after
// its restart. Within one process the same terminal's exchanges exclude each other here.
class ReservaDocumentoFiscal {
 public:
  // envioDaFila takes only a pending document; emissao and envioDaMesa any not final yet
  enum class Acao { emissao, envioDaMesa, envioDaFila, consulta, cancelamento, cartaCorrecao };

  // `agora` is the caller's clock (the queue's may be set by its tests); `detentor` the terminal
  // that holds it (tests name two tills of one process)
  ReservaDocumentoFiscal(FiscalDocumentoRepository documentos, QString documentoId, Acao acao,
                         const QDateTime& agora = QDateTime::currentDateTimeUtc(), QString detentor = esteTerminal());
  ~ReservaDocumentoFiscal();
  ReservaDocumentoFiscal(const ReservaDocumentoFiscal&) = delete;
  ReservaDocumentoFiscal& operator=(const ReservaDocumentoFiscal&) = delete;

  // This machine's device id; empty while it has none (its holds then only lapse).
  static QString esteTerminal();

  bool obtida() const { return obtida_; }
  // The operator's text when not obtained, from the document as it is now: final already, or held
  // by another exchange of this terminal or by another terminal.
  QString mensagemRecusa() const;

 private:
  void soltarNesteProcesso();

  FiscalDocumentoRepository documentos_;
  QString id_;
  Acao acao_;
  QString detentor_;
  QDateTime ate_;
  bool obtida_ = false;
  bool marcadaNesteProcesso_ = false;
  bool emCursoNesteProcesso_ = false;
};
