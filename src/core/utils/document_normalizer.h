#pragma once

#include <QString>

// Documents, postal codes and phones are stored in one canonical form. Every operation
// accepts a null text and then gives an empty one.
//
// A CNPJ is 12 characters of 0-9A-Z followed by 2 check digits; its canonical form is
// those 14 characters, letters upper-case. A CPF is 11 digits. Every comparison or
// look-up by document goes through normalizeCpfCnpj (or normalizeCnpj for the company).
class DocumentNormalizer {
 public:
  static QString normalizeDigits(const QString& value);
  // ASCII letters (upper-cased) and digits; everything else dropped.
  static QString documentCharacters(const QString& value);

  static QString normalizeCpf(const QString& value);  // first 11 digits
  // Canonical CNPJ. Text without letters: its digits, at most the first 14. Text with
  // letters: the 14 characters when they make a valid CNPJ, otherwise the text as given,
  // so that a letter is never silently dropped from a document.
  static QString normalizeCnpj(const QString& value);
  static QString normalizeCep(const QString& value);   // first 8 digits
  static QString normalizeIbge(const QString& value);  // first 7 digits
  // Canonical CPF or CNPJ. Text without letters: more than 11 digits is a CNPJ (cut to
  // 14), otherwise a CPF (cut to 11). Text with letters: as normalizeCnpj.
  static QString normalizeCpfCnpj(const QString& value);
  // The person type a document makes, counted on its canonical form (a CNPJ with letters
  // is 14 characters, not its digits): "PJ" for a CNPJ, "PF" for a CPF, `semDocumento`
  // for a blank or unreadable one.
  static QString tipoPessoa(const QString& documento, const QString& semDocumento);
  // Drops the country code "55" from 12- or 13-digit numbers.
  static QString normalizePhone(const QString& value);
  // State registration: ASCII letters and digits only, upper case.
  static QString normalizeIe(const QString& value);

  // The two check digits of a 12-character CNPJ base (0-9A-Z, each worth its ASCII code
  // minus 48; weights 2..9 from the right, cycling; modulo 11). Empty for any other base.
  static QString cnpjCheckDigits(const QString& base);
  // 14 characters in canonical form with matching check digits (one repeated digit is
  // not a CNPJ).
  static bool isCanonicalCnpj(const QString& value);
  // Text that reads as a CNPJ where only its length is checked: without letters, exactly
  // 14 digits (check digits not verified); with letters, a valid CNPJ (the letters could
  // otherwise be anything).
  static bool hasCnpjLength(const QString& value);
};
