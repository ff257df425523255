/*
 * Shows one store's warehouses in a filtered table with totals, and runs the actions of each row.
 * The widgets are built in the constructor, but the first load waits for the first show, when
 * resolver() fills in the providers and queues it. carregar() reads the warehouses and their
 * product counts, then atualizar() redraws the table and totals from that state. Successful writes
 * therefore end in carregar(), while a filter change needs only atualizar(). Dialogs, timers and
 * the form call back later, so their lambdas hold the screen through a QPointer and test it first.
 */
#include "screens/estoque/armazens_screen.h"

#include "core/navigation/app_keyboard_navigation.h"

#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/armazem_provider.h"
#include "providers/filial_provider.h"
#include "screens/estoque/armazem_form_page.h"
#include "screens/estoque/transferencia_armazem_dialog.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// `chave` must equal a key of the row maps that atualizar() builds. An empty `largura` leaves the
// column without a set width, as for the name column, which has flex 4 instead.
AppDataColumn arColuna(const QString& rotulo, int flex, std::optional<double> largura, const QString& chave,
                       Qt::Alignment a = Qt::AlignLeft) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.width = largura;
  c.key = chave;
  c.align = a;
  return c;
}

QString arAspas(const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); }

}  // namespace

ArmazensScreen::ArmazensScreen(EstoqueDependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ArmazensScreen"));
  pilha_ = AppListFormStack::fill(this);
  // Needs pilha_, since it adds the list page to that stack. The providers may still be null here,
  // so the callbacks it sets up read deps_ only when they run.
  construir();
}

ArmazensScreen::~ArmazensScreen() = default;

ArmazemFormPage* ArmazensScreen::formulario() const { return form_.data(); }

QString ArmazensScreen::rotuloTipo(TipoArmazem tipo) {
  switch (tipo) {
    case TipoArmazem::PRINCIPAL:
      return QStringLiteral("Principal");
    case TipoArmazem::DEPOSITO:
      return QStringLiteral("Depósito");
    case TipoArmazem::AREA_VENDA:
      return QStringLiteral("Área de Vendas");
    case TipoArmazem::AVARIA:
      return QStringLiteral("Avaria");
    case TipoArmazem::DEVOLUCAO:
      return QStringLiteral("Devolução");
    case TipoArmazem::OUTRO:
      return QStringLiteral("Outro");
  }
  // The switch has no default, so a value outside the enumerators, such as a number cast to the
  // type, ends here.
  return QStringLiteral("Outro");
}

// An active warehouse that is not the default gives editar, definir_padrao, transferir, divider,
// inativar. An active default loses definir_padrao, and an inactive warehouse gives only editar,
// divider, reativar.
QStringList ArmazensScreen::acoesDoMenu(const ArmazemModel& a) {
  QStringList out{QStringLiteral("editar")};
  if (a.ativo && !a.isPadrao) out << QStringLiteral("definir_padrao");
  if (a.ativo) out << QStringLiteral("transferir");
  out << QString() << (a.ativo ? QStringLiteral("inativar") : QStringLiteral("reativar"));
  return out;
}

// Show events come again each time the screen reappears, and a second resolver() would double the
// connections. The first show is also late enough for the screen to sit under the main layout,
// which completar() searches for among the parents.
void ArmazensScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
}

void ArmazensScreen::resolver() {
  resolvido_ = true;
  deps_.completar(this);
  // Redraws from the provider's present list without loading again, so the product counts stay
  // those of the last carregar().
  if (deps_.armazens) connect(deps_.armazens, &AppStateHolder::changed, this, &ArmazensScreen::atualizar);
  QPointer<ArmazensScreen> self(this);
  // Unlike the first load, this handler ignores a missing store or an empty id instead of taking
  // the fallback id, so the last store stays on screen.
  if (deps_.filiais)
    connect(deps_.filiais, &AppStateHolder::changed, this, [self] {
      // a store switch elsewhere in the app is followed
      if (!self || !self->deps_.filiais || !self->deps_.filiais->lojaAtualModelo()) return;
      const QString atual = self->deps_.filiais->lojaAtualModelo()->id;
      // The signal can come without a change of store, so only a different id goes on. It is
      // stored before the load is queued, so a second signal for the same store does not queue
      // another one.
      if (!atual.isEmpty() && atual != self->filialId_) {
        self->filialId_ = atual;
        // Loads after the signal has been delivered, not in the middle of the provider's own
        // notification.
        QTimer::singleShot(0, self, [self] {
          if (self) self->carregar();
        });
      }
    });
  // The first load runs once the show event is over. filialId() falls back to a fixed id, so
  // filialId_ is not empty from here on and carregar() no longer stops at its guard.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->filialId_ = self->deps_.filialId();
    self->carregar();
  });
}

void ArmazensScreen::construir() {
  QPointer<ArmazensScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Armazéns");
  h.subtitle = QStringLiteral("Estoque > Armazéns & Depósitos");
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = QStringLiteral("Novo Armazém");
  auto* transferir = AppButton::secondary(QStringLiteral("Transferir Estoque"), [self] {
    if (self) self->abrirTransferencia();
  });
  transferir->setObjectName(QStringLiteral("acaoTransferirEstoque"));
  transferir->setIconName(QStringLiteral("swap_horiz"));
  // Kept so that atualizar() can show or hide the button as the number of warehouses changes.
  botaoTransferir_ = transferir;
  h.extraActions = {transferir};

  // An empty holder for the totals; atualizar() clears its layout and puts in a new header each
  // time.
  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  status_ =
      new AppFilterDropdown({true,
                             {{true, QStringLiteral("Somente Ativos")}, {false, QStringLiteral("Todos os Armazéns")}},
                             [self](const QVariant& v) {
                               // An invalid QVariant would turn into false and list everything, so
                               // it is tested first and counts as "only active".
                               if (self) self->setSomenteAtivos(!v.isValid() || v.toBool());
                             },
                             QStringLiteral("Somente Ativos")});
  status_->setObjectName(QStringLiteral("filtroStatusArmazem"));
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("F1 - Buscar armazém por nome ou código...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (self) self->limparFiltros();
  };
  b.filters = status_;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {arColuna(QStringLiteral("CÓDIGO"), 1, 90.0, QStringLiteral("codigo")),
               arColuna(QStringLiteral("NOME DO ARMAZÉM / DEPÓSITO"), 4, {}, QStringLiteral("nome")),
               arColuna(QStringLiteral("TIPO"), 1, 140.0, QStringLiteral("tipo")),
               arColuna(QStringLiteral("PRODUTOS COM SALDO"), 1, 170.0, QStringLiteral("produtos")),
               arColuna(QStringLiteral("STATUS"), 1, 120.0, QStringLiteral("status"), Qt::AlignCenter)};
  // The colour rules go by position: 1 is the name, 3 the products and 4 the status. A column
  // inserted before them shifts these numbers. The values they read come from the row maps,
  // including `comSaldo`, which has no column of its own.
  t.columns[1].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("ativo")).toBool() ? QColor(0x0F, 0x17, 0x2A) : QColor(0x94, 0xA3, 0xB8);
  };
  t.columns[3].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("comSaldo")).toBool() ? QColor(0x33, 0x41, 0x55) : QColor(0x94, 0xA3, 0xB8);
  };
  t.columns[4].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("ativo")).toBool() ? QColor(0x16, 0xA3, 0x4A) : QColor(0x94, 0xA3, 0xB8);
  };
  AppDataColumn acoes = arColuna(QStringLiteral("AÇÕES"), 1, 70.0, {}, Qt::AlignRight);
  acoes.actions = {AppRowAction{QStringLiteral("more_vert"), QStringLiteral("Opções do armazém"),
                                [self](int i) {
                                  // `i` is a position in mostrados_, which atualizar() replaces
                                  // along with the table's rows. The range test covers an index
                                  // that no longer fits.
                                  if (!self || i < 0 || i >= self->mostrados_.size()) return;
                                  // A copy, because exec() below runs its own event loop, in which
                                  // a redraw can replace mostrados_ while the menu is open.
                                  const ArmazemModel a = self->mostrados_.at(i);
                                  QMenu m(self);
                                  const QHash<QString, QString> rotulos = {
                                      {QStringLiteral("editar"), QStringLiteral("Editar armazém")},
                                      {QStringLiteral("definir_padrao"), QStringLiteral("Tornar armazém padrão")},
                                      {QStringLiteral("transferir"), QStringLiteral("Transferir estoque")},
                                      {QStringLiteral("inativar"), QStringLiteral("Inativar")},
                                      {QStringLiteral("reativar"), QStringLiteral("Reativar armazém")}};
                                  for (const QString& acao : acoesDoMenu(a)) {
                                    if (acao.isEmpty()) {
                                      m.addSeparator();
                                      continue;
                                    }
                                    m.addAction(rotulos.value(acao), self, [self, a, acao] {
                                      // The action waits for the next turn of the event loop, so a
                                      // form or dialog is not opened from inside the menu's own
                                      // trigger handling.
                                      QTimer::singleShot(0, self, [self, a, acao] {
                                        if (self) self->executarAcao(a, acao);
                                      });
                                    });
                                  }
                                  m.exec(QCursor::pos());
                                },
                                QColor(0x64, 0x74, 0x8B)}};
  t.columns << acoes;
  t.emptyIcon = QStringLiteral("warehouse");
  t.emptyTitle = QStringLiteral("Nenhum armazém encontrado");
  t.emptySubtitle = QStringLiteral("Crie armazéns ou depósitos para separar fisicamente o estoque desta loja.");
  t.emptyActionLabel = QStringLiteral("+ Novo Armazém");
  t.onEmptyAction = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  t.itemLabel = QStringLiteral("armazéns");
  t.itemLabelSingular = QStringLiteral("armazém");
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostrados_.size()) self->abrirFormulario(self->mostrados_.at(i));
  };
  table_ = new AppDataTable(t);

  lista_ = AppListFormStack::addList(pilha_, h, resumo, barra_, table_, [self] {
    if (self) self->carregar();
  });
  // First drawing, before any load. Without a provider it gives an empty table, totals of 0 and
  // "Nenhum" as the default warehouse.
  atualizar();
}

void ArmazensScreen::carregar() {
  // Without a provider or a store there is nothing to ask for. This holds until resolver() and its
  // queued call have run.
  if (!deps_.armazens || filialId_.isEmpty()) return;
  deps_.armazens->carregarParaFilial(filialId_);
  // Filled apart and swapped in at the end, so a redraw during the load still finds the earlier
  // counts whole.
  QHash<QString, int> novas;
  for (const ArmazemModel& a : deps_.armazens->armazens()) {
    // A count that throws becomes 0 for that warehouse alone, shown as "Sem produtos", and the
    // others are still counted.
    try {
      novas.insert(a.id, deps_.armazens->contarProdutosComSaldo(a.id));
    } catch (const std::exception&) {
      novas.insert(a.id, 0);
    }
  }
  contagens_ = novas;
  atualizar();
}

// Both filters must pass. The search is trimmed, ignores case and matches any part of the name or
// code: " DEP " becomes "dep" and finds "Depósito 2". Accents count, so "deposito" does not find
// it. A blank search lets everything through.
QList<ArmazemModel> ArmazensScreen::mostrados() const {
  QList<ArmazemModel> out;
  if (!deps_.armazens) return out;
  const QString q = busca_.trimmed().toLower();
  for (const ArmazemModel& a : deps_.armazens->armazens()) {
    if (somenteAtivos_ && !a.ativo) continue;
    if (!q.isEmpty() && !a.nome.toLower().contains(q) && !a.codigo.toLower().contains(q)) continue;
    out << a;
  }
  return out;
}

void ArmazensScreen::setBusca(const QString& texto) {
  busca_ = texto;
  atualizar();
}

void ArmazensScreen::setSomenteAtivos(bool somenteAtivos) {
  somenteAtivos_ = somenteAtivos;
  // Callers such as limparFiltros() do not go through the dropdown, so it is brought into line
  // here.
  if (status_) status_->setValue(somenteAtivos);
  atualizar();
}

void ArmazensScreen::limparFiltros() {
  if (barra_) barra_->searchField()->setText({});
  // Cleared directly as well, so the result does not depend on the field reporting its new text.
  // The call below then does the redraw and goes back to active warehouses only, not to the full
  // list.
  busca_.clear();
  setSomenteAtivos(true);
}

void ArmazensScreen::atualizar() {
  if (!table_) return;
  // Row i of the table must be mostrados_[i], because row taps and the row menu look the warehouse
  // up by index. Both are therefore replaced in this one method and in the same order.
  mostrados_ = mostrados();
  QList<QVariantMap> linhas;
  for (const ArmazemModel& a : mostrados_) {
    // A warehouse that joined the provider's list after the last carregar() has no count yet and
    // reads as 0.
    const int n = contagens_.value(a.id, 0);
    // An active default named Central becomes "★ Central   PADRÃO", and an inactive Fundos that is
    // not the default becomes "▣ Fundos (inativo)".
    QString nome = (a.isPadrao ? QStringLiteral("★ ") : QStringLiteral("▣ ")) + a.nome;
    if (a.isPadrao) nome += QStringLiteral("   PADRÃO");
    if (!a.ativo) nome = QStringLiteral("%1 (inativo)").arg(nome);
    linhas.append({{QStringLiteral("id"), a.id},
                   {QStringLiteral("codigo"), a.codigo},
                   {QStringLiteral("nome"), nome},
                   {QStringLiteral("tipo"), rotuloTipo(a.tipo)},
                   {QStringLiteral("produtos"),
                    n < 1 ? QStringLiteral("Sem produtos") : QString::number(n) + QStringLiteral(" produtos")},
                   {QStringLiteral("comSaldo"), n >= 1},
                   {QStringLiteral("ativo"), a.ativo},
                   {QStringLiteral("status"), a.ativo ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO")}});
  }
  table_->setItems(linhas);
  table_->setEmptyTitle(busca_.trimmed().isEmpty() ? QStringLiteral("Nenhum armazém encontrado")
                                                   : QStringLiteral("Nenhum resultado para a busca"));
  table_->setLoading(deps_.armazens && deps_.armazens->carregando());
  table_->setTotalCount(static_cast<int>(linhas.size()));
  // The rows are the whole filtered list, so the table has no further page to wait for.
  table_->setHasReachedEnd(true);
  if (botaoTransferir_) botaoTransferir_->setVisible(deps_.armazens && deps_.armazens->temMultiplosArmazens());
  // The totals cover the whole store, not the filtered rows: with 5 warehouses, 3 of them active,
  // they read 5 and 3 whatever the search is.
  const QList<ArmazemModel> todos = deps_.armazens ? deps_.armazens->armazens() : QList<ArmazemModel>{};
  int ativos = 0;
  QString padrao;
  for (const ArmazemModel& a : todos) {
    ativos += a.ativo ? 1 : 0;
    if (a.isPadrao && padrao.isEmpty()) padrao = a.nome;
  }
  // The first warehouse flagged as default gives the name. With none flagged, the first in the
  // list stands in, and "Nenhum" appears only when the list is empty.
  if (padrao.isEmpty()) padrao = todos.isEmpty() ? QStringLiteral("Nenhum") : todos.first().nome;
  // Each redraw adds a new header, so without this the old ones would pile up.
  AppListBars::clearSummary(resumo_);
  resumo_->addWidget(
      new SummaryHeader({{QStringLiteral("Total de Armazéns"),
                          QString::number(todos.size()),
                          QStringLiteral("cadastrados na loja"),
                          {},
                          {}},
                         {QStringLiteral("Ativos"), QString::number(ativos), QStringLiteral("operacionais"), {}, {}},
                         {QStringLiteral("Armazém Padrão"), padrao, QStringLiteral("usado no PDV"), {}, {}}},
                        QStringLiteral("TOTALIZADORES")));
}

// Takes the values of acoesDoMenu(); an unknown one does nothing. `armazem` is the copy made when
// the menu opened, so its fields may be older than the provider's.
void ArmazensScreen::executarAcao(const ArmazemModel& armazem, const QString& acao) {
  if (acao == QLatin1String("editar")) abrirFormulario(armazem);
  if (acao == QLatin1String("definir_padrao")) definirComoPadrao(armazem);
  if (acao == QLatin1String("transferir")) abrirTransferencia(armazem.id);
  if (acao == QLatin1String("inativar")) inativar(armazem);
  if (acao == QLatin1String("reativar")) reativar(armazem);
}

void ArmazensScreen::abrirFormulario(const std::optional<ArmazemModel>& armazem) {
  // Only one form is open at a time. form_ is a QPointer, so it reads as null once the page has
  // been destroyed.
  if (form_) fecharFormulario();
  QPointer<ArmazensScreen> self(this);
  // The form calls this from its own code, so the closing is put off until that code has returned.
  form_ = new ArmazemFormPage(armazem, filialId_, deps_, [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->fecharFormulario();
      });
  });
  AppListFormStack::open(pilha_, form_);
  // its first field, so what is typed at once is the warehouse's name
  if (!AppKeyboardNavigation::focusOpeningField(form_)) form_->setFocus();
}

void ArmazensScreen::fecharFormulario() {
  // If nothing was closed the list stays as it is. Otherwise the reload brings in what was saved
  // in the form.
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) return;
  carregar();
}

AppDialog* ArmazensScreen::abrirTransferencia(const std::optional<QString>& origemId) {
  const QList<ArmazemModel> ativos = deps_.armazens ? deps_.armazens->armazensAtivos() : QList<ArmazemModel>{};
  // A transfer needs two active warehouses. The row menu offers it even for the only active one,
  // so the count is tested here too: 1 active and 2 inactive give the notice and a null return.
  if (ativos.size() < 2) {
    AppToast::info(this, QStringLiteral("Cadastre ao menos 2 armazéns para efetuar transferências."));
    return nullptr;
  }
  QPointer<ArmazensScreen> self(this);
  return TransferenciaArmazemDialog::abrir(this, ativos, origemId, filialId_, deps_, [self] {
    if (self) self->carregar();
  });
}

void ArmazensScreen::definirComoPadrao(const ArmazemModel& armazem) {
  // The store's name is only used in the question; the write below goes by the warehouse's id.
  const QString loja = deps_.filiais && deps_.filiais->lojaAtualModelo() ? deps_.filiais->lojaAtualModelo()->nome
                                                                         : QStringLiteral("Loja Principal");
  QPointer<ArmazensScreen> self(this);
  AppConfirmDialog::show(
      this, QStringLiteral("Definir Armazém Padrão"),
      QStringLiteral("Deseja usar ") + arAspas(armazem.nome) + QStringLiteral(" como armazém padrão da ") + loja +
          QStringLiteral("?\n\nAs próximas vendas e entradas utilizarão este armazém automaticamente.\nAs "
                         "movimentações antigas não serão alteradas."),
      QStringLiteral("Confirmar e Usar Padrão"), [self, armazem](bool sim) {
        // The answer comes after this method may have returned, so the screen and the provider are
        // tested again. A refused write shows the provider's message and skips the reload.
        if (!sim || !self || !self->deps_.armazens) return;
        if (!self->deps_.armazens->definirPadrao(armazem.id)) return self->avisarFalha();
        AppToast::info(self, QStringLiteral("Armazém ") + arAspas(armazem.nome) +
                                 QStringLiteral(" definido como padrão da loja."));
        self->carregar();
      });
}

void ArmazensScreen::inativar(const ArmazemModel& armazem) {
  if (!deps_.armazens) return;
  // Asked before any dialog opens: the answer leads either to a confirmation or to a refusal with
  // its reason.
  const PodeInativarArmazem r = deps_.armazens->podeInativar(armazem.id);
  QPointer<ArmazensScreen> self(this);
  if (r.pode) {
    AppConfirmDialog::show(
        this, QStringLiteral("Inativar Armazém"),
        QStringLiteral("Deseja inativar o armazém ") + arAspas(armazem.nome) +
            QStringLiteral("?\n\nEle não receberá novas operações, mas o histórico permanece preservado."),
        QStringLiteral("Inativar Armazém"),
        [self, armazem](bool sim) {
          if (!sim || !self || !self->deps_.armazens) return;
          // The write can still be refused after podeInativar() allowed it, so its own result
          // decides what is shown.
          if (!self->deps_.armazens->inativarArmazem(armazem.id)) return self->avisarFalha();
          AppToast::info(self, QStringLiteral("Armazém inativado."));
          self->carregar();
        },
        {}, true);
    return;
  }
  auto* texto = new QLabel(r.motivo.value_or(QStringLiteral("Este armazém possui pendências ativas.")));
  texto->setObjectName(QStringLiteral("motivoRecusaInativar"));
  texto->setWordWrap(true);
  AppDialog::Options o;
  QList<QWidget*> botoes;
  // The buttons go into the dialog's options and so must exist before it. Their handlers need the
  // dialog, so they are set afterwards.
  auto* entendi = AppButton::primary(QStringLiteral("Entendi"), {});
  AppButton* transferir = nullptr;
  // Only this refusal gets the transfer button, since moving the stock elsewhere is a way past it.
  // Other reasons leave just "Entendi".
  if (r.tipo == QLatin1String("COM_SALDO")) {
    transferir = AppButton::secondary(QStringLiteral("Transferir estoque agora"), {});
    transferir->setObjectName(QStringLiteral("transferirAgora"));
    botoes << transferir;
  }
  botoes << entendi;
  o.actions = botoes;
  auto* d = new AppDialog(this, QStringLiteral("Não é possível inativar"), texto, o);
  d->setObjectName(QStringLiteral("RecusaInativarDialog"));
  // The dialog deletes itself when closed, which is why the handlers reach it through a QPointer.
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  entendi->setOnPressed([dp] {
    if (dp) dp->close();
  });
  if (transferir) {
    // The handler runs after this method has returned, when the `armazem` reference may no longer
    // hold, so it keeps its own copy of the id.
    const QString origem = armazem.id;
    transferir->setOnPressed([dp, self, origem] {
      if (dp) dp->close();
      if (self) self->abrirTransferencia(origem);
    });
  }
  d->openOver();
}

void ArmazensScreen::reativar(const ArmazemModel& armazem) {
  if (!deps_.armazens) return;
  // Runs at once, without a confirmation, unlike inactivation.
  if (!deps_.armazens->reativarArmazem(armazem.id)) return avisarFalha();
  AppToast::info(this, QStringLiteral("Armazém ") + arAspas(armazem.nome) + QStringLiteral(" reativado."));
  carregar();
}

void ArmazensScreen::avisarFalha() {
  // Shows nothing when the provider holds no error text.
  if (deps_.armazens && deps_.armazens->erro()) AppToast::info(this, *deps_.armazens->erro());
}
