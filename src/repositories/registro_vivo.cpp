#include "repositories/registro_vivo.h"

#include "core/app_exception.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/escopo_de_operacao.h"

namespace RegistroVivo {

namespace {

struct Texto {
  const char *tabela, *nome, *oQue;
};

Texto textoDe(Tipo tipo) {
  switch (tipo) {
    case Tipo::conta:
      return {"locais_conta", "nome", "A conta"};
    case Tipo::cliente:
      return {"clientes", "nome", "O cliente"};
    case Tipo::produto:
      return {"produtos", "descricao", "O produto"};
    case Tipo::armazem:
      return {"armazens", "nome", "O armazém"};
    case Tipo::fornecedor:
      return {"fornecedores", "razao_social", "O fornecedor"};
  }
  return {"produtos", "descricao", "O produto"};
}

}  // namespace

void exigir(DatabaseExecutor& tx, Tipo tipo, const QString& id) {
  const QString limpo = id.trimmed();
  if (limpo.isEmpty()) return;
  const Texto t = textoDe(tipo);
  // a layout that keeps no deletion mark deletes nothing this way
  // the layout learned once per connection and structure version: a goods entry asks per item
  if (!ColunasConhecidas::de(tx, QLatin1String(t.tabela)).contains(QStringLiteral("deletado_em"))) return;
  // the whole row: an older layout may keep no name column
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(QLatin1String(t.tabela)), {limpo});
  if (!r.isEmpty()) exigirNaLinha(tipo, limpo, r.first());
}

void exigirComTrava(DatabaseExecutor& tx, Tipo tipo, const QString& id) {
  const QString limpo = id.trimmed();
  if (limpo.isEmpty()) return;
  const Texto t = textoDe(tipo);
  if (!ColunasConhecidas::de(tx, QLatin1String(t.tabela)).contains(QStringLiteral("deletado_em"))) return;
  // the hold writes nothing of the record: it is the dependent's act, not a change of it
  const EscopoDeOperacao trava = EscopoDeOperacao::sistema(QStringLiteral("trava do registro vivo"));
  // an update's condition reads the row as last committed (after waiting on a deletion holding it)
  if (tx.rawUpdate(
          QStringLiteral("UPDATE %1 SET id = id WHERE id = ? AND deletado_em IS NULL").arg(QLatin1String(t.tabela)),
          {limpo}) > 0)
    return;
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(QLatin1String(t.tabela)), {limpo});
  if (r.isEmpty()) return;
  DbRow linha = r.first();
  // this transaction's snapshot may predate the deletion the hold met
  if (linha.value(QStringLiteral("deletado_em")).toString().trimmed().isEmpty())
    linha.insert(QStringLiteral("deletado_em"), QStringLiteral("excluído"));
  exigirNaLinha(tipo, limpo, linha);
}

void exigirNaLinha(Tipo tipo, const QString& id, const DbRow& linha) {
  if (linha.value(QStringLiteral("deletado_em")).toString().trimmed().isEmpty()) return;
  const QString limpo = id.trimmed();
  const Texto t = textoDe(tipo);
  const QString nome = linha.value(QLatin1String(t.nome)).toString().trimmed();
  throw AppException(QStringLiteral("%1 %2 foi excluíd%3 (em outro terminal ou antes desta operação) e não recebe "
                                    "mais lançamentos. Nada foi gravado.")
                         .arg(QString::fromUtf8(t.oQue), nome.isEmpty() ? limpo : QStringLiteral("\"%1\"").arg(nome),
                              tipo == Tipo::conta ? QStringLiteral("a") : QStringLiteral("o")),
                     QStringLiteral("REGISTRO_EXCLUIDO"));
}

}  // namespace RegistroVivo
