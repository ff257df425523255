#pragma once

#include <QString>

#include <optional>

#include "models/produto_model.h"

// What one scale label said, or why it could not be read.
struct EtiquetaBalancaResultado {
  bool valido = false;
  std::optional<QString> mensagem;
  QString codigoLido;
  QString codigoProduto;          // as printed, leading zeros kept
  QString codigoProdutoSemZeros;  // "0" when it was all zeros
  double valor = 0;
  std::optional<double> peso;
  std::optional<double> preco;
  std::optional<int> digitoVerificador;
  bool digitoVerificadorValido = false;
  QString tipoConteudo = QStringLiteral("PRECO");
  int casasDecimais = 2;
  int tamanhoCodigo = 6;
  bool isLegado = false;
  std::optional<ProdutoModel> produto;  // only the label test fills it

  static EtiquetaBalancaResultado invalida(const QString& codigo, const QString& mensagem,
                                           const QString& codigoProduto = {}) {
    EtiquetaBalancaResultado r;
    r.codigoLido = codigo;
    r.mensagem = mensagem;
    r.codigoProduto = codigoProduto;
    return r;
  }
  EtiquetaBalancaResultado copyWithProduto(const std::optional<ProdutoModel>& p) const {
    EtiquetaBalancaResultado r = *this;
    r.produto = p;
    return r;
  }
};
