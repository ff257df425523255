// The goods-entry screens opened from the menu of the main layout, which knows the company only
// through its store holder, the program's own, loaded by the layout's start-up after the login:
// each screen lists the company's pending notes on its first show, whether the stores were
// loaded before it opened or only after it was on screen.
#include "shell2_fixture.h"

#include "core/database/escopo_de_operacao.h"
#include "core/nfe_entrada_xml.h"
#include "providers/filial_provider.h"
#include "repositories/filial_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/aguardando_mercadoria_screen.h"
#include "screens/entrada/classificacao_nfe_screen.h"
#include "screens/entrada/conferencia_mercadoria_screen.h"
#include "screens/entrada/divergencias_screen.h"
#include "screens/entrada/entrada_dependencias.h"
#include "screens/entrada/historico_entradas_screen.h"
#include "screens/entrada/painel_entradas_screen.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

// The main layout as the login leaves it: the store holder is the program's, the start-up that
// loads the stores waits until the test lets it run (`iniciar`).
struct LayoutComLojas {
  LayoutComLojas() {
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    f[static_cast<int>(HolderId::filial)] = AppStateRegistry::fabricasPadrao()[static_cast<int>(HolderId::filial)];
    f[static_cast<int>(HolderId::usuario)] = [this](QObject* p) -> QObject* {
      usuarios->setParent(p);
      return usuarios;
    };
    f[static_cast<int>(HolderId::pdv)] = [this](QObject* p) -> QObject* {
      carrinho->setParent(p);
      return carrinho;
    };
    f[static_cast<int>(HolderId::caixa)] = [this](QObject* p) -> QObject* {
      caixa->setParent(p);
      return caixa;
    };
    registry = new AppStateRegistry(f, &window);
    lojas = registry->as<FilialProvider>(HolderId::filial);
    usuarios->lista = {
        usuarioShell2(QStringLiteral("u-admin"), QStringLiteral("Ana Souza"), QStringLiteral("ana"), true)};
    usuarios->logado = usuarios->lista.first();
    usuarios->permitidos = {"dashboard", "estoque", "compras"};
    // the session's stores were emptied by the logout that came before this login
    if (lojas) lojas->limpar();
    window.setCentralWidget(nav);
    window.resize(1366, 768);
    AppNavigator::install(nav);
    AppNavigator::observer().reset();
    nav->push(new LoginScreen(false, false));
    MainLayout::Dependencies d;
    d.registry = registry;
    d.verificarNecessidadeBootstrap = [this](QObject*, std::function<void(bool)> done) { inicio = std::move(done); };
    layout = new MainLayout(false, false, d);
    nav->replaceTop(layout);
    window.show();
  }
  ~LayoutComLojas() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) dlg->reject();
    QTest::qWait(20);
  }
  // the layout's start-up: the terminal, then the stores of its company
  bool iniciar() {
    if (!waitUntil([this] { return static_cast<bool>(inicio); })) return false;
    std::exchange(inicio, {})(false);
    return waitUntil([this] { return layout && layout->etapaInicializacao() == QLatin1String("concluida"); });
  }

  QMainWindow window;
  AppNavigatorView* nav = new AppNavigatorView;
  AppStateRegistry* registry = nullptr;
  QPointer<FilialProvider> lojas;
  UsuariosShell2* usuarios = new UsuariosShell2;
  CarrinhoShell2* carrinho = new CarrinhoShell2;
  CaixaShell2* caixa = new CaixaShell2;
  std::function<void(bool)> inicio;
  QPointer<MainLayout> layout;
};

class EntradaLojaDoLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    guarda_.verificarAposTrabalhoPendente();
    DatabaseHelper::instance().close();
  }

  // One note imported and left awaiting its goods, another stopped at its divergences, both of
  // the company of the store the terminal works in.
  QString notasPendentes() {
    const QList<FilialModel> lojas = FilialRepository().listarAtivas({});
    if (lojas.isEmpty()) return {};
    const QString empresa = lojas.first().empresaId;
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    for (const char* numero : {"4101", "4102"}) {
      NfeEntradaXml::Nota n;
      n.numero = QLatin1String(numero);
      PreEntradaService::instance().importarXmlManual(empresa, std::nullopt, std::nullopt, NfeEntradaXml::xml(n), true);
    }
    guarda_.semVigiar([] {
      DatabaseHelper::instance().database()->rawUpdate(
          QStringLiteral("UPDATE pre_entradas SET status = 'CONFERENCIA_COM_DIVERGENCIA' WHERE numero_nfe = '4102'"));
    });
    return empresa;
  }

  QTemporaryDir dir_;
  GuardaDoTeste guarda_;
};

// The notes each screen lists now, read from the screen the menu entry opened.
QStringList notasNaTela(QWidget* tela) {
  QList<PreEntradaModel> lista;
  if (auto* s = qobject_cast<AguardandoMercadoriaScreen*>(tela)) lista = s->lista();
  if (auto* s = qobject_cast<ClassificacaoNfeScreen*>(tela)) lista = s->preEntradas();
  if (auto* s = qobject_cast<ConferenciaMercadoriaScreen*>(tela)) lista = s->pendentes();
  if (auto* s = qobject_cast<DivergenciasScreen*>(tela)) lista = s->preEntradas();
  if (auto* s = qobject_cast<PainelEntradasScreen*>(tela)) lista = s->lista();
  QStringList out;
  for (const PreEntradaModel& p : lista) out << p.numeroNfe;
  out.sort();
  return out;
}

struct Tela {
  const char* menu;
  QStringList notas;
};
const Tela kTelas[] = {{"entrada_aguardando_mercadoria", {"4101"}},
                       {"entrada_classificacao", {"4101", "4102"}},
                       {"entrada_conferencia", {"4101", "4102"}},
                       {"entrada_divergencias", {"4102"}},
                       {"entrada_painel", {"4101", "4102"}}};

}  // namespace

TEST_F(EntradaLojaDoLayout, EachEntryScreenListsTheCompanysNotesOnItsFirstShowWhenTheStoresCameFirst) {
  const QString empresa = notasPendentes();
  ASSERT_FALSE(empresa.isEmpty());
  // what the screens would read without the store: nothing
  ASSERT_NE(empresa, kEntradaEmpresaPadrao);
  LayoutComLojas f;
  ASSERT_TRUE(f.lojas);
  ASSERT_TRUE(f.iniciar());
  ASSERT_TRUE(f.lojas->lojaAtualModelo());
  ASSERT_EQ(f.lojas->lojaAtualModelo()->empresaId, empresa);
  for (const Tela& t : kTelas) {
    SCOPED_TRACE(t.menu);
    f.layout->navegarPara(QLatin1String(t.menu));
    QWidget* tela = f.layout->telaAtual();
    ASSERT_NE(tela, nullptr);
    ASSERT_TRUE(tela->isVisible());
    EXPECT_EQ(notasNaTela(tela), t.notas);
  }
}

TEST_F(EntradaLojaDoLayout, AnEntryScreenOnScreenBeforeTheStoresLoadListsTheNotesOnceTheyDo) {
  ASSERT_FALSE(notasPendentes().isEmpty());
  for (const Tela& t : kTelas) {
    SCOPED_TRACE(t.menu);
    LayoutComLojas f;
    ASSERT_TRUE(f.lojas);
    f.layout->navegarPara(QLatin1String(t.menu));
    QPointer<QWidget> tela = f.layout->telaAtual();
    ASSERT_NE(tela, nullptr);
    ASSERT_TRUE(tela->isVisible());
    EXPECT_TRUE(notasNaTela(tela).isEmpty());  // no store yet: the default company has none
    ASSERT_TRUE(f.iniciar());
    // the same screen, not one built afresh, follows the store
    ASSERT_TRUE(tela);
    EXPECT_EQ(tela, f.layout->telaAtual());
    EXPECT_EQ(notasNaTela(tela), t.notas);
  }
}
