#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One line of a work order (`ordem_servico_itens`). Totals come from the form, stored as given.
struct OrdemServicoItemModel {
  QString id = UuidUtil::v7();
  std::optional<QString> ordemServicoId;
  QString servicoId;
  QString descricao;
  double quantidade = 1.0;
  qint64 valorUnitarioCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorTotalCentavos = 0;

  // A non-numeric money or quantity column fails with AppException.
  static OrdemServicoItemModel fromMap(const QVariantMap& row);
};

// A work order (`ordens_servico`): the customer who becomes the NFS-e taker, dates, totals in
// centavos, status and the link to the NFS-e that invoiced it, with its lines.
struct OrdemServicoModel {
  static inline const QString kAberta = QStringLiteral("ABERTA");
  static inline const QString kEmAndamento = QStringLiteral("EM_ANDAMENTO");
  static inline const QString kConcluida = QStringLiteral("CONCLUIDA");
  static inline const QString kFaturada = QStringLiteral("FATURADA");
  static inline const QString kCancelada = QStringLiteral("CANCELADA");

  QString id = UuidUtil::v7();
  QString empresaId;
  qint64 numero = 1;
  QString clienteId;
  QString clienteNome;
  std::optional<QString> clienteDocumento;
  QString status = kAberta;
  QDateTime dataAbertura = QDateTime::currentDateTime();
  std::optional<QDateTime> dataPrevisao;
  std::optional<QDateTime> dataConclusao;
  qint64 valorTotalCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorLiquidoCentavos = 0;
  std::optional<QString> observacoes;
  std::optional<QString> nfseId;
  // the version the record was read at (0: not read from the database); a save of an older
  // copy is refused
  int versaoLida = 0;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();
  QList<OrdemServicoItemModel> itens;

  // Invoiced orders are read-only everywhere.
  bool isFaturada() const { return status == kFaturada || (nfseId && !nfseId->isEmpty()); }

  // The link replaced only when one is given; the status always; atualizadoEm now.
  OrdemServicoModel copyWith(const std::optional<QString>& novoNfseId, const QString& novoStatus) const;

  // A non-numeric number or money column fails with AppException; an unreadable date is absent.
  static OrdemServicoModel fromMap(const QVariantMap& row, const QList<OrdemServicoItemModel>& itens = {});
  // The 17 columns of the order (not its lines).
  QVariantMap toMap() const;

  // "Aberta", "Em Andamento"...; an unknown value as stored.
  static QString rotuloStatus(const QString& status);
};
