#include "screens/atualizacao/atualizacao_sistema_screen.h"

#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "doubles/update_server_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "services/update/system_update_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Visibility is asked relative to the window, so labels on hidden pages are left out while the
// state of the window itself does not matter. Only QLabel texts are collected; a button's caption
// is not found this way.
QStringList textosVisiveisAtu(const QWidget* raiz) {
  QStringList r;
  for (const QLabel* l : raiz->findChildren<QLabel*>())
    if (l->isVisibleTo(raiz->window())) r.append(l->text());
  return r;
}

bool contemTextoAtu(const QWidget* raiz, const QString& t) {
  for (const QString& s : textosVisiveisAtu(raiz))
    if (s.contains(t)) return true;
  return false;
}

// The dialog is a window of its own, so it is searched among the top-level widgets and not below
// the screen. Hidden ones are skipped, since a closed dialog can stay alive for a while; null
// means that none is showing.
QDialog* dialogoProgresso() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("DialogProgressoInstalacao") && w->isVisible())
      return qobject_cast<QDialog*>(w);
  return nullptr;
}

// Writes a picture only when the environment names a folder, so an ordinary run leaves no files.
void salvarTelaAtualizacao(QWidget* w, const char* nome) {
  if (const QString dir = qEnvironmentVariable("BALCORA_SCREENSHOT_DIR"); !dir.isEmpty())
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(nome)));
}

class AtualizacaoSistemaScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    tmp_ = qgetenv("TMPDIR");
    QDir().mkpath(dir_.filePath("tmp"));
    // On Unix Qt takes its temporary path from this variable, so files the update flow puts there
    // land in the test's own folder and go away with it. The folder is created first because the
    // path must exist when it is used.
    qputenv("TMPDIR", dir_.filePath("tmp").toUtf8());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // Started before the settings are written, because they store its address.
    servidor_.start();
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository cfg;
      for (const char* k : {"atualizacao_servidor_url", "atualizacao_download_url", "atualizacao_download_reserva_url"})
        cfg.set(QString::fromLatin1(k), servidor_.baseUrl());
      cfg.set(QStringLiteral("atualizacao_chave_publica"), servidor_.chavePublica());
    }
    auto& s = SystemUpdateService::instance();
    s.redefinirParaTestes();
    // The first replacement reports success without starting anything and the second does nothing,
    // so the flow cannot launch a real process from a test.
    s.definirProcessosParaTestes({[](const QString&, const QStringList&, QString*) { return true; }, [](int) {}});
  }
  // The order matters: dialogs and screen go first, then the service must come to rest, and only
  // then do the server and the database it may be using disappear.
  void TearDown() override {
    while (QDialog* d = dialogoProgresso()) d->close();
    tela_.reset();
    QTRY_VERIFY(!SystemUpdateService::instance().estado().verificando &&
                !SystemUpdateService::instance().estado().preparacaoEmAndamento);
    servidor_.stop();
    DatabaseHelper::instance().close();
    qputenv("TMPDIR", tmp_);
  }

  // The extra keys are written last, so they can add to the basic offer or replace one of its
  // values. Call it before abrir or before a retry, as the answer is only read by the next check.
  void oferecer(const QString& versao, int build, nlohmann::ordered_json extra = {}) {
    nlohmann::ordered_json j;
    j["update_available"] = true;
    j["latest_version"] = versao.toStdString();
    j["build_number"] = build;
    j["release_date"] = "2026-12-10T09:00:00";
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    servidor_.definirCheck(200, QByteArray::fromStdString(j.dump()));
  }

  AtualizacaoSistemaScreen* abrir(AtualizacaoSistemaScreen::Dependencias d = {}) {
    // Reads the member at the moment of the question, so a test can start a sale after the screen
    // is already open.
    if (!d.temVendaAtiva) d.temVendaAtiva = [this] { return venda_; };
    // Taken before the screen exists, so that the wait below recognises this screen's check and
    // not an earlier one.
    const int antes = servidor_.checks();
    tela_ = std::make_unique<AtualizacaoSistemaScreen>(std::move(d));
    tela_->resize(900, 720);
    tela_->show();
    // the check made on opening
    EXPECT_TRUE(QTest::qWaitFor([&] { return servidor_.checks() > antes; }, 5000));
    // The server counts the request before the service has handled the reply, so the count alone
    // would be too early to read the screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !SystemUpdateService::instance().estado().verificando; }, 5000));
    QApplication::processEvents();
    return tela_.get();
  }

  // Returns null when the screen has no such button, and needs abrir to have run.
  QAbstractButton* botao(const char* nome) { return tela_->findChild<QAbstractButton*>(QString::fromLatin1(nome)); }

  QTemporaryDir dir_;
  QByteArray tmp_;
  UpdateServerStandIn servidor_;
  std::unique_ptr<AtualizacaoSistemaScreen> tela_;
  bool venda_ = false;
};

TEST_F(AtualizacaoSistemaScreenTest, OfferDecidesTheView) {
  // The version is compared before the build: 2.6.9 is no update even with a build five higher,
  // while on an equal version one build more is enough. The fixed texts hold only while the
  // running version is above 2.6.9 and not above 2.7.0.
  const struct {
    QString versao;
    int build;
    bool nova;
  } casos[] = {{AppVersion::version(), AppVersion::kBuildNumber, false},
               {AppVersion::version(), AppVersion::kBuildNumber + 1, true},
               {QStringLiteral("2.7.0"), AppVersion::kBuildNumber + 5, true},
               {QStringLiteral("2.6.9"), AppVersion::kBuildNumber + 5, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.versao.toStdString() + " " + std::to_string(c.build));
    oferecer(c.versao, c.build);
    abrir();
    EXPECT_EQ(contemTextoAtu(tela_.get(), QStringLiteral("Nova versão disponível!")), c.nova);
    EXPECT_EQ(contemTextoAtu(tela_.get(), QStringLiteral("Seu sistema está atualizado!")), !c.nova);
    EXPECT_TRUE(contemTextoAtu(tela_.get(), QStringLiteral("v") + AppVersion::version()));
    // abrir builds the new screen before it releases the old one, so dropping it here keeps two
    // screens from living at once.
    tela_.reset();
  }
}

TEST_F(AtualizacaoSistemaScreenTest, SaleInTheCartBlocksWithThePopupAndNoDialog) {
  oferecer(QStringLiteral("2.7.0"), AppVersion::kBuildNumber + 5,
           {{"release_notes", {"Nova tela de caixa", "Relatórios mais rápidos", "Terceira nota"}}});
  {
    const auto preparo = preparoDoTeste();
    DatabaseHelper::instance().database()->execute(QStringLiteral("DELETE FROM sistema_versoes_historico"));
  }
  abrir();
  EXPECT_TRUE(contemTextoAtu(tela_.get(), QStringLiteral("Nova tela de caixa")));
  EXPECT_TRUE(contemTextoAtu(tela_.get(), QStringLiteral("Relatórios mais rápidos")));
  // A flat list of notes is cut to its first two.
  EXPECT_FALSE(contemTextoAtu(tela_.get(), QStringLiteral("Terceira nota")));
  // with no history row for this version the build's release date stands in
  EXPECT_TRUE(contemTextoAtu(tela_.get(), QStringLiteral("Instalada em 25/11/2026 22:55")));
  salvarTelaAtualizacao(tela_.get(), "atualizacao_nova_versao.png");

  // Set after the screen has opened, which shows that the cart is looked at on the click.
  venda_ = true;
  ASSERT_TRUE(botao("atualizarAgora"));
  QTest::mouseClick(botao("atualizarAgora"), Qt::LeftButton);
  // The notice may be inside the screen or in a window of its own, so both places are searched.
  QTRY_VERIFY(contemTextoAtu(tela_.get(), QStringLiteral("Venda em Andamento")) || [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && contemTextoAtu(w, QStringLiteral("Venda em Andamento"))) return true;
    return false;
  }());
  EXPECT_EQ(dialogoProgresso(), nullptr);
  // Proves that the flow never began, not merely that its dialog stayed hidden.
  for (const auto& e : servidor_.eventos()) EXPECT_NE(e.tipo, QStringLiteral("PREPARE_START"));
}

TEST_F(AtualizacaoSistemaScreenTest, DialogFollowsTheFlowToItsFailureAndRetries) {
  oferecer(QStringLiteral("2.7.0"), AppVersion::kBuildNumber + 5);
  // The check still answers with the offer; only the health request fails, so the flow stops
  // before any download.
  servidor_.definirSaude(503);
  AtualizacaoSistemaScreen::Dependencias d;
  d.iniciarAutomaticamente = true;  // opens the dialog by itself after the check
  abrir(std::move(d));
  QTRY_VERIFY(dialogoProgresso());
  // The same dialog is kept through the retry, so the pointer stays in use below.
  QDialog* dlg = dialogoProgresso();
  QTRY_VERIFY(contemTextoAtu(dlg, QStringLiteral("Servidor de atualização indisponível no momento.")));
  EXPECT_TRUE(contemTextoAtu(dlg, QStringLiteral("Falha na Atualização")));
  EXPECT_TRUE(contemTextoAtu(dlg, QStringLiteral("Versão v2.7.0")));
  auto* repetir = dlg->findChild<QAbstractButton*>(QStringLiteral("repetirDialogo"));
  ASSERT_TRUE(repetir && repetir->isVisible());
  salvarTelaAtualizacao(dlg, "atualizacao_dialogo_falha.png");

  // a retry that reaches the download: no size announced, no MB row
  servidor_.definirSaude(200);
  QTest::mouseClick(repetir, Qt::LeftButton);
  // Both failures end in the step erro; etapaComFalha is what tells this one, in the download,
  // from the earlier one.
  QTRY_VERIFY(SystemUpdateService::instance().estado().etapa == UpdateStep::erro &&
              SystemUpdateService::instance().estado().etapaComFalha == UpdateStep::baixandoArquivos);
  // the dialog repaints once the failure's event went out
  QTRY_VERIFY(contemTextoAtu(dlg, QStringLiteral("Falha ao baixar o instalador de todos os servidores disponíveis.")));
  EXPECT_FALSE(dlg->findChild<QWidget*>(QStringLiteral("linhaMb"))->isVisible());
}

TEST_F(AtualizacaoSistemaScreenTest, FailedCheckShowsTheFailureViewWithRetry) {
  servidor_.definirCheck(503, "{}");
  abrir();
  EXPECT_TRUE(contemTextoAtu(tela_.get(), QStringLiteral("Não foi possível verificar as atualizações.")));
  ASSERT_TRUE(botao("tentarNovamente"));
  // The answer is changed before the click because the retry sends a new check.
  oferecer(AppVersion::version(), AppVersion::kBuildNumber);
  QTest::mouseClick(botao("tentarNovamente"), Qt::LeftButton);
  QTRY_VERIFY(contemTextoAtu(tela_.get(), QStringLiteral("Seu sistema está atualizado!")));
  salvarTelaAtualizacao(tela_.get(), "atualizacao_atualizado.png");
}

// Flat notes win over the structured ones and give at most two. Otherwise improvements, features
// and fixes are joined in that order, repeats are dropped and the list stops at four: a to e gives
// a to d, and x, then x and y, then z gives x, y, z.
TEST(AtualizacaoNovidadesTest, HighlightsFromFlatOrStructuredNotes) {
  const QMap<QString, QStringList> cinco{{"improvements", {"a", "b", "c", "d", "e"}}, {"features", {}}, {"fixes", {}}};
  const QMap<QString, QStringList> repetida{{"improvements", {"x"}}, {"features", {"x", "y"}}, {"fixes", {"z"}}};
  EXPECT_EQ(AtualizacaoSistemaScreen::principaisNovidades({"1", "2", "3"}, cinco), (QStringList{"1", "2"}));
  EXPECT_EQ(AtualizacaoSistemaScreen::principaisNovidades({}, cinco), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(AtualizacaoSistemaScreen::principaisNovidades({}, repetida), (QStringList{"x", "y", "z"}));
}

}  // namespace
