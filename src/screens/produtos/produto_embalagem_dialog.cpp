/*
 * Builds a modal editor for one packaging row and hands the finished row to a callback instead of
 * writing it to storage. The widgets are made in Partes before the dialog itself exists, because
 * the base constructor takes the content and the action buttons as arguments; the private
 * constructor then keeps the pointers it needs and binds the buttons to the dialog. On save the
 * fields are read and passed to ProdutoFormulario, and a row it does not refuse closes the dialog
 * and reaches onSalvar.
 */
#include "screens/produtos/produto_embalagem_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "services/produtos/produto_formulario.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

// Carries the widgets from their creation to the base constructor. It holds plain pointers, so
// destroying it at the end of construction leaves the widgets alone.
struct ProdutoEmbalagemDialog::Partes {
  QWidget* conteudo = nullptr;
  AppDropdown* tipo = nullptr;
  AppTextField* descricao = nullptr;
  AppTextField* codigo = nullptr;
  AppQuantityField* quantidade = nullptr;
  AppButton* cancelar = nullptr;
  AppButton* salvar = nullptr;
  AppDialog::Options opcoes;
  // The dropdown needs its callback before there is a dialog to call, so it goes through this
  // shared slot. The slot starts empty, and a choice reported that early is dropped; the
  // constructor fills it last. Sharing keeps it alive after Partes is gone.
  std::shared_ptr<std::function<void(const QVariant&)>> aoEscolherTipo =
      std::make_shared<std::function<void(const QVariant&)>>();

  explicit Partes(const Entrada& entrada) {
    const auto& e = entrada.embalagem;
    conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* aviso = new QLabel(
        QStringLiteral("O preço e a baixa no estoque são calculados automaticamente multiplicando a quantidade pelas "
                       "regras do cadastro do produto."));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral(
        "background:#EFF6FF; color:#1E40AF; border:1px solid #BFDBFE; border-radius:8px; padding:10px;"));
    v->addWidget(aviso);

    AppDropdown::Options t;
    t.label = QStringLiteral("Tipo de Embalagem");
    t.isRequired = true;
    // CX is also the fallback the constructor gives tipo_. The two must agree, because salvar
    // stores tipo_ and does not ask the dropdown.
    t.value = e ? e->tipoEmbalagem : QStringLiteral("CX");
    for (const ProdutoFormulario::TipoEmbalagemOpcao& o : ProdutoFormulario::tiposEmbalagem())
      t.items.append({o.codigo, o.rotulo, {}});
    t.onChanged = [alvo = aoEscolherTipo](const QVariant& v) {
      if (*alvo) (*alvo)(v);
    };
    tipo = new AppDropdown(t);
    v->addWidget(tipo);

    AppTextField::Options d;
    d.label = QStringLiteral("Descrição da Embalagem / Grade");
    d.isRequired = true;
    d.hint = QStringLiteral("Ex: Caixa c/ 12, Fardo c/ 6, Pack 4 un");
    d.initialValue = e ? e->descricaoEmbalagem : QStringLiteral("Caixa");
    descricao = new AppTextField(d);
    v->addWidget(descricao);

    AppTextField::Options c;
    c.label = QStringLiteral("Código de Barras Exclusivo");
    c.isRequired = true;
    c.hint = QStringLiteral("Ex: 17891234567895 (código da caixa/fardo)");
    c.prefixIcon = QStringLiteral("qr_code_scanner");
    c.initialValue = e ? e->codigoBarras : QString();
    c.autofocus = true;
    c.note = ProdutoFormulario::avisoDigitoGtin(c.initialValue);
    codigo = new AppTextField(c);
    QObject::connect(codigo, &AppTextField::edited, codigo,
                     [f = codigo](const QString& t) { f->setNote(ProdutoFormulario::avisoDigitoGtin(t)); });
    v->addWidget(codigo);

    AppTextField::Options q;
    q.label = QStringLiteral("Quantidade Contida (Fator Multiplicador)");
    q.isRequired = true;
    q.hint = QStringLiteral("Ex: 12 (quantidade de unidades na embalagem)");
    q.initialValue = e ? CurrencyFormatter::formatQuantity(e->fatorConversao) : QStringLiteral("12");
    quantidade = new AppQuantityField(q, QStringLiteral("UNIDADES"));
    v->addWidget(quantidade);

    // Both handlers are empty for now, since there is no dialog yet to reject or save; the
    // constructor replaces them.
    cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
    salvar = AppButton::primary(QStringLiteral("Salvar Embalagem"), [] {});
    salvar->setObjectName(QStringLiteral("salvarEmbalagem"));
    opcoes.maxWidth = 560;
    opcoes.actions = {cancelar, salvar};
  }
};

// entrada is passed as a copy and not moved: the same call also reads it to build Partes, and C++
// does not fix which argument is evaluated first.
ProdutoEmbalagemDialog::ProdutoEmbalagemDialog(QWidget* context, Entrada entrada)
    : ProdutoEmbalagemDialog(context, entrada, new Partes(entrada)) {}

// The base is initialised before entrada_, so the title still sees the packaging before the move
// empties the parameter.
ProdutoEmbalagemDialog::ProdutoEmbalagemDialog(QWidget* context, Entrada entrada, Partes* partes)
    : AppDialog(
          context,
          entrada.embalagem ? QStringLiteral("Editar Embalagem / Grade") : QStringLiteral("Nova Embalagem / Grade"),
          partes->conteudo, partes->opcoes),
      entrada_(std::move(entrada)) {
  std::unique_ptr<Partes> dono(partes);
  setObjectName(QStringLiteral("dialogoEmbalagem"));
  tipo_ = entrada_.embalagem ? entrada_.embalagem->tipoEmbalagem : QStringLiteral("CX");
  tipoDropdown_ = partes->tipo;
  descricao_ = partes->descricao;
  codigo_ = partes->codigo;
  quantidade_ = partes->quantidade;
  QPointer<ProdutoEmbalagemDialog> self(this);
  partes->cancelar->setOnPressed([self] {
    if (self) self->reject();
  });
  partes->salvar->setOnPressed([self] {
    if (self) self->salvar();
  });
  *partes->aoEscolherTipo = [self](const QVariant& val) {
    if (self && val.isValid()) self->escolherTipo(val.toString());
  };
}

// The field is written only if descricaoAposTipo returns another text, so a description it leaves
// alone is not set again.
void ProdutoEmbalagemDialog::escolherTipo(const QString& codigo) {
  tipo_ = codigo;
  const QString nova = ProdutoFormulario::descricaoAposTipo(descricao_->text(), codigo);
  if (nova != descricao_->text()) descricao_->setText(nova);
}

void ProdutoEmbalagemDialog::salvar() {
  const QString descricao = descricao_->text().trimmed();
  const QString codigo = codigo_->text().trimmed();
  const double fator = MaskUtils::parseBrDouble(quantidade_->text());
  if (const auto recusa = ProdutoFormulario::recusaEmbalagem(descricao, codigo, fator, entrada_.codigoPrincipal,
                                                             entrada_.lista, entrada_.indice)) {
    showBlurredPopup(this, recusa->mensagem, recusa->titulo, PopupType::warning);
    return;
  }
  // An edited packaging keeps its id and a new one gets a fresh UUID.
  ProdutoEmbalagemModel emb(codigo, descricao, entrada_.produtoId, tipo_, fator,
                            entrada_.embalagem ? entrada_.embalagem->id : UuidUtil::v7());
  if (entrada_.embalagem) {
    // what the dialog does not show stays as stored
    emb.precoVendaCentavos = entrada_.embalagem->precoVendaCentavos;
    emb.version = entrada_.embalagem->version;
    emb.criadoEm = entrada_.embalagem->criadoEm;
  }
  emb.ativo = true;
  // Copied before accept(), which may start the deletion of a dialog opened with WA_DeleteOnClose;
  // nothing after it reads a member.
  auto onSalvar = entrada_.onSalvar;
  const auto indice = entrada_.indice;
  accept();
  if (onSalvar) onSalvar(emb, indice);
}
