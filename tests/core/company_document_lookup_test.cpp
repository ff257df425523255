// A company whose CNPJ holds letters is the same company however the CNPJ is typed, and
// never another company that happens to share its digits.
#include <gtest/gtest.h>

#include "auth_test_fixture.h"
#include "doubles/central_server_login_routes.h"
#include "repositories/usuario_repository.h"
#include "services/auth/login_flow_service.h"
#include "services/auth/primeiro_acesso_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Feeds a masked, lower-case CNPJ to three routes, the local user look-up, the login against the
// server and the first access, and checks that each arrives at the same fourteen characters. The
// fixture starts a local server double and registers two companies before each test body, then
// stops it before the database part of the fixture is torn down. The constant is the canonical
// form that every other spelling has to reach.
const QString kCnpjComLetras = QStringLiteral("12ABC34501DE35");

class CompanyDocumentLookupTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    servidor_.start();
    servidor_.addEmpresa({kCnpjComLetras, "emp-abc", "Letras Ltda", "Letras", "ATIVA", "tok"});
    // same digits, other letters: another company
    servidor_.addEmpresa({"12ABN34501DE35", "emp-abn", "Outra Ltda", "Outra", "ATIVA", "tok2"});
  }
  void TearDown() override {
    servidor_.stop();
    AuthDbTest::TearDown();
  }

  CentralServerLoginRoutes servidor_;
};

}  // namespace

TEST_F(CompanyDocumentLookupTest, UserOfTheCompanyIsFoundByTheCnpjInAnyCase) {
  UsuarioRepository repo;
  UsuarioModel u({}, "Caixa", "caixa", "", "Operador", false);
  u.empresaId = kCnpjComLetras;
  {
    const auto preparo = preparoDoTeste();
    repo.insert(u);
  }
  // The tenant given here, emp-nova, belongs to neither registered company, so the user has to be
  // matched by the document once its mask and case are out of the way.
  const auto achado = repo.getByLoginNoContextoEmpresa("12.abc.345/01de-35", "emp-nova", "caixa");
  ASSERT_TRUE(achado.has_value());
  EXPECT_EQ(achado->empresaId, kCnpjComLetras);
  EXPECT_EQ(repo.getById(u.id)->empresaId, kCnpjComLetras) << "the user stays in its company";
}

TEST_F(CompanyDocumentLookupTest, LoginWithTheServerKeepsTheLettersEndToEnd) {
  LoginFlowService servico;
  servico.setTimeoutMs(2000);
  LoginFlowService::Contexto ctx;
  ctx.temEmpresa = true;
  ctx.cnpjDigitos = PrimeiroAcessoService::digitos(QStringLiteral("12.abc.345/01de-35"));  // as the settings hold it
  ctx.tenantId = QStringLiteral("emp-abc");
  ctx.baseUrl = servidor_.baseUrl();
  // digitos drops the mask and raises the case but keeps the letters. Reduced to its digits alone,
  // the value would be 123450135, which the company ending in the same digits with ABN would
  // share.
  ASSERT_EQ(ctx.cnpjDigitos, kCnpjComLetras);
  servidor_.addUsuario({kCnpjComLetras, "u-maria", "maria", "nova22", "Maria", "", "Gerente", false});

  const auto r = servico.executar("maria", "nova22", ctx);
  // the server's document is the terminal's company: no company change is asked for
  ASSERT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << r.mensagem.toStdString();
  const auto pedidos = servidor_.pedidos("/api/company/auth-admin");
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_TRUE(pedidos[0].body.contains(R"("cnpj":"12ABC34501DE35")")) << pedidos[0].body.toStdString();
}

TEST_F(CompanyDocumentLookupTest, FirstAccessLooksUpAndStoresTheCanonicalCnpj) {
  PrimeiroAcessoService servico(servidor_.baseUrl());
  servico.setTimeoutsMs(2000, 2000);
  // 35 are the check digits of 12ABC34501DE, so changing the last one to 36 makes the document
  // invalid. Fourteen letters have the right length but fail, since the last two places must hold
  // check digits.
  EXPECT_TRUE(PrimeiroAcessoService::documentoValido(PrimeiroAcessoService::digitos("12.abc.345/01de-35")));
  EXPECT_FALSE(PrimeiroAcessoService::documentoValido(PrimeiroAcessoService::digitos("12.abc.345/01de-36")));
  EXPECT_FALSE(PrimeiroAcessoService::documentoValido(PrimeiroAcessoService::digitos("ABCDEFGHIJKLMN")));

  const auto consulta = servico.consultarEmpresa(QStringLiteral("12.abc.345/01de-35"));
  ASSERT_TRUE(consulta.encontrada) << consulta.erro.toStdString();
  EXPECT_EQ(consulta.empresa.razaoSocial, QStringLiteral("Letras Ltda"));
  EXPECT_TRUE(servidor_.pedidos("/api/company/lookup").first().body.contains(R"("cnpj":"12ABC34501DE35")"));

  // The same document goes into the settings in three forms: masked for display under cnpj_cpf,
  // bare under cnpj_empresa, and bare behind a TENANT- prefix as the tenant id.
  const QVariantMap cfg = PrimeiroAcessoService::configuracoesNovaEmpresa(consulta.empresa);
  EXPECT_EQ(cfg.value("cnpj_cpf").toString(), QStringLiteral("12.ABC.345/01DE-35"));
  EXPECT_EQ(cfg.value("cnpj_empresa").toString(), kCnpjComLetras);
  EXPECT_EQ(cfg.value("saas_tenant_id").toString(), QStringLiteral("TENANT-") + kCnpjComLetras);
}
