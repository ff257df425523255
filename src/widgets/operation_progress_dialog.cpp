/*
 * Shows the course of an operation over the screen and, once it has ended, its outcome and the
 * actions that follow. The controller holds the data: each `changed` signal leads to rebuild,
 * which picks one of three layouts, builds its content afresh and swaps it into the card. What
 * must outlive a rebuild, such as the open details, the target width and the closing flag, is
 * therefore kept in the dialog and not in the widgets. Buttons, Esc and Enter all end in
 * closeWith, which acts once and then runs the chosen action.
 */
#include "widgets/operation_progress_dialog.h"

#include <QKeyEvent>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/operation/operation_progress_controller.h"
#include "core/theme/font_catalog.h"
#include "core/utils/log.h"
#include "core/widgets/app_spinner.h"
#include "widgets/button/app_button.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QLabel* progressText(const QString& t, int px, bool bold, const QString& color, QWidget* parent, bool wrap = true) {
  auto* l = new QLabel(t, parent);
  l->setWordWrap(wrap);
  // Colour and size go into the style sheet of the label, so code that measures the text must set
  // the same pixel size and weight on a font of its own, as twoLines does.
  l->setStyleSheet(QStringLiteral("color:%1; font-size:%2px; %3 background:transparent;")
                       .arg(color)
                       .arg(px)
                       .arg(bold ? QStringLiteral("font-weight:bold;") : QString()));
  return l;
}

QLabel* progressGlyph(const QString& name, int px, const QString& color, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(name), parent);
  l->setFont(MaterialIcons::font(px));
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(color));
  return l;
}

// at most two lines, the rest cut with an ellipsis
QLabel* twoLines(const QString& t, int px, bool bold, const QString& color, int width, QWidget* parent) {
  auto* l = progressText(t, px, bold, color, parent);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l->setFixedWidth(width);
  // The measuring font repeats the size and weight given in the style sheet; if the two differed,
  // the cut would fall in the wrong place.
  QFont f = l->font();
  f.setPixelSize(px);
  f.setBold(bold);
  const QFontMetrics fm(f);
  QString shown = t;
  // The height of 10000 leaves the text free to wrap as far as it needs, so the result tells how
  // many lines it takes at this width. With a line spacing of 15, anything taller than 30 is cut.
  const QRect full = fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, t);
  if (full.height() > 2 * fm.lineSpacing()) {
    // keep the first line whole and elide the second
    QString rest = t;
    // Shortens the text from its end, one character at a time, until what is left fits on one
    // line. The remainder becomes the second line, elided to the same width.
    int cut = rest.size();
    while (cut > 0 &&
           fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, rest.left(cut)).height() > fm.lineSpacing())
      --cut;
    shown = rest.left(cut) + QLatin1Char('\n') + fm.elidedText(rest.mid(cut).trimmed(), Qt::ElideRight, width);
  }
  l->setText(shown);
  // The height is that of two lines even for a short or empty text, so the titles and details of
  // all steps start at the same level. A line spacing of 15 gives 32.
  l->setFixedHeight(2 * fm.lineSpacing() + 2);
  return l;
}

// The 14px radius is half of the 28px side that buildProgress gives the step circles; the two must
// change together or the shape is no longer round.
QString circleStyle(const QString& bg, const QString& fg) {
  return QStringLiteral("background:%1; color:%2; border-radius:14px; font-weight:bold; font-size:12px;").arg(bg, fg);
}

}  // namespace

// Creates the dialog, opens it and moves the keyboard focus to the dialog itself, so that Enter
// arrives at keyPressEvent.
OperationProgressDialog* OperationProgressDialog::show(QWidget* context, OperationProgressController* controller) {
  auto* d = new OperationProgressDialog(context, controller);
  d->openOver();
  d->setFocus();
  return d;
}

// The order matters here: the card needs its layout before the closing call to rebuild, which
// reaches it through card()->layout(). That first rebuild also runs before the dialog is visible,
// so the starting width is set without animation.
OperationProgressDialog::OperationProgressDialog(QWidget* context, OperationProgressController* controller)
    : AppOverlayDialog(context, 0.55, false), controller_(controller) {
  setObjectName(QStringLiteral("OperationProgressDialog"));
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  auto* root = new QVBoxLayout(card());
  root->setContentsMargins(0, 0, 0, 0);
  if (controller_) connect(controller_, &OperationProgressController::changed, this, &OperationProgressDialog::rebuild);
  // The callbacks hold a guarded pointer that turns null when the dialog is destroyed, so one that
  // runs late does nothing.
  QPointer<OperationProgressDialog> self(this);
  // Esc closes only once the operation has ended
  new AppFocusTrap(this, AppAction([self] {
                     if (self && self->controller_ && self->controller_->finished()) self->closeWith(std::nullopt);
                   }));
  setFocusPolicy(Qt::StrongFocus);
  rebuild();
}

// Rejection is chosen only when there is an error message, because buildRejection dereferences it
// without a check. An operation that has not finished always gets the progress layout.
OperationProgressDialog::Layout OperationProgressDialog::layoutFor(const OperationProgressController& c) {
  if (c.finished() && !c.success() && c.errorMessage()) return Layout::rejection;
  if (c.finished() && c.success()) return Layout::success;
  return Layout::progress;
}

// Slides the card to a new maximum width in 250 ms. width_ holds the target and not the width on
// screen, so a rebuild that asks for the same width returns at once and leaves a running animation
// undisturbed.
void OperationProgressDialog::animateWidth(int width) {
  if (width == width_) return;
  if (!widthAnimation_) {
    widthAnimation_ = new QVariantAnimation(this);
    widthAnimation_->setDuration(250);
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setCardMaxWidth(v.toInt()); });
  }
  // The one animation object is used again for each change, so it is stopped before its end points
  // are replaced. Going from 660 to 580, it starts at 660 while width_ already says 580.
  widthAnimation_->stop();
  widthAnimation_->setStartValue(width_);
  widthAnimation_->setEndValue(width);
  width_ = width;
  widthAnimation_->start();
}

void OperationProgressDialog::rebuild() {
  // Once closing has begun the content stays as it is, even if the callback of the action makes
  // the controller signal another change.
  if (!controller_ || closing_) return;
  layout_ = layoutFor(*controller_);
  const bool failed = controller_->finished() && !controller_->success();
  if (content_) {
    card()->layout()->removeWidget(content_);
    // Deletion waits for the event loop because rebuild can be called from the click of the
    // details toggle, which is itself a child of this content.
    content_->deleteLater();
  }
  switch (layout_) {
    case Layout::progress:
      content_ = buildProgress();
      break;
    case Layout::success:
      content_ = buildSuccess();
      break;
    case Layout::rejection:
      content_ = buildRejection();
      break;
  }
  // The builders return a widget without a parent; adding it to the layout makes the card its
  // owner.
  card()->layout()->addWidget(content_);
  // Only a dialog already on screen animates. Before that the width is set directly, and width_
  // with it, so that a later animation has a true starting point.
  if (isVisible()) {
    animateWidth(failed ? 580 : 660);
  } else {
    width_ = failed ? 580 : 660;
    setCardMaxWidth(width_);
  }
}

QWidget* OperationProgressDialog::buildProgress() {
  const auto& c = *controller_;
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("operationProgressLayout"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(28, 24, 28, 24);
  v->setSpacing(6);
  v->addWidget(progressText(c.title(), 18, true, QStringLiteral("#0F172A"), w));
  v->addWidget(progressText(c.subtitle(), 13, false, QStringLiteral("#64748B"), w));
  v->addSpacing(18);

  auto* stepper = new QHBoxLayout;
  stepper->setSpacing(0);
  stepper->addStretch();
  const auto& steps = c.steps();
  // Narrower columns keep five steps within the card: 5 × 92 plus four connectors of 32 is 588,
  // and a 660 card less its two 28 margins leaves 604. At 110 each they would need 678.
  const int colWidth = steps.size() > 4 ? 92 : 110;
  for (int i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    QLabel* circle = nullptr;
    switch (s.status) {
      case OperationStepStatus::pending:
        circle = new QLabel(QString::number(i + 1), w);
        circle->setStyleSheet(circleStyle(QStringLiteral("#E2E8F0"), QStringLiteral("#64748B")));
        break;
      case OperationStepStatus::running:
        circle = new QLabel(QString::number(i + 1), w);
        circle->setStyleSheet(circleStyle(QStringLiteral("#166534"), QStringLiteral("#FFFFFF")));
        break;
      case OperationStepStatus::success:
        circle = progressGlyph(QStringLiteral("check"), 16, QStringLiteral("#FFFFFF"), w);
        // This replaces the whole style sheet set by progressGlyph, so the white of the glyph has
        // to be given again.
        circle->setStyleSheet(circleStyle(QStringLiteral("#16A34A"), QStringLiteral("#FFFFFF")));
        break;
      case OperationStepStatus::error:
        circle = progressGlyph(QStringLiteral("close"), 16, QStringLiteral("#FFFFFF"), w);
        circle->setStyleSheet(circleStyle(QStringLiteral("#DC2626"), QStringLiteral("#FFFFFF")));
        break;
    }
    circle->setObjectName(QStringLiteral("operationStepCircle"));
    // The status is also kept as a plain number on the widget, where it can be read without going
    // through the colours.
    circle->setProperty("status", static_cast<int>(s.status));
    circle->setAlignment(Qt::AlignCenter);
    circle->setFixedSize(28, 28);
    // Completed steps and the current one are written bold and dark, the others pale. A failed
    // step therefore stands out in its text only while it is the current one.
    const bool strong = i == c.currentStep() || s.status == OperationStepStatus::success;
    col->addWidget(circle, 0, Qt::AlignHCenter);
    col->addWidget(
        twoLines(s.title, 12, strong, strong ? QStringLiteral("#0F172A") : QStringLiteral("#94A3B8"), colWidth, w), 0,
        Qt::AlignHCenter);
    col->addWidget(twoLines(s.detail, 11, false, QStringLiteral("#94A3B8"), colWidth, w), 0, Qt::AlignHCenter);
    col->addStretch();
    stepper->addLayout(col);
    // A connector follows every step but the last and takes its colour from the step on its left:
    // green once that step has succeeded, grey until then.
    if (i + 1 < steps.size()) {
      auto* line = new QFrame(w);
      line->setFixedSize(32, 2);
      line->setStyleSheet(
          QStringLiteral("background:%1; border:none;")
              .arg(s.status == OperationStepStatus::success ? QStringLiteral("#16A34A") : QStringLiteral("#E2E8F0")));
      auto* lineBox = new QVBoxLayout;
      // Centres the line on the circles: 13 above plus half of its own height of 2 makes 14, half
      // of a 28px circle.
      lineBox->addSpacing(13);
      lineBox->addWidget(line);
      lineBox->addStretch();
      stepper->addLayout(lineBox);
    }
  }
  stepper->addStretch();
  v->addLayout(stepper);
  v->addSpacing(14);

  auto* box = new QFrame(w);
  box->setObjectName(QStringLiteral("operationStatusBox"));
  box->setStyleSheet(
      QStringLiteral("QFrame#operationStatusBox { background:#F0FDF4; border:1px solid #BBF7D0; "
                     "border-radius:12px; }"));
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(16, 14, 16, 14);
  h->setSpacing(14);
  auto* spinner = new AppSpinner(22, box);
  spinner->setColor(QColor(0x16, 0x65, 0x34));
  spinner->setStrokeWidth(2.5);
  h->addWidget(spinner, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  // The box always has a text: a general one stands in while the controller gives no detail.
  auto* detail =
      progressText(c.currentDetail().isEmpty() ? QStringLiteral("Processando operação...") : c.currentDetail(), 14,
                   true, QStringLiteral("#14532D"), box);
  detail->setObjectName(QStringLiteral("operationCurrentDetail"));
  texts->addWidget(detail);
  texts->addWidget(progressText(QStringLiteral("Este processo pode levar alguns segundos. Não feche o sistema."), 12,
                                false, QStringLiteral("#166534"), box));
  h->addLayout(texts, 1);
  v->addWidget(box);
  return w;
}

// Builds the notice of a finished, successful operation. Title and message fall back to fixed
// texts when the controller leaves them empty, while the protocol chip is simply left out.
QWidget* OperationProgressDialog::buildSuccess() {
  const auto& c = *controller_;
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("operationSuccessLayout"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(28, 20, 20, 24);
  v->setSpacing(10);
  auto* top = new QHBoxLayout;
  auto* badge = progressGlyph(QStringLiteral("check_circle"), 34, QStringLiteral("#16A34A"), w);
  badge->setFixedSize(56, 56);
  // Added after the style from progressGlyph, so this background wins over the transparent one
  // before it. The radius of 28 is half of the 56px side, which makes a circle.
  badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background:#DCFCE7; border-radius:28px;"));
  top->addWidget(badge);
  top->addStretch();
  QPointer<OperationProgressDialog> self(this);
  auto* close = new AppIconButton(
      QStringLiteral("close"), QStringLiteral("Fechar"),
      [self] {
        if (self) self->closeWith(std::nullopt);
      },
      AppButtonSize::small, AppButtonEmphasis::ghost, w);
  close->setObjectName(QStringLiteral("operationClose"));
  top->addWidget(close, 0, Qt::AlignTop);
  v->addLayout(top);
  auto* title = progressText(c.resultTitle().isEmpty() ? QStringLiteral("Operação Autorizada") : c.resultTitle(), 20,
                             true, QStringLiteral("#0F172A"), w);
  title->setObjectName(QStringLiteral("operationResultTitle"));
  v->addWidget(title);
  auto* message = progressText(c.resultMessage().isEmpty()
                                   ? QStringLiteral("O documento fiscal foi transmitido e homologado com sucesso.")
                                   : c.resultMessage(),
                               14, false, QStringLiteral("#334155"), w);
  message->setObjectName(QStringLiteral("operationResultMessage"));
  v->addWidget(message);
  if (!c.protocol().isEmpty()) {
    auto* chip = new QLabel(QStringLiteral("Protocolo: ") + c.protocol(), w);
    chip->setObjectName(QStringLiteral("operationProtocol"));
    QFont mono = FontCatalog::monoespacada();
    mono.setPixelSize(13);
    chip->setFont(mono);
    chip->setStyleSheet(QStringLiteral(
        "background:#F1F5F9; color:#0F172A; border:1px solid #E2E8F0; border-radius:8px; padding:4px 10px;"));
    v->addWidget(chip, 0, Qt::AlignLeft);
  }
  v->addSpacing(10);
  auto* row = new QHBoxLayout;
  row->addStretch();
  // One button for each action, in the order of the controller. Without actions the row stays
  // empty, and the dialog is left by the close button, Esc or Enter.
  for (const FiscalAction& a : c.actions()) {
    auto* b = AppButton::primary(
        a.label,
        [self, a] {
          if (self) self->closeWith(a);
        },
        w);
    b->setIconName(a.icon.isEmpty() ? QStringLiteral("check") : a.icon);
    b->setObjectName(QStringLiteral("operationAction"));
    row->addWidget(b);
  }
  v->addLayout(row);
  return w;
}

// Must be called only when the controller has an error message, which layoutFor has checked before
// rebuild gets here. From top to bottom: what happened, what to do next, the technical details and
// the actions.
QWidget* OperationProgressDialog::buildRejection() {
  const FiscalResolvedMessage& m = *controller_->errorMessage();
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("operationRejectionLayout"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(24, 20, 20, 22);
  v->setSpacing(12);
  QPointer<OperationProgressDialog> self(this);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  auto* badge = progressGlyph(QStringLiteral("error"), 28, QStringLiteral("#DC2626"), w);
  badge->setFixedSize(48, 48);
  badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background:#FEE2E2; border-radius:24px;"));
  header->addWidget(badge, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = progressText(m.title, 18, true, QStringLiteral("#0F172A"), w);
  title->setObjectName(QStringLiteral("operationRejectionTitle"));
  texts->addWidget(title);
  texts->addWidget(progressText(m.explanation, 14, false, QStringLiteral("#334155"), w));
  if (!m.consequence.isEmpty()) texts->addWidget(progressText(m.consequence, 13, false, QStringLiteral("#64748B"), w));
  header->addLayout(texts, 1);
  auto* close = new AppIconButton(
      QStringLiteral("close"), QStringLiteral("Fechar"),
      [self] {
        if (self) self->closeWith(std::nullopt);
      },
      AppButtonSize::small, AppButtonEmphasis::ghost, w);
  close->setObjectName(QStringLiteral("operationClose"));
  header->addWidget(close, 0, Qt::AlignTop);
  v->addLayout(header);

  const AppPalette& pal = AppColors::palette();
  auto* next = new QFrame(w);
  next->setObjectName(QStringLiteral("operationNextSteps"));
  next->setStyleSheet(QStringLiteral("QFrame#operationNextSteps { background:%1; border:1px solid %2; "
                                     "border-radius:12px; }")
                          .arg(pal.primaryLight.name(), pal.primarySubtle.name()));
  auto* nv = new QVBoxLayout(next);
  nv->setContentsMargins(16, 12, 16, 14);
  nv->setSpacing(4);
  nv->addWidget(progressText(m.nextStepsHeading, 14, true, QStringLiteral("#0F172A"), next));
  nv->addWidget(progressText(m.nextSteps, 13, false, QStringLiteral("#334155"), next));
  v->addWidget(next);

  auto* details = new QFrame(w);
  details->setObjectName(QStringLiteral("operationDetails"));
  details->setStyleSheet(QStringLiteral("QFrame#operationDetails { border:1px solid #E2E8F0; border-radius:12px; }"));
  auto* dv = new QVBoxLayout(details);
  dv->setContentsMargins(12, 6, 12, 8);
  auto* toggle = new QPushButton(
      MaterialIcons::glyph(detailsOpen_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more")), details);
  toggle->setObjectName(QStringLiteral("operationDetailsToggle"));
  toggle->setFlat(true);
  toggle->setCursor(Qt::PointingHandCursor);
  // Enter closes the notice; the details open by click
  toggle->setAutoDefault(false);
  toggle->setFocusPolicy(Qt::NoFocus);
  auto* toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(4, 0, 4, 0);
  toggleRow->addWidget(
      progressText(QStringLiteral("Ver detalhes da SEFAZ"), 13, true, QStringLiteral("#334155"), toggle));
  toggleRow->addStretch();
  auto* arrow = progressGlyph(detailsOpen_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                              QStringLiteral("#64748B"), toggle);
  toggleRow->addWidget(arrow);
  // The button shows no text of its own, as the caption and the arrow are labels laid out inside
  // it.
  toggle->setText(QString());
  // A QPushButton takes its size from its own text and icon, not from a layout placed in it, so
  // with the text empty the height must be set by hand.
  toggle->setMinimumHeight(34);
  toggle->setStyleSheet(QStringLiteral("QPushButton { border:none; background:transparent; text-align:left; }"));
  connect(toggle, &QPushButton::clicked, this, [self] {
    if (!self) return;
    // Opening or closing the details only flips the flag and builds the content again. As the flag
    // belongs to the dialog, the details also stay open when the controller signals a change.
    self->detailsOpen_ = !self->detailsOpen_;
    self->rebuild();
  });
  dv->addWidget(toggle);
  // The rows exist only while the details are open, one for each label and value, with the labels
  // in a fixed column of 140 so that the values line up.
  if (detailsOpen_) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    int r = 0;
    for (const auto& [label, value] : m.technicalDetails) {
      auto* l = progressText(label, 12, true, QStringLiteral("#64748B"), details);
      l->setFixedWidth(140);
      auto* val = progressText(value, 12, false, QStringLiteral("#0F172A"), details);
      // Lets the user select a value with the mouse, for example to copy it.
      val->setTextInteractionFlags(Qt::TextSelectableByMouse);
      grid->addWidget(l, r, 0, Qt::AlignTop);
      grid->addWidget(val, r, 1);
      ++r;
    }
    dv->addLayout(grid);
  }
  v->addWidget(details);

  auto* row = new QHBoxLayout;
  row->addStretch();
  // The secondary action is optional and stands to the left; the primary one is always there,
  // comes last, and is also the one Enter chooses.
  if (m.secondaryAction) {
    const FiscalAction a = *m.secondaryAction;
    auto* b = AppButton::secondary(
        a.label,
        [self, a] {
          if (self) self->closeWith(a);
        },
        w);
    if (!a.icon.isEmpty()) b->setIconName(a.icon);
    b->setObjectName(QStringLiteral("operationSecondaryAction"));
    row->addWidget(b);
  }
  const FiscalAction p = m.primaryAction;
  auto* b = AppButton::primary(
      p.label,
      [self, p] {
        if (self) self->closeWith(p);
      },
      w);
  if (!p.icon.isEmpty()) b->setIconName(p.icon);
  b->setObjectName(QStringLiteral("operationPrimaryAction"));
  row->addWidget(b);
  v->addLayout(row);
  return w;
}

void OperationProgressDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Until the operation has finished, Enter gets no special treatment and goes to the base class
  // like any other key.
  if (!enter || !controller_ || !controller_->finished()) {
    AppOverlayDialog::keyPressEvent(event);
    return;
  }
  // Enter answers the notice with its main action
  if (layout_ == Layout::rejection && controller_->errorMessage()) {
    closeWith(controller_->errorMessage()->primaryAction);
  } else {
    // The first action serves as the default until one marked `destaque` is found, and the first
    // marked one ends the search. With two actions of which only the second is marked, the second
    // is taken; with none marked, the first. An empty list leaves nothing chosen, and the dialog
    // just closes.
    std::optional<FiscalAction> principal;
    for (const FiscalAction& a : controller_->actions()) {
      if (!principal) principal = a;
      if (a.destaque) {
        principal = a;
        break;
      }
    }
    closeWith(principal);
  }
}

void OperationProgressDialog::closeWith(const std::optional<FiscalAction>& action) {
  // The flag is set before anything else happens, so a second click or key press during the
  // closing cannot run an action twice.
  if (closing_) return;
  closing_ = true;
  // The dialog is accepted before the callback runs, so the action starts with the notice already
  // dismissed. If it is not visible there is nothing to accept, but the action still runs.
  if (isVisible()) accept();
  if (action && action->callback) {
    // Qt does not support exceptions thrown through its event handling, and this runs from clicks
    // and key presses. A failing action is therefore logged with its label and goes no further;
    // the dialog stays closed.
    try {
      action->callback();
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("[OperationProgressDialog] Erro na ação \"%1\": %2")
                     .arg(action->label, QString::fromUtf8(e.what())));
    } catch (...) {
      Log::error(QStringLiteral("[OperationProgressDialog] Erro na ação \"%1\": erro desconhecido").arg(action->label));
    }
  }
}
