// The labels entry of the menu and its aliases open the labels screen, each on its own tab.
#include "shell2_fixture.h"

#include "screens/etiquetas/etiquetas_screen.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>

namespace {

TEST(EtiquetasNavegacao, TheEntryAndEachAliasOpenTheScreenOnTheirTab) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  BancoModelo::usarCopia(dir.filePath(QStringLiteral("pdv.db")));
  // the labels screen on each tab: what it writes reaches the other terminals
  GuardaDoTeste guarda;
  guarda.armar(DatabaseHelper::instance().database());
  {
    Shell2Fixture f;
    f.liberarTudo();
    const struct {
      const char* id;
      int aba;
    } casos[] = {{"prod_etiquetas", 0},
                 {"cad_etiquetas_modelos", 1},
                 {"cad_etiquetas_historico", 2},
                 {"cad_etiquetas_imprimir", 0},
                 {"etiquetas", 0},
                 {"cad_etiquetas", 0}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.id);
      f.layout->navegarPara(QLatin1String(c.id));
      auto* tela = qobject_cast<EtiquetasScreen*>(f.layout->telaAtual());
      ASSERT_NE(tela, nullptr);
      EXPECT_EQ(tela->abaAtual(), c.aba);
    }
  }
  guarda.verificarAposTrabalhoPendente();
  DatabaseHelper::instance().close();
}

}  // namespace
