/*
 * Stores the fiscal profiles and the rules that tie a target, such as an NCM, to one of them, and
 * answers which profile applies. Queries start from db(), which first makes sure the fiscal tables
 * exist. Saving or deactivating a profile and saving a rule raise a process-wide counter once the
 * write is done, so results held elsewhere can be recognised as stale. The remaining reads count
 * and group products by NCM to show how far the rules reach.
 */
#include "repositories/ibscbs_repository.h"

#include <algorithm>
#include <atomic>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

// An NCM column with its punctuation taken out, in SQL every engine runs.
QString ncmSemPontuacao(const QString& coluna) {
  // Turns a stored " 2202.10.00 " into "22021000" so it can be compared with the output of
  // digitosNcm. Just dots, hyphens and spaces are removed. The column name is pasted into the SQL,
  // so pass a literal from the code here and bind values as arguments.
  return QStringLiteral("REPLACE(REPLACE(REPLACE(TRIM(%1), '.', ''), '-', ''), ' ', '')").arg(coluna);
}

// Expects a query selecting a single column: first() on the row map returns the value of its
// smallest key, which with several columns need not be the count. No row gives 0.
qint64 contagemIbsCbs(Database& db, const QString& sql, const QVariantList& args = {}) {
  const DbRows r = db.rawQuery(sql, args);
  if (r.isEmpty() || r.first().isEmpty()) return 0;
  return r.first().first().toLongLong();
}

QString agoraIbsCbs() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

}  // namespace

namespace {
// Atomic because it is shared by the whole process without a lock. It lives in memory and starts
// again at 0 with each run, so a count must not be stored and compared later in another run.
std::atomic<quint64> gIbsCbsGeracao{0};
}  // namespace

// Take the count before resolving a profile, not after: a write landing in between then leaves the
// result with an older count, and it is resolved again.
quint64 IbsCbsRepository::geracaoAlteracoes() { return gIbsCbsGeracao.load(); }
// Call it after the write has finished. Raised earlier, a reader could load the old rows and keep
// them under the new count.
void IbsCbsRepository::registrarAlteracao() { ++gIbsCbsGeracao; }

IbsCbsRepository::IbsCbsRepository() = default;
IbsCbsRepository::IbsCbsRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}

// The structure check runs on every call, so methods with several queries keep the returned
// pointer in a local instead of calling db() again.
std::shared_ptr<Database> IbsCbsRepository::db() const {
  auto d = db_ ? db_ : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*d);
  return d;
}

// Empty when the text holds no digit. Callers that search by the result test for that first, since
// an empty target would match rows with a blank NCM.
QString IbsCbsRepository::digitosNcm(const QString& ncm) {
  QString out;
  for (const QChar c : ncm)
    if (c.isDigit()) out += c;
  return out;
}

// Two attempts: first the profiles flagged as default, then any active one. In the first, the CASE
// ranks the company's own profile 0 and a shared one 1, so a company default created in March
// still comes before a shared default created in January. Creation time and id only settle ties
// within a rank.
std::optional<PerfilFiscalIbsCbsModel> IbsCbsRepository::obterPerfilPadrao(
    const std::optional<QString>& empresaId) const {
  auto d = db();
  // the company's own default before one of no company
  DbRows r = d->rawQuery(
      QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs WHERE ativo = 1 AND padrao = 1 AND (empresa_id = ? OR "
                     "empresa_id IS NULL) ORDER BY CASE WHEN empresa_id IS NULL THEN 1 ELSE 0 END, criado_em, id "
                     "LIMIT 1"),
      {empresaId.value_or(QString())});
  if (r.isEmpty())
    r = d->rawQuery(
        QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs WHERE ativo = 1 ORDER BY criado_em ASC, id ASC LIMIT 1"));
  if (r.isEmpty()) return std::nullopt;
  return PerfilFiscalIbsCbsModel::fromMap(r.first());
}

// Does not filter on ativo, so a deactivated profile can still be loaded, and duplicated, by its
// id.
std::optional<PerfilFiscalIbsCbsModel> IbsCbsRepository::obterPerfilPorId(const QString& id) const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return PerfilFiscalIbsCbsModel::fromMap(r.first());
}

QList<PerfilFiscalIbsCbsModel> IbsCbsRepository::listarPerfis(bool apenasAtivos) const {
  QString sql = QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs");
  if (apenasAtivos) sql += QStringLiteral(" WHERE ativo = 1");
  sql += QStringLiteral(" ORDER BY padrao DESC, nome ASC");
  QList<PerfilFiscalIbsCbsModel> out;
  for (const DbRow& r : db()->rawQuery(sql)) out << PerfilFiscalIbsCbsModel::fromMap(r);
  return out;
}

void IbsCbsRepository::salvarPerfil(const PerfilFiscalIbsCbsModel& perfil) const {
  db()->insert(QStringLiteral("perfis_fiscais_ibscbs"), perfil.toMap(), ConflictAlgorithm::Replace);
  registrarAlteracao();
}

// Fields not reset below are carried over from the source.
PerfilFiscalIbsCbsModel IbsCbsRepository::duplicarPerfil(const QString& id, const QString& novoNome) const {
  const std::optional<PerfilFiscalIbsCbsModel> origem = obterPerfilPorId(id);
  if (!origem) throw AppException(QStringLiteral("Perfil fiscal de origem não encontrado."));
  PerfilFiscalIbsCbsModel copia = *origem;
  // The new id is essential: salvarPerfil replaces on conflict, so keeping the old one would
  // overwrite the source.
  copia.id = UuidUtil::v7();
  copia.codigo = origem->codigo + QStringLiteral("_COPIA");
  copia.nome = novoNome;
  // Two defaults would compete in obterPerfilPadrao, so the copy never starts as one.
  copia.padrao = false;
  copia.criadoEm = copia.atualizadoEm = QDateTime::currentDateTimeUtc();
  salvarPerfil(copia);
  return copia;
}

void IbsCbsRepository::excluirPerfil(const QString& id) const {
  // The row is kept, so rules pointing to it still have their profile; obterRegraPorAlvo stops
  // returning them because its join demands p.ativo = 1.
  db()->rawUpdate(QStringLiteral("UPDATE perfis_fiscais_ibscbs SET ativo = 0, atualizado_em = ? WHERE id = ?"),
                  {agoraIbsCbs(), id});
  registrarAlteracao();
}

// Priority decides before ownership: a shared rule of priority 10 beats the company's own of
// priority 5, and the company's wins only when the priorities are equal. Creation time and id make
// the choice stable after that.
std::optional<RegraFiscalIbsCbsModel> IbsCbsRepository::obterRegraPorAlvo(
    TipoAlvoRegraIbsCbs tipoAlvo, const QString& alvoId, const std::optional<QString>& empresaId) const {
  const bool ncm = tipoAlvo == TipoAlvoRegraIbsCbs::ncm;
  const QString alvo = ncm ? digitosNcm(alvoId) : alvoId;
  if (ncm && alvo.isEmpty()) return std::nullopt;
  // Only NCM targets are compared without punctuation; other targets are identifiers and must
  // match exactly.
  const QString comparacao =
      ncm ? ncmSemPontuacao(QStringLiteral("r.alvo_id")) + QStringLiteral(" = ?") : QStringLiteral("r.alvo_id = ?");
  // Rule and profile share column names such as id, so the profile's columns come back under a p_
  // prefix to keep them from colliding with r.*.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT r.*, p.nome AS p_nome, p.codigo AS p_codigo, p.cst_ibscbs AS p_cst_ibscbs, "
                     "p.cclass_trib AS p_cclass_trib, p.aliquota_ibs AS p_aliquota_ibs, p.aliquota_cbs AS "
                     "p_aliquota_cbs, p.percentual_reducao_ibs AS p_percentual_reducao_ibs, "
                     "p.percentual_reducao_cbs AS p_percentual_reducao_cbs FROM regras_fiscais_ibscbs r JOIN "
                     "perfis_fiscais_ibscbs p ON p.id = r.perfil_id WHERE p.ativo = 1 AND r.ativo = 1 AND "
                     "r.deletado_em IS NULL AND r.tipo_alvo = ? AND ") +
          comparacao +
          QStringLiteral(" AND (r.empresa_id = ? OR r.empresa_id IS NULL) ORDER BY r.prioridade DESC, CASE WHEN "
                         "r.empresa_id IS NULL THEN 1 ELSE 0 END, r.criado_em, r.id LIMIT 1"),
      {TipoAlvoRegra::texto(tipoAlvo), alvo, empresaId.value_or(QString())});
  if (rows.isEmpty()) return std::nullopt;
  const DbRow& r = rows.first();
  // Rebuilds a profile map by removing the p_ prefix, with the id taken from the rule's perfil_id.
  // It holds the id and the eight columns listed, so the attached profile is partial; a further
  // field needs adding both to the SELECT and to this list.
  QVariantMap perfil;
  perfil.insert(QStringLiteral("id"), r.value(QStringLiteral("perfil_id")));
  for (const char* c : {"nome", "codigo", "cst_ibscbs", "cclass_trib", "aliquota_ibs", "aliquota_cbs",
                        "percentual_reducao_ibs", "percentual_reducao_cbs"})
    perfil.insert(QString::fromLatin1(c), r.value(QStringLiteral("p_") + QString::fromLatin1(c)));
  return RegraFiscalIbsCbsModel::fromMap(r, PerfilFiscalIbsCbsModel::fromMap(perfil));
}

void IbsCbsRepository::salvarRegra(const RegraFiscalIbsCbsModel& dada) const {
  RegraFiscalIbsCbsModel regra = dada;
  const bool ncm = regra.tipoAlvo == TipoAlvoRegraIbsCbs::ncm;
  // Done before the lookup, because the query compares bare digits and the insert stores this same
  // value.
  if (ncm) regra.alvoId = digitosNcm(regra.alvoId);
  auto d = db();
  // Lookup and write share one transaction, so the decision between insert and update rests on the
  // rows it read.
  d->transaction([&](DatabaseTransaction& tx) {
    QString sql = QStringLiteral(
                      "SELECT id FROM regras_fiscais_ibscbs WHERE tipo_alvo = ? AND ativo = 1 AND deletado_em IS "
                      "NULL AND ") +
                  (ncm ? ncmSemPontuacao(QStringLiteral("alvo_id")) : QStringLiteral("alvo_id")) +
                  QStringLiteral(" = ? AND ");
    QVariantList args{TipoAlvoRegra::texto(regra.tipoAlvo), regra.alvoId};
    // In SQL, empresa_id = NULL is never true, so a rule without company needs its own IS NULL
    // condition. Otherwise such a rule would never be found and each save would insert another.
    if (regra.empresaId) {
      sql += QStringLiteral("empresa_id = ?");
      args << *regra.empresaId;
    } else {
      sql += QStringLiteral("empresa_id IS NULL");
    }
    sql += QStringLiteral(" ORDER BY criado_em, id LIMIT 1");
    const DbRows existentes = tx.rawQuery(sql, args);
    if (existentes.isEmpty()) {
      tx.insert(QStringLiteral("regras_fiscais_ibscbs"), regra.toMap());
      // Leaves just the lambda, so registrarAlteracao below still runs after an insert.
      return;
    }
    // The validity dates are taken from toMap so that an update writes them in the same form as an
    // insert.
    const QVariantMap r = regra.toMap();
    // The stored rule keeps its own id, target and creation time; the id in the given model is not
    // used on this path.
    tx.rawUpdate(QStringLiteral("UPDATE regras_fiscais_ibscbs SET perfil_id = ?, prioridade = ?, vigencia_inicio = ?, "
                                "vigencia_fim = ?, atualizado_em = ? WHERE id = ?"),
                 {regra.perfilId, regra.prioridade, r.value(QStringLiteral("vigencia_inicio")),
                  r.value(QStringLiteral("vigencia_fim")), agoraIbsCbs(),
                  existentes.first().value(QStringLiteral("id"))});
  });
  registrarAlteracao();
}

// The profile is not joined, so these rules come without one attached, unlike the result of
// obterRegraPorAlvo.
QList<RegraFiscalIbsCbsModel> IbsCbsRepository::listarRegrasNcmDoPerfil(const QString& perfilId) const {
  QList<RegraFiscalIbsCbsModel> out;
  for (const DbRow& r : db()->rawQuery(QStringLiteral("SELECT * FROM regras_fiscais_ibscbs WHERE tipo_alvo = 'NCM' AND "
                                                      "perfil_id = ? AND ativo = 1 AND deletado_em IS NULL ORDER BY "
                                                      "criado_em, id"),
                                       {perfilId}))
    out << RegraFiscalIbsCbsModel::fromMap(r);
  return out;
}

// The return value counts products, not rows written: one rule is saved, and products reach it
// through their NCM when a profile is resolved.
int IbsCbsRepository::aplicarRegraEmLote(const QString& ncm, const QString& perfilId) const {
  salvarRegra(RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, ncm, perfilId));
  return contarImpactoLote(ncm);
}

int IbsCbsRepository::contarImpactoLote(const QString& ncm) const {
  const QString digitos = digitosNcm(ncm);
  // Without this, a text with no digits would count the products whose NCM is blank.
  if (digitos.isEmpty()) return 0;
  return static_cast<int>(contagemIbsCbs(
      *db(),
      QStringLiteral("SELECT COUNT(*) FROM produtos WHERE ativo = 1 AND deletado_em IS NULL AND ") +
          ncmSemPontuacao(QStringLiteral("ncm")) + QStringLiteral(" = ?"),
      {digitos}));
}

// The rule's conditions stand in the ON clause; moved to WHERE they would drop the NCMs that have
// no rule. Grouping uses the NCM as stored, so "2202.10.00" and "22021000" are separate entries
// joined to the same rule. An NCM with two active rules, say of two companies, yields one entry
// per rule, each with the full product count, so totals must not be added up across entries.
QList<QVariantMap> IbsCbsRepository::listarAgrupadoPorNcm() const {
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT COALESCE(p.ncm, 'SEM_NCM') AS ncm_codigo, COUNT(*) AS total_produtos, r.id AS regra_id, "
                     "r.perfil_id AS perfil_id, pf.nome AS perfil_nome, pf.cst_ibscbs AS cst_ibscbs, pf.cclass_trib "
                     "AS cclass_trib FROM produtos p LEFT JOIN regras_fiscais_ibscbs r ON r.tipo_alvo = 'NCM' AND "
                     "r.ativo = 1 AND r.deletado_em IS NULL AND ") +
      ncmSemPontuacao(QStringLiteral("r.alvo_id")) + QStringLiteral(" = ") + ncmSemPontuacao(QStringLiteral("p.ncm")) +
      QStringLiteral(" LEFT JOIN perfis_fiscais_ibscbs pf ON pf.id = r.perfil_id WHERE p.ativo = 1 AND p.deletado_em "
                     "IS NULL GROUP BY COALESCE(p.ncm, 'SEM_NCM'), r.id, r.perfil_id, pf.nome, pf.cst_ibscbs, "
                     "pf.cclass_trib ORDER BY total_produtos DESC, ncm_codigo ASC"));
  QList<QVariantMap> out;
  for (const DbRow& r : rows) {
    QVariantMap m;
    for (const char* c :
         {"ncm_codigo", "total_produtos", "regra_id", "perfil_id", "perfil_nome", "cst_ibscbs", "cclass_trib"})
      m.insert(QString::fromLatin1(c), r.value(QString::fromLatin1(c)));
    // Replaces the value copied by the loop, so callers get a 64-bit integer whatever type the
    // driver returned.
    m.insert(QStringLiteral("total_produtos"), r.value(QStringLiteral("total_produtos")).toLongLong());
    out << m;
  }
  return out;
}

QVariantMap IbsCbsRepository::obterEstatisticasCobertura() const {
  auto d = db();
  // Starts with a space and ends inside the WHERE clause, so each count can put its SELECT before
  // it and add further AND conditions after it.
  const QString ativos = QStringLiteral(" FROM produtos WHERE ativo = 1 AND deletado_em IS NULL");
  const qint64 total = contagemIbsCbs(*d, QStringLiteral("SELECT COUNT(*)") + ativos);
  const qint64 semNcm = contagemIbsCbs(
      *d, QStringLiteral("SELECT COUNT(*)") + ativos + QStringLiteral(" AND (ncm IS NULL OR TRIM(ncm) = '')"));
  const qint64 comExcecao = contagemIbsCbs(
      *d, QStringLiteral("SELECT COUNT(*)") + ativos +
              QStringLiteral(" AND usar_regra_especifica = 1 AND perfil_ibscbs_id IS NOT NULL AND perfil_ibscbs_id "
                             "<> ''"));
  // A product counts as covered when it has an NCM, whether or not a rule exists for it. With 200
  // products and 50 lacking an NCM, 150 are covered, which gives 75.0 percent; with no products
  // the percentage is 100.
  const qint64 cobertos = total > 0 ? total - semNcm : 0;
  const double percentual =
      total > 0 ? std::clamp(100.0 * static_cast<double>(cobertos) / static_cast<double>(total), 0.0, 100.0) : 100.0;
  // Only the oldest configuration row is consulted, and a null or empty profile id both mean that
  // no default is set.
  const DbRows cfg = d->rawQuery(QStringLiteral(
      "SELECT perfil_ibscbs_padrao_produto_id FROM empresa_fiscal_config ORDER BY criado_em, id LIMIT 1"));
  const bool temPadrao =
      !cfg.isEmpty() && !cfg.first().value(QStringLiteral("perfil_ibscbs_padrao_produto_id")).toString().isEmpty();
  // DISTINCT makes rules of several companies for the same stored target count once.
  const qint64 regrasNcm = contagemIbsCbs(
      *d, QStringLiteral("SELECT COUNT(DISTINCT alvo_id) FROM regras_fiscais_ibscbs WHERE tipo_alvo = 'NCM' AND ativo "
                         "= 1"));
  qint64 servicos = 0;
  // Only a DatabaseException is absorbed here; a failure in the counts above reaches the caller.
  try {
    servicos = contagemIbsCbs(*d, QStringLiteral("SELECT COUNT(*) FROM servicos WHERE ativo = 1"));
  } catch (const DatabaseException&) {
    servicos = 0;  // a file without the services table
  }
  // The service percentage is a fixed 100.0 and does not depend on the number of services counted.
  return {{QStringLiteral("totalProdutos"), total},
          {QStringLiteral("produtosSemNcm"), semNcm},
          {QStringLiteral("produtosComExcecao"), comExcecao},
          {QStringLiteral("produtosCobertos"), cobertos},
          {QStringLiteral("percentualCoberturaProdutos"), percentual},
          {QStringLiteral("temPadraoEmpresa"), temPadrao},
          {QStringLiteral("totalRegrasNcm"), regrasNcm},
          {QStringLiteral("totalServicos"), servicos},
          {QStringLiteral("percentualCoberturaServicos"), 100.0}};
}
