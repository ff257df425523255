/*
 * Shows kept fiscal XML and saves it to disk. A caller can open one document with ver, put a linha
 * in its own layout, or open listar, which stacks one linha per document that has text; the save
 * buttons of all three end in salvar. Button callbacks hold a copy of the document and a QPointer
 * to the screen, so they need neither the caller's list nor a living screen.
 */
#include "screens/fiscal/xml_guardado.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "widgets/button/app_button.h"

namespace {

QLabel* rotuloXml(const QString& texto, const QString& estilo) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

// Deletes itself on close, so the pointer that ver and listar return dangles from then on; a
// caller that keeps it should hold it in a QPointer, as the close buttons here do.
AppOverlayDialog* dialogoXml(QWidget* tela, const QString& nome) {
  auto* dialogo = new AppOverlayDialog(tela, 0.45, true);
  dialogo->setObjectName(nome);
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->setCardMaxWidth(820);
  dialogo->card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  return dialogo;
}

}  // namespace

namespace XmlGuardadoUi {

void salvar(QWidget* tela, const QString& xml, const QString& nomeSugerido) {
  if (xml.isEmpty()) {
    AppToast::error(tela, QStringLiteral("Documento sem XML registrado."));
    return;
  }
  const auto caminho = SeletorArquivos::salvarArquivo(QStringLiteral("Salvar XML"), nomeSugerido, {}, {});
  // No path or an empty one means there is nowhere to write, and the function ends without a
  // message.
  if (!caminho || caminho->isEmpty()) return;
  QFile f(*caminho);
  const QByteArray bytes = xml.toUtf8();
  // The checks run in this order and stop at the first failure. Comparing the count catches a
  // partial write, and flush brings out a buffered write error here, while errorString can still
  // report it.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
    AppToast::error(tela, QStringLiteral("Erro ao salvar XML: ") + f.errorString());
    return;
  }
  f.close();
  // read back before saying it was saved
  QFile lido(*caminho);
  // Compares bytes, not text, against the same UTF-8 array that was written.
  if (!lido.open(QIODevice::ReadOnly) || lido.readAll() != bytes) {
    AppToast::error(tela, QStringLiteral("Erro ao salvar XML: o arquivo gravado não confere."));
    return;
  }
  AppToast::success(tela, QStringLiteral("XML salvo com sucesso em: ") + *caminho);
}

// Returns null, after an error toast, when the document has no text, so callers must check the
// result before using it.
AppOverlayDialog* ver(QWidget* tela, const XmlGuardado& x) {
  if (x.xml.isEmpty()) {
    AppToast::error(tela, QStringLiteral("Documento sem XML registrado."));
    return nullptr;
  }
  auto* dialogo = dialogoXml(tela, QStringLiteral("xmlGuardadoDialog"));
  auto* v = new QVBoxLayout(dialogo->card());
  v->setContentsMargins(22, 20, 22, 18);
  v->addWidget(rotuloXml(QStringLiteral("XML: ") + x.descricao,
                         QStringLiteral("font-size:17px;font-weight:700;color:#0F172A;")));
  // The warning sits between title and text, and is left out when the registration is attached.
  if (!x.registrado)
    v->addWidget(rotuloXml(QStringLiteral("Sem o registro da SEFAZ anexado: mostrado como foi enviado."),
                           QStringLiteral("color:#B45309;")));
  auto* texto = new QPlainTextEdit(x.xml, dialogo->card());
  texto->setReadOnly(true);
  texto->setObjectName(QStringLiteral("xmlGuardadoTexto"));
  texto->setStyleSheet(QStringLiteral("font-family:monospace;font-size:11px;"));
  texto->setMinimumHeight(360);
  v->addWidget(texto, 1);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  QPointer<AppOverlayDialog> alvo(dialogo);
  botoes->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [alvo] {
    if (alvo) alvo->close();
  }));
  // Saving is tied to the screen, not to this dialog: if tela is gone, the button does nothing.
  QPointer<QWidget> dono(tela);
  botoes->addWidget(AppButton::primary(QStringLiteral("Salvar XML"), [dono, x] {
    if (dono) salvar(dono, x.xml, x.nomeArquivo);
  }));
  v->addLayout(botoes);
  dialogo->openOver();
  return dialogo;
}

// Returned without a parent; the layout that receives it takes it over. It does not test for an
// empty xml: listar filters those first, and elsewhere both buttons would answer with the error
// toast.
QWidget* linha(QWidget* tela, const XmlGuardado& x) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("linhaXmlGuardado"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 4, 0, 4);
  auto* textos = new QVBoxLayout;
  textos->addWidget(rotuloXml(x.descricao, QStringLiteral("font-weight:700;color:#0F172A;")));
  if (!x.detalhe.isEmpty()) textos->addWidget(rotuloXml(x.detalhe, QStringLiteral("color:#64748B;")));
  h->addLayout(textos, 1);
  QPointer<QWidget> dono(tela);
  auto* verBotao = AppButton::secondary(QStringLiteral("Ver XML"), [dono, x] {
    if (dono) ver(dono, x);
  });
  verBotao->setObjectName(QStringLiteral("verXmlGuardado"));
  auto* salvarBotao = AppButton::secondary(QStringLiteral("Salvar XML"), [dono, x] {
    if (dono) salvar(dono, x.xml, x.nomeArquivo);
  });
  salvarBotao->setObjectName(QStringLiteral("salvarXmlGuardado"));
  h->addWidget(verBotao);
  h->addWidget(salvarBotao);
  return w;
}

AppOverlayDialog* listar(QWidget* tela, const QString& titulo, const QList<XmlGuardado>& documentos) {
  auto* dialogo = dialogoXml(tela, QStringLiteral("listaXmlGuardados"));
  auto* v = new QVBoxLayout(dialogo->card());
  v->setContentsMargins(22, 20, 22, 18);
  v->addWidget(rotuloXml(titulo, QStringLiteral("font-size:17px;font-weight:700;color:#0F172A;")));
  // Counts rows, not documents: three documents with one empty give two rows, while an empty list
  // and a list of empty texts both end in the "Nenhum documento" message.
  int mostrados = 0;
  for (const XmlGuardado& x : documentos) {
    if (x.xml.isEmpty()) continue;
    v->addWidget(linha(tela, x));
    ++mostrados;
  }
  if (mostrados == 0)
    v->addWidget(rotuloXml(QStringLiteral("Nenhum documento com XML registrado."), QStringLiteral("color:#64748B;")));
  v->addStretch();
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  QPointer<AppOverlayDialog> alvo(dialogo);
  botoes->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [alvo] {
    if (alvo) alvo->close();
  }));
  v->addLayout(botoes);
  dialogo->openOver();
  return dialogo;
}

}  // namespace XmlGuardadoUi
