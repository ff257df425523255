#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/navigation/app_action.h"
#include "core/widgets/app_overlay_dialog.h"
#include "widgets/button/app_button.h"

class AppFocusTrap;

// The general dialog frame: header with title, optional subtitle and close button, the
// caller's content, and an optional right-aligned row of actions. Escape and the close
// button run onClose, or close without a result; Enter runs onEnter when given, else the main
// action (the last primary or danger button of the row) while it is active, and a dialog
// with no field opens with the focus on it, so Enter never lands on "Voltar" or "Cancelar".
class AppDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDialog)

 public:
  struct Options {
    QString subtitle;
    QList<QWidget*> actions;
    int maxWidth = 480;
    bool showCloseButton = true;
    AppAction onClose;
    AppAction onEnter;
    bool dismissible = true;
  };

  AppDialog(QWidget* context, const QString& title, QWidget* content, Options options);

  // The action Enter runs when no onEnter was given; null when the row has none.
  AppButton* mainAction() const { return main_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<AppButton> main_;
  void runClose();
  AppAction onClose_;
};

enum class AppDialogVariant { info, warning, danger };

// The question dialog: a coloured icon, the question in bold, an optional detail line and
// buttons. Escape and the close button close it without a result.
class AppConfirmDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppConfirmDialog)

 public:
  AppConfirmDialog(QWidget* context, const QString& title, const QString& message, const QString& detail,
                   AppDialogVariant variant, const QList<QWidget*>& actions, int maxWidth = 480,
                   const QString& icon = {});

  // Confirm or cancel; onResult(true) only when confirmed (barrier, Escape, close: false).
  static AppConfirmDialog* show(QWidget* context, const QString& title, const QString& message,
                                const QString& confirmLabel, std::function<void(bool)> onResult,
                                const QString& icon = {}, bool isDanger = false);
  static AppConfirmDialog* showConfirmation(QWidget* context, const QString& message,
                                            std::function<void(bool)> onResult);
  // "SALVAR", "SAIR", "CONTINUAR", or none when closed by Escape or the close button.
  static AppConfirmDialog* showUnsavedChanges(QWidget* context, std::function<void(std::optional<QString>)> onResult);
  static AppDialog* showBlocked(QWidget* context, const QString& title, const QString& message,
                                const QString& actionLabel, std::function<void()> onAction,
                                std::function<void()> onClosed = {});

  static QString defaultIcon(AppDialogVariant variant);
};

// The centred card that confirms a deletion or reversal and runs the caller's action itself.
class ConfirmDeleteDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfirmDeleteDialog)

 public:
  ConfirmDeleteDialog(QWidget* context, const QString& title, const QString& message, std::function<void()> onConfirm,
                      const QString& confirmLabel = QStringLiteral("Excluir"));

  // Opens it; onResult receives true (confirmed) or false (cancelled).
  static ConfirmDeleteDialog* open(QWidget* context, const QString& title, const QString& message,
                                   std::function<void()> onConfirm, std::function<void(bool)> onResult = {},
                                   const QString& confirmLabel = QStringLiteral("Excluir"));

 private:
  void confirm();
  std::function<void()> onConfirm_;
};

// The confirm button of the cash-register dialogs: shows a spinner and refuses clicks
// while the caller's action runs (the caller sets and clears the loading flag). Active it
// is filled with `color`; inactive (loading or without an action) it turns light grey.
class AppLoadingButton : public AppButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLoadingButton)

 public:
  static constexpr int kHeight = 46;

  AppLoadingButton(const QString& label, const QString& icon, const QColor& color, std::function<void()> onPressed,
                   QWidget* parent = nullptr);

  // The fill drawn now: `color` while active, #F8FAFC while inactive.
  QColor panelColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void keepHeight();
  QColor color_;
};
