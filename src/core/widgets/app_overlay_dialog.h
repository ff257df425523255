#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include "core/navigation/app_keyboard_navigation.h"

class QTimer;
class QVBoxLayout;

// A modal dialog drawn as a card over a dimmed barrier that covers the caller's window.
// A click on the barrier closes it without a result when dismissible. Opened with open(),
// so callers never wait in a nested event loop.
class AppOverlayDialog : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppOverlayDialog)

 public:
  AppOverlayDialog(QWidget* context, double barrierOpacity, bool dismissible);

  // The white card the content goes into, centred on the barrier.
  QWidget* card() const { return card_; }
  void setCardMaxWidth(int width);
  // The card's size where the window has room for it; a smaller window shrinks it to fit, its
  // lists scrolling, rather than run past the window's edge.
  void setCardSize(QSize size);
  void setDismissible(bool dismissible) { dismissible_ = dismissible; }

  // Every kind of window of the kit shown so far in this process, in the order each first showed,
  // with the screen it first showed over: the walks that open the screens' windows read what
  // they reached here, and what the screens opened that no walk judged.
  struct Aberta {
    QString janela;  // its class, its name where it has one of its own, and its title
    QString sobre;   // the menu's id of the screen beneath, empty over none
  };
  static QList<Aberta> abertas();
  static QString identidade(const QWidget* janela);

  // Shows the dialog window-modal over the context and returns at once.
  void openOver();
  // A picker opened by a key away from the control its choice fills (F2 from another field):
  // once accepted, the keys go on past `controle` (or what the form built in its place).
  void seguirApos(QWidget* controle);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Enter that reaches the dialog itself (no control took it: the focused part was rebuilt, or
  // none has the focus) presses its confirming button, never the way back.
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  // Closed, the window beneath has the keys again where they were (of a part built again
  // meanwhile, its nearest container still shown), so its Escape acts without a click.
  void hideEvent(QHideEvent* event) override;

 private:
  void place();
  // Where transparent pixels show black, the barrier is drawn over a picture of the host.
  void fotografarHost();
  // the picture beneath: the area's rendering with the host's drawn where it sits
  QPixmap fotoDaArea() const;
  // where the dialog lies: the host, or the window beneath it when the host is a smaller window
  // of its own (a dialog), whose height would cut the card
  QRect geometriaDaArea() const;

  QPointer<QWidget> host_;
  QPointer<QWidget> area_;
  // the focused control of the host when this opened, its parents and its place in its screen
  AppKeyboardNavigation::LugarDoFoco focoDoHost_;
  // the place of the form's picker control that opened this (-1: none): a choice goes past it;
  // counted among the controls of the part of the host that holds it (escopoDoSeletor_)
  int rankDoSeletor_ = -1;
  QPointer<QWidget> escopoDoSeletor_;
  // the control an Enter was pressed on, before its own handler moved the focus on
  QPointer<QWidget> enterEm_;
  QWidget* card_;
  QColor barrier_;
  QPixmap hostPintado_;
  QTimer* refoto_ = nullptr;
  bool dismissible_;
  int maxWidth_ = 480;
  QSize tamanho_;  // empty: the content's own
};
