#pragma once

#include <memory>

class Database;

// How complete the data is for a true income statement.
struct DiagnosticoFinanceiroResultado {
  int totalProdutosAtivos = 0;
  int produtosSemCusto = 0;
  int itensVendidosSemCusto = 0;
  int contasPagarSemCategoria = 0;
  bool temContaReceita = false;
  bool temContaCusto = false;
  bool temContaDespesa = false;
};

// Counts the gaps in cost prices and chart categories that weaken the income statement.
// Never writes.
class DiagnosticoFinanceiroService {
 public:
  // An empty database means the process-wide one.
  explicit DiagnosticoFinanceiroService(std::shared_ptr<Database> database = {});
  static DiagnosticoFinanceiroService& instance();

  // A failing query fails the whole diagnosis.
  DiagnosticoFinanceiroResultado executarDiagnostico() const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
