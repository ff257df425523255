#include "services/nfse/nfse_error_resolver.h"

NFSeErrorResolver& NFSeErrorResolver::instance() {
  static NFSeErrorResolver resolver;
  return resolver;
}

NFSeXsdDiagnostico NFSeErrorResolver::decodificarErroXsd(const QString& mensagem) const {
  NFSeXsdDiagnostico d;
  d.grupo = QStringLiteral("Geral");
  d.problema = QStringLiteral("O XML gerado não está em conformidade com o Schema XSD v1.01.");
  d.proximaAcao = QStringLiteral("Verificar a estrutura no XSD oficial e validar localmente antes de enviar.");
  d.mensagemTecnica = mensagem;
  return d;
}
