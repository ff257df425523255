#include "services/sync_service/dispositivo_local.h"

#include <QRegularExpression>
#include <QSettings>

#include <mutex>
#include <optional>

#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "core/utils/uuid_util.h"
#include "repositories/configuracao_repository.h"

namespace DispositivoLocal {

namespace {
const QString kSaasDeviceId = QStringLiteral("saas_device_id");
const QString kLocalDeviceId = QStringLiteral("local_terminal_device_id");
Trava g_dispositivoMutex{"dispositivo_local:g_dispositivoMutex"};  // two first reads on one machine make one id
}  // namespace

bool ehUuid(const QString& id) {
  static const QRegularExpression re(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return re.match(id).hasMatch();
}

bool bancoLocal(const Database& db) { return dynamic_cast<const SqliteDatabase*>(&db) != nullptr; }

QString obterOuCriar(const std::shared_ptr<Database>& db, const QVariantMap& configsLidas, NovoId novo) {
  const bool local = bancoLocal(*db);
  ConfiguracaoRepository repo(db);
  std::optional<QVariantMap> cfg;
  if (!configsLidas.isEmpty()) cfg = configsLidas;
  auto configs = [&]() -> const QVariantMap& {
    if (!cfg) cfg = repo.getAll();
    return *cfg;
  };

  QString id = QSettings().value(kChavePreferencia).toString().trimmed();
  if (!ehUuid(id)) {
    // the file's id is read before the lock: no lock of ours is held across the database
    QString stored;
    if (local) stored = configs().value(kSaasDeviceId).toString().trimmed();
    std::lock_guard lock(g_dispositivoMutex);
    QSettings prefs;
    id = prefs.value(kChavePreferencia).toString().trimmed();  // another thread may have chosen it meanwhile
    if (!ehUuid(id)) {
      id = ehUuid(stored) ? stored : QString();
      if (id.isEmpty()) {
        id = novo == NovoId::v7 ? UuidUtil::v7() : UuidUtil::v4();
        Log::info(QStringLiteral("[SYNC] [CONTEXTO] Novo identificador de dispositivo gerado para este computador."));
      }
      prefs.setValue(kChavePreferencia, id.toLower());
      prefs.sync();
    }
  }
  id = id.toLower();
  // an upper-case copy of the same id stays as it is
  if (local && configs().value(kSaasDeviceId).toString().trimmed().toLower() != id) {
    // the computer keeps its own id in its file, whoever is at it
    const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("identificação do dispositivo"));
    repo.set(kSaasDeviceId, id);
    repo.set(kLocalDeviceId, id);
  }
  return id;
}

}  // namespace DispositivoLocal
