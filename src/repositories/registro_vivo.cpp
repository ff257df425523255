#include "repositories/registro_vivo.h"

#include "core/app_exception.h"
#include "core/database/colunas_conhecidas.h"

namespace RegistroVivo {

void exigir(DatabaseExecutor& tx, Tipo tipo, const QString& id) {
  const QString limpo = id.trimmed();
  if (limpo.isEmpty()) return;
  struct Texto {
    const char *tabela, *nome, *oQue;
  };
  const Texto t = tipo == Tipo::conta     ? Texto{"locais_conta", "nome", "A conta"}
                  : tipo == Tipo::cliente ? Texto{"clientes", "nome", "O cliente"}
                                          : Texto{"produtos", "descricao", "O produto"};
  // a layout that keeps no deletion mark deletes nothing this way
  // the layout learned once per connection and structure version: a goods entry asks per item
  if (!ColunasConhecidas::de(tx, QLatin1String(t.tabela)).contains(QStringLiteral("deletado_em"))) return;
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT %1 AS nome, deletado_em FROM %2 WHERE id = ?")
                                   .arg(QLatin1String(t.nome), QLatin1String(t.tabela)),
                               {limpo});
  if (r.isEmpty() || r.first().value(QStringLiteral("deletado_em")).toString().trimmed().isEmpty()) return;
  const QString nome = r.first().value(QStringLiteral("nome")).toString().trimmed();
  throw AppException(QStringLiteral("%1 %2 foi excluíd%3 (em outro terminal ou antes desta operação) e não recebe "
                                    "mais lançamentos. Nada foi gravado.")
                         .arg(QLatin1String(t.oQue), nome.isEmpty() ? limpo : QStringLiteral("\"%1\"").arg(nome),
                              tipo == Tipo::conta ? QStringLiteral("a") : QStringLiteral("o")),
                     QStringLiteral("REGISTRO_EXCLUIDO"));
}

}  // namespace RegistroVivo
