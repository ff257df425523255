#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include "core/utils/trava.h"

struct FiscalDocumentoModel;

// The approximate rates of one NCM, in percent.
struct FiscalIbptAliquota {
  QString ncm;  // the digits asked for, "00000000" for none
  QString descricao;
  double nacionalFederal = 0;
  double importadosFederal = 0;
  double estadual = 0;
  double municipal = 0;
  QString chave;
  QString versao;
  QString fonte;
  bool estadualAusente = false;  // the state was unknown: no state rate was applied
};

struct FiscalIbptItemResultado {
  qint64 numeroItem = 0;
  qint64 valorBaseCentavos = 0;
  qint64 federalCentavos = 0;
  qint64 estadualCentavos = 0;
  qint64 municipalCentavos = 0;
};

// The approximate taxes of a document (Lei 12.741/2012).
struct FiscalIbptResultado {
  qint64 federalCentavos = 0;
  qint64 estadualCentavos = 0;
  qint64 municipalCentavos = 0;
  qint64 totalCentavos = 0;
  double percentual = 0;  // of the base
  QString fonte;
  QString chave;
  QString versao;

  // "Trib aprox R$ 4,63 (12.25%) Fed R$ ..., Est R$ ..., Mun R$ 0,00. Fonte: ...".
  QString textoInfCpl() const;
};

// Approximate taxes per NCM heading and state. The figures built in are an estimate per
// heading, not a release of the IBPT table, and say so in `fonte`, `chave` and `versao`; an
// NCM whose heading is not listed takes the general entry.
class FiscalIbptService {
 public:
  static FiscalIbptService& instance();

  static const QString kFonteEstimativa;
  static const QString kChaveEstimativa;
  static const QString kVersaoEstimativa;

  // A blank state is the company's; a state still unknown applies no state rate.
  FiscalIbptAliquota obterAliquota(const QString& ncm, const std::optional<QString>& uf = std::nullopt) const;
  // The downloaded table's, else the built-in modal rate; none for an unknown state.
  std::optional<double> aliquotaIcmsUf(const QString& uf) const;
  // Replaces the downloaded per-state table whole.
  void definirAliquotasIcmsUf(const QHash<QString, double>& aliquotas);
  // The federal rate of imported goods for origins 1, 2, 6 and 7. Halves round away from zero.
  FiscalIbptItemResultado calcularTributosItem(const QString& ncm, qint64 numeroItem, const QString& origem,
                                               const std::optional<QString>& uf, qint64 valorCentavos) const;
  FiscalIbptResultado calcularTributosDocumento(const FiscalDocumentoModel& documento, const QString& uf) const;

  // Where a blank state is looked up (the main company's state by default); tests set it.
  void definirUfEmpresa(std::function<QString()> fonte);

 private:
  FiscalIbptService() = default;
  QString ufResolvida(const std::optional<QString>& uf) const;

  mutable Trava mutex_{"fiscal_ibpt_service:mutex_"};
  QHash<QString, double> icmsAtualizado_;
  std::function<QString()> ufEmpresa_;
};
