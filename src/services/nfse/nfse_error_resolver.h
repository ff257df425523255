#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The diagnosis of one schema-validation message about an NFS-e document.
struct NFSeXsdDiagnostico {
  QString grupo;
  std::optional<QString> elementoEncontrado;
  std::optional<QString> esperado;
  QString problema;
  QString proximaAcao;
  QString mensagemTecnica;  // the validator's message, unchanged

  QString toString() const;
};

// What a failed reply of the national NFS-e system means for the user.
struct NFSeDiagnosticoCompleto {
  std::optional<QString> codigoRetornoSefin;
  QString descricao;
  QStringList erros;
};

// Reading of NFS-e failures: rejections of the national API and schema messages about a DPS or
// an event. Stateless.
class NFSeErrorResolver {
 public:
  static NFSeErrorResolver& instance();

  NFSeDiagnosticoCompleto resolver(const QString& corpo, const std::optional<QString>& erro, int statusCode,
                                   const std::optional<QString>& codigoRetornoSefin = std::nullopt,
                                   const QStringList& errosLista = {}) const;

  // Reads both the wording of libxml2 (our validator, which adds " (em <grupo>)") and that of
  // the platform validators the national documentation quotes.
  NFSeXsdDiagnostico decodificarErroXsd(const QString& mensagem) const;

  static QString traduzirGrupo(const QString& tag);

 private:
  NFSeErrorResolver() = default;
};
