// The factories of the app-wide holders whose features have landed. A feature adds its
// line here; every other entry stays empty, so the shell reads it as absent.
#include <QPointer>

#include "core/utils/clock.h"
#include "providers/ajuda_provider.h"
#include "providers/ajuste_estoque_provider.h"
#include "providers/app_state_registry.h"
#include "providers/armazem_provider.h"
#include "providers/caixa_provider.h"
#include "providers/categoria_provider.h"
#include "providers/cidade_provider.h"
#include "providers/cliente_provider.h"
#include "providers/compra_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/estoque_provider.h"
#include "providers/filial_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/livro_caixa_provider.h"
#include "providers/monitor_usuarios_provider.h"
#include "providers/notificacao_provider.h"
#include "providers/operacao_gerencial_provider.h"
#include "providers/pdv_provider.h"
#include "providers/produto_provider.h"
#include "providers/relatorio_provider.h"
#include "providers/sugestao_compra_provider.h"
#include "providers/sync_holder.h"
#include "providers/usuario_provider.h"
#include "providers/venda_provider.h"
#include "repositories/armazem_repository.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/sugestao_compra_repository.h"
#include "services/compras/sugestao_compra_service.h"
#include "services/notificacoes/notificacao_service.h"
#include "services/policy/operation_policy_service.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/impressao_service.h"
#include "services/session/session_manager_service.h"
#include "services/sync_service/produto_midia_sync_service.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "services/update/system_update_service.h"

std::array<AppStateRegistry::Factory, kHolderCount> AppStateRegistry::fabricasPadrao() {
  std::array<Factory, kHolderCount> f{};
  // the process-wide sync engine, started once when first offered
  f[static_cast<int>(HolderId::syncService)] = [](QObject* parent) -> QObject* {
    auto& sync = SyncService::instance();
    // the cycle's picture steps and the repair of sales without lines
    SyncService::EtapasExternas etapas;
    etapas.enviarImagens = [] { ProdutoMidiaSyncService::instance().uploadPendingImages(); };
    etapas.baixarImagens = [] { ProdutoMidiaSyncService::instance().syncMissingProductImages(); };
    etapas.repararVendasSemItens = [] { SyncBootstrapService::instance().reconciliarVendasEItensSeNecessario(); };
    sync.definirEtapasExternas(std::move(etapas));
    // the sessions and the connected-users monitor call the central server themselves: not
    // while the synchronisation finds it out of reach
    SessionManagerService::instance().sincronizacaoOffline = [] {
      return SyncService::instance().status() == SyncStatusState::offline;
    };
    sync.inicializar();
    return new SyncHolder(sync, parent);
  };
  f[static_cast<int>(HolderId::configuracao)] = [](QObject* parent) -> QObject* {
    auto* p = new ConfiguracaoProvider({}, parent);
    // the prints started from the counter read the settings through it
    ImpressaoService::instance().definirFonteConfiguracao(
        [ref = QPointer<ConfiguracaoProvider>(p)] { return ref ? ref->paraImpressao() : ConfiguracaoImpressao{}; });
    // and the print dialog's e-mail sends read the SMTP settings
    DocumentoImpressaoApoio::definirFonteSmtp([ref = QPointer<ConfiguracaoProvider>(p)] {
      ConfiguracaoSmtp c;
      if (!ref) return c;
      c.host = ref->emailSmtpHost();
      c.porta = ref->emailSmtpPorta();
      c.usuario = ref->emailSmtpUsuario();
      c.senha = ref->emailSmtpSenha();
      c.ssl = ref->emailSmtpSsl();
      c.remetente = ref->emailRemetente();
      c.nomeExibicao = ref->emailNomeExibicao();
      c.copiaOculta = ref->emailCopiaOculta();
      c.nomeEstabelecimento = ref->nomeEstabelecimento();
      return c;
    });
    return p;
  };
  f[static_cast<int>(HolderId::usuario)] = [](QObject* parent) -> QObject* {
    auto* p = new UsuarioProvider({}, parent);
    p->carregarUsuarios();
    return p;
  };
  // the stores of every company at first; the main layout reloads them for the user after login
  f[static_cast<int>(HolderId::filial)] = [](QObject* parent) -> QObject* {
    auto* registry = qobject_cast<AppStateRegistry*>(parent);
    auto usuarioAtual = [registry]() -> std::optional<UsuarioModel> {
      auto* usuarios = registry ? registry->as<UsuarioProvider>(HolderId::usuario) : nullptr;
      return usuarios ? usuarios->usuarioLogado() : std::nullopt;
    };
    auto* p = new FilialProvider(FilialRepository(), usuarioAtual, parent);
    p->carregar();
    return p;
  };
  f[static_cast<int>(HolderId::caixa)] = [](QObject* parent) -> QObject* {
    return new CaixaProvider({}, nullptr, parent);
  };
  // products follow the current store; a save asks the sync engine for a full cycle
  f[static_cast<int>(HolderId::produto)] = [](QObject* parent) -> QObject* {
    return new ProdutoProvider(
        std::make_shared<ProdutoRepository>(SyncOutboxPort::padrao()),
        [] { SyncService::instance().sincronizarCompleto(); }, parent);
  };
  // the counter's cart; the default customer and the store's promotions load after creation
  f[static_cast<int>(HolderId::pdv)] = [](QObject* parent) -> QObject* { return new PDVProvider(parent); };
  f[static_cast<int>(HolderId::categoria)] = [](QObject* parent) -> QObject* {
    return new CategoriaProvider(std::make_shared<CategoriaRepository>(SyncOutboxPort::padrao()), parent);
  };
  f[static_cast<int>(HolderId::cliente)] = [](QObject* parent) -> QObject* {
    return new ClienteProvider({}, nullptr, parent);
  };
  f[static_cast<int>(HolderId::formaPagamento)] = [](QObject* parent) -> QObject* {
    return new FormaPagamentoProvider(
        std::make_shared<FormaPagamentoRepository>(nullptr, SyncOutboxPort::padrao(),
                                                   [] { return SyncService::instance().isTenantConfigurado(); }),
        parent);
  };
  f[static_cast<int>(HolderId::cidade)] = [](QObject* parent) -> QObject* { return new CidadeProvider({}, parent); };
  // lives with the registry; its 15-second reloads start with it
  f[static_cast<int>(HolderId::monitorUsuarios)] = [](QObject* parent) -> QObject* {
    return new MonitorUsuariosProvider({}, parent);
  };
  // the sales history follows the current store
  f[static_cast<int>(HolderId::venda)] = [](QObject* parent) -> QObject* { return new VendaProvider({}, parent); };
  // the process-wide update service is offered, never created or owned here
  f[static_cast<int>(HolderId::systemUpdate)] = [](QObject*) -> QObject* { return &SystemUpdateService::instance(); };
  // the management operations view; it loads when its screen first shows
  f[static_cast<int>(HolderId::operacaoGerencial)] = [](QObject* parent) -> QObject* {
    return new OperacaoGerencialProvider({}, {}, parent);
  };
  // the stock history and the warehouses follow the current store; writes queue their rows
  f[static_cast<int>(HolderId::estoque)] = [](QObject* parent) -> QObject* {
    return new EstoqueProvider(std::make_shared<EstoqueRepository>(SyncOutboxPort::padrao()), parent);
  };
  f[static_cast<int>(HolderId::armazem)] = [](QObject* parent) -> QObject* {
    return new ArmazemProvider(std::make_shared<ArmazemRepository>(SyncOutboxPort::padrao()), parent);
  };
  f[static_cast<int>(HolderId::ajusteEstoque)] = [](QObject* parent) -> QObject* {
    return new AjusteEstoqueProvider(std::make_shared<AjusteEstoqueRepository>(SyncOutboxPort::padrao()), parent);
  };
  // the supplier list; the first-access screen reloads it after a first load
  f[static_cast<int>(HolderId::fornecedor)] = [](QObject* parent) -> QObject* {
    auto* p = new FornecedorProvider(std::make_shared<FornecedorRepository>(SyncOutboxPort::padrao()), parent);
    p->carregarFornecedores();
    return p;
  };
  // orders, receipts, settings and supplier links; a cancellation asks the operation policy
  // for the logged-in user first
  f[static_cast<int>(HolderId::compra)] = [](QObject* parent) -> QObject* {
    auto* registry = qobject_cast<AppStateRegistry*>(parent);
    CompraProvider::Dependencias d;
    d.pedidos = std::make_shared<PedidoCompraRepository>(SyncOutboxPort::padrao());
    d.recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(SyncOutboxPort::padrao());
    d.configuracao = std::make_shared<CompraConfiguracaoRepository>(SyncOutboxPort::padrao());
    d.vinculos = std::make_shared<ProdutoFornecedorRepository>(SyncOutboxPort::padrao());
    d.filialAtual = [registry]() -> std::optional<QString> {
      auto* lojas = registry ? dynamic_cast<FonteDeLoja*>(registry->existing(HolderId::filial)) : nullptr;
      return lojas ? lojas->filialAtualId() : std::nullopt;
    };
    d.recusaCancelamento = [registry](const QString& pedidoId) -> std::optional<QString> {
      auto* usuarios = registry ? registry->as<UsuarioProvider>(HolderId::usuario) : nullptr;
      const OperationPolicyDecision decisao = OperationPolicyService::instance().evaluate(
          pedidoId, EntityType::PURCHASE_ORDER, OriginContext::SUPPLIER_DETAILS,
          usuarios ? usuarios->usuarioLogado() : std::nullopt);
      if (decisao.canCancel) return std::nullopt;
      return decisao.message;
    };
    auto* p = new CompraProvider(std::move(d), parent);
    p->carregarPedidos();
    p->carregarConfiguracao();
    return p;
  };
  // the latest purchase suggestion, loaded on creation
  f[static_cast<int>(HolderId::sugestaoCompra)] = [](QObject* parent) -> QObject* {
    auto* p = new SugestaoCompraProvider(
        std::make_shared<SugestaoCompraService>(nullptr, SyncOutboxPort::padrao(), Clock::system()),
        std::make_shared<SugestaoCompraRepository>(SyncOutboxPort::padrao()), parent);
    p->carregarUltimaSugestao();
    return p;
  };
  // titles, money accounts and the chart load when a finance screen (or the first access) asks
  f[static_cast<int>(HolderId::financeiro)] = [](QObject* parent) -> QObject* {
    return new FinanceiroProvider({}, SyncOutboxPort::padrao(), parent);
  };
  f[static_cast<int>(HolderId::livroCaixa)] = [](QObject* parent) -> QObject* {
    return new LivroCaixaProvider({}, SyncOutboxPort::padrao(), parent);
  };
  // the reports keep their kind, period, filters and results for the whole run
  f[static_cast<int>(HolderId::relatorio)] = [](QObject* parent) -> QObject* {
    return new RelatorioProvider(nullptr, nullptr, parent);
  };
  // the help centre: its tables and catalogue are made by the first listing
  f[static_cast<int>(HolderId::ajuda)] = [](QObject* parent) -> QObject* {
    auto* p = new AjudaProvider(nullptr, parent);
    p->inicializar();
    return p;
  };
  // the bell: idle until the main layout hands over the company and the user
  f[static_cast<int>(HolderId::notificacao)] = [](QObject* parent) -> QObject* {
    auto* registry = qobject_cast<AppStateRegistry*>(parent);
    QPointer<AppStateRegistry> reg(registry);
    auto resolver = [reg](const QString& id) -> std::optional<UsuarioModel> {
      auto* usuarios = reg ? reg->as<UsuarioProvider>(HolderId::usuario) : nullptr;
      if (!usuarios) return std::nullopt;
      if (usuarios->usuarioLogado() && usuarios->usuarioLogado()->id == id) return usuarios->usuarioLogado();
      for (const auto& u : usuarios->usuarios())
        if (u.id == id) return u;
      return std::nullopt;
    };
    auto varredura = [](const QString& empresa, const std::optional<QString>& filial,
                        const std::optional<QString>& terminal) {
      NotificacaoService::instance().escanearEGerarNotificacoesReais(empresa, filial, terminal);
    };
    auto* p = new NotificacaoProvider({}, varredura, resolver, nullptr, parent);
    p->inicializar();
    return p;
  };
  return f;
}
