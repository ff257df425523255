#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "models/cliente_model.h"
#include "models/forma_pagamento_model.h"

// One payment line of the checkout. Amounts in centavos; `valorCentavos` counts towards
// what is due (surcharge included, change excluded).
struct PagamentoItem {
  std::optional<QString> formaPagamentoId;
  QString nome;
  QString tipo;
  qint64 valorCentavos = 0;
  qint64 valorRecebidoCentavos = 0;
  qint64 trocoCentavos = 0;
  QColor cor;
  QString icone;  // glyph name
  bool permiteTroco = false;
  QString tipoTaxa = QStringLiteral("NENHUMA");
  double taxaPercentual = 0;
  qint64 valorTaxaCentavos = 0;
  qint64 acrescimoCentavos = 0;
  qint64 taxaOperadoraCentavos = 0;
  qint64 valorLiquidoCentavos = 0;
  std::optional<QString> operadoraNome;
  std::optional<int> diasRecebimento;
  std::optional<QDateTime> dataPrevistaRecebimento;
  int parcelas = 1;
  std::optional<QString> paymentTransactionId;
  std::optional<QString> provider;
  std::optional<QString> terminalId;
  std::optional<QString> cardBrand;
  std::optional<QString> nsu;
  std::optional<QString> authorizationCode;
  QString tipoIntegracao = QStringLiteral("2");
  std::optional<QString> cnpjCredenciadora;

  // Tied to a payment transaction of the hub: it leaves the sale only after a reversal.
  bool integrado() const { return tipoIntegracao == QStringLiteral("1") && paymentTransactionId.has_value(); }
};

// A release of an on-account amount over the customer's limit, given in this checkout.
struct AutorizacaoFiadoInfo {
  QString clienteId;
  qint64 novoFiadoCentavos = 0;
  QString autorizadoPor;
  QString liberacaoId;  // a supervisor's stored grant; none: the operator released it
};

// The key of one payment method in the checkout.
struct CheckoutShortcutItem {
  QString termo;
  QString rotulo;
  std::optional<int> tecla;  // Qt::Key
};

class CheckoutShortcuts {
 public:
  // One entry per method (by id), no key used twice: own keys first (never F5, F9 or F10,
  // which the checkout keeps), then the name table, then the free keys.
  static QHash<QString, CheckoutShortcutItem> mapearAtalhos(const QList<FormaPagamentoModel>& formasGrid);
  // "F1" to "F12" (any case, blanks trimmed); anything else gives none.
  static std::optional<int> parseKey(const QString& texto);
};

// What the counter hands to the checkout: the cart's figures.
struct CheckoutValoresVenda {
  qint64 subtotalCentavos = 0;   // S
  qint64 descontoCentavos = 0;   // D
  qint64 acrescimoCentavos = 0;  // A
};

// Checkout state and every derived amount, recomputed on each read from the lines.
class CheckoutEstado {
 public:
  static constexpr qint64 kLimiteCentavos = 999'999'999;

  CheckoutValoresVenda venda;
  std::optional<FormaPagamentoModel> formaSelecionada;
  QList<PagamentoItem> pagamentos;
  std::optional<ClienteModel> cliente;
  QString clienteTexto;
  std::optional<ClienteCreditoResumo> resumoCredito;
  std::optional<AutorizacaoFiadoInfo> autorizacaoFiado;

  static QList<FormaPagamentoModel> ordenarFormasParaGrid(const QList<FormaPagamentoModel>& formas);
  // Cash first, else the first of the grid.
  static std::optional<FormaPagamentoModel> formaInicial(const QList<FormaPagamentoModel>& grid);

  qint64 totalVendaCentavos() const;  // max(S + A - D, 0)
  qint64 subtotalBaseVendaCentavos() const;
  qint64 baseCobertaPorPagamentosCentavos() const;
  qint64 baseRestanteCentavos() const;
  qint64 totalPagoCentavos() const;
  qint64 acrescimoTaxasFormasCentavos() const;
  qint64 descontoTaxasFormasCentavos() const;
  qint64 totalAcrescimoFinalCentavos() const;
  qint64 totalDescontoFinalCentavos() const;
  qint64 totalAPagarFinalCentavos() const;
  qint64 restanteCentavos() const;
  qint64 trocoTotalCentavos() const;
  qint64 totalRecebidoCentavos() const;
  qint64 calcularValorSugeridoParaForma(const FormaPagamentoModel& forma) const;

  static bool isClienteValido(const std::optional<ClienteModel>& cliente);
  static bool isFormaCreditoLoja(const std::optional<FormaPagamentoModel>& forma);
  static bool formaExigeCliente(const std::optional<FormaPagamentoModel>& forma);
  static bool isFormaCreditoLojaPorNomeOuTipo(const QString& nome, const QString& tipo);
  // The default consumer: the customer's flag, else the typed text "consumidor final".
  bool clienteEhConsumidorPadrao() const;

  // The line a typed value makes for a method (attribution of the value, surcharge,
  // discount, change and operator fee). `agora` dates the expected receipt.
  PagamentoItem montarPagamento(const FormaPagamentoModel& forma, qint64 digitadoCentavos,
                                const QDateTime& agora) const;
  // Sum of the on-account lines already added.
  qint64 fiadoExistenteCentavos() const;
  // A release is needed: the new on-account total N exceeds the available credit D and no
  // release of this customer covers N.
  bool precisaLiberacaoFiado(qint64 novoFiado, qint64 disponivel) const;
  // Distinct line names: the one name, or "MÚLTIPLO (a + b)".
  QString descricaoPagamento() const;
  // The sale's note: customer, the typed note (unless it repeats "Cliente:") and the release.
  std::optional<QString> observacaoVenda(const QString& notaDigitada,
                                         const std::optional<QString>& notaLiberacao) const;
  std::optional<QString> nomeClienteVenda() const;
};

// Available credit: limit less the open total, not clamped.
qint64 creditoDisponivel(const ClienteCreditoResumo& resumo);
