#pragma once

#include <QList>
#include <QString>

class AppOverlayDialog;
class QWidget;

// A fiscal document kept as the authority registered it (an event's or a voiding's proc), as a
// screen offers it to be read and saved.
struct XmlGuardado {
  QString descricao;       // "Cancelamento", "Inutilização nº 10 a 12"...
  QString detalhe;         // protocol and date, as one line
  QString xml;             // the kept text; empty: nothing to offer
  QString nomeArquivo;     // the name the save dialog proposes
  bool registrado = true;  // the authority's registration is attached (else: as it was sent)
};

// The one way every screen shows and saves a kept document.
namespace XmlGuardadoUi {

// Writes the text's UTF-8 bytes where the user chooses and says it was saved only after the
// file read back equals them.
void salvar(QWidget* tela, const QString& xml, const QString& nomeSugerido);
// The XML read-only, with "Salvar XML".
AppOverlayDialog* ver(QWidget* tela, const XmlGuardado& documento);
// A line with the document's description and its "Ver XML" and "Salvar XML" buttons
// (object names "verXmlGuardado" and "salvarXmlGuardado").
QWidget* linha(QWidget* tela, const XmlGuardado& documento);
// A dialog with one such line per document ("listaXmlGuardados").
AppOverlayDialog* listar(QWidget* tela, const QString& titulo, const QList<XmlGuardado>& documentos);

}  // namespace XmlGuardadoUi
