#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "models/venda_model.h"
#include "repositories/venda_repository.h"
#include "services/fiscal/venda_fiscal_service.h"
#include "services/printing/export_service.h"

// What the sales history shows, apart from its widgets: period bounds, row texts and colours,
// totals and the fiscal actions offered. The filter itself is the database's (FiltroVendas).
namespace VendasHistorico {

struct Limites {
  std::optional<QDateTime> inicio;
  std::optional<QDateTime> fim;
};

// Bounds of a period choice ("TODOS", "HOJE", "ONTEM", "7DIAS", "MES", "PERSONALIZADA").
Limites limitesPeriodo(const QString& periodo, const QDateTime& agora, const std::optional<QDate>& dia);
QString textoPeriodo(const QString& periodo, const QDateTime& agora, const std::optional<QDate>& dia);
QString textoStatus(const QString& status);

// The loaded sales as the page lists them: newest first.
QList<VendaModel> vendasListadas(const QList<VendaModel>& vendas);

QString subtituloPagamento(const VendaModel& venda);

struct Estilo {
  QString texto;
  QColor cor;
  QColor fundo;
};

// Colour and glyph name of a payment method; the detail page has no "múltiplo" rule and
// falls back to a wallet.
struct EstiloPagamento {
  QColor cor;
  QString icone;
};
EstiloPagamento estiloPagamento(const QString& nome, const QColor& primaria, bool paginaDetalhe = false);

bool temEstornoTotal(const VendaModel& venda);
// The tag beside the number badge; empty text when none.
Estilo tagVenda(const VendaModel& venda);
Estilo statusLista(const VendaModel& venda);
// A finalised sale whose NFC-e attempt ended without a document (a local refusal or no way
// to reach the emission): owed and not made. The list tags it and its filter finds it.
bool nfceNaoEmitida(const VendaModel& venda);
// The fiscal tag of a row; empty text when none.
Estilo fiscalLista(const VendaModel& venda);
// "+ R$ ..." for a surcharge, else "- R$ ..." for a discount, else "-".
Estilo descontosLista(const VendaModel& venda);
QString operadorLinha(const VendaModel& venda);

struct Cartao {
  QString valor;
  QString subtitulo;
  QColor cor;
};
struct Cartoes {
  Cartao vendasPeriodo;
  Cartao quantidade;
  Cartao ticketMedio;
  Cartao estornos;
};
// Every card comes from the totals of the whole filter, never from the loaded pages.
Cartoes cartoes(const ResumoVendas& resumo, const QColor& primaria);

ExportService::Listagem listagem(const ResumoVendas& resumo, const QList<VendaModel>& listadas);

// Detail page.
struct StatusDetalhe {
  QString texto;
  QColor cor;
  QString bannerTitulo;  // empty: no banner
  QString bannerTexto;
  QString bannerPill;
  bool bannerReconciliar = false;
  std::optional<QColor> corTotal;  // none: the settings' primary colour
};
StatusDetalhe statusDetalhe(const VendaModel& venda);
Estilo fiscalKpi(const std::optional<VendaFiscalSummary>& resumo);
QString rotuloStatusDocumento(StatusDocumentoFiscal s);
Estilo badgeDocumento(const FiscalDocumentoModel& d);
QString itensVolumes(const VendaModel& venda);

enum class GrupoFiscal { processando, verNfe, verNfceEmitirVinculada, corrigirReenviar, verContingencia, emitir };
GrupoFiscal grupoFiscal(const std::optional<VendaFiscalSummary>& resumo, bool emitindoNfce, bool temNfc, bool temNfe);

std::optional<FiscalDocumentoModel> docPrincipal(const std::optional<VendaFiscalSummary>& r,
                                                 const QList<FiscalDocumentoModel>& docs);
std::optional<FiscalDocumentoModel> nfeDerivada(const std::optional<VendaFiscalSummary>& r,
                                                const QList<FiscalDocumentoModel>& docs);
bool temNfcAutorizada(const std::optional<VendaFiscalSummary>& r, const QList<FiscalDocumentoModel>& docs);
bool temNfeAutorizada(const std::optional<VendaFiscalSummary>& r, const QList<FiscalDocumentoModel>& docs);
bool possuiFiado(const VendaModel& venda);

struct EventoFiscal {
  QString rotulo;
  QString valor;
  QString sub;
};
QList<EventoFiscal> eventosFiscais(const FiscalDocumentoModel& d, const VendaModel& venda);

}  // namespace VendasHistorico
