/*
 * Turns TEF readiness states into their identifier and screen texts by using the enum value as an
 * index into one table, and builds the one-line text of a diagnostic result with them.
 */
#include "services/payments/tef/tef_adapter_interface.h"

namespace {
struct TefValorStatus {
  const char* nome;
  const char* rotulo;
};
// Same order as TefIntegrationStatus, one entry per value: a state added or moved there must be
// added or moved here, or the texts shift and an index can run past the end.
const TefValorStatus kTefValores[] = {
    {"desabilitado", "Desabilitado no Caixa"},           {"configIncompleta", "Configuração Incompleta"},
    {"aguardandoInstalacao", "Aguardando Instalação"},   {"aguardandoCredenciamento", "Aguardando Credenciamento"},
    {"componenteLocalizado", "Componente Localizado"},   {"comunicacaoValidada", "Comunicação Validada"},
    {"aguardandoHomologacao", "Aguardando Homologação"}, {"prontoParaTransacoes", "Pronto para Transações"},
    {"erroComunicacao", "Erro de Comunicação"},
};
}  // namespace

namespace TefIntegrationStatusTexto {
QString nome(TefIntegrationStatus s) { return QString::fromLatin1(kTefValores[static_cast<int>(s)].nome); }
QString textoCompleto(TefIntegrationStatus s) { return QStringLiteral("TefIntegrationStatus.") + nome(s); }
QString rotulo(TefIntegrationStatus s) { return QString::fromUtf8(kTefValores[static_cast<int>(s)].rotulo); }
}  // namespace TefIntegrationStatusTexto

QString TefDiagnosticResult::toString() const {
  return QStringLiteral("TefDiagnosticResult(solucao: %1, sucesso: %2, status: %3, msg: %4)")
      .arg(solucao, sucesso ? QStringLiteral("true") : QStringLiteral("false"), TefIntegrationStatusTexto::nome(status),
           mensagem);
}
