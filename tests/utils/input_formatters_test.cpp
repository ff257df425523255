#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"

#include <QStringList>

#include <ostream>

void PrintTo(const TextEditValue& v, std::ostream* os) { *os << '"' << v.text.toStdString() << "\"@" << v.cursor; }

namespace {

TextEditValue val(const char* text, int cursor = -1) {
  const QString t = QString::fromUtf8(text);
  return {t, cursor < 0 ? static_cast<int>(t.size()) : cursor};
}

// Types each character at the end of the field, as a user would, and returns every
// value shown along the way.
QStringList typeAtEnd(const InputFormatter& f, const QString& keys, TextEditValue start = {}) {
  QStringList shown;
  TextEditValue current = start;
  for (const QChar k : keys) {
    const QString typed = current.text + k;
    current = f.formatEditUpdate(current, {typed, static_cast<int>(typed.size())});
    shown << current.text;
  }
  return shown;
}

TextEditValue backspaceAtEnd(const InputFormatter& f, const TextEditValue& current) {
  const QString typed = current.text.left(current.text.size() - 1);
  return f.formatEditUpdate(current, {typed, static_cast<int>(typed.size())});
}

QStringList list(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* i : items) out << QString::fromUtf8(i);
  return out;
}

}  // namespace

TEST(CpfCnpjInputFormatterTest, GrowsFromCpfToCnpjAndBack) {
  CpfCnpjInputFormatter f;
  const QStringList shown = typeAtEnd(f, QStringLiteral("11222333000181"));
  EXPECT_EQ(shown.mid(0, 11), list({"1", "11", "112", "112.2", "112.22", "112.223", "112.223.3", "112.223.33",
                                    "112.223.330", "112.223.330-0", "112.223.330-00"}));
  EXPECT_EQ(shown.mid(11), list({"11.222.333/0001", "11.222.333/0001-8", "11.222.333/0001-81"}));

  const TextEditValue full = val("11.222.333/0001-81");
  EXPECT_EQ(f.formatEditUpdate(full, val("11.222.333/0001-819")), full);  // a 15th digit changes nothing

  const TextEditValue twelve = f.formatEditUpdate(full, val("11.222.333/0001-8"));
  EXPECT_EQ(twelve, val("11.222.333/0001-8"));
  EXPECT_EQ(backspaceAtEnd(f, backspaceAtEnd(f, twelve)), val("112.223.330-00"));
  EXPECT_EQ(f.formatEditUpdate(val(""), val("1#2 ")), val("12"));
}

// Where a CPF is asked a letter changes nothing: a name typed into it leaves its digits only;
// letters are a CNPJ's, where one is asked.
TEST(CpfInputFormatterTest, ACpfTakesDigitsAndLettersOnlyWhereACnpjIsAsked) {
  const CpfInputFormatter cpf;
  const CpfCnpjInputFormatter pessoa(false);
  const CpfCnpjInputFormatter qualquer;
  const struct {
    const char* nome;
    const InputFormatter& f;
    const char* teclas;
    const char* mostrado;
  } casos[] = {
      {"CPF, um nome digitado", cpf, "Cliente Local S15", "15"},
      {"CPF, inteiro", cpf, "52998224725", "529.982.247-25"},
      {"CPF, um 12º dígito", cpf, "529982247251", "529.982.247-25"},
      {"CPF ou CNPJ de pessoa, um nome digitado", pessoa, "Cliente Local S15", "15"},
      {"CPF ou CNPJ de pessoa, um CNPJ numérico", pessoa, "11222333000181", "11.222.333/0001-81"},
      {"CPF ou CNPJ de pessoa, um CNPJ com letras", pessoa, "12ABC34501DE35", "123.450.135"},
      {"CNPJ pedido, com letras", qualquer, "12ABC34501DE35", "12.ABC.345/01DE-35"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(typeAtEnd(c.f, QString::fromUtf8(c.teclas)).last(), QString::fromUtf8(c.mostrado)) << c.nome;
}

TEST(CepAndPhoneInputFormatterTest, MaskAndStopAtTheLimit) {
  CepInputFormatter cep;
  EXPECT_EQ(typeAtEnd(cep, QStringLiteral("01310100")),
            list({"0", "01", "013", "0131", "01310", "01310-1", "01310-10", "01310-100"}));
  EXPECT_EQ(cep.formatEditUpdate(val("01310-100"), val("01310-1009")), val("01310-100"));

  PhoneInputFormatter phone;
  EXPECT_EQ(typeAtEnd(phone, QStringLiteral("11987654321")),
            list({"(1", "(11", "(11) 9", "(11) 98", "(11) 987", "(11) 9876", "(11) 9876-5", "(11) 9876-54",
                  "(11) 9876-543", "(11) 9876-5432", "(11) 98765-4321"}));
  EXPECT_EQ(phone.formatEditUpdate(val("(11) 98765-4321"), val("(11) 98765-43210")), val("(11) 98765-4321"));
  EXPECT_EQ(phone.formatEditUpdate(val("(1"), val("(")), val(""));

  // Brazil's country code is kept on screen; the customer record's rule drops it on save
  EXPECT_EQ(typeAtEnd(phone, QStringLiteral("34"), val("(55) 11987-6543")),
            list({"+55 (11) 9876-5433", "+55 (11) 98765-4334"}));
  const TextEditValue colado = phone.formatEditUpdate(val(""), val("+55 11 98765-4321"));
  EXPECT_EQ(colado, val("+55 (11) 98765-4321"));
  EXPECT_EQ(DocumentNormalizer::normalizePhone(colado.text), QStringLiteral("11987654321"));
  EXPECT_EQ(phone.formatEditUpdate(val(""), val("+55 11 3456-7890")), val("+55 (11) 3456-7890"));
  // DDD 55 without a country code stays a national number
  EXPECT_EQ(phone.formatEditUpdate(val(""), val("55987654321")), val("(55) 98765-4321"));
  EXPECT_EQ(phone.formatEditUpdate(val("+55 (11) 98765-4321"), val("+55 (11) 98765-43210")),
            val("+55 (11) 98765-4321"));
  EXPECT_EQ(phone.formatEditUpdate(val(""), val("+44 20 7946 0958")), val(""));
}

TEST(CurrencyInputFormatterTest, DigitsAreCentavos) {
  CurrencyInputFormatter f;
  EXPECT_EQ(typeAtEnd(f, QStringLiteral("750")), list({"0,07", "0,75", "7,50"}));
  EXPECT_EQ(f.formatEditUpdate(val("0,07"), val("0,0")), val("0,00"));
  EXPECT_EQ(f.formatEditUpdate(val("7,50"), val("")), val("0,00"));
  EXPECT_EQ(f.formatEditUpdate(val("0,00"), val("R$ 2.500,75")), val("2.500,75"));
  EXPECT_EQ(f.formatEditUpdate(val("0,00"), val("1234567890123")), val("123.456.789,01"));
  EXPECT_EQ(typeAtEnd(f, QStringLiteral("12345678")).last(), QStringLiteral("123.456,78"));
}

TEST(IntegerInputFormatterTest, GroupsAndKeepsTheCursorOnItsDigit) {
  IntegerInputFormatter f;
  EXPECT_EQ(typeAtEnd(f, QStringLiteral("12345")), list({"1", "12", "123", "1.234", "12.345"}));
  // Delete key on the first digit: the cursor stays at the start
  EXPECT_EQ(f.formatEditUpdate(val("12.345", 0), val("2.345", 0)), val("2.345", 0));
  // typing in the middle keeps the cursor after the typed digit
  EXPECT_EQ(f.formatEditUpdate(val("1.234", 1), val("19.234", 2)), val("19.234", 2));
  EXPECT_EQ(f.formatEditUpdate(val("123", 3), val("1239", 4)), val("1.239", 5));
  EXPECT_EQ(f.formatEditUpdate(val("1", 1), val("", 0)), val("", 0));
  EXPECT_EQ(f.formatEditUpdate(val("", 0), val("x", 1)), val("", 0));
  EXPECT_EQ(f.formatEditUpdate(val(""), val("123456789012")), val("1.234.567.890"));
  EXPECT_EQ(f.formatEditUpdate(val(""), val("12", 99)), val("12"));  // cursor past the end is clamped
}

TEST(QuantityInputFormatterTest, TypingSequences) {
  QuantityInputFormatter three(3);
  EXPECT_EQ(typeAtEnd(three, QStringLiteral(".")), list({"0,"}));
  EXPECT_EQ(typeAtEnd(three, QStringLiteral(",5")), list({"0,", "0,5"}));
  EXPECT_EQ(typeAtEnd(three, QStringLiteral("7,65432")), list({"7", "7,", "7,6", "7,65", "7,654", "7,654", "7,654"}));
  EXPECT_EQ(typeAtEnd(three, QStringLiteral("7.25")), list({"7", "7,", "7,2", "7,25"}));
  // our own grouping dot is not read as the decimal point
  EXPECT_EQ(typeAtEnd(three, QStringLiteral("12345,5")),
            list({"1", "12", "123", "1.234", "12.345", "12.345,", "12.345,5"}));
  EXPECT_EQ(typeAtEnd(three, QStringLiteral("1234.5")), list({"1", "12", "123", "1.234", "1.234,", "1.234,5"}));
  EXPECT_EQ(typeAtEnd(three, QStringLiteral("1234567890")).last(), QStringLiteral("123.456.789"));
  EXPECT_EQ(typeAtEnd(three, QStringLiteral("1,2,3")).last(), QStringLiteral("1,23"));

  QuantityInputFormatter none(0);
  EXPECT_EQ(typeAtEnd(none, QStringLiteral("12,5")), list({"1", "12", "12", "125"}));
  EXPECT_EQ(none.formatEditUpdate(val(""), val(",")), val("", 0));
  EXPECT_EQ(none.formatEditUpdate(val(""), val("12,5")), val("12"));
}

TEST(QuantityInputFormatterTest, EditsAndCursor) {
  QuantityInputFormatter f(3);
  EXPECT_EQ(f.formatEditUpdate(val(""), val(".", 1)), val("0,", 2));
  EXPECT_EQ(f.formatEditUpdate(val(""), val(",5", 2)), val("0,5", 3));
  EXPECT_EQ(f.formatEditUpdate(val(""), val(",5", 1)), val("0,5", 2));
  EXPECT_EQ(f.formatEditUpdate(val("5"), val("", 0)), val("", 0));
  // Delete key before the first digit: the grouping dot left at the front is dropped
  EXPECT_EQ(f.formatEditUpdate(val("1.234", 0), val(".234", 0)), val("234", 0));
  // a digit typed in the middle of the integer part
  EXPECT_EQ(f.formatEditUpdate(val("12.345,5", 2), val("129.345,5", 3)), val("129.345,5", 3));
  EXPECT_EQ(f.formatEditUpdate(val("1.234,5", 1), val("19.234,5", 2)), val("19.234,5", 2));
  // a decimal digit typed right after the comma
  EXPECT_EQ(f.formatEditUpdate(val("12,5", 3), val("12,75", 4)), val("12,75", 4));
  // a "." typed after the integer digits becomes the comma
  EXPECT_EQ(f.formatEditUpdate(val("1.234", 5), val("1.234.", 6)), val("1.234,", 6));
  // the comma removed with backspace joins the digits
  EXPECT_EQ(f.formatEditUpdate(val("12,5", 3), val("125", 2)), val("125", 2));
  // pasting a whole value over the field
  EXPECT_EQ(f.formatEditUpdate(val("9"), val("1,5 kg")), val("1,5"));
}

TEST(DateInputFormatterTest, SlashesAppearAsDigitsFollow) {
  DateInputFormatter f;
  EXPECT_EQ(typeAtEnd(f, QStringLiteral("12052024")),
            list({"1", "12", "12/0", "12/05", "12/05/2", "12/05/20", "12/05/202", "12/05/2024"}));
  EXPECT_EQ(f.formatEditUpdate(val("12/05/2024"), val("12/05/20245")), val("12/05/2024"));
  EXPECT_EQ(f.formatEditUpdate(val("12/0"), val("12/")), val("12"));
  EXPECT_EQ(f.formatEditUpdate(val(""), val("1a2")), val("12"));
}
