#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "services/nfse/nfse_error_resolver.h"

// The kind of a fiscal XML document; the position decides its rules and schema.
enum class TipoDocumentoFiscalXml {
  nfe55,
  nfce65,
  nfeCancelamento,  // cancellation event 110111 (an evento, or an envEvento batch)
  nfeInutilizacao,  // number voiding (inutNFe)
  nfeOutro,         // another message of the NF-e package: no structural rules, the NF-e schema
  nfseDps,
  nfseEvento,
  cte57,             // a CT-e 4.00 (CTe) or a processed one (cteProc)
  cteEvento,         // a CT-e event (eventoCTe): the envelope, then its detEvento by the event's own schema
  mdfeEvento,        // an MDF-e event (eventoMDFe): the envelope, then its closing or cancellation group
  nfeManifestacao,   // the recipient's manifestation (envEvento of 210200, 210210, 210220, 210240)
  nfeCartaCorrecao,  // correction letter 110110 (an evento, or an envEvento batch)
};

// "TipoDocumentoFiscalXml." + the member's name.
QString textoTipoDocumentoFiscalXml(TipoDocumentoFiscalXml tipo);

struct XsdValidationResult {
  bool valido = false;  // true exactly when `erros` is empty
  QStringList erros;
  QList<NFSeXsdDiagnostico> diagnosticos;  // NFS-e kinds: one per schema message, in order
};

// Checks fiscal XML: the structural rules of its kind, then its official schema (libxml2; each
// schema is compiled once per process and shared). Fails closed: when the schema files or the
// validator are missing, the document is not valid and the result says that the schema check is
// unavailable. Never throws; thread-safe.
class XsdValidator {
 public:
  static XsdValidator& instance();

  // The whole check, for a signed document (the NF-e schema requires the signature).
  XsdValidationResult validar(const QString& xml, TipoDocumentoFiscalXml tipo) const;
  // The same over UTF-8 text.
  XsdValidationResult validarUtf8(const QByteArray& xml, TipoDocumentoFiscalXml tipo) const;
  // Syntax and structural rules only, for a document before it is signed.
  XsdValidationResult validarEstrutura(const QString& xml, TipoDocumentoFiscalXml tipo) const;

  // The schema packages: beside the program ("assets/schemas/nfe/4.00" and
  // "assets/schemas/nfse/1.01"), unless folders were given here; empty texts restore those.
  static void definirPastasSchemas(const QString& pastaNfe, const QString& pastaNfse);
  static QString pastaSchemasNfe();
  static QString pastaSchemasNfse();
  // The CT-e package ("assets/schemas/cte/4.00" beside the program) unless one was given here.
  static void definirPastaSchemasCte(const QString& pasta);
  static QString pastaSchemasCte();
  // The MDF-e package ("assets/schemas/mdfe/3.00" beside the program) unless one was given here.
  static void definirPastaSchemasMdfe(const QString& pasta);
  static QString pastaSchemasMdfe();

 private:
  XsdValidator() = default;
};
