// Recurring expenses over a real local file with the clock set by hand: the month's
// payables, their due dates at the month's end, the periodicity counted from the start
// month, repeated runs and the outbox row of each payable.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "doubles/outbox_teste.h"
#include "repositories/despesa_recorrente_repository.h"
#include "services/financeiro/despesa_recorrente_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Generates payables from recurring expense rules over a copy of the model database, moving a
// hand-set clock from month to month. A test saves rules with regra(), calls rodarEm() to set the
// time and run the generation, then reads the result with pagaveis(). The month on the clock
// decides which payable is due, so runs go forward in time. The service shares the clock and the
// outbox double with the fixture, which lets a test change the time or make the queue fail between
// runs.
QDateTime drLocal(int a, int m, int d, int h = 10) { return QDateTime(QDate(a, m, d), QTime(h, 0), Qt::LocalTime); }

class DespesaRecorrenteServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy has to be in place before the service is built, because db() hands it the open
    // database.
    BancoModelo::usarCopia(dir_.filePath("recorrentes.db"));
    servico_ = std::make_unique<DespesaRecorrenteService>(db(), outbox_, relogio_);
  }
  void TearDown() override {
    // The service was built on this database, so it goes before the database is closed. The close
    // in turn comes before the temporary directory is removed with the fixture.
    servico_.reset();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Callers use the returned model's id to find its payables, or save the model again to edit the
  // same rule. The default start, 1 January 2025, lies before every run in these tests, so such a
  // rule is already in force.
  DespesaRecorrenteModel regra(const QString& descricao, qint64 dia,
                               PeriodicidadeDespesa p = PeriodicidadeDespesa::mensal,
                               QDateTime inicio = drLocal(2025, 1, 1, 0)) {
    DespesaRecorrenteModel r;
    r.descricao = descricao;
    r.fornecedorNome = QStringLiteral("Imobiliária Central");
    r.valorCentavos = 250000;
    r.diaVencimento = dia;
    r.periodicidade = p;
    r.dataInicio = inicio;
    r.formaPagamentoPrevista = QStringLiteral("BOLETO");
    servico_->salvarDespesa(r);
    return r;
  }
  ResultadoProcessamentoRecorrencia rodarEm(const QDateTime& quando) {
    relogio_.set(quando.toUTC());
    return servico_->processarRecorrenciasAutomaticas();
  }
  // Soft-deleted payables are left out and the order is by due date, so last() is the payable of
  // the latest month and first() that of the earliest.
  DbRows pagaveis(const QString& regraId) {
    return db()->rawQuery(
        "SELECT * FROM contas_pagar WHERE origem_tipo = 'RECORRENCIA' AND origem_id = ? AND deletado_em IS NULL "
        "ORDER BY data_vencimento",
        {regraId});
  }
  // The stored time is turned into local time before the date is taken. Near midnight the UTC date
  // can be a day off.
  QDate vencimento(const QVariantMap& linha) {
    return DateFormatter::parseIsoString(linha.value("data_vencimento").toString()).toLocalTime().date();
  }

  QTemporaryDir dir_;
  OutboxDeTeste outbox_;
  ManualClock relogio_;
  std::unique_ptr<DespesaRecorrenteService> servico_;
};

TEST_F(DespesaRecorrenteServiceTest, DueDayIsHeldToTheMonthsLastDay) {
  const DespesaRecorrenteModel fimDeMes = regra(QStringLiteral("Aluguel"), 31);
  const DespesaRecorrenteModel dia5 = regra(QStringLiteral("Internet"), 5);
  const struct {
    QDateTime quando;
    QDate fim;
    // The rule for day 5 is the control: the short months that pull day 31 back to 28, 29 or 30
    // must leave it alone.
    QDate cinco;
  } casos[] = {{drLocal(2025, 2, 10), QDate(2025, 2, 28), QDate(2025, 2, 5)},
               {drLocal(2025, 4, 10), QDate(2025, 4, 30), QDate(2025, 4, 5)},
               {drLocal(2025, 12, 10), QDate(2025, 12, 31), QDate(2025, 12, 5)},
               {drLocal(2028, 2, 10), QDate(2028, 2, 29), QDate(2028, 2, 5)}};
  // in time order: the latest payable is the run's
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quando.toString(Qt::ISODate).toStdString());
    const ResultadoProcessamentoRecorrencia r = rodarEm(c.quando);
    // One payable per rule, even though the runs jump from February to April and then to December:
    // the months skipped are not made up for.
    EXPECT_EQ(r.geradas, 2);
    EXPECT_EQ(vencimento(pagaveis(fimDeMes.id).last()), c.fim);
    EXPECT_EQ(vencimento(pagaveis(dia5.id).last()), c.cinco);
  }
  const QVariantMap p = pagaveis(fimDeMes.id).first();
  // The earliest payable is the one of the first run, in February 2025, and its text carries that
  // month and not the due date.
  EXPECT_EQ(p.value("descricao").toString(), QStringLiteral("Aluguel (Ref. 02/2025)"));
  EXPECT_EQ(p.value("status").toString(), QStringLiteral("PENDENTE"));
  EXPECT_EQ(p.value("valor_centavos").toLongLong(), 250000);
  EXPECT_EQ(p.value("forma_pagamento_nome").toString(), QStringLiteral("BOLETO"));
  EXPECT_EQ(p.value("observacao").toString(), QStringLiteral("Gerada automaticamente por recorrência."));
}

TEST_F(DespesaRecorrenteServiceTest, ASecondRunInTheMonthCreatesNothingAndADeletedOneComesBack) {
  const DespesaRecorrenteModel r1 = regra(QStringLiteral("Aluguel"), 10);
  regra(QStringLiteral("Contabilidade"), 20);
  ResultadoProcessamentoRecorrencia r = rodarEm(drLocal(2025, 3, 2));
  EXPECT_EQ(r.geradas, 2);
  EXPECT_EQ(r.existentes, 0);
  EXPECT_EQ(r.totalRegrasAtivas, 2);

  r = rodarEm(drLocal(2025, 3, 28));
  EXPECT_EQ(r.geradas, 0);
  EXPECT_EQ(r.existentes, 2);
  // This count has no filter on deletion, so it would also show a duplicate that pagaveis() hides.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM contas_pagar WHERE origem_tipo = 'RECORRENCIA'").value_or(-1), 2);

  // a cancelled payable still counts; a soft-deleted one is generated again
  {
    const auto preparo = preparoDoTeste();
    // The condition on origem_id cancels the payable of Contabilidade only; the next update
    // soft-deletes the one of Aluguel.
    db()->rawUpdate("UPDATE contas_pagar SET status = 'CANCELADO' WHERE origem_id <> ? AND status <> 'CANCELADO'",
                    {r1.id});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate("UPDATE contas_pagar SET deletado_em = '2025-03-28T12:00:00.000Z' WHERE origem_id = ?", {r1.id});
  }
  r = rodarEm(drLocal(2025, 3, 29));
  // The new payable is Aluguel's, and the cancelled one of Contabilidade is the one found to
  // exist.
  EXPECT_EQ(r.geradas, 1);
  EXPECT_EQ(r.existentes, 1);
  EXPECT_EQ(pagaveis(r1.id).size(), 1);
  const auto linhas =
      db()->rawQuery("SELECT ultima_competencia_gerada FROM despesas_recorrentes WHERE id = ?", {r1.id});
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas.first().value("ultima_competencia_gerada").toString(), QStringLiteral("2025-03"));
}

TEST_F(DespesaRecorrenteServiceTest, PeriodicityCountsMonthsFromTheStartMonth) {
  const DespesaRecorrenteModel trimestral =
      regra(QStringLiteral("Seguro"), 15, PeriodicidadeDespesa::trimestral, drLocal(2025, 2, 10, 9));
  const DespesaRecorrenteModel anual =
      regra(QStringLiteral("Alvará"), 15, PeriodicidadeDespesa::anual, drLocal(2025, 2, 10, 9));
  const DespesaRecorrenteModel semanal =
      regra(QStringLiteral("Limpeza"), 15, PeriodicidadeDespesa::semanal, drLocal(2025, 2, 10, 9));
  // before the start moment the rule is not in force
  rodarEm(drLocal(2025, 2, 10, 8));
  EXPECT_TRUE(pagaveis(trimestral.id).isEmpty());
  for (int i = 0; i < 14; ++i) {
    // Fourteen months, from February 2025 to March 2026. Adding months to the first day always
    // gives a valid date. Each run is on the 20th, after the due day 15, so a due date already
    // past does not stop the payable.
    const QDate mes = QDate(2025, 2, 1).addMonths(i);
    rodarEm(QDateTime(QDate(mes.year(), mes.month(), 20), QTime(10, 0), Qt::LocalTime));
  }
  QList<int> meses;
  for (const QVariantMap& p : pagaveis(trimestral.id)) meses << vencimento(p).month();
  // Counted from February, the quarterly rule falls on steps 0, 3, 6, 9 and 12, and the yearly one
  // on steps 0 and 12.
  EXPECT_EQ(meses, (QList<int>{2, 5, 8, 11, 2}));
  meses.clear();
  for (const QVariantMap& p : pagaveis(anual.id)) meses << vencimento(p).year();
  EXPECT_EQ(meses, (QList<int>{2025, 2026}));
  // periods shorter than a month give one payable a month
  EXPECT_EQ(pagaveis(semanal.id).size(), 14);
}

TEST_F(DespesaRecorrenteServiceTest, EndedAndInactiveRulesGenerateNothing) {
  DespesaRecorrenteModel fim = regra(QStringLiteral("Contrato encerrado"), 5);
  fim.dataFim = drLocal(2025, 2, 1);
  // The model keeps its id, so this save puts an end date on the existing rule and adds no second
  // one.
  servico_->salvarDespesa(fim);
  const DespesaRecorrenteModel inativa = regra(QStringLiteral("Energia"), 5);
  servico_->inativarDespesa(inativa.id);
  const ResultadoProcessamentoRecorrencia r = rodarEm(drLocal(2025, 3, 3));
  EXPECT_EQ(r.geradas, 0);
  // The ended rule is still an active one and is counted, though it generates nothing. The
  // inactivated rule is neither counted nor listed.
  EXPECT_EQ(r.totalRegrasAtivas, 1);
  EXPECT_EQ(servico_->listar().size(), 1);
}

TEST_F(DespesaRecorrenteServiceTest, EachPayableIsQueuedInItsOwnTransaction) {
  const DespesaRecorrenteModel a = regra(QStringLiteral("Aluguel"), 5);
  DespesaRecorrenteModel v = regra(QStringLiteral("Energia"), 8);
  v.tipo = QStringLiteral("VARIAVEL");
  // An amount of 0 is accepted here for a variable expense, and the payable below carries it too.
  v.valorCentavos = 0;
  v.observacao = QStringLiteral("Instalação 4471");
  servico_->salvarDespesa(v);
  // the outbox refuses the second payable: the first stays, the second leaves no row
  int vezes = 0;
  // The counter lets the first payable, Aluguel's, through and throws on the second, Energia's. It
  // is captured by reference, so the callback must not outlive this test.
  outbox_.aoEnfileirar = [&vezes](DatabaseExecutor&, const OutboxDeTeste::Entrada&) {
    if (++vezes == 2) throw std::runtime_error("fila indisponível");
  };
  // The failure is not swallowed: it ends the run and reaches the caller, yet what was already
  // committed stays.
  EXPECT_THROW(rodarEm(drLocal(2025, 6, 1)), std::exception);
  EXPECT_EQ(pagaveis(a.id).size(), 1);
  EXPECT_TRUE(pagaveis(v.id).isEmpty());
  // the competence of the payable that rolled back was not recorded either
  EXPECT_TRUE(db()->rawQuery("SELECT ultima_competencia_gerada FROM despesas_recorrentes WHERE id = ?", {v.id})
                  .first()
                  .value("ultima_competencia_gerada")
                  .isNull());
  outbox_.aoEnfileirar = nullptr;
  // Cleared so that the single entry expected below can come only from the second run.
  outbox_.entradas.clear();
  // Running again in the same month finishes the work: Aluguel's payable is found and Energia's is
  // created.
  const ResultadoProcessamentoRecorrencia r = rodarEm(drLocal(2025, 6, 2));
  EXPECT_EQ(r.geradas, 1);
  EXPECT_EQ(r.existentes, 1);
  ASSERT_EQ(outbox_.entradas.size(), 1);
  const QVariantMap p = pagaveis(v.id).first();
  EXPECT_EQ(outbox_.entradas.first().entity, QStringLiteral("contas_pagar"));
  EXPECT_EQ(outbox_.entradas.first().entityId, p.value("id").toString());
  EXPECT_EQ(outbox_.entradas.first().operation, QStringLiteral("INSERT"));
  EXPECT_EQ(p.value("valor_centavos").toLongLong(), 0);
  // For a variable expense the warning to confirm the amount comes first and the rule's own note
  // follows it.
  EXPECT_EQ(p.value("observacao").toString(),
            QStringLiteral("Despesa com valor estimado/variável. Confirmar valor na fatura real antes do pagamento. "
                           "Instalação 4471"));
}

TEST(PeriodicidadeDespesaTest, ReadByFragments) {
  const struct {
    const char* texto;
    // SEMESTRAL and SEMANA share their first three letters, so the fragments must be long enough
    // to tell them apart. Case does not matter, and an empty or unknown text reads as monthly.
    PeriodicidadeDespesa p;
  } casos[] = {{"SEMESTRAL", PeriodicidadeDespesa::semestral},
               {"Semestral", PeriodicidadeDespesa::semestral},
               {"SEMANA", PeriodicidadeDespesa::semanal},
               {"diaria", PeriodicidadeDespesa::diaria},
               {"Trimestral", PeriodicidadeDespesa::trimestral},
               {"anual", PeriodicidadeDespesa::anual},
               {"PERSONALIZADA", PeriodicidadeDespesa::personalizada},
               {"", PeriodicidadeDespesa::mensal},
               {"QUALQUER", PeriodicidadeDespesa::mensal}};
  for (const auto& c : casos) EXPECT_EQ(Periodicidade::fromString(QString::fromUtf8(c.texto)), c.p) << c.texto;
}

TEST_F(DespesaRecorrenteServiceTest, SearchIgnoresCaseAndEditsKeepTheRule) {
  DespesaRecorrenteModel r = regra(QStringLiteral("internet fibra"), 10);
  regra(QStringLiteral("Aluguel"), 10);
  EXPECT_EQ(servico_->listar(QStringLiteral("INTERNET")).size(), 1);
  // Neither description has this word. Both rules are found by the supplier's name, which regra()
  // sets to the same value for each.
  EXPECT_EQ(servico_->listar(QStringLiteral("imobiliária")).size(), 2);
  // A search of blanks alone filters nothing.
  EXPECT_EQ(servico_->listar(QStringLiteral("   ")).size(), 2);
  r.valorCentavos = 9990;
  r.periodicidade = PeriodicidadeDespesa::bimestral;
  servico_->salvarDespesa(r);
  const auto lidas = servico_->listar(QStringLiteral("internet"));
  // A single match shows that the second save changed the rule in place and did not insert
  // another.
  ASSERT_EQ(lidas.size(), 1);
  EXPECT_EQ(lidas.first().id, r.id);
  EXPECT_EQ(lidas.first().valorCentavos, 9990);
  EXPECT_EQ(lidas.first().periodicidade, PeriodicidadeDespesa::bimestral);
  EXPECT_EQ(lidas.first().dataInicio, r.dataInicio);
}

}  // namespace
