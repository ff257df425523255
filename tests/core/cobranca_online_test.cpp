// Online billing: the records' readings, the gateway settings with their sealed
// credentials, the hub over a stand-in adapter and the customers' links at the gateways.
#include "audit_db_fixture.h"

#include "core/app_exception.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/protecao_segredos.h"
#include "doubles/gateway_cobranca_teste.h"
#include "doubles/outbox_teste.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/empresa_repository.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/empresa/frase_protecao_service.h"
#include "support/comandos_gravados.h"
#include "support/preparo_do_teste.h"

namespace {

// The CNPJ of cli-1 as a gateway must receive it: punctuation gone, letters kept.
const QString kCnpjLetras = QStringLiteral("12ABC34501DE35");

// Runs the real hub and repositories over a test database, with recording adapters in place of the
// gateways. Adapters are registered for ASAAS and EFI_BANK only; settings saved for another
// provider therefore meet a hub that cannot serve them, which one test relies on.
class CobrancaOnlineTest : public AuditDbFixture {
 protected:
  void SetUp() override {
    AuditDbFixture::SetUp();
    // The passphrase is shared by the whole process, so the previous one is kept here and put back
    // in TearDown. Otherwise later tests would seal and open their secrets under this one.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-cobranca-01"));
    hub_ = std::make_unique<CobrancaHubService>(db(), &fila_);
    hub_->registrarAdaptador(CobrancaProvedor::ASAAS, asaas_);
    hub_->registrarAdaptador(CobrancaProvedor::EFI_BANK, efi_);
    {
      // The guard lives only inside this block. Rows the test prepares are written under it, while
      // writes made by the code under test happen after it is gone; keep the blocks narrow for
      // that reason.
      const auto preparo = preparoDoTeste();
      db()->insert("clientes", {{"id", "cli-1"},
                                {"nome", "Padaria Central"},
                                {"cpf_cnpj", "12.ABC.345/01DE-35"},
                                {"criado_em", "2026-12-01T08:00:00.000Z"},
                                {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
    }
  }
  void TearDown() override {
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    // The hub works on the fixture's database, so it is released before the base class tears that
    // down.
    hub_.reset();
    AuditDbFixture::TearDown();
  }

  // Saves the settings of one provider and returns the model as it was built, not as stored: its
  // key still has the surrounding spaces. The number in the key is the provider's enum value, so
  // ASAAS reads back as "chave-0".
  CobrancaIntegracaoModel gateway(CobrancaProvedor p, bool ativo, const QString& empresa = QStringLiteral("emp-1")) {
    CobrancaIntegracaoModel c =
        CobrancaIntegracaoModel::criar({.empresaId = empresa,
                                        .provedor = p,
                                        .ativo = ativo,
                                        .apiKey = QStringLiteral(" chave-%1 ").arg(static_cast<int>(p))});
    {
      const auto preparo = preparoDoTeste();
      CobrancaIntegracaoRepository(db()).save(c);
    }
    return c;
  }
  // Creates a receivable twice over, as a database row and as the model handed to the hub, with
  // the same id, customer, amount and due date. A change to one of these has to be made in both.
  ContaReceberModel conta(const QString& id, const std::optional<QString>& cliente = QStringLiteral("cli-1")) {
    {
      const auto preparo = preparoDoTeste();
      // The row names no company; emp-1 is set on the returned model alone. An absent customer is
      // stored as a null.
      db()->insert("contas_receber", {{"id", id},
                                      {"descricao", "Mensalidade"},
                                      {"cliente_id", cliente ? QVariant(*cliente) : QVariant()},
                                      {"valor_centavos", 15029},
                                      {"data_emissao", "2026-12-01T12:00:00.000Z"},
                                      {"data_vencimento", "2026-12-20T12:00:00.000Z"},
                                      {"status", "PENDENTE"},
                                      {"criado_em", "2026-12-01T12:00:00.000Z"}});
    }
    ContaReceberModel c;
    c.id = id;
    c.empresaId = QStringLiteral("emp-1");
    c.clienteId = cliente;
    c.valorCentavos = 15029;
    c.dataVencimento = QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);
    return c;
  }
  // Reads the row afresh, so checks see what was written and not a model in memory. An unknown id
  // gives an empty row, whose values all read as null.
  DbRow titulo(const QString& id) {
    return db()->rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {id}).value(0);
  }
  // Gives -1 when the query yields no value, so a failed count cannot pass for the 0 that several
  // tests expect.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db()->firstIntValue(sql, args).value_or(-1);
  }

  // Declared before hub_, which holds a pointer to it: members are destroyed in reverse order, so
  // the queue outlives the hub.
  OutboxDeTeste fila_;
  // Held here as well as by the hub, so a test can set what the gateway will answer and read the
  // calls it received.
  std::shared_ptr<GatewayDeTeste> asaas_ = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  std::shared_ptr<GatewayDeTeste> efi_ = std::make_shared<GatewayDeTeste>(CobrancaProvedor::EFI_BANK);
  std::unique_ptr<CobrancaHubService> hub_;
  QString fraseAntes_;
};

}  // namespace

TEST(CobrancaRegistrosTest, EnumerationTextsReadByTheirFirstMatchingTest) {
  using P = CobrancaProvedor;
  // Texts are trimmed, read in either case and matched by parts: "CAMPO" contains MP and reads as
  // Mercado Pago. Order matters as well, since "ASAAS_MP" fits two tests and the first one wins. A
  // null means ASAAS, but an empty text means OUTROS.
  const struct {
    std::optional<QString> t;
    P p;
  } provedores[] = {{std::nullopt, P::ASAAS},     {" asaas ", P::ASAAS},    {"mp", P::MERCADO_PAGO},
                    {"GERENCIANET", P::EFI_BANK}, {"pagar_me", P::PAGARME}, {"OUTRO BANCO", P::OUTROS},
                    {"CAMPO", P::MERCADO_PAGO},   {"ASAAS_MP", P::ASAAS},   {"", P::OUTROS}};
  for (const auto& c : provedores)
    EXPECT_EQ(CobrancaNomes::provedorDe(c.t), c.p) << c.t.value_or("<nada>").toStdString();
  using S = CobrancaStatus;
  // "PAGO_CANCELADO" reads as paid, so the paid test has to come before the cancelled one. Null
  // and unknown words such as "awaiting" fall back to pending, which does not claim a payment.
  const struct {
    std::optional<QString> t;
    S s;
  } status[] = {{"RECEIVED", S::PAGO},       {"confirmed", S::PAGO},    {"REFUNDED", S::ESTORNADO},
                {"OVERDUE", S::VENCIDO},     {"ERROR", S::FALHA},       {"awaiting", S::PENDENTE},
                {"PAGO_CANCELADO", S::PAGO}, {"DELETED", S::CANCELADO}, {std::nullopt, S::PENDENTE}};
  for (const auto& c : status) EXPECT_EQ(CobrancaNomes::statusDe(c.t), c.s) << c.t.value_or("<nada>").toStdString();
  // The name written for a status must read back as the same status. Because matching goes by
  // parts, a new name could be caught by an earlier test, and this loop would show it.
  for (S s : {S::PENDENTE, S::PAGO, S::CANCELADO, S::ESTORNADO, S::VENCIDO, S::FALHA})
    EXPECT_EQ(CobrancaNomes::statusDe(CobrancaNomes::nome(s)), s);
  for (CobrancaMetodo m : {CobrancaMetodo::BOLETO, CobrancaMetodo::PIX, CobrancaMetodo::CARTAO_CREDITO,
                           CobrancaMetodo::LINK_PAGAMENTO, CobrancaMetodo::CARNE})
    EXPECT_EQ(CobrancaNomes::metodoDe(CobrancaNomes::nome(m)), m);
  EXPECT_EQ(CobrancaNomes::metodoDe(QStringLiteral("credit_card")), CobrancaMetodo::CARTAO_CREDITO);
  for (RecorrenciaPeriodicidade p : CobrancaNomes::periodicidades())
    EXPECT_EQ(CobrancaNomes::periodicidadeDe(CobrancaNomes::nome(p).toLower()), p);
  // There is no daily period, so the word falls back to monthly instead of failing.
  EXPECT_EQ(CobrancaNomes::periodicidadeDe(QStringLiteral("diario")), RecorrenciaPeriodicidade::MENSAL);
  EXPECT_EQ(CobrancaNomes::statusContratoDe(std::nullopt), ContratoRecorrenteStatus::ATIVO);
}

// A contract falls due on the day it names: this month's when still ahead, else next month's,
// whatever month or year it is made in; by weeks, a month on.
TEST(CobrancaRegistrosTest, AContractsFirstDueDateFallsOnItsDueDay) {
  using P = RecorrenciaPeriodicidade;
  // The period does not delay the first due date: a quarterly contract made on 31 January for day
  // 28 is due on 28 February. When today is the due day, the next month is taken. Weekly and
  // fortnightly contracts ignore the day and add 30 days, so 3 January gives 2 February.
  const struct {
    QDate hoje;
    int dia;
    P p;
    QDate esperado;
  } casos[] = {
      {QDate(2027, 1, 3), 10, P::MENSAL, QDate(2027, 1, 10)},
      {QDate(2027, 1, 10), 10, P::MENSAL, QDate(2027, 2, 10)},
      {QDate(2027, 1, 11), 10, P::MENSAL, QDate(2027, 2, 10)},
      {QDate(2027, 1, 31), 28, P::TRIMESTRAL, QDate(2027, 2, 28)},
      {QDate(2027, 12, 15), 5, P::ANUAL, QDate(2028, 1, 5)},
      {QDate(2028, 2, 28), 28, P::MENSAL, QDate(2028, 3, 28)},
      {QDate(2027, 1, 3), 1, P::BIMESTRAL, QDate(2027, 2, 1)},
      {QDate(2027, 1, 3), 10, P::SEMANAL, QDate(2027, 2, 2)},
      {QDate(2027, 1, 3), 10, P::QUINZENAL, QDate(2027, 2, 2)},
      {QDate(2027, 6, 30), 28, P::SEMESTRAL, QDate(2027, 7, 28)},
  };
  for (const auto& c : casos)
    EXPECT_EQ(CobrancaRecorrente::primeiroVencimento(c.hoje, c.dia, c.p), c.esperado)
        << c.hoje.toString(Qt::ISODate).toStdString() << " dia " << c.dia << " "
        << CobrancaNomes::nome(c.p).toStdString();
}

TEST(CobrancaRegistrosTest, RowsReadWithTheirDefaultsAndABadValueFailsTheRead) {
  // Mixes good and bad values: 1999.7 cents are cut to 1999, not rounded, and a due date without a
  // time is accepted. "ontem" is no date, but the payment date is optional, so it reads as absent.
  const auto t = CobrancaTransacaoModel::fromMap({{"id", "t1"},
                                                  {"valor_centavos", 1999.7},
                                                  {"data_emissao", "2026-12-01T10:00:00.000Z"},
                                                  {"data_vencimento", "2026-12-10"},
                                                  {"data_pagamento", "ontem"},
                                                  {"criado_em", "2026-12-01T10:00:00.000Z"}});
  EXPECT_EQ(t.valorCentavos, 1999);
  EXPECT_EQ(t.tarifaCentavos, 0);
  // No paid amount is kept apart from a paid amount of zero, whereas the fee above simply defaults
  // to zero.
  EXPECT_FALSE(t.valorPagoCentavos);
  EXPECT_EQ(t.parcelaNumero, 1);
  EXPECT_EQ(t.totalParcelas, 1);
  EXPECT_EQ(t.version, 1);
  EXPECT_FALSE(t.dataPagamento);
  EXPECT_EQ(t.dataVencimento.date(), QDate(2026, 12, 10));
  EXPECT_EQ(t.id, "t1");
  // a required timestamp or a number that is not one fails the whole read
  EXPECT_THROW(CobrancaTransacaoModel::fromMap({{"data_emissao", "01/12/2026"}}), AppException);
  EXPECT_THROW(CobrancaContratoRecorrenteModel::fromMap({{"proximo_vencimento", "logo"}}), AppException);
  EXPECT_THROW(CobrancaIntegracaoModel::fromMap({{"criado_em", "x"}}), AppException);
  EXPECT_THROW(CobrancaTransacaoModel::fromMap({{"valor_centavos", "dez reais"}}), AppException);

  const auto c = CobrancaContratoRecorrenteModel::fromMap({{"cliente_nome", "Padaria"}, {"status", "suspenso"}});
  EXPECT_EQ(c.diaVencimento, 10);
  EXPECT_EQ(c.metodo, "BOLETO");
  EXPECT_EQ(c.clienteNome.value_or(""), "Padaria");
  EXPECT_EQ(c.status, ContratoRecorrenteStatus::SUSPENSO);
  // The customer's name is read along with the contract but left out of what is written, so saving
  // a listed contract does not try to store it.
  EXPECT_FALSE(c.toMap().contains("cliente_nome"));
  // Adding a column to toMap or dropping one changes this count, a reminder to look at the table
  // and the reader as well.
  EXPECT_EQ(c.toMap().size(), 25);

  // The flag may arrive as a number or as text, and the text "false" must not count as true merely
  // for being non-empty. A null reads as inactive, so a gateway is not used by accident.
  for (const auto& [valor, ativo] :
       {std::pair<QVariant, bool>{1, true}, {"true", true}, {0, false}, {"false", false}, {QVariant(), false}})
    EXPECT_EQ(CobrancaIntegracaoModel::fromMap({{"ativo", valor}}).ativo, ativo) << valor.toString().toStdString();
  const auto g = CobrancaIntegracaoModel::fromMap({});
  EXPECT_EQ(g.ambiente, "PRODUCAO");
  EXPECT_FALSE(g.isSandbox());
  EXPECT_TRUE(CobrancaIntegracaoModel::fromMap({{"ambiente", "sandbox"}}).isSandbox());
  // a record written without an update time takes the time of writing
  EXPECT_FALSE(CobrancaTransacaoModel().toMap().value("atualizado_em").toString().isEmpty());
}

TEST(CobrancaRegistrosTest, GatewaySettingsAliasesGiveWayToTheirFields) {
  // The first case fills only the aliases, so they are taken. The second fills both names: apiKey,
  // walletId and provedorPadraoPix win, even when the field is false and the alias true. isSandbox
  // works the other way round and overrides an ambiente of PRODUCAO. The third shows the defaults.
  const struct {
    CobrancaIntegracaoModel::Campos c;
    std::optional<QString> apiKey;
    std::optional<QString> walletId;
    bool padraoPix;
    QString ambiente;
  } casos[] = {
      {{.accessToken = QStringLiteral("tok"), .chavePix = QStringLiteral("pix@loja"), .padraoPix = true},
       QStringLiteral("tok"),
       QStringLiteral("pix@loja"),
       true,
       QStringLiteral("PRODUCAO")},
      {{.ambiente = QStringLiteral("PRODUCAO"),
        .isSandbox = true,
        .apiKey = QStringLiteral("k"),
        .accessToken = QStringLiteral("tok"),
        .walletId = QStringLiteral("w"),
        .chavePix = QStringLiteral("p"),
        .provedorPadraoPix = false,
        .padraoPix = true},
       QStringLiteral("k"),
       QStringLiteral("w"),
       false,
       QStringLiteral("SANDBOX")},
      {{}, std::nullopt, std::nullopt, false, QStringLiteral("PRODUCAO")},
  };
  for (const auto& c : casos) {
    const auto m = CobrancaIntegracaoModel::criar(c.c);
    EXPECT_EQ(m.apiKey, c.apiKey);
    EXPECT_EQ(m.walletId, c.walletId);
    EXPECT_EQ(m.provedorPadraoPix, c.padraoPix);
    EXPECT_EQ(m.ambiente, c.ambiente);
    EXPECT_FALSE(m.id.isEmpty());
  }
  // The key is trimmed when it is written out, and a missing one is written as null instead of an
  // empty text.
  auto m = CobrancaIntegracaoModel::criar({.apiKey = QStringLiteral("  chave  ")});
  EXPECT_EQ(m.toMap().value("api_key").toString(), "chave");
  EXPECT_TRUE(CobrancaIntegracaoModel::criar({}).toMap().value("api_key").isNull());
  EXPECT_EQ(m.toMap().size(), 19);
}

TEST_F(CobrancaOnlineTest, TheDefaultGatewayOfAModalityIsOnePerCompanyAndNeverAnInactiveOne) {
  const CobrancaIntegracaoRepository repo(db());
  EXPECT_TRUE(repo.getAll("emp-1").isEmpty());
  EXPECT_FALSE(repo.getProvedorPadraoPara("emp-1", "PIX"));
  // Saved out of order on purpose: the list must come back sorted by provider name. It includes
  // the inactive gateway and leaves out the one of emp-2.
  gateway(CobrancaProvedor::PAGARME, true);
  gateway(CobrancaProvedor::ASAAS, true);
  gateway(CobrancaProvedor::EFI_BANK, false);
  gateway(CobrancaProvedor::ASAAS, true, "emp-2");
  QStringList nomes;
  for (const auto& g : repo.getAll("emp-1")) nomes << CobrancaNomes::nome(g.provedor);
  EXPECT_EQ(nomes, (QStringList{"ASAAS", "EFI_BANK", "PAGARME"}));

  {
    const auto preparo = preparoDoTeste();
    // Set before the changes to emp-1, so that clearing the old default there would show if it
    // reached beyond the company.
    repo.setPadraoModalidade("emp-2", "PIX", CobrancaProvedor::ASAAS);
  }
  {
    const auto preparo = preparoDoTeste();
    repo.setPadraoModalidade("emp-1", "PIX", CobrancaProvedor::ASAAS);
  }
  {
    const auto preparo = preparoDoTeste();
    // The second choice has to clear the first. ASAAS was the PIX default, PAGARME takes its
    // place, and the count below must be 1, not 2. The lower-case name must work too.
    repo.setPadraoModalidade("emp-1", "pix", CobrancaProvedor::PAGARME);
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_integracoes WHERE empresa_id = 'emp-1' AND provedor_padrao_pix = 1"),
            1);
  EXPECT_EQ(repo.getProvedorPadraoPara("emp-1", "pix")->provedor, CobrancaProvedor::PAGARME);
  // the other company keeps its own default
  EXPECT_TRUE(repo.getByProvedor("emp-2", CobrancaProvedor::ASAAS)->provedorPadraoPix);
  // a modality without a flag set gives any active gateway; "ASSINATURA" changes nothing
  {
    const auto preparo = preparoDoTeste();
    repo.setPadraoModalidade("emp-1", "ASSINATURA", CobrancaProvedor::PAGARME);
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_integracoes WHERE provedor_padrao_recorrencia = 1"), 0);
  // Any active gateway will do here, so the test rules out the inactive one and does not depend on
  // which of the others comes first.
  EXPECT_NE(repo.getProvedorPadraoPara("emp-1", "BOLETO")->provedor, CobrancaProvedor::EFI_BANK);
  // an inactive gateway flagged as the default is passed over
  {
    const auto preparo = preparoDoTeste();
    repo.setPadraoModalidade("emp-1", "BOLETO", CobrancaProvedor::EFI_BANK);
  }
  EXPECT_NE(repo.getProvedorPadraoPara("emp-1", "BOLETO")->provedor, CobrancaProvedor::EFI_BANK);
  // Being flagged as the default did not switch the gateway on; the two settings are independent.
  EXPECT_FALSE(repo.getByProvedor("emp-1", CobrancaProvedor::EFI_BANK)->ativo);
}

TEST_F(CobrancaOnlineTest, CredentialsAreSealedAtRestAndAnUnreadableOneNeverReachesTheGateway) {
  const CobrancaIntegracaoRepository repo(db());
  // The helper saves the settings first without a secret; the second save below goes to the same
  // id and has to seal the added secret too.
  auto c = gateway(CobrancaProvedor::ASAAS, true);
  c.clientSecret = QStringLiteral("segredo-do-cliente");
  c.clientId = QStringLiteral("client-publico");
  {
    const auto preparo = preparoDoTeste();
    repo.save(c);
  }
  // Reads the column directly, because the repository would hand back the opened value. The column
  // name is put into the SQL text since a bound parameter cannot stand for an identifier; it comes
  // from literals in this test.
  const auto guardado = [&](const char* col) {
    return db()
        ->rawQuery(QStringLiteral("SELECT %1 FROM cobranca_integracoes WHERE id = ?").arg(QLatin1String(col)), {c.id})
        .value(0)
        .value(QLatin1String(col))
        .toString();
  };
  EXPECT_TRUE(guardado("api_key").startsWith(QLatin1String("enc:v1:"))) << guardado("api_key").toStdString();
  EXPECT_FALSE(guardado("api_key").contains(QLatin1String("chave")));
  EXPECT_TRUE(guardado("client_secret").startsWith(QLatin1String("enc:v1:")));
  // The client id is an identifier, not a secret, and is stored as given.
  EXPECT_EQ(guardado("client_id"), "client-publico");
  EXPECT_EQ(repo.getByProvedor("emp-1", CobrancaProvedor::ASAAS)->apiKey.value_or(""), "chave-0");

  // plain and legacy values read as they are and are sealed at the next save
  for (const QString& legado :
       {QStringLiteral("chave-em-claro"), CredentialEncryptionService::legadoV2("chave-antiga")}) {
    {
      const auto preparo = preparoDoTeste();
      // Written past the repository, which would seal the value, to reproduce a row holding a
      // plain key or one in the older format.
      db()->rawUpdate(QStringLiteral("UPDATE cobranca_integracoes SET api_key = ? WHERE id = ?"), {legado, c.id});
    }
    const auto lido = repo.getByProvedor("emp-1", CobrancaProvedor::ASAAS);
    ASSERT_TRUE(lido);
    // The older format is told by its "ENC::" prefix, which differs from the current "enc:v1:"
    // also in case, so the comparison must stay case-sensitive.
    EXPECT_EQ(*lido->apiKey, legado.startsWith("ENC::") ? "chave-antiga" : "chave-em-claro");
    {
      const auto preparo = preparoDoTeste();
      // Reading alone does not rewrite the row; this save is what seals it. The value read
      // afterwards must equal the one read before.
      repo.save(*lido);
    }
    EXPECT_TRUE(guardado("api_key").startsWith(QLatin1String("enc:v1:")));
    EXPECT_EQ(repo.getByProvedor("emp-1", CobrancaProvedor::ASAAS)->apiKey, lido->apiKey);
  }

  // a passphrase change re-encrypts the billing credentials with the rest
  FraseProtecaoService frase(db());
  frase.aplicar(QStringLiteral("frase-nova-da-loja-02"), true);
  // Reading the secret after the change shows that the stored rows were re-encrypted; had only the
  // passphrase been replaced, the old ciphertext could no longer be opened.
  EXPECT_EQ(repo.getByProvedor("emp-1", CobrancaProvedor::ASAAS)->clientSecret.value_or(""), "segredo-do-cliente");

  // sealed under a passphrase this terminal lacks: the call fails with the cipher's error
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-outro-terminal"));
  const ContaReceberModel cr = conta("cr-1");
  try {
    hub_->gerarBoleto(cr, std::nullopt);
    ADD_FAILURE() << "a credential that cannot be opened was used";
  } catch (const AppException& e) {
    // The code is compared, not the message, so wording can change. The checks below add that the
    // failure came before the adapter was called and before a charge was stored.
    EXPECT_EQ(e.codigo(), QLatin1String(CredentialEncryptionService::kCodigoIlegivel));
  }
  EXPECT_TRUE(asaas_->chamadas.isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes"), 0);
}

// Each row of the table issues one charge and follows it to four places: the call at the adapter,
// the stored transaction, the columns of the receivable and the outbox entry.
TEST_F(CobrancaOnlineTest, AChargeIsStoredAndWrittenBackToTheReceivableWithItsOutboxEntry) {
  gateway(CobrancaProvedor::ASAAS, true);
  gateway(CobrancaProvedor::EFI_BANK, true);
  const CobrancaIntegracaoRepository repo(db());
  {
    const auto preparo = preparoDoTeste();
    repo.setPadraoModalidade("emp-1", "BOLETO", CobrancaProvedor::EFI_BANK);
  }
  {
    const auto preparo = preparoDoTeste();
    repo.setPadraoModalidade("emp-1", "LINK", CobrancaProvedor::ASAAS);
  }

  // A null preference goes through automatic emission, where the modality's default decides.
  // comPdf switches the boleto's address between the PDF and the page. A card charge is issued as
  // a payment link, and "pix:86400" records an expiry of 24 hours.
  const struct {
    const char* modalidade;
    std::optional<CobrancaProvedor> preferido;
    bool comPdf;
    GatewayDeTeste* esperado;
    const char* chamada;
    const char* coluna;
    const char* valor;
  } casos[] = {
      {"BOLETO", std::nullopt, true, efi_.get(), "boleto", "boleto_url", "https://127.0.0.1/boleto.pdf"},
      {"BOLETO", std::nullopt, false, efi_.get(), "boleto", "boleto_url", "https://127.0.0.1/boleto"},
      {"BOLETO", CobrancaProvedor::ASAAS, true, asaas_.get(), "boleto", "boleto_linha_digitavel",
       "34191.79001 01043.510047"},
      // no PIX default: the first active gateway of the company
      {" pix ", std::nullopt, true, asaas_.get(), "pix:86400", "pix_qrcode", "00020126580014br.gov.bcb.pix"},
      {"CARTAO", std::nullopt, true, asaas_.get(), "link", "link_pagamento", "https://127.0.0.1/link"},
      // an inactive preferred gateway gives way to the modality's default
      {"LINK", CobrancaProvedor::PAGARME, true, asaas_.get(), "link", "link_pagamento", "https://127.0.0.1/link"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modalidade);
    // A new receivable for each case, because a second charge on one that still has a live charge
    // is refused.
    const QString id = QStringLiteral("cr-%1").arg(++n);
    const ContaReceberModel cr = conta(id);
    // The adapters and the queue are shared by all cases. They are cleared so that the whole call
    // list and the single outbox entry can be compared exactly.
    asaas_->comPdf = efi_->comPdf = c.comPdf;
    asaas_->chamadas.clear();
    efi_->chamadas.clear();
    fila_.entradas.clear();
    const auto metodo = CobrancaHubService::metodoDaModalidade(c.modalidade);
    CobrancaTransacaoModel t;
    // Automatic emission takes no preferred gateway, so cases with one call the hub's methods
    // directly. The table pairs a preference with BOLETO or LINK only; a new PIX case with a
    // preference would land in the link branch.
    if (c.preferido && *metodo == CobrancaMetodo::BOLETO) {
      t = hub_->gerarBoleto(cr, c.preferido);
    } else if (c.preferido) {
      t = hub_->gerarLinkPagamento(cr, c.preferido);
    } else {
      t = *hub_->emitirCobrancaAutomatica(cr, c.modalidade);
    }
    EXPECT_EQ(c.esperado->chamadas, QStringList{c.chamada});
    EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = ?", {id}), 1);
    const auto guardada = hub_->ultimaCobranca(id);
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->id, t.id);
    EXPECT_EQ(guardada->provedor, c.esperado->provedor);
    EXPECT_EQ(guardada->valorCentavos, 15029);
    const DbRow r = titulo(id);
    EXPECT_EQ(r.value(c.coluna).toString(), c.valor);
    // The receivable keeps the gateway's id for the charge, not the id of the local transaction.
    EXPECT_EQ(r.value("cobranca_id_gateway").toString(), *t.gatewayPaymentId);
    EXPECT_EQ(r.value("provedor_cobranca").toString(), CobrancaNomes::nome(c.esperado->provedor));
    EXPECT_EQ(r.value("cobranca_status").toString(), "PENDENTE");
    EXPECT_EQ(r.value("status").toString(), "PENDENTE");  // charged, never settled
    // Exactly one entry, and it names the receivable, so one charge is not queued twice for
    // sending.
    ASSERT_EQ(fila_.entradas.size(), 1);
    EXPECT_EQ(fila_.entradas.first().entity, "contas_receber");
    EXPECT_EQ(fila_.entradas.first().entityId, id);
  }
  // the customer reaches the gateway with the letters of its CNPJ
  EXPECT_EQ(asaas_->ultimoDocumento, kCnpjLetras);
  // A modality the automatic path does not issue gives no charge and stores none, without
  // throwing.
  EXPECT_FALSE(hub_->emitirCobrancaAutomatica(conta("cr-carne"), "CARNE"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = 'cr-carne'"), 0);
}

TEST_F(CobrancaOnlineTest, WithoutAUsableGatewayNothingIsStoredAndTheReasonIsShown) {
  const ContaReceberModel cr = conta("cr-1");
  // Returns the message of the AppException, or an empty text when nothing was thrown, so
  // comparing with a message also proves that the call failed. Other exception types pass through
  // and fail the test.
  const auto falha = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QString();
  };
  EXPECT_EQ(falha([&] { hub_->gerarPix(cr, std::nullopt); }), CobrancaHubService::kSemProvedor);
  gateway(CobrancaProvedor::ASAAS, false);
  // Asking for the inactive gateway by name does not make it usable; the reason is the same as
  // with no settings at all.
  EXPECT_EQ(falha([&] { hub_->gerarBoleto(cr, CobrancaProvedor::ASAAS); }), CobrancaHubService::kSemProvedor);
  // an active gateway this build has no adapter for
  gateway(CobrancaProvedor::MERCADO_PAGO, true);
  EXPECT_EQ(falha([&] { hub_->gerarBoleto(cr, std::nullopt); }),
            CobrancaHubService::kNaoSuportado + QStringLiteral("MERCADO_PAGO"));
  // Checked once after the three failures, so none of them may have left a transaction, a status
  // on the receivable or an outbox entry.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes"), 0);
  EXPECT_TRUE(titulo("cr-1").value("cobranca_status").isNull());
  EXPECT_TRUE(fila_.entradas.isEmpty());
  EXPECT_TRUE(asaas_->chamadas.isEmpty());
}

TEST_F(CobrancaOnlineTest, ACancellationRefusedChangesNothingAndAnAcceptedOneCancelsBoth) {
  gateway(CobrancaProvedor::ASAAS, true);
  const CobrancaTransacaoModel t = hub_->gerarPix(conta("cr-1"), std::nullopt);
  // Drops the entry made by issuing the charge, so what is counted from here on comes from the
  // cancellation.
  fila_.entradas.clear();
  asaas_->aceitaCancelar = false;
  EXPECT_FALSE(hub_->cancelarCobranca(t));
  EXPECT_EQ(hub_->ultimaCobranca("cr-1")->status, CobrancaStatus::PENDENTE);
  EXPECT_EQ(titulo("cr-1").value("cobranca_status").toString(), "PENDENTE");
  EXPECT_TRUE(fila_.entradas.isEmpty());

  asaas_->aceitaCancelar = true;
  EXPECT_TRUE(hub_->cancelarCobranca(t));
  EXPECT_EQ(hub_->ultimaCobranca("cr-1")->status, CobrancaStatus::CANCELADO);
  // The cancellation changes the stored charge in place; a second row would make the history show
  // two charges.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes"), 1);
  EXPECT_EQ(titulo("cr-1").value("cobranca_status").toString(), "CANCELADO");
  // The PIX text remains on the receivable after the cancellation, so readers must look at
  // cobranca_status before offering it for payment.
  EXPECT_EQ(titulo("cr-1").value("pix_qrcode").toString(), "00020126580014br.gov.bcb.pix");
  EXPECT_EQ(fila_.entradas.size(), 1);

  // a refresh stores what the gateway reports; a charge of a company without settings is left alone
  const CobrancaTransacaoModel paga = hub_->consultarStatus(t);
  EXPECT_EQ(paga.id, t.id);
  EXPECT_EQ(hub_->ultimaCobranca("cr-1")->valorPagoCentavos.value_or(0), 15029);
  EXPECT_EQ(titulo("cr-1").value("cobranca_status").toString(), "PAGO");
  // A charge read as paid does not settle the receivable; that is a separate step, and status
  // stays PENDENTE until it is taken.
  EXPECT_EQ(titulo("cr-1").value("status").toString(), "PENDENTE");
  // The same charge under a company that has no settings: the query hands it back unchanged, the
  // cancellation gives false, and the adapter is not called in either case.
  CobrancaTransacaoModel alheia = t;
  alheia.empresaId = QStringLiteral("emp-9");
  asaas_->chamadas.clear();
  EXPECT_EQ(hub_->consultarStatus(alheia).status, t.status);
  EXPECT_FALSE(hub_->cancelarCobranca(alheia));
  EXPECT_TRUE(asaas_->chamadas.isEmpty());
}

// One receivable, one live charge: a second one is refused while the first can be paid, and
// after the first was read paid until the receivable is settled.
TEST_F(CobrancaOnlineTest, AReceivableWithALiveOrPaidChargeRefusesAnother) {
  gateway(CobrancaProvedor::ASAAS, true);
  const ContaReceberModel cr = conta("cr-1");
  // An empty text means the call went through, which the last part of this test uses to show that
  // a new charge was accepted.
  const auto falha = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QString();
  };
  const CobrancaTransacaoModel pix = hub_->gerarPix(cr, std::nullopt);
  // Cleared so that an empty list afterwards proves the refusal came before the gateway was asked.
  // A charge created there first would be payable without being recorded here.
  asaas_->chamadas.clear();
  const QString pendente = falha([&] { hub_->gerarBoleto(cr, std::nullopt); });
  // The message names the method, the gateway and the amount, 15029 cents written as R$ 150,29, so
  // the operator can find the earlier charge.
  EXPECT_TRUE(pendente.startsWith("Esta conta já tem uma cobrança PIX via ASAAS de R$ 150,29 que ainda pode ser paga."))
      << pendente.toStdString();
  EXPECT_TRUE(falha([&] { hub_->gerarLinkPagamento(cr, std::nullopt); }).startsWith("Esta conta já tem"));
  EXPECT_TRUE(asaas_->chamadas.isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = 'cr-1'"), 1);

  hub_->consultarStatus(pix);  // read paid
  asaas_->chamadas.clear();
  // A paid charge gets another wording: there is nothing left to wait for or cancel, yet a new
  // charge would bill the customer twice.
  EXPECT_TRUE(
      falha([&] { hub_->gerarBoleto(cr, std::nullopt); }).startsWith("Esta conta já foi paga pela cobrança PIX"));
  EXPECT_TRUE(asaas_->chamadas.isEmpty());

  // a cancelled charge leaves room for a new one
  const ContaReceberModel outra = conta("cr-2");
  const CobrancaTransacaoModel primeira = hub_->gerarPix(outra, std::nullopt);
  ASSERT_TRUE(hub_->cancelarCobranca(primeira));
  EXPECT_EQ(falha([&] { hub_->gerarBoleto(outra, std::nullopt); }), QString());
  // The cancelled charge stays on record beside the new one, hence two rows.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = 'cr-2'"), 2);
}

TEST_F(CobrancaOnlineTest, AReceivableWithoutAKnownCustomerIsBilledToTheGeneralCustomerWithNoInventedDocument) {
  gateway(CobrancaProvedor::ASAAS, true);
  {
    const auto preparo = preparoDoTeste();
    db()->insert("clientes", {{"id", "cli-sem-doc"},
                              {"nome", "Sem Documento"},
                              {"criado_em", "2026-12-01T08:00:00.000Z"},
                              {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  }
  // Without a customer the hub bills "cliente-avulso" and leaves the document empty. The second
  // case runs afterwards to show that a known customer still sends its own.
  const struct {
    std::optional<QString> cliente;
    const char* id;
    const char* documento;
  } casos[] = {{std::nullopt, "cliente-avulso", ""}, {QStringLiteral("cli-1"), "cli-1", "12ABC34501DE35"}};
  int n = 0;
  for (const auto& c : casos) {
    const auto t = hub_->gerarBoleto(conta(QStringLiteral("cr-%1").arg(++n), c.cliente), std::nullopt);
    EXPECT_EQ(asaas_->ultimoClienteId, c.id);
    EXPECT_EQ(asaas_->ultimoDocumento, c.documento);
    EXPECT_EQ(t.clienteId, c.id);
  }
}

TEST_F(CobrancaOnlineTest, SubscriptionsAreListedForTheCompanyAskedAndCancelledByTheOperator) {
  gateway(CobrancaProvedor::ASAAS, true);
  gateway(CobrancaProvedor::EFI_BANK, true);
  {
    const auto preparo = preparoDoTeste();
    // No gateway is named when the subscription is created below, and the card default is what
    // leads it to EFI_BANK; ASAAS is active too and would otherwise be a candidate.
    CobrancaIntegracaoRepository(db()).setPadraoModalidade("emp-1", "CARTAO", CobrancaProvedor::EFI_BANK);
  }
  CobrancaContratoRecorrenteModel c;
  c.empresaId = QStringLiteral("emp-1");
  c.clienteId = QStringLiteral("cli-1");
  c.titulo = QStringLiteral("Plano Café");
  c.valorCentavos = 9900;
  const auto criado = hub_->criarAssinatura(c, std::nullopt);
  EXPECT_EQ(criado.provedor, CobrancaProvedor::EFI_BANK);
  EXPECT_EQ(criado.gatewaySubscriptionId.value_or(""), "sub_1");
  // Same customer and title in another company, saved straight through the repository. The listing
  // would return two contracts if it did not filter by company.
  CobrancaContratoRecorrenteModel outra = c;
  outra.id = QStringLiteral("de-outra-empresa");
  outra.empresaId = QStringLiteral("empresa-principal");
  {
    const auto preparo = preparoDoTeste();
    CobrancaContratoRecorrenteRepository(db()).save(outra);
  }

  const auto lista = hub_->listarContratos("emp-1", " padaria ", "TODOS");
  ASSERT_EQ(lista.size(), 1);
  EXPECT_EQ(lista.first().id, criado.id);
  EXPECT_EQ(lista.first().clienteNome.value_or(""), "Padaria Central");
  EXPECT_TRUE(hub_->listarContratos("emp-1", "", "CANCELADO").isEmpty());
  EXPECT_EQ(hub_->listarContratos("emp-1", "café", "ATIVO").size(), 1);

  // Cancels the contract as it came from the list. The amount and title are checked afterwards,
  // because saving the cancellation must not lose the other fields.
  EXPECT_TRUE(hub_->cancelarAssinatura(lista.first()));
  const auto cancelado = hub_->listarContratos("emp-1", "", "CANCELADO");
  ASSERT_EQ(cancelado.size(), 1);
  EXPECT_EQ(cancelado.first().motivoCancelamento.value_or(""), "Cancelado pelo operador");
  EXPECT_EQ(cancelado.first().valorCentavos, 9900);
  EXPECT_EQ(cancelado.first().titulo, "Plano Café");
}

TEST_F(CobrancaOnlineTest, ACustomerIsLinkedOncePerCompanyGatewayAndEnvironment) {
  const ClienteGatewayVinculoRepository links(db());
  {
    const auto preparo = preparoDoTeste();
    links.vincularCliente("SANDBOX", QStringLiteral("cli-1"), "emp-1", "cus_1");
  }
  {
    const auto preparo = preparoDoTeste();
    // Same environment, customer, company and gateway as the first call, so the link is replaced:
    // cus_2 takes the place of cus_1. The later calls each change one part of that key, and five
    // calls leave four rows.
    links.vincularCliente("SANDBOX", QStringLiteral("cli-1"), "emp-1", "cus_2");
  }
  {
    const auto preparo = preparoDoTeste();
    links.vincularCliente("PRODUCAO", QStringLiteral("cli-1"), "emp-1", "cus_prod");
  }
  {
    const auto preparo = preparoDoTeste();
    links.vincularCliente("SANDBOX", QStringLiteral("cli-1"), "emp-2", "cus_outra");
  }
  {
    const auto preparo = preparoDoTeste();
    // The gateway is passed here because it has a default; the calls without it are stored as
    // ASAAS, as the last checks show.
    links.vincularCliente("SANDBOX", QStringLiteral("cli-1"), "emp-1", "pg_1", CobrancaProvedor::PAGARME);
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cliente_gateway_vinculos"), 4);
  EXPECT_EQ(links.obterRemoteCustomerId("SANDBOX", QStringLiteral("cli-1"), "emp-1").value_or(""), "cus_2");
  EXPECT_EQ(links.obterRemoteCustomerId("PRODUCAO", QStringLiteral("cli-1"), "emp-1").value_or(""), "cus_prod");
  EXPECT_EQ(
      links.obterRemoteCustomerId("SANDBOX", QStringLiteral("cli-1"), "emp-1", CobrancaProvedor::PAGARME).value_or(""),
      "pg_1");
  EXPECT_FALSE(links.obterRemoteCustomerId("SANDBOX", QStringLiteral("cli-1"), "emp-3"));
  const DbRow r = db()->rawQuery("SELECT * FROM cliente_gateway_vinculos WHERE remote_customer_id = 'cus_2'").value(0);
  EXPECT_EQ(r.value("provedor").toString(), "ASAAS");
  // The closing Z marks the times as UTC.
  EXPECT_TRUE(r.value("criado_em").toString().endsWith('Z'));
  EXPECT_TRUE(r.value("atualizado_em").toString().endsWith('Z'));
}

// A shop signed up under the central's code: a title or contract saved without a company (the
// forms write none) is charged under the shop's own, where its payment settings keep the gateways.
TEST_F(CobrancaOnlineTest, ATitleOrContractWithoutACompanyIsChargedUnderTheShopsOwn) {
  const QString loja = QStringLiteral("COD-11222333000181");
  {
    const auto preparo = preparoDoTeste();
    EmpresaModel e;
    e.id = loja;
    e.cnpj = QStringLiteral("11222333000181");
    e.razaoSocial = QStringLiteral("Mercado Teste");
    EmpresaRepository::salvar(*db(), e);
  }
  // A precondition of the test: unless this company is the one found as the shop's own, the
  // charges below would fail for a reason unrelated to the empty company.
  ASSERT_EQ(EmpresaRepository::getEmpresaPrincipal(*db()).value_or(EmpresaModel{}).id, loja);
  gateway(CobrancaProvedor::ASAAS, true, loja);
  int n = 0;
  // Null, empty and blank must all count as no company. Treating only null that way would make a
  // blank one look for gateways under a company that does not exist.
  for (const std::optional<QString>& semEmpresa :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")}) {
    SCOPED_TRACE(semEmpresa ? ("'" + semEmpresa->toStdString() + "'") : std::string("nula"));
    ContaReceberModel cr = conta(QStringLiteral("cr-sem-empresa-%1").arg(++n));
    // Replaces the emp-1 set by the helper. Gateways exist for the shop's own company alone, so a
    // charge can succeed only if the hub puts that company in.
    cr.empresaId = semEmpresa;
    asaas_->chamadas.clear();
    const auto t = hub_->emitirCobrancaAutomatica(cr, QStringLiteral("BOLETO"));
    ASSERT_TRUE(t);
    EXPECT_EQ(asaas_->chamadas, QStringList{"boleto"});
    EXPECT_EQ(t->provedor, CobrancaProvedor::ASAAS);
  }
  CobrancaContratoRecorrenteModel c;
  c.clienteId = QStringLiteral("cli-1");
  c.titulo = QStringLiteral("Plano Café");
  c.valorCentavos = 9900;
  const auto criado = hub_->criarAssinatura(c, std::nullopt);
  // The contract carries the company that was found, not the empty one it came with, so later
  // queries by company reach it. The listing below asks with an empty company and must arrive at
  // the same one.
  EXPECT_EQ(criado.empresaId, loja);
  EXPECT_EQ(criado.provedor, CobrancaProvedor::ASAAS);
  ASSERT_EQ(hub_->listarContratos(QString(), QString(), QStringLiteral("TODOS")).size(), 1);
}

// The list marks each title whose charge was paid short, and whether its part is settled, reading the
// page at once: a page of many such titles costs the statements of a page of few.
TEST_F(CobrancaOnlineTest, TheListMarksAPagesChargesPaidShortInAFixedNumberOfStatements) {
  const ContaReceberRepository contas(db(), fila_);
  // Shared by both rounds: it numbers the receivables, so ids of the second round do not collide
  // with the first, and it is the total the page must show.
  int n = 0;
  QSet<QString> baixadas;
  // Adds the given number of receivables whose charge was paid 5000 of 15029 cents. i counts this
  // round and n carries on, so 2 and then 20 give ids 00 to 21.
  const auto pagasAMenor = [&](int quantas) {
    for (int i = 0; i < quantas; ++i, ++n) {
      const QString id = QStringLiteral("cr-menor-%1").arg(n, 2, 10, QLatin1Char('0'));
      conta(id);
      CobrancaTransacaoModel t;
      t.empresaId = QStringLiteral("emp-1");
      t.contaReceberId = id;
      t.provedor = CobrancaProvedor::ASAAS;
      t.metodo = CobrancaMetodo::BOLETO;
      t.status = CobrancaStatus::PAGO;
      t.gatewayPaymentId = QStringLiteral("pay_") + id;
      t.valorCentavos = 15029;
      t.valorPagoCentavos = 5000;
      t.dataVencimento = QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);
      // The text comes from the record's own method and is not typed here, so the test follows its
      // wording if that changes.
      t.mensagemErro = t.mensagemPagaAMenor(QStringLiteral("Asaas"));
      const auto preparo = preparoDoTeste();
      db()->transaction([&](DatabaseTransaction& tx) { CobrancaTransacaoRepository(db()).inserir(tx, t); });
      // Ties the receivable to its charge through the gateway's id, the same column the hub fills
      // when it issues one.
      db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_id_gateway = ?, cobranca_status = 'PAGO', "
                                     "provedor_cobranca = 'ASAAS' WHERE id = ?"),
                      {*t.gatewayPaymentId, id});
      // every other one has its part settled
      if (n % 2 == 0) {
        // Settles exactly the amount received. Even numbers are settled and odd ones are not, so
        // both states appear on the page even in the first round of two.
        contas.baixarRecebimento({.tituloId = id,
                                  .dataBaixa = QDateTime::currentDateTimeUtc(),
                                  .formaPagamentoNome = QStringLiteral("Boleto"),
                                  .valorCentavos = 5000});
        baixadas.insert(id);
      }
    }
  };
  const auto lerPagina = [&]() {
    // Records the statements run on the SQLite connection, which is why the database has to be the
    // concrete class here. It is stopped right after the read, so that only the statements of
    // getAll are counted.
    ComandosGravados comandos(std::dynamic_pointer_cast<SqliteDatabase>(db())->handle());
    const QList<ContaReceberModel> pagina = contas.getAll(0);
    comandos.parar();
    EXPECT_EQ(pagina.size(), n);
    for (const ContaReceberModel& c : pagina) {
      SCOPED_TRACE(c.id.toStdString());
      EXPECT_TRUE(c.cobrancaPagaAMenor.has_value());
      // Skips the rest when the mark is missing. An ASSERT cannot be used for this, since it
      // returns without a value and this lambda has one to return.
      if (!c.cobrancaPagaAMenor) continue;
      EXPECT_EQ(c.cobrancaPagaAMenor->recebidoCentavos, 5000);
      EXPECT_EQ(c.cobrancaPagaAMenor->cobrancaId, QStringLiteral("pay_") + c.id);
      EXPECT_EQ(c.cobrancaPagaAMenor->baixada, baixadas.contains(c.id));
    }
    return comandos.textos();
  };
  pagasAMenor(2);
  const QStringList poucos = lerPagina();
  // The page now holds 22 titles against 2 before, all of which must fit on the first page for the
  // comparison to hold.
  pagasAMenor(20);
  const QStringList muitos = lerPagina();
  // Compares how many statements ran, not their texts, which may differ with the number of ids.
  // One query per title would add about twenty; the recorded statements are printed on failure to
  // show which one repeats.
  EXPECT_EQ(muitos.size(), poucos.size()) << muitos.join('\n').toStdString();
}
