#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/etiqueta_impressao_model.h"
#include "services/labels/etiqueta_campo_registro.h"

// Labels as pictures: previews for the screens, 203-dpi ESC/POS raster for thermal
// printers, 300-dpi PNG and the PDF documents built from it, and the template checks. No
// state; one instance is installed at start so the printing service can render with it
// (tests install their own).
class EtiquetaRenderService {
 public:
  virtual ~EtiquetaRenderService();

  // One label as a GS v 0 block; empty when it cannot be rasterised.
  virtual QByteArray gerarBytesEscPosRasterFiel(const EtiquetaModeloModel& modelo, const QVariantMap& dados);
  // One roll row of labels side by side (an empty slot is nullopt), one block.
  virtual QByteArray gerarBytesEscPosCarreiraMultiColunas(const EtiquetaModeloModel& modelo,
                                                          const QList<std::optional<QVariantMap>>& linha);

  // The label at `dpi`, its width widened to a multiple of 8 dots (white).
  QImage renderLabelToImage(const EtiquetaModeloModel& modelo, const QVariantMap& dados, int dpi) const;
  QByteArray renderLabelToPng(const EtiquetaModeloModel& modelo, const QVariantMap& dados) const;
  QImage renderCarreiraMultiColunasToImage(const EtiquetaModeloModel& modelo,
                                           const QList<std::optional<QVariantMap>>& linha) const;

  // One page per label (per roll row with several columns), shifted by this machine's
  // calibration.
  QByteArray gerarRoloTermicoPdf(const EtiquetaModeloModel& modelo, const QList<LabelPrintItem>& itens) const;
  // A4 (A5 for A5 paper) sheets of columns x rows labels, optionally with dashed cut marks.
  QByteArray gerarFolhaA4Pdf(const EtiquetaModeloModel& modelo, const QList<LabelPrintItem>& itens,
                             bool marcasCorte = false) const;

  // Screen previews at 96 dpi times `zoom`: one label with its shadow, or one roll row with
  // "Coluna n (Vazia)" for the empty columns.
  static QImage buildPreview(const QVariantMap& dados, bool guiaAreaSegura, const EtiquetaModeloModel& modelo,
                             double zoom = 1.0);
  static QImage buildCarreiraPreview(const QList<std::optional<QVariantMap>>& linha, bool guiaAreaSegura,
                                     const EtiquetaModeloModel& modelo, double zoom = 1.0);

  // Warnings for elements past the label or its safe area and codes too small to scan.
  static QStringList validarModelo(const EtiquetaModeloModel& modelo);
  static EtiquetaModeloModel ajustarElementosParaAreaSegura(const EtiquetaModeloModel& modelo);

  static QByteArray _converterRgbaParaEscPos(const QByteArray& rgba, int larguraPx, int linhas, int bytesPorLinha);

  static std::shared_ptr<EtiquetaRenderService> atual();
  // nullptr: none (nothing renders).
  static void definir(std::shared_ptr<EtiquetaRenderService> renderizador);
};
