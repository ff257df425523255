#pragma once

#include <QComboBox>
#include <QVariant>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

// The rounded down arrow drawn at the right edge of a drop-down box; clicks go through it.
QLabel* addDropdownArrow(QComboBox* combo, const QString& objectName, int size);

struct AppDropdownItem {
  QVariant value;  // invalid: stands for no choice
  QString label;
  QString icon;  // glyph name, optional
};

// A labelled drop-down over items. Shows `value` only when an item holds it, else the hint
// ("Nenhuma opção disponível" without items). The screen keeps the value.
class AppDropdown : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDropdown)

 public:
  struct Options {
    QVariant value;
    QList<AppDropdownItem> items;
    std::function<void(const QVariant&)> onChanged;
    QString label;
    QString hint = QStringLiteral("Selecione uma opção");
    bool isRequired = false;
    bool enabled = true;
    QString prefixIcon;
  };

  explicit AppDropdown(Options options, QWidget* parent = nullptr);

  void setValue(const QVariant& value);
  // New choices (a list that follows a holder); the value is kept.
  void setItems(const QList<AppDropdownItem>& items);
  QComboBox* combo() const { return combo_; }
  QString shownText() const;
  // Required and nothing chosen: what the star promises is not there.
  bool semEscolhaObrigatoria() const;
  void setErrorText(const QString& error);
  QString errorText() const;
  // The save's check over the shown drop-downs under `raiz`: each required one with no choice
  // says so under it and the first takes the focus; false when there are none.
  static bool recusarSemEscolha(QWidget* raiz);

 private:
  void rebuild();

  Options options_;
  QComboBox* combo_;
  QLabel* erro_ = nullptr;
};

// One labelled radio with an optional description line; selected when value == groupValue.
class AppRadio : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppRadio)

 public:
  AppRadio(const QVariant& value, const QVariant& groupValue, const QString& label, const QString& description,
           std::function<void(const QVariant&)> onChanged, QWidget* parent = nullptr);

  void setGroupValue(const QVariant& groupValue);
  bool isSelected() const { return value_ == groupValue_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QVariant value_;
  QVariant groupValue_;
  QString label_;
  QString description_;
  std::function<void(const QVariant&)> onChanged_;
};

// A labelled on/off switch with a status text; asks the screen for the opposite value.
class AppSwitch : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppSwitch)

 public:
  AppSwitch(bool value, std::function<void(bool)> onChanged, const QString& label, const QString& activeText,
            const QString& inactiveText, QWidget* parent = nullptr);
  // For a screen that only keeps the value: the switch shows each press itself, then tells.
  static AppSwitch* showingPresses(bool value, std::function<void(bool)> onChanged, const QString& label,
                                   const QString& activeText, const QString& inactiveText, QWidget* parent = nullptr);

  void setValue(bool value);
  bool value() const { return value_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QRect trackRect() const;
  bool value_;
  std::function<void(bool)> onChanged_;
  QString label_;
  QString activeText_;
  QString inactiveText_;
  bool hovered_ = false;
};
