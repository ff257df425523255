#pragma once

#include <QString>

// The one place where what a network or XML library reports becomes the Portuguese text a
// screen shows: the libraries' own texts are English and name their internals.
namespace TextosFalha {

// Who was asked, in the two forms the texts need: `servidor` after "do"/"ao" ("servidor da
// SEFAZ"), `com` after "com" ("a SEFAZ").
struct Alvo {
  QString servidor;
  QString com;
};

// A transfer (libcurl's code) that did not complete.
QString conexao(int codigoCurl, const Alvo& alvo, int timeoutSegundos = 0);
// The service was not reached at all: its silence says nothing about what was asked.
bool semResposta(int codigoCurl);
// A document the XML parser (libxml2's code) refused; the position when known.
QString xml(int codigoLibxml, int linha = 0, int coluna = 0);

}  // namespace TextosFalha
