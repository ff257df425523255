#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "models/pagamento_transacao_model.h"
#include "services/payments/pagamento_hub_service.h"

class Clock;
class QTimer;
class PagamentoHubService;

// Follows every attempt in progress by asking its provider at a fixed period, publishes
// each change, and leaves one that did not settle in time in an uncertain state for the
// operator. Lives on the UI thread; refreshes run on workers. Also the operator's tools for
// uncertain attempts and the re-examination of what a previous run left open.
class PagamentoAcompanhamentoService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PagamentoAcompanhamentoService)

 public:
  static constexpr int kIntervaloMs = 2500;
  static constexpr int kMaximoConsultas = 48;
  static constexpr qint64 kRecenteSegundos = 180;

  static PagamentoAcompanhamentoService& instance();
  // hub null: the process-wide one; clock null: the system clock.
  explicit PagamentoAcompanhamentoService(PagamentoHubService* hub = nullptr, Clock* clock = nullptr,
                                          QObject* parent = nullptr);
  ~PagamentoAcompanhamentoService() override;

  // Tests shorten the period; the tick count, not the time, decides the time-out.
  void setIntervaloMs(int ms) { intervaloMs_ = ms; }
  // A test's hub, built after this service.
  void usarHub(PagamentoHubService* hub) { hub_ = hub; }

  // Any thread; the polling starts on this object's thread.
  void iniciarAcompanhamento(const PagamentoTransacaoModel& t);
  std::optional<PagamentoTransacaoModel> getTransacaoEmAndamentoParaVenda(const QString& saleId) const;
  // A tracked attempt in progress or uncertain, else the newest unresolved one of the table.
  std::optional<PagamentoTransacaoModel> verificarTransacaoNaoResolvidaParaVenda(const QString& saleId);
  std::optional<PagamentoTransacaoModel> consumirPagamentoAprovadoRecente(const QString& saleId);
  // The sale's approved attempts that no recorded payment line took, read from the table: an
  // approval of an earlier run (a crash before the sale was written) is found here.
  QList<PagamentoTransacaoModel> aprovadasSemPagamentoParaVenda(const QString& saleId) const;
  bool acompanhando(const QString& id) const { return timers_.contains(id); }

  // Refreshes the unresolved attempts on a worker (only those `filtro` keeps, when given),
  // then publishes and resumes the recent ones here; `concluido` gets the refreshed list.
  void reconciliarTodasTentativasNaoResolvidas(std::function<void(QList<PagamentoTransacaoModel>)> concluido = {},
                                               std::function<bool(const PagamentoTransacaoModel&)> filtro = {});
  void verificarSituacaoManual(const PagamentoTransacaoModel& t,
                               std::function<void(PagamentoTransacaoModel)> concluido = {});
  // A refusal of the hub (the right it asks) comes back as false.
  void cancelarCobrancaExplicitamente(const PagamentoTransacaoModel& t, OrigemReversao origem,
                                      std::function<void(bool)> concluido = {});
  // The operator's decision is final: nothing goes to the provider. It needs the right to
  // reconcile transactions, or the release of `autorizadorId` (a supervisor's, spent on the
  // transaction). Refusals and failures to store reach the caller.
  PagamentoTransacaoModel conciliarManualmenteComAuditoria(bool aprovado, const QString& comprovante,
                                                           const QString& justificativa, const QString& operador,
                                                           const PagamentoTransacaoModel& t,
                                                           const QString& autorizadorId = QString());
  static inline const QString kDireitoConciliar = QStringLiteral("PAYMENT_RECONCILE");
  void dispose();

 signals:
  void transacaoAtualizada(const PagamentoTransacaoModel& t);
  void pagamentoAprovado(const PagamentoTransacaoModel& t);
  void actionRequired(const PagamentoTransacaoModel& t);
  // Approved for a sale finalised without it or abandoned: money taken that no sale records.
  void pagamentoSemVenda(const PagamentoTransacaoModel& t);
  void changed();

 private:
  PagamentoHubService& hub() const;
  void iniciarAqui(const PagamentoTransacaoModel& t);
  void tick(const QString& id, quint64 geracao);
  void aoResponder(const QString& id, quint64 geracao, const PagamentoTransacaoModel& r);
  void esgotar(const QString& id, quint64 geracao, int ticks);
  void pararTimer(const QString& id);
  void registrar(const PagamentoTransacaoModel& t);
  void lembrarAprovacao(const PagamentoTransacaoModel& t);
  void aplicarReconciliacao(const QList<PagamentoTransacaoModel>& lista);

  PagamentoHubService* hub_;
  Clock* clock_;
  int intervaloMs_ = kIntervaloMs;
  bool encerrado_ = false;
  QHash<QString, PagamentoTransacaoModel> rastreadas_;
  QStringList ordem_;  // first-tracked order
  struct Acompanhamento {
    QTimer* timer = nullptr;
    int ticks = 0;
    quint64 geracao = 0;
    bool consultando = false;
  };
  QHash<QString, Acompanhamento> timers_;
  quint64 proximaGeracao_ = 1;
  QHash<QString, PagamentoTransacaoModel> aprovacoes_;
};
