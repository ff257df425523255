#include "repositories/cte_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "core/database/texto_dobrado_sql.h"
#include "repositories/outbox_port.h"

#include <QSet>

namespace {

const QString kCte = QStringLiteral("cte");
const QString kParticipantes = QStringLiteral("cte_participantes");
const QString kDocumentos = QStringLiteral("cte_documentos");
const QString kQuantidades = QStringLiteral("cte_carga_quantidades");
const QString kComponentes = QStringLiteral("cte_componentes_valor");
const QString kCteEventos = QStringLiteral("cte_eventos");

DbRows filhos(DatabaseExecutor& db, const QString& tabela, const QString& cteId, const QString& ordem = {}) {
  QueryOptions o;
  o.where = QStringLiteral("cte_id = ?");
  o.whereArgs = {cteId};
  if (!ordem.isEmpty()) o.orderBy = ordem;
  return db.query(tabela, o);
}

CteParticipanteModel substituto(TipoPapelCte papel, const QString& nome, const QVariantMap& r, const char* ibge,
                                const char* municipio, const char* uf) {
  CteParticipanteModel p;
  p.tipoPapel = papel;
  p.razaoSocial = nome;
  p.municipioIbge = r.value(QString::fromLatin1(ibge)).toString();
  p.municipioNome = r.value(QString::fromLatin1(municipio)).toString();
  p.uf = r.value(QString::fromLatin1(uf)).toString();
  return p;
}

// Replaces the CT-e's rows of a child table: the kept ids are updated in place, the new ones
// inserted, the ones gone removed; each with its outbox entry.
void substituirFilhos(DatabaseTransaction& tx, OutboxPort& outbox, const QString& tabela, const QString& cteId,
                      const QList<QVariantMap>& linhas) {
  QSet<QString> existentes;
  QueryOptions o;
  o.columns = {QStringLiteral("id")};
  o.where = QStringLiteral("cte_id = ?");
  o.whereArgs = {cteId};
  for (const DbRow& r : tx.query(tabela, o)) existentes.insert(r.value(QStringLiteral("id")).toString());
  QSet<QString> mantidos;
  for (QVariantMap l : linhas) {
    const QString id = l.value(QStringLiteral("id")).toString();
    l.insert(QStringLiteral("cte_id"), cteId);
    l.insert(QStringLiteral("sync_id"), id);
    mantidos.insert(id);
    if (existentes.contains(id)) {
      tx.update(tabela, l, QStringLiteral("id = ?"), {id});
      outbox.adicionarOutbox(tx, tabela, id, QStringLiteral("UPDATE"), l, OutboxPort::versaoDaLinha(l));
    } else {
      tx.insert(tabela, l);
      outbox.adicionarOutbox(tx, tabela, id, QStringLiteral("INSERT"), l, 1);
    }
  }
  for (const QString& id : existentes) {
    if (mantidos.contains(id)) continue;
    tx.remove(tabela, QStringLiteral("id = ?"), {id});
    outbox.adicionarExclusaoOutbox(tx, 1, tabela, id, {});
  }
}

}  // namespace

CteRepository::CteRepository(Dependencias dependencias) : deps_(std::move(dependencias)) {}

std::shared_ptr<Database> CteRepository::database() const {
  auto db = deps_.database ? deps_.database : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

CteModel CteRepository::montar(Database& db, const QVariantMap& linha) const {
  const QString id = linha.value(QStringLiteral("id")).toString();
  QList<CteParticipanteModel> participantes;
  for (const DbRow& r : filhos(db, kParticipantes, id)) participantes << CteParticipanteModel::fromMap(r);
  const auto primeiro = [&participantes](TipoPapelCte papel) -> std::optional<CteParticipanteModel> {
    for (const CteParticipanteModel& p : participantes)
      if (p.tipoPapel == papel) return p;
    return std::nullopt;
  };
  CteModel::Filhos f;
  f.remetente = primeiro(TipoPapelCte::remetente)
                    .value_or(substituto(TipoPapelCte::remetente, QStringLiteral("REMETENTE"), linha,
                                         "municipio_inicio_ibge", "municipio_inicio_nome", "uf_inicio"));
  f.destinatario = primeiro(TipoPapelCte::destinatario)
                       .value_or(substituto(TipoPapelCte::destinatario, QStringLiteral("DESTINATARIO"), linha,
                                            "municipio_fim_ibge", "municipio_fim_nome", "uf_fim"));
  f.expedidor = primeiro(TipoPapelCte::expedidor);
  f.recebedor = primeiro(TipoPapelCte::recebedor);
  f.tomadorOutros = primeiro(TipoPapelCte::tomador);
  for (const DbRow& r : filhos(db, kDocumentos, id)) f.documentos << CteDocumentoOriginarioModel::fromMap(r);
  for (const DbRow& r : filhos(db, kQuantidades, id)) f.quantidades << CteQuantidadeCargaModel::fromMap(r);
  for (const DbRow& r : filhos(db, kComponentes, id, QStringLiteral("ordem ASC")))
    f.componentes << CteComponenteValorModel::fromMap(r);
  for (const DbRow& r : filhos(db, kCteEventos, id, QStringLiteral("sequencia_evento ASC, data_evento ASC")))
    f.eventos << CteEventoModel::fromMap(r);
  return CteModel::fromMap(linha, f);
}

QList<CteModel> CteRepository::listar(const std::optional<QString>& busca,
                                      const std::optional<CteStatus>& status) const {
  auto db = database();
  QStringList condicoes;
  QVariantList args;
  if (status) {
    condicoes << QStringLiteral("c.status = ?");
    args << nomeCteStatus(*status).toUpper();
  }
  const QString termo = busca.value_or(QString()).trimmed();
  if (!termo.isEmpty()) {
    condicoes << QStringLiteral("(CAST(c.numero AS TEXT) LIKE ? OR c.chave_acesso LIKE ? OR %1 OR %2 OR %3)")
                     .arg(TextoDobradoSql::contem(*db, QStringLiteral("c.natureza_operacao")),
                          TextoDobradoSql::contem(*db, QStringLiteral("c.municipio_inicio_nome")),
                          TextoDobradoSql::contem(*db, QStringLiteral("c.municipio_fim_nome")));
    const QString padrao = QLatin1Char('%') + termo.toUpper() + QLatin1Char('%');
    const QString dobrado = TextoDobradoSql::contendo(termo);
    args << padrao << padrao << dobrado << dobrado << dobrado;
  }
  QString sql = QStringLiteral("SELECT c.* FROM cte c");
  if (!condicoes.isEmpty()) sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY c.numero DESC");
  QList<CteModel> lista;
  for (const DbRow& r : db->rawQuery(sql, args)) lista << montar(*db, r);
  return lista;
}

std::optional<CteModel> CteRepository::obterPorId(const QString& id) const {
  auto db = database();
  QueryOptions o;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  const DbRows rows = db->query(kCte, o);
  if (rows.isEmpty()) return std::nullopt;
  return montar(*db, rows.first());
}

CteModel CteRepository::salvar(const CteModel& cte) const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[CteRepository] Fila de sincronização não informada."));
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    QVariantMap linha = cte.toMap();
    linha.insert(QStringLiteral("sync_id"), cte.id);
    // the stored row held: the copy's state is a move from the state stored now, never over it
    tx.rawUpdate(QStringLiteral("UPDATE cte SET atualizado_em = atualizado_em WHERE id = ?"), {cte.id});
    QueryOptions o;
    o.columns = {QStringLiteral("id"), QStringLiteral("status")};
    o.where = QStringLiteral("id = ?");
    o.whereArgs = {cte.id};
    o.limit = 1;
    const DbRows guardado = tx.query(kCte, o);
    if (guardado.isEmpty()) {
      tx.insert(kCte, linha);
      deps_.outbox->adicionarOutbox(tx, kCte, cte.id, QStringLiteral("INSERT"), linha, 1);
    } else {
      const QString atual = guardado.first().value(QStringLiteral("status")).toString();
      if (atual != cte.status)
        if (const auto recusa = MovimentosStatus::recusa(kCte, QStringLiteral("status"), atual, cte.status))
          throw AppException(QStringLiteral("O CT-e nº %1 está %2 e não pode ser gravado como %3. %4")
                                 .arg(QString::number(cte.numero), atual, cte.status, *recusa));
      linha.insert(QStringLiteral("atualizado_em"), CteDatas::texto(QDateTime::currentDateTime()));
      if (tx.update(kCte, linha, QStringLiteral("id = ? AND status = ?"), {cte.id, atual}) != 1)
        throw AppException(QStringLiteral("O CT-e mudou em outro terminal. Abra-o novamente."));
      deps_.outbox->adicionarOutbox(tx, kCte, cte.id, QStringLiteral("UPDATE"), linha,
                                    OutboxPort::versaoDaLinha(linha));
    }
    QList<QVariantMap> participantes{cte.remetente.toMap(), cte.destinatario.toMap()};
    for (const auto* p : {&cte.expedidor, &cte.recebedor, &cte.tomadorOutros})
      if (*p) participantes << (*p)->toMap();
    substituirFilhos(tx, *deps_.outbox, kParticipantes, cte.id, participantes);
    QList<QVariantMap> documentos;
    for (const CteDocumentoOriginarioModel& d : cte.documentos) documentos << d.toMap();
    substituirFilhos(tx, *deps_.outbox, kDocumentos, cte.id, documentos);
    QList<QVariantMap> quantidades;
    for (const CteQuantidadeCargaModel& q : cte.quantidades)
      quantidades << QVariantMap{{QStringLiteral("id"), q.id},
                                 {QStringLiteral("cte_id"), cte.id},
                                 {QStringLiteral("codigo_unidade"), q.codigoUnidade},
                                 {QStringLiteral("tipo_medida"), q.tipoMedida.trimmed().toUpper()},
                                 {QStringLiteral("quantidade"), q.quantidade}};
    substituirFilhos(tx, *deps_.outbox, kQuantidades, cte.id, quantidades);
    QList<QVariantMap> componentes;
    for (const CteComponenteValorModel& c : cte.componentes)
      componentes << QVariantMap{{QStringLiteral("id"), c.id},
                                 {QStringLiteral("cte_id"), cte.id},
                                 {QStringLiteral("nome"), c.nome.trimmed().toUpper()},
                                 {QStringLiteral("valor_centavos"), c.valorCentavos},
                                 {QStringLiteral("ordem"), c.ordem}};
    substituirFilhos(tx, *deps_.outbox, kComponentes, cte.id, componentes);
  });
  return cte;
}

void CteRepository::registrarEvento(const CteEventoModel& evento) const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[CteRepository] Fila de sincronização não informada."));
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    QVariantMap linha = evento.toMap();
    linha.insert(QStringLiteral("sync_id"), evento.id);
    tx.insert(kCteEventos, linha);
    deps_.outbox->adicionarOutbox(tx, kCteEventos, evento.id, QStringLiteral("INSERT"), linha, 1);
  });
}

QList<CteEventoModel> CteRepository::listarEventos(const QString& cteId) const {
  auto db = database();
  QList<CteEventoModel> lista;
  for (const DbRow& r : filhos(*db, kCteEventos, cteId, QStringLiteral("sequencia_evento ASC, data_evento ASC")))
    lista << CteEventoModel::fromMap(r);
  return lista;
}
