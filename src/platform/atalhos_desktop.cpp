/*
 * Builds the text of a desktop entry and writes it to the applications menu folder and the
 * desktop. criar runs the whole path: conteudo makes the bytes once, then gravar stores the same
 * bytes in each folder. Text is escaped in two layers, first per argument for the Exec key, then
 * per value for the file format.
 */
#include "platform/atalhos_desktop.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace AtalhosDesktop {
namespace {

// One argument of the Exec key: quoted when it holds a reserved character, with the
// characters that stay special inside quotes escaped.
QString argumentoExec(const QString& a) {
  static const QString reservados = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // An empty argument must be quoted, or it would vanish between the spaces of the command line.
  bool aspas = a.isEmpty();
  for (const QChar c : a) aspas = aspas || reservados.contains(c);
  QString r;
  for (const QChar c : a) {
    if (c == u'%') {
      // A lone percent sign starts a field code in Exec, so it is doubled: 50% becomes 50%%.
      r += QStringLiteral("%%");
      continue;
    }
    if (aspas && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) r += u'\\';
    r += c;
  }
  return aspas ? u'"' + r + u'"' : r;
}

// A string value: backslashes and line breaks written as escapes.
QString valor(QString v) {
  // Backslashes go first; done later, this would double the ones that the replacements below put
  // in.
  v.replace(u'\\', QStringLiteral("\\\\"));
  v.replace(u'\n', QStringLiteral("\\n"));
  v.replace(u'\t', QStringLiteral("\\t"));
  v.replace(u'\r', QStringLiteral("\\r"));
  return v;
}

void gravar(const QString& caminho, const QByteArray& dados, bool executavel) {
  QSaveFile f(caminho);
  // QSaveFile puts the new content in place only at commit, so a failed write leaves an existing
  // shortcut as it was.
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    throw std::runtime_error(
        QStringLiteral("Não foi possível gravar o atalho %1: %2").arg(caminho, f.errorString()).toStdString());
  // Gives mode 0644, or 0755 with the execute bits added.
  QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  // desktops start an entry on the desktop only when it may be run
  if (executavel) p |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  QFile::setPermissions(caminho, p);
}

}  // namespace

QString pastaAplicacoes() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::home().filePath(QStringLiteral(".local/share"));
  return QDir(base).filePath(QStringLiteral("applications"));
}

QString pastaDesktop() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

QByteArray conteudo(const Atalho& a) {
  QStringList exec{argumentoExec(a.executavel)};
  for (const QString& arg : a.argumentos) exec.append(argumentoExec(arg));
  QString t = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
  t += QStringLiteral("Name=") + valor(a.nome) + u'\n';
  if (!a.descricao.isEmpty()) t += QStringLiteral("Comment=") + valor(a.descricao) + u'\n';
  // Both layers meet here: the argument a$b becomes "a\$b" from argumentoExec and is stored as
  // "a\\$b".
  t += QStringLiteral("Exec=") + valor(exec.join(u' ')) + u'\n';
  if (!a.pastaTrabalho.isEmpty()) t += QStringLiteral("Path=") + valor(a.pastaTrabalho) + u'\n';
  if (!a.icone.isEmpty()) t += QStringLiteral("Icon=") + valor(a.icone) + u'\n';
  t += QStringLiteral("Terminal=false\nCategories=Office;Finance;\n");
  return t.toUtf8();
}

QStringList criar(const Atalho& a) {
  const QByteArray dados = conteudo(a);
  QStringList escritos;
  // The menu comes first, so if the desktop fails the exception leaves the menu entry already
  // written.
  for (const auto& [pasta, executavel] : {std::pair{pastaAplicacoes(), false}, std::pair{pastaDesktop(), true}}) {
    if (pasta.isEmpty() || !QDir().mkpath(pasta))
      throw std::runtime_error(QStringLiteral("Pasta de atalhos indisponível: %1").arg(pasta).toStdString());
    const QString caminho = QDir(pasta).filePath(a.nomeArquivo + QStringLiteral(".desktop"));
    gravar(caminho, dados, executavel);
    escritos.append(caminho);
  }
  return escritos;
}

}  // namespace AtalhosDesktop
