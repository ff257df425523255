// The counter's own dialogs (consumer document, weighing, sale discount) driven by keys
// and clicks as the cashier drives them.
#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "models/permissoes_efetivas_model.h"
#include "models/usuario_model.h"
#include "providers/usuario_provider.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/pdv/dialogs/balanca_peso_dialog.h"
#include "screens/pdv/dialogs/desconto_venda_dialog.h"
#include "screens/pdv/dialogs/identificacao_nfce_dialog.h"
#include "screens/pdv/dialogs/venda_em_edicao.h"
#include "screenshot.h"
#include "services/terminal/terminal_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Three groups of tests, for the document, the weighing and the discount, share a fixture that
// opens a copy of the model database, shows a host window and resets the global services
// afterwards. Opening a dialog does not block: the tests send it keys, let the event loop run and
// then look at what its callbacks captured. The weighing tests install a scripted reader in
// BalancaService, and the discount tests pass a sale that records each requested discount without
// applying it. Dialogs opened by other dialogs are found by type among the visible top-level
// windows.
template <typename T>
T* aberto() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Compares the whole text of visible labels at any depth, so a hidden panel holding the same text
// does not count.
bool mostraTexto(QWidget* raiz, const QString& t) {
  for (auto* l : raiz->findChildren<QLabel*>())
    if (l->isVisible() && l->text() == t) return true;
  return false;
}

class PdvDialogosTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    host_.resize(1100, 780);
    host_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host_));
    // what the test does from here on reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    // topLevelWidgets() returns a copy of the list. deleteLater keeps its pointers valid during
    // the loop, whereas deleting at once could destroy a child dialog still to be visited.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // The service is a single shared instance, so a reader left installed here would go on serving
    // the tests that follow.
    BalancaService::instance().definirLeitor({});
    BalancaService::instance().reiniciarParaTestes();
    TerminalService::instance().setComputadorAtual(std::nullopt);
    // The guard was armed on this database, so it is checked before the connection closes.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  AppliedTheme tema_;
  QTemporaryDir dir_;
  QWidget host_;
};

// ---- consumer document ----------------------------------------------------------

TEST_F(PdvDialogosTest, ConsumerDocumentIsCheckedBeforeItLeavesTheDialog) {
  struct Caso {
    const char* digitado;
    const char* erro;  // empty: accepted
  };
  // Eleven ones and fourteen zeros do satisfy the check-digit arithmetic, so they must be refused
  // as repeated digits even though the message is the ordinary one. For the ones, the weights 10
  // down to 2 add up to 54, and 540 modulo 11 is 1, the very digit typed. The two cases after them
  // change only the last digit of a valid number, and 12 and 7 digits fit neither length.
  const Caso casos[] = {
      {"52998224725", ""},     // valid CPF
      {"11222333000181", ""},  // valid CNPJ
      {"11111111111", "CPF/CNPJ na nota inválido: os dígitos verificadores do CPF não conferem."},
      {"00000000000000", "CPF/CNPJ na nota inválido: os dígitos verificadores do CNPJ não conferem."},
      {"52998224726", "CPF/CNPJ na nota inválido: os dígitos verificadores do CPF não conferem."},
      {"11222333000182", "CPF/CNPJ na nota inválido: os dígitos verificadores do CNPJ não conferem."},
      {"123456789012", "CPF/CNPJ na nota incompleto: o CPF tem 11 dígitos e o CNPJ 14 caracteres."},
      {"1234567", "CPF/CNPJ na nota incompleto: o CPF tem 11 dígitos e o CNPJ 14 caracteres."},
  };
  for (const Caso& c : casos) {
    // The outer optional is empty until the dialog answers. The inner one is empty when the
    // cashier leaves with Esc and holds the text when the cashier confirms.
    std::optional<std::optional<QString>> resposta;
    auto* d = IdentificacaoNfceDialog::exibir(&host_, std::nullopt, [&](std::optional<QString> r) { resposta = r; });
    // The field must take the focus by itself, so that the cashier can type without clicking.
    QTRY_VERIFY(d->campo()->input()->hasFocus());
    QTest::keyClicks(d->campo()->input(), QString::fromUtf8(c.digitado));
    QTest::keyClick(d->campo()->input(), Qt::Key_Return);
    QCoreApplication::processEvents();
    if (QString::fromUtf8(c.erro).isEmpty()) {
      ASSERT_TRUE(resposta.has_value()) << c.digitado;
      // The answer carries bare digits although the field displays them punctuated. The "?" makes
      // an answer of none fail the comparison.
      EXPECT_EQ(resposta->value_or("?"), QString::fromUtf8(c.digitado));
    } else {
      EXPECT_FALSE(resposta.has_value()) << c.digitado;
      EXPECT_EQ(d->erro(), QString::fromUtf8(c.erro)) << c.digitado;
      if (QString::fromUtf8(c.digitado) == "123456789012") saveScreenshot(d, "pdv_cpf_na_nota_erro");
      QTest::keyClicks(d->campo()->input(), "1");  // any change clears the message
      EXPECT_TRUE(d->erro().isEmpty());
      QTest::keyClick(d, Qt::Key_Escape);
      QCoreApplication::processEvents();
      ASSERT_TRUE(resposta.has_value());
      EXPECT_FALSE(resposta->has_value()) << "Esc answers none";
    }
  }
}

TEST_F(PdvDialogosTest, ConsumerDocumentFieldKeepsDigitsOnlyAndRefusesAFifteenth) {
  // The initial value is trimmed and then punctuated as a CPF because it has 11 digits.
  auto* d = IdentificacaoNfceDialog::exibir(&host_, QStringLiteral(" 52998224725 "), {});
  EXPECT_EQ(d->campo()->text(), "529.982.247-25");
  d->campo()->input()->clear();
  // The separators typed here are in the wrong places. They are dropped, and the 14 remaining
  // digits get the CNPJ punctuation.
  QTest::keyClicks(d->campo()->input(), "11.222-333/0001 81");
  EXPECT_EQ(d->campo()->text(), "11.222.333/0001-81");
  QTest::keyClicks(d->campo()->input(), "9");
  EXPECT_EQ(d->campo()->text(), "11.222.333/0001-81");
  saveScreenshot(d, "pdv_cpf_na_nota");
}

TEST_F(PdvDialogosTest, ConsumerDocumentF5AndEmptyConfirmBothMeanNoDocument) {
  // The first pass presses F5 with the document still in the field; the second empties the field
  // and confirms.
  for (int via = 0; via < 2; ++via) {
    std::optional<std::optional<QString>> resposta;
    int vezes = 0;
    auto* d = IdentificacaoNfceDialog::exibir(&host_, QStringLiteral("52998224725"), [&](std::optional<QString> r) {
      resposta = r;
      ++vezes;
    });
    QTRY_VERIFY(d->campo()->input()->hasFocus());
    if (via == 0) {
      QTest::keyClick(d->campo()->input(), Qt::Key_F5);
    } else {
      d->campo()->input()->clear();
      QTest::keyClick(d->campo()->input(), Qt::Key_Enter);
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(resposta && resposta->has_value());
    // An empty string means "no document on the receipt", which callers can tell apart from the
    // missing value that Esc gives.
    EXPECT_EQ(**resposta, QString());
    // Guards against a second answer when the dialog closes after having already answered.
    EXPECT_EQ(vezes, 1);
  }
}

// ---- weighing -------------------------------------------------------------------

class LeitorDuplo : public LeitorBalanca {
 public:
  std::optional<BalancaLeituraResultado> proxima;  // none: holds the reading until answered
  std::function<void(BalancaLeituraResultado)> pendente;
  int leituras = 0;
  int cancelamentos = 0;
  // With a scripted reading the answer comes 10 ms later through the event loop, never from inside
  // this call. Both the callback and the reading are copied into the timer's lambda, since it runs
  // after this method has returned. Without one, the callback is parked in pendente for the test
  // to call.
  void ler(const ComputadorModel&, ProgressoPdv, std::function<void(BalancaLeituraResultado)> done) override {
    ++leituras;
    if (proxima) {
      auto r = *proxima;
      QTimer::singleShot(10, qApp, [done, r] { done(r); });
    } else {
      pendente = std::move(done);
    }
  }
  // Only counts the call. A parked callback stays usable, which lets a test deliver an answer
  // after cancelling.
  void cancelar() override { ++cancelamentos; }
};

BalancaLeituraResultado leitura(BalancaStatus s, std::optional<double> kg, const QString& msg = {}) {
  BalancaLeituraResultado r;
  r.status = s;
  r.pesoKg = kg;
  r.mensagem = msg;
  return r;
}

class PesagemTest : public PdvDialogosTest {
 protected:
  void SetUp() override {
    // The base runs first to open the database and the host window; its TearDown also removes the
    // terminal and the reader set below.
    PdvDialogosTest::SetUp();
    ComputadorModel t(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Caixa 01"));
    t.balancaHabilitada = true;
    // The spaces and lower case are deliberate: the time-out message is expected to name the port
    // as COM3.
    t.balancaPorta = QStringLiteral(" com3 ");
    TerminalService::instance().setComputadorAtual(t);
    // Shared with the service, so the test can change the next reading and read the counters while
    // the service is using it.
    leitor_ = std::make_shared<LeitorDuplo>();
    BalancaService::instance().definirLeitor(leitor_);
    produto_ = ProdutoModel(QStringLiteral("771"), QStringLiteral("Queijo Minas Frescal"), 900, 1999);
    produto_.unidade = QStringLiteral("KG");
  }
  std::shared_ptr<LeitorDuplo> leitor_;
  ProdutoModel produto_;
};

TEST_F(PesagemTest, AStableReadingIsPricedAddedOnceAndClosesWithTheWeight) {
  leitor_->proxima = leitura(BalancaStatus::estavel, 0.755);
  QList<double> adicionados;
  std::optional<std::optional<double>> resultado;
  auto* d = BalancaPesoDialog::capturar(
      &host_,
      [&](double kg, BalancaPesoDialog::Concluir ok) {
        adicionados << kg;
        ok(true, {});
      },
      produto_, [&](std::optional<double> r) { resultado = r; });
  QTRY_VERIFY(d->concluido());
  // 0.755 × 1999 is 1509.245 cents, shown as R$ 15,09.
  EXPECT_EQ(d->totalCentavosAtual(), 1509);
  EXPECT_EQ(d->precoUnitarioAtual(), 1999);
  EXPECT_TRUE(mostraTexto(d, "R$ 15,09"));
  EXPECT_TRUE(mostraTexto(d, "0,755 kg"));
  saveScreenshot(d, "pdv_pesagem_resumo");
  QTest::keyClick(d, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_TRUE(resultado.has_value());
  EXPECT_EQ(resultado->value_or(-1), 0.755);
  // The weight was handed over once, so the Return that closed the summary did not add a second
  // line.
  EXPECT_EQ(adicionados, QList<double>{0.755});
}

TEST_F(PesagemTest, PriceAndUnitRules) {
  EXPECT_EQ(BalancaPesoDialog::totalCentavos(0.755, 1999), 1509);
  // 0.5 × 1999 is 999.5 cents and the half goes up to 1000, while the 1509.245 above goes down to
  // 1509.
  EXPECT_EQ(BalancaPesoDialog::totalCentavos(0.5, 1999), 1000);
  // The unit is trimmed and matched whatever its case; one without a long name, such as "bd",
  // comes back in capitals.
  EXPECT_EQ(BalancaPesoDialog::nomeExtensoUnidade(" kg "), "Quilograma");
  EXPECT_EQ(BalancaPesoDialog::nomeExtensoUnidade("bd"), "BD");
  EXPECT_EQ(BalancaPesoDialog::pesoTexto(1.25), "1,250 kg");
  // an active promotion without a usable price keeps the regular price
  ProdutoModel p = produto_;
  // The period from yesterday to tomorrow makes the promotion active, so only the price of 0 can
  // be what rules it out.
  p.precoPromocionalCentavos = 0;
  p.promocaoInicio = QDateTime::currentDateTimeUtc().addDays(-1);
  p.promocaoFim = QDateTime::currentDateTimeUtc().addDays(1);
  EXPECT_EQ(BalancaPesoDialog::precoUnitarioCentavos(p), 1999);
}

TEST_F(PesagemTest, BadReadingsShowTheirPanelAndAddNothing) {
  struct Caso {
    BalancaLeituraResultado r;
    const char* titulo;
  };
  // A stable status is not enough by itself: a stable reading of 0.0 is refused, and with the
  // communication panel rather than the one for an empty scale.
  const Caso casos[] = {
      {leitura(BalancaStatus::zero, 0.0, "zero"), "Nenhum peso detectado"},
      {leitura(BalancaStatus::estavel, 0.0, "peso nulo"), "Não foi possível comunicar com a balança"},
      {leitura(BalancaStatus::negativo, -0.2, "negativo"), "Não foi possível comunicar com a balança"},
      {leitura(BalancaStatus::semResposta, std::nullopt, "mudo"), "Tempo de resposta excedido"},
      {leitura(BalancaStatus::instavel, 0.3, "oscila"), "Peso instável na balança"},
  };
  for (const Caso& c : casos) {
    leitor_->proxima = c.r;
    int adicoes = 0;
    auto* d = BalancaPesoDialog::capturar(
        &host_, [&](double, BalancaPesoDialog::Concluir ok) { ++adicoes, ok(true, {}); }, produto_, {});
    QTRY_VERIFY(d->tituloErro().has_value());
    EXPECT_EQ(d->tituloErro().value_or(""), QString::fromUtf8(c.titulo));
    // The reader's own message is passed on unchanged as the cause, beneath the title chosen from
    // the status.
    EXPECT_EQ(d->causaErro().value_or(""), c.r.mensagem);
    if (c.r.status == BalancaStatus::semResposta) {
      EXPECT_TRUE(d->mensagemErro()->contains("porta COM3")) << "the port trimmed and upper-cased";
      saveScreenshot(d, "pdv_pesagem_erro");
    }
    EXPECT_EQ(adicoes, 0);
    // Closes this case's dialog before the next one opens over the same host.
    QTest::keyClick(d, Qt::Key_Escape);
    QCoreApplication::processEvents();
  }
}

// A silent scale on a Linux device: the message names the port as it is, and the failure
// panel shows its three buttons whole at 1366x768 for a manager.
TEST_F(PesagemTest, TheTimeOutPanelKeepsThePortsNameAndItsButtonsWholeAt1366x768) {
  // Works on a copy of the current terminal, so the new port takes effect only once the copy is
  // set again.
  auto t = *TerminalService::instance().computadorAtual();
  t.balancaPorta = QStringLiteral("/dev/ttyS0");
  TerminalService::instance().setComputadorAtual(t);
  UsuarioProvider usuarios;
  UsuarioModel gerente(QStringLiteral("u-ger"), QStringLiteral("Gil Gerente"), QStringLiteral("gil"), {},
                       QStringLiteral("GERENTE"), false);
  // The button that opens the settings depends on who is logged in, so a manager is selected and a
  // handler supplied before the dialog opens.
  usuarios.selecionarUsuarioDireto(gerente);
  host_.resize(1366, 768);
  leitor_->proxima = leitura(BalancaStatus::semResposta, std::nullopt, "mudo");
  BalancaPesoDialog::Opcoes o;
  o.usuarios = &usuarios;
  o.abrirConfiguracoes = [](QWidget*, std::function<void()>) {};
  auto* d = BalancaPesoDialog::capturar(
      &host_, [](double, BalancaPesoDialog::Concluir ok) { ok(true, {}); }, produto_, {}, o);
  QTRY_VERIFY(d->tituloErro().has_value());
  EXPECT_TRUE(d->mensagemErro().value_or("").contains("porta /dev/ttyS0")) << d->mensagemErro().value_or("").toStdString();
  QCoreApplication::processEvents();
  QStringList vistos;
  for (auto* b : d->findChildren<AppButton*>()) {
    if (!b->isVisibleTo(d)) continue;
    vistos << b->label();
    // A button narrower than its size hint would have its label cut, so this catches a row
    // squeezed to fit the window.
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->label().toStdString();
  }
  EXPECT_TRUE(vistos.contains("Abrir Configurações")) << vistos.join('|').toStdString();
  EXPECT_TRUE(vistos.contains("Tentar novamente")) << vistos.join('|').toStdString();
  saveScreenshot(d, "pdv_pesagem_erro_1366");
  QTest::keyClick(d, Qt::Key_Escape);
  QCoreApplication::processEvents();
  host_.resize(1100, 780);
}

TEST_F(PesagemTest, CancellingDuringTheReadingClosesThePortAndAddsNothing) {
  // With no scripted reading the reader parks its callback, which keeps the dialog in its reading
  // state until Esc.
  leitor_->proxima.reset();
  std::optional<std::optional<double>> resultado;
  int adicoes = 0;
  auto* d = BalancaPesoDialog::capturar(
      &host_, [&](double, BalancaPesoDialog::Concluir ok) { ++adicoes, ok(true, {}); }, produto_,
      [&](std::optional<double> r) { resultado = r; });
  QTRY_VERIFY(leitor_->pendente != nullptr);
  saveScreenshot(d, "pdv_pesagem_lendo");
  QTest::keyClick(d, Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_TRUE(resultado.has_value());
  EXPECT_FALSE(resultado->has_value());
  EXPECT_EQ(leitor_->cancelamentos, 1);
  leitor_->pendente(leitura(BalancaStatus::estavel, 1.0));  // a late answer changes nothing
  // Gives any delayed step set off by the late answer time to run before the additions are
  // counted.
  QTest::qWait(1600);
  EXPECT_EQ(adicoes, 0);
}

TEST_F(PesagemTest, AFailedAddIsRetriedWithANewReading) {
  leitor_->proxima = leitura(BalancaStatus::estavel, 0.5);
  int chamadas = 0;
  auto* d = BalancaPesoDialog::capturar(&host_,
                                        [&](double, BalancaPesoDialog::Concluir ok) {
                                          ++chamadas;
                                          // The first call reports a failed add and the second a
                                          // successful one, so the dialog goes through its error
                                          // panel once and then finishes.
                                          ok(chamadas > 1, {});
                                        },
                                        produto_, {});
  QTRY_VERIFY(d->tituloErro().has_value());
  EXPECT_EQ(*d->tituloErro(), "Não foi possível adicionar à venda");
  QTest::keyClick(d, Qt::Key_Return);  // retry
  QTRY_VERIFY(d->concluido());
  EXPECT_EQ(chamadas, 2);
  // Two readings for two attempts: the retry weighs again and does not reuse the earlier weight.
  EXPECT_EQ(leitor_->leituras, 2);
}

TEST_F(PesagemTest, ADisabledScaleIsReportedBeforeAnyReading) {
  auto t = *TerminalService::instance().computadorAtual();
  t.balancaHabilitada = false;
  TerminalService::instance().setComputadorAtual(t);
  auto* d =
      BalancaPesoDialog::capturar(&host_, [](double, BalancaPesoDialog::Concluir ok) { ok(true, {}); }, produto_, {});
  QTRY_VERIFY(d->tituloErro().has_value());
  EXPECT_EQ(*d->tituloErro(), "Balança não habilitada neste terminal");
  // The refusal comes from the terminal's settings, before the reader is called at all.
  EXPECT_EQ(leitor_->leituras, 0);
  EXPECT_FALSE(d->mostraAbrirConfiguracoes()) << "nobody logged in";
}

// ---- sale discount ----------------------------------------------------------------

class VendaDupla : public VendaEmEdicao {
 public:
  QList<LinhaVendaEmEdicao> itens;
  qint64 subtotal = 10000;
  qint64 desconto = 0;
  QList<QString> aplicados;
  QList<LinhaVendaEmEdicao> linhas() const override { return itens; }
  qint64 subtotalCentavos() const override { return subtotal; }
  qint64 descontoVendaCentavos() const override { return desconto; }
  qint64 acrescimoCentavos() const override { return 0; }
  qint64 totalCentavos() const override { return subtotal - desconto; }
  std::optional<ClienteModel> cliente() const override { return std::nullopt; }
  std::optional<QString> identificador() const override { return std::nullopt; }
  std::optional<QString> vendaEmAbertoId() const override { return std::nullopt; }
  int quantidadeVendasSuspensas() const override { return 0; }
  // Records the request, for instance "R$800" for 800 cents, and leaves desconto as it is, so a
  // test that needs another current discount sets the field itself.
  void aplicarDescontoVendaCentavos(qint64 c) override { aplicados << QStringLiteral("R$%1").arg(c); }
  // In "%%1" the first percent sign is plain text and "%1" is the placeholder, so 9.5 is recorded
  // as "%9.5".
  void aplicarDescontoVendaPorcentagem(double p) override { aplicados << QStringLiteral("%%1").arg(p); }
  void suspenderVendaAtual(const QString&, const std::optional<QString>&, const std::optional<QString>&,
                           const std::optional<ClienteModel>&, std::function<void(bool)> done) override {
    done(false);
  }
  // Drops the callback, so a dialog open on this sale is not told when a test changes its fields.
  void observar(QObject*, std::function<void()>) override {}
};

class DescontoTest : public PdvDialogosTest {
 protected:
  void SetUp() override {
    PdvDialogosTest::SetUp();
    usuarios_ = std::make_unique<UsuarioProvider>();
    UsuarioModel u(QStringLiteral("u-op"), QStringLiteral("Ana Operadora"), QStringLiteral("ana"), {},
                   QStringLiteral("Operador"), false);
    // The operator may give sale discounts up to 10 %, the limit that the 8 % and 11 % cases below
    // fall on either side of.
    u.effectivePermissions =
        PermissoesEfetivasModel{{QStringLiteral("PDV_SALE_DISCOUNT")}, {{"max_sale_discount_percent", 10.0}}};
    usuarios_->selecionarUsuarioDireto(u);
  }
  void TearDown() override {
    // The base goes first because it still handles dialogs that were given a raw pointer to this
    // provider.
    PdvDialogosTest::TearDown();
    usuarios_.reset();
  }
  std::unique_ptr<UsuarioProvider> usuarios_;
};

TEST_F(DescontoTest, RequestFiguresCountTheLinesDiscounts) {
  using M = DescontoVendaDialog::Modo;
  // 800 of 10000 cents is 8 % for the sale alone; with the 300 already taken off the lines, 1100
  // of 10000 is 11 %.
  auto p = DescontoVendaDialog::calcular(M::valor, "8,00", 10000, 300);
  EXPECT_EQ(p.centavos, 800);
  EXPECT_DOUBLE_EQ(p.percentualVenda, 8.0);
  EXPECT_DOUBLE_EQ(p.percentualTotal, 11.0);
  p = DescontoVendaDialog::calcular(M::percentual, "10,00", 10000, 0);
  EXPECT_DOUBLE_EQ(p.percentualVenda, 10.0);
  // A subtotal of zero gives 0 % for both figures instead of a division by zero.
  p = DescontoVendaDialog::calcular(M::valor, "5,00", 0, 0);
  EXPECT_DOUBLE_EQ(p.percentualVenda, 0.0);
  EXPECT_DOUBLE_EQ(p.percentualTotal, 0.0);
  p = DescontoVendaDialog::calcular(M::valor, "", 10000, 1200);  // empty still judged with the lines
  EXPECT_DOUBLE_EQ(p.percentualTotal, 12.0);
  EXPECT_EQ(DescontoVendaDialog::descricaoExcesso(12.345, 10.0),
            "Desconto solicitado de 12,3% excede o teto permitido de 10,0%");
  // With no limit defined the text says 0%, so the absence of a limit reads as no discount
  // allowed.
  EXPECT_EQ(DescontoVendaDialog::descricaoExcesso(12.345, std::nullopt),
            "Desconto solicitado de 12,3% excede o teto permitido de 0%");
}

TEST_F(DescontoTest, WithinTheLimitAppliesAndOverItWithLineDiscountsAsksASupervisor) {
  VendaDupla venda;
  // The one line is worth 5000 while the subtotal stays at 10000. The 800 cents are judged against
  // the subtotal, 8 %; against the line they would be 16 % and need a supervisor.
  venda.itens = {LinhaVendaEmEdicao{"Arroz", "1", {}, 1, 5000, 5000, 0}};
  auto* d = DescontoVendaDialog::abrir(&host_, &venda, usuarios_.get());
  QTest::keyClicks(d->campo()->input(), "800");  // the money field reads 8,00
  saveScreenshot(d, "pdv_desconto");
  // Applying closes the dialog and may destroy it, so the later check goes through a QPointer,
  // which turns null, and not through d.
  QPointer<DescontoVendaDialog> vivo(d);
  QTest::keyClick(d->campo()->input(), Qt::Key_Return);  // Enter in the value applies it
  QCoreApplication::processEvents();
  EXPECT_EQ(venda.aplicados, QList<QString>{"R$800"});
  EXPECT_TRUE(!vivo || !vivo->isVisible());
  EXPECT_EQ(aberto<SupervisorAuthDialog>(), nullptr);

  venda.aplicados.clear();
  venda.itens[0].descontoCentavos = 300;  // 8 % of the sale plus 3 % of the lines passes 10 %
  d = DescontoVendaDialog::abrir(&host_, &venda, usuarios_.get());
  QTest::keyClicks(d->campo()->input(), "800");
  d->aplicar();
  QTRY_VERIFY(aberto<SupervisorAuthDialog>() != nullptr);
  EXPECT_TRUE(venda.aplicados.isEmpty());
  aberto<SupervisorAuthDialog>()->reject();  // refused by the supervisor: nothing changes
  QCoreApplication::processEvents();
  // A refusal leaves the dialog open, so the operator can enter a smaller value.
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(venda.aplicados.isEmpty());
}

TEST_F(DescontoTest, SwitchingTheModeKeepsTheTextAndAnExistingDiscountCanBeRemoved) {
  VendaDupla venda;
  venda.desconto = 1250;
  auto* d = DescontoVendaDialog::abrir(&host_, &venda, usuarios_.get());
  EXPECT_EQ(d->campo()->text(), "12,50");
  ASSERT_NE(d->botaoRemover(), nullptr);
  d->setModo(DescontoVendaDialog::Modo::percentual);
  // The amount is not converted: the same text that stood for 12,50 in money now reads as 12.5
  // percent.
  EXPECT_EQ(d->campo()->text(), "12,50");
  d->campo()->input()->setText("9,5");
  d->aplicar();
  // A percentage reaches the sale as a percentage, not turned into cents, and 9.5 is under the
  // limit of 10, so it applies directly.
  EXPECT_EQ(venda.aplicados, QList<QString>{"%9.5"});

  venda.aplicados.clear();
  d = DescontoVendaDialog::abrir(&host_, &venda, usuarios_.get());
  d->removerDesconto();
  // Removing is requested as a discount of 0 cents, through the same call that applies one.
  EXPECT_EQ(venda.aplicados, QList<QString>{"R$0"});
  venda.desconto = 0;
  d = DescontoVendaDialog::abrir(&host_, &venda, usuarios_.get());
  // With no current discount there is no button to remove it, so callers must expect a null
  // pointer here.
  EXPECT_EQ(d->botaoRemover(), nullptr);
  EXPECT_TRUE(d->campo()->text().isEmpty());
}

}  // namespace
