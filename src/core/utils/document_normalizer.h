#pragma once

#include <QString>

// Documents, postal codes and phones are stored as bare digits. Every operation
// accepts a null text and then gives an empty one.
class DocumentNormalizer {
 public:
  static QString normalizeDigits(const QString& value);
  static QString normalizeCpf(const QString& value);   // first 11 digits
  static QString normalizeCnpj(const QString& value);  // first 14 digits
  static QString normalizeCep(const QString& value);   // first 8 digits
  static QString normalizeIbge(const QString& value);  // first 7 digits
  // More than 11 digits is a CNPJ (cut to 14), otherwise a CPF (cut to 11).
  static QString normalizeCpfCnpj(const QString& value);
  // Drops the country code "55" from 12- or 13-digit numbers.
  static QString normalizePhone(const QString& value);
  // State registration: ASCII letters and digits only, upper case.
  static QString normalizeIe(const QString& value);
};
