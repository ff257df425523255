/*
 * Shows one PIX charge as a small state machine and drives it from creation to an answer.
 * iniciarFluxoPix() recovers or creates the charge, aguardar() starts the polling and the seconds
 * counter, and consultarStatus() turns the provider's answers into state changes, each of which
 * rebuilds the page. Slow calls go through portas_ to a worker, and their callbacks check that the
 * dialog still exists, is open and still wants that result before touching it. fechar() is the
 * single exit that answers the opener, and fechado_ makes it answer once.
 */
#include "screens/pdv/checkout/pix_mercado_pago_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qrencode.h>

#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_toast.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/printing/impressao_service.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

using namespace CaixaUi;
using StPix = PaymentTransactionStatus;

const QColor kAzulPix(0x0E, 0x38, 0x93);

// The statuses in which the charge is treated as still payable. cancelar() uses this to choose
// between asking the provider and simply closing, and the abandoned paths use it to decide whether
// the tracking must take the charge over.
bool pixPendente(StPix s) {
  return s == StPix::CREATED || s == StPix::SENDING || s == StPix::WAITING_TERMINAL || s == StPix::PROCESSING;
}

// A missing code and an empty one count the same: there is nothing to show, copy or pay.
bool pixTemCodigo(const PagamentoTransacaoModel& t) { return t.qrCode && !t.qrCode->isEmpty(); }

}  // namespace

// Order matters here: the ports are completed first, then the timers and the layout are built, and
// only then comes the first redraw, which needs corpo_ and fecharBtn_.
ModalPixMercadoPagoDialog::ModalPixMercadoPagoDialog(
    QWidget* context, Entrada entrada, std::function<void(std::optional<PagamentoTransacaoModel>)> concluido,
    Portas portas)
    : AppOverlayDialog(context, 0.5, false),
      entrada_(std::move(entrada)),
      portas_(std::move(portas)),
      concluido_(std::move(concluido)) {
  setObjectName(QStringLiteral("pixMercadoPagoDialog"));
  // Each function port left empty is bound to the real service, so the rest of the class calls
  // them without a null check. The clock is the exception: it may stay null and is resolved where
  // the key is built.
  if (!portas_.recuperar)
    portas_.recuperar = [](const QString& v) { return PagamentoHubService::instance().recuperarPixPendente(v); };
  if (!portas_.criar)
    portas_.criar = [](qint64 valor, const QString& d, const QString& e, const QString& k,
                       const std::optional<QString>& v) {
      return PagamentoHubService::instance().iniciarPixMercadoPago(valor, d, e, k, v);
    };
  if (!portas_.consultar)
    portas_.consultar = [](const PagamentoTransacaoModel& t) {
      return PagamentoHubService::instance().consultarPixMercadoPago(t);
    };
  if (!portas_.cancelar)
    portas_.cancelar = [](const PagamentoTransacaoModel& t) {
      return PagamentoHubService::instance().cancelarPixMercadoPago(t, OrigemReversao::vendaEmCurso);
    };
  if (!portas_.imprimir) {
    // Read here and captured by value because the port runs on a worker. The print therefore uses
    // the settings as they stood when the dialog was built.
    const ConfiguracaoImpressao cfg = ImpressaoService::instance().configuracaoAtual();
    portas_.imprimir = [cfg](const QString& codigo, const std::optional<QString>& venda, qint64 valor) {
      return ImpressaoService::instance().imprimirCobrancaPix(cfg, codigo, venda, valor);
    };
  }
  if (!portas_.seguir)
    portas_.seguir = [](const PagamentoTransacaoModel& t) {
      PagamentoAcompanhamentoService::instance().iniciarAcompanhamento(t);
    };
  if (!portas_.copiar)
    portas_.copiar = [](const QString& s) {
      if (auto* c = QGuiApplication::clipboard()) c->setText(s);
    };

  consulta_ = new QTimer(this);
  connect(consulta_, &QTimer::timeout, this, [this] { consultarStatus(); });
  // Drives only the displayed waiting time. The status polling has its own timer, so the two
  // intervals can differ.
  relogio_ = new QTimer(this);
  connect(relogio_, &QTimer::timeout, this, [this] {
    if (fechado_) return;
    ++segundos_;
    redesenhar();
  });

  setCardMaxWidth(580);  // the footer's three actions side by side
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(12);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("pix"), kAzulPix, 40));
  auto* tit = new QVBoxLayout;
  tit->addWidget(texto(QStringLiteral("PAGAMENTO VIA PIX"), 17, true));
  tit->addWidget(texto(QStringLiteral("Mercado Pago Integrado"), 12, false, kCxCinza));
  cab->addLayout(tit, 1);
  fecharBtn_ = AppButton::ghost(QStringLiteral("close"), QString(), [this] { cancelar(); });
  fecharBtn_->setTooltipText(QStringLiteral("Fechar / Cancelar"));
  fecharBtn_->setFocusPolicy(Qt::NoFocus);
  cab->addWidget(fecharBtn_, 0, Qt::AlignTop);
  v->addLayout(cab);
  auto* valor = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* vv = new QVBoxLayout(valor);
  auto* rot = texto(QStringLiteral("Total da venda"), 12, false, kCxCinza);
  rot->setAlignment(Qt::AlignHCenter);
  vv->addWidget(rot);
  auto* num = texto(CurrencyFormatter::formatCentavos(entrada_.valorCentavos), 28, true, kAzulPix);
  num->setObjectName(QStringLiteral("valorPix"));
  num->setAlignment(Qt::AlignHCenter);
  vv->addWidget(num);
  v->addWidget(valor);
  auto* holder = new QWidget;
  corpo_ = new QVBoxLayout(holder);
  corpo_->setContentsMargins(0, 0, 0, 0);
  v->addWidget(holder, 1);

  redesenhar();
  QPointer<ModalPixMercadoPagoDialog> self(this);
  // Started from the event loop, so the constructor has finished before the first charge is
  // requested.
  QTimer::singleShot(0, this, [self] {
    if (self) self->iniciarFluxoPix();
  });
}

ModalPixMercadoPagoDialog::~ModalPixMercadoPagoDialog() = default;

// Minutes and seconds, each padded to two digits: 75 gives 01:15. There is no hours field, so 3725
// gives 62:05.
QString ModalPixMercadoPagoDialog::formatarTempo(int s) {
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QImage ModalPixMercadoPagoDialog::desenharQrCode(const QString& codigo, int lado) {
  if (codigo.isEmpty()) return {};
  const QByteArray dados = codigo.toUtf8();
  // Version 0 lets the library pick the smallest symbol that fits the data at error correction
  // level M. It returns null when it can't encode the text, for instance when it is too long, and
  // the caller then gets a null image.
  QRcode* q = QRcode_encodeData(static_cast<int>(dados.size()),
                                reinterpret_cast<const unsigned char*>(dados.constData()), 0, QR_ECLEVEL_M);
  if (!q) return {};
  QImage img(lado, lado, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  const int n = q->width + 4;  // two modules of quiet zone each side
  // Pixels per module, kept fractional so the symbol fills the image exactly. A symbol 25 modules
  // wide in 220 pixels gives n = 29 and m of about 7.59, so the first module starts near 15.17.
  const double m = static_cast<double>(lado) / n;
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The lowest bit of each byte marks a dark module; the other bits describe its role and are
  // masked out. The extra 0.01 makes neighbours overlap slightly, so rounding leaves no pale lines
  // between them.
  for (int y = 0; y < q->width; ++y)
    for (int x = 0; x < q->width; ++x)
      if (q->data[y * q->width + x] & 1) p.drawRect(QRectF((x + 2) * m, (y + 2) * m, m + 0.01, m + 0.01));
  // Painting must end before the image is handed back, and the symbol belongs to this function
  // until it is freed below.
  p.end();
  QRcode_free(q);
  return img;
}

// The one place where estado_ changes, which keeps the screen in step with the state.
void ModalPixMercadoPagoDialog::definirEstado(Estado e) {
  estado_ = e;
  redesenhar();
}

// Also the action of the retry and new-charge buttons, so it first clears what an earlier attempt
// left: its timers, its error and the connection warning. Raising geracaoFluxo_ makes the result
// of any earlier run stale.
void ModalPixMercadoPagoDialog::iniciarFluxoPix() {
  if (fechado_) return;
  const quint64 geracao = ++geracaoFluxo_;
  pararTimers();
  erro_.clear();
  problemaConexao_ = false;
  definirEstado(Estado::criando);
  QPointer<ModalPixMercadoPagoDialog> self(this);
  // The worker gets copies of the input, the key and the ports, so it never reads the dialog,
  // which may be gone by then.
  const Entrada e = entrada_;
  const QDateTime agora = (portas_.relogio ? *portas_.relogio : Clock::system()).now();
  // The time makes each attempt's key different, even for the same sale: sale 42 at 5000 ms gives
  // PIX_42_5000. Without a sale id, or with an empty one, a fresh UUID takes its place.
  const QString chave = QStringLiteral("PIX_") + (e.vendaId && !e.vendaId->isEmpty() ? *e.vendaId : UuidUtil::v7()) +
                        QLatin1Char('_') + QString::number(agora.toMSecsSinceEpoch());
  auto recuperar = portas_.recuperar;
  auto criar = portas_.criar;
  struct Passo {
    PagamentoTransacaoModel t;
    bool recuperada = false;
  };
  auto seguir = portas_.seguir;
  // the application's context: a charge created after the dialog closed still reaches here
  runInBackground<Passo>(
      qApp,
      [recuperar, criar, e, chave] {
        // Recovery needs a sale to search by. A charge found is used only if it has ended as
        // approved, expired or cancelled, or still has a code to show; one that is pending without
        // a code could not be paid from this screen, so a new charge is created.
        if (e.vendaId && !e.vendaId->isEmpty()) {
          if (auto r = recuperar(*e.vendaId)) {
            Log::info(QStringLiteral("[PIX_MP] Transação anterior recuperada para venda %1. ID: %2")
                          .arg(*e.vendaId, r->providerPaymentId.value_or(QStringLiteral("null"))));
            if (r->status == StPix::APPROVED || r->status == StPix::EXPIRED || r->status == StPix::CANCELED ||
                pixTemCodigo(*r))
              return Passo{*r, true};
          }
        }
        return Passo{criar(e.valorCentavos, e.descricao, e.empresaId, chave, e.vendaId), false};
      },
      [self, geracao, chave, seguir](Passo p, std::exception_ptr erro) {
        if (erro) {
          const QString msg = describeException(erro);
          Log::warn(QStringLiteral("[PIX_MP] Erro ao iniciar cobrança: ") + msg);
          // The failure is logged in any case, but shown only if this run is still the current
          // one.
          if (!self || self->fechado_ || geracao != self->geracaoFluxo_) return;
          self->erro_ = QString(msg).remove(QStringLiteral("Exception:")).trimmed();
          self->definirEstado(Estado::erro);
          return;
        }
        // The generation tells an abandoned run apart. If run 1 is still creating when cancelar()
        // raises the counter to 2, its result arrives with 1 and is not shown.
        if (!self || self->fechado_ || geracao != self->geracaoFluxo_) {
          // nobody shows it any more, yet it can be paid
          if (pixPendente(p.t.status) && pixTemCodigo(p.t)) seguir(p.t);
          return;
        }
        // A recovered charge was created under an earlier key, so the key built for this run was
        // not used and is not recorded.
        if (!p.recuperada) self->ultimaChave_ = chave;
        self->transacao_ = p.t;
        const auto& t = p.t;
        if (t.status == StPix::APPROVED) {
          self->concluirComSucesso(t);
        } else if (p.recuperada && t.status == StPix::EXPIRED) {
          self->definirEstado(Estado::expirado);
        } else if (p.recuperada && t.status == StPix::CANCELED) {
          self->definirEstado(Estado::cancelado);
        } else if (pixTemCodigo(t)) {
          self->aguardar();
        } else {
          // Without a code there is nothing to wait for, so the provider's own message is shown,
          // or a general one when it sent none.
          self->erro_ = t.errorMessage && !t.errorMessage->isEmpty()
                            ? *t.errorMessage
                            : QStringLiteral("Não foi possível obter o QR Code do Mercado Pago.");
          self->definirEstado(Estado::erro);
        }
      });
}

// Expects transacao_ to be set already. The counter measures the wait on this screen, so it starts
// at 00:00 for a recovered charge too. The first status query comes one full interval later, not
// at once.
void ModalPixMercadoPagoDialog::aguardar() {
  segundos_ = 0;
  definirEstado(Estado::aguardando);
  relogio_->start(portas_.relogioMs);
  consulta_->start(portas_.intervaloConsultaMs);
}

void ModalPixMercadoPagoDialog::consultarStatus() {
  // One query at a time: if an answer takes longer than intervaloConsultaMs, the ticks in between
  // do nothing. Without a transaction, or outside the two waiting states, there is nothing to ask.
  if (consultando_ || !transacao_ || fechado_ || (estado_ != Estado::aguardando && estado_ != Estado::processando))
    return;
  consultando_ = true;
  QPointer<ModalPixMercadoPagoDialog> self(this);
  auto consultar = portas_.consultar;
  const PagamentoTransacaoModel t = *transacao_;
  runInBackground<PagamentoTransacaoModel>(
      this, [consultar, t] { return consultar(t); },
      [self](PagamentoTransacaoModel r, std::exception_ptr erro) {
        if (!self) return;
        // Released before the other checks and on failure too; otherwise one failed query would
        // stop the polling for good.
        self->consultando_ = false;
        if (self->fechado_ || (self->estado_ != Estado::aguardando && self->estado_ != Estado::processando)) return;
        if (erro) {
          Log::warn(QStringLiteral("[PIX_MP] Falha na consulta de status (tentando novamente): ") +
                    describeException(erro));
          // A failed query says nothing about the payment, so the state and the timers stay and
          // the next tick tries again. Only the first failure in a row needs a redraw to bring up
          // the warning.
          if (!self->problemaConexao_) {
            self->problemaConexao_ = true;
            self->redesenhar();
          }
          return;
        }
        // Stored before the switch so that cancelar() and reject() judge the charge by its latest
        // status.
        self->transacao_ = r;
        const bool eraProblema = self->problemaConexao_;
        self->problemaConexao_ = false;
        switch (r.status) {
          case StPix::APPROVED:
            self->concluirComSucesso(r);
            return;
          case StPix::EXPIRED:
            self->pararTimers();
            self->definirEstado(Estado::expirado);
            return;
          case StPix::CANCELED:
            self->pararTimers();
            self->definirEstado(Estado::cancelado);
            return;
          case StPix::PROCESSING:
            // Redraws on entering the state only. The timers keep running, because the final
            // answer still has to come from a later query.
            if (self->estado_ != Estado::processando) {
              self->definirEstado(Estado::processando);
              return;
            }
            break;
          default:
            break;
        }
        // Reached when the state did not change: the connection came back, so the warning must be
        // taken off the page.
        if (eraProblema) self->redesenhar();
      });
}

// Shared by a charge found already paid at the start and one paid while waiting. The approved page
// stays up for fecharAposAprovacaoMs before the dialog closes with the transaction.
void ModalPixMercadoPagoDialog::concluirComSucesso(const PagamentoTransacaoModel& t) {
  pararTimers();
  if (fechado_) return;
  transacao_ = t;
  Log::info(QStringLiteral("[PIX_MP] Pagamento aprovado! Retornando transação vinculada."));
  definirEstado(Estado::aprovado);
  QPointer<ModalPixMercadoPagoDialog> self(this);
  QTimer::singleShot(portas_.fecharAposAprovacaoMs, this, [self, t] {
    if (self && !self->fechado_) self->fechar(t);
  });
}

// Stops further ticks, not a query already on the worker; the callback of that query checks the
// state for itself.
void ModalPixMercadoPagoDialog::pararTimers() {
  consulta_->stop();
  relogio_->stop();
}

void ModalPixMercadoPagoDialog::cancelar() {
  // While a payment is being confirmed, or once it is approved, there is no longer a charge to
  // call off. cancelando_ stops a second click from sending a second request.
  if (cancelando_ || fechado_ || estado_ == Estado::processando || estado_ == Estado::aprovado) return;
  pararTimers();
  ++geracaoFluxo_;  // a charge still being created is no longer awaited here
  // Nothing payable is held here, as on the expired page or after a failed creation, so no request
  // to the provider is needed.
  if (!transacao_ || !pixPendente(transacao_->status)) {
    fechar(std::nullopt);
    return;
  }
  cancelando_ = true;
  redesenhar();
  Log::info(QStringLiteral("[PIX_MP] Solicitando cancelamento da cobrança pendente..."));
  QPointer<ModalPixMercadoPagoDialog> self(this);
  // The warning below is shown on the parent, since the dialog is about to close and would take
  // the message with it.
  QPointer<QWidget> contexto(parentWidget());
  auto cancelarPix = portas_.cancelar;
  auto seguir = portas_.seguir;
  const PagamentoTransacaoModel t = *transacao_;
  runInBackground<bool>(
      this, [cancelarPix, t] { return cancelarPix(t); },
      [self, contexto, seguir, t](bool ok, std::exception_ptr erro) {
        if (erro) Log::warn(QStringLiteral("[PIX_MP] Erro ao cancelar cobrança: ") + describeException(erro));
        // A refusal and an error are treated alike: neither proves that the charge is dead. The
        // dialog closes either way and answers none.
        if (erro || !ok) {
          // still payable at the provider: someone must keep looking at it
          seguir(t);
          if (contexto)
            AppToast::warning(
                contexto, QStringLiteral("O Mercado Pago não confirmou o cancelamento da cobrança PIX. Ela continua "
                                         "sendo acompanhada: se for paga, o pagamento será vinculado à venda."));
        }
        if (!self) return;
        self->cancelando_ = false;
        if (!self->fechado_) self->fechar(std::nullopt);
      });
}

// Unlike cancelar(), this sends nothing to the provider and closes without waiting for an answer.
void ModalPixMercadoPagoDialog::reject() {
  if (cancelando_ || estado_ == Estado::processando || fechado_) return;
  pararTimers();
  // A charge still being created then arrives with an old generation, and the creation callback
  // hands it to the tracking if it can be paid.
  ++geracaoFluxo_;
  // closed without cancelling: the charge stays payable, so the tracking keeps it
  if (transacao_ && pixPendente(transacao_->status)) portas_.seguir(*transacao_);
  fechar(std::nullopt);
}

void ModalPixMercadoPagoDialog::fechar(std::optional<PagamentoTransacaoModel> r) {
  if (fechado_) return;
  // Set before done() and the callback, so that anything they trigger that leads back here finds
  // the dialog closed and does not answer twice.
  fechado_ = true;
  pararTimers();
  // Moved to a local so the answer does not depend on the member once done() has run. The opener
  // is called last, when the dialog has already finished.
  auto cb = std::move(concluido_);
  done(r ? Accepted : Rejected);
  if (cb) cb(r);
}

void ModalPixMercadoPagoDialog::copiarCodigoPix() {
  if (fechado_ || !transacao_ || !pixTemCodigo(*transacao_)) return;
  portas_.copiar(*transacao_->qrCode);
  copiado_ = true;
  redesenhar();
  AppToast::info(this, QStringLiteral("Código Pix Copia e Cola copiado para a área de transferência!"));
  // Each copy makes the earlier reset timers stale. With copies at 0 and 2000 ms and the default
  // of 3000, the timer at 3000 is ignored and the label goes back at 5000.
  const quint64 g = ++geracaoCopia_;
  QPointer<ModalPixMercadoPagoDialog> self(this);
  QTimer::singleShot(portas_.copiadoMs, this, [self, g] {
    // a second copy within the time keeps its own three seconds
    if (!self || self->fechado_ || g != self->geracaoCopia_) return;
    self->copiado_ = false;
    self->redesenhar();
  });
}

void ModalPixMercadoPagoDialog::imprimirQrCode() {
  if (imprimindo_ || fechado_ || !transacao_ || !transacao_->qrCode) return;
  imprimindo_ = true;
  redesenhar();
  Log::info(QStringLiteral("[PIX_MP] Impressão solicitada para o QR Code..."));
  QPointer<ModalPixMercadoPagoDialog> self(this);
  auto imprimir = portas_.imprimir;
  // Taken now because polling may replace transacao_ while the print runs; the failure notice must
  // show the same code that was sent.
  const QString codigo = *transacao_->qrCode;
  const auto venda = entrada_.vendaId;
  const qint64 valor = entrada_.valorCentavos;
  runInBackground<ResultadoImpressaoRaw>(
      this, [imprimir, codigo, venda, valor] { return imprimir(codigo, venda, valor); },
      [self, codigo, venda, valor](ResultadoImpressaoRaw r, std::exception_ptr erro) {
        if (erro) Log::warn(QStringLiteral("[PIX_MP] Erro ao imprimir QR Code: ") + describeException(erro));
        if (!self || self->fechado_) return;
        self->imprimindo_ = false;
        self->redesenhar();
        // Three outcomes are kept apart: printed, accepted by the queue without proof of printing,
        // and failed. An exception counts as failed whatever r holds, and the failure notice gets
        // the receipt formatted again so its content is still at hand.
        if (!erro && r.sucesso()) {
          AppToast::success(self, QStringLiteral("QR Code enviado para a impressora com sucesso!"));
        } else if (!erro && r.aceito()) {
          AppToast::warning(self, QStringLiteral("QR Code na fila da impressora; confira se foi impresso."));
        } else {
          const ConfiguracaoImpressao cfg = ImpressaoService::instance().configuracaoAtual();
          AvisoFalhaImpressao::mostrarCupom(
              self, QStringLiteral("O QR Code da cobrança Pix não foi impresso"),
              erro ? describeException(erro) : r.mensagem,
              ImpressaoService::instance().formatarComprovanteCobrancaPix(cfg, cfg.papel80mm(), codigo, venda, valor),
              QStringLiteral("cobranca_pix.pdf"));
        }
      });
}

// ---- screen ----

void ModalPixMercadoPagoDialog::redesenhar() {
  if (!corpo_) return;
  // The whole page is replaced at each redraw. Deletion is deferred because a redraw often starts
  // in the click of a button on that very page, such as the retry button, and deleting it at once
  // would destroy the sender during its own signal. Hiding it keeps the old page from showing
  // meanwhile.
  if (pagina_) {
    corpo_->removeWidget(pagina_);
    pagina_->hide();
    pagina_->deleteLater();
  }
  pagina_ = conteudo();
  corpo_->addWidget(pagina_);
  pagina_->show();
  // The close button lives outside the replaced page, so its state is updated here; the footer's
  // cancel button is rebuilt with the same rule in conteudo().
  const bool bloqueado = cancelando_ || estado_ == Estado::processando;
  fecharBtn_->setActionEnabled(!bloqueado);
}

// Builds a new page from the current members and gives it to redesenhar(), which places it and
// later deletes it. Widgets kept from an earlier page must not be used after a redraw;
// cancelarBtn_ is pointed at the new button each time.
QWidget* ModalPixMercadoPagoDialog::conteudo() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto centro = [v](QWidget* x) { v->addWidget(x, 0, Qt::AlignHCenter); };
  auto linha = [&](const QString& t, int px, bool b, const QColor& c) {
    auto* l = texto(t, px, b, c);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    v->addWidget(l);
    return l;
  };
  switch (estado_) {
    case Estado::criando:
      centro(icone(QStringLiteral("hourglass_top"), 40, kAzulPix));
      linha(QStringLiteral("Gerando cobrança PIX no Mercado Pago..."), 14, true, kCxTexto);
      break;
    case Estado::aguardando: {
      auto* qr = new QLabel;
      qr->setObjectName(QStringLiteral("qrCodePix"));
      qr->setFixedSize(220, 220);
      qr->setStyleSheet(QStringLiteral("background:white;"));
      // Encoded again at each redraw, since the label is new. If there is no code or it can't be
      // encoded, the image is null and the label stays blank.
      const QImage img = desenharQrCode(transacao_ ? transacao_->qrCode.value_or(QString()) : QString(), 220);
      if (!img.isNull()) qr->setPixmap(QPixmap::fromImage(img));
      centro(qr);
      linha(QStringLiteral("Aponte a câmera do celular para pagar"), 13, true, kCxTexto);
      auto* st = new QHBoxLayout;
      st->addStretch(1);
      st->addWidget(texto(QStringLiteral("● Cobrança criada"), 12, false, kCxVerde));
      st->addSpacing(14);
      auto* esp = texto(QStringLiteral("● Aguardando pagamento (") + formatarTempo(segundos_) + ')', 12, false,
                        QColor(0x25, 0x63, 0xEB));
      esp->setObjectName(QStringLiteral("tempoPix"));
      st->addWidget(esp);
      st->addStretch(1);
      v->addLayout(st);
      if (problemaConexao_) {
        auto* aviso = caixaBorda(QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"));
        aviso->setProperty("papel", QStringLiteral("avisoConexaoPix"));
        auto* ah = new QHBoxLayout(aviso);
        ah->addWidget(icone(QStringLiteral("wifi_off"), 18, kCxAmbar));
        ah->addWidget(texto(QStringLiteral("Sem conexão. Tentando consultar o pagamento..."), 12, true, kCxAmbar), 1);
        v->addWidget(aviso);
      }
      break;
    }
    case Estado::processando:
      centro(icone(QStringLiteral("autorenew"), 40, kAzulPix));
      linha(QStringLiteral("Pagamento identificado. Confirmando..."), 14, true, kCxTexto);
      break;
    case Estado::aprovado:
      centro(icone(QStringLiteral("check_circle"), 56, kCxVerde));
      linha(QStringLiteral("Pagamento aprovado!"), 18, true, kCxVerde);
      linha(QStringLiteral("PIX recebido: ") + CurrencyFormatter::formatCentavos(entrada_.valorCentavos), 13, false,
            kCxCinza);
      break;
    case Estado::expirado: {
      centro(icone(QStringLiteral("timer_off"), 44, kCxCinza));
      linha(QStringLiteral("Esta cobrança PIX expirou."), 14, true, kCxTexto);
      auto* b = AppButton::primary(QStringLiteral("Gerar outra cobrança"), [this] { iniciarFluxoPix(); });
      b->setObjectName(QStringLiteral("gerarOutraCobranca"));
      centro(b);
      break;
    }
    case Estado::cancelado:
      centro(icone(QStringLiteral("cancel"), 44, kCxCinza));
      linha(QStringLiteral("Pagamento cancelado."), 14, true, kCxTexto);
      break;
    case Estado::erro: {
      centro(icone(QStringLiteral("error"), 44, kCxVermelho));
      linha(QStringLiteral("Não foi possível gerar o PIX."), 15, true, kCxVermelho);
      auto* e = linha(erro_.isEmpty() ? QStringLiteral("Verifique suas credenciais e tente novamente.") : erro_, 12,
                      false, kCxCinza);
      e->setObjectName(QStringLiteral("erroPix"));
      auto* b = AppButton::primary(QStringLiteral("Tentar novamente"), [this] { iniciarFluxoPix(); });
      b->setObjectName(QStringLiteral("tentarNovamentePix"));
      centro(b);
      break;
    }
  }
  auto* rodape = new QHBoxLayout;
  cancelarBtn_ = AppButton::ghost(cancelando_ ? QString() : QStringLiteral("close"),
                                  cancelando_ ? QStringLiteral("Cancelando...") : QStringLiteral("Cancelar cobrança"),
                                  [this] { cancelar(); });
  cancelarBtn_->setObjectName(QStringLiteral("cancelarCobrancaPix"));
  cancelarBtn_->setForegroundColor(kCxVermelho);
  cancelarBtn_->setLoading(cancelando_);
  cancelarBtn_->setActionEnabled(!cancelando_ && estado_ != Estado::processando);
  cancelarBtn_->setFocusPolicy(Qt::NoFocus);
  rodape->addWidget(cancelarBtn_);
  rodape->addStretch(1);
  // Printing and copying are offered only while waiting for payment. Their handlers check for a
  // code again, because each query replaces transacao_.
  if (estado_ == Estado::aguardando) {
    auto* imp = AppButton::secondary(QStringLiteral("Imprimir QR Code"), [this] { imprimirQrCode(); });
    imp->setObjectName(QStringLiteral("imprimirQrCode"));
    imp->setIconName(QStringLiteral("print"));
    imp->setLoading(imprimindo_);
    imp->setFocusPolicy(Qt::NoFocus);
    rodape->addWidget(imp);
    auto* cop = AppButton::primary(copiado_ ? QStringLiteral("Copiado!") : QStringLiteral("Copiar código PIX"),
                                   [this] { copiarCodigoPix(); });
    cop->setObjectName(QStringLiteral("copiarCodigoPix"));
    cop->setIconName(copiado_ ? QStringLiteral("check") : QStringLiteral("content_copy"));
    cop->setFocusPolicy(Qt::NoFocus);
    rodape->addWidget(cop);
  }
  v->addLayout(rodape);
  return w;
}
