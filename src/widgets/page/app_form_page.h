#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/navigation/app_action.h"
#include "core/navigation/app_action_debouncer.h"
#include "core/navigation/app_leave_guard.h"

class AppButton;
class AppPageHeader;
class AppScreenShortcuts;
class AppWrapLayout;
class QHBoxLayout;

// Width presets of a form: compact 960, standard and wide unbounded.
enum class AppFormWidth { compact, standard, wide };
std::optional<int> appFormWidthLimit(AppFormWidth width);

// The action bar of a record form: delete, hint and an extra button on the left, cancel
// and save on the right. A save runs through a 400 ms guard and never while running.
class AppFormFooter : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFormFooter)

 public:
  struct Options {
    std::function<void()> onCancel;
    QString cancelLabel = QStringLiteral("Cancelar");
    AppAction onSave;  // may complete later
    QString saveLabel;
    QString saveIcon = QStringLiteral("check_rounded");
    std::function<void()> onDelete;
    QString deleteLabel = QStringLiteral("Excluir");
    bool isSaving = false;
    QString hint = QStringLiteral("Campos obrigatórios");
    AppButton* extraAction = nullptr;
    std::optional<int> maxWidth;  // given: the footer draws its own bar
  };

  explicit AppFormFooter(Options options, QWidget* parent = nullptr);

  // The screen's saving flag: the save button shows busy and does nothing.
  void setSaving(bool saving);
  bool isSaving() const { return options_.isSaving; }
  bool hasSave() const { return static_cast<bool>(options_.onSave); }
  bool hasCancel() const { return static_cast<bool>(options_.onCancel); }
  const std::function<void()>& onCancel() const { return options_.onCancel; }
  // A save press: ignored while saving, while the last save runs or within 400 ms of the
  // last accepted one. Answers whether the save started.
  bool requestSave();
  // Left and right groups side by side (w >= 620) or one wrap of both.
  bool isSplit() const { return split_; }
  AppButton* saveButton() const { return save_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int width);

  Options options_;
  AppActionDebouncer debouncer_{400};
  QList<QWidget*> left_;
  QList<QWidget*> right_;
  AppButton* save_ = nullptr;
  QWidget* groups_ = nullptr;
  QHBoxLayout* splitRow_ = nullptr;
  AppWrapLayout* leftWrap_ = nullptr;
  AppWrapLayout* rightWrap_ = nullptr;
  AppWrapLayout* allWrap_ = nullptr;
  QWidget* leftBox_ = nullptr;
  QWidget* rightBox_ = nullptr;
  QWidget* allBox_ = nullptr;
  std::optional<bool> splitState_;
  bool split_ = true;
};

// A titled group of fields, boxed as a card by default.
class AppFormSection : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFormSection)

 public:
  AppFormSection(const QString& title, QWidget* child, const QString& subtitle = {}, bool boxed = true,
                 QWidget* trailing = nullptr, QWidget* parent = nullptr);
  QString titleText() const;
};

// The caption placed by hand above a control that has none.
class FieldLabel : public QLabel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FieldLabel)

 public:
  explicit FieldLabel(const QString& text, QWidget* parent = nullptr);
};

// A record form: header, a centred scrolling column of sections and a pinned footer.
// Ctrl+S saves, Escape leaves, and the first field (or the one marked autofocus) takes the
// focus on opening. Leaving
// (Escape, the header's back, the footer's cancel, the menu) after the user changed a value
// asks first.
class AppFormPage : public QWidget, public AppLeaveGuard {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFormPage)

 public:
  struct Options {
    AppPageHeader* header = nullptr;
    QList<QWidget*> children;
    QWidget* body = nullptr;
    QWidget* footer = nullptr;
    std::optional<int> maxWidth;
    std::optional<AppFormWidth> width;  // replaces maxWidth when given
    AppAction onSave;
  };

  explicit AppFormPage(Options options, QWidget* parent = nullptr);
  ~AppFormPage() override;

  std::optional<int> contentWidthLimit() const { return limit_; }
  // The values of the form's controls differ from those the user first touched.
  bool hasUnsavedChanges() const;
  // What is on screen now counts as kept (a save, a discard).
  void markSaved();
  // `save` run for this page: once it is done, the page counts as saved only when the save
  // succeeded (the page was left, or a success was shown); a refused save keeps the work unsaved.
  AppAction judgedSave(AppAction save) const;
  // A screen that builds its form again after a change (a switch that shows more fields) hands
  // the new page what the old one had: the scroll position, the unsaved-changes start, the
  // keyboard's place (the control of the same rank) and no second first focus.
  void continueFrom(const AppFormPage* previous);
  // The visible form of `widget` (it, one above it or one inside it) with unsaved changes.
  static AppFormPage* withUnsavedChanges(QWidget* widget);
  // Runs `leave` at once, or after "Descartar e Sair" when such a form would be left; `stay`
  // when the user keeps editing.
  static void confirmLeaving(QWidget* widget, std::function<void()> leave, std::function<void()> stay = {});
  // The same question over `context`, for a page that tells its unsaved work itself: `discard`
  // runs after "Descartar e Sair", `stay` when the user keeps editing (Escape included).
  static void askToDiscard(QWidget* context, std::function<void()> discard, std::function<void()> stay = {});
  bool wouldLoseWork() const override { return isVisible() && hasUnsavedChanges(); }
  void askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) override {
    confirmLeaving(this, std::move(leave), std::move(stay));
  }
  static inline const QString kDiscardTitle = QStringLiteral("Descartar alterações?");
  bool hasSaveBinding() const { return static_cast<bool>(saveAction()); }
  bool hasEscapeBinding() const { return static_cast<bool>(leaveAction()); }
  QWidget* content() const { return content_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  AppAction saveAction() const;
  AppAction leaveAction() const;
  void focusFirst();
  QStringList valuesNow() const;

  Options options_;
  std::optional<int> limit_;
  QWidget* content_ = nullptr;
  AppScreenShortcuts* shortcuts_ = nullptr;
  bool focusedOnce_ = false;
  // the control the keyboard was last on inside the page, for a page built again after it
  QPointer<QWidget> lastFocus_;
  // the controls' values when the user first pressed a key or a button in the form
  std::optional<QStringList> baseline_;
};
