/*
 * A single step that needs a database with no cash session: it scans a code, waits until the
 * opening dialog can take keys, sends Esc and checks that nothing was kept.
 */
#include "dia_da_loja_passos.h"

#include "dia_da_loja_apoio.h"
#include "providers/pdv_provider.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/pdv_screen.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace DiaDaLojaPassos {

void leituraComAberturaCancelada(PDVScreen* tela) {
  dlLerCodigo(QStringLiteral("7891000000003"));
  AbrirCaixaDialog* abertura = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (abertura = dlModal<AbrirCaixaDialog>()) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(abertura); })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([] { return dlAcabou<AbrirCaixaDialog>(); }));
  dlComoGerenciadorDeJanelas();
  EXPECT_TRUE(tela->campoCodigo()->text().isEmpty())
      << "the code of a cancelled opening waits in the field: " << tela->campoCodigo()->text().toStdString();
  EXPECT_TRUE(tela->pdv()->cart().isEmpty());
  // Counts sessions of any status, so this step has to run before the day's first opening.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM caixas"), 0);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM venda_itens"), 0);
}

}  // namespace DiaDaLojaPassos
