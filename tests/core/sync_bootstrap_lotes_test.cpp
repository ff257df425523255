// The batched first load against the central server's stand-in process: pages of 500 with a
// checkpoint after each, a failed page resumed where it stopped, the pull's cursor at the end;
// and the final check's default administrator and customer.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <tuple>

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/central_server_processo.h"
#include "models/produto_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// terminal() binds each terminal to this one document, so the terminals of a test share a tenant:
// what one pushes, another can load or pull.
const QString kCnpjLotes = QStringLiteral("12.ABC.345/0001-01");
// Reaches the program through the environment in SetUp. The final check's test then expects the
// created administrator's hash to match this text and not the word "admin".
const QString kSenhaInicialLotes = QStringLiteral("inicial-lotes-123");

// One simulated till with its own database file. `sync` is declared after `db`, so it is destroyed
// first and the service is gone before this struct gives up its hold on the database it was built
// on.
struct TerminalLotes {
  QString arquivo;
  std::shared_ptr<Database> db;
  std::unique_ptr<SyncService> sync;
};

// Gives each test a fresh server process in a temporary directory and as many terminals as it asks
// for. The tests run the bootstrap through its process-wide instance and hand it the database to
// fill, so one instance serves terminals "a", "b" and "c" alike.
class SyncBootstrapLotesTest : public ::testing::Test {
 protected:
  // The password and the passphrase are set before the server starts and before any database is
  // opened, so whatever runs later in the test finds them in place.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", kSenhaInicialLotes.toUtf8());
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-lotes");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    SyncBootstrapService::TemposLimite t;
    // The same 5000 for the batch, the summary and the reconciliation, so that a request that
    // hangs ends the test instead of stalling it.
    t.loteMs = t.resumoMs = t.reconciliacaoMs = 5000;
    SyncBootstrapService::instance().definirTemposLimite(t);
  }
  // Takes things down against the order they were built in: the terminals go while the server they
  // talk to still exists, then the server, then the shared database helper. The files are removed
  // last, when dir_ itself is destroyed.
  void TearDown() override {
    // The bootstrap service outlives the fixture, so its limits go back to a default TemposLimite
    // here; otherwise the 5000 set in SetUp would carry over into later tests of the same process.
    SyncBootstrapService::instance().definirTemposLimite({});
    terminais_.clear();
    servidor_.reset();
    DatabaseHelper::instance().close();
    qunsetenv("BALCORA_SENHA_INICIAL");
  }

  // Opens a database under `nome`, ties a SyncService to it, binds the company and registers the
  // device with the server. The names must differ within a test, since both the database file and
  // the preferences path come from them. The returned reference stays good until TearDown clears
  // the list.
  TerminalLotes& terminal(const QString& nome) {
    auto t = std::make_unique<TerminalLotes>();
    t->arquivo = dir_.filePath(nome + ".db");
    t->db = BancoModelo::abrirTerminal(t->arquivo, dir_.filePath("prefs-" + nome), servidor_->baseUrl());
    t->sync = std::make_unique<SyncService>(t->db);
    t->sync->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = tempos.pullMs = 5000;
    t->sync->definirTemposLimite(tempos);
    // The terminals of a test share one breaker, so failures recorded through one count for the
    // others. The breaker lives in the fixture and is handed over as a pointer; it must outlive
    // each SyncService that uses it.
    t->sync->usarCircuitBreaker(&breaker_);
    {
      // The guard lasts for this block alone, so the registration below runs without it. The tests
      // wrap their direct preparation writes in the same way and leave the calls under test
      // outside.
      const auto preparo = preparoDoTeste();
      t->sync->definirContextoEmpresa(kCnpjLotes, DescarteNaoEnviados::permitir);
    }
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns a reference cannot do. A refused registration is therefore reported with the log,
    // and the terminal is still returned.
    EXPECT_TRUE(t->sync->registrarTerminal(t->sync->deviceId(), "Caixa " + nome, "STORE-001",
                                           SyncService::formatarTenantId(kCnpjLotes), "Loja"))
        << t->sync->logs().join('\n').toStdString();
    // The list holds pointers, so when it grows for a second terminal the first TerminalLotes does
    // not move, and a reference such as `a` stays valid after terminal("b").
    terminais_.push_back(std::move(t));
    return *terminais_.back();
  }

  // `n` products of A's company on the server, pushed as A's writers queue them.
  void produtosNoServidor(TerminalLotes& a, int n) {
    // The number is padded to five digits, so 7 gives prod-00007 and 1199 gives prod-01199, and
    // the ids sort as text in the order of their numbers. The shared prefix lets a test count just
    // these rows with LIKE 'prod-%'.
    for (int i = 0; i < n; ++i) {
      const QString id = QStringLiteral("prod-%1").arg(i, 5, 10, QLatin1Char('0'));
      a.sync->adicionarOutbox(*a.db, "produtos", id, "INSERT",
                              {{"id", id},
                               {"sku", QStringLiteral("SKU-%1").arg(i)},
                               {"description", QStringLiteral("Produto %1").arg(i)},
                               {"sale_price_cents", 100 + i}});
    }
    // Pushes until no row is left unsent. The limit of 40 rounds turns a queue that never drains
    // into a failure at the check below instead of an endless loop.
    for (int i = 0; i < 40 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
    // Also catches a count that could not be read: contar gives -1 then, which ends the loop above
    // but is not 0.
    ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  }

  // -1 stands for "no value", so a query that finds no row is never mistaken for a count or a
  // cursor of 0.
  static qint64 contar(TerminalLotes& t, const QString& sql, const QVariantList& args = {}) {
    return t.db->firstIntValue(sql, args).value_or(-1);
  }
  // Reads the first column of the first row, so the queries passed here select a single
  // expression. A missing row and a NULL both come back as empty text; a query that has to tell
  // NULL apart wraps its column in COALESCE.
  static QString texto(TerminalLotes& t, const QString& sql, const QVariantList& args = {}) {
    const DbRows r = t.db->rawQuery(sql, args);
    return r.isEmpty() ? QString() : r.first().first().toString();
  }
  // The highest sequence number in the server's log for this terminal's tenant, or 0 when the log
  // is empty. The terminal serves only to name the tenant, so passing a or b gives the same
  // answer.
  qint64 fimDoLog(TerminalLotes& t) {
    qint64 fim = 0;
    // Takes the maximum instead of the last entry, so the result does not depend on the order in
    // which the server lists its changes.
    for (const QVariant& m : servidor_->mudancas(t.sync->tenantId()))
      fim = std::max(fim, m.toMap().value("seq").toLongLong());
    return fim;
  }

  // Members are destroyed from the last to the first, so this directory outlives the server and
  // the terminals that keep files in it.
  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  // Must stay above breaker_, whose initializer takes it. No test here moves this clock.
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  std::vector<std::unique_ptr<TerminalLotes>> terminais_;
};

}  // namespace

// 1200 products make pages of 500, 500 and 200. The first run loses the third page; the second
// must continue at offset 1000 without going through the earlier entities or the first two pages
// again.
TEST_F(SyncBootstrapLotesTest, ACountOf1200ComesInThreeBatchesAndAFailedThirdOneResumesAtItsOffset) {
  TerminalLotes& a = terminal("a");
  produtosNoServidor(a, 1200);
  // Created after the products are on the server, so they can reach this terminal only through the
  // load.
  TerminalLotes& b = terminal("b");
  const QString tenant = b.sync->tenantId();
  auto& boot = SyncBootstrapService::instance();
  ASSERT_TRUE(boot.verificarNecessidadeBootstrap(b.db));

  // the third page of products fails once
  QList<BootstrapProgress> relatos;
  // The progress callback doubles as the trigger. The message for 1000 items comes after the
  // second page is stored and before the third is requested, so a fault set at that moment hits
  // exactly the third request. The retry below does not clear the fault, so it has to be used up
  // by that one request.
  const bool primeira = boot.executarBootstrapEmLotes(
      [&](const BootstrapProgress& p) {
        relatos.append(p);
        if (p.etapa == "produtos" && p.mensagem == "1000 de 1200 itens recebidos com sucesso")
          servidor_->definirFalha("/api/sync/bootstrap/batch",
                                  {500, "{\"sucesso\":false}", "application/json", 0, false, 1});
      },
      b.db);
  EXPECT_FALSE(primeira);
  // Keeps the announcements of requests, not of receipts, so the failed third page is in the list
  // too: three requests, at 0, 500 and 1000.
  QStringList pedidos;
  for (const BootstrapProgress& p : relatos) {
    EXPECT_GE(p.progresso, 0.05);
    // A run that fails must not report completion; 1.0 is expected only as the last report of the
    // run that succeeds.
    EXPECT_LE(p.progresso, 0.95);
    if (p.etapa == "produtos" && p.mensagem.startsWith("Recebendo")) pedidos << p.mensagem;
  }
  // Fatal because the next line reads the first report, which an empty list does not have.
  ASSERT_FALSE(relatos.isEmpty());
  EXPECT_EQ(relatos.first().etapa, "iniciando");
  EXPECT_EQ(pedidos, QStringList({"Recebendo 0 de 1200 itens...", "Recebendo 500 de 1200 itens...",
                                  "Recebendo 1000 de 1200 itens..."}));
  // Joins the whole checkpoint into one text so that a single comparison covers it. In SQL a NULL
  // operand makes the whole concatenation NULL, hence the COALESCE on last_error, which would
  // otherwise blank the result when there is no error.
  const QString estadoSql =
      "SELECT current_step || '|' || current_entity || '|' || current_offset || '|' || initial_sync_completed || '|' "
      "|| COALESCE(last_error, '') FROM sync_state WHERE empresa_id = ? AND filial_id = 'STORE-001'";
  // The offset is that of the page still owed: two stored pages of 500 give 1000, and the entity
  // stays at produtos. These two values are what the next run starts from.
  EXPECT_EQ(texto(b, estadoSql, {tenant}),
            "ERRO|produtos|1000|0|Falha de conexão ao baixar lote da entidade produtos no offset 1000.");
  // the two pages received stay; nothing of the third
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM produtos WHERE id LIKE 'prod-%'"), 1000);
  EXPECT_TRUE(boot.verificarNecessidadeBootstrap(b.db));
  EXPECT_EQ(boot.obterDiagnosticoBootstrap(b.db).estadoBootstrap, QStringLiteral("Falhou"));
  // NE, because either a missing key or another value is acceptable before the load completes;
  // only "1" would claim that it had.
  EXPECT_NE(texto(b, "SELECT valor FROM configuracoes WHERE chave = 'initial_sync_completed'"), "1");

  // the retry starts at that entity and offset, and the last page of 200 ends it
  relatos.clear();
  ASSERT_TRUE(boot.executarBootstrapEmLotes([&](const BootstrapProgress& p) { relatos.append(p); }, b.db))
      << texto(b, "SELECT last_error FROM sync_state").toStdString();
  // The distinct stages in the order they first appear, whatever the number of reports each one
  // makes.
  QStringList entidades;
  for (const BootstrapProgress& p : relatos)
    if (!entidades.contains(p.etapa)) entidades << p.etapa;
  EXPECT_EQ(entidades.mid(0, 2), QStringList({"iniciando", "produtos"}));
  // Report 0 is "iniciando", 1 announces the request at the stored offset and 2 confirms it: 1000
  // + 200 = 1200.
  EXPECT_EQ(relatos.at(1).mensagem, "Recebendo 1000 de 1200 itens...");
  EXPECT_EQ(relatos.at(2).mensagem, "1200 de 1200 itens recebidos com sucesso");
  // The end is recognised from the 200 rows that complete the total, with no further request at
  // offset 1200 just to receive an empty page.
  for (const BootstrapProgress& p : relatos) EXPECT_NE(p.mensagem, "Recebendo 1200 de 1200 itens...");
  EXPECT_EQ(entidades.mid(entidades.size() - 2), QStringList({"finalizando", "concluido"}));
  // configuracoes is the entity a load begins with, as the next test's refused summary shows, so
  // its absence proves that finished entities are not repeated.
  EXPECT_FALSE(entidades.contains("configuracoes"));
  EXPECT_EQ(relatos.last().progresso, 1.0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM produtos WHERE id LIKE 'prod-%'"), 1200);

  // completed, and the pull starts where the summary's snapshot ended
  const qint64 cursor = fimDoLog(a);
  ASSERT_GT(cursor, 0);
  // On completion the offset returns to 0, the flag becomes 1 and the error is cleared, which
  // leaves the text ending in a bare separator.
  EXPECT_EQ(texto(b, estadoSql, {tenant}), "CONCLUIDO|CONCLUIDO|0|1|");
  EXPECT_EQ(contar(b, "SELECT last_server_cursor FROM sync_state WHERE empresa_id = ?", {tenant}), cursor);
  // The cursor, the completion flag and the installation id are each held in sync_state and in
  // configuracoes. The checks from here on keep the two places in agreement.
  EXPECT_EQ(texto(b, "SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"), QString::number(cursor));
  EXPECT_EQ(texto(b, "SELECT valor FROM configuracoes WHERE chave = 'initial_sync_completed'"), "1");
  EXPECT_TRUE(texto(b, "SELECT valor FROM configuracoes WHERE chave = 'saas_installation_id'").startsWith("INST-"));
  EXPECT_FALSE(boot.verificarNecessidadeBootstrap(b.db));
  EXPECT_EQ(boot.obterDiagnosticoBootstrap(b.db).estadoBootstrap, QStringLiteral("Concluído"));
  const QString instalacao = texto(b, "SELECT installation_id FROM sync_state WHERE empresa_id = ?", {tenant});
  EXPECT_EQ(instalacao, texto(b, "SELECT valor FROM configuracoes WHERE chave = 'saas_installation_id'"));
}

// Three stops on the same terminal, each using what the one before left: a refused summary, a page
// that cannot be written and an empty tenant. The first two must leave a record in sync_state, the
// third must leave nothing.
TEST_F(SyncBootstrapLotesTest, WhatStopsARunBeforeAnyBatchIsRecordedAndNothingIsWrittenWithoutATenant) {
  TerminalLotes& b = terminal("b");
  auto& boot = SyncBootstrapService::instance();

  // the summary refused
  servidor_->definirFalha("/api/sync/bootstrap/summary", {503, "indisponível", "text/plain", 0, false, 1});
  EXPECT_FALSE(boot.executarBootstrapEmLotes({}, b.db));
  EXPECT_EQ(texto(b, "SELECT current_step || '|' || current_entity || '|' || last_error FROM sync_state"),
            "ERRO|configuracoes|Não foi possível conectar ao servidor para obter o resumo inicial.");

  // a batch that cannot be written: the entity's label in the message; the entities before it are
  // done, and the next run starts at this one's beginning
  {
    const auto preparo = preparoDoTeste();
    // With its table gone, writing this entity's page is certain to fail, while the entities
    // before it can still be stored.
    b.db->execute("DROP TABLE formas_pagamento");
  }
  servidor_->limparFalhas();
  // Puts a row of the dropped table's entity on the server, so that its page has something to
  // write. The row goes straight into the outbox and does not need the local table.
  b.sync->adicionarOutbox(*b.db, "formas_pagamento", "fp-x", "INSERT", {{"id", "fp-x"}, {"name", "Vale"}});
  ASSERT_TRUE(b.sync->executarPush()) << b.sync->logs().join('\n').toStdString();
  EXPECT_FALSE(boot.executarBootstrapEmLotes({}, b.db));
  // The failure came on the entity's first page, so there is no progress to keep and the offset is
  // 0.
  EXPECT_EQ(texto(b, "SELECT current_entity || '|' || current_offset FROM sync_state"), "formas_pagamento|0");
  // Only the start is compared; what follows the colon is the detail of the failure and not this
  // test's concern.
  EXPECT_TRUE(texto(b, "SELECT last_error FROM sync_state")
                  .startsWith("Erro ao gravar dados locais de Formas de "
                              "Pagamento: "))
      << texto(b, "SELECT last_error FROM sync_state").toStdString();

  // a present but empty tenant does not fall back to the document, and writes nothing
  {
    const auto preparo = preparoDoTeste();
    // The earlier runs left a row here. Without this delete, the count of 0 at the end could not
    // show that the last run writes none.
    b.db->execute("DELETE FROM sync_state");
  }
  {
    const auto preparo = preparoDoTeste();
    // The key is kept with an empty value instead of being deleted, because a present but empty
    // tenant is the case under test.
    ConfiguracaoRepository(b.db).set("saas_tenant_id", "");
  }
  {
    const auto preparo = preparoDoTeste();
    // Cleared for the same reason as sync_state: an id found afterwards could only come from the
    // run below, which must stop before it creates one.
    b.db->execute("DELETE FROM configuracoes WHERE chave = 'saas_installation_id'");
  }
  EXPECT_FALSE(boot.executarBootstrapEmLotes({}, b.db));
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_state"), 0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM configuracoes WHERE chave = 'saas_installation_id'"), 0);
}

// Calls the final check directly on a local database, with no terminal and no load. It goes
// through three states: both defaults present, both missing, and the company's settings missing.
TEST_F(SyncBootstrapLotesTest, TheFinalCheckCreatesTheDefaultAdministratorAndCustomerOnlyWhenMissing) {
  // usarCopia prepares the file, then the shared helper is closed before openLocal opens the same
  // path, so the test and the check work through the handle `db`.
  BancoModelo::usarCopia(dir_.filePath("f.db"));
  DatabaseHelper::instance().close();
  auto db = DatabaseHelper::openLocal(dir_.filePath("f.db"));
  auto& boot = SyncBootstrapService::instance();
  {
    const auto preparo = preparoDoTeste();
    // One of the three company keys removed at the end of this test. With this one set the check
    // can pass; with none of them it must fail.
    ConfiguracaoRepository(db).set("razao_social", "Mercado Teste Ltda");
  }
  auto contarDb = [&](const QString& sql) { return db->firstIntValue(sql).value_or(-1); };

  // with an active user and a default customer nothing is added
  const qint64 usuarios = contarDb("SELECT COUNT(*) FROM usuarios");
  {
    const auto preparo = preparoDoTeste();
    // Clears the flag on whatever customers the copy holds, so the row inserted next is the only
    // default and the count of 1 below is exact.
    db->execute("UPDATE clientes SET is_padrao = 0");
  }
  {
    const auto preparo = preparoDoTeste();
    // Has the name the check would use but an id of its own. An existing default must be accepted
    // as it is, without a second one under CLI-PADRAO-CONSUMIDOR.
    db->execute(
        "INSERT INTO clientes (id, nome, is_padrao, ativo, tipo_pessoa, version, criado_em) "
        "VALUES ('cli-da-loja', 'Consumidor Final', 1, 1, 'PF', 1, '2026-01-01T00:00:00Z')");
  }
  // Confirms the starting state: had the copy no active user, the check would rightly add one and
  // the unchanged count below would fail for the wrong reason.
  ASSERT_GT(contarDb("SELECT COUNT(*) FROM usuarios WHERE ativo = 1 AND deletado_em IS NULL"), 0);
  {
    // inside the initial load's operation, as the bootstrap that calls it runs
    const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
    ASSERT_TRUE(boot._executarVerificacaoFinal(db));
  }
  EXPECT_EQ(contarDb("SELECT COUNT(*) FROM usuarios"), usuarios);
  EXPECT_EQ(contarDb("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1"), 1);
  EXPECT_EQ(contarDb("SELECT COUNT(*) FROM clientes WHERE id = 'CLI-PADRAO-CONSUMIDOR'"), 0);

  // no active user and no default customer: both made, once
  {
    const auto preparo = preparoDoTeste();
    // Users are deactivated, not deleted, so the total still includes them and the new
    // administrator makes it usuarios + 1. It also shows that inactive users do not count as
    // someone who can manage the shop.
    db->execute("UPDATE usuarios SET ativo = 0");
  }
  {
    const auto preparo = preparoDoTeste();
    // cli-da-loja keeps the name 'Consumidor Final' and stays active but loses the flag. The check
    // must still create its own customer, so the name alone does not make a default.
    db->execute("UPDATE clientes SET is_padrao = 0");
  }
  // The first pass creates both rows and the second must find them: the expected counts are the
  // same in both passes, so a duplicate fails on vez = 1.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    {
      // inside the initial load's operation, as the bootstrap that calls it runs
      const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
      ASSERT_TRUE(boot._executarVerificacaoFinal(db));
    }
    EXPECT_EQ(contarDb("SELECT COUNT(*) FROM usuarios"), usuarios + 1);
    EXPECT_EQ(contarDb("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND id = 'CLI-PADRAO-CONSUMIDOR' AND "
                       "nome = 'Consumidor Final' AND ativo = 1 AND tipo_pessoa = 'PF'"),
              1);
  }
  // The other users were deactivated above, so the one active row is the administrator just
  // created. If there were none, value(0) gives an empty row and the comparisons below report it.
  const DbRow admin = db->rawQuery("SELECT * FROM usuarios WHERE ativo = 1 AND deletado_em IS NULL").value(0);
  EXPECT_EQ(admin.value("login").toString(), "admin");
  EXPECT_EQ(admin.value("is_admin").toInt(), 1);
  // Compares the beginning alone, so modules can be added further on in the list without touching
  // this test.
  EXPECT_TRUE(admin.value("permissoes_json").toString().startsWith(R"({"modulos":["pdv","dashboard",)"));
  // the installation's initial password, stored as its Argon2id hash
  const QString senha = admin.value("senha").toString();
  EXPECT_TRUE(senha.startsWith(PasswordSecurityService::prefixo())) << senha.toStdString();
  EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword(kSenhaInicialLotes, senha));
  // The login is "admin", but the password must not be: it comes from the environment variable set
  // in SetUp.
  EXPECT_FALSE(PasswordSecurityService::instance().verifyPassword("admin", senha));

  // without the company's settings the check fails
  {
    const auto preparo = preparoDoTeste();
    // Removes all three keys, since one that remains could be enough for the check. The user and
    // the customer are still there, so the settings are the only thing missing.
    db->execute("DELETE FROM configuracoes WHERE chave IN ('nome_fantasia', 'razao_social', 'cnpj_cpf')");
  }
  {
    // inside the initial load's operation, as the bootstrap that calls it runs
    const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
    EXPECT_FALSE(boot._executarVerificacaoFinal(db));
  }
  // Lets go of this handle before TearDown closes the helper and the directory is removed.
  db.reset();
}

// A load resumed under a newer summary: rows of the first run are as of the older snapshot,
// so the pull starts at the first summary's cursor; a product page of the resumed run
// already holds the stock moved in between, and that movement is not counted again.
TEST_F(SyncBootstrapLotesTest, AResumedLoadPullsWhatChangedBetweenTheSummariesAndMovesTheStockOnce) {
  TerminalLotes& a = terminal("a");
  // Written out instead of using produtosNoServidor because these rows need a stock of 10.0 and
  // one common price, so that a later change to either shows up. 600 products make a page of 500
  // and one of 100.
  for (int i = 0; i < 600; ++i) {
    const QString id = QStringLiteral("prod-%1").arg(i, 5, 10, QLatin1Char('0'));
    a.sync->adicionarOutbox(*a.db, "produtos", id, "INSERT",
                            {{"id", id},
                             {"sku", QStringLiteral("SKU-%1").arg(i)},
                             {"description", QStringLiteral("Produto %1").arg(i)},
                             {"sale_price_cents", 100},
                             {"estoque", 10.0}});
  }
  auto enviarTudo = [&] {
    for (int i = 0; i < 40 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
    ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  };
  enviarTudo();
  // Nothing is pushed between this line and the first load, so this is the cursor its summary
  // carries and the one the pull must later start from.
  const qint64 primeiroResumo = fimDoLog(a);

  TerminalLotes& b = terminal("b");
  const QString tenant = b.sync->tenantId();
  auto& boot = SyncBootstrapService::instance();
  // the second page of products fails: the first 500 are as of the first summary
  bool armada = false;
  EXPECT_FALSE(boot.executarBootstrapEmLotes(
      [&](const BootstrapProgress& p) {
        if (p.etapa == "produtos" && p.mensagem == "500 de 600 itens recebidos com sucesso" && !armada) {
          armada = true;
          servidor_->definirFalha("/api/sync/bootstrap/batch",
                                  {500, "{\"sucesso\":false}", "application/json", 0, false, 1});
        }
      },
      b.db));
  ASSERT_TRUE(armada);
  ASSERT_EQ(contar(b, "SELECT COUNT(*) FROM produtos WHERE id LIKE 'prod-%'"), 500);

  // between the two summaries: a price of a loaded product, a sale out of it and one out of a
  // product the resumed run loads
  a.sync->adicionarOutbox(
      *a.db, "produtos", "prod-00010", "UPDATE",
      {{"id", "prod-00010"}, {"sku", "SKU-10"}, {"description", "Produto 10"}, {"sale_price_cents", 999}});
  // Quantities are listed as positive amounts and sent negated, as a SAIDA carries them.
  // prod-00010 is already on b; prod-00550 belongs to the page that failed and will be loaded with
  // its sale already deducted.
  for (const auto& [mov, produto, qtd] :
       {std::tuple{"mov-1", "prod-00010", 3.0}, std::tuple{"mov-2", "prod-00550", 4.0}})
    a.sync->adicionarOutbox(
        *a.db, "movimentacoes_estoque", mov, "INSERT",
        {{"id", mov}, {"produto_id", produto}, {"filial_id", "STORE-001"}, {"tipo", "SAIDA"}, {"quantidade", -qtd}});
  enviarTudo();
  // The log has to have moved on, or both summaries would carry the same cursor and the check
  // below could not tell which one was kept.
  ASSERT_GT(fimDoLog(a), primeiroResumo);

  // the read of the movements between the summaries first gets a page from before its cursor:
  // it asks again from where it stands instead of stopping with none counted
  servidor_->definirFalhasPull(1, 0, 0);
  ASSERT_TRUE(boot.executarBootstrapEmLotes({}, b.db)) << texto(b, "SELECT last_error FROM sync_state").toStdString();
  // Keeping the second summary's cursor would skip the changes made between the two, and
  // prod-00010 would stay at its old price and stock on this terminal.
  EXPECT_EQ(contar(b, "SELECT last_server_cursor FROM sync_state WHERE empresa_id = ?", {tenant}), primeiroResumo);
  EXPECT_EQ(texto(b, "SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"),
            QString::number(primeiroResumo));
  // Pulls until b stands at the end of the server's log, with at most 10 rounds; the check after
  // the loop tells arriving there from running out of rounds.
  for (int i = 0; i < 10 && b.sync->obterUltimoCursor() < fimDoLog(a); ++i)
    ASSERT_TRUE(b.sync->executarPull()) << b.sync->logs().join('\n').toStdString();
  ASSERT_EQ(b.sync->obterUltimoCursor(), fimDoLog(a));

  EXPECT_EQ(contar(b, "SELECT preco_venda_centavos FROM produtos WHERE id = 'prod-00010'"), 999);
  // Two products with a sale and two without, one of each per page. prod-00010: loaded at 10, the
  // pulled -3 gives 7. prod-00550: loaded at 6, already 10 - 4, so applying mov-2 again would give
  // 2. prod-00020 and prod-00560 stay at 10.
  const QString estoque =
      "SELECT id || ':' || estoque FROM produtos WHERE id IN ('prod-00010', 'prod-00550', "
      "'prod-00020', 'prod-00560') ORDER BY id";
  const DbRows r = b.db->rawQuery(estoque);
  QStringList vistos;
  for (const DbRow& l : r) vistos << l.first().toString();
  EXPECT_EQ(vistos.join(' '), "prod-00010:7.0 prod-00020:10.0 prod-00550:6.0 prod-00560:10.0");
  // The movement that must not change the stock again is still stored as a row, so b's movement
  // history is complete.
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM movimentacoes_estoque WHERE id IN ('mov-1', 'mov-2')"), 2);
}

// A sale judges the warehouse balance: a loaded product holds its loaded stock there, and a
// movement pulled after the load moves both alike; the product keeps the sync id it travels by.
TEST_F(SyncBootstrapLotesTest, ALoadedProductHoldsItsStockInTheWarehouseTheCounterSellsFrom) {
  TerminalLotes& a = terminal("a");
  auto enviarTudo = [&] {
    for (int i = 0; i < 40 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
  };
  // keyed by its sync id, which is not its row id
  a.sync->adicionarOutbox(*a.db, "produtos", "sync-saldo", "INSERT",
                          {{"id", "prod-saldo"},
                           {"sync_id", "sync-saldo"},
                           {"sku", "SKU-SALDO"},
                           {"description", "Produto do saldo"},
                           {"sale_price_cents", 100},
                           {"estoque", 10.0}});
  // the product's stock is its ledger's: the registration's entry, then a sale
  a.sync->adicionarOutbox(*a.db, "movimentacoes_estoque", "mov-inicial", "INSERT",
                          {{"id", "mov-inicial"},
                           {"produto_id", "prod-saldo"},
                           {"filial_id", "STORE-001"},
                           {"tipo", "ENTRADA"},
                           {"quantidade", 10.0},
                           {"motivo", "Estoque inicial do cadastro do produto"}});
  // The movements add up to 10 - 3 = 7, while the product row was sent with 10.0. Finding 7 after
  // the load shows that the sale was taken into account.
  a.sync->adicionarOutbox(*a.db, "movimentacoes_estoque", "mov-antes", "INSERT",
                          {{"id", "mov-antes"},
                           {"produto_id", "prod-saldo"},
                           {"filial_id", "STORE-001"},
                           {"tipo", "SAIDA"},
                           {"quantidade", -3.0},
                           {"motivo", "Venda"}});
  enviarTudo();

  TerminalLotes& b = terminal("b");
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, b.db))
      << texto(b, "SELECT last_error FROM sync_state").toStdString();
  // The sum covers the product's balances in all warehouses. Without any balance row it gives -1,
  // which cannot pass for an empty stock of 0.
  const QString saldo =
      "SELECT COALESCE(SUM(quantidade), -1) FROM armazem_estoque_saldos WHERE produto_id = 'prod-saldo'";
  const QString total = "SELECT estoque FROM produtos WHERE id = 'prod-saldo'";
  EXPECT_EQ(texto(b, total).toDouble(), 7.0);
  EXPECT_EQ(texto(b, saldo).toDouble(), 7.0);
  EXPECT_EQ(texto(b, "SELECT sync_id FROM produtos WHERE id = 'prod-saldo'").toStdString(), "sync-saldo");

  a.sync->adicionarOutbox(*a.db, "movimentacoes_estoque", "mov-depois", "INSERT",
                          {{"id", "mov-depois"},
                           {"produto_id", "prod-saldo"},
                           {"filial_id", "STORE-001"},
                           {"tipo", "SAIDA"},
                           {"quantidade", -2.0},
                           {"motivo", "Venda"}});
  enviarTudo();
  // From here the movement arrives by pull and not by load: 7 - 2 = 5 is expected in the product's
  // total and in the warehouse balance, so neither may be updated without the other.
  for (int i = 0; i < 10 && b.sync->obterUltimoCursor() < fimDoLog(a); ++i)
    ASSERT_TRUE(b.sync->executarPull()) << b.sync->logs().join('\n').toStdString();
  EXPECT_EQ(texto(b, total).toDouble(), 5.0);
  EXPECT_EQ(texto(b, saldo).toDouble(), 5.0);
}

// A loaded user carries every column a pulled one does, as the writer that pushed it named them:
// its modules and actions, its restriction to the counter, who made it. The columns walked are
// the ones the program says travel, so one added later is held here unnamed.
TEST_F(SyncBootstrapLotesTest, ALoadedUserCarriesEveryColumnAPulledUserCarries) {
  // The user is pushed once from "a" and reaches "b" by load and "c" by pull. The two rows are
  // then compared column by column.
  TerminalLotes& a = terminal("a");
  const QString permissoes = R"({"modulos":["pdv","caixa"],"acoes":["ver","abrir_fechar_caixa"]})";
  // a value for each column that travels, none its column's default
  const QVariantMap valores = {
      {"empresa_id", SyncService::formatarTenantId(kCnpjLotes)},
      {"nome", "Caixa Dois"},
      {"login", "caixa2"},
      {"password_hash", "$argon2id$v=19$m=65536,t=3,p=1$c2FsdA$aGFzaA"},
      {"email", "caixa2@loja.com.br"},
      {"telefone", "(11) 3333-4444"},
      {"cargo", "Operador de Caixa"},
      {"ativo", 1},
      {"is_admin", 0},
      {"permissoes_json", permissoes},
      {"sync_id", "usuario-caixa2"},
      {"criado_em", "2026-11-02T10:15:00.000Z"},
      {"criado_por", "Carla Souza"},
      {"atualizado_por", "Carla Souza"},
      {"somente_pdv", 1},
  };
  // Fails with the column's name when the program's list has one without a value here, so a new
  // column cannot go through this test unexercised.
  for (const QString& c : SyncCampos::colunasDoUsuarioRecebidas())
    ASSERT_TRUE(valores.contains(c)) << "sem valor de teste para a coluna " << c.toStdString();
  // The row's id is not among the compared columns, so it is added to a copy for the push and
  // `valores` keeps only what the list is checked against.
  QVariantMap linha = valores;
  linha.insert("id", "usuario-caixa2");
  a.sync->adicionarOutbox(*a.db, "usuarios", "usuario-caixa2", "INSERT", linha);
  for (int i = 0; i < 10 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
    ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
  TerminalLotes& carregado = terminal("b");
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, carregado.db))
      << texto(carregado, "SELECT last_error FROM sync_state").toStdString();
  // This terminal never runs the bootstrap, so its row comes from the pull alone and serves as the
  // reference for the loaded one.
  TerminalLotes& puxado = terminal("c");
  for (int i = 0; i < 5 && contar(puxado, "SELECT COUNT(*) FROM usuarios WHERE id = 'usuario-caixa2'") < 1; ++i)
    ASSERT_TRUE(puxado.sync->executarPull()) << puxado.sync->logs().join('\n').toStdString();
  for (const QString& c : SyncCampos::colunasDoUsuarioRecebidas()) {
    SCOPED_TRACE(c.toStdString());
    const QString sql = QStringLiteral("SELECT %1 FROM usuarios WHERE id = 'usuario-caixa2'").arg(c);
    EXPECT_EQ(texto(carregado, sql).toStdString(), texto(puxado, sql).toStdString());
  }
  // Equal rows could still be wrong in the same way, so these columns are also compared with the
  // values that were sent.
  EXPECT_EQ(contar(carregado, "SELECT somente_pdv FROM usuarios WHERE login = 'caixa2'"), 1);
  EXPECT_EQ(texto(carregado, "SELECT criado_por FROM usuarios WHERE login = 'caixa2'").toStdString(), "Carla Souza");
  EXPECT_EQ(texto(carregado, "SELECT permissoes_json FROM usuarios WHERE login = 'caixa2'").toStdString(),
            permissoes.toStdString());
}

// A loaded row is the server's row: what the server holds no value for stays NULL, the row keeps
// the id it travels by as its sync id, a row deleted before the load is inactive, and a stock
// movement whose writer named no reason does not stop the load.
TEST_F(SyncBootstrapLotesTest, ALoadedRowKeepsTheServersValuesAndTheIdItTravelsBy) {
  TerminalLotes& a = terminal("a");
  // Two ways of having no value: telefone is sent as an explicit null, while email and cep are not
  // sent at all. All three must be NULL after the load.
  a.sync->adicionarOutbox(*a.db, "clientes", "cli-nulos", "INSERT",
                          {{"id", "cli-nulos"}, {"nome", "Cliente sem contato"}, {"telefone", QVariant()}});
  // The counterpart of cli-nulos: an empty text that was really sent must stay empty and not turn
  // into NULL.
  a.sync->adicionarOutbox(*a.db, "clientes", "cli-vazio", "INSERT",
                          {{"id", "cli-vazio"}, {"nome", "Cliente de telefone vazio"}, {"telefone", ""}});
  a.sync->adicionarOutbox(*a.db, "fornecedores", "forn-nulos", "INSERT",
                          {{"id", "forn-nulos"}, {"nome_fantasia", "Fornecedor sem contato"}});
  // Sent without a sync_id, like the customers and the supplier here, so the loaded row has to
  // take the id it was queued under.
  a.sync->adicionarOutbox(*a.db, "categorias", "cat-sem-sync", "INSERT",
                          {{"id", "cat-sem-sync"}, {"nome", "Categoria sem sync id"}});
  a.sync->adicionarOutbox(*a.db, "produtos", "prod-mov", "INSERT",
                          {{"id", "prod-mov"}, {"sku", "SKU-MOV"}, {"description", "Produto movido"}});
  // Has no motivo; the load is expected to store the text 'Movimentação Remota' in its place.
  a.sync->adicionarOutbox(
      *a.db, "movimentacoes_estoque", "mov-sem-motivo", "INSERT",
      {{"id", "mov-sem-motivo"}, {"produto_id", "prod-mov"}, {"tipo", "SAIDA"}, {"quantidade", -1.0}});
  for (int i = 0; i < 10 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
    ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();

  TerminalLotes& b = terminal("b");
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, b.db))
      << texto(b, "SELECT last_error FROM sync_state").toStdString();
  // A query that yields one text and the value it must give; the loop below runs them all against
  // the loaded terminal.
  struct Caso {
    const char* sql;
    const char* esperado;
  };
  // The '<nulo>' marker is needed because texto returns empty text for a NULL, which would make
  // the customer with a null phone look the same as the one with an empty phone.
  const Caso casos[] = {
      {"SELECT COALESCE(telefone, '<nulo>') FROM clientes WHERE id = 'cli-nulos'", "<nulo>"},
      {"SELECT COALESCE(email, '<nulo>') FROM clientes WHERE id = 'cli-nulos'", "<nulo>"},
      {"SELECT COALESCE(cep, '<nulo>') FROM clientes WHERE id = 'cli-nulos'", "<nulo>"},
      {"SELECT COALESCE(telefone, '<nulo>') FROM clientes WHERE id = 'cli-vazio'", ""},
      {"SELECT COALESCE(email, '<nulo>') FROM fornecedores WHERE id = 'forn-nulos'", "<nulo>"},
      {"SELECT COALESCE(cnpj_cpf, '<nulo>') FROM fornecedores WHERE id = 'forn-nulos'", "<nulo>"},
      {"SELECT COALESCE(codigo_barras, '<nulo>') FROM produtos WHERE id = 'prod-mov'", "<nulo>"},
      {"SELECT sync_id FROM categorias WHERE id = 'cat-sem-sync'", "cat-sem-sync"},
      {"SELECT sync_id FROM clientes WHERE id = 'cli-nulos'", "cli-nulos"},
      {"SELECT sync_id FROM fornecedores WHERE id = 'forn-nulos'", "forn-nulos"},
      {"SELECT motivo FROM movimentacoes_estoque WHERE id = 'mov-sem-motivo'", "Movimentação Remota"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(texto(b, QString::fromUtf8(c.sql)).toStdString(), c.esperado);
  }
}

// Promotions, their items and the price history made before a terminal's load reach it, each
// promotion row under its own id here and the uuid it travels by.
TEST_F(SyncBootstrapLotesTest, PromotionsAndPriceHistoryMadeBeforeTheLoadReachTheNewTerminal) {
  // Uses the real repositories and the promotion service instead of hand-written outbox rows, so
  // what travels is what those writers queue.
  TerminalLotes& a = terminal("a");
  SyncOutboxPort fila(*a.sync);
  ProdutoModel p("SKU-PROMO", "Produto em promoção", 200, 500);
  // A lambda called on the spot: the guard ends with it, and the new product's id can still be a
  // constant.
  const QString produto = [&] {
    const auto preparo = preparoDoTeste();
    return ProdutoRepository(a.db, fila).insert(p, QStringLiteral("filial-matriz"));
  }();
  ProdutoModel lido = *ProdutoRepository(a.db, fila).getById(produto);
  // The price is changed through the repository, so that the product has a price change behind it
  // when product_price_history is compared below.
  lido.precoVendaCentavos = 550;
  {
    const auto preparo = preparoDoTeste();
    ProdutoRepository(a.db, fila).update(lido);
  }
  PromocaoModel promocao;
  promocao.nome = QStringLiteral("Promoção anterior à carga");
  promocao.status = StatusPromocao::active;
  // From yesterday to five days ahead, so the promotion is in force when the new terminal looks it
  // up at the end.
  promocao.dataInicio = QDateTime::currentDateTimeUtc().addDays(-1);
  promocao.dataFim = QDateTime::currentDateTimeUtc().addDays(5);
  PromocaoItemModel item;
  item.produtoId = produto;
  item.precoPromocionalCentavos = 350;
  PromotionService(a.db, fila).salvarPromocao(promocao, {}, {item}, QStringLiteral("teste"));
  // Runs at least two cycles even if the queue looks empty, then up to ten while something is
  // unsent. What a cycle returns is not looked at; the check after the loop decides.
  for (int i = 0; i < 10 && (i < 2 || contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0); ++i)
    a.sync->executarCiclo();
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0)
      << a.sync->logs().join('\n').toStdString();

  TerminalLotes& b = terminal("b");
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, b.db))
      << texto(b, "SELECT last_error FROM sync_state").toStdString();
  // Rows are identified by uuid because the promotions' local ids may differ between terminals.
  // texto reads the first row alone, and ordering by uuid makes both terminals offer the same one.
  for (const char* sql : {"SELECT uuid || ':' || nome || ':' || status FROM promocoes ORDER BY uuid",
                          "SELECT uuid || ':' || preco_promocional_centavos FROM promocao_itens ORDER BY uuid",
                          "SELECT uuid || ':' || product_id || ':' || old_price_cents || ':' || new_price_cents FROM "
                          "product_price_history ORDER BY uuid"}) {
    SCOPED_TRACE(sql);
    const QString deA = texto(a, QString::fromUtf8(sql));
    // Two empty results would compare equal, so the source must have the row first. A NULL in any
    // joined column also ends here, since it empties the whole text.
    ASSERT_FALSE(deA.isEmpty());
    EXPECT_EQ(texto(b, QString::fromUtf8(sql)).toStdString(), deA.toStdString());
  }
  // the items join their promotion, so the promotion applies on the new terminal too
  EXPECT_EQ(texto(b, "SELECT p.uuid FROM promocao_itens i JOIN promocoes p ON p.id = i.promocao_id"),
            texto(a, "SELECT uuid FROM promocoes"));
  SyncOutboxPort filaB(*b.sync);
  // Asks the way the program does, by product, so the status, the dates and the item's link to its
  // promotion all have to have survived the load.
  const auto vigente = PromocaoRepository(b.db, filaB).buscarPromocaoAtivaParaProduto(produto);
  ASSERT_TRUE(vigente.has_value());
  EXPECT_EQ(vigente->nome, promocao.nome);
  // what was loaded is not queued back
  EXPECT_EQ(contar(b,
                   "SELECT COUNT(*) FROM sync_outbox WHERE entity IN ('promocoes', 'promocao_itens', "
                   "'product_price_history') AND status <> 'SYNCED'"),
            0);
}
