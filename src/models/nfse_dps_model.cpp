/*
 * Builds the DPS record from a database row, fills in what a stored record must have and turns it
 * back into a row. Reading goes through the typed column readers, which replace absent values with
 * defaults, and ends in the completion step, so a loaded record has its ids, Id tag and canonical
 * documents. Writing is a plain copy of the fields and completes nothing, so a record built by
 * hand has to go through completion first. The tag is built from the provider's document, which is
 * why completion brings the documents to canonical form before it.
 */
#include "models/nfse_dps_model.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/nfse_colunas.h"

namespace {

// Fills with zeros on the left up to the given width: "42" at width 5 gives "00042". A text
// already that wide or wider comes back whole, so the caller has to supply parts that fit if the
// total length matters.
QString padEsquerdaIdDps(const QString& s, int largura) {
  return s.size() >= largura ? s : QString(largura - s.size(), QLatin1Char('0')) + s;
}

// Absent and blank values pass through untouched, so an optional document that was null in the row
// is written back as null and does not turn into an empty text. Only a value with some content
// reaches the normalizer.
std::optional<QString> documentoCanonicoDps(const std::optional<QString>& d) {
  if (!d || d->trimmed().isEmpty()) return d;
  return DocumentNormalizer::normalizeCpfCnpj(*d);
}

}  // namespace

// Joins fixed-width parts, so each one can be found again by its position. Municipality "3550308",
// an 11-character document, series "3" and number 42 give "DPS", "3550308", "1", three zeros and
// the document, "00003" and "000000000000042": 3 + 7 + 1 + 14 + 5 + 15 = 45 characters. The same
// four inputs give the same tag, since nothing random or time-based enters it.
QString NfseDpsModel::gerarIdTagOficial(const QString& municipio, const QString& cnpjCpf, qint64 numero,
                                        const QString& serie) {
  // The document uses a different helper from the municipality and series because its letters have
  // to survive; a digits-only reduction would shorten a lettered CNPJ and change the registration
  // type chosen below.
  const QString doc = DocumentNormalizer::documentCharacters(cnpjCpf);
  QString serieDigitos = DocumentNormalizer::normalizeDigits(serie);
  // A series that leaves no digits, such as an empty one, counts as series 1 and becomes "00001"
  // in the tag. The record's own series field is not changed by this.
  if (serieDigitos.isEmpty()) serieDigitos = QStringLiteral("1");
  // The registration type is decided from the document before padding. Once padded, an
  // 11-character CPF is also 14 characters long and could no longer be told from a CNPJ.
  return QStringLiteral("DPS") + padEsquerdaIdDps(DocumentNormalizer::normalizeDigits(municipio), 7) +
         (doc.size() == 14 ? QStringLiteral("2") : QStringLiteral("1")) + padEsquerdaIdDps(doc, 14) +
         padEsquerdaIdDps(serieDigitos, 5) + padEsquerdaIdDps(QString::number(numero), 15);
}

// Works on a copy and returns it; the record it is called on stays as it was, so the result must
// be kept. Fields that already hold an id, sync id or tag are left alone, which makes a second
// call on the result keep the same identifiers.
NfseDpsModel NfseDpsModel::completado() const {
  NfseDpsModel m = *this;
  // A record without an id is new, and its sync id is drawn as a second, separate UUID. This has
  // to happen before the next check, which would otherwise copy the new id into the sync id.
  if (m.id.isEmpty()) {
    m.id = UuidUtil::v7();
    if (m.syncId.isEmpty()) m.syncId = UuidUtil::v7();
  }
  // Reached with an empty sync id only when the id was already given; the record then uses that id
  // for both.
  if (m.syncId.isEmpty()) m.syncId = m.id;
  if (!m.prestadorCnpjCpf.trimmed().isEmpty())
    m.prestadorCnpjCpf = DocumentNormalizer::normalizeCpfCnpj(m.prestadorCnpjCpf);
  // The taker and intermediary are optional, so they go through the helper that keeps absent and
  // blank values apart.
  m.tomadorCnpjCpf = documentoCanonicoDps(m.tomadorCnpjCpf);
  m.intermediarioCnpjCpf = documentoCanonicoDps(m.intermediarioCnpjCpf);
  // Runs after the provider's document has been normalised, because the tag embeds it. An existing
  // tag is kept even if the number, series or document has changed since; clearing it is what
  // makes a new one be generated. The provider's own municipality takes precedence, and the place
  // where the service is provided stands in only when that is empty.
  if (m.dpsIdTag.isEmpty()) {
    m.dpsIdTag = gerarIdTagOficial(
        m.prestadorMunicipioIbge.isEmpty() ? m.municipioPrestacaoIbge : m.prestadorMunicipioIbge, m.prestadorCnpjCpf,
        m.numero, m.serie);
  }
  return m;
}

// Defaults apply to columns that are missing or null, not to empty text: a null series reads as
// "1", while an empty one stays empty in the record. The defaults repeat the initial values in the
// struct, so a change to one has to be made in the other too.
NfseDpsModel NfseDpsModel::fromMap(const QVariantMap& row) {
  NfseDpsModel m;
  m.id = nfsecolunas::textoOu(row, "id", QString());
  // The row's id is the fallback, so the id must be read first. If both columns are absent, both
  // fields stay empty here and completion gives them two different UUIDs.
  m.syncId = nfsecolunas::textoOu(row, "sync_id", m.id);
  m.empresaId = nfsecolunas::textoOu(row, "empresa_id", QString());
  m.filialId = nfsecolunas::texto(row, "filial_id");
  m.ordemServicoId = nfsecolunas::texto(row, "ordem_servico_id");
  m.serie = nfsecolunas::textoOu(row, "serie", QStringLiteral("1"));
  // Accepts numeric text as well as numbers: "12" gives 12. Text that is not a number throws and
  // no record is returned.
  m.numero = nfsecolunas::inteiro(row, "numero").value_or(1);
  // A missing, blank or unreadable date becomes the moment of reading, so reading such a row twice
  // gives two different dates.
  m.dataEmissao = nfsecolunas::data(row, "data_emissao").value_or(QDateTime::currentDateTime());
  m.competencia = nfsecolunas::textoOu(row, "competencia", QString());
  m.ambiente = nfsecolunas::textoOu(row, "ambiente", QStringLiteral("2"));
  m.status = nfsecolunas::textoOu(row, "status", QStringLiteral("RASCUNHO"));
  m.prestadorCnpjCpf = nfsecolunas::textoOu(row, "prestador_cnpj_cpf", QString());
  m.prestadorIm = nfsecolunas::texto(row, "prestador_im");
  m.prestadorRazao = nfsecolunas::textoOu(row, "prestador_razao", QString());
  m.prestadorMunicipioIbge = nfsecolunas::textoOu(row, "prestador_municipio_ibge", QString());
  m.prestadorOpSimpNac = static_cast<int>(nfsecolunas::inteiro(row, "prestador_op_simp_nac").value_or(1));
  // Has no default: an absent value leaves the field empty, and it is written back as null instead
  // of as a number.
  if (const auto v = nfsecolunas::inteiro(row, "prestador_reg_ap_trib_sn")) m.prestadorRegApTribSN = static_cast<int>(*v);
  m.prestadorRegEspTrib = static_cast<int>(nfsecolunas::inteiro(row, "prestador_reg_esp_trib").value_or(0));
  m.tomadorTipoPessoa = nfsecolunas::textoOu(row, "tomador_tipo_pessoa", QStringLiteral("PF"));
  m.tomadorCnpjCpf = nfsecolunas::texto(row, "tomador_cnpj_cpf");
  m.tomadorIdEstrangeiro = nfsecolunas::texto(row, "tomador_id_estrangeiro");
  m.tomadorRazao = nfsecolunas::textoOu(row, "tomador_razao", QString());
  m.tomadorIm = nfsecolunas::texto(row, "tomador_im");
  m.tomadorCep = nfsecolunas::texto(row, "tomador_cep");
  m.tomadorLogradouro = nfsecolunas::texto(row, "tomador_logradouro");
  m.tomadorNumero = nfsecolunas::texto(row, "tomador_numero");
  m.tomadorComplemento = nfsecolunas::texto(row, "tomador_complemento");
  m.tomadorBairro = nfsecolunas::texto(row, "tomador_bairro");
  m.tomadorMunicipioIbge = nfsecolunas::texto(row, "tomador_municipio_ibge");
  m.tomadorUf = nfsecolunas::texto(row, "tomador_uf");
  m.tomadorPaisCodigo = nfsecolunas::textoOu(row, "tomador_pais_codigo", QStringLiteral("1058"));
  m.tomadorEmail = nfsecolunas::texto(row, "tomador_email");
  m.tomadorTelefone = nfsecolunas::texto(row, "tomador_telefone");
  m.intermediarioCnpjCpf = nfsecolunas::texto(row, "intermediario_cnpj_cpf");
  m.intermediarioRazao = nfsecolunas::texto(row, "intermediario_razao");
  m.municipioPrestacaoIbge = nfsecolunas::textoOu(row, "municipio_prestacao_ibge", QString());
  m.paisPrestacaoCodigo = nfsecolunas::textoOu(row, "pais_prestacao_codigo", QStringLiteral("1058"));
  m.codigoTributacaoNacional = nfsecolunas::textoOu(row, "codigo_tributacao_nacional", QString());
  m.codigoTributacaoMunicipal = nfsecolunas::texto(row, "codigo_tributacao_municipal");
  m.discriminacaoServico = nfsecolunas::textoOu(row, "discriminacao_servico", QString());
  m.nbsCodigo = nfsecolunas::texto(row, "nbs_codigo");
  // Amounts are whole centavos, so 19.90 in reais has to be stored as 1990. A fractional value is
  // cut, not rounded: 1990.7 reads as 1990.
  m.valorServicoCentavos = nfsecolunas::inteiro(row, "valor_servico_centavos").value_or(0);
  m.valorDescontoIncondicionadoCentavos = nfsecolunas::inteiro(row, "valor_desconto_incondicionado_centavos").value_or(0);
  m.valorDescontoCondicionadoCentavos = nfsecolunas::inteiro(row, "valor_desconto_condicionado_centavos").value_or(0);
  m.valorDeducoesCentavos = nfsecolunas::inteiro(row, "valor_deducoes_centavos").value_or(0);
  m.baseCalculoIssCentavos = nfsecolunas::inteiro(row, "base_calculo_iss_centavos").value_or(0);
  // Rates keep their decimals, unlike the amounts. Text needs a decimal point: "2.5" reads as 2.5,
  // while "2,5" throws.
  m.aliquotaIss = nfsecolunas::real(row, "aliquota_iss").value_or(0.0);
  m.valorIssCentavos = nfsecolunas::inteiro(row, "valor_iss_centavos").value_or(0);
  // Only the number 1 means withheld; null, 0 and other numbers read as false. Writing gives back
  // 1 or 0 to match.
  m.issRetido = nfsecolunas::inteiro(row, "iss_retido").value_or(0) == 1;
  m.responsavelRetencao = static_cast<int>(nfsecolunas::inteiro(row, "responsavel_retencao").value_or(1));
  m.valorIssRetidoCentavos = nfsecolunas::inteiro(row, "valor_iss_retido_centavos").value_or(0);
  m.valorRetPisCentavos = nfsecolunas::inteiro(row, "valor_ret_pis_centavos").value_or(0);
  m.valorRetCofinsCentavos = nfsecolunas::inteiro(row, "valor_ret_cofins_centavos").value_or(0);
  m.valorRetInssCentavos = nfsecolunas::inteiro(row, "valor_ret_inss_centavos").value_or(0);
  m.valorRetIrCentavos = nfsecolunas::inteiro(row, "valor_ret_ir_centavos").value_or(0);
  m.valorRetCsllCentavos = nfsecolunas::inteiro(row, "valor_ret_csll_centavos").value_or(0);
  m.cclassTrib = nfsecolunas::texto(row, "cclass_trib");
  m.indOp = nfsecolunas::texto(row, "ind_op");
  m.baseCalculoIbsCbsCentavos = nfsecolunas::inteiro(row, "base_calculo_ibscbs_centavos").value_or(0);
  m.aliquotaIbs = nfsecolunas::real(row, "aliquota_ibs").value_or(0.0);
  m.valorIbsCentavos = nfsecolunas::inteiro(row, "valor_ibs_centavos").value_or(0);
  m.aliquotaCbs = nfsecolunas::real(row, "aliquota_cbs").value_or(0.0);
  m.valorCbsCentavos = nfsecolunas::inteiro(row, "valor_cbs_centavos").value_or(0);
  m.valorTotalTributosCentavos = nfsecolunas::inteiro(row, "valor_total_tributos_centavos").value_or(0);
  m.valorLiquidoCentavos = nfsecolunas::inteiro(row, "valor_liquido_centavos").value_or(0);
  m.dpsIdTag = nfsecolunas::textoOu(row, "dps_id_tag", QString());
  m.xmlDpsAssinado = nfsecolunas::texto(row, "xml_dps_assinado");
  m.erroCodigo = nfsecolunas::texto(row, "erro_codigo");
  m.erroMensagem = nfsecolunas::texto(row, "erro_mensagem");
  m.criadoEm = nfsecolunas::data(row, "criado_em").value_or(QDateTime::currentDateTime());
  m.atualizadoEm = nfsecolunas::data(row, "atualizado_em").value_or(QDateTime::currentDateTime());
  // Loaded rows are completed too, so the record can differ from its row: documents come back in
  // canonical form and an empty tag is filled in. The row itself is not updated; the new values,
  // including a generated id, last only if the record is saved.
  return m.completado();
}

// Copies the fields as they are, without generating ids or a tag. The keys are the same column
// names that the reader uses, so a column added or renamed here has to follow there, or its value
// is lost on the next load.
QVariantMap NfseDpsModel::toMap() const {
  // Same idea as the shared helper for optional text, for an optional int: no value becomes an
  // empty variant, which the readers treat as absent.
  const auto inteiroOpcional = [](const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); };
  return {{QStringLiteral("id"), id},
          {QStringLiteral("sync_id"), syncId},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), nfsecolunas::opcional(filialId)},
          {QStringLiteral("ordem_servico_id"), nfsecolunas::opcional(ordemServicoId)},
          {QStringLiteral("serie"), serie},
          {QStringLiteral("numero"), numero},
          {QStringLiteral("data_emissao"), nfsecolunas::iso(dataEmissao)},
          {QStringLiteral("competencia"), competencia},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("status"), status},
          {QStringLiteral("prestador_cnpj_cpf"), prestadorCnpjCpf},
          {QStringLiteral("prestador_im"), nfsecolunas::opcional(prestadorIm)},
          {QStringLiteral("prestador_razao"), prestadorRazao},
          {QStringLiteral("prestador_municipio_ibge"), prestadorMunicipioIbge},
          {QStringLiteral("prestador_op_simp_nac"), prestadorOpSimpNac},
          {QStringLiteral("prestador_reg_ap_trib_sn"), inteiroOpcional(prestadorRegApTribSN)},
          {QStringLiteral("prestador_reg_esp_trib"), prestadorRegEspTrib},
          {QStringLiteral("tomador_tipo_pessoa"), tomadorTipoPessoa},
          {QStringLiteral("tomador_cnpj_cpf"), nfsecolunas::opcional(tomadorCnpjCpf)},
          {QStringLiteral("tomador_id_estrangeiro"), nfsecolunas::opcional(tomadorIdEstrangeiro)},
          {QStringLiteral("tomador_razao"), tomadorRazao},
          {QStringLiteral("tomador_im"), nfsecolunas::opcional(tomadorIm)},
          {QStringLiteral("tomador_cep"), nfsecolunas::opcional(tomadorCep)},
          {QStringLiteral("tomador_logradouro"), nfsecolunas::opcional(tomadorLogradouro)},
          {QStringLiteral("tomador_numero"), nfsecolunas::opcional(tomadorNumero)},
          {QStringLiteral("tomador_complemento"), nfsecolunas::opcional(tomadorComplemento)},
          {QStringLiteral("tomador_bairro"), nfsecolunas::opcional(tomadorBairro)},
          {QStringLiteral("tomador_municipio_ibge"), nfsecolunas::opcional(tomadorMunicipioIbge)},
          {QStringLiteral("tomador_uf"), nfsecolunas::opcional(tomadorUf)},
          {QStringLiteral("tomador_pais_codigo"), tomadorPaisCodigo},
          {QStringLiteral("tomador_email"), nfsecolunas::opcional(tomadorEmail)},
          {QStringLiteral("tomador_telefone"), nfsecolunas::opcional(tomadorTelefone)},
          {QStringLiteral("intermediario_cnpj_cpf"), nfsecolunas::opcional(intermediarioCnpjCpf)},
          {QStringLiteral("intermediario_razao"), nfsecolunas::opcional(intermediarioRazao)},
          {QStringLiteral("municipio_prestacao_ibge"), municipioPrestacaoIbge},
          {QStringLiteral("pais_prestacao_codigo"), paisPrestacaoCodigo},
          {QStringLiteral("codigo_tributacao_nacional"), codigoTributacaoNacional},
          {QStringLiteral("codigo_tributacao_municipal"), nfsecolunas::opcional(codigoTributacaoMunicipal)},
          {QStringLiteral("discriminacao_servico"), discriminacaoServico},
          {QStringLiteral("nbs_codigo"), nfsecolunas::opcional(nbsCodigo)},
          {QStringLiteral("valor_servico_centavos"), valorServicoCentavos},
          {QStringLiteral("valor_desconto_incondicionado_centavos"), valorDescontoIncondicionadoCentavos},
          {QStringLiteral("valor_desconto_condicionado_centavos"), valorDescontoCondicionadoCentavos},
          {QStringLiteral("valor_deducoes_centavos"), valorDeducoesCentavos},
          {QStringLiteral("base_calculo_iss_centavos"), baseCalculoIssCentavos},
          {QStringLiteral("aliquota_iss"), aliquotaIss},
          {QStringLiteral("valor_iss_centavos"), valorIssCentavos},
          {QStringLiteral("iss_retido"), issRetido ? 1 : 0},
          {QStringLiteral("responsavel_retencao"), responsavelRetencao},
          {QStringLiteral("valor_iss_retido_centavos"), valorIssRetidoCentavos},
          {QStringLiteral("valor_ret_pis_centavos"), valorRetPisCentavos},
          {QStringLiteral("valor_ret_cofins_centavos"), valorRetCofinsCentavos},
          {QStringLiteral("valor_ret_inss_centavos"), valorRetInssCentavos},
          {QStringLiteral("valor_ret_ir_centavos"), valorRetIrCentavos},
          {QStringLiteral("valor_ret_csll_centavos"), valorRetCsllCentavos},
          {QStringLiteral("cclass_trib"), nfsecolunas::opcional(cclassTrib)},
          {QStringLiteral("ind_op"), nfsecolunas::opcional(indOp)},
          {QStringLiteral("base_calculo_ibscbs_centavos"), baseCalculoIbsCbsCentavos},
          {QStringLiteral("aliquota_ibs"), aliquotaIbs},
          {QStringLiteral("valor_ibs_centavos"), valorIbsCentavos},
          {QStringLiteral("aliquota_cbs"), aliquotaCbs},
          {QStringLiteral("valor_cbs_centavos"), valorCbsCentavos},
          {QStringLiteral("valor_total_tributos_centavos"), valorTotalTributosCentavos},
          {QStringLiteral("valor_liquido_centavos"), valorLiquidoCentavos},
          {QStringLiteral("dps_id_tag"), dpsIdTag},
          {QStringLiteral("xml_dps_assinado"), nfsecolunas::opcional(xmlDpsAssinado)},
          {QStringLiteral("erro_codigo"), nfsecolunas::opcional(erroCodigo)},
          {QStringLiteral("erro_mensagem"), nfsecolunas::opcional(erroMensagem)},
          {QStringLiteral("criado_em"), nfsecolunas::iso(criadoEm)},
          {QStringLiteral("atualizado_em"), nfsecolunas::iso(atualizadoEm)}};
}
