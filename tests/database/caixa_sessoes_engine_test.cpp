// Cash sessions opened by two terminals of one store at the same moment, on databases the program
// itself built (a copy of the local file; server databases made by the program's server
// migrations): each session gets a label of its own.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/caixa_repository.h"
#include "scratch_databases.h"
#include "support/guarda_outbox.h"
#include "support/test_env.h"

namespace {

struct MotorSessoes {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorSessoes& m, std::ostream* os) { *os << m.nome; }

class CaixaSessoesEngineTest : public ::testing::TestWithParam<MotorSessoes> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-caixa"), QStringLiteral("Caixa Carla"));
    // the acts the screens open around these writers
    atos_.emplace(QStringList{QStringLiteral("CASH_OPEN"), QStringLiteral("CASH_CLOSE"), QStringLiteral("CASH_SANGRIA"),
                              QStringLiteral("CASH_SUPRIMENTO"), QStringLiteral("FINANCIAL_SETTLEMENT"),
                              QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE"), QStringLiteral("PDV_FINALIZE_SALE"),
                              QStringLiteral("WAREHOUSE_TRANSFER")});
    guarda_.armar(db_);
  }
  void TearDown() override {
    atos_.reset();
    guarda_.verificar();
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  std::optional<AtoDosTerminais> atos_;

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString pre_;
};

// Two terminals of one store open their sessions at the same moment, ten rounds: twenty sessions,
// twenty labels, and a session opened afterwards takes the next one.
TEST_P(CaixaSessoesEngineTest, SessionsOpenedAtOnceTakeLabelsOfTheirOwn) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QString loja = pre_ + QStringLiteral("loja");
  // the operational day exists before the race: opening it is not what this test is about
  OutboxDeTeste fila;
  const CaixaModel primeira = CaixaRepository(db_, fila).abrirCaixa(0, std::nullopt, loja, std::nullopt,
                                                                    QStringLiteral("u0"), pre_ + QStringLiteral("t0"));
  QStringList rotulos{primeira.numeroSessao.value_or(QString())};
  QStringList recusas;
  for (int rodada = 0; rodada < 10; ++rodada) {
    std::mutex m;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        const CaixaModel c = CaixaRepository(d, o).abrirCaixa(
            1000, primeira.diaOperacionalId, loja, std::nullopt, QStringLiteral("u%1").arg(terminal),
            pre_ + QStringLiteral("t%1-%2").arg(rodada).arg(terminal));
        std::lock_guard lock(m);
        rotulos << c.numeroSessao.value_or(QString());
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
  }
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(QStringLiteral(" | ")).toStdString();
  // as stored, not only as returned
  QStringList guardados;
  for (const DbRow& r : db_->rawQuery(
           QStringLiteral("SELECT numero_sessao FROM caixas WHERE filial_id = ? ORDER BY numero_sessao"), {loja}))
    guardados << r.value(QStringLiteral("numero_sessao")).toString();
  EXPECT_EQ(guardados.size(), 21);
  QStringList distintos = guardados;
  distintos.removeDuplicates();
  EXPECT_EQ(distintos, guardados);
  rotulos.sort();
  EXPECT_EQ(rotulos, guardados);
  const CaixaModel depois = CaixaRepository(db_, fila).abrirCaixa(0, primeira.diaOperacionalId, loja, std::nullopt,
                                                                  QStringLiteral("u9"), pre_ + QStringLiteral("t9"));
  EXPECT_FALSE(guardados.contains(depois.numeroSessao.value_or(QString())));
  EXPECT_GT(depois.numeroSessao.value_or(QString()), guardados.last());
  outro->close();
}

INSTANTIATE_TEST_SUITE_P(Motores, CaixaSessoesEngineTest,
                         ::testing::Values(MotorSessoes{"sqlite", DatabaseType::sqlite},
                                           MotorSessoes{"postgresql", DatabaseType::postgresql},
                                           MotorSessoes{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
