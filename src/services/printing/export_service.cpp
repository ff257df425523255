#include "services/printing/export_service.h"

#include <QRegularExpression>

#include "core/utils/log.h"
#include "platform/seletor_arquivos.h"

namespace {

// A cell that reads as a number ("-12", "1.234,56", "-R$ 2.500,75", "10%") stays as it is.
bool pareceNumero(const QString& t) {
  static const QRegularExpression numero(QStringLiteral(R"(^[-+]?\s*(R\$\s*)?\d[\d.]*(,\d+)?\s*%?$)"));
  return numero.match(t.trimmed()).hasMatch();
}

const QString kSeteSeparadores = QStringLiteral(";;;;;;;");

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
    if (perigoso && !pareceNumero(t)) t.prepend(QLatin1Char('\''));
  }
  t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray ExportService::textoPlanilha(const QStringList& colunas, const LinhasImpressao& linhas,
                                        const QString& nomeEmpresa, const ResumoTotais& totais, const QString& titulo,
                                        const QDateTime& momento) {
  QString s(QChar(0xFEFF));
  s += campo(nomeEmpresa, true) + kSeteSeparadores + QLatin1Char('\n');
  s +=
      campo(titulo + QStringLiteral(" - Gerado em: ") + momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), true) +
      kSeteSeparadores + QLatin1Char('\n');
  s += kSeteSeparadores + QLatin1Char('\n');
  if (!totais.isEmpty()) {
    for (const auto& [rotulo, valor] : totais)
      s += campo(rotulo, true) + QLatin1Char(';') + campo(valor, true) + QStringLiteral(";;;;;;\n");
    s += kSeteSeparadores + QLatin1Char('\n');
  }
  QStringList cab;
  for (const QString& c : colunas) cab << campo(c, true);
  s += cab.join(QLatin1Char(';')) + QLatin1Char('\n');
  for (const QStringList& linha : linhas) {
    QStringList campos;
    for (const QString& v : linha) campos << campo(v, true);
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
  const PrintDocumentContext ctx = context ? *context : PrintContextResolver::resolverContexto(nomeArquivo, titulo);
  return PrintLayoutService::instance().gerarESalvarPdfA4(colunas, ctx, linhas, totais);
}

bool ExportService::abrirArquivo(const QString& caminho) { return SeletorArquivos::abrirArquivo(caminho); }
