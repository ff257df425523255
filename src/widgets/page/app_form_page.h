#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/navigation/app_action.h"
#include "core/navigation/app_action_debouncer.h"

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
// Ctrl+S saves, Escape leaves, and the first control takes the focus on opening.
class AppFormPage : public QWidget {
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

  std::optional<int> contentWidthLimit() const { return limit_; }
  bool hasSaveBinding() const { return static_cast<bool>(saveAction()); }
  bool hasEscapeBinding() const { return static_cast<bool>(leaveAction()); }
  QWidget* content() const { return content_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppAction saveAction() const;
  AppAction leaveAction() const;
  void focusFirst();

  Options options_;
  std::optional<int> limit_;
  QWidget* content_ = nullptr;
  AppScreenShortcuts* shortcuts_ = nullptr;
  bool focusedOnce_ = false;
};
