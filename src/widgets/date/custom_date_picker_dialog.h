#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"

class QLabel;
class QComboBox;
class QStackedWidget;
class QPushButton;
class AppDatePickerGrid;

// The system's own calendar dialog, in Portuguese, with a side panel spelling out the
// chosen date. Confirming returns the chosen day at local midnight (or the initial date
// untouched when no day was clicked); anything else closes it without a date.
class CustomDatePickerDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CustomDatePickerDialog)

 public:
  CustomDatePickerDialog(QWidget* context, const QDateTime& initialDate, const QDateTime& firstDate,
                         const QDateTime& lastDate);

  static const QStringList& mesesNomes();
  static const QStringList& diasSemanaExtenso();  // Monday first
  static const QStringList& cabecalhosDias();     // Sunday first
  // The 42 days (six weeks, Sunday to Saturday) shown for the month of `month`.
  static QList<QDate> gerarDiasDoMes(const QDate& month);

  QDateTime selectedDate() const { return selected_; }
  QDate displayedMonth() const { return displayed_; }
  bool showYearPicker() const { return showYearPicker_; }
  QList<int> anosOferecidos() const;

  void mesAnterior();
  void proximoMes();
  void toggleYearPicker();
  void selecionarDia(const QDate& day);
  void selecionarAno(int year);
  void selecionarMes(int month);  // 1..12; closes the chooser
  void confirmar();

  AppDatePickerGrid* grid() const { return grid_; }
  QPushButton* titleButton() const { return title_; }
  QString titleText() const;
  QComboBox* yearCombo() const { return years_; }
  QList<QPushButton*> monthButtons() const { return monthButtons_; }

 signals:
  void dateChosen(const QDateTime& date);

 private:
  void refresh();

  QDateTime selected_;
  QDate displayed_;
  bool showYearPicker_ = false;
  int firstYear_;
  int lastYear_;
  QLabel* weekday_;
  QLabel* dayNumber_;
  QLabel* monthName_;
  QLabel* year_;
  QPushButton* title_;
  QLabel* titleText_;
  QLabel* titleArrow_;
  QStackedWidget* body_;
  AppDatePickerGrid* grid_;
  QComboBox* years_;
  QList<QPushButton*> monthButtons_;
};

// The day grid of the picker: six weeks of seven days, painted, clicked by the mouse.
class AppDatePickerGrid : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDatePickerGrid)

 public:
  explicit AppDatePickerGrid(QWidget* parent = nullptr);
  void setState(const QList<QDate>& days, const QDate& month, const QDate& selected);
  QRect cellRect(int position) const;  // 0..41
  QSize sizeHint() const override { return {420, 290}; }

 signals:
  void dayClicked(const QDate& day);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QList<QDate> days_;
  QDate month_;
  QDate selected_;
};

// Opens the picker over the caller's window; onResult receives the chosen date, or
// nothing when the dialog was closed any other way. Answers the open dialog.
CustomDatePickerDialog* showCustomDatePicker(QWidget* context, const QDateTime& initialDate,
                                             std::function<void(std::optional<QDateTime>)> onResult,
                                             const QDateTime& firstDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                             const QDateTime& lastDate = QDateTime(QDate(2045, 1, 1), QTime(0, 0)));
