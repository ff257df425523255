/*
 * Shows an overlay that takes an optional CPF or CNPJ and hands one answer to the caller's
 * callback. Confirming, declining, Esc and the close button go through fecharCom, which stores the
 * answer and then accepts or rejects the dialog. Either one ends in QDialog's finished signal,
 * whose handler in the constructor passes the stored answer on. The callback is set between
 * construction and openOver, so it is in place before the user can act.
 */
#include "screens/pdv/dialogs/identificacao_nfce_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/pdv/dialogs/teclado_do_dialogo.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

IdentificacaoNfceDialog* IdentificacaoNfceDialog::exibir(QWidget* context,
                                                         const std::optional<QString>& documentoInicial,
                                                         Resultado done) {
  auto* d = new IdentificacaoNfceDialog(context, documentoInicial);
  d->done_ = std::move(done);
  d->openOver();
  return d;
}

IdentificacaoNfceDialog::IdentificacaoNfceDialog(QWidget* context, const std::optional<QString>& documentoInicial)
    : AppOverlayDialog(context, 0.45, true) {
  using namespace CaixaUi;
  setCardMaxWidth(540);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);

  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("receipt_long"), QColor(0x25, 0x63, 0xEB)));
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(texto(QStringLiteral("CPF/CNPJ na nota"), 18, true));
  titulos->addWidget(texto(QStringLiteral("Identificação do cliente na NFC-e"), 12, false, kCxCinza));
  cab->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  MaterialIcons::ensureLoaded();
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setAutoRaise(true);
  fechar->setToolTip(QStringLiteral("Fechar (Esc)"));
  connect(fechar, &QToolButton::clicked, this, [this] { fecharCom(std::nullopt); });
  cab->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(cab);

  v->addWidget(texto(QStringLiteral("Deseja informar o CPF ou CNPJ na nota?"), 14, true));
  auto* legal =
      texto(QStringLiteral("A identificação do cliente é opcional, conforme a legislação."), 12, false, kCxCinza);
  legal->setWordWrap(true);
  v->addWidget(legal);

  AppTextField::Options o;
  const QString inicial = documentoInicial.value_or(QString()).trimmed();
  // A document that came in is shown with its mask; a blank one leaves the field empty so that the
  // hint shows.
  o.initialValue = inicial.isEmpty() ? QString() : MaskUtils::formatarCpfCnpj(inicial);
  o.hint = QStringLiteral("Digite o CPF ou CNPJ (apenas números)");
  o.prefixIcon = QStringLiteral("person");
  o.formatters.push_back(std::make_shared<CpfCnpjInputFormatter>());
  o.onChanged = [this](const QString&) {
    if (!erro_.isEmpty()) setErro(QString());
  };
  o.onSubmitted = [this](const QString&) { confirmar(); };
  campo_ = new AppTextField(o);
  campo_->input()->setInputMethodHints(Qt::ImhDigitsOnly);
  v->addWidget(campo_);

  auto* botoes = new QHBoxLayout;
  auto* nao = AppButton::secondary(QStringLiteral("Não informar"), [this] { naoInformar(); });
  nao->setIconName(QStringLiteral("block"));
  nao->setShortcutLabel(QStringLiteral("F5"));
  auto* ok = AppButton::primary(QStringLiteral("Confirmar"), [this] { confirmar(); });
  ok->setShortcutLabel(QStringLiteral("Enter"));
  nao->setFullWidth(true);
  ok->setFullWidth(true);
  botoes->addWidget(nao, 1);
  botoes->addWidget(ok, 1);
  v->addLayout(botoes);

  new TecladoDoDialogo(this, [this](QKeyEvent* e) { return tecla(e); });
  // The one place where done_ is called. A rejection that does not come through fecharCom leaves
  // resultado_ without a value, so it counts as no decision. fechado_ is set first so that a close
  // requested from inside the callback does nothing.
  connect(this, &QDialog::finished, this, [this] {
    if (fechado_) return;
    fechado_ = true;
    if (done_) done_(resultado_);
  });
  // Focus waits for the event loop, since the field is not on screen until openOver has run.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) campo_->input()->setFocus(Qt::OtherFocusReason);
  });
}

QString IdentificacaoNfceDialog::validar(const QString& texto) {
  return MaskUtils::erroCpfCnpj(texto, QStringLiteral("CPF/CNPJ na nota"));
}

// An invalid text keeps the dialog open, with the message shown and the cursor back in the field.
void IdentificacaoNfceDialog::confirmar() {
  const QString erro = validar(campo_->text());
  const QString doc = DocumentNormalizer::documentCharacters(campo_->text());
  if (!erro.isEmpty()) {
    setErro(erro);
    campo_->input()->setFocus(Qt::OtherFocusReason);
    return;
  }
  fecharCom(doc);
}

void IdentificacaoNfceDialog::naoInformar() { fecharCom(QString()); }

// Whether the optional holds a value decides the outcome: the empty text from naoInformar is still
// a value and accepts, while std::nullopt rejects. resultado_ must be stored before accept or
// reject, because finished is emitted inside them and its handler reads it.
void IdentificacaoNfceDialog::fecharCom(std::optional<QString> resultado) {
  if (fechado_) return;
  resultado_ = std::move(resultado);
  if (resultado_) {
    accept();
  } else {
    reject();
  }
}

// erro_ mirrors what the field shows, which lets onChanged reset the field only when a message is
// up.
void IdentificacaoNfceDialog::setErro(const QString& erro) {
  erro_ = erro;
  campo_->setErrorText(erro);
}

bool IdentificacaoNfceDialog::tecla(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      fecharCom(std::nullopt);
      return true;
    case Qt::Key_F5:
      naoInformar();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (campo_->input()->hasFocus()) return false;  // the field's own submit confirms
      confirmar();
      return true;
    default:
      return false;
  }
}
