#include "repositories/compra_configuracao_repository.h"

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "repositories/compras_outbox.h"
#include "repositories/limites_retaguarda.h"

CompraConfiguracaoRepository::CompraConfiguracaoRepository(OutboxPort& outbox) : outbox_(outbox) {}
CompraConfiguracaoRepository::CompraConfiguracaoRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> CompraConfiguracaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

CompraConfiguracaoModel CompraConfiguracaoRepository::getConfiguracao() const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT * FROM compra_configuracoes WHERE id = ? LIMIT 1"),
                                  {CompraConfiguracaoModel::kIdPadrao});
  if (!r.isEmpty()) return CompraConfiguracaoModel::fromMap(r.first());
  const CompraConfiguracaoModel padrao;
  // the defaults are kept the first time anyone reads them: the program's own work
  const EscopoDeOperacao padroes = EscopoDeOperacao::sistema(QStringLiteral("configuração padrão de compras"));
  salvarConfiguracao(padrao);
  return padrao;
}

bool CompraConfiguracaoRepository::salvarConfiguracao(const CompraConfiguracaoModel& configuracao) const {
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("compra_configuracoes"), configuracao.toMap());
  db()->transaction([&](DatabaseTransaction& tx) {
    const bool existia =
        !tx.rawQuery(QStringLiteral("SELECT id FROM compra_configuracoes WHERE id = ? LIMIT 1"), {configuracao.id})
             .isEmpty();
    tx.insert(QStringLiteral("compra_configuracoes"), configuracao.toMap(), ConflictAlgorithm::Upsert);
    ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("compra_configuracoes"), configuracao.id,
                              existia ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"));
  });
  return true;
}
