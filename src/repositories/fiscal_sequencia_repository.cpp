/*
 * Hands out the fiscal numbers of each company, environment, model and series, and keeps the
 * series those numbers come from. A row of `fiscal_sequencia` holds the last number used;
 * `reservarProximoNumero` raises it and writes a `fiscal_reserva_numero` row in one transaction,
 * and that reservation stays RESERVADO until it is marked used or cancelled. Registration,
 * adjustment, blocking and transfer change the same series rows and write their audit entry inside
 * the same transaction. Environment, model and series are normalised at the public methods, so the
 * helpers in the anonymous namespace expect them in that form. Series lookups compare normalised
 * text, because a stored series may be spelled differently from the one asked for.
 */
#include "repositories/fiscal_sequencia_repository.h"

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"

#include <QDateTime>

namespace {

// Stands in for a blank company id in `garantirSequenciasPadrao` and `listarSequenciasPorEmpresa`.
// Series may therefore be stored under it, and the listing can later move them to a real company.
const QString kEmpresaPlaceholderSeq = QStringLiteral("empresa-principal");
// Stored in the allocation type. An exclusive series is checked against its terminal when a number
// is reserved, while a shared one skips that check.
const QString kExclusivaSeq = QStringLiteral("EXCLUSIVA_TERMINAL");
const QString kCompartilhadaSeq = QStringLiteral("COMPARTILHADA");
// `marcarReservaUtilizada` spells this status out inside its SQL, so a change here must be made
// there too, or reservations would stop being marked as used.
const QString kReservadoSeq = QStringLiteral("RESERVADO");

// Local time as ISO text with milliseconds and no offset. Text of this shape sorts in time order,
// which the listing by `reservado_em` relies on.
QString agoraLocalSeq() { return QDateTime::currentDateTime().toString(Qt::ISODateWithMs); }

// Used by the default-series and listing methods; the others take the company id exactly as the
// caller gives it.
QString empresaOuPadraoSeq(const QString& empresaId) {
  const QString e = empresaId.trimmed();
  return e.isEmpty() ? kEmpresaPlaceholderSeq : e;
}

// Absent, empty and blank all become the same empty text, so callers need a single `isEmpty()`
// test.
QString textoOuVazioSeq(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }

// An invalid QVariant is bound as SQL NULL. This matters where a query tells NULL from text, such
// as `filial_id IS NULL` in the listing or the COALESCE in `marcarReservaUtilizada`.
QVariant textoOuNuloSeq(const QString& v) { return v.isEmpty() ? QVariant() : QVariant(v); }

// The company's series that answers for `serie`: stored as typed ("01") or normalised
// ("1"). Where both exist, the one further on, so that no number either handed out comes back.
std::optional<DbRow> buscarSequenciaSeq(DatabaseExecutor& ex, const QString& empresaId, const QString& ambiente,
                                        const QString& modelo, const QString& serie) {
  // The series is left out of the WHERE clause on purpose: SQL would compare the text as stored
  // and miss "01" when "1" is asked for. The loop below compares normalised forms instead, so
  // `serie` must arrive already normalised.
  const DbRows rows =
      ex.rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE empresa_id = ? AND ambiente = ? AND modelo = ?"),
                  {empresaId, ambiente, modelo});
  std::optional<DbRow> melhor;
  for (const DbRow& r : rows) {
    const QString guardada = r.value(QStringLiteral("serie")).toString();
    if (FiscalSequenciaModel::normalizarSerie(guardada) != serie) continue;
    if (!melhor) {
      melhor = r;
      continue;
    }
    const qint64 atual = melhor->value(QStringLiteral("ultimo_numero")).toLongLong();
    const qint64 este = r.value(QStringLiteral("ultimo_numero")).toLongLong();
    // The higher counter wins, and a tie goes to the row spelled in normalised form. With "01" at
    // 120 and "1" at 95 the answer is "01", so the next number is 121 and not 96, which "01" may
    // have issued already. With both at 0 the answer is "1".
    if (este > atual || (este == atual && guardada == serie)) melhor = r;
  }
  return melhor;
}

// Builds the row in memory and writes nothing. It leaves the counter at the model's default, so a
// caller that needs another starting number has to set it in the map before the insert.
FiscalSequenciaModel novaSequenciaSeq(const QString& empresaId, const QString& ambiente, const QString& modelo,
                                      const QString& serie, const QString& filialId, const QString& terminalId,
                                      const QString& tipoAlocacao, const QString& observacao) {
  FiscalSequenciaModel nova;
  nova.id = UuidUtil::v7();
  nova.empresaId = empresaId;
  nova.ambiente = ambiente;
  nova.modelo = modelo;
  nova.serie = serie;
  // An explicit allocation wins. A blank one follows the model: "65" becomes exclusive to a
  // terminal, anything else becomes shared.
  nova.tipoAlocacao = !tipoAlocacao.trimmed().isEmpty() ? tipoAlocacao.trimmed()
                      : modelo == QLatin1String("65")   ? kExclusivaSeq
                                                        : kCompartilhadaSeq;
  // Blank ids are left unset rather than stored as empty text. An exclusive series with no
  // terminal can then be claimed by the first terminal that reserves a number on it.
  if (!filialId.trimmed().isEmpty()) nova.filialId = filialId.trimmed();
  if (!terminalId.trimmed().isEmpty()) nova.terminalId = terminalId.trimmed();
  if (!observacao.isEmpty()) nova.observacao = observacao;
  const QDateTime agora = QDateTime::currentDateTime();
  nova.criadoEm = agora;
  nova.atualizadoEm = agora;
  return nova;
}

// Finds the series or creates it, and tells which of the two happened. On an existing series the
// branch, terminal, allocation and note arguments are ignored, so calling it again changes
// nothing.
FiscalSequenciaRepository::SequenciaObtida obterOuCriarSeq(DatabaseExecutor& ex, const QString& empresaId,
                                                           const QString& ambiente, const QString& modelo,
                                                           const QString& serie, const QString& filialId,
                                                           const QString& terminalId, const QString& tipoAlocacao,
                                                           const QString& observacao) {
  if (auto linha = buscarSequenciaSeq(ex, empresaId, ambiente, modelo, serie))
    return {FiscalSequenciaModel::fromMap(*linha), false};
  const FiscalSequenciaModel nova =
      novaSequenciaSeq(empresaId, ambiente, modelo, serie, filialId, terminalId, tipoAlocacao, observacao);
  // a series created meanwhile by another terminal wins: the insert is skipped
  ex.insert(QStringLiteral("fiscal_sequencia"), nova.toMap(), ConflictAlgorithm::Ignore);
  // Read again because the insert may have been skipped in favour of another terminal's row.
  // Returning `nova` directly could hand the caller an id that is not in the table.
  const auto linha = buscarSequenciaSeq(ex, empresaId, ambiente, modelo, serie);
  if (!linha) {
    throw AppException(QStringLiteral("Falha ao obter sequência fiscal para a empresa %1.").arg(empresaId));
  }
  auto s = FiscalSequenciaModel::fromMap(*linha);
  // The ids match only if this call's own insert took effect. If another terminal's row won, its
  // id differs and the caller is told that nothing was created.
  return {s, s.id == nova.id};
}

// The voided ranges of the series, as (first, last).
QList<std::pair<qint64, qint64>> faixasInutilizadasSeq(DatabaseExecutor& ex, const QString& empresaId,
                                                       const QString& ambiente, const QString& modelo,
                                                       const QString& serie) {
  // A database without the voiding table yields no ranges, so numbering goes on as if nothing had
  // been voided. As in the series lookup, the series is compared in normalised form after the
  // query.
  QList<std::pair<qint64, qint64>> r;
  if (!ex.hasTable(QStringLiteral("fiscal_inutilizacao"))) return r;
  const DbRows rows = ex.rawQuery(
      QStringLiteral("SELECT serie, numero_inicial, numero_final FROM fiscal_inutilizacao WHERE empresa_id = ? AND "
                     "ambiente = ? AND modelo = ?"),
      {empresaId, ambiente, modelo});
  for (const DbRow& row : rows)
    if (FiscalSequenciaModel::normalizarSerie(row.value(QStringLiteral("serie")).toString()) == serie)
      r.append({row.value(QStringLiteral("numero_inicial")).toLongLong(),
                row.value(QStringLiteral("numero_final")).toLongLong()});
  return r;
}

// `numero`, or the first number after the voided ranges that hold it (ranges may chain).
qint64 alemDasInutilizadasSeq(DatabaseExecutor& ex, const QString& empresaId, const QString& ambiente,
                              const QString& modelo, const QString& serie, qint64 numero) {
  // The ranges come in no particular order, so the passes repeat until one of them moves nothing.
  // Take number 5 with ranges (8, 10) and (5, 7): the first pass goes to 8, the second to 11, and
  // the third changes nothing and ends the loop. Each move strictly raises the number, which is
  // why the loop terminates.
  const auto faixas = faixasInutilizadasSeq(ex, empresaId, ambiente, modelo, serie);
  for (bool moveu = true; moveu;) {
    moveu = false;
    for (const auto& [ini, fim] : faixas)
      if (numero >= ini && numero <= fim) {
        // Both ends belong to the range, so the first free candidate is the one after `fim`.
        numero = fim + 1;
        moveu = true;
      }
  }
  return numero;
}

}  // namespace

// With no database injected, `db()` falls back to the process-wide one at each call.
FiscalSequenciaRepository::FiscalSequenciaRepository() = default;
FiscalSequenciaRepository::FiscalSequenciaRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}
FiscalSequenciaRepository::~FiscalSequenciaRepository() = default;

// The way in for the methods that are not handed an executor. It makes sure the fiscal tables
// exist before returning, so their queries can name those tables without checking first. Methods
// that receive an executor skip this and rely on their caller, except the `obterOuCriarSequencia`
// overload, which does the check itself.
std::shared_ptr<Database> FiscalSequenciaRepository::db() const {
  auto d = db_ ? db_ : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*d);
  return d;
}

FiscalSequenciaRepository::SequenciaObtida FiscalSequenciaRepository::obterOuCriarSequencia(
    const QString& ambiente, const QString& empresaId, const QString& modelo, const QString& serie,
    const QString& filialId, const QString& terminalId, const QString& tipoAlocacao, const QString& observacao) {
  return obterOuCriarSeq(*db(), empresaId, FiscalSequenciaModel::normalizarAmbiente(ambiente), modelo.trimmed(),
                         FiscalSequenciaModel::normalizarSerie(serie), filialId, terminalId, tipoAlocacao, observacao);
}

// For callers that already hold an executor, such as an open transaction, so that the series is
// created within it. No terminal is passed on: a new model "65" series starts exclusive but
// without an owner, and `reservarProximoNumero` ties it to the first terminal that uses it.
FiscalSequenciaRepository::SequenciaObtida FiscalSequenciaRepository::obterOuCriarSequencia(DatabaseExecutor& executor,
                                                                                            const QString& ambiente,
                                                                                            const QString& empresaId,
                                                                                            const QString& modelo,
                                                                                            const QString& serie) {
  DatabaseMigrations::garantirEstruturaFiscal(executor);
  return obterOuCriarSeq(executor, empresaId, FiscalSequenciaModel::normalizarAmbiente(ambiente), modelo.trimmed(),
                         FiscalSequenciaModel::normalizarSerie(serie), {}, {}, {}, {});
}

// Registers a series by hand and refuses one that already exists, unlike `obterOuCriarSequencia`,
// which would return it. `ultimoNumero` is the last number already used, so 350 makes 351 the
// first candidate and 0 starts at 1.
FiscalSequenciaModel FiscalSequenciaRepository::cadastrarSequencia(const QString& ambienteDado,
                                                                   const QString& empresaId, const QString& modeloDado,
                                                                   const QString& serieDada, const QString& filialId,
                                                                   const QString& terminalId,
                                                                   const QString& tipoAlocacao, qint64 ultimoNumero) {
  const QString ambiente = FiscalSequenciaModel::normalizarAmbiente(ambienteDado);
  const QString modelo = modeloDado.trimmed();
  const QString serie = FiscalSequenciaModel::normalizarSerie(serieDada);
  const QString nomeModelo = modelo == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
  const QString ambienteTexto =
      ambiente == QLatin1String("PRODUCAO") ? QStringLiteral("Produção") : QStringLiteral("Homologação");
  // Checked after normalising, so a series of nothing but spaces has to be refused here or by the
  // normalisation, before the database is opened.
  if (serie.isEmpty()) throw AppException(QStringLiteral("Informe a série."));
  if (ultimoNumero < 0) throw AppException(QStringLiteral("O número fiscal não pode ser negativo."));
  const QString alocacao = tipoAlocacao.trimmed().isEmpty()
                               ? (modelo == QLatin1String("65") ? kExclusivaSeq : kCompartilhadaSeq)
                               : tipoAlocacao.trimmed();
  // The allocation is resolved first, so a blank one on model "65" also demands a terminal.
  // Without this check the series would belong to whichever terminal happened to issue first.
  if (alocacao == kExclusivaSeq && terminalId.trimmed().isEmpty())
    throw AppException(QStringLiteral("Selecione o terminal autorizado: a série %1 (%2) é exclusiva de um terminal.")
                           .arg(serie, nomeModelo));
  // The duplicate check, the insert, the audit entry and the read-back share one transaction, so a
  // failure in a later step is not meant to leave a series without its audit trail.
  return db()->transaction([&](DatabaseTransaction& tx) {
    if (buscarSequenciaSeq(tx, empresaId, ambiente, modelo, serie))
      throw AppException(QStringLiteral("A série %1 da %2 já está cadastrada no ambiente de %3.")
                             .arg(serie, nomeModelo, ambienteTexto));
    const FiscalSequenciaModel nova =
        novaSequenciaSeq(empresaId, ambiente, modelo, serie, filialId, terminalId, alocacao, {});
    // The starting number goes in through the map because `novaSequenciaSeq` does not take one.
    // The insert has no Ignore, so a conflicting row raises an error instead of being passed over
    // in silence.
    QVariantMap linha = nova.toMap();
    linha.insert(QStringLiteral("ultimo_numero"), ultimoNumero);
    tx.insert(QStringLiteral("fiscal_sequencia"), linha);
    // A series starting at 0 skips no number and leaves no adjustment entry. Any higher start is a
    // jump in the numbering, recorded with the same event code that `ajustarNumeroInicial` uses.
    if (ultimoNumero > 0) {
      FiscalAuditOptions o;
      o.entidadeTipo = QStringLiteral("fiscal_sequencia");
      o.entidadeId = nova.id;
      FiscalAuditService::instance().registrar(
          tx, QStringLiteral("NUMERACAO_FISCAL"),
          QStringLiteral("Ajuste de numeração do Modelo %1 Série %2 (%3): de 0 para %4. Justificativa: %5")
              .arg(modelo, serie, ambiente)
              .arg(ultimoNumero)
              .arg(QStringLiteral("Configuração inicial cadastrada manualmente pelo administrador.")),
          empresaId, QStringLiteral("AJUSTE_NUMERO_INICIAL"), QStringLiteral("SUCESSO"), o);
    }
    // The row is read back so the caller gets what the database holds, including the counter that
    // was set in the map and not in `nova`.
    const DbRows lida = tx.rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE id = ?"), {nova.id});
    if (lida.isEmpty()) throw AppException(QStringLiteral("A série %1 não foi gravada.").arg(serie));
    return FiscalSequenciaModel::fromMap(lida.first());
  });
}

// Stops a number from being issued on a series that a terminal with a separate database already
// uses. The counters of two databases cannot see each other, so no lock or transaction here could
// prevent the same number from coming out twice. Without the table there is nothing to compare and
// the call returns.
void FiscalSequenciaRepository::recusarSerieDeOutroTerminal(DatabaseExecutor& ex, const QString& empresaId,
                                                            const QString& ambiente, const QString& modelo,
                                                            const QString& serie, const QString& terminalId) {
  if (!ex.hasTable(QStringLiteral("fiscal_series_outros_terminais"))) return;
  const DbRows outro = ex.rawQuery(
      QStringLiteral("SELECT terminal_id, ultimo_numero FROM fiscal_series_outros_terminais WHERE empresa_id = ? AND "
                     "ambiente = ? AND modelo = ? AND serie = ? AND terminal_id <> ? ORDER BY terminal_id LIMIT 1"),
      {empresaId, ambiente, modelo, serie, terminalId});
  if (outro.isEmpty()) return;
  const QString id = outro.first().value(QStringLiteral("terminal_id")).toString();
  // The id is the fallback name: the message still identifies the terminal when the computers
  // table, its row or its name is absent. `value(0)` on an empty result gives an empty row, so no
  // separate size check is needed.
  QString nome = id;
  if (ex.hasTable(QStringLiteral("loja_computadores"))) {
    const QString n = ex.rawQuery(QStringLiteral("SELECT nome FROM loja_computadores WHERE id = ? LIMIT 1"), {id})
                          .value(0)
                          .value(QStringLiteral("nome"))
                          .toString()
                          .trimmed();
    if (!n.isEmpty()) nome = n;
  }
  throw AppException(
      QStringLiteral("A série %1 do modelo %2 já é usada pelo terminal \"%3\" (até o número %4), que emite em outro "
                     "banco de dados: dois terminais na mesma série dariam o mesmo número a notas diferentes. Dê a "
                     "cada terminal a sua própria série na tela de Numeração Fiscal ou no cadastro do terminal e "
                     "emita de novo.")
          .arg(serie, modelo, nome)
          .arg(outro.first().value(QStringLiteral("ultimo_numero")).toLongLong()),
      QStringLiteral("SERIE_DE_OUTRO_TERMINAL"));
}

// Returns the marker text kept in `configuracoes`, or empty when there is none. The text is not a
// mere flag: the refusal message shows it as the list of the other terminals.
QString FiscalSequenciaRepository::serieNfceADefinir(DatabaseExecutor& ex) {
  return ex
      .rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ? LIMIT 1"),
                {QString::fromLatin1(kChaveSerieNfceADefinir)})
      .value(0)
      .value(QStringLiteral("valor"))
      .toString()
      .trimmed();
}

// Removing the marker is what lets NFC-e numbers be reserved again. Deleting a marker that is not
// there is harmless, and running on the caller's executor ties the removal to the change that
// settled the series.
void FiscalSequenciaRepository::serieNfceDefinida(DatabaseExecutor& ex) {
  ex.rawDelete(QStringLiteral("DELETE FROM configuracoes WHERE chave = ?"),
               {QString::fromLatin1(kChaveSerieNfceADefinir)});
}

// Holds back model "65" alone; other models pass even while the marker exists.
void FiscalSequenciaRepository::recusarSerieNfceADefinir(DatabaseExecutor& ex, const QString& modelo) {
  if (modelo != QLatin1String("65")) return;
  const QString outros = serieNfceADefinir(ex);
  if (outros.isEmpty()) return;
  throw AppException(
      QStringLiteral("Este terminal foi vinculado a uma empresa que já tem outros terminais (%1), que também começam "
                     "na série 1 da NFC-e: dois terminais na mesma série dariam o mesmo número a notas diferentes. "
                     "Antes da primeira emissão, defina no cadastro deste terminal uma série da NFC-e que nenhum "
                     "outro terminal use.")
          .arg(outros),
      QStringLiteral("SERIE_NFCE_A_DEFINIR"));
}

// Gives out the next number and records who holds it. The refusals come first, then the increment,
// the checks on the row, the jump over voided ranges and the reservation. Checks that fail after
// the increment throw, so the method depends on the transaction being undone when its callback
// throws; otherwise a refused request would use up a number.
qint64 FiscalSequenciaRepository::reservarProximoNumero(const QString& empresaId, const QString& ambienteDado,
                                                        const QString& modeloDado, const QString& serieDada,
                                                        const std::optional<QString>& filialId,
                                                        const std::optional<QString>& terminalId,
                                                        const std::optional<QString>& vendaId) {
  const QString ambiente = FiscalSequenciaModel::normalizarAmbiente(ambienteDado);
  const QString modelo = modeloDado.trimmed();
  const QString serie = FiscalSequenciaModel::normalizarSerie(serieDada);
  const QString filial = textoOuVazioSeq(filialId);
  const QString terminal = textoOuVazioSeq(terminalId);
  return db()->transaction([&](DatabaseTransaction& tx) -> qint64 {
    // These two refusals come before any write, so a terminal whose series is unsettled or taken
    // elsewhere neither creates a series nor moves a counter.
    recusarSerieNfceADefinir(tx, modelo);
    recusarSerieDeOutroTerminal(tx, empresaId, ambiente, modelo, serie, terminal);
    const QString agora = agoraLocalSeq();
    // This first read serves only to find the row's id or learn that there is none. Its counter is
    // not used, since another terminal may raise it before the update below takes the lock.
    const auto existente = buscarSequenciaSeq(tx, empresaId, ambiente, modelo, serie);
    if (!existente) {
      // a series created meanwhile by another terminal wins: the insert is skipped
      tx.insert(QStringLiteral("fiscal_sequencia"),
                // a shared series is nobody's: only an exclusive one starts with its terminal
                novaSequenciaSeq(empresaId, ambiente, modelo, serie, filial,
                                 modelo == QLatin1String("65") ? terminal : QString(), {}, {})
                    .toMap(),
                ConflictAlgorithm::Ignore);
    }
    // The increment comes before the row is read: its row lock makes a second terminal wait
    // for this commit, and the row then reads as this transaction left it on every engine
    // (a series another terminal has just created included).
    const QString sqlIncremento = QStringLiteral(
        "UPDATE fiscal_sequencia SET ultimo_numero = ultimo_numero + 1, atualizado_em = ? WHERE %1 AND bloqueado = 0");
    // Matching the series as exact text works here because this branch has just inserted it in
    // normalised form, or lost to a row with the same key.
    const QString porChave = QStringLiteral("empresa_id = ? AND ambiente = ? AND modelo = ? AND serie = ?");
    DbRows rows;
    // An existing row is addressed by id since its series may be stored as "01" while `serie` is
    // "1"; the key condition would then match nothing.
    if (existente) {
      const QString id = existente->value(QStringLiteral("id")).toString();
      tx.rawUpdate(sqlIncremento.arg(QStringLiteral("id = ?")), {agora, id});
      rows = tx.rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE id = ? LIMIT 1"), {id});
    } else {
      tx.rawUpdate(sqlIncremento.arg(porChave), {agora, empresaId, ambiente, modelo, serie});
      rows =
          tx.rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE ") + porChave + QStringLiteral(" LIMIT 1"),
                      {empresaId, ambiente, modelo, serie});
    }
    // Reached when the insert was skipped and no row answers to the exact key either. Throwing is
    // better than issuing a number that no counter stands behind.
    if (rows.isEmpty()) {
      throw AppException(QStringLiteral("Falha ao obter sequência fiscal para a empresa %1.").arg(empresaId));
    }
    const FiscalSequenciaModel s = FiscalSequenciaModel::fromMap(rows.first());
    // The increment carries `bloqueado = 0`, so a blocked series was not raised. The flag is
    // tested here, on the row read after the update, so that a block committed while this
    // transaction waited is also noticed.
    if (s.bloqueado) {
      throw AppException(QStringLiteral("A série %1 (Modelo %2) está BLOQUEADA para emissão no ambiente %3.")
                             .arg(serie, modelo, ambiente));
    }
    // Ownership applies to exclusive series and is compared only when the caller names its
    // terminal. A shared series goes straight on, whatever terminal its row mentions.
    if (s.isExclusivaTerminal() && !terminal.isEmpty()) {
      const QString dono = textoOuVazioSeq(s.terminalId);
      if (!dono.isEmpty() && dono != terminal) {
        throw AppException(
            QStringLiteral(
                "A série %1 (Modelo %2) é EXCLUSIVA de outro terminal e não pode ser emitida por este caixa.")
                .arg(serie, modelo));
      }
      // An exclusive series without an owner goes to the first terminal that reserves on it, and
      // from then on the check above turns other named terminals away. The row is still held by
      // the increment, so two terminals cannot both claim it.
      if (dono.isEmpty()) {
        tx.rawUpdate(QStringLiteral("UPDATE fiscal_sequencia SET terminal_id = ?, filial_id = ? WHERE id = ?"),
                     {terminal, textoOuNuloSeq(filial), s.id});
      }
    }
    // The counter as already raised: with 41 stored before the call, this is 42, the number to
    // hand out and not the one before it.
    qint64 numero = s.ultimoNumero;
    // a voided number is never handed out: the counter moves past every range that holds it
    if (const qint64 alem = alemDasInutilizadasSeq(tx, empresaId, ambiente, modelo, serie, numero); alem != numero) {
      // If 42 falls in a voided range 42 to 45, the number becomes 46 and the counter must follow.
      // Left at 42, it would make the next call take 43 and land on 46 again. The `ultimo_numero <
      // ?` condition keeps this update from ever lowering the counter.
      numero = alem;
      tx.rawUpdate(QStringLiteral("UPDATE fiscal_sequencia SET ultimo_numero = ? WHERE id = ? AND ultimo_numero < ?"),
                   {numero, s.id, numero});
    }
    // `ConflictAlgorithm::None` is needed here, unlike in the series insert: a skipped row would
    // return a number with no reservation behind it, or one that already has a reservation of its
    // own. The series is stored normalised, which the later lookups by key depend on.
    tx.insert(QStringLiteral("fiscal_reserva_numero"),
              {{QStringLiteral("id"), UuidUtil::v7()},
               {QStringLiteral("empresa_id"), empresaId},
               {QStringLiteral("filial_id"), textoOuNuloSeq(filial)},
               {QStringLiteral("terminal_id"), textoOuNuloSeq(terminal)},
               {QStringLiteral("ambiente"), ambiente},
               {QStringLiteral("modelo"), modelo},
               {QStringLiteral("serie"), serie},
               {QStringLiteral("numero"), numero},
               {QStringLiteral("status"), kReservadoSeq},
               {QStringLiteral("venda_id"), textoOuNuloSeq(textoOuVazioSeq(vendaId))},
               {QStringLiteral("reservado_em"), agora}},
              ConflictAlgorithm::None);
    return numero;
  });
}

// Checks whether the range, both ends included, can be voided. The result is a ready message about
// the lowest number in use, or nothing when no document stands in the way. It looks at documents
// and not at reservations, so a number merely reserved does not count as used.
std::optional<QString> FiscalSequenciaRepository::numeroUsadoNaFaixa(DatabaseExecutor& ex, const QString& empresaId,
                                                                     const QString& ambienteDado,
                                                                     const QString& modeloDado,
                                                                     const QString& serieDada, qint64 inicial,
                                                                     qint64 final) {
  const QString ambiente = FiscalSequenciaModel::normalizarAmbiente(ambienteDado);
  const QString modelo = modeloDado.trimmed();
  const QString serie = FiscalSequenciaModel::normalizarSerie(serieDada);
  std::optional<std::pair<qint64, QString>> primeiro;
  // Keeps the lowest number seen, because the query sets no order. Documents 130 and 120, read in
  // that sequence, end with 120 in the message.
  const auto considerar = [&](qint64 numero, const QString& como) {
    if (!primeiro || numero < primeiro->first) primeiro = std::make_pair(numero, como);
  };
  const DbRows docs = ex.rawQuery(
      QStringLiteral("SELECT serie, numero, status_fiscal FROM fiscal_documento WHERE empresa_id = ? AND ambiente = ? "
                     "AND modelo = ? AND numero >= ? AND numero <= ?"),
      {empresaId, ambiente, modelo, inicial, final});
  for (const DbRow& d : docs) {
    if (FiscalSequenciaModel::normalizarSerie(d.value(QStringLiteral("serie")).toString()) != serie) continue;
    const StatusDocumentoFiscal st =
        StatusDocumentoFiscalTexto::fromString(d.value(QStringLiteral("status_fiscal")).toString());
    // a number the authority never held (rejected, refused before sending) is free to void
    if (!StatusDocumentoFiscalTexto::sefazPodeTerONumero(st)) continue;
    considerar(d.value(QStringLiteral("numero")).toLongLong(),
               QStringLiteral("pertence a um documento deste sistema (") + StatusDocumentoFiscalTexto::rotulo(st) +
                   QLatin1Char(')'));
  }
  if (!primeiro) return std::nullopt;
  // The last two texts go through a single `arg` call, which replaces both markers at once; a "%"
  // inside the series or the label is therefore not taken for another marker.
  return QStringLiteral("O número %1 da série %2 %3.").arg(primeiro->first).arg(serie, primeiro->second);
}

// The same check outside a transaction. A caller about to write on the strength of the answer can
// use the overload with an executor, so that check and write see the same state.
std::optional<QString> FiscalSequenciaRepository::numeroUsadoNaFaixa(const QString& empresaId, const QString& ambiente,
                                                                     const QString& modelo, const QString& serie,
                                                                     qint64 inicial, qint64 final) {
  return numeroUsadoNaFaixa(*db(), empresaId, ambiente, modelo, serie, inicial, final);
}

// Finds the number a sale already holds, so that a retry can use it instead of reserving another.
// The reservation must still be RESERVADO and have no document with its company, model, series and
// number. When a sale holds several, the lowest is returned.
std::optional<qint64> FiscalSequenciaRepository::reservaPendenteDaVenda(const QString& empresaId,
                                                                        const QString& ambienteDado,
                                                                        const QString& modeloDado,
                                                                        const QString& serieDada,
                                                                        const QString& vendaId) {
  const QString ambiente = FiscalSequenciaModel::normalizarAmbiente(ambienteDado);
  const QString modelo = modeloDado.trimmed();
  const QString serie = FiscalSequenciaModel::normalizarSerie(serieDada);
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT r.numero FROM fiscal_reserva_numero r WHERE r.empresa_id = ? AND r.ambiente = ? AND "
                     "r.modelo = ? AND r.serie = ? AND r.venda_id = ? AND r.status = ? AND NOT EXISTS (SELECT 1 FROM "
                     "fiscal_documento d WHERE d.empresa_id = r.empresa_id AND d.modelo = r.modelo AND "
                     "d.serie = r.serie AND d.numero = r.numero) ORDER BY r.numero ASC LIMIT 1"),
      {empresaId, ambiente, modelo, serie, vendaId, kReservadoSeq});
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().value(QStringLiteral("numero")).toLongLong();
}

// Creates series "1" of models "65" and "55" in both environments for the company, leaving
// existing series as they are. It can be run again at any time: `obterOuCriarSeq` returns what is
// there, and the terminal's own field is filled only while empty.
void FiscalSequenciaRepository::garantirSequenciasPadrao(const QString& empresaIdDado, const QString& filialIdDado,
                                                         const std::optional<QString>& terminalIdDado) {
  auto d = db();
  const QString empresaId = empresaOuPadraoSeq(empresaIdDado);
  QString filialId = filialIdDado.trimmed();
  // Without a given branch, the head office is preferred and then the oldest branch not deleted.
  // If the table is missing or empty, the id stays blank and the series are created without a
  // branch.
  if (filialId.isEmpty() && d->hasTable(QStringLiteral("filiais"))) {
    const DbRows r =
        d->rawQuery(QStringLiteral("SELECT id FROM filiais WHERE deletado_em IS NULL ORDER BY is_matriz "
                                   "DESC, criado_em ASC LIMIT 1"));
    if (!r.isEmpty()) filialId = r.first().value(QStringLiteral("id")).toString();
  }
  QString terminalId = textoOuVazioSeq(terminalIdDado);
  const bool temTerminais = d->hasTable(QStringLiteral("loja_computadores"));
  // Without a given terminal, the oldest active one is chosen, within the branch if one is known.
  // Finding none is accepted: the NFC-e series is then exclusive with no owner until a terminal
  // reserves a number on it.
  if (terminalId.isEmpty() && temTerminais) {
    QString sql = QStringLiteral("SELECT id FROM loja_computadores WHERE deletado_em IS NULL AND ativo = 1");
    QVariantList args;
    if (!filialId.isEmpty()) {
      sql += QStringLiteral(" AND filial_id = ?");
      args << filialId;
    }
    const DbRows r = d->rawQuery(sql + QStringLiteral(" ORDER BY criado_em ASC LIMIT 1"), args);
    if (!r.isEmpty()) terminalId = r.first().value(QStringLiteral("id")).toString();
  }
  for (const char* amb : {"HOMOLOGACAO", "PRODUCAO"}) {
    obterOuCriarSeq(*d, empresaId, QString::fromLatin1(amb), QStringLiteral("65"), QStringLiteral("1"), filialId,
                    terminalId, kExclusivaSeq, QStringLiteral("Série padrão 1 para NFC-e (Frente de Caixa)"));
  }
  // Model "55" gets no terminal, since a shared series has no owner to check.
  for (const char* amb : {"HOMOLOGACAO", "PRODUCAO"}) {
    obterOuCriarSeq(*d, empresaId, QString::fromLatin1(amb), QStringLiteral("55"), QStringLiteral("1"), filialId, {},
                    kCompartilhadaSeq, QStringLiteral("Série padrão 1 para NF-e (Faturamento DANFE)"));
  }
  // Copies the default series to the terminal's own record, but only where none is set, so a
  // series chosen earlier for that terminal is not overwritten.
  if (!terminalId.isEmpty() && temTerminais) {
    d->rawUpdate(QStringLiteral("UPDATE loja_computadores SET serie_nfce = '1', atualizado_em = ? WHERE id = ? AND "
                                "(serie_nfce IS NULL OR serie_nfce = '')"),
                 {agoraLocalSeq(), terminalId});
  }
}

// Lists the company's series, and creates or adopts them when the first query finds none, so this
// read can write. A given branch also brings the series tied to no branch. The environment filter
// applies only when its normalised text is not empty.
QList<FiscalSequenciaModel> FiscalSequenciaRepository::listarSequenciasPorEmpresa(
    const QString& empresaIdDado, const std::optional<QString>& ambienteDado,
    const std::optional<QString>& filialIdDado) {
  auto d = db();
  const QString empresaId = empresaOuPadraoSeq(empresaIdDado);
  const QString filialId = textoOuVazioSeq(filialIdDado);
  const QString ambiente = FiscalSequenciaModel::normalizarAmbiente(ambienteDado.value_or(QString()));
  QString where = QStringLiteral("empresa_id = ?");
  QVariantList args{empresaId};
  if (!filialId.isEmpty()) {
    where += QStringLiteral(" AND (filial_id = ? OR filial_id IS NULL)");
    args << filialId;
  }
  if (!ambiente.isEmpty()) {
    where += QStringLiteral(" AND ambiente = ?");
    args << ambiente;
  }
  // Run once before and once after the missing series are dealt with. Sharing the filter and its
  // arguments keeps the second list answering the same question as the first.
  auto consultar = [&] {
    return d->rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE ") + where +
                           QStringLiteral(" ORDER BY modelo ASC, serie ASC"),
                       args);
  };
  DbRows rows = consultar();
  if (rows.isEmpty()) {
    // the company's default series exist whoever lists them: the program's own
    const EscopoDeOperacao padroes = EscopoDeOperacao::sistema(QStringLiteral("séries padrão da empresa"));
    // An empty result has several causes, and the two counts tell them apart: the table has no
    // series at all, this company has none, or it has some that the filters left out. Each case is
    // handled differently below.
    const qint64 total = d->firstIntValue(QStringLiteral("SELECT COUNT(*) as total FROM fiscal_sequencia")).value_or(0);
    const qint64 daEmpresa =
        d->firstIntValue(QStringLiteral("SELECT COUNT(*) as total FROM fiscal_sequencia WHERE empresa_id = ?"),
                         {empresaId})
            .value_or(0);
    if (total == 0) {
      garantirSequenciasPadrao(empresaId, filialId, std::nullopt);
    } else if (daEmpresa == 0) {
      // Series written under a placeholder id before the company existed are this
      // company's; another company's series never are.
      const DbRows outras = d->rawQuery(QStringLiteral("SELECT DISTINCT empresa_id FROM fiscal_sequencia"));
      // Adoption is considered only when all the series in the table belong to a single other id.
      // With two or more ids there is no telling whose they are, so `outra` stays empty and the
      // company gets its own defaults.
      const QString outra =
          outras.size() == 1 ? outras.first().value(QStringLiteral("empresa_id")).toString() : QString();
      // An id present in `empresa` is a real company, and its series must stay with it. Where that
      // table does not exist, the id counts as not registered.
      const bool outraExiste =
          !outra.isEmpty() && d->hasTable(QStringLiteral("empresa")) &&
          d->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa WHERE id = ?"), {outra}).value_or(0) > 0;
      if (outras.size() == 1 && !outra.isEmpty() && !outraExiste) {
        // series left under a company that no longer exists are this one's, whoever lists them
        const int movidas = d->rawUpdate(
            QStringLiteral("UPDATE fiscal_sequencia SET empresa_id = ? WHERE empresa_id = ?"), {empresaId, outra});
        Log::info(QStringLiteral("[FiscalSequenciaRepository] %1 série(s) de \"%2\" atribuída(s) à empresa %3.")
                      .arg(movidas)
                      .arg(outra, empresaId));
      } else {
        // Other companies' series stay untouched and this one starts with its own. Moving them
        // would carry another company's counters along and leave it without numbering.
        garantirSequenciasPadrao(empresaId, filialId, std::nullopt);
      }
    } else if (!ambiente.isEmpty()) {
      // The company has series, but none passed the filters. If it has them only in PRODUCAO and
      // HOMOLOGACAO is asked for, the two defaults of HOMOLOGACAO are created. A series that
      // exists under another branch is kept as it is, so the list can still come back empty.
      obterOuCriarSeq(*d, empresaId, ambiente, QStringLiteral("65"), QStringLiteral("1"), filialId, {}, kExclusivaSeq,
                      {});
      obterOuCriarSeq(*d, empresaId, ambiente, QStringLiteral("55"), QStringLiteral("1"), filialId, {},
                      kCompartilhadaSeq, {});
    }
    rows = consultar();
  }
  QList<FiscalSequenciaModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out.append(FiscalSequenciaModel::fromMap(r));
  return out;
}

// Filters the company listing by model, and a blank model keeps them all. It goes through
// `listarSequenciasPorEmpresa`, so it too may create the default series.
QList<FiscalSequenciaModel> FiscalSequenciaRepository::listarPorFilialEMunicipio(const QString& ambiente,
                                                                                 const QString& empresaId,
                                                                                 const QString& filialId,
                                                                                 const QString& modelo) {
  const QString m = modelo.trimmed();
  QList<FiscalSequenciaModel> out;
  for (const auto& s : listarSequenciasPorEmpresa(empresaId, ambiente, filialId)) {
    if (m.isEmpty() || s.modelo == m) out.append(s);
  }
  return out;
}

// Reads the series in use by terminals that keep their own database, the same table
// `recusarSerieDeOutroTerminal` consults. Without that table the list is empty.
QList<SerieDeOutroTerminal> FiscalSequenciaRepository::seriesDeOutrosTerminais(const QString& empresaId) {
  auto d = db();
  QList<SerieDeOutroTerminal> out;
  if (!d->hasTable(QStringLiteral("fiscal_series_outros_terminais"))) return out;
  const bool temTerminais = d->hasTable(QStringLiteral("loja_computadores"));
  for (const DbRow& r :
       d->rawQuery(QStringLiteral(
                       "SELECT terminal_id, ambiente, modelo, serie, ultimo_numero FROM fiscal_series_outros_terminais "
                       "WHERE empresa_id = ? ORDER BY modelo, serie, ambiente, terminal_id"),
                   {empresaId})) {
    SerieDeOutroTerminal o;
    o.terminalId = r.value(QStringLiteral("terminal_id")).toString();
    // The id serves as the name until a non-blank one is found, so a terminal missing from the
    // computers table still appears in the list.
    o.terminalNome = o.terminalId;
    if (temTerminais) {
      const QString nome =
          d->rawQuery(QStringLiteral("SELECT nome FROM loja_computadores WHERE id = ? LIMIT 1"), {o.terminalId})
              .value(0)
              .value(QStringLiteral("nome"))
              .toString()
              .trimmed();
      if (!nome.isEmpty()) o.terminalNome = nome;
    }
    o.ambiente = r.value(QStringLiteral("ambiente")).toString();
    o.modelo = r.value(QStringLiteral("modelo")).toString();
    o.serie = r.value(QStringLiteral("serie")).toString();
    o.ultimoNumero = r.value(QStringLiteral("ultimo_numero")).toLongLong();
    out << o;
  }
  return out;
}

// Adds to each listed series what the numbering screen needs: the terminal's name, the terminals
// of other databases on the same series, and the count of open reservations. The names and counts
// are queried series by series, so the cost grows with the number of series.
QList<SequenciaFiscalDetalhada> FiscalSequenciaRepository::listarSequenciasDetalhadas(
    const QString& empresaId, const std::optional<QString>& ambiente, const std::optional<QString>& filialId) {
  auto d = db();
  const bool temTerminais = d->hasTable(QStringLiteral("loja_computadores"));
  QList<SequenciaFiscalDetalhada> out;
  const QList<SerieDeOutroTerminal> outros = seriesDeOutrosTerminais(empresaId);
  for (const auto& s : listarSequenciasPorEmpresa(empresaId, ambiente, filialId)) {
    SequenciaFiscalDetalhada det;
    det.sequencia = s;
    // the link follows the allocation: an exclusive series is never "shared"
    det.terminalNome = !s.isExclusivaTerminal()                  ? QStringLiteral("Geral / Compartilhado")
                       : textoOuVazioSeq(s.terminalId).isEmpty() ? QStringLiteral("Nenhum terminal vinculado")
                                                                 : QStringLiteral("Terminal não encontrado");
    // The name is looked up only for an exclusive series with an owner. If the computer's row is
    // gone, the "não encontrado" text set above remains; a row with a null name shows "Terminal".
    if (s.isExclusivaTerminal() && !textoOuVazioSeq(s.terminalId).isEmpty() && temTerminais) {
      const DbRows t =
          d->rawQuery(QStringLiteral("SELECT nome FROM loja_computadores WHERE id = ? LIMIT 1"), {*s.terminalId});
      if (!t.isEmpty()) {
        const QVariant nome = t.first().value(QStringLiteral("nome"));
        det.terminalNome = nome.isNull() ? QStringLiteral("Terminal") : nome.toString();
      }
    }
    for (const SerieDeOutroTerminal& o : outros)
      if (o.ambiente == s.ambiente && o.modelo == s.modelo && o.serie == FiscalSequenciaModel::normalizarSerie(s.serie))
        det.outrosTerminais << QStringLiteral("%1 (até o nº %2)").arg(o.terminalNome).arg(o.ultimoNumero);
    // Reservations are stored with the normalised series, so the row's own text must be normalised
    // before comparing. A series kept as "01" would otherwise show 0 pending while reservations
    // under "1" are waiting.
    det.pendencias = static_cast<int>(
        d->firstIntValue(
             QStringLiteral("SELECT COUNT(*) as total FROM fiscal_reserva_numero WHERE empresa_id = ? AND "
                            "ambiente = ? AND modelo = ? AND serie = ? AND status = ?"),
             {s.empresaId, s.ambiente, s.modelo, FiscalSequenciaModel::normalizarSerie(s.serie), kReservadoSeq})
            .value_or(0));
    out.append(det);
  }
  return out;
}

// Sets the last number used, so the next reservation starts from the one after it: adjusting to
// 500 makes 501 the next candidate. A series that does not exist yet is created first.
void FiscalSequenciaRepository::ajustarNumeroInicial(const QString& ambienteDado, const QString& empresaId,
                                                     const std::optional<QString>& justificativa,
                                                     const QString& modeloDado, qint64 novoUltimoNumero,
                                                     const QString& serieDada) {
  if (novoUltimoNumero < 0) throw AppException(QStringLiteral("O número fiscal não pode ser negativo."));
  const QString ambiente = FiscalSequenciaModel::normalizarAmbiente(ambienteDado);
  const QString modelo = modeloDado.trimmed();
  const QString serie = FiscalSequenciaModel::normalizarSerie(serieDada);
  db()->transaction([&](DatabaseTransaction& tx) {
    const auto s = obterOuCriarSeq(tx, empresaId, ambiente, modelo, serie, {}, {}, {}, {}).sequencia;
    const QString motivo = textoOuVazioSeq(justificativa);
    // Going back risks repeating numbers already issued, so it needs a reason of at least 15
    // characters after trimming. From 120 to 100 with "erro" is refused; from 120 to 150, or to
    // 120 again, passes without a reason.
    if (novoUltimoNumero < s.ultimoNumero && motivo.size() < 15) {
      throw AppException(QStringLiteral("Não é permitido retroceder a numeração fiscal de %1 para %2 sem uma "
                                        "justificativa técnica formal detalhada (mínimo 15 caracteres).")
                             .arg(s.ultimoNumero)
                             .arg(novoUltimoNumero));
    }
    tx.rawUpdate(QStringLiteral("UPDATE fiscal_sequencia SET ultimo_numero = ?, atualizado_em = ? WHERE id = ?"),
                 {novoUltimoNumero, agoraLocalSeq(), s.id});
    // The audit entry records both the old and the new counter. `s` was read before the update, so
    // `s.ultimoNumero` still holds the old value.
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("fiscal_sequencia");
    o.entidadeId = s.id;
    FiscalAuditService::instance().registrar(
        tx, QStringLiteral("NUMERACAO_FISCAL"),
        QStringLiteral("Ajuste de numeração do Modelo %1 Série %2 (%3): de %4 para %5. Justificativa: %6")
            .arg(modelo, serie, ambiente)
            .arg(s.ultimoNumero)
            .arg(novoUltimoNumero)
            .arg(motivo.isEmpty() ? QStringLiteral("Configuração inicial de implantação") : motivo),
        empresaId, QStringLiteral("AJUSTE_NUMERO_INICIAL"), QStringLiteral("SUCESSO"), o);
  });
}

// Blocks or releases a series by its row id. The block takes effect in `reservarProximoNumero`,
// whose increment skips blocked rows; reservations made earlier keep their status.
void FiscalSequenciaRepository::alternarBloqueioSerie(bool bloqueado, const QString& sequenciaId) {
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE fiscal_sequencia SET bloqueado = ?, atualizado_em = ? WHERE id = ?"),
                 {bloqueado ? 1 : 0, agoraLocalSeq(), sequenciaId});
    // the audit row names the series' own company and, through "Sistema", the user logged in
    const QString empresaId =
        tx.rawQuery(QStringLiteral("SELECT empresa_id FROM fiscal_sequencia WHERE id = ?"), {sequenciaId})
            .value(0)
            .value(QStringLiteral("empresa_id"))
            .toString();
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("fiscal_sequencia");
    o.entidadeId = sequenciaId;
    FiscalAuditService::instance().registrar(
        tx, QStringLiteral("NUMERACAO_FISCAL"),
        (bloqueado ? QStringLiteral("Bloqueio") : QStringLiteral("Desbloqueio")) +
            QStringLiteral(" da série fiscal. Motivo: Administrativo"),
        empresaId, bloqueado ? QStringLiteral("BLOQUEIO_SERIE") : QStringLiteral("DESBLOQUEIO_SERIE"),
        QStringLiteral("SUCESSO"), o);
  });
}

// Moves a series to another terminal, along with the NFC-e series written on the computers' own
// records. The counter is not touched, so the new terminal goes on from the last number of the old
// one.
void FiscalSequenciaRepository::transferirSerie(const QString& ambienteDado, const QString& empresaId,
                                                const QString& justificativa, const QString& modeloDado,
                                                const QString& terminalDestinoId, const QString& serieDada,
                                                bool paraEsteTerminal) {
  const QString ambiente = FiscalSequenciaModel::normalizarAmbiente(ambienteDado);
  const QString modelo = modeloDado.trimmed();
  const QString serie = FiscalSequenciaModel::normalizarSerie(serieDada);
  db()->transaction([&](DatabaseTransaction& tx) {
    // a series handed to a computer that is not there would say "transferida" and serve no one
    if (tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM loja_computadores WHERE id = ? AND deletado_em IS NULL"),
                         {terminalDestinoId})
            .value_or(0) == 0)
      throw AppException(QStringLiteral("O terminal de destino não foi encontrado."));
    // A series that does not exist yet is created without a terminal, in which case there is no
    // origin to check or to clear.
    const auto s = obterOuCriarSeq(tx, empresaId, ambiente, modelo, serie, {}, {}, {}, {}).sequencia;
    const QString origem = textoOuVazioSeq(s.terminalId);
    if (!origem.isEmpty()) {
      // Counts the open reservations of the origin terminal in this company across all its series,
      // models and environments, not just the series being moved. They must be marked used or
      // cancelled first, for instance through `cancelarReservasPendentesTerminal`.
      const qint64 pendentes =
          tx.firstIntValue(QStringLiteral("SELECT COUNT(*) AS total FROM fiscal_reserva_numero WHERE empresa_id = ? "
                                          "AND terminal_id = ? AND status = ?"),
                           {empresaId, origem, kReservadoSeq})
              .value_or(0);
      if (pendentes > 0) {
        throw AppException(QStringLiteral("O terminal de origem possui %1 documento(s) fiscal(is) pendente(s). "
                                          "Sincronize ou regularize as emissões antes da transferência.")
                               .arg(pendentes));
      }
    }
    const QString agora = agoraLocalSeq();
    tx.rawUpdate(QStringLiteral("UPDATE fiscal_sequencia SET terminal_id = ?, atualizado_em = ? WHERE id = ?"),
                 {terminalDestinoId, agora, s.id});
    // The computers' records hold a series for NFC-e only, so the other models change nothing
    // there.
    if (modelo == QLatin1String("65")) {
      tx.rawUpdate(QStringLiteral("UPDATE loja_computadores SET serie_nfce = ?, atualizado_em = ? WHERE id = ?"),
                   {serie, agora, terminalDestinoId});
      if (!origem.isEmpty())
        tx.rawUpdate(QStringLiteral("UPDATE loja_computadores SET serie_nfce = NULL, atualizado_em = ? WHERE id = ?"),
                     {agora, origem});
      // The marker concerns the terminal running this program, so it is lifted only when the
      // caller says that terminal is the destination. Giving a series to some other computer
      // leaves this one still waiting for its own.
      if (paraEsteTerminal) serieNfceDefinida(tx);
    }
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("fiscal_sequencia");
    o.entidadeId = s.id;
    FiscalAuditService::instance().registrar(
        tx, QStringLiteral("NUMERACAO_FISCAL"),
        QStringLiteral("Transferência da Série %1 (Modelo %2): Terminal anterior \"%3\" -> Novo Terminal \"%4\". "
                       "Motivo: %5")
            .arg(serie, modelo, origem.isEmpty() ? QStringLiteral("null") : origem, terminalDestinoId, justificativa),
        empresaId, QStringLiteral("TRANSFERENCIA_SERIE"), QStringLiteral("SUCESSO"), o);
  });
}

// Closes a reservation and returns how many rows changed. Only RESERVADO rows qualify, so a second
// call for the same number returns 0 and leaves the first confirmation time and key alone. A blank
// access key is bound as NULL, and COALESCE then keeps the key already stored.
int FiscalSequenciaRepository::marcarReservaUtilizada(const ReservaNumeroFiscalChave& r,
                                                      const std::optional<QString>& chaveAcesso,
                                                      DatabaseExecutor* executor) {
  // With an executor the update joins the caller's transaction. Without one, `d` holds the
  // database for as long as the reference `ex` is in use, so it must stay declared outside the
  // `if`.
  std::shared_ptr<Database> d;
  if (!executor) d = db();
  DatabaseExecutor& ex = executor ? *executor : *d;
  const QString chave = textoOuVazioSeq(chaveAcesso);
  return ex.rawUpdate(
      QStringLiteral("UPDATE fiscal_reserva_numero SET status = 'UTILIZADO', chave_acesso = COALESCE(?, chave_acesso), "
                     "confirmado_em = ? WHERE empresa_id = ? AND ambiente = ? AND modelo = ? AND serie = ? AND "
                     "numero = ? AND status = 'RESERVADO'"),
      {textoOuNuloSeq(chave), agoraLocalSeq(), r.empresaId, FiscalSequenciaModel::normalizarAmbiente(r.ambiente),
       r.modelo.trimmed(), FiscalSequenciaModel::normalizarSerie(r.serie), r.numero});
}

// Tells whether a document's status settles its number. A status not named here, including one
// added later, counts as not final until it is listed.
bool FiscalSequenciaRepository::desfechoFinal(StatusDocumentoFiscal status) {
  switch (status) {
    case StatusDocumentoFiscal::autorizado:
    case StatusDocumentoFiscal::denegado:
    case StatusDocumentoFiscal::cancelado:
    case StatusDocumentoFiscal::inutilizado:
      return true;
    default:
      return false;
  }
}

// Counts the open reservations of a terminal across all companies, unlike the check in
// `transferirSerie`, which looks at one company.
int FiscalSequenciaRepository::obterPendenciasPorTerminal(const QString& terminalId) {
  return static_cast<int>(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) as total FROM fiscal_reserva_numero "
                                                             "WHERE terminal_id = ? AND status = ?"),
                                              {terminalId, kReservadoSeq})
                              .value_or(0));
}

QList<QVariantMap> FiscalSequenciaRepository::listarPendenciasPorTerminal(const QString& terminalId) {
  return db()->rawQuery(QStringLiteral("SELECT * FROM fiscal_reserva_numero WHERE terminal_id = ? AND status = "
                                       "? ORDER BY reservado_em DESC"),
                        {terminalId, kReservadoSeq});
}

// Cancels the terminal's open reservations and returns how many there were. The counter does not
// go back, so the cancelled numbers are not handed out again and remain as gaps in the series.
// `confirmado_em` here records when the reservation was cancelled, and rows already used are left
// alone.
int FiscalSequenciaRepository::cancelarReservasPendentesTerminal(const QString& terminalId, const QString& motivo) {
  return db()->rawUpdate(QStringLiteral("UPDATE fiscal_reserva_numero SET status = 'CANCELADO', motivo_bloqueio = ?, "
                                        "confirmado_em = ? WHERE terminal_id = ? AND status = ?"),
                         {motivo, agoraLocalSeq(), terminalId, kReservadoSeq});
}
