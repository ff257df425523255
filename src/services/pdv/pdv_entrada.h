#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/etiqueta_balanca_resultado.h"
#include "models/produto_embalagem_model.h"
#include "models/produto_model.h"
#include "services/produtos/produto_busca_inteligente_service.h"

class Database;
class EtiquetaBalancaService;
class OutboxPort;

// Why an item may not enter the cart: the sound to play and the popup to show.
struct RecusaInclusao {
  QString som;
  QString titulo;
  QString texto;
};

// The rules of the counter's item entry that need no screen.
namespace PdvEntrada {

inline constexpr double kQuantidadeMaximaPorItem = 99999;

// The first rule that refuses the item (quantity, limit, inactive, fraction, stock), or none.
std::optional<RecusaInclusao> validarQuantidade(const ProdutoModel& produto, double quantidade,
                                                bool permitirEstoqueNegativo);
// 3, 1,5, 0,125: whole numbers without decimals, others in the shortest form with a comma.
QString formatarQuantidade(double quantidade);
// Weighed at the counter when a quantity of 1 is entered.
bool isProdutoPesavel(const ProdutoModel& produto);
// All-capitals catalogue descriptions in a readable case; mixed case stays as stored.
QString formatarDescricaoProduto(const QString& texto);
// A price label's quantity at the unit price: the printed price over the unit price to the
// nearest ten-thousandth (what a fiscal note's quantity holds), or the next above where that
// is worth less than the printed price; up to R$ 100,00 a unit it is worth the printed price
// to the centavo. The line charges the printed price itself; none when a price is below 1.
std::optional<double> quantidadeEtiquetaPreco(qint64 precoImpressoCentavos, qint64 precoUnitarioCentavos);
// The quantity a valid scale label gives for its product: the weight, or the printed price
// over the product's price (see quantidadeEtiquetaPreco).
double quantidadeDaEtiqueta(const EtiquetaBalancaResultado& etiqueta, const ProdutoModel& produto);
// 7 to 14 digits and nothing else.
bool pareceCodigoDeBarras(const QString& texto);

}  // namespace PdvEntrada

// What a submitted code names, after the scale label, the duplicate-code guard, the look-up
// by code or packaging barcode and the smart search, in that order.
struct ResolucaoCodigoPdv {
  enum class Tipo {
    etiqueta,               // a scale label of a known product: quantidade is the label's
    produto,                // one product by code or packaging barcode: the current quantity applies
    buscaUnica,             // the smart search found exactly one product
    sugestoes,              // several products answer: the cashier chooses
    etiquetaNaoEncontrada,  // a valid label whose item code names no product
    naoEncontrado,
    pesquisaRecusada,  // no product by code, and the user may not search by name: `recusa` says why
  };
  Tipo tipo = Tipo::naoEncontrado;
  std::optional<ProdutoModel> produto;
  std::optional<ProdutoEmbalagemModel> embalagem;
  std::optional<double> quantidade;
  std::optional<qint64> precoEtiqueta;  // a price label: its own line, charging this printed price
  QList<ProdutoBuscaItem> hits;
  QString codigoExibido;  // what the not-found popup shows
  QString recusa;
};

// Resolves one scanned or typed code against the catalogue of the current store.
class PdvLeituraCodigo {
 public:
  // database: none for the process-wide one.
  PdvLeituraCodigo(std::shared_ptr<Database> database, OutboxPort& outbox, EtiquetaBalancaService& etiquetas);
  ~PdvLeituraCodigo();

  // The store's company and id, or "empresa-principal" and "filial-matriz" when unknown.
  ResolucaoCodigoPdv resolver(const QString& termo, const std::optional<QString>& empresaId,
                              const std::optional<QString>& filialId) const;
  // The counter's search by name or part of a code, for the user logged in now: needs
  // PDV_SEARCH_PRODUCT (throws AppException "ACESSO_NEGADO" without it).
  QList<ProdutoBuscaItem> pesquisar(const QString& termo, int limite) const;

 private:
  std::optional<ResolucaoCodigoPdv> porEtiqueta(const QString& termo, const QString& empresaId,
                                                const QString& filialId) const;
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  EtiquetaBalancaService& etiquetas_;
};
