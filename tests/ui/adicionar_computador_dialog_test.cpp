/*
 * Drives the dialog that registers a computer through its real fields and buttons, over a fresh
 * database copy, then checks the stored rows and the answer given to the callback. A test opens it
 * with abrir(), which clears the last recorded answer, finds controls by object name and waits on
 * respondeu_ or on the alert. novos() then reads back what was written.
 */
#include <gtest/gtest.h>
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/widgets/app_toast.h"
#include "repositories/filial_repository.h"
#include "screens/empresa/dialogs/adicionar_computador_dialog.h"
#include "test_paths.h"
#include "ui/applied_theme.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

class AdicionarComputadorDialogTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    antes_ = FilialRepository().listarComputadores(QStringLiteral("filial-matriz")).size();
    host_.resize(900, 700);
    host_.show();
  }
  void TearDown() override {
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  AdicionarComputadorDialog* abrir(std::shared_ptr<Database> database = nullptr) {
    resposta_.reset();
    // Separate from resposta_, because the callback may itself deliver an empty optional, which
    // would look the same as no answer yet.
    respondeu_ = false;
    return AdicionarComputadorDialog::show(
        &host_, QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Loja Principal"),
        [this](std::optional<bool> r) {
          respondeu_ = true;
          resposta_ = r;
        },
        std::move(database));
  }
  static AppTextField* campo(QWidget* d, const char* nome) { return d->findChild<AppTextField*>(nome); }
  static AppButton* botao(QWidget* d, const char* nome) { return d->findChild<AppButton*>(nome); }
  void salvar(QWidget* d) {
    // Lets 50 ms pass beyond the button's kGuardMs, so that the click falls outside that interval.
    QTest::qWait(AppButton::kGuardMs + 50);
    QTest::mouseClick(botao(d, "computadorSalvar"), Qt::LeftButton);
  }
  // Drops the row named Caixa 01, so the tests can expect exactly one computer or none. The match
  // is by name alone: a test that registers another Caixa 01 would not see it here.
  QList<ComputadorModel> novos() {
    QList<ComputadorModel> out;
    for (const auto& c : FilialRepository().listarComputadores(QStringLiteral("filial-matriz"), false))
      if (c.nome != QLatin1String("Caixa 01")) out.append(c);
    return out;
  }

  AppliedTheme theme_;
  QTemporaryDir dir_;
  QWidget host_;
  qsizetype antes_ = 0;
  bool respondeu_ = false;
  std::optional<bool> resposta_;
};

TEST_F(AdicionarComputadorDialogTest, ProposedValuesRegisterTheComputer) {
  // QPointer turns null once the dialog is deleted, so later checks on `d` also tell whether it
  // still exists.
  QPointer<AdicionarComputadorDialog> d = abrir();
  ASSERT_TRUE(d);
  QTest::qWait(50);
  EXPECT_TRUE(d->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("adicionar_computador_dialog.png")));
  salvar(d);
  QTRY_VERIFY_WITH_TIMEOUT(respondeu_, 10000);
  EXPECT_EQ(resposta_, true);
  const auto n = novos();
  ASSERT_EQ(n.size(), 1);
  EXPECT_EQ(n[0].nome, QStringLiteral("Caixa 02"));
  EXPECT_EQ(n[0].descricao, QStringLiteral("Frente de caixa"));
  EXPECT_EQ(n[0].tipo, QStringLiteral("PDV"));
  EXPECT_TRUE(n[0].ativo);
  EXPECT_TRUE(n[0].emitirNfce);
  EXPECT_EQ(n[0].empresaId, QStringLiteral("empresa-principal"));
}

TEST_F(AdicionarComputadorDialogTest, BlankNameIsRefusedAndBlankDescriptionIsStoredAsNone) {
  QPointer<AdicionarComputadorDialog> d = abrir();
  campo(d, "computadorNome")->setText(QStringLiteral("   "));
  salvar(d);
  // A refusal calls nothing back, so there is no condition to wait for; the pause gives an
  // unwanted save time to show.
  QTest::qWait(100);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(novos().isEmpty());
  const QString erro = [&] {
    QStringList t;
    for (QLabel* l : campo(d, "computadorNome")->findChildren<QLabel*>())
      if (l->isVisibleTo(d)) t << l->text();
    return t.join('|');
  }();
  EXPECT_TRUE(erro.contains(QStringLiteral("Informe o nome do computador"))) << erro.toStdString();

  // Goes on in the same dialog, which must still accept a save after refusing one.
  campo(d, "computadorNome")->setText(QStringLiteral("  Estoque 1 "));
  campo(d, "computadorDescricao")->setText(QStringLiteral("   "));
  auto* tipo = d->findChild<AppDropdown*>("computadorTipo");
  const int i = tipo->combo()->findText(QStringLiteral("Retaguarda / Estoque"));
  ASSERT_GE(i, 0);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent by
  // hand.
  tipo->combo()->setCurrentIndex(i);
  emit tipo->combo()->activated(i);  // as a pick from the list
  salvar(d);
  QTRY_VERIFY_WITH_TIMEOUT(respondeu_, 10000);
  const auto n = novos();
  ASSERT_EQ(n.size(), 1);
  EXPECT_EQ(n[0].nome, QStringLiteral("Estoque 1"));
  EXPECT_FALSE(n[0].descricao);
  EXPECT_EQ(n[0].tipo, QStringLiteral("RETAGUARDA"));
  EXPECT_TRUE(n[0].emitirNfce);  // whatever the type
}

TEST_F(AdicionarComputadorDialogTest, FailedSaveKeepsTheDialogAndWhatWasTyped) {
  // A closed database makes the save fail, while the fixture's own stays open for the rest of the
  // test.
  auto fechado = DatabaseHelper::openLocal(dir_.filePath(QStringLiteral("fechado.db")));
  fechado->close();
  QPointer<AdicionarComputadorDialog> d = abrir(fechado);
  campo(d, "computadorNome")->setText(QStringLiteral("Balcão 01"));
  salvar(d);
  // Checked before the event loop runs again, so the failure must not have been handled within the
  // click itself.
  EXPECT_TRUE(botao(d, "computadorSalvar")->isLoading());
  QTRY_VERIFY_WITH_TIMEOUT(AppToast::isAlertOpen(), 10000);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(respondeu_);
  EXPECT_FALSE(botao(d, "computadorSalvar")->isLoading());
  EXPECT_EQ(campo(d, "computadorNome")->text(), QStringLiteral("Balcão 01"));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != &host_ && w != d) w->close();  // the alert
}

TEST_F(AdicionarComputadorDialogTest, CancelAnswersFalseAndWritesNothing) {
  QPointer<AdicionarComputadorDialog> d = abrir();
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(botao(d, "computadorCancelar"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(respondeu_, 5000);
  // An empty optional does not equal false, so this passes only when false was really delivered.
  EXPECT_EQ(resposta_, false);
  EXPECT_TRUE(novos().isEmpty());
}

}  // namespace
