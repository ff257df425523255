/*
 * Checks a DPS, its company and its certificate against the rules that stop an emission, and
 * returns the failures as texts for the user. validar runs its rules in a fixed order without
 * leaving early, each adding at most one message to the same list, and the verdict is read from
 * that list at the end. Nothing is changed or stored: the values are judged as the caller passed
 * them.
 */
#include "services/nfse/nfse_pre_emission_validator.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_model.h"
#include "models/nfse_dps_model.h"

namespace {

// A CNPJ (possibly lettered) of 14 characters, or a CPF of 11 digits.
bool documentoFederalValido(const QString& documento) {
  const QString caracteres = DocumentNormalizer::documentCharacters(documento);
  if (caracteres.size() == 14) return DocumentNormalizer::hasCnpjLength(caracteres);
  // Comparing the digits-only form with the text itself rejects letters: 11 characters with an A
  // among them lose it and no longer match.
  return caracteres.size() == 11 && DocumentNormalizer::normalizeDigits(caracteres) == caracteres;
}

bool servicoNoBrasil(const QString& pais) {
  // An empty country counts as Brazil, so a DPS that names none must still give the municipality
  // of the service.
  return pais.isEmpty() || pais == QLatin1String("1058") || pais.compare(QLatin1String("BR"), Qt::CaseInsensitive) == 0;
}

}  // namespace

NFSePreEmissionValidator& NFSePreEmissionValidator::instance() {
  static NFSePreEmissionValidator validador;
  return validador;
}

NFSePreEmissionValidationResult NFSePreEmissionValidator::validar(const EmpresaCertificadoDigitalModel& certificado,
                                                                  const NfseDpsModel& d,
                                                                  const EmpresaModel& empresa) const {
  NFSePreEmissionValidationResult r;
  // Another name for r.erros, so each message lands directly in the result.
  QStringList& e = r.erros;
  const QString prestador = DocumentNormalizer::documentCharacters(d.prestadorCnpjCpf);
  if (!documentoFederalValido(d.prestadorCnpjCpf))
    e << QStringLiteral("Prestador sem CPF/CNPJ válido (encontrado: ") + d.prestadorCnpjCpf + QStringLiteral(").");
  const QString daEmpresa = DocumentNormalizer::documentCharacters(empresa.cnpj);
  // An empty document on either side skips the comparison; a missing provider is already reported
  // by the rule before. Both sides are normalised, so punctuation alone is no divergence.
  if (!prestador.isEmpty() && !daEmpresa.isEmpty() &&
      DocumentNormalizer::normalizeCpfCnpj(prestador) != DocumentNormalizer::normalizeCpfCnpj(daEmpresa)) {
    e << QStringLiteral("Divergência entre empresa ativa (") + daEmpresa + QStringLiteral(" - ") + empresa.razaoSocial +
             QStringLiteral(") e prestador da DPS (") + prestador + QStringLiteral(" - ") + d.prestadorRazao +
             QStringLiteral("). Emissão bloqueada.");
  }
  // The company's municipality is taken only when the DPS has none; with neither, the text is
  // empty and fails the seven-digit test below.
  const QString municipio = DocumentNormalizer::normalizeDigits(
      d.prestadorMunicipioIbge.isEmpty() ? empresa.codigoMunicipioIbge.value_or(QString()) : d.prestadorMunicipioIbge);
  if (municipio.size() != 7)
    e << QStringLiteral(
             "Código IBGE do município emissor (prestador) deve possuir exatamente 7 dígitos (informado: \"") +
             municipio + QStringLiteral("\"). Configure o município da empresa.");
  if (servicoNoBrasil(d.paisPrestacaoCodigo)) {
    const QString local = DocumentNormalizer::normalizeDigits(d.municipioPrestacaoIbge);
    if (local.size() != 7)
      e << QStringLiteral("Código IBGE do município onde o serviço foi prestado deve ter 7 dígitos (informado: \"") +
               local + QStringLiteral("\").");
  }
  if (certificado.isExpirado())
    e << QStringLiteral("Certificado digital expirado em ") + certificado.validadeFormatada() +
             QStringLiteral(". Atualize o certificado digital da empresa para assinar a DPS.");
  if (d.discriminacaoServico.trimmed().isEmpty())
    e << QStringLiteral("A discriminação (descrição) do serviço prestado é obrigatória e não pode ficar vazia.");
  // Only digits are counted, so 01.07.01 passes as 010701, while 1.07.01 has five and fails.
  if (DocumentNormalizer::normalizeDigits(d.codigoTributacaoNacional).size() != 6)
    e << QStringLiteral(
             "Código de Tributação Nacional (cTribNac) deve ter exatamente 6 dígitos numéricos segundo o "
             "padrão nacional da LC 116/2003 (informado: \"") +
             d.codigoTributacaoNacional + QStringLiteral("\").");
  if (d.tomadorRazao.trimmed().isEmpty())
    e << QStringLiteral("O nome / razão social do tomador do serviço é obrigatório.");
  const QString tomador = d.tomadorCnpjCpf.value_or(QString());
  const QString tomadorCaracteres = DocumentNormalizer::documentCharacters(tomador);
  // A PJ must have a CNPJ, so a missing one fails here; the PF rule below lets a missing CPF
  // through and checks only one that was given.
  if (d.tomadorTipoPessoa == QLatin1String("PJ") &&
      !(tomadorCaracteres.size() == 14 && DocumentNormalizer::hasCnpjLength(tomadorCaracteres)))
    e << QStringLiteral("Tomador Pessoa Jurídica exige CNPJ válido com 14 dígitos (informado: \"") + tomador +
             QStringLiteral("\").");
  if (d.tomadorTipoPessoa == QLatin1String("PF") && !tomadorCaracteres.isEmpty() &&
      !(tomadorCaracteres.size() == 11 && DocumentNormalizer::normalizeDigits(tomadorCaracteres) == tomadorCaracteres))
    e << QStringLiteral("CPF do tomador Pessoa Física inválido (deve conter 11 dígitos, informado: \"") + tomador +
             QStringLiteral("\").");
  // The amount is in centavos: 1, that is R$ 0,01, is the least accepted.
  if (d.valorServicoCentavos < 1)
    e << QStringLiteral("O valor dos serviços prestados (vServ) deve ser maior que zero (informado: %1).")
             .arg(CurrencyFormatter::formatCentavos(d.valorServicoCentavos));
  if (d.prestadorOpSimpNac < 1 || d.prestadorOpSimpNac > 3)
    e << QStringLiteral("Regime perante o Simples Nacional inválido (opSimpNac deve ser 1, 2 ou 3).");
  if (d.ambiente != QLatin1String("1") && d.ambiente != QLatin1String("2"))
    e << QStringLiteral("Identificador de ambiente fiscal inválido (esperado: 1 = Produção, 2 = Homologação).");
  // the layout's NBS is nine digits; the printed code's dots are dropped by the DPS builder
  if (d.nbsCodigo && !d.nbsCodigo->trimmed().isEmpty()) {
    // 1.1502.10.00 becomes 115021000, nine digits; a letter left in the code fails the digits-only
    // comparison.
    const QString nbs = QString(d.nbsCodigo->trimmed()).remove(QLatin1Char('.'));
    if (nbs.size() != 9 || DocumentNormalizer::normalizeDigits(nbs) != nbs)
      e << QStringLiteral("Código NBS deve conter 9 dígitos (informado: \"") + *d.nbsCodigo + QStringLiteral("\").");
  }
  r.valido = e.isEmpty();
  return r;
}
