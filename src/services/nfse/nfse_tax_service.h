#pragma once

#include <QtGlobal>

// ISS, federal withholdings and net value of one service, in centavos. Stateless.
struct NFSeTaxCalculationResult {
  qint64 valorServicoCentavos = 0;
  qint64 valorDescontoIncondicionadoCentavos = 0;
  qint64 valorDescontoCondicionadoCentavos = 0;
  qint64 valorDeducoesCentavos = 0;
  qint64 baseCalculoIssCentavos = 0;
  double aliquotaIss = 0.0;
  qint64 valorIssCentavos = 0;
  bool issRetido = false;
  int responsavelRetencao = 1;
  qint64 valorIssRetidoCentavos = 0;
  qint64 valorRetPisCentavos = 0;
  qint64 valorRetCofinsCentavos = 0;
  qint64 valorRetInssCentavos = 0;
  qint64 valorRetIrCentavos = 0;
  qint64 valorRetCsllCentavos = 0;
  qint64 totalRetencoesFederaisCentavos = 0;
  qint64 baseCalculoIbsCbsCentavos = 0;
  double aliquotaIbs = 0.0;
  qint64 valorIbsCentavos = 0;
  double aliquotaCbs = 0.0;
  qint64 valorCbsCentavos = 0;
  qint64 valorTotalTributosCentavos = 0;
  qint64 valorLiquidoCentavos = 0;
};

// The same in reais, for the emission page.
struct NFSeCalculoResultado {
  double valorServico = 0;
  double valorDesconto = 0;
  double baseCalculo = 0;
  double aliquotaIss = 0;
  double valorIss = 0;
  double baseCalculoIbsCbs = 0;
  double aliquotaIbs = 0;
  double valorIbs = 0;
  double aliquotaCbs = 0;
  double valorCbs = 0;
  double valorTotalTributos = 0;
  double valorLiquido = 0;
};

class NFSeTaxService {
 public:
  struct Opcoes {
    qint64 valorDescontoIncondicionadoCentavos = 0;
    qint64 valorDeducoesCentavos = 0;
    double aliquotaPis = 0;
    double aliquotaCofins = 0;
    double aliquotaIr = 0;
    double aliquotaCsll = 0;
  };

  static NFSeTaxService& instance();

  // Base = service - discount - deductions (never below 0); each tax rounded to the centavo,
  // halves away from zero; the net value is service - discount - withheld ISS - federal
  // withholdings (never below 0): deductions lower the base only.
  NFSeTaxCalculationResult calcular(bool issRetido, qint64 valorServicoCentavos, double aliquotaIss,
                                    const Opcoes& opcoes) const;
  NFSeTaxCalculationResult calcular(bool issRetido, qint64 valorServicoCentavos, double aliquotaIss) const {
    return calcular(issRetido, valorServicoCentavos, aliquotaIss, Opcoes{});
  }
  // The standard federal withholdings (PIS 0.65, COFINS 3, IR 1.5, CSLL 1 %) are due only for a
  // provider outside Simples Nacional serving a legal entity.
  static NFSeCalculoResultado calcularTributos(bool simplesNacional, bool tomadorPessoaJuridica, double aliquotaIss,
                                               double desconto, double valorServico);
  // The options of `calcular` with those standard withholding rates, when they are due.
  static Opcoes opcoesRetencoesFederais(bool simplesNacional, bool tomadorPessoaJuridica,
                                        qint64 valorDescontoIncondicionadoCentavos);

 private:
  NFSeTaxService() = default;
};
