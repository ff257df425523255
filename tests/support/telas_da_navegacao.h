#pragma once
// The screens of the navigation, for the walks that open each of them.

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/module_registry.h"
#include "widgets/list/app_data_table.h"

namespace telas_da_navegacao {

// the ids the menu opens a screen for: leaf groups, items and the children under an item
inline QStringList idsComTela() {
  QStringList ids;
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    if (!g.hasSubItems()) ids << g.id;
    for (const NavSubItem& it : g.subItems) {
      ids << it.id;
      for (const NavSubItem& ch : it.children) ids << ch.id;
    }
  }
  return ids;
}

// every screen the menu leads to, in menu order: an item with children stands for them
inline QStringList folhasDoMenu() {
  QStringList ids;
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    if (!g.hasSubItems()) ids << g.id;
    for (const NavSubItem& it : g.subItems) {
      if (!it.hasChildren()) ids << it.id;
      for (const NavSubItem& ch : it.children) ids << ch.id;
    }
  }
  return ids;
}

// Opens `id` through the menu and waits for the screen to show, its first turns to run and the
// lists that load on a worker to hold their rows; none when the screen never shows.
inline QWidget* abrirTelaDoMenu(MainLayout& layout, const QString& id) {
  layout.navegarPara(id);
  QWidget* tela = nullptr;
  if (!QTest::qWaitFor([&] { return (tela = layout.telaAtual()) && tela->isVisible(); })) return nullptr;
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QTest::qWait(0);
  (void)QTest::qWaitFor(
      [&] {
        for (AppDataTable* t : tela->findChildren<AppDataTable*>())
          if (t->isVisible() && t->isLoading()) return false;
        return true;
      },
      1500);
  return tela;
}

// what a screen left running on the database ends before the next one is built
inline void esperarTrabalhos(int rodadas = 2) {
  for (int i = 0; i < rodadas; ++i) {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace telas_da_navegacao
