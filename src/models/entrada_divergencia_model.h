#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "models/nfe_xml_model.h"
#include "models/produto_model.h"

enum class TipoDivergenciaEntrada {
  precoMaior,
  precoMenor,
  quantidadeMaior,
  quantidadeMenor,
  itemNaoPedido,
  itemNaoFaturado,
  divergenciaFisicaSobra,
  divergenciaFisicaFalta,
  despesaNaoPrevista,
};

// One note item being counted, in the note's unit.
struct ItemConferenciaEntrada {
  NfeItemXmlModel itemNfe;
  std::optional<ProdutoModel> produto;
  double quantidadeConferida = 0;
  qint64 valorUnitarioCentavos = 0;
  std::optional<QString> lote;
  std::optional<QDateTime> dataValidade;
  double quantidadeAvaria = 0;

  bool temDivergenciaFisica() const;
};

// A divergence found while counting; in memory only.
struct EntradaDivergenciaModel {
  QString id;
  TipoDivergenciaEntrada tipo = TipoDivergenciaEntrada::divergenciaFisicaFalta;
  std::optional<QString> produtoId;
  QString descricao;
  double quantidadeEsperada = 0;
  double quantidadeApurada = 0;
  qint64 impactoFinanceiroCentavos = 0;  // positive for a surplus, negative for a shortage

  // The ordered figures of kinds 0 to 5 are not carried by any record: they read as zero.
  QString descricaoDetalhada() const;
};
