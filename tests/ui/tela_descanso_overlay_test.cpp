// The counter's idle screen on a manual clock: when it starts, what dismisses it and how
// campaigns take turns.
#include "screens/pdv/widgets/tela_descanso_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include "core/utils/clock.h"
#include "screenshot.h"

namespace {

class TelaDescansoOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<QWidget>();
    host_->resize(1000, 640);
    auto* v = new QVBoxLayout(host_.get());
    codigo_ = new QLineEdit;
    v->addWidget(codigo_);
    host_->show();
    codigo_->setFocus();
  }

  TelaDescansoOverlay* criar(QList<CampanhaPropagandaModel> campanhas = {}, TelaDescansoConfig config = {}) {
    TelaDescansoOverlay::Deps d;
    d.config = config;
    d.config.tempoInatividadeSeg = 120;
    d.relogio = &relogio_;
    d.nomeEmpresa = QStringLiteral("Mercadinho Boa Vista");
    d.campanhas = [campanhas] { return campanhas; };
    d.onRestaurarFoco = [this] { codigo_->setFocus(); };
    overlay_ = new TelaDescansoOverlay(host_.get(), d);
    return overlay_;
  }

  void passar(int segundos) {
    relogio_.advanceSecs(segundos);
    overlay_->verificar();
  }

  ManualClock relogio_{QDateTime(QDate(2026, 1, 5), QTime(14, 0), Qt::UTC)};
  std::unique_ptr<QWidget> host_;
  QLineEdit* codigo_ = nullptr;
  TelaDescansoOverlay* overlay_ = nullptr;
};

TEST_F(TelaDescansoOverlayTest, StartsOnlyWithAnEmptyCartAndAnyKeyDismissesIt) {
  auto* o = criar();
  o->setHabilitado(false);  // items in the cart
  passar(600);
  EXPECT_FALSE(o->ativa());

  o->setHabilitado(true);  // the cart became empty: counts from now, no activity needed
  passar(119);
  EXPECT_FALSE(o->ativa());
  passar(1);
  ASSERT_TRUE(o->ativa());
  EXPECT_TRUE(o->isVisible());
  saveScreenshot(host_.get(), QStringLiteral("tela_descanso_loja"));

  // a scan dismisses it and its characters still reach the code field
  QCoreApplication::processEvents();
  QTest::keyClicks(codigo_, QStringLiteral("789"));
  EXPECT_FALSE(o->ativa());
  EXPECT_EQ(codigo_->text(), QStringLiteral("789"));

  // activity restarts the countdown
  passar(100);
  QTest::keyClick(codigo_, Qt::Key_Shift);
  passar(100);
  EXPECT_FALSE(o->ativa());
  passar(20);
  EXPECT_TRUE(o->ativa());

  // the cart gets an item while shown
  o->setHabilitado(false);
  EXPECT_FALSE(o->ativa());
  EXPECT_FALSE(o->contagemPendente());
}

TEST_F(TelaDescansoOverlayTest, SwitchedOffNeverStarts) {
  TelaDescansoConfig c;
  c.ativo = false;
  auto* o = criar({}, c);
  o->setHabilitado(true);
  passar(3600);
  EXPECT_FALSE(o->ativa());
}

TEST_F(TelaDescansoOverlayTest, CampaignsTakeTurnsAtTheirClampedTimes) {
  CampanhaPropagandaModel curta;
  curta.id = QStringLiteral("a");
  curta.tempoTelaSegundos = 1;
  CampanhaPropagandaModel longa;
  longa.id = QStringLiteral("b");
  longa.modoAjuste = QStringLiteral("AJUSTAR");
  longa.tempoTelaSegundos = 600;
  auto* o = criar({curta, longa});
  o->setHabilitado(true);
  passar(120);
  ASSERT_TRUE(o->ativa());
  EXPECT_EQ(o->indiceCampanha(), 0);
  passar(2);
  EXPECT_EQ(o->indiceCampanha(), 0);  // one second is raised to three
  passar(1);
  EXPECT_EQ(o->indiceCampanha(), 1);
  passar(119);
  EXPECT_EQ(o->indiceCampanha(), 1);  // six hundred is cut to a hundred and twenty
  passar(1);
  EXPECT_EQ(o->indiceCampanha(), 0);

  // a pointer press on the frame dismisses it
  QTest::mouseClick(o, Qt::LeftButton);
  EXPECT_FALSE(o->ativa());
}

}  // namespace
