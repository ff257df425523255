#pragma once

#include <QString>

#include <functional>

#include "models/fiscal_documento_model.h"

class AppDialog;
class QWidget;

// The XML of a sale's fiscal document, to read, copy or save to a file.
class DocumentoFiscalXmlDialog {
 public:
  // Asks where to save, given the suggested name; an empty answer cancels.
  using EscolherCaminho = std::function<QString(QWidget* contexto, const QString& nomeSugerido)>;

  // escolher: none for the platform's save dialog.
  static AppDialog* exibir(QWidget* contexto, const FiscalDocumentoModel& documento, EscolherCaminho escolher = {});

  // The authorised XML when there is one (even empty), else the XML as sent, else empty.
  static QString xmlDe(const FiscalDocumentoModel& documento);
  // access key + "-nfce.xml" for model 65, "-nfe.xml" otherwise.
  static QString nomeSugerido(const FiscalDocumentoModel& documento);
};
