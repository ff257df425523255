// The ISS and withholdings of a service, and the checks of a DPS before it is numbered.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_model.h"
#include "models/nfse_dps_model.h"
#include "services/nfse/nfse_pre_emission_validator.h"
#include "services/nfse/nfse_tax_service.h"

namespace nfse_tributos_teste {

// Feeds tables of cases to the service tax calculation and to the DPS validator, and compares each
// result with figures or messages written out by hand. The tax cases go through calcular, in
// integer centavos, and through calcularTributos, in reais. The validator cases each start from a
// fresh dpsValida, change it through a function held in the table and expect an exact list of
// errors. The last test recomputes ISS with integers over a grid of rates and bases, so that a
// rounding slip of one centavo shows up.
TEST(NfseTributosTest, BaseIssRetencoesELiquidoEmCentavos) {
  struct Caso {
    const char* nome;
    bool retido;
    qint64 servico;
    double aliquota;
    // Rates are percentages (5 means 5 %), while amounts are whole centavos. The table fills these
    // fields by position, so reordering them silently shifts the expected figures.
    NFSeTaxService::Opcoes o;
    qint64 base, iss, federais, total, liquido;
  };
  const NFSeTaxService::Opcoes nada;
  NFSeTaxService::Opcoes desconto;
  // Larger than the 10000 service of its case: the subtraction would give -2000, and base, ISS and
  // net are all expected to stop at 0.
  desconto.valorDescontoIncondicionadoCentavos = 12000;
  NFSeTaxService::Opcoes deducao;
  // 10000 less 3000 leaves a base of 7000, and 2 % of it is 140. The net stays at 10000 because a
  // deduction changes only what is taxed, not what is paid.
  deducao.valorDeducoesCentavos = 3000;
  NFSeTaxService::Opcoes irMeio;
  irMeio.aliquotaIr = 1.5;
  NFSeTaxService::Opcoes pisMinimo;
  pisMinimo.aliquotaPis = 0.65;
  // A negative rate must count as no withholding. Were it applied, the net would rise; here only
  // the PIS centavo leaves the 100, giving 99.
  pisMinimo.aliquotaCsll = -1;
  const std::vector<Caso> casos = {
      {"ISS não retido", false, 100000, 5, nada, 100000, 5000, 0, 5000, 100000},
      {"ISS retido baixa o líquido", true, 100000, 5, nada, 100000, 5000, 0, 5000, 95000},
      {"desconto acima do serviço: nada negativo", false, 10000, 5, desconto, 0, 0, 0, 0, 0},
      {"dedução baixa a base, não o líquido", false, 10000, 2, deducao, 7000, 140, 0, 140, 10000},
      {"4,995 centavos viram 5", false, 333, 0, irMeio, 333, 0, 5, 5, 328},
      {"0,65 centavo vira 1; alíquota negativa não retém", false, 100, 0, pisMinimo, 100, 0, 1, 1, 99},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const NFSeTaxCalculationResult r = NFSeTaxService::instance().calcular(c.retido, c.servico, c.aliquota, c.o);
    EXPECT_EQ(r.baseCalculoIssCentavos, c.base);
    EXPECT_EQ(r.valorIssCentavos, c.iss);
    // The ISS is due in both situations, but the withheld figure is filled only when the taker
    // retains it, and only then does it lower the net.
    EXPECT_EQ(r.valorIssRetidoCentavos, c.retido ? c.iss : 0);
    EXPECT_EQ(r.totalRetencoesFederaisCentavos, c.federais);
    // The total adds the ISS, withheld or not, to the federal retentions.
    EXPECT_EQ(r.valorTotalTributosCentavos, c.total);
    EXPECT_EQ(r.valorLiquidoCentavos, c.liquido);
    EXPECT_EQ(r.baseCalculoIbsCbsCentavos, c.base);
  }
  // the standard withholdings only for a company outside Simples Nacional serving a company
  const NFSeCalculoResultado empresa = NFSeTaxService::calcularTributos(false, true, 5, 0, 1000.00);
  EXPECT_DOUBLE_EQ(empresa.baseCalculo, 1000.00);
  EXPECT_DOUBLE_EQ(empresa.valorIss, 50.00);
  // ISS of 50.00 plus federal retentions of 61.50, which is 0.65 + 3 + 1.5 + 1 = 6.15 % of
  // 1000.00. The net below loses only the 61.50, as this ISS is not withheld.
  EXPECT_DOUBLE_EQ(empresa.valorTotalTributos, 111.50);
  EXPECT_DOUBLE_EQ(empresa.valorLiquido, 938.50);
  // Each pair breaks one of the two conditions, so neither may bring federal retentions. The
  // 100.00 discount lowers both net and base: 5 % of 900.00 is the 45.00 expected.
  for (const auto& [simples, pj] : {std::pair{true, true}, std::pair{false, false}}) {
    const NFSeCalculoResultado r = NFSeTaxService::calcularTributos(simples, pj, 5, 100.00, 1000.00);
    EXPECT_DOUBLE_EQ(r.valorLiquido, 900.00);
    EXPECT_DOUBLE_EQ(r.valorTotalTributos, 45.00);
  }
}

// The baseline must pass every rule by itself, otherwise its own error would appear in all the
// validator cases. Documents and service code carry punctuation here, while the company's CNPJ is
// bare digits, so the comparison has to ignore the separators.
NfseDpsModel dpsValida() {
  NfseDpsModel d;
  d.numero = 1;
  d.prestadorCnpjCpf = QStringLiteral("11.222.333/0001-81");
  d.prestadorRazao = QStringLiteral("Oficina Exemplo");
  d.prestadorMunicipioIbge = QStringLiteral("3550308");
  d.municipioPrestacaoIbge = QStringLiteral("3550308");
  d.discriminacaoServico = QStringLiteral("Revisão");
  d.codigoTributacaoNacional = QStringLiteral("14.01.01");
  d.tomadorTipoPessoa = QStringLiteral("PJ");
  d.tomadorCnpjCpf = QStringLiteral("33.000.167/0001-01");
  d.tomadorRazao = QStringLiteral("Cliente");
  d.valorServicoCentavos = 10000;
  return d;
}

TEST(NfsePreEmissaoTest, CadaRegraComSuaMensagemNaOrdem) {
  EmpresaModel empresa;
  empresa.cnpj = QStringLiteral("11222333000181");
  empresa.razaoSocial = QStringLiteral("Oficina Exemplo Ltda");
  empresa.codigoMunicipioIbge = QStringLiteral("3550308");
  EmpresaCertificadoDigitalModel cert;
  // Relative to the clock, so the certificate is still valid whenever the test runs.
  cert.dataValidade = QDateTime::currentDateTime().addDays(30);
  EmpresaCertificadoDigitalModel vencido;
  // A fixed date, because the expected message spells it out as 31/01/2026.
  vencido.dataValidade = QDateTime(QDate(2026, 1, 31), QTime(12, 0));
  EmpresaModel comLetras = empresa;
  comLetras.cnpj = QStringLiteral("12ABC34501DE35");

  struct Caso {
    const char* nome;
    std::function<void(NfseDpsModel&)> ajustar;
    QStringList erros;
    // These point at the locals above, which must outlive the table.
    const EmpresaModel* empresa;
    const EmpresaCertificadoDigitalModel* certificado;
  };
  const std::vector<Caso> casos = {
      {"válida, documentos com pontuação", [](NfseDpsModel&) {}, {}, &empresa, &cert},
      {"CNPJ alfanumérico da empresa, em minúsculas na DPS",
       [](NfseDpsModel& d) { d.prestadorCnpjCpf = QStringLiteral("12.abc.345/01de-35"); }, {}, &comLetras, &cert},
      {"pessoa sem CPF; município do prestador da empresa; NBS com pontos",
       [](NfseDpsModel& d) {
         d.tomadorTipoPessoa = QStringLiteral("PF");
         d.tomadorCnpjCpf.reset();
         d.prestadorMunicipioIbge.clear();
         // Nine digits once the dots are dropped, so it passes; 1.0101.10 in a later case has only
         // seven.
         d.nbsCodigo = QStringLiteral("1.0101.10.00");
       },
       {},
       &empresa,
       &cert},
      {"prestador de outra empresa",
       [](NfseDpsModel& d) { d.prestadorCnpjCpf = QStringLiteral("33000167000101"); },
       {QStringLiteral("Divergência entre empresa ativa (11222333000181 - Oficina Exemplo Ltda) e prestador da DPS "
                       "(33000167000101 - Oficina Exemplo). Emissão bloqueada.")},
       &empresa,
       &cert},
      {"prestador sem documento não compara com a empresa",
       [](NfseDpsModel& d) { d.prestadorCnpjCpf.clear(); },
       {QStringLiteral("Prestador sem CPF/CNPJ válido (encontrado: ).")},
       &empresa,
       &cert},
      {"várias regras, na ordem",
       [](NfseDpsModel& d) {
         // The edits follow the order of the expected messages. Eight of them come from this
         // function and the ninth, in second place, from the expired certificate.
         d.municipioPrestacaoIbge = QStringLiteral("35503");
         // Spaces alone count as an empty description.
         d.discriminacaoServico = QStringLiteral("   ");
         d.codigoTributacaoNacional = QStringLiteral("1401");
         // Raises no error itself; it selects the CPF rule, which the ten digits on the next line
         // then fail.
         d.tomadorTipoPessoa = QStringLiteral("PF");
         d.tomadorCnpjCpf = QStringLiteral("529.982.247-2");
         d.valorServicoCentavos = 0;
         d.prestadorOpSimpNac = 4;
         d.ambiente = QStringLiteral("3");
         d.nbsCodigo = QStringLiteral("1.0101.10");
       },
       {QStringLiteral("Código IBGE do município onde o serviço foi prestado deve ter 7 dígitos (informado: \"35503\")."),
        QStringLiteral("Certificado digital expirado em 31/01/2026. Atualize o certificado digital da empresa para "
                       "assinar a DPS."),
        QStringLiteral("A discriminação (descrição) do serviço prestado é obrigatória e não pode ficar vazia."),
        QStringLiteral("Código de Tributação Nacional (cTribNac) deve ter exatamente 6 dígitos numéricos segundo o "
                       "padrão nacional da LC 116/2003 (informado: \"1401\")."),
        QStringLiteral("CPF do tomador Pessoa Física inválido (deve conter 11 dígitos, informado: \"529.982.247-2\")."),
        QStringLiteral("O valor dos serviços prestados (vServ) deve ser maior que zero (informado: R$ 0.00)."),
        QStringLiteral("Regime perante o Simples Nacional inválido (opSimpNac deve ser 1, 2 ou 3)."),
        QStringLiteral("Identificador de ambiente fiscal inválido (esperado: 1 = Produção, 2 = Homologação)."),
        QStringLiteral("Código NBS deve conter 9 dígitos (informado: \"1.0101.10\").")},
       &empresa,
       &vencido},
      {"empresa sem CNPJ do tomador e exterior sem local",
       [](NfseDpsModel& d) {
         d.tomadorCnpjCpf = QStringLiteral("3300016700010");
         // With a foreign country, even in lower case, the missing municipality raises no error,
         // so the 13-digit CNPJ is the only complaint.
         d.paisPrestacaoCodigo = QStringLiteral("us");
         d.municipioPrestacaoIbge.clear();
       },
       {QStringLiteral("Tomador Pessoa Jurídica exige CNPJ válido com 14 dígitos (informado: \"3300016700010\").")},
       &empresa,
       &cert},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NfseDpsModel d = dpsValida();
    c.ajustar(d);
    const NFSePreEmissionValidationResult r = NFSePreEmissionValidator::instance().validar(*c.certificado, d, *c.empresa);
    // Comparing whole lists checks wording, order and the absence of extra messages at once.
    EXPECT_EQ(r.erros, c.erros);
    EXPECT_EQ(r.valido, c.erros.isEmpty());
  }
}

}  // namespace nfse_tributos_teste

// ISS and the federal retentions against exact integer arithmetic: every rate from 2,00 % to
// 5,00 % by the hundredth over bases up to R$ 10.000,00, halves away from zero (R$ 30,00 at
// 2,05 % is 61,5 centavos: 62). The net and the withheld ISS follow the same figure.
TEST(NFSeTributosExatos, IssIsTheExactProductRoundedOnce) {
  const auto exato = [](qint64 base, int centesimosDePorcento) {
    const qint64 n = base * centesimosDePorcento;  // in 1/10000 of a centavo
    // Adding half the divisor before the truncating division rounds halves up, which is away from
    // zero for these positive values: 3000 x 205 = 615000, plus 5000 is 620000, giving 62.
    return (n + 5000) / 10000;
  };
  struct Caso {
    qint64 base;
    double aliquota;
    qint64 iss;
  };
  // All four products end in exactly half a centavo: 61.5, 34.5, 100.5 and 28.5. Rates such as
  // 2.05 have no exact double, so a plain floating product can fall just under the half and round
  // down.
  for (const Caso& c : {Caso{3000, 2.05, 62}, Caso{1500, 2.30, 35}, Caso{5000, 2.01, 101}, Caso{1250, 2.28, 29}})
    EXPECT_EQ(NFSeTaxService::instance().calcular(false, c.base, c.aliquota, {}).valorIssCentavos, c.iss)
        << c.base << " a " << c.aliquota;
  int erradas = 0;
  for (int r = 200; r <= 500; ++r) {
    // Dividing the integer gives the double nearest to each rate; adding 0.01 repeatedly would
    // build up error.
    const double aliquota = r / 100.0;
    // The step of 997 shares no factor with 10000, so the bases keep changing their final digits
    // and reach many different remainders.
    for (qint64 base = 50; base <= 1000000; base += 997) {
      // ISS is withheld here, so the net must be the base minus that same rounded figure, with no
      // second rounding.
      const NFSeTaxCalculationResult x = NFSeTaxService::instance().calcular(true, base, aliquota, {});
      if (x.valorIssCentavos != exato(base, r) || x.valorIssRetidoCentavos != x.valorIssCentavos ||
          x.valorLiquidoCentavos != base - exato(base, r))
        ++erradas;
    }
  }
  EXPECT_EQ(erradas, 0);
  // the federal retentions of a company taker under the normal regime, at 0,65 %, 3 %, 1,5 % and 1 %
  const NFSeTaxCalculationResult f = NFSeTaxService::instance().calcular(
      false, 3000, 2.0, NFSeTaxService::opcoesRetencoesFederais(false, true, 0));
  EXPECT_EQ(f.valorRetPisCentavos, 20);  // 19,5
  // The other three come out whole, for example 3 % of 3000 is 90; only PIS depends on rounding,
  // and each tax is rounded separately.
  EXPECT_EQ(f.valorRetCofinsCentavos, 90);
  EXPECT_EQ(f.valorRetIrCentavos, 45);
  EXPECT_EQ(f.valorRetCsllCentavos, 30);
}
