// The IBS/CBS profiles and rules on every engine: the server's tables carry every column the
// program's have, NCM targets compare by their digits and a company's save never takes over
// another company's rule.
#include "engine_suite.h"

#include "core/database/migrations/database_migrations.h"
#include "core/database/services/schema_parity_sync.h"
#include "repositories/ibscbs_repository.h"

TEST_P(EngineSuite, IbsCbsProfilesAndRulesKeepTheirColumnsAndCompanies) {
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  for (const char* tabela : {"perfis_fiscais_ibscbs", "regras_fiscais_ibscbs"}) {
    const QSet<QString> noBanco = DatabaseMigrations::_getTableColumns(*db, QString::fromLatin1(tabela));
    bool achou = false;
    for (const auto& [nome, colunas] : SchemaParitySync::esquemaReferencia()) {
      if (nome != QLatin1String(tabela)) continue;
      achou = true;
      EXPECT_GE(colunas.size(), 12) << tabela;
      for (const ColunaEsquema& c : colunas)
        EXPECT_TRUE(noBanco.contains(c.nome.toLower())) << tabela << "." << c.nome.toStdString();
    }
    EXPECT_TRUE(achou) << tabela;
  }

  IbsCbsRepository repo(db);
  for (const char* id : {"perfil-a", "perfil-b", "perfil-geral"}) {
    PerfilFiscalIbsCbsModel p = PerfilFiscalIbsCbsModel::novo(QString::fromLatin1(id).toUpper(), QString::fromLatin1(id),
                                                              QString(), QStringLiteral("200"), QStringLiteral("200034"));
    p.id = QString::fromLatin1(id);
    p.percentualReducaoCbs = 60;
    repo.salvarPerfil(p);
  }
  RegraFiscalIbsCbsModel a =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("perfil-a"));
  a.empresaId = QStringLiteral("emp-a");
  repo.salvarRegra(a);
  RegraFiscalIbsCbsModel b =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("perfil-b"));
  b.empresaId = QStringLiteral("emp-b");
  repo.salvarRegra(b);
  repo.aplicarRegraEmLote(QStringLiteral("2202-10-00"), QStringLiteral("perfil-geral"));

  const auto deA = repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-a"));
  ASSERT_TRUE(deA);
  EXPECT_EQ(deA->perfilId, QStringLiteral("perfil-a"));
  ASSERT_TRUE(deA->perfil);
  EXPECT_DOUBLE_EQ(deA->perfil->percentualReducaoCbs, 60);
  EXPECT_EQ(repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("emp-b"))
                ->perfilId,
            QStringLiteral("perfil-b"));
  EXPECT_EQ(repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("emp-c"))
                ->perfilId,
            QStringLiteral("perfil-geral"));
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs WHERE tipo_alvo = 'NCM'"))
                .value_or(-1),
            3);
  repo.excluirPerfil(QStringLiteral("perfil-b"));
  EXPECT_EQ(repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-b"))
                ->perfilId,
            QStringLiteral("perfil-geral"));
  EXPECT_EQ(repo.listarPerfis(true).size(), 2);
}
