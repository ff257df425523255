// The restaurant settings screen on a real settings table: what it shows of stored keys,
// what a save writes (texts as typed, a decimal comma made a point, a printer no longer
// installed kept, keys it does not edit left alone) and a failed save.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "repositories/configuracao_repository.h"
#include "screens/restaurante/configuracoes/restaurante_configuracoes_screen.h"
#include "screenshot.h"
#include "support/preparo_do_teste.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

class RestauranteConfiguracoesTela : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    db_ = SqliteDatabase::open(dir_.filePath(QStringLiteral("pdv.db")));
    {
      const auto estrutura = estruturaDoTeste();
      // chave is the primary key, so a key has at most one row and the row count in the first test
      // is a count of distinct keys.
      db_->execute(
          QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave TEXT PRIMARY KEY, valor TEXT NOT NULL)"));
    }
  }

  // Comes back only after the load has reported or five seconds have passed. The spy is attached
  // after show(), so it relies on carregado arriving from a later turn of the event loop. The
  // check is an EXPECT because an ASSERT can't be used in a function that returns a value.
  std::unique_ptr<RestauranteConfiguracoesScreen> abrir() {
    RestauranteConfiguracoesScreen::Dependencias d;
    d.database = db_;
    d.impressoras = [] { return QStringList{QStringLiteral("Padrão do Windows"), QStringLiteral("Térmica Cozinha")}; };
    auto tela = std::make_unique<RestauranteConfiguracoesScreen>(d);
    tela->resize(1100, 900);
    tela->show();
    QSignalSpy carregado(tela.get(), &RestauranteConfiguracoesScreen::carregado);
    EXPECT_TRUE(carregado.wait(5000));
    return tela;
  }
  // A missing row comes back as "<ausente>", which keeps a key that was never written apart from
  // one stored as empty text.
  QString valor(const QString& chave) {
    const auto r = db_->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {chave});
    return r.isEmpty() ? QStringLiteral("<ausente>") : r.first().value(QStringLiteral("valor")).toString();
  }
  // Fields are found by object name, which here is the label text, accents included. A label with
  // no match gives nullptr.
  static AppTextField* campo(QWidget* tela, const char* rotulo) {
    return tela->findChild<AppTextField*>(QString::fromUtf8(rotulo));
  }
  // Selecting everything first makes the first key replace the shown text: "abc" over "20" gives
  // "abc", not "20abc".
  static void digitar(AppTextField* f, const QString& texto) {
    f->input()->selectAll();
    QTest::keyClicks(f->input(), texto);
  }
  // Gives the success flag carried by salvo. wait() counts only signals that come while it waits,
  // so the save has to report from the event loop. A failed save must still emit salvo, with
  // false; on a timeout the isEmpty check avoids reading the first item of an empty list.
  bool salvar(RestauranteConfiguracoesScreen& tela) {
    QSignalSpy salvo(&tela, &RestauranteConfiguracoesScreen::salvo);
    tela.salvar();
    EXPECT_TRUE(salvo.wait(5000));
    return !salvo.isEmpty() && salvo.first().first().toBool();
  }

  // Members are destroyed in reverse order, so db_ lets go of the database before dir_ removes the
  // folder that holds it.
  AppliedTheme theme_;
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
};

TEST_F(RestauranteConfiguracoesTela, StoredValuesAreShownAndASaveWritesTheEighteenKeysAsTyped) {
  ConfiguracaoRepository repo(db_);
  {
    const auto preparo = preparoDoTeste();
    // Two decimals are stored on purpose: the field shows one, with a comma, so 12.34 must read
    // 12,3.
    repo.set(QStringLiteral("rest_taxa_servico_percentual"), QStringLiteral("12.34"));
    repo.set(QStringLiteral("rest_impressora_cozinha"), QStringLiteral("Impressora Antiga"));
    repo.set(QStringLiteral("rest_impressora_caixa"), QStringLiteral("Caixa Térmica"));
    repo.set(QStringLiteral("rest_separar_cozinha_bar"), QStringLiteral("1"));
    // This printer is in the list given by abrir, unlike the kitchen and cashier ones. With the
    // separation stored as "1", its drop-down starts in use and the click below can hide it.
    repo.set(QStringLiteral("rest_impressora_bar"), QStringLiteral("Térmica Cozinha"));
  }
  auto tela = abrir();
  ASSERT_FALSE(tela->carregando());
  saveScreenshot(tela.get(), QStringLiteral("restaurante_configuracoes"));
  ASSERT_NE(campo(tela.get(), "Percentual da Taxa (%)"), nullptr);
  EXPECT_EQ(campo(tela.get(), "Percentual da Taxa (%)")->text(), QStringLiteral("12,3"));
  // No row was stored for the table count, so 20 is the screen's own default.
  EXPECT_EQ(campo(tela.get(), "Quantidade de Mesas")->text(), QStringLiteral("20"));
  // a printer no longer installed leaves the drop-down on its hint
  auto* cozinha = tela->findChild<AppDropdown*>(QStringLiteral("Impressora da Cozinha"));
  ASSERT_NE(cozinha, nullptr);
  EXPECT_EQ(cozinha->shownText(), QStringLiteral("Selecione a impressora"));

  // The three texts cover three paths: "abc" is stored unchecked, " 6 " loses its outer spaces,
  // and "12,5" is stored as "12.5".
  digitar(campo(tela.get(), "Quantidade de Mesas"), QStringLiteral("abc"));
  digitar(campo(tela.get(), "Capacidade Padrão por Mesa (Pessoas)"), QStringLiteral(" 6 "));
  digitar(campo(tela.get(), "Percentual da Taxa (%)"), QStringLiteral("12,5"));
  // the bar printer hidden keeps its value
  auto* separar = tela->findChild<AppSwitch*>(QStringLiteral("Separar Cozinha e Bar"));
  ASSERT_NE(separar, nullptr);
  // The stored value was "1", so a single click turns the separation off and must hide the bar
  // printer at once, before the save.
  QTest::mouseClick(separar, Qt::LeftButton, {}, separar->rect().center());
  EXPECT_FALSE(tela->findChild<AppDropdown*>(QStringLiteral("Impressora do Bar"))->isVisible());
  ASSERT_TRUE(salvar(*tela));

  // Keys nobody touched are here too: rest_utilizar_mesas, rest_utilizar_garcons and
  // rest_permitir_complementos had no row, and the save writes the defaults the screen showed for
  // them.
  const QList<QPair<const char*, const char*>> esperado = {{"rest_utilizar_mesas", "1"},
                                                           {"rest_quantidade_mesas", "abc"},
                                                           {"rest_capacidade_padrao_mesa", "6"},
                                                           {"rest_taxa_servico_percentual", "12.5"},
                                                           {"rest_separar_cozinha_bar", "0"},
                                                           {"rest_impressora_bar", "Térmica Cozinha"},
                                                           {"rest_impressora_cozinha", "Impressora Antiga"},
                                                           {"rest_impressora_caixa", "Caixa Térmica"},
                                                           {"rest_utilizar_garcons", "0"},
                                                           {"rest_permitir_complementos", "1"}};
  for (const auto& [chave, v] : esperado) EXPECT_EQ(valor(QString::fromLatin1(chave)), QString::fromUtf8(v)) << chave;
  // Five of these keys were stored beforehand; the save has to add the other thirteen.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM configuracoes WHERE chave LIKE 'rest%'")), 18);
  EXPECT_EQ(valor(QStringLiteral("rest_cardapio_digital_url")), QStringLiteral("<ausente>"));

  // opened again, the typed count reads as its default and the percent as saved
  tela.reset();
  // The first screen is destroyed beforehand, so these values can only come from the table: "abc"
  // is no number and falls back to 20, while "12.5" gets its comma back.
  auto outra = abrir();
  EXPECT_EQ(campo(outra.get(), "Quantidade de Mesas")->text(), QStringLiteral("20"));
  EXPECT_EQ(campo(outra.get(), "Percentual da Taxa (%)")->text(), QStringLiteral("12,5"));
}

// A switch shows each press at once, and a second press turns it back: by keyboard, the
// screen's state and what the switch shows never part.
TEST_F(RestauranteConfiguracoesTela, EachPressOnASwitchShowsAndASecondPressTurnsItBack) {
  // chave is the switch's label, used to find it, and guardada is the settings key it is saved
  // under.
  struct Caso {
    const char* chave;
    const char* guardada;
  };
  const Caso casos[] = {{"Utilizar Taxa de Serviço (Gorjeta / 10%)", "rest_taxa_servico_ativa"},
                        {"Utilizar Garçons", "rest_utilizar_garcons"},
                        {"Separar Cozinha e Bar", "rest_separar_cozinha_bar"}};
  auto tela = abrir();
  for (const Caso& c : casos) {
    auto* chave = tela->findChild<AppSwitch*>(QString::fromUtf8(c.chave));
    ASSERT_NE(chave, nullptr) << c.chave;
    const bool antes = chave->value();
    chave->setFocus();
    QTest::keyClick(chave, Qt::Key_Space);
    EXPECT_EQ(chave->value(), !antes) << c.chave;
    QTest::keyClick(chave, Qt::Key_Space);
    EXPECT_EQ(chave->value(), antes) << c.chave;
    // A third press leaves the switch opposite to how it opened. After only two, the save would
    // write the starting values and pass even if the screen had missed the presses.
    QTest::keyClick(chave, Qt::Key_Space);
  }
  ASSERT_TRUE(salvar(*tela));
  // The expected value is read from the switch itself, so this compares what the user sees with
  // what was stored.
  for (const Caso& c : casos)
    EXPECT_EQ(valor(QString::fromLatin1(c.guardada)), tela->findChild<AppSwitch*>(QString::fromUtf8(c.chave))->value()
                                                          ? QStringLiteral("1")
                                                          : QStringLiteral("0"))
        << c.chave;
  // the fee switched the other way from its default shows or hides its percent
  EXPECT_FALSE(campo(tela.get(), "Percentual da Taxa (%)")->isVisibleTo(tela.get()));
}

TEST_F(RestauranteConfiguracoesTela, AFailedSaveWritesNothingAndSaysSo) {
  auto tela = abrir();
  {
    const auto preparo = preparoDoTeste();
    // The table is replaced only after the screen has loaded, so the load succeeds and the save
    // alone meets the new constraint.
    db_->execute(QStringLiteral("DROP TABLE configuracoes"));
    // The CHECK refuses a single key and accepts the others, so a save that wrote row by row
    // without undoing would leave some rows behind.
    db_->execute(
        QStringLiteral("CREATE TABLE configuracoes (chave TEXT PRIMARY KEY, valor TEXT NOT NULL, "
                       "CHECK (chave <> 'rest_utilizar_cozinha'))"));
  }
  EXPECT_FALSE(salvar(*tela));
  // Zero rows shows that the keys the table would have accepted were not kept either.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM configuracoes")), 0);
  // After a failure the screen must leave its saving state.
  EXPECT_FALSE(tela->salvando());
}

}  // namespace
