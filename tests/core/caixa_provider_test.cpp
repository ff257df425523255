// The cash holder over a real local file opened as the app opens it: the audit of a
// divergence, the stored closing figures and the recompute of open sessions at every open.
#include "audit_db_fixture.h"
#include "doubles/outbox_teste.h"

#include "core/database/migrations/database_migrations.h"
#include "providers/caixa_provider.h"
#include "repositories/turno_caixa_repository.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <map>
#include "support/preparo_do_teste.h"

namespace {

// Runs CaixaProvider against the fixture's database and checks both the state it holds and the
// rows it stores or queues. SetUp adds a cash payment method and has the outbox double note each
// entry in fila as "entity operation". Sales are inserted straight into the tables, behind the
// provider's back, which shows whether a closing reads the database again or relies on figures it
// already held. Direct writes are made while a preparoDoTeste guard is alive, and its scope ends
// before the provider is called again.
class CaixaProviderTest : public AuditDbFixture {
 protected:
  void SetUp() override {
    AuditDbFixture::SetUp();
    auto d = db();
    {
      const auto preparo = preparoDoTeste();
      d->insert("formas_pagamento", {{"id", "fp-teste-din"},
                                     {"nome", "Dinheiro Teste"},
                                     {"tipo", "DINHEIRO"},
                                     {"icone", "payments"},
                                     {"cor_hex", "#16A34A"},
                                     {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }
    outbox.aoEnfileirar = [this](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
      fila << e.entity + QLatin1Char(' ') + e.operation;
    };
  }

  // a finalised sale of the drawer paid whole by one method, as the test's own rows
  void vendaPaga(const QString& caixaId, const QString& id, qint64 valor, const QString& formaId,
                 const QString& formaNome) {
    auto d = db();
    const auto preparo = preparoDoTeste();
    // The sale and its payment carry the same amount, so the sale counts as paid in full by a
    // single method.
    d->insert("vendas", {{"id", id},
                         {"caixa_id", caixaId},
                         {"numero_venda", id},
                         {"data_hora", "2026-01-01T10:00:00.000Z"},
                         {"subtotal_centavos", valor},
                         {"total_centavos", valor},
                         {"status", "FINALIZADA"}});
    // The payment's id is built from the sale's, so each call within a test needs a fresh sale id.
    d->insert("venda_pagamentos", {{"id", id + "-p"},
                                   {"venda_id", id},
                                   {"forma_pagamento_id", formaId},
                                   {"forma_pagamento_nome", formaNome},
                                   {"valor_centavos", valor},
                                   {"valor_recebido_centavos", valor},
                                   {"data_hora", "2026-01-01T10:00:00.000Z"}});
  }
  void vendaEmDinheiro(const QString& caixaId, const QString& id, qint64 valor) {
    vendaPaga(caixaId, id, valor, QStringLiteral("fp-teste-din"), QStringLiteral("Dinheiro Teste"));
  }

  qint64 divergencias() {
    // Yields -1 when the query gives no value, so a failed read can't pass for "no divergence
    // audited".
    return db()
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE situacao = 'Divergência de caixa'"))
        .value_or(-1);
  }

  // Declared before outbox and therefore destroyed after it, because the outbox callback appends
  // to this list.
  QStringList fila;
  OutboxDeTeste outbox;
};

}  // namespace

TEST_F(CaixaProviderTest, WithoutASessionOrDayTheOperationsAnswerFalseWithoutNotifying) {
  CaixaProvider p(db(), &outbox);
  // Attached after construction, so it counts only signals raised by the refused operations below.
  QSignalSpy spy(&p, &AppStateHolder::changed);
  EXPECT_FALSE(p.fecharCaixa(100));
  EXPECT_FALSE(p.iniciarConferencia());
  EXPECT_FALSE(p.realizarSuprimento(100, "x", std::nullopt));
  EXPECT_FALSE(p.realizarSangria(100, "x", std::nullopt));
  EXPECT_FALSE(p.encerrarDiaOperacional("x", std::nullopt));
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(fila.isEmpty());
}

TEST_F(CaixaProviderTest, AClosedSessionStoresThePerMethodTotalsItsSummaryShowed) {
  auto d = db();
  const struct {
    const char* id;
    const char* nome;
    const char* tipo;
  } formas[] = {{"fp-t-pix", "PIX", "PIX"},
                {"fp-t-deb", "Cartão de Débito", "CARTAO_DEBITO"},
                {"fp-t-cre", "Cartão de Crédito", "CARTAO_CREDITO"},
                {"fp-t-vale", "Vale Alimentação / Refeição", "VALE"},
                {"fp-t-out", "Outros", "OUTROS"}};
  for (const auto& f : formas) {
    const auto preparo = preparoDoTeste();
    d->insert("formas_pagamento", {{"id", f.id},
                                   {"nome", QString::fromUtf8(f.nome)},
                                   {"tipo", f.tipo},
                                   {"icone", "payments"},
                                   {"cor_hex", "#16A34A"},
                                   {"criado_em", "2026-01-01"}});
  }
  std::map<QString, QVariantMap> caixasEnviados;
  // Replaces the callback from SetUp, so fila stays empty in this test. Only the latest caixas row
  // of each operation is kept, which makes the UPDATE checked at the end the last one queued.
  outbox.aoEnfileirar = [&](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
    if (e.entity == QStringLiteral("caixas")) caixasEnviados[e.operation] = e.row;
  };
  CaixaProvider p(db(), &outbox);
  ASSERT_TRUE(p.abrirCaixa(5000, std::nullopt, QStringLiteral("u1")));
  const QString caixaId = p.caixaAtual()->id;
  int n = 0;
  const auto venda = [&](const char* forma, qint64 valor) {
    // The id is also stored as the method's name, so the payment rows carry no display name such
    // as "Cartão de Débito"; the link to formas_pagamento is the id.
    vendaPaga(caixaId, QStringLiteral("v-%1").arg(++n), valor, QString::fromLatin1(forma), QString::fromLatin1(forma));
  };
  venda("fp-teste-din", 2890);
  venda("fp-t-pix", 2000);
  venda("fp-t-deb", 1900);
  venda("fp-t-cre", 3350);
  venda("fp-t-cre", 100);
  venda("fp-t-vale", 700);
  venda("fp-t-out", 300);
  // Opening 5000 plus 2890 in cash makes 7890, an exact count; the other methods don't enter the
  // drawer.
  ASSERT_TRUE(p.fecharCaixa(7890, QStringLiteral("Conferido")));
  const DbRows r =
      d->rawQuery(QStringLiteral("SELECT total_dinheiro_centavos, total_pix_centavos, total_debito_centavos, "
                                 "total_credito_centavos, total_outros_centavos FROM caixas WHERE id = ?"),
                  {caixaId});
  ASSERT_EQ(r.size(), 1);
  // Credit adds up both of its sales, 3350 + 100 = 3450. VALE has no column of its own and joins
  // OUTROS: 700 + 300 = 1000.
  const QList<std::pair<const char*, qint64>> esperado{{"total_dinheiro_centavos", 2890},
                                                       {"total_pix_centavos", 2000},
                                                       {"total_debito_centavos", 1900},
                                                       {"total_credito_centavos", 3450},
                                                       {"total_outros_centavos", 1000}};
  // Must stop the test here: operator[] below would otherwise insert an empty row, and its missing
  // columns would read as zeros.
  ASSERT_TRUE(caixasEnviados.count(QStringLiteral("UPDATE")));
  for (const auto& [coluna, valor] : esperado) {
    EXPECT_EQ(r.first().value(QString::fromLatin1(coluna)).toLongLong(), valor) << coluna;
    EXPECT_EQ(caixasEnviados[QStringLiteral("UPDATE")].value(QString::fromLatin1(coluna)).toLongLong(), valor)
        << "sent to the server: " << coluna;
  }
}

TEST_F(CaixaProviderTest, ClosingShortStoresTheRecomputedFiguresAndAuditsOnce) {
  CaixaProvider p(db(), &outbox);
  p.atualizarFilial(QStringLiteral("f1"));
  // The store change reloads from the event loop, so it is let through before the session opens
  // and can't arrive halfway through the test.
  QCoreApplication::processEvents();
  ASSERT_TRUE(p.abrirCaixa(10000, QStringLiteral("Manhã"), QStringLiteral("u1")));
  EXPECT_TRUE(p.isCaixaAberto());
  ASSERT_TRUE(p.diaOperacionalAtual());
  // With no operational day open, opening a session creates one as well, and the day is queued
  // ahead of the session.
  EXPECT_EQ(fila, (QStringList{"dias_operacionais INSERT", "caixas INSERT"}));

  EXPECT_FALSE(p.abrirCaixa(500, std::nullopt, QStringLiteral("u1")));
  EXPECT_EQ(p.erro().value_or(""), QStringLiteral("Já existe uma sessão de caixa aberta no sistema (#SESSAO-0001)."));

  // A blank reason is accepted and replaced by a default text, which fills both description and
  // motivo.
  ASSERT_TRUE(p.realizarSuprimento(2000, QStringLiteral("   "), QStringLiteral("u1")));
  ASSERT_EQ(p.movimentacoes().size(), 1);
  EXPECT_EQ(p.movimentacoes()[0].descricao, QStringLiteral("Suprimento de caixa"));
  EXPECT_EQ(p.movimentacoes()[0].motivo.value_or(""), QStringLiteral("Suprimento de caixa"));
  ASSERT_TRUE(p.realizarSangria(500, QStringLiteral(" Cofre "), QStringLiteral("u1")));
  // 10000 opening + 2000 added - 500 withdrawn = 11500.
  EXPECT_EQ(p.dinheiroEsperadoCentavos(), 11500);

  // the counter saw 11500; a cash sale lands before the closing commits
  vendaEmDinheiro(p.caixaAtual()->id, QStringLiteral("v-durante"), 3000);
  ASSERT_TRUE(p.fecharCaixa(14000, QStringLiteral("Troco a menos")));
  ASSERT_TRUE(p.ultimoFechamento());
  // The closing recomputes from the database: 11500 + 3000 from the late sale = 14500. Counting
  // 14000 is then 500 short, whereas the earlier figure would have shown a surplus of 2500.
  EXPECT_EQ(p.ultimoFechamento()->esperadoCentavos, 14500);
  EXPECT_EQ(p.ultimoFechamento()->diferencaCentavos, -500);
  EXPECT_EQ(divergencias(), 1);
  EXPECT_FALSE(p.isCaixaAberto());
  EXPECT_FALSE(p.isEmConferencia());
  EXPECT_EQ(p.dinheiroEsperadoCentavos(), 0);
  // Closing a session leaves the operational day open; the day has its own closing, tried further
  // down.
  EXPECT_TRUE(p.diaOperacionalAtual());
  // Guards the [0] accesses that follow, which are invalid on an empty list.
  ASSERT_FALSE(p.historicoCaixas().isEmpty());
  EXPECT_EQ(p.historicoCaixas()[0].diferencaCentavos.value_or(0), -500);
  EXPECT_EQ(p.historicoCaixas()[0].saldoEsperadoCentavos(), 14500);

  // an exact count writes no audit; the day cannot close while a session is in conference
  ASSERT_TRUE(p.abrirCaixa(700, std::nullopt, QStringLiteral("u1")));
  ASSERT_TRUE(p.iniciarConferencia());
  EXPECT_TRUE(p.isEmConferencia());
  EXPECT_FALSE(p.encerrarDiaOperacional(QString(), QStringLiteral("u1")));
  EXPECT_EQ(p.erro().value_or(""), QStringLiteral("Não é possível encerrar o Dia Operacional enquanto houver sessões "
                                                  "de caixa abertas ou em conferência."));
  // A session can be closed straight from conference. It had no sales, so 700 counted against 700
  // expected leaves the audit count at 1.
  ASSERT_TRUE(p.fecharCaixa(700, QStringLiteral("ok")));
  EXPECT_EQ(divergencias(), 1);
  // The same call that was refused above succeeds now that no session is open or in conference.
  EXPECT_TRUE(p.encerrarDiaOperacional(QString(), QStringLiteral("u1")));
  EXPECT_FALSE(p.diaOperacionalAtual());
  EXPECT_TRUE(fila.contains(QStringLiteral("dias_operacionais UPDATE")));
}

TEST_F(CaixaProviderTest, StoreChangeReloadsAfterTheCallerReturnsAndABadDateIsRefused) {
  CaixaProvider p(db(), &outbox);
  QSignalSpy spy(&p, &AppStateHolder::changed);
  p.atualizarFilial(QStringLiteral("f1"));
  // Nothing may be signalled inside the call itself; the reload runs only once events are
  // processed.
  EXPECT_EQ(spy.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_GT(spy.count(), 0);
  spy.clear();
  // Setting the store already in use must not trigger another reload.
  p.atualizarFilial(QStringLiteral("f1"));
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);

  // The business date has to be in year-month-day form. A refusal sets the error and leaves no day
  // open, so the valid date below starts from a clean state.
  EXPECT_FALSE(p.abrirDiaOperacional(QStringLiteral("27/08/2026"), QString(), QStringLiteral("u1")));
  EXPECT_TRUE(p.erro().value_or("").startsWith(QStringLiteral("Data comercial inválida")));
  EXPECT_FALSE(p.diaOperacionalAtual());
  EXPECT_TRUE(p.abrirDiaOperacional(QStringLiteral("2026-08-27"), QString(), QStringLiteral("u1")));
  EXPECT_EQ(p.diaOperacionalAtual()->dataOperacional, QStringLiteral("2026-08-27"));
  // One open day blocks any other, even for a different date, and the message names the day that
  // is open.
  EXPECT_FALSE(p.abrirDiaOperacional(QStringLiteral("2026-08-28"), QString(), QStringLiteral("u1")));
  EXPECT_EQ(p.erro().value_or(""),
            QStringLiteral("Já existe um Dia Operacional aberto (2026-08-27). Encerre-o antes de abrir um novo."));
}

TEST_F(CaixaProviderTest, OpeningTheDatabaseRecomputesTheOpenSessionsOnly) {
  QString aberto, fechado;
  {
    // Scoped so that the provider is gone before the database is closed underneath it.
    CaixaProvider p(db(), &outbox);
    ASSERT_TRUE(p.abrirCaixa(1000, std::nullopt, QStringLiteral("u1")));
    fechado = p.caixaAtual()->id;
    vendaEmDinheiro(fechado, QStringLiteral("v1"), 100);
    ASSERT_TRUE(p.fecharCaixa(1100));
    ASSERT_TRUE(p.abrirCaixa(1000, std::nullopt, QStringLiteral("u1")));
    aberto = p.caixaAtual()->id;
  }
  vendaEmDinheiro(aberto, QStringLiteral("v2"), 250);  // written without a recompute
  {
    const auto preparo = preparoDoTeste();
    // Plants a figure no recompute would produce: this session's own numbers give 1000 + 100 =
    // 1100. If the 1 survives, the session was skipped.
    db()->execute(QStringLiteral("UPDATE caixas SET valor_esperado_centavos = 1 WHERE id = ?"), {fechado});
  }
  // Makes the next db() open the file again, and it is that opening which recomputes.
  DatabaseHelper::instance().close();

  // Taken anew after the close, since any handle from before belongs to the closed database.
  auto d = db();
  const auto esperado = [&](const QString& id) {
    return d->firstIntValue(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {id})
        .value_or(-1);
  };
  // 1000 opening + 250 from the sale written directly = 1250.
  EXPECT_EQ(esperado(aberto), 1250);
  EXPECT_EQ(esperado(fechado), 1);  // a closed session keeps what its closing stored
}

TEST_F(CaixaProviderTest, ShiftsListedByStartThenNameWithoutTheDeletedOnes) {
  auto d = db();
  const auto turno = [&](const char* id, const char* nome, const char* inicio, int ativo, const QVariant& deletado) {
    {
      const auto preparo = preparoDoTeste();
      d->insert("caixa_turnos", {{"id", id},
                                 {"nome", nome},
                                 {"horario_inicio", inicio},
                                 {"horario_fim", "23:00"},
                                 {"dias_semana", "[1,2]"},
                                 {"ativo", ativo},
                                 {"criado_em", "2026-01-01T00:00:00.000Z"},
                                 {"deletado_em", deletado}});
    }
  };
  // Confirms the table starts empty, so the exact list compared at the end holds only this test's
  // rows.
  EXPECT_TRUE(TurnoCaixaRepository(d).getAll().isEmpty());
  turno("t1", "Tarde", "13:00", 1, {});
  // Inactive but not deleted, so it must still be listed. It also goes in before "Manhã A" with
  // the same start, so insertion order can't produce the expected result.
  turno("t2", "Manhã B", "07:00", 0, {});
  turno("t3", "Manhã A", "07:00", 1, {});
  turno("t4", "Noite", "19:00", 1, "2026-02-01T00:00:00.000Z");
  QStringList nomes;
  for (const auto& t : TurnoCaixaRepository(d).getAll()) nomes << t.nome;
  // The two 07:00 shifts are ordered by name and 13:00 follows; "Noite" is left out because it has
  // a deletion date.
  EXPECT_EQ(nomes, (QStringList{"Manhã A", "Manhã B", "Tarde"}));
}
