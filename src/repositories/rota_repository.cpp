/*
 * Keeps routes in one table and the states each route crosses in a second one, tied by `rota_id`
 * and put in sequence by `ordem`. Reading joins the two in code, one extra query per route found;
 * saving writes the route and replaces its whole state list in a single transaction. Deletion is
 * handed to the shared TransporteCadastro helper, which also does the route's own write.
 */
#include "repositories/rota_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"

namespace {
const QString kTabelaRota = QStringLiteral("rotas");
const QString kPercursoRota = QStringLiteral("rota_percurso");
}  // namespace

QList<RotaModel> RotaRepository::listar(std::optional<bool> apenasAtivos, const std::optional<QString>& busca) const {
  auto db = TransporteCadastro::banco(deps_);
  QStringList cond{QStringLiteral("deletado_em IS NULL")};
  QVariantList args;
  // Without a value both kinds are listed; false lists only the inactive ones, not everything.
  if (apenasAtivos) cond << (*apenasAtivos ? QStringLiteral("ativo = 1") : QStringLiteral("ativo = 0"));
  const QString termo = busca.value_or(QString()).trimmed();
  if (!termo.isEmpty()) {
    cond << QStringLiteral("(%1 OR %2 OR %3)")
                .arg(TextoDobradoSql::contem(*db, QStringLiteral("descricao")),
                     TextoDobradoSql::contem(*db, QStringLiteral("origem_municipio_nome")),
                     TextoDobradoSql::contem(*db, QStringLiteral("destino_municipio_nome")));
    const QString dobrado = TextoDobradoSql::contendo(termo);
    // One value for each of the three columns in the OR, so a column added there needs another
    // argument here.
    args << dobrado << dobrado << dobrado;
  }
  QueryOptions o;
  o.where = cond.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("ativo DESC, descricao ASC");
  QList<RotaModel> out;
  for (const DbRow& r : db->query(kTabelaRota, o)) {
    QueryOptions p;
    p.columns = {QStringLiteral("uf")};
    p.where = QStringLiteral("rota_id = ?");
    p.whereArgs = {r.value(QStringLiteral("id"))};
    p.orderBy = QStringLiteral("ordem ASC");
    QStringList ufs;
    for (const DbRow& u : db->query(kPercursoRota, p)) ufs << u.value(QStringLiteral("uf")).toString();
    out << RotaModel::fromMap(r, ufs);
  }
  return out;
}

RotaModel RotaRepository::salvar(const RotaModel& rota) const {
  auto db = TransporteCadastro::banco(deps_);
  RotaModel m = rota;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  db->transaction([&](DatabaseTransaction& tx) {
    TransporteCadastro::gravar(deps_, tx, kTabelaRota, m.toMap(), m.id, &m.version);
    // The old states go first: the ids below repeat from save to save, and a list that got shorter
    // would otherwise keep its tail.
    tx.remove(kPercursoRota, QStringLiteral("rota_id = ?"), {m.id});
    // For route "r1" with MG, SP the rows are r1_uf_0 with ordem 1 and r1_uf_1 with ordem 2.
    for (int i = 0; i < m.ufsPercurso.size(); ++i)
      tx.insert(kPercursoRota, {{QStringLiteral("id"), m.id + QStringLiteral("_uf_") + QString::number(i)},
                                {QStringLiteral("rota_id"), m.id},
                                {QStringLiteral("uf"), m.ufsPercurso.at(i).trimmed().toUpper()},
                                {QStringLiteral("ordem"), i + 1}});
  });
  // Carries the new id and the version, but the states as the caller typed them, not the trimmed
  // upper-case text stored.
  return m;
}

void RotaRepository::excluir(const QString& id) const {
  TransporteCadastro::excluir(
      deps_, {kTabelaRota, id, QStringLiteral("Exclusão/inativação de rota"), QStringLiteral("rota.excluida"),
              QStringLiteral("Exclusão lógica de rota"), kPercursoRota, QStringLiteral("rota_id")});
}
