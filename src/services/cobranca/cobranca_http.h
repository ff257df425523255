#pragma once

// The billing gateways' requests (their .cpp files only: the JSON header is heavy).

#include <QByteArray>
#include <QString>

#include <optional>

#include "models/cobranca_online_models.h"
#include "services/payments/pagamento_json.h"
#include "services/payments/pagamento_provedor_contexto.h"

namespace CobrancaHttp {

struct Resposta {
  int status = 0;
  QByteArray corpo;

  bool sucesso() const { return status >= 200 && status < 300; }
  QString texto() const { return QString::fromUtf8(corpo); }
};

// Blocking, with its own time limit. No answer is thrown (AppException): code "TIMEOUT"
// for a time limit run out, "REDE" for any other failure, naming the gateway.
Resposta enviar(const PagamentoProvedorContexto& ctx, const QString& gateway, const QByteArray& metodo,
                const QString& url, const PagamentoHttp::Cabecalhos& cabecalhos, const std::optional<PJson>& corpo,
                int prazoSegundos);

// The answer's JSON; a body that is not JSON is thrown, so nothing is stored from it.
PJson json(const Resposta& r, const QString& gateway);

// A creation refused: prefix + separator + status + "): " + the answer as it came.
[[noreturn]] void recusar(const QString& prefixo, const char* separador, const Resposta& r);

// Centavos as a JSON number in reais (15050 -> 150.5).
PJson reais(qint64 centavos);
// Reais read from an answer as centavos, halves away from zero; none when absent.
std::optional<qint64> centavosDe(const PJson& obj, const char* chave);
// A status read that says paid, held to the charge asked about: an answer naming another
// charge, or another amount, keeps the charge's status with the mismatch said in its error
// message; a charge cancelled here that the gateway reports paid is paid (the money came in),
// flagged so the operator settles the title with it or gives the money back. Reads that do not
// say paid pass as they are.
CobrancaTransacaoModel conferirPago(const CobrancaTransacaoModel& antes, const CobrancaTransacaoModel& lida,
                                    const QString& gateway, const std::optional<QString>& idLido,
                                    const std::optional<qint64>& valorLidoCentavos);

// The local calendar date "yyyy-MM-dd".
QString data(const QDateTime& d);

}  // namespace CobrancaHttp
