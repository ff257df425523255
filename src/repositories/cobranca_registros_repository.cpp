#include "repositories/cobranca_registros_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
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
  db()->transaction([&](DatabaseTransaction& tx) {
    if (!gravarResposta(tx, model)) inserir(tx, model);
  });
}

void CobrancaTransacaoRepository::inserir(DatabaseExecutor& tx, const CobrancaTransacaoModel& model) const {
  tx.insert(QStringLiteral("cobranca_transacoes"), model.toMap());
}

std::optional<CobrancaTransacaoModel> CobrancaTransacaoRepository::obterPorId(DatabaseExecutor& tx,
                                                                              const QString& id) const {
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE id = ?"), {id});
  if (r.isEmpty()) return std::nullopt;
  return CobrancaTransacaoModel::fromMap(r.first());
}

std::optional<CobrancaTransacaoRepository::Gravacao> CobrancaTransacaoRepository::gravarResposta(
    DatabaseExecutor& tx, const CobrancaTransacaoModel& resposta) const {
  QVariantMap colunas = resposta.toMap();
  // what the charge was issued as is not the gateway's to change
  for (const char* fixa : {"id", "empresa_id", "conta_receber_id", "venda_id", "contrato_recorrente_id", "criado_em",
                           "version", "sync_id", "status"})
    colunas.remove(QString::fromLatin1(fixa));
  return gravarSobre(tx, resposta.id, resposta.status, colunas);
}

std::optional<CobrancaTransacaoRepository::Gravacao> CobrancaTransacaoRepository::moverStatus(
    DatabaseExecutor& tx, const QString& id, CobrancaStatus para) const {
  return gravarSobre(tx, id, para, {});
}

std::optional<CobrancaTransacaoRepository::Gravacao> CobrancaTransacaoRepository::gravarSobre(
    DatabaseExecutor& tx, const QString& id, CobrancaStatus status, const QVariantMap& colunas) const {
  const QString para = CobrancaNomes::nome(status);
  QStringList sets{QStringLiteral("status = ?"), QStringLiteral("version = version + 1"),
                   QStringLiteral("atualizado_em = ?")};
  QVariantList args{para, cobAgoraIso()};
  for (auto it = colunas.constBegin(); it != colunas.constEnd(); ++it) {
    if (it.key() == QLatin1String("atualizado_em")) continue;
    sets << it.key() + QStringLiteral(" = ?");
    args << it.value();
  }
  // a row moved by another terminal between the read and the write is read again: its new state
  // decides (a cancellation there refuses a late poll's answer)
  for (int tentativa = 0; tentativa < 5; ++tentativa) {
    const DbRows lida = tx.rawQuery(QStringLiteral("SELECT status FROM cobranca_transacoes WHERE id = ?"), {id});
    if (lida.isEmpty()) return std::nullopt;
    const QString de = lida.first().value(QStringLiteral("status")).toString();
    if (de != para &&
        !MovimentosStatus::permitido(QStringLiteral("cobranca_transacoes"), QStringLiteral("status"), de, para))
      return Gravacao{*obterPorId(tx, id), de, false};
    QVariantList valores = args;
    valores << id << de;
    if (tx.rawUpdate(QStringLiteral("UPDATE cobranca_transacoes SET %1 WHERE id = ? AND status = ?")
                         .arg(sets.join(QStringLiteral(", "))),
                     valores) == 1)
      return Gravacao{*obterPorId(tx, id), de, true};
  }
  throw AppException(QStringLiteral("A cobrança mudou em outro terminal enquanto era gravada. Consulte-a de novo."));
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
  return listarVivasPorContaReceber(*db(), contaReceberId);
}

QList<CobrancaTransacaoModel> CobrancaTransacaoRepository::listarVivasPorContaReceber(
    DatabaseExecutor& tx, const QString& contaReceberId) const {
  QList<CobrancaTransacaoModel> out;
  for (const DbRow& r :
       tx.rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE conta_receber_id = ? AND status IN "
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
  // in place: a contract's situation is moved by its gateway's word, never put back by a copy
  db()->insert(QStringLiteral("cobranca_contratos_recorrentes"), model.toMap(), ConflictAlgorithm::Upsert);
}

void CobrancaContratoRecorrenteRepository::updateStatus(const QString& id) const {
  db()->rawUpdate(QStringLiteral("UPDATE cobranca_contratos_recorrentes SET status = ?, motivo_cancelamento = ?, "
                                 "atualizado_em = ? WHERE id = ? AND COALESCE(status, '') <> 'CANCELADO'"),
                  {QStringLiteral("CANCELADO"), QStringLiteral("Cancelado pelo operador"), cobAgoraIso(), id});
}

QList<CobrancaContratoRecorrenteModel> CobrancaContratoRecorrenteRepository::pendentesDoCliente(
    const QString& empresaId, const QString& clienteId) const {
  QList<CobrancaContratoRecorrenteModel> out;
  for (const DbRow& row :
       db()->rawQuery(QStringLiteral("SELECT r.*, c.nome AS cliente_nome FROM cobranca_contratos_recorrentes r "
                                     "LEFT JOIN clientes c ON c.id = r.cliente_id WHERE r.empresa_id = ? AND "
                                     "r.cliente_id = ? AND r.status IN ('EMITINDO', 'EM_DUVIDA') "
                                     "ORDER BY r.criado_em ASC, r.id ASC"),
                      {empresaId, clienteId}))
    out << CobrancaContratoRecorrenteModel::fromMap(row);
  return out;
}

bool CobrancaContratoRecorrenteRepository::moverStatus(const QString& id, ContratoRecorrenteStatus de,
                                                       ContratoRecorrenteStatus para,
                                                       const std::optional<QString>& motivo) const {
  const QString tabela = QStringLiteral("cobranca_contratos_recorrentes");
  const QString deNome = CobrancaNomes::nome(de), paraNome = CobrancaNomes::nome(para);
  if (const auto recusa = MovimentosStatus::recusa(tabela, QStringLiteral("status"), deNome, paraNome))
    throw AppException(*recusa);
  QVariantList args{paraNome, cobAgoraIso()};
  QString sql = QStringLiteral("UPDATE cobranca_contratos_recorrentes SET status = ?, atualizado_em = ?");
  if (motivo) {
    sql += QStringLiteral(", motivo_cancelamento = ?");
    args << *motivo;
  }
  args << id << deNome;
  return db()->rawUpdate(sql + QStringLiteral(" WHERE id = ? AND status = ?"), args) == 1;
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
