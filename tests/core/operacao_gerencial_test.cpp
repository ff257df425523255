// Management operations: returns, cancellation records and cancelled sales merged one per
// sale over a real local file, the filters, and the state holder's paging, periods,
// totals and alerts.
#include "venda_fixture.h"

#include "core/app_exception.h"
#include "providers/operacao_gerencial_provider.h"
#include "repositories/operacao_gerencial_repository.h"
#include "support/preparo_do_teste.h"

namespace {

// Rows are written straight into the tables by the three builders, and porVenda reads them back
// through the repository keyed by sale id. A test decides which sources a sale has by choosing the
// builders it calls for that id.
class OperacaoGerencialTest : public VendaFixture {
 protected:
  // The subtotal is set equal to the total, and every sale gets the same timestamp of 1 December,
  // so an operation dated later must have taken its date from another column or table.
  void vendaRow(const QString& id, const QString& numero, qint64 total, const QString& status = "FINALIZADA",
                const QVariantMap& extra = {}) {
    QVariantMap r{{"id", id},
                  {"numero_venda", numero},
                  {"data_hora", "2026-12-01T10:00:00.000Z"},
                  {"subtotal_centavos", total},
                  {"total_centavos", total},
                  {"status", status},
                  {"cliente_nome", "Maria Souza"},
                  {"usuario_nome", "Ana"},
                  {"forma_pagamento", "DINHEIRO"}};
    // Inserting an existing key replaces its value, so extra can override a default above as well
    // as add columns such as observacao and deletado_em.
    for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
    {
      // The inner braces end the life of preparo right after the insert, so reads made later in
      // the test run without it. The other builders follow the same pattern.
      const auto preparo = preparoDoTeste();
      db()->insert("vendas", r);
    }
  }
  // The three amounts are stored as given, with no check that refunded plus pending equals valor.
  // Only the refund status is derived: a pending 3000 gives PENDENTE, 0 gives CONCLUIDO. The sale
  // number is fixed at 000010, even for a return of another sale.
  void devolucaoRow(const QString& id, const QString& venda, const QString& quando, qint64 valor, qint64 reembolsado,
                    qint64 pendente, bool total = false) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("devolucoes_venda", {{"id", id},
                                        {"venda_id", venda},
                                        {"numero_venda", "000010"},
                                        {"usuario_nome", "Ana"},
                                        {"data_hora", quando},
                                        {"motivo", "Produto com Defeito"},
                                        {"forma_reembolso", "dinheiro"},
                                        {"valor_total_centavos", valor},
                                        {"valor_reembolsado_centavos", reembolsado},
                                        {"valor_pendente_centavos", pendente},
                                        {"status_reembolso", pendente > 0 ? "PENDENTE" : "CONCLUIDO"},
                                        {"is_total", total ? 1 : 0}});
    }
    {
      const auto preparo = preparoDoTeste();
      // One item per return, its id built from the return's. The fractional 1.5 shows that
      // quantities are not whole numbers, and the item total is simply valor, not quantity times
      // price.
      db()->insert("devolucao_itens", {{"id", id + "-i"},
                                       {"devolucao_id", id},
                                       {"produto_id", "p1"},
                                       {"codigo_produto", "789"},
                                       {"descricao_produto", "Café"},
                                       {"quantidade_vendida", 3},
                                       {"quantidade_devolver", 1.5},
                                       {"preco_unitario_centavos", 1000},
                                       {"total_centavos", valor}});
    }
  }
  // Start and creation are separate parameters so that a record can be given an empty start.
  // Leaving out autorizador binds a null QVariant, which is stored as NULL.
  void cancelamentoRow(const QString& id, const QString& venda, const QString& status, const QString& inicio,
                       const QString& criado, const QVariant& autorizador = QVariant()) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("sale_cancellations", {{"id", id},
                                          {"company_id", "empresa-principal"},
                                          {"sale_id", venda},
                                          {"status", status},
                                          {"reason_code", "DESISTENCIA"},
                                          {"reason_description", "Cliente desistiu"},
                                          {"requested_by", "Bruno"},
                                          {"authorized_by", autorizador},
                                          {"started_at", inicio},
                                          {"created_at", criado}});
    }
  }

  // Wide enough to hold every date used by the rows here, so a sale missing from the result was
  // lost in the merge and not by the period.
  static FiltroOperacoesGerenciais todoPeriodo() {
    FiltroOperacoesGerenciais f;
    f.dataInicio = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    f.dataFim = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    return f;
  }

  // QHash would silently overwrite a repeated key, so the duplicate check has to come before the
  // insert. It is an EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  QHash<QString, OperacaoGerencialModel> porVenda(const FiltroOperacoesGerenciais& f = todoPeriodo()) {
    QHash<QString, OperacaoGerencialModel> out;
    for (const auto& op : OperacaoGerencialRepository(db()).listarOperacoes(f)) {
      EXPECT_FALSE(out.contains(op.vendaId)) << op.vendaId.toStdString();
      out.insert(op.vendaId, op);
    }
    return out;
  }
};

TEST_F(OperacaoGerencialTest, ReturnsRecordsAndCancelledSalesMergeOnePerSale) {
  vendaRow("va", "000010", 10000);
  // The amounts add up: 2000 refunded and 3000 pending out of 5000, which is the partly refunded
  // case.
  devolucaoRow("da", "va", "2026-12-02T10:00:00.000Z", 5000, 2000, 3000);
  cancelamentoRow("ca", "va", "PROCESSING", "2026-12-03T10:00:00.000Z", "2026-12-03T10:00:00.000Z");
  vendaRow("vb", "000011", 8000);
  // The newer return is inserted first and its id also sorts first, so neither insertion order nor
  // id order would pick the older one by luck. Only the older is marked total, which makes the
  // choice visible in the kind as well.
  devolucaoRow("db-novo", "vb", "2026-12-05T10:00:00.000Z", 1000, 1000, 0);
  devolucaoRow("db-velho", "vb", "2026-12-04T10:00:00.000Z", 2000, 2000, 0, true);
  vendaRow("vc", "000012", 3000, "CANCELADA");
  // The empty start forces the date to come from the creation time, 6 December at 09:00.
  cancelamentoRow("cc", "vc", "COMPLETED", "", "2026-12-06T09:00:00.000Z", "Gerente Lia");
  // The text has two "MOTIVO:" marks and blanks around the last reason, so both the choice of the
  // last mark and the trimming are exercised. deletado_em differs from the sale's own date to show
  // which one is used.
  vendaRow("vd", "000013", 4000, "CANCELADA",
           {{"observacao", "CANCELAMENTO: x MOTIVO: primeiro MOTIVO:   troca de produto  "},
            {"deletado_em", "2026-12-07T10:00:00.000Z"}});
  vendaRow("ve", "000014", 6000, "CANCELAMENTO_PENDENTE");
  cancelamentoRow("ce", "ve", "FAILED", "2026-12-08T10:00:00.000Z", "2026-12-08T10:00:00.000Z");

  const auto ops = porVenda();
  // Three returns, three records and three sales with a cancellation status make nine sources for
  // five sales. This stops the test on a mismatch because value() on a missing key returns a
  // default model, and the checks below would then fail confusingly.
  ASSERT_EQ(ops.size(), 5);
  // a return with a later (unfinished) record: the return's kind and money, the record's
  // status, id and people; the owed refund still points at the return
  const auto& a = ops.value("va");
  EXPECT_EQ(a.tipo, TipoOperacaoGerencial::DEVOLUCAO_PARCIAL);
  // The record's PROCESSING wins over the return's own pending refund status.
  EXPECT_EQ(a.status, StatusOperacaoGerencial::EM_ANDAMENTO);
  EXPECT_EQ(a.id, QStringLiteral("ca"));
  EXPECT_EQ(a.operadorNome, QStringLiteral("Bruno"));
  EXPECT_EQ(a.devolucaoId, QStringLiteral("da"));
  EXPECT_EQ(a.valorReembolsadoCentavos, 2000);
  EXPECT_EQ(a.valorPendenteCentavos, 3000);
  EXPECT_EQ(a.statusFinanceiro, StatusFinanceiroOperacao::PARCIALMENTE_REEMBOLSADO);
  // The row holds "dinheiro" in lower case; the model gives it in capitals.
  EXPECT_EQ(a.formaReembolso, QStringLiteral("DINHEIRO"));
  // Here 3000 is pending and a return is linked. The two sales expected to refuse lack one of
  // these: vb has nothing pending, ve has no return.
  EXPECT_TRUE(a.podeReembolsar());
  // two returns: the older one stands for the sale
  const auto& b = ops.value("vb");
  EXPECT_EQ(b.id, QStringLiteral("db-velho"));
  EXPECT_EQ(b.tipo, TipoOperacaoGerencial::DEVOLUCAO_TOTAL);
  EXPECT_EQ(b.statusFinanceiro, StatusFinanceiroOperacao::TOTALMENTE_REEMBOLSADO);
  EXPECT_FALSE(b.podeReembolsar());
  // Both returns hold an item of 1.5, so a merge that added them together would give 3.0.
  EXPECT_DOUBLE_EQ(b.totalItensDevolvidos(), 1.5);
  // a cancelled sale with a record is listed once, from the record; no start: its creation
  const auto& c = ops.value("vc");
  EXPECT_EQ(c.id, QStringLiteral("cc"));
  EXPECT_EQ(c.codigo, QStringLiteral("#CAN-000012"));
  EXPECT_EQ(c.status, StatusOperacaoGerencial::FINALIZADA);
  // The stored text ends in Z, so the expected value is built in UTC. QDateTime compares instants,
  // so a result in local time would match too.
  EXPECT_EQ(c.dataHora, QDateTime(QDate(2026, 12, 6), QTime(9, 0), Qt::UTC));
  EXPECT_EQ(c.autorizadorNome, QStringLiteral("Gerente Lia"));
  EXPECT_FALSE(c.devolucaoId.has_value());
  // a cancelled sale without a record: the reason after the last "MOTIVO:"
  const auto& d = ops.value("vd");
  // With no record or return to lend an id, one is made from "CAN-" and the sale id.
  EXPECT_EQ(d.id, QStringLiteral("CAN-vd"));
  EXPECT_EQ(d.motivo, QStringLiteral("troca de produto"));
  EXPECT_EQ(d.dataHora, QDateTime(QDate(2026, 12, 7), QTime(10, 0), Qt::UTC));
  // a failed record: money and stock still owed, nothing a cash refund can settle here
  const auto& e = ops.value("ve");
  EXPECT_EQ(e.status, StatusOperacaoGerencial::FALHA);
  EXPECT_EQ(e.statusFinanceiro, StatusFinanceiroOperacao::AGUARDANDO_REEMBOLSO);
  EXPECT_EQ(e.statusEstoque, StatusEstoqueOperacao::AGUARDANDO_RETORNO);
  // No return narrows the amount, so the whole sale total of 6000 is owed.
  EXPECT_EQ(e.valorPendenteCentavos, 6000);
  EXPECT_FALSE(e.podeReembolsar());

  // newest first
  const auto lista = OperacaoGerencialRepository(db()).listarOperacoes(todoPeriodo());
  // Neighbours are compared with GE, so two operations at the same instant may come in either
  // order.
  for (int i = 1; i < lista.size(); ++i) EXPECT_GE(lista.at(i - 1).dataHora, lista.at(i).dataHora);

  // without the cancellation tables, returns and cancelled sales are still listed
  {
    // The tables stay gone for the rest of this test, so any check that needs a cancellation
    // record must stay above this point.
    const auto preparo = preparoDoTeste();
    db()->execute("DROP TABLE sale_cancellation_steps");
  }
  {
    const auto preparo = preparoDoTeste();
    db()->execute("DROP TABLE sale_cancellations");
  }
  const auto semRegistros = porVenda();
  EXPECT_EQ(semRegistros.size(), 5);
  // Without its record, va falls back to the return, whose refund still has 3000 pending. ve is
  // now found through the status of the sale itself and gets a made-up id like vd.
  EXPECT_EQ(semRegistros.value("va").status, StatusOperacaoGerencial::PENDENTE);
  EXPECT_EQ(semRegistros.value("ve").id, QStringLiteral("CAN-ve"));
}

// passaFiltro is called statically on models built in memory, so no rows are needed. The base
// operation passes the base filter, as the first case confirms, and each other case changes only
// what it is about.
TEST_F(OperacaoGerencialTest, TheFiltersKeepTheWholeLastDayAndSearchIgnoresCaseAndBlanks) {
  OperacaoGerencialModel op;
  op.dataHora = QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59));
  op.numeroVenda = QStringLiteral("000123");
  op.codigo = QStringLiteral("#000123");
  op.clienteNome = QStringLiteral("maria souza");
  op.operadorNome = QStringLiteral("Ana Lima");
  op.terminalNome = QStringLiteral("Caixa 02");
  op.formaPagamento = QStringLiteral("PIX");
  op.formaReembolso = QStringLiteral("DINHEIRO");
  op.status = StatusOperacaoGerencial::PENDENTE;
  op.tipo = TipoOperacaoGerencial::DEVOLUCAO_PARCIAL;
  auto f = [] {
    FiltroOperacoesGerenciais x;
    x.dataInicio = QDateTime(QDate(2026, 12, 15), QTime(18, 30));  // only the day counts
    x.dataFim = QDateTime(QDate(2026, 12, 15), QTime(8, 0));
    x.operador = QStringLiteral("Todos");
    x.formaPagamento = QStringLiteral("Todas");
    return x;
  };
  struct Caso {
    const char* nome;
    // Receives both the operation and the filter, so a case can move either side; passa is the
    // expected answer.
    std::function<void(OperacaoGerencialModel&, FiltroOperacoesGerenciais&)> mudar;
    bool passa;
  };
  const QList<Caso> casos = {
      {"último segundo do dia", [](auto&, auto&) {}, true},
      {"meia-noite seguinte", [](auto& o, auto&) { o.dataHora = QDateTime(QDate(2026, 12, 16), QTime(0, 0)); }, false},
      {"início do dia", [](auto& o, auto&) { o.dataHora = QDateTime(QDate(2026, 12, 15), QTime(0, 0)); }, true},
      {"busca em maiúsculas", [](auto&, auto& x) { x.busca = QStringLiteral("  MARIA SOU "); }, true},
      {"busca que não acha", [](auto&, auto& x) { x.busca = QStringLiteral("joão"); }, false},
      {"forma de reembolso", [](auto&, auto& x) { x.formaPagamento = QStringLiteral("dinheiro"); }, true},
      {"terminal", [](auto&, auto& x) { x.terminal = QStringLiteral("caixa 01"); }, false},
      {"tipo", [](auto&, auto& x) { x.tipo = TipoOperacaoGerencial::CANCELAMENTO; }, false},
      {"status", [](auto&, auto& x) { x.status = StatusOperacaoGerencial::PENDENTE; }, true},
      {"só não finalizados",
       [](auto& o, auto& x) {
         // The status must change as well, because the base operation is PENDENTE and would pass
         // this filter.
         x.somenteNaoFinalizados = true;
         o.status = StatusOperacaoGerencial::FINALIZADA;
       },
       false},
  };
  for (const Caso& c : casos) {
    // Fresh copies for each case, so a change made by one cannot leak into the next.
    OperacaoGerencialModel o = op;
    FiltroOperacoesGerenciais x = f();
    c.mudar(o, x);
    EXPECT_EQ(OperacaoGerencialRepository::passaFiltro(o, x), c.passa) << c.nome;
  }
}

// Even positions owe 1000 and odd ones are fully refunded, so 60 operations give 30 pending and
// 30000 owed. The ids depend only on position, which lets a selection be found again after a
// reload.
QList<OperacaoGerencialModel> operacoes(int n) {
  QList<OperacaoGerencialModel> out;
  for (int i = 0; i < n; ++i) {
    OperacaoGerencialModel op;
    op.id = QStringLiteral("op-%1").arg(i);
    op.valorAfetadoCentavos = 1000;
    op.valorReembolsadoCentavos = i % 2 ? 1000 : 0;
    op.valorPendenteCentavos = i % 2 ? 0 : 1000;
    op.statusFinanceiro =
        i % 2 ? StatusFinanceiroOperacao::TOTALMENTE_REEMBOLSADO : StatusFinanceiroOperacao::AGUARDANDO_REEMBOLSO;
    op.status = i % 2 ? StatusOperacaoGerencial::FINALIZADA : StatusOperacaoGerencial::PENDENTE;
    out << op;
  }
  return out;
}

TEST(OperacaoGerencialProviderTest, ShowsTwentyFiveMoreAtATimeWithTotalsOfEverythingLoaded) {
  int n = 60;
  bool falhar = false;
  FiltroOperacoesGerenciais ultimo;
  // The loader and the clock are passed in, so no database or real time is involved. The lambda
  // holds n, falhar and ultimo by reference, letting the test change the next load; they are
  // declared first so that they outlive the provider.
  OperacaoGerencialProvider p(
      [&](const FiltroOperacoesGerenciais& f) {
        // Thrown before ultimo is assigned, so ultimo always holds the filter of the last
        // successful load.
        if (falhar) throw AppException(QStringLiteral("falha"));
        ultimo = f;
        return operacoes(n);
      },
      [] { return QDateTime(QDate(2026, 12, 15), QTime(14, 0)); });
  p.carregarOperacoes();
  EXPECT_EQ(p.operacoesExibidas().size(), 25);
  p.carregarMais();
  EXPECT_EQ(p.operacoesExibidas().size(), 50);
  p.carregarMais();
  EXPECT_EQ(p.operacoesExibidas().size(), 60);
  EXPECT_FALSE(p.temMaisParaCarregar());
  p.carregarMais();
  // 60 operations fill pages of 25, 25 and 10, so a further request must leave the page at 3.
  EXPECT_EQ(p.paginaAtual(), 3);
  // totals and alerts cover operations not displayed yet
  EXPECT_EQ(p.valorTotalPendenteCentavos(), 30000);
  EXPECT_EQ(p.quantidadeComPendencia(), 30);
  ASSERT_EQ(p.alertasAtivos().size(), 1);
  EXPECT_EQ(p.alertasAtivos().first().texto, QStringLiteral("30 reembolso(s) aguardando confirmação"));

  // a filter change starts again at 25 and sends the type
  p.selecionarOperacao(p.operacoes().at(40));
  // The label is turned into the enum and triggers a reload. The fake loader ignores the filter
  // and still returns 60, so operation 40 lies outside the 25 displayed but stays selected,
  // because it is among those loaded.
  p.setFiltroTipo(QStringLiteral("Devolução Parcial"));
  EXPECT_EQ(ultimo.tipo, TipoOperacaoGerencial::DEVOLUCAO_PARCIAL);
  EXPECT_EQ(p.operacoesExibidas().size(), 25);
  ASSERT_TRUE(p.operacaoSelecionada().has_value());  // still listed
  // a failed load keeps what was shown
  falhar = true;
  // The reload throws inside this call and nothing here catches it, so the provider has to absorb
  // the exception and also clear its loading flag.
  p.setBuscaTexto(QStringLiteral("x"));
  EXPECT_EQ(p.operacoes().size(), 60);
  EXPECT_FALSE(p.carregando());
  // a selection no longer listed closes the details
  falhar = false;
  // Ten operations end at op-9, so the selected op-40 is gone.
  n = 10;
  p.carregarOperacoes();
  EXPECT_FALSE(p.operacaoSelecionada().has_value());
  n = 0;
  p.carregarOperacoes();
  EXPECT_TRUE(p.alertasAtivos().isEmpty());

  // The alert key sets two filters at once, and the loader sees both even though the list is empty
  // at this point.
  p.aplicarFiltroAlerta(QStringLiteral("reembolsos_pendentes"));
  EXPECT_TRUE(ultimo.somenteNaoFinalizados);
  EXPECT_EQ(ultimo.status, StatusOperacaoGerencial::PENDENTE);
  p.limparFiltros();
  // ultimo changes only when a load runs, so seeing the cleared values proves that clearing also
  // reloads.
  EXPECT_FALSE(ultimo.tipo.has_value());
  EXPECT_FALSE(ultimo.somenteNaoFinalizados);
}

// The loader returns nothing because only the dates matter. The clock is held by reference, so
// moving agora changes what the next quick period is worked out from.
TEST(OperacaoGerencialProviderTest, QuickPeriodsCoverWholeDays) {
  QDateTime agora(QDate(2026, 12, 15), QTime(14, 0));
  OperacaoGerencialProvider p([](const FiltroOperacoesGerenciais&) { return QList<OperacaoGerencialModel>{}; },
                              [&] { return agora; });
  // Checked before any period is chosen: the default runs from the first of the month to the last
  // second of today.
  EXPECT_EQ(p.dataInicio(), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
  EXPECT_EQ(p.dataFim(), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59)));
  p.setPeriodoRapido(PeriodoRapidoOperacao::ULTIMOS_7_DIAS);
  // Seven days back from the 15th is the 8th.
  EXPECT_EQ(p.dataInicio().date(), QDate(2026, 12, 8));
  p.setPeriodoRapido(PeriodoRapidoOperacao::HOJE);
  EXPECT_EQ(p.dataInicio(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
  // On the first of the month, yesterday falls in the previous one, so simply lowering the day
  // number would fail. The provider must also read the clock again here, not keep the time it was
  // built with.
  agora = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
  p.setPeriodoRapido(PeriodoRapidoOperacao::ONTEM);
  EXPECT_EQ(p.dataInicio(), QDateTime(QDate(2026, 11, 30), QTime(0, 0)));
  EXPECT_EQ(p.dataFim(), QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59)));
  p.setDataPersonalizada(QDateTime(QDate(2026, 10, 1), QTime(0, 0)), QDateTime(QDate(2026, 10, 31), QTime(23, 59, 59)));
  EXPECT_EQ(p.periodoRapido(), PeriodoRapidoOperacao::PERSONALIZADO);
  p.setPeriodoRapido(PeriodoRapidoOperacao::PERSONALIZADO);  // keeps the range
  EXPECT_EQ(p.dataInicio().date(), QDate(2026, 10, 1));
}

}  // namespace
