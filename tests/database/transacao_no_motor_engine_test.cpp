// An act is one transaction on every engine, on databases the program itself built: a structure
// step reached from inside it (the company's, the fiscal guard's, a raw one) never commits what the
// act wrote so far, and a savepoint the engine lost fails the transaction around it instead of
// leaving the connection counting transactions that are not there; a supervisor's release spent by
// a transaction whose commit the engine refuses goes back to its act.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/liberacao_pendente.h"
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

// Without the test's own preparation open while the act writes: its writes are the act's.
class LiberacaoNoCommitTest : public ::testing::TestWithParam<MotorTransacao> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    const auto preparo = preparoDoTeste();
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    tabela_ = QStringLiteral("lc_") + UuidUtil::v4().left(8);
  }
  void TearDown() override {
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString tabela_;
};

// A supervisor's release is spent as its act's transaction ends, before the commit: a commit the
// engine then refuses (a deferred check) rolls the spending back, and the act, still holding its
// release, spends it with the writes it makes next.
TEST_P(LiberacaoNoCommitTest, UmaLiberacaoGastaNumaTransacaoQueNaoSeConfirmaVoltaAoAto) {
  const QString pai = tabela_ + QStringLiteral("_pai");
  const QString filho = tabela_ + QStringLiteral("_filho");
  {
    const auto estrutura = estruturaDoTeste();
    db_->execute(QStringLiteral("CREATE TABLE %1 (id VARCHAR(64) PRIMARY KEY)").arg(pai));
    db_->execute(QStringLiteral("CREATE TABLE %1 (id VARCHAR(64) PRIMARY KEY, pai_id VARCHAR(64) REFERENCES %2(id) "
                                "DEFERRABLE INITIALLY DEFERRED)")
                     .arg(filho, pai));
  }
  const QString liberacao = UuidUtil::v7();
  {
    const auto preparo = preparoDoTeste();
    db_->rawInsert(QStringLiteral("INSERT INTO supervisor_authorizations (id, solicitante_id, solicitante_nome, "
                                  "autorizador_id, autorizador_nome, permissao_codigo, operacao, consumida, criado_em, "
                                  "expira_em) VALUES (?, 'u-1', 'Caixa', 's-1', 'Chefe', 'PDV_SELL_BELOW_COST', "
                                  "'vender abaixo do custo', 0, '2027-01-01T00:00:00Z', '2099-01-01T00:00:00Z')"),
                   {liberacao});
  }
  const auto consumida = [&] {
    return db_
        ->firstIntValue(QStringLiteral("SELECT consumida FROM supervisor_authorizations WHERE id = ?"), {liberacao})
        .value_or(-1);
  };
  {
    const EscopoDeOperacao ato =
        EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("finalizar vendas"));
    LiberacaoPendente::agendar(EscopoDeOperacao::concessaoDe(QStringLiteral("PDV_FINALIZE_SALE")).ato,
                               {liberacao, QStringLiteral("v-1"), QStringLiteral("PDV_SELL_BELOW_COST"),
                                QStringLiteral("vender abaixo do custo")});
    // a write of the act (its right covers the sales), and the test's row the commit refuses
    const auto doAto = [&](DatabaseTransaction& tx) {
      tx.rawUpdate(QStringLiteral("UPDATE vendas SET observacao = observacao WHERE id = 'nenhuma'"));
    };
    EXPECT_ANY_THROW(db_->transaction([&](DatabaseTransaction& tx) {
      doAto(tx);
      const auto preparo = preparoDoTeste();
      tx.rawInsert(QStringLiteral("INSERT INTO %1 (id, pai_id) VALUES ('f1', 'nenhum')").arg(filho));
    }));
    EXPECT_EQ(consumida(), 0);
    db_->transaction([&](DatabaseTransaction& tx) { doAto(tx); });
    EXPECT_EQ(consumida(), 1);
  }
  const auto estrutura = estruturaDoTeste();
  db_->execute(QStringLiteral("DROP TABLE ") + filho);
  db_->execute(QStringLiteral("DROP TABLE ") + pai);
}

INSTANTIATE_TEST_SUITE_P(Motores, LiberacaoNoCommitTest,
                         ::testing::Values(MotorTransacao{"sqlite", DatabaseType::sqlite},
                                           MotorTransacao{"postgresql", DatabaseType::postgresql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
