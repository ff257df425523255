/*
 * Lays out a form as a header, a scrolling body and a footer, and keeps track of unsaved typing.
 * An application-wide event filter records the field values just before the first user input in
 * the body; comparing them with the current ones decides whether leaving asks first. Saves are
 * wrapped by judgedSave, which drops that record when they succeed, and exits pass through
 * confirmLeaving. The footer finds its page by climbing its parents, so it must sit inside the
 * page for its saves to be judged. Showing the page refreshes its shortcut actions, and the first
 * showing also places the focus.
 */
#include "widgets/page/app_form_page.h"

#include "core/widgets/teclas_da_abertura.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"
#include "widgets/page/app_wrap_layout.h"

// An empty result means no limit: the content then spans the full width.
std::optional<int> appFormWidthLimit(AppFormWidth width) {
  if (width == AppFormWidth::compact) return 960;
  return std::nullopt;
}

namespace {

// A width that is not known yet or is practically unbounded counts as 1200, which is a wide
// layout: 0 gives 1200, while 500 stays 500.
int boundedWidth(int w) { return w <= 0 || w >= QWIDGETSIZE_MAX / 2 ? 1200 : w; }

// Centres `inner` in a full-width row, limited to `limit` when given.
QWidget* centred(QWidget* inner, std::optional<int> limit, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  if (!limit) {
    h->addWidget(inner, 1);
    return row;
  }
  // the content grows up to the limit; what is left goes to both sides equally
  inner->setMaximumWidth(*limit);
  inner->setSizePolicy(QSizePolicy::Expanding, inner->sizePolicy().verticalPolicy());
  h->addStretch(1);
  // The huge factor against 1 and 1 gives the content practically the whole row until its maximum
  // stops it. With a limit of 960 in a row of 1200, the remaining 240 become 120 on each side.
  h->addWidget(inner, 100000);
  h->addStretch(1);
  return row;
}

QWidget* footerBar(QWidget* inner, std::optional<int> limit, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("formFooterBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  auto* h = new QVBoxLayout(bar);
  h->setContentsMargins(24, 14, 24, 14);
  h->addWidget(centred(inner, limit, bar));
  return bar;
}

// Returns the box and hands its layout back through wrap. The height-for-width flag lets the box
// ask for more height when its buttons wrap onto another row.
QWidget* boxOf(AppWrapLayout*& wrap, QWidget* parent, bool right) {
  auto* box = new QWidget(parent);
  wrap = new AppWrapLayout(box, 12, 8);
  wrap->setRightAligned(right);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  box->setSizePolicy(sp);
  return box;
}

}  // namespace

// --- AppFormFooter ---------------------------------------------------------------------

AppFormFooter::AppFormFooter(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appFormFooter"));
  groups_ = new QWidget(this);
  // With a maxWidth the footer draws its own bar. Without one it stays bare, because AppFormPage
  // already wraps its footer in footerBar.
  if (options_.maxWidth) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(footerBar(groups_, options_.maxWidth, this));
  } else {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(groups_);
  }

  // Each control exists only if its option is set. left_ and right_ keep them in display order
  // under groups_ for now; arrange moves them into the boxes.
  if (options_.onDelete) {
    auto* del = AppButton::danger(options_.deleteLabel, options_.onDelete, groups_);
    del->setObjectName(QStringLiteral("footerDelete"));
    del->setIconName(QStringLiteral("delete_outline_rounded"));
    left_.append(del);
  }
  if (!options_.hint.isEmpty()) {
    auto* hint = new QWidget(groups_);
    auto* h = new QHBoxLayout(hint);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("info_outline_rounded")), hint);
    icon->setObjectName(QStringLiteral("formHintIcon"));
    icon->setFont(MaterialIcons::font(14));
    h->addWidget(icon);
    auto* text = new QLabel(options_.hint, hint);
    text->setObjectName(QStringLiteral("formHint"));
    h->addWidget(text);
    left_.append(hint);
  }
  if (options_.extraAction) {
    options_.extraAction->setParent(groups_);
    left_.append(options_.extraAction);
  }
  if (options_.onCancel) {
    // Cancel asks about unsaved changes before running the callback, as leaveAction does for the
    // keyboard.
    auto* cancel = AppButton::secondary(
        options_.cancelLabel, [this] { AppFormPage::confirmLeaving(this, options_.onCancel); }, groups_);
    cancel->setObjectName(QStringLiteral("footerCancel"));
    cancel->setShortcutLabel(QStringLiteral("ESC"));
    right_.append(cancel);
  }
  if (options_.onSave) {
    // Goes through requestSave and not straight to onSave, so the button obeys the same saving
    // check and debounce as the shortcut.
    save_ = AppButton::primary(
        options_.saveLabel, [this] { requestSave(); }, groups_);
    save_->setObjectName(QStringLiteral("footerSave"));
    save_->setIconName(options_.saveIcon);
    save_->setShortcutLabel(QStringLiteral("Ctrl+S"));
    save_->setLoading(options_.isSaving);
    right_.append(save_);
  }
  for (QWidget* w : left_ + right_) {
    if (auto* b = qobject_cast<AppButton*>(w)) b->setButtonSize(AppButtonSize::medium);
  }

  leftBox_ = boxOf(leftWrap_, groups_, false);
  rightBox_ = boxOf(rightWrap_, groups_, true);
  allBox_ = boxOf(allWrap_, groups_, false);
  allWrap_->setSpacings(12, 10);
  allWrap_->setSpread(true);
  auto* stack = new QVBoxLayout(groups_);
  stack->setContentsMargins(0, 0, 0, 0);
  splitRow_ = new QHBoxLayout();
  splitRow_->setSpacing(12);
  splitRow_->addWidget(leftBox_, 0, Qt::AlignVCenter);
  splitRow_->addStretch(1);
  splitRow_->addWidget(rightBox_, 0, Qt::AlignVCenter);
  stack->addLayout(splitRow_);
  stack->addWidget(allBox_);
  // Fills the boxes once, as if wide, so the controls have a place before the first resize event.
  arrange(1200);
}

// From 620 up, the left and right groups sit apart; below that, everything shares one wrapping
// box. Going from 800 to 700 changes nothing, while 700 to 600 moves every control.
void AppFormFooter::arrange(int widthIn) {
  const bool split = boundedWidth(widthIn) >= 620;
  split_ = split;
  // splitState_ is empty until the first call, so that call always fills the boxes; later ones
  // return here unless the mode flips.
  if (splitState_ && *splitState_ == split) return;
  splitState_ = split;
  for (QWidget* w : left_ + right_) {
    // A control sits in one of the three layouts at most, and must leave it before it is added to
    // another.
    leftWrap_->removeWidget(w);
    rightWrap_->removeWidget(w);
    allWrap_->removeWidget(w);
  }
  if (split) {
    for (QWidget* w : left_) {
      w->setParent(leftBox_);
      leftWrap_->addWidget(w);
    }
    for (QWidget* w : right_) {
      w->setParent(rightBox_);
      rightWrap_->addWidget(w);
    }
  } else {
    for (QWidget* w : left_ + right_) {
      w->setParent(allBox_);
      allWrap_->addWidget(w);
    }
  }
  // setParent hides a widget in Qt, so the moved controls have to be shown again.
  for (QWidget* w : left_ + right_) w->show();
  leftBox_->setVisible(split);
  rightBox_->setVisible(split);
  allBox_->setVisible(!split);
}

void AppFormFooter::resizeEvent(QResizeEvent* event) {
  arrange(event->size().width());
  QWidget::resizeEvent(event);
}

void AppFormFooter::setSaving(bool saving) {
  options_.isSaving = saving;
  if (save_) save_->setLoading(saving);
}

// False means that nothing was started: a save is running or there is no handler. Otherwise the
// answer is the debouncer's.
bool AppFormFooter::requestSave() {
  if (options_.isSaving || !options_.onSave) return false;
  AppFormPage* page = nullptr;
  // Looked up at each request, since a footer is built before the page that adopts it. Outside a
  // page, onSave runs without being judged.
  for (QWidget* w = parentWidget(); w && !page; w = w->parentWidget()) page = qobject_cast<AppFormPage*>(w);
  return debouncer_.run(page ? page->judgedSave(options_.onSave) : options_.onSave);
}

// --- AppFormSection --------------------------------------------------------------------

AppFormSection::AppFormSection(const QString& title, QWidget* child, const QString& subtitle, bool boxed,
                               QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("appFormSection"));
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  // frame is the parent of the parts and col their layout. Boxed, both are redirected to the inner
  // card, so the code below serves both shapes.
  QWidget* frame = this;
  QVBoxLayout* col = outer;
  if (boxed) {
    outer->setContentsMargins(0, 0, 0, 20);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("formSectionCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(card);
    col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    frame = card;
  } else {
    outer->setContentsMargins(0, 0, 0, 24);
  }
  auto* caption = new QHBoxLayout();
  caption->setSpacing(12);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* t = new QLabel(title.toUpper(), frame);
  t->setObjectName(QStringLiteral("formSectionTitle"));
  QFont f = t->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  t->setFont(f);
  t->setMinimumHeight(t->fontMetrics().height());
  texts->addWidget(t);
  if (!subtitle.isEmpty()) {
    auto* s = new QLabel(subtitle, frame);
    s->setObjectName(QStringLiteral("formSectionSubtitle"));
    s->setWordWrap(true);
    texts->addWidget(s);
  }
  caption->addLayout(texts, 1);
  if (trailing) {
    trailing->setParent(frame);
    caption->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  col->addLayout(caption);
  col->addSpacing(12);
  if (boxed) {
    auto* line = new QWidget(frame);
    line->setObjectName(QStringLiteral("formSectionLine"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setFixedHeight(1);
    col->addWidget(line);
    col->addSpacing(16);
  }
  if (child) {
    child->setParent(frame);
    col->addWidget(child);
  }
}

// Reads the label back, so it returns the upper-case form: "Dados" comes out as "DADOS".
QString AppFormSection::titleText() const {
  auto* t = findChild<QLabel*>(QStringLiteral("formSectionTitle"));
  return t ? t->text() : QString();
}

FieldLabel::FieldLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setObjectName(QStringLiteral("fieldLabel"));
}

// --- AppFormPage -----------------------------------------------------------------------

AppFormPage::AppFormPage(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appPageBody"));
  // built by the key that opens it and shown a moment later: what is typed meanwhile is its own
  TeclasDaAbertura::reterPara(this);
  setProperty(AppKeyboardNavigation::kTabPeloLayoutProperty, true);
  setAttribute(Qt::WA_StyledBackground);
  // A named width overrides maxWidth, even when the named one has no limit.
  limit_ = options_.width ? appFormWidthLimit(*options_.width) : options_.maxWidth;

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (options_.header) col->addWidget(options_.header);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("formScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* scrolled = new QWidget(scroll);
  scrolled->setObjectName(QStringLiteral("appPageBody"));
  scrolled->setAttribute(Qt::WA_StyledBackground);
  auto* inset = new QVBoxLayout(scrolled);
  inset->setContentsMargins(24, 16, 24, 16);
  // A given body is used as it is and the children are ignored; they are stacked only without one.
  if (options_.body) {
    content_ = options_.body;
  } else {
    content_ = new QWidget(scrolled);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* c : options_.children) stack->addWidget(c, 0, Qt::AlignLeft | Qt::AlignTop);
    for (QWidget* c : options_.children) stack->setAlignment(c, {});  // sections take the full width
  }
  inset->addWidget(centred(content_, limit_, scrolled));
  inset->addStretch(1);
  scroll->setWidget(scrolled);
  col->addWidget(scroll, 1);
  if (options_.footer) col->addWidget(footerBar(options_.footer, limit_, this));

  shortcuts_ = new AppScreenShortcuts(this, {});
  // Key and mouse events go to the fields and not to the page, so the filter sits on the
  // application. It also covers fields added later.
  qApp->installEventFilter(this);
  // Focus moving outside the page, for instance to a dialog, does not overwrite the remembered
  // control, which continueFrom needs.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && isAncestorOf(now)) lastFocus_ = now;
  });
}

AppFormPage::~AppFormPage() {
  if (qApp) qApp->removeEventFilter(this);
}

// The page's own handler comes first, then the footer's. The footer's is not wrapped here because
// requestSave already judges it. An empty action means there is nothing to save.
AppAction AppFormPage::saveAction() const {
  QPointer<AppFormPage> self(const_cast<AppFormPage*>(this));
  if (options_.onSave) {
    return judgedSave(options_.onSave);
  }
  if (auto* footer = qobject_cast<AppFormFooter*>(options_.footer); footer && footer->hasSave()) {
    QPointer<AppFormFooter> f(footer);
    return AppAction([f] {
      if (f) f->requestSave();
    });
  }
  return {};
}

// Tries the header's back action, then the footer's cancel, then the action that closes the
// screen. A footer without cancel ends the search with no action, so the closing action is not
// used as a substitute.
AppAction AppFormPage::leaveAction() const {
  AppAction leave;
  if (options_.header && options_.header->options().onBack) {
    leave = options_.header->options().onBack;
  } else if (auto* footer = qobject_cast<AppFormFooter*>(options_.footer)) {
    if (!footer->hasCancel()) return {};
    leave = footer->onCancel();
  } else {
    leave = appCloseScreenAction(const_cast<AppFormPage*>(this));
  }
  if (!leave) return {};
  QPointer<AppFormPage> self(const_cast<AppFormPage*>(this));
  return AppAction([self, leave] {
    if (self) AppFormPage::confirmLeaving(self, [leave] { leave(); });
  });
}

// A flat list in child order, meaningful only against another list from the same structure: a row
// added or removed changes its length and so counts as a change.
QStringList AppFormPage::valuesNow() const {
  QStringList out;
  if (!content_) return out;
  for (QWidget* w : content_->findChildren<QWidget*>()) {
    if (auto* s = qobject_cast<AppSwitch*>(w)) {
      out << (s->value() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto* r = qobject_cast<AppRadio*>(w)) {
      out << (r->isSelected() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
      out << p->toPlainText();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // Ordinary push buttons stop here and add nothing. Otherwise they would reach the next
      // branch, since Qt marks their checked property as the user property.
      if (b->isCheckable()) out << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (const QMetaProperty user = w->metaObject()->userProperty(); user.isValid()) {
      out << user.read(w).toString();
    }
  }
  return out;
}

// Without recorded values there has been no user input, hence no changes. Typing something and
// undoing it gives equal lists, which also counts as unchanged.
bool AppFormPage::hasUnsavedChanges() const { return baseline_ && *baseline_ != valuesNow(); }

// Clears the record instead of taking a new one: the next input in the body records the values
// afresh.
void AppFormPage::markSaved() { baseline_.reset(); }

AppAction AppFormPage::judgedSave(AppAction save) const {
  QPointer<AppFormPage> self(const_cast<AppFormPage*>(this));
  return AppAction([self, save](const AppAction::Done& done) {
    // Read before the save starts, so a toast raised during the call is noticed. If the count goes
    // from 3 to 4 the form is marked saved; if it stays at 3 and the page is still visible, the
    // changes remain unsaved.
    const quint64 antes = AppToast::sucessosAnunciados();
    save([self, done, antes] {
      // stored: the form left (its record shown elsewhere) or said so; refused, the typed work
      // is still unsaved and leaving asks
      if (self && (!self->isVisible() || AppToast::sucessosAnunciados() != antes)) self->markSaved();
      if (done) done();
    });
  });
}

// Carries the user's state over to a page that replaces another: recorded values, focus and scroll
// position. The previous page must still be alive with its widgets, since all three are read from
// it.
void AppFormPage::continueFrom(const AppFormPage* previous) {
  if (!previous || previous == this) return;
  baseline_ = previous->baseline_;
  // Set before this page is shown, so showEvent does not move the focus restored below.
  focusedOnce_ = focusedOnce_ || previous->focusedOnce_;
  if (previous->lastFocus_)
    AppKeyboardNavigation::focusAtRank(
        this, AppKeyboardNavigation::focusRank(const_cast<AppFormPage*>(previous), previous->lastFocus_), false);
  auto* before = previous->findChild<QScrollArea*>(QStringLiteral("formScroll"));
  auto* now = findChild<QScrollArea*>(QStringLiteral("formScroll"));
  if (!before || !now) return;
  const int value = before->verticalScrollBar()->value();
  if (value <= 0) return;
  // the new column gets its height at its first layout: the position is set as the range grows to it
  QScrollBar* bar = now->verticalScrollBar();
  // The handler must disconnect itself, but its connection exists only once connect returns; the
  // shared holder lets it read the value later.
  auto reached = std::make_shared<QMetaObject::Connection>();
  *reached = connect(bar, &QScrollBar::rangeChanged, bar, [bar, value, reached](int, int max) {
    // For a position of 400, a range that first reaches 250 puts the bar at 250, and one that then
    // reaches 600 puts it at 400 and ends the handler.
    bar->setValue(std::min(value, max));
    if (max >= value) disconnect(*reached);
  });
  bar->setValue(value);
}

// Purely observes: it returns false on every path, so events go on to their target. It runs before
// the target handles them, which keeps the first typed character out of the recorded values.
bool AppFormPage::eventFilter(QObject* watched, QEvent* event) {
  // the values before the user's first key or press in the form: a form that loads its record
  // after opening counts the loaded values as its start
  if (baseline_) return false;
  const QEvent::Type t = event->type();
  if (t != QEvent::KeyPress && t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick &&
      t != QEvent::InputMethod && t != QEvent::Drop)
    return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || !content_ || !content_->isAncestorOf(w) || !isVisible()) return false;
  baseline_ = valuesNow();
  return false;
}

// The nearest enclosing page decides alone, even when it has no changes. Only a widget outside any
// page has its descendants searched, and the first visible page with changes is returned.
AppFormPage* AppFormPage::withUnsavedChanges(QWidget* widget) {
  if (!widget) return nullptr;
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* page = qobject_cast<AppFormPage*>(w))
      return page->isVisible() && page->hasUnsavedChanges() ? page : nullptr;
  for (AppFormPage* page : widget->findChildren<AppFormPage*>())
    if (page->isVisible() && page->hasUnsavedChanges()) return page;
  return nullptr;
}

void AppFormPage::confirmLeaving(QWidget* widget, std::function<void()> leave, std::function<void()> stay) {
  AppFormPage* page = withUnsavedChanges(widget);
  if (!page) {
    if (leave) leave();
    return;
  }
  QPointer<AppFormPage> p(page);
  askToDiscard(
      page,
      [p, leave] {
        // Cleared before leaving, so that a leave action passing through confirmLeaving again does
        // not ask twice.
        if (p) p->markSaved();
        if (leave) leave();
      },
      std::move(stay));
}

void AppFormPage::askToDiscard(QWidget* context, std::function<void()> discard, std::function<void()> stay) {
  // The buttons start without handlers because those need the dialog, and the dialog needs the
  // buttons to be built.
  auto* keep = AppButton::secondary(QStringLiteral("Continuar Editando"), {});
  keep->setObjectName(QStringLiteral("formContinuarEditando"));
  auto* leave = AppButton::danger(QStringLiteral("Descartar e Sair"), {});
  leave->setObjectName(QStringLiteral("formDescartarESair"));
  auto* dialog = new AppConfirmDialog(context, kDiscardTitle,
                                      QStringLiteral("Existem informações alteradas que ainda não foram salvas. "
                                                     "Deseja sair e descartar as alterações?"),
                                      {}, AppDialogVariant::warning, {keep, leave});
  dialog->setObjectName(QStringLiteral("formDescartarAlteracoes"));
  QPointer<AppConfirmDialog> d(dialog);
  keep->setOnPressed([d] {
    if (d) d->reject();
  });
  leave->setOnPressed([d, discard = std::move(discard)] {
    if (d) d->accept();
    if (discard) discard();
  });
  // Tied to the rejection and not to the button, so other ways of rejecting the dialog also count
  // as staying. Accepting does not emit it.
  if (stay) connect(dialog, &QDialog::rejected, dialog, [stay] { stay(); });
  dialog->openOver();
}

void AppFormPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  AppScreenShortcutActions a;
  a.onSave = saveAction();
  a.onBack = leaveAction();
  shortcuts_->setActions(std::move(a));
  if (focusedOnce_) return;
  focusedOnce_ = true;
  // at once, so that a key typed right after the opening lands in the field; and once more
  // after the first layout, for a form whose fields show up as it finishes building
  focusFirst();
  QPointer<AppFormPage> self(this);
  // Runs when control returns to the event loop. Focus already in one of the page's fields is left
  // alone, so a user who has moved on is not pulled back.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible()) return;
    const QWidget* now = QApplication::focusWidget();
    if (!(now && self->isAncestorOf(now) && AppKeyboardNavigation::isField(now))) self->focusFirst();
    TeclasDaAbertura::concluir(self);
  });
}

void AppFormPage::focusFirst() {
  // the field the form is about (autofocus) or its first field, never the header's "Voltar":
  // a key typed at once must not leave the form
  if (content_ && AppKeyboardNavigation::focusOpeningField(content_)) return;
  // a form without fields: the first control in reading order over the header and the form
  const auto takes = [this](QWidget* w) {
    return isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
  };
  // The focus chain is circular and spans the whole window, so the walk ends on returning to this
  // page, and takes rejects controls outside it.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (takes(w)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool AppFormPage::focusNextPrevChild(bool next) {
  // parts built again after a load go to the end of Qt's chain: Tab follows the layout instead
  AppKeyboardNavigation::orderFocusByLayout(this);
  return QWidget::focusNextPrevChild(next);
}
