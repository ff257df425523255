/*
 * Holds the rules behind the sales history: period bounds, order of the list, labels, colours,
 * summary cards, export table and fiscal state. The functions keep no state and read no database
 * or clock: sales, summaries, documents and the current time come in as arguments, and texts or
 * small style values go out. Several rules are ordered tests in which the first match wins, so
 * moving a line changes what is shown. Where a fiscal summary is given it takes precedence over
 * the plain list of documents.
 */
#include "services/vendas/vendas_historico_regras.h"

#include <algorithm>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"

namespace VendasHistorico {

namespace {

const QColor kVermelho(0xDC, 0x26, 0x26);
const QColor kVermelhoFundo(0xFE, 0xF2, 0xF2);
const QColor kAmbar(0xD9, 0x77, 0x06);
const QColor kAmbarFundo(0xFF, 0xFB, 0xEB);
const QColor kVerde(0x16, 0xA3, 0x4A);
const QColor kCinza(0x64, 0x74, 0x8B);

// Blank counts as absent: "   " gives the fallback. A value that is used comes back untrimmed.
QString ou(const std::optional<QString>& v, const QString& fallback) {
  return v && !v->trimmed().isEmpty() ? *v : fallback;
}

// Compares case as it stands, so the caller lowers the text first. The words carry accents, hence
// fromUtf8.
bool contemAlguma(const QString& texto, std::initializer_list<const char*> palavras) {
  return std::any_of(palavras.begin(), palavras.end(),
                     [&](const char* p) { return texto.contains(QString::fromUtf8(p)); });
}

QString dataHoraSeg(const QDateTime& d) { return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

}  // namespace

// The caller supplies the current time, so one call works from a single instant. An unknown
// period, or PERSONALIZADA without a day, gives a default Limites.
Limites limitesPeriodo(const QString& periodo, const QDateTime& agora, const std::optional<QDate>& dia) {
  auto doDia = [](const QDate& d) { return Limites{QDateTime(d, QTime(0, 0, 0)), QDateTime(d, QTime(23, 59, 59))}; };
  if (periodo == QStringLiteral("HOJE")) return doDia(agora.date());
  if (periodo == QStringLiteral("ONTEM")) return doDia(agora.addSecs(-86400).date());
  // A rolling window of 604800 seconds, not whole days: at 15:00 on the 10th it starts at 15:00 on
  // the 3rd.
  if (periodo == QStringLiteral("7DIAS")) return Limites{agora.addSecs(-604800), agora};
  if (periodo == QStringLiteral("MES")) {
    const QDate d = agora.date();
    const QDate primeiro(d.year(), d.month(), 1);
    // The last day is found as the first of the next month minus one day, which handles month
    // lengths and leap years: 01/02/2024 gives 01/03/2024 and then 29/02/2024.
    return Limites{QDateTime(primeiro, QTime(0, 0, 0)),
                   QDateTime(primeiro.addMonths(1).addDays(-1), QTime(23, 59, 59))};
  }
  if (periodo == QStringLiteral("PERSONALIZADA") && dia) return doDia(*dia);
  return {};
}

QString textoPeriodo(const QString& periodo, const QDateTime& agora, const std::optional<QDate>& dia) {
  if (periodo == QStringLiteral("HOJE")) return QStringLiteral("Hoje");
  if (periodo == QStringLiteral("ONTEM")) return QStringLiteral("Ontem");
  if (periodo == QStringLiteral("7DIAS")) return QStringLiteral("Últimos 7 dias");
  if (periodo == QStringLiteral("MES")) return QStringLiteral("Este Mês");
  if (periodo == QStringLiteral("PERSONALIZADA") && dia) return dia->toString(QStringLiteral("dd/MM/yyyy"));
  // Any other period, or PERSONALIZADA without a day, shows seven calendar days counting today: on
  // 10/03/2025 the text is "04/03/2025 - 10/03/2025".
  const QDate hoje = agora.date();
  return hoje.addDays(-6).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
         hoje.toString(QStringLiteral("dd/MM/yyyy"));
}

QString textoStatus(const QString& status) {
  if (status == QStringLiteral("FINALIZADA")) return QStringLiteral("Finalizada");
  if (status == QStringLiteral("DEVOLUCOES")) return QStringLiteral("Com Estorno");
  if (status == QStringLiteral("CANCELADA")) return QStringLiteral("Cancelada");
  if (status == QStringLiteral("EM_ABERTO")) return QStringLiteral("Rascunho");
  if (status == QStringLiteral("SUSPENSA")) return QStringLiteral("Em Espera");
  if (status == QStringLiteral("NFCE_NAO_EMITIDA")) return QStringLiteral("NFC-e Não Emitida");
  return QStringLiteral("Todos");
}

// Newest first, on a copy, so the caller's list keeps its order. The stable sort leaves sales of
// the same instant as they came: A 10:00, B 12:00, C 10:00 gives B, A, C.
QList<VendaModel> vendasListadas(const QList<VendaModel>& vendas) {
  QList<VendaModel> out = vendas;
  std::stable_sort(out.begin(), out.end(),
                   [](const VendaModel& a, const VendaModel& b) { return a.dataHora > b.dataHora; });
  return out;
}

// Adds a second line only when it tells more than the sale's own payment text. A sale without
// payments gets none.
QString subtituloPagamento(const VendaModel& venda) {
  if (venda.pagamentos.size() > 1) {
    QStringList nomes;
    // Each name appears once, in order of first use: PIX, Dinheiro, PIX becomes "(PIX +
    // Dinheiro)".
    for (const auto& p : venda.pagamentos)
      if (!nomes.contains(p.formaPagamentoNome)) nomes << p.formaPagamentoNome;
    const QString lista = QStringLiteral("(") + nomes.join(QStringLiteral(" + ")) + QStringLiteral(")");
    // "MÚLTIPLO (PIX + Dinheiro)" already names them: said once
    if (venda.formaPagamento.contains(lista)) return {};
    return lista;
  }
  // With one payment, its name is shown only when it differs from the sale's text beyond letter
  // case: "pix" against "PIX" adds nothing.
  if (venda.pagamentos.size() == 1 &&
      venda.pagamentos.first().formaPagamentoNome.compare(venda.formaPagamento, Qt::CaseInsensitive) != 0)
    return venda.pagamentos.first().formaPagamentoNome;
  return {};
}

// The tests run from top to bottom on the lowered name and the first match wins. "MÚLTIPLO (PIX +
// Dinheiro)" therefore takes the cash style, because "dinheiro" is looked for before "pix" and
// "múltiplo".
EstiloPagamento estiloPagamento(const QString& nome, const QColor& primaria, bool paginaDetalhe) {
  const QString n = nome.toLower();
  if (contemAlguma(n, {"dinheiro", "especie"})) return {kVerde, QStringLiteral("payments")};
  if (n.contains(QStringLiteral("pix"))) return {QColor(0x0E, 0x38, 0x93), QStringLiteral("pix")};
  if (contemAlguma(n, {"debito", "débito"})) return {primaria, QStringLiteral("credit_card")};
  if (contemAlguma(n, {"credito", "crédito"})) return {QColor(0x02, 0x84, 0xC7), QStringLiteral("credit_score")};
  if (contemAlguma(n, {"vale", "refeicao", "refeição", "alimentacao", "alimentação"}))
    return {QColor(0xEA, 0x58, 0x0C), QStringLiteral("restaurant")};
  // The detail page stops here, so a plain "Múltiplo" is a grey wallet there and a green one
  // elsewhere.
  if (paginaDetalhe) return {kCinza, QStringLiteral("account_balance_wallet")};
  if (contemAlguma(n, {"múltiplo", "multiplo"})) return {kVerde, QStringLiteral("account_balance_wallet")};
  return {kCinza, QStringLiteral("payments")};
}

// One return flagged as total is enough. Partial returns are not added up to reach a total.
bool temEstornoTotal(const VendaModel& venda) {
  return std::any_of(venda.devolucoes.begin(), venda.devolucoes.end(), [](const auto& d) { return d.isTotal; });
}

// A return outranks the status. A sale without returns that is neither held nor a draft, such as a
// finalised one, gets an empty style, meaning no tag.
Estilo tagVenda(const VendaModel& venda) {
  if (venda.hasDevolucao())
    return {temEstornoTotal(venda) ? QStringLiteral("Estorno Total") : QStringLiteral("Estorno Parcial"), kVermelho,
            kVermelhoFundo};
  if (venda.status == StatusVenda::SUSPENSA) return {QStringLiteral("Em Espera"), kAmbar, kAmbarFundo};
  if (venda.status == StatusVenda::EM_ABERTO) return {QStringLiteral("Rascunho"), kAmbar, kAmbarFundo};
  return {};
}

// Returns are tested before the status, so a sale with a return shows it whatever its status is.
// statusDetalhe differs: it looks at returns only for a finalised sale.
Estilo statusLista(const VendaModel& venda) {
  if (venda.hasDevolucao())
    return {temEstornoTotal(venda) ? QStringLiteral("Estornada") : QStringLiteral("Estorno Parcial"), kVermelho,
            kVermelhoFundo};
  switch (venda.status) {
    case StatusVenda::FINALIZADA:
      return {QStringLiteral("Finalizada"), kVerde, QColor(0xED, 0xFC, 0xF2)};
    case StatusVenda::CANCELADA:
      return {QStringLiteral("Cancelada"), kVermelho, kVermelhoFundo};
    case StatusVenda::SUSPENSA:
      return {QStringLiteral("Em Espera"), kAmbar, kAmbarFundo};
    case StatusVenda::CANCELAMENTO_PENDENTE:
    case StatusVenda::RECONCILIACAO_NECESSARIA:
      return {QStringLiteral("Canc. Pendente"), kAmbar, kAmbarFundo};
    // Drafts land here, and so would any status without a case above.
    default:
      return {QStringLiteral("Rascunho"), kAmbar, kAmbarFundo};
  }
}

// Counts only finalised sales whose fiscal status is a configuration or communication error; a
// rejected document is not included. The sale holds that status as text, so it is compared with
// the stored form of each enum value.
bool nfceNaoEmitida(const VendaModel& venda) {
  if (venda.status != StatusVenda::FINALIZADA) return false;
  return venda.statusFiscal == StatusDocumentoFiscalTexto::armazenado(StatusDocumentoFiscal::erroConfiguracao) ||
         venda.statusFiscal == StatusDocumentoFiscalTexto::armazenado(StatusDocumentoFiscal::erroComunicacao);
}

Estilo fiscalLista(const VendaModel& venda) {
  if (!nfceNaoEmitida(venda)) return {};
  return {QStringLiteral("NFC-e não emitida"), kAmbar, kAmbarFundo};
}

// One cell holds one figure, and the surcharge is tested first: with 500 cents of surcharge and
// 200 of discount, only the surcharge shows. A dash stands for neither.
Estilo descontosLista(const VendaModel& venda) {
  if (venda.acrescimoCentavos >= 1)
    return {QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(venda.acrescimoCentavos), kAmbar, {}};
  if (venda.descontoCentavos >= 1)
    return {QStringLiteral("- ") + CurrencyFormatter::formatCentavos(venda.descontoCentavos), kVermelho, {}};
  return {QStringLiteral("-"), QColor(0x94, 0xA3, 0xB8), {}};
}

// The terminal falls back in steps: its name, then the cash register id, then "PDV". With no user
// name, no terminal name and register 3, the line is "Operador • Caixa #3".
QString operadorLinha(const VendaModel& venda) {
  QString terminal = venda.terminalNome.value_or(QString());
  if (terminal.trimmed().isEmpty())
    terminal =
        venda.caixaId && !venda.caixaId->isEmpty() ? QStringLiteral("Caixa #") + *venda.caixaId : QStringLiteral("PDV");
  return ou(venda.usuarioNome, QStringLiteral("Operador")) + QStringLiteral(" • ") + terminal;
}

// Only formats the summary's figures; nothing is recounted from the sales.
Cartoes cartoes(const ResumoVendas& resumo, const QColor& primaria) {
  Cartoes c;
  c.vendasPeriodo = {CurrencyFormatter::formatCentavos(resumo.totalFinalizadasCentavos),
                     QString::number(resumo.finalizadas) + QStringLiteral(" vendas finalizadas"),
                     QColor(0x0F, 0x17, 0x2A)};
  // lines actually sold: drafts, held and cancelled sales sold nothing
  c.quantidade = {QString::number(resumo.itensFinalizadas), QStringLiteral("itens comercializados"), primaria};
  c.ticketMedio = {CurrencyFormatter::formatCentavos(resumo.ticketMedioCentavos()), QStringLiteral("por transação"),
                   kVerde};
  // Cancelled sales and sales with returns share one card: 2 and 1 give 3, in red. At zero the
  // card turns grey. The amount beneath is the summary's own figure.
  const int estornos = resumo.canceladas + resumo.comDevolucao;
  c.estornos = {QString::number(estornos), CurrencyFormatter::formatCentavos(resumo.estornadoCentavos),
                estornos > 0 ? kVermelho : kCinza};
  return c;
}

// Rows keep the order of the list received. The totals draw on two sources: the number of sales
// and the drafts are counted from the list, while the billed amount and the cancellations come
// from the summary. They agree only when both describe the same set of sales.
ExportService::Listagem listagem(const ResumoVendas& resumo, const QList<VendaModel>& listadas) {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("vendas");
  l.titulo = QStringLiteral("Histórico de Vendas");
  l.colunas = {QStringLiteral("Venda #"), QStringLiteral("Data/Hora"),
               QStringLiteral("Cliente"), QStringLiteral("Forma(s) de Pagamento"),
               QStringLiteral("Itens"),   QStringLiteral("Total (R$)"),
               QStringLiteral("Status")};
  for (const VendaModel& v : listadas) {
    QStringList formas;
    for (const auto& p : v.pagamentos) formas << p.formaPagamentoNome;
    // The seven cells must follow the order of the columns above, since nothing but position ties
    // a value to its heading.
    l.linhas << QStringList{QStringLiteral("#") + v.numeroVenda,
                            v.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                            ou(v.clienteNome, QStringLiteral("Consumidor Final")),
                            formas.join(QStringLiteral(", ")),
                            QString::number(v.itens.size()) + QStringLiteral(" itens"),
                            CurrencyFormatter::formatCentavos(v.totalCentavos),
                            StatusVendaTexto::nome(v.status).toUpper()};
  }
  // Held sales are counted as drafts here, though their own rows keep a separate status text.
  int rascunhos = 0;
  for (const VendaModel& v : listadas)
    if (v.status == StatusVenda::EM_ABERTO || v.status == StatusVenda::SUSPENSA) ++rascunhos;
  l.totais = {{QStringLiteral("Total de Vendas"), QString::number(listadas.size())},
              {QStringLiteral("Total Faturado"), CurrencyFormatter::formatCentavos(resumo.totalFinalizadasCentavos)},
              {QStringLiteral("Canceladas"), QString::number(resumo.canceladas)},
              {QStringLiteral("Rascunhos"), QString::number(rascunhos)}};
  return l;
}

// Fills the state text and, for a sale that is not finalised, the banner above the detail page.
// Fields left unset keep their defaults, so a finalised sale has no banner text.
StatusDetalhe statusDetalhe(const VendaModel& venda) {
  StatusDetalhe s;
  switch (venda.status) {
    case StatusVenda::FINALIZADA:
      // Returns matter only within this case: one flagged total gives "Estornada", otherwise
      // "Estorno Parcial".
      if (venda.hasDevolucao()) {
        s.texto = temEstornoTotal(venda) ? QStringLiteral("Estornada") : QStringLiteral("Estorno Parcial");
        s.cor = kVermelho;
      } else {
        s.texto = QStringLiteral("Finalizada");
        s.cor = kVerde;
      }
      return s;
    case StatusVenda::CANCELADA:
      s.texto = QStringLiteral("Cancelada");
      s.cor = kVermelho;
      s.bannerTitulo = QStringLiteral("VENDA CANCELADA / ANULADA");
      s.bannerTexto = QStringLiteral(
          "Esta venda foi cancelada no sistema e os itens foram estornados ao estoque. Comprovantes impressos desta "
          "venda conterão o aviso de cancelamento.");
      s.bannerPill = QStringLiteral("CANCELADA");
      s.corTotal = kVermelho;
      return s;
    // Both statuses read the same to the user. The sale's own note, when not blank, replaces the
    // standard text, and this is the one case that sets bannerReconciliar; it sets no pill.
    case StatusVenda::CANCELAMENTO_PENDENTE:
    case StatusVenda::RECONCILIACAO_NECESSARIA:
      s.texto = QStringLiteral("Canc. Pendente");
      s.cor = kAmbar;
      s.bannerTitulo = QStringLiteral("CANCELAMENTO PENDENTE DE RECONCILIAÇÃO");
      s.bannerTexto = ou(venda.observacao, QStringLiteral("Esta venda possui estornos pendentes de confirmação junto "
                                                          "às adquirentes ou SEFAZ."));
      s.bannerReconciliar = true;
      s.corTotal = kAmbar;
      return s;
    // A held sale has its own words; whatever else arrives here is presented as a draft.
    default: {
      const bool suspensa = venda.status == StatusVenda::SUSPENSA;
      s.texto = suspensa ? QStringLiteral("Em Espera") : QStringLiteral("Rascunho");
      s.cor = kAmbar;
      s.bannerTitulo =
          suspensa ? QStringLiteral("VENDA EM ESPERA (SUSPENSA)") : QStringLiteral("VENDA EM RASCUNHO (EM ABERTO)");
      s.bannerTexto = QStringLiteral(
          "Esta venda ainda não foi finalizada no PDV e não gerou movimentação definitiva de caixa/estoque. "
          "Comprovantes impressos conterão o destaque de documento não fiscal sem valor.");
      s.bannerPill = suspensa ? QStringLiteral("EM ESPERA") : QStringLiteral("RASCUNHO");
      s.corTotal = kAmbar;
      return s;
    }
  }
}

// The label comes from the summary, while the colour is chosen here. More than one flag may be
// set, so the order ranks them: authorised with contingency shows green, not amber.
Estilo fiscalKpi(const std::optional<VendaFiscalSummary>& r) {
  if (!r) return {QStringLiteral("Sem documento fiscal"), kCinza, {}};
  QColor cor = kCinza;
  if (r->autorizado)
    cor = kVerde;
  else if (r->emContingencia)
    cor = kAmbar;
  else if (r->emProcessamento)
    cor = QColor(0x02, 0x84, 0xC7);
  else if (r->rejeitado || r->cancelado)
    cor = kVermelho;
  return {r->headerKpiLabel(), cor, {}};
}

QString rotuloStatusDocumento(StatusDocumentoFiscal s) { return StatusDocumentoFiscalTexto::rotulo(s); }

// Authorised is tested before contingency, so a contingency document that has since been
// authorised shows "AUTORIZADA". Three statuses on the way to an answer share "PROCESSANDO", and
// the rest show their own label in capitals.
Estilo badgeDocumento(const FiscalDocumentoModel& d) {
  using S = StatusDocumentoFiscal;
  if (d.statusFiscal == S::autorizado) return {QStringLiteral("AUTORIZADA"), kVerde, QColor(0xED, 0xFC, 0xF2)};
  if (d.isContingencia()) return {QStringLiteral("CONTINGÊNCIA"), kAmbar, kAmbarFundo};
  if (d.statusFiscal == S::rejeitado) return {QStringLiteral("REJEITADA"), kVermelho, kVermelhoFundo};
  if (d.statusFiscal == S::cancelado)
    return {QStringLiteral("CANCELADA"), QColor(0x47, 0x55, 0x69), QColor(0xF1, 0xF5, 0xF9)};
  if (d.statusFiscal == S::transmitindo || d.statusFiscal == S::aguardandoEnvio || d.statusFiscal == S::validando)
    return {QStringLiteral("PROCESSANDO"), QColor(0x02, 0x84, 0xC7), QColor(0xE0, 0xF2, 0xFE)};
  return {rotuloStatusDocumento(d.statusFiscal).toUpper(), kCinza, QColor(0xF1, 0xF5, 0xF9)};
}

QString itensVolumes(const VendaModel& venda) {
  double unidades = 0;
  for (const auto& i : venda.itens) unidades += i.quantidade;
  const auto n = venda.itens.size();
  return QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" itens")) + QStringLiteral(" (") +
         CurrencyFormatter::formatQuantity(unidades) + QStringLiteral(" un)");
}

// The summary's choice comes first. Without one, the first document of the original sale or
// non-derived model 65 is taken, and only then the first non-derived document of another model.
// With a non-derived 55 listed before a non-derived 65, the 65 is returned.
std::optional<FiscalDocumentoModel> docPrincipal(const std::optional<VendaFiscalSummary>& r,
                                                 const QList<FiscalDocumentoModel>& docs) {
  if (r && r->documentoPrincipal) return r->documentoPrincipal;
  for (const auto& d : docs)
    if (d.tipoOrigem == QStringLiteral("VENDA_ORIGINAL") || (!d.isDerivado && d.modelo == QStringLiteral("65")))
      return d;
  for (const auto& d : docs)
    if (!d.isDerivado) return d;
  return std::nullopt;
}

// Both conditions count: a model 55 issued directly for the sale is not derived and is passed
// over, leaving none if there is no other.
std::optional<FiscalDocumentoModel> nfeDerivada(const std::optional<VendaFiscalSummary>& r,
                                                const QList<FiscalDocumentoModel>& docs) {
  if (r && r->nfeDerivada) return r->nfeDerivada;
  for (const auto& d : docs)
    if (d.modelo == QStringLiteral("55") && d.isDerivado) return d;
  return std::nullopt;
}

namespace {
bool algumAutorizado(const QList<FiscalDocumentoModel>& docs, const QString& modelo) {
  return std::any_of(docs.begin(), docs.end(), [&](const auto& d) {
    return d.modelo == modelo && d.statusFiscal == StatusDocumentoFiscal::autorizado;
  });
}
}  // namespace

// A summary, when present, answers alone: if it says no, the documents are not consulted. The list
// serves only when there is no summary. temNfeAutorizada follows the same rule for model 55.
bool temNfcAutorizada(const std::optional<VendaFiscalSummary>& r, const QList<FiscalDocumentoModel>& docs) {
  return r ? r->temNfceAutorizada : algumAutorizado(docs, QStringLiteral("65"));
}

bool temNfeAutorizada(const std::optional<VendaFiscalSummary>& r, const QList<FiscalDocumentoModel>& docs) {
  return r ? r->temNfeAutorizada : algumAutorizado(docs, QStringLiteral("55"));
}

// Picks one group of fiscal actions by rank. Processing comes first, so issuing is not offered
// while a document is under way. An authorised NF-e outranks an authorised NFC-e: with both, the
// result is verNfe. Issuing is what remains when no other state applies.
GrupoFiscal grupoFiscal(const std::optional<VendaFiscalSummary>& r, bool emitindoNfce, bool temNfc, bool temNfe) {
  if (emitindoNfce || (r && r->emProcessamento)) return GrupoFiscal::processando;
  if (temNfe) return GrupoFiscal::verNfe;
  if (temNfc) return GrupoFiscal::verNfceEmitirVinculada;
  if (r && r->podeCorrigirReenviar) return GrupoFiscal::corrigirReenviar;
  if (r && r->emContingencia) return GrupoFiscal::verContingencia;
  return GrupoFiscal::emitir;
}

// Goes by names alone, in any letter case, without the stored kind of the payment method. The
// sale's own text is tried before the payments.
bool possuiFiado(const VendaModel& venda) {
  auto marca = [](const QString& t) {
    const QString u = t.toUpper();
    return u.contains(QStringLiteral("FIADO")) || u.contains(QStringLiteral("CREDITO LOJA")) ||
           u.contains(QStringLiteral("CREDIARIO"));
  };
  if (marca(venda.formaPagamento)) return true;
  return std::any_of(venda.pagamentos.begin(), venda.pagamentos.end(),
                     [&](const auto& p) { return marca(p.formaPagamentoNome); });
}

// Rebuilds the history from the document's present state, not from a log. The opening event is
// present for every document. Since the document has one status, at most one of authorised,
// rejected and cancelled follows, so a cancelled document no longer lists its authorisation. The
// offline event is independent of the status.
QList<EventoFiscal> eventosFiscais(const FiscalDocumentoModel& d, const VendaModel& venda) {
  const QString tipo =
      d.modelo == QStringLiteral("65") ? QStringLiteral("NFC-e (Mod. 65)") : QStringLiteral("NF-e (Mod. 55)");
  // Names come from the document first, then from the sale, then from a fixed text; blank values
  // are skipped at each step.
  const QString terminal = ou(d.terminalNome, ou(venda.terminalNome, QStringLiteral("Terminal Local")));
  const QString usuario = ou(d.usuarioNome, ou(venda.usuarioNome, QStringLiteral("Sistema")));
  const QString ambiente =
      d.ambiente == QStringLiteral("PRODUCAO") ? QStringLiteral("Produção") : QStringLiteral("Homologação");
  QList<EventoFiscal> out;
  // The number is padded with zeros to six digits: number 42 of series 1 gives "Nº 000042 (Série
  // 1)". Longer numbers are shown in full.
  out << EventoFiscal{tipo + QStringLiteral(" iniciado:"),
                      QStringLiteral("Nº %1 (Série %2)").arg(d.numero, 6, 10, QChar('0')).arg(d.serie),
                      dataHoraSeg(d.dataEmissao) + QStringLiteral(" • ") + terminal + QStringLiteral(" • ") + usuario};
  using S = StatusDocumentoFiscal;
  if (d.statusFiscal == S::autorizado)
    out << EventoFiscal{tipo + QStringLiteral(" autorizado:"),
                        d.protocoloAutorizacao && !d.protocoloAutorizacao->isEmpty()
                            ? QStringLiteral("Prot: ") + *d.protocoloAutorizacao
                            : QStringLiteral("Autorizado SEFAZ"),
                        d.dataAutorizacao ? dataHoraSeg(*d.dataAutorizacao) + QStringLiteral(" • SEFAZ ") + ambiente
                                          : QStringLiteral("SEFAZ Autorizada")};
  if (d.emitidaOffline())
    out << EventoFiscal{tipo + QStringLiteral(" contingência:"), QStringLiteral("Emissão Offline (FS-DA/SVC)"),
                        dataHoraSeg(d.dataEmissao) + QStringLiteral(" • ") + terminal};
  // The reason shown is the rejection message, else xmotivo, else a fixed text; a missing cstat
  // prints as "---".
  if (d.statusFiscal == S::rejeitado)
    out << EventoFiscal{tipo + QStringLiteral(" rejeitado:"),
                        QStringLiteral("cStat ") + ou(d.cstat, QStringLiteral("---")),
                        ou(d.mensagemRejeicao, ou(d.xmotivo, QStringLiteral("Rejeição SEFAZ")))};
  // The time shown is that of the document's last update, and it is left out when that date is not
  // valid.
  if (d.statusFiscal == S::cancelado)
    out << EventoFiscal{
        tipo + QStringLiteral(" cancelado:"), QStringLiteral("Cancelamento Homologado"),
        (d.atualizadoEm.isValid() ? dataHoraSeg(d.atualizadoEm) : QString()) + QStringLiteral(" • SEFAZ")};
  return out;
}

}  // namespace VendasHistorico
