/*
 * Runs each search as a repository query in the background and turns the outcome into the page or
 * nothing that Done expects.
 */
#include "widgets/lookup/catalogo_fiscal_lookup_source.h"

#include "core/utils/run_in_background.h"

CatalogoFiscalLookupSource::CatalogoFiscalLookupSource(CatalogoFiscal catalogo, std::shared_ptr<Database> database)
    : catalogo_(catalogo),
      repository_(database ? std::make_shared<CatalogoFiscalRepository>(std::move(database))
                           : std::make_shared<CatalogoFiscalRepository>()),
      context_(std::make_unique<QObject>()) {}

CatalogoFiscalLookupSource::~CatalogoFiscalLookupSource() = default;

void CatalogoFiscalLookupSource::buscar(const QString& termo, int limite, int offset, Done done) {
  // The query takes its own copies, never `this`, so a search still running keeps the repository
  // alive after the source is gone.
  auto repository = repository_;
  const CatalogoFiscal catalogo = catalogo_;
  runInBackground<QList<CatalogoItemModel>>(
      context_.get(),
      [repository, catalogo, termo, limite, offset] { return repository->buscar(catalogo, termo, limite, offset); },
      [done = std::move(done)](QList<CatalogoItemModel> itens, std::exception_ptr error) {
        if (!done) return;
        // A failed query answers nullopt; an empty list is still a success.
        if (error) {
          done(std::nullopt);
        } else {
          done(std::move(itens));
        }
      });
}
