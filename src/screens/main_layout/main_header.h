#pragma once

#include "providers/main_layout_holder_roles.h"

#include <QWidget>

class MainLayout;
class QHBoxLayout;

// The 52-px bar over the content: company and store (with their switches), the PDV
// button, the module search, notifications, help, settings, version and user menu.
class MainHeader : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MainHeader)

 public:
  MainHeader(MainLayout* layout, QWidget* parent = nullptr);

  void rebuild(bool desktop);
  // The bell's badge ("" at 0, "99+" above 99) and tooltip.
  static QString badgeTexto(int naoLidas);
  static QString bellTooltip(int naoLidas);
  // Chosen store: refusal rule, then the stores holder; answered with a toast.
  void trocarLoja(const LojaDoUsuario& loja);
  void trocarEmpresa();
  QString nomeExibicao() const;

 private:
  void sincronizarNotificacoes();
  bool vendaEmAndamento() const;
  bool caixaAberto() const;

  MainLayout* layout_;
  QHBoxLayout* row_ = nullptr;
  QWidget* inner_ = nullptr;
};
