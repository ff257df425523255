#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/balanca_catalogo_models.h"

class AppDialog;
class BalancaCatalogoRepository;
class QWidget;

// The create and edit dialogs of the scale catalogue. Each writes the whole row on
// "Salvar" and then calls `salvo` (the dialog is closed by then); "Cancelar" writes nothing.
namespace CatalogoBalancasForms {

using Salvo = std::function<void()>;

AppDialog* fabricante(QWidget* context, std::shared_ptr<BalancaCatalogoRepository> repo,
                      const std::optional<BalancaFabricanteModel>& existente, Salvo salvo);
// None, with an error toast, when there is no manufacturer to choose.
AppDialog* modelo(QWidget* context, std::shared_ptr<BalancaCatalogoRepository> repo,
                  const QList<BalancaFabricanteModel>& fabricantes, const std::optional<BalancaModeloModel>& existente,
                  Salvo salvo);
// None, with an error toast, when there is no model to choose.
AppDialog* perfil(QWidget* context, std::shared_ptr<BalancaCatalogoRepository> repo,
                  const QList<BalancaModeloModel>& modelos, const QList<BalancaFabricanteModel>& fabricantes,
                  const std::optional<BalancaPerfilModel>& existente, const std::optional<QString>& modeloPredefinidoId,
                  Salvo salvo);

// "Balança Ágil 2" -> "balanagil2": ASCII letters and digits only.
QString slug(const QString& nome);
// "fab-"/"mod-" + slug + "-" + (ms % 10000); profiles "prf-" + ms.
QString novoId(const QString& prefixo, const QString& nome, qint64 agoraMs);
// The maker's name, a space and the model's name (an unknown maker leaves the space first).
QString rotuloModelo(const BalancaModeloModel& m, const QList<BalancaFabricanteModel>& fabricantes);

}  // namespace CatalogoBalancasForms
