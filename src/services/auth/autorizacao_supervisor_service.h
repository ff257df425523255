#pragma once

#include <QString>

#include <optional>

#include "models/autorizacao_supervisor_model.h"
#include "services/auth/authorization_decision.h"

class UsuarioModel;

struct SupervisorAuthorizationResult {
  bool success = false;
  QString message;  // null on success
  std::optional<AutorizacaoSupervisorModel> autorizacao;
};

// A supervisor authorises, on the operator's terminal, what the operator may not do
// alone. Blocking (the password derivation): call it from a worker.
class AutorizacaoSupervisorService {
 public:
  static AutorizacaoSupervisorService& instance();

  struct Pedido {
    std::optional<SecurityContext> context;
    QString motivo;  // null or blank: the default reason
    QString operacao;
    QString parametroChave;  // null: no limit key
    QString permissaoCodigo;
    QString supervisorLogin;
    QString senha;
    std::optional<double> valorSolicitado;
    QString documentoId;  // the document the release may be spent on; empty: any
  };
  SupervisorAuthorizationResult autorizar(const Pedido& pedido, const UsuarioModel& solicitante) const;
  // Stores the release of a supervisor already checked, with its audit row in the same write: a
  // grant nobody can trace is not stored. Every door that releases passes here.
  static AutorizacaoSupervisorModel conceder(const UsuarioModel& solicitante, const UsuarioModel& supervisor,
                                             const QString& permissaoCodigo, const QString& operacao,
                                             const QString& motivo,
                                             std::optional<double> valorAutorizado = std::nullopt,
                                             const QString& documentoId = {});

  // Short, common passwords people try as universal master passwords.
  static const QStringList& senhasMestras();

 private:
  AutorizacaoSupervisorService() = default;
};
