#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "models/titulo_regras.h"

// One payable title (table contas_pagar). The open balance and the status words are derived
// from the amounts; settlements keep the paid, discount and interest sums.
struct ContaPagarModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> origemTipo;
  std::optional<QString> origemId;
  QString descricao;
  std::optional<QString> fornecedorId;
  std::optional<QString> fornecedorNome;
  std::optional<QString> documentoNumero;
  std::optional<QString> planoContaId;
  std::optional<QString> localContaId;
  qint64 valorCentavos = 0;
  QDateTime dataEmissao;
  std::optional<QDateTime> dataCompetencia;
  QDateTime dataVencimento;
  std::optional<QDateTime> dataPagamento;
  std::optional<qint64> valorPagoCentavos;
  qint64 descontoCentavos = 0;
  qint64 jurosMultaCentavos = 0;
  QString status = QStringLiteral("PENDENTE");
  std::optional<QString> formaPagamentoNome;
  std::optional<QString> observacao;
  std::optional<QString> motivoCancelamento;
  int version = 1;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;
  // joined by the listing, for display only
  std::optional<PlanoContaModel> planoConta;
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
  TituloRegras::Valores valores() const;
};
