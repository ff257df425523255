/*
 * Builds the form that records cash going into the drawer or coming out of it, one layout serving
 * both directions, and holds two small helpers of the shared context for sounds and the drawer
 * balance. The confirm button and Enter in the reason field both lead to confirmar(), which checks
 * the amount, then the reason, then whether the cash holder refuses the movement. A refusal opens
 * the supervisor request, whose approval runs confirmar() again from the top. The recording itself
 * is deferred to a later turn of the event loop and works on copies, while the holder's changed
 * signal keeps the displayed balance current.
 */
#include "core/utils/currency_formatter.h"
#include "providers/caixa_provider.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sound/pdv_sound_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

// A tocarSom function set in the context replaces the sound service altogether; the two never both
// play.
void PdvCaixaContexto::som(const QString& evento) const {
  if (tocarSom) {
    tocarSom(evento);
  } else {
    PdvSoundService::instance().tocarEvento(evento);
  }
}

// The holder's live figure is used only when its open session has the same id as the one asked
// about. For another session, or without a holder, the expected balance stored in the model itself
// is returned. Both are in centavos.
qint64 PdvCaixaContexto::saldoGaveta(const CaixaModel& sessao) const {
  if (caixa && caixa->caixaAtual() && caixa->caixaAtual()->id == sessao.id) return caixa->dinheiroEsperadoCentavos();
  return sessao.saldoEsperadoCentavos();
}

// These are only shortcuts for the reason field: the chosen text is copied into it and confirmar()
// accepts other wording too. The list order is the menu order.
QStringList PdvMovimentoCaixaDialog::motivosSugeridos(Tipo tipo) {
  if (tipo == Tipo::suprimento)
    return {QStringLiteral("Fundo de troco inicial"), QStringLiteral("Reforço de troco durante expediente"),
            QStringLiteral("Aporte do operador / proprietário"), QStringLiteral("Troco recebido de outro caixa"),
            QStringLiteral("Estorno de sangria anterior")};
  return {QStringLiteral("Depósito bancário"),
          QStringLiteral("Pagamento de fornecedor"),
          QStringLiteral("Pagamento de despesa operacional"),
          QStringLiteral("Retirada de segurança (cofre)"),
          QStringLiteral("Troco para outro terminal"),
          QStringLiteral("Adiantamento / Vale funcionário")};
}

// The session passed in is kept as a fallback for the balance when the holder has none open. The
// context widget is kept too, because it is needed after this dialog closes and for finding the
// main layout.
PdvMovimentoCaixaDialog::PdvMovimentoCaixaDialog(QWidget* context, CaixaModel caixa, Tipo tipo, PdvCaixaContexto ctx)
    : AppOverlayDialog(context, 0.45, true),
      caixa_(std::move(caixa)),
      tipo_(tipo),
      ctx_(std::move(ctx)),
      contexto_(context) {
  using namespace CaixaUi;
  const bool sup = tipo == Tipo::suprimento;
  setCardMaxWidth(530);
  // The rule is tied to the card's object name so that the white background and the rounded
  // corners do not spread to the widgets inside it.
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);

  auto* cab = new QHBoxLayout;
  if (!sup) cab->addWidget(selo(QStringLiteral("arrow_upward"), kCxVermelho));
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(
      texto(sup ? QStringLiteral("Suprimento de Caixa (F9)") : QStringLiteral("Realizar Sangria (F8)"), 18, true));
  auto* sub = texto(sup ? QStringLiteral("Registre a entrada de dinheiro na gaveta para início do caixa ou reforço "
                                         "de troco.")
                        : QStringLiteral("Registre a retirada de dinheiro do caixa durante o expediente."),
                    12, false, kCxCinza);
  sub->setWordWrap(true);
  titulos->addWidget(sub);
  cab->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setAutoRaise(true);
  fechar->setToolTip(QStringLiteral("Fechar"));
  connect(fechar, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
  cab->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(cab);

  auto* expl = caixaBorda(sup ? QStringLiteral("#F0FDF4") : QStringLiteral("#FEF2F2"),
                          sup ? QStringLiteral("#BBF7D0") : QStringLiteral("#FECACA"));
  auto* ev = new QVBoxLayout(expl);
  ev->addWidget(texto(sup ? QStringLiteral("O que é suprimento?") : QStringLiteral("O que é sangria?"), 13, true));
  auto* et = texto(sup ? QStringLiteral("É a entrada de dinheiro no caixa, utilizada para iniciar o expediente ou "
                                        "reforçar o troco. O valor será somado ao saldo em dinheiro da gaveta e "
                                        "registrado no movimento de caixa.")
                       : QStringLiteral("É a retirada de dinheiro do caixa para uso da empresa, como depósito "
                                        "bancário, pagamento de despesas, troco, entre outros. O valor será "
                                        "registrado no movimento de caixa."),
                   12, false, kCxCinza);
  et->setWordWrap(true);
  ev->addWidget(et);
  v->addWidget(expl);

  auto* saldoBox = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* sh = new QHBoxLayout(saldoBox);
  auto* sv = new QVBoxLayout;
  sv->addWidget(
      texto(sup ? QStringLiteral("Saldo atual em Dinheiro na Gaveta") : QStringLiteral("Saldo em Dinheiro na Gaveta"),
            13, true));
  sv->addWidget(texto(sup ? QStringLiteral("Valor disponível no caixa antes do suprimento.")
                          : QStringLiteral("Valor disponível no caixa."),
                      11, false, kCxCinza));
  sh->addLayout(sv, 1);
  // Created empty: atualizarSaldo() fills it at the end of the constructor and on each later
  // change.
  saldo_ = texto(QString(), 18, true, sup ? kCxVerde : kCxTexto);
  sh->addWidget(saldo_);
  v->addWidget(saldoBox);

  AppTextField::Options vo;
  vo.label = sup ? QStringLiteral("Valor do Suprimento (R$)") : QStringLiteral("Valor da Retirada (R$)");
  vo.note = sup ? QStringLiteral("Informe o valor que será colocado na gaveta.")
                : QStringLiteral("Informe o valor que será retirado do caixa.");
  vo.hint = QStringLiteral("0,00");
  vo.initialValue = QStringLiteral("0,00");
  vo.isRequired = true;
  vo.autofocus = true;
  vo.suffixIcon = QStringLiteral("calculate");
  // motivo_ does not exist yet at this point. The lambda reads it through this when Enter is
  // pressed, by which time the constructor has set it.
  vo.onSubmitted = [this](const QString&) { motivo_->input()->setFocus(); };
  valor_ = new AppCurrencyField(vo);
  v->addWidget(valor_);

  if (sup) {
    auto* rapidos = new QHBoxLayout;
    rapidos->setSpacing(6);
    // The buttons are labelled in reais and somarRapido() takes centavos, hence the factor of 100:
    // "+ 50" adds 5000. n is captured by value, since the loop variable is gone when the click
    // comes.
    for (const qint64 n : {10, 20, 50, 100, 200}) {
      auto* b = AppButton::secondary(QStringLiteral("+ %1").arg(n), [this, n] { somarRapido(n * 100); });
      b->setButtonSize(AppButtonSize::small);
      b->setObjectName(QStringLiteral("rapido%1").arg(n));
      // mouse shortcuts: Tab from the amount goes to the reason, and a space typed there never adds money
      b->setKeyboardFocusable(false);
      rapidos->addWidget(b, 1);
    }
    auto* limpar = AppButton::secondary(QStringLiteral("Limpar"), [this] { limparValor(); });
    limpar->setButtonSize(AppButtonSize::small);
    limpar->setObjectName(QStringLiteral("rapidoLimpar"));
    limpar->setKeyboardFocusable(false);
    rapidos->addWidget(limpar, 1);
    v->addLayout(rapidos);
  }

  AppTextField::Options mo;
  mo.label = sup ? QStringLiteral("Motivo do Suprimento") : QStringLiteral("Motivo / Destino da Sangria");
  mo.note = sup ? QStringLiteral("Informe o motivo da entrada de dinheiro no caixa.")
                : QStringLiteral("Informe o motivo ou o destino do valor retirado.");
  mo.hint = QStringLiteral("Selecione um motivo ou descreva...");
  mo.isRequired = true;
  mo.prefixIcon = QStringLiteral("description");
  mo.onSubmitted = [this](const QString&) { confirmar(); };
  motivo_ = new AppTextField(mo);
  auto* sugeridos = new QToolButton;
  sugeridos->setText(MaterialIcons::glyph(QStringLiteral("arrow_drop_down")));
  sugeridos->setFont(MaterialIcons::font(22));
  sugeridos->setAutoRaise(true);
  sugeridos->setToolTip(QStringLiteral("Motivos sugeridos"));
  // InstantPopup opens the list on press; the button has no action of its own.
  sugeridos->setPopupMode(QToolButton::InstantPopup);
  // its glyph is the arrow: the style's own menu mark would be a second one
  sugeridos->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
  // QToolButton::setMenu() does not take ownership, so the button is given as the menu's parent to
  // have it destroyed along with it.
  auto* menu = new QMenu(sugeridos);
  // Each action keeps its own copy of the text, because the list being looped over is a temporary.
  for (const QString& m : motivosSugeridos(tipo)) menu->addAction(m, this, [this, m] { escolherMotivo(m); });
  sugeridos->setMenu(menu);
  motivo_->setSuffixWidget(sugeridos);
  v->addWidget(motivo_);

  if (sup) {
    auto* nota = texto(QStringLiteral("O valor será somado ao saldo em dinheiro da gaveta e registrado no movimento "
                                      "de caixa."),
                       12, false, kCxVerde);
    nota->setWordWrap(true);
    v->addWidget(nota);
  }

  auto* acoes = new QHBoxLayout;
  acoes->addStretch();
  acoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { done(QDialog::Rejected); }));
  confirmar_ = sup ? AppButton::primary(QStringLiteral("Confirmar Suprimento"), [this] { confirmar(); })
                   : AppButton::danger(QStringLiteral("Confirmar Sangria"), [this] { confirmar(); });
  confirmar_->setIconName(QStringLiteral("check"));
  acoes->addWidget(confirmar_);
  v->addLayout(acoes);

  // Without a holder there is nothing to listen to and the balance stays the one of the session
  // passed in. Naming this as the receiver drops the connection when the dialog is destroyed.
  if (ctx_.caixa) connect(ctx_.caixa.data(), &AppStateHolder::changed, this, [this] { atualizarSaldo(); });
  // The signal reports later changes only, so the first figure has to be written here.
  atualizarSaldo();
}

// Returns the label as displayed, already formatted as currency, and not a number to calculate
// with.
QString PdvMovimentoCaixaDialog::saldoTexto() const { return saldo_->text(); }

// Prefers the holder's open session over the one given to the constructor, so the figure follows
// movements recorded while the dialog is open.
void PdvMovimentoCaixaDialog::atualizarSaldo() {
  // One branch is a temporary, so the expression yields a copy, and the const reference keeps that
  // copy alive to the end of the method.
  const auto& atual = ctx_.caixa ? ctx_.caixa->caixaAtual() : std::optional<CaixaModel>();
  saldo_->setText(CurrencyFormatter::formatCentavos(ctx_.saldoGaveta(atual ? *atual : caixa_)));
}

// The field's text is the only store of the amount: it is parsed, increased and written back. With
// 3050 centavos in the field, the "+ 20" button gives 3050 + 2000 = 5050. Typed digits and
// repeated clicks therefore add up.
void PdvMovimentoCaixaDialog::somarRapido(qint64 centavos) {
  const qint64 soma = CurrencyFormatter::parseToCentavos(valor_->text()) + centavos;
  valor_->setText(CurrencyFormatter::formatCentavos(soma, false));
  // The caret goes to the end so that typing carries on after the new amount.
  valor_->input()->setCursorPosition(valor_->input()->text().size());
}

// Goes back to the text the field starts with, an amount that confirmar() does not accept.
void PdvMovimentoCaixaDialog::limparValor() {
  valor_->setText(QStringLiteral("0,00"));
  valor_->input()->setCursorPosition(valor_->input()->text().size());
}

// Replaces whatever was typed before and does not confirm, so the reason can still be edited.
void PdvMovimentoCaixaDialog::escolherMotivo(const QString& motivo) { motivo_->setText(motivo); }

// Runs once for a plain movement and twice for one that needs a release, the second time from the
// supervisor callback. Both passes read the fields again, so what is recorded is what they hold at
// the last pass.
void PdvMovimentoCaixaDialog::confirmar() {
  // A second Enter or click while a recording is pending stops here; otherwise the same movement
  // would be recorded twice.
  if (salvando_) return;
  const bool sup = tipo_ == Tipo::suprimento;
  const qint64 valor = CurrencyFormatter::parseToCentavos(valor_->text());
  if (valor <= 0) {
    showBlurredPopup(this,
                     sup ? QStringLiteral("Informe um valor maior que zero para o suprimento.")
                         : QStringLiteral("Informe um valor maior que zero para a sangria."),
                     QStringLiteral("Valor Inválido"), PopupType::warning);
    return;
  }
  // Spaces alone count as no reason, and the trimmed text is what gets recorded.
  const QString motivo = motivo_->text().trimmed();
  if (motivo.isEmpty()) {
    showBlurredPopup(this,
                     sup ? QStringLiteral("Informe o motivo da entrada de dinheiro no caixa.")
                         : QStringLiteral("Informe o motivo ou o destino do valor retirado."),
                     QStringLiteral("Motivo Obrigatório"), PopupType::warning);
    motivo_->input()->setFocus();
    return;
  }
  // past the right or the profile's ceiling, a supervisor whose own ceiling covers it releases it
  if (ctx_.caixa && !autorizadorId_) {
    if (const auto recusa = ctx_.caixa->recusaDoMovimento(sup, valor)) {
      // This inner motivo is the reason for the refusal and hides the user's own reason inside
      // this block. It goes only into the request's text.
      const QString motivo = GuardaDeAcesso::comoOracao(*recusa);
      MainLayout* layout = nullptr;
      // Climbs from the context widget to the nearest MainLayout, whose registry the supervisor
      // request needs. If no ancestor is one, a null registry is passed.
      for (QWidget* w = contexto_; w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
      // The answer may arrive after the dialog has been destroyed; the callback tests this pointer
      // before touching anything.
      QPointer<PdvMovimentoCaixaDialog> self(this);
      solicitarAutorizacaoSuperior(
          this, ModuleAccess(layout ? layout->registry() : nullptr),
          (sup ? QStringLiteral("o suprimento de %1 (%2)") : QStringLiteral("a sangria de %1 (%2)"))
              .arg(CurrencyFormatter::formatCentavos(valor), motivo),
          sup ? QStringLiteral("Autorização: Suprimento") : QStringLiteral("Autorização: Sangria"),
          sup ? QStringLiteral("CASH_SUPRIMENTO") : QStringLiteral("CASH_SANGRIA"),
          [self](std::optional<UsuarioDoTerminal> aprovador) {
            if (!self || !aprovador) return;
            // The id must be stored before confirmar() is called again, since it is what lets that
            // pass go beyond the refusal check.
            self->autorizadorId_ = aprovador->id;
            self->confirmar();
          },
          // the release is stored for this amount: a larger one typed afterwards is refused
          AlvoDaLiberacao{
              .valor = static_cast<double>(valor) / 100.0,
              .parametroChave = sup ? QStringLiteral("max_supply_amount") : QStringLiteral("max_withdrawal_amount")});
      // Nothing has been recorded yet. If the request ends without an approver, the form stays as
      // it was, ready for another try.
      return;
    }
  }
  // Set before the deferred call, so that input arriving in between finds it raised. The lambda
  // lowers it again, whatever the outcome, if the dialog is still open.
  salvando_ = true;
  confirmar_->setLoading(true);
  // The timer below has no receiver object, so it fires even if the dialog is gone. That is why
  // the lambda captures copies and guarded pointers and never this.
  QPointer<PdvMovimentoCaixaDialog> self(this);
  QPointer<CaixaProvider> caixa = ctx_.caixa;
  const PdvCaixaContexto ctx = ctx_;
  const QPointer<QWidget> contexto = contexto_;
  const QString autorizador = autorizadorId_.value_or(QString());
  // Clearing it here also means that a retry after a failed recording goes through the refusal
  // check again.
  autorizadorId_.reset();  // a release is spent by one movement
  // the recording runs after this event, so Esc meanwhile closes the dialog and the holder still records
  QTimer::singleShot(0, [self, caixa, ctx, contexto, valor, motivo, sup, autorizador] {
    // A holder destroyed in the meantime counts as a failure, and the && keeps it from being
    // called.
    const bool ok = caixa && (sup ? caixa->realizarSuprimento(valor, motivo, ctx.usuarioId, autorizador)
                                  : caixa->realizarSangria(valor, motivo, ctx.usuarioId, autorizador));
    // closed meanwhile: the holder has recorded it, nothing more to tell
    if (!self || !self->isVisible()) return;
    // From here on the dialog is known to be open. On failure it stays open with the amount and
    // the reason intact.
    self->salvando_ = false;
    self->confirmar_->setLoading(false);
    if (!ok) {
      ctx.som(QStringLiteral("caixa_erro_operacao"));
      // The holder's own message is preferred; the general text covers a missing holder and an
      // empty message.
      const QString erro = caixa && caixa->erro() ? *caixa->erro() : QString();
      showBlurredPopup(self, erro.isEmpty() ? QStringLiteral("Não foi possível registrar o movimento.") : erro,
                       sup ? QStringLiteral("Suprimento Recusado") : QStringLiteral("Sangria Recusada"),
                       PopupType::error);
      return;
    }
    ctx.som(sup ? QStringLiteral("caixa_suprimento") : QStringLiteral("caixa_sangria"));
    // The dialog closes first and the success popup is then shown over the context widget, as a
    // popup over this dialog would have no visible parent. Nothing after this line uses self.
    self->done(QDialog::Accepted);
    const QString quanto = CurrencyFormatter::formatCentavos(valor);
    showBlurredPopup(contexto,
                     sup ? QStringLiteral("Suprimento de %1 realizado com sucesso.").arg(quanto)
                         : QStringLiteral("Sangria de %1 realizada com sucesso.").arg(quanto),
                     sup ? QStringLiteral("Suprimento Efetuado") : QStringLiteral("Sangria Efetuada"),
                     PopupType::success);
  });
}
