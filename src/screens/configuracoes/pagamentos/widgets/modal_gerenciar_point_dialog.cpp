/*
 * Shows what is known of one Mercado Pago terminal and changes its operating mode in two stages: a
 * confirmed request that runs on a worker, then a check once the user says the machine was
 * restarted. The state lives in plain members, and redesenhar turns them into widgets, so a method
 * changes the members first and redraws afterwards. The first stage stores the wanted mode in
 * solicitado_ and raises reinicioPendente_ on success; the second compares against solicitado_ and
 * lowers the flag. A separate query refreshes terminal_, the dialog's working copy, from the
 * provider. Workers get copies of the data, and the members change in the callbacks.
 */
#include "screens/configuracoes/pagamentos/widgets/modal_gerenciar_point_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/date_formatter.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "services/payments/compatibilidade_point_helper.h"
#include "widgets/button/app_button.h"

namespace {

// The object name lets a label be found from outside, and wrapping is on by default because the
// texts are long for a card of limited width.
QLabel* mgpRotulo(const QString& texto, const char* nome, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nome));
  l->setWordWrap(true);
  return l;
}

// An absent value and an empty string count alike as missing, so the rows fall back to their
// substitute text in both cases.
bool mgpPreenchido(const std::optional<QString>& v) { return v && !v->isEmpty(); }

}  // namespace

// The dialog deletes itself when closed, so the returned pointer is good only until then and the
// caller must not delete it.
ModalGerenciarPointDialog* ModalGerenciarPointDialog::show(QWidget* contexto, Opcoes opcoes) {
  auto* d = new ModalGerenciarPointDialog(contexto, std::move(opcoes));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalGerenciarPointDialog::~ModalGerenciarPointDialog() = default;

// op_ is declared before terminal_ and so is initialised first. terminal_ must copy from op_,
// because opcoes has been moved from by then.
ModalGerenciarPointDialog::ModalGerenciarPointDialog(QWidget* contexto, Opcoes opcoes)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true),
      op_(std::move(opcoes)),
      terminal_(op_.terminal) {
  setObjectName(QStringLiteral("gerenciarPointDialog"));
  setCardMaxWidth(580);
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(22, 18, 22, 16);
  redesenhar();
}

// Compares the stored text without regard to case or outer spaces: " pdv " gives PDV. A missing
// mode becomes an empty string and ends as UNDEFINED, like any other text, which makes redesenhar
// show a warning and leave out the change button.
ModoOperacaoTerminal ModalGerenciarPointDialog::modoAtual() const {
  const QString m = terminal_.operatingMode.value_or(QString()).trimmed().toUpper();
  if (m == QLatin1String("PDV")) return ModoOperacaoTerminal::PDV;
  if (m == QLatin1String("STANDALONE")) return ModoOperacaoTerminal::STANDALONE;
  return ModoOperacaoTerminal::UNDEFINED;
}

// Judged from the external identifier and the model together; redesenhar offers the change of mode
// only when this is true.
bool ModalGerenciarPointDialog::compativel() const {
  return CompatibilidadePointHelper::isModeloCompativel(terminal_.terminalIdExterno, terminal_.modelo);
}

QString ModalGerenciarPointDialog::rotuloEtapa(EstadoOperacaoAlteracaoModo e) {
  using E = EstadoOperacaoAlteracaoModo;
  // There is no default case, so a compiler that checks enum switches can point out a step added
  // without its label. The return after the switch covers a value outside the listed ones.
  switch (e) {
    case E::VERIFICANDO: return QStringLiteral("Verificando maquininha e conta proprietária");
    case E::VERIFICANDO_COBRANCAS: return QStringLiteral("Verificando pagamentos pendentes");
    case E::ALTERACAO_SOLICITADA: return QStringLiteral("Solicitando alteração ao Mercado Pago");
    case E::ALTERACAO_ACEITA: return QStringLiteral("Alteração aceita pelo Mercado Pago");
    case E::AGUARDANDO_REINICIALIZACAO: return QStringLiteral("Reinicie a maquininha");
    case E::AGUARDANDO_CONFIRMACAO: return QStringLiteral("Confira o modo de vinculação");
    case E::CONCLUIDA: return QStringLiteral("Operação concluída com sucesso");
    case E::FALHOU: return QStringLiteral("Falha na alteração de modo");
  }
  return QStringLiteral("Processando");
}

// The position shown in "Etapa %1 de 7". The steps run from 1 to 7, so adding one means changing
// the total in redesenhar's texts too. A failure has no position and gives 0.
int ModalGerenciarPointDialog::numeroEtapa(EstadoOperacaoAlteracaoModo e) {
  using E = EstadoOperacaoAlteracaoModo;
  switch (e) {
    case E::VERIFICANDO: return 1;
    case E::VERIFICANDO_COBRANCAS: return 2;
    case E::ALTERACAO_SOLICITADA: return 3;
    case E::ALTERACAO_ACEITA: return 4;
    case E::AGUARDANDO_REINICIALIZACAO: return 5;
    case E::AGUARDANDO_CONFIRMACAO: return 6;
    case E::CONCLUIDA: return 7;
    case E::FALHOU: return 0;
  }
  return 0;
}

void ModalGerenciarPointDialog::iniciarAlteracaoModo(ModoOperacaoTerminal alvo) {
  // Only a change already running is refused here; alterando_ is raised after the user agrees, not
  // when the question opens.
  if (alterando_) return;
  const bool liberar = alvo == ModoOperacaoTerminal::STANDALONE;
  const QString titulo = liberar ? QStringLiteral("Liberar para uso independente?") : QStringLiteral("Integrar ao PDV?");
  const QString texto =
      liberar ? QStringLiteral("A maquininha poderá ser utilizada diretamente no balcão ou na rua, sem receber comandos do "
                               "computador.\n\nAs configurações, histórico e cadastros continuarão preservados.")
              : QStringLiteral("A maquininha passará a receber comandos diretos de vendas iniciadas no Balcora.\n\n"
                               "Certifique-se de que o equipamento esteja com conexão à internet ativa.");
  const QString confirmar = liberar ? QStringLiteral("Sim, liberar") : QStringLiteral("Sim, integrar");
  // The answer, the steps and the result can all arrive after the dialog was closed and deleted.
  // The guarded pointer turns null then, and each of those callbacks tests it before touching a
  // member.
  QPointer<ModalGerenciarPointDialog> self(this);
  auto seguir = [self, alvo](bool sim) {
    // A closed dialog may still exist for a moment while its deletion is pending, hence the
    // visibility test besides the null test.
    if (!sim || !self || !self->isVisible()) return;
    self->alterando_ = true;
    self->erro_.reset();
    // Kept beyond this call, since the check after the restart must know which mode was asked for.
    self->solicitado_ = alvo;
    self->reinicioPendente_ = false;
    // With no step yet, the progress banner reads "Etapa 1 de 7: Processando" until the worker
    // reports its first one.
    self->etapa_.reset();
    self->progresso_.reset();
    self->redesenhar();
    // Copies for the worker, which then never reads members that the UI thread may be changing.
    const PagamentoIntegracaoModel integracao = self->op_.integracao;
    const PagamentoTerminalModel terminal = self->terminal_;
    const PagamentoProvedorContexto ctx = self->op_.contexto;
    // progress comes from the worker: each step is handed to the UI thread
    auto progresso = [self](EstadoOperacaoAlteracaoModo e, const QString& t) {
      // Posted to the application object, which outlives the dialog; the pointer is tested when
      // the step is delivered, not when it is sent.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, e, t] {
            if (!self) return;
            self->etapa_ = e;
            self->progresso_ = t;
            self->etapas_ << std::make_pair(e, t);
            self->redesenhar();
          },
          Qt::QueuedConnection);
    };
    // The result is posted once more to the same object that receives the steps, and Qt delivers
    // queued calls to one receiver in posting order. Without this, a late step could overwrite the
    // FALHOU set by the result.
    runInBackground<ResultadoAlteracaoModo>(
        self,
        [ctx, integracao, alvo, progresso, terminal] {
          return MercadoPagoPaymentService(ctx).executarAlteracaoModoOperacao(integracao, alvo, progresso, terminal);
        },
        [self, alvo](ResultadoAlteracaoModo r, std::exception_ptr erro) {
          // the queued steps land before the result
          QMetaObject::invokeMethod(
              QCoreApplication::instance(),
              [self, alvo, r, erro] {
                if (!self) return;
                self->alterando_ = false;
                // The exception is looked at first, because r carries no meaningful outcome when
                // the worker threw.
                if (erro) {
                  self->etapa_ = EstadoOperacaoAlteracaoModo::FALHOU;
                  self->erro_ = describeException(erro);
                } else if (r.sucesso) {
                  // Success here means the request was accepted, not that the machine already
                  // works in the new mode. The flag opens the restart panel and hides the change
                  // button until the check succeeds.
                  self->reinicioPendente_ = true;
                  // The requested mode is shown at once, before the restart is confirmed, with the
                  // present time as its last query.
                  self->terminal_ = self->terminal_.copyWith({.operatingMode = ModoOperacaoTerminalTexto::nome(alvo),
                                                              .modoUltimaConsulta = QDateTime::currentDateTime()});
                  // Calling an empty std::function throws, so the optional callback is tested
                  // first.
                  if (self->op_.aoRecarregar) self->op_.aoRecarregar();
                } else {
                  self->etapa_ = EstadoOperacaoAlteracaoModo::FALHOU;
                  self->erro_ = r.mensagem;
                }
                self->redesenhar();
              },
              Qt::QueuedConnection);
        });
  };
  // A caller's own question replaces the standard dialog but receives the same continuation, so
  // the change starts only when that is called with true.
  if (op_.perguntar) {
    op_.perguntar(titulo, texto, confirmar, seguir);
    return;
  }
  AppConfirmDialog::show(this, titulo, texto, confirmar, seguir, {}, liberar);
}

void ModalGerenciarPointDialog::confirmarReinicializacao() {
  // Without an earlier agreed change there is no target to compare with, and solicitado_ is
  // dereferenced below. The second test keeps a repeated click from starting another query.
  if (!solicitado_ || consultando_) return;
  consultando_ = true;
  etapa_ = EstadoOperacaoAlteracaoModo::AGUARDANDO_CONFIRMACAO;
  progresso_ = QStringLiteral("Consultando situação remota no Mercado Pago...");
  erro_.reset();
  // Redrawn before the worker starts, so the buttons go disabled and show the waiting text during
  // the query.
  redesenhar();
  const ModoOperacaoTerminal alvo = *solicitado_;
  const PagamentoIntegracaoModel integracao = op_.integracao;
  const PagamentoTerminalModel terminal = terminal_;
  const PagamentoProvedorContexto ctx = op_.contexto;
  runInBackground<ResultadoAlteracaoModo>(
      this,
      [ctx, integracao, alvo, terminal] {
        return MercadoPagoPaymentService(ctx).confirmarReinicializacaoEVerificar(integracao, alvo, terminal);
      },
      [this, alvo](ResultadoAlteracaoModo r, std::exception_ptr erro) {
        consultando_ = false;
        if (!erro && r.sucesso) {
          // Only a confirmed mode closes the restart panel, and the change button can then return.
          reinicioPendente_ = false;
          etapa_ = EstadoOperacaoAlteracaoModo::CONCLUIDA;
          terminal_ = terminal_.copyWith(
              {.operatingMode = ModoOperacaoTerminalTexto::nome(alvo), .modoUltimaConsulta = QDateTime::currentDateTime()});
          AppToast::success(this, QStringLiteral("Modo confirmado com sucesso no Mercado Pago!"));
          if (op_.aoRecarregar) op_.aoRecarregar();
        } else {
          // reinicioPendente_ stays raised on failure, so the panel remains and the user can try
          // again after reading the error.
          erro_ = erro ? describeException(erro) : r.mensagem;
        }
        redesenhar();
      });
}

void ModalGerenciarPointDialog::atualizarSituacaoRemota() {
  // Shares consultando_ with the restart check, so the two queries never overlap.
  if (consultando_) return;
  consultando_ = true;
  erro_.reset();
  redesenhar();
  const PagamentoIntegracaoModel integracao = op_.integracao;
  const QString device = terminal_.terminalIdExterno;
  const PagamentoProvedorContexto ctx = op_.contexto;
  runInBackground<std::optional<PagamentoTerminalModel>>(
      this, [ctx, integracao, device] { return MercadoPagoPaymentService(ctx).consultarTerminalRemoto(integracao, device); },
      [this](std::optional<PagamentoTerminalModel> remoto, std::exception_ptr erro) {
        consultando_ = false;
        // Three outcomes: the call failed, the account answered but does not list this terminal,
        // or the terminal was found. The first two leave terminal_ as it was.
        if (erro) {
          erro_ = QStringLiteral("Erro ao consultar Mercado Pago: ") + describeException(erro);
        } else if (!remoto) {
          erro_ = QStringLiteral("Maquininha não encontrada na conta Mercado Pago conectada.");
        } else {
          const QDateTime agora = QDateTime::currentDateTime();
          PagamentoTerminalModel t = terminal_;
          // The mode is taken as reported, even when absent, in which case modoAtual gives
          // UNDEFINED. Store and register are replaced only when the answer brings them, so a
          // sparse answer does not erase known ones.
          t.operatingMode = remoto->operatingMode;
          if (remoto->storeId) t.storeId = remoto->storeId;
          if (remoto->posId) t.posId = remoto->posId;
          t.modoUltimaConsulta = agora;
          t.ultimaVerificacao = agora;
          terminal_ = t;
          AppToast::success(this, QStringLiteral("Situação da maquininha atualizada com o Mercado Pago."));
          if (op_.aoRecarregar) op_.aoRecarregar();
        }
        redesenhar();
      });
}

// Rebuilds the whole body from the members instead of updating single widgets, so every change of
// state that should be seen must end with a call to this.
void ModalGerenciarPointDialog::redesenhar() {
  if (corpo_) {
    raiz_->removeWidget(corpo_);
    corpo_->hide();
    // The call may come from a click on a button inside this very body, and deleting it at once
    // would destroy the sender while its signal is still running. Removing and hiding it first
    // keeps the old body from showing beside the new one.
    corpo_->deleteLater();
  }
  corpo_ = new QWidget(card());
  auto* v = new QVBoxLayout(corpo_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  const PagamentoTerminalModel& t = terminal_;
  auto* cab = new QHBoxLayout();
  auto* tit = new QVBoxLayout();
  auto* titulo = mgpRotulo(mgpPreenchido(t.modelo) ? *t.modelo : QStringLiteral("Mercado Pago Point"), "pointTitulo", corpo_);
  titulo->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
  tit->addWidget(titulo);
  tit->addWidget(mgpRotulo(QStringLiteral("Gerenciamento de modo de operação da maquininha"), "pointSubtitulo", corpo_));
  cab->addLayout(tit, 1);
  auto* fechar = AppButton::secondary(QStringLiteral("✕"), [this] { close(); }, corpo_);
  fechar->setObjectName(QStringLiteral("pointFechar"));
  // Closing by this button is blocked while a change runs, as the dialog would miss its result.
  fechar->setEnabled(!alterando_);
  cab->addWidget(fechar);
  v->addLayout(cab);

  const ModoOperacaoTerminal modo = modoAtual();
  auto* info = new QFrame(corpo_);
  info->setStyleSheet(QStringLiteral("QFrame{background:#fafafa;border-radius:6px;}"));
  auto* il = new QVBoxLayout(info);
  auto linha = [&](const QString& rot, const QString& val, const char* nome, const QString& estilo = {}) {
    auto* h = new QHBoxLayout();
    h->addWidget(mgpRotulo(rot, "pointInfoRotulo", info));
    h->addStretch(1);
    auto* l = mgpRotulo(val, nome, info);
    // Undoes the wrapping set by mgpRotulo, so that the value stays on one line at the right edge.
    l->setWordWrap(false);
    if (!estilo.isEmpty()) l->setStyleSheet(estilo);
    h->addWidget(l);
    il->addLayout(h);
  };
  linha(QStringLiteral("Identificação"), t.terminalIdExterno, "pointIdentificacao");
  linha(QStringLiteral("Número de série"),
        mgpPreenchido(t.serialNumber) ? *t.serialNumber : QStringLiteral("Não disponível no identificador"), "pointSerie");
  // The terminal's own store comes first, then the integration's, then the account's default. With
  // an empty storeId and an mpStoreId of "123", the row shows "123".
  linha(QStringLiteral("Loja"),
        mgpPreenchido(t.storeId)                    ? *t.storeId
        : mgpPreenchido(op_.integracao.mpStoreId) ? *op_.integracao.mpStoreId
                                                    : QStringLiteral("Padrão da conta"),
        "pointLoja");
  linha(QStringLiteral("Caixa"),
        mgpPreenchido(t.posId) ? *t.posId : t.caixaPadraoId ? *t.caixaPadraoId : QStringLiteral("Não associado a caixa"),
        "pointCaixa");
  linha(QStringLiteral("Modo"),
        modo == ModoOperacaoTerminal::PDV          ? QStringLiteral("Integrada ao Balcora")
        : modo == ModoOperacaoTerminal::STANDALONE ? QStringLiteral("Uso independente")
                                                   : QStringLiteral("Situação não reconhecida"),
        "pointModo",
        modo == ModoOperacaoTerminal::PDV          ? QStringLiteral("color:white;background:#2e7d32;padding:2px 6px;border-radius:4px;")
        : modo == ModoOperacaoTerminal::STANDALONE ? QStringLiteral("color:white;background:#ef6c00;padding:2px 6px;border-radius:4px;")
                                                   : QStringLiteral("color:white;background:#757575;padding:2px 6px;border-radius:4px;"));
  // The time of the last mode query is preferred; the general check time serves only when the mode
  // was never queried.
  const std::optional<QDateTime> visto = t.modoUltimaConsulta ? t.modoUltimaConsulta : t.ultimaVerificacao;
  linha(QStringLiteral("Última verificação"),
        visto ? DateFormatter::formatDateTime(visto->toLocalTime()) : QStringLiteral("Ainda não consultado remotamente"),
        "pointUltimaVerificacao");
  v->addWidget(info);

  auto banner = [&](const QString& texto, const char* nome, const QString& estilo) {
    auto* b = mgpRotulo(texto, nome, corpo_);
    b->setStyleSheet(estilo);
    v->addWidget(b);
  };
  const QString estiloErro = QStringLiteral("background:#ffebee;color:#c62828;padding:8px;border-radius:6px;");
  const bool compat = compativel();
  // The banners are independent and stack in this order, so an incompatible machine with an
  // unknown mode shows both.
  if (!compat)
    banner(QStringLiteral("Esta maquininha não permite alterar o modo pelo Balcora. Consulte as configurações do equipamento ou "
                          "o Mercado Pago."),
           "pointIncompativel", estiloErro);
  if (modo == ModoOperacaoTerminal::UNDEFINED)
    banner(QStringLiteral("Situação não reconhecida. Clique em \"Atualizar situação\" para consultar o Mercado Pago."),
           "pointIndefinido", QStringLiteral("background:#fff8e1;color:#ef6c00;padding:8px;border-radius:6px;"));
  if (erro_) banner(*erro_, "pointErro", estiloErro);
  if (alterando_) {
    // For VERIFICANDO_COBRANCAS this gives "Etapa 2 de 7: Verificando pagamentos pendentes", with
    // the worker's own text on the next line if there is one.
    const QString linhaEtapa = etapa_ ? QStringLiteral("Etapa %1 de 7: %2").arg(numeroEtapa(*etapa_)).arg(rotuloEtapa(*etapa_))
                                      : QStringLiteral("Etapa 1 de 7: Processando");
    banner(linhaEtapa + (progresso_ ? QStringLiteral("\n") + *progresso_ : QString()), "pointProgresso",
           QStringLiteral("background:#e3f2fd;color:#0d47a1;padding:8px;border-radius:6px;"));
  }
  if (reinicioPendente_) {
    auto* p = new QFrame(corpo_);
    p->setObjectName(QStringLiteral("pointReinicio"));
    p->setStyleSheet(QStringLiteral("QFrame{background:#e8f5e9;border-radius:6px;}"));
    auto* pl = new QVBoxLayout(p);
    pl->addWidget(mgpRotulo(QStringLiteral("Alteração aceita! Reinicie a maquininha"), "pointReinicioTitulo", p));
    pl->addWidget(mgpRotulo(QStringLiteral("1. Desligue e ligue novamente a maquininha Mercado Pago Point.\n"
                                           "2. Aguarde o sistema da máquina carregar a nova tela inicial.\n"
                                           "3. Confira se o modo de vinculação no visor condiz com a nova configuração."),
                            "pointReinicioPassos", p));
    auto* b = AppButton::primary(consultando_ ? QStringLiteral("Consultando Mercado Pago...")
                                              : QStringLiteral("Já reiniciei — Verificar novamente"),
                                 [this] { confirmarReinicializacao(); }, p);
    b->setObjectName(QStringLiteral("pointConfirmar"));
    b->setEnabled(!consultando_);
    pl->addWidget(b);
    pl->addWidget(mgpRotulo(QStringLiteral("A verificação consulta a API oficial e registra sua confirmação manual."),
                            "pointReinicioNota", p));
    v->addWidget(p);
  }
  auto* acoes = new QHBoxLayout();
  auto* atualizar = AppButton::secondary(consultando_ ? QStringLiteral("Verificando...") : QStringLiteral("Atualizar situação"),
                                         [this] { atualizarSituacaoRemota(); }, corpo_);
  atualizar->setObjectName(QStringLiteral("pointAtualizar"));
  atualizar->setEnabled(!alterando_ && !consultando_);
  acoes->addWidget(atualizar);
  acoes->addStretch(1);
  // The change is offered only when the model allows it, the present mode is known, since the
  // target is its opposite, and no earlier change awaits its restart.
  if (compat && modo != ModoOperacaoTerminal::UNDEFINED && !reinicioPendente_) {
    const bool pdv = modo == ModoOperacaoTerminal::PDV;
    auto* b = AppButton::primary(pdv ? QStringLiteral("Liberar para uso independente") : QStringLiteral("Integrar ao PDV"),
                                 [this, pdv] {
                                   iniciarAlteracaoModo(pdv ? ModoOperacaoTerminal::STANDALONE : ModoOperacaoTerminal::PDV);
                                 },
                                 corpo_);
    b->setObjectName(QStringLiteral("pointAlterarModo"));
    b->setEnabled(!alterando_);
    acoes->addWidget(b);
  }
  v->addLayout(acoes);
  raiz_->addWidget(corpo_);
}
