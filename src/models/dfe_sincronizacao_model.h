#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class StatusDfeSync {
  idle,
  sincronizando,
  aguardandoIntervalo,
  erroComunicacao,
  erroProcessamento,
  consumoIndevido
};

namespace DfeSyncTextos {
QString status(StatusDfeSync s);
StatusDfeSync statusDe(const QString& texto);  // absent or unknown: idle
// Digits only, left-padded with "0" to 15.
QString nsu15(const QString& nsu);
QString isoUtc(const QDateTime& t);
std::optional<QDateTime> lerData(const QVariant& v);
}  // namespace DfeSyncTextos

// The NSU cursor and lock of one company and environment (`dfe_sincronizacao_estado`).
struct DfeSincronizacaoEstadoModel {
  QString id;
  QString empresaId;
  QString ambiente = QStringLiteral("HOMOLOGACAO");
  QString ultimoNsu = QStringLiteral("000000000000000");
  QString maiorNsu = QStringLiteral("000000000000000");
  std::optional<QDateTime> ultimaConsultaEm;
  std::optional<QDateTime> ultimaConsultaSucessoEm;
  std::optional<QString> ultimoCstat;
  std::optional<QString> ultimoXmotivo;
  StatusDfeSync status = StatusDfeSync::idle;
  int versao = 1;
  std::optional<QString> lockOwner;
  std::optional<QDateTime> lockAdquiridoEm;
  std::optional<QDateTime> lockExpiraEm;
  QDateTime criadoEm;
  QDateTime atualizadoEm;

  static DfeSincronizacaoEstadoModel criar(const QString& empresaId, const QString& ambiente, const QDateTime& agora);
  bool lockAtivo(const QDateTime& agora) const;
  static DfeSincronizacaoEstadoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

// One run that reached the distribution service (`dfe_sincronizacao`).
struct DfeSincronizacaoModel {
  QString id;
  QString empresaId;
  QString ambiente;
  QDateTime iniciadaEm;
  QDateTime finalizadaEm;
  QString nsuInicial;
  QString nsuFinal;
  QString maxNsu;
  int documentosRecebidos = 0;
  int documentosNovos = 0;    // read and stored; the unreadable ones are counted apart
  int documentosComErro = 0;  // received but unreadable
  QString cstat;
  QString xmotivo;
  QString resultado;  // "SUCESSO", "SEM_NOVOS_DOCUMENTOS" or "FALHA"
  std::optional<QString> tipoErro;
  std::optional<QString> erroTecnico;
  QDateTime criadoEm;

  QVariantMap toMap() const;
};
