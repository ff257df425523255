#include "models/conta_receber_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {
constexpr const char* crmRegistro = "conta a receber";

std::optional<QString> crmT(const QVariantMap& r, const char* c, const char* s = nullptr) {
  return texto(valor(r, c, s));
}
std::optional<QDateTime> crmDataOuNada(const QVariant& v) {
  if (!presente(v) || v.toString().trimmed().isEmpty()) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}
QDateTime crmDataObrigatoria(const QVariantMap& r, const char* c, const char* servidor) {
  const QVariant v = valor(r, c, servidor);
  return DateFormatter::parseIsoString(presente(v) ? v.toString() : QString());
}
}  // namespace

ContaReceberModel ContaReceberModel::fromMap(const QVariantMap& r, std::optional<PlanoContaModel> planoConta) {
  ContaReceberModel m;
  m.id = crmT(r, "id").value_or(QString());
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.empresaId = crmT(r, "empresa_id");
  m.filialId = crmT(r, "filial_id");
  m.usuarioId = crmT(r, "usuario_id");
  m.usuarioNome = crmT(r, "usuario_nome");
  m.origemTipo = crmT(r, "origem_tipo");
  m.origemId = crmT(r, "origem_id");
  if (!m.origemId) m.origemId = crmT(r, "venda_id");
  m.descricao = crmT(r, "descricao").value_or(QString());
  m.clienteId = crmT(r, "cliente_id", "customer_id");
  m.clienteNome = crmT(r, "cliente_nome", "customer_name");
  m.vendaId = crmT(r, "venda_id", "sale_id");
  m.documentoNumero = crmT(r, "documento_numero", "document_number");
  m.planoContaId = crmT(r, "plano_conta_id", "account_plan_id");
  m.localContaId = crmT(r, "local_conta_id", "account_location_id");
  m.valorCentavos = inteiro(valor(r, "valor_centavos", "amount_cents"), "valor_centavos", crmRegistro).value_or(0);
  m.dataEmissao = crmDataObrigatoria(r, "data_emissao", "issue_date");
  m.dataCompetencia = crmDataOuNada(valor(r, "data_competencia"));
  m.dataVencimento = crmDataObrigatoria(r, "data_vencimento", "due_date");
  m.dataRecebimento = crmDataOuNada(valor(r, "data_recebimento", "payment_date"));
  m.valorRecebidoCentavos =
      inteiro(valor(r, "valor_recebido_centavos", "received_amount_cents"), "valor_recebido_centavos", crmRegistro);
  m.descontoCentavos =
      inteiro(valor(r, "desconto_centavos", "discount_cents"), "desconto_centavos", crmRegistro).value_or(0);
  m.jurosMultaCentavos =
      inteiro(valor(r, "juros_multa_centavos", "interest_cents"), "juros_multa_centavos", crmRegistro).value_or(0);
  m.status = crmT(r, "status").value_or(QStringLiteral("PENDENTE"));
  m.formaPagamentoNome = crmT(r, "forma_pagamento_nome", "payment_method");
  m.taxaOperadoraCentavos =
      inteiro(valor(r, "taxa_operadora_centavos"), "taxa_operadora_centavos", crmRegistro).value_or(0);
  m.valorLiquidoCentavos = inteiro(valor(r, "valor_liquido_centavos"), "valor_liquido_centavos", crmRegistro);
  m.operadoraNome = crmT(r, "operadora_nome");
  m.observacao = crmT(r, "observacao", "notes");
  m.motivoCancelamento = crmT(r, "motivo_cancelamento");
  m.cobrancaIdGateway = crmT(r, "cobranca_id_gateway");
  m.provedorCobranca = crmT(r, "provedor_cobranca");
  m.boletoUrl = crmT(r, "boleto_url");
  m.boletoLinhaDigitavel = crmT(r, "boleto_linha_digitavel");
  m.pixQrcode = crmT(r, "pix_qrcode");
  m.linkPagamento = crmT(r, "link_pagamento");
  m.cobrancaStatus = crmT(r, "cobranca_status");
  m.version = static_cast<int>(inteiro(valor(r, "version"), "version", crmRegistro).value_or(1));
  if (const auto c = dataHora(valor(r, "criado_em", "created_at"), "criado_em", crmRegistro)) m.criadoEm = *c;
  m.atualizadoEm = dataHora(valor(r, "atualizado_em", "updated_at"), "atualizado_em", crmRegistro);
  m.deletadoEm = dataHora(valor(r, "deletado_em", "deleted_at"), "deletado_em", crmRegistro);
  m.deletadoPor = crmT(r, "deletado_por");
  m.planoConta = std::move(planoConta);
  return m;
}

TituloRegras::Valores ContaReceberModel::valores() const {
  return {status,
          valorCentavos,
          jurosMultaCentavos,
          descontoCentavos,
          valorRecebidoCentavos.value_or(0),
          dataVencimento,
          QStringLiteral("RECEBIDO")};
}

QVariantMap ContaReceberModel::toMap() const {
  const QDateTime agora = QDateTime::currentDateTime();
  const std::optional<QString> origem = origemId && !origemId->isEmpty() ? origemId : vendaId;
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("empresa_id"), ouNulo(empresaId)},
      {QStringLiteral("filial_id"), ouNulo(filialId)},
      {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
      {QStringLiteral("usuario_nome"), aparado(usuarioNome)},
      {QStringLiteral("origem_tipo"), ouNulo(origemTipo)},
      {QStringLiteral("origem_id"), ouNulo(origem)},
      {QStringLiteral("descricao"), descricao.trimmed()},
      {QStringLiteral("cliente_id"), ouNulo(clienteId)},
      {QStringLiteral("cliente_nome"), aparado(clienteNome)},
      {QStringLiteral("venda_id"), ouNulo(vendaId)},
      {QStringLiteral("documento_numero"), aparado(documentoNumero)},
      {QStringLiteral("plano_conta_id"), ouNulo(planoContaId)},
      {QStringLiteral("local_conta_id"), ouNulo(localContaId)},
      {QStringLiteral("valor_centavos"), valorCentavos},
      {QStringLiteral("data_emissao"), DateFormatter::toIsoString(dataEmissao)},
      {QStringLiteral("data_competencia"), ouNulo(dataCompetencia)},
      {QStringLiteral("data_vencimento"), DateFormatter::toIsoString(dataVencimento)},
      {QStringLiteral("data_recebimento"), ouNulo(dataRecebimento)},
      {QStringLiteral("valor_recebido_centavos"), ouNulo(valorRecebidoCentavos)},
      {QStringLiteral("desconto_centavos"), descontoCentavos},
      {QStringLiteral("juros_multa_centavos"), jurosMultaCentavos},
      {QStringLiteral("saldo_centavos"), saldoCentavos()},
      {QStringLiteral("status"), TituloRegras::statusArmazenado(valores(), QStringLiteral("PARCIALMENTE_RECEBIDO"))},
      {QStringLiteral("forma_pagamento_nome"), aparado(formaPagamentoNome)},
      {QStringLiteral("taxa_operadora_centavos"), taxaOperadoraCentavos},
      {QStringLiteral("valor_liquido_centavos"), valorLiquidoCentavos.value_or(valorCentavos - taxaOperadoraCentavos)},
      {QStringLiteral("operadora_nome"), aparado(operadoraNome)},
      {QStringLiteral("observacao"), aparado(observacao)},
      {QStringLiteral("motivo_cancelamento"), aparado(motivoCancelamento)},
      {QStringLiteral("cobranca_id_gateway"), ouNulo(cobrancaIdGateway)},
      {QStringLiteral("provedor_cobranca"), ouNulo(provedorCobranca)},
      {QStringLiteral("boleto_url"), ouNulo(boletoUrl)},
      {QStringLiteral("boleto_linha_digitavel"), ouNulo(boletoLinhaDigitavel)},
      {QStringLiteral("pix_qrcode"), ouNulo(pixQrcode)},
      {QStringLiteral("link_pagamento"), ouNulo(linkPagamento)},
      {QStringLiteral("cobranca_status"), ouNulo(cobrancaStatus)},
      {QStringLiteral("version"), version},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm.value_or(agora))},
      {QStringLiteral("deletado_em"), ouNulo(deletadoEm)},
      {QStringLiteral("deletado_por"), ouNulo(deletadoPor)}};
}
