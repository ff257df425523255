// The service screen left with a line not sent to the kitchen, by each way out of the main
// layout (the menu, "Sair do sistema", the change of company) and by the window's close: the
// question comes; sending writes the order, discarding drops the line, cancelling stays.
#include "core/database/database_helper.h"
#include "engine_window.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/shell/pdv_app.h"
#include "services/session/session_manager_service.h"
#include "shell2_fixture.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Sets up a database where the pudim is the one active product, and holds the steps both tests
// share: adding a line that is not sent, finding the question and answering it.
class RestauranteSaida : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // QSettings takes this path only for objects created after the call, so it comes before any
    // screen is built. Where native settings are files, preferences then stay in the temporary
    // directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    const auto preparo = preparoDoTeste();
    auto db = DatabaseHelper::instance().database();
    // With every other product switched off, the row the tests look for does not depend on what
    // the model database holds.
    db->rawUpdate(QStringLiteral("UPDATE produtos SET ativo = 0"), {});
    db->insert(QStringLiteral("produtos"), {{"id", "p-pudim"},
                                            {"codigo_interno", "5001"},
                                            {"descricao", "Pudim de Leite"},
                                            {"preco_venda_centavos", 1200},
                                            {"estoque", 5},
                                            {"unidade", "UN"},
                                            {"ativo", 1},
                                            {"criado_em", "2026-12-01T08:00:00.000Z"},
                                            {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  }
  void TearDown() override {
    // Runs the event loop briefly so that deletions and calls still queued find the database open.
    QTest::qWait(20);
    DatabaseHelper::instance().close();
  }

  // Counts the order lines written for the pudim; -1 stands for a query without a value. The tests
  // compare the count before and after, because the database is kept through all passes of a test
  // and the count grows with each order sent.
  static qint64 pedidosDoPudim() {
    return DatabaseHelper::instance()
        .database()
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE produto_id = 'p-pudim'"))
        .value_or(-1);
  }

  // the screen loaded with a table chosen and one line of pudim not sent
  static bool comLinhaPendente(MapaMesasScreen* mapa) {
    // The helper picks no table itself: it waits until the screen has loaded and reports one as
    // selected.
    if (!waitUntil([&] { return !mapa->carregando() && mapa->mesaSelecionada(); })) return false;
    QToolButton* mais = nullptr;
    // The rows are looked up again on every try, since they may not exist yet when the table is
    // first selected.
    if (!waitUntil([&] {
          for (QWidget* linha : mapa->findChildren<QWidget*>(QStringLiteral("linhaProduto")))
            if (linha->property("produtoId").toString() == QLatin1String("p-pudim"))
              mais = linha->findChild<QToolButton*>(QStringLiteral("adicionarProduto"));
          return mais != nullptr;
        }))
      return false;
    mais->click();
    // Read straight after the click with no wait, so the line must be counted before click()
    // returns.
    return mapa->pendentesNaoEnviados() == 1;
  }

  // Only a visible dialog counts: one already answered may still exist for a moment and must not
  // be taken for a new question.
  static QWidget* pergunta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("dialogoSaidaComPendentes") && w->isVisible()) return w;
    return nullptr;
  }

  // Waits up to five seconds for the question and clicks the button with the given object name. It
  // returns false when the question never comes or lacks that button, so the caller's ASSERT stops
  // the test there.
  static bool responder(const char* botao) {
    QWidget* p = nullptr;
    if (!waitUntil([&] { return (p = pergunta()) != nullptr; }, 5000)) return false;
    auto* b = p->findChild<AppButton*>(QString::fromLatin1(botao));
    if (!b) return false;
    b->click();
    return true;
  }

  QTemporaryDir dir_;
};

}  // namespace

TEST_F(RestauranteSaida, EveryWayOutOfTheLayoutAsksAboutTheLineNotSent) {
  // A way out is a pair: sair starts it and saiu tells whether it went through. After a cancel
  // saiu must be false, so it looks at the result of leaving, not at the question.
  struct Saida {
    const char* nome;
    std::function<void(Shell2Fixture&)> sair;
    std::function<bool(Shell2Fixture&)> saiu;
  };
  const Saida saidas[] = {
      {"menu", [](Shell2Fixture& f) { f.layout->navegarPara(QStringLiteral("dashboard")); },
       [](Shell2Fixture& f) { return f.layout && f.layout->itemSelecionado() == QLatin1String("dashboard"); }},
      {"sair do sistema",
       [](Shell2Fixture& f) {
         // More than one widget may bear this name, so only those on display are clicked.
         for (QWidget* w : f.layout->findChildren<QWidget*>(QStringLiteral("sidebarSair")))
           if (w->isVisible()) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
       },
       [](Shell2Fixture& f) { return f.dialogo(QStringLiteral("TrocarUsuarioDialog")) != nullptr; }},
      {"troca de empresa",
       [](Shell2Fixture& f) {
         // The action is found by its data, which does not depend on the text shown in the menu.
         for (QAction* a : f.layout->findChildren<QAction*>())
           if (a->data().toString() == QLatin1String("trocar_empresa")) a->trigger();
         // This way has a step of its own before the question: a window with a "Continuar" button.
         // If none shows up, nothing is clicked and the test fails later, when the question does
         // not come.
         QPushButton* continuar = nullptr;
         (void)waitUntil(
             [&] {
               for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->isVisible())
                   for (QPushButton* b : w->findChildren<QPushButton*>())
                     if (b->text() == QLatin1String("Continuar")) continuar = b;
               return continuar != nullptr;
             },
             5000);
         if (continuar) continuar->click();
       },
       [](Shell2Fixture& f) { return qobject_cast<LoginScreen*>(f.nav->top()) != nullptr; }},
  };
  struct Resposta {
    const char* botao;
    bool sai;
    int pedidos;
  };
  // sai says whether the answer lets the user go, pedidos how many order lines it writes. With
  // three ways out and three answers the loops make nine passes.
  const Resposta respostas[] = {{"saidaCancelar", false, 0}, {"saidaDescartar", true, 0}, {"saidaEnviar", true, 1}};
  for (const Saida& s : saidas) {
    for (const Resposta& r : respostas) {
      SCOPED_TRACE(std::string(s.nome) + " / " + r.botao);
      // Taken anew in each pass. After "menu / saidaEnviar" the count has gone from 0 to 1, so the
      // next pass, a cancel, starts at 1, ends at 1 and yields the expected 0.
      const qint64 antes = pedidosDoPudim();
      Shell2Fixture f(1366);
      f.liberarTudo();
      f.layout->navegarPara(QStringLiteral("rest_atendimento"));
      // Leaving may delete the screen, so it is held by a pointer that turns null and is tested
      // before use.
      QPointer<MapaMesasScreen> mapa = qobject_cast<MapaMesasScreen*>(f.layout->telaAtual());
      ASSERT_TRUE(mapa);
      ASSERT_TRUE(comLinhaPendente(mapa));
      // a logout the administration requests waits for it, as for a sale under way
      EXPECT_TRUE(SessionManagerService::instance().isOperacaoCriticaEmAndamento());

      // This call must return with the question still open, because the answer is given by the
      // next line on the same thread. A dialog that blocked here would never be answered.
      s.sair(f);
      ASSERT_TRUE(responder(r.botao));
      if (r.sai) {
        // The limit is longer than for the question, as sending has to write the order before the
        // way out goes on.
        ASSERT_TRUE(waitUntil([&] { return s.saiu(f); }, 10000));
      } else {
        // Nothing announces that a cancelled exit stays put, so a fixed wait gives a wrong exit
        // time to happen before the checks.
        QTest::qWait(100);
        EXPECT_FALSE(s.saiu(f));
        ASSERT_TRUE(mapa);
        EXPECT_EQ(f.layout->telaAtual(), mapa.data());
        EXPECT_EQ(mapa->pendentesNaoEnviados(), 1);
      }
      EXPECT_EQ(pedidosDoPudim() - antes, r.pedidos);
      // After an exit the screen may be gone, and then there is no count to read. If it is still
      // there, nothing may be pending on it.
      if (mapa) EXPECT_EQ(mapa->pendentesNaoEnviados(), r.sai ? 0 : 1);
      // The critical operation must end with the exit and go on after a cancel, since the line is
      // still waiting then.
      if (f.layout) EXPECT_EQ(SessionManagerService::instance().isOperacaoCriticaEmAndamento(), !r.sai);
    }
  }
}

// The window's close: cancelling keeps the window and a second close asks again; the
// answer that lets go closes it, the line sent or dropped.
TEST_F(RestauranteSaida, TheWindowsCloseAsksAboutTheLineNotSent) {
  // Cancelling is no row of its own: each pass first cancels one close and then answers a second
  // with the button named here.
  for (const auto& [botao, pedidos] : {std::pair{"saidaDescartar", 0}, std::pair{"saidaEnviar", 1}}) {
    SCOPED_TRACE(botao);
    const qint64 antes = pedidosDoPudim();
    EngineWindow window;
    window.create(QStringLiteral("t"), QPoint(0, 0), QSize(1366, 768));
    registerHostPlugins(window);
    PDVApp::Options o;
    int instalacoes = 0;
    // Counts how often the close gets as far as the install step. done(false) reports that nothing
    // was installed, which lets the window go on closing.
    o.instalarAoFechar = [&instalacoes](std::function<void(bool)> done) {
      ++instalacoes;
      done(false);
    };
    auto* app = new PDVApp(&window, o);
    app->start();
    window.setPreventClose(true);
    window.show();
    ASSERT_NE(app->navigator(), nullptr);
    auto* mapa = new MapaMesasScreen(MapaMesasScreen::Dependencias{});
    // The screen goes straight onto the navigator with no main layout around it, so the question
    // has to come from the window's close alone.
    app->navigator()->push(mapa, QStringLiteral("/atendimento"));
    ASSERT_TRUE(comLinhaPendente(mapa));

    window.close();
    ASSERT_TRUE(responder("saidaCancelar"));
    QTest::qWait(100);
    EXPECT_TRUE(window.isVisible());
    // The question comes before the install step: after a cancel the hook must not have run at
    // all.
    EXPECT_EQ(instalacoes, 0);
    EXPECT_EQ(mapa->pendentesNaoEnviados(), 1);

    window.close();
    ASSERT_TRUE(responder(botao));
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }, 10000));
    // One call for two closes: the cancelled one stopped before the hook, the answered one passed
    // through it once.
    EXPECT_EQ(instalacoes, 1);
    EXPECT_EQ(pedidosDoPudim() - antes, pedidos);
  }
}
