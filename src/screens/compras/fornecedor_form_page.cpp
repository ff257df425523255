#include "screens/compras/fornecedor_form_page.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_dialog.h"
#include "providers/fornecedor_provider.h"
#include "widgets/blurred_popup.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

QString ffTexto(const std::optional<QString>& t) { return t.value_or(QString()); }

}  // namespace

FornecedorFormPage::FornecedorFormPage(std::optional<FornecedorModel> fornecedor, ComprasDependencias deps,
                                       QWidget* parent)
    : CadastroParteForm({}, QStringLiteral("campo_"), parent),
      fornecedor_(std::move(fornecedor)),
      deps_(std::move(deps)) {
  deps_.completar();
  consultas_ = {deps_.cepBaseUrl, deps_.cepTimeout, deps_.consultarCnpj, deps_.buscaCidades};
  // a new supplier starts with no place: one not typed is not stored
  if (fornecedor_) {
    const FornecedorModel& f = *fornecedor_;
    e_.razao = f.razaoSocial;
    e_.fantasia = ffTexto(f.nomeFantasia);
    e_.doc = MaskUtils::formatarCpfCnpj(ffTexto(f.cnpjCpf));
    e_.ie = ffTexto(f.ieRg);
    e_.email = ffTexto(f.email);
    // a supplier read with only a landline shows it here; an empty mobile stays empty
    e_.tel = MaskUtils::formatarTelefone(f.celular ? *f.celular : ffTexto(f.telefone));
    e_.contato = ffTexto(f.contatoNome);
    e_.cep = MaskUtils::formatarCep(ffTexto(f.cep));
    e_.rua = ffTexto(f.logradouro);
    e_.num = ffTexto(f.numero);
    e_.comp = ffTexto(f.complemento);
    e_.bairro = ffTexto(f.bairro);
    e_.obs = ffTexto(f.observacoes);
    e_.estadoSigla = f.estadoSigla.value_or(QString());
    e_.cidadeNome = f.cidadeNome.value_or(QString());
    e_.municipioId = f.municipioId;
    e_.estadoId = f.estadoId;
    e_.ativo = f.ativo;
  }
  construir();
  // what the form shows of the stored row, as its fields read it back
  coletar();
  carregado_ = e_;
}

FornecedorFormPage::~FornecedorFormPage() = default;

const FornecedorFormPage::Estado& FornecedorFormPage::estado() {
  coletar();
  return e_;
}

void FornecedorFormPage::coletar() {
  if (!pagina_) return;
  CadastroParteForm::coletar();
  lerCampo("razao", e_.razao);
  lerCampo("fantasia", e_.fantasia);
  lerCampo("ie", e_.ie);
  lerCampo("contato", e_.contato);
}

void FornecedorFormPage::voltar() {
  if (deps_.onVoltar) deps_.onVoltar();
}

void FornecedorFormPage::construir() {
  recomecar();
  const bool novo = !fornecedor_;
  QPointer<FornecedorFormPage> self(this);

  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Novo Fornecedor") : QStringLiteral("Editar Fornecedor");
  h.subtitle =
      QStringLiteral("Cadastros > Fornecedores > ") + (novo ? QStringLiteral("Novo") : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self) self->voltar();
  };
  h.backInTitle = true;

  QList<QWidget*> secoes;

  AppTextField::Options doc =
      BlocoParte::opcoes(e_.doc, QStringLiteral("CNPJ / CPF"), QStringLiteral("00.000.000/0000-00"));
  doc.autofocus = true;
  doc.formatters = {std::make_shared<CpfCnpjInputFormatter>()};
  doc.onChanged = [self](const QString& t) {
    // the 14th character, digit or letter, completes a CNPJ
    const QString c = DocumentNormalizer::documentCharacters(t);
    if (self && c.size() == 14) self->buscarCnpj(c);
  };
  auto* campoDoc = texto("doc", doc);
  comLupa(
      campoDoc, buscandoCnpj_, QStringLiteral("Consultar CNPJ na Receita Federal"),
      QStringLiteral("botaoConsultarCnpj"),
      [self] {
        if (self && self->campo("doc"))
          self->buscarCnpj(DocumentNormalizer::documentCharacters(self->campo("doc")->text()));
      },
      QStringLiteral("Consultando CNPJ..."));
  AppTextField::Options razao = BlocoParte::opcoes(e_.razao, QStringLiteral("Razão Social / Nome"),
                                                   QStringLiteral("Ex: Distribuidora de Bebidas Paulista LTDA"));
  razao.isRequired = true;

  secoes << new AppFormSection(
      QStringLiteral("DADOS PRINCIPAIS"),
      BlocoParte::coluna(
          {BlocoParte::linha({{campoDoc, 3},
                              {texto("ie", BlocoParte::opcoes(e_.ie, QStringLiteral("Inscrição Estadual / RG"),
                                                              QStringLiteral("Isento ou número"))),
                               2}}),
           texto("razao", razao),
           texto("fantasia", BlocoParte::opcoes(e_.fantasia, QStringLiteral("Nome Fantasia"),
                                                QStringLiteral("Ex: Paulista Bebidas"))),
           BlocoParte::linha(
               {{texto("contato", BlocoParte::opcoes(e_.contato, QStringLiteral("Nome do Contato / Vendedor"),
                                                     QStringLiteral("Ex: Marcos Vendedor"))),
                 1},
                {texto("tel", opcoesTelefone(QStringLiteral("Celular / WhatsApp"))), 1}}),
           texto("email",
                 opcoesEmail(QStringLiteral("E-mail Comercial"), QStringLiteral("compras@distribuidora.com.br")))}),
      QStringLiteral("Razão social, nome fantasia e documentos cadastrais"));

  secoes << new AppFormSection(
      QStringLiteral("ENDEREÇO DO FORNECEDOR"),
      colunaEndereco({QStringLiteral("Ex: Av. Industrial"), QStringLiteral("100"),
                      QStringLiteral("Ex: Distrito Industrial"), QStringLiteral("Galpão, Sala, etc.")}),
      QStringLiteral("Localização da distribuidora ou centro de distribuição"));
  secoes << secaoStatus(QStringLiteral("STATUS DO FORNECEDOR"), QStringLiteral("Fornecedor ativo no sistema"),
                        QStringLiteral("Ativo para Pedidos de Compra e Entrada de Notas"),
                        QStringLiteral("Inativo / Bloqueado para compras"), QStringLiteral("switchFornecedorAtivo"));
  secoes << secaoObservacoes(QStringLiteral("Anotações gerais sobre o fornecedor..."),
                             QStringLiteral("Condições de pagamento, prazos de entrega e detalhes comerciais"));

  RodapeCadastro r;
  r.novo = novo;
  r.rotuloCadastrar = QStringLiteral("Cadastrar Fornecedor");
  r.rotuloExcluir = QStringLiteral("Excluir Fornecedor");
  r.salvar = [self] {
    if (self) self->salvar();
  };
  r.excluir = [self] {
    if (self) self->excluir();
  };
  montarPagina(h, secoes, r);
}

FornecedorModel FornecedorFormPage::montarFornecedor() {
  coletar();
  FornecedorModel f = fornecedor_ ? *fornecedor_ : FornecedorModel();
  // a save carries what the user changed: a field left as shown (a masked document, a landline
  // shown in the phone field) keeps the stored value, so it never counts as this terminal's edit
  const MudancasParte<Estado> m(e_, fornecedor_ ? &carregado_ : nullptr);
  if (m.mudou(&Estado::razao)) f.razaoSocial = e_.razao.trimmed();
  m.texto(&Estado::fantasia, f.nomeFantasia);
  m.texto(&Estado::doc, f.cnpjCpf);
  m.texto(&Estado::ie, f.ieRg);
  m.texto(&Estado::email, f.email);
  m.texto(&Estado::tel, f.celular);
  m.texto(&Estado::contato, f.contatoNome);
  m.texto(&Estado::cep, f.cep);
  m.texto(&Estado::rua, f.logradouro);
  m.texto(&Estado::num, f.numero);
  m.texto(&Estado::comp, f.complemento);
  m.texto(&Estado::bairro, f.bairro);
  m.texto(&Estado::obs, f.observacoes);
  if (m.lugarMudou()) {
    f.estadoSigla = m.ouNada(e_.estadoSigla);
    f.cidadeNome = m.ouNada(e_.cidadeNome);
    f.municipioId = e_.municipioId;
    f.estadoId = e_.estadoId;
  }
  f.ativo = e_.ativo;
  f.atualizadoEm = QDateTime::currentDateTime();
  return f;
}

void FornecedorFormPage::mostrarFalha(const QString& titulo) {
  if (deps_.fornecedores && deps_.fornecedores->erro())
    showBlurredPopup(this, *deps_.fornecedores->erro(), titulo, PopupType::error);
}

void FornecedorFormPage::salvar() {
  if (salvando_) return;
  coletar();
  if (e_.razao.trimmed().isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Informe a Razão Social ou Nome do Fornecedor."),
                     QStringLiteral("Razão Social Obrigatória"), PopupType::warning);
    return;
  }
  const FornecedorModel f = montarFornecedor();
  const bool novo = !fornecedor_;
  if (!gravando([this, &f] { return deps_.fornecedores && deps_.fornecedores->salvarFornecedor(f); })) {
    mostrarFalha(QStringLiteral("Fornecedor Não Salvo"));
    return;
  }
  showBlurredPopup(window(), QStringLiteral("Os dados do fornecedor foram salvos com sucesso!"),
                   novo ? QStringLiteral("Fornecedor Cadastrado") : QStringLiteral("Fornecedor Atualizado"),
                   PopupType::success);
  voltar();
}

void FornecedorFormPage::buscarCnpj(const QString& cnpj) {
  const QString c = DocumentNormalizer::documentCharacters(cnpj);
  if (c.size() != 14 || buscandoCnpj_) return;
  QPointer<FornecedorFormPage> self(this);
  consultarCnpj(c, QStringLiteral("Não foi possível buscar automaticamente os dados do CNPJ: "),
                QStringLiteral("Os dados do fornecedor foram preenchidos via ReceitaWS!"),
                [self](const ReceitaWsEmpresa& r) {
                  if (!self) return;
                  self->preencherDaConsulta(QStringLiteral("razao"), self->e_.razao, r.razaoSocial);
                  self->preencherDaConsulta(QStringLiteral("fantasia"), self->e_.fantasia, r.nomeFantasia);
                });
}

void FornecedorFormPage::excluir() {
  if (!fornecedor_) return;
  if (!deps_.verificar(this, QStringLiteral("excluir"), QStringLiteral("excluir fornecedores"))) return;
  const FornecedorModel f = *fornecedor_;
  const OperationPolicyDecision d = deps_.politicaExclusao(f.id);
  QPointer<FornecedorFormPage> self(this);
  if (d.canDelete) {
    ConfirmDeleteDialog::open(
        window(), QStringLiteral("Excluir \"%1\"?").arg(f.razaoSocial),
        QStringLiteral("Tem certeza que deseja excluir permanentemente este fornecedor do sistema?"), [self, f] {
          if (!self) return;
          if (self->deps_.fornecedores && !self->deps_.fornecedores->excluirFornecedor(f.id)) {
            self->mostrarFalha(QStringLiteral("Fornecedor Não Excluído"));
            return;
          }
          if (self) self->voltar();
        });
    return;
  }
  RecusaExclusao t;
  t.titulo = QStringLiteral("Fornecedor possui movimentações");
  t.principal = QStringLiteral("Fornecedor possui movimentações. Utilize Inativar.");
  t.rotuloInativar = QStringLiteral("Inativar Fornecedor");
  t.nomeBotao = QStringLiteral("botaoInativarFornecedor");
  t.nomeDialogo = QStringLiteral("dialogoInativarFornecedor");
  BlocoParte::recusarComInativacao(window(), d, t, [self] {
    if (self) self->inativar();
  });
}

void FornecedorFormPage::inativar() {
  if (!fornecedor_) return;
  // the supplier as it was opened: unsaved edits are not part of an inactivation
  FornecedorModel f = *fornecedor_;
  f.ativo = false;
  if (!deps_.fornecedores || !deps_.fornecedores->salvarFornecedor(f)) {
    mostrarFalha(QStringLiteral("Fornecedor Não Inativado"));
    return;
  }
  showBlurredPopup(window(),
                   QStringLiteral("O fornecedor \"%1\" foi inativado com sucesso mantendo o histórico de compras e "
                                  "financeiro.")
                       .arg(f.razaoSocial),
                   QStringLiteral("Fornecedor Inativado"), PopupType::success);
  voltar();
}
