#include "repositories/fiscal_config_repository.h"

#include "core/database/escopo_de_operacao.h"

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/log.h"
#include "repositories/empresa_repository.h"
#include "repositories/limites_retaguarda.h"

namespace {

// The CSC as the record carries it: in clear. A sealed value that this installation's
// passphrase does not open reads as not configured; a clear one (written before sealing,
// or received from the central server) is taken as it is and sealed at the next save.
EmpresaFiscalConfigModel abrirCscGuardado(QVariantMap row) {
  const QString empresaId = row.value(QStringLiteral("empresa_id")).toString();
  const QVariant guardado = row.value(QStringLiteral("csc_nfce"));
  if (!guardado.isNull() && ProtecaoSegredos::isEncrypted(guardado.toString())) {
    const auto claro = ProtecaoSegredos::decrypt(guardado.toString(), FiscalConfigRepository::contextoCsc(empresaId));
    if (!claro) {
      Log::warn(QStringLiteral("[FISCAL] O CSC da NFC-e guardado não abre com a frase de proteção desta instalação."));
    }
    row.insert(QStringLiteral("csc_nfce"), claro ? QVariant(*claro) : QVariant());
  }
  return EmpresaFiscalConfigModel::fromMap(row);
}

}  // namespace

QByteArray FiscalConfigRepository::contextoCsc(const QString& empresaId) {
  return QByteArrayLiteral("empresa_fiscal_config.csc_nfce:") + empresaId.toUtf8();
}

FiscalConfigRepository::FiscalConfigRepository() = default;
FiscalConfigRepository::FiscalConfigRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}
FiscalConfigRepository::FiscalConfigRepository(DatabaseExecutor& executor) : executor_(&executor) {}

DatabaseExecutor& FiscalConfigRepository::exec() const {
  DatabaseExecutor* e = executor_;
  if (!e) e = db_ ? db_.get() : DatabaseHelper::instance().database().get();
  DatabaseMigrations::garantirEstruturaFiscal(*e);
  return *e;
}

std::optional<EmpresaFiscalConfigModel> FiscalConfigRepository::getPorEmpresaId(const QString& empresaId) const {
  const DbRows rows =
      exec().rawQuery(QStringLiteral("SELECT * FROM empresa_fiscal_config WHERE empresa_id = ? LIMIT 1"), {empresaId});
  if (rows.isEmpty()) return std::nullopt;
  return abrirCscGuardado(rows.first());
}

EmpresaFiscalConfigModel FiscalConfigRepository::obterOuCriarPadrao(const QString& empresaId) const {
  if (auto atual = getPorEmpresaId(empresaId)) return *atual;
  const DbRows rows = exec().rawQuery(QStringLiteral("SELECT uf FROM empresa WHERE id = ? LIMIT 1"), {empresaId});
  QString uf = QStringLiteral("SP");
  if (!rows.isEmpty() && !rows.first().value(QStringLiteral("uf")).isNull())
    uf = rows.first().value(QStringLiteral("uf")).toString().toUpper();
  const auto config = EmpresaFiscalConfigModel::padrao(empresaId, uf);
  // the company's defaults, made the first time they are read: the program's own work, whoever reads
  const EscopoDeOperacao padroes = EscopoDeOperacao::sistema(QStringLiteral("padrões fiscais da empresa"));
  salvar(config);
  return config;
}

void FiscalConfigRepository::salvar(const EmpresaFiscalConfigModel& config) const {
  DatabaseExecutor& db = exec();
  // the texts as typed on the settings screen, before the CSC is sealed
  LimitesRetaguarda::validarLinha(db, QStringLiteral("empresa_fiscal_config"), config.toMap());
  QVariantMap row = config.toMap();
  const QString csc = config.cscNfce.value_or(QString());
  const QByteArray contexto = contextoCsc(config.empresaId);
  if (!csc.isEmpty() && !ProtecaoSegredos::isEncrypted(csc)) {
    row.insert(QStringLiteral("csc_nfce"), ProtecaoSegredos::encrypt(csc, contexto));
  } else if (!config.cscNfce) {
    // a sealed CSC this passphrase cannot open was read as absent: it is kept, not erased
    const DbRows atual = db.rawQuery(
        QStringLiteral("SELECT csc_nfce FROM empresa_fiscal_config WHERE empresa_id = ? LIMIT 1"), {config.empresaId});
    const QString guardado = atual.isEmpty() ? QString() : atual.first().value(QStringLiteral("csc_nfce")).toString();
    if (ProtecaoSegredos::isEncrypted(guardado) && !ProtecaoSegredos::decrypt(guardado, contexto))
      row.insert(QStringLiteral("csc_nfce"), guardado);
  }
  // one row per company: the insert of a first save that meets the row another terminal made at
  // the same moment turns into the update of that row
  const auto atualizar = [&] {
    return db.update(QStringLiteral("empresa_fiscal_config"), row, QStringLiteral("empresa_id = ?"),
                     {config.empresaId}) > 0;
  };
  if (!atualizar() && db.insert(QStringLiteral("empresa_fiscal_config"), row, ConflictAlgorithm::Ignore) == 0 &&
      !atualizar())
    throw AppException(QStringLiteral("A configuração fiscal da empresa não pôde ser gravada. Tente novamente."));
}

std::optional<bool> FiscalConfigRepository::flagDaEmpresaAtual(const QString& coluna) const {
  try {
    DatabaseExecutor& db = exec();
    const auto empresa = db_ || !executor_ ? EmpresaRepository(db_).getEmpresaPrincipal()
                                           : EmpresaRepository::getEmpresaPrincipal(*executor_);
    if (!empresa) return std::nullopt;
    const DbRows rows = db.rawQuery(
        QStringLiteral("SELECT %1 FROM empresa_fiscal_config WHERE empresa_id = ? LIMIT 1").arg(coluna), {empresa->id});
    if (rows.isEmpty()) return false;
    return rows.first().value(coluna).toLongLong() == 1;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FISCAL] Falha ao ler a configuração fiscal da empresa: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

std::optional<bool> FiscalConfigRepository::emiteNfse() const {
  return flagDaEmpresaAtual(QStringLiteral("emite_nfse"));
}
std::optional<bool> FiscalConfigRepository::emiteCte() const { return flagDaEmpresaAtual(QStringLiteral("emite_cte")); }
