// The help pages over the real store and holder: the centre's search and browse views, a
// module's local filter, an article's view count, feedback and way to its screen.
#include "screens/ajuda/ajuda_telas.h"
#include "applied_theme.h"
#include "enter_pelos_campos.h"
#include "screens/ajuda/admin_ajuda_screen.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/widgets/app_dialog.h"
#include "providers/ajuda_provider.h"
#include "repositories/ajuda_repository.h"
#include "screenshot.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

class AjudaTelasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    provider_ = std::make_unique<AjudaProvider>(&repo_);
    janela_ = std::make_unique<QWidget>();
    janela_->resize(1280, 800);
    janela_->show();
  }
  void TearDown() override {
    janela_.reset();
    provider_.reset();
    QThreadPool::globalInstance()->waitForDone();
    DatabaseHelper::instance().close();
  }
  AjudaDependencias deps() {
    AjudaDependencias d;
    d.provider = provider_.get();
    d.onNavegar = [this](const QString& r) { rotas_ << r; };
    return d;
  }
  template <typename T>
  QList<T*> visiveis(const QString& nome) {
    QList<T*> out;
    for (T* w : janela_->findChildren<T*>(nome))
      if (w->isVisibleTo(janela_.get())) out << w;
    return out;
  }
  QWidget* topo(const char* classe) {
    QWidget* achado = nullptr;
    for (QWidget* w : janela_->findChildren<QWidget*>())
      if (w->objectName() == QLatin1String(classe) && w->isVisible()) achado = w;
    return achado;
  }
  qint64 contar(const QString& sql) { return DatabaseHelper::instance().database()->firstIntValue(sql).value_or(-1); }
  static void clicar(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
  }

  QTemporaryDir dir_;
  AjudaRepository repo_;
  std::unique_ptr<AjudaProvider> provider_;
  std::unique_ptr<QWidget> janela_;
  QStringList rotas_;
};

TEST_F(AjudaTelasTest, TheCentreSearchesAtEveryKeyAndBrowsesOtherwise) {
  int voltas = 0;
  auto* centro = new CentralAjudaScreen(
      deps(), [&] { ++voltas; }, janela_.get());
  centro->resize(1280, 800);
  centro->show();
  QTRY_COMPARE(visiveis<QWidget>("ajudaModulo").size(), 10);
  EXPECT_EQ(visiveis<QPushButton>("ajudaMaisProcurado").size(), 6);
  saveScreenshot(centro, QStringLiteral("ajuda_central"));

  QTest::keyClicks(centro->busca(), QStringLiteral("fiado"));
  QTRY_VERIFY(!visiveis<QWidget>("ajudaResultado").isEmpty());
  EXPECT_EQ(visiveis<QWidget>("ajudaResultado").first()->property("artigoId").toString(),
            QStringLiteral("como-vender-fiado-clientes"));
  auto titulos = visiveis<QLabel>("ajudaResultadosTitulo");
  ASSERT_EQ(titulos.size(), 1);
  EXPECT_EQ(
      titulos.first()->text(),
      QStringLiteral("Resultados da busca (%1 artigos encontrados):").arg(visiveis<QWidget>("ajudaResultado").size()));
  saveScreenshot(centro, QStringLiteral("ajuda_busca"));

  // blanks only: the browse view, no query
  centro->busca()->setText(QStringLiteral("   "));
  QTRY_COMPARE(visiveis<QWidget>("ajudaModulo").size(), 10);
  EXPECT_FALSE(provider_->emBusca());

  centro->busca()->setText(QStringLiteral(" xyzzy "));
  QTRY_VERIFY(!visiveis<QLabel>("ajudaSemResultadoTexto").isEmpty());
  EXPECT_EQ(visiveis<QLabel>("ajudaSemResultadoTexto").first()->text(),
            QStringLiteral("Nenhum artigo encontrado para \" xyzzy \""));

  // Esc: first the search, then the page
  centro->busca()->setFocus();
  QTest::keyClick(centro->busca(), Qt::Key_Escape);
  QTRY_VERIFY(centro->busca()->text().isEmpty());
  EXPECT_EQ(voltas, 0);
  QTest::qWait(300);
  QTest::keyClick(centro->busca(), Qt::Key_Escape);
  QTRY_COMPARE(voltas, 1);
}

// The most searched chips read whole at the width the menu leaves on a 1366 screen and on a
// wider one: a title too long for a third of the row puts the chips two to a row.
TEST_F(AjudaTelasTest, TheMostSearchedChipsReadWhole) {
  // the program's sheet: the chips' font and padding as they are drawn
  const AppliedTheme tema;
  for (const int largura : {1366 - 240, 1600}) {
    SCOPED_TRACE(largura);
    auto* centro = new CentralAjudaScreen(
        deps(), [] {}, janela_.get());
    janela_->resize(largura, 768);
    centro->resize(largura, 768);
    centro->show();
    QTRY_COMPARE(visiveis<QPushButton>("ajudaMaisProcurado").size(), 6);
    // once laid out at its width, as the user sees it
    centro->resize(largura, 769);
    QTRY_COMPARE(visiveis<QPushButton>("ajudaMaisProcurado").size(), 6);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    saveScreenshot(centro, QStringLiteral("ajuda_central_%1").arg(largura));
    for (QPushButton* chip : visiveis<QPushButton>("ajudaMaisProcurado"))
      EXPECT_LE(chip->fontMetrics().horizontalAdvance(chip->text()) + 28, chip->width())
          << chip->text().toStdString() << " em " << chip->width() << " px";
    delete centro;
  }
}

TEST_F(AjudaTelasTest, AModulesFilterIsLocalAndEscClearsItBeforeLeaving) {
  EXPECT_TRUE(AjudaCategoriaScreen::passaNoFiltro({}, QString()));
  AjudaArtigoModel a;
  a.titulo = QStringLiteral("Como Cadastrar");
  a.palavrasChave = {QStringLiteral("ean")};
  EXPECT_TRUE(AjudaCategoriaScreen::passaNoFiltro(a, QStringLiteral("cadastrar")));
  EXPECT_TRUE(AjudaCategoriaScreen::passaNoFiltro(a, QStringLiteral("ea")));
  EXPECT_FALSE(AjudaCategoriaScreen::passaNoFiltro(a, QStringLiteral("venda")));

  const auto categorias = repo_.listarCategorias();
  auto produtos = std::find_if(categorias.begin(), categorias.end(), [](const auto& c) { return c.id == "produtos"; });
  ASSERT_NE(produtos, categorias.end());
  int fechadas = 0;
  auto* tela = new AjudaCategoriaScreen(
      deps(), *produtos, [&] { ++fechadas; }, janela_.get());
  tela->resize(1280, 800);
  tela->show();
  QTRY_COMPARE(visiveis<QWidget>("ajudaArtigoCard").size(), 3);
  saveScreenshot(tela, QStringLiteral("ajuda_categoria"));
  const auto unico = [&] {
    const auto cards = visiveis<QWidget>("ajudaArtigoCard");
    return cards.size() == 1 ? cards.first()->property("artigoId").toString() : QString();
  };
  tela->filtro()->setText(QStringLiteral("  ETIQUETA "));
  QTRY_COMPARE(unico(), QStringLiteral("como-configurar-etiqueta-balanca"));
  tela->filtro()->setText(QStringLiteral("hortifruti"));  // only a keyword
  QTRY_COMPARE(unico(), QStringLiteral("como-configurar-pesagem-pdv"));
  tela->filtro()->setText(QStringLiteral("nada disso"));
  QTRY_VERIFY(!visiveis<QWidget>("ajudaCategoriaVazia").isEmpty());

  tela->filtro()->setFocus();
  QTest::keyClick(tela->filtro(), Qt::Key_Escape);
  QTRY_VERIFY(tela->filtro()->text().isEmpty());
  EXPECT_EQ(fechadas, 0);
  QTest::qWait(300);
  QTest::keyClick(tela->filtro(), Qt::Key_Escape);
  QTRY_COMPARE(fechadas, 1);

  // a module without articles says so with no filter at all
  auto primeiros =
      std::find_if(categorias.begin(), categorias.end(), [](const auto& c) { return c.id == "primeiros-passos"; });
  auto* vazia = new AjudaCategoriaScreen(deps(), *primeiros, {}, janela_.get());
  vazia->show();
  QTRY_VERIFY(!vazia->findChildren<QWidget*>("ajudaCategoriaVazia").isEmpty());
}

// An article opened from the centre is a page to read: the keys are on one of its controls once
// it shows (Tab starts there), not on the page's cover; Escape gives them back to the result the
// article was opened from.
TEST_F(AjudaTelasTest, AnArticleOpensWithTheKeysOnAControlAndGivesThemBack) {
  auto* centro = new CentralAjudaScreen(deps(), {}, janela_.get());
  centro->resize(1280, 800);
  centro->show();
  janela_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(janela_.get()));
  centro->busca()->setFocus();
  QTest::keyClicks(centro->busca(), QStringLiteral("fiado"));
  QTRY_VERIFY(!visiveis<QWidget>("ajudaResultado").isEmpty());
  QTest::mouseClick(visiveis<QWidget>("ajudaResultado").first(), Qt::LeftButton);
  AjudaArtigoScreen* artigo = nullptr;
  QTRY_VERIFY((artigo = janela_->findChild<AjudaArtigoScreen*>()) && artigo->artigo().has_value());
  QTest::qWait(50);
  QWidget* foco = QApplication::focusWidget();
  ASSERT_TRUE(foco);
  EXPECT_TRUE(artigo->isAncestorOf(foco) && (foco->focusPolicy() & Qt::TabFocus) &&
              AppKeyboardNavigation::tipoDoControle(foco) == AppKeyboardNavigation::TipoDeControle::acao)
      << foco->metaObject()->className() << "#" << foco->objectName().toStdString();
  QTest::keyClick(foco, Qt::Key_Escape);
  QTRY_VERIFY(!janela_->findChild<AjudaArtigoScreen*>() || !janela_->findChild<AjudaArtigoScreen*>()->isVisible());
  // back on the result it was opened from, or the one in its place when the list was built again
  QTRY_VERIFY(QApplication::focusWidget() && centro->isAncestorOf(QApplication::focusWidget()) &&
              QApplication::focusWidget()->objectName() == QStringLiteral("ajudaResultado"));
  EXPECT_EQ(QApplication::focusWidget()->property("artigoId").toString(), QStringLiteral("como-vender-fiado-clientes"));
}

TEST_F(AjudaTelasTest, AnArticleCountsItsViewTakesFeedbackAndOpensItsScreen) {
  int fechadas = 0;
  auto* tela = new AjudaArtigoScreen(
      deps(), QStringLiteral("como-fazer-venda-pdv"), [&] { ++fechadas; }, janela_.get());
  tela->resize(1280, 900);
  tela->show();
  QTRY_VERIFY(tela->artigo().has_value());
  EXPECT_EQ(contar(QStringLiteral("SELECT visualizacoes FROM ajuda_artigos WHERE id = 'como-fazer-venda-pdv'")), 99);
  // steps with their control badges and tips, the related ids outside the title table
  EXPECT_EQ(visiveis<QLabel>("ajudaControle").size(), 2);
  EXPECT_EQ(visiveis<QLabel>("ajudaDica").size(), 1);
  QStringList chips;
  for (QPushButton* b : visiveis<QPushButton>("ajudaRelacionado")) chips << b->text();
  EXPECT_EQ(chips, (QStringList{"Como vender por peso na balança", "Tutorial relacionado", "Tutorial relacionado"}));
  saveScreenshot(tela, QStringLiteral("ajuda_artigo"));

  // "Não ajudou", then "Enviar Sugestão" with nothing typed: an empty comment, not none
  QTimer::singleShot(100, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("ajudaFeedbackNegativo"))
        QTest::mouseClick(w->findChild<QPushButton*>("ajudaEnviarSugestao"), Qt::LeftButton);
  });
  QTest::mouseClick(visiveis<QPushButton>("ajudaNao").first(), Qt::LeftButton);
  QTRY_COMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_feedbacks WHERE ajudou = 0 AND observacao = ''")), 1);
  EXPECT_TRUE(tela->feedbackEnviado());
  ASSERT_EQ(visiveis<QLabel>("ajudaObrigado").size(), 1);
  EXPECT_EQ(visiveis<QLabel>("ajudaObrigado").first()->text(),
            QStringLiteral("Obrigado! Trabalharemos para melhorar este artigo."));
  QTRY_COMPARE(contar(QStringLiteral("SELECT feedback_negativo FROM ajuda_artigos WHERE id = 'como-fazer-venda-pdv'")),
               1);

  QTest::qWait(600);
  auto irs = visiveis<QWidget>("ajudaIrParaTela");
  ASSERT_EQ(irs.size(), 1);
  QWidget* ir = irs.first();
  QTest::mouseClick(ir, Qt::LeftButton, {}, ir->rect().center());
  QTRY_COMPARE(rotas_, QStringList{"vendas_pdv"});
  EXPECT_EQ(fechadas, 1);

  // without the way to the screens there is no button; a missing article has a way back
  AjudaDependencias semNavegar = deps();
  semNavegar.onNavegar = nullptr;
  auto* sem = new AjudaArtigoScreen(semNavegar, QStringLiteral("como-cadastrar-produto"), {}, janela_.get());
  sem->show();
  QTRY_VERIFY(sem->artigo().has_value());
  EXPECT_EQ(sem->findChild<QWidget*>("ajudaIrParaTela"), nullptr);
  int voltas = 0;
  auto* faltando = new AjudaArtigoScreen(
      deps(), QStringLiteral("nao-existe"), [&] { ++voltas; }, janela_.get());
  faltando->show();
  QTRY_VERIFY(faltando->findChild<QLabel*>("ajudaArtigoNaoEncontrado") != nullptr);
  QTest::keyClick(faltando, Qt::Key_Escape);
  QTRY_COMPARE(voltas, 1);
}

}  // namespace

// The form's article: a new one lands in the products category with the starter steps;
// keywords are trimmed and lower-cased; a cleared route goes away; a blank title saves nothing.
TEST(AjudaArtigoFormulario, BuildsTheArticleTheFormSaves) {
  const QDateTime agora(QDate(2026, 12, 19), QTime(10, 0));
  EXPECT_FALSE(montarArtigoDoFormulario({QStringLiteral("   ")}, std::nullopt, agora, QStringLiteral("n1")));

  AjudaArtigoFormCampos c{
      QStringLiteral(" Como fazer X "), QStringLiteral("d"), QStringLiteral("Menu → X"), QString(), QStringLiteral("r"),
      QStringLiteral("  Balança ,")};
  const auto novo = montarArtigoDoFormulario(c, std::nullopt, agora, QStringLiteral("n1"));
  ASSERT_TRUE(novo);
  EXPECT_EQ(novo->id, QStringLiteral("n1"));
  EXPECT_EQ(novo->titulo, QStringLiteral("Como fazer X"));
  EXPECT_EQ(novo->categoriaId, QStringLiteral("produtos"));
  EXPECT_EQ(novo->moduloKey, QStringLiteral("produtos"));
  EXPECT_EQ(novo->palavrasChave, (QStringList{QStringLiteral("balança"), QString()}));
  EXPECT_FALSE(novo->rotaRelacionada);
  ASSERT_EQ(novo->passoAPasso.size(), 1);
  EXPECT_EQ(novo->passoAPasso.first().titulo, QStringLiteral("Acesse a tela"));
  EXPECT_EQ(novo->antesDeComecar, QStringList{QStringLiteral("Verifique os dados cadastrais.")});
  EXPECT_EQ(novo->visualizacoes, 0);

  AjudaArtigoModel existente = *novo;
  existente.id = QStringLiteral("e1");
  existente.categoriaId = existente.moduloKey = QStringLiteral("pdv");
  existente.rotaRelacionada = QStringLiteral("pdv");
  existente.passoAPasso.append(existente.passoAPasso.first());
  c.rota = QStringLiteral("  ");
  const auto editado = montarArtigoDoFormulario(c, existente, agora, QStringLiteral("n2"));
  ASSERT_TRUE(editado);
  EXPECT_EQ(editado->id, QStringLiteral("e1"));
  EXPECT_EQ(editado->moduloKey, QStringLiteral("pdv"));
  EXPECT_EQ(editado->passoAPasso.size(), 2);  // what the form does not show is kept
  EXPECT_FALSE(editado->rotaRelacionada);
}

// The editor over the store: only administrators reach it from the centre; the list is every
// active article, beyond the six the centre shows, filtered by title or module; an edit keeps
// the file's counters and raises the version; a new article is listed and filtered at once.
TEST_F(AjudaTelasTest, AdministratorsEditArticlesAndTheFileKeepsTheirCounters) {
  bool admin = false;
  AjudaDependencias d = deps();
  d.ehAdministrador = [&admin] { return admin; };
  auto* centro = new CentralAjudaScreen(
      d, [] {}, janela_.get());
  centro->resize(1280, 800);
  centro->show();
  QTRY_COMPARE(visiveis<QWidget>("ajudaModulo").size(), 10);
  EXPECT_TRUE(visiveis<QWidget>("gerenciarAjuda").isEmpty());
  QTest::keyClick(centro->busca(), Qt::Key_F2);
  QTest::qWait(300);  // also past the keys' debouncing
  EXPECT_FALSE(topo("adminAjudaScreen"));
  admin = true;
  QTest::keyClick(centro->busca(), Qt::Key_F2);
  QTRY_VERIFY(topo("adminAjudaScreen"));
  auto* editor = qobject_cast<AdminAjudaScreen*>(topo("adminAjudaScreen"));
  ASSERT_TRUE(editor);
  const qsizetype ativos = contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_artigos WHERE ativo = 1"));
  ASSERT_GT(ativos, 6);
  QTRY_COMPARE(visiveis<QWidget>("editarArtigoAjuda").size(), ativos);
  saveScreenshot(editor, QStringLiteral("ajuda_admin"));

  // the first row's module, typed in capitals with blanks around
  const QString modulo = provider_->maisAcessados().first().moduloKey;
  editor->filtro()->setText(QLatin1Char(' ') + modulo.toUpper() + QLatin1Char(' '));
  EXPECT_EQ(editor->filtroAtual(), modulo.toLower());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qsizetype esperados = 0;
  for (const AjudaArtigoModel& a : provider_->todosArtigos())
    esperados += a.titulo.toLower().contains(modulo.toLower()) || a.moduloKey.toLower().contains(modulo.toLower());
  QTRY_COMPARE(visiveis<QWidget>("editarArtigoAjuda").size(), esperados);
  EXPECT_LT(esperados, ativos);
  AjudaArtigoModel soOnde;
  soOnde.titulo = QStringLiteral("Abrir caixa");
  soOnde.moduloKey = QStringLiteral("caixa");
  soOnde.ondeEncontrar = QStringLiteral("PDV");
  soOnde.palavrasChave = {QStringLiteral("pdv")};
  EXPECT_FALSE(AdminAjudaScreen::passaNoFiltro(soOnde, QStringLiteral("pdv")));  // title and module only
  editor->filtro()->clear();

  // views counted while the form is open are not undone by the save
  const AjudaArtigoModel primeiro = provider_->maisAcessados().first();
  editor->abrirFormArtigo(primeiro);
  QTRY_VERIFY(editor->formulario());
  saveScreenshot(editor->formulario(), QStringLiteral("ajuda_admin_form"));
  repo_.registrarVisualizacao(primeiro.id);
  auto* titulo = editor->formulario()->findChild<AppTextField*>(QStringLiteral("campoTitulo"));
  ASSERT_TRUE(titulo);
  titulo->input()->selectAll();
  QTest::keyClicks(titulo->input(), QStringLiteral("Titulo revisado"));
  QTest::mouseClick(editor->formulario()->findChild<AppButton*>(QStringLiteral("salvarArtigoAjuda")), Qt::LeftButton);
  QTRY_VERIFY(!editor->formulario());
  const auto lido = repo_.obterArtigoPorId(primeiro.id);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->titulo, QStringLiteral("Titulo revisado"));
  EXPECT_EQ(lido->visualizacoes, primeiro.visualizacoes + 1);
  EXPECT_EQ(lido->versao, primeiro.versao + 1);
  EXPECT_EQ(lido->passoAPasso, primeiro.passoAPasso);

  // a new article: not among the most viewed, but found by search
  QTest::keyClick(editor->filtro(), Qt::Key_F2);
  QTRY_VERIFY(editor->formulario());
  titulo = editor->formulario()->findChild<AppTextField*>(QStringLiteral("campoTitulo"));
  QTest::keyClicks(titulo->input(), QStringLiteral("Conferir gaveta zyxw"));
  QTest::mouseClick(editor->formulario()->findChild<AppButton*>(QStringLiteral("salvarArtigoAjuda")), Qt::LeftButton);
  QTRY_VERIFY(!editor->formulario());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_artigos WHERE titulo = 'Conferir gaveta zyxw' AND "
                                  "categoria_id = 'produtos' AND visualizacoes = 0")),
            1);
  QTRY_COMPARE(visiveis<QWidget>("editarArtigoAjuda").size(), ativos + 1);
  editor->filtro()->setText(QStringLiteral("GAVETA zyxw"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTRY_COMPARE(visiveis<QWidget>("editarArtigoAjuda").size(), 1);
  ASSERT_EQ(visiveis<QLabel>("adminArtigoTitulo").size(), 1);
  EXPECT_EQ(visiveis<QLabel>("adminArtigoTitulo").first()->text(), QStringLiteral("Conferir gaveta zyxw"));
  // and opened again for editing from there
  QTest::mouseClick(visiveis<QWidget>("editarArtigoAjuda").first(), Qt::LeftButton);
  QTRY_VERIFY(editor->formulario());
  EXPECT_EQ(editor->formulario()->findChild<AppTextField*>(QStringLiteral("campoTitulo"))->text(),
            QStringLiteral("Conferir gaveta zyxw"));
  editor->formulario()->close();
  QTRY_VERIFY(!editor->formulario());
  bool achou = false;
  provider_->pesquisar(QStringLiteral("zyxw"), [&] { achou = true; });
  QTRY_VERIFY(achou);
  ASSERT_EQ(provider_->resultadosBusca().size(), 1);
}

// A new article typed by keys, each text typed at once after the Enter that reached its field:
// Enter in a one-line field and in a note moves on (the note's Shift+Enter breaks its line),
// nothing is saved before the last field, and every field is stored as typed.
TEST_F(AjudaTelasTest, EnterThroughTheArticleFormStoresEveryFieldAsTyped) {
  auto* editor = new AdminAjudaScreen(
      deps(), [] {}, janela_.get());
  editor->resize(1280, 800);
  editor->show();
  janela_->activateWindow();
  QTRY_VERIFY(visiveis<QWidget>("editarArtigoAjuda").size() > 0);
  editor->abrirFormArtigo();
  QTRY_VERIFY(editor->formulario());
  QPointer<QWidget> form = editor->formulario();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  const QStringList chaves{QStringLiteral("campoTitulo"),        QStringLiteral("campoDescricao"),
                           QStringLiteral("campoOndeEncontrar"), QStringLiteral("campoRota"),
                           QStringLiteral("campoResultado"),     QStringLiteral("campoPalavrasChave")};
  const QHash<QString, QString> textos{
      {chaves[0], QStringLiteral("Fechar o caixa qwzt")},      {chaves[1], QStringLiteral("Como conferir a gaveta")},
      {chaves[2], QStringLiteral("Menu Lateral > Caixa")},     {chaves[3], QStringLiteral("fin_caixa")},
      {chaves[4], QStringLiteral("Caixa fechado e impresso")}, {chaves[5], QStringLiteral("caixa, gaveta")}};
  const auto chaveDe = [&](QWidget* w) -> QString {
    for (const QString& k : chaves)
      if (QWidget* c = form ? form->findChild<QWidget*>(k) : nullptr; c && (c == w || c->isAncestorOf(w))) return k;
    return {};
  };
  QTRY_COMPARE(chaveDe(QApplication::focusWidget()), chaves[0]);
  const enter_pelos_campos::Passeio p =
      enter_pelos_campos::percorrer(chaveDe, textos, [&] { return !form || !editor->formulario(); });
  ASSERT_TRUE(p.feito) << p.visitados.join(QStringLiteral(" > ")).toStdString();
  EXPECT_EQ(p.visitados, chaves);
  const DbRows r = DatabaseHelper::instance().database()->rawQuery(
      QStringLiteral("SELECT id FROM ajuda_artigos WHERE titulo = 'Fechar o caixa qwzt'"));
  ASSERT_EQ(r.size(), 1);
  const auto lido = repo_.obterArtigoPorId(r.first().value(QStringLiteral("id")).toString());
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->descricao, textos.value(chaves[1]));
  EXPECT_EQ(lido->ondeEncontrar, textos.value(chaves[2]));
  EXPECT_EQ(lido->rotaRelacionada.value_or(QString()), textos.value(chaves[3]));
  EXPECT_EQ(lido->resultadoEsperado, textos.value(chaves[4]));
  EXPECT_EQ(lido->palavrasChave, (QStringList{QStringLiteral("caixa"), QStringLiteral("gaveta")}));
}

// A save the file refuses keeps the form open with what was typed, and says so.
TEST_F(AjudaTelasTest, ASaveThatFailsKeepsTheForm) {
  auto* editor = new AdminAjudaScreen(
      deps(), [] {}, janela_.get());
  editor->resize(1280, 800);
  editor->show();
  // the screen's first load makes the catalogue: until then the table may not exist yet
  const auto ativos = [this]() -> qsizetype {
    try {
      return static_cast<qsizetype>(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_artigos WHERE ativo = 1")));
    } catch (const std::exception&) {
      return -1;
    }
  };
  // (a loaded machine takes more than the default five seconds over that first load)
  QTRY_COMPARE_WITH_TIMEOUT(visiveis<QWidget>("editarArtigoAjuda").size(), ativos(), 30000);
  {
    const auto estrutura = estruturaDoTeste();
    DatabaseHelper::instance().database()->execute(QStringLiteral(
        "CREATE TRIGGER recusa BEFORE INSERT ON ajuda_artigos BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
  }
  editor->abrirFormArtigo();
  QTRY_VERIFY(editor->formulario());
  auto* titulo = editor->formulario()->findChild<AppTextField*>(QStringLiteral("campoTitulo"));
  QTest::keyClicks(titulo->input(), QStringLiteral("Nao vai"));
  auto* salvar = editor->formulario()->findChild<AppButton*>(QStringLiteral("salvarArtigoAjuda"));
  QTest::mouseClick(salvar, Qt::LeftButton);
  QTRY_VERIFY(!salvar->isLoading());
  ASSERT_TRUE(editor->formulario());
  EXPECT_EQ(titulo->text(), QStringLiteral("Nao vai"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_artigos WHERE titulo = 'Nao vai'")), 0);
}
