// Recurring expenses on every engine, on databases the program itself built: the rules'
// own table made on first use, the month's payables with their outbox rows, a second run
// that creates nothing, and a manual receivable edited through the finance holder's road.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/conta_receber_repository.h"
#include "scratch_databases.h"
#include "services/financeiro/despesa_recorrente_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorRecorrencia {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorRecorrencia& m, std::ostream* os) { *os << m.nome; }

class DespesasRecorrentesEngineTest : public ::testing::TestWithParam<MotorRecorrencia> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    pre_ = UuidUtil::v4().left(8);
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  DbRows pagaveis(const QString& regra) {
    return db_->rawQuery(
        "SELECT id, descricao, valor_centavos, data_vencimento, status FROM contas_pagar WHERE origem_tipo = "
        "'RECORRENCIA' AND origem_id = ? ORDER BY data_vencimento",
        {regra});
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString pre_;
};

TEST_P(DespesasRecorrentesEngineTest, TheMonthsPayablesAreWrittenOnceWithTheirOutboxRows) {
  OutboxDeTeste outbox;
  ManualClock relogio(QDateTime(QDate(2031, 2, 10), QTime(10, 0), Qt::LocalTime).toUTC());
  DespesaRecorrenteService servico(db_, outbox, relogio);
  DespesaRecorrenteModel aluguel;
  aluguel.descricao = QStringLiteral("Aluguel ") + pre_;
  aluguel.valorCentavos = 350000;
  aluguel.diaVencimento = 31;
  aluguel.dataInicio = QDateTime(QDate(2031, 1, 5), QTime(9, 0), Qt::LocalTime);
  servico.salvarDespesa(aluguel);
  DespesaRecorrenteModel seguro = aluguel;
  seguro.id = UuidUtil::v7();
  seguro.descricao = QStringLiteral("Seguro ") + pre_;
  seguro.periodicidade = PeriodicidadeDespesa::trimestral;
  servico.salvarDespesa(seguro);
  ASSERT_EQ(servico.listar(pre_).size(), 2);

  servico.processarRecorrenciasAutomaticas();
  const DbRows a = pagaveis(aluguel.id);
  ASSERT_EQ(a.size(), 1);
  EXPECT_EQ(a.first().value("descricao").toString(), aluguel.descricao + QStringLiteral(" (Ref. 02/2031)"));
  EXPECT_EQ(a.first().value("valor_centavos").toLongLong(), 350000);
  EXPECT_EQ(DateFormatter::parseIsoString(a.first().value("data_vencimento").toString()).toLocalTime().date(),
            QDate(2031, 2, 28));
  // a quarterly rule started in January is due in April, not February
  EXPECT_TRUE(pagaveis(seguro.id).isEmpty());
  bool naFila = false;
  for (const auto& e : outbox.entradas)
    naFila = naFila || (e.entity == QLatin1String("contas_pagar") && e.entityId == a.first().value("id").toString());
  EXPECT_TRUE(naFila);

  const int antes = static_cast<int>(outbox.entradas.size());
  const ResultadoProcessamentoRecorrencia r = servico.processarRecorrenciasAutomaticas();
  EXPECT_EQ(r.geradas, 0);
  EXPECT_EQ(pagaveis(aluguel.id).size(), 1);
  EXPECT_EQ(outbox.entradas.size(), antes);

  relogio.set(QDateTime(QDate(2031, 4, 2), QTime(10, 0), Qt::LocalTime).toUTC());
  servico.processarRecorrenciasAutomaticas();
  EXPECT_EQ(pagaveis(seguro.id).size(), 1);
  EXPECT_EQ(pagaveis(aluguel.id).size(), 2);
}

// Two forms of one rule opened at once: B raises the value, A saves a new description from what it
// read. A writes nothing over B (refused, naming what changed) and the month's payable is B's
// value; a rule inactivated meanwhile stays inactive and deleted; opened again, A's edit lands.
TEST_P(DespesasRecorrentesEngineTest, AStaleFormOfARuleWritesNothingOverAnotherTerminalsChange) {
  OutboxDeTeste outbox;
  ManualClock relogio(QDateTime(QDate(2031, 2, 10), QTime(10, 0), Qt::LocalTime).toUTC());
  DespesaRecorrenteService servico(db_, outbox, relogio);
  DespesaRecorrenteModel aluguel;
  aluguel.descricao = QStringLiteral("Aluguel ") + pre_;
  aluguel.valorCentavos = 250000;
  aluguel.diaVencimento = 10;
  aluguel.dataInicio = QDateTime(QDate(2031, 1, 5), QTime(9, 0), Qt::LocalTime);
  servico.salvarDespesa(aluguel);
  const auto lida = [&] {
    for (const DespesaRecorrenteModel& d : servico.listar(pre_))
      if (d.id == aluguel.id) return d;
    ADD_FAILURE() << "regra não listada";
    return DespesaRecorrenteModel();
  };
  DespesaRecorrenteModel formA = lida();
  DespesaRecorrenteModel formB = lida();
  formB.valorCentavos = 280000;
  servico.salvarDespesa(formB);
  formA.descricao = QStringLiteral("Aluguel da loja ") + pre_;
  try {
    servico.salvarDespesa(formA);
    ADD_FAILURE() << "a cópia antiga gravou por cima";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("outro terminal"))) << e.mensagem().toStdString();
  }
  EXPECT_EQ(lida().valorCentavos, 280000);
  EXPECT_EQ(lida().descricao, aluguel.descricao);
  servico.processarRecorrenciasAutomaticas();
  ASSERT_EQ(pagaveis(aluguel.id).size(), 1);
  EXPECT_EQ(pagaveis(aluguel.id).first().value("valor_centavos").toLongLong(), 280000);

  // opened again after the month was made, the description lands and the value stays
  DespesaRecorrenteModel reaberta = lida();
  reaberta.descricao = QStringLiteral("Aluguel da loja ") + pre_;
  servico.salvarDespesa(reaberta);
  EXPECT_EQ(lida().descricao, reaberta.descricao);
  EXPECT_EQ(lida().valorCentavos, 280000);

  // inactivated elsewhere: the older form neither revives it nor writes over it
  DespesaRecorrenteModel antes = lida();
  servico.inativarDespesa(aluguel.id);
  antes.observacao = QStringLiteral("reajuste anual");
  EXPECT_THROW(servico.salvarDespesa(antes), AppException);
  const DbRows r = db_->rawQuery(
      QStringLiteral("SELECT status, deletado_em, observacao FROM despesas_recorrentes WHERE id = ?"), {aluguel.id});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r.first().value("status").toString(), QStringLiteral("INATIVO"));
  EXPECT_FALSE(r.first().value("deletado_em").toString().isEmpty());
  EXPECT_TRUE(r.first().value("observacao").toString().isEmpty());
}

// Two back-office terminals process the month at the same moment: each rule's month is made
// once, the other terminal counts it as already made; a month whose payable was removed is made
// again once, whoever runs at once.
TEST_P(DespesasRecorrentesEngineTest, TwoTerminalsProcessingTheMonthAtOnceMakeEachPayableOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QDateTime julho(QDate(2033, 7, 12), QTime(10, 0), Qt::LocalTime);
  ManualClock relogio(julho.toUTC());
  OutboxDeTeste outbox;
  DespesaRecorrenteService servico(db_, outbox, relogio);
  // the rules other tests left are made for the month first: the race below is over ours alone
  servico.processarRecorrenciasAutomaticas();
  constexpr int kRegras = 24;
  QStringList regras;
  for (int i = 0; i < kRegras; ++i) {
    DespesaRecorrenteModel d;
    d.descricao = QStringLiteral("Conta %1 ").arg(i) + pre_;
    d.valorCentavos = 10000 + i;
    d.diaVencimento = 10;
    d.dataInicio = QDateTime(QDate(2033, 1, 1), QTime(9, 0), Qt::LocalTime);
    servico.salvarDespesa(d);
    regras << d.id;
  }
  const auto vivas = [&](const QString& regra) {
    return db_
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE origem_tipo = 'RECORRENCIA' "
                                       "AND origem_id = ? AND deletado_em IS NULL"),
                        {regra})
        .value_or(-1);
  };
  const auto corrida = [&]() {
    std::mutex m;
    QList<ResultadoProcessamentoRecorrencia> resultados;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int) {
      OutboxDeTeste o;
      const ResultadoProcessamentoRecorrencia r =
          DespesaRecorrenteService(d, o, relogio).processarRecorrenciasAutomaticas();
      std::lock_guard lock(m);
      resultados << r;
    });
    return resultados;
  };
  const QList<ResultadoProcessamentoRecorrencia> r = corrida();
  ASSERT_EQ(r.size(), 2);
  int dobradas = 0;
  for (const QString& regra : regras) {
    EXPECT_EQ(vivas(regra), 1) << regra.toStdString();
    if (vivas(regra) > 1) ++dobradas;
  }
  EXPECT_EQ(dobradas, 0);
  // what one terminal made the other reports as already made
  EXPECT_EQ(r[0].geradas + r[1].geradas, kRegras);
  EXPECT_EQ(r[0].geradas + r[0].existentes, r[1].geradas + r[1].existentes);

  // two months' payables removed: both terminals at once make each again, once
  guarda_.semVigiar([&] {
    for (const QString& regra : {regras.first(), regras.last()})
      db_->rawUpdate(QStringLiteral("UPDATE contas_pagar SET deletado_em = ? WHERE origem_tipo = 'RECORRENCIA' AND "
                                    "origem_id = ?"),
                     {DateFormatter::toIsoString(julho.toUTC()), regra});
  });
  const QList<ResultadoProcessamentoRecorrencia> deNovo = corrida();
  ASSERT_EQ(deNovo.size(), 2);
  EXPECT_EQ(deNovo[0].geradas + deNovo[1].geradas, 2);
  for (const QString& regra : regras) EXPECT_EQ(vivas(regra), 1) << regra.toStdString();
  outro->close();
}

TEST_P(DespesasRecorrentesEngineTest, AManualReceivableIsEditedWhateverOriginColumnsTheTableHas) {
  const auto preparo = preparoDoTeste();  // the repository's own SQL is the subject
  OutboxDeTeste outbox;
  ContaReceberRepository repo(db_, outbox);
  ContaReceberModel c;
  c.id = pre_ + QStringLiteral("-cr");
  c.descricao = QStringLiteral("Serviço");
  c.clienteNome = QStringLiteral("Maria");
  c.valorCentavos = 10000;
  c.dataEmissao = QDateTime(QDate(2031, 1, 1), QTime(12, 0), Qt::UTC);
  c.dataVencimento = QDateTime(QDate(2031, 2, 1), QTime(12, 0), Qt::UTC);
  repo.insert(c);
  c.descricao = QStringLiteral("Serviço de instalação");
  EXPECT_EQ(repo.update(c), 1);
  EXPECT_EQ(
      db_->rawQuery("SELECT descricao FROM contas_receber WHERE id = ?", {c.id}).first().value("descricao").toString(),
      QStringLiteral("Serviço de instalação"));
}

INSTANTIATE_TEST_SUITE_P(Motores, DespesasRecorrentesEngineTest,
                         ::testing::Values(MotorRecorrencia{"sqlite", DatabaseType::sqlite},
                                           MotorRecorrencia{"postgresql", DatabaseType::postgresql},
                                           MotorRecorrencia{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
