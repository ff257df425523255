// The scale catalogue page and its dialogs on a real SQLite file holding the built-in
// catalogue, driven as an operator drives them.
#include "screens/configuracoes/balancas/catalogo_balancas_screen.h"

#include "core/database/database_helper.h"
#include "core/widgets/app_dialog.h"
#include "repositories/balanca_catalogo_repository.h"
#include "screens/configuracoes/balancas/catalogo_balancas_forms.h"
#include "screenshot.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the scale catalogue screen through its own methods and its dialogs, then checks the lists
// it holds and the rows in the database. The fixture gives each test a database file in its own
// temporary directory, builds the screen on it and waits for the first load. The screen does not
// hand back the dialogs it opens, so the helpers look them up among the application's windows by
// type and visibility. Saves and deletes show in the lists some event-loop turns later, which is
// why the tests poll for the new counts.
template <typename T>
T* abertoCatalogo() {
  // A closed dialog can remain in this list, hidden, until it is deleted, hence the visibility
  // check.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Takes the first visible button whose label matches exactly, or null. Hidden ones are skipped, so
// a same-named button on another tab is not pressed by mistake.
AppButton* botaoCatalogo(QWidget* raiz, const QString& rotulo) {
  for (auto* b : raiz->findChildren<AppButton*>())
    if (b->isVisible() && b->label() == rotulo) return b;
  return nullptr;
}

// Looks for a fragment, not the whole text, in visible labels and push buttons.
bool mostraNoCatalogo(QWidget* raiz, const QString& t) {
  QCoreApplication::processEvents();  // a rebuilt page shows its new widgets on the next turn
  for (auto* l : raiz->findChildren<QLabel*>())
    if (l->isVisible() && l->text().contains(t)) return true;
  for (auto* b : raiz->findChildren<QPushButton*>())
    if (b->isVisible() && b->text().contains(t)) return true;
  return false;
}

class CatalogoBalancasTelaTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // Built after the database is in place, because it loads from the shared DatabaseHelper, and
    // after the guard is armed, because the guard waits for the window to show.
    tela_ = std::make_unique<CatalogoBalancasScreen>();
    tela_->resize(1200, 860);
    tela_->show();
    // Keeps the event loop turning until the first load ends, so the tests start with filled
    // lists.
    QTRY_VERIFY(!tela_->carregando());
  }
  void TearDown() override {
    // Dialogs a failed test left open go too. Deletion is deferred: one owned by the screen dies
    // with it in the next step, and its pending deletion is dropped.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    tela_.reset();
    QCoreApplication::processEvents();
    // Checked once the screen is gone and can write no more, but before the database is closed.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // Fills the dialog's name and presses "Salvar".
  void salvarDialogo(const QString& nome, const QString& fabricanteId = {}) {
    AppDialog* d = nullptr;
    // The assignment sits inside the polled condition, so the search is repeated until the dialog
    // shows up.
    QTRY_VERIFY((d = abertoCatalogo<AppDialog>()) != nullptr);
    ASSERT_TRUE(d);
    if (!fabricanteId.isEmpty()) {
      // The maker is taken from the dialog's first dropdown, and the item is found by its stored
      // id, not by its text.
      auto* combo = d->findChildren<AppDropdown*>().value(0)->combo();
      const int i = combo->findData(fabricanteId);
      combo->setCurrentIndex(i);
      // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user,
      // so the test emits it itself.
      emit combo->activated(i);
    }
    auto* campo = d->findChild<AppTextField*>(QStringLiteral("nome"));
    ASSERT_TRUE(campo);
    campo->input()->setText(nome);  // accented names: key clicks carry ASCII only
    auto* salvar = d->findChild<AppButton*>(QStringLiteral("salvarCatalogo"));
    ASSERT_TRUE(salvar);
    salvar->click();
    QCoreApplication::processEvents();
  }
  // The second half of a deletion: the screen's confirmarExclusao... methods open the question,
  // and this presses its "Excluir" button.
  void confirmarExclusao() {
    ConfirmDeleteDialog* d = nullptr;
    QTRY_VERIFY((d = abertoCatalogo<ConfirmDeleteDialog>()) != nullptr);
    ASSERT_TRUE(d);
    auto* excluir = botaoCatalogo(d, QStringLiteral("Excluir"));
    ASSERT_TRUE(excluir);
    excluir->click();
    QCoreApplication::processEvents();
  }
  // The -1 tells a query without a value apart from a count of zero.
  qint64 contar(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }

  QTemporaryDir dir_;
  std::unique_ptr<CatalogoBalancasScreen> tela_;
};

}  // namespace

TEST_F(CatalogoBalancasTelaTest, TheBuiltInCatalogueIsListedWithFullCountsWhateverTheFilters) {
  // These totals belong to the built-in catalogue; adding or removing an entry there means
  // changing them here and in the next test.
  EXPECT_EQ(tela_->fabricantes().size(), 7);
  EXPECT_EQ(tela_->modelos().size(), 22);
  EXPECT_EQ(tela_->perfis().size(), 28);
  saveScreenshot(tela_.get(), "catalogo_balancas_fabricantes");
  // Tabs go by index: 0 makers, 1 models, 2 profiles.
  tela_->selecionarAba(1);
  EXPECT_EQ(tela_->rotuloBotaoNovo(), "Novo Modelo");
  EXPECT_TRUE(mostraNoCatalogo(tela_.get(), QStringLiteral("Modelos (22)")));
  struct Caso {
    const char* busca;
    int esperados;
  };
  // the name or the variant; lower-casing folds no accents
  const Caso casos[] = {{"PRIX", 4}, {"linha pop", 1}, {"bi-ótica", 1}, {"bi-otica", 0}, {"", 22}};
  for (const Caso& c : casos) {
    // The literals are UTF-8, so they are converted explicitly; otherwise the accented search
    // would depend on the default conversion.
    tela_->definirBusca(QString::fromUtf8(c.busca));
    EXPECT_EQ(tela_->modelosFiltrados().size(), c.esperados) << c.busca;
  }
  tela_->definirBusca(QStringLiteral("nada assim"));
  EXPECT_TRUE(mostraNoCatalogo(tela_.get(), QStringLiteral("Nenhum modelo encontrado")));
  // The heading keeps the full count of 22 even when the search leaves no row.
  EXPECT_TRUE(mostraNoCatalogo(tela_.get(), QStringLiteral("Modelos (22)")));
  // The search is cleared first, so the four models below are the work of the maker filter alone.
  tela_->definirBusca({});
  tela_->definirFiltroFabricante(QStringLiteral("fab-filizola"));
  EXPECT_EQ(tela_->modelosFiltrados().size(), 4);
  saveScreenshot(tela_.get(), "catalogo_balancas_modelos");
  tela_->selecionarAba(2);
  tela_->definirFiltroModelo(QStringLiteral("mod-toledo-prix3"));
  ASSERT_EQ(tela_->perfisFiltrados().size(), 3);
  EXPECT_TRUE(mostraNoCatalogo(tela_.get(), QStringLiteral("Padrão Recomendado")));
  EXPECT_TRUE(mostraNoCatalogo(tela_.get(), QStringLiteral("Formato: 8-N-1")));
  saveScreenshot(tela_.get(), "catalogo_balancas_perfis");
}

// One continuous story whose counts build on each other: makers 7, 8, 7; models 22, 23, 22;
// profiles 28, 29, 28, 27. A step moved or added shifts the numbers after it.
TEST_F(CatalogoBalancasTelaTest, CreateEditAndDeleteEachKind) {
  // manufacturer
  tela_->abrirModalNovo();
  salvarDialogo(QStringLiteral("   "));
  EXPECT_TRUE(abertoCatalogo<AppDialog>()) << "a blank name is refused and the dialog stays";
  QTest::qWait(AppButton::kGuardMs + 50);  // the button lets a second press through after its guard
  // Fills the dialog that the refused save left open; no new one is requested.
  salvarDialogo(QStringLiteral("Balança Ágil 2"));
  QTRY_COMPARE(tela_->fabricantes().size(), 8);
  QString fabId;
  // The id is made up on saving, so the new maker is found by its name.
  for (const auto& f : tela_->fabricantes())
    if (f.nome == QStringLiteral("Balança Ágil 2")) fabId = f.id;
  // Only the beginning is compared, since the rest of the id comes from the clock.
  EXPECT_TRUE(fabId.startsWith(QStringLiteral("fab-balanagil2-"))) << fabId.toStdString();

  // model under it, then a profile of that model, made its default
  tela_->selecionarAba(1);
  tela_->abrirModalNovo();
  salvarDialogo(QStringLiteral("Ágil Checkout"), fabId);
  QTRY_COMPARE(tela_->modelos().size(), 23);
  QString modId;
  for (const auto& m : tela_->modelos())
    if (m.nomeModelo == QStringLiteral("Ágil Checkout")) modId = m.id;
  ASSERT_FALSE(modId.isEmpty());
  // The dialog was given just a name and a maker, so the type and compatibility status checked
  // here are the form's defaults.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_modelos WHERE id = '" + modId +
                   "' AND tipo_equipamento = 'CHECKOUT' AND status_compatibilidade = 'PROTOCOLO_IMPLEMENTADO'"),
            1);
  // The model comes with the call, so salvarDialogo() is given no dropdown choice this time.
  tela_->novoPerfilDoModelo(modId);
  if (auto* form = abertoCatalogo<AppDialog>()) saveScreenshot(form, "catalogo_balancas_form_perfil");
  salvarDialogo(QStringLiteral("Ágil 9600"));
  QTRY_COMPARE(tela_->perfis().size(), 29);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_perfis_comunicacao WHERE modelo_id = '" + modId +
                   "' AND perfil_padrao = 1 AND modo_transmissao = 'CONTINUA' AND unidade_peso = 'KG'"),
            1);

  // edit a built-in profile: the stored transmission mode outside the choices stays
  BalancaPerfilModel prix;
  for (const auto& p : tela_->perfis())
    if (p.id == QStringLiteral("perf-toledo-prix3-prt1")) prix = p;
  tela_->editarPerfil(prix);
  salvarDialogo(QStringLiteral("Prt1 da loja"));
  // Only the name was edited; the mode and the null criado_por must survive the save. The row
  // itself is polled because an edit leaves the list's size unchanged.
  QTRY_VERIFY(contar("SELECT COUNT(*) FROM balanca_perfis_comunicacao WHERE id = 'perf-toledo-prix3-prt1' AND "
                     "nome_perfil = 'Prt1 da loja' AND modo_transmissao = 'SOB_DEMANDA' AND criado_por IS NULL") == 1);

  // logical deletes: a deleted maker's model shows "Desconhecido"
  tela_->selecionarAba(0);
  // The call opens the question and returns. Nothing is deleted, and the list is not changed under
  // the loop, until the dialog is confirmed.
  for (const auto& f : tela_->fabricantes())
    if (f.id == fabId) tela_->confirmarExclusaoFabricante(f);
  confirmarExclusao();
  QTRY_COMPARE(tela_->fabricantes().size(), 7);
  // The row stays in the table, switched off and stamped with a deletion time, so the model that
  // points to it still has a target.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_fabricantes WHERE id = '" + fabId +
                   "' AND ativo = 0 AND excluido_em IS NOT NULL"),
            1);
  tela_->selecionarAba(1);
  tela_->definirBusca(QStringLiteral("ágil"));
  EXPECT_TRUE(mostraNoCatalogo(tela_.get(), QStringLiteral("Desconhecido")));
  for (const auto& m : tela_->modelos())
    if (m.id == modId) tela_->confirmarExclusaoModelo(m);
  confirmarExclusao();
  QTRY_COMPARE(tela_->modelos().size(), 22);
  // The new profile was never deleted itself; it drops out of the list with its model, 29 back to
  // 28.
  EXPECT_EQ(tela_->perfis().size(), 28) << "a deleted model's profiles are no longer listed";
  tela_->selecionarAba(2);
  for (const auto& p : tela_->perfis())
    if (p.id == QStringLiteral("perf-toledo-prix3-2400")) tela_->confirmarExclusaoPerfil(p);
  confirmarExclusao();
  QTRY_COMPARE(tela_->perfis().size(), 27);
}

// Pins the id rules. The slug is lower-cased and loses accented letters and spaces: "Balança Ágil
// 2" becomes "balanagil2", without the ç and the á.
TEST_F(CatalogoBalancasTelaTest, NewIdentifiersFollowTheNameAndTheClock) {
  EXPECT_EQ(CatalogoBalancasForms::slug(QStringLiteral("Balança Ágil 2")), "balanagil2");
  // A name of accented letters only leaves an empty slug, hence the two hyphens; 1234567
  // contributes its last four digits, 4567.
  EXPECT_EQ(CatalogoBalancasForms::novoId(QStringLiteral("fab"), QStringLiteral("ÁÉÍ"), 1234567), "fab--4567");
  // 10000 leaves a remainder of 0, written as a single digit without padding.
  EXPECT_EQ(CatalogoBalancasForms::novoId(QStringLiteral("mod"), QStringLiteral("Prix 3"), 10000), "mod-prix3-0");
  // Profile ids leave the name out, and the clock value is not cut to four digits.
  EXPECT_EQ(CatalogoBalancasForms::novoId(QStringLiteral("prf"), QStringLiteral("x"), 1234567), "prf-1234567");
}
