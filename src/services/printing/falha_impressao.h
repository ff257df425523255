#pragma once

#include <QByteArray>
#include <QString>

// A print that did not reach the printer, as the operator is told it: what was not printed
// and why, what to do, and the document as a PDF to open with the desktop's viewer or save.
struct FalhaImpressao {
  QString oQue;     // "O cupom da venda 12 não foi impresso", "As etiquetas não foram impressas"
  QString motivo;   // the printer's or the spooler's own words
  QByteArray pdf;   // the document rendered; empty: none could be made
  QString nomePdf;  // suggested file name, "cupom_venda_12.pdf"
  // A receipt's markup, which the notice makes into the PDF on the UI thread: fonts used on
  // a print worker stay in that thread's caches until it ends, after the program's teardown.
  QString cupom;
  // A print of the sale just finished: told without stopping the counter, whose next scan must
  // land in its code field and not in a notice.
  bool daVenda = false;

  // "<oQue>: <motivo>"
  QString mensagem() const;
  // What the operator can do, the PDF named only when there is one.
  QString oQueFazer() const;
  // The whole text of a notice that offers no button: what failed, and that the sale's copy is
  // printed again, or saved as a PDF, from the sale in the history.
  QString mensagemDaVenda() const;
};
