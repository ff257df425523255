#include "services/payments/pagamento_acompanhamento_service.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <cmath>

#include "core/audit/audit_service.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/pagamento_hub_service.h"

namespace {

using EstadoAcomp = PaymentTransactionStatus;

const QString kTagAcomp = QStringLiteral("[AcompanhamentoService] ");

bool acompEmAndamento(EstadoAcomp s) {
  return s == EstadoAcomp::CREATED || s == EstadoAcomp::SENDING || s == EstadoAcomp::WAITING_TERMINAL ||
         s == EstadoAcomp::PROCESSING;
}
bool acompIncerto(EstadoAcomp s) { return s == EstadoAcomp::UNKNOWN || s == EstadoAcomp::RECONCILIATION_REQUIRED; }

}  // namespace

PagamentoAcompanhamentoService& PagamentoAcompanhamentoService::instance() {
  static auto* service = new PagamentoAcompanhamentoService();
  return *service;
}

PagamentoAcompanhamentoService::PagamentoAcompanhamentoService(PagamentoHubService* hub, Clock* clock, QObject* parent)
    : QObject(parent), hub_(hub), clock_(clock) {}

PagamentoAcompanhamentoService::~PagamentoAcompanhamentoService() { dispose(); }

PagamentoHubService& PagamentoAcompanhamentoService::hub() const {
  return hub_ ? *hub_ : PagamentoHubService::instance();
}

void PagamentoAcompanhamentoService::registrar(const PagamentoTransacaoModel& t) {
  if (!rastreadas_.contains(t.id)) ordem_ << t.id;
  rastreadas_.insert(t.id, t);
}

void PagamentoAcompanhamentoService::lembrarAprovacao(const PagamentoTransacaoModel& t) {
  if (t.saleId && !t.saleId->isEmpty()) aprovacoes_.insert(*t.saleId, t);
}

void PagamentoAcompanhamentoService::pararTimer(const QString& id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->timer->stop();
  it->timer->deleteLater();
  timers_.erase(it);
}

void PagamentoAcompanhamentoService::iniciarAcompanhamento(const PagamentoTransacaoModel& t) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, t] { iniciarAqui(t); }, Qt::QueuedConnection);
    return;
  }
  iniciarAqui(t);
}

void PagamentoAcompanhamentoService::iniciarAqui(const PagamentoTransacaoModel& t) {
  if (encerrado_) return;
  registrar(t);
  pararTimer(t.id);
  Log::info(kTagAcomp + QStringLiteral("Iniciando monitoramento em segundo plano para transação ") + t.id +
            QStringLiteral(" (orderId: ") + t.providerOrderId.value_or(QStringLiteral("null")) + QLatin1Char(')'));
  emit changed();
  Acompanhamento a;
  a.timer = new QTimer(this);
  a.geracao = proximaGeracao_++;
  const QString id = t.id;
  const quint64 geracao = a.geracao;
  connect(a.timer, &QTimer::timeout, this, [this, id, geracao] { tick(id, geracao); });
  a.timer->start(intervaloMs_);
  timers_.insert(id, a);
}

void PagamentoAcompanhamentoService::tick(const QString& id, quint64 geracao) {
  const auto it = timers_.find(id);
  if (it == timers_.end() || it->geracao != geracao) return;
  const int n = ++it->ticks;
  if (n > kMaximoConsultas) {
    esgotar(id, geracao, n);
    return;
  }
  // a slow provider would otherwise pile refreshes of one attempt on top of each other; the
  // tick still counts towards the time-out
  if (it->consultando) return;
  it->consultando = true;
  const PagamentoTransacaoModel atual = rastreadas_.value(id);
  PagamentoHubService* h = &hub();
  runInBackground<PagamentoTransacaoModel>(
      this, [h, atual] { return h->atualizarStatusTransacao(atual); },
      [this, id, geracao](PagamentoTransacaoModel r, std::exception_ptr erro) {
        const auto it2 = timers_.find(id);
        const bool vigente = it2 != timers_.end() && it2->geracao == geracao;
        if (vigente) it2->consultando = false;
        // an answer after the tracking ended (time-out, cancel, settlement) changes nothing
        if (!vigente || encerrado_) return;
        if (erro) {
          Log::warn(kTagAcomp + QStringLiteral("Falha de comunicação transitória durante polling da transação ") + id +
                    QStringLiteral(": ") + describeException(erro));
          emit changed();
          return;
        }
        aoResponder(id, geracao, r);
      });
}

void PagamentoAcompanhamentoService::aoResponder(const QString& id, quint64, const PagamentoTransacaoModel& r) {
  registrar(r);
  emit transacaoAtualizada(r);
  switch (r.status) {
    case EstadoAcomp::APPROVED:
      pararTimer(id);
      lembrarAprovacao(r);
      emit pagamentoAprovado(r);
      emit changed();
      Log::info(kTagAcomp + QStringLiteral("Transação ") + id + QStringLiteral(" APROVADA na maquininha!"));
      break;
    case EstadoAcomp::DECLINED:
    case EstadoAcomp::EXPIRED:
      pararTimer(id);
      emit changed();
      Log::info(kTagAcomp + QStringLiteral("Transação ") + id + QStringLiteral(" RECUSADA na maquininha."));
      break;
    case EstadoAcomp::CANCELED:
      pararTimer(id);
      emit changed();
      Log::info(kTagAcomp + QStringLiteral("Transação ") + id + QStringLiteral(" CANCELADA."));
      break;
    case EstadoAcomp::UNKNOWN:
    case EstadoAcomp::RECONCILIATION_REQUIRED:
      pararTimer(id);
      emit actionRequired(r);
      emit changed();
      Log::info(kTagAcomp + QStringLiteral("Transação ") + id + QStringLiteral(" em ACTION_REQUIRED."));
      break;
    default:
      break;
  }
}

void PagamentoAcompanhamentoService::esgotar(const QString& id, quint64, int ticks) {
  pararTimer(id);
  const qint64 segundos = std::llround(ticks * 2.5);
  const QString mensagem =
      QStringLiteral("Tempo limite de acompanhamento atingido. Verifique na maquininha se o comprovante foi emitido.");
  const PagamentoTransacaoModel copia =
      rastreadas_.value(id).copyWith({.status = EstadoAcomp::RECONCILIATION_REQUIRED, .errorMessage = mensagem});
  PagamentoHubService* h = &hub();
  runInBackground<bool>(
      this,
      [h, id, mensagem, segundos] {
        // the follow-up's time ran out after the act that sent the charge: the program's own record
        const EscopoDeOperacao op = EscopoDeOperacao::sistema(QStringLiteral("acompanhamento da cobrança esgotado"));
        PagamentoTransacaoRepository repo = h->transacoes();
        // from the row as stored: one settled meanwhile (cancelled at the counter, approved on
        // another terminal) is left as it is
        const auto guardada = repo.getById(id);
        if (!guardada || !acompEmAndamento(guardada->status)) return false;
        repo.updateStatus(id, guardada->status, EstadoAcomp::RECONCILIATION_REQUIRED, {.errorMessage = mensagem});
        repo.registrarEvento(id, QStringLiteral("TIMEOUT_POLLING"),
                             QStringLiteral("Tempo limite de polling esgotado (") + QString::number(segundos) +
                                 QStringLiteral(" s). Transação mantida em estado incerto para conciliação segura."));
        return true;
      },
      [this, copia, id](bool gravado, std::exception_ptr erro) {
        if (encerrado_) return;
        if (erro) {
          Log::warn(kTagAcomp + QStringLiteral("Falha ao registrar tempo limite da transação ") + id +
                    QStringLiteral(": ") + describeException(erro));
          return;
        }
        if (!gravado) return;
        registrar(copia);
        emit transacaoAtualizada(copia);
        emit actionRequired(copia);
        emit changed();
      });
}

std::optional<PagamentoTransacaoModel> PagamentoAcompanhamentoService::getTransacaoEmAndamentoParaVenda(
    const QString& saleId) const {
  for (const QString& id : ordem_) {
    const PagamentoTransacaoModel& t = rastreadas_[id];
    if (t.saleId == saleId && (acompEmAndamento(t.status) || acompIncerto(t.status))) return t;
  }
  return std::nullopt;
}

std::optional<PagamentoTransacaoModel> PagamentoAcompanhamentoService::verificarTransacaoNaoResolvidaParaVenda(
    const QString& saleId) {
  if (auto t = getTransacaoEmAndamentoParaVenda(saleId)) return t;
  const auto t = hub().transacoes().getTransacaoPendentePorVenda(saleId);
  if (!t) return std::nullopt;
  if (acompEmAndamento(t->status) && !timers_.contains(t->id)) iniciarAqui(*t);
  return t;
}

std::optional<PagamentoTransacaoModel> PagamentoAcompanhamentoService::consumirPagamentoAprovadoRecente(
    const QString& saleId) {
  if (!aprovacoes_.contains(saleId)) return std::nullopt;
  return aprovacoes_.take(saleId);
}

QList<PagamentoTransacaoModel> PagamentoAcompanhamentoService::aprovadasSemPagamentoParaVenda(
    const QString& saleId) const {
  if (saleId.isEmpty()) return {};
  return hub().transacoes().getAprovadasSemPagamento(saleId);
}

void PagamentoAcompanhamentoService::reconciliarTodasTentativasNaoResolvidas(
    std::function<void(QList<PagamentoTransacaoModel>)> concluido,
    std::function<bool(const PagamentoTransacaoModel&)> filtro) {
  PagamentoHubService* h = &hub();
  runInBackground<QList<PagamentoTransacaoModel>>(
      this,
      [h, filtro] {
        QList<PagamentoTransacaoModel> r;
        Log::info(kTagAcomp + QStringLiteral("Iniciando reconciliação automática de tentativas não resolvidas..."));
        try {
          QList<PagamentoTransacaoModel> pendentes;
          for (const auto& t : h->transacoes().getTransacoesPendentesReconciliacao())
            if (!filtro || filtro(t)) pendentes << t;
          Log::info(kTagAcomp + QStringLiteral("Encontradas ") + QString::number(pendentes.size()) +
                    QStringLiteral(" tentativas não resolvidas no banco."));
          for (const auto& t : pendentes) {
            try {
              r << h->atualizarStatusTransacao(t);
            } catch (const std::exception& e) {
              Log::warn(kTagAcomp + QStringLiteral("Falha ao verificar tentativa ") + t.id + QStringLiteral(": ") +
                        QString::fromUtf8(e.what()));
            }
          }
        } catch (const std::exception& e) {
          Log::warn(kTagAcomp + QStringLiteral("Erro na recuperação automática: ") + QString::fromUtf8(e.what()));
        }
        return r;
      },
      [this, concluido](QList<PagamentoTransacaoModel> r, std::exception_ptr) {
        if (!encerrado_) aplicarReconciliacao(r);
        if (concluido) concluido(r);
      });
}

void PagamentoAcompanhamentoService::aplicarReconciliacao(const QList<PagamentoTransacaoModel>& lista) {
  const QDateTime agora = (clock_ ? *clock_ : Clock::system()).now();
  for (const auto& t : lista) {
    if (t.status == EstadoAcomp::APPROVED) {
      Log::info(kTagAcomp + QStringLiteral("Tentativa ") + t.id + QStringLiteral(" recuperada como APROVADA!"));
      registrar(t);
      lembrarAprovacao(t);
      emit pagamentoAprovado(t);
    } else if (acompEmAndamento(t.status)) {
      const qint64 segundos = t.criadoEm.secsTo(agora);
      if (segundos < kRecenteSegundos) {
        Log::info(kTagAcomp + QStringLiteral("Tentativa recente ") + t.id + QStringLiteral(" (") +
                  QString::number(segundos / 60) +
                  QStringLiteral("m atrás) ainda em andamento. Retomando monitoramento."));
        if (!timers_.contains(t.id)) iniciarAqui(t);
      }
    } else if (acompIncerto(t.status)) {
      emit actionRequired(t);
    }
  }
  emit changed();
}

void PagamentoAcompanhamentoService::verificarSituacaoManual(const PagamentoTransacaoModel& t,
                                                             std::function<void(PagamentoTransacaoModel)> concluido) {
  emit changed();
  PagamentoHubService* h = &hub();
  runInBackground<PagamentoTransacaoModel>(
      this, [h, t] { return h->atualizarStatusTransacao(t); },
      [this, t, concluido](PagamentoTransacaoModel r, std::exception_ptr erro) {
        if (encerrado_) return;
        if (erro) {
          Log::warn(kTagAcomp + QStringLiteral("Erro ao verificar situação manual: ") + describeException(erro));
          emit changed();
          if (concluido) concluido(t);
          return;
        }
        registrar(r);
        emit transacaoAtualizada(r);
        if (r.status == EstadoAcomp::APPROVED) {
          pararTimer(r.id);
          lembrarAprovacao(r);
          emit pagamentoAprovado(r);
        } else if (r.status == EstadoAcomp::DECLINED || r.status == EstadoAcomp::CANCELED ||
                   r.status == EstadoAcomp::EXPIRED || r.status == EstadoAcomp::REFUNDED) {
          pararTimer(r.id);
        } else if (acompIncerto(r.status)) {
          pararTimer(r.id);
          emit actionRequired(r);
        }
        emit changed();
        if (concluido) concluido(r);
      });
}

void PagamentoAcompanhamentoService::cancelarCobrancaExplicitamente(const PagamentoTransacaoModel& t,
                                                                    OrigemReversao origem,
                                                                    std::function<void(bool)> concluido) {
  pararTimer(t.id);
  emit changed();
  PagamentoHubService* h = &hub();
  runInBackground<bool>(
      this, [h, t, origem] { return h->cancelarTransacao(t, origem); },
      [this, t, concluido](bool ok, std::exception_ptr erro) {
        if (encerrado_) return;
        if (erro) {
          Log::warn(kTagAcomp + QStringLiteral("Erro ao cancelar cobrança: ") + describeException(erro));
          ok = false;
        } else if (ok) {
          const auto copia = t.copyWith(
              {.status = EstadoAcomp::CANCELED, .errorMessage = QStringLiteral("Cobrança cancelada pelo operador.")});
          registrar(copia);
          emit transacaoAtualizada(copia);
        }
        emit changed();
        if (concluido) concluido(ok);
      });
}

PagamentoTransacaoModel PagamentoAcompanhamentoService::conciliarManualmenteComAuditoria(
    bool aprovado, const QString& comprovante, const QString& justificativa, const QString& operador,
    const PagamentoTransacaoModel& t, const QString& autorizadorId) {
  const GuardaDeAcesso::Resultado quem = GuardaDeAcesso::exigir({.codigo = kDireitoConciliar,
                                                                 .descricao = QStringLiteral("conciliar transações"),
                                                                 .autorizadorId = autorizadorId,
                                                                 .documentoId = t.id,
                                                                 .gastaAoGravar = true},
                                                                hub().database());
  pararTimer(t.id);
  const EstadoAcomp status = aprovado ? EstadoAcomp::APPROVED : EstadoAcomp::CANCELED;
  const std::optional<QString> nsu = comprovante.isEmpty() ? t.nsu : std::optional<QString>(comprovante);
  const std::optional<QString> erro =
      aprovado ? t.errorMessage
               : std::optional<QString>(QStringLiteral("Conciliação manual: Cancelado pelo operador (") +
                                        justificativa + QLatin1Char(')'));
  PagamentoTransacaoModel copia = t.copyWith({.status = status, .nsu = nsu, .errorMessage = erro});
  copia.nsu = nsu;
  copia.errorMessage = erro;
  PagamentoTransacaoRepository repo = hub().transacoes();
  repo.updateStatus(t.id, t.status, status, {.nsu = nsu, .errorMessage = erro});
  const QString decisao = aprovado ? QStringLiteral("APROVADO") : QStringLiteral("CANCELADO");
  const QString payload = QStringLiteral("Conciliação manual registrada por ") + operador +
                          QStringLiteral(". Decisão: ") + decisao + QStringLiteral(". Justificativa: ") +
                          justificativa + QStringLiteral(". Comprovante/NSU: ") + comprovante;
  repo.registrarEvento(
      t.id, aprovado ? QStringLiteral("CONCILIACAO_MANUAL_APROVADA") : QStringLiteral("CONCILIACAO_MANUAL_CANCELADA"),
      payload);
  try {
    AuditEventOptions o;
    o.entidadeId = t.id;
    o.motivo = payload;
    o.detalhes = AuditDetails{
        {QStringLiteral("transaction_id"), t.id},
        {QStringLiteral("provider"), PaymentProviderTypeTexto::nome(t.provider)},
        {QStringLiteral("terminal_id"), t.terminalId ? QVariant(*t.terminalId) : QVariant()},
        {QStringLiteral("sale_id"), t.saleId ? QVariant(*t.saleId) : QVariant()},
        {QStringLiteral("amount_cents"), t.amountCents},
        {QStringLiteral("operador"), operador},
        {QStringLiteral("justificativa"), justificativa},
        {QStringLiteral("comprovante_nsu"), comprovante},
        {QStringLiteral("status_resultante"), PaymentTransactionStatusTexto::nome(status)},
    };
    if (quem.liberacao) {
      o.detalhes->insert(QStringLiteral("autorizador_id"), quem.liberacao->autorizadorId);
      o.detalhes->insert(QStringLiteral("autorizador_nome"), quem.liberacao->autorizadorNome);
    }
    AuditService::instance().recordEvent(aprovado ? AuditAction::approve : AuditAction::cancel,
                                         QStringLiteral("payment_transaction"),
                                         QStringLiteral("PAGAMENTO_CONCILIACAO_MANUAL"), o);
  } catch (...) {
    // the settlement stands without its audit row
  }
  registrar(copia);
  if (aprovado) {
    lembrarAprovacao(copia);
    emit pagamentoAprovado(copia);
  }
  emit transacaoAtualizada(copia);
  emit changed();
  return copia;
}

void PagamentoAcompanhamentoService::dispose() {
  if (encerrado_) return;
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    it->timer->stop();
    delete it->timer;
  }
  timers_.clear();
  encerrado_ = true;
}
