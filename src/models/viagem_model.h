#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/motorista_model.h"

// A trip's state, stored by its name as written here.
enum class ViagemStatus { rascunho, preparando, pronta, mdfeAutorizado, emTransito, encerrada, cancelada };

QString nomeStatusViagem(ViagemStatus s);
// Any text that is no status name (the column default 'RASCUNHO' among them) is rascunho.
ViagemStatus statusViagemDe(const QString& nome);

// A document carried on a trip (an NF-e by default), row of `viagem_documentos`.
struct ViagemDocumentoModel {
  QString id;  // empty: the repository gives a new one
  QString viagemId;
  QString tipoDocumento = QStringLiteral("NFE");
  std::optional<QString> documentoFiscalId;
  QString chaveAcesso;  // written as its digits
  std::optional<QString> numero;
  std::optional<QString> serie;
  std::optional<qint64> municipioDescarregamentoId;
  QString municipioDescarregamentoNome;
  QString municipioDescarregamentoUf = QStringLiteral("SP");
  std::optional<QString> municipioDescarregamentoIbge;
  qint64 valorCentavos = 0;
  double pesoKg = 0;
  qint64 quantidadeVolumes = 1;
  std::optional<QString> destinatarioNome;

  static ViagemDocumentoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

// One transport operation of the company's own cargo, row of `viagens`.
struct ViagemModel {
  QString id;  // empty: the repository gives a new one
  std::optional<QString> empresaId;
  qint64 numero = 0;  // 0 on a new trip: the repository takes the company's next number
  ViagemStatus status = ViagemStatus::rascunho;
  QString tipoTransporte = QStringLiteral("CARGA_PROPRIA");
  std::optional<QString> transportadorId;
  std::optional<QString> veiculoTracaoId;
  std::optional<QString> composicaoId;
  std::optional<QString> rotaId;
  std::optional<qint64> municipioCarregamentoId;
  QString municipioCarregamentoNome;
  QString municipioCarregamentoUf = QStringLiteral("SP");
  std::optional<QString> municipioCarregamentoIbge;
  std::optional<qint64> municipioDestinoPrincipalId;
  QString municipioDestinoPrincipalNome;
  QString municipioDestinoPrincipalUf = QStringLiteral("SP");
  std::optional<QString> municipioDestinoPrincipalIbge;
  QDateTime dataSaidaPrevista = QDateTime::currentDateTime();
  std::optional<QDateTime> dataSaidaReal;
  std::optional<QDateTime> dataChegadaPrevista;
  std::optional<QDateTime> dataChegadaReal;
  double pesoTotalCargaKg = 0;
  qint64 valorTotalCargaCentavos = 0;
  std::optional<QString> observacao;
  // the CIOT code typed for the trip, kept in `ciot_operacoes`
  std::optional<QString> ciot;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = criadoEm;
  int version = 0;  // as read; 0: a row not read from the table
  QList<MotoristaModel> motoristas;
  QList<ViagemDocumentoModel> documentos;

  static ViagemModel fromMap(const QVariantMap& row, const QList<ViagemDocumentoModel>& documentos = {},
                             const QList<MotoristaModel>& motoristas = {});
  QVariantMap toMap() const;
};
