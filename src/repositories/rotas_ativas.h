#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the manifest screens read of the route register: the active routes with their path.
// Until the register exists the source gives none and says so.
struct RotaResumo {
  QString id;
  QString nome;
  QString ufOrigem;
  QString municipioOrigem;
  QString codigoMunicipioOrigem;
  QString ufDestino;
  QString municipioDestino;
  QString codigoMunicipioDestino;
  QStringList ufsPercurso;  // the states crossed between origin and destination, in order
};

class RotasAtivas {
 public:
  virtual ~RotasAtivas() = default;
  virtual QList<RotaResumo> listarAtivas() const = 0;
  // Whether the register exists (false: an empty list means "not available", not "none").
  virtual bool disponivel() const = 0;
};

class RotasIndisponiveis : public RotasAtivas {
 public:
  QList<RotaResumo> listarAtivas() const override { return {}; }
  bool disponivel() const override { return false; }
};
