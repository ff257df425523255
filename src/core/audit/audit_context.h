#pragma once

#include "core/audit/audit_action.h"

#include <QString>

#include <optional>

// Who is working now. One current context for the whole process,
// replaced as a whole at login, at a direct operator choice and at logout; every
// replacement draws a new operation id, which groups the events of one login.
class AuditContext {
 public:
  AuditContext(AuditSource source, QString usuarioNome, std::optional<QString> empresaId = {},
               std::optional<QString> filialId = {}, std::optional<QString> usuarioId = {},
               std::optional<QString> operationId = {});

  const std::optional<QString>& empresaId() const { return empresaId_; }
  const std::optional<QString>& filialId() const { return filialId_; }
  const std::optional<QString>& usuarioId() const { return usuarioId_; }
  const QString& usuarioNome() const { return usuarioNome_; }
  AuditSource source() const { return source_; }
  const QString& operationId() const { return operationId_; }

  // The current context; on first use the system context ("Sistema", no user).
  static AuditContext current();
  // A user context; an absent company or store keeps the one of the context it replaces.
  static void setUsuario(const std::optional<QString>& empresaId, const std::optional<QString>& filialId,
                         const QString& usuarioId, const QString& usuarioNome);
  // Back to a fresh system context (logout).
  static void clear();
  // Whether the current context names a user; cheap enough to ask on every write.
  static bool haUsuarioLogado();

  // The company this computer works for, kept after logout: audit rows written with
  // nobody logged in carry it. Each login sets it to the session's company; a company
  // change clears it. The context itself (and so the rows it stamps) is left as it is.
  static void setEmpresaDaInstalacao(const std::optional<QString>& empresaId);
  static std::optional<QString> empresaDaInstalacao();
  // The shop's company row renamed under a running session: the context's company and this
  // computer's, where they name `antigo`, name `novo`; the operation id stays.
  static void seguirEmpresaRenomeada(const QString& antigo, const QString& novo);
  // The company an audit row is written with: its own when given and not blank, else the
  // current context's, else this computer's.
  static std::optional<QString> empresaDoRegistro(const std::optional<QString>& propria);

 private:
  static AuditContext systemContext();

  std::optional<QString> empresaId_;
  std::optional<QString> filialId_;
  std::optional<QString> usuarioId_;
  QString usuarioNome_;
  AuditSource source_;
  QString operationId_;
};
