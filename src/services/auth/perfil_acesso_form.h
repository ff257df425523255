#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/cargo_model.h"
#include "models/permissao_model.h"

// What the access-profile form shows and stores, apart from its widgets.
namespace PerfilAcessoForm {

// The six limit fields as texts, in the order of the form, written the Brazilian way.
struct Limites {
  QString descontoItem = QStringLiteral("5,00");
  QString descontoVenda = QStringLiteral("5,00");
  QString tetoSangria = QStringLiteral("500,00");
  QString tetoSuprimento = QStringLiteral("1.000,00");
  QString tetoEstorno = QStringLiteral("500,00");
  QString prazoFiado = QStringLiteral("30");
};

// A new profile's defaults, or the texts of a stored profile's parameters.
Limites limitesDoPerfil(const std::optional<CargoModel>& perfil);
// The eight parameters stored with a profile. A blank field takes its default; one that is not
// a number as Brazilians write it ("1.500,00", "5,5") is refused with an AppException naming it.
QVariantMap parametrosDosLimites(const Limites& limites);

struct Grupo {
  QString modulo;
  QList<PermissaoModel> entradas;
};
// The catalogue grouped by module in catalogue order, narrowed by a plain substring of
// name, code, description or module (lower case, no accent folding).
QList<Grupo> agruparPorModulo(const QList<PermissaoModel>& catalogo, const QString& busca);

}  // namespace PerfilAcessoForm
