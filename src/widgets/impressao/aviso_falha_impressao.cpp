/*
 * Tells the user that a document was not printed and offers its PDF to open or save. mostrar()
 * takes the PDF it is given or renders one from the receipt's text, builds the dialog and wires
 * the buttons. The open button writes a private temporary file through gravarPdfTemporario(),
 * which gets its folder from pastaDosPdfs(); the save button asks for a place. In both cases the
 * file is read back and compared before the dialog closes, and a failure is written inside the
 * dialog, which stays open.
 */
#include "widgets/impressao/aviso_falha_impressao.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/printing/print_layout_service.h"
#include "widgets/button/app_button.h"

namespace {

// Compares the whole content, so a missing, unreadable or cut file counts as not written.
bool pdfGravado(const QString& caminho, const QByteArray& bytes) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

// The result ends in a four-character ".pdf" in either case, which gravarPdfTemporario() counts
// on: "" gives "documento.pdf", "Cupom 12" gives "Cupom 12.pdf" and "nota.PDF" stays as it is.
QString nomeArquivo(const FalhaImpressao& falha) {
  QString n = falha.nomePdf.trimmed();
  if (n.isEmpty()) n = QStringLiteral("documento.pdf");
  if (!n.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) n += QStringLiteral(".pdf");
  return n;
}

}  // namespace

std::optional<QString> AvisoFalhaImpressao::pastaDosPdfs() {
  // the user's own cache, not the machine's shared temporary folder: a receipt may carry a
  // customer's CPF, and another user could read it there or make the folder first
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (base.isEmpty()) return std::nullopt;
  const QString pasta = QDir(base).filePath(QStringLiteral("impressoes-nao-feitas"));
  if (!QDir().mkpath(pasta)) return std::nullopt;
  const QFileInfo info(pasta);
  // A link would send the documents to wherever it points, so it is refused even when it leads to
  // a folder.
  if (info.isSymLink() || !info.isDir()) return std::nullopt;
#ifdef Q_OS_UNIX
  if (info.ownerId() != ::getuid()) return std::nullopt;
#endif
  const auto soDoUsuario = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  if (!QFile::setPermissions(pasta, soDoUsuario)) return std::nullopt;
#ifdef Q_OS_UNIX
  const auto outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // Read again from the disk: a file system may accept the change above without applying it.
  if (QFileInfo(pasta).permissions() & outros) return std::nullopt;
#endif
  return pasta;
}

std::optional<QString> AvisoFalhaImpressao::gravarPdfTemporario(const FalhaImpressao& falha) {
  if (falha.pdf.isEmpty()) return std::nullopt;
  const auto pasta = pastaDosPdfs();
  if (!pasta) return std::nullopt;
  // a name no one can guess beforehand, made by this user and readable by this user only
  QString modelo = nomeArquivo(falha);
  // The mark goes before the extension, which the viewer is chosen by: "cupom.pdf" becomes
  // "cupom-XXXXXX.pdf", and QTemporaryFile replaces the X's.
  modelo.insert(modelo.size() - 4, QStringLiteral("-XXXXXX"));
  QTemporaryFile arquivo(QDir(*pasta).filePath(modelo));
  // The viewer reads the file after this object is gone, so it must not be deleted with it.
  arquivo.setAutoRemove(false);
  // flush() is part of the test because a full disk may show up just when the buffered bytes are
  // written.
  if (!arquivo.open() || arquivo.write(falha.pdf) != falha.pdf.size() || !arquivo.flush()) {
    Log::warn(QStringLiteral("[Impressão] PDF não gravado: ") + arquivo.errorString());
    // With automatic removal off, a half-written file has to be removed by hand.
    if (!arquivo.fileName().isEmpty()) arquivo.remove();
    return std::nullopt;
  }
  const QString caminho = arquivo.fileName();
  arquivo.close();
  if (!pdfGravado(caminho, falha.pdf)) return std::nullopt;
  return caminho;
}

AppConfirmDialog* AvisoFalhaImpressao::mostrar(QWidget* tela, const FalhaImpressao& recebida) {
  if (!tela) tela = QApplication::activeWindow();
  // a print that failed while the program was in the background is told over its window
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!tela && w->isVisible() && !qobject_cast<QDialog*>(w)) tela = w;
  // A copy, because the PDF is filled in and the text dropped below; the buttons then keep copies
  // of this one.
  FalhaImpressao falha = recebida;
  if (falha.pdf.isEmpty() && !falha.cupom.isEmpty()) {
    try {
      // The document's title is what comes before the first " não ": from "Cupom 5 não foi
      // impresso" it is "Cupom 5". A failure to render is logged and the notice still opens,
      // without the two PDF buttons.
      falha.pdf = FiscalDanfeService::cupomMarcadoEmPdf(falha.cupom, falha.oQue.section(QStringLiteral(" não "), 0, 0));
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[Impressão] PDF do cupom não gerado: ") + QString::fromUtf8(e.what()));
    }
    falha.cupom.clear();
  }
  QList<QWidget*> acoes;
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  fechar->setObjectName(QStringLiteral("fecharAvisoImpressao"));
  acoes << fechar;
  AppButton* salvar = nullptr;
  AppButton* abrir = nullptr;
  if (!falha.pdf.isEmpty()) {
    salvar = AppButton::secondary(QStringLiteral("Salvar PDF"), {});
    salvar->setObjectName(QStringLiteral("salvarPdfImpressao"));
    abrir = AppButton::primary(QStringLiteral("Abrir PDF"), {});
    abrir->setObjectName(QStringLiteral("abrirPdfImpressao"));
    acoes << salvar << abrir;
  }
  auto* d = new AppConfirmDialog(tela, QStringLiteral("Documento não impresso"), falha.mensagem(), falha.oQueFazer(),
                                 AppDialogVariant::warning, acoes, 520, QStringLiteral("print_disabled"));
  d->setObjectName(QStringLiteral("avisoFalhaImpressao"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on closing, so the buttons hold a pointer that turns null with it.
  const QPointer<AppConfirmDialog> self(d);
  fechar->setOnPressed([self] {
    if (self) self->reject();
  });
  // a line under the texts for what became of the PDF
  auto* situacao = new QLabel(d->card());
  situacao->setObjectName(QStringLiteral("situacaoPdfImpressao"));
  situacao->setWordWrap(true);
  situacao->setContentsMargins(24, 0, 24, 12);
  situacao->hide();
  // Counted from the end: the label goes in before the last two items of the card's layout.
  if (auto* col = qobject_cast<QBoxLayout*>(d->card()->layout())) col->insertWidget(col->count() - 2, situacao);
  const auto dizer = [situacao](const QString& texto) {
    situacao->setText(texto);
    situacao->show();
  };
  if (abrir)
    abrir->setOnPressed([self, falha, dizer, tela = QPointer<QWidget>(tela)] {
      if (!self) return;
      const auto caminho = gravarPdfTemporario(falha);
      if (!caminho) {
        dizer(QStringLiteral("Não foi possível gravar o PDF neste computador. Tente \"Salvar PDF\" em outra pasta."));
        return;
      }
      if (!SeletorArquivos::abrirArquivo(*caminho)) {
        dizer(QStringLiteral("Nenhum visualizador de PDF abriu o arquivo (") + *caminho +
              QStringLiteral("). Use \"Salvar PDF\" e abra-o por outro programa."));
        return;
      }
      // Closed before the toast, which is shown over the screen behind; that screen is held weakly
      // too, as it may have closed in the meantime.
      self->accept();
      AppToast::info(tela, QStringLiteral("PDF aberto no visualizador do computador: ") + *caminho);
    });
  if (salvar)
    salvar->setOnPressed([self, falha, dizer, tela = QPointer<QWidget>(tela)] {
      if (!self) return;
      std::optional<QString> caminho;
      try {
        caminho = PrintLayoutService::salvarPdf(falha.pdf, nomeArquivo(falha));
      } catch (const AppException& e) {
        dizer(e.mensagem());
        return;
      }
      if (!caminho) return;  // cancelled: the notice stays
      // The path alone proves nothing, so success is told after the bytes on disk match.
      if (!pdfGravado(*caminho, falha.pdf)) {
        dizer(QStringLiteral("O PDF não foi encontrado depois de salvo em ") + *caminho + QLatin1Char('.'));
        return;
      }
      self->accept();
      AppToast::success(tela, QStringLiteral("PDF salvo em ") + *caminho);
    });
  d->openOver();
  return d;
}

void AvisoFalhaImpressao::contar(const FalhaImpressao& falha) {
  if (falha.daVenda)
    AppToast::info(QApplication::activeWindow(), falha.mensagemDaVenda(), 12000,
                   QStringLiteral("Documento não impresso"));
  else
    mostrar(QApplication::activeWindow(), falha);
}

AppConfirmDialog* AvisoFalhaImpressao::mostrarCupom(QWidget* tela, const QString& oQue, const QString& motivo,
                                                    const QString& texto, const QString& nomePdf) {
  // No PDF is passed, which makes mostrar() render one from texto.
  return mostrar(tela, {oQue, motivo, {}, nomePdf, texto});
}
