/*
 * Builds nested menu objects by reading a parent row, then its child rows by the parent's id, and
 * handing both to the model's fromMap. Nothing is cached, so each call reads the database again.
 * The one write, the availability switch, pairs its update with a queue entry inside a single
 * transaction.
 */
#include "repositories/restaurante/restaurante_cardapio_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "repositories/restaurante/restaurante_repository.h"

// The outbox is held by reference, so it must outlive this repository; the database is shared.
RestauranteCardapioRepository::RestauranteCardapioRepository(std::shared_ptr<Database> database, OutboxPort& outbox,
                                                             QString empresaId)
    : database_(std::move(database)), outbox_(outbox), empresaId_(std::move(empresaId)) {}

// The fallback is looked up on each call and not stored in database_.
std::shared_ptr<Database> RestauranteCardapioRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// One query fetches the combos and one more runs for each, so 3 combos take 4 queries. A combo
// with no items is still listed, with an empty list; the id settles the order of equal names.
QList<RestauranteComboModel> RestauranteCardapioRepository::listarCombos() const {
  auto d = db();
  QList<RestauranteComboModel> out;
  for (const DbRow& c :
       d->rawQuery(QStringLiteral("SELECT * FROM restaurante_combos WHERE ativo = 1 ORDER BY nome ASC, id ASC"))) {
    QList<RestauranteComboItemModel> itens;
    for (const DbRow& i : d->rawQuery(
             QStringLiteral("SELECT * FROM restaurante_combo_itens WHERE combo_id = ? ORDER BY id"),
             {c.value(QStringLiteral("id"))}))
      itens << RestauranteComboItemModel::fromMap(i);
    out << RestauranteComboModel::fromMap(c, itens);
  }
  return out;
}

QList<RestauranteGrupoComplementoModel> RestauranteCardapioRepository::listarGruposComplementos() const {
  auto d = db();
  QList<RestauranteGrupoComplementoModel> out;
  for (const DbRow& g : d->rawQuery(QStringLiteral("SELECT * FROM restaurante_grupos_complementos WHERE empresa_id = "
                                                   "? AND ativo = 1 ORDER BY ordem ASC, nome ASC"),
                                    {empresaId_})) {
    QList<RestauranteComplementoItemModel> itens;
    // Inactive complements are dropped here, not in the group query, so a group whose complements
    // are all inactive still appears, with an empty list.
    for (const DbRow& i : d->rawQuery(QStringLiteral("SELECT * FROM restaurante_complemento_itens WHERE grupo_id = "
                                                     "? AND ativo = 1 ORDER BY ordem ASC, nome ASC"),
                                      {g.value(QStringLiteral("id"))}))
      itens << RestauranteComplementoItemModel::fromMap(i);
    out << RestauranteGrupoComplementoModel::fromMap(g, itens);
  }
  return out;
}

// Reads through the caller's executor instead of db(), so it can join work the caller already has
// under way. The inner join means a sheet whose product row is missing gives nullopt.
std::optional<RestauranteFichaTecnicaModel> RestauranteCardapioRepository::fichaTecnica(DatabaseExecutor& ex,
                                                                                         const QString& produtoId) {
  const DbRows f = ex.rawQuery(
      QStringLiteral("SELECT f.*, p.descricao AS descricao_produto FROM restaurante_fichas_tecnicas f JOIN produtos "
                     "p ON p.id = f.produto_id WHERE f.produto_id = ? AND f.ativo = 1 LIMIT 1"),
      {produtoId});
  if (f.isEmpty()) return std::nullopt;
  QList<RestauranteFichaTecnicaItemModel> itens;
  for (const DbRow& i :
       ex.rawQuery(QStringLiteral("SELECT * FROM restaurante_ficha_tecnica_itens WHERE ficha_tecnica_id = ? ORDER BY id"),
                   {f.first().value(QStringLiteral("id"))}))
    itens << RestauranteFichaTecnicaItemModel::fromMap(i);
  return RestauranteFichaTecnicaModel::fromMap(f.first(), itens);
}

std::optional<RestauranteFichaTecnicaModel> RestauranteCardapioRepository::obterFichaTecnicaDoProduto(
    const QString& produtoId) const {
  // The pointer returned by db() lives until the full call ends, which keeps the dereferenced
  // executor valid.
  return fichaTecnica(*db(), produtoId);
}

void RestauranteCardapioRepository::alternarDisponibilidadePrato(const QString& produtoId, bool disponivel) const {
  const RestauranteRepository restaurante(db(), outbox_, empresaId_.isEmpty() ? QStringLiteral("-") : empresaId_);
  db()->transaction([&](DatabaseTransaction& tx) {
    const int n = tx.rawUpdate(
        QStringLiteral("UPDATE produtos SET disponivel_cardapio = ? WHERE id = ?"), {disponivel ? 1 : 0, produtoId});
    // Queued through the same tx, so the entry belongs to the same transaction as the update. An
    // unknown product id changes 0 rows and queues nothing.
    if (n > 0) restaurante.enfileirar(tx, QStringLiteral("produtos"), produtoId, QStringLiteral("UPDATE"));
  });
}
