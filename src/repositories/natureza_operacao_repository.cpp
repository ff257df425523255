#include "repositories/natureza_operacao_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/brasil_naturezas_oficiais.h"

namespace {

const QString kOrdemPadraoNatureza = QStringLiteral("padrao_venda DESC, padrao_nfce DESC, descricao ASC");

QString escaparLikeNatureza(QString termo) {
  termo.replace(QLatin1Char('!'), QStringLiteral("!!"));
  termo.replace(QLatin1Char('%'), QStringLiteral("!%"));
  termo.replace(QLatin1Char('_'), QStringLiteral("!_"));
  return termo;
}

}  // namespace

NaturezaOperacaoRepository::NaturezaOperacaoRepository() = default;
NaturezaOperacaoRepository::NaturezaOperacaoRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}

std::shared_ptr<Database> NaturezaOperacaoRepository::db() const {
  auto d = db_ ? db_ : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*d);
  return d;
}

QList<NaturezaOperacaoModel> NaturezaOperacaoRepository::listar(const QString& where, const QVariantList& args,
                                                                const QString& orderBy, const QString& limite) const {
  QString sql = QStringLiteral("SELECT * FROM naturezas_operacao");
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
  if (!limite.isEmpty()) sql += QLatin1Char(' ') + limite;
  QList<NaturezaOperacaoModel> out;
  for (const DbRow& r : db()->rawQuery(sql, args)) out.append(NaturezaOperacaoModel::fromMap(r));
  return out;
}

std::optional<NaturezaOperacaoModel> NaturezaOperacaoRepository::obterPadraoVenda() const {
  const auto l = listar(QStringLiteral("ativo = 1 AND padrao_venda = 1"), {}, {}, QStringLiteral("LIMIT 1"));
  if (!l.isEmpty()) return l.first();
  const auto saidas = listarAtivas(QStringLiteral("SAIDA"));
  if (saidas.isEmpty()) return std::nullopt;
  return saidas.first();
}

std::optional<NaturezaOperacaoModel> NaturezaOperacaoRepository::obterPadraoNfce() const {
  const auto l = listar(QStringLiteral("ativo = 1 AND padrao_nfce = 1"), {}, {}, QStringLiteral("LIMIT 1"));
  if (!l.isEmpty()) return l.first();
  return obterPadraoVenda();
}

std::optional<NaturezaOperacaoModel> NaturezaOperacaoRepository::obterPorId(const QString& id) const {
  const auto l = listar(QStringLiteral("id = ?"), {id}, {}, QStringLiteral("LIMIT 1"));
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

QList<NaturezaOperacaoModel> NaturezaOperacaoRepository::listarAtivas(const std::optional<QString>& tipoMovimento,
                                                                      bool apenasNfe) const {
  QStringList partes{QStringLiteral("ativo = 1"), QStringLiteral("deletado_em IS NULL")};
  QVariantList args;
  if (tipoMovimento && !tipoMovimento->isEmpty()) {
    partes << QStringLiteral("tipo_movimento = ?");
    args << tipoMovimento->trimmed().toUpper();
  }
  if (apenasNfe) partes << QStringLiteral("permite_nfe = 1");
  return listar(partes.join(QStringLiteral(" AND ")), args, kOrdemPadraoNatureza);
}

QList<NaturezaOperacaoModel> NaturezaOperacaoRepository::listarTodas() const {
  return listar({}, {}, QStringLiteral("padrao_venda DESC, padrao_nfce DESC, codigo ASC, descricao ASC"));
}

QList<NaturezaOperacaoModel> NaturezaOperacaoRepository::buscar(const QString& termoDado,
                                                                const std::optional<QString>& tipoMovimento) const {
  QStringList partes{QStringLiteral("ativo = 1")};
  QVariantList args;
  const QString termo = termoDado.trimmed();
  if (!termo.isEmpty()) {
    partes << QStringLiteral("(codigo LIKE ? ESCAPE '!' OR %1)")
                  .arg(TextoDobradoSql::contem(*db(), QStringLiteral("descricao")));
    const QString padrao = QLatin1Char('%') + escaparLikeNatureza(termo) + QLatin1Char('%');
    args << padrao << TextoDobradoSql::contendo(termo);
  }
  if (tipoMovimento && !tipoMovimento->isEmpty() && *tipoMovimento != QLatin1String("TODOS")) {
    partes << QStringLiteral("tipo_movimento = ?");
    args << tipoMovimento->trimmed().toUpper();
  }
  partes << QStringLiteral("permite_nfe = 1");
  return listar(partes.join(QStringLiteral(" AND ")), args, kOrdemPadraoNatureza, QStringLiteral("LIMIT 50 OFFSET 0"));
}

void NaturezaOperacaoRepository::salvar(const NaturezaOperacaoModel& n) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // at most one row carries each mark, and never none half-way: one transaction
    if (n.padraoVenda)
      tx.rawUpdate(QStringLiteral("UPDATE naturezas_operacao SET padrao_venda = 0 WHERE id <> ?"), {n.id});
    if (n.padraoNfce)
      tx.rawUpdate(QStringLiteral("UPDATE naturezas_operacao SET padrao_nfce = 0 WHERE id <> ?"), {n.id});
    const QVariantMap linha = n.toMap();
    QVariantMap colunas = linha;
    colunas.remove(QStringLiteral("id"));
    colunas.remove(QStringLiteral("criado_em"));  // the row keeps when it was made
    // an unchanged row counts as not updated on some engines: the insert then finds it and skips;
    // one another terminal inserted at the same moment is updated with this one's values
    if (tx.update(QStringLiteral("naturezas_operacao"), colunas, QStringLiteral("id = ?"), {n.id}) == 0 &&
        tx.insert(QStringLiteral("naturezas_operacao"), linha, ConflictAlgorithm::Ignore) == 0)
      tx.update(QStringLiteral("naturezas_operacao"), colunas, QStringLiteral("id = ?"), {n.id});
  });
}

// A change that reached no row is no change: the screen must not report it as done.
void NaturezaOperacaoRepository::ativar(const QString& id) const {
  if (db()->rawUpdate(QStringLiteral("UPDATE naturezas_operacao SET ativo = 1 WHERE id = ?"), {id}) == 0)
    throw AppException(QStringLiteral("A natureza de operação não foi encontrada."));
}

void NaturezaOperacaoRepository::inativar(const QString& id) const {
  if (db()->rawUpdate(
          QStringLiteral("UPDATE naturezas_operacao SET ativo = 0, padrao_venda = 0, padrao_nfce = 0 WHERE id = ?"),
          {id}) == 0)
    throw AppException(QStringLiteral("A natureza de operação não foi encontrada."));
}

void NaturezaOperacaoRepository::sincronizarNaturezasOficiais() const {
  auto d = db();
  // a first-use seed: terminals of one server take turns; the rows another made stand
  const DatabaseMigrations::TravaDaEstrutura trava(*d);
  // the official list is the program's own data, whoever opens the screen
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("naturezas oficiais"));
  const QString agora = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
  for (QVariantMap item : BrasilNaturezasOficiais::itens()) {
    item.insert(QStringLiteral("criado_em"), agora);
    d->insert(QStringLiteral("naturezas_operacao"), item, ConflictAlgorithm::Ignore);
  }
}

int NaturezaOperacaoRepository::verificarUsoEmDocumentos(const QString& id) const {
  auto d = db();
  if (!d->hasTable(QStringLiteral("fiscal_documento"))) return 0;
  return static_cast<int>(
      d->firstIntValue(QStringLiteral("SELECT COUNT(*) AS total FROM fiscal_documento WHERE natureza_operacao_id = ? "
                                      "OR natureza_operacao = (SELECT descricao FROM naturezas_operacao WHERE id = ?)"),
                       {id, id})
          .value_or(0));
}

int NaturezaOperacaoRepository::verificarUsoTotal(const QString& id) const {
  const int documentos = verificarUsoEmDocumentos(id);
  auto d = db();
  if (!d->hasTable(QStringLiteral("vendas"))) return documentos;
  const qint64 vendas =
      d->firstIntValue(QStringLiteral("SELECT COUNT(*) AS total FROM vendas WHERE natureza_operacao_id = ?"), {id})
          .value_or(0);
  return documentos + static_cast<int>(vendas);
}

void NaturezaOperacaoRepository::excluir(const QString& id) const {
  const QString motivo = QStringLiteral("Inativação/exclusão lógica de natureza de operação");
  const QVariantMap colunas = AuditableRepositoryHelper::buildSoftDeleteMap(motivo);
  db()->transaction([&](DatabaseTransaction& tx) {
    // nothing marked, nothing to audit: the screen must not say "excluída"
    if (tx.update(QStringLiteral("naturezas_operacao"), colunas, QStringLiteral("id = ?"), {id}) == 0)
      throw AppException(QStringLiteral("A natureza de operação não foi encontrada."));
    AuditEventOptions o;
    o.entidadeId = id;
    o.motivo = QStringLiteral("Exclusão lógica de natureza de operação");
    o.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::softDelete, QStringLiteral("naturezas_operacao"),
                                         QStringLiteral("natureza_operacao.excluida"), o);
  });
}
