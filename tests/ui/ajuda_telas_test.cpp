// The help pages over the real store and holder: the centre's search and browse views, a
// module's local filter, an article's view count, feedback and way to its screen.
#include "screens/ajuda/ajuda_telas.h"
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "providers/ajuda_provider.h"
#include "repositories/ajuda_repository.h"
#include "screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
  qint64 contar(const QString& sql) {
    return DatabaseHelper::instance().database()->firstIntValue(sql).value_or(-1);
  }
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
  auto* centro = new CentralAjudaScreen(deps(), [&] { ++voltas; }, janela_.get());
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
  EXPECT_EQ(titulos.first()->text(), QStringLiteral("Resultados da busca (%1 artigos encontrados):")
                                         .arg(visiveis<QWidget>("ajudaResultado").size()));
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
  auto* tela = new AjudaCategoriaScreen(deps(), *produtos, [&] { ++fechadas; }, janela_.get());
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
  auto primeiros = std::find_if(categorias.begin(), categorias.end(),
                                [](const auto& c) { return c.id == "primeiros-passos"; });
  auto* vazia = new AjudaCategoriaScreen(deps(), *primeiros, {}, janela_.get());
  vazia->show();
  QTRY_VERIFY(!vazia->findChildren<QWidget*>("ajudaCategoriaVazia").isEmpty());
}

TEST_F(AjudaTelasTest, AnArticleCountsItsViewTakesFeedbackAndOpensItsScreen) {
  int fechadas = 0;
  auto* tela = new AjudaArtigoScreen(deps(), QStringLiteral("como-fazer-venda-pdv"), [&] { ++fechadas; }, janela_.get());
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
  auto* faltando = new AjudaArtigoScreen(deps(), QStringLiteral("nao-existe"), [&] { ++voltas; }, janela_.get());
  faltando->show();
  QTRY_VERIFY(faltando->findChild<QLabel*>("ajudaArtigoNaoEncontrado") != nullptr);
  QTest::keyClick(faltando, Qt::Key_Escape);
  QTRY_COMPARE(voltas, 1);
}

}  // namespace
