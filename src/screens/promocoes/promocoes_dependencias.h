#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "models/categoria_model.h"
#include "models/filial_model.h"
#include "models/produto_model.h"
#include "models/promocao_model.h"

class QWidget;

// What the promotion screens read and write; absent entries are the process-wide ones
// (holders from the main layout the screen is shown in).
struct PromocoesDependencias {
  std::function<QList<PromocaoModel>(const QString& situacao, const QString& busca)> listarTodas;
  std::function<std::optional<PromocaoModel>(const QString& id)> obterPorId;
  // end, start, edited id, product ids: one row per other promotion and product
  std::function<QList<QVariantMap>(const QDateTime& fim, const QDateTime& inicio, const std::optional<QString>& id,
                                   const QStringList& produtoIds)>
      verificarConflitos;
  std::function<PromocaoModel(const PromocaoModel&, const QStringList& filialIds, const QList<PromocaoItemModel>&,
                              const QString& usuario)>
      salvarPromocao;
  std::function<bool(const QString& id, const QString& usuario)> alterarStatus;
  std::function<bool(const QString& id, const QString& motivo, const QString& usuario)> excluirPromocao;

  std::function<std::optional<ProdutoModel>(const QString& id)> produtoPorId;
  std::function<QList<ProdutoModel>()> produtosCarregados;
  std::function<QList<ProdutoModel>(const QString& texto)> buscarProdutos;
  std::function<QList<ProdutoModel>(const QString& categoriaId)> produtosDaCategoria;
  std::function<QList<CategoriaModel>()> categorias;  // loads them when none are loaded
  std::function<QList<FilialModel>()> lojas;
  std::function<QString()> usuarioNome;  // empty: "Operador"
  std::function<QDateTime()> agora;      // local time

  // The labels screen with these products on its printing tab.
  std::function<void(QWidget* context, const QList<ProdutoModel>&)> abrirEtiquetas;
  std::function<bool()> podeVoltar;
  std::function<void()> onVoltar;

  // Fills what is absent with the process-wide defaults (holders excepted).
  void completar();
  QString usuario() const;
};

// Takes the holders (products, categories, stores, user) of the main layout that shows
// `screen`, and its back navigation, for the entries still absent.
void completarComHoldersDoLayout(PromocoesDependencias& deps, QWidget* screen);
