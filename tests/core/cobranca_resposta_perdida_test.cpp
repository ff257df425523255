// A charge whose answer is lost, through the hub and every gateway adapter this build registers,
// each against a stand-in on 127.0.0.1 that keeps what it made: the reference stored with the
// title's claim is the one the request carried, a lost answer leaves the title in doubt, and the
// next attempt asks the gateway by that reference before anything else is sent, so one charge
// exists and it is recorded, or the title stays in doubt; another customer's charge is never taken.
#include "pagamentos_nuvem_fixture.h"

#include <set>

#include "core/app_exception.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/date_formatter.h"
#include "doubles/gateway_cobranca_memoria.h"
#include "doubles/gateway_cobranca_teste.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/cobranca/cobranca_provedor_interface.h"

namespace {

using Criacao = GatewayCobrancaMemoria::Criacao;

struct Caso {
  CobrancaProvedor provedor;
  CobrancaMetodo metodo;
  std::string nome;
};

class CobrancaRespostaPerdidaTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-cobranca-02"));
    const auto preparo = preparoDoTeste();
    db()->insert("clientes", {{"id", "cli-1"},
                              {"nome", "Padaria Central"},
                              {"cpf_cnpj", "12.ABC.345/01DE-35"},
                              {"email", "financeiro@padaria.com.br"},
                              {"celular", "(91) 98888-7777"},
                              {"cep", "66000000"},
                              {"logradouro", "Travessa Mauriti"},
                              {"numero", "100"},
                              {"bairro", "Marco"},
                              {"cidade_nome", "Belém"},
                              {"estado_sigla", "PA"},
                              {"criado_em", "2026-12-01T08:00:00.000Z"},
                              {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
    hub_ = std::make_unique<CobrancaHubService>(db(), &fila);
    // every adapter the program registers, pointed at the stand-in before anything is sent
    const auto registro = CobrancaHubService::adaptadoresDestaVersao(ctx);
    ASSERT_FALSE(registro.isEmpty());
    for (auto it = registro.cbegin(); it != registro.cend(); ++it) {
      ASSERT_TRUE(GatewayCobrancaMemoria::conhece(it.key()))
          << "no stand-in speaks " << CobrancaNomes::nome(it.key()).toStdString();
      for (const auto& [chave, url] : GatewayCobrancaMemoria::enderecos(it.key(), provedor.baseUrl()))
        configurar(chave, url);
      CobrancaIntegracaoRepository(db()).save(
          CobrancaIntegracaoModel::criar({.empresaId = QStringLiteral("emp-1"),
                                          .provedor = it.key(),
                                          .ativo = true,
                                          .apiKey = QStringLiteral("chave"),
                                          .walletId = QStringLiteral("chave-pix@padaria.com.br")}));
      hub_->registrarAdaptador(it.key(), it.value());
      for (CobrancaMetodo m : {CobrancaMetodo::BOLETO, CobrancaMetodo::PIX, CobrancaMetodo::LINK_PAGAMENTO})
        casos_.push_back({it.key(), m, (CobrancaNomes::nome(it.key()) + ' ' + CobrancaNomes::nome(m)).toStdString()});
    }
  }
  void TearDown() override {
    hub_.reset();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    PagamentosNuvemFixture::TearDown();
  }

  ContaReceberModel conta(const QString& id) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("contas_receber", {{"id", id},
                                      {"descricao", "Mensalidade"},
                                      {"cliente_id", "cli-1"},
                                      {"valor_centavos", 15000},
                                      {"data_emissao", "2026-12-01T12:00:00.000Z"},
                                      {"data_vencimento", "2027-12-20T12:00:00.000Z"},
                                      {"status", "PENDENTE"},
                                      {"criado_em", "2026-12-01T12:00:00.000Z"}});
    }
    ContaReceberModel c;
    c.id = id;
    c.empresaId = QStringLiteral("emp-1");
    c.clienteId = QStringLiteral("cli-1");
    c.descricao = QStringLiteral("Mensalidade");
    c.valorCentavos = 15000;
    c.dataVencimento = QDateTime(QDate(2027, 12, 20), QTime(12, 0), Qt::UTC);
    return c;
  }
  CobrancaTransacaoModel emitir(const ContaReceberModel& c, CobrancaMetodo m, CobrancaProvedor p) {
    switch (m) {
      case CobrancaMetodo::PIX:
        return hub_->gerarPix(c, p);
      case CobrancaMetodo::LINK_PAGAMENTO:
        return hub_->gerarLinkPagamento(c, p);
      default:
        return hub_->gerarBoleto(c, p);
    }
  }
  DbRow titulo(const QString& id) {
    return db()->rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {id}).value(0);
  }
  qint64 cobrancas(const QString& id) {
    return db()
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = ?"), {id})
        .value_or(-1);
  }
  // The attempt after a lost answer: the charge the gateway made recorded, or the title still in
  // doubt with nothing recorded; never a second charge. True when it was recorded.
  bool aposAPerda(const GatewayCobrancaMemoria& gateway, const ContaReceberModel& cr, const Caso& c) {
    const GatewayCobrancaMemoria::Feita feita = gateway.feitas().value(0);
    bool registrada = false;
    try {
      const CobrancaTransacaoModel achada = emitir(cr, c.metodo, c.provedor);
      registrada = true;
      EXPECT_EQ(achada.gatewayPaymentId.value_or(QString()), feita.id);
      EXPECT_EQ(cobrancas(cr.id), 1);
      const DbRow t = titulo(cr.id);
      EXPECT_EQ(t.value("cobranca_id_gateway").toString(), feita.id);
      EXPECT_EQ(t.value("cobranca_status").toString(), "PENDENTE");
      EXPECT_TRUE(t.value("cobranca_referencia").isNull());
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), "COBRANCA_EM_DUVIDA") << e.mensagem().toStdString();
      EXPECT_EQ(cobrancas(cr.id), 0);
      EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "EM_DUVIDA");
    }
    EXPECT_EQ(gateway.feitas().size(), 1);
    return registrada;
  }

  std::unique_ptr<CobrancaHubService> hub_;
  std::vector<Caso> casos_;
  QString fraseAntes_;
};

}  // namespace

TEST_F(CobrancaRespostaPerdidaTest, ALostAnswerLeavesTheTitleInDoubtAndTheNextAttemptFindsTheChargeByItsReference) {
  int n = 0;
  int registradas = 0;
  for (const Caso& c : casos_) {
    for (const Criacao perda : {Criacao::tardia, Criacao::muda}) {
      for (const bool alheia : {false, true}) {
        SCOPED_TRACE(c.nome + (perda == Criacao::tardia ? " tardia" : " muda") + (alheia ? " com alheia" : ""));
        GatewayCobrancaMemoria gateway(provedor, c.provedor);
        const ContaReceberModel cr = conta(QStringLiteral("cr-%1").arg(++n));
        gateway.definirCriacao(perda, 1200);
        try {
          emitir(cr, c.metodo, c.provedor);
          ADD_FAILURE() << "a lost answer was taken as an answer";
        } catch (const AppException& e) {
          EXPECT_TRUE(e.mensagem().contains(QStringLiteral("pode ter sido criad"))) << e.mensagem().toStdString();
        }
        ASSERT_EQ(gateway.feitas().size(), 1);
        EXPECT_EQ(cobrancas(cr.id), 0);
        const DbRow t = titulo(cr.id);
        EXPECT_EQ(t.value("cobranca_status").toString(), "EM_DUVIDA");
        // what the request carried is what the title stored before it was sent
        const QString referencia = t.value("cobranca_referencia").toString();
        ASSERT_FALSE(referencia.isEmpty());
        EXPECT_EQ(gateway.feitas().first().referencia, referencia);

        // the gateway answers again, listing another customer's paid charge that names no reference
        gateway.definirCriacao(Criacao::respondida);
        gateway.listarAlheia(alheia);
        if (!aposAPerda(gateway, cr, c)) continue;
        ++registradas;
        // and the charge recorded stands against a third
        EXPECT_THROW(emitir(cr, c.metodo, c.provedor), AppException);
        EXPECT_EQ(gateway.feitas().size(), 1);
      }
    }
  }
  // the look-ups are there to find: most of what was made is found
  EXPECT_GT(registradas, static_cast<int>(casos_.size()));
}

TEST_F(CobrancaRespostaPerdidaTest, ARefusalReleasesTheTitleAndAClaimLeftByAStoppedTerminalIsAskedAfterItLapses) {
  int n = 0;
  for (const Caso& c : casos_) {
    SCOPED_TRACE(c.nome);
    GatewayCobrancaMemoria gateway(provedor, c.provedor);
    // refused: nothing was made, the title is free and the next attempt creates without asking
    const ContaReceberModel recusada = conta(QStringLiteral("cr-r%1").arg(++n));
    gateway.definirCriacao(Criacao::recusada);
    try {
      emitir(recusada, c.metodo, c.provedor);
      ADD_FAILURE() << "a refusal was taken as a charge";
    } catch (const AppException& e) {
      EXPECT_FALSE(e.mensagem().contains(QStringLiteral("pode ter sido"))) << e.mensagem().toStdString();
    }
    DbRow t = titulo(recusada.id);
    EXPECT_TRUE(t.value("cobranca_status").toString().isEmpty());
    EXPECT_TRUE(t.value("cobranca_referencia").isNull());
    gateway.definirCriacao(Criacao::respondida);
    const int buscas = gateway.buscas();
    emitir(recusada, c.metodo, c.provedor);
    EXPECT_EQ(gateway.buscas(), buscas);
    EXPECT_EQ(gateway.feitas().size(), 1);
    EXPECT_EQ(cobrancas(recusada.id), 1);
  }
  for (const Caso& c : casos_) {
    SCOPED_TRACE(c.nome + " parada");
    GatewayCobrancaMemoria gateway(provedor, c.provedor);
    // a terminal stopped between the gateway's answer and its record: the claim stays as it was
    const ContaReceberModel parada = conta(QStringLiteral("cr-p%1").arg(++n));
    gateway.definirCriacao(Criacao::tardia, 1200);
    EXPECT_THROW(emitir(parada, c.metodo, c.provedor), AppException);
    ASSERT_EQ(gateway.feitas().size(), 1);
    const auto comoParou = [&](int minutos) {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = 'EMITINDO', atualizado_em = ? "
                                     "WHERE id = ?"),
                      {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc().addSecs(-60 * minutos)), parada.id});
    };
    gateway.definirCriacao(Criacao::respondida);
    comoParou(2);
    EXPECT_THROW(emitir(parada, c.metodo, c.provedor), AppException);  // still another terminal's
    EXPECT_EQ(gateway.feitas().size(), 1);
    comoParou(11);
    aposAPerda(gateway, parada, c);
  }
}

TEST_F(CobrancaRespostaPerdidaTest, AGatewayThatCannotBeAskedCreatesNothingAndTheTitleStaysInDoubt) {
  int n = 0;
  for (const Caso& c : casos_) {
    if (c.metodo != CobrancaMetodo::BOLETO) continue;
    SCOPED_TRACE(c.nome);
    GatewayCobrancaMemoria gateway(provedor, c.provedor);
    const ContaReceberModel cr = conta(QStringLiteral("cr-sem-consulta-%1").arg(++n));
    gateway.definirCriacao(Criacao::tardia, 1200);
    EXPECT_THROW(hub_->gerarBoleto(cr, c.provedor), AppException);
    // the look-up itself goes unanswered
    gateway.falharBuscas(true);
    gateway.definirCriacao(Criacao::respondida);
    try {
      hub_->gerarBoleto(cr, c.provedor);
      ADD_FAILURE() << "a charge was made with the first one unknown";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Não foi possível confirmar no"))) << e.mensagem().toStdString();
    }
    EXPECT_EQ(gateway.feitas().size(), 1);
    EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "EM_DUVIDA");
    // a PIX asked for meanwhile finds the boleto the gateway made, instead of a second charge
    gateway.falharBuscas(false);
    try {
      const CobrancaTransacaoModel t = hub_->gerarPix(cr, c.provedor);
      EXPECT_EQ(t.metodo, CobrancaMetodo::BOLETO);
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), "COBRANCA_EM_DUVIDA") << e.mensagem().toStdString();
    }
    EXPECT_EQ(gateway.feitas().size(), 1);
  }
}

// A gateway whose adapter has no look-up by reference: after a lost answer nothing is sent
// again by itself, however often it is asked.
class GatewaySemConsulta : public GatewayDeTeste {
 public:
  GatewaySemConsulta() : GatewayDeTeste(CobrancaProvedor::ASAAS) {}
  std::optional<CobrancaTransacaoModel> buscarPorReferencia(const ClienteModel&, const CobrancaIntegracaoModel&,
                                                            const ContaReceberModel&, CobrancaMetodo,
                                                            const QString&) override {
    chamadas << QStringLiteral("busca");
    throw AppException(QStringLiteral("o provedor não permite consultar cobranças pela referência enviada"),
                       QStringLiteral("SEM_CONSULTA"));
  }
};

TEST_F(CobrancaRespostaPerdidaTest, AnAdapterWithNoLookUpKeepsTheTitleInDoubtAndSendsNothingAgain) {
  auto semConsulta = std::make_shared<GatewaySemConsulta>();
  hub_->registrarAdaptador(CobrancaProvedor::ASAAS, semConsulta);
  const ContaReceberModel cr = conta(QStringLiteral("cr-sem-busca"));
  semConsulta->respostasPorPerder = 1;
  EXPECT_THROW(hub_->gerarBoleto(cr, CobrancaProvedor::ASAAS), AppException);
  for (int i = 0; i < 3; ++i) {
    try {
      hub_->gerarBoleto(cr, CobrancaProvedor::ASAAS);
      ADD_FAILURE() << "a charge was sent again with the first one unknown";
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), "COBRANCA_EM_DUVIDA");
    }
  }
  EXPECT_EQ(semConsulta->chamadas.count(QStringLiteral("boleto")), 1);
  EXPECT_EQ(semConsulta->chamadas.count(QStringLiteral("busca")), 3);
  EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "EM_DUVIDA");
  EXPECT_EQ(cobrancas(cr.id), 0);
}

TEST_F(CobrancaRespostaPerdidaTest, ASubscriptionWhoseAnswerIsLostIsKeptInDoubtAndNeverMadeTwice) {
  std::set<CobrancaProvedor> provedores;
  for (const Caso& c : casos_) provedores.insert(c.provedor);
  int n = 0;
  for (const CobrancaProvedor p : provedores) {
    SCOPED_TRACE(CobrancaNomes::nome(p).toStdString());
    GatewayCobrancaMemoria gateway(provedor, p);
    const QString clienteId = QStringLiteral("cli-a%1").arg(++n);
    {
      const auto preparo = preparoDoTeste();
      db()->insert("clientes", {{"id", clienteId},
                                {"nome", "Academia Norte"},
                                {"cpf_cnpj", "12.ABC.345/01DE-35"},
                                {"email", "academia@norte.com.br"},
                                {"criado_em", "2026-12-01T08:00:00.000Z"},
                                {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
    }
    // as "Nova Assinatura" fills it, each time with a new model
    const auto novo = [&] {
      CobrancaContratoRecorrenteModel c;
      c.empresaId = QStringLiteral("emp-1");
      c.clienteId = clienteId;
      c.titulo = QStringLiteral("Plano mensal");
      c.valorCentavos = 8990;
      c.periodicidade = RecorrenciaPeriodicidade::MENSAL;
      c.metodo = QStringLiteral("BOLETO");
      return c;
    };
    const auto contratos = [&] {
      QList<CobrancaContratoRecorrenteModel> doCliente;
      for (const auto& c : hub_->listarContratos(QStringLiteral("emp-1"), QString(), QStringLiteral("TODOS")))
        if (c.clienteId == clienteId) doCliente << c;
      return doCliente;
    };
    gateway.definirCriacao(Criacao::tardia, 1200);
    const CobrancaContratoRecorrenteModel primeiro = novo();
    try {
      hub_->criarAssinatura(primeiro, p);
      ADD_FAILURE() << "a lost answer was taken as an answer";
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), "ASSINATURA_EM_DUVIDA") << e.mensagem().toStdString();
    }
    ASSERT_EQ(gateway.feitas().size(), 1);
    // the contract was stored before the request, under the id the request carried, and is listed in doubt
    ASSERT_EQ(contratos().size(), 1);
    EXPECT_EQ(contratos().first().status, ContratoRecorrenteStatus::EM_DUVIDA);
    EXPECT_EQ(gateway.feitas().first().referencia, primeiro.id);

    gateway.definirCriacao(Criacao::respondida);
    EXPECT_THROW(hub_->criarAssinatura(novo(), p), AppException);
    EXPECT_EQ(gateway.feitas().size(), 1);
    const auto depois = contratos();
    ASSERT_EQ(depois.size(), 1);
    if (depois.first().status == ContratoRecorrenteStatus::ATIVO) {
      // found by its reference: the one made is the one recorded, and it can be cancelled
      EXPECT_EQ(depois.first().gatewaySubscriptionId.value_or(QString()), gateway.feitas().first().id);
      continue;
    }
    // the gateway cannot be asked: it stays in doubt until a person who read the panel ends it
    EXPECT_EQ(depois.first().status, ContratoRecorrenteStatus::EM_DUVIDA);
    EXPECT_THROW(hub_->criarAssinatura(novo(), p), AppException);
    EXPECT_EQ(gateway.feitas().size(), 1);
    EXPECT_FALSE(hub_->resolverAssinaturaEmDuvida(depois.first(), true));
    const CobrancaContratoRecorrenteModel outro = hub_->criarAssinatura(novo(), p);
    EXPECT_EQ(gateway.feitas().size(), 2);
    EXPECT_EQ(outro.gatewaySubscriptionId.value_or(QString()), gateway.feitas().last().id);
    for (const auto& c : contratos())
      EXPECT_EQ(c.status, c.id == outro.id ? ContratoRecorrenteStatus::ATIVO : ContratoRecorrenteStatus::CANCELADO);
  }
}

TEST_F(CobrancaRespostaPerdidaTest, AClaimLeftByAStoppedTerminalIsAskedAndOneHeldNowhereEndsAsNeverMade) {
  auto gw = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  hub_->registrarAdaptador(CobrancaProvedor::ASAAS, gw);
  // each with its own id, as the screen fills them
  const auto novo = [] {
    CobrancaContratoRecorrenteModel c;
    c.empresaId = QStringLiteral("emp-1");
    c.clienteId = QStringLiteral("cli-1");
    c.titulo = QStringLiteral("Plano mensal");
    c.valorCentavos = 8990;
    return c;
  };
  // held nowhere: asked, the claim left by a stopped terminal ends as never made, and the new one goes
  CobrancaContratoRecorrenteModel parada = novo();
  parada.status = ContratoRecorrenteStatus::EMITINDO;
  parada.atualizadoEm = QDateTime::currentDateTimeUtc().addSecs(-3600);
  {
    const auto preparo = preparoDoTeste();
    CobrancaContratoRecorrenteRepository(db()).save(parada);
  }
  const auto criado = hub_->criarAssinatura(novo(), CobrancaProvedor::ASAAS);
  EXPECT_EQ(gw->chamadas.count(QStringLiteral("busca assinatura")), 1);
  EXPECT_EQ(gw->chamadas.count(QStringLiteral("assinar")), 1);
  const auto lista = hub_->listarContratos(QStringLiteral("emp-1"), QString(), QStringLiteral("TODOS"));
  ASSERT_EQ(lista.size(), 2);
  for (const auto& l : lista)
    EXPECT_EQ(l.status, l.id == criado.id ? ContratoRecorrenteStatus::ATIVO : ContratoRecorrenteStatus::CANCELADO);
  // a claim younger than the lapse is another terminal's: nothing is sent
  CobrancaContratoRecorrenteModel emCurso = novo();
  emCurso.status = ContratoRecorrenteStatus::EMITINDO;
  {
    const auto preparo = preparoDoTeste();
    CobrancaContratoRecorrenteRepository(db()).save(emCurso);
  }
  EXPECT_THROW(hub_->criarAssinatura(novo(), CobrancaProvedor::ASAAS), AppException);
  EXPECT_EQ(gw->chamadas.count(QStringLiteral("assinar")), 1);
}
