#pragma once

#include <QStringList>

struct EmpresaCertificadoDigitalModel;
struct EmpresaModel;
struct NfseDpsModel;

struct NFSePreEmissionValidationResult {
  bool valido = false;  // exactly when `erros` is empty
  QStringList erros;    // in rule order
};

// The checks of a DPS against its company and certificate before any number is reserved or XML
// built. Every rule blocks; all failures are collected. Documents are compared in their
// canonical form (a lettered CNPJ keeps its letters). Stateless.
class NFSePreEmissionValidator {
 public:
  static NFSePreEmissionValidator& instance();
  NFSePreEmissionValidationResult validar(const EmpresaCertificadoDigitalModel& certificado, const NfseDpsModel& dps,
                                          const EmpresaModel& empresa) const;

 private:
  NFSePreEmissionValidator() = default;
};
