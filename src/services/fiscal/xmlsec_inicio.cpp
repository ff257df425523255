#include "services/fiscal/xmlsec_inicio.h"

#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <openssl/provider.h>

#include <mutex>

#include "services/fiscal/fiscal_xml_leitura.h"

namespace assinaturaxml {

namespace {

thread_local QString t_ultimoErroXmlsec;

void guardarErroXmlsec(const char* /*arquivo*/, int /*linha*/, const char* /*funcao*/, const char* /*objeto*/,
                       const char* assunto, int motivo, const char* mensagem) {
  QString texto;
  for (xmlSecSize i = 0; i < XMLSEC_ERRORS_MAX_NUMBER && xmlSecErrorsGetMsg(i); ++i) {
    if (xmlSecErrorsGetCode(i) == motivo) {
      texto = QString::fromUtf8(xmlSecErrorsGetMsg(i));
      break;
    }
  }
  if (mensagem && *mensagem) {
    texto += (texto.isEmpty() ? QString() : QStringLiteral(": ")) + QString::fromUtf8(mensagem);
  }
  if (assunto && *assunto)
    texto = QString::fromUtf8(assunto) + QStringLiteral(" (") + texto.trimmed() + QLatin1Char(')');
  // the first failure of a call says the most; later ones only repeat it up the stack
  if (t_ultimoErroXmlsec.isEmpty()) t_ultimoErroXmlsec = texto.trimmed();
}

}  // namespace

bool iniciarXmlsec() {
  static std::once_flag once;
  static bool pronto = false;
  std::call_once(once, [] {
    fiscalleitura::iniciarLibxml();
    if (xmlSecInit() < 0) return;
    if (xmlSecCheckVersion() != 1) return;
    if (xmlSecCryptoAppInit(nullptr) < 0) return;
    if (xmlSecCryptoInit() < 0) return;
    // errors become the caller's message, never lines on the console
    xmlSecErrorsSetCallback(guardarErroXmlsec);
    // signatures are written compact, with no line breaks in the template nor in base64
    // values, as the authorities' own signers write them; xmlsec wants a line size: one no
    // value reaches
    xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar*>(""));
    xmlSecBase64SetDefaultLineSize(1 << 24);
    pronto = true;
  });
  return pronto;
}

QString ultimoErroXmlsec() { return t_ultimoErroXmlsec; }

void limparErroXmlsec() { t_ultimoErroXmlsec.clear(); }

void carregarProvedorLegadoOpenSsl() {
  static std::once_flag once;
  std::call_once(once, [] {
    iniciarXmlsec();
    // retain_fallbacks keeps the default provider next to the legacy one
    [[maybe_unused]] static OSSL_PROVIDER* legado = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
  });
}

}  // namespace assinaturaxml
