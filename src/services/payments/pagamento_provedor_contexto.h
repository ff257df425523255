#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

// How a charge request ends when it does not succeed, the same for every provider.
namespace PagamentoCobranca {

// Refused by the provider: the request's end logged with the status and the answer, the
// attempt DECLINED with the operator's message and the answer kept.
PagamentoTransacaoModel recusada(PagamentoLoggerService& logger, const QString& logId, int httpStatus,
                                 const QString& resposta, const PagamentoTransacaoModel& t, const QDateTime& agora);
// No answer: the request's end logged as NETWORK_ERROR, the attempt UNKNOWN (the charge may
// exist at the provider) with "Falha de comunicação com " + `comQuem` + ": " + the error.
PagamentoTransacaoModel semResposta(PagamentoLoggerService& logger, const QString& logId, const QString& erro,
                                    const QString& comQuem, const PagamentoTransacaoModel& t, const QDateTime& agora);

}  // namespace PagamentoCobranca
