#include "screens/compras/fornecedor_form_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "providers/fornecedor_provider.h"
#include "services/clientes/cep_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

QString ffTexto(const std::optional<QString>& t) { return t.value_or(QString()); }

std::optional<QString> ffOuNada(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QWidget* ffLinha(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

QWidget* ffColuna(const QList<QWidget*>& itens) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  for (QWidget* i : itens) v->addWidget(i);
  return w;
}

}  // namespace

FornecedorFormPage::FornecedorFormPage(std::optional<FornecedorModel> fornecedor, ComprasDependencias deps,
                                       QWidget* parent)
    : QWidget(parent), fornecedor_(std::move(fornecedor)), deps_(std::move(deps)) {
  deps_.completar();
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
    e_.estadoSigla = f.estadoSigla.value_or(QStringLiteral("SP"));
    e_.cidadeNome = f.cidadeNome.value_or(QStringLiteral("São Paulo"));
    e_.municipioId = f.municipioId;
    e_.estadoId = f.estadoId;
    e_.ativo = f.ativo;
  }
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  construir();
}

FornecedorFormPage::~FornecedorFormPage() = default;

const FornecedorFormPage::Estado& FornecedorFormPage::estado() {
  coletar();
  return e_;
}

void FornecedorFormPage::coletar() {
  if (!pagina_) return;
  auto ler = [this](const char* k, QString& destino) {
    if (AppTextField* f = campos_.value(QLatin1String(k))) destino = f->text();
  };
  ler("razao", e_.razao);
  ler("fantasia", e_.fantasia);
  ler("doc", e_.doc);
  ler("ie", e_.ie);
  ler("email", e_.email);
  ler("tel", e_.tel);
  ler("contato", e_.contato);
  ler("cep", e_.cep);
  ler("rua", e_.rua);
  ler("num", e_.num);
  ler("comp", e_.comp);
  ler("bairro", e_.bairro);
  if (obs_) e_.obs = obs_->text();
}

void FornecedorFormPage::voltar() {
  if (deps_.onVoltar) deps_.onVoltar();
}

void FornecedorFormPage::construir() {
  if (pagina_) {
    pagina_->hide();
    pagina_->deleteLater();
  }
  campos_.clear();
  const bool novo = !fornecedor_;
  QPointer<FornecedorFormPage> self(this);
  auto campo = [this](const char* chave, AppTextField::Options o) {
    auto* f = new AppTextField(std::move(o));
    f->setObjectName(QStringLiteral("campo_") + QLatin1String(chave));
    campos_.insert(QLatin1String(chave), f);
    return f;
  };
  auto opcoes = [](const QString& valor, const QString& rotulo, const QString& dica) {
    AppTextField::Options o;
    o.initialValue = valor;
    o.label = rotulo;
    o.hint = dica;
    return o;
  };

  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Novo Fornecedor") : QStringLiteral("Editar Fornecedor");
  h.subtitle = QStringLiteral("Cadastros > Fornecedores > ") + (novo ? QStringLiteral("Novo") : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self) self->voltar();
  };
  h.backInTitle = true;

  QList<QWidget*> secoes;

  AppTextField::Options doc = opcoes(e_.doc, QStringLiteral("CNPJ / CPF"), QStringLiteral("00.000.000/0000-00"));
  doc.autofocus = true;
  doc.formatters = {std::make_shared<CpfCnpjInputFormatter>()};
  doc.onChanged = [self](const QString& t) {
    // the 14th character, digit or letter, completes a CNPJ
    const QString c = DocumentNormalizer::documentCharacters(t);
    if (self && c.size() == 14) self->buscarCnpj(c);
  };
  auto* campoDoc = campo("doc", doc);
  if (!buscandoCnpj_) {
    auto* lupa = AppButton::ghost(QStringLiteral("search"), {}, [self] {
      if (self && self->campo("doc"))
        self->buscarCnpj(DocumentNormalizer::documentCharacters(self->campo("doc")->text()));
    });
    lupa->setToolTip(QStringLiteral("Consultar CNPJ na Receita Federal"));
    lupa->setObjectName(QStringLiteral("botaoConsultarCnpj"));
    campoDoc->setSuffixWidget(lupa);
  } else {
    campoDoc->setNote(QStringLiteral("Consultando CNPJ..."));
  }
  AppTextField::Options razao =
      opcoes(e_.razao, QStringLiteral("Razão Social / Nome"), QStringLiteral("Ex: Distribuidora de Bebidas Paulista LTDA"));
  razao.isRequired = true;
  AppTextField::Options tel = opcoes(e_.tel, QStringLiteral("Celular / WhatsApp"), QStringLiteral("(00) 00000-0000"));
  tel.formatters = {std::make_shared<PhoneInputFormatter>()};
  tel.prefixIcon = QStringLiteral("phone");
  AppTextField::Options email =
      opcoes(e_.email, QStringLiteral("E-mail Comercial"), QStringLiteral("compras@distribuidora.com.br"));
  email.prefixIcon = QStringLiteral("mail");

  secoes << new AppFormSection(
      QStringLiteral("DADOS PRINCIPAIS"),
      ffColuna({ffLinha({{campoDoc, 3},
                     {campo("ie", opcoes(e_.ie, QStringLiteral("Inscrição Estadual / RG"),
                                         QStringLiteral("Isento ou número"))),
                      2}}),
              campo("razao", razao),
              campo("fantasia", opcoes(e_.fantasia, QStringLiteral("Nome Fantasia"), QStringLiteral("Ex: Paulista Bebidas"))),
              ffLinha({{campo("contato", opcoes(e_.contato, QStringLiteral("Nome do Contato / Vendedor"),
                                              QStringLiteral("Ex: Marcos Vendedor"))),
                      1},
                     {campo("tel", tel), 1}}),
              campo("email", email)}),
      QStringLiteral("Razão social, nome fantasia e documentos cadastrais"));

  AppTextField::Options cep = opcoes(e_.cep, QStringLiteral("CEP"), QStringLiteral("00000-000"));
  cep.formatters = {std::make_shared<CepInputFormatter>()};
  cep.onChanged = [self](const QString& t) {
    const QString d = DocumentNormalizer::normalizeDigits(t);
    if (self && d.size() == 8) self->buscarCep(d);
  };
  auto* campoCep = campo("cep", cep);
  if (!buscandoCep_) {
    auto* lupa = AppButton::ghost(QStringLiteral("search"), {}, [self] {
      if (self && self->campo("cep")) self->buscarCep(DocumentNormalizer::normalizeDigits(self->campo("cep")->text()));
    });
    lupa->setToolTip(QStringLiteral("Buscar endereço pelo CEP"));
    lupa->setObjectName(QStringLiteral("botaoBuscarCep"));
    campoCep->setSuffixWidget(lupa);
  } else {
    campoCep->setNote(QStringLiteral("Buscando endereço..."));
  }

  CidadeEstadoRow::Options row;
  row.uf = e_.estadoSigla;
  row.cidade = e_.cidadeNome;
  row.busca = deps_.buscaCidades;
  row.onChanged = [self](const std::optional<QString>& uf, const std::optional<QString>& cidade) {
    if (!self) return;
    self->e_.estadoSigla = uf.value_or(QString());
    self->e_.cidadeNome = cidade.value_or(QString());
    if (!cidade) self->e_.municipioId.reset();
  };
  row.onCidadeEscolhida = [self](const CidadeModel& c) {
    if (self) self->e_.municipioId = c.id;
  };
  cidadeEstado_ = new CidadeEstadoRow(row);

  secoes << new AppFormSection(
      QStringLiteral("ENDEREÇO DO FORNECEDOR"),
      ffColuna({ffLinha({{campoCep, 1}, {new QWidget, 2}}), cidadeEstado_,
              ffLinha({{campo("rua", opcoes(e_.rua, QStringLiteral("Logradouro / Rua"), QStringLiteral("Ex: Av. Industrial"))), 4},
                     {campo("num", opcoes(e_.num, QStringLiteral("Número"), QStringLiteral("100"))), 1}}),
              ffLinha({{campo("bairro", opcoes(e_.bairro, QStringLiteral("Bairro"), QStringLiteral("Ex: Distrito Industrial"))), 1},
                     {campo("comp", opcoes(e_.comp, QStringLiteral("Complemento"), QStringLiteral("Galpão, Sala, etc."))), 1}})}),
      QStringLiteral("Localização da distribuidora ou centro de distribuição"));

  auto chave = std::make_shared<QPointer<AppSwitch>>();
  auto* ativo = new AppSwitch(
      e_.ativo,
      [self, chave](bool v) {
        if (!self) return;
        self->e_.ativo = v;
        if (*chave) (*chave)->setValue(v);
      },
      QStringLiteral("Fornecedor ativo no sistema"), QStringLiteral("Ativo para Pedidos de Compra e Entrada de Notas"),
      QStringLiteral("Inativo / Bloqueado para compras"));
  *chave = ativo;
  ativo->setObjectName(QStringLiteral("switchFornecedorAtivo"));
  secoes << new AppFormSection(QStringLiteral("STATUS DO FORNECEDOR"), ativo);

  AppTextArea::Options obs;
  obs.initialValue = e_.obs;
  obs.label = QStringLiteral("Observações Internas");
  obs.hint = QStringLiteral("Anotações gerais sobre o fornecedor...");
  obs.minLines = 3;
  obs.maxLines = 3;
  obs_ = new AppTextArea(obs);
  secoes << new AppFormSection(QStringLiteral("OBSERVAÇÕES"), obs_,
                               QStringLiteral("Condições de pagamento, prazos de entrega e detalhes comerciais"));

  AppFormFooter::Options f;
  f.onCancel = [self] {
    if (self) self->voltar();
  };
  f.saveLabel = novo ? QStringLiteral("Cadastrar Fornecedor") : QStringLiteral("Salvar Alterações");
  f.onSave = [self] {
    if (self) self->salvar();
  };
  if (!novo) {
    f.onDelete = [self] {
      if (self) self->excluir();
    };
    f.deleteLabel = QStringLiteral("Excluir Fornecedor");
  }
  f.isSaving = salvando_;
  rodape_ = new AppFormFooter(f);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  p.onSave = f.onSave;
  auto* pagina = new AppFormPage(p, this);
  pagina_ = pagina;
  raiz_->addWidget(pagina);
}

FornecedorModel FornecedorFormPage::montarFornecedor() {
  coletar();
  FornecedorModel f = fornecedor_ ? *fornecedor_ : FornecedorModel();
  f.razaoSocial = e_.razao.trimmed();
  f.nomeFantasia = ffOuNada(e_.fantasia);
  f.cnpjCpf = ffOuNada(e_.doc);
  f.ieRg = ffOuNada(e_.ie);
  f.email = ffOuNada(e_.email);
  f.celular = ffOuNada(e_.tel);
  f.contatoNome = ffOuNada(e_.contato);
  f.cep = ffOuNada(e_.cep);
  f.logradouro = ffOuNada(e_.rua);
  f.numero = ffOuNada(e_.num);
  f.complemento = ffOuNada(e_.comp);
  f.bairro = ffOuNada(e_.bairro);
  f.observacoes = ffOuNada(e_.obs);
  f.estadoSigla = ffOuNada(e_.estadoSigla);
  f.cidadeNome = ffOuNada(e_.cidadeNome);
  f.municipioId = e_.municipioId;
  f.estadoId = e_.estadoId;
  f.ativo = e_.ativo;
  f.atualizadoEm = QDateTime::currentDateTime();
  return f;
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
  salvando_ = true;
  if (rodape_) rodape_->setSaving(true);
  const bool ok = deps_.fornecedores && deps_.fornecedores->salvarFornecedor(f);
  salvando_ = false;
  if (rodape_) rodape_->setSaving(false);
  if (!ok) return;
  showBlurredPopup(window(), QStringLiteral("Os dados do fornecedor foram salvos com sucesso!"),
                   novo ? QStringLiteral("Fornecedor Cadastrado") : QStringLiteral("Fornecedor Atualizado"),
                   PopupType::success);
  voltar();
}

void FornecedorFormPage::buscarCep(const QString& digitos) {
  if (digitos.size() != 8 || DocumentNormalizer::normalizeDigits(digitos) != digitos) return;
  coletar();
  buscandoCep_ = true;
  if (AppTextField* f = campo("cep")) f->setNote(QStringLiteral("Buscando endereço..."));
  const QString base = deps_.cepBaseUrl ? deps_.cepBaseUrl() : QString();
  const int tempo = deps_.cepTimeout ? deps_.cepTimeout() : CepService::kTimeoutPadrao;
  QPointer<FornecedorFormPage> self(this);
  runInBackground<std::optional<CepEndereco>>(
      this, [base, digitos, tempo] { return CepService::consultar(base, digitos, tempo); },
      [self](std::optional<CepEndereco> r, std::exception_ptr) {
        if (!self) return;
        self->buscandoCep_ = false;
        self->coletar();
        if (r) {
          self->e_.rua = r->logradouro;
          self->e_.bairro = r->bairro;
          if (r->uf) self->e_.estadoSigla = *r->uf;
          if (r->localidade) self->e_.cidadeNome = *r->localidade;
          self->construir();
        } else if (AppTextField* f = self->campo("cep")) {
          f->setNote({});
        }
      });
}

void FornecedorFormPage::buscarCnpj(const QString& cnpj) {
  const QString c = DocumentNormalizer::documentCharacters(cnpj);
  if (c.size() != 14 || buscandoCnpj_) return;
  coletar();
  buscandoCnpj_ = true;
  if (AppTextField* f = campo("doc")) f->setNote(QStringLiteral("Consultando CNPJ..."));
  auto consultar = deps_.consultarCnpj;
  QPointer<FornecedorFormPage> self(this);
  runInBackground<ReceitaWsEmpresa>(
      this, [consultar, c] { return consultar(c); },
      [self](ReceitaWsEmpresa r, std::exception_ptr erro) {
        if (!self) return;
        self->buscandoCnpj_ = false;
        self->coletar();
        if (erro) {
          // fill by hand: what was typed stays and the save is not blocked
          if (AppTextField* f = self->campo("doc")) f->setNote({});
          showBlurredPopup(self,
                           QStringLiteral("Não foi possível buscar automaticamente os dados do CNPJ: ") +
                               describeException(erro),
                           QStringLiteral("Aviso ReceitaWS"), PopupType::warning);
          return;
        }
        auto se = [](QString& destino, const QString& valor) {
          if (!valor.trimmed().isEmpty()) destino = valor.trimmed();
        };
        Estado& e = self->e_;
        e.razao = r.razaoSocial.trimmed();
        e.fantasia = r.nomeFantasia.trimmed();
        e.doc = MaskUtils::formatarCpfCnpj(r.cnpj);
        se(e.tel, MaskUtils::formatarTelefone(DocumentNormalizer::normalizeDigits(r.telefone)));
        se(e.email, r.email);
        se(e.cep, r.cep);
        se(e.rua, r.logradouro);
        se(e.num, r.numero);
        se(e.comp, r.complemento);
        se(e.bairro, r.bairro);
        se(e.estadoSigla, r.uf);
        se(e.cidadeNome, r.cidade);
        self->construir();
        showBlurredPopup(self, QStringLiteral("Os dados do fornecedor foram preenchidos via ReceitaWS!"),
                         QStringLiteral("Dados Carregados"), PopupType::success);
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
          if (self->deps_.fornecedores) self->deps_.fornecedores->excluirFornecedor(f.id);
          if (self) self->voltar();
        });
    return;
  }
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* topo = new QHBoxLayout;
  auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("warning_amber")));
  icone->setFont(MaterialIcons::font(32));
  icone->setStyleSheet(QStringLiteral("color:#D97706;"));
  topo->addWidget(icone, 0, Qt::AlignTop);
  auto* textos = new QVBoxLayout;
  auto* principal = new QLabel(QStringLiteral("Fornecedor possui movimentações. Utilize Inativar."));
  principal->setStyleSheet(QStringLiteral("font-weight:700; color:#0F172A;"));
  auto* motivo = new QLabel(d.reason.value_or(d.message));
  motivo->setObjectName(QStringLiteral("motivoRecusa"));
  motivo->setWordWrap(true);
  motivo->setStyleSheet(QStringLiteral("color:#475569;"));
  textos->addWidget(principal);
  textos->addWidget(motivo);
  topo->addLayout(textos, 1);
  v->addLayout(topo);
  if (!d.dependencies.isEmpty()) {
    auto* lista = new QFrame;
    lista->setObjectName(QStringLiteral("listaMotivos"));
    lista->setStyleSheet(
        QStringLiteral("#listaMotivos{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
    auto* lv = new QVBoxLayout(lista);
    for (const QString& r : d.dependencies) {
      auto* l = new QLabel(MaterialIcons::glyph(QStringLiteral("link")) + QStringLiteral("  ") + r);
      QFont fonte = l->font();
      fonte.setFamilies({fonte.family(), MaterialIcons::family()});
      l->setFont(fonte);
      l->setStyleSheet(QStringLiteral("color:#334155;"));
      lv->addWidget(l);
    }
    v->addWidget(lista);
  }
  auto* voltarBtn = AppButton::secondary(QStringLiteral("Voltar"), [] {});
  auto* inativarBtn = AppButton::primary(QStringLiteral("Inativar Fornecedor"), [] {});
  inativarBtn->setObjectName(QStringLiteral("botaoInativarFornecedor"));
  inativarBtn->setBackgroundColor(QColor(0xD9, 0x77, 0x06));
  AppDialog::Options o;
  o.actions = {voltarBtn, inativarBtn};
  o.maxWidth = 520;
  auto* dlg = new AppDialog(window(), QStringLiteral("Fornecedor possui movimentações"), conteudo, o);
  dlg->setObjectName(QStringLiteral("dialogoInativarFornecedor"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> ref(dlg);
  voltarBtn->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  inativarBtn->setOnPressed([ref, self] {
    if (ref) ref->accept();
    if (self) self->inativar();
  });
  dlg->openOver();
}

void FornecedorFormPage::inativar() {
  if (!fornecedor_) return;
  // the supplier as it was opened: unsaved edits are not part of an inactivation
  FornecedorModel f = *fornecedor_;
  f.ativo = false;
  if (!deps_.fornecedores || !deps_.fornecedores->salvarFornecedor(f)) return;
  showBlurredPopup(window(),
                   QStringLiteral("O fornecedor \"%1\" foi inativado com sucesso mantendo o histórico de compras e "
                                  "financeiro.")
                       .arg(f.razaoSocial),
                   QStringLiteral("Fornecedor Inativado"), PopupType::success);
  voltar();
}
