/*
 * Builds the bands at the top of a screen: a title with its action buttons, a card of totals and
 * an admin bar, each choosing its layout from the width it gets. The page header creates its
 * buttons once, in the constructor; relayout() then only changes key hints, direction and width
 * bounds, on a resize or a new title or subtitle. The summary card hands its items to an area in
 * which one routine both measures and places them. Both title bands share the same way of dividing
 * a line between title and actions.
 */
#include "widgets/page/app_page_header.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "core/icons/material_icons.h"
#include "core/navigation/app_shortcuts_help_dialog.h"
#include "providers/configuracao_provider.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_elided_label.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_wrap_layout.h"

namespace {

// Widths above this count as unbounded.
int boundedHeaderWidth(int w) { return w <= 0 || w >= QWIDGETSIZE_MAX / 2 ? 1200 : w; }

// A label of the header, named for its style sheet; AppElidedLabel for one that elides its text to
// the width it gets, with the whole text in its tooltip.
template <typename Rotulo = QLabel>
Rotulo* label(const QString& text, const char* name, QWidget* parent, double letterSpacing = 0) {
  auto* l = new Rotulo(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  // Without spacing no font is set on the label, so its font is left as it was.
  if (letterSpacing != 0) {
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    l->setFont(f);
  }
  return l;
}

// Text drawn on one line at its size, scaled down (never up) to fit the width.
class FitText : public QWidget {
 public:
  // The font is kept in a member, because the height, the size hint and the painting must all
  // measure with the same one.
  FitText(QString text, double px, int weight, QColor color, QWidget* parent, double letterSpacing = 0)
      : QWidget(parent), text_(std::move(text)), color_(std::move(color)) {
    font_ = font();
    font_.setPixelSize(qRound(px));
    font_.setWeight(static_cast<QFont::Weight>(weight));
    font_.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // Ignored lets a layout make the widget narrower than its text, the case paintEvent() scales
    // for; the fixed height keeps the rows steady whatever the scale.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(font_).height());
    setAccessibleName(text_);  // painted: screen readers and tests read it here
  }
  QColor color() const { return color_; }
  QString text() const { return text_; }
  QSize sizeHint() const override { return {QFontMetrics(font_).horizontalAdvance(text_), height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double natural = QFontMetricsF(font_).horizontalAdvance(text_);
    // A 200 px text in a 100 px widget gets scale 0.5; at a height of 24 it is moved down by 24 *
    // 0.5 / 2 = 6, so the smaller line stays vertically centred. Text that fits keeps scale 1.
    const double scale = natural > width() && natural > 0 ? width() / natural : 1.0;
    p.setFont(font_);
    p.setPen(color_);
    p.translate(0, height() * (1 - scale) / 2);
    p.scale(scale, scale);
    // The rectangle uses the text's natural width and not the widget's, since the painter's scale
    // already shrinks it.
    p.drawText(QRectF(0, 0, natural + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  QColor color_;
  QFont font_;
};

// The items of a summary card, placed by the width they get.
class SummaryItemsArea : public QWidget {
 public:
  explicit SummaryItemsArea(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }
  QList<QWidget*> items;
  QList<QWidget*> dividers;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return arrange(w, false); }
  QSize sizeHint() const override { return {600, heightForWidth(600)}; }
  // A zero minimum lets the card get as narrow as its parent wants; arrange() answers with fewer
  // columns.
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

 private:
  int itemHeight(QWidget* item) const { return item->sizeHint().height(); }

  // Returns the height needed at width `w` and moves the children only when `apply` is set.
  // heightForWidth() and resizeEvent() share it so that the height asked for always matches the
  // placement.
  int arrange(int w, bool apply) const {
    const int k = static_cast<int>(items.size());
    if (k == 0) return 0;
    const int c = SummaryHeader::columnsFor(w, k);
    // Zero columns means a single row with dividers, all items as high as the tallest.
    if (c == 0) {
      int h = 0;
      for (QWidget* it : items) h = std::max(h, itemHeight(it));
      if (apply) {
        // Each gap is 33 px: 16, the 1 px divider, 16. Four items in 699 px get (699 - 99) / 4 =
        // 150 each, so the first divider stands at 166 and the second item at 183.
        const int each = std::max(0, (w - (k - 1) * 33) / k);
        int x = 0;
        for (int i = 0; i < k; ++i) {
          items[i]->setGeometry(x, 0, each, h);
          x += each;
          if (i + 1 < k) {
            // Relies on there being one divider fewer than items, which the SummaryHeader
            // constructor provides.
            dividers[i]->setGeometry(x + 16, 0, 1, h);
            dividers[i]->show();
            x += 33;
          }
        }
      }
      return h;
    }
    // The grid has 16 px gaps and no dividers. Four items in 500 px make two columns of (500 - 16)
    // / 2 = 242, the second starting at 258; a last row that isn't full leaves its cells empty.
    const int each = std::max(0, (w - (c - 1) * 16) / c);
    int y = 0;
    for (int row = 0; row * c < k; ++row) {
      int h = 0;
      for (int i = row * c; i < std::min(k, row * c + c); ++i) h = std::max(h, itemHeight(items[i]));
      if (apply) {
        for (int i = row * c; i < std::min(k, row * c + c); ++i) {
          items[i]->setGeometry((i - row * c) * (each + 16), y, each, h);
        }
      }
      y += h + 16;
    }
    if (apply) {
      // The single row shows them again when the card widens.
      for (QWidget* d : dividers) d->hide();
    }
    // Every row added a gap below itself, so the last one is taken off: two rows of 50 px end at
    // 132 and need 116.
    return y - 16;
  }
};

}  // namespace

// --- AppPageHeader ---------------------------------------------------------------------

QString AppPageHeader::newCaption(const QString& label) {
  // "+ Novo" becomes "Novo", as the button draws its own icon; a label without the leading plus is
  // returned untouched, spaces included.
  return label.startsWith(QLatin1Char('+')) ? label.mid(1).trimmed() : label;
}

// True for an empty plain widget that only held buttons apart. The class name comes from the
// meta-object, so a subclass without Q_OBJECT passes the first test too; a layout, a child or a
// minimum height then tells it from a spacer.
bool AppPageHeader::isBareSpacer(const QWidget* w) {
  if (!w || std::strcmp(w->metaObject()->className(), "QWidget") != 0) return false;
  if (w->layout() || !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) return false;
  return w->minimumHeight() == 0;
}

AppPageHeader::AppPageHeader(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appPageHeader"));
  setAttribute(Qt::WA_StyledBackground);
  main_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  main_->setContentsMargins(24, 16, 24, 16);

  titleBlock_ = new QWidget(this);
  auto* titleRow = new QHBoxLayout(titleBlock_);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(16);
  const bool back = static_cast<bool>(options_.onBack);
  if (back && options_.backInTitle) {
    // The back action goes through confirmLeaving(), so a form with unsaved changes asks first;
    // the button in the actions row does the same.
    titleBack_ = AppButton::secondary(
        QStringLiteral("Voltar"), [this] { AppFormPage::confirmLeaving(this, options_.onBack); }, titleBlock_);
    titleBack_->setObjectName(QStringLiteral("headerBack"));
    titleBack_->setIconName(QStringLiteral("arrow_back_rounded"));
    titleBack_->setShortcutLabel(QStringLiteral("ESC"));
    titleRow->addWidget(titleBack_, 0, Qt::AlignVCenter);
  }
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  title_ = label<AppElidedLabel>(options_.title, "pageHeaderTitle", titleBlock_, -0.4);
  texts->addWidget(title_);
  subtitle_ = label<AppElidedLabel>(options_.subtitle, "pageHeaderSubtitle", titleBlock_);
  subtitle_->setVisible(!options_.subtitle.isEmpty());
  texts->addWidget(subtitle_);
  titleRow->addLayout(texts, 1);
  main_->addWidget(titleBlock_, 1);

  actions_ = new QWidget(this);
  wrap_ = new AppWrapLayout(actions_, 8, 8);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  actions_->setSizePolicy(sp);
  for (QWidget* extra : options_.extraActions) {
    // The wrap layout sets its own 8 px gaps, so spacers are deleted instead of being added as
    // items.
    if (isBareSpacer(extra)) {
      delete extra;
      continue;
    }
    extra->setParent(actions_);
    wrap_->addWidget(extra);
    // Counts the buttons that make a header crowded for relayout(): extras, standard ones and the
    // new button, but neither the keyboard button nor the back button in the title.
    ++counted_;
  }
  // The deleted spacers would otherwise stay in options() as dangling pointers.
  options_.extraActions.clear();
  auto addStandard = [this](const std::function<void()>& action, const QString& text, const char* icon,
                            const char* hint, const char* name) {
    // An action that isn't set gets no button and doesn't count.
    if (!action) return;
    auto* b = AppButton::secondary(text, action, actions_);
    b->setObjectName(QString::fromLatin1(name));
    b->setIconName(QString::fromLatin1(icon));
    b->setShortcutLabel(QString::fromLatin1(hint));
    wrap_->addWidget(b);
    // Remembers the key beside its button, because relayout() clears the label in a compact header
    // and must be able to restore it.
    standard_.append({b, QString::fromLatin1(hint)});
    ++counted_;
  };
  if (!options_.backInTitle && options_.onBack)
    addStandard([this] { AppFormPage::confirmLeaving(this, options_.onBack); }, QStringLiteral("Voltar"),
                "arrow_back_rounded", "ESC", "headerBack");
  addStandard(options_.onImport, options_.importLabel, "upload_rounded", "Ctrl+I", "headerImport");
  addStandard(options_.onHelp, options_.helpLabel, "help_outline_rounded", "F9", "headerHelp");
  addStandard(options_.onPrint, QStringLiteral("Imprimir"), "print_rounded", "Ctrl+P", "headerPrint");
  addStandard(options_.onExport, QStringLiteral("Exportar"), "download_rounded", "Ctrl+E", "headerExport");
  auto* keys = new AppIconButton(
      QStringLiteral("keyboard_rounded"), QStringLiteral("Atalhos de Teclado (Ctrl+/)"),
      [this] { AppShortcutsHelpDialog::show(this); }, AppButtonSize::small, AppButtonEmphasis::ghost, actions_);
  keys->setObjectName(QStringLiteral("headerKeyboard"));
  keys->setFixedSize(32, 32);  // a 20 px glyph with 6 px all round
  wrap_->addWidget(keys);
  // Kept out of standard_, so its F2 hint stays visible in a compact header too.
  if (options_.onNew) {
    auto* b = AppButton::primary(newCaption(options_.newLabel), options_.onNew, actions_);
    b->setObjectName(QStringLiteral("headerNew"));
    b->setIconName(options_.newIcon);
    b->setShortcutLabel(QStringLiteral("F2"));
    wrap_->addWidget(b);
    ++counted_;
  }
  main_->addWidget(actions_, 0);
  // Gives a complete single-line layout before the first resize event brings the real width.
  relayout(1200);
  // the keys the buttons show work while the header is shown, also where no page binds them
  // (a header inside a tab); a page that binds them was installed later and answers first
  new AppScreenShortcuts(this, appHeaderShortcuts(this));
}

QString AppPageHeader::title() const { return title_->fullText(); }

QString AppPageHeader::subtitle() const { return subtitle_->fullText(); }

void AppPageHeader::setTitle(const QString& title) {
  options_.title = title;
  title_->setFullText(title);
  // The title's width decides how much room the actions get, so a new text needs a new division.
  relayout(width());
}

void AppPageHeader::setSubtitle(const QString& subtitle) {
  options_.subtitle = subtitle;
  subtitle_->setFullText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  relayout(width());
}

void AppPageHeader::resizeEvent(QResizeEvent* event) {
  relayout(event->size().width());
  QWidget::resizeEvent(event);
}

void AppPageHeader::relayout(int widthIn) {
  const int w = boundedHeaderWidth(widthIn);
  // With five counted buttons a 1000 px header drops the key hints; with three it keeps them at
  // any width.
  const bool compact = w < 1100 && counted_ >= 4;
  // Hints change only when the mode flips. Without standard buttons the block runs on each call,
  // but then it reaches only the title's back button.
  if (compact != compact_ || standard_.isEmpty()) {
    compact_ = compact;
    // the key left out of a short header still works: the tooltip goes on naming it
    const auto dica = [compact](AppButton* b, const QString& tecla) {
      b->setShortcutLabel(compact ? QString() : tecla);
      b->setTooltipText(compact ? AppButton::tooltipFor(b->label(), QString(), tecla, true) : QString());
    };
    for (const Hinted& h : standard_) dica(h.button, h.hint);
    if (titleBack_) dica(titleBack_, QStringLiteral("ESC"));
  }
  singleLine_ = w >= 680;
  // The least width of the title block, 80 px more when it also holds the back button.
  const int o = options_.onBack && options_.backInTitle ? 290 : 210;
  if (singleLine_) {
    main_->setDirection(QBoxLayout::LeftToRight);
    main_->setSpacing(16);
    wrap_->setRightAligned(true);
    // Takes off the 24 px margins on both sides.
    const int inner = w - 48;
    // the title reads whole while the actions can wrap into more rows, up to a little over half
    // the band, leaving the widest action its room; past that it is elided
    const int widest = std::max(wrap_->minimumSize().width(), 220);
    // isHidden() reports only an explicit hide, here that of an empty subtitle; isVisible() would
    // also be false for any header not yet on screen.
    int wanted = std::max(title_->sizeHint().width(), subtitle_->isHidden() ? 0 : subtitle_->sizeHint().width());
    if (titleBack_) wanted += titleBack_->sizeHint().width() + 16;
    // At w = 1000, inner is 952. A title wanting 600 with a widest action of 220 gets min(600,
    // 523, 716) = 523, which leaves the actions 952 - 523 - 16 = 413. A title wanting 150 is
    // raised to the floor of 210 and the actions may take 726.
    const int title = std::max(o, std::min({wanted, inner * 11 / 20, inner - 16 - widest}));
    // only the actions' width is bounded: the header asks no more room than it did
    titleBlock_->setMinimumWidth(o);
    const int maxActions = std::max(inner - title - 16, 220);
    actions_->setMaximumWidth(maxActions);
    // The title block stretches, so the actions need a minimum of their own: their one-row width,
    // or the whole allowance when they have to wrap.
    actions_->setMinimumWidth(std::min(wrap_->singleRowWidth(), maxActions));
    main_->setAlignment(actions_, Qt::AlignVCenter);
  } else {
    main_->setDirection(QBoxLayout::TopToBottom);
    main_->setSpacing(12);
    // The bounds set for the single line have to be lifted here, or they would still hold in the
    // stacked layout.
    titleBlock_->setMinimumWidth(0);
    wrap_->setRightAligned(false);
    actions_->setMaximumWidth(QWIDGETSIZE_MAX);
    actions_->setMinimumWidth(0);
  }
}

// --- SummaryHeader ---------------------------------------------------------------------

int SummaryHeader::columnsFor(int width, int count) {
  // Zero stands for one row with dividers, used when each item has at least 150 px or there is
  // just one. Four items stay in a row from 600 px, make two columns at 500 and one at 400; five
  // items at 740 px make three.
  const int w = boundedHeaderWidth(width);
  if (count < 2 || w >= count * 150) return 0;
  if (w < 420) return 1;
  if (w < 720) return 2;
  return count < 4 ? count : 3;
}

// Only a medium, saturated red gets through, and always as the same shade; any other colour gives
// way to the fallback. Pure red (hue 0, saturation 1, lightness 0.5) passes, green doesn't.
QColor SummaryHeader::textColorFor(const std::optional<QColor>& given, const QColor& fallback) {
  if (!given || !given->isValid()) return fallback;
  const QColor hsl = given->toHsl();
  // Greys have no hue and report -1. Raised to 0 they land in the red range, where the saturation
  // test turns them down.
  const double hue = std::max(0.0f, hsl.hslHueF()) * 360.0;
  const double s = hsl.hslSaturationF();
  const double l = hsl.lightnessF();
  if ((hue < 15 || hue > 345) && s > 0.5 && l > 0.3 && l < 0.6) return QColor(0xDC, 0x26, 0x26);
  return fallback;
}

SummaryHeader::SummaryHeader(QList<SummaryCardItem> items, const QString& title, const ConfiguracaoProvider* settings,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("summaryHeader"));
  // With no items the widget takes no space and builds no card; items_ stays empty, which
  // sizeHint() checks.
  if (items.isEmpty()) {
    setFixedSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return;
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 12, 24, 12);
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("summaryCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(card);
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(12);
  col->addWidget(label(title, "summaryTitle", card, 0.8));
  auto* area = new SummaryItemsArea(card);
  col->addWidget(area);
  const int weight = settings ? settings->pesoFonteDestaque() : 700;
  for (const SummaryCardItem& item : items) {
    auto* w = new QWidget(area);
    w->setObjectName(QStringLiteral("summaryItem"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The stretches above and below centre an item whose row is higher than its own content, such
    // as one without a subtitle beside one that has it.
    v->addStretch(1);
    v->addWidget(label<AppElidedLabel>(item.title, "summaryItemTitle", w, 0.3));
    v->addSpacing(4);
    auto* value = new FitText(item.value, 20, weight, textColorFor(item.valueColor, QColor(0x0F, 0x17, 0x2A)), w, -0.3);
    value->setObjectName(QStringLiteral("summaryItemValue"));
    v->addWidget(value);
    if (!item.subtitle.isEmpty()) {
      v->addSpacing(2);
      auto* sub = new FitText(item.subtitle, 11.5, 600, textColorFor(item.subtitleColor, QColor(0x94, 0xA3, 0xB8)), w);
      sub->setObjectName(QStringLiteral("summaryItemSubtitle"));
      v->addWidget(sub);
    }
    v->addStretch(1);
    // The area needs the list to place the items; items_ holds the same widgets for the header
    // itself.
    area->items.append(w);
    items_.append(w);
  }
  // One divider between each pair of neighbours, the count arrange() indexes by.
  for (int i = 0; i + 1 < items.size(); ++i) {
    auto* d = new QWidget(area);
    d->setObjectName(QStringLiteral("summaryDivider"));
    d->setAttribute(Qt::WA_StyledBackground);
    area->dividers.append(d);
  }
}

QSize SummaryHeader::sizeHint() const { return items_.isEmpty() ? QSize(0, 0) : QWidget::sizeHint(); }

// --- AdminTopBar -----------------------------------------------------------------------

AdminTopBar::AdminTopBar(const QString& title, const QString& subtitle, const QString& backLabel,
                         std::function<void()> onBack, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), onBack_(std::move(onBack)) {
  setObjectName(QStringLiteral("adminTopBar"));
  setAttribute(Qt::WA_StyledBackground);
  main_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  main_->setContentsMargins(24, 16, 24, 16);
  main_->setSpacing(12);
  auto* text = new QWidget(this);
  auto* col = new QVBoxLayout(text);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  back_ = new QWidget(text);
  back_->setCursor(Qt::PointingHandCursor);
  // The back line is a plain widget without a click signal, so eventFilter() watches for its
  // clicks. Those on the chevron or the text arrive too, because a QLabel with plain text ignores
  // mouse events and they pass to the parent.
  back_->installEventFilter(this);
  auto* backRow = new QHBoxLayout(back_);
  backRow->setContentsMargins(0, 0, 0, 0);
  backRow->setSpacing(2);
  auto* chevron = label(MaterialIcons::glyph(QStringLiteral("chevron_left_rounded")), "adminBackIcon", back_);
  // The glyph is a character of the icon font and needs that font to show as a chevron.
  chevron->setFont(MaterialIcons::font(18));
  backRow->addWidget(chevron);
  backRow->addWidget(label(backLabel, "adminBackLabel", back_));
  backRow->addStretch(1);
  col->addWidget(back_);
  title_ = label<AppElidedLabel>(title, "adminTitle", text, -0.3);
  col->addWidget(title_);
  subtitle_ = label<AppElidedLabel>(subtitle, "adminSubtitle", text);
  col->addWidget(subtitle_);
  // the title keeps a readable width; the actions wrap instead of squeezing it to "Ven..."
  text->setMinimumWidth(240);
  main_->addWidget(text, 1);
  auto* group = new QWidget(this);
  group_ = group;
  wrap_ = new AppWrapLayout(group, 8, 8);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  group->setSizePolicy(sp);
  for (QWidget* a : actions) {
    a->setParent(group);
    wrap_->addWidget(a);
  }
  main_->addWidget(group, 0, Qt::AlignVCenter);
}

void AdminTopBar::resizeEvent(QResizeEvent* event) {
  const int w = boundedHeaderWidth(event->size().width());
  singleLine_ = w >= 640;
  main_->setDirection(singleLine_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  main_->setSpacing(singleLine_ ? 12 : 10);
  // as on the page header: the title and its line read whole while the actions can wrap
  const int inner = w - 48;
  const int wanted = std::max(title_->sizeHint().width(), subtitle_->sizeHint().width());
  const int widest = std::max(wrap_->minimumSize().width(), 160);
  // At w = 800, inner is 752. Texts wanting 500 beside a widest action of 160 get min(500, 413,
  // 580) = 413, so the actions are capped at 752 - 413 - 12 = 327. The number serves only for this
  // cap: the text block itself takes what is left through its stretch.
  const int text = std::max(240, std::min({wanted, inner * 11 / 20, inner - 12 - widest}));
  // Stacked, the cap is lifted so that the actions can use the whole line.
  group_->setMaximumWidth(singleLine_ ? std::max(inner - text - 12, widest) : QWIDGETSIZE_MAX);
  QWidget::resizeEvent(event);
}

bool AdminTopBar::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the release of the left button; the release of another button is swallowed as well and
  // does nothing.
  if (watched == back_ && event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && onBack_) onBack_();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
