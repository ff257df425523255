#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include "core/database/interfaces/database_executor.h"

// How the payload of a queued change (`sync_outbox.payload`, `sync_dead_letter.payload`) is
// kept. On a SQLite file the JSON text is stored compressed, as a blob that starts with a tag
// byte (01: deflated, as this release writes; 02: a zstd frame, read so that a later release
// may write it); on the server engines, and in rows written before, it is the plain text.
// Every reader takes the text through texto(), which reads every form, so what is sent never
// depends on how it was kept.
namespace SyncPayloadCodec {

// The value to store for `json` through `ex`: the tagged deflated bytes on a SQLite file when
// they are shorter than the text, else the text itself.
QVariant paraGravar(DatabaseExecutor& ex, const QString& json);
// As paraGravar, from the JSON text already in UTF-8 (a large row's text is not converted twice).
QVariant paraGravarUtf8(DatabaseExecutor& ex, QByteArrayView json);
// The tagged deflated bytes of `json` (whatever their size), for callers that choose the form.
QByteArray compactar(const QString& json);

// The JSON text of a stored payload: text as it is, untagged bytes as UTF-8, tagged bytes
// decompressed; null reads as empty text. Throws AppException when tagged bytes are damaged.
QString texto(const QVariant& armazenado);

// As texto(), with damaged bytes read as empty text: for look-ups and lists that must go on.
QString textoOuVazio(const QVariant& armazenado);
// The row with its "payload" column as text (textoOuVazio), for rows handed on to lists.
DbRow comTexto(DbRow linha);

// Whether the stored value is in a compressed (tagged) form.
bool compactado(const QVariant& armazenado);

}  // namespace SyncPayloadCodec
