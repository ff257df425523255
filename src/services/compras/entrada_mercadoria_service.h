#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include "models/entrada_divergencia_model.h"
#include "models/pre_entrada_model.h"

// The rules of the physical count: the live comparison while counting and the divergence
// rows a closed count leaves.
class EntradaMercadoriaService {
 public:
  // Surplus or shortage beyond 0.001 of the note's unit, with its signed money effect.
  static QList<EntradaDivergenciaModel> apurarDivergencias(const QList<ItemConferenciaEntrada>& itens);
  // The rows of `entrada_processo_divergencias` for the counted items: SOBRA or FALTA
  // beyond 0.001 and AVARIA for damaged quantities; an item can give two.
  static QList<QVariantMap> divergenciasDaContagem(const QString& preEntradaId,
                                                   const QList<PreEntradaItemModel>& itens);
  // Shortest decimal form with a point; a whole number keeps one decimal (10.0).
  static QString numeroCurto(double v);
};
