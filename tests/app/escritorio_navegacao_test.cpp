// The back office as its menu leads to it: the fiscal group follows the company's flags as soon
// as the fiscal settings are saved; every screen's function keys work after a click in the menu.
#include "shell2_fixture.h"

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"
#include "screens/main_layout/module_registry.h"
#include "support/banco_modelo.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_form_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QWidget* visivel(QWidget* raiz, const QString& nome) {
  for (QWidget* w : raiz->findChildren<QWidget*>(nome))
    if (w->isVisible()) return w;
  return nullptr;
}

// Every screen the menu leads to, in menu order.
QStringList idsDoMenu() {
  QStringList ids;
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    if (!g.hasSubItems()) ids << g.id;
    for (const NavSubItem& it : g.subItems) {
      if (!it.hasChildren()) ids << it.id;
      for (const NavSubItem& ch : it.children) ids << ch.id;
    }
  }
  return ids;
}

void fecharJanelasAbertas() {
  for (int i = 0; i < 5; ++i) {
    bool algum = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
        d->reject();
        algum = true;
      }
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String("paginaSobreposta") && w->isVisible()) {
        w->hide();
        w->deleteLater();
        algum = true;
      }
    if (!algum) return;
    QCoreApplication::processEvents();
  }
}

// What a key press can change: a window over the screen, the focus, the page shown.
struct Foto {
  QPointer<QWidget> modal;
  QPointer<QWidget> foco;
  QPointer<QWidget> tela;
  int janelas = 0;
  QList<QWidget*> visiveis;
  bool operator==(const Foto& o) const {
    return modal == o.modal && foco == o.foco && tela == o.tela && janelas == o.janelas && visiveis == o.visiveis;
  }
};

Foto foto(MainLayout* layout) {
  Foto f;
  f.modal = QApplication::activeModalWidget();
  f.foco = QApplication::focusWidget();
  f.tela = layout->telaAtual();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) ++f.janelas;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("paginaSobreposta") && w->isVisible()) ++f.janelas;
  if (f.tela)
    for (QWidget* w : f.tela->findChildren<QWidget*>())
      if (w->isVisible()) f.visiveis << w;
  return f;
}

// The menu entry of `id` clicked, the screen built, and the focus left in the menu.
QWidget* clicarNoMenu(Shell2Fixture& f, const QString& id) {
  f.layout->navegarPara(id);  // opens the entry's group
  QWidget* entrada = nullptr;
  if (!QTest::qWaitFor([&] {
        return (entrada = visivel(f.layout, QStringLiteral("navItem_") + id)) ||
               (entrada = visivel(f.layout, QStringLiteral("navGrupo_") + id));
      }))
    return nullptr;
  QTest::mouseClick(entrada, Qt::LeftButton, {}, entrada->rect().center());
  // the screens that focus a field of their own do it once they are shown
  QWidget* tela = nullptr;
  if (!QTest::qWaitFor([&] { return (tela = f.layout->telaAtual()) && tela->isVisible(); })) return nullptr;
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  QWidget* noMenu = visivel(f.layout, QStringLiteral("navItem_") + id);
  if (!noMenu) noMenu = visivel(f.layout, QStringLiteral("navGrupo_") + id);
  if (noMenu) noMenu->setFocus(Qt::MouseFocusReason);
  return tela;
}

class EscritorioNavegacao : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    DatabaseHelper::instance().database()->execute(
        "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES "
        "('emp-1', '', 'Mercado Fiscal', '1', 'PA', '15', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
  }
  void TearDown() override { DatabaseHelper::instance().close(); }

  QTemporaryDir dir_;
};

TEST_F(EscritorioNavegacao, TheFiscalGroupFollowsTheCompanysFlagsOnceTheSettingsAreSaved) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("fiscal_config"));
  auto* tela = qobject_cast<EmpresaCadastroFiscalScreen*>(f.layout->telaAtual());
  ASSERT_NE(tela, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tela->carregando(); }, 15000));
  // a company without fiscal settings emits neither
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.layout->emiteNfse(); }));
  EXPECT_NE(visivel(f.layout, QStringLiteral("navItem_fiscal_config")), nullptr);
  EXPECT_EQ(visivel(f.layout, QStringLiteral("navItem_fiscal_cte_57_gestao")), nullptr);
  EXPECT_EQ(visivel(f.layout, QStringLiteral("navItem_fiscal_nfse_gestao")), nullptr);

  const struct {
    bool cte;
    bool nfse;
  } passos[] = {{true, false}, {true, true}, {false, true}, {false, false}};
  for (const auto& p : passos) {
    SCOPED_TRACE(testing::Message() << "CT-e " << p.cte << ", NFS-e " << p.nfse);
    tela->valores().valores.emiteCte = p.cte;
    tela->valores().valores.emiteNfse = p.nfse;
    tela->reconstruir();
    QTest::qWait(450);  // the footer takes one save per 400 ms
    QSignalSpy salvo(tela, &EmpresaCadastroFiscalScreen::salvo);
    ASSERT_TRUE(tela->rodape()->requestSave());
    ASSERT_TRUE(QTest::qWaitFor([&] { return salvo.count() > 0; }, 15000));
    ASSERT_EQ(tela->ultimoAviso(), QStringLiteral("Configurações Salvas com Sucesso!"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    // no restart: the menu shows what was stored
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return (visivel(f.layout, QStringLiteral("navItem_fiscal_cte_57_gestao")) != nullptr) == p.cte &&
             (visivel(f.layout, QStringLiteral("navItem_fiscal_nfse_gestao")) != nullptr) == p.nfse;
    }));
    // the screen saved stays the one shown
    EXPECT_EQ(f.layout->telaAtual(), tela);
  }
}

// A function key promised by a button of the screen (or by the screen's own list) acts after a click
// in the menu, with the focus still there: the keys belong to the screen, not to its controls.
TEST_F(EscritorioNavegacao, EachScreensFunctionKeysWorkAfterAClickInTheMenu) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  const QRegularExpression teclaF(QStringLiteral("^F([1-9]|1[0-2])$"));
  // keys each screen has without a button naming them
  const QMultiHash<QString, Qt::Key> proprias{{QStringLiteral("estoque_movimentacoes"), Qt::Key_F6},
                                              {QStringLiteral("estoque_movimentacoes"), Qt::Key_F7},
                                              {QStringLiteral("fin_livro"), Qt::Key_F2},
                                              {QStringLiteral("conf_propagandas"), Qt::Key_F2},
                                              {QStringLiteral("fin_caixa"), Qt::Key_F2},
                                              {QStringLiteral("prod_etiquetas"), Qt::Key_F1},
                                              {QStringLiteral("prod_categorias"), Qt::Key_F2}};
  int testadas = 0;
  for (const QString& id : idsDoMenu()) {
    if (id == QLatin1String("vendas_pdv")) continue;  // the counter fills the window, its keys are its own
    SCOPED_TRACE(id.toStdString());
    QWidget* tela = clicarNoMenu(f, id);
    if (!tela) continue;  // an entry this company does not list (CT-e, NFS-e)
    QSet<int> teclas;
    for (Qt::Key k : proprias.values(id)) teclas.insert(k);
    for (AppButton* b : tela->findChildren<AppButton*>())
      if (b->isVisible() && b->isEnabled())
        if (const auto m = teclaF.match(b->shortcutLabel()); m.hasMatch())
          teclas.insert(Qt::Key_F1 + m.captured(1).toInt() - 1);
    for (int tecla : teclas) {
      SCOPED_TRACE(QStringLiteral("F%1").arg(tecla - Qt::Key_F1 + 1).toStdString());
      tela = clicarNoMenu(f, id);
      ASSERT_NE(tela, nullptr);
      QWidget* foco = QApplication::focusWidget();
      ASSERT_TRUE(foco && !tela->isAncestorOf(foco)) << "the focus is in the menu before the key";
      const Foto antes = foto(f.layout);
      QTest::keyClick(foco, static_cast<Qt::Key>(tecla));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !(foto(f.layout) == antes); }, 1500)) << "the key did nothing";
      ++testadas;
      fecharJanelasAbertas();
    }
  }
  EXPECT_GE(testadas, proprias.size());
}

}  // namespace
