/*
 * Exports filtered audit rows as a PDF table or a CSV text. Both paths read up to a row limit,
 * build the whole document in memory, write it to a new file, and then record the export in the
 * audit log. Rows beyond the limit are counted and reported in the result message, and in the PDF
 * also in the page heading. A failure in building or writing surfaces as an AppException before
 * the export is recorded.
 */
#include "core/audit/audit_export.h"

#include "core/app_exception.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_service.h"
#include "core/utils/date_formatter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

QString ouTraco(const std::optional<QString>& v) { return v ? *v : QStringLiteral("-"); }

QString semQuebras(QString text, const QString& por) {
  // The pair has to go first; replacing the single line feed before it would leave a stray
  // carriage return. With " | " as replacement, "a\r\nb" becomes "a | b".
  text.replace(QStringLiteral("\r\n"), por);
  text.replace(QLatin1Char('\n'), por);
  return text;
}

// Quotes inside the value are doubled, as CSV expects: a"b becomes "a""b".
QString aspas(QString value) {
  return QLatin1Char('"') + value.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Every field but the first: ";" would split the column in a spreadsheet.
QString campo(QString value) { return aspas(value.replace(QLatin1Char(';'), QLatin1Char(','))); }

// Creates the folder when needed and names the file by the current time in milliseconds. An empty
// folder or one that cannot be created throws.
QString caminhoNovo(const QString& pasta, const QString& extensao) {
  if (pasta.isEmpty()) throw AppException(QStringLiteral("Pasta de documentos não encontrada."));
  if (!QDir().mkpath(pasta)) throw AppException(QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta));
  return QDir(pasta).filePath(QStringLiteral("auditoria_%1.%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(extensao));
}

void gravar(const QString& caminho, const QByteArray& bytes) {
  QFile file(caminho);
  // A short write counts as failure, and flush forces buffered bytes out so that a full disk is
  // noticed here and not after success was reported.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
    throw AppException(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, file.errorString()));
  }
  file.close();
}

struct Leitura {
  QList<AuditLogModel> registros;
  int deixadosDeFora = 0;
};

Leitura ler(AuditLogRepository& repository, const AuditLogFiltro& filtro, int limite) {
  Leitura l;
  l.registros = repository.getAll(limite, filtro, 0);
  // The count query runs only when the limit was reached, since fewer rows mean nothing was left
  // out. With a limit of 100, 100 rows read and 130 matching, 30 are left out; the floor of 0
  // covers rows that vanish between the two queries.
  if (l.registros.size() >= limite) {
    l.deixadosDeFora = std::max(0, repository.countFiltered(filtro) - static_cast<int>(l.registros.size()));
  }
  return l;
}

// Empty when nothing was left out. The text starts with a space because it is appended to the
// success message. One row gives "1 registro ... foi exportado", three give "3 registros ... foram
// exportados".
QString avisoDeLimite(int deixadosDeFora, int limite) {
  if (deixadosDeFora <= 0) return {};
  return QStringLiteral(" Atenção: %1 %2 além do limite de %3 não %4 exportado%5; refine os filtros para incluí-los.")
      .arg(deixadosDeFora)
      .arg(deixadosDeFora == 1 ? QStringLiteral("registro") : QStringLiteral("registros"))
      .arg(limite)
      .arg(deixadosDeFora == 1 ? QStringLiteral("foi") : QStringLiteral("foram"))
      .arg(deixadosDeFora == 1 ? QString() : QStringLiteral("s"));
}

// Called after the file is written, so a failed export leaves no entry claiming success.
void registrarExportacao(const AuditExportPedido& p, const QString& formato, int total) {
  AuditService::instance().logExportacaoAuditoria(p.filtro.empresaId, formato, total,
                                                  p.usuarioId.value_or(QStringLiteral("usr-local")),
                                                  p.usuarioNome.value_or(QStringLiteral("Usuário")));
}

// --- PDF ----------------------------------------------------------------------------

struct Coluna {
  QString titulo;
  double largura;  // points; 0: what the others leave
};

const QList<Coluna>& colunasPdf() {
  static const QList<Coluna> c = {{QStringLiteral("Data/Hora"), 88}, {QStringLiteral("Usuário"), 95},
                                  {QStringLiteral("Módulo"), 78},    {QStringLiteral("Evento"), 118},
                                  {QStringLiteral("Descrição"), 0},  {QStringLiteral("Terminal"), 72},
                                  {QStringLiteral("IP"), 72}};
  return c;
}

// The cells must follow the order of colunasPdf, because widths are matched to them by index.
QStringList celulasPdf(const AuditLogModel& r) {
  return {r.dataHoraFormatada(),
          r.usuarioNome().value_or(QStringLiteral("Sistema")),
          r.modulo(),
          r.evento(),
          semQuebras(r.descricao().value_or(QString()), QStringLiteral(" ")),
          ouTraco(r.terminalId()),
          ouTraco(r.ipOrigem())};
}

constexpr double kPadX = 4;
constexpr double kPadY = 3;

// Lays out the table page by page. y_ is the top of the next row and moves down with each row
// drawn; comecar must run before linha, as it draws the first heading and sets the table measures
// that linha relies on.
class PaginadorPdf {
 public:
  PaginadorPdf(QPdfWriter& writer, QPainter& painter, const AuditExport::CabecalhoPdf& cab, int total)
      : writer_(writer), p_(painter), cab_(cab), total_(total) {
    // Only the size of the printable area is used: the painter's origin is already at the corner
    // inside the margins.
    area_ = QRectF(QPointF(0, 0), writer.pageLayout().paintRect(QPageLayout::Point).size());
    double resto = area_.width();
    for (const Coluna& c : colunasPdf()) resto -= c.largura;
    // The column of width 0 takes the remainder. A landscape A4 page is about 842 points wide,
    // less two margins of 24 gives 794; the fixed columns use 523, which leaves about 271 for the
    // description.
    for (const Coluna& c : colunasPdf()) larguras_.append(c.largura > 0 ? c.largura : resto);
    corpo_ = fonte(7, false);
    titulo_ = fonte(8, true);
  }

  void comecar() { novaPagina(false); }

  void linha(const QStringList& celulas) {
    double altura = alturaDe(celulas, corpo_);
    const double maxima = area_.bottom() - topoTabela_ - alturaCabecalhoTabela_;
    // A row never exceeds the space below the table heading of a fresh page. Without this cap an
    // oversized row would not fit even after a page break; what exceeds it is clipped.
    altura = std::min(altura, maxima);
    if (y_ + altura > area_.bottom()) novaPagina(true);
    desenharLinha(celulas, corpo_, altura, Qt::white, Qt::black);
  }

 private:
  QFont fonte(double pontos, bool negrito) const {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
  }

  double alturaDe(const QStringList& celulas, const QFont& font) const {
    // Measured against the writer, so that heights come out in the same units as the drawing.
    const QFontMetricsF fm(font, &writer_);
    double h = fm.height();
    for (int i = 0; i < celulas.size(); ++i) {
      const QRectF r = fm.boundingRect(QRectF(0, 0, larguras_.at(i) - 2 * kPadX, 10000),
                                       Qt::TextWordWrap | Qt::TextWrapAnywhere, celulas.at(i));
      // Starting from one line's height keeps a row of empty cells visible; the tallest wrapped
      // cell decides the rest.
      h = std::max(h, r.height());
    }
    return h + 2 * kPadY;
  }

  // Draws the page heading and the column titles, then leaves y_ at the first data row. The first
  // page is opened by the painter itself, so newPage is called only for later ones.
  void novaPagina(bool quebra) {
    if (quebra) writer_.newPage();
    double y = 0;
    // line 1: title on the left, time of emission on the right
    QFont t = fonte(14, true);
    p_.setFont(t);
    p_.setPen(QColor(0x0F, 0x17, 0x2A));
    const double h1 = QFontMetricsF(t, &writer_).height();
    p_.drawText(QRectF(0, y, area_.width(), h1), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Balcora — Relatório de Auditoria e Rastreabilidade"));
    QFont pequena = fonte(9, false);
    p_.setFont(pequena);
    p_.setPen(QColor(0x33, 0x41, 0x55));
    p_.drawText(QRectF(0, y, area_.width(), h1), Qt::AlignRight | Qt::AlignVCenter,
                QStringLiteral("Emitido em: ") + DateFormatter::formatDateTime(cab_.emitidoEm));
    y += h1 + 4;
    // line 2: company, requester, total (and what the row limit left out)
    QString resumo = QStringLiteral("Empresa: %1 | Solicitante: %2 | Total de Registros: %3")
                         .arg(cab_.nomeEmpresa, cab_.solicitante)
                         .arg(total_);
    if (cab_.deixadosDeFora > 0) {
      resumo += QStringLiteral(" | Não incluídos (limite de %1 registros): %2")
                    .arg(AuditExport::kLimitePdf)
                    .arg(cab_.deixadosDeFora);
    }
    p_.setPen(QColor(0x64, 0x74, 0x8B));
    const double h2 = QFontMetricsF(pequena, &writer_).height();
    p_.drawText(QRectF(0, y, area_.width(), h2), Qt::AlignLeft | Qt::AlignVCenter, resumo);
    y += h2 + 2;
    p_.fillRect(QRectF(0, y, area_.width(), 1), QColor(0xCB, 0xD5, 0xE1));
    y += 1 + 6;
    topoTabela_ = y;
    y_ = y;
    QStringList titulos;
    for (const Coluna& c : colunasPdf()) titulos << c.titulo;
    // Kept for linha, which subtracts it from the page to find the tallest row allowed.
    alturaCabecalhoTabela_ = alturaDe(titulos, titulo_);
    desenharLinha(titulos, titulo_, alturaCabecalhoTabela_, QColor(0x33, 0x41, 0x55), Qt::white);
  }

  void desenharLinha(const QStringList& celulas, const QFont& font, double altura, const QColor& fundo,
                     const QColor& texto) {
    p_.setFont(font);
    double x = 0;
    for (int i = 0; i < celulas.size(); ++i) {
      const QRectF cell(x, y_, larguras_.at(i), altura);
      p_.fillRect(cell, fundo);
      p_.setPen(QPen(QColor(0xD1, 0xD5, 0xDB), 0.5));
      p_.drawRect(cell);
      p_.setPen(texto);
      p_.save();
      // Clipping confines the text of a capped row to its cell; save and restore keep the clip
      // from affecting the next one.
      p_.setClipRect(cell);
      p_.drawText(cell.adjusted(kPadX, kPadY, -kPadX, -kPadY),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, celulas.at(i));
      p_.restore();
      x += larguras_.at(i);
    }
    y_ += altura;
  }

  QPdfWriter& writer_;
  QPainter& p_;
  const AuditExport::CabecalhoPdf& cab_;
  int total_;
  QRectF area_;
  QList<double> larguras_;
  QFont corpo_;
  QFont titulo_;
  double topoTabela_ = 0;
  double alturaCabecalhoTabela_ = 0;
  double y_ = 0;
};

}  // namespace

// The trade name takes precedence over the legal name. The presence of the key decides, not its
// content.
QString AuditExport::nomeEmpresa(const QVariantMap& configuracoes) {
  if (configuracoes.contains(QStringLiteral("nome_fantasia")))
    return configuracoes.value(QStringLiteral("nome_fantasia")).toString();
  if (configuracoes.contains(QStringLiteral("razao_social")))
    return configuracoes.value(QStringLiteral("razao_social")).toString();
  return QStringLiteral("Balcora");
}

QByteArray AuditExport::textoCsv(const QList<AuditLogModel>& registros) {
  QString text =
      QStringLiteral("Data e Hora;Usuário;Perfil;Módulo;Evento;Descrição;Detalhes;Terminal;IP;Situação;Origem\n");
  for (const AuditLogModel& r : registros) {
    QString descricao = r.descricao().value_or(QString());
    descricao.replace(QLatin1Char(';'), QLatin1Char(','));
    QString detalhes = r.detalhesResumo();
    detalhes.replace(QLatin1Char(';'), QLatin1Char(','));
    // The order must match the header line above, which names eleven columns.
    const QStringList campos = {
        aspas(r.dataHoraFormatada()),
        campo(r.usuarioNome().value_or(QStringLiteral("Sistema"))),
        campo(ouTraco(r.usuarioPerfil())),
        campo(r.modulo()),
        campo(r.evento()),
        campo(semQuebras(descricao, QStringLiteral(" "))),
        campo(semQuebras(detalhes, QStringLiteral(" | "))),
        campo(ouTraco(r.terminalId())),
        campo(ouTraco(r.ipOrigem())),
        campo(ouTraco(r.situacao())),
        campo(r.origem()),
    };
    text += campos.join(QLatin1Char(';')) + QLatin1Char('\n');
  }
  // The leading UTF-8 byte order mark lets spreadsheet programs recognise the encoding, so that
  // accented letters appear correctly.
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray AuditExport::documentoPdf(const QList<AuditLogModel>& registros, const CabecalhoPdf& cabecalho) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(72);  // one unit is one point
    writer.setTitle(QStringLiteral("Relatório de Auditoria e Rastreabilidade"));
    writer.setCreator(QStringLiteral("Balcora"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(24, 24, 24, 24), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) throw AppException(QStringLiteral("Não foi possível montar o documento PDF."));
    PaginadorPdf paginas(writer, painter, cabecalho, static_cast<int>(registros.size()));
    paginas.comecar();
    for (const AuditLogModel& r : registros) paginas.linha(celulasPdf(r));
    painter.end();
  }
  buffer.close();
  if (bytes.isEmpty()) throw AppException(QStringLiteral("O documento PDF ficou vazio."));
  return bytes;
}

// The document is finished before the path is chosen, so a failure in rendering creates neither
// folder nor file.
AuditExportResultado AuditExport::exportarPdf(AuditLogRepository& repository, const AuditExportPedido& pedido) {
  const Leitura l = ler(repository, pedido.filtro, kLimitePdf);
  CabecalhoPdf cab;
  cab.nomeEmpresa = pedido.nomeEmpresa;
  cab.solicitante = pedido.usuarioNome.value_or(QStringLiteral("Administrador"));
  cab.emitidoEm = pedido.agora;
  cab.deixadosDeFora = l.deixadosDeFora;
  const QByteArray pdf = documentoPdf(l.registros, cab);
  AuditExportResultado r;
  r.caminho = caminhoNovo(pedido.pasta, QStringLiteral("pdf"));
  gravar(r.caminho, pdf);
  r.exportados = static_cast<int>(l.registros.size());
  r.deixadosDeFora = l.deixadosDeFora;
  registrarExportacao(pedido, QStringLiteral("PDF"), r.exportados);
  r.mensagem = QStringLiteral("PDF gerado com sucesso em: ") + r.caminho + avisoDeLimite(r.deixadosDeFora, kLimitePdf);
  return r;
}

// Follows the same steps as exportarPdf with its own row limit. The CSV content has no place for
// the number of rows left out, so only the message tells the user.
AuditExportResultado AuditExport::exportarCsv(AuditLogRepository& repository, const AuditExportPedido& pedido) {
  const Leitura l = ler(repository, pedido.filtro, kLimiteCsv);
  const QByteArray texto = textoCsv(l.registros);
  AuditExportResultado r;
  r.caminho = caminhoNovo(pedido.pasta, QStringLiteral("csv"));
  gravar(r.caminho, texto);
  r.exportados = static_cast<int>(l.registros.size());
  r.deixadosDeFora = l.deixadosDeFora;
  registrarExportacao(pedido, QStringLiteral("EXCEL (CSV)"), r.exportados);
  r.mensagem = QStringLiteral("Exportado com sucesso para: ") + r.caminho + avisoDeLimite(r.deixadosDeFora, kLimiteCsv);
  return r;
}
