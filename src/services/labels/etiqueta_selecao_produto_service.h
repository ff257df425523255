#pragma once

#include <QList>
#include <QVariantMap>

#include <memory>

#include "models/etiqueta_selecao_produto_item.h"

class Clock;
class Database;

// Chooses the products whose labels are to be printed, by one criterion and its filters.
//
// Filter keys: "termoBusca" (every criterion); each criterion's own kind: "tipoPromocao"
// (promotion, "ATIVAS"), "filtroValidade" (lotExpiry: "TODOS", "VENCEM_30_DIAS", "VENCIDOS"),
// "tipoEstoque" (stock, "COM_ESTOQUE"), "periodoNovos" (newProducts: "HOJE", "7_DIAS",
// "30_DIAS"); when a criterion's own key is absent, the shared "tipo" (lotExpiry
// "PROXIMOS") and "dias" (newProducts 7, lotExpiry 30) are read as before; "fornecedorId",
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
