// Apply branches of sales: a sale with its items and payments embedded, a single item and a
// single payment. A finished sale is never reopened, and a sale keeps the number it was made
// with; only a number that another local sale already holds gets the sale's suffix.
#include <QSet>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"

namespace {

// Applies one change received from the server to vendas, venda_itens and venda_pagamentos, inside
// the transaction the caller passes. The three branches share a path: most fields are read under
// an English or a Portuguese key, a column map is built, completarComOServidor adds what the
// payload has besides, and the row found by localizarEntidadeLocal is updated or a new one is
// inserted under the entity id. The sale branch must settle the local id first, because the number
// check and the links of its embedded lines and payments use it. For a missing parent the single
// branches differ: an item asks sanitizarOuGarantirVenda for a sale, while a payment throws
// PaiAusente.
const QString kVdVendas = QStringLiteral("vendas");
const QString kVdItens = QStringLiteral("venda_itens");
const QString kVdPagamentos = QStringLiteral("venda_pagamentos");

// A field without a value returns padrao untouched, with no conversion; campo only goes to inteiro
// and has no part in choosing the key. With {"total_cents": 1250} the result is 1250, and with
// neither total key in the payload it is the 0 the callers pass.
QVariant inteiroVendaSync(const QVariantMap& m, std::initializer_list<const char*> chaves, qint64 padrao,
                          const char* campo) {
  const QVariant v = SyncCampos::primeiro(m, chaves);
  return SyncCampos::temValor(v) ? SyncCampos::inteiro(v, QString::fromLatin1(campo)) : padrao;
}

// padrao is a QVariant rather than a string so that a caller can pass QVariant() and leave an
// optional column, such as promocao_id, without a value instead of with an empty text.
QVariant textoVendaSync(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao) {
  const QVariant v = SyncCampos::primeiro(m, chaves);
  return SyncCampos::temValor(v) ? QVariant(SyncCampos::texto(v)) : padrao;
}

// The server's columns the mapping above did not write (company, store, warehouse, net value...),
// as the sender had them; never this terminal's own sync state, nor what the branch decides.
void completarComOServidor(QVariantMap& m, const QVariantMap& p, std::initializer_list<const char*> decididas) {
  // The embedded lists are written to their own tables, so they stay out of the row. The payload's
  // id is left out because the local row may live under another one, and an update must not change
  // the key that its items and payments point to.
  static const QSet<QString> kNunca = {QStringLiteral("id"),           QStringLiteral("itens"),
                                       QStringLiteral("items"),        QStringLiteral("pagamentos"),
                                       QStringLiteral("payments"),     QStringLiteral("version"),
                                       QStringLiteral("atualizado_em")};
  QSet<QString> fora = kNunca;
  // A column the branch chose not to write is missing from m, so the contains test below would let
  // the payload's raw value in. Naming it here closes that path: a status key without a value, for
  // example, is not copied over the status of an existing sale.
  for (const char* c : decididas) fora.insert(QString::fromLatin1(c));
  for (auto it = p.cbegin(); it != p.cend(); ++it) {
    const QString& c = it.key();
    // What the mapping wrote wins over the payload. Only the exact key is compared, so total_cents
    // is still copied when m already holds total_centavos.
    if (m.contains(c) || fora.contains(c) || (c.startsWith(QLatin1String("sync_")) && c != QLatin1String("sync_id")))
      continue;
    m.insert(c, it.value());
  }
}

// Tests for the key and not for its value: {"customer_id": null} counts as carried, which lets an
// update reach the column, while a payload without the key leaves the column alone.
bool algumaChave(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  for (const char* c : chaves)
    if (m.contains(QString::fromLatin1(c))) return true;
  return false;
}

}  // namespace

// Works in a fixed order: find the local row, handle a deletion, refuse a reopening, write the
// sale, then its items, then its payments. False is returned only for the refused reopening, which
// leaves before the sale, its items or its payments are written.
bool SyncService::aplicarVenda(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QVariantMap& p = a.payload;
  std::optional<QVariantMap> local = localizarEntidadeLocal(tx, kVdVendas, a.entityId, a.syncId);
  const QString numeroRecebido =
      SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"sale_number", "numero_venda"}), QStringLiteral("sale_number"))
          .trimmed();
  if (!local && !numeroRecebido.isEmpty()) {
    // a row with this number is this sale only when it says so: another sale's row is never taken
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT * FROM vendas WHERE numero_venda = ? LIMIT 1"), {numeroRecebido});
    // Two blank sync ids would compare equal and join unrelated sales that happen to share a
    // number, so a blank one never counts as a match.
    if (!r.isEmpty() && r.first().value(QStringLiteral("sync_id")).toString() == a.syncId &&
        !a.syncId.trimmed().isEmpty())
      local = r.first();
  }
  // The local row can have an id other than the entity id. If row A matches by sync id a change
  // whose entity id is B, then A is updated and the embedded items and payments get venda_id A.
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : a.entityId;

  // Deleting keeps the row and marks it cancelled with a deletion time; its items and payments are
  // not touched. This comes before the status check, so a finished sale can be cancelled this way.
  if (a.exclusao) {
    const QVariantMap v{{QStringLiteral("status"), QStringLiteral("CANCELADA")},
                        {QStringLiteral("deletado_em"), SyncCampos::ou(p, {"deleted_at", "deletado_em"}, a.agora)},
                        {QStringLiteral("atualizado_em"), a.agora}};
    // Without a local row nothing is inserted: the update goes by either id, may match no row, and
    // the change still counts as applied.
    if (local)
      safeUpdate(tx, kVdVendas, v, QStringLiteral("id = ?"), {localId});
    else
      safeUpdate(tx, kVdVendas, v, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.syncId});
    return true;
  }

  // temStatus keeps apart a status that was received from the FINALIZADA assumed for a missing
  // one. The assumed value takes part in the reopening check and in the clearing of old lines
  // below, but it is never written over an existing sale's status.
  const bool temStatus = SyncCampos::temValor(p.value(QStringLiteral("status")));
  const QString status =
      temStatus ? SyncCampos::textoEstrito(p.value(QStringLiteral("status")), QStringLiteral("status")).toUpper()
                : QStringLiteral("FINALIZADA");
  if (local) {
    const QString statusLocal = local->value(QStringLiteral("status")).toString().toUpper();
    // Only the step from closed to open is refused. FINALIZADA to CANCELADA passes, and so does a
    // repeated FINALIZADA, which may still bring corrected amounts or lines.
    const bool fechada = statusLocal == QLatin1String("FINALIZADA") || statusLocal == QLatin1String("CANCELADA");
    const bool aberta = status == QLatin1String("EM_ABERTO") || status == QLatin1String("RASCUNHO");
    if (fechada && aberta) {
      log(QStringLiteral("[PULL][VENDA] Reversão bloqueada para venda ") + a.entityId +
          QStringLiteral(": status local=") + statusLocal + QStringLiteral(", recebido=") + status + QLatin1Char('.'));
      // Leaving here also skips the embedded lists, so a late draft cannot put its old lines back
      // into a closed sale.
      return false;
    }
  }

  // the whole row for a new sale; for one this terminal has, only what the payload carries
  const bool nova = !local;
  QVariantMap m;
  // The valor argument is worked out before this test runs, so its conversions happen even when
  // the column is then skipped. For an existing sale, a payload with only {"total_cents": 1500}
  // sets total_centavos and leaves desconto_centavos as stored; for a new sale the same payload
  // also writes a discount of 0.
  auto por = [&](const char* coluna, std::initializer_list<const char*> chaves, const QVariant& valor) {
    if (nova || algumaChave(p, chaves)) m.insert(QString::fromLatin1(coluna), valor);
  };
  {
    // The change's sync id comes first, then the one the local row already has, and last the
    // entity id, so an arriving blank does not wipe a sync id by which later changes find the
    // sale.
    QString s = a.syncId;
    if (s.trimmed().isEmpty()) s = local ? local->value(QStringLiteral("sync_id")).toString() : QString();
    if (s.trimmed().isEmpty()) s = a.entityId;
    m.insert(QStringLiteral("sync_id"), s);
  }
  {
    const QVariant caixaId = SyncCampos::primeiro(p, {"caixa_id", "cash_register_id"});
    const QVariant caixaSync = SyncCampos::primeiro(p, {"caixa_sync_id", "cash_register_sync_id"});
    // When the cash register cannot be resolved here, the id from the payload is written as
    // received, so the sale keeps the reference it came with.
    const std::optional<QString> caixa = sanitizarCaixaId(tx, caixaId, caixaSync);
    por("caixa_id", {"caixa_id", "cash_register_id", "caixa_sync_id", "cash_register_sync_id"},
        caixa ? QVariant(*caixa) : caixaId);
  }
  // An existing sale that arrives without a number skips this block and keeps its own; only a new
  // sale falls back to V-001, which still goes through numeroVendaLivre.
  if (nova || !numeroRecebido.isEmpty()) {
    QString numero = numeroRecebido.isEmpty() ? QStringLiteral("V-001") : numeroRecebido;
    if (local) {
      // A draft number never replaces a final one: local V-12 with RASC-3 arriving stays V-12. The
      // other way round, local RASC-3 takes the arriving V-12. localId goes along to
      // numeroVendaLivre beside the number, to tell this sale's own row from another's.
      const QString numeroLocal = local->value(QStringLiteral("numero_venda")).toString();
      if (!numeroLocal.isEmpty() && !numeroLocal.startsWith(QLatin1String("RASC-")) &&
          numero.startsWith(QLatin1String("RASC-")))
        numero = numeroLocal;
    }
    // numbers of different terminals do not meet; one taken before that still does, and only
    // then the arriving sale gets its suffix
    m.insert(QStringLiteral("numero_venda"), SyncCampos::numeroVendaLivre(tx, numero, localId, a.entityId));
  }
  por("data_hora", {"date_time", "data_hora", "sale_time"},
      SyncCampos::ou(p, {"date_time", "data_hora", "sale_time"}, a.agora));
  por("cliente_id", {"customer_id", "cliente_id"}, SyncCampos::primeiro(p, {"customer_id", "cliente_id"}));
  {
    QString nome = SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"cliente_nome", "customer_name"}),
                                            QStringLiteral("cliente_nome"));
    const QVariant notas = SyncCampos::primeiro(p, {"notes", "observacao"});
    // A sender may carry the customer's name only inside the notes. The prefix "Cliente: " has 9
    // characters, so mid(9) turns "Cliente: Balcão" into "Balcão". A name sent in its own field
    // takes precedence.
    if (nome.trimmed().isEmpty() && SyncCampos::temValor(notas) &&
        SyncCampos::texto(notas).startsWith(QLatin1String("Cliente: ")))
      nome = SyncCampos::texto(notas).mid(9).trimmed();
    // The notes keys are listed because the name may come from them; without them an update that
    // carries the name only in its notes would be skipped for an existing sale.
    por("cliente_nome", {"cliente_nome", "customer_name", "notes", "observacao"},
        nome.isEmpty() ? SyncCampos::primeiro(p, {"cliente_nome", "customer_name"}) : QVariant(nome));
  }
  por("usuario_id", {"user_id", "usuario_id"}, SyncCampos::primeiro(p, {"user_id", "usuario_id"}));
  por("usuario_nome", {"usuario_nome", "user_name"},
      SyncCampos::ou(p, {"usuario_nome", "user_name"}, QStringLiteral("Operador")));
  por("terminal_id", {"terminal_id", "device_id"}, SyncCampos::primeiro(p, {"terminal_id", "device_id"}));
  por("terminal_nome", {"terminal_name", "terminal_nome"},
      SyncCampos::ou(p, {"terminal_name", "terminal_nome"}, QStringLiteral("Terminal Local")));
  por("dia_operacional_id", {"dia_operacional_id", "operational_day_id"},
      SyncCampos::primeiro(p, {"dia_operacional_id", "operational_day_id"}));
  por("forma_pagamento_id", {"payment_method_id", "forma_pagamento_id"},
      SyncCampos::primeiro(p, {"payment_method_id", "forma_pagamento_id"}));
  // The amounts are whole cents. The 0 reaches a new sale whose payload lacks the key, or a sale
  // of either kind whose key came without a value.
  por("subtotal_centavos", {"subtotal_cents", "subtotal_centavos"},
      inteiroVendaSync(p, {"subtotal_cents", "subtotal_centavos"}, 0, "subtotal_cents"));
  por("desconto_centavos", {"discount_cents", "desconto_centavos"},
      inteiroVendaSync(p, {"discount_cents", "desconto_centavos"}, 0, "discount_cents"));
  por("acrescimo_centavos", {"surcharge_cents", "acrescimo_centavos"},
      inteiroVendaSync(p, {"surcharge_cents", "acrescimo_centavos"}, 0, "surcharge_cents"));
  por("total_centavos", {"total_cents", "total_centavos"},
      inteiroVendaSync(p, {"total_cents", "total_centavos"}, 0, "total_cents"));
  por("valor_recebido_centavos", {"received_cents", "valor_recebido_centavos"},
      inteiroVendaSync(p, {"received_cents", "valor_recebido_centavos"}, 0, "received_cents"));
  por("troco_centavos", {"change_cents", "troco_centavos"},
      inteiroVendaSync(p, {"change_cents", "troco_centavos"}, 0, "change_cents"));
  por("forma_pagamento", {"payment_method_summary", "payment_method", "forma_pagamento"},
      SyncCampos::ou(p, {"payment_method_summary", "payment_method", "forma_pagamento"}, QStringLiteral("Dinheiro")));
  // An update that says nothing about status must not close a local draft through the assumed
  // FINALIZADA.
  if (nova || temStatus) m.insert(QStringLiteral("status"), status);
  por("observacao", {"notes", "observacao"}, SyncCampos::primeiro(p, {"notes", "observacao"}));
  // These three are set whatever the payload carries, so even an update with no other known field
  // records the received version and the time it was applied.
  m.insert(QStringLiteral("version"), a.versao);
  m.insert(QStringLiteral("sync_status"), QStringLiteral("SYNCED"));
  m.insert(QStringLiteral("atualizado_em"), a.agora);
  // Has to follow the mapping above, since a key already in m is not overwritten. criado_em is
  // held back so that an existing sale keeps its creation time; a new one gets it just below.
  completarComOServidor(m, p, {"numero_venda", "status", "caixa_id", "criado_em"});
  if (nova) {
    m.insert(QStringLiteral("id"), a.entityId);
    m.insert(QStringLiteral("criado_em"), SyncCampos::ou(p, {"criado_em", "created_at"}, a.agora));
    // If the row conflicts with one already stored, Ignore leaves that one as it is, and the items
    // and payments below still go in under the entity id.
    safeInsert(tx, kVdVendas, m, ConflictAlgorithm::Ignore);
  } else {
    // m has no id here, so the row keeps the one it was found by.
    safeUpdate(tx, kVdVendas, m, QStringLiteral("id = ?"), {localId});
  }

  // A payload without items gives an empty list: no line is written, and the clearing step below
  // leaves the stored lines alone.
  const QVariantList itens = SyncCampos::ou(p, {"itens", "items"}, QVariantList()).toList();
  QVariantList itensGravados;
  int ordem = 0;
  for (const QVariant& e : itens) {
    if (e.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap i = e.toMap();
    // Only entries that are maps are counted. The third such entry of sale S1, if it has no id,
    // becomes S1_it_3; receiving the same list again yields the same id and replaces the line
    // instead of adding a second one. That holds only while the order of the list stays the same.
    ++ordem;
    // The line is linked to the product id returned here and not to the one in the payload, which
    // may belong to another terminal. Barcode, description, price and codes go along so that the
    // product can be matched or made.
    const QString produto = sanitizarOuGarantirProduto(
        tx, SyncCampos::primeiro(i, {"product_id", "produto_id"}),
        SyncCampos::textoEstrito(SyncCampos::primeiro(i, {"barcode", "codigo_barras"}), QStringLiteral("barcode")),
        SyncCampos::texto(SyncCampos::primeiro(i, {"description", "descricao_produto"})),
        SyncCampos::primeiro(i, {"unit_price_cents", "preco_unitario_centavos"}),
        SyncCampos::textoEstrito(SyncCampos::primeiro(i, {"sku", "codigo_produto", "internal_code"}),
                                 QStringLiteral("sku")),
        SyncCampos::primeiro(i, {"produto_sync_id", "product_sync_id"}));
    const QString id = SyncCampos::temValor(i.value(QStringLiteral("id")))
                           ? SyncCampos::texto(i.value(QStringLiteral("id")))
                           : localId + QStringLiteral("_it_%1").arg(ordem);
    const QVariant preco = inteiroVendaSync(i, {"unit_price_cents", "preco_unitario_centavos"}, 0, "unit_price_cents");
    // Quantity is a real number, so 0.350 of a product sold by weight is kept; a missing quantity
    // counts as one unit.
    const QVariant quantidade = SyncCampos::primeiro(i, {"quantity", "quantidade"});
    // An embedded line starts at version 1 whatever its map says, as completarComOServidor never
    // copies version. A missing base price takes the unit price, so a line sent without promotion
    // data shows no difference between the two.
    QVariantMap linhaItem{
        {QStringLiteral("id"), id},
        {QStringLiteral("sync_id"), SyncCampos::ou(i, {"sync_id"}, id)},
        {QStringLiteral("venda_id"), localId},
        {QStringLiteral("produto_id"), produto},
        {QStringLiteral("codigo_produto"), textoVendaSync(i, {"sku", "codigo_produto"}, QStringLiteral("PRD"))},
        {QStringLiteral("descricao_produto"),
         textoVendaSync(i, {"description", "descricao_produto"}, QStringLiteral("Item"))},
        {QStringLiteral("quantidade"),
         SyncCampos::temValor(quantidade) ? SyncCampos::real(quantidade, QStringLiteral("quantity")) : 1.0},
        {QStringLiteral("preco_unitario_centavos"), preco},
        {QStringLiteral("desconto_centavos"),
         inteiroVendaSync(i, {"discount_cents", "desconto_centavos"}, 0, "discount_cents")},
        {QStringLiteral("total_centavos"), inteiroVendaSync(i, {"total_cents", "total_centavos"}, 0, "total_cents")},
        {QStringLiteral("preco_base_centavos"),
         SyncCampos::temValor(i.value(QStringLiteral("preco_base_centavos")))
             ? QVariant(SyncCampos::inteiro(i.value(QStringLiteral("preco_base_centavos")),
                                            QStringLiteral("preco_base_centavos")))
             : preco},
        {QStringLiteral("promocao_id"), textoVendaSync(i, {"promocao_id"}, QVariant())},
        {QStringLiteral("promocao_item_id"), textoVendaSync(i, {"promocao_item_id"}, QVariant())},
        {QStringLiteral("tipo_promocao"), textoVendaSync(i, {"tipo_promocao"}, QVariant())},
        {QStringLiteral("desconto_promocao_centavos"),
         inteiroVendaSync(i, {"desconto_promocao_centavos"}, 0, "desconto_promocao_centavos")},
        {QStringLiteral("percentual_desconto_promocao"),
         SyncCampos::temValor(i.value(QStringLiteral("percentual_desconto_promocao")))
             ? SyncCampos::real(i.value(QStringLiteral("percentual_desconto_promocao")),
                                QStringLiteral("percentual_desconto_promocao"))
             : 0.0},
        {QStringLiteral("is_promocao"), SyncCampos::verdadeiro(i.value(QStringLiteral("is_promocao"))) ? 1 : 0},
        {QStringLiteral("promocao_nome"), textoVendaSync(i, {"promocao_nome"}, QVariant())},
        {QStringLiteral("version"), 1},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
    // Must come before the insert: a replace writes the whole row anew, and a column left out
    // would fall back to its default.
    completarComOServidor(linhaItem, i, {"venda_id", "produto_id"});
    safeInsert(tx, kVdItens, linhaItem, ConflictAlgorithm::Replace);
    // The id as stored, including a made-up one, is collected, since the clearing below removes
    // every line of the sale that is not in this list.
    itensGravados << id;
  }
  // A sale travels first as the counter's draft (with the draft's lines) and again once closed,
  // with its lines under new ids: the closed sale's list is the whole sale, so a line it does not
  // name was the draft's and goes, or the sale would count its items twice here.
  if (!itensGravados.isEmpty() && status != QLatin1String("EM_ABERTO") && status != QLatin1String("RASCUNHO")) {
    // One placeholder is made for each id. Two written lines give "venda_id = ? AND id NOT IN
    // (?,?)", so localId must stay first in args.
    QStringList marcas;
    for (qsizetype n = 0; n < itensGravados.size(); ++n) marcas << QStringLiteral("?");
    QVariantList args{localId};
    // Appends the ids one by one and not as a single nested value, which keeps the number of
    // arguments equal to the number of placeholders.
    args << itensGravados;
    tx.remove(kVdItens, QStringLiteral("venda_id = ? AND id NOT IN (%1)").arg(marcas.join(QLatin1Char(','))), args);
  }

  // Unlike the items, stored payments that this list does not name are left in place.
  const QVariantList pagamentos = SyncCampos::ou(p, {"pagamentos", "payments"}, QVariantList()).toList();
  // Counting starts again, so a payment without an id is numbered by its own place in the
  // payments: the first of sale S1 becomes S1_pg_1.
  ordem = 0;
  for (const QVariant& e : pagamentos) {
    if (e.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap g = e.toMap();
    ++ordem;
    const QString id = SyncCampos::temValor(g.value(QStringLiteral("id")))
                           ? SyncCampos::texto(g.value(QStringLiteral("id")))
                           : localId + QStringLiteral("_pg_%1").arg(ordem);
    // Kept aside because it also stands in for a missing received amount: 2000 with no received
    // value is stored as 2000 received, and with no change sent, as 0 change.
    const QVariant valor = inteiroVendaSync(g, {"valor_centavos", "amount_cents"}, 0, "valor_centavos");
    QVariantMap linhaPagamento{
        {QStringLiteral("id"), id},
        {QStringLiteral("sync_id"), SyncCampos::ou(g, {"sync_id"}, id)},
        {QStringLiteral("venda_id"), localId},
        {QStringLiteral("forma_pagamento_id"),
         textoVendaSync(g, {"forma_pagamento_id", "payment_method_id"}, QVariant())},
        {QStringLiteral("forma_pagamento_nome"),
         textoVendaSync(g, {"forma_pagamento_nome", "payment_method_name", "payment_method"},
                        QStringLiteral("Dinheiro"))},
        {QStringLiteral("valor_centavos"), valor},
        {QStringLiteral("valor_recebido_centavos"),
         SyncCampos::temValor(SyncCampos::primeiro(g, {"valor_recebido_centavos", "received_cents"}))
             ? inteiroVendaSync(g, {"valor_recebido_centavos", "received_cents"}, 0, "valor_recebido_centavos")
             : valor},
        {QStringLiteral("troco_centavos"),
         inteiroVendaSync(g, {"troco_centavos", "change_cents"}, 0, "troco_centavos")},
        {QStringLiteral("data_hora"), textoVendaSync(g, {"data_hora", "payment_time"}, a.agora)},
        {QStringLiteral("version"), 1},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
    completarComOServidor(linhaPagamento, g, {"venda_id"});
    safeInsert(tx, kVdPagamentos, linhaPagamento, ConflictAlgorithm::Replace);
  }
  return true;
}

// Writes one sale line that travels on its own. Unlike the sale's row, all mapped columns are
// written on an update too, so the payload has to carry the whole line: without total_cents the
// stored total becomes 0.
bool SyncService::aplicarItemVenda(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QVariantMap& p = a.payload;
  const QString produto = sanitizarOuGarantirProduto(
      tx, SyncCampos::primeiro(p, {"product_id", "produto_id"}),
      SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"barcode", "codigo_barras"}), QStringLiteral("barcode")),
      SyncCampos::texto(SyncCampos::primeiro(p, {"description", "descricao_produto"})),
      SyncCampos::primeiro(p, {"unit_price_cents", "preco_unitario_centavos"}),
      SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"sku", "codigo_produto", "internal_code"}),
                               QStringLiteral("sku")),
      SyncCampos::primeiro(p, {"produto_sync_id", "product_sync_id"}));
  // Gives back an id in every case and not an optional, so a line that arrives ahead of its sale
  // is not held back here as a payment is.
  const QString venda = sanitizarOuGarantirVenda(tx, SyncCampos::primeiro(p, {"sale_id", "venda_id"}),
                                                 SyncCampos::primeiro(p, {"venda_sync_id", "sale_sync_id"}));
  const QVariant quantidade = SyncCampos::primeiro(p, {"quantity", "quantidade"});
  QVariantMap m{{QStringLiteral("sync_id"), a.syncId.isEmpty() ? a.entityId : a.syncId},
                {QStringLiteral("venda_id"), venda},
                {QStringLiteral("produto_id"), produto},
                {QStringLiteral("codigo_produto"), SyncCampos::ou(p, {"sku", "codigo_produto"}, QStringLiteral("PRD"))},
                {QStringLiteral("descricao_produto"),
                 SyncCampos::ou(p, {"description", "descricao_produto"}, QStringLiteral("Item"))},
                {QStringLiteral("quantidade"),
                 SyncCampos::temValor(quantidade) ? SyncCampos::real(quantidade, QStringLiteral("quantity")) : 1.0},
                {QStringLiteral("preco_unitario_centavos"),
                 SyncCampos::ou(p, {"unit_price_cents", "preco_unitario_centavos"}, 0)},
                {QStringLiteral("desconto_centavos"), SyncCampos::ou(p, {"discount_cents", "desconto_centavos"}, 0)},
                {QStringLiteral("total_centavos"), SyncCampos::ou(p, {"total_cents", "total_centavos"}, 0)},
                {QStringLiteral("version"), a.versao},
                {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
  // The payload's own venda_id and produto_id must not return, as both were just resolved to local
  // ids.
  completarComOServidor(m, p, {"venda_id", "produto_id"});
  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, kVdItens, a.entityId, a.syncId);
  if (local) {
    // The line may be stored under an id other than the entity id, for instance when it matched by
    // sync id, so the update goes by the id of the row that was found.
    safeUpdate(tx, kVdItens, m, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
  } else {
    m.insert(QStringLiteral("id"), a.entityId);
    safeInsert(tx, kVdItens, m, ConflictAlgorithm::Ignore);
  }
  return true;
}

// Writes one payment that travels on its own, and only once its sale is known here; the sale is
// looked for before anything is written, so a held payment leaves no row behind.
bool SyncService::aplicarPagamentoVenda(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QVariantMap& p = a.payload;
  const std::optional<QString> venda = sanitizarVendaId(tx, SyncCampos::primeiro(p, {"sale_id", "venda_id"}),
                                                        SyncCampos::primeiro(p, {"venda_sync_id", "sale_sync_id"}));
  if (!venda) {
    // held until its sale arrives: a later page may bring it, and a payment refused now is lost
    const QVariant vendaPayload = SyncCampos::primeiro(p, {"sale_id", "venda_id"});
    // The missing sale is named by its id, or by its sync id when no id came. With neither,
    // nomeada stays empty in the exception and only the message text says "sem identificação".
    const QString nomeada = SyncCampos::temValor(vendaPayload)
                                ? SyncCampos::texto(vendaPayload)
                                : SyncCampos::texto(SyncCampos::primeiro(p, {"venda_sync_id", "sale_sync_id"}));
    throw PaiAusente(QStringLiteral("vendas"), nomeada,
                     QStringLiteral("Pagamento %1 aguarda a venda %2, que ainda não chegou a este terminal.")
                         .arg(a.entityId, nomeada.isEmpty() ? QStringLiteral("sem identificação") : nomeada));
  }
  // As with a single item, missing fields are written with their defaults on an update too. A
  // missing received amount becomes 0 here, whereas a payment embedded in its sale takes the paid
  // amount.
  QVariantMap m{
      {QStringLiteral("sync_id"), a.syncId.isEmpty() ? a.entityId : a.syncId},
      {QStringLiteral("venda_id"), *venda},
      {QStringLiteral("forma_pagamento_id"), SyncCampos::primeiro(p, {"payment_method_id", "forma_pagamento_id"})},
      {QStringLiteral("forma_pagamento_nome"),
       SyncCampos::ou(p, {"payment_method_name", "forma_pagamento_nome"}, QStringLiteral("Dinheiro"))},
      {QStringLiteral("valor_centavos"), SyncCampos::ou(p, {"amount_cents", "valor_centavos"}, 0)},
      {QStringLiteral("valor_recebido_centavos"), SyncCampos::ou(p, {"received_cents", "valor_recebido_centavos"}, 0)},
      {QStringLiteral("troco_centavos"), SyncCampos::ou(p, {"change_cents", "troco_centavos"}, 0)},
      {QStringLiteral("data_hora"), SyncCampos::ou(p, {"payment_time", "data_hora"}, a.agora)},
      {QStringLiteral("version"), a.versao},
      {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
  // venda_id was resolved above, and the sender's value may name the sale by an id this terminal
  // does not use.
  completarComOServidor(m, p, {"venda_id"});
  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, kVdPagamentos, a.entityId, a.syncId);
  if (local) {
    safeUpdate(tx, kVdPagamentos, m, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
  } else {
    // The id is set only for a new row; an update leaves it out, so the stored payment keeps its
    // local id.
    m.insert(QStringLiteral("id"), a.entityId);
    safeInsert(tx, kVdPagamentos, m, ConflictAlgorithm::Ignore);
  }
  return true;
}
