#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/etiqueta_lote_model.h"

class Clock;
class Database;
class OutboxPort;

// Label batches with their lines. Saving rewrites a batch's lines in one transaction with
// the outbox entries ("etiqueta_lotes", "etiqueta_lote_itens"); a row never names a
// column an older table lacks.
class EtiquetaLoteRepository {
 public:
  explicit EtiquetaLoteRepository(OutboxPort& outbox, std::shared_ptr<Database> database = {},
                                  const Clock* clock = nullptr);

  // The 100 newest not removed, each with its live lines (in creation order).
  QList<EtiquetaLoteModel> listarLotes() const;
  qint64 contarLotesPendentes() const;
  EtiquetaLoteModel salvarLote(const EtiquetaLoteModel& lote) const;
  // Cancelled by the session's user, whatever the batch's state.
  void cancelarLote(const QString& id, const QString& motivo) const;

  static inline const QString kEntidadeLotes = QStringLiteral("etiqueta_lotes");
  static inline const QString kEntidadeItens = QStringLiteral("etiqueta_lote_itens");

 private:
  std::shared_ptr<Database> db() const;
  QString agora() const;

  OutboxPort& outbox_;
  std::shared_ptr<Database> database_;
  const Clock* clock_;
};
