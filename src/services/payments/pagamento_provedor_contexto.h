#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "services/payments/pagamento_provedor_interface.h"

class Clock;
class Database;
class OutboxPort;
class PagamentoLoggerService;
struct PagamentoTransacaoModel;

// What a card-machine provider takes from outside besides the integration's settings. Every
// member may be left empty for the program's own: tests hand in a file, a clock that moves
// by hand, a wait that does not sleep and short request time limits.
struct PagamentoProvedorContexto {
  std::shared_ptr<Database> database;      // empty: the process-wide database
  OutboxPort* outbox = nullptr;            // empty: the synchronisation's outbox
  Clock* clock = nullptr;                  // empty: the system clock
  std::function<void(qint64 ms)> esperar;  // empty: the calling thread sleeps
  int limiteRequisicaoMs = 0;              // above 0: no request waits longer than this

  std::shared_ptr<Database> banco() const;
  OutboxPort& fila() const;
  QDateTime agora() const;  // UTC
  void pausar(qint64 ms) const;
  // A setting (trimmed), else the given default.
  QString configuracao(const QString& chave, const QString& padrao) const;
  // A configured base address (no trailing "/"), else the given default.
  QString baseUrl(const QString& chave, const QString& padrao) const;
};

// One provider request over HttpFetch: the answer, or why none came.
namespace PagamentoHttp {

using Cabecalhos = QList<std::pair<QByteArray, QByteArray>>;

struct Resposta {
  int status = 0;
  QByteArray corpo;
  bool timeout = false;
  QString erro;  // empty when an answer came

  bool respondeu() const { return erro.isEmpty(); }
  QString texto() const { return QString::fromUtf8(corpo); }
};

// An id from an answer or the store as one path segment: "/", "?" or ".." never reach
// another resource.
QString segmento(const QString& id);

// Blocking; the time limit is capped by the context's limit. Answers are bounded to 4 MB.
Resposta enviar(const PagamentoProvedorContexto& ctx, const QByteArray& metodo, const QString& url,
                const Cabecalhos& cabecalhos, const std::optional<QByteArray>& corpo, int prazoSegundos);

}  // namespace PagamentoHttp

// How a charge and a refund start and end, the same for every provider.
namespace PagamentoCobranca {

// The new attempt of `c` at `terminal`: its id, SENDING, one instalment, the acquirer's CNPJ.
PagamentoTransacaoModel novaTentativa(const PagamentoProvedorInterface::Cobranca& c,
                                      const PagamentoIntegracaoModel& integracao,
                                      const PagamentoTerminalModel& terminal, PaymentProviderType provedor,
                                      const QString& cnpjCredenciadora, const QDateTime& agora);

// Refused by the provider: the request's end logged with the status and the answer, the
// attempt DECLINED with the operator's message and the answer kept.
PagamentoTransacaoModel recusada(PagamentoLoggerService& logger, const QString& logId, int httpStatus,
                                 const QString& resposta, const PagamentoTransacaoModel& t, const QDateTime& agora);
// No answer: the request's end logged as NETWORK_ERROR, the attempt UNKNOWN (the charge may
// exist at the provider) with "Falha de comunicação com " + `comQuem` + ": " + the error.
PagamentoTransacaoModel semResposta(PagamentoLoggerService& logger, const QString& logId, const QString& erro,
                                    const QString& comQuem, const PagamentoTransacaoModel& t, const QDateTime& agora);

// A refund request without an answer: its end logged (TIMEOUT or NET_ERROR) and the attempt
// with the failure's message; after a timeout, left to reconcile when `reconciliar` is given.
struct EstornoSemResposta {
  QString timeout;                     // the log's message of a timeout
  std::optional<QString> reconciliar;  // the attempt's message of a timeout to reconcile
  QString erroRede;                    // the log's message, before the error
  QString falha;                       // the attempt's message, before the error
};
PagamentoTransacaoModel estornoSemResposta(PagamentoLoggerService& logger, const QString& logId,
                                           const PagamentoHttp::Resposta& r, const EstornoSemResposta& textos,
                                           const PagamentoTransacaoModel& t, const QDateTime& agora);
// How a provider's refund answer names its outcome, its payment and its amount.
struct LeituraEstorno {
  QStringList estornado;          // status values (any case) that say the money went back
  QStringList recusado;           // status values of a refusal
  QList<QByteArray> camposId;     // members that name the payment refunded
  QStringList ids;                // this attempt's ids at the provider
  QList<QByteArray> camposValor;  // members with the amount refunded
  bool valorEmReais = false;      // the amount in reais (else in centavos)
};
// The stable key of every refund request of one attempt: a retry is the same refund.
QString chaveEstorno(const PagamentoTransacaoModel& t);
// A refund's answer: REFUNDED only when a 2xx answer names a refunded status and, where it
// says, this payment and the whole amount; a named refusal or a 4xx keeps the attempt's
// status with the refusal; "already refunded" is REFUNDED; anything else (an empty or
// unreadable body, another payment or amount, an unknown status, a 5xx) RECONCILIATION_REQUIRED.
PagamentoTransacaoModel estornoRespondido(PagamentoLoggerService& logger, const QString& logId,
                                          const PagamentoHttp::Resposta& r, const QString& provedor,
                                          const PagamentoTransacaoModel& t, const QDateTime& agora,
                                          const LeituraEstorno& leitura);

}  // namespace PagamentoCobranca
