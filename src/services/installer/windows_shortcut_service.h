#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The program's shortcuts on the desktop and in the applications menu: the plain program
// (written by the installer) and the point of sale ("--pdv"), each in both places.
class WindowsShortcutService {
 public:
  // The point-of-sale shortcuts; `done` gets whether both were written.
  static void criarAtalhoPdvDesktop(QObject* contexto, std::function<void(bool)> done);
  // The plain program's shortcuts, working in `pastaTrabalho`; throws when they cannot be written.
  static QStringList criarAtalhosPrograma(const QString& pastaTrabalho);
};
