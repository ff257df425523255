// The restaurant's service and the work orders through the services their screens call: a user
// without the right is refused with the right's name and nothing is written; with it the row is
// there; the tables the map opens with are the program's own work, whoever opens it.
#include "venda_fixture.h"

#include <functional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/utils/uuid_util.h"
#include "models/ordem_servico_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/restaurante/restaurante_config_model.h"
#include "repositories/ordem_servico_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/ordem_servico/ordem_servico_service.h"
#include "services/restaurante/restaurante_dados_iniciais.h"
#include "services/restaurante/restaurante_producao_service.h"
#include "support/direitos_do_teste.h"

namespace {

// Gathers the tables the guard reports as written outside any act. A test that provokes such a
// write on purpose clears it afterwards; the others expect it empty at the end.
QStringList escritasSemAto;
void anotarSemAto(const QString& tabela, const QString&) { escritasSemAto << tabela; }

// The rows and the repositories must carry the same company, as the repository is built for this
// one.
const QString kEmpresaDoRestaurante = QStringLiteral("empresa-principal");

// Gives each test a product, a room, a customer and a service to hang tables and orders on, with
// helpers that build orders without sending them or send them as the program. Users are created
// one per login, with only the rights the test names.
class DireitosDoRestauranteTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    escritasSemAto.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarSemAto);
    // Covers the inserts down to the end of SetUp, which run before any user is logged in.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    produto(QStringLiteral("prato"), 50);
    // The tables made by mesa() point to this room by its id, so it has to exist before them.
    db()->insert(QStringLiteral("restaurante_ambientes"), {{"id", "amb-1"},
                                                           {"empresa_id", kEmpresaDoRestaurante},
                                                           {"nome", "Salão"},
                                                           {"ordem", 1},
                                                           {"ativo", 1},
                                                           {"criado_em", "2026-12-01T08:00:00.000"}});
    db()->insert(QStringLiteral("clientes"), {{"id", "cli-1"},
                                              {"nome", "Oficina Beta"},
                                              {"criado_em", "2026-01-01T10:00:00"},
                                              {"atualizado_em", "2026-01-01T10:00:00"}});
    db()->insert(QStringLiteral("servicos"), {{"id", "srv-1"},
                                              {"empresa_id", kEmpresaDoRestaurante},
                                              {"codigo_interno", "SRV-1"},
                                              {"descricao", "Revisão"},
                                              {"criado_em", "2026-01-01T10:00:00"},
                                              {"atualizado_em", "2026-01-01T10:00:00"}});
  }
  void TearDown() override {
    // Hands the guard back to the listener it had before this test, so that later tests do not
    // write into this file's list.
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }

  // The previous user's context is dropped before the next user is created, so the creation is not
  // done in that user's name. The logins r1, r2 and so on keep the users apart.
  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db(), usuarioComDireitos(db(), QStringLiteral("r%1").arg(++usuarios_), codigos));
  }
  RestauranteRepository restaurante() { return RestauranteRepository(db(), outbox, kEmpresaDoRestaurante); }
  RestauranteProducaoService producao() { return RestauranteProducaoService(restaurante()); }
  double valor(const QString& sql, const QVariantList& args = {}) { return real(sql, args); }

  // Opens a scope of its own, so a test can call it with or without a user logged in. The scope
  // closes on return and does not cover what the test does next.
  QString mesa(int numero) {
    const QString id = QStringLiteral("mesa-%1").arg(numero);
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert(QStringLiteral("restaurante_mesas"), {{"id", id},
                                                       {"empresa_id", kEmpresaDoRestaurante},
                                                       {"ambiente_id", "amb-1"},
                                                       {"numero", numero},
                                                       {"capacidade", 4},
                                                       {"status", "LIVRE"},
                                                       {"ativo", 1},
                                                       {"criado_em", "2026-12-01T08:00:00.000"}});
    return id;
  }
  // An order of one line of `quantidade` on the table, as the screen builds it.
  std::pair<RestaurantePedidoModel, QList<RestaurantePedidoItemModel>> pedidoDaMesa(
      const QString& mesaId, double quantidade, StatusProducaoItem status = StatusProducaoItem::RECEBIDO) {
    // Only builds the models, nothing is stored. The ids are made here so that the line can point
    // to its order and the caller can find the row later.
    RestaurantePedidoModel p;
    p.id = UuidUtil::v7();
    p.empresaId = kEmpresaDoRestaurante;
    p.mesaId = mesaId;
    p.status = StatusPedido::EM_PREPARO;
    RestaurantePedidoItemModel i;
    i.id = UuidUtil::v7();
    i.pedidoId = p.id;
    i.produtoId = QStringLiteral("prato");
    i.codigoProduto = QStringLiteral("prato");
    i.descricaoProduto = QStringLiteral("Prato feito");
    i.quantidade = quantidade;
    i.precoUnitarioCentavos = 2500;
    // The quantity times 2500 cents: a quantity of 2 gives 5000, which is also the order's total
    // since it has a single line.
    i.totalCentavos = static_cast<qint64>(quantidade * 2500);
    i.statusProducao = status;
    p.subtotalCentavos = p.totalCentavos = i.totalCentavos;
    return {p, {i}};
  }
  // The same order already sent, by the program's own hand: the item's id.
  QString enviado(const QString& mesaId, double quantidade, StatusProducaoItem status = StatusProducaoItem::RECEBIDO) {
    const auto [p, itens] = pedidoDaMesa(mesaId, quantidade, status);
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    restaurante().lancarPedido(itens, p);
    return itens.first().id;
  }
  OrdemServicoModel ordem() {
    OrdemServicoModel o;
    o.empresaId = kEmpresaDoRestaurante;
    // The number rises on each call, so the refused round and the permitted one do not try to save
    // the same order number.
    o.numero = ++ordens_;
    o.clienteId = QStringLiteral("cli-1");
    o.clienteNome = QStringLiteral("Oficina Beta");
    OrdemServicoItemModel i;
    i.servicoId = QStringLiteral("srv-1");
    i.descricao = QStringLiteral("Revisão");
    i.valorUnitarioCentavos = i.valorTotalCentavos = 12000;
    o.itens << i;
    o.valorTotalCentavos = o.valorLiquidoCentavos = 12000;
    return o;
  }
  OrdemServicoRepository::Dependencias daOrdem() { return {db(), &outbox}; }

  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
  int ordens_ = 0;
};

// Each act the service, the kitchen and the work orders' screens start, as a user with only
// rights to look: refused naming the right, nothing written; with the right: written, in its act.
TEST_F(DireitosDoRestauranteTest, EachActOfTheServiceAndTheWorkOrdersAsksItsRightOfTheUserAsStoredNow) {
  // The cases run one after another on the same database. Separate tables keep one case's orders
  // from changing whether another's table is free or what stands on it.
  const QString livre = mesa(1);
  const QString naCozinha = mesa(2);
  const QString comParte = mesa(3);
  const QString tudoCancelado = mesa(4);
  // Filled by the preparation of each case and read by its act and its effect. The lambdas hold
  // them by reference, so they see the id only if the preparation has run first.
  QString prato, pratoCancelavel, linhaDeDois, excluida;
  const struct Caso {
    const char* nome;
    QString codigo;
    // The Portuguese name is written out here rather than asked of the catalogue, so a changed
    // name shows up as a failure.
    QString nomeDoDireito;
    std::function<void()> prepara;  // in the program's own hand
    std::function<void()> age;
    std::function<double()> efeito;
  } casos[] = {
      {"pedido enviado à cozinha", QStringLiteral("PDV_ADD_PRODUCT"), QStringLiteral("Adicionar Produto ao Carrinho"),
       [] {},
       [&] {
         // A new order is built on each run, so the permitted round does not reuse the ids of the
         // refused one.
         const auto [p, itens] = pedidoDaMesa(livre, 1);
         producao().despacharPedidoParaProducao(itens, p);
       },
       [&] { return valor(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = ?"), {livre}); }},
      {"prato avançado na cozinha", QStringLiteral("PDV_ADD_PRODUCT"), QStringLiteral("Adicionar Produto ao Carrinho"),
       [&] { prato = enviado(naCozinha, 1); },
       [&] { producao().avancarStatusItem(prato, StatusProducaoItem::RECEBIDO); },
       [&] {
         return valor(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE id = ? AND "
                                     "status_producao = 'EM_PREPARO'"),
                      {prato});
       }},
      {"prato cancelado na cozinha", QStringLiteral("PDV_REMOVE_ITEM"), QStringLiteral("Remover Item do Carrinho"),
       [&] { pratoCancelavel = enviado(naCozinha, 1); },
       [&] {
         producao().cancelarItem(pratoCancelavel, QStringLiteral("Cliente desistiu"), StatusProducaoItem::RECEBIDO);
       },
       [&] {
         return valor(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE id = ? AND "
                                     "status_producao = 'CANCELADO'"),
                      {pratoCancelavel});
       }},
      {"parte de uma linha tirada da conta", QStringLiteral("PDV_REMOVE_ITEM"),
       QStringLiteral("Remover Item do Carrinho"), [&] { linhaDeDois = enviado(comParte, 2); },
       [&] { ASSERT_TRUE(producao().cancelarQuantidade(linhaDeDois, 1, QStringLiteral("Errado"), 2)); },
       [&] {
         return valor(QStringLiteral("SELECT quantidade FROM restaurante_pedido_itens WHERE id = ?"), {linhaDeDois});
       }},
      {"mesa liberada sem cobrança", QStringLiteral("PDV_REMOVE_ITEM"), QStringLiteral("Remover Item do Carrinho"),
       [&] { enviado(tudoCancelado, 1, StatusProducaoItem::CANCELADO); },
       [&] { ASSERT_TRUE(producao().liberarMesaSemCobranca(tudoCancelado, QStringLiteral("Nada consumido"))); },
       [&] {
         return valor(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE id = ? AND status = 'LIVRE'"),
                      {tudoCancelado});
       }},
      {"conta sem mesa recebida", QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("Finalizar Venda"), [] {},
       [&] {
         RestauranteRepository::ComandaAvulsa c;
         c.prefixoNumero = QStringLiteral("BALCAO-");
         c.clienteNome = QStringLiteral("Joana");
         c.subtotalCentavos = c.totalCentavos = 2500;
         producao().abrirComandaParaReceber(c);
       },
       [&] { return valor(QStringLiteral("SELECT COUNT(*) FROM restaurante_comandas WHERE cliente_nome = 'Joana'")); }},
      {"ordem de serviço gravada", QStringLiteral("SALE_CREATE"), QStringLiteral("Criar Venda / Orçamento"), [] {},
       [&] { OrdemServicoService(daOrdem()).salvar(ordem()); },
       [&] { return valor(QStringLiteral("SELECT COUNT(*) FROM ordens_servico")); }},
      {"ordem de serviço excluída", QStringLiteral("SALE_CREATE"), QStringLiteral("Criar Venda / Orçamento"),
       [&] {
         // Saved straight through the repository, as the program, so the order to be deleted
         // exists before either user comes in.
         const OrdemServicoModel o = ordem();
         OrdemServicoRepository(daOrdem()).salvar(o);
         excluida = o.id;
       },
       [&] { OrdemServicoService(daOrdem()).excluir(excluida); },
       [&] {
         // Deleting keeps the row and marks it CANCELADA, so the effect counts that status and not
         // missing rows.
         return valor(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE id = ? AND status = 'CANCELADA'"),
                      {excluida});
       }},
  };
  for (const Caso& c : casos) {
    {
      // The braces end this scope before the user's act. If it were still open, the act would run
      // as the program's work and the refusal would not be tested.
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      c.prepara();
    }
    entrarCom({QStringLiteral("PDV_VIEW"), QStringLiteral("SALE_VIEW"), QStringLiteral("STOCK_VIEW")});
    const double antes = c.efeito();
    const std::optional<QString> recusa = recusaDoGuarda([&] { c.age(); });
    // Notes the failure and goes on to the next case, so one missing check does not hide the
    // others. It also keeps the lines below from reading an empty refusal.
    if (!recusa) {
      ADD_FAILURE() << c.nome << ": não foi recusado";
      continue;
    }
    EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(c.efeito(), antes) << c.nome;

    entrarCom({c.codigo});
    // Called without a catcher: a refusal here escapes as an exception and fails the test.
    c.age();
    EXPECT_NE(c.efeito(), antes) << c.nome;
  }
  EXPECT_TRUE(escritasSemAto.isEmpty()) << escritasSemAto.join(',').toStdString();
}

// The writers under those acts are no way around them: called bare by a user, even one holding
// the right, they are refused and noted as written outside any act.
TEST_F(DireitosDoRestauranteTest, TheWritersBeneathTheActsAreRefusedWhenCalledOutsideThem) {
  // The table is made by the program beforehand, so the order's own write is the one left to the
  // user.
  const QString id = mesa(5);
  const struct Caso {
    const char* nome;
    QString codigo;
    std::function<void()> grava;
    QString conferencia;
  } casos[] = {
      {"pedido", QStringLiteral("PDV_ADD_PRODUCT"),
       [&] {
         const auto [p, itens] = pedidoDaMesa(id, 1);
         restaurante().lancarPedido(itens, p);
       },
       QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos")},
      {"comanda avulsa", QStringLiteral("PDV_FINALIZE_SALE"),
       [&] {
         RestauranteRepository::ComandaAvulsa c;
         c.prefixoNumero = QStringLiteral("ENTREGA-");
         restaurante().abrirComandaAvulsa(c);
       },
       QStringLiteral("SELECT COUNT(*) FROM restaurante_comandas")},
      {"ordem de serviço", QStringLiteral("SALE_CREATE"), [&] { OrdemServicoRepository(daOrdem()).salvar(ordem()); },
       QStringLiteral("SELECT COUNT(*) FROM ordens_servico")},
  };
  for (const Caso& c : casos) {
    // The user holds the very right the act would ask, so the refusal can only be due to no act
    // being open.
    entrarCom({c.codigo});
    escritasSemAto.clear();
    const std::optional<QString> recusa = recusaDoGuarda([&] { c.grava(); });
    ASSERT_TRUE(recusa) << c.nome;
    // Nothing in this test writes these tables with success, so the count must be zero and not
    // merely unchanged.
    EXPECT_EQ(valor(c.conferencia), 0) << c.nome;
    // Here the list must not be empty: the guard has to report the bare write as well as refuse
    // it.
    EXPECT_FALSE(escritasSemAto.isEmpty()) << c.nome;
  }
  escritasSemAto.clear();
}

// A card charge on a table's account holds the table's row while it counts what stands on it:
// that hold is a write of the charge's own act, whichever right the machine asked.
TEST_F(DireitosDoRestauranteTest, ACardChargeHoldsTheTableInTheActOfTheMachinesRight) {
  const QString id = mesa(6);
  // An order of two at 2500 cents puts 5000 on the table, the figure passed with each charge.
  // Three charges of 1000 are accepted, and the fourth would only reach 4000, so the refusal at
  // the end is about the right and not the amount.
  enviado(id, 2);
  int n = 0;
  const auto cobrar = [&] {
    PagamentoTransacaoModel t;
    // A new id and key on each call make it a new charge, not the repetition of an earlier one.
    t.id = QStringLiteral("cobranca-%1").arg(++n);
    t.idempotencyKey = t.id;
    t.empresaId = kEmpresaDoRestaurante;
    t.provider = PaymentProviderType::STONE;
    t.amountCents = 1000;
    PagamentoTransacaoRepository(db(), &outbox)
        .inserirNaConta(t, ContaDaCobranca{ContaDaCobranca::kMesa, id, {}}, 5000);
  };
  const auto cobrancas = [&] { return valor(QStringLiteral("SELECT COUNT(*) FROM payment_transactions")); };
  for (const char* codigo : {"PAYMENT_STONE_USE", "PAYMENT_MERCADO_PAGO_USE", "PDV_FINALIZE_SALE"}) {
    entrarCom({QString::fromLatin1(codigo)});
    const double antes = cobrancas();
    // The variable keeps the act open until the end of the iteration; the charge writes inside it
    // and needs no act of its own.
    const auto ato =
        GuardaDeAcesso::exigir({.codigo = QString::fromLatin1(codigo), .descricao = QStringLiteral("cobrar")}, db());
    EXPECT_FALSE(recusaDoGuarda(cobrar)) << codigo;
    EXPECT_EQ(cobrancas(), antes + 1) << codigo;
  }
  // an act of another kind holds no table
  entrarCom({QStringLiteral("CUSTOMER_MANAGE")});
  const double antes = cobrancas();
  // An act is open, but its right is not one that takes payments, so the hold on the table or the
  // charge itself has to be refused.
  const auto outro =
      GuardaDeAcesso::exigir({.codigo = QStringLiteral("CUSTOMER_MANAGE"), .descricao = QStringLiteral("x")}, db());
  const std::optional<QString> recusa = recusaDoGuarda(cobrar);
  ASSERT_TRUE(recusa);
  EXPECT_TRUE(recusa->contains(QStringLiteral("Operar TEF / Maquininha Stone"))) << recusa->toStdString();
  EXPECT_EQ(cobrancas(), antes);
  // The refused charge was inside an act, though of the wrong kind, so it is not among the writes
  // noted as outside one.
  EXPECT_TRUE(escritasSemAto.isEmpty()) << escritasSemAto.join(',').toStdString();
}

// The tables the settings ask for are made as the service map opens, whoever opens it: a waiter
// without the company's right still finds them, and nothing is written outside an act.
TEST_F(DireitosDoRestauranteTest, TheConfiguredTablesAreTheProgramsOwnWorkWhoeverOpensTheMap) {
  // The user can add products but has no right over the company's settings, so tables made under
  // this user's rights would be refused.
  entrarCom({QStringLiteral("PDV_ADD_PRODUCT")});
  RestauranteDadosIniciais::Dependencias d;
  d.database = db();
  d.outbox = &outbox;
  d.empresaId = kEmpresaDoRestaurante;
  // Answers that this is not a demonstration base, so the test does not depend on how that is
  // found out.
  d.ehDemonstracao = [](DatabaseExecutor&) { return false; };
  // Starts from an empty map, that is, from the configuration's defaults, and sets only the two
  // fields this test depends on.
  RestauranteConfigModel config = RestauranteConfigModel::fromConfigMap({});
  config.utilizarMesas = true;
  config.quantidadeMesas = 3;
  RestauranteDadosIniciais(d).garantirMesasPadrao(config);
  // The fixture makes no table in SetUp, so the three found here were all made by the call above.
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE empresa_id = ? AND ativo = 1"),
                  {kEmpresaDoRestaurante}),
            3);
  EXPECT_TRUE(escritasSemAto.isEmpty()) << escritasSemAto.join(',').toStdString();
  // but a table written by the user's own hand asks the company's right
  const std::optional<QString> recusa = recusaDoGuarda([&] {
    db()->rawUpdate(QStringLiteral("UPDATE restaurante_mesas SET capacidade = 8 WHERE empresa_id = ?"),
                    {kEmpresaDoRestaurante});
  });
  ASSERT_TRUE(recusa);
  EXPECT_TRUE(recusa->contains(QStringLiteral("Gerenciar Empresa"))) << recusa->toStdString();
  // The direct write was provoked on purpose, so its note is dropped.
  escritasSemAto.clear();
}

}  // namespace
