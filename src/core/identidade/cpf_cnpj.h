#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A person's or company's document read by its own grammar: a CPF is 11 digits, a CNPJ 12
// characters of 0-9A-Z and 2 digits, each with its check digits. Dots, slashes, dashes and
// blanks are spelling; letters are read in either case. The key is the canonical text
// DocumentNormalizer stores (11 digits or 14 characters, letters upper-case), so a CPF never
// equals a CNPJ, not even one whose digits spell it.
class CpfCnpj {
 public:
  enum class Tipo { cpf, cnpj };

  static std::optional<CpfCnpj> ler(const QString& texto);
  // The canonical text of a valid document, else empty.
  static QString chave(const QString& texto);

  const QString& canonico() const { return canonico_; }
  Tipo tipo() const { return tipo_; }
  // 000.000.000-00 or SS.SSS.SSS/SSSS-NN.
  QString mascarado() const;
  // The spellings a stored document of this key may hold: canonical and masked.
  QStringList grafias() const;

  bool operator==(const CpfCnpj& o) const { return canonico_ == o.canonico_; }

 private:
  CpfCnpj(QString canonico, Tipo tipo) : canonico_(std::move(canonico)), tipo_(tipo) {}
  QString canonico_;
  Tipo tipo_;
};
