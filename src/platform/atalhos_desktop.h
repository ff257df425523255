#pragma once

#include <QString>
#include <QStringList>

// Program shortcuts on this computer: desktop entries (freedesktop.org) in the user's
// applications menu folder and on the user's desktop. A shortcut of the same file name is
// replaced.
namespace AtalhosDesktop {

struct Atalho {
  QString nomeArquivo;  // without the extension
  QString nome;         // what the menu and the desktop show
  QString executavel;   // full path
  QStringList argumentos;
  QString pastaTrabalho;
  QString descricao;  // tooltip, may be empty
  QString icone;      // full path of an image, may be empty
};

// $XDG_DATA_HOME/applications (~/.local/share/applications by default).
QString pastaAplicacoes();
// The user's desktop folder.
QString pastaDesktop();

// The entry's text.
QByteArray conteudo(const Atalho& atalho);

// Writes the entry into both folders; the paths written, or throws std::runtime_error.
QStringList criar(const Atalho& atalho);

}  // namespace AtalhosDesktop
