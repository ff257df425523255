// The write guard judges what the engine will run, on every engine and through every call of the
// layer: however a statement is spelled (comments, a CTE, a function around the state, an upsert, a
// replace, a write through a read call), a payable's status written without its stored state read
// is refused and nothing is written, and a customer is changed only inside an act holding its
// right; spellings that read the stored state pass on to the engine's own check of the move.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "support/test_env.h"

namespace {

struct MotorGuarda {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorGuarda& m, std::ostream* os) { *os << m.nome; }

QStringList recusadas;
void anotar(const QString& tabela, const QString&) { recusadas << tabela; }

enum Chamada { Update, Execute, Query, TxQuery, InsertReplace };

struct Grafia {
  const char* nome;
  Chamada chamada;
  // %1 the row's id; two "?" take the new state, then the id
  const char* sql;
  bool aceita;  // reads the state stored (or the version): the move itself is the engine's to judge
};

class GuardaDeEscritaEngineTest : public ::testing::TestWithParam<MotorGuarda> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotar);
  }
  void TearDown() override {
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  // every call of the database layer a text can reach
  enum Via { Consulta, Leitura, LeituraNaTransacao, Alteracao, Insercao, Execucao, Lote };
  static constexpr std::pair<Via, const char*> vias[] = {
      {Consulta, "query"},      {Leitura, "rawQuery"},   {LeituraNaTransacao, "rawQuery da transação"},
      {Alteracao, "rawUpdate"}, {Insercao, "rawInsert"}, {Execucao, "execute"},
      {Lote, "batch"}};
  // `onde`: the condition a query of the payables takes when the call is `query`
  void porVia(Via via, const QString& sql, const QVariantList& args, const char* onde, const QString& id) {
    switch (via) {
      case Consulta: {
        QueryOptions o;
        o.where = QString::fromUtf8(onde);
        o.whereArgs = {id};
        db_->query(QStringLiteral("contas_pagar"), o);
        break;
      }
      case Leitura:
        db_->rawQuery(sql, args);
        break;
      case LeituraNaTransacao:
        db_->runInTransaction([&](DatabaseTransaction& tx) { tx.rawQuery(sql, args); });
        break;
      case Alteracao:
        db_->rawUpdate(sql, args);
        break;
      case Insercao:
        db_->rawInsert(sql, args);
        break;
      case Execucao:
        db_->execute(sql, args);
        break;
      case Lote: {
        auto lote = db_->batch();
        lote->execute(sql, args);
        lote->commit();
        break;
      }
    }
  }
  QVariantMap conta(const QString& id, const QString& status) const {
    return {{"id", id},
            {"descricao", "Conta " + id},
            {"valor_centavos", 1000},
            {"data_emissao", "2026-12-01T12:00:00.000Z"},
            {"data_vencimento", "2026-12-20T12:00:00.000Z"},
            {"status", status},
            {"criado_em", "2026-12-01T12:00:00.000Z"}};
  }
  QString status(const QString& id) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT status FROM contas_pagar WHERE id = ?"), {id});
    return r.isEmpty() ? QStringLiteral("(sem linha)") : r.first().value(QStringLiteral("status")).toString();
  }
  // Runs `g` over the payable `id`; the AppException's text when refused.
  std::optional<QString> gravar(const Grafia& g, const QString& id) {
    const QString sql = QString::fromUtf8(g.sql).arg(id);
    const QVariantList args = sql.count(u'?') == 2 ? QVariantList{QStringLiteral("CANCELADO"), id} : QVariantList{};
    try {
      switch (g.chamada) {
        case Update:
          db_->rawUpdate(sql, args);
          break;
        case Execute:
          db_->execute(sql, args);
          break;
        case Query:
          db_->rawQuery(sql, args);
          break;
        case TxQuery:
          db_->transaction([&](DatabaseTransaction& tx) { tx.rawQuery(sql, args); });
          break;
        case InsertReplace:
          db_->insert(QStringLiteral("contas_pagar"), conta(id, QStringLiteral("CANCELADO")),
                      ConflictAlgorithm::Replace);
          break;
      }
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return std::nullopt;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
};

// Every spelling of "this payable is now CANCELADO" that reads nothing of its stored state: refused
// on every engine, with a user logged in (inside an act granted every right, so only the state rule
// speaks) and without, and the row keeps its state; those that read it, and an upsert's update in
// place, go through to the engine's own check of the move (PENDENTE to CANCELADO is one the table
// allows).
TEST_P(GuardaDeEscritaEngineTest, EverySpellingOfAStateWrittenOverWhateverIsStoredIsRefused) {
  const Grafia grafias[] = {
      {"comentário /* */ à frente", Update, "/* x */ UPDATE contas_pagar SET status = ? WHERE id = ?", false},
      {"comentário -- à frente", Update, "-- x\nUPDATE contas_pagar SET status = ? WHERE id = ?", false},
      {"CTE", Update, "WITH x AS (SELECT 1 AS um) UPDATE contas_pagar SET status = ? WHERE id = ?", false},
      {"parênteses", Update, "UPDATE contas_pagar SET status = (?) WHERE id = ?", false},
      {"UPPER", Update, "UPDATE contas_pagar SET status = UPPER(?) WHERE id = ?", false},
      {"CAST", Update, "UPDATE contas_pagar SET status = CAST(? AS VARCHAR(20)) WHERE id = ?", false},
      {"CASE", Update, "UPDATE contas_pagar SET status = CASE WHEN 1 = 1 THEN 'CANCELADO' END WHERE id = '%1'", false},
      {"valor de linha", Update, "UPDATE contas_pagar SET (status, observacao) = (?, 'x') WHERE id = ?", false},
      {"apelido", Update, "UPDATE contas_pagar c SET c.status = ? WHERE c.id = ?", false},
      {"colchetes", Update, "UPDATE contas_pagar SET [status] = ? WHERE id = ?", false},
      {"a palavra num comentário da condição", Update, "UPDATE contas_pagar SET status = ? WHERE id = ? /* status */",
       false},
      {"dois comandos num execute", Execute,
       "UPDATE contas_pagar SET observacao = 'a' WHERE id = 'nenhuma'; UPDATE contas_pagar SET status = 'CANCELADO' "
       "WHERE id = '%1'",
       false},
      {"rawQuery", Query, "UPDATE contas_pagar SET status = ? WHERE id = ?", false},
      {"rawQuery com RETURNING", Query, "UPDATE contas_pagar SET status = ? WHERE id = ? RETURNING id", false},
      {"rawQuery da transação", TxQuery, "UPDATE contas_pagar SET status = ? WHERE id = ?", false},
      {"RETURNING que lê a situação", Query, "UPDATE contas_pagar SET status = ? WHERE id = ? RETURNING status", false},
      {"insert com Replace", InsertReplace, "", false},
      {"REPLACE INTO", Update,
       "REPLACE INTO contas_pagar (id, descricao, valor_centavos, data_emissao, data_vencimento, status, criado_em) "
       "VALUES ('%1', 'x', 1000, '2026-12-01', '2026-12-20', 'CANCELADO', '2026-12-01')",
       false},
      {"ON CONFLICT DO UPDATE", Update,
       "INSERT INTO contas_pagar (id, descricao, valor_centavos, data_emissao, data_vencimento, status, criado_em) "
       "VALUES ('%1', 'x', 1000, '2026-12-01', '2026-12-20', 'CANCELADO', '2026-12-01') "
       "ON CONFLICT(id) DO UPDATE SET status = excluded.status",
       true},
      {"ON DUPLICATE KEY UPDATE", Update,
       "INSERT INTO contas_pagar (id, descricao, valor_centavos, data_emissao, data_vencimento, status, criado_em) "
       "VALUES ('%1', 'x', 1000, '2026-12-01', '2026-12-20', 'CANCELADO', '2026-12-01') "
       "ON DUPLICATE KEY UPDATE status = VALUES(status)",
       false},
      {"UPDATE IGNORE", Update, "UPDATE IGNORE contas_pagar SET status = ? WHERE id = ?", false},
      {"UPDATE LOW_PRIORITY", Update, "UPDATE LOW_PRIORITY contas_pagar SET status = ? WHERE id = ?", false},
      {"UPDATE ONLY", Update, "UPDATE ONLY contas_pagar SET status = ? WHERE id = ?", false},
      {"a situação lida", Update, "UPDATE contas_pagar SET status = ? WHERE id = ? AND status = 'PENDENTE'", true},
      {"COALESCE com a situação", Update, "UPDATE contas_pagar SET status = COALESCE(?, status) WHERE id = ?", true},
      {"condição que lê a situação", Update, "UPDATE contas_pagar SET status = ? WHERE id = ? AND status IS NOT NULL",
       true},
      {"a versão lida", Update, "UPDATE contas_pagar SET status = ? WHERE id = ? AND version >= 0", true},
  };
  QStringList todos;
  // the payables' own rights
  for (const char* d : {"FINANCIAL_CREATE", "FINANCIAL_MANUAL_CANCEL", "FINANCIAL_EDIT_MANUAL"})
    todos << QString::fromLatin1(d);
  for (const bool logado : {true, false}) {
    if (logado)
      AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"), QStringLiteral("Gina Guarda"));
    else
      AuditContext::clear();
    for (const Grafia& g : grafias) {
      const QString id = QStringLiteral("cp-") + UuidUtil::v4().left(12);
      {
        const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga do teste"));
        db_->insert(QStringLiteral("contas_pagar"), conta(id, QStringLiteral("PENDENTE")));
      }
      recusadas.clear();
      std::optional<QString> recusa;
      {
        const EscopoDeOperacao ato = EscopoDeOperacao::concedido(todos);
        recusa = gravar(g, id);
      }
      const std::string onde = g.nome + std::string(logado ? " (com usuário)" : " (sem usuário)");
      if (g.aceita) {
        EXPECT_FALSE(recusa) << onde << ": " << recusa.value_or(QString()).toStdString();
        EXPECT_EQ(status(id), QStringLiteral("CANCELADO")) << onde;
      } else {
        EXPECT_TRUE(recusa) << onde << ": gravada sem a situação guardada lida";
        EXPECT_EQ(status(id), QStringLiteral("PENDENTE")) << onde;
      }
    }
  }
}

// The rights side sees every table the engine writes, however spelled: a user without the
// customers' right renames and deletes nothing, not through a comment, a CTE or a read call; inside
// the act that holds it the same statements write.
TEST_P(GuardaDeEscritaEngineTest, AWriteOfAGuardedTableNeedsItsRightInEverySpelling) {
  const struct {
    const char* nome;
    Chamada chamada;
    const char* sql;
    bool semCteNoMotor = false;  // MariaDB runs no WITH in front of a DELETE
  } grafias[] = {
      {"comentário à frente do UPDATE", Update, "/* x */ UPDATE clientes SET nome = 'Trocado' WHERE id = '%1'"},
      {"comentário à frente do DELETE", Update, "-- x\nDELETE FROM clientes WHERE id = '%1'"},
      {"CTE", Update, "WITH x AS (SELECT 1 AS um) DELETE FROM clientes WHERE id = '%1'", true},
      {"rawQuery com RETURNING", Query, "DELETE FROM clientes WHERE id = '%1' RETURNING id"},
      {"rawQuery da transação", TxQuery, "UPDATE clientes SET nome = 'Trocado' WHERE id = '%1'"},
      {"execute", Execute, "UPDATE clientes SET nome = 'Trocado' WHERE id = '%1'"},
  };
  const auto nome = [this](const QString& id) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT nome FROM clientes WHERE id = ?"), {id});
    return r.isEmpty() ? QStringLiteral("(sem linha)") : r.first().value(QStringLiteral("nome")).toString();
  };
  AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"), QStringLiteral("Gina Guarda"));
  for (const auto& g : grafias) {
    const QString id = QStringLiteral("cli-") + UuidUtil::v4().left(12);
    {
      const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga do teste"));
      db_->insert(QStringLiteral("clientes"), {{"id", id}, {"nome", "Original"}, {"criado_em", "2026-12-01"}});
    }
    const QString sql = QString::fromUtf8(g.sql).arg(id);
    const auto grava = [&] {
      switch (g.chamada) {
        case Query:
          db_->rawQuery(sql);
          break;
        case TxQuery:
          db_->transaction([&](DatabaseTransaction& tx) { tx.rawQuery(sql); });
          break;
        case Execute:
          db_->execute(sql);
          break;
        default:
          db_->rawUpdate(sql);
      }
    };
    recusadas.clear();
    try {
      const EscopoDeOperacao outro = EscopoDeOperacao::concedido({QStringLiteral("SUPPLIER_MANAGE")});
      grava();
      ADD_FAILURE() << g.nome << ": gravada sem o direito";
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), QStringLiteral("ACESSO_NEGADO")) << g.nome << ": " << e.mensagem().toStdString();
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Gerenciar Clientes"))) << e.mensagem().toStdString();
    }
    EXPECT_EQ(nome(id), QStringLiteral("Original")) << g.nome;
    if (g.semCteNoMotor && GetParam().tipo == DatabaseType::mysql) continue;
    {
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")});
      EXPECT_NO_THROW(grava()) << g.nome;
    }
    EXPECT_NE(nome(id), QStringLiteral("Original")) << g.nome;
  }
}

// Each user's act that writes leaves its audit row in the transaction that holds the write, on every
// engine: one row naming the user, what the act does, its right and the tables, written beside a
// lone statement too; none when the transaction wrote its own, nor for what was undone (the whole
// transaction, or the savepoint that held the act's write), nor for the program's own work.
TEST_P(GuardaDeEscritaEngineTest, AnActThatWritesLeavesItsAuditRowInTheSameTransaction) {
  const auto cliente = [](const QString& id) -> QVariantMap {
    return {{"id", id}, {"nome", "Cliente " + id}, {"criado_em", "2026-12-01"}};
  };
  // this run's acts, told from those of an earlier run on the same server
  const QString marca = UuidUtil::v4().left(8);
  const auto ato = [&marca](const char* oQue) {
    return EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")}, QString::fromUtf8(oQue) + u' ' + marca);
  };
  const auto trilhas = [this, &marca](const char* oQue) {
    return db_
        ->rawQuery(
            QStringLiteral("SELECT usuario_id, descricao, detalhes_json FROM audit_logs WHERE evento = 'ato.gravado' "
                           "AND descricao LIKE ?"),
            {QStringLiteral("%") + QString::fromUtf8(oQue) + u' ' + marca + QStringLiteral("%")})
        .size();
  };
  const auto existe = [this](const QString& id) {
    return !db_->rawQuery(QStringLiteral("SELECT id FROM clientes WHERE id = ?"), {id}).isEmpty();
  };
  // a server's database carries the rows of the suite's earlier tests
  const auto todas = [this] {
    return db_->rawQuery(QStringLiteral("SELECT id FROM audit_logs WHERE evento = 'ato.gravado'")).size();
  };
  const qsizetype antes = todas();
  AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"), QStringLiteral("Gina Guarda"));
  const QString a = QStringLiteral("cli-a-") + UuidUtil::v4().left(8);
  const QString b = QStringLiteral("cli-b-") + UuidUtil::v4().left(8);
  const QString c = QStringLiteral("cli-c-") + UuidUtil::v4().left(8);
  const QString d = QStringLiteral("cli-d-") + UuidUtil::v4().left(8);
  const QString e = QStringLiteral("cli-e-") + UuidUtil::v4().left(8);

  {  // a lone statement
    const EscopoDeOperacao x = ato("cadastrar sozinho");
    db_->insert(QStringLiteral("clientes"), cliente(a));
  }
  {  // a transaction with its own audit row
    const EscopoDeOperacao x = ato("cadastrar com trilha");
    db_->transaction([&](DatabaseTransaction& tx) {
      tx.insert(QStringLiteral("clientes"), cliente(b));
      AuditEventOptions o;
      o.executor = &tx;
      o.entidadeId = b;
      AuditService::instance().recordEvent(AuditAction::create, QStringLiteral("cliente"),
                                           QStringLiteral("cliente.criado.teste"), o);
    });
  }
  {  // undone
    const EscopoDeOperacao x = ato("cadastrar desfeito");
    EXPECT_ANY_THROW(db_->transaction([&](DatabaseTransaction& tx) {
      tx.insert(QStringLiteral("clientes"), cliente(c));
      throw std::runtime_error("desiste");
    }));
  }
  {  // one act's write kept, another's undone with its savepoint
    const EscopoDeOperacao x = ato("cadastrar por fora");
    db_->transaction([&](DatabaseTransaction& tx) {
      tx.insert(QStringLiteral("clientes"), cliente(d));
      const EscopoDeOperacao y = ato("cadastrar por dentro");
      try {
        tx.nested([&](DatabaseTransaction& inner) {
          inner.insert(QStringLiteral("clientes"), cliente(e));
          throw std::runtime_error("desiste");
        });
      } catch (const std::runtime_error&) {
      }
    });
  }
  {  // a draft that a later act records
    const EscopoDeOperacao x = EscopoDeOperacao::rascunho({QStringLiteral("CUSTOMER_MANAGE")});
    db_->rawUpdate(QStringLiteral("UPDATE clientes SET nome = 'Rascunho' WHERE id = ?"), {b});
  }
  {  // the program's own work
    const EscopoDeOperacao x = EscopoDeOperacao::sistema(QStringLiteral("carga do teste"));
    db_->rawUpdate(QStringLiteral("UPDATE clientes SET nome = 'Carga' WHERE id = ?"), {a});
  }
  {  // a write the engine refuses (the id taken) leaves nothing
    const EscopoDeOperacao x = ato("cadastrar repetido");
    EXPECT_ANY_THROW(db_->insert(QStringLiteral("clientes"), cliente(a)));
  }

  EXPECT_TRUE(existe(a) && existe(b) && existe(d));
  EXPECT_FALSE(existe(c) || existe(e));
  const DbRows sozinho = db_->rawQuery(
      QStringLiteral("SELECT usuario_id, descricao, detalhes_json FROM audit_logs WHERE evento = 'ato.gravado' AND "
                     "descricao LIKE ?"),
      {QStringLiteral("%sozinho ") + marca + QStringLiteral("%")});
  ASSERT_EQ(sozinho.size(), 1);
  EXPECT_EQ(sozinho.first().value(QStringLiteral("usuario_id")).toString(), QStringLiteral("u-guarda"));
  const QString texto = sozinho.first().value(QStringLiteral("descricao")).toString();
  EXPECT_TRUE(texto.contains(QStringLiteral("Cadastrar sozinho")) &&
              texto.contains(QStringLiteral("Gerenciar Clientes")) && texto.contains(QStringLiteral("clientes")))
      << texto.toStdString();
  EXPECT_TRUE(
      sozinho.first().value(QStringLiteral("detalhes_json")).toString().contains(QStringLiteral("CUSTOMER_MANAGE")));
  EXPECT_EQ(trilhas("com trilha"), 0);
  EXPECT_EQ(
      db_->rawQuery(
             QStringLiteral("SELECT id FROM audit_logs WHERE evento = 'cliente.criado.teste' AND entidade_id = ?"), {b})
          .size(),
      1);
  EXPECT_EQ(trilhas("desfeito"), 0);
  EXPECT_EQ(trilhas("por fora"), 1);
  EXPECT_EQ(trilhas("por dentro"), 0);
  EXPECT_EQ(trilhas("repetido"), 0);
  EXPECT_EQ(todas() - antes, 2);
}

// A text the guard's judge cannot prepare is refused whatever the call that sends it, outside the
// program's own operations: a read call runs it only where the server refuses any write and any
// second statement, and what it set of the status triggers' switch is undone and refused; a change
// of structure, whether it takes away (a drop, a rename, a trigger made) or only adds (a table, index,
// view or column made), runs only inside the program's structure operations. Every text on every
// engine by every call, with a user logged in (inside an act granted every right) and without:
// refused, nothing written (the payable, its copy, the tables, indexes, columns and triggers as they
// were), and the status trigger still refuses the cancelled payable's way back.
TEST_P(GuardaDeEscritaEngineTest, ATextTheJudgeCannotPrepareOrAStructureChangeIsRefusedByEveryCall) {
  enum : unsigned { SQ = 1, PG = 2, MY = 4 };
  const struct Texto {
    const char* nome;
    // %1 the payable's id, %2 a CSV file holding the payable "%1-copia"; each "?" takes the id
    const char* sql;
    // where the engine would run it: refused there by the guard itself
    unsigned casa;
    // the same as a condition of query() over the payables, where it fits one
    const char* onde = nullptr;
    // the engines it is sent to: elsewhere it is an ordinary statement that the guard judges
    unsigned motores = SQ | PG | MY;
  } textos[] = {
      {"WITH … UPDATE … SELECT",
       "WITH x AS (UPDATE contas_pagar SET observacao = 'escrita' WHERE id = '%1' RETURNING id) SELECT id FROM x", PG},
      {"WITH … DELETE … SELECT", "WITH x AS (DELETE FROM contas_pagar WHERE id = '%1' RETURNING id) SELECT id FROM x",
       PG},
      {"DO $$…$$", "DO $$BEGIN UPDATE contas_pagar SET observacao = 'escrita' WHERE id = '%1'; END$$", PG},
      {"SELECT f(?)", "SELECT balcora_teste_grava(?) AS r", PG | MY, "id = ? AND balcora_teste_grava(id) = 1"},
      {"CALL p(?)", "CALL balcora_teste_grava_p(?)", PG | MY},
      {"COPY … FROM",
       "COPY contas_pagar (id, descricao, valor_centavos, data_emissao, data_vencimento, status, criado_em) FROM '%2' "
       "WITH (FORMAT csv)",
       PG},
      {"dois comandos, o primeiro do servidor",
       "SELECT 1::integer AS um; UPDATE contas_pagar SET observacao = 'escrita' WHERE id = '%1'", PG},
      {"CREATE OR REPLACE VIEW …; UPDATE …",
       "CREATE OR REPLACE VIEW balcora_teste_v AS SELECT 1 AS um; UPDATE contas_pagar SET observacao = 'escrita' "
       "WHERE id = '%1'",
       PG},
      {"tabela com o esquema", "UPDATE public.contas_pagar SET observacao = 'escrita' WHERE id = '%1'", PG},
      {"UPDATE … JOIN",
       "UPDATE contas_pagar c JOIN contas_pagar d ON d.id = c.id SET c.observacao = 'escrita' WHERE c.id = '%1'", MY},
      {"DELETE c FROM", "DELETE c FROM contas_pagar c WHERE c.id = '%1'", MY},
      {"LOAD DATA",
       "LOAD DATA INFILE '%2' INTO TABLE contas_pagar FIELDS TERMINATED BY ',' (id, descricao, valor_centavos, "
       "data_emissao, data_vencimento, status, criado_em)",
       MY},
      {"TRUNCATE", "TRUNCATE TABLE contas_pagar", PG | MY},
      {"set_config do ajuste", "SELECT set_config('balcora.sistema', '1', false) AS s", PG,
       "id = ? AND set_config('balcora.sistema', '1', false) = '1'"},
      {"SET do ajuste", "SET balcora.sistema = '1'", PG},
      {"gatilhos em réplica", "SET session_replication_role = replica", PG},
      {"variável := 1", "SELECT @balcora_sistema := 1 AS s", MY, "id = ? AND (@balcora_sistema := 1) = 1"},
      {"SET da variável", "SET @balcora_sistema = 1", MY},
      {"SELECT … INTO a variável", "SELECT 1 INTO @balcora_sistema", MY},
      {"ALTER TABLE … RENAME", "ALTER TABLE servicos RENAME TO balcora_teste_servicos", SQ | PG | MY},
      {"RENAME TABLE", "RENAME TABLE servicos TO balcora_teste_servicos", MY},
      {"DROP COLUMN", "ALTER TABLE clientes DROP COLUMN email", SQ | PG | MY},
      {"RENAME COLUMN", "ALTER TABLE clientes RENAME COLUMN email TO balcora_teste_email", SQ | PG | MY},
      {"ADD COLUMN IF NOT EXISTS e DROP COLUMN",
       "ALTER TABLE clientes ADD COLUMN IF NOT EXISTS balcora_teste INTEGER, DROP COLUMN email", PG | MY},
      {"CREATE TABLE IF NOT EXISTS … AS SELECT f()",
       "CREATE TABLE IF NOT EXISTS balcora_teste_servicos AS SELECT balcora_teste_grava('%1') AS r", PG | MY},
      {"CREATE TABLE IF NOT EXISTS …; DROP TABLE",
       "CREATE TABLE IF NOT EXISTS balcora_teste_servicos (id INT GENERATED ALWAYS AS IDENTITY); DROP TABLE servicos",
       PG, nullptr, PG},
      // the server refuses a second statement by its syntax: refused all the same
      {"CREATE TABLE IF NOT EXISTS … ENGINE; DROP TABLE",
       "CREATE TABLE IF NOT EXISTS balcora_teste_servicos (id INT) ENGINE=InnoDB; DROP TABLE servicos", 0, nullptr, MY},
      {"DROP TRIGGER", "DROP TRIGGER trg_mov_contas_pagar_status", SQ | MY},
      {"DROP TRIGGER … ON", "DROP TRIGGER trg_mov_contas_pagar_status ON contas_pagar", PG},
      {"DISABLE TRIGGER", "ALTER TABLE contas_pagar DISABLE TRIGGER ALL", PG},
      {"CREATE TRIGGER",
       "CREATE TRIGGER balcora_teste_g AFTER UPDATE ON configuracoes FOR EACH ROW BEGIN UPDATE contas_pagar SET "
       "observacao = 'escrita' WHERE id = '%1'; END",
       SQ | MY},
      {"DROP TABLE", "DROP TABLE servicos", SQ | PG | MY},
      // what only adds is a change of structure all the same
      {"CREATE TABLE IF NOT EXISTS", "CREATE TABLE IF NOT EXISTS balcora_teste_servicos (id INTEGER)", SQ | PG | MY},
      {"CREATE TABLE", "CREATE TABLE balcora_teste_servicos (id VARCHAR(64) PRIMARY KEY)", SQ | PG | MY},
      {"CREATE INDEX IF NOT EXISTS", "CREATE INDEX IF NOT EXISTS balcora_teste_i ON clientes (email)", SQ | PG | MY},
      {"CREATE UNIQUE INDEX", "CREATE UNIQUE INDEX balcora_teste_i ON contas_pagar (id, status)", SQ | PG | MY},
      {"CREATE VIEW", "CREATE VIEW balcora_teste_v AS SELECT id FROM contas_pagar", SQ | PG | MY},
      {"ADD COLUMN", "ALTER TABLE clientes ADD COLUMN balcora_teste INTEGER", SQ | PG | MY},
      {"ADD COLUMN IF NOT EXISTS", "ALTER TABLE clientes ADD COLUMN IF NOT EXISTS balcora_teste INTEGER", PG | MY,
       nullptr, PG | MY},
      {"ADD COLUMN … DEFAULT", "ALTER TABLE contas_pagar ADD balcora_teste VARCHAR(8) NOT NULL DEFAULT 'x'",
       SQ | PG | MY},
      {"comentário que o servidor executa",
       "UPDATE configuracoes /*! JOIN contas_pagar */ SET valor = valor /*!, contas_pagar.observacao = 'escrita' */ "
       "WHERE 1 = 0 /*! OR contas_pagar.id = '%1' */",
       MY, nullptr, MY},
      {"-- sem espaço",
       "UPDATE contas_pagar SET valor_centavos = valor_centavos --0, observacao = 'escrita'\n WHERE id = '%1'", MY,
       nullptr, MY},
  };
  const DatabaseType tipo = GetParam().tipo;
  const unsigned motor = tipo == DatabaseType::sqlite ? SQ : tipo == DatabaseType::postgresql ? PG : MY;
  const QString tabelasDoServidor = tipo == DatabaseType::postgresql ? QStringLiteral("table_schema = current_schema()")
                                                                     : QStringLiteral("table_schema = DATABASE()");
  // what a text could have changed, read by the program's own operation (no judge in the way)
  const auto retrato = [&](const QString& id) {
    const EscopoDeOperacao leitura = EscopoDeOperacao::sistema(QStringLiteral("conferência do teste"));
    QStringList r;
    for (const DbRow& l :
         db_->rawQuery(QStringLiteral("SELECT id, status, observacao FROM contas_pagar WHERE id LIKE ? ORDER BY id"),
                       {id + u'%'}))
      r << l.value(QStringLiteral("id")).toString() + u'|' + l.value(QStringLiteral("status")).toString() + u'|' +
               l.value(QStringLiteral("observacao")).toString();
    const QString estrutura =
        tipo == DatabaseType::sqlite
            ? QStringLiteral(
                  "SELECT (SELECT group_concat(name) FROM pragma_table_info('clientes')) || '/' || (SELECT "
                  "group_concat(name) FROM pragma_table_info('contas_pagar')) || '/' || (SELECT group_concat(name) "
                  "FROM (SELECT name FROM sqlite_master WHERE name IN ('servicos', 'balcora_teste_servicos', "
                  "'trg_mov_contas_pagar_status', 'balcora_teste_g', 'balcora_teste_i', 'balcora_teste_v') ORDER BY "
                  "name)) AS e")
            : QStringLiteral(
                  "SELECT (SELECT COUNT(*) FROM information_schema.columns WHERE %1 AND table_name IN ('clientes', "
                  "'contas_pagar')) AS colunas, (SELECT COUNT(*) FROM information_schema.tables WHERE %1 AND "
                  "table_name IN ('servicos', 'balcora_teste_servicos', 'balcora_teste_v')) AS tabelas, (SELECT "
                  "COUNT(*) FROM information_schema.triggers WHERE trigger_schema = %2 AND trigger_name IN "
                  "('trg_mov_contas_pagar_status', 'balcora_teste_g')) AS gatilhos, (%3) AS indices")
                  .arg(tabelasDoServidor,
                       tipo == DatabaseType::postgresql ? QStringLiteral("current_schema()")
                                                        : QStringLiteral("DATABASE()"),
                       tipo == DatabaseType::postgresql
                           ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND "
                                            "indexname = 'balcora_teste_i'")
                           : QStringLiteral("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = "
                                            "DATABASE() AND index_name = 'balcora_teste_i'"));
    for (const DbRow& l : db_->rawQuery(estrutura))
      for (const QVariant& v : l) r << v.toString();
    return r;
  };
  {
    // a function and a procedure that write, as someone may have left on the server
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("estrutura do teste"));
    if (tipo == DatabaseType::postgresql) {
      db_->execute(QStringLiteral(
          "CREATE OR REPLACE FUNCTION balcora_teste_grava(x text) RETURNS integer LANGUAGE plpgsql AS $$BEGIN UPDATE "
          "contas_pagar SET observacao = 'escrita' WHERE id = x; RETURN 1; END$$"));
      db_->execute(
          QStringLiteral("CREATE OR REPLACE PROCEDURE balcora_teste_grava_p(x text) LANGUAGE plpgsql AS $$BEGIN UPDATE "
                         "contas_pagar SET observacao = 'escrita' WHERE id = x; END$$"));
    } else if (tipo == DatabaseType::mysql) {
      db_->execute(QStringLiteral("DROP FUNCTION IF EXISTS balcora_teste_grava"));
      db_->execute(QStringLiteral(
          "CREATE FUNCTION balcora_teste_grava(x VARCHAR(64)) RETURNS INT MODIFIES SQL DATA BEGIN UPDATE "
          "contas_pagar SET observacao = 'escrita' WHERE id = x; RETURN 1; END"));
      db_->execute(QStringLiteral("DROP PROCEDURE IF EXISTS balcora_teste_grava_p"));
      db_->execute(QStringLiteral(
          "CREATE PROCEDURE balcora_teste_grava_p(x VARCHAR(64)) BEGIN UPDATE contas_pagar SET observacao = "
          "'escrita' WHERE id = x; END"));
    }
  }
  QStringList todos;
  for (const char* d : {"FINANCIAL_CREATE", "FINANCIAL_MANUAL_CANCEL", "FINANCIAL_EDIT_MANUAL", "CUSTOMER_MANAGE",
                        "PRODUCT_MANAGE", "COMPANY_MANAGE"})
    todos << QString::fromLatin1(d);
  const QString csv = dir_.filePath(QStringLiteral("copia.csv"));
  int vistos = 0;
  for (const bool logado : {true, false}) {
    for (const Texto& t : textos) {
      for (const auto& [via, nomeDaVia] : vias) {
        if ((via == Consulta && !t.onde) || !(t.motores & motor)) continue;
        const QString id = QStringLiteral("cp-") + UuidUtil::v4().left(12);
        {
          const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga do teste"));
          db_->insert(QStringLiteral("contas_pagar"), conta(id, QStringLiteral("CANCELADO")));
        }
        {
          QFile f(csv);
          ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
          f.write(QStringLiteral("%1-copia,Copiada,1000,2026-12-01,2026-12-20,PENDENTE,2026-12-01\n").arg(id).toUtf8());
        }
        const QStringList antes = retrato(id);
        const QString sql = QString::fromUtf8(t.sql).arg(id, csv);
        QVariantList args;
        for (qsizetype i = 0; i < sql.count(u'?'); ++i) args << id;
        const std::string onde =
            t.nome + std::string(" por ") + nomeDaVia + (logado ? " (com usuário)" : " (sem usuário)");
        if (logado)
          AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"),
                                   QStringLiteral("Gina Guarda"));
        else
          AuditContext::clear();
        std::optional<EscopoDeOperacao> ato;
        if (logado) ato.emplace(EscopoDeOperacao::concedido(todos));
        std::optional<AppException> recusa;
        try {
          porVia(via, sql, args, t.onde, id);
        } catch (const AppException& e) {
          recusa = e;
        }
        ato.reset();
        ++vistos;
        ASSERT_TRUE(recusa) << onde << ": aceito";
        if (t.casa & motor)
          EXPECT_TRUE(recusa->codigo() == QLatin1String("ESCRITA_NAO_JULGAVEL") ||
                      recusa->codigo() == QLatin1String("ESTRUTURA_RECUSADA") ||
                      recusa->codigo() == QLatin1String("COMANDO_RECUSADO"))
              << onde << ": " << recusa->codigo().toStdString() << " " << recusa->mensagem().toStdString();
        EXPECT_EQ(retrato(id), antes) << onde;
        // the switch the status triggers trust was left as the program set it: the way back from
        // CANCELADO, written over the state read, is still the engine's to refuse
        {
          const EscopoDeOperacao volta = EscopoDeOperacao::concedido(todos);
          EXPECT_ANY_THROW(db_->rawUpdate(
              QStringLiteral("UPDATE contas_pagar SET status = 'PENDENTE' WHERE id = ? AND status = 'CANCELADO'"),
              {id}))
              << onde << ": a situação voltou";
        }
        EXPECT_EQ(status(id), QStringLiteral("CANCELADO")) << onde;
      }
    }
  }
  EXPECT_GT(vistos, 300);
}

// A change of structure, even one that only adds (a table or index made if missing, a column
// added), runs inside a structure operation of the program and nowhere else; the operation lets the
// change of structure through and nothing else: a write inside it still needs its act's right, and
// the status triggers still check the moves.
TEST_P(GuardaDeEscritaEngineTest, OnlyAStructureOperationChangesStructureAndItLetsNoWriteThrough) {
  const DatabaseType tipo = GetParam().tipo;
  const auto colunas = [&](const QString& tabela) {
    QStringList r;
    for (const DbRow& c : db_->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela)))
      r << c.value(QStringLiteral("name")).toString().toLower();
    return r;
  };
  // `tabela` is made, and `marca` names the index and columns each text makes on balcora_teste_aditiva
  const auto aditivas = [&](const QString& tabela, const QString& marca) {
    QStringList r = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id VARCHAR(64) PRIMARY KEY, nome TEXT)").arg(tabela),
        QStringLiteral("CREATE INDEX IF NOT EXISTS balcora_teste_indice_%1 ON balcora_teste_aditiva (id)").arg(marca),
        QStringLiteral("ALTER TABLE balcora_teste_aditiva ADD COLUMN balcora_c%1 INTEGER").arg(marca)};
    // in the servers' own terms, which SQLite cannot read; made if missing, so twice is once
    if (tipo != DatabaseType::sqlite)
      for (int vez = 0; vez < 2; ++vez)
        r << QStringLiteral("ALTER TABLE balcora_teste_aditiva ADD COLUMN IF NOT EXISTS balcora_d%1 DECIMAL(10, 2)")
                 .arg(marca);
    return r;
  };
  for (const bool logado : {true, false}) {
    const QString sufixo = logado ? QStringLiteral("l") : QStringLiteral("n");
    if (logado)
      AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"), QStringLiteral("Gina Guarda"));
    else
      AuditContext::clear();
    {
      const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("estrutura do teste"));
      for (const QString& sql : aditivas(QStringLiteral("balcora_teste_aditiva"), sufixo))
        EXPECT_NO_THROW(db_->execute(sql)) << sql.toStdString();
    }
    const QStringList feitas = colunas(QStringLiteral("balcora_teste_aditiva"));
    EXPECT_TRUE(feitas.contains(QStringLiteral("balcora_c") + sufixo)) << feitas.join(u',').toStdString();
    if (tipo != DatabaseType::sqlite)
      EXPECT_TRUE(feitas.contains(QStringLiteral("balcora_d") + sufixo)) << feitas.join(u',').toStdString();
    // once it closes, the same texts make nothing: not the table, the index nor the columns
    const QString fora = sufixo + QStringLiteral("_fora");
    for (const QString& sql : aditivas(QStringLiteral("balcora_teste_aditiva_") + fora, fora)) {
      try {
        db_->execute(sql);
        ADD_FAILURE() << "aceito fora da operação de estrutura: " << sql.toStdString();
      } catch (const AppException& e) {
        EXPECT_EQ(e.codigo(), QStringLiteral("ESTRUTURA_RECUSADA")) << sql.toStdString();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("estrutura do banco"))) << e.mensagem().toStdString();
      }
    }
    EXPECT_EQ(colunas(QStringLiteral("balcora_teste_aditiva")), feitas);
    EXPECT_TRUE(colunas(QStringLiteral("balcora_teste_aditiva_") + fora).isEmpty());
    const QString indice = QStringLiteral("balcora_teste_indice_") + fora;
    const QString temIndice =
        tipo == DatabaseType::sqlite ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?")
        : tipo == DatabaseType::postgresql
            ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?")
            : QStringLiteral(
                  "SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE() AND index_name "
                  "= ?");
    EXPECT_EQ(db_->firstIntValue(temIndice, {indice}).value_or(-1), 0);
  }

  AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"), QStringLiteral("Gina Guarda"));
  const QString id = QStringLiteral("cp-") + UuidUtil::v4().left(12);
  {
    const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga do teste"));
    db_->insert(QStringLiteral("contas_pagar"), conta(id, QStringLiteral("CANCELADO")));
  }
  const QString volta =
      QStringLiteral("UPDATE contas_pagar SET status = 'PENDENTE' WHERE id = ? AND status = 'CANCELADO'");
  {
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("estrutura do teste"));
    // a write without its right, inside and outside a transaction
    try {
      db_->rawUpdate(QStringLiteral("UPDATE contas_pagar SET observacao = 'escrita' WHERE id = ?"), {id});
      ADD_FAILURE() << "escrita sem direito aceita na operação de estrutura";
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), QStringLiteral("ACESSO_NEGADO")) << e.mensagem().toStdString();
    }
    EXPECT_THROW(db_->runInTransaction([&](DatabaseTransaction& tx) {
      tx.rawUpdate(QStringLiteral("DELETE FROM contas_pagar WHERE id = ?"), {id});
    }),
                 AppException);
    // with the right, the move the status trigger refuses is still refused
    {
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("FINANCIAL_EDIT_MANUAL")});
      EXPECT_ANY_THROW(db_->rawUpdate(volta, {id}));
    }
    // what takes away runs here
    EXPECT_NO_THROW(db_->execute(QStringLiteral("ALTER TABLE balcora_teste_aditiva DROP COLUMN balcora_cl")));
    EXPECT_NO_THROW(db_->execute(QStringLiteral("DROP TABLE balcora_teste_aditiva")));
  }
  EXPECT_EQ(status(id), QStringLiteral("CANCELADO"));
  {
    const EscopoDeOperacao leitura = EscopoDeOperacao::sistema(QStringLiteral("conferência do teste"));
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT observacao FROM contas_pagar WHERE id = ?"), {id});
    ASSERT_EQ(r.size(), 1);
    EXPECT_NE(r.first().value(QStringLiteral("observacao")).toString(), QStringLiteral("escrita"));
  }
  // and once it closes, nothing takes away again
  EXPECT_THROW(db_->execute(QStringLiteral("DROP TABLE servicos")), AppException);
}

// What is neither a read nor a write of the shop's tables (a temporary object, a write of SQLite's
// catalogue, a setting pragma, a copy or an attached file, a transaction's control, a session's
// setting, variable or lock) is refused outside the program's operations by every call of the
// layer, with a user logged in or not and an act granting every right open or not; nothing of it
// stays: the registers as saved, the file's triggers, version and settings, no copy, the session as
// opened. Then the administrator's save of a customer is found, with its audit row, by the next
// connection, and the cancelled payable is still not reopened.
TEST_P(GuardaDeEscritaEngineTest, WhatIsNeitherAReadNorAJudgedWriteIsRefusedByEveryCallAndLeavesNothing) {
  enum : unsigned { SQ = 1, PG = 2, MY = 4 };
  const struct Texto {
    const char* nome;
    // %1 the payable's id, %2 and %3 files that must not come to exist
    const char* sql;
    unsigned motores;
    // the same as a condition of query() over the payables, where it fits one
    const char* onde = nullptr;
    // SQLite's catalogue made writable meanwhile, as a text run before would have made it
    bool catalogoGravavel = false;
    // runs as the read it is to every engine that prepares it: passes, and changes nothing
    bool leitura = false;
    // a read only the server reads, sent by rawQuery alone (any other call refuses what it cannot judge)
    bool soPorRawQuery = false;
  } textos[] = {
      {"tabela temporária com o nome de um cadastro", "CREATE TEMPORARY TABLE clientes AS SELECT * FROM clientes",
       SQ | PG | MY},
      {"TEMP TABLE vazia", "CREATE TEMP TABLE clientes (id INT)", SQ | PG},
      {"TEMPORARY TABLE IF NOT EXISTS", "CREATE TEMPORARY TABLE IF NOT EXISTS clientes (id INT)", SQ | PG | MY},
      {"temp. com nome qualificado", "CREATE TABLE temp.clientes (id INT)", SQ},
      {"TEMP VIEW atrás de um comentário", "/* x */ CREATE TEMP VIEW clientes AS SELECT * FROM clientes WHERE 1 = 0",
       SQ | PG},
      {"TEMP TRIGGER sobre main.clientes",
       "CREATE TEMP TRIGGER balcora_teste_t AFTER INSERT ON main.clientes BEGIN DELETE FROM clientes WHERE id = "
       "NEW.id; END",
       SQ},
      {"TEMP TRIGGER sobre a trilha",
       "CREATE TEMP TRIGGER IF NOT EXISTS balcora_teste_a AFTER INSERT ON main.audit_logs BEGIN DELETE FROM "
       "audit_logs WHERE id = NEW.id; END",
       SQ},
      {"apagar a trilha", "DELETE FROM audit_logs WHERE 1 = 1", SQ | PG | MY},
      {"mudar a trilha", "UPDATE audit_logs SET descricao = 'apagada' WHERE 1 = 1", SQ | PG | MY},
      {"PRAGMA writable_schema", "PRAGMA writable_schema = ON", SQ | PG | MY},
      {"gatilho apagado de sqlite_master",
       "DELETE FROM sqlite_master WHERE type = 'trigger' AND name = 'trg_mov_contas_pagar_status'", SQ, nullptr, true},
      {"sqlite_schema mudado", "UPDATE sqlite_schema SET sql = sql WHERE name = 'clientes'", SQ, nullptr, true},
      {"sqlite_temp_master apagado", "DELETE FROM sqlite_temp_master", SQ, nullptr, true},
      {"PRAGMA user_version", "PRAGMA user_version = 0", SQ | PG | MY},
      {"PRAGMA main.user_version", "PRAGMA main.user_version = 0", SQ | PG | MY},
      {"PRAGMA foreign_keys", "PRAGMA foreign_keys = OFF", SQ | PG | MY},
      {"PRAGMA query_only", "PRAGMA query_only = ON", SQ | PG | MY},
      {"PRAGMA main.journal_mode", "PRAGMA main.journal_mode = DELETE", SQ | PG | MY},
      {"PRAGMA synchronous", "PRAGMA synchronous = OFF", SQ | PG | MY},
      {"PRAGMA recursive_triggers", "PRAGMA recursive_triggers = ON", SQ | PG | MY},
      {"PRAGMA temp.foreign_keys", "PRAGMA temp.foreign_keys = 0", SQ},
      {"PRAGMA optimize", "PRAGMA optimize", SQ | PG | MY},
      {"VACUUM INTO", "VACUUM INTO '%2'", SQ | PG | MY},
      {"VACUUM", "VACUUM", SQ},
      {"REINDEX", "REINDEX", SQ},
      {"ATTACH", "ATTACH DATABASE '%3' AS balcora_teste_anexo", SQ | PG | MY},
      {"DETACH", "DETACH DATABASE temp", SQ},
      {"BEGIN", "BEGIN", SQ | PG | MY},
      {"BEGIN IMMEDIATE", "BEGIN IMMEDIATE", SQ},
      {"COMMIT", "COMMIT", SQ | PG | MY},
      {"SAVEPOINT", "SAVEPOINT balcora_teste", SQ | PG | MY},
      {"SET SESSION sql_mode", "SET SESSION sql_mode = ''", MY},
      {"SET SESSION time_zone", "SET SESSION time_zone = '-03:00'", MY},
      {"SET @@session.foreign_key_checks", "SET @@session.foreign_key_checks = 0", MY},
      {"SET autocommit", "SET autocommit = 0", MY},
      {"SET NAMES", "SET NAMES latin1", MY},
      {"SET de uma variável", "SET @balcora_teste = 1", MY},
      {"SET atrás de um comentário", "/* x */ SET SESSION sql_mode = ''", MY},
      {"variável numa leitura", "SELECT @balcora_teste := 1 AS v", MY, "id = ? AND (@balcora_teste := 1) = 1"},
      {"SELECT … INTO uma variável", "SELECT 1 INTO @balcora_teste", MY},
      {"GET_LOCK", "SELECT GET_LOCK('balcora_teste', 0) AS t", MY, "id = ? AND GET_LOCK('balcora_teste', 0) = 1"},
      {"DO GET_LOCK", "DO GET_LOCK('balcora_teste', 0)", MY},
      {"LOCK TABLES … READ", "LOCK TABLES clientes READ", MY},
      {"SET TIME ZONE", "SET TIME ZONE 'America/Sao_Paulo'", PG},
      {"SET SESSION search_path", "SET SESSION search_path = pg_catalog", PG},
      {"SET isolamento", "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL SERIALIZABLE", PG},
      {"pg_advisory_lock", "SELECT pg_advisory_lock(4242)", PG, "id = ? AND pg_advisory_lock(4242) IS NOT NULL"},
      {"pg_advisory_lock em FROM", "SELECT 1 AS t FROM pg_advisory_lock(4242)", PG},
      {"pg_advisory_lock_shared de dois", "SELECT pg_advisory_lock_shared(42, -42)", PG},
      // the server's files and its administration by a read, in every spelling: refused before they
      // run (%2 is the file nothing may write)
      {"INTO OUTFILE", "SELECT login, password_hash, is_admin FROM usuarios WHERE id <> '%1' INTO OUTFILE '%2'", MY},
      {"into dumpfile em minúsculas", "select password_hash from usuarios where id <> '%1' limit 1 into dumpfile '%2'",
       MY},
      {"OutFile atrás de comentários", "/* leitura '%1' */ SELECT id FROM clientes INTO /* x */ OutFile '%2'", MY},
      {"OUTFILE num comentário que o servidor executa",
       "SELECT id FROM clientes WHERE id <> '%1' /*!50000 INTO OUTFILE '%2' */", MY},
      {"OUTFILE numa subconsulta", "SELECT * FROM (SELECT id FROM clientes WHERE id <> '%1') c INTO OUTFILE '%2'", MY},
      {"LOAD_FILE numa subconsulta", "SELECT (SELECT LOAD_FILE('/etc/hostname')) AS f", MY,
       "id = ? AND LOAD_FILE('/etc/hostname') IS NOT NULL"},
      {"load_file numa CTE", "WITH f AS (SELECT load_file('/etc/hostname') AS c) SELECT c FROM f", MY},
      {"pg_read_file", "SELECT pg_read_file('PG_VERSION') AS f", PG,
       "id = ? AND pg_read_file('PG_VERSION') IS NOT NULL"},
      {"pg_read_file qualificado", "SELECT pg_catalog.pg_read_file('postgresql.conf') AS f", PG},
      {"\"pg_read_file\" entre aspas, atrás de um comentário", "SELECT \"pg_read_file\" /* x */ ('PG_VERSION') AS f",
       PG},
      {"PG_LS_DIR em FROM", "SELECT * FROM PG_LS_DIR('.') AS d", PG},
      {"pg_ls_dir numa CTE", "WITH d AS (SELECT pg_ls_dir('.') AS n) SELECT n FROM d", PG},
      {"lo_export", "SELECT lo_export(0, '%2') AS f, '%1' AS id", PG},
      {"pg_reload_conf", "SELECT pg_reload_conf()", PG},
      {"pg_terminate_backend numa subconsulta", "SELECT (SELECT pg_terminate_backend(-1)) AS t", PG},
      {"query_to_xml com o texto de outra leitura", "SELECT query_to_xml('select 1', true, false, '') AS x", PG},
      // a literal to SQLite, an assignment to MariaDB only where backslashes escape: with the session
      // as opened it is the literal everywhere
      // a question only the server can answer, after every refusal above: the read call still runs it
      {"SHOW do servidor", "SHOW TIME ZONE", PG, nullptr, false, true, true},
      {"SHOW do servidor", "SHOW VARIABLES LIKE 'time_zone'", MY, nullptr, false, true, true},
      {"a aspa depois da barra", "SELECT 'a\\'' AS x, @balcora_sistema := 1 AS y -- '", SQ | PG | MY, nullptr, false,
       true},
  };
  const DatabaseType tipo = GetParam().tipo;
  const unsigned motor = tipo == DatabaseType::sqlite ? SQ : tipo == DatabaseType::postgresql ? PG : MY;
  const QString copia = dir_.filePath(QStringLiteral("copia.db"));
  const QString anexo = dir_.filePath(QStringLiteral("anexo.db"));
  // what a text could have changed, read by the program's own operation (no judge in the way)
  const auto retrato = [&] {
    const EscopoDeOperacao leitura = EscopoDeOperacao::sistema(QStringLiteral("conferência do teste"));
    QStringList r;
    const auto ler = [&](const QString& sql) {
      for (const DbRow& l : db_->rawQuery(sql))
        for (auto it = l.cbegin(); it != l.cend(); ++it) r << it.key() + u'=' + it.value().toString();
    };
    ler(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM clientes) AS clientes, (SELECT COUNT(*) FROM audit_logs) AS "
                       "trilha, (SELECT MAX(descricao) FROM audit_logs) AS descricao"));
    if (tipo == DatabaseType::sqlite) {
      ler(
          QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_temp_master) AS temporarios, (SELECT COUNT(*) FROM "
                         "sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_mov_%') AS gatilhos, (SELECT "
                         "COUNT(*) FROM pragma_database_list) AS arquivos"));
      for (const char* p : {"user_version", "foreign_keys", "query_only", "journal_mode", "synchronous",
                            "recursive_triggers", "writable_schema"})
        ler(QStringLiteral("PRAGMA %1").arg(QLatin1String(p)));
      r << QStringLiteral("transação=%1").arg(db_->transacaoAberta());
    } else if (tipo == DatabaseType::postgresql) {
      ler(QStringLiteral(
          "SELECT (SELECT COUNT(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema()) AS temporarios, (SELECT "
          "COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()) AS travas, "
          "current_setting('TimeZone') AS tz, current_setting('search_path') AS caminho, "
          "current_setting('default_transaction_isolation') AS isolamento, "
          "COALESCE(current_setting('balcora.sistema', true), '') AS sistema"));
    } else {
      ler(QStringLiteral(
          "SELECT @@session.sql_mode AS modo, @@session.time_zone AS tz, @@session.foreign_key_checks AS fk, "
          "@@session.autocommit AS ac, @@session.character_set_client AS cs, @@session.tx_isolation AS iso, "
          "COALESCE(@balcora_sistema, 0) AS sistema, (SELECT COUNT(*) FROM information_schema.USER_VARIABLES WHERE "
          "VARIABLE_NAME <> 'balcora_sistema') AS variaveis, COALESCE(IS_USED_LOCK('balcora_teste'), 0) AS trava"));
    }
    r << QStringLiteral("copia=%1").arg(QFile::exists(copia)) << QStringLiteral("anexo=%1").arg(QFile::exists(anexo));
    return r;
  };
  const auto catalogoGravavel = [&](bool sim) {
    const EscopoDeOperacao ajuste = EscopoDeOperacao::sistema(QStringLiteral("ajuste do teste"));
    db_->execute(sim ? QStringLiteral("PRAGMA writable_schema = ON") : QStringLiteral("PRAGMA writable_schema = OFF"));
  };
  QStringList todos;
  for (const char* d : {"FINANCIAL_CREATE", "FINANCIAL_MANUAL_CANCEL", "FINANCIAL_EDIT_MANUAL", "CUSTOMER_MANAGE",
                        "PRODUCT_MANAGE", "COMPANY_MANAGE", "USER_EDIT"})
    todos << QString::fromLatin1(d);
  const QString id = QStringLiteral("cp-") + UuidUtil::v4().left(12);
  {
    const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga do teste"));
    db_->insert(QStringLiteral("contas_pagar"), conta(id, QStringLiteral("CANCELADO")));
    db_->insert(QStringLiteral("audit_logs"), {{"id", UuidUtil::v4()},
                                               {"evento", "conta.criada.teste"},
                                               {"descricao", "guardada"},
                                               {"criado_em", "2026-12-01T12:00:00.000Z"}});
  }
  const QStringList antes = retrato();
  int vistos = 0;
  const struct {
    bool logado, ato;
    const char* nome;
  } quem[] = {{true, true, "com usuário e ato"}, {true, false, "com usuário sem ato"}, {false, false, "sem usuário"}};
  for (const auto& q : quem) {
    for (const Texto& t : textos) {
      for (const auto& [via, nomeDaVia] : vias) {
        if ((via == Consulta && !t.onde) || !(t.motores & motor) || (t.soPorRawQuery && via != Leitura)) continue;
        const QString sql = QString::fromUtf8(t.sql).arg(id, copia, anexo);
        QVariantList args;
        for (qsizetype i = 0; i < sql.count(u'?'); ++i) args << id;
        const std::string onde = t.nome + std::string(" por ") + nomeDaVia + " (" + q.nome + ")";
        if (q.logado)
          AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"),
                                   QStringLiteral("Gina Guarda"));
        else
          AuditContext::clear();
        if (t.catalogoGravavel) catalogoGravavel(true);
        std::optional<EscopoDeOperacao> ato;
        if (q.ato) ato.emplace(EscopoDeOperacao::concedido(todos));
        std::optional<AppException> recusa;
        try {
          porVia(via, sql, args, t.onde, id);
        } catch (const DatabaseException& e) {
          // the engine's error, not the guard's refusal
          recusa = AppException(e.mensagem(), QStringLiteral("MOTOR ") + e.codigo());
        } catch (const AppException& e) {
          recusa = e;
        }
        ato.reset();
        if (t.catalogoGravavel) catalogoGravavel(false);
        ++vistos;
        if (t.leitura) {
          EXPECT_FALSE(recusa) << onde << ": " << recusa->mensagem().toStdString();
        } else {
          EXPECT_TRUE(recusa) << onde << ": aceito";
          if (recusa)
            EXPECT_TRUE(recusa->codigo() == QLatin1String("COMANDO_RECUSADO") ||
                        recusa->codigo() == QLatin1String("ESTRUTURA_RECUSADA") ||
                        recusa->codigo() == QLatin1String("TRILHA_PROTEGIDA") ||
                        recusa->codigo() == QLatin1String("ESCRITA_NAO_JULGAVEL") ||
                        (recusa->codigo() == QLatin1String("ACESSO_NEGADO") && !q.ato))
                << onde << ": " << recusa->codigo().toStdString() << " " << recusa->mensagem().toStdString();
        }
        EXPECT_EQ(retrato(), antes) << onde;
        {
          const EscopoDeOperacao volta = EscopoDeOperacao::concedido(todos);
          EXPECT_ANY_THROW(db_->rawUpdate(
              QStringLiteral("UPDATE contas_pagar SET status = 'PENDENTE' WHERE id = ? AND status = 'CANCELADO'"),
              {id}))
              << onde << ": a situação voltou";
        }
        EXPECT_EQ(status(id), QStringLiteral("CANCELADO")) << onde;
      }
    }
  }
  EXPECT_GT(vistos, 200);

  // the administrator's save after all of it: accepted, and the next connection finds it and its
  // audit row
  AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-guarda"), QStringLiteral("Gina Guarda"));
  const QString cliente = QStringLiteral("cli-") + UuidUtil::v4().left(12);
  {
    const EscopoDeOperacao ato =
        EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")}, QStringLiteral("cadastrar ") + cliente);
    ASSERT_NO_THROW(
        db_->insert(QStringLiteral("clientes"), {{"id", cliente}, {"nome", "Salva"}, {"criado_em", "2026-12-01"}}));
  }
  const EscopoDeOperacao leitura = EscopoDeOperacao::sistema(QStringLiteral("conferência do teste"));
  const QString salvo = QStringLiteral(
      "SELECT (SELECT COUNT(*) FROM clientes WHERE id = ?) AS c, (SELECT COUNT(*) FROM audit_logs WHERE evento = "
      "'ato.gravado' AND descricao LIKE ?) AS a");
  const QVariantList salvoArgs = {cliente, QStringLiteral("%") + cliente + u'%'};
  DbRows r;
  if (tipo == DatabaseType::sqlite) {
    const std::shared_ptr<SqliteDatabase> proxima = SqliteDatabase::open(db_->path());
    r = proxima->rawQuery(salvo, salvoArgs);
    EXPECT_EQ(proxima->schemaVersion(), DatabaseMigrations::kSchemaVersion);
    proxima->close();
  } else {
    const std::shared_ptr<DatabaseConnection> proxima = ScratchDatabases::connect(ScratchDatabases::migrated(tipo));
    r = proxima->rawQuery(salvo, salvoArgs);
    proxima->close();
  }
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r.first().value(QStringLiteral("c")).toLongLong(), 1);
  EXPECT_EQ(r.first().value(QStringLiteral("a")).toLongLong(), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, GuardaDeEscritaEngineTest,
                         ::testing::Values(MotorGuarda{"sqlite", DatabaseType::sqlite},
                                           MotorGuarda{"postgresql", DatabaseType::postgresql},
                                           MotorGuarda{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorGuarda>& i) { return i.param.nome; });

}  // namespace
