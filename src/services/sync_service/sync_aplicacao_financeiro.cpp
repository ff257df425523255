// The field maps of the apply branches and the upsert they share, and the branch of a promotion's
// link to a store (a link is never updated). The tables applied through a field map are in
// sync_aplicacao_tabelas.cpp.
#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_aplicacao_mapa.h"
#include "services/sync_service/sync_service.h"

QVariant SyncMapa::primeiroDe(const QVariantMap& p, const QStringList& chaves) {
  for (const QString& c : chaves) {
    const QVariant v = p.value(c);
    if (SyncCampos::temValor(v)) return v;
  }
  return {};
}

QVariantMap SyncMapa::montar(const QList<Campo>& campos, const AlteracaoServidor& a) {
  QVariantMap out;
  for (const Campo& c : campos) {
    QVariant v = primeiroDe(a.payload, c.chaves);
    if (!SyncCampos::temValor(v)) {
      if (c.padrao == Padrao::agora)
        v = a.agora;
      else if (c.padrao == Padrao::dataHoje)
        v = a.agora.left(10);
      else
        v = c.valor;
    } else if (c.conversao == Conversao::real) {
      v = SyncCampos::real(v, QString::fromLatin1(c.coluna));
    } else if (c.conversao == Conversao::texto) {
      v = SyncCampos::texto(v);
    }
    out.insert(QString::fromLatin1(c.coluna), v);
  }
  return out;
}

QString SyncMapa::syncIdDe(const AlteracaoServidor& a, bool comUuid) {
  QVariant s = a.payload.value(QStringLiteral("sync_id"));
  if (!SyncCampos::temValor(s) && comUuid) s = a.payload.value(QStringLiteral("uuid"));
  const QString t = SyncCampos::texto(s);
  return t.isEmpty() ? a.entityId : t;
}

QVariant SyncMapa::exclusaoEm(const AlteracaoServidor& a) {
  const QVariant v = SyncCampos::primeiro(a.payload, {"deleted_at", "deletado_em"});
  return SyncCampos::temValor(v) ? v : QVariant(a.agora);
}

void SyncService::gravarPorMapa(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                                const std::optional<QVariantMap>& local, const QString& syncId,
                                const QVariantMap& exclusao, QVariantMap valores, const QVariant& criadoEm) {
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : QString();
  if (a.exclusao) {
    if (local)
      safeUpdate(tx, tabela, exclusao, QStringLiteral("id = ?"), {localId});
    else
      safeUpdate(tx, tabela, exclusao, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, syncId});
    return;
  }
  if (!valores.contains(QStringLiteral("sync_id"))) {
    // the sync-id rule: the change's, else the local row's, else the entity id
    QString s = syncId;
    if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
    valores.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  }
  if (!local) {
    if (!valores.contains(QStringLiteral("id"))) valores.insert(QStringLiteral("id"), a.entityId);
    valores.insert(QStringLiteral("criado_em"), criadoEm.isValid() ? criadoEm : QVariant(a.agora));
    safeInsert(tx, tabela, valores, ConflictAlgorithm::Ignore);
  } else {
    safeUpdate(tx, tabela, valores, QStringLiteral("id = ?"), {localId});
  }
}

bool SyncService::aplicarPromocaoFilial(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("promocao_filiais");
  if (a.exclusao) {
    safeUpdate(tx, tabela,
               {{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                {QStringLiteral("deletado_por"), SyncCampos::ou(a.payload, {"deleted_by"}, QStringLiteral("sync"))}},
               QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.entityId});
  } else if (tx.rawQuery(QStringLiteral("SELECT id FROM promocao_filiais WHERE id = ? LIMIT 1"), {a.entityId})
                 .isEmpty()) {
    // a link is never updated: it exists or it does not
    safeInsert(tx, tabela,
               {{QStringLiteral("id"), a.entityId},
                {QStringLiteral("sync_id"), a.entityId},
                {QStringLiteral("promocao_id"), SyncCampos::primeiro(a.payload, {"promotion_id", "promocao_id"})},
                {QStringLiteral("filial_id"), SyncCampos::primeiro(a.payload, {"branch_id", "filial_id"})},
                {QStringLiteral("criado_em"), SyncCampos::ou(a.payload, {"created_at", "criado_em"}, a.agora)},
                {QStringLiteral("criado_por"), SyncCampos::primeiro(a.payload, {"created_by", "criado_por"})},
                {QStringLiteral("deletado_em"), SyncCampos::primeiro(a.payload, {"deleted_at", "deletado_em"})},
                {QStringLiteral("deletado_por"), SyncCampos::primeiro(a.payload, {"deleted_by", "deletado_por"})}},
               ConflictAlgorithm::Ignore);
  }
  PromotionService::instance().invalidarCache();
  return true;
}
