#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/etiqueta_impressao_model.h"

// Turns a label template and a product's data into 203-dpi ESC/POS raster bytes. Until the
// label designer lands no renderer is installed and every label renders as nothing, which
// the dispatch reports as a failure; tests install their own.
class EtiquetaRenderService {
 public:
  virtual ~EtiquetaRenderService();
  // One label.
  virtual QByteArray gerarBytesEscPosRasterFiel(const EtiquetaModeloModel& modelo, const QVariantMap& dados) = 0;
  // One row of labels side by side; an empty slot is nullopt.
  virtual QByteArray gerarBytesEscPosCarreiraMultiColunas(const EtiquetaModeloModel& modelo,
                                                          const QList<std::optional<QVariantMap>>& linha) = 0;

  static std::shared_ptr<EtiquetaRenderService> atual();
  // nullptr: none (nothing renders).
  static void definir(std::shared_ptr<EtiquetaRenderService> renderizador);
};
