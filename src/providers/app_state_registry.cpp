/*
 * Creates app-wide holders on first request from a table of factories and keeps the
 * store-dependent ones pointed at the current store. A new follower is handed the store id at
 * once, which may create the stores holder first; after that, each change signal of the stores
 * holder is passed on to the followers that already exist. The three arrays and the metadata table
 * share one index, the numeric value of the holder id.
 */
#include "providers/app_state_registry.h"

#include "core/utils/log.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"

namespace {
struct Meta {
  const char* nome;
  bool segueLoja;
};
// Rows are found by position, so their order must match HolderId: caixa has value 6 and reads the
// seventh row, "CaixaProvider", which follows the store.
constexpr std::array<Meta, kHolderCount> kMeta{{
    {"SyncService", false},
    {"ConfiguracaoProvider", false},
    {"FilialProvider", false},
    {"CidadeProvider", false},
    {"ClienteProvider", false},
    {"FornecedorProvider", false},
    {"CaixaProvider", true},
    {"CategoriaProvider", false},
    {"ProdutoProvider", true},
    {"FormaPagamentoProvider", false},
    {"UsuarioProvider", false},
    {"ArmazemProvider", true},
    {"AjusteEstoqueProvider", true},
    {"PDVProvider", true},
    {"VendaProvider", true},
    {"FinanceiroProvider", false},
    {"LivroCaixaProvider", false},
    {"EstoqueProvider", true},
    {"RelatorioProvider", false},
    {"CompraProvider", false},
    {"SugestaoCompraProvider", false},
    {"NotificacaoProvider", false},
    {"AjudaProvider", false},
    {"MonitorUsuariosProvider", false},
    {"OperacaoGerencialProvider", false},
    {"SystemUpdateService", false},
}};
constexpr int index(HolderId id) { return static_cast<int>(id); }
}  // namespace

AppStateRegistry::AppStateRegistry(QObject* parent) : AppStateRegistry(fabricasPadrao(), parent) {}

AppStateRegistry::AppStateRegistry(std::array<Factory, kHolderCount> factories, QObject* parent)
    : QObject(parent), factories_(std::move(factories)) {}

AppStateRegistry::~AppStateRegistry() = default;

const char* AppStateRegistry::nome(HolderId id) { return kMeta[index(id)].nome; }
bool AppStateRegistry::segueLoja(HolderId id) { return kMeta[index(id)].segueLoja; }
bool AppStateRegistry::hasFactory(HolderId id) const { return static_cast<bool>(factories_[index(id)]); }
QObject* AppStateRegistry::existing(HolderId id) const { return holders_[index(id)]; }

QObject* AppStateRegistry::get(HolderId id) {
  const int i = index(id);
  // A factory that asks for its own holder while running gets nullptr here instead of starting
  // itself again.
  if (holders_[i] || !factories_[i] || creating_[i]) return holders_[i];
  creating_[i] = true;
  QObject* holder = factories_[i](this);
  creating_[i] = false;
  // A null result leaves the slot empty, so the next request runs the factory again.
  holders_[i] = holder;
  if (!holder) return nullptr;
  if (id == HolderId::filial) followStore(holder);
  // The slot is already filled here, so requests made while the store is being looked up find this
  // holder.
  if (kMeta[i].segueLoja) pointAtStore(holder);
  return holder;
}

std::optional<QString> AppStateRegistry::currentStoreId() {
  auto* fonte = dynamic_cast<FonteDeLoja*>(get(HolderId::filial));
  return fonte ? fonte->filialAtualId() : std::nullopt;
}

void AppStateRegistry::pointAtStore(QObject* follower) {
  if (auto* s = dynamic_cast<SeguidorDeLoja*>(follower)) s->atualizarFilial(currentStoreId());
}

void AppStateRegistry::followStore(QObject* filialHolder) {
  auto* notifier = qobject_cast<AppStateHolder*>(filialHolder);
  if (!notifier) {
    Log::warn(QStringLiteral("[PDVApp] FilialProvider sem aviso de mudança; lojas não serão acompanhadas."));
    return;
  }
  // every notification passes the current id on, also when it did not change
  connect(notifier, &AppStateHolder::changed, this, [this] {
    const auto id = currentStoreId();
    for (int i = 0; i < kHolderCount; ++i) {
      // Followers not created yet are skipped; get() gives them the id when they are made.
      if (!kMeta[i].segueLoja || !holders_[i]) continue;
      if (auto* s = dynamic_cast<SeguidorDeLoja*>(holders_[i])) s->atualizarFilial(id);
    }
  });
}
