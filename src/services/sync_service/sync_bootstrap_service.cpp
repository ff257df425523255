#include "services/sync_service/sync_bootstrap_service.h"

#include "core/database/database_helper.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"

#include <QRegularExpression>

namespace {
const QString kTenantPlaceholder = QStringLiteral("TENANT-DEFAULT-001");
const QString kDefaultStore = QStringLiteral("STORE-001");
}  // namespace

SyncBootstrapService& SyncBootstrapService::instance() {
  static SyncBootstrapService service;
  return service;
}

bool SyncBootstrapService::verificarNecessidadeBootstrap(const std::shared_ptr<Database>& db) {
  try {
    if (!db) throw std::runtime_error("banco de dados indisponível");
    QHash<QString, QString> cfg;
    for (const auto& row : db->rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes")))
      cfg.insert(row.value(QStringLiteral("chave")).toString(), row.value(QStringLiteral("valor")).toString());

    // a key present with a NULL value reads as empty and does not fall back
    QString tenant;
    if (cfg.contains(QStringLiteral("saas_tenant_id")))
      tenant = cfg.value(QStringLiteral("saas_tenant_id"));
    else
      tenant = cfg.value(QStringLiteral("cnpj_cpf"));
    QString store = cfg.value(QStringLiteral("saas_store_id"));

    if (cfg.value(QStringLiteral("initial_sync_completed")) == QLatin1String("1")) return false;

    const QString digits = DocumentNormalizer::normalizeCpfCnpj(cfg.value(QStringLiteral("cnpj_cpf")));
    if (!digits.isEmpty() && digits.count(QLatin1Char('0')) == digits.size()) return false;

    if (tenant.trimmed().isEmpty() || tenant == kTenantPlaceholder) return false;
    if (store.isEmpty()) store = kDefaultStore;

    const auto rows = db->rawQuery(
        QStringLiteral("SELECT initial_sync_completed FROM sync_state WHERE empresa_id = ? AND filial_id = ? LIMIT 1"),
        {tenant, store});
    if (rows.isEmpty()) return true;
    const QVariant done = rows.first().value(QStringLiteral("initial_sync_completed"));
    return done.isNull() || done.toLongLong() != 1;
  } catch (const std::exception& e) {
    const auto* app = dynamic_cast<const AppException*>(&e);
    Log::error(QStringLiteral("[BOOTSTRAP-CHECK] Erro ao verificar necessidade: ") +
               (app ? app->mensagem() : QString::fromUtf8(e.what())));
    return true;
  }
}

void SyncBootstrapService::verificarNecessidadeBootstrap(QObject* context, std::function<void(bool)> done) {
  runInBackground<bool>(
      context,
      [this] {
        std::shared_ptr<Database> db;
        try {
          db = DatabaseHelper::instance().database();
        } catch (const std::exception& e) {
          const auto* app = dynamic_cast<const AppException*>(&e);
          Log::error(QStringLiteral("[BOOTSTRAP-CHECK] Erro ao verificar necessidade: ") +
                     (app ? app->mensagem() : QString::fromUtf8(e.what())));
          return true;
        }
        return verificarNecessidadeBootstrap(db);
      },
      [done = std::move(done)](bool needed, std::exception_ptr error) {
        if (done) done(error ? true : needed);
      });
}

void SyncBootstrapService::reconciliarVendasEItensSeNecessario(const std::shared_ptr<Database>&) {
  Log::warn(
      QStringLiteral("[BOOTSTRAP-RECONCILE] Recuperação de itens de venda do servidor indisponível nesta versão."));
}
