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
// charge keeps the charge's status with the mismatch said in its error message. Another amount
// received is paid all the same, with that amount: more is fine and interest, said with the
// difference; less is paid short (its part settled, the rest still owed); a charge cancelled here that the gateway
// reports paid is paid (the money came in), flagged so the operator settles the title with it or gives the money back.
// Reads that do not say paid pass as they are.
CobrancaTransacaoModel conferirPago(const CobrancaTransacaoModel& antes, const CobrancaTransacaoModel& lida,
                                    const QString& gateway, const std::optional<QString>& idLido,
                                    const std::optional<qint64>& valorLidoCentavos);

// The reference a creation goes under: the hub's, stored before the request. None is thrown before
// anything is sent: a charge made without it could never be found again.
const QString& referenciaExigida(const QString& referencia, const QString& gateway);
// Whether an entry a look-up by reference listed is the charge sent: it names the reference in
// `campoReferencia` (absent or null names none) and, where the entry says them, the amount and
// the customer (`cliente`: the customer's id or document as that gateway holds it, empty when the
// entry cannot be told by it).
bool daCriacao(const PJson& entrada, const char* campoReferencia, const QString& referencia,
               const std::optional<qint64>& valorLidoCentavos, qint64 valorCentavos,
               const std::optional<QString>& clienteLido, const QString& cliente);
// A gateway with no look-up by reference: thrown, so the title stays in doubt and nothing is sent
// again by itself.
[[noreturn]] void semConsulta(const QString& gateway, const QString& oQue);

// The local calendar date "yyyy-MM-dd".
QString data(const QDateTime& d);

}  // namespace CobrancaHttp
