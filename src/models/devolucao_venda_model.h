#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One returned sale line (`devolucao_itens`).
struct ItemDevolucaoModel {
  QString id = UuidUtil::v7();
  QString devolucaoId;
  std::optional<QString> vendaItemId;
  QString produtoId;
  QString codigoProduto;
  QString descricaoProduto;
  double quantidadeVendida = 0;
  double quantidadeDevolver = 0;
  double quantidadeRecebida = 0;
  qint64 precoUnitarioCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 totalCentavos = 0;
  std::optional<QString> motivo;
  QString destinoEstoque = QStringLiteral("RETORNO_DISPONIVEL");
  std::optional<QString> fotoPath;

  static ItemDevolucaoModel fromMap(const QVariantMap& map);
};

// A sale return (`devolucoes_venda`) with its lines. The returns feature writes them; the
// sale reads carry them.
struct DevolucaoVendaModel {
  QString id = UuidUtil::v7();
  QString vendaId;
  QString numeroVenda;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> autorizadorId;
  std::optional<QString> autorizadorNome;
  QDateTime dataHora = QDateTime::currentDateTime();
  QString motivo;
  QString formaReembolso = QStringLiteral("DINHEIRO");
  qint64 valorTotalCentavos = 0;
  qint64 valorReembolsadoCentavos = 0;
  qint64 valorPendenteCentavos = 0;
  QString statusReembolso = QStringLiteral("CONCLUIDO");
  bool devolverAoCaixa = true;
  std::optional<QString> caixaOrigemId;
  std::optional<QString> caixaId;
  std::optional<QString> contaPagarId;
  std::optional<QString> livroCaixaId;
  std::optional<QDateTime> dataReembolso;
  bool isTotal = false;
  QList<ItemDevolucaoModel> itens;
  // what left a drawer for this return (its drawer movements, read with the list; never stored):
  // a refund paid at the payables or still owed left none
  qint64 saidaDoCaixaCentavos = 0;

  static DevolucaoVendaModel fromMap(const QVariantMap& map, const QList<ItemDevolucaoModel>& itens = {});
  QVariantMap toMap() const;
};
