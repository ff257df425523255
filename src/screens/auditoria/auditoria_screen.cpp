/*
 * Lists audit records page by page, with filters, a details panel and export to PDF or CSV. A
 * filter change sets its field and ends in carregarDados(true), while scrolling appends through
 * carregarMais; both query in the background with a copy of the filter from filtroAtual. Results
 * land in registros_, total_ and selecionado_, from which atualizarTabela refreshes the table, the
 * status line and the panel. The constructor builds the page, the first show finds the providers
 * and loads the filter lists, and a change of export rights rebuilds the page from the same
 * fields.
 */
#include "screens/auditoria/auditoria_screen.h"

#include "core/audit/audit_context.h"
#include "core/audit/audit_export.h"
#include "core/audit/audit_service.h"
#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/date_formatter.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "screens/main_layout/main_layout.h"
#include "services/auditoria/consulta_auditoria_service.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Seconds, for addSecs: 365 × 24 × 60 × 60 = 31536000. A leap day within the period is not allowed
// for, so the default start then falls one calendar day later than the same date a year ago.
constexpr int kUmAno = 31536000;

// Makes a heading of a stored key: valor_total first becomes "valor total" and then goes through
// capitalizeFirst.
QString rotuloChave(QString key) {
  key.replace(QLatin1Char('_'), QLatin1Char(' '));
  return AuditLogModel::capitalizeFirst(key);
}

// Flattens a value into one line of text. Missing and null values become a dash, and containers
// are walked recursively, so a map with a = 1 and b = {c = 2} reads "a: 1, b: c: 2". A container
// without entries goes on to toString() like a plain value.
QString textoDe(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("-");
  if (v.metaType() == QMetaType::fromType<AuditDetails>() || v.typeId() == QMetaType::QVariantMap ||
      v.typeId() == QMetaType::QVariantList) {
    QStringList partes;
    const AuditDetails d = AuditDetails::fromVariant(v);
    for (const auto& [k, val] : d.entries()) partes << k + QStringLiteral(": ") + textoDe(val);
    if (!partes.isEmpty()) return partes.join(QStringLiteral(", "));
  }
  return v.toString();
}

// The caller's css comes after the transparent background, so a background given there wins; the
// coloured dot in chaveValor depends on that order.
QLabel* rotuloAuditoria(const QString& text, const QString& css, QWidget* parent = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("background:transparent; ") + css);
  return l;
}

QWidget* separador() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:#E2E8F0; border:none;"));
  return line;
}

// One label/value line of the side panel; with a colour, a small dot before the value.
QWidget* chaveValor(const QString& label, const QString& value, int labelWidth = 90,
                    std::optional<QColor> ponto = std::nullopt) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("auditoriaChaveValor"));
  // Both texts are also stored as properties, so a row can be found and read by its content
  // without searching its labels.
  row->setProperty("rotulo", label);
  row->setProperty("valor", value);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 3, 0, 3);
  h->setSpacing(8);
  auto* l = rotuloAuditoria(label, QStringLiteral("color:#64748B; font-size:12px;"));
  l->setFixedWidth(labelWidth);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  h->addWidget(l);
  if (ponto) {
    // A radius of 4 on a label of 8 by 8 pixels turns the square into a circle.
    auto* dot = rotuloAuditoria(QString(), QStringLiteral("background:%1; border-radius:4px;").arg(ponto->name()));
    dot->setFixedSize(8, 8);
    h->addWidget(dot, 0, Qt::AlignVCenter);
  }
  auto* v = rotuloAuditoria(value, QStringLiteral("color:#0F172A; font-size:12px; font-weight:600;"));
  v->setWordWrap(true);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  h->addWidget(v, 1);
  return row;
}

// "TODOS" first, shown with the placeholder; then the values offered.
QList<AppFilterEntry> entradas(const QStringList& valores, const QString& hint) {
  QList<AppFilterEntry> items{{QStringLiteral("TODOS"), hint}};
  for (const QString& v : valores) items.append({v, v});
  return items;
}

QString mostrarValor(const QString& atual, const QStringList& valores) {
  return valores.contains(atual) ? atual : QStringLiteral("TODOS");
}

QLabel* titulo(const QString& text) {
  return rotuloAuditoria(text, QStringLiteral("color:#0F172A; font-size:13px; font-weight:700; padding-top:4px;"));
}

}  // namespace

AuditoriaScreen::AuditoriaScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), repository_(deps_.repository) {
  setObjectName(QStringLiteral("AuditoriaScreen"));
  // Held through a shared_ptr because the background work takes a copy: a query still running when
  // the screen is destroyed keeps the repository alive until it ends.
  if (!repository_) repository_ = std::make_shared<AuditLogRepository>();
  const QDateTime agora = QDateTime::currentDateTime();
  dataInicio_ = agora.addSecs(-kUmAno);
  dataFim_ = agora;
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  // Built with the dependencies given so far. If the providers found at the first show change the
  // export right, resolverDependencias builds the page again.
  construirPagina();
}

AuditoriaScreen::~AuditoriaScreen() = default;

void AuditoriaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends this event each time the page is shown again, but the signal connection and the first
  // load must happen once. The providers come first, since the load needs the company id they lead
  // to.
  if (inicializado_) return;
  inicializado_ = true;
  resolverDependencias();
  // after the first frame, as the page is drawn with its progress indicator
  QPointer<AuditoriaScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->inicializarDados();
  });
}

// Waits for the first show because the MainLayout is looked for among the parents, which requires
// the page to be in its place. Dependencies passed in by the caller are kept; only the empty ones
// are filled.
void AuditoriaScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
    if (!deps_.configuracoes)
      deps_.configuracoes = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
  }
  if (!deps_.onVoltar && layout) {
    // The callback is stored in deps_ and may run much later, so it holds a guarded pointer and
    // does nothing once the layout is gone.
    QPointer<MainLayout> l(layout);
    deps_.onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
  if (deps_.usuarios) {
    // the export rights follow the logged-in user
    connect(deps_.usuarios, &AppStateHolder::changed, this, [this] {
      // A rebuild replaces every control on the page, so it takes place only if the right differs
      // from the one the page was built with, and not at each change of the provider.
      if (podeExportar() != podeExportarMostrado_) construirPagina();
    });
  }
  // The constructor may have built the page without a user provider, and such a page has no export
  // controls. This catches up at once instead of waiting for the next change.
  if (podeExportar() != podeExportarMostrado_) construirPagina();
}

// The first source that yields a value wins: the user's own company, the session's company for a
// logged-in user without one, the settings cnpj_cpf and then empresa_id, and last a fixed default.
// The record query, the filter lists and the export all use this id, so changing the order changes
// whose records are seen.
QString AuditoriaScreen::empresaId() const {
  if (deps_.usuarios && deps_.usuarios->usuarioLogado() &&
      !deps_.usuarios->usuarioLogado()->empresaId.trimmed().isEmpty())
    return deps_.usuarios->usuarioLogado()->empresaId;
  // a user without a company: the session's, which the session's rows carry
  if (deps_.usuarios && deps_.usuarios->usuarioLogado())
    if (const auto sessao = AuditContext::empresaDoRegistro(std::nullopt)) return *sessao;
  if (deps_.configuracoes) {
    const QVariantMap& s = deps_.configuracoes->todas();
    for (const char* key : {"cnpj_cpf", "empresa_id"}) {
      const QVariant v = s.value(QLatin1String(key));
      if (v.isValid() && !v.isNull()) return v.toString();
    }
  }
  return QStringLiteral("empresa-padrao");
}

// Without a user provider nobody may export. An administrator may in any case; for others the
// AUDIT_EXPORT action decides.
bool AuditoriaScreen::podeExportar() const {
  if (!deps_.usuarios) return false;
  const auto& u = deps_.usuarios->usuarioLogado();
  return (u && u->isAdmin) || deps_.usuarios->podeAcao(QStringLiteral("AUDIT_EXPORT"));
}

std::optional<QString> AuditoriaScreen::registroSelecionadoId() const {
  if (!selecionado_) return std::nullopt;
  return selecionado_->id();
}

AuditLogFiltro AuditoriaScreen::filtroAtual() const {
  AuditLogFiltro f;
  f.empresaId = empresaId();
  // The start keeps its time of day: midnight after definirPeriodo, but the current time one year
  // back with the default period.
  f.dataInicio = dataInicio_;
  // the whole last day, to its final millisecond
  f.dataFim = QDateTime(dataFim_.date(), QTime(23, 59, 59, 999));
  f.modulo = filtroModulo_;
  f.evento = filtroEvento_;
  f.situacao = filtroSituacao_;
  f.usuario = filtroUsuario_;
  // The field itself is read when it exists, so text typed but not submitted still counts in any
  // reload, such as a refresh or a new period. A term of blanks only leaves termoBusca unset.
  const QString termo = (busca_ ? busca_->text() : textoBusca_).trimmed();
  if (!termo.isEmpty()) f.termoBusca = termo;
  return f;
}

// --- loading ---------------------------------------------------------------------------

void AuditoriaScreen::inicializarDados() {
  // The company and the demonstration flag are worked out before the work is handed off, so the
  // background lambda needs neither the screen nor its providers, only copies.
  const QString empresa = empresaId();
  const bool demonstracao =
      deps_.configuracoes && AuditLogRepository::ehDocumentoDemonstracao(
                                 deps_.configuracoes->todas().value(QStringLiteral("cnpj_cpf")).toString());
  struct Listas {
    QStringList modulos, usuarios, eventos, situacoes;
  };
  auto repo = repository_;
  QPointer<AuditoriaScreen> self(this);
  runInBackground<Listas>(
      this,
      [repo, empresa, demonstracao] {
        // sample rows only ever go into the demonstration company
        if (demonstracao) repo->popularDadosDemonstracaoSeVazio(empresa);
        Listas l;
        // Read after the sample rows may have been written, so the lists of the demonstration
        // company already contain the values of those rows.
        l.modulos = repo->obterModulosDisponiveis(empresa);
        l.usuarios = repo->obterUsuariosDisponiveis(empresa);
        l.eventos = repo->obterEventosDisponiveis(empresa);
        l.situacoes = repo->obterSituacoesDisponiveis(empresa);
        return l;
      },
      [self](Listas l, std::exception_ptr error) {
        if (!self) return;
        if (error) {
          self->avisar(QStringLiteral("Erro ao preparar os filtros da auditoria: ") + describeException(error), true);
        } else {
          self->modulos_ = l.modulos;
          self->usuariosLista_ = l.usuarios;
          self->eventos_ = l.eventos;
          self->situacoes_ = l.situacoes;
          self->atualizarFiltrosVisiveis();
        }
        // Runs on success and on error alike. If the lists fail, the dropdowns keep what they had
        // and the records can still be consulted.
        self->carregarDados(true);
      });
}

void AuditoriaScreen::recarregar() { carregarDados(true); }

void AuditoriaScreen::carregarMais() {
  // Table scrolling may ask again while an answer is pending, so a running load of either kind
  // blocks a further one. With 50 of 120 rows held a page is fetched; with 120 of 120 the request
  // ends here.
  if (carregando_ || carregandoMais_ || registros_.size() >= total_) return;
  carregarDados(false);
}

// With reset the result replaces the list and starts from row 0; without it the next page is
// appended. Both go through the same query and callback, which tell them apart by the captured
// reset.
void AuditoriaScreen::carregarDados(bool reset) {
  if (reset) {
    carregando_ = true;
    // Only a full load raises the number, and an appended page carries the one it started under.
    // If a page was requested under 4 and a refresh makes it 5, the late page is dropped and
    // cannot be appended to the new list.
    ++geracao_;
  } else {
    carregandoMais_ = true;
  }
  // Index 0 is the loading indicator. An append leaves the table in view and uses only its
  // loading-more state.
  if (corpo_ && reset) corpo_->setCurrentIndex(0);
  if (table_) table_->setLoadingMore(carregandoMais_);
  const int geracao = geracao_;
  // The number of rows held is the position of the next one: with 50 loaded, rows 0 to 49 are
  // present and the next page starts at 50.
  const int offset = reset ? 0 : static_cast<int>(registros_.size());
  const AuditLogFiltro filtro = filtroAtual();
  textoBusca_ = busca_ ? busca_->text() : textoBusca_;
  struct Pagina {
    QList<AuditLogModel> registros;
    int total = 0;
  };
  auto repo = repository_;
  QPointer<AuditoriaScreen> self(this);
  runInBackground<Pagina>(
      this,
      [repo, filtro, offset] {
        Pagina p;
        p.registros = ConsultaAuditoriaService::pagina(*repo, kPagina, filtro, offset);
        // Counted again with the same filter on each load, so total_ can change between pages as
        // records are written.
        p.total = repo->countFiltered(filtro);
        return p;
      },
      [self, reset, geracao](Pagina p, std::exception_ptr error) {
        if (!self || geracao != self->geracao_) return;  // a newer full load owns the screen
        // Both flags are cleared together because a full load can overtake an append, whose own
        // result is then dropped above. Clearing only one would leave carregandoMais_ set and
        // block carregarMais from then on.
        self->carregando_ = false;
        self->carregandoMais_ = false;
        if (error) {
          // The rows loaded earlier stay. With carregando_ cleared, this call leaves the loading
          // indicator and shows them again, and carregado is emitted so that a listener also
          // learns of the end of a failed load. A superseded load emits nothing.
          self->atualizarTabela();
          self->avisar(QStringLiteral("Erro ao consultar auditoria: ") + describeException(error), true);
          emit self->carregado();
          return;
        }
        if (reset) {
          self->registros_ = p.registros;
        } else {
          self->registros_.append(p.registros);
        }
        self->total_ = p.total;
        std::optional<AuditLogModel> escolhido;
        // The selection is matched by id, not by position, since a record can move when newer ones
        // arrive. The match also replaces the stored copy with the fresh one. If the record is
        // gone the first row is chosen, and an empty list leaves no selection.
        if (self->selecionado_) {
          for (const AuditLogModel& r : self->registros_)
            if (r.id() == self->selecionado_->id()) escolhido = r;
        }
        if (!escolhido && !self->registros_.isEmpty()) escolhido = self->registros_.first();
        self->selecionado_ = escolhido;
        self->atualizarTabela();
        emit self->carregado();
      });
}

// --- user actions ----------------------------------------------------------------------

void AuditoriaScreen::definirPeriodo(const QDate& inicio, const QDate& fim) {
  // An invalid day is ignored without a message. Equal days are accepted and cover that single
  // day.
  if (!inicio.isValid() || !fim.isValid()) return;
  if (inicio > fim) {
    avisar(QStringLiteral("A data inicial não pode ser posterior à data final."), true);
    // The fields may already show the rejected day, so they are set back to the period still in
    // force, and no query is made.
    if (campoInicio_) campoInicio_->setValue(dataInicio_);
    if (campoFim_) campoFim_->setValue(dataFim_);
    return;
  }
  // Both ends are stored at midnight. filtroAtual extends the end, so the same day twice means
  // 00:00 to 23:59:59.999 of that day.
  dataInicio_ = QDateTime(inicio, QTime(0, 0));
  dataFim_ = QDateTime(fim, QTime(0, 0));
  if (campoInicio_) campoInicio_->setValue(dataInicio_);
  if (campoFim_) campoFim_->setValue(dataFim_);
  carregarDados(true);
}

void AuditoriaScreen::definirFiltro(const QString& qual, const QString& valor) {
  const QString v = valor.isEmpty() ? QStringLiteral("TODOS") : valor;
  if (qual == QLatin1String("modulo")) {
    filtroModulo_ = v;
  } else if (qual == QLatin1String("usuario")) {
    filtroUsuario_ = v;
  } else if (qual == QLatin1String("evento")) {
    filtroEvento_ = v;
  } else if (qual == QLatin1String("situacao")) {
    filtroSituacao_ = v;
  } else {
    return;
  }
  carregarDados(true);
}

void AuditoriaScreen::buscar(const QString& texto) {
  textoBusca_ = texto;
  // The field must be brought into line before the load, since filtroAtual prefers it to
  // textoBusca_. The comparison skips setText when the text came from the field, which would
  // otherwise move its cursor.
  if (busca_ && busca_->text() != texto) busca_->setText(texto);
  carregarDados(true);
}

void AuditoriaScreen::limparFiltros() {
  // The default period is taken from the present moment again, so records written since the screen
  // was opened come within it.
  const QDateTime agora = QDateTime::currentDateTime();
  dataInicio_ = agora.addSecs(-kUmAno);
  dataFim_ = agora;
  filtroModulo_ = filtroUsuario_ = filtroEvento_ = filtroSituacao_ = QStringLiteral("TODOS");
  textoBusca_.clear();
  if (busca_) busca_->clear();
  // The controls are filled from the members reset above, so this has to follow them.
  atualizarFiltrosVisiveis();
  carregarDados(true);
}

void AuditoriaScreen::selecionar(int indice) {
  if (indice < 0 || indice >= registros_.size()) return;
  // Ends the round trip through the table: setSelectedIndex can emit selectedIndexChanged, which
  // calls this method again. As selecionado_ is already set by then, the second call finds the
  // same id and returns.
  if (selecionado_ && selecionado_->id() == registros_.at(indice).id()) return;
  selecionado_ = registros_.at(indice);
  if (table_) {
    table_->setSelectedIndex(indice);
    // The highlight is computed from selecionado_ through isHighlighted while painting, so the
    // view has to be told to paint again.
    table_->view()->viewport()->update();
  }
  atualizarPainel();
}

// Clears the selection and leaves the rows alone. The repaint removes the highlight, and the panel
// falls back to its hint.
void AuditoriaScreen::fecharDetalhes() {
  selecionado_.reset();
  if (table_) table_->view()->viewport()->update();
  atualizarPainel();
}

void AuditoriaScreen::selecionarAba(int aba) {
  // Any number other than 1 selects the first tab, so aba_ stays within the two that exist.
  aba_ = aba == 1 ? 1 : 0;
  atualizarPainel();
}

void AuditoriaScreen::exportarPdf(std::function<void()> done) { exportar(true, std::move(done)); }

void AuditoriaScreen::exportarExcel(std::function<void()> done) { exportar(false, std::move(done)); }

// The request carries the filter and not the rows on screen, so the export does not depend on how
// far the list was scrolled. It is filled in before the background work starts, which then needs
// no access to the screen.
void AuditoriaScreen::exportar(bool pdf, std::function<void()> done) {
  AuditExportPedido pedido;
  pedido.filtro = filtroAtual();
  if (deps_.usuarios && deps_.usuarios->usuarioLogado()) {
    pedido.usuarioId = deps_.usuarios->usuarioLogado()->id;
    pedido.usuarioNome = deps_.usuarios->usuarioLogado()->nome;
  }
  pedido.nomeEmpresa = AuditExport::nomeEmpresa(deps_.configuracoes ? deps_.configuracoes->todas() : QVariantMap());
  // The caller's folder has priority; without one the user's documents folder is used.
  pedido.pasta = deps_.pastaDocumentos.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                                 : deps_.pastaDocumentos;
  auto repo = repository_;
  QPointer<AuditoriaScreen> self(this);
  runInBackground<AuditExportResultado>(
      this,
      [repo, pedido, pdf] {
        // The path labelled Excel writes a CSV file.
        return pdf ? ConsultaAuditoriaService::exportarPdf(*repo, pedido)
                   : ConsultaAuditoriaService::exportarCsv(*repo, pedido);
      },
      [self, pdf, done](AuditExportResultado r, std::exception_ptr error) {
        if (self) {
          if (error) {
            self->avisar((pdf ? QStringLiteral("Erro ao gerar PDF de auditoria: ")
                              : QStringLiteral("Erro ao exportar Excel: ")) +
                             describeException(error),
                         true);
          } else {
            self->avisar(r.mensagem, false);
          }
        }
        // Called after success and failure, and even if the screen is gone, because a shortcut
        // action may be waiting for it to count as finished.
        if (done) done();
      });
}

void AuditoriaScreen::avisar(const QString& mensagem, bool erro) {
  // A toast needs a visible page, whereas the signal is emitted in either case, so a listener also
  // gets the messages of a hidden screen.
  if (isVisible()) {
    if (erro) {
      AppToast::error(this, mensagem);
    } else {
      AppToast::success(this, mensagem, 6000);
    }
  }
  emit avisado(mensagem, erro);
}

void AuditoriaScreen::voltar() {
  if (deps_.onVoltar) deps_.onVoltar();
}

// --- building ---------------------------------------------------------------------------

void AuditoriaScreen::construirPagina() {
  // The field may hold text that no load has copied yet, so it is saved before the old page goes.
  // construirBarraFiltros writes it into the new field.
  if (busca_) textoBusca_ = busca_->text();
  if (page_) {
    // The old page leaves the layout and the view at once but is deleted only when control is back
    // in the event loop, as a handler of one of its widgets may still be running.
    raiz_->removeWidget(page_);
    page_->hide();
    page_->deleteLater();
  }
  // These pointers belong to the old page. construirBarraFiltros fills the list again, and
  // leftovers would shift the order that atualizarFiltrosVisiveis relies on.
  dropdowns_.clear();
  // Set before the parts are built, because the header, the footer menu and the shortcuts all
  // follow this one value and so agree with each other.
  podeExportarMostrado_ = podeExportar();
  QPointer<AuditoriaScreen> self(this);
  // Wraps a method of the screen in a callback that checks the guarded pointer first, since header
  // and shortcuts may hold the callback longer than the screen lives.
  auto acao = [self](void (AuditoriaScreen::*m)()) {
    return [self, m] {
      if (self) (self.data()->*m)();
    };
  };

  AppPageHeader::Options h;
  h.title = QStringLiteral("Auditorias");
  h.subtitle = QStringLiteral("Configurações > Segurança > Auditorias");
  h.onBack = acao(&AuditoriaScreen::voltar);
  if (podeExportarMostrado_) {
    h.onPrint = [self] {
      if (self) self->exportarPdf();
    };
    h.onExport = [self] {
      if (self) self->exportarExcel();
    };
  }
  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.actionBar = construirBarraFiltros();
  p.body = construirCorpo();
  p.onRefresh = acao(&AuditoriaScreen::recarregar);
  page_ = new AppListPage(p, this);
  raiz_->addWidget(page_);

  AppScreenShortcutActions keys;
  // busca_ is assigned in construirBarraFiltros, so the shortcuts have to be set up after the bar.
  keys.searchFocus = busca_->input();
  keys.onSearch = AppAction([self] {
    if (self && self->busca_) self->busca_->input()->setFocus(Qt::ShortcutFocusReason);
  });
  keys.onFilters = AppAction([self] {
    if (self && self->campoInicio_) self->campoInicio_->abrirDatePicker();
  });
  keys.onRefresh = acao(&AuditoriaScreen::recarregar);
  keys.onBack = acao(&AuditoriaScreen::voltar);
  if (podeExportarMostrado_) {
    // a key press waits for the running export; the buttons do not
    keys.onPrint = AppAction([self](const AppAction::Done& done) {
      if (self) {
        self->exportarPdf(done);
      } else {
        // Even without a screen the action must be reported as finished, or whoever started it
        // would go on waiting.
        done();
      }
    });
    keys.onExport = AppAction([self](const AppAction::Done& done) {
      if (self) {
        self->exportarExcel(done);
      } else {
        done();
      }
    });
  }
  page_->shortcuts()->setActions(keys);
  // Fills the new table from the records already held, so a rebuild needs no query. During a full
  // load it shows the loading indicator instead.
  atualizarTabela();
}

QWidget* AuditoriaScreen::construirBarraFiltros() {
  QPointer<AuditoriaScreen> self(this);
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("auditoriaFiltros"));
  auto* box = new QVBoxLayout(bar);
  box->setContentsMargins(24, 8, 24, 8);

  // the period: start and end day, each with its calendar
  auto* periodo = new QWidget;
  periodo->setObjectName(QStringLiteral("auditoriaPeriodo"));
  auto* ph = new QHBoxLayout(periodo);
  ph->setContentsMargins(0, 0, 0, 0);
  ph->setSpacing(6);
  campoInicio_ = new CustomDateField(
      dataInicio_,
      [self](std::optional<QDateTime> v) {
        if (!self) return;
        // A cleared field delivers no date, but the period needs both ends, so the date in force
        // is written back and nothing is queried. Otherwise the new day is paired with the stored
        // other end, and definirPeriodo checks their order.
        if (!v) {
          self->campoInicio_->setValue(self->dataInicio_);
          return;
        }
        self->definirPeriodo(v->date(), self->dataFim_.date());
      },
      QStringLiteral("Início"));
  campoFim_ = new CustomDateField(
      dataFim_,
      [self](std::optional<QDateTime> v) {
        if (!self) return;
        if (!v) {
          self->campoFim_->setValue(self->dataFim_);
          return;
        }
        self->definirPeriodo(self->dataInicio_.date(), v->date());
      },
      QStringLiteral("Fim"));
  for (CustomDateField* campo : {campoInicio_, campoFim_}) {
    campo->setFixedWidth(216);
    campo->input()->setMinimumWidth(96);
    // the whole date in view, not its tail
    campo->input()->setStyleSheet(QStringLiteral("QLineEdit { padding:0px; background:transparent; border:none; }"));
    campo->input()->setCursorPosition(0);
  }
  ph->addWidget(campoInicio_);
  ph->addWidget(rotuloAuditoria(QStringLiteral("→"), QStringLiteral("color:#64748B; font-size:14px;")));
  ph->addWidget(campoFim_);

  // The order of the four calls below is the order in dropdowns_, and atualizarFiltrosVisiveis
  // matches filters, lists and hints to it by position. A new dropdown has to be added in the same
  // place there.
  auto dropdown = [&](const QString& qual, const QString& atual, const QStringList& valores, const QString& hint) {
    auto* d = new AppFilterDropdown({mostrarValor(atual, valores), entradas(valores, hint),
                                     [self, qual](const QVariant& v) {
                                       if (self) self->definirFiltro(qual, v.isValid() ? v.toString() : QString());
                                     },
                                     hint});
    d->setObjectName(QStringLiteral("auditoriaFiltro_") + qual);
    d->setMinimumWidth(140);
    dropdowns_.append(d);
    return d;
  };
  auto* modulos = dropdown(QStringLiteral("modulo"), filtroModulo_, modulos_, QStringLiteral("Todos os módulos"));
  auto* usuarios =
      dropdown(QStringLiteral("usuario"), filtroUsuario_, usuariosLista_, QStringLiteral("Todos os usuários"));
  auto* eventos = dropdown(QStringLiteral("evento"), filtroEvento_, eventos_, QStringLiteral("Todos os eventos"));
  auto* situacoes =
      dropdown(QStringLiteral("situacao"), filtroSituacao_, situacoes_, QStringLiteral("Todas as situações"));

  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar na auditoria...");
  so.f1Prefix = false;
  so.height = 40;
  // typing alone does not query; Enter does
  so.onSubmitted = [self](const QString& text) {
    if (self) self->buscar(text);
  };
  busca_ = new AppSearchField(so);
  busca_->setObjectName(QStringLiteral("auditoriaBusca"));
  busca_->setFixedWidth(190);
  // Restores the text saved by construirPagina when the bar is built again.
  if (!textoBusca_.isEmpty()) busca_->setText(textoBusca_);

  auto* limpar = AppButton::secondary(QStringLiteral("Limpar"), [self] {
    if (self) self->limparFiltros();
  });
  limpar->setIconName(QStringLiteral("delete_outline"));
  limpar->setButtonSize(AppButtonSize::medium);
  limpar->setObjectName(QStringLiteral("auditoriaLimpar"));

  auto* row = new AppFilterRow({periodo, AppFilterRowItem::fill(modulos), AppFilterRowItem::fill(usuarios),
                                AppFilterRowItem::fill(eventos), AppFilterRowItem::fill(situacoes), busca_, limpar},
                               1300);
  box->addWidget(row);
  return bar;
}

QWidget* AuditoriaScreen::construirCorpo() {
  QPointer<AuditoriaScreen> self(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // The order of insertion matters: the indicator becomes index 0 and the content index 1, the
  // numbers that carregarDados and atualizarTabela switch between.
  corpo_ = new QStackedWidget;
  corpo_->setObjectName(QStringLiteral("auditoriaCorpo"));
  corpo_->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando auditoria..."), 32));

  auto* content = new QFrame;
  content->setObjectName(QStringLiteral("auditoriaConteudo"));
  auto* h = new QHBoxLayout(content);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);

  auto* left = new QWidget;
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 12, 0);
  lv->setSpacing(6);
  // Gives each column a function that reads one key of a row. The keys must match those written in
  // atualizarTabela; a wrong one produces empty cells and no error.
  auto linha = [](const QString& key) { return [key](const QVariantMap& row) { return row.value(key).toString(); }; };
  AppDataTable::Options t;
  t.columns = {
      AppDataColumn{QStringLiteral("Data e Hora"), 1, 168.0, Qt::AlignLeft, {}, {}, linha(QStringLiteral("data"))},
      AppDataColumn{QStringLiteral("Usuário"), 2, {}, Qt::AlignLeft, {}, {}, linha(QStringLiteral("usuario"))},
      AppDataColumn{QStringLiteral("Módulo"), 1, 104.0, Qt::AlignLeft, {}, {}, linha(QStringLiteral("modulo"))},
      AppDataColumn{QStringLiteral("Evento"), 2, {}, Qt::AlignLeft, {}, {}, linha(QStringLiteral("evento"))},
      AppDataColumn{QStringLiteral("Descrição"), 3, {}, Qt::AlignLeft, {}, {}, linha(QStringLiteral("descricao"))},
      AppDataColumn{QStringLiteral("Detalhes"), 3, {}, Qt::AlignLeft, {}, {}, linha(QStringLiteral("detalhes"))},
      AppDataColumn{QStringLiteral("Terminal"), 1, 92.0, Qt::AlignLeft, {}, {}, linha(QStringLiteral("terminal"))},
      AppDataColumn{QStringLiteral("IP"), 1, 114.0, Qt::AlignLeft, {}, {}, linha(QStringLiteral("ip"))},
  };
  t.emptyIcon = QStringLiteral("history");
  t.emptyTitle = QStringLiteral("Nenhum registro de auditoria encontrado");
  t.emptySubtitle = QStringLiteral("Tente ajustar o período ou limpar os filtros para visualizar mais eventos.");
  t.itemLabel = QStringLiteral("registros de auditoria");
  t.itemLabelSingular = QStringLiteral("registro de auditoria");
  t.onLoadMore = [self] {
    if (self) self->carregarMais();
  };
  t.onRowTap = [self](int i) {
    if (self) self->selecionar(i);
  };
  // The table can still paint rows from before registros_ was replaced by a shorter list, so the
  // index is checked before it is used.
  t.isHighlighted = [self](int i) {
    return self && self->selecionado_ && i < self->registros_.size() &&
           self->registros_.at(i).id() == self->selecionado_->id();
  };
  table_ = new AppDataTable(t);
  connect(table_, &AppDataTable::selectedIndexChanged, this, [this](int i) {
    // During a full load the index refers to rows about to be replaced, so it must not alter the
    // selection that the load will try to keep.
    if (!carregando_) selecionar(i);
  });
  lv->addWidget(table_, 1);

  auto* statusRow = new QWidget;
  auto* sh = new QHBoxLayout(statusRow);
  sh->setContentsMargins(4, 0, 4, 0);
  status_ = rotuloAuditoria(QString(), QStringLiteral("color:#475569; font-size:12px;"));
  status_->setObjectName(QStringLiteral("auditoriaStatus"));
  sh->addWidget(status_);
  sh->addStretch(1);
  sh->addWidget(
      rotuloAuditoria(QStringLiteral("Rolagem contínua ativa"), QStringLiteral("color:#94A3B8; font-size:12px;")));
  lv->addWidget(statusRow);
  h->addWidget(left, 7);

  auto* divisor = new QFrame;
  divisor->setFixedWidth(1);
  divisor->setStyleSheet(QStringLiteral("background:#E2E8F0; border:none;"));
  h->addWidget(divisor);

  auto* right = new QFrame;
  right->setObjectName(QStringLiteral("auditoriaPainel"));
  right->setStyleSheet(
      QStringLiteral("QFrame#auditoriaPainel { background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:12px; }"));
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(16, 14, 16, 14);
  painel_ = new QWidget;
  painel_->setObjectName(QStringLiteral("auditoriaDetalhes"));
  painel_->setStyleSheet(QStringLiteral("background:transparent;"));
  // The constructor installs the layout on painel_. atualizarPainel fetches it back with a
  // static_cast, so it has to remain a QVBoxLayout.
  new QVBoxLayout(painel_);
  painel_->layout()->setContentsMargins(0, 0, 0, 0);
  rv->addWidget(painel_);
  auto* rightWrap = new QWidget;
  auto* rw = new QVBoxLayout(rightWrap);
  rw->setContentsMargins(12, 0, 0, 0);
  rw->addWidget(right);
  // With 7 for the list and 3 for the panel, the list gets about 70 percent of the shared width.
  h->addWidget(rightWrap, 3);

  corpo_->addWidget(content);
  column->addWidget(corpo_, 1);
  column->addWidget(construirBarraInferior());
  return body;
}

QWidget* AuditoriaScreen::construirBarraInferior() {
  QPointer<AuditoriaScreen> self(this);
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("auditoriaRodape"));
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(4, 0, 0, 0);
  h->setSpacing(10);
  auto* info = rotuloAuditoria(MaterialIcons::glyph(QStringLiteral("info_outline")), QStringLiteral("color:#64748B;"));
  info->setFont(MaterialIcons::font(18));
  h->addWidget(info);
  auto* nota = rotuloAuditoria(
      QStringLiteral("Os registros são mantidos conforme o período de retenção definido na configuração da empresa."),
      QStringLiteral("color:#64748B; font-size:12px;"));
  nota->setWordWrap(true);
  h->addWidget(nota, 1);
  // Reads the stored right instead of asking again, so the menu cannot disagree with the header
  // built in the same pass.
  if (podeExportarMostrado_) {
    auto* exportar = new QToolButton;
    exportar->setObjectName(QStringLiteral("auditoriaExportarMenu"));
    exportar->setText(QStringLiteral("Exportar  ▾"));
    exportar->setPopupMode(QToolButton::InstantPopup);
    exportar->setCursor(Qt::PointingHandCursor);
    exportar->setMinimumHeight(38);
    exportar->setStyleSheet(
        QStringLiteral("QToolButton { background:#FFFFFF; color:#0F172A; border:1px solid #CBD5E1; border-radius:8px; "
                       "padding:0 14px; font-weight:600; } QToolButton::menu-indicator { image:none; width:0; }"));
    auto* menu = new QMenu(exportar);
    // Each entry also carries a data tag, EXCEL or PDF, which identifies it independently of its
    // visible text.
    menu->addAction(QStringLiteral("Exportar para Excel (CSV)"), this,
                    [self] {
                      if (self) self->exportarExcel();
                    })
        ->setData(QStringLiteral("EXCEL"));
    menu->addAction(QStringLiteral("Exportar para PDF"), this,
                    [self] {
                      if (self) self->exportarPdf();
                    })
        ->setData(QStringLiteral("PDF"));
    exportar->setMenu(menu);
    h->addWidget(exportar);
  }
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), [self] {
    if (self) self->voltar();
  });
  fechar->setObjectName(QStringLiteral("auditoriaFechar"));
  fechar->setIconName(QStringLiteral("check"));
  fechar->setShortcutLabel(QStringLiteral("ESC"));
  h->addWidget(fechar);
  return bar;
}

// --- refreshing -----------------------------------------------------------------------

void AuditoriaScreen::atualizarFiltrosVisiveis() {
  for (CustomDateField* campo : {campoInicio_, campoFim_}) {
    if (!campo) continue;
    campo->setValue(campo == campoInicio_ ? dataInicio_ : dataFim_);
    campo->input()->setCursorPosition(0);
  }
  // Each pair points to the chosen value and its list of options, in the order in which the
  // dropdowns were created; the hints below follow that order too.
  const QList<std::pair<const QString*, const QStringList*>> fontes = {{&filtroModulo_, &modulos_},
                                                                       {&filtroUsuario_, &usuariosLista_},
                                                                       {&filtroEvento_, &eventos_},
                                                                       {&filtroSituacao_, &situacoes_}};
  const QStringList hints = {QStringLiteral("Todos os módulos"), QStringLiteral("Todos os usuários"),
                             QStringLiteral("Todos os eventos"), QStringLiteral("Todas as situações")};
  // The double bound keeps the loop within both lists, also when no dropdown exists.
  for (int i = 0; i < dropdowns_.size() && i < fontes.size(); ++i) {
    // The entries are replaced before the value is set, so the value given next is one of the new
    // entries.
    dropdowns_.at(i)->setItems(entradas(*fontes.at(i).second, hints.at(i)));
    dropdowns_.at(i)->setValue(mostrarValor(*fontes.at(i).first, *fontes.at(i).second));
  }
}

void AuditoriaScreen::atualizarTabela() {
  if (!table_) return;
  // While a full load runs, registros_ still holds the old rows, so the table is left as it is
  // behind the indicator. The callback of the load comes here again with the flag cleared.
  if (carregando_) {
    corpo_->setCurrentIndex(0);
    return;
  }
  corpo_->setCurrentIndex(1);
  QList<QVariantMap> rows;
  rows.reserve(registros_.size());
  // Turns each record into a map of plain text. Line breaks are removed from the description and
  // replaced by dots in the details, so a row fits on one line, and optional fields get a
  // substitute text.
  for (const AuditLogModel& r : registros_) {
    rows.append({
        {QStringLiteral("data"), r.dataFormatada() + QStringLiteral("  ") + r.horaFormatada()},
        {QStringLiteral("usuario"), r.usuarioNome().value_or(QStringLiteral("Sistema"))},
        {QStringLiteral("modulo"), r.modulo()},
        {QStringLiteral("evento"), r.evento()},
        {QStringLiteral("descricao"), r.descricao().value_or(QStringLiteral("-")).simplified()},
        {QStringLiteral("detalhes"), r.detalhesResumo().split(QLatin1Char('\n')).join(QStringLiteral(" · "))},
        {QStringLiteral("terminal"), r.terminalId().value_or(QStringLiteral("Terminal local"))},
        {QStringLiteral("ip"), r.ipOrigem().value_or(QStringLiteral("-"))},
    });
  }
  // Filling the table and setting its index could otherwise reach selecionar through
  // selectedIndexChanged and change the selection halfway through. The screen's own earlier state
  // is remembered and restored, in case its signals were already blocked.
  const bool antes = blockSignals(true);
  table_->blockSignals(true);
  // Rows are appended only if what the table holds is an exact beginning of the new list: with 50
  // shown, 100 loaded and the first 50 equal, rows 50 to 99 are added. A changed row, an equal
  // count or an empty table leads to a full replacement.
  if (table_->items().size() < rows.size() && !rows.isEmpty() && table_->items().size() > 0 &&
      rows.mid(0, table_->items().size()) == table_->items()) {
    table_->appendItems(rows.mid(table_->items().size()));
  } else {
    table_->setItems(rows);
  }
  table_->setTotalCount(total_);
  table_->setHasReachedEnd(registros_.size() >= total_);
  table_->setLoadingMore(carregandoMais_);
  if (selecionado_) {
    // The position is looked up by id, because the selected record may now stand in another row.
    for (int i = 0; i < registros_.size(); ++i)
      if (registros_.at(i).id() == selecionado_->id()) table_->setSelectedIndex(i);
  }
  table_->blockSignals(false);
  blockSignals(antes);
  table_->view()->viewport()->update();
  atualizarStatus();
  atualizarPainel();
}

void AuditoriaScreen::atualizarStatus() {
  if (!status_) return;
  status_->setText(QStringLiteral("Exibindo %1 de %2 registros de auditoria").arg(registros_.size()).arg(total_));
}

void AuditoriaScreen::atualizarPainel() {
  if (!painel_) return;
  QPointer<AuditoriaScreen> self(this);
  auto* layout = static_cast<QVBoxLayout*>(painel_->layout());
  // Everything added to this layout is a widget or a stretch, so no recursion is needed. Deletion
  // is deferred because the click on a tab or on the close button that led here is still being
  // handled; hide() removes the old widgets from view meanwhile.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (!selecionado_) {
    auto* vazio = rotuloAuditoria(QStringLiteral("Selecione um registro na lista para visualizar todos os detalhes."),
                                  QStringLiteral("color:#64748B; font-size:13px;"));
    vazio->setObjectName(QStringLiteral("auditoriaSemSelecao"));
    vazio->setWordWrap(true);
    vazio->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(vazio);
    layout->addStretch(1);
    return;
  }
  // A reference into selecionado_, so nothing below may change the selection while the panel is
  // being built. The click handlers capture self and not r for the same reason.
  const AuditLogModel& r = *selecionado_;

  auto* top = new QWidget;
  auto* th = new QHBoxLayout(top);
  th->setContentsMargins(0, 0, 0, 0);
  th->addWidget(rotuloAuditoria(QStringLiteral("Detalhes da Auditoria"),
                                QStringLiteral("color:#64748B; font-size:12px; font-weight:700;")));
  th->addStretch(1);
  auto* fechar = new QToolButton;
  fechar->setObjectName(QStringLiteral("auditoriaFecharDetalhes"));
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(18));
  fechar->setToolTip(QStringLiteral("Fechar detalhes"));
  fechar->setAutoRaise(true);
  fechar->setCursor(Qt::PointingHandCursor);
  connect(fechar, &QToolButton::clicked, this, [self] {
    if (self) self->fecharDetalhes();
  });
  th->addWidget(fechar);
  layout->addWidget(top);

  auto* evento = rotuloAuditoria(r.evento(), QStringLiteral("color:#0F172A; font-size:17px; font-weight:700;"));
  evento->setWordWrap(true);
  layout->addWidget(evento);
  auto* descricao =
      rotuloAuditoria(r.descricao().value_or(QStringLiteral("-")), QStringLiteral("color:#475569; font-size:12px;"));
  descricao->setWordWrap(true);
  layout->addWidget(descricao);

  auto* abas = new QWidget;
  abas->setObjectName(QStringLiteral("auditoriaAbas"));
  auto* ah = new QHBoxLayout(abas);
  ah->setContentsMargins(0, 6, 0, 6);
  ah->setSpacing(6);
  const QColor primary = AppColors::primary();
  const QStringList nomes = {QStringLiteral("Informações Gerais"), QStringLiteral("Dados Adicionais")};
  // The position in nomes is the tab number: it goes into the object name, is compared with aba_
  // and is passed to selecionarAba. Swapping the names would put them over the wrong content.
  for (int i = 0; i < nomes.size(); ++i) {
    auto* b = new QPushButton(nomes.at(i));
    b->setObjectName(QStringLiteral("auditoriaAba%1").arg(i));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(32);
    const bool ativa = i == aba_;
    b->setStyleSheet(ativa ? QStringLiteral("QPushButton { background:#FFFFFF; color:%1; font-weight:700; "
                                            "border:1px solid %1; border-radius:8px; padding:0 10px; }")
                                 .arg(primary.name())
                           : QStringLiteral("QPushButton { background:#F1F5F9; color:#475569; border:1px solid "
                                            "#E2E8F0; border-radius:8px; padding:0 10px; }"));
    connect(b, &QPushButton::clicked, this, [self, i] {
      if (self) self->selecionarAba(i);
    });
    ah->addWidget(b, 1);
  }
  layout->addWidget(abas);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("auditoriaAbaConteudo"));
  content->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 4, 0);
  v->setSpacing(2);

  if (aba_ == 0) {
    v->addWidget(chaveValor(QStringLiteral("Data e Hora"), r.dataHoraFormatada()));
    v->addWidget(chaveValor(QStringLiteral("Usuário"), r.usuarioNome().value_or(QStringLiteral("Sistema"))));
    v->addWidget(chaveValor(QStringLiteral("Perfil"), r.usuarioPerfil().value_or(QStringLiteral("Operador"))));
    v->addWidget(chaveValor(QStringLiteral("Módulo"), r.modulo()));
    v->addWidget(chaveValor(QStringLiteral("Evento"), r.evento()));
    v->addWidget(chaveValor(QStringLiteral("Descrição"), r.descricao().value_or(QStringLiteral("-"))));
    v->addWidget(chaveValor(QStringLiteral("Situação"), r.situacao().value_or(QStringLiteral("Registro concluído")), 90,
                            QColor::fromRgba(r.corIcone())));
    v->addWidget(chaveValor(QStringLiteral("Terminal"), r.terminalId().value_or(QStringLiteral("Caixa 01"))));
    v->addWidget(chaveValor(QStringLiteral("IP"), r.ipOrigem().value_or(QStringLiteral("127.0.0.1"))));
    v->addWidget(chaveValor(QStringLiteral("Origem"), r.origem()));
    v->addSpacing(6);
    v->addWidget(separador());
    v->addWidget(titulo(QStringLiteral("Detalhes")));
    // Without details the reason is shown, or a fixed sentence when there is none either, so the
    // section does not stay blank.
    if (r.detalhes().isEmpty()) {
      v->addWidget(chaveValor(
          QStringLiteral("Motivo"),
          r.motivo().value_or(QStringLiteral("Nenhum detalhe adicional registrado para esta operação.")), 120));
    } else {
      for (const auto& [key, value] : r.detalhes().entries()) {
        // Keys that begin with an underscore are kept out of the panel.
        if (key.startsWith(QLatin1Char('_'))) continue;
        v->addWidget(chaveValor(rotuloChave(key), textoDe(value), 120));
      }
    }
  } else {
    // The section appears only for records that name an authoriser; for the others the tab starts
    // with the identifiers.
    if (r.autorizadorNome()) {
      v->addWidget(titulo(QStringLiteral("Autorização Administrativa")));
      v->addWidget(chaveValor(QStringLiteral("Solicitante"), r.usuarioNome().value_or(QStringLiteral("-"))));
      v->addWidget(chaveValor(QStringLiteral("Autorizado por"),
                              QStringLiteral("%1 (%2)").arg(
                                  *r.autorizadorNome(), r.autorizadorPerfil().value_or(QStringLiteral("Supervisor")))));
      v->addWidget(separador());
    }
    v->addWidget(titulo(QStringLiteral("Identificadores Técnicos")));
    v->addWidget(chaveValor(QStringLiteral("ID do Registro"), r.id()));
    if (r.operationId()) v->addWidget(chaveValor(QStringLiteral("Operation ID"), *r.operationId()));
    if (r.entidadeTipo()) {
      v->addWidget(chaveValor(QStringLiteral("Entidade"),
                              *r.entidadeTipo() + QStringLiteral(": ") + r.entidadeId().value_or(QStringLiteral("-"))));
    }
    v->addWidget(chaveValor(QStringLiteral("Versão"), QString::number(r.versao())));
    // Only the exact status "synced" counts as synchronised; any other value reads as pending.
    v->addWidget(chaveValor(QStringLiteral("Sincronização"), r.syncStatus() == QLatin1String("synced")
                                                                 ? QStringLiteral("Sincronizado")
                                                                 : QStringLiteral("Pendente (Local)")));
    const auto antes = r.beforeMap();
    const auto depois = r.afterMap();
    // One side is enough. A record with only an after state is compared with an empty before
    // state, and the reverse, so the value_or below supplies the missing side; with neither the
    // section is left out.
    if (antes || depois) {
      v->addSpacing(6);
      v->addWidget(separador());
      v->addWidget(titulo(QStringLiteral("Alterações Realizadas (Before → After)")));
      const AuditDetails diff = AuditService::computeDiff(antes.value_or(AuditDetails()).toVariantMap(),
                                                          depois.value_or(AuditDetails()).toVariantMap());
      if (diff.isEmpty()) {
        auto* nada = rotuloAuditoria(QStringLiteral("Nenhuma alteração de campo detectada."),
                                     QStringLiteral("color:#64748B; font-size:12px;"));
        nada->setObjectName(QStringLiteral("auditoriaSemAlteracao"));
        v->addWidget(nada);
      } else {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("auditoriaDiff"));
        box->setStyleSheet(QStringLiteral("QFrame#auditoriaDiff { border:1px solid #E2E8F0; border-radius:8px; }"));
        auto* g = new QGridLayout(box);
        g->setContentsMargins(10, 8, 10, 8);
        g->setHorizontalSpacing(8);
        // The name gets 3 parts and each value 4, while the arrow in column 2 has no stretch and
        // takes only the width it needs.
        g->setColumnStretch(0, 3);
        g->setColumnStretch(1, 4);
        g->setColumnStretch(3, 4);
        int linhaDiff = 0;
        for (const auto& [key, value] : diff.entries()) {
          // Each entry of the difference is itself a pair, with the old value under "de" and the
          // new one under "para". textoDe shows a null side as a dash and a nested value as one
          // line.
          const AuditDetails par = AuditDetails::fromVariant(value);
          auto* k =
              rotuloAuditoria(rotuloChave(key), QStringLiteral("color:#0F172A; font-size:12px; font-weight:700;"));
          auto* de = rotuloAuditoria(textoDe(par.value(QStringLiteral("de"))),
                                     QStringLiteral("color:#DC2626; font-size:12px; text-decoration:line-through;"));
          auto* para = rotuloAuditoria(textoDe(par.value(QStringLiteral("para"))),
                                       QStringLiteral("color:#16A34A; font-size:12px; font-weight:700;"));
          de->setWordWrap(true);
          para->setWordWrap(true);
          g->addWidget(k, linhaDiff, 0);
          g->addWidget(de, linhaDiff, 1);
          g->addWidget(rotuloAuditoria(QStringLiteral("→"), QStringLiteral("color:#94A3B8;")), linhaDiff, 2);
          g->addWidget(para, linhaDiff, 3);
          ++linhaDiff;
        }
        v->addWidget(box);
      }
    }
  }
  // The final stretch takes up the spare height, so a short list of rows stays at the top instead
  // of being spread over the panel.
  v->addStretch(1);
  scroll->setWidget(content);
  layout->addWidget(scroll, 1);
}
