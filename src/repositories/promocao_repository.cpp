/*
 * Reads and writes promotions, each one a promotion row with product item rows and the store rows
 * that limit where it applies. Reads fetch the promotion rows first, and the ones that need items
 * and stores gather them with one query per child table, grouped by promotion id. A write opens
 * one transaction that reads the stored promotion, changes the rows, queues an outbox entry per
 * changed row and records an audit event through the same transaction. Rows are soft-deleted,
 * except store rows dropped on a save, which are physically removed. Outbox entries are keyed by
 * the sync identity (the uuid, or the id when there is none) and carry the version a row had
 * before the change.
 */
#include "repositories/promocao_repository.h"

#include <QSet>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/versao_lida.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"

namespace {

// Shown when a guarded UPDATE of the promotion row changes no row, which means its version moved
// after it was read. Cancelling and deleting both throw it before they touch anything else.
const QString kPromocaoMudou = QStringLiteral(
    "Esta promoção foi alterada em outro terminal enquanto era vista. Nada foi gravado: abra a lista de novo e "
    "refaça a operação.");

}  // namespace

namespace {

// A new row takes the sync identity its outbox entry names (tables without the column keep none).
void gravarIdentidadeSync(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QString& identidade) {
  for (const DbRow& c : tx.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
    if (c.value(QStringLiteral("name")).toString().compare(QLatin1String("sync_id"), Qt::CaseInsensitive) != 0)
      continue;
    // The row must already be inserted, since this is an UPDATE by id. The condition on sync_id
    // leaves an identity that is already filled as it stands.
    tx.rawUpdate(
        QStringLiteral("UPDATE %1 SET sync_id = ? WHERE id = ? AND (sync_id IS NULL OR sync_id = '')").arg(tabela),
        {identidade, id});
    return;
  }
}

// These names go both into the SQL and into the outbox entries, so a change here also changes what
// the queue calls the table.
const QString kTabPromocoes = QStringLiteral("promocoes");
const QString kTabPromocaoItens = QStringLiteral("promocao_itens");
const QString kTabPromocaoFiliais = QStringLiteral("promocao_filiais");
const QString kEntidadePromocao = QStringLiteral("PROMOCAO");

// Builds the placeholders of an IN list: 3 gives "?, ?, ?" and 0 gives an empty text. Callers
// return early on an empty list, so an empty IN () is not sent.
QString marcadores(int n) {
  QStringList l;
  l.reserve(n);
  for (int i = 0; i < n; ++i) l << QStringLiteral("?");
  return l.join(QStringLiteral(", "));
}

// Ids are bound in list order, one per placeholder of marcadores, so both must be built from the
// same list.
QVariantList comoArgs(const QStringList& ids) {
  QVariantList a;
  a.reserve(ids.size());
  for (const QString& s : ids) a << s;
  return a;
}

// Live items of the promotions, with their product's fields, by promotion id.
QHash<QString, QList<PromocaoItemModel>> itensVivos(DatabaseExecutor& db, const QStringList& promocaoIds) {
  // A promotion without live items gets no key at all, so callers read with value(), which then
  // gives an empty list. The inner join also leaves out an item whose product row does not exist,
  // while a product that is merely marked as deleted still shows.
  QHash<QString, QList<PromocaoItemModel>> out;
  if (promocaoIds.isEmpty()) return out;
  const DbRows rows = db.rawQuery(
      QStringLiteral("SELECT pi.*, p.codigo_interno AS produto_codigo, p.descricao AS produto_descricao, "
                     "p.preco_venda_centavos AS preco_venda_centavos, p.foto_path AS produto_foto_path "
                     "FROM promocao_itens pi INNER JOIN produtos p ON p.id = pi.produto_id "
                     "WHERE pi.promocao_id IN (%1) AND pi.deletado_em IS NULL ORDER BY p.descricao ASC, pi.id ASC")
          .arg(marcadores(promocaoIds.size())),
      comoArgs(promocaoIds));
  for (const DbRow& r : rows) {
    PromocaoItemModel item = PromocaoItemModel::fromMap(r);
    // Rows arrive sorted by product description and then id, and appending keeps that order inside
    // each promotion even though the rows of several promotions are interleaved.
    out[item.promocaoId].append(item);
  }
  return out;
}

// Live store ids by promotion id, oldest row first. A promotion without store rows has no key, and
// the result alone cannot tell "all stores" from "none": that comes from the promotion row,
// through paraTodasAsLojas.
QHash<QString, QStringList> lojasVivas(DatabaseExecutor& db, const QStringList& promocaoIds) {
  QHash<QString, QStringList> out;
  if (promocaoIds.isEmpty()) return out;
  const DbRows rows = db.rawQuery(
      QStringLiteral("SELECT promocao_id, filial_id FROM promocao_filiais WHERE promocao_id IN (%1) AND deletado_em IS "
                     "NULL ORDER BY criado_em ASC, id ASC")
          .arg(marcadores(promocaoIds.size())),
      comoArgs(promocaoIds));
  for (const DbRow& r : rows)
    out[r.value(QStringLiteral("promocao_id")).toString()].append(r.value(QStringLiteral("filial_id")).toString());
  return out;
}

// True only for a value that converts to exactly 1, so 1, 1.0 and "1" count, while null, 0, 2 and
// non-numeric text mean the promotion is limited to its store rows.
bool paraTodasAsLojas(const DbRow& r) {
  const QVariant v = r.value(QStringLiteral("aplica_todas_filiais"));
  bool ok = false;
  const double d = v.toDouble(&ok);
  return !v.isNull() && ok && d == 1.0;
}

// The identity a promotion or item row travels under.
QString identidadeSync(const QString& uuid, const QString& id) { return uuid.isEmpty() ? id : uuid; }

// Who signs the row stamps and the audit event: a blank or space-only user name becomes
// "Operador", so these columns are not left empty.
QString autor(const QString& usuario) {
  const QString u = usuario.trimmed();
  return u.isEmpty() ? QStringLiteral("Operador") : u;
}

// A null, non-numeric, zero or negative version counts as 1. Writers store this value plus one and
// hand the value itself to the outbox, so a row without a version goes from 1 to 2.
int versaoDaLinha(const DbRow& r) {
  bool ok = false;
  const int v = r.value(QStringLiteral("version")).toInt(&ok);
  return ok && v > 0 ? v : 1;
}

}  // namespace

// With no database given, db() asks DatabaseHelper on each call instead of keeping the connection
// from construction time.
PromocaoRepository::PromocaoRepository(OutboxPort& outbox) : outbox_(outbox), clock_(&Clock::system()) {}

// A null clock falls back to the system one. The clock is kept by pointer and not owned, so a
// clock passed in must outlive the repository.
PromocaoRepository::PromocaoRepository(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock* clock)
    : database_(std::move(database)), outbox_(outbox), clock_(clock ? clock : &Clock::system()) {}

std::shared_ptr<Database> PromocaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QDateTime PromocaoRepository::agora() const { return clock_->now(); }

// Promotions in force at the instant, highest priority first and then oldest. An invalid instant
// means now, and an empty filialId skips the store filter, so promotions limited to some stores
// are returned as well.
QList<PromocaoModel> PromocaoRepository::listarVigentes(const QDateTime& instante, const QString& filialId) const {
  auto d = db();
  // The period is compared as text in SQL, which works because ISO strings of one format sort in
  // time order. Both ends are inclusive: a promotion that ends exactly at the instant is still in
  // force.
  const QString quando = DateFormatter::toIsoString(instante.isValid() ? instante : agora());
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT * FROM promocoes WHERE deletado_em IS NULL AND ativo = 1 AND status NOT IN ('CANCELED', "
                     "'INACTIVE', 'DRAFT') AND data_inicio <= ? AND data_fim >= ? ORDER BY prioridade DESC, criado_em "
                     "ASC"),
      {quando, quando});
  // Stores are looked up just for the promotions limited to some of them. This has to come before
  // the filter below, which needs the store lists, while the items wait until after it so that
  // none are loaded for promotions that drop out.
  QStringList ids, escolhidas;
  for (const DbRow& r : rows) {
    ids << r.value(QStringLiteral("id")).toString();
    if (!paraTodasAsLojas(r)) escolhidas << ids.last();
  }
  const auto lojas = lojasVivas(*d, escolhidas);
  // Pointers into rows avoid copying the maps; they stay valid because rows is const and lives
  // until the end of the method.
  QList<const DbRow*> mantidas;
  QStringList idsMantidos;
  for (const DbRow& r : rows) {
    const QString id = r.value(QStringLiteral("id")).toString();
    // Example: with filialId "F2", a promotion for all stores stays, one limited to F1 and F2
    // stays, and one limited to F1 goes. A limited promotion without live store rows also goes,
    // since its list is empty.
    if (!paraTodasAsLojas(r) && !filialId.isEmpty() && !lojas.value(id).contains(filialId)) continue;
    mantidas << &r;
    idsMantidos << id;
  }
  const auto itens = itensVivos(*d, idsMantidos);
  QList<PromocaoModel> out;
  out.reserve(mantidas.size());
  for (const DbRow* r : mantidas) {
    const QString id = r->value(QStringLiteral("id")).toString();
    out << PromocaoModel::fromMap(*r, itens.value(id), paraTodasAsLojas(*r) ? QStringList() : lojas.value(id));
  }
  return out;
}

// Does not filter on deletado_em, so a soft-deleted promotion is found too, though its items and
// stores are the live ones. Given an executor, it reads inside the caller's transaction and sees
// that transaction's own uncommitted writes, which the writers below rely on.
std::optional<PromocaoModel> PromocaoRepository::obterPorId(const QString& id, DatabaseExecutor* executor) const {
  // Holds the connection for the whole method while executor is a plain pointer to it.
  std::shared_ptr<Database> d;
  if (!executor) {
    d = db();
    executor = d.get();
  }
  const DbRows rows = executor->rawQuery(QStringLiteral("SELECT * FROM promocoes WHERE id = ? LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return PromocaoModel::fromMap(rows.first(), itensVivos(*executor, {id}).value(id),
                                lojasVivas(*executor, {id}).value(id));
}

// Returns the promotion rows without their items or stores, since fromMap gets the row alone; use
// obterPorId for a complete one.
QList<PromocaoModel> PromocaoRepository::listarTodas(const QString& filtroStatus, const QString& busca) const {
  QString sql = QStringLiteral("SELECT * FROM promocoes WHERE deletado_em IS NULL");
  QVariantList args;
  if (!busca.trimmed().isEmpty()) {
    const QString like = QLatin1Char('%') + ProdutoRepository::escaparLike(busca) + QLatin1Char('%');
    const QString esc = QString::fromLatin1(ProdutoRepository::kLikeEscape);
    // The placeholder %1 occurs twice and arg fills both, so each LIKE gets its own ESCAPE clause.
    // The clause must name the character escaparLike uses, or a typed % or _ would act as a
    // wildcard again.
    sql += QStringLiteral(" AND (nome LIKE ?%1 OR descricao LIKE ?%1)").arg(esc);
    args << like << like;
  }
  sql += QStringLiteral(" ORDER BY prioridade DESC, data_inicio DESC");
  const DbRows rows = db()->rawQuery(sql, args);
  const QString filtro = filtroStatus.trimmed().toUpper();
  const bool todas = filtro.isEmpty() || filtro == u"TODAS";
  // One instant is read before the loop so that the whole list is judged at the same moment.
  const QDateTime instante = agora();
  QList<PromocaoModel> out;
  for (const DbRow& r : rows) {
    PromocaoModel p = PromocaoModel::fromMap(r);
    // The filter matches either the situation computed for this instant or the stored status code.
    // The situation depends on the clock, not on a column, which is why this runs here and not in
    // the SQL.
    if (!todas && p.getSituacaoEm(instante).code() != filtro && p.status.code() != filtro) continue;
    out << p;
  }
  return out;
}

// Gives one row per promotion and product that clash, so a promotion sharing two of the products
// appears twice. The end of the period comes before its start in the parameters. Drafts count as
// conflicts here, although listarVigentes leaves them out.
QList<QVariantMap> PromocaoRepository::verificarConflitos(const QDateTime& fim, const QDateTime& inicio,
                                                          const QString& idEditado,
                                                          const QStringList& produtoIds) const {
  if (produtoIds.isEmpty()) return {};
  QString sql = QStringLiteral(
                    "SELECT pr.id AS promocao_id, pr.nome AS promocao_nome, pr.data_inicio AS data_inicio, "
                    "pr.data_fim AS data_fim, pr.prioridade AS prioridade, pi.produto_id AS produto_id, "
                    "p.descricao AS produto_nome FROM promocoes pr "
                    "INNER JOIN promocao_itens pi ON pi.promocao_id = pr.id "
                    "INNER JOIN produtos p ON p.id = pi.produto_id "
                    "WHERE pr.deletado_em IS NULL AND pi.deletado_em IS NULL AND pr.status NOT IN ('CANCELED', "
                    "'INACTIVE') AND pr.data_fim >= ? AND pr.data_inicio <= ? AND pi.produto_id IN (%1)")
                    .arg(marcadores(produtoIds.size()));
  // The start is bound first because it is compared with data_fim, and the end with data_inicio:
  // two periods overlap when each starts no later than the other ends. A stored promotion from day
  // 10 to 20 clashes with a new one from 20 to 25, but not with one from 21 to 25.
  QVariantList args{DateFormatter::toIsoString(inicio), DateFormatter::toIsoString(fim)};
  args << comoArgs(produtoIds);
  // Leaves out the promotion being edited, which would otherwise clash with its own stored items.
  // Its placeholder comes last in the SQL, so its argument must be appended last.
  if (!idEditado.isEmpty()) {
    sql += QStringLiteral(" AND pr.id <> ?");
    args << idEditado;
  }
  sql += QStringLiteral(" ORDER BY pr.prioridade DESC, pr.data_inicio ASC");
  return db()->rawQuery(sql, args);
}

std::optional<PromocaoModel> PromocaoRepository::buscarPromocaoAtivaParaProduto(const QString& produtoId) const {
  // The list is ordered by priority, so the first promotion holding the product is the one with
  // the highest priority, and among equals the oldest.
  for (const PromocaoModel& p : listarVigentes()) {
    for (const PromocaoItemModel& i : p.itens) {
      if (i.produtoId == produtoId && !i.deletado()) return p;
    }
  }
  return std::nullopt;
}

// Creates or updates the promotion and makes its items and stores match the lists given: what is
// missing from a list is removed, so callers must pass the complete lists and not just the
// changes. Returns the promotion as read back from the database.
PromocaoModel PromocaoRepository::salvar(const PromocaoModel& promocao, const QStringList& filialIds,
                                         const QList<PromocaoItemModel>& itens, const QString& usuario) const {
  const QString quem = autor(usuario);
  // One timestamp is taken for the whole save, so the promotion, its items, its stores and their
  // outbox entries carry the same time.
  const QString agoraIso = DateFormatter::toIsoString(agora());
  // The limits are checked before the transaction opens, for the promotion and each item, so a
  // refused value stops the save before any row is touched.
  LimitesRetaguarda::validarLinha(*db(), kTabPromocoes, promocao.toMap());
  for (const PromocaoItemModel& i : itens) LimitesRetaguarda::validarLinha(*db(), kTabPromocaoItens, i.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) -> PromocaoModel {
    const bool existe =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM promocoes WHERE id = ?"), {promocao.id}).value_or(0) > 0;
    // The stored state supplies what the form must not override (uuid, creation data) and becomes
    // the "before" of the audit event. Its presence also decides between update and insert below.
    std::optional<PromocaoModel> antes;
    if (existe) antes = obterPorId(promocao.id, &tx);

    // the promotion row
    QVariantMap row = promocao.toMap();
    row.insert(QStringLiteral("atualizado_em"), agoraIso);
    row.insert(QStringLiteral("atualizado_por"), quem);
    // On an update the stored uuid wins over the one the form carries, so the entry keeps naming
    // the same record.
    const QString identidade = identidadeSync(antes ? antes->uuid : promocao.uuid, promocao.id);
    if (antes) {
      // over the version the form read, keeping its creation, deletion and sync identity
      for (const char* c : {"criado_em", "criado_por", "uuid", "deletado_em", "deletado_por", "motivo_delecao"})
        row.remove(QLatin1String(c));
      VersaoLida::gravar(tx, kTabPromocoes, promocao.id, row, promocao.version);
      // The UPDATE left out uuid and creation data to preserve them, but the outbox entry should
      // describe the record with them, so they are put back from the stored promotion.
      QVariantMap payload = row;
      payload.insert(QStringLiteral("uuid"), antes->uuid);
      payload.insert(QStringLiteral("criado_em"), DateFormatter::toIsoString(antes->criadoEm));
      payload.insert(QStringLiteral("criado_por"), antes->criadoPor ? QVariant(*antes->criadoPor) : QVariant());
      payload.insert(QStringLiteral("sync_id"), identidade);
      outbox_.adicionarOutbox(tx, kTabPromocoes, identidade, QStringLiteral("UPDATE"), payload, antes->version);
    } else {
      row.insert(QStringLiteral("criado_em"), agoraIso);
      row.insert(QStringLiteral("criado_por"), quem);
      tx.insert(kTabPromocoes, row);
      // Runs after the insert, so that the local sync_id equals the identity queued in the entry
      // below.
      gravarIdentidadeSync(tx, kTabPromocoes, promocao.id, identidade);
      QVariantMap payload = row;
      payload.insert(QStringLiteral("sync_id"), identidade);
      outbox_.adicionarOutbox(tx, kTabPromocoes, identidade, QStringLiteral("INSERT"), payload, 1);
    }

    // items: the dropped ones are soft-deleted, the given ones updated or inserted
    QHash<QString, DbRow> vivos;
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT * FROM promocao_itens WHERE promocao_id = ? AND deletado_em IS NULL"),
                     {promocao.id}))
      vivos.insert(r.value(QStringLiteral("id")).toString(), r);
    QSet<QString> dados;
    for (const PromocaoItemModel& i : itens) dados.insert(i.id);
    const QString motivo = QString::fromUtf8(kMotivoItemRemovido);
    // A live item whose id is not in the given list was taken off the promotion. An item at
    // version 3 is stored as 4, while its outbox entry is given 3.
    for (auto it = vivos.constBegin(); it != vivos.constEnd(); ++it) {
      if (dados.contains(it.key())) continue;
      const int versao = versaoDaLinha(it.value());
      const QVariantMap marcas{{QStringLiteral("deletado_em"), agoraIso},  {QStringLiteral("deletado_por"), quem},
                               {QStringLiteral("motivo_delecao"), motivo}, {QStringLiteral("atualizado_em"), agoraIso},
                               {QStringLiteral("atualizado_por"), quem},   {QStringLiteral("version"), versao + 1}};
      tx.update(kTabPromocaoItens, marcas, QStringLiteral("id = ?"), {it.key()});
      const QString idItem = identidadeSync(it.value().value(QStringLiteral("uuid")).toString(), it.key());
      QVariantMap extras = marcas;
      extras.insert(QStringLiteral("id"), it.key());
      extras.insert(QStringLiteral("sync_id"), idItem);
      extras.insert(QStringLiteral("uuid"), idItem);
      extras.insert(QStringLiteral("promocao_id"), promocao.id);
      outbox_.adicionarExclusaoOutbox(tx, versao, kTabPromocaoItens, idItem, extras);
    }
    // Ids already written in this save. They keep a repeated entry from updating the same row
    // twice.
    QSet<QString> escritos;
    for (const PromocaoItemModel& dado : itens) {
      PromocaoItemModel item = dado;
      // The promotion being saved owns the item whatever promotion id it arrived with, as when
      // items are copied from another promotion.
      item.promocaoId = promocao.id;
      const auto vivo = vivos.constFind(item.id);
      // Only an item that is live in this promotion and not yet written is updated. With the list
      // A, A and A live, the first updates the row and the second takes the insert path, where it
      // gets ids of its own.
      const bool atualizar = vivo != vivos.constEnd() && !escritos.contains(item.id);
      if (!atualizar) {
        // an id already taken (an item removed earlier, a repeated entry) gets fresh ids
        const bool ocupado =
            escritos.contains(item.id) ||
            tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM promocao_itens WHERE id = ? OR uuid = ?"),
                             {item.id, item.uuid})
                    .value_or(0) > 0;
        // Both ids are replaced together, because a fresh id with the old uuid would still share
        // the sync identity of the other row.
        if (ocupado) {
          item.id = UuidUtil::v7();
          item.uuid = UuidUtil::v7();
        }
      }
      escritos.insert(item.id);
      // The map is built after the ids are settled, and so is the identity below; built earlier,
      // they would carry the replaced ids.
      QVariantMap r = item.toMap();
      r.insert(QStringLiteral("atualizado_em"), agoraIso);
      r.insert(QStringLiteral("atualizado_por"), quem);
      const QString idItem = identidadeSync(item.uuid, item.id);
      if (atualizar) {
        const int versao = versaoDaLinha(vivo.value());
        r.insert(QStringLiteral("version"), versao + 1);
        // Creation data and uuid stay as stored: they are left out of the UPDATE and then added to
        // the payload from the stored row, with the sync identity also derived from the stored
        // uuid.
        r.remove(QStringLiteral("criado_em"));
        r.remove(QStringLiteral("criado_por"));
        r.remove(QStringLiteral("uuid"));
        tx.update(kTabPromocaoItens, r, QStringLiteral("id = ?"), {item.id});
        QVariantMap payload = r;
        const QString uuidGravado = vivo.value().value(QStringLiteral("uuid")).toString();
        const QString idGravado = identidadeSync(uuidGravado, item.id);
        payload.insert(QStringLiteral("uuid"), uuidGravado);
        payload.insert(QStringLiteral("criado_em"), vivo.value().value(QStringLiteral("criado_em")));
        payload.insert(QStringLiteral("sync_id"), idGravado);
        outbox_.adicionarOutbox(tx, kTabPromocaoItens, idGravado, QStringLiteral("UPDATE"), payload, versao);
      } else {
        r.insert(QStringLiteral("criado_em"), agoraIso);
        r.insert(QStringLiteral("criado_por"), quem);
        // An inserted item starts live and at version 1, even if it was copied from one that had
        // been removed and still carries deletion marks.
        r.insert(QStringLiteral("deletado_em"), QVariant());
        r.insert(QStringLiteral("deletado_por"), QVariant());
        r.insert(QStringLiteral("motivo_delecao"), QVariant());
        r.insert(QStringLiteral("version"), 1);
        tx.insert(kTabPromocaoItens, r);
        gravarIdentidadeSync(tx, kTabPromocaoItens, item.id, idItem);
        QVariantMap payload = r;
        payload.insert(QStringLiteral("sync_id"), idItem);
        outbox_.adicionarOutbox(tx, kTabPromocaoItens, idItem, QStringLiteral("INSERT"), payload, 1);
      }
    }

    // stores: rows of stores no longer chosen go (with their deletion queued), new ones come
    QStringList alvo;
    if (!promocao.aplicaTodasFiliais) {
      for (const QString& f : filialIds) {
        const QString loja = f.trimmed();
        if (!loja.isEmpty() && !alvo.contains(loja)) alvo << loja;
      }
    }
    QSet<QString> mantidas;
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT * FROM promocao_filiais WHERE promocao_id = ?"), {promocao.id})) {
      const QString idLoja = r.value(QStringLiteral("id")).toString();
      const QString filial = r.value(QStringLiteral("filial_id")).toString();
      // Keeps one live row per chosen store. The query does not filter on deletado_em, so rows
      // marked as deleted and second rows for the same store are removed here too; a chosen store
      // that had just a deleted row gets a new one below.
      if (r.value(QStringLiteral("deletado_em")).isNull() && alvo.contains(filial) && !mantidas.contains(filial)) {
        mantidas.insert(filial);
        continue;
      }
      tx.remove(kTabPromocaoFiliais, QStringLiteral("id = ?"), {idLoja});
      // The row is read before it is removed because the entry still needs its id and store. Store
      // rows are queued with the constant version 1, as no version is tracked for them here.
      outbox_.adicionarExclusaoOutbox(tx, 1, kTabPromocaoFiliais, idLoja,
                                      {{QStringLiteral("id"), idLoja},
                                       {QStringLiteral("promocao_id"), promocao.id},
                                       {QStringLiteral("filial_id"), filial},
                                       {QStringLiteral("deletado_por"), quem}});
    }
    for (const QString& loja : alvo) {
      if (mantidas.contains(loja)) continue;
      const QVariantMap r{{QStringLiteral("id"), UuidUtil::v7()},
                          {QStringLiteral("promocao_id"), promocao.id},
                          {QStringLiteral("filial_id"), loja},
                          {QStringLiteral("criado_em"), agoraIso},
                          {QStringLiteral("criado_por"), quem}};
      tx.insert(kTabPromocaoFiliais, r);
      QVariantMap payload = r;
      // The new row's id serves as its sync identity, the same id a later removal queues.
      payload.insert(QStringLiteral("sync_id"), r.value(QStringLiteral("id")));
      outbox_.adicionarOutbox(tx, kTabPromocaoFiliais, r.value(QStringLiteral("id")).toString(),
                              QStringLiteral("INSERT"), payload, 1);
    }

    // Read again through the transaction, so the result and the audit "after" hold what was really
    // stored, including replaced item ids and the product fields that come from the join.
    const std::optional<PromocaoModel> depois = obterPorId(promocao.id, &tx);
    if (!depois) throw AppException(QStringLiteral("Não foi possível ler a promoção gravada."));
    AuditEventOptions o;
    o.entidadeId = promocao.id;
    if (antes) o.before = antes->toMap();
    o.after = depois->toMap();
    o.usuarioNome = quem;
    o.versao = depois->version;
    // Recording through the transaction ties the audit event to the same commit as the rows it
    // describes.
    o.executor = &tx;
    AuditService::instance().recordEvent(
        antes ? AuditAction::update : AuditAction::create, kEntidadePromocao,
        antes ? QStringLiteral("PROMOCAO_ATUALIZADA") : QStringLiteral("PROMOCAO_CRIADA"), o);
    return *depois;
  });
}

// Whatever the present status, this cancels the promotion: status becomes CANCELED and ativo 0.
// Items and stores are left as they are. Returns false, with nothing written, when the id does not
// exist.
bool PromocaoRepository::alterarStatus(const QString& id, const QString& usuario) const {
  const QString quem = autor(usuario);
  const QString agoraIso = DateFormatter::toIsoString(agora());
  return db()->transaction([&](DatabaseTransaction& tx) -> bool {
    const auto antes = obterPorId(id, &tx);
    if (!antes) return false;
    const QVariantMap valores{{QStringLiteral("status"), QStringLiteral("CANCELED")},
                              {QStringLiteral("ativo"), 0},
                              {QStringLiteral("atualizado_em"), agoraIso},
                              {QStringLiteral("atualizado_por"), quem},
                              {QStringLiteral("version"), antes->version + 1}};
    // over the version read: a save or removal of another terminal in between is not written over
    if (tx.update(kTabPromocoes, valores, QStringLiteral("id = ? AND COALESCE(version, 1) = ?"),
                  {id, antes->version}) != 1)
      throw AppException(kPromocaoMudou);
    AuditEventOptions o;
    o.entidadeId = id;
    o.detalhes = AuditDetails{{QStringLiteral("status_anterior"), antes->status.code()},
                              {QStringLiteral("status_novo"), QStringLiteral("CANCELED")}};
    o.motivo = QStringLiteral("Cancelada pelo usuário na tela de listagem");
    o.usuarioNome = quem;
    o.versao = antes->version + 1;
    o.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::update, kEntidadePromocao,
                                         QStringLiteral("PROMOCAO_STATUS_ALTERADO"), o);
    // The entry carries the whole promotion: the state read before, overlaid with the changed
    // values. The version in the payload is thus the new one, while the last argument is the old
    // one, for instance 5 and 4.
    QVariantMap payload = antes->toMap();
    for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) payload.insert(it.key(), it.value());
    const QString identidade = identidadeSync(antes->uuid, antes->id);
    payload.insert(QStringLiteral("sync_id"), identidade);
    outbox_.adicionarOutbox(tx, kTabPromocoes, identidade, QStringLiteral("UPDATE"), payload, antes->version);
    return true;
  });
}

// Marks the promotion, its live items and its live stores as deleted, with the same time and
// author, and queues one deletion per row. Returns false when the id does not exist.
bool PromocaoRepository::softDelete(const QString& id, const QString& motivo, const QString& usuario) const {
  const QString quem = autor(usuario);
  const QString agoraIso = DateFormatter::toIsoString(agora());
  return db()->transaction([&](DatabaseTransaction& tx) -> bool {
    const auto antes = obterPorId(id, &tx);
    if (!antes) return false;
    const QVariantMap valores{{QStringLiteral("deletado_em"), agoraIso},
                              {QStringLiteral("deletado_por"), quem},
                              {QStringLiteral("motivo_delecao"), motivo},
                              {QStringLiteral("status"), QStringLiteral("INACTIVE")},
                              {QStringLiteral("ativo"), 0},
                              {QStringLiteral("atualizado_em"), agoraIso},
                              {QStringLiteral("atualizado_por"), quem},
                              {QStringLiteral("version"), antes->version + 1}};
    // the live items and stores it stamps: each goes out with its deletion, like an item
    // taken off on a save, so no terminal keeps them live
    const DbRows itensVivos =
        tx.rawQuery(QStringLiteral("SELECT * FROM promocao_itens WHERE promocao_id = ? AND deletado_em IS NULL"), {id});
    // Both child lists must be read before the updates below: once stamped, the rows no longer
    // match deletado_em IS NULL and there would be nothing left to queue. Inside this lambda the
    // two local names hide the helper functions of the same names.
    const DbRows lojasVivas = tx.rawQuery(
        QStringLiteral("SELECT * FROM promocao_filiais WHERE promocao_id = ? AND deletado_em IS NULL"), {id});
    // The version guard on the promotion comes before the children are stamped, so a promotion
    // changed in between is refused before its items and stores are touched.
    if (tx.update(kTabPromocoes, valores, QStringLiteral("id = ? AND COALESCE(version, 1) = ?"),
                  {id, antes->version}) != 1)
      throw AppException(kPromocaoMudou);
    // The same condition as in the reads above, so the rows stamped are the rows queued, and
    // children removed earlier keep their original deletion time, author and reason.
    tx.update(kTabPromocaoItens,
              {{QStringLiteral("deletado_em"), agoraIso},
               {QStringLiteral("deletado_por"), quem},
               {QStringLiteral("motivo_delecao"), motivo}},
              QStringLiteral("promocao_id = ? AND deletado_em IS NULL"), {id});
    tx.update(kTabPromocaoFiliais, {{QStringLiteral("deletado_em"), agoraIso}, {QStringLiteral("deletado_por"), quem}},
              QStringLiteral("promocao_id = ? AND deletado_em IS NULL"), {id});
    for (const DbRow& r : itensVivos) {
      const QString idItem = r.value(QStringLiteral("id")).toString();
      const QString identidadeItem = identidadeSync(r.value(QStringLiteral("uuid")).toString(), idItem);
      // The version comes from the row as read before the stamp. Where an item has no uuid, its id
      // fills both uuid and sync_id in the entry.
      outbox_.adicionarExclusaoOutbox(tx, versaoDaLinha(r), kTabPromocaoItens, identidadeItem,
                                      {{QStringLiteral("id"), idItem},
                                       {QStringLiteral("sync_id"), identidadeItem},
                                       {QStringLiteral("uuid"), identidadeItem},
                                       {QStringLiteral("promocao_id"), id},
                                       {QStringLiteral("deletado_em"), agoraIso},
                                       {QStringLiteral("deletado_por"), quem},
                                       {QStringLiteral("motivo_delecao"), motivo}});
    }
    for (const DbRow& r : lojasVivas) {
      const QString idLoja = r.value(QStringLiteral("id")).toString();
      outbox_.adicionarExclusaoOutbox(tx, 1, kTabPromocaoFiliais, idLoja,
                                      {{QStringLiteral("id"), idLoja},
                                       {QStringLiteral("promocao_id"), id},
                                       {QStringLiteral("filial_id"), r.value(QStringLiteral("filial_id"))},
                                       {QStringLiteral("deletado_em"), agoraIso},
                                       {QStringLiteral("deletado_por"), quem}});
    }
    AuditEventOptions o;
    o.entidadeId = id;
    o.before = antes->toMap();
    o.motivo = motivo;
    o.usuarioNome = quem;
    o.versao = antes->version + 1;
    o.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::softDelete, kEntidadePromocao,
                                         QStringLiteral("PROMOCAO_EXCLUIDA"), o);
    const QString identidade = identidadeSync(antes->uuid, antes->id);
    // The deletion entry repeats the values just written, so the queued time, author, reason and
    // new version equal the stored ones; the ids are added because the UPDATE did not need them as
    // values.
    QVariantMap extras = valores;
    extras.insert(QStringLiteral("id"), id);
    extras.insert(QStringLiteral("sync_id"), identidade);
    extras.insert(QStringLiteral("uuid"), identidade);
    outbox_.adicionarExclusaoOutbox(tx, antes->version, kTabPromocoes, identidade, extras);
    return true;
  });
}
