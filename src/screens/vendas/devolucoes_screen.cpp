/*
 * Shows the recorded returns as a filtered table with totals, and exports, prints or opens what is
 * listed. The filter setters change one piece of state and then call redesenhar, which derives
 * listadas_ and totais_ again and refreshes the chips, the summary and the table from them. Table
 * row numbers are positions in listadas_, so the two must be replaced together. Filtering, sorting
 * and totalling are static functions that work only on their arguments, with the current time
 * passed in. The provider comes from the constructor's deps or, failing that, from the main layout
 * on the first show.
 */
#include "screens/vendas/devolucoes_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/venda_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "screens/main_layout/main_layout.h"
#include "screens/vendas/devolucao_venda_acoes.h"
#include "screens/vendas/modal_detalhes_devolucao.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace {

const QColor kDlVerde(0x16, 0xA3, 0x4A);
const QColor kDlLaranja(0xEA, 0x58, 0x0C);
const QColor kDlVermelho(0xDC, 0x26, 0x26);
const QColor kDlPrimaria(0x25, 0x63, 0xEB);
const QColor kDlCinza(0x64, 0x74, 0x8B);

// Builds the register's label for a table row. The short label is computed first, so a repository
// lookup that throws a std::exception still leaves something to show. It runs for each listed
// return that has a caixaId, on each redraw.
QString dlCaixaTexto(const QString& id) {
  QString rotulo = CaixaModel::rotuloDe({}, id);
  try {
    OutboxNulo semFila;
    rotulo = CaixaRepository(nullptr, semFila).rotuloSessao(id);
  } catch (const std::exception&) {
    // the short id stands in
  }
  return QStringLiteral("Caixa #") + rotulo;
}

}  // namespace

// Builds the widgets once; what depends on the data is filled in by redesenhar. The chips,
// resumoBox_ and tabela_ must exist before the call at the end, because redesenhar uses them
// without a null check.
DevolucoesScreen::DevolucoesScreen(DevolucoesScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("DevolucoesScreen"));
  // Filling the gaps in deps_ here lets the header's buttons call exportar and imprimir without
  // testing them first.
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  QPointer<DevolucoesScreen> self(this);
  // the print dialog opens even for an empty listing
  if (!deps_.imprimir)
    deps_.imprimir = [](QWidget* tela, const ExportService::Listagem& l) {
      ModalImpressaoExportacao::abrirParaListagem(tela, l.colunas, l.linhas, l.nomeArquivo, l.totais, l.titulo);
    };

  AppPageHeader::Options h;
  h.title = QStringLiteral("Devoluções & Estornos");
  h.subtitle = QStringLiteral("Gestão  >  Devoluções & Estornos");
  // The listing is built at the click, so print and export carry the rows and totals of the latest
  // redraw.
  h.onPrint = [self] {
    if (self) self->deps_.imprimir(self, self->listagem());
  };
  // an empty listing gets the export's own warning
  h.onExport = [self] {
    if (self) self->deps_.exportar(self, self->listagem());
  };
  // The header's "new" button serves as the refresh button here, with its own label and icon.
  h.onNew = [self] {
    if (self) self->aplicarFiltros();
  };
  h.newLabel = QStringLiteral("Atualizar");
  h.newIcon = QStringLiteral("refresh");

  // This host stays for the life of the page, while the summary inside it is replaced on each
  // redraw.
  auto* resumoHost = new QWidget;
  resumoBox_ = new QVBoxLayout(resumoHost);
  resumoBox_->setContentsMargins(0, 0, 0, 0);

  auto* filtros = new QWidget;
  auto* fh = new QHBoxLayout(filtros);
  fh->setContentsMargins(0, 0, 0, 0);
  buscaEdit_ = new QLineEdit;
  buscaEdit_->setObjectName(QStringLiteral("devolucoesBusca"));
  buscaEdit_->setPlaceholderText(QStringLiteral("Buscar por Venda #, Estorno ID, responsável, motivo, produto..."));
  buscaEdit_->setClearButtonEnabled(true);
  buscaEdit_->setMinimumWidth(340);
  // Typing filters at once, at each change of the text, with no delay or Enter key.
  connect(buscaEdit_, &QLineEdit::textChanged, this, [self](const QString& t) {
    if (self) self->definirBusca(t);
  });
  fh->addWidget(buscaEdit_, 1);
  // Makes a filter button whose menu opens on click. The menu is a child of the button and dies
  // with it; the button's text is left to redesenhar.
  auto chip = [](const QString& nome) {
    auto* b = new QToolButton;
    b->setObjectName(nome);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setStyleSheet(
        QStringLiteral("QToolButton{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;"
                       "padding:4px 10px;color:#0F172A;}"));
    b->setMenu(new QMenu(b));
    return b;
  };
  chipPeriodo_ = chip(QStringLiteral("devolucoesPeriodo"));
  // The first text of each pair is the code filtrarPorData compares, the second is what the menu
  // shows. `valor = valor` copies the code into the callback, as the loop variable is gone when
  // the action fires.
  for (const auto& [valor, texto] :
       QList<QPair<QString, QString>>{{QStringLiteral("TODOS"), QStringLiteral("Todo o Período")},
                                      {QStringLiteral("HOJE"), QStringLiteral("Hoje")},
                                      {QStringLiteral("ONTEM"), QStringLiteral("Ontem")},
                                      {QStringLiteral("7DIAS"), QStringLiteral("Últimos 7 dias")},
                                      {QStringLiteral("MES"), QStringLiteral("Este Mês")}})
    chipPeriodo_->menu()->addAction(texto, this, [this, valor = valor] { escolherPeriodo(valor); });
  // The picker is handed the day already chosen, or today when there is none. If it returns no
  // date, the current filter stays as it was.
  chipPeriodo_->menu()->addAction(QStringLiteral("Personalizada..."), this, [self] {
    if (!self) return;
    const QDateTime agora = self->agora();
    showCustomDatePicker(
        self, QDateTime(self->dia_.value_or(agora.date()), QTime(0, 0)),
        [self](std::optional<QDateTime> d) {
          if (self && d) self->escolherPeriodo(QStringLiteral("PERSONALIZADA"), d->date());
        },
        QDateTime(QDate(2020, 1, 1), QTime(0, 0)), agora.addSecs(31536000));
  });
  chipTipo_ = chip(QStringLiteral("devolucoesTipo"));
  for (const auto& [valor, texto] :
       QList<QPair<QString, QString>>{{QStringLiteral("TODOS"), QStringLiteral("Todos os Tipos")},
                                      {QStringLiteral("TOTAL"), QStringLiteral("Estorno Total")},
                                      {QStringLiteral("PARCIAL"), QStringLiteral("Estorno Parcial")}})
    chipTipo_->menu()->addAction(texto, this, [this, valor = valor] { escolherTipo(valor); });
  chipReembolso_ = chip(QStringLiteral("devolucoesReembolso"));
  // These codes are searched for inside the return's formaReembolso, in upper case, so they must
  // be parts of the recorded text and not just labels.
  for (const auto& [valor, texto] :
       QList<QPair<QString, QString>>{{QStringLiteral("TODOS"), QStringLiteral("Todas as Formas")},
                                      {QStringLiteral("DINHEIRO"), QStringLiteral("Dinheiro (Espécie)")},
                                      {QStringLiteral("PIX"), QStringLiteral("PIX Transferência")},
                                      {QStringLiteral("CARTAO"), QStringLiteral("Estorno em Cartão")},
                                      {QStringLiteral("CREDITO"), QStringLiteral("Crédito / Vale Loja")}})
    chipReembolso_->menu()->addAction(texto, this, [this, valor = valor] { escolherReembolso(valor); });
  fh->addWidget(chipPeriodo_);
  fh->addWidget(chipTipo_);
  fh->addWidget(chipReembolso_);
  auto* limparBtn = AppButton::secondary(QStringLiteral("Limpar"), [self] {
    if (self) self->limpar();
  });
  limparBtn->setObjectName(QStringLiteral("devolucoesLimpar"));
  fh->addWidget(limparBtn);

  AppDataTable::Options t;
  // The readers keep only the pointer to the key, so the key must outlive the table; string
  // literals do. Each key must match one that redesenhar writes: a missing key gives an empty text
  // or an invalid colour, with no error.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  auto cor = [](const char* k) {
    return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).value<QColor>(); };
  };
  t.columns = {
      AppDataColumn{QStringLiteral("ESTORNO / DATA"), 3, {}, Qt::AlignLeft, {}, {}, campo("estorno")},
      AppDataColumn{QStringLiteral("VENDA ORIGINAL"), 3, {}, Qt::AlignLeft, {}, {}, campo("venda"), cor("vendaCor")},
      AppDataColumn{QStringLiteral("RESPONSÁVEL / MOTIVO"), 4, {}, Qt::AlignLeft, {}, {}, campo("responsavel")},
      AppDataColumn{QStringLiteral("FORMA REEMBOLSO"), 3, {}, Qt::AlignLeft, {}, {}, campo("forma"), cor("formaCor")},
      AppDataColumn{QStringLiteral("TIPO"), 1, 110.0, Qt::AlignCenter, {}, {}, campo("tipo"), cor("tipoCor")},
      AppDataColumn{
          QStringLiteral("VALOR ESTORNADO"), 1, 130.0, Qt::AlignRight, {}, {}, campo("valor"), cor("valorCor")},
      AppDataColumn{QStringLiteral("AÇÕES"),
                    1,
                    95.0,
                    Qt::AlignCenter,
                    {},
                    {},
                    {},
                    {},
                    {AppRowAction{QStringLiteral("visibility"), QStringLiteral("Visualizar Detalhes do Estorno"),
                                  [self](int i) {
                                    if (self) self->abrirDetalhes(i);
                                  }},
                     AppRowAction{QStringLiteral("print"), QStringLiteral("Reimprimir Comprovante de Devolução"),
                                  [self](int i) {
                                    // The row number is checked against listadas_ before use,
                                    // since at() with an index out of range aborts a debug build
                                    // and is undefined otherwise.
                                    if (self && i >= 0 && i < self->listadas_.size())
                                      DevolucaoVendaAcoes::imprimirComprovante(self, self->listadas_.at(i));
                                  }}}},
  };
  t.emptyIcon = QStringLiteral("assignment_return");
  t.emptyTitle = QStringLiteral("Nenhuma devolução ou estorno registrado");
  t.emptySubtitle = QStringLiteral(
      "Quando houver estornos efetuados no sistema, eles serão exibidos aqui com rastreabilidade completa.");
  t.itemLabel = QStringLiteral("operações de devolução");
  t.itemLabelSingular = QStringLiteral("operação de devolução");
  t.itemFeminino = true;
  t.onRowTap = [self](int i) {
    if (self) self->abrirDetalhes(i);
  };
  tabela_ = new AppDataTable(t);
  tabela_->setObjectName(QStringLiteral("devolucoesTabela"));
  // The table is handed the whole filtered list each time, so there is no further page to load.
  tabela_->setHasReachedEnd(true);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumoHost;
  p.actionBar = filtros;
  p.body = tabela_;
  p.onRefresh = AppAction([self] {
    if (self) self->aplicarFiltros();
  });
  auto* page = new AppListPage(p, this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(page);
  // Only covers a provider handed in by the caller; one found through the main layout is connected
  // in showEvent. The `this` context ends the connection when the screen is destroyed.
  if (deps_.vendas) connect(deps_.vendas.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  redesenhar();
}

// All period filtering takes its "now" from here, so a clock given in deps_ fixes what "today"
// means.
QDateTime DevolucoesScreen::agora() const { return deps_.agora ? deps_.agora() : QDateTime::currentDateTime(); }

// Runs its start-up work on the first show only. Later shows keep the filters and rows as they are
// and do not reload.
void DevolucoesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregouUmaVez_) return;
  carregouUmaVez_ = true;
  QPointer<DevolucoesScreen> self(this);
  // the screen opens on its search, as the kit's lists do, not on the header's first button
  QTimer::singleShot(0, this, [self] {
    // The timer fires after the show event has been handled, and the screen may have been hidden
    // by then, hence the visibility test.
    if (self && self->buscaEdit_ && self->buscaEdit_->isVisible()) self->buscaEdit_->setFocus(Qt::OtherFocusReason);
  });
  // The provider lookup waits for the first show because it needs the parent chain, which may not
  // be in place when the constructor runs.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (!self->deps_.vendas) {
      // The nearest MainLayout ends the search, even if it has no registry. In that case vendas
      // stays null and the screen shows an empty list.
      for (QWidget* p = self; p; p = p->parentWidget())
        if (auto* layout = qobject_cast<MainLayout*>(p)) {
          if (layout->registry()) self->deps_.vendas = layout->registry()->as<VendaProvider>(HolderId::venda);
          break;
        }
      if (self->deps_.vendas)
        connect(self->deps_.vendas.data(), &AppStateHolder::changed, self, [self] {
          if (self) self->redesenhar();
        });
    }
    // Runs with or without a provider: with one it starts the load, without one it only redraws.
    self->aplicarFiltros();
  });
}

// Tells whether a return falls in the chosen period. Both times are brought to local time first,
// so a sale near midnight UTC counts for the day the user saw on the clock.
bool DevolucoesScreen::filtrarPorData(const QString& periodo, const std::optional<QDate>& dia, const QDateTime& data,
                                      const QDateTime& agora) {
  const QDateTime d = data.toLocalTime();
  const QDateTime a = agora.toLocalTime();
  // The day runs between 00:00:00 and 23:59:59 of the given date, both ends excluded.
  auto noDia = [&d](const QDate& dd) {
    return d > QDateTime(dd, QTime(0, 0, 0)) && d < QDateTime(dd, QTime(23, 59, 59));
  };
  if (periodo == QLatin1String("HOJE")) return noDia(a.date());
  if (periodo == QLatin1String("ONTEM")) return noDia(a.addSecs(-86400).date());
  // A sliding window of 604800 seconds, not seven calendar days: at 10:00 on 15 March it begins at
  // 10:00 on 8 March. It has no upper limit.
  if (periodo == QLatin1String("7DIAS")) return d > a.addSecs(-604800);
  if (periodo == QLatin1String("MES")) {
    // The last day is found as the day before the next month's first, which handles month lengths
    // and leap years: for February 2024, 1 March minus one day gives the 29th.
    const QDate primeiro(a.date().year(), a.date().month(), 1);
    const QDate ultimo = primeiro.addMonths(1).addDays(-1);
    return d > QDateTime(primeiro, QTime(0, 0, 0)) && d < QDateTime(ultimo, QTime(23, 59, 59));
  }
  if (periodo == QLatin1String("PERSONALIZADA")) return !dia || noDia(*dia);
  return true;
}

QString DevolucoesScreen::textoPeriodo(const QString& periodo, const std::optional<QDate>& dia) {
  if (periodo == QLatin1String("HOJE")) return QStringLiteral("Hoje");
  if (periodo == QLatin1String("ONTEM")) return QStringLiteral("Ontem");
  if (periodo == QLatin1String("7DIAS")) return QStringLiteral("Últimos 7 dias");
  if (periodo == QLatin1String("MES")) return QStringLiteral("Este Mês");
  if (periodo == QLatin1String("PERSONALIZADA") && dia) return DateFormatter::formatDate(QDateTime(*dia, QTime(0, 0)));
  return QStringLiteral("Todo o Período");
}

// A return must pass the period, the kind, the refund mode and the search to be listed. The input
// list is left untouched; the result is a new one, newest first.
QList<DevolucaoVendaModel> DevolucoesScreen::visiveis(const QList<DevolucaoVendaModel>& todas, const QString& periodo,
                                                      const std::optional<QDate>& dia, const QString& tipo,
                                                      const QString& reembolso, const QString& busca,
                                                      const QDateTime& agora) {
  // A search made only of spaces becomes empty here and filters nothing.
  const QString b = busca.trimmed().toLower();
  QList<DevolucaoVendaModel> out;
  for (const DevolucaoVendaModel& d : todas) {
    if (!filtrarPorData(periodo, dia, d.dataHora, agora)) continue;
    if (tipo == QLatin1String("TOTAL") && !d.isTotal) continue;
    if (tipo == QLatin1String("PARCIAL") && d.isTotal) continue;
    // A substring match without regard to case: "PIX" accepts a recorded "Pix Transferência" as
    // well as a plain "pix".
    if (reembolso != QLatin1String("TODOS") && !d.formaReembolso.toUpper().contains(reembolso.toUpper())) continue;
    if (!b.isEmpty()) {
      bool achou = false;
      // One matching field is enough, either of the return itself or of one of its items. The
      // whole search text must appear within a single field; words are not looked up separately.
      for (const QString& c : {d.numeroVenda, d.motivo, d.usuarioNome.value_or(QString()), d.formaReembolso, d.id})
        if (c.toLower().contains(b)) achou = true;
      for (const ItemDevolucaoModel& i : d.itens)
        if (i.descricaoProduto.toLower().contains(b) || i.codigoProduto.toLower().contains(b)) achou = true;
      if (!achou) continue;
    }
    out << d;
  }
  // The stable sort keeps returns with the same time in the order the provider gave them, so they
  // do not swap places between redraws.
  std::stable_sort(out.begin(), out.end(),
                   [](const DevolucaoVendaModel& a, const DevolucaoVendaModel& c) { return a.dataHora > c.dataHora; });
  return out;
}

// Expects the already filtered list, so the totals follow the filters and not the whole history.
TotaisDevolucoes DevolucoesScreen::totais(const QList<DevolucaoVendaModel>& visiveis) {
  TotaisDevolucoes t;
  t.quantidade = static_cast<int>(visiveis.size());
  for (const DevolucaoVendaModel& d : visiveis) {
    t.totalCentavos += d.valorTotalCentavos;
    const QString f = d.formaReembolso.toUpper();
    // the drawer's figure is what left a drawer, not what the return owed in cash
    t.dinheiroCentavos += d.saidaDoCaixaCentavos;
    // The return's full value counts as PIX when its mode mentions it. The cash figure comes from
    // another field, so cash and PIX need not add up to the total.
    if (f.contains(QStringLiteral("PIX"))) t.pixCentavos += d.valorTotalCentavos;
    // Each item is rounded before it is added: quantities 1.5 and 0.4 give 2 + 0 = 2 units.
    for (const ItemDevolucaoModel& i : d.itens) t.unidades += qRound64(i.quantidadeDevolver);
  }
  return t;
}

QString DevolucoesScreen::responsavelLista(const DevolucaoVendaModel& d) {
  if (d.usuarioNome) return *d.usuarioNome;
  if (d.usuarioId) return QStringLiteral("Usuário #") + *d.usuarioId;
  return QStringLiteral("Não informado");
}

void DevolucoesScreen::escolherPeriodo(const QString& periodo, const std::optional<QDate>& dia) {
  periodo_ = periodo;
  // The day is kept only for the custom period. Choosing another period drops it, so an old day
  // cannot come back and the picker starts from today again.
  dia_ = periodo == QLatin1String("PERSONALIZADA") ? dia : std::nullopt;
  redesenhar();
}

void DevolucoesScreen::escolherTipo(const QString& tipo) {
  tipo_ = tipo;
  redesenhar();
}

// The code is stored unchecked; one that no return's refund mode contains simply gives an empty
// list.
void DevolucoesScreen::escolherReembolso(const QString& reembolso) {
  reembolso_ = reembolso;
  redesenhar();
}

void DevolucoesScreen::definirBusca(const QString& texto) {
  busca_ = texto;
  // Setting the text fires textChanged, which calls this method again. The comparison stops that
  // at the second call, where the field already holds the same text.
  if (buscaEdit_ && buscaEdit_->text() != texto) buscaEdit_->setText(texto);
  redesenhar();
}

void DevolucoesScreen::limpar() {
  periodo_ = tipo_ = reembolso_ = QStringLiteral("TODOS");
  dia_.reset();
  busca_.clear();
  if (buscaEdit_) buscaEdit_->clear();
  redesenhar();
}

// Asks the provider for a load and redraws straight away, without waiting for its result; rows
// that arrive later come in through the provider's changed signal. The redraw also moves periods
// such as "HOJE" to the current time.
void DevolucoesScreen::aplicarFiltros() {
  if (deps_.vendas) deps_.vendas->carregarVendas();
  redesenhar();
}

void DevolucoesScreen::abrirDetalhes(int indice) {
  // An index outside the current list is ignored, so callers may pass the table's row number as it
  // comes.
  if (indice < 0 || indice >= listadas_.size()) return;
  ModalDetalhesDevolucao::abrir(this, listadas_.at(indice));
}

// Uses listadas_ and totais_ as the last redraw left them, so the document matches the screen.
// Nothing is filtered again here.
ExportService::Listagem DevolucoesScreen::listagem() const {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("devolucoes_estornos");
  l.titulo = QStringLiteral("Relatório de Devoluções e Estornos");
  // The eight headings and the eight values of each row below are matched by position; a column
  // added or moved in one must be changed in the other.
  l.colunas = {QStringLiteral("Devolução ID"), QStringLiteral("Venda Original #"),
               QStringLiteral("Data/Hora"),    QStringLiteral("Responsável"),
               QStringLiteral("Tipo"),         QStringLiteral("Forma Reembolso"),
               QStringLiteral("Motivo"),       QStringLiteral("Valor Estornado (R$)")};
  for (const DevolucaoVendaModel& d : listadas_)
    l.linhas << QStringList{d.id.left(8),
                            QStringLiteral("#") + d.numeroVenda,
                            DateFormatter::formatDateTime(d.dataHora, true),
                            responsavelLista(d),
                            d.isTotal ? QStringLiteral("Total") : QStringLiteral("Parcial"),
                            d.formaReembolso,
                            d.motivo,
                            CurrencyFormatter::formatCentavos(d.valorTotalCentavos)};
  // These figures cover the listed returns only, so a filtered export carries filtered totals.
  l.totais = {{QStringLiteral("Total de Devoluções"), QString::number(totais_.quantidade)},
              {QStringLiteral("Total Estornado"), CurrencyFormatter::formatCentavos(totais_.totalCentavos)},
              {QStringLiteral("Saídas em Dinheiro"), CurrencyFormatter::formatCentavos(totais_.dinheiroCentavos)},
              {QStringLiteral("Itens Retornados ao Estoque"), QString::number(totais_.unidades)}};
  return l;
}

// The single place where state becomes display: it filters, totals, then updates chips, summary
// and table, in that order, since the later steps read listadas_ and totais_. It must be called
// after each change of a filter or of the provider's data.
void DevolucoesScreen::redesenhar() {
  // Stands in for the provider's list when there is no provider, so the rest runs the same way and
  // shows zeros and an empty table.
  const QList<DevolucaoVendaModel> vazias;
  const QList<DevolucaoVendaModel>& todas = deps_.vendas ? deps_.vendas->devolucoes() : vazias;
  listadas_ = visiveis(todas, periodo_, dia_, tipo_, reembolso_, busca_, agora());
  totais_ = totais(listadas_);
  chipPeriodo_->setText(textoPeriodo(periodo_, dia_));
  chipTipo_->setText(QStringLiteral("Tipo: ") + (tipo_ == QLatin1String("TODOS")   ? QStringLiteral("Todos")
                                                 : tipo_ == QLatin1String("TOTAL") ? QStringLiteral("Total")
                                                                                   : QStringLiteral("Parcial")));
  // Only three codes have a label of their own; others are shown as stored, so "CARTAO" reads
  // "Reembolso: CARTAO".
  chipReembolso_->setText(QStringLiteral("Reembolso: ") +
                          (reembolso_ == QLatin1String("TODOS")      ? QStringLiteral("Todas")
                           : reembolso_ == QLatin1String("DINHEIRO") ? QStringLiteral("Dinheiro")
                           : reembolso_ == QLatin1String("PIX")      ? QStringLiteral("PIX")
                                                                     : reembolso_));
  // deleteLater waits for the event loop. Hiding and detaching the old summary takes it out of the
  // layout now, so it is not seen next to the new one until it is destroyed.
  if (resumo_) {
    resumo_->hide();
    resumo_->setParent(nullptr);
    resumo_->deleteLater();
  }
  resumo_ = new SummaryHeader(
      {{QStringLiteral("Total de Estornos"), QString::number(totais_.quantidade),
        QStringLiteral("operações no período"), std::nullopt, std::nullopt},
       {QStringLiteral("Valor Total Estornado"), CurrencyFormatter::formatCentavos(totais_.totalCentavos),
        QStringLiteral("reembolsado a clientes"), std::nullopt, std::nullopt},
       {QStringLiteral("Estorno em Dinheiro (Caixa)"), CurrencyFormatter::formatCentavos(totais_.dinheiroCentavos),
        QStringLiteral("saídas de caixa PDV"), std::nullopt, std::nullopt},
       {QStringLiteral("Estorno via PIX / Banco"), CurrencyFormatter::formatCentavos(totais_.pixCentavos),
        QStringLiteral("devoluções digitais"), std::nullopt, std::nullopt},
       {QStringLiteral("Itens Reintegrados ao Estoque"), QString::number(totais_.unidades),
        QStringLiteral("unidades retornadas"), std::nullopt, std::nullopt}},
      QStringLiteral("TOTALIZADORES"));
  resumoBox_->addWidget(resumo_);

  QList<QVariantMap> linhas;
  // One map per return, in the order of listadas_; skipping or reordering rows here would make the
  // row actions open the wrong return. A line break in a value puts a second line in the cell.
  for (const DevolucaoVendaModel& d : listadas_) {
    QVariantMap r;
    r[QStringLiteral("estorno")] = QStringLiteral("ID: ") + d.id.left(8).toUpper() + QStringLiteral("\n") +
                                   DateFormatter::formatDateTime(d.dataHora, true);
    // A return not tied to a register says so, and no repository lookup is made for it.
    r[QStringLiteral("venda")] = QStringLiteral("Venda #") + d.numeroVenda + QStringLiteral("\n") +
                                 (d.caixaId ? dlCaixaTexto(*d.caixaId) : QStringLiteral("Sem caixa vinculado"));
    r[QStringLiteral("vendaCor")] = kDlPrimaria;
    // The line break is added only with a reason, so a return without one does not end in a blank
    // line.
    r[QStringLiteral("responsavel")] =
        responsavelLista(d) + (d.motivo.isEmpty() ? QString() : QStringLiteral("\n") + d.motivo);
    const QString f = d.formaReembolso.toUpper();
    // The second line follows devolverAoCaixa and not the refund mode, so the two lines are
    // independent of each other.
    r[QStringLiteral("forma")] =
        d.formaReembolso + QStringLiteral("\n") +
        (d.devolverAoCaixa ? QStringLiteral("Subtraído do caixa") : QStringLiteral("Estorno externo/crédito"));
    r[QStringLiteral("formaCor")] = f.contains(QStringLiteral("DINHEIRO")) ? kDlVerde : kDlPrimaria;
    r[QStringLiteral("tipo")] = d.isTotal ? QStringLiteral("Total") : QStringLiteral("Parcial");
    r[QStringLiteral("tipoCor")] = d.isTotal ? kDlVermelho : kDlLaranja;
    // The value with the number of item entries under it, not of units: one product returned three
    // times over in a single entry reads "1 item".
    r[QStringLiteral("valor")] = CurrencyFormatter::formatCentavos(d.valorTotalCentavos) + QStringLiteral("\n") +
                                 QString::number(d.itens.size()) +
                                 (d.itens.size() == 1 ? QStringLiteral(" item") : QStringLiteral(" itens"));
    r[QStringLiteral("valorCor")] = kDlVermelho;
    linhas << r;
  }
  tabela_->setItems(linhas);
  // The loading state shows only while there is nothing to list, so a refresh leaves the present
  // rows on the screen.
  tabela_->setLoading(deps_.vendas && deps_.vendas->carregando() && listadas_.isEmpty());
  tabela_->setHasReachedEnd(true);
  // The count is that of the filtered list, the same number the first summary card shows.
  tabela_->setTotalCount(static_cast<int>(listadas_.size()));
}
