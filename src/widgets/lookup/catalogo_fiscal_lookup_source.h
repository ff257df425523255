#pragma once

#include <QObject>

#include <memory>

#include "repositories/catalogo_fiscal_repository.h"
#include "widgets/lookup/app_lookup_source.h"

class Database;

// A lookup source over one of the local fiscal reference tables; the query runs on a
// worker thread and its answer comes back on the UI thread.
class CatalogoFiscalLookupSource : public AppLookupSource {
 public:
  explicit CatalogoFiscalLookupSource(CatalogoFiscal catalogo, std::shared_ptr<Database> database = nullptr);
  ~CatalogoFiscalLookupSource() override;

  void buscar(const QString& termo, int limite, int offset, Done done) override;

 private:
  CatalogoFiscal catalogo_;
  std::shared_ptr<CatalogoFiscalRepository> repository_;
  std::unique_ptr<QObject> context_;
};
