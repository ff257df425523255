/*
 * Converts a product picture between a variant map and typed fields, using small readers of its
 * own. They return an empty optional for a missing or null value, and the date and number readers
 * do the same for text they cannot convert, so fromMap alone decides which default applies.
 * Writing turns empty optionals into null variants, which the same readers take as absent when the
 * map is read again.
 */
#include "models/produto_imagem_model.h"

#include "core/utils/uuid_util.h"

namespace {

// A missing key and a null value count as the same absence. An empty string is a present value, so
// an empty mime_type stays empty and does not become image/webp.
bool ausenteImagem(const QVariantMap& m, const char* col) {
  const auto it = m.constFind(QLatin1String(col));
  return it == m.constEnd() || it->isNull();
}

std::optional<QString> textoImagem(const QVariantMap& m, const char* col) {
  if (ausenteImagem(m, col)) return std::nullopt;
  return m.value(QLatin1String(col)).toString();
}

std::optional<QDateTime> dataImagem(const QVariantMap& m, const char* col) {
  if (ausenteImagem(m, col)) return std::nullopt;
  const QDateTime d = QDateTime::fromString(m.value(QLatin1String(col)).toString(), Qt::ISODateWithMs);
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

// Going through double accepts integers, reals and numeric text alike; the cast drops the
// fraction, so 12.9 gives 12. Text that is not a number gives no value rather than 0, which lets
// the caller's default apply.
std::optional<int> inteiroImagem(const QVariantMap& m, const char* col) {
  if (ausenteImagem(m, col)) return std::nullopt;
  bool ok = false;
  const double d = m.value(QLatin1String(col)).toDouble(&ok);
  return ok ? std::optional<int>(static_cast<int>(d)) : std::nullopt;
}

// An invalid QVariant stands for "no value" and is bound as NULL by Qt SQL; an empty string or a 0
// would read back as real data.
QVariant valorOpcionalDaImagem(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); }
QVariant valorOpcionalDaImagem(const std::optional<int>& n) { return n ? QVariant(*n) : QVariant(); }
// Milliseconds are kept, and a UTC time is written with a trailing Z, so it is still UTC when
// dataImagem parses it.
QVariant isoImagem(const std::optional<QDateTime>& d) {
  return d ? QVariant(d->toString(Qt::ISODateWithMs)) : QVariant();
}

}  // namespace

// The id and the uuid come from separate calls and differ. Both times share one clock reading,
// which relies on criadoEm being declared before atualizadoEm.
ProdutoImagemModel::ProdutoImagemModel()
    : id(UuidUtil::v7()), uuid(UuidUtil::v7()), criadoEm(QDateTime::currentDateTimeUtc()), atualizadoEm(criadoEm) {}

ProdutoImagemModel ProdutoImagemModel::fromMap(const QVariantMap& m) {
  // The constructor's id, uuid and times stay in place wherever the row has nothing to replace
  // them.
  ProdutoImagemModel r;
  if (const auto v = textoImagem(m, "id")) r.id = *v;
  if (const auto v = textoImagem(m, "uuid")) r.uuid = *v;
  r.productId = textoImagem(m, "product_id").value_or(QString());
  r.fileName = textoImagem(m, "file_name").value_or(QString());
  r.relativePath = textoImagem(m, "relative_path").value_or(QString());
  r.thumbRelativePath = textoImagem(m, "thumb_relative_path");
  r.remoteKey = textoImagem(m, "remote_key");
  r.mimeType = textoImagem(m, "mime_type").value_or(QStringLiteral("image/webp"));
  r.fileSize = inteiroImagem(m, "file_size").value_or(0);
  r.width = inteiroImagem(m, "width");
  r.height = inteiroImagem(m, "height");
  r.hashSha256 = textoImagem(m, "hash_sha256").value_or(QString());
  r.version = inteiroImagem(m, "version").value_or(1);
  // A bool is taken as it is; otherwise only a number that converts to 1 marks the primary
  // picture. Text is refused, so "1" reads as false, and so do null and a missing column, although
  // a newly constructed picture starts as primary.
  const QVariant primary = m.value(QStringLiteral("is_primary"));
  r.isPrimary = primary.typeId() == QMetaType::Bool
                    ? primary.toBool()
                    : (!primary.isNull() && primary.typeId() != QMetaType::QString && primary.toLongLong() == 1);
  r.syncStatus = textoImagem(m, "sync_status").value_or(QStringLiteral("LOCAL_ONLY"));
  r.lastSyncedAt = dataImagem(m, "last_synced_at");
  if (const auto d = dataImagem(m, "criado_em")) r.criadoEm = *d;
  r.criadoPor = textoImagem(m, "criado_por");
  if (const auto d = dataImagem(m, "atualizado_em")) r.atualizadoEm = *d;
  r.atualizadoPor = textoImagem(m, "atualizado_por");
  r.deletadoEm = dataImagem(m, "deletado_em");
  r.deletadoPor = textoImagem(m, "deletado_por");
  r.deleteReason = textoImagem(m, "delete_reason");
  return r;
}

QVariantMap ProdutoImagemModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("uuid"), uuid},
          {QStringLiteral("product_id"), productId},
          {QStringLiteral("file_name"), fileName},
          {QStringLiteral("relative_path"), relativePath},
          {QStringLiteral("thumb_relative_path"), valorOpcionalDaImagem(thumbRelativePath)},
          {QStringLiteral("remote_key"), valorOpcionalDaImagem(remoteKey)},
          {QStringLiteral("mime_type"), mimeType},
          {QStringLiteral("file_size"), fileSize},
          {QStringLiteral("width"), valorOpcionalDaImagem(width)},
          {QStringLiteral("height"), valorOpcionalDaImagem(height)},
          {QStringLiteral("hash_sha256"), hashSha256},
          {QStringLiteral("version"), version},
          {QStringLiteral("is_primary"), isPrimary ? 1 : 0},
          {QStringLiteral("sync_status"), syncStatus},
          {QStringLiteral("last_synced_at"), isoImagem(lastSyncedAt)},
          {QStringLiteral("criado_em"), criadoEm.toString(Qt::ISODateWithMs)},
          {QStringLiteral("criado_por"), valorOpcionalDaImagem(criadoPor)},
          {QStringLiteral("atualizado_em"), atualizadoEm.toString(Qt::ISODateWithMs)},
          {QStringLiteral("atualizado_por"), valorOpcionalDaImagem(atualizadoPor)},
          {QStringLiteral("deletado_em"), isoImagem(deletadoEm)},
          {QStringLiteral("deletado_por"), valorOpcionalDaImagem(deletadoPor)},
          {QStringLiteral("delete_reason"), valorOpcionalDaImagem(deleteReason)}};
}
