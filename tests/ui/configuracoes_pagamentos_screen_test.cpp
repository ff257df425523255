// The payment settings screen: what an empty company loads and a save writes, the settings
// texts read back, the clearing of card machines, and the gateway cards with their dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "doubles/outbox_teste.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/pagamentos/modal_configurar_cobranca_online_dialog.h"
#include "screens/main_layout/module_registry.h"
#include "screenshot.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

// Runs the payment settings screen over a database copy made for each test, and checks both what
// the screen holds in its state and what it leaves in the tables. The fixture hands the screen its
// database, an outbox the tests can read and a question function that answers from a field, so no
// confirmation waits for a person. abrir() comes before any lookup, since widgets are sought
// inside the current screen. Rows a test needs beforehand are written while a preparoDoTeste()
// object is alive, apart from what the screen itself writes.
class ConfiguracoesPagamentosScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // The passphrase is set through static calls, so it outlives the fixture; the earlier one is
    // kept here and put back in TearDown for the tests that follow.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-config-pag-01"));
  }
  void TearDown() override {
    // The screen goes first, while the outbox and the database it was given still exist. Deleting
    // a null pointer does nothing, so a test that opened no screen passes through here as well.
    delete tela_;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->deleteLater();
    QCoreApplication::processEvents();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    // The guard was armed with this database, so it is checked before the connection is closed.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Each call deletes the screen before it and builds another, which is how a test reloads what is
  // stored. The returned pointer belongs to the fixture and is dead after the next call or
  // TearDown.
  ConfiguracoesPagamentosScreen* abrir(std::function<void()> voltar = {}) {
    ConfiguracoesPagamentosScreen::Dependencias d;
    d.onVoltar = std::move(voltar);
    d.database = db();
    d.outbox = &outbox_;
    // The answer is given inside the call, so an action that asks first has its reply before it
    // returns. The titles are kept in order for tests that check which question was asked.
    d.perguntar = [this](const ConfiguracoesPagamentosScreen::Pergunta& p, std::function<void(bool)> r) {
      perguntas_ << p.titulo;
      r(responder_);
    };
    delete tela_;
    tela_ = new ConfiguracoesPagamentosScreen(d);
    tela_->resize(1280, 900);
    tela_->show();
    QCoreApplication::processEvents();
    return tela_;
  }
  template <typename T>
  T* achar(const QString& nome, QWidget* dentro = nullptr) {
    // The cast gives both branches of the conditional one type, as tela_ is a QPointer. With no
    // match findChild returns null, which clicar() turns into a failure.
    return (dentro ? dentro : static_cast<QWidget*>(tela_))->findChild<T*>(nome);
  }
  void clicar(AppButton* b) {
    // A failed ASSERT leaves only this helper, not the test that called it; the null button is
    // never clicked, but the test goes on.
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }

  QTemporaryDir dir_;
  QString fraseAntes_;
  OutboxDeTeste outbox_;
  // A QPointer turns null when the screen is destroyed, so the deletes in abrir() and TearDown
  // cannot hit the same object twice.
  QPointer<ConfiguracoesPagamentosScreen> tela_;
  QStringList perguntas_;
  bool responder_ = true;
};

}  // namespace

TEST_F(ConfiguracoesPagamentosScreenTest, AnEmptyCompanyLoadsTheDefaultsAndASaveCreatesItsRowsAndKeys) {
  auto* t = abrir();
  const auto& e = t->estado();
  // The company id is dereferenced on the next line, so a missing one must stop the test here.
  ASSERT_TRUE(e.empresaId.has_value());
  const QString empresa = *e.empresaId;
  EXPECT_FALSE(e.carregando);
  EXPECT_FALSE(e.tefAtivo);
  EXPECT_FALSE(e.stoneAtivo);
  // Mercado Pago starts off while its two options below start on: turning the provider on later
  // finds Point and Pix already chosen.
  EXPECT_FALSE(e.mercadoPagoAtivo);
  EXPECT_TRUE(e.pointAtivo);
  EXPECT_TRUE(e.mpPixAtivo);
  EXPECT_EQ(e.padraoDebito, QStringLiteral("NENHUM"));
  EXPECT_EQ(e.cobrancaBoleto, QStringLiteral("ASAAS"));
  EXPECT_TRUE(e.pagamentoManual);
  EXPECT_EQ(e.diasVencimento, 30);
  saveScreenshot(t, QStringLiteral("configuracoes_pagamentos"));

  clicar(achar<AppButton>(QStringLiteral("configPagamentosSalvar")));
  PagamentoIntegracaoRepository repo(db());
  // A provider that is switched off still gets its row, so "off" is stored rather than implied by
  // a missing row.
  for (auto p : {PaymentProviderType::TEF, PaymentProviderType::STONE, PaymentProviderType::MERCADO_PAGO}) {
    const auto r = repo.getByProvider(empresa, p);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->ativo);
  }
  EXPECT_TRUE(repo.getByProvider(empresa, PaymentProviderType::MERCADO_PAGO)->mpPointAtivo);
  // every key is written, changed or not
  const DbRows chaves = db()->rawQuery(QStringLiteral(
      "SELECT chave, valor FROM configuracoes WHERE chave IN ('provedor_padrao_debito','provedor_padrao_credito',"
      "'provedor_padrao_pix','permitir_pagamento_manual','cobranca_auto_gerar_ao_cadastrar',"
      "'cobranca_modalidade_padrao','cobranca_dias_vencimento_padrao')"));
  // The map merges repeated keys, so the size of 7 counts distinct keys, one for each name in the
  // query.
  QMap<QString, QString> lidas;
  for (const auto& r : chaves) lidas.insert(r.value("chave").toString(), r.value("valor").toString());
  EXPECT_EQ(lidas.size(), 7);
  EXPECT_EQ(lidas.value("permitir_pagamento_manual"), QStringLiteral("true"));
  EXPECT_EQ(lidas.value("cobranca_dias_vencimento_padrao"), QStringLiteral("30"));
  EXPECT_EQ(lidas.value("provedor_padrao_pix"), QStringLiteral("NENHUM"));
}

// Each case stores one text, opens a new screen and checks the one field that text feeds. Values
// from earlier cases stay in the table, so a case must not rely on the other fields.
TEST_F(ConfiguracoesPagamentosScreenTest, StoredSettingsTextsReadBackAsTheStaffMeantThem) {
  struct Caso {
    const char* chave;
    const char* valor;
    std::function<void(const ConfiguracoesPagamentosEstado&)> confere;
  };
  // The two switches read unknown text differently. Manual payment stays on for "0" and goes off
  // for "FALSE", while automatic generation is on for "1" and off for "yes". Provider names are
  // trimmed and put in capitals, so "  mercado_pago " gives MERCADO_PAGO, and a day count that is
  // no number falls back to 30.
  const QList<Caso> casos{
      {"provedor_padrao_pix", "  mercado_pago ",
       [](const auto& e) { EXPECT_EQ(e.padraoPix, QStringLiteral("MERCADO_PAGO")); }},
      {"provedor_padrao_pix", "", [](const auto& e) { EXPECT_EQ(e.padraoPix, QStringLiteral("NENHUM")); }},
      {"permitir_pagamento_manual", "FALSE", [](const auto& e) { EXPECT_FALSE(e.pagamentoManual); }},
      {"permitir_pagamento_manual", "0", [](const auto& e) { EXPECT_TRUE(e.pagamentoManual); }},
      {"cobranca_auto_gerar_ao_cadastrar", "1", [](const auto& e) { EXPECT_TRUE(e.autoGerar); }},
      {"cobranca_auto_gerar_ao_cadastrar", "yes", [](const auto& e) { EXPECT_FALSE(e.autoGerar); }},
      {"cobranca_dias_vencimento_padrao", "dez", [](const auto& e) { EXPECT_EQ(e.diasVencimento, 30); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.chave) + "=" + c.valor);
    {
      // The inner block ends the preparation before the screen opens, so what the screen does is
      // not taken for test set-up.
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db()).set(QLatin1String(c.chave), QLatin1String(c.valor));
    }
    c.confere(abrir()->estado());
  }
  // a value with no option shows "none" but is written back untouched
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db()).set(QStringLiteral("provedor_padrao_debito"), QStringLiteral("INFINITE_PAY"));
  }
  auto* t = abrir();
  EXPECT_EQ(achar<AppDropdown>(QStringLiteral("configPagamentosDebito"))->shownText(),
            QStringLiteral("Nenhum (solicitar seleção)"));
  // A save writes every key, so storing what the drop-down shows would replace INFINITE_PAY with
  // NENHUM although nobody touched the field.
  t->salvarAlteracoes();
  EXPECT_EQ(ConfiguracaoRepository(db()).get(QStringLiteral("provedor_padrao_debito")), QStringLiteral("INFINITE_PAY"));
}

TEST_F(ConfiguracoesPagamentosScreenTest, ClearingSoftDeletesOnlyTheCompanysMachinesAndIsRefusedWithoutACompany) {
  auto* t = abrir();
  const QString empresa = *t->estado().empresaId;
  // This repository shares outbox_ with the screen, which is why the entries are cleared before
  // the clearing itself is tried.
  PagamentoTerminalRepository terminais(db(), &outbox_);
  {
    const auto preparo = preparoDoTeste();
    terminais.save(PagamentoTerminalModel(empresa, PaymentProviderType::STONE, QStringLiteral("S1")));
    terminais.save(PagamentoTerminalModel(empresa, PaymentProviderType::MERCADO_PAGO, QStringLiteral("M1")));
    // The machine of another company has the same provider as S1, so a delete that filtered by
    // provider alone would show up in the counts.
    terminais.save(
        PagamentoTerminalModel(QStringLiteral("outra-empresa"), PaymentProviderType::STONE, QStringLiteral("S9")));
  }
  auto vivos = [&](const QString& emp) {
    return db()
        ->rawQuery(QStringLiteral("SELECT id FROM payment_terminals WHERE deletado_em IS NULL AND empresa_id = ?"),
                   {emp})
        .size();
  };
  // without a main company nothing is deleted
  t->carregarDados();
  // The company is removed after the load because loading fills it in again. responder_ is still
  // true here, so the refusal comes from the missing company and not from a "no".
  t->estadoEditavel().empresaId.reset();
  outbox_.entradas.clear();
  t->limparConfiguracoes();
  EXPECT_EQ(vivos(empresa), 2);
  EXPECT_EQ(vivos(QStringLiteral("outra-empresa")), 1);
  EXPECT_TRUE(outbox_.entradas.isEmpty());

  // a "no" deletes nothing either
  t->carregarDados();
  // The reload above has brought the company back, so only the answer can stop the clearing this
  // time.
  responder_ = false;
  t->limparConfiguracoes();
  EXPECT_EQ(vivos(empresa), 2);

  responder_ = true;
  clicar(achar<AppButton>(QStringLiteral("configPagamentosLimpar")));
  EXPECT_EQ(perguntas_.last(), QStringLiteral("Limpar Configurações"));
  EXPECT_EQ(vivos(empresa), 0);
  EXPECT_EQ(vivos(QStringLiteral("outra-empresa")), 1);
  // Only DELETE entries are counted, as other operations may be queued too. The two are S1 and M1;
  // the outbox was last emptied before the refused attempts, so a delete queued by either would
  // raise the number.
  int exclusoes = 0;
  for (const auto& en : outbox_.entradas) exclusoes += en.operation == QLatin1String("DELETE") ? 1 : 0;
  EXPECT_EQ(exclusoes, 2);
  // the rows stay, only soft-deleted
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT id FROM payment_terminals WHERE empresa_id = ?"), {empresa}).size(),
            2);
}

TEST_F(ConfiguracoesPagamentosScreenTest, GatewayCardsMaskTheKeyAndConfigureOpensTheDialogWhoseSaveSetsDefaults) {
  // An empty chave stands for a gateway with no record at all, a different case from a record
  // whose key is blank, though both show the same text.
  struct Caso {
    std::optional<QString> chave;
    const char* mostrado;
  };
  // Up to eight characters nothing of the key is shown; from nine on, the first and last four are.
  // "123456789" keeps 1234 and 6789, with four bullets between them.
  for (const Caso& c : QList<Caso>{{std::nullopt, "Não configurado"},
                                   {QStringLiteral("   "), "Não configurado"},
                                   {QStringLiteral("12345678"), "••••••••"},
                                   {QStringLiteral("123456789"), "1234••••6789"}}) {
    std::optional<CobrancaIntegracaoModel> r;
    if (c.chave) {
      CobrancaIntegracaoModel m;
      m.apiKey = c.chave;
      r = m;
    }
    EXPECT_EQ(ConfiguracoesPagamentosScreen::mascararChave(r), QString::fromUtf8(c.mostrado));
  }
  CobrancaIntegracaoModel m;
  m.provedorPadraoBoleto = true;
  m.provedorPadraoCartao = true;
  EXPECT_EQ(ConfiguracoesPagamentosScreen::modalidadesPadrao(m), QStringLiteral("Boleto • Cartão"));

  auto* t = abrir();
  // a blank key asks for one and tests nothing
  t->testarCobrancaOnline(CobrancaProvedor::PAGARME);
  EXPECT_FALSE(t->estado().cobrancas.contains(CobrancaProvedor::PAGARME));

  // the switch of a gateway with no row writes one at once
  QWidget* efi = achar<QWidget>(QStringLiteral("configPagamentosGateway_EFI_BANK"));
  ASSERT_NE(efi, nullptr);
  t->alternarCobranca(CobrancaProvedor::EFI_BANK, true);
  const auto gravado =
      CobrancaIntegracaoRepository(db()).getByProvedor(t->estado().empresaCobranca(), CobrancaProvedor::EFI_BANK);
  ASSERT_TRUE(gravado.has_value());
  EXPECT_TRUE(gravado->ativo);
  EXPECT_EQ(gravado->ambiente, QStringLiteral("PRODUCAO"));

  // The card is looked up again because switching the gateway may have redrawn the cards, and the
  // earlier pointer would then belong to an old one.
  efi = achar<QWidget>(QStringLiteral("configPagamentosGateway_EFI_BANK"));
  clicar(achar<AppButton>(QStringLiteral("gatewayConfigurar"), efi));
  ModalConfigurarCobrancaOnlineDialog* d = nullptr;
  // The click returns with the dialog still open, so it can be found and filled in from here. It
  // is sought among the top-level windows first and then among the screen's children.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<ModalConfigurarCobrancaOnlineDialog*>(w)) d = x;
  if (!d) d = t->findChild<ModalConfigurarCobrancaOnlineDialog*>();
  ASSERT_NE(d, nullptr);
  QTest::keyClicks(d->campoApiKey()->input(), QStringLiteral("chave-efi-0001"));
  QTest::keyClicks(d->campoClientId()->input(), QStringLiteral("cliente-efi"));
  QTest::keyClicks(d->campoClientSecret()->input(), QStringLiteral("segredo-efi"));
  // Only Pix is ticked, so the save must move the Pix default to EFI_BANK and leave boleto and
  // link at ASAAS.
  d->padraoBoleto()->setChecked(false);
  d->padraoPix()->setChecked(true);
  d->salvar();
  QCoreApplication::processEvents();
  EXPECT_EQ(t->estado().cobrancaPix, QStringLiteral("EFI_BANK"));
  EXPECT_EQ(t->estado().cobrancaBoleto, QStringLiteral("ASAAS"));
  EXPECT_EQ(t->estado().cobrancaLink, QStringLiteral("ASAAS"));
  // Old cards waiting for deletion carry the same object names as the new ones, and findChild
  // could return one with the old key text.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the cards of the previous drawing
  efi = achar<QWidget>(QStringLiteral("configPagamentosGateway_EFI_BANK"));
  EXPECT_EQ(achar<QLabel>(QStringLiteral("gatewayChave"), efi)->text(), QStringLiteral("chav••••0001"));
}

// The header says ESC: Escape leaves the screen wherever the focus is.
TEST_F(ConfiguracoesPagamentosScreenTest, EscapeLeavesTheScreen) {
  int voltou = 0;
  auto* t = abrir([&voltou] { ++voltou; });
  QTRY_VERIFY_WITH_TIMEOUT(!t->estado().carregando, 10000);
  // The key goes to the screen itself and not to a field. The count must be exactly one, so a
  // press handled twice fails as well.
  QTest::keyClick(t, Qt::Key_Escape);
  EXPECT_EQ(voltou, 1);
}

TEST_F(ConfiguracoesPagamentosScreenTest, TheMenuEntryAndItsAliasesOpenTheScreen) {
  for (const char* id : {"conf_integracoes", "integracoes", "pagamentos"}) {
    SCOPED_TRACE(id);
    // The id is resolved first and the result looked up, so an alias and the real entry id take
    // the same path.
    const auto m = ModuleRegistry::find(ModuleRegistry::resolverItemId(QLatin1String(id)));
    ASSERT_TRUE(m.has_value());
    // The host is declared before the built widget so that it is destroyed after it. The other way
    // round, the host would delete its child and the unique_ptr would delete it again.
    QWidget host;
    ASSERT_NE(m->entry, nullptr);
    std::unique_ptr<QWidget> w(m->entry->builder(&host, [] {}));
    EXPECT_NE(qobject_cast<ConfiguracoesPagamentosScreen*>(w.get()), nullptr);
  }
}
