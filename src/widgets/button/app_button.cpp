/*
 * Implements a text button and an icon-only button that run a callback, with common rules for
 * look, focus and repeated presses. The AppButton setters store a value and call rebuild, which
 * lays out the child labels again, sets the enabled state and refreshes the style. A mouse click
 * and an activation key both arrive at triggerTap, past a time guard held by each button, where
 * the callback runs before activated is emitted. AppFocoDevolvido gives the keyboard focus back to
 * a button that lost it by being disabled. The closing list supplies a maker of samples for each
 * class and emphasis.
 */
#include "widgets/button/app_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

#include <vector>
#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/widgets/app_spinner.h"

namespace {

bool isActivationKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

// True when the guard lets an activation through, and records it.
bool passGuard(QElapsedTimer& last) {
  // A timer that was never started lets the first activation through. A refused one does not
  // restart it, so the wait is counted from the last accepted activation and a held key acts again
  // once kGuardMs has passed.
  if (last.isValid() && last.elapsed() < AppButton::kGuardMs) return false;
  last.start();
  return true;
}

// These names are written into the labels' emphasis property in refreshStyle, so style sheet
// selectors depend on their exact spelling.
QString emphasisToName(AppButtonEmphasis e) {
  switch (e) {
    case AppButtonEmphasis::primary:
      return QStringLiteral("primary");
    case AppButtonEmphasis::danger:
      return QStringLiteral("danger");
    case AppButtonEmphasis::ghost:
      return QStringLiteral("ghost");
    case AppButtonEmphasis::standard:
      break;
  }
  return QStringLiteral("standard");
}

// A widget not polished yet is styled with its current properties when it is first shown.
void repolish(QWidget* w) {
  if (!w->testAttribute(Qt::WA_WState_Polished)) return;
  // Qt does not match property selectors again when a dynamic property changes; taking the style
  // off and putting it back forces that.
  w->style()->unpolish(w);
  w->style()->polish(w);
}

}  // namespace

AppButtonMetrics AppButtonMetrics::of(AppButtonSize size) {
  switch (size) {
    case AppButtonSize::large:
      return {48, 20, 15, 20, 8};
    case AppButtonSize::small:
      return {32, 12, 13, 16, 6};
    case AppButtonSize::compact:
      return {28, 8, 12, 15, 6};
    case AppButtonSize::medium:
      break;
  }
  return {40, 16, 14, 18, 8};
}

// The hint is 2.5 smaller than the label, kept between 9.5 and 12: a label of 13 gives 10.5, and
// one of 15 gives 12 rather than 12.5.
double AppButtonMetrics::shortcutFontSize() const { return std::clamp(fontSize - 2.5, 9.5, 12.0); }

AppButton::AppButton(const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QPushButton(parent), label_(label), onPressed_(std::move(onPressed)) {
  // An auto-default button in a QDialog can be pressed by Enter from another widget; with both
  // flags off, Enter reaches this button through its own key handler.
  setAutoDefault(false);
  setDefault(false);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(0);
  spinner_ = new AppSpinner(18, this);
  spinner_->setObjectName(QStringLiteral("appButtonSpinner"));
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("appButtonIcon"));
  icon_->installEventFilter(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("appButtonText"));
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("appButtonShortcut"));
  for (QWidget* w : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(icon_), static_cast<QWidget*>(text_),
                     static_cast<QWidget*>(hint_)}) {
    // The labels cover most of the button, so they must let the mouse through for a press on the
    // text or icon to reach the button itself.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  connect(this, &QPushButton::clicked, this, &AppButton::triggerTap);
  // Colours are copied out of the palette when the style is refreshed, so a change of primary
  // colour has to start a rebuild.
  connect(AppColors::notifier(), &AppColors::primaryChanged, this, &AppButton::rebuild);
  rebuild();
}

AppButton* AppButton::primary(const QString& label, std::function<void()> onPressed, QWidget* parent) {
  auto* b = new AppButton(label, std::move(onPressed), parent);
  b->setEmphasis(AppButtonEmphasis::primary);
  return b;
}

AppButton* AppButton::secondary(const QString& label, std::function<void()> onPressed, QWidget* parent) {
  return new AppButton(label, std::move(onPressed), parent);
}

AppButton* AppButton::danger(const QString& label, std::function<void()> onPressed, QWidget* parent) {
  auto* b = new AppButton(label, std::move(onPressed), parent);
  b->setEmphasis(AppButtonEmphasis::danger);
  return b;
}

AppButton* AppButton::ghost(const QString& icon, const QString& label, std::function<void()> onPressed,
                            QWidget* parent) {
  auto* b = new AppButton(label, std::move(onPressed), parent);
  b->setIconName(icon);
  b->setEmphasis(AppButtonEmphasis::ghost);
  b->setButtonSize(AppButtonSize::small);
  return b;
}

void AppButton::setLabel(const QString& label) {
  label_ = label;
  rebuild();
}

// An empty callback also disables the button, because isActive requires one; setting a callback
// later enables it again.
void AppButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  rebuild();
}

void AppButton::setIconName(const QString& glyphName) {
  iconName_ = glyphName;
  rebuild();
}

void AppButton::setShortcutLabel(const QString& shortcut) {
  shortcut_ = shortcut;
  rebuild();
}

void AppButton::setButtonSize(AppButtonSize size) {
  size_ = size;
  rebuild();
}

void AppButton::setEmphasis(AppButtonEmphasis emphasis) {
  emphasis_ = emphasis;
  rebuild();
}

// Loading makes isActive false, so the button is disabled until this is cleared. Focus it held at
// that moment is recorded and may come back afterwards.
void AppButton::setLoading(bool loading) {
  loading_ = loading;
  rebuild();
}

void AppButton::setLoadingLabel(const QString& label) {
  loadingLabel_ = label;
  rebuild();
}

void AppButton::setActionEnabled(bool enabled) {
  enabledFlag_ = enabled;
  rebuild();
}

void AppButton::setFullWidth(bool fullWidth) {
  fullWidth_ = fullWidth;
  rebuild();
}

void AppButton::setKeyboardFocusable(bool focusable) {
  keyboardFocusable_ = focusable;
  rebuild();
}

void AppButton::setTooltipText(const QString& tooltip) {
  tooltip_ = tooltip;
  rebuild();
}

void AppButton::setBackgroundColor(const QColor& color) {
  background_ = color;
  rebuild();
}

void AppButton::setForegroundColor(const QColor& color) {
  foreground_ = color;
  rebuild();
}

// The last match in findChildren order wins, so a later primary or danger button replaces an
// earlier one. Comparing window() leaves out buttons of nested windows, and isVisibleTo judges
// visibility inside the window even when the window itself is not on screen. Returns null when
// nothing fits.
AppButton* AppButton::confirmadorDe(QWidget* janela) {
  if (!janela) return nullptr;
  AppButton* achado = nullptr;
  for (AppButton* b : janela->findChildren<AppButton*>()) {
    if (b->window() != janela || !b->isVisibleTo(janela) || !b->isActive()) continue;
    if (b->buttonEmphasis() == AppButtonEmphasis::primary || b->buttonEmphasis() == AppButtonEmphasis::danger)
      achado = b;
  }
  return achado;
}

// Unlike the search above, the first match wins. The whole shortcut label must equal tecla apart
// from case, so tecla should not be empty: that would pick a button with no shortcut.
AppButton* AppButton::nomeadoPor(QWidget* janela, const QString& tecla) {
  if (!janela) return nullptr;
  for (AppButton* b : janela->findChildren<AppButton*>())
    if (b->window() == janela && b->isVisibleTo(janela) && b->isActive() &&
        b->shortcutLabel().compare(tecla, Qt::CaseInsensitive) == 0)
      return b;
  return nullptr;
}

// The button's own conditions only: switched on, not loading and holding a callback. A disabled
// container does not count here.
bool AppButton::isActive() const { return enabledFlag_ && !loading_ && static_cast<bool>(onPressed_); }

QString AppButton::emphasisName() const { return emphasisToName(emphasis_); }

QString AppButton::sizeName() const {
  switch (size_) {
    case AppButtonSize::large:
      return QStringLiteral("large");
    case AppButtonSize::small:
      return QStringLiteral("small");
    case AppButtonSize::compact:
      return QStringLiteral("compact");
    case AppButtonSize::medium:
      break;
  }
  return QStringLiteral("medium");
}

// The label is trimmed and lower-cased, so the names compared must be lower case. Only the
// sincronizar test accepts a part of the label; the others need all of it, so "Emitir NF-e"
// matches and "Emitir NF-e agora" does not. An empty result leaves the tooltip to the shortcut
// alone.
QString AppButton::informativeTooltip(const QString& label) {
  const QString l = label.trimmed().toLower();
  const auto is = [&l](std::initializer_list<const char*> names) {
    for (const char* n : names) {
      // The names hold accented letters and are decoded as UTF-8; read as Latin-1, "carta de
      // correção" would never match.
      if (l == QString::fromUtf8(n)) return true;
    }
    return false;
  };
  if (l.contains(QStringLiteral("sincronizar")))
    return QStringLiteral("Envia as alterações pendentes e consulta atualizações disponíveis.");
  if (is({"emitir nf-e", "emitir nota", "emitir nfc-e"}))
    return QStringLiteral("Gera e transmite o documento fiscal eletrônico para a SEFAZ.");
  if (is({"emitir mdf-e"}))
    return QStringLiteral("Gera o Manifesto Eletrônico de Documentos Fiscais para o transporte.");
  if (is({"encerrar mdf-e", "encerrar"})) return QStringLiteral("Informa à SEFAZ a conclusão do transporte da carga.");
  if (is({"concluir conferência", "finalizar conferência"}))
    return QStringLiteral("Valida as contagens e finaliza a conferência física dos itens.");
  if (is({"finalizar venda", "concluir venda"}))
    return QStringLiteral("Conclui a venda, gera o comprovante e atualiza o estoque.");
  if (is({"receber", "baixar título"})) return QStringLiteral("Registra a baixa ou quitação de valores a receber.");
  if (is({"pagar", "pagar conta"})) return QStringLiteral("Registra a baixa ou quitação de despesas a pagar.");
  if (is({"inutilizar numeração"}))
    return QStringLiteral("Registra a quebra de sequência de numeração fiscal junto à SEFAZ.");
  if (is({"cancelar nota"}))
    return QStringLiteral("Solicita o cancelamento do documento fiscal eletrônico junto à SEFAZ.");
  if (is({"carta de correção"}))
    return QStringLiteral("Emite Carta de Correção Eletrônica (CC-e) para retificar dados permitidos.");
  return {};
}

// Parts of the label are enough here and the first hit wins, so the order matters: "Emitir venda"
// gets the fiscal reason, not the payment one. The last line keeps the result from being empty.
QString AppButton::disabledReason(const QString& label) {
  const QString l = label.trimmed().toLower();
  if (l.contains(QStringLiteral("emitir")))
    return QStringLiteral("Preencha os dados fiscais obrigatórios para emitir.");
  if (l.contains(QStringLiteral("conferência"))) return QStringLiteral("Existem itens pendentes de conferência.");
  if (l.contains(QStringLiteral("receber")) || l.contains(QStringLiteral("pagar")))
    return QStringLiteral("Este título não possui saldo em aberto.");
  if (l.contains(QStringLiteral("finalizar")) || l.contains(QStringLiteral("venda")))
    return QStringLiteral("Informe uma forma de pagamento válida.");
  if (l.contains(QStringLiteral("salvar"))) return QStringLiteral("Preencha os campos obrigatórios para prosseguir.");
  return QStringLiteral("Esta ação não está disponível no momento.");
}

// A disabled button explains why and ignores the caller's tooltip. The shortcut is added once:
// "Salva" with F5 becomes "Salva (F5)", and a message that already contains F5 is left alone. With
// no message the label stands in, and with no shortcut either the result is empty.
QString AppButton::tooltipFor(const QString& label, const QString& tooltip, const QString& shortcut, bool active) {
  QString message = active ? (tooltip.isEmpty() ? informativeTooltip(label) : tooltip) : disabledReason(label);
  if (!message.isEmpty()) {
    if (!shortcut.isEmpty() && !message.contains(shortcut))
      message += QStringLiteral(" (") + shortcut + QLatin1Char(')');
  } else if (!shortcut.isEmpty()) {
    message = label + QStringLiteral(" (") + shortcut + QLatin1Char(')');
  }
  return message;
}

// Derives everything shown from the stored fields. The constructor calls it as well, so the row
// and its four children must be created first.
void AppButton::rebuild() {
  const AppButtonMetrics m = AppButtonMetrics::of(size_);
  const bool active = isActive();
  const QString hintText = shortcut_.trimmed();

  // Deleting a layout item does not delete the widget it holds, so the same children are added
  // again below, while old gaps and stretches disappear with their items.
  row_->setContentsMargins(m.padding, 0, m.padding, 0);
  while (row_->count() > 0) delete row_->takeAt(0);
  row_->addStretch(1);

  spinner_->setVisible(false);
  icon_->setVisible(false);
  // Zero tells eventFilter that no glyph is in use, so it leaves the icon label's font alone.
  iconPx_ = 0;
  hint_->setVisible(false);
  text_->setVisible(false);

  QFont textFont = font();
  textFont.setPixelSize(m.fontSize);
  textFont.setWeight(QFont::DemiBold);
  textFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
  text_->setFont(textFont);

  if (loading_) {
    spinner_->setDiameter(m.iconSize);
    spinner_->setVisible(true);
    row_->addWidget(spinner_);
    row_->addSpacing(m.gap);
    // While loading, the spinner takes the icon's place and the shortcut is left out; without a
    // loading text the normal label stays.
    text_->setText(loadingLabel_.isEmpty() ? label_ : loadingLabel_);
    text_->setVisible(true);
    row_->addWidget(text_);
  } else {
    const QString glyph = MaterialIcons::glyph(iconName_);
    if (!glyph.isEmpty()) {
      // Set before the font, so that a font change event raised by the next call already finds the
      // new size in eventFilter.
      iconPx_ = m.iconSize;
      icon_->setFont(MaterialIcons::font(m.iconSize));
      icon_->setText(glyph);
      icon_->setVisible(true);
      row_->addWidget(icon_);
    }
    if (!label_.isEmpty()) {
      if (!glyph.isEmpty()) row_->addSpacing(m.gap);
      text_->setText(label_);
      text_->setVisible(true);
      row_->addWidget(text_);
      // The hint is placed only beside a label. A button without one still names its shortcut in
      // the tooltip.
      if (!hintText.isEmpty()) {
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSizeF(m.shortcutFontSize() * 0.75);
        mono.setPixelSize(qRound(m.shortcutFontSize()));
        mono.setWeight(QFont::Medium);
        hint_->setFont(mono);
        hint_->setText(hintText);
        hint_->setVisible(true);
        row_->addSpacing(8);
        row_->addWidget(hint_);
      }
    }
  }
  row_->addStretch(1);

  setText(label_);  // for accessibility; painting draws the panel only
  setFixedHeight(m.height);
  setSizePolicy(fullWidth_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  // an act released by the administrator starts while its dialog is still the active window:
  // the window's own focus counts
  const bool tinhaFoco = !active && AppFocoDevolvido::tem(this);
  setFocusPolicy(active && keyboardFocusable_ ? Qt::StrongFocus : Qt::NoFocus);
  // Disabling the widget that has the focus makes Qt move the focus at once. That is why tinhaFoco
  // is read before this line and depois, which looks at where the focus went, comes after it.
  QWidget::setEnabled(active);
  foco_.depois(this, active, tinhaFoco);

  // A change of enabled state refreshes the look through event(), but a new label, emphasis or
  // colour may leave that state as it was, so the refresh is also asked for here.
  refreshLook();
  updateGeometry();
}

void AppButton::refreshLook() {
  const bool active = looksActive();
  setCursor(active ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
  setToolTip(tooltipFor(label_, tooltip_, shortcut_.isEmpty() ? QString() : shortcut_, active));
  refreshStyle();
}

void AppButton::refreshStyle() {
  const QString emphasis = emphasisName();
  // a container disabled (a row of actions held back) disables the button as its own state does
  const bool active = looksActive();
  const QString activeText = active ? QStringLiteral("true") : QStringLiteral("false");
  setProperty("active", activeText);
  for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(text_), static_cast<QWidget*>(hint_)}) {
    // Selectors such as QLabel with a property test look at the label itself, so each label
    // carries its own copy of both properties and is polished again after they change.
    w->setProperty("emphasis", emphasis);
    w->setProperty("active", activeText);
    repolish(w);
  }
  const AppPalette& pal = AppColors::palette();
  // An explicit foreground wins in both states. Otherwise primary uses the palette's text colour,
  // at 70% opacity when inactive, danger is red only while active, and the rest is slate or faint.
  // The result colours the spinner, while the labels take their colour from style sheets.
  QColor fg = foreground_;
  if (!fg.isValid()) {
    if (emphasis_ == AppButtonEmphasis::primary) {
      fg = pal.onPrimary;
      if (!active) fg.setAlphaF(0.7f);
    } else if (emphasis_ == AppButtonEmphasis::danger && active) {
      fg = QColor::fromRgb(AppColors::kDanger);
    } else {
      fg = active ? QColor(0x47, 0x55, 0x69) : QColor::fromRgb(AppColors::kTextFaint);
    }
  }
  spinner_->setColor(fg);
  // explicit colour overrides are the caller's choice for this one button
  QString local;
  if (background_.isValid())
    local += QStringLiteral("AppButton { background-color: %1; }").arg(background_.name(QColor::HexArgb));
  if (foreground_.isValid()) local += QStringLiteral("QLabel { color: %1; }").arg(foreground_.name(QColor::HexArgb));
  // setting even an unchanged sheet restyles the button and everything in it
  if (styleSheet() != local) setStyleSheet(local);
  // When the local sheet did not change, this call is what makes the new active value take effect
  // on the button.
  repolish(this);
}

// Measured from the row, because the text set on the button itself is not what is painted. An
// empty row still gives a width of two paddings.
QSize AppButton::sizeHint() const {
  const AppButtonMetrics m = AppButtonMetrics::of(size_);
  const QSize inner = row_->sizeHint();
  return {std::max(inner.width(), 2 * m.padding), m.height};
}

// Equal to the preferred size, so a layout that respects minimum sizes does not squeeze the label.
QSize AppButton::minimumSizeHint() const { return sizeHint(); }

void AppButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // Text and icon are taken out of the style option because the child labels show them; left in,
  // they would be drawn a second time underneath.
  opt.text.clear();
  opt.icon = QIcon();
  p.drawControl(QStyle::CE_PushButton, opt);
}

void AppButton::triggerTap() {
  if (!isActive()) return;
  // A key press has already passed and restarted the guard before it calls click(). Asking again
  // would find almost no time elapsed and refuse it, so guardaPassada_ skips the second test.
  if (!guardaPassada_ && !passGuard(lastActivation_)) return;
  if (onPressed_) onPressed_();
  emit activated();
}

void AppButton::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event->key())) {
    // Accepted before the checks, so a key that is refused does not travel on to the parent and
    // act there.
    event->accept();
    if (!isActive() || !passGuard(lastActivation_)) return;
    // the key acts as the click does: a screen may hang its act on `clicked`
    QPointer<AppButton> self(this);
    // The flag covers only this click() and is cleared afterwards, so the next mouse click meets
    // the guard again. The guarded pointer is there because the act may destroy the button.
    guardaPassada_ = true;
    click();
    if (self) guardaPassada_ = false;
    return;
  }
  QPushButton::keyPressEvent(event);
}

void AppButton::keyReleaseEvent(QKeyEvent* event) {
  // the base class would click on the release of Space; the press already acted
  if (isActivationKey(event->key())) {
    event->accept();
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

void AppButton::focusInEvent(QFocusEvent* event) {
  QPushButton::focusInEvent(event);
  // Only moves by Tab and Shift+Tab scroll the button into view; a mouse press or a focus set by
  // code leaves the scroll position alone.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
    AppKeyboardNavigation::ensureVisible(this);
}

bool AppButton::event(QEvent* event) {
  // The labels' sizes depend on font and style, so the parent layout must ask for the size hint
  // again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
  const bool r = QPushButton::event(event);
  // enabled or disabled by a container (or through QWidget's own setEnabled): it looks as it acts
  if (event->type() == QEvent::EnabledChange && row_) refreshLook();
  return r;
}

bool AppButton::eventFilter(QObject* watched, QEvent* event) {
  // a button made without a parent and then placed (a header's extra action) has its labels'
  // fonts resolved again under the style sheet, which drops the glyph font: the text font then
  // draws the icon's private-use code point as whatever sign it keeps there
  if (watched == icon_ && event->type() == QEvent::FontChange && iconPx_ > 0 &&
      icon_->font().family() != MaterialIcons::family())
    icon_->setFont(MaterialIcons::font(iconPx_));
  return QPushButton::eventFilter(watched, event);
}

// ---- AppFocoDevolvido

bool AppFocoDevolvido::tem(const QWidget* botao) { return botao->window()->focusWidget() == botao; }

// Called after the button's enabled state has been set. When a focused button was disabled, it
// records where the focus went; when the button is enabled again, it takes the focus back only if
// nobody has moved it since, so a user who went on to another field is not pulled away.
void AppFocoDevolvido::depois(QPushButton* botao, bool ativo, bool tinhaFoco) {
  QWidget* janela = botao->window();
  if (tinhaFoco) {
    cedido_ = janela->focusWidget();
    // Nobody took the focus. The window stands for that case, since an empty cedido_ means that no
    // focus was given up.
    if (!cedido_) cedido_ = janela;
    return;
  }
  // Updates made while the button is still disabled keep the record for later; enabling without a
  // record has nothing to return.
  if (!ativo || !cedido_) return;
  QWidget* agora = janela->focusWidget();
  // No focus at the time and none now counts as unmoved.
  bool nossoAinda = !agora && cedido_ == janela;
  QWidget* seguinte = cedido_;
  // Follows focus handed on by several buttons. A is disabled and B gets the focus, then B is
  // disabled and C gets it. When A returns, its record says B but the focus is on C; B's own
  // record leads to C, so A may take it. Reaching this button again ends the walk, and 32 steps
  // bound any other ring of records.
  for (int passos = 0; seguinte && !nossoAinda && passos < 32; ++passos) {
    nossoAinda = seguinte == agora;
    const AppFocoDevolvido* outro = nullptr;
    if (auto* b = qobject_cast<AppButton*>(seguinte))
      outro = &b->focoDevolvido();
    else if (auto* i = qobject_cast<AppIconButton*>(seguinte))
      outro = &i->focoDevolvido();
    seguinte = outro && seguinte != botao ? outro->cedido() : nullptr;
  }
  if (botao->focusPolicy() != Qt::NoFocus && botao->isVisible() && nossoAinda) botao->setFocus(Qt::OtherFocusReason);
  // Cleared whether or not the focus came back, so that a later enabling does not act on an old
  // record.
  cedido_.clear();
}

// ---- AppIconButton

AppIconButton::AppIconButton(const QString& glyphName, const QString& tooltip, std::function<void()> onPressed,
                             AppButtonSize size, AppButtonEmphasis emphasis, QWidget* parent)
    : QPushButton(parent), onPressed_(std::move(onPressed)), emphasis_(emphasis) {
  const AppButtonMetrics m = AppButtonMetrics::of(size);
  setAutoDefault(false);
  setDefault(false);
  setFixedSize(m.height, m.height);
  // The glyph is the button's own text in the icon font, so this class needs no child labels and
  // no rebuild. The box is square, using the height of the chosen size.
  setFont(MaterialIcons::font(m.iconSize));
  setText(MaterialIcons::glyph(glyphName));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(tooltip.isEmpty() ? standardTooltip(glyphName) : tooltip);
  setProperty("iconButton", true);
  connect(this, &QPushButton::clicked, this, &AppIconButton::triggerTap);
}

QString AppIconButton::emphasisName() const { return emphasisToName(emphasis_); }

// QWidget::setEnabled is not virtual, so this version runs only when called through an
// AppIconButton; a call through a base pointer changes the state without recording or returning
// the focus.
void AppIconButton::setEnabled(bool enabled) {
  if (enabled == isEnabled()) return;
  // Read before the state changes, because disabling the button moves the focus away.
  const bool tinhaFoco = !enabled && AppFocoDevolvido::tem(this);
  QWidget::setEnabled(enabled);
  foco_.depois(this, enabled, tinhaFoco);
}

// Names are compared whole, with case, against a table built on the first call. A glyph not listed
// gets the general text, so an icon button made without a tooltip still has one.
QString AppIconButton::standardTooltip(const QString& glyphName) {
  struct Group {
    std::vector<const char*> glyphs;
    const char* tooltip;
  };
  static const Group groups[] = {
      {{"edit", "edit_outlined", "edit_note_rounded"}, "Editar registro"},
      {{"delete", "delete_outline_rounded", "delete_forever_rounded"}, "Excluir registro"},
      {{"visibility", "visibility_outlined", "remove_red_eye_outlined"}, "Visualizar detalhes"},
      {{"print", "print_outlined", "local_print_shop_outlined"}, "Imprimir documento"},
      {{"history", "history_rounded", "manage_history_rounded"}, "Consultar histórico"},
      {{"refresh", "refresh_rounded", "sync_rounded"}, "Atualizar informações"},
      {{"download", "download_rounded", "file_download_outlined"}, "Baixar arquivo"},
      {{"more_vert", "more_vert_rounded", "keyboard_control_rounded"}, "Mais opções"},
      {{"calendar_today", "calendar_today_rounded", "calendar_month_rounded"}, "Selecionar data"},
      {{"search", "search_rounded"}, "Pesquisar"},
      {{"calculate", "calculate_outlined"}, "Abrir calculadora"},
      {{"close", "close_rounded", "clear_rounded"}, "Fechar"},
  };
  for (const Group& g : groups) {
    for (const char* name : g.glyphs) {
      if (glyphName == QLatin1String(name)) return QString::fromUtf8(g.tooltip);
    }
  }
  return QStringLiteral("Ação");
}

void AppIconButton::triggerTap() {
  // There is no test of the enabled state here, since Qt sends no clicks from a disabled button.
  // Without a callback the press still uses the guard and emits activated.
  if (!guardaPassada_ && !passGuard(lastActivation_)) return;
  if (onPressed_) onPressed_();
  emit activated();
}

void AppIconButton::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event->key())) {
    event->accept();
    // A passed guard is recorded here, and guardaPassada_ then carries the permission through
    // click() to triggerTap, as in AppButton.
    if (!isEnabled() || !passGuard(lastActivation_)) return;
    // the key acts as the click does: a screen may hang its act on `clicked`
    QPointer<AppIconButton> self(this);
    guardaPassada_ = true;
    click();
    if (self) guardaPassada_ = false;
    return;
  }
  QPushButton::keyPressEvent(event);
}

void AppIconButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // Done on the event rather than in setEnabled, so the cursor also follows when a container is
  // disabled or enabled.
  if (event->type() == QEvent::EnabledChange) setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

void AppIconButton::keyReleaseEvent(QKeyEvent* event) {
  if (isActivationKey(event->key())) {
    // The press has already acted; passing the release of Space to the base class could click a
    // second time.
    event->accept();
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

// ---- the kinds

QList<AppButtonKind> appButtonKinds() {
  // Two entries per emphasis, each with a name, a maker and a function that switches the button on
  // or off. That function casts to the class its own maker returns, so it must be given a button
  // made by the same entry.
  QList<AppButtonKind> out;
  for (const AppButtonEmphasis e : kAppButtonEmphases) {
    const QString nome = emphasisToName(e);
    out.append({QStringLiteral("AppButton ") + nome,
                [e](QWidget* parent) -> QPushButton* {
                  // The callback does nothing but must exist: with an empty one isActive would be
                  // false and the sample would start disabled.
                  auto* b = new AppButton(
                      QStringLiteral("Salvar"), [] {}, parent);
                  b->setIconName(QStringLiteral("save"));
                  b->setEmphasis(e);
                  return b;
                },
                [](QPushButton* b, bool sim) { static_cast<AppButton*>(b)->setActionEnabled(sim); }});
    // The cast in this entry's last function selects AppIconButton's own setEnabled, which keeps
    // the focus record; QPushButton's would bypass it.
    out.append({QStringLiteral("AppIconButton ") + nome,
                [e](QWidget* parent) -> QPushButton* {
                  return new AppIconButton(
                      QStringLiteral("edit"), {}, [] {}, AppButtonSize::small, e, parent);
                },
                [](QPushButton* b, bool sim) { static_cast<AppIconButton*>(b)->setEnabled(sim); }});
  }
  return out;
}
