#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/etiqueta_impressao_model.h"

class Clock;
class Database;

// The outcome of a label dispatch: the job as recorded, and why it failed.
struct ResultadoDespachoEtiquetas {
  EtiquetaTrabalhoImpressaoModel job;
  std::optional<QString> mensagemErro;
  bool sucesso = false;
};

// The printer side of label printing: records the job, sends it (203-dpi raster as a raw
// job to a thermal printer, the job's PDF to any other) and closes the job with its
// outcome; the price-change label pendings of the printed products are served only when the
// printer's spooler took the job. A failure opens nothing: the screen offers the job's PDF.
// Blocking: run it on a worker.
class PrinterService {
 public:
  static PrinterService& instance();
  explicit PrinterService(std::shared_ptr<Database> database = {}, const Clock* clock = nullptr);

  // The system's default (ImpressoraBackend::nomePadraoSistema) first, then the system's printers.
  QStringList listarImpressoras() const;

  // Only an error while storing the job reaches the caller; every later failure is in the result.
  ResultadoDespachoEtiquetas despacharImpressao(const QString& impressora,
                                                const QList<EtiquetaItemImpressaoModel>& itens,
                                                const QByteArray& pdfBytes, const EtiquetaModeloModel& modelo,
                                                const std::optional<QString>& batchId = std::nullopt,
                                                int copiesPerLabel = 1) const;

  struct Envio {
    bool ok = false;
    QString erro;  // when not ok and more precise than the standard text
  };
  Envio _enviarParaSpooler(const QString& impressora, const QList<EtiquetaItemImpressaoModel>& itens,
                           const QByteArray& pdfBytes, const EtiquetaModeloModel& modelo, int copiesPerLabel) const;
  // The raster bytes of the thermal path (separators, feeds and cuts included); empty when
  // nothing rendered.
  static QByteArray montarBytesTermicos(const QString& impressora, const QList<EtiquetaItemImpressaoModel>& itens,
                                        const EtiquetaModeloModel& modelo, int copiesPerLabel);
  static bool _isThermalPrinter(const QString& impressora, const EtiquetaModeloModel& modelo);
  static bool _supportsAutoCut(const QString& impressora, const EtiquetaModeloModel& modelo);
  // The system's default printer; none when it cannot be read (never a made-up name).
  static std::optional<QString> _obterImpressoraPadrao();

  // A PDF print program: the program and its arguments for (printer, file); exit code 0 is a
  // job the spooler took.
  struct UtilitarioPdf {
    QString programa;
    std::function<QStringList(const QString& impressora, const QString& pdf)> argumentos;
  };
  // Tests replace the list; empty optional restores the platform's.
  void definirUtilitariosPdf(std::optional<QList<UtilitarioPdf>> utilitarios);

  static inline const QString kFalhaSpooler =
      QStringLiteral("O sistema de impressão não confirmou o envio das etiquetas para a impressora.");

 private:
  QList<UtilitarioPdf> utilitarios() const;
  QDateTime agora() const;

  std::shared_ptr<Database> database_;
  const Clock* clock_;
  std::optional<QList<UtilitarioPdf>> utilitarios_;
};
