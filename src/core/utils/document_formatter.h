#pragma once

#include <QString>

// Shows stored document digits with their usual masks. Text that does not have the
// right number of digits comes back unchanged (null gives an empty text).
class DocumentFormatter {
 public:
  // 11 digits as a CPF, 14 as a CNPJ.
  static QString formatCpfCnpj(const QString& value);
  // "000.000.000-00" from the first 11 digits when there are that many.
  static QString formatCpf(const QString& value);
  // "00.000.000/0000-00" from the first 14 digits when there are that many.
  static QString formatCnpj(const QString& value);
};
