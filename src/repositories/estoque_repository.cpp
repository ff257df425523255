/*
 * Records stock movements typed by hand, reverses them and reads the movement history. Entries,
 * exits and counts all go through gravarManual, which validates first and then writes the movement
 * and its audit record in one transaction. A reversal never deletes: it adds an opposite movement
 * and marks the original. The paged history and its total share filtroHistorico, so both apply the
 * same conditions.
 */
#include "repositories/estoque_repository.h"

#include <cmath>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/date_formatter.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/retentativa_transacao.h"

namespace {

QString agoraUtcIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// The condition and its values travel together; `args` must hold one value for each placeholder in
// `where`, in the same order.
struct FiltroHistorico {
  QString where;
  QVariantList args;
};

FiltroHistorico filtroHistorico(const DatabaseExecutor& d, const std::optional<QString>& filialId, const QString& busca,
                                const QString& filtroTipo) {
  QStringList conds;
  FiltroHistorico f;
  if (filialId && !filialId->trimmed().isEmpty()) {
    conds << QStringLiteral("m.filial_id = ?");
    f.args << filialId->trimmed();
  }
  if (!filtroTipo.isEmpty() && filtroTipo != QLatin1String("TODOS")) {
    conds << QStringLiteral("m.tipo = ?");
    f.args << filtroTipo;
  }
  if (!busca.trimmed().isEmpty()) {
    QStringList campos;
    // COALESCE gives an empty text for a null column, which includes the product columns of a
    // movement whose product is gone. Such a movement can still be found by its reason.
    for (const char* c : {"p.descricao", "p.codigo_interno", "p.codigo_barras", "m.motivo"})
      campos << TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(c))) +
                    QStringLiteral(" LIKE ?") + QLatin1String(TextoDobradoSql::kEscape);
    conds << QLatin1Char('(') + campos.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    const QString padrao = TextoDobradoSql::contendo(busca);
    // One pattern for each of the four searched columns; a column added to the list above needs
    // one more here.
    f.args << padrao << padrao << padrao << padrao;
  }
  if (!conds.isEmpty()) f.where = QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
  return f;
}

}  // namespace

EstoqueRepository::EstoqueRepository(OutboxPort& outbox) : outbox_(outbox) {}
EstoqueRepository::EstoqueRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> EstoqueRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The result is never false: a refusal or a failure leaves as an exception from gravarManual.
bool EstoqueRepository::registrarMovimentacaoManual(const QString& produtoId, TipoMovimentacaoEstoque tipo,
                                                    double quantidade, const QString& motivo,
                                                    const std::optional<QString>& filialId) const {
  gravarManual(produtoId, tipo, quantidade, motivo, filialId);
  return true;
}

// The counted quantity and the balance before it are read back from the stored movement. The
// current balance would not do, since it already includes this count and perhaps later movements.
EstoqueRepository::ContagemGravada EstoqueRepository::registrarContagem(const QString& produtoId, double contado,
                                                                        const QString& motivo,
                                                                        const std::optional<QString>& filialId) const {
  const QString id = gravarManual(produtoId, TipoMovimentacaoEstoque::AJUSTE, contado, motivo, filialId);
  const DbRows r = db()->rawQuery(
      QStringLiteral("SELECT quantidade, saldo_anterior FROM movimentacoes_estoque WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) throw AppException(QStringLiteral("A contagem não foi encontrada depois de gravada."));
  ContagemGravada g;
  g.movimentacaoId = id;
  g.contado = r.first().value(QStringLiteral("quantidade")).toDouble();
  g.saldoNoMomento = r.first().value(QStringLiteral("saldo_anterior")).toDouble();
  return g;
}

// Validates outside the transaction, so a refused value opens none, then writes inside it and
// returns the new movement's id.
QString EstoqueRepository::gravarManual(const QString& produtoId, TipoMovimentacaoEstoque tipo, double quantidade,
                                        const QString& motivo, const std::optional<QString>& filialId) const {
  using T = TipoMovimentacaoEstoque;
  if (tipo != T::ENTRADA && tipo != T::SAIDA && tipo != T::AJUSTE)
    throw AppException(QStringLiteral("Tipo de movimentação manual inválido: ") +
                       MovimentacaoEstoqueModel::label(tipo) + QStringLiteral("."));
  // A count is an absolute quantity and not a change, so it has its own bounds check.
  if (tipo == T::AJUSTE)
    LimitesRetaguarda::validarContagem(quantidade);
  else
    LimitesRetaguarda::validarQuantidade(quantidade);
  LimitesRetaguarda::validarTextos(*db(), QStringLiteral("movimentacoes_estoque"),
                                   {{QStringLiteral("motivo"), motivo.trimmed(), QStringLiteral("O motivo")}});
  const QString oQue = tipo == T::AJUSTE    ? QStringLiteral("registrar a contagem")
                       : tipo == T::ENTRADA ? QStringLiteral("registrar a entrada de estoque")
                                            : QStringLiteral("registrar a saída de estoque");
  // The function builds its movement anew from the arguments and writes through `tx`, so it can
  // run again from the start with nothing left over from an earlier attempt. An exception thrown
  // inside leaves no id to return.
  return RetentativaTransacao::executar(*db(), oQue, RetentativaTransacao::estoque(), [&](DatabaseTransaction& tx) {
    if (tx.rawQuery(QStringLiteral("SELECT id FROM produtos WHERE id = ? LIMIT 1"), {produtoId}).isEmpty())
      throw AppException(QStringLiteral("Produto não encontrado."));
    const QString agora = agoraUtcIso();
    // A missing or blank branch means the head store, "filial-matriz". The warehouse is then
    // looked up for that branch in the same transaction.
    const QString filial =
        filialId && !filialId->trimmed().isEmpty() ? filialId->trimmed() : QStringLiteral("filial-matriz");
    MovimentacaoEstoqueModel mov;
    mov.produtoId = produtoId;
    mov.tipo = tipo;
    // The sign carries the direction: an exit of 5 is stored as -5 and an entry of 5 as 5. A count
    // of 12 stays 12, the quantity found and not the difference.
    mov.quantidade = tipo == T::SAIDA ? -quantidade : quantidade;
    mov.motivo = motivo.trimmed();
    mov.filialId = filial;
    mov.armazemId = MovimentacaoEstoqueRepository::armazemDaFilial(tx, filial);
    mov.origemTipo = OrigemMovimentacao::kManual;
    mov.dataHora = QDateTime::currentDateTimeUtc();
    MovimentacaoEstoqueRepository::registrar(tx, outbox_, mov, agora,
                                             MovimentacaoEstoqueRepository::TotalDoProduto::somaDosSaldos);
    // a movement typed by hand leaves its trail with its user, in its own transaction
    AuditService::instance().logCreate(mov.toMap(), mov.id, QStringLiteral("movimentacoes_estoque"), &tx);
    return mov.id;
  });
}

// Returns true or throws. The new movement, the mark on the original, the outbox entry and the
// audit record share one transaction, so a reversal is not left half written.
bool EstoqueRepository::estornarMovimentacaoManual(const QString& movimentacaoId) const {
  return RetentativaTransacao::executar(
      *db(), QStringLiteral("estornar a movimentação"), RetentativaTransacao::estoque(), [&](DatabaseTransaction& tx) {
        // the movement's row held before its reversal is looked for: a second reversal at once
        // waits here, then finds the first one's
        tx.rawUpdate(QStringLiteral("UPDATE movimentacoes_estoque SET motivo = motivo WHERE id = ?"), {movimentacaoId});
        const DbRows r =
            tx.rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE id = ? LIMIT 1"), {movimentacaoId});
        if (r.isEmpty()) throw AppException(QStringLiteral("Movimentação não encontrada."));
        const MovimentacaoEstoqueModel original = MovimentacaoEstoqueModel::fromMap(r.first());
        // The refusal is decided after the row is held, so it sees a reversal another terminal has
        // just finished. Its message reaches the caller as a policy violation.
        if (const auto recusa = MovimentacaoEstoqueRepository::recusaEstorno(tx, original))
          throw OperationPolicyViolationException(recusa->mensagem);
        // With the product gone there is no stock to correct: the call ends as done, without a
        // reversing movement or a mark on the original.
        if (tx.rawQuery(QStringLiteral("SELECT id FROM produtos WHERE id = ? LIMIT 1"), {original.produtoId}).isEmpty())
          return true;
        const bool eraEntrada = original.tipo == TipoMovimentacaoEstoque::ENTRADA;
        const QString agora = agoraUtcIso();
        MovimentacaoEstoqueModel estorno;
        estorno.produtoId = original.produtoId;
        // An entry is reversed by an exit, and whatever other kind passed the refusal check by an
        // entry.
        estorno.tipo = eraEntrada ? TipoMovimentacaoEstoque::SAIDA : TipoMovimentacaoEstoque::ENTRADA;
        // legacy rows may carry the quantity unsigned: the direction is the kind's
        const double q = std::fabs(original.quantidade);
        // An entry of 10 gives -10. An exit gives 3 whether it was stored as -3 or, in a legacy
        // row, as 3.
        estorno.quantidade = eraEntrada ? -q : q;
        estorno.motivo = QStringLiteral("Estorno/Reversão de Movimento Manual (") +
                         MovimentacaoEstoqueModel::label(original.tipo) + QStringLiteral("): ") + original.motivo;
        // The same branch and warehouse as the original, so the quantity returns to the balance it
        // was taken from. origemId below ties the reversal to the movement it undoes.
        estorno.filialId = original.filialId;
        estorno.armazemId = original.armazemId;
        estorno.origemTipo = OrigemMovimentacao::kEstorno;
        estorno.origemId = original.id;
        estorno.dataHora = QDateTime::currentDateTimeUtc();
        MovimentacaoEstoqueRepository::registrar(tx, outbox_, estorno, agora);
        // Built from the reason as it was read, so the reversal's own text above does not carry
        // the mark.
        const QString marcado = original.motivo + QStringLiteral(" [REVERTIDO]");
        tx.rawUpdate(QStringLiteral("UPDATE movimentacoes_estoque SET motivo = ? WHERE id = ?"),
                     {marcado, original.id});
        // The original was already a stored row, so its change is queued as an UPDATE with just
        // the id and the new reason.
        outbox_.adicionarOutbox(tx, QStringLiteral("movimentacoes_estoque"), original.id, QStringLiteral("UPDATE"),
                                {{QStringLiteral("id"), original.id}, {QStringLiteral("motivo"), marcado}}, 1);
        AuditService::instance().logCreate(estorno.toMap(), estorno.id, QStringLiteral("movimentacoes_estoque"), &tx);
        return true;
      });
}

// The left joins keep movements whose product, sale or user no longer exists. The id breaks ties
// between equal dates; without it a row could appear on two pages or on none.
QList<MovimentacaoEstoqueModel> EstoqueRepository::getHistoricoGeral(const std::optional<QString>& filialId, int offset,
                                                                     const QString& busca,
                                                                     const QString& filtroTipo) const {
  const FiltroHistorico f = filtroHistorico(*db(), filialId, busca, filtroTipo);
  QVariantList args = f.args;
  // Added after the filter's values because LIMIT and OFFSET are the last placeholders. `offset`
  // counts rows, not pages: the second page starts at kTamanhoPagina.
  args << kTamanhoPagina << offset;
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT m.*, p.descricao AS produto_descricao, p.codigo_interno AS produto_codigo_interno, "
                     "p.codigo_barras AS produto_codigo_barras, p.unidade AS produto_unidade, "
                     "v.numero_venda AS venda_numero, v.usuario_nome AS venda_usuario_nome, "
                     "u.nome AS usuario_nome FROM movimentacoes_estoque m LEFT JOIN produtos p ON m.produto_id = p.id "
                     "LEFT JOIN vendas v ON m.venda_id = v.id LEFT JOIN usuarios u ON m.usuario_id = u.id") +
          f.where + QStringLiteral(" ORDER BY m.data_hora DESC, m.id DESC LIMIT ? OFFSET ?"),
      args);
  QList<MovimentacaoEstoqueModel> out;
  out.reserve(rows.size());
  for (const DbRow& row : rows) out << MovimentacaoEstoqueModel::fromMap(row);
  return out;
}

// Joins only `produtos`, since the filter reads no column of sales or users. The join is a left
// one here too, so movements without a product are counted just as they are listed.
int EstoqueRepository::countHistoricoGeral(const std::optional<QString>& filialId, const QString& busca,
                                           const QString& filtroTipo) const {
  const FiltroHistorico f = filtroHistorico(*db(), filialId, busca, filtroTipo);
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT COUNT(*) AS total FROM movimentacoes_estoque m LEFT JOIN "
                                                 "produtos p ON m.produto_id = p.id") +
                                      f.where,
                                  f.args);
  return r.isEmpty() ? 0 : r.first().value(QStringLiteral("total")).toInt();
}
