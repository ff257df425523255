#include "repositories/movimentacao_estoque_repository.h"

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "repositories/registro_vivo.h"

namespace {

double mesRealDe(const DbRows& r, const char* coluna) {
  if (r.isEmpty()) return 0.0;
  const QVariant v = r.first().value(QString::fromLatin1(coluna));
  return v.isNull() || !v.isValid() ? 0.0 : v.toDouble();
}

QString mesTextoOu(const QVariant& v, const QString& padrao) {
  const QString t = v.isNull() || !v.isValid() ? QString() : v.toString().trimmed();
  return t.isEmpty() ? padrao : t;
}

}  // namespace

namespace MovimentacaoEstoqueRepository {

double saldo(DatabaseExecutor& tx, const QString& armazemId, const QString& produtoId) {
  return mesRealDe(tx.rawQuery(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND "
                                              "produto_id = ? LIMIT 1"),
                               {armazemId, produtoId}),
                   "quantidade");
}

std::optional<QString> armazemDaFilial(DatabaseExecutor& tx, const QString& filialId) {
  DbRows r = tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND is_padrao = 1 AND ativo = 1 "
                                        "AND deletado_em IS NULL ORDER BY id LIMIT 1"),
                         {filialId});
  if (r.isEmpty())
    r = tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND ativo = 1 AND deletado_em IS NULL "
                                   "ORDER BY id LIMIT 1"),
                    {filialId});
  if (r.isEmpty()) return std::nullopt;
  const QString id = mesTextoOu(r.first().value(QStringLiteral("id")), QString());
  return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// The warehouse's row held before a new balance row: its deletion at this moment, which holds its
// balance rows, would not see a new one. A hold, not a change (a column every layout has).
void travarArmazem(DatabaseExecutor& tx, const QString& armazemId) {
  const EscopoDeOperacao trava = EscopoDeOperacao::sistema(QStringLiteral("trava do armazém"));
  tx.rawUpdate(QStringLiteral("UPDATE armazens SET id = id WHERE id = ?"), {armazemId});
}

bool travarSaldo(DatabaseExecutor& tx, const QString& armazemId, const QString& produtoId, bool criar,
                 const std::optional<QString>& filialDoMovimento) {
  const QString sql = QStringLiteral(
      "UPDATE armazem_estoque_saldos SET atualizado_em = atualizado_em WHERE armazem_id = ? AND produto_id = ?");
  if (tx.rawUpdate(sql, {armazemId, produtoId}) > 0) return true;
  if (!criar) return false;
  // a new balance row belongs to its warehouse's store and company, whatever the movement says
  travarArmazem(tx, armazemId);
  const DbRows a =
      tx.rawQuery(QStringLiteral("SELECT empresa_id, filial_id FROM armazens WHERE id = ? LIMIT 1"), {armazemId});
  if (a.isEmpty())
    throw AppException(QStringLiteral("Armazém não encontrado para a movimentação de estoque: ") + armazemId);
  // made at zero and then moved like any other: the unique key lets the row another terminal
  // inserts at the same moment stand, and this insert does nothing
  tx.insert(QStringLiteral("armazem_estoque_saldos"),
            {{QStringLiteral("id"), UuidUtil::v7()},
             {QStringLiteral("empresa_id"),
              mesTextoOu(a.first().value(QStringLiteral("empresa_id")), QStringLiteral("empresa-principal"))},
             {QStringLiteral("filial_id"), mesTextoOu(a.first().value(QStringLiteral("filial_id")),
                                                      filialDoMovimento.value_or(QStringLiteral("filial-matriz")))},
             {QStringLiteral("armazem_id"), armazemId},
             {QStringLiteral("produto_id"), produtoId},
             {QStringLiteral("quantidade"), 0.0},
             {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())}},
            ConflictAlgorithm::Ignore);
  return tx.rawUpdate(sql, {armazemId, produtoId}) > 0;
}

void travarSaldosDoArmazem(DatabaseExecutor& tx, const QString& armazemId) {
  QStringList produtos;
  for (const DbRow& r :
       tx.rawQuery(QStringLiteral("SELECT produto_id FROM armazem_estoque_saldos WHERE armazem_id = ?"), {armazemId}))
    produtos << r.value(QStringLiteral("produto_id")).toString();
  // sorted here, not by the engine: a server's collation orders ids unlike the writers do
  std::sort(produtos.begin(), produtos.end());
  produtos.removeDuplicates();
  for (const QString& p : produtos) travarSaldo(tx, armazemId, p, false);
}

namespace {

double registrarEm(DatabaseExecutor& tx, OutboxPort& outbox, const MovimentacaoEstoqueModel& mov,
                   const QString& agoraIso, TotalDoProduto total, Autor autor, Vivos vivos, bool lerSaldo) {
  if (!std::isfinite(mov.quantidade))
    throw AppException(QStringLiteral("A quantidade da movimentação de estoque é inválida."));
  // no new goods of a deleted product, nor in a deleted warehouse (a row of another terminal was
  // judged where it was written); undoing what one already holds (a sale cancelled, a return, a
  // reversal) stays possible
  const bool desfaz = mov.tipo == TipoMovimentacaoEstoque::CANCELAMENTO_VENDA ||
                      mov.origemTipo.value_or(QString()) == OrigemMovimentacao::kEstorno ||
                      mov.origemTipo.value_or(QString()) == OrigemMovimentacao::kDevolucao ||
                      mov.origemTipo.value_or(QString()) == OrigemMovimentacao::kCancelamentoVenda;
  const bool exigeVivos = autor == Autor::sessao && !desfaz;
  if (exigeVivos && vivos.produto) RegistroVivo::exigir(tx, RegistroVivo::Tipo::produto, mov.produtoId);
  // The product's figure moves only while it is live, judged by the update on the row's newest
  // version: a deletion committed after the writer read the product is seen here, one made at the
  // same moment waits for this transaction (the update holds the row to its end).
  const bool soVivo =
      exigeVivos && ColunasConhecidas::de(tx, QStringLiteral("produtos")).contains(QStringLiteral("deletado_em"));
  const auto moverTotal = [&](double delta) {
    const QString sql =
        QStringLiteral("UPDATE produtos SET estoque = COALESCE(estoque, 0) + ?, atualizado_em = ? WHERE id = ?") +
        (soVivo ? QStringLiteral(" AND deletado_em IS NULL") : QString());
    if (tx.rawUpdate(sql, {delta, agoraIso, mov.produtoId}) == 0 && soVivo)
      RegistroVivo::exigir(tx, RegistroVivo::Tipo::produto, mov.produtoId);
  };
  // a count made here sets the balance and records the one it found; a count that arrives with
  // that figure moves the balance by its difference, so every terminal applies the same change
  // in whatever order the movements reach it (one of an older release, without it, only sets)
  const bool define = mov.defineSaldo() && !mov.saldoAnterior;
  const double diferencaRecebida =
      mov.defineSaldo() && mov.saldoAnterior ? mov.quantidade - *mov.saldoAnterior : mov.quantidade;
  if (!std::isfinite(diferencaRecebida))
    throw AppException(QStringLiteral("O saldo anterior da contagem de estoque é inválido."));
  MovimentacaoEstoqueModel gravado = mov;
  double resultado = 0.0;
  if (mov.armazemId && !mov.armazemId->isEmpty()) {
    const QString& armazem = *mov.armazemId;
    // the balance row is held first (then the product's), so the balance read is the one the
    // change applies to, on every engine
    double variacao = diferencaRecebida;
    // read with the balance row held (a new one holds the warehouse): a deletion of it at the
    // same moment waits on that row, and then counts these goods or is seen here
    const auto vivo = [&] {
      if (exigeVivos && vivos.armazem) RegistroVivo::exigir(tx, RegistroVivo::Tipo::armazem, armazem);
    };
    if (define) {
      travarSaldo(tx, armazem, mov.produtoId, true, mov.filialId);
      vivo();
      const double antes = saldo(tx, armazem, mov.produtoId);
      variacao = mov.quantidade - antes;
      gravado.saldoAnterior = antes;
      tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = ?, atualizado_em = ? WHERE "
                                  "armazem_id = ? AND produto_id = ?"),
                   {mov.quantidade, agoraIso, armazem, mov.produtoId});
      resultado = mov.quantidade;
    } else {
      // the move itself holds the row; one missing is made at zero first and then moved
      const QString mover = QStringLiteral(
          "UPDATE armazem_estoque_saldos SET quantidade = quantidade + ?, atualizado_em = ? WHERE armazem_id = ? AND "
          "produto_id = ?");
      const QVariantList args{variacao, agoraIso, armazem, mov.produtoId};
      if (tx.rawUpdate(mover, args) == 0 && travarSaldo(tx, armazem, mov.produtoId, true, mov.filialId))
        tx.rawUpdate(mover, args);
      vivo();
      if (lerSaldo) resultado = saldo(tx, armazem, mov.produtoId);
    }
    switch (total) {
      case TotalDoProduto::mesmaVariacao:
        moverTotal(variacao);
        break;
      case TotalDoProduto::somaDosSaldos:
        // the product's row is held before the sum is read: a movement of another warehouse
        // that committed meanwhile is in it
        tx.rawUpdate(QStringLiteral("UPDATE produtos SET atualizado_em = ? WHERE id = ?"), {agoraIso, mov.produtoId});
        tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = (SELECT COALESCE(SUM(s.quantidade), 0.0) FROM "
                                    "armazem_estoque_saldos s WHERE s.produto_id = ?), atualizado_em = ? WHERE id = ?"),
                     {mov.produtoId, agoraIso, mov.produtoId});
        break;
      case TotalDoProduto::inalterado:
        break;
    }
  } else if (total != TotalDoProduto::inalterado) {
    if (define) {
      // the product's row is held by the update before its figure is read
      tx.rawUpdate(QStringLiteral("UPDATE produtos SET atualizado_em = ? WHERE id = ?"), {agoraIso, mov.produtoId});
      gravado.saldoAnterior = mesRealDe(
          tx.rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {mov.produtoId}), "estoque");
      tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = ?, atualizado_em = ? WHERE id = ?"),
                   {mov.quantidade, agoraIso, mov.produtoId});
    } else {
      moverTotal(diferencaRecebida);
    }
    if (lerSaldo)
      resultado = mesRealDe(tx.rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {mov.produtoId}),
                            "estoque");
  }
  QVariantMap row = gravado.toMap();
  if (autor == Autor::sessao && mov.usuarioId.value_or(QString()).trimmed().isEmpty()) {
    const std::optional<QString> operador = AuditContext::current().usuarioId();
    if (operador && !operador->trimmed().isEmpty()) row.insert(QStringLiteral("usuario_id"), *operador);
  }
  tx.insert(QStringLiteral("movimentacoes_estoque"), row);
  outbox.adicionarOutbox(tx, QStringLiteral("movimentacoes_estoque"), mov.id, QStringLiteral("INSERT"), row, 1);
  return resultado;
}

}  // namespace

double registrar(DatabaseExecutor& tx, OutboxPort& outbox, const MovimentacaoEstoqueModel& mov, const QString& agoraIso,
                 TotalDoProduto total, Autor autor, Vivos vivos) {
  return registrarEm(tx, outbox, mov, agoraIso, total, autor, vivos, true);
}

void lancar(DatabaseExecutor& tx, OutboxPort& outbox, const MovimentacaoEstoqueModel& mov, const QString& agoraIso,
            TotalDoProduto total, Autor autor, Vivos vivos) {
  registrarEm(tx, outbox, mov, agoraIso, total, autor, vivos, false);
}

void semearSaldo(DatabaseExecutor& tx, const QString& armazemId, const QString& produtoId, double quantidade,
                 const QString& agoraIso) {
  travarArmazem(tx, armazemId);
  const DbRows a =
      tx.rawQuery(QStringLiteral("SELECT empresa_id, filial_id FROM armazens WHERE id = ? LIMIT 1"), {armazemId});
  if (a.isEmpty()) return;
  tx.insert(QStringLiteral("armazem_estoque_saldos"),
            {{QStringLiteral("id"), UuidUtil::v7()},
             {QStringLiteral("empresa_id"),
              mesTextoOu(a.first().value(QStringLiteral("empresa_id")), QStringLiteral("empresa-principal"))},
             {QStringLiteral("filial_id"),
              mesTextoOu(a.first().value(QStringLiteral("filial_id")), QStringLiteral("filial-matriz"))},
             {QStringLiteral("armazem_id"), armazemId},
             {QStringLiteral("produto_id"), produtoId},
             {QStringLiteral("quantidade"), std::isfinite(quantidade) ? quantidade : 0.0},
             {QStringLiteral("atualizado_em"), agoraIso}},
            ConflictAlgorithm::Ignore);
}

std::optional<RecusaEstorno> recusaEstorno(DatabaseExecutor& tx, const MovimentacaoEstoqueModel& mov) {
  using T = TipoMovimentacaoEstoque;
  const QString origem = mov.origemTipo.value_or(QString()).trimmed().toUpper();
  if (mov.vendaId && !mov.vendaId->trimmed().isEmpty())
    return RecusaEstorno{
        QStringLiteral("VENDA"),
        QStringLiteral("Esta movimentação de estoque foi gerada pela Venda #") + *mov.vendaId +
            QStringLiteral(". Não é permitido estornar ou excluir movimentações originadas por vendas diretamente no "
                           "Estoque. O estorno de estoque deve ser efetuado através do cancelamento da venda de "
                           "origem.")};
  const bool tipoConhecido = !mov.tipoRecebido;
  if (tipoConhecido && (mov.tipo == T::VENDA || mov.tipo == T::CANCELAMENTO_VENDA || mov.tipo == T::RECEBIMENTO_COMPRA))
    return RecusaEstorno{QStringLiteral("AUTOMATICA"),
                         QStringLiteral("Movimentações de estoque automáticas (") +
                             MovimentacaoEstoqueModel::label(mov.tipo) +
                             QStringLiteral(") não podem ser revertidas diretamente no Estoque. A reversão deve "
                                            "ocorrer a partir do documento originário.")};
  if (origem == OrigemMovimentacao::kEstorno)
    return RecusaEstorno{QStringLiteral("ESTORNO"),
                         QStringLiteral("Esta movimentação já é um estorno e não pode ser estornada.")};
  if (origem == OrigemMovimentacao::kTransferencia)
    return RecusaEstorno{QStringLiteral("TRANSFERENCIA"),
                         QStringLiteral("Movimentações de transferência entre armazéns não podem ser estornadas. "
                                        "Para desfazê-la, transfira o produto de volta ao armazém de origem.")};
  if (tipoConhecido && mov.tipo == T::AJUSTE)
    return RecusaEstorno{QStringLiteral("AJUSTE"),
                         QStringLiteral("Um acerto de saldo (inventário) não pode ser estornado, pois o saldo "
                                        "anterior não é conhecido. Para corrigir o saldo, faça uma nova contagem "
                                        "de inventário.")};
  if (origem == OrigemMovimentacao::kAjusteEstoque ||
      (tipoConhecido && mov.tipo != T::ENTRADA && mov.tipo != T::SAIDA && mov.tipo != T::AVARIA))
    return RecusaEstorno{QStringLiteral("AJUSTE_ESTOQUE"),
                         QStringLiteral("Movimentações do registro de ajustes e perdas (") +
                             MovimentacaoEstoqueModel::label(mov.tipo) +
                             QStringLiteral(") não podem ser estornadas diretamente no Estoque. Registre um novo "
                                            "ajuste para corrigir o saldo.")};
  if (tipoConhecido && mov.tipo == T::AVARIA)
    return RecusaEstorno{QStringLiteral("AVARIA"),
                         QStringLiteral("Movimentações de avaria não podem ser estornadas no Estoque.")};
  if (origem == OrigemMovimentacao::kCadastroProduto)
    return RecusaEstorno{QStringLiteral("ESTOQUE_INICIAL"),
                         QStringLiteral("O estoque inicial do cadastro do produto não pode ser estornado. Para "
                                        "corrigir o saldo, faça uma contagem de inventário.")};
  if (mov.tipoRecebido)
    return RecusaEstorno{QStringLiteral("TIPO_DESCONHECIDO"),
                         QStringLiteral("Somente entradas e baixas manuais podem ser estornadas.")};
  if (!origem.isEmpty() && origem != OrigemMovimentacao::kManual)
    return RecusaEstorno{QStringLiteral("NAO_MANUAL"),
                         QStringLiteral("Somente entradas e baixas manuais podem ser estornadas.")};
  const DbRows estorno = tx.rawQuery(QStringLiteral("SELECT id FROM movimentacoes_estoque WHERE origem_id = ? AND "
                                                    "origem_tipo = ? LIMIT 1"),
                                     {mov.id, OrigemMovimentacao::kEstorno});
  if (!estorno.isEmpty())
    return RecusaEstorno{QStringLiteral("JA_ESTORNADA"), QStringLiteral("Esta movimentação já foi estornada.")};
  return std::nullopt;
}

}  // namespace MovimentacaoEstoqueRepository
