#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The records of online billing (charges of receivables and recurring billing contracts)
// that the finance screens read; the gateways fill them.
enum class CobrancaProvedor { ASAAS, MERCADO_PAGO, EFI_BANK, PAGARME, OUTROS };
enum class CobrancaMetodo { BOLETO, PIX, CARTAO_CREDITO, LINK_PAGAMENTO, CARNE };
enum class CobrancaStatus { PENDENTE, PAGO, VENCIDO, CANCELADO, ESTORNADO, FALHA };
enum class RecorrenciaPeriodicidade { SEMANAL, QUINZENAL, MENSAL, BIMESTRAL, TRIMESTRAL, SEMESTRAL, ANUAL };
enum class ContratoRecorrenteStatus { ATIVO, SUSPENSO, CANCELADO, CONCLUIDO };

namespace CobrancaNomes {
QString nome(CobrancaProvedor v);
QString nome(CobrancaMetodo v);
QString nome(CobrancaStatus v);
QString nome(RecorrenciaPeriodicidade v);
QString nome(ContratoRecorrenteStatus v);
// By containment in the upper-cased text; MENSAL / ATIVO otherwise.
RecorrenciaPeriodicidade periodicidadeDe(const QString& texto);
ContratoRecorrenteStatus statusContratoDe(const QString& texto);
const QList<RecorrenciaPeriodicidade>& periodicidades();
}  // namespace CobrancaNomes

// One online charge of a receivable.
struct CobrancaTransacaoModel {
  QString id;
  QString contaReceberId;
  CobrancaProvedor provedor = CobrancaProvedor::OUTROS;
  CobrancaMetodo metodo = CobrancaMetodo::BOLETO;
  CobrancaStatus status = CobrancaStatus::PENDENTE;
  std::optional<QString> gatewayPaymentId;
  std::optional<QString> boletoPdfUrl;
  std::optional<QString> boletoUrl;
  std::optional<QString> boletoLinhaDigitavel;
  std::optional<QString> pixCopiaCola;
  std::optional<QString> pixQrcode;
  std::optional<QString> linkPagamentoUrl;
  QDateTime criadoEm = QDateTime::currentDateTime();
};

// One recurring billing contract with a customer.
struct CobrancaContratoRecorrenteModel {
  QString id;  // a new version 7 id
  QString empresaId;
  QString clienteId;
  std::optional<QString> clienteNome;  // joined by the listing
  QString titulo;
  std::optional<QString> descricao;
  CobrancaProvedor gateway = CobrancaProvedor::ASAAS;
  QString metodoCobranca = QStringLiteral("BOLETO");
  RecorrenciaPeriodicidade periodicidade = RecorrenciaPeriodicidade::MENSAL;
  qint64 valorCentavos = 0;
  QDateTime dataInicio = QDateTime::currentDateTime();
  std::optional<QDateTime> dataFim;
  QDateTime proximoVencimento = QDateTime::currentDateTime();
  int diaVencimento = 10;
  ContratoRecorrenteStatus status = ContratoRecorrenteStatus::ATIVO;
  std::optional<QString> gatewaySubscriptionId;
  int tentativasFalhas = 0;
  std::optional<QString> motivoCancelamento;
  int version = 1;
  QDateTime criadoEm = QDateTime::currentDateTime();

  CobrancaContratoRecorrenteModel();
};
