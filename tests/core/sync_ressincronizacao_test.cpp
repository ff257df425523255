// The clean resynchronisation over the older one-request load (asked by name) against the central server's stand-in
// running as its own process: one terminal writes through the program's repositories and
// pushes, another empties its business tables and reloads them from the server; unsent changes
// refuse it and a failing table takes the whole clear back; the load's field maps and envelope
// on answers the stand-in is told to give.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/categoria_model.h"
#include "models/cliente_model.h"
#include "models/produto_model.h"
#include "repositories/caixa_repository.h"
#include "repositories/categoria_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/venda_repository.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Every terminal of these tests is given this one company, so they share a tenant on the server;
// that is why what one pushes can come back in another's load. The tenant id is derived from it
// with formatarTenantId, not written by hand.
const QString kCnpjResync = QStringLiteral("12.ABC.345/0001-01");
const QString kRotaLegado = QStringLiteral("/api?action=sync_bootstrap");

// One simulated till: its database file, its service and the outbox port its repositories write
// through. The port is built on *sync, so it is declared after it: members are destroyed in
// reverse order, and the port goes first.
struct TerminalResync {
  QString arquivo;
  std::shared_ptr<Database> db;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> fila;
};

// Each test gets its own temporary directory, server process, breaker and terminals, so no rows or
// cursors carry over from one test to the next. Within a test the terminals share the server and
// the breaker, but each has its own database file.
class SyncRessincronizacaoTest : public ::testing::Test {
 protected:
  // The server has to be running before the first call to terminal(), which reads its base URL and
  // registers with it at once.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-ressincronizacao");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
  }
  // The terminals go first, while the server and the breaker they use still exist. A test may
  // already have reset servidor_ itself; resetting an empty unique_ptr does nothing.
  void TearDown() override {
    terminais_.clear();
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // Opens a till, puts it in the company and registers it, ready to push and pull. The name
  // becomes part of the file and preference paths, so two tills of one test need different names.
  // The returned reference stays valid when more are added: the vector may move its unique_ptrs,
  // but not the objects they own.
  TerminalResync& terminal(const QString& nome) {
    auto t = std::make_unique<TerminalResync>();
    t->arquivo = dir_.filePath(nome + ".db");
    t->db = BancoModelo::abrirTerminal(t->arquivo, dir_.filePath("prefs-" + nome), servidor_->baseUrl());
    t->sync = std::make_unique<SyncService>(t->db);
    t->sync->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    // The same limit of 5000 ms for each kind of request, so that a server that stops answering
    // ends in a failed call instead of a long wait.
    tempos.pushMs = tempos.registroMs = tempos.pullMs = tempos.saudeMs = tempos.bootstrapMs = 5000;
    t->sync->definirTemposLimite(tempos);
    // The breaker is the fixture's, shared by the terminals of a test, and its clock is relogio_,
    // which stands still until a test advances it.
    t->sync->usarCircuitBreaker(&breaker_);
    t->fila = std::make_unique<SyncOutboxPort>(*t->sync);
    {
      const auto preparo = preparoDoTeste();
      // Unsent entries must not stand in the way of setting the company here, hence permitir. The
      // rows a test writes itself come after this call, so they are not put at risk by it.
      t->sync->definirContextoEmpresa(kCnpjResync, DescarteNaoEnviados::permitir);
    }
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and cannot be
    // used in a function that returns a reference. A failed registration is recorded and the test
    // goes on.
    EXPECT_TRUE(t->sync->registrarTerminal(t->sync->deviceId(), "Caixa " + nome, "STORE-001",
                                           SyncService::formatarTenantId(kCnpjResync), "Loja"))
        << t->sync->logs().join('\n').toStdString();
    terminais_.push_back(std::move(t));
    return *terminais_.back();
  }

  static qint64 contar(TerminalResync& t, const QString& sql, const QVariantList& args = {}) {
    return t.db->firstIntValue(sql, args).value_or(-1);
  }
  // Reads the first column of the first row, so the query should select just one. A missing row
  // gives the marker text, which cannot be mistaken for a column that is empty.
  static QString valor(TerminalResync& t, const QString& sql, const QVariantList& args = {}) {
    const DbRows r = t.db->rawQuery(sql, args);
    return r.isEmpty() ? QStringLiteral("<nenhuma>") : r.first().first().toString();
  }
  // The table name is put into the text because SQL cannot bind an identifier; the id is bound. No
  // match gives an empty row, which the tests use to assert that a record was not created.
  static DbRow linha(TerminalResync& t, const QString& tabela, const QString& id) {
    const DbRows r = t.db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
    return r.isEmpty() ? DbRow() : r.first();
  }
  // Turns each row into one comparable text, for example "id=v-1_it_1|quantidade=2", so whole
  // results can be compared as lists. The order of the rows is the query's, so comparisons of
  // several rows need an ORDER BY.
  static QStringList linhas(TerminalResync& t, const QString& sql) {
    QStringList out;
    for (const DbRow& r : t.db->rawQuery(sql)) {
      QStringList campos;
      for (auto it = r.cbegin(); it != r.cend(); ++it) campos << it.key() + "=" + it.value().toString();
      out << campos.join('|');
    }
    return out;
  }
  // The cursor is kept as text in the settings table, so it is compared as text, for example "77".
  static QString cursor(TerminalResync& t) {
    return valor(t, "SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'");
  }
  // Searches the whole log the terminal holds, not just the last operation. A negative check
  // therefore covers everything since the terminal was made or since limparLogs().
  static bool logTem(TerminalResync& t, const QString& trecho) { return t.sync->logs().join('\n').contains(trecho); }
  // Row counts of every table the clear empties, the outbox and the dead letters.
  static QMap<QString, qint64> contagens(TerminalResync& t) {
    QMap<QString, qint64> out;
    // The list comes from the service itself, so a table added to the clear is counted here
    // without changing the tests.
    QStringList tabelas = SyncService::tabelasRessincronizacao();
    tabelas << "sync_outbox"
            << "sync_dead_letter";
    // A table absent from this database is left out of the map instead of appearing as -1. Two
    // maps are equal only if the same tables exist with the same counts.
    for (const QString& tabela : tabelas)
      if (t.db->hasTable(tabela)) out.insert(tabela, contar(t, "SELECT COUNT(*) FROM " + tabela));
    return out;
  }

  // A: a category, a product, a customer, an open cash register and a sale through the program's
  // writers, every row of the synchronised tables queued, and all of it pushed.
  QString vendaEmpurrada(TerminalResync& a, QString* produtoId = nullptr) {
    const QString vendaId = venda(a, produtoId);
    // The scan must come before the push: it queues local rows that the writers did not queue
    // themselves, such as those the database already had when it was opened.
    a.sync->assegurarTodasTabelasLocaisEnfileiradas(*a.db);
    empurrarTudo(a);
    return vendaId;
  }
  // Writes one complete sale through the repositories and returns its id without sending anything.
  // The random parts of the category name and the product code let it be called more than once in
  // a test without clashing.
  static QString venda(TerminalResync& a, QString* produtoId = nullptr) {
    CategoriaModel categoria;
    categoria.nome = "Padaria do Teste " + UuidUtil::v4().left(6);
    {
      const auto preparo = preparoDoTeste();
      CategoriaRepository(a.db, *a.fila).insert(categoria);
    }
    // The id is read back by name, which the random suffix makes specific enough to find the row
    // just written.
    const QString categoriaId =
        a.db->rawQuery("SELECT id FROM categorias WHERE nome = ?", {categoria.nome}).value(0).value("id").toString();
    ProdutoModel produto("PAO-" + UuidUtil::v4().left(6), "Pão francês", 50, 90);
    produto.estoque = 100;
    produto.categoriaId = categoriaId;
    // The lambda keeps the preparation guard alive for the insert alone, while pid can still be
    // const and be used further down.
    const QString pid = [&] {
      const auto preparo = preparoDoTeste();
      return ProdutoRepository(a.db, *a.fila).insert(produto, QStringLiteral("filial-matriz"));
    }();
    if (produtoId) *produtoId = pid;
    ClienteModel cliente;
    cliente.definirIdentidade(UuidUtil::v7(), {});
    cliente.nome = "Ana Souza";
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(a.db, *a.fila).insert(cliente);
    }
    CaixaRepository caixas(a.db, *a.fila);
    // An open cash register is reused, so a second sale on the same terminal does not try to open
    // another one.
    std::optional<CaixaModel> caixa = caixas.getCaixaAberto();
    if (!caixa) {
      const auto preparo = preparoDoTeste();
      caixa = caixas.abrirCaixa(10000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt);
    }
    VendaRepository::Dependencias dep;
    dep.database = a.db;
    // A plain pointer: the terminal keeps ownership of the port and outlives this repository.
    dep.outbox = a.fila.get();
    VendaItemModel item;
    item.produtoId = pid;
    item.codigoProduto = produto.codigoInterno;
    item.descricaoProduto = "Pão francês";
    // The amounts are in cents and must agree with each other: 3 units at 90 make 270, which is
    // also the subtotal, the total and the amount received, so there is neither discount nor
    // change.
    item.quantidade = 3;
    item.precoUnitarioCentavos = 90;
    item.totalCentavos = 270;
    VendaModel v;
    v.itens = {item};
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 270;
    v.caixaId = caixa->id;
    // Declared just before the return so that it is still alive while finalizarVenda runs.
    const auto preparo = preparoDoTeste();
    return VendaRepository(dep).finalizarVenda(v, false).id;
  }
  // One push need not empty the outbox, so it repeats until no entry is left unsynced, at most 10
  // times. The check after the loop catches entries still stuck by then. A failed ASSERT leaves
  // this function only; the calling test continues.
  void empurrarTudo(TerminalResync& a) {
    for (int i = 0; i < 10 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
    ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  }
  // The stand-in answers the next legacy load with this.
  void proximaCarga(const QByteArray& corpo, int status = 200, const QByteArray& tipo = "application/json") {
    CentralServerProcesso::Falha f;
    f.status = status;
    f.corpo = corpo;
    f.tipo = tipo;
    // Used up by a single request: the load after it gets the server's real answer again.
    f.vezes = 1;
    servidor_->definirFalha(kRotaLegado, f);
  }
  // Keeps the type of each value: 1800 goes out as a number and "1800" as a string. The mapping
  // test relies on that difference.
  static QByteArray json(const QVariantMap& m) { return QJsonDocument::fromVariant(m).toJson(QJsonDocument::Compact); }

  // Declared first, so it is destroyed last, when nothing below it still has a file open in the
  // directory.
  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  // Takes relogio_ in its initialiser, so it must stay declared after it.
  SyncCircuitBreaker breaker_{relogio_};
  // Declared last so that the services, which were given a pointer to breaker_, are destroyed
  // before it even if TearDown did not run to its end.
  std::vector<std::unique_ptr<TerminalResync>> terminais_;
};

}  // namespace

// A fills the server and B, with different rows of its own, resynchronises. The test then compares
// the two databases, checks how credentials were stored and runs the queueing scan to see that
// nothing received is lined up for sending.
TEST_F(SyncRessincronizacaoTest, EmptiesTheBusinessTablesAndReloadsTheCompanyWithoutQueueingIt) {
  TerminalResync& a = terminal("a");
  QString produtoId;
  const QString vendaId = vendaEmpurrada(a, &produtoId);
  // what the server keeps of the company beyond A's writers: a user with a plain password, a
  // payment integration with a plain token, a card terminal and a picture record
  a.sync->adicionarOutbox(
      *a.db, "usuarios", "u-gerente", "INSERT",
      {{"id", "u-gerente"}, {"login", "Gerente"}, {"name", "Gerente"}, {"password", "Senha#Forte1"}});
  // Like the other entries queued by hand here, this one has no local row in A. What B shows of it
  // later can only have come through the server.
  a.sync->adicionarOutbox(
      *a.db, "payment_integrations", "pi-1", "INSERT",
      {{"id", "pi-1"}, {"provider", "MERCADO_PAGO"}, {"ativo", 1}, {"mp_access_token", "APP-claro"}});
  a.sync->adicionarOutbox(*a.db, "payment_terminals", "pt-1", "INSERT",
                          {{"id", "pt-1"}, {"integration_id", "pi-1"}, {"apelido", "Balcão"}});
  a.sync->adicionarOutbox(*a.db, "product_images", "img-1", "INSERT",
                          {{"id", "img-1"}, {"product_id", produtoId}, {"relative_path", "products/img-1.jpg"}});
  empurrarTudo(a);
  // Read after A's last push and before B exists. The seq of the last entry is what B's cursor has
  // to be after the load, so that the next pull starts right behind it.
  const QVariantList log = servidor_->mudancas(a.sync->tenantId());
  const qint64 fimDoLog = log.last().toMap().value("seq").toLongLong();

  TerminalResync& b = terminal("b");
  // B's own rows: a product and a sale the server never had, an acknowledged outbox entry
  {
    const auto preparo = preparoDoTeste();
    // Written by plain SQL, past the repositories, so no outbox entry is made for it. An unsent
    // one would make the resynchronisation below refuse.
    b.db->execute(
        "INSERT INTO produtos (id, codigo_interno, descricao, preco_venda_centavos, estoque, criado_em, "
        "atualizado_em) VALUES ('p-so-aqui', 'LOCAL-1', 'Só aqui', 100, 5, '2026-01-01', '2026-01-01')");
  }
  {
    const auto preparo = preparoDoTeste();
    // SYNCED entries do not count as unsent: the clear accepts this one and removes it.
    b.db->execute(
        "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, created_at) VALUES "
        "('o-1', 'produtos', 'p-so-aqui', 'INSERT', '{}', 'SYNCED', '2026-01-01')");
  }
  {
    const auto preparo = preparoDoTeste();
    // An old position that must not survive; the load has to replace it with the end of the
    // server's log.
    ConfiguracaoRepository(b.db).set("last_server_cursor", "3");
  }
  // what a product's merge moved: in a table emptied (its rows come back as the server holds
  // them) and in one kept
  {
    const auto preparo = preparoDoTeste();
    // The same record in both tables, so the only difference is whether the clear empties the
    // table: venda_itens is emptied, movimentacoes_estoque is kept.
    for (const char* t : {"venda_itens", "movimentacoes_estoque"})
      b.db->insert("sync_fusoes_referencias", {{"tabela", QString::fromLatin1(t)},
                                               {"registro_id", "r-1"},
                                               {"coluna", "produto_id"},
                                               {"original_id", "p-gemeo"},
                                               {"criado_em", "2026-01-01"}});
  }
  // Taken before the operation and compared after it, so an earlier pull could not spoil the
  // check.
  const int recebidos = b.sync->totalRecebidos();

  b.sync->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar, RecargaDaEmpresa::legada);

  // The note for the emptied table went with its rows; the one for the kept table is still needed,
  // because its rows still carry the moved reference.
  EXPECT_EQ(linhas(b, "SELECT tabela FROM sync_fusoes_referencias"), QStringList{"tabela=movimentacoes_estoque"});

  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM produtos WHERE id = 'p-so-aqui'"), 0);
  // Zero covers two things: the old acknowledged entry is gone, and the load wrote the company's
  // rows without queueing them.
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(cursor(b), QString::number(fimDoLog));
  EXPECT_EQ(b.sync->status(), SyncStatusState::upToDate);
  EXPECT_FALSE(b.sync->sincronizando());
  EXPECT_TRUE(logTem(b, "[CLEAN-SYNC] Base pronta. Iniciando BOOTSTRAP do servidor para " + b.sync->tenantId()));
  EXPECT_TRUE(logTem(b, "[BOOTSTRAP][OK]"));
  // no cycle ran inside the operation: nothing was pulled
  EXPECT_EQ(b.sync->totalRecebidos(), recebidos);
  EXPECT_FALSE(logTem(b, "[PULL]"));

  // For each table, the columns that must be equal in both databases. A column that may differ
  // between terminals is simply not listed.
  const struct {
    const char* tabela;
    const char* colunas;
  } tabelas[] = {
      {"categorias", "id, nome"},
      {"produtos", "id, codigo_interno, descricao, preco_venda_centavos, categoria_id, estoque"},
      {"clientes", "id, nome"},
      {"vendas", "id, numero_venda, caixa_id, total_centavos, status"},
      {"venda_itens", "id, venda_id, produto_id, quantidade, preco_unitario_centavos, total_centavos"},
      {"venda_pagamentos", "id, venda_id, forma_pagamento_nome, valor_centavos"},
  };
  for (const auto& t : tabelas) {
    SCOPED_TRACE(t.tabela);
    // Builds the inside of an IN list from A's ids: the rows "id=x" and "id=y" become x','y, and
    // the quotes around %3 in the query close it to 'x','y'. Limiting the query to A's ids keeps
    // B's own rows out of the comparison.
    const QString ids =
        // the default customer is each terminal's own
        linhas(a, QStringLiteral("SELECT id FROM %1").arg(t.tabela) +
                      (QLatin1String(t.tabela) == QLatin1String("clientes") ? " WHERE COALESCE(is_padrao, 0) = 0" : ""))
            .replaceInStrings("id=", "")
            .join("','");
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE id IN ('%3') ORDER BY id")
                            .arg(QString::fromLatin1(t.colunas), QString::fromLatin1(t.tabela), ids);
    const QStringList deA = linhas(a, sql);
    // Without this, two empty lists would compare equal and the table would pass with nothing
    // loaded.
    EXPECT_FALSE(deA.isEmpty());
    EXPECT_EQ(linhas(b, sql), deA);
  }
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {vendaId}), 1);
  // The clear empties clientes as well, so this also shows that B has its default customer again,
  // and not a second one beside it.
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL"), 1);

  // the plain password is kept only as its hash; the token only enciphered, and it reads back
  EXPECT_TRUE(valor(b, "SELECT password_hash FROM usuarios WHERE login = 'gerente'")
                  .startsWith(PasswordSecurityService::prefixo()));
  const QString token = valor(b, "SELECT mp_access_token FROM payment_integrations WHERE id = 'pi-1'");
  EXPECT_TRUE(ProtecaoSegredos::isEncrypted(token)) << token.toStdString();
  // Deciphering needs the same context as enciphering, made of the column name and the row id, so
  // this also shows that the token was bound to its own row.
  EXPECT_EQ(CredentialEncryptionService::instance().decrypt(
                token, PagamentoIntegracaoRepository::contexto("mp_access_token", "pi-1")),
            "APP-claro");
  EXPECT_FALSE(b.sync->logs().join('\n').contains("APP-claro"));
  // The entry sent had no terminal_id_externo, and the picture below had no file_name. The load
  // fills them in, here with the row's own id.
  EXPECT_EQ(valor(b, "SELECT terminal_id_externo FROM payment_terminals WHERE id = 'pt-1'"), "pt-1");
  EXPECT_EQ(valor(b, "SELECT file_name FROM product_images WHERE id = 'img-1'"), "img-1.jpg");

  // rows that came from the server are never sent back as this terminal's changes (the scan
  // still finds B's own rows, never queued before: its default customer, other tables)
  b.sync->assegurarTodasTabelasLocaisEnfileiradas(*b.db);
  // The default customers are left out because each terminal makes its own, which the scan may
  // rightly queue. For the other rows of these tables the list must be empty.
  EXPECT_EQ(linhas(b,
                   "SELECT entity, entity_id FROM sync_outbox WHERE entity IN ('categorias', 'produtos', "
                   "'clientes', 'formas_pagamento', 'usuarios', 'caixas', 'vendas', 'product_images', "
                   "'payment_integrations', 'payment_terminals') AND entity_id NOT IN (SELECT id FROM clientes WHERE "
                   "is_padrao = 1)"),
            QStringList());
}

// The tables the clear keeps (cash sessions, cash and stock movements among them) hold rows the
// server has: the stock history survives the clear, and none of it is sent again as this
// terminal's new rows.
TEST_F(SyncRessincronizacaoTest, KeptRowsAreNotSentAgainAfterTheClear) {
  // A and B both end up with cash movements, B's partly received and partly its own. After the
  // clear, the outbox and the server's log are both checked for a second sending.
  TerminalResync& a = terminal("a");
  vendaEmpurrada(a);
  // Adds a cash supply of the given cents on either terminal, opening a cash register first if
  // there is none. The amount differs per call, 700 on A and 300 on B.
  auto suprimento = [](TerminalResync& t, qint64 valor) {
    CaixaRepository caixas(t.db, *t.fila);
    std::optional<CaixaModel> caixa = caixas.getCaixaAberto();
    if (!caixa)
      caixa = caixas.abrirCaixa(5000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt);
    MovimentacaoCaixaModel m;
    m.id = UuidUtil::v7();
    m.caixaId = caixa->id;
    m.tipo = TipoMovimentacaoCaixa::SUPRIMENTO;
    m.valorCentavos = valor;
    m.descricao = "Suprimento";
    {
      const auto preparo = preparoDoTeste();
      caixas.addMovimentacao(m);
    }
  };
  suprimento(a, 700);
  empurrarTudo(a);
  TerminalResync& b = terminal("b");
  // Moves the breaker's manual clock on by 600 seconds. No real time counts for it, so a pause it
  // might be keeping would otherwise not end.
  relogio_.advanceSecs(600);
  // The work is done in the condition: pull first, then compare cursors, so at least one pull
  // runs. It ends when B has caught up with A, when a pull fails or after 10 rounds; the assertion
  // below tells whether the rows arrived.
  for (int i = 0; i < 10 && b.sync->executarPull() && b.sync->obterUltimoCursor() < a.sync->obterUltimoCursor(); ++i) {
  }
  ASSERT_GT(contar(b, "SELECT COUNT(*) FROM movimentacoes_caixa"), 0) << b.sync->logs().join('\n').toStdString();
  suprimento(b, 300);
  empurrarTudo(b);
  // The length of the server's log before the clear is also the index of the first entry added
  // later: with 20 entries, the new ones start at index 20.
  const qint64 noServidor = servidor_->mudancas(a.sync->tenantId()).size();
  const QString historicoSql = "SELECT id, produto_id, quantidade FROM movimentacoes_estoque ORDER BY id";
  const QStringList historicoEstoque = linhas(b, historicoSql);
  // An empty history would make the comparison after the clear pass without proving anything.
  ASSERT_FALSE(historicoEstoque.isEmpty());

  b.sync->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar, RecargaDaEmpresa::legada);
  // the stock history stays
  EXPECT_EQ(linhas(b, historicoSql), historicoEstoque);
  b.sync->assegurarTodasTabelasLocaisEnfileiradas(*b.db);
  EXPECT_EQ(linhas(b,
                   "SELECT entity, entity_id FROM sync_outbox WHERE entity IN ('caixas', 'movimentacoes_caixa', "
                   "'movimentacoes_estoque')"),
            QStringList());
  // The scan may have queued other rows, such as the default customer. They are really sent, so
  // that the check below looks at what the server received and not only at the outbox.
  empurrarTudo(b);
  QStringList reenviadas;
  const QVariantList log = servidor_->mudancas(a.sync->tenantId());
  // Each new entry becomes "entity:entity_id", which gives the checks below one text to search.
  for (qsizetype i = noServidor; i < log.size(); ++i)
    reenviadas << log.at(i).toMap().value("entity").toString() + ":" + log.at(i).toMap().value("entity_id").toString();
  EXPECT_FALSE(reenviadas.join(',').contains("movimentacoes_caixa")) << reenviadas.join(',').toStdString();
  // The colon ties the match to the end of the entity name, so the word inside an id does not
  // count.
  EXPECT_FALSE(reenviadas.join(',').contains("caixas:")) << reenviadas.join(',').toStdString();
  EXPECT_FALSE(reenviadas.join(',').contains("movimentacoes_estoque")) << reenviadas.join(',').toStdString();
}

// Three stages on one terminal: refused for outbox entries, refused for a dead letter alone, then
// carried out with permitir. The first stage also checks that a refusal leaves rows, cursor and
// log as they were.
TEST_F(SyncRessincronizacaoTest, UnsentChangesRefuseItAndKeepEverythingUntilTheirLossIsConfirmed) {
  TerminalResync& a = terminal("a");
  vendaEmpurrada(a);
  TerminalResync& b = terminal("b");
  venda(b);  // a sale of B not yet sent
  // One sale queues several entries, so the number is counted and not assumed; the refusal message
  // has to quote this same number.
  const qint64 pendentes = contar(b, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'");
  ASSERT_GT(pendentes, 0);
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(b.db).set("last_server_cursor", "3");
  }
  const auto antes = contagens(b);
  const QStringList vendasAntes = linhas(b, "SELECT id, total_centavos FROM vendas ORDER BY id");

  // A try block and not EXPECT_THROW, because the message is examined too. ADD_FAILURE reports the
  // case where no exception comes.
  try {
    b.sync->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar, RecargaDaEmpresa::legada);
    ADD_FAILURE() << "a ressincronização apagou alterações não enviadas";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith("Ressincronização bloqueada: " + QString::number(pendentes) + " alterações"))
        << e.mensagem().toStdString();
  }
  EXPECT_EQ(contagens(b), antes);
  EXPECT_EQ(linhas(b, "SELECT id, total_centavos FROM vendas ORDER BY id"), vendasAntes);
  EXPECT_EQ(cursor(b), "3");
  EXPECT_FALSE(b.sync->sincronizando());
  // The refusal comes before anything is requested from the server.
  EXPECT_FALSE(logTem(b, "[BOOTSTRAP]"));

  // a dead letter alone is an unsent change too
  empurrarTudo(b);
  {
    const auto preparo = preparoDoTeste();
    // The push just above left no unsent outbox entry, so this row is the one remaining reason for
    // the next refusal.
    b.db->execute(
        "INSERT INTO sync_dead_letter (id, event_id, entity, entity_id, operation, payload, attempts, failed_at, "
        "error_reason) VALUES ('dl-1', 'ev-1', 'clientes', 'c-x', 'UPDATE', '{}', 10, '2026-01-01', 'recusada')");
  }
  EXPECT_THROW(b.sync->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar, RecargaDaEmpresa::legada),
               AppException);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_dead_letter"), 1);

  // confirmed: they go, and the company comes back from the server
  b.sync->limparERessincronizarPorCnpj(DescarteNaoEnviados::permitir, RecargaDaEmpresa::legada);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_dead_letter"), 0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM vendas"), 2);  // A's, and B's own pushed before
  EXPECT_TRUE(logTem(b, "[BOOTSTRAP][OK]"));
}

// The clear is made to fail halfway, after other tables have been emptied, to show that those come
// back and that the terminal is left ready to work.
TEST_F(SyncRessincronizacaoTest, ATableThatCannotBeEmptiedTakesTheWholeClearBack) {
  TerminalResync& b = terminal("b");
  venda(b);
  // With the sale pushed there is nothing unsent, so the call gets past the refusal and reaches
  // the deletions.
  empurrarTudo(b);
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(b.db).set("last_server_cursor", "3");
  }
  const auto antes = contagens(b);
  // These tables are emptied before the failing one. They need rows, or the equal counts at the
  // end would not show that anything was restored.
  ASSERT_GT(antes.value("vendas"), 0);
  ASSERT_GT(antes.value("sync_outbox"), 0);
  // the customers come after the sales, the products and the outbox in the clear
  {
    const auto preparo = preparoDoTeste();
    // The trigger fires once per deleted row, so it needs a customer, which venda() wrote. ABORT
    // undoes just the failing statement in SQLite; the tables emptied earlier come back only
    // through the rollback of the transaction around them.
    b.db->execute(
        "CREATE TRIGGER recusa_exclusao BEFORE DELETE ON clientes BEGIN "
        "SELECT RAISE(ABORT, 'exclusão recusada pelo teste'); END");
  }
  const SyncStatusState statusAntes = b.sync->status();

  try {
    b.sync->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar, RecargaDaEmpresa::legada);
    ADD_FAILURE() << "a limpeza terminou apesar da falha";
  } catch (const AppException& e) {
    // The message names the table that failed and says that nothing was erased. SQLite's own
    // reason goes to the log, which is checked below.
    EXPECT_EQ(e.mensagem(),
              "Não foi possível limpar os dados locais para a ressincronização (tabela clientes). "
              "Nenhum dado foi apagado.");
  }
  EXPECT_EQ(contagens(b), antes);
  EXPECT_EQ(cursor(b), "3");
  EXPECT_TRUE(logTem(b, "exclusão recusada pelo teste"));
  EXPECT_FALSE(logTem(b, "[BOOTSTRAP]"));
  EXPECT_EQ(b.sync->status(), statusAntes);
  EXPECT_FALSE(b.sync->sincronizando());
  ASSERT_TRUE(b.sync->proximoCicloEm().has_value());  // the timer is armed again
  // foreign keys are back on
  EXPECT_EQ(contar(b, "PRAGMA foreign_keys"), 1);
}

// Here the clear succeeds and the load fails, so B's tables are already empty. The sale can return
// only through the pull that replaces the load.
TEST_F(SyncRessincronizacaoTest, ARefusedLoadFallsBackToOneCycleThatPullsFromTheStart) {
  TerminalResync& a = terminal("a");
  const QString vendaId = vendaEmpurrada(a);
  TerminalResync& b = terminal("b");
  // B had received A's sale by pull: the pull from the start brings it again after the clear
  ASSERT_TRUE(b.sync->executarPull()) << b.sync->logs().join('\n').toStdString();
  ASSERT_EQ(contar(b, "SELECT COUNT(*) FROM vendas WHERE id = ?", {vendaId}), 1);
  // Only the load's route is refused, and only once; the pull uses the server as usual.
  proximaCarga("{\"sucesso\":false}", 503);

  b.sync->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar, RecargaDaEmpresa::legada);

  EXPECT_TRUE(logTem(b, "[BOOTSTRAP][ERRO] Status inesperado: 503"));
  EXPECT_TRUE(logTem(b, "[CLEAN-SYNC] Bootstrap falhou, tentando pull incremental..."));
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM vendas WHERE id = ?", {vendaId}), 1);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {vendaId}), 1);
  EXPECT_EQ(b.sync->status(), SyncStatusState::upToDate);
  EXPECT_FALSE(b.sync->sincronizando());
}

// One prepared answer mixes good entries with unusable ones and meets rows already in B. The log
// line gives what was counted, and the checks after it go list by list.
TEST_F(SyncRessincronizacaoTest, TheLoadMapsEachListAsTheServerSendsIt) {
  TerminalResync& b = terminal("b");
  // local rows the answer meets
  {
    const auto preparo = preparoDoTeste();
    // A category the answer does not mention; the local product below points to it until the load
    // changes that.
    b.db->execute(
        "INSERT INTO categorias (id, nome, criado_em, atualizado_em) VALUES ('cat-antiga', 'Antiga', "
        "'2026-01-01', '2026-01-01')");
  }
  {
    const auto preparo = preparoDoTeste();
    // Shares its barcode with the product in the answer but has another id and another stock,
    // which shows what wins when the two are joined.
    b.db->execute(
        "INSERT INTO produtos (id, codigo_interno, codigo_barras, descricao, categoria_id, "
        "preco_venda_centavos, estoque, criado_em, atualizado_em) VALUES ('p-local', 'L-1', '7890001', 'Café', "
        "'cat-antiga', 800, 12.5, '2026-01-01', '2026-01-01')");
  }
  // The id is generated on this terminal, so it is fetched here to make the answer speak of this
  // very customer.
  const QString padrao = ClientePadraoService(b.db).ensureClientePadrao().id;
  {
    const auto preparo = preparoDoTeste();
    // The login matches "  GERENTE " in the answer after trimming and lowercasing, while the ids
    // differ.
    b.db->execute(
        "INSERT INTO usuarios (id, nome, login, senha, password_hash, cargo, is_admin, ativo, permissoes_json, "
        "criado_em) VALUES ('u-local', 'Gerente', 'gerente', '', '$argon2id$local', 'Gerente', 0, 1, '{}', "
        "'2026-01-01')");
  }
  // Enciphered beforehand with the context of row pi-2, so it already has the stored form when it
  // arrives.
  const QString cifrado = CredentialEncryptionService::instance().encrypt(
      "APP-ja-cifrado", PagamentoIntegracaoRepository::contexto("mp_access_token", "pi-2"));
  // The line used by several sales, with no id of its own: 2 at 900 cents make 1800.
  const QVariantMap item{{"product_id", "p-local"}, {"quantity", 2}, {"unit_price_cents", 900}, {"total_cents", 1800}};
  const QVariantMap corpo{
      {"sucesso", true},
      {"categorias",
       QVariantList{7, QVariantMap{{"name", "Sem Id"}}, QVariantMap{{"id", "cat-1"}, {"name", "Bebidas"}}}},
      {"produtos", QVariantList{QVariantMap{{"id", "p-servidor"},
                                            {"barcode", " 7890001 "},
                                            {"description", "Café do servidor"},
                                            {"stock", 999},
                                            {"category_id", "nenhuma"},
                                            {"sale_price_cents", 900}}}},
      {"clientes", QVariantList{QVariantMap{{"id", padrao}, {"name", "Outro"}, {"is_padrao", 0}, {"active", 0}},
                                QVariantMap{{"name", "Sem id"}}}},
      {"usuarios", QVariantList{QVariantMap{{"id", "u-x"}, {"login", "  GERENTE "}, {"password_hash", "hash"}},
                                QVariantMap{{"id", "u-novo"},
                                            {"login", "Caixa2"},
                                            {"password", "Senha#2x"},
                                            {"somente_pdv", 1},
                                            {"criado_por", "Carla Souza"},
                                            {"permissoes_json", R"({"modulos":["pdv"],"somente_pdv":true})"}},
                                QVariantMap{{"id", "u-adm"}, {"login", "admin2"}, {"is_admin", true}, {"active", 0}}}},
      {"caixas", QVariantList{QVariantMap{{"id", "cx-1"}, {"status", "FECHADO"}}}},
      {"vendas",
       QVariantList{
           QVariantMap{{"id", "v-1"},
                       {"total_cents", 1800},
                       {"notes", "Cliente: Maria Souza "},
                       {"itens", QVariantList{item, "não é objeto", QVariantMap{{"product_id", "p-local"}}}},
                       {"pagamentos", QVariantList{QVariantMap{{"amount_cents", 1800}}}}},
           QVariantMap{{"id", "v-2"}, {"total_cents", "1800"}, {"itens", QVariantList{item}}},
           // a line that fails: the sale keeps none of what it wrote
           QVariantMap{{"id", "v-3"},
                       {"total_cents", 500},
                       {"itens", QVariantList{item, QVariantMap{{"product_id", "p-local"}, {"quantity", "duas"}}}}}}},
      {"product_images", QVariantList{QVariantMap{{"id", "img-1"}, {"product_id", "p-local"}}}},
      {"payment_integrations",
       QVariantList{QVariantMap{{"id", "pi-1"}, {"ativo", "1"}, {"mp_access_token", "APP-claro"}},
                    QVariantMap{{"id", "pi-2"}, {"mp_access_token", cifrado}}, QVariantMap{{"id", "pi-3"}}}},
      {"payment_terminals", QVariantList{QVariantMap{{"id", "pt-1"}, {"apelido", "Balcão"}}}},
      {"initial_cursor", 77}};
  proximaCarga(json(corpo));
  ASSERT_TRUE(b.sync->executarBootstrap()) << b.sync->logs().join('\n').toStdString();
  // The counts are of entries written, not received. Of three categories the bare 7 is skipped and
  // the one without an id is kept, giving 2; of two customers the one without an id is dropped,
  // giving 1; of three sales two fail, giving 1.
  EXPECT_TRUE(logTem(b,
                     "[BOOTSTRAP][OK] 2 categorias, 1 produtos, 1 clientes, 0 formas pag, 3 usuarios, 1 caixas, "
                     "1 vendas. Cursor: 77"))
      << b.sync->logs().join('\n').toStdString();
  EXPECT_EQ(cursor(b), "77");
  EXPECT_EQ(b.sync->status(), SyncStatusState::upToDate);

  EXPECT_EQ(valor(b, "SELECT nome FROM categorias WHERE id = ''"), "Sem Id");
  // matched by barcode: keeps its id and its stock, loses a category the answer does not name
  const DbRow p = linha(b, "produtos", "p-local");
  EXPECT_EQ(p.value("descricao").toString(), "Café do servidor");
  EXPECT_EQ(p.value("preco_venda_centavos").toLongLong(), 900);
  // The 999 in the answer is ignored for a product that already exists here.
  EXPECT_DOUBLE_EQ(p.value("estoque").toDouble(), 12.5);
  EXPECT_TRUE(p.value("categoria_id").isNull());
  // The server's entry was merged into the local product, so no second product appears under the
  // server's id.
  EXPECT_TRUE(linha(b, "produtos", "p-servidor").isEmpty());
  // the local default customer stays the default, active
  const DbRow c = linha(b, "clientes", padrao);
  EXPECT_EQ(c.value("nome").toString(), "Outro");
  // The answer sent 0 both for this flag and for active. The name is taken over, the two flags are
  // not.
  EXPECT_EQ(c.value("is_padrao").toLongLong(), 1);
  EXPECT_EQ(c.value("ativo").toLongLong(), 1);
  // users by login: "hash" keeps the local hash; a plain password becomes a hash; an administrator
  const DbRow g = linha(b, "usuarios", "u-local");
  EXPECT_EQ(g.value("password_hash").toString(), "$argon2id$local");
  // The entry was joined to the local user by login, so its own id is not used.
  EXPECT_TRUE(linha(b, "usuarios", "u-x").isEmpty());
  EXPECT_TRUE(
      linha(b, "usuarios", "u-novo").value("password_hash").toString().startsWith(PasswordSecurityService::prefixo()));
  EXPECT_EQ(linha(b, "usuarios", "u-novo").value("login").toString(), "caixa2");
  // a restriction to the counter and who made the user come with it, as the pull writes them
  EXPECT_EQ(linha(b, "usuarios", "u-novo").value("somente_pdv").toLongLong(), 1);
  EXPECT_EQ(linha(b, "usuarios", "u-novo").value("criado_por").toString(), "Carla Souza");
  EXPECT_EQ(linha(b, "usuarios", "u-novo").value("permissoes_json").toString(),
            R"({"modulos":["pdv"],"somente_pdv":true})");
  const DbRow adm = linha(b, "usuarios", "u-adm");
  EXPECT_EQ(adm.value("is_admin").toLongLong(), 1);
  // The answer said active 0, yet an administrator comes in active, and with a cargo the answer
  // did not give.
  EXPECT_EQ(adm.value("ativo").toLongLong(), 1);
  EXPECT_EQ(adm.value("cargo").toString(), "Administrador");
  // sales: numbered lines, the customer from the notes, the amount as the amount received
  EXPECT_EQ(valor(b, "SELECT cliente_nome FROM vendas WHERE id = 'v-1'"), "Maria Souza");
  // The list had three entries. The text in the middle is skipped without using up a number, so
  // the third becomes _it_2; it had no quantity, which is taken as 1.
  EXPECT_EQ(linhas(b, "SELECT id, quantidade FROM venda_itens WHERE venda_id = 'v-1' ORDER BY id"),
            (QStringList{"id=v-1_it_1|quantidade=2", "id=v-1_it_2|quantidade=1"}));
  EXPECT_EQ(contar(b, "SELECT valor_recebido_centavos FROM venda_pagamentos WHERE id = 'v-1_pg_1'"), 1800);
  // A bad sale costs a warning and not the whole load. This one has its total as text, "1800"; the
  // next has the quantity "duas" in its second line.
  EXPECT_TRUE(logTem(b, "[BOOTSTRAP][AVISO] Venda v-2: "));
  EXPECT_TRUE(logTem(b, "[BOOTSTRAP][AVISO] Venda v-3: "));
  // The first line of v-3 is good, so its absence shows that the sale and the lines already
  // written are undone together.
  for (const char* v : {"v-2", "v-3"}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM vendas WHERE id = ?", {v}), 0);
    EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {v}), 0);
  }
  EXPECT_EQ(valor(b, "SELECT file_name FROM product_images WHERE id = 'img-1'"), "img-1.jpg");
  EXPECT_EQ(valor(b, "SELECT terminal_id_externo FROM payment_terminals WHERE id = 'pt-1'"), "pt-1");
  // integrations: "1" is active, none inactive; a plain token enciphered, the current form kept
  EXPECT_EQ(contar(b, "SELECT ativo FROM payment_integrations WHERE id = 'pi-1'"), 1);
  EXPECT_EQ(contar(b, "SELECT ativo FROM payment_integrations WHERE id = 'pi-3'"), 0);
  const QString claro = valor(b, "SELECT mp_access_token FROM payment_integrations WHERE id = 'pi-1'");
  EXPECT_TRUE(ProtecaoSegredos::isEncrypted(claro)) << claro.toStdString();
  // The stored text is exactly the one sent: a token already enciphered is not enciphered a second
  // time.
  EXPECT_EQ(valor(b, "SELECT mp_access_token FROM payment_integrations WHERE id = 'pi-2'"), cifrado);
  // A credential missing from the answer stays NULL; it is not turned into an enciphered empty
  // text.
  EXPECT_EQ(contar(b,
                   "SELECT COUNT(*) FROM payment_integrations WHERE id = 'pi-3' AND mp_access_token IS NULL AND "
                   "stone_api_key IS NULL"),
            1);
}

// Runs a series of answers through the load on one terminal, then checks what the log keeps of an
// answer and what happens without a server.
TEST_F(SyncRessincronizacaoTest, AnAnswerThatIsNotALoadWritesNoCursorAndSaysWhy) {
  TerminalResync& b = terminal("b");
  // One row per answer: what is sent, then what executarBootstrap() returns and leaves behind. A
  // refusal, by status code or by sucesso false, leaves the state at syncing; an answer that
  // cannot be interpreted leaves it at error.
  const struct {
    const char* nome;
    int status;
    QByteArray corpo;
    bool ok;
    SyncStatusState estado;
    const char* linha;
    // Null where the answer carries no category, and then the row check is skipped. A list of the
    // wrong type leaves none of the categories written, while a cursor of the wrong type is met
    // after they are stored, so they stay.
    const char* categoria;  // a row the answer carries, written or not
    bool categoriaGravada;
    // The round starts at "5", so "5" means untouched. An accepted answer without initial_cursor
    // counts as 0 and overwrites it.
    const char* cursorDepois;
  } casos[] = {
      {"sem listas", 200, "{\"sucesso\":true}", true, SyncStatusState::upToDate,
       "[BOOTSTRAP][OK] 0 categorias, 0 produtos, 0 clientes, 0 formas pag, 0 usuarios, 0 caixas, 0 vendas. Cursor: 0",
       nullptr, false, "0"},
      {"não é JSON", 200, "<html>manutenção</html>", false, SyncStatusState::error, "[BOOTSTRAP][EXCEÇÃO] ", nullptr,
       false, "5"},
      {"recusada", 200, "{\"sucesso\":false,\"mensagem\":\"Tenant bloqueado\",\"categorias\":[{\"id\":\"cat-r\"}]}",
       false, SyncStatusState::syncing, "[BOOTSTRAP][ERRO] Servidor retornou sucesso=false: Tenant bloqueado", "cat-r",
       false, "5"},
      {"status 503", 503, "{\"sucesso\":true}", false, SyncStatusState::syncing,
       "[BOOTSTRAP][ERRO] Status inesperado: 503", nullptr, false, "5"},
      {"lista que não é lista", 200, "{\"sucesso\":true,\"categorias\":[{\"id\":\"cat-l\"}],\"produtos\":{\"id\":1}}",
       false, SyncStatusState::error, "\"produtos\" não é uma lista", "cat-l", false, "5"},
      {"cursor em texto", 200, "{\"sucesso\":true,\"categorias\":[{\"id\":\"cat-c\"}],\"initial_cursor\":\"12\"}",
       false, SyncStatusState::error, "\"initial_cursor\" não é um inteiro", "cat-c", true, "5"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    {
      const auto preparo = preparoDoTeste();
      // Set again in each round because the first case changes it to 0.
      ConfiguracaoRepository(b.db).set("last_server_cursor", "5");
    }
    {
      const auto preparo = preparoDoTeste();
      // Without this, a line logged by an earlier case could satisfy the check of a later one.
      b.sync->limparLogs();
    }
    // A body that starts with '<' is sent as HTML, like a maintenance page that arrives with
    // status 200.
    proximaCarga(c.corpo, c.status, c.status == 200 && c.corpo.startsWith('<') ? "text/html" : "application/json");
    EXPECT_EQ(b.sync->executarBootstrap(), c.ok);
    // The state is set anew by each load: the case "recusada" follows one that ended in error and
    // still expects syncing.
    EXPECT_EQ(b.sync->status(), c.estado);
    EXPECT_TRUE(logTem(b, c.linha)) << b.sync->logs().join('\n').toStdString();
    EXPECT_EQ(cursor(b), c.cursorDepois);
    if (c.categoria) {
      EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM categorias WHERE id = ?", {c.categoria}), c.categoriaGravada ? 1 : 0);
    }
  }

  // the start of an answer goes to the log without the credentials it may carry
  {
    const auto preparo = preparoDoTeste();
    b.sync->limparLogs();
  }
  // The credential stands near the beginning of the body, so it falls in the part of the answer
  // that is logged.
  proximaCarga("{\"payment_integrations\":[{\"id\":\"pi-9\",\"stone_api_key\":\"sk_live_segredo\"}],\"sucesso\":true}");
  EXPECT_TRUE(b.sync->executarBootstrap());
  // Shows that the start of the answer was logged at all; without it, the absence of the key below
  // would prove nothing.
  EXPECT_TRUE(logTem(b, "[BOOTSTRAP] Status 200: "));
  EXPECT_FALSE(b.sync->logs().join('\n').contains("sk_live_segredo"));

  // with the server gone: false, and the error is the status
  servidor_.reset();
  // No answer at all is treated differently from a refusal with 503: the state becomes error
  // instead of staying at syncing.
  EXPECT_FALSE(b.sync->executarBootstrap());
  EXPECT_EQ(b.sync->status(), SyncStatusState::error);
}
