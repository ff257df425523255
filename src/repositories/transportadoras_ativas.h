#pragma once

#include <QList>
#include <QString>

// What the freight screens read of the carrier register: the active carriers. The register
// itself is not built yet; until it is, the source gives none and says so.
struct TransportadoraResumo {
  QString id;
  QString razaoSocial;
  QString cnpj;
  QString rntrc;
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
