#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/titulo_financeiro_model.h"

// One receivable title (table contas_receber), written also by sales in the same layout: the
// shared title with its customer, sale, card fee and online charge.
struct ContaReceberModel : TituloFinanceiroModel {
  std::optional<QString> clienteId;
  std::optional<QString> clienteNome;
  std::optional<QString> vendaId;
  std::optional<QDateTime> dataRecebimento;
  std::optional<qint64> valorRecebidoCentavos;
  qint64 taxaOperadoraCentavos = 0;
  std::optional<qint64> valorLiquidoCentavos;
  std::optional<QString> operadoraNome;
  std::optional<QString> cobrancaIdGateway;
  std::optional<QString> provedorCobranca;
  std::optional<QString> boletoUrl;
  std::optional<QString> boletoLinhaDigitavel;
  std::optional<QString> pixQrcode;
  std::optional<QString> linkPagamento;
  std::optional<QString> cobrancaStatus;
  // A charge the gateway was paid on after the title was settled already: the customer paid twice.
  // Read from the title's charges by the list, never written with the title.
  // Or one paid for a cancelled title, or beyond its balance (`comTituloBaixado` false, `aviso` says
  // how much and what goes back).
  struct PagaEmDobro {
    QString provedor;
    qint64 valorCentavos = 0;
    QString cobrancaId;
    bool comTituloBaixado = true;
    QString aviso;
  };
  std::optional<PagaEmDobro> cobrancaPagaEmDobro;
  // The title's latest charge, paid for less than it asked: what it received, what it asked, and
  // whether that part is settled already (the charge ended, the rest owed as any open balance).
  // Read from the title's charges by the list, never written with the title.
  struct PagaAMenor {
    QString provedor;
    QString cobrancaId;
    qint64 recebidoCentavos = 0;
    qint64 valorCentavos = 0;
    bool baixada = false;
    QString aviso;
  };
  std::optional<PagaAMenor> cobrancaPagaAMenor;
  // Why a title whose document was cancelled is still open: the charge of it that can still be
  // paid, as the refusal names it. Read by the list, never written with the title.
  std::optional<QString> cobrancaDeDocumentoCancelado;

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
  qint64 pagoAMaiorCentavos() const { return TituloRegras::pagoAMaiorCentavos(valores()); }
  TituloRegras::Valores valores() const;
};
