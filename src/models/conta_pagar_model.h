#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "models/titulo_financeiro_model.h"

// One payable title (table contas_pagar): the shared title with its supplier and payment. The
// open balance and the status words are derived from the amounts; settlements keep the paid,
// discount and interest sums.
struct ContaPagarModel : TituloFinanceiroModel {
  std::optional<QString> fornecedorId;
  std::optional<QString> fornecedorNome;
  std::optional<QDateTime> dataPagamento;
  std::optional<qint64> valorPagoCentavos;
  // joined by the listing, for display only
  std::optional<LocalContaModel> localConta;

  // Throws AppException on a row whose dates or amounts cannot be read.
  static ContaPagarModel fromMap(const QVariantMap& row, std::optional<PlanoContaModel> planoConta = std::nullopt,
                                 std::optional<LocalContaModel> localConta = std::nullopt);
  QVariantMap toMap() const;
  ContaPagarModel copyWith(std::optional<QDateTime> novoVencimento, std::optional<qint64> novoValor) const;

  qint64 saldoCentavos() const { return TituloRegras::saldoCentavos(valores()); }
  bool isPago() const { return TituloRegras::isQuitado(valores()); }
  bool isParcial() const { return TituloRegras::isParcial(valores()); }
  bool isCancelado() const { return TituloRegras::isCancelado(valores()); }
  bool isVencido() const { return TituloRegras::isVencido(valores()); }
  int diasAteVencimento() const { return TituloRegras::diasAteVencimento(valores()); }
  bool isOrigemExterna() const { return TituloRegras::isOrigemExterna(origemId, origemTipo); }
  QString statusDisplay() const { return TituloRegras::statusDisplay(valores(), QStringLiteral("Pago")); }
  qint64 pagoAMaiorCentavos() const { return TituloRegras::pagoAMaiorCentavos(valores()); }
  TituloRegras::Valores valores() const;
};
