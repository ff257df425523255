// The accounting office's access against the central server's stand-in on 127.0.0.1: the
// terminal's own headers and company on every request, no request without a company, the
// body's keys in their order, and the answers the screen turns into messages.
#include "services/contabilidade/contabilidade_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include "doubles/central_server_processo.h"

namespace {

const QString kTenant = QStringLiteral("TENANT-12345678000190");

// One server process serves the whole suite, so offices, invitations and logged requests pile up
// from test to test. The tests therefore compare counts with an earlier reading or look at the
// last entry.
class ContabilidadeServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    servidor_ = new CentralServerProcesso(dir_->filePath("central.db"));
    servidor_->iniciar();
    // a registered terminal of the tenant
    httplib::Client c("127.0.0.1", servidor_->porta());
    const nlohmann::json corpo = {{"tenant_id", kTenant.toStdString()},
                                  {"store_id", "loja-1"},
                                  {"device_id", "dev-1"},
                                  {"device_name", "Caixa 1"},
                                  {"tenant_name", "Loja"}};
    // Registration is what yields the terminal token that the later requests carry.
    const auto r = c.Post("/api?action=sync_register_device", corpo.dump(), "application/json");
    // r is tested first because httplib gives an empty result when no response arrived, and its
    // status must not be read then.
    ASSERT_TRUE(r && r->status == 200);
    token_ = new QString(QString::fromStdString(nlohmann::json::parse(r->body)["terminal_token"].get<std::string>()));
  }
  // The server goes before the directory that holds its database file.
  static void TearDownTestSuite() {
    delete servidor_;
    delete dir_;
    delete token_;
  }
  // Only the planned faults are reset between tests; the server's data stays.
  void SetUp() override { servidor_->limparFalhas(); }

  // The tenant goes into both the header and tenantId, so one argument changes the company
  // everywhere, while the token stays the one issued for kTenant.
  static ContabilidadeService::Contexto contexto(const QString& tenant = kTenant) {
    ContabilidadeService::Contexto c;
    c.baseUrl = servidor_->baseUrl() + QStringLiteral("/api");
    c.cabecalhos = {{"Content-Type", "application/json"},
                    {"X-Device-ID", "dev-1"},
                    {"Authorization", "Bearer " + token_->toUtf8()},
                    {"X-Tenant-ID", tenant.toUtf8()}};
    c.tenantId = tenant;
    return c;
  }
  static ContabilidadeService servico(const QString& tenant = kTenant) {
    // The service takes a function that supplies the context, not the context itself. tenant is
    // captured by value because the function outlives this call.
    return ContabilidadeService([tenant] { return contexto(tenant); });
  }
  static QVariantMap ultimoPedido() {
    const QVariantList p = servidor_->pedidosContabilidade();
    // With no request logged this gives an empty map, so a check on it fails normally instead of
    // calling last() on an empty list.
    return p.isEmpty() ? QVariantMap() : p.last().toMap();
  }

  static QTemporaryDir* dir_;
  static CentralServerProcesso* servidor_;
  static QString* token_;
};
QTemporaryDir* ContabilidadeServiceTest::dir_ = nullptr;
CentralServerProcesso* ContabilidadeServiceTest::servidor_ = nullptr;
QString* ContabilidadeServiceTest::token_ = nullptr;

// Needs no server, so it stays outside the fixture. Only a whole last segment is removed, and only
// once: /api/api leaves /api, and /apis/api leaves /apis. A trailing slash is tolerated and blank
// text gives an empty root.
TEST(ContabilidadeServiceRaiz, OneTrailingApiSegmentIsDropped) {
  for (const auto& [in, out] : QList<QPair<const char*, const char*>>{
           {"https://api.example/api", "https://api.example"},
           {"https://api.example/api/", "https://api.example"},
           {"https://api.example", "https://api.example"},
           {"https://x.example/apis/api", "https://x.example/apis"},
           {"http://127.0.0.1:8080/api/api", "http://127.0.0.1:8080/api"},
           {"  ", ""}})
    EXPECT_EQ(ContabilidadeService::raizServidor(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// Without a company nothing is sent; every request carries the terminal's token and tenant.
TEST_F(ContabilidadeServiceTest, StateNeedsTheTerminalsCompanyAndCredentials) {
  // Taken as a baseline because the request log is shared by the suite.
  const int antes = servidor_->pedidosContabilidade().size();
  // An empty id, the local placeholder and the id made of zeros all count as having no company.
  for (const QString& t : {QString(), QStringLiteral("tenant-local"), QStringLiteral("TENANT-00000000000000")}) {
    const QVariantMap r = servico(t).obterEstadoContabilidade();
    EXPECT_FALSE(r.value(QStringLiteral("sucesso")).toBool());
    EXPECT_TRUE(r.value(QStringLiteral("mensagem")).toString().contains(QStringLiteral("vinculado"))) << t.toStdString();
    // The address is well formed, so the missing company is the reason for the refusal.
    EXPECT_FALSE(servico(t).convidarContador({}, {}, {}, QStringLiteral("a@b.c"), {}).value("sucesso").toBool());
    EXPECT_FALSE(servico(t).revogarAcesso(QStringLiteral("x"), {}).value("sucesso").toBool());
  }
  // Nine calls were made, three for each id, and none of them reached the server.
  EXPECT_EQ(servidor_->pedidosContabilidade().size(), antes);

  servidor_->cadastrarEscritorioContabil(kTenant, {{"office_id", "of-1"},
                                                   {"office_name", "Contábil Alfa"},
                                                   {"office_cnpj", "11222333000181"},
                                                   {"granted_at", "2026-12-01T10:00:00Z"}});
  const QVariantMap r = servico().obterEstadoContabilidade();
  ASSERT_TRUE(r.value(QStringLiteral("sucesso")).toBool()) << r.value("mensagem").toString().toStdString();
  ASSERT_EQ(r.value(QStringLiteral("active_access")).toList().size(), 1);
  EXPECT_EQ(r.value(QStringLiteral("active_access")).toList().first().toMap().value("office_name").toString(),
            QStringLiteral("Contábil Alfa"));
  // Holds because no invitation has been sent yet on the shared server: this test has to run
  // before the one that invites.
  EXPECT_TRUE(r.value(QStringLiteral("pending_invites")).toList().isEmpty());
  EXPECT_EQ(ultimoPedido().value(QStringLiteral("autorizacao")).toString(), QStringLiteral("Bearer ") + *token_);
  EXPECT_EQ(ultimoPedido().value(QStringLiteral("tenant_header")).toString(), kTenant);

  // another tenant's id is refused by the server, and its message shown
  const QVariantMap alheio = servico(QStringLiteral("TENANT-99999999000199")).obterEstadoContabilidade();
  EXPECT_FALSE(alheio.value(QStringLiteral("sucesso")).toBool());
  EXPECT_EQ(alheio.value(QStringLiteral("mensagem")).toString(), QStringLiteral("O terminal não pertence a este tenant."));
}

// The invitation's body keeps its keys in order; a 201 counts as sent, a revocation only on 200.
TEST_F(ContabilidadeServiceTest, InviteAndRevokeAsTheServerAnswers) {
  QList<QPair<QString, bool>> perm;
  // Keeps the order of permissoes() along with each default, since the body must list the
  // permissions in that same order.
  for (const auto& p : ContabilidadeService::permissoes()) perm << qMakePair(QString::fromLatin1(p.chave), p.padrao);
  const QVariantMap c = servico().convidarContador(QStringLiteral("12345678000190"), QStringLiteral("Loja Ltda"),
                                                   QStringLiteral("Fátima"), QStringLiteral("contador@alfa.com"), perm);
  ASSERT_TRUE(c.value(QStringLiteral("sucesso")).toBool()) << c.value("mensagem").toString().toStdString();
  EXPECT_EQ(c.value(QStringLiteral("mensagem")).toString(), QStringLiteral("Convite enviado para contador@alfa.com."));
  const std::string corpo = ultimoPedido().value(QStringLiteral("corpo")).toString().toStdString();
  // ordered_json keeps the keys as they were sent; plain nlohmann::json would sort them and hide a
  // change of order.
  const auto j = nlohmann::ordered_json::parse(corpo);
  std::vector<std::string> chaves;
  for (auto it = j.begin(); it != j.end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (std::vector<std::string>{"tenant_id", "company_name", "company_document", "email", "permissions",
                                              "created_by"}));
  std::vector<std::string> permissoes;
  for (auto it = j["permissions"].begin(); it != j["permissions"].end(); ++it) permissoes.push_back(it.key());
  // The count and both ends are fixed, so adding a permission or moving the first or last one must
  // be reflected here.
  ASSERT_EQ(permissoes.size(), 10u);
  EXPECT_EQ(permissoes.front(), "can_fiscal_documents");
  EXPECT_EQ(permissoes.back(), "can_customers");
  // Follows from the default in permissoes(), which was passed on unchanged.
  EXPECT_FALSE(j["permissions"]["can_financial"].get<bool>());
  const QVariantMap estado = servico().obterEstadoContabilidade();
  ASSERT_FALSE(estado.value(QStringLiteral("pending_invites")).toList().isEmpty());
  // Takes the last entry, as earlier invitations may still be pending.
  EXPECT_EQ(estado.value(QStringLiteral("pending_invites")).toList().last().toMap().value("accounting_email"),
            QStringLiteral("contador@alfa.com"));

  // The office must exist for the first revocation to succeed; the second attempt below then finds
  // it gone.
  servidor_->cadastrarEscritorioContabil(kTenant, {{"office_id", "of-2"}, {"office_name", "Beta"}});
  const QVariantMap rv = servico().revogarAcesso(QStringLiteral("of-2"), QStringLiteral("Fátima"));
  EXPECT_TRUE(rv.value(QStringLiteral("sucesso")).toBool());
  const auto jr = nlohmann::ordered_json::parse(ultimoPedido().value(QStringLiteral("corpo")).toString().toStdString());
  std::vector<std::string> chavesRv;
  for (auto it = jr.begin(); it != jr.end(); ++it) chavesRv.push_back(it.key());
  EXPECT_EQ(chavesRv, (std::vector<std::string>{"tenant_id", "office_id", "revoked_by", "reason"}));
  // The caller gives only an office and a name, so this reason is supplied by the service.
  EXPECT_EQ(jr["reason"], "Revogado pelo proprietário da loja.");
  const QVariantMap de_novo = servico().revogarAcesso(QStringLiteral("of-2"), QStringLiteral("Fátima"));
  EXPECT_FALSE(de_novo.value(QStringLiteral("sucesso")).toBool());
  EXPECT_EQ(de_novo.value(QStringLiteral("mensagem")).toString(), QStringLiteral("Escritório não encontrado."));

  // a revocation answered 201 is a refusal; an answer that is not a JSON object is a failure
  CentralServerProcesso::Falha f;
  f.status = 201;
  // The body claims success on purpose: for a revocation the status decides, and 201 is not
  // enough.
  f.corpo = R"({"sucesso": true})";
  f.tipo = "application/json";
  servidor_->definirFalha(QStringLiteral("/api/empresa/contabilidade/revogar"), f);
  EXPECT_EQ(servico().revogarAcesso(QStringLiteral("of-1"), {}).value(QStringLiteral("mensagem")).toString(),
            QStringLiteral("Erro ao revogar acesso."));
  // Now the reverse: the status is right, but the body is not JSON, so a 200 alone does not count
  // as success either.
  f.status = 200;
  f.corpo = "<html>erro</html>";
  f.tipo = "text/html";
  servidor_->definirFalha(QStringLiteral("/api/empresa/contabilidade"), f);
  // Each path needs its own fault, as the state query and the invitation use different ones.
  servidor_->definirFalha(QStringLiteral("/api/empresa/contabilidade/convidar"), f);
  // Only the beginning is compared, leaving the detail after the colon open. The two calls word
  // the same failure differently, so each has its own prefix.
  EXPECT_TRUE(servico()
                  .obterEstadoContabilidade()
                  .value(QStringLiteral("mensagem"))
                  .toString()
                  .startsWith(QStringLiteral("Não foi possível conectar ao servidor central: ")));
  EXPECT_TRUE(servico()
                  .convidarContador({}, {}, {}, QStringLiteral("a@b.c"), perm)
                  .value(QStringLiteral("mensagem"))
                  .toString()
                  .startsWith(QStringLiteral("Falha na comunicação com o servidor: ")));
}

}  // namespace
