#include "models/titulo_financeiro_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

using namespace LeituraLinha;

std::optional<QDateTime> TituloFinanceiroModel::dataOuNada(const QVariant& v) {
  if (!presente(v) || v.toString().trimmed().isEmpty()) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

void TituloFinanceiroModel::lerComum(const QVariantMap& r, const Leitura& l) {
  const auto t = [&r](const char* c, const char* s = nullptr) { return texto(valor(r, c, s)); };
  // the server key only where this table reads it
  const auto s = [&l](const char* servidor) { return l.chavesServidor ? servidor : nullptr; };
  const auto n = [&r, &l](const char* c, const char* servidor) {
    return inteiro(valor(r, c, servidor), c, l.registro);
  };
  const auto obrigatoria = [&r](const char* c, const char* servidor) {
    const QVariant v = valor(r, c, servidor);
    return DateFormatter::parseIsoString(presente(v) ? v.toString() : QString());
  };
  id = t("id").value_or(QString());
  if (id.isEmpty()) id = UuidUtil::v7();
  empresaId = t("empresa_id");
  filialId = t("filial_id");
  usuarioId = t("usuario_id");
  usuarioNome = t("usuario_nome");
  origemTipo = t("origem_tipo");
  origemId = t("origem_id");
  descricao = t("descricao").value_or(QString());
  documentoNumero = t("documento_numero", s("document_number"));
  planoContaId = t("plano_conta_id", s("account_plan_id"));
  localContaId = t("local_conta_id", s("account_location_id"));
  valorCentavos = n("valor_centavos", "amount_cents").value_or(0);
  dataEmissao = obrigatoria("data_emissao", "issue_date");
  dataCompetencia = dataOuNada(valor(r, "data_competencia"));
  dataVencimento = obrigatoria("data_vencimento", "due_date");
  descontoCentavos = n("desconto_centavos", "discount_cents").value_or(0);
  jurosMultaCentavos = n("juros_multa_centavos", "interest_cents").value_or(0);
  status = t("status").value_or(QStringLiteral("PENDENTE"));
  formaPagamentoNome = t("forma_pagamento_nome", s("payment_method"));
  observacao = t("observacao", s("notes"));
  motivoCancelamento = t("motivo_cancelamento");
  version = static_cast<int>(n("version", nullptr).value_or(1));
  if (const auto c = dataHora(valor(r, "criado_em", s("created_at")), "criado_em", l.registro)) criadoEm = *c;
  atualizadoEm = dataHora(valor(r, "atualizado_em", s("updated_at")), "atualizado_em", l.registro);
  deletadoEm = dataHora(valor(r, "deletado_em", s("deleted_at")), "deletado_em", l.registro);
  deletadoPor = t("deletado_por");
}

TituloRegras::Valores TituloFinanceiroModel::valoresCom(qint64 quitadoCentavos, const QString& statusQuitado) const {
  return {status, valorCentavos, jurosMultaCentavos, descontoCentavos, quitadoCentavos, dataVencimento, statusQuitado};
}

QVariantMap TituloFinanceiroModel::mapaComum(qint64 saldo, const QString& statusGravado) const {
  const QDateTime agora = QDateTime::currentDateTime();
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), ouNulo(empresaId)},
          {QStringLiteral("filial_id"), ouNulo(filialId)},
          {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
          {QStringLiteral("usuario_nome"), aparado(usuarioNome)},
          {QStringLiteral("origem_tipo"), ouNulo(origemTipo)},
          {QStringLiteral("origem_id"), ouNulo(origemId)},
          {QStringLiteral("descricao"), descricao.trimmed()},
          {QStringLiteral("documento_numero"), aparado(documentoNumero)},
          {QStringLiteral("plano_conta_id"), ouNulo(planoContaId)},
          {QStringLiteral("local_conta_id"), ouNulo(localContaId)},
          {QStringLiteral("valor_centavos"), valorCentavos},
          {QStringLiteral("data_emissao"), DateFormatter::toIsoString(dataEmissao)},
          {QStringLiteral("data_competencia"), ouNulo(dataCompetencia)},
          {QStringLiteral("data_vencimento"), DateFormatter::toIsoString(dataVencimento)},
          {QStringLiteral("desconto_centavos"), descontoCentavos},
          {QStringLiteral("juros_multa_centavos"), jurosMultaCentavos},
          {QStringLiteral("saldo_centavos"), saldo},
          {QStringLiteral("status"), statusGravado},
          {QStringLiteral("forma_pagamento_nome"), aparado(formaPagamentoNome)},
          {QStringLiteral("observacao"), aparado(observacao)},
          {QStringLiteral("motivo_cancelamento"), aparado(motivoCancelamento)},
          {QStringLiteral("version"), version},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm.value_or(agora))},
          {QStringLiteral("deletado_em"), ouNulo(deletadoEm)},
          {QStringLiteral("deletado_por"), ouNulo(deletadoPor)}};
}
