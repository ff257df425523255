#include "widgets/form/app_text_area.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "widgets/form/app_field_box.h"

namespace {

// The entry of the one-line field is styled by the application sheet by its name; the
// notes editor is another class, so it carries the same text look itself.
QString editorSheet() {
  QColor selection = AppColors::primary();
  selection.setAlphaF(0.25f);
  return QStringLiteral(
             "QPlainTextEdit { background: transparent; border: none; color: #0F172A; font-size: 13.5px; "
             "font-weight: 500; selection-background-color: %1; }"
             "QPlainTextEdit:disabled { color: #94A3B8; font-weight: 400; }")
      .arg(selection.name(QColor::HexArgb));
}

constexpr int kBoxPaddingV = 6;

}  // namespace

AppTextArea::AppTextArea(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  options_.minLines = std::max(1, options_.minLines);
  options_.maxLines = std::max(options_.minLines, options_.maxLines);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  if (!options_.label.isEmpty()) {
    auto* caption = new QLabel(options_.label, this);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    col->addWidget(caption);
  }

  box_ = new AppFieldBox(0.08, this);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(10, kBoxPaddingV, 4, kBoxPaddingV);
  row->setSpacing(0);
  input_ = new QPlainTextEdit(box_);
  input_->setObjectName(QStringLiteral("fieldTextArea"));
  input_->setFrameShape(QFrame::NoFrame);
  input_->setStyleSheet(editorSheet());
  input_->setPlaceholderText(options_.hint);
  input_->setPlainText(options_.initialValue);
  input_->setReadOnly(options_.readOnly);
  input_->setTabChangesFocus(true);
  input_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  row->addWidget(input_, 1);
  col->addWidget(box_);

  setFocusProxy(input_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  input_->installEventFilter(this);
  input_->viewport()->installEventFilter(this);
  box_->installEventFilter(this);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    fitHeight();
    if (settingText_) return;
    const QString t = input_->toPlainText();
    if (options_.onChanged) options_.onChanged(t);
    emit edited(t);
  });
  setFieldEnabled(options_.enabled);
  fitHeight();
}

QString AppTextArea::text() const { return input_->toPlainText(); }

void AppTextArea::setText(const QString& text) {
  if (text == input_->toPlainText()) return;
  settingText_ = true;
  input_->setPlainText(text);
  settingText_ = false;
}

void AppTextArea::setFieldEnabled(bool enabled) {
  options_.enabled = enabled;
  input_->setEnabled(enabled);
  if (!enabled) hovered_ = false;
  refreshBox();
}

void AppTextArea::refreshBox() { box_->setState({input_->hasFocus(), hovered_, options_.enabled, false}); }

int AppTextArea::contentLines() const {
  auto* layout = qobject_cast<QPlainTextDocumentLayout*>(input_->document()->documentLayout());
  int lines = 0;
  for (QTextBlock block = input_->document()->begin(); block.isValid(); block = block.next()) {
    if (layout) layout->ensureBlockLayout(block);
    const QTextLayout* tl = block.layout();
    lines += std::max(1, tl ? tl->lineCount() : 1);
  }
  return lines;
}

void AppTextArea::fitHeight() {
  input_->ensurePolished();
  const int lines = std::clamp(contentLines(), options_.minLines, options_.maxLines);
  if (lines == visibleLines_) return;
  visibleLines_ = lines;
  // the height of a laid-out line (leading included), as the editor stacks them
  double lineHeight = QFontMetricsF(input_->font()).lineSpacing();
  const QTextBlock first = input_->document()->firstBlock();
  if (first.layout() && first.layout()->lineCount() > 0) lineHeight = first.layout()->lineAt(0).height();
  const double margin = input_->document()->documentMargin();
  const QMargins frame = input_->contentsMargins();
  // the editor keeps one pixel below the margin before it offers to scroll
  const int h = static_cast<int>(std::ceil(lines * lineHeight + 2 * margin)) + 1 + frame.top() + frame.bottom();
  input_->setFixedHeight(h);
}

bool AppTextArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_) {
    switch (event->type()) {
      case QEvent::FocusIn:
        refreshBox();
        AppKeyboardNavigation::ensureVisible(this);
        break;
      case QEvent::FocusOut:
        refreshBox();
        break;
      case QEvent::StyleChange:
      case QEvent::FontChange:
        visibleLines_ = 0;  // the line height may have changed
        fitHeight();
        break;
      default:
        break;
    }
  } else if (watched == input_->viewport()) {
    // a new width re-wraps the text
    if (event->type() == QEvent::Resize) fitHeight();
  } else if (watched == box_) {
    if (event->type() == QEvent::Enter && options_.enabled && !hovered_) {
      hovered_ = true;
      refreshBox();
    } else if (event->type() == QEvent::Leave && hovered_) {
      hovered_ = false;
      refreshBox();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AppTextArea::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitHeight();
  if (options_.autofocus && !autofocusDone_) {
    autofocusDone_ = true;
    input_->setFocus(Qt::OtherFocusReason);
  }
}
