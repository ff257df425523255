#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Where an electronic payment attempt stands; stored as the value's name.
enum class PaymentTransactionStatus {
  CREATED,
  SENDING,
  WAITING_TERMINAL,
  PROCESSING,
  APPROVED,
  DECLINED,
  CANCELED,
  EXPIRED,
  REFUNDED,
  PARTIALLY_REFUNDED,
  UNKNOWN,
  RECONCILIATION_REQUIRED,
  // a refund taken by the act that asked it, its provider's answer not yet recorded
  REFUNDING,
};

enum class PaymentProviderType { STONE, MERCADO_PAGO, INFINITE_PAY, TEF, MANUAL };

namespace PaymentTransactionStatusTexto {
QString nome(PaymentTransactionStatus s);
// "PaymentTransactionStatus.APPROVED"
QString textoCompleto(PaymentTransactionStatus s);
// APPROVED, DECLINED, CANCELED, EXPIRED and REFUNDED; a partial refund can still be refunded.
bool isFinalizado(PaymentTransactionStatus s);
// Null: CREATED; a text that names no value: UNKNOWN.
PaymentTransactionStatus deTexto(const QVariant& v);
}  // namespace PaymentTransactionStatusTexto

namespace PaymentProviderTypeTexto {
QString nome(PaymentProviderType p);
QString textoCompleto(PaymentProviderType p);
// The name the operator's messages use ("Stone / Ton", "Mercado Pago", ...).
QString nomeExibicao(PaymentProviderType p);
PaymentProviderType deTexto(const QVariant& v);
// Every provider the program knows, in declaration order.
QList<PaymentProviderType> todos();
}  // namespace PaymentProviderTypeTexto

// The open account a charge pays while no sale is being made yet: a table's or a comanda's.
// A table keeps its number from one party to the next, so the account is also the orders it
// held when charged: it lasts while one of them is still open. An order stays open while a
// charge made on it stands (its dishes all cancelled, the party still seated), so the account
// lasts as long as the party does.
struct ContaDaCobranca {
  static inline const QString kMesa = QStringLiteral("MESA");
  static inline const QString kComanda = QStringLiteral("COMANDA");
  QString tipo;  // kMesa or kComanda
  QString id;    // the table's or the comanda's
  QStringList pedidos;
  // what the account owes in all, as the closing that charges it worked it out; not stored
  std::optional<qint64> devidoCentavos;

  bool operator==(const ContaDaCobranca& o) const { return tipo == o.tipo && id == o.id && pedidos == o.pedidos; }
};

// One electronic payment attempt (`payment_transactions`): card machine, TEF or PIX. The
// payment integrations own the writes; the sale reads and links them.
struct PagamentoTransacaoModel {
  QString id;
  QString idempotencyKey;
  QString empresaId;
  std::optional<QString> saleId;
  std::optional<QString> salePaymentId;
  // the table's or comanda's account the charge pays (none for a sale's own charge)
  std::optional<ContaDaCobranca> conta;
  PaymentProviderType provider = PaymentProviderType::MANUAL;
  std::optional<QString> terminalId;
  std::optional<QString> providerOrderId;
  std::optional<QString> providerPaymentId;
  std::optional<QString> providerTransactionId;
  std::optional<QString> externalReference;
  qint64 amountCents = 0;
  QString paymentMethodTipo = QStringLiteral("DEBITO");
  int installments = 1;
  PaymentTransactionStatus status = PaymentTransactionStatus::CREATED;
  std::optional<QString> authorizationCode;
  std::optional<QString> nsu;
  std::optional<QString> cardBrand;
  std::optional<QString> cardLastFour;
  std::optional<QString> cnpjCredenciadora;
  std::optional<QString> beneficiaryDocument;
  std::optional<QString> errorMessage;
  std::optional<QString> rawResponseJson;
  std::optional<QString> tefSolucao;
  std::optional<QString> tefStatusConfirmacao;
  std::optional<QString> viaCliente;
  std::optional<QString> viaEstabelecimento;
  std::optional<QString> qrCode;
  std::optional<QString> qrCodeBase64;
  std::optional<QString> expiracao;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;
  // the refund's claim: the terminal and process that took the charge for it, and when; kept
  // after a claim lapsed, so the refund is known to be in doubt
  std::optional<QString> estornoTomadoPor;
  std::optional<QDateTime> estornoTomadoEm;

  bool isPix() const { return paymentMethodTipo.toUpper().contains(QStringLiteral("PIX")); }
  bool isPendenteConfirmacaoTef() const { return tefStatusConfirmacao == QStringLiteral("PENDENTE_CONFIRMACAO"); }
  bool isFinalizado() const { return PaymentTransactionStatusTexto::isFinalizado(status); }
  // a refund was asked and its answer never came back to the one who asked it
  bool isEstornoEmDuvida() const {
    return estornoTomadoEm.has_value() &&
           (status == PaymentTransactionStatus::RECONCILIATION_REQUIRED || status == PaymentTransactionStatus::UNKNOWN);
  }

  // The fields a provider's answer may change; an absent one keeps the current value, so
  // nothing is cleared by copying.
  struct Alteracoes {
    std::optional<qint64> amountCents;
    std::optional<PaymentTransactionStatus> status;
    std::optional<QString> providerOrderId;
    std::optional<QString> providerPaymentId;
    std::optional<QString> providerTransactionId;
    std::optional<QString> authorizationCode;
    std::optional<QString> nsu;
    std::optional<QString> cardBrand;
    std::optional<QString> cardLastFour;
    std::optional<QString> cnpjCredenciadora;
    std::optional<QString> errorMessage;
    std::optional<QString> rawResponseJson;
    std::optional<QString> tefStatusConfirmacao;
    std::optional<QString> qrCode;
    std::optional<QString> qrCodeBase64;
    std::optional<QString> expiracao;
    std::optional<QDateTime> atualizadoEm;  // absent: now
  };
  PagamentoTransacaoModel copyWith(const Alteracoes& a) const;

  static PagamentoTransacaoModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
};
