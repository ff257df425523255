#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One product read from an import file or pasted text, with what the check against the
// catalogue found. Money in centavos.
struct ProdutoImportadoItem {
  int linha = 0;  // line of the text (blank lines and the header count), or position in the JSON list
  QString descricao;
  std::optional<QString> codigoBarras;
  std::optional<QString> codigoInterno;
  qint64 precoVendaCentavos = 0;
  qint64 precoCustoCentavos = 0;
  double estoque = 0;
  double estoqueMinimo = 0;
  QString unidade = QStringLiteral("UN");
  std::optional<QString> categoria;
  std::optional<QString> ncm;
  std::optional<QString> cest;
  std::optional<qint64> precoAtacadoCentavos;  // only above 0
  std::optional<double> quantidadeAtacado;     // only above 0

  bool valido = true;
  std::optional<QString> erro;
  bool duplicado = false;  // its code is in the catalogue or repeats an earlier record
  std::optional<QString> produtoExistenteId;
  std::optional<QString> aviso;  // why it is a duplicate
};

// What one import wrote.
struct ResultadoImportacaoProdutos {
  int inseridos = 0;
  int atualizados = 0;
  int ignorados = 0;  // matched a product while updating was off
  int comErro = 0;
  QStringList mensagensErro;  // one per record counted in comErro, in record order
};
