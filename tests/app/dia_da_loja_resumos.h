#pragma once

// The summaries of the shop day read back against the file: each figure a screen or a report
// shows is compared with the same figure summed here from the rows the day wrote.

#include <QString>

class DashboardScreen;
class MainLayout;
class PdvResumoCaixaDialog;
class VendasHistoricoScreen;

namespace DiaDaLojaResumos {

// F11: the payment groups and the "Total Vendido" card of the open session against its
// finished sales' payments (money owed on account is never card money).
void conferirResumoDoCaixa(PdvResumoCaixaDialog* resumo, const QString& caixaId);
// The cash book after the day: each sale, supply, withdrawal and refund of the session booked once.
void conferirLivroCaixaDoDia(const QString& caixaId);
// The sales history's cards: the cancelled sales and the returns the file holds, a discarded
// draft not among them.
void conferirContadoresDoHistorico(VendasHistoricoScreen* vendas);
// The dashboard's stock card, before and after a refresh: the stock each product holds now at
// its cost; and its revenue and gross profit lines, the day's net ones.
void conferirPainel(DashboardScreen* painel);
// After the closing: the closed session's totals, today's cash-flow opening, the income
// statement's cost and gross profit, the sales by product (screen rows and PDF text) and the
// ABC curve, each against the lines' stored costs.
void conferirFechamentoERelatorios(const QString& caixaId);

// After a partial return: the income statement's gross profit, worked out here from the
// sales, the returns and the lines' stored costs, is the dashboard's, the sales by product's
// (its header and its lines) and the ABC curve's.
void conferirLucroDoDia();
// The same profit on the screens: the ABC curve's "Lucro Total" and the income statement's
// gross profit card, each screen opened as its menu entry opens it.
void conferirLucroNasTelas(MainLayout* layout);
// The cash flow of this month and the next: the next one opens where this one closes, by the
// service and on the cash-flow screen ("Mês Seguinte" picked in its drop-down).
void conferirFluxoDeDoisMeses(MainLayout* layout);

}  // namespace DiaDaLojaResumos
