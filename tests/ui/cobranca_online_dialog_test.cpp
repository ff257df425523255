// The online charge dialog against a billing gateway's stand-in on 127.0.0.1 that answers late,
// through the real hub and the Asaas adapter: while the bank is asked the window keeps answering,
// "Comunicando com o gateway bancário..." stands in place of the actions and "Fechar" closes it;
// the answer then lands in the title's one charge, whether the dialog is still open or not. A window
// opened while a charge of the title is out says so in place of the actions until it lands, and the
// receivables list reads the title again once the window closes or its charge lands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/pagamentos_nuvem_fixture.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/date_formatter.h"
#include "doubles/gateway_cobranca_memoria.h"
#include "providers/financeiro_provider.h"
#include "repositories/cobranca_integracao_repository.h"
#include "screens/financeiro/cobranca_online_dialog.h"
#include "screens/financeiro/contas_receber_screen.h"
#include "services/cobranca/asaas_cobranca_service.h"
#include "services/cobranca/cobranca_hub_service.h"

namespace {

constexpr int kAtrasoDoGatewayMs = 1500;

class CobrancaOnlineDialogTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-cobranca-dialogo"));
    ctx.limiteRequisicaoMs = 10000;
    configurar(AsaasCobrancaService::kChaveUrlProducao, provedor.baseUrl() + QStringLiteral("/v3"));
    const auto preparo = preparoDoTeste();
    db()->insert("clientes", {{"id", "cli-1"},
                              {"nome", "Padaria Central"},
                              {"cpf_cnpj", "12.ABC.345/01DE-35"},
                              {"email", "financeiro@padaria.com.br"},
                              {"celular", "(91) 98888-7777"},
                              {"criado_em", "2026-12-01T08:00:00.000Z"},
                              {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
    CobrancaIntegracaoRepository(db()).save(CobrancaIntegracaoModel::criar({.empresaId = QStringLiteral("emp-1"),
                                                                            .provedor = CobrancaProvedor::ASAAS,
                                                                            .ativo = true,
                                                                            .apiKey = QStringLiteral("chave")}));
    hub_ = std::make_unique<CobrancaHubService>(db(), &fila);
    hub_->registrarAdaptador(CobrancaProvedor::ASAAS, std::make_shared<AsaasCobrancaService>(ctx));
    gateway_ = std::make_unique<GatewayCobrancaMemoria>(provedor, CobrancaProvedor::ASAAS);
    gateway_->definirCriacao(GatewayCobrancaMemoria::Criacao::tardia, kAtrasoDoGatewayMs);
    host_.resize(1000, 700);
    host_.show();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ModalCobrancaOnlineDialog*>(w)) d->reject();
    // a request still out ends before its hub and the stand-in go
    QTest::qWait(kAtrasoDoGatewayMs + 500);
    QCoreApplication::processEvents();
    gateway_.reset();
    hub_.reset();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    PagamentosNuvemFixture::TearDown();
  }

  ContaReceberModel conta(const QString& id) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("contas_receber", {{"id", id},
                                      {"descricao", "Mensalidade"},
                                      {"cliente_id", "cli-1"},
                                      {"valor_centavos", 15000},
                                      {"data_emissao", "2026-12-01T12:00:00.000Z"},
                                      {"data_vencimento", "2027-12-20T12:00:00.000Z"},
                                      {"status", "PENDENTE"},
                                      {"criado_em", "2026-12-01T12:00:00.000Z"}});
    }
    ContaReceberModel c;
    c.id = id;
    c.empresaId = QStringLiteral("emp-1");
    c.clienteId = QStringLiteral("cli-1");
    c.descricao = QStringLiteral("Mensalidade");
    c.valorCentavos = 15000;
    c.dataVencimento = QDateTime(QDate(2027, 12, 20), QTime(12, 0), Qt::UTC);
    return c;
  }
  qint64 cobrancas(const QString& id) {
    return db()
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = ?"), {id})
        .value_or(-1);
  }
  static QPushButton* botao(QWidget* d, const QString& texto) {
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == texto) return b;
    return nullptr;
  }
  static bool mostra(QWidget* d, const QString& texto) {
    for (auto* l : d->findChildren<QLabel*>())
      if (l->isVisible() && l->text() == texto) return true;
    return false;
  }
  // Whether a label shown holds `trecho`.
  static bool mostraTrecho(QWidget* d, const QString& trecho) {
    for (auto* l : d->findChildren<QLabel*>())
      if (l->isVisible() && l->text().contains(trecho)) return true;
    return false;
  }
  QString statusDoTitulo(const QString& id) {
    return db()
        ->rawQuery(QStringLiteral("SELECT cobranca_status FROM contas_receber WHERE id = ?"), {id})
        .value(0)
        .value(QStringLiteral("cobranca_status"))
        .toString();
  }
  // Whether the event loop runs a timer of 100 ms while the bank is being asked.
  static bool janelaResponde() {
    bool disparou = false;
    QTimer::singleShot(100, [&] { disparou = true; });
    QElapsedTimer t;
    t.start();
    while (!disparou && t.elapsed() < 600) QTest::qWait(10);
    return disparou;
  }

  std::unique_ptr<CobrancaHubService> hub_;
  std::unique_ptr<GatewayCobrancaMemoria> gateway_;
  QWidget host_;
  QString fraseAntes_;
};

TEST_F(CobrancaOnlineDialogTest, WhileTheBankIsAskedTheWindowAnswersAndTheAnswerLandsInOneCharge) {
  const QString comunicando = QStringLiteral("Comunicando com o gateway bancário...");

  // left open: the answer shows, the list is reloaded once
  {
    int atualizados = 0;
    QPointer<ModalCobrancaOnlineDialog> d = ModalCobrancaOnlineDialog::show(
        &host_, conta(QStringLiteral("cr-aberto")), [&] { ++atualizados; }, hub_.get());
    ASSERT_TRUE(d);
    QPushButton* boleto = botao(d, QStringLiteral("Boleto Registrado"));
    ASSERT_NE(boleto, nullptr);
    QTest::mouseClick(boleto, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(mostra(d, comunicando));
    EXPECT_EQ(botao(d, QStringLiteral("PIX Dinâmico")), nullptr);
    EXPECT_TRUE(janelaResponde());
    EXPECT_TRUE(mostra(d, comunicando)) << "o gateway respondeu antes do que demora";
    QTRY_VERIFY_WITH_TIMEOUT(d->sucesso().has_value() || d->erro().has_value(), kAtrasoDoGatewayMs + 5000);
    EXPECT_FALSE(d->erro()) << d->erro().value_or(QString()).toStdString();
    EXPECT_EQ(d->sucesso().value_or(QString()), QStringLiteral("Boleto registrado gerado com sucesso via ASAAS!"));
    EXPECT_FALSE(mostra(d, comunicando));
    EXPECT_EQ(atualizados, 1);
    EXPECT_EQ(cobrancas(QStringLiteral("cr-aberto")), 1);
    d->reject();
  }

  // closed while the bank is asked: "Fechar" answers at once, the hub still records the charge
  // and the late answer touches no closed dialog; the list reads the title on closing and again
  // once the charge landed
  {
    int atualizados = 0;
    QPointer<ModalCobrancaOnlineDialog> d = ModalCobrancaOnlineDialog::show(
        &host_, conta(QStringLiteral("cr-fechado")), [&] { ++atualizados; }, hub_.get());
    ASSERT_TRUE(d);
    QTest::mouseClick(botao(d, QStringLiteral("Boleto Registrado")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(mostra(d, comunicando));
    QPushButton* fechar = botao(d, QStringLiteral("Fechar"));
    ASSERT_NE(fechar, nullptr);
    EXPECT_TRUE(fechar->isEnabled());
    QTest::mouseClick(fechar, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d || !d->isVisible(), 500);
    QTRY_COMPARE_WITH_TIMEOUT(cobrancas(QStringLiteral("cr-fechado")), 1, kAtrasoDoGatewayMs + 5000);
    QTest::qWait(300);
    EXPECT_EQ(atualizados, 2);
    EXPECT_EQ(gateway_->feitas().size(), 2);

    // opened again: the one charge, and no second one on top of it
    ContaReceberModel mesma;
    mesma.id = QStringLiteral("cr-fechado");
    mesma.empresaId = QStringLiteral("emp-1");
    mesma.clienteId = QStringLiteral("cli-1");
    mesma.descricao = QStringLiteral("Mensalidade");
    mesma.valorCentavos = 15000;
    QPointer<ModalCobrancaOnlineDialog> reaberto = ModalCobrancaOnlineDialog::show(&host_, mesma, {}, hub_.get());
    ASSERT_TRUE(reaberto->transacao().has_value());
    EXPECT_EQ(reaberto->transacao()->metodo, CobrancaMetodo::BOLETO);
    reaberto->gerarBoleto();
    EXPECT_TRUE(reaberto->erro().value_or(QString()).contains(QStringLiteral("ainda pode ser paga")))
        << reaberto->erro().value_or(QString()).toStdString();
    EXPECT_EQ(cobrancas(QStringLiteral("cr-fechado")), 1);
    reaberto->reject();
  }
}

// Reopened while its charge is out (this window's, closed meanwhile, or another's still waiting on
// the bank): the window reads the claim from the database, says so in place of the actions, issues
// nothing, and once the charge lands shows it as stored; "Fechar" closes it all along.
TEST_F(CobrancaOnlineDialogTest, AWindowOpenedWhileTheTitlesChargeIsOutSaysSoAndShowsTheChargeOnceItLands) {
  const QString emEmissao = QStringLiteral("Esta conta já tem uma cobrança sendo emitida");
  for (const bool primeiraAberta : {false, true}) {
    SCOPED_TRACE(primeiraAberta ? "the first window still waiting" : "the first window closed");
    const QString id = primeiraAberta ? QStringLiteral("cr-duas-janelas") : QStringLiteral("cr-reaberta");
    const ContaReceberModel c = conta(id);
    const int antes = static_cast<int>(gateway_->feitas().size());
    QPointer<ModalCobrancaOnlineDialog> primeira = ModalCobrancaOnlineDialog::show(&host_, c, {}, hub_.get());
    QTest::mouseClick(botao(primeira, QStringLiteral("Boleto Registrado")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(statusDoTitulo(id), QStringLiteral("EMITINDO"));
    if (!primeiraAberta) {
      QTest::mouseClick(botao(primeira, QStringLiteral("Fechar")), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(!primeira || !primeira->isVisible(), 500);
    }

    QPointer<ModalCobrancaOnlineDialog> d = ModalCobrancaOnlineDialog::show(&host_, c, {}, hub_.get());
    ASSERT_TRUE(d);
    EXPECT_TRUE(mostraTrecho(d, emEmissao));
    for (const char* acao : {"PIX Dinâmico", "Boleto Registrado", "Link de Checkout"})
      EXPECT_EQ(botao(d, QString::fromUtf8(acao)), nullptr) << acao;
    d->gerarBoleto();
    EXPECT_TRUE(d->erro().value_or(QString()).contains(emEmissao)) << d->erro().value_or(QString()).toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(mostraTrecho(d, emEmissao));
    EXPECT_EQ(botao(d, QStringLiteral("Boleto Registrado")), nullptr);
    EXPECT_EQ(gateway_->feitas().size(), antes + 1);

    // landed: read again while the window shows, the charge as stored, the refusal gone
    QTRY_VERIFY_WITH_TIMEOUT(d->transacao().has_value(), kAtrasoDoGatewayMs + 5000);
    QTest::qWait(50);
    EXPECT_FALSE(mostraTrecho(d, emEmissao));
    EXPECT_EQ(statusDoTitulo(id), QStringLiteral("PENDENTE"));
    ASSERT_TRUE(d->transacao().has_value());
    EXPECT_EQ(d->transacao()->metodo, CobrancaMetodo::BOLETO);
    EXPECT_EQ(d->transacao()->gatewayPaymentId.value_or(QString()), gateway_->feitas().last().id);
    EXPECT_TRUE(mostraTrecho(d, QStringLiteral("Status: PENDENTE")));
    EXPECT_FALSE(d->erro()) << d->erro().value_or(QString()).toStdString();
    // the charge now holds the next one back, saying why where a keyboard user reads it
    EXPECT_TRUE(mostraTrecho(d, QStringLiteral("ainda pode ser paga")));
    ASSERT_NE(botao(d, QStringLiteral("Boleto Registrado")), nullptr);
    EXPECT_FALSE(botao(d, QStringLiteral("Boleto Registrado"))->isEnabled());
    EXPECT_EQ(cobrancas(id), 1);
    if (primeiraAberta) {
      QTRY_VERIFY_WITH_TIMEOUT(primeira->sucesso().has_value(), 2000);
      primeira->reject();
    }
    QTest::mouseClick(botao(d, QStringLiteral("Fechar")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d || !d->isVisible(), 500);
  }
}

// A claim is read as the hub takes it: one marked a minute ago holds the actions back; one left ten
// minutes ago by a terminal that stopped has lapsed, and the charge is offered again (the hub then
// asks the gateway by its reference before anything is created).
TEST_F(CobrancaOnlineDialogTest, AClaimLeftByATerminalThatStoppedLapsesAndTheChargeIsOfferedAgain) {
  const QString emEmissao = QStringLiteral("Esta conta já tem uma cobrança sendo emitida");
  const struct {
    const char* nome;
    int minutosAtras;
    bool retida;
  } casos[] = {{"marked a minute ago", 1, true}, {"left eleven minutes ago", 11, false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = QStringLiteral("cr-reserva-%1").arg(caso.minutosAtras);
    const ContaReceberModel c = conta(id);
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(
          QStringLiteral("UPDATE contas_receber SET cobranca_status = 'EMITINDO', atualizado_em = ? WHERE id = ?"),
          {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc().addSecs(-60 * caso.minutosAtras)), id});
    }
    QPointer<ModalCobrancaOnlineDialog> d = ModalCobrancaOnlineDialog::show(&host_, c, {}, hub_.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(mostraTrecho(d, emEmissao), caso.retida);
    EXPECT_EQ(botao(d, QStringLiteral("Boleto Registrado")) == nullptr, caso.retida);
    d->reject();
  }
}

// The receivables list offers the quick charge of a title with no charge; once the charge window
// closes (its charge still out, or made meanwhile by another terminal) the list reads the title
// again and offers its charge instead.
TEST_F(CobrancaOnlineDialogTest, TheReceivablesListReadsTheTitleAgainWhenTheChargeWindowClosesOrItsChargeLands) {
  FinanceiroProvider financeiro(db(), fila);
  TitulosTelaDeps deps;
  deps.financeiro = &financeiro;
  deps.cobranca = hub_.get();
  ContasReceberScreen tela(deps, &host_);
  tela.resize(1366, 768);
  tela.show();
  QTest::qWait(50);  // its first load, after the first frame
  const auto linha = [&](const QString& id) {
    for (const ContaReceberModel& c : financeiro.contasReceber())
      if (c.id == id) return c;
    return ContaReceberModel{};
  };
  const auto oferece = [&](const QString& id, const QString& trecho) {
    return !tela.acoesDaLinha(linha(id)).filter(trecho).isEmpty();
  };
  const QString gerar = QStringLiteral("Gerar Cobrança Automática");
  const QString gerada = QStringLiteral("Cobrança Online Gerada (ASAAS)");
  const auto janela = []() -> ModalCobrancaOnlineDialog* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ModalCobrancaOnlineDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  };
  for (const bool outroTerminal : {false, true}) {
    SCOPED_TRACE(outroTerminal ? "made by another terminal while the window showed" : "closed while it was out");
    const QString id = outroTerminal ? QStringLiteral("cr-lista-outro") : QStringLiteral("cr-lista-fechada");
    conta(id);
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET empresa_id = 'emp-1' WHERE id = ?"), {id});
    }
    financeiro.carregarContasReceber();
    QTRY_VERIFY(oferece(id, gerar));
    tela.abrirCobrancaOnline(linha(id));
    QPointer<ModalCobrancaOnlineDialog> d = janela();
    ASSERT_TRUE(d);
    if (outroTerminal) {
      gateway_->definirCriacao(GatewayCobrancaMemoria::Criacao::respondida);
      CobrancaHubService outro(db(), &fila);
      outro.registrarAdaptador(CobrancaProvedor::ASAAS, std::make_shared<AsaasCobrancaService>(ctx));
      ASSERT_NO_THROW(outro.gerarBoleto(linha(id), std::nullopt));
      gateway_->definirCriacao(GatewayCobrancaMemoria::Criacao::tardia, kAtrasoDoGatewayMs);
    } else {
      QTest::mouseClick(botao(d, QStringLiteral("Boleto Registrado")), Qt::LeftButton);
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(oferece(id, gerar)) << "the list was read before the window closed: "
                                    << tela.acoesDaLinha(linha(id)).join('|').toStdString()
                                    << linha(id).id.toStdString();
    QTest::mouseClick(botao(d, QStringLiteral("Fechar")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(oferece(id, gerada), kAtrasoDoGatewayMs + 5000);
    EXPECT_FALSE(oferece(id, gerar)) << tela.acoesDaLinha(linha(id)).join('|').toStdString();
    EXPECT_EQ(cobrancas(id), 1);
  }
}

}  // namespace
