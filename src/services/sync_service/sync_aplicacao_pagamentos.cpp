// Apply branches of payment integrations and card terminals: the whole row written over any
// row of its id, a deletion removing it. Credentials are stored only enciphered, bound to the
// row as the payment-integration repository binds them, so the row reads on every terminal
// that holds the company's passphrase.
#include <QSet>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/credential_encryption_service.h"
#include "repositories/pagamento_integracao_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_aplicacao_mapa.h"
#include "services/sync_service/sync_service.h"

namespace {

using SyncMapa::Campo;
using SyncMapa::Padrao;

// Reduces the forms a flag may arrive in to 1 or 0, and anything unclear counts as inactive.
QVariant flagAtivo(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  // Both tests are needed because the integer conversion drops the fraction: 1.2 converts to 1,
  // but the comparison as a double fails, so it gives 0. The values 1 and 1.0 give 1, and 2 gives
  // 0.
  if (SyncCampos::ehNumero(v)) return v.toLongLong() == 1 && v.toDouble() == 1.0 ? 1 : 0;
  // Only the exact text "1" is active; "true" or " 1" gives 0. A payload without the flag falls
  // through to the final return, so its row is stored as inactive.
  if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("1") ? 1 : 0;
  return 0;
}

// The result serves as the lookup key, as the stored row's id and, for integrations, as part of
// the cipher context. All of these must come from this one function to stay in agreement.
QString syncIdPagamento(const AlteracaoServidor& a) {
  const QString s = SyncCampos::texto(SyncCampos::primeiro(a.payload, {"sync_id", "id"}));
  return s.isEmpty() ? a.entityId : s;
}

// The row keeps the columns it came with: a value the payload names, null included, stands over
// the branch's default, and a column the branch does not map (its sync id) comes as sent.
void comoVeio(SyncService& sync, DatabaseExecutor& tx, const QString& tabela, const AlteracaoServidor& a,
              QVariantMap& v) {
  // The caller has already decided these three columns, so the payload's raw values must not
  // override them.
  static const QSet<QString> kProprias = {QStringLiteral("id"), QStringLiteral("empresa_id"), QStringLiteral("ativo")};
  const QSet<QString> cols = sync.obterColunasTabela(tx, tabela);
  for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it) {
    if (!cols.contains(it.key()) || kProprias.contains(it.key())) continue;
    // Separates a null that was sent from a key that was not. With "apelido" sent as null the
    // column becomes null; with no "apelido" at all the default "Maquininha" from the caller's map
    // stays. A value that is already in the row is not overwritten by the raw one.
    if (!SyncCampos::temValor(it.value()))
      v.insert(it.key(), QVariant());
    else if (!v.contains(it.key()))
      v.insert(it.key(), SyncService::sanitizarValor(it.value()));
  }
  // Runs after the loop because the loop itself may have put a null into sync_id.
  if (cols.contains(QStringLiteral("sync_id")) && !SyncCampos::temValor(v.value(QStringLiteral("sync_id"))))
    v.insert(QStringLiteral("sync_id"), syncIdPagamento(a));
}

}  // namespace

// A deletion ends early. Otherwise the row is built in a fixed order: mapped columns, identity,
// sealed secrets, then the remaining columns as sent. Sealing has to come after the id is settled
// and before the insert.
bool SyncService::aplicarIntegracaoPagamento(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("payment_integrations");
  const QString syncId = syncIdPagamento(a);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  if (a.exclusao) {
    // A found row is removed by its local id, which may differ from the id in the change.
    if (local) {
      const QString id = local->value(QStringLiteral("id")).toString();
      tx.remove(tabela, QStringLiteral("id = ?"), {id});
      log(QStringLiteral("[PULL][PAYMENT_INTEGRATIONS][DELETE] ID=") + id +
          QStringLiteral(" removido do SQLite local."));
    } else {
      // With no row found, the delete by either id matches nothing in the usual case and is
      // harmless when repeated.
      tx.remove(tabela, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, syncId});
    }
    return true;
  }
  static const QList<Campo> kCampos = {
      {"provider", {"provider"}, QStringLiteral("MERCADO_PAGO")},
      {"ambiente", {"ambiente"}, QStringLiteral("PRODUCAO")},
      {"merchant_code", {"merchant_code"}},
      {"service_referer_name", {"service_referer_name"}, QStringLiteral("BALCORA")},
      {"stone_api_key", {"stone_api_key"}},
      {"stone_account_id", {"stone_account_id"}},
      {"mp_tipo_integracao", {"mp_tipo_integracao"}, QStringLiteral("OAUTH")},
      {"mp_store_id", {"mp_store_id"}},
      {"mp_access_token", {"mp_access_token"}},
      {"mp_public_key", {"mp_public_key"}},
      {"mp_conta_nome", {"mp_conta_nome"}},
      {"formas_habilitadas_json", {"formas_habilitadas_json"}},
      {"tef_solucao", {"tef_solucao"}, QStringLiteral("SITEF")},
      {"tef_ip_servidor", {"tef_ip_servidor"}, QStringLiteral("127.0.0.1")},
      {"tef_codigo_empresa", {"tef_codigo_empresa"}, QStringLiteral("00000000")},
      {"tef_numero_terminal", {"tef_numero_terminal"}, QStringLiteral("SE000001")},
      {"tef_cnpj_estabelecimento", {"tef_cnpj_estabelecimento"}},
      {"tef_caminho_requisicao", {"tef_caminho_requisicao"}, QStringLiteral("C:\\PAYGO\\REQ")},
      {"tef_caminho_resposta", {"tef_caminho_resposta"}, QStringLiteral("C:\\PAYGO\\RESP")},
      {"tef_tipo_comunicacao", {"tef_tipo_comunicacao"}, QStringLiteral("ARQUIVO")},
      {"tef_parametros_adicionais", {"tef_parametros_adicionais"}},
      {"criado_em", {"criado_em"}, {}, Padrao::agora},
      {"atualizado_em", {"atualizado_em"}, {}, Padrao::agora}};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  // The row takes the sync id as its primary id, not a.entityId, and the cipher context below uses
  // the same value. Changing one without the other would leave secrets that can't be deciphered
  // for this row.
  v.insert(QStringLiteral("id"), syncId);
  v.insert(QStringLiteral("empresa_id"), SyncCampos::ou(a.payload, {"empresa_id", "tenant_id"}, tenantId()));
  v.insert(QStringLiteral("ativo"), flagAtivo(a.payload.value(QStringLiteral("ativo"))));
  const QVariant infinite = SyncCampos::primeiro(a.payload, {"infinite_pay_api_key"});
  // This key is not in the map, so the column enters the row only when a value was sent.
  if (SyncCampos::temValor(infinite)) v.insert(QStringLiteral("infinite_pay_api_key"), infinite);
  // a plain key from the server is never stored as it came
  const CredentialEncryptionService& cifra = CredentialEncryptionService::instance();
  // A new secret column must be added to this list. Otherwise the copy of the remaining columns
  // further down, or the map itself, would store it as it was sent.
  for (const char* c : {"stone_api_key", "mp_access_token", "mp_public_key", "infinite_pay_api_key"}) {
    const QString coluna = QString::fromLatin1(c);
    const QVariant valor = v.value(coluna);
    // Null and empty text are left as they are, so an unset credential stays recognisable as unset
    // instead of turning into ciphertext.
    if (valor.typeId() != QMetaType::QString || valor.toString().isEmpty()) continue;
    // The context joins the column name and the row's id, so a ciphertext belongs to one column of
    // one row and can't be moved to another.
    v.insert(coluna, cifra.encrypt(valor.toString(), PagamentoIntegracaoRepository::contexto(coluna, syncId)));
  }
  // the other columns as sent (the replace would put their defaults in their place); the
  // secrets above only as sealed here, the row's identity as decided above
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  // Unlike comoVeio, this copy never replaces a column that is already in the row: a provider sent
  // as null keeps the default "MERCADO_PAGO". The infinite_pay_api_key test matters when that key
  // came without a value and so is not in the row yet.
  for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it)
    if (cols.contains(it.key()) && !v.contains(it.key()) && it.key() != QLatin1String("id") &&
        it.key() != QLatin1String("sync_id") && it.key() != QLatin1String("infinite_pay_api_key"))
      v.insert(it.key(), sanitizarValor(it.value()));
  if (cols.contains(QStringLiteral("sync_id"))) v.insert(QStringLiteral("sync_id"), syncId);
  // Replace puts the whole row in place of the old one, so a column missing from v doesn't keep
  // its former local value.
  safeInsert(tx, tabela, v, ConflictAlgorithm::Replace);
  log(QStringLiteral("[PULL][PAYMENT_INTEGRATIONS] Integração ") +
      SyncCampos::texto(v.value(QStringLiteral("provider"))) +
      QStringLiteral(" atualizada/inserida no SQLite local com sucesso."));
  return true;
}

// Follows the same path as the integration, without the sealing step, since none of the mapped
// columns is treated as a secret. The remaining columns go through comoVeio.
bool SyncService::aplicarTerminalPagamento(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("payment_terminals");
  const QString syncId = syncIdPagamento(a);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  if (a.exclusao) {
    if (local) {
      const QString id = local->value(QStringLiteral("id")).toString();
      tx.remove(tabela, QStringLiteral("id = ?"), {id});
      log(QStringLiteral("[PULL][PAYMENT_TERMINALS][DELETE] Terminal ") + id +
          QStringLiteral(" removido do SQLite local."));
    } else {
      // Covers a row that the lookup didn't return, by either identifier; if there is none,
      // nothing happens.
      tx.remove(tabela, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, syncId});
    }
    return true;
  }
  static const QList<Campo> kCampos = {{"integration_id", {"integration_id"}},
                                       {"provider", {"provider"}, QStringLiteral("MERCADO_PAGO")},
                                       {"apelido", {"apelido"}, QStringLiteral("Maquininha")},
                                       {"terminal_id_externo", {"terminal_id_externo"}, QString()},
                                       {"serial_number", {"serial_number"}},
                                       {"modelo", {"modelo"}},
                                       {"status_conexao", {"status_conexao"}, QStringLiteral("ONLINE")},
                                       {"caixa_padrao_id", {"caixa_padrao_id"}},
                                       {"capacidades_json", {"capacidades_json"}},
                                       {"operating_mode", {"operating_mode"}, QStringLiteral("PDV")},
                                       {"store_id", {"store_id"}},
                                       {"pos_id", {"pos_id"}},
                                       {"modo_ultima_consulta", {"modo_ultima_consulta"}},
                                       {"ultima_verificacao", {"ultima_verificacao"}},
                                       {"criado_em", {"criado_em"}, {}, Padrao::agora},
                                       {"atualizado_em", {"atualizado_em"}, {}, Padrao::agora}};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  v.insert(QStringLiteral("id"), syncId);
  v.insert(QStringLiteral("empresa_id"), SyncCampos::ou(a.payload, {"empresa_id", "tenant_id"}, tenantId()));
  v.insert(QStringLiteral("ativo"), flagAtivo(a.payload.value(QStringLiteral("ativo"))));
  // Must follow montar, because it puts the nulls that were sent over the defaults montar filled
  // in. It must precede the insert, because the replace would drop the unmapped columns it adds.
  comoVeio(*this, tx, tabela, a, v);
  safeInsert(tx, tabela, v, ConflictAlgorithm::Replace);
  log(QStringLiteral("[PULL][PAYMENT_TERMINALS] Terminal de cartão \"") +
      SyncCampos::texto(v.value(QStringLiteral("apelido"))) +
      QStringLiteral("\" atualizado/inserido no SQLite local."));
  return true;
}
