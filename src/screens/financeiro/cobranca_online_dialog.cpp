#include "screens/financeiro/cobranca_online_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/payment_provider_links.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"

namespace {

QLabel* codRotulo(const QString& t, const QString& estilo) {
  auto* l = new QLabel(t);
  l->setStyleSheet(estilo);
  l->setWordWrap(true);
  return l;
}

QFrame* codCaixa(const QString& icone, const QString& texto, const QString& cor, const QString& fundo,
                 const QString& nome) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:8px;}").arg(nome, fundo, cor));
  auto* h = new QHBoxLayout(f);
  h->setContentsMargins(12, 10, 12, 10);
  auto* ic = new QLabel(MaterialIcons::glyph(icone));
  ic->setFont(MaterialIcons::font(18));
  ic->setStyleSheet(QStringLiteral("color:%1;border:none;").arg(cor));
  h->addWidget(ic, 0, Qt::AlignTop);
  auto* t = codRotulo(texto, QStringLiteral("color:%1;border:none;").arg(cor));
  t->setTextInteractionFlags(Qt::TextSelectableByMouse);
  h->addWidget(t, 1);
  return f;
}

std::optional<QString> codPrimeiro(std::initializer_list<const std::optional<QString>*> fontes) {
  for (const std::optional<QString>* f : fontes)
    if (*f) return **f;
  return std::nullopt;
}

}  // namespace

void abrirEnderecoOuCopiar(QWidget* contexto, const QString& endereco) {
  PaymentProviderLinks::abrirUrlOuCopiar(contexto, endereco);
}

ModalCobrancaOnlineDialog* ModalCobrancaOnlineDialog::show(QWidget* contexto, const ContaReceberModel& conta,
                                                           std::function<void()> onAtualizado, CobrancaOnline* hub) {
  auto* d = new ModalCobrancaOnlineDialog(contexto, conta, std::move(onAtualizado),
                                          hub ? *hub : CobrancaHubService::instance());
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalCobrancaOnlineDialog::ModalCobrancaOnlineDialog(QWidget* contexto, ContaReceberModel conta,
                                                     std::function<void()> onAtualizado, CobrancaOnline& hub)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true),
      conta_(std::move(conta)),
      onAtualizado_(std::move(onAtualizado)),
      hub_(hub) {
  setObjectName(QStringLiteral("cobrancaOnlineDialog"));
  setCardMaxWidth(640);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 18);
  v->setSpacing(12);
  auto* topo = new QHBoxLayout;
  auto* textos = new QVBoxLayout;
  // the title named by its document as the lists show it; its id only when it has none
  const QString documento = conta_.documentoNumero.value_or(QString()).trimmed();
  textos->addWidget(codRotulo(QStringLiteral("Cobrança Online — ") +
                                  (documento.isEmpty() ? QStringLiteral("Título #") + conta_.id.left(8) : documento),
                              QStringLiteral("font-size:18px;font-weight:700;color:#0F172A;")));
  textos->addWidget(codRotulo(
      conta_.descricao + QStringLiteral(" • Saldo: ") + CurrencyFormatter::formatCentavos(conta_.saldoCentavos()),
      QStringLiteral("color:#64748B;")));
  topo->addLayout(textos, 1);
  QPointer<ModalCobrancaOnlineDialog> self(this);
  auto* fechar = AppButton::ghost(QStringLiteral("close"), {}, [self] {
    if (self) self->reject();
  });
  fechar->setToolTip(QStringLiteral("Fechar"));
  topo->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(topo);
  auto* divisor = new QFrame;
  divisor->setFrameShape(QFrame::HLine);
  divisor->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  v->addWidget(divisor);
  conteudo_ = new QWidget;
  corpo_ = new QVBoxLayout(conteudo_);
  corpo_->setContentsMargins(0, 0, 0, 0);
  corpo_->setSpacing(12);
  v->addWidget(conteudo_);
  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  rodape->addWidget(AppButton::ghost({}, QStringLiteral("Fechar"), [self] {
    if (self) self->reject();
  }));
  v->addLayout(rodape);
  // while another request of the title is out the window reads its charge again until it lands
  releitura_ = new QTimer(this);
  releitura_->setInterval(kReleituraMs);
  connect(releitura_, &QTimer::timeout, this, &ModalCobrancaOnlineDialog::reler);
  // closed, the list reads again what the window may have seen change (here or on another terminal)
  connect(this, &QDialog::finished, this, [self] {
    if (self && self->onAtualizado_) self->onAtualizado_();
  });
  carregarExistente();
  redesenhar();
}

void ModalCobrancaOnlineDialog::carregarExistente() {
  try {
    if (auto t = hub_.ultimaCobranca(conta_.id)) transacao_ = *t;
  } catch (const std::exception&) {
    // a failed read leaves the dialog as it was
  }
  lerEmissao();
}

void ModalCobrancaOnlineDialog::lerEmissao() {
  try {
    emEmissao_ = hub_.emissaoEmCurso(conta_.id);
  } catch (const std::exception&) {
    // as it was: a claim read before stays until a read says otherwise
  }
}

void ModalCobrancaOnlineDialog::reler() {
  if (processando_ || !isVisible()) return;
  carregarExistente();
  if (emEmissao_) return;
  // the request out has landed (or was given back): what the database holds now, the refusal gone
  erro_.reset();
  if (onAtualizado_) onAtualizado_();
  redesenhar();
}

template <typename R>
void ModalCobrancaOnlineDialog::aoGateway(std::function<R()> chamada, std::function<void(const R&)> concluir,
                                          std::function<void(const QString&)> falhar) {
  processando_ = true;
  erro_.reset();
  sucesso_.reset();
  redesenhar();
  QPointer<ModalCobrancaOnlineDialog> self(this);
  const std::function<void()> aoMudar = onAtualizado_;
  // the hub records the outcome whatever becomes of the dialog; a closed one takes nothing, the list
  // reads what was recorded
  runInBackground<R>(QCoreApplication::instance(), std::move(chamada),
                     [self, concluir, falhar, aoMudar](R resultado, std::exception_ptr falha) {
                       if (!self || !self->isVisible()) {
                         if (aoMudar) aoMudar();
                         return;
                       }
                       self->processando_ = false;
                       if (falha) {
                         try {
                           std::rethrow_exception(falha);
                         } catch (const std::exception& e) {
                           falhar(AppException::mensagemDe(e));
                         } catch (...) {
                           falhar(QStringLiteral("falha inesperada."));
                         }
                       } else {
                         concluir(resultado);
                       }
                       if (!self) return;
                       // a refusal because another request is out is followed until that one lands
                       self->lerEmissao();
                       self->redesenhar();
                     });
}

void ModalCobrancaOnlineDialog::gerar(
    CobrancaTransacaoModel (CobrancaOnline::*operacao)(const ContaReceberModel&, std::optional<CobrancaProvedor>),
    const QString& sucesso, const QString& prefixoErro) {
  if (processando_) return;
  // judged on what the database holds now, not on what the window read when it opened
  carregarExistente();
  if (const auto motivo = impedimentoDeNovaCobranca()) {
    erro_ = prefixoErro + *motivo;
    sucesso_.reset();
    redesenhar();
    return;
  }
  CobrancaOnline* hub = &hub_;
  const ContaReceberModel conta = conta_;
  const std::optional<CobrancaProvedor> provedor = provedor_;
  aoGateway<CobrancaTransacaoModel>([hub, operacao, conta, provedor] { return (hub->*operacao)(conta, provedor); },
                                    [this, sucesso](const CobrancaTransacaoModel& t) {
                                      // shown as read back from the database
                                      transacao_.reset();
                                      carregarExistente();
                                      if (transacao_ && transacao_->id == t.id)
                                        sucesso_ = sucesso.arg(CobrancaNomes::nome(transacao_->provedor));
                                      else
                                        erro_ = QStringLiteral(
                                            "A cobrança foi emitida, mas não foi encontrada gravada nesta conta. "
                                            "Consulte a cobrança antes de emitir outra.");
                                      if (onAtualizado_) onAtualizado_();
                                    },
                                    [this, prefixoErro](const QString& e) { erro_ = prefixoErro + e; });
}

std::optional<QString> ModalCobrancaOnlineDialog::impedimentoDeNovaCobranca() const {
  if (emEmissao_) return emEmissao_;
  if (!transacao_) return std::nullopt;
  const CobrancaTransacaoModel& t = *transacao_;
  const QString qual = CobrancaNomes::nome(t.metodo) + QStringLiteral(" via ") + CobrancaNomes::nome(t.provedor);
  // paid short: once its part is settled (as the list read it) the rest may be charged; the hub decides
  if (t.pagaAMenor() && !conta_.isCancelado() && !conta_.isRecebido()) {
    const auto& menor = conta_.cobrancaPagaAMenor;
    if (menor && menor->baixada && menor->cobrancaId == t.gatewayPaymentId.value_or(t.id)) return std::nullopt;
    return t.recusaPorPagaAMenor(t.atoCobrarORestante());
  }
  if (t.status == CobrancaStatus::PAGO && !conta_.isCancelado() && !conta_.isRecebido())
    return QStringLiteral(
               "Esta conta já foi paga pela cobrança %1 (%2). Dê a baixa da conta; outra cobrança só "
               "depois disso.")
        .arg(qual, CurrencyFormatter::formatCentavos(t.valorCentavos));
  if (t.status == CobrancaStatus::PENDENTE || t.status == CobrancaStatus::VENCIDO)
    return QStringLiteral("Esta conta já tem uma cobrança %1 que ainda pode ser paga. Cancele-a antes de emitir outra.")
        .arg(qual);
  return std::nullopt;
}

void ModalCobrancaOnlineDialog::gerarPix() {
  gerar(&CobrancaOnline::gerarPix, QStringLiteral("Cobrança PIX gerada com sucesso via %1!"),
        QStringLiteral("Erro ao gerar PIX: "));
}

void ModalCobrancaOnlineDialog::gerarBoleto() {
  gerar(&CobrancaOnline::gerarBoleto, QStringLiteral("Boleto registrado gerado com sucesso via %1!"),
        QStringLiteral("Erro ao gerar boleto: "));
}

void ModalCobrancaOnlineDialog::gerarLink() {
  gerar(&CobrancaOnline::gerarLinkPagamento, QStringLiteral("Link de pagamento seguro gerado via %1!"),
        QStringLiteral("Erro ao gerar link: "));
}

void ModalCobrancaOnlineDialog::consultarStatus() {
  if (!transacao_ || processando_) return;
  CobrancaOnline* hub = &hub_;
  const CobrancaTransacaoModel atual = *transacao_;
  aoGateway<CobrancaTransacaoModel>(
      [hub, atual] { return hub->consultarStatus(atual); },
      [this](const CobrancaTransacaoModel& t) {
        transacao_ = t;
        sucesso_ = QStringLiteral("Status atualizado no gateway: ") + CobrancaNomes::nome(t.status);
        if (onAtualizado_) onAtualizado_();
      },
      [this](const QString& e) { erro_ = QStringLiteral("Erro ao consultar status no gateway: ") + e; });
}

void ModalCobrancaOnlineDialog::cancelarCobranca() {
  if (!transacao_ || processando_) return;
  QPointer<ModalCobrancaOnlineDialog> self(this);
  AppConfirmDialog::show(
      this, QStringLiteral("Cancelar Cobrança Online"),
      QStringLiteral("Deseja cancelar esta cobrança diretamente no gateway financeiro?\nO boleto ou QR Code será "
                     "invalidado para o pagador."),
      QStringLiteral("Confirmar Cancelamento"),
      [self](bool sim) {
        if (self && sim) self->executarCancelamento();
      },
      {}, true);
}

void ModalCobrancaOnlineDialog::executarCancelamento() {
  if (!transacao_ || processando_) return;
  CobrancaOnline* hub = &hub_;
  const CobrancaTransacaoModel atual = *transacao_;
  aoGateway<bool>([hub, atual] { return hub->cancelarCobranca(atual); },
                  [this](const bool& ok) {
                    if (ok) {
                      sucesso_ = QStringLiteral("Cobrança cancelada com sucesso no gateway!");
                      carregarExistente();
                      if (onAtualizado_) onAtualizado_();
                    } else {
                      erro_ = QStringLiteral("Não foi possível cancelar a cobrança no gateway.");
                    }
                  },
                  [this](const QString& e) { erro_ = QStringLiteral("Erro ao cancelar cobrança: ") + e; });
}

void ModalCobrancaOnlineDialog::redesenhar() {
  while (QLayoutItem* item = corpo_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (erro_)
    corpo_->addWidget(codCaixa(QStringLiteral("error"), *erro_, QStringLiteral("#B91C1C"), QStringLiteral("#FEF2F2"),
                               QStringLiteral("caixaErroCobranca")));
  if (sucesso_)
    corpo_->addWidget(codCaixa(QStringLiteral("check_circle"), *sucesso_, QStringLiteral("#15803D"),
                               QStringLiteral("#F0FDF4"), QStringLiteral("caixaSucessoCobranca")));
  if (emEmissao_ && !processando_) {
    if (!releitura_->isActive()) releitura_->start();
  } else {
    releitura_->stop();
  }
  if (processando_) {
    auto* l = codRotulo(QStringLiteral("Comunicando com o gateway bancário..."), QStringLiteral("color:#64748B;"));
    l->setAlignment(Qt::AlignCenter);
    corpo_->addWidget(l);
    return;
  }
  // another request of the title is out (this window's before it was reopened, or another terminal's)
  if (emEmissao_) {
    corpo_->addWidget(codCaixa(QStringLiteral("hourglass_top"), *emEmissao_, QStringLiteral("#B45309"),
                               QStringLiteral("#FFFBEB"), QStringLiteral("caixaEmissaoEmCurso")));
    return;
  }
  QPointer<ModalCobrancaOnlineDialog> self(this);
  // a charge read paid, or one still payable: no second one may be paid on top of it
  const std::optional<QString> impedimento = impedimentoDeNovaCobranca();
  const bool paga = transacao_ && transacao_->status == CobrancaStatus::PAGO && impedimento;
  if (paga)
    corpo_->addWidget(codCaixa(QStringLiteral("task_alt"), *impedimento, QStringLiteral("#15803D"),
                               QStringLiteral("#F0FDF4"), QStringLiteral("caixaCobrancaPaga")));
  // why no charge may be issued, as text beside the buttons it holds back (not a tooltip alone)
  else if (impedimento)
    corpo_->addWidget(codCaixa(QStringLiteral("info"), *impedimento, QStringLiteral("#1D4ED8"),
                               QStringLiteral("#EFF6FF"), QStringLiteral("caixaImpedimentoCobranca")));
  // what the last read found amiss (paid after its cancellation, another amount) is the user's to settle
  if (transacao_ && transacao_->mensagemErro && !transacao_->mensagemErro->trimmed().isEmpty())
    corpo_->addWidget(codCaixa(QStringLiteral("warning"), *transacao_->mensagemErro, QStringLiteral("#B45309"),
                               QStringLiteral("#FFFBEB"), QStringLiteral("caixaAvisoCobranca")));
  auto* cap = codRotulo(QStringLiteral("Emitir Nova Cobrança:"), QStringLiteral("font-weight:700;color:#0F172A;"));
  AppDropdown::Options po;
  po.hint = QStringLiteral("Provedor Padrão");
  // -1: no gateway, the hub picks one
  po.items = {{-1, QStringLiteral("Automático (Padrão)"), {}},
              {static_cast<int>(CobrancaProvedor::ASAAS), QStringLiteral("Asaas"), {}},
              {static_cast<int>(CobrancaProvedor::MERCADO_PAGO), QStringLiteral("Mercado Pago"), {}},
              {static_cast<int>(CobrancaProvedor::EFI_BANK), QStringLiteral("Efí Bank"), {}},
              {static_cast<int>(CobrancaProvedor::PAGARME), QStringLiteral("Pagar.me"), {}}};
  po.value = provedor_ ? static_cast<int>(*provedor_) : -1;
  po.onChanged = [self](const QVariant& v) {
    if (self)
      self->provedor_ = v.isValid() && v.toInt() >= 0
                            ? std::optional<CobrancaProvedor>(static_cast<CobrancaProvedor>(v.toInt()))
                            : std::nullopt;
  };
  auto* caixaProv = new QWidget;
  auto* lp = new QHBoxLayout(caixaProv);
  lp->setContentsMargins(0, 0, 0, 0);
  lp->addWidget(cap, 1);
  auto* prov = new AppDropdown(po);
  prov->setMinimumWidth(220);
  lp->addWidget(prov);
  corpo_->addWidget(caixaProv);
  auto* botoes = new QWidget;
  auto* bh = new QHBoxLayout(botoes);
  bh->setContentsMargins(0, 0, 0, 0);
  auto botao = [self, &impedimento](const QString& rotulo, const QString& icone,
                                    void (ModalCobrancaOnlineDialog::*acao)()) {
    auto* b = AppButton::secondary(rotulo, [self, acao] {
      if (self) (self->*acao)();
    });
    b->setIconName(icone);
    b->setActionEnabled(!impedimento);
    return b;
  };
  bh->addWidget(botao(QStringLiteral("PIX Dinâmico"), QStringLiteral("pix"), &ModalCobrancaOnlineDialog::gerarPix), 1);
  bh->addWidget(botao(QStringLiteral("Boleto Registrado"), QStringLiteral("receipt_long"),
                      &ModalCobrancaOnlineDialog::gerarBoleto),
                1);
  bh->addWidget(
      botao(QStringLiteral("Link de Checkout"), QStringLiteral("link"), &ModalCobrancaOnlineDialog::gerarLink), 1);
  corpo_->addWidget(botoes);

  const CobrancaTransacaoModel* t = transacao_ ? &*transacao_ : nullptr;
  if (t) {
    auto* st = new QFrame;
    st->setObjectName(QStringLiteral("statusCobranca"));
    st->setStyleSheet(
        QStringLiteral("#statusCobranca{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
    auto* sh = new QHBoxLayout(st);
    auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("cloud")));
    ic->setFont(MaterialIcons::font(18));
    sh->addWidget(ic);
    sh->addWidget(codRotulo(QStringLiteral("Gateway: ") + CobrancaNomes::nome(t->provedor) +
                                QStringLiteral(" • Status: ") + CobrancaNomes::nome(t->status) +
                                QStringLiteral(" • ID: ") + t->gatewayPaymentId.value_or(QStringLiteral("-")),
                            QStringLiteral("color:#334155;border:none;")),
                  1);
    auto* verificar = AppButton::ghost(QStringLiteral("refresh"), QStringLiteral("Verificar"), [self] {
      if (self) self->consultarStatus();
    });
    sh->addWidget(verificar);
    if (t->status == CobrancaStatus::PENDENTE) {
      auto* cancelar = AppButton::ghost({}, QStringLiteral("Cancelar"), [self] {
        if (self) self->cancelarCobranca();
      });
      cancelar->setForegroundColor(QColor(0xDC, 0x26, 0x26));
      sh->addWidget(cancelar);
    }
    corpo_->addWidget(st);
  }
  if (paga) return;  // nothing left to pay: its codes are not shown
  const std::optional<QString> nada;
  const std::optional<QString>& tPdf = t ? t->boletoPdfUrl : nada;
  const std::optional<QString>& tBol = t ? t->boletoUrl : nada;
  const std::optional<QString>& tLinha = t ? t->boletoLinhaDigitavel : nada;
  const std::optional<QString>& tPix = t ? t->pixCopiaCola : nada;
  const std::optional<QString>& tLink = t ? t->linkPagamentoUrl : nada;
  const std::optional<QString> boleto = codPrimeiro({&tPdf, &tBol, &conta_.boletoUrl});
  const std::optional<QString> linhaDig = codPrimeiro({&tLinha, &conta_.boletoLinhaDigitavel});
  const std::optional<QString> pix = codPrimeiro({&tPix, &conta_.pixQrcode});
  const std::optional<QString> link = codPrimeiro({&tLink, &conta_.linkPagamento});
  auto copiar = [self](const QString& texto, const QString& rotulo) {
    QGuiApplication::clipboard()->setText(texto);
    if (self) AppToast::info(self, rotulo + QStringLiteral(" copiado para a área de transferência!"));
  };
  if (pix) {
    corpo_->addWidget(codRotulo(QStringLiteral("PIX Copia e Cola:"), QStringLiteral("font-weight:700;color:#0F172A;")));
    auto* caixa = new QWidget;
    auto* ch = new QHBoxLayout(caixa);
    ch->setContentsMargins(0, 0, 0, 0);
    auto* codigo = new QLabel(QFontMetrics(font()).elidedText(*pix, Qt::ElideRight, 2 * 480));
    codigo->setWordWrap(true);
    codigo->setMaximumHeight(40);
    codigo->setStyleSheet(QStringLiteral("font-family:monospace;color:#334155;background:#F1F5F9;padding:6px;"));
    ch->addWidget(codigo, 1);
    const QString texto = *pix;
    auto* cp = AppButton::ghost(QStringLiteral("content_copy"), {},
                                [copiar, texto] { copiar(texto, QStringLiteral("Código PIX")); });
    cp->setToolTip(QStringLiteral("Copiar Código PIX"));
    ch->addWidget(cp);
    corpo_->addWidget(caixa);
  }
  if (boleto) {
    corpo_->addWidget(codRotulo(QStringLiteral("Boleto Bancário:"), QStringLiteral("font-weight:700;color:#0F172A;")));
    auto* caixa = new QWidget;
    auto* ch = new QHBoxLayout(caixa);
    ch->setContentsMargins(0, 0, 0, 0);
    const QString end = *boleto;
    ch->addWidget(AppButton::primary(QStringLiteral("Visualizar Boleto PDF"), [self, end] {
      if (self && !end.isEmpty()) abrirEnderecoOuCopiar(self, end);
    }));
    if (linhaDig && !linhaDig->isEmpty()) {
      const QString l = *linhaDig;
      ch->addWidget(AppButton::secondary(QStringLiteral("Copiar Linha Digitável"),
                                         [copiar, l] { copiar(l, QStringLiteral("Linha Digitável")); }));
    }
    ch->addStretch(1);
    corpo_->addWidget(caixa);
  }
  if (link) {
    corpo_->addWidget(
        codRotulo(QStringLiteral("Link de Pagamento Seguro:"), QStringLiteral("font-weight:700;color:#0F172A;")));
    auto* caixa = new QWidget;
    auto* ch = new QHBoxLayout(caixa);
    ch->setContentsMargins(0, 0, 0, 0);
    const QString l = *link;
    ch->addWidget(AppButton::secondary(QStringLiteral("Copiar Link"),
                                       [copiar, l] { copiar(l, QStringLiteral("Link de Pagamento")); }));
    ch->addWidget(AppButton::primary(QStringLiteral("Abrir Checkout"), [self, l] {
      if (self && !l.isEmpty()) abrirEnderecoOuCopiar(self, l);
    }));
    ch->addStretch(1);
    corpo_->addWidget(caixa);
  }
}

ModalSucessoCobrancaDialog* ModalSucessoCobrancaDialog::exibir(QWidget* contexto, const ContaReceberModel& conta,
                                                               const CobrancaTransacaoModel& cobranca) {
  auto* d = new ModalSucessoCobrancaDialog(contexto, conta, cobranca);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalSucessoCobrancaDialog::ModalSucessoCobrancaDialog(QWidget* contexto, const ContaReceberModel& conta,
                                                       const CobrancaTransacaoModel& c)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.45, false) {
  setObjectName(QStringLiteral("sucessoCobrancaDialog"));
  setCardMaxWidth(480);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 18);
  v->setSpacing(12);
  v->addWidget(codRotulo(QStringLiteral("✔ Título Salvo & Cobrança Emitida!"),
                         QStringLiteral("font-size:18px;font-weight:700;color:#15803D;")));
  v->addWidget(
      codRotulo(QStringLiteral("Gateway: %1 (%2)").arg(CobrancaNomes::nome(c.provedor), CobrancaNomes::nome(c.metodo)),
                QStringLiteral("color:#64748B;")));
  v->addWidget(codCaixa(QStringLiteral("receipt"),
                        conta.descricao + QStringLiteral(" — ") +
                            CurrencyFormatter::formatCentavos(conta.valorCentavos) + QStringLiteral("\nCliente: ") +
                            conta.clienteNome.value_or(QStringLiteral("Consumidor Final")) +
                            QStringLiteral(" • Venc: ") + DateFormatter::formatDate(conta.dataVencimento),
                        QStringLiteral("#15803D"), QStringLiteral("#F0FDF4"), QStringLiteral("resumoCobranca")));
  QPointer<ModalSucessoCobrancaDialog> self(this);
  if (c.boletoLinhaDigitavel && !c.boletoLinhaDigitavel->isEmpty()) {
    v->addWidget(codRotulo(QStringLiteral("Código de Barras / Linha Digitável:"), QStringLiteral("font-weight:700;")));
    auto* h = new QHBoxLayout;
    auto* l = codRotulo(*c.boletoLinhaDigitavel, QStringLiteral("font-family:monospace;"));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(l, 1);
    const QString texto = *c.boletoLinhaDigitavel;
    auto* b = AppButton::ghost(QStringLiteral("content_copy"), {}, [self, texto] {
      QGuiApplication::clipboard()->setText(texto);
      if (self) AppToast::success(self, QStringLiteral("Linha digitável copiada!"));
    });
    b->setToolTip(QStringLiteral("Copiar Linha Digitável"));
    h->addWidget(b);
    v->addLayout(h);
  }
  const QString pix = c.pixCopiaCola.value_or(c.pixQrcode.value_or(QString()));
  if (!pix.isEmpty()) {
    v->addWidget(codRotulo(QStringLiteral("Chave PIX Copia e Cola:"), QStringLiteral("font-weight:700;")));
    auto* h = new QHBoxLayout;
    auto* l = new QLabel(QFontMetrics(font()).elidedText(pix, Qt::ElideRight, 2 * 380));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-family:monospace;"));
    h->addWidget(l, 1);
    auto* b = AppButton::ghost(QStringLiteral("content_copy"), {}, [self, pix] {
      QGuiApplication::clipboard()->setText(pix);
      if (self) AppToast::success(self, QStringLiteral("Código PIX copiado!"));
    });
    b->setToolTip(QStringLiteral("Copiar Código PIX"));
    h->addWidget(b);
    v->addLayout(h);
  }
  const QString end = c.boletoPdfUrl.value_or(c.boletoUrl.value_or(c.linkPagamentoUrl.value_or(QString())));
  if (!end.isEmpty()) {
    auto* b =
        AppButton::primary(c.metodo == CobrancaMetodo::BOLETO ? QStringLiteral("Abrir / Imprimir Boleto Bancário (PDF)")
                                                              : QStringLiteral("Abrir Link de Pagamento / Checkout"),
                           [self, end] {
                             if (self) abrirEnderecoOuCopiar(self, end);
                           });
    b->setFullWidth(true);
    v->addWidget(b);
  }
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  auto* concluir = AppButton::primary(QStringLiteral("Concluir"), [self] {
    if (self) self->accept();
  });
  concluir->setObjectName(QStringLiteral("concluirCobranca"));
  h->addWidget(concluir);
  v->addLayout(h);
}
