#pragma once

#include <QString>

#include <functional>

#include "models/devolucao_venda_model.h"
#include "models/venda_model.h"

class QWidget;

// The return actions of a sale's detail page and the return receipt, kept apart from the
// page so the page only calls them.
namespace DevolucaoVendaAcoes {

// "Estornar / Devolução": an administrator or a user allowed "devolucao_venda" or
// "cancelar_venda" goes straight in; anyone else needs a supervisor's authorisation. Then
// the return dialog; after a recorded return `concluido` runs (while the page lives).
void iniciarDevolucao(QWidget* pagina, const VendaModel& venda, std::function<void()> concluido);

// "Ver Estornos": one return opens its details at once; several, a chooser.
void verEstornos(QWidget* pagina, const VendaModel& venda);

// The return receipt, through the print and export dialog.
void imprimirComprovante(QWidget* contexto, const DevolucaoVendaModel& devolucao, const QString& cliente = {},
                         const QString& operador = {});

// Text of the chooser rows: "Estorno Total — R$ 10,00" and "dd/MM/yyyy HH:mm • Ana".
QString tituloEstorno(const DevolucaoVendaModel& d);
QString detalheEstorno(const DevolucaoVendaModel& d);

}  // namespace DevolucaoVendaAcoes
