#pragma once

// What one emission reads once for all its steps (the document's preparation, its signature and
// its transmission): the company of the sale's store, its fiscal settings and the certificate
// that signs and transmits. Kept for the emission's thread while a scope lives; outside one,
// every read goes to the database as before.
#include <QHash>
#include <QString>

#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "repositories/fiscal_config_repository.h"

struct MemoriaEmissaoFiscal {
  QHash<QString, std::optional<EmpresaModel>> empresas;                        // by the sale's store
  QHash<QString, EmpresaFiscalConfigModel> configuracoes;                      // by company
  QHash<QString, std::optional<EmpresaCertificadoDigitalModel>> certificados;  // by company and terminal

  static MemoriaEmissaoFiscal*& atual() {
    static thread_local MemoriaEmissaoFiscal* m = nullptr;
    return m;
  }
};

// The scope of one emission; a nested emission (the contingency's signature) uses the outer one.
class EscopoEmissaoFiscal {
 public:
  EscopoEmissaoFiscal() {
    if (!MemoriaEmissaoFiscal::atual()) MemoriaEmissaoFiscal::atual() = &memoria_;
  }
  ~EscopoEmissaoFiscal() {
    if (MemoriaEmissaoFiscal::atual() == &memoria_) MemoriaEmissaoFiscal::atual() = nullptr;
  }
  EscopoEmissaoFiscal(const EscopoEmissaoFiscal&) = delete;
  EscopoEmissaoFiscal& operator=(const EscopoEmissaoFiscal&) = delete;

 private:
  MemoriaEmissaoFiscal memoria_;
};

// The company's fiscal settings, read once in an emission.
inline EmpresaFiscalConfigModel configuracaoDaEmissao(const std::shared_ptr<Database>& db, const QString& empresaId) {
  MemoriaEmissaoFiscal* m = MemoriaEmissaoFiscal::atual();
  if (m) {
    const auto it = m->configuracoes.constFind(empresaId);
    if (it != m->configuracoes.cend()) return *it;
  }
  EmpresaFiscalConfigModel c = FiscalConfigRepository(db).obterOuCriarPadrao(empresaId);
  if (m) m->configuracoes.insert(empresaId, c);
  return c;
}
