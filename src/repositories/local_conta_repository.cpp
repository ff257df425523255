#include "repositories/local_conta_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/versao_lida.h"
#include "core/utils/date_formatter.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/titulo_comum.h"

namespace {

int lcUsos(DatabaseExecutor& db, const QString& id) {
  int usos = 0;
  for (const char* t : {"livro_caixa", "contas_pagar", "contas_receber", "titulo_baixas"}) {
    const QString tabela = QString::fromLatin1(t);
    const QSet<QString> cols = TituloComum::colunas(db, tabela);
    if (!cols.contains(QStringLiteral("local_conta_id"))) continue;
    const QString vivo = cols.contains(QStringLiteral("deletado_em"))
                             ? QStringLiteral(" AND deletado_em IS NULL")
                             : QStringLiteral(" AND COALESCE(status, '') <> 'ESTORNADA'");
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE local_conta_id = ?").arg(tabela) + vivo;
    QVariantList args{id};
    if (cols.contains(QStringLiteral("local_conta_destino_id"))) {
      sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (local_conta_id = ? OR local_conta_destino_id = ?)")
                .arg(tabela) +
            vivo;
      args << id;
    }
    usos += static_cast<int>(db.firstIntValue(sql, args).value_or(0));
  }
  return usos;
}

}  // namespace

LocalContaRepository::LocalContaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> LocalContaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<LocalContaModel> LocalContaRepository::getAll() const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT * FROM locais_conta WHERE deletado_em IS NULL ORDER BY nome ASC"));
  QList<LocalContaModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << LocalContaModel::fromMap(r);
  return out;
}

void LocalContaRepository::insert(const LocalContaModel& conta) const {
  // an account may open overdrawn, never beyond what a shop handles either way
  for (const qint64 saldo : {conta.saldoInicialCentavos, conta.saldoAtualCentavos})
    if (saldo > LimitesRetaguarda::kValorMaximoCentavos || saldo < -LimitesRetaguarda::kValorMaximoCentavos)
      throw AppException(QStringLiteral("O saldo inicial da conta passa do limite de %1.")
                             .arg(CurrencyFormatter::formatCentavos(LimitesRetaguarda::kValorMaximoCentavos)));
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("locais_conta"), conta.toMap());
  db()->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap row = TituloComum::filtrado(tx, QStringLiteral("locais_conta"), conta.toMap());
    tx.insert(QStringLiteral("locais_conta"), row);
    AuditService::instance().logCreate(row, row.value(QStringLiteral("id")).toString(), QStringLiteral("local_conta"),
                                       &tx);
    outbox_.adicionarOutbox(tx, QStringLiteral("locais_conta"), row.value(QStringLiteral("id")).toString(),
                            QStringLiteral("INSERT"), row, 1);
  });
}

int LocalContaRepository::update(const LocalContaModel& conta) const {
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("locais_conta"), conta.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) {
    QVariantMap row = conta.toMap();
    row.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
    row.remove(QStringLiteral("id"));
    // a typed balance would overwrite what the postings moved since the form was opened
    row.remove(QStringLiteral("saldo_atual_centavos"));
    row.remove(QStringLiteral("saldo_inicial_centavos"));
    row = TituloComum::filtrado(tx, QStringLiteral("locais_conta"), row);
    // a new account is not stored yet (0: the caller inserts it)
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM locais_conta WHERE id = ?"), {conta.id});
    const int n =
        VersaoLida::gravar(tx, QStringLiteral("locais_conta"), conta.id, row, conta.version, VersaoLida::Ausente::zero);
    if (n > 0) TituloComum::enfileirar(tx, outbox_, QStringLiteral("locais_conta"), conta.id, QStringLiteral("UPDATE"));
    if (n > 0 && !antes.isEmpty())
      AuditService::instance().logUpdate(row, antes.first(), conta.id, QStringLiteral("local_conta"), &tx);
    return n;
  });
}

int LocalContaRepository::verificarUso(const QString& id) const {
  auto d = db();
  return lcUsos(*d, id);
}

int LocalContaRepository::remove(const QString& id) const {
  const AuditContext quem = AuditContext::current();
  const QString por = quem.usuarioNome().isEmpty() ? QStringLiteral("Sistema") : quem.usuarioNome();
  return db()->transaction([&](DatabaseTransaction& tx) {
    const DbRows linha = tx.rawQuery(QStringLiteral("SELECT id, sync_id, version, saldo_atual_centavos FROM "
                                                    "locais_conta WHERE id = ? AND deletado_em IS NULL LIMIT 1"),
                                     {id});
    if (linha.isEmpty()) return 0;
    const qint64 saldo = linha.first().value(QStringLiteral("saldo_atual_centavos")).toLongLong();
    const int usos = lcUsos(tx, id);
    if (saldo != 0 || usos > 0)
      throw AppException(QStringLiteral("Não foi possível excluir esta conta pois ela possui saldo ou %1 "
                                        "movimentação(ões) vinculada(s). Por integridade, utilize a opção "
                                        "\"Inativar\".")
                             .arg(usos),
                         QStringLiteral("LOCAL_CONTA_EM_USO"));
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const int n = tx.rawUpdate(QStringLiteral("UPDATE locais_conta SET deletado_em = ?, deletado_por = ?, ativo = 0, "
                                              "atualizado_em = ? WHERE id = ? AND deletado_em IS NULL"),
                               {agora, por, agora, id});
    const QVariant sync = linha.first().value(QStringLiteral("sync_id"));
    const QString syncId = sync.isNull() || sync.toString().isEmpty() ? id : sync.toString();
    bool inteira = false;
    const int versao = linha.first().value(QStringLiteral("version")).toInt(&inteira);
    outbox_.adicionarExclusaoOutbox(tx, inteira && versao > 0 ? versao : 1, QStringLiteral("locais_conta"), syncId,
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("sync_id"), syncId},
                                     {QStringLiteral("deletado_em"), agora},
                                     {QStringLiteral("deletado_por"), por},
                                     {QStringLiteral("ativo"), 0},
                                     {QStringLiteral("atualizado_em"), agora}});
    return n;
  });
}
