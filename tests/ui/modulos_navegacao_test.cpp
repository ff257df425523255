// The module table as the menu reads it: every entry of the navigation builds its own screen
// (never the "not available" page, never an exception), and every feature folder's row names
// exactly one entry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>

#include <exception>
#include <memory>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/main_layout/modulos_das_pastas.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/telas_da_navegacao.h"

namespace {

using telas_da_navegacao::idsComTela;

// what a screen left running on the database ends before the next one is built
void esperarTrabalhosDaTela() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QThreadPool::globalInstance()->waitForDone();
}

class ModulosDaNavegacao : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("modulos.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    esperarTrabalhosDaTela();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
};

TEST_F(ModulosDaNavegacao, EveryEntryBuildsItsOwnScreen) {
  const QStringList ids = idsComTela();
  ASSERT_FALSE(ids.isEmpty());
  QStringList indisponiveis, falhas;
  int construidas = 0;
  for (const QString& id : ids) {
    const ModuleScreenFactory fabrica = ModuleRegistry::factoryOf(id);
    if (!fabrica) {
      falhas << id + QStringLiteral(": sem fábrica");
      continue;
    }
    std::unique_ptr<QWidget> tela;
    QString erro;
    try {
      tela.reset(fabrica(nullptr, {}));
      if (!tela) erro = QStringLiteral("nenhuma tela");
    } catch (const std::exception& e) {
      erro = QString::fromUtf8(e.what());
    } catch (...) {
      erro = QStringLiteral("exceção");
    }
    if (!erro.isEmpty()) falhas << id + QStringLiteral(": ") + erro;
    if (tela) {
      ++construidas;
      if (qobject_cast<ModuloIndisponivelPage*>(tela.get()) || tela->findChild<ModuloIndisponivelPage*>())
        indisponiveis << id;
    }
    tela.reset();
    esperarTrabalhosDaTela();
  }
  EXPECT_TRUE(indisponiveis.isEmpty()) << indisponiveis.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QStringLiteral("; ")).toStdString();
  EXPECT_EQ(construidas, ids.size());
}

TEST(TabelaDeModulos, EachFolderRowNamesOneEntryWithAScreen) {
  const QStringList ids = idsComTela();
  const QSet<QString> menu(ids.cbegin(), ids.cend());
  QSet<QString> vistos;
  for (const LinhaDeModulo& l : ModuleRegistry::linhasDasPastas()) {
    const QString id = QLatin1String(l.id);
    EXPECT_FALSE(vistos.contains(id)) << "listed twice: " << l.id;
    vistos.insert(id);
    EXPECT_TRUE(menu.contains(id)) << "no menu entry opens " << l.id;
    EXPECT_TRUE(static_cast<bool>(l.fabrica)) << l.id;
  }
  // and the other way round: no entry of the menu is left without its folder's row
  for (const QString& id : menu) EXPECT_TRUE(vistos.contains(id)) << id.toStdString();
}

}  // namespace
