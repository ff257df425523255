/*
 * Gives the stock screens their providers and answers questions about the current store, the user
 * and their rights. completar() has to run before the rest can rely on holders the caller did not
 * pass. Until then the store and company ids come from fixed fallbacks.
 */
#include "screens/estoque/estoque_dependencias.h"

#include "providers/ajuste_estoque_provider.h"
#include "providers/app_state_registry.h"
#include "providers/armazem_provider.h"
#include "providers/estoque_provider.h"
#include "providers/filial_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/blurred_popup.h"

void EstoqueDependencias::completar(QWidget* tela) {
  MainLayout* layout = nullptr;
  // Starts at `tela` itself and climbs to the nearest main layout. If there is none, the holders
  // stay as they were, null ones included.
  for (QWidget* w = tela; w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout || !layout->registry()) return;
  AppStateRegistry* r = layout->registry();
  // Only gaps are filled, so a provider passed in by the caller wins over the registry's.
  if (!produtos) produtos = r->as<ProdutoProvider>(HolderId::produto);
  if (!estoque) estoque = r->as<EstoqueProvider>(HolderId::estoque);
  if (!ajustes) ajustes = r->as<AjusteEstoqueProvider>(HolderId::ajusteEstoque);
  if (!armazens) armazens = r->as<ArmazemProvider>(HolderId::armazem);
  if (!filiais) filiais = r->as<FilialProvider>(HolderId::filial);
  if (!usuarios) usuarios = r->as<UsuarioProvider>(HolderId::usuario);
}

std::optional<UsuarioModel> EstoqueDependencias::usuarioLogado() const {
  return usuarios ? usuarios->usuarioLogado() : std::nullopt;
}

QString EstoqueDependencias::filialId() const {
  // A store with an empty id is treated like no store.
  if (filiais && filiais->lojaAtualModelo() && !filiais->lojaAtualModelo()->id.isEmpty())
    return filiais->lojaAtualModelo()->id;
  return QStringLiteral("filial-matriz");
}

QString EstoqueDependencias::empresaId() const {
  if (filiais && filiais->lojaAtualModelo() && !filiais->lojaAtualModelo()->empresaId.isEmpty())
    return filiais->lojaAtualModelo()->empresaId;
  return QStringLiteral("empresa-principal");
}

bool EstoqueDependencias::verificar(QWidget* tela, const QString& acao, const QString& descricao) const {
  // without the users holder nobody is logged in: the register refuses the write itself
  if (!usuarios) return true;
  // The refusal callback holds the screen weakly and shows no popup if it is gone.
  QPointer<QWidget> t(tela);
  return usuarios->verificarOuAvisar(acao, descricao, [t](const QString& titulo, const QString& mensagem) {
    if (t) showBlurredPopup(t, mensagem, titulo, PopupType::warning);
  });
}
