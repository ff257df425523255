#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class DatabaseExecutor;

// The first access of a computer without a company: the company look-up and the
// administrator's confirmation on the central server, the local administrator written
// after the download, and the counts shown at the end. Blocking: call from a worker.
class PrimeiroAcessoService {
 public:
  struct Empresa {
    QString documento;  // as returned by the server, else the typed text
    QString razaoSocial;
    QString nomeFantasia;
    QString inscricaoEstadual;
    QString situacao = QStringLiteral("Empresa ativa");
  };
  struct Consulta {
    bool encontrada = false;
    QString erro;  // why nothing was found (shown; the wizard stays on its step)
    Empresa empresa;
  };
  struct Confirmacao {
    bool confirmado = false;
    bool falhaComunicacao = false;  // "Erro de Autenticação" rather than "Acesso Negado"
    QString nome;
    // the shop's record of the administrator at the central: the till keeps it under the same id,
    // or the tills would hold two accounts of one login and retire one of them
    QString id;
    QString email;
    QString mensagem;
  };
  struct Totais {
    qint64 produtos = 0, clientes = 0, estoque = 0, vendas = 0;
  };

  // The public CNPJ registry look-up (key -> text, as ConfiguracaoProvider::consultarReceitaWS).
  using ConsultaPublica = std::function<QVariantMap(const QString& digitos)>;

  explicit PrimeiroAcessoService(QString baseUrl, ConsultaPublica consultaPublica = {});

  // The document in canonical form: a CPF's digits, a CNPJ's 14 characters.
  static QString digitos(const QString& t);
  // The typed document checked by the one CPF/CNPJ rule: empty when valid, else the reason.
  static QString erroDocumento(const QString& digitado);
  static bool documentoValido(const QString& digitado) { return erroDocumento(digitado).isEmpty(); }

  Consulta consultarEmpresa(const QString& textoDigitado) const;
  Confirmacao confirmarAdministrador(const QString& documento, const QString& login, const QString& senha) const;

  // The administrator as a local user of the shop (under its company row's id, whatever road
  // brought the company), with the password in the Argon2id form; an existing row with the same
  // login (any case, blanks) is updated. A new row takes `id` and `email` when the central gave
  // them (the shop's own record of the administrator).
  static void gravarAdministradorLocal(const QString& login, const QString& senha, const QString& nome,
                                       const QString& id = {}, const QString& email = {});
  struct AdministradorLocal {
    QString login;      // trimmed and lower-cased when stored
    QString senhaHash;  // PasswordSecurityService's form
    QString nome;
    QString id;  // for a new row; empty: a new UUID
    QString email;
    QString telefone;
    // also name, e-mail, phone, permissions and the administrator role (a sign-up)
    bool completo = false;
  };
  // The same on the given executor (an open transaction); returns the user's id.
  static QString gravarAdministradorLocal(DatabaseExecutor& db, const AdministradorLocal& a);
  static Totais contarRegistros();
  // The ten settings of the new company.
  static QVariantMap configuracoesNovaEmpresa(const Empresa& e);

  // Installs the database wipe as the settings store's company-change step.
  static void instalarTrocaDeEmpresa();

  void setTimeoutsMs(int consultaMs, int confirmacaoMs) {
    timeoutConsultaMs_ = consultaMs;
    timeoutConfirmacaoMs_ = confirmacaoMs;
  }
  void setCaFile(const QString& path) { caFile_ = path; }

 private:
  QString baseUrl_;
  ConsultaPublica consultaPublica_;
  int timeoutConsultaMs_ = 12000;
  int timeoutConfirmacaoMs_ = 15000;
  QString caFile_;
};
