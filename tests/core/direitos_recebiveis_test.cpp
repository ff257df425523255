// Receivables, their online charges and the card machines' charges through the services their
// screens call: a logged-in user without the right is refused with the right's name and nothing is
// written; with it the row is there; what a gateway or a machine answers later is recorded
// whoever is logged in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <functional>

#include "audit_db_fixture.h"
#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/security/protecao_segredos.h"
#include "doubles/gateway_cobranca_teste.h"
#include "doubles/outbox_teste.h"
#include "providers/financeiro_provider.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "support/direitos_do_teste.h"
#include "support/qtry_gtest.h"

namespace {

// Filled by the listener below and emptied before each act under test, so that writes made while
// storing a case's data or creating its user are not held against the act.
QStringList foraDeAtoRecebiveis;
void anotarRecebiveis(const QString& tabela, const QString&) { foraDeAtoRecebiveis << tabela; }

// A card machine that approves every charge it is sent and reads its charges as approved.
class MaquinaQueAprova : public PagamentoProvedorInterface {
 public:
  // Builds the answer from the request, so the charge keeps the caller's key, sale, amount and
  // method and the machine's id. Ids run tx-1, tx-2 and so on.
  PagamentoTransacaoModel enviarCobranca(const Cobranca& c, const PagamentoIntegracaoModel& i,
                                         const PagamentoTerminalModel& m) override {
    PagamentoTransacaoModel t;
    t.id = QStringLiteral("tx-%1").arg(++enviadas);
    t.idempotencyKey = c.idempotencyKey;
    t.empresaId = i.empresaId;
    t.saleId = c.saleId;
    t.provider = m.provider;
    t.terminalId = m.id;
    t.amountCents = c.amountCents;
    t.paymentMethodTipo = c.paymentMethodTipo;
    // TEF comes back approved whatever aoEnviar says, but still waiting for its confirmation; the
    // other provider answers with aoEnviar. A test can therefore hold one charge at its machine
    // without touching the other.
    t.status = m.provider == PaymentProviderType::TEF ? PaymentTransactionStatus::APPROVED : aoEnviar;
    if (m.provider == PaymentProviderType::TEF) t.tefStatusConfirmacao = QStringLiteral("PENDENTE_CONFIRMACAO");
    t.criadoEm = QDateTime::currentDateTimeUtc();
    return t;
  }
  // Copies the charge and changes only its status, so the answer still carries the id and key of
  // the charge that was asked about.
  PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel& t) override {
    PagamentoTransacaoModel r = t;
    r.status = PaymentTransactionStatus::APPROVED;
    return r;
  }
  // its charges carry no id of their own: found by the key
  PelaChave buscarPelaChave(const PagamentoIntegracaoModel& i, const PagamentoTransacaoModel& t) override {
    // Goes through consultarStatus so that a search by key and a reading of the status give the
    // same answer.
    return {PelaChave::Achado::uma, consultarStatus(i, t)};
  }
  bool cancelarCobranca(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel&) override { return true; }
  PagamentoTransacaoModel estornarTransacao(std::optional<qint64>, const PagamentoIntegracaoModel&,
                                            const std::optional<QString>&, const PagamentoTransacaoModel& t) override {
    PagamentoTransacaoModel r = t;
    r.status = PaymentTransactionStatus::REFUNDED;
    return r;
  }
  // One instance serves both providers in a test, so its ids do not repeat between them.
  int enviadas = 0;
  // The status given to charges outside TEF at sending; changing it affects only the charges sent
  // afterwards.
  PaymentTransactionStatus aoEnviar = PaymentTransactionStatus::APPROVED;
};

const QString kEmpresaRecebiveis = QStringLiteral("empresa-principal");

class DireitosRecebiveisTest : public AuditDbFixture {
 protected:
  void SetUp() override {
    AuditDbFixture::SetUp();
    // The passphrase in force is kept for TearDown, and the test's own is set before the
    // integration with its API key is saved.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-recebiveis"));
    foraDeAtoRecebiveis.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarRecebiveis);
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    CobrancaIntegracaoRepository(db()).save(CobrancaIntegracaoModel::criar({.empresaId = kEmpresaRecebiveis,
                                                                            .provedor = CobrancaProvedor::ASAAS,
                                                                            .ativo = true,
                                                                            .apiKey = QStringLiteral("k")}));
    cobrancas_ = std::make_unique<CobrancaHubService>(db(), &fila_);
    cobrancas_->registrarAdaptador(CobrancaProvedor::ASAAS, gateway_);
    // Gives each provider an active integration that accepts DEBITO and one online machine.
    // cobrar() depends on both the method and the id, which it rebuilds as "m-" plus the
    // provider's name.
    for (const PaymentProviderType p : {PaymentProviderType::INFINITE_PAY, PaymentProviderType::TEF}) {
      PagamentoIntegracaoModel i(kEmpresaRecebiveis, p);
      i.ativo = true;
      i.formasHabilitadas = {QStringLiteral("DEBITO")};
      PagamentoIntegracaoRepository(db(), &fila_).save(i);
      PagamentoTerminalModel m(kEmpresaRecebiveis, p, QStringLiteral("EXT-") + PaymentProviderTypeTexto::nome(p),
                               QStringLiteral("Balcão"));
      m.id = QStringLiteral("m-") + PaymentProviderTypeTexto::nome(p);
      m.statusConexao = QStringLiteral("ONLINE");
      PagamentoTerminalRepository(db(), &fila_).save(m);
    }
    PagamentoProvedorContexto ctx;
    ctx.database = db();
    ctx.outbox = &fila_;
    // The hub and the follow-up service point to each other. The service is built first because
    // the hub takes its address, and it learns of the hub through usarHub once that exists.
    acompanhamento_ = std::make_unique<PagamentoAcompanhamentoService>();
    PagamentoHubService::Dependencias d;
    d.contexto = ctx;
    d.acompanhamento = acompanhamento_.get();
    // Hands out the address of a fixture member for either provider. The fixture keeps ownership,
    // so the machine has to outlive the hub.
    d.provedor = [this](PaymentProviderType) -> PagamentoProvedorInterface* { return &maquina_; };
    // Stands in for the TEF confirmation and accepts it, which the last case of the second test
    // needs to reach CONFIRMADO.
    d.confirmarTef = [](const PagamentoIntegracaoModel&, const PagamentoTransacaoModel&) { return true; };
    pagamentos_ = std::make_unique<PagamentoHubService>(d);
    acompanhamento_->usarHub(pagamentos_.get());
    financeiro_ = std::make_unique<FinanceiroProvider>(db(), fila_);
  }
  // Order matters here. Follow-up is stopped, the global pool gets up to 5 seconds to go idle, and
  // pending events are delivered while the services still exist. Only then are they destroyed, the
  // hub ahead of the follow-up service whose address it holds.
  void TearDown() override {
    AuditContext::clear();
    acompanhamento_->dispose();
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
    QCoreApplication::processEvents();
    financeiro_.reset();
    pagamentos_.reset();
    acompanhamento_.reset();
    cobrancas_.reset();
    // Listener and passphrase are set through static calls and belong to no fixture, so the
    // earlier values are put back for the tests that follow.
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    AuditDbFixture::TearDown();
  }
  // Each call stores a new user, u1, u2 and so on, holding exactly the given rights. The context
  // is emptied first so that no earlier login is in force while that user is created.
  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db(), usuarioComDireitos(db(), QStringLiteral("u%1").arg(++usuarios_), codigos));
  }
  // A query that yields no value gives -1, which is no possible count: before and after would both
  // be -1, and the check for one more row would compare -1 with 0 and fail.
  qint64 contar(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }

  // A receivable of R$ 100,00 stored as the test's own work.
  ContaReceberModel titulo() {
    ContaReceberModel c;
    c.id = QStringLiteral("cr-%1").arg(++titulos_);
    c.empresaId = kEmpresaRecebiveis;
    c.descricao = QStringLiteral("Mensalidade");
    c.valorCentavos = 10000;
    c.dataEmissao = QDateTime::currentDateTimeUtc();
    c.dataVencimento = c.dataEmissao.addDays(20);
    // Opened only for the insert and closed on return, so it does not cover what the caller does
    // with the receivable. Each call stores a new title, so no case works on one that another has
    // already charged.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ContaReceberRepository(db(), fila_).insert(c);
    return c;
  }
  // stored with nobody logged in, as the test's own work
  CobrancaTransacaoModel cobrancaEmitida() { return cobrancas_->gerarBoleto(titulo(), std::nullopt); }
  // Only builds the model; criarAssinatura is what stores it. In addMonths Qt falls back to the
  // last day of a shorter month, so a start on 31 January gives a due date at the end of February.
  CobrancaContratoRecorrenteModel contrato() {
    CobrancaContratoRecorrenteModel c;
    c.id = QStringLiteral("contrato-%1").arg(++contratos_);
    c.empresaId = kEmpresaRecebiveis;
    c.clienteId = QStringLiteral("cliente-1");
    c.titulo = QStringLiteral("Plano mensal");
    c.valorCentavos = 5000;
    c.dataInicio = QDateTime::currentDateTimeUtc();
    c.proximoVencimento = c.dataInicio.addMonths(1);
    return c;
  }
  // Charges R$ 25,00 (2500 cents) by debit on the machine SetUp stored for the provider. The
  // machine is read back from the database, and its absence raises an error instead of
  // dereferencing an empty optional.
  PagamentoTransacaoModel cobrar(PaymentProviderType p) {
    const auto m =
        PagamentoTerminalRepository(db(), &fila_).getById(QStringLiteral("m-") + PaymentProviderTypeTexto::nome(p));
    if (!m) throw std::runtime_error("maquininha do teste não encontrada");
    return pagamentos_->iniciarCobranca(2500, {}, QStringLiteral("DEBITO"), std::nullopt, *m, kEmpresaRecebiveis);
  }

  QString fraseAntes_;
  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  OutboxDeTeste fila_;
  // Shared with the hub, which receives this same pointer as its adapter for the provider.
  std::shared_ptr<GatewayDeTeste> gateway_ = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  std::unique_ptr<CobrancaHubService> cobrancas_;
  MaquinaQueAprova maquina_;
  std::unique_ptr<PagamentoAcompanhamentoService> acompanhamento_;
  std::unique_ptr<PagamentoHubService> pagamentos_;
  std::unique_ptr<FinanceiroProvider> financeiro_;
  int usuarios_ = 0;
  int titulos_ = 0;
  int contratos_ = 0;
};

// A provider that answers false keeps its refusal as text: the screen shows it.
void seFalhouRecebivel(bool ok, const QString& erro) {
  // Turns a false answer into an exception like those of the other acts, so the loop handles them
  // alike. Any failure gets the refusal code, so it is the check for the right's name in the text
  // that tells a refusal from another error.
  if (!ok) throw AppException(erro, GuardaDeAcesso::kCodigoRecusa);
}

TEST_F(DireitosRecebiveisTest, EachWriterOfReceivablesChargesAndMachinesAsksItsRightOfTheUserLoggedIn) {
  // The work is split in two: prepara stores what the act needs and returns the act, which then
  // runs twice on the same data, once refused and once allowed. The count in efeito must rise by
  // exactly one in the second run.
  const struct Caso {
    const char* nome;
    QString codigo;
    QString nomeDoDireito;
    // what the test stores for the act, with nobody logged in; the act
    std::function<std::function<void()>()> prepara;
    QString efeito;  // a count the act raises
  } casos[] = {
      {"emissão de boleto", QStringLiteral("FINANCIAL_SETTLEMENT"), QStringLiteral("Baixar Título (Receber/Pagar)"),
       [this] {
         const ContaReceberModel c = titulo();
         // The receivable is captured by value because the outer lambda has returned, and its
         // locals are gone, by the time the act runs.
         return [this, c] { cobrancas_->gerarBoleto(c, std::nullopt); };
       },
       QStringLiteral("SELECT COUNT(*) FROM cobranca_transacoes")},
      {"cobrança automática", QStringLiteral("FINANCIAL_SETTLEMENT"), QStringLiteral("Baixar Título (Receber/Pagar)"),
       [this] {
         // This case is measured on the receivable's own row, which has to turn PENDENTE, and not
         // on the table of charges.
         const ContaReceberModel c = titulo();
         return [this, c] { cobrancas_->emitirCobrancaAutomatica(c, QStringLiteral("BOLETO")); };
       },
       QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE cobranca_status = 'PENDENTE'")},
      {"cancelamento da cobrança", QStringLiteral("FINANCIAL_SETTLEMENT"),
       QStringLiteral("Baixar Título (Receber/Pagar)"),
       [this] {
         // The charge already exists before the act, so the count filters by status: a
         // cancellation changes a row without adding one.
         const CobrancaTransacaoModel t = cobrancaEmitida();
         return [this, t] { cobrancas_->cancelarCobranca(t); };
       },
       QStringLiteral("SELECT COUNT(*) FROM cobranca_transacoes WHERE status = 'CANCELADO'")},
      {"contrato recorrente", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("Criar Título Manual"),
       [this] {
         const CobrancaContratoRecorrenteModel c = contrato();
         return [this, c] { cobrancas_->criarAssinatura(c, CobrancaProvedor::ASAAS); };
       },
       QStringLiteral("SELECT COUNT(*) FROM cobranca_contratos_recorrentes")},
      {"cancelamento do contrato", QStringLiteral("FINANCIAL_MANUAL_CANCEL"), QStringLiteral("Cancelar Título Manual"),
       [this] {
         const CobrancaContratoRecorrenteModel c = contrato();
         // The subscription is created during preparation, with nobody logged in, so that only the
         // cancellation is asked of the users. The act passes the same model, whose id identifies
         // the contract.
         cobrancas_->criarAssinatura(c, CobrancaProvedor::ASAAS);
         return [this, c] { cobrancas_->cancelarAssinatura(c); };
       },
       QStringLiteral("SELECT COUNT(*) FROM cobranca_contratos_recorrentes WHERE status = 'CANCELADO'")},
      {"título lançado à mão", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("Criar Título Manual"),
       [this] {
         ContaReceberModel c;
         // The id is fixed during preparation, so both attempts carry the same one. Three
         // receivables have used the counter by then, cr-1 to cr-3, which makes this one
         // cr-form-4.
         c.id = QStringLiteral("cr-form-%1").arg(++titulos_);
         c.descricao = QStringLiteral("Serviço avulso");
         c.valorCentavos = 4500;
         c.dataEmissao = QDateTime::currentDateTimeUtc();
         c.dataVencimento = c.dataEmissao.addDays(10);
         return [this, c] { seFalhouRecebivel(financeiro_->salvarContaReceber(c), financeiro_->erro()); };
       },
       QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE descricao = 'Serviço avulso'")},
      {"cobrança na InfinitePay", QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("Finalizar Venda"),
       [this] { return [this] { cobrar(PaymentProviderType::INFINITE_PAY); }; },
       QStringLiteral("SELECT COUNT(*) FROM payment_transactions WHERE provider = 'INFINITE_PAY'")},
      {"cobrança no TEF", QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("Finalizar Venda"),
       [this] { return [this] { cobrar(PaymentProviderType::TEF); }; },
       QStringLiteral("SELECT COUNT(*) FROM payment_transactions WHERE provider = 'TEF'")},
  };
  for (const Caso& c : casos) {
    // Logs out the user of the previous case, since the preparation below must run with nobody
    // logged in.
    AuditContext::clear();
    const std::function<void()> age = c.prepara();
    // Taken after the preparation, so rows stored there, and those of earlier cases, are already
    // part of the starting number.
    const qint64 antes = contar(c.efeito);
    // A user who is logged in and holds a right, but none of those the table asks for.
    entrarCom({QStringLiteral("FINANCIAL_VIEW")});
    foraDeAtoRecebiveis.clear();
    const std::optional<QString> recusa = recusaDoGuarda(age);
    // Stops the whole test when no refusal came, because the next line reads the text inside the
    // optional.
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(contar(c.efeito), antes) << c.nome;

    // The new user holds the case's right alone, which shows that it is enough by itself. The act
    // is the very one just refused: a count of 0 must have stayed 0 and now become 1.
    entrarCom({c.codigo});
    // Cleared after the login, so the writes that create the user are left out of the check below.
    foraDeAtoRecebiveis.clear();
    EXPECT_NO_THROW(age()) << c.nome;
    EXPECT_EQ(contar(c.efeito), antes + 1) << c.nome;
    EXPECT_TRUE(foraDeAtoRecebiveis.isEmpty()) << c.nome << ": " << foraDeAtoRecebiveis.join(',').toStdString();
  }
}

// A gateway's or a machine's later word is the world's move: recorded while a user who holds no
// right of those tables is logged in, never refused nor left out of an act.
TEST_F(DireitosRecebiveisTest, TheProvidersLaterAnswersAreRecordedWhoeverIsLoggedIn) {
  // Stored before any login, as are the two card charges below, so the user who enters later takes
  // no part in creating them.
  const CobrancaTransacaoModel boleto = cobrancaEmitida();
  // sent with nobody logged in: the TEF approval waits for its confirmation, the other charge is
  // still at its machine
  const PagamentoTransacaoModel tef = cobrar(PaymentProviderType::TEF);
  // Set before the InfinitePay charge so that it is stored as not yet approved; otherwise its case
  // would start at 1 instead of 0.
  maquina_.aoEnviar = PaymentTransactionStatus::PROCESSING;
  const PagamentoTransacaoModel infinite = cobrar(PaymentProviderType::INFINITE_PAY);
  // The two card cases read the charge again by id when they run, so they act on the row as stored
  // and not on the copy returned at sending. Each count is tied to one id, which limits it to 0 or
  // 1.
  const struct Caso {
    const char* nome;
    std::function<void()> age;
    QString efeito;  // 1 once recorded
  } casos[] = {
      {"boleto pago no gateway", [&] { cobrancas_->consultarStatus(boleto); },
       QStringLiteral("SELECT COUNT(*) FROM cobranca_transacoes WHERE status = 'PAGO' AND id = '%1'").arg(boleto.id)},
      {"maquininha lida aprovada",
       [&] { pagamentos_->atualizarStatusTransacao(*pagamentos_->transacoes().getById(infinite.id)); },
       QStringLiteral("SELECT COUNT(*) FROM payment_transactions WHERE status = 'APPROVED' AND id = '%1'")
           .arg(infinite.id)},
      {"TEF confirmado depois da venda",
       [&] { pagamentos_->confirmarTransacao(*pagamentos_->transacoes().getById(tef.id)); },
       QStringLiteral("SELECT COUNT(*) FROM payment_transactions WHERE tef_status_confirmacao = 'CONFIRMADO' AND "
                      "id = '%1'")
           .arg(tef.id)},
  };
  // One login serves all three cases. It comes after the charges were created, and holds a right
  // that none of the acts in the previous test asks for.
  entrarCom({QStringLiteral("FINANCIAL_VIEW")});
  for (const Caso& c : casos) {
    foraDeAtoRecebiveis.clear();
    // The zero beforehand shows that the record comes from the call that follows and not from the
    // preparation.
    EXPECT_EQ(contar(c.efeito), 0) << c.nome;
    EXPECT_NO_THROW(c.age()) << c.nome;
    EXPECT_EQ(contar(c.efeito), 1) << c.nome;
    // Being recorded is not enough: the writes must also have happened inside an act, or the
    // listener would have noted their tables.
    EXPECT_TRUE(foraDeAtoRecebiveis.isEmpty()) << c.nome << ": " << foraDeAtoRecebiveis.join(',').toStdString();
  }
}

}  // namespace
