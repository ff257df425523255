#include "repositories/seguradora_repository.h"

#include <QSet>

#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"
#include "repositories/outbox_port.h"

namespace {
const QString kTabelaSeg = QStringLiteral("seguradoras");
const QString kApolicesSeg = QStringLiteral("seguradora_apolices");
}  // namespace

QList<SeguradoraModel> SeguradoraRepository::listar(const std::optional<QString>& busca) const {
  auto db = TransporteCadastro::banco(deps_);
  QStringList cond{QStringLiteral("deletado_em IS NULL")};
  QVariantList args;
  const QString termo = busca.value_or(QString()).trimmed();
  if (!termo.isEmpty()) {
    const QString like = QLatin1Char('%') + termo.toUpper() + QLatin1Char('%');
    const bool temDigito = std::any_of(termo.begin(), termo.end(), [](QChar c) { return c.isDigit(); });
    const QString razao = TextoDobradoSql::contem(*db, QStringLiteral("razao_social"));
    if (temDigito) {
      cond << QStringLiteral("(%1 OR cnpj LIKE ?)").arg(razao);
      args << TextoDobradoSql::contendo(termo)
           << QLatin1Char('%') + DocumentNormalizer::documentCharacters(termo) + QLatin1Char('%');
    } else {
      cond << razao;
      args << TextoDobradoSql::contendo(termo);
    }
  }
  QueryOptions o;
  o.where = cond.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("ativo DESC, razao_social ASC");
  QList<SeguradoraModel> out;
  for (const DbRow& r : db->query(kTabelaSeg, o)) {
    QueryOptions p;
    p.where = QStringLiteral("seguradora_id = ?");
    p.whereArgs = {r.value(QStringLiteral("id")).toString()};
    QList<SeguradoraApoliceModel> apolices;
    for (const DbRow& a : db->query(kApolicesSeg, p)) apolices << SeguradoraApoliceModel::fromMap(a);
    out << SeguradoraModel::fromMap(r, apolices);
  }
  return out;
}

SeguradoraModel SeguradoraRepository::salvar(const SeguradoraModel& seguradora) const {
  auto db = TransporteCadastro::banco(deps_);
  SeguradoraModel m = seguradora;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  for (SeguradoraApoliceModel& a : m.apolices) {
    if (a.id.isEmpty()) a.id = UuidUtil::v7();
    a.seguradoraId = m.id;
  }
  db->transaction([&](DatabaseTransaction& tx) {
    TransporteCadastro::gravar(deps_, tx, kTabelaSeg, m.toMap(), m.id, &m.version);
    QSet<QString> ficam;
    for (const SeguradoraApoliceModel& a : m.apolices) ficam.insert(a.id);
    // a policy taken off the insurer is deleted on the other terminals too
    if (deps_.outbox)
      for (const DbRow& r :
           tx.rawQuery(QStringLiteral("SELECT id, sync_id, version FROM %1 WHERE seguradora_id = ?").arg(kApolicesSeg),
                       {m.id})) {
        const QString id = r.value(QStringLiteral("id")).toString();
        if (ficam.contains(id)) continue;
        QString syncId = r.value(QStringLiteral("sync_id")).toString();
        if (syncId.isEmpty()) syncId = id;
        deps_.outbox->adicionarExclusaoOutbox(tx, TransporteCadastro::versaoDe(r), kApolicesSeg, syncId,
                                              {{QStringLiteral("id"), id}, {QStringLiteral("sync_id"), syncId}});
      }
    tx.remove(kApolicesSeg, QStringLiteral("seguradora_id = ?"), {m.id});
    for (const SeguradoraApoliceModel& a : m.apolices) {
      tx.insert(kApolicesSeg, a.toMap());
      TransporteCadastro::enfileirar(deps_, tx, kApolicesSeg, a.id, QStringLiteral("INSERT"));
    }
  });
  return m;
}

void SeguradoraRepository::excluir(const QString& id) const {
  TransporteCadastro::excluir(
      deps_,
      {kTabelaSeg, id, QStringLiteral("Exclusão/inativação de seguradora"), QStringLiteral("seguradora.excluida"),
       QStringLiteral("Exclusão lógica de seguradora"), kApolicesSeg, QStringLiteral("seguradora_id")});
}
