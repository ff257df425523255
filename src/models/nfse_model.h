#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/nfse_dps_model.h"

// One authorised service invoice as the national system returned it (table `nfse`), with the
// DPS it was issued from attached when loaded.
struct NfseModel {
  QString id;      // empty: a new UUID v7 (completado)
  QString syncId;  // empty: the id, else a separate UUID v7
  QString empresaId;
  std::optional<QString> filialId;
  QString dpsId;
  QString chaveAcesso;  // 50 characters
  qint64 numeroNfse = 1;
  std::optional<QString> codigoVerificacao;
  QDateTime dataEmissao = QDateTime::currentDateTime();
  QString competencia;
  QString ambiente = QStringLiteral("2");
  QString status = QStringLiteral("AUTORIZADA");  // "AUTORIZADA", "CANCELADA", "SUBSTITUIDA"
  std::optional<QString> linkDanfse;
  std::optional<QString> linkQrcode;
  QString xmlNfse;
  std::optional<QByteArray> danfsePdf;
  std::optional<QString> contaReceberId;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();
  std::optional<NfseDpsModel> dps;  // not stored

  bool isAutorizada() const { return status == QLatin1String("AUTORIZADA"); }
  bool isCancelada() const { return status == QLatin1String("CANCELADA"); }

  NfseModel completado() const;
  // A non-numeric number or a PDF that is not bytes fails with AppException.
  static NfseModel fromMap(const QVariantMap& row, const std::optional<NfseDpsModel>& dps = std::nullopt);
  // The 19 stored columns.
  QVariantMap toMap() const;
};

// One event registered against an NFS-e (the cancellation, "101101"), with the national API's
// reply; table `nfse_eventos`. Written only.
struct NfseEventoModel {
  QString id;  // empty: a new UUID v7 (completado)
  QString nfseId;
  QString tipoEvento = QStringLiteral("101101");
  QString descricaoEvento = QStringLiteral("Cancelamento de NFS-e");
  int sequenciaEvento = 1;
  QDateTime dataEvento = QDateTime::currentDateTime();
  QString codigoMotivo;
  QString justificativa;
  std::optional<QString> chaveSubstituta;
  std::optional<QString> protocolo;
  QString statusEvento = QStringLiteral("PROCESSANDO");  // "PROCESSANDO", "CONCLUIDO", "REJEITADO"
  std::optional<QString> codigoRetorno;
  std::optional<QString> mensagemRetorno;
  std::optional<QString> xmlEnvio;
  std::optional<QString> xmlRetorno;
  QDateTime criadoEm = QDateTime::currentDateTime();

  NfseEventoModel completado() const;
  // The 16 columns.
  QVariantMap toMap() const;
};

// One item of the LC 116 service list (`lista_servicos_lc116`).
struct ListaServicoModel {
  QString id;
  QString subitem;  // e.g. "01.01.01"
  QString descricao;
  double aliquotaMaxima = 5.0;

  // A non-numeric rate or flag fails with AppException.
  static ListaServicoModel fromMap(const QVariantMap& row);
};
