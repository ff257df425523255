/*
 * Builds shortcut descriptions for the running executable and hands them to AtalhosDesktop::criar.
 * The point-of-sale variant goes through runInBackground and reports by callback, while the
 * plain-program variant works on the calling thread and lets exceptions reach its caller. Both
 * take their icon from the same lookup.
 */
#include "services/installer/windows_shortcut_service.h"

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "platform/atalhos_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString icone() {
  const QString c =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/images/sistema/logo_icon.png"));
  // A missing icon file gives an empty path instead of one that leads nowhere, so the shortcut is
  // still requested.
  return QFileInfo::exists(c) ? c : QString();
}

}  // namespace

void WindowsShortcutService::criarAtalhoPdvDesktop(QObject* contexto, std::function<void(bool)> done) {
  runInBackground<QStringList>(
      contexto,
      [] {
        AtalhosDesktop::Atalho a;
        a.nomeArquivo = QStringLiteral("balcora-caixa-pdv");
        a.nome = QStringLiteral("Balcora - Caixa PDV");
        a.executavel = QCoreApplication::applicationFilePath();
        a.argumentos = {QStringLiteral("--pdv")};
        a.pastaTrabalho = QCoreApplication::applicationDirPath();
        a.descricao = QStringLiteral("Acesso Direto à Frente de Caixa / PDV - Balcora");
        a.icone = icone();
        return AtalhosDesktop::criar(a);
      },
      [done = std::move(done)](QStringList escritos, std::exception_ptr e) {
        // An exception from the task arrives here as e; success means that none came, and the
        // written paths go only to the log.
        if (e) {
          Log::error(QStringLiteral("[WindowsShortcutService] Erro ao criar atalho PDV: ") + describeException(e));
          if (done) done(false);
          return;
        }
        Log::info(QStringLiteral("[WindowsShortcutService] Criar atalho PDV: ") + escritos.join(QStringLiteral(", ")));
        if (done) done(true);
      });
}

QStringList WindowsShortcutService::criarAtalhosPrograma(const QString& pastaTrabalho) {
  AtalhosDesktop::Atalho a;
  a.nomeArquivo = QStringLiteral("balcora");
  a.nome = QStringLiteral("Balcora");
  a.executavel = QCoreApplication::applicationFilePath();
  a.pastaTrabalho = pastaTrabalho;
  a.icone = icone();
  return AtalhosDesktop::criar(a);
}
