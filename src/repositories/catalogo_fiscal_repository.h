#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/catalogo_item_model.h"

class Database;

// The fiscal reference tables a lookup field can choose from.
enum class CatalogoFiscal { ncm, cest, cfop, origemMercadoria, pisCofins, meioPagamentoSefaz };

// Paged, searchable reading of the local fiscal reference tables.
class CatalogoFiscalRepository {
 public:
  CatalogoFiscalRepository();
  explicit CatalogoFiscalRepository(std::shared_ptr<Database> database);

  // Active entries whose code or description contains `termo` (trimmed; empty: all),
  // ordered by code; at most `limite` after skipping `offset`. Database errors propagate.
  QList<CatalogoItemModel> buscar(CatalogoFiscal catalogo, const QString& termo, int limite, int offset) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
