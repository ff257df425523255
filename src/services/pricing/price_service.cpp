/*
 * Records price changes through the history repository and works the queue of shelf labels,
 * counting the products that still wait for one and marking their rows as sent. Recording runs on
 * the executor the caller passes, while counting and marking take the service's own database.
 */
#include "services/pricing/price_service.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "repositories/historico_preco_repository.h"

PriceService& PriceService::instance() {
  static PriceService service(nullptr);
  return service;
}

PriceService::PriceService(std::shared_ptr<Database> database, const Clock* clock)
    : database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

// Without an injected database the helper is asked on each call, so the shared instance keeps no
// pointer of its own.
std::shared_ptr<Database> PriceService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void PriceService::registrarSePrecoMudou(const QVariantMap& novo, const QVariantMap& anterior, const QString& produtoId,
                                         DatabaseExecutor& executor) {
  HistoricoPrecoRepository::registrarSePrecoMudou(executor, novo, anterior, produtoId);
}

int PriceService::contarPendentes() const {
  // A product whose price changed three times may have three pending rows, yet DISTINCT counts it
  // once. The inner joins also leave out label rows without a matching history row or product.
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(DISTINCT s.product_id) FROM price_change_label_status s "
                                         "INNER JOIN product_price_history h ON h.id = s.price_history_id "
                                         "INNER JOIN produtos p ON p.id = s.product_id "
                                         "WHERE s.status = 'PENDING' AND p.deletado_em IS NULL AND p.ativo = 1"))
          .value_or(0));
}

int PriceService::atenderPendenciasPorProdutos(const QStringList& produtoIds, const std::optional<QString>& batchId,
                                               const std::optional<QString>& jobId) const {
  if (produtoIds.isEmpty()) return 0;
  // label rows keep local wall-clock time, like the history they follow
  const QString agora = clock_->now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  QStringList marcas;
  // Values are bound by position, so each one must be appended in the order its placeholder enters
  // the text: printed_at, batch_id, job_id, updated_at, then the product ids.
  QVariantList args{agora};
  QString sql = QStringLiteral("UPDATE price_change_label_status SET status = 'SENT', printed_at = ?");
  if (batchId) {
    sql += QStringLiteral(", batch_id = ?");
    args << *batchId;
  }
  if (jobId) {
    sql += QStringLiteral(", job_id = ?");
    args << *jobId;
  }
  // The PENDING condition keeps the print time of rows already sent, so repeating a call does not
  // stamp them again.
  sql += QStringLiteral(", updated_at = ? WHERE status = 'PENDING' AND product_id IN (");
  args << agora;
  // Two ids produce "IN (?, ?)"; the ids themselves stay out of the SQL text.
  for (const QString& id : produtoIds) {
    marcas << QStringLiteral("?");
    args << id;
  }
  sql += marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
  const int n = db()->rawUpdate(sql, args);
  Log::info(QStringLiteral("[PriceService] %1 pendência(s) de etiqueta atendidas como SENT.").arg(n));
  return n;
}
