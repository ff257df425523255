#include "repositories/fiscal_documento_repository.h"

#include "models/venda_model.h"

FiscalDocumentoRepository::FiscalDocumentoRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

QList<FiscalDocumentoModel> FiscalDocumentoRepository::obterTodosPorVenda(const VendaModel& venda) const {
  return obterTodosPorVendaId(venda.id, venda.documentoFiscalId, venda.chaveAcessoFiscal);
}

QList<FiscalDocumentoModel> FiscalDocumentoRepository::obterTodosPorVendaId(const QString&,
                                                                            const std::optional<QString>&,
                                                                            const std::optional<QString>&) const {
  return {};
}
