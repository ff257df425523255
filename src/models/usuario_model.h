/*
 * Declares a copyable value in which the user's row data, related lists and computed permissions
 * travel together. Data comes in through the six-argument constructor or through fromMap, which
 * takes the lists apart from the row, and goes out through toMap. The rights tests are const, so
 * calling one leaves the fields as they were.
 */
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "models/cargo_model.h"
#include "models/permissoes_efetivas_model.h"
#include "models/user_scope_model.h"
#include "models/usuario_permissao_excecao_model.h"

// The user as the rest of the system sees it: the `usuarios` row (or a server payload)
// with its profiles, scopes, exceptions and effective permissions, and the synchronous
// rights tests the screens and the menu call.
class UsuarioModel {
 public:
  QString id;
  QString empresaId;  // null text: none
  QString nome;
  QString login;
  QString senha;
  QString email;     // null text: none
  QString telefone;  // null text: none
  QString passwordHash;
  QString fotoPath;
  QString cargo = QStringLiteral("Operador");
  bool ativo = true;
  bool isAdmin = false;
  bool somentePdv = false;
  QStringList modulosPermitidos;
  QStringList acoesPermitidas;
  double percentualToleranciaLimite = 0;
  int version = 1;
  // A QDateTime starts out invalid, not at the current time, so a moment that was never filled in
  // has to be told apart with isValid().
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  QDateTime deletadoEm;
  QString deletadoPor;
  QDateTime ultimoAcesso;
  QDateTime bloqueadoAte;
  QList<CargoModel> roles;
  QList<UserScopeModel> scopes;
  QList<UsuarioPermissaoExcecaoModel> overrides;
  std::optional<PermissoesEfetivasModel> effectivePermissions;

  UsuarioModel() = default;
  UsuarioModel(const QString& id, const QString& nome, const QString& login, const QString& senha, const QString& cargo,
               bool isAdmin);

  QStringList roleIds() const;

  // The row alone is enough for a call: the lists default to empty and the effective permissions
  // to nullopt, so a caller that needs them must load them and pass them in.
  static UsuarioModel fromMap(const QVariantMap& row, const QList<CargoModel>& roles = {},
                              const QList<UserScopeModel>& scopes = {},
                              const QList<UsuarioPermissaoExcecaoModel>& overrides = {},
                              const std::optional<PermissoesEfetivasModel>& effectivePermissions = std::nullopt);
  QVariantMap toMap() const;

  // The optionals tell "not given" from a given value, so ativo = false can be requested
  // explicitly; limparFoto is a plain flag that stays false unless set.
  struct Alteracoes {
    std::optional<QString> id;
    std::optional<QString> empresaId;
    std::optional<QString> fotoPath;
    std::optional<bool> ativo;
    std::optional<QDateTime> atualizadoEm;
    bool limparFoto = false;
  };
  UsuarioModel copyWith(const Alteracoes& a) const;

  bool temPermissaoModulo(const QString& modulo) const;
  bool temPermissaoAcao(const QString& acao) const;
  bool podeAbrirGaveta() const;
  bool podeSincronizarOuAdministrar() const;
  bool isBloqueado() const;
  bool podeAcessarFilial(const QString& filialId) const;
  bool temRestricaoFilial() const;
  QString cargoOuPapel() const;
  QString filialId() const;  // null text: none
  QString permissoesJson() const;

  static const QHash<QString, QString>& legacyAcaoToCode();
  static const QHash<QString, QStringList>& modulePermissionMap();
};
