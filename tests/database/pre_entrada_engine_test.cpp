// The final entry of a supplier's note on every engine, on databases the program itself built:
// stock through the stock writer, costs and payables in one transaction, all of it undone when
// a step fails (on PostgreSQL a failed statement aborts the transaction), and never twice.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/nfe_entrada_xml.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "custo_por_comando.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "scratch_databases.h"
#include "services/compras/entrada_mercadoria_service.h"
#include "services/compras/pre_entrada_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"
#include "support/test_env.h"
#include "support/usuario_do_teste.h"

namespace {

// One engine of the run; nome also serves as the suffix of the test's name, so it has to be unique
// and limited to letters, digits or underscores.
struct MotorEntrada {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by the argument's namespace and prints the engine's name in a failure;
// without it the parameter would appear as a dump of bytes.
void PrintTo(const MotorEntrada& m, std::ostream* os) { *os << m.nome; }

class PreEntradaEngineTest : public ::testing::TestWithParam<MotorEntrada> {
 protected:
  // Armed as the last step of SetUp and verified first in TearDown, so it watches the writes of
  // the test's body and not the rows SetUp prepares. Writes a test makes by hand go through
  // semVigiar.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Preferences go to the temporary directory before the database is opened, so a run neither
    // reads nor changes those of the user's account.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // The rows below are written directly, under an operation scope that ends with SetUp; the
    // test's own writes then depend on the acts and permissions set up here.
    const auto preparo = preparoDoTeste();
    // Every id of the test begins with this random prefix of eight characters and a dash, which
    // keeps its rows apart from those of other tests on a shared server. nota() derives its issuer
    // from it as well.
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    loja_ = pre_ + QStringLiteral("loja");
    armazem_ = pre_ + QStringLiteral("arm");
    // The branch's row is written in the local file alone; on the servers only the warehouse row
    // below mentions loja_.
    if (GetParam().tipo == DatabaseType::sqlite)
      db_->insert("filiais", {{"id", loja_},
                              {"empresa_id", "empresa-principal"},
                              {"nome", "Loja " + pre_},
                              {"criado_em", "2026-12-01T08:00:00.000Z"}});
    db_->insert("armazens", {{"id", armazem_},
                             {"empresa_id", "empresa-principal"},
                             {"filial_id", loja_},
                             {"codigo", "ARM001"},
                             {"nome", "Principal"},
                             {"tipo", "PRINCIPAL"},
                             {"is_padrao", 1},
                             {"ativo", 1},
                             {"criado_em", "2026-12-01T08:00:00.000Z"}});
    // The product starts with a stock of 0, so the stock a test reads later is exactly what its
    // own entries brought in.
    produto_ = pre_ + QStringLiteral("prod");
    QVariantMap p{{"id", produto_},
                  {"codigo_interno", produto_.right(12)},
                  {"descricao", "Produto " + produto_},
                  {"preco_venda_centavos", 1000},
                  {"estoque", 0.0},
                  {"criado_em", "2026-12-01T08:00:00.000Z"},
                  {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
    textosObrigatoriosDoProduto(p);
    db_->insert("produtos", p);
    // The user and the branch of the session. The same id, u-compras, is given as importer by the
    // tests and is stored just below with the two permissions an entry asks for.
    AuditContext::setUsuario(std::nullopt, loja_, QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"));
    // the buyer as the entry's writer reads them at the action
    gravarUsuarioDoTeste(UsuarioModel(QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"),
                                      pre_ + QStringLiteral("caio"), {}, QStringLiteral("Compras"), false),
                         {QStringLiteral("ENTRY_CONFIRM"), QStringLiteral("ENTRY_CREATE")}, db_);
    // the acts the screens open around the order's, the receipt's and the count's writers
    atos_.emplace(QStringList{QStringLiteral("PURCHASE_ORDER_CREATE"), QStringLiteral("PURCHASE_RECEIVE"),
                              QStringLiteral("ENTRY_CREATE")});
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // Optional so that the acts can open inside SetUp, once the user is stored, and close in
  // TearDown at a chosen moment instead of with the fixture.
  std::optional<AtoDosTerminais> atos_;
  // The guard is verified while the database is still open and the acts still stand. The acts and
  // the audit context go next, then the connection, and the files go last, when dir_ is destroyed.
  // db_ may be null if SetUp stopped early.
  void TearDown() override {
    guarda_.verificar();
    atos_.reset();
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  // a note of this test alone: its issuer's CNPJ from the random prefix
  NfeEntradaXml::Nota nota() const {
    // The issuer's CNPJ comes from the digits of the prefix, filled with zeros to 12 and closed by
    // its two check digits: "3f9a01c7-" gives 390170000000 and then the digits. Within a test each
    // call gives the same issuer, so notes are told apart by the number, the series or a CNPJ set
    // afterwards.
    QString base;
    for (QChar c : pre_.toUpper())
      if (c.isDigit()) base += c;
    base = (base + QStringLiteral("000000000000")).left(12);
    NfeEntradaXml::Nota n;
    n.cnpjEmitente = base + DocumentNormalizer::cnpjCheckDigits(base);
    n.total = QStringLiteral("10.00");
    // One line of 2 at 5.00, which is the note's total of 10.00. A test that changes the quantity
    // or a price has to keep the line's total and the note's total in step.
    NfeEntradaXml::Item i;
    i.codigo = pre_ + QStringLiteral("cod");
    i.quantidade = QStringLiteral("2");
    i.valorUnitario = QStringLiteral("5.00");
    i.valorTotal = QStringLiteral("10.00");
    n.itens = {i};
    // Three instalments with neither due date nor value: the entry has to divide the 10.00 among
    // them. The third field is the value, which another test fills in for one of them.
    n.duplicatas = {{QStringLiteral("1"), QString(), QString()},
                    {QStringLiteral("2"), QString(), QString()},
                    {QStringLiteral("3"), QString(), QString()}};
    return n;
  }
  // Gives the first column of the first row, or 0 when there is no row, so a check for 0 also
  // accepts a row that does not exist.
  double real(const QString& sql, const QVariantList& args) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? 0.0 : r.first().first().toDouble();
  }
  // No row or a null gives -1 rather than 0, so a query that returned nothing cannot pass for a
  // count of zero.
  qint64 contar(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }
  // what the receipt screen saves on `d`: the order's line received under the note typed there
  bool receberPelaTela(const std::shared_ptr<Database>& d, OutboxDeTeste& o, const PedidoCompraModel& pedido,
                       const QString& linha, const std::optional<QString>& numero, const std::optional<QString>& chave,
                       double quantidade) const {
    // The receipt already has its id when constructed, and the line is tied to it through that id
    // before anything is saved.
    PedidoCompraRecebimentoModel r;
    r.pedidoId = pedido.id;
    r.numeroNotaFiscal = numero;
    // An empty key is left out instead of being stored as an empty text; a template that has no
    // key relies on this.
    if (chave && !chave->isEmpty()) r.chaveAcessoNfe = chave;
    PedidoCompraRecebimentoItemModel i;
    i.recebimentoId = r.id;
    i.pedidoItemId = linha;
    i.produtoId = produto_;
    i.quantidadeRecebida = quantidade;
    // The act is opened inside the helper because it has to be held by the thread that receives,
    // and the helper is called from the threads of two terminals. It lasts until the return.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
    return PedidoCompraRecebimentoRepository(d, o).registrarRecebimento({i}, pedido, r);
  }
  // the note's final entry on `d` into the test's warehouse, a file without signature confirmed by the user
  bool entrarPelaNota(const std::shared_ptr<Database>& d, OutboxDeTeste& o, const QString& preEntrada) const {
    // The option on goods beyond the order is left at its default, so where the delivery may
    // already be in stock the service throws its question and the caller sees the code. Nothing is
    // caught here.
    OpcoesEntradaDefinitiva op;
    op.armazemId = armazem_;
    op.confirmadaSemSefaz = true;
    return PreEntradaService(d, o).finalizarEntradaDireta(preEntrada, op);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // The outbox of the test's own thread, with a hook that can make a step fail. The bodies that
  // run on two terminals at once build one of their own instead of sharing this one.
  OutboxDeTeste fila_;
  QString pre_, loja_, armazem_, produto_;
};

// The same entry is tried three times: once with a failure injected in the payables, which has to
// leave no trace; once for real, where stock, balance, ledger, cost and payables have to agree;
// and once more, which has to be refused.
TEST_P(PreEntradaEngineTest, PostingIsOneTransactionThatAFailedStepUndoesAndThatRunsOnce) {
  PreEntradaService servico(db_, fila_);
  // No supplier was registered before: the import itself ties the note to one, and the payables
  // need it, hence the assertion that follows.
  PreEntradaModel pre = servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nota()));
  ASSERT_TRUE(pre.fornecedorId);
  ProdutoModel p;
  p.id = produto_;
  p.codigoInterno = produto_.right(12);
  p.descricao = QStringLiteral("Produto ") + produto_;
  // The 12 is the units in each unit of the note: the note's 2 boxes become 24 in stock, the
  // figure expected from here on.
  servico.vincularProdutoExistente(pre.itens.first(), pre, p, 12);
  // Read again because the link was written to the database and the copy in hand predates it. With
  // its single item linked the note stands ready, awaiting the goods.
  pre = *PreEntradaRepository(db_, fila_).obterPorIdComItens(pre.id);
  ASSERT_EQ(pre.status, StatusPreEntrada::aguardandoMercadoria);

  OpcoesEntradaDefinitiva o;
  o.armazemId = armazem_;
  o.confirmadaSemSefaz = true;  // a file without signature, entered as confirmed by the user
  // The note's text on its payables is the one tie these tests use to find them, so it has to
  // match the service's wording to the letter.
  const QString obs = QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')');
  // the payables step fails: nothing of the entry stays
  fila_.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
    if (e.entity == QLatin1String("contas_pagar")) throw AppException(QStringLiteral("falha injetada"));
  };
  EXPECT_THROW(servico.finalizarEntradaDireta(pre.id, o), AppException);
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id = ?"), {pre.id}), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ?"), {obs}), 0);
  // A balance row left at zero would do no harm, so the check looks for a quantity other than 0
  // and not for the row itself.
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM armazem_estoque_saldos WHERE produto_id = ? AND quantidade <> 0"),
             {produto_}),
      0);
  // The status is read back too: had it stayed changed, the retry below would be refused as
  // already made.
  EXPECT_EQ(PreEntradaRepository(db_, fila_).obterPorIdComItens(pre.id)->status,
            StatusPreEntrada::aguardandoMercadoria);

  // With the hook removed the very same pre-entry goes through, which shows that the failed
  // attempt left nothing that blocks it.
  fila_.aoEnfileirar = nullptr;
  ASSERT_TRUE(servico.finalizarEntradaDireta(pre.id, o));
  // balance, total and ledger agree: 2 boxes of 12
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), 24);
  EXPECT_DOUBLE_EQ(
      real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = ? AND armazem_id = ?"),
           {produto_, armazem_}),
      24);
  EXPECT_DOUBLE_EQ(
      real(QStringLiteral("SELECT SUM(quantidade) FROM movimentacoes_estoque WHERE origem_id = ?"), {pre.id}), 24);
  // The note's 1000 cents over 24 units are 41.67 each, stored as 42: the unit cost is rounded,
  // not cut.
  EXPECT_EQ(contar(QStringLiteral("SELECT preco_custo_centavos FROM produtos WHERE id = ?"), {produto_}),
            42);  // 1000/24
  // 1000 cents in three parts are 333 each with 1 left over, which goes to the last. The order by
  // document number is what makes the position of the 334 meaningful.
  QList<qint64> parcelas;
  for (const DbRow& r : db_->rawQuery(
           QStringLiteral("SELECT valor_centavos FROM contas_pagar WHERE observacao = ? ORDER BY documento_numero"),
           {obs}))
    parcelas << r.value("valor_centavos").toLongLong();
  EXPECT_EQ(parcelas, (QList<qint64>{333, 333, 334}));

  // Caught by hand rather than with EXPECT_THROW, since the wording shown to the user is part of
  // what is checked.
  try {
    servico.finalizarEntradaDireta(pre.id, o);
    ADD_FAILURE() << "a second posting went through";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Esta entrada de mercadoria já foi finalizada no estoque."));
  }
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), 24);
}

// The duplicates without a value share what the valued ones leave of the note; a set of
// instalments that does not add up to the note is refused with nothing of the entry written.
TEST_P(PreEntradaEngineTest, InstalmentsAddUpToTheNoteOrTheEntryIsRefused) {
  PreEntradaService servico(db_, fila_);
  NfeEntradaXml::Nota n = nota();
  // One duplicate says 4.00 and two say nothing, so of the 10.00 there are 6.00 left for the two.
  n.duplicatas = {{QStringLiteral("1"), QString(), QStringLiteral("4.00")},
                  {QStringLiteral("2"), QString(), QString()},
                  {QStringLiteral("3"), QString(), QString()}};
  PreEntradaModel pre = servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(n));
  ProdutoModel p;
  p.id = produto_;
  p.codigoInterno = produto_.right(12);
  p.descricao = QStringLiteral("Produto ") + produto_;
  servico.vincularProdutoExistente(pre.itens.first(), pre, p, 12);
  pre = *PreEntradaRepository(db_, fila_).obterPorIdComItens(pre.id);
  const QString obs = QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')');

  OpcoesEntradaDefinitiva o;
  o.armazemId = armazem_;
  o.confirmadaSemSefaz = true;  // a file without signature, entered as confirmed by the user
  // Builds an instalment of the given value, due in 30 days and marked with the note's text so
  // that the count further down would find it if it were written. The document number is made from
  // the value, so a set should not repeat one.
  const auto parcela = [&](qint64 valor) {
    ContaPagarModel c;
    c.id = UuidUtil::v7();
    c.descricao = QStringLiteral("Parcela");
    c.documentoNumero = pre_ + QString::number(valor);
    c.valorCentavos = valor;
    c.dataEmissao = QDateTime::currentDateTime();
    c.dataVencimento = QDateTime::currentDateTime().addDays(30);
    c.observacao = obs;
    c.criadoEm = QDateTime::currentDateTime();
    return c;
  };
  // above the note (the old division: 400 + 333 + 334), then below it
  for (const QList<qint64>& valores : {QList<qint64>{400, 333, 334}, QList<qint64>{400, 300}}) {
    // The list is emptied on each round; otherwise the second set would be added to the first and
    // the sum of 700 would never be tried.
    o.parcelasPersonalizadas.clear();
    for (qint64 v : valores) o.parcelasPersonalizadas << parcela(v);
    // The sets add up to 1067 and 700 against a note of 1000, one above and one below, and both
    // have to meet the same refusal before stock or payables are touched.
    try {
      servico.finalizarEntradaDireta(pre.id, o);
      ADD_FAILURE() << "instalments that do not add up to the note were written";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("A soma das parcelas"))) << e.mensagem().toStdString();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ?"), {obs}), 0);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), 0);
  }
  // the note's own duplicates: 400 as given, the other two share the 600 left
  o.parcelasPersonalizadas.clear();
  // With no instalments of the user's the service falls back on the note's own. That the entry
  // succeeds now also shows that the two refusals left the pre-entry as it was.
  ASSERT_TRUE(servico.finalizarEntradaDireta(pre.id, o));
  QList<qint64> parcelas;
  for (const DbRow& r : db_->rawQuery(
           QStringLiteral("SELECT valor_centavos FROM contas_pagar WHERE observacao = ? ORDER BY documento_numero"),
           {obs}))
    parcelas << r.value("valor_centavos").toLongLong();
  EXPECT_EQ(parcelas, (QList<qint64>{400, 300, 300}));
}

// Two terminals post the same supplier note at the same moment, for ten notes: each enters stock
// once (one ledger row, one balance change) with its payables once; the second terminal is told
// the entry was already made and writes nothing.
TEST_P(PreEntradaEngineTest, TwoTerminalsPostingOneNoteEnterItOnce) {
  // A second connection to the same database, or to the same file on SQLite, standing for another
  // terminal. It is closed at the end of the test, before TearDown closes the first.
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  ProdutoModel p;
  p.id = produto_;
  p.codigoInterno = produto_.right(12);
  p.descricao = QStringLiteral("Produto ") + produto_;
  int dobradas = 0;
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("nota " + std::to_string(n));
    NfeEntradaXml::Nota nf = nota();
    // The issuer stays the same, so the number (7100 to 7109) is what gives each round a key of
    // its own.
    nf.numero = QString::number(7100 + n);
    PreEntradaModel pre = servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                                    QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    servico.vincularProdutoExistente(pre.itens.first(), pre, p, 12);
    const QString obs = QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')');
    // Both threads add to the two lists, so each addition is made under this lock; they are read
    // without it once emDoisTerminais has returned.
    std::mutex m;
    QStringList aceitas, recusas;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int) {
      // Each thread has an outbox of its own, as fila_ belongs to the test's thread.
      OutboxDeTeste o;
      OpcoesEntradaDefinitiva op;
      op.armazemId = armazem_;
      op.confirmadaSemSefaz = true;  // a file without signature, entered as confirmed by the user
      try {
        // A plain false would land among the refusals as "entrada", which the comparison with the
        // exact message then exposes.
        const bool ok = PreEntradaService(d, o).finalizarEntradaDireta(pre.id, op);
        std::lock_guard lock(m);
        (ok ? aceitas : recusas) << QStringLiteral("entrada");
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
    // One acceptance and exactly one refusal with the known message: a deadlock or a lock timeout
    // reported in other words would fail here, even if stock came out right.
    EXPECT_EQ(aceitas.size(), 1);
    EXPECT_EQ(recusas, QStringList{QStringLiteral("Esta entrada de mercadoria já foi finalizada no estoque.")});
    const qint64 linhas =
        contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id = ?"), {pre.id});
    // The note has one item, so one entry is one ledger row; two rows would mean that both
    // terminals went through.
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ? AND deletado_em IS NULL"), {obs}),
        3);
    if (linhas != 1) ++dobradas;
    // balance, total and ledger agree: 2 boxes of 12 a note
    const double esperado = 24.0 * (n + 1);
    // The product is the same in all rounds, so the figures add up: 24 after the first note, 48
    // after the second, 240 after the tenth.
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), esperado);
    EXPECT_DOUBLE_EQ(
        real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = ? AND armazem_id = ?"),
             {produto_, armazem_}),
        esperado);
    EXPECT_DOUBLE_EQ(
        real(QStringLiteral("SELECT SUM(quantidade) FROM movimentacoes_estoque WHERE produto_id = ?"), {produto_}),
        esperado);
  }
  EXPECT_EQ(dobradas, 0);
  outro->close();
}

// Two pre-entries of one note (imported on two terminals before either synchronised) posted at
// the same moment, for ten notes: the note enters stock once; the second is told it already did
// and keeps its status, with nothing of it written.
TEST_P(PreEntradaEngineTest, TwoPreEntriesOfOneKeyPostedAtOnceEnterItOnce) {
  // the local file keys its pre-entries by the note's key: a second one cannot be stored there
  if (GetParam().tipo == DatabaseType::sqlite) GTEST_SKIP() << "chave_nfe é única no arquivo local";
  // the servers hold that key too now: this is a server from before it, which may hold both
  const bool pg = GetParam().tipo == DatabaseType::postgresql;
  // The unique index stands in the way of the situation under test: with it in place the second
  // pre-entry of a pair could not be inserted.
  const QString indice = QStringLiteral("uq_pre_entradas_chave_nfe");
  // Whether the index exists is asked before it is dropped, each engine through its own catalogue,
  // so the restoration recreates it only where it was there.
  const bool tinhaChave =
      contar(pg ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?")
                : QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                 "AND TABLE_NAME = 'pre_entradas' AND INDEX_NAME = ?"),
             {indice}) > 0;
  {
    const auto preparo = preparoDoTeste();
    // MariaDB drops an index by naming its table, PostgreSQL by the index alone. IF EXISTS lets
    // the test run on a database that does not have it.
    db_->execute(pg ? QStringLiteral("DROP INDEX IF EXISTS uq_pre_entradas_chave_nfe")
                    : QStringLiteral("DROP INDEX IF EXISTS uq_pre_entradas_chave_nfe ON pre_entradas"));
  }
  // the suite's later tests share this database and look notes up by that key: however this test
  // ends, the pre-entry of each pair that did not enter goes and the key comes back, or every
  // later look-up walks the table
  QList<QPair<QString, QString>> pares;
  // Runs its function when the test's scope ends, also after a failed ASSERT, which returns early.
  // An exception leaving a destructor would end the whole program, so it is caught and reported as
  // a failure of the test instead.
  struct AoSair {
    std::function<void()> f;
    ~AoSair() {
      try {
        f();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "chave da nota não reposta: " << e.what();
      }
    }
  } reporChave{[&] {
    if (!tinhaChave) return;
    // The clean-up deletes rows by hand with nothing queued for them, so it runs outside the
    // guard's watch.
    guarda_.semVigiar([&] {
      const auto preparo = preparoDoTeste();
      for (const auto& [a, b] : pares) {
        // One of each pair is kept: a if it entered, otherwise b. Two rows with one key would make
        // the creation of the unique index fail, whatever became of the entries.
        const bool aEntrou = contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas WHERE id = ? AND status IN "
                                                   "('ENTRADA_CONCLUIDA', 'PROCESSADA')"),
                                    {a}) > 0;
        const QString sobra = aEntrou ? b : a;
        // The items go before the pre-entry they belong to.
        db_->execute(QStringLiteral("DELETE FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {sobra});
        db_->execute(QStringLiteral("DELETE FROM pre_entradas WHERE id = ?"), {sobra});
      }
      // Comes after the loop because the index can be built only once no key is repeated.
      db_->execute(QStringLiteral("CREATE UNIQUE INDEX uq_pre_entradas_chave_nfe ON pre_entradas (chave_nfe)"));
    });
  }};
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  ProdutoModel p;
  p.id = produto_;
  p.codigoInterno = produto_.right(12);
  p.descricao = QStringLiteral("Produto ") + produto_;
  int dobradas = 0;
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("nota " + std::to_string(n));
    NfeEntradaXml::Nota nf = nota();
    nf.numero = QString::number(7300 + n);
    const PreEntradaModel primeira =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    servico.vincularProdutoExistente(primeira.itens.first(), primeira, p, 12);
    // the other terminal's pre-entry of the same note: the same rows under ids of its own
    const QString segunda = primeira.id + QStringLiteral("-b");
    // Noted before the second row is inserted, so the clean-up knows the pair even if the
    // insertion fails halfway.
    pares.append({primeira.id, segunda});
    // The whole row is copied as stored, whichever columns the engine's table has, and only the
    // identity is changed; sync_id is replaced where such a column exists, so the copy does not
    // share it with the original.
    DbRow linha = db_->rawQuery(QStringLiteral("SELECT * FROM pre_entradas WHERE id = ?"), {primeira.id}).first();
    linha.insert(QStringLiteral("id"), segunda);
    if (linha.contains(QStringLiteral("sync_id"))) linha.insert(QStringLiteral("sync_id"), segunda);
    {
      // as the synchronisation brings it
      const EscopoDeOperacao sincronia = EscopoDeOperacao::sistema(QStringLiteral("pré-entrada do outro terminal"));
      db_->insert(QStringLiteral("pre_entradas"), linha);
      for (DbRow item :
           db_->rawQuery(QStringLiteral("SELECT * FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {primeira.id})) {
        // The id is changed first because sync_id takes its value from it in the next step. The
        // row is a copy, so the original item is not touched.
        item.insert(QStringLiteral("id"), item.value(QStringLiteral("id")).toString() + QStringLiteral("-b"));
        if (item.contains(QStringLiteral("sync_id")))
          item.insert(QStringLiteral("sync_id"), item.value(QStringLiteral("id")));
        item.insert(QStringLiteral("pre_entrada_id"), segunda);
        db_->insert(QStringLiteral("pre_entrada_itens"), item);
      }
    }
    // Indexed by the terminal's number: each of the two threads enters the pre-entry of its own
    // terminal.
    const QString ids[] = {primeira.id, segunda};
    std::mutex m;
    QStringList aceitas, recusas;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      OpcoesEntradaDefinitiva op;
      op.armazemId = armazem_;
      op.confirmadaSemSefaz = true;  // a file without signature, entered as confirmed by the user
      try {
        const bool ok = PreEntradaService(d, o).finalizarEntradaDireta(ids[terminal], op);
        std::lock_guard lock(m);
        (ok ? aceitas : recusas) << ids[terminal];
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
    // The two pre-entries have different ids, so what stops the second has to be the note's key
    // and not the state of its own row.
    EXPECT_EQ(aceitas.size(), 1);
    EXPECT_EQ(recusas, QStringList{QStringLiteral("Esta entrada de mercadoria já foi finalizada no estoque.")});
    // Both ids are counted together: whichever won, the pair may leave a single ledger row.
    const qint64 linhas = contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id IN (?, ?)"),
                                 {ids[0], ids[1]});
    EXPECT_EQ(linhas, 1);
    if (linhas != 1) ++dobradas;
    // The loser keeps its earlier status, so one row of the two reads as entered. The clean-up
    // relies on the same statuses to choose which to keep.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas WHERE id IN (?, ?) AND status IN "
                                    "('ENTRADA_CONCLUIDA', 'PROCESSADA')"),
                     {ids[0], ids[1]}),
              1);
    // Both pre-entries carry the same key and so the same text on their payables; 6 here would
    // mean that the instalments were written twice.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ? AND deletado_em IS NULL"),
                     {QStringLiteral("Gerado via Entrada de NF-e (") + primeira.chaveNfe + QLatin1Char(')')}),
              3);
    const double esperado = 24.0 * (n + 1);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), esperado);
    EXPECT_DOUBLE_EQ(
        real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = ? AND armazem_id = ?"),
             {produto_, armazem_}),
        esperado);
  }
  EXPECT_EQ(dobradas, 0);
  outro->close();
}

// The same supplier invoice reaches stock by two paths at the same moment, ten notes each: the
// receipt of its key against a purchase order with the final entry of its imported XML, and two
// receipts of the key against two orders. One of the two enters the note; the other is refused
// in Portuguese with nothing of it written.
TEST_P(PreEntradaEngineTest, OneInvoiceKeyEntersStockOnceWhateverTwoPathsTakeItAtOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  ProdutoModel p;
  p.id = produto_;
  p.codigoInterno = produto_.right(12);
  p.descricao = QStringLiteral("Produto ") + produto_;
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_, pre_ + QStringLiteral("forn"));
  // Held by the test's own thread until the end, for the supplier and the orders written between
  // rounds. The receipts open an act of their own inside their threads.
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository(db_, fila_).insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  // Saves an order of 24 units at 42 cents (1008 in all) and gives it back as stored, together
  // with its line's id, which the receipt needs. The line has its id from its construction, before
  // the saving.
  const auto pedidoDe = [&](const QString& numero) {
    PedidoCompraModel pc;
    pc.numeroPedido = numero;
    pc.fornecedorId = f.id;
    pc.fornecedorNome = f.nomeExibicao();
    pc.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel i;
    i.produtoId = produto_;
    i.codigoProduto = produto_.right(12);
    i.descricaoProduto = p.descricao;
    i.quantidadePedida = 24;
    i.precoCustoUnitarioCentavos = 42;
    i.totalItemCentavos = 24 * 42;
    pedidos.salvarPedido(pc, {i});
    return std::make_pair(*pedidos.getPedidoPorId(pc.id), i.id);
  };
  // The receipt always says number 7500 while the key changes with the note: in this test the key
  // is what has to recognise it.
  const auto receber = [&](const std::shared_ptr<Database>& d, const std::pair<PedidoCompraModel, QString>& pc,
                           const QString& chave) {
    OutboxDeTeste o;
    PedidoCompraRecebimentoModel r;
    r.pedidoId = pc.first.id;
    r.numeroNotaFiscal = QStringLiteral("7500");
    r.chaveAcessoNfe = chave;
    PedidoCompraRecebimentoItemModel i;
    i.recebimentoId = r.id;
    i.pedidoItemId = pc.second;
    i.produtoId = produto_;
    i.quantidadeRecebida = 24;
    i.precoCustoAplicadoCentavos = 42;
    // the act the purchases' provider holds on the thread that receives
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
    return PedidoCompraRecebimentoRepository(d, o).registrarRecebimento({i}, pc.first, r);
  };
  const QString jaEntrou = QStringLiteral("Esta nota fiscal já deu entrada no estoque.");
  const QString jaFinalizada = QStringLiteral("Esta entrada de mercadoria já foi finalizada no estoque.");
  int dobradas = 0;
  double esperado = 0;
  // Even rounds set a receipt against the note's entry, odd rounds set two receipts against each
  // other, which makes ten of each.
  for (int n = 0; n < 20; ++n) {
    const bool comEntrada = n % 2 == 0;
    SCOPED_TRACE((comEntrada ? "recebimento e entrada, nota " : "dois recebimentos, nota ") + std::to_string(n));
    NfeEntradaXml::Nota nf = nota();
    nf.numero = QString::number(7500 + n);
    // Imported on the odd rounds too, where it is not entered: it supplies the key that both
    // receipts type.
    PreEntradaModel pe = servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                                   QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    servico.vincularProdutoExistente(pe.itens.first(), pe, p, 12);
    const auto pedidoA = pedidoDe(QStringLiteral("PC-%1-A").arg(n));
    const auto pedidoB = pedidoDe(QStringLiteral("PC-%1-B").arg(n));
    std::mutex m;
    QStringList aceitas, recusas;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      try {
        bool ok = false;
        // Terminal 0 receives by order A in every round; terminal 1 either enters the imported
        // note or receives the same key by order B.
        if (terminal == 0) {
          ok = receber(d, pedidoA, pe.chaveNfe);
        } else if (comEntrada) {
          OutboxDeTeste o;
          OpcoesEntradaDefinitiva op;
          op.armazemId = armazem_;
          op.confirmadaSemSefaz = true;  // a file without signature, entered as confirmed by the user
          ok = PreEntradaService(d, o).finalizarEntradaDireta(pe.id, op);
        } else {
          ok = receber(d, pedidoB, pe.chaveNfe);
        }
        std::lock_guard lock(m);
        (ok ? aceitas : recusas) << QString::number(terminal);
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
    EXPECT_EQ(aceitas.size(), 1) << recusas.join(QStringLiteral(" | ")).toStdString();
    // An ASSERT, since the next check reads the first refusal and an empty list has none.
    ASSERT_EQ(recusas.size(), 1);
    // Either path may be told that the note is in stock. The wording about a finished entry can
    // come only from the entry, so it is accepted only on the rounds that have one.
    EXPECT_TRUE(recusas.first() == jaEntrou || (comEntrada && recusas.first() == jaFinalizada))
        << recusas.first().toStdString();
    // one path's stock: 24 units whichever it was (2 boxes of 12, or 24 received)
    const qint64 movimentos = db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE "
                                                                "produto_id = ? AND quantidade > 0"),
                                                 {produto_})
                                  .value_or(-1);
    esperado += 24;
    if (movimentos != n + 1) ++dobradas;
    // Movements are counted for the product over all rounds, so after round n there have to be n +
    // 1, one for each note so far.
    EXPECT_EQ(movimentos, n + 1);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), esperado);
    // When the entry won an even round (terminal 1 accepted) there is no receipt with the key; in
    // the other cases the receipt that won is the one row. value(0) gives an empty text if nobody
    // was accepted.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE chave_acesso_nfe = ?"),
                     {pe.chaveNfe}),
              aceitas.value(0) == QLatin1String("1") && comEntrada ? 0 : 1);
    // The expected stock starts again from what is stored, so one bad round is reported once and
    // does not fail the rounds after it.
    esperado = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_});
  }
  EXPECT_EQ(dobradas, 0);
  outro->close();
}

// The same delivery received on one terminal by its invoice number (no key) while another enters
// the supplier's file that names the order: both judge the order on what it awaits as stored,
// under its row, so one enters it and the other is asked, never both.
TEST_P(PreEntradaEngineTest, ADeliveryReceivedByNumberAndEnteredFromItsFileAtOnceEntersOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_);
  // The supplier has the CNPJ of the note's issuer, which is how the import ties the note to the
  // supplier of the order.
  f.cnpjCpf = nota().cnpjEmitente;
  FornecedorRepository(db_, fila_).insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  double esperado = 0;
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("nota " + std::to_string(n));
    PedidoCompraModel pc;
    // The order's number carries the test's prefix, because the file names the order by this
    // number and another test's order must not answer to it.
    pc.numeroPedido = QStringLiteral("PC-%1-%2").arg(pre_).arg(n);
    pc.fornecedorId = f.id;
    pc.fornecedorNome = f.nomeExibicao();
    pc.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel linha;
    linha.produtoId = produto_;
    linha.codigoProduto = produto_.right(12);
    linha.descricaoProduto = QStringLiteral("Produto ") + produto_;
    linha.quantidadePedida = 24;
    linha.precoCustoUnitarioCentavos = 50;
    linha.totalItemCentavos = 24 * 50;
    pedidos.salvarPedido(pc, {linha});
    const PedidoCompraModel pedido = *pedidos.getPedidoPorId(pc.id);

    NfeEntradaXml::Nota nf = nota();
    nf.numero = QString::number(7600 + n);
    nf.total = QStringLiteral("12.00");
    // The item's code is the product's internal code, so the import links it by itself, and 24
    // units at 0.50 make the 12.00 of the order's line.
    nf.itens.first().codigo = produto_.right(12);
    nf.itens.first().quantidade = QStringLiteral("24");
    nf.itens.first().valorUnitario = QStringLiteral("0.50");
    nf.itens.first().valorTotal = QStringLiteral("12.00");
    // The file names the order, so the import can tie the note to it before the two terminals
    // start.
    nf.itens.first().xPed = pc.numeroPedido;
    const PreEntradaModel pe =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    // The case depends on these ties: without them the two paths would not be competing for the
    // same order line.
    ASSERT_EQ(pe.pedidoCompraId, pc.id);
    ASSERT_EQ(pe.itens.first().pedidoCompraItemId, linha.id);

    std::mutex m;
    QStringList aceitas, codigos;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        bool ok = false;
        // The receipt is given the number alone, with no key, so the two papers cannot be matched
        // by the key and the order's pending quantity has to decide.
        ok = terminal == 0 ? receberPelaTela(d, o, pedido, linha.id, nf.numero, std::nullopt, 24)
                           : entrarPelaNota(d, o, pe.id);
        std::lock_guard lock(m);
        if (ok) aceitas << QString::number(terminal);
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        // The code comes first in the text, so the checks below can compare its beginning while a
        // failure still shows the message.
        codigos << e.codigo() + QStringLiteral(": ") + e.mensagem();
      }
    });
    EXPECT_EQ(aceitas.size(), 1) << codigos.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(codigos.size(), 1);
    // Which code appears depends on who was second: the receipt may find nothing pending or the
    // note already in stock, and the entry may ask about goods beyond the order.
    EXPECT_TRUE(codigos.first().startsWith(PedidoCompraRecebimentoRepository::kCodigoAlemDoPendente) ||
                codigos.first().startsWith(PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou) ||
                codigos.first().startsWith(PreEntradaService::kCodigoEntradaAlemDoPedido))
        << codigos.first().toStdString();
    esperado += 24;
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), esperado);
    // The order's line reads 24 received whichever terminal won, so the note's entry has to credit
    // the order just as the receipt does.
    EXPECT_DOUBLE_EQ(
        real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {linha.id}), 24);
    esperado = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_});
  }
  outro->close();
}

// One delivery is one receipt of the order's lines whichever paper records it first. The order's
// screen takes it by the invoice number the supplier printed; the supplier's file names the order
// or not. Each road is read after: stock, the order's lines and what is still on the way.
TEST_P(PreEntradaEngineTest, OneDeliveryEntersStockOnceWhicheverPaperRecordsItFirst) {
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_);
  f.cnpjCpf = nota().cnpjEmitente;
  FornecedorRepository(db_, fila_).insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  const auto pedidoDe = [&](double quantidade) {
    // Saves an order of the given quantity at 50 cents a unit and returns it with its line's id.
    // The number ends in random characters, so each case of the test has an order of its own.
    PedidoCompraModel pc;
    pc.numeroPedido = QStringLiteral("PC-%1-%2").arg(pre_, UuidUtil::v4().left(4));
    pc.fornecedorId = f.id;
    pc.fornecedorNome = f.nomeExibicao();
    pc.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel l;
    l.produtoId = produto_;
    l.codigoProduto = produto_.right(12);
    l.descricaoProduto = QStringLiteral("Produto ") + produto_;
    l.quantidadePedida = quantidade;
    l.precoCustoUnitarioCentavos = 50;
    l.totalItemCentavos = static_cast<qint64>(quantidade * 50);
    pedidos.salvarPedido(pc, {l});
    return std::make_pair(*pedidos.getPedidoPorId(pc.id), l.id);
  };
  // the order's screen: what it brings, under the number (and the key, when typed)
  const auto naTela = [&](const std::pair<PedidoCompraModel, QString>& pc, const QString& numero, double quantidade,
                          const QString& chave = QString()) -> QString {
    // The result is empty when the receipt went through, otherwise the refusal's code, or its
    // message where it has no code. The order is read again on each call, so the screen does not
    // work on an old copy.
    PedidoCompraRecebimentoModel r;
    r.pedidoId = pc.first.id;
    r.numeroNotaFiscal = numero;
    if (!chave.isEmpty()) r.chaveAcessoNfe = chave;
    PedidoCompraRecebimentoItemModel i;
    i.recebimentoId = r.id;
    i.pedidoItemId = pc.second;
    i.produtoId = produto_;
    i.quantidadeRecebida = quantidade;
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
    try {
      PedidoCompraRecebimentoRepository(db_, fila_).registrarRecebimento({i}, *pedidos.getPedidoPorId(pc.first.id), r);
    } catch (const AppException& e) {
      return e.codigo().isEmpty() ? e.mensagem() : e.codigo();
    }
    return {};
  };
  // the supplier's file, linked at the import by the supplier's code; `pedido` names the order
  const auto importar = [&](const QString& numero, double quantidade, const QString& pedido = QString()) {
    // Ten units give "10", 0.50 and "5.00": the line and the note always agree. The code is the
    // product's internal one, so no linking by hand is needed; the order is named only when one is
    // passed.
    NfeEntradaXml::Nota nf = nota();
    nf.numero = numero;
    nf.itens.first().codigo = produto_.right(12);
    nf.itens.first().quantidade = QString::number(quantidade);
    nf.itens.first().valorUnitario = QStringLiteral("0.50");
    nf.itens.first().valorTotal = QString::number(quantidade * 0.5, 'f', 2);
    nf.total = nf.itens.first().valorTotal;
    if (!pedido.isEmpty()) nf.itens.first().xPed = pedido;
    return servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                     QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
  };
  const auto entrar = [&](const PreEntradaModel& pe, OpcoesEntradaDefinitiva::AlemDoPedido alem =
                                                         OpcoesEntradaDefinitiva::AlemDoPedido::perguntar) -> QString {
    // By default the entry asks when the delivery may already be in stock, and the question comes
    // back as a code. The second call of a case answers it by passing the option.
    OpcoesEntradaDefinitiva op;
    op.armazemId = armazem_;
    op.confirmadaSemSefaz = true;
    op.alemDoPedido = alem;
    try {
      PreEntradaService(db_, fila_).finalizarEntradaDireta(pe.id, op);
    } catch (const AppException& e) {
      return e.codigo().isEmpty() ? e.mensagem() : e.codigo();
    }
    return {};
  };
  const auto estoque = [&] { return real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}); };
  const auto recebido = [&](const std::pair<PedidoCompraModel, QString>& pc) {
    return real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {pc.second});
  };
  // A product with nothing on the way is missing from the map, which reads as 0.
  const auto aCaminho = [&] { return pedidos.getMapaQtdEmTransito().value(produto_, 0.0); };

  {
    SCOPED_TRACE("a tela, depois a nota sem o pedido");
    const double antes = estoque();
    const auto pc = pedidoDe(10);
    // The screen types 7101 and the file says 007101: the leading zeros must not make them two
    // notes.
    ASSERT_EQ(naTela(pc, QStringLiteral("7101"), 10), QString());
    const PreEntradaModel pe = importar(QStringLiteral("007101"), 10);
    EXPECT_EQ(entrar(pe), PreEntradaService::kCodigoEntradaAlemDoPedido);
    // Told that it is the same delivery, the entry completes without adding stock: both figures
    // stay at the screen's 10.
    EXPECT_EQ(entrar(pe, OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
    EXPECT_DOUBLE_EQ(recebido(pc), 10);
  }
  {
    SCOPED_TRACE("a nota sem o pedido, depois a tela");
    const double antes = estoque();
    const auto pc = pedidoDe(6);
    // Six on the way also shows that the previous case left nothing pending for this product.
    EXPECT_DOUBLE_EQ(aCaminho(), 6);
    const PreEntradaModel pe = importar(QStringLiteral("7102"), 6);
    EXPECT_EQ(entrar(pe), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 6);
    // the order's lines took the note's goods: nothing more on the way
    EXPECT_DOUBLE_EQ(recebido(pc), 6);
    EXPECT_DOUBLE_EQ(aCaminho(), 0);
    // The file named no order, yet its goods completed the supplier's open one, which therefore
    // reads as received.
    EXPECT_EQ(pedidos.getPedidoPorId(pc.first.id)->status, StatusPedidoCompra::kRecebido);
    EXPECT_EQ(naTela(pc, QStringLiteral("7102"), 6, QString()), PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou);
    EXPECT_DOUBLE_EQ(estoque(), antes + 6);
  }
  {
    SCOPED_TRACE("a nota que cita o pedido traz parte, depois a tela, depois outra entrega");
    const double antes = estoque();
    const auto pc = pedidoDe(10);
    const PreEntradaModel pe = importar(QStringLiteral("7103"), 4, pc.first.numeroPedido);
    EXPECT_EQ(entrar(pe), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 4);
    // Six of the 10 are still pending, so the quantity alone would let this receipt pass; it is
    // refused because number 7103 is already in stock.
    EXPECT_EQ(naTela(pc, QStringLiteral("7103"), 4), PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou);
    EXPECT_DOUBLE_EQ(estoque(), antes + 4);
    EXPECT_DOUBLE_EQ(recebido(pc), 4);
    // the rest, a delivery of its own under another number, still enters
    EXPECT_EQ(naTela(pc, QStringLiteral("7203"), 6), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
    EXPECT_DOUBLE_EQ(recebido(pc), 10);
    EXPECT_DOUBLE_EQ(aCaminho(), 0);
  }
  {
    SCOPED_TRACE("a tela com a chave, depois a nota");
    const double antes = estoque();
    const auto pc = pedidoDe(5);
    // Imported first because the screen needs the note's key, but entered only after the receipt.
    const PreEntradaModel pe = importar(QStringLiteral("7104"), 5);
    ASSERT_EQ(naTela(pc, QStringLiteral("7104"), 5, pe.chaveNfe), QString());
    // Any refusal will do here, with a code or without one; what matters is that the entry does
    // not go through and stock keeps the 5.
    EXPECT_FALSE(entrar(pe).isEmpty());
    EXPECT_DOUBLE_EQ(estoque(), antes + 5);
    EXPECT_DOUBLE_EQ(recebido(pc), 5);
  }
  {
    SCOPED_TRACE("uma nota sem pedido que nenhum pedido aguarda");
    const double antes = estoque();
    // The orders of the cases above are all complete by now, so no question is raised and the note
    // simply enters its 3.
    const PreEntradaModel pe = importar(QStringLiteral("7105"), 3);
    EXPECT_EQ(entrar(pe), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 3);
  }
}

// A delivery is known by its issuer, series and number, however the order's screen spelled the
// number: a DANFE's dots, a prefix, zeros, the series after a dash all meet the note's XML, on
// whichever of the issuer's orders (or twin suppliers) took it; another series, another issuer's
// number stay deliveries of their own. Stock, the orders' lines and what is on the way are read after.
TEST_P(PreEntradaEngineTest, ADeliveryIsKnownByItsIssuerSeriesAndNumberHoweverTheScreenTypedIt) {
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository fornecedores(db_, fila_);
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_);
  f.cnpjCpf = nota().cnpjEmitente;
  fornecedores.insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  using Pedido = std::pair<PedidoCompraModel, QString>;
  // The supplier is a parameter because the orders here are also placed with another issuer.
  const auto pedidoDe = [&](const FornecedorModel& de, double quantidade) {
    PedidoCompraModel pc;
    pc.numeroPedido = QStringLiteral("PC-%1-%2").arg(pre_, UuidUtil::v4().left(4));
    pc.fornecedorId = de.id;
    pc.fornecedorNome = de.nomeExibicao();
    pc.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel l;
    l.produtoId = produto_;
    l.codigoProduto = produto_.right(12);
    l.descricaoProduto = QStringLiteral("Produto ") + produto_;
    l.quantidadePedida = quantidade;
    l.precoCustoUnitarioCentavos = 50;
    l.totalItemCentavos = static_cast<qint64>(quantidade * 50);
    pedidos.salvarPedido(pc, {l});
    return Pedido(*pedidos.getPedidoPorId(pc.id), l.id);
  };
  // the order's screen; `alem`: the user said the supplier sent more than the order awaits
  QString mensagem;
  // The refusal's code is returned and its text is left in mensagem, emptied on each call so that
  // a check cannot read an earlier one.
  const auto naTela = [&](const Pedido& pc, const QString& numero, double quantidade, bool alem = false) -> QString {
    PedidoCompraRecebimentoModel r;
    r.pedidoId = pc.first.id;
    r.numeroNotaFiscal = numero;
    PedidoCompraRecebimentoItemModel i;
    i.recebimentoId = r.id;
    i.pedidoItemId = pc.second;
    i.produtoId = produto_;
    i.quantidadeRecebida = quantidade;
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
    mensagem.clear();
    try {
      PedidoCompraRecebimentoRepository(db_, fila_)
          .registrarRecebimento({i}, *pedidos.getPedidoPorId(pc.first.id), r, std::nullopt, alem);
    } catch (const AppException& e) {
      mensagem = e.mensagem();
      return e.codigo().isEmpty() ? e.mensagem() : e.codigo();
    }
    return {};
  };
  // The series can be chosen, and with it two different notes of one issuer may share a number.
  // The duplicates are removed, as this test does not look at instalments.
  const auto importar = [&](const QString& numero, double quantidade, const QString& pedido = QString(),
                            const QString& serie = QStringLiteral("1")) {
    NfeEntradaXml::Nota nf = nota();
    nf.numero = numero;
    nf.serie = serie;
    nf.itens.first().codigo = produto_.right(12);
    nf.itens.first().quantidade = QString::number(quantidade);
    nf.itens.first().valorUnitario = QStringLiteral("0.50");
    nf.itens.first().valorTotal = QString::number(quantidade * 0.5, 'f', 2);
    nf.total = nf.itens.first().valorTotal;
    nf.duplicatas.clear();
    if (!pedido.isEmpty()) nf.itens.first().xPed = pedido;
    return servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                     QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
  };
  const auto entrar = [&](const QString& preEntradaId,
                          OpcoesEntradaDefinitiva::AlemDoPedido alem =
                              OpcoesEntradaDefinitiva::AlemDoPedido::perguntar) -> QString {
    // Works as naTela does: empty on success, the code otherwise, with the text in mensagem. It
    // builds a new service each time, so nothing is carried over from the previous try.
    OpcoesEntradaDefinitiva op;
    op.armazemId = armazem_;
    op.confirmadaSemSefaz = true;
    op.alemDoPedido = alem;
    mensagem.clear();
    try {
      PreEntradaService(db_, fila_).finalizarEntradaDireta(preEntradaId, op);
    } catch (const AppException& e) {
      mensagem = e.mensagem();
      return e.codigo().isEmpty() ? e.mensagem() : e.codigo();
    }
    return {};
  };
  const auto estoque = [&] { return real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}); };
  const auto recebido = [&](const Pedido& pc) {
    return real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {pc.second});
  };
  const auto aCaminho = [&] { return pedidos.getMapaQtdEmTransito().value(produto_, 0.0); };
  const auto mesma = OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;

  // the number as typed at the screen, %1 the note's number
  const char* const grafias[] = {"000.00%1", "%1", "NF %1", "Nº %1", "%1-1", "000%1"};
  // The dotted template needs the number split: 9001 becomes 000.00 + 9 + . + 001, which is
  // 000.009.001. This holds for four-digit numbers, the only ones passed here. The text is read as
  // UTF-8 because of the º.
  const auto grafado = [](const char* g, int numero) {
    QString n = QString::number(numero);
    if (QString::fromUtf8(g).startsWith(QLatin1String("000.00")))
      return QStringLiteral("000.00%1.%2").arg(n.left(1), n.mid(1));
    return QString::fromUtf8(g).arg(n);
  };
  // Raised before each use and shared by the two loops (9001 to 9006, then 9007 to 9012), so no
  // note repeats a number taken by an earlier one.
  int numero = 9000;
  for (const char* g : grafias) {
    ++numero;
    const QString digitado = grafado(g, numero);
    SCOPED_TRACE("a tela com " + digitado.toStdString() + ", depois a nota sem o pedido");
    const double antes = estoque();
    const Pedido pc = pedidoDe(f, 10);
    ASSERT_EQ(naTela(pc, digitado, 10), QString());
    const PreEntradaModel pe = importar(QString::number(numero), 10);
    EXPECT_EQ(entrar(pe.id), PreEntradaService::kCodigoEntradaAlemDoPedido);
    // The question has to name the order that took the goods, since that is what lets the user
    // recognise the delivery.
    EXPECT_TRUE(mensagem.contains(pc.first.numeroPedido)) << mensagem.toStdString();
    EXPECT_EQ(entrar(pe.id, mesma), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
    EXPECT_DOUBLE_EQ(recebido(pc), 10);
    EXPECT_DOUBLE_EQ(aCaminho(), 0);
  }
  for (const char* g : grafias) {
    ++numero;
    const QString digitado = grafado(g, numero);
    SCOPED_TRACE("a nota sem o pedido, depois a tela com " + digitado.toStdString());
    const double antes = estoque();
    const Pedido pc = pedidoDe(f, 10);
    // Now the note goes first. It names no order but fills the supplier's open one, and each
    // spelling at the screen has to be recognised as that same note.
    const PreEntradaModel pe = importar(QString::number(numero), 10);
    EXPECT_EQ(entrar(pe.id), QString());
    // even told the supplier sent more, the same note does not enter again
    EXPECT_EQ(naTela(pc, digitado, 10, true), PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou);
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
    EXPECT_DOUBLE_EQ(recebido(pc), 10);
  }
  {
    SCOPED_TRACE("a tela recebe um pedido; a nota cita outro pedido aberto");
    const double antes = estoque();
    const Pedido primeiro = pedidoDe(f, 10);
    const Pedido segundo = pedidoDe(f, 10);
    ASSERT_EQ(naTela(primeiro, QStringLiteral("7301"), 10), QString());
    const PreEntradaModel pe = importar(QStringLiteral("7301"), 10, segundo.first.numeroPedido);
    // The order the note names still awaits its 10, so looking at that order alone would let the
    // goods in a second time; the other order's receipt has to be found.
    EXPECT_EQ(entrar(pe.id), PreEntradaService::kCodigoEntradaAlemDoPedido);
    EXPECT_TRUE(mensagem.contains(primeiro.first.numeroPedido)) << mensagem.toStdString();
    EXPECT_EQ(entrar(pe.id, mesma), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
    EXPECT_DOUBLE_EQ(recebido(primeiro), 10);
    EXPECT_DOUBLE_EQ(recebido(segundo), 0);
    // These 10 are those of the second order, which nobody delivered.
    EXPECT_DOUBLE_EQ(aCaminho(), 10);
    // Cancelled so that its pending 10 do not add to what is on the way, or attract a note without
    // an order, in the cases that follow.
    pedidos.atualizarStatus(segundo.first.id, StatusPedidoCompra::kEnviado, StatusPedidoCompra::kCancelado,
                            QStringLiteral("fim do caso"));
  }
  {
    SCOPED_TRACE("a nota de série 1 traz parte; o resto na série 2 do mesmo número, pela tela");
    const double antes = estoque();
    const Pedido pc = pedidoDe(f, 10);
    EXPECT_EQ(entrar(importar(QStringLiteral("7401"), 4, pc.first.numeroPedido).id), QString());
    // the screen that says no series is asked for it, nothing written
    EXPECT_EQ(naTela(pc, QStringLiteral("7401"), 6), PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou);
    EXPECT_TRUE(mensagem.contains(QStringLiteral("série"))) << mensagem.toStdString();
    EXPECT_DOUBLE_EQ(recebido(pc), 4);
    EXPECT_EQ(naTela(pc, QStringLiteral("7401-1"), 6), PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou);
    EXPECT_EQ(naTela(pc, QStringLiteral("7401-2"), 6), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
    EXPECT_DOUBLE_EQ(recebido(pc), 10);
    EXPECT_DOUBLE_EQ(aCaminho(), 0);
  }
  {
    SCOPED_TRACE("a tela na série 2; depois a nota de série 1 do mesmo número traz o resto");
    const double antes = estoque();
    const Pedido pc = pedidoDe(f, 10);
    ASSERT_EQ(naTela(pc, QStringLiteral("7501-2"), 6), QString());
    // The screen took 6 under series 2, so the note of series 1 with the same number is not the
    // same delivery and enters its 4 with no question.
    EXPECT_EQ(entrar(importar(QStringLiteral("7501"), 4, pc.first.numeroPedido).id), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
    EXPECT_DOUBLE_EQ(recebido(pc), 10);
  }
  {
    SCOPED_TRACE("a nota lançada por um fornecedor gêmeo (mesmo CNPJ, outro cadastro)");
    const double antes = estoque();
    const Pedido pc = pedidoDe(f, 10);
    ASSERT_EQ(naTela(pc, QStringLiteral("7601"), 10), QString());
    FornecedorModel gemeo(QStringLiteral("Distribuidora de novo ") + pre_);
    gemeo.cnpjCpf = f.cnpjCpf;
    fornecedores.insert(gemeo);
    const PreEntradaModel pe = importar(QStringLiteral("7601"), 10);
    // The import may have chosen either registration, so the note is moved to the twin by hand;
    // the assertion after it makes sure the order and the note are of different registrations.
    servico.vincularFornecedorExistente(gemeo, pe.id);
    ASSERT_EQ(PreEntradaRepository(db_, fila_).obterPorIdComItens(pe.id)->fornecedorId.value_or(QString()), gemeo.id);
    // Only the CNPJ is common to the two registrations, so the receipt has to be looked for by the
    // issuer and not by the supplier's id.
    EXPECT_EQ(entrar(pe.id), PreEntradaService::kCodigoEntradaAlemDoPedido);
    EXPECT_EQ(entrar(pe.id, mesma), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 10);
  }
  {
    SCOPED_TRACE("outro fornecedor, o mesmo número");
    const double antes = estoque();
    FornecedorModel outro(QStringLiteral("Atacado ") + pre_);
    outro.cnpjCpf = QStringLiteral("11222333000181");
    fornecedores.insert(outro);
    const Pedido pc = pedidoDe(outro, 5);
    // Number 9001 was used in the first loop by the other issuer. Here it has to enter at once,
    // since a number means nothing apart from who issued it.
    EXPECT_EQ(naTela(pc, QStringLiteral("9001"), 5), QString());
    EXPECT_DOUBLE_EQ(estoque(), antes + 5);
  }
  {
    SCOPED_TRACE("um fornecedor com pedido aberto não é excluído");
    const Pedido pc = pedidoDe(f, 3);
    // The refusal must also leave the row alone, which is why deletado_em is read back.
    EXPECT_THROW(fornecedores.deleteSoft(f.id), AppException);
    EXPECT_TRUE(db_->rawQuery(QStringLiteral("SELECT deletado_em FROM fornecedores WHERE id = ?"), {f.id})
                    .first()
                    .value(QStringLiteral("deletado_em"))
                    .isNull());
  }
}

// A note typed at the order's screen by its DANFE's labels ("Série 1 Nº 000.009.001") or by its
// key (in either field, in fours, its issuer's CNPJ alphanumeric) meets its XML whichever comes
// first and whichever of the issuer's registrations the order is of (a twin, one without CNPJ):
// stock once, the key stored in its one form.
TEST_P(PreEntradaEngineTest, ANoteTypedByItsLabelsOrItsKeyMeetsItsFileWhicheverComesFirst) {
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository fornecedores(db_, fila_);
  const QString cnpjNumerico = nota().cnpjEmitente;
  // The first two characters become letters and the other ten stay, so the base keeps its 12
  // characters and the check digits are worked out over the letters as well.
  QString raizAlfa = QStringLiteral("AB") + cnpjNumerico.mid(2, 10);
  const QString cnpjAlfa = raizAlfa + DocumentNormalizer::cnpjCheckDigits(raizAlfa);
  ASSERT_TRUE(DocumentNormalizer::isCanonicalCnpj(cnpjAlfa)) << cnpjAlfa.toStdString();
  // An empty CNPJ is not stored as an empty text: the supplier is registered without the document.
  const auto cadastrar = [&](const QString& nome, const QString& cnpj) {
    FornecedorModel f(nome + QLatin1Char(' ') + pre_);
    if (!cnpj.isEmpty()) f.cnpjCpf = cnpj;
    fornecedores.insert(f);
    return f;
  };
  const FornecedorModel comCnpj = cadastrar(QStringLiteral("Distribuidora"), cnpjNumerico);
  const FornecedorModel gemeo = cadastrar(QStringLiteral("Distribuidora de novo"), cnpjNumerico);
  const FornecedorModel alfa = cadastrar(QStringLiteral("Atacado Novo"), cnpjAlfa);
  PedidoCompraRepository pedidos(db_, fila_);
  using Pedido = std::pair<PedidoCompraModel, QString>;
  // Each order asks for 10 units at 50 cents, the same as the note of each round, so a single
  // delivery leaves nothing pending.
  const auto pedidoDe = [&](const FornecedorModel& de) {
    PedidoCompraModel pc;
    pc.numeroPedido = QStringLiteral("PC-%1-%2").arg(pre_, UuidUtil::v4().left(4));
    pc.fornecedorId = de.id;
    pc.fornecedorNome = de.nomeExibicao();
    pc.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel l;
    l.produtoId = produto_;
    l.codigoProduto = produto_.right(12);
    l.descricaoProduto = QStringLiteral("Produto ") + produto_;
    l.quantidadePedida = 10;
    l.precoCustoUnitarioCentavos = 50;
    l.totalItemCentavos = 500;
    pedidos.salvarPedido(pc, {l});
    return Pedido(*pedidos.getPedidoPorId(pc.id), l.id);
  };
  QString mensagem;
  // The number is passed even when empty, as in the spelling that types the key in its own field
  // and nothing else.
  const auto naTela = [&](const Pedido& pc, const QString& numero, const QString& chave) -> QString {
    PedidoCompraRecebimentoModel r;
    r.pedidoId = pc.first.id;
    r.numeroNotaFiscal = numero;
    if (!chave.isEmpty()) r.chaveAcessoNfe = chave;
    PedidoCompraRecebimentoItemModel i;
    i.recebimentoId = r.id;
    i.pedidoItemId = pc.second;
    i.produtoId = produto_;
    i.quantidadeRecebida = 10;
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
    mensagem.clear();
    try {
      PedidoCompraRecebimentoRepository(db_, fila_).registrarRecebimento({i}, *pedidos.getPedidoPorId(pc.first.id), r);
    } catch (const AppException& e) {
      mensagem = e.mensagem();
      return e.codigo().isEmpty() ? e.mensagem() : e.codigo();
    }
    return {};
  };
  // Plays the user to the end: if the entry asks about the order, it is tried again as the same
  // delivery. An empty result means that it went through, with or without the question; any other
  // refusal comes back as its message.
  const auto entrar = [&](const QString& preEntradaId) -> QString {
    OpcoesEntradaDefinitiva op;
    op.armazemId = armazem_;
    op.confirmadaSemSefaz = true;
    mensagem.clear();
    try {
      PreEntradaService(db_, fila_).finalizarEntradaDireta(preEntradaId, op);
      return {};
    } catch (const AppException& e) {
      mensagem = e.mensagem();
      if (e.codigo() != PreEntradaService::kCodigoEntradaAlemDoPedido) return e.mensagem();
    }
    // asked, naming the order that took it: the user says it is that delivery
    op.alemDoPedido = OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;
    try {
      PreEntradaService(db_, fila_).finalizarEntradaDireta(preEntradaId, op);
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  };
  const auto estoque = [&] { return real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}); };
  const auto quatros = [](const QString& k) {
    QStringList g;
    // Cuts the 44 characters of a key into eleven groups of four.
    for (qsizetype i = 0; i < k.size(); i += 4) g << k.mid(i, 4);
    return g.join(QLatin1Char(' '));
  };

  // %1 the number as the DANFE prints it (000.009.101), %2 bare, %k the key
  struct Grafia {
    const char* nome;
    // Each template goes to the field of its name at the screen; an empty key leaves that field
    // out.
    QString numero, chave;  // templates
  };
  const Grafia grafias[] = {
      {"série antes", QStringLiteral("Série 1 Nº %1"), {}},
      {"série depois", QStringLiteral("Nº %1 Série 001"), {}},
      {"rótulos curtos", QStringLiteral("SÉRIE: 1 - NF-e %2"), {}},
      {"chave no número", QStringLiteral("%k"), {}},
      {"chave em quatros no número", QStringLiteral("%q"), {}},
      {"chave em quatros no campo", QStringLiteral("%2"), QStringLiteral("%q")},
      {"chave com pontos no campo", {}, QStringLiteral("%p")},
  };
  struct Emissor {
    const char* nome;
    FornecedorModel fornecedor;  // the order's
    QString cnpjDaNota;
    // Marks the supplier registered without a CNPJ: its orders cannot be matched by issuer and
    // number, so only the spellings that bring the key are tried with it.
    bool soPelaChave;  // a supplier the note's issuer cannot be told from but by the key
  };
  // registered without a document; its note's issuer is not registered yet (the import registers it)
  const FornecedorModel semCnpj = cadastrar(QStringLiteral("Fornecedor sem documento"), {});
  const QString raizNova = QStringLiteral("9") + cnpjNumerico.mid(1, 11);
  const QString cnpjSemCadastro = raizNova + DocumentNormalizer::cnpjCheckDigits(raizNova);
  const Emissor emissores[] = {
      {"com CNPJ", comCnpj, cnpjNumerico, false},
      {"gêmeo", gemeo, cnpjNumerico, false},
      {"CNPJ alfanumérico", alfa, cnpjAlfa, false},
      {"sem CNPJ", semCnpj, cnpjSemCadastro, true},
  };
  // Raised once a round and carried on into the second set of loops, so each round has a note of
  // its own.
  int numero = 9100;
  for (const Emissor& em : emissores)
    for (const Grafia& g : grafias)
      for (const bool telaPrimeiro : {true, false}) {
        // Tells whether the spelling brings the whole key, in either field. It decides which
        // rounds are skipped and where the stored key can be checked.
        const bool pelaChave =
            g.numero.contains(QStringLiteral("%k")) || g.numero.contains(QStringLiteral("%q")) || !g.chave.isEmpty();
        if (em.soPelaChave && !pelaChave) continue;
        ++numero;
        SCOPED_TRACE(std::string(em.nome) + " / " + g.nome +
                     (telaPrimeiro ? " / tela, depois a nota" : " / nota, depois a tela"));
        NfeEntradaXml::Nota nf = nota();
        nf.cnpjEmitente = em.cnpjDaNota;
        nf.numero = QString::number(numero);
        nf.itens.first().codigo = produto_.right(12);
        nf.itens.first().quantidade = QStringLiteral("10");
        nf.itens.first().valorUnitario = QStringLiteral("0.50");
        nf.itens.first().valorTotal = QStringLiteral("5.00");
        nf.total = QStringLiteral("5.00");
        nf.duplicatas.clear();
        // The key is worked out before the import, so that the screen can type it in the rounds
        // where the file arrives second.
        const QString chave = NfeEntradaXml::chavePara(nf.cnpjEmitente, nf.numero);
        // For 9101 this is 000009101, which the template then prints as 000.009.101.
        const QString n = QString::number(numero).rightJustified(9, QLatin1Char('0'));
        QStringList pontos;
        // Four groups of eleven characters, the dotted form of the key.
        for (qsizetype i = 0; i < 44; i += 11) pontos << chave.mid(i, 11);
        // Fills a template. The key goes in lower case, which shows with the alphanumeric CNPJ:
        // its letters have to be recognised and stored in the key's own form.
        const auto preenchido = [&](QString t) {
          return t
              .replace(QStringLiteral("%1"), n.left(3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6))
              .replace(QStringLiteral("%2"), QString::number(numero))
              .replace(QStringLiteral("%k"), chave.toLower())
              .replace(QStringLiteral("%q"), quatros(chave).toLower())
              .replace(QStringLiteral("%p"), pontos.join(QLatin1Char('.')));
        };
        const double antes = estoque();
        // The order is placed before either paper in each round, so it is open whichever of them
        // comes first.
        const Pedido pc = pedidoDe(em.fornecedor);
        const auto importar = [&] {
          return servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                           QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
        };
        if (telaPrimeiro) {
          // The receipt has to be accepted in every spelling; a number the screen could not read
          // would fail here rather than pass as a second delivery.
          ASSERT_EQ(naTela(pc, preenchido(g.numero), preenchido(g.chave)), QString());
          const PreEntradaModel pe = importar();
          // the entry is refused (the key already in stock) or asks naming the order
          const QString r = entrar(pe.id);
          if (!r.isEmpty())
            EXPECT_TRUE(r.contains(QStringLiteral("já")) || r.contains(pc.first.numeroPedido)) << r.toStdString();
        } else {
          const PreEntradaModel pe = importar();
          EXPECT_EQ(entrar(pe.id), QString());
          // Any refusal is accepted: depending on the spelling and the supplier it may come from
          // the key, the number or the order having nothing pending.
          EXPECT_NE(naTela(pc, preenchido(g.numero), preenchido(g.chave)), QString());
        }
        // The one figure common to all rounds: a delivery of 10 enters once, whichever paper came
        // first.
        EXPECT_DOUBLE_EQ(estoque(), antes + 10);
        if (telaPrimeiro && pelaChave)
          EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ? AND "
                                          "chave_acesso_nfe = ? AND numero_nota_fiscal = ?"),
                           {pc.first.id, chave, QString::number(numero)}),
                    1);
      }

  // the screen took the delivery on one order, the note names another of the issuer's: still one
  // delivery, in stock once, and the order the note named still awaits its goods
  for (const Emissor& em : emissores)
    for (const Grafia& g : grafias) {
      const bool pelaChave =
          g.numero.contains(QStringLiteral("%k")) || g.numero.contains(QStringLiteral("%q")) || !g.chave.isEmpty();
      if (em.soPelaChave) continue;  // the note's issuer has no order of its own to name
      ++numero;
      SCOPED_TRACE(std::string(em.nome) + " / " + g.nome + " / a nota cita outro pedido");
      // The same note as in the loops above, except that it will name an order other than the one
      // the screen receives.
      NfeEntradaXml::Nota nf = nota();
      nf.cnpjEmitente = em.cnpjDaNota;
      nf.numero = QString::number(numero);
      nf.itens.first().codigo = produto_.right(12);
      nf.itens.first().quantidade = QStringLiteral("10");
      nf.itens.first().valorUnitario = QStringLiteral("0.50");
      nf.itens.first().valorTotal = QStringLiteral("5.00");
      nf.total = QStringLiteral("5.00");
      nf.duplicatas.clear();
      const QString chave = NfeEntradaXml::chavePara(nf.cnpjEmitente, nf.numero);
      const QString n = QString::number(numero).rightJustified(9, QLatin1Char('0'));
      QStringList pontos;
      for (qsizetype i = 0; i < 44; i += 11) pontos << chave.mid(i, 11);
      const auto preenchido = [&](QString t) {
        return t.replace(QStringLiteral("%1"), n.left(3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6))
            .replace(QStringLiteral("%2"), QString::number(numero))
            .replace(QStringLiteral("%k"), chave.toLower())
            .replace(QStringLiteral("%q"), quatros(chave).toLower())
            .replace(QStringLiteral("%p"), pontos.join(QLatin1Char('.')));
      };
      const double antes = estoque();
      // Two equal open orders of one supplier: the screen takes the goods on the first, the file
      // names the second.
      const Pedido tomou = pedidoDe(em.fornecedor);
      const Pedido citado = pedidoDe(em.fornecedor);
      nf.itens.first().xPed = citado.first.numeroPedido;
      ASSERT_EQ(naTela(tomou, preenchido(g.numero), preenchido(g.chave)), QString());
      const PreEntradaModel pe =
          servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                    QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
      const QString r = entrar(pe.id);
      if (!r.isEmpty())
        EXPECT_TRUE(r.contains(QStringLiteral("já")) || r.contains(tomou.first.numeroPedido)) << r.toStdString();
      EXPECT_DOUBLE_EQ(estoque(), antes + 10);
      // The named order must not be credited: its goods did not come, and marking them received
      // would hide that it is still awaited.
      EXPECT_DOUBLE_EQ(
          real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {citado.second}), 0);
      if (pelaChave)
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ? AND "
                                        "chave_acesso_nfe = ?"),
                         {tomou.first.id, chave}),
                  1);
    }

  {
    SCOPED_TRACE("notas seguintes de verdade: o próximo número, outra série, o resto do pedido");
    const double antes = estoque();
    const Pedido pc = pedidoDe(comCnpj);
    // Spaces, labels and dots aside this is note 123 of series 2; the steps below change the
    // number, then repeat it, then change the series.
    ASSERT_EQ(naTela(pc, QStringLiteral("Série 2 Nº 000.123"), {}), QString());
    const Pedido outro = pedidoDe(comCnpj);
    EXPECT_EQ(naTela(outro, QStringLiteral("Série 2 Nº 000.124"), {}), QString()) << mensagem.toStdString();
    EXPECT_EQ(naTela(outro, QStringLiteral("Série 2 Nº 000.123"), {}),
              PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou);
    EXPECT_TRUE(mensagem.contains(pc.first.numeroPedido)) << mensagem.toStdString();
    // Series 3 makes it another note, so it is not refused as already entered. The order, however,
    // got its 10 with number 124, so the receipt goes beyond what is pending and that is the code
    // expected.
    EXPECT_EQ(naTela(outro, QStringLiteral("Série 3 Nº 000.123"), {}),
              PedidoCompraRecebimentoRepository::kCodigoAlemDoPendente);
    // Two deliveries of 10 were accepted, numbers 123 and 124; the two refusals added nothing.
    EXPECT_DOUBLE_EQ(estoque(), antes + 20);
  }
}

namespace {
// The work (virtual machine steps, which grow with the rows a statement visits) of each statement
// the connection ran while the trace was on, by its text.
QHash<QString, qint64> peTrabalho;
// Called by SQLite when a statement finishes; for this kind of event the third argument is the
// statement itself.
int peGuardarTrabalho(unsigned, void*, void* p, void*) {
  auto* st = static_cast<sqlite3_stmt*>(p);
  // The last argument sets the counter back to 0 after reading, so a prepared statement that runs
  // again adds only the work of its new run. The sums are kept by text, over all runs of the same
  // SQL.
  peTrabalho[QString::fromUtf8(sqlite3_sql(st))] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
  return 0;
}
}  // namespace

// A note's final entry costs its own work, not the shop's history: a note of 50 items beside 2,000
// and then 20,000 entered notes of 200 and 2,000 other suppliers (documents masked on some; one
// of ten also received by order, by its key or by its number alone), every statement of the entry visits as many rows
// (SQLite's counters; the servers' own, per statement, on a connection of their own to the same database), and each
// read of the history goes by an index.
TEST_P(PreEntradaEngineTest, ANotesEntryVisitsNoMoreRowsAsTheHistoryGrowsTenfold) {
  const DatabaseType tipo = GetParam().tipo;
  // The raw SQLite handle is needed for the trace. The check that follows makes sure the cast and
  // the engine agree, because the rest of the test branches on this pointer.
  auto* sqlite = dynamic_cast<SqliteDatabase*>(db_.get());
  ASSERT_EQ(sqlite != nullptr, tipo == DatabaseType::sqlite);
  // The measuring connection is held by its own type, for its counters, and also as a plain
  // connection under the proxy that the service uses. At most one of the two is set, and neither
  // on SQLite.
  std::shared_ptr<ConexaoMedida<PostgreSQLConnection>> medidaPg;
  std::shared_ptr<ConexaoMedida<MySqlConnection>> medidaMy;
  std::shared_ptr<Database> medido = db_;
  if (tipo != DatabaseType::sqlite) {
    const DatabaseConfiguration c = ScratchDatabases::migrated(tipo);
    std::shared_ptr<DatabaseConnection> conexao;
    if (tipo == DatabaseType::postgresql)
      conexao = medidaPg = std::make_shared<ConexaoMedida<PostgreSQLConnection>>();
    else
      conexao = medidaMy = std::make_shared<ConexaoMedida<MySqlConnection>>();
    conexao->open(c);
    medido = std::make_shared<ServerDatabaseProxy>(conexao, c.describe());
  }
  // For the servers only: on SQLite both pointers are null, so callers have to leave before
  // reaching it, as estatisticas does.
  const auto direto = [&](const QString& sql) {
    if (medidaPg) return medidaPg->direto(sql);
    return medidaMy->direto(sql);
  };
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_);
  f.cnpjCpf = nota().cnpjEmitente;
  FornecedorRepository(db_, fila_).insert(f);
  // Kept outside historico so that the second call continues the numbering: its suppliers get new
  // ids and CNPJs instead of colliding with those of the first.
  int feitos = 0, fornecedores = 0;
  // the others' history: each supplier with its notes entered, one of ten also received by order
  const auto historico = [&](int notas, int deFornecedores) {
    guarda_.semVigiar([&] {
      // One transaction for the whole load, which spares a commit for each of the thousands of
      // rows.
      db_->transaction([&](DatabaseTransaction& tx) {
        for (int k = 0; k < deFornecedores; ++k, ++fornecedores) {
          // Supplier 0 gets the base 000000000100, the next one 000000000101, each closed by its
          // check digits, so every supplier of the history has a CNPJ of its own.
          const QString base = QStringLiteral("%1").arg(fornecedores + 100, 12, 10, QLatin1Char('0'));
          const QString cnpj = base + DocumentNormalizer::cnpjCheckDigits(base);
          const QString fid = pre_ + QStringLiteral("h-f%1").arg(fornecedores);
          tx.insert("fornecedores", {{"id", fid},
                                     {"razao_social", "Fornecedor " + fid},
                                     {"cnpj_cpf", k % 2 ? DocumentFormatter::formatCnpj(cnpj) : cnpj},
                                     {"criado_em", "2026-01-01T00:00:00.000Z"},
                                     {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
          const QString pid = fid + QStringLiteral("-pc");
          tx.insert("pedidos_compra", {{"id", pid},
                                       {"numero_pedido", pid},
                                       {"fornecedor_id", fid},
                                       {"status", "RECEBIDO"},
                                       {"data_emissao", "2026-01-01T00:00:00.000Z"},
                                       {"criado_em", "2026-01-01T00:00:00.000Z"},
                                       {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
          // Both calls give 10 notes to a supplier (2000 over 200, 18000 over 1800): the shop
          // grows in suppliers and notes while each supplier keeps the same number.
          for (int n = 0; n < notas / deFornecedores; ++n, ++feitos) {
            const QString id = fid + QStringLiteral("-n%1").arg(n);
            const QString chave = NfeEntradaXml::chavePara(cnpj, QString::number(n + 1));
            tx.insert("pre_entradas", {{"id", id},
                                       {"empresa_id", "empresa-principal"},
                                       {"fornecedor_id", fid},
                                       {"fornecedor_cnpj_cpf", cnpj},
                                       {"chave_nfe", chave},
                                       {"numero_nfe", QString::number(n + 1)},
                                       {"data_emissao", "2026-01-01T00:00:00.000Z"},
                                       {"status", "ENTRADA_CONCLUIDA"},
                                       {"criado_em", "2026-01-01T00:00:00.000Z"},
                                       {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
            tx.insert("pre_entrada_itens", {{"id", id + QStringLiteral("-i")},
                                            {"pre_entrada_id", id},
                                            {"numero_item", 1},
                                            {"codigo_produto_fornecedor", "X"},
                                            {"descricao_xml", "Item"},
                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
            if (n % 10 == 0)
              tx.insert("pedido_compra_recebimentos", {{"id", id + QStringLiteral("-r")},
                                                       {"pedido_id", pid},
                                                       {"numero_nota_fiscal", QString::number(n + 1)},
                                                       {"chave_acesso_nfe", n % 20 ? QVariant() : QVariant(chave)},
                                                       {"data_recebimento", "2026-01-01T00:00:00.000Z"},
                                                       {"criado_em", "2026-01-01T00:00:00.000Z"}});
          }
        }
      });
    });
  };
  // the note's 50 items, each the supplier's code of a product of the shop
  constexpr int kItens = 50;
  // The first code is that of the fixture's product; the loop below registers the other 49 and
  // appends theirs.
  QStringList codigos{produto_.right(12)};
  guarda_.semVigiar([&] {
    for (int k = 1; k < kItens; ++k) {
      const QString id = produto_ + QStringLiteral("-%1").arg(k);
      codigos << pre_.left(8) + QStringLiteral("i%1").arg(k);
      QVariantMap p{{"id", id},
                    {"codigo_interno", codigos.last()},
                    {"descricao", "Produto " + id},
                    {"preco_venda_centavos", 1000},
                    {"estoque", 0.0},
                    {"criado_em", "2026-12-01T08:00:00.000Z"},
                    {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
      textosObrigatoriosDoProduto(p);
      db_->insert("produtos", p);
    }
  });
  int numero = 8800;
  QList<QPair<QString, QVariantList>>
      enviados;  // the server's statements of the last entry, with their first arguments
  const auto medir = [&] {
    // A note can be entered once, so each measurement imports a new one of the same size. The
    // import is done before the counters start and is not part of the figures.
    NfeEntradaXml::Nota nf = nota();
    nf.numero = QString::number(++numero);
    const NfeEntradaXml::Item modelo = nf.itens.first();
    nf.itens.clear();
    // Fifty lines equal but for the code; at 10.00 each they make the 500.00 set as the note's
    // total.
    for (const QString& codigo : codigos) {
      NfeEntradaXml::Item i = modelo;
      i.codigo = codigo;
      nf.itens << i;
    }
    nf.total = QStringLiteral("%1.00").arg(10 * kItens);
    nf.duplicatas.clear();
    const PreEntradaModel pe =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    OpcoesEntradaDefinitiva op;
    op.armazemId = armazem_;
    op.confirmadaSemSefaz = true;
    peTrabalho.clear();
    if (sqlite) {
      // The trace is on for the entry alone and is taken off right after it; otherwise the import
      // of the next measurement would be added to the same table.
      sqlite3_trace_v2(sqlite->handle(), SQLITE_TRACE_PROFILE, peGuardarTrabalho, nullptr);
      EXPECT_TRUE(PreEntradaService(medido, fila_).finalizarEntradaDireta(pe.id, op));
      sqlite3_trace_v2(sqlite->handle(), 0, nullptr, nullptr);
      return peTrabalho;
    }
    // What the connection counted before is dropped first, so the figures are of this entry only.
    if (medidaPg) medidaPg->esquecer(), medidaPg->medir(true);
    if (medidaMy) medidaMy->esquecer(), medidaMy->medir(true);
    EXPECT_TRUE(PreEntradaService(medido, fila_).finalizarEntradaDireta(pe.id, op));
    QHash<QString, qint64> lidas;
    // Emptied at each measurement, so the plans examined at the end are for the statements of the
    // last entry, the one beside the larger history.
    enviados.clear();
    const auto guardar = [&](const auto& comandos) {
      for (const auto& [sql, c] : comandos) {
        // Keyed by the text of the statement, as on SQLite, so the two measurements can be
        // compared statement by statement.
        lidas[QString::fromStdString(sql)] = c.linhas;
        enviados.append({QString::fromStdString(sql), c.args});
      }
    };
    if (medidaPg) {
      medidaPg->medir(false);
      guardar(medidaPg->porComando());
    } else {
      medidaMy->medir(false);
      guardar(medidaMy->porComando());
    }
    return lidas;
  };
  // the history's tables as the server's own upkeep leaves them once a tenth of a table changed:
  // their statistics taken again (a server plans a small table's look-up as a walk of its few pages)
  const auto estatisticas = [&] {
    if (sqlite) return;
    const QString tabelas = QStringLiteral(
        "fornecedores, pedidos_compra, pre_entradas, pre_entrada_itens, pedido_compra_recebimentos, produtos, "
        "produto_fornecedor, armazem_estoque_saldos");
    // The two servers spell the command differently over the same list of tables.
    direto((tipo == DatabaseType::postgresql ? QStringLiteral("ANALYZE ") : QStringLiteral("ANALYZE TABLE ")) +
           tabelas);
  };
  // The order matters: the smaller history, an entry whose figures are thrown away, fresh
  // statistics and then the first measurement; after that the larger history, statistics again and
  // the second.
  historico(2000, 200);
  (void)medir();  // the first entry prepares what every later one reuses
  estatisticas();
  const QHash<QString, qint64> antes = medir();
  historico(18000, 1800);
  estatisticas();
  // Confirms that the history really grew from 2,000 to 20,000 notes, without which equal figures
  // would prove nothing.
  ASSERT_EQ(feitos, 20000);
  const QHash<QString, qint64> depois = medir();
  if (!sqlite) {
    qint64 somaAntes = 0, somaDepois = 0;
    for (qint64 v : antes) somaAntes += v;
    for (qint64 v : depois) somaDepois += v;
    std::cout << "linhas lidas pela entrada de " << kItens << " itens: " << somaAntes << " ao lado de 2.000 notas, "
              << somaDepois << " ao lado de 20.000" << std::endl;
  }
  // A statement may double and still add 500 before it counts as growing: from 100 the limit is
  // 700, and one not seen in the first measurement may reach 500. A walk of the tenfold history
  // goes far beyond this.
  QStringList cresceram;
  for (auto it = depois.cbegin(); it != depois.cend(); ++it)
    if (it.value() > 2 * antes.value(it.key()) + 500)
      cresceram << QStringLiteral("%1 -> %2: %3").arg(antes.value(it.key())).arg(it.value()).arg(it.key());
  EXPECT_TRUE(cresceram.isEmpty()) << cresceram.join(QStringLiteral("\n")).toStdString();
  if (!sqlite) {
    // each statement the entry sent over the history, as the server plans it beside the larger one
    static const QRegularExpression daHistoria(
        QStringLiteral(R"((FROM|UPDATE|JOIN)\s+[`"]?(fornecedores|pre_entradas|pre_entrada_itens|pedidos_compra|)"
                       R"(pedido_compra_recebimentos)[`"]?(\s+(AS\s+)?([a-z_]\w*))?)"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern takes the word after a table as its alias, and in "FROM fornecedores WHERE" that
    // word is the keyword. These are the words that must not be taken for a name.
    static const QStringList naoApelidos{QStringLiteral("where"), QStringLiteral("inner"), QStringLiteral("left"),
                                         QStringLiteral("join"),  QStringLiteral("on"),    QStringLiteral("order"),
                                         QStringLiteral("set"),   QStringLiteral("group"), QStringLiteral("limit")};
    QStringList andam;
    for (const auto& [sql, args] : enviados) {
      // Statements that read or change existing rows are explained; the rest, the insertions among
      // them, are passed over.
      const QString inicio = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
      if (inicio != QLatin1String("SELECT") && inicio != QLatin1String("UPDATE") && inicio != QLatin1String("DELETE"))
        continue;
      QStringList tabelas, nomes;  // the history's tables and the names the plan gives them (a MariaDB alias)
      for (auto m = daHistoria.globalMatch(sql); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        // Group 2 is the table and group 5 the alias. Without an alias the plan shows the table's
        // own name.
        tabelas << t.captured(2).toLower();
        const QString apelido = t.captured(5).toLower();
        nomes << (apelido.isEmpty() || naoApelidos.contains(apelido) ? tabelas.last() : apelido);
      }
      if (tabelas.isEmpty()) continue;
      // The statement is explained with the arguments it was really sent with, since the planner
      // may choose by their values.
      const DbRows plano = medidaPg ? medidaPg->direto(QStringLiteral("EXPLAIN ") + sql, args).rows
                                    : medidaMy->direto(QStringLiteral("EXPLAIN ") + sql, args).rows;
      for (const DbRow& r : plano) {
        if (medidaPg) {
          // In PostgreSQL's text the table's name is followed by a space or ends the line; asking
          // for one of the two keeps a longer name with the same beginning from matching.
          const QString passo = r.value(QStringLiteral("QUERY PLAN")).toString();
          for (const QString& t : tabelas)
            if (passo.contains(QStringLiteral("Seq Scan on ") + t + QLatin1Char(' ')) ||
                passo.endsWith(QStringLiteral("Seq Scan on ") + t))
              andam << sql + QStringLiteral("\n  ") + passo;
        } else if (nomes.contains(r.value(QStringLiteral("table")).toString()) &&
                   r.value(QStringLiteral("type")).toString() == QLatin1String("ALL")) {
          // On MariaDB type ALL is a walk of the whole table, and the table's column holds the
          // alias, hence the comparison with nomes and not with tabelas.
          andam << sql + QStringLiteral("\n  type=ALL on ") + r.value(QStringLiteral("table")).toString();
        }
      }
    }
    EXPECT_TRUE(andam.isEmpty()) << andam.join(QLatin1Char('\n')).toStdString();
    // The measuring connection was opened by this test, so it is closed here; on SQLite medido is
    // db_ itself, which TearDown closes.
    medido->close();
    return;
  }
  // the history's reads, each by an index
  for (const char* sql : {"SELECT id, cnpj_cpf FROM fornecedores WHERE cnpj_cpf IN (?, ?) ORDER BY id",
                          "SELECT id FROM pre_entrada_itens WHERE pre_entrada_id = ?",
                          "SELECT id FROM pre_entradas WHERE status IN ('ENTRADA_CONCLUIDA', 'PROCESSADA') AND "
                          "fornecedor_cnpj_cpf IN (?, ?)",
                          "SELECT r.id FROM pedidos_compra p INNER JOIN pedido_compra_recebimentos r ON r.pedido_id = "
                          "p.id WHERE p.fornecedor_id IN (?)"}) {
    const QString texto = QString::fromLatin1(sql);
    QVariantList args;
    // One made-up argument for each question mark: only the plan is wanted, so the values need not
    // exist.
    for (qsizetype i = 0; i < texto.count(QLatin1Char('?')); ++i) args << QStringLiteral("x%1").arg(i);
    QStringList varridas;
    for (const DbRow& r : db_->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + texto, args)) {
      const QString passo = r.value(QStringLiteral("detail")).toString();
      // SQLite says SCAN for a walk of the table and SCAN ... USING for one that goes through an
      // index. Only the first kind is reported.
      if (passo.startsWith(QLatin1String("SCAN")) && !passo.contains(QLatin1String("USING"))) varridas << passo;
    }
    EXPECT_TRUE(varridas.isEmpty()) << sql << "\n" << varridas.join(QLatin1Char('\n')).toStdString();
  }
}

// The order's screen and the supplier's file of one delivery (the file naming no order) entered on
// two terminals at the same moment: the supplier's number is a key both take first, so one
// enters the goods and the other is refused or asked, never both.
TEST_P(PreEntradaEngineTest, TheScreenAndAnUnnamedNoteOfOneDeliveryAtOnceEnterItOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_);
  f.cnpjCpf = nota().cnpjEmitente;
  FornecedorRepository(db_, fila_).insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  double esperado = 0;
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("nota " + std::to_string(n));
    PedidoCompraModel pc;
    // Number and supplier are what can join the two papers in this test, since the file says
    // nothing about the order.
    pc.numeroPedido = QStringLiteral("PC-%1-%2").arg(pre_).arg(n);
    pc.fornecedorId = f.id;
    pc.fornecedorNome = f.nomeExibicao();
    pc.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel linha;
    linha.produtoId = produto_;
    linha.codigoProduto = produto_.right(12);
    linha.descricaoProduto = QStringLiteral("Produto ") + produto_;
    linha.quantidadePedida = 24;
    linha.precoCustoUnitarioCentavos = 50;
    linha.totalItemCentavos = 24 * 50;
    pedidos.salvarPedido(pc, {linha});
    // Read before the terminals start, so the screen works on a copy from before the other
    // terminal's entry, as it would in the shop.
    const PedidoCompraModel pedido = *pedidos.getPedidoPorId(pc.id);
    NfeEntradaXml::Nota nf = nota();
    nf.numero = QString::number(7700 + n);
    nf.total = QStringLiteral("12.00");
    nf.itens.first().codigo = produto_.right(12);
    nf.itens.first().quantidade = QStringLiteral("24");
    nf.itens.first().valorUnitario = QStringLiteral("0.50");
    nf.itens.first().valorTotal = QStringLiteral("12.00");
    const PreEntradaModel pe =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    // The import must not have found an order; otherwise the case would be the one where the file
    // names it, which is tested apart.
    ASSERT_FALSE(pe.pedidoCompraId);

    std::mutex m;
    QStringList aceitas, codigos;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        bool ok = false;
        // The screen types the number without the key, so the key cannot be what makes the two
        // meet.
        ok = terminal == 0 ? receberPelaTela(d, o, pedido, linha.id, nf.numero, std::nullopt, 24)
                           : entrarPelaNota(d, o, pe.id);
        std::lock_guard lock(m);
        if (ok) aceitas << QString::number(terminal);
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        codigos << e.codigo() + QStringLiteral(": ") + e.mensagem();
      }
    });
    EXPECT_EQ(aceitas.size(), 1) << codigos.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(codigos.size(), 1);
    // A receipt beaten by the entry has to be told that the note is in stock, and an entry beaten
    // by the receipt has to ask; nothing else is accepted, not even the refusal for going beyond
    // the pending quantity.
    EXPECT_TRUE(codigos.first().startsWith(PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou) ||
                codigos.first().startsWith(PreEntradaService::kCodigoEntradaAlemDoPedido))
        << codigos.first().toStdString();
    esperado += 24;
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), esperado);
    // The line reads 24 even when the note won, so an entry that names no order still has to
    // credit the supplier's open one.
    EXPECT_DOUBLE_EQ(
        real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {linha.id}), 24);
    esperado = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_});
  }
  outro->close();
}

// The order's screen and the supplier's file of one delivery released together, the screen's note
// typed as the DANFE prints it ("Série 1 Nº 000.009.101") or by its key in either field (a supplier
// without a CNPJ, an alphanumeric one), the file naming the order or not: the goods enter once and
// the note's payables at most once, however the entry's question is answered after.
TEST_P(PreEntradaEngineTest, TheScreenTypingTheDanfeAndTheNotesEntryReleasedTogetherEnterItOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository fornecedores(db_, fila_);
  const QString cnpjNumerico = nota().cnpjEmitente;
  const QString raizAlfa = QStringLiteral("AB") + cnpjNumerico.mid(2, 10);
  const QString cnpjAlfa = raizAlfa + DocumentNormalizer::cnpjCheckDigits(raizAlfa);
  const QString raizNova = QStringLiteral("9") + cnpjNumerico.mid(1, 11);
  const QString cnpjSemCadastro = raizNova + DocumentNormalizer::cnpjCheckDigits(raizNova);
  const auto cadastrar = [&](const QString& nome, const QString& cnpj) {
    FornecedorModel f(nome + QLatin1Char(' ') + pre_);
    if (!cnpj.isEmpty()) f.cnpjCpf = cnpj;
    fornecedores.insert(f);
    return f;
  };
  const FornecedorModel comCnpj = cadastrar(QStringLiteral("Distribuidora"), cnpjNumerico);
  const FornecedorModel alfa = cadastrar(QStringLiteral("Atacado Novo"), cnpjAlfa);
  const FornecedorModel semCnpj = cadastrar(QStringLiteral("Fornecedor sem documento"), {});
  const auto quatros = [](const QString& k) {
    QStringList g;
    for (qsizetype i = 0; i < k.size(); i += 4) g << k.mid(i, 4);
    return g.join(QLatin1Char(' '));
  };
  struct Caso {
    const char* nome;
    // A reference, so the suppliers declared above have to outlive the table of cases, as they do
    // inside this test.
    const FornecedorModel& fornecedor;
    QString cnpjDaNota;
    QString numero, chave;  // %1 the DANFE's 000.009.101, %2 bare, %q the key in fours (lower case)
    bool notaNomeiaPedido;
  };
  const Caso casos[] = {
      {"rótulos, série antes", comCnpj, cnpjNumerico, QStringLiteral("Série 1 Nº %1"), {}, false},
      {"rótulos, série depois, pedido nomeado", comCnpj, cnpjNumerico, QStringLiteral("Nº %1 Série 001"), {}, true},
      {"chave em quatros no campo", comCnpj, cnpjNumerico, QStringLiteral("%2"), QStringLiteral("%q"), false},
      {"chave no número, fornecedor sem CNPJ", semCnpj, cnpjSemCadastro, QStringLiteral("%q"), {}, false},
      {"chave em quatros, CNPJ alfanumérico", alfa, cnpjAlfa, {}, QStringLiteral("%q"), false},
  };
  PedidoCompraRepository pedidos(db_, fila_);
  int numero = 9300;
  // Each of the five cases runs three times, because which terminal arrives first changes from run
  // to run.
  for (const Caso& c : casos)
    for (int vez = 0; vez < 3; ++vez) {
      ++numero;
      SCOPED_TRACE(std::string(c.nome) + " / nota " + std::to_string(numero));
      PedidoCompraModel pc;
      pc.numeroPedido = QStringLiteral("PC-%1-%2").arg(pre_).arg(numero);
      pc.fornecedorId = c.fornecedor.id;
      pc.fornecedorNome = c.fornecedor.nomeExibicao();
      pc.status = StatusPedidoCompra::kEnviado;
      PedidoCompraItemModel linha;
      linha.produtoId = produto_;
      linha.codigoProduto = produto_.right(12);
      linha.descricaoProduto = QStringLiteral("Produto ") + produto_;
      linha.quantidadePedida = 10;
      linha.precoCustoUnitarioCentavos = 50;
      linha.totalItemCentavos = 500;
      pedidos.salvarPedido(pc, {linha});
      const PedidoCompraModel pedido = *pedidos.getPedidoPorId(pc.id);
      NfeEntradaXml::Nota nf = nota();
      nf.cnpjEmitente = c.cnpjDaNota;
      nf.numero = QString::number(numero);
      nf.total = QStringLiteral("5.00");
      nf.itens.first().codigo = produto_.right(12);
      nf.itens.first().quantidade = QStringLiteral("10");
      nf.itens.first().valorUnitario = QStringLiteral("0.50");
      nf.itens.first().valorTotal = QStringLiteral("5.00");
      // Only in the case marked for it does the file name the order; in the others the note has to
      // find the delivery by its issuer and number or by its key.
      if (c.notaNomeiaPedido) nf.itens.first().xPed = pc.numeroPedido;
      nf.duplicatas.clear();
      const QString chave = NfeEntradaXml::chavePara(nf.cnpjEmitente, nf.numero);
      const QString n = nf.numero.rightJustified(9, QLatin1Char('0'));
      // The key is typed in fours and in lower case, so both the spaces and the case of its
      // letters have to be undone before it can match.
      const auto preenchido = [&](QString t) {
        return t.replace(QStringLiteral("%1"), n.left(3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6))
            .replace(QStringLiteral("%2"), nf.numero)
            .replace(QStringLiteral("%q"), quatros(chave).toLower());
      };
      const PreEntradaModel pe =
          servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                    QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
      // Read on each round just before the race, after the import, which writes no stock.
      const double antes = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_});

      std::mutex m;
      QStringList aceitas, recusas;
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
        OutboxDeTeste o;
        try {
          bool ok = false;
          ok = terminal == 0 ? receberPelaTela(d, o, pedido, linha.id, preenchido(c.numero), preenchido(c.chave), 10)
                             : entrarPelaNota(d, o, pe.id);
          std::lock_guard lock(m);
          if (ok) aceitas << QString::number(terminal);
        } catch (const AppException& e) {
          std::lock_guard lock(m);
          // The terminal's number goes in front, so a refusal beginning with "1 " came from the
          // note's entry and one beginning with "0 " from the screen.
          recusas << QString::number(terminal) + QLatin1Char(' ') + e.codigo() + QStringLiteral(": ") + e.mensagem();
        }
      });
      ASSERT_EQ(aceitas.size(), 1) << recusas.join(QStringLiteral(" | ")).toStdString();
      ASSERT_EQ(recusas.size(), 1);
      // the entry held asking: the user says it is the delivery the order's screen took
      if (recusas.first().startsWith(QStringLiteral("1 ") + PreEntradaService::kCodigoEntradaAlemDoPedido)) {
        OpcoesEntradaDefinitiva op;
        op.armazemId = armazem_;
        op.confirmadaSemSefaz = true;
        op.alemDoPedido = OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;
        EXPECT_TRUE(PreEntradaService(db_, fila_).finalizarEntradaDireta(pe.id, op));
      } else {
        // the other refused: the receipt because the note is in stock, or the entry because the
        // screen's receipt took the key
        EXPECT_TRUE(recusas.first().contains(PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou) ||
                    recusas.first().contains(PedidoCompraRecebimentoRepository::kCodigoAlemDoPendente) ||
                    recusas.first().contains(QStringLiteral("já deu entrada no estoque")) ||
                    recusas.first().contains(QStringLiteral("já foi finalizada")))
            << recusas.first().toStdString();
      }
      // One delivery of 10, whether the entry was refused, was answered as the same delivery or
      // came first.
      EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), antes + 10);
      // the order counts the delivery its screen took; when the note's entry went first and the
      // screen was refused, only a note naming the order credits it (the order then still awaits)
      const double recebido =
          real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {linha.id});
      // The line may stay at 0 only when the screen was the one refused; if its receipt was
      // accepted the line has to read 10.
      const bool telaRecusada = recusas.first().startsWith(QStringLiteral("0 "));
      EXPECT_TRUE(recebido == 10 || (telaRecusada && recebido == 0))
          << recebido << " / " << recusas.first().toStdString();
      const qint64 contas =
          contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ? AND deletado_em IS NULL"),
                 {QStringLiteral("Gerado via Entrada de NF-e (") + chave + QLatin1Char(')')});
      // A note that entered, at once or after the answer, has its payable; one that was refused
      // has none. The duplicates were removed, so the whole note is a single payable.
      const bool entrou = contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas WHERE id = ? AND status = "
                                                "'ENTRADA_CONCLUIDA'"),
                                 {pe.id}) == 1;
      EXPECT_EQ(contas, entrou ? 1 : 0);
      // a receipt of the screen keeps the key in its one form, whichever field took it
      if (!c.chave.isEmpty() || c.numero.contains(QStringLiteral("%q")))
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ? AND "
                                        "chave_acesso_nfe <> ?"),
                         {pc.id, chave}),
                  0);
    }
  outro->close();
}

// The issuer's cancellation arriving from the DF-e distribution before the note's final entry,
// after it, or while it runs on another terminal: the entry is refused naming the cancellation,
// with nothing of it written, or it was made first and its import is then marked cancelled; the
// note's row reads cancelled either way, and no later try enters it.
TEST_P(PreEntradaEngineTest, AnIssuersCancellationReleasedWithTheEntryRefusesItOrMarksIt) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_);
  f.cnpjCpf = nota().cnpjEmitente;
  FornecedorRepository(db_, fila_).insert(f);
  // the distribution's rows are of a company of the file, the notes' recipient; the servers'
  // database, shared by the tests of this process, keeps none: a company there would judge every
  // later test's notes by its CNPJ
  const QString empresa = pre_ + QStringLiteral("emp");
  if (GetParam().tipo == DatabaseType::sqlite)
    db_->insert("empresa", {{"id", empresa},
                            {"cnpj", "98765432000198"},
                            {"razao_social", "Mercado " + pre_},
                            {"criado_em", "2026-01-01T00:00:00"},
                            {"atualizado_em", "2026-01-01T00:00:00"}});
  // Builds either the note's own document or the event that cancels it. Both have the same key,
  // through which the cancellation finds the note.
  const auto documento = [&](const QString& chave, int nsu, bool evento) {
    DfeDocumentoModel d;
    d.empresaId = empresa;
    d.ambiente = QStringLiteral("HOMOLOGACAO");
    // For 7 this gives 000000000000007: the sequence number is kept at 15 digits, so the texts
    // sort as the numbers do.
    d.nsu = QString::number(nsu).rightJustified(15, QLatin1Char('0'));
    d.chaveAcesso = chave;
    d.cnpjEmitente = nota().cnpjEmitente;
    d.dataEmissao = QDateTime(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC);
    if (evento) {
      d.tipoDocumento = QStringLiteral("EVENTO");
      d.schema = QStringLiteral("resEvento_v1.01.xsd");
      d.tipoEvento = QString::fromLatin1(DfeEventos::kCancelamento);
      d.situacaoFiscal = SituacaoFiscalNfe::cancelada;
      d.disponibilidadeDocumento = DisponibilidadeDocumento::eventoDisponivel;
      d.xmlOriginal = ("<resEvento><chNFe>" + chave + "</chNFe><tpEvento>110111</tpEvento></resEvento>").toUtf8();
    } else {
      d.tipoDocumento = QStringLiteral("NFE");
      d.schema = QStringLiteral("procNFe_v4.00.xsd");
      d.situacaoFiscal = SituacaoFiscalNfe::autorizada;
      d.disponibilidadeDocumento = DisponibilidadeDocumento::xmlCompletoDisponivel;
      d.xmlOriginal = ("<nfeProc><chNFe>" + chave + "</chNFe></nfeProc>").toUtf8();
    }
    d.completar();
    return d;
  };
  // the cancellation before the entry, after it, then released with it, later on each round so
  // that it meets the entry before, during and after its writes
  enum class Quando { antes, depois, juntos };
  for (int n = 0; n < 14; ++n) {
    const Quando quando = n == 0 ? Quando::antes : n == 1 ? Quando::depois : Quando::juntos;
    SCOPED_TRACE("nota " + std::to_string(n));
    NfeEntradaXml::Nota nf = nota();
    nf.numero = QString::number(7200 + n);
    nf.itens.first().codigo = produto_.right(12);
    nf.duplicatas.clear();
    const QString chave = NfeEntradaXml::chavePara(nf.cnpjEmitente, nf.numero);
    // The note's document comes first, with the odd numbers 1, 3, 5 and on; its cancellation takes
    // the even one after it, so no two documents of the test share a number.
    DfeDocumentRepository(db_, fila_).salvarLoteIdempotente({documento(chave, 2 * n + 1, false)});
    const PreEntradaModel pe =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    const double antes = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_});
    std::mutex m;
    QString recusa;
    bool entrou = false;
    // Opens the scope of the synchronisation inside the function, because in most rounds it runs
    // on a thread of its own, where the test's scope is not the one in force.
    const auto cancelar = [&](const std::shared_ptr<Database>& d) {
      OutboxDeTeste o;
      const EscopoDeOperacao sync = EscopoDeOperacao::sistema(QStringLiteral("distribuição DF-e"));
      DfeDocumentRepository(d, o).salvarLoteIdempotente({documento(chave, 2 * n + 2, true)});
    };
    // Keeps the outcome in entrou and recusa, one of which is set; the lock is there for the
    // rounds in which it runs beside the cancellation.
    const auto dar = [&](const std::shared_ptr<Database>& d) {
      OutboxDeTeste o;
      OpcoesEntradaDefinitiva op;
      op.armazemId = armazem_;
      op.confirmadaSemSefaz = true;
      try {
        const bool ok = PreEntradaService(d, o).finalizarEntradaDireta(pe.id, op);
        std::lock_guard lock(m);
        entrou = ok;
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusa = e.mensagem();
      }
    };
    if (quando == Quando::antes) {
      cancelar(db_);
      // The entry is tried on the other connection, so it has to learn of the cancellation from
      // the database.
      dar(outro);
      EXPECT_FALSE(entrou);
    } else if (quando == Quando::depois) {
      dar(outro);
      EXPECT_TRUE(entrou) << recusa.toStdString();
      cancelar(db_);
    } else {
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
        if (terminal == 1) return dar(d);
        // From 0 microseconds in round 2 to 1650 in round 13, in steps of 150, so the cancellation
        // falls at different points of the entry.
        std::this_thread::sleep_for(std::chrono::microseconds(150 * (n - 2)));
        cancelar(d);
      });
    }
    // Reads the column afresh from the table each time. A missing row gives an empty text, which
    // none of the comparisons for equality accepts.
    const auto daImportacao = [&](const char* coluna) {
      return db_->rawQuery(QStringLiteral("SELECT * FROM pre_entradas WHERE id = ?"), {pe.id})
          .value(0)
          .value(QString::fromLatin1(coluna))
          .toString();
    };
    const qint64 contas =
        contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ? AND deletado_em IS NULL"),
               {QStringLiteral("Gerado via Entrada de NF-e (") + chave + QLatin1Char(')')});
    // Holds in both outcomes: whether the entry was refused or had already been made, the import
    // has to show that the issuer cancelled the note.
    EXPECT_EQ(daImportacao("status_fiscal_nfe"), "CANCELADA");
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dfe_documento WHERE chave_acesso = ? AND tipo_documento = "
                                    "'NFE' AND situacao_fiscal = 'CANCELADA'"),
                     {chave}),
              1);
    const double depois = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_});
    // The branch follows what happened, since either result is right in a race; what is checked is
    // that each one is complete. An entry brings the note's 2 units and one payable.
    if (entrou) {
      EXPECT_EQ(daImportacao("status"), "ENTRADA_CONCLUIDA");
      EXPECT_DOUBLE_EQ(depois, antes + 2);
      EXPECT_EQ(contas, 1);
    } else {
      // The reason has to be named: a refusal for some other cause would leave the user without
      // the news that the note is cancelled.
      EXPECT_TRUE(recusa.contains(QStringLiteral("cancelada"))) << recusa.toStdString();
      EXPECT_NE(daImportacao("status"), "ENTRADA_CONCLUIDA");
      EXPECT_DOUBLE_EQ(depois, antes);
      EXPECT_EQ(contas, 0);
      // nor does a later try, from the copy read before the cancellation or a fresh one
      OpcoesEntradaDefinitiva op;
      op.armazemId = armazem_;
      op.confirmadaSemSefaz = true;
      EXPECT_THROW(PreEntradaService(db_, fila_).finalizarEntradaDireta(pe.id, op), AppException);
      EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto_}), antes);
    }
  }
  outro->close();
}

// A forged import discarded on every engine: kept cancelled, its key free for the genuine file;
// one already in stock is refused on the rows held.
TEST_P(PreEntradaEngineTest, ADiscardedImportFreesItsKeyAndOneInStockIsKept) {
  PreEntradaService servico(db_, fila_);
  NfeEntradaXml::Nota nf = nota();
  nf.numero = QStringLiteral("7700");
  const PreEntradaModel falsa =
      servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
  // a consultation's verdict, as the test sets it
  guarda_.semVigiar([&] {
    // The verdict is written straight into the row, outside the guard's watch, because no
    // consultation is made here.
    db_->rawUpdate(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = ? WHERE id = ?"),
                   {PreEntradaService::kFiscalDivergente, falsa.id});
  });
  servico.descartarImportacao(falsa.id, QStringLiteral("diferente do autorizado pela SEFAZ"),
                              QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"));
  PreEntradaRepository repo(db_, fila_);
  // The key no longer leads to the discarded import, although its row is still there, cancelled,
  // when asked for by id.
  EXPECT_FALSE(repo.obterPorChave(falsa.chaveNfe));
  EXPECT_EQ(repo.obterPorIdComItens(falsa.id)->status, StatusPreEntrada::cancelada);
  // The total changes but the issuer and the number do not, so the new file has the same key as
  // the discarded one.
  nf.total = QStringLiteral("9.00");
  const PreEntradaModel genuina =
      servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
  EXPECT_NE(genuina.id, falsa.id);
  // The same key now leads to the genuine import and to no other.
  EXPECT_EQ(repo.obterPorChave(falsa.chaveNfe)->id, genuina.id);

  // entered, then found different: its stock and payables stand, and so does the import
  ProdutoModel p;
  p.id = produto_;
  p.codigoInterno = produto_.right(12);
  p.descricao = QStringLiteral("Produto ") + produto_;
  // One unit for each of the note's, so the entry puts 2 in stock, which is what makes the discard
  // below forbidden.
  servico.vincularProdutoExistente(genuina.itens.first(), genuina, p, 1);
  OpcoesEntradaDefinitiva op;
  op.armazemId = armazem_;
  op.confirmadaSemSefaz = true;
  ASSERT_TRUE(servico.finalizarEntradaDireta(genuina.id, op));
  // a row whose status reads as not entered, its stock standing
  guarda_.semVigiar([&] {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The status is turned back while the ledger keeps its rows. The discard therefore cannot
    // trust the status and has to look for the stock that was moved.
    db_->rawUpdate(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_CLASSIFICACAO', processado_em = NULL, "
                                  "status_fiscal_nfe = ? WHERE id = ? AND status <> 'AGUARDANDO_CLASSIFICACAO'"),
                   {PreEntradaService::kFiscalDivergente, genuina.id});
  });
  try {
    servico.descartarImportacao(genuina.id, QStringLiteral("diferente do autorizado pela SEFAZ"), std::nullopt,
                                std::nullopt);
    ADD_FAILURE() << "descartou uma nota já em estoque";
  } catch (const AppException& e) {
    // The message has to point to the return of the goods, the way out that remains once a note is
    // in stock.
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("devolução"))) << e.mensagem().toStdString();
  }
  // The refused discard left the import in place: it still answers for the key.
  EXPECT_EQ(repo.obterPorChave(falsa.chaveNfe)->id, genuina.id);
}

// The entries' list finds a note as its DANFE prints it, on every engine: the number by its labels
// (either order, dots and zeros) in its series only, the key in fours or dotted, a piece of the key
// as grouped; a bare number still finds it in every series, a supplier's name as before.
TEST_P(PreEntradaEngineTest, TheEntriesListFindsANoteAsItsDanfePrintsIt) {
  PreEntradaService servico(db_, fila_);
  QMap<QString, QString> chaves;  // "série/número" -> key
  // Chosen to be confused with each other: two series of one number, and 19001, which contains
  // 9001.
  for (const auto& [serie, numero] : {std::pair{"1", "9001"}, std::pair{"2", "9001"}, std::pair{"1", "19001"}}) {
    NfeEntradaXml::Nota nf = nota();
    nf.serie = QString::fromLatin1(serie);
    nf.numero = QString::fromLatin1(numero);
    const PreEntradaModel pe =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    chaves.insert(nf.serie + QLatin1Char('/') + nf.numero, pe.chaveNfe);
  }
  // The searches by key use the note of series 2, so a search that fell back on the number would
  // also bring the one of series 1 and fail.
  const QString k = chaves.value(QStringLiteral("2/9001"));
  // Groups of 4 with spaces or of 11 with dots, the two ways in which the key is typed here.
  const auto agrupada = [&](int tamanho, QChar sep) {
    QStringList g;
    for (qsizetype i = 0; i < k.size(); i += tamanho) g << k.mid(i, tamanho);
    return g.join(sep);
  };
  // The 20 characters before it are the state, the month and the issuer, the same start for these
  // notes; from there come 2 of the model, 3 of the series and 9 of the number.
  const QString parte = k.mid(20, 14);  // model, series and number
  const struct {
    QString digitado;
    // Written in the order sort() gives. These are texts, so 1/19001 comes before 1/9001.
    QStringList achadas;
  } casos[] = {
      {QStringLiteral("Série 1 Nº 000.009.001"), {"1/9001"}},
      {QStringLiteral("Nº 000.009.001 Série 2"), {"2/9001"}},
      {QStringLiteral("SÉRIE: 002 - NF-e 9001"), {"2/9001"}},
      {agrupada(4, QLatin1Char(' ')), {"2/9001"}},
      {agrupada(11, QLatin1Char('.')), {"2/9001"}},
      {parte.left(7) + QLatin1Char(' ') + parte.mid(7), {"2/9001"}},
      {QStringLiteral("9001"), {"1/19001", "1/9001", "2/9001"}},
      {QStringLiteral("Série 3 Nº 9001"), {}},
  };
  PreEntradaRepository repo(db_, fila_);
  for (const auto& c : casos) {
    QStringList achadas;
    // The list may bring notes of other tests on a shared server. key() gives an empty text for a
    // key that is not of this test, and those are left out.
    for (const PreEntradaModel& p : repo.listarPorEmpresa(QStringLiteral("empresa-principal"), {}, c.digitado))
      if (const QString n = chaves.key(p.chaveNfe); !n.isEmpty()) achadas << n;
    achadas.sort();
    EXPECT_EQ(achadas, c.achadas) << c.digitado.toStdString();
  }
}

// A screen's copy of a note that another terminal moved meanwhile writes nothing over it: the
// count of a conference closed elsewhere, its arrival, an item linked or unlinked from the older
// copy and a divergence approved twice are refused in Portuguese, and what they would write is not
// stored. Two terminals closing one conference at once: one count is kept, whole.
TEST_P(PreEntradaEngineTest, AStaleCopyOfANoteMovedElsewhereWritesNothingOverIt) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  PreEntradaService servico(db_, fila_);
  PreEntradaRepository aqui(db_, fila_);
  ProdutoModel p;
  p.id = produto_;
  p.codigoInterno = produto_.right(12);
  p.descricao = QStringLiteral("Produto ") + produto_;
  // Imports, links the single item one to one and returns the note as stored after the link, so
  // each part starts from a current copy.
  auto importar = [&](const QString& numero) {
    NfeEntradaXml::Nota nf = nota();
    nf.numero = numero;
    const PreEntradaModel pre =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(nf));
    servico.vincularProdutoExistente(pre.itens.first(), pre, p, 1);
    return *aqui.obterPorIdComItens(pre.id);
  };
  // Takes the item by value, so the counted copy is changed and the one read from the database can
  // be used again.
  auto contado = [](PreEntradaItemModel i, double q) {
    i.quantidadeFisica = q;
    return i;
  };
  auto status = [&](const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {id})
        .value(0)
        .value(QStringLiteral("status"))
        .toString();
  };
  // An empty text means that the action was not refused. Only the program's own exception is
  // turned into text; any other goes up and fails the test.
  auto recusa = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QString();
  };

  // the conference closed on the other terminal while this one still shows it
  const PreEntradaModel copia = importar(QStringLiteral("7800"));
  aqui.iniciarConferencia(copia.id);
  // This is the copy that grows old: it is read while the conference is open, and the next step
  // closes the conference from the other terminal.
  const PreEntradaModel naConferencia = *aqui.obterPorIdComItens(copia.id);
  PreEntradaRepository(outro, fila_)
      .concluirConferenciaComDivergencias(copia.id, {contado(naConferencia.itens.first(), 2)}, std::nullopt,
                                          QStringLiteral("Conferente Otávio"), {});
  ASSERT_EQ(status(copia.id), QStringLiteral("AGUARDANDO_CLASSIFICACAO"));
  // The four ways in which this screen could still write to the note, with values unlike the
  // stored ones (a count of 7, 9 volumes, another checker), so a write that slipped through would
  // show.
  const struct {
    const char* nome;
    std::function<void()> grava;
  } escritores[] = {
      {"progresso da contagem",
       [&] {
         aqui.salvarProgressoConferencia(copia.id, {contado(naConferencia.itens.first(), 7)}, std::nullopt,
                                         QStringLiteral("Conferente Caio"));
       }},
      {"conclusão da contagem",
       [&] {
         servico.concluirConferencia(std::nullopt, QStringLiteral("Conferente Caio"),
                                     {contado(naConferencia.itens.first(), 7)}, copia.id);
       }},
      {"início da conferência", [&] { aqui.iniciarConferencia(copia.id, std::nullopt, QStringLiteral("Caio")); }},
      {"chegada", [&] {
         aqui.registrarChegada(copia.id, QDateTime::currentDateTime(), 9, QStringLiteral("AVARIADA"),
                               QStringLiteral("Caio"), std::nullopt);
       }}};
  for (const auto& e : escritores) {
    SCOPED_TRACE(e.nome);
    const QString m = recusa(e.grava);
    // Two wordings are accepted: the note was changed on another terminal, or the step cannot be
    // taken from its present status.
    EXPECT_TRUE(m.contains(QStringLiteral("outro terminal")) || m.contains(QStringLiteral("não pode")))
        << m.toStdString();
    EXPECT_EQ(status(copia.id), QStringLiteral("AGUARDANDO_CLASSIFICACAO"));
    // After each attempt the other terminal's work has to be whole: its checker, its volumes at 0,
    // its count of 2 and no divergence, the count having matched the note.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas WHERE id = ? AND conferente_nome = "
                                    "'Conferente Otávio' AND volumes_recebidos = 0"),
                     {copia.id}),
              1);
    EXPECT_DOUBLE_EQ(
        real(QStringLiteral("SELECT quantidade_fisica FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {copia.id}),
        2.0);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM entrada_processo_divergencias WHERE processo_id = ?"), {copia.id}),
        0);
  }

  // an item unlinked on the other terminal: this one's older copy does not link it back
  const PreEntradaItemModel itemLido = aqui.obterPorIdComItens(copia.id)->itens.first();
  PreEntradaService(outro, fila_).desvincularItem(itemLido, copia, false);
  PreEntradaItemModel::Alteracoes a;
  a.cfopEntradaInterno = QStringLiteral("1102");
  EXPECT_TRUE(recusa([&] {
                // The edit changes one fiscal field only, but the older copy still carries the
                // product, so saving it would link the item again.
                servico.salvarItemClassificacao(itemLido, itemLido.copyWith(a));
              }).contains(QStringLiteral("outro terminal")));
  EXPECT_TRUE(
      recusa([&] { servico.desvincularItem(itemLido, copia, false); }).contains(QStringLiteral("outro terminal")));
  // All three are checked at once: no product, the unlinked status, and the fiscal code that was
  // refused not written either.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entrada_itens WHERE id = ? AND produto_id IS NULL AND "
                                  "status_item = 'NAO_VINCULADO' AND cfop_entrada_interno IS NULL"),
                   {itemLido.id}),
            1);

  // two terminals closing one conference at once, with counts of their own: one count is kept,
  // with its divergences and status, and the other is told the note changed
  const PreEntradaModel dupla = importar(QStringLiteral("7801"));
  aqui.iniciarConferencia(dupla.id);
  // Both terminals count from the same reading of the item, each changing a copy of its own.
  const PreEntradaItemModel item = aqui.obterPorIdComItens(dupla.id)->itens.first();
  std::mutex m;
  QList<int> aceitas;
  QStringList recusas;
  emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
    OutboxDeTeste o;
    // terminal 0 counts what the note says; terminal 1 finds one missing; both screens show the
    // note in conference, however late either thread runs
    const QString erro = recusa([&] {
      PreEntradaService(d, o).concluirConferencia(std::nullopt, QStringLiteral("Terminal %1").arg(terminal),
                                                  {contado(item, terminal == 0 ? 2 : 1)}, dupla.id,
                                                  StatusPreEntrada::emConferencia);
    });
    std::lock_guard lock(m);
    if (erro.isEmpty())
      aceitas << terminal;
    else
      recusas << erro;
  });
  ASSERT_EQ(aceitas.size(), 1);
  ASSERT_EQ(recusas.size(), 1);
  EXPECT_TRUE(recusas.first().contains(QStringLiteral("outro terminal"))) << recusas.first().toStdString();
  // Which terminal won is left to the race, and the checks that follow adapt to it. Status, count,
  // divergences and checker have to be of the same winner: 2 counted with no divergence for
  // terminal 0, 1 counted with one divergence for terminal 1.
  const int venceu = aceitas.first();
  EXPECT_EQ(status(dupla.id),
            venceu == 0 ? QStringLiteral("AGUARDANDO_CLASSIFICACAO") : QStringLiteral("CONFERENCIA_COM_DIVERGENCIA"));
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade_fisica FROM pre_entrada_itens WHERE id = ?"), {item.id}),
                   venceu == 0 ? 2.0 : 1.0);
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM entrada_processo_divergencias WHERE processo_id = ?"), {dupla.id}),
      venceu == 0 ? 0 : 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas WHERE id = ? AND conferente_nome = ?"),
                   {dupla.id, QStringLiteral("Terminal %1").arg(venceu)}),
            1);

  // a divergence approved on two terminals at once: approved once, by one of them
  const PreEntradaModel faltou = importar(QStringLiteral("7802"));
  // One counted where the note says 2 creates the divergence that the two supervisors approve
  // next.
  servico.concluirConferencia(std::nullopt, QStringLiteral("Conferente Caio"), {contado(faltou.itens.first(), 1)},
                              faltou.id);
  const QString divergencia =
      db_->rawQuery(QStringLiteral("SELECT id FROM entrada_processo_divergencias WHERE processo_id = ?"), {faltou.id})
          .value(0)
          .value(QStringLiteral("id"))
          .toString();
  // Without an id the two approvals would have nothing to act on, so the test stops here.
  ASSERT_FALSE(divergencia.isEmpty());
  // The lists still hold the result of the conference race and are used again.
  aceitas.clear();
  recusas.clear();
  emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
    OutboxDeTeste o;
    const QString erro = recusa([&] {
      // Each terminal approves under a name of its own, so the name in the row shows whose
      // approval was kept.
      PreEntradaRepository(d, o).aprovarDivergencias({divergencia}, QStringLiteral("Supervisor %1").arg(terminal),
                                                     QStringLiteral("contagem conferida"));
    });
    std::lock_guard lock(m);
    if (erro.isEmpty())
      aceitas << terminal;
    else
      recusas << erro;
  });
  ASSERT_EQ(aceitas.size(), 1);
  ASSERT_EQ(recusas.size(), 1);
  EXPECT_TRUE(recusas.first().contains(QStringLiteral("outro terminal"))) << recusas.first().toStdString();
  // The approver stored has to be the one whose call was accepted: the refused one must not have
  // written its name over the other's.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM entrada_processo_divergencias WHERE id = ? AND status = "
                                  "'APROVADA' AND responsavel_aprovacao = ?"),
                   {divergencia, QStringLiteral("Supervisor %1").arg(aceitas.first())}),
            1);
  outro->close();
}

// Each test above runs once on each of the three engines, under the engine's name; the MySQL
// driver's type is called "mariadb" here.
INSTANTIATE_TEST_SUITE_P(Motores, PreEntradaEngineTest,
                         ::testing::Values(MotorEntrada{"sqlite", DatabaseType::sqlite},
                                           MotorEntrada{"postgresql", DatabaseType::postgresql},
                                           MotorEntrada{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
