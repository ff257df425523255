#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"

class Database;

enum class SeveridadeDiagnostico { pronto, aviso, bloqueante };

struct ItemDiagnostico {
  QString titulo;
  QString detalhe;
  SeveridadeDiagnostico severidade = SeveridadeDiagnostico::pronto;
  // Where the finding is mended, when a screen holds it: kDestinoEnderecoEmpresa.
  QString destino;
};

inline constexpr const char* kDestinoEnderecoEmpresa = "endereco_empresa";

// One run of the company's fiscal readiness check, item by item.
struct RelatorioDiagnosticoFiscal {
  std::optional<EmpresaModel> empresa;
  std::optional<EmpresaFiscalConfigModel> configuracao;
  std::optional<EmpresaCertificadoDigitalModel> certificado;
  QList<ItemDiagnostico> itens;

  int totalBloqueantes() const;
  SeveridadeDiagnostico statusGeral() const;
};

// Audits whether the company can issue fiscal documents: registration data, environment,
// certificate, NFC-e and NF-e series, the products' and payment methods' fiscal data.
// Advisory: nothing is refused on it. A run may create the default settings record and the
// configured series; it writes nothing else. Reads the whole catalogue: run on opening a
// screen or on request, never per sale.
class FiscalDiagnosticoService {
 public:
  static FiscalDiagnosticoService& instance();
  explicit FiscalDiagnosticoService(std::shared_ptr<Database> db = {});

  // The current company when no id is given. Database errors reach the caller.
  RelatorioDiagnosticoFiscal executarDiagnostico(const std::optional<QString>& empresaId = std::nullopt) const;

 private:
  std::shared_ptr<Database> db_;
};
