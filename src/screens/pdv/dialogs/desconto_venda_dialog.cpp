/*
 * Reads a discount typed as an amount or a percentage, measures it against the subtotal and
 * applies it to the sale only when the limit decision or a supervisor permits it. calcular turns
 * the text into the percentages the check needs, aplicar branches on the answer, and efetivar
 * writes to the sale. When a supervisor is required, aplicar returns at once and the prompt's
 * callback finishes the work. modo_ decides both how the text is read and how the sale is changed,
 * while texto_ carries the text across each rebuild of the input field.
 */
#include "screens/pdv/dialogs/desconto_venda_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "providers/usuario_provider.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/pdv/dialogs/venda_em_edicao.h"
#include "services/auth/pdv_autorizacao_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

// Works in reais and relates both discounts to the same subtotal. With a subtotal of 20000
// centavos and 1000 on the lines, a percentage of 10 gives v = 20, so percentualVenda is 10 and
// percentualTotal is (10 + 20) / 200 * 100 = 15. An amount of 3000 centavos gives 15 and 20
// instead. centavos stays 0 in percentage mode.
DescontoVendaDialog::Pedido DescontoVendaDialog::calcular(Modo modo, const QString& texto, qint64 subtotalCentavos,
                                                          qint64 descontosLinhasCentavos) {
  Pedido p;
  const double s = static_cast<double>(subtotalCentavos) / 100.0;
  std::optional<double> v;
  if (modo == Modo::percentual) {
    p.percentualVenda = MaskUtils::parseBrDouble(texto, 0.0);
    // A subtotal of zero leaves v empty, and the total below then falls back to percentualVenda
    // instead of dividing by zero.
    if (s > 0) v = s * p.percentualVenda / 100.0;
  } else {
    p.centavos = texto.trimmed().isEmpty() ? 0 : CurrencyFormatter::parseToCentavos(texto);
    v = static_cast<double>(p.centavos) / 100.0;
    p.percentualVenda = s > 0 ? *v / s * 100.0 : 0.0;
  }
  const double l = static_cast<double>(descontosLinhasCentavos) / 100.0;
  p.percentualTotal = s > 0 ? (l + v.value_or(0.0)) / s * 100.0 : p.percentualVenda;
  return p;
}

// An absent limit is printed as 0, so the sentence stays complete.
QString DescontoVendaDialog::descricaoExcesso(double percentual, std::optional<double> limite) {
  return QStringLiteral("Desconto solicitado de %1% excede o teto permitido de %2%")
      .arg(MaskUtils::formatarQuantidade(percentual, 1),
           limite ? MaskUtils::formatarQuantidade(*limite, 1) : QStringLiteral("0"));
}

DescontoVendaDialog* DescontoVendaDialog::abrir(QWidget* context, VendaEmEdicao* venda, UsuarioProvider* usuarios) {
  auto* d = new DescontoVendaDialog(context, venda, usuarios);
  d->openOver();
  return d;
}

DescontoVendaDialog::DescontoVendaDialog(QWidget* context, VendaEmEdicao* venda, UsuarioProvider* usuarios)
    : AppOverlayDialog(context, 0.45, true), venda_(venda), usuarios_(usuarios) {
  using namespace CaixaUi;
  setCardMaxWidth(460);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("percent"), kCxLaranja));
  cab->addWidget(texto(QStringLiteral("Aplicar Desconto (F6)"), 18, true), 1);
  v->addLayout(cab);

  // The dialog starts in amount mode, so a discount already on the sale is shown in reais however
  // it was entered. texto_ must be filled before montarCampo copies it into the field.
  const qint64 atual = venda_->descontoVendaCentavos();
  if (atual > 0) texto_ = CurrencyFormatter::formatCentavos(atual, false);

  auto* chips = new QHBoxLayout;
  chipValor_ = AppButton::secondary(QStringLiteral("Valor em R$"), [this] { setModo(Modo::valor); });
  chipPercentual_ = AppButton::secondary(QStringLiteral("Percentual (%)"), [this] { setModo(Modo::percentual); });
  chips->addWidget(chipValor_);
  chips->addWidget(chipPercentual_);
  chips->addStretch();
  v->addLayout(chips);

  lugarCampo_ = new QVBoxLayout;
  v->addLayout(lugarCampo_);
  // Needs lugarCampo_ and both chips to exist already, because it inserts the field into the one
  // and sets the emphasis of the others.
  montarCampo();

  auto* botoes = new QHBoxLayout;
  // Without a discount on the sale the button is not created, and botaoRemover() returns null.
  if (atual > 0) {
    remover_ = AppButton::danger(QStringLiteral("Remover Desconto"), [this] { removerDesconto(); });
    botoes->addWidget(remover_);
  }
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { reject(); }));
  botoes->addWidget(AppButton::primary(QStringLiteral("Aplicar"), [this] { aplicar(); }));
  v->addLayout(botoes);
}

void DescontoVendaDialog::setModo(Modo modo) {
  // The text has to be saved before montarCampo discards the field that holds it.
  if (campo_) texto_ = campo_->text();
  modo_ = modo;
  montarCampo();
}

void DescontoVendaDialog::montarCampo() {
  if (campo_) {
    lugarCampo_->removeWidget(campo_);
    campo_->deleteLater();
  }
  AppTextField::Options o;
  o.hint = QStringLiteral("0,00");
  o.autofocus = true;
  // Enter in the value applies it, as the button does
  QPointer<DescontoVendaDialog> self(this);
  o.onSubmitted = [self](const QString&) {
    if (self && self->isVisible()) self->aplicar();
  };
  if (modo_ == Modo::valor) {
    o.label = QStringLiteral("Desconto em R$");
    campo_ = new AppCurrencyField(o);
  } else {
    o.label = QStringLiteral("Desconto em %");
    campo_ = new AppPercentageField(o);
  }
  campo_->input()->setText(texto_);  // the text is kept as typed; it is read in the new mode
  lugarCampo_->addWidget(campo_);
  chipValor_->setEmphasis(modo_ == Modo::valor ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
  chipPercentual_->setEmphasis(modo_ == Modo::percentual ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
  // The constructor gets here before the dialog is opened, so focus waits for the event loop.
  // Another mode change may replace the field by then, which the guarded pointer detects.
  QPointer<AppTextField> c = campo_;
  QTimer::singleShot(0, this, [c] {
    if (c) c->input()->setFocus(Qt::OtherFocusReason);
  });
}

// Goes straight to the sale with an amount of zero, without the limit check that aplicar makes.
void DescontoVendaDialog::removerDesconto() {
  venda_->aplicarDescontoVendaCentavos(0);
  accept();
}

// Pedido does not carry its mode, so modo_ must still be the one it was calculated with: in
// percentage mode its centavos are 0 and only percentualVenda holds the request.
void DescontoVendaDialog::efetivar(const Pedido& pedido) {
  if (modo_ == Modo::percentual) {
    venda_->aplicarDescontoVendaPorcentagem(pedido.percentualVenda);
  } else {
    venda_->aplicarDescontoVendaCentavos(pedido.centavos);
  }
}

void DescontoVendaDialog::aplicar() {
  if (!usuarios_ || !usuarios_->usuarioLogado()) {
    reject();
    return;
  }
  qint64 linhas = 0;
  for (const auto& l : venda_->linhas()) linhas += l.descontoCentavos;
  const Pedido pedido = calcular(modo_, campo_->text(), venda_->subtotalCentavos(), linhas);
  // The total percentage includes the discounts already given on the lines, so a small sale
  // discount can still be judged as part of a larger one.
  const AuthorizationDecision decisao = PdvAutorizacaoService::instance().evaluateDiscount(
      *usuarios_->usuarioLogado(), pedido.percentualTotal, pedido.percentualVenda);
  if (decisao.allowed) {
    efetivar(pedido);
    accept();
    return;
  }
  if (decisao.requiresSupervisor) {
    SupervisorAuthDialog::Opcoes opcoes;
    opcoes.valorSolicitado = pedido.percentualVenda;
    opcoes.parametroChave = QStringLiteral("max_sale_discount_percent");
    opcoes.targetDescription = descricaoExcesso(pedido.percentualVenda, decisao.currentLimit);
    QPointer<DescontoVendaDialog> self(this);
    // pedido is captured by value, so the figures the supervisor was shown are the ones applied.
    // An empty answer leaves the sale unchanged and this dialog open for another value.
    SupervisorAuthDialog::prompt(
        this, usuarios_,
        QStringLiteral("Autorização de Desconto na Venda (%1%)")
            .arg(MaskUtils::formatarQuantidade(pedido.percentualVenda, 1)),
        QStringLiteral("PDV_SALE_DISCOUNT"), opcoes, [self, pedido](std::optional<AutorizacaoSupervisorModel> a) {
          if (!a || !self || !self->isVisible()) return;
          self->efetivar(pedido);
          // the release covers this percentage of this basket, spent by the sale
          self->venda_->liberarDescontoVenda(a->id, a->autorizadorNome, pedido.percentualVenda);
          self->accept();
        });
    return;
  }
  // Reached when the discount is neither allowed nor open to release; the dialog stays open behind
  // the message.
  showBlurredPopup(this, decisao.message, QStringLiteral("Desconto Não Permitido"), PopupType::error);
}
