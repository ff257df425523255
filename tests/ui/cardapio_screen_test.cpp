// The menu screen on a real file: a dish taken off the menu and back, the texts of groups
// and combos, and the digital menu's QR code read back by a barcode reader.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "doubles/outbox_teste.h"
#include "repositories/configuracao_repository.h"
#include "repositories/restaurante/restaurante_cardapio_repository.h"
#include "screens/restaurante/cardapio/cardapio_screen.h"
#include "screenshot.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/form/app_choice_fields.h"

namespace {

// Each test runs on its own copy of the model database in a fresh temporary directory. SetUp
// leaves one active dish, one group with two items and one combo with three items, and the counts
// and texts expected below follow from exactly these rows.
class CardapioTela : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Comes before any screen is built, because QSettings applies a new path just to objects
    // created afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    {
      const auto preparo = preparoDoTeste();
      // Must run before the insert below: it switches off what the copied database brings along,
      // so that prato-1 alone makes up the "(1)" expected on the dishes tab. Run after the insert,
      // it would switch off prato-1 too.
      db_->execute(QStringLiteral("UPDATE produtos SET ativo = 0"));
      db_->insert("produtos", {{"id", "prato-1"},
                               {"codigo_interno", "9001"},
                               {"descricao", "Moqueca"},
                               {"preco_venda_centavos", 8900},
                               {"criado_em", "2026-12-01T08:00:00.000Z"},
                               {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
      db_->insert("restaurante_grupos_complementos",
                  {{"id", "g1"}, {"empresa_id", "emp-menu"}, {"nome", "Molhos"}, {"obrigatorio", 1}, {"max_qtd", 2}});
      db_->insert("restaurante_complemento_itens", {{"id", "c1"}, {"grupo_id", "g1"}, {"nome", "Rosé"}, {"ordem", 1}});
      // 250 centavos is what the screen has to show as "2,50". The item c1 above names no price
      // and has to read "Gratuito"; ordem 1 and 2 fix which of the two labels comes first.
      db_->insert(
          "restaurante_complemento_itens",
          {{"id", "c2"}, {"grupo_id", "g1"}, {"nome", "Tártaro"}, {"ordem", 2}, {"preco_adicional_centavos", 250}});
      db_->insert("restaurante_combos", {{"id", "k1"}, {"produto_id", "prato-1"}, {"nome", "Combo Família"}});
      // All three rows point at the same product under the ids ki1 to ki3, yet the card is
      // expected to say "3 itens no combo": rows are counted, not distinct products.
      for (int i = 1; i <= 3; ++i)
        db_->insert("restaurante_combo_itens",
                    {{"id", QStringLiteral("ki%1").arg(i)}, {"combo_id", "k1"}, {"produto_id", "prato-1"}});
    }
    // Bound to the same empresa_id that group g1 was inserted with.
    repo_ = std::make_shared<RestauranteCardapioRepository>(db_, outbox_, QStringLiteral("emp-menu"));
  }
  void TearDown() override {
    // The guard was armed with this database, so it does its check before the connection is let go
    // and closed.
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  std::unique_ptr<CardapioScreen> abrir() {
    auto tela = std::make_unique<CardapioScreen>(CardapioScreen::Dependencias{db_, repo_});
    tela->resize(1100, 760);
    tela->show();
    // The spy is attached after show(), so it relies on the first load finishing later, in the
    // event loop that wait() runs. A load finishing inside show() would go unseen and the wait
    // would run its full 5 seconds. It is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    QSignalSpy spy(tela.get(), &CardapioScreen::recarregado);
    EXPECT_TRUE(spy.wait(5000));
    return tela;
  }
  // Searches the whole widget tree by object name, so labels on tabs that are not in front are
  // found too.
  QStringList textos(QWidget* w, const char* nome) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>(QString::fromLatin1(nome))) out << l->text();
    return out;
  }

  AppliedTheme theme_;
  // Deleted with its contents when the fixture is destroyed, which is after TearDown has closed
  // the database file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste outbox_;
  std::shared_ptr<RestauranteCardapioRepository> repo_;
};

TEST_F(CardapioTela, ADishGoesOffTheMenuAndBackAndGroupsAndCombosReadAsTheySay) {
  auto tela = abrir();
  auto* abas = tela->findChild<QTabWidget*>(QStringLiteral("abasCardapio"));
  ASSERT_NE(abas, nullptr);
  // shown with one "&": the label doubles it so that it is no shortcut marker
  EXPECT_EQ(abas->tabText(0), QStringLiteral("Pratos && Bebidas (1)"));
  EXPECT_EQ(abas->tabText(1), QStringLiteral("Complementos && Adicionais (1)"));
  EXPECT_EQ(abas->tabText(2), QStringLiteral("Combos && Promoções (1)"));
  // The dish was inserted without category, sector or preparation time, so this line checks the
  // fallback texts.
  EXPECT_TRUE(textos(tela.get(), "subtituloCartao")
                  .contains(QStringLiteral("Categoria: Sem Categoria • Setor: COZINHA • Tempo: 15min")));
  EXPECT_TRUE(textos(tela.get(), "tituloCartao").contains(QStringLiteral("Molhos (Obrigatório)")));
  EXPECT_TRUE(textos(tela.get(), "subtituloCartao").contains(QStringLiteral("3 itens no combo")));
  const QStringList precos = textos(tela.get(), "precoComplemento");
  // Stops the test here when a label is missing, since at(1) on a shorter list is out of bounds.
  ASSERT_EQ(precos.size(), 2);
  EXPECT_EQ(precos.at(0), QStringLiteral("Gratuito"));
  EXPECT_TRUE(precos.at(1).startsWith(QStringLiteral("+ R$"))) << precos.at(1).toStdString();
  EXPECT_TRUE(precos.at(1).contains(QStringLiteral("2,50")));
  saveScreenshot(tela.get(), QStringLiteral("cardapio"));

  // The dish starts on the menu, so the first click must store 0 and the second 1. The switch is
  // looked up by name again in each turn and after each reload, so no pointer to it is kept across
  // a reload.
  for (const int esperado : {0, 1}) {
    auto* chave = tela->findChild<AppSwitch*>(QStringLiteral("disponivel_prato-1"));
    ASSERT_NE(chave, nullptr);
    QSignalSpy spy(tela.get(), &CardapioScreen::recarregado);
    QTest::mouseClick(chave, Qt::LeftButton, {}, chave->rect().center());
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT disponivel_cardapio FROM produtos WHERE id = 'prato-1'")),
              esperado);
    EXPECT_EQ(tela->findChild<AppSwitch*>(QStringLiteral("disponivel_prato-1"))->value(), esperado == 1);
  }
}

TEST_F(CardapioTela, TheDigitalMenuQrCodeReadsAsTheConfiguredAddress) {
  const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg ausente";
  const QString endereco = QStringLiteral("https://cardapio.exemplo.com.br/casa-do-sabor");
  {
    // The address is stored before the screen is opened, so it is already there when the screen
    // loads.
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set(QStringLiteral("rest_cardapio_digital_url"), endereco);
  }
  auto tela = abrir();
  // The dialog is looked for straight after this call, which therefore has to return with the
  // dialog still open and placed under the screen in the widget tree.
  tela->abrirCardapioDigital();
  auto* dialogo = tela->findChild<QWidget*>(QStringLiteral("cardapioDigitalDialog"));
  ASSERT_NE(dialogo, nullptr);
  EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("enderecoCardapio"))->text(), endereco);
  const QString png = dir_.filePath(QStringLiteral("qr.png"));
  // Saves the label's own pixmap rather than a grab of the window, so the reader gets the code
  // alone. A null pixmap cannot be saved and fails here.
  ASSERT_TRUE(dialogo->findChild<QLabel*>(QStringLiteral("qrCardapio"))->pixmap().save(png));
  saveScreenshot(dialogo, QStringLiteral("cardapio_digital"));
  QProcess p;
  // With --raw the reader prints just the decoded text, without the symbol type in front;
  // trimmed() then removes the line end, leaving something that can be compared with the address
  // as it is.
  p.start(zbar, {QStringLiteral("-q"), QStringLiteral("--nodbus"), QStringLiteral("--raw"), png});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), endereco);
}

// A dish is a product: only whoever may change products takes it off the menu; anyone else is told
// so on the screen and the dish stays as it was.
TEST_F(CardapioTela, TakingADishOffTheMenuAsksTheProductRegistersRight) {
  const SaidaDoUsuario saida;
  // The message is searched among the top-level windows, not under the screen. With no visible
  // popup the result is an empty string, which fails the check on its text instead of crashing.
  const auto popup = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) {
        auto* l = w->findChild<QLabel*>(QStringLiteral("popupMensagem"));
        return l ? l->text() : QString();
      }
    return QString();
  };
  // The dish is inserted without this column, so a NULL counts as 1, on the menu.
  const auto disponivel = [&] {
    const QString sql = QStringLiteral("SELECT COALESCE(disponivel_cardapio, 1) FROM produtos WHERE id = 'prato-1'");
    return db_->firstIntValue(sql);
  };
  // both made before any window opens, as the users a store already has
  const QString garcom = usuarioComDireitos(db_, QStringLiteral("garcom"), {QStringLiteral("PDV_FINALIZE_SALE")});
  const QString chefe = usuarioComDireitos(db_, QStringLiteral("garcom-chefe"), {QStringLiteral("PRODUCT_MANAGE")});
  // The refused user goes first: the dish stays at 1, and the permitted user then takes it from 1
  // to 0. In the opposite order the refused turn would find 0 where it expects 1.
  for (const bool pode : {false, true}) {
    SCOPED_TRACE(pode ? "com o direito" : "sem o direito");
    AuditContext::clear();
    entrarComo(db_, pode ? chefe : garcom);
    auto tela = abrir();
    auto* chave = tela->findChild<AppSwitch*>(QStringLiteral("disponivel_prato-1"));
    ASSERT_NE(chave, nullptr);
    QSignalSpy spy(tela.get(), &CardapioScreen::recarregado);
    QTest::mouseClick(chave, Qt::LeftButton, {}, chave->rect().center());
    // wait() returns true just for a signal that arrives while it is waiting, so count() covers
    // one already emitted during the click. The signal is required in the refused turn as well.
    ASSERT_TRUE(spy.count() > 0 || spy.wait(20000));
    EXPECT_EQ(disponivel(), pode ? 0 : 1);
    if (!pode) {
      EXPECT_TRUE(popup().contains(QStringLiteral("Gerenciar Produtos"))) << popup().toStdString();
      // Besides the stored value, the switch itself must show the dish as on again after the
      // refusal.
      EXPECT_TRUE(tela->findChild<AppSwitch*>(QStringLiteral("disponivel_prato-1"))->value());
    }
    // Closes what this turn opened, so that popup() cannot pick up an old message in the next one.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("BlurredPopup")) w->close();
  }
}

}  // namespace
