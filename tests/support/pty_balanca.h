#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// A pseudo-terminal pair made by socat: the test's side is `porta`; the other end runs
// the shell script `roteiro` (or nothing: a scale that never answers). The script may
// leave files in `pasta`.
class PtyBalanca {
 public:
  explicit PtyBalanca(const QByteArray& roteiro = {}) {
    porta = dir_.filePath(QStringLiteral("balanca"));
    pasta = dir_.path();
    const QString lado = QStringLiteral("pty,raw,echo=0,link=") + porta;
    QString outro = QStringLiteral("pty,raw,echo=0,link=") + dir_.filePath("outra");
    if (!roteiro.isEmpty()) {
      QFile script(dir_.filePath(QStringLiteral("balanca.sh")));
      script.open(QIODevice::WriteOnly);
      script.write("#!/bin/sh\ncd '" + pasta.toUtf8() + "'\n" + roteiro);
      script.close();
      script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      outro = QStringLiteral("EXEC:") + script.fileName();
    }
    socat_.start(QStringLiteral("socat"), {lado, outro});
    for (int i = 0; i < 100 && !QFileInfo::exists(porta); ++i) QThread::msleep(20);
  }
  ~PtyBalanca() {
    socat_.terminate();
    socat_.waitForFinished(2000);
  }
  QByteArray arquivo(const QString& nome) const {
    QFile f(dir_.filePath(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString porta;
  QString pasta;

 private:
  QTemporaryDir dir_;
  QProcess socat_;
};
