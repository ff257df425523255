/*
 * Builds modal cards: a general dialog with header, body and action row, confirmations and a
 * delete question, plus a fixed-height loading button. The dialogs lay out their widgets on the
 * overlay's `card()`, add a focus trap for the keyboard and are shown with `openOver`; answers
 * come back through callbacks, mostly from the `finished` signal, rather than as return values.
 * `AppDialog` sends its close button and Escape through `runClose`, which asks in an
 * `AppConfirmDialog` before typed text is lost.
 */
#include "core/widgets/app_dialog.h"

#include "core/navigation/app_keyboard_navigation.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/utils/log.h"
#include "core/widgets/app_spinner.h"

namespace {

QFrame* dialogDivider(QWidget* parent, const char* name) {
  auto* line = new QFrame(parent);
  line->setObjectName(QString::fromLatin1(name));
  line->setFixedHeight(1);
  return line;
}

// Actions right-aligned, wrapping is left to the width: a simple right-aligned row.
QWidget* actionBar(QWidget* parent, const QList<QWidget*>& actions, int spacing) {
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 12, 20, 14);
  row->setSpacing(spacing);
  row->addStretch(1);
  for (QWidget* a : actions) {
    // The bar takes over buttons built without a parent, as the static helpers below do, so they
    // go when the dialog goes.
    a->setParent(bar);
    row->addWidget(a);
  }
  return bar;
}

// A choice is not the dialog's default (Enter in a field would run it), yet Enter on the
// focused choice runs it, as Space does.
class EnterNaEscolha : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true ends the key press here, so it neither reaches the button nor travels up to the
  // dialog; false leaves it to the normal handling.
  bool eventFilter(QObject* obj, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    // Keypad Enter carries KeypadModifier and is accepted through the mask; Ctrl+Enter or a key
    // held down is not a choice.
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->isAutoRepeat() ||
        (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    auto* b = qobject_cast<QPushButton*>(obj);
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
  }
};

QPushButton* plainButton(const QString& text, const char* role, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->installEventFilter(new EnterNaEscolha(b));
  b->setObjectName(QStringLiteral("dialogChoice"));
  b->setProperty("role", QString::fromLatin1(role));
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(38);
  return b;
}

}  // namespace

// ---- AppDialog

AppDialog::AppDialog(QWidget* context, const QString& title, QWidget* content, Options options)
    : AppOverlayDialog(context, 0.5, options.dismissible), onClose_(options.onClose) {
  // The column is filled from top to bottom: header, divider, body, then the action row if there
  // are actions. Only after that are Enter and the opening focus decided, since both depend on the
  // actions.
  setObjectName(QStringLiteral("appDialog"));
  setCardMaxWidth(options.maxWidth);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* header = new QWidget(card());
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(20, 16, 12, 14);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* t = new QLabel(title, header);
  t->setObjectName(QStringLiteral("dialogTitle"));
  t->setWordWrap(true);
  titles->addWidget(t);
  if (!options.subtitle.isEmpty()) {
    auto* s = new QLabel(options.subtitle, header);
    s->setObjectName(QStringLiteral("dialogSubtitle"));
    s->setWordWrap(true);
    titles->addWidget(s);
  }
  hl->addLayout(titles, 1);
  if (options.showCloseButton) {
    auto* close = new AppIconButton(
        QStringLiteral("close_rounded"), QStringLiteral("Fechar (ESC)"), [this] { runClose(); }, AppButtonSize::small,
        AppButtonEmphasis::ghost, header);
    close->setObjectName(QStringLiteral("dialogClose"));
    hl->addWidget(close, 0, Qt::AlignTop);
  }
  col->addWidget(header);
  col->addWidget(dialogDivider(card(), "divider"));

  auto* body = new QWidget(card());
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(20, 20, 20, 20);
  if (content) bl->addWidget(content);
  col->addWidget(body, 1);

  if (!options.actions.isEmpty()) {
    col->addWidget(dialogDivider(card(), "dividerFaint"));
    col->addWidget(actionBar(card(), options.actions, 8));
  }
  AppAction onEnter = options.onEnter;
  // Searched from the end, so the last primary or danger button is the main one: for {understood,
  // action} in `showBlocked`, with `action` primary, the search stops at its first step. Entries
  // that are not an `AppButton` are passed over.
  for (auto it = options.actions.crbegin(); it != options.actions.crend(); ++it) {
    auto* b = qobject_cast<AppButton*>(*it);
    if (b && (b->buttonEmphasis() == AppButtonEmphasis::primary || b->buttonEmphasis() == AppButtonEmphasis::danger)) {
      main_ = b;
      break;
    }
  }
  // An Enter handler given in the options wins, but `main_` stays set, and `showEvent` may still
  // give it the focus.
  if (!onEnter && main_) {
    // a field's Enter reaches the dialog; a focused button takes its own Enter first
    onEnter = [this] {
      if (main_ && main_->isActive()) main_->click();
    };
    // the opening field, when there is one, takes the focus over this at show
    main_->setFocus(Qt::OtherFocusReason);
  }
  new AppFocusTrap(
      this, [this] { runClose(); }, onEnter);
}

void AppDialog::showEvent(QShowEvent* event) {
  AppOverlayDialog::showEvent(event);
  // a main action given its work after the dialog was built could not take the focus then (an
  // inactive button takes none): with no field to open on, it has it now, never the close
  // button or "Voltar" the window would otherwise start from
  if (main_ && main_->isActive() && !AppKeyboardNavigation::openingField(this)) main_->setFocus(Qt::OtherFocusReason);
}

namespace {

// A page a stack hides behind the one it shows is still the user's work while the shown one is
// another step or tab of the same form (one with a field to type into): what was typed on the
// first tab is still there. Behind a page with nothing to type (a success page, a receipt) the
// work was done.
bool paginaEmEspera(const QWidget* p) {
  // Qt makes the stack the direct parent of its pages, so one step up is enough. A widget deeper
  // in a page gets false here; its page is tested when the walk in `noDialogo` reaches it.
  auto* pilha = qobject_cast<const QStackedWidget*>(p->parentWidget());
  if (!pilha) return false;
  QWidget* atual = pilha->currentWidget();
  return atual && atual != p && AppKeyboardNavigation::openingField(atual);
}

// Whether `w` is part of what the dialog holds: shown, or on a page waiting behind another step.
bool noDialogo(const QWidget* w, const QWidget* dialogo) {
  // `isHidden` tells whether a widget itself was hidden, not whether a parent was, so each level
  // up to the dialog is tested. Take a field on the first tab while a second tab with a field
  // shows: the field passes, its page is hidden but waiting, and the walk goes on, so a hidden
  // ancestor above the stack would still rule it out.
  for (const QWidget* p = w; p && p != dialogo; p = p->parentWidget())
    if (p->isHidden() && !paginaEmEspera(p)) return false;
  return true;
}

// What the user typed in the dialog and would lose on closing: an editable text changed by
// him (not by the program) and not empty. A search box holds no work.
bool temDigitacao(const QWidget* dialogo) {
  for (const QLineEdit* e : dialogo->findChildren<QLineEdit*>()) {
    // `setText` clears a line edit's modified flag and typing sets it, which is how filled-in
    // values are told from the user's; blanks alone do not count.
    if (!noDialogo(e, dialogo) || e->isReadOnly() || !e->isModified() || e->text().trimmed().isEmpty()) continue;
    bool busca = false;
    // The search field is recognised by class name on an ancestor below the dialog, since the line
    // edit is only its inner part.
    for (const QWidget* p = e->parentWidget(); p && p != dialogo && !busca; p = p->parentWidget())
      busca = p->inherits("AppSearchField");
    if (!busca) return true;
  }
  // The multi-line editors keep the modified flag on their document. Neither class derives from
  // the other, so each needs its own search.
  for (const QPlainTextEdit* t : dialogo->findChildren<QPlainTextEdit*>())
    if (noDialogo(t, dialogo) && !t->isReadOnly() && t->document()->isModified() &&
        !t->toPlainText().trimmed().isEmpty())
      return true;
  for (const QTextEdit* t : dialogo->findChildren<QTextEdit*>())
    if (noDialogo(t, dialogo) && !t->isReadOnly() && t->document()->isModified() &&
        !t->toPlainText().trimmed().isEmpty())
      return true;
  return false;
}

}  // namespace

// Closes by `onClose_` if there is one, else by `reject`. With `onClose_` set nothing here closes
// the dialog, so the callback has to do it.
void AppDialog::runClose() {
  // Escape or the close button over typed work asks first, as the forms do
  if (isVisible() && temDigitacao(this)) {
    // Both are built without work, because their actions need the question dialog, which itself
    // takes the buttons.
    auto* continuar = AppButton::secondary(QStringLiteral("Continuar Editando"), {});
    continuar->setObjectName(QStringLiteral("formContinuarEditando"));
    auto* descartar = AppButton::danger(QStringLiteral("Descartar e Sair"), {});
    descartar->setObjectName(QStringLiteral("formDescartarESair"));
    auto* pergunta = new AppConfirmDialog(this, QStringLiteral("Descartar alterações?"),
                                          QStringLiteral("Existem informações digitadas que ainda não foram salvas. "
                                                         "Deseja sair e descartar as alterações?"),
                                          {}, AppDialogVariant::warning, {continuar, descartar});
    pergunta->setObjectName(QStringLiteral("formDescartarAlteracoes"));
    // Weak pointers, as either dialog may be gone when a button is pressed; a plain pointer would
    // then dangle.
    QPointer<AppConfirmDialog> p(pergunta);
    QPointer<AppDialog> self(this);
    continuar->setOnPressed([p] {
      if (p) p->reject();
    });
    descartar->setOnPressed([p, self] {
      // The question closes first, and `self` is tested only after that, since closing it can run
      // other code. The rest repeats the closing choice below without testing for typed text, or
      // the question would come back.
      if (p) p->accept();
      if (!self) return;
      if (self->onClose_) {
        self->onClose_();
      } else {
        self->reject();
      }
    });
    pergunta->openOver();
    return;
  }
  if (onClose_) {
    onClose_();
  } else {
    reject();
  }
}

// ---- AppConfirmDialog

QString AppConfirmDialog::defaultIcon(AppDialogVariant variant) {
  switch (variant) {
    case AppDialogVariant::warning:
      return QStringLiteral("warning_amber_rounded");
    case AppDialogVariant::danger:
      return QStringLiteral("delete_outline_rounded");
    case AppDialogVariant::info:
      break;
  }
  return QStringLiteral("info_outline_rounded");
}

// The caller supplies the buttons and wires them; this constructor only places them. Its own close
// button rejects, so `finished` reports Rejected for it, just as for a cancel button wired to
// `reject`.
AppConfirmDialog::AppConfirmDialog(QWidget* context, const QString& title, const QString& message,
                                   const QString& detail, AppDialogVariant variant, const QList<QWidget*>& actions,
                                   int maxWidth, const QString& icon)
    : AppOverlayDialog(context, 0.5, true) {
  setObjectName(QStringLiteral("appConfirmDialog"));
  setCardMaxWidth(maxWidth);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* header = new QWidget(card());
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(20, 16, 12, 14);
  auto* t = new QLabel(title, header);
  t->setObjectName(QStringLiteral("dialogTitle"));
  hl->addWidget(t, 1);
  hl->addWidget(new AppIconButton(
                    QStringLiteral("close_rounded"), QStringLiteral("Fechar (ESC)"), [this] { reject(); },
                    AppButtonSize::small, AppButtonEmphasis::ghost, header),
                0, Qt::AlignTop);
  col->addWidget(header);
  col->addWidget(dialogDivider(card(), "divider"));

  // Set as a dynamic property below, so a style sheet can select on it; the icon follows the
  // variant too unless the caller names one.
  const QString variantName = variant == AppDialogVariant::danger    ? QStringLiteral("danger")
                              : variant == AppDialogVariant::warning ? QStringLiteral("warning")
                                                                     : QStringLiteral("info");
  auto* body = new QWidget(card());
  auto* bl = new QHBoxLayout(body);
  bl->setContentsMargins(24, 24, 24, 24);
  bl->setSpacing(16);
  auto* disc = new QLabel(MaterialIcons::glyph(icon.isEmpty() ? defaultIcon(variant) : icon), body);
  disc->setObjectName(QStringLiteral("confirmIcon"));
  disc->setProperty("variant", variantName);
  disc->setFont(MaterialIcons::font(24));
  disc->setFixedSize(44, 44);
  disc->setAlignment(Qt::AlignCenter);
  bl->addWidget(disc, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(6);
  auto* m = new QLabel(message, body);
  m->setObjectName(QStringLiteral("confirmMessage"));
  m->setWordWrap(true);
  texts->addWidget(m);
  if (!detail.isEmpty()) {
    auto* d = new QLabel(detail, body);
    d->setObjectName(QStringLiteral("confirmDetail"));
    d->setWordWrap(true);
    texts->addWidget(d);
  }
  bl->addLayout(texts, 1);
  col->addWidget(body);
  col->addWidget(dialogDivider(card(), "dividerFaint"));
  col->addWidget(actionBar(card(), actions, 10));
  new AppFocusTrap(this);  // Escape closes without a result; Enter stays with the focused button
}

// Turns the dialog's outcome into a bool: the confirm button accepts, which gives
// `onResult(true)`; Cancel and the close button reject, which gives false. The callback may be
// empty.
AppConfirmDialog* AppConfirmDialog::show(QWidget* context, const QString& title, const QString& message,
                                         const QString& confirmLabel, std::function<void(bool)> onResult,
                                         const QString& icon, bool isDanger) {
  auto* cancel = plainButton(QStringLiteral("Cancelar"), "outlined", nullptr);
  auto* ok = plainButton(confirmLabel, isDanger ? "filledDanger" : "filledPrimary", nullptr);
  auto* dialog =
      new AppConfirmDialog(context, title, message, {}, isDanger ? AppDialogVariant::danger : AppDialogVariant::warning,
                           {cancel, ok}, 480, icon);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // The dialog is also the receiver, so the connection ends with it; the callback is held by copy,
  // because the parameter ends with this function.
  connect(dialog, &QDialog::finished, dialog, [onResult](int r) {
    if (onResult) onResult(r == QDialog::Accepted);
  });
  dialog->openOver();
  return dialog;
}

AppConfirmDialog* AppConfirmDialog::showConfirmation(QWidget* context, const QString& message,
                                                     std::function<void(bool)> onResult) {
  return show(context, QStringLiteral("Excluir conta contábil?"), message, QStringLiteral("Excluir"),
              std::move(onResult), QStringLiteral("delete_outline_rounded"), true);
}

// Three answers do not fit accept and reject, so the choice travels as text: CONTINUAR, SAIR or
// SALVAR. The close button rejects without choosing, and `onResult` then gets an empty optional,
// which callers must handle.
AppConfirmDialog* AppConfirmDialog::showUnsavedChanges(QWidget* context,
                                                       std::function<void(std::optional<QString>)> onResult) {
  auto* keep = plainButton(QStringLiteral("Continuar Editando"), "outlined", nullptr);
  auto* leave = plainButton(QStringLiteral("Sair sem Salvar"), "outlinedDanger", nullptr);
  auto* save = plainButton(QStringLiteral("Salvar e Sair"), "filledPrimary", nullptr);
  auto* dialog = new AppConfirmDialog(
      context, QStringLiteral("Alterações Não Salvas"), QStringLiteral("Você fez alterações neste modelo de etiqueta."),
      QStringLiteral("O que deseja fazer?"), AppDialogVariant::info, {keep, leave, save}, 540);
  dialog->setDismissible(false);
  // Shared by the button handlers and the `finished` handler, and kept alive by them after this
  // function returns.
  auto result = std::make_shared<std::optional<QString>>();
  // The text is stored before `accept`, because `accept` emits `finished`, whose handler reads it.
  const auto choose = [dialog, result](const char* value) {
    *result = QString::fromLatin1(value);
    dialog->accept();
  };
  connect(keep, &QPushButton::clicked, dialog, [choose] { choose("CONTINUAR"); });
  connect(leave, &QPushButton::clicked, dialog, [choose] { choose("SAIR"); });
  connect(save, &QPushButton::clicked, dialog, [choose] { choose("SALVAR"); });
  connect(dialog, &QDialog::finished, dialog, [onResult, result](int) {
    if (onResult) onResult(*result);
  });
  dialog->openOver();
  return dialog;
}

// `onClosed` runs on `finished` whichever button closed the dialog; `onAction` runs before it only
// if the action button was used. Both wait for that signal, so the action starts once the dialog
// has been dismissed.
AppDialog* AppConfirmDialog::showBlocked(QWidget* context, const QString& title, const QString& message,
                                         const QString& actionLabel, std::function<void()> onAction,
                                         std::function<void()> onClosed) {
  auto* text = new QLabel(message);
  text->setObjectName(QStringLiteral("blockedMessage"));
  text->setWordWrap(true);
  auto runAction = std::make_shared<bool>(false);
  AppDialog* dialog = nullptr;
  auto* understood = new AppButton(QStringLiteral("Entendi"), [] {});
  auto* action = new AppButton(actionLabel, [] {});
  understood->setButtonSize(AppButtonSize::small);
  action->setButtonSize(AppButtonSize::small);
  // Set before the dialog is built, because its constructor looks for a primary button to tie to
  // Enter.
  action->setEmphasis(AppButtonEmphasis::primary);
  AppDialog::Options options;
  options.actions = {understood, action};
  dialog = new AppDialog(context, title, text, options);
  QPointer<AppDialog> guard(dialog);
  understood->setOnPressed([guard] {
    if (guard) guard->reject();
  });
  // The flag goes first: `accept` emits `finished`, and the handler below would otherwise see
  // false and skip the action.
  action->setOnPressed([guard, runAction] {
    *runAction = true;
    if (guard) guard->accept();
  });
  connect(dialog, &QDialog::finished, dialog, [runAction, onAction, onClosed](int) {
    if (*runAction && onAction) onAction();
    if (onClosed) onClosed();
  });
  dialog->openOver();
  return dialog;
}

// ---- ConfirmDeleteDialog

ConfirmDeleteDialog::ConfirmDeleteDialog(QWidget* context, const QString& title, const QString& message,
                                         std::function<void()> onConfirm, const QString& confirmLabel)
    : AppOverlayDialog(context, 0.5, true), onConfirm_(std::move(onConfirm)) {
  // Cancel and Escape reject; the delete button goes to `confirm`, which runs the callback before
  // it closes anything.
  setObjectName(QStringLiteral("confirmDeleteDialog"));
  setCardMaxWidth(420);
  card()->setProperty("rounded", QStringLiteral("16"));
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(0);
  auto* disc = new QLabel(MaterialIcons::glyph(QStringLiteral("delete_outline_rounded")), card());
  disc->setObjectName(QStringLiteral("deleteIcon"));
  disc->setFont(MaterialIcons::font(28));
  disc->setFixedSize(54, 54);
  disc->setAlignment(Qt::AlignCenter);
  col->addWidget(disc, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  auto* t = new QLabel(title, card());
  t->setObjectName(QStringLiteral("deleteTitle"));
  t->setAlignment(Qt::AlignCenter);
  t->setWordWrap(true);
  col->addWidget(t);
  col->addSpacing(8);
  auto* m = new QLabel(message, card());
  m->setObjectName(QStringLiteral("deleteMessage"));
  m->setAlignment(Qt::AlignCenter);
  m->setWordWrap(true);
  col->addWidget(m);
  col->addSpacing(22);
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  auto* cancel = AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { reject(); }, card());
  cancel->setFullWidth(true);
  auto* ok = AppButton::danger(
      confirmLabel, [this] { confirm(); }, card());
  ok->setObjectName(QStringLiteral("deleteConfirm"));
  ok->setFullWidth(true);
  row->addWidget(cancel, 1);
  row->addWidget(ok, 1);
  col->addLayout(row);
  new AppFocusTrap(this, [this] { reject(); });
  QPointer<AppButton> focusTarget(cancel);
  // Queued, so the focus moves once control is back in the event loop, not during construction. It
  // goes to Cancel, so an Enter pressed at once does not delete. The call is dropped if the dialog
  // is destroyed first, and the weak pointer covers the button.
  QMetaObject::invokeMethod(
      this,
      [focusTarget] {
        if (focusTarget) focusTarget->setFocus();
      },
      Qt::QueuedConnection);
}

// Runs the callback while the dialog is still up, then closes it only if it is still the active
// modal window. The callback may have closed or destroyed the dialog, or opened another modal one
// over it; in each case the dialog is left as it is.
void ConfirmDeleteDialog::confirm() {
  Log::info(QStringLiteral("[ConfirmDeleteDialog] Executando callback onConfirm..."));
  QPointer<ConfirmDeleteDialog> self(this);
  if (onConfirm_) onConfirm_();
  if (self && self->isVisible() && QApplication::activeModalWidget() == self) {
    Log::info(QStringLiteral("[ConfirmDeleteDialog] Fechando diálogo com pop(true)..."));
    self->accept();
  } else {
    Log::info(
        QStringLiteral("[ConfirmDeleteDialog] Diálogo já foi desempilhado em onConfirm. Evitando pop duplo da tela."));
  }
}

// For a confirmed delete the order is `onConfirm`, then `accept`, then `onResult(true)`. If
// `onConfirm` closes the dialog itself, `onResult` gets whatever that close reported.
ConfirmDeleteDialog* ConfirmDeleteDialog::open(QWidget* context, const QString& title, const QString& message,
                                               std::function<void()> onConfirm, std::function<void(bool)> onResult,
                                               const QString& confirmLabel) {
  auto* dialog = new ConfirmDeleteDialog(context, title, message, std::move(onConfirm), confirmLabel);
  connect(dialog, &QDialog::finished, dialog, [onResult](int r) {
    if (onResult) onResult(r == QDialog::Accepted);
  });
  dialog->openOver();
  return dialog;
}

// ---- AppLoadingButton

AppLoadingButton::AppLoadingButton(const QString& label, const QString& icon, const QColor& color,
                                   std::function<void()> onPressed, QWidget* parent)
    : AppButton(label, std::move(onPressed), parent), color_(color) {
  setObjectName(QStringLiteral("appLoadingButton"));
  // the button paints its own panel; the sheets below give the caption its colours, and
  // a label's own sheet wins over what the button's sheet says about labels
  if (auto* text = findChild<QLabel*>(QStringLiteral("appButtonText"))) {
    text->setStyleSheet(
        QStringLiteral("QLabel { color: #0F172A; background: transparent; font-size: 13.5px; "
                       "font-weight: 700; } QLabel[active=\"false\"] { color: #94A3B8; }"));
  }
  if (auto* glyph = findChild<QLabel*>(QStringLiteral("appButtonIcon"))) {
    glyph->setStyleSheet(
        QStringLiteral("QLabel { color: #0F172A; background: transparent; } "
                       "QLabel[active=\"false\"] { color: #94A3B8; }"));
  }
  if (auto* spinner = findChild<AppSpinner*>(QStringLiteral("appButtonSpinner"))) spinner->setStrokeWidth(2.2);
  setIconName(icon);
  setButtonSize(AppButtonSize::medium);
  setFullWidth(true);
  setForegroundColor(QColor::fromRgb(AppColors::kText));  // the spinner's colour
  // Last, because the size set above brings its own height.
  keepHeight();
}

QColor AppLoadingButton::panelColor() const { return isActive() ? color_ : QColor::fromRgb(AppColors::kSurfaceLight); }

QSize AppLoadingButton::sizeHint() const { return {AppButton::sizeHint().width(), kHeight}; }

QSize AppLoadingButton::minimumSizeHint() const { return sizeHint(); }

// Both bounds are compared first, so the many calls from `event` change nothing while the height
// is right.
void AppLoadingButton::keepHeight() {
  if (minimumHeight() != kHeight || maximumHeight() != kHeight) setFixedHeight(kHeight);
}

bool AppLoadingButton::event(QEvent* event) {
  // the base sets its size's height on every change of state; this button is 46 high
  switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
      keepHeight();
      break;
    default:
      break;
  }
  return AppButton::event(event);
}

// Draws only the panel; caption, icon and spinner are child widgets that paint themselves on top.
// The base's painting is not called.
void AppLoadingButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool focused = hasFocus() && isActive();
  const qreal pen = focused ? 2.0 : 1.0;
  // Half the pen inwards, so the outline is not cut at the widget edge: 1 px for the 2 px focus
  // outline, 0.5 px otherwise.
  const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
  p.setPen(QPen(focused ? AppColors::primary() : QColor::fromRgb(AppColors::kBorder), pen));
  p.setBrush(panelColor());
  p.drawRoundedRect(r, 10, 10);
}
