#include "repositories/manifestacao_evento_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "repositories/outbox_port.h"

ManifestacaoEventoRepository::ManifestacaoEventoRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

void ManifestacaoEventoRepository::salvarEvento(const ManifestacaoDestinatarioEventoModel& evento) const {
  const QVariantMap m = evento.toMap();
  database_->transaction([&](DatabaseTransaction& tx) {
    tx.insert(QStringLiteral("manifestacao_destinatario_evento"), m, ConflictAlgorithm::Replace);
    outbox_.adicionarOutbox(tx, QStringLiteral("manifestacao_destinatario_evento"),
                            m.value(QStringLiteral("id")).toString(), QStringLiteral("INSERT"), m, 1);
  });
}

QList<ManifestacaoDestinatarioEventoModel> ManifestacaoEventoRepository::listarPorChave(
    const QString& chaveAcesso, const QString& empresaId) const {
  QList<ManifestacaoDestinatarioEventoModel> out;
  for (const DbRow& r : database_->rawQuery(
           QStringLiteral("SELECT * FROM manifestacao_destinatario_evento WHERE empresa_id = ? AND chave_acesso = ? "
                          "ORDER BY data_evento DESC, sequencia DESC, tentativa DESC"),
           {empresaId, chaveAcesso}))
    out << ManifestacaoDestinatarioEventoModel::fromMap(r);
  return out;
}

int ManifestacaoEventoRepository::contarPorChave(const QString& chaveAcesso, const QString& empresaId) const {
  return static_cast<int>(database_
                              ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM manifestacao_destinatario_evento "
                                                             "WHERE empresa_id = ? AND chave_acesso = ?"),
                                              {empresaId, chaveAcesso})
                              .value_or(0));
}

ManifestacaoEventoRepository::MapaUltimos ManifestacaoEventoRepository::obterMapaUltimosEventos(
    const QString& ambiente, const QString& empresaId) const {
  QStringList cond{QStringLiteral("empresa_id = ?"), QStringLiteral("status_evento = 'REGISTRADO'")};
  QVariantList args{empresaId};
  if (!ambiente.isEmpty()) {
    cond << QStringLiteral("ambiente = ?");
    args << ambiente;
  }
  MapaUltimos m;
  for (const DbRow& r : database_->rawQuery(QStringLiteral("SELECT * FROM manifestacao_destinatario_evento WHERE ") +
                                                cond.join(QStringLiteral(" AND ")) +
                                                QStringLiteral(" ORDER BY data_evento ASC, sequencia ASC"),
                                            args)) {
    ManifestacaoDestinatarioEventoModel e = ManifestacaoDestinatarioEventoModel::fromMap(r);
    if (!m.eventos.contains(e.chaveAcesso)) m.ordem << e.chaveAcesso;
    m.eventos.insert(e.chaveAcesso, e);
  }
  return m;
}
