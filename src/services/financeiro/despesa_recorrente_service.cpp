/*
 * Turns recurring-expense rules into this month's payables, at most one live payable per rule and
 * month, and guards changes to the rules with permission checks. processarRecorrenciasAutomaticas
 * filters the active rules by date and interval, builds a payable for each and stores it in a
 * transaction of its own. Two things prevent repeats: a search for a live payable of the month,
 * and a row in despesas_recorrentes_competencias that ties rule and month to one payable. Months
 * are always those of local time.
 */
#include "services/financeiro/despesa_recorrente_service.h"

#include <algorithm>

#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/conta_pagar_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// The month as stored in the key, for instance "2025-03".
QString drsCompetencia(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM")); }

bool drsNoMes(const QVariant& v, const QDate& mes) {
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  if (!d.isValid()) return false;
  // Converted to local time before the month is compared: in a UTC-3 zone, 2025-04-01T02:00Z is
  // still 31 March and counts for March. An absent or unreadable date matches no month.
  const QDate local = d.toLocalTime().date();
  return local.year() == mes.year() && local.month() == mes.month();
}

}  // namespace

DespesaRecorrenteService& DespesaRecorrenteService::instance() {
  // The empty pointer makes db() ask DatabaseHelper on each call, so the singleton does not hold
  // on to one database.
  static DespesaRecorrenteService s({}, SyncOutboxPort::padrao(), Clock::system());
  return s;
}

// The pointer is copied into database_ and then moved into repo_. Members initialise in the order
// of their declaration, so database_ must be declared before repo_ or it would receive an emptied
// pointer.
DespesaRecorrenteService::DespesaRecorrenteService(std::shared_ptr<Database> database, OutboxPort& outbox, Clock& clock)
    : database_(database), outbox_(outbox), clock_(clock), repo_(std::move(database)) {}

std::shared_ptr<Database> DespesaRecorrenteService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<DespesaRecorrenteModel> DespesaRecorrenteService::listar(const QString& busca) const {
  return repo_.listar(false, busca);
}

// A rule makes payables month after month: it asks what a manual payable asks.
void DespesaRecorrenteService::salvarDespesa(const DespesaRecorrenteModel& despesa) const {
  // Tells a change from a new rule, which ask for different permissions. The table test comes
  // first because the query would fail on a missing table.
  const bool guardada =
      db()->hasTable(QStringLiteral("despesas_recorrentes")) &&
      !db()->rawQuery(QStringLiteral("SELECT 1 FROM despesas_recorrentes WHERE id = ?"), {despesa.id}).isEmpty();
  const auto ato = GuardaDeAcesso::exigir(
      guardada ? GuardaDeAcesso::Pedido{.codigo = QStringLiteral("FINANCIAL_EDIT_MANUAL"),
                                        .descricao = QStringLiteral("alterar despesas recorrentes")}
               : GuardaDeAcesso::Pedido{.codigo = QStringLiteral("FINANCIAL_CREATE"),
                                        .descricao = QStringLiteral("cadastrar despesas recorrentes")},
      db());
  // Runs after the permission request, so an exception from exigir leaves the stored rule
  // untouched.
  repo_.salvar(despesa);
}

void DespesaRecorrenteService::inativarDespesa(const QString& id) const {
  const auto ato = GuardaDeAcesso::exigir({.codigo = QStringLiteral("FINANCIAL_MANUAL_CANCEL"),
                                           .descricao = QStringLiteral("inativar despesas recorrentes")},
                                          db());
  repo_.excluirLogicamente(id);
}

// Counts whole months from the start month and ignores days. With a step of 3 and a start in
// November 2024, February 2025 gives 12 + (2 - 11) = 3 and is due, while January gives 2 and is
// not. A step of 1 or less is due every month, even before the start; the caller tests the start
// date.
bool DespesaRecorrenteService::venceNoMes(const DespesaRecorrenteModel& regra, const QDate& mes) {
  const int passo = Periodicidade::intervaloMeses(regra.periodicidade);
  if (passo <= 1) return true;
  const QDate inicio = regra.dataInicio.toLocalTime().date();
  const int meses = (mes.year() - inicio.year()) * 12 + (mes.month() - inicio.month());
  // The sign must be tested too, because -3 % 3 is also 0 and would make a month before the start
  // due.
  return meses >= 0 && meses % passo == 0;
}

// Builds the payable in memory only. The due date always lies in the current month, so a run on
// the 20th for day 5 gives a date already past.
ContaPagarModel DespesaRecorrenteService::pagavelDoMes(const DespesaRecorrenteModel& regra, const QDateTime& agora) {
  const QDate hoje = agora.toLocalTime().date();
  const QDate primeiro(hoje.year(), hoje.month(), 1);
  const int ultimo = primeiro.daysInMonth();
  // Day 31 becomes 28 in February 2025 and day 0 becomes 1, so the QDate below is always valid.
  const int dia = static_cast<int>(std::clamp<qint64>(regra.diaVencimento, 1, ultimo));
  const QString mm = QStringLiteral("%1").arg(hoje.month(), 2, 10, QLatin1Char('0'));
  const QString yyyy = QString::number(hoje.year());

  ContaPagarModel c;
  c.id = UuidUtil::v7();
  c.descricao = regra.descricao + QStringLiteral(" (Ref. ") + mm + QLatin1Char('/') + yyyy + QLatin1Char(')');
  c.fornecedorNome = regra.fornecedorNome;
  c.fornecedorId = regra.fornecedorId;
  c.valorCentavos = regra.valorCentavos;
  c.dataEmissao = agora;
  // Local midnight on the first of the month; this date and the due date are the ones drsNoMes
  // tests on later runs.
  c.dataCompetencia = QDateTime(primeiro, QTime(0, 0), Qt::LocalTime);
  c.dataVencimento = QDateTime(QDate(hoje.year(), hoje.month(), dia), QTime(0, 0), Qt::LocalTime);
  c.status = QStringLiteral("PENDENTE");
  const QString obs = regra.observacao.value_or(QString());
  if (regra.isVariavel())
    c.observacao =
        QStringLiteral("Despesa com valor estimado/variável. Confirmar valor na fatura real antes do pagamento. ") +
        obs;
  else
    c.observacao = obs.isEmpty() ? QStringLiteral("Gerada automaticamente por recorrência.") : obs;
  // The repeat search finds payables by this exact text and the rule's id, so changing either here
  // would hide earlier ones from it.
  c.origemTipo = QStringLiteral("RECORRENCIA");
  c.origemId = regra.id;
  c.empresaId = regra.empresaId;
  c.filialId = regra.filialId;
  c.usuarioId = regra.usuarioId;
  c.planoContaId = regra.planoContaId;
  c.localContaId = regra.localContaId;
  c.formaPagamentoNome = regra.formaPagamentoPrevista;
  c.criadoEm = agora;
  return c;
}

ResultadoProcessamentoRecorrencia DespesaRecorrenteService::processarRecorrenciasAutomaticas() const {
  // The clock is read once, so a run that passes midnight at the end of a month still treats all
  // rules as belonging to the same month.
  const QDateTime agora = clock_.now().toLocalTime();
  const QDate mes = agora.date();
  const QString competencia = drsCompetencia(mes);
  ResultadoProcessamentoRecorrencia r;
  const auto ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_CREATE"), .descricao = QStringLiteral("gerar as despesas recorrentes")},
      db());
  const QList<DespesaRecorrenteModel> regras = repo_.listar(true);
  r.totalRegrasAtivas = static_cast<int>(regras.size());
  for (const DespesaRecorrenteModel& regra : regras) {
    // Both limits compare instants, not days: a rule starting later today waits for a run after
    // that time.
    if (regra.dataInicio > agora) continue;
    if (regra.dataFim && *regra.dataFim < agora) continue;
    if (!venceNoMes(regra, mes)) continue;
    const ContaPagarModel conta = pagavelDoMes(regra, agora);
    // The claim on the month, the payable, its audit row and the stamp on the rule belong
    // together, so they share one transaction. False means that the month already has its payable
    // or was taken by another run.
    const bool gerada = db()->transaction([&](DatabaseTransaction& tx) {
      // the month is read from the stored instants in local time, so the test does not hang
      // on the zone the texts were written in; a payable of the month pulled from another
      // terminal, or made before the month's key was kept, counts
      const DbRows daRegra =
          tx.rawQuery(QStringLiteral("SELECT data_competencia, data_vencimento FROM contas_pagar WHERE origem_tipo = "
                                     "'RECORRENCIA' AND origem_id = ? AND deletado_em IS NULL"),
                      {regra.id});
      // Either date in the month is enough. Deleted payables are left out by the query, so a
      // removed one does not block a new one.
      for (const QVariantMap& p : daRegra)
        if (drsNoMes(p.value(QStringLiteral("data_competencia")), mes) ||
            drsNoMes(p.value(QStringLiteral("data_vencimento")), mes))
          return false;
      // the rule's month is taken by one statement: of two processes at once the second waits on
      // the key and finds it taken; a month whose payable was removed since is taken over from
      // that payable, by one of them only
      const QVariantList chave{regra.id, competencia};
      // Zero rows changed means that the key for this rule and month already exists; what follows
      // finds out whether it may be taken over.
      if (tx.rawUpdate(QStringLiteral("INSERT INTO despesas_recorrentes_competencias (despesa_recorrente_id, "
                                      "competencia, conta_pagar_id, criado_em) VALUES (?, ?, ?, ?) ON CONFLICT DO "
                                      "NOTHING"),
                       chave + QVariantList{conta.id, DateFormatter::toIsoString(agora.toUTC())}) == 0) {
        const DbRows feita = tx.rawQuery(QStringLiteral("SELECT conta_pagar_id FROM despesas_recorrentes_competencias "
                                                        "WHERE despesa_recorrente_id = ? AND competencia = ?"),
                                         chave);
        if (feita.isEmpty()) return false;
        const QString anterior = feita.first().value(QStringLiteral("conta_pagar_id")).toString();
        // Succeeds only while the row still names the payable just read and that payable is gone
        // or deleted. If two runs both read A, the first changes it to B; the second then matches
        // no row, gets 0 and gives up.
        if (tx.rawUpdate(QStringLiteral("UPDATE despesas_recorrentes_competencias SET conta_pagar_id = ? WHERE "
                                        "despesa_recorrente_id = ? AND competencia = ? AND conta_pagar_id = ? AND NOT "
                                        "EXISTS (SELECT 1 FROM contas_pagar WHERE id = ? AND deletado_em IS NULL)"),
                         QVariantList{conta.id} + chave + QVariantList{anterior, anterior}) == 0)
          return false;
      }
      ContaPagarRepository::inserir(tx, outbox_, conta.toMap());
      // Receives the transaction, so that the audit row goes with the payable it describes.
      AuditService::instance().logCreate(conta.toMap(), conta.id, QStringLiteral("contas_pagar"), &tx);
      // Stamps the rule with the month just generated; the decision above does not read this
      // column.
      tx.rawUpdate(QStringLiteral("UPDATE despesas_recorrentes SET ultima_competencia_gerada = ?, atualizado_em = ? "
                                  "WHERE id = ?"),
                   {competencia, DespesaRecorrenteModel::horaLocal(agora), regra.id});
      return true;
    });
    // Rules skipped by date or interval count in neither total: of 5 active rules with 2 skipped,
    // geradas and existentes add up to 3.
    if (gerada)
      ++r.geradas;
    else
      ++r.existentes;
  }
  Log::info(QStringLiteral("[DespesaRecorrenteService] Processamento concluído: %1 geradas, %2 já existiam.")
                .arg(r.geradas)
                .arg(r.existentes));
  return r;
}
