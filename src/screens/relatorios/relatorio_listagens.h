#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "providers/relatorio_provider.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "services/printing/export_service.h"

// Title and breadcrumb of each report kind.
struct TipoRelatorioMeta {
  QString titulo;
  QString breadcrumb;
  static TipoRelatorioMeta de(TipoRelatorio tipo);
};

// The cell formats of the report tables and their export.
namespace RelatorioFormato {
QString percentual(double v);        // 12.5%, -3.0%: one decimal and a point
QString quantidade(double v);        // 1.234,500
QString quantidadeEnxuta(double v);  // 2 or 1,5
QString dinheiro(qint64 centavos);
QString dataHora(const QDateTime& d);  // dd/MM/yyyy HH:mm
QString data(const QDateTime& d);
QString margemKpi(const std::optional<double>& margem);  // 31.4% or "sem dados"
// "" stays ""; otherwise lower case with the first letter upper (EM_ABERTO -> Em_aberto).
QString capitalizarStatus(const QString& status);
BadgeRelatorio badgeStatus(const QString& status);
// "Consumidor Final" for blank or "null" names.
QString clienteExibido(const QString& nome);
}  // namespace RelatorioFormato

// The rows of the active kind, each report in its own table layout, or the empty message.
struct TabelaRelatorioMontada {
  QList<ColunaRelatorio> colunas;
  QList<QList<CelulaRelatorio>> linhas;
  QString mensagemVazia;
};
TabelaRelatorioMontada montarTabelaRelatorio(const RelatorioProvider& provider);

// How many rows the active kind shows.
int totalItensParaTipo(const RelatorioProvider& provider);

// The listing of the rows the holder has for the active kind, as exported.
ExportService::Listagem listagemRelatorio(const RelatorioProvider& provider);

// The sales table's kinds.
bool tipoMostraVendas(TipoRelatorio tipo);
