#include "services/cobranca/cobranca_hub_service.h"

#include "core/app_exception.h"
#include "core/utils/log.h"

CobrancaHubService& CobrancaHubService::instance() {
  static CobrancaHubService s;
  return s;
}

void CobrancaHubService::recusar(const char* operacao) {
  Log::warn(QStringLiteral("[COBRANCA] %1: cobrança online indisponível").arg(QLatin1String(operacao)));
  throw AppException(kIndisponivel, QStringLiteral("COBRANCA_INDISPONIVEL"));
}

std::optional<CobrancaMetodo> CobrancaHubService::metodoDaModalidade(const QString& modalidade) {
  const QString m = modalidade.trimmed().toUpper();
  if (m == QLatin1String("BOLETO")) return CobrancaMetodo::BOLETO;
  if (m == QLatin1String("PIX")) return CobrancaMetodo::PIX;
  if (m == QLatin1String("LINK") || m == QLatin1String("CARTAO") || m == QLatin1String("CARTAO_CREDITO"))
    return CobrancaMetodo::LINK_PAGAMENTO;
  return std::nullopt;
}

CobrancaTransacaoModel CobrancaHubService::gerarPix(const ContaReceberModel&, std::optional<CobrancaProvedor>) {
  recusar("gerarPix");
}

CobrancaTransacaoModel CobrancaHubService::gerarBoleto(const ContaReceberModel&, std::optional<CobrancaProvedor>) {
  recusar("gerarBoleto");
}

CobrancaTransacaoModel CobrancaHubService::gerarLinkPagamento(const ContaReceberModel&,
                                                              std::optional<CobrancaProvedor>) {
  recusar("gerarLinkPagamento");
}

std::optional<CobrancaTransacaoModel> CobrancaHubService::emitirCobrancaAutomatica(const ContaReceberModel&,
                                                                                   const QString& modalidade) {
  if (!metodoDaModalidade(modalidade)) return std::nullopt;
  recusar("emitirCobrancaAutomatica");
}

CobrancaTransacaoModel CobrancaHubService::consultarStatus(const CobrancaTransacaoModel&) {
  recusar("consultarStatus");
}

bool CobrancaHubService::cancelarCobranca(const CobrancaTransacaoModel&) { recusar("cancelarCobranca"); }

std::optional<CobrancaTransacaoModel> CobrancaHubService::ultimaCobranca(const QString&) { return std::nullopt; }

CobrancaContratoRecorrenteModel CobrancaHubService::criarAssinatura(const CobrancaContratoRecorrenteModel&,
                                                                    CobrancaProvedor) {
  recusar("criarAssinatura");
}

bool CobrancaHubService::cancelarAssinatura(const CobrancaContratoRecorrenteModel&) { recusar("cancelarAssinatura"); }

QList<CobrancaContratoRecorrenteModel> CobrancaHubService::listarContratos(const QString&, const QString&,
                                                                           const QString&) {
  return {};
}
