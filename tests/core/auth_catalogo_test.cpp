// Every right the catalogue offers is asked somewhere: at the writer or reader it guards, or by
// the navigation's route of the screens it opens. Walked over the catalogue as stored.
#include <gtest/gtest.h>

#include "core/database/escopo_de_operacao.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_log_repository.h"
#include "models/pedido_compra_model.h"
#include "models/pre_entrada_model.h"
#include "providers/ajuste_estoque_provider.h"
#include "providers/armazem_provider.h"
#include "providers/caixa_provider.h"
#include "providers/compra_provider.h"
#include "providers/estoque_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/notificacao_provider.h"
#include "providers/pdv_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "providers/venda_provider.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/notificacao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auditoria/consulta_auditoria_service.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/auth/pdv_autorizacao_service.h"
#include "services/cancelamento/cancellation_orchestrator.h"
#include "services/checkout/liberacao_fiado.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/compras/pre_entrada_service.h"
#include "services/financeiro/dre_service.h"
#include "services/financeiro/fluxo_caixa_service.h"
#include "services/fiscal/documento_fiscal_acoes.h"
#include "services/nfse/nfse_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/policy/operation_policy_service.h"
#include "services/printing/reimpressao.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/usuarios/perfis_acesso_service.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "venda_fixture.h"

namespace {

using Recusa = std::optional<QString>;

// Turns a guard's refusal into the common Recusa form, in which an empty value means that the call
// was not refused.
Recusa recusaDe(const std::function<void()>& f) { return recusaDoGuarda(f); }

// An empty message counts as no refusal. A call that fails without saying why therefore cannot
// pass as a proper refusal, since the tests look for the code in the text.
Recusa texto(const std::optional<QString>& t) { return t && !t->isEmpty() ? t : std::nullopt; }

// Sets up a store with an open drawer and the product "p1", plus helpers that call writers and
// readers as a given user. The guarded code refuses in different ways: by exception, by false plus
// a message, by a decision object or by an empty list. Each helper reduces its kind to a Recusa,
// so one loop can judge them all.
class CatalogoDeDireitosTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    // The service is a singleton that outlives a test, so its database pointer and cached rights
    // are reset before this test creates its users.
    AutorizacaoService::instance().setDatabase(nullptr);
    AutorizacaoService::instance().invalidateCache();
    produtos = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
    caixa = abrirCaixa();
    produto(QStringLiteral("p1"), 10);
  }
  // The context is static: a user left logged in here would still be logged in when the next test
  // prepares its data.
  void TearDown() override { AuditContext::clear(); }

  QString usuario(const QString& login, const QStringList& codigos) { return usuarioComDireitos(db(), login, codigos); }
  // Logs a stored user in. The cache is dropped first so that rights written a moment ago are the
  // ones applied.
  UsuarioModel entrar(const QString& id) {
    AutorizacaoService::instance().invalidateCache();
    const auto u = UsuarioRepository(db()).getById(id);
    EXPECT_TRUE(u);
    AuditContext::setUsuario(u->empresaId, std::nullopt, u->id, u->nome);
    return *u;
  }
  // Reads the logged-in user again from the database. Needs a user in the context, so call it
  // after entrar() and not from work done as the program.
  UsuarioModel atual() { return *UsuarioRepository(db()).getById(*AuditContext::current().usuarioId()); }

  // Builds a fresh counter on each call, so a cart never carries over between attempts.
  // Promotions, terminal, fiscal emission and sync are stubs; the default customer and the
  // database are real.
  std::unique_ptr<PDVProvider> pdv() {
    PDVProvider::Dependencias d;
    d.database = db();
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    d.clientePadrao = [this] { return ClientePadraoService(db()).ensureClientePadrao(); };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.emitirNfce = [](const VendaModel&, const DestinatarioNfcePdv&, const ProgressoEmissaoFiscal&) {
      return ResultadoEmissaoDocumentoFiscal{};
    };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    auto p = std::make_unique<PDVProvider>(d);
    p->definirCaixaId(caixa);
    // Filling the cart is itself guarded by PDV_ADD_PRODUCT. Done as the user, it would be refused
    // there and the right under test would not be reached.
    comoPrograma([&] { p->adicionarProduto(*produtos->getById(QStringLiteral("p1")), std::nullopt, 1); });
    return p;
  }
  // `f` as the program's own work (nobody logged in), the user back afterwards
  static void comoPrograma(const std::function<void()>& f) {
    // A copy and not a reference, because the clear() that follows would otherwise empty what has
    // to be restored.
    const AuditContext antes = AuditContext::current();
    AuditContext::clear();
    f();
    // If nobody was logged in before, the context stays cleared. The branch is restored as none,
    // which matches entrar(), where none is set either.
    if (const auto id = antes.usuarioId())
      AuditContext::setUsuario(antes.empresaId(), std::nullopt, *id, antes.usuarioNome());
  }
  // One line of R$ 10,00 paid with `forma`: the finalisation's refusal, if any.
  Recusa vender(const QString& forma) {
    auto p = pdv();
    FinalizacaoVendaPdv args;
    args.caixaId = caixa;
    args.formaPagamento = forma;
    // One payment for the exact total, so neither change nor a missing amount can get in the way
    // of the check.
    args.pagamentos = {pagamento(forma, p->totalCentavos())};
    args.valorRecebidoCentavos = p->totalCentavos();
    // Two levels with different meanings: the outer one tells whether the callback has come, the
    // inner one whether it brought a sale.
    std::optional<std::optional<VendaModel>> feita;
    p->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
    // The answer may arrive through the event loop, so events are pumped until it does. 500 rounds
    // with a 5 ms sleep give it at least 2.5 seconds before the test reports a failure.
    for (int i = 0; i < 500 && !feita; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    EXPECT_TRUE(feita.has_value());
    // A refusal is an answer without a sale. If no answer came, this returns none, but the
    // expectation above has already failed the test.
    return feita && !feita->has_value() ? texto(p->mensagemErro()) : std::nullopt;
  }
  // Reports a refusal just when the policy names this very code as the missing permission. A block
  // for any other reason, such as the made-up id "x", counts as not refused.
  Recusa politica(EntityType tipo, OriginContext contexto, const QString& codigo) {
    const OperationPolicyDecision d =
        OperationPolicyService::instance().evaluate(*db(), QStringLiteral("x"), tipo, contexto, atual());
    return d.requiredPermission.value_or(QString()) == codigo ? Recusa(codigo + ": " + d.message) : std::nullopt;
  }
  // a registered customer of the store
  ClienteModel clienteAna() {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // Two rows of the table call this, each for two users, so the insert has to tolerate the
    // customer being there already.
    db()->insert("clientes", {{"id", "cli-ana"}, {"nome", "Ana"}, {"criado_em", "2024-01-01T00:00:00.000Z"}},
                 ConflictAlgorithm::Ignore);
    ClienteModel c(QStringLiteral("Ana"));
    c.id = QStringLiteral("cli-ana");
    return c;
  }
  // The decision's message is passed on unchanged, so it has to contain the permission code for
  // the test to accept it as a refusal.
  static Recusa negado(const AuthorizationDecision& d) { return d.allowed ? std::nullopt : Recusa(d.message); }
  Recusa reimprimir(Reimpressao de) {
    return recusaDe([&] { Reimpressoes::exigir(de, db()); });
  }
  // A manual payable as the form saves it (stored once, by the program's own work, when `guardar`).
  ContaPagarModel contaManual(const QString& id, bool guardar) {
    // The returned model has the same id and values as the stored one. A caller can change one
    // field and save it, which makes the save an edit.
    ContaPagarModel c;
    c.id = id;
    c.descricao = QStringLiteral("Aluguel");
    c.valorCentavos = 150000;
    c.dataVencimento = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    c.status = QStringLiteral("PENDENTE");
    c.origemTipo = QStringLiteral("MANUAL");
    if (guardar) {
      // The insert must not depend on the rights of the user under test, so it is done with nobody
      // logged in.
      const auto quem = AuditContext::current();
      AuditContext::clear();
      {
        const auto preparo = preparoDoTeste();
        ContaPagarRepository(db(), outbox).insert(c);
      }
      // Goes through entrar() rather than setting the context directly, so the cached rights are
      // dropped as well.
      if (quem.usuarioId()) entrar(*quem.usuarioId());
    }
    return c;
  }
  // A notification of `categoria` listed and counted by the bell for the user logged in now,
  // handed the record of a login that could see everything.
  Recusa notificacao(NotificacaoCategoria categoria, const QString& codigo) {
    NotificacaoModel n;
    n.empresaId = QStringLiteral("empresa-principal");
    n.categoria = categoria;
    n.titulo = QStringLiteral("Aviso");
    n.mensagem = QStringLiteral("Aviso de teste");
    QString id;
    comoOutroTerminal([&] { id = NotificacaoRepository(db()).inserirOuAtualizar(n); });
    UsuarioModel doLogin = atual();
    // The record handed over claims to be an administrator while the stored user is not. If the
    // bell trusted that record, a user without the right would see the notice and the row would
    // fail.
    doLogin.isAdmin = true;
    NotificacaoProvider sino(std::make_shared<NotificacaoRepository>(db()));
    bool feito = false;
    // The callback reports that the bell has finished loading; until then its list and counter say
    // nothing about rights.
    sino.sincronizarContexto(n.empresaId, std::nullopt, std::nullopt, doLogin, [&] { feito = true; });
    for (int i = 0; i < 500 && !feito; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    EXPECT_TRUE(feito);
    // Removed by its own id so that the next call starts without it; the check for exactly one
    // notice below depends on that.
    comoOutroTerminal([&] { db()->execute("DELETE FROM notificacoes WHERE id = ?", {id}); });
    // The list and the unread counter must agree. Hiding the notice but still counting it would
    // reveal that it exists, and here it counts as not seen.
    const bool viu = sino.notificacoes().size() == 1 && sino.naoLidas() == 1;
    return viu ? std::nullopt : Recusa(codigo + ": não listada");
  }

  // What the stock rows work on: a second warehouse, an empty third one, a theft waiting for
  // approval and a note to enter, written as the program's own work (nobody logged in).
  struct PendenciasDeEstoque {
    // Ids of the prepared records. "deposito" is used by several rows, so the row that disables a
    // warehouse takes "vazio" instead; "furto" is the adjustment to approve and "nota" the entry
    // to finalise.
    QString deposito, vazio, furto, nota;
  };
  PendenciasDeEstoque pendenciasDeEstoque() {
    // The theft's id is left empty here because the repository assigns it when the adjustment is
    // stored further down.
    PendenciasDeEstoque p{QStringLiteral("arm-deposito"), QStringLiteral("arm-vazio"), {}, QStringLiteral("pe-1")};
    for (const QString& id : {p.deposito, p.vazio}) {
      const auto preparo = preparoDoTeste();
      // Both are stored with is_padrao 0, so the fixture's own warehouse remains the default one
      // that the sales use.
      db()->insert("armazens", {{"id", id},
                                {"empresa_id", "empresa-principal"},
                                {"filial_id", "filial-matriz"},
                                {"codigo", id == p.deposito ? "ARM002" : "ARM003"},
                                {"nome", id},
                                {"tipo", "DEPOSITO"},
                                {"is_padrao", 0},
                                {"ativo", 1},
                                {"criado_em", "2026-01-01T00:00:00"}});
    }
    RegistroAjusteEstoque r;
    r.armazemId = armazem;
    r.empresaId = QStringLiteral("empresa-principal");
    r.filialId = QStringLiteral("filial-matriz");
    AjusteEstoqueItemModel i(2);
    i.produtoId = QStringLiteral("p1");
    r.itens = {i};
    r.motivo.id = QStringLiteral("motivo-furto");
    r.tipo = TipoAjusteEstoque::FURTO;
    r.observacao = QStringLiteral("sumiu");
    // A record made in memory, needed because registrarAjuste takes the acting user as an
    // argument. It is not logged in.
    UsuarioModel admin;
    admin.id = QStringLiteral("usr-admin");
    admin.isAdmin = true;
    {
      const auto preparo = preparoDoTeste();
      p.furto = AjusteEstoqueRepository(db(), outbox).registrarAjuste(r, admin).id;
    }
    PreEntradaModel pre;
    pre.id = p.nota;
    pre.empresaId = QStringLiteral("empresa-principal");
    pre.chaveNfe = QStringLiteral("35260112345678000195550010000000011000000010");
    pre.numeroNfe = QStringLiteral("1");
    {
      const auto preparo = preparoDoTeste();
      PreEntradaRepository(db(), outbox).salvarPreEntradaCompleta(pre);
    }
    return p;
  }

  // An attempt of the counter's TEF machine (stored for none of its sales).
  static PagamentoTransacaoModel transacao(PaymentTransactionStatus status) {
    // Gives a transaction in the state the caller asks for without storing it. All of them share
    // the id "t-fora", so code that stores one must set its own id, as maquinas() does.
    PagamentoTransacaoModel t;
    t.id = QStringLiteral("t-fora");
    t.empresaId = QStringLiteral("empresa-principal");
    t.provider = PaymentProviderType::TEF;
    t.status = status;
    t.amountCents = 1000;
    return t;
  }
  // Two TEF machines of the company, and a charge still open on the sale being made (so that
  // a charge let through stops before reaching any machine).
  void maquinas() {
    // The integration is saved first because both machines below refer to it by id.
    PagamentoIntegracaoModel i(QStringLiteral("empresa-principal"), PaymentProviderType::TEF);
    i.ativo = true;
    i.formasHabilitadas = PagamentoIntegracaoModel::formasPadrao();
    {
      const auto preparo = preparoDoTeste();
      PagamentoIntegracaoRepository(db(), &outbox).save(i);
    }
    for (const char* id : {"m-caixa", "m-outra"}) {
      PagamentoTerminalModel m(QStringLiteral("empresa-principal"), PaymentProviderType::TEF,
                               QStringLiteral("EXT-") + id, QString::fromLatin1(id));
      // Fixed ids, because the row on changing machines names both: "m-caixa" as the counter's own
      // and "m-outra" as the one charged.
      m.id = QString::fromLatin1(id);
      m.integrationId = i.id;
      {
        const auto preparo = preparoDoTeste();
        PagamentoTerminalRepository(db(), &outbox).save(m);
      }
    }
    PagamentoTransacaoModel aberta = transacao(PaymentTransactionStatus::PROCESSING);
    aberta.id = QStringLiteral("t-aberta");
    aberta.idempotencyKey = aberta.id;
    // Has to match the sale id that the PAYMENT_TERMINAL_CHANGE row passes to iniciarCobranca;
    // with another id the open charge would not stand in that call's way.
    aberta.saleId = QStringLiteral("v-em-curso");
    {
      const auto preparo = preparoDoTeste();
      PagamentoTransacaoRepository(db(), &outbox).save(aberta);
    }
  }

  std::unique_ptr<ProdutoRepository> produtos;
  // Id of the drawer opened in SetUp. The counter sells on it, and the closing row has to open it
  // again after a successful close.
  QString caixa;
};

}  // namespace

// Each code of the catalogue (as the structure pass stored it) has its check: the table below
// names the writer or reader that asks it, called by a user holding everything it needs but that
// code (refused, naming it) and by one holding it too (not refused for it); any other code opens
// a route of the navigation for its holder alone and for nobody without it. A code in neither
// fails: it is checked where it applies, or it leaves the catalogue.
TEST_F(CatalogoDeDireitosTest, EveryCodeOfTheCatalogueIsCheckedWhereItApplies) {
  // Everything up to the loop runs before the first login, so the preparation does not depend on
  // any user's rights.
  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>());
  // Recording the return is a stub, so the row for SALE_RETURN exercises the right and the
  // provider's own checks without writing a return.
  VendaProvider vendas({.registrarDevolucao = [](const DevolucaoVendaModel&) {}, .sincronizar = [] {}});
  ProdutoProvider produtosProvider(std::make_shared<ProdutoRepository>(db(), SyncOutboxPort::padrao()));
  FinanceiroProvider financeiro(db(), outbox);
  auto pedidos = std::make_shared<PedidoCompraRepository>(db(), outbox);
  auto recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(db(), outbox);
  CompraProvider compras({.pedidos = pedidos, .recebimentos = recebimentos});
  // A second drawer, already closed. Its id is not kept, because `caixa` must go on naming the
  // open one.
  abrirCaixa(QStringLiteral("FECHADO"));
  // The user that the edit rows change. Nobody logs in as this one, so its lack of rights does not
  // matter to them.
  const QString outroId = usuario(QStringLiteral("outro"), {});
  // the fixture's open drawer, loaded as the program's own work (nobody logged in)
  CaixaProvider gaveta(db(), &outbox);
  // Puts the shared drawer back to open and reloads it, whoever is logged in: the user is noted,
  // logged out for the repair and logged in again.
  const auto reabrir = [&] {
    const std::optional<QString> quem = AuditContext::current().usuarioId();
    AuditContext::clear();
    {
      const auto preparo = preparoDoTeste();
      // The status condition makes this a no-op when the drawer is still open, so the helper can
      // be called at any time.
      db()->execute("UPDATE caixas SET status = 'ABERTO' WHERE id = ? AND status <> 'ABERTO'", {caixa});
    }
    // `gaveta` keeps the loaded drawer in memory, so changing the stored status alone would not be
    // enough.
    gaveta.carregarCaixaAberto();
    ASSERT_TRUE(gaveta.caixaAtual()) << gaveta.erro().value_or("").toStdString();
    if (quem) entrar(*quem);
  };
  reabrir();
  // one shift definition to be seen
  {
    const auto preparo = preparoDoTeste();
    // Without a stored shift the list would be empty even for a user with the right, and the
    // CASH_TURNO_VIEW row could not tell the two apart.
    db()->insert("caixa_turnos", {{"id", "t-manha"},
                                  {"nome", "Manhã"},
                                  {"horario_inicio", "07:00"},
                                  {"horario_fim", "13:00"},
                                  {"dias_semana", "[1,2,3,4,5]"},
                                  {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  // a second and a third warehouse of the store, a pending theft and a note to enter, as the
  // program's own work
  auto armazemRepo = std::make_shared<ArmazemRepository>(db(), outbox);
  ArmazemProvider armazens(armazemRepo);
  AjusteEstoqueProvider ajustes(std::make_shared<AjusteEstoqueRepository>(db(), outbox));
  // Has to come before the branch is loaded below, so that the provider's list includes the two
  // new warehouses.
  const PendenciasDeEstoque estoque = pendenciasDeEstoque();
  armazens.carregarParaFilial(QStringLiteral("filial-matriz"));
  // The kind of adjustment decides which right is asked, so the rows vary the reason and the type
  // and leave the rest alone. An empty result means refused or failed, with the reason in
  // ajustes.erro().
  const auto ajustar = [&](const char* motivoId, TipoAjusteEstoque tipo) {
    RegistroAjusteEstoque r;
    r.armazemId = armazem;
    r.empresaId = QStringLiteral("empresa-principal");
    r.filialId = QStringLiteral("filial-matriz");
    AjusteEstoqueItemModel i(1);
    i.produtoId = QStringLiteral("p1");
    r.itens = {i};
    r.motivo.id = QString::fromLatin1(motivoId);
    r.tipo = tipo;
    r.observacao = QStringLiteral("conferido");
    return ajustes.registrarAjuste(r, atual());
  };
  maquinas();

  // One row per guarded code. Its function runs twice, first for a user without the code and then
  // for one with it, so it must leave the data fit for another run.
  struct Entrada {
    // Must match a code in the catalogue exactly, or the check before the loop fails.
    const char* codigo;
    QStringList tambem;  // what the writer asks before reaching this code
    // Returns the refusal's text or nothing. The text has to contain the code, otherwise the loop
    // does not count it as a refusal for this right.
    std::function<Recusa()> recusa;
  };
  // Starts from the stored user each time, so the change made by `muda` is the one difference the
  // save sees. A second difference could ask for another right first.
  const auto salvarOutro = [&](const std::function<void(UsuarioModel&)>& muda) {
    UsuarioModel u = *UsuarioRepository(db()).getById(outroId);
    muda(u);
    return recusaDe([&] { usuarios.salvarUsuario(u); });
  };
  // The order here is for reading. The loop runs the rows in the catalogue's order, so no row may
  // rely on what the one above it did.
  const QList<Entrada> escritores = {
      // users and profiles
      {"USER_CREATE",
       {},
       [&] {
         return recusaDe([&] { usuarios.salvarUsuario(UsuarioModel({}, "X", "x1", "", "C", false), "xis-12345"); });
       }},
      {"USER_EDIT", {}, [&] { return salvarOutro([](UsuarioModel& u) { u.nome = "Outro Nome"; }); }},
      {"USER_DISABLE", {"USER_EDIT"}, [&] { return salvarOutro([](UsuarioModel& u) { u.ativo = false; }); }},
      {"ROLE_ASSIGN",
       {"USER_EDIT"},
       [&] {
         return salvarOutro([](UsuarioModel& u) {
           // Two profiles given by id alone; changing the list of profiles asks for more than the
           // USER_EDIT that an ordinary edit needs.
           u.roles = {CargoModel::fromMap({{"id", "r-outro"}}), CargoModel::fromMap({{"id", "role-consulta"}})};
         });
       }},
      {"PERMISSION_OVERRIDE",
       {"USER_EDIT"},
       [&] {
         return salvarOutro([](UsuarioModel& u) {
           // An exception granted to one user directly, outside the profiles, which has a right of
           // its own.
           UsuarioPermissaoExcecaoModel e;
           e.permissionCode = "SALE_VIEW";
           e.effect = OverrideEffect::GRANT;
           u.overrides = {e};
         });
       }},
      {"ROLE_CREATE",
       {},
       [&] {
         // Without an id this is a new profile. The two rows after it pass the id of an existing
         // one, which makes them edits.
         CargoModel c;
         c.nome = "Novo Perfil";
         return recusaDe([&] { PerfisAcessoService::salvar(c, QSet<QString>{}); });
       }},
      {"ROLE_EDIT",
       {},
       [&] {
         CargoModel c = CargoModel::fromMap({{"id", "role-consulta"}, {"nome", "Consulta"}, {"ativo", 1}});
         return recusaDe([&] { PerfisAcessoService::salvar(c, QSet<QString>{"SALE_VIEW"}); });
       }},
      {"ROLE_DISABLE",
       {"ROLE_EDIT"},
       [&] {
         // The same save as for ROLE_EDIT except for "ativo" 0. That one change is what asks for
         // the extra right, hence ROLE_EDIT in the list of rights held anyway.
         CargoModel c = CargoModel::fromMap({{"id", "role-consulta"}, {"nome", "Consulta"}, {"ativo", 0}});
         return recusaDe([&] { PerfisAcessoService::salvar(c, QSet<QString>{"SALE_VIEW"}); });
       }},
      // the cash drawer
      {"CASH_OPEN",
       {},
       [&] {
         // A provider of its own, because `gaveta` already has a drawer loaded.
         CaixaProvider c(db(), &outbox);
         return c.abrirCaixa(100, std::nullopt, std::nullopt) ? std::nullopt : texto(c.erro());
       }},
      {"CASH_SANGRIA",
       {},
       [&] { return gaveta.realizarSangria(100, "Cofre", atual().id) ? std::nullopt : texto(gaveta.erro()); }},
      {"CASH_SUPRIMENTO",
       {},
       [&] { return gaveta.realizarSuprimento(100, "Troco", atual().id) ? std::nullopt : texto(gaveta.erro()); }},
      {"CASH_CLOSE",
       {},
       [&] {
         // A refused close leaves the drawer as it was. A successful one closes the drawer that
         // the sales and the other cash rows share, so it has to be reopened before returning.
         if (!gaveta.fecharCaixa(0, std::nullopt)) return texto(gaveta.erro());
         reabrir();
         return Recusa();
       }},
      {"CASH_HISTORY_VIEW",
       {},
       [&] {
         CaixaProvider c(db(), &outbox);
         c.carregarHistoricoCaixas();
         // This reader answers with an empty list when refused, so the text with the code is made
         // up here.
         return c.historicoCaixas().isEmpty() ? Recusa("CASH_HISTORY_VIEW: nada listado") : std::nullopt;
       }},
      {"CASH_MOVEMENT_REVERSE",
       {},
       [&] { return politica(EntityType::CASH_MOVEMENT, OriginContext::SALE_DETAILS, "CASH_MOVEMENT_REVERSE"); }},
      // the counter
      {"PDV_FINALIZE_SALE", {}, [&] { return vender("Dinheiro"); }},
      {"PDV_USE_CREDIT", {"PDV_FINALIZE_SALE"}, [&] { return vender("Fiado"); }},
      {"PDV_SELL_BELOW_COST",
       {"PDV_FINALIZE_SALE"},
       [&] {
         // Changes the stored cost as the system, because the user under test need not hold any
         // product right.
         const auto custo = [&](const char* sql) {
           const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
           db()->execute(QString::fromLatin1(sql));
         };
         // Sells at 1000 cents what now costs 1500, so the sale is below cost and the extra right
         // is asked.
         custo("UPDATE produtos SET preco_custo_centavos = 1500 WHERE id = 'p1'");
         // Kept in a variable so that the cost can go back to zero before returning; otherwise
         // later sales in the loop would be below cost too and be refused for this right.
         const Recusa r = vender("Dinheiro");
         custo("UPDATE produtos SET preco_custo_centavos = 0 WHERE id = 'p1'");
         return r;
       }},
      {"PDV_SALE_SUSPEND",
       {},
       [&] {
         auto p = pdv();
         return p->suspenderVendaAtual(caixa, std::nullopt, QStringLiteral("Mesa"), std::nullopt)
                    ? std::nullopt
                    : texto(p->mensagemErro());
       }},
      {"PDV_SALE_RESUME",
       {},
       [&] {
         auto p = pdv();
         VendaModel v;
         // No such sale exists, and that is intended. The right has to be checked before the
         // lookup, or the refusal would be about the missing sale and not name the code. The other
         // rows using "nao-existe" work the same way.
         v.id = QStringLiteral("nao-existe");
         return p->recuperarVendaSuspensa(v, *produtos, caixa) ? std::nullopt : texto(p->mensagemErro());
       }},
      {"PDV_DELETE_SUSPENDED_SALE",
       {},
       [&] {
         auto p = pdv();
         return p->descartarVendaSuspensa(QStringLiteral("nao-existe"), caixa, {}) ? std::nullopt
                                                                                   : texto(p->mensagemErro());
       }},
      {"PDV_SALE_DISCOUNT",
       {},
       [&] { return negado(PdvAutorizacaoService::instance().evaluateDiscount(atual(), 1, 1)); }},
      {"PDV_REMOVE_ITEM", {}, [&] { return negado(PdvAutorizacaoService::instance().evaluateRemoveItem(atual())); }},
      {"PDV_SALE_CANCEL_CURRENT",
       {},
       [&] { return negado(PdvAutorizacaoService::instance().evaluateCancelCurrentSale(false, false, atual())); }},
      {"PDV_OVERRIDE_CREDIT_LIMIT",
       {},
       [&] {
         return LiberacaoFiado::operadorPodeLiberar(atual()) ? std::nullopt : Recusa("PDV_OVERRIDE_CREDIT_LIMIT");
       }},
      {"PDV_DRAWER_OPEN", {}, [&] { return atual().podeAbrirGaveta() ? std::nullopt : Recusa("PDV_DRAWER_OPEN"); }},
      {"PDV_DISCOUNT_APPLY",
       {},
       [&] { return atual().temPermissaoAcao("desconto_pdv") ? std::nullopt : Recusa("PDV_DISCOUNT_APPLY"); }},
      // sales
      {"SALE_CANCEL",
       {},
       [&] {
         CancellationPlan plano;
         plano.venda.id = "v-1";
         const UsuarioModel u = atual();
         // The user was read beforehand, so the one thing measured inside is the cancellation
         // itself.
         return recusaDe([&] {
           CancellationOrchestrator().executarCancelamento(std::nullopt, plano, "x", "x", u, std::nullopt,
                                                           [](const CancellationProgressEvent&) { return true; });
         });
       }},
      {"SALE_RETURN",
       {},
       [&] {
         DevolucaoVendaModel d;
         d.vendaId = "v-1";
         d.valorTotalCentavos = 100;
         // The stub accepts the return, so any refusal here comes from the provider and not from
         // storing it.
         return vendas.processarDevolucao(d) ? std::nullopt : texto(vendas.erro());
       }},
      {"SALE_PROFIT_VIEW",
       {},
       [&] { return GuardaDeAcesso::visao(db()).lucroDaVenda ? std::nullopt : Recusa("SALE_PROFIT_VIEW"); }},
      {"SALE_COST_VIEW",
       {},
       [&] { return GuardaDeAcesso::visao(db()).custoDaVenda ? std::nullopt : Recusa("SALE_COST_VIEW"); }},
      {"STOCK_COST_VIEW",
       {},
       [&] { return GuardaDeAcesso::visao(db()).custoDoEstoque ? std::nullopt : Recusa("STOCK_COST_VIEW"); }},
      {"REPORT_PROFIT",
       {},
       [&] {
         return recusaDe([&] {
           DreService(db()).calcularDre(QDateTime::currentDateTime(), QDateTime::currentDateTime(), "COMPETENCIA");
         });
       }},
      // products, purchasing and entries
      {"PRODUCT_MANAGE",
       {},
       [&] {
         ProdutoModel p("P9", "Arroz 5kg", 0, 2500);
         return produtosProvider.salvarProduto(p, false) ? std::nullopt : texto(produtosProvider.errorMessage());
       }},
      {"PURCHASE_ORDER_APPROVE",
       {},
       [&] {
         // Moving an order from draft to sent is the step that asks for approval. The refusal is
         // read from recusaStatus(), which also serves the cancellation row.
         compras.atualizarStatus(QStringLiteral("nao-existe"), StatusPedidoCompra::kRascunho,
                                 StatusPedidoCompra::kEnviado);
         return compras.recusaStatus();
       }},
      {"PURCHASE_ORDER_CANCEL",
       {},
       [&] {
         compras.cancelarPedido(QStringLiteral("nao-existe"), StatusPedidoCompra::kRascunho, QStringLiteral("motivo"));
         return compras.recusaStatus();
       }},
      {"PURCHASE_RECEIVE",
       {},
       [&] {
         PedidoCompraModel p;
         p.id = QStringLiteral("nao-existe");
         // An empty receipt for an order that is not stored: enough to reach the check, and for a
         // user with the right it fails on something other than the code.
         compras.registrarRecebimento({}, p, PedidoCompraRecebimentoModel{});
         return compras.recusaRecebimento();
       }},
      {"ENTRY_CONFIRM",
       {},
       [&] { return recusaDe([&] { PreEntradaService::instance().finalizarEntradaDireta("nao-existe", {}); }); }},
      {"ENTRY_CANCEL",
       {},
       [&] { return politica(EntityType::PURCHASE_ENTRY, OriginContext::PURCHASE_ENTRY_DETAILS, "ENTRY_CANCEL"); }},
      {"STOCK_MANUAL_REVERSE",
       {},
       [&] { return politica(EntityType::STOCK_MOVEMENT, OriginContext::SALE_DETAILS, "STOCK_MANUAL_REVERSE"); }},
      // finance
      {"FINANCIAL_SETTLEMENT_REVERSE",
       {},
       [&] {
         return financeiro.estornarBaixaPagar("nao-existe", "nao-existe", "motivo") ? std::nullopt
                                                                                    : texto(financeiro.erro());
       }},
      {"FINANCIAL_MANUAL_CANCEL",
       {},
       [&] { return politica(EntityType::PAYABLE, OriginContext::SALE_DETAILS, "FINANCIAL_MANUAL_CANCEL"); }},
      {"FINANCIAL_CASHFLOW_VIEW",
       {},
       [&] {
         return recusaDe([&] {
           FluxoCaixaService(db()).calcularFluxoCaixa(QDate::currentDate(), QDate::currentDate(), std::nullopt);
         });
       }},
      // fiscal
      {"FISCAL_CANCEL",
       {},
       [&] { return DocumentoFiscalAcoes().cancelar({}, FiscalDocumentoModel{}, "justificativa longa").recusa; }},
      {"FISCAL_NFE_EMIT",
       {},
       [&] {
         // A correction letter has no code of its own here: the right to issue the NF-e covers it.
         return DocumentoFiscalAcoes().emitirCartaCorrecao({}, FiscalDocumentoModel{}, "correção do endereço").recusa;
       }},
      {"FISCAL_INUTILIZE", {}, [&] { return DocumentoFiscalAcoes().inutilizar({}, PedidoInutilizacaoFaixa{}).recusa; }},
      {"FISCAL_LOG_VIEW",
       {},
       [&] { return recusaDe([&] { DocumentoFiscalAcoes().historico(FiscalDocumentoModel{}); }); }},
      {"FISCAL_NFSE_EMIT",
       {},
       [&] {
         const NFSeEmissaoResultadoGeral r = NFSeService({.database = db()}).emitirNfse(NfseDpsModel{});
         // With the right held, the blank document may still be turned down. That is accepted as
         // long as the message does not contain the code.
         return r.sucesso ? std::nullopt : Recusa(r.mensagem);
       }},
      // payments
      {"PAYMENT_STONE_USE",
       {},
       [&] {
         const PagamentoTerminalModel t("empresa-principal", PaymentProviderType::STONE, "t-1");
         // The machine belongs to "empresa-principal" while the charge is made for "outra".
         // Whatever stops the call later, the provider's right must be asked first for the refusal
         // to name it.
         return recusaDe(
             [&] { PagamentoHubService().iniciarCobranca(100, {}, "CARTAO_CREDITO", std::nullopt, t, "outra"); });
       }},
      {"PAYMENT_MERCADO_PAGO_USE",
       {},
       [&] {
         const PagamentoTerminalModel t("empresa-principal", PaymentProviderType::MERCADO_PAGO, "t-1");
         return recusaDe(
             [&] { PagamentoHubService().iniciarCobranca(100, {}, "CARTAO_CREDITO", std::nullopt, t, "outra"); });
       }},
      {"PAYMENT_TECH_LOG_VIEW",
       {},
       [&] {
         {
           const auto preparo = preparoDoTeste();
           // Gives the reader something to list; without it an empty answer would not distinguish
           // a refusal from an empty log.
           db()->execute(
               "INSERT INTO integration_logs (id, provider, operacao, request_id, started_at, http_method, "
               "endpoint, status, criado_em) VALUES ('l1', 'STONE', 'TESTE', 'r1', '2026-01-01T00:00:00.000Z', "
               "'GET', '/x', 'OK', '2026-01-01T00:00:00.000Z')");
         }
         // Evaluated before the row is deleted below, and asked through a reader that hides the
         // log by returning nothing.
         const bool viu = !PagamentoLoggerService::instance().listarLogs(5).isEmpty();
         {
           const auto preparo = preparoDoTeste();
           // The next run inserts the same id again, so it must not still be there.
           db()->execute("DELETE FROM integration_logs WHERE id = 'l1'");
         }
         return viu ? std::nullopt : Recusa("PAYMENT_TECH_LOG_VIEW: nada listado");
       }},
      // reprints, drafts and direct edits
      {"PDV_REPRINT_RECEIPT", {}, [&] { return reimprimir(Reimpressao::balcao); }},
      {"SALE_REPRINT", {}, [&] { return reimprimir(Reimpressao::venda); }},
      {"FISCAL_DANFE_REPRINT", {}, [&] { return reimprimir(Reimpressao::danfe); }},
      {"STOCK_BALANCE_EDIT",
       {},
       [&] {
         EstoqueProvider estoque(std::make_shared<EstoqueRepository>(db(), outbox));
         return estoque.realizarAcertoInventario(QString(), QStringLiteral("p1"), 7) ? std::nullopt
                                                                                     : texto(estoque.erro());
       }},
      {"FINANCIAL_EDIT_MANUAL",
       {},
       [&] {
         ContaPagarModel c = contaManual(QStringLiteral("cp-manual"), false);
         // Stored on the first run and found on the second. In both cases the save below meets an
         // existing payable, so it asks for the editing right rather than acting as a creation.
         if (!ContaPagarRepository(db(), outbox).guardado(c.id)) c = contaManual(c.id, true);
         c.descricao = QStringLiteral("Aluguel de março");
         return financeiro.salvarContaPagar(c) ? std::nullopt : texto(financeiro.erro());
       }},
      // notifications, audit and shifts
      {"NOTIF_VIEW_FISCAL", {}, [&] { return notificacao(NotificacaoCategoria::fiscal, "NOTIF_VIEW_FISCAL"); }},
      {"NOTIF_VIEW_FINANCEIRO",
       {},
       [&] { return notificacao(NotificacaoCategoria::financeiro, "NOTIF_VIEW_FINANCEIRO"); }},
      {"NOTIF_VIEW_ESTOQUE", {}, [&] { return notificacao(NotificacaoCategoria::estoque, "NOTIF_VIEW_ESTOQUE"); }},
      {"AUDIT_TECHNICAL_VIEW",
       {},
       [&] {
         AuditLogFields f;
         f.id = QStringLiteral("a-tecnico");
         f.evento = QStringLiteral("Alteração de preço");
         f.empresaId = QStringLiteral("empresa-principal");
         // Both snapshots are filled so that the reader has something to withhold from a user
         // without the right.
         f.beforeJson = QStringLiteral(R"({"preco": 10})");
         f.afterJson = QStringLiteral(R"({"preco": 12})");
         AuditLogRepository trilha;
         trilha.insert(AuditLogModel(f));
         AuditLogFiltro filtro;
         // Filtering by this event keeps other audit rows, such as those written by earlier steps
         // of the loop, from pushing this one out of the fifty requested.
         filtro.evento = f.evento;
         bool viu = false;
         // Being listed is not enough: the row counts as seen when both its before and after maps
         // are there. A user without the right may get the row with the two left out.
         for (const AuditLogModel& r : ConsultaAuditoriaService::pagina(trilha, 50, filtro))
           viu |= r.id() == f.id && r.beforeMap() && r.afterMap();
         {
           const auto preparo = preparoDoTeste();
           db()->execute("DELETE FROM audit_logs WHERE id = ?", {f.id});
         }
         return viu ? std::nullopt : Recusa("AUDIT_TECHNICAL_VIEW: sem antes e depois");
       }},
      {"AUDIT_EXPORT",
       {},
       [&] {
         // The exported file is removed with this directory when the row ends, so nothing is left
         // behind from either run.
         QTemporaryDir pasta;
         AuditExportPedido pedido;
         pedido.filtro.empresaId = QStringLiteral("empresa-principal");
         pedido.pasta = pasta.path();
         AuditLogRepository trilha;
         return recusaDe([&] { ConsultaAuditoriaService::exportarCsv(trilha, pedido); });
       }},
      {"CASH_TURNO_VIEW",
       {},
       [&] { return gaveta.lerTurnos().isEmpty() ? Recusa("CASH_TURNO_VIEW: nada listado") : std::nullopt; }},
      // warehouses and stock adjustments
      {"WAREHOUSE_CREATE",
       {},
       [&] {
         return armazens.criarArmazem("Fundos", std::nullopt, TipoArmazem::DEPOSITO, false, "empresa-principal",
                                      "filial-matriz")
                    ? std::nullopt
                    : texto(armazens.erro());
       }},
      {"WAREHOUSE_EDIT",
       {},
       [&] {
         // Loads the stored warehouse and changes its name alone, so the default flag and the
         // active state stay as they are and no other warehouse right comes into play.
         ArmazemModel a = *armazemRepo->getById(estoque.deposito);
         a.nome = QStringLiteral("Depósito dos Fundos");
         return armazens.atualizarArmazem(a) ? std::nullopt : texto(armazens.erro());
       }},
      {"WAREHOUSE_DISABLE",
       {},
       [&] { return armazens.inativarArmazem(estoque.vazio) ? std::nullopt : texto(armazens.erro()); }},
      {"WAREHOUSE_SET_DEFAULT",
       {},
       [&] {
         // Refused, it leaves the default as it was. Once it succeeds, the fixture's warehouse has
         // to become the default again, because sales made later in the loop depend on it.
         if (!armazens.definirPadrao(estoque.deposito)) return texto(armazens.erro());
         // the sales' warehouse again, as the test's own work
         const EscopoDeOperacao volta = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
         armazemRepo->definirPadrao(armazem, QStringLiteral("filial-matriz"));
         return Recusa();
       }},
      {"WAREHOUSE_TRANSFER",
       {},
       [&] {
         TransferenciaArmazemItemModel i;
         // One unit going from the prepared warehouse to the fixture's. The check must come before
         // any look at the stock, or a shortage would hide the missing right.
         i.produtoId = QStringLiteral("p1");
         i.quantidade = 1;
         return recusaDe([&] {
           armazens.transferir(estoque.deposito, armazem, "empresa-principal", "filial-matriz", "filial-matriz", {i},
                               {});
         });
       }},
      {"WAREHOUSE_STOCK_VIEW", {}, [&] { return recusaDe([&] { armazens.listarProdutosDoArmazem(armazem); }); }},
      {"STOCK_WAREHOUSE_CHANGE",
       {"ENTRY_CONFIRM"},
       [&] {
         OpcoesEntradaDefinitiva o;
         // Naming a warehouse other than the default is what asks for this right, on top of the
         // one to confirm the entry.
         o.armazemId = estoque.deposito;
         o.filialId = QStringLiteral("filial-matriz");
         return recusaDe([&] { PreEntradaService::instance().finalizarEntradaDireta(estoque.nota, o); });
       }},
      {"STOCK_ADJUSTMENT_VIEW",
       {},
       [&] {
         ajustes.carregarAjustes(QStringLiteral("filial-matriz"));
         // The list itself is not examined, since it may be empty for reasons other than rights;
         // the provider's error message is what tells.
         return texto(ajustes.erro());
       }},
      {"STOCK_ADJUSTMENT_CREATE",
       {},
       [&] {
         return ajustar("motivo-correcao-saldo", TipoAjusteEstoque::CORRECAO_SALDO) ? std::nullopt
                                                                                    : texto(ajustes.erro());
       }},
      {"STOCK_LOSS_CREATE",
       {},
       [&] { return ajustar("motivo-quebra", TipoAjusteEstoque::QUEBRA) ? std::nullopt : texto(ajustes.erro()); }},
      {"STOCK_ADJUSTMENT_CONFIRM",
       {"STOCK_LOSS_CREATE"},
       [&] {
         // The same breakage as in STOCK_LOSS_CREATE, so that right is held in both runs. What
         // this code changes is the status of the saved adjustment.
         const auto a = ajustar("motivo-quebra", TipoAjusteEstoque::QUEBRA);
         if (!a) return texto(ajustes.erro());
         // The adjustment is saved either way: confirmed at once for a user with the right, left
         // waiting for approval without it. The refusal is therefore read from the status, as
         // there is no error to report.
         return a->status == StatusAjusteEstoque::CONFIRMED ? Recusa()
                                                            : Recusa("STOCK_ADJUSTMENT_CONFIRM: aguardando aprovação");
       }},
      {"STOCK_LOSS_APPROVE",
       {},
       [&] { return ajustes.aprovarAjuste(estoque.furto, atual()) ? std::nullopt : texto(ajustes.erro()); }},
      // payments, outside the sale
      {"PAYMENT_REFUND",
       {},
       [&] {
         const PagamentoTransacaoModel t = transacao(PaymentTransactionStatus::APPROVED);
         // "avulsa" marks the refund as made outside a sale's cancellation. The transaction was
         // never stored, so nothing can be refunded even for the user who holds the right.
         return recusaDe([&] { PagamentoHubService().estornarTransacao(t, OrigemReversao::avulsa); });
       }},
      {"PAYMENT_CANCEL_PENDING",
       {},
       [&] {
         // A charge still waiting at the machine is cancelled, not refunded, and so falls under a
         // different right than the approved one above.
         const PagamentoTransacaoModel t = transacao(PaymentTransactionStatus::WAITING_TERMINAL);
         return recusaDe([&] { PagamentoHubService().cancelarTransacao(t, OrigemReversao::avulsa); });
       }},
      {"PAYMENT_RECONCILE",
       {},
       [&] {
         const PagamentoTransacaoModel t = transacao(PaymentTransactionStatus::RECONCILIATION_REQUIRED);
         PagamentoAcompanhamentoService acompanhamento;
         return recusaDe([&] { acompanhamento.conciliarManualmenteComAuditoria(true, {}, "Conferido", "Cida", t); });
       }},
      {"PAYMENT_TERMINAL_CHANGE",
       {"PDV_FINALIZE_SALE"},
       [&] {
         // this counter's own machine is "m-caixa"; the charge goes to another one
         PagamentoHubService::Dependencias d;
         // Tells the hub which machine belongs to this counter. Without an own machine to compare
         // with, choosing "m-outra" could not be seen as a change.
         d.computadorAtual = [] {
           ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), "Caixa 1");
           c.maquininhaId = QStringLiteral("m-caixa");
           return std::optional<ComputadorModel>(c);
         };
         PagamentoHubService hub(d);
         const auto outra = *PagamentoTerminalRepository(db(), &outbox).getById(QStringLiteral("m-outra"));
         // Uses the sale that already has an open charge, so with the right held the call ends
         // there, with a message that does not name the code.
         return recusaDe(
             [&] { hub.iniciarCobranca(100, {}, "CARTAO_CREDITO", "v-em-curso", outra, "empresa-principal"); });
       }},
      // the counter's cart
      {"PDV_ADD_PRODUCT",
       {},
       [&] {
         auto p = pdv();
         // Adds one unit as the user; the unit put there by pdv() was added as the program and did
         // not test this right.
         return p->adicionarProduto(*produtos->getById("p1"), std::nullopt, 1) ? std::nullopt
                                                                               : texto(p->mensagemErro());
       }},
      {"PDV_CHANGE_QUANTITY",
       {"PDV_ADD_PRODUCT"},
       [&] {
         auto p = pdv();
         // Three units in one go instead of one. The quantity is what asks for the second right,
         // so PDV_ADD_PRODUCT is held in both runs.
         return p->adicionarProduto(*produtos->getById("p1"), std::nullopt, 3) ? std::nullopt
                                                                               : texto(p->mensagemErro());
       }},
      {"PDV_CUSTOMER_CHANGE",
       {},
       [&] {
         auto p = pdv();
         return p->definirCliente(clienteAna()) ? std::nullopt : texto(p->mensagemErro());
       }},
      {"PDV_REMOVE_CUSTOMER",
       {},
       [&] {
         auto p = pdv();
         // The customer is put in as the program. There has to be someone to remove, and setting
         // her as the user would be refused under PDV_CUSTOMER_CHANGE instead.
         comoPrograma([&] { p->definirCliente(clienteAna()); });
         return p->resetarParaClientePadrao() ? std::nullopt : texto(p->mensagemErro());
       }},
      {"PDV_SEARCH_PRODUCT", {}, [&] { return recusaDe([&] { produtosProvider.pesquisarFast(); }); }},
      {"PDV_VIEW_SALE_DETAILS", {}, [&] { return recusaDe([&] { vendas.detalhesDaVenda("nao-existe"); }); }},
  };

  QStringList catalogo;
  // Read from the database and not from a list in the code, so a newly offered right joins the
  // loop by itself.
  for (const DbRow& r : db()->rawQuery("SELECT code FROM permissions ORDER BY ordem"))
    catalogo << r.value("code").toString();
  // Guards the loop below: with an empty or badly truncated catalogue it would have little or
  // nothing to check and would pass.
  ASSERT_GT(catalogo.size(), 100);

  // Holds pointers into the table above, which is const and outlives it. If two rows had the same
  // code, the later one would replace the earlier.
  QHash<QString, const Entrada*> porCodigo;
  for (const Entrada& e : escritores) porCodigo.insert(QString::fromLatin1(e.codigo), &e);
  // no row for a code the catalogue does not offer (a retired one)
  for (const QString& c : porCodigo.keys()) EXPECT_TRUE(catalogo.contains(c)) << c.toStdString();

  int n = 0;
  for (const QString& codigo : catalogo) {
    SCOPED_TRACE(codigo.toStdString());
    const std::string c = codigo.toStdString();
    // The counter keeps logins unique: the third code gives "u3s", the user without the right, and
    // "u3c", the one with it.
    const QString login = QStringLiteral("u%1").arg(++n);
    if (const Entrada* e = porCodigo.value(codigo)) {
      // The user without the code goes first. A refused call changes nothing, so the second user
      // finds the data as prepared, for example the theft still waiting for approval.
      entrar(usuario(login + "s", e->tambem));
      const Recusa sem = e->recusa();
      // Two conditions: there must be a refusal, and it must name this code. Being stopped for
      // another reason means the right was not what stopped the user.
      EXPECT_TRUE(sem && sem->contains(codigo)) << c << " without it: " << sem.value_or("went through").toStdString();
      QStringList com = e->tambem;
      com << codigo;
      entrar(usuario(login + "c", com));
      const Recusa comDireito = e->recusa();
      // A call may still fail for another reason here, such as a record that does not exist. Just
      // a refusal naming this code is an error, so this does not prove that the operation
      // succeeded.
      EXPECT_FALSE(comDireito && comDireito->contains(codigo))
          << c << " with it: " << comDireito.value_or("").toStdString();
      continue;
    }
    // No row in the table, so the code has to open at least one navigation route.
    QStringList rotas;
    const auto& mapa = UsuarioModel::modulePermissionMap();
    for (auto it = mapa.cbegin(); it != mapa.cend(); ++it)
      if (it->contains(codigo)) rotas << it.key();
    if (rotas.isEmpty()) {
      // Recorded without ending the test, so one run reports each unguarded code.
      ADD_FAILURE() << c << " is offered and checked nowhere";
      continue;
    }
    // Holds this code alone. Had the user any other right, a route could open because of that one
    // and hide a fault in this one.
    const UsuarioModel com = *UsuarioRepository(db()).getById(usuario(login + "c", {codigo}));
    const UsuarioModel sem = *UsuarioRepository(db()).getById(usuario(login + "s", {}));
    for (const QString& r : rotas) {
      // Each route listing the code has to open by this code alone, even when it lists several,
      // and must stay closed for the user without rights.
      EXPECT_TRUE(com.temPermissaoModulo(r)) << c << " opens " << r.toStdString();
      EXPECT_FALSE(sem.temPermissaoModulo(r)) << r.toStdString() << " opens without " << c;
    }
  }
  AuditContext::clear();
}

// The on-account sale: the right, and a profile whose term covers the receivable's 30 days
// (its due date is that term, as the counter writes it).
TEST_F(CatalogoDeDireitosTest, AnOnAccountSaleNeedsTheRightAndATermThatCoversIt) {
  // Rewrites a profile completely: parameters replaced by the upsert, old grants deleted, new ones
  // inserted, cache dropped.
  const auto perfil = [&](const QString& id, const QStringList& codigos, const QString& parametros) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert("roles",
                 {{"id", id},
                  {"nome", id},
                  {"ativo", 1},
                  {"parametros_json", parametros},
                  {"criado_em", "2024-01-01T00:00:00.000Z"}},
                 ConflictAlgorithm::Upsert);
    {
      const auto preparo = preparoDoTeste();
      // The cases share one profile, so a grant left over from the previous case would let a sale
      // through that should be refused.
      db()->execute("DELETE FROM role_permissions WHERE role_id = ?", {id});
    }
    for (const QString& c : codigos) {
      const auto preparo = preparoDoTeste();
      db()->insert("role_permissions", {{"role_id", id}, {"permission_code", c}, {"allowed", 1}});
    }
    // The same user is tested in each case, so rights cached for the previous one would otherwise
    // still apply.
    AutorizacaoService::instance().invalidateCache();
  };
  // Created once without rights; the cases change what she may do by rewriting the profile
  // "r-cida".
  const QString cidaId = usuario(QStringLiteral("cida"), {});
  const auto fiado = [&] {
    const Recusa r = vender("Fiado");
    // Gives a readable word for a sale that was not refused, so the result can be compared and
    // printed as plain text.
    return r.value_or("vendida");
  };
  // The cases in order: 60 days would cover the term, but the right is missing; with the right, 10
  // days are fewer than 30 and the message states both numbers; exactly 30 is still allowed; and a
  // profile without the parameter has no limit.
  struct Caso {
    QStringList codigos;
    const char* parametros;
    const char* espera;  // in the refusal; "vendida" when it goes through the rights
  } casos[] = {
      {{"PDV_FINALIZE_SALE"}, R"({"max_credit_days": 60})", "PDV_USE_CREDIT"},
      {{"PDV_FINALIZE_SALE", "PDV_USE_CREDIT"},
       R"({"max_credit_days": 10})",
       "O prazo de 30 dias passa do limite de 10 dias do seu perfil para vender a prazo (fiado)."},
      {{"PDV_FINALIZE_SALE", "PDV_USE_CREDIT"}, R"({"max_credit_days": 30})", "vendida"},
      {{"PDV_FINALIZE_SALE", "PDV_USE_CREDIT"}, "{}", "vendida"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.parametros);
    perfil("r-cida", c.codigos, QString::fromLatin1(c.parametros));
    // Logged in again for each case, after the profile was rewritten.
    entrar(cidaId);
    const QString r = fiado();
    // For an allowed case it is enough that neither the right nor the term is named. A refusal for
    // something else would not concern this test.
    if (QLatin1String(c.espera) == QLatin1String("vendida"))
      EXPECT_FALSE(r.contains("PDV_USE_CREDIT") || r.contains("prazo de")) << r.toStdString();
    else
      EXPECT_TRUE(r.contains(QString::fromUtf8(c.espera))) << r.toStdString();
  }
  // cash needs neither
  perfil("r-cida", {"PDV_FINALIZE_SALE"}, R"({"max_credit_days": 0})");
  // The limit is now zero days and the credit right is gone, so an on-account sale would be
  // refused on both counts.
  entrar(cidaId);
  // Stricter than the allowed cases above: here no refusal of any kind is accepted.
  EXPECT_FALSE(vender("Dinheiro"));
}
