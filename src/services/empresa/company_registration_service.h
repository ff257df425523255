#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

struct CompanyRegistrationResult {
  bool sucesso = false;
  QString mensagem;
  std::optional<QVariantMap> empresa;  // the reply's "empresa" object on success
  std::optional<QVariantMap> usuario;  // the reply's "usuario" object on success
};

// Registers a new company and its first administrator on the central server
// (POST /api/company/register). Never throws: every outcome is a result. Blocking: call
// from a worker thread.
class CompanyRegistrationService {
 public:
  struct Pedido {
    QString nomeResponsavel, email, login, senha, documento, razaoSocial, nomeFantasia, segmento, cnaePrincipal,
        cnaePrincipalDescricao, inscricaoEstadual, inscricaoMunicipal, telefone, emailComercial, endereco;
  };
  struct Opcoes {
    QString baseUrl;  // empty: the central server's address from the settings
    QString caFile;
    int timeoutMs = 25000;
  };

  static CompanyRegistrationService& instance();

  CompanyRegistrationResult cadastrarEmpresaComAdmin(const Pedido& pedido) const;

  void setOpcoes(const Opcoes& opcoes) { opcoes_ = opcoes; }

 private:
  CompanyRegistrationService() = default;
  Opcoes opcoes_;
};
