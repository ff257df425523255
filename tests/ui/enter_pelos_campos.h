#pragma once

// A form walked by Enter as a user types: from the focused control, the text for the field the
// keys reached is typed at once (no wait after the Enter that brought them there), then Enter.
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

#include "core/navigation/app_keyboard_navigation.h"

namespace enter_pelos_campos {

struct Passeio {
  QStringList visitados;  // the key of each control Enter was pressed on (its class when it has none)
  QStringList janelas;    // what an Enter opened over the form (closed by Escape, the walk goes on by Tab)
  bool feito = false;     // `feito` answered true after the last Enter
};

// `chaveDe` names the control that has the keys (empty: not one of the form's named fields);
// `textos` holds what to type in each named field; `feito` says whether the form was saved.
inline Passeio percorrer(const std::function<QString(QWidget*)>& chaveDe, const QHash<QString, QString>& textos,
                         const std::function<bool()>& feito, int maximo = 40) {
  Passeio p;
  QWidget* janelaDoForm = QApplication::activeModalWidget();
  for (int i = 0; i < maximo; ++i) {
    QPointer<QWidget> w = QApplication::focusWidget();
    if (!w) break;
    const QString chave = chaveDe(w);
    p.visitados << (chave.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : chave);
    if (textos.contains(chave)) QTest::keyClicks(w, textos.value(chave));
    QTest::keyClick(w, Qt::Key_Return);
    // a save may answer a moment later (its file or server): the keys stayed where they were
    if (QApplication::focusWidget() == w) (void)QTest::qWaitFor(feito, 1000);
    if (feito()) {
      p.feito = true;
      break;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != janelaDoForm) {
      p.janelas << (modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                  : modal->objectName());
      QPointer<QWidget> aberta = modal;
      QTest::keyClick(modal, Qt::Key_Escape);
      (void)QTest::qWaitFor([&] { return !aberta || !aberta->isVisible(); }, 1000);
      if (janelaDoForm) {
        janelaDoForm->activateWindow();
        (void)QTest::qWaitForWindowActive(janelaDoForm);
      }
      QTest::qWait(50);  // the focus handed back by the closed window lands first
      // on by Tab to the next field, past the buttons between (a clear, a look-up)
      QWidget* proximo = w;
      for (int k = 0; proximo && k < 10; ++k) {
        proximo = AppKeyboardNavigation::findFocusable(proximo, true);
        if (proximo && (AppKeyboardNavigation::isField(proximo) ||
                        proximo->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool()))
          break;
      }
      if (proximo) proximo->setFocus(Qt::TabFocusReason);
    }
  }
  return p;
}

}  // namespace enter_pelos_campos
