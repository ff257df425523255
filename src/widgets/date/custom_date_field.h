#pragma once

#include <QDateTime>
#include <QFrame>

#include <functional>
#include <optional>

class QLineEdit;
class QLabel;
class QToolButton;

// A compact date box: typed digits are masked as dd/MM/yyyy and reported once they form a
// real date (an impossible day such as 31/02 is not); the calendar icons open the picker.
// The screen holds the value and hands it back after each onChanged.
class CustomDateField : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CustomDateField)

 public:
  CustomDateField(std::optional<QDateTime> value, std::function<void(std::optional<QDateTime>)> onChanged,
                  const QString& hint, QWidget* parent = nullptr);

  // The screen's new value: replaces the text unless typed text is being processed.
  void setValue(std::optional<QDateTime> value);
  std::optional<QDateTime> value() const { return value_; }
  QString text() const;
  QLineEdit* input() const { return input_; }
  QToolButton* clearButton() const { return clear_; }
  QToolButton* calendarButton() const { return calendar_; }
  // Complete text that is not a date (shown with the error border).
  bool hasInvalidText() const;
  // Typed text that stands for no date, whole or not: the value it reports is not what it shows.
  bool textoSemData() const;
  // The first shown date field under `raiz` whose text is no date: a save refuses it rather than
  // drop what was typed.
  static CustomDateField* comTextoSemData(const QWidget* raiz);
  // The save's check: false, with a word to the user and the field focused, when one is found.
  static bool recusarTextoSemData(QWidget* raiz);

  void abrirDatePicker();

 private:
  void processarTexto(const QString& edited);
  void refresh();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::optional<QDateTime> value_;
  std::function<void(std::optional<QDateTime>)> onChanged_;
  QLineEdit* input_;
  QToolButton* leading_;
  QToolButton* clear_;
  QToolButton* calendar_;
  QString lastText_;
  bool processing_ = false;
};
