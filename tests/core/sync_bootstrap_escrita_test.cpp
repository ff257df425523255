// The bootstrap's row writer and mappings on a real SQLite file with the program's schema: one
// transaction per batch, only the tables' own columns, the values made storable, and each
// entity's server row turned into the local row with its defaults.
#include "services/sync_service/sync_bootstrap_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/initial_password.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "repositories/pagamento_integracao_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Turns a JSON array literal into the list that gravar() takes. Input that is not an array is
// reported but does not stop the test: toList() then gives an empty list, so the checks after it
// run against a load that wrote nothing.
QVariantList itensJson(const char* json) {
  const QJsonDocument d = QJsonDocument::fromJson(QByteArray(json));
  EXPECT_TRUE(d.isArray()) << json;
  return d.toVariant().toList();
}

// Gives a test its own copy of the model database in a temporary directory. Server rows go in
// through gravar(), which drives the singleton service, and the checks read the tables back with
// plain SQL through contar(), linha() and config(), so they see what was stored rather than what
// the service reports.
class SyncBootstrapEscritaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes googletest skip the test body, so no test runs against a database
    // in a directory that could not be made.
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-do-teste-do-bootstrap"));
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    {
      // The object lives until the closing brace, so it covers the direct statement below and is
      // gone before the code under test runs. The same block surrounds the other direct writes in
      // these tests; an unnamed temporary would end with its own line.
      const auto preparo = preparoDoTeste();
      db_->execute("PRAGMA foreign_keys = OFF;");  // as the bootstrap runs
    }
  }
  // Closes the shared helper while the temporary directory still exists, since googletest destroys
  // the fixture's members after TearDown. The next SetUp then opens its own copy instead of
  // finding this one still open.
  void TearDown() override { DatabaseHelper::instance().close(); }

  // Writes one batch as the service does, where resumo is the server's summary with its "empresa"
  // and "filial" maps. Exceptions pass through to the caller, which the refusal tests rely on, and
  // the scope object ends on that path too.
  void gravar(const QString& entidade, const QVariantList& lista, const QVariantMap& resumo = {}) {
    // inside the initial load's operation, as the bootstrap that calls it runs
    const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
    svc()._gravarItensLocais(db_, entidade, lista, resumo);
  }
  static SyncBootstrapService& svc() { return SyncBootstrapService::instance(); }
  // A query that yields no value gives -1, so it cannot be mistaken for a count of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // Gives the first row, or an empty map when nothing matches. A column read from that empty map
  // is an invalid QVariant, which is null and converts to "" or 0, so a check that expects one of
  // those does not by itself show that the row exists.
  QVariantMap linha(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QVariantMap() : r.first();
  }
  // Returns "" both for a key that is absent and for one stored empty; temConfig() is what tells
  // the two apart.
  QString config(const QString& chave) {
    return linha("SELECT valor FROM configuracoes WHERE chave = ?", {chave}).value("valor").toString();
  }
  bool temConfig(const QString& chave) {
    return contar("SELECT COUNT(*) FROM configuracoes WHERE chave = ?", {chave}) == 1;
  }

  // Declared before db_ so that it is destroyed after it: the database handle is released first,
  // then the directory with the file is removed.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
};

}  // namespace

// Calls _safeInsertOrReplace() directly instead of going through gravar(), so the conversion of
// values and the filter on columns are seen apart from the entity mappings.
TEST_F(SyncBootstrapEscritaTest, SafeInsertKeepsTheTablesColumnsAndMakesEveryValueStorable) {
  {
    const auto preparo = preparoDoTeste();
    // Column v has no declared type, so SQLite applies no conversion to what is bound. What is
    // read back therefore shows the type the writer chose: number, text, blob or null.
    db_->execute("CREATE TABLE amostra (id TEXT PRIMARY KEY, v)");
  }
  // Pairs an input with what must be read back. A list of integers that fit in a byte becomes a
  // blob, so 1, 2, 3 gives three bytes; one element out of range, as in 1, 256, or one text turns
  // the whole list into JSON text. An empty list becomes null, not an empty blob.
  const struct {
    const char* nome;
    QVariant entrada;
    QVariant esperado;
  } casos[] = {
      {"verdadeiro", true, 1},
      {"falso", false, 0},
      {"bytes", QVariantList{1, 2, 3}, QByteArray("\x01\x02\x03", 3)},
      {"256 não é byte", QVariantList{1, 256}, QStringLiteral("[1,256]")},
      {"lista com texto", QVariantList{1, QStringLiteral("a")}, QStringLiteral("[1,\"a\"]")},
      {"lista vazia", QVariantList{}, QVariant()},
      {"mapa", QVariantMap{{"a", 1}}, QStringLiteral("{\"a\":1}")},
      {"real", 2.5, 2.5},
      {"nulo", QVariant(), QVariant()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    db_->transaction([&](DatabaseTransaction& tx) {
      // The table has no column nao_e_coluna, so the insert succeeds only if that key is dropped
      // before the SQL is built. The case's name serves as the id, which gives the cases separate
      // rows.
      svc()._safeInsertOrReplace(tx, "amostra", {{"id", c.nome}, {"v", c.entrada}, {"nao_e_coluna", 1}});
    });
    const QVariant v = linha("SELECT v FROM amostra WHERE id = ?", {c.nome}).value("v");
    // Nullness is compared first and the value only when one is expected, so a null that should
    // have been a value, or the reverse, shows up as its own failure.
    EXPECT_EQ(v.isNull(), c.esperado.isNull());
    if (!c.esperado.isNull()) {
      EXPECT_EQ(v, c.esperado);
    }
  }

  // a table whose columns cannot be read is refused: no server key becomes a column name
  for (const char* tabela : {"tabela_que_nao_existe", "amostra; DROP TABLE amostra"}) {
    SCOPED_TRACE(tabela);
    try {
      db_->transaction([&](DatabaseTransaction& tx) {
        // The second key carries SQL of its own. If the key list were used as it came when the
        // table's columns cannot be read, this text would end up in the statement as a column
        // name.
        svc()._safeInsertOrReplace(tx, tabela, {{"id", "x"}, {"\"; DROP TABLE amostra; --", 1}});
      });
      // Reached only when nothing was thrown. The try block is used instead of EXPECT_THROW
      // because the message has to be checked as well.
      ADD_FAILURE() << "gravou";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains("o lote foi recusado")) << e.mensagem().toStdString();
    }
  }
  // One row for each of the nine cases above: the refused batches added none, and the table is
  // still there to be counted.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM amostra"), 9);

  // the fills of sales and cash registers that reach the insert without them
  db_->transaction([&](DatabaseTransaction& tx) {
    // Without a number, the sale gets "V-" and the first eight characters of its id: d4f7a9e0b5c8
    // gives V-d4f7a9e0. The next sale brings sale_number, which is stored in numero_venda and wins
    // over that fill.
    svc()._safeInsertOrReplace(tx, "vendas", {{"id", "d4f7a9e0b5c8"}, {"caixa_id", "c"}});
    svc()._safeInsertOrReplace(tx, "vendas", {{"id", "abc"}, {"caixa_id", "c"}, {"sale_number", "N-9"}});
    // session_number is stored in numero_sessao; cx2 below sends none and gets 1.
    svc()._safeInsertOrReplace(tx, "caixas", {{"id", "cx1"}, {"session_number", 7}});
    svc()._safeInsertOrReplace(tx, "caixas", {{"id", "cx2"}});
  });
  EXPECT_EQ(linha("SELECT numero_venda FROM vendas WHERE id = 'd4f7a9e0b5c8'").value("numero_venda"), "V-d4f7a9e0");
  EXPECT_EQ(linha("SELECT numero_venda FROM vendas WHERE id = 'abc'").value("numero_venda"), "N-9");
  // No status was sent for this sale, so the value comes from a default and not from the input.
  EXPECT_EQ(linha("SELECT status FROM vendas WHERE id = 'abc'").value("status"), "FINALIZADA");
  EXPECT_EQ(linha("SELECT numero_sessao FROM caixas WHERE id = 'cx1'").value("numero_sessao"), "7");
  EXPECT_EQ(linha("SELECT numero_sessao, status FROM caixas WHERE id = 'cx2'").value("numero_sessao"), "1");
  // an update of a product with nothing but its id writes nothing
  db_->transaction([&](DatabaseTransaction& tx) { svc()._safeUpdate(tx, {{"id", "p"}}, {"p"}); });
}

TEST_F(SyncBootstrapEscritaTest, ABatchIsWrittenWholeOrNotAtAllAndSkipsWhatIsNotARow) {
  // the second sale's total is a text: the first one goes back with it
  EXPECT_THROW(gravar("vendas", itensJson(R"([{"id":"v1","sale_number":"000101","total_cents":100},
                                          {"id":"v2","sale_number":"000102","total_cents":"cem"}])")),
               AppException);
  // v1 is valid and comes first in the list, so its absence shows that the earlier write was
  // undone and not merely that writing stopped at v2.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id IN ('v1','v2')"), 0);
  // a text quantity fails the batch; the sale and its other line go back with it
  EXPECT_THROW(gravar("vendas", itensJson(R"([{"id":"v3","sale_number":"000103",
                                          "itens":[{"quantity":1},{"quantity":"2"}]}])")),
               AppException);
  // A text is refused even when it reads as a number: "2" fails the batch just as "cem" does. The
  // amounts are not parsed out of strings.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = 'v3'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 'v3'"), 0);

  // non-map elements and rows without an id are skipped; unknown keys dropped
  gravar("categorias", itensJson(R"(["texto", 7, null, {"name":"Sem id"}, {"id":"","name":"Id vazio"},
                                {"id":"cat-1","name":"Bebidas","chave_estranha":1}])"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM categorias WHERE nome IN ('Sem id','Id vazio')"), 0);
  // cat-1 comes last in the list, after the elements that are skipped, so finding it shows that
  // they do not end the batch. A missing id is passed over, whereas an amount of the wrong type
  // above fails everything.
  EXPECT_EQ(linha("SELECT nome, ativo, version FROM categorias WHERE id = 'cat-1'").value("nome"), "Bebidas");

  // an entity outside the list writes nothing and does not fail
  const qint64 antes = contar("SELECT COUNT(*) FROM configuracoes");
  // The row uses chave and valor, which are real columns of configuracoes, so the count of that
  // table would change if the row were written there.
  gravar("entidade_desconhecida", itensJson(R"([{"id":"x","chave":"y","valor":"z"}])"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM configuracoes"), antes);
}

TEST_F(SyncBootstrapEscritaTest, SalesCarryTheirEmbeddedLinesAndPaymentsWithTheirDefaults) {
  // s1 leaves out its number, payment method and line ids to bring out the defaults, and mixes a
  // text in among its lines. s2 has an "itens" that is a map, next to a proper "items" list.
  gravar("vendas", itensJson(R"([
    {"id":"s1","total_cents":1050.7,"customer_name":"  ","notes":"Cliente: Maria Lima ",
     "itens":[{"description":"Pão","unit_price_cents":150},"não é item",{"sku":"X","quantity":3}],
     "payments":[{"amount_cents":1500}]},
    {"id":"s2","sale_number":"000202","itens":{"nao":"lista"},"items":[{"id":"i9"}],"notes":"Obs"}
  ])"));
  const QVariantMap s1 = linha("SELECT * FROM vendas WHERE id = 's1'");
  // s1 brings no sale_number and the mapping supplies this one, so the insert's own fill, which is
  // built from the id, does not come into play.
  EXPECT_EQ(s1.value("numero_venda"), "V-001");
  // Fractions of a cent are cut off, not rounded: 1050.7 becomes 1050, where rounding would give
  // 1051.
  EXPECT_EQ(s1.value("total_centavos").toLongLong(), 1050);
  // A customer_name of blanks counts as missing, so the name is taken from the notes: the text
  // after "Cliente:", trimmed. The notes of s2 have no such prefix, and its name stays empty in
  // the check below.
  EXPECT_EQ(s1.value("cliente_nome"), "Maria Lima");
  EXPECT_EQ(s1.value("forma_pagamento"), "Dinheiro");
  EXPECT_EQ(linha("SELECT cliente_nome FROM vendas WHERE id = 's2'").value("cliente_nome").toString(), "");

  const DbRows linhas = db_->rawQuery("SELECT * FROM venda_itens WHERE venda_id = 's1' ORDER BY id");
  // Fatal because the rows are indexed below. Two of the three elements are maps; the text between
  // them is skipped and does not fail the sale.
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_EQ(linhas[0].value("id"), "s1_it_1");
  // The first line sends no quantity and gets 1. Its base price is taken from the unit price, 150.
  EXPECT_EQ(linhas[0].value("quantidade").toDouble(), 1.0);
  EXPECT_EQ(linhas[0].value("preco_base_centavos").toLongLong(), 150);
  // The generated ids number the accepted lines, not the positions in the list: the element with
  // sku X is third in the JSON but becomes s1_it_2, because the text before it takes no number.
  EXPECT_EQ(linhas[1].value("id"), "s1_it_2");
  EXPECT_EQ(linhas[1].value("codigo_produto"), "X");
  EXPECT_EQ(linhas[1].value("quantidade").toDouble(), 3.0);
  // "itens" present but not a list: no lines, even with "items" given
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 's2'"), 0);

  const QVariantMap pg = linha("SELECT * FROM venda_pagamentos WHERE venda_id = 's1'");
  EXPECT_EQ(pg.value("id"), "s1_pg_1");
  // Only amount_cents was sent: the received value takes the same 1500 and the change is 0, as for
  // a payment in the exact amount.
  EXPECT_EQ(pg.value("valor_recebido_centavos").toLongLong(), 1500);
  EXPECT_EQ(pg.value("troco_centavos").toLongLong(), 0);
  EXPECT_EQ(pg.value("forma_pagamento_nome"), "Dinheiro");

  // the sale written again keeps its lines (a replace would take the sale from under them)
  {
    const auto preparo = preparoDoTeste();
    // Enforcement is turned on for the second write because with it off a replace would leave the
    // lines in place, and the count below could not tell it from an update.
    db_->execute("PRAGMA foreign_keys = ON;");
  }
  // This payload has no "itens" key. The lines stored earlier stay, while the total moves from
  // 1050 to 1100, which shows that the sale itself was written again.
  gravar("vendas", itensJson(R"([{"id":"s1","sale_number":"V-001","total_cents":1100}])"));
  EXPECT_EQ(linha("SELECT total_centavos FROM vendas WHERE id = 's1'").value("total_centavos").toLongLong(), 1100);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 's1'"), 2);
}

// Rows loaded from the server are the server's: the scan that queues rows never sent must leave
// them, else the new terminal pushes the whole company back as its own changes.
TEST_F(SyncBootstrapEscritaTest, LoadedRowsAreNeverQueuedBackByTheScanOfLocalTables) {
  {
    const auto preparo = preparoDoTeste();
    // Starts from an empty queue, so the counts at the end come from the loads and the scan below.
    db_->execute("DELETE FROM sync_outbox");
  }
  gravar("categorias", itensJson(R"([{"id":"cat-1","name":"Bebidas"}])"));
  gravar("clientes", itensJson(R"([{"id":"c-srv","name":"Ana"}])"));
  gravar("produtos", itensJson(R"([{"id":"p-srv","barcode":"7890001","description":"Suco","category_id":"cat-1"}])"));
  gravar("vendas", itensJson(R"([{"id":"v-srv","sale_number":"000900","total_cents":500,
                                   "itens":[{"description":"Suco","unit_price_cents":500}]}])"));
  {
    const auto preparo = preparoDoTeste();
    // Inserted straight into the table, not through the load: this is the control row. Without it,
    // a scan that queues nothing at all would also satisfy the checks on the server's rows.
    db_->insert("clientes", {{"id", "c-local"}, {"nome", "Bia"}, {"criado_em", "2026-01-01T00:00:00Z"}});
  }

  SyncService sync(db_);
  // Runs the scan directly on the same database, after both the loaded rows and the local one are
  // in place.
  sync.assegurarTodasTabelasLocaisEnfileiradas(*db_);
  for (const char* id : {"cat-1", "c-srv", "p-srv", "v-srv"})
    EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?", {QString::fromLatin1(id)}), 0) << id;
  // a row of this terminal's own is still queued
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'c-local'"), 1);
}

// A loaded row is the server's: the columns its mapping does not name keep the server's values
// (never the column's default), this terminal's sync state is its own, and a seeded row this
// terminal had queued before the load is not sent over the server's afterwards.
TEST_F(SyncBootstrapEscritaTest, LoadedRowsKeepTheServersValuesAndDropTheStaleLocalEntries) {
  // The id of a payment method already present in the model database. The JSON below repeats it as
  // a literal, so the two must be changed together.
  const QString credito = QStringLiteral("01a044a3-92fd-7cba-b24a-5e5f79b510ab");
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM sync_outbox");
  }
  SyncService sync(db_);
  // Queues the existing row before the load. The assertion that follows makes sure there is a
  // stale entry to drop, otherwise the later count of 0 would prove nothing.
  sync.assegurarTodasTabelasLocaisEnfileiradas(*db_);
  ASSERT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'formas_pagamento' AND entity_id = ?", {credito}),
            1);

  // Keys of the server's naming (name, type) and the table's own column names arrive in the same
  // row, and both must be stored. The PENDING sent here must not make the row count as unsent on
  // this terminal.
  gravar("formas_pagamento", itensJson(R"([{"id":"01a044a3-92fd-7cba-b24a-5e5f79b510ab","name":"Cartão de Crédito",
                        "type":"CARTAO_CREDITO","dias_recebimento":45,"empresa_id":"TENANT-X",
                        "criado_em":"2025-05-05T10:00:00.000Z","sync_status":"PENDING"}])"));
  const QVariantMap fp = linha("SELECT * FROM formas_pagamento WHERE id = ?", {credito});
  EXPECT_EQ(fp.value("dias_recebimento").toInt(), 45);
  EXPECT_EQ(fp.value("empresa_id"), "TENANT-X");
  EXPECT_EQ(fp.value("criado_em"), "2025-05-05T10:00:00.000Z");
  // Checked before the next scan, to show that the load itself removes the queued entry. The scan
  // after it must then not put the entry back.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?", {credito}), 0);
  sync.assegurarTodasTabelasLocaisEnfileiradas(*db_);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?", {credito}), 0);

  // The sale is given under the table's own names this time, with "pagamentos" for the payment
  // list, where the earlier tests use sale_number, total_cents and "payments". Both sets of keys
  // are understood.
  gravar("vendas", itensJson(R"([{"id":"v-col","numero_venda":"000777","total_centavos":900,
                                   "empresa_id":"TENANT-X","filial_id":"filial-matriz","armazem_id":"arm-1",
                                   "pagamentos":[{"id":"vp-col","valor_centavos":900,
                                                  "valor_liquido_centavos":873}]}])"));
  const QVariantMap v = linha("SELECT * FROM vendas WHERE id = 'v-col'");
  EXPECT_EQ(v.value("empresa_id").toString(), "TENANT-X");
  EXPECT_EQ(v.value("filial_id").toString(), "filial-matriz");
  EXPECT_EQ(v.value("armazem_id").toString(), "arm-1");
  // 873 differs from the payment's amount of 900, so a net value filled in from the amount would
  // be noticed.
  EXPECT_EQ(linha("SELECT valor_liquido_centavos FROM venda_pagamentos WHERE id = 'vp-col'")
                .value("valor_liquido_centavos")
                .toLongLong(),
            873);
}

TEST_F(SyncBootstrapEscritaTest, UsersGetAnArgon2idHashAndTakeOverTheLocalUserOfTheirLogin) {
  // Made before the load so that the same string can be looked for afterwards, under the user who
  // takes over this login.
  const QString hashLocal = PasswordSecurityService::instance().hashPassword("local-1");
  {
    const auto preparo = preparoDoTeste();
    // Its login, "caixa", is matched by the "CAIXA " of u3 below: the comparison ignores case and
    // surrounding blanks.
    db_->insert("usuarios", {{"id", "u-local"},
                             {"nome", "Local"},
                             {"login", "caixa"},
                             {"senha", ""},
                             {"password_hash", hashLocal},
                             {"cargo", "Operador"},
                             {"permissoes_json", "{}"},
                             {"criado_em", "2026-01-01T00:00:00Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute("INSERT INTO user_roles (user_id, role_id) VALUES ('u-local', 'r1')");
  }
  // Three ways a password can arrive. u1 sends it in clear and it is hashed here; u2 sends an
  // Argon2id hash under "senha" and it goes unchanged to password_hash; u3 sends a password_hash
  // that is not an Argon2id hash, which is not taken.
  gravar("usuarios", itensJson(R"([
    {"id":"u1","login":"joana","name":"Joana","password":"segredo-9","active":0},
    {"id":"u2","login":"Admin","active":0,"senha":"$argon2id$v=19$m=65536,t=2,p=1$x$y"},
    {"id":"u3","login":"CAIXA ","password_hash":"hash","permissions_json":{"a":true}}
  ])"),
         {{"empresa", QVariantMap{{"id", "emp-1"}}}});

  const QVariantMap u1 = linha("SELECT * FROM usuarios WHERE id = 'u1'");
  const QString hash = u1.value("password_hash").toString();
  EXPECT_TRUE(hash.startsWith(PasswordSecurityService::prefixo())) << hash.toStdString();
  // Argon2 hashes are salted, so the hash cannot be compared with a fixed string; it is verified
  // against the password. The senha column stays empty, so the clear text is not kept beside it.
  EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword("segredo-9", hash));
  EXPECT_EQ(u1.value("senha").toString(), "");
  EXPECT_EQ(u1.value("ativo").toLongLong(), 0);
  // the summary's company is this shop: its users take the shop's id here
  EXPECT_EQ(u1.value("empresa_id").toString(), SyncCampos::empresaDoArquivo(*db_));
  EXPECT_EQ(u1.value("permissoes_json"), "{}");
  EXPECT_EQ(u1.value("cargo"), "Operador de Caixa");

  const QVariantMap u2 = linha("SELECT * FROM usuarios WHERE id = 'u2'");
  // The login decides here, whatever its case: "Admin" becomes an active administrator although
  // the server sent active 0. The same 0 is respected for joana above.
  EXPECT_EQ(u2.value("is_admin").toLongLong(), 1);
  EXPECT_EQ(u2.value("ativo").toLongLong(), 1);
  EXPECT_EQ(u2.value("cargo"), "Administrador");
  EXPECT_EQ(u2.value("password_hash"), "$argon2id$v=19$m=65536,t=2,p=1$x$y");

  // the local user of the same login gives way, its role follows, its hash stays
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE id = 'u-local'"), 0);
  // With no usable hash from the server, u3 inherits the one of the local user it replaces, so the
  // password that worked on this terminal still does.
  EXPECT_EQ(linha("SELECT password_hash FROM usuarios WHERE id = 'u3'").value("password_hash"), hashLocal);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM user_roles WHERE user_id = 'u3'"), 1);
  // The permissions arrive as a JSON object and are stored as compact JSON text; u1, which sent
  // none, has "{}".
  EXPECT_EQ(linha("SELECT permissoes_json FROM usuarios WHERE id = 'u3'").value("permissoes_json"), "{\"a\":true}");
}

// The initial-password file names what the installation's seeded users open with: a first load
// whose user of that login takes one's place takes it away; another till's first-start user, under
// the same fixed id, is no user of the company and changes nothing here.
TEST_F(SyncBootstrapEscritaTest, TheInitialPasswordFileGoesOnlyWhenALoadReplacesASeededUsersHash) {
  const QString arquivo = InitialPassword::arquivoPara(dir_.filePath("pdv.db"));
  const QString adminId = DatabaseSeeder::idSemeado("usuarios", "admin");
  const QString operadorId = DatabaseSeeder::idSemeado("usuarios", "operador");
  // The hash the admin has before any load. The third case sends it back unchanged, which must not
  // count as a replacement.
  const QString hashAdmin =
      linha("SELECT password_hash FROM usuarios WHERE id = ?", {adminId}).value("password_hash").toString();
  ASSERT_FALSE(hashAdmin.isEmpty());
  ASSERT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE id = ? AND login = 'operador'", {operadorId}), 1);
  // Stands for a hash set by the company. It is only stored and compared as a string here, not
  // verified against a password.
  const QString daEmpresa = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdGRhZW1wcmVzYQ$aGFzaGRhZW1wcmVzYQ";
  // The order matters, because the cases share one database: the two that send the admin's own id
  // need the seeded row still in place, and the fourth replaces it with srv-admin. The fifth sends
  // the operator under its seeded id, so its password does not remove the file.
  struct Caso {
    const char* nome;
    QVariantMap item;
    bool removido;
  } casos[] = {
      {"another user's hash", {{"id", "u9"}, {"login", "joana"}, {"password_hash", daEmpresa}}, false},
      {"the seeded admin, no hash sent", {{"id", adminId}, {"login", "admin"}, {"password_hash", "hash"}}, false},
      {"the seeded admin, the same hash", {{"id", adminId}, {"login", "admin"}, {"password_hash", hashAdmin}}, false},
      {"the seeded admin taken over with the company's hash",
       {{"id", "srv-admin"}, {"login", "Admin"}, {"password_hash", daEmpresa}},
       true},
      {"the seeded operator given a password",
       {{"id", operadorId}, {"login", "operador"}, {"password", "da-loja-7"}},
       false},
  };
  for (const Caso& c : casos) {
    // The file is written anew for each case, since an earlier one may have removed it, and its
    // directory may not exist yet.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.nome;
    f.write("admin: inicial-123\noperador: inicial-456\n");
    // Closed before the load so that the contents are on disk and no open handle stands in the way
    // of the removal, which Windows would refuse.
    f.close();
    gravar("usuarios", {c.item}, {{"empresa", QVariantMap{{"id", "emp-1"}}}});
    EXPECT_EQ(QFile::exists(arquivo), !c.removido) << c.nome;
  }
  EXPECT_EQ(linha("SELECT password_hash FROM usuarios WHERE id = 'srv-admin'").value("password_hash").toString(),
            daEmpresa);
}

TEST_F(SyncBootstrapEscritaTest, CatalogueRowsFindTheirLocalProductAndKeepTheLocalDefaultCustomer) {
  {
    const auto preparo = preparoDoTeste();
    // Holds the barcode that srv-1 sends, under another id. The next product does the same for
    // srv-2 but carries a deletado_em, which takes it out of the matching.
    db_->insert("produtos", {{"id", "p-local"},
                             {"codigo_interno", "L1"},
                             {"codigo_barras", "7891000100103"},
                             {"descricao", "Local"},
                             {"preco_venda_centavos", 100},
                             {"criado_em", "2026-01-01T00:00:00Z"},
                             {"atualizado_em", "2026-01-01T00:00:00Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("produtos", {{"id", "p-apagado"},
                             {"codigo_interno", "L2"},
                             {"codigo_barras", "7890000000901"},
                             {"descricao", "Apagado"},
                             {"preco_venda_centavos", 100},
                             {"criado_em", "2026-01-01T00:00:00Z"},
                             {"atualizado_em", "2026-01-01T00:00:00Z"},
                             {"deletado_em", "2026-02-01T00:00:00Z"}});
  }
  gravar("produtos", itensJson(R"([
    {"id":"srv-1","barcode":"7891000100103","description":"Do servidor","sale_price_cents":250,"has_grade":1},
    {"id":"srv-2","barcode":"7890000000901","description":"Novo","has_grade":true},
    {"id":"srv-3","description":"Sem código"}
  ])"));
  // The match by barcode keeps the local id, so rows that refer to p-local stay valid. The
  // server's id goes into sync_id, the description is replaced and the local creation date stays.
  const QVariantMap p1 = linha("SELECT * FROM produtos WHERE id = 'p-local'");
  EXPECT_EQ(p1.value("sync_id"), "srv-1");
  EXPECT_EQ(p1.value("descricao"), "Do servidor");
  EXPECT_EQ(p1.value("criado_em"), "2026-01-01T00:00:00Z");
  // The flag is set by the number 1. srv-2 sends the JSON value true and is stored with 0, as the
  // check further down expects.
  EXPECT_EQ(p1.value("tem_grade").toLongLong(), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE id = 'srv-1'"), 0);
  // a barcode that only a deleted product holds makes a new row
  EXPECT_EQ(linha("SELECT tem_grade FROM produtos WHERE id = 'srv-2'").value("tem_grade").toLongLong(), 0);
  // A product with neither an internal code nor a barcode gets its own id as codigo_interno.
  EXPECT_EQ(linha("SELECT codigo_interno FROM produtos WHERE id = 'srv-3'").value("codigo_interno"), "srv-3");

  // The default customer comes with the model database and its id is read at run time, which is
  // why the rows below are built as maps and not from a JSON literal.
  const QString padrao =
      linha("SELECT id FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL").value("id").toString();
  ASSERT_FALSE(padrao.isEmpty());
  // The server sends the default customer as inactive and without the default mark. Both local
  // values must survive, so that the terminal still has an active default customer.
  gravar("clientes", {QVariantMap{{"id", padrao}, {"name", "Consumidor"}, {"active", 0}},
                      QVariantMap{{"id", "c2"}, {"name", "Ana"}, {"document", "12.ABC.345/0001-01"}}});
  EXPECT_EQ(linha("SELECT is_padrao, ativo FROM clientes WHERE id = ?", {padrao}).value("ativo").toLongLong(), 1);
  EXPECT_EQ(linha("SELECT is_padrao FROM clientes WHERE id = ?", {padrao}).value("is_padrao").toLongLong(), 1);
  // documents keep their letters
  EXPECT_EQ(linha("SELECT cpf_cnpj FROM clientes WHERE id = 'c2'").value("cpf_cnpj"), "12.ABC.345/0001-01");
}

TEST_F(SyncBootstrapEscritaTest, CompanySettingsComeFromTheItemOverTheSummaryWithoutPlaceholders) {
  // The company's name has the form of a placeholder and its state registration is blank, so
  // neither may be stored. The postal code and the city come from the branch map.
  const QVariantMap resumo = {{"empresa", QVariantMap{{"id", "t1"},
                                                      {"name", "tenant-12345"},
                                                      {"trade_name", "Fantasia"},
                                                      {"document", "12.ABC.345/0001-01"},
                                                      {"inscricao_estadual", "  "}}},
                              {"filial", QVariantMap{{"zip_code", "01001000"}, {"city", "São Paulo"}}}};
  // An empty list still writes settings: they are taken from the summary alone.
  gravar("configuracoes", {}, resumo);
  EXPECT_FALSE(temConfig("razao_social"));
  // The trade name "Fantasia" is left out as well while the company's name is a placeholder. It is
  // stored by the second load, where the item brings a real name.
  EXPECT_FALSE(temConfig("nome_fantasia"));
  EXPECT_EQ(config("cnpj_cpf"), "12.ABC.345/0001-01");
  EXPECT_FALSE(temConfig("inscricao_estadual"));
  EXPECT_EQ(config("cep"), "01001000");
  EXPECT_EQ(config("cidade"), "São Paulo");

  // the item wins over the summary; a present but empty cep ends the search
  {
    const auto preparo = preparoDoTeste();
    // The first load stored a cep. It is removed here so that the later check shows whether the
    // second load writes one.
    db_->rawDelete("DELETE FROM configuracoes WHERE chave = 'cep'");
  }
  // The item has the key cep with an empty value, which counts as an answer: the summary's
  // 01001000 is not used in its place.
  gravar("configuracoes", itensJson(R"([{"name":" Mercado Bom ","cep":"","logradouro":"Rua A"}])"), resumo);
  EXPECT_EQ(config("razao_social"), "Mercado Bom");
  EXPECT_EQ(config("nome_fantasia"), "Fantasia");
  EXPECT_FALSE(temConfig("cep"));
  EXPECT_EQ(config("logradouro"), "Rua A");
  // The item sends only logradouro; endereco is filled from it.
  EXPECT_EQ(config("endereco"), "Rua A");
}

TEST_F(SyncBootstrapEscritaTest, AccountsRegistersAndPaymentDevicesWithCredentialsEnciphered) {
  // As with sale totals, the fraction is cut off: 1999.9 becomes 1999.
  gravar("locais_conta", itensJson(R"([{"id":"l1","initial_balance_cents":1999.9}])"));
  EXPECT_EQ(linha("SELECT saldo_inicial_centavos FROM locais_conta WHERE id = 'l1'")
                .value("saldo_inicial_centavos")
                .toLongLong(),
            1999);

  gravar("caixas",
         itensJson(R"([{"id":"c1","session_number":7,"cash_register_number":"3","updated_at":"2020-01-01"}])"));
  const QVariantMap c1 = linha("SELECT * FROM caixas WHERE id = 'c1'");
  EXPECT_EQ(c1.value("numero_sessao"), "7");
  // No opening date was sent, so one is filled in, while the closing date stays null. A register
  // loaded with an invented closing date would no longer look open.
  EXPECT_FALSE(c1.value("data_abertura").toString().isEmpty());
  EXPECT_TRUE(c1.value("data_fechamento").isNull());
  // The server's updated_at is not copied into atualizado_em.
  EXPECT_NE(c1.value("atualizado_em"), "2020-01-01");
  EXPECT_THROW(gravar("caixas", itensJson(R"([{"id":"c2","total_cash_cents":"10"}])")), AppException);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM caixas WHERE id = 'c2'"), 0);

  // The context names both the column and the row's id, so this value can be decrypted only as the
  // mp_access_token of pi2. The id must match the one used in the rows below.
  const QString cifrada = CredentialEncryptionService::instance().encrypt(
      "ja-cifrada", PagamentoIntegracaoRepository::contexto("mp_access_token", "pi2"));
  gravar("payment_integrations",
         {QVariantMap{{"id", "pi1"}, {"provider", "STONE"}, {"active", true}, {"stone_api_key", "chave-em-claro"}},
          QVariantMap{{"id", "pi2"}, {"ativo", "1"}, {"mp_access_token", cifrada}}},
         {{"empresa", QVariantMap{{"id", "emp-9"}}}});
  const QVariantMap pi1 = linha("SELECT * FROM payment_integrations WHERE id = 'pi1'");
  // Here too the flag follows its form: the boolean true of pi1 is stored as 0 and the text "1" of
  // pi2 as 1.
  EXPECT_EQ(pi1.value("ativo").toLongLong(), 0);
  EXPECT_EQ(pi1.value("empresa_id"), "emp-9");
  const QString guardada = pi1.value("stone_api_key").toString();
  EXPECT_NE(guardada, "chave-em-claro");
  EXPECT_TRUE(ProtecaoSegredos::isEncrypted(guardada));
  // Decrypting with the context of this column and this id shows that the load enciphered the key
  // under the same context the repository provides.
  EXPECT_EQ(CredentialEncryptionService::instance().decrypt(
                guardada, PagamentoIntegracaoRepository::contexto("stone_api_key", "pi1")),
            "chave-em-claro");
  const QVariantMap pi2 = linha("SELECT * FROM payment_integrations WHERE id = 'pi2'");
  EXPECT_EQ(pi2.value("ativo").toLongLong(), 1);
  // A credential that arrives already enciphered is stored exactly as it came. Enciphering it a
  // second time would make a single decryption return ciphertext.
  EXPECT_EQ(pi2.value("mp_access_token"), cifrada);

  gravar("payment_terminals", itensJson(R"([{"id":"pt1","name":"Balcão"}])"),
         {{"empresa", QVariantMap{{"id", "emp-9"}}}});
  const QVariantMap pt = linha("SELECT * FROM payment_terminals WHERE id = 'pt1'");
  // With no external id sent, the terminal's own id takes its place, and sync_id gets it too. The
  // missing active flag is read as 0.
  EXPECT_EQ(pt.value("terminal_id_externo"), "pt1");
  EXPECT_EQ(pt.value("apelido"), "Balcão");
  EXPECT_EQ(pt.value("ativo").toLongLong(), 0);
  EXPECT_EQ(pt.value("sync_id"), "pt1");
  // the origin's mode as it was: unset stays unset, a set one is kept
  gravar("payment_terminals", itensJson(R"([{"id":"pt2","name":"Sem modo","operating_mode":null},
                       {"id":"pt3","name":"Avulsa","operating_mode":"STANDALONE"}])"),
         {{"empresa", QVariantMap{{"id", "emp-9"}}}});
  EXPECT_TRUE(linha("SELECT operating_mode FROM payment_terminals WHERE id = 'pt2'").value("operating_mode").isNull());
  EXPECT_EQ(linha("SELECT operating_mode FROM payment_terminals WHERE id = 'pt3'").value("operating_mode").toString(),
            "STANDALONE");
}

TEST_F(SyncBootstrapEscritaTest, TheDiagnosticReadsTheSyncStateAndReportsItsOwnFailure) {
  // The state before any load: with no load recorded, the diagnostic answers "Nova" and "Pendente"
  // with no errors instead of failing.
  const auto vazio = svc().obterDiagnosticoBootstrap(db_);
  EXPECT_EQ(vazio.estadoInstalacao, "Nova");
  EXPECT_EQ(vazio.estadoBootstrap, "Pendente");
  // every entity the first load requests, the back office's among them
  EXPECT_EQ(vazio.totalEntidades, SyncBootstrapService::entidades().size());
  EXPECT_TRUE(SyncBootstrapService::entidades().contains("contas_pagar"));
  EXPECT_EQ(vazio.erros, 0);

  {
    const auto preparo = preparoDoTeste();
    // Replace, so that the insert also works when the key already has a row.
    db_->insert("configuracoes", {{"chave", "saas_tenant_id"}, {"valor", "t-9"}}, ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("configuracoes", {{"chave", "saas_device_id"}, {"valor", "dev-1"}}, ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    // The row's company and terminal are the ones put in the settings above. A start date, no
    // completion and a last_error together describe a load that began and broke off.
    db_->insert("sync_state", {{"empresa_id", "t-9"},
                               {"filial_id", "STORE-001"},
                               {"installation_id", "i"},
                               {"terminal_id", "dev-1"},
                               {"initial_sync_completed", 0},
                               {"initial_sync_started_at", "2026-12-01T10:00:00Z"},
                               {"last_server_cursor", 42},
                               {"last_error", "Erro ao gravar dados locais de Produtos: x"}});
  }
  const auto falhou = svc().obterDiagnosticoBootstrap(db_);
  // The recorded error makes the load "Falhou", yet the installation is still reported as loading,
  // because the first load has not been completed. It counts as one error and no entity as
  // concluded.
  EXPECT_EQ(falhou.estadoBootstrap, "Falhou");
  EXPECT_EQ(falhou.estadoInstalacao, "Nova / Em Carga");
  EXPECT_EQ(falhou.erros, 1);
  EXPECT_EQ(falhou.entidadesConcluidas, 0);
  EXPECT_EQ(falhou.empresa, "t-9");
  EXPECT_EQ(falhou.terminal, "dev-1");
  EXPECT_EQ(falhou.cursorInicial, 42);
  EXPECT_EQ(falhou.ultimoErro.value_or(""), "Erro ao gravar dados locais de Produtos: x");

  {
    const auto preparo = preparoDoTeste();
    // Completion is recorded for the load as a whole: with the flag set and the error cleared, the
    // number of concluded entities equals the full list.
    db_->rawUpdate("UPDATE sync_state SET initial_sync_completed = 1, last_error = NULL");
  }
  const auto feito = svc().obterDiagnosticoBootstrap(db_);
  EXPECT_EQ(feito.estadoBootstrap, "Concluído");
  EXPECT_EQ(feito.entidadesConcluidas, SyncBootstrapService::entidades().size());

  {
    const auto preparo = preparoDoTeste();
    // Makes the diagnostic's own query fail. The failure must come back inside the result, with
    // its text in ultimoErro, and not as an exception.
    db_->execute("DROP TABLE sync_state");
  }
  const auto erro = svc().obterDiagnosticoBootstrap(db_);
  EXPECT_EQ(erro.estadoBootstrap, "Erro ao consultar");
  EXPECT_EQ(erro.estadoInstalacao, "Desconhecida");
  EXPECT_EQ(erro.erros, 1);
  EXPECT_TRUE(erro.ultimoErro.has_value());
  // The company stays empty even though its id is still in the settings: a failed reading does not
  // return part of its data.
  EXPECT_TRUE(erro.empresa.isEmpty());
}

// A row the server still lists after its deletion is loaded inactive, whatever flag it carries;
// a user naming a company this terminal holds no row of (one its writer had before it knew its
// company, the central's name for the shop) belongs to this file's company record, as a user of
// another company row here keeps its own.
TEST_F(SyncBootstrapEscritaTest, ADeletedRowIsLoadedInactiveAndAUserOfAnUnknownCompanyIsThisCompanys) {
  // Both customers send active 1 and differ in deleted_at, so the inactive state of the first can
  // come only from its deletion date.
  gravar("clientes", itensJson(R"([{"id":"cli-apagado","name":"Cliente apagado","active":1,
                                    "deleted_at":"2026-02-02T10:00:00.000Z"},
                                   {"id":"cli-vivo","name":"Cliente vivo","active":1}])"));
  EXPECT_EQ(linha("SELECT ativo FROM clientes WHERE id = 'cli-apagado'").value("ativo").toLongLong(), 0);
  EXPECT_EQ(linha("SELECT deletado_em FROM clientes WHERE id = 'cli-apagado'").value("deletado_em").toString(),
            "2026-02-02T10:00:00.000Z");
  EXPECT_EQ(linha("SELECT ativo FROM clientes WHERE id = 'cli-vivo'").value("ativo").toLongLong(), 1);

  // this file's company record: its company row, else the one its main store belongs to
  const QString daLoja = linha(
                             "SELECT COALESCE((SELECT id FROM empresa ORDER BY criado_em LIMIT 1), (SELECT empresa_id "
                             "FROM filiais WHERE is_matriz = 1 AND deletado_em IS NULL)) AS e")
                             .value("e")
                             .toString();
  ASSERT_FALSE(daLoja.isEmpty());
  {
    const auto preparo = preparoDoTeste();
    // the shop's own row first, then another company's
    db_->insert("empresa",
                {{"id", daLoja},
                 {"cnpj", "11222333000181"},
                 {"razao_social", "Da loja"},
                 {"uf", "SP"},
                 {"criado_em", "2000-01-01T00:00:00.000Z"},
                 {"atualizado_em", "2000-01-01T00:00:00.000Z"}},
                ConflictAlgorithm::Ignore);
    // Dated 2099 so that this company sorts after the shop's row, which is dated 2000 when
    // inserted here. The oldest row is the one taken as the shop's, so an earlier date would
    // change the expected company.
    db_->insert("empresa", {{"id", "emp-outra"},
                            {"cnpj", "11444777000161"},
                            {"razao_social", "Outra"},
                            {"uf", "SP"},
                            {"criado_em", "2099-01-01T00:00:00.000Z"},
                            {"atualizado_em", "2099-01-01T00:00:00.000Z"}});
  }
  // One user for each way a company can be named: an id with no row here, the id the summary gives
  // for the shop, and another company that does have a row. The first two are stored under the
  // shop's id, the third is left alone.
  gravar("usuarios", itensJson(R"([{"id":"u-prov","login":"prov","name":"Provisório","empresa_id":"tenant-prov-1"},
                                   {"id":"u-emp","login":"emp","name":"Da empresa","empresa_id":"emp-1"},
                                   {"id":"u-outra","login":"outra","name":"Da outra","empresa_id":"emp-outra"}])"),
         {{"empresa", QVariantMap{{"id", "emp-1"}}}});
  EXPECT_EQ(linha("SELECT empresa_id FROM usuarios WHERE id = 'u-prov'").value("empresa_id").toString(), daLoja);
  EXPECT_EQ(linha("SELECT empresa_id FROM usuarios WHERE id = 'u-emp'").value("empresa_id").toString(), daLoja);
  EXPECT_EQ(linha("SELECT empresa_id FROM usuarios WHERE id = 'u-outra'").value("empresa_id").toString(), "emp-outra");
}
