#pragma once

#include <QDate>
#include <QDateTime>
#include <QPair>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"

class CustomDateField;
class QLabel;

// A period chooser made of two date boxes (each with its calendar): confirming hands back
// the first and the last day, both inside [firstDate, lastDate] and in order.
class AppDateRangeDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDateRangeDialog)

 public:
  using Range = QPair<QDate, QDate>;

  AppDateRangeDialog(QWidget* context, const QDate& firstDate, const QDate& lastDate, const Range& initial,
                     std::function<void(std::optional<Range>)> onResult);

  CustomDateField* inicioField() const { return inicio_; }
  CustomDateField* fimField() const { return fim_; }
  QString erro() const;
  // Checks and, when the period holds, closes with it.
  bool confirmar();
  void setPeriodo(const QDate& inicio, const QDate& fim);

  // Why a period cannot be used; empty when it can.
  static QString validar(const std::optional<QDate>& inicio, const std::optional<QDate>& fim, const QDate& firstDate,
                         const QDate& lastDate);

 private:
  AppDateRangeDialog(QWidget* context, QWidget* content, const QDate& firstDate, const QDate& lastDate,
                     const Range& initial, std::function<void(std::optional<Range>)> onResult);
  void entregar(std::optional<Range> range);

  QDate first_;
  QDate last_;
  std::optional<QDate> inicioValor_;
  std::optional<QDate> fimValor_;
  CustomDateField* inicio_ = nullptr;
  CustomDateField* fim_ = nullptr;
  QLabel* erro_ = nullptr;
  std::function<void(std::optional<Range>)> onResult_;
  bool entregue_ = false;
};

// Opens the period chooser over the caller's window.
AppDateRangeDialog* showAppDateRangePicker(QWidget* context, const QDate& firstDate, const QDate& lastDate,
                                           const AppDateRangeDialog::Range& initial,
                                           std::function<void(std::optional<AppDateRangeDialog::Range>)> onResult);
