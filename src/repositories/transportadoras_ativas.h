#pragma once

#include <QList>
#include <QString>

// What the freight screens read of the carrier register: the active carriers with the plate
// of their main vehicle. Without the register the source gives none and says so.
struct TransportadoraResumo {
  QString id;
  QString razaoSocial;
  QString cnpj;
  QString rntrc;
  QString placa;      // trimmed, upper case; empty: none
  QString ufVeiculo;  // the plate's state; empty: none
  QString uf;         // the address state; empty: none
};

class TransportadorasAtivas {
 public:
  virtual ~TransportadorasAtivas() = default;
  virtual QList<TransportadoraResumo> listarAtivas() const = 0;
  // Whether the register exists (false: an empty list means "not available", not "none").
  virtual bool disponivel() const = 0;
};

class TransportadorasIndisponiveis : public TransportadorasAtivas {
 public:
  QList<TransportadoraResumo> listarAtivas() const override { return {}; }
  bool disponivel() const override { return false; }
};
