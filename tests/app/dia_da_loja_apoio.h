#pragma once

// The shop day's hands: keys to the focused control of the active window, a typing pace, a
// scanner's burst, buttons pressed by the keyboard past their guard, and the file read back.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

class AppButton;
class MainLayout;
class QLineEdit;

// The main window: the one a window manager activates when the last dialog closes.
extern QWidget* g_janelaPrincipal;

qint64 dlValor(const QString& sql, const QVariantList& args = {});
QString dlTexto(const QString& sql, const QVariantList& args = {});
QString dlOndeEstaOFoco();
// What a window manager does when a window closes: the top window left takes the activation.
void dlComoGerenciadorDeJanelas();
// What a keyboard does: the key goes to the focused control of the active window.
QWidget* dlAlvoDoTeclado();
void dlTeclar(Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier);
// A key a screen's shortcuts take (Enter, Ctrl+S...), one per interval as the function keys.
void dlTeclarAtalho(Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier);
// A hand types: some tens of milliseconds between keys.
void dlDigitar(const QString& t);
// A scanner: the whole code and Enter at once.
void dlLerCodigo(const QString& codigo);
// A dialog ready for the next key: it is the window on top and the focus is one of its controls.
bool dlProntoParaTeclas(QWidget* dialogo);
QString dlTextosVisiveis();
// The popups that report an outcome, closed with Esc.
void dlFecharAvisos();
AppButton* dlBotao(QWidget* raiz, const QString& rotulo);
// A button pressed this recently is waited for until its guard lets the press through.
void dlPassarGuarda(QWidget* b);
// A button reached and pressed by the keyboard: focus on it, then Space.
void dlPressionar(QWidget* b);
// The button of that label once it is shown (a panel drawn again shows its new one a moment
// later), pressed by the keyboard; false when none appears.
bool dlPressionarBotao(QWidget* raiz, const QString& rotulo);
QString dlRodar(const QString& programa, const QStringList& args);
// A field typed as a hand types it: focus, everything selected, the text.
void dlPreencher(QLineEdit* campo, const QString& texto);
// A form just opened: the focus already stands in `campo`, its first field, and what is typed
// at once, with no click before, lands there.
void dlDigitarAoAbrir(QLineEdit* campo, const QString& texto);
QWidget* dlVisivel(QWidget* raiz, const char* nome);

// At the counter, with its code field focused: F11 opens the cash, `valor` typed and Enter; true once
// the database holds the open session.
bool dlAbrirCaixaPorF11(const QString& valor);
// From the first screen of a fresh folder into the demonstration's back office: the one-click
// demonstration, the login it fills, Enter; the notices of the first start closed. None (with
// the failure said) when a step never comes.
MainLayout* dlEntrarNaRetaguardaDaDemonstracao(QWidget& janela);
// The menu's entries clicked in turn (a group, then its item); false when one never shows.
bool dlAbrirModulo(MainLayout* layout, const QStringList& caminho);
// The company's settings opened from the menu, "Restaurante e Alimentação" chosen by Space and saved;
// true once the database holds the restaurant type (the notices closed).
bool dlTornarRestaurante(MainLayout* layout);

template <typename T>
T* dlModal() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}

// A step's dialog finished with: none of that kind is still on screen.
template <typename T>
bool dlAcabou() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<T*>(w) && w->isVisible()) return false;
  return true;
}
