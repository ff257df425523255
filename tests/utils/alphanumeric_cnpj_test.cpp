// CNPJs whose first twelve characters may be letters: validation, the canonical stored
// form, masks and the input field.
#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"

#include <random>

namespace {

// Decodes as UTF-8, so the "À" in the bad-input cases arrives as one character and not two.
QString u8s(const char* text) { return QString::fromUtf8(text); }

// Written from the published rule with the weight tables spelled out, apart from the
// code under test.
QString referenceCheckDigits(const std::string& base) {
  static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  // A character counts as its ASCII code minus 48: '0' is 0, 'A' is 17 and 'Z' is 42. The base
  // must therefore be in capitals and at least twelve characters long.
  for (int i = 0; i < 12; ++i) sum += (base[i] - 48) * w1[i];
  // For 12ABC34501DE the sum is 459, and 459 % 11 = 8, so the digit is 11 - 8 = 3. Remainders 0
  // and 1 give 0, since 11 - r would not fit in one digit.
  const int d1 = sum % 11 < 2 ? 0 : 11 - sum % 11;
  sum = 0;
  for (int i = 0; i < 12; ++i) sum += (base[i] - 48) * w2[i];
  // The first check digit takes the thirteenth place with weight 2. In the same example 418 + 3 *
  // 2 = 424, and 424 % 11 = 6 gives 5, hence the ending 35.
  sum += d1 * w2[12];
  const int d2 = sum % 11 < 2 ? 0 : 11 - sum % 11;
  return QString::number(d1) + QString::number(d2);
}

}  // namespace

TEST(AlphanumericCnpjTest, ValidationCanonicalFormAndMask) {
  struct Case {
    const char* text;
    // The verdict of validarCNPJ alone, so a good CPF has false here and is still normalised and
    // masked.
    bool valid;
    const char* canonical;  // DocumentNormalizer::normalizeCpfCnpj
    const char* shown;      // DocumentFormatter::formatCpfCnpj
  };
  // Validation judges the text as written, marks included, while the canonical form drops the
  // marks first. That is why "12ABC34501DE35#" is refused yet shown masked. Fourteen plain digits
  // are masked even when invalid, but text with letters only when its canonical form is valid. ABN
  // shares its check digits with ABC because N is worth 30 and C 19: a difference of 11 vanishes
  // modulo 11.
  const Case cases[] = {
      {"12.ABC.345/01DE-35", true, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12ABC34501DE35", true, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12abc34501de35", true, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {" 12.abc.345/01de-35 ", true, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12ABC34501DE-35", true, "12ABC34501DE35", "12.ABC.345/01DE-35"},  // a mark may be left out
      {"12ABC34501DE36", false, "12ABC34501DE36", "12ABC34501DE36"},      // wrong check digit: kept as given
      {"12ABN34501DE35", true, "12ABN34501DE35", "12.ABN.345/01DE-35"},   // same digits, another company
      {"11.222.333/0001-81", true, "11222333000181", "11.222.333/0001-81"},
      {"11222333000181", true, "11222333000181", "11.222.333/0001-81"},
      {"00.000.000/0000-00", false, "00000000000000", "00.000.000/0000-00"},
      {"11111111111111", false, "11111111111111", "11.111.111/1111-11"},
      {"529.982.247-25", false, "52998224725", "529.982.247-25"},  // a CPF stays 11 digits
      {"12ABC34501DE3", false, "12ABC34501DE3", "12ABC34501DE3"},
      {"12ABC34501DE355", false, "12ABC34501DE355", "12ABC34501DE355"},
      {"468x4671Q5243578", false, "468x4671Q5243578", "468x4671Q5243578"},  // never cut to its digits
      // bad input: letters in the check digits, characters outside 0-9A-Za-z, marks out of place
      {"12ABC34501DE3A", false, "12ABC34501DE3A", "12ABC34501DE3A"},
      {"12ÀBC34501DE35", false, "12ÀBC34501DE35", "12ÀBC34501DE35"},
      {"12ABC34501DE35#", false, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12ABC_34501DE35", false, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"1.2ABC345/01DE35", false, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12..ABC.345/01DE-35", false, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12.ABC.345-01DE/35", false, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12 ABC 345 01DE 35", false, "12ABC34501DE35", "12.ABC.345/01DE-35"},
      {"12.ABC.345/01DE-35-", false, "12ABC34501DE35", "12.ABC.345/01DE-35"},
  };
  for (const Case& c : cases) {
    const QString text = u8s(c.text);
    EXPECT_EQ(MaskUtils::validarCNPJ(text), c.valid) << c.text;
    EXPECT_EQ(DocumentNormalizer::normalizeCpfCnpj(text), u8s(c.canonical)) << c.text;
    EXPECT_EQ(DocumentFormatter::formatCpfCnpj(text), u8s(c.shown)) << c.text;
  }
}

TEST(AlphanumericCnpjTest, CompanyColumnLabelsAndCpf) {
  // the company column keeps the first 14 digits of numeric text, and letters only as a CNPJ
  EXPECT_EQ(DocumentNormalizer::normalizeCnpj(u8s("12.abc.345/01de-35")), u8s("12ABC34501DE35"));
  // Sixteen digits, of which the last two are dropped. In the next line the word "CNPJ" adds
  // letters and the whole isn't a valid CNPJ, so the text stays as given.
  EXPECT_EQ(DocumentNormalizer::normalizeCnpj(u8s("11.222.333/0001-81-77")), u8s("11222333000181"));
  EXPECT_EQ(DocumentNormalizer::normalizeCnpj(u8s("CNPJ 11.222.333/0001-81")), u8s("CNPJ 11.222.333/0001-81"));
  // Qt compares a null string equal to an empty one, so this accepts either as the result.
  EXPECT_EQ(DocumentNormalizer::normalizeCnpj(QString()), u8s(""));
  EXPECT_EQ(DocumentFormatter::formatCnpj(u8s("12abc34501de35")), u8s("12.ABC.345/01DE-35"));
  EXPECT_EQ(DocumentFormatter::formatCnpj(u8s("12ABC34501DE36")), u8s("12ABC34501DE36"));
  EXPECT_EQ(MaskUtils::formatarCpfCnpj(u8s("12ABC34501DE35")), u8s("12.ABC.345/01DE-35"));

  EXPECT_EQ(MaskUtils::formatarComRotulo(u8s("12ABC34501DE35")), u8s("CNPJ: 12.ABC.345/01DE-35"));
  EXPECT_EQ(MaskUtils::formatarComRotulo(u8s("468x4671Q5243578")), u8s("Doc: 468x4671Q5243578"));
  // The letters keep this from being read as a CPF, so the text is neither masked nor reduced to
  // its digits.
  EXPECT_EQ(MaskUtils::formatarComRotulo(u8s("cpf 390.533.447-05")), u8s("Doc: cpf 390.533.447-05"));
  EXPECT_EQ(MaskUtils::rotuloDocumento(u8s("12.ABC.345/01DE-35")), u8s("CNPJ"));
  // For an unrecognised document this function answers "CPF/CNPJ", where formatarComRotulo uses
  // "Doc".
  EXPECT_EQ(MaskUtils::rotuloDocumento(u8s("12ABC34501DE36")), u8s("CPF/CNPJ"));

  EXPECT_TRUE(MaskUtils::validarCPF(u8s("529.982.247-25")));
  // The trailing letter must make it fail; stripping to digits first would let it through.
  EXPECT_FALSE(MaskUtils::validarCPF(u8s("529.982.247-25a")));
}

TEST(AlphanumericCnpjTest, CheckDigitsAgreeWithTheReferenceOnRandomBases) {
  // The seed is fixed, so a failing base comes up again on the next run with the same standard
  // library.
  std::mt19937 rng(20260717);
  const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The range 0 to 35 matches the 36 characters of the alphabet; lengthening one means changing
  // the other.
  std::uniform_int_distribution<int> pick(0, 35);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int n = 0; n < 1000; ++n) {
    std::string base;
    for (int i = 0; i < 12; ++i) base += alphabet[pick(rng)];
    const QString b = QString::fromStdString(base);
    const QString dv = referenceCheckDigits(base);
    // Fatal on a mismatch, since the rest of the round is built on these digits.
    ASSERT_EQ(DocumentNormalizer::cnpjCheckDigits(b), dv) << base;

    const QString cnpj = b + dv;
    EXPECT_TRUE(MaskUtils::validarCNPJ(cnpj)) << base;
    // Masks the number, lowers its letters and validates the result, so marks and case are tried
    // together.
    EXPECT_TRUE(MaskUtils::validarCNPJ(DocumentFormatter::formatCnpj(cnpj).toLower())) << base;
    EXPECT_EQ(DocumentNormalizer::normalizeCpfCnpj(cnpj.toLower()), cnpj) << base;
    // any other second check digit is refused
    QString wrong = cnpj;
    // Adds 1 to 9 to the digit modulo 10, so the result can't equal the right one. With 5, a draw
    // of 8 gives (5 + 1 + 8) % 10 = 4, and a draw of 9 gives 6, because 9 % 9 is 0.
    wrong[13] = QChar(u'0' + (dv.at(1).unicode() - u'0' + 1 + digit(rng) % 9) % 10);
    EXPECT_FALSE(MaskUtils::validarCNPJ(wrong)) << wrong.toStdString();
  }
  EXPECT_EQ(DocumentNormalizer::cnpjCheckDigits(u8s("12abc34501de")), u8s("")) << "the base is read in canonical form";
  // Eleven characters are one short of a base, and the answer is empty rather than digits worked
  // out from a partial sum.
  EXPECT_EQ(DocumentNormalizer::cnpjCheckDigits(u8s("12ABC34501D")), u8s(""));
}

TEST(AlphanumericCnpjTest, InputFieldTakesLettersInTheFirstTwelvePlaces) {
  CpfCnpjInputFormatter f;
  TextEditValue current;
  QStringList shown;
  for (const QChar k : u8s("12abc34501de35")) {
    const QString typed = current.text + k;
    // Each result is fed back as the old value with the next key at its end, as in real typing.
    // The formatter thus meets its own marks again: "12" plus "a" arrives as "12a" and leaves as
    // "12.A".
    current = f.formatEditUpdate(current, {typed, static_cast<int>(typed.size())});
    shown << current.text;
  }
  // A mark appears only together with the character after it, so "12" has no trailing dot and
  // fourteen keys give fourteen steps.
  EXPECT_EQ(shown, QStringList({"1", "12", "12.A", "12.AB", "12.ABC", "12.ABC.3", "12.ABC.34", "12.ABC.345",
                                "12.ABC.345/0", "12.ABC.345/01", "12.ABC.345/01D", "12.ABC.345/01DE",
                                "12.ABC.345/01DE-3", "12.ABC.345/01DE-35"}));
  EXPECT_EQ(current.cursor, current.text.size());

  // a letter where a check digit goes changes nothing; nor does a 15th character
  const TextEditValue thirteen{u8s("12.ABC.345/01DE-3"), 17};
  EXPECT_EQ(f.formatEditUpdate(thirteen, {u8s("12.ABC.345/01DE-3X"), 18}), thirteen);
  EXPECT_EQ(f.formatEditUpdate(current, {current.text + QLatin1Char('1'), 19}), current);
  // pasted with marks and in lower case
  EXPECT_EQ(f.formatEditUpdate({}, {u8s("12.abc.345/01de-35"), 18}).text, u8s("12.ABC.345/01DE-35"));
  // digits alone still tell a CPF from a CNPJ by their number
  EXPECT_EQ(f.formatEditUpdate({}, {u8s("52998224725"), 11}).text, u8s("529.982.247-25"));
  // Twelve digits are too many for a CPF, so the CNPJ mask applies, without the dash because no
  // check digit has been typed.
  EXPECT_EQ(f.formatEditUpdate({}, {u8s("112223330001"), 12}).text, u8s("11.222.333/0001"));
}
