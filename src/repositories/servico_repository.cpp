#include "repositories/servico_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/database/versao_lida.h"
#include "models/leitura_linha.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

namespace {

const QString kTabelaServicos = QStringLiteral("servicos");

int versaoDoServico(const DbRows& rows) {
  if (rows.isEmpty()) return 1;
  const QVariant v = rows.first().value(QStringLiteral("version"));
  if (!LeituraLinha::ehNumero(v)) return 1;
  const double d = v.toDouble();
  return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<int>(d) : 1;
}

QString syncIdDoServico(const DbRows& rows, const QString& id) {
  const QString s = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("sync_id")).toString();
  return s.isEmpty() ? id : s;
}

DbRows linhaDoServico(DatabaseExecutor& db, const QString& id, const QStringList& colunas = {}) {
  QueryOptions o;
  o.columns = colunas;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  return db.query(kTabelaServicos, o);
}

std::optional<QString> usuarioDoServico() {
  const AuditContext ctx = AuditContext::current();
  if (!ctx.usuarioId() || ctx.usuarioId()->isEmpty()) return std::nullopt;
  return ctx.usuarioNome();
}

}  // namespace

ServicoRepository::ServicoRepository(Dependencias dependencias) : deps_(std::move(dependencias)) {}

std::shared_ptr<Database> ServicoRepository::database() const {
  auto db = deps_.database ? deps_.database : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

OutboxPort& ServicoRepository::outbox() const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[ServicoRepository] Fila de sincronização não informada."));
  return *deps_.outbox;
}

QList<ServicoModel> ServicoRepository::listar(bool apenasAtivos, const std::optional<QString>& empresaId,
                                              const std::optional<QString>& busca) const {
  QStringList condicoes{QStringLiteral("deletado_em IS NULL")};
  QVariantList args;
  if (apenasAtivos) condicoes << QStringLiteral("ativo = 1");
  if (empresaId && !empresaId->isEmpty()) {
    condicoes << QStringLiteral("empresa_id = ?");
    args << *empresaId;
  }
  if (busca && !busca->trimmed().isEmpty()) {
    condicoes << QStringLiteral(
                     "(codigo_interno LIKE ? OR %1 OR codigo_tributacao_nacional LIKE ? OR nbs_codigo LIKE ?)")
                     .arg(TextoDobradoSql::contem(*database(), QStringLiteral("descricao")));
    const QString termo = QLatin1Char('%') + busca->trimmed() + QLatin1Char('%');
    args << termo << TextoDobradoSql::contendo(*busca) << termo << termo;
  }
  QueryOptions o;
  o.where = condicoes.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("descricao ASC");
  QList<ServicoModel> out;
  for (const DbRow& r : database()->query(kTabelaServicos, o)) out << ServicoModel::fromMap(r);
  return out;
}

std::optional<ServicoModel> ServicoRepository::obterPorId(const QString& id) const {
  auto db = database();
  const DbRows r = linhaDoServico(*db, id);
  if (r.isEmpty()) return std::nullopt;
  return ServicoModel::fromMap(r.first());
}

void ServicoRepository::salvar(const ServicoModel& servico) const {
  OutboxPort& fila = outbox();
  ServicoModel m = servico;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  auto db = database();
  LimitesRetaguarda::validarLinha(*db, kTabelaServicos, m.toMap());
  db->transaction([&](DatabaseTransaction& tx) {
    const DbRows antes = linhaDoServico(tx, m.id);
    QVariantMap linha = m.toMap();
    const QString syncId = syncIdDoServico(antes, m.id);
    const auto usuario = usuarioDoServico();
    if (antes.isEmpty()) {
      linha.insert(QStringLiteral("sync_id"), syncId);
      linha.insert(QStringLiteral("version"), 1);
      if (usuario) {
        linha.insert(QStringLiteral("criado_por"), *usuario);
        linha.insert(QStringLiteral("atualizado_por"), *usuario);
      }
      tx.insert(kTabelaServicos, linha);
      fila.adicionarOutbox(tx, kTabelaServicos, syncId, QStringLiteral("INSERT"), linha, 1);
      return;
    }
    const int versao = m.version;
    if (usuario) linha.insert(QStringLiteral("atualizado_por"), *usuario);
    VersaoLida::gravar(tx, kTabelaServicos, m.id, linha, versao);
    const DbRows depois = linhaDoServico(tx, m.id);
    fila.adicionarOutbox(tx, kTabelaServicos, syncId, QStringLiteral("UPDATE"),
                         depois.isEmpty() ? linha : depois.first(), versao);
  });
}

void ServicoRepository::excluir(const QString& id) const {
  OutboxPort& fila = outbox();
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    const DbRows antes =
        linhaDoServico(tx, id, {QStringLiteral("id"), QStringLiteral("sync_id"), QStringLiteral("version")});
    const int versao = versaoDoServico(antes);
    const QVariantMap valores =
        AuditableRepositoryHelper::buildSoftDeleteMap(QStringLiteral("Exclusão/inativação de serviço"), versao);
    tx.update(kTabelaServicos, valores, QStringLiteral("id = ?"), {id});
    AuditEventOptions a;
    a.entidadeId = id;
    a.motivo = QStringLiteral("Exclusão lógica de serviço");
    a.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::softDelete, kTabelaServicos, QStringLiteral("servico.excluido"),
                                         a);
    const QString syncId = syncIdDoServico(antes, id);
    QVariantMap carga{{QStringLiteral("id"), id}, {QStringLiteral("sync_id"), syncId}};
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) carga.insert(it.key(), it.value());
    fila.adicionarExclusaoOutbox(tx, versao, kTabelaServicos, syncId, carga);
  });
}
