// The checkout's behaviour: keys, choosing a method, adding and removing payments, the
// on-account limit, concluding the sale and leaving.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/caixa_provider.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/empresa_repository.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/pdv/checkout/checkout_dialogos.h"
#include "screens/pdv/checkout/checkout_estorno_dialogos.h"
#include "screens/pdv/checkout/finalizar_venda_dialog.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

QString textoMoedaCheckout(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// Serves both F5 in tratarTecla and concluirVenda, so the operator reads the same text whichever
// way the sale is refused. The argument is the remaining amount in cents.
QString mensagemIncompleto(qint64 restante) {
  return QStringLiteral("Pagamento incompleto. Faltam %1 para concluir a venda.").arg(textoMoedaCheckout(restante));
}

// Zero is left out because the digit is a one-based position in the method grid. Key_4 gives 4,
// and tratarTecla subtracts 1 to reach index 3. Any key outside 1 to 9 gives no value.
std::optional<int> digitoDaTecla(int key) {
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return key - Qt::Key_0;
  return std::nullopt;
}

}  // namespace

// ---- keys ----

void FinalizarVendaDialog::keyPressEvent(QKeyEvent* e) {
  // The shortcuts run first, so a method that owns F12 is chosen instead of leaving the checkout.
  // While a sale is processing, tratarTecla takes the function keys itself and F12 does not get as
  // far as the closing branch.
  if (tratarTecla(this, e)) return;
  if (e->key() == Qt::Key_F12 || e->key() == Qt::Key_Escape) {
    tentarFecharModal();
    return;
  }
  AppOverlayDialog::keyPressEvent(e);
}

// Key presses go to the focused widget before the dialog, so the two text inputs and the conclude
// button are watched here to keep the shortcuts working inside them. Returning true stops the
// widget from also acting on the key, while false lets normal typing go on.
bool FinalizarVendaDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == valor_->input() || watched == observacao_->input() || watched == concluir_)) {
    if (tratarTecla(watched, static_cast<QKeyEvent*>(event))) return true;
  }
  // The method rows are recognised by their object name and carry the method id as a property. The
  // id is looked up again in formasGrid_, so a row whose method is no longer listed selects
  // nothing, though its click is still consumed.
  if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QStringLiteral("formaRow")) {
    const QString id = watched->property("formaId").toString();
    for (const FormaPagamentoModel& f : formasGrid_)
      if (f.id == id) {
        selecionarForma(f);
        break;
      }
    return true;
  }
  return AppOverlayDialog::eventFilter(watched, event);
}

// Shared by keyPressEvent and eventFilter; true means the key is used up. The order of the tests
// matters: the fixed shortcuts come before the keys assigned to methods, so a method sharing one
// of them is not reached by that key. Auto-repeat is refused at the top, so a held F5 or Enter
// counts as one press.
bool FinalizarVendaDialog::tratarTecla(QObject* origem, QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress || e->isAutoRepeat()) return false;
  const int k = e->key();
  const bool alt = e->modifiers().testFlag(Qt::AltModifier);
  const bool naNota = origem == observacao_->input();
  if (k == Qt::Key_Escape) {
    tentarFecharModal();
    return true;
  }
  // F5 is consumed even during processing, when it does nothing. A remaining amount other than
  // zero, or an empty payment list, gives the message and puts the cursor back in the amount
  // field.
  if (k == Qt::Key_F5) {
    if (!processando_) {
      if (estado_.restanteCentavos() != 0 || estado_.pagamentos.isEmpty()) {
        definirMensagem(mensagemIncompleto(estado_.restanteCentavos()));
        focarValor();
      } else {
        concluirVenda();
      }
    }
    return true;
  }
  // Enter concludes from any watched place except the note, where it is left to the editor. When
  // money is still missing this test fails and the key goes on to the focused widget, so Enter in
  // the amount field can still add a payment. The empty-list test keeps a sale with nothing left
  // to pay but no line from concluding.
  if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !naNota && !processando_ && estado_.restanteCentavos() == 0 &&
      !estado_.pagamentos.isEmpty()) {
    concluirVenda();
    return true;
  }
  if (k == Qt::Key_F9) {
    if (!processando_) abrirSelecaoCliente({});
    return true;
  }
  if (k == Qt::Key_F10) {
    if (!processando_) solicitarCpfManual();
    return true;
  }
  // F11 chooses the method whose button shows it; it removes the last line only when no method has it
  const auto formaDaTecla = [this](int tecla) -> const FormaPagamentoModel* {
    // The result points into formasGrid_, so it is valid only until that list changes. Methods
    // missing from atalhos_, or present there without a key, are passed over.
    for (const FormaPagamentoModel& f : formasGrid_) {
      const auto it = atalhos_.constFind(f.id);
      if (it != atalhos_.constEnd() && it->tecla && *it->tecla == tecla) return &f;
    }
    return nullptr;
  };
  // Alt is required with Delete and Backspace because the plain keys edit the amount field. The
  // last line goes through removerPagamento, so an integrated payment still asks for confirmation
  // and a reversal instead of just disappearing.
  if (((alt && (k == Qt::Key_Delete || k == Qt::Key_Backspace)) || (k == Qt::Key_F11 && !formaDaTecla(k))) &&
      !processando_ && !estado_.pagamentos.isEmpty()) {
    removerPagamento(static_cast<int>(estado_.pagamentos.size()) - 1);
    return true;
  }
  if (alt && k == Qt::Key_E) {
    definirValorExato();
    return true;
  }
  // In the note the arrows keep moving the caret; elsewhere Down steps to the next method and Up
  // to the previous one.
  if (k == Qt::Key_Down || k == Qt::Key_Up) {
    if (naNota) return false;
    alternarProximaForma(k == Qt::Key_Down ? 1 : -1);
    return true;
  }
  // Alt+1 is the first method of the grid. When the position does not exist, for instance Alt+7
  // with four methods, selecionarFormaPorIndice returns false and the key goes on to the tests
  // below.
  if (alt) {
    if (auto d = digitoDaTecla(k); d && selecionarFormaPorIndice(*d - 1)) return true;
  }
  // During processing the remaining function keys are swallowed, so none of them can select a
  // method or reach the F12 exit in keyPressEvent. Other keys pass through.
  if (processando_) return k >= Qt::Key_F1 && k <= Qt::Key_F12;
  if (const FormaPagamentoModel* f = formaDaTecla(k)) {
    selecionarForma(*f);
    return true;
  }
  return false;
}

// The method is copied into estado_ before the refreshes, because they have to work on the new
// choice. Any earlier error is cleared at the same time, since it may have been about the previous
// method.
void FinalizarVendaDialog::selecionarForma(const FormaPagamentoModel& forma) {
  if (processando_) return;
  estado_.formaSelecionada = forma;
  atualizarInputParaForma();
  mensagemErro_.reset();
  atualizar();
  focarValor();
  // Credit is queried only for a method that needs it and a valid customer. Comparing ids avoids a
  // new query each time the operator steps back to the same method, and forces one when the
  // summary held belongs to another customer.
  if ((CheckoutEstado::isFormaCreditoLoja(forma) || CheckoutEstado::formaExigeCliente(forma)) &&
      CheckoutEstado::isClienteValido(estado_.cliente) &&
      (!estado_.resumoCredito || estado_.resumoCredito->id != estado_.cliente->id))
    carregarCreditoCliente(estado_.cliente->id);
}

bool FinalizarVendaDialog::selecionarFormaPorIndice(int indice) {
  if (processando_ || indice < 0 || indice >= formasGrid_.size()) return false;
  selecionarForma(formasGrid_[indice]);
  return true;
}

// The current position is found by id or, failing that, by name, and the step goes around the ends
// of the list.
void FinalizarVendaDialog::alternarProximaForma(int passo) {
  if (processando_ || formasGrid_.isEmpty()) return;
  int atual = 0;
  if (estado_.formaSelecionada)
    for (int i = 0; i < formasGrid_.size(); ++i)
      if (formasGrid_[i].id == estado_.formaSelecionada->id || formasGrid_[i].nome == estado_.formaSelecionada->nome) {
        atual = i;
        break;
      }
  const int n = static_cast<int>(formasGrid_.size());
  // The remainder is taken twice because in C++ it keeps the sign of the dividend. With four
  // methods, Up from index 0 gives -1 % 4 = -1, then -1 + 4 = 3, the last one; Down from index 3
  // gives 4 % 4 = 0, the first. A single remainder would produce a negative index.
  selecionarForma(formasGrid_[((atual + passo) % n + n) % n]);
}

void FinalizarVendaDialog::definirValorExato() {
  if (processando_) return;
  atualizarInputParaForma();
  atualizarTotais();
  focarValor();
}

// Enter has three outcomes here: conclude when the sale is fully paid, add a line when the field
// holds a positive amount, or refill the field when it holds zero or something that does not parse
// to a positive value.
void FinalizarVendaDialog::handleInputEnter() {
  if (processando_) return;
  if (estado_.restanteCentavos() == 0 && !estado_.pagamentos.isEmpty()) {
    concluirVenda();
    return;
  }
  // An empty field is filled with the amount suggested for the selected method, or with the plain
  // remaining amount when no method is selected. The code then falls through to the test below, so
  // one Enter on an empty field both fills in the suggestion and adds it.
  if (valor_->text().trimmed().isEmpty()) {
    const qint64 v = estado_.formaSelecionada ? estado_.calcularValorSugeridoParaForma(*estado_.formaSelecionada)
                                              : estado_.restanteCentavos();
    valor_->setText(CurrencyFormatter::formatCentavos(v, false).trimmed());
  }
  if (CurrencyFormatter::parseToCentavos(valor_->text()) > 0) {
    adicionarPagamentoAtual();
    return;
  }
  atualizarInputParaForma();
  focarValor();
}

// ---- customer, CPF, credit ----

void FinalizarVendaDialog::carregarCreditoCliente(const QString& id) {
  // The query runs inside the call, so callers can read the summary on the next line. A failure is
  // logged instead of thrown, and the loading flag is lowered on both paths before the credit area
  // is redrawn.
  if (!ctx_.clientes) return;
  carregandoCredito_ = true;
  try {
    estado_.resumoCredito = ctx_.clientes->obterResumoCreditoCliente(id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Crédito do cliente não consultado: %1").arg(QString::fromUtf8(e.what())));
  }
  carregandoCredito_ = false;
  atualizarCredito();
}

// Changing the customer drops the on-account release, because that release was granted to one
// customer and must not carry over to another. The sale port is told as well, so the sale and the
// checkout agree on who is buying.
void FinalizarVendaDialog::aplicarCliente(const ClienteModel& c) {
  estado_.cliente = c;
  estado_.autorizacaoFiado.reset();
  if (ctx_.venda) ctx_.venda->definirCliente(c);
  // The walk-in customer has no credit to show. It is recognised by its flag or by its name after
  // trimming and lowercasing, so " Consumidor Final " matches too.
  if (c.isPadrao || c.nome.trimmed().toLower() == QStringLiteral("consumidor final"))
    estado_.resumoCredito.reset();
  else
    carregarCreditoCliente(c.id);
  atualizar();
  focarValor();
}

// The continuation receives no customer when the picker is cancelled or when a sale is processing.
// It may be empty, for callers that only want the customer changed. It is not called at all if the
// checkout closed in the meantime.
void FinalizarVendaDialog::abrirSelecaoCliente(std::function<void(std::optional<ClienteModel>)> depois) {
  if (processando_) {
    if (depois) depois(std::nullopt);
    return;
  }
  // The answer can come long after this call returned. The QPointer covers a checkout already
  // destroyed, and fechado_ covers one that has closed but still exists. The same pair of tests
  // guards the other delayed answers in these flows.
  QPointer<FinalizarVendaDialog> self(this);
  auto aoEscolher = [self, depois](std::optional<ClienteModel> c) {
    if (!self || self->fechado_) return;
    // The customer is applied before the continuation runs, so the continuation can read
    // estado_.cliente and find the new one there.
    if (c) self->aplicarCliente(*c);
    if (depois) depois(c);
  };
  if (ctx_.selecionarCliente) {
    ctx_.selecionarCliente(aoEscolher);
    return;
  }
  auto* modal = new ModalSelecaoClientePDV(this, ctx_.clientes.data(),
                                           [aoEscolher](const std::optional<ClienteModel>& c) { aoEscolher(c); });
  modal->openOver();
}

void FinalizarVendaDialog::solicitarCpfManual() {
  if (processando_) return;
  QPointer<FinalizarVendaDialog> self(this);
  auto aoResponder = [self](std::optional<QString> cpf) {
    if (!self || self->fechado_) return;
    // No value means the operator cancelled and the current number stays. An empty text means the
    // number was erased, so it is stored as absent. The sale port receives the same value as
    // cpfNota_.
    if (cpf) {
      self->cpfNota_ = cpf->isEmpty() ? std::nullopt : std::optional<QString>(*cpf);
      if (self->ctx_.venda) self->ctx_.venda->definirCpfAvulso(self->cpfNota_);
    }
    self->focarValor();
  };
  const QString atual = cpfNota_.value_or(QString());
  if (ctx_.solicitarCpf) {
    ctx_.solicitarCpf(atual, aoResponder);
    return;
  }
  auto* d = new CpfNotaDialog(this, atual, aoResponder);
  d->openOver();
}

// Collects the figures shown to whoever decides on going over the limit. The amount passed in is
// the on-account total being tested, not just the newest line.
DadosLiberacaoFiado FinalizarVendaDialog::dadosLiberacao(qint64 novoFiado) const {
  DadosLiberacaoFiado d;
  if (estado_.cliente) {
    d.clienteId = estado_.cliente->id;
    d.clienteNome = estado_.cliente->nome;
  }
  const ClienteCreditoResumo r = estado_.resumoCredito.value_or(ClienteCreditoResumo{});
  d.limiteCentavos = r.limiteCreditoCentavos;
  d.saldoAbertoCentavos = r.totalAbertoCentavos;
  d.disponivelCentavos = creditoDisponivel(r);
  d.vencidoCentavos = r.totalVencidoCentavos;
  d.novoFiadoCentavos = novoFiado;
  // Negative when the amount fits. With 10000 available, 15000 on account exceeds by 5000, while
  // 8000 gives -2000.
  d.excedenteCentavos = novoFiado - d.disponivelCentavos;
  return d;
}

// Gets a release for an amount over the limit, from the logged operator when that user may grant
// one, otherwise from a supervisor. Both ways end in registrar, so the audit is written before the
// caller hears of the grant. The callback receives no value when the supervisor step is refused.
void FinalizarVendaDialog::liberarFiado(const DadosLiberacaoFiado& dados,
                                        std::function<void(std::optional<AutorizacaoFiadoInfo>)> cb) {
  const std::optional<UsuarioModel> atual = ctx_.usuarios ? ctx_.usuarios->usuarioLogado() : std::nullopt;
  const QString operador = atual && !atual->nome.isEmpty() ? atual->nome : QStringLiteral("Operador");
  QPointer<FinalizarVendaDialog> self(this);
  auto registrar = [self, dados, atual, operador, cb](const QString& por, bool propria, const QString& liberacaoId) {
    if (!self) return;
    LiberacaoFiado::ContextoAuditoria c;
    // A failed company lookup only leaves the company fields of the audit blank; the release is
    // still recorded.
    try {
      if (auto e = EmpresaRepository().getEmpresaPrincipal()) {
        c.empresaId = e->id;
        c.empresaNome = e->nomeFantasia && !e->nomeFantasia->isEmpty() ? *e->nomeFantasia : e->razaoSocial;
      }
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[PDV] Aviso ao gravar auditoria fiado: %1").arg(QString::fromUtf8(e.what())));
    }
    if (self->ctx_.caixa && self->ctx_.caixa->caixaAtual()) c.caixaId = self->ctx_.caixa->caixaAtual()->id;
    c.operadorNome = operador;
    if (atual) c.usuarioId = atual->id;
    LiberacaoFiado::registrarAuditoria(dados, por, propria, c, QDateTime::currentDateTime());
    // The release carries the customer and the exact amount it was given for. executarConclusao
    // compares that customer with the sale's before sending the amount and the release id along
    // with the order.
    cb(AutorizacaoFiadoInfo{dados.clienteId, dados.novoFiadoCentavos, por, liberacaoId});
  };
  // An operator with the right to release is registered at once as the author, with the
  // own-release flag set and no release id, and no second dialog appears.
  if (LiberacaoFiado::operadorPodeLiberar(atual)) {
    registrar(operador, true, QString());
    return;
  }
  auto aoResponder = [self, registrar, cb](std::optional<LiberacaoFiado::Concedida> r) {
    if (!self || self->fechado_) return;
    if (!r) {
      cb(std::nullopt);
      return;
    }
    registrar(r->autorizadoPor, false, r->liberacaoId);
  };
  if (ctx_.liberacaoSupervisor) {
    ctx_.liberacaoSupervisor(dados, aoResponder);
    return;
  }
  // the supervisor is looked up among the users of the operator's company and store
  auto* d = new LiberacaoSupervisorFiadoDialog(this, dados, atual.value_or(UsuarioModel()), aoResponder);
  d->openOver();
}

// Runs the continuation at once when no release is needed, and otherwise after two answers: the
// operator agrees to go over the limit, then the release is granted. A refusal at either step
// drops the continuation, so the payment is not added or the sale is not concluded.
void FinalizarVendaDialog::verificarLimiteEntao(qint64 novoFiado, std::function<void()> seguir) {
  const DadosLiberacaoFiado dados = dadosLiberacao(novoFiado);
  if (!estado_.precisaLiberacaoFiado(novoFiado, dados.disponivelCentavos)) {
    seguir();
    return;
  }
  QPointer<FinalizarVendaDialog> self(this);
  auto aoConfirmar = [self, dados, seguir](bool ok) {
    if (!self || self->fechado_) return;
    if (!ok) {
      self->focarValor();
      return;
    }
    self->liberarFiado(dados, [self, seguir](std::optional<AutorizacaoFiadoInfo> a) {
      if (!self || self->fechado_) return;
      if (!a) {
        self->definirMensagem(QStringLiteral("Venda fiado acima do limite não autorizada."));
        self->focarValor();
        return;
      }
      // Stored before the continuation, because the conclusion reads it for the note on the sale
      // and for the release fields of the order.
      self->estado_.autorizacaoFiado = a;
      self->atualizarCredito();
      seguir();
    });
  };
  if (ctx_.confirmarLimite) {
    ctx_.confirmarLimite(dados, aoConfirmar);
    return;
  }
  auto* d = new ConfirmacaoLimiteFiadoDialog(this, dados, aoConfirmar);
  d->openOver();
}

// ---- adding ----

bool FinalizarVendaDialog::fiadoDaForma(const FormaPagamentoModel& f) const {
  // Wider than the store-credit test alone: a method whose type, in capitals, counts as instalment
  // credit or on-account also takes the limit path.
  return CheckoutEstado::isFormaCreditoLoja(f) || TipoFormaPagamento::isCrediarioOuFiado(f.tipo.toUpper());
}

// Checks the method, the amount and the customer, then hands over to adicionarEtapaBase. The chain
// goes on through adicionarEtapaIntegrada for methods that are not on account, and it can stop at
// any step without having added a line.
void FinalizarVendaDialog::adicionarPagamentoAtual() {
  if (processando_) return;
  if (!estado_.formaSelecionada) {
    definirMensagem(QStringLiteral("Selecione uma forma de pagamento."));
    return;
  }
  const qint64 digitado = CurrencyFormatter::parseToCentavos(valor_->text());
  if (digitado <= 0) {
    definirMensagem(QStringLiteral("Informe um valor maior que zero para adicionar."));
    focarValor();
    return;
  }
  const FormaPagamentoModel f = *estado_.formaSelecionada;
  if (CheckoutEstado::formaExigeCliente(f) && !CheckoutEstado::isClienteValido(estado_.cliente)) {
    definirMensagem(QStringLiteral("A forma \"%1\" exige vincular um cliente cadastrado.").arg(f.nome));
    QPointer<FinalizarVendaDialog> self(this);
    // The typed amount is captured by value before the picker opens, so a refresh of the field
    // meanwhile cannot change it. The customer is read from estado_ and not from the argument,
    // which also covers a cancelled picker when a valid customer is already there.
    abrirSelecaoCliente([self, digitado](std::optional<ClienteModel>) {
      if (!self || self->fechado_) return;
      if (!CheckoutEstado::isClienteValido(self->estado_.cliente)) {
        self->focarValor();
        return;
      }
      self->definirMensagem(std::nullopt);
      self->adicionarEtapaBase(digitado);
    });
    return;
  }
  adicionarEtapaBase(digitado);
}

void FinalizarVendaDialog::adicionarEtapaBase(qint64 digitado) {
  // Tested again because this step can run from the customer picker's answer, when the state may
  // have changed since the operator pressed Enter.
  if (processando_ || !estado_.formaSelecionada) return;
  const FormaPagamentoModel f = *estado_.formaSelecionada;
  // A covered sale takes no further line. The limit is one cent of base amount, and an empty list
  // is let through, so a sale with nothing to pay can still receive its first line.
  if (estado_.baseRestanteCentavos() < 1 && !estado_.pagamentos.isEmpty()) {
    definirMensagem(QStringLiteral("O total da venda foi totalmente coberto pelos pagamentos."));
    return;
  }
  const PagamentoItem item = estado_.montarPagamento(f, digitado, QDateTime::currentDateTime());
  if (!fiadoDaForma(f)) {
    adicionarEtapaIntegrada(item);
    return;
  }
  // Needed besides the check in adicionarPagamentoAtual, because a method can count as on-account
  // by its type without being marked as requiring a customer. The picker opens without a
  // continuation, so the operator adds the payment again after choosing.
  if (!CheckoutEstado::isClienteValido(estado_.cliente)) {
    definirMensagem(
        QStringLiteral("A forma \"%1\" exige vincular um cliente cadastrado (não é permitido Consumidor Final).")
            .arg(f.nome));
    abrirSelecaoCliente({});
    return;
  }
  if (!estado_.resumoCredito || estado_.resumoCredito->id != estado_.cliente->id)
    carregarCreditoCliente(estado_.cliente->id);
  // The limit is tested on the sum, not on the new line alone. With 3000 already on account and a
  // new line of 5000, 8000 is checked, so splitting the debt over several lines does not get
  // around the limit.
  const qint64 novoFiado = estado_.fiadoExistenteCentavos() + item.valorCentavos;
  QPointer<FinalizarVendaDialog> self(this);
  verificarLimiteEntao(novoFiado, [self, item] {
    if (self && !self->fechado_) self->anexarPagamento(item, false);
  });
}

// Decides how a payment that is not on account gets confirmed. Types other than card and PIX
// become a line at once. For the rest the order is: an approved attempt without a line, an attempt
// still open, integrated PIX, a compatible terminal, and last the manual record if the settings
// allow it. An exception along the way adds nothing.
void FinalizarVendaDialog::adicionarEtapaIntegrada(PagamentoItem item) {
  const FormaPagamentoModel f = *estado_.formaSelecionada;
  const QString tipo = f.tipo.toUpper();
  if (!TipoFormaPagamento::isEletronicoCartaoOuPix(tipo)) {
    anexarPagamento(item, false);
    return;
  }
  // Without a configuration provider the manual record counts as permitted.
  const bool manualPermitido = !ctx_.configuracoes || ctx_.configuracoes->permitirPagamentoManual();
  // an earlier approval of this sale comes first: a second charge waits for the operator
  if (oferecerAprovadaSemLinha()) return;
  try {
    const QString caixaId =
        ctx_.caixa && ctx_.caixa->caixaAtual() ? ctx_.caixa->caixaAtual()->id : QStringLiteral("caixa-01");
    const std::optional<QString> vendaId = ctx_.venda ? ctx_.venda->vendaAtualId() : std::nullopt;
    QString empresaId;
    if (auto e = EmpresaRepository().getEmpresaPrincipal()) empresaId = e->id;
    // When no main company is found, the company of the logged user is used, since both the PIX
    // and the terminal lookups are made per company.
    if (empresaId.isEmpty() && ctx_.usuarios && ctx_.usuarios->usuarioLogado())
      empresaId = ctx_.usuarios->usuarioLogado()->empresaId;

    const bool pix = tipo.contains(QStringLiteral("PIX"));
    const bool pixIntegrado =
        pix && (ctx_.pixIntegradoDisponivel ? ctx_.pixIntegradoDisponivel(empresaId)
                                            : PagamentoHubService::instance().isPixMercadoPagoDisponivel(empresaId));
    // Open attempts are stored per sale, so a sale without an id yet has nothing to look up.
    if (vendaId && !vendaId->isEmpty()) {
      std::optional<PagamentoTransacaoModel> aberta;
      try {
        aberta = ctx_.transacaoNaoResolvida ? ctx_.transacaoNaoResolvida(*vendaId)
                                            : acompanhamento().verificarTransacaoNaoResolvidaParaVenda(*vendaId);
      } catch (const std::exception& e) {
        // the hub refuses a second charge of an open attempt itself
        Log::warn(QStringLiteral("[PDV] Pagamento em andamento não consultado: %1").arg(QString::fromUtf8(e.what())));
      }
      // a PIX charge still payable is shown again by the PIX dialog, with its QR code
      const bool pixPendente = aberta && pixIntegrado && aberta->isPix() &&
                               aberta->provider == PaymentProviderType::MERCADO_PAGO &&
                               !PaymentTransactionStatusTexto::isFinalizado(aberta->status) &&
                               aberta->status != PaymentTransactionStatus::UNKNOWN &&
                               aberta->status != PaymentTransactionStatus::RECONCILIATION_REQUIRED;
      // An open attempt stops the new charge and its own dialog is opened instead. The exception
      // is a PIX charge still payable, which falls through to the PIX branch below. A PIX in
      // UNKNOWN is stopped here like a card, because its outcome has to be checked first.
      if (aberta && tentativaAberta(aberta->status) && !pixPendente) {
        definirMensagem(QStringLiteral("Existe um pagamento em andamento nesta venda (%1 - %2). Acompanhe ou "
                                       "verifique a situação antes de tentar novamente.")
                            .arg(PagamentoHubService::rotuloProvedor(PaymentProviderTypeTexto::nome(aberta->provider)),
                                 PaymentTransactionStatusTexto::nome(aberta->status)));
        acompanharTransacaoPendente(*aberta);
        return;
      }
    }

    if (pixIntegrado) {
      ModalPixMercadoPagoDialog::Entrada e;
      e.valorCentavos = item.valorCentavos;
      e.empresaId = empresaId;
      e.vendaId = vendaId;
      e.descricao = (QStringLiteral("Venda #") + vendaId.value_or(QString())).trimmed();
      // abrirDialogoIntegrado calls this lambda before it returns, so capturing the dialog
      // directly is enough. The delayed part is the answer, and that one is guarded there.
      abrirDialogoIntegrado(item, [this, e](auto aoFechar) {
        auto* d = new ModalPixMercadoPagoDialog(this, e, std::move(aoFechar), ctx_.portasPix);
        d->openOver();
      });
      return;
    }
    // The list of compatible terminals works as the switch: one or more means the integrated
    // dialog is used, and an empty list means this type has no integration and can only be
    // recorded by hand.
    const QStringList terminais =
        ctx_.terminaisCompativeis ? ctx_.terminaisCompativeis(tipo)
                                  : PagamentoHubService::instance().idsTerminaisCompativeisRegistrados(empresaId, tipo);
    if (!terminais.isEmpty()) {
      PagamentoIntegradoDialog::Entrada e;
      e.titulo = f.nome;
      e.tipoPagamento = f.tipo;
      e.valorCentavos = item.valorCentavos;
      e.caixaId = caixaId;
      e.vendaId = vendaId;
      e.empresaId = empresaId;
      abrirDialogoIntegrado(item, [this, e](auto aoFechar) {
        auto* d = new PagamentoIntegradoDialog(this, e, std::move(aoFechar), portasCartao());
        d->openOver();
      });
      return;
    }
    if (!manualPermitido) {
      AppToast::warning(this,
                        pix ? QStringLiteral("A cobrança PIX integrada está desativada e o registro manual não está "
                                             "permitido nas configurações.")
                            : QStringLiteral("Não há integração ativa para %1 e o registro manual de cartões está "
                                             "desativado.")
                                  .arg(f.nome));
      return;
    }
    // A card without a terminal becomes a line directly, as the operator charges it outside the
    // system. A manual PIX first asks the operator to confirm it.
    if (!pix) {
      anexarPagamento(item, false);
      return;
    }
    QPointer<FinalizarVendaDialog> self(this);
    auto aoResponder = [self, item](bool ok) {
      if (self && !self->fechado_ && ok)
        self->anexarPagamento(item, false);
      else if (self && !self->fechado_)
        self->focarValor();
    };
    if (ctx_.confirmarPixManual) {
      ctx_.confirmarPixManual(item.valorCentavos, aoResponder);
    } else {
      auto* d = new ModalConfirmarPixManualDialog(this, item.valorCentavos, aoResponder);
      d->openOver();
    }
  } catch (const std::exception& e) {
    // an unknown outcome must not become a paid line
    Log::warn(QStringLiteral("[PDV] Erro no fluxo integrado: %1").arg(QString::fromUtf8(e.what())));
    definirMensagem(QStringLiteral("Erro no pagamento integrado: %1. Nenhum pagamento foi adicionado; confira a "
                                   "maquininha antes de tentar novamente.")
                        .arg(QString::fromUtf8(e.what())));
    focarValor();
  }
}

// Common frame of the card and PIX charges. The flag goes up before the dialog opens and comes
// down first thing in its answer; in between, the tracking's approval signal is ignored, so the
// same approval is not handled twice.
void FinalizarVendaDialog::abrirDialogoIntegrado(
    const PagamentoItem& item,
    const std::function<void(std::function<void(std::optional<PagamentoTransacaoModel>)>)>& abrirDialogo) {
  dialogoIntegradoAberto_ = true;
  QPointer<FinalizarVendaDialog> self(this);
  abrirDialogo([self, item](std::optional<PagamentoTransacaoModel> t) {
    if (!self) return;
    self->dialogoIntegradoAberto_ = false;
    if (self->fechado_) return;
    // Cancelled, refused and undecided attempts all end here; only APPROVED becomes a paid line.
    if (!t || t->status != PaymentTransactionStatus::APPROVED) {
      self->focarValor();
      return;
    }
    // Takes the approval out of the tracking's recent list, otherwise the next checkout opened for
    // this sale would find it there and treat it as new.
    if (t->saleId) self->acompanhamento().consumirPagamentoAprovadoRecente(*t->saleId);
    for (const PagamentoItem& p : self->estado_.pagamentos)
      if (p.paymentTransactionId == t->id) return;  // bound already from the tracking's event
    // The line keeps the name and amounts worked out from the operator's choice and gains just the
    // transaction data.
    self->anexarPagamento(comTransacao(item, TransacaoPagamentoResumo::de(*t)), true);
  });
}

// Copies the data that ties a line to its transaction. The id is what later lets removal and
// leaving find the payment to reverse. vincularPagamentoAprovado fills the same fields, so a
// change here usually belongs there too.
PagamentoItem FinalizarVendaDialog::comTransacao(PagamentoItem item, const TransacaoPagamentoResumo& t) {
  item.paymentTransactionId = t.id;
  item.provider = t.provider;
  item.terminalId = t.terminalId;
  item.cardBrand = t.cardBrand;
  item.nsu = t.nsu;
  item.authorizationCode = t.authorizationCode;
  item.cnpjCredenciadora = t.cnpjCredenciadora;
  item.tipoIntegracao = QStringLiteral("1");
  return item;
}

// True means the caller has to stop, even when an earlier offer is still on screen and no second
// one opens.
bool FinalizarVendaDialog::oferecerAprovadaSemLinha() {
  const auto t = aprovadaSemLinha();
  if (!t) return false;
  oferecerVinculo(*t);
  return true;
}

// Returns the first approved attempt of the sale whose id is on none of the lines. The comparison
// with the lines is needed because the query may still list an attempt that was linked in this
// checkout but not yet recorded with a sale.
std::optional<PagamentoTransacaoModel> FinalizarVendaDialog::aprovadaSemLinha() {
  const auto venda = ctx_.venda ? ctx_.venda->vendaAtualId() : std::nullopt;
  if (!venda || venda->isEmpty()) return std::nullopt;
  QList<PagamentoTransacaoModel> aprovadas;
  try {
    aprovadas = ctx_.aprovadasSemPagamento ? ctx_.aprovadasSemPagamento(*venda)
                                           : acompanhamento().aprovadasSemPagamentoParaVenda(*venda);
  } catch (const std::exception& e) {
    Log::warn(
        QStringLiteral("[PDV] Pagamentos aprovados da venda não consultados: %1").arg(QString::fromUtf8(e.what())));
    return std::nullopt;
  }
  for (const auto& t : aprovadas) {
    bool naLinha = false;
    for (const PagamentoItem& p : estado_.pagamentos) naLinha = naLinha || p.paymentTransactionId == t.id;
    if (!naLinha) return t;
  }
  return std::nullopt;
}

void FinalizarVendaDialog::oferecerVinculo(const PagamentoTransacaoModel& t) {
  // One offer at a time: the delayed offer at opening, a new charge and the conclusion can all
  // come here, and without the flag the same question could be stacked.
  if (oferecendoVinculo_ || fechado_) return;
  oferecendoVinculo_ = true;
  QPointer<FinalizarVendaDialog> self(this);
  // The transaction is captured by copy, since the reference passed in may be gone by the time the
  // operator answers. The flag comes down before anything else, so the offer can be made again.
  auto aoDecidir = [self, t](bool vincular) {
    if (!self) return;
    self->oferecendoVinculo_ = false;
    if (self->fechado_) return;
    if (vincular) {
      self->vincularPagamentoAprovado(TransacaoPagamentoResumo::de(t));
      return;
    }
    // A refusal changes nothing in the sale. The attempt stays without a line, so the next
    // electronic payment or the next try at concluding brings the offer back.
    self->definirMensagem(
        QStringLiteral("O pagamento aprovado de %1 (%2) desta venda continua sem registro. Vincule-o à venda, ou "
                       "vincule e remova a linha para estorná-lo, antes de uma nova cobrança.")
            .arg(CurrencyFormatter::formatCentavos(t.amountCents),
                 PagamentoHubService::rotuloProvedor(PaymentProviderTypeTexto::nome(t.provider))));
    self->focarValor();
  };
  if (ctx_.oferecerVinculo) {
    ctx_.oferecerVinculo(t, aoDecidir);
    return;
  }
  AppConfirmDialog::show(
      this, QStringLiteral("Pagamento aprovado encontrado"),
      QStringLiteral("Esta venda já tem um pagamento aprovado de %1 em %2%3 que não foi registrado (o sistema foi "
                     "fechado antes de concluir a venda). Vincule-o à venda em vez de cobrar de novo.")
          .arg(CurrencyFormatter::formatCentavos(t.amountCents),
               PagamentoHubService::rotuloProvedor(PaymentProviderTypeTexto::nome(t.provider)),
               t.nsu ? QStringLiteral(" (NSU %1)").arg(*t.nsu) : QString()),
      QStringLiteral("Vincular à venda"), aoDecidir, QStringLiteral("warning"), false);
}

// Counterpart of aprovadaSemLinha for attempts with no final result yet. concluirVenda uses it to
// refuse closing a sale that the customer could still pay a second time. An attempt already on a
// line does not count.
std::optional<PagamentoTransacaoModel> FinalizarVendaDialog::cobrancaAbertaSemLinha() {
  const auto venda = ctx_.venda ? ctx_.venda->vendaAtualId() : std::nullopt;
  if (!venda || venda->isEmpty()) return std::nullopt;
  std::optional<PagamentoTransacaoModel> aberta;
  try {
    aberta = ctx_.transacaoNaoResolvida ? ctx_.transacaoNaoResolvida(*venda)
                                        : acompanhamento().verificarTransacaoNaoResolvidaParaVenda(*venda);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Pagamento em andamento não consultado: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!aberta || !tentativaAberta(aberta->status)) return std::nullopt;
  for (const PagamentoItem& p : estado_.pagamentos)
    if (p.paymentTransactionId == aberta->id) return std::nullopt;
  return aberta;
}

// The statuses in which money may still move. UNKNOWN and RECONCILIATION_REQUIRED belong here
// because their result is not settled. This list decides both whether a new charge is held back
// and whether the sale may conclude, so an open status left out would let both through.
bool FinalizarVendaDialog::tentativaAberta(PaymentTransactionStatus s) {
  using S = PaymentTransactionStatus;
  return s == S::CREATED || s == S::SENDING || s == S::WAITING_TERMINAL || s == S::PROCESSING || s == S::UNKNOWN ||
         s == S::RECONCILIATION_REQUIRED;
}

PagamentoAcompanhamentoService& FinalizarVendaDialog::acompanhamento() const {
  return ctx_.acompanhamento ? *ctx_.acompanhamento : PagamentoAcompanhamentoService::instance();
}

// Starts from the ports given in the context and fills in just the ones left empty. The operator's
// name is read when the port is called, not now, so a change of user is noticed, and the QPointer
// makes it an empty name if the provider is gone.
PagamentoIntegradoDialog::Portas FinalizarVendaDialog::portasCartao() const {
  PagamentoIntegradoDialog::Portas p = ctx_.portasCartao;
  if (!p.acompanhamento) p.acompanhamento = &acompanhamento();
  if (!p.operador && ctx_.usuarios) {
    QPointer<UsuarioProvider> u = ctx_.usuarios;
    p.operador = [u] { return u && u->usuarioLogado() ? u->usuarioLogado()->nome : QString(); };
  }
  return p;
}

// Collects approvals from three moments: those arriving while the checkout is open, one that came
// shortly before, and one from an earlier run. The first two are linked without asking; the last
// is offered to the operator. Linking skips ids already on a line, so an approval seen twice still
// gives one line.
void FinalizarVendaDialog::inscreverAcompanhamento() {
  PagamentoAcompanhamentoService& a = acompanhamento();
  connect(&a, &PagamentoAcompanhamentoService::pagamentoAprovado, this, [this](const PagamentoTransacaoModel& t) {
    // an open charge dialog answers for its own attempt
    if (fechado_ || processando_ || dialogoIntegradoAberto_) return;
    // The sale id is read at each signal, because the tracking reports approvals of other sales
    // too and these must not land here. An approval that is ignored is also not consumed, so it
    // stays available.
    const auto venda = ctx_.venda ? ctx_.venda->vendaAtualId() : std::nullopt;
    if (!venda || venda->isEmpty() || t.saleId != venda) return;
    acompanhamento().consumirPagamentoAprovadoRecente(*venda);
    vincularPagamentoAprovado(TransacaoPagamentoResumo::de(t));
  });
  // approved while no checkout was open
  const auto venda = ctx_.venda ? ctx_.venda->vendaAtualId() : std::nullopt;
  if (venda && !venda->isEmpty())
    if (auto t = a.consumirPagamentoAprovadoRecente(*venda); t && t->status == PaymentTransactionStatus::APPROVED)
      vincularPagamentoAprovado(TransacaoPagamentoResumo::de(*t));
  // approved in an earlier run that ended before the sale was written: only the table knows;
  // offered once the checkout is on screen
  if (const auto anterior = aprovadaSemLinha()) {
    QPointer<FinalizarVendaDialog> self(this);
    QTimer::singleShot(0, this, [self, t = *anterior] {
      if (self && !self->fechado_) self->oferecerVinculo(t);
    });
  }
}

// Opens the dialog on an attempt that already exists, so the type, amount and sale come from the
// attempt and not from the amount field. If the operator typed 5000 and the open attempt is for
// 8000, the dialog works with 8000 and the linked line is 8000 as well.
void FinalizarVendaDialog::acompanharTransacaoPendente(const PagamentoTransacaoModel& t) {
  if (fechado_ || dialogoIntegradoAberto_) return;
  PagamentoIntegradoDialog::Entrada e;
  const QString tipo = t.paymentMethodTipo.toUpper();
  e.titulo = tipo == QStringLiteral("DEBITO")    ? QStringLiteral("Cartão de Débito")
             : tipo == QStringLiteral("CREDITO") ? QStringLiteral("Cartão de Crédito")
             : tipo == QStringLiteral("PIX")     ? QStringLiteral("Pix")
                                                 : t.paymentMethodTipo;
  e.tipoPagamento = t.paymentMethodTipo;
  e.valorCentavos = t.amountCents;
  e.caixaId = ctx_.caixa && ctx_.caixa->caixaAtual() ? ctx_.caixa->caixaAtual()->id : QStringLiteral("caixa-01");
  e.vendaId = t.saleId;
  dialogoIntegradoAberto_ = true;
  QPointer<FinalizarVendaDialog> self(this);
  auto* d = new PagamentoIntegradoDialog(
      this, e,
      [self](std::optional<PagamentoTransacaoModel> r) {
        if (!self) return;
        self->dialogoIntegradoAberto_ = false;
        if (self->fechado_) return;
        if (r && r->status == PaymentTransactionStatus::APPROVED)
          self->vincularPagamentoAprovado(TransacaoPagamentoResumo::de(*r));
        else
          self->focarValor();
      },
      portasCartao());
  d->openOver();
}

// The last step of each payment added through the amount field. The line goes into the list before
// the refreshes, so the amount suggested next is based on what remains after it.
void FinalizarVendaDialog::anexarPagamento(const PagamentoItem& item, bool aprovado) {
  estado_.pagamentos.append(item);
  mensagemErro_.reset();
  atualizarInputParaForma();
  atualizar();
  som(QStringLiteral("pag_adicionado"));
  if (aprovado) som(QStringLiteral("pag_aprovado"));
  if (item.trocoCentavos > 0) som(QStringLiteral("venda_troco_efetuado"));
  if (estado_.restanteCentavos() != 0) {
    focarValor();
  } else {
    // With nothing left to pay, the focus moves to the conclude button, where Enter finishes the
    // sale. The move waits for the next turn of the event loop, so it comes after the refreshes
    // made in this call, and the QPointer covers a button destroyed by then.
    QPointer<AppButton> botao(concluir_);
    QTimer::singleShot(0, this, [botao] {
      if (botao) botao->setFocus();
    });
  }
}

// Builds a line from the transaction alone, for approvals that did not come from the amount field.
// Calling it again with the same id does nothing, which lets the signal, the recent list and the
// dialogs all use it freely.
void FinalizarVendaDialog::vincularPagamentoAprovado(const TransacaoPagamentoResumo& t) {
  if (fechado_) return;
  for (const PagamentoItem& p : estado_.pagamentos)
    if (p.paymentTransactionId == t.id) return;
  PagamentoItem item;
  const QString tipo = t.paymentMethodType.toUpper();
  item.nome = tipo == QStringLiteral("DEBITO")    ? QStringLiteral("Cartão de Débito")
              : tipo == QStringLiteral("CREDITO") ? QStringLiteral("Cartão de Crédito")
              : tipo == QStringLiteral("PIX")     ? QStringLiteral("Pix")
                                                  : t.paymentMethodType;
  item.tipo = t.paymentMethodType;
  // The three amounts are equal, as the charge was made for an exact value: an approval of 4500 is
  // 4500 charged, received and net, with no change or surcharge worked out here.
  item.valorCentavos = item.valorRecebidoCentavos = item.valorLiquidoCentavos = t.amountCents;
  item.cor = tipo == QStringLiteral("PIX") ? QColor::fromRgba(0xFF0E3893) : QColor(0x25, 0x63, 0xEB);
  item.icone = tipo == QStringLiteral("PIX") ? QStringLiteral("pix") : QStringLiteral("credit_card");
  item.paymentTransactionId = t.id;
  item.provider = t.provider;
  item.terminalId = t.terminalId;
  item.cardBrand = t.cardBrand;
  item.nsu = t.nsu;
  item.authorizationCode = t.authorizationCode;
  item.cnpjCredenciadora = t.cnpjCredenciadora;
  item.tipoIntegracao = QStringLiteral("1");
  item.parcelas = 1;
  estado_.pagamentos.append(item);
  mensagemErro_.reset();
  atualizarInputParaForma();
  atualizar();
  AppToast::success(this, QStringLiteral("Pagamento aprovado na maquininha! %1 vinculado à venda.")
                              .arg(CurrencyFormatter::formatCentavos(t.amountCents)));
  if (estado_.restanteCentavos() == 0) concluir_->setFocus();
}

// ---- concluding ----

void FinalizarVendaDialog::concluirVenda() {
  // The checks run from the cheapest to those that query or ask, and each refusal leaves the lines
  // untouched. After them come the customer and the credit limit, and only then does
  // executarConclusao lock the dialog.
  if (processando_) return;
  if (!ctx_.caixa || !ctx_.caixa->isCaixaAberto()) {
    definirMensagem(QStringLiteral("O caixa não está aberto. Abra o caixa primeiro."));
    return;
  }
  if (estado_.pagamentos.isEmpty() || estado_.restanteCentavos() > 0) {
    definirMensagem(mensagemIncompleto(estado_.restanteCentavos()));
    focarValor();
    return;
  }
  // a charge of this sale left payable could still be paid after the sale is closed another way
  if (const auto aberta = cobrancaAbertaSemLinha()) {
    definirMensagem(QStringLiteral("A cobrança de %1 (%2 - %3) desta venda ainda pode ser paga. Cancele-a ou "
                                   "vincule-a à venda antes de concluir.")
                        .arg(CurrencyFormatter::formatCentavos(aberta->amountCents),
                             aberta->isPix() ? QStringLiteral("PIX")
                                             : PagamentoHubService::rotuloProvedor(
                                                   PaymentProviderTypeTexto::nome(aberta->provider)),
                             PaymentTransactionStatusTexto::nome(aberta->status)));
    focarValor();
    return;
  }
  if (oferecerAprovadaSemLinha()) return;
  qint64 fiado = 0;
  std::optional<QString> precisaCliente;
  const QList<FormaPagamentoModel> formas = ctx_.formas ? ctx_.formas->formas() : QList<FormaPagamentoModel>();
  for (const PagamentoItem& p : estado_.pagamentos) {
    // Judged by the line's own name and type, because a line linked from a transaction carries no
    // method id. The registered methods are then searched by id, and can add the need for a
    // customer to a line that is not on account.
    const bool ehFiado = CheckoutEstado::isFormaCreditoLojaPorNomeOuTipo(p.nome, p.tipo);
    if (ehFiado) fiado += p.valorCentavos;
    bool exige = ehFiado;
    for (const FormaPagamentoModel& f : formas)
      if (p.formaPagamentoId && f.id == *p.formaPagamentoId &&
          (f.exigeCliente || CheckoutEstado::isFormaCreditoLoja(f)))
        exige = true;
    // The first line that needs a customer gives its name to the message.
    if (exige && !precisaCliente) precisaCliente = p.nome;
  }
  if (precisaCliente && !CheckoutEstado::isClienteValido(estado_.cliente)) {
    definirMensagem(QStringLiteral("A forma \"%1\" exige vincular um cliente cadastrado (não é permitido Consumidor "
                                   "Final).")
                        .arg(*precisaCliente));
    abrirSelecaoCliente({});
    return;
  }
  if (fiado <= 0) {
    executarConclusao(std::nullopt, 0);
    return;
  }
  // Read again even if it was loaded when the line was added, as the customer's debt may have
  // changed since. The customer is present at this point: an amount on account always sets
  // precisaCliente, which was checked above.
  carregarCreditoCliente(estado_.cliente->id);
  QPointer<FinalizarVendaDialog> self(this);
  verificarLimiteEntao(fiado, [self, fiado] {
    if (!self || self->fechado_) return;
    const qint64 disp = creditoDisponivel(self->estado_.resumoCredito.value_or(ClienteCreditoResumo{}));
    std::optional<QString> nota;
    // The author of the release is noted only when the limit is really exceeded. With 10000
    // available, 15000 on account gets the note; 8000 does not, even if a release is still held.
    if (fiado - disp > 0 && self->estado_.autorizacaoFiado)
      nota = QStringLiteral(" [Fiado autorizado por: %1]").arg(self->estado_.autorizacaoFiado->autorizadoPor);
    self->executarConclusao(nota, fiado);
  });
}

// Locks the checkout, takes a snapshot of the sale as an order and starts the recording on the
// next turn of the event loop. processando_ is the lock: while it is up, keys, new lines, removals
// and leaving are refused.
void FinalizarVendaDialog::executarConclusao(std::optional<QString> notaLiberacao, qint64 fiado) {
  if (processando_) return;
  processando_ = true;
  mensagemErro_.reset();
  etapaEmissao_ = 1;
  mensagemEmissao_ = QStringLiteral("Iniciando processamento da venda...");
  valor_->input()->setReadOnly(true);
  observacao_->input()->setReadOnly(true);
  atualizar();

  PedidoFinalizacaoVenda pedido;
  pedido.acrescimoCentavos = estado_.totalAcrescimoFinalCentavos();
  pedido.descontoCentavos = estado_.totalDescontoFinalCentavos();
  if (ctx_.caixa && ctx_.caixa->caixaAtual()) {
    pedido.caixaId = ctx_.caixa->caixaAtual()->id;
    pedido.diaOperacionalId = ctx_.caixa->caixaAtual()->diaOperacionalId;
    // The operating day comes from the open register, or from the provider's current day when the
    // register has none.
    if (!pedido.diaOperacionalId && ctx_.caixa->diaOperacionalAtual())
      pedido.diaOperacionalId = ctx_.caixa->diaOperacionalAtual()->id;
  }
  if (estado_.cliente) pedido.clienteId = estado_.cliente->id;
  pedido.clienteNome = estado_.nomeClienteVenda();
  pedido.cpfCnpjNota = cpfNota_;
  pedido.descricaoPagamento = estado_.descricaoPagamento();
  // The selected method counts as the main one, otherwise that of the first line. Taking the first
  // line needs a list that is not empty, which concluirVenda has already made sure of.
  pedido.formaPagamentoPrincipalId = estado_.formaSelecionada ? std::optional<QString>(estado_.formaSelecionada->id)
                                                              : estado_.pagamentos.first().formaPagamentoId;
  pedido.observacao = estado_.observacaoVenda(observacao_->text(), notaLiberacao);
  const auto usuario = ctx_.usuarios ? ctx_.usuarios->usuarioLogado() : std::nullopt;
  pedido.operadorNome = usuario && !usuario->nome.isEmpty() ? usuario->nome : QStringLiteral("Operador");
  pedido.pagamentos = estado_.pagamentos;
  pedido.permitirEstoqueNegativo = !ctx_.configuracoes || ctx_.configuracoes->permitirEstoqueNegativo();
  pedido.valorRecebidoCentavos = estado_.totalRecebidoCentavos();
  pedido.trocoCentavos = estado_.trocoTotalCentavos();
  // the release given in this checkout goes down with the sale: the recording checks the limit again
  if (estado_.autorizacaoFiado && estado_.cliente && estado_.autorizacaoFiado->clienteId == estado_.cliente->id) {
    pedido.fiadoLiberadoCentavos = estado_.autorizacaoFiado->novoFiadoCentavos;
    pedido.fiadoLiberacaoId = estado_.autorizacaoFiado->liberacaoId;
  }

  QPointer<FinalizarVendaDialog> self(this);
  // The delay lets the processing view be painted before the work starts. The order is captured by
  // value, so the recording does not depend on what the dialog shows later.
  QTimer::singleShot(0, this, [self, pedido, fiado] {
    if (!self || self->fechado_) return;
    // Undoes the lock of executarConclusao after a failure. The payment lines are not touched, so
    // the operator can correct the cause and conclude again. It uses the dialog without testing
    // it, so its callers test first.
    auto voltarAoIdle = [self](const QString& msg) {
      self->som(QStringLiteral("venda_falha_finalizacao"));
      self->processando_ = false;
      self->valor_->input()->setReadOnly(false);
      self->observacao_->input()->setReadOnly(false);
      self->mensagemErro_ = msg;
      self->atualizar();
      self->focarValor();
    };
    // The text is handed over to the UI thread, because widgets may not be touched from a worker.
    // A report still queued when the dialog has closed or gone back to idle is dropped, so it
    // cannot overwrite a later state.
    auto progresso = [self](int etapa, const QString& texto) {
      // the fiscal emission reports from its worker
      QMetaObject::invokeMethod(
          qApp,
          [self, etapa, texto] {
            if (!self || self->fechado_ || !self->processando_) return;
            self->etapaEmissao_ = etapa;
            self->mensagemEmissao_ = texto;
            self->atualizarProcessamento();
          },
          Qt::QueuedConnection);
    };
    auto pronto = [self, pedido, fiado, voltarAoIdle](std::optional<VendaConcluida> venda) {
      if (!self || self->fechado_) return;
      try {
        // No sale means the recording failed, and the port holds the reason; the general text is
        // used when that reason is empty.
        if (!venda) {
          const QString erro = self->ctx_.venda->ultimoErro();
          voltarAoIdle(erro.isEmpty() ? QStringLiteral("Não foi possível concluir a venda.") : erro);
          return;
        }
        self->concluirComVenda(*venda, pedido, fiado);
      } catch (const std::exception& e) {
        voltarAoIdle(QStringLiteral("Erro ao processar venda: %1").arg(QString::fromUtf8(e.what())));
      }
    };
    try {
      self->ctx_.venda->finalizarVenda(pedido, progresso, pronto);
    } catch (const std::exception& e) {
      if (self && !self->fechado_)
        voltarAoIdle(QStringLiteral("Erro ao processar venda: %1").arg(QString::fromUtf8(e.what())));
    }
  });
}

// Runs once the sale is recorded. Everything the receipts and the counter need is copied into pos
// and the result first, then the checkout closes, and printing starts after that.
void FinalizarVendaDialog::concluirComVenda(const VendaConcluida& venda, const PedidoFinalizacaoVenda& pedido,
                                            qint64 fiado) {
  som(QStringLiteral("venda_finalizada"));
  const auto& fiscal = venda.fiscal;
  if (fiscal)
    som(fiscal->autorizado     ? QStringLiteral("fiscal_nfce_autorizada")
        : fiscal->contingencia ? QStringLiteral("fiscal_emissao_contingencia")
                               : QStringLiteral("fiscal_nfce_rejeitada"));
  // The emission counts as attempted when the sale carries model 65 or when a fiscal result
  // exists, whatever that result says.
  const bool tentada = venda.modeloFiscal.value_or(QString()) == QStringLiteral("65") || fiscal.has_value();
  PosVendaPedido pos;
  pos.venda = venda;
  pos.nfceTentada = tentada;
  pos.pagamentos = pedido.pagamentos;
  pos.descricaoPagamento = pedido.descricaoPagamento;
  pos.operador = pedido.operadorNome;
  pos.fiadoCentavos = fiado;
  pos.trocoCentavos = estado_.trocoTotalCentavos();
  pos.valorRecebidoCentavos = pedido.valorRecebidoCentavos;
  if (auto* cfg = ctx_.configuracoes.data()) {
    pos.impressao.automatico = cfg->imprimirAutomatico();
    pos.impressao.impressora = cfg->impressoraNome();
    pos.impressao.vias = cfg->viasImpressao();
    pos.impressao.cortarPapel = cfg->cortarPapel();
  }
  ResultadoCheckout r;
  r.vendaConcluida = true;
  r.venda = venda;
  // Reported as a fiscal failure only when there is a result that is neither authorised nor in
  // contingency. A sale without any fiscal result keeps the neutral type.
  if (tentada && fiscal && !fiscal->autorizado && !fiscal->contingencia) r.tipo = ResultadoCheckout::Tipo::falhaFiscal;
  r.trocoCentavos = pos.trocoCentavos;
  // Taken out of the context before closing, because the closing callback belongs to the caller
  // and the code after it should not rely on the dialog's members.
  auto posVenda = ctx_.posVenda;
  fechar(r);
  // after the checkout closed: the counter is free while receipts print
  if (posVenda) {
    // Tied to the application and not to the dialog, so it still runs when the dialog is destroyed
    // right after closing.
    QTimer::singleShot(0, qApp, [posVenda, pos] { posVenda(pos); });
    return;
  }
  // the TEF confirmation waits for its client off the UI thread; the receipts follow it
  runInBackground<bool>(
      qApp,
      [pos] {
        // The step that follows ignores both the result and the exception pointer, so the receipts
        // are printed whatever this confirmation reported.
        PosVenda::confirmarTransacoesTef(pos, PagamentoHubService::instance());
        return true;
      },
      [pos](bool, std::exception_ptr) { PosVenda::imprimir(pos, PagamentoHubService::instance()); });
}

// ---- removing and leaving ----

std::optional<TransacaoPagamentoResumo> FinalizarVendaDialog::transacao(const QString& id) const {
  if (id.isEmpty()) return std::nullopt;
  return ctx_.carregarTransacao ? ctx_.carregarTransacao(id) : PagamentoHubService::instance().carregarTransacao(id);
}

// Takes the line off the list and nothing more; no money is returned here. For an integrated
// payment it is therefore called only after the reversal succeeded. The index is checked again
// because the list may have changed during the wait.
void FinalizarVendaDialog::derrubarLinha(int indice) {
  if (indice < 0 || indice >= estado_.pagamentos.size()) return;
  estado_.pagamentos.removeAt(indice);
  atualizarInputParaForma();
  mensagemErro_.reset();
  atualizar();
  focarValor();
}

// A line without integration leaves at once. An integrated one is confirmed by the operator,
// reversed at the provider, and leaves the list only when the reversal succeeds.
void FinalizarVendaDialog::removerPagamento(int indice) {
  if (processando_ || indice < 0 || indice >= estado_.pagamentos.size()) return;
  // A copy, not a reference: the list can change while the confirmation is open.
  const PagamentoItem linha = estado_.pagamentos[indice];
  if (!linha.integrado()) {
    derrubarLinha(indice);
    return;
  }
  const auto carregada = transacao(*linha.paymentTransactionId);
  QPointer<FinalizarVendaDialog> self(this);
  auto aoResponder = [self, linha, carregada](bool sim) {
    if (!self || self->fechado_ || !sim) return;
    // If the transaction was not found before the question, it is searched once more after the
    // answer. Without it there is nothing to reverse, so the line stays.
    auto t = carregada ? carregada : self->transacao(*linha.paymentTransactionId);
    if (!t) {
      AppToast::error(self, QStringLiteral("Identificador da transação não encontrado no banco local."));
      return;
    }
    self->estornarLinha(linha, *t);
  };
  if (ctx_.confirmarEstorno) {
    ctx_.confirmarEstorno(linha, aoResponder);
    return;
  }
  auto* d = new ConfirmarEstornoDialog(this, linha, carregada, aoResponder);
  d->openOver();
}

// Single way to both reversals. The hook answers inside the call, while the hub answers later, so
// callers put what comes next in the callback and set their own state before calling.
void FinalizarVendaDialog::reverter(const QList<TransacaoPagamentoResumo>& ts, const QString& motivo,
                                    std::function<void(LoteReversaoResultado)> concluido,
                                    std::function<void(QString)> progresso) {
  // Turns an exception of the hook into an ordinary answer with one failed item per transaction,
  // so the caller's callback still runs and lifts its lock.
  auto falha = [ts](const QString& m) {
    LoteReversaoResultado lote;
    for (const auto& t : ts) lote.itens.append({t, false, m});
    return lote;
  };
  if (ctx_.reverterLote) {
    LoteReversaoResultado lote;
    try {
      lote = ctx_.reverterLote(ts, motivo);
    } catch (const std::exception& e) {
      lote = falha(QString::fromUtf8(e.what()));
    }
    concluido(lote);
    return;
  }
  PagamentoHubService::OnProgresso onProgresso;
  if (progresso) onProgresso = [progresso](const PagamentoTransacaoModel&, const QString& texto) { progresso(texto); };
  PagamentoHubService::instance().reverterLoteTransacoes(motivo, ts, OrigemReversao::vendaEmCurso, this,
                                                         std::move(concluido), onProgresso);
}

// The processing flag stays up until the answer, which keeps the operator from concluding or
// leaving with a reversal under way.
void FinalizarVendaDialog::estornarLinha(const PagamentoItem&, const TransacaoPagamentoResumo& t) {
  processando_ = true;
  atualizar();
  QPointer<FinalizarVendaDialog> self(this);
  reverter({t}, QStringLiteral("Remoção de pagamento pelo operador"), [self, t](LoteReversaoResultado lote) {
    if (!self || self->fechado_) return;
    self->processando_ = false;
    if (lote.sucesso) {
      // The line is searched by transaction id instead of by the index known at the start, since
      // only the id surely names the same payment after the wait.
      for (int i = 0; i < self->estado_.pagamentos.size(); ++i)
        if (self->estado_.pagamentos[i].paymentTransactionId == t.id) {
          self->derrubarLinha(i);
          break;
        }
      AppToast::success(self, QStringLiteral("Pagamento estornado com sucesso junto à adquirente!"));
      return;
    }
    // On failure the line stays in the list, because the money is still with the provider and has
    // to count as paid.
    self->atualizar();
    const QString motivo =
        !lote.itens.isEmpty() && lote.itens.first().mensagem && !lote.itens.first().mensagem->isEmpty()
            ? *lote.itens.first().mensagem
            : QStringLiteral("Não foi possível confirmar o estorno.");
    auto* d = new FalhaEstornoDialog(self, motivo);
    d->openOver();
  });
}

// Dialog closing requests arrive here as well, so they get the same questions as Escape. Once
// fechado_ is up they are ignored.
void FinalizarVendaDialog::reject() {
  if (fechado_) return;
  tentarFecharModal();
}

// What happens depends on the lines: none closes at once, lines without integration ask before
// being discarded, and one or more integrated lines lead to the choice between staying and
// reversing.
void FinalizarVendaDialog::tentarFecharModal() {
  if (processando_ || fechado_) return;
  QList<PagamentoItem> integrados;
  for (const PagamentoItem& p : estado_.pagamentos)
    if (p.integrado()) integrados << p;
  QPointer<FinalizarVendaDialog> self(this);
  if (integrados.isEmpty()) {
    if (estado_.pagamentos.isEmpty()) {
      fechar({});
      return;
    }
    // cash, manual PIX or card lines the cashier confirmed: never thrown away unasked
    auto aoDecidir = [self](bool descartar) {
      if (!self || self->fechado_ || self->processando_) return;
      if (descartar) {
        self->fechar({});
        return;
      }
      self->focarValor();
    };
    if (ctx_.confirmarDescartePagamentos) {
      ctx_.confirmarDescartePagamentos(estado_.pagamentos, aoDecidir);
      return;
    }
    const qint64 pago = estado_.totalPagoCentavos();
    AppConfirmDialog::show(this, QStringLiteral("Descartar pagamentos?"),
                           QStringLiteral("Esta venda já tem %1 pagamento(s) lançado(s), somando %2. Ao sair do "
                                          "pagamento eles serão descartados e a venda continuará aberta no PDV.")
                               .arg(estado_.pagamentos.size())
                               .arg(CurrencyFormatter::formatCentavos(pago)),
                           QStringLiteral("Sair e Descartar"), aoDecidir, QStringLiteral("warning"), true);
    return;
  }
  // Just the two answers that reverse payments act; staying, or any other text, leaves the
  // checkout as it is.
  auto aoResponder = [self, integrados](const QString& r) {
    if (!self || self->fechado_) return;
    if (r == QStringLiteral("voltar_venda"))
      self->cancelarComEstorno(integrados, false);
    else if (r == QStringLiteral("cancelar_tudo"))
      self->cancelarComEstorno(integrados, true);
  };
  if (ctx_.perguntarSaida) {
    ctx_.perguntarSaida(integrados, aoResponder);
    return;
  }
  // Gathers the stored data of each payment for the question. A transaction not found is simply
  // absent from the table and does not block the question.
  QHash<QString, TransacaoPagamentoResumo> achadas;
  for (const PagamentoItem& p : integrados)
    if (auto t = transacao(p.paymentTransactionId.value_or(QString()))) achadas.insert(t->id, *t);
  auto* sair = new SairCheckoutDialog(this, integrados, aoResponder, achadas);
  sair->openOver();
}

// Reverses the integrated payments and leaves the checkout if the whole batch succeeds. With
// cancelarVenda the cart is emptied too; without it the sale remains open at the counter.
void FinalizarVendaDialog::cancelarComEstorno(const QList<PagamentoItem>& linhas, bool cancelarVenda) {
  processando_ = true;
  QList<TransacaoPagamentoResumo> achadas;
  for (const PagamentoItem& p : linhas)
    if (auto t = transacao(p.paymentTransactionId.value_or(QString()))) achadas << *t;
  if (achadas.isEmpty()) {
    // no stored transaction: the payment may still be approved at the provider
    processando_ = false;
    atualizar();
    definirMensagem(
        QStringLiteral("Nenhum pagamento integrado desta venda foi localizado no banco local. Verifique a "
                       "situação do pagamento na maquininha antes de sair da venda."));
    return;
  }
  atualizar();
  const QString motivo = cancelarVenda ? QStringLiteral("Cancelamento de venda pelo operador")
                                       : QStringLiteral(
                                             "Voltar à venda pelo operador (cancelamento do recebimento em "
                                             "cartão)");
  // Held by QPointer because both the progress texts and the final answer come later, when this
  // window may no longer exist.
  QPointer<ProgressoEstornoDialog> progresso(new ProgressoEstornoDialog(this, cancelarVenda));
  progresso->openOver();
  QPointer<FinalizarVendaDialog> self(this);
  reverter(
      achadas, motivo,
      [self, cancelarVenda, progresso](LoteReversaoResultado lote) {
        if (progresso) progresso->encerrar();
        if (!self || self->fechado_) return;
        self->processando_ = false;
        QSet<QString> estornadas;
        for (const ItemReversaoResultado& i : lote.itens)
          if (i.sucesso) estornadas.insert(i.transacao.id);
        auto& pagamentos = self->estado_.pagamentos;
        for (int i = static_cast<int>(pagamentos.size()) - 1; i >= 0; --i)
          if (pagamentos[i].paymentTransactionId && estornadas.contains(*pagamentos[i].paymentTransactionId))
            pagamentos.removeAt(i);
        self->atualizar();
        // After a partial failure the checkout stays open. Trying again goes back through
        // tentarFecharModal, which gathers the integrated lines afresh, so payments already
        // reversed are not sent a second time.
        if (!lote.sucesso) {
          auto* d = new ResultadoEstornoDialog(self, lote, cancelarVenda, [self](bool denovo) {
            if (!self || self->fechado_) return;
            if (denovo)
              self->tentarFecharModal();
            else
              self->focarValor();
          });
          d->openOver();
          return;
        }
        // The cart is emptied only here, after every reversal sent has succeeded, so a failed one
        // does not lose the sale it belongs to. The checkout itself closes when the operator
        // dismisses the result.
        if (cancelarVenda && self->ctx_.venda) self->ctx_.venda->limparCarrinho(true);
        auto* d = new ResultadoEstornoDialog(self, lote, cancelarVenda, [self](bool) {
          if (!self || self->fechado_) return;
          ResultadoCheckout r;
          r.tipo = ResultadoCheckout::Tipo::saiuComEstorno;
          self->fechar(r);
        });
        d->openOver();
      },
      [progresso](const QString& texto) {
        if (progresso) progresso->definirTexto(texto);
      });
}

// The one place where the checkout closes. The flag goes up before done(), so a closing request or
// late answer triggered by it finds the checkout already closed.
void FinalizarVendaDialog::fechar(const ResultadoCheckout& r) {
  if (fechado_) return;
  fechado_ = true;
  // Moved to a local so it can run once at most and does not depend on the dialog after done().
  // The caller is told last, when the window is already closed. Accepted stands for a recorded
  // sale; leaving after reversals is Rejected.
  auto cb = std::move(aoFechar_);
  done(r.vendaConcluida ? QDialog::Accepted : QDialog::Rejected);
  if (cb) cb(r);
}
