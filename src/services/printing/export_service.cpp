/*
 * Turns a table into a ';'-separated spreadsheet text or hands it to the PDF layout, then saves it
 * where the user picks. The spreadsheet text is built in one string: fixed heading lines, totals,
 * a pass that decides which columns hold amounts, then header and rows. Amounts go through
 * lerValor and numeroPlanilha, and every written text goes through campo, which quotes it. The
 * service keeps no state of its own between calls.
 */
#include "services/printing/export_service.h"

#include <QRegularExpression>

#include <optional>

#include "core/utils/log.h"
#include "platform/seletor_arquivos.h"

namespace {

// A cell that reads as a number ("-12", "1.234,56", "-R$ 2.500,75", "10%") stays as it is.
bool pareceNumero(const QString& t) {
  // Digits are required, so "-" alone does not match, and spaces between digits are not allowed:
  // "-R$ 2.500,75" matches, "+55 11" does not and is guarded by campo.
  static const QRegularExpression numero(QStringLiteral(R"(^[-+]?\s*(R\$\s*)?\d[\d.]*(,\d+)?\s*%?$)"));
  return numero.match(t.trimmed()).hasMatch();
}

// One field followed by these seven makes a line of eight columns; the lines of the totals reach
// the same eight with one separator between label and value and six after.
const QString kSeteSeparadores = QStringLiteral(";;;;;;;");

// An amount as the screens write it ("R$ 1.234,56", "- R$ 10,00", "-R$ 5,00", "- 367,89"):
// its sign, whole part and centavos; empty when the text is no amount.
struct Valor {
  // Set by a minus in front, by "(-)", or by a minus after the currency sign.
  bool negativo = false;
  bool comMoeda = false;
  // Digits only: "1.234,56" gives "1234" and "56".
  QString inteiro, centavos;
};

std::optional<Valor> lerValor(const QString& texto) {
  // The comma and exactly two decimals are required, so "1234" and "12,5" are no amounts. Points
  // are accepted only before groups of three digits: "1.234,56" passes, "1.23,00" does not.
  static const QRegularExpression re(
      QStringLiteral(R"(^(-\s*)?(\(-\)\s*)?(R\$\s*)?(-\s*)?(\d{1,3}(?:\.\d{3})*|\d+),(\d{2})$)"));
  const QRegularExpressionMatch m = re.match(texto.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  Valor v;
  v.negativo = !m.captured(1).isEmpty() || !m.captured(2).isEmpty() || !m.captured(4).isEmpty();
  v.comMoeda = !m.captured(3).isEmpty();
  v.inteiro = m.captured(5).remove(QLatin1Char('.'));
  v.centavos = m.captured(6);
  return v;
}

// The amount as a spreadsheet sums it: "-1234,56", no currency, no thousands point.
QString numeroPlanilha(const Valor& v) {
  // A negative zero loses its sign: "-0,00" is written "0,00".
  const bool zero = v.inteiro.toLongLong() == 0 && v.centavos == QLatin1String("00");
  return (v.negativo && !zero ? QStringLiteral("-") : QString()) + v.inteiro + QLatin1Char(',') + v.centavos;
}

// Such cells say nothing about the kind of their column, so textoPlanilha skips them when it looks
// for amounts.
bool vazioOuTraco(const QString& t) {
  const QString x = t.trimmed();
  return x.isEmpty() || x == QLatin1String("-") || x == QLatin1String("—");
}

}  // namespace

ExportService& ExportService::instance() {
  static ExportService service;
  return service;
}

QString ExportService::campo(const QString& texto, bool celula) {
  QString t = texto;
  // a spreadsheet runs a cell beginning with these as a formula
  if (celula && !t.isEmpty()) {
    const QChar c = t.front();
    const bool perigoso =
        c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
    // The apostrophe makes the spreadsheet take the cell as text: "=A1" becomes "'=A1", while
    // "-12" is left to be a number.
    if (perigoso && !pareceNumero(t)) t.prepend(QLatin1Char('\''));
  }
  // Quotes are doubled before the outer pair is added, otherwise that pair would be doubled too.
  t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray ExportService::textoPlanilha(const QStringList& colunas, const LinhasImpressao& linhas,
                                        const QString& nomeEmpresa, const ResumoTotais& totais, const QString& titulo,
                                        const QDateTime& momento) {
  // The byte-order mark becomes the first three bytes of the UTF-8 output, by which a spreadsheet
  // program recognises the encoding and shows accents correctly.
  QString s(QChar(0xFEFF));
  s += campo(nomeEmpresa, true) + kSeteSeparadores + QLatin1Char('\n');
  s +=
      campo(titulo + QStringLiteral(" - Gerado em: ") + momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), true) +
      kSeteSeparadores + QLatin1Char('\n');
  s += kSeteSeparadores + QLatin1Char('\n');
  // amounts are written as numbers a spreadsheet can sum, the currency in the label or header
  if (!totais.isEmpty()) {
    // ("Total", "R$ 1.234,56") becomes "Total (R$)" and "1234,56"; a value that is no amount, such
    // as "12", keeps its text and its label.
    for (const auto& [rotulo, valor] : totais) {
      const std::optional<Valor> v = lerValor(valor);
      const QString r = v && v->comMoeda ? rotulo + QStringLiteral(" (R$)") : rotulo;
      s += campo(r, true) + QLatin1Char(';') + campo(v ? numeroPlanilha(*v) : valor, true) + QStringLiteral(";;;;;;\n");
    }
    s += kSeteSeparadores + QLatin1Char('\n');
  }
  // a column is of amounts when every cell that holds something is one
  QList<bool> deValores, comMoeda;
  // Cells "R$ 10,00", "-" and "5,00" make a column of amounts with the currency in its header; one
  // cell "abc" keeps the whole column as text.
  for (qsizetype c = 0; c < colunas.size(); ++c) {
    bool todos = true, algum = false, moeda = false;
    for (const QStringList& linha : linhas) {
      // A row shorter than the header simply has no say about the missing columns.
      if (c >= linha.size() || vazioOuTraco(linha.at(c))) continue;
      const std::optional<Valor> v = lerValor(linha.at(c));
      if (!v) {
        todos = false;
        break;
      }
      algum = true;
      moeda = moeda || v->comMoeda;
    }
    // Without `algum`, a column of nothing but blanks and dashes would count as amounts.
    deValores << (todos && algum);
    comMoeda << moeda;
  }
  QStringList cab;
  for (qsizetype c = 0; c < colunas.size(); ++c)
    cab << campo(deValores.at(c) && comMoeda.at(c) ? colunas.at(c) + QStringLiteral(" (R$)") : colunas.at(c), true);
  s += cab.join(QLatin1Char(';')) + QLatin1Char('\n');
  for (const QStringList& linha : linhas) {
    QStringList campos;
    for (qsizetype c = 0; c < linha.size(); ++c) {
      const QString& v = linha.at(c);
      // The size check covers rows longer than the header, whose extra cells are written as text.
      const std::optional<Valor> valor = c < deValores.size() && deValores.at(c) ? lerValor(v) : std::nullopt;
      campos << campo(valor ? numeroPlanilha(*valor) : v, true);
    }
    s += campos.join(QLatin1Char(';')) + QLatin1Char('\n');
  }
  return s.toUtf8();
}

QString ExportService::nomeSugeridoPlanilha(const QString& nomeArquivo, const QDateTime& momento) {
  return nomeArquivo + QLatin1Char('_') + momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
}

std::optional<QString> ExportService::gerarESalvarExcel(const QStringList& colunas, const LinhasImpressao& linhas,
                                                        const QString& nomeArquivo, const QString& nomeEmpresa,
                                                        const ResumoTotais& totais, const QString& titulo) const {
  // The text is complete before the dialog opens, so its "Gerado em" moment can be earlier than
  // the one in the suggested file name.
  const QByteArray bytes = textoPlanilha(colunas, linhas, nomeEmpresa, totais, titulo, QDateTime::currentDateTime());
  const auto caminho = SeletorArquivos::salvarArquivo(
      QStringLiteral("Salvar planilha"), nomeSugeridoPlanilha(nomeArquivo, QDateTime::currentDateTime()),
      QStringLiteral("Planilha Excel / CSV (*.csv)"), QStringLiteral("csv"));
  if (!caminho) return std::nullopt;
  gravarArquivoImpressao(*caminho, bytes);
  return caminho;
}

std::optional<QString> ExportService::gerarESalvarPDF(const QStringList& colunas, const LinhasImpressao& linhas,
                                                      const QString& nomeArquivo, const ResumoTotais& totais,
                                                      const QString& titulo,
                                                      const std::optional<PrintDocumentContext>& context) const {
  // A context passed in is used as it is; only without one is it resolved, here on the calling
  // thread.
  const PrintDocumentContext ctx = context ? *context : PrintContextResolver::resolverContexto(nomeArquivo, titulo);
  return PrintLayoutService::instance().gerarESalvarPdfA4(colunas, ctx, linhas, totais);
}

bool ExportService::abrirArquivo(const QString& caminho) { return SeletorArquivos::abrirArquivo(caminho); }
