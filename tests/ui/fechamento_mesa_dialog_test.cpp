// The closing of a table on a real file: cash above the total with its change, the sale and
// its payments read back with the table freed; no cash session refused; a card line charged
// on the machine with its provider and brand, kept while its reversal is not confirmed; the
// consumer's document asked for the NFC-e and carried with a CNPJ's letters to the SEFAZ
// stand-in; a rejected NFC-e warned, the sale standing with its document pending; the TEF
// confirmation between the sale and the NFC-e.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_toast.h"
#include "doubles/impressora_fake.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "screens/pdv/dialogs/identificacao_nfce_dialog.h"
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"
#include "screenshot.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/printing/impressao_service.h"
#include "services/restaurante/restaurante_producao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/processo_filho.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// Each test gets its own temporary folder with a copy of the model database, loaded providers and
// table 7 holding one order of R$ 75,00. The card machine, the tax authority and the printer are
// replaced, so a test drives the real dialog against a real file and then reads the tables back.
class FechamentoMesaTela : public ::testing::Test {
 protected:
  // Armed as the last data step of SetUp and checked in TearDown. Rows a test writes by hand,
  // standing in for the payment hub or for older data, go through semVigiar so that they are not
  // held against the rule it checks.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before any provider is built, because the path is process-wide and the first settings
    // read would otherwise go to the preferences of whoever runs the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    AuditContext::clear();
    ImpressaoService::instance().limparPedidos();
    // Every db() call goes through the DatabaseHelper singleton, so the copy has to be in place
    // before the first provider or repository asks for the database.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    config_ = std::make_unique<ConfiguracaoProvider>();
    config_->carregarConfiguracoes();
    usuarios_ = std::make_unique<UsuarioProvider>();
    usuarios_->carregarUsuarios();
    ASSERT_FALSE(usuarios_->usuarios().isEmpty());
    // A user has to be logged in before the tests start: abrirCaixa() dereferences usuarioLogado()
    // without checking it.
    usuarios_->selecionarUsuarioDireto(usuarios_->usuarios().first());
    caixa_ = std::make_unique<CaixaProvider>(db());
    formas_ = std::make_unique<FormaPagamentoProvider>(
        std::make_shared<FormaPagamentoRepository>(db(), SyncOutboxPort::padrao()));
    formas_->carregarFormas();
    // The price of 7500 centavos is repeated by hand in the order item below. With the 10 %
    // service fee it gives 7500 + 750 = 8250, the total most tests expect, so changing it here
    // means changing those numbers too.
    ProdutoModel p(QStringLiteral("7001"), QStringLiteral("Picanha na Chapa"), 3000, 7500);
    p.estoque = 50;
    p.ncm = QStringLiteral("10063021");
    p.csosnCst = QStringLiteral("102");
    p.cstPis = QStringLiteral("49");
    p.cstCofins = QStringLiteral("49");
    {
      // The braces end this system scope right after the insert. A second scope is opened further
      // down for the rows of the table.
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      ProdutoRepository(db(), SyncOutboxPort::padrao()).insert(p);
    }
    // The id is read back by internal code because the order items refer to the product by id,
    // here and in the later test that orders the dish again.
    produtoId_ = db()->rawQuery(QStringLiteral("SELECT id FROM produtos WHERE codigo_interno = '7001'"))
                     .value(0)
                     .value(QStringLiteral("id"))
                     .toString();
    mesa_.id = QStringLiteral("mesa-7");
    mesa_.numero = 7;
    // the room, the table and its order as the service left them, whoever is logged in
    std::optional<EscopoDeOperacao> preparo(EscopoDeOperacao::sistema(QStringLiteral("preparo do teste")));
    db()->insert(QStringLiteral("restaurante_ambientes"), {{"id", "amb-salao"},
                                                           {"empresa_id", kEmpresa},
                                                           {"nome", "Salão"},
                                                           {"ordem", 1},
                                                           {"ativo", 1},
                                                           {"criado_em", "2026-12-01T08:00:00.000"}});
    // The table starts as OCUPADA, so a later LIVRE can only come from the closing, and a later
    // OCUPADA shows that the table was not freed.
    db()->insert(QStringLiteral("restaurante_mesas"), {{"id", mesa_.id},
                                                       {"empresa_id", kEmpresa},
                                                       {"ambiente_id", "amb-salao"},
                                                       {"pos_x", 0.0},
                                                       {"pos_y", 0.0},
                                                       {"numero", 7},
                                                       {"capacidade", 4},
                                                       {"status", "OCUPADA"},
                                                       {"ativo", 1},
                                                       {"criado_em", "2026-12-01T08:00:00.000"}});
    RestauranteRepository repo(db(), outbox_, kEmpresa);
    RestaurantePedidoModel pedido;
    pedido.id = UuidUtil::v7();
    pedido.mesaId = mesa_.id;
    // The order itself carries no service fee: subtotal and total are both 7500. The fee is added
    // by the closing, which is why it can be switched on and off there without touching the order.
    pedido.subtotalCentavos = pedido.totalCentavos = 7500;
    RestaurantePedidoItemModel item;
    item.id = UuidUtil::v7();
    item.pedidoId = pedido.id;
    item.produtoId = produtoId_;
    item.codigoProduto = QStringLiteral("7001");
    item.descricaoProduto = QStringLiteral("Picanha na Chapa");
    item.precoUnitarioCentavos = item.totalCentavos = 7500;
    repo.lancarPedido({item}, pedido);
    // The scope is held in an optional so that it can be ended here, in the middle of the
    // function. Left alive until the end of SetUp, it would still cover the arming of the guard.
    preparo.reset();
    // Kept for the tests that tie a stored charge to this order or cancel its only dish.
    pedidoId_ = pedido.id;
    itemId_ = item.id;
    // what the test does from here on reaches the other terminals
    guarda_.armar(db());
    host_.resize(1366, 860);
    host_.show();
  }
  void TearDown() override {
    // deleteLater leaves the pointers of the list valid while the loop runs. A direct delete could
    // destroy a dialog's child dialog that is still ahead in the same list.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // Print jobs are waited for while the database is still open and the fake printer, a member of
    // the fixture, still exists.
    ImpressaoService::instance().aguardarImpressoes();
    sefaz_.stop();
    // The schema folders are static state of the validator. They are emptied so that the next test
    // does not inherit what this one set.
    XsdValidator::definirPastasSchemas({}, {});
    // The check runs before the database is closed, since the guard was armed on that same
    // connection.
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }

  static inline const QString kEmpresa = QStringLiteral("emp-rest");
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // Gives -1 when the query yields no value, so a query that found nothing to read cannot be
  // mistaken for an expected count of 0.
  qint64 contar(const QString& sql, const QVariantList& a = {}) { return db()->firstIntValue(sql, a).value_or(-1); }

  // Opens the session with R$ 100,00 in the drawer. A failed ASSERT returns from this helper only,
  // not from the test that called it; the test then goes on without a session and fails further
  // down.
  void abrirCaixa() { ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, usuarios_->usuarioLogado()->id)); }

  // The providers are lent as raw pointers and stay owned by the fixture. NFC-e is off by default,
  // so concluding asks for no document and contacts no authority; the fiscal tests replace
  // emitirNfce before they open the dialog.
  FechamentoMesaDialog::Portas portas() {
    FechamentoMesaDialog::Portas p;
    p.formas = formas_.get();
    p.caixa = caixa_.get();
    p.configuracoes = config_.get();
    p.usuarios = usuarios_.get();
    p.emitirNfce = [] { return false; };
    return p;
  }
  // Opens the closing and returns once it has loaded its account. Each answer is appended to
  // respostas_: true when the account was settled or the table freed, false when the operator
  // left.
  FechamentoMesaDialog* abrir(FechamentoMesaDialog::Portas p) {
    FechamentoMesaDialog::Entrada e;
    e.mesa = mesa_;
    e.empresaId = kEmpresa;
    e.database = db();
    auto* d = new FechamentoMesaDialog(&host_, e, std::move(p), [this](bool r) { respostas_ << r; });
    // A closed dialog deletes itself, so tests that go on after the dialog closes hold it in a
    // QPointer instead of a raw pointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The spy is connected before openOver(), and wait() counts an emission only while it waits.
    // The helper therefore relies on pronto coming from the event loop after openOver() has
    // returned.
    QSignalSpy pronto(d, &FechamentoMesaDialog::pronto);
    d->openOver();
    EXPECT_TRUE(pronto.wait(5000));
    return d;
  }
  // Returns the first active method of the type, or nothing. Only the stored type is put in upper
  // case, so the argument must already be in upper case.
  std::optional<FormaPagamentoModel> formaDoTipo(const QString& tipo) {
    for (const auto& f : formas_->formasAtivas())
      if (f.tipo.toUpper() == tipo) return f;
    return std::nullopt;
  }
  // Types an amount the way the operator does, with a decimal comma, so "100,00" means 10000
  // centavos. The same Enter handler records a payment while something is still owed and concludes
  // once nothing is, which is why the tests call digitar() first and concluir() after it.
  void digitar(FechamentoMesaDialog* d, const QString& valor) {
    d->campoValor()->setText(valor);
    d->handleCheckoutEnter();
  }
  // Enter on a paid account, then the end of the run
  void concluir(FechamentoMesaDialog* d) {
    // Connected before Enter so that an early end of the run is not missed. The ASSERT below
    // returns only from this helper, so callers go on to check respostas_ and the database
    // themselves.
    QSignalSpy fim(d, &FechamentoMesaDialog::finalizacaoTerminou);
    d->handleCheckoutEnter();
    ASSERT_TRUE(fim.wait(15000));
  }
  void autorizacaoResponde(const char* cStat, const char* motivo) {
    sefaz_.start();
    emissao_teste::prepararEmpresa(db(), &sefaz_);
    // The path is taken from the program's own resolver, for model 65 in SP and with the hosts
    // read from the database, so the answer is registered exactly where the emission will post.
    const QString caminho =
        QUrl(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::autorizacao, "SP", SefazHosts::carregar(db()))
                 .url())
            .path();
    const QString c = QString::fromLatin1(cStat);
    const QString m = QString::fromUtf8(motivo);
    // The strings are captured by value because the handler runs later, after the pointers
    // received by this helper may be gone. The answer is built from the request itself, so it
    // refers to the document that was sent.
    sefaz_.responder(caminho,
                     [c, m](const SefazTestServer::Pedido& p) { return SefazRespostas::protocoloDoPedido(p, c, m); });
  }

  AppliedTheme theme_;
  // Holds the database file and the preferences. The tests with a child process pass both paths
  // on, so two processes work on the same data.
  QTemporaryDir dir_;
  QWidget host_;
  // Given to the repositories the tests build themselves; the providers use the default port
  // instead.
  OutboxDeTeste outbox_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<UsuarioProvider> usuarios_;
  std::unique_ptr<CaixaProvider> caixa_;
  std::unique_ptr<FormaPagamentoProvider> formas_;
  QString produtoId_;
  QString pedidoId_;
  QString itemId_;
  RestauranteMesaModel mesa_;
  // The answers of all closings opened through abrir(), in order. Tests compare the whole list,
  // which also shows that no closing answered twice.
  QList<bool> respostas_;
  SefazTestServer sefaz_;
  ImpressoraFake::Instalacao impressora_ = ImpressoraFake::instalar();
};

TEST_F(FechamentoMesaTela, CashAboveTheTotalGivesTheChangeAndTheSaleIsReadBack) {
  abrirCaixa();
  auto* d = abrir(portas());
  ASSERT_TRUE(d->resumo());
  EXPECT_EQ(d->totalContaCentavos(), 8250);  // 75,00 and the 10 % fee
  ASSERT_TRUE(d->formaSelecionada());
  ASSERT_TRUE(d->formaSelecionada()->permiteTroco) << d->formaSelecionada()->nome.toStdString();
  // The line keeps three amounts apart: 8250 applied to the bill, 10000 received and 10000 - 8250
  // = 1750 of change. Only the applied part counts towards what is still owed, so the rest drops
  // to 0.
  digitar(d, QStringLiteral("100,00"));
  ASSERT_EQ(d->parcelas().size(), 1);
  EXPECT_EQ(d->parcelas().first().valorCentavos, 8250);
  EXPECT_EQ(d->parcelas().first().valorRecebidoCentavos, 10000);
  EXPECT_EQ(d->parcelas().first().trocoCentavos, 1750);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("trocoEntregar"))->text(), QStringLiteral("R$ 17,50"));
  EXPECT_EQ(d->restanteCentavos(), 0);
  saveScreenshot(d, QStringLiteral("fechamento_mesa"));
  concluir(d);
  EXPECT_EQ(respostas_, QList<bool>{true});
  // Sales are looked up by the session this test opened, so sales already present in the model
  // database cannot be counted.
  const DbRows vendas = db()->rawQuery(
      QStringLiteral("SELECT id, total_centavos, troco_centavos, cliente_nome FROM vendas WHERE caixa_id = ?"),
      {caixa_->caixaAtual()->id});
  ASSERT_EQ(vendas.size(), 1);
  EXPECT_EQ(vendas.first().value("total_centavos").toLongLong(), 8250);
  // No customer was chosen, so the sale is named after the table, using the number set in SetUp.
  EXPECT_EQ(vendas.first().value("cliente_nome").toString(), QStringLiteral("Mesa 7"));
  const DbRows pags = db()->rawQuery(
      QStringLiteral(
          "SELECT valor_centavos, valor_recebido_centavos, troco_centavos FROM venda_pagamentos WHERE venda_id = ?"),
      {vendas.first().value("id")});
  ASSERT_EQ(pags.size(), 1);
  EXPECT_EQ(pags.first().value("valor_centavos").toLongLong(), 8250);
  EXPECT_EQ(pags.first().value("valor_recebido_centavos").toLongLong(), 10000);
  EXPECT_EQ(pags.first().value("troco_centavos").toLongLong(), 1750);
  // A freed table alone would not be enough. The orders must also have left the open statuses, or
  // the next party would find them on its account.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE id = 'mesa-7' AND status = 'LIVRE'")),
            1);
  EXPECT_EQ(contar(QStringLiteral(
                "SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = 'mesa-7' AND status <> 'ENTREGUE'")),
            0);
}

// A method's button shows only the key that chooses it: past F4 the keys go on from F6, as F5
// concludes and F9 opens the customer; the fifth method is chosen by its F6.
TEST_F(FechamentoMesaTela, EachMethodsKeyIsTheOneItsButtonShows) {
  // The method is inserted straight into the table, not through a repository, so the guard is told
  // to look away while it happens.
  guarda_.semVigiar([&] {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert("formas_pagamento", {{"id", "fp-fiado-mensal"},
                                      {"nome", "Fiado Mensal"},
                                      {"tipo", "OUTROS"},
                                      {"icone", "payments"},
                                      {"cor_hex", "#16A34A"},
                                      {"ordem", 2},
                                      {"criado_em", "2026-01-01T00:00:00.000Z"}});
  });
  // SetUp loaded the methods before the row above existed. Without this reload the provider would
  // still give the old list to the dialog.
  formas_->carregarFormas();
  abrirCaixa();
  auto* d = abrir(portas());
  // The checks below read the first eight labels and the elements at 4 and 7, so a shorter list
  // has to stop the test here.
  ASSERT_GE(d->formas().size(), 8);
  QStringList rotulos;
  for (const auto& f : d->formas()) {
    auto* b = d->findChild<AppButton*>(QStringLiteral("forma_") + f.id);
    ASSERT_NE(b, nullptr) << f.nome.toStdString();
    rotulos << b->shortcutLabel();
  }
  // Positions 0 to 3 get F1 to F4. F5 is skipped, so position 4 gets F6, then come F7 and F8; F9
  // is skipped too, and position 7 gets F10. The key presses below check that label and key agree
  // at both jumps.
  EXPECT_EQ(rotulos.mid(0, 8).join(',').toStdString(), "F1,F2,F3,F4,F6,F7,F8,F10");
  QTest::keyClick(d, Qt::Key_F6);
  ASSERT_TRUE(d->formaSelecionada());
  EXPECT_EQ(d->formaSelecionada()->nome.toStdString(), d->formas().at(4).nome.toStdString());
  QTest::keyClick(d, Qt::Key_F10);
  EXPECT_EQ(d->formaSelecionada()->nome.toStdString(), d->formas().at(7).nome.toStdString());
  EXPECT_FALSE(FechamentoMesaDialog::teclaDaForma(9).has_value());
}

TEST_F(FechamentoMesaTela, WithoutACashSessionNothingIsWritten) {
  // Counted beforehand because there is no cash session to filter by and the model database may
  // already hold sales.
  const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM vendas"));
  const QString fechado = QStringLiteral("O caixa não está aberto. Abra o caixa primeiro para registrar recebimentos.");
  auto* d = abrir(portas());
  // said as the closing opens, before any payment is typed
  ASSERT_TRUE(d->erro());
  EXPECT_EQ(*d->erro(), fechado);
  ASSERT_NE(d->findChild<QLabel*>(QStringLiteral("bannerErro")), nullptr);
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("bannerErro"))->text().contains(fechado));
  // above the buttons, never in the part that scrolls: at 1366x768 it was below the fold
  for (QWidget* w = d->findChild<QLabel*>(QStringLiteral("bannerErro")); w; w = w->parentWidget())
    EXPECT_EQ(qobject_cast<QScrollArea*>(w), nullptr);
  // and a payment is not taken for a bill that cannot be closed
  digitar(d, QStringLiteral("82,50"));
  EXPECT_TRUE(d->parcelas().isEmpty());
  ASSERT_TRUE(d->erro());
  EXPECT_EQ(*d->erro(), fechado);
  // Enter is refused at once: no run starts, the order gets no sale and the callback is not
  // called, so the dialog stays open with its message.
  d->handleCheckoutEnter();
  EXPECT_FALSE(d->processando());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas")), antes);
  EXPECT_EQ(contar(QStringLiteral(
                "SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = 'mesa-7' AND venda_id IS NOT NULL")),
            0);
  EXPECT_TRUE(respostas_.isEmpty());
}

TEST_F(FechamentoMesaTela, OnAccountWithoutARegisteredCustomerAsksForOne) {
  abrirCaixa();
  // Built in memory and handed straight to selecionarForma(), so the test does not depend on the
  // database having an active FIADO method.
  FormaPagamentoModel fiado = FormaPagamentoModel::nova(QStringLiteral("Fiado"), QStringLiteral("FIADO"));
  int pedidos = 0;
  std::optional<ClienteModel> resposta;
  auto p = portas();
  // The picker answers at once with whatever resposta holds. It is captured by reference so that
  // the test can change the customer between two openings while pedidos counts them.
  p.selecionarCliente = [&](std::function<void(std::optional<ClienteModel>)> r) {
    ++pedidos;
    r(resposta);
  };
  auto* d = abrir(p);
  ClienteModel padrao;
  padrao.id = QStringLiteral("cli-padrao");
  padrao.nome = QStringLiteral("Consumidor Final");
  padrao.isPadrao = true;
  resposta = padrao;
  d->selecionarForma(fiado);  // the picker opens at once
  EXPECT_EQ(pedidos, 1);
  digitar(d, QStringLiteral("82,50"));
  // the default customer does not satisfy it: refused, the picker asked again
  EXPECT_TRUE(d->parcelas().isEmpty());
  ASSERT_TRUE(d->erro());
  EXPECT_EQ(*d->erro(), QStringLiteral("A forma \"Fiado\" exige vincular um cliente cadastrado (não é permitido "
                                       "Consumidor Final)."));
  // One opening came from choosing the method and one from the refused payment.
  EXPECT_EQ(pedidos, 2);
  ClienteModel ana;
  ana.id = QStringLiteral("cli-ana");
  ana.nome = QStringLiteral("Ana Souza");
  resposta = ana;
  // The picker is opened by hand this time and answers with a registered customer. The same amount
  // that was refused before is now accepted and the error is gone.
  d->abrirSelecaoCliente();
  digitar(d, QStringLiteral("82,50"));
  EXPECT_EQ(d->parcelas().size(), 1);
  EXPECT_FALSE(d->erro());
}

namespace {

// The single machine offered to the card tests. Its id m1 is also the terminal of the charges
// those tests store by hand, so the two must stay equal.
PagamentoTerminalModel maquininha() {
  PagamentoTerminalModel m(QStringLiteral("emp-rest"), PaymentProviderType::STONE, QStringLiteral("STN-1"),
                           QStringLiteral("Salão"));
  m.id = QStringLiteral("m1");
  return m;
}

}  // namespace

TEST_F(FechamentoMesaTela, AnApprovedCardLineStaysFlaggedUntilItsReversalIsConfirmed) {
  abrirCaixa();
  FormaPagamentoModel cartao =
      FormaPagamentoModel::nova(QStringLiteral("Cartão de Crédito"), QStringLiteral("CARTAO_CREDITO"));
  auto p = portas();
  p.terminaisCompativeis = [](const QString&) { return QList<PagamentoTerminalModel>{maquininha()}; };
  p.portasCartao.listar = [](const QString&) { return QList<PagamentoTerminalModel>{maquininha()}; };
  p.portasCartao.resolver = [](const QString&, const QString&) { return std::optional<PagamentoTerminalModel>(); };
  p.portasCartao.naoResolvida = [](const QString&) { return std::optional<PagamentoTransacaoModel>(); };
  // Takes the place of the machine and approves whatever amount and method type it is asked for.
  // The terminal and amount are copied from the call, so the line that reaches the closing shows
  // what the dialog really requested.
  p.portasCartao.cobrar = [](qint64 v, std::function<void(QString)>, const QString& tipo, const std::optional<QString>&,
                             const PagamentoTerminalModel& t) {
    PagamentoTransacaoModel x;
    x.id = QStringLiteral("tx-1");
    x.provider = PaymentProviderType::STONE;
    x.terminalId = t.id;
    x.amountCents = v;
    x.paymentMethodTipo = tipo;
    x.status = PaymentTransactionStatus::APPROVED;
    x.cardBrand = QStringLiteral("VISA");
    x.nsu = QStringLiteral("NSU-9");
    return x;
  };
  // Both times are in milliseconds and are cut down so that the card dialog moves through its
  // steps and closes without slowing the test.
  p.portasCartao.pausaEtapaMs = 1;
  p.portasCartao.fecharAposAprovacaoMs = 10;
  p.confirmarEstorno = [](const QString&, std::function<void(bool)> r) { r(true); };
  int tentativas = 0;
  // The first call throws as if the machine could not be reached, the second returns the same
  // transaction as REFUNDED. This gives one failed and one confirmed reversal of a single charge.
  p.estornar = [&tentativas](const PagamentoTransacaoModel& t) {
    if (++tentativas == 1) throw std::runtime_error("maquininha fora do ar");
    PagamentoTransacaoModel r = t;
    r.status = PaymentTransactionStatus::REFUNDED;
    return r;
  };
  auto* d = abrir(p);
  d->selecionarForma(cartao);
  // One spy serves the whole test: each wait() looks for a new emission, so the approval and the
  // two removals are awaited one by one.
  QSignalSpy linhas(d, &FechamentoMesaDialog::linhasMudaram);
  d->adicionarPagamentoAtual();
  // The card dialog is a child of the closing and goes away by itself after the approval, hence
  // the QPointer.
  QPointer<PagamentoIntegradoDialog> pg = d->findChild<PagamentoIntegradoDialog*>();
  ASSERT_TRUE(pg);
  // The machines are loaded after the dialog opens. Charging before that has ended would find no
  // terminal to charge on.
  QTRY_VERIFY(!pg->carregando());
  pg->dispararCobranca();
  ASSERT_TRUE(linhas.wait(5000));
  ASSERT_EQ(d->parcelas().size(), 1);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("transacaoPagamento"))->text(), QStringLiteral("STONE • VISA"));
  // The line is also converted to the payment that is stored with the sale, to see that the NSU
  // given by the machine survives the conversion.
  const auto venda = RestauranteAtendimento::pagamentosDaVenda(d->parcelas());
  EXPECT_EQ(venda.first().tipoIntegracao, QStringLiteral("1"));
  EXPECT_EQ(venda.first().nsu.value_or(QString()), QStringLiteral("NSU-9"));

  // The reversal fails here, so the line stays and is flagged. Dropping it would lose track of
  // money the customer has already paid.
  d->removerPagamento(0);
  ASSERT_TRUE(linhas.wait(5000));
  ASSERT_EQ(d->parcelas().size(), 1);  // the provider still holds the charge
  EXPECT_TRUE(d->parcelas().first().estornoPendente);
  EXPECT_NE(d->findChild<QLabel*>(QStringLiteral("estornoPendente")), nullptr);
  // Removing the flagged line tries the reversal again, and it leaves the list only now that the
  // refund was confirmed.
  d->removerPagamento(0);
  ASSERT_TRUE(linhas.wait(5000));
  EXPECT_TRUE(d->parcelas().isEmpty());
  EXPECT_EQ(tentativas, 2);
}

// Leaving a closing that holds an approved charge asks: a reversal goes through the machine's
// hub and nothing stays; kept lines come back on the next receive of the table, which closes
// with that one charge, never a second.
TEST_F(FechamentoMesaTela, LeavingAfterAnApprovalKeepsItForTheNextReceiveOrReversesIt) {
  abrirCaixa();
  FormaPagamentoModel cartao =
      FormaPagamentoModel::nova(QStringLiteral("Cartão de Débito"), QStringLiteral("CARTAO_DEBITO"));
  int cobrancas = 0;
  QStringList estornos;
  // Captured by reference in perguntarSaida, so the same set of ports serves the reversing half of
  // the test and, once changed, the keeping half.
  FechamentoMesaDialog::SaidaComAprovadas escolha = FechamentoMesaDialog::SaidaComAprovadas::estornar;
  int perguntas = 0;
  auto p = portas();
  p.terminaisCompativeis = [](const QString&) { return QList<PagamentoTerminalModel>{maquininha()}; };
  p.portasCartao.listar = [](const QString&) { return QList<PagamentoTerminalModel>{maquininha()}; };
  p.portasCartao.resolver = [](const QString&, const QString&) { return std::optional<PagamentoTerminalModel>(); };
  p.portasCartao.naoResolvida = [](const QString&) { return std::optional<PagamentoTransacaoModel>(); };
  p.portasCartao.cobrar = [&cobrancas](qint64 v, std::function<void(QString)>, const QString& tipo,
                                       const std::optional<QString>&, const PagamentoTerminalModel& t) {
    PagamentoTransacaoModel x;
    // The counter gives tx-1 and then tx-2, the ids of the two rows stored further down. A third
    // charge would get an id with no row and would also show in the count checked at the end.
    x.id = QStringLiteral("tx-%1").arg(++cobrancas);
    x.provider = PaymentProviderType::STONE;
    x.terminalId = t.id;
    x.amountCents = v;
    x.paymentMethodTipo = tipo;
    x.status = PaymentTransactionStatus::APPROVED;
    x.nsu = QStringLiteral("NSU-%1").arg(cobrancas);
    return x;
  };
  p.portasCartao.pausaEtapaMs = 1;
  p.portasCartao.fecharAposAprovacaoMs = 10;
  p.estornar = [&estornos](const PagamentoTransacaoModel& t) {
    estornos << t.id;
    PagamentoTransacaoModel r = t;
    r.status = PaymentTransactionStatus::REFUNDED;
    return r;
  };
  p.perguntarSaida = [&](const QString&, std::function<void(FechamentoMesaDialog::SaidaComAprovadas)> r) {
    ++perguntas;
    r(escolha);
  };
  // the charges the machine approves, as its hub records them
  for (const char* id : {"tx-1", "tx-2"}) {
    PagamentoTransacaoModel t;
    t.id = QString::fromLatin1(id);
    t.provider = PaymentProviderType::STONE;
    t.terminalId = QStringLiteral("m1");
    // Both rows are stored as approved from the start but without an account. That is why the
    // opening after the first reversal shows no line although tx-2 already exists: a charge is
    // picked up only once naConta() ties it to the table.
    t.status = PaymentTransactionStatus::APPROVED;
    t.empresaId = kEmpresa;
    t.amountCents = 8250;
    t.paymentMethodTipo = QStringLiteral("DEBITO");
    t.idempotencyKey = QStringLiteral("idem-") + t.id;
    guarda_.semVigiar([&] { db()->insert(QStringLiteral("payment_transactions"), t.toMap()); });
  }
  // the account the hub stores with each charge it sends
  const auto naConta = [&](const char* id) {
    // Ties a charge to table 7 and to its order. The fake cobrar port writes nothing to the
    // database, so the next opening could not find the approval without this step.
    guarda_.semVigiar([&] {
      db()->execute(QStringLiteral("UPDATE payment_transactions SET conta_tipo = 'MESA', conta_id = ?, conta_pedidos = "
                                   "? WHERE id = ?"),
                    {mesa_.id, pedidoId_, QString::fromLatin1(id)});
    });
  };
  // Charges the open account by debit card and returns when the line is in place. It uses ASSERT
  // inside a lambda, which leaves only the lambda, so each call is wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  const auto cobrar = [&](FechamentoMesaDialog* d) {
    d->selecionarForma(cartao);
    QSignalSpy linhas(d, &FechamentoMesaDialog::linhasMudaram);
    d->adicionarPagamentoAtual();
    QPointer<PagamentoIntegradoDialog> pg = d->findChild<PagamentoIntegradoDialog*>();
    ASSERT_TRUE(pg);
    QTRY_VERIFY(!pg->carregando());
    pg->dispararCobranca();
    ASSERT_TRUE(linhas.wait(5000));
    ASSERT_EQ(d->parcelas().size(), 1);
    // The card dialog must be gone first. Still open above the closing, it would stand between the
    // operator and the key that leaves the closing.
    QTRY_VERIFY(!d->findChild<PagamentoIntegradoDialog*>() || !d->findChild<PagamentoIntegradoDialog*>()->isVisible());
  };

  // reversed: the machine is asked once and the next receive starts from nothing
  QPointer<FechamentoMesaDialog> d = abrir(p);
  ASSERT_NO_FATAL_FAILURE(cobrar(d));
  naConta("tx-1");
  // Escape with an approved line asks before leaving. The answer is to reverse, so the refund port
  // is called with tx-1 and only then does the closing answer false.
  QTest::keyClick(d, Qt::Key_Escape);
  QTRY_COMPARE(respostas_, QList<bool>{false});
  EXPECT_EQ(perguntas, 1);
  EXPECT_EQ(estornos, QStringList{QStringLiteral("tx-1")});
  // as the hub records the refund it was answered
  guarda_.semVigiar([&] {
    // The refund port of this test only returns a copy, so the stored status is changed here.
    // Otherwise tx-1 would still be approved on this table and would come back in the next
    // opening.
    db()->execute(
        QStringLiteral("UPDATE payment_transactions SET status = 'REFUNDED' WHERE id = 'tx-1' AND "
                       "status <> 'REFUNDED'"));
  });

  // kept: the approval is the next receive's line, and Enter closes with it
  d = abrir(p);
  EXPECT_TRUE(d->parcelas().isEmpty());
  ASSERT_NO_FATAL_FAILURE(cobrar(d));
  naConta("tx-2");
  escolha = FechamentoMesaDialog::SaidaComAprovadas::manter;
  // F12 leaves in the same way as Escape. This time the approval is kept, so the closing answers
  // false with no refund and no sale.
  QTest::keyClick(d, Qt::Key_F12);
  QTRY_COMPARE(respostas_, (QList<bool>{false, false}));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?"), {caixa_->caixaAtual()->id}), 0);
  d = abrir(p);
  ASSERT_EQ(d->parcelas().size(), 1);
  // This line was not charged in this dialog. It was rebuilt from the stored charge of 8250, which
  // covers the bill, so Enter can conclude at once.
  EXPECT_EQ(d->parcelas().first().transacao->id, QStringLiteral("tx-2"));
  EXPECT_EQ(d->restanteCentavos(), 0);
  concluir(d);
  EXPECT_EQ(respostas_, (QList<bool>{false, false, true})) << (d ? d->erro().value_or(QString()).toStdString() : "");
  // Two charges and one refund over three openings: the last one reused tx-2 without going to the
  // machine again.
  EXPECT_EQ(cobrancas, 2);
  EXPECT_EQ(estornos.size(), 1);
  const DbRows pags = db()->rawQuery(
      QStringLiteral("SELECT vp.valor_centavos, vp.payment_transaction_id FROM venda_pagamentos vp JOIN vendas v ON "
                     "v.id = vp.venda_id WHERE v.caixa_id = ?"),
      {caixa_->caixaAtual()->id});
  ASSERT_EQ(pags.size(), 1);
  EXPECT_EQ(pags.first().value("payment_transaction_id").toString(), QStringLiteral("tx-2"));
  EXPECT_EQ(pags.first().value("valor_centavos").toLongLong(), 8250);
}

// The party cancelled every dish after paying part by card: the closing has nothing to charge
// and offers to keep the approval for the party's next orders (the table stays taken, the next
// closing shows it again) or to refund it; the table is freed only once the machine refunded.
TEST_F(FechamentoMesaTela, WithNothingLeftToChargeTheKeptApprovalIsKeptOrRefundedBeforeTheTableIsFreed) {
  abrirCaixa();
  // An approval of R$ 30,00 towards a bill of R$ 82,50, stored with the table and the order it
  // belongs to. It is written before the dish is cancelled, because it is what must keep the table
  // taken.
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("tx-mantida");
  t.idempotencyKey = QStringLiteral("idem-tx-mantida");
  t.provider = PaymentProviderType::STONE;
  t.terminalId = QStringLiteral("m1");
  t.status = PaymentTransactionStatus::APPROVED;
  t.empresaId = kEmpresa;
  t.amountCents = 3000;
  t.paymentMethodTipo = QStringLiteral("CREDITO");
  t.conta = ContaDaCobranca{ContaDaCobranca::kMesa, mesa_.id, {pedidoId_}};
  guarda_.semVigiar(
      [&] { db()->insert(QStringLiteral("payment_transactions"), PagamentoTransacaoRepository::linhaParaGravar(t)); });
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The order holds a single unit, so cancelling a quantity of 1 leaves nothing to charge. The
    // table stays OCUPADA, as asserted below, because the approval is still on it.
    ASSERT_TRUE(RestauranteRepository(db(), outbox_, kEmpresa)
                    .cancelarQuantidadeItem(itemId_, 1, QStringLiteral("Desistiu"), 1));
  }
  const auto statusMesa = [&] {
    return db()
        ->rawQuery(QStringLiteral("SELECT status FROM restaurante_mesas WHERE id = ?"), {mesa_.id})
        .value(0)
        .value(QStringLiteral("status"))
        .toString();
  };
  ASSERT_EQ(statusMesa(), QStringLiteral("OCUPADA"));
  QStringList estornos;
  // Read by the port through a reference: the first attempt is refused, and the test then switches
  // it off to let the second one through.
  bool maquininhaRecusa = true;
  auto p = portas();
  p.estornar = [&](const PagamentoTransacaoModel& x) {
    estornos << x.id;
    if (maquininhaRecusa) throw AppException(QStringLiteral("A maquininha recusou o estorno."));
    // as the hub records the refund it was answered
    guarda_.semVigiar([&] {
      db()->execute(QStringLiteral("UPDATE payment_transactions SET status = 'REFUNDED' WHERE id = ?"), {x.id});
    });
    PagamentoTransacaoModel r = x;
    r.status = PaymentTransactionStatus::REFUNDED;
    return r;
  };
  // Gives a null pointer when the button is not on screen, so the result is checked before it is
  // first used.
  const auto botao = [](FechamentoMesaDialog* d, const char* nome) {
    return d->findChild<AppButton*>(QString::fromLatin1(nome));
  };

  // kept: Enter on the choice the closing starts on closes it with no sale and nothing refunded
  QPointer<FechamentoMesaDialog> d = abrir(p);
  ASSERT_TRUE(d->nadaACobrar());
  ASSERT_EQ(d->parcelas().size(), 1);
  EXPECT_NE(d->findChild<QWidget*>(QStringLiteral("semCobranca")), nullptr);
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("textoSemCobranca"))->text().contains(QStringLiteral("R$ 30,00")));
  EXPECT_FALSE(d->erro().has_value()) << d->erro()->toStdString();
  ASSERT_NE(botao(d, "estornarELiberar"), nullptr);
  AppButton* manter = botao(d, "manterAprovadas");
  ASSERT_NE(manter, nullptr);
  // Focus arrives through the event loop after the dialog is ready. Return sent earlier would not
  // show that Enter alone picks the choice that keeps the money.
  QTRY_VERIFY(manter->hasFocus());
  QTest::keyClick(manter, Qt::Key_Return);
  QTRY_COMPARE(respostas_, QList<bool>{false});
  EXPECT_TRUE(estornos.isEmpty());
  EXPECT_EQ(statusMesa(), QStringLiteral("OCUPADA"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?"), {caixa_->caixaAtual()->id}), 0);

  // refunded, the machine refusing first: nothing is freed while the approval stands
  d = abrir(p);
  ASSERT_TRUE(d->nadaACobrar());
  ASSERT_EQ(d->parcelas().size(), 1);
  // Refunding and freeing are one action with a fixed order: the refund comes first. Its refusal
  // leaves the table taken, adds no answer and keeps the dialog open for another try.
  QTest::mouseClick(botao(d, "estornarELiberar"), Qt::LeftButton);
  QTRY_VERIFY(d->erro().has_value());
  EXPECT_TRUE(d->erro()->contains(QStringLiteral("recusou"))) << d->erro()->toStdString();
  EXPECT_EQ(statusMesa(), QStringLiteral("OCUPADA"));
  EXPECT_EQ(respostas_, QList<bool>{false});
  maquininhaRecusa = false;
  QTest::mouseClick(botao(d, "estornarELiberar"), Qt::LeftButton);
  QTRY_COMPARE(respostas_, (QList<bool>{false, true}));
  // The same charge was sent twice, once refused and once refunded. It was never skipped on the
  // second try, and no other charge was touched.
  EXPECT_EQ(estornos, (QStringList{t.id, t.id}));
  EXPECT_EQ(statusMesa(), QStringLiteral("LIVRE"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ? AND status = 'CANCELADO'"),
                   {pedidoId_}),
            1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?"), {caixa_->caixaAtual()->id}), 0);
}

// A total lowered under the lines in place (the fee switched off): cash re-splits its change;
// a PIX line above the new total blocks the closing until it is removed, and what is then
// written pays exactly the total. A method without change takes only what it applies.
TEST_F(FechamentoMesaTela, TheFeeSwitchedUnderTheLinesNeverChargesAboveTheTotal) {
  abrirCaixa();
  auto p = portas();
  // With no compatible machine the PIX payment is recorded directly as a line, without the card
  // dialog.
  p.terminaisCompativeis = [](const QString&) { return QList<PagamentoTerminalModel>{}; };
  auto* d = abrir(p);
  ASSERT_EQ(d->totalContaCentavos(), 8250);
  const auto pix = formaDoTipo(QStringLiteral("PIX"));
  ASSERT_TRUE(pix);
  ASSERT_FALSE(pix->permiteTroco);
  // Switching the fee reloads the account in the background, so the helper waits for the lines to
  // change before the amounts are read. As its ASSERT leaves only the lambda, callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  const auto alternar = [d] {
    QSignalSpy linhas(d, &FechamentoMesaDialog::linhasMudaram);
    d->alternarTaxaServico();
    ASSERT_TRUE(linhas.wait(5000));
  };

  // cash: the received amount stays, the applied part and the change follow the total
  digitar(d, QStringLiteral("100,00"));
  ASSERT_EQ(d->parcelas().size(), 1);
  ASSERT_NO_FATAL_FAILURE(alternar());
  EXPECT_EQ(d->totalContaCentavos(), 7500);
  // The received 10000 is fixed and the rest is worked out again from the total: 7500 applied and
  // 2500 of change without the fee, then 8250 and 1750 when it comes back.
  EXPECT_EQ(d->parcelas().first().valorCentavos, 7500);
  EXPECT_EQ(d->parcelas().first().trocoCentavos, 2500);
  EXPECT_FALSE(d->erro());
  ASSERT_NO_FATAL_FAILURE(alternar());
  EXPECT_EQ(d->parcelas().first().valorCentavos, 8250);
  EXPECT_EQ(d->parcelas().first().trocoCentavos, 1750);
  d->removerPagamento(0);

  // PIX typed above what remains records only what it applies
  d->selecionarForma(*pix);
  digitar(d, QStringLiteral("100,00"));
  ASSERT_EQ(d->parcelas().size(), 1);
  // PIX gives no change, so the 10000 typed is cut to the 8250 owed. The received amount is cut as
  // well; otherwise the sale would show money that never came in.
  EXPECT_EQ(d->parcelas().first().valorCentavos, 8250);
  EXPECT_EQ(d->parcelas().first().valorRecebidoCentavos, 8250);
  EXPECT_EQ(d->trocoTotalCentavos(), 0);

  // the fee off under it: R$ 7,50 too much, said, and Enter writes nothing
  ASSERT_NO_FATAL_FAILURE(alternar());
  EXPECT_EQ(d->totalContaCentavos(), 7500);
  // The PIX line stays at 8250 while the total falls to 7500, so 8250 - 7500 = 750 is in excess.
  // It cannot be turned into change as with cash, so the operator has to remove the line.
  EXPECT_EQ(d->excessoCentavos(), 750);
  ASSERT_TRUE(d->erro());
  EXPECT_TRUE(d->erro()->contains(QStringLiteral("R$ 7,50"))) << d->erro()->toStdString();
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("bannerErro"))->text().contains(QStringLiteral("Remova")));
  d->handleCheckoutEnter();
  EXPECT_FALSE(d->processando());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?"), {caixa_->caixaAtual()->id}), 0);

  d->removerPagamento(0);
  EXPECT_FALSE(d->erro());
  d->selecionarForma(*pix);
  // No amount is typed here. Enter takes what is still owed, which is now 7500, and the sum read
  // back at the end confirms that figure.
  d->handleCheckoutEnter();
  ASSERT_EQ(d->parcelas().size(), 1);
  concluir(d);
  EXPECT_EQ(respostas_, QList<bool>{true});
  const DbRow v = db()->rawQuery(QStringLiteral("SELECT id, total_centavos, valor_recebido_centavos, troco_centavos, "
                                                "acrescimo_centavos FROM vendas WHERE caixa_id = ?"),
                                 {caixa_->caixaAtual()->id})
                      .value(0);
  EXPECT_EQ(v.value("total_centavos").toLongLong(), 7500);
  // The fee is stored as the sale's surcharge, so with the fee off it must be 0 and not the 750
  // the closing started with.
  EXPECT_EQ(v.value("acrescimo_centavos").toLongLong(), 0);
  EXPECT_EQ(v.value("valor_recebido_centavos").toLongLong(), 7500);
  EXPECT_EQ(v.value("troco_centavos").toLongLong(), 0);
  EXPECT_EQ(
      contar(QStringLiteral("SELECT SUM(valor_centavos) FROM venda_pagamentos WHERE venda_id = ?"), {v.value("id")}),
      7500);
}

// The closing starts from the house setting and the comanda's switch, and names the rate.
TEST_F(FechamentoMesaTela, TheClosingStartsFromTheSwitchAndNamesTheRate) {
  abrirCaixa();
  // Built by hand instead of with abrir(), because the rate and the initial state of the fee are
  // part of the input and must be set before the dialog is created.
  FechamentoMesaDialog::Entrada e;
  e.mesa = mesa_;
  e.empresaId = kEmpresa;
  e.database = db();
  e.percentualTaxaServico = 12.5;
  e.aplicarTaxaServico = false;
  auto* d = new FechamentoMesaDialog(&host_, e, portas(), [](bool) {});
  d->setAttribute(Qt::WA_DeleteOnClose);
  QSignalSpy pronto(d, &FechamentoMesaDialog::pronto);
  d->openOver();
  ASSERT_TRUE(pronto.wait(5000));
  EXPECT_EQ(d->totalContaCentavos(), 7500);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("taxaServicoVenda")), nullptr);
  QSignalSpy linhas(d, &FechamentoMesaDialog::linhasMudaram);
  d->alternarTaxaServico();
  QTRY_COMPARE(d->totalContaCentavos(), 7500 + 938);  // 12,5 % of 75,00, half away from zero
  // The button names the rate with a decimal comma and shows the rounded fee: 7500 × 12,5 % =
  // 937,5 centavos becomes 938, shown as R$ 9,38. The same 938 is added to the total, so what is
  // shown and what is charged agree.
  EXPECT_EQ(d->findChild<AppButton*>(QStringLiteral("alternarTaxaFechamento"))->label(),
            QStringLiteral("Taxa 12,5%: R$ 9,38"));
}

// On a 1366x768 screen the form scrolls, but the closing's buttons stay in sight under it.
TEST_F(FechamentoMesaTela, TheClosingsButtonsStayInSightOnAShortScreen) {
  abrirCaixa();
  for (const int altura : {768, 600}) {
    host_.resize(1366, altura);
    // The new window size has to be processed before the closing opens, since the dialog is laid
    // out over this window.
    QCoreApplication::processEvents();
    QPointer<FechamentoMesaDialog> d = abrir(portas());
    QTest::qWait(50);
    // Positions are compared in global coordinates because the buttons, the dialog and the host
    // window each have their own origin.
    const int baseDaTela = host_.mapToGlobal(QPoint(0, host_.height())).y();
    for (const char* nome : {"concluirVenda", "cancelarVenda"}) {
      auto* b = d->findChild<AppButton*>(QString::fromLatin1(nome));
      ASSERT_NE(b, nullptr) << nome;
      EXPECT_TRUE(b->isVisible()) << nome;
      EXPECT_LE(b->mapToGlobal(QPoint(0, b->height())).y(), baseDaTela) << nome << " at " << altura;
      // Being above the bottom of the screen is not enough: a button below the dialog's own edge
      // would be cut off and still pass the check before this one.
      EXPECT_LE(b->mapToGlobal(QPoint(0, b->height())).y(), d->mapToGlobal(QPoint(0, d->height())).y()) << nome;
    }
    // Closed through the QDialog base. Nothing was charged, so there is no question to answer, and
    // the dialog is gone before the next height is tried.
    static_cast<QDialog*>(d.data())->reject();
    QCoreApplication::processEvents();
  }
}

TEST_F(FechamentoMesaTela, TheConsumerDocumentReachesTheNfceWithACnpjsLetters) {
  abrirCaixa();
  autorizacaoResponde("100", "Autorizado o uso da NF-e");
  // Twelve characters with letters, to which two computed check digits are added to make the 14 of
  // a full CNPJ. Computing them keeps the number valid, so the prompt accepts it.
  const QString base = QStringLiteral("12ABC34501DE");
  const QString cnpj = base + DocumentNormalizer::cnpjCheckDigits(base);
  auto p = portas();
  p.emitirNfce = {};  // the company's fiscal settings decide
  auto* d = abrir(p);
  ASSERT_TRUE(d->emitirNfce());
  digitar(d, QStringLiteral("82,50"));
  // The bill is already paid, so this Enter concludes. With NFC-e on it opens the document prompt
  // first, and no run has started while the prompt waits.
  d->handleCheckoutEnter();
  QPointer<IdentificacaoNfceDialog> doc;
  QTRY_VERIFY((doc = d->findChild<IdentificacaoNfceDialog*>()) != nullptr && doc->isVisible());
  EXPECT_FALSE(d->processando());
  // ten digits keep the prompt open
  doc->campo()->input()->setText(QStringLiteral("1234567890"));
  // Ten digits fit neither a CPF of 11 nor a CNPJ of 14 characters, so the prompt stays open with
  // a message and the number can be corrected.
  doc->confirmar();
  EXPECT_TRUE(doc && doc->isVisible());
  EXPECT_FALSE(doc->erro().isEmpty());
  // Connected only now, right before the confirmation that starts the run. The wait is longer than
  // in concluir() because it also covers sending the document.
  QSignalSpy fim(d, &FechamentoMesaDialog::finalizacaoTerminou);
  doc->campo()->input()->setText(cnpj);
  doc->confirmar();
  ASSERT_TRUE(fim.wait(30000));
  EXPECT_EQ(respostas_, QList<bool>{true});
  bool comLetras = false;
  // All requests received are searched, as the authorisation need not be the only one. The
  // complete element is compared, so a number stripped of its letters or cut short would not
  // match.
  for (const auto& r : sefaz_.pedidos())
    if (r.body.contains(("<CNPJ>" + cnpj + "</CNPJ>").toUtf8())) comLetras = true;
  EXPECT_TRUE(comLetras) << "the recipient's CNPJ did not reach the authority as typed";
  const DbRow v =
      db()->rawQuery(QStringLiteral("SELECT status_fiscal, cliente_cpf_cnpj FROM vendas WHERE caixa_id = ?"),
                     {caixa_->caixaAtual()->id})
          .value(0);
  EXPECT_EQ(v.value("cliente_cpf_cnpj").toString(), cnpj);
  EXPECT_EQ(v.value("status_fiscal").toString(), QStringLiteral("AUTORIZADO"));
}

TEST_F(FechamentoMesaTela, ARejectedNfceIsWarnedAndTheSaleStandsWithItsDocumentPending) {
  abrirCaixa();
  autorizacaoResponde("225", "Rejeição: Falha no Schema XML da NFC-e");
  auto p = portas();
  p.emitirNfce = {};
  // The port answers at once, so no prompt opens and concluir() can wait for the end of the run in
  // one go.
  p.solicitarDocumento = [](std::function<void(std::optional<QString>)> r) { r(QString()); };
  auto* d = abrir(p);
  digitar(d, QStringLiteral("82,50"));
  concluir(d);
  // The closing answers true even though the document was rejected: the payment was taken and the
  // sale is stored. Only its fiscal status records the problem.
  EXPECT_EQ(respostas_, QList<bool>{true});
  const DbRow v = db()->rawQuery(QStringLiteral("SELECT status_fiscal, numero_fiscal FROM vendas WHERE caixa_id = ?"),
                                 {caixa_->caixaAtual()->id})
                      .value(0);
  EXPECT_EQ(v.value("status_fiscal").toString(), QStringLiteral("REJEITADO"));
  // the warning alert, not the success card
  EXPECT_TRUE(AppToast::isAlertOpen());
}

TEST_F(FechamentoMesaTela, PendingTefIsConfirmedAfterTheSaleAndBeforeTheNfce) {
  abrirCaixa();
  QStringList passos;
  auto p = portas();
  p.emitirNfce = [] { return true; };
  p.solicitarDocumento = [](std::function<void(std::optional<QString>)> r) { r(QString()); };
  // The company is prepared without a server, since the emission port below is replaced and
  // nothing is sent.
  emissao_teste::prepararEmpresa(db(), nullptr);
  // The sale is counted at the very moment of the call and the count goes into the step's name. A
  // confirmation sent before the sale was written would read "tef:0" and fail the comparison.
  p.confirmarTef = [this, &passos](const PosVendaPedido& pos) {
    passos << QStringLiteral("tef:%1").arg(
        contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE id = ?"), {pos.venda.vendaId}));
  };
  // Records only that the emission was reached and reports success, so the order of the two steps
  // is all this test depends on.
  p.emitirDocumento = [&passos](const VendaModel&, const OpcoesEmissaoNfce&) {
    passos << QStringLiteral("nfce");
    ResultadoEmissaoDocumentoFiscal r;
    r.sucesso = r.autorizado = true;
    r.codigo = QStringLiteral("AUTORIZADA");
    return r;
  };
  auto* d = abrir(p);
  digitar(d, QStringLiteral("82,50"));
  concluir(d);
  // the sale existed when the TEF client was told to keep the payment
  EXPECT_EQ(passos, (QStringList{QStringLiteral("tef:1"), QStringLiteral("nfce")}));
}

}  // namespace

// The shares shown for a split bill add up to the bill, the extra centavos on the first shares.
TEST(FechamentoMesaDivisao, TheSharesShownAddUpToTheBill) {
  // Worked example: 1001 among 3 is 333 each with 2 left over, so two shares are 3,34 and one is
  // 3,33, and 2 × 334 + 333 = 1001. An even split is written once with "cada", two unequal shares
  // are written out as a sum, and larger groups are counted by value.
  const struct {
    qint64 total;
    int pessoas;
    const char* texto;
  } casos[] = {
      {4895, 2, "R$ 24,48 + R$ 24,47"},
      {5000, 2, "R$ 25,00 cada"},
      {1000, 3, "1 × R$ 3,34 e 2 × R$ 3,33"},
      {1001, 3, "2 × R$ 3,34 e 1 × R$ 3,33"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(FechamentoMesaDialog::textoDivisao(c.total, c.pessoas), QString::fromUtf8(c.texto)) << c.total;
}

namespace {

// Names of the environment variables that carry the database file, the preferences folder and the
// mode from the parent test to the child. The database one also decides whether the child test
// runs at all.
const char* const kFilhoDb = "BALCORA_FECHAMENTO_FILHO_DB";
const char* const kFilhoPrefs = "BALCORA_FECHAMENTO_FILHO_PREFS";
const char* const kFilhoModo = "BALCORA_FECHAMENTO_FILHO_MODO";
// both processes read the machine's stored credential
const char* const kFilhoFrase = "frase-de-teste-fechamento-01";

}  // namespace

// Run by the tests below in a child process of this program, on their file: opens the closing of
// table 7, charges its card line on the Stone stand-in through the program's own hub, says so,
// and then waits to be killed ("matar") or leaves keeping the approval ("manter").
TEST(FechamentoMesaFilho, ChargesTheTableThenIsKilledOrKeepsIt) {
  const QString arquivo = qEnvironmentVariable(kFilhoDb);
  // In an ordinary run the variable is not set, so the test is skipped instead of opening a
  // closing on a file that does not exist.
  if (arquivo.isEmpty()) GTEST_SKIP() << "só roda como processo filho dos testes de fechamento de mesa";
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable(kFilhoPrefs));
  // Must be the passphrase the parent used when it stored the provider's key, and must be set
  // before the charge reads that key.
  ProtecaoSegredos::setPassphrase(QString::fromLatin1(kFilhoFrase));
  BancoModelo::usarCopia(arquivo);
  auto db = DatabaseHelper::instance().database();
  ConfiguracaoProvider config;
  config.carregarConfiguracoes();
  UsuarioProvider usuarios;
  usuarios.carregarUsuarios();
  ASSERT_FALSE(usuarios.usuarios().isEmpty());
  usuarios.selecionarUsuarioDireto(usuarios.usuarios().first());
  CaixaProvider caixa(db);
  // The session was opened by the parent and is loaded from the shared file. Opening another here
  // would put the two processes on different sessions.
  caixa.carregarCaixaAberto();
  ASSERT_TRUE(caixa.isCaixaAberto());
  FormaPagamentoProvider formas(std::make_shared<FormaPagamentoRepository>(db, SyncOutboxPort::padrao()));
  formas.carregarFormas();
  std::optional<FormaPagamentoModel> debito;
  for (const auto& f : formas.formasAtivas())
    if (f.tipo.toUpper() == QLatin1String("CARTAO_DEBITO")) debito = f;
  ASSERT_TRUE(debito);
  QWidget host;
  host.resize(1366, 860);
  host.show();
  FechamentoMesaDialog::Portas p;
  p.formas = &formas;
  p.caixa = &caixa;
  p.configuracoes = &config;
  p.usuarios = &usuarios;
  p.emitirNfce = [] { return false; };
  // Only the pauses are changed. Listing, resolving and charging keep their defaults, so the
  // charge takes the program's real route and is stored for the parent to find.
  p.portasCartao.pausaEtapaMs = 1;
  p.portasCartao.fecharAposAprovacaoMs = 10;
  p.perguntarSaida = [](const QString&, std::function<void(FechamentoMesaDialog::SaidaComAprovadas)> r) {
    r(FechamentoMesaDialog::SaidaComAprovadas::manter);
  };
  FechamentoMesaDialog::Entrada e;
  RestauranteMesaModel mesa;
  mesa.id = QStringLiteral("mesa-7");
  mesa.numero = 7;
  e.mesa = mesa;
  e.empresaId = QStringLiteral("emp-rest");
  e.database = db;
  bool saiu = false;
  QPointer<FechamentoMesaDialog> d = new FechamentoMesaDialog(&host, e, p, [&saiu](bool) { saiu = true; });
  QSignalSpy pronto(d.data(), &FechamentoMesaDialog::pronto);
  d->openOver();
  ASSERT_TRUE(pronto.wait(10000));
  d->selecionarForma(*debito);
  QSignalSpy linhas(d.data(), &FechamentoMesaDialog::linhasMudaram);
  d->adicionarPagamentoAtual();
  QPointer<PagamentoIntegradoDialog> pg = d->findChild<PagamentoIntegradoDialog*>();
  ASSERT_TRUE(pg);
  QTRY_VERIFY_WITH_TIMEOUT(!pg->carregando(), 10000);
  // Nobody picks a machine in this run, so the dialog must have chosen the stored one by itself
  // before the charge is sent.
  ASSERT_TRUE(pg->terminal());
  pg->dispararCobranca();
  ASSERT_TRUE(linhas.wait(20000)) << pg->mensagemErro().toStdString();
  ASSERT_EQ(d->parcelas().size(), 1);
  ASSERT_EQ(d->parcelas().first().transacao->status, PaymentTransactionStatus::APPROVED);
  // This word is the signal the parent waits for, printed only after the approval was checked. The
  // flush is needed because output to a pipe is buffered, and a killed process would lose what was
  // not written yet.
  std::puts("APROVADA");
  std::fflush(stdout);
  if (qEnvironmentVariable(kFilhoModo) == QLatin1String("manter")) {
    // The card dialog has to be gone before Escape is sent, so that the key leaves the closing
    // itself.
    QTRY_VERIFY(!pg || !pg->isVisible());
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(saiu);
    std::puts("GUARDADA");
    std::fflush(stdout);
    // Returning lets the test program end normally with exit code 0, which the parent checks. In
    // the other mode the process must not end by itself.
    return;
  }
  // Sleeps without an event loop, so nothing more happens in the program after the approval and
  // the kill finds it exactly between the charge and the sale.
  for (;;) QThread::msleep(1000);
}

namespace {

// The table's card charge made by another process of the program, on the Stone stand-in.
class FechamentoMesaEntreProcessos : public FechamentoMesaTela {
 protected:
  void SetUp() override {
    // The old passphrase is kept and put back at the end of TearDown, since it is shared by the
    // whole process. The new one must be set before the machine's credential is saved below.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QString::fromLatin1(kFilhoFrase));
    FechamentoMesaTela::SetUp();
    provedor_.start();
    provedor_.fixar("POST", "/v1/pos/orders",
                    {201, R"({"order_id":"ord-mesa-7","status":"PAID","nsu":"4590"})", "application/json", 0});
    guarda_.semVigiar([&] {
      PagamentoIntegracaoModel stone(kEmpresa, PaymentProviderType::STONE);
      stone.ativo = true;
      stone.stoneApiKey = QStringLiteral("sk_teste");
      PagamentoIntegracaoRepository(db(), &outbox_).save(stone);
      ConfiguracaoRepository(db()).set(StonePaymentService::kChaveUrlProducao, provedor_.baseUrl() + "/v1/");
      PagamentoTerminalModel m(kEmpresa, PaymentProviderType::STONE, QStringLiteral("STN-7"), QStringLiteral("Salão"));
      m.id = QStringLiteral("m-stone");
      m.statusConexao = QStringLiteral("ONLINE");
      PagamentoTerminalRepository(db(), &outbox_).save(m);
    });
    // Opened before the child starts, because the child expects to find the open session in the
    // file and stops if there is none.
    abrirCaixa();
  }
  void TearDown() override {
    // A child left over from a failed test would keep using the database file and the folder that
    // are about to be removed.
    if (filho_.state() != QProcess::NotRunning) matarEEsperar(filho_);
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    provedor_.stop();
    FechamentoMesaTela::TearDown();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
  }
  // The child charges the table; true once it said the approval is in.
  bool cobrarEmOutroProcesso(const char* modo) {
    // The child starts from the parent's environment, so it keeps the platform settings this run
    // uses, and the three variables are added to it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFilhoDb), dir_.filePath(QStringLiteral("pdv.db")));
    env.insert(QString::fromLatin1(kFilhoPrefs), dir_.filePath(QStringLiteral("prefs")));
    env.insert(QString::fromLatin1(kFilhoModo), QString::fromLatin1(modo));
    filho_.setProcessEnvironment(env);
    // Runs this same program again, with a filter that leaves only the child's test.
    filho_.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=FechamentoMesaFilho.ChargesTheTableThenIsKilledOrKeepsIt")});
    if (!filho_.waitForStarted(10000)) return false;
    // Waits at most 1200 × 100 ms, about two minutes, and stops early if the child ends, for
    // instance because one of its checks failed.
    for (int i = 0; i < 1200 && !saida_.contains("APROVADA") && filho_.state() == QProcess::Running; ++i) {
      filho_.waitForReadyRead(100);
      saida_ += filho_.readAllStandardOutput();
    }
    // Picks up what was written between the last read and the end of the process; otherwise a
    // signal sent just before the exit could be missed.
    saida_ += filho_.readAllStandardOutput();
    return saida_.contains("APROVADA");
  }
  int cobrancasNaStone() {
    int n = 0;
    for (const auto& p : provedor_.pedidos())
      if (p.method == "POST" && p.path.startsWith(QStringLiteral("/v1/pos/orders"))) ++n;
    return n;
  }
  // Empty when no charge is tied to the table, which the tests check before they compare it with
  // anything.
  QString transacaoDaMesa() {
    return db()
        ->rawQuery(QStringLiteral("SELECT id FROM payment_transactions WHERE conta_id = 'mesa-7'"))
        .value(0)
        .value(QStringLiteral("id"))
        .toString();
  }

  ProvedorPagamentoStandIn provedor_;
  QString fraseAntes_;
  QProcess filho_;
  // Collects all the output, because each read takes the bytes out of the process and the words
  // searched for may arrive in pieces.
  QByteArray saida_;
};

// Killed right after the machine approved the table's charge: the next receive of the table, in
// another process, finds the approval, closes the bill with it and the customer's card is charged
// once.
TEST_F(FechamentoMesaEntreProcessos, AnApprovalOfAKilledRunIsTheNextReceivesLine) {
  ASSERT_TRUE(cobrarEmOutroProcesso("matar")) << saida_.constData() << filho_.readAllStandardError().constData();
  ASSERT_TRUE(matarEEsperar(filho_));  // SIGKILL before the sale is written
  // Read from the shared file after the child is dead, so it shows that the charge was stored with
  // its account before the process was killed.
  const QString tx = transacaoDaMesa();
  ASSERT_FALSE(tx.isEmpty());
  EXPECT_EQ(cobrancasNaStone(), 1);

  // The default ports are enough: the line comes from the stored charge and no machine is asked.
  // Its 8250 covers the bill with the fee, so concluding needs no further payment.
  auto* d = abrir(portas());
  ASSERT_EQ(d->parcelas().size(), 1);
  ASSERT_TRUE(d->parcelas().first().transacao);
  EXPECT_EQ(d->parcelas().first().transacao->id, tx);
  EXPECT_EQ(d->parcelas().first().valorCentavos, 8250);
  EXPECT_EQ(d->restanteCentavos(), 0);
  concluir(d);
  EXPECT_EQ(respostas_, QList<bool>{true});
  EXPECT_EQ(cobrancasNaStone(), 1);
  const DbRows pags = db()->rawQuery(
      QStringLiteral("SELECT vp.valor_centavos, vp.payment_transaction_id FROM venda_pagamentos vp JOIN vendas v ON "
                     "v.id = vp.venda_id WHERE v.caixa_id = ?"),
      {caixa_->caixaAtual()->id});
  ASSERT_EQ(pags.size(), 1);
  EXPECT_EQ(pags.first().value("payment_transaction_id").toString(), tx);
  EXPECT_EQ(pags.first().value("valor_centavos").toLongLong(), 8250);
  // Once the sale is written the charge belongs to it and must leave the list of approvals without
  // a sale.
  EXPECT_TRUE(PagamentoTransacaoRepository(db()).getAprovadasSemVenda().isEmpty());
}

// "Manter para o próximo recebimento" in one process: a new process receiving the table takes the
// kept approval; kept again, the party cancels its only dish and stays seated: the table stays
// taken with the approval on it (never listed for refund), the closing with nothing to charge
// keeps it by Enter, and the party's next order is closed with it, the card charged once.
TEST_F(FechamentoMesaEntreProcessos, AKeptApprovalReachesANewProcessAndStaysWithThePartyThroughItsCancelledDish) {
  ASSERT_TRUE(cobrarEmOutroProcesso("manter")) << saida_.constData() << filho_.readAllStandardError().constData();
  // In this mode the child ends by itself, and its remaining output is read only after that, when
  // the second word is sure to have been written.
  ASSERT_TRUE(filho_.waitForFinished(60000));
  saida_ += filho_.readAllStandardOutput();
  ASSERT_TRUE(saida_.contains("GUARDADA")) << saida_.constData() << filho_.readAllStandardError().constData();
  EXPECT_EQ(filho_.exitCode(), 0);
  const QString tx = transacaoDaMesa();
  ASSERT_FALSE(tx.isEmpty());

  int perguntas = 0;
  auto p = portas();
  // Always keeps the approval. The counter shows that leaving with Escape asked once.
  p.perguntarSaida = [&perguntas](const QString&, std::function<void(FechamentoMesaDialog::SaidaComAprovadas)> r) {
    ++perguntas;
    r(FechamentoMesaDialog::SaidaComAprovadas::manter);
  };
  QPointer<FechamentoMesaDialog> d = abrir(p);
  ASSERT_EQ(d->parcelas().size(), 1);
  EXPECT_EQ(d->parcelas().first().transacao->id, tx);
  EXPECT_EQ(d->restanteCentavos(), 0);
  QTest::keyClick(d, Qt::Key_Escape);
  QTRY_COMPARE(respostas_, QList<bool>{false});
  EXPECT_EQ(perguntas, 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?"), {caixa_->caixaAtual()->id}), 0);

  // the party cancels its only dish through the service the screens call, in the acts they hold
  const RestauranteProducaoService producao(RestauranteRepository(db(), outbox_, kEmpresa));
  producao.cancelarItem(itemId_, QStringLiteral("Desistência"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE id = 'mesa-7' AND status = 'OCUPADA'")),
            1);
  // The table's only dish is gone, yet the approval is not listed as being without a sale, because
  // the party is still seated and may use it.
  EXPECT_TRUE(PagamentoTransacaoRepository(db()).getAprovadasSemVenda().isEmpty());
  d = abrir(p);
  ASSERT_TRUE(d->nadaACobrar());
  ASSERT_EQ(d->parcelas().size(), 1);
  auto* manter = d->findChild<AppButton*>(QStringLiteral("manterAprovadas"));
  ASSERT_NE(manter, nullptr);
  QTRY_VERIFY(manter->hasFocus());
  QTest::keyClick(manter, Qt::Key_Return);
  // Keeping by the button gives false again and leaves the approval where it was for the next
  // opening.
  QTRY_COMPARE(respostas_, (QList<bool>{false, false}));

  // and orders again: its closing takes the R$ 82,50 already approved and charges nothing more
  RestaurantePedidoModel pedido;
  pedido.id = UuidUtil::v7();
  pedido.mesaId = mesa_.id;
  // The new dish costs the same as the cancelled one, so the bill is again 7500 + 750 = 8250 and
  // the approval covers it exactly.
  pedido.subtotalCentavos = pedido.totalCentavos = 7500;
  RestaurantePedidoItemModel item;
  item.id = UuidUtil::v7();
  item.pedidoId = pedido.id;
  item.produtoId = produtoId_;
  item.codigoProduto = QStringLiteral("7001");
  item.descricaoProduto = QStringLiteral("Picanha na Chapa");
  item.precoUnitarioCentavos = item.totalCentavos = 7500;
  // Sent through the production service, the route a real order takes, and not through the
  // repository as SetUp does. The approval was stored with the first order, so this shows that it
  // also counts for a later one of the same party.
  producao.despacharPedidoParaProducao({item}, pedido);
  d = abrir(p);
  ASSERT_EQ(d->parcelas().size(), 1) << "the party's card payment was not counted on its new order";
  EXPECT_EQ(d->parcelas().first().transacao->id, tx);
  EXPECT_EQ(d->restanteCentavos(), 0);
  concluir(d);
  EXPECT_EQ(respostas_, (QList<bool>{false, false, true}));
  // Still the single request made by the child, after four openings in this process, a cancelled
  // dish and a new order.
  EXPECT_EQ(cobrancasNaStone(), 1);
  const DbRows pags = db()->rawQuery(
      QStringLiteral("SELECT vp.valor_centavos, vp.payment_transaction_id FROM venda_pagamentos vp JOIN vendas v ON "
                     "v.id = vp.venda_id WHERE v.caixa_id = ?"),
      {caixa_->caixaAtual()->id});
  ASSERT_EQ(pags.size(), 1);
  EXPECT_EQ(pags.first().value("payment_transaction_id").toString(), tx);
  EXPECT_EQ(pags.first().value("valor_centavos").toLongLong(), 8250);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE id = 'mesa-7' AND status = 'LIVRE'")),
            1);
  EXPECT_TRUE(PagamentoTransacaoRepository(db()).getAprovadasSemVenda().isEmpty());
}

}  // namespace
