/*
 * Converts work orders and their lines between database rows and models, and gives the status its
 * display label. Reading goes through the shared column helpers with a fallback for absent values,
 * and the caller reads the lines first and hands them to the order. Writing covers the order's own
 * columns only, so its lines have to be stored separately.
 */
#include "models/ordem_servico_model.h"

#include "models/nfse_colunas.h"

namespace colunasOs = nfsecolunas;

namespace {
// A row with an empty id gets a new UUID, so reading such a row twice gives two different ids.
QString idOuNovo(const QVariantMap& row) {
  const QString id = colunasOs::textoOu(row, "id", QString());
  return id.isEmpty() ? UuidUtil::v7() : id;
}
}  // namespace

OrdemServicoItemModel OrdemServicoItemModel::fromMap(const QVariantMap& row) {
  OrdemServicoItemModel i;
  i.id = idOuNovo(row);
  i.ordemServicoId = colunasOs::texto(row, "ordem_servico_id");
  i.servicoId = colunasOs::textoOu(row, "servico_id", QString());
  i.descricao = colunasOs::textoOu(row, "descricao", QString());
  // An absent quantity counts as 1 while absent amounts count as 0. The total is not recomputed: 3
  // units at 500 centavos with a stored total of 1200 stay at 1200.
  i.quantidade = colunasOs::real(row, "quantidade").value_or(1.0);
  i.valorUnitarioCentavos = colunasOs::inteiro(row, "valor_unitario_centavos").value_or(0);
  i.valorDescontoCentavos = colunasOs::inteiro(row, "valor_desconto_centavos").value_or(0);
  i.valorTotalCentavos = colunasOs::inteiro(row, "valor_total_centavos").value_or(0);
  return i;
}

// Passing no link can't clear an existing one. The copy keeps versaoLida and the lines, so it
// still stands for the version that was read.
OrdemServicoModel OrdemServicoModel::copyWith(const std::optional<QString>& novoNfseId,
                                              const QString& novoStatus) const {
  OrdemServicoModel c = *this;
  if (novoNfseId) c.nfseId = novoNfseId;
  c.status = novoStatus;
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}

OrdemServicoModel OrdemServicoModel::fromMap(const QVariantMap& row, const QList<OrdemServicoItemModel>& itens) {
  OrdemServicoModel o;
  o.id = idOuNovo(row);
  o.empresaId = colunasOs::textoOu(row, "empresa_id", QString());
  o.numero = colunasOs::inteiro(row, "numero").value_or(1);
  o.clienteId = colunasOs::textoOu(row, "cliente_id", QString());
  o.clienteNome = colunasOs::textoOu(row, "cliente_nome", QString());
  o.clienteDocumento = colunasOs::texto(row, "cliente_documento");
  o.status = colunasOs::textoOu(row, "status", kAberta);
  // An absent version becomes 0, the same value as a record that never came from the database.
  o.versaoLida = static_cast<int>(colunasOs::inteiro(row, "version").value_or(0));
  // Without a readable opening date the member keeps its default, the moment this object was
  // built. The forecast and completion dates have no such default and stay empty.
  if (const auto d = colunasOs::data(row, "data_abertura")) o.dataAbertura = *d;
  o.dataPrevisao = colunasOs::data(row, "data_previsao");
  o.dataConclusao = colunasOs::data(row, "data_conclusao");
  o.valorTotalCentavos = colunasOs::inteiro(row, "valor_total_centavos").value_or(0);
  o.valorDescontoCentavos = colunasOs::inteiro(row, "valor_desconto_centavos").value_or(0);
  // The net amount is taken from its own column, not derived from total minus discount, so a
  // change to one of the three must update the others before saving.
  o.valorLiquidoCentavos = colunasOs::inteiro(row, "valor_liquido_centavos").value_or(0);
  o.observacoes = colunasOs::texto(row, "observacoes");
  o.nfseId = colunasOs::texto(row, "nfse_id");
  if (const auto d = colunasOs::data(row, "criado_em")) o.criadoEm = *d;
  if (const auto d = colunasOs::data(row, "atualizado_em")) o.atualizadoEm = *d;
  o.itens = itens;
  return o;
}

// The version read is left out as well as the lines, so a save that checks it must take versaoLida
// from the model.
QVariantMap OrdemServicoModel::toMap() const {
  // An absent date becomes an invalid QVariant, which Qt SQL binds as NULL, instead of an empty
  // text.
  const auto dataOpcional = [](const std::optional<QDateTime>& d) {
    return d ? QVariant(colunasOs::iso(*d)) : QVariant();
  };
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("numero"), numero},
          // a walk-in customer has no register row: the reference stays empty
          {QStringLiteral("cliente_id"), clienteId.isEmpty() ? QVariant() : QVariant(clienteId)},
          {QStringLiteral("cliente_nome"), clienteNome},
          {QStringLiteral("cliente_documento"), colunasOs::opcional(clienteDocumento)},
          {QStringLiteral("status"), status},
          {QStringLiteral("data_abertura"), colunasOs::iso(dataAbertura)},
          {QStringLiteral("data_previsao"), dataOpcional(dataPrevisao)},
          {QStringLiteral("data_conclusao"), dataOpcional(dataConclusao)},
          {QStringLiteral("valor_total_centavos"), valorTotalCentavos},
          {QStringLiteral("valor_desconto_centavos"), valorDescontoCentavos},
          {QStringLiteral("valor_liquido_centavos"), valorLiquidoCentavos},
          {QStringLiteral("observacoes"), colunasOs::opcional(observacoes)},
          {QStringLiteral("nfse_id"), colunasOs::opcional(nfseId)},
          {QStringLiteral("criado_em"), colunasOs::iso(criadoEm)},
          {QStringLiteral("atualizado_em"), colunasOs::iso(atualizadoEm)}};
}

// The comparisons are exact, so a status stored in another case comes back unchanged, not as a
// label.
QString OrdemServicoModel::rotuloStatus(const QString& status) {
  if (status == kAberta) return QStringLiteral("Aberta");
  if (status == kEmAndamento) return QStringLiteral("Em Andamento");
  if (status == kConcluida) return QStringLiteral("Concluída");
  if (status == kFaturada) return QStringLiteral("Faturada (NFS-e)");
  if (status == kCancelada) return QStringLiteral("Cancelada");
  return status;
}
