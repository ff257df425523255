#pragma once
// The screens of the navigation, for the walks that open each of them.

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QThreadPool>

#include "screens/main_layout/module_registry.h"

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

// what a screen left running on the database ends before the next one is built
inline void esperarTrabalhos(int rodadas = 2) {
  for (int i = 0; i < rodadas; ++i) {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace telas_da_navegacao
