#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// A product's GTIN read by GS1's grammar: 8, 12, 13 or 14 digits with a valid check digit,
// known by one 14-digit form (zeros on the left). Blanks, dots and dashes between the digits
// are spelling. "SEM GTIN", blanks, all zeros, a failed check digit or a shop's own code are
// no GTIN: they identify no product across terminals.
class Gtin {
 public:
  static std::optional<Gtin> ler(const QString& texto);
  // The lengths GS1 gives a GTIN: 8, 12, 13 and 14 digits.
  static const QList<int>& comprimentos();
  // Text that stands for "no barcode": blank, all zeros, "SEM GTIN" / "S/ GTIN" in any case.
  static bool semCodigo(const QString& texto);
  // The GS1 check digit over `digitos` without it; -1 for text that is not all ASCII digits.
  static int digitoVerificador(const QString& digitos);

  const QString& normal() const { return normal_; }
  // Its digits as written, without the blanks or dashes: how a barcode is stored.
  const QString& digitos() const { return digitos_; }
  // The digit spellings a stored barcode of this GTIN may hold: 14, 13, 12 and 8 digits, as
  // far as the leading zeros allow.
  QStringList grafias() const;
  // What a look-up by barcode matches for a typed text: a GTIN's spellings and the text as
  // typed; another text only as typed; nothing for a placeholder of no barcode.
  static QStringList grafiasDaBusca(const QString& texto);
  // Those spellings as a look-up's IN list: its marks ("?, ?, ?") and the values bound to them,
  // both empty for a placeholder of no barcode.
  struct ListaDaBusca {
    QString marcas;
    QVariantList valores;
    bool vazia() const { return valores.isEmpty(); }
  };
  static ListaDaBusca listaDaBusca(const QString& texto);
  // The key twins and the duplicate check compare: the normal form, or empty for no GTIN.
  static QString chave(const QString& texto);

  bool operator==(const Gtin& o) const { return normal_ == o.normal_; }

 private:
  explicit Gtin(QString digitos)
      : normal_(digitos.rightJustified(14, QLatin1Char('0'))), digitos_(std::move(digitos)) {}
  QString normal_;
  QString digitos_;
};
