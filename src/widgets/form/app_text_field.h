#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/utils/input_formatters.h"

class QLabel;
class QLineEdit;
class AppFieldBox;
class QHBoxLayout;

// The base text-entry control: caption row (caption, red "*", glossary help icon), the
// bordered box with optional cells at either edge, and a note or error line below.
// The screen holds the value; the field reports edits through onChanged.
class AppTextField : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppTextField)

 public:
  struct Options {
    QString initialValue;
    QString label;
    QString hint;
    QString note;
    QString tooltip;  // empty: the glossary's hint for the label
    QString errorText;
    bool isRequired = false;
    bool enabled = true;
    bool readOnly = false;
    bool autofocus = false;
    bool obscure = false;
    QString prefixIcon;  // glyph name
    QString prefixText;
    QString prefixLabel;
    QString suffixIcon;  // glyph name
    QString suffixText;
    QString suffixLabel;
    QString suffixLabelIcon;  // glyph name
    std::vector<std::shared_ptr<InputFormatter>> formatters;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    std::function<void()> onTap;
    int maxLength = 0;  // 0: no limit
    Qt::Alignment align = Qt::AlignLeft;
  };

  explicit AppTextField(Options options, QWidget* parent = nullptr);

  QLineEdit* input() const { return input_; }
  QString text() const;
  // Replaces the text from outside (not an edit: onChanged is not called).
  void setText(const QString& text);
  void setErrorText(const QString& error);
  void setNote(const QString& note);
  void setFieldEnabled(bool enabled);
  void setObscure(bool obscure);
  // A widget placed at the end inside the box (an eye, a button ...).
  void setSuffixWidget(QWidget* widget);

 signals:
  void edited(const QString& text);
  void externallyChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyFormatters(const QString& newText);
  void refreshBox();

 protected:
  // A value it opens with is selected when the keys reach it, until the user types in it: what is
  // typed then replaces the value (an amount that opens filled).
  bool selecionaAoEntrar_ = false;

 private:
  bool digitado_ = false;
  Options options_;
  QLineEdit* input_ = nullptr;
  AppFieldBox* box_ = nullptr;
  QHBoxLayout* boxRow_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* messageIcon_ = nullptr;
  QWidget* messageRow_ = nullptr;
  QString lastText_;
  int lastCursor_ = 0;
  bool autofocusDone_ = false;
};

// Masked text with a show/hide eye at the end.
class AppPasswordField : public AppTextField {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppPasswordField)

 public:
  explicit AppPasswordField(Options options, QWidget* parent = nullptr);
  bool isMasked() const;
  void toggleMask();

 private:
  QLabel* eye_ = nullptr;
};

// Money: "R$" cell, at most 11 digits read as centavos, always two decimals.
class AppCurrencyField : public AppTextField {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppCurrencyField)

 public:
  explicit AppCurrencyField(Options options, QWidget* parent = nullptr);
  qint64 centavos() const;
  void setCentavos(qint64 centavos);
};

// Numbers: decimal mode (quantity formatter, 9 integer digits) or integer mode (10 digits);
// a raw machine number put in from outside ("12.5") is rewritten in the Brazilian form.
class AppNumberField : public AppTextField {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppNumberField)

 public:
  struct NumberOptions {
    bool decimal = true;
    int decimalPlaces = 3;
    bool autoNote = false;
    bool showCalculator = false;
    QString unit;
  };
  AppNumberField(Options options, NumberOptions number, QWidget* parent = nullptr);

  // The number shown, or 0 when the text does not read.
  double value() const;
  // Puts text from outside, rewriting a raw number such as "12.5".
  void setRawText(const QString& text);

  static Options prepare(Options options, const NumberOptions& number);

 private:
  NumberOptions number_;
};

// Decimal mode with 3 places, automatic note, unit cell.
class AppQuantityField : public AppNumberField {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppQuantityField)

 public:
  explicit AppQuantityField(Options options, const QString& unit = {}, bool showCalculator = false,
                            QWidget* parent = nullptr);
};

// Decimal mode with 2 places and a "%" cell.
class AppPercentageField : public AppNumberField {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppPercentageField)

 public:
  explicit AppPercentageField(Options options, QWidget* parent = nullptr);
};
