/*
 * Builds the form for a new or existing payable on top of the shared title form, adding the
 * supplier and, for a title that came from a goods receipt, a banner with its origin. The
 * constructor gives the base its texts and starting values, then collects the sections and has the
 * base lay out the page. On saving, montar() turns the fields into a model, the finance provider
 * stores it, and the page closes if that worked. Whether conta_ holds a value is what separates
 * editing from creating throughout.
 */
#include "screens/financeiro/conta_pagar_form_page.h"

#include <QVBoxLayout>

#include "providers/financeiro_provider.h"
#include "widgets/blurred_popup.h"
#include "widgets/form/app_text_field.h"
#include "widgets/origin/origin_reference_banner.h"
#include "widgets/page/app_form_page.h"

// The order matters: iniciar() receives the texts and the title before the base's helpers are
// asked for fields and sections, and montarPagina() comes last with the finished list.
ContaPagarFormPage::ContaPagarFormPage(std::optional<ContaPagarModel> conta, TitulosTelaDeps deps,
                                       std::function<void()> onFechar, QWidget* parent)
    : TituloFormPage(std::move(deps), std::move(onFechar), parent), conta_(std::move(conta)) {
  const bool novo = !conta_;
  TituloFormTextos t;
  t.modulo = QStringLiteral("Contas a Pagar");
  t.registro = QStringLiteral("Conta a Pagar");
  t.noRegistro = QStringLiteral("conta a pagar");
  t.despesa = true;
  t.rotuloDescricao = QStringLiteral("Descrição da Despesa / Título");
  t.dicaDescricao = QStringLiteral("Ex: Pagamento Fornecedor de Bebidas, Aluguel Loja");
  t.rotuloDocumento = QStringLiteral("Nº Documento / NF");
  t.dicaDocumento = QStringLiteral("Ex: NF 1234, DOC 09");
  t.prefixoDocumento = QStringLiteral("PAG-000");
  t.rotuloValor = QStringLiteral("Valor Total da Despesa");
  t.detalheClassificacao = QStringLiteral("Categoria do plano de contas e conta de saída prevista");
  t.rotuloObservacao = QStringLiteral("Observações / Instruções de Pagamento");
  t.dicaObservacao = QStringLiteral("Ex: Pagar via chave PIX CNPJ ou boleto bancário.");
  t.detalheObservacao = QStringLiteral("Chave PIX, dados bancários e detalhes da fatura");
  t.rotuloCadastrar = QStringLiteral("Cadastrar Despesa");
  t.rotuloExcluir = QStringLiteral("Excluir Conta");
  // The base gets a null pointer for a new title, otherwise a pointer into conta_, which must
  // therefore not be reset while the base may use it. 2592000 seconds are 30 days of 86400
  // seconds, so the date passed is 30 days from now.
  iniciar(novo ? nullptr : &*conta_, std::move(t), QDateTime::currentDateTime().addSecs(2592000));
  // The test for a new title must come first, because conta_ is dereferenced right after it.
  origemExterna_ = !novo && TitulosTela::derivadoDeEntrada(*conta_);
  FinanceiroProvider* fin = deps_.financeiro;
  // The number of payables already loaded, or 0 without a provider; novoDocumento() takes it
  // below.
  const int carregados = fin ? static_cast<int>(fin->contasPagar().size()) : 0;

  const AppPageHeader::Options h = cabecalho();
  QList<QWidget*> secoes;
  if (origemExterna_) {
    // The banner refers to the document number when there is one and to the title's own id
    // otherwise. A title with document "1234" is referred to as "1234".
    const QString doc = conta_->documentoNumero.value_or(QString());
    secoes << new AppFormSection(QStringLiteral("GOVERNANÇA DE ORIGEM"),
                                 new OriginReferenceBanner(EntityType::PURCHASE_ENTRY, doc.isEmpty() ? conta_->id : doc,
                                                           QStringLiteral("Entrada / NF-e ") + doc),
                                 QStringLiteral("Controle de integridade do documento originário"));
  }

  // Leaves its field in descricao_, as novoDocumento() does in documento_. Both must run before
  // the layout below places those fields.
  novaDescricao();
  AppTextField::Options f;
  f.label = QStringLiteral("Fornecedor / Beneficiário");
  f.hint = QStringLiteral("Ex: Distribuidora Silva, Imobiliária");
  f.initialValue = novo ? QString() : conta_->fornecedorNome.value_or(QString());
  fornecedor_ = new AppTextField(f);
  novoDocumento(carregados);
  auto* dados = new QWidget;
  auto* dv = new QVBoxLayout(dados);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->setSpacing(14);
  dv->addWidget(descricao_);
  dv->addWidget(TitulosTela::linha({{fornecedor_, 3}, {documento_, 2}}));
  secoes << new AppFormSection(QStringLiteral("DADOS DO TÍTULO & CREDOR"), dados,
                               QStringLiteral("Descrição da despesa, favorecido e número do documento"));
  secoes << new AppFormSection(QStringLiteral("VALORES E VENCIMENTO"), linhaValores(),
                               QStringLiteral("Valor previsto a pagar e prazos de quitação"));
  secoes << secaoClassificacao();
  secoes << secaoObservacoes();
  // a title of a goods receipt is undone there
  montarPagina(h, secoes, !origemExterna_);
}

// Starts from an empty model, so a field that neither preencher() nor the lines here set keeps its
// default. A supplier of blanks alone is stored as no value, not as an empty string.
ContaPagarModel ContaPagarFormPage::montar() const {
  ContaPagarModel c;
  preencher(c);
  const QString fornecedor = fornecedor_->text().trimmed();
  c.fornecedorNome = fornecedor.isEmpty() ? std::nullopt : std::optional<QString>(fornecedor);
  return c;
}

bool ContaPagarFormPage::salvar() {
  // The checks stop at the first that fails, so a missing description is dealt with before the
  // amount is looked at. salvando_ turns away a second save while one is running.
  if (salvando_ || !descricaoPreenchida() || !valorPositivo() || !deps_.financeiro) return false;
  // The model is built once, so the id looked for after the save is the one that was sent.
  const ContaPagarModel c = montar();
  if (!gravando([this, &c] { return deps_.financeiro->salvarContaPagar(c); })) return false;
  // the holder reloaded the list: the title is read back from it before the notice
  bool lido = false;
  // Looks for the saved id in the reloaded list. If it is not there, the success notice is left
  // out, but the page still closes and the result is true.
  for (const ContaPagarModel& x : deps_.financeiro->contasPagar()) lido = lido || x.id == c.id;
  if (lido)
    showBlurredPopup(this, QStringLiteral("Título a pagar registrado com sucesso!"),
                     conta_ ? QStringLiteral("Conta Atualizada") : QStringLiteral("Conta Registrada"),
                     PopupType::success);
  fechar();
  return true;
}

// The base asks for confirmation and supplies the provider and the id; this part says which kind
// of title is deleted.
void ContaPagarFormPage::excluir() {
  confirmarExclusao([](FinanceiroProvider& f, const QString& id) { f.excluirContaPagar(id); });
}
