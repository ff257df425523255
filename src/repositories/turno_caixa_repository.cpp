/*
 * Loads shift definitions into models, resolving the database at each call: the one given at
 * construction or, without it, the one the process-wide helper holds at that moment.
 */
#include "repositories/turno_caixa_repository.h"

#include "core/database/database_helper.h"

TurnoCaixaRepository::TurnoCaixaRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

QList<TurnoCaixaModel> TurnoCaixaRepository::getAll() const {
  auto d = database_ ? database_ : DatabaseHelper::instance().database();
  QList<TurnoCaixaModel> out;
  for (const DbRow& r : d->rawQuery(QStringLiteral(
           "SELECT * FROM caixa_turnos WHERE deletado_em IS NULL ORDER BY horario_inicio ASC, nome ASC")))
    out << TurnoCaixaModel::fromMap(r);
  return out;
}
