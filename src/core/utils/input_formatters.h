#pragma once

#include <QString>

// What a text field shows: its text and the cursor position (0..text length).
struct TextEditValue {
  QString text;
  int cursor = 0;

  bool operator==(const TextEditValue& other) const = default;
};

// Masks a text field while the user types. Given the field's value before a keystroke
// (or paste, or deletion) and the value after it, returns the value to show. Formatters
// keep no state between keystrokes; a widget wrapper applies them to its line edit.
class InputFormatter {
 public:
  virtual ~InputFormatter();
  virtual TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const = 0;
};

// Up to 11 digits as a CPF, 12-14 characters as a CNPJ, masked as they grow. Letters
// (upper-cased) are accepted in the CNPJ's first 12 places and always mean a CNPJ; a field that
// asks a person's CPF first (`letras` false) takes digits only.
class CpfCnpjInputFormatter final : public InputFormatter {
 public:
  explicit CpfCnpjInputFormatter(bool letras = true) : letras_(letras) {}
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;

 private:
  bool letras_;
};

// A CPF: 11 digits, "000.000.000-00"; a letter changes nothing.
class CpfInputFormatter final : public InputFormatter {
 public:
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;
};

// "00000-000".
class CepInputFormatter final : public InputFormatter {
 public:
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;
};

// "(00) 0000-0000" up to 10 digits, "(00) 00000-0000" for 11; 12 or 13 digits that begin
// with 55 as "+55 (00) 00000-0000".
class PhoneInputFormatter final : public InputFormatter {
 public:
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;
};

// The digits read as centavos: typing 7, 5, 0 shows "0,07", "0,75", "7,50".
class CurrencyInputFormatter final : public InputFormatter {
 public:
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;
};

// Up to 10 digits grouped by ".".
class IntegerInputFormatter final : public InputFormatter {
 public:
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;
};

// Up to 9 integer digits grouped by "." and, with casasDecimais > 0, a "," and at most
// that many decimals. A typed "," or "." is the decimal separator; the "." already shown
// by the field are its own grouping dots.
class QuantityInputFormatter final : public InputFormatter {
 public:
  explicit QuantityInputFormatter(int casasDecimais = 3);
  int casasDecimais() const { return casasDecimais_; }
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;

 private:
  int casasDecimais_;
};

// "dd/MM/yyyy" as it is typed: "1", "12", "12/0", "12/05", "12/05/2", "12/05/2024".
// Characters other than digits are dropped first.
class DateInputFormatter final : public InputFormatter {
 public:
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const override;
};
