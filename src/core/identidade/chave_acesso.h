#pragma once

#include <QString>

#include <optional>

// An NF-e's (or NFC-e's, CT-e's) access key read by its own grammar: 44 characters however the
// DANFE or a person grouped them (blanks, dots, dashes), cUF and AAMM in digits, the issuer's
// CNPJ (alphanumeric in its first twelve since 2026) and then model, series, number, emission
// type, code and check digit in digits. Letters are taken in either case.
class ChaveAcesso {
 public:
  // None when the text is not one key (another length, a letter where digits go, other signs).
  static std::optional<ChaveAcesso> ler(const QString& texto);

  // The 44 characters, letters upper-case: the form stored and compared.
  const QString& texto() const { return texto_; }
  QString cnpjEmitente() const { return texto_.mid(6, 14); }
  QString modelo() const { return texto_.mid(20, 2); }
  QString serie() const { return texto_.mid(22, 3); }
  QString numero() const { return texto_.mid(25, 9); }

  bool operator==(const ChaveAcesso&) const = default;

 private:
  explicit ChaveAcesso(QString t) : texto_(std::move(t)) {}
  QString texto_;
};
