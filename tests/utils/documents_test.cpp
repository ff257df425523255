/*
 * Fixes the rules for Brazilian documents, phones, postal codes, typed numbers and record codes.
 * Normalisers reduce text to its significant characters, formatters put a mask on it only when the
 * length fits, and the validators and parsers decide what counts as readable. Most tests are
 * tables that set accepted text beside near misses, because the value lies in where each function
 * draws the line.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "core/utils/registro_codigo_helper.h"

namespace {
// Decodes as UTF-8, which the accented literals need. It is not given the null code in the
// RegistroCodigoHelper table, where the loop tests for null first.
QString s(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TEST(DocumentValidationTest, Cpf) {
  struct Case {
    const char* text;
    bool valid;
  };
  // For 529.982.247 the weights 10 to 2 sum to 295, which leaves 9 modulo 11, so the first check
  // digit is 11 - 9 = 2. With that digit added, the weights 11 to 2 sum to 347, which leaves 6, so
  // the second is 5. The last row has the letter O in place of a zero.
  const Case cases[] = {
      {"529.982.247-25", true},
      {"52998224725", true},
      {" 529 982 247 25 ", true},
      {"529.982.247-24", false},  // last check digit wrong
      {"529.982.247-35", false},  // first check digit wrong
      {"111.111.111-11", false},  // check digits fit but one repeated digit
      {"00000000000", false},
      {"5299822472", false},
      {"529982247250", false},
      {"", false},
      {"abc", false},
      {"39053344705", true},
      {"cpf 390.533.447-05", false},  // a letter is refused, not skipped
      {"390.533.447-O5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskUtils::validarCPF(s(c.text)), c.valid) << c.text;
}

TEST(DocumentValidationTest, Cnpj) {
  struct Case {
    const char* text;
    bool valid;
  };
  // For 11.222.333/0001 the weighted sum is 102, which leaves 3 modulo 11 and makes the first
  // check digit 8. So the ending 82 has only its second digit wrong, and 71 its first.
  const Case cases[] = {
      {"11.222.333/0001-81", true},  {"11222333000181", true},
      {"11.222.333/0001-82", false}, {"11.222.333/0001-71", false},
      {"11111111111111", false},     {"1122233300018", false},
      {"112223330001810", false},    {"", false},
      {"45.723.174/0001-10", true},  {"AB.222.333/0001-81", false},  // letters count: the check digits no longer fit
  };
  for (const Case& c : cases) EXPECT_EQ(MaskUtils::validarCNPJ(s(c.text)), c.valid) << c.text;
}

TEST(DocumentNormalizerTest, KeepsDigitsAndCutsToTheDocumentLength) {
  EXPECT_EQ(DocumentNormalizer::normalizeDigits(s(" 529.982.247-25 ")), s("52998224725"));
  EXPECT_EQ(DocumentNormalizer::normalizeDigits(QString()), s(""));
  // Cutting keeps the leading digits. Nothing is validated or padded, so "123" stays as it is.
  EXPECT_EQ(DocumentNormalizer::normalizeCpf(s("529.982.247-25999")), s("52998224725"));
  EXPECT_EQ(DocumentNormalizer::normalizeCpf(s("123")), s("123"));
  EXPECT_EQ(DocumentNormalizer::normalizeCnpj(s("11.222.333/0001-81-77")), s("11222333000181"));
  EXPECT_EQ(DocumentNormalizer::normalizeCep(s("01310-100 SP")), s("01310100"));
  EXPECT_EQ(DocumentNormalizer::normalizeIbge(s("3550308-9")), s("3550308"));
  EXPECT_EQ(DocumentNormalizer::normalizeCpfCnpj(s("529.982.247-25")), s("52998224725"));
  // With 12 digits the text is already past a CPF, so it is not cut back to 11; the cut comes at
  // the 14 of a CNPJ.
  EXPECT_EQ(DocumentNormalizer::normalizeCpfCnpj(s("529.982.247-251")), s("529982247251"));
  EXPECT_EQ(DocumentNormalizer::normalizeCpfCnpj(s("11.222.333/0001-81 99")), s("11222333000181"));
  // The country code 55 goes only when a full number remains: 13 digits become 11 and 12 become
  // 10. In "(55) 98765-4321" the 55 is an area code, and the 11 digits are kept whole.
  EXPECT_EQ(DocumentNormalizer::normalizePhone(s("+55 (11) 98765-4321")), s("11987654321"));
  EXPECT_EQ(DocumentNormalizer::normalizePhone(s("55 11 8765-4321")), s("1187654321"));
  EXPECT_EQ(DocumentNormalizer::normalizePhone(s("5511")), s("5511"));
  EXPECT_EQ(DocumentNormalizer::normalizePhone(s("(55) 98765-4321")), s("55987654321"));
  // A state registration may hold letters, so plain letters are kept in upper case while
  // punctuation and accented letters are dropped.
  EXPECT_EQ(DocumentNormalizer::normalizeIe(s(" 110.042.490-114 ")), s("110042490114"));
  EXPECT_EQ(DocumentNormalizer::normalizeIe(s("isento")), s("ISENTO"));
  EXPECT_EQ(DocumentNormalizer::normalizeIe(s("p-0123.4é")), s("P01234"));
}

TEST(DocumentFormatterTest, MasksOnlyTheRightNumberOfDigits) {
  EXPECT_EQ(DocumentFormatter::formatCpfCnpj(s("52998224725")), s("529.982.247-25"));
  EXPECT_EQ(DocumentFormatter::formatCpfCnpj(s("11222333000181")), s("11.222.333/0001-81"));
  EXPECT_EQ(DocumentFormatter::formatCpfCnpj(s("1234")), s("1234"));
  EXPECT_EQ(DocumentFormatter::formatCpfCnpj(QString()), s(""));
  EXPECT_TRUE(DocumentFormatter::formatCpfCnpj(QString()).isEmpty());
  // formatCpf() cuts to 11 digits before it applies the mask, so a CNPJ passed here comes out
  // looking like a CPF: 11222333000 becomes 112.223.330-00. formatCpfCnpj() chooses by length
  // instead.
  EXPECT_EQ(DocumentFormatter::formatCpf(s("11222333000181")), s("112.223.330-00"));
  EXPECT_EQ(DocumentFormatter::formatCpf(s("1234567890")), s("1234567890"));
  // Text that already has its mask comes out the same, so formatting twice does no harm.
  EXPECT_EQ(DocumentFormatter::formatCnpj(s("11.222.333/0001-81")), s("11.222.333/0001-81"));
  EXPECT_EQ(DocumentFormatter::formatCnpj(s("52998224725")), s("52998224725"));
  EXPECT_EQ(MaskUtils::formatarCpfCnpj(s("52998224725")), s("529.982.247-25"));
}

TEST(MaskUtilsTest, LabelsPhonesAndPostalCodes) {
  // The digit count picks the label: 11 is a CPF, 14 a CNPJ, any other count a plain "Doc", and no
  // digits at all means not configured.
  EXPECT_EQ(MaskUtils::formatarComRotulo(s("52998224725")), s("CPF: 529.982.247-25"));
  EXPECT_EQ(MaskUtils::formatarComRotulo(s("11222333000181")), s("CNPJ: 11.222.333/0001-81"));
  EXPECT_EQ(MaskUtils::formatarComRotulo(s("12345")), s("Doc: 12345"));
  EXPECT_EQ(MaskUtils::formatarComRotulo(s("abc")), s("Não configurado"));
  EXPECT_EQ(MaskUtils::formatarComRotulo(QString()), s("Não configurado"));
  EXPECT_EQ(MaskUtils::rotuloDocumento(s("529.982.247-25")), s("CPF"));
  EXPECT_EQ(MaskUtils::rotuloDocumento(s("11222333000181")), s("CNPJ"));
  EXPECT_EQ(MaskUtils::rotuloDocumento(s("")), s("CPF/CNPJ"));
  // The last four digits follow the hyphen, which leaves five before it in an 11-digit number and
  // four in a 10-digit one. Nine digits have no area code and are returned without a mask.
  EXPECT_EQ(MaskUtils::formatarTelefone(s("11987654321")), s("(11) 98765-4321"));
  EXPECT_EQ(MaskUtils::formatarTelefone(s("1187654321")), s("(11) 8765-4321"));
  EXPECT_EQ(MaskUtils::formatarTelefone(s("987654321")), s("987654321"));
  EXPECT_EQ(MaskUtils::formatarTelefone(QString()), s(""));
  EXPECT_EQ(MaskUtils::formatarCep(s("01310100")), s("01310-100"));
  EXPECT_EQ(MaskUtils::formatarCep(s("01310-100")), s("01310-100"));
  EXPECT_EQ(MaskUtils::formatarCep(s("0131010")), s("0131010"));
}

TEST(MaskUtilsTest, NumberText) {
  // Three decimals are the default, and the third argument drops trailing zeros, together with the
  // comma when nothing is left after it.
  EXPECT_EQ(MaskUtils::formatarQuantidade(2500.5), s("2.500,500"));
  EXPECT_EQ(MaskUtils::formatarQuantidade(2500.5, 3, true), s("2.500,5"));
  EXPECT_EQ(MaskUtils::formatarQuantidade(2.0, 3, true), s("2"));
  EXPECT_EQ(MaskUtils::formatarQuantidade(2500.6, 0), s("2.501"));
  // .125 is exact in binary, so this is a true tie and shows that halves round away from zero.
  EXPECT_EQ(MaskUtils::formatarQuantidade(-1234567.125, 2), s("-1.234.567,13"));
  // A result that shows as zero has no minus, whether the value was -0.0 or was rounded to zero.
  EXPECT_EQ(MaskUtils::formatarQuantidade(-0.0), s("0,000"));
  EXPECT_EQ(MaskUtils::formatarQuantidade(-0.0001), s("0,000"));
  EXPECT_EQ(MaskUtils::formatarQuantidade(0.5, 0), s("1"));
  EXPECT_EQ(MaskUtils::formatarInteiro(2500), s("2.500"));
  EXPECT_EQ(MaskUtils::formatarInteiro(750), s("750"));
  EXPECT_EQ(MaskUtils::formatarInteiro(-2500750), s("-2.500.750"));
  EXPECT_EQ(MaskUtils::formatarInteiro(0), s("0"));
  EXPECT_EQ(MaskUtils::formatarPercentual(12.5), s("12,50"));
  // Percentages have two decimals and, unlike quantities, no grouping point.
  EXPECT_EQ(MaskUtils::formatarPercentual(1234.567), s("1234,57"));
  EXPECT_EQ(MaskUtils::formatarPercentual(-3.0), s("-3,00"));
}

TEST(MaskUtilsTest, ParseBrDouble) {
  struct Case {
    const char* text;
    double expected;
  };
  // Without a comma, a single point is the decimal mark ("1.5") while repeated points are grouping
  // ("2.500.750"). With a comma, the points are grouping. Text around the number, such as "R$" or
  // "kg", is skipped.
  const Case cases[] = {
      {"2.500,75", 2500.75}, {"R$ 2.500,75", 2500.75}, {"1.234,56", 1234.56}, {"2.500.750", 2500750}, {"1.5", 1.5},
      {"1,5 kg", 1.5},       {"-0,5", -0.5},           {" 42 ", 42},          {"0,001", 0.001},       {",5", 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MaskUtils::parseBrDouble(s(c.text)), c.expected) << c.text;
  // A fallback other than zero shows that the caller's own value comes back, and not a built-in
  // default.
  for (const char* bad : {"", "   ", "abc", "-", "1-2", "1,2,3", "."}) {
    EXPECT_DOUBLE_EQ(MaskUtils::parseBrDouble(s(bad), -7.25), -7.25) << bad;
  }
  EXPECT_DOUBLE_EQ(MaskUtils::parseBrDouble(s("abc")), 0.0);
  EXPECT_DOUBLE_EQ(MaskUtils::parseQuantidade(s("1,250")), 1.25);
  EXPECT_DOUBLE_EQ(MaskUtils::parseQuantidade(s("x")), 0.0);
}

// A whole-number field never keeps the decimals it was given, and never reads grouping
// points as digits of a smaller number.
TEST(MaskUtilsTest, ParseBrInteiro) {
  const QString decimais = s("Informe um número inteiro, sem casas decimais.");
  const QString soNumeros = s("Informe apenas números.");
  struct Case {
    const char* text;
    std::optional<qint64> expected;
    QString erro;
  };
  // There are three outcomes: a value, nothing with no reason for a blank field, and nothing with
  // a reason. "1.200,00" passes because its decimals are zero. "12.00" and "1.2000" don't, since a
  // grouping point needs exactly three digits after it. The last row would fit a qint64, so the
  // limit on size is the function's own.
  const Case cases[] = {
      {"12005", 12005, {}},
      {"1.200", 1200, {}},
      {" 1.200.000 ", 1200000, {}},
      {"1.200,00", 1200, {}},
      {"0", 0, {}},
      {"-35", -35, {}},
      {"007", 7, {}},
      {"", std::nullopt, {}},
      {"   ", std::nullopt, {}},
      {"1.200,5", std::nullopt, decimais},
      {"1200,5", std::nullopt, decimais},
      {"1.5", std::nullopt, decimais},
      {"12.00", std::nullopt, decimais},
      {",5", std::nullopt, decimais},
      {"1.2000", std::nullopt, decimais},
      {"12 kg", std::nullopt, soNumeros},
      {"abc", std::nullopt, soNumeros},
      {"1-2", std::nullopt, soNumeros},
      {"9999999999999999", std::nullopt, s("Número grande demais.")},
  };
  for (const Case& c : cases) {
    // Starts with other text, so the rows without a reason also prove that the call clears an old
    // message.
    QString erro = s("antes");
    EXPECT_EQ(MaskUtils::parseBrInteiro(s(c.text), &erro), c.expected) << c.text;
    EXPECT_EQ(erro, c.erro) << c.text;
  }
  EXPECT_EQ(MaskUtils::parseBrInteiro(s("1.200,5")), std::nullopt);  // without a place for the reason
}

TEST(MaskUtilsTest, ParseBrDecimalReadsOnlyWhatABrazilianTypes) {
  // Stricter than parseBrDouble(): "1.500" is 1500 because its point groups three digits, while
  // "5.5" and ",5" are refused instead of being read as 5.5 and 0.5.
  const struct {
    const char* text;
    std::optional<double> expected;
    bool reason;
  } cases[] = {
      {"1500", 1500, false},        {"1.500", 1500, false},      {"1.500,75", 1500.75, false},
      {" 5,5 ", 5.5, false},        {"-2,25", -2.25, false},     {"", std::nullopt, false},
      {"  ", std::nullopt, false},  {"5.5", std::nullopt, true}, {"1,500.00", std::nullopt, true},
      {"1.50", std::nullopt, true}, {",5", std::nullopt, true},  {"mil reais", std::nullopt, true},
      {"nan", std::nullopt, true},
  };
  for (const auto& c : cases) {
    QString erro = QStringLiteral("antes");
    EXPECT_EQ(MaskUtils::parseBrDecimal(QString::fromLatin1(c.text), &erro), c.expected) << c.text;
    // Only whether a reason is given is checked, so its wording can change.
    EXPECT_EQ(!erro.isEmpty(), c.reason) << c.text << ": " << erro.toStdString();
  }
}

TEST(RegistroCodigoHelperTest, DisplayCode) {
  struct Case {
    QString numero;
    QString id;
    const char* code;
  };
  // The number is used unless it is blank or the word "null"; after that comes the id. Their
  // digits are padded to six. A long number keeps its last eight, 987654321 giving 87654321, and
  // an id its last six. With neither, the code is 000000.
  const Case cases[] = {
      {s("42"), QString(), "000042"},
      {s(" 42 "), s("0190f3a2-7c1e-7b40-9a4d-3e5f60718293"), "000042"},
      {s("987654321"), QString(), "87654321"},
      {s("NF-1234"), QString(), "001234"},
      {QString(), s("0190f3a2-7c1e-7b40-9a4d-3e5f60718293"), "718293"},
      {s("null"), s("abc-12"), "000012"},
      {s("   "), s("x9"), "000009"},
      {QString(), QString(), "000000"},
      {s(""), s("   "), "000000"},
      {s("abc"), QString(), nullptr},  // no digit: hashed
  };
  for (const Case& c : cases) {
    const QString got = RegistroCodigoHelper::formatarNumero(c.numero, c.id);
    if (c.code) {
      EXPECT_EQ(got, s(c.code)) << c.numero.toStdString() << " / " << c.id.toStdString();
      EXPECT_EQ(RegistroCodigoHelper::formatarTag(c.numero, c.id), QLatin1Char('#') + s(c.code));
    }
  }
  // "abc": h = 96354, code = 96354 % 999999 + 1
  EXPECT_EQ(RegistroCodigoHelper::formatarNumero(s("abc")), s("096355"));
  // The 96354 above is 97*31*31 + 98*31 + 99, taken from the character codes. The same text has to
  // give the same code on each call, since nothing here stores it.
  EXPECT_EQ(RegistroCodigoHelper::formatarNumero(QString(), s("pedido")),
            RegistroCodigoHelper::formatarNumero(QString(), s("pedido")));
  // long texts stay inside 31 bits and give a code between 000001 and 999999
  const QString longCode = RegistroCodigoHelper::formatarNumero(QString(), QString(500, QLatin1Char('z')));
  EXPECT_EQ(longCode.size(), 6);
  // The + 1 after the remainder keeps a hashed code away from 000000, which stands for a record
  // with neither number nor id.
  EXPECT_GE(longCode.toInt(), 1);
}
