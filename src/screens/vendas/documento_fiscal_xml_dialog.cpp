/*
 * Shows the XML of one fiscal document in a dialog and lets the user copy it or write it to disk.
 * The text is picked once on opening, and the view, the byte count, the clipboard and the file all
 * draw on that one string, which the button handlers hold as their own copy. Saving asks a path
 * chooser for the destination, writes UTF-8 and reads the file back before it reports success.
 */
#include "screens/vendas/documento_fiscal_xml_dialog.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/theme/font_catalog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "widgets/button/app_button.h"

QString DocumentoFiscalXmlDialog::xmlDe(const FiscalDocumentoModel& d) {
  if (d.xmlAutorizado) return *d.xmlAutorizado;
  return d.xmlEnvio.value_or(QString());
}

QString DocumentoFiscalXmlDialog::nomeSugerido(const FiscalDocumentoModel& d) {
  return d.chaveAcesso + (d.modelo == QStringLiteral("65") ? QStringLiteral("-nfce.xml") : QStringLiteral("-nfe.xml"));
}

AppDialog* DocumentoFiscalXmlDialog::exibir(QWidget* contexto, const FiscalDocumentoModel& d,
                                            EscolherCaminho escolher) {
  const QString xml = xmlDe(d);
  // The default chooser turns a missing result into an empty string, which the save handler takes
  // as a cancel. A chooser passed by the caller has to keep to the same convention.
  if (!escolher) {
    escolher = [](QWidget*, const QString& nome) {
      return SeletorArquivos::salvarArquivo(QStringLiteral("Salvar XML"), nome, QStringLiteral("XML (*.xml)"),
                                            QStringLiteral("xml"))
          .value_or(QString());
    };
  }
  const QFont fixa = FontCatalog::monoespacada();

  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);

  auto* chave = new QLabel;
  chave->setObjectName(QStringLiteral("xmlChave"));
  chave->setFont(fixa);
  chave->setStyleSheet(QStringLiteral("color:#475569; background:transparent;"));
  const QString textoChave = QStringLiteral("Chave: ") + d.chaveAcesso;
  // The width is measured with the label's own font, so setFont has to come first. A key wider
  // than 680 px ends in an ellipsis, and the tooltip keeps it whole.
  chave->setText(chave->fontMetrics().elidedText(textoChave, Qt::ElideRight, 680));
  chave->setToolTip(textoChave);
  col->addWidget(chave);

  auto* barra = new QWidget;
  auto* bl = new QHBoxLayout(barra);
  bl->setContentsMargins(0, 0, 0, 0);
  // Counts UTF-8 bytes, the same ones saving writes, and not characters: an "ã" adds two.
  auto* info = new QLabel(QStringLiteral("Tamanho: %1 bytes • Status: %2")
                              .arg(xml.toUtf8().size())
                              .arg(StatusDocumentoFiscalTexto::rotulo(d.statusFiscal).toUpper()));
  info->setObjectName(QStringLiteral("xmlInfo"));
  info->setStyleSheet(QStringLiteral("color:#334155; font-weight:600; background:transparent;"));
  bl->addWidget(info);
  bl->addStretch();
  auto* copiar = AppButton::secondary(QStringLiteral("Copiar"), [xml, contexto] {
    QGuiApplication::clipboard()->setText(xml);
    AppToast::info(contexto, QStringLiteral("XML copiado para a área de transferência!"));
  });
  copiar->setObjectName(QStringLiteral("xmlCopiar"));
  copiar->setIconName(QStringLiteral("content_copy"));
  bl->addWidget(copiar);
  // Left without a handler for now: the one it needs refers to the dialog, which is built further
  // down.
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Arquivo"), {});
  salvar->setObjectName(QStringLiteral("xmlSalvar"));
  salvar->setIconName(QStringLiteral("download"));
  bl->addWidget(salvar);
  col->addWidget(barra);

  auto* texto = new QPlainTextEdit;
  texto->setObjectName(QStringLiteral("xmlTexto"));
  texto->setReadOnly(true);
  texto->setFont(fixa);
  texto->setMinimumHeight(360);
  texto->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background:#0F172A; color:#E2E8F0; border-radius:8px; padding:8px; }"));
  // The notice goes into the text area alone. xml itself stays empty, so the size above reads 0
  // bytes.
  texto->setPlainText(xml.isEmpty() ? QStringLiteral("Nenhum conteúdo XML disponível para este documento.") : xml);
  col->addWidget(texto, 1);

  AppDialog::Options o;
  o.maxWidth = 760;
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  fechar->setObjectName(QStringLiteral("xmlFechar"));
  o.actions = {fechar};
  const QString titulo =
      QStringLiteral("XML SEFAZ — %1 Nº %2")
          .arg(d.modelo == QStringLiteral("65") ? QStringLiteral("NFC-e 65") : QStringLiteral("NF-e 55"))
          .arg(d.numero);
  auto* dialog = new AppDialog(contexto, titulo, content, o);
  dialog->setObjectName(QStringLiteral("DocumentoFiscalXmlDialog"));
  // Becomes null once the dialog is destroyed, so the handlers can test it before they use it.
  QPointer<AppDialog> guarda(dialog);
  fechar->setOnPressed([guarda] {
    if (guarda) guarda->close();
  });
  const QString sugerido = nomeSugerido(d);
  salvar->setOnPressed([guarda, escolher, sugerido, xml] {
    const QString caminho = escolher(guarda, sugerido);
    // The dialog may be gone by the time the chooser returns, hence the second look at guarda. A
    // cancel ends here without a toast.
    if (caminho.isEmpty() || !guarda) return;
    const QByteArray bytes = xml.toUtf8();
    QFile f(caminho);
    // "salvo" only for the whole document on disk: a short write or a failed flush is an error
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
      AppToast::error(guarda, QStringLiteral("Erro ao salvar arquivo XML: ") + f.errorString());
      return;
    }
    f.close();
    // Opened anew after the close, so the comparison reads what the file holds and not what f had
    // buffered. One differing byte is enough to report an error.
    QFile lido(caminho);
    if (!lido.open(QIODevice::ReadOnly) || lido.readAll() != bytes) {
      AppToast::error(guarda, QStringLiteral("Erro ao salvar arquivo XML: o arquivo gravado não confere."));
      return;
    }
    AppToast::success(guarda, QStringLiteral("Arquivo salvo com sucesso em: ") + caminho);
  });
  dialog->openOver();
  return dialog;
}
