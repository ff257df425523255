#include "widgets/form/app_text_area.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "widgets/form/app_field_box.h"

namespace {

// The entry of the one-line field is styled by the application sheet by its name; the
// notes editor is another class, so it carries the same text look itself, and undoes the
// padding the theme gives plain editors: the box around it pads the text.
QString editorSheet() {
  QColor selection = AppColors::primary();
  selection.setAlphaF(0.25f);
  return QStringLiteral(
             "QPlainTextEdit { background: transparent; border: none; padding: 0px; color: #0F172A; font-size: 13.5px; "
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
  if (options_.autofocus) input_->setProperty(AppKeyboardNavigation::kAutofocusProperty, true);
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
  // as a line's setText: what is typed next follows the text put there
  input_->moveCursor(QTextCursor::End);
  settingText_ = false;
}

void AppTextArea::setFieldEnabled(bool enabled) {
  options_.enabled = enabled;
  input_->setEnabled(enabled);
  refreshBox();
}

void AppTextArea::refreshBox() { box_->setState({input_->hasFocus(), false, options_.enabled, false}); }

double AppTextArea::lineHeight() const {
  // an empty layout in the editor's font gives the line box the editor lays out
  QTextLayout probe(QString(), input_->document()->defaultFont());
  QTextOption option;
  option.setUseDesignMetrics(input_->document()->useDesignMetrics());
  probe.setTextOption(option);
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLeadingIncluded(true);
  line.setLineWidth(1000);
  probe.endLayout();
  return line.height();
}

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
  QTextDocument* doc = input_->document();
  auto* layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
  const int lines = std::clamp(contentLines(), options_.minLines, options_.maxLines);
  visibleLines_ = lines;

  // The height of the first `lines` laid-out lines, measured as the editor stacks its
  // blocks, so the box shows exactly those without a scroll bar.
  const double margin = doc->documentMargin();
  double textHeight = 0;
  int counted = 0;
  for (QTextBlock block = doc->begin(); block.isValid() && counted < lines; block = block.next()) {
    const QTextLayout* tl = block.layout();
    const int blockLines = tl ? tl->lineCount() : 0;
    if (blockLines == 0) continue;
    if (counted + blockLines <= lines) {
      double blockHeight = layout ? layout->blockBoundingRect(block).height() : tl->boundingRect().height();
      if (layout && !block.next().isValid()) blockHeight -= margin;  // the last block carries the bottom margin
      textHeight += blockHeight;
      counted += blockLines;
    } else {
      const QTextLine last = tl->lineAt(lines - counted - 1);
      textHeight += last.y() + last.height();
      counted = lines;
    }
  }
  // lines the text does not fill yet (below minLines) take an empty line's height
  textHeight += (lines - counted) * lineHeight();

  // The editor offers to scroll once the text runs past its viewport less the margin
  // and one pixel; the text itself carries a margin at the top and at the bottom.
  const QMargins frame = input_->contentsMargins();
  const int h = static_cast<int>(std::ceil(textHeight + 2 * margin)) + 1 + frame.top() + frame.bottom();
  if (input_->minimumHeight() != h || input_->maximumHeight() != h) input_->setFixedHeight(h);
}

void AppTextArea::scheduleFit() {
  // the editor hears the change after this filter: its document still has the old font
  // or width, so fit once it has laid the text out again
  if (fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fitPending_ = false;
        fitHeight();
      },
      Qt::QueuedConnection);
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
        scheduleFit();  // the line height may have changed
        break;
      default:
        break;
    }
  } else if (watched == input_->viewport()) {
    // a new width re-wraps the text
    if (event->type() == QEvent::Resize) scheduleFit();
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
