/*
 * Provides the building blocks of a detail view: header, tab strip, titled section, label and
 * value row, footer, and the panel that stacks them in one frame. Each constructor lays out its
 * widgets from the arguments it gets, and user actions leave through the callbacks passed in. An
 * empty callback makes the edit, duplicate, activate and delete buttons disappear, but only
 * disables the tree button. Header and footer share actionButton() for their look and for the
 * caption property that the footer reads.
 */
#include "widgets/detail/app_detail_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"

namespace {

// An outlined footer/header button: glyph of 15 and text of 13, at least 36 high.
QPushButton* actionButton(const QString& glyph, const QString& text, const QString& color, const QString& fill,
                          const QString& border, std::function<void()> onPressed, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QStringLiteral("detailAction"));
  // The button's own text stays empty because the caption sits in a child label, so the text is
  // kept as a property as well.
  b->setProperty("caption", text);
  b->setCursor(onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Without a callback the button is still created, but disabled, with a plain cursor and with
  // icon and text in grey whatever `color` says.
  b->setEnabled(static_cast<bool>(onPressed));
  b->setMinimumHeight(36);
  auto* row = new QHBoxLayout(b);
  row->setContentsMargins(12, 0, 14, 0);
  row->setSpacing(6);
  auto* icon = new QLabel(MaterialIcons::glyph(glyph), b);
  icon->setFont(MaterialIcons::font(15));
  auto* label = new QLabel(text, b);
  const QString shown = onPressed ? color : QStringLiteral("#94A3B8");
  icon->setStyleSheet(QStringLiteral("color:%1; background:transparent; border:none;").arg(shown));
  label->setStyleSheet(
      QStringLiteral("color:%1; font-size:13px; font-weight:600; background:transparent; border:none;").arg(shown));
  row->addWidget(icon);
  row->addWidget(label);
  // The button's own size hint ignores the layout inside it; without this minimum a narrow row
  // could cut the label off.
  b->setMinimumWidth(row->sizeHint().width());
  b->setStyleSheet(QStringLiteral("QPushButton#detailAction { background:%1; border:1px solid %2; border-radius:8px; }"
                                  "QPushButton#detailAction:hover { border-color:#94A3B8; }")
                       .arg(fill, border));
  // The lambda holds its own copy of the callback, as the caller's options are gone by the time of
  // a click.
  if (onPressed) QObject::connect(b, &QPushButton::clicked, b, [onPressed] { onPressed(); });
  return b;
}

// The header's title: cut with "…" to the width it gets beside the badges, whole in its tooltip.
class DetailTitleLabel : public QLabel {
 public:
  DetailTitleLabel(const QString& text, QWidget* parent) : QLabel(text, parent), full_(text) { setToolTip(text); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // Cuts from full_, not from the text on show, so a title shortened in a narrow panel comes
    // back whole when the panel widens.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

}  // namespace

AppDetailHeader::AppDetailHeader(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appDetailHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 16, 20, 16);
  row->setSpacing(0);
  auto* icon = new QLabel(MaterialIcons::glyph(options.icon), this);
  icon->setFont(MaterialIcons::font(22));
  icon->setFixedSize(44, 44);
  icon->setAlignment(Qt::AlignCenter);
  // HexArgb keeps the alpha of a colour passed by the caller. Colours left unset fall back to the
  // primary pair.
  icon->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:10px;")
                          .arg(options.iconColor.value_or(AppColors::primary()).name(QColor::HexArgb),
                               options.iconBackground.value_or(AppColors::primaryLight()).name(QColor::HexArgb)));
  row->addWidget(icon);
  row->addSpacing(14);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  auto* title = new DetailTitleLabel(options.title, this);
  title->setObjectName(QStringLiteral("detailTitle"));
  title->setStyleSheet(QStringLiteral("color:#0F172A; font-size:18px; font-weight:700;"));
  title->setMinimumWidth(60);
  // Ignored lets the layout give the title whatever width is left beside the badges. It also keeps
  // the text change in resizeEvent() from influencing that width, since the label's horizontal
  // hint no longer counts.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  first->addWidget(title, 1);
  // The badges become children of this header when `texts` joins the main row below, and are
  // deleted with it.
  for (QWidget* badge : options.badges) first->addWidget(badge);
  texts->addLayout(first);
  if (!options.subtitle.isEmpty()) {
    subtitle_ = new QLabel(options.subtitle, this);
    subtitle_->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
    texts->addWidget(subtitle_);
  }
  row->addLayout(texts, 1);
  if (options.onEdit) {
    row->addSpacing(12);
    edit_ = actionButton(QStringLiteral("edit_outlined"), options.editLabel, QStringLiteral("#334155"),
                         QStringLiteral("#FFFFFF"), QStringLiteral("#CBD5E1"), options.onEdit, this);
    row->addWidget(edit_);
  }
  if (!options.menuItems.isEmpty()) {
    row->addSpacing(8);
    menu_ = new QToolButton(this);
    menu_->setObjectName(QStringLiteral("detailMenu"));
    menu_->setText(MaterialIcons::glyph(QStringLiteral("more_vert_rounded")));
    menu_->setFont(MaterialIcons::font(18));
    menu_->setFixedSize(36, 36);
    menu_->setCursor(Qt::PointingHandCursor);
    menu_->setStyleSheet(
        QStringLiteral("QToolButton { background:#FFFFFF; border:1px solid #CBD5E1; "
                       "border-radius:8px; color:#334155; } QToolButton::menu-indicator { image:none; }"));
    auto* menu = new QMenu(menu_);
    for (const auto& [label, value] : options.menuItems) {
      QAction* a = menu->addAction(label);
      // A copy is made because a structured binding can't portably be captured by a lambda, and
      // because `options` ends with the constructor. The label is what the menu shows; the value
      // is what the callback receives.
      const QString v = value;
      auto onSelected = options.onMenuSelected;
      connect(a, &QAction::triggered, menu_, [onSelected, v] {
        if (onSelected) onSelected(v);
      });
    }
    menu_->setMenu(menu);
    // InstantPopup opens the menu on press, so the button needs no action of its own. The style
    // above hides the arrow that Qt would add.
    menu_->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(menu_);
  }
}

AppDetailTabs::AppDetailTabs(const QStringList& tabs, int selectedIndex, std::function<void(int)> onTabSelected,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("appDetailTabs"));
  // A plain QWidget subclass doesn't paint a style sheet's background or border unless this
  // attribute is set. The footer needs it for the same reason.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#appDetailTabs { border-bottom:1px solid #E2E8F0; }"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background:transparent; }"));
  auto* strip = new QWidget(scroll);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(20, 0, 20, 0);
  row->setSpacing(0);
  const QString primary = AppColors::primary().name();
  for (int i = 0; i < tabs.size(); ++i) {
    auto* b = new QPushButton(tabs.at(i), strip);
    b->setCursor(Qt::PointingHandCursor);
    // The highlight is decided here, once; a click only reports its index and restyles nothing. An
    // index outside the list, such as -1, leaves every tab unmarked.
    const bool selected = i == selectedIndex;
    // Unselected tabs carry a transparent border of the same 2 pixels, so the captions line up
    // with that of the selected tab.
    b->setStyleSheet(QStringLiteral("QPushButton { padding:12px 14px; font-size:13px; background:transparent; "
                                    "border:none; border-bottom:2px solid %1; color:%2; font-weight:%3; }")
                         .arg(selected ? primary : QStringLiteral("transparent"),
                              selected ? primary : QStringLiteral("#64748B"),
                              selected ? QStringLiteral("700") : QStringLiteral("500")));
    connect(b, &QPushButton::clicked, this, [onTabSelected, i] {
      if (onTabSelected) onTabSelected(i);
    });
    row->addWidget(b);
    buttons_.append(b);
  }
  row->addStretch(1);
  // The strip must have its layout and buttons by now, because the fixed height below is taken
  // from its size hint. With widgetResizable on, the strip fills the width and the trailing
  // stretch keeps the tabs to the left; tabs that don't fit can be scrolled sideways.
  scroll->setWidget(strip);
  scroll->setFixedHeight(strip->sizeHint().height() + 2);
  outer->addWidget(scroll);
}

// `child` and `trailing` may be null and are then left out. Otherwise the layout makes them
// children of this section, which deletes them with itself. The caption takes the spare width,
// which pushes `trailing` to the right edge.
AppDetailSection::AppDetailSection(const QString& icon, const QString& title, QWidget* child, QWidget* trailing,
                                   QMargins inset, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("appDetailSection"));
  setStyleSheet(
      QStringLiteral("QFrame#appDetailSection { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:12px; }"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(inset);
  col->setSpacing(14);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* glyph = new QLabel(MaterialIcons::glyph(icon), this);
  glyph->setFont(MaterialIcons::font(18));
  glyph->setStyleSheet(QStringLiteral("color:%1;").arg(AppColors::primary().name()));
  titleRow->addWidget(glyph);
  auto* caption = new QLabel(title, this);
  caption->setStyleSheet(QStringLiteral("color:#0F172A; font-size:14px; font-weight:700;"));
  titleRow->addWidget(caption, 1);
  if (trailing) titleRow->addWidget(trailing);
  col->addLayout(titleRow);
  if (child) col->addWidget(child);
}

AppDetailFieldRow::AppDetailFieldRow(const QString& label, std::optional<QString> value, QWidget* valueView,
                                     int labelWidth, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(0);
  auto* caption = new QLabel(label, this);
  // A fixed width lines up the values of rows stacked with the same labelWidth; longer labels wrap
  // instead of pushing the value aside.
  caption->setFixedWidth(labelWidth);
  caption->setWordWrap(true);
  caption->setStyleSheet(QStringLiteral("color:#64748B; font-size:12.5px;"));
  row->addWidget(caption, 0, Qt::AlignTop);
  // A custom view wins over `value`, which is then not shown at all. Without a view, a missing
  // value appears as a dash, while an empty string stays empty.
  if (valueView) {
    row->addWidget(valueView, 1, Qt::AlignTop);
  } else {
    value_ = new QLabel(value ? *value : QStringLiteral("—"), this);
    value_->setWordWrap(true);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value_->setStyleSheet(QStringLiteral("color:#0F172A; font-size:13px; font-weight:500;"));
    row->addWidget(value_, 1, Qt::AlignTop);
  }
}

// Returns the text as displayed, so a missing value yields the dash. A row with a custom view
// yields an empty string.
QString AppDetailFieldRow::shownValue() const { return value_ ? value_->text() : QString(); }

AppDetailFooter::AppDetailFooter(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appDetailFooter"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#appDetailFooter { background:#FFFFFF; border-top:1px solid #E2E8F0; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 12, 20, 12);
  row->setSpacing(8);
  // Adds widget and caption together, so captions_ follows the order of the row from left to
  // right.
  auto add = [&](QWidget* w, const QString& caption) {
    row->addWidget(w);
    captions_ << caption;
  };
  if (options.onDuplicate) {
    add(actionButton(QStringLiteral("content_copy_rounded"), QStringLiteral("Duplicar"), QStringLiteral("#334155"),
                     QStringLiteral("#FFFFFF"), QStringLiteral("#CBD5E1"), options.onDuplicate, this),
        QStringLiteral("Duplicar"));
  }
  if (options.onToggleActive) {
    // Both cases call the same onToggleActive; only caption, icon and colours depend on the state,
    // so the callback has to know for itself which way to switch.
    if (options.isInactive) {
      add(actionButton(QStringLiteral("play_arrow_rounded"), QStringLiteral("Ativar"), QStringLiteral("#16A34A"),
                       QStringLiteral("#F0FDF4"), QStringLiteral("#86EFAC"), options.onToggleActive, this),
          QStringLiteral("Ativar"));
    } else {
      add(actionButton(QStringLiteral("pause_rounded"), QStringLiteral("Inativar"), QStringLiteral("#D97706"),
                       QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"), options.onToggleActive, this),
          QStringLiteral("Inativar"));
    }
  }
  if (options.onDelete) {
    add(actionButton(QStringLiteral("delete_outline_rounded"), QStringLiteral("Excluir"), QStringLiteral("#EF4444"),
                     QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"), options.onDelete, this),
        QStringLiteral("Excluir"));
  }
  // Extra widgets must not be null, since their caption property is read here. One without that
  // property contributes an empty string.
  for (QWidget* extra : options.extraActions) add(extra, extra->property("caption").toString());
  row->addStretch(1);
  // The empty entry stands for the stretch between the left group and the tree button. With only
  // duplicate and delete set, the list is "Duplicar", "Excluir", "", "Ver na árvore".
  captions_ << QString();
  add(actionButton(QStringLiteral("account_tree_outlined"), QStringLiteral("Ver na árvore"), QStringLiteral("#334155"),
                   QStringLiteral("#FFFFFF"), QStringLiteral("#CBD5E1"), options.onShowInTree, this),
      QStringLiteral("Ver na árvore"));
}

QStringList AppDetailFooter::captions() const { return captions_; }

// Any part may be null and is skipped; the rest always stack as header, tabs, body, footer. The
// panel becomes the parent of what it is given. Only the body has a stretch factor, so it takes
// the spare height.
AppDetailPanel::AppDetailPanel(AppDetailHeader* header, QWidget* body, AppDetailTabs* tabs, AppDetailFooter* footer,
                               QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("appDetailPanel"));
  setStyleSheet(
      QStringLiteral("QFrame#appDetailPanel { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:12px; }"));
  auto* col = new QVBoxLayout(this);
  // One pixel on each side keeps the children from painting over the frame's border.
  col->setContentsMargins(1, 1, 1, 1);
  col->setSpacing(0);
  if (header) col->addWidget(header);
  if (tabs) col->addWidget(tabs);
  if (body) col->addWidget(body, 1);
  if (footer) col->addWidget(footer);
}
