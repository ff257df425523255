// The notifications page and the bell's panel over the real holder and file: rows and
// counters, the detail with its items, action and resolution, the filters, the date texts.
#include "screens/notificacoes/notificacoes_screen.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "models/usuario_model.h"
#include "providers/notificacao_provider.h"
#include "repositories/notificacao_repository.h"
#include "screens/notificacoes/notificacoes_apresentacao.h"
#include "screens/notificacoes/notificacoes_popover.h"
#include "screenshot.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

namespace {

// Shared by the inserted rows, the holder's context and the direct calls to the repository. The
// three must name the same company, or the page would be compared with rows it was not asked to
// list.
const QString kEmp = QStringLiteral("emp-1");

// Takes day, month, year, the reverse of QDate's own order: local(9, 3, 2026, 15, 0) is 9 March
// 2026 at 15:00. With no zone given, QDateTime reads it as local time.
QDateTime local(int d, int m, int y, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// The current moment is fixed and passed in, so the expected texts do not depend on the day the
// test runs. Both formatters get the same pair of dates and differ in what they drop: the panel
// leaves out "Hoje" and the year.
TEST(NotificacoesDatas, PageAndPanelWriteTheirOwnDates) {
  const QDateTime agora = local(9, 3, 2026, 15, 0);
  struct Caso {
    QDateTime quando;
    const char* pagina;
    const char* painel;
  };
  // "Ontem" goes by the calendar day. 8 March 09:05 is 29 h 55 min before 9 March 15:00, more than
  // a full day, and still reads as yesterday. The row from 2025 shows that the panel writes 05/03
  // with no year even when the year differs.
  const Caso casos[] = {
      {local(9, 3, 2026, 9, 5), "Hoje, 09:05", "09:05"},
      {local(8, 3, 2026, 9, 5), "Ontem, 09:05", "Ontem, 09:05"},
      {local(5, 3, 2025, 9, 5), "05/03/2025 09:05", "05/03, 09:05"},
      {local(10, 3, 2026, 9, 5), "10/03/2026 09:05", "10/03, 09:05"},  // a later day carries its date
      {local(28, 2, 2026, 23, 59), "28/02/2026 23:59", "28/02, 23:59"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(NotificacoesApresentacao::dataHoraPagina(c.quando, agora), QString::fromUtf8(c.pagina));
    EXPECT_EQ(NotificacoesApresentacao::dataHoraPopover(c.quando, agora), QString::fromUtf8(c.painel));
  }
}

// The clock and the repository are declared before the holder and the page that point at the
// clock, so they are destroyed after them. The temporary folder comes first and so goes last, once
// TearDown has closed the database file inside it.
class NotificacoesScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    admin_ = UsuarioModel(QStringLiteral("u1"), QStringLiteral("Ana"), QStringLiteral("ana"), {},
                          QStringLiteral("Administrador"), true);
    // The holder keeps working on the clock passed by address, which is why the time can be set
    // just after it is built. The sweep and the user resolver are left default-constructed.
    provider_ = std::make_unique<NotificacaoProvider>(std::make_shared<NotificacaoRepository>(),
                                                      NotificacaoProvider::Varredura{},
                                                      NotificacaoProvider::ResolverUsuario{}, &relogio_);
    relogio_.set(QDateTime::currentDateTimeUtc());
  }
  // The order follows who points at whom. Panels and the page hold a raw pointer to the holder, so
  // they go first; the holder follows; then the thread pool is drained so that no task of it is
  // still running when the database closes.
  void TearDown() override {
    // Finds panels a test left open, such as after a failed assertion. The list is returned by
    // value, so deleting a widget does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<NotificacoesPopover*>(w)) delete w;
    screen_.reset();
    provider_.reset();
    QThreadPool::globalInstance()->waitForDone();
    DatabaseHelper::instance().close();
  }

  // Stores one notification and gives back the repository's answer, which the tests use as its id.
  // The fixed fields matter later: the detail test reads the high priority as "Alta".
  QString inserir(NotificacaoCategoria c, const QString& titulo, const QDateTime& quando,
                  std::optional<QVariantMap> contexto = {}, std::optional<QString> rota = {}) {
    NotificacaoModel n;
    n.empresaId = kEmp;
    n.categoria = c;
    n.titulo = titulo;
    n.mensagem = QStringLiteral("Mensagem de ") + titulo;
    n.criadoEm = quando;
    n.atualizadoEm = quando;
    n.contexto = contexto;
    n.acaoRota = rota;
    n.prioridade = NotificacaoPrioridade::alta;
    n.origem = QStringLiteral("Controle de Estoque");
    {
      // Held in a local so that it lives through the write; it is released when the block ends,
      // after the returned value has been made.
      const auto preparo = preparoDoTeste();
      return repo_.inserirOuAtualizar(n);
    }
  }
  // The context is loaded asynchronously and reports through a callback. QTRY_VERIFY keeps the
  // event loop turning until the flag is set, so the tests go on with the rows already in the
  // holder.
  void sincronizar() {
    bool feito = false;
    provider_->sincronizarContexto(kEmp, std::nullopt, std::nullopt, admin_, [&] { feito = true; });
    QTRY_VERIFY(feito);
  }
  // Builds the page over the fixture's holder and clock, replacing a page opened before. The
  // reference returned is good until the next call or TearDown. With `inicial` given, the page
  // opens straight on that notification.
  NotificacoesScreen& abrir(std::optional<NotificacaoModel> inicial = {}) {
    NotificacoesScreen::Dependencies d;
    d.provider = provider_.get();
    d.onVoltar = [this] { ++voltas_; };
    d.onNavegar = [this](const QString& r) { rotas_ << r; };
    // Reads the fixture's list at the moment of the question instead of copying it, so a test can
    // grant a route while the page is already open.
    d.podeAcessar = [this](const QString& r) { return permitidas_.contains(r); };
    d.clock = &relogio_;
    screen_ = std::make_unique<NotificacoesScreen>(std::move(d), std::move(inicial));
    screen_->resize(1200, 760);
    screen_->show();
    return *screen_;
  }
  // Counts rows by what the user would see. isVisibleTo() skips the hidden ones without needing
  // `raiz` itself on screen, and the property test drops widgets of the same name that carry no
  // notification, since an unset property reads as a null variant.
  QList<QWidget*> linhas(QWidget* raiz, const char* nome) {
    QList<QWidget*> out;
    for (QWidget* w : raiz->findChildren<QWidget*>(QString::fromLatin1(nome)))
      if (w->isVisibleTo(raiz) && !w->property("notificacaoId").isNull()) out << w;
    return out;
  }
  // Gives an empty text when the label is missing or hidden, so a comparison in a test fails with
  // a readable difference instead of reading through a null pointer.
  QString rotulo(const char* nome) {
    auto* l = screen_->findChild<QLabel*>(QString::fromLatin1(nome));
    return l && l->isVisibleTo(screen_.get()) ? l->text() : QString();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // Clicks near the left edge at mid height. It returns void because the fatal ASSERT macros can
  // be used only in functions that do.
  static void clicar(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, w->height() / 2));
  }
  // Waits 20 ms more than the button's kGuardMs before the click, so presses made one after
  // another through this helper are spaced wider than that interval.
  static void pressionar(AppButton* b) {
    ASSERT_NE(b, nullptr);
    QTest::qWait(AppButton::kGuardMs + 20);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }

  QTemporaryDir dir_;
  ManualClock relogio_;
  UsuarioModel admin_;
  NotificacaoRepository repo_;
  std::unique_ptr<NotificacaoProvider> provider_;
  std::unique_ptr<NotificacoesScreen> screen_;
  int voltas_ = 0;
  QStringList rotas_;
  // Empty at the start, so the page is told that no route is allowed until a test adds one.
  QStringList permitidas_;
};

// Three rows, one of them already read, give the counters 3, 2 and 1. The filters are then applied
// and taken off in turn, and each count depends on those still in force from the step before.
TEST_F(NotificacoesScreenTest, TheListingShowsRowsChipsAndFiltersThroughTheHolder) {
  // The rows are stamped from the same clock the page reads, turned from UTC into local time.
  const QDateTime agora = relogio_.now().toLocalTime();
  inserir(NotificacaoCategoria::estoque, "Estoque baixo", agora.addSecs(-60));
  inserir(NotificacaoCategoria::fiscal, "NFC-e pendente", agora.addSecs(-120));
  const QString lida = inserir(NotificacaoCategoria::sistema, "Sincronização concluída", agora.addDays(-3));
  repo_.marcarComoLida(kEmp, lida, admin_.id);
  sincronizar();
  auto& s = abrir();
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 3);
  // The chips are numbered as the reading filter is: 0 for all, 1 for unread, 2 for read.
  // filtroLeitura() gives that same number back below.
  auto* chipTodas = s.findChild<QPushButton*>("notificacoesChip0");
  auto* chipNaoLidas = s.findChild<QPushButton*>("notificacoesChip1");
  ASSERT_NE(chipNaoLidas, nullptr);
  EXPECT_EQ(chipTodas->text(), QStringLiteral("Todas (3)"));
  EXPECT_EQ(chipNaoLidas->text(), QStringLiteral("Não lidas (2)"));
  EXPECT_EQ(s.findChild<QPushButton*>("notificacoesChip2")->text(), QStringLiteral("Lidas (1)"));
  EXPECT_TRUE(s.findChild<AppButton*>("notificacoesMarcarTodas")->isVisibleTo(&s));
  // unread rows carry the red dot
  EXPECT_EQ(s.findChildren<QLabel*>("notificacaoPonto").size(), 2);
  saveScreenshot(&s, QStringLiteral("notificacoes_listagem"));

  QTest::mouseClick(chipNaoLidas, Qt::LeftButton);
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 2);
  EXPECT_EQ(s.filtroLeitura(), 1);

  auto* cat = s.findChild<QComboBox*>("notificacoesCategoria");
  ASSERT_NE(cat, nullptr);
  // setCurrentIndex() alone does not raise activated(), which Qt keeps for a choice made by the
  // user, so the signal is sent by hand. The unread filter still holds: of the two unread rows,
  // one is fiscal.
  cat->setCurrentIndex(1);  // Fiscal
  emit cat->activated(1);
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 1);

  // Both filters go back to all before the search, so the single hit for "Sincron" comes from the
  // text alone.
  cat->setCurrentIndex(0);
  emit cat->activated(0);
  QTest::mouseClick(chipTodas, Qt::LeftButton);
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 3);
  auto* busca = s.findChild<AppSearchField*>("notificacoesBusca");
  QTest::keyClicks(busca->input(), QStringLiteral("Sincron"));
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 1);
  busca->clear();
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 3);
  busca->setText(QStringLiteral("nada assim"));
  // The empty notice is looked up again on each attempt and checked for null first, as it may not
  // exist until the list is empty.
  QTRY_VERIFY(s.findChild<QWidget*>("notificacoesVazio") != nullptr &&
              s.findChild<QWidget*>("notificacoesVazio")->isVisibleTo(&s));

  // all read: the chips say so at once and the header loses its action
  busca->clear();
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 3);
  pressionar(s.findChild<AppButton*>("notificacoesMarcarTodas"));
  QTRY_COMPARE(chipNaoLidas->text(), QStringLiteral("Não lidas (0)"));
  EXPECT_EQ(s.findChild<QPushButton*>("notificacoesChip2")->text(), QStringLiteral("Lidas (3)"));
  EXPECT_FALSE(s.findChild<AppButton*>("notificacoesMarcarTodas")->isVisibleTo(&s));
  // Asks the repository and not the page, which shows that the change went past the chips into
  // storage.
  EXPECT_EQ(repo_.contarNaoLidas(kEmp, {}, {}, admin_), 0);
}

TEST_F(NotificacoesScreenTest, TheDetailShowsItsItemsAndResolvesIntoTheFile) {
  // The quantities travel as text here. The map has no title for its block, which is what brings
  // up the default heading checked further down.
  const QVariantMap contexto{
      {QStringLiteral("itens"),
       QVariantList{QVariantMap{{QStringLiteral("descricao"), QStringLiteral("Água Mineral 500ml")},
                                {QStringLiteral("estoque_atual"), QStringLiteral("1")},
                                {QStringLiteral("estoque_minimo"), QStringLiteral("20")}}}}};
  const QString id = inserir(NotificacaoCategoria::estoque, "Estoque baixo", relogio_.now().toLocalTime(), contexto,
                             QStringLiteral("estoque"));
  sincronizar();
  auto& s = abrir();
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 1);
  clicar(linhas(&s, "notificacaoLinha").first());
  ASSERT_TRUE(s.emDetalhe());
  // Opening the detail is what marks the row as read: the holder's unread count goes from 1 to 0
  // with no other action.
  QTRY_COMPARE(provider_->naoLidas(), 0);
  // no title of its own: the block's default heading
  EXPECT_EQ(rotulo("notificacaoBlocoTitulo"), QStringLiteral("Itens relacionados"));
  EXPECT_EQ(rotulo("notificacaoInfoPrioridade"), QStringLiteral("Alta"));
  EXPECT_EQ(rotulo("notificacaoStatusBadge"), QStringLiteral("Pendente de resolução"));
  saveScreenshot(&s, QStringLiteral("notificacoes_detalhe"));

  // no right for the route: refused, nothing opened
  pressionar(s.findChild<AppButton*>("notificacaoAcao"));
  // Lets the event loop run for a moment, so a navigation that came late would be in the list
  // before it is checked for being empty.
  QTest::qWait(50);
  EXPECT_TRUE(rotas_.isEmpty());
  // Closes whatever window the refusal brought up, and asks the same of the page, itself a
  // top-level window. rotulo() still works afterwards because it judges visibility relative to the
  // page.
  for (QWidget* w : QApplication::topLevelWidgets()) w->close();

  pressionar(s.findChild<AppButton*>("notificacaoResolver"));
  QTRY_COMPARE(rotulo("notificacaoStatusBadge"), QStringLiteral("Resolvida"));
  EXPECT_EQ(
      db()->rawQuery(QStringLiteral("SELECT status_resolucao, resolvido_por FROM notificacoes WHERE id = ?"), {id})
          .first()
          .value("resolvido_por")
          .toString(),
      QStringLiteral("Usuário Manualmente"));
  EXPECT_EQ(s.findChild<AppButton*>("notificacaoResolver"), nullptr);

  // Granted on the open page: the same button that was refused above now sends the route.
  permitidas_ << QStringLiteral("estoque");
  pressionar(s.findChild<AppButton*>("notificacaoAcao"));
  QTRY_COMPARE(rotas_, QStringList{"estoque"});

  // back: the listing, not the previous screen; the listing's back leaves the page
  pressionar(s.findChild<QWidget*>("notificacaoDetalhe")->findChild<AppButton*>("headerBack"));
  QTRY_VERIFY(!s.emDetalhe());
  EXPECT_EQ(voltas_, 0);
  AppButton* sair = nullptr;
  // The listing and the detail each have a back button of this name, so the one shown at this
  // moment is picked.
  for (AppButton* b : s.findChildren<AppButton*>("headerBack"))
    if (b->isVisibleTo(&s)) sair = b;
  pressionar(sair);
  EXPECT_EQ(voltas_, 1);
}

// By keys, as the header's "Voltar ESC" says: Escape takes the detail back to the listing, and
// the listing out of the page.
TEST_F(NotificacoesScreenTest, EscapeLeavesTheDetailThenThePage) {
  inserir(NotificacaoCategoria::estoque, "Estoque baixo", relogio_.now().toLocalTime(), {}, QStringLiteral("estoque"));
  sincronizar();
  auto& s = abrir();
  // The keys below go to the widget with the focus, which needs an active window.
  s.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
  QTRY_COMPARE(linhas(&s, "notificacaoLinha").size(), 1);
  clicar(linhas(&s, "notificacaoLinha").first());
  ASSERT_TRUE(s.emDetalhe());
  const auto esc = [&s] {
    QTest::qWait(300);  // a new press for the screen's keys
    // The target is looked up at each press because leaving the detail can move the focus; with no
    // focus at all the key goes to the page.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s, Qt::Key_Escape);
  };
  esc();
  QTRY_VERIFY(!s.emDetalhe());
  EXPECT_EQ(voltas_, 0);
  esc();
  QTRY_COMPARE(voltas_, 1);
}

TEST_F(NotificacoesScreenTest, ThePanelListsTheSevenNewestAndOpensOneOnItsDetail) {
  // Built before the first synchronisation, so the holder has nothing to list: the empty notice is
  // there and the button to mark all as read is not even created.
  NotificacoesPopover vazio(provider_.get(), {}, {}, &relogio_);
  EXPECT_NE(vazio.findChild<QWidget*>("popoverVazio"), nullptr);
  EXPECT_EQ(vazio.findChild<QPushButton*>("popoverMarcarTodas"), nullptr);

  const QDateTime agora = relogio_.now().toLocalTime();
  // The stamps run from 8 minutes ago for "Aviso 0" to 1 minute ago for "Aviso 7". The eighth row
  // exists to be left out, since the panel stops at seven.
  for (int i = 0; i < 8; ++i)
    inserir(NotificacaoCategoria::sistema, QStringLiteral("Aviso %1").arg(i), agora.addSecs(-60 * (8 - i)));
  sincronizar();
  int verTodas = 0;
  QList<NotificacaoModel> abertas;
  // Made with new because the panel destroys itself once a row is opened, as the QPointer below
  // confirms.
  auto* painel = new NotificacoesPopover(
      provider_.get(), [&] { ++verTodas; }, [&](const NotificacaoModel& n) { abertas << n; }, &relogio_);
  painel->abrirSob(nullptr);
  QList<QWidget*> rows = linhas(painel, "popoverLinha");
  ASSERT_EQ(rows.size(), 7);
  EXPECT_EQ(painel->findChildren<QLabel*>("popoverPonto").size(), 7);
  saveScreenshot(painel, QStringLiteral("notificacoes_popover"));

  QTest::mouseClick(painel->findChild<QPushButton*>("popoverMarcarTodas"), Qt::LeftButton);
  QTRY_COMPARE(provider_->naoLidas(), 0);
  QTRY_VERIFY(painel->findChild<QPushButton*>("popoverMarcarTodas") == nullptr);
  EXPECT_TRUE(painel->findChildren<QLabel*>("popoverPonto").isEmpty());
  EXPECT_TRUE(painel->isVisible());

  QPointer<NotificacoesPopover> vivo(painel);
  // The rows are looked up again after the marking, because the panel may have redrawn them and
  // the earlier list could point at widgets that are gone.
  ASSERT_EQ(linhas(painel, "popoverLinha").size(), 7);
  clicar(linhas(painel, "popoverLinha").first());
  ASSERT_EQ(abertas.size(), 1);
  EXPECT_EQ(abertas.first().titulo, QStringLiteral("Aviso 7"));
  QTRY_VERIFY(vivo.isNull());
  // Opening a row must not also fire the callback for seeing them all.
  EXPECT_EQ(verTodas, 0);

  // the page opens on the chosen one and marks it read again
  auto& s = abrir(abertas.first());
  EXPECT_TRUE(s.emDetalhe());
  EXPECT_EQ(s.selecionada()->titulo, QStringLiteral("Aviso 7"));
}

// The bell's panel by the keys: Tab reaches its rows, drawn with the theme's ring, and Enter on one
// opens it as a click does.
TEST_F(NotificacoesScreenTest, ThePanelsRowsAreReachedRungAndOpenedByTheKeys) {
  // "Aviso 2" is the newest, one minute old, so it is the row that Tab should reach first.
  const QDateTime agora = relogio_.now().toLocalTime();
  for (int i = 0; i < 3; ++i)
    inserir(NotificacaoCategoria::sistema, QStringLiteral("Aviso %1").arg(i), agora.addSecs(-60 * (3 - i)));
  sincronizar();
  QList<NotificacaoModel> abertas;
  auto* painel = new NotificacoesPopover(
      provider_.get(), {}, [&](const NotificacaoModel& n) { abertas << n; }, &relogio_);
  QPointer<NotificacoesPopover> vivo(painel);
  painel->abrirSob(nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(painel));
  QWidget* linha = nullptr;
  // The focus is examined before each Tab, so a row focused from the start counts too. The key
  // goes to the focused widget when it lies inside the panel, otherwise to the panel itself; ten
  // rounds keep a panel with no reachable row from looping forever.
  for (int i = 0; i < 10 && !linha; ++i) {
    QWidget* foco = QApplication::focusWidget();
    if (foco && foco->objectName() == QLatin1String("popoverLinha")) {
      linha = foco;
      break;
    }
    QTest::keyClick(foco && painel->isAncestorOf(foco) ? foco : static_cast<QWidget*>(painel), Qt::Key_Tab);
  }
  ASSERT_NE(linha, nullptr) << "Tab never reached a row";
  QTest::qWait(10);
  // Searched among the direct children only, so that a ring belonging to something deeper in the
  // row does not count.
  auto* anel = linha->findChild<QWidget*>(QStringLiteral("appAnelDeFoco"), Qt::FindDirectChildrenOnly);
  EXPECT_TRUE(anel && anel->isVisible());
  QTest::keyClick(linha, Qt::Key_Return);
  QTRY_COMPARE(abertas.size(), 1);
  EXPECT_EQ(abertas.first().titulo, QStringLiteral("Aviso 2"));
  QTRY_VERIFY(vivo.isNull());
}

}  // namespace
