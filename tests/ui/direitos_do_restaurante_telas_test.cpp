// The kitchen display as a user logged in would use it: a step asked without the right to send
// orders is refused on screen with the right's name and the dish stays where it was; with the
// right it moves on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "screens/restaurante/producao/kds_screen.h"
#include "services/auth/autorizacao_service.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "widgets/button/app_button.h"

namespace {

// Sets up a kitchen display over a database, a preferences folder and a clock that belong to the
// test. prato() sends one dish, avancar() clicks its card's button and waits for the reload, and
// status() and avisoAberto() read what came of it in the table and on screen.
class DireitosDaCozinhaTela : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Points user-scope native settings at the temporary folder, ahead of any screen that might
    // read or write preferences.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
    // The service is a singleton, so a database given to it by an earlier test would otherwise
    // carry over into this one.
    AutorizacaoService::instance().setDatabase(nullptr);
    repo_ = std::make_shared<RestauranteRepository>(db_, outbox_, QStringLiteral("emp-cozinha"));
  }
  void TearDown() override {
    AuditContext::clear();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // one dish sent by the program's own hand: its id
  QString prato() {
    RestaurantePedidoModel p;
    p.id = UuidUtil::v7();
    // This is the order's status. The dish's own production step is not set here, and the test
    // finds it at RECEBIDO.
    p.status = StatusPedido::EM_PREPARO;
    RestaurantePedidoItemModel i;
    i.id = UuidUtil::v7();
    i.pedidoId = p.id;
    i.produtoId = QStringLiteral("prod");
    i.codigoProduto = QStringLiteral("1");
    i.descricaoProduto = QStringLiteral("Moqueca");
    i.criadoEm = relogio_.now().toLocalTime();
    // Nobody is logged in yet, so the order goes out under this system scope, which ends when the
    // function returns.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    repo_->lancarPedido({i}, p);
    return i.id;
  }
  QString status(const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?"), {id})
        .value(0)
        .value(QStringLiteral("status_producao"))
        .toString();
  }
  // the warning open now, closed on the way out; empty when none is open
  static QString avisoAberto() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("appAlert")) {
        // The text is taken before accept(), after which the dialog and its label need not exist.
        const QString t = d->findChild<QLabel*>(QStringLiteral("alertMessage"))->text();
        d->accept();
        return t;
      }
    return QString();
  }
  // A failed ASSERT leaves this helper but not the test calling it, so the status checks after the
  // call still run.
  static void avancar(KdsScreen& tela) {
    QFrame* cartao = nullptr;
    for (QFrame* f : tela.findChildren<QFrame*>(QStringLiteral("cartaoKds")))
      if (!f->property("itemId").toString().isEmpty()) cartao = f;
    ASSERT_NE(cartao, nullptr);
    auto* b = cartao->findChild<AppButton*>(QStringLiteral("avancarKds"));
    ASSERT_NE(b, nullptr);
    // wait() reacts to signals that arrive after it is called, so the reload has to come through
    // the event loop and not inside mouseClick. A refused step must end in a reload as well, or
    // this times out.
    QSignalSpy lido(&tela, &KdsScreen::recarregado);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    ASSERT_TRUE(lido.wait(5000));
  }

  AppliedTheme theme_;
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // Declared before repo_, which is handed this outbox, so it is destroyed after it.
  OutboxDeTeste outbox_;
  // Noon local time, kept as UTC. The dish is created at this same instant, so on the screen's
  // clock it has waited no time at all.
  ManualClock relogio_{QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::LocalTime).toUTC()};
  std::shared_ptr<RestauranteRepository> repo_;
};

TEST_F(DireitosDaCozinhaTela, AStepWithoutTheRightIsRefusedOnScreenAndWithItTheDishMovesOn) {
  const QString id = prato();
  entrarComo(db_, usuarioComDireitos(db_, QStringLiteral("copa"), {QStringLiteral("PDV_VIEW")}));
  KdsScreen tela(KdsScreen::Dependencias{repo_, &relogio_});
  tela.resize(1366, 768);
  // Set before show(), so that the first load cannot finish unobserved.
  QSignalSpy primeiro(&tela, &KdsScreen::recarregado);
  tela.show();
  ASSERT_TRUE(primeiro.wait(5000));

  avancar(tela);
  EXPECT_EQ(status(id), QStringLiteral("RECEBIDO"));
  // Reading the warning also closes it. Left open, it would be found again by the last check,
  // which expects none.
  const QString aviso = avisoAberto();
  EXPECT_TRUE(aviso.contains(QStringLiteral("Adicionar Produto ao Carrinho"))) << aviso.toStdString();

  // The screen stays open while the user changes, so the right has to be judged when the step is
  // asked, not when the screen was built.
  entrarComo(db_, usuarioComDireitos(db_, QStringLiteral("cozinheiro"), {QStringLiteral("PDV_ADD_PRODUCT")}));
  avancar(tela);
  EXPECT_EQ(status(id), QStringLiteral("EM_PREPARO"));
  EXPECT_EQ(avisoAberto(), QString());
}

}  // namespace
