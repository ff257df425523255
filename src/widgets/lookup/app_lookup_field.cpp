/*
 * Shows a chosen catalogue entry in a clickable box and picks another in a modal that searches a
 * source page by page. The field opens the modal with its present value and gets the choice back
 * through a callback, yet keeps its old value until setValue() is called. In the modal, typing
 * restarts a timer whose timeout reloads from the first page, and scrolling near the end asks for
 * the next. The search box keeps the keyboard focus, so the list's cursor is indice_, moved by
 * handleKey() and painted by the row delegate.
 */
#include "widgets/lookup/app_lookup_field.h"

#include "core/widgets/teclas_da_abertura.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/widgets/app_spinner.h"
#include "widgets/detail/app_state_panels.h"

namespace {

QLabel* lookupLabel(const QString& text, const QString& css, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(css);
  return l;
}

QLabel* lookupGlyph(const QString& name, int size, const QString& color, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(name), parent);
  l->setFont(MaterialIcons::font(size));
  l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(color));
  return l;
}

QWidget* keyCap(const QString& key, const QString& caption, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(
      lookupLabel(key,
                  QStringLiteral("font-family:monospace; font-size:11px; font-weight:700; color:#1E293B; "
                                 "background:#FFFFFF; border:1px solid #CBD5E1; border-radius:6px; padding:2px 6px;"),
                  w));
  row->addWidget(lookupLabel(caption, QStringLiteral("color:#64748B; font-size:12px;"), w));
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------

AppLookupField::AppLookupField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appLookupField"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  if (!options_.label.isEmpty()) {
    // The label is escaped because the caption is shown as rich text for the red asterisk; a "<"
    // in it would otherwise be read as markup.
    QString caption = options_.label.toHtmlEscaped();
    if (options_.isRequired) caption += QStringLiteral("<span style='color:#DC2626'> *</span>");
    auto* cap = lookupLabel(caption, QStringLiteral("color:#334155; font-size:12.5px; font-weight:600;"), this);
    cap->setTextFormat(Qt::RichText);
    col->addWidget(cap);
  }
  box_ = new QFrame(this);
  box_->setObjectName(QStringLiteral("lookupBox"));
  box_->setAttribute(Qt::WA_StyledBackground);
  box_->setCursor(Qt::PointingHandCursor);
  box_->setFixedHeight(44);
  box_->setFocusPolicy(Qt::StrongFocus);
  // a picker's box: once an entry is chosen the keys go on past it
  box_->setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
  box_->setStyleSheet(
      QStringLiteral("QFrame#lookupBox { background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:10px; } QFrame#lookupBox:focus { border:1.5px solid #0F172A; }"));
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(14, 0, 10, 0);
  row->setSpacing(8);
  text_ = new QLabel(box_);
  text_->setObjectName(QStringLiteral("lookupText"));
  text_->setMinimumWidth(40);
  row->addWidget(text_, 1);
  clear_ = new QToolButton(box_);
  clear_->setObjectName(QStringLiteral("lookupClear"));
  clear_->setText(MaterialIcons::glyph(QStringLiteral("close_rounded")));
  clear_->setFont(MaterialIcons::font(14));
  clear_->setFixedSize(22, 22);
  clear_->setCursor(Qt::PointingHandCursor);
  // Takes no focus, so a click on it leaves the keyboard where it was and Tab passes over it.
  clear_->setFocusPolicy(Qt::NoFocus);
  clear_->setStyleSheet(
      QStringLiteral("QToolButton { color:#64748B; background:#F1F5F9; border:none; "
                     "border-radius:11px; } QToolButton:hover { background:#E2E8F0; }"));
  row->addWidget(clear_);
  row->addWidget(lookupGlyph(QStringLiteral("search_rounded"), 20, QStringLiteral("#94A3B8"), box_));
  col->addWidget(box_);
  // Reports the clearing without touching options_.value: the box goes on showing the old entry
  // until the owner answers with setValue().
  connect(clear_, &QToolButton::clicked, this, [this] {
    if (options_.onChanged) options_.onChanged(std::nullopt);
    if (options_.onClear) options_.onClear();
  });
  box_->installEventFilter(this);
  refresh();
}

// Display text alone counts as a value, for a field whose entry is known by its caption only. Such
// a field opens the modal with no current entry, since abrirModalBusca() passes on options_.value.
bool AppLookupField::hasValue() const { return options_.value.has_value() || !options_.displayText.isEmpty(); }

QString AppLookupField::shownText() const {
  if (options_.value) return options_.value->labelExibicao();
  if (!options_.displayText.isEmpty()) return options_.displayText;
  return QStringLiteral("Clique para selecionar...");
}

// Replaces both the entry and the text and does not call onChanged, so an owner may call it from
// inside that callback without a loop.
void AppLookupField::setValue(std::optional<CatalogoItemModel> value, const QString& displayText) {
  options_.value = std::move(value);
  options_.displayText = displayText;
  refresh();
}

void AppLookupField::refresh() {
  const bool has = hasValue();
  text_->setStyleSheet(has ? QStringLiteral("color:#0F172A; font-size:13px; font-weight:600; background:transparent;")
                           : QStringLiteral("color:#94A3B8; font-size:13px; background:transparent;"));
  // The text is cut to the label's present width, which is why a resize of the box must come back
  // here. The floor of 40 matches the label's minimum width.
  text_->setText(text_->fontMetrics().elidedText(shownText(), Qt::ElideRight, std::max(40, text_->width())));
  // The tooltip carries the uncut text; the placeholder gets none.
  text_->setToolTip(has ? shownText() : QString());
  // A required field offers no clear button, even when it holds a value.
  clear_->setVisible(has && !options_.isRequired);
}

AppLookupModal* AppLookupField::abrirModalBusca() {
  // The modal's callbacks hold the field weakly, because the owner may destroy it while the modal
  // is open.
  QPointer<AppLookupField> self(this);
  auto* modal = new AppLookupModal(this, options_.modalTitle, options_.searchHint, options_.source, options_.value,
                                   [self](const CatalogoItemModel& item) {
                                     if (self && self->options_.onChanged) self->options_.onChanged(item);
                                   });
  // left by Enter with nothing chosen: on to the next field, as after a choice
  QPointer<AppLookupModal> m(modal);
  connect(modal, &QDialog::finished, this, [self, m] {
    if (!self || !m || !m->saiuSemEscolha()) return;
    // Put off to the next turn of the event loop so that closing the modal can first give the
    // focus back to the box. If the focus has landed elsewhere by then, it is left there.
    QTimer::singleShot(0, self, [self] {
      if (self && self->isVisible() && self->window()->focusWidget() == self->box_)
        AppKeyboardNavigation::nextFocus(self->box_);
    });
  });
  modal->openOver();
  return modal;
}

// Handles the box's mouse and keys on its behalf. Returning true stops the event there; the rest
// goes on to the base class. A click on the clear button goes to the button itself, so it does not
// open the modal.
bool AppLookupField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      abrirModalBusca();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      // an empty box is passed by Enter's walk: no entry nobody gave is taken from the catalogue
      if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !hasValue()) {
        AppKeyboardNavigation::nextFocus(box_);
        return true;
      }
      // Enter gets this far only with a value in the field, since the test above has already sent
      // an empty one onwards. Space, Down and F4 open the catalogue in both cases.
      if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_Down || k == Qt::Key_F4) {
        abrirModalBusca();
        return true;
      }
      // a letter or digit typed on the box opens the catalogue and is the first of its search
      const auto* tecla = static_cast<QKeyEvent*>(event);
      const QString t = tecla->text();
      // Ctrl, Alt and Meta combinations are left to the shortcuts, while Shift passes so that a
      // capital can start a search. Keys such as Tab or the arrows bring no printable text and
      // fall through.
      if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isSpace() &&
          !(tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // The modal has to be open before the key is handed on, as it is the modal's search that
        // receives it.
        abrirModalBusca();
        TeclasDaAbertura::incluir(tecla);
        return true;
      }
    }
    // The elided text was cut for the former width, so it is measured again.
    if (event->type() == QEvent::Resize) refresh();
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

int AppLookupListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children, so a valid parent answers zero.
  return parent.isValid() ? 0 : static_cast<int>(itens_.size());
}

QVariant AppLookupListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= itens_.size()) return {};
  if (role == Qt::DisplayRole) return itens_.at(index.row()).labelExibicao();
  return {};
}

void AppLookupListModel::clear() {
  beginResetModel();
  itens_.clear();
  endResetModel();
}

void AppLookupListModel::append(const QList<CatalogoItemModel>& more) {
  // An empty page must stop here, because beginInsertRows() needs a last row no smaller than the
  // first.
  if (more.isEmpty()) return;
  const int first = static_cast<int>(itens_.size());
  // The last row is inclusive: 20 entries added to 50 are announced as rows 50 to 69. Inserting
  // rather than resetting keeps the scroll position while further pages arrive.
  beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
  itens_.append(more);
  endInsertRows();
}

// Rows of the lookup: code box, description with its detail, the cursor and the current entry.
class AppLookupRowDelegate : public QStyledItemDelegate {
 public:
  explicit AppLookupRowDelegate(AppLookupModal* modal) : QStyledItemDelegate(modal), modal_(modal) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {200, AppLookupModal::kRowHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Reads the whole entry from the modal, since the model's data() gives out only the display
    // label. The view's rows and itens() come from the same list, so the row number serves for
    // both.
    const CatalogoItemModel& item = modal_->itens().at(index.row());
    const bool cursor = index.row() == modal_->indice_;
    const bool isCurrent = modal_->current_ && modal_->current_->id == item.id;
    const AppPalette& pal = AppColors::palette();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor bg = Qt::white;
    QColor bar = Qt::transparent;
    // The cursor's colours win when it stands on the current entry; the tick at the right still
    // marks that entry.
    if (cursor) {
      bg = pal.primaryLight;
      bar = pal.primary;
    } else if (isCurrent) {
      bg = QColor(0xF0, 0xFD, 0xF4);
      bar = QColor(AppColors::kSuccess);
    }
    p->fillRect(r, bg);
    if (bar.alpha() > 0) p->fillRect(QRectF(r.left(), r.top(), 3.5, r.height()), bar);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xF1, 0xF5, 0xF9));

    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    mono.setBold(true);
    // The 16 px offset and width of 112 repeat the heading row's margin and code column, which
    // keeps the codes under their title. Change them together.
    const QRect codeBox(r.left() + 16, r.top() + (r.height() - 26) / 2, 112, 26);
    p->setPen(QPen(cursor ? pal.primaryBorder : QColor(AppColors::kBorder), 1));
    p->setBrush(cursor ? QColor(Qt::white) : QColor(AppColors::kSurfaceLight));
    // The half-pixel inset centres the 1 px outline on whole pixels, which keeps it sharp under
    // antialiasing.
    p->drawRoundedRect(QRectF(codeBox).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p->setFont(mono);
    p->setPen(cursor ? pal.primaryDark : QColor(0x33, 0x41, 0x55));
    p->drawText(codeBox, Qt::AlignCenter,
                QFontMetrics(mono).elidedText(item.codigo, Qt::ElideRight, codeBox.width() - 8));

    const int textLeft = codeBox.right() + 16;
    // The current entry gives up 44 px instead of 16: its tick begins 40 px from the right edge,
    // so the text ends 4 px before it.
    const int textRight = r.right() - (isCurrent ? 44 : 16);
    QFont f = option.font;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    p->setFont(f);
    p->setPen(cursor ? pal.primaryDark : QColor(AppColors::kText));
    // A very narrow row could make this negative, so elidedText() is given at least 10.
    const int width = std::max(10, textRight - textLeft);
    // With a detail the row holds two lines, the description from 7 to 27 px and the detail from
    // 27 to 45; without one the description is centred in the full height.
    if (item.detalhe) {
      p->drawText(QRect(textLeft, r.top() + 7, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(f).elidedText(item.descricao, Qt::ElideRight, width));
      QFont small = option.font;
      small.setPixelSize(11);
      p->setFont(small);
      p->setPen(QColor(AppColors::kTextSecondary));
      p->drawText(QRect(textLeft, r.top() + 27, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(small).elidedText(*item.detalhe, Qt::ElideRight, width));
    } else {
      p->drawText(QRect(textLeft, r.top(), width, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(f).elidedText(item.descricao, Qt::ElideRight, width));
    }
    if (isCurrent) {
      p->setFont(MaterialIcons::font(20));
      p->setPen(QColor(AppColors::kSuccess));
      p->drawText(QRect(r.right() - 40, r.top(), 28, r.height()), Qt::AlignCenter,
                  MaterialIcons::glyph(QStringLiteral("check_circle_rounded")));
    }
    p->restore();
  }

 private:
  AppLookupModal* modal_;
};

// ---------------------------------------------------------------------------------------

QString AppLookupModal::helpLineFor(const QString& title) {
  // The match is case-sensitive and the first hit wins, so a title naming both NCM and CEST gets
  // the NCM line. codeHeadingFor() tests in the same order, which keeps the help line and the
  // column heading in agreement.
  if (title.contains(QStringLiteral("NCM")))
    return QStringLiteral("Pesquise por código ou descrição para localizar o NCM desejado.");
  if (title.contains(QStringLiteral("CEST")))
    return QStringLiteral("Pesquise por código ou descrição para localizar o CEST desejado.");
  if (title.contains(QStringLiteral("CFOP")))
    return QStringLiteral("Pesquise por código ou descrição para localizar a operação desejada.");
  return QStringLiteral("Pesquise por código ou descrição para localizar o item desejado.");
}

QString AppLookupModal::codeHeadingFor(const QString& title) {
  if (title.contains(QStringLiteral("NCM"))) return QStringLiteral("NCM");
  if (title.contains(QStringLiteral("CEST"))) return QStringLiteral("CEST");
  if (title.contains(QStringLiteral("CFOP"))) return QStringLiteral("CFOP");
  return QStringLiteral("CÓDIGO");
}

AppLookupModal::AppLookupModal(QWidget* context, const QString& title, const QString& searchHint,
                               std::shared_ptr<AppLookupSource> source, std::optional<CatalogoItemModel> current,
                               std::function<void(const CatalogoItemModel&)> onSelect)
    : AppOverlayDialog(context, 0.45, true),
      source_(std::move(source)),
      current_(std::move(current)),
      onSelect_(std::move(onSelect)),
      model_(new AppLookupListModel(this)) {
  setObjectName(QStringLiteral("appLookupModal"));
  setCardMaxWidth(820);
  QWidget* c = card();
  c->setStyleSheet(QStringLiteral("QWidget#appDialogCard { border-radius:16px; }"));
  // the card takes its height from its content: the list asks for what is left of 660
  const int available = context ? context->window()->height() - 48 : 660;
  const int cardHeight = std::clamp(available, 320, 660);
  const QString primary = AppColors::primary().name();
  auto* col = new QVBoxLayout(c);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(24, 20, 16, 16);
  header->setSpacing(12);
  auto* icon = lookupGlyph(QStringLiteral("menu_book_rounded"), 20, primary, c);
  icon->setFixedSize(40, 40);
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(
      QStringLiteral("color:%1; background:%2; border-radius:10px;").arg(primary, AppColors::primaryLight().name()));
  header->addWidget(icon);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(lookupLabel(title, QStringLiteral("color:#0F172A; font-size:16px; font-weight:800;"), c));
  titles->addWidget(lookupLabel(helpLineFor(title), QStringLiteral("color:#64748B; font-size:12px;"), c));
  header->addLayout(titles, 1);
  auto* close = new QToolButton(c);
  close->setObjectName(QStringLiteral("lookupClose"));
  close->setText(MaterialIcons::glyph(QStringLiteral("close_rounded")));
  close->setFont(MaterialIcons::font(20));
  close->setToolTip(QStringLiteral("Fechar (ESC)"));
  close->setCursor(Qt::PointingHandCursor);
  close->setFocusPolicy(Qt::NoFocus);
  close->setStyleSheet(
      QStringLiteral("QToolButton { color:#64748B; border:none; background:transparent; } "
                     "QToolButton:hover { color:#0F172A; }"));
  // Closing by a button rejects without setting semEscolha_, which is set only when Enter leaves
  // the entry as it is.
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close, 0, Qt::AlignTop);
  col->addLayout(header);

  auto* searchBox = new QFrame(c);
  searchBox->setObjectName(QStringLiteral("lookupSearchBox"));
  searchBox->setFixedHeight(44);
  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(12, 0, 8, 0);
  searchRow->setSpacing(8);
  searchRow->addWidget(lookupGlyph(QStringLiteral("search_rounded"), 20, QStringLiteral("#94A3B8"), searchBox));
  search_ = new QLineEdit(searchBox);
  search_->setObjectName(QStringLiteral("lookupSearch"));
  search_->setFrame(false);
  search_->setPlaceholderText(searchHint);
  search_->setStyleSheet(
      QStringLiteral("QLineEdit { background:transparent; border:none; padding:0px; font-size:14px; color:#0F172A; }"));
  searchRow->addWidget(search_, 1);
  searchClear_ = new QToolButton(searchBox);
  searchClear_->setText(MaterialIcons::glyph(QStringLiteral("close_rounded")));
  searchClear_->setFont(MaterialIcons::font(18));
  searchClear_->setFocusPolicy(Qt::NoFocus);
  searchClear_->setCursor(Qt::PointingHandCursor);
  searchClear_->setStyleSheet(QStringLiteral("QToolButton { color:#94A3B8; border:none; background:transparent; }"));
  searchRow->addWidget(searchClear_);
  // The focused border depends on a dynamic property that eventFilter() switches as the search
  // gains and loses focus.
  searchBox->setStyleSheet(QStringLiteral("QFrame#lookupSearchBox { background:#FFFFFF; border:1px solid #E2E8F0; "
                                          "border-radius:10px; } QFrame#lookupSearchBox[focused=\"true\"] { "
                                          "border:1.5px solid %1; }")
                               .arg(primary));
  auto* searchWrap = new QHBoxLayout;
  searchWrap->setContentsMargins(24, 0, 24, 12);
  searchWrap->addWidget(searchBox);
  col->addLayout(searchWrap);

  auto* heading = new QWidget(c);
  heading->setObjectName(QStringLiteral("lookupHeading"));
  heading->setAttribute(Qt::WA_StyledBackground);
  heading->setStyleSheet(
      QStringLiteral("QWidget#lookupHeading { background:#F8FAFC; border-top:1px solid #E2E8F0; "
                     "border-bottom:1px solid #E2E8F0; }"));
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(16, 8, 16, 8);
  headingRow->setSpacing(16);
  const QString headCss =
      QStringLiteral("color:#64748B; font-size:11px; font-weight:700; background:transparent; border:none;");
  auto* codeHead = lookupLabel(codeHeadingFor(title), headCss, heading);
  codeHead->setObjectName(QStringLiteral("lookupCodeHeading"));
  // Same width as the code box the delegate paints in the rows.
  codeHead->setFixedWidth(112);
  codeHead->setAlignment(Qt::AlignCenter);
  headingRow->addWidget(codeHead);
  headingRow->addWidget(lookupLabel(QStringLiteral("DESCRIÇÃO"), headCss, heading), 1);
  col->addWidget(heading);

  auto* stack = new QStackedWidget(c);
  listPage_ = new QWidget(stack);
  auto* listCol = new QVBoxLayout(listPage_);
  listCol->setContentsMargins(0, 0, 0, 0);
  listCol->setSpacing(0);
  list_ = new QListView(listPage_);
  list_->setObjectName(QStringLiteral("lookupList"));
  list_->setModel(model_);
  list_->setItemDelegate(new AppLookupRowDelegate(this));
  // Equal row heights and scrolling by pixel are what garantirItemVisivel() counts on: it takes
  // index * kRowHeight as a scroll bar value. onScroll() measures its distance in the same pixels.
  list_->setUniformItemSizes(true);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The view's own selection is off because the cursor is indice_, drawn by the delegate.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFocusPolicy(Qt::NoFocus);  // the search box keeps the keys
  list_->setCursor(Qt::PointingHandCursor);
  list_->setMinimumHeight(std::max(120, cardHeight - 250));
  listCol->addWidget(list_, 1);
  spinner_ = new AppSpinner(18, listPage_);
  spinner_->setColor(AppColors::primary());
  listCol->addWidget(spinner_, 0, Qt::AlignHCenter);
  listCol->addSpacing(6);
  stack->addWidget(listPage_);
  empty_ = new AppEmptyState({QStringLiteral("search_off_rounded"), QStringLiteral("Nenhum registro encontrado"),
                              QStringLiteral("Tente refinar sua busca por código ou descrição.")},
                             stack);
  stack->addWidget(empty_);
  col->addWidget(stack, 1);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { select(i.row()); });

  auto* footer = new QWidget(c);
  footer->setObjectName(QStringLiteral("lookupFooter"));
  footer->setAttribute(Qt::WA_StyledBackground);
  footer->setStyleSheet(
      QStringLiteral("QWidget#lookupFooter { background:#F8FAFC; border-top:1px solid #E2E8F0; "
                     "border-bottom-left-radius:16px; border-bottom-right-radius:16px; }"));
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(24, 12, 24, 12);
  footerRow->setSpacing(16);
  count_ = lookupLabel(QString(), QStringLiteral("color:#64748B; font-size:12px; font-weight:600;"), footer);
  count_->setObjectName(QStringLiteral("lookupCount"));
  footerRow->addWidget(count_);
  footerRow->addStretch(1);
  footerRow->addWidget(keyCap(QStringLiteral("Enter"), QStringLiteral("Selecionar"), footer));
  footerRow->addWidget(keyCap(QStringLiteral("Esc"), QStringLiteral("Fechar"), footer));
  auto* fechar = new QPushButton(QStringLiteral("Fechar"), footer);
  fechar->setObjectName(QStringLiteral("lookupFechar"));
  fechar->setCursor(Qt::PointingHandCursor);
  fechar->setFocusPolicy(Qt::NoFocus);
  fechar->setStyleSheet(
      QStringLiteral("QPushButton { color:#334155; background:#FFFFFF; border:1px solid #CBD5E1; "
                     "border-radius:8px; padding:7px 16px; font-size:13px; font-weight:600; }"));
  connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
  footerRow->addWidget(fechar);
  col->addWidget(footer);

  new AppFocusTrap(this);
  debounce_.setSingleShot(true);
  debounce_.setInterval(kDebounceMs);
  connect(&debounce_, &QTimer::timeout, this, [this] { carregarItens(true); });
  connect(search_, &QLineEdit::textChanged, this, &AppLookupModal::onSearchChanged);
  connect(searchClear_, &QToolButton::clicked, this, [this] {
    // Signals are blocked so that emptying the text does not also start the debounce. The pending
    // timer is stopped for the same reason, and a single reload runs at once.
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    debounce_.stop();
    carregarItens(true);
    search_->setFocus();
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &AppLookupModal::onScroll);
  // The search box is watched for keys and for its focus border; the card catches key presses that
  // its children leave unhandled.
  search_->installEventFilter(this);
  c->installEventFilter(this);
  search_->setFocus();
  // From here on a late answer is dropped and no waiting search may start, even while the dialog
  // object still exists.
  connect(this, &QDialog::finished, this, [this] {
    *alive_ = false;
    debounce_.stop();
  });
  // Comes last because loading calls refresh(), which touches the list, the empty panel, the
  // spinner and the counter.
  carregarItens(true);
}

const QList<CatalogoItemModel>& AppLookupModal::itens() const { return model_->itens(); }

QString AppLookupModal::footerText() const { return count_->text(); }

// Loads one page at a time, either from the start with the current search text or after the
// entries already loaded. carregando_ guards the whole span from the request to its answer, and
// carregados_ is the offset of the next page.
void AppLookupModal::carregarItens(bool fromStart) {
  if (carregando_) {
    // a new search must not be lost behind the page still loading
    if (fromStart) reloadPending_ = true;
    return;
  }
  carregando_ = true;
  if (fromStart) {
    carregados_ = 0;
    temMais_ = true;
    model_->clear();
    // a search typed marks its first match; the whole catalogue marks nothing until the arrows
    // do (or the entry the field holds, once loaded)
    indice_ = search_->text().trimmed().isEmpty() ? -1 : 0;
  }
  // Shows the list page and spinner at once, so the empty panel does not appear while the first
  // page is on its way.
  refresh();
  // With no source the paging ends here and the empty panel is shown.
  if (!source_) {
    carregando_ = false;
    temMais_ = false;
    refresh();
    return;
  }
  // The answer may come after the modal is gone, so the callback owns a share of the flag and
  // holds the modal weakly. carregando_ is already set, so a source that answers before buscar()
  // returns works as well.
  const std::shared_ptr<bool> alive = alive_;
  QPointer<AppLookupModal> self(this);
  source_->buscar(search_->text().trimmed(), kLimite, carregados_,
                  [self, alive, fromStart](std::optional<QList<CatalogoItemModel>> page) {
                    if (!*alive || !self) return;  // answers for a closed modal are dropped
                    AppLookupModal* m = self;
                    if (page) {
                      m->model_->append(*page);
                      m->carregados_ += static_cast<int>(page->size());
                      // A short page means the end. When the matches fill the last page exactly,
                      // one more request returns nothing, and that empty page ends the paging.
                      m->temMais_ = page->size() >= kLimite;
                      // The field's entry is looked for in the first page only. When found it
                      // takes the cursor, even over the first match that a typed search had
                      // marked.
                      if (fromStart && m->current_) {
                        const auto& itens = m->model_->itens();
                        for (int i = 0; i < itens.size(); ++i) {
                          if (itens.at(i).id == m->current_->id ||
                              (!m->current_->codigo.isEmpty() && itens.at(i).codigo == m->current_->codigo)) {
                            m->indice_ = i;
                            // Deferred so that the list can lay out the new rows first; until then
                            // the scroll bar's maximum is the old one and would cut the target
                            // short. Passing m as context cancels the call if the modal is
                            // destroyed.
                            QTimer::singleShot(0, m, [m, i] { m->garantirItemVisivel(i); });
                            break;
                          }
                        }
                      }
                    } else {
                      m->temMais_ = false;  // a failing search ends the paging quietly
                    }
                    // Cleared before the waiting reload below, which would otherwise be turned
                    // away by the guard at the top and never run.
                    m->carregando_ = false;
                    m->refresh();
                    // The page just added belongs to the older text; the reload empties the list
                    // and searches for what the box holds now.
                    if (m->reloadPending_) {
                      m->reloadPending_ = false;
                      m->carregarItens(true);
                    }
                  });
}

void AppLookupModal::onSearchChanged() {
  // Each change starts the wait afresh, so a burst of typing leads to one search after kDebounceMs
  // of quiet. refresh() runs at once for the small clear button.
  debounce_.stop();
  debounce_.start();
  refresh();
}

void AppLookupModal::onScroll(int value) {
  QScrollBar* bar = list_->verticalScrollBar();
  // Asks for the next page within 100 px of the end: with a maximum of 2000 a value of 1900 loads
  // and 1899 does not. The check on carregando_ matters because one scroll reports many values.
  if (bar->maximum() - value <= 100 && !carregando_ && temMais_) carregarItens(false);
}

void AppLookupModal::moverSelecao(int step) {
  const int n = static_cast<int>(model_->itens().size());
  if (n == 0) return;
  // From the unmarked state of -1, Down gives 0, and Up gives -2, which is clamped to 0, so either
  // arrow marks the first row. At the ends the cursor stops instead of wrapping round.
  const int target = std::clamp(indice_ + step, 0, n - 1);
  if (target == indice_) return;
  indice_ = target;
  // The view does not know about indice_, so it has to be told to repaint both the old row and the
  // new.
  list_->viewport()->update();
  garantirItemVisivel(target);
}

// Scrolls just far enough to show a row, and not at all when it is already in view. A row above
// the view goes to its top; one below stops 20 px short of the bottom edge.
void AppLookupModal::garantirItemVisivel(int index) {
  if (!list_->isVisible()) return;
  QScrollBar* bar = list_->verticalScrollBar();
  const int top = index * kRowHeight;
  const int bottom = top + kRowHeight;
  const int p = bar->value();
  const int h = list_->viewport()->height();
  int target = p;
  if (top < p) {
    target = top;
  } else if (bottom > p + h - 20) {
    // With a view 400 high at position 0, a row ending at 420 gives 420 - 400 + 20 = 40, which
    // puts its lower edge at 380.
    target = bottom - h + 20;
  } else {
    return;
  }
  // The extra 20 px can go past the end on the last rows, hence the clamp.
  target = std::clamp(target, 0, bar->maximum());
  // Without a start value the animation sets off from the bar's present position. Its steps raise
  // valueChanged, so walking down with the arrows also reaches onScroll() and loads further pages.
  auto* anim = new QPropertyAnimation(bar, "value", bar);
  anim->setDuration(60);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppLookupModal::select(int index) {
  if (index < 0 || index >= model_->itens().size()) return;
  // The entry and the callback are copied before accept(), so reporting the choice needs nothing
  // from the modal once it has closed. The receiver therefore runs after the finished handlers.
  const CatalogoItemModel item = model_->itens().at(index);
  auto onSelect = onSelect_;
  accept();
  if (onSelect) onSelect(item);
}

bool AppLookupModal::mesmaEntrada(const CatalogoItemModel& item) const {
  // The same rule that places the cursor on the first page: equal id, or equal code when the
  // current entry has one. Without a current entry nothing matches.
  return current_ && (item.id == current_->id || (!current_->codigo.isEmpty() && item.codigo == current_->codigo));
}

// Returns true when the key has been dealt with, which keeps it from the search box and from the
// dialog's own handling.
bool AppLookupModal::handleKey(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Down:
      moverSelecao(1);
      return true;
    case Qt::Key_Up:
      moverSelecao(-1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // nothing typed and no row moved to (or back on the entry the field holds): what the field
      // holds stays, and nothing that hangs on it is redone
      if (search_->text().trimmed().isEmpty() && (indice_ < 0 || (current_ && indice_ < model_->itens().size() &&
                                                                  mesmaEntrada(model_->itens().at(indice_))))) {
        // Set before reject(), because the field reads the outcome in its finished handler.
        semEscolha_ = true;
        reject();
        return true;
      }
      if (model_->itens().isEmpty() || indice_ < 0 || indice_ >= model_->itens().size()) return false;
      select(indice_);
      return true;
    case Qt::Key_Escape:
      // Escape works in two steps: with text in the box it clears the search and reloads the whole
      // catalogue, and with none it closes. The text is not trimmed here, so blanks alone are
      // cleared first.
      if (!search_->text().isEmpty()) {
        search_->blockSignals(true);
        search_->clear();
        search_->blockSignals(false);
        debounce_.stop();
        carregarItens(true);
      } else {
        reject();
      }
      return true;
    default:
      return false;
  }
}

bool AppLookupModal::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == search_ || watched == card()) && event->type() == QEvent::KeyPress) {
    if (handleKey(static_cast<QKeyEvent*>(event))) return true;
  }
  if (watched == search_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    QWidget* box = search_->parentWidget();
    box->setProperty("focused", event->type() == QEvent::FocusIn);
    // A style sheet does not look at a changed property by itself; polishing again makes the
    // focused rule apply or lapse.
    box->style()->unpolish(box);
    box->style()->polish(box);
  }
  return AppOverlayDialog::eventFilter(watched, event);
}

void AppLookupModal::refresh() {
  // The empty panel is shown only once loading is over with no entries.
  const bool showList = !model_->itens().isEmpty() || carregando_;
  auto* stack = static_cast<QStackedWidget*>(listPage_->parentWidget());
  stack->setCurrentWidget(showList ? listPage_ : static_cast<QWidget*>(empty_));
  // The spinner stays below the rows as long as further pages may exist, not just during a
  // request.
  spinner_->setVisible(temMais_);
  searchClear_->setVisible(!search_->text().isEmpty());
  // Counts the entries loaded so far, which may be fewer than the catalogue holds.
  count_->setText(QString::number(model_->itens().size()) + QStringLiteral(" registros carregados"));
  list_->viewport()->update();
}
