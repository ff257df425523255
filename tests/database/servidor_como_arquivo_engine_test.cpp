// A shop on a server holds what a new local file holds: every index of the file in the engine's
// form (a partial unique key stays partial in what it refuses), and the permission catalogue with
// the built-in profiles and their grants. The reference is a file the program creates and brings
// through its column pass, read from SQLite's own catalogue; the server is read from its own.
// Set up as "Salvar e ativar" does (migrations and default data at the open), as an older server
// reopened, and as the copy of a file onto an empty server.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_migration_manager.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/security/password_security_service.h"
#include "scratch_databases.h"
#include "services/auth/primeiro_acesso_service.h"
#include "support/banco_modelo.h"
#include "support/passe_dos_dados_de_teste.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

QString texto(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

QVariant campo(const DbRow& row, const char* chave) {
  const QString k = QString::fromLatin1(chave);
  return row.contains(k) ? row.value(k) : row.value(k.toUpper());
}

struct IndiceLido {
  QString nome;
  QStringList colunas;  // lower case, in order; empty for an expression
  bool unico = false;
  bool parcial = false;
};

// The file's indexes but its primary keys', per table.
QHash<QString, QList<IndiceLido>> indicesDoArquivo(SqliteDatabase& db) {
  QHash<QString, QList<IndiceLido>> out;
  for (const DbRow& t : db.rawQuery(DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery())) {
    const QString tabela = t.value("name").toString();
    for (const DbRow& ix : db.rawQuery(QStringLiteral("PRAGMA index_list(\"%1\")").arg(tabela))) {
      if (ix.value("origin").toString() == QLatin1String("pk")) continue;
      IndiceLido i;
      i.nome = ix.value("name").toString();
      i.unico = ix.value("unique").toInt() == 1;
      i.parcial = ix.value("partial").toInt() == 1;
      for (const DbRow& m : db.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(i.nome)))
        i.colunas << texto(m.value("name")).toLower();
      out[tabela.toLower()].append(i);
    }
  }
  return out;
}

struct IndiceServidor {
  QString nome;
  QStringList colunas;
  bool unico = false;
  bool parcial = false;   // PostgreSQL: a predicate
  QSet<QString> geradas;  // MariaDB: its generated columns
};

QHash<QString, QList<IndiceServidor>> indicesDoServidor(DatabaseConnection& c) {
  QHash<QString, QList<IndiceServidor>> out;
  DbRows linhas;
  QSet<QString> geradas;  // "tabela.coluna"
  if (c.type() == DatabaseType::postgresql) {
    linhas = c.rawQuery(QStringLiteral(
        "SELECT t.relname AS tabela, i.relname AS nome, CASE WHEN x.indisunique THEN 1 ELSE 0 END AS unico, CASE WHEN "
        "x.indpred IS NULL THEN 0 ELSE 1 END AS parcial, a.attname AS coluna FROM pg_index x JOIN pg_class i ON i.oid "
        "= x.indexrelid JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace CROSS "
        "JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(num, ordem) LEFT JOIN pg_attribute a ON "
        "a.attrelid = t.oid AND a.attnum = k.num WHERE n.nspname = current_schema() ORDER BY 1, 2, k.ordem"));
  } else {
    linhas = c.rawQuery(QStringLiteral(
        "SELECT TABLE_NAME AS tabela, INDEX_NAME AS nome, CASE WHEN NON_UNIQUE = 0 THEN 1 ELSE 0 END AS unico, 0 AS "
        "parcial, COLUMN_NAME AS coluna FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() ORDER BY "
        "TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"));
    for (const DbRow& g : c.rawQuery(QStringLiteral(
             "SELECT TABLE_NAME AS tabela, COLUMN_NAME AS coluna FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
             "DATABASE() AND EXTRA LIKE '%GENERATED%'")))
      geradas.insert((texto(campo(g, "tabela")) + u'.' + texto(campo(g, "coluna"))).toLower());
  }
  QString chaveAtual;
  for (const DbRow& r : linhas) {
    const QString tabela = texto(campo(r, "tabela")).toLower();
    const QString nome = texto(campo(r, "nome"));
    if (tabela + u'/' + nome != chaveAtual) {
      chaveAtual = tabela + u'/' + nome;
      IndiceServidor i;
      i.nome = nome;
      i.unico = texto(campo(r, "unico")) == QLatin1String("1");
      i.parcial = texto(campo(r, "parcial")) == QLatin1String("1");
      out[tabela].append(i);
    }
    const QString coluna = texto(campo(r, "coluna")).toLower();
    out[tabela].last().colunas << coluna;
    if (geradas.contains(tabela + u'.' + coluna)) out[tabela].last().geradas.insert(coluna);
  }
  return out;
}

// Whether the server gives the look-ups and refusals of the file's index `r`: an index led by its
// columns; for a unique key exactly its columns, unique; a partial unique key partial as well
// (PostgreSQL) or closed by a generated column (MariaDB); an index over an expression by its name.
bool servido(const QList<IndiceServidor>& servidor, const IndiceLido& r, DatabaseType tipo) {
  for (const IndiceServidor& s : servidor) {
    if (r.colunas.contains(QString())) {
      if (s.nome.compare(r.nome, Qt::CaseInsensitive) == 0) return true;
      continue;
    }
    if (s.colunas.mid(0, r.colunas.size()) != r.colunas) continue;
    if (!r.unico) return true;
    if (!s.unico) continue;
    if (!r.parcial && s.colunas.size() == r.colunas.size() && !s.parcial) return true;
    if (r.parcial && tipo == DatabaseType::postgresql && s.parcial && s.colunas.size() == r.colunas.size()) return true;
    if (r.parcial && tipo == DatabaseType::mysql && s.colunas.size() == r.colunas.size() + 1 &&
        s.geradas.contains(s.colunas.last()))
      return true;
  }
  return false;
}

// The rows of the permissions, profiles and grants, each as one line of text.
QSet<QString> linhas(DatabaseExecutor& db, const QString& sql) {
  QSet<QString> out;
  for (const DbRow& r : db.rawQuery(sql)) {
    QStringList campos;
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
      QString v = texto(it.value());
      // a server's boolean column reads as such
      if (v == QLatin1String("true")) v = QStringLiteral("1");
      if (v == QLatin1String("false")) v = QStringLiteral("0");
      campos << it.key().toLower() + u'=' + v;
    }
    campos.sort();
    out.insert(campos.join(u'|'));
  }
  return out;
}

const char* const kConsultasDosPerfis[] = {
    "SELECT code, modulo, nome, descricao, is_critical, ordem FROM permissions",
    "SELECT id, nome, descricao, ativo, is_system, parametros_json FROM roles",
    "SELECT role_id, permission_code, allowed FROM role_permissions",
};

enum class Montagem { salvarEAtivar, servidorAntigoReaberto, copiaDoArquivo };

struct Caso {
  DatabaseType tipo;
  Montagem montagem;
};

std::string nomeDoCaso(const ::testing::TestParamInfo<Caso>& info) {
  const std::string motor = info.param.tipo == DatabaseType::postgresql ? "postgresql" : "mariadb";
  switch (info.param.montagem) {
    case Montagem::salvarEAtivar:
      return motor + "_salvar_e_ativar";
    case Montagem::servidorAntigoReaberto:
      return motor + "_servidor_antigo_reaberto";
    case Montagem::copiaDoArquivo:
      return motor + "_copia_do_arquivo";
  }
  return motor;
}

class ServidorComoArquivoTest : public ::testing::TestWithParam<Caso> {
 protected:
  void SetUp() override {
    BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    ASSERT_TRUE(dir_.isValid());
  }

  // What the open of a configured server runs: its migrations, then the default data.
  static void abrir(const DatabaseConfiguration& c) {
    auto conn = ScratchDatabases::connect(c);
    DatabaseMigrationManager::instance().migrateAll(*conn, conn->dialect());
    ServerDatabaseProxy proxy(conn, QStringLiteral("teste"));
    DatabaseSeeder::garantirDadosPadroesObrigatorios(proxy);
    conn->close();
  }

  DatabaseConfiguration montar() {
    const EscopoDeOperacao preparo = preparoDoTeste();
    const Caso caso = GetParam();
    if (caso.montagem == Montagem::copiaDoArquivo) {
      const DatabaseConfiguration alvo = ScratchDatabases::fresh(caso.tipo, QStringLiteral("copia_perfis"));
      DatabaseMigrationService::setLogsDirectory(dir_.filePath("logs"));
      const QString origem = dir_.filePath("origem.db");
      BancoModelo::usarCopia(origem);
      DatabaseHelper::instance().close();
      DatabaseConfiguration arquivo = DatabaseConfiguration::defaultSqlite();
      arquivo.database = origem;
      const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
      bool concluida = false;
      DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), arquivo, alvo,
                                                       [&](const MigrationProgress& p) {
                                                         concluida = concluida || p.isCompleted;
                                                         return true;
                                                       });
      DatabaseMigrationService::setLogsDirectory({});
      EXPECT_TRUE(concluida);
      return alvo;
    }
    const DatabaseConfiguration c = ScratchDatabases::migratedCopy(caso.tipo, QStringLiteral("perfis"));
    if (caso.montagem == Montagem::servidorAntigoReaberto) {
      // as a server made before: one profile with a few codes, the file's indexes missing, and its
      // schema recorded as aligned by an older program
      auto conn = ScratchDatabases::connect(c);
      conn->execute(QStringLiteral("DELETE FROM role_permissions WHERE role_id <> 'role-admin'"));
      conn->execute(QStringLiteral("DELETE FROM roles WHERE id <> 'role-admin'"));
      conn->execute(QStringLiteral("DELETE FROM permissions WHERE code NOT LIKE 'PDV%'"));
      conn->execute(QStringLiteral("DELETE FROM role_permissions WHERE permission_code NOT LIKE 'PDV%'"));
      conn->execute(conn->type() == DatabaseType::postgresql
                        ? QStringLiteral("DROP INDEX idx_clientes_sync_id")
                        : QStringLiteral("DROP INDEX idx_clientes_sync_id ON clientes"));
      conn->execute(QStringLiteral("UPDATE _schema_paridade SET versao_app = 'versão anterior'"));
      conn->close();
    }
    abrir(c);
    return c;
  }

  QTemporaryDir dir_;
};

TEST_P(ServidorComoArquivoTest, OServidorTemOsIndicesEOsPerfisDoArquivo) {
  const DatabaseConfiguration c = montar();
  const auto local = BancoModelo::abrirCriadoComColunas(dir_.filePath("referencia.db"));
  auto servidor = ScratchDatabases::connect(c);

  QStringList diferencas;
  int indices = 0;
  int parciais = 0;
  const auto doServidor = indicesDoServidor(*servidor);
  const auto doArquivo = indicesDoArquivo(*local);
  for (auto it = doArquivo.cbegin(); it != doArquivo.cend(); ++it) {
    for (const IndiceLido& r : it.value()) {
      ++indices;
      if (r.parcial && r.unico) ++parciais;
      if (!servido(doServidor.value(it.key()), r, GetParam().tipo))
        diferencas << it.key() + QStringLiteral(": índice %1 (%2)%3 ausente")
                                     .arg(r.nome, r.colunas.join(u','), r.unico ? QStringLiteral(" único") : QString());
    }
  }
  for (const char* sql : kConsultasDosPerfis) {
    const QSet<QString> arquivo = linhas(*local, QString::fromLatin1(sql));
    const QSet<QString> noServidor = linhas(servidor->executor(), QString::fromLatin1(sql));
    for (const QString& l : arquivo - noServidor) diferencas << QStringLiteral("falta: ") + l;
    for (const QString& l : noServidor - arquivo) diferencas << QStringLiteral("a mais: ") + l;
  }
  const int perfis = static_cast<int>(local->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM roles")).value_or(0));
  servidor->close();
  local->close();
  // the walk saw the schema and the catalogue, not empty lists
  EXPECT_GT(indices, 300);
  EXPECT_GE(parciais, 2);
  EXPECT_EQ(perfis, 9);
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.size() << " diferença(s):\n"
                                    << diferencas.mid(0, 60).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servidores, ServidorComoArquivoTest,
                         ::testing::Values(Caso{DatabaseType::postgresql, Montagem::salvarEAtivar},
                                           Caso{DatabaseType::postgresql, Montagem::servidorAntigoReaberto},
                                           Caso{DatabaseType::postgresql, Montagem::copiaDoArquivo},
                                           Caso{DatabaseType::mysql, Montagem::salvarEAtivar},
                                           Caso{DatabaseType::mysql, Montagem::servidorAntigoReaberto},
                                           Caso{DatabaseType::mysql, Montagem::copiaDoArquivo}),
                         nomeDoCaso);

// The company's logins are unique among the live users only, on every server: a login of a user
// deleted before is taken again, and two deleted ones may share it.
class LoginUnicoEntreVivosTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
};

TEST_P(LoginUnicoEntreVivosTest, ALoginRepeatsOnlyAmongDeletedUsers) {
  const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("login_vivo"));
  auto conn = ScratchDatabases::connect(c);
  // the key itself under test, below the users' screen
  const EscopoDeOperacao preparo = preparoDoTeste();
  const auto inserir = [&](const char* id, const QVariant& deletado) {
    conn->execute(QStringLiteral("INSERT INTO usuarios (id, empresa_id, nome, login, senha, cargo, is_admin, ativo, "
                                 "permissoes_json, criado_em, deletado_em) VALUES (?, 'emp-lv', 'Rita', 'rita', 'x', "
                                 "'Caixa', 0, 1, '[]', '2026-12-01T10:00:00', ?)"),
                  {QString::fromLatin1(id), deletado});
  };
  ASSERT_NO_THROW(inserir("u-lv-1", QStringLiteral("2026-12-01T11:00:00")));
  ASSERT_NO_THROW(inserir("u-lv-2", QStringLiteral("2026-12-02T11:00:00")));
  ASSERT_NO_THROW(inserir("u-lv-3", QVariant()));
  EXPECT_THROW(inserir("u-lv-4", QVariant()), DatabaseException);
  // the live one deleted frees its login again
  conn->execute(QStringLiteral("UPDATE usuarios SET deletado_em = '2026-12-03T11:00:00' WHERE id = 'u-lv-3'"));
  EXPECT_NO_THROW(inserir("u-lv-5", QVariant()));
  EXPECT_EQ(conn->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM usuarios WHERE login = 'rita'"))
                .value(0)
                .value(QStringLiteral("n"))
                .toInt(),
            4);
  conn->close();
}

INSTANTIATE_TEST_SUITE_P(Servidores, LoginUnicoEntreVivosTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql),
                         [](const ::testing::TestParamInfo<DatabaseType>& info) {
                           return info.param == DatabaseType::postgresql ? std::string("postgresql")
                                                                         : std::string("mariadb");
                         });

}  // namespace

namespace {

// The first administrator written on a brand-new database (the first access's, by a code or by a
// sign-up) holds the administrator profile at once, on every engine: not only once the database
// is opened again.
class PrimeiroAdministradorTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam() != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam()));
  }

  // The database as its first open leaves it: a new file, or a new server with its migrations and
  // default data ("Salvar e ativar" on an empty database).
  std::shared_ptr<Database> novo() {
    if (GetParam() == DatabaseType::sqlite) return BancoModelo::abrirCriadoComColunas(dir_.filePath("novo.db"));
    const DatabaseConfiguration c = ScratchDatabases::fresh(GetParam(), QStringLiteral("primeiro_admin"));
    auto conn = ScratchDatabases::connect(c);
    DatabaseMigrationManager::instance().migrateAll(*conn, conn->dialect());
    auto proxy = std::make_shared<ServerDatabaseProxy>(conn, QStringLiteral("teste"));
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*proxy);
    return proxy;
  }

  QTemporaryDir dir_;
};

TEST_P(PrimeiroAdministradorTest, TheFirstAdministratorHoldsItsProfileAtOnce) {
  auto db = novo();
  // a new file has its seeded users; a new server none
  if (GetParam() != DatabaseType::sqlite)
    ASSERT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios")).value_or(-1), 0);
  for (const bool cadastro : {false, true}) {
    SCOPED_TRACE(cadastro ? "a sign-up" : "a terminal joined by its code");
    PrimeiroAcessoService::AdministradorLocal a;
    a.login = cadastro ? QStringLiteral("dona.rita") : QStringLiteral("gerente");
    a.senhaHash = PasswordSecurityService::instance().hashPassword(QStringLiteral("S3nha-forte!"));
    a.nome = QStringLiteral("Administradora");
    a.completo = cadastro;
    QString id;
    {
      const EscopoDeOperacao primeiroAcesso = EscopoDeOperacao::sistema(QStringLiteral("primeiro acesso do teste"));
      db->transaction([&](DatabaseTransaction& tx) { id = PrimeiroAcessoService::gravarAdministradorLocal(tx, a); });
    }
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM user_roles WHERE user_id = ? AND role_id = ?"),
                                {id, QStringLiteral("role-admin")})
                  .value_or(-1),
              1);
    // the profile it holds is the one with every code of the catalogue
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM permissions p WHERE NOT EXISTS (SELECT 1 FROM "
                                               "user_roles ur JOIN role_permissions rp ON rp.role_id = ur.role_id "
                                               "WHERE ur.user_id = ? AND rp.permission_code = p.code)"),
                                {id})
                  .value_or(-1),
              0);
  }
  db->close();
}

INSTANTIATE_TEST_SUITE_P(Motores, PrimeiroAdministradorTest,
                         ::testing::Values(DatabaseType::sqlite, DatabaseType::postgresql, DatabaseType::mysql),
                         [](const ::testing::TestParamInfo<DatabaseType>& info) {
                           return info.param == DatabaseType::postgresql ? std::string("postgresql")
                                  : info.param == DatabaseType::mysql    ? std::string("mariadb")
                                                                         : std::string("sqlite");
                         });

}  // namespace
