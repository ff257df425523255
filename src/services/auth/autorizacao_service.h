#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "services/auth/authorization_decision.h"

class Database;
class UsuarioModel;
class UsuarioRepository;

// May this user run the operation named by a permission code or a legacy action name?
// Checks, in order: inactive, locked out, per-user exceptions, administrator, effective
// permissions of the active profiles, legacy list.
class AutorizacaoService {
 public:
  static AutorizacaoService& instance();
  ~AutorizacaoService();

  AuthorizationDecision can(const std::optional<SecurityContext>& context, const QString& code,
                            const UsuarioModel& usuario) const;
  void invalidateCache(const QString& userId = {});

  // Tests point the service at their own database.
  void setDatabase(std::shared_ptr<Database> database);

 private:
  AutorizacaoService();
  std::shared_ptr<UsuarioRepository> repository_;  // copied under the lock, asked after it
  mutable Trava mutex_{"autorizacao_service:mutex_"};
  QHash<QString, QHash<QString, AuthorizationDecision>> cache_;
};
