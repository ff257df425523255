/*
 * Reads and writes stores, with the warehouses and computers that belong to them. Members take
 * their database from db(), which runs the store migration before handing it out; the static
 * computer update uses its caller's executor instead. Saving a store checks its CNPJ, resolves the
 * city's IBGE code and checks the column limits, then writes in a transaction; a first save also
 * makes the main warehouse and a computer. Computers are marked deleted rather than removed, and
 * the lists and look-ups skip marked rows. Claiming a computer is decided by the WHERE clause of
 * one update, without an earlier read.
 */
#include "repositories/filial_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/filiais_do_banco.h"
#include "core/database/versao_lida.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "repositories/cidade_repository.h"
#include "repositories/limites_retaguarda.h"

namespace {

QList<FilialModel> lerFiliais(DatabaseExecutor& db, const QString& sql, const QVariantList& args) {
  QList<FilialModel> out;
  for (const DbRow& r : db.rawQuery(sql, args)) out.append(FilialModel::fromMap(r));
  return out;
}

QList<ComputadorModel> lerComputadores(DatabaseExecutor& db, const QString& sql, const QVariantList& args) {
  QList<ComputadorModel> out;
  for (const DbRow& r : db.rawQuery(sql, args)) out.append(ComputadorModel::fromMap(r));
  return out;
}

// Look-ups by a unique value share this: an empty list becomes nullopt, so callers never touch
// first() on nothing.
std::optional<ComputadorModel> primeiroComputador(const QList<ComputadorModel>& l) {
  return l.isEmpty() ? std::nullopt : std::optional<ComputadorModel>(l.first());
}

}  // namespace

FilialRepository::FilialRepository() = default;
FilialRepository::FilialRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

// The database is resolved at each call, so a repository built without one follows whatever
// DatabaseHelper gives at that moment. Reaching the tables by another way would skip the migration
// step.
std::shared_ptr<Database> FilialRepository::db() const {
  auto d = database_ ? database_ : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirFiliaisDoBanco(d);
  return d;
}

// An empty company id means the stores of every company. The extra condition and its argument
// depend on the same flag, so placeholders and arguments stay equal in number. The head office
// sorts first because is_matriz DESC puts 1 before 0.
QList<FilialModel> FilialRepository::listarAtivas(const QString& empresaId) const {
  const bool porEmpresa = !empresaId.isEmpty();
  return lerFiliais(*db(),
                    QStringLiteral("SELECT * FROM filiais WHERE ativo = 1 AND deletado_em IS NULL%1 "
                                   "ORDER BY is_matriz DESC, nome ASC")
                        .arg(porEmpresa ? QStringLiteral(" AND empresa_id = ?") : QString()),
                    porEmpresa ? QVariantList{empresaId} : QVariantList{});
}

// Unlike listarAtivas, inactive stores are included; after the head office, active ones come
// before them.
QList<FilialModel> FilialRepository::listarTodas(const QString& empresaId) const {
  const bool porEmpresa = !empresaId.isEmpty();
  return lerFiliais(*db(),
                    QStringLiteral("SELECT * FROM filiais WHERE deletado_em IS NULL%1 "
                                   "ORDER BY is_matriz DESC, ativo DESC, nome ASC")
                        .arg(porEmpresa ? QStringLiteral(" AND empresa_id = ?") : QString()),
                    porEmpresa ? QVariantList{empresaId} : QVariantList{});
}

// A store marked as deleted reads the same as an unknown id.
std::optional<FilialModel> FilialRepository::getById(const QString& id) const {
  const auto l =
      lerFiliais(*db(), QStringLiteral("SELECT * FROM filiais WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  return l.isEmpty() ? std::nullopt : std::optional<FilialModel>(l.first());
}

// The ativo column is not tested in either query, so an inactive head office is still answered.
// The result is nullopt when the filter finds no store that is not deleted.
std::optional<FilialModel> FilialRepository::getMatriz(const QString& empresaId) const {
  auto d = db();
  const bool porEmpresa = !empresaId.isEmpty();
  const QString filtro = porEmpresa ? QStringLiteral(" AND empresa_id = ?") : QString();
  const QVariantList args = porEmpresa ? QVariantList{empresaId} : QVariantList{};
  auto l = lerFiliais(
      *d, QStringLiteral("SELECT * FROM filiais WHERE is_matriz = 1 AND deletado_em IS NULL%1 LIMIT 1").arg(filtro),
      args);
  // the oldest store stands in, but never one of another company
  if (l.isEmpty())
    l = lerFiliais(
        *d,
        QStringLiteral("SELECT * FROM filiais WHERE deletado_em IS NULL%1 ORDER BY criado_em ASC LIMIT 1").arg(filtro),
        args);
  return l.isEmpty() ? std::nullopt : std::optional<FilialModel>(l.first());
}

namespace {
// A store's CNPJ goes through the one CPF/CNPJ rule whoever writes it.
void exigirCnpjValidoFilial(const FilialModel& filial) {
  // A store without a CNPJ is accepted; the rule applies to a value that is present.
  if (!filial.cnpj) return;
  // An empty text means the number passed. Otherwise the text itself becomes the exception's
  // message, with the label given here naming the field.
  const QString erro = MaskUtils::erroCpfCnpj(*filial.cnpj, QStringLiteral("CNPJ da unidade"));
  if (!erro.isEmpty()) throw AppException(erro);
}
}  // namespace

// The CNPJ check and the city look-up come before the transaction, so a refused number writes
// nothing. Saving an id that already exists also works: the store row is updated in place and the
// steps after it tolerate rows already there.
void FilialRepository::insert(const FilialModel& loja) const {
  exigirCnpjValidoFilial(loja);
  FilialModel filial = loja;
  filial.codigoMunicipioIbge = CidadeRepository(db()).codigoIbgeDaCidade(filial.cidade, filial.uf.value_or(QString()),
                                                                         filial.codigoMunicipioIbge);
  db()->transaction([&](DatabaseTransaction& tx) {
    // Placed before the first write of the transaction, on the same map that is then inserted, so
    // the city code resolved above is checked too.
    LimitesRetaguarda::validarLinha(tx, QStringLiteral("filiais"), filial.toMap());
    // in place: a replace would delete the row its warehouses and computers point at
    tx.insert(QStringLiteral("filiais"), filial.toMap(), ConflictAlgorithm::Upsert);
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The id is built from the store's, so store "abc" has warehouse "armazem-principal-abc" and
    // nothing needs reading back. DatabaseMigrations::armazemPrincipal has to build the same id,
    // or the update below would point at a warehouse that is not there.
    const QString armazemId = QStringLiteral("armazem-principal-") + filial.id;
    tx.insert(
        QStringLiteral("armazens"),
        DatabaseMigrations::armazemPrincipal(
            filial.empresaId, filial.id, QStringLiteral("Armazém principal criado automaticamente com a loja"), agora),
        ConflictAlgorithm::Ignore);
    // Runs after the warehouse insert, so the row it names exists by then. It replaces the default
    // warehouse that the model's own map may have written a moment earlier.
    tx.rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = ?"), {armazemId, filial.id});
    // Inactive and deleted computers count here too, so saving again a store whose computers were
    // all removed does not create a new one.
    const bool temComputador =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM loja_computadores WHERE filial_id = ?"), {filial.id})
            .value_or(0) > 0;
    if (!temComputador)
      tx.insert(QStringLiteral("loja_computadores"),
                DatabaseMigrations::computadorPrincipal(UuidUtil::v7(), filial.empresaId, filial.id, agora),
                ConflictAlgorithm::Ignore);
  });
}

int FilialRepository::update(const FilialModel& filial) const {
  exigirCnpjValidoFilial(filial);
  FilialModel copia = filial;
  // The copy carries the new change time while filial keeps the one its caller read. The write
  // needs both: the first to store, the second to compare with the stored row.
  copia.atualizadoEm = QDateTime::currentDateTime();
  copia.codigoMunicipioIbge =
      CidadeRepository(db()).codigoIbgeDaCidade(copia.cidade, copia.uf.value_or(QString()), copia.codigoMunicipioIbge);
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("filiais"), copia.toMap());
  // over the copy the form read (its last change stands for a version); a store removed since
  // stays removed
  return db()->transaction([&](DatabaseTransaction& tx) {
    // A model that never had a change time passes an invalid QDateTime as the stamp to compare.
    return VersaoLida::gravarSobreCarimbo(tx, QStringLiteral("filiais"), filial.id, copia.toMap(),
                                          QStringLiteral("atualizado_em"), filial.atualizadoEm.value_or(QDateTime()));
  });
}

// The conditions are those of listarArmazens, so the figure equals the length of that list. A
// change to one belongs in the other.
int FilialRepository::contarArmazens(const QString& filialId) const {
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(*) as total FROM armazens WHERE filial_id = ? AND ativo = 1 AND "
                                         "deletado_em IS NULL"),
                          {filialId})
          .value_or(0));
}

QList<ArmazemDaFilial> FilialRepository::listarArmazens(const QString& filialId) const {
  QList<ArmazemDaFilial> out;
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT id, nome, is_padrao FROM armazens WHERE filial_id = ? AND ativo = 1 AND deletado_em IS "
                     "NULL ORDER BY is_padrao DESC, nome ASC"),
      {filialId});
  // A NULL is_padrao converts to 0 and so reads as not default.
  for (const DbRow& r : rows)
    out.append({r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("nome")).toString(),
                r.value(QStringLiteral("is_padrao")).toLongLong() == 1});
  return out;
}

// Same conditions as listarComputadores with its default argument: inactive computers are left
// out.
int FilialRepository::contarComputadores(const QString& filialId) const {
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(*) as total FROM loja_computadores WHERE filial_id = ? AND "
                                         "ativo = 1 AND deletado_em IS NULL"),
                          {filialId})
          .value_or(0));
}

void FilialRepository::adicionarComputador(const ComputadorModel& computador) const {
  db()->insert(QStringLiteral("loja_computadores"), computador.toMap(), ConflictAlgorithm::Replace);
}

int FilialRepository::atualizarComputador(const ComputadorModel& computador) const {
  return atualizarComputador(*db(), computador);
}

int FilialRepository::atualizarComputador(DatabaseExecutor& executor, const ComputadorModel& computador) {
  // The copy made with no changes is the one that gets the new change time; the caller's model
  // keeps its old one. The result is the number of rows written, 0 for an unknown id.
  const ComputadorModel atual = computador.copyWith({});
  return executor.update(QStringLiteral("loja_computadores"), atual.toMap(), QStringLiteral("id = ?"), {atual.id});
}

int FilialRepository::atualizarTelemetria(const QString& id, const std::optional<QString>& sistemaOperacional,
                                          const QString& syncStatus, const std::optional<QString>& versaoApp,
                                          const std::optional<QString>& ipLocal,
                                          const std::optional<QString>& hostname) const {
  const QString agora = ComputadorModel::agoraLocal();
  // A value not given stays out of the map, so its column keeps what it had. With versaoApp alone
  // given, four columns are set: the two times, the sync status and the version.
  QVariantMap valores{{QStringLiteral("ultima_comunicacao"), agora},
                      {QStringLiteral("atualizado_em"), agora},
                      {QStringLiteral("sync_status"), syncStatus}};
  if (sistemaOperacional) valores.insert(QStringLiteral("sistema_operacional"), *sistemaOperacional);
  if (versaoApp) valores.insert(QStringLiteral("versao_app"), *versaoApp);
  if (ipLocal) valores.insert(QStringLiteral("ip_local"), *ipLocal);
  if (hostname) valores.insert(QStringLiteral("hostname"), *hostname);
  return db()->update(QStringLiteral("loja_computadores"), valores, QStringLiteral("id = ?"), {id});
}

bool FilialRepository::reivindicarComputadorLivre(const ComputadorModel& computador) const {
  const ComputadorModel atual = computador.copyWith({});
  // Test and write are one statement, so of two installations after the same row the second finds
  // it taken, changes nothing and gets false. This holds when the model given carries a device id;
  // written without one, the row would still look free. The default device id counts as no device.
  return db()->update(QStringLiteral("loja_computadores"), atual.toMap(),
                      QStringLiteral("id = ? AND (device_id IS NULL OR device_id = '' OR device_id = "
                                     "'DEVICE-DEFAULT-001') AND (hostname IS NULL OR hostname = '')"),
                      {atual.id}) > 0;
}

bool FilialRepository::reivindicarComputadorSemDispositivo(const ComputadorModel& computador) const {
  const ComputadorModel atual = computador.copyWith({});
  // The host name is not tested here. A row with a host name and no device is refused by
  // reivindicarComputadorLivre and accepted by this one.
  return db()->update(QStringLiteral("loja_computadores"), atual.toMap(),
                      QStringLiteral("id = ? AND (device_id IS NULL OR device_id = '' OR device_id = "
                                     "'DEVICE-DEFAULT-001')"),
                      {atual.id}) > 0;
}

// The row stays in the table and leaves the lists through deletado_em. A second call finds it
// again and stamps it with a newer time.
int FilialRepository::inativarComputador(const QString& id) const {
  const QString agora = ComputadorModel::agoraLocal();
  return db()->rawUpdate(
      QStringLiteral("UPDATE loja_computadores SET ativo = 0, deletado_em = ?, atualizado_em = ? WHERE id = ?"),
      {agora, agora, id});
}

QList<ComputadorModel> FilialRepository::listarComputadores(const QString& filialId, bool somenteAtivos) const {
  return lerComputadores(*db(),
                         QStringLiteral("SELECT * FROM loja_computadores WHERE filial_id = ? AND deletado_em IS NULL%1 "
                                        "ORDER BY nome ASC")
                             .arg(somenteAtivos ? QStringLiteral(" AND ativo = 1") : QString()),
                         {filialId});
}

// Covers the computers of every store, inactive ones included.
QList<ComputadorModel> FilialRepository::listarTodosComputadores() const {
  return lerComputadores(
      *db(), QStringLiteral("SELECT * FROM loja_computadores WHERE deletado_em IS NULL ORDER BY ativo DESC, nome ASC"),
      {});
}

// A computer marked as deleted is not found, although its row still holds the device id.
std::optional<ComputadorModel> FilialRepository::obterComputadorPorDeviceId(const QString& deviceId) const {
  return primeiroComputador(lerComputadores(
      *db(), QStringLiteral("SELECT * FROM loja_computadores WHERE device_id = ? AND deletado_em IS NULL LIMIT 1"),
      {deviceId}));
}

std::optional<ComputadorModel> FilialRepository::obterComputadorPorId(const QString& id) const {
  return primeiroComputador(lerComputadores(
      *db(), QStringLiteral("SELECT * FROM loja_computadores WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id}));
}
