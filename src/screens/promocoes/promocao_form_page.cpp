/*
 * Builds the form for creating or editing a promotion: name, period, notes, priority, status and
 * stores on the left, the product table on the right. The constructor copies the given promotion,
 * or defaults, into members. It then builds both panels from them, and edits are written back to
 * those members until salvar() gathers them into one model for the injected save function. The
 * table depends on itens_ and linhas_ having matching indices, so adding or removing a product
 * rebuilds the rows, while typing in a row updates only that row and the footer. Changes to the
 * period or the product list run the conflict check again, which refreshes the warning above the
 * table.
 */
#include "screens/promocoes/promocao_form_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/product_image_widget.h"
#include "services/pricing/promocao_edicao.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_time_field.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// The item table does not get narrower than this. In a 700 px viewport it stays 820 px wide and
// the scroll area scrolls the remaining 120 px.
constexpr int kLarguraTabelaItens = 820;

// With no parent given, the label gets its owner when its layout is installed on a widget, so the
// result must be put into a layout.
QLabel* rotuloForm(const QString& texto, const QString& estilo, QWidget* parent = nullptr) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(estilo);
  return l;
}

QLabel* tituloSecaoForm(const QString& texto) {
  return rotuloForm(texto, QStringLiteral("color:#64748B; font-size:11px; font-weight:700; letter-spacing:1px;"));
}

// what() holds bytes, read here as UTF-8 so that accented messages reach the log and the toasts
// intact.
QString mensagemDeErroForm(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Enter in a row field: the next field, or back to the product search.
class EnterNoCampoFiltro : public QObject {
 public:
  // The parent owns the filter. The rows pass the field being watched, so the filter is destroyed
  // along with that field.
  EnterNoCampoFiltro(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      // Key_Return is the main Enter key and Key_Enter the one on the numeric keypad. Both must be
      // tested for the two to act alike.
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        onEnter_();
        // Returning true ends the event here, so the line edit does not see the key and nothing
        // else in the form reacts to it.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onEnter_;
};

}  // namespace

PromocaoFormPage::PromocaoFormPage(std::optional<PromocaoModel> promocao, PromocoesDependencias deps,
                                   std::function<void()> onCancel, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent),
      promocao_(std::move(promocao)),
      deps_(std::move(deps)),
      onCancel_(std::move(onCancel)),
      onSaved_(std::move(onSaved)) {
  setObjectName(QStringLiteral("promocaoFormPage"));
  // The clock can be injected through deps_. Without one the system time is used.
  const QDateTime agora = deps_.agora ? deps_.agora() : QDateTime::currentDateTime();
  if (promocao_) {
    // The form works in local time, so the stored instants are converted before being split into a
    // date and a time.
    const QDateTime ini = promocao_->dataInicio.toLocalTime();
    const QDateTime fim = promocao_->dataFim.toLocalTime();
    dataInicio_ = ini.date();
    // Seconds are dropped because the form edits hours and minutes: a stored 08:30:45 becomes
    // 08:30.
    horaInicio_ = QTime(ini.time().hour(), ini.time().minute());
    dataFim_ = fim.date();
    horaFim_ = QTime(fim.time().hour(), fim.time().minute());
    prioridade_ = promocao_->prioridade;
    status_ = promocao_->status;
    aplicaTodas_ = promocao_->aplicaTodasFiliais;
    lojas_ = promocao_->filialIds;
    itens_ = promocao_->itens;
  } else {
    dataInicio_ = agora.date();
    horaInicio_ = QTime(8, 0);
    // A new promotion opened on 1 March runs from 1 March 08:00 to 8 March 23:59.
    dataFim_ = agora.addDays(7).date();
    horaFim_ = QTime(23, 59);
  }

  // The callbacks below are kept by child widgets and by a timer. They hold a QPointer and test
  // it, so a call that arrives after the page is gone does nothing.
  QPointer<PromocaoFormPage> self(this);
  // Shared by the header's back action and the footer's cancel button, so both leave the form in
  // the same way. Unsaved changes are not asked about here.
  auto cancelar = [self] {
    if (self && self->onCancel_) self->onCancel_();
  };
  AppPageHeader::Options h;
  h.title = titulo();
  h.subtitle =
      QStringLiteral("Cadastros > Promoções > ") + (isEditing() ? QStringLiteral("Editar") : QStringLiteral("Nova"));
  h.onBack = cancelar;

  AppFormFooter::Options f;
  f.onCancel = cancelar;
  f.cancelLabel = QStringLiteral("Cancelar");
  f.saveLabel = isEditing() ? QStringLiteral("Salvar Alterações") : QStringLiteral("Criar Promoção");
  f.onSave = [self] {
    if (self) self->salvar();
  };
  footer_ = new AppFormFooter(f);
  footer_->setObjectName(QStringLiteral("rodapePromocao"));

  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("corpoPromocao"));
  auto* row = new QHBoxLayout(corpo);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  // The left panel reads the dates, priority, status and stores from the members as it is built,
  // so they must be filled in before this call.
  QWidget* esquerdo = construirPainelEsquerdo();
  esquerdo->setFixedWidth(380);
  row->addWidget(esquerdo, 0, Qt::AlignTop);
  auto* divisor = new QFrame;
  divisor->setFrameShape(QFrame::VLine);
  divisor->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  row->addWidget(divisor);
  row->addWidget(construirPainelItens(), 1);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.body = corpo;
  p.footer = footer_;
  p.width = AppFormWidth::wide;
  auto* page = new AppFormPage(p, this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(page);

  AppScreenShortcutActions keys;
  keys.onSearch = [self] {
    if (self) self->busca_->requestFocus();
  };
  // Refresh repeats only the conflict check. It does not reload the promotion, so what was typed
  // stays.
  keys.onRefresh = [self] {
    if (self) self->verificarConflitos();
  };
  atalhos_ = new AppScreenShortcuts(corpo, keys);

  // Needs both panels built: it writes to the count label, the warning, the table and the footer,
  // which construirPainelItens() creates.
  redesenharItens();
  // editing, or a name already there: straight to the product search
  QTimer::singleShot(0, this, [self] {
    // Runs from the event loop, after the constructor has returned, so the caller has had the
    // chance to put the page in place before focus is set.
    if (!self) return;
    if (self->isEditing() || !self->nome_->text().trimmed().isEmpty())
      self->busca_->requestFocus();
    else
      self->nome_->input()->setFocus();
  });
  // Only an edited promotion can have products at this point. For a new one there is nothing to
  // compare yet.
  if (!itens_.isEmpty()) verificarConflitos();
}

PromocaoFormPage::~PromocaoFormPage() = default;

QString PromocaoFormPage::titulo() const {
  return isEditing() ? QStringLiteral("Editar Promoção") : QStringLiteral("Nova Promoção / Campanha");
}

QDateTime PromocaoFormPage::inicioCompleto() const { return PromocaoEdicao::inicioCompleto(dataInicio_, horaInicio_); }
QDateTime PromocaoFormPage::fimCompleto() const { return PromocaoEdicao::fimCompleto(dataFim_, horaFim_); }

// Creates the name, period, description and advanced fields from the current members and keeps
// pointers to the ones that other methods update later. Must run after the constructor has set
// those members.
QWidget* PromocaoFormPage::construirPainelEsquerdo() {
  QPointer<PromocaoFormPage> self(this);
  auto* painel = new QWidget;
  painel->setObjectName(QStringLiteral("painelPromocao"));
  auto* v = new QVBoxLayout(painel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);

  AppTextField::Options no;
  no.label = QStringLiteral("Nome da Promoção / Campanha");
  no.isRequired = true;
  no.hint = QStringLiteral("Ex: Black Friday 2026 / Semana do Consumidor");
  no.initialValue = promocao_ ? promocao_->nome : QString();
  // Typing removes the "name required" message that salvar() may have set.
  no.onChanged = [self](const QString&) {
    if (self) self->nome_->setErrorText({});
  };
  // inicioData_ is created further down. That works because the pointer is read when Enter is
  // pressed, not when this callback is made.
  no.onSubmitted = [self](const QString&) {
    if (self) self->inicioData_->input()->setFocus();
  };
  nome_ = new AppTextField(no);
  nome_->setObjectName(QStringLiteral("nomePromocao"));
  v->addWidget(nome_);

  v->addWidget(tituloSecaoForm(QStringLiteral("VIGÊNCIA")));
  // Builds one label and field row, used for both the start and the end. The helper itself
  // captures by reference and is called only inside this method, while the callbacks within it
  // copy self and inicio because they outlive it.
  auto linhaPeriodo = [&](const QString& rotulo, bool inicio) {
    auto* w = new QWidget;
    auto* g = new QVBoxLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(4);
    auto* rotulos = new QHBoxLayout;
    rotulos->addWidget(new FieldLabel(rotulo), 1);
    auto* rh = new FieldLabel(QStringLiteral("Horário"));
    rh->setFixedWidth(110);
    rotulos->addWidget(rh);
    g->addLayout(rotulos);
    auto* campos = new QHBoxLayout;
    campos->setSpacing(8);
    const QDate dia = inicio ? dataInicio_ : dataFim_;
    auto* data = new CustomDateField(
        QDateTime(dia, QTime(0, 0)),
        [self, inicio](std::optional<QDateTime> d) {
          // A cleared or unfinished date gives no value and is ignored, so the member keeps the
          // last complete date.
          if (!self || !d) return;
          if (inicio)
            self->dataInicio_ = d->date();
          else
            self->dataFim_ = d->date();
          // A different period can overlap other promotions, so the warning is worked out again.
          self->verificarConflitos();
        },
        QStringLiteral("dd/mm/aaaa"));
    data->setObjectName(inicio ? QStringLiteral("dataInicio") : QStringLiteral("dataFim"));
    auto* hora = new AppTimeField(
        inicio ? horaInicio_ : horaFim_,
        [self, inicio](const QTime& t) {
          if (!self) return;
          if (inicio)
            self->horaInicio_ = t;
          else
            self->horaFim_ = t;
          self->verificarConflitos();
        },
        QStringLiteral("Horário"));
    hora->setObjectName(inicio ? QStringLiteral("horaInicio") : QStringLiteral("horaFim"));
    hora->setFixedWidth(110);
    campos->addWidget(data, 1);
    campos->addWidget(hora);
    g->addLayout(campos);
    // setPeriodo() writes to these fields and Enter in the name field focuses the start date, so
    // the pointers are kept by role.
    if (inicio) {
      inicioData_ = data;
      inicioHora_ = hora;
    } else {
      fimData_ = data;
      fimHora_ = hora;
    }
    return w;
  };
  v->addWidget(linhaPeriodo(QStringLiteral("Data de Início *"), true));
  v->addWidget(linhaPeriodo(QStringLiteral("Data de Término *"), false));

  AppTextArea::Options d;
  d.label = QStringLiteral("Descrição / Observações (opcional)");
  d.hint = QStringLiteral("Ex: Válida para itens da linha de bebidas e conveniência");
  d.initialValue = promocao_ ? promocao_->descricao.value_or(QString()) : QString();
  d.minLines = 2;
  d.maxLines = 2;
  descricao_ = new AppTextArea(d);
  descricao_->setObjectName(QStringLiteral("descricaoPromocao"));
  v->addWidget(descricao_);

  // advanced settings, closed when the form opens
  auto* alternar = new QToolButton;
  alternar->setObjectName(QStringLiteral("alternarAvancadas"));
  alternar->setText(QStringLiteral("Configurações Avançadas"));
  alternar->setCheckable(true);
  alternar->setChecked(false);
  alternar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  alternar->setArrowType(Qt::RightArrow);
  alternar->setCursor(Qt::PointingHandCursor);
  alternar->setStyleSheet(QStringLiteral("QToolButton{border:none; color:#334155; font-weight:700;}"));
  v->addWidget(alternar);
  avancadas_ = new QWidget;
  avancadas_->setObjectName(QStringLiteral("configuracoesAvancadas"));
  auto* av = new QVBoxLayout(avancadas_);
  av->setContentsMargins(0, 0, 0, 0);
  av->setSpacing(10);
  avancadas_->setVisible(false);
  // The raw alternar pointer is fine to capture, because the handler runs only when that same
  // button emits.
  connect(alternar, &QToolButton::toggled, this, [self, alternar](bool aberto) {
    if (!self) return;
    self->avancadas_->setVisible(aberto);
    alternar->setArrowType(aberto ? Qt::DownArrow : Qt::RightArrow);
  });

  AppDropdown::Options po;
  po.label = QStringLiteral("Prioridade da Promoção");
  // The number itself is the stored priority: 100, 50 or 10. Changing these item values changes
  // what later saves write.
  po.value = prioridade_;
  po.items = {{100, QStringLiteral("Alta — Prevalece sobre outras"), {}},
              {50, QStringLiteral("Normal — Padrão de campanhas"), {}},
              {10, QStringLiteral("Baixa — Ofertas secundárias"), {}}};
  po.onChanged = [self](const QVariant& val) {
    if (self && val.isValid()) self->prioridade_ = val.toInt();
  };
  prioridadeBox_ = new AppDropdown(po);
  prioridadeBox_->setObjectName(QStringLiteral("prioridadePromocao"));
  av->addWidget(prioridadeBox_);

  AppDropdown::Options so;
  so.label = QStringLiteral("Situação Inicial");
  // The status travels through the dropdown as an int and is cast back to the enum in onChanged,
  // so the items must use the same enum values.
  so.value = static_cast<int>(status_);
  so.items = {{static_cast<int>(StatusPromocao::active), QStringLiteral("Ativa / Liberada (Respeita vigência)"), {}},
              {static_cast<int>(StatusPromocao::draft), QStringLiteral("Rascunho (Em preparação, não aplica)"), {}},
              {static_cast<int>(StatusPromocao::canceled), QStringLiteral("Cancelada"), {}}};
  so.onChanged = [self](const QVariant& val) {
    if (self && val.isValid()) self->status_ = StatusPromocao(static_cast<StatusPromocao::Valor>(val.toInt()));
  };
  statusBox_ = new AppDropdown(so);
  statusBox_->setObjectName(QStringLiteral("statusPromocao"));
  av->addWidget(statusBox_);

  painelLojas_ = new QWidget;
  painelLojas_->setObjectName(QStringLiteral("lojasAplicacao"));
  lojasLayout_ = new QVBoxLayout(painelLojas_);
  lojasLayout_->setContentsMargins(0, 0, 0, 0);
  lojasLayout_->setSpacing(6);
  av->addWidget(painelLojas_);
  // Uses painelLojas_ and lojasLayout_, so it comes after both are created.
  redesenharLojas();
  v->addWidget(avancadas_);
  v->addStretch(1);
  return painel;
}

// Draws the store choice from aplicaTodas_ and lojas_. It reads the store list again on each call,
// so the panel follows what deps_ returns at that moment.
void PromocaoFormPage::redesenharLojas() {
  while (QLayoutItem* item = lojasLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // With no store provider the list is empty, and the panel is hidden just as it is with a single
  // store.
  const QList<FilialModel> lojas = deps_.lojas ? deps_.lojas() : QList<FilialModel>{};
  // one store only: nothing to choose, the stored choice stays
  painelLojas_->setVisible(lojas.size() > 1);
  if (lojas.size() <= 1) return;
  QPointer<PromocaoFormPage> self(this);
  lojasLayout_->addWidget(new FieldLabel(QStringLiteral("Lojas de Aplicação")));
  auto* radios = new QHBoxLayout;
  radios->addWidget(new AppRadio(true, aplicaTodas_, QStringLiteral("Todas as lojas"), {}, [self](const QVariant&) {
    if (self) self->setAplicaTodasFiliais(true);
  }));
  radios->addWidget(new AppRadio(false, aplicaTodas_, QStringLiteral("Selecionar lojas"), {}, [self](const QVariant&) {
    if (self) self->setAplicaTodasFiliais(false);
  }));
  lojasLayout_->addLayout(radios);
  // No chips are drawn while the promotion applies to all stores, but lojas_ is left alone.
  // Switching back to selected stores shows the earlier picks again.
  if (aplicaTodas_) return;
  for (const FilialModel& f : lojas) {
    auto* chip = new QPushButton(f.codigo + QStringLiteral(" — ") + f.nome);
    chip->setObjectName(QStringLiteral("chipLoja"));
    chip->setProperty("filialId", f.id);
    chip->setCheckable(true);
    // Set before the toggled signal is connected, so restoring the stored choice does not run
    // alternarLoja().
    chip->setChecked(lojas_.contains(f.id));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid #CBD5E1; border-radius:14px; padding:4px 12px; background:#FFFFFF;}"
        "QPushButton:checked{background:#DBEAFE; border-color:#2563EB; color:#1D4ED8; font-weight:600;}"));
    // Copied because the chip's handler runs long after the local list, and f with it, is gone.
    const QString id = f.id;
    connect(chip, &QPushButton::toggled, this, [self, id](bool on) {
      if (self) self->alternarLoja(id, on);
    });
    lojasLayout_->addWidget(chip);
  }
}

void PromocaoFormPage::setAplicaTodasFiliais(bool todas) {
  // Picking the option already in force changes nothing and causes no redraw.
  if (aplicaTodas_ == todas) return;
  aplicaTodas_ = todas;
  // The call usually comes from a radio button inside the panel to be redrawn. Waiting for the
  // event loop lets that button finish its own handling first. The redraw reads aplicaTodas_ when
  // it runs, so the latest choice is the one shown.
  QTimer::singleShot(0, this, [self = QPointer<PromocaoFormPage>(this)] {
    if (self) self->redesenharLojas();
  });
}

// Keeps lojas_ free of duplicates: an id is appended only when missing. Deselecting removes every
// occurrence, and removing an absent id does nothing.
void PromocaoFormPage::alternarLoja(const QString& filialId, bool escolhida) {
  if (escolhida && !lojas_.contains(filialId)) lojas_.append(filialId);
  if (!escolhida) lojas_.removeAll(filialId);
}

// Sets the whole period from code. The members change first, then the four fields are brought in
// line, then conflicts are checked for the new period. The order of start and end is not tested
// here but in salvar().
void PromocaoFormPage::setPeriodo(const QDate& inicio, const QTime& horaInicio, const QDate& fim,
                                  const QTime& horaFim) {
  dataInicio_ = inicio;
  horaInicio_ = horaInicio;
  dataFim_ = fim;
  horaFim_ = horaFim;
  inicioData_->setValue(QDateTime(inicio, QTime(0, 0)));
  fimData_->setValue(QDateTime(fim, QTime(0, 0)));
  inicioHora_->setValue(horaInicio);
  fimHora_->setValue(horaFim);
  verificarConflitos();
}

// Stores the value and moves the dropdown to it, so the field and what gets saved agree.
void PromocaoFormPage::setPrioridade(int prioridade) {
  prioridade_ = prioridade;
  prioridadeBox_->setValue(prioridade);
}

void PromocaoFormPage::setStatus(StatusPromocao status) {
  status_ = status;
  statusBox_->setValue(static_cast<int>(status));
}

// Validates, stores and reports. Returns true only when the save function finished without
// throwing. Validation stops at the first problem, so the user sees one message at a time.
bool PromocaoFormPage::salvar() {
  // salvando_ refuses a second save while one is still running, for example if the save function
  // lets events through and the button is pressed again.
  if (salvando_ || CustomDateField::recusarTextoSemData(this)) return false;
  if (nome_->text().trimmed().isEmpty()) {
    nome_->setErrorText(QStringLiteral("Informe o nome da promoção"));
    nome_->input()->setFocus();
    return false;
  }
  if (fimCompleto() < inicioCompleto()) {
    AppToast::info(this, QStringLiteral("A data e hora de fim deve ser posterior ao início da promoção."));
    return false;
  }
  // Only an active promotion needs products. A draft or a cancelled one can be saved with an empty
  // list.
  if (itens_.isEmpty() && status_ == StatusPromocao::active) {
    AppToast::info(this, QStringLiteral("Adicione pelo menos um produto para ativar a promoção."));
    return false;
  }
  // Set before the save function is called and cleared after both success and failure, so a failed
  // save can be tried again.
  salvando_ = true;
  footer_->setSaving(true);
  QPointer<PromocaoFormPage> self(this);
  bool salvo = false;
  try {
    PromocaoModel m;
    // For a new promotion, or one without an id, the model keeps its own default id.
    if (promocao_ && !promocao_->id.isEmpty()) m.id = promocao_->id;
    // These fields are not editable in the form. They are carried over so that an edit keeps the
    // record's identity, creation data and version.
    if (promocao_) {
      m.uuid = promocao_->uuid;
      m.companyId = promocao_->companyId;
      m.criadoEm = promocao_->criadoEm;
      m.criadoPor = promocao_->criadoPor;
      m.version = promocao_->version;
    }
    m.nome = nome_->text().trimmed();
    m.descricao = descricao_->text().trimmed();
    m.dataInicio = inicioCompleto();
    m.dataFim = fimCompleto();
    m.prioridade = prioridade_;
    m.status = status_;
    m.ativo = true;
    // The store list is saved as it stands even when the promotion applies to all stores, so
    // aplicaTodasFiliais has to be read along with it.
    m.aplicaTodasFiliais = aplicaTodas_;
    m.filialIds = lojas_;
    m.itens = itens_;
    // The stores and items are passed both inside the model and as separate arguments, with the
    // same content.
    deps_.salvarPromocao(m, lojas_, itens_, deps_.usuario());
    salvo = true;
  } catch (const std::exception& e) {
    const QString erro = mensagemDeErroForm(e);
    Log::error(QStringLiteral("Erro ao salvar promoção: ") + erro);
    // The save function may have ended with the page destroyed, so self is tested before the page
    // is used as the toast's parent.
    if (self) AppToast::info(self, QStringLiteral("Falha ao salvar promoção: ") + erro);
  }
  // From here on members are used, so a page destroyed during the save must leave now. The result
  // is in a local and can still be returned.
  if (!self) return salvo;
  salvando_ = false;
  footer_->setSaving(false);
  if (salvo) {
    AppToast::info(this, QStringLiteral("Promoção salva com sucesso!"));
    // The callback may close the form. Afterwards only the local salvo is read.
    if (onSaved_) onSaved_();
  }
  return salvo;
}

// ---- items panel

QWidget* PromocaoFormPage::construirPainelItens() {
  QPointer<PromocaoFormPage> self(this);
  auto* painel = new QWidget;
  painel->setObjectName(QStringLiteral("painelItens"));
  auto* v = new QVBoxLayout(painel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  auto* topo = new QHBoxLayout;
  topo->addWidget(tituloSecaoForm(QStringLiteral("PRODUTOS DA PROMOÇÃO")));
  contagem_ = rotuloForm(QString(), QStringLiteral("background:#DBEAFE; color:#1D4ED8; border-radius:10px; "
                                                   "padding:2px 10px; font-size:11px; font-weight:700;"));
  contagem_->setObjectName(QStringLiteral("chipQuantidadeItens"));
  topo->addWidget(contagem_);
  topo->addStretch(1);
  auto* porCategoria = AppButton::secondary(QStringLiteral("Por Categoria"), [self] {
    if (self) self->adicionarLotePorCategoria();
  });
  porCategoria->setIconName(QStringLiteral("category"));
  porCategoria->setObjectName(QStringLiteral("botaoPorCategoria"));
  topo->addWidget(porCategoria);
  v->addLayout(topo);

  AppProductSearchAutocomplete::Options bo;
  bo.hint =
      QStringLiteral("Buscar produto por nome, código interno ou barras (F1 foca, Enter adiciona, ↑ ↓ navega)...");
  bo.onSelected = [self](const ProdutoModel& p) {
    if (self) self->adicionarItem(p);
  };
  // Without a search function the option keeps its default.
  if (deps_.buscarProdutos) bo.onSearch = deps_.buscarProdutos;
  // the panel clears and refocuses itself, and only when it accepts the choice
  bo.clearAfterSelect = false;
  bo.refocusAfterSelect = false;
  busca_ = new AppProductSearchAutocomplete(bo);
  busca_->setObjectName(QStringLiteral("buscaProdutoPromocao"));
  v->addWidget(busca_);

  aviso_ = rotuloForm(QString(), QStringLiteral("background:#FEF3C7; color:#92400E; border:1px solid #F59E0B; "
                                                "border-radius:8px; padding:8px 12px; font-size:12px;"));
  aviso_->setObjectName(QStringLiteral("avisoConflitos"));
  aviso_->setWordWrap(true);
  // Stays hidden until a check finds conflicts.
  aviso_->setVisible(false);
  v->addWidget(aviso_);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("tabelaItensScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setMinimumHeight(360);
  auto* conteudo = new QWidget;
  conteudo->setObjectName(QStringLiteral("tabelaItens"));
  conteudo->setMinimumWidth(kLarguraTabelaItens);
  tabela_ = new QVBoxLayout(conteudo);
  tabela_->setContentsMargins(0, 0, 0, 0);
  tabela_->setSpacing(0);
  scroll->setWidget(conteudo);
  v->addWidget(scroll, 1);

  rodapeItens_ = new QWidget;
  auto* rh = new QHBoxLayout(rodapeItens_);
  rh->setContentsMargins(4, 6, 4, 0);
  rodapeContagem_ = rotuloForm(QString(), QStringLiteral("color:#64748B; font-size:12px;"));
  rodapeEconomia_ = rotuloForm(QString(), QStringLiteral("color:#16A34A; font-size:12px; font-weight:700;"));
  rodapeEconomia_->setObjectName(QStringLiteral("economiaMedia"));
  rh->addWidget(rodapeContagem_);
  rh->addStretch(1);
  rh->addWidget(rodapeEconomia_);
  v->addWidget(rodapeItens_);
  return painel;
}

// Text for the value field, in the unit of the item's type. A discount of 12.5 gives "12.5" and a
// missing one "10.0". A fixed price of 1990 cents gives "19.90"; with no promotional price the
// sale price is shown, and with neither "0.00". QString::number writes a point whatever the system
// language is.
QString PromocaoFormPage::textoValor(const PromocaoItemModel& item) const {
  if (item.tipoPromocao == TipoPromocaoItem::percentualDesconto)
    return QString::number(item.percentualDesconto.value_or(10.0), 'f', 1);
  const qint64 c = item.precoPromocionalCentavos.value_or(item.precoVendaCentavos.value_or(0));
  return QString::number(static_cast<double>(c) / 100.0, 'f', 2);
}

// Empty without conflicts. The number shown is the count of entries in conflitos_.
QString PromocaoFormPage::avisoConflitos() const {
  if (conflitos_.isEmpty()) return {};
  return QStringLiteral("Atenção: ") + QString::number(conflitos_.size()) +
         QStringLiteral(
             " produto(s) já possuem outras promoções no mesmo período. A promoção com maior prioridade "
             "prevalecerá no PDV.");
}

// Rebuilds the whole table from itens_. linhas_ must end with one entry per item, deleted ones
// included, because the same index is used for both lists. For a live item, a deleted one and
// another live one, it becomes a row, an empty entry and a row.
void PromocaoFormPage::redesenharItens() {
  linhas_.clear();
  while (QLayoutItem* item = tabela_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Rows can be rebuilt from a click inside one of them. deleteLater() keeps the clicked
      // button alive until its handler returns, and hide() takes the old row off the screen at
      // once.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Items marked as deleted stay in itens_ but are neither counted nor drawn.
  int vivos = 0;
  for (const PromocaoItemModel& i : itens_) vivos += i.deletado() ? 0 : 1;
  contagem_->setText(Plural::contagem(vivos, QStringLiteral("produto"), QStringLiteral("produtos")));
  contagem_->setVisible(!itens_.isEmpty());
  // Shows the result of the last check. Callers that change the products run verificarConflitos()
  // afterwards to replace it.
  aviso_->setText(avisoConflitos());
  aviso_->setVisible(!conflitos_.isEmpty());
  rodapeItens_->setVisible(vivos > 0);

  // Covers both an empty list and one where the items left are all marked as deleted.
  if (vivos == 0) {
    auto* vazio = new QWidget;
    vazio->setObjectName(QStringLiteral("itensVazio"));
    auto* vv = new QVBoxLayout(vazio);
    vv->setContentsMargins(0, 48, 0, 48);
    auto* icone = rotuloForm(MaterialIcons::glyph(QStringLiteral("inventory_2")), QStringLiteral("color:#94A3B8;"));
    icone->setFont(MaterialIcons::font(40));
    icone->setAlignment(Qt::AlignCenter);
    vv->addWidget(icone);
    auto* t = rotuloForm(QStringLiteral("Nenhum produto adicionado ainda"),
                         QStringLiteral("color:#334155; font-size:14px; font-weight:700;"));
    t->setAlignment(Qt::AlignCenter);
    vv->addWidget(t);
    auto* s = rotuloForm(QStringLiteral("Busque acima ou adicione por categoria para começar."),
                         QStringLiteral("color:#64748B; font-size:12px;"));
    s->setAlignment(Qt::AlignCenter);
    vv->addWidget(s);
    tabela_->addWidget(vazio);
    tabela_->addStretch(1);
    // Empty entries keep linhas_ as long as itens_, even though no row is drawn.
    for (int i = 0; i < itens_.size(); ++i) linhas_.append(LinhaItem{});
    return;
  }

  QPointer<PromocaoFormPage> self(this);
  auto* cab = new QWidget;
  cab->setStyleSheet(QStringLiteral("background:#F8FAFC;"));
  auto* ch = new QHBoxLayout(cab);
  ch->setContentsMargins(8, 6, 8, 6);
  // A width of 0 means the column takes the free space. The fixed widths repeat those set on the
  // row cells below, so a change to one must be made in both places.
  auto coluna = [ch](const QString& t, int stretch, int largura = 0) {
    auto* l = rotuloForm(t, QStringLiteral("color:#64748B; font-size:11px; font-weight:700;"));
    if (largura > 0) l->setFixedWidth(largura);
    ch->addWidget(l, stretch);
  };
  coluna(QStringLiteral("PRODUTO"), 1);
  coluna(QStringLiteral("PREÇO BASE"), 0, 90);
  coluna(QStringLiteral("TIPO"), 0, 120);
  coluna(QStringLiteral("VALOR / %"), 0, 110);
  coluna(QStringLiteral("PREÇO FINAL"), 0, 110);
  coluna(QStringLiteral("QTD MÍN"), 0, 70);
  ch->addSpacing(36);
  tabela_->addWidget(cab);

  // Read once per rebuild and used only to find photos for items that do not carry one.
  const QList<ProdutoModel> carregados = deps_.produtosCarregados ? deps_.produtosCarregados() : QList<ProdutoModel>{};
  for (int indice = 0; indice < itens_.size(); ++indice) {
    const PromocaoItemModel& item = itens_.at(indice);
    LinhaItem refs;
    if (item.deletado()) {
      linhas_.append(refs);
      continue;
    }
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("linhaItemPromocao"));
    linha->setStyleSheet(QStringLiteral("#linhaItemPromocao{border-bottom:1px solid #F1F5F9;}"));
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(8);
    // The photo stored with the item wins. Otherwise the loaded product with the same id supplies
    // it, and if none matches the reference stays empty.
    QString foto = item.produtoFotoPath.value_or(QString());
    if (foto.isEmpty())
      for (const ProdutoModel& p : carregados)
        if (p.id == item.produtoId) foto = p.fotoPath.value_or(QString());
    ProductImageWidget::Options io;
    io.imageRef = foto;
    io.width = 44;
    io.height = 44;
    h->addWidget(new ProductImageWidget(io));
    auto* nomes = new QVBoxLayout;
    nomes->setSpacing(1);
    auto* desc = rotuloForm(
        item.produtoDescricao.value_or(QString()).isEmpty() ? QStringLiteral("Produto") : *item.produtoDescricao,
        QStringLiteral("color:#0F172A; font-weight:600; font-size:13px;"));
    desc->setWordWrap(true);
    // Limits a long name to two lines: with a line spacing of 16 px the label is at most 36 px
    // high.
    desc->setMaximumHeight(desc->fontMetrics().lineSpacing() * 2 + 4);
    nomes->addWidget(desc);
    auto* cod = rotuloForm(item.produtoCodigo.value_or(QString()),
                           QStringLiteral("color:#64748B; font-size:11px; font-family:monospace;"));
    nomes->addWidget(cod);
    h->addLayout(nomes, 1);
    const qint64 base = item.precoVendaCentavos.value_or(0);
    auto* lbBase = rotuloForm(CurrencyFormatter::formatCentavos(base), QStringLiteral("color:#334155;"));
    lbBase->setFixedWidth(90);
    h->addWidget(lbBase);

    auto* tipo = new QComboBox;
    tipo->setObjectName(QStringLiteral("tipoItem"));
    tipo->addItem(QStringLiteral("Preço Fixo"), static_cast<int>(TipoPromocaoItem::precoFixo));
    tipo->addItem(QStringLiteral("Desconto %"), static_cast<int>(TipoPromocaoItem::percentualDesconto));
    // The index follows the order of the two addItem calls above: 0 is the fixed price, 1 the
    // percentage.
    tipo->setCurrentIndex(item.tipoPromocao == TipoPromocaoItem::percentualDesconto ? 1 : 0);
    tipo->setFixedWidth(120);
    // activated fires only for a choice made by the user, so setting the index above does not call
    // setTipoItem(). The captured indice stays right because adding or removing products rebuilds
    // the rows.
    connect(tipo, &QComboBox::activated, this, [self, indice, tipo](int) {
      if (self)
        self->setTipoItem(indice, TipoPromocaoItem(static_cast<TipoPromocaoItem::Valor>(tipo->currentData().toInt())));
    });
    h->addWidget(tipo);

    auto* valorBox = new QFrame;
    valorBox->setObjectName(QStringLiteral("caixaValor"));
    valorBox->setStyleSheet(
        QStringLiteral("#caixaValor{border:1px solid #CBD5E1; border-radius:6px; background:#FFFFFF;}"));
    valorBox->setFixedWidth(110);
    auto* vh = new QHBoxLayout(valorBox);
    vh->setContentsMargins(6, 0, 6, 0);
    vh->setSpacing(2);
    const bool pct = item.tipoPromocao == TipoPromocaoItem::percentualDesconto;
    auto* prefixo = rotuloForm(QStringLiteral("R$ "), QStringLiteral("color:#64748B;"));
    // The "R$" prefix and the "%" suffix both exist in the row and one of them is hidden. A change
    // of type then only swaps their visibility.
    prefixo->setVisible(!pct);
    auto* valor = new QLineEdit(textoValor(item));
    valor->setObjectName(QStringLiteral("valorItem"));
    valor->setFrame(false);
    valor->setStyleSheet(QStringLiteral("QLineEdit{border:none; background:transparent;}"));
    auto* sufixo = rotuloForm(QStringLiteral("%"), QStringLiteral("color:#64748B;"));
    sufixo->setVisible(pct);
    vh->addWidget(prefixo);
    vh->addWidget(valor, 1);
    vh->addWidget(sufixo);
    // textEdited is emitted for typing but not for setText(), so when setTipoItem() rewrites the
    // text it does not come back through setValorItem().
    connect(valor, &QLineEdit::textEdited, this, [self, indice](const QString& t) {
      if (self) self->setValorItem(indice, t);
    });
    h->addWidget(valorBox);

    auto* finalBox = new QVBoxLayout;
    finalBox->setSpacing(1);
    auto* precoFinal = rotuloForm(QString(), QStringLiteral("color:#16A34A; font-weight:700;"));
    precoFinal->setObjectName(QStringLiteral("precoFinalItem"));
    auto* economia = rotuloForm(QString(), QStringLiteral("background:#DCFCE7; color:#15803D; border-radius:6px; "
                                                          "padding:1px 6px; font-size:10px; font-weight:700;"));
    economia->setObjectName(QStringLiteral("economiaItem"));
    finalBox->addWidget(precoFinal);
    finalBox->addWidget(economia);
    auto* finalW = new QWidget;
    finalW->setFixedWidth(110);
    finalW->setLayout(finalBox);
    h->addWidget(finalW);

    auto* qtd = new QLineEdit(MaskUtils::formatarQuantidade(item.quantidadeMinima, 3, true));
    qtd->setObjectName(QStringLiteral("quantidadeMinimaItem"));
    qtd->setAlignment(Qt::AlignCenter);
    qtd->setFixedWidth(70);
    connect(qtd, &QLineEdit::textEdited, this, [self, indice](const QString& t) {
      if (self) self->setQuantidadeMinimaItem(indice, t);
    });
    h->addWidget(qtd);
    QPointer<QLineEdit> proximo(qtd);
    // Enter goes from the value to the minimum quantity, and from there to the product search, so
    // products can be entered without the mouse.
    valor->installEventFilter(new EnterNoCampoFiltro(valor, [proximo] {
      if (proximo) proximo->setFocus();
    }));
    qtd->installEventFilter(new EnterNoCampoFiltro(qtd, [self] {
      if (self) self->limparERefocarBuscaProduto();
    }));

    auto* remover = new AppIconButton(QStringLiteral("delete_outline"), QStringLiteral("Remover produto da promoção"),
                                      [self, indice] {
                                        if (self) self->removerItem(indice);
                                      });
    remover->setObjectName(QStringLiteral("removerItem"));
    h->addWidget(remover);
    tabela_->addWidget(linha);

    refs.valor = valor;
    refs.unidadeValor = sufixo;
    refs.quantidade = qtd;
    refs.precoFinal = precoFinal;
    refs.economia = economia;
    // Marks the prefix label so that atualizarLinha() can find it among the labels in the value
    // box.
    prefixo->setProperty("prefixoValor", true);
    valorBox->setProperty("indice", indice);
    linhas_.append(refs);
    // The entry must already be in linhas_, since this call looks it up by index to fill in the
    // final price and the saving.
    atualizarLinha(indice);
  }
  tabela_->addStretch(1);
  atualizarRodapeItens();
}

// Refreshes the computed labels of one row without rebuilding it, which leaves focus and cursor
// where the user is typing. An index outside either list is ignored.
void PromocaoFormPage::atualizarLinha(int indice) {
  if (indice < 0 || indice >= itens_.size() || indice >= linhas_.size()) return;
  const PromocaoItemModel& item = itens_.at(indice);
  const LinhaItem& l = linhas_.at(indice);
  // An item marked as deleted has an empty entry, so there are no labels to update.
  if (!l.precoFinal) return;
  const qint64 base = item.precoVendaCentavos.value_or(0);
  l.precoFinal->setText(CurrencyFormatter::formatCentavos(item.calcularPrecoFinal(base)));
  const qint64 econ = item.calcularEconomiaPorUnidade(base);
  l.economia->setText(QStringLiteral("Econ: ") + CurrencyFormatter::formatCentavos(econ));
  // The badge appears only for a real saving. With 0 or a negative result it is hidden.
  l.economia->setVisible(econ > 0);
  const bool pct = item.tipoPromocao == TipoPromocaoItem::percentualDesconto;
  if (l.unidadeValor) l.unidadeValor->setVisible(pct);
  if (l.valor)
    for (QLabel* lb : l.valor->parentWidget()->findChildren<QLabel*>())
      if (lb->property("prefixoValor").toBool()) lb->setVisible(!pct);
}

// Counts the items again rather than keeping a running total, so it can be called after any change
// to itens_.
void PromocaoFormPage::atualizarRodapeItens() {
  int vivos = 0;
  for (const PromocaoItemModel& i : itens_) vivos += i.deletado() ? 0 : 1;
  rodapeContagem_->setText(QString::number(vivos) + QStringLiteral(" produto(s) na promoção"));
  rodapeEconomia_->setText(QStringLiteral("Economia média por unidade: ") +
                           CurrencyFormatter::formatCentavos(calcularEconomiaMedia()));
}

// Returns null for an index out of range, for an item without a row, and for a field that has
// already been destroyed.
QLineEdit* PromocaoFormPage::campoValor(int indice) const {
  return indice >= 0 && indice < linhas_.size() ? linhas_.at(indice).valor.data() : nullptr;
}

QLineEdit* PromocaoFormPage::campoQuantidade(int indice) const {
  return indice >= 0 && indice < linhas_.size() ? linhas_.at(indice).quantidade.data() : nullptr;
}

void PromocaoFormPage::setTipoItem(int indice, TipoPromocaoItem tipo) {
  if (indice < 0 || indice >= itens_.size()) return;
  // The positions in copyWith are percentage, price in cents, minimum quantity and type. The
  // optional arguments before the type have to be given to reach it.
  itens_[indice] = itens_.at(indice).copyWith(std::nullopt, std::nullopt, std::nullopt, tipo);
  // The text is replaced because its unit changed. For an item with a price of 1990 cents, going
  // to the fixed price shows "19.90".
  if (indice < linhas_.size() && linhas_.at(indice).valor)
    linhas_.at(indice).valor->setText(textoValor(itens_.at(indice)));
  atualizarLinha(indice);
  atualizarRodapeItens();
}

// Called for each edit of the value field. Text that is not a number, or is out of range, leaves
// the item at its last accepted value, while the field keeps what was typed.
void PromocaoFormPage::setValorItem(int indice, const QString& texto) {
  if (indice < 0 || indice >= itens_.size()) return;
  const std::optional<double> v = PromocaoEdicao::lerNumero(texto);
  if (!v) return;
  const PromocaoItemModel& item = itens_.at(indice);
  if (item.tipoPromocao == TipoPromocaoItem::percentualDesconto) {
    if (*v < 0 || *v > 100) return;  // above 100 % is ignored
    itens_[indice] = item.copyWith(*v);
  } else {
    if (*v < 0) return;
    // Rounds instead of cutting off: 19.99 * 100.0 is slightly below 1999 in a double, and
    // truncation would store 1998 cents.
    itens_[indice] = item.copyWith(std::nullopt, std::llround(*v * 100.0));
  }
  atualizarLinha(indice);
  atualizarRodapeItens();
}

void PromocaoFormPage::setQuantidadeMinimaItem(int indice, const QString& texto) {
  if (indice < 0 || indice >= itens_.size()) return;
  const std::optional<double> v = PromocaoEdicao::lerNumero(texto);
  // An unreadable, zero or negative quantity is ignored and the item keeps the last positive one.
  if (!v || *v <= 0) return;
  itens_[indice] = itens_.at(indice).copyWith(std::nullopt, std::nullopt, *v);
}

// Adds a product chosen in the search. A product already in the list is not added twice: the user
// gets a message and the search is still cleared for the next one.
void PromocaoFormPage::adicionarItem(const ProdutoModel& produto) {
  const qint64 agoraMs = QDateTime::currentMSecsSinceEpoch();
  // a second choice within 250 ms is a double input
  if (agoraMs - ultimoProdutoMs_ < 250) return;
  // Ignored choices return before this line, so they do not extend the wait. With choices at 1000,
  // 1200 and 1260 ms the second is dropped, and the third counts because it comes 260 ms after the
  // first.
  ultimoProdutoMs_ = agoraMs;
  if (PromocaoEdicao::contemProduto(itens_, produto.id)) {
    AppToast::info(this, QStringLiteral("Este produto já foi adicionado à promoção."));
  } else {
    // For a new promotion there is no id yet, so the item is created with an empty one.
    itens_.append(PromocaoEdicao::itemParaProduto(produto, promocao_ ? promocao_->id : QString()));
    redesenharItens();
    verificarConflitos();
  }
  limparERefocarBuscaProduto();
}

void PromocaoFormPage::removerItem(int indice) {
  if (indice < 0 || indice >= itens_.size()) return;
  itens_.removeAt(indice);
  // The later items have moved down by one. After removing index 1 from A, B, C, item C is at 1
  // while its old row still calls with 2, so the rows must be built again.
  redesenharItens();
  verificarConflitos();
}

// Deferred to the event loop, so the search field has finished handling the current choice or key
// before it is cleared.
void PromocaoFormPage::limparERefocarBuscaProduto() {
  QTimer::singleShot(0, this, [self = QPointer<PromocaoFormPage>(this)] {
    if (self) self->busca_->clear(true);
  });
}

qint64 PromocaoFormPage::calcularEconomiaMedia() const { return PromocaoEdicao::economiaMedia(itens_); }

// Compares the period and products with other promotions through the injected function, then
// updates conflitos_ and the warning. It only informs: salvar() does not look at the result.
void PromocaoFormPage::verificarConflitos() {
  // Without products nothing can conflict, so the old result is dropped and the function is not
  // called.
  if (itens_.isEmpty()) {
    conflitos_.clear();
    if (aviso_) {
      aviso_->setVisible(false);
      aviso_->clear();
    }
    return;
  }
  // With no check function the last result and the warning are left as they are.
  if (!deps_.verificarConflitos) return;
  QStringList ids;
  for (const PromocaoItemModel& i : itens_) ids << i.produtoId;
  try {
    // The id is passed only when an already stored promotion is being edited, so the check can
    // tell it apart from the others.
    const std::optional<QString> editado =
        promocao_ && !promocao_->id.isEmpty() ? std::optional<QString>(promocao_->id) : std::nullopt;
    // The end goes before the start. Both are QDateTime, so the compiler would not notice if they
    // were swapped.
    conflitos_ = deps_.verificarConflitos(fimCompleto(), inicioCompleto(), editado, ids);
  } catch (const std::exception& e) {
    // the previous warning stays
    Log::warn(QStringLiteral("[PromocaoForm] Falha ao verificar conflitos: ") + mensagemDeErroForm(e));
    return;
  }
  aviso_->setText(avisoConflitos());
  aviso_->setVisible(!conflitos_.isEmpty());
}

// Opens the dialog that adds a whole category with one starting discount, and returns it. The
// dialog deletes itself on closing, so the caller must not keep the pointer beyond that.
AppDialog* PromocaoFormPage::adicionarLotePorCategoria() {
  QList<CategoriaModel> categorias = deps_.categorias ? deps_.categorias() : QList<CategoriaModel>{};
  QPointer<PromocaoFormPage> self(this);
  // The choices are shared between the field callbacks and the import button, which run after this
  // method has returned, so locals would not do. No category is chosen at first.
  auto escolhida = std::make_shared<std::optional<QString>>();
  // Must match the "10" shown at first in the discount field, because it is used as it stands if
  // the user does not edit that field.
  auto desconto = std::make_shared<double>(10.0);

  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(20, 4, 20, 4);
  v->setSpacing(12);
  auto* texto = rotuloForm(
      QStringLiteral("Selecione uma categoria para importar todos os produtos vinculados com desconto padrão:"),
      QStringLiteral("color:#334155; font-size:13px;"));
  texto->setWordWrap(true);
  v->addWidget(texto);
  AppDropdown::Options co;
  co.label = QStringLiteral("Categoria");
  co.isRequired = true;
  for (const CategoriaModel& c : categorias) co.items.append({c.id, c.nome, {}});
  co.onChanged = [escolhida](const QVariant& val) {
    if (val.isValid()) *escolhida = val.toString();
  };
  auto* categoria = new AppDropdown(co);
  categoria->setObjectName(QStringLiteral("categoriaLote"));
  v->addWidget(categoria);
  AppTextField::Options dso;
  dso.label = QStringLiteral("Desconto Inicial (%)");
  dso.initialValue = QStringLiteral("10");
  dso.suffixText = QStringLiteral("%");
  dso.onChanged = [desconto](const QString& t) {
    // Typing "150" passes through 1 and 15. The last step is refused, so an import at that moment
    // uses 15.
    const std::optional<double> d = PromocaoEdicao::lerNumero(t);
    // outside 0..100 would store a negative or above-base price: ignored
    if (d && *d >= 0 && *d <= 100) *desconto = *d;
  };
  auto* campo = new AppTextField(dso);
  campo->setObjectName(QStringLiteral("descontoLote"));
  v->addWidget(campo);

  // Created without actions because the dialog takes the buttons when it is constructed, and their
  // handlers need a pointer to that dialog. The handlers are set further down.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* importar = AppButton::primary(QStringLiteral("Importar Produtos"), {});
  importar->setObjectName(QStringLiteral("importarLote"));
  AppDialog::Options o;
  o.maxWidth = 480;
  o.actions = {cancelar, importar};
  auto* d = new AppDialog(window(), QStringLiteral("Adicionar Produtos em Lote por Categoria"), conteudo, o);
  d->setObjectName(QStringLiteral("loteCategoriaDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  importar->setOnPressed([self, dp, escolhida, desconto] {
    // Without a category the button does nothing and the dialog stays open.
    if (!*escolhida) return;
    // the dialog closes before the products are read
    if (dp) dp->accept();
    // The dialog hangs on the window, not on this page, so the page may already be gone when the
    // button is pressed.
    if (!self) return;
    QList<ProdutoModel> produtos;
    try {
      // Read into a local list first. If this throws, itens_ has not been touched and the user
      // only sees the error.
      produtos = self->deps_.produtosDaCategoria(**escolhida);
    } catch (const std::exception& e) {
      AppToast::error(self, QStringLiteral("Não foi possível ler os produtos da categoria."), mensagemDeErroForm(e));
      return;
    }
    int adicionados = 0;
    for (const ProdutoModel& p : produtos) {
      // Products already in the promotion keep their own price or discount. For a category of five
      // with two already present, three are added and the message says 3.
      if (PromocaoEdicao::contemProduto(self->itens_, p.id)) continue;
      self->itens_.append(
          PromocaoEdicao::itemDeCategoria(p, *desconto, self->promocao_ ? self->promocao_->id : QString()));
      ++adicionados;
    }
    // One rebuild and one conflict check after the loop, instead of one per product.
    self->redesenharItens();
    self->verificarConflitos();
    AppToast::info(self, QString::number(adicionados) + QStringLiteral(" produtos adicionados à promoção!"));
  });
  d->openOver();
  return d;
}
