#pragma once

#include <QList>
#include <QVariantMap>

#include <memory>

#include "models/etiqueta_selecao_produto_item.h"

class Clock;
class Database;

// Chooses the products whose labels are to be printed, by one criterion and its filters.
//
// Filter keys: "termoBusca" (every criterion), "dias" (newProducts 7, lotExpiry 30),
// "tipo" (stock "COM_ESTOQUE", lotExpiry "PROXIMOS", promotion "ATIVAS"), "fornecedorId",
// "marca", "categoriaId", "preEntradaId", "promocaoId", "filialId" (promotion: the store the
// labels are for), and for priceChange "periodo", "dataInicio", "dataFim",
// "somentePendentes", "tipoVariacao".
class EtiquetaSelecaoProdutoService {
 public:
  static EtiquetaSelecaoProdutoService& instance();
  // Over a given database (the process-wide one when null) and clock (the system's when null).
  explicit EtiquetaSelecaoProdutoService(std::shared_ptr<Database> database, const Clock* clock = nullptr);

  // Database errors propagate.
  QList<EtiquetaSelecaoProdutoItem> buscarProdutos(const QVariantMap& filtros, LabelProductSource criterio) const;

 private:
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  const Clock* clock_;
};
