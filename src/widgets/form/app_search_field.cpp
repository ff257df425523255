/*
 * Wraps a line edit with a search icon and a clear button, and turns its edits and keys into the
 * callbacks of Options. Edits pass through textChangedInternally, which reports at once or after
 * the debounce; clear() bypasses that path and reports the empty text itself. One event filter
 * serves the frame, the input and the clear label, and refresh() derives all visual state from the
 * current text, focus and hover.
 */
#include "widgets/form/app_search_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_list_page_scope.h"
#include "core/navigation/app_screen_shortcuts.h"

AppSearchField::AppSearchField(Options options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)), input_(new QLineEdit(this)), clear_(new QLabel(this)) {
  setObjectName(QStringLiteral("searchBox"));
  setFixedHeight(options_.height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 8, 0);
  row->setSpacing(8);
  auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("search_rounded")), this);
  icon->setObjectName(QStringLiteral("searchIcon"));
  icon->setFont(MaterialIcons::font(20));
  row->addWidget(icon);
  input_->setObjectName(QStringLiteral("searchInput"));
  if (options_.autofocus) input_->setProperty(AppKeyboardNavigation::kAutofocusProperty, true);
  input_->setFrame(false);
  input_->setPlaceholderText(effectiveHint(options_.hint, options_.f1Prefix));
  input_->setEnabled(options_.enabled);
  row->addWidget(input_, 1);
  clear_->setObjectName(QStringLiteral("searchClear"));
  clear_->setFont(MaterialIcons::font(18));
  clear_->setText(MaterialIcons::glyph(QStringLiteral("close_rounded")));
  clear_->setToolTip(QStringLiteral("Limpar pesquisa (ESC)"));
  clear_->setCursor(Qt::PointingHandCursor);
  // A label has no click signal, so the filter watches its mouse release.
  clear_->installEventFilter(this);
  row->addWidget(clear_);
  setFocusProxy(input_);
  input_->installEventFilter(this);
  installEventFilter(this);

  // Each edit restarts the timer, so a burst of typing gives one callback, with the text as it is
  // when the timer fires.
  debounce_.setSingleShot(true);
  debounce_.setInterval(options_.debounceMs);
  connect(&debounce_, &QTimer::timeout, this, [this] {
    if (options_.onChanged) options_.onChanged(input_->text());
  });
  connect(input_, &QLineEdit::textChanged, this, &AppSearchField::textChangedInternally);
  refresh();
}

QString AppSearchField::effectiveHint(const QString& hint, bool f1Prefix) {
  const QString h = hint.trimmed();
  // A blank hint gives the F1 text even when f1Prefix is false.
  if (h.isEmpty()) return QStringLiteral("F1 - Buscar...");
  if (!f1Prefix) return h;
  const QString upper = h.toUpper();
  // "Produto" becomes "F1 - Produto", while "f1 - Cliente" is returned unchanged because the test
  // ignores case.
  if (upper.startsWith(QStringLiteral("F1 ")) || upper.startsWith(QStringLiteral("F1: "))) return h;
  return QStringLiteral("F1 - ") + h;
}

QString AppSearchField::text() const { return input_->text(); }

void AppSearchField::setText(const QString& text) { input_->setText(text); }

void AppSearchField::textChangedInternally() {
  refresh();
  if (!options_.onChanged) return;
  // Drops a report still pending from an earlier edit before reporting or restarting.
  debounce_.stop();
  if (options_.debounceMs <= 0) {
    options_.onChanged(input_->text());
  } else {
    debounce_.start();
  }
}

void AppSearchField::clear() {
  // Blocked so that the callback runs once, immediately, instead of also through textChanged.
  // Other listeners of the input's textChanged do not hear this clearing, and refresh has to be
  // called by hand.
  input_->blockSignals(true);
  input_->clear();
  input_->blockSignals(false);
  debounce_.stop();
  refresh();
  if (options_.onChanged) options_.onChanged(QString());
  if (options_.onClear) options_.onClear();
  input_->setFocus(Qt::OtherFocusReason);
}

void AppSearchField::refresh() {
  const bool hasText = !input_->text().isEmpty();
  clear_->setVisible(hasText && options_.enabled);
  // while there is text to clear, Escape belongs to this box, not to the screen
  input_->setProperty(AppScreenShortcuts::kWantsEscapeProperty, hasText);
  setProperty("focused", input_->hasFocus());
  setProperty("hovered", hovered_ && options_.enabled);
  setProperty("disabled", !options_.enabled);
  style()->unpolish(this);
  style()->polish(this);
  update();
}

void AppSearchField::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // Runs on each showing. On a list page the first box to register keeps the search focus;
  // elsewhere the direct-child test prevents a second shortcuts object.
  if (AppListPageScope* scope = AppListPageScope::of(this)) {
    if (!scope->searchFocus()) scope->setSearchFocus(input_);
  } else if (options_.f1Prefix && !findChild<AppScreenShortcuts*>(QString(), Qt::FindDirectChildrenOnly)) {
    // the key its hint shows works where no list page binds it (a listing inside a tab, a
    // screen of its own): F1 comes to this box while it is shown, unless the screen binds F1
    AppScreenShortcutActions teclas;
    teclas.searchFocus = input_;
    auto* atalhos = new AppScreenShortcuts(this, std::move(teclas));
    atalhos->setProperty(AppScreenShortcuts::kGivesWayProperty, true);
  }
  if (options_.autofocus && !autofocusDone_) {
    // Only the first showing takes the focus; coming back to the page later leaves it where it is.
    autofocusDone_ = true;
    input_->setFocus(Qt::OtherFocusReason);
  }
}

bool AppSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == clear_ && event->type() == QEvent::MouseButtonRelease) {
    clear();
    return true;
  }
  if (watched == this) {
    if (event->type() == QEvent::Enter && options_.enabled) {
      hovered_ = true;
      refresh();
    } else if (event->type() == QEvent::Leave) {
      hovered_ = false;
      refresh();
    }
    return false;
  }
  if (watched != input_) return false;
  if (event->type() == QEvent::FocusIn) {
    input_->deselect();
    input_->setCursorPosition(static_cast<int>(input_->text().size()));
    AppKeyboardNavigation::ensureVisible(this);
    // hasFocus() already gives the new answer when a focus event arrives, so refresh can rely on
    // it.
    refresh();
    return false;
  }
  if (event->type() == QEvent::FocusOut) {
    refresh();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Down:
      if (!options_.arrowNavigation) return false;
      // The owner's handler goes first, then the page's table; with neither, the key goes on to
      // the line edit.
      if (options_.onArrowDown) {
        options_.onArrowDown();
        return true;
      }
      if (AppListPageScope* scope = AppListPageScope::of(this)) {
        if (QWidget* table = scope->tableFocus()) {
          table->setFocus(Qt::OtherFocusReason);
          return true;
        }
      }
      return false;
    case Qt::Key_Up:
      if (options_.arrowNavigation && options_.onArrowUp) {
        options_.onArrowUp();
        return true;
      }
      return false;
    case Qt::Key_Escape:
      // An empty box lets Escape through to the screen, matching the property set in refresh.
      if (input_->text().isEmpty()) return false;
      clear();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Must come before the callback: the check afterwards sees a window with no focus widget
      // only if the callback gave the focus to nothing.
      input_->clearFocus();
      if (options_.onSubmitted) {
        // The callback may destroy this field, so only the guarded pointer is used after it, never
        // a member.
        QPointer<QLineEdit> campo = input_;
        options_.onSubmitted(input_->text());
        // nothing taken (an empty list): Enter moves on as in any field, never leaves the keys nowhere
        if (campo && campo->isVisible() && !campo->window()->focusWidget() && !AppKeyboardNavigation::nextFocus(campo))
          campo->setFocus(Qt::OtherFocusReason);
      } else {
        AppKeyboardNavigation::nextFocus(input_);
      }
      return true;
    default:
      return false;
  }
}
