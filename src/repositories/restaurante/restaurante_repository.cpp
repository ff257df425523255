/*
 * Keeps a restaurant's tables, comandas, orders and order lines in step with each other in the
 * database, for the one company given at construction. An order counts as open while its status is
 * neither ENTREGUE nor CANCELADO, and that test decides whether a table is taken and whether an
 * account can close. Writers work inside a transaction: they hold the account's row with a write
 * that changes nothing, read under it, change lines, orders and account, and queue the changed
 * rows in the outbox through the same transaction. Status changes are conditional on the status
 * just read, so the count of rows changed tells whether another terminal came first. The list
 * queries write nothing and work out their live figures from the open orders.
 */
#include "repositories/restaurante/restaurante_repository.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/numeracao_documentos.h"
#include "repositories/pagamento_transacao_repository.h"

namespace {

// A dish cancelled after it was sent, or a table freed with nothing to charge, leaves its trail
// with the user in the same transaction as the change.
void rrAuditar(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QVariantMap& antes,
               const QString& entidade) {
  // The state after the change is read back here, so the call has to come after the update;
  // `antes` must have been read before it. The table name goes into the SQL as text, so pass one
  // of the constants below and never outside input.
  const DbRows depois = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
  AuditService::instance().logUpdate(depois.isEmpty() ? QVariantMap() : depois.first(), antes, id, entidade, &tx);
}

const QString kRrMesas = QStringLiteral("restaurante_mesas");
const QString kRrPedidos = QStringLiteral("restaurante_pedidos");
const QString kRrItens = QStringLiteral("restaurante_pedido_itens");
const QString kRrAdicionais = QStringLiteral("restaurante_pedido_item_adicionais");
const QString kRrComandas = QStringLiteral("restaurante_comandas");

QString rrNomePedido(StatusPedido s) { return StatusPedidoExt::nome(s); }

// A company's order numbers (the kitchen's and the loose accounts') are one series.
QString rrSerieDosPedidos(const QString& empresaId) { return QStringLiteral("restaurante_pedido:") + empresaId; }

// The highest number on the company's orders, or 0 when it has none. MAX over no rows still
// returns one row holding null, hence the null test beside the empty one. Text that is not a
// number throws, because 0 would pass for a company without orders.
qint64 rrMaiorNumeroPedido(DatabaseExecutor& db, const QString& empresaId) {
  const DbRows r = db.rawQuery(
      QStringLiteral("SELECT MAX(numero_pedido) AS maior FROM restaurante_pedidos WHERE empresa_id = ?"), {empresaId});
  const QVariant v = r.isEmpty() ? QVariant() : r.first().value(QStringLiteral("maior"));
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  const qint64 maior = v.toLongLong(&ok);
  if (!ok) throw AppException(QStringLiteral("Número de pedido não numérico: \"%1\".").arg(v.toString()));
  return maior;
}
QString rrNomeItem(StatusProducaoItem s) { return StatusProducaoItemExt::nome(s); }

// Both texts are thrown when a conditional status change does not go through, so the callback is
// left before anything further is written.
const QString kRrMesaMudou = QStringLiteral("A mesa mudou em outro terminal. Abra-a novamente.");
const QString kRrContaMudou = QStringLiteral("A conta da mesa mudou em outro terminal. Confira e tente de novo.");

// An open order leaves its state (read on the row held) for a closing one, only over that state:
// false when it was closed meanwhile.
bool rrEncerrarPedido(DatabaseExecutor& tx, const QString& pedidoId, const QString& lido, StatusPedido para,
                      const QString& agora) {
  // recusa returns a reason when the move is not allowed and nothing when it is, so a result that
  // tests true means refused.
  if (MovimentosStatus::recusa(QStringLiteral("restaurante_pedidos"), QStringLiteral("status"), lido,
                               rrNomePedido(para)))
    return false;
  // The status in the WHERE is what notices another terminal: if the row moved after `lido` was
  // read, no row matches, the count is 0 and the caller gets false. Callers queue the order only
  // on true.
  return tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedidos SET status = ?, atualizado_em = ? WHERE id = ? AND "
                                     "status = ?"),
                      {rrNomePedido(para), agora, pedidoId, lido}) == 1;
}

// The charges standing on an order's account that were made on it. While one stands the order
// stays open with its dishes cancelled: the party is still seated, its table (or comanda) stays
// taken, and its next orders are received with that money counted.
QList<PagamentoTransacaoRepository::CobrancaDePe> rrCobrancasDoPedido(DatabaseExecutor& tx, const QString& pedidoId,
                                                                      const QVariant& mesa, const QVariant& comanda) {
  // Gathers from both accounts an order can hang on, its mesa and its comanda. One charge may list
  // several orders, so a caller that walks many orders can meet the same charge again and has to
  // count it by id, as encerrarSemCobranca does.
  QList<PagamentoTransacaoRepository::CobrancaDePe> out;
  const auto ler = [&](const QString& tipo, const QVariant& id) {
    // An order may lack a mesa or a comanda, and callers pass that as null or as empty text.
    // Either way there is no account to look up.
    if (id.isNull() || id.toString().isEmpty()) return;
    // A charge on the account counts only if it lists this order; one made for the account's other
    // orders does not keep this one open.
    for (const auto& c : PagamentoTransacaoRepository::cobrancasDePe(tx, tipo, id.toString()))
      if (c.pedidos.contains(pedidoId)) out << c;
  };
  ler(ContaDaCobranca::kMesa, mesa);
  ler(ContaDaCobranca::kComanda, comanda);
  return out;
}

// Only these names are ever spliced into a statement.
const QSet<QString>& rrTabelasEnfileiraveis() {
  // A table name cannot be a bound parameter, so enfileirar writes it into its SELECT and tests it
  // against this set first. A new table that has to reach the outbox must be added here, or
  // enfileirar throws and its caller's transaction callback ends.
  static const QSet<QString> s = {kRrMesas,
                                  kRrPedidos,
                                  kRrItens,
                                  kRrAdicionais,
                                  kRrComandas,
                                  QStringLiteral("restaurante_ambientes"),
                                  QStringLiteral("restaurante_delivery_detalhes"),
                                  QStringLiteral("produtos")};
  return s;
}

// Runs one query per item, and with no ORDER BY the order of the extras is not fixed.
QList<RestaurantePedidoItemAdicionalModel> rrAdicionaisDoItem(DatabaseExecutor& ex, const QString& itemId) {
  QList<RestaurantePedidoItemAdicionalModel> out;
  for (const DbRow& r : ex.rawQuery(
           QStringLiteral("SELECT * FROM restaurante_pedido_item_adicionais WHERE pedido_item_id = ?"), {itemId}))
    out << RestaurantePedidoItemAdicionalModel::fromMap(r);
  return out;
}

}  // namespace

RestauranteRepository::RestauranteRepository(std::shared_ptr<Database> database, OutboxPort& outbox, QString empresaId)
    : database_(std::move(database)), outbox_(outbox), empresaId_(std::move(empresaId)) {
  // The company id filters the reads and is stamped on new rows, so a blank one is refused before
  // the object can be used. Trimming serves the test only; the id is kept as given.
  if (empresaId_.trimmed().isEmpty())
    throw AppException(QStringLiteral("[RestauranteRepository] Empresa não informada."));
}

// A missing database is resolved at each call and not once at construction, so the object follows
// whatever DatabaseHelper holds at that moment.
std::shared_ptr<Database> RestauranteRepository::database() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// One query brings the tables and three more bring what hangs on them; the results are joined in
// memory by mesa id. The status and totals worked out here go only into the returned models, and
// the stored rows stay as they are.
QList<RestauranteMesaModel> RestauranteRepository::listarMesas(const std::optional<QString>& ambienteId) const {
  auto db = database();
  QString sql = QStringLiteral(
      "SELECT m.*, a.nome AS ambiente_nome FROM restaurante_mesas m LEFT JOIN restaurante_ambientes a ON a.id = "
      "m.ambiente_id WHERE m.empresa_id = ? AND m.ativo = 1");
  QVariantList args{empresaId_};
  // No ambiente and an empty one mean the same: tables of all of them.
  if (ambienteId && !ambienteId->isEmpty()) {
    sql += QStringLiteral(" AND m.ambiente_id = ?");
    args << *ambienteId;
  }
  sql += QStringLiteral(" ORDER BY m.numero ASC");
  const DbRows mesas = db->rawQuery(sql, args);

  // the live figures, summed here: aggregate types differ between engines
  struct Figuras {
    QString garcom;
    QString garcomEm;
    QString abertaEm;
    qint64 consumo = 0;
    int pendentes = 0;
    bool temAberto = false;
  };
  // Keyed by mesa id. A table that no order touches has no entry and later reads as the defaults
  // above: no consumption, nothing pending, no open account.
  QHash<QString, Figuras> figuras;
  const DbRows abertos = db->rawQuery(
      QStringLiteral("SELECT id, mesa_id, garcom_nome, criado_em, total_centavos FROM restaurante_pedidos WHERE "
                     "empresa_id = ? AND mesa_id IS NOT NULL AND status NOT IN (?, ?)"),
      {empresaId_, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO)});
  // what the table owes: its open orders' items that were not cancelled, as the closing sums them
  QHash<QString, qint64> consumoDoPedido;
  // Cancelled lines are left out in the WHERE. An order with lines of 3000 and 1500 cents, the
  // second cancelled, sums to 3000. The detour through double is exact for whole cents up to 2^53.
  for (const DbRow& r :
       db->rawQuery(QStringLiteral("SELECT i.pedido_id AS pedido_id, i.total_centavos AS total_centavos FROM "
                                   "restaurante_pedido_itens i JOIN restaurante_pedidos p ON p.id = i.pedido_id WHERE "
                                   "p.empresa_id = ? AND p.mesa_id IS NOT NULL AND p.status NOT IN (?, ?) AND "
                                   "i.status_producao <> ?"),
                    {empresaId_, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO),
                     rrNomeItem(StatusProducaoItem::CANCELADO)}))
    consumoDoPedido[r.value(QStringLiteral("pedido_id")).toString()] +=
        static_cast<qint64>(r.value(QStringLiteral("total_centavos")).toDouble());
  for (const DbRow& p : abertos) {
    const RestaurantePedidoModel pedido = RestaurantePedidoModel::fromMap(p);
    // The dereference relies on the `mesa_id IS NOT NULL` in the query above. The [] creates the
    // table's entry on its first order.
    Figuras& f = figuras[*pedido.mesaId];
    const QString criado = p.value(QStringLiteral("criado_em")).toString();
    // The account opened with its earliest order, while the waiter shown is the one on its latest.
    // Orders at 19:00 by waiter A and 19:40 by waiter B give an opening at 19:00 and waiter B. The
    // comparison is on text, so criado_em has to keep a format that sorts by time. On equal times
    // the row read last gives the waiter.
    if (!f.temAberto || criado < f.abertaEm) f.abertaEm = criado;
    if (!f.temAberto || criado >= f.garcomEm) {
      f.garcomEm = criado;
      f.garcom = pedido.garcomNome.value_or(QString());
    }
    f.temAberto = true;
    // The delivery fee belongs to the order and not to any line, so it is added once per order:
    // lines of 4500 and a fee of 800 give 5300.
    f.consumo += consumoDoPedido.value(pedido.id) + pedido.taxaEntregaCentavos;
  }
  const DbRows pendentes = db->rawQuery(
      QStringLiteral("SELECT p.mesa_id AS mesa_id FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON "
                     "p.id = i.pedido_id WHERE p.empresa_id = ? AND p.mesa_id IS NOT NULL AND i.status_producao "
                     "IN (?, ?)"),
      {empresaId_, rrNomeItem(StatusProducaoItem::RECEBIDO), rrNomeItem(StatusProducaoItem::EM_PREPARO)});
  // This query looks at the line's status and not at the order's. An entry created here keeps
  // temAberto false, so lines waiting for the kitchen do not by themselves mark a table as taken.
  for (const DbRow& r : pendentes) ++figuras[r.value(QStringLiteral("mesa_id")).toString()].pendentes;

  QList<RestauranteMesaModel> out;
  for (DbRow m : mesas) {
    const Figuras f = figuras.value(m.value(QStringLiteral("id")).toString());
    // what the card shows follows the accounts read here, as every writer does
    m.insert(QStringLiteral("status"),
             StatusMesaExt::nome(situacaoPelasContas(
                 StatusMesaExt::fromString(m.value(QStringLiteral("status")).toString()), f.temAberto)));
    // With no open order the row's own waiter and opening time stay as stored. They also stay when
    // the latest order has no waiter name, in which case only the opening time is replaced.
    if (f.temAberto) {
      if (!f.garcom.isEmpty()) m.insert(QStringLiteral("garcom_atual"), f.garcom);
      m.insert(QStringLiteral("aberta_em"), f.abertaEm);
    }
    m.insert(QStringLiteral("total_consumo_centavos"), f.consumo);
    m.insert(QStringLiteral("total_itens_pendentes"), f.pendentes);
    out << RestauranteMesaModel::fromMap(m);
  }
  return out;
}

QList<RestauranteAmbienteModel> RestauranteRepository::listarAmbientes() const {
  QList<RestauranteAmbienteModel> out;
  for (const DbRow& r : database()->rawQuery(QStringLiteral("SELECT * FROM restaurante_ambientes WHERE empresa_id = "
                                                            "? AND ativo = 1 ORDER BY ordem ASC, nome ASC"),
                                             {empresaId_}))
    out << RestauranteAmbienteModel::fromMap(r);
  return out;
}

// Takes any executor, so the same read serves the lists outside a transaction and the closings
// inside one, where it must see the lines that transaction has just changed. Each item costs one
// more query for its extras.
QList<RestaurantePedidoItemModel> RestauranteRepository::carregarItensDoPedido(DatabaseExecutor& ex,
                                                                               const QString& pedidoId) {
  QList<RestaurantePedidoItemModel> out;
  // the order of insertion: ids are time-ordered, and criado_em may repeat
  for (const DbRow& r :
       ex.rawQuery(QStringLiteral("SELECT * FROM restaurante_pedido_itens WHERE pedido_id = ? ORDER BY criado_em, id"),
                   {pedidoId}))
    out << RestaurantePedidoItemModel::fromMap(r, rrAdicionaisDoItem(ex, r.value(QStringLiteral("id")).toString()));
  return out;
}

// Holds an account by writing a column onto itself: no value changes, but the update makes other
// terminals' writers to that row wait until this transaction ends. It therefore has to run before
// the reads it protects. An id with no row matches nothing and raises no error, so callers that
// need the row must look for it themselves.
void RestauranteRepository::segurarConta(DatabaseTransaction& tx, const QString& coluna, const QString& id) {
  if (coluna == QLatin1String("mesa_id"))
    tx.rawUpdate(QStringLiteral("UPDATE restaurante_mesas SET status = status WHERE id = ?"), {id});
  else if (coluna == QLatin1String("comanda_id"))
    tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = total_centavos WHERE id = ?"), {id});
  else
    throw AppException(QStringLiteral("Conta do restaurante sem mesa nem comanda."));
}

QList<RestaurantePedidoModel> RestauranteRepository::pedidosAtivos(DatabaseExecutor& ex, const QString& coluna,
                                                                   const QString& id) {
  // The column name is written into the SQL below as text, so only these two names are let
  // through.
  if (coluna != QLatin1String("mesa_id") && coluna != QLatin1String("comanda_id"))
    throw AppException(QStringLiteral("[RestauranteRepository] Coluna de conta inválida."));
  QList<RestaurantePedidoModel> out;
  // Oldest first, with the id deciding equal times, so the order of the list is the same on each
  // read.
  for (const DbRow& r : ex.rawQuery(QStringLiteral("SELECT * FROM restaurante_pedidos WHERE %1 = ? AND status NOT "
                                                   "IN (?, ?) ORDER BY criado_em ASC, id ASC")
                                        .arg(coluna),
                                    {id, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO)}))
    out << RestaurantePedidoModel::fromMap(r, carregarItensDoPedido(ex, r.value(QStringLiteral("id")).toString()));
  return out;
}

QList<RestaurantePedidoModel> RestauranteRepository::listarPedidosAtivosPorMesa(const QString& mesaId) const {
  return pedidosAtivos(*database(), QStringLiteral("mesa_id"), mesaId);
}

QList<RestaurantePedidoModel> RestauranteRepository::listarPedidosAtivosPorComanda(const QString& comandaId) const {
  return pedidosAtivos(*database(), QStringLiteral("comanda_id"), comandaId);
}

// Only proposes a number: nothing is reserved, and two terminals may be shown the same one until
// lancarPedido settles it. The larger of the counter and the highest number in use wins, so a
// counter at 41 with an order 43 already stored gives 44.
int RestauranteRepository::gerarProximoNumeroPedido() const {
  auto db = database();
  return static_cast<int>(
      std::max(NumeracaoDocumentos::ultimo(*db, rrSerieDosPedidos(empresaId_)), rrMaiorNumeroPedido(*db, empresaId_)) +
      1);
}

// Queues a row as it stands in this transaction. It reads the row back, so it has to be called
// after the write it reports, whether `operacao` says INSERT or UPDATE.
void RestauranteRepository::enfileirar(DatabaseExecutor& tx, const QString& tabela, const QString& id,
                                       const QString& operacao) const {
  if (!rrTabelasEnfileiraveis().contains(tabela))
    throw AppException(QStringLiteral("[RestauranteRepository] Tabela fora do restaurante: %1").arg(tabela));
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  // No row, nothing to send: the call ends quietly and the caller is not told.
  if (r.isEmpty()) return;
  QVariantMap payload = r.first();
  // A row without a sync_id goes out under its local id. The same value is put in the payload, so
  // the message's key and its content agree; the stored row is not changed.
  const QVariant sync = payload.value(QStringLiteral("sync_id"));
  const QString syncId = sync.isNull() || sync.toString().isEmpty() ? id : sync.toString();
  payload.insert(QStringLiteral("sync_id"), syncId);
  // A row with no version, or a table without that column, goes out as version 1.
  const QVariant versao = payload.value(QStringLiteral("version"));
  outbox_.adicionarOutbox(tx, tabela, syncId, operacao, payload, versao.isNull() ? 1 : versao.toInt());
}

// Sends an order: settles its number, opens or joins the comanda when `conta` is given, inserts
// the order with its lines and extras, then brings the mesa's state and the comanda's total up to
// date. It throws when the account was already received.
void RestauranteRepository::lancarPedido(const QList<RestaurantePedidoItemModel>& itens,
                                         const RestaurantePedidoModel& pedido,
                                         const std::optional<ContaDoEnvio>& conta) const {
  // Works on a copy, so the caller's order keeps the number it proposed even when another one is
  // stored.
  RestaurantePedidoModel doPedido = pedido;
  doPedido.empresaId = empresaId_;
  if (conta) {
    // `conta` is for an order without a table, so it needs a comanda id and excludes a mesa. An
    // order with a mesa has to come without `conta`.
    if (conta->comandaId.isEmpty() || (doPedido.mesaId && !doPedido.mesaId->isEmpty()))
      throw AppException(QStringLiteral("Pedido sem mesa sem a comanda que o recebe."));
    doPedido.comandaId = conta->comandaId;
  }
  // contaAvulsaAberta compares with this same text to tell an account without a name from a named
  // one, so the two have to change together.
  const QString nomeDaConta =
      conta ? conta->clienteNome.value_or(QStringLiteral("Cliente Avulso")) : QStringLiteral("Cliente Avulso");
  // The limits are tested before the transaction opens, so a refusal comes with no number taken
  // and no row written. The comanda's total is the exception: it is known only after the insert
  // and is tested further down.
  if (conta) LimitesRetaguarda::validarLinha(*database(), kRrComandas, {{QStringLiteral("cliente_nome"), nomeDaConta}});
  LimitesRetaguarda::validarLinha(*database(), kRrPedidos, doPedido.toMap());
  for (const RestaurantePedidoItemModel& item : itens) {
    LimitesRetaguarda::validarLinha(*database(), kRrItens, item.toMap());
    for (const RestaurantePedidoItemAdicionalModel& a : item.adicionais)
      LimitesRetaguarda::validarLinha(*database(), kRrAdicionais, a.toMap());
  }
  // The steps depend on each other. The number comes first because a new comanda's `numero` is
  // made from it; the comanda is there before the order that names it; the mesa and the total come
  // last because they are read from the rows just inserted.
  database()->transaction([&](DatabaseTransaction& tx) {
    // the number proposed, unless another terminal's order took it meanwhile: then the next
    // free one, under the company's counter
    doPedido.numeroPedido = static_cast<int>(NumeracaoDocumentos::tomar(
        tx, rrSerieDosPedidos(empresaId_), doPedido.numeroPedido,
        [&](qint64 n) {
          // True means the number is taken. The order's own id is left out, so it never clashes
          // with itself.
          return !tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_pedidos WHERE empresa_id = ? AND "
                                             "numero_pedido = ? AND id <> ? LIMIT 1"),
                              {empresaId_, n, doPedido.id})
                      .isEmpty();
        },
        [&] { return rrMaiorNumeroPedido(tx, empresaId_); }));
    if (conta) {
      // the comanda's row held while the order joins it: a closing on another terminal waits, or
      // closed it first and the order is refused (a write that changes nothing, whose count differs
      // between engines, then the status read under it)
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = total_centavos WHERE id = ? AND "
                                  "empresa_id = ?"),
                   {conta->comandaId, empresaId_});
      const DbRows c =
          tx.rawQuery(QStringLiteral("SELECT status FROM restaurante_comandas WHERE id = ? AND empresa_id = ?"),
                      {conta->comandaId, empresaId_});
      // Four outcomes follow: ABERTA is joined, CANCELADA is opened again, any other stored status
      // is refused, and no row at all means the comanda is created. An empty status alone does not
      // mean a missing row, which is why c.isEmpty() is tested as well.
      const QString status = c.isEmpty() ? QString() : c.first().value(QStringLiteral("status")).toString();
      if (status == QLatin1String("ABERTA")) {
        // open: held
      } else if (status == QLatin1String("CANCELADA")) {
        // closed only because every line was taken off: owed again from this order on
        tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET status = ?, fechado_em = NULL WHERE id = ? AND "
                                    "status = ?"),
                     {QStringLiteral("ABERTA"), conta->comandaId, status});
        enfileirar(tx, kRrComandas, conta->comandaId, QStringLiteral("UPDATE"));
      } else if (!c.isEmpty()) {
        // received meanwhile, on this terminal or another: a new order is a new account
        throw AppException(
            QStringLiteral("Esta conta já foi recebida em outro terminal. Envie o pedido numa nova conta."));
      } else {
        // The total starts at 0 and is filled in by the sum at the end, so a new comanda is queued
        // twice: here as INSERT and there as UPDATE. Its `numero` joins prefix and order number:
        // prefix "B" with order 57 gives "B57".
        tx.insert(kRrComandas,
                  {{QStringLiteral("id"), conta->comandaId},
                   {QStringLiteral("empresa_id"), empresaId_},
                   {QStringLiteral("numero"), conta->prefixoNumero + QString::number(doPedido.numeroPedido)},
                   {QStringLiteral("tipo"), QStringLiteral("BALCAO")},
                   {QStringLiteral("cliente_nome"), nomeDaConta},
                   {QStringLiteral("status"), QStringLiteral("ABERTA")},
                   {QStringLiteral("total_centavos"), 0},
                   {QStringLiteral("aberto_em"), RestauranteTempo::agora()}});
        enfileirar(tx, kRrComandas, conta->comandaId, QStringLiteral("INSERT"));
      }
    }
    // Lines and extras are inserted as the caller built them. The order id in each line and the
    // line id in each extra must already be right, because nothing here sets them.
    tx.insert(kRrPedidos, doPedido.toMap());
    enfileirar(tx, kRrPedidos, doPedido.id, QStringLiteral("INSERT"));
    for (const RestaurantePedidoItemModel& item : itens) {
      tx.insert(kRrItens, item.toMap());
      enfileirar(tx, kRrItens, item.id, QStringLiteral("INSERT"));
      for (const RestaurantePedidoItemAdicionalModel& a : item.adicionais) {
        tx.insert(kRrAdicionais, a.toMap());
        enfileirar(tx, kRrAdicionais, a.id, QStringLiteral("INSERT"));
      }
    }
    // Runs after the insert, so the count of open orders in acertarMesa includes this one and a
    // free table turns OCUPADA.
    if (doPedido.mesaId && !doPedido.mesaId->isEmpty()) acertarMesa(tx, *doPedido.mesaId);
    if (doPedido.comandaId && !doPedido.comandaId->isEmpty()) {
      // the account's row held before its orders are summed: an order of another terminal
      // committing meanwhile is in the sum, or sums after this one and finds it
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = total_centavos WHERE id = ?"),
                   {*doPedido.comandaId});
      // Leaves out only cancelled orders, so a delivered one still counts, unlike in the test for
      // open orders. Orders of 2500 and 1800 beside a cancelled one of 900 give 4300.
      qint64 soma = 0;
      for (const DbRow& r : tx.rawQuery(
               QStringLiteral("SELECT total_centavos FROM restaurante_pedidos WHERE comanda_id = ? AND status <> ?"),
               {*doPedido.comandaId, rrNomePedido(StatusPedido::CANCELADO)}))
        soma += RestaurantePedidoModel::fromMap(r).totalCentavos;
      LimitesRetaguarda::validarValor(soma, QStringLiteral("O total da comanda"), true);
      // An order may name a comanda that has no row here. Then no row changes and nothing is
      // queued.
      if (tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = ? WHERE id = ?"),
                       {soma, *doPedido.comandaId}) > 0)
        enfileirar(tx, kRrComandas, *doPedido.comandaId, QStringLiteral("UPDATE"));
    }
  });
}

// Gathers lines already stored under one comanda, ready to be received. With dados.comandaId it
// goes on with that comanda if it is still ABERTA and has an open order; in other cases, unless it
// is FECHADA, it creates a comanda and an order for the lines. The returned model names whichever
// was used.
RestauranteComandaModel RestauranteRepository::abrirComandaAvulsa(const ComandaAvulsa& dados) const {
  const QString agora = RestauranteTempo::agora();
  // The new id is provisional and gives way to the stored one when a comanda is reused. The model
  // keeps the client's name as given, possibly none, while the row gets the replacement text
  // below.
  RestauranteComandaModel comanda(UuidUtil::v7(), QString(), dados.clienteNome, QDateTime::currentDateTime());
  const QString nomeGravado = dados.clienteNome.value_or(QStringLiteral("Cliente Avulso"));
  LimitesRetaguarda::validarLinha(*database(), kRrComandas,
                                  {{QStringLiteral("cliente_nome"), nomeGravado},
                                   {QStringLiteral("subtotal_centavos"), dados.subtotalCentavos},
                                   {QStringLiteral("taxa_entrega_centavos"), dados.taxaEntregaCentavos},
                                   {QStringLiteral("total_centavos"), dados.totalCentavos}});
  // The same condition as in gravarEntrega: the delivery limits matter only when a delivery row
  // will be written.
  if (dados.enderecoEntrega || dados.previsao)
    LimitesRetaguarda::validarLinha(*database(), QStringLiteral("restaurante_delivery_detalhes"),
                                    {{QStringLiteral("logradouro"), dados.enderecoEntrega.value_or(QString())},
                                     {QStringLiteral("previsao_entrega"), dados.previsao.value_or(QString())}});
  database()->transaction([&](DatabaseTransaction& tx) {
    // the comanda of a receive left unfinished takes the lines again: one account, never a second
    if (dados.comandaId && !dados.comandaId->isEmpty()) {
      // held while its lines are moved under it: a closing on another terminal waits, or closed it
      // first (a write that changes nothing, then the status read under it)
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = total_centavos WHERE id = ? AND "
                                  "empresa_id = ?"),
                   {*dados.comandaId, empresaId_});
      const DbRows c = tx.rawQuery(
          QStringLiteral("SELECT numero FROM restaurante_comandas WHERE id = ? AND empresa_id = ? AND status = ?"),
          {*dados.comandaId, empresaId_, QStringLiteral("ABERTA")});
      // Not open has two meanings here. FECHADA means the money was already taken, so the call
      // stops; cancelled or not found falls through to a new comanda.
      if (c.isEmpty() && !tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_comandas WHERE id = ? AND "
                                                     "empresa_id = ? AND status = ?"),
                                      {*dados.comandaId, empresaId_, QStringLiteral("FECHADA")})
                              .isEmpty())
        throw AppException(QStringLiteral("Esta conta já foi recebida em outro terminal; nada foi cobrado de novo."));
      // With no open comanda the query is skipped and the list stays empty, which leads to the new
      // account below.
      const DbRows ped =
          c.isEmpty() ? DbRows{}
                      : tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_pedidos WHERE comanda_id = ? AND status "
                                                   "NOT IN (?, ?) ORDER BY criado_em ASC, id ASC"),
                                    {*dados.comandaId, rrNomePedido(StatusPedido::ENTREGUE),
                                     rrNomePedido(StatusPedido::CANCELADO)});
      if (!ped.isEmpty()) {
        comanda.id = *dados.comandaId;
        comanda.numero = c.first().value(QStringLiteral("numero")).toString();
        // The oldest open order of the comanda receives the lines. Its totals are then overwritten
        // with the figures in `dados`, not added to, so repeating the same receive gives the same
        // amounts.
        const QString pedidoId = ped.first().value(QStringLiteral("id")).toString();
        moverItens(tx, pedidoId, comanda.id, dados.itemIds, agora);
        gravarEntrega(tx, pedidoId, dados, nomeGravado);
        tx.rawUpdate(
            QStringLiteral("UPDATE restaurante_pedidos SET subtotal_centavos = ?, taxa_entrega_centavos = ?, "
                           "total_centavos = ?, cliente_nome = ?, atualizado_em = ? WHERE id = ?"),
            {dados.subtotalCentavos, dados.taxaEntregaCentavos, dados.totalCentavos, nomeGravado, agora, pedidoId});
        enfileirar(tx, kRrPedidos, pedidoId, QStringLiteral("UPDATE"));
        tx.rawUpdate(
            QStringLiteral("UPDATE restaurante_comandas SET total_centavos = ?, cliente_nome = ? WHERE id = ?"),
            {dados.subtotalCentavos, nomeGravado, comanda.id});
        enfileirar(tx, kRrComandas, comanda.id, QStringLiteral("UPDATE"));
        // Leaves only the callback; the method still returns `comanda`, now carrying the stored id
        // and number.
        return;
      }
    }
    // The proposal is 0 and the test answers taken for any number, so the proposal is never
    // accepted and the number comes from the company's series.
    const qint64 numero = NumeracaoDocumentos::tomar(
        tx, rrSerieDosPedidos(empresaId_), 0, [](qint64) { return true; },
        [&] { return rrMaiorNumeroPedido(tx, empresaId_); });
    // The comanda and its order share this number: the comanda carries it after the prefix, the
    // order carries it plain.
    comanda.numero = dados.prefixoNumero + QString::number(numero);
    tx.insert(kRrComandas, {{QStringLiteral("id"), comanda.id},
                            {QStringLiteral("empresa_id"), empresaId_},
                            {QStringLiteral("numero"), comanda.numero},
                            {QStringLiteral("tipo"), QStringLiteral("BALCAO")},
                            {QStringLiteral("cliente_nome"), nomeGravado},
                            {QStringLiteral("status"), QStringLiteral("ABERTA")},
                            {QStringLiteral("total_centavos"), dados.subtotalCentavos},
                            {QStringLiteral("aberto_em"), agora}});
    enfileirar(tx, kRrComandas, comanda.id, QStringLiteral("INSERT"));
    // The order is stored before moverItens runs because the lines are pointed at its id. The
    // amounts come from `dados` and are not summed from the lines.
    RestaurantePedidoModel pedido;
    pedido.id = UuidUtil::v7();
    pedido.empresaId = empresaId_;
    pedido.numeroPedido = static_cast<int>(numero);
    pedido.comandaId = comanda.id;
    pedido.canal = dados.canal;
    pedido.status = StatusPedido::EM_PREPARO;
    pedido.clienteNome = nomeGravado;
    pedido.subtotalCentavos = dados.subtotalCentavos;
    pedido.taxaEntregaCentavos = dados.taxaEntregaCentavos;
    pedido.totalCentavos = dados.totalCentavos;
    tx.insert(kRrPedidos, pedido.toMap());
    enfileirar(tx, kRrPedidos, pedido.id, QStringLiteral("INSERT"));
    moverItens(tx, pedido.id, comanda.id, dados.itemIds, agora);
    gravarEntrega(tx, pedido.id, dados, nomeGravado);
  });
  return comanda;
}

// Keeps one delivery row per order: updates the one found or inserts the first, so receiving again
// does not add a second. With neither address nor forecast it returns at once, and a row stored
// earlier stays as it was.
void RestauranteRepository::gravarEntrega(DatabaseTransaction& tx, const QString& pedidoId, const ComandaAvulsa& dados,
                                          const QString& clienteNome) const {
  if (!dados.enderecoEntrega && !dados.previsao) return;
  const QString tabela = QStringLiteral("restaurante_delivery_detalhes");
  // the address as typed, whole: the courier reads it as the customer gave it
  const QString endereco = dados.enderecoEntrega.value_or(QString());
  // No forecast is stored as null, while a missing address is stored as empty text.
  const QVariant previsao = dados.previsao ? QVariant(*dados.previsao) : QVariant();
  const DbRows atual =
      tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_delivery_detalhes WHERE pedido_id = ?"), {pedidoId});
  if (!atual.isEmpty()) {
    const QString id = atual.first().value(QStringLiteral("id")).toString();
    tx.rawUpdate(QStringLiteral("UPDATE restaurante_delivery_detalhes SET cliente_nome = ?, logradouro = ?, "
                                "taxa_entrega_centavos = ?, previsao_entrega = ? WHERE id = ?"),
                 {clienteNome, endereco, dados.taxaEntregaCentavos, previsao, id});
    enfileirar(tx, tabela, id, QStringLiteral("UPDATE"));
    return;
  }
  const QString id = UuidUtil::v7();
  // The address goes whole into `logradouro`, so the number and district columns are left empty
  // and not split out of it.
  tx.insert(tabela, {{QStringLiteral("id"), id},
                     {QStringLiteral("pedido_id"), pedidoId},
                     {QStringLiteral("cliente_nome"), clienteNome},
                     {QStringLiteral("telefone"), QString()},
                     {QStringLiteral("logradouro"), endereco},
                     {QStringLiteral("numero"), QString()},
                     {QStringLiteral("bairro"), QString()},
                     {QStringLiteral("taxa_entrega_centavos"), dados.taxaEntregaCentavos},
                     {QStringLiteral("previsao_entrega"), previsao}});
  enfileirar(tx, tabela, id, QStringLiteral("INSERT"));
}

std::optional<RestauranteRepository::ContaAvulsaAberta> RestauranteRepository::contaAvulsaAberta(
    const QString& prefixoNumero, const QStringList& abertasPelaTela) const {
  // Both are needed. An empty prefix would match any `numero`, and SQL has no empty IN list.
  if (prefixoNumero.isEmpty() || abertasPelaTela.isEmpty()) return std::nullopt;
  auto db = database();
  QStringList marcas;
  // The values follow the order of the question marks: company, status, type, prefix length,
  // prefix, then one per id. substr compares the prefix as plain text, whereas in a LIKE a `%` or
  // `_` in it would match other numbers.
  QVariantList args{empresaId_, QStringLiteral("ABERTA"), QStringLiteral("BALCAO"), prefixoNumero.size(),
                    prefixoNumero};
  for (const QString& id : abertasPelaTela) {
    marcas << QStringLiteral("?");
    args << id;
  }
  const DbRows comandas = db->rawQuery(
      QStringLiteral("SELECT id, numero, cliente_nome, aberto_em FROM restaurante_comandas WHERE empresa_id = ? AND "
                     "status = ? AND tipo = ? AND substr(numero, 1, ?) = ? AND id IN (%1) ORDER BY aberto_em ASC, "
                     "id ASC")
          .arg(marcas.join(QStringLiteral(", "))),
      args);
  // Oldest first; the first account that still has something to settle is returned and later ones
  // are not looked at.
  for (const DbRow& r : comandas) {
    const QString id = r.value(QStringLiteral("id")).toString();
    QList<RestaurantePedidoModel> pedidos = pedidosAtivos(*db, QStringLiteral("comanda_id"), id);
    // One line not cancelled is enough to owe something. A comanda with no open order, or with
    // cancelled lines only, stays false and needs a standing charge to be returned.
    bool devido = false;
    for (const RestaurantePedidoModel& p : pedidos)
      for (const RestaurantePedidoItemModel& i : p.itens)
        devido = devido || i.statusProducao != StatusProducaoItem::CANCELADO;
    // nothing owed but a card or PIX charge standing on it: the account is still the screen's, to
    // receive, refund or keep
    if (!devido && PagamentoTransacaoRepository::cobrancasDePe(*db, ContaDaCobranca::kComanda, id).isEmpty()) continue;
    const QVariant nome = r.value(QStringLiteral("cliente_nome"));
    // The stored replacement name turns back into no name, so it is not shown as if the client had
    // given it.
    std::optional<QString> cliente;
    if (!nome.isNull() && nome.toString() != QLatin1String("Cliente Avulso")) cliente = nome.toString();
    return ContaAvulsaAberta{
        RestauranteComandaModel(id, r.value(QStringLiteral("numero")).toString(), cliente,
                                QDateTime::fromString(r.value(QStringLiteral("aberto_em")).toString(), Qt::ISODate)),
        pedidos};
  }
  return std::nullopt;
}

// Points the lines at `pedidoId`, then settles each order they came from. Such an order ends in
// one of three ways: left alone while it has live lines, closed as cancelled when only cancelled
// lines remain, or zeroed and tied to the comanda when nothing remains.
void RestauranteRepository::moverItens(DatabaseTransaction& tx, const QString& pedidoId, const QString& comandaId,
                                       const QStringList& itemIds, const QString& agora) const {
  QStringList anteriores;
  for (const QString& itemId : itemIds) {
    // The join brings the status of the order the line is on now and limits the search to this
    // company. A line that is not found stops the whole move.
    const DbRows atual =
        tx.rawQuery(QStringLiteral("SELECT i.pedido_id, p.status FROM restaurante_pedido_itens i JOIN "
                                   "restaurante_pedidos p ON p.id = i.pedido_id WHERE i.id = ? AND p.empresa_id = ?"),
                    {itemId, empresaId_});
    if (atual.isEmpty()) throw AppException(QStringLiteral("Item da comanda não encontrado: %1.").arg(itemId));
    // a line of an account already received is never charged again under another one
    if (atual.first().value(QStringLiteral("status")).toString() == rrNomePedido(StatusPedido::ENTREGUE))
      throw AppException(QStringLiteral("Este pedido já foi recebido em outro terminal; nada foi cobrado de novo."));
    const QString origem = atual.first().value(QStringLiteral("pedido_id")).toString();
    // A receive that is repeated finds its lines already here. Skipping them also keeps the target
    // order out of `anteriores`, where it could be zeroed or cancelled.
    if (origem == pedidoId) continue;  // already on this comanda's order
    if (!anteriores.contains(origem)) anteriores << origem;
    tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedido_itens SET pedido_id = ? WHERE id = ?"), {pedidoId, itemId});
    enfileirar(tx, kRrItens, itemId, QStringLiteral("UPDATE"));
  }
  // Runs only after all the lines have moved, so the counts are final. For an order of three lines
  // with two moved: if the third is live, restantes and vivos are both 1 and it stays; if it is
  // cancelled they are 1 and 0 and the order is closed; with all three moved both are 0 and it is
  // zeroed.
  for (const QString& origem : anteriores) {
    const qint64 restantes =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE pedido_id = ?"), {origem})
            .value_or(0);
    const qint64 vivos = tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE "
                                                         "pedido_id = ? AND status_producao <> ?"),
                                          {origem, rrNomeItem(StatusProducaoItem::CANCELADO)})
                             .value_or(0);
    if (restantes > 0 && vivos == 0) {
      // left holding only what was cancelled: nothing of it is owed or cooked
      const DbRows lido = tx.rawQuery(
          QStringLiteral("SELECT status, mesa_id, comanda_id FROM restaurante_pedidos WHERE id = ?"), {origem});
      // The order of the tests matters: rrEncerrarPedido writes, so it comes last and runs only
      // when no charge stands. The order is queued only if it really closed.
      if (!lido.isEmpty() &&
          rrCobrancasDoPedido(tx, origem, lido.first().value(QStringLiteral("mesa_id")),
                              lido.first().value(QStringLiteral("comanda_id")))
              .isEmpty() &&
          rrEncerrarPedido(tx, origem, lido.first().value(QStringLiteral("status")).toString(), StatusPedido::CANCELADO,
                           agora))
        enfileirar(tx, kRrPedidos, origem, QStringLiteral("UPDATE"));
      // Reached whether or not the order closed; one kept open by a charge must not go on to be
      // zeroed.
      continue;
    }
    // an order still holding lines not on this comanda keeps them where they are
    if (restantes > 0) continue;
    // Its lines now count on the comanda's order, so its own totals go to 0; otherwise the sum
    // lancarPedido makes over the comanda would count them twice. An order already tied to another
    // comanda is not matched.
    tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedidos SET comanda_id = ?, subtotal_centavos = 0, "
                                "total_centavos = 0, atualizado_em = ? WHERE id = ? AND (comanda_id IS NULL OR "
                                "comanda_id = ?)"),
                 {comandaId, agora, origem, comandaId});
    enfileirar(tx, kRrPedidos, origem, QStringLiteral("UPDATE"));
  }
}

// Cancels all or part of a line. False means nothing was changed: the line or its open order was
// not found, the line was already delivered or cancelled, or its quantity is no longer the one
// shown. A partial cancel splits the line in two, so the record keeps both what was cancelled and
// what stays.
bool RestauranteRepository::cancelarQuantidadeItem(const QString& itemId, double quantidade, const QString& motivo,
                                                   double quantidadeMostrada) const {
  LimitesRetaguarda::validarQuantidade(quantidade);
  const QString agora = RestauranteTempo::agora();
  const QString entregue = rrNomeItem(StatusProducaoItem::ENTREGUE);
  const QString cancelado = rrNomeItem(StatusProducaoItem::CANCELADO);
  bool feito = false;
  database()->transaction([&](DatabaseTransaction& tx) {
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT i.* FROM restaurante_pedido_itens i JOIN restaurante_pedidos p "
                                   "ON p.id = i.pedido_id WHERE i.id = ? AND p.empresa_id = ? AND "
                                   "p.status NOT IN (?, ?)"),
                    {itemId, empresaId_, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO)});
    if (r.isEmpty()) return;
    // Read without its extras; they are not needed for the amounts and stay tied to the original
    // line.
    const RestaurantePedidoItemModel item = RestaurantePedidoItemModel::fromMap(r.first(), {});
    if (item.statusProducao == StatusProducaoItem::ENTREGUE || item.statusProducao == StatusProducaoItem::CANCELADO)
      return;
    // the line as the screen showed it: a quantity changed elsewhere meanwhile is not guessed at
    if (std::fabs(item.quantidade - quantidadeMostrada) > 1e-9) return;
    const QString status = rrNomeItem(item.statusProducao);
    // Asking for as much as the line holds, or more, cancels the whole line: 3 asked of a line of
    // 2 cancels the 2.
    if (quantidade >= item.quantidade - 1e-9) {
      feito = tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedido_itens SET status_producao = ?, cancelado_em = "
                                          "COALESCE(cancelado_em, ?), motivo_cancelamento = ? WHERE id = ? AND "
                                          "status_producao = ?"),
                           {cancelado, agora, motivo, itemId, status}) > 0;
      if (!feito) return;
      enfileirar(tx, kRrItens, itemId, QStringLiteral("UPDATE"));
      rrAuditar(tx, kRrItens, itemId, r.first(), QStringLiteral("restaurante_pedido_item"));
      // The last live line of an order may just have gone, so the order and its account may have
      // to close. The partial branch does not need this, since part of the line stays live.
      encerrarContaSemItens(tx, itemId);
      return;
    }
    // part of the line: the rest stays as it is in the kitchen, the part cancelled becomes a line of its own
    const double resta = std::round((item.quantidade - quantidade) * 1000.0) / 1000.0;
    // The part that stays is priced again and the cancelled part gets the difference, so rounding
    // cannot create or lose a cent between them. For 3 at 1000 cents with 1 cancelled: 2000 stays
    // and 3000 - 2000 = 1000 is cancelled. The floor at 0 covers a line whose stored total is
    // below the new price.
    const qint64 totalResta = DinheiroExato::totalLinha(resta, item.precoUnitarioCentavos);
    const qint64 totalCancelado = std::max<qint64>(0, item.totalCentavos - totalResta);
    feito = tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedido_itens SET quantidade = ?, total_centavos = ? WHERE "
                                        "id = ? AND status_producao = ? AND status_producao NOT IN (?, ?)"),
                         {resta, totalResta, itemId, status, entregue, cancelado}) > 0;
    if (!feito) return;
    enfileirar(tx, kRrItens, itemId, QStringLiteral("UPDATE"));
    // The copy keeps the order, price and other data of the line, but needs an id of its own. Its
    // extras are dropped because their rows still belong to the original line.
    RestaurantePedidoItemModel parte = item;
    parte.id = UuidUtil::v7();
    parte.quantidade = quantidade;
    parte.totalCentavos = totalCancelado;
    parte.statusProducao = StatusProducaoItem::CANCELADO;
    parte.adicionais.clear();
    QVariantMap linha = parte.toMap();
    linha.insert(QStringLiteral("cancelado_em"), agora);
    linha.insert(QStringLiteral("motivo_cancelamento"), motivo);
    tx.insert(kRrItens, linha);
    enfileirar(tx, kRrItens, parte.id, QStringLiteral("INSERT"));
    // The split leaves two audit entries: a creation for the cancelled part and an update for the
    // line that was reduced.
    AuditService::instance().logCreate(linha, parte.id, QStringLiteral("restaurante_pedido_item"), &tx);
    rrAuditar(tx, kRrItens, itemId, r.first(), QStringLiteral("restaurante_pedido_item"));
  });
  return feito;
}

bool RestauranteRepository::encerrarMesaSemItens(const QString& mesaId, const QString& motivo) const {
  return encerrarSemCobranca(QStringLiteral("mesa_id"), mesaId, motivo);
}

bool RestauranteRepository::encerrarComandaSemItens(const QString& comandaId, const QString& motivo) const {
  return encerrarSemCobranca(QStringLiteral("comanda_id"), comandaId, motivo);
}

// Frees a mesa or comanda that owes nothing. False means a live line was found and nothing
// changed; a standing charge throws. An account with no open order at all also passes: the loops
// find nothing and only the mesa or comanda itself is settled.
bool RestauranteRepository::encerrarSemCobranca(const QString& coluna, const QString& contaId,
                                                const QString& motivo) const {
  const bool comMesa = coluna == QLatin1String("mesa_id");
  bool liberada = false;
  database()->transaction([&](DatabaseTransaction& tx) {
    // Held before the orders are read, so an order sent from another terminal either shows up in
    // `abertos` or waits until this closing ends.
    segurarConta(tx, coluna, contaId);
    const QList<RestaurantePedidoModel> abertos = pedidosAtivos(tx, coluna, contaId);
    // The return leaves only the callback, with `liberada` still false.
    for (const RestaurantePedidoModel& p : abertos)
      for (const RestaurantePedidoItemModel& i : p.itens)
        if (i.statusProducao != StatusProducaoItem::CANCELADO) return;  // something is still owed
    // money charged on the account still stands: it is refunded or kept first, never left behind
    qint64 aprovado = 0;
    bool emAndamento = false;
    // A charge that covers two orders turns up once for each. Counting it by id keeps 5000 cents
    // at 5000 instead of 10000 in the message below.
    QSet<QString> vistas;
    for (const RestaurantePedidoModel& p : abertos)
      for (const auto& c :
           rrCobrancasDoPedido(tx, p.id, p.mesaId.value_or(QString()), p.comandaId.value_or(QString()))) {
        if (vistas.contains(c.id)) continue;
        vistas.insert(c.id);
        // A standing charge that is not approved is still waiting for its answer, so it has no
        // amount to report yet.
        if (c.aprovada)
          aprovado += c.amountCents;
        else
          emAndamento = true;
      }
    // Tested before the approved sum, because a charge still in progress could change that sum.
    if (emAndamento)
      throw AppException(QStringLiteral(
          "Há um pagamento em andamento na maquininha para esta conta. Aguarde a resposta e receba a conta: nada foi "
          "liberado."));
    if (aprovado > 0)
      throw AppException(
          QStringLiteral(
              "Há %1 aprovado na maquininha nesta conta. Abra o recebimento para estorná-lo ou mantê-lo para "
              "os próximos pedidos: nada foi liberado.")
              .arg(QStringLiteral("R$ ") + QString::number(static_cast<double>(aprovado) / 100.0, 'f', 2)
                                               .replace(QLatin1Char('.'), QLatin1Char(','))));
    const QString agora = RestauranteTempo::agora();
    for (const RestaurantePedidoModel& p : abertos) {
      // The orders were read under the held account, so the model serves as the state before the
      // change and no second read is needed.
      const QVariantMap antes = p.toMap();
      const QString lido = rrNomePedido(p.status);
      // Here a refused or lost change throws, where encerrarContaSemItens would just stop: the
      // account must not be freed with one of its orders still open.
      if (MovimentosStatus::recusa(kRrPedidos, QStringLiteral("status"), lido, rrNomePedido(StatusPedido::CANCELADO)) ||
          tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedidos SET status = ?, observacao = COALESCE(observacao, "
                                      "?), atualizado_em = ? WHERE id = ? AND status = ?"),
                       {rrNomePedido(StatusPedido::CANCELADO), motivo, agora, p.id, lido}) != 1)
        throw AppException(kRrContaMudou);
      enfileirar(tx, kRrPedidos, p.id, QStringLiteral("UPDATE"));
      rrAuditar(tx, kRrPedidos, p.id, antes, QStringLiteral("restaurante_pedido"));
    }
    // acertarMesa does not look at the company, so the mesa is checked to be this company's first.
    // It runs after the orders were cancelled, so its count finds none open and a taken table
    // becomes LIVRE.
    if (comMesa) {
      if (!tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_mesas WHERE id = ? AND empresa_id = ?"),
                       {contaId, empresaId_})
               .isEmpty())
        acertarMesa(tx, contaId);
    } else if (tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET status = ?, fechado_em = ? WHERE id = ? "
                                           "AND status = ?"),
                            {QStringLiteral("CANCELADA"), agora, contaId, QStringLiteral("ABERTA")}) > 0) {
      enfileirar(tx, kRrComandas, contaId, QStringLiteral("UPDATE"));
    }
    liberada = true;
  });
  return liberada;
}

QList<RestaurantePedidoItemModel> RestauranteRepository::listarItensKds(const std::optional<SetorProducao>& setor,
                                                                        const QList<StatusProducaoItem>& status) const {
  // An empty list of statuses asks for nothing, and it would also leave the IN below without
  // values.
  if (status.isEmpty()) return {};
  auto db = database();
  QStringList marcas;
  QVariantList args{empresaId_};
  for (const StatusProducaoItem s : status) {
    marcas << QStringLiteral("?");
    args << rrNomeItem(s);
  }
  QString sql = QStringLiteral(
                    "SELECT i.* FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON p.id = i.pedido_id "
                    "WHERE p.empresa_id = ? AND i.status_producao IN (%1)")
                    .arg(marcas.join(QStringLiteral(", ")));
  // No sector means all sectors. The clause and its value are added together, after the statuses,
  // to keep values and question marks in the same order.
  if (setor) {
    sql += QStringLiteral(" AND i.setor_producao = ?");
    args << SetorProducaoExt::nome(*setor);
  }
  // Oldest first, so the lines come out in the order they were sent.
  sql += QStringLiteral(" ORDER BY i.criado_em ASC, i.id ASC");
  QList<RestaurantePedidoItemModel> out;
  for (const DbRow& r : db->rawQuery(sql, args))
    out << RestaurantePedidoItemModel::fromMap(r, rrAdicionaisDoItem(*db, r.value(QStringLiteral("id")).toString()));
  return out;
}

// Moves one line to a new production status and stamps the time of that step. Returns false, with
// nothing written, when the line does not exist, is not in the `esperado` status, may not make
// this move or was changed meanwhile. The statement is built first and completed inside the
// transaction with the status read there.
bool RestauranteRepository::atualizarStatusItemProducao(const QString& itemId, StatusProducaoItem status,
                                                        const std::optional<QString>& motivoCancelamento,
                                                        const std::optional<StatusProducaoItem>& esperado) const {
  const QString agora = RestauranteTempo::agora();
  QString sql = QStringLiteral("UPDATE restaurante_pedido_itens SET status_producao = ?");
  QVariantList args{rrNomeItem(status)};
  // Adds a column and its value as a pair, so the values stay in step with the question marks.
  // COALESCE keeps a time already stored, so a step taken twice keeps its first time. Both %1 are
  // filled by the single arg call.
  const auto marcar = [&](const char* coluna) {
    sql += QStringLiteral(", %1 = COALESCE(%1, ?)").arg(QLatin1String(coluna));
    args << agora;
  };
  switch (status) {
    case StatusProducaoItem::RECEBIDO:
      break;
    case StatusProducaoItem::EM_PREPARO:
      marcar("iniciado_em");
      break;
    case StatusProducaoItem::PRONTO:
      marcar("pronto_em");
      break;
    case StatusProducaoItem::ENTREGUE:
      marcar("entregue_em");
      break;
    case StatusProducaoItem::CANCELADO:
      marcar("cancelado_em");
      sql += QStringLiteral(", motivo_cancelamento = ?");
      args << (motivoCancelamento ? *motivoCancelamento : QStringLiteral("Cancelado pelo operador"));
      break;
  }
  // moved only from the status stored now, and only as the kitchen's steps allow (a delivered or
  // cancelled item never moves again); a step taken from a card moves only from the status that
  // card shows
  sql += QStringLiteral(" WHERE id = ? AND status_producao = ?");
  args << itemId;
  bool mudou = false;
  database()->transaction([&](DatabaseTransaction& tx) {
    // value(0) gives an empty map when there is no row, which the next line takes as not found.
    const QVariantMap antes =
        tx.rawQuery(QStringLiteral("SELECT * FROM restaurante_pedido_itens WHERE id = ?"), {itemId}).value(0);
    if (antes.isEmpty()) return;
    const QString lido = antes.value(QStringLiteral("status_producao")).toString();
    if (esperado && lido != rrNomeItem(*esperado)) return;
    if (MovimentosStatus::recusa(kRrItens, QStringLiteral("status_producao"), lido, rrNomeItem(status))) return;
    // The status read is the last question mark in the statement, so it has to be the last value
    // added.
    QVariantList comLido = args;
    comLido << lido;
    mudou = tx.rawUpdate(sql, comLido) > 0;
    if (!mudou) return;
    enfileirar(tx, kRrItens, itemId, QStringLiteral("UPDATE"));
    // Only cancellations are audited here, and only they can leave an order without live lines.
    // Both calls come after the update because they read its result.
    if (status == StatusProducaoItem::CANCELADO)
      rrAuditar(tx, kRrItens, itemId, antes, QStringLiteral("restaurante_pedido_item"));
    if (status == StatusProducaoItem::CANCELADO) encerrarContaSemItens(tx, itemId);
  });
  return mudou;
}

std::optional<StatusProducaoItem> RestauranteRepository::statusItemProducao(const QString& itemId) const {
  const DbRows r = database()->rawQuery(
      QStringLiteral("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?"), {itemId});
  // No value means there is no such line, which a caller can tell apart from any status.
  if (r.isEmpty()) return std::nullopt;
  return StatusProducaoItemExt::fromString(r.first().value(QStringLiteral("status_producao")).toString());
}

// Decides a table's state from what is stored and whether it has an open order. With one, LIVRE
// becomes OCUPADA and AGUARDANDO_FECHAMENTO stays; without one, both OCUPADA and
// AGUARDANDO_FECHAMENTO become LIVRE. States outside those two are kept when nothing is open.
// listarMesas and acertarMesa both use it, so the card and the stored row follow one rule.
StatusMesa RestauranteRepository::situacaoPelasContas(StatusMesa guardada, bool contaAberta) {
  const bool emConta = guardada == StatusMesa::OCUPADA || guardada == StatusMesa::AGUARDANDO_FECHAMENTO;
  if (contaAberta) return emConta ? guardada : StatusMesa::OCUPADA;
  return emConta ? StatusMesa::LIVRE : guardada;
}

// Brings the stored state of a mesa into line with its orders. Call it after the orders have been
// changed in the same transaction, since it counts them as they are then.
void RestauranteRepository::acertarMesa(DatabaseTransaction& tx, const QString& mesaId) const {
  segurarConta(tx, QStringLiteral("mesa_id"), mesaId);
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT status FROM restaurante_mesas WHERE id = ?"), {mesaId});
  if (r.isEmpty()) return;
  // the text as stored is the condition; the move is judged on the state it reads as
  const QString lido = r.first().value(QStringLiteral("status")).toString();
  const StatusMesa guardada = StatusMesaExt::fromString(lido);
  // Counted with the mesa held, so no other terminal that holds it first can add or close an order
  // between this count and the update.
  const bool aberta =
      tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = ? AND "
                                      "status NOT IN (?, ?)"),
                       {mesaId, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO)})
          .value_or(0) > 0;
  const StatusMesa alvo = situacaoPelasContas(guardada, aberta);
  // Nothing to change means no write and no message in the outbox.
  if (alvo == guardada) return;
  if (const auto recusa = MovimentosStatus::recusa(kRrMesas, QStringLiteral("status"), StatusMesaExt::nome(guardada),
                                                   StatusMesaExt::nome(alvo)))
    throw AppException(*recusa);
  if (tx.rawUpdate(QStringLiteral("UPDATE restaurante_mesas SET status = ? WHERE id = ? AND status = ?"),
                   {StatusMesaExt::nome(alvo), mesaId, lido}) != 1)
    throw AppException(kRrMesaMudou);
  enfileirar(tx, kRrMesas, mesaId, QStringLiteral("UPDATE"));
}

// Follows the cancelling of a line: if its order has no live line left and no charge stands, the
// order is cancelled, then its mesa is settled and its comanda closed if it has no other open
// order. Each test that fails ends the work quietly and leaves the cancelled line in place.
void RestauranteRepository::encerrarContaSemItens(DatabaseTransaction& tx, const QString& itemId) const {
  const QString cancelado = rrNomeItem(StatusProducaoItem::CANCELADO);
  // Finds the order through the line. An order already delivered or cancelled gives no row, and
  // there is nothing left to close.
  const DbRows ped = tx.rawQuery(
      QStringLiteral("SELECT p.id, p.mesa_id, p.comanda_id FROM restaurante_pedidos p JOIN restaurante_pedido_itens i "
                     "ON i.pedido_id = p.id WHERE i.id = ? AND p.status NOT IN (?, ?)"),
      {itemId, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO)});
  if (ped.isEmpty()) return;
  const QString pedidoId = ped.first().value(QStringLiteral("id")).toString();
  const QVariant mesa = ped.first().value(QStringLiteral("mesa_id"));
  const QVariant comanda = ped.first().value(QStringLiteral("comanda_id"));
  // The accounts are held before the live lines are counted. An order may have a mesa, a comanda,
  // both or neither, so each is tested.
  if (!mesa.isNull() && !mesa.toString().isEmpty()) segurarConta(tx, QStringLiteral("mesa_id"), mesa.toString());
  if (!comanda.isNull() && !comanda.toString().isEmpty())
    segurarConta(tx, QStringLiteral("comanda_id"), comanda.toString());
  const qint64 vivos =
      tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE pedido_id = ? AND "
                                      "status_producao <> ?"),
                       {pedidoId, cancelado})
          .value_or(0);
  if (vivos > 0) return;
  // money charged on it still stands: the party keeps its account, the order stays open
  if (!rrCobrancasDoPedido(tx, pedidoId, mesa, comanda).isEmpty()) return;
  // nothing left to cook or to charge: the order closes as cancelled, and so does an account
  // left with no open order
  const QString agora = RestauranteTempo::agora();
  // the order's state read under the account held
  const DbRows lido = tx.rawQuery(QStringLiteral("SELECT status FROM restaurante_pedidos WHERE id = ?"), {pedidoId});
  // False means the order moved meanwhile or may not be cancelled from its status. Then the mesa
  // and the comanda are left as they are too.
  if (lido.isEmpty() || !rrEncerrarPedido(tx, pedidoId, lido.first().value(QStringLiteral("status")).toString(),
                                          StatusPedido::CANCELADO, agora))
    return;
  enfileirar(tx, kRrPedidos, pedidoId, QStringLiteral("UPDATE"));
  const auto abertos = [&](const char* coluna, const QString& id) {
    return tx
        .firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE %1 = ? AND status NOT IN (?, ?)")
                           .arg(QLatin1String(coluna)),
                       {id, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO)})
        .value_or(0);
  };
  // The order is closed by now, so it no longer counts as open. acertarMesa makes its own count
  // for the mesa; the comanda is counted here.
  if (!mesa.isNull() && !mesa.toString().isEmpty()) acertarMesa(tx, mesa.toString());
  // The count comes before the update, so a comanda with another open order is never touched. It
  // closes only from ABERTA, and as CANCELADA, the status from which lancarPedido can open it
  // again.
  if (!comanda.isNull() && !comanda.toString().isEmpty() && abertos("comanda_id", comanda.toString()) == 0 &&
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET status = ?, fechado_em = ? WHERE id = ? AND "
                                  "status = ?"),
                   {QStringLiteral("CANCELADA"), agora, comanda.toString(), QStringLiteral("ABERTA")}) > 0)
    enfileirar(tx, kRrComandas, comanda.toString(), QStringLiteral("UPDATE"));
}
