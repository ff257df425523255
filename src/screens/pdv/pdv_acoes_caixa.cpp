// The cash-register and checkout openers of the counter.
#include <QPointer>

#include <memory>

#include "models/usuario_model.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/pdv_acoes.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "widgets/blurred_popup.h"

namespace {

// With no user provider the answer is false and no popup appears, so the calling action simply
// does not start.
bool verificar(UsuarioProvider* usuarios, QWidget* tela, const QString& acao, const QString& texto) {
  if (!usuarios) return false;
  // The callback receives title then message, while showBlurredPopup takes the message first,
  // hence the swapped arguments.
  return usuarios->verificarOuAvisar(
      acao, texto, [tela](const QString& t, const QString& m) { showBlurredPopup(tela, m, t, PopupType::error); });
}

}  // namespace

// Either aoSair's destructor or the finished handler runs `fechou`, not both. An early return
// leaves it to the destructor. For a session in conference or already open, that means `fechou`
// runs when this method returns, whatever the user then does with the popup.
void PdvAcoes::abrirModalAbrirCaixa(std::function<void()> fechou) {
  // every way out that shows no opening dialog is over at once
  struct AoSair {
    std::function<void()> f;
    ~AoSair() {
      // Empty when the caller passed nothing, or once the finished handler has taken the function
      // over.
      if (f) f();
    }
  } aoSair{std::move(fechou)};
  if (!verificar(usuarios_, tela_, QStringLiteral("abrir_fechar_caixa"), QStringLiteral("abrir ou fechar o caixa")))
    return;
  // Tested before the open-session check, so that a session in conference gets the route to the
  // closing dialog and not the "already open" message.
  if (caixa_ && caixa_->isEmConferencia()) {
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("IR PARA CONFERÊNCIA");
    QPointer<PdvAcoes> self(this);
    o.onConfirm = [self] {
      if (self) self->abrirModalFechamentoCompleto();
    };
    o.autoClose = false;
    showBlurredPopup(
        tela_,
        QStringLiteral("Existe uma sessão de caixa em conferência de valores (#%1).\nFinalize o fechamento "
                       "para abrir uma nova sessão.")
            .arg(caixa_->caixaAtual()->numeroSessao.value_or(QString())),
        QStringLiteral("Caixa em Conferência"), PopupType::warning, o);
    return;
  }
  if (caixaAbertoId()) {
    showBlurredPopup(tela_, QStringLiteral("O caixa já está aberto e pronto para registrar vendas."),
                     QStringLiteral("Caixa Já Aberto"), PopupType::info);
    return;
  }
  QPointer<PdvAcoes> self(this);
  // Handed to the dialog, which gets the outcome back in the Resposta. A refusal carries the
  // provider's error text, empty if it gave none. If this object or the cash provider is gone, the
  // default Resposta goes back.
  auto abrir = [self](qint64 centavos, const std::optional<QString>& obs) {
    AbrirCaixaDialog::Resposta r;
    if (!self || !self->caixa_) return r;
    const auto& u = self->usuarios_ ? self->usuarios_->usuarioLogado() : std::optional<UsuarioModel>();
    try {
      r.sucesso = self->caixa_->abrirCaixa(centavos, obs, u ? std::optional<QString>(u->id) : std::nullopt);
    } catch (const std::exception&) {
      // The exception is caught only to play the sound; it is rethrown so that it still reaches
      // the dialog that called this function.
      self->som(QStringLiteral("caixa_erro_operacao"));
      throw;
    }
    if (!r.sucesso) {
      self->som(QStringLiteral("caixa_erro_operacao"));
      r.erro = self->caixa_->erro().value_or(QString());
      return r;
    }
    self->som(QStringLiteral("caixa_aberto"));
    // Held sales are loaded by session id, so the list is refreshed only once the new session has
    // one.
    if (self->caixa_->caixaAtual() && !self->caixa_->caixaAtual()->id.isEmpty())
      self->carrinho_->carregarVendasSuspensas(self->caixa_->caixaAtual()->id);
    return r;
  };
  auto* d = new AbrirCaixaDialog(tela_, abrir, [self] {
    if (!self || !self->telaVisivel()) return;
    showBlurredPopup(self->tela_,
                     QStringLiteral("A sessão de caixa foi aberta e o PDV está liberado para registrar vendas."),
                     QStringLiteral("Caixa Aberto com Sucesso"), PopupType::success);
  });
  d->setObjectName(QStringLiteral("dialogoAbrirCaixa"));
  // std::exchange leaves aoSair.f empty, so the destructor does nothing and `fechou` waits for the
  // dialog to end, opened or cancelled. Focus returns to the counter first, so whatever `fechou`
  // does comes after it.
  connect(d, &QDialog::finished, this, [self, fim = std::exchange(aoSair.f, {})] {
    if (self) self->foco();
    if (fim) fim();
  });
  d->openOver();
}

// Routes by state, in this order: a session in conference goes to the closing dialog, no open
// session goes to the opening dialog, and a configuration without the summary goes straight to
// closing. No right is checked here, because each method it leads to checks its own.
void PdvAcoes::abrirModalResumoCaixa() {
  if (caixa_ && caixa_->isEmConferencia()) {
    abrirModalFechamentoCompleto();
    return;
  }
  if (!caixaAbertoId()) {
    abrirModalAbrirCaixa();
    return;
  }
  if (configuracoes_ && !configuracoes_->pdvExibirResumoFechamento()) {
    abrirModalFechamentoCompleto();
    return;
  }
  caixa_->carregarCaixaAberto();
  PdvCaixaContexto ctx;
  ctx.caixa = caixa_;
  ctx.configuracoes = configuracoes_;
  if (usuarios_ && usuarios_->usuarioLogado()) {
    ctx.usuarioId = usuarios_->usuarioLogado()->id;
    ctx.usuarioNome = usuarios_->usuarioLogado()->nome;
  }
  ctx.tocarSom = portas_.tocarSom;
  QPointer<PdvAcoes> self(this);
  // The actions are built before the dialog exists, so they share this slot, which is filled after
  // construction. The QPointer inside turns null if the dialog is deleted first.
  auto resumo = std::make_shared<QPointer<PdvResumoCaixaDialog>>();
  // Wraps a method so that the summary is dismissed before the method opens its own dialog. For
  // example, depois(&PdvAcoes::abrirModalSangria) gives a closure that rejects the summary and
  // then calls self->abrirModalSangria(). It takes only methods without parameters, so
  // abrirModalAbrirCaixa would not fit.
  auto depois = [self, resumo](void (PdvAcoes::*acao)()) {
    return [self, resumo, acao] {
      if (*resumo) (*resumo)->done(QDialog::Rejected);
      if (self) (self->*acao)();
    };
  };
  PdvResumoCaixaDialog::Acoes acoes;
  acoes.onSangria = depois(&PdvAcoes::abrirModalSangria);
  acoes.onSuprimento = depois(&PdvAcoes::abrirModalSuprimento);
  acoes.onFecharCaixa = depois(&PdvAcoes::abrirModalFechamentoCompleto);
  auto* d = new PdvResumoCaixaDialog(tela_, ctx, acoes);
  *resumo = d;
  connect(d, &QDialog::finished, this, [self] {
    if (self) self->foco();
  });
  d->openOver();
}

namespace {
// The user's id and name keep their default values when nobody is logged in.
PdvCaixaContexto contextoCaixa(CaixaProvider* caixa, ConfiguracaoProvider* conf, UsuarioProvider* usuarios,
                               const std::function<void(const QString&)>& som) {
  PdvCaixaContexto ctx;
  ctx.caixa = caixa;
  ctx.configuracoes = conf;
  if (usuarios && usuarios->usuarioLogado()) {
    ctx.usuarioId = usuarios->usuarioLogado()->id;
    ctx.usuarioNome = usuarios->usuarioLogado()->nome;
  }
  ctx.tocarSom = som;
  return ctx;
}
}  // namespace

void PdvAcoes::abrirModalFechamentoCompleto() {
  if (!verificar(usuarios_, tela_, QStringLiteral("abrir_fechar_caixa"), QStringLiteral("fechar o caixa"))) return;
  // sales since the last load count in the drawer the dialog shows
  if (caixa_) caixa_->carregarCaixaAberto();
  // Goes to the opening dialog only when the reloaded session is neither open nor in conference.
  // abrirModalAbrirCaixa sends the user here only for a session in conference, so the two methods
  // do not bounce between each other.
  if (!caixa_ || !caixa_->caixaAtual() ||
      !(caixa_->caixaAtual()->isAberto() || caixa_->caixaAtual()->isEmConferencia())) {
    abrirModalAbrirCaixa();
    return;
  }
  auto* d = new PdvFechamentoCaixaDialog(tela_, *caixa_->caixaAtual(),
                                         contextoCaixa(caixa_, configuracoes_, usuarios_, portas_.tocarSom));
  d->setDismissible(false);
  QPointer<PdvAcoes> self(this);
  connect(d, &QDialog::finished, this, [self] {
    if (self) self->foco();
  });
  d->openOver();
}

// The session is reloaded between the right check and the open check, so both that check and the
// dialog work on fresh data. Unlike the summary, a closed till gets only a message here and the
// opening dialog is not started.
void PdvAcoes::abrirModalSuprimento() {
  if (!verificar(usuarios_, tela_, QStringLiteral("sangria_suprimento"),
                 QStringLiteral("realizar suprimento no caixa")))
    return;
  if (caixa_) caixa_->carregarCaixaAberto();
  if (!caixaAbertoId()) {
    avisar(QStringLiteral("Caixa Fechado"),
           QStringLiteral("É necessário abrir o caixa antes de realizar suprimentos."));
    return;
  }
  auto* d = new PdvMovimentoCaixaDialog(tela_, *caixa_->caixaAtual(), PdvMovimentoCaixaDialog::Tipo::suprimento,
                                        contextoCaixa(caixa_, configuracoes_, usuarios_, portas_.tocarSom));
  QPointer<PdvAcoes> self(this);
  connect(d, &QDialog::finished, this, [self] {
    if (self) self->foco();
  });
  d->openOver();
}

// Takes the same steps as abrirModalSuprimento and asks for the same right; only the Tipo and the
// texts differ, so keep the checks of both in step.
void PdvAcoes::abrirModalSangria() {
  if (!verificar(usuarios_, tela_, QStringLiteral("sangria_suprimento"), QStringLiteral("realizar sangria no caixa")))
    return;
  if (caixa_) caixa_->carregarCaixaAberto();
  if (!caixaAbertoId()) {
    avisar(QStringLiteral("Caixa Fechado"), QStringLiteral("É necessário abrir o caixa antes de realizar sangrias."));
    return;
  }
  auto* d = new PdvMovimentoCaixaDialog(tela_, *caixa_->caixaAtual(), PdvMovimentoCaixaDialog::Tipo::sangria,
                                        contextoCaixa(caixa_, configuracoes_, usuarios_, portas_.tocarSom));
  QPointer<PdvAcoes> self(this);
  connect(d, &QDialog::finished, this, [self] {
    if (self) self->foco();
  });
  d->openOver();
}

// Checks the session, then the cart, then lines below cost, and only then opens the checkout. A
// closed till leads to the opening dialog with no follow-up, so the user must ask for the checkout
// again afterwards. An empty cart ends silently.
void PdvAcoes::abrirModalFinalizarVenda() {
  if (!caixaAbertoId()) {
    abrirModalAbrirCaixa();
    return;
  }
  if (carrinho_->linhas().isEmpty()) return;
  QPointer<PdvAcoes> self(this);
  // a line below its cost needs a supervisor's release before the payment is taken
  if (const std::optional<QString> recusa = carrinho_->recusaAbaixoDoCusto()) {
    // With no way to ask for a release, the sale stops here with the cart's own words.
    if (!portas_.liberarAbaixoDoCusto) {
      avisar(QStringLiteral("Venda Abaixo do Custo"), *recusa);
      return;
    }
    portas_.liberarAbaixoDoCusto(*recusa, [self](std::optional<std::pair<QString, QString>> liberacao) {
      if (!self || !liberacao) return;
      self->carrinho_->liberarAbaixoDoCusto(liberacao->first, liberacao->second);
      // The cart is asked again after the release. If no refusal is left, the method restarts from
      // the top, since session and cart may have changed while the supervisor answered. If one
      // remains it stops, which avoids asking for releases in a loop.
      if (!self->carrinho_->recusaAbaixoDoCusto()) self->abrirModalFinalizarVenda();
    });
    return;
  }
  // going back to the sale is not ending it: the customer stays until the sale is recorded
  auto fechou = [self](bool vendaConcluida) {
    if (!self) return;
    if (vendaConcluida)
      self->redefinirClientePadrao();
    else
      self->mostrarClienteDaVenda();
    self->foco();
  };
  if (!portas_.abrirCheckout) {
    showBlurredPopup(tela_, QStringLiteral("A finalização da venda ainda não está disponível neste terminal."),
                     QStringLiteral("Finalizar Venda"), PopupType::info);
    // Ends like a checkout that was left without a sale, so the customer display and the focus are
    // restored on this path too.
    fechou(false);
    return;
  }
  // A missing port gives an empty text or no customer. The text is trimmed, so "  123 " arrives as
  // "123".
  portas_.abrirCheckout(portas_.textoCliente ? portas_.textoCliente().trimmed() : QString(),
                        portas_.clienteSelecionado ? portas_.clienteSelecionado() : std::nullopt, fechou);
}
