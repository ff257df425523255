// The apply branches of finance, packagings, payment methods, promotions, fiscal documents,
// sale cancellations, the company, payment integrations and the service vertical, on a copy of
// the local file: pages applied as the pull applies them.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/sync_payload_codec.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/protecao_segredos.h"
#include "core/storage/produto_midia_downloader.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "models/ajuste_estoque_model.h"
#include "models/produto_model.h"
#include "models/usuario_model.h"
#include "repositories/ajuste_estoque_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/numeracao_vendas.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/produto_repository.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Records what the branches ask to fetch.
class DownloaderGravador : public ProdutoMidiaDownloader {
 public:
  // Answers at once with a failure and writes no file, so the code under test sees a fetch that
  // did not succeed and no network is touched. The reference is recorded before the callback runs,
  // and the callback may be empty, hence the check.
  void downloadImageFile(const QString& reference, bool, std::function<void(bool)> done) override {
    pedidos << reference;
    if (done) done(false);
  }
  QString baseUrl() const override { return {}; }
  QStringList pedidos;
};

// Each test gets its own fixture object, and with it a new temporary directory, database copy,
// service, downloader and cursor. A test drives the service through pagina() and then reads the
// tables with linha(), contar() and config(), so what it checks is the stored result and not a
// return value.
class SyncRamosTest : public ::testing::Test {
 protected:
  // The order matters. QSettings::setPath affects just the QSettings objects made after it, so the
  // preferences are redirected before the database and the service exist, and the passphrase is
  // set before anything is enciphered. A failed ASSERT here leaves SetUp at once, and the test
  // body does not run.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-ramos");
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // the service vertical's and the cancellation's tables come with their own features
    {
      // The guard is a named object in a block of its own, so it lives for this one preparing
      // statement and is gone before the next step. The pages applied later run outside such a
      // guard, which keeps the test's own writes apart from the writes under test.
      const auto preparo = preparoDoTeste();
      // IF NOT EXISTS leaves a table the copied file already has untouched, with its own columns
      // and constraints. The column list here counts just when the table is absent, so a test may
      // not assume that these definitions are the ones in force.
      db_->execute(
          "CREATE TABLE IF NOT EXISTS servicos (id TEXT PRIMARY KEY, sync_id TEXT, empresa_id TEXT, codigo_interno "
          "TEXT, descricao TEXT, descricao_completa TEXT, unidade TEXT, valor_padrao_centavos INTEGER, "
          "codigo_lista_servico TEXT, codigo_tributacao_nacional TEXT, codigo_tributacao_municipal TEXT, aliquota_iss "
          "REAL, iss_retido_padrao INTEGER, ativo INTEGER, criado_em TEXT, atualizado_em TEXT, deletado_em TEXT)");
    }
    {
      const auto preparo = preparoDoTeste();
      // danfse_pdf is a BLOB because the tests compare its bytes, whichever form the document had
      // in the page.
      db_->execute(
          "CREATE TABLE IF NOT EXISTS nfse (id TEXT PRIMARY KEY, sync_id TEXT, empresa_id TEXT, filial_id TEXT, dps_id "
          "TEXT, chave_acesso TEXT, numero_nfse INTEGER, codigo_verificacao TEXT, data_emissao TEXT, competencia TEXT, "
          "ambiente TEXT, status TEXT, link_danfse TEXT, link_qrcode TEXT, xml_nfse TEXT, danfse_pdf BLOB, "
          "conta_receber_id TEXT, criado_em TEXT, atualizado_em TEXT)");
    }
    {
      const auto preparo = preparoDoTeste();
      db_->execute(
          "CREATE TABLE IF NOT EXISTS nfse_eventos (id TEXT PRIMARY KEY, sync_id TEXT, nfse_id TEXT, tipo_evento TEXT, "
          "descricao_evento TEXT, sequencia_evento INTEGER, data_evento TEXT, codigo_motivo TEXT, justificativa TEXT, "
          "chave_substituta TEXT, protocolo TEXT, status_evento TEXT, codigo_retorno TEXT, mensagem_retorno TEXT, "
          "xml_envio TEXT, xml_retorno TEXT, criado_em TEXT)");
    }
    // The service is built on the same database handle the helpers read, so what a page writes is
    // what linha() sees. The local context is loaded before the first page, as the company and
    // terminal of the copied file are needed while changes are applied.
    sync_ = std::make_unique<SyncService>(db_);
    sync_->carregarContextoLocal();
    // The downloader is handed over as a raw pointer to a member of this fixture. The fixture
    // keeps ownership, so TearDown has to take the pointer back before the object dies.
    ProdutoMidiaDownloader::setInstance(&downloader_);
  }
  // Undoes SetUp from the outside in: the downloader pointer is withdrawn first, the service goes
  // before the handle it was built on, and the shared handle is dropped before the helper closes
  // the file. The temporary directory is removed later, when the members are destroyed, and by
  // then the database is closed.
  void TearDown() override {
    ProdutoMidiaDownloader::setInstance(nullptr);
    sync_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Builds one change in the form the pull delivers. Without an event id each call makes a new
  // one, so two calls are two events; a test names the id when it wants to deliver the same event
  // twice or to look up what was recorded for it. The entity id is not copied into the payload: a
  // payload that needs an id states it.
  static QVariantMap mudanca(const QString& entity, const QString& entityId, const QString& op,
                             const QVariantMap& payload, const QString& evento = {}) {
    return {{"entity", entity},
            {"entity_id", entityId},
            {"operation", op},
            {"event_id", evento.isEmpty() ? UuidUtil::v4() : evento},
            {"payload", payload}};
  }
  // The cursor is raised before use, so the first page of a test carries 1, the second 2, and so
  // on. The changes go straight to the apply step, with no request to a server, and cursor_ then
  // holds the value the service should have stored.
  void pagina(const QVariantList& changes) { sync_->aplicarPagina(*db_, changes, ++cursor_); }
  // A table name cannot be bound as an SQL parameter, so it is put into the text and must be a
  // literal of the test; the id is bound. A missing row comes back as an empty DbRow, whose values
  // read as null, so a test that expects nulls should first check that the row is there.
  DbRow linha(const QString& tabela, const QString& rowId) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {rowId});
    return r.isEmpty() ? DbRow() : r.first();
  }
  // Returns -1 when the query yields no value, which a count of 0 cannot be confused with.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // The marker keeps an absent key apart from a key stored with an empty value.
  QString config(const QString& chave) {
    const DbRows r = db_->rawQuery("SELECT valor FROM configuracoes WHERE chave = ?", {chave});
    return r.isEmpty() ? QStringLiteral("<nenhum>") : r.first().value("valor").toString();
  }
  // Writes a sale straight into the table, past the sync and the sales code, in whatever status
  // the test wants. The number is the tail of the id, which is random in a version 7 UUID, so
  // several sales in one test do not share a number. There are no lines and no payments.
  QString novaVenda(const QString& status) {
    const QString id = UuidUtil::v7();
    {
      const auto preparo = preparoDoTeste();
      db_->insert("vendas", {{"id", id},
                             {"sync_id", id},
                             {"numero_venda", id.right(8)},
                             {"status", status},
                             {"subtotal_centavos", 1000},
                             {"total_centavos", 1000},
                             {"data_hora", "2026-12-01T10:00:00.000Z"}});
    }
    return id;
  }

  // Declared first, so it is destroyed last: C++ destroys members in reverse order, and the
  // directory has to outlive the handle and the service that use files in it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SyncService> sync_;
  DownloaderGravador downloader_;
  // The cursor of the last page applied. It starts at 0 for each test and is compared with the
  // stored last_server_cursor.
  qint64 cursor_ = 0;
};

// The changes mix English and Portuguese entity names on purpose: account_payable lands in
// contas_pagar, financial_ledger in livro_caixa and payment_method in formas_pagamento. The rows
// are then read by table name, so a name that stopped being mapped would show up as a missing row.
TEST_F(SyncRamosTest, FinanceRowsAreUpsertedWithTheirDefaultsReferencesAndDeletions) {
  pagina({mudanca("account_payable", "cp-1", "UPDATE",
                  {{"amount_cents", QVariant()},
                   {"valor_centavos", 1234},
                   {"supplier_id", "desconhecido"},
                   {"filial_id", "filial-matriz"},
                   {"local_conta_id", "conta-do-banco"}}),
          mudanca("contas_receber", "cr-1", "UPDATE",
                  {{"sale_id", "venda-de-fora"},
                   {"amount_cents", 500},
                   {"filial_id", "filial-matriz"},
                   {"local_conta_id", "conta-do-banco"}}),
          // a settlement of another terminal never comes here: the movement keeps the id it names
          mudanca("movimentacoes_caixa", "mc-baixa", "INSERT",
                  {{"caixa_id", "caixa-de-fora"},
                   {"tipo", "SUPRIMENTO"},
                   {"valor_centavos", 300},
                   {"referencia_id", "baixa-de-outro-caixa"},
                   {"referencia_tipo", "TITULO_BAIXA"}}),
          mudanca("financial_ledger", "lc-1", "INSERT", {{"amount_cents", 700}, {"deleted_at", "null"}}),
          mudanca("payment_method", "fp-x", "INSERT",
                  {{"name", " Boleto Bancário "}, {"type", "boleto"}, {"fee_percent", 2}})});
  const DbRow cp = linha("contas_pagar", "cp-1");
  ASSERT_FALSE(cp.isEmpty()) << "an UPDATE of a missing row inserts it";
  EXPECT_EQ(cp.value("valor_centavos").toLongLong(), 1234);  // a null English key gives way to the local one
  // Unknown references are not treated alike. A supplier that is not here is written as null,
  // while the sale of the receivable below keeps the id it arrived with, although that sale is not
  // here either.
  EXPECT_TRUE(cp.value("fornecedor_id").isNull());
  EXPECT_EQ(cp.value("descricao"), "Conta a Pagar");
  // The payload had no description, status or sync id. They are filled in while applying: a fixed
  // text, PENDENTE, and the entity id used as the sync id.
  EXPECT_EQ(cp.value("status"), "PENDENTE");
  EXPECT_EQ(cp.value("sync_id"), "cp-1");
  // Only the length is checked, ten characters as in yyyy-MM-dd, so the test does not depend on
  // the day it runs.
  EXPECT_EQ(cp.value("data_vencimento").toString().size(), 10);  // the apply date
  EXPECT_EQ(linha("contas_receber", "cr-1").value("venda_id"), "venda-de-fora");
  EXPECT_EQ(cp.value("filial_id"), "filial-matriz");
  EXPECT_EQ(linha("contas_receber", "cr-1").value("filial_id"), "filial-matriz");
  // the account a title was settled into travels under its own id
  EXPECT_EQ(cp.value("local_conta_id"), "conta-do-banco");
  EXPECT_EQ(linha("contas_receber", "cr-1").value("local_conta_id"), "conta-do-banco");
  const DbRow mc = linha("movimentacoes_caixa", "mc-baixa");
  EXPECT_EQ(mc.value("referencia_id"), "baixa-de-outro-caixa");
  EXPECT_EQ(mc.value("referencia_tipo"), "TITULO_BAIXA");
  const DbRow lc = linha("livro_caixa", "lc-1");
  EXPECT_TRUE(lc.value("deletado_em").isNull());  // the text "null" is no deletion
  // A ledger entry that names no kind is stored as an incoming one.
  EXPECT_EQ(lc.value("tipo"), "ENTRADA");
  const DbRow fp = linha("formas_pagamento", "fp-x");
  // The name is trimmed and the type put in upper case before they are stored: " Boleto Bancário "
  // loses its outer spaces and "boleto" becomes "BOLETO". The later match of a method by type and
  // name works on these stored forms.
  EXPECT_EQ(fp.value("nome"), "Boleto Bancário");
  EXPECT_EQ(fp.value("tipo"), "BOLETO");
  EXPECT_DOUBLE_EQ(fp.value("taxa_percentual").toDouble(), 2.0);

  // a deletion date on an UPDATE deletes; a payable is cancelled with it
  pagina({mudanca("contas_pagar", "cp-1", "UPDATE", {{"deleted_at", "2026-12-10T00:00:00Z"}})});
  // The payload held nothing but the deletion date, so the CANCELADA status was derived from it.
  // The row stays in the table with the date exactly as it was sent.
  EXPECT_EQ(linha("contas_pagar", "cp-1").value("status"), "CANCELADA");
  EXPECT_EQ(linha("contas_pagar", "cp-1").value("deletado_em"), "2026-12-10T00:00:00Z");

  // a fee that is not a number fails that change alone
  pagina({mudanca("formas_pagamento", "fp-y", "INSERT", {{"name", "Outro"}, {"fee_percent", "dois"}}),
          mudanca("livro_caixa", "lc-2", "INSERT", {{"amount_cents", 1}})});
  // "dois" cannot be read as a number, so the whole method is left out and not stored with a fee
  // of zero. The ledger entry in the same page is still written, and the failure leaves one record
  // under the entity id of the refused change.
  EXPECT_TRUE(linha("formas_pagamento", "fp-y").isEmpty());
  EXPECT_FALSE(linha("livro_caixa", "lc-2").isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_inconsistencias WHERE entity_sync_id = 'fp-y'"), 1);
}

TEST_F(SyncRamosTest, APackagingWaitsForItsProductAndADeletedMethodMatchedByNameIsSoftDeleted) {
  // The event id is fixed here because the same event is delivered twice: once before the product
  // exists and once after.
  const QString evento = UuidUtil::v4();
  const QVariantMap embalagem{{"product_id", "prod-novo"}, {"barcode", "789000111"}, {"conversion_factor", 12}};
  pagina({mudanca("product_package", "emb-1", "INSERT", embalagem, evento)});
  EXPECT_TRUE(linha("produto_embalagens", "emb-1").isEmpty());
  // The event must not be marked as processed while its product is missing. If it were, the second
  // delivery below would count as already done and the packaging would never be written.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_processed_events WHERE event_id = ?", {evento}), 0);

  {
    const auto preparo = preparoDoTeste();
    // The product is put straight into the table, so the only page activity in between is none at
    // all, and the second delivery alone has to bring the packaging in.
    db_->insert("produtos", {{"id", "prod-novo"},
                             {"sync_id", "prod-novo"},
                             {"codigo_interno", "PN1"},
                             {"descricao", "Refrigerante"},
                             {"preco_venda_centavos", 500},
                             {"estoque", 1.0},
                             {"criado_em", "2026-12-01T10:00:00.000Z"},
                             {"atualizado_em", "2026-12-01T10:00:00.000Z"}});
  }
  pagina({mudanca("product_package", "emb-1", "INSERT", embalagem, evento)});  // the same event again
  const DbRow e = linha("produto_embalagens", "emb-1");
  ASSERT_FALSE(e.isEmpty());
  EXPECT_EQ(e.value("produto_id"), "prod-novo");
  EXPECT_DOUBLE_EQ(e.value("fator_conversao").toDouble(), 12.0);
  // Now that the packaging is stored the event counts as processed, which it did not after the
  // first delivery.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_processed_events WHERE event_id = ?", {evento}), 1);

  // the built-in cash method, matched by type and name only
  const DbRows dinheiro = db_->rawQuery("SELECT id, nome FROM formas_pagamento WHERE tipo = 'DINHEIRO' LIMIT 1");
  // The built-in method is read from the file and its name is passed on below, so the test does
  // not depend on how the template spells it. Without such a row there would be nothing to match.
  ASSERT_FALSE(dinheiro.isEmpty());
  // No method here has the id "outro-id". The change can reach the local row just through its type
  // and name, which is how the same method is found when two terminals created it under different
  // ids.
  pagina({mudanca("formas_pagamento", "outro-id", "DELETE",
                  {{"type", "DINHEIRO"}, {"name", dinheiro.first().value("nome")}})});
  const DbRow fp = linha("formas_pagamento", dinheiro.first().value("id").toString());
  // The row is still there after a DELETE: it gets a deletion date and is switched off, so sales
  // that refer to the method keep their reference.
  EXPECT_FALSE(fp.value("deletado_em").isNull());
  EXPECT_EQ(fp.value("ativo").toInt(), 0);
}

TEST_F(SyncRamosTest, PromotionChangesClearThePromotionCacheAndKeepTheirUuid) {
  // The spy counts from the moment it is made, on a service object shared by the whole process.
  // Emissions of earlier tests are therefore not in the count.
  QSignalSpy limpezas(&PromotionService::instance(), &PromotionService::changed);
  pagina({mudanca("promotion", "promo-1", "UPDATE", {{"uuid", "uuid-promo-1"}, {"name", "Semana do café"}}),
          mudanca("promocao_itens", "item-1", "INSERT",
                  {{"promotion_id", "promo-1"}, {"product_id", "prod-de-fora"}, {"min_quantity", 2}}),
          mudanca("promotion_branch", "pf-1", "INSERT", {{"promotion_id", "promo-1"}, {"branch_id", "STORE-001"}})});
  // One signal for each change and not one for the page: the promotion, its item and its branch
  // link make three.
  EXPECT_EQ(limpezas.count(), 3);
  const DbRow p = linha("promocoes", "promo-1");
  EXPECT_EQ(p.value("uuid"), "uuid-promo-1");
  // The row is kept under the entity id promo-1, while the uuid of the payload fills both uuid and
  // sync_id. The deletion further down names the promotion by that uuid, so it is found through
  // one of these two columns and not through id.
  EXPECT_EQ(p.value("sync_id"), "uuid-promo-1");
  // 50 is the priority given when the payload names none.
  EXPECT_EQ(p.value("prioridade").toInt(), 50);
  EXPECT_EQ(p.value("data_inicio"), p.value("data_fim"));  // no period: the apply time both
  const DbRow item = linha("promocao_itens", "item-1");
  EXPECT_EQ(item.value("produto_id"), "prod-de-fora");  // an unknown product still writes the item
  EXPECT_DOUBLE_EQ(item.value("quantidade_minima").toDouble(), 2.0);

  // an existing link is never rewritten, but the cache is cleared again
  pagina({mudanca("promocao_filiais", "pf-1", "UPDATE", {{"promotion_id", "outra"}})});
  // The UPDATE named another promotion, yet the stored link still points to promo-1. To move a
  // branch to another promotion a new link is needed.
  EXPECT_EQ(linha("promocao_filiais", "pf-1").value("promocao_id"), "promo-1");
  EXPECT_EQ(limpezas.count(), 4);

  // Addressed by uuid with an empty payload. The row stays, inactive, and the reason for the
  // deletion is a fixed text written here, since the change brought none.
  pagina({mudanca("promocoes", "uuid-promo-1", "DELETE", {})});
  EXPECT_EQ(linha("promocoes", "promo-1").value("ativo").toInt(), 0);
  EXPECT_EQ(linha("promocoes", "promo-1").value("motivo_delecao"), "Exclusão remota via sync");
}

TEST_F(SyncRamosTest, AFiscalDocumentMarksItsSaleButNeverReopensACancelledOne) {
  const QString aberta = novaVenda("ABERTA");
  const QString cancelada = novaVenda("FINALIZADA");
  // This cancellation has no status at all and still cancels the sale, unlike one that says it is
  // in progress. The payload names no sale either, so the entity id of the change is taken as the
  // sale's id.
  pagina({mudanca("sale_cancellation", cancelada, "INSERT", {{"motivo", "desistência"}})});  // by the entity id
  ASSERT_EQ(linha("vendas", cancelada).value("status"), "CANCELADA");

  // One case per starting state of the sale. numero is what the server sends, numeroDoc what the
  // document stores and numeroVenda what the sale stores, null meaning that the sale gets none.
  // "000457" is read as 457 in both places; "ABC" has no number in it, so the document falls back
  // to 1 and the sale stays without one.
  struct Caso {
    QString venda;
    QVariant numero;
    const char* statusVenda;
    qint64 numeroDoc;
    QVariant numeroVenda;
  } casos[] = {{aberta, "000457", "FINALIZADA", 457, 457}, {cancelada, "ABC", "CANCELADA", 1, QVariant()}};
  int n = 0;
  for (const Caso& c : casos) {
    // The trace shows n before it is raised, so a failure reported with 0 belongs to doc-1 and one
    // reported with 1 to doc-2.
    SCOPED_TRACE(n);
    const QString doc = QStringLiteral("doc-%1").arg(++n);
    // The last digit changes with the case, so the two documents have different keys and the
    // second cannot be taken for the first.
    const QString chave = QStringLiteral("3526120000000000000065001000000%1").arg(n);
    pagina({mudanca("fiscal_document", doc, "DELETE",  // a DELETE with a key still stores it
                    {{"access_key", chave},
                     {"sale_id", c.venda},
                     {"number", c.numero},
                     {"tenant_id", "TENANT-A"},
                     {"empresa_id", "TENANT-B"},
                     {"cstat", 100}})});
    const DbRow d = linha("fiscal_documento", doc);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d.value("numero").toLongLong(), c.numeroDoc);
    // Both names of the company are in the payload with different values, and tenant_id wins over
    // empresa_id.
    EXPECT_EQ(d.value("empresa_id"), "TENANT-A");
    // The code arrives as the number 100 and is stored as text. The fiscal status is not in the
    // payload: AUTORIZADO is worked out while applying.
    EXPECT_EQ(d.value("cstat"), "100");
    EXPECT_EQ(d.value("status_fiscal"), "AUTORIZADO");
    const DbRow v = linha("vendas", c.venda);
    // The open sale is finalised by its document. The cancelled one keeps its status but still
    // receives the key and the document id, so the two rows remain linked and just the status is
    // protected.
    EXPECT_EQ(v.value("status"), c.statusVenda);
    EXPECT_EQ(v.value("chave_acesso_fiscal"), chave);
    EXPECT_EQ(v.value("documento_fiscal_id"), doc);
    EXPECT_EQ(v.value("numero_fiscal").isNull(), c.numeroVenda.isNull());
    if (!c.numeroVenda.isNull()) {
      EXPECT_EQ(v.value("numero_fiscal").toLongLong(), c.numeroVenda.toLongLong());
    }
  }
  // without a key nothing is written
  pagina({mudanca("fiscal_documento", "doc-sem-chave", "INSERT", {{"sale_id", aberta}})});
  // The access key is what makes the change storable, whatever the operation: the DELETE changes
  // above had one and were written, this INSERT has none and is not.
  EXPECT_TRUE(linha("fiscal_documento", "doc-sem-chave").isEmpty());
}

// A pulled sale equals the sender's row: its company, store and warehouse, its optional texts
// as sent (empty is not null), the net value of its payments.
TEST_F(SyncRamosTest, APulledSaleKeepsEveryColumnTheSenderHad) {
  // The ids of the line and the payments are built from the sale's id, so each can be looked up
  // directly.
  const QString venda = UuidUtil::v7();
  // The line and the payment travel inside the sale's payload and are not changes of their own.
  // They do not name the sale; the link comes from the payload that holds them.
  pagina({mudanca(
      "vendas", venda, "INSERT",
      {{"id", venda},
       {"sync_id", venda},
       {"numero_venda", "000321"},
       {"total_centavos", 1500},
       {"status", "FINALIZADA"},
       {"empresa_id", "TENANT-A"},
       {"filial_id", "filial-matriz"},
       {"armazem_id", "arm-central"},
       {"observacao", ""},
       {"itens", QVariantList{QVariantMap{{"id", venda + "-i1"},
                                          {"descricao_produto", "Café"},
                                          {"preco_unitario_centavos", 1500},
                                          {"total_centavos", 1500}}}},
       {"pagamentos", QVariantList{QVariantMap{
                          {"id", venda + "-p1"}, {"valor_centavos", 1500}, {"valor_liquido_centavos", 1455}}}}})});
  const DbRow v = linha("vendas", venda);
  ASSERT_FALSE(v.isEmpty());
  EXPECT_EQ(v.value("empresa_id").toString(), "TENANT-A");
  EXPECT_EQ(v.value("filial_id").toString(), "filial-matriz");
  EXPECT_EQ(v.value("armazem_id").toString(), "arm-central");
  EXPECT_FALSE(v.value("observacao").isNull());
  // The net value is stored as it was sent, 1455 of the 1500 paid. It has to come from the
  // payload, because no fee is sent from which it could be worked out here.
  EXPECT_EQ(linha("venda_pagamentos", venda + "-p1").value("valor_liquido_centavos").toLongLong(), 1455);
  // a payment arriving alone too
  pagina({mudanca("venda_pagamentos", venda + "-p2", "INSERT",
                  {{"venda_id", venda}, {"valor_centavos", 100}, {"valor_liquido_centavos", 97}})});
  EXPECT_EQ(linha("venda_pagamentos", venda + "-p2").value("valor_liquido_centavos").toLongLong(), 97);
}

// Changes this terminal cannot place are refused one by one, each recorded with its identity;
// the rest of the page is applied, the cursor moves on, and nothing of a refused one is
// written (a sale refused for its number brings none of its lines).
TEST_F(SyncRamosTest, ChangesThatCannotBePlacedAreRefusedWithTheirIdentityAndThePageGoesOn) {
  {
    // The test needs a company of its own: one case below is refused because it names a different
    // tenant, and the number block is registered under this tenant id.
    const auto preparo = preparoDoTeste();
    sync_->definirContextoEmpresa(QStringLiteral("12.345.678/0001-90"), DescarteNaoEnviados::permitir);
  }
  const QString tenant = sync_->tenantId();
  ASSERT_FALSE(tenant.isEmpty());
  // the number 000150 this terminal gave from its own block
  db_->transaction([&](DatabaseTransaction& tx) {
    {
      const auto preparo = preparoDoTeste();
      // The block runs from 100 to 199 and belongs to the tenant set above.
      NumeracaoVendas::registrarFaixa(tx, tenant, 100, 199);
    }
    {
      const auto preparo = preparoDoTeste();
      // With the next number at 151, the number 150 lies inside the block and counts as already
      // given, which is the state the clash below needs.
      tx.rawUpdate("UPDATE vendas_numeracao_faixas SET proximo = 151");
    }
  });
  // The local holder of the number. novaVenda() gives it a number taken from its id, so it is
  // renumbered to 000150 afterwards.
  const QString propria = novaVenda("FINALIZADA");
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate("UPDATE vendas SET numero_venda = '000150' WHERE id = ?", {propria});
  }

  // mudanca is the change as sent, while entidade, chave and motivo are what the record of its
  // refusal must show. motivo is a fragment of the stored details and not the full text, so the
  // wording around it may change.
  struct Caso {
    const char* nome;
    QVariantMap mudanca;
    const char* entidade;
    const char* chave;  // the identity recorded: the row's id, or the event's when it has none
    const char* motivo;
  };
  const QString outraVenda = UuidUtil::v7();
  // Each case has a fixed event id, which is how its record is found again. The first is refused
  // for its table, the second for lacking an id, the third for its tenant and the fourth for its
  // sale number; each would be a plain insert otherwise.
  const QList<Caso> casos = {
      {"tabela desconhecida", mudanca("tabela_que_nao_existe", "x-1", "INSERT", {{"id", "x-1"}}, "ev-tabela"),
       "tabela_que_nao_existe", "x-1", "desconhecida"},
      {"sem chave", mudanca("clientes", "", "INSERT", {{"nome", "Sem Chave"}}, "ev-sem-chave"), "clientes", "",
       "sem a chave"},
      {"outra empresa",
       mudanca("clientes", "c-outra", "INSERT",
               {{"id", "c-outra"}, {"nome", "De Outra Empresa"}, {"tenant_id", "TENANT-98765432000198"}}, "ev-outra"),
       "clientes", "c-outra", "outra empresa"},
      {"número já usado",
       mudanca("vendas", outraVenda, "INSERT",
               {{"id", outraVenda},
                {"numero_venda", "000150"},
                {"total_centavos", 900},
                {"status", "FINALIZADA"},
                {"itens", QVariantList{QVariantMap{{"id", outraVenda + "-i1"},
                                                   {"descricao_produto", "Café"},
                                                   {"preco_unitario_centavos", 900},
                                                   {"total_centavos", 900}}}}},
               "ev-numero"),
       "vendas", "", "000150"},
  };
  QVariantList pagina_;
  for (const Caso& c : casos) pagina_ << c.mudanca;
  // A good change closes the page. It has to be written although four refused ones travel with it.
  pagina_ << mudanca("clientes", "c-boa", "INSERT", {{"id", "c-boa"}, {"nome", "Cliente Boa"}}, "ev-boa");
  ASSERT_NO_THROW(pagina(pagina_));

  EXPECT_EQ(linha("clientes", "c-boa").value("nome").toString(), "Cliente Boa");
  EXPECT_EQ(config("last_server_cursor"), QString::number(cursor_));
  // One record for each refused change, four in all. The good one must not add any.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_inconsistencias"), casos.size());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString evento = c.mudanca.value("event_id").toString();
    const DbRows r = db_->rawQuery("SELECT * FROM sync_inconsistencias WHERE event_id = ?", {evento});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value("entity").toString(), QString::fromLatin1(c.entidade));
    // An empty chave in the table means that the entity id of the change is expected. For the sale
    // that is outraVenda; for the customer without a key it is empty as well, so the record is
    // expected without an identity.
    const QString chave =
        QString::fromLatin1(c.chave).isEmpty() ? c.mudanca.value("entity_id").toString() : QString::fromLatin1(c.chave);
    EXPECT_EQ(r.first().value("entity_sync_id").toString(), chave);
    EXPECT_TRUE(r.first().value("detalhes").toString().contains(QString::fromUtf8(c.motivo)))
        << r.first().value("detalhes").toString().toStdString();
    // A refused event is not marked as processed, so it is not counted as done if it is delivered
    // again.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_processed_events WHERE event_id = ?", {evento}), 0);
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE id = 'c-outra' OR nome = 'Sem Chave'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ?", {outraVenda}), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {outraVenda}), 0);
  // The sale already here keeps its number. The clash is settled against the newcomer and neither
  // of the two is renumbered.
  EXPECT_EQ(linha("vendas", propria).value("numero_venda").toString(), "000150");
}

// A cancellation run travels from its start: only a finished one cancels the sale elsewhere; an
// unfinished one leaves the sale as its origin has it, and a fiscal document arriving meanwhile
// does not finalise a sale whose cancellation is pending.
TEST_F(SyncRamosTest, OnlyAFinishedCancellationCancelsThePulledSale) {
  // status is what the local sale should hold afterwards and deletada whether it should carry a
  // deletion date. The origin's own sale status travels as sale_status in one case and as
  // status_venda in another, and both are taken. Without either, a run that is in progress or has
  // failed leaves FINALIZADA as it was.
  struct Caso {
    const char* nome;
    QVariantMap registro;
    const char* status;
    bool deletada;
  } casos[] = {
      {"em andamento", {{"status", "PROCESSING"}}, "FINALIZADA", false},
      {"falhou", {{"status", "FAILED"}}, "FINALIZADA", false},
      {"conciliação com o status da origem",
       {{"status", "RECONCILIATION_REQUIRED"}, {"sale_status", "RECONCILIACAO_NECESSARIA"}},
       "RECONCILIACAO_NECESSARIA",
       false},
      {"ação fiscal pendente",
       {{"status", "REQUIRES_FISCAL_ACTION"}, {"status_venda", "CANCELAMENTO_PENDENTE"}},
       "CANCELAMENTO_PENDENTE",
       false},
      {"concluído", {{"status", "COMPLETED"}}, "CANCELADA", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new sale for each case, so that a status left by one case cannot make the next one pass.
    const QString venda = novaVenda("FINALIZADA");
    QVariantMap registro = c.registro;
    registro["sale_id"] = venda;
    registro["company_id"] = "TENANT-A";
    registro["reason_code"] = "DESISTENCIA";
    registro["requested_by"] = "u-1";
    registro["started_at"] = registro["created_at"] = "2026-12-01T10:00:00.000Z";
    pagina({mudanca("sale_cancellations", UuidUtil::v7(), "INSERT", registro)});
    const DbRow v = linha("vendas", venda);
    EXPECT_EQ(v.value("status").toString(), c.status);
    // Just the completed run sets the deletion date along with CANCELADA. The states in between
    // change the status at most, so the sale remains an ordinary visible row until its
    // cancellation is done.
    EXPECT_EQ(!v.value("deletado_em").isNull(), c.deletada);
  }
  int n = 0;
  // The other direction: the sale is already waiting when its document arrives. An open sale would
  // become FINALIZADA here, as another test shows, but these two statuses stay. The key is stored
  // all the same, since the cancellation still concerns that document.
  for (const char* status : {"CANCELAMENTO_PENDENTE", "RECONCILIACAO_NECESSARIA"}) {
    SCOPED_TRACE(status);
    const QString venda = novaVenda(status);
    ++n;
    pagina(
        {mudanca("fiscal_document", QStringLiteral("doc-canc-%1").arg(n), "INSERT",
                 {{"access_key", QStringLiteral("35261200000000000000650010000009%1").arg(n)}, {"sale_id", venda}})});
    const DbRow v = linha("vendas", venda);
    EXPECT_EQ(v.value("status"), status);
    EXPECT_FALSE(v.value("chave_acesso_fiscal").toString().isEmpty());
  }
}

TEST_F(SyncRamosTest, TheCompanyChangeWritesOnlyItsFilledKeysAndRebuildsTheCompany) {
  // Read before the page, as the value depends on the copied file. The test asserts that it does
  // not change, not what it is.
  const QString razaoAntes = config("razao_social");
  // The operation is DELETE, yet the filled keys are written as for any other change: a company is
  // not removed by a page. Names from both languages are mixed, and document, city and logo end up
  // under cnpj_cpf, cidade and logo_path.
  pagina({mudanca("tenants", "t-1", "DELETE",
                  {{"razao_social", ""},
                   {"name", "Outra Razão"},
                   {"document", "12.345.678/0001-90"},
                   {"city", "Campinas"},
                   {"crt", 1},
                   {"logo", "https://exemplo.invalid/logo.png"}})});
  EXPECT_EQ(config("razao_social"), razaoAntes);  // the empty preferred key wins and is dropped
  EXPECT_EQ(config("cnpj_cpf"), "12.345.678/0001-90");
  EXPECT_EQ(config("cidade"), "Campinas");
  EXPECT_EQ(config("crt"), "1");
  EXPECT_EQ(config("logo_path"), "https://exemplo.invalid/logo.png");
  EXPECT_TRUE(downloader_.pedidos.isEmpty());  // a web address is not fetched
  // The settings are not the only place: the row in empresa has to follow them, and there must be
  // one such row, not a second beside the old one.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM empresa WHERE cidade = 'Campinas'"), 1);

  // only the company's keys: a settings change never reaches this terminal's own keys
  const QString cursorAntes = config("last_server_cursor");
  pagina({mudanca("configuracoes", "saas_terminal_token", "UPDATE",
                  {{"chave", "saas_terminal_token"}, {"valor", "roubado"}, {"logo_path", "logos/empresa.png"}})});
  // The payload names one of the terminal's own keys and a company key together. The first is
  // ignored and the second is still taken, so the change is filtered key by key and not refused as
  // a whole.
  EXPECT_NE(config("saas_terminal_token"), "roubado");
  // A relative path is asked of the downloader, once, while the web address of the first page was
  // stored without a fetch. The recording downloader reports failure, and the page is applied
  // regardless.
  EXPECT_EQ(downloader_.pedidos, QStringList{"logos/empresa.png"});
  EXPECT_NE(cursorAntes, "<nenhum>");
}

TEST_F(SyncRamosTest, PaymentIntegrationsStoreKeysEncipheredAndTerminalsTakeTheirSyncIdAsId) {
  // The context is made from the column name and the integration's id, and the same pair is passed
  // when the stored Stone key is deciphered below. A key column read with another column's or
  // another row's context would not match the way it was written.
  const QString cifrada = CredentialEncryptionService::instance().encrypt(
      "mp-segredo", PagamentoIntegracaoRepository::contexto("mp_access_token", "int-1"));
  // How the active flag is read from the types a server may send: true, 1 and "1" give 1; the text
  // "true" and null give 0. Text is thus read as a number and not as a word.
  struct Ativo {
    QVariant valor;
    int esperado;
  } ativos[] = {{true, 1}, {"true", 0}, {1, 1}, {"1", 1}, {QVariant(), 0}};
  // The same integration is rewritten for each value, so each page has to replace the flag left by
  // the one before. The order alternates between 1 and 0 for that reason, apart from the two
  // neighbouring ones.
  for (const Ativo& a : ativos) {
    pagina({mudanca("payment_integrations", "int-1", "UPDATE",
                    {{"provider", "STONE"},
                     {"ativo", a.valor},
                     {"stone_api_key", "chave-em-claro"},
                     {"mp_access_token", cifrada}})});
    EXPECT_EQ(linha("payment_integrations", "int-1").value("ativo").toInt(), a.esperado)
        << a.valor.toString().toStdString();
  }
  const DbRow r = linha("payment_integrations", "int-1");
  const QString guardada = r.value("stone_api_key").toString();
  // The key came in clear and must not reach the table that way. Three checks cover it: the stored
  // text is recognised as enciphered, does not contain the original, and gives it back when
  // deciphered.
  EXPECT_TRUE(ProtecaoSegredos::isEncrypted(guardada)) << guardada.toStdString();
  EXPECT_FALSE(guardada.contains("chave-em-claro"));
  EXPECT_EQ(r.value("mp_access_token"), cifrada);  // already enciphered: stored as it came
  EXPECT_EQ(CredentialEncryptionService::instance().decrypt(
                guardada, PagamentoIntegracaoRepository::contexto("stone_api_key", "int-1")),
            "chave-em-claro");
  // Not in the payload: SITEF is the value filled in when the change names no TEF solution.
  EXPECT_EQ(r.value("tef_solucao"), "SITEF");

  pagina({mudanca("payment_terminals", "term-x", "INSERT", {{"apelido", "Balcão"}})});
  EXPECT_EQ(linha("payment_terminals", "term-x").value("apelido"), "Balcão");
  pagina({mudanca("payment_terminals", "term-x", "UPDATE", {{"deleted_at", "2026-12-01T00:00:00Z"}})});
  // Here a deletion date on an UPDATE removes the row itself. The finance tables keep theirs with
  // the date filled in, so the two must not be read by the same rule.
  EXPECT_TRUE(linha("payment_terminals", "term-x").isEmpty());
}

TEST_F(SyncRamosTest, NfseEventsMoveTheirNfseAndAServiceUpdateNeedsItsBase) {
  // each NFS-e of its own DPS: the fiscal guard's table keeps one NFS-e per DPS
  pagina(
      {mudanca("nfse", "nf-1", "INSERT", {{"chave_acesso", "NFSE-1"}, {"dps_id", "dps-1"}, {"danfse_pdf", "JVBERi0x"}}),
       mudanca("nfse", "nf-2", "INSERT", {{"chave_acesso", "NFSE-2"}, {"dps_id", "dps-2"}, {"danfse_pdf", "%PDF-1.4"}}),
       mudanca("nfse", "nf-3", "INSERT", {{"numero_nfse", "12"}})});  // no key: dropped
  // No status was sent; a pulled NFS-e that names none is stored as authorised.
  EXPECT_EQ(linha("nfse", "nf-1").value("status"), "AUTORIZADA");
  // The PDF may arrive in two forms. The first came as base64 and is stored decoded, so the bytes
  // begin with %PDF; the second already began with %PDF and is kept as it is. Decoding that one as
  // well would ruin it.
  EXPECT_EQ(linha("nfse", "nf-1").value("danfse_pdf").toByteArray(), QByteArray("%PDF-1"));
  EXPECT_EQ(linha("nfse", "nf-2").value("danfse_pdf").toByteArray(), QByteArray("%PDF-1.4"));
  EXPECT_TRUE(linha("nfse", "nf-3").isEmpty());

  pagina({mudanca("nfse_eventos", "ev-1", "INSERT", {{"nfse_id", "nf-1"}}),  // no type: a cancellation
          mudanca("nfse_events", "ev-2", "UPDATE", {{"nfse_id", "nf-2"}, {"tipo_evento", "SUBSTITUICAO"}}),
          mudanca("nfse_evento", "ev-3", "INSERT", {{"nfse_id", "nf-fora"}, {"tipo_evento", "CANCELAMENTO"}})});
  // The NFS-e's own status follows from the kind of event: no kind or a cancellation gives
  // CANCELADA, a substitution SUBSTITUIDA. The second event was an UPDATE of a row not yet here
  // and moves its NFS-e just the same.
  EXPECT_EQ(linha("nfse", "nf-1").value("status"), "CANCELADA");
  EXPECT_EQ(linha("nfse", "nf-2").value("status"), "SUBSTITUIDA");
  EXPECT_FALSE(linha("nfse_eventos", "ev-3").isEmpty());  // stored, no NFS-e to move

  // Unlike a payable, a service is not created from an UPDATE. Such a change may hold a few
  // columns of the row, so a service built from it would be incomplete; it is recorded as lacking
  // its base and left out.
  pagina({mudanca("servicos", "srv-1", "UPDATE", {{"descricao", "Conserto"}})});
  EXPECT_TRUE(linha("servicos", "srv-1").isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_inconsistencias WHERE entity_sync_id = 'srv-1' AND "
                   "tipo_inconsistencia = 'MISSING_BASE_ENTITY'"),
            1);
  // Both changes are in one page, so the UPDATE has to find the row its neighbour has just
  // inserted. That also shows that the earlier refusal does not block the service once its base
  // arrives.
  pagina({mudanca("servicos", "srv-1", "INSERT", {{"descricao", "Conserto"}, {"unidade", "HR"}}),
          mudanca("servicos", "srv-1", "UPDATE", {{"descricao", "Conserto de tela"}})});
  const DbRow s = linha("servicos", "srv-1");
  EXPECT_EQ(s.value("descricao"), "Conserto de tela");
  EXPECT_EQ(s.value("unidade"), "HR");  // an update merges
  // The code is filled in when the INSERT names none, and the later UPDATE leaves it alone.
  EXPECT_EQ(s.value("codigo_interno"), "SRV");

  // a work order's table that this file lacks fails that change alone
  pagina({mudanca("ordens_servico", "os-1", "INSERT", {{"numero", "7"}}),
          mudanca("livro_caixa", "lc-depois", "INSERT", {{"amount_cents", 1}})});
  EXPECT_FALSE(linha("livro_caixa", "lc-depois").isEmpty());
}

}  // namespace

namespace {

// Every entity the registry knows has a place in a page, and a parent is applied before the rows
// that name it, whatever name the change travels under.
TEST(SyncRankTest, ParentsComeBeforeTheirChildrenAndEveryRegisteredEntityHasARank) {
  // Both names of an entity are checked, because a change may arrive under the registry key or
  // under the local table's name. A newly registered entity that was given no rank makes this loop
  // fail and prints its name.
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    EXPECT_LT(SyncService::rankDependencia(d.key), 99) << d.key.toStdString();
    EXPECT_LT(SyncService::rankDependencia(d.localTable), 99) << d.localTable.toStdString();
  }
  // Pairs of a parent and a row that refers to it. Some use the English name on purpose, such as
  // stock_movement and financial_ledger, so the rank has to be the same for a table whatever it is
  // called.
  const std::pair<const char*, const char*> pais[] = {{"armazens", "movimentacoes_estoque"},
                                                      {"armazens", "stock_movement"},
                                                      {"armazens", "transferencias_armazem"},
                                                      {"transferencias_armazem", "transferencia_armazem_itens"},
                                                      {"locais_conta", "livro_caixa"},
                                                      {"plano_contas", "financial_ledger"},
                                                      {"plano_contas", "contas_receber"},
                                                      {"contas_receber", "titulo_baixas"},
                                                      {"dias_operacionais", "caixas"},
                                                      {"caixas", "movimentacoes_caixa"},
                                                      {"vendas", "venda_itens"},
                                                      {"vendas", "fiscal_documento"},
                                                      {"produtos", "produto_fornecedor"},
                                                      {"fiscal_documento", "fiscal_documento_item"},
                                                      {"pedidos_compra", "pedido_compra_itens"},
                                                      {"restaurante_pedidos", "restaurante_pedido_itens"},
                                                      {"nfse_dps", "nfse"}};
  // Strictly lower: with equal ranks the order of parent and child would be left to other rules,
  // and a child could come first.
  for (const auto& [pai, filho] : pais)
    EXPECT_LT(SyncService::rankDependencia(pai), SyncService::rankDependencia(filho)) << pai << " / " << filho;
  // a page sent children first is applied parent first
  const QList<QVariantMap> ordem = SyncService::ordenarChangesPorDependencia(
      {QVariantMap{{"entity", "movimentacoes_estoque"}, {"entity_id", "m"}, {"server_sequence", 1}},
       QVariantMap{{"entity", "livro_caixa"}, {"entity_id", "l"}, {"server_sequence", 2}},
       QVariantMap{{"entity", "locais_conta"}, {"entity_id", "c"}, {"server_sequence", 3}},
       QVariantMap{{"entity", "armazens"}, {"entity_id", "a"}, {"server_sequence", 4}}});
  ASSERT_EQ(ordem.size(), 4);
  // The account came third and the warehouse fourth, yet they lead the page: rank goes before the
  // server's sequence. The order of the two children behind them is not asserted.
  EXPECT_EQ(ordem[0].value("entity_id"), "c");
  EXPECT_EQ(ordem[1].value("entity_id"), "a");
}

TEST_F(SyncRamosTest, ARowCreatedAndDeletedInOnePageEndsDeletedWhateverTheOrderItArrivesIn) {
  // Takes the change by value and returns the copy with its sequence, which mudanca() does not
  // set. The sequence tells in what order the server recorded the changes, whatever their place in
  // the page.
  auto comSequencia = [](QVariantMap m, qint64 seq) {
    m.insert("server_sequence", seq);
    return m;
  };
  // shuffled by the server: the deletion first, though it came after the creation
  pagina({comSequencia(mudanca("livro_caixa", "lc-ida", "DELETE", {{"deleted_at", "2026-12-02T00:00:00Z"}}), 12),
          comSequencia(mudanca("livro_caixa", "lc-ida", "INSERT", {{"amount_cents", 90}}), 11),
          // a deletion of another row still goes ahead of its rank's other changes
          comSequencia(mudanca("livro_caixa", "lc-outra", "DELETE", {}), 14)});
  // Applied as they arrived, the deletion at 12 would find no row and the creation at 11 would
  // then leave a live one. Sorted by sequence, the row is created first and its deletion date
  // survives.
  const DbRow r = linha("livro_caixa", "lc-ida");
  ASSERT_FALSE(r.isEmpty());
  EXPECT_EQ(r.value("deletado_em"), "2026-12-02T00:00:00Z");
  const QList<QVariantMap> ordem = SyncService::ordenarChangesPorDependencia(
      {comSequencia(mudanca("clientes", "x", "UPDATE", {}), 5), comSequencia(mudanca("clientes", "y", "DELETE", {}), 6),
       comSequencia(mudanca("clientes", "x", "DELETE", {}), 7)});
  ASSERT_EQ(ordem.size(), 3);
  // Within one rank a deletion goes first: y at 6 overtakes the change of x at 5. The deletion of
  // x may not do the same, because x has another change in the page, so its two changes keep their
  // sequence, 5 and then 7.
  EXPECT_EQ(ordem[0].value("entity_id"), "y");
  EXPECT_EQ(ordem[1].value("operation"), "UPDATE");
  EXPECT_EQ(ordem[2].value("operation"), "DELETE");
}

}  // namespace

namespace {

// Users are received (the registry sends and receives them), with what a user from the server
// carries: a pulled row never writes this terminal's account state (failed logins, lock, last
// access) nor a plain password, and one without a hash keeps the local hash.
TEST_F(SyncRamosTest, APulledUserWritesOnlyWhatAUserFromTheServerCarries) {
  // The two hashes are compared as texts and no one logs in with them, so they just have to differ
  // from each other.
  const QString hashLocal = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$bG9jYWw$aGFzaGxvY2Fs");
  {
    const auto preparo = preparoDoTeste();
    // The local row starts with four failed logins and a lock far in the future, values the page
    // will try to reset. Had they been at their defaults, an overwrite would go unnoticed.
    db_->insert("usuarios", {{"id", "u-local"},
                             {"nome", "Caixa Local"},
                             {"login", "caixa"},
                             {"senha", ""},
                             {"cargo", "Operador de Caixa"},
                             {"permissoes_json", "{}"},
                             {"criado_em", "2026-12-01T10:00:00.000Z"},
                             {"password_hash", hashLocal},
                             {"tentativas_login_falhas", 4},
                             {"bloqueado_ate", "2099-01-01T00:00:00.000Z"}});
  }
  const QString hashNovo = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$bm92bw$aGFzaG5vdm8");
  // The two changes travel under different entity names and reach the same table. The first tries
  // to clear the hash and unlock the local account; the second brings a new user with a hash, and
  // with failures and a lock from elsewhere.
  pagina({mudanca("usuarios", "u-local", "UPDATE",
                  {{"nome", "Caixa Renomeado"},
                   {"password_hash", ""},
                   {"tentativas_login_falhas", 0},
                   {"bloqueado_ate", QVariant()},
                   {"ultimo_acesso", "2026-12-02T10:00:00.000Z"},
                   {"senha", "em-claro"}}),
          mudanca("users", "u-novo", "INSERT",
                  {{"nome", "Gerente"},
                   {"login", "gerente"},
                   {"senha", "em-claro"},
                   {"cargo", "Gerente"},
                   {"permissoes_json", "{}"},
                   {"password_hash", hashNovo},
                   {"tentativas_login_falhas", 7},
                   {"somente_pdv", 1},
                   {"bloqueado_ate", "2099-01-01T00:00:00.000Z"}})});
  // The columns that may not be written are dropped without a record. The change itself counts as
  // applied, not as refused.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_inconsistencias"), 0);
  const DbRow local = linha("usuarios", "u-local");
  EXPECT_EQ(local.value("nome").toString(), "Caixa Renomeado");
  EXPECT_EQ(local.value("password_hash").toString(), hashLocal);
  // The page sent 0, no lock and a last access; the stored 4, the lock and the null remain.
  EXPECT_EQ(local.value("tentativas_login_falhas").toInt(), 4);
  EXPECT_EQ(local.value("bloqueado_ate").toString(), "2099-01-01T00:00:00.000Z");
  EXPECT_TRUE(local.value("ultimo_acesso").isNull());
  EXPECT_EQ(local.value("senha").toString(), "");
  const DbRow novo = linha("usuarios", "u-novo");
  ASSERT_FALSE(novo.isEmpty());
  EXPECT_EQ(novo.value("login").toString(), "gerente");
  EXPECT_EQ(novo.value("password_hash").toString(), hashNovo);
  EXPECT_EQ(novo.value("senha").toString(), "");
  // For a user not seen before there is no local state to keep, so the account starts clean: 7 was
  // sent and 0 is stored, and the lock is not taken over. The restriction to the till does travel,
  // as the last check shows.
  EXPECT_EQ(novo.value("tentativas_login_falhas").toInt(), 0);
  EXPECT_TRUE(novo.value("bloqueado_ate").isNull());
  EXPECT_EQ(novo.value("somente_pdv").toInt(), 1);
}

}  // namespace

namespace {

// A drawer's figures come from its sales and movements as they stand here: a stale session row
// arriving after them (an older version, a page redelivered) does not bring its old totals back.
TEST_F(SyncRamosTest, APulledSessionTakesItsTotalsFromItsSalesAndMovementsWhateverTheOrder) {
  const QString caixa = UuidUtil::v7();
  const QString venda = UuidUtil::v7();
  // The session as it was when it opened: 10000 expected and no cash sold. It is sent again later
  // unchanged, and by then its figures are out of date.
  const QVariantMap sessao{{"id", caixa},
                           {"sync_id", caixa},
                           {"status", "ABERTO"},
                           {"filial_id", "filial-matriz"},
                           {"terminal_id", "TERMINAL-B"},
                           {"data_abertura", "2026-12-01T08:00:00.000Z"},
                           {"valor_abertura_centavos", 10000},
                           {"valor_esperado_centavos", 10000},
                           {"total_dinheiro_centavos", 0}};
  pagina({mudanca("caixas", caixa, "INSERT", sessao),
          mudanca("movimentacoes_caixa", caixa + "-m1", "INSERT",
                  {{"caixa_id", caixa}, {"tipo", "SUPRIMENTO"}, {"valor_centavos", 2000}}),
          mudanca("movimentacoes_caixa", caixa + "-m2", "INSERT",
                  {{"caixa_id", caixa}, {"tipo", "SANGRIA"}, {"valor_centavos", 500}}),
          mudanca("vendas", venda, "INSERT",
                  {{"id", venda},
                   {"sync_id", venda},
                   {"numero_venda", "000777"},
                   {"total_centavos", 1500},
                   {"status", "FINALIZADA"},
                   {"caixa_id", caixa},
                   {"filial_id", "filial-matriz"},
                   {"pagamentos",
                    QVariantList{QVariantMap{
                        {"id", venda + "-p1"}, {"forma_pagamento_nome", "Dinheiro"}, {"valor_centavos", 1500}}}}})});
  // Expected in the drawer: 10000 at opening, 2000 supplied, 500 withdrawn and 1500 paid in cash,
  // 13000 in all. The failed ASSERT inside a lambda leaves the lambda and not the test, so each
  // call carries a text that says which step it followed.
  const auto conferir = [&](const char* quando) {
    const DbRow c = linha("caixas", caixa);
    ASSERT_FALSE(c.isEmpty()) << quando;
    EXPECT_EQ(c.value("valor_esperado_centavos").toLongLong(), 10000 + 2000 - 500 + 1500) << quando;
    EXPECT_EQ(c.value("total_dinheiro_centavos").toLongLong(), 1500) << quando;
  };
  conferir("depois das vendas e movimentos");
  // the session's older version, redelivered after them
  pagina({mudanca("caixas", caixa, "UPDATE", sessao)});
  conferir("depois da versão antiga da sessão");
  // the supplies and withdrawals the reports and the session's detail read, from the movements
  QVariantMap zerada = sessao;
  // The first redelivery left these two columns out; this one sends them as explicit zeros, which
  // must not win either.
  zerada["sangrias_centavos"] = 0;
  zerada["suprimentos_centavos"] = 0;
  pagina({mudanca("caixas", caixa, "UPDATE", zerada)});
  const DbRow c = linha("caixas", caixa);
  // The withdrawal of the second movement and the supply of the first, summed again from the
  // movements after the zeros arrived.
  EXPECT_EQ(c.value("sangrias_centavos").toLongLong(), 500);
  EXPECT_EQ(c.value("suprimentos_centavos").toLongLong(), 2000);
}

// An account's balance is what this terminal's own postings moved it to: an edit of the account
// on another terminal carries no balance, and a pulled row never sets one.
TEST_F(SyncRamosTest, AnAccountEditNeitherCarriesNorOverwritesABalance) {
  // The real port over the service, not the recording double, because the test reads what ends up
  // in the sync_outbox table.
  SyncOutboxPort fila(*sync_);
  LocalContaRepository contas(db_, fila);
  // The newest queued payload for this account and operation. The column does not hold plain JSON
  // text as such, so it passes through the codec before it is parsed. Nothing queued gives an
  // empty map, which the test has to rule out before it checks that a key is absent.
  const auto payload = [&](const char* operacao) {
    const DbRows r = db_->rawQuery(
        "SELECT payload FROM sync_outbox WHERE entity = 'locais_conta' AND entity_id = 'conta-banco' AND operation = ? "
        "ORDER BY created_at DESC",
        {operacao});
    return r.isEmpty() ? QVariantMap()
                       : QJsonDocument::fromJson(SyncPayloadCodec::texto(r.first().value("payload")).toUtf8())
                             .object()
                             .toVariantMap();
  };

  LocalContaModel conta;
  conta.id = QStringLiteral("conta-banco");
  conta.nome = QStringLiteral("Banco da Loja");
  conta.tipo = QStringLiteral("BANCO");
  conta.saldoInicialCentavos = conta.saldoAtualCentavos = 100000;
  conta.criadoEm = QDateTime::currentDateTimeUtc();
  {
    const auto preparo = preparoDoTeste();
    contas.insert(conta);
  }
  const QVariantMap criacao = payload("INSERT");
  EXPECT_EQ(criacao.value("saldo_atual_centavos").toLongLong(), 100000) << "a new account travels with its figures";
  {
    const auto preparo = preparoDoTeste();
    db_->execute("UPDATE sync_outbox SET status = 'SYNCED'");  // as the push leaves it
  }
  // a settlement here moves the balance with no entry of its own
  {
    const auto preparo = preparoDoTeste();
    // Changed behind the model's back: conta still holds 100000 when it is saved below. The edit
    // must therefore neither send that old figure nor write it over the 175000.
    db_->execute("UPDATE locais_conta SET saldo_atual_centavos = 175000 WHERE id = 'conta-banco'");
  }
  conta.nome = QStringLiteral("Banco Principal");
  {
    const auto preparo = preparoDoTeste();
    ASSERT_EQ(contas.update(conta), 1);
  }
  const QVariantMap edicao = payload("UPDATE");
  // Checked first, since an empty map would contain no balance either and the two checks below
  // would pass for the wrong reason.
  ASSERT_FALSE(edicao.isEmpty());
  EXPECT_EQ(edicao.value("nome"), "Banco Principal");
  EXPECT_FALSE(edicao.contains("saldo_atual_centavos"));
  EXPECT_FALSE(edicao.contains("current_balance_cents"));

  // another terminal's edit, carrying its own balance, changes the name and keeps this balance
  pagina({mudanca("locais_conta", "conta-banco", "UPDATE",
                  {{"id", "conta-banco"},
                   {"nome", "Banco Central da Loja"},
                   {"tipo", "BANCO"},
                   {"saldo_inicial_centavos", 5},
                   {"saldo_atual_centavos", 999999},
                   {"current_balance_cents", 999999},
                   {"version", 7}})});
  const DbRow aqui = linha("locais_conta", "conta-banco");
  EXPECT_EQ(aqui.value("nome"), "Banco Central da Loja");
  // 999999 was sent under both names of the balance and 5 as the opening figure. All of it is
  // ignored for an account that exists here, while the name in the same payload is taken.
  EXPECT_EQ(aqui.value("saldo_atual_centavos").toLongLong(), 175000);
  EXPECT_EQ(aqui.value("saldo_inicial_centavos").toLongLong(), 100000);
  // an account made elsewhere opens here at its opening figure, not the other terminal's balance
  pagina({mudanca("locais_conta", "conta-nova", "INSERT",
                  {{"id", "conta-nova"},
                   {"nome", "Carteira"},
                   {"tipo", "CAIXA_FISICO"},
                   {"saldo_inicial_centavos", 2500},
                   {"saldo_atual_centavos", 8800}})});
  // 2500 was sent as the opening figure and 8800 as the balance. The movements that led to 8800
  // are not known here, so the account starts at 2500.
  EXPECT_EQ(linha("locais_conta", "conta-nova").value("saldo_atual_centavos").toLongLong(), 2500);
}

// Every kind the stock writers store, pulled from another terminal, moves this terminal's stock
// as it moved the writer's own: an exit lowers it whatever sign the server gives the quantity.
TEST_F(SyncRamosTest, EveryStockKindTheWritersStoreMovesPulledStockAsItMovedTheWriters) {
  // Keeps the entries in memory, which lets the test take the very row a writer would send and
  // play it back as if it came from another terminal.
  OutboxDeTeste fila;
  ProdutoModel novo("PERDAS-1", "Farinha 1 kg", 300, 700);
  // High enough that all the withdrawals in this test leave stock over.
  novo.estoque = 1000;
  const QString produto = [&] {
    const auto preparo = preparoDoTeste();
    return ProdutoRepository(db_, fila).insert(novo, QStringLiteral("filial-matriz"));
  }();
  // The store's default warehouse. The stock of the new product is expected there, and each pulled
  // row names it.
  const QString armazem =
      db_->rawQuery("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1 LIMIT 1")
          .value(0)
          .value("id")
          .toString();
  ASSERT_FALSE(armazem.isEmpty());
  // The product's total, read from the table at each call. Together with the balance per warehouse
  // below it shows that a movement changes both by the same amount.
  const auto estoque = [&] {
    return db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto}).value(0).value("estoque").toDouble();
  };
  const auto saldo = [&] {
    return db_
        ->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                   {armazem, produto})
        .value(0)
        .value("quantidade")
        .toDouble();
  };
  // the row of another terminal arrives under its own id, once as stored there and once with
  // the quantity unsigned, as older servers send it: each moves stock by the writer's change
  const auto puxarComo = [&](const QVariantMap& linha, double mudancaDoEscritor, const std::string& caso) {
    // Two passes per row. A loss of 3 is sent first as -3 and then as 3, and both must lower the
    // stock by 3, so in the second pass the direction can come just from the kind.
    for (const bool semSinal : {false, true}) {
      QVariantMap p = linha;
      // A new id for each pass: the writer's own row is already stored here under its id, and a
      // movement seen before would not move the stock again.
      const QString id = UuidUtil::v7();
      p["id"] = p["sync_id"] = id;
      if (semSinal) p["quantidade"] = std::fabs(p.value("quantidade").toDouble());
      const double antes = estoque();
      const double saldoAntes = saldo();
      pagina({mudanca("movimentacoes_estoque", id, "INSERT", p)});
      EXPECT_DOUBLE_EQ(estoque() - antes, mudancaDoEscritor) << caso << (semSinal ? " sem sinal" : "");
      EXPECT_DOUBLE_EQ(saldo() - saldoAntes, mudancaDoEscritor) << caso << (semSinal ? " sem sinal" : "");
    }
  };

  // every adjustment kind, through the adjustment writer
  UsuarioModel gerente;
  gerente.id = QStringLiteral("usr-gerente");
  gerente.isAdmin = true;
  for (const TipoAjusteEstoque tipo : AjusteEnums::tipos()) {
    const QString nome = AjusteEnums::nome(tipo);
    {
      const auto preparo = preparoDoTeste();
      // One reason for each kind, with approval, note and batch not required, so that nothing but
      // the kind decides how the adjustment turns out.
      db_->insert("motivos_ajuste_estoque", {{"id", "motivo-" + nome},
                                             {"codigo", "TESTE-" + nome},
                                             {"descricao", "Motivo " + nome},
                                             {"tipo", nome},
                                             {"ativo", 1},
                                             {"exige_aprovacao", 0},
                                             {"exige_observacao", 0},
                                             {"exige_lote", 0},
                                             {"criado_em", "2026-01-01T00:00:00"}});
    }
    AjusteEstoqueRepository ajustes(db_, fila);
    RegistroAjusteEstoque r;
    r.armazemId = armazem;
    r.empresaId = QStringLiteral("empresa-principal");
    r.filialId = QStringLiteral("filial-matriz");
    // The reason is taken from the repository's own list and not built by hand. If the list did
    // not offer it, r.motivo would stay empty, which the assertion catches.
    for (const MotivoAjusteEstoqueModel& m : ajustes.listarMotivos())
      if (m.id == "motivo-" + nome) r.motivo = m;
    ASSERT_EQ(r.motivo.id, "motivo-" + nome);
    r.tipo = tipo;
    AjusteEstoqueItemModel item(3);
    item.produtoId = produto;
    item.lote = QStringLiteral("L-1");  // an expiry names its batch
    r.itens = {item};
    // Entries of the previous kind are removed, or an adjustment that queued no movement would
    // pass with the last one's row.
    fila.entradas.clear();
    const double antes = estoque();
    {
      const auto preparo = preparoDoTeste();
      ASSERT_EQ(ajustes.registrarAjuste(r, gerente).status, StatusAjusteEstoque::CONFIRMED) << nome.toStdString();
    }
    // The writer's change, 3 up or 3 down, is measured and not assumed, and is then the measure
    // for the pulled copy. The name hides the fixture's mudanca() in the rest of the loop body, as
    // linha does for linha(); puxarComo was defined outside and is not affected.
    const double mudanca = estoque() - antes;
    EXPECT_DOUBLE_EQ(std::fabs(mudanca), 3.0) << nome.toStdString();
    QVariantMap linha;
    for (const OutboxDeTeste::Entrada& e : fila.entradas)
      if (e.entity == QLatin1String("movimentacoes_estoque")) linha = e.row;
    ASSERT_FALSE(linha.isEmpty()) << nome.toStdString();
    puxarComo(linha, mudanca,
              "ajuste " + nome.toStdString() + " (" + linha.value("tipo").toString().toStdString() + ")");
  }

  // every kind of the ledger, with the direction its writers give it (a count sets the balance
  // and is not a change); a kind added without its direction here fails the check below
  using T = TipoMovimentacaoEstoque;
  // The sign each kind is expected to have. Kinds that come from no adjustment, such as a sale or
  // a purchase receipt, are covered by this table alone.
  const QList<std::pair<T, double>> direcoes = {{T::ENTRADA, +1},
                                                {T::SAIDA, -1},
                                                {T::VENDA, -1},
                                                {T::CANCELAMENTO_VENDA, +1},
                                                {T::RECEBIMENTO_COMPRA, +1},
                                                {T::PERDA, -1},
                                                {T::AVARIA, -1},
                                                {T::VENCIMENTO, -1},
                                                {T::QUEBRA, -1},
                                                {T::FURTO, -1},
                                                {T::CONSUMO_INTERNO, -1},
                                                {T::DIFERENCA_INVENTARIO, -1},
                                                {T::CORRECAO_SALDO, -1},
                                                {T::AJUSTE_ENTRADA, +1},
                                                {T::AJUSTE_SAIDA, -1}};
  // The count is entered as seen without a direction, so the check after the loop does not ask for
  // one.
  QList<T> vistos{T::AJUSTE};
  for (const auto& [tipo, sinal] : direcoes) {
    vistos << tipo;
    // Built by hand, with no id: puxarComo gives it one. A quantity of 2 with the sign of its kind
    // is expected to move the stock by that same amount, also when the sign is removed.
    puxarComo({{"produto_id", produto},
               {"tipo", MovimentacaoEstoqueModel::nomeTipo(tipo)},
               {"quantidade", 2.0 * sinal},
               {"motivo", "Movimento de outro caixa"},
               {"filial_id", "filial-matriz"},
               {"armazem_id", armazem}},
              2.0 * sinal, "livro " + MovimentacaoEstoqueModel::nomeTipo(tipo).toStdString());
  }
  for (const T tipo : MovimentacaoEstoqueModel::tipos())
    EXPECT_TRUE(vistos.contains(tipo)) << "sem direção: " << MovimentacaoEstoqueModel::nomeTipo(tipo).toStdString();

  // the exit texts of older releases, and an entry kind stored negative: both exits
  for (const char* tipo : {"TRANSFERENCIA_SAIDA", "DEVOLUCAO_FORNECEDOR", "saida"}) {
    const QString id = UuidUtil::v7();
    const double antes = estoque();
    pagina({mudanca("movimentacoes_estoque", id, "INSERT",
                    {{"produto_id", produto}, {"tipo", tipo}, {"quantidade", 4.0}, {"armazem_id", armazem}})});
    EXPECT_DOUBLE_EQ(estoque() - antes, -4.0) << tipo;
  }
  const QString negativa = UuidUtil::v7();
  const double antes = estoque();
  pagina({mudanca("movimentacoes_estoque", negativa, "INSERT",
                  {{"produto_id", produto}, {"tipo", "ENTRADA"}, {"quantidade", -5.0}, {"armazem_id", armazem}})});
  // For an entry kind the sign does count: -5 takes 5 away. An exit is thus recognised by its kind
  // or by a negative quantity, and either is enough.
  EXPECT_DOUBLE_EQ(estoque() - antes, -5.0);
  // the ledger still explains the stock it moved
  EXPECT_DOUBLE_EQ(
      db_->rawQuery("SELECT SUM(quantidade) AS s FROM movimentacoes_estoque WHERE produto_id = ?", {produto})
          .value(0)
          .value("s")
          .toDouble(),
      estoque());
}

// A pulled movement keeps the user of the terminal that made it; one from a peer that sends no
// user (an older release) is applied all the same and gets none, not this terminal's operator;
// one naming a product not here yet waits for it.
TEST_F(SyncRamosTest, APulledMovementKeepsItsWritersUserAndAnOlderPeersRowHasNone) {
  // The audit context is shared by the whole process and TearDown does not reset it. The
  // destructor clears it even when a failed ASSERT leaves the test early, so the operator does not
  // leak into later tests.
  struct AoFim {
    ~AoFim() { AuditContext::clear(); }
  } limpar;
  OutboxDeTeste fila;
  ProdutoModel novo("USU-1", "Sal 1 kg", 300, 500);
  novo.estoque = 10;
  const QString produto = [&] {
    const auto preparo = preparoDoTeste();
    return ProdutoRepository(db_, fila).insert(novo, QStringLiteral("filial-matriz"));
  }();
  // An operator is logged in here on purpose. If a movement without a user took the local one, it
  // would show up as u-local.
  AuditContext::setUsuario(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
                           QStringLiteral("u-local"), QStringLiteral("Operador Local"));
  // extra is laid over the common payload, and usuario is the user the stored row must have, null
  // meaning none.
  struct Caso {
    const char* caso;
    QVariantMap extra;
    QVariant usuario;
  };
  const Caso casos[] = {
      {"com usuário", {{"usuario_id", "u-remoto"}}, QStringLiteral("u-remoto")},
      {"chave do servidor", {{"user_id", "u-servidor"}}, QStringLiteral("u-servidor")},
      {"sem usuário", {}, QVariant()},
      {"produto desconhecido", {{"usuario_id", "u-remoto"}, {"produto_id", "nao-existe"}}, QStringLiteral("u-remoto")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    const QString id = UuidUtil::v7();
    QVariantMap p{{"id", id},          {"sync_id", id},           {"produto_id", produto},       {"tipo", "ENTRADA"},
                  {"quantidade", 1.0}, {"motivo", "Outro caixa"}, {"filial_id", "filial-matriz"}};
    // insert() replaces an existing key, which is how the last case swaps the product for one that
    // does not exist.
    for (auto it = c.extra.cbegin(); it != c.extra.cend(); ++it) p.insert(it.key(), it.value());
    const double antes =
        db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto}).value(0).value("estoque").toDouble();
    pagina({mudanca("movimentacoes_estoque", id, "INSERT", p)});
    const DbRows r = db_->rawQuery("SELECT usuario_id FROM movimentacoes_estoque WHERE id = ?", {id});
    if (p.value("produto_id") != produto) {
      // a product not here yet holds the movement until it arrives
      EXPECT_TRUE(r.isEmpty());
      // The waiting movement is not lost: one unresolved record under its id says that it awaits
      // its parent.
      EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias WHERE entity_sync_id = ? AND "
                                   "tipo_inconsistencia = 'AGUARDANDO_PAI' AND resolvido = 0",
                                   {id})
                    .value_or(-1),
                1);
      continue;
    }
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value("usuario_id").toString(), c.usuario.toString());
    // Needed beside the comparison of texts, because a null also turns into an empty text there. A
    // movement without a user must hold null.
    EXPECT_EQ(r.first().value("usuario_id").isNull(), c.usuario.isNull());
    const double depois =
        db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto}).value(0).value("estoque").toDouble();
    // The stock rises by the one unit in all three cases, with or without a user.
    EXPECT_DOUBLE_EQ(depois - antes, 1.0);
  }
}

}  // namespace

// A row ended by an edit (a trip cancelled: status, reason and mark together) arrives in its final
// state, on a terminal that held it and on one that never saw it; a hard deletion of a row never
// seen leaves nothing.
TEST_F(SyncRamosTest, ARowEndedElsewhereArrivesInItsFinalStateWhetherSeenBeforeOrNot) {
  // The common part of a trip row. The cancelled versions below add their reason and deletion date
  // to it, so the date in the payload is the only sign of the deletion: neither change is a
  // DELETE.
  auto viagem = [](int numero, const char* status) {
    return QVariantMap{{"numero", numero},
                       {"status", status},
                       {"criado_em", "2026-12-01T08:00:00.000Z"},
                       {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
  };
  pagina({mudanca("viagens", "vg-vista", "INSERT", viagem(1, "pronta"))});
  // The trip has to be seen here in its earlier state first, otherwise both ids would test the
  // same path.
  ASSERT_EQ(linha("viagens", "vg-vista").value("status"), "pronta");
  QVariantMap cancelada = viagem(1, "cancelada");
  cancelada.insert("motivo_cancelamento", "Carga desistida");
  cancelada.insert("deletado_em", "2026-12-02T09:00:00.000Z");
  QVariantMap nuncaVista = viagem(2, "cancelada");
  nuncaVista.insert("deletado_em", "2026-12-02T10:00:00.000Z");
  // Three ways to learn of an ended row in one page: an edit of a known trip, the first sight of
  // one already cancelled, and a DELETE for an id that was never here.
  pagina({mudanca("viagens", "vg-vista", "UPDATE", cancelada), mudanca("viagens", "vg-nova", "INSERT", nuncaVista),
          mudanca("viagens", "vg-apagada", "DELETE", {{"id", "vg-apagada"}})});
  for (const char* id : {"vg-vista", "vg-nova"}) {
    SCOPED_TRACE(id);
    const DbRow v = linha("viagens", id);
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(v.value("status"), "cancelada");
    EXPECT_FALSE(v.value("deletado_em").isNull());
  }
  EXPECT_EQ(linha("viagens", "vg-vista").value("motivo_cancelamento"), "Carga desistida");
  EXPECT_EQ(linha("viagens", "vg-nova").value("numero").toInt(), 2);
  // The DELETE brought nothing but an id, so no empty row is created just to be marked as deleted.
  EXPECT_TRUE(linha("viagens", "vg-apagada").isEmpty());
  // and none of it goes back as this terminal's change
  sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_);
  // The call above looks for local rows that still have to be sent. Rows that came from a page
  // must not be among them, or each terminal would send back what it has just received.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'viagens'"), 0);
}
