/*
 * Renders the shell frame with made-up stores and notifications, then the profile page reached
 * through the header's user menu, and saves each view as a PNG. The checks only cover that a
 * picture was taken and written; how it looks is left to the eye.
 */
#include "shell2_fixture.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

// Grabs the frame at both widths into the build folder, for looking at by eye.
TEST(Shell2Screenshot, FrameAt1280AndDrawerAt1024) {
  for (const int largura : {1280, 1024}) {
    Shell2Fixture f(largura);
    f.liberarTudo();
    f.notificacoes->n = 7;
    f.lojas->todas = {{QStringLiteral("l1"), QStringLiteral("Matriz Centro"), true},
                      {QStringLiteral("l2"), QStringLiteral("Filial Norte"), false}};
    f.lojas->atual = f.lojas->todas.first();
    f.layout->navegarPara(QStringLiteral("fin_caixa"));
    f.layout->navegarPara(QStringLiteral("estoque_entrada_hub"));
    if (largura <= 1024) f.layout->abrirDrawer();
    // Keeps the event loop running for 400 ms, so that what the navigation and the drawer queued
    // is handled before the picture is taken.
    QTest::qWait(400);
    const QString nome = QStringLiteral("shell2_frame_%1.png").arg(largura);
    const QPixmap shot = f.window.grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath(nome)));
  }
  // the own-profile page over the frame
  Shell2Fixture f;
  auto* chip = f.layout->findChild<QToolButton*>(QStringLiteral("headerUsuario"));
  ASSERT_TRUE(chip && chip->menu());
  for (QAction* a : chip->menu()->actions())
    if (a->text() == QStringLiteral("Meu Perfil")) a->trigger();
  QTest::qWait(100);
  EXPECT_TRUE(f.window.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("shell2_meu_perfil.png")));
}
