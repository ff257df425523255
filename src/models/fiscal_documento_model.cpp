#include "models/fiscal_documento_model.h"

namespace {
struct FdStatusTexto {
  const char* armazenado;
  const char* rotulo;
};
// In the order of StatusDocumentoFiscal.
const FdStatusTexto kFdStatusTextos[] = {
    {"RASCUNHO", "Rascunho"},
    {"EM_PREPARACAO", "Em Preparação"},
    {"VALIDANDO", "Validando"},
    {"AGUARDANDO_ENVIO", "Aguardando Envio"},
    {"GERADO", "XML Gerado"},
    {"ASSINADO", "Assinado"},
    {"TRANSMITINDO", "Transmitindo"},
    {"AUTORIZADO", "Autorizado"},
    {"REJEITADO", "Rejeitado"},
    {"CONTINGENCIA", "Contingência Offline"},
    {"PENDENTE_TRANSMISSAO", "Pendente de Transmissão"},
    {"PENDENTE_CONSULTA", "Pendente de Consulta"},
    {"CANCELAMENTO_PENDENTE", "Cancelamento Pendente"},
    {"CANCELADO", "Cancelado"},
    {"DENEGADO", "Denegado"},
    {"INUTILIZADO", "Inutilizado"},
    {"ERRO_CONFIGURACAO", "Erro de Configuração"},
    {"ERRO_COMUNICACAO", "Erro de Comunicação"},
    {"PROCESSAMENTO_INDETERMINADO", "Processamento Indeterminado"},
};
}  // namespace

namespace StatusDocumentoFiscalTexto {
QString armazenado(StatusDocumentoFiscal s) {
  return QString::fromUtf8(kFdStatusTextos[static_cast<int>(s)].armazenado);
}
QString rotulo(StatusDocumentoFiscal s) { return QString::fromUtf8(kFdStatusTextos[static_cast<int>(s)].rotulo); }
}  // namespace StatusDocumentoFiscalTexto

bool FiscalDocumentoModel::isPendente() const {
  switch (statusFiscal) {
    case StatusDocumentoFiscal::contingencia:
    case StatusDocumentoFiscal::pendenteTransmissao:
    case StatusDocumentoFiscal::pendenteConsulta:
    case StatusDocumentoFiscal::aguardandoEnvio:
    case StatusDocumentoFiscal::erroComunicacao:
    case StatusDocumentoFiscal::processamentoIndeterminado:
      return true;
    default:
      return false;
  }
}
