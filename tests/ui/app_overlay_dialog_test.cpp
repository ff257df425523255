// The overlay's barrier over its host, on desktops that show transparent pixels and on those
// that paint them black.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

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
