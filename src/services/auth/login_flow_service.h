#pragma once

#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>

#include "models/usuario_model.h"

// The login's checks, from the typed credentials to a user that may enter: local look-up,
// password (and its upgrade to the Argon2id form), the central server as fallback, the
// failed-attempt lock, inactive users, the store scope and access blocks, and the audit
// rows. Blocking (database, key derivation, network): run it on a worker.
class LoginFlowService {
 public:
  // What the screen knows from the settings when the login starts.
  struct Contexto {
    bool temEmpresa = false;
    bool empresaTeste = false;
    QString cnpjDigitos;
    QString tenantId;            // saas_tenant_id
    QString empresaPrincipalId;  // the main company row's id, when known
    QString filialId;
    QString senhaEmergencia;       // Argon2id text form, or empty
    QString baseUrl;               // central server
    bool terminalPareado = false;  // joined a company on the central server
  };

  enum class Tipo {
    sucesso,
    semEmpresa,
    recusado,               // mensagem shown under the password
    confirmarTrocaEmpresa,  // the server answered for another company: ask first
    erro,
  };

  struct Resultado {
    Tipo tipo = Tipo::recusado;
    QString mensagem;
    bool focarLogin = false;
    bool focarSenha = false;
    std::optional<UsuarioModel> usuario;
    // confirmarTrocaEmpresa: the settings of the server's company and its name
    QVariantMap novaEmpresa;
    QString nomeNovaEmpresa;
  };

  // The access-block check of the session manager: the block's message, or none.
  using VerificarBloqueio = std::function<std::optional<QString>(const UsuarioModel&)>;

  LoginFlowService();

  // trocaEmpresaAplicada: the user already confirmed the company change and the new
  // settings are in place (the caller wiped and stored them); the server is asked again.
  Resultado executar(const QString& loginDigitado, const QString& senhaDigitada, const Contexto& ctx,
                     bool trocaEmpresaAplicada = false) const;

  void setVerificarBloqueio(VerificarBloqueio fn) { verificarBloqueio_ = std::move(fn); }
  // Tests shorten the 10-second server limit and the lock.
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  void setCaFile(const QString& path) { caFile_ = path; }
  void setLimiteTentativas(int n) { limiteTentativas_ = n; }
  void setBloqueioSegundos(int s) { bloqueioSegundos_ = s; }

  // The company id used for the look-up: main company row, tenant, CNPJ, default.
  static QString empresaIdDoContexto(const Contexto& ctx);
  // Whether a user may only work at the till after this login.
  static bool decidirModoPdv(const UsuarioModel& u, bool modoPdvCaixa);

  static inline const QString kMsgIncorretos = QStringLiteral("Usuário ou senha incorretos.");
  // A paired terminal's users open with the company's passwords, not the installation's initial ones.
  static inline const QString kMsgIncorretosPareado =
      QStringLiteral("Usuário ou senha incorretos. Este terminal está vinculado à empresa: use a senha da empresa.");
  // Longer logins and passwords are no one's: refused before anything is read or written.
  static constexpr int kTamanhoMaximo = 256;

  // "Erro ao realizar login: " and the cause in Portuguese; the failure's own text goes
  // to the error log only.
  static QString mensagemDeErro(const std::exception& e);

 private:
  struct Online;
  std::optional<Online> autenticarOnline(const QString& login, const QString& senha, const Contexto& ctx) const;

  VerificarBloqueio verificarBloqueio_;
  int timeoutMs_ = 10000;
  QString caFile_;
  int limiteTentativas_ = 5;
  int bloqueioSegundos_ = 300;
};
