/*
 * Gives the promotion screens their working functions from two sources.
 * completarComHoldersDoLayout searches the widget tree for the main layout and wires functions to
 * the data it holds, or to the navigator when there is no layout; completar then fills the gaps
 * with repositories and services. Both leave an entry that is already set alone, so the layout
 * step has to run first, or the defaults would take its places. The default repositories are
 * created when a function is called, not when it is wired.
 */
#include "screens/promocoes/promocoes_dependencias.h"

#include <QPointer>

#include "core/navigation/app_navigator.h"
#include "providers/app_state_registry.h"
#include "providers/categoria_provider.h"
#include "providers/filial_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/categoria_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "screens/etiquetas/etiquetas_screen.h"
#include "screens/main_layout/main_layout.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// over the database open at the time of the call
std::unique_ptr<ProdutoRepository> catalogoDasPromocoes() {
  return std::make_unique<ProdutoRepository>(SyncOutboxPort::padrao());
}

}  // namespace

// A missing function, an empty name and a name made of spaces all give "Operador", so callers
// receive a non-empty user name.
QString PromocoesDependencias::usuario() const {
  const QString nome = usuarioNome ? usuarioNome().trimmed() : QString();
  return nome.isEmpty() ? QStringLiteral("Operador") : nome;
}

// Running it again changes nothing that is already filled. usuarioNome and onVoltar stay unset
// here: usuario() copes with the first, and PromocoesScreen tests the second before calling it.
void PromocoesDependencias::completar() {
  if (!listarTodas)
    listarTodas = [](const QString& situacao, const QString& busca) {
      return PromocaoRepository(SyncOutboxPort::padrao()).listarTodas(situacao, busca);
    };
  if (!obterPorId)
    obterPorId = [](const QString& id) { return PromocaoRepository(SyncOutboxPort::padrao()).obterPorId(id); };
  if (!verificarConflitos)
    verificarConflitos = [](const QDateTime& fim, const QDateTime& inicio, const std::optional<QString>& id,
                            const QStringList& ids) {
      // The end comes before the start and both are QDateTime, so swapped arguments would still
      // compile. An absent id is passed on as an empty string.
      return PromocaoRepository(SyncOutboxPort::padrao()).verificarConflitos(fim, inicio, id.value_or(QString()), ids);
    };
  if (!salvarPromocao)
    salvarPromocao = [](const PromocaoModel& p, const QStringList& lojas, const QList<PromocaoItemModel>& itens,
                        const QString& usuario) {
      return PromotionService::instance().salvarPromocao(p, lojas, itens, usuario);
    };
  if (!alterarStatus)
    alterarStatus = [](const QString& id, const QString& usuario) {
      return PromotionService::instance().alterarStatus(id, usuario);
    };
  if (!excluirPromocao)
    excluirPromocao = [](const QString& id, const QString& motivo, const QString& usuario) {
      return PromotionService::instance().excluirPromocao(id, motivo, usuario);
    };
  if (!produtoPorId) produtoPorId = [](const QString& id) { return catalogoDasPromocoes()->getById(id); };
  if (!produtosCarregados) produtosCarregados = [] { return QList<ProdutoModel>{}; };
  if (!buscarProdutos)
    buscarProdutos = [](const QString& texto) {
      ProdutoListagem f;
      f.query = texto;
      // A typed search asks for 50 products at most, while the category query below sets no limit
      // of its own.
      f.limit = 50;
      return catalogoDasPromocoes()->getAll(f);
    };
  if (!produtosDaCategoria)
    produtosDaCategoria = [](const QString& categoriaId) {
      ProdutoListagem f;
      f.categoriaId = categoriaId;
      return catalogoDasPromocoes()->getAll(f);
    };
  if (!categorias) categorias = [] { return CategoriaRepository(SyncOutboxPort::padrao()).getAll(); };
  if (!lojas) lojas = [] { return QList<FilialModel>{}; };
  if (!agora) agora = [] { return QDateTime::currentDateTime(); };
  if (!abrirEtiquetas)
    abrirEtiquetas = [](QWidget*, const QList<ProdutoModel>& produtos) {
      AppNavigatorView* nav = AppNavigator::currentState();
      if (!nav) return;
      // The labels screen calls back much later, when the navigator may be gone, hence the guarded
      // pointer.
      QPointer<AppNavigatorView> n(nav);
      nav->push(new EtiquetasScreen(0, produtos, nullptr, [n] {
        if (n) n->pop();
      }));
    };
  if (!podeVoltar) podeVoltar = [] { return false; };
}

void completarComHoldersDoLayout(PromocoesDependencias& deps, QWidget* screen) {
  MainLayout* layout = nullptr;
  for (QWidget* w = screen ? screen->parentWidget() : nullptr; w && !layout; w = w->parentWidget())
    layout = qobject_cast<MainLayout*>(w);
  if (!layout) {
    // pushed as a route of its own: back leaves it when the navigator can go back
    QPointer<QWidget> tela(screen);
    // Finds, at the time of the call, the widget the navigator knows: the screen itself or its
    // nearest ancestor that is a route. The result is null when the screen is gone or sits in no
    // route.
    auto rota = [tela]() -> QWidget* {
      AppNavigatorView* nav = AppNavigator::currentState();
      for (QWidget* w = tela; w && nav; w = w->parentWidget())
        if (nav->indexOf(w) >= 0) return w;
      return nullptr;
    };
    if (!deps.podeVoltar)
      deps.podeVoltar = [rota] {
        AppNavigatorView* nav = AppNavigator::currentState();
        return nav && nav->canPop() && rota();
      };
    if (!deps.onVoltar)
      deps.onVoltar = [rota] {
        if (AppNavigatorView* nav = AppNavigator::currentState())
          if (QWidget* r = rota()) nav->removeRoute(r);
      };
    return;
  }
  // a module page of the main layout: the layout's own navigation leads away
  if (!deps.podeVoltar) deps.podeVoltar = [] { return false; };
  if (AppStateRegistry* reg = layout->registry()) {
    if (QPointer<ProdutoProvider> p = reg->as<ProdutoProvider>(HolderId::produto)) {
      // The lambdas hold a guarded pointer, so once the provider is destroyed they answer with an
      // empty result instead of touching freed memory.
      if (!deps.produtoPorId)
        deps.produtoPorId = [p](const QString& id) { return p ? p->repository().getById(id) : std::nullopt; };
      if (!deps.produtosCarregados) deps.produtosCarregados = [p] { return p ? p->produtos() : QList<ProdutoModel>{}; };
      if (!deps.produtosDaCategoria)
        deps.produtosDaCategoria = [p](const QString& categoriaId) {
          ProdutoListagem f;
          f.categoriaId = categoriaId;
          return p ? p->repository().getAll(f) : QList<ProdutoModel>{};
        };
    }
    if (QPointer<CategoriaProvider> c = reg->as<CategoriaProvider>(HolderId::categoria); c && !deps.categorias)
      deps.categorias = [c] {
        if (!c) return QList<CategoriaModel>{};
        // The first call with nothing loaded triggers the load, then the list is read again. While
        // it stays empty, later calls try the load again.
        if (c->categorias().isEmpty()) c->carregarCategorias();
        return c->categorias();
      };
    if (QPointer<FilialProvider> f = reg->as<FilialProvider>(HolderId::filial); f && !deps.lojas)
      deps.lojas = [f] { return f ? f->lojasCarregadas() : QList<FilialModel>{}; };
    if (QPointer<UsuarioProvider> u = reg->as<UsuarioProvider>(HolderId::usuario); u && !deps.usuarioNome)
      deps.usuarioNome = [u] { return u && u->usuarioLogado() ? u->usuarioLogado()->nome : QString(); };
  }
}
