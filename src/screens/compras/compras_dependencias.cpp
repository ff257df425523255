/*
 * Supplies the purchasing screens with their providers, services and navigation, filling only gaps
 * for most members so that a caller can inject its own. completar() sets the service functions and
 * needs no widget; resolverDe() takes providers and back navigation from the main layout around a
 * screen, and should come second because it builds on the city look-up already set. The remaining
 * methods answer permission and user questions from the user provider.
 */
#include "screens/compras/compras_dependencias.h"

#include "providers/app_state_registry.h"
#include "providers/cidade_provider.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "providers/sugestao_compra_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "screens/main_layout/main_layout.h"
#include "services/clientes/cep_service.h"
#include "services/policy/operation_policy_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"

void ComprasDependencias::completar() {
  if (!buscaCidades) buscaCidades = buscaCidadesPadrao();
  // The setting is read at each call rather than copied here, so a later change takes effect
  // without filling the structure again.
  if (!cepBaseUrl) cepBaseUrl = [] { return CepService::baseUrl(); };
  if (!cepTimeout) cepTimeout = [] { return CepService::timeoutSegundos(); };
  if (!consultarCnpj) consultarCnpj = [](const QString& c) { return ReceitaWsService::instance().consultarCnpj(c); };
  if (!politicaExclusao) {
    politicaExclusao = [](const QString& id) {
      return OperationPolicyService::instance().evaluate(id, EntityType::SUPPLIER, OriginContext::SUPPLIER_DETAILS);
    };
  }
  if (!formasCompra) formasCompra = [] { return FormaPagamentoRepository(nullptr, SyncOutboxPort::padrao()).getParaCompras(); };
  if (!vinculosDoFornecedor)
    vinculosDoFornecedor = [](const QString& id) { return ProdutoFornecedorRepository(SyncOutboxPort::padrao()).getPorFornecedor(id); };
}

void ComprasDependencias::resolverDe(QWidget* w) {
  MainLayout* layout = nullptr;
  // The climb starts at the parent, so `w` itself is not considered, and the nearest layout wins.
  // A null or detached widget finds none and leaves everything unchanged.
  for (QWidget* p = w ? w->parentWidget() : nullptr; p && !layout; p = p->parentWidget())
    layout = qobject_cast<MainLayout*>(p);
  if (!layout) return;
  if (AppStateRegistry* r = layout->registry()) {
    if (!fornecedores) fornecedores = r->as<FornecedorProvider>(HolderId::fornecedor);
    if (!compras) compras = r->as<CompraProvider>(HolderId::compra);
    if (!sugestoes) sugestoes = r->as<SugestaoCompraProvider>(HolderId::sugestaoCompra);
    if (!produtos) produtos = r->as<ProdutoProvider>(HolderId::produto);
    if (!usuarios) usuarios = r->as<UsuarioProvider>(HolderId::usuario);
    if (QPointer<CidadeProvider> cidades = r->as<CidadeProvider>(HolderId::cidade)) {
      // The previous look-up is kept for when the city provider has been destroyed. It must not be
      // empty, since calling an empty std::function throws.
      BuscaCidades reserva = buscaCidades;
      buscaCidades = [cidades, reserva](const QString& t, const std::optional<QString>& uf) {
        return cidades ? cidades->buscarCidades(t, uf) : reserva(t, uf);
      };
    }
  }
  if (!onVoltar) {
    QPointer<MainLayout> l(layout);
    onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
}

bool ComprasDependencias::verificar(QWidget* context, const QString& acao, const QString& descricao) const {
  if (!usuarios) return true;
  QPointer<QWidget> ctx(context);
  // The popup's target is guarded in case the screen closes first. With autoClose off, the refusal
  // does not dismiss itself.
  return usuarios->verificarOuAvisar(acao, descricao, [ctx](const QString& titulo, const QString& mensagem) {
    if (!ctx) return;
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDI");
    o.autoClose = false;
    showBlurredPopup(ctx, mensagem, titulo, PopupType::warning, o);
  });
}

// Empty both without a user provider and when nobody is logged in.
std::optional<QString> ComprasDependencias::usuarioId() const {
  if (usuarios && usuarios->usuarioLogado()) return usuarios->usuarioLogado()->id;
  return std::nullopt;
}

std::optional<QString> ComprasDependencias::usuarioNome() const {
  if (usuarios && usuarios->usuarioLogado()) return usuarios->usuarioLogado()->nome;
  return std::nullopt;
}
