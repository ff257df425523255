// PIX charges of the Mercado Pago provider.
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_json.h"
#include "services/payments/pagamento_logger_service.h"

using PagamentoJson::s;

namespace {

std::optional<QString> pixIdPagamento(const PagamentoTransacaoModel& t) {
  const std::optional<QString> id = t.providerPaymentId ? t.providerPaymentId : t.providerOrderId;
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

}  // namespace

PagamentoTransacaoModel MercadoPagoPaymentService::criarPixCobranca(qint64 amountCents,
                                                                    const PagamentoIntegracaoModel& integracao,
                                                                    const QString& descricao,
                                                                    const QString& idempotencyKey,
                                                                    const std::optional<QString>& saleId) {
  auto& logger = PagamentoLoggerService::instance();
  const QString requestId = PagamentoLoggerService::gerarRequestId();
  const QDateTime agora = ctx_.agora();
  PagamentoTransacaoModel t;
  t.id = UuidUtil::v7();
  t.amountCents = amountCents;
  t.empresaId = integracao.empresaId;
  t.idempotencyKey = idempotencyKey;
  t.paymentMethodTipo = QStringLiteral("PIX");
  t.provider = PaymentProviderType::MERCADO_PAGO;
  t.saleId = saleId;
  t.installments = 1;
  t.cnpjCredenciadora = kCnpjCredenciadora;
  t.status = PaymentTransactionStatus::SENDING;
  t.criadoEm = agora;
  const QString expira =
      agora.addSecs(1800).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
  const QString referencia = referenciaExterna(saleId, idempotencyKey);
  const QString email = ctx_.configuracao(kChaveEmailPagadorPix, kEmailPagadorPixPadrao);

  PJson corpo;
  corpo["transaction_amount"] = static_cast<double>(amountCents) / 100.0;
  corpo["description"] = s(descricao);
  corpo["payment_method_id"] = "pix";
  corpo["payer"] = {{"email", s(email)}};
  corpo["external_reference"] = s(referencia);
  corpo["date_of_expiration"] = s(expira);
  PJson registro = corpo;
  registro.erase("payer");

  const QString destino = url(QStringLiteral("/v1/payments"));
  const auto inicio = logger.registrarInicioRequest({.empresaId = integracao.empresaId,
                                                     .endpoint = destino,
                                                     .httpMethod = QStringLiteral("POST"),
                                                     .operacao = QStringLiteral("CRIAR_PIX"),
                                                     .provider = QStringLiteral("MERCADO_PAGO"),
                                                     .requestId = requestId,
                                                     .saleId = saleId,
                                                     .paymentAttemptId = idempotencyKey,
                                                     .requestPayload = PagamentoJson::codificarTexto(registro)});
  Log::info(QStringLiteral("[PIX_MP] Iniciando cobrança: Venda: %1 | Valor: R$ %2 | Idempotency key: %3")
                .arg(saleId.value_or(QString()), valorTexto(amountCents), idempotencyKey));
  const auto r = PagamentoHttp::enviar(ctx_, "POST", destino, cabecalhos(integracao, idempotencyKey),
                                       PagamentoJson::codificar(corpo), 45);
  if (r.timeout) {
    Log::warn(QStringLiteral("[PIX_MP] Timeout ao criar cobrança PIX"));
    const QString msg = QStringLiteral("Tempo limite esgotado criando cobrança PIX no Mercado Pago.");
    logger.registrarFimRequest({.httpStatus = 408,
                                .logId = inicio.id,
                                .errorCode = QStringLiteral("TIMEOUT"),
                                .errorMessage = msg,
                                .isTimeout = true});
    return t.copyWith({.status = PaymentTransactionStatus::UNKNOWN, .errorMessage = msg, .atualizadoEm = ctx_.agora()});
  }
  QString erro = r.erro;
  if (r.respondeu()) {
    Log::info(QStringLiteral("[PIX_MP] Resposta Mercado Pago: HTTP %1").arg(r.status));
    if (r.status == 200 || r.status == 201) {
      const auto resposta = PagamentoJson::decodificar(r.corpo);
      if (resposta && resposta->is_object()) {
        const QString id = PagamentoJson::campo(*resposta, "id").value_or(QString());
        const QString status = PagamentoJson::campo(*resposta, "status").value_or(QString());
        std::optional<QString> qr;
        std::optional<QString> qr64;
        if (const PJson* poi = PagamentoJson::objeto(*resposta, "point_of_interaction")) {
          if (const PJson* dados = PagamentoJson::objeto(*poi, "transaction_data")) {
            qr = PagamentoJson::campo(*dados, "qr_code");
            qr64 = PagamentoJson::campo(*dados, "qr_code_base64");
          }
        }
        PagamentoTransacaoModel out =
            t.copyWith({.status = status == QLatin1String("approved") ? PaymentTransactionStatus::APPROVED
                                                                      : PaymentTransactionStatus::WAITING_TERMINAL,
                        .providerPaymentId = id,
                        .providerTransactionId = id,
                        .rawResponseJson = r.texto(),
                        .qrCode = qr,
                        .qrCodeBase64 = qr64,
                        .expiracao = expira,
                        .atualizadoEm = ctx_.agora()});
        Log::info(QStringLiteral("[PIX_MP] Cobrança criada. ID externo: %1 | Status: %2 | QR recebido: %3")
                      .arg(id, status, qr && !qr->isEmpty() ? QStringLiteral("true") : QStringLiteral("false")));
        logger.registrarFimRequest({.httpStatus = r.status,
                                    .logId = inicio.id,
                                    .success = true,
                                    .providerStatus = status,
                                    .responsePayload = QStringLiteral("PIX ID %1 criado com sucesso").arg(id)});
        return out;
      }
      erro = QStringLiteral("resposta do Mercado Pago não é um objeto JSON");
    } else {
      Log::warn(QStringLiteral("[PIX_MP] Erro ao criar cobrança: ") +
                PagamentoErroHelper::formatarErroCobranca(r.status, r.texto()));
      return PagamentoCobranca::recusada(logger, inicio.id, r.status, r.texto(), t, ctx_.agora());
    }
  }
  Log::warn(QStringLiteral("[PIX_MP] Erro ao criar PIX: ") + erro);
  return PagamentoCobranca::semResposta(logger, inicio.id, erro, QStringLiteral("o Mercado Pago"), t, ctx_.agora());
}

PagamentoTransacaoModel MercadoPagoPaymentService::consultarPixStatus(const PagamentoIntegracaoModel& integracao,
                                                                      const PagamentoTransacaoModel& t) {
  const auto id = pixIdPagamento(t);
  if (!id) return t;
  const auto r = PagamentoHttp::enviar(ctx_, "GET", url(QStringLiteral("/v1/payments/") + PagamentoHttp::segmento(*id)),
                                       cabecalhos(integracao), std::nullopt, 10);
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[PIX_MP] Erro ao consultar status PIX: ") + r.erro);
    return t;
  }
  if (r.status != 200) {
    Log::warn(QStringLiteral("[PIX_MP] Consulta de status HTTP %1").arg(r.status));
    return t;
  }
  const auto resposta = PagamentoJson::decodificar(r.corpo);
  if (!resposta || !resposta->is_object()) {
    Log::warn(QStringLiteral("[PIX_MP] Erro ao consultar status PIX: resposta não é um objeto JSON"));
    return t;
  }
  const QString st = PagamentoJson::campo(*resposta, "status").value_or(QString()).trimmed().toLower();
  Log::info(QStringLiteral("[PIX_MP] Consulta de status ID %1 -> %2").arg(*id, st));
  std::optional<PaymentTransactionStatus> novo;
  std::optional<QString> aviso;
  // paid or given back only when the answer is of this payment and of the amount charged
  const auto nomeado = PagamentoJson::campo(*resposta, "id");
  const auto valor = PagamentoJson::centavos(*resposta, "transaction_amount");
  const bool confere = nomeado && nomeado->trimmed() == *id && valor == t.amountCents;
  if (st == QLatin1String("approved")) {
    if (confere) {
      Log::info(QStringLiteral("[PIX_MP] Pagamento aprovado!"));
      novo = PaymentTransactionStatus::APPROVED;
    } else {
      Log::warn(QStringLiteral("[PIX_MP] Aprovação não confere com a cobrança %1: pagamento %2, valor %3")
                    .arg(*id, nomeado.value_or(QStringLiteral("?")),
                         PagamentoJson::campo(*resposta, "transaction_amount").value_or(QStringLiteral("?"))));
      novo = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
      aviso = QStringLiteral(
          "O Mercado Pago informou uma aprovação que não confere com esta cobrança (pagamento ou "
          "valor diferente). Confira o pagamento antes de seguir.");
    }
  } else if (st == QLatin1String("pending") || st == QLatin1String("in_process")) {
    novo = PaymentTransactionStatus::WAITING_TERMINAL;
  } else if (st == QLatin1String("cancelled")) {
    Log::info(QStringLiteral("[PIX_MP] Pagamento cancelado."));
    novo = PaymentTransactionStatus::CANCELED;
  } else if (st == QLatin1String("rejected")) {
    novo = PaymentTransactionStatus::DECLINED;
  } else if (st == QLatin1String("refunded") || st == QLatin1String("charged_back")) {
    if (!confere) {
      Log::warn(QStringLiteral("[PIX_MP] Estorno lido não confere com a cobrança %1: pagamento %2, valor %3")
                    .arg(*id, nomeado.value_or(QStringLiteral("?")),
                         PagamentoJson::campo(*resposta, "transaction_amount").value_or(QStringLiteral("?"))));
      return t;
    }
    novo = PaymentTransactionStatus::REFUNDED;
  }
  if (aviso)
    return t.copyWith(
        {.status = novo, .errorMessage = aviso, .rawResponseJson = r.texto(), .atualizadoEm = ctx_.agora()});
  return t.copyWith({.status = novo,
                     .authorizationCode = PagamentoJson::campo(*resposta, "authorization_code"),
                     .nsu = PagamentoJson::campo(*resposta, "acquirer_reference").value_or(*id),
                     .rawResponseJson = r.texto(),
                     .atualizadoEm = ctx_.agora()});
}

bool MercadoPagoPaymentService::cancelarPixCobranca(const PagamentoIntegracaoModel& integracao,
                                                    const PagamentoTransacaoModel& t) {
  const auto id = pixIdPagamento(t);
  if (!id) return false;
  const auto r =
      PagamentoHttp::enviar(ctx_, "PUT", url(QStringLiteral("/v1/payments/") + PagamentoHttp::segmento(*id)),
                            cabecalhos(integracao, UuidUtil::v7()), QByteArrayLiteral(R"({"status":"cancelled"})"), 10);
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[PIX_MP] Erro ao cancelar cobrança PIX: ") + r.erro);
    return false;
  }
  Log::info(QStringLiteral("[PIX_MP] Cancelamento PIX ID %1 -> HTTP %2").arg(*id).arg(r.status));
  if (r.status == 200 || r.status == 204) return true;
  const auto resposta = PagamentoJson::decodificar(r.corpo);
  if (!resposta || !resposta->is_object()) {
    Log::warn(QStringLiteral("[PIX_MP] Erro ao cancelar cobrança PIX: resposta não é um objeto JSON"));
    return false;
  }
  return PagamentoJson::campo(*resposta, "status") == QStringLiteral("cancelled");
}
