// A row corrected and then deleted before the next push reaches the other terminals as it ended:
// its last values and version with the deletion mark, not its older values with the mark alone.
// Likewise a row made and deleted before it ever left, and an edit made offline. Customers,
// payables and products; the first terminal on the engine under test, the second a local file,
// through the central server's stand-in.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "banco_do_programa.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/cliente_model.h"
#include "models/conta_pagar_model.h"
#include "models/produto_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/produto_repository.h"
#include "scratch_databases.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorExclusao {
  std::string nome;
  DatabaseType tipo;
};
// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct; without it a failing parameter would be printed as raw bytes.
void PrintTo(const MotorExclusao& m, std::ostream* os) { *os << m.nome; }

// Callers keep the result in a named local, declared before the repository call, so the act is
// still open while the writer runs.
EscopoDeOperacao atoDaExclusao(const char* codigo) {
  return EscopoDeOperacao::concedido({QString::fromLatin1(codigo)});
}

// One register: made, corrected (the column `campo` to `corrigido`) and deleted by its writers.
struct RegistroExcluido {
  // Put into the SQL text as it is, since a table name can't be bound; only literals from the list
  // below belong here.
  const char* tabela;
  const char* campo;
  std::function<void(TerminalNaCentral&, const QString& id)> criar;
  std::function<void(TerminalNaCentral&, const QString& id, const QVariant& corrigido)> corrigir;
  std::function<void(TerminalNaCentral&, const QString& id)> excluir;
  // A QVariant because the corrected column is a text in one register and cents in the others. It
  // must differ from the value `criar` writes, or the test could not tell a corrected row from a
  // stale one.
  QVariant corrigido;
};

// The steps use ASSERT_EQ, which compiles only in functions returning void, hence the void
// signatures. Each expects exactly 1 row touched, so a writer that silently matched nothing is
// reported at its own step and not only at the final comparison.
QList<RegistroExcluido> registrosExcluidos(const QString& pre) {
  return {
      {"clientes", "nome",
       [](TerminalNaCentral& t, const QString& id) {
         ClienteModel c;
         c.id = c.syncId = id;
         c.nome = QStringLiteral("Dona Rosa");
         const auto ato = atoDaExclusao("CUSTOMER_MANAGE");
         ClienteRepository(t.db, *t.fila).insert(c);
       },
       [](TerminalNaCentral& t, const QString& id, const QVariant& v) {
         // The model is filled from the stored row, so the update changes the name and carries the
         // other columns as they stand. The row must exist: first() has no value to give on an
         // empty result.
         ClienteModel c = ClienteModel::fromMap(t.db->rawQuery("SELECT * FROM clientes WHERE id = ?", {id}).first());
         c.nome = v.toString();
         const auto ato = atoDaExclusao("CUSTOMER_MANAGE");
         ASSERT_EQ(ClienteRepository(t.db, *t.fila).update(c), 1);
       },
       [](TerminalNaCentral& t, const QString& id) {
         const auto ato = atoDaExclusao("CUSTOMER_MANAGE");
         ASSERT_EQ(ClienteRepository(t.db, *t.fila).deleteSoft(id), 1);
       },
       QStringLiteral("D0")},
      {"contas_pagar", "valor_centavos",
       [](TerminalNaCentral& t, const QString& id) {
         ContaPagarModel c;
         c.id = id;
         c.descricao = QStringLiteral("Frete");
         c.valorCentavos = 10000;
         c.dataEmissao = QDateTime::currentDateTimeUtc().addDays(-5);
         c.dataVencimento = QDateTime::currentDateTimeUtc().addDays(5);
         // Payables use a different code for each step (create, edit, cancel), where customers and
         // products use one for all three.
         const auto ato = atoDaExclusao("FINANCIAL_CREATE");
         ContaPagarRepository(t.db, *t.fila).insert(c);
       },
       [](TerminalNaCentral& t, const QString& id, const QVariant& v) {
         ContaPagarModel c =
             ContaPagarModel::fromMap(t.db->rawQuery("SELECT * FROM contas_pagar WHERE id = ?", {id}).first());
         c.valorCentavos = v.toLongLong();
         const auto ato = atoDaExclusao("FINANCIAL_EDIT_MANUAL");
         ASSERT_EQ(ContaPagarRepository(t.db, *t.fila).update(c), 1);
       },
       [](TerminalNaCentral& t, const QString& id) {
         const auto ato = atoDaExclusao("FINANCIAL_MANUAL_CANCEL");
         // Despite its name this is also a soft deletion: the test reads the row afterwards and
         // expects `deletado_em` filled.
         ASSERT_EQ(ContaPagarRepository(t.db, *t.fila).remove(id), 1);
       },
       QVariant(qint64(12345))},
      {"produtos", "preco_venda_centavos",
       [pre](TerminalNaCentral& t, const QString& id) {
         // The code joins the 6 characters of `pre` to the last 10 of the id. The tail is used
         // because v7 ids begin with a timestamp, so ids made in the same moment share their first
         // characters. `pre` is captured by copy, as the lambda outlives the call that built the
         // list.
         ProdutoModel p(pre + id.right(10), QStringLiteral("Café 500 g"), 700, 1200, id, id);
         p.unidade = QStringLiteral("UN");
         const auto ato = atoDaExclusao("PRODUCT_MANAGE");
         ProdutoRepository(t.db, *t.fila).insert(p);
       },
       [](TerminalNaCentral& t, const QString& id, const QVariant& v) {
         ProdutoModel p = ProdutoModel::fromMap(t.db->rawQuery("SELECT * FROM produtos WHERE id = ?", {id}).first());
         p.precoVendaCentavos = v.toLongLong();
         const auto ato = atoDaExclusao("PRODUCT_MANAGE");
         ASSERT_EQ(ProdutoRepository(t.db, *t.fila).update(p), 1);
       },
       [](TerminalNaCentral& t, const QString& id) {
         const auto ato = atoDaExclusao("PRODUCT_MANAGE");
         ASSERT_EQ(ProdutoRepository(t.db, *t.fila).softDelete(id, QStringLiteral("Ana")), 1);
       },
       QVariant(qint64(1490))},
  };
}

class SyncExclusaoComUltimosValoresEngineTest : public ::testing::TestWithParam<MotorExclusao> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-exclusoes");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    // Armed only once both terminals have started, and checked in TearDown while their databases
    // are still open.
    guardaA_.armar(a_.db);
    guardaB_.armar(b_.db);
  }
  // gtest also runs this after a fatal failure in SetUp, when `servidor_` may still be null;
  // resetting it then does nothing. The guards come first because they need the open databases,
  // and the terminals close before the server they talk to.
  void TearDown() override {
    guardaA_.verificar();
    guardaB_.verificar();
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }
  // One round takes a's changes to b, as a pushes before b pulls. What b pushes reaches a only in
  // the next round, because a has already pulled by then.
  void ciclo() {
    for (TerminalNaCentral* t : {&a_, &b_}) {
      ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(*t, relogio_));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(*t, *servidor_, relogio_));
    }
  }

  // Declared first so that it is destroyed last: the directory holding the database files is
  // removed after the members that use them are gone.
  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  // Must stay above `breaker_`, which is built from it; members are initialised in the order they
  // are declared.
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_;
  GuardaDoTeste guardaA_, guardaB_;
};

TEST_P(SyncExclusaoComUltimosValoresEngineTest, ARowCorrectedOrMadeThenDeletedArrivesAsItEnded) {
  const QString pre = UuidUtil::v4().left(6);
  for (const RegistroExcluido& r : registrosExcluidos(pre)) {
    SCOPED_TRACE(r.tabela);
    // corrected then deleted before the push; made, corrected and deleted before it ever left;
    // corrected and deleted while the first correction's push was under way (left once, then
    // corrected again offline)
    const QString corrigidoDepois = UuidUtil::v7();
    const QString feitoEApagado = UuidUtil::v7();
    const QString corrigidoOffline = UuidUtil::v7();
    r.criar(a_, corrigidoDepois);
    r.criar(a_, corrigidoOffline);
    // b now holds both rows with their first values, such as a payable of 10000. A deletion
    // arriving as a mark alone would leave that figure there.
    ASSERT_NO_FATAL_FAILURE(ciclo());
    r.corrigir(a_, corrigidoDepois, r.corrigido);
    r.excluir(a_, corrigidoDepois);
    // b has never seen this row, so the deleted state is the first it can receive, and it must
    // still store it.
    r.criar(a_, feitoEApagado);
    r.corrigir(a_, feitoEApagado, r.corrigido);
    r.excluir(a_, feitoEApagado);
    r.corrigir(a_, corrigidoOffline, r.corrigido);
    // Only a pushes here, so the server gets this correction while b still holds the first value.
    // The deletion below then leaves as a separate change.
    ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(a_, relogio_));
    r.excluir(a_, corrigidoOffline);
    ASSERT_NO_FATAL_FAILURE(ciclo());
    // The second round also brings a whatever b pushed in the first, so both have settled before
    // they are compared.
    ASSERT_NO_FATAL_FAILURE(ciclo());

    for (const QString& id : {corrigidoDepois, feitoEApagado, corrigidoOffline}) {
      SCOPED_TRACE(id.toStdString());
      const QString sql = QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(QLatin1String(r.tabela));
      const DbRows emA = a_.db->rawQuery(sql, {id});
      const DbRows emB = b_.db->rawQuery(sql, {id});
      ASSERT_EQ(emA.size(), 1);
      // A soft deletion keeps the row, so no row here means the change never arrived or removed it
      // outright.
      ASSERT_EQ(emB.size(), 1) << b_.sync->logs().join('\n').toStdString();
      EXPECT_FALSE(emA.first().value("deletado_em").toString().isEmpty());
      EXPECT_FALSE(emB.first().value("deletado_em").toString().isEmpty());
      // Compared as text because engines may return different numeric types: 12345 reads the same
      // from each.
      EXPECT_EQ(emA.first().value(r.campo).toString(), r.corrigido.toString());
      EXPECT_EQ(emB.first().value(r.campo).toString(), r.corrigido.toString());
      // Compared with a's version and not a fixed number: b must take over the version it
      // receives, without counting its own write as another.
      EXPECT_EQ(emB.first().value("version").toLongLong(), emA.first().value("version").toLongLong());
    }
  }
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores. It applies to terminal a; b is a SQLite file in all three runs.
INSTANTIATE_TEST_SUITE_P(Motores, SyncExclusaoComUltimosValoresEngineTest,
                         ::testing::Values(MotorExclusao{"sqlite", DatabaseType::sqlite},
                                           MotorExclusao{"postgresql", DatabaseType::postgresql},
                                           MotorExclusao{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
