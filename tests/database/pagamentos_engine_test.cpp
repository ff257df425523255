// The payment attempts, provider settings and card machines on every engine: each write
// and its outbox entry commit together, and a company never sees another's rows.
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include "core/app_exception.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/protecao_segredos.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "support/preparo_do_teste.h"

#include <QTimeZone>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// The tables are created in this order, and payment_events must follow payment_transactions
// because it refers to it. ON DELETE RESTRICT gives the tests a lever: an attempt that has events
// cannot be deleted, so a save that replaced the row by deleting and inserting it would fail. The
// UNIQUE on idempotency_key likewise demands a different key for each attempt.
const char* const kPagTabelas[] = {
    R"(CREATE TABLE payment_transactions (id TEXT PRIMARY KEY, idempotency_key VARCHAR(64) NOT NULL UNIQUE,
  empresa_id TEXT NOT NULL, sale_id TEXT, sale_payment_id TEXT, provider TEXT NOT NULL, terminal_id TEXT,
  provider_order_id TEXT, provider_payment_id TEXT, provider_transaction_id TEXT, external_reference TEXT,
  amount_cents INTEGER NOT NULL, payment_method_tipo TEXT NOT NULL, installments INTEGER NOT NULL DEFAULT 1,
  status TEXT NOT NULL, authorization_code TEXT, nsu TEXT, card_brand TEXT, card_last_four TEXT,
  cnpj_credenciadora TEXT, beneficiary_document TEXT, error_message TEXT, raw_response_json TEXT, tef_solucao TEXT,
  tef_status_confirmacao TEXT, via_cliente TEXT, via_estabelecimento TEXT, qr_code TEXT, qr_code_base64 TEXT,
  expiracao TEXT, criado_em TEXT NOT NULL, atualizado_em TEXT, fee_cents INTEGER NOT NULL DEFAULT 0, conta_tipo TEXT,
  conta_id TEXT, conta_pedidos TEXT, estorno_tomado_por TEXT, estorno_tomado_em TEXT))",
    R"(CREATE TABLE payment_events (id TEXT PRIMARY KEY, transaction_id VARCHAR(64) NOT NULL REFERENCES
  payment_transactions(id) ON DELETE RESTRICT, event_type TEXT NOT NULL, payload_json TEXT, criado_em TEXT NOT NULL))",
    R"(CREATE TABLE payment_integrations (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, provider TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1, ambiente TEXT NOT NULL DEFAULT 'PRODUCAO', merchant_code TEXT,
  service_referer_name TEXT, stone_api_key TEXT, stone_account_id TEXT, mp_tipo_integracao TEXT, mp_store_id TEXT,
  mp_access_token TEXT, mp_public_key TEXT, mp_conta_nome TEXT, formas_habilitadas_json TEXT,
  mp_point_ativo INTEGER NOT NULL DEFAULT 1, mp_pix_ativo INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL,
  atualizado_em TEXT, infinite_pay_api_key TEXT, infinite_pay_wallet_id TEXT, infinite_pay_handle TEXT,
  tef_solucao TEXT, tef_ip_servidor TEXT, tef_codigo_empresa TEXT, tef_numero_terminal TEXT,
  tef_cnpj_estabelecimento TEXT, tef_caminho_requisicao TEXT, tef_caminho_resposta TEXT, tef_tipo_comunicacao TEXT,
  tef_parametros_adicionais TEXT))",
    R"(CREATE TABLE payment_terminals (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, integration_id TEXT,
  provider TEXT NOT NULL, apelido TEXT NOT NULL, terminal_id_externo TEXT NOT NULL, serial_number TEXT, modelo TEXT,
  status_conexao TEXT NOT NULL DEFAULT 'ONLINE', caixa_padrao_id TEXT, ativo INTEGER NOT NULL DEFAULT 1,
  capacidades_json TEXT, operating_mode TEXT, store_id TEXT, pos_id TEXT, modo_ultima_consulta TEXT,
  ultima_verificacao TEXT, criado_em TEXT NOT NULL, atualizado_em TEXT, deletado_em TEXT, motivo_exclusao TEXT,
  deletado_por TEXT, atualizado_por TEXT, sync_id TEXT))",
    R"(CREATE TABLE audit_logs (id TEXT PRIMARY KEY, evento TEXT NOT NULL, acao TEXT NOT NULL DEFAULT 'UPDATE',
  source TEXT NOT NULL DEFAULT 'USER', operation_id TEXT, usuario_id TEXT, usuario_nome TEXT, empresa_id TEXT,
  filial_id TEXT, terminal_id TEXT, entidade_tipo TEXT, entidade_id TEXT, detalhes_json TEXT, before_json TEXT,
  after_json TEXT, motivo TEXT, versao INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, usuario_perfil TEXT,
  autorizador_id TEXT, autorizador_nome TEXT, autorizador_perfil TEXT, descricao TEXT, ip_origem TEXT, modulo TEXT,
  origem TEXT, situacao TEXT, sync_status TEXT))",
    "CREATE TABLE fila_teste (id TEXT PRIMARY KEY, entity TEXT NOT NULL, entity_id TEXT NOT NULL, operation TEXT)",
};
// Drop order, the reverse need of creation: payment_events comes before payment_transactions,
// which it refers to. A table added above must be named here too, or a leftover of it would make
// the next creation fail.
const char* const kPagNomes[] = {"fila_teste",           "audit_logs",     "payment_terminals",
                                 "payment_integrations", "payment_events", "payment_transactions"};

// The outbox writes its entry through the writer's transaction; `falhar` makes it refuse.
struct PagFilaNoBanco {
  // Read on each call through the captured this, so a test can switch the failure on and off
  // between two writes of the same repository.
  bool falhar = false;
  // Numbers the entries so that repeated writes of one row keep distinct primary keys: the first
  // save of tx-1 is queued as 1-tx-1, and a later write of it gets a higher number.
  int n = 0;
  // The entry is inserted with the executor received, so it commits or rolls back with the row it
  // speaks of; on a connection of its own it would survive a rollback and prove nothing. The
  // lambda holds this, so the object must stay where it was built while a repository uses its
  // address.
  OutboxDeTeste porta{[this](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& e) {
    if (falhar) throw AppException(QStringLiteral("fila indisponível"));
    tx.insert(QStringLiteral("fila_teste"), {{"id", QString::number(++n) + QLatin1Char('-') + e.entityId},
                                             {"entity", e.entity},
                                             {"entity_id", e.entityId},
                                             {"operation", e.operation}});
  }};
};

// Starts from empty tables even if an earlier run stopped halfway, and registers them in created
// for the suite to drop at the end.
void pagCriarTabelas(Database& db, QStringList& created) {
  for (const char* t : kPagNomes) db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
  for (const char* sql : kPagTabelas) db.execute(QString::fromLatin1(sql));
  // the suite drops in reverse order: the journal before the attempts it refers to
  for (const char* t : kPagNomes) created.prepend(QString::fromLatin1(t));
}

// Gives -1 when the query yields no value, so that a missing result cannot pass for a count of
// zero.
qint64 pagContar(Database& db, const QString& sql, const QVariantList& args = {}) {
  return db.firstIntValue(sql, args).value_or(-1);
}

// Builds an attempt of 1250 cents for emp-1 on machine maq-1, varying just what the tests look at.
// The idempotency key derives from the id, so distinct ids satisfy the UNIQUE column and e can be
// looked up as k-e.
PagamentoTransacaoModel pagTentativa(const QString& id, const QString& venda, PaymentTransactionStatus s,
                                     const QString& criado, const QString& tipo = QStringLiteral("DEBITO")) {
  return PagamentoTransacaoModel::fromMap({{"id", id},
                                           {"idempotency_key", "k-" + id},
                                           {"empresa_id", "emp-1"},
                                           {"sale_id", venda},
                                           {"provider", "MERCADO_PAGO"},
                                           {"terminal_id", "maq-1"},
                                           {"amount_cents", 1250},
                                           {"payment_method_tipo", tipo},
                                           {"status", PaymentTransactionStatusTexto::nome(s)},
                                           {"criado_em", criado}});
}

}  // namespace

// Follows one attempt through save, event, status change and second save, counting outbox entries
// after each stage, and then repeats the three kinds of write with a failing outbox to see that
// neither the row nor the entry remains.
TEST_P(EngineSuite, PaymentsAttemptWritesCarryTheirOutboxEntryOrNothing) {
  pagCriarTabelas(*db, created);
  // Armed after the tables are made, so their creation stays out of its watch. A test that must
  // write a row by hand while it is armed does so inside semVigiar.
  guarda.armar(db);
  PagFilaNoBanco f;
  [[maybe_unused]] auto fila = [&](const char* entidade) {
    return pagContar(*db, "SELECT COUNT(*) FROM fila_teste WHERE entity = ?", {QString::fromLatin1(entidade)});
  };
  const PagamentoTransacaoRepository repo(db, &f.porta);
  PagamentoTransacaoModel t =
      pagTentativa("tx-1", "venda-1", PaymentTransactionStatus::PROCESSING, "2026-03-10T10:00:00.000Z");
  // Given with punctuation and lower-case letters; the read below expects 12ABC34501DE35, so the
  // document is normalised on its way through the repository, letters kept.
  t.cnpjCredenciadora = QStringLiteral("12.abc.345/01de-35");
  repo.save(t);
  repo.registrarEvento("tx-1", "COBRANCA_DISPARADA", "Cobrança enviada à maquininha");
  // The second argument is the state the caller believes the row is in and the third the new one.
  // The write is refused when the first no longer holds, which the stale copy test below relies
  // on.
  repo.updateStatus("tx-1", PaymentTransactionStatus::PROCESSING, PaymentTransactionStatus::APPROVED,
                    {.nsu = QStringLiteral("998877")});
  // The save and the status change make two entries for the attempt; the event is queued under its
  // own entity.
  EXPECT_EQ(fila("payment_transactions"), 2);
  EXPECT_EQ(fila("payment_events"), 1);
  const auto lido = repo.getById("tx-1");
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->status, PaymentTransactionStatus::APPROVED);
  EXPECT_EQ(lido->nsu.value_or(""), "998877");
  EXPECT_EQ(lido->amountCents, 1250);
  EXPECT_FALSE(lido->authorizationCode);  // a status change touches only what it is given
  EXPECT_TRUE(lido->atualizadoEm);
  EXPECT_EQ(lido->cnpjCredenciadora.value_or(""), "12ABC34501DE35");

  // saving again overwrites in place: the journal stays attached
  repo.save(lido->copyWith({.errorMessage = QStringLiteral("nova leitura")}));
  // The event written before the second save must still be there, as the foreign key forbids
  // removing its attempt.
  EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM payment_events WHERE transaction_id = 'tx-1'"), 1);
  EXPECT_EQ(repo.getById("tx-1")->errorMessage.value_or(""), "nova leitura");
  EXPECT_EQ(fila("payment_transactions"), 3);

  // Up to here the queue holds four entries, three for the attempt and one for the event. Each
  // write below reaches the outbox inside its transaction and fails there, so the final counts
  // must still be four entries and one event, with tx-1 approved and tx-2 absent.
  f.falhar = true;
  EXPECT_THROW(
      repo.save(pagTentativa("tx-2", "venda-1", PaymentTransactionStatus::SENDING, "2026-03-10T11:00:00.000Z")),
      AppException);
  EXPECT_THROW(repo.updateStatus("tx-1", PaymentTransactionStatus::APPROVED, PaymentTransactionStatus::REFUNDED),
               AppException);
  EXPECT_THROW(repo.registrarEvento("tx-1", "ESTORNO", "x"), AppException);
  EXPECT_FALSE(repo.getById("tx-2"));
  EXPECT_EQ(repo.getById("tx-1")->status, PaymentTransactionStatus::APPROVED);
  EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM payment_events"), 1);
  EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM fila_teste"), 4);
}

TEST_P(EngineSuite, PaymentsAttemptQueriesFollowTheirStatusGroups) {
  pagCriarTabelas(*db, created);
  guarda.armar(db);
  PagFilaNoBanco f;
  [[maybe_unused]] auto fila = [&](const char* entidade) {
    return pagContar(*db, "SELECT COUNT(*) FROM fila_teste WHERE entity = ?", {QString::fromLatin1(entidade)});
  };
  const PagamentoTransacaoRepository repo(db, &f.porta);
  using S = PaymentTransactionStatus;
  // Five attempts on the same machine with chosen states and times: a, b and c belong to v1 in
  // order of creation, while d and e belong to v2 and are older. Saving them in an order other
  // than that of their times lets the checks tell sorting by date from sorting by insertion.
  repo.save(pagTentativa("a", "v1", S::CREATED, "2026-03-10T10:00:00.000Z", "PIX"));
  repo.save(pagTentativa("b", "v1", S::UNKNOWN, "2026-03-10T10:01:00.000Z", "PIX"));
  repo.save(pagTentativa("c", "v1", S::PROCESSING, "2026-03-10T10:02:00.000Z"));
  repo.save(pagTentativa("d", "v2", S::RECONCILIATION_REQUIRED, "2026-03-10T09:00:00.000Z", "PIX"));
  repo.save(pagTentativa("e", "v2", S::APPROVED, "2026-03-10T09:30:00.000Z"));

  QStringList ids;
  for (const auto& t : repo.getBySaleId("v1")) ids << t.id;
  EXPECT_EQ(ids, QStringList({"a", "b", "c"}));
  // an uncertain PIX is not "pending": only one still in progress
  EXPECT_EQ(repo.getUltimoPixPendente("v1")->id, "a");
  EXPECT_FALSE(repo.getUltimoPixPendente("v2"));
  // Without the PIX filter the newest attempt in progress wins: c, of 10:02, over a, of 10:00.
  EXPECT_EQ(repo.getTransacaoPendentePorVenda("v1")->id, "c");
  ids.clear();
  for (const auto& t : repo.getTransacoesPendentesReconciliacao()) ids << t.id;
  // Runs across sales, oldest first: d of 09:00, b of 10:01, c of 10:02. The merely CREATED a and
  // the APPROVED e have nothing to reconcile and stay out.
  EXPECT_EQ(ids, QStringList({"d", "b", "c"}));
  // All five rows carry maq-1, so a result of three shows that the state filters them as well as
  // the machine.
  EXPECT_EQ(repo.getTransacoesPendentesTerminal("maq-1").size(), 3);
  EXPECT_EQ(repo.listarRecentes().size(), 5);
  EXPECT_EQ(repo.getByIdempotencyKey("k-e")->id, "e");
}

// Checks the stored credential in its raw column as well as through the repository, since a
// repository that neither enciphered nor deciphered would pass a plain round trip. Later stages
// reuse the rows left by earlier ones, so the expected counts depend on the order.
TEST_P(EngineSuite, PaymentsSettingsAreEncipheredPerCompanyAndCommitWithTheirOutboxEntry) {
  // The passphrase is shared by the whole process, so the one in force is kept here and put back
  // on the last line for the tests that follow.
  const QString fraseAntes = ProtecaoSegredos::passphrase();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-empresa-teste-01"));
  pagCriarTabelas(*db, created);
  guarda.armar(db);
  PagFilaNoBanco f;
  [[maybe_unused]] auto fila = [&](const char* entidade) {
    return pagContar(*db, "SELECT COUNT(*) FROM fila_teste WHERE entity = ?", {QString::fromLatin1(entidade)});
  };
  const PagamentoIntegracaoRepository repo(db, &f.porta);
  PagamentoIntegracaoModel stone(QStringLiteral("emp-1"), PaymentProviderType::STONE);
  // The accented letters make the round trip fail if the text is narrowed to ASCII before it is
  // enciphered.
  stone.stoneApiKey = QStringLiteral("sk_live_çâ_123");
  stone.tefCnpjEstabelecimento = QStringLiteral("12.ABC.345/01DE-35");
  repo.save(stone);
  // Reads the column directly, because the repository would hand back the deciphered key.
  const QString guardado = db->rawQuery(QStringLiteral("SELECT stone_api_key FROM payment_integrations"))
                               .first()
                               .value("stone_api_key")
                               .toString();
  EXPECT_TRUE(guardado.startsWith(QLatin1String("enc:v1:"))) << guardado.toStdString();
  EXPECT_FALSE(guardado.contains(QLatin1String("sk_live")));
  EXPECT_EQ(fila("payment_integrations"), 1);

  const auto lido = repo.getByProvider(QStringLiteral("emp-1"), PaymentProviderType::STONE);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->stoneApiKey, stone.stoneApiKey);
  // A credential that was never filled in reads back as empty, not as an unreadable one.
  EXPECT_EQ(lido->mpAccessToken, QString());
  EXPECT_EQ(lido->tefCnpjEstabelecimento.value_or(""), "12ABC34501DE35");
  // another company sees neither the row nor the switch
  EXPECT_FALSE(repo.getByProvider(QStringLiteral("emp-2"), PaymentProviderType::STONE));
  EXPECT_TRUE(repo.getAll(QStringLiteral("emp-2")).isEmpty());
  // emp-2 has no Stone row yet. The switch creates one for it, already off, instead of touching
  // the row of emp-1; the dereference two lines below depends on that row existing.
  repo.setProvedorAtivo(PaymentProviderType::STONE, false, QStringLiteral("emp-2"));
  EXPECT_TRUE(repo.getByProvider(QStringLiteral("emp-1"), PaymentProviderType::STONE)->ativo);
  EXPECT_FALSE(repo.getByProvider(QStringLiteral("emp-2"), PaymentProviderType::STONE)->ativo);
  repo.setProvedorAtivo(PaymentProviderType::STONE, false, QStringLiteral("emp-1"));
  EXPECT_FALSE(repo.getByProvider(QStringLiteral("emp-1"), PaymentProviderType::STONE)->ativo);
  // One entry for the save of emp-1, one for the row created for emp-2 and one for switching emp-1
  // off.
  EXPECT_EQ(fila("payment_integrations"), 3);

  // a row of the placeholder company of the first versions, with a legacy credential
  guarda.semVigiar([&] {
    // Written by hand with no outbox entry, hence the pause of the guard: the repository would
    // store the credential in the present format, and the old one is what has to be read here.
    db->insert(QStringLiteral("payment_integrations"),
               {{"id", "legado"},
                {"empresa_id", "empresa-principal"},
                {"provider", "MERCADO_PAGO"},
                {"mp_access_token", CredentialEncryptionService::legadoV2(QStringLiteral("APP_USR-777"))},
                {"criado_em", "2024-01-01T00:00:00.000Z"}});
  });
  // Asked for emp-2, which has no Mercado Pago row of its own, the repository falls back to the
  // row of the placeholder company and deciphers the old format.
  auto mp = repo.getByProvider(QStringLiteral("emp-2"), PaymentProviderType::MERCADO_PAGO);
  ASSERT_TRUE(mp);
  EXPECT_EQ(mp->mpAccessToken, "APP_USR-777");
  // A save of what was read renews the credential: the row keeps its id legado but now holds the
  // enc:v1: format, and the key inside is unchanged.
  repo.save(*mp);
  const QString regravado = db->rawQuery(QStringLiteral("SELECT mp_access_token FROM payment_integrations WHERE id = "
                                                        "'legado'"))
                                .first()
                                .value("mp_access_token")
                                .toString();
  EXPECT_TRUE(regravado.startsWith(QLatin1String("enc:v1:")));
  EXPECT_EQ(repo.getByProvider(QStringLiteral("emp-2"), PaymentProviderType::MERCADO_PAGO)->mpAccessToken,
            "APP_USR-777");

  // failing outbox: the row is not written either
  f.falhar = true;
  PagamentoIntegracaoModel tef(QStringLiteral("emp-1"), PaymentProviderType::TEF);
  // This save is the first for TEF, so the refusal must leave no row at all, and the reading below
  // finds nothing.
  EXPECT_THROW(repo.save(tef), AppException);
  EXPECT_FALSE(repo.getByProvider(QStringLiteral("emp-1"), PaymentProviderType::TEF));

  // another passphrase: a distinct error, never an empty key
  ProtecaoSegredos::setPassphrase(QStringLiteral("outra-frase-qualquer-99"));
  // Reading with the wrong passphrase must throw. Were it to return an empty key, a later save of
  // that model could overwrite the good credential with nothing.
  try {
    repo.getByProvider(QStringLiteral("emp-1"), PaymentProviderType::STONE);
    ADD_FAILURE() << "credencial ilegível lida sem erro";
  } catch (const AppException& e) {
    // The code is compared, not the text, so the wording shown to the operator may change without
    // breaking this.
    EXPECT_EQ(e.codigo(), QString::fromLatin1(CredentialEncryptionService::kCodigoIlegivel));
  }
  // The false asks for the list without credentials, so nothing is deciphered and the wrong
  // passphrase does no harm. emp-1 has one row of its own, as the TEF save rolled back; the second
  // is that of the placeholder company.
  EXPECT_EQ(repo.getAll(QStringLiteral("emp-1"), false).size(), 2);  // lists without secrets still load
  ProtecaoSegredos::setPassphrase(fraseAntes);
}

// Runs a machine through the provider's list, the soft delete and the binding to a point of sale,
// with a machine of another company beside it to show what is matched by company and what is not.
TEST_P(EngineSuite, PaymentsMachineBatchMergesInOneTransactionAndSoftDeleteIsAudited) {
  pagCriarTabelas(*db, created);
  guarda.armar(db);
  PagFilaNoBanco f;
  [[maybe_unused]] auto fila = [&](const char* entidade) {
    return pagContar(*db, "SELECT COUNT(*) FROM fila_teste WHERE entity = ?", {QString::fromLatin1(entidade)});
  };
  const PagamentoTerminalRepository repo(db, &f.porta);
  PagamentoTerminalModel conhecida(QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("EXT-1"),
                                   QStringLiteral("Balcão"));
  // These two are set locally and are absent from the list merged below, so they show whether the
  // merge keeps what the provider does not send.
  conhecida.caixaPadraoId = QStringLiteral("caixa-9");
  conhecida.operatingMode = QStringLiteral("PDV");
  repo.save(conhecida);
  // another company's machine with the same external id is not touched
  PagamentoTerminalModel alheia(QStringLiteral("emp-2"), PaymentProviderType::STONE, QStringLiteral("EXT-1"));
  repo.save(alheia);
  ASSERT_EQ(fila("payment_terminals"), 2);

  // A separate object for the same machine, as a fresh list from the provider would bring. It can
  // match the stored row through company, provider and external id, and the row must keep the id
  // it had.
  PagamentoTerminalModel lista1(QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("EXT-1"),
                                QStringLiteral("Balcão novo"));
  lista1.ativo = false;
  lista1.capacidades = {QStringLiteral("DEBITO")};
  PagamentoTerminalModel lista2(QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("EXT-2"));
  // EXT-1 is already known to emp-1 and EXT-2 is not, hence one updated, one new and two in total.
  const auto n = repo.upsertBatch(QStringLiteral("emp-1"), PaymentProviderType::STONE, {lista1, lista2});
  EXPECT_EQ(n.value("novos"), 1);
  EXPECT_EQ(n.value("atualizados"), 1);
  EXPECT_EQ(n.value("total"), 2);
  const auto k = repo.getById(conhecida.id);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->apelido, "Balcão novo");
  EXPECT_EQ(k->caixaPadraoId.value_or(""), "caixa-9");
  EXPECT_EQ(k->operatingMode.value_or(""), "PDV");
  EXPECT_FALSE(k->ativo);
  EXPECT_EQ(k->capacidades, QStringList({"DEBITO"}));
  // Still the default name: sharing the external id EXT-1 was not enough to be renamed, because
  // the company differs.
  EXPECT_EQ(repo.getById(alheia.id)->apelido, "Terminal");
  // Two entries from the saves and one for each of the two machines merged.
  EXPECT_EQ(fila("payment_terminals"), 4);

  f.falhar = true;
  PagamentoTerminalModel lista3(QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("EXT-3"));
  // The batch fails at its outbox entry after the machine was taken in, so the count by external
  // id must find no trace of EXT-3.
  EXPECT_THROW(repo.upsertBatch(QStringLiteral("emp-1"), PaymentProviderType::STONE, {lista3}), AppException);
  EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM payment_terminals WHERE terminal_id_externo = 'EXT-3'"), 0);
  f.falhar = false;

  // The first argument asks for active machines alone when true. The merge switched EXT-1 off, so
  // emp-1 has two machines in all and just EXT-2 active.
  EXPECT_EQ(repo.getAll(false, QStringLiteral("emp-1")).size(), 2);
  EXPECT_EQ(repo.getAll(true, QStringLiteral("emp-1")).size(), 1);
  EXPECT_TRUE(repo.getAll(false, QStringLiteral("emp-3")).isEmpty());  // never another company's

  // A soft delete: the machine leaves the lists but getById still finds it, so charges that name
  // it can be resolved. The removal also writes one audit row and reaches the outbox as DELETE.
  repo.remove(conhecida.id);
  EXPECT_EQ(repo.getAll(false, QStringLiteral("emp-1")).size(), 1);
  EXPECT_TRUE(repo.getById(conhecida.id));
  EXPECT_EQ(
      pagContar(*db, "SELECT COUNT(*) FROM audit_logs WHERE evento = 'payment_terminal.excluido' AND entidade_id = ?",
                {conhecida.id}),
      1);
  EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM fila_teste WHERE operation = 'DELETE'"), 1);

  // one default machine per provider and point of sale
  const auto atualizacoes = [&](const QString& id) {
    return pagContar(*db,
                     "SELECT COUNT(*) FROM fila_teste WHERE entity = 'payment_terminals' AND entity_id = ? AND "
                     "operation = 'UPDATE'",
                     {id});
  };
  // Earlier steps may already have queued updates for these machines, so the checks use the
  // difference from here.
  const qint64 antesLista2 = atualizacoes(lista2.id), antesAlheia = atualizacoes(alheia.id);
  // Both machines are Stone and ask for caixa-1, so the second binding takes it from the first,
  // even though the two belong to different companies. That makes two updates for lista2, bound
  // and then unbound, and one for alheia.
  repo.setCaixaPadrao(lista2.id, QStringLiteral("caixa-1"), PaymentProviderType::STONE);
  repo.setCaixaPadrao(alheia.id, QStringLiteral("caixa-1"), PaymentProviderType::STONE);
  EXPECT_FALSE(repo.getById(lista2.id)->caixaPadraoId);
  EXPECT_EQ(repo.getById(alheia.id)->caixaPadraoId.value_or(""), "caixa-1");
  // each binding and the unbinding it caused reach the other terminals
  EXPECT_EQ(atualizacoes(lista2.id) - antesLista2, 2);
  EXPECT_EQ(atualizacoes(alheia.id) - antesAlheia, 1);
}

// The account a charge pays on every engine: its approvals are offered while one of its orders is
// open and join the payments to refund once it ended; a refund made elsewhere is recorded once,
// by one of two terminals released together, and never over a payment a sale took.
TEST_P(EngineSuite, PaymentsOfAnAccountAndThoseToRefundOnEveryEngine) {
  pagCriarTabelas(*db, created);
  // Left over from other tests of the suite, these tables could have another shape, so they are
  // dropped and made again with just the columns these queries need.
  for (const char* t : {"venda_pagamentos", "vendas", "restaurante_pedidos"})
    db->execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
  db->execute(QStringLiteral("CREATE TABLE restaurante_pedidos (id VARCHAR(64) PRIMARY KEY, status TEXT NOT NULL)"));
  db->execute(QStringLiteral("CREATE TABLE vendas (id VARCHAR(64) PRIMARY KEY, status TEXT NOT NULL)"));
  db->execute(
      QStringLiteral("CREATE TABLE venda_pagamentos (id VARCHAR(64) PRIMARY KEY, venda_id TEXT NOT NULL, "
                     "payment_transaction_id TEXT)"));
  for (const char* t : {"restaurante_pedidos", "vendas", "venda_pagamentos"}) created.prepend(QString::fromLatin1(t));
  // One order still in preparation and one delivered: the first keeps an account open, the second
  // counts as ended.
  db->execute(
      QStringLiteral("INSERT INTO restaurante_pedidos (id, status) VALUES ('p-aberto', 'EM_PREPARO'), "
                     "('p-fim', 'ENTREGUE')"));
  db->execute(QStringLiteral("INSERT INTO vendas (id, status) VALUES ('v-fim', 'FINALIZADA')"));
  PagFilaNoBanco f;
  const PagamentoTransacaoRepository repo(db, &f.porta);
  using S = PaymentTransactionStatus;
  // Saves an approved attempt with no sale. saleId is reset because the helper was given an empty
  // string, and an empty sale is not the same as none.
  const auto aprovada = [&](const char* id, const char* criado, std::optional<ContaDaCobranca> conta) {
    PagamentoTransacaoModel t =
        pagTentativa(QString::fromLatin1(id), QString(), S::APPROVED, QString::fromLatin1(criado));
    t.saleId.reset();
    t.conta = std::move(conta);
    repo.save(t);
  };
  // Each row differs in one respect: viva has an open order beside the ended one, encerrada has
  // just the ended one, paga is on an open order but gets linked to a sale below, sem-conta has no
  // account, and recente is like it but newer.
  aprovada("viva", "2026-03-10T10:00:00.000Z", ContaDaCobranca{"MESA", "m1", {"p-fim", "p-aberto"}});
  aprovada("encerrada", "2026-03-10T10:01:00.000Z", ContaDaCobranca{"MESA", "m1", {"p-fim"}});
  aprovada("paga", "2026-03-10T10:02:00.000Z", ContaDaCobranca{"MESA", "m1", {"p-aberto"}});
  aprovada("sem-conta", "2026-03-10T10:03:00.000Z", std::nullopt);
  aprovada("recente", "2026-03-10T10:09:00.000Z", std::nullopt);
  db->execute(
      QStringLiteral("INSERT INTO venda_pagamentos (id, venda_id, payment_transaction_id) VALUES ('vp-1', "
                     "'v-fim', 'paga')"));
  const auto ids = [](const QList<PagamentoTransacaoModel>& l) {
    QStringList r;
    for (const auto& t : l) r << t.id;
    return r;
  };
  // All three accounts are MESA m1. encerrada drops out because its order has ended, and paga
  // because a sale already took it, so one open order is enough to keep viva on offer.
  EXPECT_EQ(ids(repo.getAprovadasDaConta("MESA", "m1")), QStringList{"viva"});
  EXPECT_EQ(repo.getById("viva")->conta->pedidos, (QStringList{"p-fim", "p-aberto"}));
  // At 10:10 the payment of 10:09 is one minute old and not yet listed, while that of 10:03, seven
  // minutes old, is. The delay gives a sale about to be completed time to take its payment. viva
  // is left out for its open order and paga for its sale.
  const QDateTime agora(QDate(2026, 3, 10), QTime(10, 10), QTimeZone::utc());
  EXPECT_EQ(ids(repo.getAprovadasSemVenda(agora)), (QStringList{"encerrada", "sem-conta"}));

  std::atomic<int> gravados{0};
  // Acts as one terminal, with its own connection and outbox, so the two threads share nothing but
  // the database and the atomic counter. The call returns true to the one that recorded the
  // refund.
  auto terminal = [&](std::shared_ptr<Database> conexao) {
    const auto preparo = preparoDoTeste();  // a thread holds its own
    OutboxDeTeste fila;
    if (PagamentoTransacaoRepository(conexao, &fila)
            .registrarEstornoExterno("encerrada", "devolvido em dinheiro", {"ESTORNO_EXTERNO_REGISTRADO", "x"}))
      ++gravados;
  };
  auto segunda = anotherConnection();
  std::thread a(terminal, db);
  std::thread b(terminal, segunda);
  // Both threads use locals of this test by reference, so they must end before the results are
  // read and before the test returns.
  a.join();
  b.join();
  // Whichever terminal comes second finds the payment already refunded: it gets false, not an
  // exception, and adds no second event.
  EXPECT_EQ(gravados.load(), 1);
  EXPECT_EQ(repo.getById("encerrada")->status, S::REFUNDED);
  EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM payment_events WHERE transaction_id = 'encerrada'"), 1);
  // A sale holds this payment, so the refund is turned down by the return value and the approval
  // stays.
  EXPECT_FALSE(repo.registrarEstornoExterno("paga", "x", {"ESTORNO_EXTERNO_REGISTRADO", "x"}));
  EXPECT_EQ(repo.getById("paga")->status, S::APPROVED);
  // Once refunded, encerrada leaves the list of payments to refund.
  EXPECT_EQ(ids(repo.getAprovadasSemVenda(agora)), QStringList{"sem-conta"});
}

// A charge read while in progress, approved meanwhile on another terminal: the stale copy's write
// (a timed-out follow-up, a late poll, the sending flow's save) is refused in Portuguese and the
// approval stands with nothing of the copy written; two terminals that read the same state and
// write at once land one write. A move the table does not allow is refused even from the state held.
TEST_P(EngineSuite, PaymentsAStaleCopyNeverTakesAnApprovalBack) {
  pagCriarTabelas(*db, created);
  PagFilaNoBanco f;
  const PagamentoTransacaoRepository repo(db, &f.porta);
  auto outra = anotherConnection();
  // The other terminal queues into an outbox of its own that does not write to fila_teste, so that
  // table shows just what the repository with the stale copy queued.
  OutboxDeTeste filaOutra;
  const PagamentoTransacaoRepository doOutro(outra, &filaOutra);
  using S = PaymentTransactionStatus;
  // Each case is one way of writing from an old copy, and each passes c.status, PROCESSING, as the
  // state it expects. std::function lets lambdas of different types share the array.
  const struct {
    const char* nome;
    std::function<void(const PagamentoTransacaoModel&)> escrever;
  } casos[] = {
      {"tempo esgotado",
       [&](const PagamentoTransacaoModel& c) {
         repo.updateStatus(c.id, c.status, S::RECONCILIATION_REQUIRED, {.errorMessage = QStringLiteral("tempo")});
       }},
      {"consulta atrasada",
       [&](const PagamentoTransacaoModel& c) {
         // Carries an event with the status change, so the check on payment_events also proves
         // that the event is refused along with it.
         repo.updateStatus(c.id, c.status, S::DECLINED, {.errorMessage = QStringLiteral("recusada")},
                           PagamentoTransacaoRepository::Evento{"STATUS_ATUALIZADO", "x"});
       }},
      {"envio salvo", [&](const PagamentoTransacaoModel& c) {
         // The copy already holds UNKNOWN as its new status, so the state it was read in has to go
         // as a separate argument; otherwise save could not tell that the row had moved.
         repo.save(c.copyWith({.status = S::UNKNOWN, .errorMessage = QStringLiteral("sem resposta")}), c.status);
       }}};
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = QStringLiteral("tx-velha-%1").arg(++n);
    repo.save(pagTentativa(id, "venda-1", S::PROCESSING, "2026-03-10T10:00:00.000Z"));
    // Taken before the other terminal approves, so from the next line on the copy says PROCESSING
    // and the row says APPROVED.
    const PagamentoTransacaoModel copia = *repo.getById(id);
    doOutro.updateStatus(id, S::PROCESSING, S::APPROVED, {.nsu = QStringLiteral("111")});
    // Counted after the approval and right before the stale write, so any entry added by that
    // write would show.
    const qint64 fila = pagContar(*db, "SELECT COUNT(*) FROM fila_teste");
    try {
      caso.escrever(copia);
      ADD_FAILURE() << "the stale copy's write was accepted";
    } catch (const AppException& e) {
      // The message names the state found in the row, not the one the copy held, so the operator
      // learns that the charge was approved.
      EXPECT_EQ(e.mensagem(), QStringLiteral("A cobrança mudou em outro terminal ao mesmo tempo (agora está "
                                             "APPROVED). Consulte-a novamente."));
    }
    const auto agora = repo.getById(id);
    // The nsu given with the approval survives and the error text of the copy is absent, so no
    // part of the refused write got in, not even a field the approval had left empty.
    EXPECT_EQ(agora->status, S::APPROVED);
    EXPECT_EQ(agora->nsu.value_or(""), "111");
    EXPECT_FALSE(agora->errorMessage);
    EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM payment_events WHERE transaction_id = ?", {id}), 0);
    EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM fila_teste"), fila);
  }
  // from the state held, but a move no writer makes
  try {
    // The expected state is right this time, so the refusal comes from the rule on moves and has a
    // different message from that of a stale copy. It uses the row that the first case left
    // approved.
    repo.updateStatus("tx-velha-1", S::APPROVED, S::WAITING_TERMINAL);
    ADD_FAILURE() << "an approval went back to waiting";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A cobrança não pode mudar assim: Não é possível passar de APPROVED para "
                                           "WAITING_TERMINAL."));
  }
  EXPECT_EQ(repo.getById("tx-velha-1")->status, S::APPROVED);

  // The threads may interleave differently each time, so the race is run four times, each on a new
  // attempt.
  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString id = QStringLiteral("tx-juntas-%1").arg(rodada);
    repo.save(pagTentativa(id, "venda-1", S::WAITING_TERMINAL, "2026-03-10T10:00:00.000Z"));
    std::atomic<int> prontos{0}, gravadas{0}, recusadas{0};
    auto terminal = [&](std::shared_ptr<Database> conexao, S para) {
      const auto preparo = preparoDoTeste();  // a thread holds its own
      OutboxDeTeste fila;
      // A starting gate: each thread reports in and spins until both have, so that the two updates
      // begin as close together as possible. Without it the first could finish before the second
      // exists, and the race would go untested.
      ++prontos;
      while (prontos.load() < 2) std::this_thread::yield();
      try {
        PagamentoTransacaoRepository(conexao, &fila)
            .updateStatus(id, S::WAITING_TERMINAL, para, {}, PagamentoTransacaoRepository::Evento{"STATUS", "x"});
        ++gravadas;
      } catch (const AppException&) {
        ++recusadas;
      }
    };
    // Both moves are allowed from WAITING_TERMINAL, so either may win and the final state is not
    // checked. The loser is refused because the row is no longer in the state it expected.
    std::thread a(terminal, db, S::APPROVED);
    std::thread b(terminal, outra, S::DECLINED);
    a.join();
    b.join();
    EXPECT_EQ(gravadas.load(), 1);
    EXPECT_EQ(recusadas.load(), 1);
    // One event for two attempts to write: the loser's event went with its refused status change.
    EXPECT_EQ(pagContar(*db, "SELECT COUNT(*) FROM payment_events WHERE transaction_id = ?", {id}), 1);
  }
}
