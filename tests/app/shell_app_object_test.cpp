#include "core/constants/app_colors.h"
#include "core/navigation/app_navigator.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_theme.h"
#include "engine_window.h"
#include "providers/app_state_holder.h"
#include "providers/app_state_registry.h"
#include "providers/shell_holder_roles.h"
#include "providers/sugestao_compra_provider.h"
#include "providers/sync_holder.h"
#include "screens/login/login_screen.h"
#include "screens/shell/banco_indisponivel_screen.h"
#include "screens/shell/pdv_app.h"
#include "services/session/session_manager_service.h"
#include "services/sync_service/sync_service.h"
#include "services/update/system_update_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>

namespace {

// Stand-ins for holders whose features have not landed: they only record what the
// application object hands them.
class LojasDeTeste : public AppStateHolder, public FonteDeLoja {
 public:
  std::optional<QString> filialAtualId() const override { return atual; }
  // Answers at once, so nothing has to wait for a load; the current store stays unset until trocar
  // is called.
  void carregarLojas(const Carga&, std::function<void()> done) override { done(); }
  // Emits even when the id is the same as before. The follower test needs this to see that the
  // registry passes on repeated ids too.
  void trocar(std::optional<QString> id) {
    atual = std::move(id);
    emit changed();
  }
  std::optional<QString> atual;
};

// Keeps the ids in the order received, empty ones included. A list with one empty entry means
// "told that there is no store", while an empty list means "never told anything".
class SeguidorDeTeste : public AppStateHolder, public SeguidorDeLoja {
 public:
  void atualizarFilial(const std::optional<QString>& id) override { recebidos.append(id); }
  QList<std::optional<QString>> recebidos;
};

// Settings in which only the primary colour and the font scale can change; the other values are
// constants, so a difference between two themes comes from those two.
class AparenciaDeTeste : public AppStateHolder, public AparenciaConfigurada {
 public:
  QColor corPrimaria() const override { return primaria; }
  QColor corSecundaria() const override { return QColor(0x64, 0x74, 0x8B); }
  QColor corFundo() const override { return QColor(0xF8, 0xFA, 0xFC); }
  QColor corCard() const override { return Qt::white; }
  QColor corErro() const override { return QColor(0xEF, 0x44, 0x44); }
  QString fonteFamilia() const override { return QStringLiteral("Segoe UI"); }
  int borderValue() const override { return 8; }
  double fatorEscalaFonte() const override { return escala; }
  // Both fields are set before the single signal, so a listener that reads them in its slot sees
  // the new pair and not a mix.
  void mudar(QColor c, double e) {
    primaria = c;
    escala = e;
    emit changed();
  }
  QColor primaria{0x25, 0x63, 0xEB};
  double escala = 1.0;
};

int idx(HolderId id) { return static_cast<int>(id); }

}  // namespace

TEST(ShellAppObject, TwentySixHoldersInOrderAbsentOnesReadAsNothing) {
  // No factories are passed, so the registry uses its own and the real holders are the ones
  // examined. The tests below hand over an array instead.
  AppStateRegistry registry(nullptr);
  EXPECT_STREQ(AppStateRegistry::nome(HolderId::syncService), "SyncService");
  EXPECT_STREQ(AppStateRegistry::nome(HolderId::pdv), "PDVProvider");
  EXPECT_STREQ(AppStateRegistry::nome(HolderId::systemUpdate), "SystemUpdateService");
  int seguidores = 0;
  // The bool adds 0 or 1, so the sum is the number of holder ids that follow the selected store.
  for (int i = 0; i < kHolderCount; ++i) seguidores += AppStateRegistry::segueLoja(static_cast<HolderId>(i));
  EXPECT_EQ(seguidores, 7);
  // the update service is the process-wide instance, not owned; the sync holder follows the process-wide service
  EXPECT_EQ(registry.get(HolderId::systemUpdate), &SystemUpdateService::instance());
  EXPECT_EQ(SystemUpdateService::instance().parent(), nullptr);
  ASSERT_NE(registry.as<SyncHolder>(HolderId::syncService), nullptr);  // the holder over the process-wide service
  EXPECT_EQ(&registry.as<SyncHolder>(HolderId::syncService)->service(), &SyncService::instance());
  EXPECT_EQ(SyncService::instance().parent(), nullptr);
  EXPECT_NE(registry.as<SincronizacaoCompleta>(HolderId::syncService), nullptr);
  // the sessions (and through them the connected-users monitor) follow the synchronisation's view
  // of the server: asked, the hook reads the service's status
  ASSERT_TRUE(SessionManagerService::instance().sincronizacaoOffline);
  // Both sides are read at this moment, so the check holds whether the service is offline or not.
  EXPECT_EQ(SessionManagerService::instance().sincronizacaoOffline(),
            SyncService::instance().status() == SyncStatusState::offline);
  EXPECT_NE(registry.get(HolderId::usuario), nullptr);                                // the users feature has landed
  EXPECT_NE(registry.as<CarrinhoPdv>(HolderId::pdv), nullptr);                        // the counter's cart has landed
  EXPECT_NE(registry.as<GaranteFormasPagamento>(HolderId::formaPagamento), nullptr);  // and the payment methods
  // purchasing has landed: the supplier list answers the first access's reload
  EXPECT_NE(registry.as<CarregaFornecedores>(HolderId::fornecedor), nullptr);
  EXPECT_TRUE(registry.hasFactory(HolderId::compra));
  EXPECT_NE(registry.get(HolderId::compra), nullptr);
  // and the purchase suggestion, its start-up load over
  ASSERT_NE(registry.as<SugestaoCompraProvider>(HolderId::sugestaoCompra), nullptr);
  EXPECT_FALSE(registry.as<SugestaoCompraProvider>(HolderId::sugestaoCompra)->isLoading());
  // and so have the finance holders
  EXPECT_NE(registry.as<CarregaFinanceiro>(HolderId::financeiro), nullptr);
  EXPECT_NE(registry.as<CarregaLivroCaixa>(HolderId::livroCaixa), nullptr);
}

TEST(ShellAppObject, HoldersAreCreatedOnFirstReadAndFollowTheStore) {
  std::array<AppStateRegistry::Factory, kHolderCount> f{};
  int criacoesCaixa = 0;
  f[idx(HolderId::filial)] = [](QObject* p) -> QObject* {
    auto* l = new LojasDeTeste;
    l->setParent(p);
    return l;
  };
  // The counter is captured by reference and this factory is copied to two more slots below, so it
  // counts creations in all three. The check for a single creation is therefore made before the
  // other two holders are read.
  f[idx(HolderId::caixa)] = [&](QObject* p) -> QObject* {
    ++criacoesCaixa;
    auto* s = new SeguidorDeTeste;
    s->setParent(p);
    return s;
  };
  f[idx(HolderId::produto)] = f[idx(HolderId::caixa)];
  f[idx(HolderId::cliente)] = f[idx(HolderId::caixa)];  // does not follow the store
  AppStateRegistry registry(f, nullptr);

  // Unlike as(), existing() only looks: it gives null for a holder that has not been read yet and
  // does not create it.
  EXPECT_EQ(registry.existing(HolderId::caixa), nullptr);
  auto* caixa = registry.as<SeguidorDeTeste>(HolderId::caixa);
  ASSERT_NE(caixa, nullptr);
  EXPECT_EQ(registry.as<SeguidorDeTeste>(HolderId::caixa), caixa);
  EXPECT_EQ(criacoesCaixa, 1);
  // no store selected: the follower gets nothing at creation
  ASSERT_EQ(caixa->recebidos.size(), 1);
  EXPECT_FALSE(caixa->recebidos[0].has_value());

  auto* lojas = registry.as<LojasDeTeste>(HolderId::filial);
  lojas->trocar(QStringLiteral("loja-1"));
  lojas->trocar(QStringLiteral("loja-1"));  // passed on also when unchanged
  EXPECT_EQ(caixa->recebidos,
            (QList<std::optional<QString>>{std::nullopt, QStringLiteral("loja-1"), QStringLiteral("loja-1")}));

  // created later: gets the current id at creation
  auto* produto = registry.as<SeguidorDeTeste>(HolderId::produto);
  // Only one entry: the two earlier changes are not replayed, the holder just gets the id that is
  // current when it is created.
  EXPECT_EQ(produto->recebidos, (QList<std::optional<QString>>{QStringLiteral("loja-1")}));
  // This holder is of the same follower class as the other two, yet it is told nothing. Its
  // HolderId decides whether it follows the store, not the interface it implements.
  auto* cliente = registry.as<SeguidorDeTeste>(HolderId::cliente);
  lojas->trocar(std::nullopt);
  EXPECT_TRUE(cliente->recebidos.isEmpty());
  EXPECT_EQ(produto->recebidos.last(), std::nullopt);
}

TEST(ShellAppObject, ASettingsChangeRebuildsTheThemeAndKeepsTheNavigator) {
  EngineWindow window;
  window.create(QStringLiteral("t"), QPoint(0, 0), QSize(1100, 760));
  registerHostPlugins(window);
  AparenciaDeTeste* aparencia = nullptr;
  std::array<AppStateRegistry::Factory, kHolderCount> f{};
  f[idx(HolderId::configuracao)] = [&](QObject* p) -> QObject* {
    aparencia = new AparenciaDeTeste;
    aparencia->setParent(p);
    return aparencia;
  };
  PDVApp::Options o;
  o.fabricas = f;
  auto* app = new PDVApp(&window, o);
  app->start();
  // The pointer is filled by the factory above, which runs when start() brings the application to
  // read its settings.
  ASSERT_NE(aparencia, nullptr);
  AppNavigatorView* nav = app->navigator();
  // The navigator and its top screen are kept as pointers, so that the comparisons after the
  // change prove they are the same objects and were not built anew.
  QWidget* login = nav->top();
  EXPECT_EQ(AppColors::primary(), QColor(0x25, 0x63, 0xEB));

  aparencia->mudar(QColor(0x16, 0xA3, 0x4A), 1.25);
  EXPECT_EQ(AppColors::primary(), QColor(0x16, 0xA3, 0x4A));
  EXPECT_EQ(QApplication::font().pixelSize(), qRound(AppTheme::kBaseFontPx * 1.25));
  EXPECT_EQ(app->navigator(), nav);
  EXPECT_EQ(nav->top(), login);

  // Goes back to the starting blue and to scale 1, since the colours and the font outlive this
  // window.
  aparencia->mudar(QColor(0x25, 0x63, 0xEB), 1.0);
  window.setPreventClose(false);
}

// The start-up's open runs while the application applies its theme: it is joined after the theme
// and before any screen is built, and its answer picks the first screen.
TEST(ShellAppObject, TheStartUpsOpenIsJoinedAfterTheThemeAndItsAnswerPicksTheFirstScreen) {
  // A violet that differs from the blue used elsewhere, so finding it inside the hook proves that
  // this test's theme was already applied.
  const QColor doTeste(0x7C, 0x3A, 0xED);
  for (const bool recusado : {false, true}) {
    SCOPED_TRACE(recusado ? "recusado" : "aberto");
    EngineWindow window;
    window.create(QStringLiteral("t"), QPoint(0, 0), QSize(1100, 760));
    registerHostPlugins(window);
    AparenciaDeTeste* aparencia = nullptr;
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    f[idx(HolderId::configuracao)] = [&](QObject* p) -> QObject* {
      aparencia = new AparenciaDeTeste;
      aparencia->primaria = doTeste;
      aparencia->setParent(p);
      return aparencia;
    };
    PDVApp::Options o;
    o.fabricas = f;
    int juncoes = 0;
    // Both flags start at the opposite of what is expected, so the checks also fail if the hook
    // never runs.
    bool temaAntes = false, telaAntes = true;
    o.aguardarBanco = [&]() -> std::optional<LocalDatabaseUnavailable> {
      ++juncoes;
      // Sampled inside the hook, because after start() both the theme and a screen are in place
      // and the order can no longer be seen.
      temaAntes = AppColors::primary() == doTeste;
      telaAntes = window.findChild<LoginScreen*>() || window.findChild<BancoIndisponivelScreen*>();
      // An empty answer means the database opened and leads to the login; a value carries the
      // reason for the refusal and leads to the blocking screen.
      if (!recusado) return std::nullopt;
      return LocalDatabaseUnavailable(LocalDatabaseProblem::damaged, QStringLiteral("/dados/pdv.db"),
                                      QStringLiteral("O arquivo de dados está danificado."));
    };
    auto* app = new PDVApp(&window, o);
    app->start();
    EXPECT_EQ(juncoes, 1);
    EXPECT_TRUE(temaAntes);
    EXPECT_FALSE(telaAntes);
    // A missing navigator becomes a null screen, which the casts below turn into a failed check
    // instead of a crash.
    QWidget* top = app->navigator() ? app->navigator()->top() : nullptr;
    if (recusado) {
      auto* bloqueio = qobject_cast<BancoIndisponivelScreen*>(top);
      ASSERT_NE(bloqueio, nullptr);
      EXPECT_EQ(bloqueio->falha().path(), QStringLiteral("/dados/pdv.db"));
      EXPECT_EQ(window.findChild<LoginScreen*>(), nullptr);
    } else {
      EXPECT_NE(qobject_cast<LoginScreen*>(top), nullptr);
    }
    // Back to blue after each pass; otherwise the second pass would find the violet left by the
    // first, and its check of the order would prove nothing.
    aparencia->mudar(QColor(0x25, 0x63, 0xEB), 1.0);
    window.setPreventClose(false);
  }
}

TEST(ShellTheme, PaletteFollowsTheLuminanceRules) {
  const auto hslL = [](const QColor& c) { return c.toHsl().lightnessF(); };
  const QColor blue(0x25, 0x63, 0xEB);
  const AppPalette b = AppPalette::fromPrimary(blue);
  EXPECT_EQ(b.onPrimary, QColor(Qt::white));
  // The blue has a lightness of (235 + 37) / 2 / 255, about 0.53, so hover comes to about 0.59 and
  // the dark shade to about 0.43. The tolerance of 0.01 leaves room for rounding to colour
  // channels.
  EXPECT_NEAR(hslL(b.primaryHover), hslL(blue) + 0.06, 0.01);
  EXPECT_NEAR(hslL(b.primaryDark), hslL(blue) - 0.10, 0.01);
  EXPECT_EQ(b.primaryText, blue);

  // White already has lightness 1.0, so hover cannot go lighter and goes down by 0.08 instead, and
  // the dark shade by 0.16. Text on it takes a dark colour, where the blue took white.
  const AppPalette w = AppPalette::fromPrimary(Qt::white);
  EXPECT_EQ(w.onPrimary, QColor(0x0F, 0x17, 0x2A));
  EXPECT_NEAR(hslL(w.primaryHover), 0.92, 0.01);
  EXPECT_NEAR(hslL(w.primaryDark), 0.84, 0.01);
  EXPECT_NEAR(hslL(w.primaryText), 0.55, 0.01);  // darkened by 0.45

  QSignalSpy spy(AppColors::notifier(), &AppColors::primaryChanged);
  // Sets the colour that is already current, whatever earlier tests left, and expects no signal:
  // listeners hear only of real changes.
  const QColor before = AppColors::primary();
  AppColors::updatePrimaryColor(before);
  EXPECT_EQ(spy.count(), 0);
}

TEST(ShellTheme, RadiusClampsAndFontFallback) {
  // The radius itself stays 0, but buttons still get 4 and dialogs 12. At the other end, a radius
  // of 16 gives buttons 12. The unknown font name is kept as given, because QFont stores the
  // requested family and looks for a substitute only when it is used.
  const auto t = AppTheme::createTheme(QColor(0x25, 0x63, 0xEB), Qt::gray, Qt::white, Qt::white, Qt::red,
                                       QStringLiteral("Fonte Que Nao Existe 123"), 0);
  EXPECT_EQ(t.radius, 0);
  EXPECT_EQ(t.buttonRadius(), 4);
  EXPECT_EQ(t.dialogRadius(), 12);
  EXPECT_EQ(t.font.family(), QStringLiteral("Fonte Que Nao Existe 123"));
  EXPECT_EQ(t.extension.primary, QColor(0x25, 0x63, 0xEB));
  EXPECT_EQ(AppTheme::createTheme(Qt::blue, Qt::gray, Qt::white, Qt::white, Qt::red, {}, 16).buttonRadius(), 12);
}

// The settings are read again right after the login is built: the same theme once more must
// not restyle every widget, and a changed one still reaches them.
TEST(ShellTheme, TheSameThemeAgainLeavesTheWidgetsAsTheyAre) {
  // AppTheme::apply works on the whole application, so the font, palette and style sheet are saved
  // here and put back at the end.
  const QFont fonte = QApplication::font();
  const QPalette paleta = QApplication::palette();
  const QString folha = qApp->styleSheet();
  // Counts the events Qt sends to a widget when its style, font or palette changes. It returns
  // false, so the label still handles them as usual.
  struct Contador : QObject {
    int eventos = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      switch (e->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::ApplicationFontChange:
        case QEvent::ApplicationPaletteChange:
          ++eventos;
          break;
        default:
          break;
      }
      return false;
    }
  } contador;
  QWidget tela;
  auto* rotulo = new QLabel(QStringLiteral("Entrar"), &tela);
  rotulo->installEventFilter(&contador);
  const auto tema = [](const QColor& primaria) {
    return AppTheme::createTheme(primaria, QColor(0x64, 0x74, 0x8B), QColor(0xF8, 0xFA, 0xFC), Qt::white,
                                 QColor(0xEF, 0x44, 0x44), QStringLiteral("Segoe UI"), 8);
  };
  AppTheme::apply(tema(QColor(0x25, 0x63, 0xEB)), 1.0);
  // The window is never shown, and Qt would otherwise leave the label's first styling until then.
  // It is forced here and the counter is cleared after it, so that only the second apply can add
  // to the count.
  rotulo->ensurePolished();
  contador.eventos = 0;
  AppTheme::apply(tema(QColor(0x25, 0x63, 0xEB)), 1.0);
  EXPECT_EQ(contador.eventos, 0);

  const QString antes = qApp->styleSheet();
  const AppThemeData verde = tema(QColor(0x16, 0xA3, 0x4A));
  // Colour and scale both change here, so the label must receive events, which also proves that
  // the zero above did not come from a filter that hears nothing.
  AppTheme::apply(verde, 1.25);
  EXPECT_GT(contador.eventos, 0);
  EXPECT_NE(qApp->styleSheet(), antes);
  EXPECT_EQ(QApplication::font().pixelSize(), qRound(AppTheme::kBaseFontPx * 1.25));
  EXPECT_TRUE(QApplication::palette() == verde.palette);

  // AppStyle holds a sheet and a text scale of its own, so these are reset as well as the
  // application's values.
  AppStyle::setThemeSheet(QString());
  AppStyle::setTextScale(1.0);
  qApp->setStyleSheet(folha);
  QApplication::setPalette(paleta);
  QApplication::setFont(fonte);
}
