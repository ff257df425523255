/*
 * Lists the rules of fixed and recurring expenses and lets the user add, edit or inactivate them,
 * or generate the payables of the current period. The list dialog keeps the last listing in
 * regras_ and rebuilds all its rows from it after a change, so a row holds no state of its own.
 * The edit dialog copies a rule into its fields and members, checks them, builds a new model and
 * hands it to the service. After a save it calls back to the list, which reloads itself and the
 * payables.
 */
#include "screens/financeiro/despesas_recorrentes_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/app_exception.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/financeiro_provider.h"
#include "services/financeiro/despesa_recorrente_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"

namespace {

// Wraps by default, so a long description grows downwards instead of widening its column.
QLabel* drmRotulo(const QString& t, const QString& estilo) {
  auto* l = new QLabel(t);
  l->setStyleSheet(estilo);
  l->setWordWrap(true);
  return l;
}

QLabel* drmSelo(const QString& t, const QString& cor, const QString& fundo) {
  auto* l = new QLabel(t);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:6px;padding:2px 8px;font-size:11px;"
                                  "font-weight:700;")
                       .arg(cor, fundo));
  return l;
}

}  // namespace

// The constructor draws an empty list; the rules are read here, once the dialog is open, so that
// an error toast has a visible window to appear on. The dialog frees itself on closing, so the
// returned pointer must not be kept beyond that.
DespesasRecorrentesModal* DespesasRecorrentesModal::show(QWidget* contexto, TitulosTelaDeps deps) {
  auto* m = new DespesasRecorrentesModal(contexto, std::move(deps));
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
  m->recarregar();
  return m;
}

// Builds the header, the filter line and the scrolling body in that order. The callbacks go
// through a guarded pointer, as the dialog deletes itself when closed.
DespesasRecorrentesModal::DespesasRecorrentesModal(QWidget* contexto, TitulosTelaDeps deps)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.45, true), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("despesasRecorrentesModal"));
  setCardMaxWidth(1050);
  card()->setMaximumHeight(720);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);
  auto* topo = new QHBoxLayout;
  auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("autorenew")));
  icone->setFont(MaterialIcons::font(28));
  icone->setStyleSheet(QStringLiteral("color:#2563EB;"));
  topo->addWidget(icone, 0, Qt::AlignTop);
  auto* textos = new QVBoxLayout;
  textos->addWidget(drmRotulo(QStringLiteral("Despesas Fixas e Recorrentes (Contas a Pagar)"),
                              QStringLiteral("font-size:18px;font-weight:700;color:#0F172A;")));
  textos->addWidget(
      drmRotulo(QStringLiteral("Compromissos automáticos como Aluguel, Internet, Contabilidade, Energia e "
                               "Folha."),
                QStringLiteral("color:#64748B;")));
  topo->addLayout(textos, 1);
  QPointer<DespesasRecorrentesModal> self(this);
  // Kept in a member because processar shows its progress on this button.
  processar_ = AppButton::secondary(QStringLiteral("Processar Competência Atual"), [self] {
    if (self) self->processar();
  });
  processar_->setIconName(QStringLiteral("play_arrow"));
  auto* nova = AppButton::primary(QStringLiteral("Nova Despesa Fixa"), [self] {
    if (self) self->abrirCadastro();
  });
  nova->setIconName(QStringLiteral("add"));
  auto* fechar = AppButton::ghost(QStringLiteral("close"), {}, [self] {
    if (self) self->reject();
  });
  fechar->setToolTip(QStringLiteral("Fechar"));
  topo->addWidget(processar_);
  topo->addWidget(nova);
  topo->addWidget(fechar);
  v->addLayout(topo);

  auto* filtro = new QHBoxLayout;
  AppSearchField::Options so;
  so.hint = QStringLiteral("Filtrar despesas recorrentes por descrição ou fornecedor...");
  so.f1Prefix = false;
  // With no delay, a change in the text goes straight to setFiltro, which asks the service for a
  // new listing.
  so.debounceMs = 0;
  so.onChanged = [self](const QString& t) {
    if (self) self->setFiltro(t);
  };
  filtro->addWidget(new AppSearchField(so), 1);
  // regras_ is still empty at this point, so the count reads zero until recarregar runs.
  contagem_ = drmRotulo(textoContagem(), QStringLiteral("color:#64748B;font-weight:600;"));
  // drmRotulo turns wrapping on; here it is turned off so that the count stays on one line beside
  // the search field.
  contagem_->setWordWrap(false);
  filtro->addWidget(contagem_);
  v->addLayout(filtro);

  // lista_ is the layout of this inner widget, and redesenhar fills it. The resizable scroll area
  // gives the widget the width of the view, so the rows stretch with the dialog.
  auto* corpo = new QWidget;
  lista_ = new QVBoxLayout(corpo);
  lista_->setContentsMargins(0, 0, 0, 0);
  lista_->setSpacing(0);
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMinimumHeight(380);
  rolagem->setWidget(corpo);
  v->addWidget(rolagem, 1);
  // Must stay last, since it writes to contagem_ and lista_, both created above.
  redesenhar();
}

// Counts the current listing, so under a filter it gives the number of matches: if 3 of 12 rules
// match, it shows 3.
QString DespesasRecorrentesModal::textoContagem() const {
  return QString::number(regras_.size()) + QStringLiteral(" cadastradas");
}

void DespesasRecorrentesModal::setFiltro(const QString& texto) {
  filtro_ = texto;
  recarregar();
}

// If the service fails, regras_ is left as it was, so the redraw shows the last good listing under
// the error toast.
void DespesasRecorrentesModal::recarregar() {
  try {
    regras_ = deps_.servicoDespesas().listar(filtro_);
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao carregar despesas recorrentes: ") + AppException::mensagemDe(e));
  }
  redesenhar();
}

void DespesasRecorrentesModal::redesenhar() {
  if (contagem_) contagem_->setText(textoContagem());
  // Deleting a layout item does not delete its widget, so the two are freed apart. The widget is
  // hidden at once, or it would stay painted under the new rows, and deleted later, because one of
  // its own buttons may still be handling a click. The closing stretch has no widget and just
  // loses its item. The loop ends when takeAt returns null.
  while (QLayoutItem* item = lista_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // A filter without matches gets this same message, since the test looks just at the listing.
  if (regras_.isEmpty()) {
    auto* vazio = new QWidget;
    auto* vv = new QVBoxLayout(vazio);
    auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("event_busy")));
    ic->setFont(MaterialIcons::font(40));
    ic->setAlignment(Qt::AlignCenter);
    ic->setStyleSheet(QStringLiteral("color:#94A3B8;"));
    vv->addStretch(1);
    vv->addWidget(ic);
    auto* t = drmRotulo(QStringLiteral("Nenhuma despesa fixa ou recorrente cadastrada."),
                        QStringLiteral("font-weight:700;color:#334155;"));
    t->setAlignment(Qt::AlignCenter);
    vv->addWidget(t);
    auto* s = drmRotulo(QStringLiteral("Cadastre compromissos como Aluguel, Luz, Internet para geração automática no "
                                       "Contas a Pagar."),
                        QStringLiteral("color:#64748B;"));
    s->setAlignment(Qt::AlignCenter);
    vv->addWidget(s);
    vv->addStretch(1);
    lista_->addWidget(vazio);
    return;
  }
  // Builds the header and the rules' rows alike from pairs of widget and weight. The columns line
  // up because both calls use the weights 4, 2, 1, 2, 1, 1, so the first column aims at 4 of 11
  // parts; a weight changed in one call must be changed in the other.
  auto linhaDe = [](const QList<QPair<QWidget*, int>>& partes, bool cabecalho) {
    auto* f = new QFrame;
    // The style sheet selects by this object name, so the background or border stays on the frame
    // and does not reach the labels inside it. Renaming one means renaming the other.
    f->setObjectName(cabecalho ? QStringLiteral("cabecalhoRecorrentes") : QStringLiteral("linhaRecorrente"));
    f->setStyleSheet(cabecalho ? QStringLiteral("#cabecalhoRecorrentes{background:#F8FAFC;}")
                               : QStringLiteral("#linhaRecorrente{border-bottom:1px solid #F1F5F9;}"));
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(12, 8, 12, 8);
    for (const auto& [w, peso] : partes) h->addWidget(w, peso);
    return f;
  };
  const QString cab = QStringLiteral("color:#64748B;font-size:11px;font-weight:700;");
  auto* valorCab = drmRotulo(QStringLiteral("VALOR BASE"), cab);
  valorCab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lista_->addWidget(linhaDe({{drmRotulo(QStringLiteral("DESPESA / FORNECEDOR"), cab), 4},
                             {drmRotulo(QStringLiteral("PERIODICIDADE / VENC."), cab), 2},
                             {drmRotulo(QStringLiteral("TIPO"), cab), 1},
                             {valorCab, 2},
                             {drmRotulo(QStringLiteral("STATUS"), cab), 1},
                             {drmRotulo(QStringLiteral("AÇÕES"), cab), 1}},
                            true));
  QPointer<DespesasRecorrentesModal> self(this);
  // The row's callbacks copy the rule, because regras_ is replaced at the next reload and a
  // reference into it would no longer be valid.
  for (const DespesaRecorrenteModel& r : regras_) {
    auto* desc = new QWidget;
    auto* dv = new QVBoxLayout(desc);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(2);
    dv->addWidget(drmRotulo(r.descricao, QStringLiteral("font-weight:700;color:#0F172A;")));
    // A rule may have no supplier, and the second line then says so instead of staying blank.
    dv->addWidget(drmRotulo(r.fornecedorNome.value_or(QStringLiteral("Fornecedor não especificado")),
                            QStringLiteral("color:#64748B;font-size:12px;")));
    auto* per = new QWidget;
    auto* pv = new QVBoxLayout(per);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(2);
    pv->addWidget(drmRotulo(Periodicidade::label(r.periodicidade), QStringLiteral("color:#0F172A;")));
    pv->addWidget(drmRotulo(QStringLiteral("Todo dia ") + QString::number(r.diaVencimento),
                            QStringLiteral("color:#64748B;font-size:12px;")));
    auto* tipo = r.isVariavel() ? drmSelo(r.tipo, QStringLiteral("#B45309"), QStringLiteral("#FEF3C7"))
                                : drmSelo(r.tipo, QStringLiteral("#475569"), QStringLiteral("#F1F5F9"));
    auto* valor =
        drmRotulo(CurrencyFormatter::formatCentavos(r.valorCentavos), QStringLiteral("font-weight:700;color:#0F172A;"));
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* status = r.isAtivo() ? drmSelo(r.status, QStringLiteral("#15803D"), QStringLiteral("#DCFCE7"))
                               : drmSelo(r.status, QStringLiteral("#B91C1C"), QStringLiteral("#FEE2E2"));
    auto* acoes = new QWidget;
    auto* ah = new QHBoxLayout(acoes);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* editar = AppButton::ghost(QStringLiteral("edit"), {}, [self, r] {
      if (self) self->abrirCadastro(r);
    });
    editar->setToolTip(QStringLiteral("Editar"));
    auto* inativar = AppButton::ghost(QStringLiteral("block"), {}, [self, r] {
      if (self) self->pedirInativacao(r);
    });
    inativar->setToolTip(QStringLiteral("Inativar"));
    inativar->setForegroundColor(QColor(0xDC, 0x26, 0x26));
    ah->addWidget(editar);
    ah->addWidget(inativar);
    ah->addStretch(1);
    // The badge sits in a box with a stretch after it, so its background keeps to the size of its
    // text instead of filling the column. The status badge is wrapped the same way.
    auto* tipoBox = new QWidget;
    auto* tb = new QHBoxLayout(tipoBox);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->addWidget(tipo);
    tb->addStretch(1);
    auto* statusBox = new QWidget;
    auto* sb = new QHBoxLayout(statusBox);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->addWidget(status);
    sb->addStretch(1);
    lista_->addWidget(linhaDe({{desc, 4}, {per, 2}, {tipoBox, 1}, {valor, 2}, {statusBox, 1}, {acoes, 1}}, false));
  }
  // Takes the free height, so a few rows stay at the top instead of spreading over the body.
  lista_->addStretch(1);
}

// Without a rule the dialog opens for a new one. After a save its callback reloads this list and,
// when there is a provider, the payables, both behind the guarded pointer in case this dialog has
// been closed.
DespesaRecorrenteDialog* DespesasRecorrentesModal::abrirCadastro(const std::optional<DespesaRecorrenteModel>& regra) {
  QPointer<DespesasRecorrentesModal> self(this);
  auto* d = new DespesaRecorrenteDialog(this, regra, deps_, [self] {
    if (!self) return;
    self->recarregar();
    if (self->deps_.financeiro) self->deps_.financeiro->carregarContasPagar();
  });
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

void DespesasRecorrentesModal::pedirInativacao(const DespesaRecorrenteModel& regra) {
  QPointer<DespesasRecorrentesModal> self(this);
  // The answer comes after this method has returned, when the reference to the rule may no longer
  // be valid, so the callback keeps its own copy of the id.
  const QString id = regra.id;
  auto* d = AppConfirmDialog::show(
      this, QStringLiteral("Inativar Despesa Recorrente?"),
      QStringLiteral("Deseja inativar \"%1\"? Ela deixará de gerar novos lançamentos futuros.").arg(regra.descricao),
      QStringLiteral("Inativar"),
      [self, id](bool sim) {
        // Closing or declining the question leaves the rule untouched, as does an answer that
        // arrives after this dialog is gone.
        if (!self || !sim) return;
        try {
          self->deps_.servicoDespesas().inativarDespesa(id);
        } catch (const std::exception&) {
          return;  // the list stays as it was
        }
        self->recarregar();
      },
      QStringLiteral("block"), true);
  if (d) d->setObjectName(QStringLiteral("confirmarInativacaoRecorrente"));
}

// Generates the current period's payables and then reloads both lists. The flag stops a second run
// from starting while one is under way.
void DespesasRecorrentesModal::processar() {
  if (processando_) return;
  processando_ = true;
  processar_->setLoading(true);
  ResultadoProcessamentoRecorrencia r;
  // A failure is remembered instead of returning at once, so the lists are still reloaded to show
  // whatever the service left, and the button is released in either case.
  bool ok = true;
  try {
    r = deps_.servicoDespesas().processarRecorrenciasAutomaticas();
  } catch (const std::exception& e) {
    ok = false;
    AppToast::error(this, QStringLiteral("Erro ao processar recorrências: ") + AppException::mensagemDe(e));
  }
  if (deps_.financeiro) deps_.financeiro->carregarContasPagar();
  recarregar();
  processando_ = false;
  processar_->setLoading(false);
  // After a failure r still has no result to report, so the summary is skipped; the toast has
  // already given the reason.
  if (!ok) return;
  // The summary tells new titles from those that already existed. With 3 generated and 2 existing
  // the user sees both numbers, so a repeated run that generates 0 is not taken for a failure.
  showBlurredPopup(
      this,
      QStringLiteral("Títulos gerados no Contas a Pagar: %1\nJá existiam (não gerados de novo): %2\nTotal de regras "
                     "ativas: %3")
          .arg(r.geradas)
          .arg(r.existentes)
          .arg(r.totalRegrasAtivas),
      QStringLiteral("Processamento de Recorrências Concluído"), PopupType::success);
}

// Sets the members from the rule, or from defaults for a new one, before any field is created,
// because the fields take their first values from them. Type, periodicity, category and account
// live in members that the dropdowns update; the text fields are read when the model is built.
DespesaRecorrenteDialog::DespesaRecorrenteDialog(QWidget* contexto, std::optional<DespesaRecorrenteModel> regra,
                                                 TitulosTelaDeps deps, std::function<void()> aoSalvar)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.45, true),
      regra_(std::move(regra)),
      deps_(std::move(deps)),
      aoSalvar_(std::move(aoSalvar)) {
  setObjectName(QStringLiteral("despesaRecorrenteDialog"));
  setCardMaxWidth(640);
  const bool nova = !regra_;
  // The id is fixed when the dialog opens. If a save fails and the user tries again, montar sends
  // the same id, not a second new one.
  id_ = nova ? UuidUtil::v7() : regra_->id;
  // A new rule has no start yet; the invalid date tells montar to use the moment of saving.
  inicio_ = nova ? QDateTime() : regra_->dataInicio;
  // The test for a new rule must come first, as regra_ is empty then and may not be read. The
  // dialog has no field for this method, so an existing one is carried through unchanged.
  forma_ = nova || !regra_->formaPagamentoPrevista ? QStringLiteral("BOLETO") : *regra_->formaPagamentoPrevista;
  // Any status other than INATIVO is taken as ATIVO. Editing an inactive rule keeps it inactive,
  // because no field here changes the status.
  status_ = !nova && regra_->status == QLatin1String("INATIVO") ? QStringLiteral("INATIVO") : QStringLiteral("ATIVO");
  if (!nova) {
    tipo_ = regra_->tipo;
    periodicidade_ = regra_->periodicidade;
    planoContaId_ = regra_->planoContaId;
    localContaId_ = regra_->localContaId;
  }
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);
  v->addWidget(drmRotulo(
      nova ? QStringLiteral("Cadastrar Despesa Fixa / Recorrente") : QStringLiteral("Editar Despesa Recorrente"),
      QStringLiteral("font-size:18px;font-weight:700;color:#0F172A;")));
  QPointer<DespesaRecorrenteDialog> self(this);

  AppTextField::Options d;
  d.label = QStringLiteral("Descrição da Despesa");
  d.hint = QStringLiteral("Ex: Aluguel do Galpão, Internet Fibra, Energia Elétrica");
  d.initialValue = nova ? QString() : regra_->descricao;
  d.autofocus = true;
  descricao_ = new AppTextField(d);
  v->addWidget(descricao_);
  AppTextField::Options f;
  f.label = QStringLiteral("Fornecedor / Beneficiário");
  f.hint = QStringLiteral("Ex: Imobiliária Central, Enel, Claro Fibra, Contabilidade ABC");
  f.initialValue = nova ? QString() : regra_->fornecedorNome.value_or(QString());
  fornecedor_ = new AppTextField(f);
  v->addWidget(fornecedor_);

  AppDropdown::Options to;
  to.label = QStringLiteral("Tipo de Despesa");
  to.value = tipo_;
  to.items = {{QStringLiteral("FIXO"), QStringLiteral("Valor Fixo (Ex: Aluguel)"), {}},
              {QStringLiteral("VARIAVEL"), QStringLiteral("Valor Variável (Ex: Energia/Água)"), {}}};
  // An invalid choice is ignored, so tipo_ keeps its last value.
  to.onChanged = [self](const QVariant& x) {
    if (self && x.isValid()) self->escolherTipo(x.toString());
  };
  AppDropdown::Options peo;
  peo.label = QStringLiteral("Periodicidade");
  // The options are keyed by the periodicity's name and shown by its label; the callback turns the
  // name back into the value with fromString, so key and parser must agree.
  for (PeriodicidadeDespesa p : Periodicidade::todas())
    peo.items << AppDropdownItem{Periodicidade::nome(p), Periodicidade::label(p), {}};
  peo.value = Periodicidade::nome(periodicidade_);
  peo.onChanged = [self](const QVariant& x) {
    if (self && x.isValid()) self->periodicidade_ = Periodicidade::fromString(x.toString());
  };
  v->addWidget(TitulosTela::linha({{new AppDropdown(to), 1}, {new AppDropdown(peo), 1}}));

  AppTextField::Options vo;
  // Both captions must begin with "Valor " because escolherTipo finds the label by that prefix.
  vo.label = tipo_ == QLatin1String("FIXO") ? QStringLiteral("Valor Fixo (R$)") : QStringLiteral("Valor Estimado (R$)");
  vo.hint = QStringLiteral("0,00");
  vo.initialValue = nova ? QStringLiteral("0,00") : CurrencyFormatter::formatCentavos(regra_->valorCentavos, false);
  valor_ = new AppCurrencyField(vo);
  AppTextField::Options dio;
  dio.label = QStringLiteral("Dia de Vencimento (1 a 31)");
  dio.hint = QStringLiteral("Ex: 5, 10, 20");
  // A new rule starts on day 5, the same day montar falls back to when the text is not a number.
  dio.initialValue = nova ? QStringLiteral("5") : QString::number(regra_->diaVencimento);
  dia_ = new AppTextField(dio);
  v->addWidget(TitulosTela::linha({{valor_, 1}, {dia_, 1}}));

  // The provider may be null. The two dropdowns then offer just their first option, while the ids
  // read from the rule stay in the members until the user chooses something.
  FinanceiroProvider* fin = deps_.financeiro;
  AppDropdown::Options pco;
  pco.label = QStringLiteral("Categoria / DRE (Plano de Contas)");
  // an empty key: none chosen
  pco.items << AppDropdownItem{QString(QLatin1String("")), QStringLiteral("Sem categoria específica"), {}};
  if (fin) {
    // The full list is kept beside the filtered one, because a category that no longer takes
    // postings can be found just in it.
    const QList<PlanoContaModel> todos = fin->planoContas();
    const auto rotulo = [](const PlanoContaModel& p) {
      return p.codigo.value_or(QString()) + QStringLiteral(" - ") + p.nome;
    };
    for (const PlanoContaModel& p : PlanoContaModel::paraLancamento(todos, false))
      pco.items << AppDropdownItem{p.id, rotulo(p), {}};
    // a rule kept under an entry that no longer takes postings still shows where it is
    if (planoContaId_ && std::none_of(pco.items.cbegin(), pco.items.cend(), [this](const AppDropdownItem& i) {
          return i.value.toString() == *planoContaId_;
        }))
      for (const PlanoContaModel& p : todos)
        if (p.id == *planoContaId_) pco.items << AppDropdownItem{p.id, rotulo(p), {}};
  }
  pco.value = planoContaId_.value_or(QString(QLatin1String("")));
  pco.onChanged = [self](const QVariant& x) {
    // Choosing the first option stores no id at all instead of an empty one, so the rule is saved
    // without a category. The account below works the same way.
    if (self) self->planoContaId_ = x.toString().isEmpty() ? std::nullopt : std::optional<QString>(x.toString());
  };
  AppDropdown::Options lco;
  lco.label = QStringLiteral("Conta de Saída Prevista");
  lco.items << AppDropdownItem{QString(QLatin1String("")), QStringLiteral("Conta Padrão"), {}};
  if (fin)
    for (const LocalContaModel& l : fin->locaisConta()) lco.items << AppDropdownItem{l.id, l.nome, {}};
  lco.value = localContaId_.value_or(QString(QLatin1String("")));
  lco.onChanged = [self](const QVariant& x) {
    if (self) self->localContaId_ = x.toString().isEmpty() ? std::nullopt : std::optional<QString>(x.toString());
  };
  v->addWidget(TitulosTela::linha({{new AppDropdown(pco), 1}, {new AppDropdown(lco), 1}}));

  AppTextArea::Options oo;
  oo.label = QStringLiteral("Observações Adicionais");
  oo.hint = QStringLiteral("Informações sobre contrato, código de instalação ou notas.");
  oo.initialValue = nova ? QString() : regra_->observacao.value_or(QString());
  observacao_ = new AppTextArea(oo);
  v->addWidget(observacao_);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->reject();
  }));
  // Kept in a member so that salvar can show its progress on it.
  salvar_ = AppButton::primary(QStringLiteral("Salvar Despesa Recorrente"), [self] {
    if (self) self->salvar();
  });
  botoes->addWidget(salvar_);
  v->addLayout(botoes);
}

// The caption is found by its text among the field's child labels. Both captions share the prefix,
// so the change works in either direction, and the amount already typed is not touched.
void DespesaRecorrenteDialog::escolherTipo(const QString& tipo) {
  tipo_ = tipo;
  // the field's caption follows the type; it is a label, not the value
  for (QLabel* l : valor_->findChildren<QLabel*>())
    if (l->text().startsWith(QLatin1String("Valor ")))
      l->setText(tipo == QLatin1String("FIXO") ? QStringLiteral("Valor Fixo (R$)")
                                               : QStringLiteral("Valor Estimado (R$)"));
}

// Checks the fields without changing them and returns the messages, empty when all is well. salvar
// looks for these exact texts to choose which field to mark, so a message reworded here must be
// reworded there too.
QStringList DespesaRecorrenteDialog::erros() const {
  QStringList out;
  if (descricao_->text().trimmed().isEmpty()) out << QStringLiteral("Informe a descrição");
  // The minimum of one cent applies just to a fixed expense. A new FIXO rule left at 0,00 parses
  // to 0 and is refused, while a VARIAVEL one with 0,00 passes, as its value is an estimate.
  if (tipo_ == QLatin1String("FIXO") && CurrencyFormatter::parseToCentavos(valor_->text()) < 1)
    out << QStringLiteral("Informe um valor maior que zero");
  bool ok = false;
  // Empty text, "abc" and "5,5" all fail to parse and leave ok false; "0" and "32" parse but fall
  // outside the range. All of them give the same message.
  const int dia = dia_->text().trimmed().toInt(&ok);
  if (!ok || dia < 1 || dia > 31) out << QStringLiteral("Dia inválido (1-31)");
  return out;
}

// Builds the model from the fields and members without validating it; salvar runs erros first.
// Optional texts that are blank after trimming are stored as absent, not as empty strings.
DespesaRecorrenteModel DespesaRecorrenteDialog::montar() const {
  DespesaRecorrenteModel m;
  m.id = id_;
  m.dataInicio = inicio_.isValid() ? inicio_ : QDateTime::currentDateTime();
  m.formaPagamentoPrevista = forma_;
  m.status = status_;
  m.descricao = descricao_->text().trimmed();
  const QString forn = fornecedor_->text().trimmed();
  m.fornecedorNome = forn.isEmpty() ? std::nullopt : std::optional<QString>(forn);
  const QString obs = observacao_->text().trimmed();
  m.observacao = obs.isEmpty() ? std::nullopt : std::optional<QString>(obs);
  m.tipo = tipo_;
  m.periodicidade = periodicidade_;
  m.valorCentavos = CurrencyFormatter::parseToCentavos(valor_->text());
  bool ok = false;
  const int dia = dia_->text().trimmed().toInt(&ok);
  // Keeps the day within 1 to 31 even when montar is called without the check: "40" becomes 31,
  // "0" becomes 1 and unreadable text becomes 5. After erros has passed, the day goes through
  // unchanged.
  m.diaVencimento = std::clamp(ok ? dia : 5, 1, 31);
  m.planoContaId = planoContaId_;
  m.localContaId = localContaId_;
  // m starts as a default model, so whatever is not copied would be lost when an edited rule is
  // saved. A field added to the model without a control in this dialog has to be added to this
  // block.
  if (regra_) {
    // what the dialog does not show stays as the rule had it
    m.empresaId = regra_->empresaId;
    m.filialId = regra_->filialId;
    m.usuarioId = regra_->usuarioId;
    m.fornecedorId = regra_->fornecedorId;
    m.centroCusto = regra_->centroCusto;
    m.dataFim = regra_->dataFim;
    m.ultimaCompetenciaGerada = regra_->ultimaCompetenciaGerada;
    m.criadoEm = regra_->criadoEm;
    m.atualizadoEmLido = regra_->atualizadoEmLido;
  }
  return m;
}

// Returns true just after the rule was stored and the dialog accepted. False covers a save already
// running, invalid fields and a failure of the service, and the dialog stays open in all three.
bool DespesaRecorrenteDialog::salvar() {
  if (salvando_) return false;
  // The errors are set anew on each attempt, and an empty text clears the mark left by the one
  // before, so a corrected field does not stay marked.
  descricao_->setErrorText(descricao_->text().trimmed().isEmpty() ? QStringLiteral("Informe a descrição") : QString());
  const QStringList e = erros();
  valor_->setErrorText(e.contains(QStringLiteral("Informe um valor maior que zero"))
                           ? QStringLiteral("Informe um valor maior que zero")
                           : QString());
  dia_->setErrorText(e.contains(QStringLiteral("Dia inválido (1-31)")) ? QStringLiteral("Dia inválido (1-31)")
                                                                       : QString());
  if (!e.isEmpty()) return false;
  // Set after the checks, so an attempt refused for its fields does not leave the dialog locked.
  salvando_ = true;
  salvar_->setLoading(true);
  try {
    deps_.servicoDespesas().salvarDespesa(montar());
  } catch (const std::exception& ex) {
    // The flag and the button are released so that the user can try again with what was typed,
    // which stays in the fields.
    salvando_ = false;
    salvar_->setLoading(false);
    AppToast::error(this, QStringLiteral("Erro ao salvar despesa: ") + AppException::mensagemDe(ex));
    return false;
  }
  salvando_ = false;
  salvar_->setLoading(false);
  // The callback runs before accept, while the dialog is certain to exist; closing it may free it,
  // so no member should be used after that call.
  if (aoSalvar_) aoSalvar_();
  accept();
  return true;
}
