/*
 * Shows a company's recurring billing contracts in a filterable table and lets the operator
 * create, cancel or settle them at a payment gateway. The list is read directly through the hub
 * into contratos_, which redesenhar() turns into table rows and the row actions look up by index.
 * Gateway calls go through noGateway(), which admits one at a time, runs it in the background and
 * then calls a success or a failure callback. Those callbacks reload the list before announcing an
 * outcome. The modal validates the form and hands a draft contract to criar() through its
 * callback.
 */
#include "screens/financeiro/assinaturas_recorrentes_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Builds one column description. The key has to match a key of the row maps made in redesenhar(),
// or the column finds no value. An empty largura leaves the fixed width unset, while flex is
// filled in either way.
AppDataColumn arsColuna(const QString& rotulo, int flex, std::optional<double> largura, const QString& chave,
                        Qt::Alignment a = Qt::AlignLeft) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.width = largura;
  c.key = chave;
  c.align = a;
  return c;
}

// Has no default label, so a compiler with switch warnings on can point out a status added later.
// The return after the switch covers a value outside the enum. EMITINDO and EM_DUVIDA share the
// red because the row actions treat them alike too.
QColor arsCor(ContratoRecorrenteStatus s) {
  switch (s) {
    case ContratoRecorrenteStatus::ATIVO:
      return QColor(0x16, 0xA3, 0x4A);
    case ContratoRecorrenteStatus::SUSPENSO:
      return QColor(0xD9, 0x77, 0x06);
    case ContratoRecorrenteStatus::CANCELADO:
      return QColor(0x64, 0x74, 0x8B);
    case ContratoRecorrenteStatus::CONCLUIDO:
      return QColor(0x25, 0x63, 0xEB);
    case ContratoRecorrenteStatus::EMITINDO:
    case ContratoRecorrenteStatus::EM_DUVIDA:
      return QColor(0xDC, 0x26, 0x26);
  }
  return QColor(0x64, 0x74, 0x8B);
}

}  // namespace

AssinaturasRecorrentesScreen::AssinaturasRecorrentesScreen(const QString& empresaId, TitulosTelaDeps deps,
                                                           CarregarClientes clientes, QWidget* parent)
    : QWidget(parent), empresaId_(empresaId), deps_(std::move(deps)), carregarClientes_(std::move(clientes)) {
  // The callbacks below are stored in child widgets and run later, so each one checks this guarded
  // pointer before touching the screen.
  QPointer<AssinaturasRecorrentesScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Assinaturas Recorrentes");
  h.subtitle = QStringLiteral("Financeiro > Assinaturas Recorrentes");
  h.onNew = [self] {
    if (self) self->abrirNovaAssinatura();
  };
  h.newLabel = QStringLiteral("Nova Assinatura");
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->recarregar();
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions = {atualizar};

  // The first text of each pair is the code that setStatus() stores and listarContratos()
  // receives; the second is just what the operator reads, as in SUSPENSO shown as "Pausadas".
  filtro_ = new AppFilterDropdown({QStringLiteral("TODOS"),
                                   {{QStringLiteral("TODOS"), QStringLiteral("Status: Todos")},
                                    {QStringLiteral("ATIVO"), QStringLiteral("Ativas")},
                                    {QStringLiteral("SUSPENSO"), QStringLiteral("Pausadas")},
                                    {QStringLiteral("CONCLUIDO"), QStringLiteral("Concluídas")},
                                    {QStringLiteral("CANCELADO"), QStringLiteral("Canceladas")},
                                    {QStringLiteral("EM_DUVIDA"), QStringLiteral("Em dúvida")}},
                                   [self](const QVariant& v) {
                                     if (self) self->setStatus(v.isValid() ? v.toString() : QStringLiteral("TODOS"));
                                   },
                                   QStringLiteral("Status")});
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por cliente ou título...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (!self) return;
    // barra_ is assigned further down, after this lambda is created. That works because the lambda
    // reads it through self at click time and does not capture its present value.
    if (self->barra_) self->barra_->searchField()->setText({});
    // Cleared directly, so the reload made by setStatus() sees an empty search whether or not
    // emptying the field has already reported a change.
    self->busca_.clear();
    self->setStatus(QStringLiteral("TODOS"));
  };
  b.filters = filtro_;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {arsColuna(QStringLiteral("Status"), 1, 110.0, QStringLiteral("status")),
               arsColuna(QStringLiteral("Cliente"), 3, {}, QStringLiteral("cliente")),
               arsColuna(QStringLiteral("Plano / Título"), 3, {}, QStringLiteral("titulo")),
               arsColuna(QStringLiteral("Valor"), 1, 110.0, QStringLiteral("valor"), Qt::AlignRight),
               arsColuna(QStringLiteral("Intervalo"), 1, 110.0, QStringLiteral("intervalo")),
               arsColuna(QStringLiteral("Dia Venc."), 1, 80.0, QStringLiteral("dia")),
               arsColuna(QStringLiteral("Próx. Cobrança"), 1, 120.0, QStringLiteral("proxima")),
               arsColuna(QStringLiteral("Gateway"), 1, 120.0, QStringLiteral("gateway"))};
  // The colour travels in the row under status_cor, a key with no column of its own. Index 0 is
  // the status column, so moving that column means changing this index.
  t.columns[0].color = [](const QVariantMap& r) { return r.value(QStringLiteral("status_cor")).value<QColor>(); };
  AppDataColumn acoes = arsColuna(QStringLiteral("Ações"), 1, 70.0, {}, Qt::AlignRight);
  // The index is a position in contratos_, which holds because redesenhar() adds one row per
  // contract in the same order. An index outside the list yields no actions.
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    if (!self || i < 0 || i >= self->contratos_.size()) return {};
    // A copy, because the action runs later, when a reload may already have replaced contratos_
    // and left a reference dangling.
    const CobrancaContratoRecorrenteModel c = self->contratos_.at(i);
    QPointer<AssinaturasRecorrentesScreen> s = self;
    // its answer was lost: the gateway is asked by its reference, or a person who read the panel ends it
    if (c.status == ContratoRecorrenteStatus::EM_DUVIDA || c.status == ContratoRecorrenteStatus::EMITINDO)
      return {AppRowAction{QStringLiteral("sync"), QStringLiteral("Consultar no Gateway pela Referência"),
                           [s, c](int) {
                             if (s) s->resolverEmDuvida(c, false);
                           },
                           QColor(0x25, 0x63, 0xEB)},
              AppRowAction{QStringLiteral("block"),
                           QStringLiteral("Não Consta no Painel do Gateway (referência %1)").arg(c.id),
                           [s, c](int) {
                             if (s) s->resolverEmDuvida(c, true);
                           },
                           QColor(0xDC, 0x26, 0x26)}};
    // Must stay after the doubtful-state test, since those contracts are not ATIVO either and
    // would lose their two actions here. Suspended, concluded and cancelled contracts get none.
    if (c.status != ContratoRecorrenteStatus::ATIVO) return {};
    return {AppRowAction{QStringLiteral("cancel"), QStringLiteral("Cancelar Assinatura"),
                         [s, c](int) {
                           if (s) s->pedirCancelamento(c);
                         },
                         QColor(0xDC, 0x26, 0x26)}};
  };
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("autorenew");
  t.emptyTitle = QStringLiteral("Nenhuma assinatura recorrente encontrada");
  t.emptySubtitle = QStringLiteral("Crie planos para cobrar mensalidades automaticamente de clientes.");
  t.itemLabel = QStringLiteral("assinaturas");
  t.itemLabelSingular = QStringLiteral("assinatura");
  t.itemFeminino = true;
  tabela_ = new AppDataTable(t);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.actionBar = barra_;
  p.body = tabela_;
  p.onRefresh = [self] {
    if (self) self->recarregar();
  };
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new AppListPage(p));
  // Comes last because the reload uses tabela_ and barra_, which have to exist by then.
  recarregar();
}

// Reads the list on the calling thread with the current search and status, then redraws whether
// the read worked or not. A failure goes to the log and not to the operator. contratos_ is
// replaced once the hub has returned, so an exception cannot leave it half filled.
void AssinaturasRecorrentesScreen::recarregar() {
  carregando_ = true;
  tabela_->setLoading(true);
  try {
    // Outer spaces are dropped for the query alone: " ana " is searched as "ana" while busca_
    // keeps what was typed.
    const QString busca = busca_.trimmed();
    contratos_ = deps_.hub().listarContratos(empresaId_, busca, status_);
  } catch (const std::exception& e) {
    // the previous list stays
    Log::error(QStringLiteral("Erro ao listar contratos recorrentes: ") + AppException::mensagemDe(e));
  }
  // Placed after the try block so that both the normal and the failed path end the loading state.
  carregando_ = false;
  tabela_->setLoading(false);
  redesenhar();
}

void AssinaturasRecorrentesScreen::setBusca(const QString& texto) {
  busca_ = texto;
  recarregar();
}

void AssinaturasRecorrentesScreen::setStatus(const QString& status) {
  status_ = status;
  // Brings the dropdown in line when the status is changed from code, as the clear-filters button
  // does.
  if (filtro_) filtro_->setValue(status);
  recarregar();
}

bool AssinaturasRecorrentesScreen::filtrosAtivos() const {
  return !busca_.isEmpty() || status_ != QLatin1String("TODOS");
}

void AssinaturasRecorrentesScreen::redesenhar() {
  QList<QVariantMap> linhas;
  // One row per contract, in list order, because the row actions rely on equal positions. A
  // missing or empty client name falls back to the id, so id 42 reads "Cliente #42". Amounts are
  // held in cents: 15000 stands for 150,00.
  for (const CobrancaContratoRecorrenteModel& c : contratos_)
    linhas.append(
        {{QStringLiteral("status"), c.status == ContratoRecorrenteStatus::EM_DUVIDA ? QStringLiteral("EM DÚVIDA")
                                                                                    : CobrancaNomes::nome(c.status)},
         {QStringLiteral("status_cor"), QVariant::fromValue(arsCor(c.status))},
         {QStringLiteral("cliente"),
          c.clienteNome && !c.clienteNome->isEmpty() ? *c.clienteNome : QStringLiteral("Cliente #") + c.clienteId},
         {QStringLiteral("titulo"), c.titulo},
         {QStringLiteral("valor"), CurrencyFormatter::formatCentavos(c.valorCentavos)},
         {QStringLiteral("intervalo"), CobrancaNomes::nome(c.periodicidade)},
         {QStringLiteral("dia"), QString::number(c.diaVencimento)},
         {QStringLiteral("proxima"), DateFormatter::formatDate(c.proximoVencimento)},
         {QStringLiteral("gateway"), CobrancaNomes::nome(c.provedor)}});
  tabela_->setItems(linhas);
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
  // The hub hands over the whole filtered list at once, so the row count is also the total and the
  // table has no further page to ask for.
  tabela_->setHasReachedEnd(true);
  AppListBars::showClearFilters(barra_, filtrosAtivos());
}

// Returns null, after an error toast, when the clients cannot be loaded. Otherwise it returns the
// open modal, which belongs to its dialog and goes away with it, so the pointer must not be kept
// past closing.
NovaAssinaturaModal* AssinaturasRecorrentesScreen::abrirNovaAssinatura() {
  QList<ClienteModel> clientes;
  try {
    // A loader given to the constructor takes precedence; the repository is used when there is
    // none.
    clientes = carregarClientes_ ? carregarClientes_() : novoClienteRepository().getClientes(100);
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao carregar clientes: ") + AppException::mensagemDe(e));
    return nullptr;
  }
  QPointer<AssinaturasRecorrentesScreen> self(this);
  return new NovaAssinaturaModal(this, clientes, [self](const CobrancaContratoRecorrenteModel& c, CobrancaProvedor g) {
    if (self) self->criar(c, g);
  });
}

// Runs chamada on a worker, then calls either concluir or falhar. chamada must work on the hub and
// on values it captured, not on the screen or its widgets. The callbacks may use the screen,
// because they are skipped once it is gone.
template <typename R>
void AssinaturasRecorrentesScreen::noGateway(std::function<R(CobrancaOnline&)> chamada,
                                             std::function<void(const R&)> concluir,
                                             std::function<void(const std::exception&)> falhar) {
  // A second request is refused and not queued: neither of its callbacks will run. Two gateway
  // operations started from this screen therefore cannot overlap.
  if (noGateway_) {
    AppToast::warning(this, QStringLiteral("Aguarde a resposta do gateway bancário antes de outra operação."));
    return;
  }
  // Set before the work is launched, so another click made while it runs meets the guard above.
  noGateway_ = true;
  tabela_->setLoading(true);
  AppToast::info(this, QStringLiteral("Comunicando com o gateway bancário..."));
  // Fetched here so the worker captures a plain hub pointer and does not reach into deps_ through
  // the screen. The hub has to outlive the call.
  CobrancaOnline* hub = &deps_.hub();
  QPointer<AssinaturasRecorrentesScreen> self(this);
  // the hub records the outcome whatever becomes of the screen; a closed one takes nothing
  runInBackground<R>(
      this, [hub, chamada] { return chamada(*hub); },
      [self, concluir, falhar](R resultado, std::exception_ptr falha) {
        // The callbacks passed in capture the screen as a raw pointer; this test is what keeps
        // them from running on a destroyed one.
        if (!self) return;
        // Released before the callbacks, so they may start another operation and an exception
        // thrown by one cannot leave the screen blocked.
        self->noGateway_ = false;
        self->tabela_->setLoading(false);
        // A null exception pointer means success; resultado carries an answer in that case alone.
        if (!falha) {
          concluir(resultado);
          return;
        }
        try {
          // Rethrowing is how a stored exception_ptr gets back to a typed reference. The dynamic
          // type survives, which criar() needs for its cast to AppException.
          std::rethrow_exception(falha);
        } catch (const std::exception& e) {
          falhar(e);
        } catch (...) {
          // Something thrown that is not a std::exception is wrapped, so falhar has one parameter
          // type to deal with.
          falhar(AppException(QStringLiteral("falha inesperada.")));
        }
      });
}

// Sends the modal's draft to the gateway. The draft is copied because the worker uses it after
// this method has returned.
void AssinaturasRecorrentesScreen::criar(const CobrancaContratoRecorrenteModel& contrato, CobrancaProvedor gateway) {
  CobrancaContratoRecorrenteModel novo = contrato;
  // The modal does not fill in the company; the screen knows it and adds it here.
  novo.empresaId = empresaId_;
  noGateway<CobrancaContratoRecorrenteModel>(
      [novo, gateway](CobrancaOnline& hub) { return hub.criarAssinatura(novo, gateway); },
      [this](const CobrancaContratoRecorrenteModel& criado) {
        // Replaces contratos_ first, so the loop below looks for the new id in what the hub has
        // stored and not in the earlier list.
        recarregar();
        // announced once the listing holds it
        for (const CobrancaContratoRecorrenteModel& c : contratos_)
          if (c.id == criado.id) {
            AppToast::success(this, QStringLiteral("Assinatura criada com sucesso!"));
            break;
          }
      },
      [this](const std::exception& e) {
        // a contract left in doubt, or found by its reference, is in the list now
        recarregar();
        // The pointer form of the cast gives null for other exception types, which then take the
        // general error branch. The code compared next separates a subscription that was found,
        // shown as a warning, from a real failure.
        const auto* a = dynamic_cast<const AppException*>(&e);
        if (a && a->codigo() == QLatin1String("ASSINATURA_ENCONTRADA"))
          AppToast::warning(this, a->mensagem());
        else
          AppToast::error(this, QStringLiteral("Erro ao criar assinatura: ") + AppException::mensagemDe(e),
                          QString::fromUtf8(e.what()));
      });
}

// Asks for confirmation and returns at once; the cancellation itself starts from the button's
// callback.
void AssinaturasRecorrentesScreen::pedirCancelamento(const CobrancaContratoRecorrenteModel& c) {
  QPointer<AssinaturasRecorrentesScreen> self(this);
  auto* d = new AppOverlayDialog(window(), 0.45, true);
  // The dialog deletes itself when closed, which is why the button callbacks hold it through a
  // QPointer.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setObjectName(QStringLiteral("confirmarCancelamentoAssinatura"));
  QPointer<AppOverlayDialog> dlg(d);
  auto* v = new QVBoxLayout(d->card());
  v->setContentsMargins(24, 20, 24, 18);
  auto* t = new QLabel(QStringLiteral("Cancelar Assinatura?"));
  t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
  v->addWidget(t);
  auto* m = new QLabel(QStringLiteral("Deseja cancelar a recorrência \"%1\" para %2?")
                           .arg(c.titulo, c.clienteNome.value_or(QStringLiteral("Cliente #") + c.clienteId)));
  m->setWordWrap(true);
  v->addWidget(m);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  h->addWidget(AppButton::secondary(QStringLiteral("Não"), [dlg] {
    if (dlg) dlg->reject();
  }));
  h->addWidget(AppButton::danger(QStringLiteral("Sim, Cancelar"), [self, dlg, c] {
    // Closes the question before the gateway is contacted. What follows uses the captured screen
    // and contract, so it does not depend on the dialog still existing.
    if (dlg) dlg->accept();
    if (!self) return;
    // The result callbacks take this raw pointer; noGateway() checks that the screen exists before
    // calling them.
    AssinaturasRecorrentesScreen* tela = self;
    tela->noGateway<bool>([c](CobrancaOnline& hub) { return hub.cancelarAssinatura(c); },
                          [tela](const bool& ok) {
                            tela->recarregar();
                            if (ok) AppToast::warning(tela, QStringLiteral("Assinatura cancelada com sucesso!"));
                          },
                          [tela](const std::exception& e) {
                            // Reloads after a failure as well, since the hub may have recorded
                            // something before the error came back.
                            tela->recarregar();
                            AppToast::error(tela, QStringLiteral("Erro ao cancelar: ") + AppException::mensagemDe(e),
                                            QString::fromUtf8(e.what()));
                          });
  }));
  v->addLayout(h);
  d->openOver();
}

// Settles a contract whose creation got no clear answer. The flag tells the hub whether a person
// has already checked the gateway's panel; both row actions end up here and differ in that flag
// alone.
void AssinaturasRecorrentesScreen::resolverEmDuvida(const CobrancaContratoRecorrenteModel& c, bool conferidaNoPainel) {
  using Achada = std::optional<CobrancaContratoRecorrenteModel>;
  noGateway<Achada>(
      [c, conferidaNoPainel](CobrancaOnline& hub) { return hub.resolverAssinaturaEmDuvida(c, conferidaNoPainel); },
      [this, c](const Achada& achada) {
        recarregar();
        // said once the listing holds what was recorded
        for (const CobrancaContratoRecorrenteModel& l : contratos_) {
          // The message depends on the stored status of this same contract after the reload, so
          // other rows are skipped.
          if (l.id != c.id) continue;
          // Success needs both a contract returned by the hub and an ATIVO row in the reloaded
          // list. A CANCELADO row gets the warning instead. With another status, such as still
          // EM_DUVIDA, no toast is shown and the list speaks for itself.
          if (achada && l.status == ContratoRecorrenteStatus::ATIVO)
            AppToast::success(this, QStringLiteral("Assinatura encontrada no gateway e registrada como ativa."));
          else if (l.status == ContratoRecorrenteStatus::CANCELADO)
            AppToast::warning(this,
                              QStringLiteral("Assinatura não criada no gateway: encerrada. Crie outra se precisar."));
        }
      },
      [this](const std::exception& e) {
        recarregar();
        AppToast::error(this, AppException::mensagemDe(e), QString::fromUtf8(e.what()));
      });
}

// Builds the form inside an overlay dialog and opens it. The dropdowns write each choice straight
// into members, while the title, value and day are read from their fields in confirmar().
NovaAssinaturaModal::NovaAssinaturaModal(
    QWidget* contexto, QList<ClienteModel> clientes,
    std::function<void(const CobrancaContratoRecorrenteModel&, CobrancaProvedor)> aoCriar)
    : clientes_(std::move(clientes)), aoCriar_(std::move(aoCriar)) {
  auto* d = new AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.45, true);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setObjectName(QStringLiteral("novaAssinaturaModal"));
  d->setCardMaxWidth(500);
  dialogo_ = d;
  // Ties this object's life to the dialog: closing the dialog deletes both, so nobody else should
  // delete the modal.
  setParent(d);
  // An index into clientes_, with -1 for no client. The first client is preselected when there is
  // one.
  cliente_ = clientes_.isEmpty() ? -1 : 0;
  auto* v = new QVBoxLayout(d->card());
  v->setContentsMargins(24, 20, 24, 18);
  v->setSpacing(12);
  auto* t = new QLabel(QStringLiteral("⟳ Nova Assinatura / Cobrança Recorrente"));
  t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;color:#0F172A;"));
  v->addWidget(t);
  QPointer<NovaAssinaturaModal> self(this);
  AppDropdown::Options co;
  co.label = QStringLiteral("Cliente Destinatário:");
  for (int i = 0; i < clientes_.size(); ++i) {
    const ClienteModel& c = clientes_.at(i);
    // The item's value is the position in clientes_, so that list must keep its order while the
    // dialog is open. A client without a document is listed as its name followed by "(Sem Doc)".
    co.items << AppDropdownItem{i,
                                c.nome + QStringLiteral(" (") +
                                    (c.cpfCnpj && !c.cpfCnpj->isEmpty() ? *c.cpfCnpj : QStringLiteral("Sem Doc")) +
                                    QLatin1Char(')'),
                                {}};
  }
  // With no client the dropdown gets an invalid QVariant and not -1, which matches none of its
  // items.
  co.value = cliente_ >= 0 ? QVariant(cliente_) : QVariant();
  co.onChanged = [self](const QVariant& x) {
    // A change without a value is ignored, so the last real choice stays.
    if (self && x.isValid()) self->cliente_ = x.toInt();
  };
  v->addWidget(new AppDropdown(co));
  AppTextField::Options to;
  to.label = QStringLiteral("Título do Plano / Mensalidade");
  to.hint = QStringLiteral("Ex.: mensalidade de serviço");
  titulo_ = new AppTextField(to);
  v->addWidget(titulo_);
  AppTextField::Options vo;
  vo.label = QStringLiteral("Valor (R$)");
  vo.hint = QStringLiteral("150,00");
  valor_ = new AppCurrencyField(vo);
  AppTextField::Options dio;
  dio.label = QStringLiteral("Dia Vencimento");
  // Fixed text, while confirmar() checks against the CobrancaRecorrente constants; changing those
  // means changing this hint too.
  dio.hint = QStringLiteral("1 a 28");
  dio.initialValue = QStringLiteral("10");
  dia_ = new AppTextField(dio);
  v->addWidget(TitulosTela::linha({{valor_, 1}, {dia_, 1}}));
  AppDropdown::Options po;
  po.label = QStringLiteral("Periodicidade");
  // The name serves as both value and label, and periodicidadeDe() turns it back into the enum, so
  // the two functions have to agree on each name.
  for (RecorrenciaPeriodicidade p : CobrancaNomes::periodicidades())
    po.items << AppDropdownItem{CobrancaNomes::nome(p), CobrancaNomes::nome(p), {}};
  po.value = CobrancaNomes::nome(periodicidade_);
  po.onChanged = [self](const QVariant& x) {
    if (self && x.isValid()) self->periodicidade_ = CobrancaNomes::periodicidadeDe(x.toString());
  };
  AppDropdown::Options go;
  go.label = QStringLiteral("Provedor Gateway");
  go.items = {{static_cast<int>(CobrancaProvedor::ASAAS), QStringLiteral("Asaas"), {}},
              {static_cast<int>(CobrancaProvedor::MERCADO_PAGO), QStringLiteral("Mercado Pago"), {}},
              {static_cast<int>(CobrancaProvedor::EFI_BANK), QStringLiteral("Efí Bank"), {}},
              {static_cast<int>(CobrancaProvedor::PAGARME), QStringLiteral("Pagar.me"), {}}};
  go.value = static_cast<int>(gateway_);
  go.onChanged = [self](const QVariant& x) {
    // The cast has no range check; it relies on the value coming from the four items listed above.
    if (self && x.isValid()) self->gateway_ = static_cast<CobrancaProvedor>(x.toInt());
  };
  v->addWidget(TitulosTela::linha({{new AppDropdown(po), 1}, {new AppDropdown(go), 1}}));
  AppDropdown::Options mo;
  mo.label = QStringLiteral("Forma Padrão de Faturamento");
  // The first text of each entry is stored in metodo_ and goes unchanged into the contract.
  mo.items = {{QStringLiteral("BOLETO"), QStringLiteral("Boleto Registrado"), {}},
              {QStringLiteral("PIX"), QStringLiteral("PIX Dinâmico"), {}},
              {QStringLiteral("CARTAO_CREDITO"), QStringLiteral("Cartão de Crédito"), {}}};
  mo.value = metodo_;
  mo.onChanged = [self](const QVariant& x) {
    if (self && x.isValid()) self->metodo_ = x.toString();
  };
  v->addWidget(new AppDropdown(mo));
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  QPointer<AppOverlayDialog> dlg(d);
  h->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [dlg] {
    if (dlg) dlg->reject();
  }));
  auto* criar = AppButton::primary(QStringLiteral("Criar Assinatura"), [self] {
    if (self) self->confirmar();
  });
  criar->setObjectName(QStringLiteral("criarAssinatura"));
  h->addWidget(criar);
  v->addLayout(h);
  d->openOver();
}

NovaAssinaturaModal::~NovaAssinaturaModal() = default;

AppOverlayDialog* NovaAssinaturaModal::dialogo() const { return dialogo_; }

// Stores the index as given, without moving the dropdown; confirmar() does the range check.
void NovaAssinaturaModal::escolherCliente(int indice) { cliente_ = indice; }

// Checks the form in order and stops at the first problem, showing a message and returning the
// same text with the dialog left open for correction. An empty result means the draft was accepted
// and passed on.
QString NovaAssinaturaModal::confirmar() {
  QWidget* ctx = dialogo_ ? static_cast<QWidget*>(dialogo_) : nullptr;
  // Covers the -1 of an empty client list as well as an index set through escolherCliente(). A
  // title made of spaces counts as missing.
  if (cliente_ < 0 || cliente_ >= clientes_.size() || titulo_->text().trimmed().isEmpty()) {
    const QString m = QStringLiteral("Selecione o cliente e informe o título do plano.");
    AppToast::warning(ctx, m);
    return m;
  }
  const qint64 centavos = valor_->centavos();
  // An amount of zero is refused along with negative ones.
  if (centavos <= 0) {
    const QString m = QStringLiteral("Informe um valor válido.");
    AppToast::warning(ctx, m);
    return m;
  }
  bool ok = false;
  // An empty text, "abc" or "10.5" leaves ok false. A number such as "31" does parse, so the range
  // test that follows is needed as well.
  const int dia = dia_->text().trimmed().toInt(&ok);
  // the first due date is worked out from it: a day some month lacks would move it
  if (!ok || dia < CobrancaRecorrente::kPrimeiroDia || dia > CobrancaRecorrente::kUltimoDia) {
    const QString m = QStringLiteral("Informe o dia do vencimento entre %1 e %2.")
                          .arg(CobrancaRecorrente::kPrimeiroDia)
                          .arg(CobrancaRecorrente::kUltimoDia);
    AppToast::warning(ctx, m);
    return m;
  }
  const ClienteModel& cli = clientes_.at(cliente_);
  CobrancaContratoRecorrenteModel c;
  // The name is copied next to the id, so the contract can be displayed without looking the client
  // up again.
  c.clienteId = cli.id;
  c.clienteNome = cli.nome;
  c.titulo = titulo_->text().trimmed();
  c.valorCentavos = centavos;
  c.periodicidade = periodicidade_;
  c.provedor = gateway_;
  c.metodo = metodo_;
  // The clock is read once and the first due date is derived from this value, so both rest on the
  // same day even around midnight. The due date is set at noon, where a time zone shift of a few
  // hours does not change the calendar day: 12:00 at UTC-3 is 15:00 UTC.
  c.dataInicio = QDateTime::currentDateTime();
  // the gateway bills from this date on: it falls on the day the contract names
  c.proximoVencimento =
      QDateTime(CobrancaRecorrente::primeiroVencimento(c.dataInicio.date(), dia, periodicidade_), QTime(12, 0));
  c.diaVencimento = dia;
  // The draft's status; what the table later shows is read back from the hub after criar() has
  // finished.
  c.status = ContratoRecorrenteStatus::ATIVO;
  // Copied to locals because accept() closes a dialog that deletes itself and owns this modal.
  // From that point on the members must not be read.
  const auto aoCriar = aoCriar_;
  const CobrancaProvedor g = gateway_;
  if (dialogo_) dialogo_->accept();
  // Runs after the dialog is closed, with local copies only. The screen's callback starts the
  // gateway call from here.
  if (aoCriar) aoCriar(c, g);
  return {};
}
