// The billing gateway configuration dialog: a test against the gateway's stand-in on
// 127.0.0.1, the save with the credentials sealed, and the help link opened or copied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "platform/seletor_arquivos.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "screens/configuracoes/pagamentos/modal_configurar_cobranca_online_dialog.h"
#include "screenshot.h"
#include "services/cobranca/asaas_cobranca_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/form/app_text_field.h"

namespace {

class CobrancaConfiguracaoDialogTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // The passphrase is static state shared by the whole process, so the previous one is kept and
    // put back in TearDown.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-dialogo-01"));
    asaas_.start();
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db()).set(AsaasCobrancaService::kChaveUrlProducao,
                                       asaas_.baseUrl() + QStringLiteral("/v3"));
    }
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db()).set(AsaasCobrancaService::kChaveUrlSandbox,
                                       asaas_.baseUrl() + QStringLiteral("/api/v3"));
    }
    host_.resize(1100, 800);
    host_.show();
  }
  void TearDown() override {
    // The help test installs a lambda that captures its locals by reference; it must be dropped
    // once that test body has ended.
    SeletorArquivos::definirAbridorEndereco(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->deleteLater();
    QCoreApplication::processEvents();
    asaas_.stop();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    // The check comes before close(), while the database the guard was armed with is still open.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Returns with the dialog still open, so the test can drive it. Without `atual` it starts as a
  // new configuration; with it, the fields are filled from the given model.
  ModalConfigurarCobrancaOnlineDialog* abrir(CobrancaProvedor p, std::optional<CobrancaIntegracaoModel> atual = {}) {
    ModalConfigurarCobrancaOnlineDialog::Opcoes o;
    o.provedor = p;
    o.empresaId = QStringLiteral("emp-1");
    o.atual = std::move(atual);
    o.aoSalvar = [this](const CobrancaIntegracaoModel& c) { salvos_ << c; };
    return ModalConfigurarCobrancaOnlineDialog::show(&host_, std::move(o));
  }
  // Sends real key events after clearing the field; an empty `t` sends none and leaves the field
  // blank.
  static void digitar(AppTextField* f, const QString& t) {
    f->input()->clear();
    QTest::keyClicks(f->input(), t);
  }

  QTemporaryDir dir_;
  QWidget host_;
  ProvedorPagamentoStandIn asaas_;
  QList<CobrancaIntegracaoModel> salvos_;
  QString fraseAntes_;
};

}  // namespace

TEST_F(CobrancaConfiguracaoDialogTest, AGatewayIsTestedAgainstItsStandInAndSavedWithItsKeySealed) {
  // A QPointer turns null if the dialog is deleted on closing, which the waits after salvar() rely
  // on.
  QPointer<ModalConfigurarCobrancaOnlineDialog> d = abrir(CobrancaProvedor::ASAAS);
  EXPECT_TRUE(d->ativo());
  EXPECT_FALSE(d->sandbox());
  EXPECT_TRUE(d->campoApiKey()->text().isEmpty());
  EXPECT_FALSE(d->campoClientId()->isVisible());
  // a blank key is refused before any request
  d->testarConexao();
  EXPECT_EQ(d->mensagem().value_or(""), "Informe a Chave de API / Token antes de testar.");
  d->salvar();
  EXPECT_EQ(d->mensagem().value_or(""), "A Chave de API / Token não pode ficar vazia com a integração ativa.");
  EXPECT_TRUE(asaas_.pedidos().isEmpty());
  EXPECT_TRUE(CobrancaIntegracaoRepository(db()).getAll("emp-1").isEmpty());

  // The spaces around the key are deliberate: both the access_token header and the key read back
  // are expected without them.
  digitar(d->campoApiKey(), QStringLiteral("  $aact_segredo  "));
  digitar(d->campoChavePix(), QStringLiteral("   "));
  d->padraoPix()->setChecked(true);
  // The answer has to be queued before the request goes out. The path is the production setting's
  // /v3 plus /finance/balance.
  asaas_.enfileirar("GET", "/v3/finance/balance", {401, R"({"errors":[]})", "application/json", 0});
  d->testarConexao();
  // The request is asynchronous: testando() is true as soon as the call returns, and the wait
  // below runs the event loop until the answer arrives.
  EXPECT_TRUE(d->testando());
  QTRY_VERIFY(!d->testando());
  EXPECT_EQ(d->mensagem().value_or(""),
            "Não foi possível validar as credenciais. Verifique a chave e tente novamente.");
  asaas_.enfileirar("GET", "/v3/finance/balance", {200, R"({"balance":0})", "application/json", 0});
  d->testarConexao();
  QTRY_VERIFY(!d->testando());
  EXPECT_EQ(d->mensagem().value_or(""), "Conexão efetuada com sucesso! Credenciais válidas.");
  EXPECT_TRUE(d->mensagemDeSucesso());
  const auto pedidos = asaas_.pedidos("GET", "/v3/finance/balance");
  ASSERT_EQ(pedidos.size(), 2);
  EXPECT_EQ(pedidos.last().header("access_token"), "$aact_segredo");
  // testing stores nothing
  EXPECT_TRUE(CobrancaIntegracaoRepository(db()).getAll("emp-1").isEmpty());
  saveScreenshot(d->card(), QStringLiteral("configurar_cobranca_asaas"));

  d->salvar();
  QTRY_VERIFY(d.isNull() || !d->isVisible());
  ASSERT_EQ(salvos_.size(), 1);
  // Raw SQL goes around the repository, which hands back the key in clear, so the sealed text in
  // the column can be seen.
  const DbRow r =
      db()->rawQuery(QStringLiteral("SELECT * FROM cobranca_integracoes WHERE empresa_id = 'emp-1'")).value(0);
  EXPECT_TRUE(r.value("api_key").toString().startsWith(QLatin1String("enc:v1:")));
  EXPECT_FALSE(r.value("api_key").toString().contains(QLatin1String("segredo")));
  EXPECT_TRUE(r.value("wallet_id").isNull());
  EXPECT_EQ(r.value("provedor_padrao_pix").toInt(), 1);
  EXPECT_EQ(r.value("ambiente").toString(), "PRODUCAO");
  // Unsealing needs the passphrase set in SetUp, still in force here.
  const auto lido = CobrancaIntegracaoRepository(db()).getByProvedor("emp-1", CobrancaProvedor::ASAAS);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->apiKey.value_or(""), "$aact_segredo");
  EXPECT_EQ(lido->id, salvos_.first().id);

  // opened again it keeps the row's id; an inactive gateway may keep an empty key
  QPointer<ModalConfigurarCobrancaOnlineDialog> e = abrir(CobrancaProvedor::ASAAS, *lido);
  EXPECT_EQ(e->campoApiKey()->text(), "$aact_segredo");
  // Must come before saving: with the gateway active, an empty key is refused, as shown at the
  // start of this test.
  e->setAtivo(false);
  digitar(e->campoApiKey(), QString());
  e->salvar();
  QTRY_VERIFY(e.isNull() || !e->isVisible());
  // Still one row: the kept id makes the second save an update instead of an insert.
  EXPECT_EQ(CobrancaIntegracaoRepository(db()).getAll("emp-1").size(), 1);
  EXPECT_FALSE(CobrancaIntegracaoRepository(db()).getByProvedor("emp-1", CobrancaProvedor::ASAAS)->ativo);
}

TEST_F(CobrancaConfiguracaoDialogTest, TheEnvironmentChoicesSwapAndEachGatewayShowsItsOwnFields) {
  ModalConfigurarCobrancaOnlineDialog* d = abrir(CobrancaProvedor::EFI_BANK);
  // Touching either choice flips the environment, whichever one is touched. From production,
  // touching production gives sandbox, touching it again gives production, then three touches on
  // sandbox give sandbox, production, sandbox.
  const struct {
    bool tocarSandbox;
    bool sandbox;
  } toques[] = {{false, true}, {false, false}, {true, true}, {true, false}, {true, true}};
  for (const auto& t : toques) {
    d->escolherAmbiente(t.tocarSandbox);
    EXPECT_EQ(d->sandbox(), t.sandbox);
  }
  EXPECT_TRUE(d->campoClientId()->isVisible());
  EXPECT_TRUE(d->campoApiKey()->input()->echoMode() == QLineEdit::Password);
  // One toggle uncovers the API key and the client secret together.
  d->alternarSegredos();
  EXPECT_TRUE(d->campoApiKey()->input()->echoMode() == QLineEdit::Normal);
  EXPECT_TRUE(d->campoClientSecret()->input()->echoMode() == QLineEdit::Normal);
  saveScreenshot(d->card(), QStringLiteral("configurar_cobranca_efi"));
  d->reject();
  ModalConfigurarCobrancaOnlineDialog* o = abrir(CobrancaProvedor::OUTROS);
  EXPECT_FALSE(o->enderecoAjuda());
  o->reject();
}

TEST_F(CobrancaConfiguracaoDialogTest, AHelpLinkTheShellCannotOpenIsCopiedToTheClipboard) {
  QStringList abertos;
  bool abre = true;
  // `abre` is captured by reference, so changing it later makes this same opener report failure.
  SeletorArquivos::definirAbridorEndereco([&](const QString& u) {
    abertos << u;
    return abre;
  });
  // A known text makes an unwanted copy visible: it must survive an opening that succeeds.
  QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
  ModalConfigurarCobrancaOnlineDialog* d = abrir(CobrancaProvedor::ASAAS);
  ASSERT_TRUE(d->enderecoAjuda());
  d->abrirAjuda();
  EXPECT_EQ(abertos, QStringList{*d->enderecoAjuda()});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "antes");
  abre = false;
  d->abrirAjuda();
  // The second call still tries the opener first; the address reaches the clipboard after that
  // attempt returns false.
  EXPECT_EQ(abertos.size(), 2);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), *d->enderecoAjuda());
}
