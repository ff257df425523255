#include "models/titulo_baixa_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {
constexpr const char* tbmRegistro = "baixa do título";

std::optional<QDateTime> tbmDataOuNada(const QVariant& v) {
  if (!presente(v) || v.toString().trimmed().isEmpty()) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}
}  // namespace

TituloBaixaModel TituloBaixaModel::fromMap(const QVariantMap& row) {
  TituloBaixaModel b;
  b.id = texto(row.value(QStringLiteral("id"))).value_or(QString());
  if (b.id.isEmpty()) b.id = UuidUtil::v7();
  b.tipo = texto(row.value(QStringLiteral("tipo"))).value_or(QStringLiteral("RECEBER"));
  b.tituloId = texto(row.value(QStringLiteral("titulo_id"))).value_or(QString());
  const auto data = dataHora(valor(row, "data_baixa", "criado_em"), "data_baixa", tbmRegistro);
  if (!data) throw AppException(QStringLiteral("Baixa %1 sem data.").arg(b.id));
  b.dataBaixa = *data;
  b.valorPagoCentavos =
      inteiro(row.value(QStringLiteral("valor_pago_centavos")), "valor_pago_centavos", tbmRegistro).value_or(0);
  b.descontoCentavos =
      inteiro(row.value(QStringLiteral("desconto_centavos")), "desconto_centavos", tbmRegistro).value_or(0);
  b.jurosMultaCentavos =
      inteiro(row.value(QStringLiteral("juros_multa_centavos")), "juros_multa_centavos", tbmRegistro).value_or(0);
  b.formaPagamentoNome = texto(row.value(QStringLiteral("forma_pagamento_nome")));
  b.localContaId = texto(row.value(QStringLiteral("local_conta_id")));
  b.caixaId = texto(row.value(QStringLiteral("caixa_id")));
  b.observacao = texto(row.value(QStringLiteral("observacao")));
  b.usuarioId = texto(row.value(QStringLiteral("usuario_id")));
  b.usuarioNome = texto(row.value(QStringLiteral("usuario_nome")));
  b.status = texto(row.value(QStringLiteral("status"))).value_or(QStringLiteral("EFETIVADA"));
  b.estornadoEm = tbmDataOuNada(row.value(QStringLiteral("estornado_em")));
  b.estornadoPor = texto(row.value(QStringLiteral("estornado_por")));
  b.motivoEstorno = texto(row.value(QStringLiteral("motivo_estorno")));
  if (const auto c = dataHora(row.value(QStringLiteral("criado_em")), "criado_em", tbmRegistro)) b.criadoEm = *c;
  b.atualizadoEm = tbmDataOuNada(row.value(QStringLiteral("atualizado_em")));
  return b;
}
