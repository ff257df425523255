#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>

#include <nlohmann/json.hpp>

// A decoded answer of the central server as the Qt values the apply and load code read: objects
// as maps (keys in their order of arrival), arrays as lists, whole numbers as 64-bit integers.
inline QVariant syncJsonParaVariant(const nlohmann::ordered_json& j) {
  if (j.is_null()) return {};
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_unsigned()) return static_cast<qlonglong>(j.get<std::uint64_t>());
  if (j.is_number_integer()) return static_cast<qlonglong>(j.get<std::int64_t>());
  if (j.is_number_float()) return j.get<double>();
  if (j.is_string()) return QString::fromStdString(j.get<std::string>());
  if (j.is_array()) {
    QVariantList out;
    for (const nlohmann::ordered_json& e : j) out.append(syncJsonParaVariant(e));
    return out;
  }
  QVariantMap out;
  for (const auto& [k, v] : j.items()) out.insert(QString::fromStdString(k), syncJsonParaVariant(v));
  return out;
}
