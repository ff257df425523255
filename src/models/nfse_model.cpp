/*
 * Converts authorised invoices, their events and the service list items between database rows and
 * records. Invoices travel both ways, events are only written and list items are only read. The
 * invoice and list readers supply missing ids themselves, while an event gets its id from a
 * separate completion call that has to come before writing.
 */
#include "models/nfse_model.h"

#include "core/utils/uuid_util.h"
#include "models/nfse_colunas.h"

// Returns a completed copy and leaves the original unchanged. Only the two ids are filled in; the
// attached DPS is not completed here.
NfseModel NfseModel::completado() const {
  NfseModel m = *this;
  if (m.id.isEmpty()) {
    m.id = UuidUtil::v7();
    // A new invoice gets a sync id different from its id, so this must come before the fallback
    // below, which copies the id when the record already had one.
    if (m.syncId.isEmpty()) m.syncId = UuidUtil::v7();
  }
  if (m.syncId.isEmpty()) m.syncId = m.id;
  return m;
}

// The DPS comes from the caller, since the row holds only its id. Nothing here compares that id
// with the DPS passed in, so the caller has to pair them correctly.
NfseModel NfseModel::fromMap(const QVariantMap& row, const std::optional<NfseDpsModel>& dps) {
  NfseModel m;
  m.id = nfsecolunas::textoOu(row, "id", QString());
  m.syncId = nfsecolunas::textoOu(row, "sync_id", m.id);
  m.empresaId = nfsecolunas::textoOu(row, "empresa_id", QString());
  m.filialId = nfsecolunas::texto(row, "filial_id");
  m.dpsId = nfsecolunas::textoOu(row, "dps_id", QString());
  m.chaveAcesso = nfsecolunas::textoOu(row, "chave_acesso", QString());
  // An absent number reads as 1, the same as the struct's initial value; text that is not a number
  // throws.
  m.numeroNfse = nfsecolunas::inteiro(row, "numero_nfse").value_or(1);
  m.codigoVerificacao = nfsecolunas::texto(row, "codigo_verificacao");
  m.dataEmissao = nfsecolunas::data(row, "data_emissao").value_or(QDateTime::currentDateTime());
  m.competencia = nfsecolunas::textoOu(row, "competencia", QString());
  m.ambiente = nfsecolunas::textoOu(row, "ambiente", QStringLiteral("2"));
  m.status = nfsecolunas::textoOu(row, "status", QStringLiteral("AUTORIZADA"));
  m.linkDanfse = nfsecolunas::texto(row, "link_danfse");
  m.linkQrcode = nfsecolunas::texto(row, "link_qrcode");
  m.xmlNfse = nfsecolunas::textoOu(row, "xml_nfse", QString());
  // An absent PDF is normal and leaves the field empty, so the null test has to come before the
  // type test.
  const QVariant pdf = row.value(QStringLiteral("danfse_pdf"));
  if (!nfsecolunas::ausente(pdf)) {
    // The type is checked because a text variant would also convert to bytes, and a column holding
    // text would then pass for a PDF.
    if (pdf.typeId() != QMetaType::QByteArray)
      throw AppException(QStringLiteral("Valor não binário na coluna danfse_pdf."));
    m.danfsePdf = pdf.toByteArray();
  }
  m.contaReceberId = nfsecolunas::texto(row, "conta_receber_id");
  m.criadoEm = nfsecolunas::data(row, "criado_em").value_or(QDateTime::currentDateTime());
  m.atualizadoEm = nfsecolunas::data(row, "atualizado_em").value_or(QDateTime::currentDateTime());
  m.dps = dps;
  return m.completado();
}

// The attached DPS is left out and has to be saved through its own record. A missing PDF is
// written as a null that still carries the byte array type, so the value keeps telling that the
// column is binary; on reading it counts as absent.
QVariantMap NfseModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("sync_id"), syncId},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), nfsecolunas::opcional(filialId)},
          {QStringLiteral("dps_id"), dpsId},
          {QStringLiteral("chave_acesso"), chaveAcesso},
          {QStringLiteral("numero_nfse"), numeroNfse},
          {QStringLiteral("codigo_verificacao"), nfsecolunas::opcional(codigoVerificacao)},
          {QStringLiteral("data_emissao"), nfsecolunas::iso(dataEmissao)},
          {QStringLiteral("competencia"), competencia},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("status"), status},
          {QStringLiteral("link_danfse"), nfsecolunas::opcional(linkDanfse)},
          {QStringLiteral("link_qrcode"), nfsecolunas::opcional(linkQrcode)},
          {QStringLiteral("xml_nfse"), xmlNfse},
          {QStringLiteral("danfse_pdf"), danfsePdf ? QVariant(*danfsePdf) : QVariant(QMetaType(QMetaType::QByteArray))},
          {QStringLiteral("conta_receber_id"), nfsecolunas::opcional(contaReceberId)},
          {QStringLiteral("criado_em"), nfsecolunas::iso(criadoEm)},
          {QStringLiteral("atualizado_em"), nfsecolunas::iso(atualizadoEm)}};
}

// Events have no sync id, so only an empty id is filled in. An id already present is kept.
NfseEventoModel NfseEventoModel::completado() const {
  NfseEventoModel m = *this;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  return m;
}

// Writes the id as it stands, even when empty, so the completed copy is the one to write.
QVariantMap NfseEventoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("nfse_id"), nfseId},
          {QStringLiteral("tipo_evento"), tipoEvento},
          {QStringLiteral("descricao_evento"), descricaoEvento},
          {QStringLiteral("sequencia_evento"), sequenciaEvento},
          {QStringLiteral("data_evento"), nfsecolunas::iso(dataEvento)},
          {QStringLiteral("codigo_motivo"), codigoMotivo},
          {QStringLiteral("justificativa"), justificativa},
          {QStringLiteral("chave_substituta"), nfsecolunas::opcional(chaveSubstituta)},
          {QStringLiteral("protocolo"), nfsecolunas::opcional(protocolo)},
          {QStringLiteral("status_evento"), statusEvento},
          {QStringLiteral("codigo_retorno"), nfsecolunas::opcional(codigoRetorno)},
          {QStringLiteral("mensagem_retorno"), nfsecolunas::opcional(mensagemRetorno)},
          {QStringLiteral("xml_envio"), nfsecolunas::opcional(xmlEnvio)},
          {QStringLiteral("xml_retorno"), nfsecolunas::opcional(xmlRetorno)},
          {QStringLiteral("criado_em"), nfsecolunas::iso(criadoEm)}};
}

// An item without an id gets a new UUID at each read, so such an id cannot be used to recognise
// the same item later; the subitem code comes from the row.
ListaServicoModel ListaServicoModel::fromMap(const QVariantMap& row) {
  ListaServicoModel m;
  m.id = nfsecolunas::textoOu(row, "id", QString());
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.subitem = nfsecolunas::textoOu(row, "subitem", QString());
  m.descricao = nfsecolunas::textoOu(row, "descricao", QString());
  // A missing maximum rate reads as 5.0, while a stored 0 stays 0.
  m.aliquotaMaxima = nfsecolunas::real(row, "aliquota_maxima").value_or(5.0);
  // read only to refuse a malformed row, as the list's other readers would
  nfsecolunas::real(row, "aliquota_minima");
  // The result is dropped; what counts is the exception on a non-numeric value. A null or missing
  // column passes.
  nfsecolunas::inteiro(row, "ativo");
  return m;
}
