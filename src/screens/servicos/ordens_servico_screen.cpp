/*
 * Shows the work orders in a table with summary figures, and leads from a row to the order's form,
 * its DANFSe, its fiscal details or its deletion. The first show resolves the dependencies and
 * calls carregar, which reads the company and the orders into empresa_ and lista_; atualizar then
 * rebuilds table and figures from them. Search and status changes go through carregar too. Rows
 * refer to orders by their index in lista_, and the captions from acoesDaLinha are also the keys
 * by which acaoDaLinha picks an action. The form takes the list's place in pilha_ and reports back
 * through callbacks.
 */
#include "screens/servicos/ordens_servico_screen.h"

#include <QDir>
#include <QFile>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/constants/app_colors.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/cliente_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/nfse_repository.h"
#include "repositories/ordem_servico_repository.h"
#include "screens/main_layout/main_layout.h"
#include "screens/servicos/ordem_servico_form_page.h"
#include "services/fiscal/danfe/nfse_danfse_service.h"
#include "services/ordem_servico/ordem_servico_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// Compares the upper-cased code, so the case in which a status was stored does not matter. An
// unknown status is shown as it was stored instead of leaving the cell blank.
QString ossRotuloStatus(const QString& status) {
  const QString s = status.toUpper();
  if (s == OrdemServicoModel::kFaturada) return QStringLiteral("Faturada (NFS-e)");
  if (s == OrdemServicoModel::kConcluida) return QStringLiteral("Concluída");
  if (s == OrdemServicoModel::kEmAndamento) return QStringLiteral("Em Andamento");
  if (s == OrdemServicoModel::kAberta) return QStringLiteral("Aberta");
  if (s == OrdemServicoModel::kCancelada) return QStringLiteral("Cancelada");
  return status;
}

// Expects the raw status code, not the caption from ossRotuloStatus. Aberta, Cancelada and unknown
// codes share the grey at the end.
QColor ossCorStatus(const QString& status) {
  const QString s = status.toUpper();
  if (s == OrdemServicoModel::kFaturada) return QColor(0x16, 0xA3, 0x4A);
  if (s == OrdemServicoModel::kConcluida) return AppColors::primary();
  if (s == OrdemServicoModel::kEmAndamento) return QColor(0xD9, 0x77, 0x06);
  return QColor(0x64, 0x74, 0x8B);
}

}  // namespace

// pilha_ must exist before construir, which puts the list page into it. Nothing is read from the
// database here: the first showEvent does that, once the screen has its place in the widget tree.
OrdensServicoScreen::OrdensServicoScreen(ServicosDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("OrdensServicoScreen"));
  pilha_ = AppListFormStack::fill(this);
  construir();
}

OrdensServicoScreen::~OrdensServicoScreen() = default;

// Defined here and not in the header because QPointer needs the complete form class to convert its
// pointer, and the header only forward-declares it.
OrdemServicoFormPage* OrdensServicoScreen::formulario() const { return form_.data(); }

void OrdensServicoScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again whenever the screen reappears. The flag limits the set-up and the first
  // load to one run, so returning to the screen does not reload the list by itself.
  if (resolvido_) return;
  resolvido_ = true;
  MainLayout* layout = nullptr;
  // Climbs the parent chain and stops at the nearest MainLayout; without one, layout stays null
  // and the registry is skipped.
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  // A client provider given to the constructor wins over the shared one from the registry. This is
  // settled before completar runs on the dependencies.
  if (layout && layout->registry() && !deps_.clientes)
    deps_.clientes = layout->registry()->as<ClienteProvider>(HolderId::cliente);
  deps_.completar();
  carregar();
}

// The first matching state decides: invoiced, then cancelled, then the rest. An order in Em
// Andamento gets the three editing captions, and one in Aberta gets a fourth, "Excluir OS".
// Changing a caption also means changing the icon table in construir and the comparisons in
// acaoDaLinha.
QStringList OrdensServicoScreen::acoesDaLinha(const OrdemServicoModel& os) {
  if (os.isFaturada())
    return {QStringLiteral("Visualizar OS (Faturada)"), QStringLiteral("Visualizar DANFSe"),
            QStringLiteral("Visualizar / Copiar XML Oficial"), QStringLiteral("Histórico & Logs SEFIN")};
  if (os.status.toUpper() == OrdemServicoModel::kCancelada)
    return {QStringLiteral("Visualizar OS (Cancelada)"), QStringLiteral("Logs Fiscais")};
  QStringList a = {QStringLiteral("Editar OS"), QStringLiteral("Emitir NFS-e Nacional"),
                   QStringLiteral("Logs & XML Fiscais")};
  if (os.status.toUpper() == OrdemServicoModel::kAberta) a << QStringLiteral("Excluir OS");
  return a;
}

void OrdensServicoScreen::construir() {
  // The callbacks below are stored in other objects, so they hold a QPointer, which turns null
  // when the screen is destroyed, and test it before use.
  QPointer<OrdensServicoScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Ordens de Serviço (OS)");
  h.subtitle = QStringLiteral("Serviços > Ordens de Serviço");
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = QStringLiteral("Nova OS");
  // This container stays for the life of the page; atualizar only swaps the summary inside its
  // layout.
  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);
  AppFilterDropdown::Options fo;
  fo.hint = QStringLiteral("Status: Todos");
  fo.items = {{OrdemServicoModel::kAberta, QStringLiteral("Aberta")},
              {OrdemServicoModel::kEmAndamento, QStringLiteral("Em Andamento")},
              {OrdemServicoModel::kConcluida, QStringLiteral("Concluída")},
              {OrdemServicoModel::kFaturada, QStringLiteral("Faturada (NFS-e)")},
              {OrdemServicoModel::kCancelada, QStringLiteral("Cancelada")}};
  // An invalid or empty value means no status was picked and becomes nullopt, which lists all
  // statuses.
  fo.onChanged = [self](const QVariant& v) {
    if (self)
      self->setFiltroStatus(v.isValid() && !v.toString().isEmpty() ? std::optional<QString>(v.toString())
                                                                   : std::nullopt);
  };
  filtro_ = new AppFilterDropdown(fo);
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por número, cliente ou serviço...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  // busca_ is emptied before setFiltroStatus, because that call reloads the list with whatever
  // search text is stored then.
  b.onClearFilters = [self] {
    if (!self) return;
    if (self->barra_ && self->barra_->searchField()) self->barra_->searchField()->setText({});
    self->busca_.clear();
    if (self->filtro_) self->filtro_->setValue(QVariant());
    self->setFiltroStatus(std::nullopt);
  };
  b.filters = filtro_;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {AppDataColumn::of(QStringLiteral("NÚMERO"), 1, 90.0, Qt::AlignLeft, QStringLiteral("numero")),
               AppDataColumn::of(QStringLiteral("TOMADOR / CLIENTE"), 3, {}, Qt::AlignLeft, QStringLiteral("cliente")),
               AppDataColumn::of(QStringLiteral("SERVIÇOS / ITENS"), 3, {}, Qt::AlignLeft, QStringLiteral("itens")),
               AppDataColumn::of(QStringLiteral("DATA ABERTURA"), 1, 120.0, Qt::AlignLeft, QStringLiteral("data")),
               AppDataColumn::of(QStringLiteral("TOTAL"), 1, 120.0, Qt::AlignRight, QStringLiteral("total")),
               AppDataColumn::of(QStringLiteral("STATUS"), 1, 140.0, Qt::AlignCenter, QStringLiteral("status"))};
  // These indexes follow the order of the columns above: 0 is the number, 4 the total, 5 the
  // status. Inserting or moving a column means adjusting them.
  t.columns[0].color = [](const QVariantMap&) { return AppColors::primary(); };
  t.columns[4].color = [](const QVariantMap&) { return QColor(0x16, 0xA3, 0x4A); };
  // Reads statusBruto, a row value without a column of its own, because the visible status value
  // is already a caption.
  t.columns[5].color = [](const QVariantMap& r) {
    return ossCorStatus(r.value(QStringLiteral("statusBruto")).toString());
  };
  AppDataColumn acoes = AppDataColumn::of(QStringLiteral("AÇÕES"), 1, 170.0, Qt::AlignRight, {});
  // The index counts rows of lista_. The bounds test returns no buttons if the table asks for a
  // row that the list does not have.
  acoes.rowActions = [self](int linha) {
    QList<AppRowAction> r;
    if (!self || linha < 0 || linha >= self->lista_.size()) return r;
    // Keyed by the exact captions of acoesDaLinha. A caption without an entry gets an empty icon
    // name, since value() returns a default string.
    static const QHash<QString, QString> icones = {
        {QStringLiteral("Visualizar OS (Faturada)"), QStringLiteral("visibility")},
        {QStringLiteral("Visualizar DANFSe"), QStringLiteral("picture_as_pdf")},
        {QStringLiteral("Visualizar / Copiar XML Oficial"), QStringLiteral("code")},
        {QStringLiteral("Histórico & Logs SEFIN"), QStringLiteral("history")},
        {QStringLiteral("Visualizar OS (Cancelada)"), QStringLiteral("visibility")},
        {QStringLiteral("Logs Fiscais"), QStringLiteral("history")},
        {QStringLiteral("Editar OS"), QStringLiteral("edit")},
        {QStringLiteral("Emitir NFS-e Nacional"), QStringLiteral("receipt_long")},
        {QStringLiteral("Logs & XML Fiscais"), QStringLiteral("code")},
        {QStringLiteral("Excluir OS"), QStringLiteral("delete")}};
    for (const QString& a : acoesDaLinha(self->lista_.at(linha))) {
      QColor cor(0x64, 0x74, 0x8B);
      if (a == QLatin1String("Emitir NFS-e Nacional")) cor = AppColors::primary();
      if (a == QLatin1String("Excluir OS")) cor = QColor(0xDC, 0x26, 0x26);
      // The caption is captured by value, as the loop variable is gone when the button is clicked.
      r.append(AppRowAction{icones.value(a), a,
                            [self, a](int i) {
                              if (self) self->acaoDaLinha(i, a);
                            },
                            cor});
    }
    return r;
  };
  t.columns.append(acoes);
  t.emptyTitle = QStringLiteral("Nenhuma Ordem de Serviço encontrada");
  t.emptySubtitle = QStringLiteral("Clique no botão acima para abrir uma nova OS vinculando tomador e serviços.");
  t.itemLabel = QStringLiteral("registros");
  // A tap opens the order whatever its status, without asking the form to issue an NFS-e.
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->abrirFormulario(self->lista_.at(i));
  };
  tabela_ = new AppDataTable(t);
  listaPagina_ = AppListFormStack::addList(pilha_, h, resumo, barra_, tabela_);
}

// Dispatches on the caption alone. The prefix test "Visualizar OS" covers both the invoiced and
// the cancelled variant but not "Visualizar DANFSe".
void OrdensServicoScreen::acaoDaLinha(int linha, const QString& a) {
  if (linha < 0 || linha >= lista_.size()) return;
  // Taken as a copy, because a reload replaces lista_ and would leave a reference into it
  // dangling.
  const OrdemServicoModel os = lista_.at(linha);
  // Runs only within this call, so holding os by reference is sound. The argument is the tab to
  // open, and the order is passed by its id with no invoice or DPS attached. Without a company
  // nothing opens.
  auto detalhes = [this, &os](int aba) {
    if (!empresa_) return;
    deps_.completar();
    deps_.abrirDetalhesNfse(window(), {*empresa_, std::nullopt, std::nullopt, os.id, aba});
  };
  if (a.startsWith(QLatin1String("Visualizar OS")) || a == QLatin1String("Editar OS"))
    abrirFormulario(os);
  else if (a == QLatin1String("Emitir NFS-e Nacional"))
    abrirFormulario(os, true);
  else if (a == QLatin1String("Visualizar DANFSe"))
    visualizarNfse(os);
  else if (a == QLatin1String("Visualizar / Copiar XML Oficial"))
    detalhes(2);
  else if (a == QLatin1String("Histórico & Logs SEFIN") || a == QLatin1String("Logs Fiscais"))
    detalhes(1);
  else if (a == QLatin1String("Logs & XML Fiscais"))
    detalhes(0);
  else if (a == QLatin1String("Excluir OS"))
    confirmarExcluir(os);
}

// Reads company and orders in two separate steps. A failed company read is only logged and leaves
// empresa_ as it was, and the listing still runs; a failed listing shows a popup and keeps the
// previous lista_. Either way atualizar runs at the end, which also ends the table's loading
// state.
void OrdensServicoScreen::carregar() {
  if (tabela_) tabela_->setLoading(true);
  try {
    empresa_ = EmpresaRepository(deps_.banco()).getEmpresaPrincipal();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[OS] Empresa não lida: ") + QString::fromUtf8(e.what()));
  }
  try {
    const QString termo = busca_.trimmed();
    // A search of blanks only is trimmed to nothing and passed as nullopt, so "  " lists the same
    // as no search. Without a company the company filter is nullopt as well.
    lista_ = OrdemServicoRepository({deps_.banco(), &deps_.fila()})
                 .listar(termo.isEmpty() ? std::nullopt : std::optional<QString>(termo),
                         empresa_ ? std::optional<QString>(empresa_->id) : std::nullopt, status_);
  } catch (const std::exception& e) {
    showBlurredPopup(this,
                     QStringLiteral("Não foi possível listar as Ordens de Serviço: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Carregar"), PopupType::error);
  }
  atualizar();
}

void OrdensServicoScreen::setBusca(const QString& texto) {
  busca_ = texto;
  carregar();
}

void OrdensServicoScreen::setFiltroStatus(const std::optional<QString>& status) {
  status_ = status;
  carregar();
}

// Sums over the listed orders, so search and status filter change the figures. For example, an
// Aberta of 10000, a Faturada of 25050 and a Cancelada of 5000 centavos, with only the Faturada
// linked to an invoice, give total 3, pendentes 1, faturadas 1 and valorCentavos 40050.
OrdensServicoScreen::Totais OrdensServicoScreen::totais() const {
  Totais t;
  for (const OrdemServicoModel& o : lista_) {
    ++t.total;
    if (o.status == OrdemServicoModel::kAberta || o.status == OrdemServicoModel::kEmAndamento) ++t.pendentes;
    // A linked invoice is enough to count here, whatever the status, so one order can be in both
    // pendentes and faturadas.
    if (o.status == OrdemServicoModel::kFaturada || o.nfseId.has_value()) ++t.faturadas;
    t.valorCentavos += o.valorLiquidoCentavos;
  }
  return t;
}

// Makes one row per order in the order of lista_; the row callbacks rely on that when they use a
// row number as an index.
void OrdensServicoScreen::atualizar() {
  QList<QVariantMap> linhas;
  for (const OrdemServicoModel& o : lista_) {
    QStringList descricoes;
    for (const OrdemServicoItemModel& i : o.itens) descricoes << i.descricao;
    QString itens = descricoes.join(QStringLiteral(", "));
    if (itens.trimmed().isEmpty()) itens = QStringLiteral("Nenhum item listado");
    QString cliente = o.clienteNome;
    const QString doc = o.clienteDocumento.value_or(QString());
    // The document is appended only when there is one, so a customer without it shows no trailing
    // separator.
    if (!doc.isEmpty()) cliente += QStringLiteral("  ·  ") + DocumentFormatter::formatCpfCnpj(doc);
    // The keys must match those given to the columns in construir. statusBruto carries the code
    // that the status colour is chosen by.
    linhas.append({{QStringLiteral("numero"), QStringLiteral("#%1").arg(o.numero)},
                   {QStringLiteral("cliente"), cliente},
                   {QStringLiteral("itens"), itens},
                   {QStringLiteral("data"), o.dataAbertura.toString(QStringLiteral("dd/MM/yyyy"))},
                   {QStringLiteral("total"), CurrencyFormatter::formatCentavos(o.valorLiquidoCentavos)},
                   {QStringLiteral("status"), ossRotuloStatus(o.status)},
                   {QStringLiteral("statusBruto"), o.status}});
  }
  tabela_->setItems(linhas);
  tabela_->setLoading(false);
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
  AppListBars::showClearFilters(barra_, !busca_.trimmed().isEmpty() || status_);
  // The old summary is removed first; otherwise each reload would add another header below the
  // last.
  AppListBars::clearSummary(resumo_);
  const Totais t = totais();
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total de OS"), QString::number(t.total), QStringLiteral("ordens registradas"), {}, {}},
       {QStringLiteral("Em Aberto / Execução"),
        QString::number(t.pendentes),
        QStringLiteral("pendentes de conclusão"),
        QColor(0xD9, 0x77, 0x06),
        {}},
       {QStringLiteral("Faturadas (NFS-e)"),
        QString::number(t.faturadas),
        QStringLiteral("com nota fiscal emitida"),
        QColor(0x16, 0xA3, 0x4A),
        {}},
       {QStringLiteral("Valor Total"),
        CurrencyFormatter::formatCentavos(t.valorCentavos),
        QStringLiteral("faturamento acumulado"),
        AppColors::primary(),
        {}}},
      QStringLiteral("TOTALIZADORES")));
}

// nullopt opens an empty form for a new order. The company is checked first because the form takes
// it by value from *empresa_.
void OrdensServicoScreen::abrirFormulario(const std::optional<OrdemServicoModel>& os, bool emitirNfse) {
  if (!empresa_) {
    showBlurredPopup(this, QStringLiteral("Configure a empresa emissora antes de abrir Ordens de Serviço."),
                     QStringLiteral("Empresa Não Configurada"), PopupType::warning);
    return;
  }
  // A form that is still open is closed before form_ is given the new one. No reload is needed, as
  // the list is about to be covered again.
  if (form_) fecharFormulario(false);
  deps_.completar();
  QPointer<OrdensServicoScreen> self(this);
  OrdemServicoFormPage::Acoes a;
  a.fechar = [self] {
    if (self) self->fecharFormulario(false);
  };
  // The form calls this after a change, so the list is read again; fechar above goes back to the
  // rows already loaded.
  a.salvo = [self] {
    if (self) self->fecharFormulario(true);
  };
  a.verDanfse = [self](const OrdemServicoModel& o) {
    if (self) self->visualizarNfse(o);
  };
  form_ = new OrdemServicoFormPage(*empresa_, os, emitirNfse, deps_, a);
  AppListFormStack::open(pilha_, form_);
}

// When closeForm reports false, nothing is reloaded.
void OrdensServicoScreen::fecharFormulario(bool recarregar) {
  if (!AppListFormStack::closeForm(pilha_, listaPagina_, form_)) return;
  if (recarregar) carregar();
}

// Repeats the status rule behind the row button, since this method is public and can be called for
// any order. The invoiced case comes first to give its own message instead of the general one
// about the status.
void OrdensServicoScreen::confirmarExcluir(const OrdemServicoModel& os) {
  if (os.isFaturada()) {
    showBlurredPopup(this, QStringLiteral("Não é possível excluir uma Ordem de Serviço faturada com NFS-e emitida."),
                     QStringLiteral("OS Faturada"), PopupType::warning);
    return;
  }
  if (os.status.toUpper() != OrdemServicoModel::kAberta) {
    showBlurredPopup(this, QStringLiteral("Apenas Ordens de Serviço com status \"Aberta\" podem ser excluídas."),
                     QStringLiteral("Status Não Permite Exclusão"), PopupType::warning);
    return;
  }
  QPointer<OrdensServicoScreen> self(this);
  // The order is captured by value, as the list may be reloaded while the dialog is open. In the
  // question the customer's name is filled in last, so a percent sign in it is not taken for a
  // placeholder.
  ConfirmDeleteDialog::open(
      window(), QStringLiteral("Excluir Ordem de Serviço?"),
      QStringLiteral("Deseja realmente excluir a OS nº %1 de \"%2\"? Esta ação não pode ser desfeita.")
          .arg(os.numero)
          .arg(os.clienteNome),
      [self, os] {
        if (!self) return;
        try {
          OrdemServicoRepository repo({self->deps_.banco(), &self->deps_.fila()});
          OrdemServicoService({self->deps_.banco(), &self->deps_.fila()}).excluir(os.id);
          // Reads the order back to confirm the outcome. Both a missing record and one marked
          // Cancelada count as deleted; any other status throws, and the catch below turns that
          // into the error popup.
          const auto lida = repo.obterPorId(os.id);
          if (lida && lida->status != OrdemServicoModel::kCancelada)
            throw AppException(QStringLiteral("a OS continua ativa após a exclusão."));
        } catch (const std::exception& e) {
          showBlurredPopup(self, QStringLiteral("Não foi possível excluir a OS: ") + QString::fromUtf8(e.what()),
                           QStringLiteral("Erro ao Excluir"), PopupType::error);
          return;
        }
        // Reloads before the toast, so the message appears over a list that already reflects the
        // deletion.
        self->carregar();
        AppToast::success(self->window(), QStringLiteral("OS nº %1 excluída com sucesso!").arg(os.numero));
      });
}

// Gets the PDF in steps: find the invoice, take its stored DANFSe or generate one, write it to a
// temporary file and open that. Exceptions from any step end in the single popup at the bottom.
void OrdensServicoScreen::visualizarNfse(const OrdemServicoModel& os) {
  try {
    std::optional<NfseModel> nfse;
    NfseRepository nfses({deps_.banco(), &deps_.fila()});
    if (os.nfseId && !os.nfseId->isEmpty()) nfse = nfses.obterPorId(*os.nfseId);
    // Falls back to a search by order id when the order has no invoice id or that id finds
    // nothing.
    if (!nfse && empresa_) nfse = nfses.obterPorOrdemServico(os.id);
    // Past this point both the invoice and the company are dereferenced.
    if (!nfse || !empresa_) {
      showBlurredPopup(this, QStringLiteral("NFS-e autorizada vinculada à OS nº %1.").arg(os.numero),
                       QStringLiteral("NFS-e da OS"), PopupType::info);
      return;
    }
    QByteArray pdf = nfse->danfsePdf.value_or(QByteArray());
    // A stored PDF is used as it is. Only without one is the DPS read, since generating the
    // document needs it together with the company and the invoice.
    if (pdf.isEmpty()) {
      const auto dps = NfseDpsRepository({deps_.banco(), &deps_.fila()}).obterPorId(nfse->dpsId);
      if (!dps) throw AppException(QStringLiteral("A NFS-e não tem DANFSe guardado nem a DPS para gerá-lo."));
      pdf = NFSeDanfseService::instance().gerarDanfsePdf(*dps, *empresa_, *nfse);
    }
    // The name depends only on the order number: order 12 always gives DANFSe_OS_12.pdf, and
    // Truncate discards what an earlier viewing left there.
    const QString caminho = QDir::temp().filePath(QStringLiteral("DANFSe_OS_%1.pdf").arg(os.numero));
    QFile f(caminho);
    // write returns the number of bytes taken or -1, so comparing with the size catches both a
    // short write and an error.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(pdf) != pdf.size())
      throw AppException(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral("."));
    // Closing flushes the buffered bytes, which must be on disk before another program opens the
    // file.
    f.close();
    deps_.completar();
    if (!deps_.abrirArquivo(caminho))
      throw AppException(QStringLiteral("Não foi possível abrir o arquivo ") + caminho + QStringLiteral("."));
  } catch (const std::exception& e) {
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Visualizar"), PopupType::error);
  }
}
