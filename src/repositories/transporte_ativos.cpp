/*
 * Projects the active carriers and routes of the register into the flat summaries the freight
 * screens read. Each call builds a repository over the stored dependencies and queries again, so
 * an edit shows on the next call. Optional fields become empty strings.
 */
#include "repositories/transporte_ativos.h"

QList<TransportadoraResumo> TransportadorasDoCadastro::listarAtivas() const {
  QList<TransportadoraResumo> out;
  // The summary is filled by position, so these values must follow the field order of
  // TransportadoraResumo.
  for (const TransportadoraModel& t : TransportadoraRepository(deps_).listar(true))
    out << TransportadoraResumo{t.id,
                                t.razaoSocial,
                                t.documentoLimpo(),
                                t.rntrc.value_or(QString()),
                                t.placaFormatada(),
                                t.ufVeiculo.value_or(QString()).trimmed().toUpper(),
                                t.uf.value_or(QString()).trimmed().toUpper()};
  return out;
}

QList<RotaResumo> RotasDoCadastro::listarAtivas() const {
  QList<RotaResumo> out;
  // An absent municipality code gives an empty string, not "0"; 123 gives "123".
  auto codigo = [](const std::optional<qint64>& c) { return c ? QString::number(*c) : QString(); };
  for (const RotaModel& r : RotaRepository(deps_).listar(true))
    out << RotaResumo{r.id,
                      r.descricao,
                      r.origemUf,
                      r.origemMunicipioNome,
                      codigo(r.origemMunicipioId),
                      r.destinoUf,
                      r.destinoMunicipioNome,
                      codigo(r.destinoMunicipioId),
                      r.ufsPercurso};
  return out;
}
