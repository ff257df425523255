#include "repositories/produto_embalagem_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"

namespace {

QString horaLocalSemZona() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

}  // namespace

ProdutoEmbalagemRepository::ProdutoEmbalagemRepository() = default;
ProdutoEmbalagemRepository::ProdutoEmbalagemRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> ProdutoEmbalagemRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByProdutoId(const QString& produtoId) const {
  return getByProdutoId(*db(), produtoId);
}

QList<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByProdutoId(DatabaseExecutor& db,
                                                                        const QString& produtoId) {
  QList<ProdutoEmbalagemModel> out;
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE produto_id = ? AND ativo = 1 "
                                  "ORDER BY fator_conversao ASC, id ASC"),
                   {produtoId}))
    out.append(ProdutoEmbalagemModel::fromMap(r));
  return out;
}

QHash<QString, QList<ProdutoEmbalagemModel>> ProdutoEmbalagemRepository::getByProdutoIds(DatabaseExecutor& db,
                                                                                         const QStringList& ids) {
  QHash<QString, QList<ProdutoEmbalagemModel>> out;
  if (ids.isEmpty()) return out;
  QStringList marcas;
  QVariantList args;
  for (const QString& id : ids) {
    marcas << QStringLiteral("?");
    args << id;
  }
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE produto_id IN (%1) AND "
                                                   "ativo = 1 ORDER BY fator_conversao ASC, id ASC")
                                        .arg(marcas.join(QStringLiteral(", "))),
                                    args)) {
    const ProdutoEmbalagemModel e = ProdutoEmbalagemModel::fromMap(r);
    out[e.produtoId].append(e);
  }
  return out;
}

std::optional<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByCodigoBarras(const QString& codigoBarras) const {
  return getByCodigoBarras(*db(), codigoBarras);
}

std::optional<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByCodigoBarras(DatabaseExecutor& db,
                                                                                   const QString& codigoBarras) {
  const DbRows r =
      db.rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE codigo_barras = ? AND ativo = 1 LIMIT 1"),
                  {codigoBarras.trimmed()});
  if (r.isEmpty()) return std::nullopt;
  return ProdutoEmbalagemModel::fromMap(r.first());
}

void ProdutoEmbalagemRepository::insert(const ProdutoEmbalagemModel& embalagem) const {
  db()->insert(QStringLiteral("produto_embalagens"), embalagem.toMap(), ConflictAlgorithm::Replace);
}

int ProdutoEmbalagemRepository::deleteByProdutoId(const QString& produtoId) const {
  return deleteByProdutoId(*db(), produtoId);
}

int ProdutoEmbalagemRepository::deleteByProdutoId(DatabaseExecutor& db, const QString& produtoId) {
  return db.rawUpdate(QStringLiteral("UPDATE produto_embalagens SET ativo = 0, deletado_em = ? WHERE produto_id = ?"),
                      {horaLocalSemZona(), produtoId});
}

void ProdutoEmbalagemRepository::salvarEmbalagens(const QString& produtoId,
                                                  const QList<ProdutoEmbalagemModel>& embalagens) const {
  db()->transaction([&](DatabaseTransaction& tx) { salvarEmbalagens(tx, produtoId, embalagens); });
}

void ProdutoEmbalagemRepository::salvarEmbalagens(DatabaseExecutor& db, const QString& produtoId,
                                                  const QList<ProdutoEmbalagemModel>& embalagens) {
  const QString agora = horaLocalSemZona();
  db.rawUpdate(QStringLiteral("UPDATE produto_embalagens SET ativo = 0, deletado_em = ? WHERE produto_id = ?"),
               {agora, produtoId});
  for (ProdutoEmbalagemModel e : embalagens) {
    e.produtoId = produtoId;
    QVariantMap row = e.toMap();
    row.insert(QStringLiteral("ativo"), 1);
    row.insert(QStringLiteral("deletado_em"), QVariant());
    row.insert(QStringLiteral("atualizado_em"), agora);
    db.insert(QStringLiteral("produto_embalagens"), row, ConflictAlgorithm::Replace);
  }
}
