// The overlay's barrier over its host, on desktops that show transparent pixels and on those
// that paint them black.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_overlay_dialog.h"
#include "platform/composicao_janelas.h"

TEST(AppOverlayDialog, WithoutACompositorTheBarrierDimsAPictureOfTheHostInsteadOfBlack) {
  for (const bool translucida : {true, false}) {
    SCOPED_TRACE(translucida ? "compositor" : "no compositor");
    ComposicaoJanelas::definirParaTestes(translucida);
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor(200, 100, 50));
    host.setPalette(pal);
    host.resize(400, 300);
    host.show();
    QCoreApplication::processEvents();
    auto* d = new AppOverlayDialog(&host, 0.5, true);
    d->openOver();
    QCoreApplication::processEvents();
    const QColor c = d->grab().toImage().pixelColor(5, 5);
    if (translucida) {
      EXPECT_LT(c.alpha(), 255) << "the window system shows the host through the barrier";
    } else {
      EXPECT_EQ(c.alpha(), 255);
      EXPECT_NEAR(c.red(), 100, 3) << "the host's colour, dimmed by half";
      EXPECT_NEAR(c.green(), 50, 3);
      EXPECT_NEAR(c.blue(), 25, 3);
      // the host changes beneath: the picture follows within its refresh
      pal.setColor(QPalette::Window, QColor(0, 200, 100));
      host.setPalette(pal);
      QTRY_COMPARE_WITH_TIMEOUT(d->grab().toImage().pixelColor(5, 5).green(), 100, 3000);
    }
    d->close();
    QCoreApplication::processEvents();
  }
  ComposicaoJanelas::definirParaTestes(std::nullopt);
}

// Enter in a confirmation runs its main action, whether the focus is on a filled field or the
// dialog has none; never the "Voltar" or "Cancelar" beside it, and nothing while the action is off.
TEST(AppDialogEnter, EnterRunsTheMainActionNotTheWayBack) {
  struct Caso {
    const char* nome;
    bool comCampo;
    bool perigo;
    bool ativo;
  };
  for (const Caso& c : {Caso{"campo preenchido", true, false, true}, Caso{"sem campo", false, false, true},
                        Caso{"sem campo, perigo", false, true, true}, Caso{"campo, perigo", true, true, true},
                        Caso{"ação inativa", true, false, false}}) {
    SCOPED_TRACE(c.nome);
    QWidget host;
    host.resize(600, 400);
    host.show();
    int voltou = 0;
    int confirmou = 0;
    QWidget* conteudo = new QWidget;
    QLineEdit* campo = nullptr;
    if (c.comCampo) {
      auto* v = new QVBoxLayout(conteudo);
      campo = new QLineEdit;
      v->addWidget(campo);
    }
    auto* voltar = AppButton::secondary(QStringLiteral("Voltar / Corrigir"), [&] { ++voltou; });
    auto* sim = c.perigo ? AppButton::danger(QStringLiteral("Sim, Confirmar"), [&] { ++confirmou; })
                         : AppButton::primary(QStringLiteral("Sim, Confirmar"), [&] { ++confirmou; });
    sim->setActionEnabled(c.ativo);
    AppDialog::Options o;
    o.actions = {voltar, sim};
    auto* d = new AppDialog(&host, QStringLiteral("Confirmar"), conteudo, o);
    EXPECT_EQ(d->mainAction(), sim);
    d->openOver();
    QApplication::setActiveWindow(d);
    QCoreApplication::processEvents();
    QWidget* alvo = nullptr;
    if (campo) {
      QTRY_VERIFY(campo->hasFocus());
      QTest::keyClicks(campo, QStringLiteral("Avariado"));
      alvo = campo;
    } else {
      QTRY_VERIFY(QApplication::focusWidget() != nullptr);
      EXPECT_NE(QApplication::focusWidget(), voltar) << "a dialog with no field does not open on the way back";
      alvo = QApplication::focusWidget();
    }
    QTest::keyClick(alvo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(confirmou, c.ativo ? 1 : 0);
    EXPECT_EQ(voltou, 0);
    d->close();
    delete d;
  }
}
