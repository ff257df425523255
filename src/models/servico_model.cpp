#include "models/servico_model.h"

#include "models/nfse_colunas.h"

namespace colunasServico = nfsecolunas;

ServicoModel ServicoModel::fromMap(const QVariantMap& row) {
  ServicoModel s;
  const QString id = colunasServico::textoOu(row, "id", QString());
  if (!id.isEmpty()) s.id = id;
  s.empresaId = colunasServico::textoOu(row, "empresa_id", QString());
  s.codigoInterno = colunasServico::textoOu(row, "codigo_interno", QString());
  s.descricao = colunasServico::textoOu(row, "descricao", QString());
  s.descricaoCompleta = colunasServico::texto(row, "descricao_completa");
  s.unidade = colunasServico::textoOu(row, "unidade", QStringLiteral("UN"));
  s.valorPadraoCentavos = colunasServico::inteiro(row, "valor_padrao_centavos").value_or(0);
  s.listaServicoId = colunasServico::texto(row, "lista_servico_id");
  s.codigoListaServico = colunasServico::texto(row, "codigo_lista_servico");
  s.codigoTributacaoNacional = colunasServico::texto(row, "codigo_tributacao_nacional");
  s.codigoTributacaoMunicipal = colunasServico::texto(row, "codigo_tributacao_municipal");
  s.nbsId = colunasServico::texto(row, "nbs_id");
  s.nbsCodigo = colunasServico::texto(row, "nbs_codigo");
  s.cclassTrib = colunasServico::texto(row, "cclass_trib");
  s.indicadorOperacaoIbscbs = colunasServico::texto(row, "indicador_operacao_ibscbs");
  s.regraTributariaId = colunasServico::texto(row, "regra_tributaria_id");
  s.municipioIncidenciaIbge = colunasServico::texto(row, "municipio_incidencia_ibge");
  s.municipioIncidenciaNome = colunasServico::texto(row, "municipio_incidencia_nome");
  s.exigibilidadeIss = static_cast<int>(colunasServico::inteiro(row, "exigibilidade_iss").value_or(1));
  s.naturezaOperacao = colunasServico::textoOu(row, "natureza_operacao", QStringLiteral("1"));
  s.aliquotaIss = colunasServico::real(row, "aliquota_iss").value_or(0.0);
  s.issRetidoPadrao = colunasServico::inteiro(row, "iss_retido_padrao").value_or(0) == 1;
  s.ativo = colunasServico::inteiro(row, "ativo").value_or(0) == 1;
  s.version = static_cast<int>(colunasServico::inteiro(row, "version").value_or(1));
  s.criadoEm = colunasServico::data(row, "criado_em").value_or(QDateTime::currentDateTime());
  s.atualizadoEm = colunasServico::data(row, "atualizado_em").value_or(QDateTime::currentDateTime());
  return s;
}

QVariantMap ServicoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("codigo_interno"), codigoInterno},
          {QStringLiteral("descricao"), descricao},
          {QStringLiteral("descricao_completa"), colunasServico::opcional(descricaoCompleta)},
          {QStringLiteral("unidade"), unidade},
          {QStringLiteral("valor_padrao_centavos"), valorPadraoCentavos},
          {QStringLiteral("lista_servico_id"), colunasServico::opcional(listaServicoId)},
          {QStringLiteral("codigo_lista_servico"), colunasServico::opcional(codigoListaServico)},
          {QStringLiteral("codigo_tributacao_nacional"), colunasServico::opcional(codigoTributacaoNacional)},
          {QStringLiteral("codigo_tributacao_municipal"), colunasServico::opcional(codigoTributacaoMunicipal)},
          {QStringLiteral("nbs_id"), colunasServico::opcional(nbsId)},
          {QStringLiteral("nbs_codigo"), colunasServico::opcional(nbsCodigo)},
          {QStringLiteral("cclass_trib"), colunasServico::opcional(cclassTrib)},
          {QStringLiteral("indicador_operacao_ibscbs"), colunasServico::opcional(indicadorOperacaoIbscbs)},
          {QStringLiteral("regra_tributaria_id"), colunasServico::opcional(regraTributariaId)},
          {QStringLiteral("municipio_incidencia_ibge"), colunasServico::opcional(municipioIncidenciaIbge)},
          {QStringLiteral("municipio_incidencia_nome"), colunasServico::opcional(municipioIncidenciaNome)},
          {QStringLiteral("exigibilidade_iss"), static_cast<qint64>(exigibilidadeIss)},
          {QStringLiteral("natureza_operacao"), naturezaOperacao},
          {QStringLiteral("aliquota_iss"), aliquotaIss},
          {QStringLiteral("iss_retido_padrao"), issRetidoPadrao ? 1 : 0},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("criado_em"), colunasServico::iso(criadoEm)},
          {QStringLiteral("atualizado_em"), colunasServico::iso(atualizadoEm)}};
}
