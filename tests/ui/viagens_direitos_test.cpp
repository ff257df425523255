// The trips screen as a logged-in user: starting, concluding and removing a trip ask the manifest's
// right of the user as stored now; without it the popup names the right and no trip changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/widgets/app_dialog.h"
#include "repositories/motorista_repository.h"
#include "repositories/veiculo_repository.h"
#include "screens/transporte/viagens_screen.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"

namespace viagens_direitos_teste {

// Finds the popup by object name among the top-level windows. Hidden ones are skipped, so a popup
// already closed but not yet destroyed doesn't count; null means none is showing.
QWidget* popupAberto() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}

// Gives an empty string when there is no popup or no message label, so a check on the text fails
// cleanly instead of following a null pointer.
QString textoDoPopup() {
  QWidget* p = popupAberto();
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupMensagem")) : nullptr;
  return l ? l->text() : QString();
}

// Closes one popup per round and lets events run for 5 ms, as another may appear behind it. The
// limit of ten ends the loop if a popup won't close.
void fecharOsPopups() {
  for (int i = 0; i < 10; ++i) {
    QWidget* p = popupAberto();
    if (!p) break;
    if (auto* d = qobject_cast<QDialog*>(p)) d->reject();
    QTest::qWait(5);
  }
}

class ViagensDireitosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // Stays in force to the end of SetUp and so covers both saves; it is over before a test logs a
    // user in.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    VeiculoModel v;
    v.placa = QStringLiteral("BRA2E19");
    v.tara = 8500;
    VeiculoRepository({db_}).salvar(v);
    MotoristaModel m;
    m.nome = QStringLiteral("JOÃO CONDUTOR");
    m.cpf = QStringLiteral("52998224725");
    MotoristaRepository({db_}).salvar(m);
  }
  // Dialogs are rejected and events run while the database is still open. The fixture's own
  // connection is released before the helper closes.
  void TearDown() override {
    fecharOsPopups();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QTest::qWait(10);
    AuditContext::clear();
    // The service is a single instance that outlives the test, so cached rights would otherwise
    // reach the next one.
    AutorizacaoService::instance().invalidateCache();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // Every login makes a new user, v1, v2 and so on, holding just the codes given, so rights from
  // an earlier step can't leak into the next.
  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db_, usuarioComDireitos(db_, QStringLiteral("v%1").arg(++usuarios_), codigos));
  }
  // -1 stands for no value, which keeps a query without a result from passing as a count of 0.
  qint64 numero(const QString& sql) { return db_->firstIntValue(sql).value_or(-1); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  AppliedTheme theme_;
  int usuarios_ = 0;
};

TEST_F(ViagensDireitosTest, EachTripActAsksTheManifestsRight) {
  ViagensScreen::Dependencias d;
  d.empresaId = QStringLiteral("empresa-principal");
  // Declared before the screen, which keeps a pointer to it, so the clock is destroyed after the
  // screen.
  ManualClock relogio(QDateTime(QDate(2026, 12, 19), QTime(8, 0), Qt::UTC));
  d.relogio = &relogio;
  ViagensScreen s(d);
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));

  const QString semDireito = QStringLiteral("Emitir MDF-e");
  // the transport registers' right is not the trip's
  entrarCom({QStringLiteral("COMPANY_MANAGE")});
  s.abrirNovaViagem();
  ASSERT_TRUE(s.dialogoNovo());
  s.iniciarViagem();
  EXPECT_TRUE(textoDoPopup().contains(semDireito)) << textoDoPopup().toStdString();
  fecharOsPopups();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens")), 0);
  // A refused start must not use up a trip number either.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens_numeracao")), 0);
  // The refusal leaves the new-trip dialog open; it is closed so that the next user starts from a
  // fresh one.
  if (s.dialogoNovo()) s.dialogoNovo()->reject();

  entrarCom({QStringLiteral("FISCAL_MDFE_EMIT")});
  s.abrirNovaViagem();
  ASSERT_TRUE(s.dialogoNovo());
  s.iniciarViagem();
  // The start may finish after iniciarViagem returns, so the dialog's closing is awaited for up to
  // 500 x 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && s.dialogoNovo(); ++i) QTest::qWait(10);
  ASSERT_EQ(s.lista().size(), 1);
  const QString id = s.lista().first().id;

  entrarCom({QStringLiteral("COMPANY_MANAGE")});
  // The same trip is tried by both users, so only the right differs between this refusal and the
  // success below.
  s.confirmarConclusao(id);
  EXPECT_TRUE(textoDoPopup().contains(semDireito)) << textoDoPopup().toStdString();
  fecharOsPopups();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE status = 'encerrada'")), 0);

  entrarCom({QStringLiteral("FISCAL_MDFE_EMIT")});
  s.confirmarConclusao(id);
  EXPECT_FALSE(popupAberto()) << textoDoPopup().toStdString();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE status = 'encerrada'")), 1);
}

}  // namespace viagens_direitos_teste
