// The campaigns and screensaver screen on a real file: nothing deleted on opening, settings
// saved and read back, the store choice, the form's checks and save, the preview's frame.
#include "screens/configuracoes/propagandas/propagandas_screen.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "providers/configuracao_provider.h"
#include "screens/configuracoes/propagandas/cadastro_propaganda_dialog.h"
#include "screens/configuracoes/propagandas/tela_descanso_preview_dialog.h"
#include "screens/main_layout/module_registry.h"
#include "screens/pdv/widgets/tela_descanso_overlay.h"
#include "screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the screen, its form dialog and its preview against a database file in a temporary folder,
// so each expectation can be checked both in the widgets and in the stored rows. SetUp opens the
// database, loads the settings for company "emp-1" and draws a one-colour picture; the tests then
// seed rows if needed and open the screen through abrir(). The screen works on the same settings
// provider, clock and picture choice that the fixture holds, so a test can steer it after it
// opens. TearDown must remove dialogs and screen before the settings and the database go. The last
// test needs none of this and uses no fixture.
class PropagandasScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Must come first: the guard, the provider and db() all work on the database that
    // DatabaseHelper holds from here on.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    config_ = std::make_unique<ConfiguracaoProvider>();
    config_->carregarConfiguracoes();
    // Campaigns built by campanha() carry the same "emp-1", which is why the screen lists them.
    config_->salvarTodas({{QStringLiteral("empresa_id"), QStringLiteral("emp-1")}});
    // The solid colour lets the preview test recognise the picture by reading a single pixel.
    QImage img(64, 36, QImage::Format_RGB32);
    img.fill(QColor(0x25, 0x63, 0xEB));
    ASSERT_TRUE(img.save(dir_.filePath("oferta.png")));
  }
  void TearDown() override {
    // one dialog's deletion may take others with it
    QList<QPointer<QDialog>> abertos;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) abertos << d;
    // A QPointer turns null once its dialog is gone, and deleting null does nothing, so a dialog
    // already taken by another is not deleted twice.
    for (const QPointer<QDialog>& d : abertos) delete d.data();
    // The screen holds raw pointers to config_ and relogio_, so it goes before both. Member
    // destruction alone would end relogio_ first, because it is declared after screen_.
    screen_.reset();
    config_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  PropagandasScreen& abrir() {
    PropagandasScreen::Deps d;
    d.configuracoes = config_.get();
    d.database = db();
    d.relogio = &relogio_;
    // The choice is read when the picker is called, not when the screen is built, so a test may
    // set escolha_ after abrir(). Left unset, it stands for a cancelled choice.
    d.escolherImagem = [this]() -> std::optional<QString> { return escolha_; };
    screen_ = std::make_unique<PropagandasScreen>(d);
    screen_->resize(1400, 900);
    screen_->show();
    return *screen_;
  }
  CampanhaPropagandaModel campanha(const QString& nome) const {
    CampanhaPropagandaModel c;
    c.id = UuidUtil::v7();
    c.empresaId = QStringLiteral("emp-1");
    c.nomeCampanha = nome;
    // From one day before to three days after the fixture's clock, so the campaign's period
    // includes the clock's current time.
    c.dataInicio = relogio_.now().addDays(-1);
    c.dataTermino = relogio_.now().addDays(3);
    return c;
  }
  // Returns the first visible top-level dialog of type T, or null. Checking visibility skips a
  // form that has been closed but still exists, which matters when a test opens a second one.
  template <typename T>
  static T* dialogo() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    return nullptr;
  }

  QTemporaryDir dir_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<PropagandasScreen> screen_;
  ManualClock relogio_{QDateTime::currentDateTimeUtc()};
  std::optional<QString> escolha_;
};

}  // namespace

TEST_F(PropagandasScreenTest, OpeningDeletesNothingAndSettingsAreSavedAndReadBack) {
  auto& s = TelaDescansoService::instance();
  auto soEndereco = campanha(QStringLiteral("Só endereço"));
  soEndereco.imagemUrl = QStringLiteral("https://exemplo.invalid/x.png");
  auto deOutra = campanha(QStringLiteral("De outra empresa"));
  deOutra.empresaId = QStringLiteral("emp-2");
  {
    // Lives only for this block, so the seed rows are written under it and the screen's own writes
    // later are not.
    const auto preparo = preparoDoTeste();
    s.salvarCampanha(*db(), soEndereco);
    s.salvarCampanha(*db(), deOutra);
    // Goes straight to the table, after SetUp has already loaded the provider.
    db()->execute(
        "INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('tela_descanso_tempo_inatividade_seg', "
        "'200')");
  }

  PropagandasScreen& tela = abrir();
  // Both companies' rows must survive the opening. The -1 fallback makes a query without a result
  // fail instead of passing as a count.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM campanhas_propaganda WHERE deletado_em IS NULL").value_or(-1), 2);
  ASSERT_EQ(tela.campanhas().size(), 1);  // its own only
  EXPECT_EQ(tela.campanhas().first().nomeCampanha, QStringLiteral("Só endereço"));
  // 200 s is no choice: "3 minutos" shows, 200 s is kept
  EXPECT_EQ(tela.tempoInatividade()->currentText(), QStringLiteral("3 minutos"));
  EXPECT_EQ(tela.configEditada().tempoInatividadeSeg, 200);
  // with no store loaded the three examples are offered
  EXPECT_EQ(tela.filiaisDisponiveis().size(), 3);
  EXPECT_EQ(tela.filiaisDisponiveis().at(1).second, QStringLiteral("Filial 02 - Centro"));

  tela.mensagem()->setText(QStringLiteral("  Bem-vindo!  "));
  // With the other two of the three stores unticked, only filial-02 is left to be saved.
  tela.selecionarFilial(QStringLiteral("matriz"), false);
  tela.selecionarFilial(QStringLiteral("filial-03"), false);
  EXPECT_TRUE(tela.alteracoesPendentes());
  EXPECT_EQ(tela.textoRodape(), QStringLiteral("Existem alterações pendentes para salvar"));
  tela.salvar();
  EXPECT_FALSE(tela.alteracoesPendentes());
  // Reads the table itself, so the checks below prove what was stored; the provider's own view is
  // checked separately at the end.
  auto valor = [this](const char* chave) {
    return db()
        ->rawQuery("SELECT valor FROM configuracoes WHERE chave = ?", {QString::fromLatin1(chave)})
        .value(0)
        .value("valor")
        .toString();
  };
  EXPECT_EQ(valor("tela_descanso_mensagem_boas_vindas"), QStringLiteral("Bem-vindo!"));
  EXPECT_EQ(valor("tela_descanso_filiais_aplicaveis"), QStringLiteral("filial-02"));
  EXPECT_EQ(valor("tela_descanso_tempo_inatividade_seg"), QStringLiteral("200"));
  // 200 s is 3.33 minutes and is stored as 4, not cut down to 3, while the seconds keep the exact
  // 200.
  EXPECT_EQ(valor("tela_descanso_tempo_inatividade_min"), QStringLiteral("4"));
  EXPECT_EQ(config_->obter(QStringLiteral("tela_descanso_filiais_aplicaveis")), QStringLiteral("filial-02"));

  // an edit then a reload: the stored settings come back
  tela.mensagem()->setText(QStringLiteral("rascunho"));
  // The search does two things here: it drops the unsaved text and, as "nada" matches no campaign
  // name, empties the list.
  tela.definirBusca(QStringLiteral("nada"));
  EXPECT_EQ(tela.mensagem()->text(), QStringLiteral("Bem-vindo!"));
  EXPECT_FALSE(tela.alteracoesPendentes());
  EXPECT_TRUE(tela.campanhas().isEmpty());
  saveScreenshot(&tela, QStringLiteral("propagandas_vazia"));
}

TEST_F(PropagandasScreenTest, TheFormChecksAndSavesAndTheListShowsItsRowActions) {
  PropagandasScreen& tela = abrir();
  escolha_ = dir_.filePath("oferta.png");
  tela.abrirCadastro(std::nullopt);
  auto* form = dialogo<CadastroPropagandaDialog>();
  // The clock runs in UTC but the form shows local dates: 23:30 UTC is already the next day at
  // UTC+2.
  ASSERT_NE(form, nullptr);
  // a new campaign runs from today, not from a fixed date
  EXPECT_EQ(form->inicio()->date(), relogio_.now().toLocalTime().date());
  // A name made only of spaces counts as empty; the next name shows that outer spaces are trimmed
  // on saving.
  form->nome()->setText(QStringLiteral("   "));
  EXPECT_FALSE(form->salvar());
  EXPECT_EQ(form->erroNome(), QStringLiteral("Nome é obrigatório"));
  form->nome()->setText(QStringLiteral("  Ofertas de Verão "));
  form->termino()->setDateTime(form->inicio()->dateTime().addSecs(-60));
  EXPECT_FALSE(form->salvar());
  // Neither refused save may leave a row behind.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM campanhas_propaganda").value_or(-1), 0);
  // The next save is still refused for its stores, so equal times are only proved to pass by the
  // successful save further down.
  form->termino()->setDateTime(form->inicio()->dateTime());  // equal passes
  form->selecionarTodas(true, false);
  EXPECT_FALSE(form->salvar());  // no store chosen
  // Items count from 0 in the order matriz, filial-02, filial-03, so item 1 ends up as
  // ["filial-02"] in the row.
  form->listaFiliais()->item(1)->setCheckState(Qt::Checked);
  // Text that is no number does not block the save; the row gets 8 seconds instead.
  form->tempoTela()->setText(QStringLiteral("abc"));
  // The form keeps a path under ads/ rather than the full path that was picked.
  form->escolherImagem();
  EXPECT_TRUE(form->imagem().startsWith(QStringLiteral("ads/")));
  ASSERT_TRUE(form->salvar());
  const DbRow linha = db()->rawQuery("SELECT * FROM campanhas_propaganda").value(0);
  EXPECT_EQ(linha.value("nome_campanha").toString(), QStringLiteral("Ofertas de Verão"));
  EXPECT_EQ(linha.value("empresa_id").toString(), QStringLiteral("emp-1"));
  EXPECT_EQ(linha.value("tempo_tela_segundos").toInt(), 8);
  EXPECT_EQ(linha.value("filiais_escopo").toString(), QStringLiteral("[\"filial-02\"]"));
  EXPECT_EQ(linha.value("terminais_escopo").toString(), QStringLiteral("TODOS"));
  EXPECT_TRUE(linha.value("imagem_path_local").toString().startsWith(QStringLiteral("ads/ad_")));
  ASSERT_EQ(tela.campanhas().size(), 1);
  EXPECT_EQ(tela.tabela()->rowCount(), 1);
  saveScreenshot(&tela, QStringLiteral("propagandas_lista"));

  // editing keeps the id and the creation time and counts a version
  const CampanhaPropagandaModel salva = tela.campanhas().first();
  tela.abrirCadastro(salva);
  auto* edicao = dialogo<CadastroPropagandaDialog>();
  ASSERT_NE(edicao, nullptr);
  // The stored scope must come back as the same ticks: filial-02 on, matriz off.
  EXPECT_EQ(edicao->listaFiliais()->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(edicao->listaFiliais()->item(0)->checkState(), Qt::Unchecked);
  saveScreenshot(edicao, QStringLiteral("propagandas_form"));
  edicao->nome()->setText(QStringLiteral("Ofertas de Verão 2"));
  ASSERT_TRUE(edicao->salvar());
  // Row 0 is enough while the table holds a single campaign; the id check shows it is still the
  // same one.
  const DbRow editada = db()->rawQuery("SELECT * FROM campanhas_propaganda").value(0);
  EXPECT_EQ(editada.value("id").toString(), salva.id);
  EXPECT_EQ(editada.value("versao").toInt(), salva.versao + 1);
  EXPECT_EQ(editada.value("criado_em").toString(), linha.value("criado_em").toString());

  tela.duplicar(salva.id);
  EXPECT_EQ(tela.campanhas().size(), 2);
  tela.alternarAtivo(tela.campanhas().first());
  // One toggle leaves two inactive rows, so one was already inactive before it and the first
  // listed was active.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM campanhas_propaganda WHERE ativo = 0").value_or(-1), 2);
  tela.definirFiltro(StatusCampanhaPropaganda::desativada);
  EXPECT_EQ(tela.campanhas().size(), 2);
  tela.definirFiltro(std::nullopt);
}

TEST_F(PropagandasScreenTest, ThePreviewDrawsTheCountersScreenAtEachProportion) {
  auto c = campanha(QStringLiteral("Natal"));
  // The campaign is never saved: the preview draws straight from the model, here with an absolute
  // picture path.
  c.imagemPathLocal = dir_.filePath("oferta.png");
  c.modoAjuste = QStringLiteral("AJUSTAR");
  QWidget host;
  host.resize(1300, 900);
  host.show();
  auto* d = TelaDescansoPreviewDialog::exibir(&host, c, TelaDescansoConfig{}, {});
  ASSERT_NE(d, nullptr);
  // Lets the event loop run so that layout and painting are done before sizes and pixels are read.
  QTest::qWait(50);
  EXPECT_TRUE(d->subtitulo().endsWith(QStringLiteral("Full HD / HD (16:9)")));
  EXPECT_TRUE(d->nota().contains(QStringLiteral("Ajustar sem cortar")));
  const QSize larga = d->render()->size();
  // The cast avoids whole-number division, which would give 1. The tolerance covers rounding to
  // whole pixels: 1000 by 562 gives 1.779 against 1.778.
  EXPECT_NEAR(static_cast<double>(larga.width()) / larga.height(), 16.0 / 9.0, 0.02);
  // the frame is the counter's own drawing: the picture fitted with black bars at the sides
  QImage quadro = d->render()->grab().toImage();
  // The centre lies inside a fitted picture whatever bars surround it, so it must show the colour
  // filled in SetUp.
  EXPECT_EQ(QColor(quadro.pixel(quadro.width() / 2, quadro.height() / 2)), QColor(0x25, 0x63, 0xEB));
  saveScreenshot(d, QStringLiteral("propagandas_previa_16x9"));
  d->escolherResolucao(1);
  QTest::qWait(20);
  EXPECT_TRUE(d->subtitulo().endsWith(QStringLiteral("4:3 Monitor Padrão / Touch (1024×768)")));
  const QSize padrao = d->render()->size();
  EXPECT_NEAR(static_cast<double>(padrao.width()) / padrao.height(), 4.0 / 3.0, 0.02);
  // At an equal height of 720, 4:3 is 960 wide and 16:9 is 1280, so the frame must become
  // narrower.
  EXPECT_LT(padrao.width(), larga.width());
  saveScreenshot(d, QStringLiteral("propagandas_previa_4x3"));
  d->close();
}

TEST(PropagandasModulo, TheEntryOpensTheCampaignsScreen) {
  const auto factory = ModuleRegistry::factoryOf(ModuleRegistry::resolverItemId(QStringLiteral("conf_propagandas")));
  ASSERT_TRUE(factory);
  // The unique_ptr owns the widget, which is built here with a null first argument and empty
  // second one.
  std::unique_ptr<QWidget> screen(factory(nullptr, {}));
  EXPECT_NE(qobject_cast<PropagandasScreen*>(screen.get()), nullptr);
}
