// Time of a refused login for a known login and for one that matches no user: both check
// an Argon2id value, so the answer's time does not tell which logins exist.
#include "principal.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/password_security_service.h"
#include "services/auth/login_flow_service.h"

namespace {

struct Ambiente {
  QTemporaryDir dir;
  LoginFlowService servico;
  LoginFlowService::Contexto ctx;

  Ambiente() {
    qputenv("BALCORA_SENHA_INICIAL", "bench-inicial");
    DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath(QStringLiteral("pdv.db")));
    auto db = DatabaseHelper::instance().database();
    // the user is the bench's preparation; the login then runs as the program runs it
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    ctx.temEmpresa = true;
    ctx.tenantId = QStringLiteral("bench");
    db->insert(QStringLiteral("usuarios"), {{QStringLiteral("id"), QStringLiteral("u-maria")},
                                            {QStringLiteral("empresa_id"), ctx.tenantId},
                                            {QStringLiteral("nome"), QStringLiteral("Maria")},
                                            {QStringLiteral("login"), QStringLiteral("maria")},
                                            {QStringLiteral("senha"), QString()},
                                            {QStringLiteral("password_hash"),
                                             PasswordSecurityService::instance().hashPassword(QStringLiteral("certa"))},
                                            {QStringLiteral("cargo"), QStringLiteral("Gerente")},
                                            {QStringLiteral("ativo"), 1},
                                            {QStringLiteral("is_admin"), 0},
                                            {QStringLiteral("version"), 1},
                                            {QStringLiteral("permissoes_json"), QStringLiteral("{}")},
                                            {QStringLiteral("criado_em"), QStringLiteral("2026-01-01T00:00:00.000Z")}});
    // the count would lock the login after a few refusals
    servico.setLimiteTentativas(1 << 30);
  }
};

Ambiente& ambiente() {
  static Ambiente a;
  return a;
}

void BM_LoginRefused(benchmark::State& state, const char* login) {
  Ambiente& a = ambiente();
  for (auto _ : state)
    benchmark::DoNotOptimize(a.servico.executar(QString::fromLatin1(login), QStringLiteral("errada"), a.ctx));
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoginRefused, known_login, "maria")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoginRefused, unknown_login, "ninguem")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::executar(argc, argv); }
