#include "platform/textos_falha.h"

#include <curl/curl.h>
#include <libxml/xmlerror.h>

namespace TextosFalha {

QString conexao(int codigoCurl, const Alvo& alvo, int timeoutSegundos) {
  switch (static_cast<CURLcode>(codigoCurl)) {
    case CURLE_OPERATION_TIMEDOUT:
      return timeoutSegundos > 0
                 ? QStringLiteral("Tempo limite de %1 s esgotado na comunicação com %2 (timeout).")
                       .arg(timeoutSegundos)
                       .arg(alvo.com)
                 : QStringLiteral("Tempo limite esgotado na comunicação com %1 (timeout).").arg(alvo.com);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return QStringLiteral("Não foi possível resolver o nome do %1.").arg(alvo.servidor);
    case CURLE_COULDNT_CONNECT:
      return QStringLiteral("Não foi possível conectar ao %1.").arg(alvo.servidor);
    case CURLE_PEER_FAILED_VERIFICATION:
      return QStringLiteral("O certificado do %1 não é confiável.").arg(alvo.servidor);
    case CURLE_SSL_CONNECT_ERROR:
      return QStringLiteral("Falha ao estabelecer a conexão segura com %1.").arg(alvo.com);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return QStringLiteral("A conexão com %1 foi interrompida antes da resposta.").arg(alvo.com);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return QStringLiteral("O endereço configurado do %1 é inválido.").arg(alvo.servidor);
    default:
      break;
  }
  return QStringLiteral("Falha de comunicação com %1.").arg(alvo.com);
}

bool semResposta(int codigoCurl) {
  switch (static_cast<CURLcode>(codigoCurl)) {
    case CURLE_OK:
    case CURLE_HTTP_RETURNED_ERROR:
      return false;
    default:
      return true;
  }
}

QString xml(int codigoLibxml, int linha, int coluna) {
  QString texto;
  switch (codigoLibxml) {
    case XML_ERR_ENTITY_LOOP:
    case XML_ERR_ENTITY_BOUNDARY:
      texto = QStringLiteral("O XML usa entidades em excesso ou em laço e foi recusado por segurança");
      break;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_ENTITY_NOT_FINISHED:
      texto = QStringLiteral("O XML usa uma entidade não declarada");
      break;
    case XML_ERR_DOCUMENT_EMPTY:
      texto = QStringLiteral("O arquivo está vazio");
      break;
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
      texto = QStringLiteral("Há conteúdo depois do fim do documento XML");
      break;
    case XML_ERR_TAG_NAME_MISMATCH:
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_GT_REQUIRED:
      texto = QStringLiteral("O XML está incompleto ou com marcações que não fecham");
      break;
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      texto = QStringLiteral("O XML contém caracteres inválidos para a codificação UTF-8");
      break;
    case XML_ERR_NO_MEMORY:
      texto = QStringLiteral("Memória insuficiente para ler o XML");
      break;
    default:
      texto = QStringLiteral("O arquivo não é um XML válido");
      break;
  }
  if (linha > 0) texto += QStringLiteral(" (linha %1, coluna %2)").arg(linha).arg(coluna);
  return texto;
}

}  // namespace TextosFalha
