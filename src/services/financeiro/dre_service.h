#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

#include "models/dre_model.h"

class Database;
class DatabaseExecutor;

// The income statement of a period, read straight from the sales, returns, fiscal documents,
// payables and settlements. Never writes.
class DreService {
 public:
  // An empty database means the process-wide one.
  explicit DreService(std::shared_ptr<Database> database = {});
  static DreService& instance();

  // From the start up to the next period's start: an end at a day's last second takes the
  // whole second (DateFormatter::fimExclusivo). "CAIXA" takes what the payables'
  // settlements of the period paid; anything else (normally "COMPETENCIA") the payables
  // falling due in it. Goods for resale and refunds are no expense. A source whose table
  // the file does not hold counts 0; a query that fails fails the call.
  DreDemonstrativoModel calcularDre(const QDateTime& dataInicio, const QDateTime& dataFim, const QString& regime) const;
  // The records behind one line, newest first, at most 150; never throws once the
  // database is open (a failure ends the list with what was read).
  QList<DreLancamentoDetalhe> obterLancamentosDetalhados(const QString& codigo, const QDateTime& dataInicio,
                                                         const QDateTime& dataFim, const QString& regime) const;

  // Any column value as whole centavos, whichever engine returned it: null, empty or
  // unreadable text give 0; decimals are cut toward zero.
  static qint64 asInt(const QVariant& valor);

  // Which expense line a payable's chart entry belongs to: "6.1" sales and delivery,
  // "6.3" administrative, "6.4" personnel, "6.5" other operating, "8.2" financial.
  static QString classificarDespesa(const QString& nome, const QString& codigo);

  static constexpr int kLimiteDetalhes = 150;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
