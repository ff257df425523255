/*
 * Builds a dialog in which the user enters a start and an end date, and hands the pair, or
 * nothing, to a callback. The two date boxes report edits into inicioValor_ and fimValor_, which
 * confirmar checks through validar before delivering them. A confirmed period and the dialog's
 * finished signal both end in entregar, where entregue_ lets just the first result reach the
 * caller.
 */
#include "widgets/date/app_date_range_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/utils/date_formatter.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"

namespace {

// The date boxes work with QDateTime while the period is held as QDate, so days cross over as
// 00:00 of that day.
QDateTime meiaNoite(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

// Creates the content widget ahead of the base class, because the private constructor has to pass
// it to AppDialog and then lay out the date boxes in that same widget.
AppDateRangeDialog::AppDateRangeDialog(QWidget* context, const QDate& firstDate, const QDate& lastDate,
                                       const Range& initial, std::function<void(std::optional<Range>)> onResult)
    : AppDateRangeDialog(context, new QWidget, firstDate, lastDate, initial, std::move(onResult)) {}

AppDateRangeDialog::AppDateRangeDialog(QWidget* context, QWidget* content, const QDate& firstDate,
                                       const QDate& lastDate, const Range& initial,
                                       std::function<void(std::optional<Range>)> onResult)
    : AppDialog(context ? context->window() : nullptr, QStringLiteral("Selecionar período"), content,
                [] {
                  AppDialog::Options o;
                  o.maxWidth = 560;
                  o.subtitle = QStringLiteral("Escolha a data inicial e a data final");
                  return o;
                }()),
      first_(firstDate),
      last_(lastDate),
      onResult_(std::move(onResult)) {
  setObjectName(QStringLiteral("appDateRangePicker"));
  // An invalid QDate in initial stands for no date on that side: the optional stays unset and its
  // box starts empty.
  if (initial.first.isValid()) inicioValor_ = initial.first;
  if (initial.second.isValid()) fimValor_ = initial.second;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(20, 4, 20, 4);
  v->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  // The callbacks test this guarded pointer, so one that runs after the dialog is destroyed does
  // nothing.
  QPointer<AppDateRangeDialog> self(this);
  inicio_ = new CustomDateField(
      inicioValor_ ? std::optional<QDateTime>(meiaNoite(*inicioValor_)) : std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (!self) return;
        self->inicioValor_ = d ? std::optional<QDate>(d->date()) : std::nullopt;
        // erro_ is created further down. That order holds because CustomDateField does not call
        // onChanged while it is being constructed.
        self->erro_->clear();
      },
      QStringLiteral("De (dd/mm/aaaa)"), content);
  inicio_->setObjectName(QStringLiteral("rangeInicio"));
  fim_ = new CustomDateField(
      fimValor_ ? std::optional<QDateTime>(meiaNoite(*fimValor_)) : std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (!self) return;
        self->fimValor_ = d ? std::optional<QDate>(d->date()) : std::nullopt;
        self->erro_->clear();
      },
      QStringLiteral("Até (dd/mm/aaaa)"), content);
  fim_->setObjectName(QStringLiteral("rangeFim"));
  row->addWidget(inicio_, 1);
  auto* ate = new QLabel(QStringLiteral("até"), content);
  ate->setStyleSheet(QStringLiteral("color:#64748B;"));
  row->addWidget(ate);
  row->addWidget(fim_, 1);
  v->addLayout(row);
  erro_ = new QLabel(content);
  erro_->setObjectName(QStringLiteral("rangeErro"));
  erro_->setStyleSheet(QStringLiteral("color:#DC2626; font-size:12px;"));
  erro_->setWordWrap(true);
  v->addWidget(erro_);

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->reject();
  });
  auto* aplicar = AppButton::primary(QStringLiteral("Aplicar período"), [self] {
    if (self) self->confirmar();
  });
  auto* acoes = new QHBoxLayout;
  acoes->addStretch(1);
  acoes->addWidget(cancelar);
  acoes->addWidget(aplicar);
  v->addSpacing(6);
  v->addLayout(acoes);
  // Closing without a confirmed period reports nullopt. After a confirmation this still runs, but
  // entregar ignores it.
  connect(this, &QDialog::finished, this, [this](int) { entregar(std::nullopt); });
}

QString AppDateRangeDialog::erro() const { return erro_->text(); }

// Sets the optionals itself because CustomDateField::setValue does not call onChanged. An invalid
// date empties its side.
void AppDateRangeDialog::setPeriodo(const QDate& inicio, const QDate& fim) {
  inicioValor_ = inicio.isValid() ? std::optional<QDate>(inicio) : std::nullopt;
  fimValor_ = fim.isValid() ? std::optional<QDate>(fim) : std::nullopt;
  inicio_->setValue(inicioValor_ ? std::optional<QDateTime>(meiaNoite(*inicioValor_)) : std::nullopt);
  fim_->setValue(fimValor_ ? std::optional<QDateTime>(meiaNoite(*fimValor_)) : std::nullopt);
}

// The checks run in order and the first failure gives the message. Equal dates pass, so 10/03 to
// 10/03 is a one-day period.
QString AppDateRangeDialog::validar(const std::optional<QDate>& inicio, const std::optional<QDate>& fim,
                                    const QDate& firstDate, const QDate& lastDate) {
  if (!inicio || !fim) return QStringLiteral("Informe a data inicial e a data final.");
  if (*fim < *inicio) return QStringLiteral("A data final deve ser igual ou posterior à data inicial.");
  // Since the start is already known not to follow the end, testing the start against the lower
  // bound and the end against the upper one covers both dates. An invalid bound sets no limit on
  // its side.
  if ((firstDate.isValid() && *inicio < firstDate) || (lastDate.isValid() && *fim > lastDate))
    return QStringLiteral("Escolha datas entre %1 e %2.")
        .arg(DateFormatter::formatDate(meiaNoite(firstDate)), DateFormatter::formatDate(meiaNoite(lastDate)));
  return {};
}

bool AppDateRangeDialog::confirmar() {
  // typed text that is not a date yet counts as no date
  if (inicio_->hasInvalidText()) inicioValor_.reset();
  // The field does not report a complete but impossible date: after 10/03/2024 is changed to
  // 31/02/2024, the optional still holds the earlier day. Resetting it makes validar ask for the
  // dates instead of accepting a day no longer shown.
  if (fim_->hasInvalidText()) fimValor_.reset();
  const QString e = validar(inicioValor_, fimValor_, first_, last_);
  if (!e.isEmpty()) {
    erro_->setText(e);
    return false;
  }
  // Both optionals hold a value here, as validar rejects a missing one. Delivery must come before
  // accept, whose finished signal would otherwise deliver nullopt first.
  entregar(Range(*inicioValor_, *fimValor_));
  accept();
  return true;
}

// The flag is set before the callback runs, so closing the dialog from inside onResult_ cannot
// deliver a second result.
void AppDateRangeDialog::entregar(std::optional<Range> range) {
  if (entregue_) return;
  entregue_ = true;
  if (onResult_) onResult_(range);
}

AppDateRangeDialog* showAppDateRangePicker(QWidget* context, const QDate& firstDate, const QDate& lastDate,
                                           const AppDateRangeDialog::Range& initial,
                                           std::function<void(std::optional<AppDateRangeDialog::Range>)> onResult) {
  auto* d = new AppDateRangeDialog(context, firstDate, lastDate, initial, std::move(onResult));
  // The dialog deletes itself once closed, so a caller that keeps the returned pointer should
  // guard it, for example with QPointer.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}
