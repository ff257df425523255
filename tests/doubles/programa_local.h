#pragma once

// What the stand-ins run by hand as programs of their own share: one line a report on standard
// output, and the test CA and a company's A1 certificate written to the folder they are given.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

#include "doubles/test_certificates.h"

namespace ProgramaLocal {

inline void linha(const QString& texto) {
  std::printf("%s\n", texto.toUtf8().constData());
  std::fflush(stdout);
}

inline bool gravar(const QString& caminho, const QByteArray& dados) {
  QFile f(caminho);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dados) == dados.size();
}

struct Certificados {
  QString ca;
  QString pfx;
};

// `--pasta <dir> --cnpj <14 characters>`: writes ca.pem and empresa-<cnpj>.pfx there. Returns 0,
// or the exit code after saying why on standard error (2 for the usage, 1 for the folder).
inline int prepararCertificados(int argc, char** argv, const char* programa, Certificados& saida) {
  QString pasta;
  QString cnpj;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pasta") == 0) pasta = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--cnpj") == 0) cnpj = QString::fromLocal8Bit(argv[i + 1]);
  }
  if (pasta.isEmpty() || cnpj.size() != 14) {
    std::fprintf(stderr, "uso: %s --pasta <pasta> --cnpj <14 caracteres>\n", programa);
    return 2;
  }
  QDir().mkpath(pasta);
  saida.ca = QDir(pasta).filePath(QStringLiteral("ca.pem"));
  saida.pfx = QDir(pasta).filePath(QStringLiteral("empresa-%1.pfx").arg(cnpj));
  if (!gravar(saida.ca, TestCertificates::instance().caPem) ||
      !gravar(saida.pfx, TestCertificates::clientPkcs12Para(QStringLiteral("EMPRESA TESTE LTDA:") + cnpj))) {
    std::fprintf(stderr, "não foi possível gravar em %s\n", pasta.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}

}  // namespace ProgramaLocal
