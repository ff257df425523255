// The cancellation records: one row per step however often it is rewritten, every write
// queued for the server, and one run of a sale at a time.
#include "repositories/cancelamento_venda_repository.h"

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "venda_fixture.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

class CancelamentoVendaRepositoryTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  CancelamentoVendaModel registro(const QString& venda, const QDateTime& inicio) {
    CancelamentoVendaModel c({}, QStringLiteral("empresa-principal"), venda, StatusCancelamentoVenda::PROCESSING,
                             QStringLiteral("Duplicidade"), QStringLiteral("Duplicidade"), QStringLiteral("Ana"),
                             std::nullopt, inicio);
    c.steps = {
        CancelamentoVendaEtapaModel(c.id, QStringLiteral("Validar"), 1, TipoEtapaCancelamentoVenda::VALIDATION),
        CancelamentoVendaEtapaModel(c.id, QStringLiteral("Estoque"), 2, TipoEtapaCancelamentoVenda::STOCK_REVERSAL)};
    return c;
  }
  CancelamentoVendaRepository repositorio() { return CancelamentoVendaRepository(db(), outbox); }
};

TEST_F(CancelamentoVendaRepositoryTest, StepsAreRewrittenInPlaceAndEveryWriteIsQueued) {
  const QDateTime inicio = QDateTime::currentDateTimeUtc();
  auto c = registro(QStringLiteral("v1"), inicio);
  auto r = repositorio();
  r.saveCancellation(c);
  const auto fim = c.steps[1].copyWith(
      {.status = StatusEtapaCancelamentoVenda::SUCCESS, .startedAt = inicio, .finishedAt = inicio.addSecs(2)});
  r.updateStep(c.steps[1].copyWith({.status = StatusEtapaCancelamentoVenda::RUNNING, .startedAt = inicio}),
               StatusEtapaCancelamentoVenda::PENDING);
  r.updateStep(fim, StatusEtapaCancelamentoVenda::RUNNING);
  EXPECT_EQ(fim.description, QStringLiteral("Estoque"));  // what was planned never changes
  r.updateCancellationStatus(c.id, StatusCancelamentoVenda::PROCESSING, StatusCancelamentoVenda::COMPLETED,
                             inicio.addSecs(3));

  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellation_steps WHERE cancellation_id = ?", {c.id}), 2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellation_steps WHERE payload_json IS NOT NULL OR error_code IS "
                   "NOT NULL"),
            0);
  const DbRow s = db()->rawQuery("SELECT * FROM sale_cancellation_steps WHERE id = ?", {fim.id}).value(0);
  EXPECT_EQ(s.value("status").toString(), QStringLiteral("SUCCESS"));
  const DbRow row = db()->rawQuery("SELECT * FROM sale_cancellations WHERE id = ?", {c.id}).value(0);
  EXPECT_EQ(row.value("status").toString(), QStringLiteral("COMPLETED"));
  EXPECT_TRUE(row.value("started_at").toString().endsWith('Z'));
  EXPECT_TRUE(row.value("created_at").toString().endsWith('Z'));
  EXPECT_FALSE(row.value("finished_at").toString().endsWith('Z'));
  EXPECT_EQ(DateFormatter::parseIsoString(row.value("finished_at").toString()).toUTC().toSecsSinceEpoch(),
            inicio.addSecs(3).toSecsSinceEpoch());

  // the record twice (insert, final status) and each step at each write
  EXPECT_EQ(daTabela("sale_cancellations").size(), 2);
  EXPECT_EQ(daTabela("sale_cancellations").last().row.value("status").toString(), QStringLiteral("COMPLETED"));
  EXPECT_EQ(daTabela("sale_cancellation_steps").size(), 4);
  EXPECT_EQ(daTabela("sale_cancellation_steps").last().row.value("status").toString(), QStringLiteral("SUCCESS"));

  EXPECT_THROW(r.updateStep(CancelamentoVendaEtapaModel({}, QStringLiteral("x"), 1, TipoEtapaCancelamentoVenda::AUDIT),
                            StatusEtapaCancelamentoVenda::PENDING),
               AppException);
  const auto feitas = r.etapasConcluidasDaVenda(QStringLiteral("v1"));
  ASSERT_EQ(feitas.size(), 1);
  EXPECT_EQ(feitas.first().first, TipoEtapaCancelamentoVenda::STOCK_REVERSAL);
  EXPECT_TRUE(r.etapasConcluidasDaVenda(QStringLiteral("v1"), c.id).isEmpty());
}

TEST_F(CancelamentoVendaRepositoryTest, OneRunOfASaleAtATime) {
  const QDateTime t0 = QDateTime::currentDateTimeUtc();
  auto r = repositorio();
  const auto primeiro = registro(QStringLiteral("v2"), t0);
  r.iniciarExecucao(primeiro, t0, 300);
  EXPECT_THROW(r.iniciarExecucao(registro(QStringLiteral("v2"), t0), t0.addSecs(10), 300), AppException);
  r.iniciarExecucao(registro(QStringLiteral("v3"), t0), t0.addSecs(10), 300);  // another sale goes on
  // a step written later keeps the run alive past its start
  r.updateStep(
      primeiro.steps[0].copyWith({.status = StatusEtapaCancelamentoVenda::RUNNING, .startedAt = t0.addSecs(250)}),
      StatusEtapaCancelamentoVenda::PENDING);
  EXPECT_THROW(r.iniciarExecucao(registro(QStringLiteral("v2"), t0), t0.addSecs(400), 300), AppException);
  // silent for longer than the limit: the earlier run stopped, a new one may start
  const auto retomado = registro(QStringLiteral("v2"), t0.addSecs(600));
  r.iniciarExecucao(retomado, t0.addSecs(600), 300);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations WHERE id = ? AND status = 'FAILED'", {primeiro.id}), 1);
  // a run that ended never holds the sale
  r.updateCancellationStatus(retomado.id, StatusCancelamentoVenda::PROCESSING, StatusCancelamentoVenda::COMPLETED, t0);
  r.iniciarExecucao(registro(QStringLiteral("v2"), t0.addSecs(610)), t0.addSecs(610), 300);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = 'v2'"), 3);
}

}  // namespace
