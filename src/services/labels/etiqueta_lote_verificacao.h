#pragma once

#include <QList>

#include <memory>

#include "models/etiqueta_lote_model.h"

class Clock;
class Database;
class OutboxPort;

// Whether a saved batch still matches the products as they are now.
class EtiquetaLoteVerificacao {
 public:
  explicit EtiquetaLoteVerificacao(OutboxPort& outbox, std::shared_ptr<Database> database = {},
                                   const Clock* clock = nullptr);

  // Lines whose product is gone, whose price changed or whose promotion ended: the current
  // price is resolved with the promotions running now in the batch's store, as the saved
  // one was, so an ended promotion shows.
  QList<EtiquetaLoteDiff> verificarDiferencasDadosLote(const EtiquetaLoteModel& lote) const;

 private:
  OutboxPort& outbox_;
  std::shared_ptr<Database> database_;
  const Clock* clock_;
};
