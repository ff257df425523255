/*
 * Builds and runs a form that creates or edits one financial title, with its wording supplied by
 * the caller. iniciar() must come first, since it sets the mode, texts and starting values that
 * the builder methods read. The builders create the input widgets and keep pointers to them, and
 * montarPagina() then places the sections between header and footer. On saving, the check methods
 * and preencherComum() read those widgets back, and gravando() wraps the actual write. Dates and
 * dropdown choices are kept in members through callbacks, while text is read from the fields when
 * needed.
 */
#include "screens/financeiro/titulo_form_page.h"

#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/currency_formatter.h"
#include "core/widgets/app_dialog.h"
#include "providers/financeiro_provider.h"
#include "widgets/blurred_popup.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

// Turns blank input into "no value" rather than an empty string: "  12 " gives "12", and "   "
// gives nullopt.
std::optional<QString> tfpAparado(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

// The returned widget has no parent, so the caller must put it in a layout. The asterisk only
// marks the label; nothing here enforces that a date is given.
QWidget* tfpCampoData(const QString& rotulo, bool obrigatorio, const QDateTime& valor,
                      std::function<void(std::optional<QDateTime>)> aoMudar) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(new FieldLabel(obrigatorio ? rotulo + QStringLiteral(" *") : rotulo));
  v->addWidget(new CustomDateField(valor, std::move(aoMudar), QStringLiteral("dd/mm/aaaa")));
  return w;
}

}  // namespace

// Creates no widgets, so the field pointers can't be used until the builder methods have run.
TituloFormPage::TituloFormPage(TitulosTelaDeps deps, std::function<void()> onFechar, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), onFechar_(std::move(onFechar)) {}

// A null conta means a new title. Otherwise the pointer is kept, not copied, so the record must
// outlive its use by this page. vencimentoNovo is ignored when editing.
void TituloFormPage::iniciar(const TituloFinanceiroModel* conta, TituloFormTextos textos,
                             const QDateTime& vencimentoNovo) {
  conta_ = conta;
  novo_ = !conta;
  // Must be set before the plan lookup below, which reads textos_.despesa to pick the kind of
  // entry.
  textos_ = std::move(textos);
  FinanceiroProvider* fin = deps_.financeiro;
  std::optional<QString> primeiroPlano;
  if (fin)
    if (const QList<PlanoContaModel> l = PlanoContaModel::paraLancamento(fin->planoContas(), !textos_.despesa);
        !l.isEmpty())
      primeiroPlano = l.first().id;
  const QList<LocalContaModel> locais = fin ? fin->locaisConta() : QList<LocalContaModel>{};
  const std::optional<QString> primeiroLocal =
      locais.isEmpty() ? std::nullopt : std::optional<QString>(locais.first().id);
  emissao_ = novo_ ? QDateTime::currentDateTime() : conta_->dataEmissao;
  vencimento_ = novo_ ? vencimentoNovo : conta_->dataVencimento;
  // novo_ is tested first because conta_ is null for a new title. An existing title without a plan
  // also gets the first one offered, and preencherComum() will write that default even if the user
  // never touches the dropdown. The same goes for the account below.
  planoContaId_ = novo_ || !conta_->planoContaId ? primeiroPlano : conta_->planoContaId;
  localContaId_ = novo_ || !conta_->localContaId ? primeiroLocal : conta_->localContaId;
}

// Returns plain options, so a caller can adjust them before handing them to montarPagina().
AppPageHeader::Options TituloFormPage::cabecalho() {
  QPointer<TituloFormPage> self(this);
  AppPageHeader::Options h;
  h.title = (novo_ ? QStringLiteral("Nova ") : QStringLiteral("Editar ")) + textos_.registro;
  h.subtitle = QStringLiteral("Financeiro > ") + textos_.modulo + QStringLiteral(" > ") +
               (novo_ ? QStringLiteral("Nova") : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self) self->fechar();
  };
  h.backInTitle = true;
  return h;
}

AppTextField* TituloFormPage::novaDescricao() {
  AppTextField::Options d;
  d.label = textos_.rotuloDescricao;
  d.isRequired = true;
  d.hint = textos_.dicaDescricao;
  d.initialValue = novo_ ? QString() : conta_->descricao;
  d.autofocus = true;
  descricao_ = new AppTextField(d);
  return descricao_;
}

// The suggested number is one more than the count passed in: with 12 loaded, the prefix is
// followed by 13. It is only a starting text, and preencherComum() stores whatever the field holds
// at saving time.
AppTextField* TituloFormPage::novoDocumento(int carregados) {
  AppTextField::Options doc;
  doc.label = textos_.rotuloDocumento;
  doc.hint = textos_.dicaDocumento;
  doc.initialValue =
      novo_ ? textos_.prefixoDocumento + QString::number(carregados + 1) : conta_->documentoNumero.value_or(QString());
  documento_ = new AppTextField(doc);
  return documento_;
}

QWidget* TituloFormPage::linhaValores() {
  QPointer<TituloFormPage> self(this);
  AppTextField::Options vo;
  vo.label = textos_.rotuloValor;
  vo.isRequired = true;
  vo.hint = QStringLiteral("0,00");
  vo.initialValue = novo_ ? QString() : CurrencyFormatter::formatCentavos(conta_->valorCentavos, false);
  valor_ = new AppCurrencyField(vo);
  auto* venc =
      tfpCampoData(QStringLiteral("Data de Vencimento"), true, vencimento_, [self](std::optional<QDateTime> v) {
        // An empty date is ignored, so vencimento_ keeps the last date chosen; the issue date
        // below works the same way.
        if (self && v) self->vencimento_ = *v;
      });
  auto* emis = tfpCampoData(QStringLiteral("Data de Emissão"), false, emissao_, [self](std::optional<QDateTime> v) {
    if (self && v) self->emissao_ = *v;
  });
  return TitulosTela::linha({{valor_, 3}, {venc, 2}, {emis, 2}});
}

QWidget* TituloFormPage::secaoClassificacao() {
  QPointer<TituloFormPage> self(this);
  FinanceiroProvider* fin = deps_.financeiro;
  AppDropdown::Options po;
  po.label = QStringLiteral("Categoria / Plano de Contas");
  // Code "1.2" with name "Aluguel" reads "1.2 - Aluguel"; a missing or empty code leaves the name
  // alone.
  const auto rotulo = [](const PlanoContaModel& p) {
    return p.codigo && !p.codigo->isEmpty() ? *p.codigo + QStringLiteral(" - ") + p.nome : p.nome;
  };
  if (fin) {
    const QList<PlanoContaModel> todos = fin->planoContas();
    // Same filter as in iniciar(), so the default chosen there is among these items as long as the
    // provider's list hasn't changed.
    for (const PlanoContaModel& p : PlanoContaModel::paraLancamento(todos, !textos_.despesa))
      po.items << AppDropdownItem{p.id, rotulo(p), {}};
    // a title kept under an entry that no longer takes postings still shows where it is
    if (planoContaId_ && std::none_of(po.items.cbegin(), po.items.cend(), [this](const AppDropdownItem& i) {
          // The && has already established that planoContaId_ holds a value, so it can be
          // dereferenced here.
          return i.value.toString() == *planoContaId_;
        }))
      for (const PlanoContaModel& p : todos)
        if (p.id == *planoContaId_) po.items.prepend(AppDropdownItem{p.id, rotulo(p), {}});
  }
  if (po.items.isEmpty()) po.hint = QStringLiteral("Nenhuma opção disponível");
  // An invalid QVariant stands for "nothing chosen".
  po.value = planoContaId_ ? QVariant(*planoContaId_) : QVariant();
  po.onChanged = [self](const QVariant& v) {
    // Invalid values are dropped, so a choice can be replaced through this callback but not
    // cleared.
    if (self && v.isValid()) self->planoContaId_ = v.toString();
  };
  plano_ = new AppDropdown(po);
  AppDropdown::Options lo;
  lo.label = QStringLiteral("Conta Bancária / Caixa Previsto");
  if (fin)
    for (const LocalContaModel& l : fin->locaisConta()) lo.items << AppDropdownItem{l.id, l.nome, {}};
  if (lo.items.isEmpty()) lo.hint = QStringLiteral("Nenhuma opção disponível");
  lo.value = localContaId_ ? QVariant(*localContaId_) : QVariant();
  lo.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->localContaId_ = v.toString();
  };
  local_ = new AppDropdown(lo);
  return new AppFormSection(QStringLiteral("CLASSIFICAÇÃO FINANCEIRA & CONTA"),
                            TitulosTela::linha({{plano_, 1}, {local_, 1}}), textos_.detalheClassificacao);
}

QWidget* TituloFormPage::secaoObservacoes() {
  AppTextArea::Options oo;
  oo.label = textos_.rotuloObservacao;
  oo.hint = textos_.dicaObservacao;
  oo.minLines = 3;
  oo.maxLines = 3;
  oo.initialValue = novo_ ? QString() : conta_->observacao.value_or(QString());
  observacao_ = new AppTextArea(oo);
  return new AppFormSection(QStringLiteral("OBSERVAÇÕES E INSTRUÇÕES"), observacao_, textos_.detalheObservacao);
}

// Call it once, after the sections are built: it installs the layout of this widget, and Qt
// refuses a second layout on a widget that has one.
void TituloFormPage::montarPagina(const AppPageHeader::Options& h, const QList<QWidget*>& secoes, bool podeExcluir) {
  QPointer<TituloFormPage> self(this);
  AppFormFooter::Options fo;
  fo.onCancel = [self] {
    if (self) self->fechar();
  };
  fo.saveLabel = novo_ ? textos_.rotuloCadastrar : QStringLiteral("Salvar Alterações");
  fo.onSave = [self] {
    if (self) self->salvar();
  };
  // A new title has no stored record to delete, so the button needs an existing one as well as
  // podeExcluir.
  if (!novo_ && podeExcluir) {
    fo.deleteLabel = textos_.rotuloExcluir;
    fo.onDelete = [self] {
      if (self) self->excluir();
    };
  }
  // Kept as a member because gravando() switches its saving state.
  rodape_ = new AppFormFooter(fo);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  // The page and the footer share one callback, so both ways of saving end in salvar().
  p.onSave = fo.onSave;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new AppFormPage(p, this));
}

// Not a silent test: on failure it also shows the notice, so call it once per save attempt. Text
// made only of spaces counts as empty.
bool TituloFormPage::descricaoPreenchida() {
  if (!descricao_->text().trimmed().isEmpty()) return true;
  TitulosTela::aviso(this, QStringLiteral("Descrição Obrigatória"),
                     QStringLiteral("Informe a descrição da ") + textos_.noRegistro + QLatin1Char('.'));
  return false;
}

// Compares whole cents, so one cent passes and zero or less is refused with a notice.
bool TituloFormPage::valorPositivo() {
  if (CurrencyFormatter::parseToCentavos(valor_->text()) > 0) return true;
  TitulosTela::aviso(this, QStringLiteral("Valor Inválido"),
                     QStringLiteral("O valor da conta deve ser maior que zero."));
  return false;
}

// Overwrites only the fields listed here and leaves the rest of c as it was, so an edit can start
// from a copy of the existing record. It validates nothing; descricaoPreenchida() and
// valorPositivo() are separate calls.
void TituloFormPage::preencherComum(TituloFinanceiroModel& c) const {
  c.descricao = descricao_->text().trimmed();
  c.documentoNumero = tfpAparado(documento_->text());
  c.observacao = tfpAparado(observacao_->text());
  c.valorCentavos = CurrencyFormatter::parseToCentavos(valor_->text());
  c.dataEmissao = emissao_;
  c.dataVencimento = vencimento_;
  c.planoContaId = planoContaId_;
  c.localContaId = localContaId_;
}

// Runs gravar synchronously and returns its result. The page must still exist when gravar returns,
// because members are touched right after it; closing belongs after this call. When it fails and
// the provider has no error text, no popup appears and the return value is the only sign.
bool TituloFormPage::gravando(const std::function<bool()>& gravar) {
  salvando_ = true;
  rodape_->setSaving(true);
  const bool ok = gravar();
  salvando_ = false;
  rodape_->setSaving(false);
  // a refusal (a right, a stale copy, a limit) is told where the user is, not only in the log
  if (!ok && deps_.financeiro && !deps_.financeiro->erro().isEmpty())
    showBlurredPopup(this, deps_.financeiro->erro(), QStringLiteral("Não Foi Possível Salvar"), PopupType::error);
  return ok;
}

// Asks for the right first and for confirmation second, so the dialog doesn't open for a user who
// is refused. The early return for a new title also keeps the null conta_ from being dereferenced
// below.
void TituloFormPage::confirmarExclusao(const std::function<void(FinanceiroProvider& f, const QString& id)>& apagar) {
  if (novo_) return;
  if (!deps_.verificar(this, QStringLiteral("cancelar_financeiro"),
                       QStringLiteral("excluir ") + textos_.modulo.toLower()))
    return;
  QPointer<TituloFormPage> self(this);
  // Copied because the callback runs later and shouldn't depend on conta_ still pointing to the
  // record.
  const QString id = conta_->id;
  ConfirmDeleteDialog::open(
      this, QStringLiteral("Excluir \"") + conta_->descricao + QStringLiteral("\"?"),
      QStringLiteral("Tem certeza que deseja excluir esta ") + textos_.noRegistro + QLatin1Char('?'),
      [self, id, apagar] {
        if (!self) return;
        if (self->deps_.financeiro) apagar(*self->deps_.financeiro, id);
        // Tested again because apagar may have led to the page being destroyed.
        if (self) self->fechar();
      });
}
