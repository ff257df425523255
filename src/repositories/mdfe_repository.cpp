#include "repositories/mdfe_repository.h"

#include <QSet>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "repositories/outbox_port.h"

namespace {

const QString kMdfe = QStringLiteral("mdfe");
const QString kDescarregamentos = QStringLiteral("mdfe_descarregamentos");
const QString kDocumentos = QStringLiteral("mdfe_documentos");
const QString kCondutores = QStringLiteral("mdfe_condutores");
const QString kEventos = QStringLiteral("mdfe_eventos");

DbRows linhasOnde(DatabaseExecutor& db, const QString& tabela, const QString& coluna, const QString& valor,
                  const QString& ordem = {}) {
  QueryOptions o;
  o.where = coluna + QStringLiteral(" = ?");
  o.whereArgs = {valor};
  if (!ordem.isEmpty()) o.orderBy = ordem;
  return db.query(tabela, o);
}

QSet<QString> idsDe(DatabaseExecutor& tx, const QString& tabela, const QString& mdfeId) {
  QSet<QString> ids;
  QueryOptions o;
  o.columns = {QStringLiteral("id")};
  o.where = QStringLiteral("mdfe_id = ?");
  o.whereArgs = {mdfeId};
  for (const DbRow& r : tx.query(tabela, o)) ids.insert(r.value(QStringLiteral("id")).toString());
  return ids;
}

// The rows of a child table as they should be: kept ids updated in place, new ones inserted,
// each with its outbox entry. The ones gone are removed by the caller (documents before towns).
void gravarFilhos(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QSet<QString>& existentes,
                  const QList<QVariantMap>& linhas) {
  for (QVariantMap l : linhas) {
    const QString id = l.value(QStringLiteral("id")).toString();
    l.insert(QStringLiteral("sync_id"), id);
    if (existentes.contains(id)) {
      tx.update(tabela, l, QStringLiteral("id = ?"), {id});
      outbox.adicionarOutbox(tx, tabela, id, QStringLiteral("UPDATE"), l, OutboxPort::versaoDaLinha(l));
    } else {
      tx.insert(tabela, l);
      outbox.adicionarOutbox(tx, tabela, id, QStringLiteral("INSERT"), l, 1);
    }
  }
}

void removerAusentes(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QSet<QString>& existentes,
                     const QSet<QString>& mantidos) {
  for (const QString& id : existentes) {
    if (mantidos.contains(id)) continue;
    tx.remove(tabela, QStringLiteral("id = ?"), {id});
    outbox.adicionarExclusaoOutbox(tx, 1, tabela, id, {});
  }
}

QSet<QString> idsDasLinhas(const QList<QVariantMap>& linhas) {
  QSet<QString> ids;
  for (const QVariantMap& l : linhas) ids.insert(l.value(QStringLiteral("id")).toString());
  return ids;
}

}  // namespace

MdfeRepository::MdfeRepository(Dependencias dependencias) : deps_(std::move(dependencias)) {}

std::shared_ptr<Database> MdfeRepository::database() const {
  auto db = deps_.database ? deps_.database : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

OutboxPort& MdfeRepository::outbox() const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[MdfeRepository] Fila de sincronização não informada."));
  return *deps_.outbox;
}

MdfeModel MdfeRepository::montar(Database& db, const QVariantMap& linha) const {
  const QString id = linha.value(QStringLiteral("id")).toString();
  QList<MdfeDescarregamentoModel> descarregamentos;
  for (const DbRow& d : linhasOnde(db, kDescarregamentos, QStringLiteral("mdfe_id"), id)) {
    QList<MdfeDocumentoVinculadoModel> docs;
    for (const DbRow& r : linhasOnde(db, kDocumentos, QStringLiteral("mdfe_descarregamento_id"),
                                     d.value(QStringLiteral("id")).toString()))
      docs << MdfeDocumentoVinculadoModel::fromMap(r);
    descarregamentos << MdfeDescarregamentoModel::fromMap(d, docs);
  }
  QList<MdfeCondutorModel> condutores;
  for (const DbRow& r : linhasOnde(db, kCondutores, QStringLiteral("mdfe_id"), id))
    condutores << MdfeCondutorModel::fromMap(r);
  QList<MdfeEventoModel> eventos;
  for (const DbRow& r :
       linhasOnde(db, kEventos, QStringLiteral("mdfe_id"), id, QStringLiteral("sequencia ASC, data_evento ASC")))
    eventos << MdfeEventoModel::fromMap(r);
  return MdfeModel::fromMap(linha, condutores, descarregamentos, eventos);
}

QList<MdfeModel> MdfeRepository::listar() const {
  auto db = database();
  QueryOptions o;
  o.orderBy = QStringLiteral("numero DESC");
  QList<MdfeModel> lista;
  for (const DbRow& r : db->query(kMdfe, o)) lista << montar(*db, r);
  return lista;
}

std::optional<MdfeModel> MdfeRepository::obterPorId(const QString& id) const {
  auto db = database();
  QueryOptions o;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  const DbRows rows = db->query(kMdfe, o);
  if (rows.isEmpty()) return std::nullopt;
  return montar(*db, rows.first());
}

std::optional<MdfeModel> MdfeRepository::obterPorChave(const QString& chave) const {
  auto db = database();
  QueryOptions o;
  o.columns = {QStringLiteral("id")};
  o.where = QStringLiteral("chave_acesso = ?");
  o.whereArgs = {mdfeCaracteres(chave)};
  o.limit = 1;
  const DbRows rows = db->query(kMdfe, o);
  if (rows.isEmpty()) return std::nullopt;
  return obterPorId(rows.first().value(QStringLiteral("id")).toString());
}

MdfeModel MdfeRepository::salvar(const MdfeModel& mdfe) const {
  OutboxPort& fila = outbox();
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    QVariantMap linha = mdfe.toMap();
    linha.insert(QStringLiteral("sync_id"), mdfe.id);
    // the stored row held: the copy's state is a move from the state stored now, never over it
    tx.rawUpdate(QStringLiteral("UPDATE mdfe SET atualizado_em = atualizado_em WHERE id = ?"), {mdfe.id});
    QueryOptions o;
    o.columns = {QStringLiteral("id"), QStringLiteral("status")};
    o.where = QStringLiteral("id = ?");
    o.whereArgs = {mdfe.id};
    o.limit = 1;
    const DbRows guardado = tx.query(kMdfe, o);
    if (guardado.isEmpty()) {
      tx.insert(kMdfe, linha);
      fila.adicionarOutbox(tx, kMdfe, mdfe.id, QStringLiteral("INSERT"), linha, 1);
    } else {
      const QString atual = guardado.first().value(QStringLiteral("status")).toString();
      if (atual != mdfe.status)
        if (const auto recusa = MovimentosStatus::recusa(kMdfe, QStringLiteral("status"), atual, mdfe.status))
          throw AppException(QStringLiteral("O MDF-e nº %1 está %2 e não pode ser gravado como %3. %4")
                                 .arg(QString::number(mdfe.numero), atual, mdfe.status, *recusa));
      linha.insert(QStringLiteral("atualizado_em"), MdfeDatas::texto(QDateTime::currentDateTime()));
      if (tx.update(kMdfe, linha, QStringLiteral("id = ? AND status = ?"), {mdfe.id, atual}) != 1)
        throw AppException(QStringLiteral("O MDF-e mudou em outro terminal. Abra-o novamente."));
      fila.adicionarOutbox(tx, kMdfe, mdfe.id, QStringLiteral("UPDATE"), linha, OutboxPort::versaoDaLinha(linha));
    }
    QList<QVariantMap> municipios;
    QList<QVariantMap> documentos;
    for (const MdfeDescarregamentoModel& d : mdfe.descarregamentos) {
      municipios << QVariantMap{{QStringLiteral("id"), d.id},
                                {QStringLiteral("municipio_ibge"), d.municipioIbge.trimmed()},
                                {QStringLiteral("municipio_nome"), d.municipioNome.trimmed()},
                                {QStringLiteral("mdfe_id"), mdfe.id}};
      for (const MdfeDocumentoVinculadoModel& doc : d.documentos) {
        QVariantMap m = doc.toMap();
        m.insert(QStringLiteral("mdfe_descarregamento_id"), d.id);
        m.insert(QStringLiteral("mdfe_id"), mdfe.id);
        documentos << m;
      }
    }
    QList<QVariantMap> condutores;
    for (const MdfeCondutorModel& c : mdfe.condutores) {
      QVariantMap m = c.toMap();
      m.insert(QStringLiteral("mdfe_id"), mdfe.id);
      condutores << m;
    }
    const QSet<QString> docsAntes = idsDe(tx, kDocumentos, mdfe.id);
    const QSet<QString> municipiosAntes = idsDe(tx, kDescarregamentos, mdfe.id);
    const QSet<QString> condutoresAntes = idsDe(tx, kCondutores, mdfe.id);
    // documents reference their town: the gone documents leave first, the gone towns last
    removerAusentes(tx, fila, kDocumentos, docsAntes, idsDasLinhas(documentos));
    gravarFilhos(tx, fila, kDescarregamentos, municipiosAntes, municipios);
    gravarFilhos(tx, fila, kDocumentos, docsAntes, documentos);
    removerAusentes(tx, fila, kDescarregamentos, municipiosAntes, idsDasLinhas(municipios));
    removerAusentes(tx, fila, kCondutores, condutoresAntes, idsDasLinhas(condutores));
    gravarFilhos(tx, fila, kCondutores, condutoresAntes, condutores);
  });
  return mdfe;
}

void MdfeRepository::excluir(const QString& idOuChave) const {
  OutboxPort& fila = outbox();
  auto db = database();
  const QString motivo = QStringLiteral("Cancelamento de MDF-e");
  db->transaction([&](DatabaseTransaction& tx) {
    const QString agora = MdfeDatas::texto(QDateTime::currentDateTime());
    QueryOptions o;
    o.where = QStringLiteral("id = ? OR chave_acesso = ?");
    o.whereArgs = {idOuChave, idOuChave};
    tx.rawUpdate(QStringLiteral("UPDATE mdfe SET atualizado_em = atualizado_em WHERE id = ? OR chave_acesso = ?"),
                 {idOuChave, idOuChave});
    const DbRows alvos = tx.query(kMdfe, o);
    // a manifest the authority holds ends only by its event (cancellation or closing): removing
    // it here would leave it in force there
    for (const DbRow& r : alvos) {
      const QString status = r.value(QStringLiteral("status")).toString();
      const QString numero = r.value(QStringLiteral("numero")).toString();
      if (status == QLatin1String("AUTORIZADO"))
        throw AppException(QStringLiteral("O MDF-e nº %1 está autorizado na SEFAZ: use \"Cancelar MDF-e\" ou "
                                          "\"Encerrar Viagem\". Só um manifesto não transmitido pode ser excluído do "
                                          "sistema.")
                               .arg(numero));
      if (!MovimentosStatus::permitido(kMdfe, QStringLiteral("status"), status, QStringLiteral("CANCELADO")))
        throw AppException(
            QStringLiteral("O MDF-e nº %1 está %2 e não pode ser excluído do sistema.").arg(numero, status));
    }
    const QVariantMap mudanca{{QStringLiteral("status"), QStringLiteral("CANCELADO")},
                              {QStringLiteral("deletado_em"), agora},
                              {QStringLiteral("motivo_cancelamento"), motivo},
                              {QStringLiteral("atualizado_em"), agora}};
    for (const DbRow& r : alvos) {
      const QString status = r.value(QStringLiteral("status")).toString();
      tx.update(kMdfe, mudanca, QStringLiteral("id = ? AND status = ?"), {r.value(QStringLiteral("id")), status});
    }
    for (const DbRow& r : alvos) {
      QVariantMap linha = r;
      for (auto it = mudanca.constBegin(); it != mudanca.constEnd(); ++it) linha.insert(it.key(), it.value());
      const QString id = r.value(QStringLiteral("id")).toString();
      fila.adicionarOutbox(tx, kMdfe, id, QStringLiteral("UPDATE"), linha, OutboxPort::versaoDaLinha(linha));
    }
    AuditEventOptions a;
    a.executor = &tx;
    a.entidadeId = idOuChave;
    a.motivo = motivo;
    AuditService::instance().recordEvent(AuditAction::cancel, kMdfe, QStringLiteral("mdfe.cancelado"), a);
  });
}

void MdfeRepository::registrarEvento(const MdfeEventoModel& evento) const {
  OutboxPort& fila = outbox();
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    QVariantMap linha = evento.toMap();
    linha.insert(QStringLiteral("sync_id"), evento.id);
    tx.insert(kEventos, linha);
    fila.adicionarOutbox(tx, kEventos, evento.id, QStringLiteral("INSERT"), linha, 1);
  });
}

QList<MdfeEventoModel> MdfeRepository::listarEventos(const QString& mdfeId) const {
  auto db = database();
  QList<MdfeEventoModel> lista;
  for (const DbRow& r :
       linhasOnde(*db, kEventos, QStringLiteral("mdfe_id"), mdfeId, QStringLiteral("sequencia ASC, data_evento ASC")))
    lista << MdfeEventoModel::fromMap(r);
  return lista;
}
