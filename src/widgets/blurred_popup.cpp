/*
 * Shows a message as a toast or as a card dialog and gives the answer through callbacks.
 * showBlurredPopup first diverts the session title and the messages that ask nothing, then reduces
 * the options to a few flags, builds the card from top to bottom and ties buttons, keys and
 * countdown to one closing function. That function ends the dialog with a code, which the finished
 * handler turns into true, false or no answer. The popup for an unknown product only presets
 * options for this same path, while corDoValor is a separate colour rule.
 */
#include "widgets/blurred_popup.h"

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "widgets/button/app_button.h"
#include "widgets/session_notices.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Neither code is 0, which is QDialog's own rejection code, so a close that carries neither of
// them can still be told apart as no answer.
constexpr int kPopupTrue = 1;
constexpr int kPopupFalse = 2;

struct TypeLook {
  QString icon;
  QColor color;
  QColor soft;
};

// Info leaves the switch without returning because its colours follow the current primary colour,
// read at each call, with a 12% opaque tint behind the icon. The other types have fixed colours.
TypeLook lookOf(PopupType type) {
  switch (type) {
    case PopupType::success:
      return {QStringLiteral("check_circle"), QColor(0x16, 0xA3, 0x4A), QColor(0xDC, 0xFC, 0xE7)};
    case PopupType::error:
      return {QStringLiteral("error"), QColor(0xDC, 0x26, 0x26), QColor(0xFE, 0xE2, 0xE2)};
    case PopupType::warning:
      return {QStringLiteral("warning"), QColor(0xF9, 0x73, 0x16), QColor(0xFF, 0xED, 0xD5)};
    case PopupType::info:
      break;
  }
  QColor soft = AppColors::primary();
  soft.setAlphaF(0.12);
  return {QStringLiteral("info"), AppColors::primary(), soft};
}

// The 4-px bar over the card; with a duration it shrinks from full to empty.
class TopBar : public QWidget {
 public:
  TopBar(const QColor& color, bool track, QWidget* parent) : QWidget(parent), color_(color), track_(track) {
    setFixedHeight(4);
  }
  // Expects 0 to 1, the share of the width still filled: 0.25 on a bar 420 pixels wide paints the
  // first 105.
  void setFraction(double f) {
    fraction_ = f;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The grey track is painted first and over the full width, so it shows only where the coloured
    // part has already receded.
    if (track_) p.fillRect(rect(), QColor(0xE2, 0xE8, 0xF0));
    p.fillRect(QRectF(0, 0, width() * fraction_, height()), color_);
  }

 private:
  QColor color_;
  bool track_;
  double fraction_ = 1.0;
};

// The message scrolls only past a cap: up to it the box is as tall as the wrapped text at the
// width the card gives it (a label's plain size hint guesses another width and cuts the last lines).
class MensagemRolavel : public QScrollArea {
 public:
  static constexpr int kAlturaMaxima = 320;
  using QScrollArea::QScrollArea;
  bool hasHeightForWidth() const override { return widget() != nullptr; }
  // Four pixels of slack are added to the wrapped text: text needing 100 pixels gives a box of
  // 104, while text needing 400 is held at 320 and scrolls.
  int heightForWidth(int w) const override {
    const QWidget* m = widget();
    return m ? std::min(kAlturaMaxima, m->heightForWidth(w) + 4) : QScrollArea::heightForWidth(w);
  }
  // A minimum height of zero lets the layout shrink the message in a short window and leave the
  // rest to scrolling.
  QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 0}; }
};

// The style is a list of bare declarations with no selector, and the background is appended to it,
// so the text passed in must end with a semicolon.
QLabel* popupLabel(const QString& t, const QString& style, QWidget* parent) {
  auto* l = new QLabel(t, parent);
  l->setWordWrap(true);
  l->setStyleSheet(style + QStringLiteral(" background:transparent;"));
  return l;
}

}  // namespace

AppOverlayDialog* showBlurredPopup(QWidget* context, const QString& message, const QString& title, PopupType type,
                                   BlurredPopupOptions o, std::function<void(std::optional<bool>)> onResult) {
  // Equality of the title is tested before anything else, so this exact title opens the notice
  // whatever the type or buttons asked for. Of the options only onConfirm is carried over.
  if (title == QStringLiteral("Sessão Desconectada"))
    return showSessaoDesconectadaModal(context, message, o.onConfirm, title, std::move(onResult));

  const bool temCodigo = o.barcode.has_value();
  // Errors, warnings, questions and barcodes need the card. A barcode counts as present even when
  // its string is empty.
  if (!o.cancelText && (type == PopupType::success || type == PopupType::info) && !temCodigo) {
    // With an empty message the title becomes the toast's text and the toast goes untitled, so the
    // same words do not appear twice.
    const QString texto = message.isEmpty() ? title : message;
    const QString titulo = message.isEmpty() ? QString() : title;
    if (type == PopupType::success)
      AppToast::success(context, texto, o.autoCloseDurationMs, titulo);
    else
      AppToast::info(context, texto, o.autoCloseDurationMs, titulo);
    // onConfirm waits for the event loop while onResult is called directly, so here the result
    // normally comes first; on the card onConfirm runs before onResult.
    if (o.onConfirm) QTimer::singleShot(0, [f = o.onConfirm] { f(); });
    if (onResult) onResult(true);
    return nullptr;
  }
  if (type == PopupType::success) AppToast::contarSucesso();

  // After the early return above, the 4-second default is left for a success or info card with a
  // barcode. Errors, warnings and questions wait for an answer unless the caller gives a duration.
  std::optional<int> duracao = o.autoCloseDurationMs;
  if (!duracao && o.autoClose && !o.cancelText && type != PopupType::error && type != PopupType::warning)
    duracao = 4000;
  const QString confirmLabel =
      (o.confirmText == QLatin1String("OK") && (type == PopupType::error || type == PopupType::warning))
          ? QStringLiteral("ENTENDI / FECHAR")
          : o.confirmText;
  // A barcode changes three defaults: it shows the countdown when there is a duration, adds the
  // close icon, and drops the buttons unless a cancel text was given.
  const bool mostraContagem = o.showCountdown || (temCodigo && duracao);
  const bool mostraFechar = o.showCloseButton || temCodigo;
  const bool escondeBotoes = o.hideDefaultActions || (temCodigo && !o.cancelText);
  const TypeLook look = lookOf(type);
  // A duration of zero or less counts as none on the card: no track, no countdown and no timer.
  const bool temDuracao = duracao && *duracao > 0;

  auto* dialog = new AppOverlayDialog(context, 0.55, true);
  dialog->setObjectName(QStringLiteral("BlurredPopup"));
  const int larguraCartao = temCodigo ? 480 : 420;
  dialog->setCardMaxWidth(larguraCartao);
  QWidget* card = dialog->card();
  card->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  auto* outer = new QVBoxLayout(card);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new TopBar(look.color, temDuracao, card);
  bar->setObjectName(QStringLiteral("popupBarra"));
  outer->addWidget(bar);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 10, 24, 22);
  body->setSpacing(12);
  outer->addLayout(body);

  // The closing function may be called after the card is gone or already closed. The guarded
  // pointer covers the first case and the visibility test the second, so a click just before the
  // timer fires still gives one answer.
  QPointer<AppOverlayDialog> d(dialog);
  auto fechar = [d](int code) {
    if (d && d->isVisible()) d->done(code);
  };

  auto* topRow = new QHBoxLayout;
  topRow->addStretch();
  QLabel* contagem = nullptr;
  if (mostraContagem && temDuracao) {
    contagem = popupLabel(QString(), QStringLiteral("color:#64748B; font-size:12px; font-weight:bold;"), card);
    contagem->setObjectName(QStringLiteral("popupContagem"));
    topRow->addWidget(contagem);
  }
  if (mostraFechar) {
    auto* x = new AppIconButton(
        QStringLiteral("close"), QStringLiteral("Fechar"), [fechar] { fechar(kPopupFalse); }, AppButtonSize::small,
        AppButtonEmphasis::ghost, card);
    x->setObjectName(QStringLiteral("popupFechar"));
    topRow->addWidget(x);
  }
  body->addLayout(topRow);

  auto* icon = new QLabel(MaterialIcons::glyph(look.icon), card);
  icon->setFont(MaterialIcons::font(34));
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedSize(64, 64);
  icon->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:32px;")
                          .arg(look.color.name(), look.soft.name(QColor::HexArgb)));
  body->addWidget(icon, 0, Qt::AlignHCenter);
  auto* tituloLabel = popupLabel(title, QStringLiteral("color:#0F172A; font-size:19px; font-weight:bold;"), card);
  tituloLabel->setObjectName(QStringLiteral("popupTitulo"));
  tituloLabel->setAlignment(Qt::AlignCenter);
  body->addWidget(tituloLabel);
  auto* msg = popupLabel(message, QStringLiteral("color:#334155; font-size:14px;"), card);
  msg->setObjectName(QStringLiteral("popupMensagem"));
  msg->setAlignment(Qt::AlignCenter);
  auto* scroll = new MensagemRolavel(card);
  scroll->setObjectName(QStringLiteral("popupRolagem"));
  scroll->setWidget(msg);
  // The label takes the viewport's width and wraps to it; with horizontal scrolling switched off,
  // a label that kept its own width would be cut.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("background:transparent;"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(MensagemRolavel::kAlturaMaxima);
  // sizePolicy() returns a copy, so the changed flag takes effect only once the policy is set
  // back.
  QSizePolicy politica = scroll->sizePolicy();
  politica.setHeightForWidth(true);
  scroll->setSizePolicy(politica);
  body->addWidget(scroll);

  // An empty barcode still selects the wider card and hides the buttons, but leaves no code to put
  // in this box.
  if (temCodigo && !o.barcode->isEmpty()) {
    auto* box = new QFrame(card);
    box->setObjectName(QStringLiteral("popupCodigoBox"));
    box->setStyleSheet(
        QStringLiteral("QFrame#popupCodigoBox { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; }"));
    auto* bl = new QHBoxLayout(box);
    auto* glyph = new QLabel(MaterialIcons::glyph(QStringLiteral("qr_code_scanner")), box);
    glyph->setFont(MaterialIcons::font(28));
    glyph->setStyleSheet(QStringLiteral("color:#475569; background:transparent;"));
    bl->addWidget(glyph);
    auto* col = new QVBoxLayout;
    col->addWidget(
        popupLabel(QStringLiteral("Código informado:"), QStringLiteral("color:#64748B; font-size:12px;"), box));
    auto* code = popupLabel(*o.barcode, QStringLiteral("color:#0F172A; font-size:22px; font-weight:bold;"), box);
    code->setObjectName(QStringLiteral("popupCodigo"));
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(code);
    bl->addLayout(col, 1);
    body->addWidget(box);
  }

  AppButton* confirmar = nullptr;
  AppButton* cancelar = nullptr;
  if (!escondeBotoes) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    if (o.cancelText) {
      cancelar = AppButton::secondary(
          *o.cancelText, [fechar] { fechar(kPopupFalse); }, card);
      cancelar->setObjectName(QStringLiteral("popupCancelar"));
      cancelar->setShortcutLabel(QStringLiteral("ESC"));
      row->addWidget(cancelar, 1);
    }
    confirmar = type == PopupType::error ? AppButton::danger(
                                               confirmLabel, [fechar] { fechar(kPopupTrue); }, card)
                                         : AppButton::primary(
                                               confirmLabel, [fechar] { fechar(kPopupTrue); }, card);
    confirmar->setObjectName(QStringLiteral("popupConfirmar"));
    confirmar->setShortcutLabel(QStringLiteral("ENTER"));
    row->addWidget(confirmar, 1);
    // two long answers side by side widen the card rather than cut their texts; past the
    // widest card they stand one above the other
    confirmar->ensurePolished();
    if (cancelar) cancelar->ensurePolished();
    const int margens = body->contentsMargins().left() + body->contentsMargins().right();
    // Width needed by a single row. Margins of 48, buttons of 250 and 200 and a gap of 10 make
    // 508, so a 420 card widens to 508. Two buttons of 320 make 698, past 640, so they are
    // stacked; the card then needs only 320 + 48 = 368 and stays at 420.
    const int lado =
        margens + confirmar->sizeHint().width() + (cancelar ? cancelar->sizeHint().width() + row->spacing() : 0);
    constexpr int kCartaoMaisLargo = 640;
    if (lado > kCartaoMaisLargo) {
      row->setDirection(QBoxLayout::TopToBottom);
      row->setAlignment(Qt::AlignHCenter);
      dialog->setCardMaxWidth(std::max(larguraCartao, confirmar->sizeHint().width() + margens));
    } else if (lado > larguraCartao) {
      dialog->setCardMaxWidth(lado);
    }
    body->addLayout(row);
  }

  // Esc and Enter go through the same closing function as the buttons, and therefore work on a
  // card whose buttons are hidden.
  new AppFocusTrap(dialog, AppAction([fechar] { fechar(kPopupFalse); }), AppAction([fechar] { fechar(kPopupTrue); }));

  QTimer* timer = nullptr;
  if (temDuracao) {
    // Whole seconds, rounded down, and shared with the tick handler, which changes it. For 3000
    // the card shows 3s, the first two ticks lower it to 2 and 1, and the third finds 1 and closes
    // the card, 3 seconds after the start.
    auto restante = std::make_shared<int>(*duracao / 1000);
    if (contagem) contagem->setText(QString::number(*restante) + QLatin1Char('s'));
    auto* anim = new QVariantAnimation(dialog);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(*duracao);
    QObject::connect(anim, &QVariantAnimation::valueChanged, bar,
                     [bar](const QVariant& v) { bar->setFraction(v.toDouble()); });
    anim->start();
    timer = new QTimer(dialog);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, dialog, [d, timer, restante, contagem, fechar] {
      // A tick that arrives after the card was closed some other way only stops the timer.
      if (!d || !d->isVisible()) {
        timer->stop();
        return;
      }
      if (*restante < 2) {
        *restante = 0;
        timer->stop();
        fechar(kPopupTrue);
        return;
      }
      --*restante;
      if (contagem) contagem->setText(QString::number(*restante) + QLatin1Char('s'));
    });
    timer->start();
  }

  // Buttons, keys and countdown all end here, so the callbacks are called from one place. The
  // timer stops first, before a callback can run for long or open a window of its own. A code that
  // is neither constant leaves r empty, which onResult receives as no answer.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [timer, onConfirm = o.onConfirm, onResult = std::move(onResult)](int code) {
                     if (timer) timer->stop();
                     std::optional<bool> r;
                     if (code == kPopupTrue) r = true;
                     if (code == kPopupFalse) r = false;
                     if (r == std::optional<bool>(true) && onConfirm) onConfirm();
                     if (onResult) onResult(r);
                   });
  dialog->openOver();
  // An error starts on its cancel button, or on the card when it has none, so the focus does not
  // begin on the danger button. Other types start on the confirm button when it exists.
  if (type == PopupType::error && cancelar)
    cancelar->setFocus();
  else if (confirmar && type != PopupType::error)
    confirmar->setFocus();
  else
    card->setFocus();
  return dialog;
}

AppOverlayDialog* showProdutoNaoEncontradoModal(QWidget* context, const QString& codigo, const QString& titulo,
                                                std::function<void(std::optional<bool>)> onResult) {
  BlurredPopupOptions o;
  o.barcode = codigo;
  // Given explicitly because a warning gets no default duration. Running out counts as a
  // confirmation, so onResult receives true, while the close icon gives false.
  o.autoCloseDurationMs = 3000;
  o.showCountdown = true;
  o.showCloseButton = true;
  o.hideDefaultActions = true;
  return showBlurredPopup(context, QStringLiteral("O código ou produto informado não foi localizado no catálogo."),
                          titulo, PopupType::warning, o, std::move(onResult));
}

// A match returns one fixed red, not the caller's own shade. #DC2626 has hue 0, saturation near
// 0.72 and lightness near 0.51, so it passes; the pale #FEE2E2 has lightness near 0.94 and gets
// the default. A missing or invalid colour gets the default too.
QColor corDoValor(const std::optional<QColor>& cor, const QColor& padrao) {
  if (!cor || !cor->isValid()) return padrao;
  const QColor hsl = cor->toHsl();
  // A grey has no hue and Qt reports -1, which becomes -360 here and meets h < 15; its saturation
  // of 0 is what turns it away.
  const double h = hsl.hslHueF() * 360.0;
  const double s = hsl.hslSaturationF();
  const double l = hsl.lightnessF();
  if ((h < 15 || h > 345) && s > 0.5 && l > 0.3 && l < 0.6) return QColor(0xDC, 0x26, 0x26);
  return padrao;
}
