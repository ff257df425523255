#include "models/ordem_servico_model.h"

#include "models/nfse_colunas.h"

using namespace nfsecolunas;

namespace {
QString idOuNovo(const QVariantMap& row) {
  const QString id = textoOu(row, "id", QString());
  return id.isEmpty() ? UuidUtil::v7() : id;
}
}  // namespace

OrdemServicoItemModel OrdemServicoItemModel::fromMap(const QVariantMap& row) {
  OrdemServicoItemModel i;
  i.id = idOuNovo(row);
  i.ordemServicoId = texto(row, "ordem_servico_id");
  i.servicoId = textoOu(row, "servico_id", QString());
  i.descricao = textoOu(row, "descricao", QString());
  i.quantidade = real(row, "quantidade").value_or(1.0);
  i.valorUnitarioCentavos = inteiro(row, "valor_unitario_centavos").value_or(0);
  i.valorDescontoCentavos = inteiro(row, "valor_desconto_centavos").value_or(0);
  i.valorTotalCentavos = inteiro(row, "valor_total_centavos").value_or(0);
  return i;
}

OrdemServicoModel OrdemServicoModel::copyWith(const std::optional<QString>& novoNfseId, const QString& novoStatus) const {
  OrdemServicoModel c = *this;
  if (novoNfseId) c.nfseId = novoNfseId;
  c.status = novoStatus;
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}

OrdemServicoModel OrdemServicoModel::fromMap(const QVariantMap& row, const QList<OrdemServicoItemModel>& itens) {
  OrdemServicoModel o;
  o.id = idOuNovo(row);
  o.empresaId = textoOu(row, "empresa_id", QString());
  o.numero = inteiro(row, "numero").value_or(1);
  o.clienteId = textoOu(row, "cliente_id", QString());
  o.clienteNome = textoOu(row, "cliente_nome", QString());
  o.clienteDocumento = texto(row, "cliente_documento");
  o.status = textoOu(row, "status", kAberta);
  if (const auto d = data(row, "data_abertura")) o.dataAbertura = *d;
  o.dataPrevisao = data(row, "data_previsao");
  o.dataConclusao = data(row, "data_conclusao");
  o.valorTotalCentavos = inteiro(row, "valor_total_centavos").value_or(0);
  o.valorDescontoCentavos = inteiro(row, "valor_desconto_centavos").value_or(0);
  o.valorLiquidoCentavos = inteiro(row, "valor_liquido_centavos").value_or(0);
  o.observacoes = texto(row, "observacoes");
  o.nfseId = texto(row, "nfse_id");
  if (const auto d = data(row, "criado_em")) o.criadoEm = *d;
  if (const auto d = data(row, "atualizado_em")) o.atualizadoEm = *d;
  o.itens = itens;
  return o;
}

QVariantMap OrdemServicoModel::toMap() const {
  const auto dataOpcional = [](const std::optional<QDateTime>& d) { return d ? QVariant(iso(*d)) : QVariant(); };
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("numero"), numero},
          {QStringLiteral("cliente_id"), clienteId},
          {QStringLiteral("cliente_nome"), clienteNome},
          {QStringLiteral("cliente_documento"), opcional(clienteDocumento)},
          {QStringLiteral("status"), status},
          {QStringLiteral("data_abertura"), iso(dataAbertura)},
          {QStringLiteral("data_previsao"), dataOpcional(dataPrevisao)},
          {QStringLiteral("data_conclusao"), dataOpcional(dataConclusao)},
          {QStringLiteral("valor_total_centavos"), valorTotalCentavos},
          {QStringLiteral("valor_desconto_centavos"), valorDescontoCentavos},
          {QStringLiteral("valor_liquido_centavos"), valorLiquidoCentavos},
          {QStringLiteral("observacoes"), opcional(observacoes)},
          {QStringLiteral("nfse_id"), opcional(nfseId)},
          {QStringLiteral("criado_em"), iso(criadoEm)},
          {QStringLiteral("atualizado_em"), iso(atualizadoEm)}};
}

QString OrdemServicoModel::rotuloStatus(const QString& status) {
  if (status == kAberta) return QStringLiteral("Aberta");
  if (status == kEmAndamento) return QStringLiteral("Em Andamento");
  if (status == kConcluida) return QStringLiteral("Concluída");
  if (status == kFaturada) return QStringLiteral("Faturada (NFS-e)");
  if (status == kCancelada) return QStringLiteral("Cancelada");
  return status;
}
