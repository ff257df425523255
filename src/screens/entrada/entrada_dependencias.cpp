/*
 * Gives the goods-receipt screens their store, user and settings, whether or not they sit in the
 * main layout yet. resolverDe fills absent holders from the nearest MainLayout above a widget, and
 * the getters fall back to a default, an empty optional or the stored settings while a holder is
 * missing, so a screen may call them from its constructor. lerAoConhecerLoja links the two stages:
 * it attaches a LojaDaEntrada that resolves the holders on first show and has the screen read
 * again if the store turns out different.
 */
#include "screens/entrada/entrada_dependencias.h"

#include "providers/app_state_registry.h"
#include "providers/categoria_provider.h"
#include "providers/compra_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/filial_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "screens/main_layout/main_layout.h"
#include "services/sync_service/sync_outbox_port.h"

#include <QDebug>
#include <QEvent>

namespace {

// The store and company the screen's lists were last read for.
QString chaveDaLoja(const EntradaDependencias& d) {
  // With no store known the key is "empresa_padrao|"; once a store loads, either half changing is
  // enough to call for a new read.
  return d.empresaId() + QLatin1Char('|') + d.filialId().value_or(QString());
}

// Owned by the screen through QObject parenting. It records the key at construction, so it has to
// be created right after the screen's first read, with the same holders.
class LojaDaEntrada : public QObject {
 public:
  LojaDaEntrada(QWidget* tela, EntradaDependencias* deps, std::function<bool()> ehPagina, std::function<void()> ler)
      : QObject(tela),
        tela_(tela),
        deps_(deps),
        ehPagina_(std::move(ehPagina)),
        ler_(std::move(ler)),
        lida_(chaveDaLoja(*deps)) {
    tela->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Reacts to the first show only, so the store signal isn't connected twice. The filter returns
    // false throughout, leaving the event to reach the screen.
    if (o != tela_ || e->type() != QEvent::Show || vista_) return false;
    vista_ = true;
    // The holders come first because `filiais` may be filled only here. The check after connecting
    // catches a store that was loaded before the connection existed.
    if (!ehPagina_ || !ehPagina_()) deps_->resolverDe(tela_);
    if (deps_->filiais) connect(deps_->filiais, &AppStateHolder::changed, this, &LojaDaEntrada::lerSeMudou);
    lerSeMudou();
    return false;
  }

 private:
  void lerSeMudou() {
    const QString agora = chaveDaLoja(*deps_);
    if (agora == lida_) return;
    // Stored before reading, so a change signalled during ler_ is compared with the new key and
    // doesn't repeat the same read.
    lida_ = agora;
    if (ler_) ler_();
  }

  QWidget* tela_;
  EntradaDependencias* deps_;
  std::function<bool()> ehPagina_;
  std::function<void()> ler_;
  QString lida_;
  bool vista_ = false;
};

}  // namespace

// The search starts at the parent of `w`, so a widget without one finds nothing and the holders
// stay as they are. Holders already set are kept.
void EntradaDependencias::resolverDe(QWidget* w) {
  MainLayout* layout = nullptr;
  for (QWidget* p = w ? w->parentWidget() : nullptr; p && !layout; p = p->parentWidget())
    layout = qobject_cast<MainLayout*>(p);
  if (!layout) return;
  if (AppStateRegistry* r = layout->registry()) {
    if (!usuarios) usuarios = r->as<UsuarioProvider>(HolderId::usuario);
    if (!filiais) filiais = r->as<FilialProvider>(HolderId::filial);
    if (!configuracao) configuracao = r->as<ConfiguracaoProvider>(HolderId::configuracao);
    if (!compras) compras = r->as<CompraProvider>(HolderId::compra);
    if (!produtos) produtos = r->as<ProdutoProvider>(HolderId::produto);
    if (!categorias) categorias = r->as<CategoriaProvider>(HolderId::categoria);
    if (!fornecedores) fornecedores = r->as<FornecedorProvider>(HolderId::fornecedor);
  }
  if (!onVoltar) {
    QPointer<MainLayout> l(layout);
    onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
}

// The watcher keeps `this`, so the struct has to stay at the same address for as long as the
// screen lives.
void EntradaDependencias::lerAoConhecerLoja(QWidget* tela, std::function<bool()> ehPagina, std::function<void()> ler) {
  if (tela) new LojaDaEntrada(tela, this, std::move(ehPagina), std::move(ler));
}

QString EntradaDependencias::empresaId() const {
  if (filiais && filiais->lojaAtualModelo() && !filiais->lojaAtualModelo()->empresaId.isEmpty())
    return filiais->lojaAtualModelo()->empresaId;
  return kEntradaEmpresaPadrao;
}

// Checked apart from the company: a store with an id but an empty company gives its own id here
// and the default company above.
std::optional<QString> EntradaDependencias::filialId() const {
  if (filiais && filiais->lojaAtualModelo() && !filiais->lojaAtualModelo()->id.isEmpty())
    return filiais->lojaAtualModelo()->id;
  return std::nullopt;
}

std::optional<QString> EntradaDependencias::usuarioId() const {
  if (usuarios && usuarios->usuarioLogado()) return usuarios->usuarioLogado()->id;
  return std::nullopt;
}

std::optional<QString> EntradaDependencias::usuarioNome() const {
  if (usuarios && usuarios->usuarioLogado()) return usuarios->usuarioLogado()->nome;
  return std::nullopt;
}

namespace {
// A failed read is logged and gives an empty string, so the screen keeps working without the
// setting.
QString configuracaoGravada(const QString& chave) {
  try {
    return ConfiguracaoRepository().get(chave);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[PRE-ENTRADA] configuração" << chave << "ilegível:" << e.what();
    return {};
  }
}
}  // namespace

// A present holder wins even if its value is empty; the stored setting is read only without one.
QString EntradaDependencias::cnpjEmpresa() const {
  return configuracao ? configuracao->cnpjCpf() : configuracaoGravada(QStringLiteral("cnpj_cpf"));
}

QString EntradaDependencias::ufEmpresa() const {
  return configuracao ? configuracao->uf() : configuracaoGravada(QStringLiteral("uf"));
}

// If the stored settings can't be read either, a default-constructed model is returned.
CompraConfiguracaoModel EntradaDependencias::configuracaoCompra() const {
  if (compras) return compras->configuracao();
  try {
    return CompraConfiguracaoRepository(SyncOutboxPort::padrao()).getConfiguracao();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[PRE-ENTRADA] configurações de compra ilegíveis:" << e.what();
    return {};
  }
}
