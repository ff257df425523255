#pragma once

#include <QString>

#include <optional>

// The diagnosis of one schema-validation message about an NFS-e document.
struct NFSeXsdDiagnostico {
  QString grupo;
  std::optional<QString> elementoEncontrado;
  std::optional<QString> esperado;
  QString problema;
  QString proximaAcao;
  QString mensagemTecnica;  // the validator's message, unchanged
};

// Reading of NFS-e failures. Least form until the NFS-e lands: every schema message gets the
// general diagnosis (group "Geral").
class NFSeErrorResolver {
 public:
  static NFSeErrorResolver& instance();

  NFSeXsdDiagnostico decodificarErroXsd(const QString& mensagem) const;

 private:
  NFSeErrorResolver() = default;
};
