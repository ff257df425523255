// The engine's own check of the status moves, on every engine: each status column of the moves
// table refuses a move the table lacks whatever the statement's spelling, takes a move it allows,
// and lets the program's named operations through. Older databases get the triggers from the
// structure run, also when two processes run it at the same moment.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/movimentos_status.h"
#include "core/database/services/database_migration_manager.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorGatilhos {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorGatilhos& m, std::ostream* os) { *os << m.nome; }

// A state of the column the table never lets `de` reach (another state in any case: MariaDB's
// collation holds two spellings of one state for the same).
QString destinoRecusado(const MovimentosStatus::Coluna& c, const QString& de) {
  QSet<QString> estados;
  for (const MovimentosStatus::Movimento& m : c.movimentos) estados << m.de << m.para;
  QStringList ordenados(estados.cbegin(), estados.cend());
  ordenados.sort();
  for (const QString& e : ordenados)
    if (!e.isEmpty() && e.compare(de, Qt::CaseInsensitive) != 0 &&
        !MovimentosStatus::permitido(c.tabela, c.coluna, de, e))
      return e;
  return QStringLiteral("ESTADO_INEXISTENTE");
}

class GatilhosMovimentosTest : public ::testing::TestWithParam<MotorGatilhos> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (tipo() != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(tipo()));
    db_ = bancoDoPrograma(tipo(), dir_.filePath("pdv.db"));
  }
  void TearDown() override {
    if (db_ && tipo() != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (tipo() == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  DatabaseType tipo() const { return GetParam().tipo; }

  QString estado(const MovimentosStatus::Coluna& c, const QString& id) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT %1 AS s FROM %2 WHERE id = ?").arg(c.coluna, c.tabela), {id});
    return r.isEmpty() ? QStringLiteral("(sem linha)") : r.first().value(QStringLiteral("s")).toString();
  }

  // A row of the column's table holding `de`, written as the program's own set-up: every column
  // the table requires gets a value of its type, references left unchecked for the insert alone.
  QString linhaCom(const MovimentosStatus::Coluna& c, const QString& de) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    const QString id = UuidUtil::v4();
    QVariantMap linha{{QStringLiteral("id"), id}, {c.coluna, de}};
    for (const DbRow& col : db_->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(c.tabela))) {
      const QString nome = col.value(QStringLiteral("name")).toString().toLower();
      if (linha.contains(nome) || col.value(QStringLiteral("notnull")).toInt() == 0) continue;
      if (!col.value(QStringLiteral("dflt_value")).toString().isEmpty()) continue;
      const QString t = col.value(QStringLiteral("type")).toString().toUpper();
      if (t.contains(QLatin1String("INT")))
        linha.insert(nome, qint64(QRandomGenerator::global()->bounded(1, 1 << 30)));
      else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("NUM")) ||
               t.contains(QLatin1String("DEC")) || t.contains(QLatin1String("DOUBLE")))
        linha.insert(nome, 0.0);
      else
        linha.insert(nome, UuidUtil::v4().left(8));
    }
    semReferencias(true);
    try {
      db_->insert(c.tabela, linha);
    } catch (...) {
      semReferencias(false);
      throw;
    }
    semReferencias(false);
    return id;
  }
  void semReferencias(bool sem) {
    switch (tipo()) {
      case DatabaseType::sqlite:
        db_->execute(
            QStringLiteral("PRAGMA foreign_keys = %1").arg(sem ? QStringLiteral("OFF") : QStringLiteral("ON")));
        break;
      case DatabaseType::postgresql:
        // replica mode skips the triggers too: only around the insert
        db_->execute(QStringLiteral("SET session_replication_role = %1")
                         .arg(sem ? QStringLiteral("replica") : QStringLiteral("origin")));
        break;
      default:
        db_->execute(QStringLiteral("SET FOREIGN_KEY_CHECKS = %1").arg(sem ? 0 : 1));
    }
  }
  void apagar(const MovimentosStatus::Coluna& c, const QString& id) {
    const EscopoDeOperacao limpeza = EscopoDeOperacao::sistema(QStringLiteral("limpeza do teste"));
    semReferencias(true);
    db_->rawUpdate(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(c.tabela), {id});
    semReferencias(false);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
};

// Every column with a trigger: a move the table lacks is refused by the engine, in each spelling
// (one conditioned on the state read, which the write guard lets through, and the ones it cannot
// read), and nothing changes; a move it allows is taken; a named operation of the program writes
// any state, as a pull writes the server's row.
TEST_P(GatilhosMovimentosTest, EveryStatusColumnRefusesAMoveTheTableLacksInAnySpelling) {
  // the write guard refuses some spellings before the engine sees them: a refusal expected here
  struct SemOuvinte {
    GuardaDeEscrita::Ouvinte anterior = GuardaDeEscrita::aoEscreverForaDeAto(nullptr);
    ~SemOuvinte() { GuardaDeEscrita::aoEscreverForaDeAto(anterior); }
  } semOuvinte;
  int vistas = 0;
  for (const MovimentosStatus::Coluna& c : MovimentosStatus::colunas()) {
    if (!db_->hasTable(c.tabela)) continue;
    SCOPED_TRACE((c.tabela + QLatin1Char('.') + c.coluna).toStdString());
    ++vistas;
    // from a state a row can hold (an empty one is the column's default on insert)
    MovimentosStatus::Movimento legal = c.movimentos.first();
    for (const MovimentosStatus::Movimento& m : c.movimentos)
      if (!m.de.isEmpty()) {
        legal = m;
        break;
      }
    const QString recusado = destinoRecusado(c, legal.de);
    QString id;
    ASSERT_NO_THROW(id = linhaCom(c, legal.de));
    const GuardaDeEscrita::Regra* regra = GuardaDeEscrita::regraDe(c.tabela);
    ASSERT_TRUE(regra);
    // a table only the program writes has no user's act, and the program's operations pass the engine's
    // check too: the guard's allowance for nobody logged in lets the statement reach the engine
    struct SoDoSistema {
      bool anterior;
      explicit SoDoSistema(bool ligar) : anterior(GuardaDeEscrita::deixarPassarSemUsuario(ligar)) {}
      ~SoDoSistema() { GuardaDeEscrita::deixarPassarSemUsuario(anterior); }
    } soDoSistema(regra->tipo == GuardaDeEscrita::Tipo::Sistema);

    struct Grafia {
      const char* nome;
      QString sql;
      QVariantList args;
    };
    QList<Grafia> grafias{
        {"sobre o estado lido",
         QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ? AND %2 = ?"),
         {recusado, id, legal.de}},
        {"COALESCE", QStringLiteral("UPDATE %1 SET %2 = COALESCE(?, %2) WHERE id = ?"), {recusado, id}},
        {"comentário", QStringLiteral("/* x */ UPDATE %1 SET %2 = ? WHERE id = ?"), {recusado, id}},
    };
    // MariaDB has no UPDATE after a WITH
    if (tipo() != DatabaseType::mysql)
      grafias << Grafia{
          "CTE", QStringLiteral("WITH x AS (SELECT 1 AS um) UPDATE %1 SET %2 = ? WHERE id = ?"), {recusado, id}};
    for (const Grafia& g : grafias) {
      SCOPED_TRACE(g.nome);
      const QString sql = g.sql.arg(c.tabela, c.coluna);
      // a user's act that holds the table's right: only the move itself is left to refuse
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido(regra->direitos, QStringLiteral("mudar a situação"));
      try {
        db_->rawUpdate(sql, g.args);
        ADD_FAILURE() << "aceito: " << legal.de.toStdString() << " -> " << recusado.toStdString();
      } catch (const AppException& e) {
        // the write guard may refuse a spelling first; the one it lets through is the engine's
        if (QLatin1String(g.nome) == QLatin1String("sobre o estado lido")) {
          EXPECT_EQ(e.codigo(), QStringLiteral("MOVIMENTO_RECUSADO")) << e.mensagem().toStdString();
          EXPECT_EQ(e.mensagem(), QStringLiteral("Não é possível passar de %1 para %2 (%3 de %4).")
                                      .arg(legal.de.isEmpty() ? QStringLiteral("(sem situação)") : legal.de, recusado,
                                           c.coluna, c.tabela));
        }
      }
      EXPECT_EQ(estado(c, id), legal.de);
    }

    {
      // the move the table allows, in the same user's act
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido(regra->direitos, QStringLiteral("mudar a situação"));
      EXPECT_EQ(db_->rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ? AND %2 = ?").arg(c.tabela, c.coluna),
                               {legal.para, id, legal.de}),
                1);
    }
    EXPECT_EQ(estado(c, id), legal.para);

    {
      const EscopoDeOperacao pull = EscopoDeOperacao::sistema(QStringLiteral("recebimento da sincronização"));
      EXPECT_NO_THROW(
          db_->rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(c.tabela, c.coluna), {legal.de, id}));
      EXPECT_EQ(estado(c, id), legal.de);
      EXPECT_NO_THROW(
          db_->rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(c.tabela, c.coluna), {recusado, id}));
      EXPECT_EQ(estado(c, id), recusado);
    }
    apagar(c, id);
  }
  EXPECT_EQ(vistas, MovimentosStatus::colunas().size());
}

// The operation's pass is told to the server once per change of scope; a transaction rolled back
// takes PostgreSQL's setting with it, so what the connection last told is forgotten: a write after
// it, outside the operation, is judged again.
TEST_P(GatilhosMovimentosTest, AScopeToldInsideATransactionRolledBackIsToldAgain) {
  const MovimentosStatus::Coluna& c = *MovimentosStatus::coluna(QStringLiteral("caixas"), QStringLiteral("status"));
  const QString id = linhaCom(c, QStringLiteral("FECHADO"));
  const QString sql = QStringLiteral("UPDATE caixas SET status = ? WHERE id = ? AND status = ?");
  {
    // told outside any transaction: it stays
    const EscopoDeOperacao pull = EscopoDeOperacao::sistema(QStringLiteral("recebimento da sincronização"));
    EXPECT_EQ(estado(c, id), QStringLiteral("FECHADO"));
  }
  EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
    // told inside, then undone with the transaction
    EXPECT_EQ(tx.rawQuery(QStringLiteral("SELECT status FROM caixas WHERE id = ?"), {id}).size(), 1);
    throw AppException(QStringLiteral("desfeito"));
  }),
               AppException);
  try {
    // a user's act that holds the drawer's right, not an operation of the program
    const EscopoDeOperacao ato =
        EscopoDeOperacao::concedido({QStringLiteral("CASH_OPEN")}, QStringLiteral("abrir caixa"));
    db_->rawUpdate(sql, {QStringLiteral("ABERTO"), id, QStringLiteral("FECHADO")});
    ADD_FAILURE() << "um caixa fechado reaberto fora de uma operação do sistema";
  } catch (const AppException& e) {
    EXPECT_EQ(e.codigo(), QStringLiteral("MOVIMENTO_RECUSADO"));
  }
  EXPECT_EQ(estado(c, id), QStringLiteral("FECHADO"));
  {
    const EscopoDeOperacao pull = EscopoDeOperacao::sistema(QStringLiteral("recebimento da sincronização"));
    EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
      EXPECT_EQ(tx.rawUpdate(sql, {QStringLiteral("ABERTO"), id, QStringLiteral("FECHADO")}), 1);
      throw AppException(QStringLiteral("desfeito"));
    }),
                 AppException);
    // the operation's next write, after the rollback, still passes
    EXPECT_EQ(db_->rawUpdate(sql, {QStringLiteral("ABERTO"), id, QStringLiteral("FECHADO")}), 1);
  }
  apagar(c, id);
}

INSTANTIATE_TEST_SUITE_P(Motores, GatilhosMovimentosTest,
                         ::testing::Values(MotorGatilhos{"sqlite", DatabaseType::sqlite},
                                           MotorGatilhos{"postgresql", DatabaseType::postgresql},
                                           MotorGatilhos{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorGatilhos>& i) { return i.param.nome; });

// A server database migrated before the triggers (none of them there) gets them from the next
// structure run, also when two processes run it at the same moment.
class GatilhosMovimentosServidorTest : public ::testing::TestWithParam<DatabaseType> {};

TEST_P(GatilhosMovimentosServidorTest, AnOlderServerDatabaseGetsTheTriggersFromTwoProcessesAtOnce) {
  BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam()));
  const DatabaseConfiguration cfg = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("gatilhos_mov"));
  auto conn = ScratchDatabases::connect(cfg);
  const bool pg = GetParam() == DatabaseType::postgresql;
  const auto contar = [&] {
    return conn
        ->rawQuery(pg ? QStringLiteral("SELECT COUNT(*) AS n FROM pg_trigger WHERE NOT tgisinternal AND tgname LIKE "
                                       "'trg_mov_%'")
                      : QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                                       "DATABASE() AND TRIGGER_NAME LIKE 'trg_mov_%'"))
        .value(0)
        .value(QStringLiteral("n"))
        .toInt();
  };
  const int todos = contar();
  EXPECT_EQ(todos, MovimentosStatus::colunas().size());
  {
    // an older database, as the test makes it
    const auto estrutura = estruturaDoTeste();
    for (const MovimentosStatus::Coluna& c : MovimentosStatus::colunas()) {
      const QString nome = GatilhosMovimentos::nomeGatilho(c.tabela, c.coluna);
      conn->execute(pg ? QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(nome, c.tabela)
                       : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(nome));
    }
  }
  ASSERT_EQ(contar(), 0);

  std::atomic<int> prontos{0};
  auto processo = [&] {
    auto propria = ScratchDatabases::connect(cfg);
    ++prontos;
    while (prontos.load() < 2) std::this_thread::yield();
    DatabaseMigrationManager::instance().migrateAll(*propria, propria->dialect());
    propria->close();
  };
  std::thread a(processo), b(processo);
  a.join();
  b.join();
  EXPECT_EQ(contar(), todos);
  conn->close();
}

INSTANTIATE_TEST_SUITE_P(Servidores, GatilhosMovimentosServidorTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql),
                         [](const ::testing::TestParamInfo<DatabaseType>& i) {
                           return i.param == DatabaseType::postgresql ? std::string("postgresql")
                                                                      : std::string("mariadb");
                         });

}  // namespace
