/*
 * Keeps the scale catalogue and each terminal's scale configuration in four tables. Saves look the
 * row up first and then insert or update it, and deletes only stamp the row, so the catalogue
 * reads filter on `excluido_em IS NULL`. Reading manufacturers or models first runs the check on
 * the built-in catalogue, which may write rows; reading profiles or a terminal's configuration
 * does not. The static methods take an executor, so they can run inside a transaction that the
 * caller owns.
 */
#include "repositories/balanca_catalogo_repository.h"

#include "core/database/database_helper.h"
#include "core/database/migrations/scale_catalog_seed.h"
#include "core/utils/log.h"

#include <QDateTime>

BalancaCatalogoRepository::BalancaCatalogoRepository() = default;
BalancaCatalogoRepository::BalancaCatalogoRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}

std::shared_ptr<Database> BalancaCatalogoRepository::db() const {
  // Without a database of its own the repository asks DatabaseHelper at every call and stores
  // nothing.
  return db_ ? db_ : DatabaseHelper::instance().database();
}

namespace {

// Saves by lookup, then insert or update. The map must hold "id", since both the lookup and the
// WHERE use it. The table name is put into the SQL as text, so it has to be a fixed name from this
// code, while the id is bound. The lookup does not filter on `excluido_em`, so saving over a
// deleted row updates that row instead of inserting a second one with the same id.
void salvarPorId(DatabaseExecutor& db, const QString& tabela, const QVariantMap& valores) {
  const QString id = valores.value(QStringLiteral("id")).toString();
  if (db.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ?").arg(tabela), {id}).isEmpty()) {
    db.insert(tabela, valores);
  } else {
    db.update(tabela, valores, QStringLiteral("id = ?"), {id});
  }
}

void excluirLogico(DatabaseExecutor& db, const QString& tabela, const QString& id) {
  // One UTC time, taken once, goes into both columns, so the deletion and the last change of the
  // row carry the same stamp. Deleting again moves both forward, and an unknown id changes nothing
  // and raises no error.
  const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  db.rawUpdate(QStringLiteral("UPDATE %1 SET ativo = 0, excluido_em = ?, atualizado_em = ? WHERE id = ?").arg(tabela),
               {agora, agora, id});
}

}  // namespace

void BalancaCatalogoRepository::popularCatalogoPadroesMercado(DatabaseExecutor& db) {
  BalancaCatalogoOficial::escreverFaltantes(db);
}

void BalancaCatalogoRepository::garantirCatalogoOficial() const {
  try {
    // Only live models count: with 5 left the missing rows are written, with 6 nothing happens.
    // Models deleted logically lower the count just as absent ones do.
    const auto rows = db()->rawQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM balanca_modelos WHERE fabricante_id = 'fab-toledo' AND "
                       "excluido_em IS NULL"));
    const qint64 vivos = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("n")).toLongLong();
    if (vivos < 6) popularCatalogoPadroesMercado(*db());
  } catch (const std::exception& e) {
    // The catalogue reads call this first, so an exception let through here would keep them from
    // returning the rows that are stored.
    Log::warn(QStringLiteral("[BalancaCatalogoRepository] Catálogo oficial não verificado: ") +
              QString::fromUtf8(e.what()));
  }
}

bool BalancaCatalogoRepository::linhaViva(Tabela tabela, const QString& id) const {
  // Any value other than fabricantes or modelos falls through to the profiles table, so a new
  // Tabela value needs its own branch here.
  const QString nome = tabela == Tabela::fabricantes ? QStringLiteral("balanca_fabricantes")
                       : tabela == Tabela::modelos   ? QStringLiteral("balanca_modelos")
                                                     : QStringLiteral("balanca_perfis_comunicacao");
  return !db()->rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ? AND excluido_em IS NULL").arg(nome), {id})
              .isEmpty();
}

void BalancaCatalogoRepository::salvarFabricante(const BalancaFabricanteModel& fabricante) const {
  salvarPorId(*db(), QStringLiteral("balanca_fabricantes"), fabricante.toMap());
}

void BalancaCatalogoRepository::salvarModelo(const BalancaModeloModel& modelo) const {
  salvarPorId(*db(), QStringLiteral("balanca_modelos"), modelo.toMap());
}

void BalancaCatalogoRepository::salvarPerfil(const BalancaPerfilModel& perfil) const {
  db()->runInTransaction([&](DatabaseTransaction& tx) {
    // The other defaults are cleared before the profile is saved. In the reverse order the
    // clearing would also reset the row just written, because it matches every profile of the
    // model. A profile that is not the default leaves the others as they are, so a model may have
    // no default at all.
    if (perfil.perfilPadrao) {
      tx.rawUpdate(QStringLiteral("UPDATE balanca_perfis_comunicacao SET perfil_padrao = 0 WHERE modelo_id = ?"),
                   {perfil.modeloId});
    }
    salvarPorId(tx, QStringLiteral("balanca_perfis_comunicacao"), perfil.toMap());
  });
}

void BalancaCatalogoRepository::excluirFabricante(const QString& id) const {
  // Marks the manufacturer's row alone; no statement is issued for its models or their profiles.
  excluirLogico(*db(), QStringLiteral("balanca_fabricantes"), id);
}
void BalancaCatalogoRepository::excluirModelo(const QString& id) const {
  excluirLogico(*db(), QStringLiteral("balanca_modelos"), id);
}
void BalancaCatalogoRepository::excluirPerfil(const QString& id) const {
  excluirLogico(*db(), QStringLiteral("balanca_perfis_comunicacao"), id);
}

QList<BalancaFabricanteModel> BalancaCatalogoRepository::obterFabricantes(bool apenasAtivos) const {
  // Runs before the SELECT so that rows it restores are already in this result.
  garantirCatalogoOficial();
  QList<BalancaFabricanteModel> out;
  const auto rows = db()->rawQuery(QStringLiteral("SELECT * FROM balanca_fabricantes WHERE excluido_em IS NULL%1 "
                                                  "ORDER BY nome ASC")
                                       .arg(apenasAtivos ? QStringLiteral(" AND ativo = 1") : QString()));
  for (const auto& r : rows) out.append(BalancaFabricanteModel::fromMap(r));
  return out;
}

QList<BalancaModeloModel> BalancaCatalogoRepository::obterModelos(bool apenasAtivos,
                                                                  bool apenasAptosParaCaptura) const {
  garantirCatalogoOficial();
  // The deleted-row filter comes first and is unconditional, so each optional filter can simply
  // append its own " AND ...".
  QString where = QStringLiteral("excluido_em IS NULL");
  if (apenasAtivos) where += QStringLiteral(" AND ativo = 1");
  // The status is compared in upper case and without underscores, so "protocolo_implementado" and
  // "protocoloImplementado" both become PROTOCOLOIMPLEMENTADO and match. A model must also have
  // direct capture set; the status alone is not enough.
  if (apenasAptosParaCaptura) {
    where += QStringLiteral(
        " AND possui_captura_direta = 1 AND REPLACE(UPPER(status_compatibilidade), '_', '') IN "
        "('PROTOCOLOIMPLEMENTADO', 'TESTADOFISICAMENTE', 'HOMOLOGADO')");
  }
  QList<BalancaModeloModel> out;
  for (const auto& r :
       db()->rawQuery(QStringLiteral("SELECT * FROM balanca_modelos WHERE %1 ORDER BY nome_modelo ASC").arg(where))) {
    out.append(BalancaModeloModel::fromMap(r));
  }
  return out;
}

QList<BalancaPerfilModel> BalancaCatalogoRepository::obterPerfisPorModelo(const QString& modeloId,
                                                                          bool apenasAtivos) const {
  QList<BalancaPerfilModel> out;
  // The default profile sorts first and the rest follow by name, so a caller that takes the first
  // row gets the default when there is one.
  const auto rows = db()->rawQuery(
      QStringLiteral("SELECT * FROM balanca_perfis_comunicacao WHERE modelo_id = ? AND excluido_em IS NULL%1 "
                     "ORDER BY perfil_padrao DESC, nome_perfil ASC")
          .arg(apenasAtivos ? QStringLiteral(" AND ativo = 1") : QString()),
      {modeloId});
  for (const auto& r : rows) out.append(BalancaPerfilModel::fromMap(r));
  return out;
}

std::optional<TerminalBalancaConfigModel> BalancaCatalogoRepository::obterConfiguracaoPorTerminal(
    const QString& terminalId) const {
  const auto rows = db()->rawQuery(QStringLiteral("SELECT * FROM terminal_balanca_configuracao WHERE terminal_id = ? "
                                                  "AND excluido_em IS NULL LIMIT 1"),
                                   {terminalId});
  if (rows.isEmpty()) return std::nullopt;
  return TerminalBalancaConfigModel::fromMap(rows.first());
}

void BalancaCatalogoRepository::salvarConfiguracaoTerminal(DatabaseExecutor& executor,
                                                           const TerminalBalancaConfigModel& config) {
  // Deleted rows are looked up as well, unlike in obterConfiguracaoPorTerminal, so a terminal
  // whose configuration was deleted gets its old row updated rather than a second one.
  const auto rows =
      executor.rawQuery(QStringLiteral("SELECT id FROM terminal_balanca_configuracao WHERE terminal_id = ? LIMIT 1"),
                        {config.terminalId});
  QVariantMap valores = config.toMap();
  if (!rows.isEmpty()) {
    const QString id = rows.first().value(QStringLiteral("id")).toString();
    // The stored id replaces the model's own, otherwise the update would change the row's id under
    // whatever refers to it.
    valores.insert(QStringLiteral("id"), id);
    executor.update(QStringLiteral("terminal_balanca_configuracao"), valores, QStringLiteral("id = ?"), {id});
  } else {
    executor.insert(QStringLiteral("terminal_balanca_configuracao"), valores, ConflictAlgorithm::Replace);
  }
}

void BalancaCatalogoRepository::salvarConfiguracaoTerminal(const TerminalBalancaConfigModel& config) const {
  salvarConfiguracaoTerminal(*db(), config);
}

void BalancaCatalogoRepository::registrarResultadoTesteTerminal(const QString& resultado,
                                                                const QString& terminalId) const {
  const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  // The same time marks the test and the row's change.
  db()->rawUpdate(QStringLiteral("UPDATE terminal_balanca_configuracao SET ultimo_teste_em = ?, atualizado_em = ?, "
                                 "resultado_ultimo_teste = ? WHERE terminal_id = ? AND excluido_em IS NULL"),
                  {agora, agora, resultado, terminalId});
}
