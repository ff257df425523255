/*
 * Shows a time of day in a focusable box and edits it in a dialog with hour and minute spin boxes.
 * A click or a key leads to abrirPicker, which opens the dialog at value_ and receives its result
 * in a callback. A time that differs from value_ is stored, shown and then reported through
 * onChanged_, while setValue alone reports nothing. The dialog delivers one result at most, either
 * the confirmed time or nullopt.
 */
#include "widgets/date/app_time_field.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/widgets/app_dialog.h"
#include "widgets/button/app_button.h"

// An invalid starting time becomes 00:00, so value_ is valid from the start; setValue keeps it so.
AppTimeField::AppTimeField(const QTime& value, std::function<void(const QTime&)> onChanged, const QString& label,
                           QWidget* parent)
    : QFrame(parent), value_(value.isValid() ? value : QTime(0, 0)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("appTimeField"));
  setAttribute(Qt::WA_StyledBackground);
  setFocusPolicy(Qt::StrongFocus);
  // a stop of Enter's walk that always shows a time: Enter goes on with it kept, Space, Down, F4 or
  // a digit open the picker
  setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
  setProperty(AppKeyboardNavigation::kSeletorComValorProperty, true);
  setCursor(Qt::PointingHandCursor);
  setToolTip(label.isEmpty() ? QStringLiteral("Horário") : label);
  setFixedHeight(40);
  setMinimumWidth(96);
  setStyleSheet(QStringLiteral("#appTimeField{background:#FFFFFF; border:1px solid #CBD5E1; border-radius:8px;}"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(6);
  auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("schedule")), this);
  icon->setFont(MaterialIcons::font(18));
  icon->setStyleSheet(QStringLiteral("color:#64748B;"));
  row->addWidget(icon);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("timeText"));
  text_->setStyleSheet(QStringLiteral("color:#0F172A; font-size:14px; font-weight:600;"));
  row->addWidget(text_, 1);
  // Must follow the creation of text_, which setValue writes to. It also drops the seconds of the
  // starting time.
  setValue(value_);
}

// Keeps hours and minutes only, so 14:35:20 is stored as 14:35. An invalid time leaves the stored
// one in place.
void AppTimeField::setValue(const QTime& value) {
  if (value.isValid()) value_ = QTime(value.hour(), value.minute());
  text_->setText(text());
}

QString AppTimeField::text() const { return value_.toString(QStringLiteral("HH:mm")); }

// The result is cut to minutes before it is compared, matching how value_ is stored. The guarded
// pointer covers a box destroyed while its dialog is open, and value_ is updated before onChanged_
// so that the callback can read the new time from the box.
AppDialog* AppTimeField::abrirPicker() {
  QPointer<AppTimeField> self(this);
  return showAppTimePicker(this, value_, [self](std::optional<QTime> t) {
    // confirmed as it opened: nothing was chosen
    if (!self || !t || QTime(t->hour(), t->minute()) == self->value_) return;
    self->setValue(*t);
    if (self->onChanged_) self->onChanged_(self->value_);
  });
}

void AppTimeField::mouseReleaseEvent(QMouseEvent* event) {
  // The release has to land inside the box, so pressing and then dragging off it opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    abrirPicker();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void AppTimeField::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is ignored so that the numeric keypad's Enter and digits act like the main
  // ones. Combinations such as Ctrl+Enter go to the base class.
  const bool semModificador = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (semModificador && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    AppKeyboardNavigation::nextFocus(this);
    return;
  }
  if (semModificador && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Down || event->key() == Qt::Key_F4)) {
    abrirPicker();
    return;
  }
  // a digit typed on the box is the hour's first, not a key lost
  if (semModificador && event->text().size() == 1 && event->text().at(0).isDigit()) {
    AppDialog* d = abrirPicker();
    // The lookup depends on the object name that showAppTimePicker gives the hour spin box;
    // changing one without the other loses the typed digit.
    if (auto* hora = d ? d->findChild<QSpinBox*>(QStringLiteral("timeHour")) : nullptr) {
      hora->setFocus(Qt::OtherFocusReason);
      // Selecting the old hour makes the digit replace it: with 08:30 shown, typing 9 gives hour 9
      // instead of adding to the 08.
      hora->selectAll();
      QKeyEvent tecla(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
      // sendEvent delivers at once and does not take ownership, which is why the event can live on
      // the stack.
      QCoreApplication::sendEvent(hora, &tecla);
    }
    return;
  }
  QFrame::keyPressEvent(event);
}

AppDialog* showAppTimePicker(QWidget* context, const QTime& initial,
                             std::function<void(std::optional<QTime>)> onResult) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(20, 4, 20, 4);
  auto spin = [content](int max, int value, const char* name) {
    auto* s = new QSpinBox(content);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setValue(value);
    // Stepping up from 23 gives 0, and from 59 minutes gives 0 without changing the hour.
    s->setWrapping(true);
    s->setAlignment(Qt::AlignCenter);
    s->setMinimumHeight(44);
    s->setMinimumWidth(80);
    s->setStyleSheet(QStringLiteral("font-size:20px; font-weight:700;"));
    return s;
  };
  const QTime t = initial.isValid() ? initial : QTime(0, 0);
  QSpinBox* hora = spin(23, t.hour(), "timeHour");
  QSpinBox* minuto = spin(59, t.minute(), "timeMinute");
  // the spin box's own arrows, under a style sheet, draw as bare lines: the kit's buttons above
  // and below it step it (the arrow keys and the wheel still do), a click away, not a Tab stop
  const auto comSetas = [content](QSpinBox* s, const QString& nome) {
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto* coluna = new QVBoxLayout;
    coluna->setSpacing(4);
    // Captures by reference because it is called only while the column is being built. The click
    // handler runs later and so copies s and passo. Names are joined from the two parts, as in
    // timeHourMais.
    const auto seta = [&](const QString& glifo, const QString& dica, const QString& sufixo, int passo) {
      auto* b = new AppIconButton(
          glifo, dica, [s, passo] { s->stepBy(passo); }, AppButtonSize::small, AppButtonEmphasis::ghost, content);
      b->setObjectName(nome + sufixo);
      b->setFocusPolicy(Qt::NoFocus);
      return b;
    };
    coluna->addWidget(seta(QStringLiteral("expand_less"), QStringLiteral("Aumentar"), QStringLiteral("Mais"), 1), 0,
                      Qt::AlignHCenter);
    coluna->addWidget(s);
    coluna->addWidget(seta(QStringLiteral("expand_more"), QStringLiteral("Diminuir"), QStringLiteral("Menos"), -1), 0,
                      Qt::AlignHCenter);
    return coluna;
  };
  row->addStretch(1);
  row->addLayout(comSetas(hora, QStringLiteral("timeHour")));
  auto* sep = new QLabel(QStringLiteral(":"), content);
  sep->setStyleSheet(QStringLiteral("font-size:22px; font-weight:700;"));
  row->addWidget(sep);
  row->addLayout(comSetas(minuto, QStringLiteral("timeMinute")));
  row->addStretch(1);

  // The callback and the flag below are shared because entregar is copied into two handlers. With
  // a separate flag in each copy, a confirmation would be followed by a second call with nullopt.
  auto resultado = std::make_shared<std::function<void(std::optional<QTime>)>>(std::move(onResult));
  // The buttons start without handlers: the dialog needs them in its options, and their handlers
  // need the dialog.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* ok = AppButton::primary(QStringLiteral("Confirmar"), {});
  AppDialog::Options o;
  o.maxWidth = 340;
  o.actions = {cancelar, ok};
  auto* d = new AppDialog(context ? context->window() : nullptr, QStringLiteral("Selecionar horário"), content, o);
  d->setObjectName(QStringLiteral("appTimePicker"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  auto entregue = std::make_shared<bool>(false);
  auto entregar = [resultado, entregue](std::optional<QTime> v) {
    if (*entregue) return;
    *entregue = true;
    if (*resultado) (*resultado)(v);
  };
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  ok->setOnPressed([dp, hora, minuto, entregar] {
    if (!dp) return;
    // Delivers before accept, because accept emits finished and the handler below would then get
    // in first with nullopt.
    entregar(QTime(hora->value(), minuto->value()));
    dp->accept();
  });
  QObject::connect(d, &QDialog::finished, d, [entregar](int) { entregar(std::nullopt); });
  d->openOver();
  // The hour takes the focus once the dialog is open, ready for the arrow keys or typing.
  hora->setFocus();
  return d;
}
