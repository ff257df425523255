#include "models/conta_pagar_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {
constexpr const char* cpmRegistro = "conta a pagar";

std::optional<QString> cpmT(const QVariantMap& r, const char* c) { return texto(valor(r, c)); }
std::optional<QDateTime> cpmDataOuNada(const QVariant& v) {
  if (!presente(v) || v.toString().trimmed().isEmpty()) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}
QDateTime cpmDataObrigatoria(const QVariantMap& r, const char* c, const char* servidor) {
  const QVariant v = valor(r, c, servidor);
  return DateFormatter::parseIsoString(presente(v) ? v.toString() : QString());
}
}  // namespace

ContaPagarModel ContaPagarModel::fromMap(const QVariantMap& r, std::optional<PlanoContaModel> planoConta,
                                         std::optional<LocalContaModel> localConta) {
  ContaPagarModel m;
  m.id = cpmT(r, "id").value_or(QString());
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.empresaId = cpmT(r, "empresa_id");
  m.filialId = cpmT(r, "filial_id");
  m.usuarioId = cpmT(r, "usuario_id");
  m.usuarioNome = cpmT(r, "usuario_nome");
  m.origemTipo = cpmT(r, "origem_tipo");
  m.origemId = cpmT(r, "origem_id");
  m.descricao = cpmT(r, "descricao").value_or(QString());
  m.fornecedorId = cpmT(r, "fornecedor_id");
  m.fornecedorNome = cpmT(r, "fornecedor_nome");
  m.documentoNumero = cpmT(r, "documento_numero");
  m.planoContaId = cpmT(r, "plano_conta_id");
  m.localContaId = cpmT(r, "local_conta_id");
  m.valorCentavos = inteiro(valor(r, "valor_centavos", "amount_cents"), "valor_centavos", cpmRegistro).value_or(0);
  m.dataEmissao = cpmDataObrigatoria(r, "data_emissao", "issue_date");
  m.dataCompetencia = cpmDataOuNada(valor(r, "data_competencia"));
  m.dataVencimento = cpmDataObrigatoria(r, "data_vencimento", "due_date");
  m.dataPagamento = cpmDataOuNada(valor(r, "data_pagamento"));
  m.valorPagoCentavos =
      inteiro(valor(r, "valor_pago_centavos", "paid_amount_cents"), "valor_pago_centavos", cpmRegistro);
  m.descontoCentavos =
      inteiro(valor(r, "desconto_centavos", "discount_cents"), "desconto_centavos", cpmRegistro).value_or(0);
  m.jurosMultaCentavos =
      inteiro(valor(r, "juros_multa_centavos", "interest_cents"), "juros_multa_centavos", cpmRegistro).value_or(0);
  m.status = cpmT(r, "status").value_or(QStringLiteral("PENDENTE"));
  m.formaPagamentoNome = cpmT(r, "forma_pagamento_nome");
  m.observacao = cpmT(r, "observacao");
  m.motivoCancelamento = cpmT(r, "motivo_cancelamento");
  m.version = static_cast<int>(inteiro(valor(r, "version"), "version", cpmRegistro).value_or(1));
  if (const auto c = dataHora(valor(r, "criado_em"), "criado_em", cpmRegistro)) m.criadoEm = *c;
  m.atualizadoEm = dataHora(valor(r, "atualizado_em"), "atualizado_em", cpmRegistro);
  m.deletadoEm = dataHora(valor(r, "deletado_em"), "deletado_em", cpmRegistro);
  m.deletadoPor = cpmT(r, "deletado_por");
  m.planoConta = std::move(planoConta);
  m.localConta = std::move(localConta);
  return m;
}

TituloRegras::Valores ContaPagarModel::valores() const {
  return {status,         valorCentavos,         jurosMultaCentavos, descontoCentavos, valorPagoCentavos.value_or(0),
          dataVencimento, QStringLiteral("PAGO")};
}

QVariantMap ContaPagarModel::toMap() const {
  const QDateTime agora = QDateTime::currentDateTime();
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), ouNulo(empresaId)},
          {QStringLiteral("filial_id"), ouNulo(filialId)},
          {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
          {QStringLiteral("usuario_nome"), aparado(usuarioNome)},
          {QStringLiteral("origem_tipo"), ouNulo(origemTipo)},
          {QStringLiteral("origem_id"), ouNulo(origemId)},
          {QStringLiteral("descricao"), descricao.trimmed()},
          {QStringLiteral("fornecedor_id"), ouNulo(fornecedorId)},
          {QStringLiteral("fornecedor_nome"), aparado(fornecedorNome)},
          {QStringLiteral("documento_numero"), aparado(documentoNumero)},
          {QStringLiteral("plano_conta_id"), ouNulo(planoContaId)},
          {QStringLiteral("local_conta_id"), ouNulo(localContaId)},
          {QStringLiteral("valor_centavos"), valorCentavos},
          {QStringLiteral("data_emissao"), DateFormatter::toIsoString(dataEmissao)},
          {QStringLiteral("data_competencia"), ouNulo(dataCompetencia)},
          {QStringLiteral("data_vencimento"), DateFormatter::toIsoString(dataVencimento)},
          {QStringLiteral("data_pagamento"), ouNulo(dataPagamento)},
          {QStringLiteral("valor_pago_centavos"), ouNulo(valorPagoCentavos)},
          {QStringLiteral("desconto_centavos"), descontoCentavos},
          {QStringLiteral("juros_multa_centavos"), jurosMultaCentavos},
          {QStringLiteral("saldo_centavos"), saldoCentavos()},
          {QStringLiteral("status"), TituloRegras::statusArmazenado(valores(), QStringLiteral("PARCIALMENTE_PAGO"))},
          {QStringLiteral("forma_pagamento_nome"), aparado(formaPagamentoNome)},
          {QStringLiteral("observacao"), aparado(observacao)},
          {QStringLiteral("motivo_cancelamento"), aparado(motivoCancelamento)},
          {QStringLiteral("version"), version},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm.value_or(agora))},
          {QStringLiteral("deletado_em"), ouNulo(deletadoEm)},
          {QStringLiteral("deletado_por"), ouNulo(deletadoPor)}};
}

ContaPagarModel ContaPagarModel::copyWith(std::optional<QDateTime> novoVencimento,
                                          std::optional<qint64> novoValor) const {
  ContaPagarModel c = *this;
  if (novoVencimento) c.dataVencimento = *novoVencimento;
  if (novoValor) c.valorCentavos = *novoValor;
  return c;
}
