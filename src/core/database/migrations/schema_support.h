#pragma once

#include <QString>

// Small helpers shared by the schema files; not part of the public interface.
namespace SchemaSupport {

// Current UTC time as ISO-8601 text with milliseconds and the suffix Z.
QString agoraIsoUtc();

// A new UUID version 7 as lower-case text.
QString novoUuidV7();

// One console line; the caller gives the bracketed tag as part of the text.
void log(const QString& linha);

}  // namespace SchemaSupport
