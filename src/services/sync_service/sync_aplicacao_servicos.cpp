// Apply branches of the service vertical: the catalogue of services, work orders and their
// items, the DPS, the NFS-e and its events. Their payloads use the local column names; an
// event of cancellation or substitution also moves the status of its NFS-e.
#include <QByteArray>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_aplicacao_mapa.h"
#include "services/sync_service/sync_service.h"

namespace {

using SyncMapa::Campo;
using SyncMapa::Padrao;

// A number's text as an integer; 1 when absent or not an integer.
qint64 inteiroOuUm(const QVariant& v) {
  // A missing value counts as 1 here, so the number columns filled through this helper are never
  // left without a value.
  if (!SyncCampos::temValor(v)) return 1;
  bool ok = false;
  // The whole trimmed text must be a base-10 integer: " 42 " gives 42, while "3.5" and "12A" leave
  // ok false and give 1. Zero and negative numbers parse and pass through unchanged.
  const qint64 n = SyncCampos::texto(v).trimmed().toLongLong(&ok);
  return ok ? n : 1;
}

// A stored PDF: bytes from a list of integers, the text's own bytes when it is a PDF already,
// else base64 (the text itself when it is not base64).
QVariant pdfDoPayload(const QVariant& v) {
  // An absent PDF becomes an invalid QVariant. The caller still puts it in the row under its key,
  // so the column is named with no value rather than left out.
  if (!SyncCampos::temValor(v)) return {};
  if (v.typeId() == QMetaType::QVariantList) {
    QByteArray b;
    // Each element is read as an int and cut down to one byte, so the list 37, 80, 68, 70 becomes
    // the four bytes of "%PDF". An element that is not a number reads as 0 and still takes up a
    // byte.
    for (const QVariant& e : v.toList()) b.append(static_cast<char>(e.toInt()));
    return b;
  }
  // Types other than list and text, a QByteArray among them, pass through untouched. Empty text
  // leaves here too, so the decoder below only sees text that has something in it.
  if (v.typeId() != QMetaType::QString || v.toString().isEmpty()) return v;
  const QString t = v.toString();
  // This test must come before the decoding. The percent sign is not in the base64 alphabet, so a
  // raw PDF would fail to decode and come back as text instead of bytes.
  if (t.startsWith(QLatin1String("%PDF"))) return t.toUtf8();
  // The abort option makes the decoding fail at a foreign character instead of skipping it, and
  // that failure is how plain text is told from base64. "JVBERg==" decodes to the bytes of "%PDF";
  // "a b!" fails and is returned as the text it was.
  const auto dec = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return dec ? QVariant(*dec) : QVariant(t);
}

// A key the payload lacks reaches the conversion as an invalid QVariant, so callers need no
// separate test for a missing key. They use the result as a key to look a row up by, or test it
// for emptiness.
QString textoOuVazio(const QVariantMap& p, const char* chave) {
  return SyncCampos::texto(p.value(QString::fromLatin1(chave)));
}

}  // namespace

// Last step of the apply branches here: updates the row when one was found, else inserts it. The
// row map is taken by value, so the id and criado_em added for an insert stay out of the caller's
// map, which aplicarEventoNfse still reads afterwards.
void SyncService::gravarServico(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                                const std::optional<QVariantMap>& local, QVariantMap v, bool criaEmUpdate,
                                bool comCriadoEm) {
  if (local) {
    // The update goes by the id of the row that was found, not by the entity id of the change. The
    // lookup also takes a sync id, so the two can differ, and filtering on the entity id could
    // then miss the row.
    safeUpdate(tx, tabela, v, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    return;
  }
  // With criaEmUpdate false, an UPDATE of a row that is not here ends without a write. Any other
  // operation goes on to the insert. The method returns nothing, so the callers report the change
  // as applied in both cases.
  if (a.operacao == QLatin1String("UPDATE") && !criaEmUpdate) return;
  // A row made here takes the entity id of the change as its primary key, so a later change of the
  // same entity can find it by id.
  v.insert(QStringLiteral("id"), a.entityId);
  // The creation time of the payload is preferred, and the apply time stands in for it. An update
  // never gets this far, so the criado_em of an existing row is not touched by this method.
  if (comCriadoEm) v.insert(QStringLiteral("criado_em"), SyncCampos::ou(a.payload, {"criado_em"}, a.agora));
  // The insert asks for conflicts to be ignored, so a row that clashes with one already stored is
  // meant to be passed over and not to stop the transaction.
  safeInsert(tx, tabela, v, ConflictAlgorithm::Ignore);
}

// Looks the service up first, since the deletion, the refusal of an UPDATE without a base row and
// the merge all depend on whether a local row exists. Each path returns true, the refused UPDATE
// included.
bool SyncService::aplicarServico(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("servicos");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  // The service is kept and only marked: deletion time, ativo 0 and the apply time. The lookup
  // result is passed on even when empty, so gravarPorMapa decides what a deletion of an unknown
  // service does.
  if (a.exclusao) {
    gravarPorMapa(tx, tabela, a, local, syncId,
                  {{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                   {QStringLiteral("ativo"), 0},
                   {QStringLiteral("atualizado_em"), a.agora}},
                  {});
    return true;
  }
  const bool update = a.operacao == QLatin1String("UPDATE");
  // This has to come before the columns are filled. gravarServico is called below with
  // criaEmUpdate true, so a partial UPDATE of an unknown service would otherwise be inserted with
  // placeholders such as "SRV" and "Serviço".
  if (update && !local) {
    log(QStringLiteral("[PULL][INCONSISTENCIA][MISSING_BASE_ENTITY] Serviço sync_id=") + syncId +
        QStringLiteral(" não encontrado para UPDATE. Criação rejeitada."));
    // The refusal is recorded through the same transaction as the other changes, together with the
    // event id and the operation. Returning true afterwards makes the change count as handled.
    registrarInconsistencia(tx, QStringLiteral("Tentativa de UPDATE de serviço inexistente no SQLite."), tabela, syncId,
                            a.eventId, a.agora, a.operacao, QStringLiteral("MISSING_BASE_ENTITY"));
    return true;
  }
  // Each pair is a column and its last-resort value. The array is built on every call because it
  // holds the current tenant id, so it must not be made static like the field lists of the other
  // branches.
  const std::pair<const char*, QVariant> kCampos[] = {{"empresa_id", tenantId()},
                                                      {"codigo_interno", QStringLiteral("SRV")},
                                                      {"descricao", QStringLiteral("Serviço")},
                                                      {"descricao_completa", {}},
                                                      {"unidade", QStringLiteral("UN")},
                                                      {"valor_padrao_centavos", 0},
                                                      {"codigo_lista_servico", {}},
                                                      {"codigo_tributacao_nacional", {}},
                                                      {"codigo_tributacao_municipal", {}},
                                                      {"aliquota_iss", 0.0},
                                                      {"iss_retido_padrao", 0},
                                                      {"ativo", 1}};
  QVariantMap v;
  for (const auto& [coluna, padrao] : kCampos) {
    const QString c = QString::fromLatin1(coluna);
    // If an UPDATE brings only valor_padrao_centavos 1500 and the local codigo_interno is "TI-01",
    // the row gets 1500 and keeps "TI-01". With any other operation on an existing row the missing
    // columns take the defaults, so "TI-01" would become "SRV".
    QVariant valor = a.payload.value(c);
    // an update merges: what the payload leaves out keeps the local value
    if (!SyncCampos::temValor(valor) && update && local) valor = local->value(c);
    // The default also covers a local value that is itself empty, so a merge never copies a gap
    // over a column that has a default.
    v.insert(c, SyncCampos::temValor(valor) ? valor : padrao);
  }
  QString s = SyncCampos::texto(a.payload.value(QStringLiteral("sync_id")));
  // Only an UPDATE falls back on the stored sync id. With another operation and no sync id in the
  // payload, the entity id becomes the sync id even when a local row exists.
  if (s.isEmpty() && update && local) s = local->value(QStringLiteral("sync_id")).toString();
  v.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  v.insert(QStringLiteral("atualizado_em"), a.agora);
  // An UPDATE without a local row has already returned, so the first flag does not decide anything
  // for it here. What arrives is either an update of a found row or an insert.
  gravarServico(tx, tabela, a, local, v, true, true);
  return true;
}

// Writes a work order from its payload and resolves its client to a local id on the way. The
// payload is taken as the full row: a column it leaves out gets its default, not the stored value
// as in aplicarServico.
bool SyncService::aplicarOrdemServico(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("ordens_servico");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  // A deleted order stays in the table with a deletion time, and its status becomes CANCELADA. The
  // client is not looked up on this path.
  if (a.exclusao) {
    gravarPorMapa(tx, tabela, a, local, syncId,
                  {{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                   {QStringLiteral("status"), QStringLiteral("CANCELADA")},
                   {QStringLiteral("atualizado_em"), a.agora}},
                  {});
    return true;
  }
  // The client may be named under the local or the English key, by id or by sync id. Both go to
  // sanitizarClienteId, whose empty result means that no local client was settled on.
  const QVariant clienteBruto = SyncCampos::primeiro(a.payload, {"cliente_id", "customer_id"});
  const auto cliente =
      sanitizarClienteId(tx, clienteBruto, SyncCampos::primeiro(a.payload, {"cliente_sync_id", "customer_sync_id"}));
  // The list is built once and shared by all later calls, so it may hold constants only. Values
  // that differ per change are asked for through Padrao or inserted after montar, as empresa_id
  // is.
  static const QList<Campo> kCampos = {{"cliente_nome", {"cliente_nome"}, QStringLiteral("Cliente")},
                                       {"cliente_documento", {"cliente_documento"}},
                                       {"status", {"status"}, QStringLiteral("ABERTA")},
                                       {"data_abertura", {"data_abertura"}, {}, Padrao::agora},
                                       {"data_previsao", {"data_previsao"}},
                                       {"data_conclusao", {"data_conclusao"}},
                                       {"valor_total_centavos", {"valor_total_centavos"}, 0},
                                       {"valor_desconto_centavos", {"valor_desconto_centavos"}, 0},
                                       {"valor_liquido_centavos", {"valor_liquido_centavos"}, 0},
                                       {"observacoes", {"observacoes"}},
                                       {"nfse_id", {"nfse_id"}}};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  QString s = SyncCampos::texto(a.payload.value(QStringLiteral("sync_id")));
  // The stored sync id is kept for any operation that finds a local row, so a payload without one
  // does not replace it with the entity id.
  if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
  v.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  v.insert(QStringLiteral("empresa_id"), SyncCampos::ou(a.payload, {"empresa_id"}, tenantId()));
  v.insert(QStringLiteral("numero"), inteiroOuUm(a.payload.value(QStringLiteral("numero"))));
  // The client is chosen in three steps: the resolved local id, else cliente_id as sent, else
  // "default_cli". An unresolved cliente_id "C9" is stored as "C9", and only an order whose
  // payload has no cliente_id ends on the fixed value.
  const QVariant pCliente = a.payload.value(QStringLiteral("cliente_id"));
  v.insert(QStringLiteral("cliente_id"), cliente                          ? QVariant(*cliente)
                                         : SyncCampos::temValor(pCliente) ? pCliente
                                                                          : QVariant(QStringLiteral("default_cli")));
  v.insert(QStringLiteral("atualizado_em"), a.agora);
  // The first flag is false, so an UPDATE of an order that is not here writes nothing and the
  // method still returns true. An insert also gets criado_em.
  gravarServico(tx, tabela, a, local, v, false, true);
  return true;
}

// Writes one item of a work order and points it at the local rows of its order and its service.
// Unlike the order itself, an item is physically removed when deleted.
bool SyncService::aplicarItemOrdemServico(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("ordem_servico_itens");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  if (a.exclusao) {
    // With a known row the removal goes by its primary key. Without one it tries the entity id and
    // the sync id in a single statement, which does no harm when nothing matches.
    if (local)
      tx.remove(tabela, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    else
      tx.remove(tabela, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, syncId});
    return true;
  }
  // The order may be stored here under another id than the sender's, so it is looked up by the
  // sent id and by the sent sync id. The same is done for the service below.
  const QString osId = textoOuVazio(a.payload, "ordem_servico_id");
  const auto os = localizarEntidadeLocal(tx, QStringLiteral("ordens_servico"), osId,
                                         textoOuVazio(a.payload, "ordem_servico_sync_id"));
  const QString servicoId = textoOuVazio(a.payload, "servico_id");
  const auto servico =
      localizarEntidadeLocal(tx, QStringLiteral("servicos"), servicoId, textoOuVazio(a.payload, "servico_sync_id"));
  static const QList<Campo> kCampos = {{"descricao", {"descricao"}, QStringLiteral("Serviço Item")},
                                       {"quantidade", {"quantidade"}, 1.0},
                                       {"valor_unitario_centavos", {"valor_unitario_centavos"}, 0},
                                       {"valor_desconto_centavos", {"valor_desconto_centavos"}, 0},
                                       {"valor_total_centavos", {"valor_total_centavos"}, 0}};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  QString s = SyncCampos::texto(a.payload.value(QStringLiteral("sync_id")));
  if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
  v.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  // When the order is not found, the id is stored as it was sent. The item is then kept instead of
  // refused, and the reference matches once an order with that id is stored. The next line treats
  // the service alike.
  v.insert(QStringLiteral("ordem_servico_id"), os ? os->value(QStringLiteral("id")).toString() : osId);
  v.insert(QStringLiteral("servico_id"), servico ? servico->value(QStringLiteral("id")).toString() : servicoId);
  // Here an UPDATE of an unknown item does insert it, and no criado_em is added to the new row.
  gravarServico(tx, tabela, a, local, v, true, false);
  return true;
}

// Writes a DPS from a payload that uses the local column names. Like the work order it takes the
// payload as the full row, with a default for each listed column that is missing.
bool SyncService::aplicarDps(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("nfse_dps");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  // The operation name decides here, not the exclusao flag. A DELETE changes the status alone and
  // leaves atualizado_em as it was; for a DPS that is not stored nothing is written, and true is
  // returned.
  if (a.operacao == QLatin1String("DELETE")) {
    if (local)
      safeUpdate(tx, tabela, {{QStringLiteral("status"), QStringLiteral("CANCELADA")}}, QStringLiteral("id = ?"),
                 {local->value(QStringLiteral("id"))});
    return true;
  }
  const QString agora = a.agora;
  // The defaults include the tenant, the apply time and the entity id, so the array must be built
  // anew for each change. competencia takes the first ten characters of the apply time, which is
  // the day alone when that time is ISO text.
  const std::pair<const char*, QVariant> kCampos[] = {{"empresa_id", tenantId()},
                                                      {"filial_id", {}},
                                                      {"ordem_servico_id", {}},
                                                      {"serie", QStringLiteral("1")},
                                                      {"data_emissao", agora},
                                                      {"competencia", agora.left(10)},
                                                      {"ambiente", QStringLiteral("2")},
                                                      {"status", QStringLiteral("RASCUNHO")},
                                                      {"prestador_cnpj_cpf", QString()},
                                                      {"prestador_im", {}},
                                                      {"prestador_razao", QStringLiteral("Prestador")},
                                                      {"prestador_municipio_ibge", QString()},
                                                      {"prestador_op_simp_nac", 1},
                                                      {"prestador_reg_ap_trib_sn", {}},
                                                      {"prestador_reg_esp_trib", 0},
                                                      {"tomador_tipo_pessoa", QStringLiteral("PF")},
                                                      {"tomador_cnpj_cpf", {}},
                                                      {"tomador_id_estrangeiro", {}},
                                                      {"tomador_razao", QStringLiteral("Tomador")},
                                                      {"tomador_im", {}},
                                                      {"tomador_cep", {}},
                                                      {"tomador_logradouro", {}},
                                                      {"tomador_numero", {}},
                                                      {"tomador_complemento", {}},
                                                      {"tomador_bairro", {}},
                                                      {"tomador_municipio_ibge", {}},
                                                      {"tomador_uf", {}},
                                                      {"tomador_pais_codigo", QStringLiteral("1058")},
                                                      {"tomador_email", {}},
                                                      {"tomador_telefone", {}},
                                                      {"intermediario_cnpj_cpf", {}},
                                                      {"intermediario_razao", {}},
                                                      {"municipio_prestacao_ibge", QString()},
                                                      {"pais_prestacao_codigo", QStringLiteral("1058")},
                                                      {"codigo_tributacao_nacional", QString()},
                                                      {"codigo_tributacao_municipal", {}},
                                                      {"discriminacao_servico", QString()},
                                                      {"nbs_codigo", {}},
                                                      {"valor_servico_centavos", 0},
                                                      {"valor_desconto_incondicionado_centavos", 0},
                                                      {"valor_desconto_condicionado_centavos", 0},
                                                      {"valor_deducoes_centavos", 0},
                                                      {"base_calculo_iss_centavos", 0},
                                                      {"aliquota_iss", 0.0},
                                                      {"valor_iss_centavos", 0},
                                                      {"responsavel_retencao", 1},
                                                      {"valor_iss_retido_centavos", 0},
                                                      {"valor_ret_pis_centavos", 0},
                                                      {"valor_ret_cofins_centavos", 0},
                                                      {"valor_ret_inss_centavos", 0},
                                                      {"valor_ret_ir_centavos", 0},
                                                      {"valor_ret_csll_centavos", 0},
                                                      {"cclass_trib", {}},
                                                      {"ind_op", {}},
                                                      {"base_calculo_ibscbs_centavos", 0},
                                                      {"aliquota_ibs", 0.0},
                                                      {"valor_ibs_centavos", 0},
                                                      {"aliquota_cbs", 0.0},
                                                      {"valor_cbs_centavos", 0},
                                                      {"valor_total_tributos_centavos", 0},
                                                      {"valor_liquido_centavos", 0},
                                                      {"dps_id_tag", a.entityId},
                                                      {"xml_dps_assinado", {}},
                                                      {"erro_codigo", {}},
                                                      {"erro_mensagem", {}}};
  QVariantMap v;
  for (const auto& [coluna, padrao] : kCampos) {
    const QString c = QString::fromLatin1(coluna);
    // There is no fallback on the local row: a listed column without a value goes to its default
    // even in an UPDATE. A sender therefore has to carry each value it wants kept.
    const QVariant valor = a.payload.value(c);
    v.insert(c, SyncCampos::temValor(valor) ? valor : padrao);
  }
  const QVariant retido = a.payload.value(QStringLiteral("iss_retido"));
  // Only the boolean true and an integer equal to 1 count as withheld. The text "1", the
  // floating-point 1.0, the integer 2 and a missing key all end up as 0.
  const bool retidoSim =
      (retido.typeId() == QMetaType::Bool && retido.toBool()) ||
      ((retido.typeId() == QMetaType::LongLong || retido.typeId() == QMetaType::Int) && retido.toLongLong() == 1);
  v.insert(QStringLiteral("iss_retido"), retidoSim ? 1 : 0);
  v.insert(QStringLiteral("numero"), inteiroOuUm(a.payload.value(QStringLiteral("numero"))));
  QString s = SyncCampos::texto(a.payload.value(QStringLiteral("sync_id")));
  if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
  v.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  v.insert(QStringLiteral("atualizado_em"), a.agora);
  // An UPDATE of a DPS that is not here is dropped, because criaEmUpdate is false. Other
  // operations insert it.
  gravarServico(tx, tabela, a, local, v, false, true);
  return true;
}

// Writes a service note, resolves the DPS it came from and brings its PDF to bytes where it can. A
// note is cancelled by a DELETE and never removed here.
bool SyncService::aplicarNfse(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("nfse");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  // This stands before the test of the access key, so a DELETE need not carry the key. It cancels
  // a stored note and does nothing for an unknown one.
  if (a.operacao == QLatin1String("DELETE")) {
    if (local)
      safeUpdate(tx, tabela,
                 {{QStringLiteral("status"), QStringLiteral("CANCELADA")}, {QStringLiteral("atualizado_em"), a.agora}},
                 QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    return true;
  }
  const QString chave = textoOuVazio(a.payload, "chave_acesso");
  // A payload without an access key writes nothing but still counts as applied. The DPS lookup and
  // the mapping are skipped as well.
  if (chave.isEmpty()) return true;
  const QString dpsId = textoOuVazio(a.payload, "dps_id");
  const auto dps =
      localizarEntidadeLocal(tx, QStringLiteral("nfse_dps"), dpsId, textoOuVazio(a.payload, "dps_sync_id"));
  static const QList<Campo> kCampos = {{"filial_id", {"filial_id"}},
                                       {"codigo_verificacao", {"codigo_verificacao"}},
                                       {"data_emissao", {"data_emissao"}, {}, Padrao::agora},
                                       {"competencia", {"competencia"}, {}, Padrao::dataHoje},
                                       {"ambiente", {"ambiente"}, QStringLiteral("2")},
                                       {"status", {"status"}, QStringLiteral("AUTORIZADA")},
                                       {"link_danfse", {"link_danfse"}},
                                       {"link_qrcode", {"link_qrcode"}},
                                       {"xml_nfse", {"xml_nfse"}, QString()},
                                       {"conta_receber_id", {"conta_receber_id"}}};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  QString s = SyncCampos::texto(a.payload.value(QStringLiteral("sync_id")));
  if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
  v.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  v.insert(QStringLiteral("empresa_id"), SyncCampos::ou(a.payload, {"empresa_id"}, tenantId()));
  // The DPS reference becomes the local id when the DPS is here, else the id as sent, so a note
  // can arrive before its DPS.
  v.insert(QStringLiteral("dps_id"), dps ? dps->value(QStringLiteral("id")).toString() : dpsId);
  v.insert(QStringLiteral("chave_acesso"), chave);
  v.insert(QStringLiteral("numero_nfse"), inteiroOuUm(a.payload.value(QStringLiteral("numero_nfse"))));
  // The column is set on every write. A payload without a PDF therefore puts an empty value in the
  // row, also when a stored note is being updated.
  v.insert(QStringLiteral("danfse_pdf"), pdfDoPayload(a.payload.value(QStringLiteral("danfse_pdf"))));
  v.insert(QStringLiteral("atualizado_em"), a.agora);
  gravarServico(tx, tabela, a, local, v, false, true);
  return true;
}

// Writes the event first and then carries its effect over to the note. There is no deletion
// branch: a deletion of an event runs through the same mapping and is written like any other
// change.
bool SyncService::aplicarEventoNfse(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("nfse_eventos");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  const QString nfseId = textoOuVazio(a.payload, "nfse_id");
  // The note found here is used twice: its local id goes into the event row, and at the end its
  // status is changed.
  const auto nfse = localizarEntidadeLocal(tx, QStringLiteral("nfse"), nfseId, textoOuVazio(a.payload, "nfse_sync_id"));
  static const QList<Campo> kCampos = {
      {"tipo_evento", {"tipo_evento"}, QStringLiteral("CANCELAMENTO")},
      {"descricao_evento", {"descricao_evento"}, QStringLiteral("Cancelamento")},
      {"data_evento", {"data_evento"}, {}, Padrao::agora},
      {"codigo_motivo", {"codigo_motivo"}, QStringLiteral("1")},
      {"justificativa", {"justificativa"}, QStringLiteral("Cancelamento via Sincronização")},
      {"chave_substituta", {"chave_substituta"}},
      {"protocolo", {"protocolo"}},
      {"status_evento", {"status_evento"}, QStringLiteral("REGISTRADO")},
      {"codigo_retorno", {"codigo_retorno"}},
      {"mensagem_retorno", {"mensagem_retorno"}},
      {"xml_envio", {"xml_envio"}},
      {"xml_retorno", {"xml_retorno"}}};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  QString s = SyncCampos::texto(a.payload.value(QStringLiteral("sync_id")));
  if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
  v.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  v.insert(QStringLiteral("nfse_id"), nfse ? nfse->value(QStringLiteral("id")).toString() : nfseId);
  v.insert(QStringLiteral("sequencia_evento"), inteiroOuUm(a.payload.value(QStringLiteral("sequencia_evento"))));
  // The event is stored before the note is checked, so an event whose note is not here is still
  // kept, with the note id as sent. An UPDATE of an unknown event inserts it.
  gravarServico(tx, tabela, a, local, v, true, true);
  if (!nfse) return true;
  // The type is read from the mapped row and not from the payload, so the default counts too: an
  // event sent without tipo_evento is stored as CANCELAMENTO and cancels its note.
  const QString tipo = SyncCampos::texto(v.value(QStringLiteral("tipo_evento")));
  const QString status = tipo == QLatin1String("CANCELAMENTO")   ? QStringLiteral("CANCELADA")
                         : tipo == QLatin1String("SUBSTITUICAO") ? QStringLiteral("SUBSTITUIDA")
                                                                 : QString();
  // An event of any other type gives an empty status and leaves the note untouched, its
  // atualizado_em included.
  if (!status.isEmpty())
    safeUpdate(tx, QStringLiteral("nfse"),
               {{QStringLiteral("status"), status}, {QStringLiteral("atualizado_em"), a.agora}},
               QStringLiteral("id = ?"), {nfse->value(QStringLiteral("id"))});
  return true;
}
