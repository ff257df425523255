#pragma once

// JSON for the audit files (.cpp only): nlohmann's ordered_json keeps key order.
#include <nlohmann/json.hpp>

#include <QString>
#include <QVariant>

#include <optional>

namespace AuditJson {

using Json = nlohmann::ordered_json;

// Values JSON has no form for (dates, blobs, custom types) are written as their text,
// so encoding never fails.
Json fromVariant(const QVariant& value);
// Objects become AuditDetails (key order kept), arrays QVariantList.
QVariant toVariant(const Json& json);
// Compact text.
QString dump(const Json& json);
// Nothing when the text is not JSON.
std::optional<Json> parse(const QString& text);

}  // namespace AuditJson
