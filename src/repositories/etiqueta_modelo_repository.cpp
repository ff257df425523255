/*
 * Stores label templates with their elements, and writes the matching outbox entries in the same
 * transaction as the rows. Listing first makes sure the built-in templates were seeded,
 * remembering the databases already done in a set shared by the whole process. salvarModelo is the
 * one path for new, changed and copied templates: it writes the template row, then deletes and
 * reinserts its elements. duplicarModelo only prepares a copy for it. softDeleteModelo keeps the
 * rows and stamps them as removed.
 */
#include "repositories/etiqueta_modelo_repository.h"

#include <QSet>

#include <mutex>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "core/utils/uuid_util.h"
#include "repositories/outbox_port.h"

namespace {
// Held only around lookups and inserts in the set, never while templates are seeded or read.
Trava g_modelosSemeadosMutex{"etiqueta_modelo_repository:g_modelosSemeadosMutex"};
// The address of a Database serves only as a key here and is never followed.
QSet<const void*> g_bancosComModelosSemeados;

const QString kTabelaModelos = QStringLiteral("label_templates");
const QString kTabelaElementos = QStringLiteral("label_template_elements");
}  // namespace

// An empty id counts as no id. The label repositories store the result as creator, editor or
// remover.
QString etiquetaUsuarioAtual() {
  const AuditContext c = AuditContext::current();
  if (c.usuarioId() && !c.usuarioId()->isEmpty()) return *c.usuarioId();
  return c.usuarioNome();
}

EtiquetaModeloRepository::EtiquetaModeloRepository(OutboxPort& outbox, std::shared_ptr<Database> database,
                                                   const Clock* clock)
    : outbox_(outbox), database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

std::shared_ptr<Database> EtiquetaModeloRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QString EtiquetaModeloRepository::agora() const { return EtiquetaModeloRow::iso(clock_->now()); }

// Takes an executor so the same query runs on the database or inside an open transaction, where
// salvarModelo needs it to see rows not yet committed. y_mm and x_mm only settle ties of z_index.
QList<EtiquetaElementoModel> EtiquetaModeloRepository::_obterElementosPorTemplateId(DatabaseExecutor& ex,
                                                                                    const QString& templateId) {
  QueryOptions o;
  o.where = QStringLiteral("template_id = ? AND deleted_at IS NULL");
  o.whereArgs = {templateId};
  o.orderBy = QStringLiteral("z_index ASC, y_mm ASC, x_mm ASC");
  QList<EtiquetaElementoModel> out;
  for (const DbRow& r : ex.query(kTabelaElementos, o)) out << EtiquetaElementoModel::fromMap(r);
  return out;
}

QList<EtiquetaModeloModel> EtiquetaModeloRepository::listarModelos() const {
  const auto d = db();
  bool semeados = false;
  {
    std::lock_guard lock(g_modelosSemeadosMutex);
    semeados = g_bancosComModelosSemeados.contains(d.get());
  }
  // seeded with no lock of ours held (the seed is idempotent: two at once leave one set)
  if (!semeados) {
    // The database is marked only after the seed went through. A failure is logged, the list is
    // still read, and the next call tries again.
    try {
      DatabaseMigrations::semearOuSincronizarModelosPadrao(*d);
      std::lock_guard lock(g_modelosSemeadosMutex);
      g_bancosComModelosSemeados.insert(d.get());
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[EtiquetaModeloRepository] Modelos padrão não semeados: ") +
                QString::fromUtf8(e.what()));
    }
  }
  QueryOptions o;
  o.where = QStringLiteral("deleted_at IS NULL AND active = 1");
  o.orderBy = QStringLiteral("is_default DESC, is_system DESC, name ASC");
  QList<EtiquetaModeloModel> out;
  for (const DbRow& r : d->query(kTabelaModelos, o))
    out << EtiquetaModeloModel::fromMap(r, _obterElementosPorTemplateId(*d, r.value(QStringLiteral("id")).toString()));
  return out;
}

// A template removed by softDeleteModelo comes back without elements, because they were stamped
// with deleted_at as well and the element query skips those.
std::optional<EtiquetaModeloModel> EtiquetaModeloRepository::obterModeloPorId(const QString& id) const {
  const auto d = db();
  QueryOptions o;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  const DbRows r = d->query(kTabelaModelos, o);
  if (r.isEmpty()) return std::nullopt;
  return EtiquetaModeloModel::fromMap(r.first(), _obterElementosPorTemplateId(*d, id));
}

EtiquetaModeloModel EtiquetaModeloRepository::salvarModelo(const EtiquetaModeloModel& modelo) const {
  const auto d = db();
  const QString agoraIso = agora();
  const QString usuario = etiquetaUsuarioAtual();
  QList<EtiquetaElementoModel> gravados = d->transaction([&](DatabaseTransaction& tx) {
    const bool existe =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE id = ?"), {modelo.id})
            .value_or(0) >= 1;
    QVariantMap row = modelo.toMap();
    row.insert(QStringLiteral("updated_at"), agoraIso);
    // A uuid held by another template is exchanged for a new one, as is an empty one. This has to
    // come before the insert below, whose Replace would delete the other row where uuid is a
    // unique key.
    if (tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE uuid = ? AND id <> ?"),
                         {row.value(QStringLiteral("uuid")), modelo.id})
                .value_or(0) > 0 ||
        row.value(QStringLiteral("uuid")).toString().isEmpty())
      row.insert(QStringLiteral("uuid"), UuidUtil::v7());
    if (!existe) {
      row.insert(QStringLiteral("created_at"), agoraIso);
      // A creator already in the model stays; duplicarModelo clears it so the copy belongs to the
      // user working now.
      if (!row.value(QStringLiteral("created_by_user_id")).isValid() ||
          row.value(QStringLiteral("created_by_user_id")).isNull())
        row.insert(QStringLiteral("created_by_user_id"), usuario);
      tx.insert(kTabelaModelos, row, ConflictAlgorithm::Replace);
    } else {
      row.insert(QStringLiteral("updated_by_user_id"), usuario);
      QVariantMap semId = row;
      semId.remove(QStringLiteral("id"));
      tx.update(kTabelaModelos, semId, QStringLiteral("id = ?"), {modelo.id});
    }
    outbox_.adicionarOutbox(tx, kEntidadeModelos, modelo.id,
                            existe ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), row,
                            OutboxPort::versaoDaLinha(row));

    // Read before the delete: these ids decide between UPDATE and INSERT in the outbox, and those
    // not saved again go out as removals at the end.
    QSet<QString> antigos;
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT id FROM label_template_elements WHERE template_id = ?"), {modelo.id}))
      antigos.insert(r.value(QStringLiteral("id")).toString());
    tx.remove(kTabelaElementos, QStringLiteral("template_id = ?"), {modelo.id});
    // Starts with the uuids of other templates' elements and grows with those written below, so an
    // element can repeat neither. The template's own old uuids are not looked up and may be kept.
    QSet<QString> uuids;
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT uuid FROM label_template_elements WHERE template_id <> ?"), {modelo.id}))
      uuids.insert(r.value(QStringLiteral("uuid")).toString());
    QSet<QString> novos;
    for (qsizetype pos = 0; pos < modelo.elements.size(); ++pos) {
      QVariantMap er = modelo.elements[pos].toMap();
      er.insert(QStringLiteral("template_id"), modelo.id);
      // The position replaces whatever z_index the element held: the third in the list is stored
      // with 2, and the read-back returns the elements in that order.
      er.insert(QStringLiteral("z_index"), static_cast<int>(pos));
      QString id = er.value(QStringLiteral("id")).toString();
      // Of two elements with the same id, the first keeps it and the second gets a new one.
      if (id.isEmpty() || novos.contains(id)) id = UuidUtil::v7();
      er.insert(QStringLiteral("id"), id);
      const QString uuid = er.value(QStringLiteral("uuid")).toString();
      if (uuid.isEmpty() || uuids.contains(uuid)) er.insert(QStringLiteral("uuid"), UuidUtil::v7());
      // Read again from er, since the line above may have changed it.
      uuids.insert(er.value(QStringLiteral("uuid")).toString());
      er.insert(QStringLiteral("created_at"), agoraIso);
      er.insert(QStringLiteral("updated_at"), agoraIso);
      tx.insert(kTabelaElementos, er, ConflictAlgorithm::Replace);
      outbox_.adicionarOutbox(tx, kEntidadeElementos, id,
                              antigos.contains(id) ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), er, 1);
      novos.insert(id);
    }
    for (const QString& id : antigos)
      if (!novos.contains(id)) outbox_.adicionarExclusaoOutbox(tx, 1, kEntidadeElementos, id, {});
    // Read within the transaction, so the answer shows generated ids and positions as written.
    return _obterElementosPorTemplateId(tx, modelo.id);
  });
  EtiquetaModeloModel out = modelo;
  out.elements = gravados;
  return out;
}

// Loads the original, gives the copy new identities and hands it to salvarModelo, which then finds
// no row with that id and inserts.
EtiquetaModeloModel EtiquetaModeloRepository::duplicarModelo(const QString& id, const QString& novoNome) const {
  const auto origem = obterModeloPorId(id);
  if (!origem) throw AppException(QStringLiteral("Modelo original não encontrado: ") + id);
  const QDateTime t = clock_->now().toLocalTime();
  EtiquetaModeloModel copia = *origem;
  copia.id = UuidUtil::v7();
  copia.uuid = UuidUtil::v7();
  copia.name = novoNome;
  // As an ordinary template the copy can be removed by softDeleteModelo, and it does not become a
  // second default.
  copia.isSystem = false;
  copia.isDefault = false;
  copia.active = true;
  copia.createdAt = t;
  copia.updatedAt = t;
  copia.createdByUserId.reset();
  copia.updatedByUserId.reset();
  copia.deletedAt.reset();
  copia.deletedByUserId.reset();
  copia.deleteReason.reset();
  // With the original's ids, the Replace insert in salvarModelo would take over the original's
  // element rows where id is the key.
  for (EtiquetaElementoModel& e : copia.elements) {
    e.id = UuidUtil::v7();
    e.uuid = UuidUtil::v7();
    e.templateId = copia.id;
    e.createdAt = t;
    e.updatedAt = t;
    e.createdBy = QStringLiteral("SYSTEM");
    e.updatedBy = QStringLiteral("SYSTEM");
  }
  return salvarModelo(copia);
}

bool EtiquetaModeloRepository::softDeleteModelo(const QString& id) const {
  const auto modelo = obterModeloPorId(id);
  if (!modelo) return false;
  if (modelo->isSystem) throw AppException(QStringLiteral("Modelos padrão do sistema não podem ser excluídos."));
  const QString agoraIso = agora();
  const QString usuario = etiquetaUsuarioAtual();
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.update(kTabelaModelos,
              {{QStringLiteral("active"), 0},
               {QStringLiteral("deleted_at"), agoraIso},
               {QStringLiteral("deleted_by_user_id"), usuario},
               {QStringLiteral("delete_reason"), QStringLiteral("Inativado pelo operador")},
               {QStringLiteral("updated_at"), agoraIso},
               {QStringLiteral("updated_by_user_id"), usuario}},
              QStringLiteral("id = ?"), {id});
    // The update below gives back no ids, so they are listed here for the removal entries.
    const QStringList elementos = [&] {
      QStringList l;
      for (const DbRow& r :
           tx.rawQuery(QStringLiteral("SELECT id FROM label_template_elements WHERE template_id = ?"), {id}))
        l << r.value(QStringLiteral("id")).toString();
      return l;
    }();
    tx.update(kTabelaElementos,
              {{QStringLiteral("deleted_at"), agoraIso},
               {QStringLiteral("deleted_by"), usuario},
               {QStringLiteral("updated_at"), agoraIso},
               {QStringLiteral("updated_by"), usuario}},
              QStringLiteral("template_id = ?"), {id});
    outbox_.adicionarExclusaoOutbox(tx, 1, kEntidadeModelos, id,
                                    {{QStringLiteral("deleted_by_user_id"), usuario},
                                     {QStringLiteral("delete_reason"), QStringLiteral("Inativado pelo operador")}});
    for (const QString& e : elementos)
      outbox_.adicionarExclusaoOutbox(tx, 1, kEntidadeElementos, e, {{QStringLiteral("deleted_by"), usuario}});
  });
  return true;
}
