#pragma once

#include <QStringList>

#include "services/cobranca/cobranca_provedor_interface.h"

// An adapter that answers as scripted and records each call it receives.
class GatewayDeTeste : public CobrancaProvedorInterface {
 public:
  explicit GatewayDeTeste(CobrancaProvedor p) : provedor(p) {}
  CobrancaProvedor provedor;
  QStringList chamadas;
  QString ultimoToken;
  QString ultimoDocumento;
  QString ultimoClienteId;
  bool aceitaCancelar = true;
  bool comPdf = true;
  CobrancaStatus statusConsulta = CobrancaStatus::PAGO;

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
  CobrancaTransacaoModel gerarBoleto(const ClienteModel& cli, const CobrancaIntegracaoModel& c,
                                     const ContaReceberModel& conta) override {
    chamadas << QStringLiteral("boleto");
    return nova(cli, c, conta, CobrancaMetodo::BOLETO);
  }
  CobrancaTransacaoModel gerarPix(const ClienteModel& cli, const CobrancaIntegracaoModel& c,
                                  const ContaReceberModel& conta, std::chrono::seconds exp) override {
    chamadas << QStringLiteral("pix:%1").arg(exp.count());
    return nova(cli, c, conta, CobrancaMetodo::PIX);
  }
  CobrancaTransacaoModel gerarLinkPagamento(const ClienteModel& cli, const CobrancaIntegracaoModel& c,
                                            const ContaReceberModel& conta) override {
    chamadas << QStringLiteral("link");
    return nova(cli, c, conta, CobrancaMetodo::LINK_PAGAMENTO);
  }
  CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel&, const CobrancaTransacaoModel& t) override {
    chamadas << QStringLiteral("consulta");
    return t.copyWith(statusConsulta, {.valorPagoCentavos = t.valorCentavos});
  }
  bool cancelarCobranca(const CobrancaIntegracaoModel&, const CobrancaTransacaoModel&) override {
    chamadas << QStringLiteral("cancelar");
    return aceitaCancelar;
  }
  CobrancaContratoRecorrenteModel criarAssinaturaRecorrente(const ClienteModel&, const CobrancaIntegracaoModel&,
                                                            const CobrancaContratoRecorrenteModel& c) override {
    chamadas << QStringLiteral("assinar");
    return c.copyWith({.gatewaySubscriptionId = QStringLiteral("sub_1"), .status = ContratoRecorrenteStatus::ATIVO});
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
