#include "core/database/migrations/schema_support.h"

#include <QDateTime>

#include "core/utils/log.h"
#include "core/utils/uuid_util.h"

namespace SchemaSupport {

QString agoraIsoUtc() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QString novoUuidV7() { return UuidUtil::v7(); }

void log(const QString& linha) { Log::info(linha); }

}  // namespace SchemaSupport
