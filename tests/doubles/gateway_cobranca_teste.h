/*
 * Scripts a payment provider in memory, with no network, so that code driving
 * CobrancaProvedorInterface can be checked for which calls it makes and in what order. Charge
 * creations append to `chamadas`, build the transaction in `nova` and pass it through `criada`,
 * which stores it and may then throw in place of answering. Look-ups read the maps that creations
 * filled, so a caller that lost an answer can recover the charge by its reference. The public
 * fields are both the script, set before a call, and the record, read after it.
 */
#pragma once

#include <QMap>
#include <QStringList>

#include "core/app_exception.h"
#include "services/cobranca/cobranca_provedor_interface.h"

// An adapter that answers as scripted and records each call it receives. It holds what it made by
// the reference the request carried and answers look-ups by it, as the gateways do; an answer it
// is told to lose is made and then lost (a time-out at the caller).
class GatewayDeTeste : public CobrancaProvedorInterface {
 public:
  explicit GatewayDeTeste(CobrancaProvedor p) : provedor(p) {}
  CobrancaProvedor provedor;
  QStringList chamadas;
  // Refreshed by `nova`, thus by charge creations alone; look-ups, cancellations and subscriptions
  // leave the three `ultimo` fields as they were.
  QString ultimoToken;
  QString ultimoDocumento;
  QString ultimoClienteId;
  // Answer of both cancel methods. Neither removes anything from the maps, so a cancelled charge
  // or subscription is still found by a look-up.
  bool aceitaCancelar = true;
  bool comPdf = true;
  CobrancaStatus statusConsulta = CobrancaStatus::PAGO;
  // Counts down by one per charge creation: with 1, the first creation throws and a retry returns
  // normally. Subscriptions ignore it.
  int respostasPorPerder = 0;
  // Makes both look-ups throw REDE, which a caller must tell apart from nullopt, the answer for a
  // charge that isn't held.
  bool buscaFalha = false;
  QStringList referencias;                                     // what each creation carried
  QMap<QString, CobrancaTransacaoModel> porReferencia;         // what the gateway holds
  QMap<QString, CobrancaContratoRecorrenteModel> assinaturas;  // by the contract's id

  CobrancaTransacaoModel nova(const ClienteModel& cli, const CobrancaIntegracaoModel& c, const ContaReceberModel& conta,
                              CobrancaMetodo m) {
    ultimoToken = c.accessToken();
    ultimoDocumento = cli.cpfCnpj.value_or(QString());
    ultimoClienteId = cli.id;
    CobrancaTransacaoModel t;
    t.empresaId = c.empresaId;
    t.contaReceberId = conta.id;
    t.clienteId = cli.id;
    t.provedor = provedor;
    t.metodo = m;
    // The number is the length of `chamadas`, so the caller must append its entry first. Other
    // calls count too: boleto, busca, boleto yields pay_1 and then pay_3.
    t.gatewayPaymentId = QStringLiteral("pay_%1").arg(chamadas.size());
    t.valorCentavos = conta.valorCentavos;
    t.dataVencimento = conta.dataVencimento;
    t.rawResponseJson = QStringLiteral("{\"id\":\"pay\"}");
    t.boletoUrl = QStringLiteral("https://127.0.0.1/boleto");
    if (comPdf) t.boletoPdfUrl = QStringLiteral("https://127.0.0.1/boleto.pdf");
    t.boletoLinhaDigitavel = QStringLiteral("34191.79001 01043.510047");
    t.pixQrcode = QStringLiteral("qr-imagem");
    t.pixCopiaCola = QStringLiteral("00020126580014br.gov.bcb.pix");
    t.linkPagamentoUrl = QStringLiteral("https://127.0.0.1/link");
    return t;
  }
  // Last step of the three charge creations. Its argument is built by `nova` first, so the
  // `ultimo` fields are set even when this throws.
  CobrancaTransacaoModel criada(const CobrancaTransacaoModel& t, const QString& referencia) {
    referencias << referencia;
    // Stored before the possible throw, so a lost charge can still be found. An empty reference is
    // logged in `referencias` but not held, and a repeated one replaces the earlier charge.
    if (!referencia.isEmpty()) porReferencia.insert(referencia, t);
    if (respostasPorPerder > 0) {
      --respostasPorPerder;
      throw AppException(QStringLiteral("Tempo limite esgotado na comunicação com o provedor."),
                         QStringLiteral("TIMEOUT"));
    }
    return t;
  }
  CobrancaTransacaoModel gerarBoleto(const ClienteModel& cli, const CobrancaIntegracaoModel& c,
                                     const ContaReceberModel& conta, const QString& referencia) override {
    chamadas << QStringLiteral("boleto");
    return criada(nova(cli, c, conta, CobrancaMetodo::BOLETO), referencia);
  }
  CobrancaTransacaoModel gerarPix(const ClienteModel& cli, const CobrancaIntegracaoModel& c,
                                  const ContaReceberModel& conta, std::chrono::seconds exp,
                                  const QString& referencia) override {
    // The expiry is part of the entry, so a test can check it: one hour is recorded as "pix:3600".
    chamadas << QStringLiteral("pix:%1").arg(exp.count());
    return criada(nova(cli, c, conta, CobrancaMetodo::PIX), referencia);
  }
  CobrancaTransacaoModel gerarLinkPagamento(const ClienteModel& cli, const CobrancaIntegracaoModel& c,
                                            const ContaReceberModel& conta, const QString& referencia) override {
    chamadas << QStringLiteral("link");
    return criada(nova(cli, c, conta, CobrancaMetodo::LINK_PAGAMENTO), referencia);
  }
  std::optional<CobrancaTransacaoModel> buscarPorReferencia(const ClienteModel&, const CobrancaIntegracaoModel&,
                                                            const ContaReceberModel&, CobrancaMetodo,
                                                            const QString& referencia) override {
    // Recorded before the failure check, so a look-up that throws still shows in `chamadas`.
    chamadas << QStringLiteral("busca");
    if (buscaFalha) throw AppException(QStringLiteral("Falha de comunicação com o provedor."), QStringLiteral("REDE"));
    const auto it = porReferencia.constFind(referencia);
    if (it == porReferencia.constEnd()) return std::nullopt;
    return *it;
  }
  CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel&, const CobrancaTransacaoModel& t) override {
    chamadas << QStringLiteral("consulta");
    // Works from the transaction passed in, not from `porReferencia`, so a charge this double
    // never made can be consulted. The paid amount is the full value whichever status is scripted.
    return t.copyWith(statusConsulta, {.valorPagoCentavos = t.valorCentavos});
  }
  bool cancelarCobranca(const CobrancaIntegracaoModel&, const CobrancaTransacaoModel&) override {
    chamadas << QStringLiteral("cancelar");
    return aceitaCancelar;
  }
  CobrancaContratoRecorrenteModel criarAssinaturaRecorrente(const ClienteModel&, const CobrancaIntegracaoModel&,
                                                            const CobrancaContratoRecorrenteModel& c) override {
    chamadas << QStringLiteral("assinar");
    // Each contract gets the same "sub_1"; they are told apart by the contract's id, the key of
    // `assinaturas`. Creating again for one contract replaces its entry.
    const auto feita =
        c.copyWith({.gatewaySubscriptionId = QStringLiteral("sub_1"), .status = ContratoRecorrenteStatus::ATIVO});
    assinaturas.insert(c.id, feita);
    return feita;
  }
  std::optional<CobrancaContratoRecorrenteModel> buscarAssinaturaPorReferencia(
      const ClienteModel&, const CobrancaIntegracaoModel&, const CobrancaContratoRecorrenteModel& c) override {
    chamadas << QStringLiteral("busca assinatura");
    if (buscaFalha) throw AppException(QStringLiteral("Falha de comunicação com o provedor."), QStringLiteral("REDE"));
    const auto it = assinaturas.constFind(c.id);
    if (it == assinaturas.constEnd()) return std::nullopt;
    return *it;
  }
  bool cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel&, const CobrancaContratoRecorrenteModel&) override {
    chamadas << QStringLiteral("desassinar");
    return aceitaCancelar;
  }
  bool testarConexao(const CobrancaIntegracaoModel&) override {
    chamadas << QStringLiteral("testar");
    return true;
  }
};
