// The bulk import dialog and the categories module on a real SQLite file, driven offscreen:
// the file comes from the launcher's picker as the test answers it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/icons/app_icon_catalog.h"
#include "doubles/outbox_teste.h"
#include "providers/categoria_provider.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/produtos/categorias_screen.h"
#include "screens/produtos/modal_importar_produtos_dialog.h"
#include "screenshot.h"
#include "services/produtos/importacao_produtos_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/seletor_arquivos_teste.h"
#include "widgets/button/app_button.h"

namespace {

// Finds the popup by object name among the application's top-level windows, so nobody has to hand
// a pointer to the test. It gives null while none is visible, so a direct call such as
// popupVisivel()->close() is only valid once a popup is known to be up.
QWidget* popupVisivel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}
// No popup, or a popup without that label, gives an empty string instead of a null access, so a
// test can poll this with QTRY_COMPARE until the expected title comes up.
QString tituloPopupImportacao() {
  QWidget* p = popupVisivel();
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupTitulo")) : nullptr;
  return l ? l->text() : QString();
}
// The wait after the rejections runs the event loop, so closing callbacks and deferred deletions
// are done before the caller releases what the dialogs use.
void fecharDialogos() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  QTest::qWait(5);
}
// Only a visible match counts: null means absent or hidden, and the tests use it both to find a
// widget and to assert that it is not offered. Without a template argument the search is for an
// AppButton, so filho(dlg, "x")->click() presses a button.
template <typename T = AppButton>
T* filho(QWidget* raiz, const char* nome) {
  for (T* w : raiz->findChildren<T*>(QString::fromLatin1(nome)))
    if (w->isVisible()) return w;
  return nullptr;
}

// Members are destroyed in reverse order, so host_ and db_ go before dir_, and the temporary
// folder is removed only after nothing here uses the database file in it.
class TelasProdutosBase : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    {
      // The scope ends the preparation object right after the DELETE, before host_ is shown. With
      // the table empty, the tests can compare absolute counts, such as 0 after a preview and 3
      // after an import.
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("DELETE FROM produtos"));
    }
    host_.resize(1280, 800);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }
  void TearDown() override {
    // The order matters: dialogs close while the database is still there, this fixture's reference
    // is dropped next, and the guard makes its check before the helper closes the connection.
    fecharDialogos();
    QTest::qWait(5);
    db_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    // A query that yields no value becomes -1, so it cannot pass for a genuine count of 0.
    return db_->firstIntValue(sql, args).value_or(-1);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QWidget host_;
};

// Records what the dialog reports back: recargas_ counts the calls to aoImportar, while fechado_
// and valor_ hold the closing callback and its value.
class ImportarProdutosDialogTest : public TelasProdutosBase {
 protected:
  void SetUp() override {
    TelasProdutosBase::SetUp();
    servico_ = std::make_unique<ImportacaoProdutosService>(db_, fila_);
  }
  void TearDown() override {
    // The base goes first because it closes the open dialogs, which were given a raw pointer to
    // servico_; freeing the service earlier would leave them pointing at nothing.
    TelasProdutosBase::TearDown();
    servico_.reset();
  }
  // Neither fechado_ nor valor_ is cleared here. A test that opens a second dialog and waits for
  // it to close must set fechado_ back to false itself, or the wait ends at once on the first
  // dialog's result.
  ModalImportarProdutosDialog* abrir() {
    ModalImportarProdutosDialog::Dependencias d;
    d.servico = servico_.get();
    d.aoImportar = [this] { ++recargas_; };
    auto* dlg = ModalImportarProdutosDialog::abrir(&host_, d, [this](std::optional<bool> v) {
      fechado_ = true;
      valor_ = v;
    });
    // Gives the dialog time to be shown, since filho() does not see hidden widgets.
    QTest::qWait(10);
    return dlg;
  }
  // The QFile goes out of scope on return, which flushes and closes it, so the returned path names
  // a complete file.
  QString arquivo(const QString& nome, const QByteArray& bytes) {
    const QString caminho = dir_.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return caminho;
  }

  std::unique_ptr<ImportacaoProdutosService> servico_;
  SeletorArquivosTeste seletor_;
  int recargas_ = 0;
  // Kept apart from valor_ because a cancel closes with nullopt, which is also the initial valor_:
  // only this flag tells "cancelled" from "not closed yet".
  bool fechado_ = false;
  std::optional<bool> valor_;
};

TEST_F(ImportarProdutosDialogTest, AFileFromThePickerIsPreviewedImportedAndReported) {
  // The service's own CSV template is the input, so the three records expected below are its
  // sample rows.
  seletor_.respostaAbrir = arquivo(QStringLiteral("modelo.csv"), ImportacaoProdutosService::gerarModeloCsvBytes());
  QPointer<ModalImportarProdutosDialog> dlg = abrir();
  saveScreenshot(dlg, QStringLiteral("importar_produtos_1_selecao"));
  filho(dlg, "localizarArquivo")->click();
  // The steps seen in these tests are 1 for the selection, 2 for the preview and 4 for the result.
  // Reading may end after the click returns, hence the polling.
  QTRY_COMPARE(dlg->etapa(), 2);
  ASSERT_EQ(seletor_.pedidos().size(), 1);
  EXPECT_TRUE(seletor_.pedidos().first().value("filter").toString().contains(QStringLiteral("*.csv *.txt *.json")));
  EXPECT_EQ(dlg->nomeArquivo(), QStringLiteral("modelo.csv"));
  ASSERT_EQ(dlg->itens().size(), 3);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos")), 0);  // a preview writes nothing
  AppButton* iniciar = filho(dlg, "iniciarImportacao");
  ASSERT_TRUE(iniciar);
  EXPECT_EQ(iniciar->label(), QString::fromUtf8("Iniciar Importação (3 Produtos)"));
  EXPECT_FALSE(filho<QCheckBox>(dlg, "atualizarExistentes"));  // nothing is in the catalogue yet
  saveScreenshot(dlg, QStringLiteral("importar_produtos_2_previa"));

  iniciar->click();
  QTRY_COMPARE(dlg->etapa(), 4);
  ASSERT_TRUE(dlg->resultado());
  EXPECT_EQ(dlg->resultado()->inseridos, 3);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos")), 3);
  EXPECT_EQ(recargas_, 1);
  // The number is matched between tag brackets, so 13 would not pass for 3.
  EXPECT_TRUE(filho<QLabel>(dlg, "resultado_Novos Cadastrados")->text().contains(QStringLiteral(">3<")));
  // A result line with nothing to count is not shown, which filho() reports as null.
  EXPECT_FALSE(filho<QLabel>(dlg, "resultado_Ignorados"));
  saveScreenshot(dlg, QStringLiteral("importar_produtos_4_concluido"));
  filho(dlg, "fecharImportacao")->click();
  QTRY_VERIFY(fechado_);
  EXPECT_EQ(valor_, std::optional<bool>(true));

  // the same file again: the switch appears, and off it ignores all three
  dlg = abrir();
  filho(dlg, "localizarArquivo")->click();
  QTRY_COMPARE(dlg->etapa(), 2);
  QCheckBox* atualizar = filho<QCheckBox>(dlg, "atualizarExistentes");
  ASSERT_TRUE(atualizar);
  // The switch starts on, so the single click below turns it off.
  EXPECT_TRUE(atualizar->isChecked());
  atualizar->click();
  filho(dlg, "iniciarImportacao")->click();
  QTRY_COMPARE(dlg->etapa(), 4);
  EXPECT_EQ(dlg->resultado()->ignorados, 3);
  EXPECT_TRUE(filho<QLabel>(dlg, "resultado_Ignorados"));
}

TEST_F(ImportarProdutosDialogTest, ACancelledChoiceOrABlankPasteWritesNothing) {
  // An empty answer plays the user cancelling the picker.
  seletor_.respostaAbrir.clear();
  QPointer<ModalImportarProdutosDialog> dlg = abrir();
  filho(dlg, "localizarArquivo")->click();
  // A fixed wait, since nothing is expected to change and there is no condition to poll. The
  // request count then proves that the picker was really asked, and step 1 that the dialog stayed
  // where it was.
  QTest::qWait(20);
  EXPECT_EQ(seletor_.pedidos().size(), 1);
  EXPECT_EQ(dlg->etapa(), 1);
  EXPECT_FALSE(dlg->carregando());
  EXPECT_FALSE(dlg->nomeArquivo());

  filho(dlg, "modoColar")->click();
  QTest::qWait(5);
  QPlainTextEdit* caixa = filho<QPlainTextEdit>(dlg, "caixaTexto");
  ASSERT_TRUE(caixa);
  // Spaces and a line break are not an empty string, yet they must count as blank text and bring
  // up the warning instead of a preview.
  caixa->setPlainText(QStringLiteral("   \n  "));
  saveScreenshot(dlg, QStringLiteral("importar_produtos_1_colar"));
  filho(dlg, "processarTexto")->click();
  QTRY_COMPARE(tituloPopupImportacao(), QStringLiteral("Texto Vazio"));
  EXPECT_EQ(dlg->etapa(), 1);
  // QTRY_COMPARE leaves the test when it fails, so reaching this line means a popup with that
  // title was visible.
  popupVisivel()->close();
  QTest::qWait(5);

  filho(dlg, "cancelarImportacao")->click();
  QTRY_VERIFY(fechado_);
  // valor_ started as nullopt too; it is the fechado_ wait above that shows the callback ran.
  EXPECT_EQ(valor_, std::nullopt);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos")), 0);
  EXPECT_TRUE(fila_.entradas.isEmpty());

  // Cleared so that the next wait is for the second dialog.
  fechado_ = false;
  dlg = abrir();
  filho(dlg, "fecharImportacao")->click();
  QTRY_VERIFY(fechado_);
  // The close button reports false when nothing was imported, whereas the cancel button reports no
  // value.
  EXPECT_EQ(valor_, std::optional<bool>(false));
}

TEST_F(ImportarProdutosDialogTest, PastedRowsWithErrorsListFiveAndCountTheRest) {
  QPointer<ModalImportarProdutosDialog> dlg = abrir();
  filho(dlg, "modoColar")->click();
  QTest::qWait(5);
  QString texto;
  // For i = 0 the row is ";7890000000;;1,00": the first field, the one that holds "Bom" in the
  // valid row further down, is empty. The codes differ, so the seven rows fail for the missing
  // field and not for being repeated.
  for (int i = 0; i < 7; ++i) texto += QStringLiteral(";789000000%1;;1,00\n").arg(i);
  filho<QPlainTextEdit>(dlg, "caixaTexto")->setPlainText(texto);
  filho(dlg, "processarTexto")->click();
  QTRY_COMPARE(dlg->etapa(), 2);
  EXPECT_EQ(dlg->nomeArquivo(), QStringLiteral("Texto Colado Manualmente"));
  EXPECT_FALSE(filho(dlg, "iniciarImportacao")->isEnabled());  // no valid record
  EXPECT_TRUE(filho<QLabel>(dlg, "badge_Incompletos/Erros")->text().endsWith(QStringLiteral(": 7")));

  dlg->voltar();  // back to the selection keeps the text
  QTest::qWait(5);
  // Seven bad rows plus one good one make the eight items below. Fields are split by semicolons,
  // which leaves the comma free for decimals such as 2,50 and 1,5.
  filho<QPlainTextEdit>(dlg, "caixaTexto")->setPlainText(texto + QStringLiteral("Bom;;;2,50;;1,5;;KG\n"));
  filho(dlg, "processarTexto")->click();
  QTRY_COMPARE(dlg->etapa(), 2);
  ASSERT_EQ(dlg->itens().size(), 8);
  // The stock text uses a decimal comma and shows a whole number without decimals: 1.5 gives "1,5
  // KG" and 3 gives "3 UN".
  EXPECT_EQ(ModalImportarProdutosDialog::textoEstoque(1.5, QStringLiteral("KG")), QStringLiteral("1,5 KG"));
  EXPECT_EQ(ModalImportarProdutosDialog::textoEstoque(3, QStringLiteral("UN")), QStringLiteral("3 UN"));
  // One valid record is enough to enable the button. The bad rows do not stop the import: they are
  // counted as errors while the good one is inserted.
  filho(dlg, "iniciarImportacao")->click();
  QTRY_COMPARE(dlg->etapa(), 4);
  EXPECT_EQ(dlg->resultado()->comErro, 7);
  EXPECT_EQ(dlg->resultado()->inseridos, 1);
  const QString erros = filho<QLabel>(dlg, "errosImportacao")->text();
  // Five errors are written out and the other 7 - 5 = 2 are summed up in the closing line.
  EXPECT_EQ(erros.count(QStringLiteral("• Linha")), 5);
  EXPECT_TRUE(erros.endsWith(QStringLiteral("... e mais 2 item(s)")));
  saveScreenshot(dlg, QStringLiteral("importar_produtos_4_erros"));
  filho(dlg, "concluirImportacao")->click();
  QTRY_VERIFY(fechado_);
  // An import with errors still closes with true, as one product went in.
  EXPECT_EQ(valor_, std::optional<bool>(true));
}

// After "Importação Concluída" the step's only button is "Concluir e Ver Produtos": the Enter of
// the keyboard presses it, though the part that had the focus was rebuilt away.
TEST_F(ImportarProdutosDialogTest, EnterOnTheLastStepPressesConcluir) {
  QPointer<ModalImportarProdutosDialog> dlg = abrir();
  filho(dlg, "modoColar")->click();
  QTest::qWait(5);
  filho<QPlainTextEdit>(dlg, "caixaTexto")->setPlainText(QStringLiteral("Bom;;;2,50;;1,5;;KG\n"));
  filho(dlg, "processarTexto")->click();
  QTRY_COMPARE(dlg->etapa(), 2);
  filho(dlg, "iniciarImportacao")->click();
  QTRY_COMPARE(dlg->etapa(), 4);
  dlg->activateWindow();
  QTest::qWait(20);
  // The focus may be nowhere or in another window after the step was rebuilt; the key then goes to
  // the dialog itself, so the test does not depend on which part kept the focus.
  QWidget* teclado = QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget())
                         ? QApplication::focusWidget()
                         : dlg.data();
  QTest::keyClick(teclado, Qt::Key_Return);
  QTRY_VERIFY(fechado_);
  EXPECT_EQ(valor_, std::optional<bool>(true));
}

TEST_F(ImportarProdutosDialogTest, TheTemplatesAreSavedWhereTheUserChose) {
  QPointer<ModalImportarProdutosDialog> dlg = abrir();
  // The chosen name has no extension, and the file is expected as "meu_modelo.csv", so the dialog
  // has to add it.
  seletor_.resposta = dir_.filePath(QStringLiteral("meu_modelo"));
  filho(dlg, "modeloCsv")->click();
  QFile csv(dir_.filePath(QStringLiteral("meu_modelo.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // Compared as bytes, so a change of encoding or line endings fails as well as a change of text.
  EXPECT_EQ(csv.readAll(), ImportacaoProdutosService::gerarModeloCsvBytes());
  // The suggested file name reaches the picker inside its "directory" value, as the end of the
  // path.
  EXPECT_TRUE(
      seletor_.pedidos().last().value("directory").toString().endsWith(QStringLiteral("modelo_produtos_balcora.csv")));
  seletor_.resposta.clear();  // cancelled: nothing is written
  filho(dlg, "modeloJson")->click();
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("meu_modelo.json"))));
  // This name already has its extension, which must not be added twice: the file is looked for as
  // "m.json".
  seletor_.resposta = dir_.filePath(QStringLiteral("m.json"));
  dlg->baixarModeloJson();  // the button swallows a second press this soon
  QFile json(dir_.filePath(QStringLiteral("m.json")));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(json.readAll()), ImportacaoProdutosService::gerarModeloJsonString());
}

class CategoriasScreenTest : public TelasProdutosBase {
 protected:
  void SetUp() override {
    TelasProdutosBase::SetUp();
    // The base SetUp has already shown the window that arms the guard, so the fixture's own writes
    // run inside semVigiar; otherwise they would be watched like the screen's.
    guarda_.semVigiar([&] { db_->execute(QStringLiteral("DELETE FROM categorias")); });
    categorias_ = std::make_unique<CategoriaProvider>(std::make_shared<CategoriaRepository>(db_, fila_));
  }
  void TearDown() override {
    // Released from the user down to the used: the screen has a raw pointer to the provider, whose
    // repository was built on db_, and the base then closes the database.
    screen_.reset();
    categorias_.reset();
    TelasProdutosBase::TearDown();
  }
  CategoriasScreen& abrir() {
    CategoriasScreen::Dependencias d;
    d.categorias = categorias_.get();
    screen_ = std::make_unique<CategoriasScreen>(d);
    screen_->resize(1200, 760);
    screen_->show();
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    QTest::qWait(20);
    return *screen_;
  }
  void inserir(const char* id, const char* nome, bool ativo, int versao = 1, const char* icone = "category") {
    guarda_.semVigiar([&] { inserirSemVigiar(id, nome, ativo, versao, icone); });
  }
  // The sync_id is made from the id, "c1" giving "sync-c1", so the two keys always differ and a
  // test can tell which one was queued. The colour also differs from the default that a new
  // category gets.
  void inserirSemVigiar(const char* id, const char* nome, bool ativo, int versao, const char* icone) {
    db_->insert("categorias", {{"id", id},
                               {"sync_id", QStringLiteral("sync-") + QString::fromLatin1(id)},
                               {"nome", nome},
                               {"icone", icone},
                               {"cor_hex", "#2563EB"},
                               {"ativo", ativo ? 1 : 0},
                               {"version", versao},
                               {"criado_em", "2026-01-01T00:00:00Z"},
                               {"atualizado_em", "2026-01-01T00:00:00Z"}});
  }
  // value(0) on an empty result gives an empty map, so a missing row fails the comparisons instead
  // of reading out of range.
  QVariantMap linha(const QString& sql, const QVariantList& args = {}) { return db_->rawQuery(sql, args).value(0); }

  std::unique_ptr<CategoriaProvider> categorias_;
  std::unique_ptr<CategoriasScreen> screen_;
};

TEST_F(CategoriasScreenTest, TheMenuEntryAndItsAliasesOpenTheScreen) {
  for (const char* id : {"prod_categorias", "categorias", "produtos_categorias", "cad_categorias"}) {
    // The menu id is resolved first and the factory looked up with the result, so an alias and the
    // main id take the same path.
    const auto fabrica = ModuleRegistry::factoryOf(ModuleRegistry::resolverItemId(QString::fromLatin1(id)));
    ASSERT_TRUE(fabrica) << id;
    QWidget pai;
    QWidget* tela = fabrica(&pai, [] {});
    EXPECT_TRUE(qobject_cast<CategoriasScreen*>(tela)) << id;
    EXPECT_FALSE(qobject_cast<ModuloIndisponivelPage*>(tela)) << id;
  }
}

TEST_F(CategoriasScreenTest, ANewCategoryIsStoredTrimmedWithTheDefaults) {
  CategoriasScreen& s = abrir();
  QLineEdit* busca = filho<QLineEdit>(&s, "buscaCategoria");
  busca->setFocus();
  // The key is sent to the search field, which shows that F2 opens a new form even while the user
  // is typing there.
  QTest::keyClick(busca, Qt::Key_F2);
  ASSERT_TRUE(s.mostrandoFormulario());
  EXPECT_FALSE(s.excluirVisivel());
  EXPECT_EQ(s.textoSeletorIcone(), AppIconCatalog::findById(QStringLiteral("category"))->label);
  // Spaces alone count as no name: the form stays open with its error, and the text can be
  // corrected and saved again.
  s.setNome(QStringLiteral("   "));
  s.salvar();
  EXPECT_EQ(s.erroNome(), QString::fromUtf8("Nome é obrigatório"));
  EXPECT_TRUE(s.mostrandoFormulario());
  saveScreenshot(&s, QStringLiteral("categorias_form_nova"));
  s.setNome(QStringLiteral("  Frios e Laticínios  "));
  s.salvar();
  EXPECT_FALSE(s.mostrandoFormulario());
  const QVariantMap r = linha(QStringLiteral("SELECT * FROM categorias"));
  EXPECT_EQ(r.value("nome").toString(), QString::fromUtf8("Frios e Laticínios"));
  EXPECT_EQ(r.value("icone").toString(), "category");
  // No colour was chosen in the test, so this is the form's own default.
  EXPECT_EQ(r.value("cor_hex").toString(), "#16A34A");
  EXPECT_EQ(r.value("ativo").toInt(), 1);
  // One entry after two calls to salvar(): the refused save queued nothing.
  ASSERT_EQ(fila_.entradas.size(), 1);
  EXPECT_EQ(fila_.entradas.first().operation, "INSERT");
  QTRY_COMPARE(s.mostradas().size(), 1);
}

// Out of the form, by Escape or by its save, the keys are back on the list (its rows, or its
// search while it has none), never on the header's first button.
TEST_F(CategoriasScreenTest, LeavingTheFormGivesTheKeysBackToTheList) {
  inserir("c1", "Bebidas", true);
  CategoriasScreen& s = abrir();
  // focusWidget() only has a value while a window of the application is active, so the activation
  // is awaited before any key is sent.
  s.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
  QTRY_COMPARE(s.mostradas().size(), 1);
  const auto naLista = [&s] {
    QWidget* foco = QApplication::focusWidget();
    return foco && (foco == filho<QWidget>(&s, "tabelaCategorias") || foco == filho<QWidget>(&s, "buscaCategoria"));
  };
  // Both passes use the same screen, so the second also shows that the form opens again after an
  // Escape.
  for (const bool salvando : {false, true}) {
    SCOPED_TRACE(salvando ? "salvo" : "Escape");
    filho<QLineEdit>(&s, "buscaCategoria")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(s.mostrandoFormulario());
    if (salvando) {
      s.setNome(QStringLiteral("Frios"));
      s.salvar();
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QTRY_VERIFY(!s.mostrandoFormulario());
    // On failure the message names the widget that has the focus, or "nada" when there is none.
    QTRY_VERIFY2(naLista(),
                 QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toUtf8().constData() : "nada");
  }
}

// The screen opens on its search, not on the header's "Imprimir": what is typed first searches.
TEST_F(CategoriasScreenTest, TheScreenOpensOnItsSearch) {
  inserir("c1", "Bebidas", true);
  CategoriasScreen& s = abrir();
  s.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
  QTRY_VERIFY2(QApplication::focusWidget() == filho<QWidget>(&s, "buscaCategoria"),
               QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada");
}

TEST_F(CategoriasScreenTest, SearchIgnoresCaseAndLeavesTheTotals) {
  inserir("c1", "bebidas", true);
  inserir("c2", "LIMPEZA", false);
  // The version is passed only to reach the icon argument after it.
  inserir("c3", "Padaria", true, 1, "icone_que_nao_existe");
  CategoriasScreen& s = abrir();
  QTRY_COMPARE(s.mostradas().size(), 3);
  // Kept to be compared after the search: the totals count the stored categories and not the rows
  // that the filter leaves.
  const QString total = s.textoTotal(QStringLiteral("Total de Categorias"));
  EXPECT_TRUE(total.contains(QStringLiteral(">3</b>")));
  EXPECT_TRUE(s.textoTotal(QStringLiteral("Categorias Inativas")).contains(QStringLiteral(">1</b>")));
  saveScreenshot(&s, QStringLiteral("categorias_lista"));
  s.setBusca(QStringLiteral("BEBI"));
  QTRY_COMPARE(s.mostradas().size(), 1);
  EXPECT_EQ(s.mostradas().first().nome, "bebidas");
  EXPECT_EQ(s.textoTotal(QStringLiteral("Total de Categorias")), total);
  s.setBusca(QStringLiteral("limp"));
  // Polls the applied term and not the number of rows: the previous search also left one row, so a
  // size check could pass before the new term took effect.
  QTRY_COMPARE(s.termo(), QStringLiteral("limp"));
  ASSERT_EQ(s.mostradas().size(), 1);
  EXPECT_EQ(s.mostradas().first().nome, "LIMPEZA");
  s.setBusca(QStringLiteral("zzz"));
  QTRY_COMPARE(s.mostradas().size(), 0);
  // A search without matches says "encontrada"; a list with no categories at all says
  // "cadastrada", as the deletion test checks.
  EXPECT_TRUE(filho<QLabel>(&s, "vazio")->text().startsWith(QStringLiteral("Nenhuma categoria encontrada")));
  filho(&s, "limparFiltros")->click();
  // Read without polling: clearing the filters must restore the three rows within the click
  // itself.
  EXPECT_EQ(s.mostradas().size(), 3);
  // an icon the catalogue does not know is shown as its own id
  s.abrirEdicao(s.mostradas().at(1));
  EXPECT_EQ(s.textoSeletorIcone(), QStringLiteral("icone_que_nao_existe"));
}

TEST_F(CategoriasScreenTest, AnEditKeepsTheStoredVersionAndSyncIdAndDeletionIsSoft) {
  inserir("c1", "Bebidas", true, 5);
  CategoriasScreen& s = abrir();
  QTRY_COMPARE(s.mostradas().size(), 1);
  // F3 edits the current row, so a row has to be current and the table has to hold the focus
  // before the key is sent.
  s.tabela()->setCurrentCell(0, 0);
  s.tabela()->setFocus();
  QTest::keyClick(s.tabela(), Qt::Key_F3);
  ASSERT_TRUE(s.mostrandoFormulario());
  EXPECT_TRUE(s.excluirVisivel());
  s.setNome(QStringLiteral("Bebidas Geladas"));
  s.setCor(QStringLiteral("#DC2626"));
  s.setAtivo(false);
  saveScreenshot(&s, QStringLiteral("categorias_form_edicao"));
  s.salvar();
  EXPECT_FALSE(s.mostrandoFormulario());
  QVariantMap r = linha(QStringLiteral("SELECT * FROM categorias WHERE id = 'c1'"));
  EXPECT_EQ(r.value("nome").toString(), "Bebidas Geladas");
  EXPECT_EQ(r.value("sync_id").toString(), "sync-c1");
  // Saving raises the stored version by one, 5 to 6, while the queued entry below carries 5, the
  // version that the edit started from.
  EXPECT_EQ(r.value("version").toInt(), 6);
  EXPECT_EQ(r.value("ativo").toInt(), 0);
  EXPECT_EQ(r.value("cor_hex").toString(), "#DC2626");
  ASSERT_EQ(fila_.entradas.size(), 1);
  // The queue identifies the category by its sync_id, not by the local id "c1".
  EXPECT_EQ(fila_.entradas.first().entityId, "sync-c1");
  EXPECT_EQ(fila_.entradas.first().baseVersion, 5);

  QTRY_COMPARE(s.mostradas().size(), 1);
  s.abrirEdicao(s.mostradas().first());
  s.excluir();
  EXPECT_FALSE(s.mostrandoFormulario());
  // The map is a copy of the row as it was, so it is read again. The row is still found after the
  // deletion, which only fills in deletado_em.
  r = linha(QStringLiteral("SELECT * FROM categorias WHERE id = 'c1'"));
  EXPECT_FALSE(r.value("deletado_em").isNull());
  ASSERT_EQ(fila_.entradas.size(), 2);
  EXPECT_EQ(fila_.entradas.last().operation, "DELETE");
  EXPECT_EQ(fila_.entradas.last().entityId, "sync-c1");
  QTRY_COMPARE(s.mostradas().size(), 0);
  EXPECT_TRUE(filho<QLabel>(&s, "vazio")->text().startsWith(QStringLiteral("Nenhuma categoria cadastrada")));
}

}  // namespace
