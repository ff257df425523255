/*
 * Answers for the work orders where none are connected: each call of the port logs a warning with
 * the order's id and throws, so a caller cannot take silence for success.
 */
#include "services/nfse/nfse_ordem_servico_port.h"

#include "core/app_exception.h"
#include "core/utils/log.h"

namespace {

class OrdemServicoIndisponivel : public NfseOrdemServicoPort {
 public:
  void vincularNfse(const QString& ordemServicoId, const QString&) override { falhar(ordemServicoId); }
  std::optional<NfseOrdemServicoSituacao> obterPorId(const QString& ordemServicoId) override {
    falhar(ordemServicoId);
    // Not reached, since falhar does not return.
    return std::nullopt;
  }
  void salvar(const NfseOrdemServicoSituacao& situacao) override { falhar(situacao.id); }

 private:
  [[noreturn]] static void falhar(const QString& id) {
    const QString msg = QStringLiteral("Ordens de serviço indisponíveis nesta instalação (OS ") + id + QLatin1Char(')');
    Log::warn(QStringLiteral("[NFSeService] ") + msg);
    throw AppException(msg, QStringLiteral("ORDEM_SERVICO_INDISPONIVEL"));
  }
};

}  // namespace

NfseOrdemServicoPort& NfseOrdemServicoPort::indisponivel() {
  // Built on the first call and shared by the later ones; it holds no state.
  static OrdemServicoIndisponivel porta;
  return porta;
}
