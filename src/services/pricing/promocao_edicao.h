#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "models/produto_model.h"
#include "models/promocao_model.h"

// The arithmetic behind the promotion screens and the label import, kept out of the widgets.
namespace PromocaoEdicao {

// `base` less `percentual` %, rounded to whole centavos with halves away from zero.
qint64 precoComDesconto(qint64 base, double percentual);

// A new fixed-price item for a product: 10 % off its sale price, minimum quantity 1.
PromocaoItemModel itemParaProduto(const ProdutoModel& produto, const QString& promocaoId);
// The item of a category import: a fixed price of the sale price less `desconto` %, with
// the percentage kept beside it.
PromocaoItemModel itemDeCategoria(const ProdutoModel& produto, double desconto, const QString& promocaoId);
// A week-long active promotion prefilled for one product, starting at `agora`.
PromocaoModel promocaoParaProduto(const ProdutoModel& produto, const QDateTime& agora);

bool contemProduto(const QList<PromocaoItemModel>& itens, const QString& produtoId);
// The base price minus the final price of each live item (0 when none), averaged over the
// live items and rounded to whole centavos.
qint64 economiaMedia(const QList<PromocaoItemModel>& itens);

// "Alta" from 100, "Normal" from 50, else "Baixa".
QString rotuloPrioridade(int prioridade);

struct Totais {
  int total = 0;
  int ativas = 0;
  int programadas = 0;
  int finalizadas = 0;
  int canceladas = 0;
  int percentualAtivas = 0;
};
Totais totais(const QList<PromocaoModel>& todas, const QDateTime& agora);

// The period of the form: the start day at the start time (seconds 0), the end day at the
// end time (seconds 59).
QDateTime inicioCompleto(const QDate& dia, const QTime& hora);
QDateTime fimCompleto(const QDate& dia, const QTime& hora);

// A label's promotional price for an item whose product sells at `normal`: the fixed price
// when above 0, else the sale price less the percentage (the price rounded), else `normal`.
qint64 precoPromocionalEtiqueta(const PromocaoItemModel& item, qint64 normal);

// A typed number with commas read as points; nothing when it does not read.
std::optional<double> lerNumero(const QString& texto);

}  // namespace PromocaoEdicao
