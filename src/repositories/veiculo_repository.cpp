/*
 * Lists, saves and soft-deletes vehicles. The listing builds its condition and arguments side by
 * side, while saving and deleting hand the table name and the model's values to the shared
 * TransporteCadastro functions, which handle the outbox.
 */
#include "repositories/veiculo_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"

namespace {
const QString kTabelaVeic = QStringLiteral("veiculos");
}

QList<VeiculoModel> VeiculoRepository::listar(std::optional<bool> filtroTracao,
                                              const std::optional<QString>& busca) const {
  auto db = TransporteCadastro::banco(deps_);
  QStringList cond{QStringLiteral("deletado_em IS NULL")};
  QVariantList args;
  // Without a value both classes are listed; false selects every class other than 'tracao'.
  if (filtroTracao)
    cond << (*filtroTracao ? QStringLiteral("tipo_classificacao = 'tracao'")
                           : QStringLiteral("tipo_classificacao != 'tracao'"));
  // A search of spaces alone counts as no search.
  const QString termo = busca.value_or(QString()).trimmed();
  if (!termo.isEmpty()) {
    const QString like = QLatin1Char('%') + termo.toUpper() + QLatin1Char('%');
    // the owner's name accents and case aside; the plate and the registrations are codes
    cond << QStringLiteral("(placa LIKE ? OR renavam LIKE ? OR %1 OR rntrc LIKE ?)")
                .arg(TextoDobradoSql::contem(*db, QStringLiteral("proprietario_nome")));
    // The arguments follow the placeholders: plate, renavam, owner, rntrc. The plate is searched
    // in the form formatarPlaca gives, the registrations in upper case, so "ab1" becomes "%AB1%".
    args << QLatin1Char('%') + VeiculoModel::formatarPlaca(termo) + QLatin1Char('%') << like
         << TextoDobradoSql::contendo(termo) << like;
  }
  QueryOptions o;
  o.where = cond.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("ativo DESC, placa ASC");
  QList<VeiculoModel> out;
  for (const DbRow& r : db->query(kTabelaVeic, o)) out << VeiculoModel::fromMap(r);
  return out;
}

// Works on a copy that receives a generated id when it has none. gravar also fills in the stored
// version, so the returned model can be edited and saved again.
VeiculoModel VeiculoRepository::salvar(const VeiculoModel& veiculo) const {
  auto db = TransporteCadastro::banco(deps_);
  VeiculoModel m = veiculo;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  db->transaction([&](DatabaseTransaction& tx) {
    TransporteCadastro::gravar(deps_, tx, kTabelaVeic, m.toMap(), m.id, &m.version);
  });
  return m;
}

void VeiculoRepository::excluir(const QString& id) const {
  // The last two values are empty because no child table is stamped with the vehicle.
  TransporteCadastro::excluir(deps_, {kTabelaVeic,
                                      id,
                                      QStringLiteral("Exclusão/inativação de veículo"),
                                      QStringLiteral("veiculo.excluido"),
                                      QStringLiteral("Exclusão lógica de veículo"),
                                      {},
                                      {}});
}
