/*
 * Serves the live promotions from a short in-memory cache and sends writes to the repository after
 * demanding the access right. The cached list, its moment and its store id form one set: a
 * successful read writes them together and invalidation clears them together. A successful write
 * invalidates the cache and emits changed(), so the next read goes back to the repository.
 */
#include "services/pricing/promotion_service.h"

#include "services/auth/guarda_de_acesso.h"

#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "services/sync_service/sync_outbox_port.h"

PromotionService& PromotionService::instance() {
  // Allocated once and never deleted here, so no destructor runs at process exit, when other
  // statics it uses may already be gone.
  static PromotionService* service = new PromotionService(nullptr, SyncOutboxPort::padrao());
  return *service;
}

PromotionService::PromotionService(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock* clock,
                                   QObject* parent)
    : QObject(parent), repository_(std::move(database), outbox, clock), clock_(clock ? clock : &Clock::system()) {}

PromotionService::~PromotionService() = default;

QList<PromocaoModel> PromotionService::getPromocoesVigentes(const QString& filialId) {
  // Taken before the query and stored as the cache's moment, so a slow read shortens the cache's
  // life instead of extending it.
  const QDateTime agora = clock_->now();
  if (cache_ && cacheEm_.isValid() && cacheFilial_ == filialId) {
    const qint64 decorridos = cacheEm_.secsTo(agora);
    // a clock that went back counts as stale
    if (decorridos >= 0 && decorridos < kCacheSegundos) return *cache_;
  }
  try {
    // The cache is assigned only after this call returns, so a failed read leaves the previous
    // list available to the handler below.
    QList<PromocaoModel> lista = repository_.listarVigentes(agora.toLocalTime(), filialId);
    cache_ = lista;
    cacheEm_ = agora;
    cacheFilial_ = filialId;
    return lista;
  } catch (const std::exception& e) {
    // The fallback ignores the list's age and does not renew cacheEm_, so an expired cache is
    // tried against the repository again on the next call.
    Log::warn(QStringLiteral("[PromotionService] Erro ao carregar promoções vigentes: ") + QString::fromUtf8(e.what()));
    // another store's promotions would price this store's sales wrongly
    if (cache_ && cacheFilial_ == filialId) return *cache_;
    return {};
  }
}

// The fields are cleared before the signal, so a directly connected slot that reads promotions
// gets a fresh list.
void PromotionService::invalidarCache() {
  cache_.reset();
  cacheEm_ = QDateTime();
  cacheFilial_.clear();
  emit changed();
}

PromocaoModel PromotionService::salvarPromocao(const PromocaoModel& promocao, const QStringList& filialIds,
                                               const QList<PromocaoItemModel>& itens, const QString& usuario) {
  // Demanded ahead of the write, with the result kept in a named variable so that it lives until
  // the method ends.
  const auto direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PRODUCT_MANAGE"), .descricao = QStringLiteral("gravar promoções")});
  PromocaoModel salva = repository_.salvar(promocao, filialIds, itens, usuario);
  // Not reached when the save throws, so the cache then stays as it was and nobody is notified.
  invalidarCache();
  return salva;
}

bool PromotionService::alterarStatus(const QString& id, const QString& usuario) {
  const auto direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PRODUCT_MANAGE"), .descricao = QStringLiteral("alterar promoções")});
  const bool ok = repository_.alterarStatus(id, usuario);
  if (ok) invalidarCache();
  return ok;
}

bool PromotionService::excluirPromocao(const QString& id, const QString& motivo, const QString& usuario) {
  const auto direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PRODUCT_MANAGE"), .descricao = QStringLiteral("excluir promoções")});
  const bool ok = repository_.softDelete(id, motivo, usuario);
  // A deletion that reports false leaves the cache and the listeners alone.
  if (ok) invalidarCache();
  return ok;
}
