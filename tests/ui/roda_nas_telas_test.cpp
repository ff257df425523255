// Over every screen of the navigation and the form its F2 opens: the wheel turned over a
// drop-down, spin box, date field or slider of a page that scrolls moves the page and leaves the
// field as it was, though the field has the focus (as a click to choose leaves it).
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "screens/main_layout/module_registry.h"
#include "support/banco_modelo.h"
#include "support/telas_da_navegacao.h"
#include "widgets/page/app_form_page.h"

namespace {

using telas_da_navegacao::idsComTela;

using telas_da_navegacao::esperarTrabalhos;

QString valorDe(QWidget* w) {
  if (auto* c = qobject_cast<QComboBox*>(w))
    return QString::number(c->currentIndex()) + QLatin1Char(':') + c->currentText();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) return QString::number(s->value());
  return {};
}

// the vertical bars of the scroll areas around `w` that can move
QList<QScrollBar*> barrasQueRolam(QWidget* w) {
  QList<QScrollBar*> barras;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* a = qobject_cast<QAbstractScrollArea*>(p); a && a->verticalScrollBar()->maximum() > 0)
      barras << a->verticalScrollBar();
  return barras;
}

int posicao(const QList<QScrollBar*>& barras) {
  int soma = 0;
  for (QScrollBar* b : barras) soma += b->value();
  return soma;
}

// One notch at `p` of the window, as the window system hands it over: to whatever is under the
// pointer there, spontaneous, so that an ignored wheel goes on to the parents.
void girarNaJanela(QWidget* janela, QPoint p, int passo) {
  QWindow* w = janela->windowHandle();
  QWheelEvent e(p, janela->mapToGlobal(p), QPoint(), QPoint(0, passo), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QSpontaneKeyEvent::setSpontaneous(&e);
  // notify, not sendEvent: sendEvent would take the spontaneous mark off
  qApp->notify(w, &e);
}

struct Resultado {
  int girados = 0;
  QStringList falhas;
};

// Each drop-down, number field and slider under `dono` in a page that scrolls: focused, brought into
// view, turned one notch towards where the page can still go.
void girarSobreOsCampos(QWidget* dono, const QString& onde, Resultado& r) {
  QList<QPointer<QWidget>> campos;
  for (QWidget* w : dono->findChildren<QWidget*>())
    if ((qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w))) &&
        w->isVisible() && w->isEnabled())
      campos << w;
  for (const QPointer<QWidget>& campo : campos) {
    if (!campo || !campo->isVisible()) continue;
    const QList<QScrollBar*> barras = barrasQueRolam(campo);
    if (barras.isEmpty()) continue;
    QWidget* janela = campo->window();
    for (QWidget* p = campo->parentWidget(); p; p = p->parentWidget())
      if (auto* a = qobject_cast<QScrollArea*>(p)) a->ensureWidgetVisible(campo, 0, 0);
    QCoreApplication::processEvents();
    const QPoint centro = campo->mapTo(janela, campo->rect().center());
    QWidget* sob = janela->childAt(centro);
    // covered by something else, or clipped out of its page: nobody could turn it there
    if (!sob || (sob != campo && !campo->isAncestorOf(sob))) continue;
    const QString nome = onde + QStringLiteral(": ") + QString::fromLatin1(campo->metaObject()->className()) +
                         (campo->objectName().isEmpty() ? QString() : QStringLiteral("#") + campo->objectName());
    campo->setFocus(Qt::MouseFocusReason);
    if (!campo->hasFocus()) r.falhas << nome + QStringLiteral(": sem foco para o giro");
    const QString antes = valorDe(campo);
    const int pos = posicao(barras);
    // down, unless the innermost page is already at its end
    const int passo = barras.first()->value() < barras.first()->maximum() ? -120 : 120;
    girarNaJanela(janela, centro, passo);
    ++r.girados;
    if (!campo) {
      r.falhas << nome + QStringLiteral(" refeito pelo giro");
      continue;
    }
    if (valorDe(campo) != antes)
      r.falhas << nome + QStringLiteral(" mudou de \"") + antes + QStringLiteral("\" para \"") + valorDe(campo) +
                      QStringLiteral("\"");
    if (posicao(barras) == pos) r.falhas << nome + QStringLiteral(": a página não rolou");
    QCoreApplication::processEvents();
  }
}

class RodaNasTelas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("roda.db")));
  }
  void TearDown() override {
    esperarTrabalhos();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
};

TEST_F(RodaNasTelas, TheWheelOverAFieldOfAScrollingPageScrollsThePageOnEveryScreen) {
  const AppliedTheme tema;
  Resultado r;
  QStringList comCampos;
  for (const QString& id : idsComTela()) {
    const ModuleScreenFactory fabrica = ModuleRegistry::factoryOf(id);
    if (!fabrica) continue;
    auto janela = std::make_unique<QWidget>();
    // short, so that the forms scroll as they do on a small screen
    janela->resize(1366, 600);
    QWidget* tela = fabrica(janela.get(), {});
    if (!tela) continue;
    tela->setParent(janela.get());
    tela->setGeometry(janela->rect());
    janela->show();
    janela->activateWindow();
    if (!QTest::qWaitForWindowActive(janela.get())) {
      r.falhas << id + QStringLiteral(": a janela não ficou ativa");
      continue;
    }
    esperarTrabalhos();
    const int antes = r.girados;
    girarSobreOsCampos(tela, id, r);
    // the screen's form: a page over the list or a dialog
    QWidget* foco = QApplication::focusWidget();
    QTest::keyClick(foco && tela->isAncestorOf(foco) ? foco : tela, Qt::Key_F2);
    esperarTrabalhos();
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible()) modal = w;
    if (modal) {
      // a dialog as tall as the window, so that its own page scrolls where it has one
      if (modal->height() > janela->height()) modal->resize(modal->width(), janela->height());
      (void)QTest::qWaitForWindowActive(modal);
      esperarTrabalhos();
      girarSobreOsCampos(modal, id + QStringLiteral(" (F2)"), r);
      if (modal) modal->close();
    } else {
      for (AppFormPage* p : tela->findChildren<AppFormPage*>())
        if (p->isVisible()) girarSobreOsCampos(p, id + QStringLiteral(" (F2)"), r);
    }
    if (r.girados > antes) comCampos << id;
    janela.reset();
    esperarTrabalhos();
  }
  // the walk reached the forms: a walk that turned nothing would pass on any filter
  EXPECT_GE(comCampos.size(), 10) << comCampos.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.size() << " de " << r.girados << ":\n"
                                  << r.falhas.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
