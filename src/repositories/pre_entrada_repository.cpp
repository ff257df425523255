/*
 * Stores incoming purchase notes with their items and divergences, and moves each note through
 * arrival, conference, classification and readiness for entry. Writes run in a transaction and
 * queue an outbox row for what they change. Status moves read the stored text first and write only
 * if the row still holds it, so two terminals cannot silently overwrite each other's step; peMover
 * is the common path for this. Changes to items or supplier end in recalcularStatus, which derives
 * the classification status from the stored rows. Methods that take an executor expect the caller
 * to have opened the transaction.
 */
#include "repositories/pre_entrada_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/date_formatter.h"
#include "repositories/busca_de_nota.h"
#include "repositories/compras_outbox.h"

namespace {

// These names serve both as SQL tables and as keys for MovimentosStatus and the outbox, so one
// spelling has to fit all three uses.
const QString kPePre = QStringLiteral("pre_entradas");
const QString kPeItens = QStringLiteral("pre_entrada_itens");
const QString kPeDivergencias = QStringLiteral("entrada_processo_divergencias");

// Always UTC, so timestamps written by terminals in different time zones can be compared.
QString peAgoraIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }
// An absent value becomes SQL NULL, whereas a present but empty string is stored as an empty
// string.
QVariant peOuNulo(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// Used whenever the row no longer holds the status that was read, as opposed to a move that the
// rules forbid, which gets its own refusal text.
const QString kPeMudou = QStringLiteral("Esta nota mudou em outro terminal. Abra-a novamente.");

// The status as stored on the row (older names as they are): the write below is conditional on it.
QString peStatusGuardado(DatabaseExecutor& tx, const QString& id) {
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {id});
  // Throwing here means callers never try to move a note that does not exist. A NULL status is
  // different: it comes back as an empty string, which peOndeEsta spells out for the user.
  if (r.isEmpty()) throw AppException(QStringLiteral("Pré-entrada não localizada."));
  return r.first().value(QStringLiteral("status")).toString();
}

// From the state read to `para`, through the moves table; the same state is rewritten only over
// itself. `recusa` is what the user reads when the table does not allow the move.
void peMover(DatabaseExecutor& tx, const QString& id, const QString& de, const QString& para, const QVariantMap& outros,
             const QString& recusa) {
  // A real change of status goes through the moves table; an unchanged one skips it and only
  // updates the other columns. Callers that must forbid repeating a step therefore have to check
  // that themselves.
  if (de != para) {
    if (!MovimentosStatus::permitido(kPePre, QStringLiteral("status"), de, para)) throw AppException(recusa);
    // de is passed on together with para, so the write applies to the state that was read; if it
    // has changed since, the user is told to reopen the note.
    MovimentosStatus::mover(tx, kPePre, QStringLiteral("status"), id, de, para, outros, kPeMudou);
    return;
  }
  QStringList sets;
  QVariantList args;
  // Columns and values are collected in the same pass, which keeps the placeholders and arguments
  // in step. With only atualizado_em the statement becomes SET atualizado_em = ? WHERE id = ? AND
  // status = ?.
  for (auto it = outros.constBegin(); it != outros.constEnd(); ++it) {
    sets << it.key() + QStringLiteral(" = ?");
    args << it.value();
  }
  // With no columns to write, the UPDATE would have an empty SET clause and be invalid SQL.
  if (sets.isEmpty()) return;
  // These two belong to the WHERE clause and must come after all the SET values.
  args << id << de;
  if (tx.rawUpdate(
          QStringLiteral("UPDATE pre_entradas SET %1 WHERE id = ? AND status = ?").arg(sets.join(QStringLiteral(", "))),
          args) != 1)
    throw AppException(kPeMudou);
}

// Where the note stands, for a refusal.
QString peOndeEsta(const QString& status) {
  // An empty status is shown as (sem situação), so the sentence never ends in a blank.
  return QStringLiteral("A nota está em %1.").arg(status.isEmpty() ? QStringLiteral("(sem situação)") : status);
}

}  // namespace

// Leaves database_ null, so db() falls back to the process-wide database. outbox is held by the
// repository and must outlive it.
PreEntradaRepository::PreEntradaRepository(OutboxPort& outbox) : outbox_(outbox) {}
PreEntradaRepository::PreEntradaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Evaluated on each call, so a repository without its own database picks up the helper's current
// one each time.
std::shared_ptr<Database> PreEntradaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Queues an UPDATE for one row. The outbox comes in as an argument, not from outbox_, which lets
// recalcularStatus use it with the outbox its own caller supplies.
void PreEntradaRepository::enfileirar(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela,
                                      const QString& id) {
  ComprasOutbox::enfileirar(tx, outbox, tabela, id, QStringLiteral("UPDATE"));
}

// Takes an executor so that it can read inside an open transaction: recalcularStatus relies on
// this to see item changes made a moment earlier. The id breaks ties between equal item numbers
// and keeps the order stable.
QList<PreEntradaItemModel> PreEntradaRepository::itensDe(DatabaseExecutor& db, const QString& id) {
  QList<PreEntradaItemModel> out;
  for (const DbRow& r : db.rawQuery(
           QStringLiteral("SELECT * FROM pre_entrada_itens WHERE pre_entrada_id = ? ORDER BY numero_item ASC, id ASC"),
           {id}))
    out << PreEntradaItemModel::fromMap(r);
  return out;
}

// Loads one note and then its items with a second query. coluna goes straight into the SQL text,
// so it must remain a literal from this code and never come from input; valor is bound.
std::optional<PreEntradaModel> PreEntradaRepository::carregar(const QString& coluna, const QString& valor) const {
  auto d = db();
  // the column is one of this file's two names
  const DbRows r = d->rawQuery(QStringLiteral("SELECT * FROM pre_entradas WHERE %1 = ? LIMIT 1").arg(coluna), {valor});
  if (r.isEmpty()) return std::nullopt;
  PreEntradaModel p = PreEntradaModel::fromMap(r.first());
  p.itens = itensDe(*d, p.id);
  return p;
}

std::optional<PreEntradaModel> PreEntradaRepository::obterPorIdComItens(const QString& id) const {
  return carregar(QStringLiteral("id"), id);
}

std::optional<PreEntradaModel> PreEntradaRepository::obterPorChave(const QString& chave) const {
  // The access key is trimmed because surrounding blanks would make the exact comparison miss the
  // note.
  return carregar(QStringLiteral("chave_nfe"), chave.trimmed());
}

// Lists a company's notes with their items, newest first. The SQL and its arguments grow together,
// so each added condition must append its values in the same position.
QList<PreEntradaModel> PreEntradaRepository::listarPorEmpresa(const QString& empresaId, const QString& status,
                                                              const QString& busca, int limit) const {
  QString sql = QStringLiteral("SELECT * FROM pre_entradas WHERE empresa_id = ?");
  QVariantList args{empresaId};
  if (!status.isEmpty() && status != QLatin1String("TODOS")) {
    sql += QStringLiteral(" AND status = ?");
    args << status;
  }
  const QString b = busca.trimmed();
  if (!b.isEmpty()) {
    const auto d = db();
    const BuscaDeNota::Condicao nota = BuscaDeNota::condicao(
        *d, b, {QStringLiteral("chave_nfe"), QStringLiteral("numero_nfe"), QStringLiteral("serie")});
    // The three alternatives sit in their own parentheses; without them the OR would escape the
    // company and status conditions and bring in other companies' notes.
    sql += QStringLiteral(" AND (%1 OR %2 OR %3)")
               .arg(nota.sql, TextoDobradoSql::contem(*d, QStringLiteral("fornecedor_razao_social")),
                    TextoDobradoSql::contem(*d, QStringLiteral("fornecedor_nome_fantasia")));
    // The order follows the placeholders: first the values of the key, number and serial
    // condition, then the search text once for each supplier name column.
    args << nota.args << TextoDobradoSql::contendo(b) << TextoDobradoSql::contendo(b);
  }
  sql += QStringLiteral(" ORDER BY criado_em DESC, id DESC LIMIT ?");
  // Zero or a negative limit becomes 50, so a caller cannot ask for an unlimited list.
  args << (limit > 0 ? limit : 50);
  auto d = db();
  QList<PreEntradaModel> out;
  for (const DbRow& r : d->rawQuery(sql, args)) {
    PreEntradaModel p = PreEntradaModel::fromMap(r);
    // One more query per note: a page of 50 notes costs 51 queries, which matters when raising the
    // limit.
    p.itens = itensDe(*d, p.id);
    out << p;
  }
  return out;
}

// Looks up many access keys at once. A key without a note is simply absent from the map, so
// callers must test for it and not expect a default status.
QMap<QString, StatusPreEntrada> PreEntradaRepository::obterMapaStatusEntradaPorChaves(const QStringList& chaves) const {
  QMap<QString, StatusPreEntrada> out;
  // Without this, the query would end in an empty IN () list.
  if (chaves.isEmpty()) return out;
  QStringList marcas;
  QVariantList args;
  // Adds one placeholder per key, so three keys produce IN (?,?,?). Keys are used as received,
  // without the trimming done in obterPorChave.
  for (const QString& c : chaves) {
    marcas << QStringLiteral("?");
    args << c;
  }
  for (const DbRow& r :
       db()->rawQuery(QStringLiteral("SELECT chave_nfe, status FROM pre_entradas WHERE chave_nfe IN (") +
                          marcas.join(QLatin1Char(',')) + QLatin1Char(')'),
                      args)) {
    const QString chave = r.value(QStringLiteral("chave_nfe")).toString();
    if (!chave.isEmpty()) out.insert(chave, StatusPreEntradaTexto::deDb(r.value(QStringLiteral("status"))));
  }
  return out;
}

QMap<QString, int> PreEntradaRepository::obterContadoresKpi(const QString& empresaId) const {
  // Each pair holds a group name and the stored status texts it collects. The comparison is on raw
  // text, so a status stored under another name has to be listed here to be counted in a group.
  static const QList<QPair<QString, QStringList>> grupos{
      {QStringLiteral("AGUARDANDO_MERCADORIA"),
       {QStringLiteral("AGUARDANDO_MERCADORIA"), QStringLiteral("IMPORTADA"), QStringLiteral("RECEBIDA")}},
      {QStringLiteral("AGUARDANDO_CONFERENCIA"), {QStringLiteral("AGUARDANDO_CONFERENCIA")}},
      {QStringLiteral("EM_CONFERENCIA"), {QStringLiteral("EM_CONFERENCIA")}},
      {QStringLiteral("CONFERENCIA_COM_DIVERGENCIA"), {QStringLiteral("CONFERENCIA_COM_DIVERGENCIA")}},
      {QStringLiteral("AGUARDANDO_CLASSIFICACAO"),
       {QStringLiteral("AGUARDANDO_CLASSIFICACAO"), QStringLiteral("EM_CLASSIFICACAO"),
        QStringLiteral("COM_PENDENCIAS")}},
      {QStringLiteral("PRONTA_PARA_ENTRADA"),
       {QStringLiteral("PRONTA_PARA_ENTRADA"), QStringLiteral("CLASSIFICADA"), QStringLiteral("AGUARDANDO_APROVACAO")}},
      {QStringLiteral("ENTRADA_CONCLUIDA"),
       {QStringLiteral("ENTRADA_CONCLUIDA"), QStringLiteral("ENTRADA_PARCIAL"), QStringLiteral("PROCESSADA")}},
  };
  QMap<QString, int> out;
  // Seeding with zero guarantees that every group is in the result, even for a company without
  // notes.
  for (const auto& g : grupos) out.insert(g.first, 0);
  int todos = 0;
  for (const DbRow& r : db()->rawQuery(
           QStringLiteral("SELECT status, COUNT(*) AS n FROM pre_entradas WHERE empresa_id = ? GROUP BY status"),
           {empresaId})) {
    const QString texto = r.value(QStringLiteral("status")).toString();
    const int n = r.value(QStringLiteral("n")).toInt();
    todos += n;
    for (const auto& g : grupos)
      if (g.second.contains(texto)) out[g.first] += n;
  }
  out.insert(QStringLiteral("TODOS"), todos);
  return out;
}

// Newest first, with the id deciding between rows of the same timestamp. The rows are returned as
// plain maps, in the form substituirDivergencias accepts back.
QList<QVariantMap> PreEntradaRepository::obterDivergencias(const QString& id) const {
  return db()->rawQuery(QStringLiteral("SELECT * FROM entrada_processo_divergencias WHERE processo_id = ? "
                                       "ORDER BY criado_em DESC, id DESC"),
                        {id});
}

// Saves a note and its items by upsert, so saving the same ids again updates them. Items stored
// earlier but absent from pre.itens are not removed.
void PreEntradaRepository::salvarPreEntradaCompleta(const PreEntradaModel& pre,
                                                    const std::function<void(DatabaseExecutor&)>& depois) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // The note is written and queued before its items, so the parent comes first in both the table
    // and the outbox.
    tx.insert(kPePre, pre.toMap(), ConflictAlgorithm::Upsert);
    ComprasOutbox::enfileirar(tx, outbox_, kPePre, pre.id, QStringLiteral("INSERT"));
    for (const PreEntradaItemModel& item : pre.itens) {
      QVariantMap linha = item.toMap();
      // The parent id is forced to this note's id, whatever the item model carried, so that
      // itensDe will find the item.
      linha.insert(QStringLiteral("pre_entrada_id"), pre.id);
      tx.insert(kPeItens, linha, ConflictAlgorithm::Upsert);
      ComprasOutbox::enfileirar(tx, outbox_, kPeItens, item.id, QStringLiteral("INSERT"));
    }
    // The caller's extra writes run last and on the same transaction, when the note and items are
    // already in place to be referred to.
    if (depois) depois(tx);
  });
}

// Derives the classification status from the supplier and the items as stored. It must be called
// after those writes, within the same transaction, or it would judge the old data.
void PreEntradaRepository::recalcularStatus(DatabaseExecutor& tx, OutboxPort& outbox, const QString& id) {
  const DbRows r =
      tx.rawQuery(QStringLiteral("SELECT status, fornecedor_id FROM pre_entradas WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return;
  const QString lido = r.first().value(QStringLiteral("status")).toString();
  const StatusPreEntrada atual = StatusPreEntradaTexto::deDb(lido);
  // Only the four classification states are recalculated. A note still in conference or already
  // entered returns here untouched and unqueued, so editing an item cannot pull it back.
  switch (atual) {
    case StatusPreEntrada::aguardandoClassificacao:
    case StatusPreEntrada::emClassificacao:
    case StatusPreEntrada::aguardandoAprovacao:
    case StatusPreEntrada::prontaParaEntrada:
      break;
    default:
      return;
  }
  const QList<PreEntradaItemModel> itens = itensDe(tx, id);
  bool todosOk = true, algumVinculado = false;
  for (const auto& i : itens) {
    if (i.statusItem != StatusPreEntradaItem::ok) todosOk = false;
    if (i.temProdutoVinculado()) algumVinculado = true;
  }
  const QString fornecedor = r.first().value(QStringLiteral("fornecedor_id")).toString();
  // Without a supplier the result is emClassificacao, even if all items are ok. With one, 3 of 3
  // items ok gives prontaParaEntrada, 1 of 3 linked gives emClassificacao, and none linked, or no
  // items at all, leaves aguardandoClassificacao.
  StatusPreEntrada novo = StatusPreEntrada::aguardandoClassificacao;
  if (fornecedor.isEmpty())
    novo = StatusPreEntrada::emClassificacao;
  else if (todosOk && !itens.isEmpty())
    novo = StatusPreEntrada::prontaParaEntrada;
  else if (algumVinculado)
    novo = StatusPreEntrada::emClassificacao;
  // lido is the raw stored text, not the enum converted back, because the conditional update
  // compares it with the column. If the status comes out the same, only atualizado_em is written.
  peMover(tx, id, lido, StatusPreEntradaTexto::paraDb(novo), {{QStringLiteral("atualizado_em"), peAgoraIso()}},
          peOndeEsta(lido));
  enfileirar(tx, outbox, kPePre, id);
}

// A batch of one, so a single edit gets the same conflict check and status recalculation.
// novo.preEntradaId must name the right note, as that is the one recalculated.
void PreEntradaRepository::atualizarItem(const PreEntradaItemModel& lido, const PreEntradaItemModel& novo) const {
  atualizarItensEmLote({lido}, {novo}, novo.preEntradaId);
}

// Saves edited items against the copies the form had read. The lists are matched by position, not
// by id, so lidos and novos must be in the same order.
void PreEntradaRepository::atualizarItensEmLote(const QList<PreEntradaItemModel>& lidos,
                                                const QList<PreEntradaItemModel>& novos, const QString& id) const {
  // Checked before the transaction opens; the loop indexes both lists by k and would run past the
  // end of a shorter lidos.
  if (lidos.size() != novos.size()) throw AppException(QStringLiteral("Itens da classificação incompletos."));
  db()->transaction([&](DatabaseTransaction& tx) {
    for (qsizetype k = 0; k < novos.size(); ++k) {
      const PreEntradaItemModel& item = novos.at(k);
      // over the item as the form read it: an item another terminal linked or unlinked meanwhile
      // is not rewritten from the older copy
      const QString de = StatusPreEntradaItemTexto::paraDb(lidos.at(k).statusItem);
      const QString para = StatusPreEntradaItemTexto::paraDb(item.statusItem);
      // Keeping the status is always accepted, since editing other fields is not a move; a refusal
      // from the table counts only when de and para differ.
      if (const auto r = MovimentosStatus::recusa(kPeItens, QStringLiteral("status_item"), de, para); r && de != para)
        throw AppException(*r);
      QVariantMap linha = item.toMap();
      // id selects the row in the condition below and is therefore left out of the columns to set.
      linha.remove(QStringLiteral("id"));
      // Exactly one row must match both the id and the status the form saw. Zero means the item is
      // gone or its status changed elsewhere, and the exception leaves the transaction before the
      // remaining items are written.
      if (tx.update(kPeItens, linha, QStringLiteral("id = ? AND status_item = ?"), {item.id, de}) != 1)
        throw AppException(QStringLiteral("O item %1 desta nota mudou em outro terminal. Abra a classificação "
                                          "novamente.")
                               .arg(item.numeroItem));
      enfileirar(tx, outbox_, kPeItens, item.id);
    }
    // Runs once, after the loop, so the note's status reflects the whole batch and not a
    // half-applied state.
    recalcularStatus(tx, outbox_, id);
  });
}

// Writes all five supplier columns every time: an argument left empty by the caller clears its
// column to NULL and does not keep the old value.
void PreEntradaRepository::atualizarFornecedor(const QString& id, const std::optional<QString>& fornecedorId,
                                               const std::optional<QString>& razaoSocial,
                                               const std::optional<QString>& nomeFantasia,
                                               const std::optional<QString>& cnpjCpf,
                                               const std::optional<QString>& ie) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET fornecedor_id = ?, fornecedor_razao_social = ?, "
                                "fornecedor_nome_fantasia = ?, fornecedor_cnpj_cpf = ?, fornecedor_ie = ?, "
                                "atualizado_em = ? WHERE id = ?"),
                 {peOuNulo(fornecedorId), peOuNulo(razaoSocial), peOuNulo(nomeFantasia), peOuNulo(cnpjCpf),
                  peOuNulo(ie), peAgoraIso(), id});
    // Queued here as well because recalcularStatus returns without queuing when the note is
    // outside the classification states, and the supplier change must still be sent.
    enfileirar(tx, outbox_, kPePre, id);
    recalcularStatus(tx, outbox_, id);
  });
}

// Changes the fiscal status only if it still equals de. Returns false, with nothing queued, when
// the note is missing or already has another value; callers decide what that means.
bool PreEntradaRepository::atualizarSituacaoFiscal(const QString& id, const QString& de, const QString& para) const {
  bool escrita = false;
  db()->transaction([&](DatabaseTransaction& tx) {
    escrita = tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = ?, atualizado_em = ? "
                                          "WHERE id = ? AND status_fiscal_nfe = ?"),
                           {para, peAgoraIso(), id, de}) > 0;
    if (escrita) enfileirar(tx, outbox_, kPePre, id);
  });
  return escrita;
}

// Replaces both the expected date and the remarks; a missing or invalid date is stored as NULL, so
// passing none erases an earlier forecast.
void PreEntradaRepository::atualizarPrevisaoChegada(const std::optional<QDateTime>& data,
                                                    const std::optional<QString>& observacoes,
                                                    const QString& id) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET data_previsao_chegada = ?, observacoes_chegada = ?, "
                                "atualizado_em = ? WHERE id = ?"),
                 {data && data->isValid() ? QVariant(DateFormatter::toIsoString(*data)) : QVariant(),
                  peOuNulo(observacoes), peAgoraIso(), id});
    enfileirar(tx, outbox_, kPePre, id);
  });
}

// Records the goods' arrival and starts the conference in the same step, so no separate call to
// iniciarConferencia is needed. The person who received the goods is also entered as the checker's
// name.
void PreEntradaRepository::registrarChegada(const QString& id, const QDateTime& dataChegada, int volumes,
                                            const QString& condicaoCarga, const QString& responsavel,
                                            const std::optional<QString>& observacoes) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = peAgoraIso();
    // Read inside the transaction and then used both as the condition of the move and in the
    // refusal text, so the user sees the state that actually blocked the arrival.
    const QString lido = peStatusGuardado(tx, id);
    // A note already in EM_CONFERENCIA is accepted: peMover then overwrites the arrival data
    // without consulting the moves table.
    peMover(tx, id, lido, QStringLiteral("EM_CONFERENCIA"),
            {{QStringLiteral("data_chegada"), DateFormatter::toIsoString(dataChegada)},
             {QStringLiteral("volumes_recebidos"), volumes},
             {QStringLiteral("condicao_carga"), condicaoCarga},
             {QStringLiteral("responsavel_chegada"), responsavel},
             {QStringLiteral("conferente_nome"), responsavel},
             {QStringLiteral("observacoes_chegada"), peOuNulo(observacoes)},
             {QStringLiteral("conferencia_iniciada_em"), agora},
             {QStringLiteral("atualizado_em"), agora}},
            QStringLiteral("A chegada desta nota não pode mais ser registrada. ") + peOndeEsta(lido));
    enfileirar(tx, outbox_, kPePre, id);
  });
}

// Puts the note in conference without touching the arrival data.
void PreEntradaRepository::iniciarConferencia(const QString& id, const std::optional<QString>& conferenteId,
                                              const std::optional<QString>& conferenteNome) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = peAgoraIso();
    QVariantMap outros{{QStringLiteral("conferencia_iniciada_em"), agora}, {QStringLiteral("atualizado_em"), agora}};
    // The checker's columns are written only when given, so a name set by registrarChegada
    // survives a call without one. gravarConferencia differs: there a missing value clears the
    // column.
    if (conferenteId) outros.insert(QStringLiteral("conferente_id"), *conferenteId);
    if (conferenteNome) outros.insert(QStringLiteral("conferente_nome"), *conferenteNome);
    const QString lido = peStatusGuardado(tx, id);
    peMover(tx, id, lido, QStringLiteral("EM_CONFERENCIA"), outros,
            QStringLiteral("A conferência desta nota não pode mais ser iniciada. ") + peOndeEsta(lido));
    enfileirar(tx, outbox_, kPePre, id);
  });
}

// Saves a count, partial or final, in the caller's transaction. The note is checked and moved
// first, then the items are written, so a refused move leaves the counted quantities as they were.
void PreEntradaRepository::gravarConferencia(DatabaseExecutor& tx, const QString& id,
                                             const QList<PreEntradaItemModel>& itens,
                                             const std::optional<QString>& conferenteId,
                                             const std::optional<QString>& conferenteNome, bool concluir,
                                             bool temDivergencia, const std::optional<StatusPreEntrada>& vista) const {
  const QString agora = peAgoraIso();
  // the note's state first, on the row held: a count saved from a screen opened before the note
  // left the conference writes nothing
  const QString lido = peStatusGuardado(tx, id);
  // nor one read before another terminal closed it: from a divergence a new close is a recount,
  // which only a terminal that saw the divergence makes
  if (vista && StatusPreEntradaTexto::deDb(lido) != *vista) throw AppException(kPeMudou);
  // temDivergencia matters only when closing: a partial save stays in EM_CONFERENCIA whatever it
  // says, while a close leads to CONFERENCIA_COM_DIVERGENCIA or AGUARDANDO_CLASSIFICACAO.
  const QString para = !concluir        ? QStringLiteral("EM_CONFERENCIA")
                       : temDivergencia ? QStringLiteral("CONFERENCIA_COM_DIVERGENCIA")
                                        : QStringLiteral("AGUARDANDO_CLASSIFICACAO");
  QVariantMap outros{{QStringLiteral("conferente_id"), peOuNulo(conferenteId)},
                     {QStringLiteral("conferente_nome"), peOuNulo(conferenteNome)},
                     {QStringLiteral("atualizado_em"), agora}};
  // Exactly one of the two timestamps is written per call, so closing does not disturb the
  // recorded start.
  outros.insert(concluir ? QStringLiteral("conferencia_concluida_em") : QStringLiteral("conferencia_iniciada_em"),
                agora);
  const bool naConferencia =
      lido == QLatin1String("EM_CONFERENCIA") ||
      MovimentosStatus::permitido(kPePre, QStringLiteral("status"), lido, QStringLiteral("EM_CONFERENCIA"));
  // Needed in addition to the check in peMover, which lets an unchanged status through: a note in
  // AGUARDANDO_CLASSIFICACAO closed again without divergences would have equal de and para. Here
  // it must be in conference or still be allowed to return to it.
  if (!naConferencia)
    throw AppException(QStringLiteral("A conferência desta nota já foi encerrada em outro terminal e não pode mais ser "
                                      "gravada. ") +
                       peOndeEsta(lido) + QStringLiteral(" Abra-a novamente."));
  peMover(tx, id, lido, para, outros,
          QStringLiteral("A conferência desta nota não pode ser gravada. ") + peOndeEsta(lido));
  // Only the counting columns are written; product links and status_item stay as they are. The
  // items carry no condition of their own, since the move above already settled whether this save
  // is valid.
  for (const PreEntradaItemModel& i : itens) {
    if (tx.rawUpdate(
            QStringLiteral("UPDATE pre_entrada_itens SET quantidade_fisica = ?, quantidade_avaria = ?, lote = ?, "
                           "data_validade = ?, lotes_detalhe_json = ?, atualizado_em = ? WHERE id = ?"),
            {i.quantidadeFisica, i.quantidadeAvaria, peOuNulo(i.lote),
             i.dataValidade && i.dataValidade->isValid() ? QVariant(DateFormatter::toIsoString(*i.dataValidade))
                                                         : QVariant(),
             peOuNulo(i.lotesDetalheJson), agora, i.id}) > 0)
      enfileirar(tx, outbox_, kPeItens, i.id);
  }
  // Queued once, after the items, and also on a partial save, because the checker and timestamps
  // changed even when the status did not.
  enfileirar(tx, outbox_, kPePre, id);
}

// Opens the transaction for a count that brings no divergence list. It passes no vista, so the
// comparison with the state the screen had seen is skipped.
void PreEntradaRepository::salvarConferenciaFisica(const QString& id, const QList<PreEntradaItemModel>& itens,
                                                   const std::optional<QString>& conferenteId,
                                                   const std::optional<QString>& conferenteNome, bool concluir,
                                                   bool temDivergencia) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    gravarConferencia(tx, id, itens, conferenteId, conferenteNome, concluir, temDivergencia);
  });
}

// A partial save: with concluir false the note remains in conference and can be saved again.
void PreEntradaRepository::salvarProgressoConferencia(const QString& id, const QList<PreEntradaItemModel>& itens,
                                                      const std::optional<QString>& conferenteId,
                                                      const std::optional<QString>& conferenteNome) const {
  salvarConferenciaFisica(id, itens, conferenteId, conferenteNome, false);
}

// Replaces a note's whole set of divergences. Callers must pass the complete list, since anything
// left out is deleted, and an empty list removes them all.
void PreEntradaRepository::substituirDivergencias(DatabaseExecutor& tx, const QString& id,
                                                  const QList<QVariantMap>& divergencias) const {
  // Deletions are queued while the old rows can still be read, because the outbox call receives
  // each complete row; after the DELETE there would be nothing left to pass.
  for (const DbRow& antiga :
       tx.rawQuery(QStringLiteral("SELECT * FROM entrada_processo_divergencias WHERE processo_id = ?"), {id}))
    ComprasOutbox::enfileirarExclusao(tx, outbox_, kPeDivergencias, antiga);
  tx.rawDelete(QStringLiteral("DELETE FROM entrada_processo_divergencias WHERE processo_id = ?"), {id});
  for (const QVariantMap& d : divergencias) {
    // Works on a copy so that processo_id can be set to this note. Each map must bring its own id,
    // which becomes the key of the outbox row.
    QVariantMap linha = d;
    linha.insert(QStringLiteral("processo_id"), id);
    tx.insert(kPeDivergencias, linha);
    ComprasOutbox::enfileirar(tx, outbox_, kPeDivergencias, linha.value(QStringLiteral("id")).toString(),
                              QStringLiteral("INSERT"));
  }
}

// Replaces the list alone and leaves the note's status as it is; closing with divergences goes
// through concluirConferenciaComDivergencias.
void PreEntradaRepository::salvarDivergencias(const QString& id, const QList<QVariantMap>& divergencias) const {
  db()->transaction([&](DatabaseTransaction& tx) { substituirDivergencias(tx, id, divergencias); });
}

// Closes the conference and stores its divergences in one transaction, so the status and the list
// that justifies it change together. vista, when given, is the state the user's screen had loaded.
void PreEntradaRepository::concluirConferenciaComDivergencias(const QString& id,
                                                              const QList<PreEntradaItemModel>& itens,
                                                              const std::optional<QString>& conferenteId,
                                                              const std::optional<QString>& conferenteNome,
                                                              const QList<QVariantMap>& divergencias,
                                                              const std::optional<StatusPreEntrada>& vista) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // the note's move holds its row before its divergences are replaced
    gravarConferencia(tx, id, itens, conferenteId, conferenteNome, true, !divergencias.isEmpty(), vista);
    // An empty list closes the note towards classification and leaves divergences from an earlier
    // count in the table.
    if (!divergencias.isEmpty()) substituirDivergencias(tx, id, divergencias);
  });
}

// Returns false only when the divergence does not exist; one already approved, or in a state that
// does not allow approval, raises an exception instead.
bool PreEntradaRepository::aprovarDivergencia(const QString& divergenciaId, const QString& aprovador,
                                              const QString& justificativa) const {
  return db()->transaction(
      [&](DatabaseTransaction& tx) { return aprovarNaTransacao(tx, divergenciaId, aprovador, justificativa); });
}

// Approves a list in a single transaction, for one approver and one justification.
void PreEntradaRepository::aprovarDivergencias(const QStringList& ids, const QString& aprovador,
                                               const QString& justificativa) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // A missing id is turned into an exception here, so the transaction does not finish with only
    // part of the list approved. An id listed twice also fails, as its second pass finds the
    // status APROVADA.
    for (const QString& id : ids)
      if (!aprovarNaTransacao(tx, id, aprovador, justificativa))
        throw AppException(QStringLiteral("Uma das divergências não existe mais. Abra a lista novamente."));
  });
}

// Common body of the single and batch approvals; it opens no transaction of its own, which is what
// allows several approvals to share one.
bool PreEntradaRepository::aprovarNaTransacao(DatabaseExecutor& tx, const QString& divergenciaId,
                                              const QString& aprovador, const QString& justificativa) const {
  {
    const QString agora = peAgoraIso();
    const DbRows lida =
        tx.rawQuery(QStringLiteral("SELECT status FROM entrada_processo_divergencias WHERE id = ?"), {divergenciaId});
    if (lida.isEmpty()) return false;
    // approved once: a second approval (another terminal, a list opened before) is refused
    const QString de = lida.first().value(QStringLiteral("status")).toString();
    // Tested before the moves table so that a repeated approval gets this specific message and not
    // the general refusal.
    if (de == QLatin1String("APROVADA"))
      throw AppException(QStringLiteral("Esta divergência já foi aprovada em outro terminal. Abra a lista novamente."));
    if (const auto r =
            MovimentosStatus::recusa(kPeDivergencias, QStringLiteral("status"), de, QStringLiteral("APROVADA")))
      throw AppException(*r);
    // The status read above is the condition of the write, so an approval made in between by
    // another terminal ends in the message below, not in a second approval.
    MovimentosStatus::mover(
        tx, kPeDivergencias, QStringLiteral("status"), divergenciaId, de, QStringLiteral("APROVADA"),
        {{QStringLiteral("responsavel_aprovacao"), aprovador}, {QStringLiteral("aprovado_em"), agora}},
        QStringLiteral("Esta divergência mudou em outro terminal. Abra a lista novamente."));
    enfileirar(tx, outbox_, kPeDivergencias, divergenciaId);
    // Read for the audit details; the move set only the status, approver and approval time, so
    // type and financial impact are still the recorded ones.
    const DbRows d = tx.rawQuery(
        QStringLiteral("SELECT processo_id, tipo, impacto_financeiro_centavos FROM entrada_processo_divergencias "
                       "WHERE id = ?"),
        {divergenciaId});
    AuditEventOptions o;
    // The event is given this transaction's executor, which ties it to the approval it describes.
    o.executor = &tx;
    o.modulo = QStringLiteral("Compras");
    o.entidadeId = divergenciaId;
    // The justification goes only into the audit event, here and in the details below; the
    // divergence row receives just the approver and the time.
    o.motivo = justificativa.trimmed();
    o.autorizadorNome = aprovador;
    // If the second read finds nothing, the empty row gives invalid values in the details and the
    // event is still recorded.
    const DbRow linha = d.isEmpty() ? DbRow{} : d.first();
    o.detalhes = AuditDetails{
        {QStringLiteral("pre_entrada_id"), linha.value(QStringLiteral("processo_id"))},
        {QStringLiteral("tipo"), linha.value(QStringLiteral("tipo"))},
        {QStringLiteral("impacto_financeiro_centavos"), linha.value(QStringLiteral("impacto_financeiro_centavos"))},
        {QStringLiteral("aprovador"), aprovador},
        {QStringLiteral("justificativa"), justificativa.trimmed()}};
    AuditService::instance().recordEvent(AuditAction::approve, kPeDivergencias,
                                         QStringLiteral("entrada_divergencia.aprovada"), o);
    return true;
  }
}
