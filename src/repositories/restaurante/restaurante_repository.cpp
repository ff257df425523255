#include "repositories/restaurante/restaurante_repository.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/numeracao_documentos.h"

namespace {

const QString kRrMesas = QStringLiteral("restaurante_mesas");
const QString kRrPedidos = QStringLiteral("restaurante_pedidos");
const QString kRrItens = QStringLiteral("restaurante_pedido_itens");
const QString kRrAdicionais = QStringLiteral("restaurante_pedido_item_adicionais");
const QString kRrComandas = QStringLiteral("restaurante_comandas");

QString rrNomePedido(StatusPedido s) { return StatusPedidoExt::nome(s); }

// A company's order numbers (the kitchen's and the loose accounts') are one series.
QString rrSerieDosPedidos(const QString& empresaId) { return QStringLiteral("restaurante_pedido:") + empresaId; }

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

// Only these names are ever spliced into a statement.
const QSet<QString>& rrTabelasEnfileiraveis() {
  static const QSet<QString> s = {kRrMesas,
                                  kRrPedidos,
                                  kRrItens,
                                  kRrAdicionais,
                                  kRrComandas,
                                  QStringLiteral("restaurante_ambientes"),
                                  QStringLiteral("produtos")};
  return s;
}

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
  if (empresaId_.trimmed().isEmpty())
    throw AppException(QStringLiteral("[RestauranteRepository] Empresa não informada."));
}

std::shared_ptr<Database> RestauranteRepository::database() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<RestauranteMesaModel> RestauranteRepository::listarMesas(const std::optional<QString>& ambienteId) const {
  auto db = database();
  QString sql = QStringLiteral(
      "SELECT m.*, a.nome AS ambiente_nome FROM restaurante_mesas m LEFT JOIN restaurante_ambientes a ON a.id = "
      "m.ambiente_id WHERE m.empresa_id = ? AND m.ativo = 1");
  QVariantList args{empresaId_};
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
  QHash<QString, Figuras> figuras;
  const DbRows abertos = db->rawQuery(
      QStringLiteral("SELECT mesa_id, garcom_nome, criado_em, total_centavos FROM restaurante_pedidos WHERE "
                     "empresa_id = ? AND mesa_id IS NOT NULL AND status NOT IN (?, ?)"),
      {empresaId_, rrNomePedido(StatusPedido::ENTREGUE), rrNomePedido(StatusPedido::CANCELADO)});
  for (const DbRow& p : abertos) {
    const RestaurantePedidoModel pedido = RestaurantePedidoModel::fromMap(p);
    Figuras& f = figuras[*pedido.mesaId];
    const QString criado = p.value(QStringLiteral("criado_em")).toString();
    if (!f.temAberto || criado < f.abertaEm) f.abertaEm = criado;
    if (!f.temAberto || criado >= f.garcomEm) {
      f.garcomEm = criado;
      f.garcom = pedido.garcomNome.value_or(QString());
    }
    f.temAberto = true;
    f.consumo += pedido.totalCentavos;
  }
  const DbRows pendentes = db->rawQuery(
      QStringLiteral("SELECT p.mesa_id AS mesa_id FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON "
                     "p.id = i.pedido_id WHERE p.empresa_id = ? AND p.mesa_id IS NOT NULL AND i.status_producao "
                     "IN (?, ?)"),
      {empresaId_, rrNomeItem(StatusProducaoItem::RECEBIDO), rrNomeItem(StatusProducaoItem::EM_PREPARO)});
  for (const DbRow& r : pendentes) ++figuras[r.value(QStringLiteral("mesa_id")).toString()].pendentes;

  QList<RestauranteMesaModel> out;
  for (DbRow m : mesas) {
    const Figuras f = figuras.value(m.value(QStringLiteral("id")).toString());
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

QList<RestaurantePedidoModel> RestauranteRepository::pedidosAtivos(DatabaseExecutor& ex, const QString& coluna,
                                                                   const QString& id) {
  if (coluna != QLatin1String("mesa_id") && coluna != QLatin1String("comanda_id"))
    throw AppException(QStringLiteral("[RestauranteRepository] Coluna de conta inválida."));
  QList<RestaurantePedidoModel> out;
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

int RestauranteRepository::gerarProximoNumeroPedido() const {
  auto db = database();
  return static_cast<int>(
      std::max(NumeracaoDocumentos::ultimo(*db, rrSerieDosPedidos(empresaId_)), rrMaiorNumeroPedido(*db, empresaId_)) +
      1);
}

void RestauranteRepository::enfileirar(DatabaseExecutor& tx, const QString& tabela, const QString& id,
                                       const QString& operacao) const {
  if (!rrTabelasEnfileiraveis().contains(tabela))
    throw AppException(QStringLiteral("[RestauranteRepository] Tabela fora do restaurante: %1").arg(tabela));
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  if (r.isEmpty()) return;
  QVariantMap payload = r.first();
  const QVariant sync = payload.value(QStringLiteral("sync_id"));
  const QString syncId = sync.isNull() || sync.toString().isEmpty() ? id : sync.toString();
  payload.insert(QStringLiteral("sync_id"), syncId);
  const QVariant versao = payload.value(QStringLiteral("version"));
  outbox_.adicionarOutbox(tx, tabela, syncId, operacao, payload, versao.isNull() ? 1 : versao.toInt());
}

void RestauranteRepository::lancarPedido(const QList<RestaurantePedidoItemModel>& itens,
                                         const RestaurantePedidoModel& pedido) const {
  RestaurantePedidoModel doPedido = pedido;
  doPedido.empresaId = empresaId_;
  LimitesRetaguarda::validarLinha(*database(), kRrPedidos, doPedido.toMap());
  for (const RestaurantePedidoItemModel& item : itens) {
    LimitesRetaguarda::validarLinha(*database(), kRrItens, item.toMap());
    for (const RestaurantePedidoItemAdicionalModel& a : item.adicionais)
      LimitesRetaguarda::validarLinha(*database(), kRrAdicionais, a.toMap());
  }
  database()->transaction([&](DatabaseTransaction& tx) {
    // the number proposed, unless another terminal's order took it meanwhile: then the next
    // free one, under the company's counter
    doPedido.numeroPedido = static_cast<int>(NumeracaoDocumentos::tomar(
        tx, rrSerieDosPedidos(empresaId_), doPedido.numeroPedido,
        [&](qint64 n) {
          return !tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_pedidos WHERE empresa_id = ? AND "
                                             "numero_pedido = ? AND id <> ? LIMIT 1"),
                              {empresaId_, n, doPedido.id})
                      .isEmpty();
        },
        [&] { return rrMaiorNumeroPedido(tx, empresaId_); }));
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
    if (doPedido.mesaId && !doPedido.mesaId->isEmpty()) {
      if (tx.rawUpdate(QStringLiteral("UPDATE restaurante_mesas SET status = ? WHERE id = ?"),
                       {StatusMesaExt::nome(StatusMesa::OCUPADA), *doPedido.mesaId}) > 0)
        enfileirar(tx, kRrMesas, *doPedido.mesaId, QStringLiteral("UPDATE"));
    }
    if (doPedido.comandaId && !doPedido.comandaId->isEmpty()) {
      // the account's row held before its orders are summed: an order of another terminal
      // committing meanwhile is in the sum, or sums after this one and finds it
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = total_centavos WHERE id = ?"),
                   {*doPedido.comandaId});
      qint64 soma = 0;
      for (const DbRow& r : tx.rawQuery(
               QStringLiteral("SELECT total_centavos FROM restaurante_pedidos WHERE comanda_id = ? AND status <> ?"),
               {*doPedido.comandaId, rrNomePedido(StatusPedido::CANCELADO)}))
        soma += RestaurantePedidoModel::fromMap(r).totalCentavos;
      LimitesRetaguarda::validarValor(soma, QStringLiteral("O total da comanda"), true);
      if (tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = ? WHERE id = ?"),
                       {soma, *doPedido.comandaId}) > 0)
        enfileirar(tx, kRrComandas, *doPedido.comandaId, QStringLiteral("UPDATE"));
    }
  });
}

RestauranteComandaModel RestauranteRepository::abrirComandaAvulsa(const ComandaAvulsa& dados) const {
  const QString agora = RestauranteTempo::agora();
  RestauranteComandaModel comanda(UuidUtil::v7(), QString(), dados.clienteNome, QDateTime::currentDateTime());
  const QString nomeGravado = dados.clienteNome.value_or(QStringLiteral("Cliente Avulso"));
  LimitesRetaguarda::validarLinha(*database(), kRrComandas,
                                  {{QStringLiteral("cliente_nome"), nomeGravado},
                                   {QStringLiteral("subtotal_centavos"), dados.subtotalCentavos},
                                   {QStringLiteral("taxa_entrega_centavos"), dados.taxaEntregaCentavos},
                                   {QStringLiteral("total_centavos"), dados.totalCentavos}});
  database()->transaction([&](DatabaseTransaction& tx) {
    const qint64 numero = NumeracaoDocumentos::tomar(
        tx, rrSerieDosPedidos(empresaId_), 0, [](qint64) { return true; },
        [&] { return rrMaiorNumeroPedido(tx, empresaId_); });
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
    QStringList anteriores;
    for (const QString& itemId : dados.itemIds) {
      const DbRows atual =
          tx.rawQuery(QStringLiteral("SELECT i.pedido_id FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON "
                                     "p.id = i.pedido_id WHERE i.id = ? AND p.empresa_id = ?"),
                      {itemId, empresaId_});
      if (atual.isEmpty()) throw AppException(QStringLiteral("Item da comanda não encontrado: %1.").arg(itemId));
      const QString origem = atual.first().value(QStringLiteral("pedido_id")).toString();
      if (!anteriores.contains(origem)) anteriores << origem;
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedido_itens SET pedido_id = ? WHERE id = ?"),
                   {pedido.id, itemId});
      enfileirar(tx, kRrItens, itemId, QStringLiteral("UPDATE"));
    }
    for (const QString& origem : anteriores) {
      const qint64 restantes =
          tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE pedido_id = ?"),
                           {origem})
              .value_or(0);
      // an order still holding lines not on this comanda keeps them where they are
      if (restantes > 0) continue;
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedidos SET comanda_id = ?, subtotal_centavos = 0, "
                                  "total_centavos = 0, atualizado_em = ? WHERE id = ? AND comanda_id IS NULL"),
                   {comanda.id, agora, origem});
      enfileirar(tx, kRrPedidos, origem, QStringLiteral("UPDATE"));
    }
  });
  return comanda;
}

QList<RestaurantePedidoItemModel> RestauranteRepository::listarItensKds(const std::optional<SetorProducao>& setor,
                                                                        const QList<StatusProducaoItem>& status) const {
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
  if (setor) {
    sql += QStringLiteral(" AND i.setor_producao = ?");
    args << SetorProducaoExt::nome(*setor);
  }
  sql += QStringLiteral(" ORDER BY i.criado_em ASC, i.id ASC");
  QList<RestaurantePedidoItemModel> out;
  for (const DbRow& r : db->rawQuery(sql, args))
    out << RestaurantePedidoItemModel::fromMap(r, rrAdicionaisDoItem(*db, r.value(QStringLiteral("id")).toString()));
  return out;
}

void RestauranteRepository::atualizarStatusItemProducao(const QString& itemId, StatusProducaoItem status,
                                                        const std::optional<QString>& motivoCancelamento) const {
  const QString agora = RestauranteTempo::agora();
  QString sql = QStringLiteral("UPDATE restaurante_pedido_itens SET status_producao = ?");
  QVariantList args{rrNomeItem(status)};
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
  sql += QStringLiteral(" WHERE id = ?");
  args << itemId;
  database()->transaction([&](DatabaseTransaction& tx) {
    if (tx.rawUpdate(sql, args) > 0) enfileirar(tx, kRrItens, itemId, QStringLiteral("UPDATE"));
  });
}
