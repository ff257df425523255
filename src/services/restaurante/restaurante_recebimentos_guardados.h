#pragma once

#include <QList>
#include <QString>

#include "services/restaurante/restaurante_atendimento.h"

// Card and PIX lines approved at the machine for an account whose closing was left: kept
// for the next receive of that same table or comanda, so the charge is neither lost nor made
// twice. The approvals themselves stay as rows of the payment hub.
namespace RestauranteRecebimentosGuardados {

// "mesa:<id>" or "comanda:<id>".
QString chaveConta(const QString& tipo, const QString& id);
void guardar(const QString& chave, const QList<RestauranteAtendimento::Parcela>& parcelas);
// The lines kept for the account, taken out: a second receive does not find them again.
QList<RestauranteAtendimento::Parcela> retomar(const QString& chave);
bool temGuardados(const QString& chave);

}  // namespace RestauranteRecebimentosGuardados
