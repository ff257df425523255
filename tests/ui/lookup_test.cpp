// The fiscal-code lookup over a real local catalogue: paging, search by keyboard, the
// cursor and the current entry, and a failing search that ends the paging quietly.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "widgets/lookup/app_lookup_field.h"
#include "widgets/lookup/catalogo_fiscal_lookup_source.h"

namespace {

// Checks the catalogue lookup from its query up to the keyboard. The fixture fills a temporary
// database with 120 numbered rows, one of them inactive, and shows a host window. The tests then
// query the repository directly, or open the search modal from a field and drive it with keys,
// clicks and the scroll bar. Loads finish through the event loop, so the tests poll for the
// expected row count before they read the cursor or the list. Codes are built from the row number:
// 77 gives 22000077, then "2200.00.77", and 100 gives "2200.01.00".
QString ncmCode(int i) {
  const QString d = QStringLiteral("%1").arg(22000000 + i, 8, 10, QLatin1Char('0'));
  return d.left(4) + QLatin1Char('.') + d.mid(4, 2) + QLatin1Char('.') + d.mid(6, 2);
}

class LookupTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs and unsets the variable.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv(InitialPassword::kEnvVar, "senha-de-teste");
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath(QStringLiteral("pdv.db")));
    ASSERT_TRUE(db_);
    // Whatever rows the database came with would upset the exact counts below, so the table starts
    // empty.
    db_->execute(QStringLiteral("DELETE FROM ncm"));
    for (int i = 0; i < 120; ++i) {
      // Row 77 carries a literal % and _ for the wildcard checks; row 5 is stored inactive, which
      // leaves 119 rows to be found.
      const QString desc =
          i == 77 ? QStringLiteral("Cerveja de malte 100% puro_malte") : QStringLiteral("Bebida %1").arg(i);
      db_->rawInsert(QStringLiteral("INSERT INTO ncm (codigo, descricao, ativo) VALUES (?, ?, ?)"),
                     {ncmCode(i), desc, i == 5 ? 0 : 1});
    }
    window_.resize(1000, 760);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  void TearDown() override { qunsetenv(InitialPassword::kEnvVar); }

  // Members are destroyed in reverse order: the window with its child widgets first, then this
  // reference to the database, and the directory holding its file last.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  QWidget window_;
};

}  // namespace

TEST_F(LookupTest, RepositorySearchesCodeWithOrWithoutDotsAndEscapesWildcards) {
  CatalogoFiscalRepository repo(db_);
  EXPECT_EQ(repo.buscar(CatalogoFiscal::ncm, QString(), 50, 0).size(), 50);
  EXPECT_EQ(repo.buscar(CatalogoFiscal::ncm, QString(), 50, 100).size(), 19) << "119 active entries";
  // The prefix fits rows 40 to 49, hence ten results; row 4 is "2200.00.04" and stays out. The
  // same digits without dots must find as many.
  const auto dotted = repo.buscar(CatalogoFiscal::ncm, QStringLiteral("2200.00.4"), 50, 0);
  const auto digits = repo.buscar(CatalogoFiscal::ncm, QStringLiteral("2200004"), 50, 0);
  ASSERT_EQ(dotted.size(), 10);
  EXPECT_EQ(digits.size(), 10);
  EXPECT_EQ(dotted.first().codigo, QStringLiteral("2200.00.40"));
  EXPECT_EQ(dotted.first().labelExibicao(), QStringLiteral("2200.00.40 — Bebida 40"));
  // As a live wildcard, % would also let in "Bebida 100" and the count would be 2.
  EXPECT_EQ(repo.buscar(CatalogoFiscal::ncm, QStringLiteral("100%"), 50, 0).size(), 1) << "% is a plain character";
  EXPECT_EQ(repo.buscar(CatalogoFiscal::ncm, QStringLiteral("o_m"), 50, 0).size(), 1) << "_ is a plain character";
  EXPECT_TRUE(repo.buscar(CatalogoFiscal::ncm, QStringLiteral("2200.00.05"), 50, 0).isEmpty()) << "inactive";
}

TEST_F(LookupTest, PagesAsTheListIsScrolledAndWalksByKeys) {
  std::optional<CatalogoItemModel> chosen;
  int changes = 0;
  AppLookupField::Options o;
  o.label = QStringLiteral("NCM");
  o.isRequired = true;
  o.source = std::make_shared<CatalogoFiscalLookupSource>(CatalogoFiscal::ncm, db_);
  o.modalTitle = QStringLiteral("Tabela NCM");
  o.searchHint = QStringLiteral("Buscar NCM por código ou descrição...");
  // The field belongs to window_ and outlives the locals captured here, so no choice may be made
  // after the body ends.
  o.onChanged = [&](std::optional<CatalogoItemModel> v) {
    chosen = v;
    ++changes;
  };
  auto* field = new AppLookupField(o, &window_);
  (new QVBoxLayout(&window_))->addWidget(field);
  EXPECT_EQ(field->shownText(), QStringLiteral("Clique para selecionar..."));
  EXPECT_FALSE(field->clearButton()->isVisible()) << "required and empty";

  QTest::mouseClick(field->box(), Qt::LeftButton);
  // The QPointer turns null when the modal is destroyed, which is what the later waits on !modal
  // rely on.
  QPointer<AppLookupModal> modal = window_.findChild<AppLookupModal*>();
  ASSERT_TRUE(modal);
  EXPECT_EQ(AppLookupModal::codeHeadingFor(QStringLiteral("Tabela NCM")), QStringLiteral("NCM"));
  QTRY_COMPARE(modal->itens().size(), 50);
  EXPECT_TRUE(modal->temMais());
  EXPECT_EQ(modal->footerText(), QStringLiteral("50 registros carregados"));
  EXPECT_TRUE(modal->searchInput()->hasFocus());

  QScrollBar* bar = modal->list()->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  // A polling check would pass at once on the 50 rows already there; the fixed wait gives an
  // unwanted load time to show up.
  QTest::qWait(50);
  EXPECT_EQ(modal->itens().size(), 50) << "not near the end yet";
  bar->setValue(bar->maximum() - 80);
  QTRY_COMPARE(modal->itens().size(), 100);
  // The maximum is read again because the 50 new rows have lengthened the range. The third page
  // brings rows 101 to 119 of the active ones.
  bar->setValue(bar->maximum());
  QTRY_COMPARE(modal->itens().size(), 119);
  EXPECT_FALSE(modal->temMais()) << "a page of 19 ends the paging";

  // the cursor walks without wrapping; Enter chooses, closes, then reports
  QLineEdit* search = modal->searchInput();
  // With the cursor on the first row, Up must leave it at 0 instead of jumping to the last of the
  // 119.
  QTest::keyClick(search, Qt::Key_Up);
  EXPECT_EQ(modal->indiceSelecionado(), 0);
  QTest::keyClick(search, Qt::Key_Down);
  QTest::keyClick(search, Qt::Key_Down);
  EXPECT_EQ(modal->indiceSelecionado(), 2);

  QTest::keyClicks(search, QStringLiteral("cerveja"));
  QTRY_COMPARE(modal->itens().size(), 1);
  // The cursor stood at 2 in the full list; a new result puts it back on the first row.
  EXPECT_EQ(modal->indiceSelecionado(), 0);
  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(search->text().isEmpty()) << "Escape first empties the search";
  // Emptying the search starts the paging afresh, with one page of 50 and not the 119 loaded
  // before.
  QTRY_COMPARE(modal->itens().size(), 50);

  QTest::keyClicks(search, QStringLiteral("2200.00.3"));
  QTRY_COMPARE(modal->itens().size(), 10);
  // The search leaves rows 30 to 39 with the cursor on 30, so one Down reaches "2200.00.31".
  QTest::keyClick(search, Qt::Key_Down);
  QTest::keyClick(search, Qt::Key_Return);
  QTRY_VERIFY(!modal);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->codigo, QStringLiteral("2200.00.31"));
  // Searching, walking and clearing the search report nothing; the one change is the Enter.
  EXPECT_EQ(changes, 1);
}

TEST_F(LookupTest, CurrentEntryGetsTheCursorAndEscapeClosesOnEmptySearch) {
  CatalogoFiscalRepository repo(db_);
  const CatalogoItemModel current = repo.buscar(CatalogoFiscal::ncm, QStringLiteral("2200.00.12"), 1, 0).first();
  CatalogoItemModel byCode;
  // An id that no row has, with a real code, forces the match to fall back on the code.
  byCode.id = 999999;
  byCode.codigo = current.codigo;
  auto source = std::make_shared<CatalogoFiscalLookupSource>(CatalogoFiscal::ncm, db_);

  for (const auto& value : {current, byCode}) {
    int changes = 0;
    AppLookupField field({QStringLiteral("NCM"),
                          false,
                          value,
                          {},
                          [&](auto) { ++changes; },
                          source,
                          QStringLiteral("Catálogo NCM"),
                          {},
                          {}},
                         &window_);
    EXPECT_EQ(field.shownText(), value.labelExibicao());
    QPointer<AppLookupModal> modal = field.abrirModalBusca();
    QTRY_COMPARE(modal->itens().size(), 50);
    // Rows 0 to 4 and 6 to 11 come before row 12, eleven in all, so its index is 11. It lies
    // within the first page, the one loaded here.
    EXPECT_EQ(modal->indiceSelecionado(), 11) << "matched by id, or else by code (entry 5 is inactive)";
    QTest::keyClick(modal->searchInput(), Qt::Key_Escape);
    QTRY_VERIFY(!modal);
    EXPECT_EQ(changes, 0);
  }

  // the clear button reports none, then calls onClear
  QStringList calls;
  AppLookupField optional(
      {QStringLiteral("CEST"),
       false,
       current,
       {},
       [&](std::optional<CatalogoItemModel> v) { calls << (v ? QStringLiteral("valor") : QStringLiteral("nenhum")); },
       source,
       QStringLiteral("CEST"),
       {},
       [&] { calls << QStringLiteral("onClear"); }},
      &window_);
  // A child created after its parent was shown stays hidden until shown itself, and isVisible()
  // would be false for its button too.
  optional.show();
  ASSERT_TRUE(optional.clearButton()->isVisible());
  QTest::mouseClick(optional.clearButton(), Qt::LeftButton);
  EXPECT_EQ(calls, QStringList({QStringLiteral("nenhum"), QStringLiteral("onClear")}));
}

TEST_F(LookupTest, FailingSearchStopsPagingQuietlyAndKeepsTheList) {
  auto source = std::make_shared<CatalogoFiscalLookupSource>(CatalogoFiscal::ncm, db_);
  AppLookupField field({QStringLiteral("NCM"), false, std::nullopt, {}, {}, source, QStringLiteral("NCM"), {}, {}},
                       &window_);
  QPointer<AppLookupModal> modal = field.abrirModalBusca();
  QTRY_COMPARE(modal->itens().size(), 50);
  const QString first = modal->itens().first().codigo;
  {
    // The guard lives just for this block, so it is gone before the next page is asked for. With
    // the table renamed, that query fails.
    const auto estrutura = estruturaDoTeste();
    db_->execute(QStringLiteral("ALTER TABLE ncm RENAME TO ncm_fora"));
  }
  QScrollBar* bar = modal->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  // The end of paging is the visible sign that the failed load is over, so the checks after it
  // wait for this.
  QTRY_VERIFY(!modal->temMais());
  EXPECT_FALSE(modal->carregando());
  EXPECT_EQ(modal->itens().size(), 50) << "what was loaded stays";
  EXPECT_EQ(modal->itens().first().codigo, first);
  EXPECT_TRUE(modal->isVisible()) << "no message, the modal stays";
  // The modal is dismissed before the table gets its name back.
  modal->reject();
  {
    const auto estrutura = estruturaDoTeste();
    db_->execute(QStringLiteral("ALTER TABLE ncm_fora RENAME TO ncm"));
  }
}

TEST(AppLookupModal, HelpLineAndHeadingFollowTheTitle) {
  struct Case {
    const char* title;
    const char* heading;
    const char* help;
  };
  // The word is sought in capitals: "ncm minúsculo" gets the general heading and help, just like a
  // title that names no known table.
  const Case cases[] = {
      {"Catálogo Oficial de CFOP", "CFOP", "Pesquise por código ou descrição para localizar a operação desejada."},
      {"Tabela CEST", "CEST", "Pesquise por código ou descrição para localizar o CEST desejado."},
      {"Origem da mercadoria", "CÓDIGO", "Pesquise por código ou descrição para localizar o item desejado."},
      {"ncm minúsculo", "CÓDIGO", "Pesquise por código ou descrição para localizar o item desejado."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppLookupModal::codeHeadingFor(QString::fromUtf8(c.title)), QString::fromUtf8(c.heading));
    EXPECT_EQ(AppLookupModal::helpLineFor(QString::fromUtf8(c.title)), QString::fromUtf8(c.help));
  }
}

// Typing on the box opens the catalogue; the letter that opened it and the ones typed right
// behind it, before the catalogue is the focused window, make its search, in order.
TEST_F(LookupTest, TypingOnTheBoxOpensTheCatalogueWithEveryLetterInItsSearch) {
  auto source = std::make_shared<CatalogoFiscalLookupSource>(CatalogoFiscal::ncm, db_);
  AppLookupField field({QStringLiteral("NCM"), false, {}, {}, {}, source, QStringLiteral("Catálogo NCM"), {}, {}},
                       &window_);
  field.show();
  window_.activateWindow();
  // A widget receives keyboard focus only in the active window, so activation is awaited before
  // the box is given the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  field.box()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field.box()->hasFocus(); }));
  for (const QChar c : QStringLiteral("cerveja malte")) {
    const Qt::Key k = c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(Qt::Key_A + (c.unicode() - 'a'));
    // Posting queues all 26 events, a press and a release for 13 characters, before any is
    // handled. Those behind the first are therefore still addressed to the box when the catalogue
    // opens. The queue takes ownership of each event, so they are not deleted here.
    QCoreApplication::postEvent(field.box(), new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, QString(c)));
    QCoreApplication::postEvent(field.box(), new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, QString(c)));
  }
  AppLookupModal* modal = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (modal = window_.findChild<AppLookupModal*>()) != nullptr; }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return modal->searchInput()->text() == QLatin1String("cerveja malte"); }, 3000))
      << modal->searchInput()->text().toStdString();
  // Deleted while the field that opened it and the source still exist.
  delete modal;
}
