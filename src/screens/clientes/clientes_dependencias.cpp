/*
 * Fills absent dependencies with process-wide services, keeping whatever the caller supplied, and
 * checks user rights with a popup on refusal.
 */
#include "screens/clientes/clientes_dependencias.h"

#include "providers/usuario_provider.h"
#include "services/clientes/cep_service.h"
#include "services/policy/operation_policy_service.h"
#include "widgets/blurred_popup.h"

// Leaves clientes, usuarios and onVoltar as they are; a second call changes nothing more.
void ClientesDependencias::completar() {
  if (!buscaCidades) buscaCidades = buscaCidadesPadrao();
  if (!cepBaseUrl) cepBaseUrl = [] { return CepService::baseUrl(); };
  if (!consultarCnpj) consultarCnpj = [](const QString& c) { return ReceitaWsService::instance().consultarCnpj(c); };
  if (!politicaExclusao) {
    politicaExclusao = [](const QString& id) {
      return OperationPolicyService::instance().evaluate(id, EntityType::CUSTOMER, OriginContext::CUSTOMER_DETAILS);
    };
  }
}

bool ClientesDependencias::verificar(QWidget* context, const QString& acao, const QString& descricao) const {
  if (!usuarios) return true;
  // The callback holds the widget weakly, so a refusal reported after the screen is destroyed
  // shows no popup.
  QPointer<QWidget> ctx(context);
  return usuarios->verificarOuAvisar(acao, descricao, [ctx](const QString& titulo, const QString& mensagem) {
    if (!ctx) return;
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDI");
    o.autoClose = false;
    showBlurredPopup(ctx, mensagem, titulo, PopupType::warning, o);
  });
}
