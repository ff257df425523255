// The DANFE NFC-e as a PDF (save, e-mail, A4 printer): the receipt's own content and layout,
// the 44 columns of the thermal DANFE set in a monospaced face on A4 pages, its QR code drawn
// from the same text the XML carries.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <mutex>

#include "core/app_exception.h"
#include "services/fiscal/danfe/danfe_pdf_layout.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/printing/documento_impressao_apoio.h"

namespace {

constexpr int kColunasNfcePdf = 44;
// small enough for a common receipt (some 70 lines and the QR code) to fit one A4 page
constexpr double kPontosNfcePdf = 7.5;

// DejaVu Sans Mono beside the program, or the system's font of that name.
QString familiaMonoNfcePdf() {
  static const QString familia = DanfePdf::familiaEmbarcada(
      QStringLiteral("DejaVu Sans Mono"), {QStringLiteral("DejaVuSansMono.ttf"), QStringLiteral("DejaVuSansMono-Bold.ttf")},
      {QStringLiteral("/usr/share/fonts/truetype/dejavu")});
  return familia;
}

// One receipt line as a block: the printer tags read as type (bold, large, reversed) and
// dropped from the text; the QR tag becomes the symbol.
DanfePdf::Ptr linhaNfcePdf(QString linha, double larguraColuna) {
  using namespace DanfePdf;
  static const QString kQr = QStringLiteral("<<QRCODE_DATA:");
  if (linha.startsWith(kQr) && linha.endsWith(QStringLiteral(">>"))) {
    const QString conteudo = linha.mid(kQr.size(), linha.size() - kQr.size() - 2);
    const QImage qr = DocumentoImpressaoApoio::imagemQrCode(conteudo);
    if (qr.isNull()) return nullptr;
    // modules as whole pixels, so that no smoothing blurs them
    const QImage nitido = qr.scaled(qr.width() * 8, qr.height() * 8, Qt::KeepAspectRatio, Qt::FastTransformation);
    return imagem(nitido, 130, 130);
  }
  const bool negrito = linha.contains(QStringLiteral("<<BOLD_ON>>")) || linha.contains(QStringLiteral("<<BIG_ON>>"));
  const bool grande = linha.contains(QStringLiteral("<<BIG_ON>>"));
  const bool inverso = linha.contains(QStringLiteral("<<REVERSE_ON>>"));
  static const QRegularExpression tag(QStringLiteral("<<[A-Z_]+>>"));
  linha.remove(tag);
  Fonte f{grande ? kPontosNfcePdf + 2 : kPontosNfcePdf, negrito, inverso ? QColor(Qt::white) : QColor(Qt::black)};
  Ptr texto = textoLinhaUnica(grande ? linha.trimmed() : linha.leftJustified(kColunasNfcePdf), f);
  if (inverso) {
    CaixaOpcoes o;
    o.fundo = Qt::black;
    texto = caixa(texto, o);
  }
  return DanfePdf::linha({Celula{espaco(0), 1}, Celula{texto, 0, larguraColuna}, Celula{espaco(0), 1}});
}

}  // namespace

QByteArray FiscalDanfeService::gerarDanfeNfcePdf(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                                 const std::optional<EmpresaFiscalConfigModel>& fiscalConfig,
                                                 const ConfiguracaoDanfe* configProvider,
                                                 const std::optional<QString>& operadorNome,
                                                 const std::optional<QString>& terminalNome) const {
  return cupomMarcadoEmPdf(
      formatarDanfeNfceTermico(documento, empresa, fiscalConfig, true, configProvider, operadorNome, terminalNome),
      QStringLiteral("DANFE NFC-e %1").arg(documento.numero));
}

QByteArray FiscalDanfeService::cupomMarcadoEmPdf(const QString& texto, const QString& titulo) {
  const QString falha = QStringLiteral("Não foi possível gerar o PDF de ") + titulo + QLatin1Char('.');
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QString());
    writer.setTitle(titulo);
    QPainter p;
    if (!p.begin(&writer)) throw AppException(falha);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QString familia = familiaMonoNfcePdf();
    DanfePdf::definirDispositivo(&writer, familia);
    const double largura =
        DanfePdf::larguraTexto(QString(kColunasNfcePdf, QLatin1Char('M')), DanfePdf::Fonte{kPontosNfcePdf}) + 2;
    std::vector<DanfePdf::Bloco> blocos;
    for (const QString& linha : texto.split(QLatin1Char('\n'))) {
      const QString semCorte = QString(linha).remove(QStringLiteral("<<CUT>>"));
      if (semCorte.contains(QStringLiteral("<<LOGO_"))) continue;
      if (linha.contains(QStringLiteral("<<CUT>>")) && semCorte.trimmed().isEmpty()) continue;
      if (DanfePdf::Ptr e = linhaNfcePdf(semCorte, largura)) blocos.push_back(DanfePdf::Bloco{e, nullptr, nullptr});
    }
    DanfePdf::paginar(
        p, DanfePdf::Pagina{}, [&](int) { return blocos; }, [](int, int) { return DanfePdf::espaco(0); },
        [&] { writer.newPage(); });
    p.end();
    DanfePdf::definirDispositivo(nullptr, familia);
  }
  if (buffer.data().isEmpty()) throw AppException(falha);
  return buffer.data();
}
