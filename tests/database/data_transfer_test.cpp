// The copy between engines, SQLite to SQLite here; the server engines join in the engine
// suite's servers below.
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/transfer/database_migration_service.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "support/passe_dos_dados_de_teste.h"

namespace {

QVariantMap comDatas(QVariantMap m) {
  m.insert(QStringLiteral("criado_em"), QStringLiteral("2026-01-01T10:00:00"));
  m.insert(QStringLiteral("atualizado_em"), QStringLiteral("2026-01-01T10:00:00"));
  return m;
}

class DataTransferTest : public ::testing::Test {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    DatabaseMigrationService::setLogsDirectory(dir.filePath("logs"));
    origem = dir.filePath("origem.db");
    // files as the program leaves them, copied: their creation is tested elsewhere
    modelo = dir.filePath("programa.db");
    BancoModelo::usarCopia(modelo);
    BancoModelo::usarCopia(origem);
    auto db = DatabaseHelper::instance().database();
    for (int i = 1; i <= 7; ++i)
      db->insert(QStringLiteral("produtos"), comDatas({
                                                 {"id", QStringLiteral("p%1").arg(i)},
                                                 {"codigo_interno", QStringLiteral("%1").arg(i)},
                                                 {"descricao", QStringLiteral("Produto %1").arg(i)},
                                                 {"preco_venda_centavos", i * 100},
                                                 {"estoque", i * 1.5},
                                             }));
    db->insert(QStringLiteral("clientes"), comDatas({{"id", "c1"}, {"nome", "Ana"}, {"cpf_cnpj", "12345678909"}}));
    DatabaseHelper::instance().close();
  }
  void TearDown() override { DatabaseMigrationService::setLogsDirectory({}); }

  static DatabaseConfiguration sqlite(const QString& path) {
    DatabaseConfiguration c = DatabaseConfiguration::defaultSqlite();
    c.database = path;
    return c;
  }

  std::vector<MigrationProgress> copiar(const DatabaseConfiguration& destino,
                                        const std::function<bool(const MigrationProgress&)>& parar = {}) {
    std::vector<MigrationProgress> eventos;
    // the move as the administrator's release opens it
    const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
    DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), sqlite(origem), destino,
                                                     [&](const MigrationProgress& p) {
                                                       eventos.push_back(p);
                                                       return !parar || !parar(p);
                                                     });
    return eventos;
  }

  // rows of a table in id order, as text, hashed
  static QByteArray hashTabela(Database& db, const QString& tabela, const QStringList& colunas) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    QueryOptions o;
    o.columns = colunas;
    o.orderBy = QStringLiteral("id ASC");
    for (const DbRow& r : db.query(tabela, o))
      for (const QString& c : colunas) h.addData((r.value(c).toString() + u'|').toUtf8());
    return h.result().toHex();
  }

  QString log() const {
    QFile f(DatabaseMigrationService::latestLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir dir;
  QString modelo;  // targets made by the program start from it
  QString origem;
};

TEST_F(DataTransferTest, SqliteCopyHoldsEveryRowAndTheLogTellsIt) {
  const QString alvo = dir.filePath("destino.db");
  const auto eventos = copiar(sqlite(alvo));
  ASSERT_FALSE(eventos.empty());
  EXPECT_TRUE(eventos.back().isCompleted) << eventos.back().message.toStdString();
  EXPECT_EQ(eventos.back().progress, 1.0);
  for (const auto& e : eventos) EXPECT_TRUE(e.progress >= 0.0 && e.progress <= 1.0);

  auto a = SqliteDatabase::open(origem);
  auto b = SqliteDatabase::open(alvo);
  const QStringList cols{"id", "codigo_interno", "descricao", "preco_venda_centavos", "estoque"};
  EXPECT_EQ(hashTabela(*a, "produtos", cols), hashTabela(*b, "produtos", cols));
  EXPECT_EQ(hashTabela(*a, "clientes", {"id", "nome", "cpf_cnpj"}),
            hashTabela(*b, "clientes", {"id", "nome", "cpf_cnpj"}));

  const QString texto = log();
  for (const char* esperado :
       {"INICIANDO MIGRAÇÃO DE BANCO DE DADOS", "[TABELA INICIADA] produtos: 7 registros a transferir.",
        "[TABELA CONCLUÍDA] produtos: total de 7 registros processados",
        "RELATÓRIO DE CONFERÊNCIA CRUZADA E AUDITORIA (Origem vs Destino):",
        "Tabela produtos: Origem = 7 | Destino = 7 [OK]", "Estoque: Origem 42.0 | Destino 42.0",
        "[CONFERÊNCIA CONTEÚDO] produtos: 7 registro(s) conferido(s) coluna a coluna [OK]",
        "[SUCESSO] Migração concluída com 100% de integridade confirmada.", "[FINALIZAÇÃO] Conexões fechadas."})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
}

TEST_F(DataTransferTest, RejectedRowsAreCountedAndNamedNotHiddenUnderASuccess) {
  {
    auto a = SqliteDatabase::open(origem);
    a->execute(QStringLiteral("CREATE TABLE anotacoes (id TEXT PRIMARY KEY, texto TEXT, senha_portal TEXT)"));
    const std::pair<const char*, QVariant> linhas[] = {{"n1", "ok"}, {"n2", "ruim"}, {"n3", QVariant()}};
    for (const auto& [id, texto] : linhas)
      a->insert(QStringLiteral("anotacoes"), {{"id", id}, {"texto", texto}, {"senha_portal", "segredo123"}});
  }
  // targets made by the program first, each with one stricter rule of its own
  struct Caso {
    const char* ddl;
    bool concluida;
    const char* mensagem;
    const char* registro;
  } casos[] = {
      // a secondary table short by one: the copy ends, and says what was left behind
      {"CREATE TABLE anotacoes (id TEXT PRIMARY KEY, texto TEXT CHECK (texto <> 'ruim'), senha_portal TEXT)", true,
       "Migração concluída com pendências. Registros não copiados: anotacoes (1 não copiado(s))",
       "[ERRO REGISTRO anotacoes] Registro id=n2 rejeitado pelo destino"},
      // a null the target refuses is a refused row, not the column's default in its place
      {"CREATE TABLE anotacoes (id TEXT PRIMARY KEY, texto TEXT NOT NULL DEFAULT 'vazio', senha_portal TEXT)", true,
       "Migração concluída com pendências. Registros não copiados: anotacoes (1 não copiado(s))",
       "[ERRO REGISTRO anotacoes] Registro id=n3 rejeitado pelo destino: o destino exige valor em anotacoes.texto"},
      // a key table short by one: the copy fails
      {"CREATE TRIGGER recusa_ana BEFORE INSERT ON clientes WHEN NEW.nome = 'Ana' BEGIN SELECT RAISE(ABORT, "
       "'recusado'); END",
       false,
       "Falha na migração dos dados: Conferência de migração reprovada: Inconsistência de registros detectada! As "
       "seguintes tabelas não foram copiadas integralmente: clientes (origem: 2, destino: 1)",
       "[ERRO REGISTRO clientes] Registro id=c1 rejeitado pelo destino"},
  };
  int n = 0;
  for (const Caso& c : casos) {
    const QString alvo = dir.filePath(QStringLiteral("destino%1.db").arg(++n));
    {
      ASSERT_TRUE(QFile::copy(modelo, alvo));
      auto db = DatabaseHelper::openLocal(alvo);
      db->execute(QString::fromLatin1(c.ddl));
      db->close();
    }
    const auto eventos = copiar(sqlite(alvo));
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(eventos.back().isCompleted, c.concluida) << eventos.back().message.toStdString();
    EXPECT_TRUE(eventos.back().message.startsWith(QString::fromUtf8(c.mensagem)))
        << eventos.back().message.toStdString();
    EXPECT_EQ(eventos.back().error.has_value(), !c.concluida);
    const QString texto = log();
    EXPECT_TRUE(texto.contains(QString::fromUtf8(c.registro))) << c.registro;
    EXPECT_FALSE(texto.contains(QStringLiteral("segredo123")));
    EXPECT_FALSE(texto.contains(QStringLiteral("100% de integridade")));
    if (n == 2) {
      auto b = SqliteDatabase::open(alvo);
      EXPECT_EQ(b->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM anotacoes WHERE texto = 'vazio'")), 0);
    }
  }
}

// What the counts cannot see: a column of the source with nowhere to go, a value the target
// column turns into another. The copy fails naming the table and the column; a local file
// takes the source's extra columns instead.
TEST_F(DataTransferTest, TheVerificationNamesTheTableAndColumnThatDoNotHoldTheSource) {
  int n = 0;
  const auto fonteCom = [&](const char* sqls) {
    const QString fonte = dir.filePath(QStringLiteral("fonte%1.db").arg(++n));
    QFile::copy(origem, fonte);
    auto a = SqliteDatabase::open(fonte);
    for (const QString& sql : QString::fromLatin1(sqls).split(u';', Qt::SkipEmptyParts))
      if (!sql.trimmed().isEmpty()) a->execute(sql);
    return fonte;
  };
  const auto copiarDe = [](const QString& fonte, const DatabaseConfiguration& alvo) {
    std::vector<MigrationProgress> eventos;
    // the move as the administrator's release opens it
    const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
    DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), sqlite(fonte), alvo,
                                                     [&](const MigrationProgress& p) {
                                                       eventos.push_back(p);
                                                       return true;
                                                     });
    return eventos;
  };
  const char* corFavorita =
      "ALTER TABLE produtos ADD COLUMN cor_favorita TEXT; UPDATE produtos SET cor_favorita = "
      "'azul' WHERE id <> 'p3';";

  // a real kept as text by the target's column: 99284.26199999997 comes back as 99284.262
  {
    const QString fonte = fonteCom(
        "CREATE TABLE medidas (id TEXT PRIMARY KEY, valor REAL); INSERT INTO medidas VALUES ('m1', "
        "99284.26199999997), ('m2', 2.5);");
    const QString alvo = dir.filePath(QStringLiteral("alvo%1.db").arg(n));
    {
      ASSERT_TRUE(QFile::copy(modelo, alvo));
      auto db = DatabaseHelper::openLocal(alvo);
      db->execute(QStringLiteral("CREATE TABLE medidas (id TEXT PRIMARY KEY, valor TEXT)"));
      db->close();
    }
    const auto eventos = copiarDe(fonte, sqlite(alvo));
    ASSERT_FALSE(eventos.empty());
    ASSERT_TRUE(eventos.back().error.has_value()) << eventos.back().message.toStdString();
    EXPECT_TRUE(eventos.back().error->contains(
        QStringLiteral("Conteúdo divergente entre origem e destino: medidas.valor: 1 registro(s) com conteúdo "
                       "divergente")))
        << eventos.back().error->toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("[DIVERGÊNCIA CONTEÚDO] medidas.valor")));
  }
  // a local file takes a column the program does not know, with its values (a file the program
  // made: a new one's creation is the first case's)
  {
    const QString fonte = fonteCom(corFavorita);
    const QString alvo = dir.filePath(QStringLiteral("alvo%1.db").arg(n));
    ASSERT_TRUE(QFile::copy(modelo, alvo));
    const auto eventos = copiarDe(fonte, sqlite(alvo));
    ASSERT_FALSE(eventos.empty());
    EXPECT_TRUE(eventos.back().isCompleted) << eventos.back().message.toStdString();
    auto b = SqliteDatabase::open(alvo);
    EXPECT_EQ(b->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE cor_favorita = 'azul'")), 6);
  }
  // a server the copy does not widen: the column's values have nowhere to go (a database the
  // server migrations built, copied: building one from nothing is the round trip's)
  if (!qEnvironmentVariableIsEmpty("BALCORA_TEST_PG_HOST")) {
    const DatabaseConfiguration pg =
        ScratchDatabases::migratedCopy(DatabaseType::postgresql, QStringLiteral("sem_coluna"));
    const auto eventos = copiarDe(fonteCom(corFavorita), pg);
    ASSERT_FALSE(eventos.empty());
    ASSERT_TRUE(eventos.back().error.has_value()) << eventos.back().message.toStdString();
    EXPECT_TRUE(eventos.back().error->contains(QStringLiteral(
        "Conteúdo divergente entre origem e destino: produtos.cor_favorita: 6 valor(es) sem coluna no destino")))
        << eventos.back().error->toStdString();
  }
}

// A table without id is read in pages by offset: rows that tie on its first column come in one
// order on the page a server sorts whole and in another on the one it sorts only the top of, so
// each page must be in an order that leaves no tie.
TEST_F(DataTransferTest, ATableWithoutIdComesFromAServerWholeThoughItsFirstColumnRepeats) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  const DatabaseConfiguration pg = ScratchDatabases::migratedCopy(DatabaseType::postgresql, QStringLiteral("empates"));
  {
    const EscopoDeOperacao bancos = EscopoDeOperacao::sistema(QStringLiteral("bancos do teste"));
    auto conn = ScratchDatabases::connect(pg);
    conn->execute(QStringLiteral("CREATE TABLE grade (grupo TEXT NOT NULL, item TEXT NOT NULL)"));
    conn->transaction([](DatabaseTransaction& tx) {
      for (int i = 1; i <= 600; ++i)
        tx.insert(QStringLiteral("grade"), {{QStringLiteral("grupo"), i % 7 == 0 ? QStringLiteral("a") : "b"},
                                            {QStringLiteral("item"), QStringLiteral("%1").arg(i, 4, 10, QChar(u'0'))}});
    });
    conn->close();
  }
  const QString alvo = dir.filePath("grade.db");
  ASSERT_TRUE(QFile::copy(modelo, alvo));
  std::vector<MigrationProgress> eventos;
  {
    const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
    DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), pg, sqlite(alvo),
                                                     [&](const MigrationProgress& p) {
                                                       eventos.push_back(p);
                                                       return true;
                                                     });
  }
  ASSERT_FALSE(eventos.empty());
  ASSERT_TRUE(eventos.back().isCompleted) << eventos.back().message.toStdString();
  auto b = SqliteDatabase::open(alvo);
  EXPECT_EQ(b->firstIntValue(QStringLiteral("SELECT COUNT(DISTINCT item) FROM grade")), 600);
  EXPECT_EQ(b->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM grade WHERE grupo = 'a'")), 85);
}

TEST_F(DataTransferTest, CancellingStopsAtTheNextEventAndStillCloses) {
  const QString alvo = dir.filePath("destino.db");
  ASSERT_TRUE(QFile::copy(modelo, alvo));  // a file the program made, as a new one is
  const auto eventos = copiar(sqlite(alvo), [](const MigrationProgress& p) {
    return p.message.startsWith(QStringLiteral("Migrando produtos"));
  });
  ASSERT_FALSE(eventos.empty());
  EXPECT_FALSE(eventos.back().isCompleted);
  EXPECT_FALSE(eventos.back().error.has_value());
  EXPECT_TRUE(log().contains(QStringLiteral("[FINALIZAÇÃO] Conexões fechadas.")));
  auto b = SqliteDatabase::open(alvo);
  // nothing of the tables after the cancelled one (the file's own first rows are there, the copied ones not)
  EXPECT_EQ(b->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE id = 'c1'")), 0);
}

TEST_F(DataTransferTest, AnUnreachableServerGivesTheConnectionMessage) {
  DatabaseConfiguration alvo = DatabaseConfiguration::defaultFor(DatabaseType::postgresql);
  alvo.host = QStringLiteral("127.0.0.1");
  alvo.port = 1;
  const auto eventos = copiar(alvo);
  ASSERT_FALSE(eventos.empty());
  ASSERT_TRUE(eventos.back().error.has_value());
  EXPECT_EQ(*eventos.back().error,
            QStringLiteral("Não foi possível conectar ao servidor PostgreSQL em 127.0.0.1:1. O servidor de banco de "
                           "dados não está em execução ou não foi instalado neste computador."));
}

}  // namespace

namespace {

// Out to PostgreSQL, across to MariaDB and back into a new local file: every row arrives.
TEST_F(DataTransferTest, RoundTripThroughTheServerEnginesKeepsEveryRow) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_MYSQL_HOST");
  // databases the server migrations built, copied: building them from nothing is the round trip suite's
  const DatabaseConfiguration pg = ScratchDatabases::migratedCopy(DatabaseType::postgresql, QStringLiteral("passo_pg"));
  const DatabaseConfiguration maria =
      ScratchDatabases::migratedCopy(DatabaseType::mysql, QStringLiteral("passo_maria"));
  const QString volta = dir.filePath("volta.db");
  const std::pair<DatabaseConfiguration, DatabaseConfiguration> passos[] = {
      {sqlite(origem), pg},
      {pg, maria},
      {maria, sqlite(volta)},
  };
  for (const auto& [de, para] : passos) {
    std::vector<MigrationProgress> eventos;
    // the move as the administrator's release opens it
    const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
    DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), de, para,
                                                     [&](const MigrationProgress& p) {
                                                       eventos.push_back(p);
                                                       return true;
                                                     });
    ASSERT_FALSE(eventos.empty());
    ASSERT_TRUE(eventos.back().isCompleted) << de.describe().toStdString() << " -> " << para.describe().toStdString()
                                            << ": " << eventos.back().message.toStdString();
  }
  auto a = SqliteDatabase::open(origem);
  auto b = SqliteDatabase::open(volta);
  const QStringList produtos{"id", "codigo_interno", "descricao", "preco_venda_centavos", "estoque"};
  EXPECT_EQ(hashTabela(*a, "produtos", produtos), hashTabela(*b, "produtos", produtos));
  EXPECT_EQ(hashTabela(*a, "clientes", {"id", "nome", "cpf_cnpj"}),
            hashTabela(*b, "clientes", {"id", "nome", "cpf_cnpj"}));
  for (const char* t : {"produtos", "clientes", "usuarios", "formas_pagamento", "categorias"})
    EXPECT_EQ(a->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))),
              b->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))))
        << t;
}

}  // namespace
