#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/plano_conta_model.h"
#include "models/titulo_regras.h"

// One receivable title (table contas_receber), written also by sales in the same layout.
struct ContaReceberModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> origemTipo;
  std::optional<QString> origemId;
  QString descricao;
  std::optional<QString> clienteId;
  std::optional<QString> clienteNome;
  std::optional<QString> vendaId;
  std::optional<QString> documentoNumero;
  std::optional<QString> planoContaId;
  std::optional<QString> localContaId;
  qint64 valorCentavos = 0;
  QDateTime dataEmissao;
  std::optional<QDateTime> dataCompetencia;
  QDateTime dataVencimento;
  std::optional<QDateTime> dataRecebimento;
  std::optional<qint64> valorRecebidoCentavos;
  qint64 descontoCentavos = 0;
  qint64 jurosMultaCentavos = 0;
  QString status = QStringLiteral("PENDENTE");
  std::optional<QString> formaPagamentoNome;
  qint64 taxaOperadoraCentavos = 0;
  std::optional<qint64> valorLiquidoCentavos;
  std::optional<QString> operadoraNome;
  std::optional<QString> observacao;
  std::optional<QString> motivoCancelamento;
  std::optional<QString> cobrancaIdGateway;
  std::optional<QString> provedorCobranca;
  std::optional<QString> boletoUrl;
  std::optional<QString> boletoLinhaDigitavel;
  std::optional<QString> pixQrcode;
  std::optional<QString> linkPagamento;
  std::optional<QString> cobrancaStatus;
  int version = 1;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;
  std::optional<PlanoContaModel> planoConta;

  static ContaReceberModel fromMap(const QVariantMap& row, std::optional<PlanoContaModel> planoConta = std::nullopt);
  QVariantMap toMap() const;

  qint64 saldoCentavos() const { return TituloRegras::saldoCentavos(valores()); }
  bool isRecebido() const { return TituloRegras::isQuitado(valores()); }
  bool isParcial() const { return TituloRegras::isParcial(valores()); }
  bool isCancelado() const { return TituloRegras::isCancelado(valores()); }
  bool isVencido() const { return TituloRegras::isVencido(valores()); }
  int diasAteVencimento() const { return TituloRegras::diasAteVencimento(valores()); }
  bool isOrigemExterna() const {
    return TituloRegras::preenchido(vendaId) || TituloRegras::isOrigemExterna(origemId, origemTipo);
  }
  QString statusDisplay() const { return TituloRegras::statusDisplay(valores(), QStringLiteral("Recebido")); }
  TituloRegras::Valores valores() const;
};
