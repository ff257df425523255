// The IBS/CBS profiles and rules on every engine: the server's tables carry every column the
// program's have, NCM targets compare by their digits and a company's save never takes over
// another company's rule.
#include "engine_suite.h"

#include "core/database/migrations/database_migrations.h"
#include "core/database/services/schema_parity_sync.h"
#include "repositories/ibscbs_repository.h"

TEST_P(EngineSuite, IbsCbsProfilesAndRulesKeepTheirColumnsAndCompanies) {
  useFiscalStructure();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  // Paired by index with the table names below: entry 0 holds the profile columns, entry 1 the
  // rule columns, so both arrays must keep the same order.
  const QStringList proprias[] = {
      {"id", "empresa_id", "codigo", "nome", "descricao", "aplicacao", "cst_ibscbs", "cclass_trib", "aliquota_ibs",
       "aliquota_cbs", "percentual_reducao_ibs", "percentual_reducao_cbs", "codigo_credito_presumido",
       "vigencia_inicio", "vigencia_fim", "ativo", "padrao", "criado_em", "atualizado_em"},
      {"id", "empresa_id", "tipo_alvo", "alvo_id", "perfil_id", "prioridade", "vigencia_inicio", "vigencia_fim",
       "ativo", "criado_em", "atualizado_em", "deletado_em"}};
  const char* tabelas[] = {"perfis_fiscais_ibscbs", "regras_fiscais_ibscbs"};
  for (int t = 0; t < 2; ++t) {
    const QString tabela = QString::fromLatin1(tabelas[t]);
    const QSet<QString> noBanco = DatabaseMigrations::_getTableColumns(*db, tabela);
    // The names are compared in lower case, which is why those added from the reference schema go
    // through toLower() first. The check runs one way: a column the table has beyond the expected
    // ones does not fail it.
    QStringList esperadas = proprias[t];
    // a server the program migrated carries every column of the local schema, those that
    // other guards add (sync identity) included
    if (onMigratedDatabase())
      for (const auto& [nome, colunas] : SchemaParitySync::esquemaReferencia())
        if (nome == tabela)
          for (const ColunaEsquema& c : colunas) esperadas << c.nome.toLower();
    for (const QString& c : esperadas)
      EXPECT_TRUE(noBanco.contains(c)) << tabela.toStdString() << "." << c.toStdString();
  }

  IbsCbsRepository repo(db);
  // The profiles are stored before the rules that point to them. Each gets a fixed id in place of
  // the one it was created with, so the rules can name it literally.
  for (const char* id : {"perfil-a", "perfil-b", "perfil-geral"}) {
    PerfilFiscalIbsCbsModel p =
        PerfilFiscalIbsCbsModel::novo(QString::fromLatin1(id).toUpper(), QString::fromLatin1(id), QString(),
                                      QStringLiteral("200"), QStringLiteral("200034"));
    p.id = QString::fromLatin1(id);
    p.percentualReducaoCbs = 60;
    repo.salvarPerfil(p);
  }
  // The three rules spell one NCM differently, 2202.10.00, 22021000 and 2202-10-00, and all reduce
  // to the digits 22021000.
  RegraFiscalIbsCbsModel a =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("perfil-a"));
  a.empresaId = QStringLiteral("emp-a");
  repo.salvarRegra(a);
  RegraFiscalIbsCbsModel b =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("perfil-b"));
  b.empresaId = QStringLiteral("emp-b");
  repo.salvarRegra(b);
  // No company is set on this one, which makes it the general rule that answers for companies
  // without their own.
  repo.salvarRegra(RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202-10-00"),
                                                QStringLiteral("perfil-geral")));

  // Saved with dots and looked up without them, so a plain text comparison would miss emp-a's
  // rule.
  const auto deA =
      repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-a"));
  ASSERT_TRUE(deA);
  EXPECT_EQ(deA->perfilId, QStringLiteral("perfil-a"));
  // The rule found must bring its profile along, with the 60 stored above.
  ASSERT_TRUE(deA->perfil);
  EXPECT_DOUBLE_EQ(deA->perfil->percentualReducaoCbs, 60);
  EXPECT_EQ(
      repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("emp-b"))->perfilId,
      QStringLiteral("perfil-b"));
  // emp-c has no rule for this NCM and falls back to the general one.
  EXPECT_EQ(
      repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("emp-c"))->perfilId,
      QStringLiteral("perfil-geral"));
  // Three saves of the same digits leave three rows; had one replaced another, the count would be
  // lower. This has to run before the profile deletion below.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs WHERE tipo_alvo = 'NCM'"))
                .value_or(-1),
            3);
  // With its profile deleted, emp-b's rule must stop answering, and the lookup moves on to the
  // general rule.
  repo.excluirPerfil(QStringLiteral("perfil-b"));
  EXPECT_EQ(
      repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-b"))->perfilId,
      QStringLiteral("perfil-geral"));
  // Three profiles saved less the deleted one.
  EXPECT_EQ(repo.listarPerfis(true).size(), 2);
}
