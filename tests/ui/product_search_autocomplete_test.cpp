// The product picker over a real catalogue: suggestions while typing, Enter on a scanned
// code, a code that finds nothing, double choices, and what the rows show.
#include "widgets/form/app_product_search_autocomplete.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "repositories/produto_repository.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "widgets/form/app_search_field.h"

namespace {

// The first visible window named appAlert decides the answer: null means either that no alert is
// open or that the open one has no label of that name. Hidden alerts left over from earlier are
// passed over.
QLabel* alerta(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QStringLiteral("appAlert") && w->isVisible())
      return w->findChild<QLabel*>(QString::fromLatin1(nome));
  }
  return nullptr;
}

// Runs the picker over a real repository on a temporary SQLite file. The port refers to the sync
// service and the repository to the port, so the members are declared in that order and destroyed
// in reverse.
class ProductAutocompleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv(InitialPassword::kEnvVar, "senha-de-teste");
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath(QStringLiteral("pdv.db")));
    sync_ = std::make_unique<SyncService>(db_);
    port_ = std::make_unique<SyncOutboxPort>(*sync_);
    repo_ = std::make_unique<ProdutoRepository>(db_, *port_);
    ProdutoModel lanterna(QStringLiteral("1"), QStringLiteral("Aaa lanterna 7892"), 100, 1990);
    lanterna.codigoBarras = QStringLiteral("7891");
    ProdutoModel arroz(QStringLiteral("2"), QStringLiteral("Arroz Integral"), 100, 2490);
    arroz.codigoBarras = QStringLiteral("7892");
    ProdutoModel feijao(QStringLiteral("3"), QStringLiteral("Arroz Parboilizado"), 100, 1290);
    // The only product with a promotion and a fractional stock: 990 against a normal 1290
    // centavos, and 2.5 KG. The other two keep the model's default stock, which the rows show as
    // 0.
    feijao.unidade = QStringLiteral("KG");
    feijao.estoque = 2.5;
    feijao.precoPromocionalCentavos = 990;
    {
      const auto preparo = preparoDoTeste();
      // The braced list copies the three models, so the ids kept below are the ones the models
      // already had before the insert.
      for (const auto& p : {lanterna, arroz, feijao}) repo_->insert(p);
    }
    arrozId_ = arroz.id;
    lanternaId_ = lanterna.id;
  }
  void TearDown() override {
    // The window goes first because the picker inside it holds a plain pointer to the repository,
    // whose database is closed next. The column cache is then reset, as the next test opens
    // another file.
    janela_.reset();
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  // Shows the picker in a new window and gives it the focus. The adjustment runs after the
  // defaults, so it can override them. A second call destroys the previous window with its
  // children, so a picker returned earlier must not be used again.
  AppProductSearchAutocomplete* montar(std::function<void(AppProductSearchAutocomplete::Options&)> ajuste = {}) {
    janela_ = std::make_unique<QWidget>();
    janela_->resize(720, 520);
    auto* v = new QVBoxLayout(janela_.get());
    externo_ = new QLineEdit(janela_.get());
    AppProductSearchAutocomplete::Options o;
    o.hint = QStringLiteral("Buscar produto por descrição, código ou código de barras");
    o.onSelected = [this](const ProdutoModel& p) { escolhidos_.append(p); };
    o.externalController = externo_;
    if (ajuste) ajuste(o);
    auto* ac = new AppProductSearchAutocomplete(o, repo_.get(), janela_.get());
    v->addWidget(ac);
    v->addWidget(externo_);
    v->addStretch();
    janela_->show();
    janela_->activateWindow();
    // An EXPECT, since ASSERT cannot be used in a function that returns a value. The focus checks
    // need an active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(janela_.get()));
    ac->input()->setFocus();
    return ac;
  }

  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<SyncOutboxPort> port_;
  std::unique_ptr<ProdutoRepository> repo_;
  std::unique_ptr<QWidget> janela_;
  QLineEdit* externo_ = nullptr;
  QList<ProdutoModel> escolhidos_;
  QString arrozId_;
  QString lanternaId_;
};

TEST_F(ProductAutocompleteTest, TypingListsTheCatalogueAndArrowsWithEnterChooseOnceThenTheBoxEmpties) {
  auto* ac = montar();
  // Text in the outside field shows that a choice empties it too, along with the picker's own box.
  externo_->setText(QStringLiteral("algo"));
  ac->input()->setFocus();
  QTest::keyClicks(ac->input(), QStringLiteral("arroz"));
  ASSERT_TRUE(ac->overlay() && ac->overlay()->isVisible());
  ASSERT_EQ(ac->lista()->count(), 2);
  EXPECT_TRUE(ac->overlay()->findChild<QLabel*>() != nullptr);
  bool cabecalho = false;
  for (QLabel* l : ac->overlay()->findChildren<QLabel*>())
    cabecalho |= l->text() == QStringLiteral("2 produtos encontrados");
  EXPECT_TRUE(cabecalho);
  const QString arquivo = dir_.filePath(QStringLiteral("autocomplete.png"));
  EXPECT_TRUE(janela_->grab().save(arquivo));
  if (qEnvironmentVariableIsSet("BALCORA_SCREENSHOT_DIR"))
    janela_->grab().save(qEnvironmentVariable("BALCORA_SCREENSHOT_DIR") + QStringLiteral("/autocomplete.png"));

  // One Down leads to row 1, which means the first row was already current when the list opened.
  QTest::keyClick(ac->input(), Qt::Key_Down);
  EXPECT_EQ(ac->lista()->currentRow(), 1);
  QTest::keyClick(ac->input(), Qt::Key_Return);
  QTest::qWait(60);
  ASSERT_EQ(escolhidos_.size(), 1);
  EXPECT_EQ(escolhidos_[0].descricao, QStringLiteral("Arroz Parboilizado"));
  EXPECT_TRUE(ac->input()->text().isEmpty());
  EXPECT_TRUE(externo_->text().isEmpty());
  EXPECT_FALSE(ac->overlay()->isVisible());
  EXPECT_TRUE(ac->input()->hasFocus());
}

TEST_F(ProductAutocompleteTest, AScannedCodeWithEnterTakesItsExactProductAndTwoQuickEntersAddOne) {
  auto* ac = montar();
  // "Aaa lanterna 7892" comes first by description, the barcode belongs to the rice
  QTest::keyClicks(ac->input(), QStringLiteral("7892"));
  ASSERT_EQ(ac->lista()->count(), 2);
  QTest::keyClick(ac->input(), Qt::Key_Return);
  // The box is refilled with no pause after the first Enter, so the second one arrives as a quick
  // repeat. It must not add a second product.
  ac->input()->setText(QStringLiteral("7892"));
  QTest::keyClick(ac->input(), Qt::Key_Return);
  QTest::qWait(80);
  ASSERT_EQ(escolhidos_.size(), 1);
  EXPECT_EQ(escolhidos_[0].id, arrozId_);

  // with the list closed, Enter searches and takes the exact code
  QTest::qWait(260);
  // With signals blocked the box changes without the picker hearing of it. No list opens, and
  // Enter has to run the search itself.
  ac->input()->blockSignals(true);
  ac->input()->setText(QStringLiteral("7891"));
  ac->input()->blockSignals(false);
  QTest::keyClick(ac->input(), Qt::Key_Return);
  QTest::qWait(80);
  ASSERT_EQ(escolhidos_.size(), 2);
  EXPECT_EQ(escolhidos_[1].id, lanternaId_);
}

TEST_F(ProductAutocompleteTest, AnUnknownCodeWarnsAndEmptiesTheBox) {
  auto* ac = montar();
  QTest::keyClicks(ac->input(), QStringLiteral("xyz"));
  // The overlay may not exist before a first result is shown, so the pointer is tested before its
  // visibility.
  EXPECT_FALSE(ac->overlay() && ac->overlay()->isVisible());
  QTest::keyClick(ac->input(), Qt::Key_Return);
  QTest::qWait(80);
  EXPECT_TRUE(escolhidos_.isEmpty());
  ASSERT_NE(alerta("alertMessage"), nullptr);
  EXPECT_EQ(alerta("alertMessage")->text(), QStringLiteral("Produto não encontrado para \"xyz\""));
  EXPECT_TRUE(ac->input()->text().isEmpty());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::qWait(20);
}

TEST_F(ProductAutocompleteTest, RowsShowStockPriceAndPromotionAndOptionsHoldTheBox) {
  // Units are cut to whole numbers, 2.7 becoming 2, while kilograms keep two decimals with a
  // comma.
  EXPECT_EQ(AppProductSearchAutocomplete::textoEstoque(2.7, QStringLiteral("UN")), QStringLiteral("2"));
  EXPECT_EQ(AppProductSearchAutocomplete::textoEstoque(2.5, QStringLiteral("KG")), QStringLiteral("2,50"));

  auto* ac = montar([](auto& o) { o.clearAfterSelect = false; });
  QTest::keyClicks(ac->input(), QStringLiteral("arroz"));
  ASSERT_EQ(ac->lista()->count(), 2);
  QStringList textos;
  // Stays empty when no row reads "Estoque: 0", and then the colour check below fails as well.
  QString corEstoqueZero;
  for (QLabel* l : ac->lista()->findChildren<QLabel*>()) {
    textos << l->text();
    if (l->objectName() == QStringLiteral("autocompleteEstoque") && l->text() == QStringLiteral("Estoque: 0"))
      corEstoqueZero = l->styleSheet();
  }
  EXPECT_TRUE(textos.contains(QStringLiteral("PROMOÇÃO")));
  EXPECT_TRUE(textos.contains(QStringLiteral("Estoque: 2,50")));
  EXPECT_TRUE(textos.contains(QStringLiteral("Cód: 2 • 7892 • UN: UN • ")));
  EXPECT_TRUE(corEstoqueZero.contains(QColor::fromRgba(AppColors::kDanger).name())) << corEstoqueZero.toStdString();

  // Enter without any arrow takes the first row. As clearing is off, the box keeps the code and
  // description.
  QTest::keyClick(ac->input(), Qt::Key_Return);
  QTest::qWait(60);
  ASSERT_EQ(escolhidos_.size(), 1);
  EXPECT_EQ(ac->input()->text(), QStringLiteral("2 — Arroz Integral"));

  auto* desligado = montar([](auto& o) { o.enabled = false; });
  QTest::keyClicks(desligado->input(), QStringLiteral("arroz"));
  EXPECT_FALSE(desligado->overlay() && desligado->overlay()->isVisible());
}

}  // namespace
