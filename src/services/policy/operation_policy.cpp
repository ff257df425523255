/*
 * Turns an OriginContext into prefixed text by indexing a name table, whose order must match the
 * enum's.
 */
#include "services/policy/operation_policy.h"

QString toString(OriginContext v) {
  static const char* const names[] = {"SALE_DETAILS", "CUSTOMER_DETAILS", "SUPPLIER_DETAILS", "PRODUCT_DETAILS",
                                      "PURCHASE_ENTRY_DETAILS", "TRANSPORT_REGISTER"};
  return QStringLiteral("OriginContext.") + QString::fromLatin1(names[static_cast<int>(v)]);
}
