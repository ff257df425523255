#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/catalogo_item_model.h"
#include "models/produto_embalagem_model.h"
#include "models/produto_model.h"

// What the product form holds while it is edited: texts as typed, the chosen catalogue
// entries, and the flags of the sections. Turned into the product record on save.
struct ProdutoFormEstado {
  QString codigoInterno;
  QString codigoProposto;  // the next code the form offered a new product, empty otherwise
  QString codigoBarras;
  QString codigoBarrasInterno;  // shown only; the product row has no column for it
  QString codigoBalanca;
  QString descricao;
  QString precoCusto;
  QString precoVenda;
  QString precoAtacado;
  QString quantidadeAtacado;
  QString precoPromocional;  // not on screen: kept as loaded
  std::optional<QDateTime> promocaoInicio;
  std::optional<QDateTime> promocaoFim;
  QString estoqueAtual;  // display copy, never written back
  QString estoqueMinimo;
  QString lote;
  std::optional<QDateTime> dataValidade;
  QString marca;  // shown only
  std::optional<QString> categoriaId;
  std::optional<QString> fornecedorId;
  QString unidade = QStringLiteral("UN - Unidade");
  std::optional<CatalogoItemModel> unidadeItem;
  QString tipoPesagem = QStringLiteral("NORMAL");
  bool ativo = true;
  bool temGrade = false;
  QList<ProdutoEmbalagemModel> embalagens;
  std::optional<QString> fotoPath;
  std::optional<CatalogoItemModel> ncmItem, cestItem, origemItem, cfopItem, icmsItem, pisItem, cofinsItem;
  QString ncm, cest, origem, cfop, csosnCst, cstPis, cstCofins, cstIpi;
  QString aliquotaIcms, aliquotaPis, aliquotaCofins;
  QString gtinTributavel;
  QString unidadeTributavel;
  bool usarRegraEspecifica = false;
  std::optional<QString> perfilIbscbsId;
};

// The rules of the product form that do not depend on widgets.
namespace ProdutoFormulario {

// "UN - Unidade", "KG - Quilograma", ... in the order the form offers them.
const QStringList& opcoesUnidade();
// The option of a stored unit ("kg" -> "KG - Quilograma"); a unit outside the list keeps
// its own text ("LT - LT") so that saving stores it unchanged.
QString opcaoDaUnidade(const QString& armazenada);
// The first word of a unit text in upper case; "UN" for an empty text.
QString siglaDaUnidade(const QString& texto);
// KG, G, LT or L: units a product may be weighed in at the counter.
bool unidadeDePeso(const QString& sigla);
// A taxable GTIN: empty (or no digits, "SEM GTIN") passes; else 8, 12, 13 or 14 digits,
// not all zeros, with a right GS1 check digit.
bool validarGtin(const QString& texto);
// The warning for a typed barcode that reads as an EAN-8, GTIN-12, EAN-13 or GTIN-14 (only
// digits, that many) whose GS1 check digit is wrong; empty otherwise. Only a warning: a
// store's own internal codes are no EANs and are saved as typed.
QString avisoDigitoGtin(const QString& codigo);
// A rate as the form shows it: "18", "7,6"; empty for 0 or less.
QString textoAliquota(double valor);

// A new product: weighing "NORMAL", stock and minimum "0".
ProdutoFormEstado estadoNovo();
// A new product seeded from another screen's record (an invoice item): only the values
// that a new product may take from it.
void aplicarPreenchido(ProdutoFormEstado& estado, const ProdutoModel& preenchido);
// The form of an existing product.
ProdutoFormEstado estadoDoProduto(const ProdutoModel& produto);

// The record the save writes. `editado` is the product given to the form (none for a new
// one); `id` is the id settled before the photo step. The stock of an edited product is
// the stored one: the form's copy may be stale.
ProdutoModel montarProduto(const ProdutoFormEstado& estado, const std::optional<ProdutoModel>& editado,
                           const QString& id);

// The packaging types of the grid ("CX", "CX - Caixa", "Caixa"), in the order offered.
struct TipoEmbalagemOpcao {
  QString codigo;
  QString rotulo;
  QString descricaoPadrao;
};
const QList<TipoEmbalagemOpcao>& tiposEmbalagem();
// The description after a type choice: a default one (or an empty text) follows the type,
// anything else the user wrote stays.
QString descricaoAposTipo(const QString& descricaoAtual, const QString& novoTipo);

struct RecusaEmbalagem {
  QString titulo;
  QString mensagem;
};
// Why a packaging may not be kept in the grid: description, barcode, quantity, the
// product's own barcode, another packaging of the list (the edited position excepted).
std::optional<RecusaEmbalagem> recusaEmbalagem(const QString& descricao, const QString& codigoBarras, double quantidade,
                                               const QString& codigoPrincipal,
                                               const QList<ProdutoEmbalagemModel>& lista,
                                               std::optional<int> indiceEditado);

}  // namespace ProdutoFormulario
