// Online billing on every engine, on databases the program itself built: the gateway
// settings with their sealed credentials and default flags, a charge written back to its
// receivable with the outbox entry, its cancellation, and the customers' links.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/uuid_util.h"
#include "doubles/gateway_cobranca_teste.h"
#include "doubles/outbox_teste.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "scratch_databases.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "titulo_a_receber_do_teste.h"

namespace {

// Runs each test body once per database engine, with the charge hub working against two fake
// gateways instead of real providers. The fixture opens a program-built database, registers both
// fakes with the hub and only then arms the outbox guard, which is verified at teardown. Tests
// drive the hub or a repository, then read the rows back with plain SQL or through the same
// classes. Isolation on the shared servers rests on a random prefix carried by company and
// customer ids, so queries must filter by those ids instead of counting whole tables.
struct MotorCobranca {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct; otherwise failure messages fall back to dumping the parameter's bytes.
void PrintTo(const MotorCobranca& m, std::ostream* os) { *os << m.nome; }

class CobrancaEngineTest : public ::testing::TestWithParam<MotorCobranca> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Must run before any QSettings object is created; on Unix it sends user preferences into the
    // temporary folder, while native Windows and macOS settings ignore this path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    // The passphrase is process-wide state, so the previous one is kept here for TearDown to put
    // back.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-motores-01"));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // the server databases are shared by the run: every row of this test under its own companies
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    // With a prefix such as "1a2b3c4d-" the company id becomes "1a2b3c4d-emp".
    emp_ = pre_ + QStringLiteral("emp");
    hub_ = std::make_unique<CobrancaHubService>(db_, &fila_);
    hub_->registrarAdaptador(CobrancaProvedor::ASAAS, asaas_);
    hub_->registrarAdaptador(CobrancaProvedor::PAGARME, pagarme_);
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // The guard is checked while the database is still open, and the hub goes before the connection
  // it uses. The null check on the database covers a SetUp that stopped early, since TearDown
  // still runs then.
  void TearDown() override {
    guarda_.verificar();
    hub_.reset();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  // The scope object lives until the return, so it covers the save but not the hub calls that
  // follow in the test. The key has non-ASCII letters, which makes the later comparisons also
  // prove that its encoding survives.
  CobrancaIntegracaoModel gateway(CobrancaProvedor p, const QString& empresa) {
    const auto preparo = preparoDoTeste();
    auto c = CobrancaIntegracaoModel::criar(
        {.empresaId = empresa, .provedor = p, .ativo = true, .apiKey = QStringLiteral("chave-secreta-çã")});
    CobrancaIntegracaoRepository(db_).save(c);
    return c;
  }
  ContaReceberModel conta() { return tituloAReceberDoTeste(db_, guarda_, pre_, emp_, 15029); }
  // A missing row yields an empty one, so the expectations fail on their values instead of
  // crashing.
  DbRow titulo(const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {id}).value(0);
  }
  // Returns -1 when the query gives no value, which can't be mistaken for a real count of 0.
  qint64 contar(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  // Shared with the hub, so a test can inspect the token the adapter received or change its answer
  // after registration.
  std::shared_ptr<GatewayDeTeste> asaas_ = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  std::shared_ptr<GatewayDeTeste> pagarme_ = std::make_shared<GatewayDeTeste>(CobrancaProvedor::PAGARME);
  std::unique_ptr<CobrancaHubService> hub_;
  QString pre_, emp_, fraseAntes_;
};

TEST_P(CobrancaEngineTest, SettingsAreSealedAndTheDefaultOfAModalityIsOnePerCompany) {
  const auto preparo = preparoDoTeste();  // the repository's own SQL is the subject
  const CobrancaIntegracaoRepository repo(db_);
  const QString outra = pre_ + QStringLiteral("outra");
  const auto asaas = gateway(CobrancaProvedor::ASAAS, emp_);
  gateway(CobrancaProvedor::PAGARME, emp_);
  gateway(CobrancaProvedor::ASAAS, outra);
  repo.setPadraoModalidade(outra, "PIX", CobrancaProvedor::ASAAS);
  repo.setPadraoModalidade(emp_, "PIX", CobrancaProvedor::ASAAS);
  // The second choice for the same company has to clear the first: the flag moves from ASAAS to
  // PAGARME, and the count below is 1, not 2. The other company's flag was set earlier, so it
  // would reveal an update that forgot to filter by company.
  repo.setPadraoModalidade(emp_, "PIX", CobrancaProvedor::PAGARME);
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM cobranca_integracoes WHERE empresa_id = ? AND provedor_padrao_pix = 1", {emp_}), 1);
  EXPECT_EQ(repo.getProvedorPadraoPara(emp_, "PIX")->provedor, CobrancaProvedor::PAGARME);
  EXPECT_TRUE(repo.getByProvedor(outra, CobrancaProvedor::ASAAS)->provedorPadraoPix);

  // Read with plain SQL because the repository returns the key already opened, as the check after
  // the prefix one shows.
  const QString guardado =
      db_->rawQuery(QStringLiteral("SELECT api_key FROM cobranca_integracoes WHERE id = ?"), {asaas.id})
          .value(0)
          .value("api_key")
          .toString();
  EXPECT_TRUE(guardado.startsWith(QLatin1String("enc:v1:")));
  EXPECT_EQ(repo.getByProvedor(emp_, CobrancaProvedor::ASAAS)->apiKey.value_or(""), "chave-secreta-çã");
  QStringList nomes;
  for (const auto& g : repo.getAll(emp_)) nomes << CobrancaNomes::nome(g.provedor);
  EXPECT_EQ(nomes, (QStringList{"ASAAS", "PAGARME"}));
}

TEST_P(CobrancaEngineTest, AChargeReachesTheReceivableWithItsOutboxEntryAndACancellationUndoesOnlyWhenAccepted) {
  gateway(CobrancaProvedor::ASAAS, emp_);
  const ContaReceberModel cr = conta();
  const CobrancaTransacaoModel t = hub_->gerarBoleto(cr, std::nullopt);
  // The adapter got the opened key, not the sealed text held in the table.
  EXPECT_EQ(asaas_->ultimoToken, "chave-secreta-çã");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = ?", {cr.id}), 1);
  DbRow r = titulo(cr.id);
  EXPECT_EQ(r.value("boleto_url").toString(), "https://127.0.0.1/boleto.pdf");
  EXPECT_EQ(r.value("cobranca_status").toString(), "PENDENTE");
  EXPECT_EQ(r.value("provedor_cobranca").toString(), "ASAAS");
  // Fatal on purpose: the next line takes the first entry, which is invalid on an empty list.
  ASSERT_EQ(fila_.entradas.size(), 1);
  EXPECT_EQ(fila_.entradas.first().entityId, cr.id);
  const auto lida = hub_->ultimaCobranca(cr.id);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->valorCentavos, 15029);
  EXPECT_EQ(lida->dataVencimento, cr.dataVencimento);

  // A refusal must leave no trace: the charge stays PENDENTE and the outbox stays at one entry.
  // The same charge is then cancelled with success, adding the second.
  asaas_->aceitaCancelar = false;
  EXPECT_FALSE(hub_->cancelarCobranca(t));
  EXPECT_EQ(hub_->ultimaCobranca(cr.id)->status, CobrancaStatus::PENDENTE);
  EXPECT_EQ(fila_.entradas.size(), 1);
  asaas_->aceitaCancelar = true;
  EXPECT_TRUE(hub_->cancelarCobranca(t));
  EXPECT_EQ(hub_->ultimaCobranca(cr.id)->status, CobrancaStatus::CANCELADO);
  EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "CANCELADO");
  // Only the charge is cancelled; the receivable itself is still open.
  EXPECT_EQ(titulo(cr.id).value("status").toString(), "PENDENTE");
  EXPECT_EQ(fila_.entradas.size(), 2);
}

TEST_P(CobrancaEngineTest, ContractsAndCustomerLinksStayWithTheirCompany) {
  gateway(CobrancaProvedor::PAGARME, emp_);
  const QString cliente = pre_ + QStringLiteral("cli");
  // The customer is inserted directly, with no outbox entry, so the armed guard is suspended for
  // this write.
  guarda_.semVigiar([&] {
    db_->insert("clientes", {{"id", cliente},
                             {"nome", "Padaria Central " + pre_},
                             {"cpf_cnpj", "12ABC34501DE35"},
                             {"criado_em", "2026-12-01T08:00:00.000Z"},
                             {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  });
  CobrancaContratoRecorrenteModel c;
  c.empresaId = emp_;
  c.clienteId = cliente;
  c.titulo = QStringLiteral("Plano Café");
  c.valorCentavos = 9900;
  const auto criado = hub_->criarAssinatura(c, CobrancaProvedor::PAGARME);
  // The lower-case text matches the customer's name "Padaria Central" and not the contract title
  // "Plano Café", so the search must reach the customer and ignore case.
  const auto lista = hub_->listarContratos(emp_, QStringLiteral("padaria central"), QStringLiteral("ATIVO"));
  ASSERT_EQ(lista.size(), 1);
  EXPECT_EQ(lista.first().id, criado.id);
  EXPECT_EQ(lista.first().provedor, CobrancaProvedor::PAGARME);
  EXPECT_TRUE(hub_->listarContratos(pre_ + QStringLiteral("outra"), QString(), QStringLiteral("TODOS")).isEmpty());
  EXPECT_TRUE(hub_->cancelarAssinatura(lista.first()));
  EXPECT_EQ(
      hub_->listarContratos(emp_, QString(), QStringLiteral("CANCELADO")).value(0).motivoCancelamento.value_or(""),
      "Cancelado pelo operador");

  // from here the links repository's own SQL is the subject
  const auto preparo = preparoDoTeste();
  const ClienteGatewayVinculoRepository links(db_);
  links.vincularCliente("SANDBOX", cliente, emp_, "cus_1");
  // Linking the same customer again replaces the remote id: one row remains and holds "cus_2". The
  // environment is part of the lookup, so PRODUCAO finds nothing.
  links.vincularCliente("SANDBOX", cliente, emp_, "cus_2");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM cliente_gateway_vinculos WHERE empresa_id = ?", {emp_}), 1);
  EXPECT_EQ(links.obterRemoteCustomerId("SANDBOX", cliente, emp_).value_or(""), "cus_2");
  EXPECT_FALSE(links.obterRemoteCustomerId("PRODUCAO", cliente, emp_));
}

// The lambda's result becomes the test name suffix, so each name must be unique and use only
// letters, digits or underscores. MariaDB runs through the mysql database type.
INSTANTIATE_TEST_SUITE_P(Motores, CobrancaEngineTest,
                         ::testing::Values(MotorCobranca{"sqlite", DatabaseType::sqlite},
                                           MotorCobranca{"postgresql", DatabaseType::postgresql},
                                           MotorCobranca{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
