#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/usuario_model.h"

class AjusteEstoqueProvider;
class ArmazemProvider;
class EstoqueProvider;
class FilialProvider;
class ProdutoProvider;
class UsuarioProvider;

// The holders the stock screens read; what is not given comes from the main layout's
// registry when the screen is first shown.
struct EstoqueDependencias {
  QPointer<ProdutoProvider> produtos;
  QPointer<EstoqueProvider> estoque;
  QPointer<AjusteEstoqueProvider> ajustes;
  QPointer<ArmazemProvider> armazens;
  QPointer<FilialProvider> filiais;
  QPointer<UsuarioProvider> usuarios;

  // Fills what is missing from the registry of the main layout above `tela`.
  void completar(QWidget* tela);
  std::optional<UsuarioModel> usuarioLogado() const;
  // The current store's id, else "filial-matriz"; its company, else "empresa-principal".
  QString filialId() const;
  QString empresaId() const;
  // The right to an action: the users holder's check, whose refusal is shown as a popup.
  bool verificar(QWidget* tela, const QString& acao, const QString& descricao) const;
};
