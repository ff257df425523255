/*
 * Keeps the warehouse rows of each store, decides whether a warehouse may be taken out of use, and
 * moves stock between two warehouses. The methods reach the database through db(), which first
 * sees that the warehouse structure is in place; the row writers then open a transaction, change
 * the rows and call enfileirar, which reads the stored row back and so must come after the change.
 * A store's default is held twice, in armazens.is_padrao and in filiais.default_warehouse_id, and
 * the code that sets one sets the other in the same transaction. Some balance readers fall back to
 * the product table when the default warehouse has no balance rows of its own.
 */
#include "repositories/armazem_repository.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/versao_lida.h"
#include "core/utils/date_formatter.h"
#include "core/utils/trava.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/retentativa_transacao.h"

namespace {

const QString kArmazens = QStringLiteral("armazens");

QString armAgoraLocal() { return armazemHoraLocal(QDateTime::currentDateTime()); }

// Reads the column named "total", so the query passed in must alias its count that way; no row, a
// null or a missing column all give 0.
int armInteiroDe(const DbRows& r) {
  if (r.isEmpty()) return 0;
  const QVariant v = r.first().value(QStringLiteral("total"));
  return v.isNull() || !v.isValid() ? 0 : v.toInt();
}

// 3.0, 2.5: a decimal point and at least one decimal digit
QString armNumeroComDecimal(double v) {
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. A whole number such as
  // 3 comes out as "3" and gets ".0" below.
  QString t = QString::number(v, 'g', 15);
  // Exponent forms, nan and inf are left as they are, because a ".0" appended to "1e+20" would no
  // longer be a number.
  if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1String("nan")) &&
      !t.contains(QLatin1String("inf")))
    t += QStringLiteral(".0");
  return t;
}

void armAuditar(DatabaseExecutor& db, const QString& evento, const QString& descricao, const QString& empresaId,
                const QString& armazemId, AuditAction acao) {
  // The caller's executor goes into the options so that the audit entry can belong to the caller's
  // transaction. Passing the database itself, as the transfer does, keeps it apart from one.
  AuditEventOptions o;
  o.entidadeId = armazemId;
  o.descricao = descricao;
  o.modulo = QStringLiteral("ESTOQUE");
  // An empty company id falls back to the same "empresa-principal" that the callers use when they
  // find no warehouse row.
  o.empresaId = empresaId.isEmpty() ? QStringLiteral("empresa-principal") : empresaId;
  o.usuarioNome = QStringLiteral("Sistema / Usuário");
  o.executor = &db;
  AuditService::instance().recordEvent(acao, QStringLiteral("armazem"), evento, o);
}

QString armAspas(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

}  // namespace

// database_ stays null here, so db() asks DatabaseHelper at each call instead of fixing one
// database now. In both constructors the outbox is held by reference and must outlive the
// repository.
ArmazemRepository::ArmazemRepository(OutboxPort& outbox) : outbox_(outbox) {}
ArmazemRepository::ArmazemRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Returns the database after making sure the structure guard has been run on it. Public methods
// call this before opening their transaction, so the guard does not run inside the one they are
// about to start.
std::shared_ptr<Database> ArmazemRepository::db() const {
  auto d = database_ ? database_ : DatabaseHelper::instance().database();
  // every store keeps at least one warehouse and one default: the guard runs once per
  // database object and process (it costs dozens of statements); the writers below keep it
  static Trava mutex{"armazem_repository:mutex"};
  // Weak pointers, so that remembering a database does not keep it open. The list is static and
  // therefore shared by all repositories of the process; access it only under the mutex.
  static std::vector<std::weak_ptr<Database>> guardados;
  bool guardado = false;
  {
    std::lock_guard lock(mutex);
    // Entries of destroyed databases are dropped first, so the list does not grow as databases are
    // replaced. Identity is judged by the live object, so a new database opened later goes through
    // the guard again.
    std::erase_if(guardados, [](const std::weak_ptr<Database>& w) { return w.expired(); });
    for (const auto& w : guardados)
      if (w.lock() == d) guardado = true;
  }
  // inside a server's transaction the guard waits (and is asked again next time)
  if (!guardado && !DatabaseMigrations::estruturaFicaParaAbertura(*d)) {
    // The lock was released above and is taken again only to add the entry, so it is not held
    // during the guard's statements. The entry is added after the guard returns: if it throws, the
    // next call tries again.
    DatabaseMigrations::garantirEstruturaArmazens(*d);
    std::lock_guard lock(mutex);
    guardados.push_back(d);
  }
  return d;
}

// A store left without a default (its default saved with the flag cleared, or a default of
// another store chosen) gets its first warehouse back as default, as the structure guard
// would, in the same transaction.
void ArmazemRepository::repararPadrao(DatabaseExecutor& tx, const QString& filialId) const {
  // A live default is enough to stop here, even an inactive one, since ativo is not part of the
  // condition.
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND is_padrao = 1 AND deletado_em IS "
                                  "NULL LIMIT 1"),
                   {filialId})
           .isEmpty())
    return;
  // The oldest live warehouse is chosen, with the id breaking ties between equal creation times,
  // so the same rows give the same choice. A store with no live warehouse is left as it is.
  const DbRows primeiro = tx.rawQuery(
      QStringLiteral(
          "SELECT id FROM armazens WHERE filial_id = ? AND deletado_em IS NULL ORDER BY criado_em, id LIMIT 1"),
      {filialId});
  if (primeiro.isEmpty()) return;
  const QString id = primeiro.first().value(QStringLiteral("id")).toString();
  tx.rawUpdate(QStringLiteral("UPDATE armazens SET is_padrao = 1, atualizado_em = ? WHERE id = ?"),
               {armAgoraLocal(), id});
  tx.rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = ?"), {id, filialId});
  // Queued after the flag is set, because enfileirar sends the row as it is stored at that moment.
  enfileirar(tx, id, QStringLiteral("UPDATE"));
}

// The row as stored is the outbox payload, so the server and the other terminals get
// every column this terminal holds.
void ArmazemRepository::enfileirar(DatabaseExecutor& tx, const QString& id, const QString& operacao) const {
  // Reads through the caller's transaction, so it sees changes not yet committed. It does not
  // filter on deletado_em: an exclusion is queued after the row has been marked, and must still
  // find it. An id with no row queues nothing.
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM armazens WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return;
  QVariantMap payload = r.first();
  const QVariant sync = payload.value(QStringLiteral("sync_id"));
  // A row without a sync_id is known by its own id, and the payload is filled in to match, so the
  // outbox key and the payload agree.
  const QString syncId = sync.isNull() || sync.toString().isEmpty() ? id : sync.toString();
  payload.insert(QStringLiteral("sync_id"), syncId);
  const QVariant versao = payload.value(QStringLiteral("version"));
  // The base version is never below 1: a null or 0 gives 1, while 5 stays 5.
  const int base = versao.isNull() || !versao.isValid() ? 1 : std::max(1, versao.toInt());
  // An exclusion sends only the identity, the inactive flag and the two stamps, not the whole row.
  // Both stamps come from the stored row, so the mark has to be written before this is called.
  if (operacao == QLatin1String("DELETE"))
    outbox_.adicionarExclusaoOutbox(
        tx, base, kArmazens, syncId,
        {{QStringLiteral("id"), id},
         {QStringLiteral("sync_id"), syncId},
         {QStringLiteral("ativo"), 0},
         {QStringLiteral("deletado_em"), payload.value(QStringLiteral("deletado_em"))},
         {QStringLiteral("atualizado_em"), payload.value(QStringLiteral("atualizado_em"))}});
  else
    outbox_.adicionarOutbox(tx, kArmazens, syncId, operacao, payload, base);
}

QList<ArmazemModel> ArmazemRepository::listarPorFilial(const QString& filialId, bool somenteAtivos) const {
  // Only the fixed ativo condition is pasted into the SQL text; the store id stays a bound
  // parameter.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT * FROM armazens WHERE filial_id = ?%1 AND deletado_em IS NULL ORDER BY is_padrao DESC, "
                     "nome ASC")
          .arg(somenteAtivos ? QStringLiteral(" AND ativo = 1") : QString()),
      {filialId});
  QList<ArmazemModel> out;
  for (const DbRow& r : rows) out << ArmazemModel::fromMap(r);
  return out;
}

// Finds inactive warehouses too, but not deleted ones. Callers that need the name after a removal
// must therefore read it before the mark is set.
std::optional<ArmazemModel> ArmazemRepository::getById(const QString& id) const {
  const DbRows r =
      db()->rawQuery(QStringLiteral("SELECT * FROM armazens WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return ArmazemModel::fromMap(r.first());
}

std::optional<ArmazemModel> ArmazemRepository::getPadrao(const QString& filialId) const {
  // The order by id makes the answer repeatable if more than one active row carries the flag.
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT * FROM armazens WHERE filial_id = ? AND is_padrao = 1 AND "
                                                 "ativo = 1 AND deletado_em IS NULL ORDER BY id LIMIT 1"),
                                  {filialId});
  if (!r.isEmpty()) return ArmazemModel::fromMap(r.first());
  // With no active default in the store, the flag no longer decides the list's order, so its first
  // entry is the first by name. The result is empty only when the store has no active warehouse.
  const QList<ArmazemModel> ativos = listarPorFilial(filialId);
  if (ativos.isEmpty()) return std::nullopt;
  return ativos.first();
}

// Works from the last code in text order: "ARM007" gives the digits "007", the number 7, and then
// "ARM008". Deleted warehouses are included in the search, so their codes count as well. Nothing
// is reserved: two calls with no write in between return the same code.
QString ArmazemRepository::proximoCodigo(const QString& filialId) const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT codigo FROM armazens WHERE filial_id = ? AND codigo LIKE "
                                                 "'ARM%' ORDER BY codigo DESC LIMIT 1"),
                                  {filialId});
  if (r.isEmpty()) return QStringLiteral("ARM001");
  const QVariant v = r.first().value(QStringLiteral("codigo"));
  const QString codigo = v.isNull() ? QStringLiteral("ARM000") : v.toString();
  QString digitos;
  for (const QChar c : codigo)
    if (c >= u'0' && c <= u'9') digitos += c;
  // A code with no digits after the prefix, or with too many for 64 bits, fails to convert and
  // counts as 0, which gives "ARM001".
  bool ok = false;
  const qint64 n = digitos.toLongLong(&ok);
  return QStringLiteral("ARM") + QString::number((ok ? n : 0) + 1).rightJustified(3, QLatin1Char('0'));
}

// Saves a warehouse under the id the model already carries, inserting it or overwriting the row
// that has that id. The returned copy differs from the argument only in its new change stamp.
ArmazemModel ArmazemRepository::criar(const ArmazemModel& armazem) const {
  ArmazemModel novo = armazem;
  novo.atualizadoEm = QDateTime::currentDateTime();
  auto d = db();
  d->transaction([&](DatabaseTransaction& tx) {
    // the bounds of every back-office form before anything is written (a hidden NUL among them)
    LimitesRetaguarda::validarLinha(tx, kArmazens, novo.toMap());
    const QString agora = armAgoraLocal();
    QStringList alterados;
    if (novo.isPadrao) {
      // The other defaults are noted before they are cleared, since afterwards is_padrao = 1 would
      // no longer find them. Each one changes and so needs its own outbox row.
      for (const DbRow& r :
           tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND is_padrao = 1 AND id <> ?"),
                       {novo.filialId, novo.id}))
        alterados << r.value(QStringLiteral("id")).toString();
      tx.rawUpdate(
          QStringLiteral("UPDATE armazens SET is_padrao = 0, atualizado_em = ? WHERE filial_id = ? AND id <> ? AND "
                         "is_padrao = 1"),
          {agora, novo.filialId, novo.id});
    }
    // Deleted rows count as existing here, because their id is still taken and an insert would
    // collide with it. The same answer later picks INSERT or UPDATE for the outbox.
    const bool existia =
        !tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE id = ? LIMIT 1"), {novo.id}).isEmpty();
    if (existia)
      tx.update(kArmazens, novo.toMap(), QStringLiteral("id = ?"), {novo.id});
    else
      tx.insert(kArmazens, novo.toMap());
    if (novo.isPadrao)
      tx.rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = ?"),
                   {novo.id, novo.filialId});
    enfileirar(tx, novo.id, existia ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"));
    for (const QString& id : alterados) enfileirar(tx, id, QStringLiteral("UPDATE"));
    armAuditar(tx, QStringLiteral("ARM_CRIADO"),
               QStringLiteral("Armazém ") + armAspas(novo.nome.trimmed()) + QStringLiteral(" (") +
                   novo.codigo.trimmed().toUpper() + QStringLiteral(") cadastrado na filial."),
               novo.empresaId, novo.id, AuditAction::create);
  });
  return novo;
}

// Returns the number of rows written by the stamp-checked save. The form's original stamp is kept
// in the argument, while the copy carries the new one.
int ArmazemRepository::atualizar(const ArmazemModel& armazem) const {
  ArmazemModel copia = armazem;
  copia.atualizadoEm = QDateTime::currentDateTime();
  auto d = db();
  return d->transaction([&](DatabaseTransaction& tx) {
    LimitesRetaguarda::validarLinha(tx, kArmazens, copia.toMap());
    const QString agora = armAgoraLocal();
    QStringList alterados;
    if (copia.isPadrao) {
      // Same order as in criar: note the other defaults, clear them, then write this row. The ids
      // have to be read before the clearing update hides them.
      for (const DbRow& r :
           tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND is_padrao = 1 AND id <> ?"),
                       {copia.filialId, copia.id}))
        alterados << r.value(QStringLiteral("id")).toString();
      tx.rawUpdate(
          QStringLiteral("UPDATE armazens SET is_padrao = 0, atualizado_em = ? WHERE filial_id = ? AND id <> ? AND "
                         "is_padrao = 1"),
          {agora, copia.filialId, copia.id});
      tx.rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = ?"),
                   {copia.id, copia.filialId});
    }
    // over the copy the form read (its last change stands for a version); a warehouse removed
    // since stays removed
    const int n =
        VersaoLida::gravarSobreCarimbo(tx, kArmazens, copia.id, copia.toMap(), QStringLiteral("atualizado_em"),
                                       armazem.atualizadoEm.value_or(QDateTime()));
    if (n > 0) enfileirar(tx, copia.id, QStringLiteral("UPDATE"));
    for (const QString& id : alterados) enfileirar(tx, id, QStringLiteral("UPDATE"));
    // Runs after the save, so it sees the flag as stored. If this was the only default and was
    // saved with the flag cleared, the store's oldest live warehouse receives it.
    repararPadrao(tx, copia.filialId);
    armAuditar(tx, QStringLiteral("ARM_EDITADO"),
               QStringLiteral("Armazém ") + armAspas(copia.nome.trimmed()) + QStringLiteral(" (") +
                   copia.codigo.trimmed().toUpper() + QStringLiteral(") atualizado."),
               copia.empresaId, copia.id, AuditAction::update);
    return n;
  });
}

// Takes the executor from its caller and does not call db() itself. An unknown or deleted
// warehouse, or a null flag, counts as not default.
bool ArmazemRepository::ehPadraoDaFilial(DatabaseExecutor& d, const QString& armazemId) const {
  const DbRows r = d.rawQuery(
      QStringLiteral("SELECT is_padrao FROM armazens WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {armazemId});
  return !r.isEmpty() && r.first().value(QStringLiteral("is_padrao")).toInt() == 1;
}

// Checks from the most basic refusal to the most specific, and the first one found is returned.
// The answer starts as refused, so each early return needs only its reason. It describes the
// moment of the call; inativar counts the balances again inside its transaction.
PodeInativarArmazem ArmazemRepository::podeInativar(const QString& id) const {
  auto d = db();
  PodeInativarArmazem p;
  const DbRows a =
      d->rawQuery(QStringLiteral("SELECT is_padrao FROM armazens WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (a.isEmpty()) {
    p.motivo = QStringLiteral("Armazém não encontrado.");
    return p;
  }
  if (a.first().value(QStringLiteral("is_padrao")).toInt() == 1) {
    p.tipo = QStringLiteral("PADRAO");
    p.motivo = QStringLiteral("Este é o armazém padrão da loja. Escolha outro armazém padrão antes de inativá-lo.");
    return p;
  }
  // Amounts of 0.0001 or less do not count as stock, so a remainder of 0.00005 left by decimal
  // arithmetic does not block the removal, while 0.5 does.
  const int comSaldo = contarProdutosComSaldo(id);
  if (comSaldo > 0) {
    p.tipo = QStringLiteral("COM_SALDO");
    p.produtosComSaldo = comSaldo;
    p.motivo = QStringLiteral(
                   "Este armazém ainda possui %1 produto(s) com saldo em estoque. Transfira ou ajuste o "
                   "estoque antes de inativá-lo.")
                   .arg(comSaldo);
    return p;
  }
  bool vendasAbertas = false;
  try {
    d->transaction([&](DatabaseTransaction& tx) {
      vendasAbertas = !tx.rawQuery(QStringLiteral("SELECT id FROM vendas WHERE armazem_id = ? AND status IN "
                                                  "('ABERTA', 'DIGITACAO', 'PENDENTE') LIMIT 1"),
                                   {id})
                           .isEmpty();
    });
  } catch (const std::exception&) {
    // a file without the column has no sale in a warehouse
  }
  if (vendasAbertas) {
    p.tipo = QStringLiteral("VENDAS_ABERTAS");
    p.motivo = QStringLiteral(
        "Existem vendas em andamento vinculadas a este armazém. Conclua ou cancele as vendas "
        "antes de inativar.");
    return p;
  }
  p.pode = true;
  return p;
}

namespace {

void armMarcarExcluido(DatabaseExecutor& tx, const QString& id, const QString& agora) {
  // its balances held first, in the products' order as the stock writers take them (a sale holds
  // its rows and then a new one holds the warehouse's row: the mark first would meet it half-way),
  // then the mark: goods a writer put in at this same moment are counted after this, and one
  // after it finds the mark
  {
    // The system scope covers only the locking call: the inner braces end it before the warehouse
    // row is updated.
    const EscopoDeOperacao trava = EscopoDeOperacao::sistema(QStringLiteral("trava dos saldos do armazém"));
    MovimentacaoEstoqueRepository::travarSaldosDoArmazem(tx, id);
  }
  // All three columns change in one statement, so a reader never sees the row deleted but still
  // active. The exclusion payload is later built from these values.
  tx.rawUpdate(QStringLiteral("UPDATE armazens SET ativo = 0, deletado_em = ?, atualizado_em = ? WHERE id = ?"),
               {agora, agora, id});
}

}  // namespace

void ArmazemRepository::inativar(const QString& id) const {
  const PodeInativarArmazem p = podeInativar(id);
  if (!p.pode) throw AppException(p.motivo.value_or(QStringLiteral("Não é possível inativar este armazém.")));
  // Read before the mark, because getById skips deleted rows and the name and company are still
  // needed for the messages below.
  const std::optional<ArmazemModel> antes = getById(id);
  db()->transaction([&](DatabaseTransaction& tx) {
    armMarcarExcluido(tx, id, armAgoraLocal());
    // The second count catches goods that arrived between podeInativar and the locks. Throwing
    // here leaves the transaction, so the mark just written is undone with everything else.
    const int comSaldo = armInteiroDe(tx.rawQuery(QStringLiteral("SELECT COUNT(*) AS total FROM armazem_estoque_saldos "
                                                                 "WHERE armazem_id = ? AND quantidade > 0.0001"),
                                                  {id}));
    if (comSaldo > 0)
      throw AppException(QStringLiteral("O armazém %1 recebeu mercadorias enquanto era inativado: ainda possui %2 "
                                        "produto(s) com saldo em estoque. Nada foi gravado; transfira ou ajuste o "
                                        "estoque antes de inativá-lo.")
                             .arg(armAspas(antes ? antes->nome : id))
                             .arg(comSaldo));
    enfileirar(tx, id, QStringLiteral("DELETE"));
    armAuditar(
        tx, QStringLiteral("ARM_INATIVADO"),
        QStringLiteral("Armazém ") + armAspas(antes ? antes->nome : id) + QStringLiteral(" inativado com sucesso."),
        antes ? antes->empresaId : QStringLiteral("empresa-principal"), id, AuditAction::softDelete);
  });
}

void ArmazemRepository::reativar(const QString& id) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    const int n = tx.rawUpdate(QStringLiteral("UPDATE armazens SET ativo = 1, atualizado_em = ? WHERE id = ?"),
                               {armAgoraLocal(), id});
    // An id that matches no row changes nothing and so queues nothing.
    if (n > 0) enfileirar(tx, id, QStringLiteral("UPDATE"));
    const DbRows r = tx.rawQuery(
        QStringLiteral("SELECT nome, empresa_id FROM armazens WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
    armAuditar(
        tx, QStringLiteral("ARM_REATIVADO"),
        QStringLiteral("Armazém ") + armAspas(r.isEmpty() ? id : r.first().value(QStringLiteral("nome")).toString()) +
            QStringLiteral(" reativado."),
        r.isEmpty() ? QStringLiteral("empresa-principal") : r.first().value(QStringLiteral("empresa_id")).toString(),
        id, AuditAction::update);
  });
}

// Makes one warehouse the store's only default. With A as default and B chosen, A and B are noted,
// A is cleared, B is set, and both are queued in their final state.
void ArmazemRepository::definirPadrao(const QString& id, const QString& filialId) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = armAgoraLocal();
    QStringList alterados;
    // The chosen warehouse is listed beside the current defaults because it changes too. If it
    // belongs to another store, the filial_id condition leaves it out.
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND (is_padrao = 1 OR id = ?)"),
                     {filialId, id}))
      alterados << r.value(QStringLiteral("id")).toString();
    // only the rows that change, each queued below; the others keep their stamp
    tx.rawUpdate(
        QStringLiteral("UPDATE armazens SET is_padrao = 0, atualizado_em = ? WHERE filial_id = ? AND is_padrao = 1"),
        {agora, filialId});
    // Clearing comes first: the chosen row may already be the default, and the opposite order
    // would remove the flag just set. The default is also made active, as getPadrao requires. The
    // store condition keeps another store's warehouse from being changed.
    tx.rawUpdate(QStringLiteral("UPDATE armazens SET is_padrao = 1, ativo = 1, atualizado_em = ? WHERE id = ? AND "
                                "filial_id = ?"),
                 {agora, id, filialId});
    tx.rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = ?"), {id, filialId});
    for (const QString& a : alterados) enfileirar(tx, a, QStringLiteral("UPDATE"));
    // If the chosen id was not in this store, the update above matched nothing and the store now
    // has no default. The repair then flags the oldest live warehouse and overwrites the
    // default_warehouse_id written above.
    repararPadrao(tx, filialId);
    const DbRows r = tx.rawQuery(
        QStringLiteral("SELECT nome, empresa_id FROM armazens WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
    armAuditar(
        tx, QStringLiteral("ARM_PADRAO_ALTERADO"),
        QStringLiteral("Armazém ") + armAspas(r.isEmpty() ? id : r.first().value(QStringLiteral("nome")).toString()) +
            QStringLiteral(" definido como padrão da filial."),
        r.isEmpty() ? QStringLiteral("empresa-principal") : r.first().value(QStringLiteral("empresa_id")).toString(),
        id, AuditAction::update);
  });
}

// Counts the products that have a balance row, whatever the quantity, zero included. A default
// warehouse without any such row counts every live product instead, matching the list in
// listarProdutosDoArmazem.
int ArmazemRepository::contarTotalProdutos(const QString& armazemId) const {
  auto d = db();
  const int n = armInteiroDe(d->rawQuery(
      QStringLiteral("SELECT COUNT(DISTINCT produto_id) AS total FROM armazem_estoque_saldos WHERE armazem_id = ?"),
      {armazemId}));
  if (n == 0 && ehPadraoDaFilial(*d, armazemId))
    return armInteiroDe(
        d->rawQuery(QStringLiteral("SELECT COUNT(*) AS total FROM produtos WHERE deletado_em IS NULL")));
  return n;
}

// Counts strictly by balance rows, with no fallback to the product table, so a default warehouse
// without rows gives 0 here even when contarTotalProdutos does not.
int ArmazemRepository::contarProdutosComSaldo(const QString& armazemId) const {
  return armInteiroDe(db()->rawQuery(QStringLiteral("SELECT COUNT(*) AS total FROM armazem_estoque_saldos WHERE "
                                                    "armazem_id = ? AND quantidade > 0.0001"),
                                     {armazemId}));
}

QList<QVariantMap> ArmazemRepository::listarProdutosDoArmazem(const QString& armazemId) const {
  auto d = db();
  DbRows r =
      d->rawQuery(QStringLiteral("SELECT p.id, p.codigo_interno, p.codigo_barras, p.descricao, p.unidade, "
                                 "s.quantidade FROM armazem_estoque_saldos s JOIN produtos p ON s.produto_id = "
                                 "p.id WHERE s.armazem_id = ? AND p.deletado_em IS NULL ORDER BY p.descricao ASC"),
                  {armazemId});
  // The fallback aliases estoque as quantidade, so callers find the same keys whichever query
  // answered.
  if (r.isEmpty() && ehPadraoDaFilial(*d, armazemId))
    r =
        d->rawQuery(QStringLiteral("SELECT id, codigo_interno, codigo_barras, descricao, unidade, estoque AS "
                                   "quantidade FROM produtos WHERE deletado_em IS NULL ORDER BY descricao ASC"));
  return QList<QVariantMap>(r.begin(), r.end());
}

QList<QVariantMap> ArmazemRepository::obterSaldosPorProduto(const QString& produtoId, const QString& filialId) const {
  // The arguments must follow the order of the placeholders: the product first, then the store,
  // which is added under the same condition that adds its clause to the SQL.
  QVariantList args{produtoId};
  if (!filialId.isEmpty()) args << filialId;
  const DbRows r = db()->rawQuery(
      QStringLiteral("SELECT s.armazem_id, s.quantidade, a.nome AS armazem_nome, a.codigo AS armazem_codigo, "
                     "a.is_padrao AS armazem_is_padrao, a.tipo AS armazem_tipo, f.nome AS filial_nome FROM "
                     "armazem_estoque_saldos s JOIN armazens a ON s.armazem_id = a.id JOIN filiais f ON a.filial_id = "
                     "f.id WHERE s.produto_id = ? AND a.ativo = 1 AND a.deletado_em IS NULL%1 ORDER BY a.is_padrao "
                     "DESC, a.nome ASC")
          .arg(filialId.isEmpty() ? QString() : QStringLiteral(" AND a.filial_id = ?")),
      args);
  return QList<QVariantMap>(r.begin(), r.end());
}

// Here the fallback is judged product by product. In the default warehouse, a balance row of 0
// returns 0 even if the product's estoque is 12; only a product with no row returns the 12.
double ArmazemRepository::obterSaldoArmazemProduto(const QString& armazemId, const QString& produtoId) const {
  auto d = db();
  const DbRows r = d->rawQuery(
      QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ? LIMIT 1"),
      {armazemId, produtoId});
  if (!r.isEmpty()) {
    const QVariant v = r.first().value(QStringLiteral("quantidade"));
    return v.isNull() ? 0.0 : v.toDouble();
  }
  if (!ehPadraoDaFilial(*d, armazemId)) return 0.0;
  const DbRows p = d->rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = ? LIMIT 1"), {produtoId});
  if (p.isEmpty() || p.first().value(QStringLiteral("estoque")).isNull()) return 0.0;
  return p.first().value(QStringLiteral("estoque")).toDouble();
}

// The parameters name the destination before the origin, both for the warehouses and for the
// stores. They are all strings, so a swapped call still compiles and would move the stock the
// wrong way.
TransferenciaArmazemModel ArmazemRepository::executarTransferencia(
    const QString& armazemDestinoId, const QString& armazemOrigemId, const QString& empresaId,
    const QString& filialDestinoId, const QString& filialOrigemId, const QList<TransferenciaArmazemItemModel>& itens,
    const QString& observacao, const std::optional<QString>& usuarioId) const {
  if (armazemOrigemId == armazemDestinoId)
    throw AppException(QStringLiteral("O armazém de destino deve ser diferente do armazém de origem."));
  if (itens.isEmpty()) throw AppException(QStringLiteral("Adicione ao menos um produto para transferir."));
  for (const TransferenciaArmazemItemModel& item : itens) {
    // Two tests are needed: infinity is greater than zero and only the first stops it, while a
    // negated comparison also refuses NaN. All lines are checked before anything is written.
    if (!std::isfinite(item.quantidade) || !(item.quantidade > 0))
      throw AppException(QStringLiteral("A quantidade informada para o produto deve ser maior que zero."));
    LimitesRetaguarda::validarQuantidade(item.quantidade);
  }
  auto d = db();
  LimitesRetaguarda::validarTextos(
      *d, QStringLiteral("transferencias_armazem"),
      {{QStringLiteral("observacao"), observacao.trimmed(), QStringLiteral("A observação")}});
  TransferenciaArmazemModel t;
  // The id and times are fixed outside the transaction body, so if the body is run again it writes
  // the same transfer, with the same key in the header, items and ledger rows.
  t.id = UuidUtil::v7();
  t.empresaId = empresaId;
  t.filialOrigemId = filialOrigemId;
  t.armazemOrigemId = armazemOrigemId;
  t.filialDestinoId = filialDestinoId;
  t.armazemDestinoId = armazemDestinoId;
  t.observacao = observacao.trimmed();
  t.usuarioId = usuarioId.value_or(QString());
  t.criadoEm = QDateTime::currentDateTime();
  t.concluidoEm = t.criadoEm;
  const QString agora = armazemHoraLocal(t.criadoEm);
  using MovimentacaoEstoqueRepository::TotalDoProduto;
  // one product's rows in one order, whatever the direction: two transfers A->B and B->A queue
  // on the lower warehouse id instead of each holding the row the other waits for
  QList<TransferenciaArmazemItemModel> ordenados = itens;
  // Products are taken in one order too, so transfers sharing several products meet them in the
  // same sequence. The same product may appear on more than one line; a stable sort keeps such
  // lines in the order given.
  std::stable_sort(ordenados.begin(), ordenados.end(),
                   [](const auto& a, const auto& b) { return a.produtoId < b.produtoId; });
  // With origin "b" and destination "a" this is false, so the loop locks "a" first and "b" second;
  // a transfer from "a" to "b" locks in that same order.
  const bool origemPrimeiro = armazemOrigemId < armazemDestinoId;
  RetentativaTransacao::executar(
      *d, QStringLiteral("transferir o estoque"), RetentativaTransacao::estoque(), [&](DatabaseTransaction& tx) {
        const QVariantMap cabecalho = t.toMap();
        // The header goes in before the lines, which refer to it by transferencia_id, and is
        // queued ahead of them as well.
        tx.insert(QStringLiteral("transferencias_armazem"), cabecalho);
        outbox_.adicionarOutbox(tx, QStringLiteral("transferencias_armazem"), t.id, QStringLiteral("INSERT"), cabecalho,
                                1);
        for (const TransferenciaArmazemItemModel& item : ordenados) {
          const double q = item.quantidade;
          if (!std::isfinite(q) || !(q > 0))
            throw AppException(QStringLiteral("A quantidade informada para o produto deve ser maior que zero."));
          // both rows held before the balance is judged: another transfer of the last units waits
          // and then finds them gone
          MovimentacaoEstoqueRepository::travarSaldo(tx, origemPrimeiro ? armazemOrigemId : armazemDestinoId,
                                                     item.produtoId, !origemPrimeiro, filialDestinoId);
          // The boolean passed to travarSaldo is true exactly for the destination, in whichever
          // call it falls; here that is when the origin was locked first. Change the two calls
          // together.
          MovimentacaoEstoqueRepository::travarSaldo(tx, origemPrimeiro ? armazemDestinoId : armazemOrigemId,
                                                     item.produtoId, origemPrimeiro, filialDestinoId);
          // Read again for each line, after both locks. With 5 in the origin and two lines of 3
          // for one product, the first leaves 2 and the second is refused, which also undoes the
          // first.
          const double disponivel = MovimentacaoEstoqueRepository::saldo(tx, armazemOrigemId, item.produtoId);
          // An equal amount passes, so a warehouse can be emptied completely.
          if (disponivel < q)
            throw AppException(QStringLiteral("Saldo insuficiente no armazém de origem. Disponível: ") +
                               armNumeroComDecimal(disponivel) + QStringLiteral(", Solicitado: ") +
                               armNumeroComDecimal(q));
          MovimentacaoEstoqueModel saida;
          saida.produtoId = item.produtoId;
          saida.tipo = TipoMovimentacaoEstoque::SAIDA;
          // Ledger amounts are signed: moving 2.5 records -2.5 at the origin and 2.5 at the
          // destination. They cancel out, which is why both entries leave the product's total
          // unchanged.
          saida.quantidade = -q;
          saida.motivo = QStringLiteral("Transferência de Estoque (Saída p/ destino)");
          saida.filialId = filialOrigemId;
          saida.armazemId = armazemOrigemId;
          saida.origemTipo = OrigemMovimentacao::kTransferencia;
          saida.origemId = t.id;
          saida.usuarioId = usuarioId;
          saida.dataHora = QDateTime::currentDateTimeUtc();
          MovimentacaoEstoqueRepository::registrar(tx, outbox_, saida, agora, TotalDoProduto::inalterado);
          MovimentacaoEstoqueModel entrada = saida;
          // The entry starts as a copy of the exit, so it needs an id of its own. The type, sign,
          // reason, store and warehouse are replaced too; the product, user, time and transfer id
          // stay shared and tie the pair together.
          entrada.id = UuidUtil::v7();
          entrada.tipo = TipoMovimentacaoEstoque::ENTRADA;
          entrada.quantidade = q;
          entrada.motivo = QStringLiteral("Transferência de Estoque (Entrada da origem)");
          entrada.filialId = filialDestinoId;
          entrada.armazemId = armazemDestinoId;
          MovimentacaoEstoqueRepository::registrar(tx, outbox_, entrada, agora, TotalDoProduto::inalterado);
          // The id is created once in this map, which serves both the table and the outbox, so the
          // two carry the same item.
          const QVariantMap linha{{QStringLiteral("id"), UuidUtil::v7()},
                                  {QStringLiteral("transferencia_id"), t.id},
                                  {QStringLiteral("produto_id"), item.produtoId},
                                  {QStringLiteral("quantidade"), q}};
          tx.insert(QStringLiteral("transferencia_armazem_itens"), linha);
          outbox_.adicionarOutbox(tx, QStringLiteral("transferencia_armazem_itens"),
                                  linha.value(QStringLiteral("id")).toString(), QStringLiteral("INSERT"), linha, 1);
        }
      });
  // the audit row follows the commit: it never undoes the transfer
  const std::optional<ArmazemModel> origem = getById(armazemOrigemId);
  const std::optional<ArmazemModel> destino = getById(armazemDestinoId);
  // Takes the database rather than the transaction, which has ended by now. A warehouse that
  // getById no longer finds appears by its id. The total counts the lines given, so two lines of
  // one product count as 2.
  armAuditar(*d, QStringLiteral("ARM_TRANSFERENCIA"),
             QStringLiteral("Transferência concluída de ") + armAspas(origem ? origem->nome : armazemOrigemId) +
                 QStringLiteral(" para ") + armAspas(destino ? destino->nome : armazemDestinoId) +
                 QStringLiteral(". Total itens: ") + QString::number(itens.size()),
             empresaId, t.id, AuditAction::create);
  return t;
}
