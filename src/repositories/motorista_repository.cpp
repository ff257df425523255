#include "repositories/motorista_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"

namespace {
const QString kTabelaMot = QStringLiteral("motoristas");
}

QList<MotoristaModel> MotoristaRepository::listar(std::optional<bool> ativo,
                                                  const std::optional<QString>& busca) const {
  auto db = TransporteCadastro::banco(deps_);
  QStringList cond{QStringLiteral("deletado_em IS NULL")};
  QVariantList args;
  if (ativo) cond << (*ativo ? QStringLiteral("ativo = 1") : QStringLiteral("ativo = 0"));
  const QString termo = busca.value_or(QString()).trimmed();
  if (!termo.isEmpty()) {
    const QString like = QLatin1Char('%') + termo + QLatin1Char('%');
    const QString digitos = DocumentNormalizer::normalizeDigits(termo);
    const QString nome = TextoDobradoSql::contem(*db, QStringLiteral("nome"));
    if (!digitos.isEmpty()) {
      cond << QStringLiteral("(%1 OR cpf LIKE ? OR cnh LIKE ?)").arg(nome);
      args << TextoDobradoSql::contendo(termo) << QLatin1Char('%') + digitos + QLatin1Char('%') << like;
    } else {
      cond << QStringLiteral("(%1 OR cnh LIKE ?)").arg(nome);
      args << TextoDobradoSql::contendo(termo) << like;
    }
  }
  QueryOptions o;
  o.where = cond.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("ativo DESC, nome ASC");
  QList<MotoristaModel> out;
  for (const DbRow& r : db->query(kTabelaMot, o)) out << MotoristaModel::fromMap(r);
  return out;
}

MotoristaModel MotoristaRepository::salvar(const MotoristaModel& motorista) const {
  auto db = TransporteCadastro::banco(deps_);
  MotoristaModel m = motorista;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  db->transaction(
      [&](DatabaseTransaction& tx) { TransporteCadastro::gravar(deps_, tx, kTabelaMot, m.toMap(), m.id, &m.version); });
  return m;
}

void MotoristaRepository::excluir(const QString& id) const {
  TransporteCadastro::excluir(deps_, {kTabelaMot,
                                      id,
                                      QStringLiteral("Exclusão/inativação de motorista"),
                                      QStringLiteral("motorista.excluido"),
                                      QStringLiteral("Exclusão lógica de motorista"),
                                      {},
                                      {}});
}
