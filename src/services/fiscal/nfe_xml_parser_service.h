#pragma once

#include <QString>

#include "models/nfe_xml_model.h"

// Reads a supplier's NF-e or procNFe into one record. Lenient: apart from text that is not
// well-formed XML and a missing infNFe, an absent element gives its default. Element names
// are compared as written (a document that prefixes the NF-e elements is not recognised).
// No network, no DTD, no entity expansion.
class NfeXmlParserService {
 public:
  // Larger texts are refused before parsing.
  static constexpr qsizetype kTamanhoMaximoBytes = 10 * 1024 * 1024;

  static NfeXmlParserService& instance();

  // Throws AppException: the parser's message, the missing infNFe, a file over the cap or a
  // money value that is not a finite number.
  NfeXmlModel parse(const QString& xml) const;

  // The access key pre-read from the raw text: the first chNFe or infNFe Id holding a key
  // (44 characters, letters allowed in positions 7 to 18); empty when none.
  static QString chaveDoTexto(const QString& xml);
  // A key of 44 characters in the accepted form.
  static bool chaveValida(const QString& chave);
  // Trimmed, commas read as points; 0 when it does not read as a number.
  static double parseDouble(const QString& texto);
};
