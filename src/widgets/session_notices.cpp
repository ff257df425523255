/*
 * Builds the modal notices about a session that is ending and turns the way they close into an
 * answer for the caller. Buttons and keys finish the dialog with a private result code; the
 * finished handler decodes it to yes, no or no answer and then runs the callbacks. The two public
 * functions for revoked sessions and deactivated accounts share one builder, which picks wording
 * and emphasis by kind, while the disconnected notice has a layout of its own. Handlers are
 * connected before the dialog opens, and callbacks run from them, not from the buttons.
 */
#include "widgets/session_notices.h"

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/utils/app_info.h"
#include "core/widgets/app_overlay_dialog.h"
#include "widgets/button/app_button.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// result codes beyond Accepted/Rejected: Rejected (0) means "no answer"
constexpr int kTrue = 1;
// Not 0, because QDialog uses 0 for Rejected; an explicit no must stay distinct from a dialog
// closed without an answer.
constexpr int kFalse = 2;

// Wraps long text, so a long message or reason grows downwards instead of widening the card. The
// colour goes through QLatin1String and straight into the style sheet, so pass a plain colour such
// as #0F172A.
QLabel* text(const QString& t, int px, bool bold, const char* color, QWidget* parent) {
  auto* l = new QLabel(t, parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color:%1; font-size:%2px; %3 background:transparent;")
                       .arg(QLatin1String(color))
                       .arg(px)
                       .arg(bold ? QStringLiteral("font-weight:bold;") : QString()));
  return l;
}

// Draws an icon as a character of the icon font. Without that font on the label, the same
// character would not show as the icon.
QLabel* glyph(const QString& name, int px, const QString& color, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(name), parent);
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(color));
  return l;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:#E2E8F0; border:none;"));
  return line;
}

// The selector matches by object name, so the white background and rounded corners stay on the
// card and are not inherited by the widgets inside it. It has effect only while the card is named
// appDialogCard.
void styleCard(QWidget* card) {
  card->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
}

// Escape answers no, Enter yes; the focus stays inside the notice.
void trapFocus(AppOverlayDialog* dialog) {
  // The key actions hold a guarded pointer, which turns null when the dialog is destroyed, so an
  // action that fires late does nothing.
  QPointer<AppOverlayDialog> d(dialog);
  new AppFocusTrap(dialog, AppAction([d] {
                     if (d) d->done(kFalse);
                   }),
                   AppAction([d] {
                     if (d) d->done(kTrue);
                   }));
}

// Code 1 gives true, 2 gives false, and anything else, such as 0 from reject(), gives an empty
// optional. Since 1 is also QDialog::Accepted, accept() would count as yes.
std::optional<bool> decode(int code) {
  if (code == kTrue) return true;
  if (code == kFalse) return false;
  return std::nullopt;
}

}  // namespace

// Tries the image paths in order, relative to the executable's folder and not the working
// directory. A file that is missing or can't be decoded loads as a null pixmap and the next one is
// tried. The object name tells which form was built.
QWidget* buildProductIcon(int size, QWidget* parent) {
  const QString base = QCoreApplication::applicationDirPath();
  for (const QString& rel :
       {QStringLiteral("assets/images/sistema/balcora_icone.png"), QStringLiteral("assets/images/balcora_icone.png")}) {
    QPixmap pix(QDir(base).filePath(rel));
    if (pix.isNull()) continue;
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("productIconImage"));
    l->setPixmap(pix.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    l->setFixedSize(size, size);
    return l;
  }
  auto* l = new QLabel(AppInfo::productName().left(1).toUpper(), parent);
  l->setObjectName(QStringLiteral("productIconInitial"));
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(size, size);
  // Corner radius and font follow the size by integer division: 38 gives a radius of 9 and a 19 px
  // letter.
  l->setStyleSheet(QStringLiteral("background:%1; color:#FFFFFF; border-radius:%2px; font-weight:bold; font-size:%3px;")
                       .arg(AppColors::primary().name())
                       .arg(size / 4)
                       .arg(size / 2));
  return l;
}

// Only a yes runs the action. The close button gives the same no as Escape, so the caller can tell
// both from a dismissal that carries no answer.
AppOverlayDialog* showSessaoDesconectadaModal(QWidget* context, const QString& message, std::function<void()> action,
                                              const QString& title, std::function<void(std::optional<bool>)> onResult) {
  auto* dialog = new AppOverlayDialog(context, 0.55, true);
  dialog->setObjectName(QStringLiteral("SessaoDesconectadaDialog"));
  dialog->setCardMaxWidth(460);
  QWidget* card = dialog->card();
  styleCard(card);
  auto* root = new QVBoxLayout(card);
  root->setContentsMargins(24, 20, 24, 20);
  root->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(buildProductIcon(38, card));
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(text(AppInfo::productName(), 15, true, "#0F172A", card));
  names->addWidget(text(QStringLiteral("Gestão comercial e PDV"), 12, false, "#64748B", card));
  // The stretch gives the names the spare width and keeps the close button at the right edge.
  header->addLayout(names, 1);
  QPointer<AppOverlayDialog> d(dialog);
  auto* close = new AppIconButton(
      QStringLiteral("close"), QStringLiteral("Fechar"),
      [d] {
        if (d) d->done(kFalse);
      },
      AppButtonSize::small, AppButtonEmphasis::ghost, card);
  close->setObjectName(QStringLiteral("sessaoDesconectadaFechar"));
  header->addWidget(close, 0, Qt::AlignTop);
  root->addLayout(header);

  auto* badge = glyph(QStringLiteral("priority_high"), 30, QStringLiteral("#DC2626"), card);
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(56, 56);
  // Appended after the label's own style, so this background replaces the transparent one set by
  // glyph(). A radius of 28 on a 56 square makes a circle.
  badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background:#FEE2E2; border-radius:28px;"));
  root->addWidget(badge, 0, Qt::AlignHCenter);
  auto* titleLabel = text(title, 17, true, "#0F172A", card);
  titleLabel->setAlignment(Qt::AlignCenter);
  root->addWidget(titleLabel);
  auto* messageLabel = text(message, 14, false, "#334155", card);
  messageLabel->setObjectName(QStringLiteral("sessaoDesconectadaMensagem"));
  messageLabel->setAlignment(Qt::AlignCenter);
  root->addWidget(messageLabel);
  root->addWidget(divider(card));

  auto* ok = AppButton::primary(
      QStringLiteral("Entendi"),
      [d] {
        if (d) d->done(kTrue);
      },
      card);
  ok->setObjectName(QStringLiteral("sessaoDesconectadaEntendi"));
  auto* footer = new QHBoxLayout;
  footer->addStretch();
  footer->addWidget(ok);
  root->addLayout(footer);

  trapFocus(dialog);

  // The callbacks are moved into the handler, so the parameters must not be used below this point.
  // With the dialog as context, the connection ends when the dialog does.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [action = std::move(action), onResult = std::move(onResult)](int code) {
                     const auto result = decode(code);
                     // Compares the value, not just its presence: a plain test of the optional
                     // would also run the action on a no. The action runs before onResult.
                     if (result == std::optional<bool>(true) && action) action();
                     if (onResult) onResult(result);
                   });
  dialog->openOver();
  ok->setFocus();
  return dialog;
}

namespace {

// Selects the wording and the emphasis of the shared notice; a new kind needs its own case in the
// switch below, or its title and footer stay empty.
enum class TipoAviso { solicitacao, revogacao, contaDesativada };

AppOverlayDialog* avisoDeEncerramento(QWidget* context, TipoAviso tipo, const QString& motivo,
                                      std::function<void()> onConfirm,
                                      std::function<void(std::optional<bool>)> onResult) {
  // Revocation is the emphatic form: it gets the larger warning glyph, an info icon beside the
  // footer text, a divider above the button and a bigger button.
  const bool forcado = tipo == TipoAviso::revogacao;
  const bool desativada = tipo == TipoAviso::contaDesativada;
  auto* dialog = new AppOverlayDialog(context, 0.55, false);
  // Request and revocation share one dialog name, and the inner widgets keep their sessaoRevogada
  // names for all three kinds, so code that looks widgets up by name must not infer the kind from
  // those.
  dialog->setObjectName(desativada ? QStringLiteral("ContaDesativadaAvisoDialog")
                                   : QStringLiteral("SessaoRevogadaAvisoDialog"));
  dialog->setCardMaxWidth(620);
  QWidget* card = dialog->card();
  styleCard(card);
  auto* root = new QVBoxLayout(card);
  root->setContentsMargins(28, 24, 28, 24);
  root->setSpacing(16);

  // The reason is trimmed first, so one made of spaces counts as empty and gets the default
  // sentence of its kind. A given reason is shown in its place.
  QString titulo, subtitulo, rotuloMotivo = QStringLiteral("MOTIVO"), razao = motivo.trimmed(), rodape;
  switch (tipo) {
    case TipoAviso::revogacao:
      titulo = QStringLiteral("Sessão revogada pelo administrador");
      subtitulo = QStringLiteral("A sua sessão de operador foi revogada remotamente pelo administrador.");
      if (razao.isEmpty()) razao = QStringLiteral("Encerramento forçado por administrador.");
      rodape = QStringLiteral(
          "Conclua a transação atual em curso. Assim que o atendimento for finalizado, o terminal "
          "será desconectado automaticamente.");
      break;
    case TipoAviso::solicitacao:
      titulo = QStringLiteral("Solicitação de desconexão");
      subtitulo = QStringLiteral("O administrador solicitou o encerramento da sua sessão de trabalho.");
      if (razao.isEmpty()) razao = QStringLiteral("Solicitação administrativa de encerramento de sessão.");
      rodape = QStringLiteral("Por favor, finalize seus atendimentos e encerre o caixa.");
      break;
    case TipoAviso::contaDesativada:
      // the session is already over: there is nothing left to finish
      titulo = QStringLiteral("Conta de usuário desativada");
      // With the label cleared and the subtitle never set, the checks further down leave out both
      // rows, so no blank gaps appear in the card.
      rotuloMotivo.clear();
      if (razao.isEmpty()) razao = QStringLiteral("Sua conta de usuário foi desativada. A sessão foi encerrada.");
      rodape = QStringLiteral("Para voltar a usar o sistema, procure o administrador.");
      break;
  }

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(forcado ? glyph(QStringLiteral("warning"), 36, QStringLiteral("#E11D1D"), card)
                            : glyph(QStringLiteral("warning_amber"), 28, QStringLiteral("#EA580C"), card));
  auto* titleLabel = text(titulo, 19, true, "#0F172A", card);
  titleLabel->setObjectName(QStringLiteral("sessaoRevogadaTitulo"));
  header->addWidget(titleLabel, 1);
  root->addLayout(header);
  root->addWidget(divider(card));
  if (!subtitulo.isEmpty()) root->addWidget(text(subtitulo, 14, false, "#334155", card));

  auto* box = new QFrame(card);
  box->setObjectName(QStringLiteral("sessaoRevogadaMotivoBox"));
  box->setStyleSheet(
      QStringLiteral("QFrame#sessaoRevogadaMotivoBox { background:#F8FAFC; border:1px solid #E2E8F0; "
                     "border-radius:10px; }"));
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(14, 10, 14, 12);
  if (!rotuloMotivo.isEmpty()) boxLayout->addWidget(text(rotuloMotivo, 11, true, "#64748B", box));
  auto* razaoLabel = text(razao, 14, true, "#0F172A", box);
  razaoLabel->setObjectName(QStringLiteral("sessaoRevogadaMotivo"));
  boxLayout->addWidget(razaoLabel);
  root->addWidget(box);

  auto* info = new QHBoxLayout;
  // Aligned to the top so the icon stays beside the first line when the text wraps.
  if (forcado) info->addWidget(glyph(QStringLiteral("info"), 18, QStringLiteral("#64748B"), card), 0, Qt::AlignTop);
  auto* rodapeLabel = text(rodape, 13, false, "#475569", card);
  rodapeLabel->setObjectName(QStringLiteral("sessaoRevogadaRodape"));
  info->addWidget(rodapeLabel, 1);
  root->addLayout(info);

  QPointer<AppOverlayDialog> d(dialog);
  auto* ok = AppButton::primary(
      QStringLiteral("Entendido"),
      [d] {
        if (d) d->done(kTrue);
      },
      card);
  ok->setObjectName(QStringLiteral("sessaoRevogadaEntendido"));
  auto* footer = new QHBoxLayout;
  footer->addStretch();
  if (forcado) {
    // Has to be added before the footer layout, because the column shows its entries in the order
    // they are added.
    root->addWidget(divider(card));
    ok->setButtonSize(AppButtonSize::large);
    ok->setMinimumSize(208, 58);
  } else {
    ok->setMinimumSize(140, 46);
  }
  footer->addWidget(ok);
  root->addLayout(footer);

  trapFocus(dialog);

  QObject::connect(dialog, &QDialog::finished, dialog,
                   [onConfirm = std::move(onConfirm), onResult = std::move(onResult)](int code) {
                     // Here the presence of an answer is what counts: yes and no both run
                     // onConfirm, since the notice only has to be acknowledged. onResult runs in
                     // every case and gets the empty optional when there was no answer.
                     const auto result = decode(code);
                     // closed from outside (the forced logout replacing every screen): no answer
                     if (result && onConfirm) onConfirm();
                     if (onResult) onResult(result);
                   });
  dialog->openOver();
  ok->setFocus();
  return dialog;
}

}  // namespace

// The flag only chooses between revocation and request; the deactivated account has its own
// function because it is a third kind that a bool can't express.
AppOverlayDialog* showSessaoRevogadaAvisoModal(QWidget* context, bool forcado, const QString& motivo,
                                               std::function<void()> onConfirm,
                                               std::function<void(std::optional<bool>)> onResult) {
  return avisoDeEncerramento(context, forcado ? TipoAviso::revogacao : TipoAviso::solicitacao, motivo,
                             std::move(onConfirm), std::move(onResult));
}

AppOverlayDialog* showContaDesativadaAvisoModal(QWidget* context, const QString& motivo,
                                                std::function<void()> onConfirm,
                                                std::function<void(std::optional<bool>)> onResult) {
  return avisoDeEncerramento(context, TipoAviso::contaDesativada, motivo, std::move(onConfirm), std::move(onResult));
}
