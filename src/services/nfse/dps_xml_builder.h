#pragma once

#include <QDateTime>
#include <QString>

#include "models/nfse_dps_model.h"

// The unsigned DPS document of the national NFS-e layout 1.01 from one DPS record. Stateless;
// refuses nothing: the checks run before it, the schema validation after it.
class DpsXmlBuilder {
 public:
  static QString construirXmlDps(const NfseDpsModel& dps);
  // The form of dhEmi and dhEvento: local time with its UTC offset, no fraction of a second.
  static QString formatarDataHoraIso8601ComFuso(const QDateTime& instante);
};
