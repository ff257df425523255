#include "models/servico_model.h"

#include "models/nfse_colunas.h"

using namespace nfsecolunas;

ServicoModel ServicoModel::fromMap(const QVariantMap& row) {
  ServicoModel s;
  const QString id = textoOu(row, "id", QString());
  if (!id.isEmpty()) s.id = id;
  s.empresaId = textoOu(row, "empresa_id", QString());
  s.codigoInterno = textoOu(row, "codigo_interno", QString());
  s.descricao = textoOu(row, "descricao", QString());
  s.descricaoCompleta = texto(row, "descricao_completa");
  s.unidade = textoOu(row, "unidade", QStringLiteral("UN"));
  s.valorPadraoCentavos = inteiro(row, "valor_padrao_centavos").value_or(0);
  s.listaServicoId = texto(row, "lista_servico_id");
  s.codigoListaServico = texto(row, "codigo_lista_servico");
  s.codigoTributacaoNacional = texto(row, "codigo_tributacao_nacional");
  s.codigoTributacaoMunicipal = texto(row, "codigo_tributacao_municipal");
  s.nbsId = texto(row, "nbs_id");
  s.nbsCodigo = texto(row, "nbs_codigo");
  s.cclassTrib = texto(row, "cclass_trib");
  s.indicadorOperacaoIbscbs = texto(row, "indicador_operacao_ibscbs");
  s.regraTributariaId = texto(row, "regra_tributaria_id");
  s.municipioIncidenciaIbge = texto(row, "municipio_incidencia_ibge");
  s.municipioIncidenciaNome = texto(row, "municipio_incidencia_nome");
  s.exigibilidadeIss = static_cast<int>(inteiro(row, "exigibilidade_iss").value_or(1));
  s.naturezaOperacao = textoOu(row, "natureza_operacao", QStringLiteral("1"));
  s.aliquotaIss = real(row, "aliquota_iss").value_or(0.0);
  s.issRetidoPadrao = inteiro(row, "iss_retido_padrao").value_or(0) == 1;
  s.ativo = inteiro(row, "ativo").value_or(0) == 1;
  s.criadoEm = data(row, "criado_em").value_or(QDateTime::currentDateTime());
  s.atualizadoEm = data(row, "atualizado_em").value_or(QDateTime::currentDateTime());
  return s;
}

QVariantMap ServicoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("codigo_interno"), codigoInterno},
          {QStringLiteral("descricao"), descricao},
          {QStringLiteral("descricao_completa"), opcional(descricaoCompleta)},
          {QStringLiteral("unidade"), unidade},
          {QStringLiteral("valor_padrao_centavos"), valorPadraoCentavos},
          {QStringLiteral("lista_servico_id"), opcional(listaServicoId)},
          {QStringLiteral("codigo_lista_servico"), opcional(codigoListaServico)},
          {QStringLiteral("codigo_tributacao_nacional"), opcional(codigoTributacaoNacional)},
          {QStringLiteral("codigo_tributacao_municipal"), opcional(codigoTributacaoMunicipal)},
          {QStringLiteral("nbs_id"), opcional(nbsId)},
          {QStringLiteral("nbs_codigo"), opcional(nbsCodigo)},
          {QStringLiteral("cclass_trib"), opcional(cclassTrib)},
          {QStringLiteral("indicador_operacao_ibscbs"), opcional(indicadorOperacaoIbscbs)},
          {QStringLiteral("regra_tributaria_id"), opcional(regraTributariaId)},
          {QStringLiteral("municipio_incidencia_ibge"), opcional(municipioIncidenciaIbge)},
          {QStringLiteral("municipio_incidencia_nome"), opcional(municipioIncidenciaNome)},
          {QStringLiteral("exigibilidade_iss"), static_cast<qint64>(exigibilidadeIss)},
          {QStringLiteral("natureza_operacao"), naturezaOperacao},
          {QStringLiteral("aliquota_iss"), aliquotaIss},
          {QStringLiteral("iss_retido_padrao"), issRetidoPadrao ? 1 : 0},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("criado_em"), iso(criadoEm)},
          {QStringLiteral("atualizado_em"), iso(atualizadoEm)}};
}
