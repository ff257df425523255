/*
 * Runs the copy and the switch of the shop's database under an administrator's release. Both check
 * the credentials first, then write the audit row, and only then open the scope the move runs in,
 * so a throw from either earlier step ends the act before any data moves. The switch writes its
 * row a second time, once the helper has been reopened.
 */
#include "services/banco_dados/troca_de_banco.h"

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/models/database_configuration.h"
#include "core/database/models/database_type.h"
#include "core/database/services/database_manager.h"
#include "core/utils/log.h"
#include "services/auth/porta_de_senha.h"

namespace TrocaDeBanco {
namespace {

QString nome(const DatabaseConfiguration& c) {
  return QStringLiteral("%1 (%2)").arg(DatabaseTypes::displayName(c.type), c.describe());
}

// The grant's row on the database active now, in a transaction of its own.
void registrarNoAtivo(const LiberacaoDoAdministrador::Concedida& c, const QString& evento,
                      const DatabaseConfiguration& de, const DatabaseConfiguration& para) {
  // Held in a named local so that it lasts until the transaction has returned; a temporary would
  // end before the write.
  const EscopoDeOperacao trilha = EscopoDeOperacao::sistema(QStringLiteral("liberação do administrador"));
  // The row goes to whatever database the helper holds at the call; `de` and `para` only supply
  // the labels. That is how ativar reaches both sides with the same call.
  DatabaseHelper::instance().database()->transaction([&](DatabaseTransaction& tx) {
    LiberacaoDoAdministrador::registrar(tx, c, evento,
                                        AuditDetails{{QStringLiteral("banco_origem"), nome(de)},
                                                     {QStringLiteral("banco_destino"), nome(para)}},
                                        QStringLiteral("banco_de_dados"));
  });
}

}  // namespace

void migrar(const DatabaseConfiguration& origem, const DatabaseConfiguration& destino,
            const DatabaseMigrationService::ProgressSink& sink,
            const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  const LiberacaoDoAdministrador::Concedida c =
      LiberacaoDoAdministrador::conferir(administrador, kAtoMigrar, PortaDeSenha::empresaDaInstalacao());
  registrarNoAtivo(c, QStringLiteral("BANCO_MIGRACAO_LIBERADA"), origem, destino);
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({EscopoDeOperacao::kMoverBanco}, kAtoMigrar);
  DatabaseMigrationService::instance().migrateData(origem, destino, sink);
}

void ativar(const DatabaseConfiguration& destino, bool executarMigracoes,
            const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  const LiberacaoDoAdministrador::Concedida c =
      LiberacaoDoAdministrador::conferir(administrador, kAtoAtivar, PortaDeSenha::empresaDaInstalacao());
  // Read before the switch, because both rows name the database being left as their origin.
  const DatabaseConfiguration anterior = DatabaseManager::instance().currentConfiguration();
  registrarNoAtivo(c, QStringLiteral("BANCO_ATIVACAO_LIBERADA"), anterior, destino);
  {
    // The inner block ends the grant as soon as the switch returns, so the reopening and the
    // second row run outside it. If the switch throws, the first row is already written and stays.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({EscopoDeOperacao::kMoverBanco}, kAtoAtivar);
    DatabaseManager::instance().switchDatabase(destino, executarMigracoes);
  }
  // Has to come before the second row, which is written through this helper. It stands outside the
  // try, so a failure here reaches the caller although the switch has been made.
  DatabaseHelper::instance().reopenAfterSwitch();
  // the switch is done: the new database's row is only logged when it cannot be written
  try {
    registrarNoAtivo(c, QStringLiteral("BANCO_ATIVACAO_LIBERADA"), anterior, destino);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BANCO] Registro da troca não gravado no banco novo: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace TrocaDeBanco
