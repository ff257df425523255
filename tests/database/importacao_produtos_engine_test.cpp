// The product import on every engine, on databases the program built: a record whose write
// fails midway leaves none of its rows while the others commit in the same transaction.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/estoque_repository.h"
#include "scratch_databases.h"
#include "services/produtos/importacao_produtos_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// Runs one import scenario on SQLite, PostgreSQL and MariaDB, the engine coming in as the test
// parameter. The set-up builds a database, gives it a warehouse tied to a branch id and then arms
// the outbox guard, so only later writes fall under it. The test plants a trigger that refuses the
// stock row of one product, imports three records through the service and reads the tables back.
// The tear-down needs the connection still open to drop that trigger, so closing comes last.
struct MotorImportacao {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const MotorImportacao& m, std::ostream* os) { *os << m.nome; }

class ImportacaoProdutosEngineTest : public ::testing::TestWithParam<MotorImportacao> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Has to run before the program opens its settings, because setPath does not affect QSettings
    // objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    // Eight characters of a fresh UUID mark this run's rows, so the counts below by description,
    // name or code do not pick up rows of another run.
    pre_ = UuidUtil::v4().left(8);
    loja_ = pre_ + QStringLiteral("-loja");
    armazem_ = pre_ + QStringLiteral("-arm");
    if (GetParam().tipo == DatabaseType::sqlite)
      db_->insert("filiais", {{"id", loja_},
                              {"empresa_id", "empresa-principal"},
                              {"nome", "Loja " + pre_},
                              {"criado_em", "2026-12-01T08:00:00.000Z"}});
    // The import is given only the branch id, and the test later looks for the balances in this
    // warehouse, so the row must carry loja_ and be there before the import.
    db_->insert("armazens", {{"id", armazem_},
                             {"empresa_id", "empresa-principal"},
                             {"filial_id", loja_},
                             {"codigo", "ARM001"},
                             {"nome", "Principal"},
                             {"tipo", "PRINCIPAL"},
                             {"is_padrao", 1},
                             {"ativo", 1},
                             {"criado_em", "2026-12-01T08:00:00.000Z"}});
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // Runs even when the set-up stopped at a fatal assertion, hence the checks on db_. gatilho_ is
  // empty unless a trigger was planted.
  void TearDown() override {
    guarda_.verificar();
    if (!gatilho_.isEmpty() && db_) tirarGatilho();
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  // Stock rows of the product described `descricao` fail from now on.
  void recusarEstoqueDe(const QString& descricao) {
    // The condition finds the product by the new stock row's produto_id, so it holds only once the
    // product row has been written. That makes the record fail midway rather than at its first
    // write.
    const QString existe =
        QStringLiteral("EXISTS (SELECT 1 FROM produtos WHERE id = NEW.produto_id AND descricao = '%1')")
            .arg(descricao);  // the test's own text
    const QString nome = QStringLiteral("recusa_imp_") + pre_;
    // a trigger the test plants is structure: a structure operation makes it
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("gatilho do teste"));
    switch (GetParam().tipo) {
      case DatabaseType::postgresql:
        // The function body is itself a quoted string, so each quote inside the condition is
        // doubled: descricao = 'x' becomes descricao = ''x''. The replacement works on a copy
        // because existe is const.
        db_->execute("CREATE OR REPLACE FUNCTION " + nome + "() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN IF " +
                     QString(existe).replace(QLatin1Char('\''), QStringLiteral("''")) +
                     " THEN RAISE EXCEPTION ''estoque recusado pelo teste''; END IF; RETURN NEW; END;'");
        db_->execute("CREATE TRIGGER " + nome +
                     " BEFORE INSERT ON movimentacoes_estoque FOR EACH ROW EXECUTE FUNCTION " + nome + "()");
        // PostgreSQL names triggers per table, so its DROP needs the ON clause that the other two
        // engines do without.
        gatilho_ = "DROP TRIGGER " + nome + " ON movimentacoes_estoque";
        break;
      case DatabaseType::mysql:
        db_->execute("CREATE TRIGGER " + nome + " BEFORE INSERT ON movimentacoes_estoque FOR EACH ROW BEGIN IF " +
                     existe +
                     " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'estoque recusado pelo teste'; END IF; END");
        gatilho_ = "DROP TRIGGER " + nome;
        break;
      default:
        // ABORT undoes the failing statement but leaves the transaction open, so the records
        // around it can still commit.
        db_->execute("CREATE TRIGGER " + nome + " BEFORE INSERT ON movimentacoes_estoque WHEN " + existe +
                     " BEGIN SELECT RAISE(ABORT, 'estoque recusado pelo teste'); END");
        gatilho_ = "DROP TRIGGER " + nome;
    }
  }
  // A query that gives no value becomes -1, which no expected count equals, so it cannot pass for
  // a zero.
  qint64 contar(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString pre_;
  QString loja_;
  QString armazem_;
  // the planted trigger goes as it came: as the program's structure work
  void tirarGatilho() {
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("gatilho do teste"));
    db_->execute(gatilho_);
  }
  // The statement that drops the planted trigger, set only after its creation succeeded.
  QString gatilho_;
};

TEST_P(ImportacaoProdutosEngineTest, AFailedRecordLeavesNoneOfItsRowsAndTheOthersCommit) {
  const QString falha = pre_ + QStringLiteral(" Falha");
  recusarEstoqueDe(falha);
  // The refused record sits between two good ones, so the import must carry on after a failure.
  // Quantities use a decimal comma: 4,5 is read back as 4.5.
  const QString csv = QStringLiteral(
                          "descricao;codigo;ean;estoque;preco;categoria\n"
                          "%1 Arroz;%1-1;;10;5,00;%1 Grãos\n"
                          "%2;%1-2;;3;2,00;%1 Nova\n"
                          "%1 Feijão;%1-3;;4,5;7,00;%1 Grãos\n")
                          .arg(pre_, falha);
  ImportacaoProdutosService servico(db_, fila_);
  const auto itens = servico.processarArquivo(csv.toUtf8(), QStringLiteral("lote.csv"));
  ASSERT_EQ(itens.size(), 3);
  const auto r = servico.executarImportacao(true, itens, {}, loja_);
  EXPECT_EQ(r.inseridos, 2);
  EXPECT_EQ(r.comErro, 1);
  ASSERT_EQ(r.mensagensErro.size(), 1);
  EXPECT_TRUE(r.mensagensErro.first().startsWith(QStringLiteral("Linha 3 (\"%1\"): ").arg(falha)))
      << r.mensagensErro.first().toStdString();

  // the failed record's product, category and stock rows are gone with its savepoint
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE descricao = ?"), {falha}), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM categorias WHERE nome = ?"), {pre_ + QStringLiteral(" Nova")}),
            0);
  // Both good records name this category: one row means the third record reused the first one's,
  // and the failure between them did not take it away.
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM categorias WHERE nome = ?"), {pre_ + QString::fromUtf8(" Grãos")}),
      1);
  for (const auto& [codigo, quantidade] :
       {std::pair{QStringLiteral("-1"), 10.0}, std::pair{QStringLiteral("-3"), 4.5}}) {
    SCOPED_TRACE(codigo.toStdString());
    const DbRows p =
        db_->rawQuery(QStringLiteral("SELECT id, estoque FROM produtos WHERE codigo_interno = ?"), {pre_ + codigo});
    ASSERT_EQ(p.size(), 1);
    const QString id = p.first().value("id").toString();
    EXPECT_DOUBLE_EQ(p.first().value("estoque").toDouble(), quantidade);
    const DbRows s = db_->rawQuery(
        QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = ? AND armazem_id = ?"),
        {id, armazem_});
    ASSERT_EQ(s.size(), 1);
    EXPECT_DOUBLE_EQ(s.first().value("quantidade").toDouble(), quantidade);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ? AND tipo = "
                                    "'ENTRADA' AND origem_tipo = 'MANUAL'"),
                     {id}),
              1);
    // a manual movement recomputes the total from the balances and keeps the imported stock (inside the
    // act its screen opens)
    {
      const EscopoDeOperacao ajuste =
          EscopoDeOperacao::concedido({QStringLiteral("STOCK_MANUAL_ADJUST")}, QStringLiteral("movimentar estoque"));
      // Taking out 1 leaves 9 of the 10 and 3.5 of the 4.5. An imported total with no matching
      // balance would not survive the recomputation.
      EstoqueRepository(db_, fila_)
          .registrarMovimentacaoManual(id, TipoMovimentacaoEstoque::SAIDA, 1, QStringLiteral("Uso"), loja_);
    }
    EXPECT_DOUBLE_EQ(db_->rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {id})
                         .first()
                         .value("estoque")
                         .toDouble(),
                     quantidade - 1);
  }
}

// The engine name becomes the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Motores, ImportacaoProdutosEngineTest,
                         ::testing::Values(MotorImportacao{"sqlite", DatabaseType::sqlite},
                                           MotorImportacao{"postgresql", DatabaseType::postgresql},
                                           MotorImportacao{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
