#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A product sold by a supplier under its own code (`produto_fornecedor`).
struct ProdutoFornecedorModel {
  QString id;  // an empty one gets a new id
  QString produtoId;
  QString fornecedorId;
  std::optional<QString> codigoNoFornecedor;
  qint64 precoCustoCentavos = 0;
  int prazoEntregaDias = 3;
  double multiploEmbalagem = 1.0;
  double quantidadeMinimaCompra = 1.0;
  bool preferencial = false;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  // The stored last-change stamp as it was read, never stored: a save is made over it.
  QString atualizadoEmLido;
  // filled by the joined reads only
  std::optional<QString> produtoDescricao;
  std::optional<QString> produtoCodigo;
  std::optional<QString> fornecedorNome;

  ProdutoFornecedorModel();
  static ProdutoFornecedorModel fromMap(const QVariantMap& row);
  // The eleven columns; neither the removal time nor the display fields.
  QVariantMap toMap() const;
};
