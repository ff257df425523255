#pragma once

#include <QFile>
#include <QTest>
#include <QWidget>

#include "support/seletor_arquivos_teste.h"
#include "widgets/button/app_button.h"

// Saves the first kept document offered under `raiz` through its "Salvar XML" button, the file
// dialog answered by `seletor` with `caminho`, and returns the file's bytes (empty: nothing saved).
inline QByteArray salvarXmlGuardado(QWidget* raiz, SeletorArquivosTeste& seletor, const QString& caminho) {
  auto* salvar = raiz ? raiz->findChild<AppButton*>(QStringLiteral("salvarXmlGuardado")) : nullptr;
  if (!salvar) return {};
  seletor.resposta = caminho;
  QTest::qWait(AppButton::kGuardMs + 30);
  salvar->click();
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}
