#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/etiqueta_balanca_config_model.h"
#include "services/sync_service/sync_service.h"

class Database;
class DatabaseTransaction;
class EtiquetaBalancaService;

// The values of the company data screen, as typed.
struct EmpresaDadosFormulario {
  QString cnpj, razaoSocial, nomeFantasia, inscricaoEstadual, inscricaoMunicipal, cnae;
  QString cep, logradouro, numero, complemento, bairro, codigoMunicipioIbge;
  QString telefone, whatsapp, email;
  QString uf;  // required on save
  QString cidade;
  QString logoPath;
  QString regimeTributario = QStringLiteral("Simples Nacional");
  QString crt = QStringLiteral("1");
  AmbienteFiscal ambiente = AmbienteFiscal::homologacao;
  QString csc, cscId;
  bool nfce = true, nfe = true, nfse = true, cte = false;
};

// What one save writes, built from the form and the records loaded with it.
struct EmpresaDadosPedido {
  EmpresaModel empresa;
  EmpresaFiscalConfigModel fiscal;
  QVariantMap configuracoes;  // settings keys of the company identity
  // The scale-label layout of the store selected on the screen, with who changes it.
  std::optional<EtiquetaBalancaConfigModel> etiqueta;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  // More rows of the same save (the store's scale-label layout), on the save's transaction.
  std::function<void(DatabaseTransaction&)> gravarExtra;
};

struct EmpresaDadosResultado {
  EmpresaModel empresa;
  EmpresaFiscalConfigModel fiscal;
  QVariantMap configuracoes;                           // as written
  std::optional<EtiquetaBalancaConfigModel> etiqueta;  // as written
  EnvioEmpresaResultado envio;
  // The toast: the server copy is named pending unless it was sent.
  QString mensagem() const;
};

// The save of the company data and stores screen: the company row, its fiscal settings,
// the scale-label layout and the settings keys in one transaction, then the send to the
// central server, whose failure leaves the local save standing.
class EmpresaDadosService {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // absent: the process-wide one
    std::function<EnvioEmpresaResultado(const EmpresaModel&, const QString& logoPath)> enviar;  // absent: SyncService
    // Writes the fiscal settings with their audit entry on the transaction (absent: the
    // fiscal configuration service).
    std::function<void(DatabaseTransaction&, const EmpresaFiscalConfigModel&)> gravarFiscal;
    EtiquetaBalancaService* etiquetas = nullptr;  // absent: the process-wide one
  };
  EmpresaDadosService();
  explicit EmpresaDadosService(Dependencias deps);

  // Throws AppException "A Razão Social é obrigatória." for a blank legal name.
  static EmpresaDadosPedido montar(const EmpresaDadosFormulario& form, const std::optional<EmpresaModel>& carregada,
                                   const std::optional<EmpresaFiscalConfigModel>& fiscalCarregada,
                                   const QString& cnpjConfiguracoes);
  // The state's two-digit IBGE code from its abbreviation; for an abbreviation the table
  // does not know, the municipality code's first two digits, else empty.
  static QString codigoUfDoFormulario(const QString& uf, const QString& codigoMunicipio);

  // Blocking (a worker). Local failures are thrown with nothing written.
  EmpresaDadosResultado salvar(const EmpresaDadosPedido& pedido);

 private:
  std::shared_ptr<Database> db() const;
  Dependencias deps_;
};
