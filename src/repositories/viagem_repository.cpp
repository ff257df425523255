/*
 * Reads, stores and moves trips between states, together with the documents, driver links and CIOT
 * row that hang from each trip. Listing builds every trip from several reads, while saving,
 * cancelling and closing each work in one transaction. State changes of stored trips all go
 * through one helper, which reads the state inside that transaction and has the move checked
 * before writing it. Saving therefore takes the status out of the row it writes, and a refused
 * move throws before the rest of the trip is touched.
 */
#include "repositories/viagem_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"

namespace {

const QString kTabelaViag = QStringLiteral("viagens");
const QString kDocumentosViag = QStringLiteral("viagem_documentos");
const QString kMotoristasViag = QStringLiteral("viagem_motoristas");

// The company's sequence row, started at its greatest stored number, raised by one statement.
qint64 proximoNumero(DatabaseExecutor& tx, const QString& empresa) {
  // This maximum matters only when the company has no sequence row yet, as the insert below
  // ignores a conflict with an existing one. With 41 as the greatest stored number and no row, the
  // row starts at 41, is raised to 42 and 42 is returned. If the row already holds 50, the 41 is
  // dropped and the result is 51.
  const qint64 maior = tx.firstIntValue(QStringLiteral("SELECT COALESCE(MAX(numero), 0) FROM viagens WHERE "
                                                       "COALESCE(empresa_id, '') = ?"),
                                        {empresa})
                           .value_or(0);
  tx.insert(QStringLiteral("viagens_numeracao"),
            {{QStringLiteral("empresa_id"), empresa}, {QStringLiteral("ultimo_numero"), maior}},
            ConflictAlgorithm::Ignore);
  tx.rawUpdate(QStringLiteral("UPDATE viagens_numeracao SET ultimo_numero = ultimo_numero + 1 WHERE empresa_id = ?"),
               {empresa});
  // Read after the raise and through the same executor, so it sees the number this call has just
  // taken. Reading before the update would let two callers get the same value.
  const auto n =
      tx.firstIntValue(QStringLiteral("SELECT ultimo_numero FROM viagens_numeracao WHERE empresa_id = ?"), {empresa});
  if (!n) throw AppException(QStringLiteral("Não foi possível reservar o número da viagem."));
  return *n;
}

const QString kViagemMudou = QStringLiteral("A viagem mudou em outro terminal. Abra-a novamente e confira a situação.");

// The trip's state as stored now, read in the write's transaction; nothing when there is no trip.
std::optional<QString> situacaoGuardada(DatabaseExecutor& tx, const QString& id) {
  // No row and an empty status are different answers: the first gives nullopt, which the caller
  // reports as a missing trip, the second an empty string that is still compared as a state.
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT status FROM viagens WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return r.first().value(QStringLiteral("status")).toString();
}

// `para` with `outros` over the state stored now; the same state writes only `outros`.
void moverViagem(DatabaseExecutor& tx, const QString& id, const QString& para, const QVariantMap& outros) {
  // The starting state comes from the database and not from the caller's model, which may have
  // been loaded before another terminal changed the trip.
  const std::optional<QString> de = situacaoGuardada(tx, id);
  if (!de) throw AppException(QStringLiteral("Viagem não encontrada."));
  if (*de == para) {
    // A save that leaves the state alone ends here, since salvar passes no extra columns and
    // writes the others itself.
    if (outros.isEmpty()) return;
    QStringList sets;
    QVariantList args;
    // One loop fills both lists, so each placeholder keeps its value's position; the id and the
    // state follow for the WHERE clause. The keys go into the SQL text as they are, so they must
    // be column names fixed in code, not input.
    for (auto it = outros.cbegin(); it != outros.cend(); ++it) {
      sets << it.key() + QStringLiteral(" = ?");
      args << it.value();
    }
    args << id << *de;
    // The state is part of the condition, so a count other than 1 means the row no longer stands
    // as it was read.
    if (tx.rawUpdate(QStringLiteral("UPDATE viagens SET %1 WHERE id = ? AND status = ?").arg(sets.join(u", ")), args) !=
        1)
      throw AppException(kViagemMudou);
    return;
  }
  // Asked before the move so that the message can name both states and the reason; the move below
  // then receives the same starting state and its own text for a row that changed meanwhile.
  if (const auto r = MovimentosStatus::recusa(kTabelaViag, QStringLiteral("status"), *de, para))
    throw AppException(QStringLiteral("A viagem está %1 e não pode passar a %2: %3").arg(*de, para, *r));
  MovimentosStatus::mover(tx, kTabelaViag, QStringLiteral("status"), id, *de, para, outros, kViagemMudou);
}

void inserirLink(DatabaseExecutor& tx, const QString& viagemId, const QString& motoristaId, bool substituir) {
  // The id is built from the pair, so trip "v1" and driver "m7" always give "v1_m7". A driver
  // linked twice meets the same id: `substituir` decides whether the second insert replaces the
  // link or fails.
  tx.insert(kMotoristasViag,
            {{QStringLiteral("id"), viagemId + QLatin1Char('_') + motoristaId},
             {QStringLiteral("viagem_id"), viagemId},
             {QStringLiteral("motorista_id"), motoristaId}},
            substituir ? ConflictAlgorithm::Replace : ConflictAlgorithm::None);
}

}  // namespace

QList<ViagemModel> ViagemRepository::listar(const std::optional<QString>& busca,
                                            const std::optional<ViagemStatus>& status) const {
  auto db = TransporteCadastro::banco(deps_);
  QStringList cond;
  QVariantList args;
  if (status) {
    cond << QStringLiteral("v.status = ?");
    args << nomeStatusViagem(*status);
  }
  const QString termo = busca.value_or(QString()).trimmed();
  if (!termo.isEmpty()) {
    const QString like = QLatin1Char('%') + termo.toUpper() + QLatin1Char('%');
    // the towns accents and case aside; the number and the plate as typed
    cond << QStringLiteral(
                "(CAST(v.numero AS TEXT) LIKE ? OR %1 OR %2 OR v.veiculo_tracao_id IN (SELECT id FROM "
                "veiculos WHERE placa LIKE ?))")
                .arg(TextoDobradoSql::contem(*db, QStringLiteral("v.municipio_carregamento_nome")),
                     TextoDobradoSql::contem(*db, QStringLiteral("v.municipio_destino_nome")));
    const QString dobrado = TextoDobradoSql::contendo(termo);
    // The order follows the placeholders: number, loading town, destination town, plate. A search
    // for " abc " is trimmed and binds "%ABC%" to the number and the plate, while the towns get
    // the folded form.
    args << like << dobrado << dobrado << like;
  }
  QueryOptions o;
  o.alias = QStringLiteral("v");
  o.where = cond.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("v.numero DESC");
  QList<ViagemModel> out;
  // Documents, drivers and CIOT are read separately for each trip, so the number of queries grows
  // with the length of the list.
  for (const DbRow& r : db->query(kTabelaViag, o)) {
    const QString id = r.value(QStringLiteral("id")).toString();
    QueryOptions d;
    d.where = QStringLiteral("viagem_id = ?");
    d.whereArgs = {id};
    QList<ViagemDocumentoModel> documentos;
    for (const DbRow& x : db->query(kDocumentosViag, d)) documentos << ViagemDocumentoModel::fromMap(x);
    QList<MotoristaModel> motoristas;
    for (const DbRow& x : db->rawQuery(QStringLiteral("SELECT m.* FROM motoristas m JOIN viagem_motoristas vm ON "
                                                      "vm.motorista_id = m.id WHERE vm.viagem_id = ? ORDER BY m.nome"),
                                       {id}))
      motoristas << MotoristaModel::fromMap(x);
    ViagemModel v = ViagemModel::fromMap(r, documentos, motoristas);
    // Only the newest CIOT row is taken; a trip without one keeps what fromMap gave it.
    const DbRows ciot = db->rawQuery(
        QStringLiteral("SELECT numero_ciot FROM ciot_operacoes WHERE viagem_id = ? ORDER BY criado_em DESC LIMIT 1"),
        {id});
    if (!ciot.isEmpty()) v.ciot = LeituraLinha::texto(ciot.first().value(QStringLiteral("numero_ciot")));
    out << v;
  }
  return out;
}

ViagemModel ViagemRepository::salvar(const ViagemModel& viagem, const QStringList& motoristaIds) const {
  auto db = TransporteCadastro::banco(deps_);
  ViagemModel m = viagem;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  db->transaction([&](DatabaseTransaction& tx) {
    QueryOptions o;
    o.columns = {QStringLiteral("id")};
    o.where = QStringLiteral("id = ?");
    o.whereArgs = {m.id};
    o.limit = 1;
    // Existence is decided by the stored row, not by an empty id, so a model that arrives with its
    // own id can still be a new trip.
    const bool nova = tx.query(kTabelaViag, o).isEmpty();
    // Only a new trip without a positive number takes one from the sequence; a number already
    // given is kept and leaves the sequence as it is.
    if (nova && m.numero <= 0) m.numero = proximoNumero(tx, m.empresaId.value_or(QString()));
    QVariantMap linha = m.toMap();
    // an existing trip's state moves from the one stored, checked against the moves table
    const QString status = linha.value(QStringLiteral("status")).toString();
    if (!nova) {
      linha.remove(QStringLiteral("status"));
      moverViagem(tx, m.id, status, {});
    }
    TransporteCadastro::gravar(deps_, tx, kTabelaViag, linha, m.id, &m.version);
    // The stored documents are replaced by the model's list, so one missing from it is removed.
    // The loop works by reference, which puts the generated ids and the trip's id into the
    // returned model too.
    tx.remove(kDocumentosViag, QStringLiteral("viagem_id = ?"), {m.id});
    for (ViagemDocumentoModel& d : m.documentos) {
      if (d.id.isEmpty()) d.id = UuidUtil::v7();
      d.viagemId = m.id;
      tx.insert(kDocumentosViag, d.toMap());
    }
    tx.remove(kMotoristasViag, QStringLiteral("viagem_id = ?"), {m.id});
    // The model's drivers go first and a repeat among them is a conflict. The ids passed
    // separately come after and replace, so a driver present in both lists ends with one link.
    for (const MotoristaModel& mo : m.motoristas) inserirLink(tx, m.id, mo.id, false);
    for (const QString& id : motoristaIds) inserirLink(tx, m.id, id, true);
    // A missing or blank CIOT leaves the stored rows alone; a filled one replaces them with a
    // single row.
    if (m.ciot && !m.ciot->trimmed().isEmpty()) {
      tx.remove(QStringLiteral("ciot_operacoes"), QStringLiteral("viagem_id = ?"), {m.id});
      tx.insert(QStringLiteral("ciot_operacoes"), {{QStringLiteral("id"), m.id + QStringLiteral("_ciot")},
                                                   {QStringLiteral("viagem_id"), m.id},
                                                   {QStringLiteral("numero_ciot"), m.ciot->trimmed()},
                                                   {QStringLiteral("criado_em"), TransporteLeitura::agoraIso()}});
    }
  });
  return m;
}

void ViagemRepository::excluir(const QString& id) const {
  if (!deps_.politica) throw AppException(QStringLiteral("Cancelamento indisponível: política não configurada."));
  auto db = TransporteCadastro::banco(deps_);
  db->transaction([&](DatabaseTransaction& tx) {
    // Asked inside the transaction, so the verdict and the cancellation rest on the same reads,
    // and a refusal throws before anything is written.
    if (const auto recusa = deps_.politica->recusa(tx, kTabelaViag, id))
      throw OperationPolicyViolationException(*recusa);
    const QString agora = TransporteLeitura::agoraIso();
    const QString motivo = QStringLiteral("Cancelamento de viagem");
    moverViagem(tx, id, nomeStatusViagem(ViagemStatus::cancelada),
                {{QStringLiteral("deletado_em"), agora},
                 {QStringLiteral("motivo_cancelamento"), motivo},
                 {QStringLiteral("atualizado_em"), agora}});
    AuditEventOptions a;
    a.entidadeId = id;
    a.motivo = motivo;
    // The audit event is written through this transaction, so it stands or falls with the
    // cancellation.
    a.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::cancel, kTabelaViag, QStringLiteral("viagem.cancelada"), a);
    TransporteCadastro::enfileirar(deps_, tx, kTabelaViag, id);
  });
}

void ViagemRepository::atualizarStatus(const QString& id) const {
  auto db = TransporteCadastro::banco(deps_);
  const QString agora = TransporteLeitura::agoraIso();
  db->transaction([&](DatabaseTransaction& tx) {
    // The target is always `encerrada`, whatever the trip's current state; moverViagem decides
    // whether that move is allowed. Both columns get the same instant, taken once before the
    // transaction.
    moverViagem(tx, id, nomeStatusViagem(ViagemStatus::encerrada),
                {{QStringLiteral("atualizado_em"), agora}, {QStringLiteral("data_chegada_real"), agora}});
    TransporteCadastro::enfileirar(deps_, tx, kTabelaViag, id);
  });
}
