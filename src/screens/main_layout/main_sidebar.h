#pragma once

#include <QWidget>

class MainLayout;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
struct NavGroup;
struct NavSubItem;

// The left navigation column: the registry's sections, groups, items and children, with
// the current module marked and the entries the user may not open locked. It keeps no
// state: everything it remembers lives in the main layout.
class MainSidebar : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MainSidebar)

 public:
  MainSidebar(MainLayout* layout, bool inDrawer, QWidget* parent = nullptr);

  void rebuild();
  bool collapsed() const;

  // Refusal texts of the sidebar (module form for groups and items, short form for children).
  static QString mensagemNegado(const QString& nome, const QString& titulo, bool curta);

 private:
  QWidget* grupo(const NavGroup& g, bool recolhida);
  void negar(const QString& titulo, bool curta);

  MainLayout* layout_;
  bool inDrawer_;
  QScrollArea* scroll_ = nullptr;
  QWidget* brand_ = nullptr;
  QWidget* footer_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QVariantAnimation* anim_ = nullptr;
  int larguraAtual_ = 0;
};
