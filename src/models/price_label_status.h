#pragma once

#include <QString>

// The kind of price a history row records; only the sale price is tracked.
class PriceType {
 public:
  enum Valor : int { salePrice };
  constexpr PriceType(Valor v = salePrice) : valor_(v) {}  // NOLINT
  constexpr operator Valor() const { return valor_; }      // NOLINT
  QString code() const { return QStringLiteral("SALE_PRICE"); }

 private:
  Valor valor_;
};

// What changed a price; only the product form does.
class PriceChangeSource {
 public:
  enum Valor : int { productEdit };
  constexpr PriceChangeSource(Valor v = productEdit) : valor_(v) {}  // NOLINT
  constexpr operator Valor() const { return valor_; }                // NOLINT
  QString code() const { return QStringLiteral("PRODUCT_EDIT"); }

 private:
  Valor valor_;
};

// The shelf-label status of a price change. Unknown or absent codes read as `pending`;
// "PRINTED" reads as `sent`.
class PriceLabelStatus {
 public:
  enum Valor : int { pending, queued, sent, ignored };
  constexpr PriceLabelStatus(Valor v = pending) : valor_(v) {}  // NOLINT
  constexpr operator Valor() const { return valor_; }           // NOLINT

  static PriceLabelStatus fromCode(const QString& code) {
    const QString c = code.trimmed().toUpper();
    if (c == u"QUEUED") return queued;
    if (c == u"SENT" || c == u"PRINTED") return sent;
    if (c == u"IGNORED") return ignored;
    return pending;
  }
  QString code() const {
    switch (valor_) {
      case queued:
        return QStringLiteral("QUEUED");
      case sent:
        return QStringLiteral("SENT");
      case ignored:
        return QStringLiteral("IGNORED");
      case pending:
        break;
    }
    return QStringLiteral("PENDING");
  }

 private:
  Valor valor_;
};
