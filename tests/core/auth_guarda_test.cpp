// The one check every guarded writer passes: the logged user's right read again at the
// action, the profile's ceilings, and a supervisor's release spent once.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

#include "auth_test_fixture.h"
#include "core/app_exception.h"
#include "core/security/password_security_service.h"
#include "doubles/outbox_teste.h"
#include "models/usuario_model.h"
#include "providers/caixa_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "providers/venda_provider.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cancelamento/cancellation_orchestrator.h"
#include "services/fiscal/documento_fiscal_acoes.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/usuarios/perfis_acesso_service.h"
#include "support/preparo_do_teste.h"

namespace {

class GuardaTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
    role("role-caixa", "Operador de Caixa", {"CASH_OPEN", "CASH_SANGRIA", "CASH_SUPRIMENTO"},
         R"({"max_withdrawal_amount": 500, "max_supply_amount": 1000})");
    role("role-chefe", "Gerência",
         {"CASH_OPEN", "CASH_SANGRIA", "CASH_SUPRIMENTO", "SALE_CANCEL", "SALE_RETURN", "PDV_DELETE_SUSPENDED_SALE"},
         R"({"max_withdrawal_amount": 2000, "max_supply_amount": 2000, "max_refund_amount": 5000})");
    caixaId = novo("caixa", "Cida Caixa", "role-caixa");
    chefeId = novo("chefe", "Gerente Um", "role-chefe");
  }

  QString novo(const QString& login, const QString& nome, const QString& roleId, bool admin = false,
               const QString& empresa = "emp-1") {
    UsuarioModel u({}, nome, login, "", "Operador", admin);
    u.empresaId = empresa;
    u.passwordHash = PasswordSecurityService::instance().hashPassword(login + "-senha1");
    if (!roleId.isEmpty()) u.roles = {CargoModel::fromMap({{"id", roleId}})};
    {
      const auto preparo = preparoDoTeste();
      UsuarioRepository().insert(u);
    }
    return u.id;
  }
  void entrar(const QString& id) {
    const auto u = UsuarioRepository().getById(id);
    ASSERT_TRUE(u);
    AuditContext::setUsuario(u->empresaId, std::nullopt, u->id, u->nome);
  }
  // A release of `code` by the manager to the cashier, as the supervisor dialog stores it.
  void liberar(const QString& code, std::optional<double> valor = std::nullopt, const QString& parametro = {},
               const QString& documento = {}) {
    AutorizacaoSupervisorService::Pedido p;
    p.documentoId = documento;
    p.operacao = code;
    p.permissaoCodigo = code;
    p.valorSolicitado = valor;
    p.parametroChave = parametro;
    p.supervisorLogin = "chefe";
    p.senha = "chefe-senha1";
    const auto caixa = UsuarioRepository().getById(caixaId);
    const auto r = AutorizacaoSupervisorService::instance().autorizar(p, *caixa);
    ASSERT_TRUE(r.success) << r.message.toStdString();
  }
  qint64 eventos(const QString& e) { return count("SELECT COUNT(*) FROM audit_logs WHERE evento = ?", {e}); }

  QString caixaId;
  QString chefeId;
  OutboxDeTeste outbox;
};

// Whether `f` was refused by the guard (thrown, or told through the holder's error).
bool recusado(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppException& e) {
    return e.codigo() == GuardaDeAcesso::kCodigoRecusa;
  }
  return false;
}

}  // namespace

// Every writer of a guarded action, called by a user without its right: each refuses on its
// own, whatever the screen asked before, and writes nothing.
TEST_F(GuardaTest, EachWriterRefusesAUserWithoutTheRight) {
  const QString nadaId = novo("nada", "Sem Direito", "");
  CaixaProvider caixa(db(), &outbox);
  entrar(chefeId);
  ASSERT_TRUE(caixa.abrirCaixa(10000, std::nullopt, std::nullopt));
  const qint64 movimentos = count("SELECT COUNT(*) FROM movimentacoes_caixa");
  entrar(nadaId);

  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>());
  VendaProvider vendas({.registrarDevolucao = [](const DevolucaoVendaModel&) {}, .sincronizar = [] {}});
  const auto proprio = *UsuarioRepository().getById(nadaId);
  ProdutoProvider produtos(std::make_shared<ProdutoRepository>(db(), SyncOutboxPort::padrao()));

  struct Caso {
    const char* escritor;
    std::function<bool()> recusou;
  } casos[] = {
      {"own record made administrator",
       [&] {
         UsuarioModel u = proprio;
         u.isAdmin = true;
         return recusado([&] { usuarios.salvarUsuario(u); });
       }},
      {"new user",
       [&] {
         return recusado(
             [&] { usuarios.salvarUsuario(UsuarioModel({}, "X", "x", "", "C", false), QStringLiteral("xis-1234")); });
       }},
      {"new profile",
       [&] {
         CargoModel c;
         c.nome = "Tudo";
         return recusado([&] { PerfisAcessoService::salvar(c, QSet<QString>{"USER_MANAGE"}); });
       }},
      {"withdrawal", [&] { return !caixa.realizarSangria(100, "Cofre", nadaId); }},
      {"supply", [&] { return !caixa.realizarSuprimento(100, "Troco", nadaId); }},
      {"cancellation",
       [&] {
         CancellationPlan plano;
         plano.venda.id = "v-1";
         return recusado([&] {
           CancellationOrchestrator().executarCancelamento(std::nullopt, plano, "x", "x", proprio, std::nullopt,
                                                           [](const CancellationProgressEvent&) { return true; });
         });
       }},
      {"product price",
       [&] {
         ProdutoModel p("P1", "Arroz 5kg", 0, 2500);
         return !produtos.salvarProduto(p, false) && produtos.errorMessage().value_or("").contains("permissão");
       }},
      // the fiscal desk's writers judge the right themselves, before any request or record
      {"fiscal cancellation",
       [&] {
         const ResultadoAcaoFiscal r =
             DocumentoFiscalAcoes().cancelar({}, FiscalDocumentoModel{}, "justificativa longa");
         return !r.enviado && r.recusa.value_or("").contains("permissão");
       }},
      {"correction letter",
       [&] {
         const ResultadoAcaoFiscal r =
             DocumentoFiscalAcoes().emitirCartaCorrecao({}, FiscalDocumentoModel{}, "correção do endereço");
         return !r.enviado && r.recusa.value_or("").contains("permissão");
       }},
      {"number voiding",
       [&] {
         const ResultadoAcaoFiscal r = DocumentoFiscalAcoes().inutilizar({}, PedidoInutilizacaoFaixa{});
         return !r.enviado && r.recusa.value_or("").contains("permissão");
       }},
      {"return",
       [&] {
         DevolucaoVendaModel d;
         d.vendaId = "v-1";
         d.valorTotalCentavos = 100;
         return !vendas.processarDevolucao(d) && vendas.erro().value_or("").contains("permissão");
       }},
  };
  for (const Caso& c : casos) EXPECT_TRUE(c.recusou()) << c.escritor;

  EXPECT_EQ(count("SELECT is_admin FROM usuarios WHERE id = ?", {nadaId}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'x'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM roles WHERE nome = 'Tudo'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM movimentacoes_caixa"), movimentos);
  EXPECT_EQ(count("SELECT COUNT(*) FROM produtos WHERE codigo_interno = 'P1'"), 0);
}

// Only an administrator makes an administrator, even for a user who may edit users.
TEST_F(GuardaTest, OnlyAnAdministratorGrantsAdministrator) {
  role("role-rh", "Cadastro", {"USER_VIEW", "USER_EDIT", "USER_CREATE"});
  const QString rhId = novo("rh", "Rita RH", "role-rh");
  const QString adminId = novo("dono", "Dono", "", true);
  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>());
  UsuarioModel alvo = *UsuarioRepository().getById(caixaId);
  alvo.nome = "Cida Caixa Souza";
  entrar(rhId);
  usuarios.salvarUsuario(alvo);                  // a plain edit passes
  alvo = *UsuarioRepository().getById(caixaId);  // the form opened again on the user as saved
  alvo.isAdmin = true;
  EXPECT_TRUE(recusado([&] { usuarios.salvarUsuario(alvo); }));
  EXPECT_EQ(count("SELECT is_admin FROM usuarios WHERE id = ?", {caixaId}), 0);
  entrar(adminId);
  // an administrator's record made: the administrator's release, asked at that moment
  EXPECT_TRUE(recusado([&] { usuarios.salvarUsuario(alvo); }));
  usuarios.salvarUsuario(alvo, std::nullopt, LiberacaoDoAdministrador::Credenciais{"dono", "dono-senha1"});
  EXPECT_EQ(count("SELECT is_admin FROM usuarios WHERE id = ?", {caixaId}), 1);
}

// Deactivated, or with the profile changed, while logged in: the next action is refused.
TEST_F(GuardaTest, TheRecordAsStoredNowDecidesNotTheOneOfTheLogin) {
  CaixaProvider caixa(db(), &outbox);
  entrar(caixaId);
  ASSERT_TRUE(caixa.abrirCaixa(10000, std::nullopt, std::nullopt)) << caixa.erro().value_or("").toStdString();
  ASSERT_TRUE(caixa.realizarSangria(1000, "Cofre", caixaId));

  role("role-caixa", "Operador de Caixa", {"CASH_OPEN"});
  AutorizacaoService::instance().invalidateCache();
  EXPECT_FALSE(caixa.realizarSangria(1000, "Cofre", caixaId));

  role("role-caixa", "Operador de Caixa", {"CASH_OPEN", "CASH_SANGRIA"});
  ASSERT_TRUE(caixa.realizarSangria(1000, "Cofre", caixaId));
  forcar("UPDATE usuarios SET ativo = 0 WHERE id = ?", {caixaId});
  EXPECT_FALSE(caixa.realizarSangria(1000, "Cofre", caixaId));
  EXPECT_TRUE(caixa.erro().value_or("").contains("desativada"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'SANGRIA'"), 2);
}

// The profile's ceiling bounds the withdrawal; above it a supervisor whose own ceiling
// covers it releases it, once; the trail names who asked and who released.
TEST_F(GuardaTest, WithdrawalAboveTheCeilingNeedsACoveringReleaseSpentOnce) {
  CaixaProvider caixa(db(), &outbox);
  entrar(caixaId);
  ASSERT_TRUE(caixa.abrirCaixa(500000, std::nullopt, std::nullopt));
  // the refusal names both amounts as money, thousands grouped
  EXPECT_EQ(caixa.recusaDoMovimento(false, 180000).value_or(""),
            "O valor de R$ 1.800,00 passa do limite de R$ 500,00 do seu perfil para realizar sangria.");
  EXPECT_FALSE(caixa.recusaDoMovimento(false, 50000).has_value());
  EXPECT_FALSE(caixa.realizarSangria(180000, "Cofre", caixaId));
  EXPECT_FALSE(caixa.realizarSuprimento(200000, "Troco", caixaId));
  EXPECT_FALSE(caixa.realizarSangria(180000, "Cofre", caixaId, chefeId));  // no release asked

  liberar("CASH_SANGRIA");
  ASSERT_TRUE(caixa.realizarSangria(180000, "Cofre", caixaId, chefeId)) << caixa.erro().value_or("").toStdString();
  const DbRows l = db()->rawQuery("SELECT * FROM supervisor_authorizations");
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l.first().value("consumida").toInt(), 1);
  const QString movimento =
      db()->rawQuery("SELECT id FROM movimentacoes_caixa WHERE valor_centavos = 180000").first().value("id").toString();
  EXPECT_EQ(l.first().value("documento_id").toString(), movimento);
  // spent: the same supervisor's name does not release another
  EXPECT_FALSE(caixa.realizarSangria(180000, "Cofre", caixaId, chefeId));

  // a release given for R$ 600,00 covers that much, though the supervisor's ceiling would cover more
  liberar("CASH_SANGRIA", 600.0, "max_withdrawal_amount");
  EXPECT_EQ(db()->rawQuery("SELECT valor_autorizado FROM supervisor_authorizations WHERE consumida = 0")
                .value(0)
                .value("valor_autorizado")
                .toDouble(),
            600.0);
  EXPECT_FALSE(caixa.realizarSangria(180000, "Cofre", caixaId, chefeId));
  EXPECT_TRUE(caixa.erro().value_or("").contains("cobre R$ 600,00")) << caixa.erro().value_or("").toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM movimentacoes_caixa WHERE valor_centavos = 180000"), 1);

  // the supervisor's own ceiling (R$ 2.000,00) does not cover R$ 2.500,00
  liberar("CASH_SANGRIA");
  EXPECT_FALSE(caixa.realizarSangria(250000, "Cofre", caixaId, chefeId));
  EXPECT_TRUE(caixa.erro().value_or("").contains("Gerente Um"));

  const DbRows a = db()->rawQuery("SELECT * FROM audit_logs WHERE evento = 'CAIXA_SANGRIA'");
  ASSERT_EQ(a.size(), 1);
  EXPECT_EQ(a.first().value("usuario_id").toString(), caixaId);
  EXPECT_TRUE(a.first().value("detalhes_json").toString().contains(chefeId));
  EXPECT_EQ(eventos("CAIXA_ABERTURA"), 1);
}

// A released withdrawal the drawer cannot pay is refused whole: its release stays unspent, no
// trail says it wrote, and the same release then pays a withdrawal the drawer holds.
TEST_F(GuardaTest, ARefusedWithdrawalLeavesItsReleaseUnspent) {
  CaixaProvider caixa(db(), &outbox);
  entrar(caixaId);
  ASSERT_TRUE(caixa.abrirCaixa(10000, std::nullopt, std::nullopt));
  liberar("CASH_SANGRIA", 600.0, "max_withdrawal_amount");
  const qint64 trilhaAntes = eventos("ato.gravado");
  EXPECT_FALSE(caixa.realizarSangria(60000, "Cofre", caixaId, chefeId));
  const DbRow l = db()->rawQuery("SELECT * FROM supervisor_authorizations").value(0);
  EXPECT_EQ(l.value("consumida").toInt(), 0);
  EXPECT_TRUE(l.value("documento_id").isNull());
  EXPECT_EQ(l.value("valor_autorizado").toDouble(), 600.0);
  EXPECT_EQ(eventos("ato.gravado"), trilhaAntes);
  EXPECT_EQ(eventos("CAIXA_SANGRIA"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'SANGRIA'"), 0);

  ASSERT_TRUE(caixa.realizarSuprimento(60000, "Troco", caixaId)) << caixa.erro().value_or("").toStdString();
  ASSERT_TRUE(caixa.realizarSangria(60000, "Cofre", caixaId, chefeId)) << caixa.erro().value_or("").toStdString();
  const DbRow gasta = db()->rawQuery("SELECT * FROM supervisor_authorizations").value(0);
  EXPECT_EQ(gasta.value("consumida").toInt(), 1);
  EXPECT_EQ(
      gasta.value("documento_id").toString(),
      db()->rawQuery("SELECT id FROM movimentacoes_caixa WHERE tipo = 'SANGRIA'").value(0).value("id").toString());
  EXPECT_FALSE(caixa.realizarSangria(60000, "Cofre", caixaId, chefeId));
  EXPECT_EQ(count("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'SANGRIA'"), 1);
}

// A return released by a supervisor stays the cashier's, with the supervisor as approver;
// the right to cancel does not make returns.
TEST_F(GuardaTest, ReturnReleasedKeepsWhoAskedAndCancelRightDoesNotReturn) {
  role("role-cancela", "Cancela", {"SALE_CANCEL"});
  const QString cancelaId = novo("cancela", "Só Cancela", "role-cancela");
  std::optional<DevolucaoVendaModel> gravada;
  VendaProvider vendas(
      {.registrarDevolucao = [&](const DevolucaoVendaModel& d) { gravada = d; }, .sincronizar = [] {}});
  DevolucaoVendaModel d;
  d.vendaId = "v-1";
  d.valorTotalCentavos = 450;

  entrar(cancelaId);
  EXPECT_FALSE(vendas.processarDevolucao(d));

  entrar(caixaId);
  liberar("SALE_RETURN");
  d.usuarioId = chefeId;  // what the screen once stored: the approver as the one who did it
  d.autorizadorId = chefeId;
  ASSERT_TRUE(vendas.processarDevolucao(d)) << vendas.erro().value_or("").toStdString();
  ASSERT_TRUE(gravada);
  EXPECT_EQ(gravada->usuarioId.value_or(""), caixaId);
  EXPECT_EQ(gravada->autorizadorId.value_or(""), chefeId);
  // the stand-in records nothing: a release is spent only with the act's writes
  EXPECT_EQ(count("SELECT consumida FROM supervisor_authorizations"), 0);
}

// A return's release is given for one sale and one amount: spent on another sale's return, or on a
// larger amount of its own sale, it is refused and stays unspent; within them it is spent on that sale.
TEST_F(GuardaTest, AReturnReleaseCoversTheSaleAndTheAmountItWasGivenFor) {
  std::optional<DevolucaoVendaModel> gravada;
  VendaProvider vendas(
      {.registrarDevolucao = [&](const DevolucaoVendaModel& d) { gravada = d; }, .sincronizar = [] {}});
  entrar(caixaId);
  liberar("SALE_RETURN", 100.0, GuardaDeAcesso::kTetoEstorno, "v-1");
  EXPECT_EQ(db()->rawQuery("SELECT documento_id FROM supervisor_authorizations").value(0).value("documento_id"),
            QVariant(QStringLiteral("v-1")));
  const struct {
    const char* nome;
    const char* venda;
    qint64 centavos;
    bool aceita;
  } casos[] = {
      {"outra venda", "v-2", 90000, false},
      {"outra venda, valor coberto", "v-2", 5000, false},
      {"a venda, acima do liberado", "v-1", 90000, false},
      {"a venda, dentro do liberado", "v-1", 8000, true},
  };
  for (const auto& c : casos) {
    gravada.reset();
    DevolucaoVendaModel d;
    d.vendaId = QString::fromLatin1(c.venda);
    d.valorTotalCentavos = c.centavos;
    d.autorizadorId = chefeId;
    EXPECT_EQ(vendas.processarDevolucao(d), c.aceita) << c.nome << ": " << vendas.erro().value_or("").toStdString();
    EXPECT_EQ(gravada.has_value(), c.aceita) << c.nome;
    // the stand-in records nothing: a release is spent only with the act's writes
    EXPECT_EQ(count("SELECT consumida FROM supervisor_authorizations"), 0) << c.nome;
  }
  EXPECT_EQ(db()->rawQuery("SELECT documento_id FROM supervisor_authorizations").value(0).value("documento_id"),
            QVariant(QStringLiteral("v-1")));
  AuditContext::clear();
}
