// The sale cancellation dialog over a real local file: a card paid without integration goes
// back the way the operator chooses, and the file says which.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screenshot.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/page/app_page_header.h"

namespace {

// Drives the real cancellation dialog over a copy of the model database and then reads the tables
// back to see what it wrote. Each case starts from its own file, with an open till session and one
// finished card sale of 50,00; the test opens the dialog, waits for its plan, chooses a reason,
// confirms and waits for the concluded stage before it queries. Setup writes happen inside a
// preparation scope and the outbox guard is armed only after them, so it watches the cancellation
// alone. It is verified before the file is closed. Tests that loop over cases call TearDown and
// SetUp by hand between them.
class CancelamentoVendaBancoTest : public ::testing::Test {
 protected:
  // Runs again by hand between the cases of a loop, so it must rebuild everything from nothing on
  // the same fixture object. It leaves a session opened with 10000 cents and a finished sale of 5
  // x 1000 = 5000 cents.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The audit context is static and outlives the fixture, so it is cleared on the way in as well
    // as in TearDown.
    AuditContext::clear();
    // The counter goes up before use: cancelamento-1.db, then cancelamento-2.db. The directory
    // lasts as long as the fixture, so a fixed name would meet the previous case's file.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("cancelamento-%1.db").arg(++arquivos_)));
    {
      // Held until the end of this block, so it covers every write of the setup and is gone before
      // the guard is armed.
      const auto preparo = preparoDoTeste();
      const QString agora = QStringLiteral("2026-12-01T08:00:00.000Z");
      // The sale's payment below points at this row by its id. It is a card type, so the amount is
      // not cash in the drawer.
      db()->insert("formas_pagamento", {{"id", "fp-credito"},
                                        {"nome", "Cartão de Crédito"},
                                        {"tipo", "CARTAO_CREDITO"},
                                        {"icone", "credit_card"},
                                        {"cor_hex", "#16A34A"},
                                        {"tipo_taxa", "NENHUMA"},
                                        {"codigo_fiscal_sefaz", "03"},
                                        {"tipo_acrescimo", "PERCENTUAL"},
                                        {"tipo_taxa_operadora", "PERCENTUAL"},
                                        {"criado_em", agora}});
      // The stock of 10 is written here and again in the warehouse balance below; the two must
      // agree before the sale takes 5.
      db()->insert("produtos", {{"id", "p1"},
                                {"codigo_interno", "789100"},
                                {"descricao", "Café Torrado 500g"},
                                {"preco_venda_centavos", 1000},
                                {"estoque", 10},
                                {"criado_em", agora},
                                {"atualizado_em", agora}});
      // The default warehouse already exists in the model file, so its id is read from there
      // rather than assumed.
      const QString armazem =
          db()->rawQuery("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1")
              .value(0)
              .value("id")
              .toString();
      db()->insert("armazem_estoque_saldos", {{"id", "p1-saldo"},
                                              {"empresa_id", "empresa-principal"},
                                              {"filial_id", "filial-matriz"},
                                              {"armazem_id", armazem},
                                              {"produto_id", "p1"},
                                              {"quantidade", 10},
                                              {"atualizado_em", agora}});
      // Only the session's id is kept: it ties the sale to the drawer, and the cash movements are
      // later summed by it.
      caixa_ = CaixaRepository(db(), fila_)
                   .abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("u1"))
                   .id;
      VendaItemModel i;
      i.produtoId = QStringLiteral("p1");
      i.codigoProduto = QStringLiteral("789100");
      i.descricaoProduto = QStringLiteral("Café Torrado 500g");
      i.quantidade = 5;
      i.precoUnitarioCentavos = 1000;
      i.totalCentavos = 5000;
      VendaModel v;
      v.itens = {i};
      // All three amounts are equal: no discount and no change, so the whole 5000 is what the
      // cancellation has to give back.
      v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 5000;
      v.caixaId = caixa_;
      // The payment carries just its form and amount, with no machine transaction beside it. That
      // is the case in which the dialog has to ask how the card's money goes back.
      VendaPagamentoModel p;
      p.formaPagamentoId = QStringLiteral("fp-credito");
      p.formaPagamentoNome = QStringLiteral("Cartão de Crédito");
      p.valorCentavos = p.valorRecebidoCentavos = 5000;
      v.pagamentos = {p};
      v.formaPagamento = p.formaPagamentoNome;
      VendaRepository::Dependencias d;
      d.database = db();
      d.outbox = &fila_;
      // The returned model replaces the local one, which was given no id; the tests need the
      // stored sale's id for their queries.
      venda_ = VendaRepository(d).finalizarVenda(v, false);
    }
    host_.resize(1100, 800);
    host_.show();
    // the sale is in: what the cancellation writes reaches the other terminals
    guarda_.armar(db());
  }
  // The order matters: dialogs go first, since their callbacks hold this fixture and its database,
  // then the guard is verified while the file is still open, and the file is closed after that.
  void TearDown() override {
    // deleteLater puts the deletion off, so no widget disappears while the list is being walked.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  // Asked for at each use and never stored, because SetUp swaps the file behind the singleton and
  // a kept handle would belong to the previous case.
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // A query with no value gives -1, which cannot be mistaken for a count or a sum of zero.
  qint64 inteiro(const QString& sql, const QVariantList& args) { return db()->firstIntValue(sql, args).value_or(-1); }

  // The program's own plan and run; the user, the session and the printer stand in.
  CancelamentoVendaDialogDeps deps() {
    // The members not set here keep their defaults, so the plan is read from the file and the run
    // writes to it.
    CancelamentoVendaDialogDeps d;
    d.usuarioAtual = [] {
      UsuarioDoTerminal u;
      u.id = QStringLiteral("u1");
      u.nome = QStringLiteral("Olga");
      u.cargo = QStringLiteral("Gerente");
      return std::optional<UsuarioDoTerminal>(u);
    };
    // This one right is enough to cancel without a supervisor, so no supervisor callback is
    // needed.
    d.temPermissaoAcao = [](const QString&, const QString& acao) { return acao == QLatin1String("cancelar_venda"); };
    // Names the drawer that pays a cash refund. Here it is the session that made the sale; the
    // test with two tills replaces it.
    d.caixaAbertoId = [this] { return std::optional<QString>(caixa_); };
    d.imprimirComprovante = [](const CancelamentoVendaModel&, const VendaModel&) { return true; };
    d.recarregar = [] {};
    return d;
  }

  GuardaDoTeste guarda_;
  // Declared before the window, so it is destroyed after it: the files outlast the widgets that
  // may still refer to them.
  QTemporaryDir dir_;
  int arquivos_ = 0;  // a fresh file for each case
  // The repositories take it by reference or by pointer, so it has to live as long as the fixture.
  OutboxNulo fila_;
  QString caixa_;
  VendaModel venda_;
  QWidget host_;
  AppliedTheme tema_;
};

// Runs the same sale through both answers. Left at the default, the drawer pays 0 and the audit
// row names the machine; with cash chosen, the drawer pays 5000 and the row names the drawer.
// Either way the sale ends cancelled with no pending receivable.
TEST_F(CancelamentoVendaBancoTest, TheCardAmountGoesBackAsTheOperatorChoseAndTheFileSaysSo) {
  struct Caso {
    const char* nome;
    bool emDinheiro;
    qint64 saidaCaixa;      // reversals paid from the drawer
    const char* auditoria;  // what the audit row says of the card
  };
  const Caso casos[] = {
      {"pela maquininha (o padrão)", false, 0, "Estorno na maquininha: R$ 50,00"},
      {"em dinheiro do caixa", true, 5000, "Dinheiro do caixa: R$ 50,00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The framework has already run SetUp for the first case. Since c is a reference, its address
    // tells whether this is that case.
    if (&c != &casos[0]) {
      TearDown();
      SetUp();
    }
    // Without a pending receivable beforehand, the zero expected at the end would prove nothing.
    ASSERT_EQ(inteiro("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ? AND status = 'PENDENTE'", {venda_.id}),
              1);
    // A QPointer turns null when the dialog is deleted, so the waits below can test it before
    // using it.
    QPointer<ModalCancelamentoVendaDialog> d = ModalCancelamentoVendaDialog::abrir(&host_, venda_, {}, deps());
    QTRY_VERIFY(d && !d->carregando() && d->plano());
    auto* escolha = d->findChild<AppDropdown*>(QStringLiteral("cancelamentoDevolucaoCartao"));
    ASSERT_NE(escolha, nullptr) << "a devolução do cartão não é perguntada";
    // The item's data is compared, not its text, so the label can be reworded without breaking the
    // case.
    EXPECT_EQ(escolha->combo()->currentData().toString(), "MAQUININHA");
    EXPECT_FALSE(d->plano()->outrasFormasEmDinheiro);
    if (c.emDinheiro) {
      const int caixa = escolha->combo()->findData(QStringLiteral("CAIXA"));
      escolha->combo()->setCurrentIndex(caixa);
      // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
      // test has to emit it.
      emit escolha->combo()->activated(caixa);
      // The choice brings a new plan. Waiting for the flag as well keeps the old plan, which is
      // also present and loaded, from passing for the new one.
      QTRY_VERIFY(!d->carregando() && d->plano() && d->plano()->outrasFormasEmDinheiro);
      EXPECT_EQ(d->plano()->valorCaixaCentavos, 5000);
      saveScreenshot(d, QStringLiteral("cancelamento_cartao_em_dinheiro"));
    } else {
      saveScreenshot(d, QStringLiteral("cancelamento_cartao_maquininha"));
    }
    d->escolherMotivo(ModalCancelamentoVendaDialog::motivos().first());
    d->confirmar();
    // This run really writes to the file, hence the 15 seconds instead of the default wait.
    QTRY_VERIFY_WITH_TIMEOUT(d->etapa() == ModalCancelamentoEtapa::concluido, 15000);

    // The status is read from the table, since venda_ is a copy taken before the cancellation.
    EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), {venda_.id})
                  .value(0)
                  .value("status")
                  .toString(),
              QStringLiteral("CANCELADA"));
    // With no movement at all SUM gives NULL, which inteiro would turn into -1; COALESCE makes it
    // the 0 that the machine case expects.
    EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? AND "
                      "status = 'ATIVA' AND tipo IN ('DEVOLUCAO', 'ESTORNO')",
                      {caixa_}),
              c.saidaCaixa);
    // the card's forecast goes either way
    EXPECT_EQ(inteiro("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ? AND status = 'PENDENTE'", {venda_.id}),
              0);
    // The sale may have other audit rows, so the filter keeps those that mention the card's
    // return, and there must be exactly one.
    const DbRows auditoria = db()->rawQuery(
        QStringLiteral("SELECT detalhes_json FROM audit_logs WHERE entidade_id = ? AND detalhes_json LIKE ?"),
        {venda_.id, QStringLiteral("%devolucao_cartao_pix%")});
    ASSERT_EQ(auditoria.size(), 1);
    EXPECT_TRUE(auditoria.first().value("detalhes_json").toString().contains(QString::fromUtf8(c.auditoria)))
        << auditoria.first().value("detalhes_json").toString().toStdString();
    d->fechar();
  }
}

// The sale's detail reads the sale again when its cancellation ends, however the dialog is
// closed: it then says "Cancelada" and offers neither the cancellation nor an NFC-e; only
// "Voltar ao PDV" also leaves the detail.
TEST_F(CancelamentoVendaBancoTest, TheSalesDetailReadsTheSaleAgainHoweverTheDialogCloses) {
  // The closing actions return nothing because ASSERT_NE needs a void function; a failed one
  // leaves only the lambda, not the test.
  const struct {
    const char* caso;
    std::function<void(ModalCancelamentoVendaDialog*)> fechar;
    bool saiDoDetalhe;
  } casos[] = {
      {"Esc", [](ModalCancelamentoVendaDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
      {"o X do cabeçalho",
       [](ModalCancelamentoVendaDialog* d) {
         auto* x = d->findChild<QToolButton*>(QStringLiteral("cancelamentoFechar"));
         ASSERT_NE(x, nullptr);
         x->click();
       },
       false},
      {"Voltar ao PDV",
       [](ModalCancelamentoVendaDialog* d) {
         auto* b = d->findChild<AppButton*>(QStringLiteral("cancelamentoVoltarPdv"));
         ASSERT_NE(b, nullptr);
         b->click();
       },
       true},
  };
  // Collects the labels of the buttons that would show if w itself were shown; hidden ones do not
  // count as offered.
  const auto rotulos = [](QWidget* w) {
    QStringList r;
    for (auto* b : w->findChildren<AppButton*>())
      if (b->isVisibleTo(w)) r << b->label();
    return r;
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    if (&c != &casos[0]) {
      TearDown();
      SetUp();
    }
    VendasHistoricoDeps deps;
    // Reads the file at every call, which is how the page can learn the new status after the
    // dialog has closed.
    deps.obterVenda = [this](const QString& id) {
      VendaRepository::Dependencias r;
      r.database = db();
      r.outbox = &fila_;
      return VendaRepository(r).getById(id);
    };
    deps.empresaPrincipal = [] { return std::optional<EmpresaModel>(); };
    // The local deps hides the fixture's method of the same name, so this-> is required.
    deps.cancelamento = this->deps();
    // Declared before the page, whose callback holds it by reference, so it outlives the page.
    int saidas = 0;
    auto pagina = std::make_unique<VendaDetailPage>(
        deps, venda_, [&saidas] { ++saidas; }, &host_);
    pagina->resize(host_.size());
    pagina->show();
    // The finished sale must offer the NFC-e now, or its absence after the cancellation would mean
    // nothing.
    ASSERT_TRUE(rotulos(pagina->findChild<AdminTopBar*>()).contains(QStringLiteral("Emitir NFC-e 65")));
    AppButton* cancelar = nullptr;
    for (auto* b : pagina->findChild<AdminTopBar*>()->findChildren<AppButton*>())
      if (b->label() == QStringLiteral("Cancelar Venda")) cancelar = b;
    ASSERT_NE(cancelar, nullptr);
    cancelar->click();
    QPointer<ModalCancelamentoVendaDialog> d;
    // The dialog is looked for under the page's window and as the active modal widget. Both
    // assignments are repeated at each retry until one finds it.
    QTRY_VERIFY((d = pagina->window()->findChild<ModalCancelamentoVendaDialog*>()) ||
                (d = qobject_cast<ModalCancelamentoVendaDialog*>(QApplication::activeModalWidget())));
    QTRY_VERIFY(d && !d->carregando() && d->plano());
    d->escolherMotivo(ModalCancelamentoVendaDialog::motivos().first());
    d->confirmar();
    QTRY_VERIFY_WITH_TIMEOUT(d->etapa() == ModalCancelamentoEtapa::concluido, 15000);
    // still drawn as it was while the dialog is open
    EXPECT_EQ(pagina->venda().status, StatusVenda::FINALIZADA);
    c.fechar(d);
    // The sale is read again after the dialog closes, so the new status is waited for and not
    // checked at once.
    QTRY_VERIFY(pagina->venda().status == StatusVenda::CANCELADA);
    // The bar is looked up again, so that one rebuilt for the new status is read and not the
    // earlier one.
    const QStringList topo = rotulos(pagina->findChild<AdminTopBar*>());
    EXPECT_FALSE(topo.contains(QStringLiteral("Cancelar Venda"))) << topo.join(", ").toStdString();
    EXPECT_FALSE(rotulos(pagina.get()).contains(QStringLiteral("Emitir NFC-e 65")));
    bool cancelada = false;
    for (auto* l : pagina->findChildren<QLabel*>()) cancelada = cancelada || l->text() == QStringLiteral("Cancelada");
    EXPECT_TRUE(cancelada) << "o status do detalhe não diz Cancelada";
    EXPECT_EQ(saidas, c.saiDoDetalhe ? 1 : 0);
  }
}

// Another till cancels this till's sale and pays the cash back from its own drawer: the dialog
// names that drawer, and this session's figures list the refund it did not pay.
TEST_F(CancelamentoVendaBancoTest, ACancellationAtAnotherTillNamesThePayingDrawerAndTheSaleSessionListsIt) {
  // a session keeps the device id of its till, not the id of the till's row
  {
    const auto preparo = preparoDoTeste();
    db()->insert("loja_computadores", {{"id", "linha-pc-2"},
                                       {"device_id", "pc-2"},
                                       {"empresa_id", "empresa-principal"},
                                       {"filial_id", "filial-matriz"},
                                       {"nome", "Caixa 02"},
                                       {"ativo", 1},
                                       {"criado_em", "2026-12-01T08:00:00.000Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    // Puts the setup's session on till pc-1, so that the session opened next for pc-2 belongs to a
    // different till.
    db()->rawQuery(QStringLiteral("UPDATE caixas SET terminal_id = 'pc-1' WHERE id = ?"), {caixa_});
  }
  // An optional lets the preparation scope end on demand while the session opened inside it stays
  // in view for the rest of the test.
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  const CaixaModel outro =
      CaixaRepository(db(), fila_)
          .abrirCaixa(20000, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("u2"), QStringLiteral("pc-2"));
  preparo.reset();
  ASSERT_NE(outro.id, caixa_);
  // a cash sale of this till's session
  VendaItemModel i;
  i.produtoId = QStringLiteral("p1");
  i.codigoProduto = QStringLiteral("789100");
  i.descricaoProduto = QStringLiteral("Café Torrado 500g");
  i.quantidade = 1;
  // One unit at 1200 cents, an amount unlike the setup's 5000, so the refund cannot be confused
  // with the card sale.
  i.precoUnitarioCentavos = i.totalCentavos = 1200;
  VendaModel v;
  v.itens = {i};
  v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 1200;
  v.caixaId = caixa_;
  VendaPagamentoModel pg;
  // The cash form comes with the model file, so its id is looked up by type.
  pg.formaPagamentoId =
      db()->rawQuery("SELECT id FROM formas_pagamento WHERE tipo = 'DINHEIRO'").value(0).value("id").toString();
  pg.formaPagamentoNome = QStringLiteral("Dinheiro");
  pg.valorCentavos = pg.valorRecebidoCentavos = 1200;
  v.pagamentos = {pg};
  v.formaPagamento = pg.formaPagamentoNome;
  VendaRepository::Dependencias vd;
  vd.database = db();
  vd.outbox = &fila_;
  preparo.emplace(preparoDoTeste());
  const VendaModel emDinheiro = VendaRepository(vd).finalizarVenda(v, false);
  preparo.reset();
  // the other till's session and the sale are the test's own; the cancellation is watched
  guarda_.armar(db());

  CancelamentoVendaDialogDeps dep = deps();
  // The operator is now at the other till: the sale belongs to caixa_, but the refund leaves the
  // drawer named here. The id is copied into the lambda.
  dep.caixaAbertoId = [id = outro.id] { return std::optional<QString>(id); };
  QPointer<ModalCancelamentoVendaDialog> d = ModalCancelamentoVendaDialog::abrir(&host_, emDinheiro, {}, dep);
  QTRY_VERIFY(d && !d->carregando() && d->plano());
  EXPECT_EQ(d->plano()->valorCaixaCentavos, 1200);
  const QString gaveta = CaixaRepository(db(), fila_).rotuloGaveta(outro.id);
  // Only the beginning is fixed: the till's name comes from the row inserted above, found through
  // its device id. What follows the session word is left open.
  EXPECT_TRUE(gaveta.startsWith(QStringLiteral("Caixa 02 · Sessão "))) << gaveta.toStdString();
  const auto mostra = [&d](const QString& t) {
    for (auto* l : d->findChildren<QLabel*>())
      if (l->text() == t) return true;
    return false;
  };
  QTRY_VERIFY(mostra(QStringLiteral("Gaveta: ") + gaveta));
  d->escolherMotivo(ModalCancelamentoVendaDialog::motivos().first());
  d->confirmar();
  QTRY_VERIFY_WITH_TIMEOUT(d->etapa() == ModalCancelamentoEtapa::concluido, 15000);
  d->fechar();

  // the refund left the other drawer; the sale's own session lists it and keeps the cash
  EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? AND "
                    "tipo IN ('DEVOLUCAO', 'ESTORNO')",
                    {outro.id}),
            1200);
  // Asked from the side of the session that made the sale and did not pay its refund.
  const QList<CancelamentoPagoEmOutroCaixa> lista = CaixaRepository(db(), fila_).cancelamentosPagosEmOutroCaixa(caixa_);
  ASSERT_EQ(lista.size(), 1);
  EXPECT_EQ(lista.first().numeroVenda, emDinheiro.numeroVenda);
  EXPECT_EQ(lista.first().estornoCentavos, 1200);
  EXPECT_EQ(lista.first().dinheiroNestaGaveta, 1200);
  // this drawer still holds the sale's cash; the other paid the refund
  EXPECT_EQ(CaixaRepository(db(), fila_).calcularDinheiroEsperado(caixa_), 10000 + 1200);
  // The drawers end at 11200 and 18800. The setup's card sale of 5000 is in neither figure, as it
  // never was cash.
  EXPECT_EQ(CaixaRepository(db(), fila_).calcularDinheiroEsperado(outro.id), 20000 - 1200);
  EXPECT_EQ(lista.first().gavetaPagadora, gaveta);
  // The paying session does not list it: the refund is already among its own movements.
  EXPECT_TRUE(CaixaRepository(db(), fila_).cancelamentosPagosEmOutroCaixa(outro.id).isEmpty());
}

}  // namespace
