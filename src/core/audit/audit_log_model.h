#pragma once

#include "core/audit/audit_details.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// Arguments of an audit record; empty texts and absent values take the record's defaults.
struct AuditLogFields {
  QString id;      // empty: a new UUID v7
  QString evento;  // required
  QString acao;    // empty: "UPDATE"
  QString source;  // empty: "USER"
  std::optional<QString> operationId;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> usuarioPerfil;
  std::optional<QString> autorizadorId;
  std::optional<QString> autorizadorNome;
  std::optional<QString> autorizadorPerfil;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> terminalId;
  std::optional<QString> ipOrigem;
  QString modulo;  // empty: inferred from evento and entidadeTipo
  std::optional<QString> entidadeTipo;
  std::optional<QString> entidadeId;
  std::optional<QString> descricao;
  AuditDetails detalhes;
  std::optional<QString> beforeJson;
  std::optional<QString> afterJson;
  std::optional<QString> motivo;
  std::optional<QString> situacao;
  QString origem;  // empty: "Terminal local"
  int versao = 1;
  // Absent: now. An invalid date marks an unknown moment (a stored text that did not
  // parse); `criadoEmTexto` then keeps that text so a rewrite does not lose it.
  std::optional<QDateTime> criadoEm;
  QString criadoEmTexto;
  std::optional<QString> syncStatus;  // absent: "pending"; an empty text is kept
};

// One row of audit_logs: an immutable record of one business event.
class AuditLogModel {
 public:
  explicit AuditLogModel(AuditLogFields fields);

  // Reads a row by its column names; never fails. An unreadable criado_em gives a
  // record with an unknown date (criadoEmConhecido() false).
  static AuditLogModel fromMap(const QVariantMap& row);
  // The 28 columns. Details are sanitised and written as JSON in their key order;
  // criado_em is UTC ISO-8601.
  QVariantMap toMap() const;
  static QStringList columnNames();

  static QString inferModulo(const QString& evento, const std::optional<QString>& entidadeTipo);
  static QString inferAcaoFromEvento(const QString& evento);

  const QString& id() const { return f_.id; }
  const QString& evento() const { return f_.evento; }
  const QString& acao() const { return f_.acao; }
  const QString& source() const { return f_.source; }
  const std::optional<QString>& operationId() const { return f_.operationId; }
  const std::optional<QString>& usuarioId() const { return f_.usuarioId; }
  const std::optional<QString>& usuarioNome() const { return f_.usuarioNome; }
  const std::optional<QString>& usuarioPerfil() const { return f_.usuarioPerfil; }
  const std::optional<QString>& autorizadorId() const { return f_.autorizadorId; }
  const std::optional<QString>& autorizadorNome() const { return f_.autorizadorNome; }
  const std::optional<QString>& autorizadorPerfil() const { return f_.autorizadorPerfil; }
  const std::optional<QString>& empresaId() const { return f_.empresaId; }
  const std::optional<QString>& filialId() const { return f_.filialId; }
  const std::optional<QString>& terminalId() const { return f_.terminalId; }
  const std::optional<QString>& ipOrigem() const { return f_.ipOrigem; }
  const QString& modulo() const { return f_.modulo; }
  const std::optional<QString>& entidadeTipo() const { return f_.entidadeTipo; }
  const std::optional<QString>& entidadeId() const { return f_.entidadeId; }
  const std::optional<QString>& descricao() const { return f_.descricao; }
  const AuditDetails& detalhes() const { return f_.detalhes; }
  const std::optional<QString>& beforeJson() const { return f_.beforeJson; }
  const std::optional<QString>& afterJson() const { return f_.afterJson; }
  const std::optional<QString>& motivo() const { return f_.motivo; }
  const std::optional<QString>& situacao() const { return f_.situacao; }
  const QString& origem() const { return f_.origem; }
  int versao() const { return f_.versao; }
  // Local time; invalid when the stored moment could not be read.
  QDateTime criadoEm() const { return *f_.criadoEm; }
  bool criadoEmConhecido() const { return f_.criadoEm->isValid(); }
  const QString& syncStatus() const { return *f_.syncStatus; }

  // Display helpers; an unknown moment shows as unknown, never as "now".
  QString dataHoraFormatada() const;  // 05/03/2026 08:04:09
  QString dataFormatada() const;      // 05/03/2026
  QString horaFormatada() const;      // 08:04:09
  std::optional<AuditDetails> beforeMap() const;
  std::optional<AuditDetails> afterMap() const;
  // The same record without its before and after images.
  AuditLogModel semImagens() const;
  quint32 corIcone() const;  // ARGB
  QString detalhesResumo() const;

  static QString capitalizeFirst(const QString& text);

 private:
  AuditLogFields f_;
};
