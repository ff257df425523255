#include "core/app_exception.h"
#include "core/database/sync_payload_codec.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/security/password_security_service.h"

#include <gtest/gtest.h>

namespace {

QSet<QString> colunas(const char* lista) {
  QSet<QString> s;
  for (const QString& c : QString::fromLatin1(lista).split(u',')) s.insert(c.trimmed());
  return s;
}

class MigrationRowSanitizerTest : public ::testing::Test {
 protected:
  void SetUp() override { svc.resetCopyState(); }
  QVariantMap limpar(const char* tabela, const QVariantMap& origem, const char* alvo,
                     DatabaseType tipo = DatabaseType::postgresql) {
    return svc.sanitizeRowForTarget(QString::fromLatin1(tabela), origem, colunas(alvo), tipo);
  }
  DatabaseMigrationService& svc = DatabaseMigrationService::instance();
};

TEST_F(MigrationRowSanitizerTest, OlderColumnNamesFillTheNewOnesAndExtraColumnsGo) {
  const auto caixa = limpar("caixas", {{"id", "c1"}, {"numero_sessao", "CX-0042"}, {"status", "ABERTO"}, {"velha", 1}},
                            "id,numero,numero_sessao,aberto,status,data_fechamento,criado_em,observacao");
  EXPECT_EQ(caixa.value("numero").toLongLong(), 42);
  EXPECT_EQ(caixa.value("numero_sessao").toString(), QStringLiteral("CX-0042"));
  EXPECT_EQ(caixa.value("aberto").toInt(), 1);
  EXPECT_FALSE(caixa.contains("velha"));
  EXPECT_FALSE(caixa.contains("data_fechamento"));  // no source, no default: left to the target
  EXPECT_FALSE(caixa.value("criado_em").toString().isEmpty());
  EXPECT_EQ(caixa.value("observacao").toString(), QString());

  const auto semNada = limpar("caixas", {{"id", "c2"}}, "id,numero,numero_sessao,aberto,status");
  EXPECT_EQ(semNada.value("numero").toLongLong(), 1);
  EXPECT_EQ(semNada.value("numero_sessao").toString(), QStringLiteral("1"));
  EXPECT_EQ(semNada.value("aberto").toInt(), 0);
  EXPECT_EQ(semNada.value("status").toString(), QStringLiteral("FECHADO"));

  const auto venda = limpar("vendas", {{"id", "v-9"}}, "id,numero_venda,numero,status");
  EXPECT_EQ(venda.value("numero_venda").toString(), QStringLiteral("v-9"));
  EXPECT_EQ(venda.value("status").toString(), QStringLiteral("FINALIZADA"));

  const auto municipio = limpar("municipios", {{"nome", "  Águas Lindas "}, {"codigo_ibge", "5200258"}},
                                "id,nome,nome_normalizado,codigo_ibge");
  EXPECT_EQ(municipio.value("id").toLongLong(), 5200258);
  EXPECT_EQ(municipio.value("nome_normalizado").toString(), QStringLiteral("águas lindas"));
}

// The local file keeps queued payloads deflated; the server's column takes their text, and
// text written before goes as it is.
TEST_F(MigrationRowSanitizerTest, QueuedPayloadsReachTheServerAsText) {
  const QString json = QString::fromUtf8(R"({"nome":"João","limite":null,"itens":[1,2,3],"obs":"%1"})")
                           .arg(QString(200, QLatin1Char('z')));
  for (const char* tabela : {"sync_outbox", "sync_dead_letter"}) {
    for (const QVariant& guardado : {QVariant(SyncPayloadCodec::compactar(json)), QVariant(json)}) {
      const auto linha = limpar(tabela, {{"id", "e1"}, {"payload", guardado}}, "id,payload");
      EXPECT_EQ(linha.value("payload").typeId(), QMetaType::QString) << tabela;
      EXPECT_EQ(linha.value("payload").toString(), json) << tabela;
    }
  }
  // bytes that cannot be read fail the row, never reach the server as something else
  EXPECT_THROW(limpar("sync_outbox", {{"id", "e2"}, {"payload", QByteArray("\x01garbage", 8)}}, "id,payload"),
               AppException);
}

TEST_F(MigrationRowSanitizerTest, AnAuthorIsNeverMadeUp) {
  // no user has the id "1": a row without an author keeps none, one with an author keeps it
  for (const char* tabela : {"caixas", "vendas", "audit_logs", "movimentacoes_caixa"}) {
    const auto sem = limpar(tabela, {{"id", "x"}, {"usuario_id", QVariant()}}, "id,usuario_id,usuario_abertura_id");
    EXPECT_TRUE(sem.value("usuario_id").isNull()) << tabela;
    EXPECT_TRUE(sem.value("usuario_abertura_id").isNull()) << tabela;
    const auto com = limpar(tabela, {{"id", "y"}, {"usuario_id", "0190-u"}}, "id,usuario_id");
    EXPECT_EQ(com.value("usuario_id").toString(), QStringLiteral("0190-u")) << tabela;
  }
  EXPECT_EQ(limpar("caixas", {{"id", "c"}, {"usuario_abertura_id", "0190-a"}}, "id,usuario_id").value("usuario_id"),
            QStringLiteral("0190-a"));
}

TEST_F(MigrationRowSanitizerTest, BlankDatesBecomeNullOrNowAndIdsAreSupplied) {
  const auto r =
      limpar("contas_receber", {{"id", ""}, {"data_fechamento", "  "}, {"criado_em", ""}, {"descricao", "Venda 1"}},
             "id,data_fechamento,criado_em,atualizado_em,descricao,empresa_id,version");
  EXPECT_TRUE(r.value("data_fechamento").isNull());
  EXPECT_FALSE(r.value("criado_em").toString().isEmpty());
  EXPECT_EQ(r.value("atualizado_em"), r.value("criado_em"));
  EXPECT_EQ(r.value("id").toString().size(), 36);  // a new UUID: the source's id was empty text
  EXPECT_EQ(r.value("empresa_id").toString(), QStringLiteral("empresa-principal"));
  EXPECT_EQ(r.value("version").toInt(), 1);
}

TEST_F(MigrationRowSanitizerTest, BooleansStayBooleansOnPostgreSqlOnly) {
  const QVariantMap origem{{"id", "p1"}, {"ativo", true}, {"descricao", "Arroz"}};
  EXPECT_EQ(limpar("produtos", origem, "id,ativo,descricao").value("ativo").typeId(), QMetaType::Bool);
  for (DatabaseType t : {DatabaseType::sqlite, DatabaseType::mysql, DatabaseType::sqlServer}) {
    const QVariant v = limpar("produtos", origem, "id,ativo,descricao", t).value("ativo");
    EXPECT_NE(v.typeId(), QMetaType::Bool);
    EXPECT_EQ(v.toInt(), 1);
  }
}

TEST_F(MigrationRowSanitizerTest, DuplicateLoginsAreRenamedPerCompanyOnServersAndGloballyOnSqlite) {
  const char* alvo = "id,login,nome,empresa_id,senha_hash";
  struct Caso {
    DatabaseType tipo;
    const char* segundaEmpresa;
    const char* esperado;
  } casos[] = {
      {DatabaseType::postgresql, "e1", "caixa_0190a1b2"},
      {DatabaseType::postgresql, "e2", "caixa"},  // another company on a server keeps the login
      {DatabaseType::sqlite, "e2", "caixa_0190a1b2"},
  };
  for (const Caso& c : casos) {
    svc.resetCopyState();
    limpar("usuarios", {{"id", "u1"}, {"login", "caixa"}, {"empresa_id", "e1"}}, alvo, c.tipo);
    const auto segundo =
        limpar("usuarios",
               {{"id", "0190a1b2-c3d4-7000-8000-000000000001"}, {"login", "Caixa "}, {"empresa_id", c.segundaEmpresa}},
               alvo, c.tipo);
    EXPECT_EQ(segundo.value("login").toString(), QString::fromLatin1(c.esperado).replace("caixa", "Caixa"))
        << c.segundaEmpresa;
  }
  // no login and no name: "operador", then suffixed
  svc.resetCopyState();
  EXPECT_EQ(limpar("usuarios", {{"id", "a"}}, alvo).value("login").toString(), QStringLiteral("operador"));
  EXPECT_EQ(limpar("usuarios", {{"id", "b-1"}}, alvo).value("login").toString(), QStringLiteral("operador_b1"));
}

TEST_F(MigrationRowSanitizerTest, UserWithoutAnyPasswordGetsOneNoTypedPasswordMatches) {
  const auto u = limpar("usuarios", {{"id", "u9"}, {"login", "maria"}}, "id,login,senha_hash,senha");
  const QString guardada = u.value("senha_hash").toString();
  EXPECT_EQ(guardada, u.value("senha").toString());
  for (const QString& tentativa : {guardada, QStringLiteral("123456"), QStringLiteral("admin")})
    EXPECT_FALSE(PasswordSecurityService::instance().verifyPassword(tentativa, guardada));
  // a user with a password keeps it in both columns
  const auto comSenha =
      limpar("usuarios", {{"id", "u8"}, {"login", "joao"}, {"senha", "$argon2id$x"}}, "id,login,senha_hash,senha");
  EXPECT_EQ(comSenha.value("senha_hash").toString(), QStringLiteral("$argon2id$x"));
}

TEST_F(MigrationRowSanitizerTest, FiscalRowsTakeTheSourceCompanyAndBadDecimalsFailTheRow) {
  svc.resetCopyState(QStringLiteral("emp-origem"));
  EXPECT_EQ(limpar("fiscal_sequencia", {{"id", "s1"}, {"empresa_id", "outra"}}, "id,empresa_id")
                .value("empresa_id")
                .toString(),
            QStringLiteral("emp-origem"));
  EXPECT_EQ(limpar("produtos", {{"id", "p1"}, {"estoque", "12.5"}}, "id,estoque").value("estoque").toDouble(), 12.5);
  // the decimal rule reads the source value when the target has no such column
  EXPECT_THROW(limpar("produtos", {{"id", "p2"}, {"estoque", "doze"}}, "id"), AppException);
}

}  // namespace
