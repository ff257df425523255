#pragma once

#include <QDateTime>
#include <QString>

#include "models/mdfe_model.h"

// The event XML of a manifest (layout 3.00), as one unsigned text without whitespace between
// elements: the closing (110112) and the cancellation (110111). `cOrgao` is the loading state's
// code; times carry the machine's true offset.
class MdfeXmlBuilder {
 public:
  static MdfeXmlBuilder& instance();

  // `ufEncerramento` is the state where the cargo was unloaded, `cMun` its town's IBGE code.
  QString construirXmlEncerramento(const QString& ufEncerramento, const QString& dataEncerramento,
                                   const MdfeModel& mdfe, const QString& protocolo, const QString& cMun,
                                   const QDateTime& quando = QDateTime::currentDateTime()) const;
  QString construirXmlCancelamento(const MdfeModel& mdfe, const QString& protocolo, const QString& justificativa,
                                   const QDateTime& quando = QDateTime::currentDateTime()) const;

  // "ID" + event type + key + "01"
  static QString idEvento(const QString& tipoEvento, const MdfeModel& mdfe);

 private:
  MdfeXmlBuilder() = default;
  QString envelope(const QString& tipoEvento, const MdfeModel& mdfe, const QDateTime& quando,
                   const QString& detalhe) const;
};
