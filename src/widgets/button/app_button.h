#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class AppSpinner;

enum class AppButtonEmphasis { standard, primary, danger, ghost };
enum class AppButtonSize { large, medium, small, compact };

// Every emphasis a kit button takes.
inline constexpr AppButtonEmphasis kAppButtonEmphases[] = {AppButtonEmphasis::standard, AppButtonEmphasis::primary,
                                                           AppButtonEmphasis::danger, AppButtonEmphasis::ghost};

// One kind of button the kit makes (its class and emphasis), made with a label or glyph and an
// action, and enabled or disabled as a screen does it: the kit's rules over its buttons are
// walked over every kind.
struct AppButtonKind {
  QString nome;
  std::function<QPushButton*(QWidget* parent)> criar;
  std::function<void(QPushButton*, bool)> habilitar;
};
QList<AppButtonKind> appButtonKinds();

// A button disabled while it holds its window's focus takes it back when it can act again,
// unless the user moved it meanwhile: Qt hands it to the next control, where Enter does
// something else. Buttons disabled together (a screen busy with one of them) hand it along
// their row; it is still a button's if it went no further than buttons that ceded it in turn.
class AppFocoDevolvido {
 public:
  // before the button's enabled state changes: whether it holds its window's focus now
  static bool tem(const QWidget* botao);
  // after it changed, with what tem() said before
  void depois(QPushButton* botao, bool ativo, bool tinhaFoco);
  QWidget* cedido() const { return cedido_.data(); }

 private:
  QPointer<QWidget> cedido_;
};

struct AppButtonMetrics {
  int height;
  int padding;
  int fontSize;
  int iconSize;
  int gap;
  static AppButtonMetrics of(AppButtonSize size);
  // Font size of the shortcut hint: the button's font size - 2.5, kept within 9.5..12.
  double shortcutFontSize() const;
};

// The push button of the whole system. Acts on a click, or on Enter, keypad Enter or Space
// while focused, and swallows a further activation within 550 ms of the last accepted one.
// Inactive (no action, disabled or loading): ignores input, takes no focus, and explains
// in its tooltip why it is unavailable. Disabled by its own state or by a container's, it
// looks inactive: the same sheet state, colours and cursor either way.
class AppButton : public QPushButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppButton)
  Q_PROPERTY(QString emphasis READ emphasisName)
  Q_PROPERTY(QString sizeName READ sizeName)

 public:
  static constexpr int kGuardMs = 550;

  explicit AppButton(const QString& label = {}, std::function<void()> onPressed = {}, QWidget* parent = nullptr);

  static AppButton* primary(const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
  static AppButton* secondary(const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
  static AppButton* danger(const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
  static AppButton* ghost(const QString& icon, const QString& label, std::function<void()> onPressed,
                          QWidget* parent = nullptr);

  void setLabel(const QString& label);
  QString label() const { return label_; }
  void setOnPressed(std::function<void()> onPressed);
  void setIconName(const QString& glyphName);
  void setShortcutLabel(const QString& shortcut);
  QString shortcutLabel() const { return shortcut_; }
  void setButtonSize(AppButtonSize size);
  AppButtonSize buttonSize() const { return size_; }
  void setEmphasis(AppButtonEmphasis emphasis);
  AppButtonEmphasis buttonEmphasis() const { return emphasis_; }
  void setLoading(bool loading);
  bool isLoading() const { return loading_; }
  void setLoadingLabel(const QString& label);
  void setActionEnabled(bool enabled);
  // Hides QWidget::setEnabled: the same act as setActionEnabled, so that a button disabled
  // either way while it holds the focus gives it back when it can act again.
  void setEnabled(bool enabled) { setActionEnabled(enabled); }
  const AppFocoDevolvido& focoDevolvido() const { return foco_; }
  void setFullWidth(bool fullWidth);
  // false: the button is left out of the keyboard's focus chain (a mouse shortcut beside a field)
  void setKeyboardFocusable(bool focusable);
  void setTooltipText(const QString& tooltip);
  void setBackgroundColor(const QColor& color);
  void setForegroundColor(const QColor& color);

  // Active: enabled, not loading, with an action.
  bool isActive() const;

  // The button that confirms what `janela` (a dialog) asks: its last shown, active primary or
  // danger button; null when it has none. Never a secondary or ghost one (the way back).
  static AppButton* confirmadorDe(QWidget* janela);
  // The shown, active button of `janela` whose label names `tecla` ("ENTER") as its key.
  static AppButton* nomeadoPor(QWidget* janela, const QString& tecla);

  // The tooltip the rules give for a label (empty: none).
  static QString tooltipFor(const QString& label, const QString& tooltip, const QString& shortcut, bool active);
  static QString informativeTooltip(const QString& label);
  static QString disabledReason(const QString& label);

  QString emphasisName() const;
  QString sizeName() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void activated();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void triggerTap();
  void rebuild();
  void refreshStyle();
  // Its look, cursor and tooltip by whether it can act now, a disabled container counted.
  void refreshLook();
  bool looksActive() const { return isActive() && isEnabled(); }

  QString label_;
  QString loadingLabel_;
  QString iconName_;
  int iconPx_ = 0;  // the glyph's size while an icon shows
  QString shortcut_;
  QString tooltip_;
  std::function<void()> onPressed_;
  AppButtonSize size_ = AppButtonSize::medium;
  AppButtonEmphasis emphasis_ = AppButtonEmphasis::standard;
  bool loading_ = false;
  bool enabledFlag_ = true;
  bool fullWidth_ = false;
  bool keyboardFocusable_ = true;
  QColor background_;
  QColor foreground_;
  QElapsedTimer lastActivation_;
  bool guardaPassada_ = false;  // a key's press already passed the guard for the click it makes
  AppFocoDevolvido foco_;

  QHBoxLayout* row_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* hint_ = nullptr;
  AppSpinner* spinner_ = nullptr;
};

// Square icon-only button of table rows and panel headers; always active, same 550 ms guard.
class AppIconButton : public QPushButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppIconButton)
  Q_PROPERTY(QString emphasis READ emphasisName)

 public:
  AppIconButton(const QString& glyphName, const QString& tooltip, std::function<void()> onPressed,
                AppButtonSize size = AppButtonSize::small, AppButtonEmphasis emphasis = AppButtonEmphasis::standard,
                QWidget* parent = nullptr);

  static QString standardTooltip(const QString& glyphName);
  QString emphasisName() const;
  // Hides QWidget::setEnabled, as AppButton's does: disabled while focused, it gives the focus
  // back when it can act again.
  void setEnabled(bool enabled);
  const AppFocoDevolvido& focoDevolvido() const { return foco_; }

 signals:
  void activated();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void triggerTap();

  std::function<void()> onPressed_;
  AppButtonEmphasis emphasis_;
  QElapsedTimer lastActivation_;
  bool guardaPassada_ = false;
  AppFocoDevolvido foco_;
};
