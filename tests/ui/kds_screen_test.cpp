// The kitchen display on a real file: cards of the pending items with their alert colours at
// the minutes of an injected clock, the sector filter, a delivery that takes the card away and
// a cancellation that needs a reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "screens/main_layout/module_registry.h"
#include "screens/restaurante/configuracoes/restaurante_configuracoes_screen.h"
#include "screens/restaurante/producao/kds_screen.h"
#include "screenshot.h"
#include "services/restaurante/restaurante_producao_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// Runs the kitchen screen over a temporary copy of a model database, with a clock that moves only
// when a test moves it. Orders go in through the same kind of repository the screen reads from, so
// a card shows up only after the screen has reloaded. Tests therefore wait for its recarregado
// signal, or poll, before they look at cards. Cards are found by object name and dynamic property
// and looked up anew after a reload, because a reload replaces the widgets. Outcomes are checked
// twice, on the widgets and in the item's row.
class KdsTela : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before any screen is built, since QSettings objects that already exist keep their old
    // path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    // The two-display test opens this same file a second time by its path, so the name here and
    // there must match.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    repo_ = std::make_shared<RestauranteRepository>(db_, outbox_, QStringLiteral("emp-kds"));
  }
  void TearDown() override {
    // The check comes first, while the connection is still open. Screens are locals of the test
    // bodies, so they are already destroyed by now.
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // an order with one item per (description, sector, seconds before the clock, notes)
  void pedido(const QList<std::tuple<QString, SetorProducao, int, QString>>& itens) {
    RestaurantePedidoModel p;
    p.id = UuidUtil::v7();
    p.status = StatusPedido::EM_PREPARO;
    QList<RestaurantePedidoItemModel> lista;
    for (const auto& [descricao, setor, segundos, obs] : itens) {
      // No production status is set on the item; the cancellation test reads RECEBIDO from an item
      // written this way.
      RestaurantePedidoItemModel i;
      i.id = UuidUtil::v7();
      i.pedidoId = p.id;
      i.produtoId = QStringLiteral("prod");
      i.codigoProduto = QStringLiteral("1");
      i.descricaoProduto = descricao;
      // A fraction on purpose: the first test expects the card to say "1x".
      i.quantidade = 1.5;
      i.setorProducao = setor;
      // Age is made by dating the item back from the injected clock: with 12:00:00 and 899 seconds
      // it is created at 11:45:01, whatever the real time is.
      i.criadoEm = relogio_.now().toLocalTime().addSecs(-segundos);
      // Left unset when empty, so the card gets no notes label at all.
      if (!obs.isEmpty()) i.observacoes = obs;
      lista << i;
    }
    {
      // Lives just for this write; the braces end it before the test goes on to the screen.
      const auto preparo = preparoDoTeste();
      repo_->lancarPedido(lista, p);
    }
  }
  std::unique_ptr<KdsScreen> abrir() {
    auto tela = std::make_unique<KdsScreen>(KdsScreen::Dependencias{repo_, &relogio_});
    tela->resize(1280, 800);
    tela->show();
    esperar(*tela);
    return tela;
  }
  static void esperar(KdsScreen& tela) {
    // A spy sees only what is emitted after it is built. This works after show() or a reload call
    // because the reload ends later, in the event loop, and not inside the call that started it.
    QSignalSpy spy(&tela, &KdsScreen::recarregado);
    EXPECT_TRUE(spy.wait(5000));
  }
  static QList<QFrame*> cartoes(QWidget* tela) {
    QList<QFrame*> out;
    for (QFrame* f : tela->findChildren<QFrame*>(QStringLiteral("cartaoKds")))
      if (!f->property("itemId").toString().isEmpty()) out << f;
    return out;
  }
  // Matches the end of the label because the quantity comes first, as in "1x Picanha". With two
  // items of the same description the first found wins; with none the result is null.
  static QFrame* cartaoDe(QWidget* tela, const QString& descricao) {
    for (QFrame* f : cartoes(tela))
      if (f->findChild<QLabel*>(QStringLiteral("descricaoKds"))->text().endsWith(descricao)) return f;
    return nullptr;
  }

  AppliedTheme theme_;
  // Declared ahead of db_ and repo_ so that it is destroyed after them: the directory goes only
  // once they have let go of the file.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste outbox_;
  // A fixed local noon kept as UTC; pedido() turns it back to local time when it dates the items.
  ManualClock relogio_{QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::LocalTime).toUTC()};
  std::shared_ptr<RestauranteRepository> repo_;
};

TEST_F(KdsTela, CardsTakeTheirAlertColourAtTheirWholeMinutes) {
  // Ages on either side of the limits: 899 s is one second short of 15 minutes and still reads 14m
  // in green, 900 s is 15m in amber, and 1500 s is 25m in red. Rounding to the nearest minute
  // would break the first case.
  pedido({{QStringLiteral("Picanha"), SetorProducao::COZINHA, 14 * 60 + 59, QStringLiteral("sem cebola")},
          {QStringLiteral("Feijoada"), SetorProducao::COZINHA, 15 * 60, QString()},
          {QStringLiteral("Caipirinha"), SetorProducao::BAR, 25 * 60, QString()}});
  auto tela = abrir();
  saveScreenshot(tela.get(), QStringLiteral("kds"));
  ASSERT_EQ(cartoes(tela.get()).size(), 3);
  struct Caso {
    const char* prato;
    const char* cor;
    const char* tempo;
  };
  for (const Caso& c :
       {Caso{"Picanha", "#16a34a", "14m"}, Caso{"Feijoada", "#f59e0b", "15m"}, Caso{"Caipirinha", "#ef4444", "25m"}}) {
    QFrame* f = cartaoDe(tela.get(), QString::fromLatin1(c.prato));
    ASSERT_NE(f, nullptr) << c.prato;
    EXPECT_EQ(f->property("corAlerta").toString(), QString::fromLatin1(c.cor)) << c.prato;
    EXPECT_TRUE(f->findChild<QLabel*>(QStringLiteral("tempoKds"))->text().endsWith(QString::fromLatin1(c.tempo)));
  }
  // 1.5 shown as 1; notes only where there are notes
  EXPECT_EQ(cartaoDe(tela.get(), "Picanha")->findChild<QLabel*>(QStringLiteral("descricaoKds"))->text(),
            QStringLiteral("1x Picanha"));
  EXPECT_NE(cartaoDe(tela.get(), "Picanha")->findChild<QLabel*>(QStringLiteral("obsKds")), nullptr);
  // findChild also finds hidden labels, so null means the label was never made, not merely hidden.
  EXPECT_EQ(cartaoDe(tela.get(), "Feijoada")->findChild<QLabel*>(QStringLiteral("obsKds")), nullptr);

  // Choosing a sector starts a new read, so the cards can be counted only after the wait.
  tela->escolherSetor(SetorProducao::BAR);
  esperar(*tela);
  EXPECT_EQ(tela->findChild<QLabel*>(QStringLiteral("tituloKds"))->text(), QStringLiteral("Painel de Produção — BAR"));
  ASSERT_EQ(cartoes(tela.get()).size(), 1);
  EXPECT_NE(cartaoDe(tela.get(), "Caipirinha"), nullptr);
}

TEST_F(KdsTela, DeliveringTakesTheCardAwayAndACancellationNeedsAReason) {
  pedido({{QStringLiteral("Pudim"), SetorProducao::CONFEITARIA, 60, QString()},
          {QStringLiteral("Salada"), SetorProducao::COZINHA, 120, QString()}});
  auto tela = abrir();
  // three presses: start, ready, deliver
  for (const char* rotulo : {"Iniciar", "Pronto", "Entregar"}) {
    // Looked up again on each turn, since the reload after the last press replaced the card and
    // its button.
    QFrame* f = cartaoDe(tela.get(), "Pudim");
    ASSERT_NE(f, nullptr) << rotulo;
    auto* b = f->findChild<AppButton*>(QStringLiteral("avancarKds"));
    EXPECT_EQ(b->label(), QString::fromLatin1(rotulo));
    // Built before the click so that the reload it causes cannot be missed.
    QSignalSpy spy(tela.get(), &KdsScreen::recarregado);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    ASSERT_TRUE(spy.wait(5000)) << rotulo;
  }
  EXPECT_EQ(cartaoDe(tela.get(), "Pudim"), nullptr);

  // The id is kept because the row is still queried after the card has gone.
  const QString salada = cartaoDe(tela.get(), "Salada")->property("itemId").toString();
  auto* x = cartaoDe(tela.get(), "Salada")->findChild<AppButton*>(QStringLiteral("cancelarItemKds"));
  QTest::mouseClick(x, Qt::LeftButton, {}, x->rect().center());
  // The click returns with the dialog already open, so the test can go on to fill it in.
  auto* dialogo = tela->findChild<QWidget*>(QStringLiteral("dialogoCancelarKds"));
  ASSERT_NE(dialogo, nullptr);
  auto* motivo = dialogo->findChild<AppTextField*>(QStringLiteral("motivoCancelamentoKds"));
  auto* confirmar = dialogo->findChild<AppButton*>(QStringLiteral("confirmarCancelamentoKds"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo));
  ASSERT_TRUE(dialogo->isVisible());
  // Spaces alone count as no reason: the dialog must stay open and the row keep its status.
  QTest::keyClicks(motivo->input(), QStringLiteral("   "));
  confirmar->click();  // the dialog's own button, as the other dialog tests press theirs
  EXPECT_TRUE(dialogo->isVisible());
  EXPECT_EQ(db_->rawQuery("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?", {salada})
                .value(0)
                .value("status_producao")
                .toString(),
            QStringLiteral("RECEBIDO"));
  motivo->input()->setText(QStringLiteral("Acabou a alface"));
  // The refused press above started that guard too, so without the wait the second click could be
  // dropped.
  QTest::qWait(AppButton::kGuardMs + 50);  // past the button's guard against a double press
  confirmar->click();
  // A function rather than a stored value, because QTRY_COMPARE evaluates it again on each try
  // until the write has landed.
  const auto status = [&] {
    return db_->rawQuery("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?", {salada})
        .value(0)
        .value("status_producao")
        .toString();
  };
  QTRY_COMPARE(status(), QStringLiteral("CANCELADO"));
  // The pudding was delivered and the salad is now cancelled, so nothing pending is left and the
  // empty notice checked below can appear.
  QTRY_VERIFY(cartoes(tela.get()).isEmpty());
  const DbRow r =
      db_->rawQuery("SELECT status_producao, motivo_cancelamento FROM restaurante_pedido_itens WHERE id = ?", {salada})
          .value(0);
  EXPECT_EQ(r.value("status_producao").toString(), QStringLiteral("CANCELADO"));
  EXPECT_EQ(r.value("motivo_cancelamento").toString(), QStringLiteral("Acabou a alface"));
  QTRY_VERIFY(tela->findChild<QLabel*>(QStringLiteral("kdsVazio")) != nullptr);
}

namespace {

// The text of the warning alert open now, closed on the way out; empty when none is open.
QString kdstAvisoAberto() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("appAlert")) {
      // The text is copied before accept(), as closing may destroy the dialog and its label.
      const QString t = d->findChild<QLabel*>(QStringLiteral("alertMessage"))->text();
      d->accept();
      return t;
    }
  return QString();
}

// A failed ASSERT returns from this helper only, not from the test that called it; the caller's
// own wait or assertion then has to stop the test.
void kdstPressionar(QFrame* cartao, const char* nome) {
  ASSERT_NE(cartao, nullptr) << nome;
  auto* b = cartao->findChild<AppButton*>(QString::fromLatin1(nome));
  ASSERT_NE(b, nullptr) << nome;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

}  // namespace

// Two displays over one file, each on its own connection: what one cancels or hands over, a
// stale card on the other can neither start again nor cancel; it says so and reads the panel anew.
TEST_F(KdsTela, AStaleCardOnAnotherDisplayNeverUndoesACancelOrADelivery) {
  pedido({{QStringLiteral("Risoto"), SetorProducao::COZINHA, 60, QString()},
          {QStringLiteral("Pudim"), SetorProducao::CONFEITARIA, 60, QString()}});
  // Both displays load before anything changes, so each starts with both cards.
  auto a = abrir();
  auto outraConexao = SqliteDatabase::open(dir_.filePath(QStringLiteral("pdv.db")));
  auto repoB = std::make_shared<RestauranteRepository>(outraConexao, outbox_, QStringLiteral("emp-kds"));
  KdsScreen b(KdsScreen::Dependencias{repoB, &relogio_});
  b.resize(1280, 800);
  b.show();
  esperar(b);
  const QString risoto = cartaoDe(a.get(), "Risoto")->property("itemId").toString();
  const QString pudim = cartaoDe(a.get(), "Pudim")->property("itemId").toString();
  // Reads through the first connection, so it sees what the second one has written to the file.
  const auto status = [&](const QString& id) {
    return db_->rawQuery("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?", {id})
        .value(0)
        .value("status_producao")
        .toString();
  };

  // B cancels the risotto; A still shows it waiting
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(repoB->atualizarStatusItemProducao(risoto, StatusProducaoItem::CANCELADO, QStringLiteral("Sem arroz")));
  }
  // Makes sure the card really is stale: had the first display already reloaded, the press below
  // would prove nothing.
  ASSERT_NE(cartaoDe(a.get(), "Risoto"), nullptr);
  {
    QSignalSpy lido(a.get(), &KdsScreen::recarregado);
    kdstPressionar(cartaoDe(a.get(), "Risoto"), "avancarKds");
    ASSERT_TRUE(lido.wait(5000));
  }
  EXPECT_EQ(status(risoto), QStringLiteral("CANCELADO"));
  // The alert names the state the item was found in, not the one the press asked for.
  EXPECT_TRUE(kdstAvisoAberto().contains(QStringLiteral("Cancelado")));
  EXPECT_EQ(cartaoDe(a.get(), "Risoto"), nullptr);

  // B hands the pudding over (as a paid account does); A's stale "x" cancels nothing
  for (int i = 0; i < 3; ++i) {
    QSignalSpy lido(&b, &KdsScreen::recarregado);
    kdstPressionar(cartaoDe(&b, "Pudim"), "avancarKds");
    ASSERT_TRUE(lido.wait(5000));
  }
  ASSERT_EQ(status(pudim), QStringLiteral("ENTREGUE"));
  // This card dates from the first display's last reload, when the pudding was still pending; the
  // three presses since then happened on the other display.
  kdstPressionar(cartaoDe(a.get(), "Pudim"), "cancelarItemKds");
  auto* dialogo = a->findChild<QWidget*>(QStringLiteral("dialogoCancelarKds"));
  ASSERT_NE(dialogo, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo));
  dialogo->findChild<AppTextField*>(QStringLiteral("motivoCancelamentoKds"))
      ->input()
      ->setText(QStringLiteral("Engano"));
  QSignalSpy lido(a.get(), &KdsScreen::recarregado);
  dialogo->findChild<AppButton*>(QStringLiteral("confirmarCancelamentoKds"))->click();
  ASSERT_TRUE(lido.wait(5000));
  EXPECT_EQ(status(pudim), QStringLiteral("ENTREGUE"));
  // The refused cancellation must leave no trace: neither the status nor the typed reason reaches
  // the row.
  EXPECT_TRUE(db_->rawQuery("SELECT motivo_cancelamento FROM restaurante_pedido_itens WHERE id = ?", {pudim})
                  .value(0)
                  .value("motivo_cancelamento")
                  .isNull());
  EXPECT_TRUE(kdstAvisoAberto().contains(QStringLiteral("Entregue")));
  EXPECT_TRUE(cartoes(a.get()).isEmpty());
}

// An order written by another terminal appears without a press, and the minutes move on.
TEST_F(KdsTela, ThePanelReadsItselfAgainAndTheMinutesMoveOn) {
  pedido({{QStringLiteral("Feijoada"), SetorProducao::COZINHA, 14 * 60, QString()}});
  // Built by hand instead of through abrir() to pass a third value, which the other tests leave at
  // its default.
  auto tela = std::make_unique<KdsScreen>(KdsScreen::Dependencias{repo_, &relogio_, 50});
  tela->resize(1280, 800);
  tela->show();
  esperar(*tela);
  ASSERT_EQ(cartoes(tela.get()).size(), 1);
  // QColor::name() gives lower-case "#16a34a", the same form the property holds.
  EXPECT_EQ(cartaoDe(tela.get(), "Feijoada")->property("corAlerta").toString(), QColor(0x16, 0xA3, 0x4A).name());
  pedido({{QStringLiteral("Caipirinha"), SetorProducao::BAR, 0, QString()}});
  // 14 minutes plus 2 makes 16, past the 15-minute limit, so the card must turn from green to
  // amber. Nothing here asks for a reload; the screen has to do it by itself.
  relogio_.advanceSecs(2 * 60);
  QTRY_VERIFY(cartaoDe(tela.get(), "Caipirinha") != nullptr);
  QTRY_COMPARE(cartaoDe(tela.get(), "Feijoada")->findChild<QLabel*>(QStringLiteral("tempoKds"))->text(),
               QStringLiteral("⏱ 16m"));
  EXPECT_EQ(cartaoDe(tela.get(), "Feijoada")->property("corAlerta").toString(), QColor(0xF5, 0x9E, 0x0B).name());
}

// The panel re-reads itself every few seconds: the keyboard stays on the chip or the card's button
// it stood on, and a card gone leaves it on the screen.
TEST_F(KdsTela, TheKeyboardKeepsItsPlaceThroughTheReReads) {
  pedido({{QStringLiteral("Feijoada"), SetorProducao::COZINHA, 60, QString()},
          {QStringLiteral("Caipirinha"), SetorProducao::BAR, 30, QString()}});
  auto tela = abrir();
  // QApplication::focusWidget() reports only the active window's focus, so the checks below need
  // this window active.
  tela->activateWindow();
  const auto botaoDe = [&](const char* descricao, const char* nome) -> QWidget* {
    QFrame* c = cartaoDe(tela.get(), QString::fromUtf8(descricao));
    return c ? c->findChild<QWidget*>(QString::fromLatin1(nome)) : nullptr;
  };
  const auto reler = [&] {
    tela->recarregar();
    esperar(*tela);
  };

  QWidget* antes = botaoDe("Caipirinha", "cancelarItemKds");
  ASSERT_NE(antes, nullptr);
  antes->setFocus();
  reler();
  // Since the old button is replaced, focus cannot simply stay where it was; the screen has to
  // give it to the new button of the same item.
  EXPECT_NE(botaoDe("Caipirinha", "cancelarItemKds"), antes) << "the card is drawn anew";
  QTRY_COMPARE(QApplication::focusWidget(), botaoDe("Caipirinha", "cancelarItemKds"));

  // Enter on "Iniciar" moves the item on and the keyboard stays on that card's next step
  botaoDe("Feijoada", "avancarKds")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_COMPARE(qobject_cast<AppButton*>(botaoDe("Feijoada", "avancarKds"))->label(), QStringLiteral("Pronto"));
  QTRY_COMPARE(QApplication::focusWidget(), botaoDe("Feijoada", "avancarKds"));

  auto* chip = tela->findChild<QWidget*>(QStringLiteral("chip_Bar"));
  ASSERT_NE(chip, nullptr);
  chip->setFocus();
  reler();
  QTRY_COMPARE(QApplication::focusWidget(), tela->findChild<QWidget*>(QStringLiteral("chip_Bar")));

  // the card under the keyboard cancelled elsewhere: the keys stay on the display
  botaoDe("Caipirinha", "avancarKds")->setFocus();
  // Cancelled through the service, behind the screen's back. The last argument is the state the
  // item is in: its card was never moved on.
  RestauranteProducaoService(*repo_).cancelarItem(cartaoDe(tela.get(), "Caipirinha")->property("itemId").toString(),
                                                  QStringLiteral("Cliente desistiu"), StatusProducaoItem::RECEBIDO);
  reler();
  EXPECT_EQ(cartaoDe(tela.get(), "Caipirinha"), nullptr);
  // Lets any focus change still queued take place first; the focus must end on the screen itself,
  // not on a neighbouring card's button.
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tela.get()));
}

TEST_F(KdsTela, TheRegistryOpensTheRestaurantScreens) {
  for (const auto& [modulo, nome] :
       {std::pair{"rest_cozinha", "kdsScreen"}, {"rest_configuracoes", "restauranteConfiguracoesScreen"}}) {
    // Made with no parent, so the unique_ptr owns the widget and destroys it at the end of the
    // turn.
    std::unique_ptr<QWidget> w(ModuleRegistry::factoryOf(QString::fromLatin1(modulo))(nullptr, {}));
    ASSERT_NE(w, nullptr) << modulo;
    EXPECT_EQ(w->objectName(), QString::fromLatin1(nome)) << modulo;
    // each loads off the UI thread: its load ends before the file is closed
    if (auto* k = qobject_cast<KdsScreen*>(w.get())) {
      // The widget is never shown, so the load awaited here starts without show(), unlike in the
      // tests above where the wait follows it.
      QSignalSpy spy(k, &KdsScreen::recarregado);
      EXPECT_TRUE(spy.wait(5000));
    }
    if (auto* c = qobject_cast<RestauranteConfiguracoesScreen*>(w.get())) {
      QSignalSpy spy(c, &RestauranteConfiguracoesScreen::carregado);
      EXPECT_TRUE(spy.wait(5000));
    }
  }
}

}  // namespace
