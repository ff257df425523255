#include "repositories/cobranca_registros_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/date_formatter.h"

namespace {
std::shared_ptr<Database> cobOBanco(const std::shared_ptr<Database>& d) {
  return d ? d : DatabaseHelper::instance().database();
}
QString cobAgoraIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }
}  // namespace

// --- charges ---

CobrancaTransacaoRepository::CobrancaTransacaoRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> CobrancaTransacaoRepository::db() const { return cobOBanco(database_); }

void CobrancaTransacaoRepository::save(const CobrancaTransacaoModel& model) const {
  db()->insert(QStringLiteral("cobranca_transacoes"), model.toMap(), ConflictAlgorithm::Replace);
}

std::optional<CobrancaTransacaoModel> CobrancaTransacaoRepository::getUltimaPorContaReceber(
    const QString& contaReceberId) const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE conta_receber_id = ? "
                                                 "ORDER BY criado_em DESC, id DESC LIMIT 1"),
                                  {contaReceberId});
  if (r.isEmpty()) return std::nullopt;
  return CobrancaTransacaoModel::fromMap(r.first());
}

QList<CobrancaTransacaoModel> CobrancaTransacaoRepository::listarVivasPorContaReceber(
    const QString& contaReceberId) const {
  QList<CobrancaTransacaoModel> out;
  for (const DbRow& r :
       db()->rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE conta_receber_id = ? AND status IN "
                                     "('PENDENTE', 'VENCIDO', 'PAGO') ORDER BY criado_em DESC, id DESC"),
                      {contaReceberId}))
    out << CobrancaTransacaoModel::fromMap(r);
  return out;
}

// --- contracts ---

CobrancaContratoRecorrenteRepository::CobrancaContratoRecorrenteRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> CobrancaContratoRecorrenteRepository::db() const { return cobOBanco(database_); }

QList<CobrancaContratoRecorrenteModel> CobrancaContratoRecorrenteRepository::listarPorEmpresa(
    const QString& empresaId, const QString& busca, const QString& status) const {
  QStringList condicoes{QStringLiteral("r.empresa_id = ?")};
  QVariantList args{empresaId};
  if (status != QLatin1String("TODOS")) {
    condicoes << QStringLiteral("r.status = ?");
    args << status;
  }
  if (!busca.trimmed().isEmpty()) {
    const Database& d = *db();
    condicoes << QStringLiteral("(%1 LIKE ?%3 OR %2 LIKE ?%3)")
                     .arg(TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(r.titulo, '')")),
                          TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(c.nome, '')")),
                          QLatin1String(TextoDobradoSql::kEscape));
    const QString padrao = TextoDobradoSql::contendo(busca);
    args << padrao << padrao;
  }
  const QString sql = QStringLiteral(
                          "SELECT r.*, c.nome AS cliente_nome FROM cobranca_contratos_recorrentes r "
                          "LEFT JOIN clientes c ON c.id = r.cliente_id WHERE %1 "
                          "ORDER BY r.proximo_vencimento ASC, r.id ASC LIMIT %2 OFFSET 0")
                          .arg(condicoes.join(QStringLiteral(" AND ")))
                          .arg(kPagina);
  QList<CobrancaContratoRecorrenteModel> out;
  for (const DbRow& row : db()->rawQuery(sql, args)) out << CobrancaContratoRecorrenteModel::fromMap(row);
  return out;
}

void CobrancaContratoRecorrenteRepository::save(const CobrancaContratoRecorrenteModel& model) const {
  db()->insert(QStringLiteral("cobranca_contratos_recorrentes"), model.toMap(), ConflictAlgorithm::Replace);
}

void CobrancaContratoRecorrenteRepository::updateStatus(const QString& id) const {
  db()->rawUpdate(QStringLiteral("UPDATE cobranca_contratos_recorrentes SET status = ?, motivo_cancelamento = ?, "
                                 "atualizado_em = ? WHERE id = ?"),
                  {QStringLiteral("CANCELADO"), QStringLiteral("Cancelado pelo operador"), cobAgoraIso(), id});
}

// --- customer links ---

ClienteGatewayVinculoRepository::ClienteGatewayVinculoRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> ClienteGatewayVinculoRepository::db() const { return cobOBanco(database_); }

void ClienteGatewayVinculoRepository::vincularCliente(const QString& ambiente, const QString& clienteId,
                                                      const QString& empresaId, const QString& remoteCustomerId,
                                                      CobrancaProvedor provedor) const {
  const QString nomeProvedor = CobrancaNomes::nome(provedor);
  db()->transaction([&](DatabaseTransaction& tx) {
    const int n = tx.rawUpdate(QStringLiteral("UPDATE cliente_gateway_vinculos SET remote_customer_id = ?, "
                                              "atualizado_em = ? WHERE empresa_id = ? AND cliente_id = ? AND "
                                              "provedor = ? AND ambiente = ?"),
                               {remoteCustomerId, cobAgoraIso(), empresaId, clienteId, nomeProvedor, ambiente});
    if (n == 0)
      tx.insert(QStringLiteral("cliente_gateway_vinculos"),
                ClienteGatewayVinculoModel(ambiente, clienteId, empresaId, remoteCustomerId, provedor).toMap());
  });
}

std::optional<QString> ClienteGatewayVinculoRepository::obterRemoteCustomerId(const QString& ambiente,
                                                                              const QString& clienteId,
                                                                              const QString& empresaId,
                                                                              CobrancaProvedor provedor) const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT remote_customer_id FROM cliente_gateway_vinculos WHERE "
                                                 "empresa_id = ? AND cliente_id = ? AND provedor = ? AND "
                                                 "ambiente = ? ORDER BY criado_em ASC, id ASC LIMIT 1"),
                                  {empresaId, clienteId, CobrancaNomes::nome(provedor), ambiente});
  if (r.isEmpty()) return std::nullopt;
  const QVariant v = r.first().value(QStringLiteral("remote_customer_id"));
  if (v.isNull()) return std::nullopt;
  return v.toString();
}
