#pragma once

#include <QString>

// Shows stored documents with their usual masks; a CNPJ's first 12 characters may be
// letters ("12.ABC.345/01DE-35"). Text that is not a document of the right length comes
// back unchanged (null gives an empty text); a CNPJ with letters is masked only when valid.
class DocumentFormatter {
 public:
  // 11 digits as a CPF, 14 as a CNPJ.
  static QString formatCpfCnpj(const QString& value);
  // "000.000.000-00" from the first 11 digits when there are that many.
  static QString formatCpf(const QString& value);
  // "00.000.000/0000-00" from the first 14 digits when there are that many.
  static QString formatCnpj(const QString& value);
};
