#include "repositories/pedido_compra_recebimento_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/date_formatter.h"
#include "core/utils/mask_utils.h"
#include "models/leitura_linha.h"
#include "models/movimentacao_estoque_model.h"
#include "repositories/compras_outbox.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/nota_entrada_unica.h"
#include "repositories/produto_repository.h"

namespace {

const QString kTabelaRecebimentos = QStringLiteral("pedido_compra_recebimentos");
const QString kTabelaItensRecebidos = QStringLiteral("pedido_compra_recebimento_itens");

double realRecebimento(const DbRow& r, const char* coluna) {
  const QVariant v = r.value(QString::fromLatin1(coluna));
  return LeituraLinha::presente(v) ? v.toDouble() : 0.0;
}

QString filialDoRecebimento(const std::optional<QString>& filialId) {
  if (filialId && !filialId->trimmed().isEmpty()) return filialId->trimmed();
  const auto atual = AuditContext::current().filialId();
  if (atual && !atual->trimmed().isEmpty()) return atual->trimmed();
  return QStringLiteral("filial-matriz");
}

// One invoice enters stock once: a key already received against an order, or posted by the
// final entry of an imported note, is refused. A receipt without a key is not looked up.
void recusarChaveJaRecebida(DatabaseExecutor& tx, const PedidoCompraRecebimentoModel& r) {
  const QString chave = r.chaveAcessoNfe.value_or(QString()).trimmed();
  if (chave.isEmpty()) return;
  // the key is taken first; the reads below find the receipts and entries pulled from other
  // terminals, and those written before the key was kept
  const bool recebida =
      !NotaEntradaUnica::reservar(tx, chave, OrigemMovimentacao::kRecebimentoPedidoCompra, r.id) ||
      !tx.rawQuery(QStringLiteral("SELECT id FROM pedido_compra_recebimentos WHERE chave_acesso_nfe = ? AND id <> ? "
                                  "LIMIT 1"),
                   {chave, r.id})
           .isEmpty() ||
      !tx.rawQuery(QStringLiteral("SELECT id FROM pre_entradas WHERE chave_nfe = ? AND status IN "
                                  "('ENTRADA_CONCLUIDA', 'PROCESSADA') LIMIT 1"),
                   {chave})
           .isEmpty();
  if (recebida) throw AppException(QStringLiteral("Esta nota fiscal já deu entrada no estoque."));
}

// The same delivery by what names it (the key, else the issuer's CNPJ, model, series and
// number, however typed): a note of the issuer that entered stock (imported, naming the order or
// not), or a receipt of another order, brought these goods already. A second receipt of this
// same order under the number is the order's own affair (what each line awaits judges it).
void recusarNumeroJaRecebido(DatabaseExecutor& tx, const PedidoCompraRecebimentoModel& r) {
  const QString numero = r.numeroNotaFiscal.value_or(QString()).trimmed();
  const DbRows pedido =
      tx.rawQuery(QStringLiteral("SELECT fornecedor_id FROM pedidos_compra WHERE id = ?"), {r.pedidoId});
  if (pedido.isEmpty()) return;
  const QString emitente =
      NotaEntradaUnica::emitenteDoFornecedor(tx, pedido.first().value(QStringLiteral("fornecedor_id")).toString());
  const NotaEntradaUnica::Identidade esta =
      NotaEntradaUnica::identidade(emitente, numero, {}, r.chaveAcessoNfe.value_or(QString()));
  if (!esta.valida()) return;
  // taken first: the note's entry of the same number at this moment waits here, and the reads
  // below find what it wrote
  (void)NotaEntradaUnica::reservar(tx, NotaEntradaUnica::chaveDoNumero(esta),
                                   OrigemMovimentacao::kRecebimentoPedidoCompra, r.id);
  for (const NotaEntradaUnica::Entrega& e : NotaEntradaUnica::entregasDoEmitente(tx, esta)) {
    if (e.id == r.id || (e.recebimento && e.pedidoId == r.pedidoId)) continue;
    const NotaEntradaUnica::Encontro encontro = NotaEntradaUnica::comparar(esta, e.identidade);
    if (encontro == NotaEntradaUnica::Encontro::outra) continue;
    QString recusa = e.recebimento
                         ? QStringLiteral(
                               "A nota fiscal %1 deste fornecedor já foi recebida no pedido de compra %2: a mesma "
                               "entrega não entra no estoque duas vezes. Nada foi gravado.")
                               .arg(numero, e.numeroPedido)
                         : QStringLiteral(
                               "A nota fiscal %1 deste fornecedor já deu entrada no estoque pela entrada da NF-e "
                               "importada: a mesma entrega não entra duas vezes. Nada foi gravado; confira a entrada "
                               "da nota.")
                               .arg(numero);
    // one of the two was told without its series: another series of the number is another note
    if (encontro == NotaEntradaUnica::Encontro::talvez)
      recusa += QStringLiteral(
                    "\n\nSe esta é outra nota do mesmo número, de outra série, informe a série junto ao número "
                    "(por exemplo, %1-2 para a série 2) ou a chave de acesso da nota e confirme de novo.")
                    .arg(esta.numero);
    throw AppException(recusa, PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou);
  }
}

// Each line against what it still awaits as stored (ordered minus what the receipts already
// brought), with the order's row held: beyond it only when the user said the supplier really
// sent more.
void recusarAlemDoPendente(DatabaseExecutor& tx, const QList<PedidoCompraRecebimentoItemModel>& itens, bool aceito) {
  if (aceito) return;
  QStringList alem;
  for (const PedidoCompraRecebimentoItemModel& item : itens) {
    if (!(item.quantidadeRecebida > 0)) continue;
    const DbRows l = tx.rawQuery(QStringLiteral("SELECT descricao_produto, quantidade_pedida, quantidade_recebida, "
                                                "status_item FROM pedido_compra_itens WHERE id = ?"),
                                 {item.pedidoItemId});
    if (l.isEmpty()) throw AppException(QStringLiteral("Um item recebido não pertence mais ao pedido de compra."));
    // a line whose rest was closed awaits nothing
    const double pendente =
        l.first().value(QStringLiteral("status_item")).toString() == StatusItemPedidoCompra::kCancelado
            ? 0.0
            : std::max(0.0, realRecebimento(l.first(), "quantidade_pedida") -
                                realRecebimento(l.first(), "quantidade_recebida"));
    if (item.quantidadeRecebida > pendente + 1e-9)
      alem << QStringLiteral("%1: recebidos %2, pendentes %3")
                  .arg(l.first().value(QStringLiteral("descricao_produto")).toString(),
                       MaskUtils::formatarQuantidade(item.quantidadeRecebida, 3, true),
                       MaskUtils::formatarQuantidade(pendente, 3, true));
  }
  if (!alem.isEmpty())
    throw AppException(QStringLiteral("A quantidade recebida passa do que o pedido ainda aguarda (outro recebimento "
                                      "pode ter sido feito enquanto esta tela estava aberta):\n") +
                           alem.join(QLatin1Char('\n')),
                       PedidoCompraRecebimentoRepository::kCodigoAlemDoPendente);
}

// The key however it was typed (grouped, dotted, in the number's field) kept in its one form and
// in its own column, where it is reserved and where the note's entry looks for it.
PedidoCompraRecebimentoModel comChaveNaForma(const PedidoCompraRecebimentoModel& digitado) {
  PedidoCompraRecebimentoModel r = digitado;
  const QString numero = r.numeroNotaFiscal.value_or(QString());
  const QString chave = r.chaveAcessoNfe.value_or(QString());
  const std::optional<ChaveAcesso> k = NotaEntradaUnica::chaveDigitada(numero, chave);
  if (!k) return r;
  const bool chaveNoNumero = !ChaveAcesso::ler(chave);
  if (chaveNoNumero && !chave.trimmed().isEmpty()) return r;
  // the number's field held the key, or was left empty: the number is the key's
  if (chaveNoNumero || numero.trimmed().isEmpty())
    r.numeroNotaFiscal = NotaEntradaUnica::identidade({}, {}, {}, k->texto()).numero;
  r.chaveAcessoNfe = k->texto();
  return r;
}

}  // namespace

PedidoCompraRecebimentoRepository::PedidoCompraRecebimentoRepository(OutboxPort& outbox) : outbox_(outbox) {}
PedidoCompraRecebimentoRepository::PedidoCompraRecebimentoRepository(std::shared_ptr<Database> database,
                                                                     OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> PedidoCompraRecebimentoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<PedidoCompraRecebimentoModel> PedidoCompraRecebimentoRepository::getRecebimentosPorPedido(
    const QString& pedidoId) const {
  QList<PedidoCompraRecebimentoModel> out;
  for (const DbRow& r : db()->rawQuery(QStringLiteral("SELECT * FROM pedido_compra_recebimentos WHERE pedido_id = ? "
                                                      "ORDER BY data_recebimento DESC, id DESC"),
                                       {pedidoId}))
    out << PedidoCompraRecebimentoModel::fromMap(r);
  return out;
}

bool PedidoCompraRecebimentoRepository::registrarRecebimento(const QList<PedidoCompraRecebimentoItemModel>& itens,
                                                             const PedidoCompraModel& pedido,
                                                             const PedidoCompraRecebimentoModel& digitado,
                                                             const std::optional<QString>& filialId,
                                                             bool alemDoPendenteAceito) const {
  const PedidoCompraRecebimentoModel recebimento = comChaveNaForma(digitado);
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  const QString filial = filialDoRecebimento(filialId);
  QString motivo = QStringLiteral("Recebimento de Pedido de Compra ") + pedido.numeroPedido;
  if (recebimento.numeroNotaFiscal && !recebimento.numeroNotaFiscal->isEmpty())
    motivo += QStringLiteral(" NF: ") + *recebimento.numeroNotaFiscal;
  motivo = motivo.trimmed();
  // the note, its key and every received line within bounds before anything is written
  LimitesRetaguarda::validarLinha(*db(), kTabelaRecebimentos, recebimento.toMap());
  for (const PedidoCompraRecebimentoItemModel& item : itens)
    LimitesRetaguarda::validarLinha(*db(), kTabelaItensRecebidos, item.toMap());
  LimitesRetaguarda::validarTextos(*db(), QStringLiteral("movimentacoes_estoque"),
                                   {{QStringLiteral("motivo"), motivo, QStringLiteral("O motivo")}});
  db()->transaction([&](DatabaseTransaction& tx) {
    recusarChaveJaRecebida(tx, recebimento);
    recusarNumeroJaRecebido(tx, recebimento);
    // then the order's row (key, then order, as the note's final entry takes them): receipts of
    // one order at once take their turns, and what is pending is read from lines no other
    // receipt is still changing
    tx.rawUpdate(QStringLiteral("UPDATE pedidos_compra SET atualizado_em = atualizado_em WHERE id = ?"), {pedido.id});
    const DbRows guardado = tx.rawQuery(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = ?"), {pedido.id});
    if (guardado.isEmpty()) throw AppException(QStringLiteral("Pedido de compra não encontrado."));
    const QString statusAtual = guardado.first().value(QStringLiteral("status")).toString();
    if (statusAtual == StatusPedidoCompra::kCancelado)
      throw AppException(
          QStringLiteral("Este pedido de compra foi cancelado: não é possível receber mercadorias nele."));
    if (statusAtual == StatusPedidoCompra::kRascunho)
      throw AppException(
          QStringLiteral("Este pedido de compra ainda é um rascunho: envie-o ao fornecedor antes de "
                         "receber mercadorias nele."));
    recusarAlemDoPendente(tx, itens, alemDoPendenteAceito);
    tx.insert(kTabelaRecebimentos, recebimento.toMap(), ConflictAlgorithm::Upsert);
    ComprasOutbox::enfileirar(tx, outbox_, kTabelaRecebimentos, recebimento.id, QStringLiteral("INSERT"));
    const std::optional<QString> armazem = MovimentacaoEstoqueRepository::armazemDaFilial(tx, filial);
    for (const PedidoCompraRecebimentoItemModel& item : itens) {
      if (!(item.quantidadeRecebida > 0)) continue;
      tx.insert(kTabelaItensRecebidos, item.toMap(), ConflictAlgorithm::Upsert);
      ComprasOutbox::enfileirar(tx, outbox_, kTabelaItensRecebidos, item.id, QStringLiteral("INSERT"));

      // the receipt added to the line where it is stored, never a figure read and written back: of
      // two receipts at once the second adds to what the first left. The status comes first: one
      // engine reads the columns already set by the assignments before it.
      // A line whose rest was closed stays closed.
      if (tx.rawUpdate(QStringLiteral("UPDATE pedido_compra_itens SET status_item = CASE WHEN status_item = ? THEN "
                                      "status_item WHEN COALESCE(quantidade_recebida, 0) + ? >= "
                                      "COALESCE(quantidade_pedida, 0) THEN ? WHEN COALESCE(quantidade_recebida, 0) + ? "
                                      "> 0 THEN ? ELSE ? END, quantidade_recebida = COALESCE(quantidade_recebida, 0) + "
                                      "? WHERE id = ?"),
                       {StatusItemPedidoCompra::kCancelado, item.quantidadeRecebida, StatusItemPedidoCompra::kRecebido,
                        item.quantidadeRecebida, StatusItemPedidoCompra::kRecebidoParcial,
                        StatusItemPedidoCompra::kPendente, item.quantidadeRecebida, item.pedidoItemId}) > 0)
        ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pedido_compra_itens"), item.pedidoItemId,
                                  QStringLiteral("UPDATE"));

      if (tx.rawQuery(QStringLiteral("SELECT id FROM produtos WHERE id = ? LIMIT 1"), {item.produtoId}).isEmpty())
        continue;
      // cost, batch and expiry are the product's own; the stock moves only through the writer
      QStringList sets{QStringLiteral("atualizado_em = ?")};
      QVariantList args{agora};
      if (item.atualizarCustoProduto && item.precoCustoAplicadoCentavos > 0) {
        sets << QStringLiteral("preco_custo_centavos = ?");
        args << item.precoCustoAplicadoCentavos;
      }
      if (item.lote && !item.lote->trimmed().isEmpty()) {
        sets << QStringLiteral("lote = ?");
        args << item.lote->trimmed();
      }
      if (item.dataValidade && item.dataValidade->isValid()) {
        sets << QStringLiteral("data_validade = ?");
        args << DateFormatter::toIsoString(*item.dataValidade);
      }
      args << item.produtoId;
      tx.rawUpdate(
          QStringLiteral("UPDATE produtos SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
          args);
      ProdutoRepository::enfileirarAlteracao(tx, outbox_, item.produtoId);

      MovimentacaoEstoqueModel mov;
      mov.produtoId = item.produtoId;
      mov.tipo = TipoMovimentacaoEstoque::RECEBIMENTO_COMPRA;
      mov.quantidade = item.quantidadeRecebida;
      mov.motivo = motivo;
      mov.filialId = filial;
      mov.armazemId = armazem;
      mov.origemTipo = OrigemMovimentacao::kRecebimentoPedidoCompra;
      mov.origemId = recebimento.id;
      mov.dataHora = recebimento.dataRecebimento;
      MovimentacaoEstoqueRepository::registrar(tx, outbox_, mov, agora);
    }

    bool todos = true, algum = false;
    const DbRows linhas = tx.rawQuery(QStringLiteral("SELECT quantidade_pedida, quantidade_recebida, status_item FROM "
                                                     "pedido_compra_itens WHERE pedido_id = ?"),
                                      {pedido.id});
    for (const DbRow& l : linhas) {
      const double recebida = realRecebimento(l, "quantidade_recebida");
      // a line whose rest was closed awaits nothing more
      if (recebida < realRecebimento(l, "quantidade_pedida") &&
          l.value(QStringLiteral("status_item")).toString() != StatusItemPedidoCompra::kCancelado)
        todos = false;
      if (recebida > 0) algum = true;
    }
    const QString status = todos && !linhas.isEmpty() ? StatusPedidoCompra::kRecebido
                           : algum                    ? StatusPedidoCompra::kParcialmenteRecebido
                                                      : statusAtual;
    if (status == statusAtual)
      tx.rawUpdate(QStringLiteral("UPDATE pedidos_compra SET atualizado_em = ? WHERE id = ?"), {agora, pedido.id});
    else
      MovimentosStatus::mover(tx, QStringLiteral("pedidos_compra"), QStringLiteral("status"), pedido.id, statusAtual,
                              status, {{QStringLiteral("atualizado_em"), agora}},
                              QStringLiteral("O pedido de compra mudou em outro terminal durante o recebimento."));
    ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pedidos_compra"), pedido.id, QStringLiteral("UPDATE"));
  });
  return true;
}
