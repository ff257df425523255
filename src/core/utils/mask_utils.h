#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Masks, labels, Brazilian number text and CPF/CNPJ check digits. Nothing here throws:
// text that does not fit comes back unchanged, or the fallback is returned.
class MaskUtils {
 public:
  static QString formatarCpfCnpj(const QString& value);
  // "CPF: 000.000.000-00", "CNPJ: SS.SSS.SSS/SSSS-NN", "Doc: <as given>", or
  // "Não configurado" when the text has no digit.
  static QString formatarComRotulo(const QString& value);
  // "CPF" (11 digits), "CNPJ" (14 digits, or a valid CNPJ with letters) or "CPF/CNPJ".
  static QString rotuloDocumento(const QString& value);
  // "(00) 00000-0000" for 11 digits, "(00) 0000-0000" for 10.
  static QString formatarTelefone(const QString& value);
  // "00000-000" for 8 digits.
  static QString formatarCep(const QString& value);

  // 2500.5 -> "2.500,500"; with removerZerosFinais -> "2.500,5".
  static QString formatarQuantidade(double valor, int casasDecimais = 3, bool removerZerosFinais = false);
  // 2500 -> "2.500", -2500750 -> "-2.500.750".
  static QString formatarInteiro(qint64 valor);
  // 12.5 -> "12,50".
  static QString formatarPercentual(double valor);

  // Reads Brazilian ("2.500,75") or plain ("1.5") number text, ignoring other
  // characters ("1,5 kg"); the fallback when nothing readable is left.
  static double parseBrDouble(const QString& text, double fallback = 0.0);
  static double parseQuantidade(const QString& text);
  // A whole number as a Brazilian types it: "1200", "1.200" (points only between groups of
  // three) or "1.200,00" (a zero fraction). Blank text gives nullopt and no reason; text
  // with decimals ("1.200,5", "1.5") or anything else but digits gives nullopt and the
  // Portuguese reason in `erro`.
  static std::optional<qint64> parseBrInteiro(const QString& text, QString* erro = nullptr);
  // A number with decimals as a Brazilian types it: "1500", "1.500" or "1.500,75" (points only
  // between groups of three, a comma before the decimals). Blank text gives nullopt and no reason;
  // anything else ("1,500.00", "5.5", "abc") gives nullopt and the Portuguese reason in `erro`.
  static std::optional<double> parseBrDecimal(const QString& text, QString* erro = nullptr);

  // Modulo-11 check digits; one repeated digit is invalid. A CPF is read from the digits
  // of the text and refused when it holds a letter. A CNPJ is 12 characters of 0-9A-Z
  // (either case) and 2 check digits, bare or with the mask's marks in their places.
  static bool validarCPF(const QString& value);
  static bool validarCNPJ(const QString& value);
  // The one check of a CPF or CNPJ typed anywhere (every screen and the repositories under
  // them): 11 characters are a CPF, 14 a CNPJ (letters kept). Empty when the text is valid
  // or blank; otherwise the Portuguese reason, naming `campo`.
  static QString erroCpfCnpj(const QString& value, const QString& campo = QStringLiteral("CPF/CNPJ"));
  static bool validarCpfCnpj(const QString& value) { return erroCpfCnpj(value).isEmpty(); }
};
