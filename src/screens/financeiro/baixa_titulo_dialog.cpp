/*
 * Turns a payable or receivable into a common title record, shows it in a form and hands the
 * filled form to the finance provider as one settlement request. Both kinds of title share the
 * same code: the flag `pagar` picks the wording and, at the end, which provider method is called.
 * Each edit of amount, discount or interest recomputes the remaining balance from the field texts,
 * and the same calculation decides whether the settlement counts as total. Confirming validates,
 * locks the dialog, calls the provider, then either closes and reports success or shows the error
 * and unlocks for another try. The dialog deletes itself on close, so the code after the provider
 * call works through guarded pointers and local copies.
 */
#include "screens/financeiro/baixa_titulo_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "models/conta_pagar_model.h"
#include "models/conta_receber_model.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/financeiro_provider.h"
#include "repositories/titulo_baixa_escrita.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

// Ceiling in centavos for the previewed balance, R$ 9.999.999,99.
constexpr qint64 kBtMaximo = 999999999;

AppStateRegistry* btRegistro(QWidget* w) {
  // The walk starts at the widget itself, so passing the main layout directly works too. A null
  // widget, or one outside a main layout, ends in nullptr.
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

// The words that differ between paying and receiving.
struct BtTextos {
  const char* titulo;
  const char* subtitulo;
  // Ends with a space because the formatted amount is appended directly; `restante` follows the
  // same rule.
  const char* liquidado;
  const char* campoValor;
  const char* campoConta;
  const char* campoObs;
  const char* dicaObs;
  const char* restante;
  // Appended right after the remaining amount, hence the leading space.
  const char* parcial;
  const char* confirmar;
  const char* valorZero;
  const char* sucessoTitulo;
  const char* sucessoTotal;
  const char* sucessoParcial;
  const char* recusaTitulo;
  // Fallback text, used when there is no finance provider or when it refuses without giving an
  // error message.
  const char* recusaTexto;
  // Popup title for an exception, while `recusaTitulo` heads an ordinary refusal.
  const char* falhaTitulo;
  // Prefix of the log lines, so payments and receipts can be told apart in the log.
  const char* tag;
};

// Both tables are filled by position and every field is a `const char*`, so a new field must be
// inserted at the same place in the struct and in both lists; two swapped strings would still
// compile. The tables are static, so the returned reference stays valid even after the dialog that
// asked for it is gone.
const BtTextos& btTextos(bool pagar) {
  static const BtTextos p{"Baixar / Pagar Conta",
                          "Registre a quitação total ou pagamento parcial com saldo devedor restante",
                          "Já Pago: ",
                          "Valor a Pagar (R$)",
                          "Conta / Caixa de Saída",
                          "Observação do Pagamento",
                          "Opcional (Ex: comprovante, pagamento combinado)",
                          "Saldo Devedor Restante: ",
                          " (Pagamento Parcial)",
                          "Confirmar Pagamento",
                          "Informe o valor pago maior que zero.",
                          "Pagamento Registrado",
                          "A conta foi quitada integralmente com sucesso!",
                          "Pagamento parcial registrado. Saldo atualizado!",
                          "Erro ao Confirmar Pagamento",
                          "Não foi possível confirmar o pagamento da conta.",
                          "Falha no Pagamento",
                          "[FINANCEIRO][MODAL-PAGAR]"};
  static const BtTextos r{"Receber / Baixar Título",
                          "Registre a quitação total ou recebimento parcial com saldo restante",
                          "Já Recebido: ",
                          "Valor a Receber (R$)",
                          "Conta / Caixa de Destino",
                          "Observação da Baixa",
                          "Opcional (Ex: comprovante, pagamento parcial combinado)",
                          "Saldo Restante: ",
                          " (Recebimento Parcial)",
                          "Confirmar Recebimento",
                          "Informe o valor recebido maior que zero.",
                          "Recebimento Registrado",
                          "Título quitado integralmente com sucesso!",
                          "Recebimento parcial registrado. Saldo atualizado!",
                          "Erro ao Confirmar Recebimento",
                          "Não foi possível confirmar o recebimento do título.",
                          "Falha no Recebimento",
                          "[FINANCEIRO][MODAL-RECEBER]"};
  return pagar ? p : r;
}

// The literals hold accented characters, so they are decoded explicitly as UTF-8.
QString btU(const char* s) { return QString::fromUtf8(s); }

// Returns a label without a parent; the layout it is added to gives it one. Wrapping is on by
// default, and callers that need a single line switch it off afterwards.
QLabel* btRotulo(const QString& texto, int px, bool negrito, const QString& cor = QStringLiteral("#0F172A")) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(
      QStringLiteral("color:%1;font-size:%2px;%3").arg(cor).arg(px).arg(negrito ? "font-weight:700;" : ""));
  l->setWordWrap(true);
  return l;
}

}  // namespace

// Copies what the dialog needs, so the dialog keeps no reference to the model. A missing or empty
// supplier name becomes a generic wording, a missing document number falls back to the title's id,
// and an absent paid amount counts as 0.
TituloEmBaixa TituloEmBaixa::de(const ContaPagarModel& c) {
  TituloEmBaixa t;
  t.pagar = true;
  t.id = c.id;
  t.descricao = c.descricao;
  t.parte = QStringLiteral("Fornecedor: ") + (c.fornecedorNome && !c.fornecedorNome->isEmpty()
                                                  ? *c.fornecedorNome
                                                  : QStringLiteral("Geral / Despesa Operacional"));
  t.documento = c.documentoNumero && !c.documentoNumero->isEmpty() ? *c.documentoNumero : c.id;
  t.valorCentavos = c.valorCentavos;
  t.liquidadoCentavos = c.valorPagoCentavos.value_or(0);
  t.saldoCentavos = c.saldoCentavos();
  t.pagoAMaiorCentavos = c.pagoAMaiorCentavos();
  t.vencimento = c.dataVencimento;
  t.vencido = c.isVencido();
  t.localContaId = c.localContaId;
  return t;
}

// Same mapping as for a payable, with the received amount in place of the paid one and the final
// consumer as the fallback party. Setting `pagar` to false is what later routes the settlement to
// the receivable side.
TituloEmBaixa TituloEmBaixa::de(const ContaReceberModel& c) {
  TituloEmBaixa t;
  t.pagar = false;
  t.id = c.id;
  t.descricao = c.descricao;
  t.parte = QStringLiteral("Cliente: ") +
            (c.clienteNome && !c.clienteNome->isEmpty() ? *c.clienteNome : QStringLiteral("Consumidor Final"));
  t.documento = c.documentoNumero && !c.documentoNumero->isEmpty() ? *c.documentoNumero : c.id;
  t.valorCentavos = c.valorCentavos;
  t.liquidadoCentavos = c.valorRecebidoCentavos.value_or(0);
  t.saldoCentavos = c.saldoCentavos();
  t.pagoAMaiorCentavos = c.pagoAMaiorCentavos();
  t.vencimento = c.dataVencimento;
  t.vencido = c.isVencido();
  t.localContaId = c.localContaId;
  return t;
}

// The first string of a pair is what goes into the request, the second is only what the user
// reads, so labels can change freely but keys cannot. `confirmar()` compares against the key
// "Dinheiro" to decide whether the cash drawer is involved.
const QList<QPair<QString, QString>>& BaixaTituloDialog::formasPagamento() {
  static const QList<QPair<QString, QString>> f = {
      {QStringLiteral("PIX"), QStringLiteral("PIX")},
      {QStringLiteral("Dinheiro"), QStringLiteral("Dinheiro (Espécie)")},
      {QStringLiteral("Transferência Bancária"), QStringLiteral("Transferência / TED")},
      {QStringLiteral("Cartão de Débito"), QStringLiteral("Cartão de Débito")},
      {QStringLiteral("Cartão de Crédito"), QStringLiteral("Cartão de Crédito")},
      {QStringLiteral("Boleto Bancário"), QStringLiteral("Boleto Bancário")},
      {QStringLiteral("Cheque"), QStringLiteral("Cheque")},
  };
  return f;
}

// The caller gets a pointer it does not own: the dialog deletes itself when closed, so anyone
// keeping the pointer should hold it in a QPointer.
BaixaTituloDialog* BaixaTituloDialog::abrir(QWidget* contexto, const TituloEmBaixa& titulo, BaixaTituloDeps deps) {
  auto* d = new BaixaTituloDialog(contexto, titulo, std::move(deps));
  d->openOver();
  return d;
}

BaixaTituloDialog::BaixaTituloDialog(QWidget* contexto, const TituloEmBaixa& titulo, BaixaTituloDeps deps)
    : AppOverlayDialog(contexto, 0.45, true), titulo_(titulo), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("BaixaTituloDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(560);
  // Providers passed in by the caller win; only the absent ones are looked up. If none is found
  // the dialog still opens, but without a finance provider the account list is empty and
  // `confirmar()` refuses.
  if (AppStateRegistry* r = btRegistro(contexto)) {
    if (!deps_.financeiro) deps_.financeiro = r->as<FinanceiroProvider>(HolderId::financeiro);
    if (!deps_.caixa) deps_.caixa = r->as<CaixaProvider>(HolderId::caixa);
  }
  const BtTextos& tx = btTextos(titulo_.pagar);
  QList<LocalContaModel> contas;
  if (deps_.financeiro) contas = deps_.financeiro->locaisConta();
  localContaId_ = titulo_.localContaId;
  // The title's own account has priority, then the first one listed. With no accounts at all the
  // selection stays empty and the request carries none.
  if (!localContaId_ && !contas.isEmpty()) localContaId_ = contas.first().id;

  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:16px;}"));
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);

  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(btRotulo(btU(tx.titulo), 18, true));
  titulos->addWidget(btRotulo(btU(tx.subtitulo), 12, false, QStringLiteral("#64748B")));
  topo->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  fechar->setText(QStringLiteral("✕"));
  fechar->setToolTip(QStringLiteral("Fechar"));
  connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
  // Kept as a member so that `definirOcupado()` can disable it during the provider call.
  fechar_ = fechar;
  topo->addWidget(fechar, 0, Qt::AlignTop);
  col->addLayout(topo);

  // the title as the list handed it over
  auto* resumo = new QFrame;
  resumo->setObjectName(QStringLiteral("resumoTitulo"));
  resumo->setStyleSheet(
      QStringLiteral("#resumoTitulo{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* rc = new QVBoxLayout(resumo);
  auto* l1 = new QHBoxLayout;
  auto* desc = btRotulo(titulo_.descricao, 14, true);
  desc->setWordWrap(false);
  l1->addWidget(desc, 1);
  // Converted to local time before formatting, so the day shown is the local one. Red marks an
  // overdue title.
  l1->addWidget(btRotulo(QStringLiteral("Vencimento: ") + titulo_.vencimento.toLocalTime().toString("dd/MM/yyyy"), 12,
                         false, titulo_.vencido ? QStringLiteral("#DC2626") : QStringLiteral("#64748B")));
  rc->addLayout(l1);
  rc->addWidget(
      btRotulo(titulo_.parte + QStringLiteral(" • Doc: ") + titulo_.documento, 12, false, QStringLiteral("#475569")));
  auto* l3 = new QHBoxLayout;
  l3->addWidget(
      btRotulo(QStringLiteral("Original: ") + CurrencyFormatter::formatCentavos(titulo_.valorCentavos), 12, false));
  l3->addWidget(btRotulo(btU(tx.liquidado) + CurrencyFormatter::formatCentavos(titulo_.liquidadoCentavos), 12, false,
                         QStringLiteral("#16A34A")));
  l3->addWidget(btRotulo(QStringLiteral("Saldo Devedor: ") + CurrencyFormatter::formatCentavos(titulo_.saldoCentavos),
                         12, true, QStringLiteral("#DC2626")));
  rc->addLayout(l3);
  col->addWidget(resumo);

  // Shared by the amount, discount and interest fields. The text passed in is ignored because the
  // summary rereads all three fields.
  auto aoMudar = [this](const QString&) { atualizarResumo(); };
  AppTextField::Options ov;
  ov.label = btU(tx.campoValor);
  ov.isRequired = true;
  // Suggests settling everything still owed: a balance of 6000 centavos on a title of 10000
  // prefills 60,00. When no balance is left, the original value is offered instead.
  ov.initialValue = CurrencyFormatter::formatCentavos(
      titulo_.saldoCentavos >= 1 ? titulo_.saldoCentavos : titulo_.valorCentavos, false);
  ov.onChanged = aoMudar;
  valor_ = new AppCurrencyField(ov);
  valor_->setObjectName(QStringLiteral("campoValorBaixa"));
  auto* dataCol = new QVBoxLayout;
  dataCol->addWidget(btRotulo(QStringLiteral("Data Efetiva"), 13, false, QStringLiteral("#0F172A")));
  // Clearing the date falls back to the current moment, so `data_` always has a value when the
  // request is built.
  auto* data = new CustomDateField(
      data_, [this](std::optional<QDateTime> d) { data_ = d ? *d : QDateTime::currentDateTime(); },
      QStringLiteral("dd/mm/aaaa"));
  dataCol->addWidget(data);
  auto* linhaValor = new QHBoxLayout;
  linhaValor->addWidget(valor_, 1);
  linhaValor->addLayout(dataCol, 1);
  col->addLayout(linhaValor);

  AppTextField::Options od;
  od.label = QStringLiteral("Desconto (R$)");
  od.hint = QStringLiteral("0,00");
  od.initialValue = QStringLiteral("0,00");
  od.onChanged = aoMudar;
  desconto_ = new AppCurrencyField(od);
  desconto_->setObjectName(QStringLiteral("campoDescontoBaixa"));
  // Starts as a copy of the discount options, so the hint, the initial 0,00 and the change handler
  // carry over and only the label differs.
  AppTextField::Options oj = od;
  oj.label = QStringLiteral("Juros / Multa (R$)");
  juros_ = new AppCurrencyField(oj);
  juros_->setObjectName(QStringLiteral("campoJurosBaixa"));
  auto* linhaAjustes = new QHBoxLayout;
  linhaAjustes->addWidget(desconto_, 1);
  linhaAjustes->addWidget(juros_, 1);
  col->addLayout(linhaAjustes);

  AppDropdown::Options oc;
  oc.label = btU(tx.campoConta);
  for (const LocalContaModel& c : contas) oc.items.append({c.id, c.nome, {}});
  if (contas.isEmpty()) oc.hint = QStringLiteral("Nenhuma opção disponível");
  oc.value = localContaId_ ? QVariant(*localContaId_) : QVariant();
  // An emptied selection is stored as "no account", not as an empty id.
  oc.onChanged = [this](const QVariant& v) {
    localContaId_ = v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
  };
  auto* conta = new AppDropdown(oc);
  AppDropdown::Options of;
  of.label = QStringLiteral("Forma de Pagamento");
  for (const auto& [chave, rotulo] : formasPagamento()) of.items.append({chave, rotulo, {}});
  of.value = forma_;
  // Unlike the account, an empty choice is ignored here and the previous method stays, so this
  // dropdown cannot leave the payment without a method.
  of.onChanged = [this](const QVariant& v) {
    if (v.isValid() && !v.toString().isEmpty()) forma_ = v.toString();
  };
  auto* forma = new AppDropdown(of);
  auto* linhaConta = new QHBoxLayout;
  linhaConta->addWidget(conta, 1);
  linhaConta->addWidget(forma, 1);
  col->addLayout(linhaConta);

  AppTextField::Options oo;
  oo.label = btU(tx.campoObs);
  oo.hint = btU(tx.dicaObs);
  observacao_ = new AppTextField(oo);
  observacao_->setObjectName(QStringLiteral("campoObservacaoBaixa"));
  col->addWidget(observacao_);

  caixaRestante_ = new QFrame;
  caixaRestante_->setObjectName(QStringLiteral("caixaRestante"));
  auto* rr = new QHBoxLayout(caixaRestante_);
  restante_ = btRotulo({}, 13, false);
  restante_->setObjectName(QStringLiteral("textoRestante"));
  rr->addWidget(restante_);
  col->addWidget(caixaRestante_);

  auto* rodape = new QHBoxLayout;
  auto* obrigatorios = btRotulo(QStringLiteral("ⓘ Campos obrigatórios"), 11, false, QStringLiteral("#64748B"));
  obrigatorios->setWordWrap(false);
  rodape->addWidget(obrigatorios);
  rodape->addStretch(1);
  cancelar_ = AppButton::secondary(QStringLiteral("Cancelar"), [this] { reject(); });
  confirmar_ = AppButton::primary(btU(tx.confirmar), [this] { confirmar(); });
  confirmar_->setIconName(QStringLiteral("check"));
  rodape->addWidget(cancelar_);
  rodape->addWidget(confirmar_);
  col->addLayout(rodape);
  // First fill of the summary. It has to come last, since it reads the three money fields and
  // writes to the label and frame created above.
  atualizarResumo();
}

// Parsed from the field on each call, with no cached copy, so the preview and the confirmation see
// the same text.
qint64 BaixaTituloDialog::valorCentavos() const { return CurrencyFormatter::parseToCentavos(valor_->text()); }

// Balance plus interest, minus discount, minus the amount entered. With a balance of 10000,
// interest 500, discount 200 and amount 6000, 4300 centavos remain.
qint64 BaixaTituloDialog::restanteCentavos() const {
  const qint64 r = titulo_.saldoCentavos + CurrencyFormatter::parseToCentavos(juros_->text()) -
                   CurrencyFormatter::parseToCentavos(desconto_->text()) - valorCentavos();
  // Never negative: entering 11000 against a balance of 10000 gives 0, which `quitacaoTotal()`
  // then treats as a full settlement. The explicit `qint64` is needed because the literal 0 is an
  // int and the template type could not be deduced.
  return std::clamp<qint64>(r, 0, kBtMaximo);
}

void BaixaTituloDialog::atualizarResumo() {
  // The label is created near the end of the constructor, so a change reported by a field before
  // that is ignored.
  if (!restante_) return;
  const BtTextos& tx = btTextos(titulo_.pagar);
  // A remaining balance of 0 is not enough, the amount must also be positive. A discount of 5000
  // on a balance of 5000 with amount 0 leaves nothing, yet still gets the partial wording.
  const bool total = quitacaoTotal();
  rico(restante_)->setText(btU(tx.restante) + QStringLiteral("<b>") +
                           CurrencyFormatter::formatCentavos(restanteCentavos()) + QStringLiteral("</b>") +
                           (total ? QStringLiteral(" (Quitação Total)") : btU(tx.parcial)));
  // The selector names the frame, so the border and background do not spread to the label inside
  // it.
  caixaRestante_->setStyleSheet(
      total ? QStringLiteral("#caixaRestante{background:#DCFCE7;border:1px solid #86EFAC;border-radius:8px;}")
            : QStringLiteral("#caixaRestante{background:#F1F5F9;border:1px solid #E2E8F0;border-radius:8px;}"));
}

// Locks or unlocks every control that could confirm or leave the dialog. Each call with true needs
// a matching call with false, unless the dialog is closing.
void BaixaTituloDialog::definirOcupado(bool ocupado) {
  ocupado_ = ocupado;
  // withdrawn while it runs, so the settlement cannot be started twice
  confirmar_->setVisible(!ocupado);
  cancelar_->setVisible(!ocupado);
  fechar_->setEnabled(!ocupado);
  setDismissible(!ocupado);
}

void BaixaTituloDialog::confirmar() {
  // The method is public, so hiding the button alone would not stop a second call while one is
  // running.
  if (ocupado_) return;
  const BtTextos& tx = btTextos(titulo_.pagar);
  const QString tag = btU(tx.tag);
  const qint64 valor = valorCentavos();
  const qint64 desconto = CurrencyFormatter::parseToCentavos(desconto_->text());
  const qint64 juros = CurrencyFormatter::parseToCentavos(juros_->text());
  // Decided before the provider runs and kept in a local, because afterwards the fields may no
  // longer exist. It selects the success message and is what `aoConcluir` receives.
  const bool total = quitacaoTotal();
  Log::info(tag + QStringLiteral(" %1 clicado: título=%2, valor=%3, desconto=%4, juros=%5, forma=%6, local=%7")
                      .arg(btU(tx.confirmar), titulo_.id)
                      .arg(valor)
                      .arg(desconto)
                      .arg(juros)
                      .arg(forma_, localContaId_.value_or(QString())));
  // This check and the next one return before the dialog is locked, so neither has to unlock it.
  if (valor <= 0) {
    Log::info(tag + QStringLiteral("[AVISO] Valor <= 0"));
    showBlurredPopup(this, btU(tx.valorZero), QStringLiteral("Valor Inválido"), PopupType::warning);
    return;
  }
  // Also covers a provider destroyed while the dialog was open, since the QPointer is then null.
  if (!deps_.financeiro) {
    showBlurredPopup(this, btU(tx.recusaTexto), btU(tx.recusaTitulo), PopupType::error);
    return;
  }
  definirOcupado(true);
  // The dialog or its parent may be destroyed before the provider call or a popup returns, so from
  // here on both are tested before use.
  QPointer<BaixaTituloDialog> self(this);
  QPointer<QWidget> contexto = parentWidget();
  try {
    PedidoBaixaTitulo p;
    // only cash goes through the drawer's session
    if (forma_ == QLatin1String("Dinheiro") && deps_.caixa) {
      // Only an open session is attached. With none, or with a closed one, `caixaId` stays unset
      // and the settlement goes ahead without it.
      if (const auto& c = deps_.caixa->caixaAtual(); c && c->isAberto()) p.caixaId = c->id;
      Log::info(tag + QStringLiteral(" Caixa aberto identificado: ") + p.caixaId.value_or(QStringLiteral("nenhum")));
    }
    p.tituloId = titulo_.id;
    // The form works in local time; the request carries UTC.
    p.dataBaixa = data_.toUTC();
    p.descontoCentavos = desconto;
    p.formaPagamentoNome = forma_;
    p.jurosMultaCentavos = juros;
    p.localContaId = localContaId_;
    // A note made only of spaces counts as no note and leaves the field unset.
    const QString obs = observacao_->text().trimmed();
    if (!obs.isEmpty()) p.observacao = obs;
    p.valorCentavos = valor;
    // A local guarded copy, so reading the error after the call depends neither on the dialog's
    // members nor on the provider having survived.
    QPointer<FinanceiroProvider> fin = deps_.financeiro;
    const bool ok = titulo_.pagar ? fin->baixarContaPagar(p) : fin->baixarContaReceber(p);
    const QString erro = fin ? fin->erro() : QString();
    Log::info(tag + QStringLiteral(" Resultado do provider: ok=%1 erro=%2").arg(ok).arg(erro));
    if (ok) {
      // Copied out before `accept()`, because closing leads to the dialog's deletion and `deps_`
      // goes with it. The order is close, notify the caller, then show the success popup over the
      // parent, as the dialog can no longer host it.
      auto aoConcluir = deps_.aoConcluir;
      if (self) self->accept();
      if (aoConcluir) aoConcluir(total);
      if (contexto)
        showBlurredPopup(contexto, btU(total ? tx.sucessoTotal : tx.sucessoParcial), btU(tx.sucessoTitulo),
                         PopupType::success);
      // Leaves without unlocking, since the dialog is already closing.
      return;
    }
    // A refusal keeps the dialog open with everything typed still in place, so the user can
    // correct it and confirm again.
    Log::warn(tag + QStringLiteral("[FALHA] Falha na operação: ") + erro);
    if (self)
      showBlurredPopup(self, erro.isEmpty() ? btU(tx.recusaTexto) : erro, btU(tx.recusaTitulo), PopupType::error);
  } catch (const std::exception& e) {
    Log::error(tag + QStringLiteral("[ERRO-FATAL] Exceção inesperada: ") + QString::fromUtf8(e.what()));
    if (self)
      showBlurredPopup(self, QStringLiteral("Erro inesperado: ") + QString::fromUtf8(e.what()), btU(tx.falhaTitulo),
                       PopupType::error);
  }
  // Reached after a refusal or an exception, never after success; it brings the buttons back and
  // makes the dialog dismissible again.
  if (self) self->definirOcupado(false);
}
