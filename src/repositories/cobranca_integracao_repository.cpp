#include "repositories/cobranca_integracao_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/date_formatter.h"
#include "repositories/limites_retaguarda.h"

namespace {

const QString kCiTabela = QStringLiteral("cobranca_integracoes");

// Flag column read for a modality, and whether a default can be set for it.
struct ColunaModalidade {
  QString coluna;
  bool definivel;
};

ColunaModalidade colunaDaModalidade(const QString& modalidade) {
  const QString m = modalidade.toUpper();
  if (m == QLatin1String("BOLETO")) return {QStringLiteral("provedor_padrao_boleto"), true};
  if (m == QLatin1String("PIX")) return {QStringLiteral("provedor_padrao_pix"), true};
  if (m == QLatin1String("CARTAO")) return {QStringLiteral("provedor_padrao_cartao"), true};
  if (m == QLatin1String("LINK")) return {QStringLiteral("provedor_padrao_link"), true};
  if (m == QLatin1String("RECORRENCIA")) return {QStringLiteral("provedor_padrao_recorrencia"), true};
  if (m == QLatin1String("ASSINATURA")) return {QStringLiteral("provedor_padrao_recorrencia"), false};
  return {QStringLiteral("provedor_padrao_boleto"), false};
}

}  // namespace

CobrancaIntegracaoRepository::CobrancaIntegracaoRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> CobrancaIntegracaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

const QStringList& CobrancaIntegracaoRepository::colunasSecretas() {
  static const QStringList c{QStringLiteral("api_key"), QStringLiteral("client_secret"),
                             QStringLiteral("webhook_token")};
  return c;
}

QByteArray CobrancaIntegracaoRepository::contexto(const QString& coluna, const QString& id) {
  return "cobranca_integracoes:" + coluna.toUtf8() + ":" + id.toUtf8();
}

QList<CobrancaIntegracaoModel> CobrancaIntegracaoRepository::ler(const QString& where, const QVariantList& args,
                                                                 const QString& sufixo) const {
  const auto& cifra = CredentialEncryptionService::instance();
  QList<CobrancaIntegracaoModel> out;
  for (DbRow r : db()->rawQuery(QStringLiteral("SELECT * FROM cobranca_integracoes WHERE ") + where + sufixo, args)) {
    const QString id = r.value(QStringLiteral("id")).toString();
    for (const QString& coluna : colunasSecretas()) {
      const QVariant v = r.value(coluna);
      if (v.isNull() || v.toString().isEmpty()) continue;
      r.insert(coluna, cifra.decrypt(v.toString(), contexto(coluna, id)));
    }
    out << CobrancaIntegracaoModel::fromMap(r);
  }
  return out;
}

QList<CobrancaIntegracaoModel> CobrancaIntegracaoRepository::getAll(const QString& empresaId) const {
  return ler(QStringLiteral("empresa_id = ?"), {empresaId}, QStringLiteral(" ORDER BY provedor ASC, id ASC"));
}

std::optional<CobrancaIntegracaoModel> CobrancaIntegracaoRepository::getByProvedor(const QString& empresaId,
                                                                                   CobrancaProvedor provedor) const {
  const auto l = ler(QStringLiteral("empresa_id = ? AND provedor = ?"), {empresaId, CobrancaNomes::nome(provedor)},
                     QStringLiteral(" ORDER BY id ASC LIMIT 1"));
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

std::optional<CobrancaIntegracaoModel> CobrancaIntegracaoRepository::getProvedorPadraoPara(
    const QString& empresaId, const QString& modalidade) const {
  // the column comes from the fixed table above, never from the caller's text
  const QString coluna = colunaDaModalidade(modalidade).coluna;
  auto l = ler(QStringLiteral("empresa_id = ? AND ativo = 1 AND %1 = 1").arg(coluna), {empresaId},
               QStringLiteral(" ORDER BY id ASC LIMIT 1"));
  if (l.isEmpty())
    l = ler(QStringLiteral("empresa_id = ? AND ativo = 1"), {empresaId}, QStringLiteral(" ORDER BY id ASC LIMIT 1"));
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

void CobrancaIntegracaoRepository::save(const CobrancaIntegracaoModel& model) const {
  QVariantMap row = model.toMap();
  row.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
  const auto database = db();
  // the plain fields by their columns' widths; a secret by what is stored of it, once sealed
  QVariantMap claros = row;
  for (const QString& coluna : colunasSecretas()) claros.remove(coluna);
  LimitesRetaguarda::validarLinha(*database, kCiTabela, claros);
  const auto& cifra = CredentialEncryptionService::instance();
  for (const QString& coluna : colunasSecretas()) {
    const QVariant v = row.value(coluna);
    if (v.isNull() || v.toString().isEmpty()) continue;
    const QString guardado = cifra.encrypt(v.toString(), contexto(coluna, model.id));
    LimitesRetaguarda::validarSegredo(*database, kCiTabela, coluna, v.toString(), guardado);
    row.insert(coluna, guardado);
  }
  database->insert(kCiTabela, row, ConflictAlgorithm::Replace);
}

void CobrancaIntegracaoRepository::setPadraoModalidade(const QString& empresaId, const QString& modalidade,
                                                       CobrancaProvedor provedor) const {
  const ColunaModalidade c = colunaDaModalidade(modalidade);
  if (!c.definivel) return;
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE cobranca_integracoes SET %1 = 0 WHERE empresa_id = ?").arg(c.coluna),
                 {empresaId});
    tx.rawUpdate(
        QStringLiteral("UPDATE cobranca_integracoes SET %1 = 1 WHERE empresa_id = ? AND provedor = ?").arg(c.coluna),
        {empresaId, CobrancaNomes::nome(provedor)});
  });
}

QList<CobrancaIntegracaoRepository::CredencialGuardada> CobrancaIntegracaoRepository::credenciaisGuardadas(
    DatabaseExecutor& db) {
  QList<CredencialGuardada> out;
  if (!db.hasTable(kCiTabela)) return out;
  const DbRows rows =
      db.rawQuery(QStringLiteral("SELECT id, api_key, client_secret, webhook_token FROM cobranca_integracoes"));
  for (const DbRow& r : rows) {
    for (const QString& coluna : colunasSecretas()) {
      const QString v = r.value(coluna).toString();
      if (ProtecaoSegredos::isEncrypted(v))
        out << CredencialGuardada{r.value(QStringLiteral("id")).toString(), coluna, v};
    }
  }
  return out;
}

std::optional<QString> CobrancaIntegracaoRepository::abrirCom(const QString& passphrase, const CredencialGuardada& c) {
  return ProtecaoSegredos::decryptWith(passphrase, c.guardado, contexto(c.coluna, c.id));
}

void CobrancaIntegracaoRepository::regravarCom(DatabaseExecutor& tx, const QString& passphrase,
                                               const CredencialGuardada& c, const QString& claro) {
  if (!colunasSecretas().contains(c.coluna)) return;
  // the column comes from the fixed list above, never from outside
  tx.rawUpdate(QStringLiteral("UPDATE cobranca_integracoes SET %1 = ? WHERE id = ?").arg(c.coluna),
               {ProtecaoSegredos::encryptWith(passphrase, claro, contexto(c.coluna, c.id)), c.id});
}
