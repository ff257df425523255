/*
 * Builds the listings of fiscal documents, stores incoming batches, and carries what cancellation
 * and correction events say over to the notes and purchase imports they concern. A saved event
 * goes through aplicarEvento at once; a note that arrives after its cancellation is marked while
 * it is being saved, and an import made later is brought up to date by reaplicarEventos. The write
 * methods put the outbox entry in the same transaction as the row. Keys from outside mostly pass
 * through ddChave first, so that different spellings of one key meet the same rows.
 */
#include "repositories/dfe_document_repository.h"

#include <QXmlStreamReader>

#include "core/utils/date_formatter.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/identidade/chave_acesso.h"
#include "core/utils/document_normalizer.h"
#include "repositories/busca_de_nota.h"
#include "repositories/compras_outbox.h"
#include "repositories/outbox_port.h"

namespace {

// These are stored column values as well as comparison constants: they are bound into the queries
// below, so a change here would stop matching the rows already saved.
const QString kDdEvento = QStringLiteral("EVENTO");
const QString kDdCancelada = QStringLiteral("CANCELADA");

// Text that cannot be read as an access key comes back trimmed, not empty, so it can still match a
// row holding the same text. Callers take only an empty result as having no key.
QString ddChave(const QString& texto) {
  const std::optional<ChaveAcesso> k = ChaveAcesso::ler(texto);
  return k ? k->texto() : texto.trimmed();
}

// The type, correction and time of an event as the XML the authority sent holds them.
void ddLerEvento(DfeDocumentoModel& d) {
  // Fills the model in place. Malformed or empty XML ends the loop without an error, and whatever
  // was read before that point stays.
  QXmlStreamReader x(d.xmlOriginal);
  while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
    if (!x.isStartElement()) continue;
    const QStringView nome = x.name();
    // The first non-empty value wins, and one already in the model is kept: an element of the same
    // name further down the XML does not replace it.
    if (nome == QLatin1String("tpEvento") && d.tipoEvento.isEmpty())
      d.tipoEvento = x.readElementText().trimmed();
    else if (nome == QLatin1String("xCorrecao") && d.textoEvento.isEmpty())
      d.textoEvento = x.readElementText().trimmed();
  }
}

// The correction as the shop reads it; a summary of the event (resEvento) carries no text.
QString ddLinhaDaCorrecao(const DfeDocumentoModel& evento) {
  // The resulting line is also what aplicarEvento searches for in an import's notes to avoid
  // writing a letter twice. With another wording or date format, letters already written would no
  // longer be recognised and would be appended again.
  const QString quando =
      evento.dataEmissao ? evento.dataEmissao->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("sem data");
  if (evento.textoEvento.isEmpty()) return QStringLiteral("Carta de correção do emitente (%1)").arg(quando);
  // Both values go in through one arg call, so a %1 typed inside the letter's own text is left as
  // it is.
  return QStringLiteral("Carta de correção do emitente (%1): %2").arg(quando, evento.textoEvento);
}

}  // namespace

DfeDocumentRepository::DfeDocumentRepository(OutboxPort& outbox) : outbox_(outbox) {}
DfeDocumentRepository::DfeDocumentRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Resolved on each call and not in the constructor, so a repository built without a database uses
// the one the helper holds at that moment.
std::shared_ptr<Database> DfeDocumentRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Conditions and arguments grow side by side. The placeholders are positional, so each block must
// append its arguments in the order its question marks appear, and blocks cannot be reordered on
// one side only.
QList<DfeDocumentoModel> DfeDocumentRepository::listarDocumentos(const Filtro& f) const {
  // an event is its note's (applied to it when saved), never a note of its own
  QStringList condicoes{QStringLiteral("empresa_id = ?"), QStringLiteral("tipo_documento <> 'EVENTO'")};
  QVariantList args{f.empresaId};
  if (!f.ambiente.isEmpty()) {
    condicoes << QStringLiteral("ambiente = ?");
    args << f.ambiente;
  }
  if (f.situacaoFiscal && *f.situacaoFiscal != SituacaoFiscalNfe::naoIdentificada) {
    condicoes << QStringLiteral("situacao_fiscal = ?");
    args << DfeTextos::situacao(*f.situacaoFiscal);
  }
  const Database& d = *db();
  const QString esc = QLatin1String(TextoDobradoSql::kEscape);
  if (const BuscaDeNota::Condicao busca = BuscaDeNota::condicao(
          d, f.buscaChaveOuNumero,
          {QStringLiteral("chave_acesso"), QStringLiteral("numero_nfe"), QStringLiteral("serie")});
      !busca.sql.isEmpty()) {
    condicoes << busca.sql;
    args << busca.args;
  }
  // The name is compared folded on both sides: the column through coluna, the typed text through
  // contendo. Blank text adds no condition.
  if (const QString b = f.buscaEmitente.trimmed(); !b.isEmpty()) {
    const QString emitente = TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(nome_emitente, '')"));
    const QString nome = TextoDobradoSql::contendo(b);
    // a CNPJ is searched in its canonical characters, letters kept
    const QString documento = DocumentNormalizer::documentCharacters(b);
    // Only text with a digit is also tried as a CNPJ: "padaria" searches the name alone, "loja 24"
    // searches the name or the document. Without this check the letters of a plain name would be
    // run against the CNPJ column too.
    bool temDigito = false;
    for (QChar c : documento) temDigito = temDigito || c.isDigit();
    if (temDigito) {
      condicoes << QStringLiteral("(%1 LIKE ?%2 OR cnpj_emitente LIKE ?)").arg(emitente, esc);
      args << nome << QLatin1Char('%') + documento + QLatin1Char('%');
    } else {
      condicoes << QStringLiteral("%1 LIKE ?%2").arg(emitente, esc);
      args << nome;
    }
  }
  if (f.chavesFiltradas) {
    // An absent list means no restriction, while an empty one must match nothing. Leaving the
    // condition out would list every document, and an IN with no values is not portable SQL, hence
    // the condition that is never true.
    if (f.chavesFiltradas->isEmpty()) {
      condicoes << QStringLiteral("1 = 0");
    } else {
      QStringList marcas;
      // The keys are bound as they come, without ddChave, so they match only when given in the
      // form the table stores.
      for (const QString& c : *f.chavesFiltradas) {
        marcas << QStringLiteral("?");
        args << c;
      }
      condicoes << QStringLiteral("chave_acesso IN (") + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
    }
  }
  // These two go last because LIMIT and OFFSET close the statement. A limit of zero or less
  // becomes 1000, and a negative offset becomes 0.
  args << (f.limit > 0 ? f.limit : 1000) << (f.offset > 0 ? f.offset : 0);
  QList<DfeDocumentoModel> out;
  for (const DbRow& r :
       db()->rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE ") + condicoes.join(QStringLiteral(" AND ")) +
                          QStringLiteral(" ORDER BY data_emissao DESC, nsu DESC LIMIT ? OFFSET ?"),
                      args))
    out << DfeDocumentoModel::fromMap(r);
  return out;
}

QList<DfeDocumentoModel> DfeDocumentRepository::listarPorEmpresa(const QString& empresaId,
                                                                 const QString& ambiente) const {
  // The remaining Filtro defaults hold, so this returns the first 1000 documents at most, and an
  // empty environment brings both.
  Filtro f;
  f.empresaId = empresaId;
  f.ambiente = ambiente;
  return listarDocumentos(f);
}

void DfeDocumentRepository::registrarNovaTentativa(const QString& id, const QString& motivo) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // The status in the WHERE makes this a no-op for a document that has meanwhile left the error
    // state or does not exist: zero rows changed, and nothing goes to the outbox.
    if (tx.rawUpdate(QStringLiteral("UPDATE dfe_documento SET motivo_erro = ?, atualizado_em = ? WHERE id = ? AND "
                                    "status_processamento = 'ERRO_PROCESSAMENTO'"),
                     {motivo, DateFormatter::toIsoString(QDateTime::currentDateTime()), id}) == 0)
      return;
    // Read again after the update, so the outbox carries the whole row with the new reason and
    // time.
    const DbRow gravada = tx.rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE id = ?"), {id}).value(0);
    outbox_.adicionarOutbox(tx, QStringLiteral("dfe_documento"), id, QStringLiteral("UPDATE"), gravada, 1);
  });
}

int DfeDocumentRepository::salvarLoteIdempotente(const QList<DfeDocumentoModel>& documentos) const {
  if (documentos.isEmpty()) return 0;
  return db()->transaction([&](DatabaseTransaction& tx) {
    int n = 0;
    // The batch is handled in order, and the lookups run on the same transaction, so each document
    // sees the rows written by those before it. A cancellation followed by its note in one batch
    // therefore leaves the note cancelled.
    for (const DfeDocumentoModel& d : documentos) {
      QVariantMap linha = d.toMap();
      const QVariant empresa = linha.value(QStringLiteral("empresa_id"));
      const QVariant ambiente = linha.value(QStringLiteral("ambiente"));
      // a document sent again (same NSU, or the same key in the same schema) is the stored one:
      // it keeps its id, so what links to it (a pre-entry) and the copies elsewhere stay one row
      DbRows existente = tx.rawQuery(
          QStringLiteral("SELECT * FROM dfe_documento WHERE empresa_id = ? AND ambiente = ? AND nsu = ? LIMIT 1"),
          {empresa, ambiente, linha.value(QStringLiteral("nsu"))});
      const QString chave = linha.value(QStringLiteral("chave_acesso")).toString();
      // Events part from notes twice below: they do not take a cancellation from another event,
      // and they are not matched by key and schema, which would merge two letters of one note into
      // one row.
      const bool evento = d.tipoDocumento == kDdEvento;
      // a note whose cancellation came first is cancelled whatever its summary still says
      if (!evento && !chave.isEmpty() &&
          !tx.rawQuery(QStringLiteral("SELECT id FROM dfe_documento WHERE chave_acesso = ? AND tipo_documento = ? AND "
                                      "situacao_fiscal = ? LIMIT 1"),
                       {ddChave(chave), kDdEvento, kDdCancelada})
               .isEmpty())
        linha.insert(QStringLiteral("situacao_fiscal"), kDdCancelada);
      // one note has several events: an event is known by its NSU only
      if (existente.isEmpty() && !chave.isEmpty() && !evento)
        existente = tx.rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE empresa_id = ? AND ambiente = ? AND "
                                               "chave_acesso = ? AND schema = ? LIMIT 1"),
                                {empresa, ambiente, chave, linha.value(QStringLiteral("schema"))});
      if (existente.isEmpty()) {
        tx.insert(QStringLiteral("dfe_documento"), linha);
        outbox_.adicionarOutbox(tx, QStringLiteral("dfe_documento"), linha.value(QStringLiteral("id")).toString(),
                                QStringLiteral("INSERT"), linha, 1);
        ++n;
        // The type and text are used as the caller's model holds them; the XML is not read here,
        // unlike in reaplicarEventos. An event with an empty tipoEvento is stored but changes no
        // note.
        if (evento) aplicarEvento(tx, d);
        continue;
      }
      // A match on the NSU wins over one on key and schema, since the second lookup runs only when
      // the first finds nothing.
      const DbRow& antes = existente.first();
      const QString id = antes.value(QStringLiteral("id")).toString();
      linha.insert(QStringLiteral("id"), id);
      linha.insert(QStringLiteral("recebido_em"), antes.value(QStringLiteral("recebido_em")));
      // the same content in the same state: nothing to write or send again
      const auto igual = [&](const char* c) {
        // Compared as text, so a null and an empty string count as equal, as do a number and its
        // text form.
        return antes.value(QString::fromLatin1(c)).toString() == linha.value(QString::fromLatin1(c)).toString();
      };
      // linha may have been turned to CANCELADA above, so a cancellation alone is enough to force
      // the write even when the XML is the same. An unchanged event stops here too and is not
      // applied again.
      if (igual("xml_hash") && igual("status_processamento") && igual("nsu") && igual("situacao_fiscal")) continue;
      // Applying a stored event a second time adds nothing where it already took effect: cancelled
      // rows are filtered out, and a letter already in the notes is skipped.
      if (evento) aplicarEvento(tx, d);
      linha.remove(QStringLiteral("id"));
      tx.update(QStringLiteral("dfe_documento"), linha, QStringLiteral("id = ?"), {id});
      // The stored row is queued, not linha, so the id removed above is back and the version is
      // the one in the table.
      const DbRow gravada = tx.rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE id = ?"), {id}).value(0);
      outbox_.adicionarOutbox(tx, QStringLiteral("dfe_documento"), id, QStringLiteral("UPDATE"), gravada,
                              OutboxPort::versaoDaLinha(gravada));
      ++n;
    }
    // Counts the batch's own documents inserted or updated; the notes and imports that an event
    // changed along the way are not added.
    return n;
  });
}

// Works on the caller's transaction, so an event and its effects are written together. Rows are
// chosen by key alone, whatever their company or environment, and event types other than the two
// handled below change nothing.
void DfeDocumentRepository::aplicarEvento(DatabaseExecutor& tx, const DfeDocumentoModel& evento) const {
  const QString chave = ddChave(evento.chaveAcesso.value_or(QString()));
  if (chave.isEmpty()) return;
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  if (evento.tipoEvento == QLatin1String(DfeEventos::kCancelamento)) {
    // the note's rows, and its imports whatever they reached: one not entered meets the gate's
    // refusal, one entered shows what stock and payables came from
    for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id FROM dfe_documento WHERE chave_acesso = ? AND "
                                                     "tipo_documento <> ? AND situacao_fiscal <> ?"),
                                      {chave, kDdEvento, kDdCancelada})) {
      // Rows are updated one at a time because each needs its own outbox entry, queued after its
      // update so that it holds the new situation.
      const QString id = r.value(QStringLiteral("id")).toString();
      tx.rawUpdate(QStringLiteral("UPDATE dfe_documento SET situacao_fiscal = ?, atualizado_em = ? WHERE id = ?"),
                   {kDdCancelada, agora, id});
      const DbRow gravada = tx.rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE id = ?"), {id}).value(0);
      outbox_.adicionarOutbox(tx, QStringLiteral("dfe_documento"), id, QStringLiteral("UPDATE"), gravada,
                              OutboxPort::versaoDaLinha(gravada));
    }
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT id FROM pre_entradas WHERE chave_nfe = ? AND status_fiscal_nfe <> ?"),
                     {chave, kDdCancelada})) {
      const QString id = r.value(QStringLiteral("id")).toString();
      tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = ?, atualizado_em = ? WHERE id = ?"),
                   {kDdCancelada, agora, id});
      ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pre_entradas"), id, QStringLiteral("UPDATE"));
    }
    return;
  }
  // A letter without text, as a summary gives, writes nothing on the imports; it shows up only
  // through correcoesDasNotas.
  if (evento.tipoEvento == QLatin1String(DfeEventos::kCartaCorrecao) && !evento.textoEvento.isEmpty()) {
    const QString linha = ddLinhaDaCorrecao(evento);
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT id, observacoes FROM pre_entradas WHERE chave_nfe = ?"), {chave})) {
      const QString antes = r.value(QStringLiteral("observacoes")).toString();
      // Keeps a replayed event from repeating its line, and also from moving the update time or
      // queuing the import again.
      if (antes.contains(linha)) continue;
      const QString id = r.value(QStringLiteral("id")).toString();
      // Earlier notes are kept: an import holding "Entregar cedo" gets the letter as a second
      // line, an empty one gets the letter alone.
      tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET observacoes = ?, atualizado_em = ? WHERE id = ?"),
                   {antes.isEmpty() ? linha : antes + QLatin1Char('\n') + linha, agora, id});
      ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pre_entradas"), id, QStringLiteral("UPDATE"));
    }
  }
}

void DfeDocumentRepository::reaplicarEventos(DatabaseExecutor& tx, const QString& chave) const {
  const QString k = ddChave(chave);
  if (k.isEmpty()) return;
  for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE chave_acesso = ? AND "
                                                   "tipo_documento = ? ORDER BY nsu"),
                                    {k, kDdEvento})) {
    // The row's model may lack the event's type and text, which aplicarEvento depends on, so they
    // are filled from the stored XML first.
    DfeDocumentoModel e = DfeDocumentoModel::fromMap(r);
    ddLerEvento(e);
    aplicarEvento(tx, e);
  }
}

SituacaoFiscalNfe DfeDocumentRepository::situacaoNaSefaz(const QString& empresaId, const QString& chave) const {
  const QString k = ddChave(chave);
  if (k.isEmpty()) return SituacaoFiscalNfe::naoIdentificada;
  Database& d = *db();
  // Gathers every situation that the document rows and the imports give for the key, in no order
  // of importance; the choice is made at the end.
  QList<SituacaoFiscalNfe> ditas;
  for (const DbRow& r :
       d.rawQuery(QStringLiteral("SELECT situacao_fiscal FROM dfe_documento WHERE chave_acesso = ? AND empresa_id = ?"),
                  {k, empresaId}))
    ditas << DfeTextos::situacaoDe(r.value(QStringLiteral("situacao_fiscal")).toString());
  for (const DbRow& r :
       d.rawQuery(QStringLiteral("SELECT status_fiscal_nfe FROM pre_entradas WHERE chave_nfe = ? AND empresa_id = ?"),
                  {k, empresaId}))
    ditas << DfeTextos::situacaoDe(r.value(QStringLiteral("status_fiscal_nfe")).toString());
  // The order of this list is the precedence. With one row saying autorizada and an import saying
  // cancelada, the answer is cancelada; a row with any other situation does not count.
  for (SituacaoFiscalNfe s : {SituacaoFiscalNfe::cancelada, SituacaoFiscalNfe::denegada, SituacaoFiscalNfe::autorizada})
    if (ditas.contains(s)) return s;
  return SituacaoFiscalNfe::naoIdentificada;
}

QHash<QString, QString> DfeDocumentRepository::correcoesDasNotas(const QString& empresaId,
                                                                 const QStringList& chaves) const {
  QHash<QString, QString> out;
  // The highest NSU accepted so far for each key, needed because the query returns the events in
  // no set order.
  QHash<QString, qint64> nsuDaCorrecao;
  // Keys asked for in two spellings are queried once. The result is keyed by the ddChave form, so
  // the caller must look it up by that form.
  QStringList pedidas;
  for (const QString& c : chaves)
    if (const QString k = ddChave(c); !k.isEmpty() && !pedidas.contains(k)) pedidas << k;
  // in pieces: a page of notes may grow past what one statement's list holds
  constexpr qsizetype kPedaco = 200;
  // With 450 keys the pieces are 200, 200 and 50, as mid stops at the end of the list; with none
  // the loop does not run and the result is empty.
  for (qsizetype i = 0; i < pedidas.size(); i += kPedaco) {
    const QStringList parte = pedidas.mid(i, kPedaco);
    // Company and type come first because their placeholders precede the key list.
    QVariantList args{empresaId, kDdEvento};
    QStringList marcas;
    for (const QString& k : parte) {
      args << k;
      marcas << QStringLiteral("?");
    }
    for (const DbRow& r :
         db()->rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE empresa_id = ? AND tipo_documento = ? AND "
                                       "chave_acesso IN (%1)")
                            .arg(marcas.join(QStringLiteral(", "))),
                        args)) {
      DfeDocumentoModel e = DfeDocumentoModel::fromMap(r);
      ddLerEvento(e);
      // The query selects events of every type, so cancellations are dropped here, once the XML
      // has given the type.
      if (e.tipoEvento != QLatin1String(DfeEventos::kCartaCorrecao) || !e.chaveAcesso) continue;
      // a later letter replaces the earlier ones: the highest NSU is the one in force
      const QString k = ddChave(*e.chaveAcesso);
      // Compared as numbers: after NSU 15, NSU 9 is skipped, while as text "9" would have won. An
      // NSU that is not a number counts as 0.
      if (nsuDaCorrecao.contains(k) && nsuDaCorrecao.value(k) > e.nsu.toLongLong()) continue;
      nsuDaCorrecao.insert(k, e.nsu.toLongLong());
      out.insert(k, ddLinhaDaCorrecao(e));
    }
  }
  return out;
}
