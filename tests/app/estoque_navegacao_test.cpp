// The stock entries of the menu open their screens; the loss entry opens the movements
// screen with its loss dialog, and the movements entry does not.
#include "shell2_fixture.h"

#include "screens/estoque/armazens_screen.h"
#include "screens/estoque/estoque_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// what shows over the window, for a failure's message
QString janelasVisiveis() {
  // A window without an object name is listed by its class name, so message boxes and other
  // unnamed windows still appear in the message.
  QStringList nomes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      nomes << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
  return QStringLiteral("janelas visíveis: ") + nomes.join(QStringLiteral(", "));
}

// Gives each test its own copy of the model database in a temporary directory, guarded from SetUp
// to TearDown.
class EstoqueNavegacao : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy comes before the guard, which is armed on the connection DatabaseHelper hands out
    // from here on.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // the stock screens and their dialogs, opened and left: nothing they write stays behind
    guarda_.armar(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    // By now the Shell2Fixture of the test body is destroyed, so its screens are gone. The guard's
    // check needs the database, so it runs before the close.
    guarda_.verificarAposTrabalhoPendente();
    DatabaseHelper::instance().close();
  }

  // Declared first and so destroyed last: the directory goes only after TearDown has closed the
  // database file in it.
  QTemporaryDir dir_;
  GuardaDoTeste guarda_;
};

TEST_F(EstoqueNavegacao, EachStockEntryOpensItsScreenInItsPreset) {
  Shell2Fixture f;
  f.liberarTudo();
  struct Caso {
    const char* id;
    bool armazens;
    EstoqueModo modo;
    bool inventario;
  };
  // The position and inventory entries share the mode posicaoEstoque and differ only in the
  // inventory flag. In the warehouses row, modo and inventario merely fill the struct, since the
  // loop moves on before reading them.
  const Caso casos[] = {{"estoque_movimentacoes", false, EstoqueModo::movimentacoes, false},
                        {"estoque_posicao", false, EstoqueModo::posicaoEstoque, false},
                        {"estoque_inventario", false, EstoqueModo::posicaoEstoque, true},
                        {"estoque_armazens", true, EstoqueModo::movimentacoes, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.id);
    f.layout->navegarPara(QLatin1String(c.id));
    QWidget* tela = f.layout->telaAtual();
    ASSERT_NE(tela, nullptr);
    // Checked apart from the casts below, so a failure tells an entry that landed on the
    // unavailable-module page from one that opened some other screen.
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(tela), nullptr);
    if (c.armazens) {
      EXPECT_NE(qobject_cast<ArmazensScreen*>(tela), nullptr);
      continue;
    }
    auto* e = qobject_cast<EstoqueScreen*>(tela);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->modoEfetivo(), c.modo);
    EXPECT_EQ(e->config().abrirInventarioAoIniciar, c.inventario);
    EXPECT_FALSE(e->config().abrirPerdaAoIniciar);
  }
}

TEST_F(EstoqueNavegacao, TheLossEntryOpensTheMovementsScreenWithTheLossDialogOnce) {
  Shell2Fixture f;
  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("estoque_movimentacoes"));
  // An absence cannot be waited for, so the event loop runs for a fixed time in which a dialog
  // opened after the first frame would appear.
  QTest::qWait(30);
  EXPECT_EQ(f.dialogo(QStringLiteral("RegistrarPerdaDialog")), nullptr);

  // Both ids must end on the menu item estoque_movimentacoes; they are other ways into that
  // screen, not items that stay selected. The second pass also shows that the dialog opens again
  // after the first was rejected.
  for (const char* id : {"perdas", "estoque_ajustes_perdas"}) {
    SCOPED_TRACE(id);
    f.layout->navegarPara(QLatin1String(id));
    // the dialog opens once the screen shows, after its first frame
    (void)QTest::qWaitFor([&] { return f.dialogo(QStringLiteral("RegistrarPerdaDialog")) != nullptr; }, 5000);
    EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("estoque_movimentacoes"));
    auto* e = qobject_cast<EstoqueScreen*>(f.layout->telaAtual());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->modoEfetivo(), EstoqueModo::movimentacoes);
    // dialogoInicialAberto() is the screen's own record, and the lookup below is the window really
    // on display. Both are checked, as either could hold without the other.
    EXPECT_TRUE(e->dialogoInicialAberto());
    QWidget* d = f.dialogo(QStringLiteral("RegistrarPerdaDialog"));
    ASSERT_NE(d, nullptr) << janelasVisiveis().toStdString();
    // The pointer turns null if closing deletes the dialog, so the wait accepts a deleted or a
    // hidden one. It must finish before the next pass, whose lookup could otherwise find this same
    // dialog.
    QPointer<QWidget> aberto(d);
    qobject_cast<QDialog*>(d)->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !aberto || !aberto->isVisible(); }, 5000));
  }
  // and back to the plain entry: no dialog
  f.layout->navegarPara(QStringLiteral("estoque_movimentacoes"));
  QTest::qWait(30);
  EXPECT_EQ(f.dialogo(QStringLiteral("RegistrarPerdaDialog")), nullptr);
  EXPECT_FALSE(qobject_cast<EstoqueScreen*>(f.layout->telaAtual())->dialogoInicialAberto());
}

}  // namespace
