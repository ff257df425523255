#include "screens/clientes/clientes_dependencias.h"

#include "providers/usuario_provider.h"
#include "repositories/empresa_repository.h"
#include "services/clientes/cep_service.h"
#include "services/policy/operation_policy_service.h"
#include "widgets/blurred_popup.h"

void ClientesDependencias::completar() {
  if (!buscaCidades) buscaCidades = buscaCidadesPadrao();
  if (!cepBaseUrl) cepBaseUrl = [] { return CepService::baseUrl(); };
  if (!consultarCnpj) consultarCnpj = [](const QString& c) { return ReceitaWsService::instance().consultarCnpj(c); };
  if (!localPadrao) {
    localPadrao = []() -> std::pair<QString, QString> {
      try {
        if (const auto e = EmpresaRepository().getEmpresaPrincipal())
          return {e->uf.trimmed().toUpper(), e->cidade.value_or(QString()).trimmed()};
      } catch (const std::exception&) {
        // no company yet: the form starts with no state
      }
      return {};
    };
  }
  if (!politicaExclusao) {
    politicaExclusao = [](const QString& id) {
      return OperationPolicyService::instance().evaluate(id, EntityType::CUSTOMER, OriginContext::CUSTOMER_DETAILS);
    };
  }
}

bool ClientesDependencias::verificar(QWidget* context, const QString& acao, const QString& descricao) const {
  if (!usuarios) return true;
  QPointer<QWidget> ctx(context);
  return usuarios->verificarOuAvisar(acao, descricao, [ctx](const QString& titulo, const QString& mensagem) {
    if (!ctx) return;
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDI");
    o.autoClose = false;
    showBlurredPopup(ctx, mensagem, titulo, PopupType::warning, o);
  });
}
