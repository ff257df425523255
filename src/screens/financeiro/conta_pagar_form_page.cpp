#include "screens/financeiro/conta_pagar_form_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "providers/financeiro_provider.h"
#include "widgets/blurred_popup.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/origin/origin_reference_banner.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

std::optional<QString> cpfAparado(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QWidget* cpfCampoData(const QString& rotulo, bool obrigatorio, const QDateTime& valor,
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

ContaPagarFormPage::ContaPagarFormPage(std::optional<ContaPagarModel> conta, TitulosTelaDeps deps,
                                       std::function<void()> onFechar, QWidget* parent)
    : QWidget(parent), conta_(std::move(conta)), deps_(std::move(deps)), onFechar_(std::move(onFechar)) {
  const bool novo = !conta_;
  FinanceiroProvider* fin = deps_.financeiro;
  const QList<PlanoContaModel> planos = fin ? fin->planoContas() : QList<PlanoContaModel>{};
  const QList<LocalContaModel> locais = fin ? fin->locaisConta() : QList<LocalContaModel>{};
  std::optional<QString> primeiraDespesa;
  for (const PlanoContaModel& p : planos)
    if (p.isDespesa()) {
      primeiraDespesa = p.id;
      break;
    }
  const std::optional<QString> primeiroLocal =
      locais.isEmpty() ? std::nullopt : std::optional<QString>(locais.first().id);
  const QDateTime agora = QDateTime::currentDateTime();
  emissao_ = novo ? agora : conta_->dataEmissao;
  vencimento_ = novo ? agora.addSecs(2592000) : conta_->dataVencimento;
  planoContaId_ = novo || !conta_->planoContaId ? primeiraDespesa : conta_->planoContaId;
  localContaId_ = novo || !conta_->localContaId ? primeiroLocal : conta_->localContaId;
  origemExterna_ = !novo && TitulosTela::derivadoDeEntrada(*conta_);
  const int carregados = fin ? static_cast<int>(fin->contasPagar().size()) : 0;

  QPointer<ContaPagarFormPage> self(this);
  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Nova Conta a Pagar") : QStringLiteral("Editar Conta a Pagar");
  h.subtitle =
      QStringLiteral("Financeiro > Contas a Pagar > ") + (novo ? QStringLiteral("Nova") : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self && self->onFechar_) self->onFechar_();
  };
  h.backInTitle = true;

  QList<QWidget*> secoes;
  if (origemExterna_) {
    const QString doc = conta_->documentoNumero.value_or(QString());
    secoes << new AppFormSection(QStringLiteral("GOVERNANÇA DE ORIGEM"),
                                 new OriginReferenceBanner(EntityType::PURCHASE_ENTRY, doc.isEmpty() ? conta_->id : doc,
                                                           QStringLiteral("Entrada / NF-e ") + doc),
                                 QStringLiteral("Controle de integridade do documento originário"));
  }

  AppTextField::Options d;
  d.label = QStringLiteral("Descrição da Despesa / Título");
  d.isRequired = true;
  d.hint = QStringLiteral("Ex: Pagamento Fornecedor de Bebidas, Aluguel Loja");
  d.initialValue = novo ? QString() : conta_->descricao;
  d.autofocus = true;
  descricao_ = new AppTextField(d);
  AppTextField::Options f;
  f.label = QStringLiteral("Fornecedor / Beneficiário");
  f.hint = QStringLiteral("Ex: Distribuidora Silva, Imobiliária");
  f.initialValue = novo ? QString() : conta_->fornecedorNome.value_or(QString());
  fornecedor_ = new AppTextField(f);
  AppTextField::Options doc;
  doc.label = QStringLiteral("Nº Documento / NF");
  doc.hint = QStringLiteral("Ex: NF 1234, DOC 09");
  doc.initialValue =
      novo ? QStringLiteral("PAG-000") + QString::number(carregados + 1) : conta_->documentoNumero.value_or(QString());
  documento_ = new AppTextField(doc);
  auto* dados = new QWidget;
  auto* dv = new QVBoxLayout(dados);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->setSpacing(14);
  dv->addWidget(descricao_);
  dv->addWidget(TitulosTela::linha({{fornecedor_, 3}, {documento_, 2}}));
  secoes << new AppFormSection(QStringLiteral("DADOS DO TÍTULO & CREDOR"), dados,
                               QStringLiteral("Descrição da despesa, favorecido e número do documento"));

  AppTextField::Options vo;
  vo.label = QStringLiteral("Valor Total da Despesa");
  vo.isRequired = true;
  vo.hint = QStringLiteral("0,00");
  vo.initialValue = novo ? QString() : CurrencyFormatter::formatCentavos(conta_->valorCentavos, false);
  valor_ = new AppCurrencyField(vo);
  auto* venc =
      cpfCampoData(QStringLiteral("Data de Vencimento"), true, vencimento_, [self](std::optional<QDateTime> v) {
        if (self && v) self->vencimento_ = *v;
      });
  auto* emis = cpfCampoData(QStringLiteral("Data de Emissão"), false, emissao_, [self](std::optional<QDateTime> v) {
    if (self && v) self->emissao_ = *v;
  });
  secoes << new AppFormSection(QStringLiteral("VALORES E VENCIMENTO"),
                               TitulosTela::linha({{valor_, 3}, {venc, 2}, {emis, 2}}),
                               QStringLiteral("Valor previsto a pagar e prazos de quitação"));

  AppDropdown::Options po;
  po.label = QStringLiteral("Categoria / Plano de Contas");
  for (const PlanoContaModel& p : planos)
    if (p.isDespesa())
      po.items << AppDropdownItem{
          p.id, p.codigo && !p.codigo->isEmpty() ? *p.codigo + QStringLiteral(" - ") + p.nome : p.nome, {}};
  if (po.items.isEmpty()) po.hint = QStringLiteral("Nenhuma opção disponível");
  po.value = planoContaId_ ? QVariant(*planoContaId_) : QVariant();
  po.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->planoContaId_ = v.toString();
  };
  plano_ = new AppDropdown(po);
  AppDropdown::Options lo;
  lo.label = QStringLiteral("Conta Bancária / Caixa Previsto");
  for (const LocalContaModel& l : locais) lo.items << AppDropdownItem{l.id, l.nome, {}};
  if (lo.items.isEmpty()) lo.hint = QStringLiteral("Nenhuma opção disponível");
  lo.value = localContaId_ ? QVariant(*localContaId_) : QVariant();
  lo.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->localContaId_ = v.toString();
  };
  local_ = new AppDropdown(lo);
  secoes << new AppFormSection(QStringLiteral("CLASSIFICAÇÃO FINANCEIRA & CONTA"),
                               TitulosTela::linha({{plano_, 1}, {local_, 1}}),
                               QStringLiteral("Categoria do plano de contas e conta de saída prevista"));

  AppTextArea::Options oo;
  oo.label = QStringLiteral("Observações / Instruções de Pagamento");
  oo.hint = QStringLiteral("Ex: Pagar via chave PIX CNPJ ou boleto bancário.");
  oo.minLines = 3;
  oo.maxLines = 3;
  oo.initialValue = novo ? QString() : conta_->observacao.value_or(QString());
  observacao_ = new AppTextArea(oo);
  secoes << new AppFormSection(QStringLiteral("OBSERVAÇÕES E INSTRUÇÕES"), observacao_,
                               QStringLiteral("Chave PIX, dados bancários e detalhes da fatura"));

  AppFormFooter::Options fo;
  fo.onCancel = [self] {
    if (self && self->onFechar_) self->onFechar_();
  };
  fo.saveLabel = novo ? QStringLiteral("Cadastrar Despesa") : QStringLiteral("Salvar Alterações");
  fo.onSave = [self] {
    if (self) self->salvar();
  };
  if (!novo && !origemExterna_) {
    fo.deleteLabel = QStringLiteral("Excluir Conta");
    fo.onDelete = [self] {
      if (self) self->excluir();
    };
  }
  rodape_ = new AppFormFooter(fo);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  p.onSave = fo.onSave;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new AppFormPage(p, this));
}

ContaPagarModel ContaPagarFormPage::montar() const {
  ContaPagarModel c;
  if (conta_) {
    c = *conta_;
  } else {
    c.id = UuidUtil::v7();
    c.status = QStringLiteral("PENDENTE");
    c.criadoEm = QDateTime::currentDateTime();
  }
  c.descricao = descricao_->text().trimmed();
  c.fornecedorNome = cpfAparado(fornecedor_->text());
  c.documentoNumero = cpfAparado(documento_->text());
  c.observacao = cpfAparado(observacao_->text());
  c.valorCentavos = CurrencyFormatter::parseToCentavos(valor_->text());
  c.dataEmissao = emissao_;
  c.dataVencimento = vencimento_;
  c.planoContaId = planoContaId_;
  c.localContaId = localContaId_;
  return c;
}

bool ContaPagarFormPage::salvar() {
  if (salvando_) return false;
  if (descricao_->text().trimmed().isEmpty()) {
    TitulosTela::aviso(this, QStringLiteral("Descrição Obrigatória"),
                       QStringLiteral("Informe a descrição da conta a pagar."));
    return false;
  }
  if (CurrencyFormatter::parseToCentavos(valor_->text()) <= 0) {
    TitulosTela::aviso(this, QStringLiteral("Valor Inválido"),
                       QStringLiteral("O valor da conta deve ser maior que zero."));
    return false;
  }
  if (!deps_.financeiro) return false;
  const ContaPagarModel c = montar();
  salvando_ = true;
  rodape_->setSaving(true);
  const bool ok = deps_.financeiro->salvarContaPagar(c);
  salvando_ = false;
  rodape_->setSaving(false);
  if (!ok) return false;
  // the holder reloaded the list: the title is read back from it before the notice
  bool lido = false;
  for (const ContaPagarModel& x : deps_.financeiro->contasPagar()) lido = lido || x.id == c.id;
  if (lido)
    showBlurredPopup(this, QStringLiteral("Título a pagar registrado com sucesso!"),
                     conta_ ? QStringLiteral("Conta Atualizada") : QStringLiteral("Conta Registrada"),
                     PopupType::success);
  if (onFechar_) onFechar_();
  return true;
}

void ContaPagarFormPage::excluir() {
  if (!conta_) return;
  if (!deps_.verificar(this, QStringLiteral("cancelar_financeiro"), QStringLiteral("excluir contas a pagar"))) return;
  QPointer<ContaPagarFormPage> self(this);
  const QString id = conta_->id;
  ConfirmDeleteDialog::open(this, QStringLiteral("Excluir \"") + conta_->descricao + QStringLiteral("\"?"),
                            QStringLiteral("Tem certeza que deseja excluir esta conta a pagar?"), [self, id] {
                              if (!self) return;
                              if (self->deps_.financeiro) self->deps_.financeiro->excluirContaPagar(id);
                              if (self && self->onFechar_) self->onFechar_();
                            });
}
