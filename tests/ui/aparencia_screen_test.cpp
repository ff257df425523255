// The appearance screen on a real settings table: loading, live preview, cancel, save and a
// failed save; the font catalogue's filters, favourites and keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "applied_theme.h"
#include "core/constants/app_colors.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/theme/font_catalog.h"
#include "providers/configuracao_provider.h"
#include "repositories/configuracao_repository.h"
#include "screens/configuracoes/aparencia_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screenshot.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"

namespace {

// Runs the screen against a temporary database and compares three layers: the screen's working and
// saved copies, the provider with the applied colours, and the rows in the table. provider()
// writes rows and loads them, the screen is built on that provider, and stored() reads the table
// directly, so a preview can be told from a save. A change reaches the working copy and the
// provider at once, the table on saving, and cancelling goes back to the saved copy. The applied
// primary colour is shared by the whole process, so it has to be put back after each test.
class Aparencia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // setPath affects just the QSettings objects created after it, so it has to come before the
    // clear() below and before any screen is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    QSettings().clear();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    db_ = SqliteDatabase::open(dir_.filePath(QStringLiteral("pdv.db")));
    {
      const auto estrutura = estruturaDoTeste();
      db_->execute(
          QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave TEXT PRIMARY KEY, valor TEXT NOT NULL)"));
    }
    // Comes after the table exists, because the tests write through this repository straight away.
    repo_ = std::make_shared<ConfiguracaoRepository>(db_);
  }
  // A test that picks a colour changes it for the whole process; without this, the next test would
  // start with the last previewed colour.
  void TearDown() override { AppColors::updatePrimaryColor(QColor::fromRgb(AppColors::kDefaultPrimary)); }

  // Rows are written before carregarConfiguracoes(), so the provider starts with them as a
  // restarted program would. With no rows nothing is written and the defaults apply. The caller
  // owns the provider and must keep it alive longer than the screens that hold its raw pointer.
  std::unique_ptr<ConfiguracaoProvider> provider(const QVariantMap& rows = {}) {
    {
      const auto preparo = preparoDoTeste();
      for (auto it = rows.begin(); it != rows.end(); ++it) repo_->set(it.key(), it.value().toString());
    }
    auto p = std::make_unique<ConfiguracaoProvider>(repo_);
    p->carregarConfiguracoes();
    return p;
  }

  // Goes round the provider, whose values already include the unsaved preview. A missing row gives
  // a marker text, so it cannot be mistaken for a stored value.
  QString stored(const QString& key) {
    const auto rows = db_->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {key});
    return rows.isEmpty() ? QStringLiteral("<ausente>") : rows.first().value(QStringLiteral("valor")).toString();
  }

  AppliedTheme theme_;
  // Declared before db_ and repo_, so it is destroyed after them: the database is released before
  // its folder is removed.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::shared_ptr<ConfiguracaoRepository> repo_;
};

}  // namespace

TEST_F(Aparencia, LoadingMapsStoredValues) {
  struct Caso {
    QVariantMap rows;
    const char* cor;
    const char* fonte;
    const char* cantos;
  };
  // Stored names are mapped to those the screen offers: Verde Musgo becomes Verde, 10px becomes
  // Reto and Pequeno becomes Suave. An unknown colour such as Roxo Premium falls back to Azul, and
  // a missing corner setting to Médio.
  const Caso casos[] = {
      {{}, "Azul", "Segoe UI", "Médio"},
      {{{"cor_tema", "Verde Musgo"}, {"fonte_familia", "Roboto"}, {"cantos_arredondados", "10px"}},
       "Verde",
       "Roboto",
       "Reto"},
      {{{"cor_tema", "Personalizado"}, {"cantos_arredondados", "Pequeno"}}, "Personalizada", "Segoe UI", "Suave"},
      {{{"cor_tema", "Roxo Premium"}, {"fonte_familia", ""}}, "Azul", "Inter", "Médio"},
  };
  for (const Caso& c : casos) {
    {
      const auto preparo = preparoDoTeste();
      // Cases name just some of the keys, so rows left by the previous case would otherwise show
      // up in the next one.
      db_->execute(QStringLiteral("DELETE FROM configuracoes"));
    }
    auto p = provider(c.rows);
    AparenciaScreen s(p.get(), [] {});
    EXPECT_EQ(s.salvo().corTema, QString::fromUtf8(c.cor));
    EXPECT_EQ(s.trabalho().fonteFamilia, QString::fromUtf8(c.fonte));
    EXPECT_EQ(s.salvo().cantosArredondados, QString::fromUtf8(c.cantos));
  }
  // The length decides, not the digits: after trimming and dropping the #, six characters are kept
  // in capitals, even zzzzzz, while the four of ab12 give the default blue.
  EXPECT_EQ(AparenciaScreen::resultadoCorPersonalizada(QStringLiteral("ab12cd")), QStringLiteral("#AB12CD"));
  EXPECT_EQ(AparenciaScreen::resultadoCorPersonalizada(QStringLiteral(" #ab12 ")), QStringLiteral("#2563EB"));
  EXPECT_EQ(AparenciaScreen::resultadoCorPersonalizada(QStringLiteral("zzzzzz")), QStringLiteral("#ZZZZZZ"));
}

TEST_F(Aparencia, LivePreviewCancelAndSave) {
  // An older colour name is stored on purpose. The screen treats it as Azul, but the row keeps its
  // old text until a save, which lets the checks below tell the two apart.
  auto p = provider({{QStringLiteral("cor_tema"), QStringLiteral("Azul Clássico")}});
  int voltou = 0;
  AparenciaScreen s(p.get(), [&voltou] { ++voltou; });
  s.resize(1400, 900);
  s.show();
  s.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s));

  // The tile changes the applied colour and the provider together, with no save involved.
  QTest::mouseClick(s.findChild<QWidget*>(QStringLiteral("corTile_Verde")), Qt::LeftButton);
  EXPECT_EQ(AppColors::primary(), QColor(0x16, 0xA3, 0x4A)) << "applied live";
  EXPECT_EQ(p->corTema(), QStringLiteral("Verde"));
  EXPECT_EQ(stored(QStringLiteral("cor_tema")), QStringLiteral("Azul Clássico")) << "nothing stored yet";

  // custom tile: the first tap selects, the second opens the dialog
  int aberturas = 0;
  // Replaces the modal dialog, which would otherwise block the test. Returning a value stands for
  // confirming that colour, and the counter shows which tap opened it.
  s.abrirDialogoCor = [&aberturas](QWidget*, const QString&) -> std::optional<QString> {
    ++aberturas;
    return QStringLiteral("#AB12CD");
  };
  auto* personalizada = s.findChild<QWidget*>(QStringLiteral("corTile_Personalizada"));
  QTest::mouseClick(personalizada, Qt::LeftButton);
  EXPECT_EQ(aberturas, 0);
  EXPECT_EQ(s.trabalho().corTema, QStringLiteral("Personalizada"));
  QTest::mouseClick(personalizada, Qt::LeftButton);
  EXPECT_EQ(aberturas, 1);
  EXPECT_EQ(s.corAtual(), QColor(0xAB, 0x12, 0xCD));

  // size: buttons stop at the limits, the entry takes fractions
  auto* edit = s.findChild<QLineEdit*>(QStringLiteral("tamanhoEdit"));
  edit->clear();
  // Typed key by key, so the handler also sees the steps in between: 1 is out of range, 13 is
  // taken, and 13.5 replaces it.
  QTest::keyClicks(edit, QStringLiteral("13.5"));
  EXPECT_DOUBLE_EQ(s.trabalho().tamanhoFontePx, 13.5);
  edit->clear();
  // Both steps, 3 and 30, are out of range, so the last good size stays. Clearing the field first
  // does not reset it either.
  QTest::keyClicks(edit, QStringLiteral("30"));
  EXPECT_DOUBLE_EQ(s.trabalho().tamanhoFontePx, 13.5) << "outside 12..24 is ignored";
  // Puts the size on its lower limit, so the minus button has nowhere to go and must leave 12.
  s.atualizarTamanhoFonte(12);
  QTest::mouseClick(s.findChild<QPushButton*>(QStringLiteral("fonteMenos")), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(s.trabalho().tamanhoFontePx, 12);
  s.atualizarTamanhoFonte(13.5);

  auto* cantos = s.findChild<QComboBox*>(QStringLiteral("arredondamento"));
  cantos->setCurrentIndex(2);
  // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the signal
  // is sent by hand to reach the screen's handler.
  emit cantos->activated(2);
  EXPECT_EQ(s.raioBordaAtual(), 0);
  s.selecionarFonte(QStringLiteral("Lato"));
  saveScreenshot(&s, QStringLiteral("aparencia"));

  // Esc puts the saved look back and goes back
  QTest::keyClick(&s, Qt::Key_Escape);
  EXPECT_EQ(voltou, 1);
  // Azul and not Azul Clássico: what comes back is the screen's saved copy, already mapped when it
  // was loaded, and not the raw row.
  EXPECT_EQ(p->corTema(), QStringLiteral("Azul"));
  EXPECT_EQ(AppColors::primary(), QColor(0x25, 0x63, 0xEB));

  // change again and save with Ctrl+S: the keys as the settings keep them
  s.selecionarCor(QStringLiteral("Laranja"));
  s.atualizarTamanhoFonte(13);
  s.onFontSizeTextChanged(QStringLiteral("13.5"));
  s.selecionarFonte(QStringLiteral("Lato"));
  // the screen takes one key per 250 ms: Ctrl+S right after Esc is dropped, the next one saves
  EXPECT_TRUE(QTest::qWaitFor([&] {
    QTest::keyClick(&s, Qt::Key_S, Qt::ControlModifier);
    return stored(QStringLiteral("cor_tema")) == QLatin1String("Laranja");
  }));
  EXPECT_EQ(stored(QStringLiteral("cor_tema")), QStringLiteral("Laranja"));
  EXPECT_EQ(stored(QStringLiteral("fonte_familia")), QStringLiteral("Lato"));
  // The working size is 13.5, but the px key stores the whole number 14, while the base key holds
  // 13px.
  EXPECT_EQ(stored(QStringLiteral("tamanho_fonte_px")), QStringLiteral("14"));
  EXPECT_EQ(stored(QStringLiteral("tamanho_fonte_base")), QStringLiteral("13px"));
  EXPECT_EQ(stored(QStringLiteral("exibir_icones_botoes")), QStringLiteral("true"));
  EXPECT_EQ(s.salvo().corTema, QStringLiteral("Laranja"));
  EXPECT_TRUE(s.findChild<AppButton*>(QStringLiteral("salvar"))->isActive());

  // defaults then Esc: the saved look stays, nothing stored
  s.restaurarPadrao();
  // Restoring the defaults is a preview like any other change: the provider shows Azul at once
  // while the saved copy stays Laranja, which is what cancelar() then returns to.
  EXPECT_EQ(p->corTema(), QStringLiteral("Azul"));
  s.cancelar();
  EXPECT_EQ(p->corTema(), QStringLiteral("Laranja"));
  EXPECT_EQ(stored(QStringLiteral("cor_tema")), QStringLiteral("Laranja"));
}

TEST_F(Aparencia, AFailedSaveKeepsTheSavedCopyAndTheButton) {
  auto p = provider();
  AparenciaScreen s(p.get(), [] {});
  s.show();
  s.selecionarCor(QStringLiteral("Vermelho"));
  {
    const auto preparo = preparoDoTeste();
    // Dropped after the screen has loaded, so loading works and the write alone fails.
    db_->execute(QStringLiteral("DROP TABLE configuracoes"));
  }
  s.salvarAlteracoes();
  // The saved copy may move on only after a successful write. If it took Vermelho here, cancelar()
  // below would bring back a colour that was never stored.
  EXPECT_EQ(s.salvo().corTema, QStringLiteral("Azul"));
  EXPECT_EQ(s.trabalho().corTema, QStringLiteral("Vermelho"));
  EXPECT_TRUE(s.findChild<AppButton*>(QStringLiteral("salvar"))->isActive()) << "enabled again after the failure";
  s.cancelar();
  EXPECT_EQ(p->corTema(), QStringLiteral("Azul"));
}

TEST_F(Aparencia, FontCatalogueFiltersFavouritesAndKeys) {
  ASSERT_EQ(FontCatalog::fontes().size(), 100);
  // The four groups split the catalogue without overlap: 8 + 10 + 20 + 62 = 100.
  const std::pair<const char*, int> chips[] = {
      {"Display", 8}, {"Monoespaçadas", 10}, {"Com serifa", 20}, {"Sem serifa", 62}, {"Todas", 100}};
  for (const auto& [chip, n] : chips)
    EXPECT_EQ(FontCatalog::filtrar(QString::fromUtf8(chip), {}, {}).size(), n) << chip;
  // Blanks around the search text are dropped and case does not count. The 82 equals the 20 fonts
  // with serifs plus the 62 without, and the 10 for MONO equals the monospaced group.
  EXPECT_EQ(FontCatalog::filtrar(QStringLiteral("Todas"), QStringLiteral(" serif "), {}).size(), 82);
  EXPECT_EQ(FontCatalog::filtrar(QStringLiteral("Todas"), QStringLiteral("MONO"), {}).size(), 10);
  // A name outside the catalogue gives the Inter entry instead of an empty one.
  EXPECT_EQ(FontCatalog::porNome(QStringLiteral("Segoe UI")).name, QStringLiteral("Inter"));

  auto p = provider();
  {
    // The inner block destroys this screen before the second one is built, so the second has to
    // get its favourites from what was kept outside the screen.
    AparenciaScreen s(p.get(), [] {});
    s.resize(1400, 900);
    s.show();
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    EXPECT_EQ(s.favoritas(), FontCatalog::favoritasPadrao());
    s.definirFiltroFontes(QStringLiteral("Favoritas"));
    EXPECT_EQ(s.fontesFiltradas().size(), 4);
    // Loops over the catalogue's default list and not the screen's own, which shrinks with each
    // toggle.
    for (const QString& f : FontCatalog::favoritasPadrao()) s.toggleFavorito(f);
    EXPECT_TRUE(s.fontesFiltradas().isEmpty());
    saveScreenshot(&s, QStringLiteral("aparencia_sem_favoritas"));

    // arrows: the first down (and the first up) take the first entry; repeats are ignored
    s.definirFiltroFontes(QStringLiteral("Display"));
    QTest::keyClick(&s, Qt::Key_Up);
    EXPECT_EQ(s.trabalho().fonteFamilia, QStringLiteral("Oswald"));
    QTest::keyClick(&s, Qt::Key_Down);
    // QTest::keyClick sends fresh presses, so the auto-repeat flag, the last argument, needs a
    // hand-made event. If the repeat counted, the selection would already have moved past Anton.
    QKeyEvent repetida(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&s, &repetida);
    EXPECT_EQ(s.trabalho().fonteFamilia, QStringLiteral("Anton"));
    // Anton is the second of eight entries, so six more steps reach the eighth and last.
    for (int i = 0; i < 6; ++i) QTest::keyClick(&s, Qt::Key_Down);
    EXPECT_EQ(s.trabalho().fonteFamilia, QStringLiteral("Abril Fatface"));
    // a shorter list: Enter does nothing, down clamps to its last entry
    s.definirBuscaFontes(QStringLiteral("roboto"));
    s.selecionarFonte(QStringLiteral("Lato"));
    // The list position is still 7 from the longer list and points past the end of this one, so
    // Enter has no entry to take and Lato stays.
    QTest::keyClick(&s, Qt::Key_Return);
    EXPECT_EQ(s.trabalho().fonteFamilia, QStringLiteral("Lato"));
    QTest::keyClick(&s, Qt::Key_Down);
    EXPECT_EQ(s.trabalho().fonteFamilia, QStringLiteral("Roboto Flex"));
  }
  // an empty stored list brings the defaults back
  AparenciaScreen outra(p.get(), [] {});
  EXPECT_EQ(outra.favoritas(), FontCatalog::favoritasPadrao());
}

TEST(AparenciaModulo, TheSettingsEntryOpensTheScreen) {
  AppliedTheme theme;
  // The registry is asked by key, as for any module, and the unique_ptr takes over the widget it
  // returns.
  std::unique_ptr<QWidget> w(ModuleRegistry::factoryOf(QStringLiteral("conf_aparencia"))(nullptr, {}));
  EXPECT_NE(qobject_cast<AparenciaScreen*>(w.get()), nullptr);
}

TEST_F(Aparencia, CustomColourDialog) {
  auto p = provider({{QStringLiteral("cor_tema"), QStringLiteral("Personalizada")},
                     {QStringLiteral("cor_personalizada_hex"), QStringLiteral("#10B981")}});
  AparenciaScreen s(p.get(), [] {});
  s.show();
  struct Caso {
    const char* digitado;
    QRgb esperado;
  };
  const Caso casos[] = {{"ab12cd", 0xFFAB12CD}, {"ab12", 0xFF2563EB}};
  for (const Caso& c : casos) {
    // Queued before the dialog opens because tocarCorPersonalizada() blocks in the dialog's own
    // event loop, and the timer fires inside that loop. Capturing the case by reference works
    // since the dialog closes before the iteration ends.
    QTimer::singleShot(0, [&c] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("hexEdit"));
      EXPECT_EQ(edit->text(), QStringLiteral("10B981")) << "starts with the current code";
      edit->setText(QString::fromLatin1(c.digitado));
      QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("confirmarCor")), Qt::LeftButton);
    });
    s.tocarCorPersonalizada();
    // rgba() includes the alpha byte, so the expected values start with FF. The four characters of
    // ab12 are too short and give the default blue.
    EXPECT_EQ(s.corAtual().rgba(), c.esperado) << c.digitado;
    // Puts the starting colour back, because the next round checks that the dialog opens with
    // 10B981.
    s.aplicarCorPersonalizada(QStringLiteral("#10B981"));
  }
  // cancelling changes nothing
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  s.tocarCorPersonalizada();
  EXPECT_EQ(s.trabalho().corPersonalizadaHex, QStringLiteral("#10B981"));
}
