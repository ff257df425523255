/*
 * Carries the billing gateways' HTTP calls and turns their answers into JSON, centavos and errors
 * the hub can act on. Each failure gets a code, and the hub uses it to tell a refusal from a
 * creation that may have gone through. The remaining helpers hold an answer against what was sent
 * or stored: the reference, the amount, the customer and the charge's id. Nothing is kept between
 * calls.
 */
#include "services/cobranca/cobranca_http.h"

#include <cmath>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"

namespace CobrancaHttp {

Resposta enviar(const PagamentoProvedorContexto& ctx, const QString& gateway, const QByteArray& metodo,
                const QString& url, const PagamentoHttp::Cabecalhos& cabecalhos, const std::optional<PJson>& corpo,
                int prazoSegundos) {
  // Empty means no body at all, which is not the same as a body of zero bytes.
  std::optional<QByteArray> bytes;
  if (corpo) bytes = PagamentoJson::codificar(*corpo);
  // a PUT or PATCH without a body still says so (Content-Length: 0), or a server waits for one
  if (!bytes && (metodo == "PUT" || metodo == "PATCH")) bytes = QByteArray();
  const PagamentoHttp::Resposta h = PagamentoHttp::enviar(ctx, metodo, url, cabecalhos, bytes, prazoSegundos);
  // Tested before the general failure so that a time limit keeps its own code. The hub treats both
  // codes as a creation that may have happened.
  if (h.timeout)
    throw AppException(QStringLiteral("Tempo limite esgotado na comunicação com o %1.").arg(gateway),
                       QStringLiteral("TIMEOUT"));
  if (!h.respondeu())
    throw AppException(QStringLiteral("Falha de comunicação com o %1: %2").arg(gateway, h.erro),
                       QStringLiteral("REDE"));
  // Any HTTP status counts as an answer here, 4xx and 5xx included; the caller judges it with
  // sucesso().
  return {h.status, h.corpo};
}

PJson json(const Resposta& r, const QString& gateway) {
  // The status is not looked at: a 200 whose body is not JSON also throws, and RESPOSTA_INVALIDA
  // makes the hub keep a creation in doubt.
  auto v = PagamentoJson::decodificar(r.corpo);
  if (!v)
    throw AppException(
        QStringLiteral("Resposta inválida do %1 (HTTP %2): o conteúdo não é JSON.").arg(gateway).arg(r.status),
        QStringLiteral("RESPOSTA_INVALIDA"));
  return *v;
}

// The status ends up in the code, which decides what the hub does: 422 gives HTTP_422, a refusal
// that frees the title, while 503 gives HTTP_503, which leaves it in doubt. The separator has to
// bring the opening parenthesis that the text closes.
void recusar(const QString& prefixo, const char* separador, const Resposta& r) {
  throw AppException(prefixo + QLatin1String(separador) + QString::number(r.status) + QStringLiteral("): ") + r.texto(),
                     QStringLiteral("HTTP_%1").arg(r.status));
}

PJson reais(qint64 centavos) { return static_cast<double>(centavos) / 100.0; }

std::optional<qint64> centavosDe(const PJson& obj, const char* chave) {
  if (!obj.is_object()) return std::nullopt;
  const auto it = obj.find(chave);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  double v = 0;
  if (it->is_number()) {
    v = it->get<double>();
  } else if (it->is_string()) {
    bool ok = false;
    v = QString::fromStdString(it->get<std::string>()).toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Rounding is needed because 0.29 * 100 is slightly below 29 in a double, and a plain cast would
  // give 28.
  return static_cast<qint64>(std::llround(v * 100.0));
}

// Only the blank test uses a trimmed copy. The result is the argument itself, spaces included, so
// it must not outlive a temporary passed in.
const QString& referenciaExigida(const QString& referencia, const QString& gateway) {
  if (referencia.trimmed().isEmpty())
    throw AppException(
        QStringLiteral("Cobrança no %1 pedida sem a referência da conta: nada foi enviado.").arg(gateway),
        QStringLiteral("SEM_REFERENCIA"));
  return referencia;
}

bool daCriacao(const PJson& entrada, const char* campoReferencia, const QString& referencia,
               const std::optional<qint64>& valorLidoCentavos, qint64 valorCentavos,
               const std::optional<QString>& clienteLido, const QString& cliente) {
  if (!entrada.is_object() || referencia.isEmpty()) return false;
  // An absent field reads as empty, which cannot equal the reference since an empty one was turned
  // away above.
  if (PagamentoJson::campo(entrada, campoReferencia).value_or(QString()) != referencia) return false;
  // Amount and customer can only rule an entry out: 15050 read against 15000 sent is another
  // charge, but an entry that gives no amount still matches by its reference.
  if (valorLidoCentavos && *valorLidoCentavos != valorCentavos) return false;
  if (clienteLido && !clienteLido->isEmpty() && !cliente.isEmpty() && *clienteLido != cliente) return false;
  return true;
}

// The text starts in lower case because the hub sets it in parentheses inside its own sentence.
void semConsulta(const QString& gateway, const QString& oQue) {
  throw AppException(QStringLiteral("o %1 não permite consultar %2 pela referência enviada; confira no painel do %1 "
                                    "e, se não houver cobrança, libere a conta para emitir outra")
                         .arg(gateway, oQue),
                     QStringLiteral("SEM_CONSULTA"));
}

// The day depends on the machine's time zone: 01:30 UTC is still the previous day at UTC-3.
QString data(const QDateTime& d) { return d.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

// The checks run in a fixed order: another charge's id first, since its amount would mean nothing
// here, then the amount, then a charge cancelled here.
CobrancaTransacaoModel conferirPago(const CobrancaTransacaoModel& antes, const CobrancaTransacaoModel& lida,
                                    const QString& gateway, const std::optional<QString>& idLido,
                                    const std::optional<qint64>& valorLidoCentavos) {
  if (lida.status != CobrancaStatus::PAGO) return lida;
  // Puts back the amount and date paid from before, so another charge's payment is not recorded on
  // this one.
  auto sinalizada = [&](CobrancaStatus status, const QString& mensagem) {
    CobrancaTransacaoModel r = lida.copyWith(status);
    r.valorPagoCentavos = antes.valorPagoCentavos;
    r.dataPagamento = antes.dataPagamento;
    r.mensagemErro = mensagem;
    return r;
  };
  if (idLido && !idLido->isEmpty() && antes.gatewayPaymentId && !antes.gatewayPaymentId->isEmpty() &&
      *idLido != *antes.gatewayPaymentId)
    return sinalizada(antes.status, QStringLiteral("A consulta ao %1 respondeu por outra cobrança (%2): situação "
                                                   "mantida, confira no painel do %1.")
                                        .arg(gateway, *idLido));
  // With 10000 asked, 10250 read is paid with 250 of fine and interest, and 9000 read is paid
  // short. A cancelled charge skips this and gets its own message below, whatever the amount.
  if (valorLidoCentavos && *valorLidoCentavos != antes.valorCentavos && antes.status != CobrancaStatus::CANCELADO) {
    // what the gateway received is paid: a late boleto's fine and interest is the difference the
    // title is settled with; less (paid short, a discount the gateway gave) is a part of the title,
    // the rest still owed and never taken as a discount
    CobrancaTransacaoModel r = lida;
    r.valorPagoCentavos = *valorLidoCentavos;
    if (*valorLidoCentavos < antes.valorCentavos) {
      r.mensagemErro = r.mensagemPagaAMenor(gateway);
      return r;
    }
    r.mensagemErro = QStringLiteral(
                         "O %1 recebeu %2 nesta cobrança de %3: %4 de multa e juros. Dê a baixa do título com essa "
                         "diferença.")
                         .arg(gateway, CurrencyFormatter::formatCentavos(*valorLidoCentavos),
                              CurrencyFormatter::formatCentavos(antes.valorCentavos),
                              CurrencyFormatter::formatCentavos(*valorLidoCentavos - antes.valorCentavos));
    return r;
  }
  if (antes.status == CobrancaStatus::CANCELADO) {
    // the money came in all the same: the charge is paid, a live one no second charge goes over,
    // and it says so until the title is settled with it or the amount is given back
    CobrancaTransacaoModel r = lida;
    r.mensagemErro =
        QStringLiteral(
            "Cobrança cancelada no sistema foi paga no %1 (%2): dê a baixa da conta com este pagamento ou "
            "devolva o valor ao cliente.")
            .arg(gateway, CurrencyFormatter::formatCentavos(valorLidoCentavos.value_or(antes.valorCentavos)));
    return r;
  }
  return lida;
}

}  // namespace CobrancaHttp
