/*
 * Works out the ISS, the federal withholdings and the net value of a service in whole centavos.
 * calcularTributos is the entry for amounts in reais: it rounds them to centavos, picks the
 * federal rates, runs calcular on the shared instance and divides the results back by 100. The
 * sums are done on qint64, so they add up exactly; doubles appear only as rates and as reais at
 * the edges.
 */
#include "services/nfse/nfse_tax_service.h"

#include <cmath>

#include "core/utils/dinheiro_exato.h"

namespace {

// std::llround rounds halves away from zero, as the taxes are rounded
qint64 centavosArredondados(double valor) { return static_cast<qint64>(std::llround(valor)); }

// A rate of a base in integers: the rate read as the decimal it was typed as (2,05 %, never
// 2.0499999...), the product rounded once, halves away from zero.
qint64 retencao(double aliquota, qint64 base) { return aliquota > 0 ? DinheiroExato::percentualDe(base, aliquota) : 0; }

}  // namespace

NFSeTaxService& NFSeTaxService::instance() {
  static NFSeTaxService servico;
  return servico;
}

NFSeTaxCalculationResult NFSeTaxService::calcular(bool issRetido, qint64 valorServicoCentavos, double aliquotaIss,
                                                  const Opcoes& o) const {
  NFSeTaxCalculationResult r;
  r.valorServicoCentavos = valorServicoCentavos;
  r.valorDescontoIncondicionadoCentavos = o.valorDescontoIncondicionadoCentavos;
  r.valorDeducoesCentavos = o.valorDeducoesCentavos;
  qint64 base = valorServicoCentavos - o.valorDescontoIncondicionadoCentavos - o.valorDeducoesCentavos;
  // A discount and deductions above the service value give a base of 0, so no tax comes out
  // negative: 10000 - 8000 - 5000 is -3000 and becomes 0.
  if (base < 0) base = 0;
  r.baseCalculoIssCentavos = base;
  r.aliquotaIss = aliquotaIss;
  r.valorIssCentavos = retencao(aliquotaIss, base);
  r.issRetido = issRetido;
  // Needs the ISS computed above. An ISS that is not withheld still counts in the total of taxes
  // but does not reduce the net value.
  r.valorIssRetidoCentavos = issRetido ? r.valorIssCentavos : 0;
  r.valorRetPisCentavos = retencao(o.aliquotaPis, base);
  r.valorRetCofinsCentavos = retencao(o.aliquotaCofins, base);
  r.valorRetIrCentavos = retencao(o.aliquotaIr, base);
  r.valorRetCsllCentavos = retencao(o.aliquotaCsll, base);
  r.totalRetencoesFederaisCentavos = r.valorRetPisCentavos + r.valorRetCofinsCentavos + r.valorRetInssCentavos +
                                     r.valorRetIrCentavos + r.valorRetCsllCentavos;
  r.baseCalculoIbsCbsCentavos = base;
  r.valorTotalTributosCentavos =
      r.valorIssCentavos + r.totalRetencoesFederaisCentavos + r.valorIbsCentavos + r.valorCbsCentavos;
  // For 100000 with a 10000 discount, 20000 of deductions, a withheld ISS of 5 % and the standard
  // federal rates, the base is 70000, the ISS 3500 and the federal part 4305 (455 + 2100 + 1050 +
  // 700), so the net is 100000 - 10000 - 3500 - 4305 = 82195.
  const qint64 liquido = valorServicoCentavos - o.valorDescontoIncondicionadoCentavos - r.valorIssRetidoCentavos -
                         r.totalRetencoesFederaisCentavos;
  r.valorLiquidoCentavos = liquido < 0 ? 0 : liquido;
  return r;
}

NFSeTaxService::Opcoes NFSeTaxService::opcoesRetencoesFederais(bool simplesNacional, bool tomadorPessoaJuridica,
                                                               qint64 valorDescontoIncondicionadoCentavos) {
  Opcoes o;
  o.valorDescontoIncondicionadoCentavos = valorDescontoIncondicionadoCentavos;
  if (!simplesNacional && tomadorPessoaJuridica) {
    o.aliquotaPis = 0.65;
    o.aliquotaCofins = 3;
    o.aliquotaIr = 1.5;
    o.aliquotaCsll = 1;
  }
  return o;
}

NFSeCalculoResultado NFSeTaxService::calcularTributos(bool simplesNacional, bool tomadorPessoaJuridica,
                                                      double aliquotaIss, double desconto, double valorServico) {
  // Rounded, not truncated: 19.99 * 100.0 is 1998.9999999999998 as a double, and a plain cast
  // would lose a centavo.
  const Opcoes o =
      opcoesRetencoesFederais(simplesNacional, tomadorPessoaJuridica, centavosArredondados(desconto * 100.0));
  const NFSeTaxCalculationResult c =
      instance().calcular(false, centavosArredondados(valorServico * 100.0), aliquotaIss, o);
  const auto reais = [](qint64 centavos) { return static_cast<double>(centavos) / 100.0; };
  NFSeCalculoResultado r;
  r.valorServico = reais(c.valorServicoCentavos);
  r.valorDesconto = reais(c.valorDescontoIncondicionadoCentavos);
  r.baseCalculo = reais(c.baseCalculoIssCentavos);
  r.aliquotaIss = aliquotaIss;
  r.valorIss = reais(c.valorIssCentavos);
  r.baseCalculoIbsCbs = reais(c.baseCalculoIbsCbsCentavos);
  r.valorIbs = reais(c.valorIbsCentavos);
  r.valorCbs = reais(c.valorCbsCentavos);
  r.valorTotalTributos = reais(c.valorTotalTributosCentavos);
  r.valorLiquido = reais(c.valorLiquidoCentavos);
  return r;
}
