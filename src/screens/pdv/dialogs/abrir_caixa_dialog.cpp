/*
 * Asks for the opening float and an optional note, then passes both to the caller's abrirFn_. The
 * button and Enter in either field lead to submeterAbertura(), which waits for the answer in the
 * same call. Success closes the dialog and then calls aberto_; failure leaves it open with the
 * text in the red box, ready for another try.
 */
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

AbrirCaixaDialog::AbrirCaixaDialog(QWidget* context, Abrir abrir, std::function<void()> aberto)
    : AppOverlayDialog(context, 0.45, true), abrirFn_(std::move(abrir)), aberto_(std::move(aberto)) {
  using namespace CaixaUi;
  setCardMaxWidth(480);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("lock_open"), kCxVerde));
  cab->addWidget(texto(QStringLiteral("Abrir Caixa (F10)"), 18, true), 1);
  v->addLayout(cab);
  auto* t = texto(QStringLiteral("Informe o valor inicial de fundo de troco (gaveta) para iniciar o atendimento:"), 13);
  t->setWordWrap(true);
  v->addWidget(t);
  AppTextField::Options vo;
  vo.label = QStringLiteral("Fundo de Troco Inicial (R$)");
  vo.hint = QStringLiteral("0,00");
  vo.initialValue = QStringLiteral("0,00");
  vo.isRequired = true;
  vo.autofocus = true;
  // Enter skips the button, so the button's disabled state does not stop it; submetendo_ does.
  vo.onSubmitted = [this](const QString&) { submeterAbertura(); };
  valor_ = new AppCurrencyField(vo);
  v->addWidget(valor_);
  AppTextField::Options oo;
  oo.label = QStringLiteral("Observação / Turno (Opcional)");
  oo.hint = QStringLiteral("Ex: Turno manhã / Caixa 01");
  oo.onSubmitted = [this](const QString&) { submeterAbertura(); };  // Enter opens, as in the amount
  observacao_ = new AppTextField(oo);
  v->addWidget(observacao_);
  erroBox_ = caixaBorda(QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"));
  auto* eh = new QHBoxLayout(erroBox_);
  eh->addWidget(icone(QStringLiteral("error"), 18, kCxVermelho));
  erroLabel_ = texto(QString(), 12, false, kCxVermelho);
  erroLabel_->setWordWrap(true);
  eh->addWidget(erroLabel_, 1);
  // Hidden until setErro() receives a text, so it takes no room in the layout.
  erroBox_->hide();
  v->addWidget(erroBox_);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  cancelar_ = AppButton::secondary(QStringLiteral("Cancelar"), [this] { reject(); });
  cancelar_->setIconName(QStringLiteral("close"));
  abrir_ = AppButton::primary(QStringLiteral("Abrir Caixa"), [this] { submeterAbertura(); });
  abrir_->setIconName(QStringLiteral("lock_open"));
  abrir_->setLoadingLabel(QStringLiteral("Abrindo..."));
  botoes->addWidget(cancelar_);
  botoes->addWidget(abrir_);
  v->addLayout(botoes);
  // The dialog is not yet visible during construction, so focus waits for the next turn of the
  // event loop.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) valor_->input()->setFocus(Qt::OtherFocusReason);
  });
}

// An empty text clears the message and hides the box.
void AbrirCaixaDialog::setErro(const QString& erro) {
  erro_ = erro;
  erroLabel_->setText(erro);
  erroBox_->setVisible(!erro.isEmpty());
}

// submetendo_ blocks a second submission should abrirFn_ process events while it works.
void AbrirCaixaDialog::submeterAbertura() {
  if (submetendo_) return;
  const qint64 centavos = CurrencyFormatter::parseToCentavos(valor_->text());
  submetendo_ = true;
  setErro(QString());
  abrir_->setLoading(true);
  abrir_->setActionEnabled(false);
  cancelar_->setActionEnabled(false);
  const QString obs = observacao_->text().trimmed();
  Resposta r;
  try {
    // A note of only spaces is passed as no note.
    r = abrirFn_(centavos, obs.isEmpty() ? std::nullopt : std::optional<QString>(obs));
  } catch (const std::exception& e) {
    r.sucesso = false;
    r.erro = QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
  }
  submetendo_ = false;
  abrir_->setLoading(false);
  abrir_->setActionEnabled(true);
  cancelar_->setActionEnabled(true);
  if (r.sucesso) {
    // Copied first, since accept() may lead to the dialog's destruction.
    auto aberto = aberto_;
    accept();
    if (aberto) aberto();
    return;
  }
  setErro(r.erro.isEmpty() ? QStringLiteral("Erro ao abrir o caixa.") : r.erro);
}
