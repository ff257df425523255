/*
 * Builds a category from a table row or server payload, turns it back into a row and reads its
 * colour text. Reading passes through the constructor, which settles both identifiers, and then
 * overwrites the remaining fields, including the timestamps the constructor set.
 */
#include "models/categoria_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

// The sync id is the trimmed syncId_, else the trimmed id_, else a new UUID, so with neither given
// id and syncId are two different UUIDs. atualizadoEm copies criadoEm, which must stay declared
// before it.
CategoriaModel::CategoriaModel(const QString& nome_, const QString& icone_, const QString& corHex_, const QString& id_,
                               const QString& syncId_)
    : id(id_.isEmpty() ? UuidUtil::v7() : id_),
      syncId(!syncId_.trimmed().isEmpty() ? syncId_.trimmed()
                                          : (!id_.trimmed().isEmpty() ? id_.trimmed() : UuidUtil::v7())),
      nome(nome_),
      icone(icone_),
      corHex(corHex_),
      criadoEm(QDateTime::currentDateTime()),
      atualizadoEm(criadoEm) {}

CategoriaModel CategoriaModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  constexpr const char* reg = "categoria";
  CategoriaModel c(texto(valor(row, "nome", "name")).value_or(QString()),
                   texto(valor(row, "icone", "icon")).value_or(QStringLiteral("category")),
                   texto(valor(row, "cor_hex", "color_hex")).value_or(QStringLiteral("#16A34A")),
                   texto(valor(row, "id")).value_or(QString()), texto(valor(row, "sync_id")).value_or(QString()));
  c.ativo = booleano(valor(row, "ativo", "active"), true);
  c.version = static_cast<int>(inteiro(valor(row, "version"), "version", reg).value_or(1));
  // One instant serves both defaults, so a row with neither date gets equal times.
  const QDateTime agora = QDateTime::currentDateTime();
  c.criadoEm = dataHora(valor(row, "criado_em"), "criado_em", reg).value_or(agora);
  c.atualizadoEm = dataHora(valor(row, "atualizado_em"), "atualizado_em", reg).value_or(agora);
  c.deletadoEm = dataHora(valor(row, "deletado_em"), "deletado_em", reg);
  c.deletadoPor = texto(valor(row, "deletado_por"));
  return c;
}

QVariantMap CategoriaModel::toMap() const {
  using namespace LeituraLinha;
  return {{QStringLiteral("id"), id},
          {QStringLiteral("sync_id"), syncId},
          {QStringLiteral("nome"), nome.trimmed()},
          {QStringLiteral("icone"), icone},
          {QStringLiteral("cor_hex"), corHex},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("version"), version},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)},
          {QStringLiteral("deletado_em"), ouNulo(deletadoEm)},
          {QStringLiteral("deletado_por"), ouNulo(deletadoPor)}};
}

QColor CategoriaModel::parseColor(const QString& texto) {
  static const QColor padrao(0x16, 0xA3, 0x4A);
  QString t = texto;
  t.remove(QLatin1Char('#'));
  t = t.trimmed();
  bool ok = false;
  // The length decides the form: "#16A34A" becomes 16A34A and gets alpha FF, while "8016A34A"
  // carries its own alpha 80. A three-digit "#FFF" falls to the default.
  if (t.size() == 6) {
    const uint v = t.toUInt(&ok, 16);
    if (ok) return QColor::fromRgba(0xFF000000u | v);
  } else if (t.size() == 8) {
    const uint v = t.toUInt(&ok, 16);
    if (ok) return QColor::fromRgba(v);
  }
  return padrao;
}
