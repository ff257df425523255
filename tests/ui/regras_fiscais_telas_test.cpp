// The IBS/CBS screens on a real local database: the rule form (new, edit, delete, simulate),
// the rules list with the form in its place, and the tax reform screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "repositories/ibscbs_repository.h"
#include "screens/fiscal/reforma_tributaria_screen.h"
#include "screens/fiscal/regra_fiscal_form_screen.h"
#include "screens/fiscal/regras_fiscais_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screenshot.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

// Polls cond in 10 ms steps, so the default 15000 ms gives at most 1500 waits. The condition runs
// many times and once more at the end, so it must have no side effects, and one that turns true
// during the last wait still counts.
template <typename F>
bool esperarRegras(F cond, int ms = 15000) {
  // qWait keeps the event loop running between checks. A plain sleep would block the queued
  // signals and posted events that the conditions wait for.
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

// Rejects the visible top-level QDialogs, as if the user had cancelled them, then runs the event
// loop briefly so that what the rejection posted is handled before the caller goes on.
void fecharDialogosRegras() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  QTest::qWait(5);
}

// Collects the texts in object-tree order, which the tests rely on when they index the result. A
// null nome matches labels of any object name.
QStringList textosVisiveis(QWidget* raiz, const QString& nome = {}) {
  // widgets added to a shown layout are shown by a posted event
  QCoreApplication::processEvents();
  QStringList out;
  // isVisibleTo asks whether the label would show if raiz did, so labels on a hidden tab page or
  // in a filtered-out row are left out. Tests must therefore switch to the right tab before they
  // read its labels.
  for (QLabel* l : raiz->findChildren<QLabel*>(nome))
    if (l->isVisibleTo(raiz)) out << l->text();
  return out;
}

// Gives each test its own temporary directory and database copy. Screens and forms are locals of
// the test body, so they are destroyed before TearDown verifies the guard and closes the database.
class RegrasFiscaisTelas : public ::testing::Test {
 protected:
  // Armed in SetUp and verified in TearDown. The rows that the tests write themselves are stored
  // inside a short preparoDoTeste() scope, which separates them from what the screens write.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The preferences path, the passphrase and the database copy must all be in place before the
    // first database() call below, and before any screen is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // The shared handle lets the helpers and tests query the same database that the screens use,
    // to check what was really stored.
    db = DatabaseHelper::instance().database();
    {
      // The guard object needs a name: an unnamed temporary would be destroyed at the end of its
      // own statement, before the deletes run. Both tables are emptied so that the tests can
      // assert exact counts.
      const auto preparo = preparoDoTeste();
      db->execute(QStringLiteral("DELETE FROM perfis_fiscais_ibscbs"));
      db->execute(QStringLiteral("DELETE FROM regras_fiscais_ibscbs"));
    }
    // The resolver is a single instance for the whole process and outlives each test's database,
    // so rules cached by an earlier test must not answer for this one.
    FiscalIbsCbsResolverService::instance().invalidarCache();
  }
  // The order matters: dialogs close first, pending work gets time to finish, the guard is
  // verified while the database is still open, and only then is it closed. GoogleTest also runs
  // this after a fatal failure in SetUp.
  void TearDown() override {
    fecharDialogosRegras();
    QTest::qWait(250);  // late answers of background loads land before the database goes
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  // Inserts an active product. A missing ncm is bound as SQL NULL, not as an empty string, and the
  // tax reform screen lists such a product under "Sem NCM".
  void produto(const QString& id, const QString& codigo, const QString& descricao, const std::optional<QString>& ncm) {
    {
      const auto preparo = preparoDoTeste();
      db->execute(
          QStringLiteral("INSERT INTO produtos (id, descricao, codigo_interno, ncm, preco_venda_centavos, ativo, "
                         "criado_em, atualizado_em) VALUES (?, ?, ?, ?, 1000, 1, '2026-01-01', '2026-01-01')"),
          {id, descricao, codigo, ncm ? QVariant(*ncm) : QVariant()});
    }
  }

  // Stores a profile with CST 200, cClassTrib 200001 and 60% off both taxes. The fixed id lets
  // tests query the row, and the code is that id in upper case: "p-cesta" gives "P-CESTA", from
  // which the duplication test expects "P-CESTA_COPIA".
  PerfilFiscalIbsCbsModel perfil(const QString& id, const QString& nome, const QString& aplicacao = "MERCADORIA") {
    auto p = PerfilFiscalIbsCbsModel::novo(id.toUpper(), nome, QStringLiteral("Descrição de ") + nome,
                                           QStringLiteral("200"), QStringLiteral("200001"));
    p.id = id;
    p.aplicacao = aplicacao;
    p.percentualReducaoIbs = 60;
    p.percentualReducaoCbs = 60;
    {
      const auto preparo = preparoDoTeste();
      IbsCbsRepository(db).salvarPerfil(p);
    }
    return p;
  }

  // Returns the first integer of the query. The fallback is -1, so a query that yields no value
  // can't be mistaken for a count of zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) { return db->firstIntValue(sql, args).value_or(-1); }
  // Reads the stored row directly instead of going through the repository. An unknown id gives a
  // default-constructed row rather than a failure.
  DbRow linhaPerfil(const QString& id) {
    return db->rawQuery(QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs WHERE id = ?"), {id}).value(0);
  }

  // Opens a new rule when id is empty, otherwise the edit form of that profile, and returns once
  // loading has ended. The close callback captures the fixture, so the form must not outlive the
  // test.
  std::unique_ptr<RegraFiscalFormScreen> abrirForm(const std::optional<QString>& id = std::nullopt) {
    auto f = std::make_unique<RegraFiscalFormScreen>(id, std::nullopt, [this] { ++fechamentos; });
    f->resize(1280, 900);
    f->show();
    // EXPECT is used here because GoogleTest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(esperarRegras([&] { return !f->carregando(); }));
    return f;
  }

  // Declared before db, so the handle is released first and the directory with the database file
  // is removed afterwards.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  // Counts how often a form opened by abrirForm asked to be closed. The tests expect exactly one
  // request after a successful save or delete.
  int fechamentos = 0;
};

TEST_F(RegrasFiscaisTelas, TheMenuOpensTheRulesAndTaxReformScreens) {
  // The factory is called without a parent, so the test owns the widget and the unique_ptr deletes
  // it.
  std::unique_ptr<QWidget> a(ModuleRegistry::factoryOf(QStringLiteral("fiscal_regras_fiscais"))(nullptr, {}));
  EXPECT_NE(qobject_cast<RegrasFiscaisScreen*>(a.get()), nullptr);
  std::unique_ptr<QWidget> b(ModuleRegistry::factoryOf(QStringLiteral("fiscal_reforma_tributaria"))(nullptr, {}));
  EXPECT_NE(qobject_cast<ReformaTributariaScreen*>(b.get()), nullptr);
  // The shorter id must resolve to the same menu item as the full one.
  EXPECT_EQ(ModuleRegistry::resolverItemId(QStringLiteral("reforma_tributaria")),
            QStringLiteral("fiscal_reforma_tributaria"));
  EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(a.get()), nullptr);
  // Runs the event loop while both screens still exist, so work they queued during construction is
  // handled before they are destroyed.
  QTest::qWait(300);
}

TEST_F(RegrasFiscaisTelas, TheNcmEntryKeepsTheListClean) {
  // Eight digits are shown as 4.2.2, so 22021000 becomes 2202.10.00. A shorter code loses its
  // dots: 2202.1 becomes 22021. Five digits are enough, while the three digits of 12.3 are
  // refused, as is text without digits.
  const struct {
    const char* entrada;
    const char* normalizado;  // empty: nothing to add
  } casos[] = {
      {"22021000", "2202.10.00"}, {"2202.1", "22021"}, {"12.3", ""}, {"0401.20.10", "0401.20.10"}, {"abc", ""}};
  for (const auto& c : casos)
    EXPECT_EQ(RegraFiscalFormScreen::normalizarNcm(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.normalizado))
        << c.entrada;
  auto f = abrirForm();
  // A new form starts with example content: two NCM codes, a name and tab 3 selected. Tests that
  // save a new form without touching its codes therefore expect two NCM rules.
  EXPECT_EQ(f->formulario().ncms, (QStringList{"0401.20.10", "0401.10.10"}));
  EXPECT_EQ(f->formulario().abaTributo, 3);
  EXPECT_EQ(f->campo(QStringLiteral("nome"))->text(), QStringLiteral("Cesta básica"));
  // Only the first two entries add something. 12.3 and abc are refused, and 0401.20.10 is already
  // listed, so it is not added twice.
  for (const auto& c : casos) {
    f->campo(QStringLiteral("ncm"))->setText(QString::fromLatin1(c.entrada));
    // The key goes to the inner input, because the field is a composite widget and Return must
    // arrive where the user types.
    QTest::keyClick(f->campo(QStringLiteral("ncm"))->input(), Qt::Key_Return);
  }
  EXPECT_EQ(f->formulario().ncms, (QStringList{"0401.20.10", "0401.10.10", "2202.10.00", "22021"}));
  // the rejected entry keeps its text
  EXPECT_EQ(f->campo(QStringLiteral("ncm"))->text(), QStringLiteral("abc"));
  // Codes are removed by their formatted text, the same form in which the list keeps them. The
  // chips must then show the remaining codes in the same order.
  f->removerNcm(QStringLiteral("0401.10.10"));
  EXPECT_EQ(f->formulario().ncms, (QStringList{"0401.20.10", "2202.10.00", "22021"}));
  EXPECT_EQ(textosVisiveis(f.get(), QStringLiteral("textoChip")), (QStringList{"0401.20.10", "2202.10.00", "22021"}));
}

TEST_F(RegrasFiscaisTelas, ANewRuleIsStoredWithItsNcmRules) {
  auto f = abrirForm();
  // a blank name is refused and writes nothing
  f->campo(QStringLiteral("nome"))->setText(QStringLiteral("   "));
  // The refusal is immediate: salvando() is already false when the call returns. The short wait
  // that follows gives a write started by mistake time to appear in the count.
  f->salvarRegra();
  EXPECT_FALSE(f->salvando());
  QTest::qWait(50);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM perfis_fiscais_ibscbs")), 0);
  // Clears any dialog left by the refused save, so the key press further down reaches the form.
  fecharDialogosRegras();

  f->campo(QStringLiteral("nome"))->setText(QStringLiteral("Cesta básica"));
  // The next fields are deliberately odd. A priority of "x" falls back to 10, an empty IBS
  // reduction is stored as 60, and "40,5" with a decimal comma is stored as 40.5.
  f->campo(QStringLiteral("prioridade"))->setText(QStringLiteral("x"));
  f->campo(QStringLiteral("reducaoIbs"))->setText({});
  f->campo(QStringLiteral("reducaoCbs"))->setText(QStringLiteral("40,5"));
  f->selecionarSituacao(QStringLiteral("Inativa"));
  // The credit is switched off although a code is chosen, so the column must end up NULL instead
  // of keeping that code.
  f->definirCreditoPresumido(false, QStringLiteral("CP01 - Café e grãos"));
  // The spy has to exist before the save starts, since it records only signals emitted after its
  // creation. The first argument of the signal tells whether the save succeeded.
  QSignalSpy fim(f.get(), &RegraFiscalFormScreen::salvamentoTerminado);
  // Saves through Ctrl+S with the focus in a text field, which also proves that the field does not
  // swallow the shortcut.
  QTest::keyClick(f->campo(QStringLiteral("nome"))->input(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
  EXPECT_TRUE(fim.first().first().toBool());
  EXPECT_EQ(fechamentos, 1);
  const DbRows perfis = db->rawQuery(QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs"));
  ASSERT_EQ(perfis.size(), 1);
  const DbRow& p = perfis.first();
  // The code is derived from the name: upper case, with the space turned into an underscore and
  // the accent kept.
  EXPECT_EQ(p.value("codigo").toString(), QStringLiteral("CESTA_BÁSICA"));
  EXPECT_EQ(p.value("cst_ibscbs").toString(), QStringLiteral("200"));
  EXPECT_EQ(p.value("cclass_trib").toString(), QStringLiteral("200001"));
  EXPECT_DOUBLE_EQ(p.value("percentual_reducao_ibs").toDouble(), 60.0);
  EXPECT_DOUBLE_EQ(p.value("percentual_reducao_cbs").toDouble(), 40.5);
  EXPECT_EQ(p.value("aplicacao").toString(), QStringLiteral("MERCADORIA"));
  EXPECT_EQ(p.value("ativo").toInt(), 0);
  EXPECT_TRUE(p.value("codigo_credito_presumido").isNull());
  // Only the first ten characters are compared, so a time part after the date would not matter.
  EXPECT_EQ(p.value("vigencia_inicio").toString().left(10), QStringLiteral("2026-01-01"));
  EXPECT_TRUE(p.value("vigencia_fim").isNull());
  // Sorting by alvo_id makes the row order fixed, so 04011010 comes first although the form lists
  // 0401.20.10 first. The codes are stored as bare digits, without the dots that the form shows.
  const DbRows regras = db->rawQuery(QStringLiteral("SELECT * FROM regras_fiscais_ibscbs ORDER BY alvo_id"));
  ASSERT_EQ(regras.size(), 2);
  EXPECT_EQ(regras[0].value("alvo_id").toString(), QStringLiteral("04011010"));
  EXPECT_EQ(regras[1].value("alvo_id").toString(), QStringLiteral("04012010"));
  for (const DbRow& r : regras) {
    EXPECT_EQ(r.value("tipo_alvo").toString(), QStringLiteral("NCM"));
    EXPECT_EQ(r.value("perfil_id").toString(), p.value("id").toString());
    // Priority and status are copied to each NCM rule, so an inactive profile gets inactive rules
    // as well.
    EXPECT_EQ(r.value("prioridade").toInt(), 10);
    EXPECT_EQ(r.value("ativo").toInt(), 0);
  }
}

TEST_F(RegrasFiscaisTelas, TheCstPresetsTheReductionsAndOnlyNcmTargetsWriteRules) {
  auto f = abrirForm();
  // The order of the cases matters. The 60,00 of CST 200 follows a 100,00, so it can't be a
  // leftover, and the last case leaves CST 410 selected with 100%, which is what the save below
  // must store.
  const struct {
    const char* opcao;
    const char* reducao;
  } casos[] = {{"000 - Tributação integral", "0,00"},
               {"400 - Regime monofásico", "0,00"},
               {"500 - Alíquota zero", "100,00"},
               {"200 - Redução de alíquota", "60,00"},
               {"410 - Imunidade / Não incidência", "100,00"}};
  for (const auto& c : casos) {
    f->selecionarCst(QString::fromUtf8(c.opcao));
    EXPECT_EQ(f->campo(QStringLiteral("reducaoIbs"))->text(), QString::fromLatin1(c.reducao)) << c.opcao;
    EXPECT_EQ(f->campo(QStringLiteral("reducaoCbs"))->text(), QString::fromLatin1(c.reducao)) << c.opcao;
  }
  // With this target the NCM box is hidden. The example codes are still in the form, yet the save
  // must write no rule for them.
  f->selecionarAplicarEm(QStringLiteral("Grupo/Categoria"));
  EXPECT_FALSE(f->findChild<QWidget*>(QStringLiteral("caixaNcm"))->isVisibleTo(f.get()));
  f->selecionarTipo(QStringLiteral("Serviços"));
  f->definirCreditoPresumido(true, QStringLiteral("CP02 - Leite in natura"));
  QSignalSpy fim(f.get(), &RegraFiscalFormScreen::salvamentoTerminado);
  f->salvarRegra();
  ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs")), 0);
  const DbRow p = db->rawQuery(QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs")).value(0);
  EXPECT_EQ(p.value("cst_ibscbs").toString(), QStringLiteral("410"));
  EXPECT_EQ(p.value("aplicacao").toString(), QStringLiteral("SERVICO"));
  // The credit is stored with the full text of the option, not only its CP02 prefix.
  EXPECT_EQ(p.value("codigo_credito_presumido").toString(), QStringLiteral("CP02 - Leite in natura"));
  EXPECT_DOUBLE_EQ(p.value("percentual_reducao_ibs").toDouble(), 100.0);
}

// Editing keeps what the form does not show and does not bind the example NCM codes.
TEST_F(RegrasFiscaisTelas, AnEditKeepsTheStoredFieldsTheFormDoesNotShow) {
  // The other profile owns a rule for 04012010, which is also one of the example codes of a new
  // form. If editing picked up the examples, this rule would be the one at risk.
  auto outro = perfil(QStringLiteral("p-outro"), QStringLiteral("Outro perfil"));
  {
    const auto preparo = preparoDoTeste();
    IbsCbsRepository(db).salvarRegra(
        RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("04012010"), outro.id, 80));
  }
  auto p =
      PerfilFiscalIbsCbsModel::novo(QStringLiteral("MED"), QStringLiteral("Medicamentos"),
                                    QStringLiteral("Lista da ANVISA"), QStringLiteral("550"), QStringLiteral("200034"));
  // The profile carries values unlike those of a new rule: a company, both applications, its own
  // rates, the default flag and an old creation date. A save that rebuilt the profile from the
  // form alone would lose them.
  p.id = QStringLiteral("p-med");
  p.empresaId = QStringLiteral("emp-1");
  p.aplicacao = QStringLiteral("AMBOS");
  p.aliquotaIbs = 0.5;
  p.aliquotaCbs = 1.2;
  // The three decimals are intentional: the form shows 33,33, but saving without touching the
  // field must keep 33.333 and not write the rounded text back.
  p.percentualReducaoIbs = 33.333;
  p.percentualReducaoCbs = 60;
  p.padrao = true;
  p.criadoEm = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
  {
    const auto preparo = preparoDoTeste();
    IbsCbsRepository(db).salvarPerfil(p);
  }
  {
    const auto preparo = preparoDoTeste();
    IbsCbsRepository(db).salvarRegra(
        RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("30049099"), p.id, 70));
  }

  auto f = abrirForm(p.id);
  EXPECT_EQ(f->campo(QStringLiteral("nome"))->text(), QStringLiteral("Medicamentos"));
  // The stored digits 30049099 come back in the dotted form. The priority field is filled from the
  // stored rule, here 70 instead of the 10 of a new rule.
  EXPECT_EQ(f->formulario().ncms, QStringList{"3004.90.99"});
  EXPECT_EQ(f->campo(QStringLiteral("prioridade"))->text(), QStringLiteral("70"));
  EXPECT_EQ(f->formulario().cst, QStringLiteral("550"));
  EXPECT_EQ(f->formulario().cclass, QStringLiteral("200034"));
  EXPECT_EQ(f->campo(QStringLiteral("reducaoIbs"))->text(), QStringLiteral("33,33"));
  // The description is the only field changed, so each other difference in the stored row would
  // come from the save itself.
  f->campo(QStringLiteral("descricao"))->setText(QStringLiteral("Lista revisada"));
  QSignalSpy fim(f.get(), &RegraFiscalFormScreen::salvamentoTerminado);
  f->salvarRegra();
  ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
  ASSERT_TRUE(fim.first().first().toBool());

  const DbRow r = linhaPerfil(p.id);
  EXPECT_EQ(r.value("descricao").toString(), QStringLiteral("Lista revisada"));
  EXPECT_EQ(r.value("codigo").toString(), QStringLiteral("MED"));
  EXPECT_EQ(r.value("empresa_id").toString(), QStringLiteral("emp-1"));
  EXPECT_EQ(r.value("aplicacao").toString(), QStringLiteral("AMBOS"));
  EXPECT_EQ(r.value("cst_ibscbs").toString(), QStringLiteral("550"));
  EXPECT_EQ(r.value("cclass_trib").toString(), QStringLiteral("200034"));
  EXPECT_DOUBLE_EQ(r.value("aliquota_ibs").toDouble(), 0.5);
  EXPECT_DOUBLE_EQ(r.value("aliquota_cbs").toDouble(), 1.2);
  EXPECT_DOUBLE_EQ(r.value("percentual_reducao_ibs").toDouble(), 33.333);
  EXPECT_EQ(r.value("padrao").toInt(), 1);
  EXPECT_EQ(r.value("criado_em").toString().left(10), QStringLiteral("2025-03-01"));
  // the other profile's NCM keeps its rule; this profile's own rule stays with its priority
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs WHERE alvo_id = '04012010' AND perfil_id = "
                            "'p-outro'")),
      1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs WHERE perfil_id = 'p-med'")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT prioridade FROM regras_fiscais_ibscbs WHERE perfil_id = 'p-med'")), 70);
}

TEST_F(RegrasFiscaisTelas, DeletingInEditModeDeactivatesTheProfile) {
  perfil(QStringLiteral("p1"), QStringLiteral("Cesta"));
  auto f = abrirForm(QStringLiteral("p1"));
  EXPECT_TRUE(f->modoEdicao());
  QSignalSpy fim(f.get(), &RegraFiscalFormScreen::exclusaoTerminada);
  // The call returns with the confirmation dialog still open, which is why the test can look for
  // it and click. The profile changes only after the click.
  f->excluirRegra();
  // Both return statements need the same type for the lambda's deduced result, hence the cast of
  // nullptr.
  auto* dialogo = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
    return static_cast<QDialog*>(nullptr);
  }();
  ASSERT_NE(dialogo, nullptr);
  AppButton* excluir = nullptr;
  for (AppButton* b : dialogo->findChildren<AppButton*>())
    if (b->label() == QLatin1String("Excluir")) excluir = b;
  ASSERT_NE(excluir, nullptr);
  // The click starts the deletion, and the result arrives later through exclusaoTerminada. The
  // form then asks to be closed, which the fixture counts.
  QTest::mouseClick(excluir, Qt::LeftButton);
  ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
  EXPECT_TRUE(fim.first().first().toBool());
  EXPECT_EQ(linhaPerfil(QStringLiteral("p1")).value("ativo").toInt(), 0);
  EXPECT_EQ(fechamentos, 1);
}

TEST_F(RegrasFiscaisTelas, TheSimulatorResolvesTheChosenProductWithWhatIsStored) {
  // The comma is the decimal mark and dots are dropped as thousands marks: "1.234,56" gives 123456
  // centavos, while "0.5" is read as 05 and gives 500. Empty or unreadable text falls back to
  // 10000, that is 100,00.
  const struct {
    const char* texto;
    qint64 centavos;
  } bases[] = {{"9,90", 990}, {"0.5", 500}, {"", 10000}, {"abc", 10000}, {"100,00", 10000}, {"1.234,56", 123456}};
  for (const auto& b : bases)
    EXPECT_EQ(RegraFiscalFormScreen::baseEmCentavos(QString::fromLatin1(b.texto)), b.centavos) << b.texto;
  // The product and the rule carry the same bare NCM digits, which is how the resolver gets from
  // the product to the profile.
  produto(QStringLiteral("prod-1"), QStringLiteral("001"), QStringLiteral("Arroz"), QStringLiteral("10063021"));
  auto cesta = perfil(QStringLiteral("p-cesta"), QStringLiteral("Cesta básica"));
  {
    const auto preparo = preparoDoTeste();
    IbsCbsRepository(db).salvarRegra(
        RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("10063021"), cesta.id));
  }
  auto f = abrirForm();
  ASSERT_EQ(f->produtos().size(), 1);
  EXPECT_FALSE(f->resultado().has_value());  // loading runs no simulation
  QSignalSpy sim(f.get(), &RegraFiscalFormScreen::simulacaoTerminada);
  // Opening the simulator runs the first simulation for the only product. The form itself is never
  // saved here, so the result has to come from the stored rule.
  f->alternarSimulador();
  ASSERT_TRUE(esperarRegras([&] { return sim.count() > 0; }));
  ASSERT_TRUE(f->resultado().has_value());
  EXPECT_EQ(f->resultado()->perfil.nome, QStringLiteral("Cesta básica"));
  const QStringList linhas = textosVisiveis(f.get(), QStringLiteral("linhaResultado"));
  ASSERT_EQ(linhas.size(), 4);
  EXPECT_EQ(linhas[0], QStringLiteral("Regra: Cesta básica"));
  EXPECT_EQ(linhas[1], QStringLiteral("CST: 200"));
  EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("IBS: "))) << linhas[2].toStdString();
  EXPECT_TRUE(linhas[2].endsWith(QStringLiteral("%")));
  saveScreenshot(f.get(), QStringLiteral("regra_fiscal_form"));
}

TEST_F(RegrasFiscaisTelas, TheListCountsFiltersAndDeletes) {
  // If either reduction is set, both are shown as IBS / CBS, so 0 and 20 give "0% / 20%". The
  // full-rate text appears only when both are zero.
  EXPECT_EQ(RegrasFiscaisListPage::textoReducao([] {
              PerfilFiscalIbsCbsModel p;
              p.percentualReducaoCbs = 20;
              return p;
            }()),
            QStringLiteral("0% / 20%"));
  EXPECT_EQ(RegrasFiscaisListPage::textoReducao(PerfilFiscalIbsCbsModel{}), QStringLiteral("Alíquota Cheia (0%)"));
  // An end date alone is not shown: without a start the text falls back to 01/01/2026. With both
  // dates it is a range, and with only a start it is open-ended.
  PerfilFiscalIbsCbsModel v;
  v.vigenciaFim = QDate(2027, 1, 1);
  EXPECT_EQ(RegrasFiscaisListPage::textoVigencia(v), QStringLiteral("Desde 01/01/2026"));
  v.vigenciaInicio = QDate(2026, 2, 1);
  EXPECT_EQ(RegrasFiscaisListPage::textoVigencia(v), QStringLiteral("01/02/2026 a 01/01/2027"));
  v.vigenciaFim.reset();
  EXPECT_EQ(RegrasFiscaisListPage::textoVigencia(v), QStringLiteral("Desde 01/02/2026"));

  RegrasFiscaisScreen tela;
  tela.resize(1280, 800);
  tela.show();
  // lista() is checked for null first, because the wait may run before the screen has its list
  // page.
  ASSERT_TRUE(esperarRegras([&] { return tela.lista() && !tela.lista()->carregando(); }));
  EXPECT_EQ(tela.findChild<EmptyState*>(QStringLiteral("vazioRegras"))->isVisibleTo(&tela), true);
  EXPECT_TRUE(textosVisiveis(&tela).contains(QStringLiteral(
      "Cadastre regras fiscais para automatizar as alíquotas de IBS/CBS, reduções e incentivos tributários.")));

  perfil(QStringLiteral("p1"), QStringLiteral("Cesta básica"), QStringLiteral("MERCADORIA"));
  perfil(QStringLiteral("p2"), QStringLiteral("Consultoria"), QStringLiteral("SERVICO"));
  perfil(QStringLiteral("p3"), QStringLiteral("Geral"), QStringLiteral("AMBOS"));
  auto* lista = tela.lista();
  // The profiles were written straight to the database, so the open list doesn't know them until
  // it is reloaded.
  lista->carregarPerfis();
  ASSERT_TRUE(esperarRegras([&] { return !lista->carregando(); }));
  // A profile for both applications counts as goods and as services. With one of each kind, three
  // profiles therefore give 2 and 2, and the parts add up to more than the total.
  const auto totais = [&] {
    const auto t = RegrasFiscaisListPage::totais(lista->perfis());
    return QList<int>{t.total, t.ativas, t.mercadorias, t.servicos};
  };
  EXPECT_EQ(totais(), (QList<int>{3, 3, 2, 2}));
  const auto nomes = [&] {
    QStringList out;
    for (const auto& p : lista->perfisFiltrados()) out << p.nome;
    return out;
  };
  // The search trims spaces and ignores case, and "p2" finds a profile whose name does not contain
  // it. Profiles for both applications pass either application filter. All three are active, so
  // the inactive filter leaves nothing.
  const struct {
    const char* busca;
    const char* aplicacao;
    const char* status;
    QStringList esperado;
  } casos[] = {{"", "TODAS", "TODAS", {"Cesta básica", "Consultoria", "Geral"}},
               {"", "MERCADORIA", "TODAS", {"Cesta básica", "Geral"}},
               {"", "SERVICO", "TODAS", {"Consultoria", "Geral"}},
               {"  CESTA ", "TODAS", "TODAS", {"Cesta básica"}},
               {"p2", "TODAS", "TODAS", {"Consultoria"}},
               {"", "TODAS", "INATIVAS", {}}};
  // Each case sets all three filters, so none inherits a value from the case before. The last one
  // leaves the list empty, which the message check after the loop depends on.
  for (const auto& c : casos) {
    lista->definirBusca(QString::fromUtf8(c.busca));
    lista->definirFiltroAplicacao(QString::fromLatin1(c.aplicacao));
    lista->definirFiltroStatus(QString::fromLatin1(c.status));
    EXPECT_EQ(nomes(), c.esperado) << c.busca << c.aplicacao << c.status;
  }
  EXPECT_TRUE(
      textosVisiveis(&tela).contains(QStringLiteral("Nenhuma regra fiscal coincide com os filtros aplicados.")));
  lista->definirFiltroStatus(QStringLiteral("TODAS"));
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("nomeRegra")).size(), 3);
  saveScreenshot(&tela, QStringLiteral("regras_fiscais_lista"));

  // a deletion leaves the profile listed as inactive
  QSignalSpy fim(lista, &RegrasFiscaisListPage::exclusaoTerminada);
  // The first profile is p1, "Cesta básica", as the row check below confirms. As in the form,
  // nothing is deleted until the dialog is confirmed.
  lista->excluirRegra(lista->perfis().at(0));
  AppButton* excluir = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
      for (AppButton* b : d->findChildren<AppButton*>())
        if (b->label() == QLatin1String("Excluir")) excluir = b;
  ASSERT_NE(excluir, nullptr);
  QTest::mouseClick(excluir, Qt::LeftButton);
  // The signal alone is not enough: the totals are read from the list's profiles, so the wait also
  // covers the reload after the deletion.
  ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0 && !lista->carregando(); }));
  EXPECT_TRUE(fim.first().first().toBool());
  // Only the active count drops, from 3 to 2. The inactive profile still counts in the total and
  // among the goods.
  EXPECT_EQ(totais(), (QList<int>{3, 2, 2, 2}));
  EXPECT_EQ(linhaPerfil(QStringLiteral("p1")).value("ativo").toInt(), 0);
  lista->definirFiltroStatus(QStringLiteral("INATIVAS"));
  EXPECT_EQ(nomes(), QStringList{"Cesta básica"});
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("situacaoRegra")), QStringList{"● Inativa"});
}

TEST_F(RegrasFiscaisTelas, TheListGivesWayToTheFormAndComesBackFresh) {
  perfil(QStringLiteral("p1"), QStringLiteral("Cesta básica"));
  perfil(QStringLiteral("p2"), QStringLiteral("Hortifruti"));
  RegrasFiscaisScreen tela;
  tela.resize(1280, 800);
  tela.show();
  ASSERT_TRUE(esperarRegras([&] { return tela.lista() && !tela.lista()->carregando(); }));
  // a click on the row opens that profile
  QCoreApplication::processEvents();
  // The second row is p2. value(1) gives null instead of failing when there are fewer rows, and
  // the next assertion catches that.
  QWidget* linha = tela.lista()->findChildren<QWidget*>(QStringLiteral("linhaRegra")).value(1);
  ASSERT_NE(linha, nullptr);
  QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(tela.formularioAberto());
  EXPECT_EQ(tela.perfilEmEdicao(), QStringLiteral("p2"));
  ASSERT_TRUE(esperarRegras([&] { return tela.formulario() && !tela.formulario()->carregando(); }));
  EXPECT_EQ(tela.formulario()->campo(QStringLiteral("nome"))->text(), QStringLiteral("Hortifruti"));
  tela.formulario()->campo(QStringLiteral("nome"))->setText(QStringLiteral("Hortifrúti"));
  // The spy keeps its recorded signals even if the form is destroyed after the save, so the wait
  // below never has to touch the form.
  QSignalSpy fim(tela.formulario(), &RegraFiscalFormScreen::salvamentoTerminado);
  tela.formulario()->salvarRegra();
  ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
  ASSERT_FALSE(tela.formularioAberto());
  // The list is fetched from the screen again instead of through a kept pointer, since the form
  // took its place in between.
  ASSERT_TRUE(esperarRegras([&] { return tela.lista() && !tela.lista()->carregando(); }));
  EXPECT_TRUE(textosVisiveis(&tela, QStringLiteral("nomeRegra")).contains(QStringLiteral("Hortifrúti")));
  tela.abrirNovo();
  EXPECT_FALSE(tela.perfilEmEdicao().has_value());
  ASSERT_TRUE(esperarRegras([&] { return tela.formulario() && !tela.formulario()->carregando(); }));
  // The example name of a new form equals the name of p1, so the name alone would not show which
  // one was opened. The edit flag and the empty id do.
  EXPECT_FALSE(tela.formulario()->modoEdicao());
  EXPECT_EQ(tela.formulario()->campo(QStringLiteral("nome"))->text(), QStringLiteral("Cesta básica"));
  saveScreenshot(&tela, QStringLiteral("regras_fiscais_form_novo"));
}

TEST_F(RegrasFiscaisTelas, TheTaxReformScreenShowsCoverageAppliesAnNcmRuleAndSimulates) {
  // The same reading rules apply as in the rule form: dots are dropped, the comma separates the
  // centavos and unreadable text gives 100,00.
  EXPECT_EQ(ReformaTributariaScreen::baseEmCentavos(QStringLiteral("45,67")), 4567);
  EXPECT_EQ(ReformaTributariaScreen::baseEmCentavos(QStringLiteral("0.5")), 500);
  EXPECT_EQ(ReformaTributariaScreen::baseEmCentavos(QStringLiteral("x")), 10000);
  // Two products share one NCM and the third has none, so 2 of 3 have a code, shown as 66,7%, and
  // the groups are that NCM and "Sem NCM".
  produto(QStringLiteral("prod-1"), QStringLiteral("001"), QStringLiteral("Arroz 5kg"), QStringLiteral("10063021"));
  produto(QStringLiteral("prod-2"), QStringLiteral("002"), QStringLiteral("Feijão 1kg"), QStringLiteral("10063021"));
  produto(QStringLiteral("prod-3"), QStringLiteral("003"), QStringLiteral("Sacola"), std::nullopt);
  perfil(QStringLiteral("p-cesta"), QStringLiteral("Cesta básica"));

  ReformaTributariaScreen tela;
  tela.resize(1280, 900);
  tela.show();
  QSignalSpy simulado(&tela, &ReformaTributariaScreen::simulacaoTerminada);
  ASSERT_TRUE(esperarRegras([&] { return !tela.carregando(); }));
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("valorCobertura")).value(0), QStringLiteral("66,7%"));
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("subtituloCobertura")).value(0), QStringLiteral("2 de 3 produtos"));
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("subtituloCobertura")).value(2),
            QStringLiteral("Requer atenção cadastral"));
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("ncmGrupo")), (QStringList{"10063021", "Sem NCM"}));
  saveScreenshot(&tela, QStringLiteral("reforma_tributaria_situacao"));

  QSignalSpy aplicada(&tela, &ReformaTributariaScreen::regraAplicada);
  // The 2 matches the two products that carry this NCM. Only one profile exists, so the dialog
  // already shows its details without a choice being made.
  auto* modal = tela.abrirModalDefinirRegraNcm(QStringLiteral("10063021"), 2);
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("detalhePerfilModal"))->text(),
            QStringLiteral("CST: 200 • cClassTrib: 200001"));
  AppButton* aplicar = modal->findChild<AppButton*>(QStringLiteral("aplicarRegraTodos"));
  ASSERT_NE(aplicar, nullptr);
  QTest::mouseClick(aplicar, Qt::LeftButton);
  ASSERT_TRUE(esperarRegras([&] { return aplicada.count() > 0; }));
  EXPECT_TRUE(aplicada.first().first().toBool());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs WHERE tipo_alvo = 'NCM' AND alvo_id = "
                                  "'10063021' AND perfil_id = 'p-cesta' AND ativo = 1")),
            1);
  // The second card, which counts NCM codes with a rule, has to follow without the test asking for
  // a reload.
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("valorCobertura")).value(1), QStringLiteral("1 NCMs"));

  // the simulator now resolves the first product through that rule
  tela.abas()->setCurrentIndex(3);
  // Drops simulations recorded earlier, so the wait below can be satisfied only by the one started
  // here.
  simulado.clear();
  tela.campoValorBase()->setText(QStringLiteral("200,00"));
  tela.executarSimulacao();
  ASSERT_TRUE(esperarRegras([&] { return simulado.count() > 0 && !tela.simulando(); }));
  ASSERT_TRUE(tela.resultado().has_value());
  EXPECT_EQ(tela.resultado()->descricaoOrigem, QStringLiteral("Herdado da regra do NCM 10063021"));
  // Two inheritance steps are expected, and the second names the profile that was applied.
  const QStringList passos = textosVisiveis(&tela, QStringLiteral("passoHeranca"));
  ASSERT_EQ(passos.size(), 2);
  EXPECT_TRUE(passos[1].contains(QStringLiteral("Regra Aplicada: Cesta básica"))) << passos[1].toStdString();
  saveScreenshot(&tela, QStringLiteral("reforma_tributaria_simulador"));

  // the filter of tab 1 looks at codes and profile names, ignoring case and spaces
  tela.abas()->setCurrentIndex(1);
  // The text matches no NCM digits. The group is found through the name of the profile that the
  // new rule attached to it.
  tela.campoFiltroNcm()->setText(QStringLiteral("  CESTA "));
  EXPECT_EQ(tela.gruposFiltrados().size(), 1);
  tela.campoFiltroNcm()->setText(QStringLiteral("nada"));
  EXPECT_TRUE(tela.gruposFiltrados().isEmpty());
  tela.campoFiltroNcm()->setText({});
  EXPECT_EQ(tela.gruposFiltrados().size(), 2);
  saveScreenshot(&tela, QStringLiteral("reforma_tributaria_massa"));

  // duplicating: blank names do nothing, a name makes a copy
  QSignalSpy duplicado(&tela, &ReformaTributariaScreen::duplicacaoTerminada);
  auto* dup = tela.abrirDuplicar(tela.perfis().first());
  auto* nome = dup->findChild<AppTextField*>(QStringLiteral("nomeDuplicado"));
  EXPECT_EQ(nome->text(), QStringLiteral("Cesta básica (Cópia)"));
  // Spaces only count as blank. The wait gives a copy started by mistake time to signal, so a
  // count of zero means something.
  nome->setText(QStringLiteral("   "));
  QTest::mouseClick(dup->findChild<AppButton*>(QStringLiteral("confirmarDuplicar")), Qt::LeftButton);
  QTest::qWait(100);
  EXPECT_EQ(duplicado.count(), 0);
  dup = tela.abrirDuplicar(tela.perfis().first());
  dup->findChild<AppTextField*>(QStringLiteral("nomeDuplicado"))->setText(QStringLiteral("Cesta ampliada"));
  QTest::mouseClick(dup->findChild<AppButton*>(QStringLiteral("confirmarDuplicar")), Qt::LeftButton);
  // Waits for the reload too, because the profile tab checked below is filled from the reloaded
  // data.
  ASSERT_TRUE(esperarRegras([&] { return duplicado.count() > 0 && !tela.carregando(); }));
  // The code of the copy comes from the source's code plus a suffix, not from the new name, and
  // the copy is not the default profile.
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM perfis_fiscais_ibscbs WHERE nome = 'Cesta ampliada' AND codigo = "
                            "'P-CESTA_COPIA' AND padrao = 0")),
      1);
  tela.abas()->setCurrentIndex(2);
  EXPECT_EQ(textosVisiveis(&tela, QStringLiteral("nomePerfil")).size(), 2);
  saveScreenshot(&tela, QStringLiteral("reforma_tributaria_perfis"));

  // editing opens the form as a page over the window, and its close reloads the screen
  QSignalSpy carregou(&tela, &ReformaTributariaScreen::carregado);
  QTest::qWait(20);
  AppButton* editar = nullptr;
  // Takes the first edit button that is visible within the screen, which belongs to "Cesta
  // ampliada", as the name check below confirms.
  for (AppButton* b : tela.findChildren<AppButton*>(QStringLiteral("editarPerfil")))
    if (!editar && b->isVisibleTo(&tela)) editar = b;
  ASSERT_NE(editar, nullptr);
  QTest::mouseClick(editar, Qt::LeftButton);
  // The form is searched from the window, because it is placed over the window and need not be a
  // child of the screen.
  auto* form = tela.window()->findChild<RegraFiscalFormScreen*>();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(esperarRegras([&] { return !form->carregando(); }));
  EXPECT_TRUE(form->modoEdicao());
  EXPECT_EQ(form->campo(QStringLiteral("nome"))->text(), QStringLiteral("Cesta ampliada"));
  form->fecharOuVoltar();
  ASSERT_TRUE(esperarRegras([&] { return carregou.count() > 0; }));
}

}  // namespace

// The tax rules are the company's fiscal set-up: without the right to change it the form stores no
// profile, no rule and deletes nothing, and says which right it lacks; with it the same save goes through.
TEST_F(RegrasFiscaisTelas, OnlyWhoManagesTheCompanyChangesTheRules) {
  perfil(QStringLiteral("p1"), QStringLiteral("Cesta"));
  const QString leitor = usuarioComDireitos(db, QStringLiteral("regras-leitor"), {QStringLiteral("REPORT_FISCAL")});
  const QString gestor = usuarioComDireitos(db, QStringLiteral("regras-gestor"), {QStringLiteral("COMPANY_MANAGE")});
  // Kept alive for the whole test. It is declared before the last form, so it is destroyed after
  // it.
  const SaidaDoUsuario sair;
  // Returns the message of a visible popup, or an empty text if there is none, so it can be polled
  // before the popup appears.
  const auto aviso = [] {
    QString texto;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String("BlurredPopup"))
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("popupMensagem"))) texto = l->text();
    return texto;
  };
  entrarComo(db, leitor);
  {
    // The block destroys the form before the next one opens, so the checks never see two forms at
    // once.
    auto f = abrirForm();
    f->campo(QStringLiteral("nome"))->setText(QStringLiteral("Hortifruti"));
    QSignalSpy fim(f.get(), &RegraFiscalFormScreen::salvamentoTerminado);
    f->salvarRegra();
    // A refused save also ends with the signal, carrying false, so waiting for it doesn't hang.
    ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
    EXPECT_FALSE(fim.first().first().toBool());
    // Polled because the popup may appear after the signal. The message must name the lacking
    // right by its display name, not by its code.
    EXPECT_TRUE(esperarRegras([&] { return aviso().contains(QStringLiteral("Gerenciar Empresa")); }))
        << aviso().toStdString();
    // The one profile is p1 from the set-up, so the refused save added nothing.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM perfis_fiscais_ibscbs")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs")), 0);
    fecharDialogosRegras();
  }
  {
    auto f = abrirForm(QStringLiteral("p1"));
    QSignalSpy fim(f.get(), &RegraFiscalFormScreen::exclusaoTerminada);
    f->excluirRegra();
    AppButton* excluir = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
        for (AppButton* b : d->findChildren<AppButton*>())
          if (b->label() == QLatin1String("Excluir")) excluir = b;
    ASSERT_NE(excluir, nullptr);
    QTest::mouseClick(excluir, Qt::LeftButton);
    ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
    EXPECT_FALSE(fim.first().first().toBool());
    // The confirmation can be clicked without the right, but the profile must stay active.
    EXPECT_EQ(linhaPerfil(QStringLiteral("p1")).value("ativo").toInt(), 1);
    fecharDialogosRegras();
  }
  // The reader's context is cleared before the manager signs in, so nothing of the first user
  // carries over to the second.
  AuditContext::clear();
  entrarComo(db, gestor);
  auto f = abrirForm();
  f->campo(QStringLiteral("nome"))->setText(QStringLiteral("Hortifruti"));
  QSignalSpy fim(f.get(), &RegraFiscalFormScreen::salvamentoTerminado);
  f->salvarRegra();
  ASSERT_TRUE(esperarRegras([&] { return fim.count() > 0; }));
  EXPECT_TRUE(fim.first().first().toBool());
  // p1 plus the new profile make two. The two rules come from the example NCM codes, which the
  // test left in the form.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM perfis_fiscais_ibscbs")), 2);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs")), 2);
}
