// An act is one transaction on every engine, on databases the program itself built: a structure
// step reached from inside it (the company's, the fiscal guard's, a raw one) never commits what the
// act wrote so far, and a savepoint the engine lost fails the transaction around it instead of
// leaving the connection counting transactions that are not there.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/uuid_util.h"
#include "repositories/empresa_repository.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorTransacao {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorTransacao& m, std::ostream* os) { *os << m.nome; }

class TransacaoNoMotorTest : public ::testing::TestWithParam<MotorTransacao> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    tabela_ = QStringLiteral("tx_") + UuidUtil::v4().left(8);
    db_->execute(QStringLiteral("CREATE TABLE %1 (id VARCHAR(64) PRIMARY KEY, valor TEXT)").arg(tabela_));
  }
  void TearDown() override {
    if (db_) {
      try {
        db_->execute(QStringLiteral("DROP TABLE IF EXISTS ") + tabela_);
      } catch (const std::exception&) {
      }
      if (GetParam().tipo != DatabaseType::sqlite) db_->close();
    }
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  void gravar(DatabaseExecutor& ex, const QString& id) {
    ex.rawInsert(QStringLiteral("INSERT INTO %1 (id, valor) VALUES (?, 'x')").arg(tabela_), {id});
  }
  QStringList guardadas() {
    QStringList ids;
    for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(tabela_)))
      ids << r.value(QStringLiteral("id")).toString();
    return ids;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString tabela_;
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

TEST_P(TransacaoNoMotorTest, UmPassoDeEstruturaDentroDoAtoNaoGuardaNadaDoAtoQueFalha) {
  struct Passo {
    const char* nome;
    std::function<void(DatabaseTransaction&)> fazer;
  };
  const QString indice = QStringLiteral("ix_") + tabela_;
  const std::vector<Passo> passos = {
      // the demonstration's and the company form's road: the company's structure guard inside the act
      {"empresa", [](DatabaseTransaction& tx) { EmpresaRepository().sincronizarDeConfiguracoes(std::nullopt, &tx); }},
      {"guarda fiscal", [](DatabaseTransaction& tx) { DatabaseMigrations::garantirEstruturaFiscal(tx); }},
      // a change of structure of its own, tolerated by its caller (MariaDB refuses it inside the act)
      {"estrutura direta",
       [&](DatabaseTransaction& tx) {
         try {
           tx.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (valor)").arg(indice, tabela_));
         } catch (const DatabaseException&) {
         }
       }},
  };
  int n = 0;
  for (const Passo& passo : passos) {
    SCOPED_TRACE(passo.nome);
    const QString antes = QStringLiteral("a%1").arg(++n);
    const QString depois = QStringLiteral("b%1").arg(n);
    // the act's last write fails: nothing of it stays, neither what came before the structure step
    EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
      gravar(tx, antes);
      passo.fazer(tx);
      gravar(tx, depois);
      throw AppException(QStringLiteral("a última escrita falhou"));
    }),
                 AppException);
    EXPECT_EQ(guardadas(), QStringList());
    // and the next act, after the step, is one transaction as well
    EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
      gravar(tx, antes);
      gravar(tx, depois);
      throw AppException(QStringLiteral("falhou de novo"));
    }),
                 AppException);
    EXPECT_EQ(guardadas(), QStringList());
  }
  // a company saved on its own leaves the connection as it found it
  const std::optional<EmpresaModel> empresa = EmpresaRepository(db_).getEmpresaPrincipal();
  ASSERT_TRUE(empresa.has_value());
  EmpresaRepository(db_).salvar(*empresa);
  EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
    gravar(tx, QStringLiteral("c1"));
    gravar(tx, QStringLiteral("c2"));
    throw AppException(QStringLiteral("falhou"));
  }),
               AppException);
  EXPECT_EQ(guardadas(), QStringList());
  db_->transaction([&](DatabaseTransaction& tx) {
    gravar(tx, QStringLiteral("d1"));
    gravar(tx, QStringLiteral("d2"));
  });
  EXPECT_EQ(guardadas(), (QStringList{"d1", "d2"}));
}

TEST_P(TransacaoNoMotorTest, UmPontoDeSalvamentoPerdidoFalhaATransacaoEAConexaoSegueCerta) {
  // a statement that ends the transaction under a savepoint (as a change of structure does on
  // MariaDB): the savepoint cannot be released, and the caller that tolerates it goes on
  bool seguinteRecusada = false;
  EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
    gravar(tx, QStringLiteral("a"));
    try {
      tx.nested([&](DatabaseTransaction& n) {
        gravar(n, QStringLiteral("b"));
        try {
          n.execute(QStringLiteral("COMMIT"));
        } catch (const DatabaseException&) {
        }
      });
    } catch (const DatabaseException&) {
    }
    try {
      gravar(tx, QStringLiteral("c"));
    } catch (const DatabaseException& e) {
      seguinteRecusada = e.codigo() == QLatin1String("TRANSACAO_PERDIDA");
    }
  }),
               DatabaseException);
  // what came after the loss never ran on its own
  EXPECT_TRUE(seguinteRecusada);
  EXPECT_FALSE(guardadas().contains(QStringLiteral("c")));
  db_->rawUpdate(QStringLiteral("DELETE FROM ") + tabela_);

  // the next transactions are whole: one that fails keeps nothing, one that ends keeps all
  EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
    gravar(tx, QStringLiteral("d"));
    tx.nested([&](DatabaseTransaction& n) { gravar(n, QStringLiteral("e")); });
    throw AppException(QStringLiteral("falhou"));
  }),
               AppException);
  EXPECT_EQ(guardadas(), QStringList());
  db_->transaction([&](DatabaseTransaction& tx) {
    gravar(tx, QStringLiteral("f"));
    tx.nested([&](DatabaseTransaction& n) { gravar(n, QStringLiteral("g")); });
  });
  EXPECT_EQ(guardadas(), (QStringList{"f", "g"}));
  EXPECT_FALSE(db_->transacaoAberta());
}

INSTANTIATE_TEST_SUITE_P(Motores, TransacaoNoMotorTest,
                         ::testing::Values(MotorTransacao{"sqlite", DatabaseType::sqlite},
                                           MotorTransacao{"postgresql", DatabaseType::postgresql},
                                           MotorTransacao{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
