#include "screens/clientes/cliente_form_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/cliente_provider.h"
#include "services/clientes/cep_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

QString textoDoCampo(const std::optional<QString>& t) { return t.value_or(QString()); }

std::optional<QString> ouNada(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QWidget* linhaCampos(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

QWidget* colunaCampos(const QList<QWidget*>& itens) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  for (QWidget* i : itens) v->addWidget(i);
  return w;
}

}  // namespace

ClienteFormPage::ClienteFormPage(std::optional<ClienteModel> cliente, ClientesDependencias deps, QWidget* parent)
    : QWidget(parent), cliente_(std::move(cliente)), deps_(std::move(deps)) {
  deps_.completar();
  const auto [ufLoja, cidadeLoja] = deps_.localPadrao ? deps_.localPadrao() : std::pair<QString, QString>{};
  e_.estadoSigla = ufLoja;
  e_.cidadeNome = cidadeLoja;
  if (cliente_) {
    const ClienteModel& c = *cliente_;
    e_.nome = c.nome;
    e_.doc = MaskUtils::formatarCpfCnpj(textoDoCampo(c.cpfCnpj));
    e_.rgIe = textoDoCampo(c.rgIe);
    e_.email = textoDoCampo(c.email);
    e_.tel = MaskUtils::formatarTelefone(c.contato());
    e_.cep = MaskUtils::formatarCep(textoDoCampo(c.cep));
    e_.rua = textoDoCampo(c.logradouro);
    e_.num = textoDoCampo(c.numero);
    e_.comp = textoDoCampo(c.complemento);
    e_.bairro = textoDoCampo(c.bairro);
    e_.obs = textoDoCampo(c.observacoes);
    e_.ibge = textoDoCampo(c.codigoMunicipioIbge);
    e_.im = textoDoCampo(c.inscricaoMunicipal);
    e_.limite = CurrencyFormatter::formatCentavos(c.limiteCreditoCentavos, false);
    e_.tipoPessoa = c.tipoPessoa;
    e_.indicadorIe = c.indicadorIe;
    e_.estadoSigla = c.estadoSigla.value_or(ufLoja);
    e_.cidadeNome = c.cidadeNome.value_or(cidadeLoja);
    e_.municipioId = c.municipioId;
    e_.estadoId = c.estadoId;
    e_.ativo = c.ativo;
  }
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  construir();
}

ClienteFormPage::~ClienteFormPage() = default;

AppTextField* ClienteFormPage::campo(const QString& nome) const { return campos_.value(nome); }

const ClienteFormPage::Estado& ClienteFormPage::estado() {
  coletar();
  return e_;
}

void ClienteFormPage::coletar() {
  if (!pagina_) return;
  auto ler = [this](const char* k, QString& destino) {
    if (AppTextField* f = campos_.value(QLatin1String(k))) destino = f->text();
  };
  ler("nome", e_.nome);
  ler("doc", e_.doc);
  ler("rgIe", e_.rgIe);
  ler("email", e_.email);
  ler("tel", e_.tel);
  ler("cep", e_.cep);
  ler("rua", e_.rua);
  ler("num", e_.num);
  ler("comp", e_.comp);
  ler("bairro", e_.bairro);
  ler("ibge", e_.ibge);
  ler("im", e_.im);
  if (limite_) e_.limite = limite_->text();
  if (obs_) e_.obs = obs_->text();
}

void ClienteFormPage::voltar() {
  if (deps_.onVoltar) deps_.onVoltar();
}

// Builds from the state; callers collect what was typed first.
void ClienteFormPage::construir() {
  if (pagina_) {
    pagina_->hide();
    pagina_->deleteLater();
  }
  campos_.clear();
  const bool novo = !cliente_;
  const bool padrao = ePadrao();
  const bool pj = e_.tipoPessoa == QLatin1String("PJ");
  QPointer<ClienteFormPage> self(this);

  auto texto = [this](const char* chave, AppTextField::Options o) {
    auto* f = new AppTextField(std::move(o));
    campos_.insert(QLatin1String(chave), f);
    return f;
  };

  AppPageHeader::Options h;
  h.title = novo     ? QStringLiteral("Novo Cliente")
            : padrao ? QStringLiteral("Cliente Padrão do Sistema")
                     : QStringLiteral("Editar Cliente");
  h.subtitle = QStringLiteral("Cadastros > Clientes > ") + (novo     ? QStringLiteral("Novo")
                                                            : padrao ? QStringLiteral("Padrão")
                                                                     : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self) self->voltar();
  };
  h.backInTitle = true;

  QList<QWidget*> secoes;
  if (padrao) {
    auto* aviso = new QFrame;
    aviso->setObjectName(QStringLiteral("avisoClientePadrao"));
    aviso->setStyleSheet(
        QStringLiteral("#avisoClientePadrao{background:#FFFBEB; border:1px solid #FDE68A; border-radius:10px;}"));
    auto* ah = new QHBoxLayout(aviso);
    ah->setContentsMargins(14, 12, 14, 12);
    auto* cadeado = new QLabel(MaterialIcons::glyph(QStringLiteral("lock")));
    cadeado->setFont(MaterialIcons::font(20));
    cadeado->setStyleSheet(QStringLiteral("color:#B45309;"));
    ah->addWidget(cadeado, 0, Qt::AlignTop);
    auto* t =
        new QLabel(QStringLiteral("Este é o Cliente Padrão do sistema. Ele é utilizado internamente em todas as "
                                  "vendas sem cliente identificado e não pode ser editado ou excluído."));
    t->setObjectName(QStringLiteral("avisoClientePadraoTexto"));
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("color:#92400E;"));
    ah->addWidget(t, 1);
    secoes << aviso;
  }

  // DADOS PRINCIPAIS
  AppDropdown::Options tp;
  tp.label = QStringLiteral("Tipo de Pessoa");
  tp.value = e_.tipoPessoa;
  tp.items = {{QStringLiteral("PF"), QStringLiteral("Física (CPF)"), {}},
              {QStringLiteral("PJ"), QStringLiteral("Jurídica (CNPJ)"), {}}};
  tp.onChanged = [self](const QVariant& v) {
    if (!self) return;
    const QString tipo = v.toString();
    // rebuilt after the drop-down has finished reporting
    QMetaObject::invokeMethod(
        self,
        [self, tipo] {
          if (self) self->setTipoPessoa(tipo);
        },
        Qt::QueuedConnection);
  };
  tipoPessoa_ = new AppDropdown(tp);

  AppTextField::Options doc;
  doc.initialValue = e_.doc;
  doc.label = pj ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
  doc.hint = pj ? QStringLiteral("00.000.000/0000-00") : QStringLiteral("000.000.000-00");
  doc.autofocus = true;
  doc.formatters = {std::make_shared<CpfCnpjInputFormatter>()};
  if (pj) {
    doc.suffixIcon = buscandoCnpj_ ? QStringLiteral("hourglass_empty") : QStringLiteral("search");
    doc.tooltip = QStringLiteral("Consultar CNPJ na Receita Federal");
    doc.onChanged = [self](const QString& t) {
      const QString d = DocumentNormalizer::normalizeDigits(t);
      if (self && d.size() == 14) self->buscarCnpj(d);
    };
  }
  auto* campoDoc = texto("doc", doc);
  if (pj && !buscandoCnpj_) {
    auto* lupa = AppButton::ghost(QStringLiteral("search"), {}, [self] {
      if (self && self->campo("doc")) self->buscarCnpj(DocumentNormalizer::normalizeDigits(self->campo("doc")->text()));
    });
    lupa->setToolTip(QStringLiteral("Consultar CNPJ na Receita Federal"));
    lupa->setObjectName(QStringLiteral("botaoConsultarCnpj"));
    campoDoc->setSuffixWidget(lupa);
  }

  AppTextField::Options rg;
  rg.initialValue = e_.rgIe;
  rg.label = pj ? QStringLiteral("Inscrição Estadual") : QStringLiteral("RG");
  rg.hint = QStringLiteral("Opcional");

  AppDropdown::Options ind;
  ind.label = QStringLiteral("Indicador IE (SEFAZ)");
  ind.value = e_.indicadorIe;
  ind.items = {{QStringLiteral("9"), QStringLiteral("9 — Não Contribuinte"), {}},
               {QStringLiteral("1"), QStringLiteral("1 — Contribuinte ICMS"), {}},
               {QStringLiteral("2"), QStringLiteral("2 — Contribuinte Isento"), {}}};
  ind.onChanged = [self](const QVariant& v) {
    if (self) self->e_.indicadorIe = v.toString();
  };

  AppTextField::Options nome;
  nome.initialValue = e_.nome;
  nome.label = pj ? QStringLiteral("Razão Social / Nome Fantasia") : QStringLiteral("Nome Completo");
  nome.isRequired = true;
  nome.hint = QStringLiteral("Nome completo ou Razão Social");

  AppTextField::Options tel;
  tel.initialValue = e_.tel;
  tel.label = QStringLiteral("Telefone / Celular");
  tel.hint = QStringLiteral("(00) 00000-0000");
  tel.formatters = {std::make_shared<PhoneInputFormatter>()};
  tel.prefixIcon = QStringLiteral("phone");

  AppTextField::Options email;
  email.initialValue = e_.email;
  email.label = QStringLiteral("E-mail");
  email.hint = QStringLiteral("cliente@email.com.br");
  email.prefixIcon = QStringLiteral("mail");

  secoes << new AppFormSection(
      QStringLiteral("DADOS PRINCIPAIS"),
      colunaCampos({linhaCampos({{tipoPessoa_, 2}, {campoDoc, 3}}),
                    linhaCampos({{texto("rgIe", rg), 3}, {new AppDropdown(ind), 2}}), texto("nome", nome),
                    linhaCampos({{texto("tel", tel), 1}, {texto("email", email), 1}})}),
      QStringLiteral("Informações cadastrais e documentos oficiais"));

  // ENDEREÇO
  AppTextField::Options cep;
  cep.initialValue = e_.cep;
  cep.label = QStringLiteral("CEP");
  cep.hint = QStringLiteral("00000-000");
  cep.formatters = {std::make_shared<CepInputFormatter>()};
  cep.onChanged = [self](const QString& t) {
    const QString d = DocumentNormalizer::normalizeDigits(t);
    if (self && d.size() == 8) self->buscarCep(d);
  };
  auto* campoCep = texto("cep", cep);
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
    if (!cidade) {
      self->e_.municipioId.reset();
      self->e_.ibge.clear();
      if (AppTextField* f = self->campo("ibge")) f->setText({});
    }
  };
  row.onCidadeEscolhida = [self](const CidadeModel& c) {
    if (!self) return;
    self->e_.municipioId = c.id;
    if (c.codigoIbge) {
      self->e_.ibge = QString::number(*c.codigoIbge);
      if (AppTextField* f = self->campo("ibge")) f->setText(self->e_.ibge);
    }
  };
  cidadeEstado_ = new CidadeEstadoRow(row);

  AppTextField::Options rua;
  rua.initialValue = e_.rua;
  rua.label = QStringLiteral("Logradouro / Rua");
  rua.hint = QStringLiteral("Ex: Av. Paulista");
  AppTextField::Options num;
  num.initialValue = e_.num;
  num.label = QStringLiteral("Número");
  num.hint = QStringLiteral("S/N");
  AppTextField::Options bairro;
  bairro.initialValue = e_.bairro;
  bairro.label = QStringLiteral("Bairro");
  bairro.hint = QStringLiteral("Bairro");
  AppTextField::Options comp;
  comp.initialValue = e_.comp;
  comp.label = QStringLiteral("Complemento");
  comp.hint = QStringLiteral("Apto, Bloco, etc.");
  AppTextField::Options ibge;
  ibge.initialValue = e_.ibge;
  ibge.label = QStringLiteral("Código IBGE do Município");
  ibge.hint = QStringLiteral("7 dígitos (ex: 3550308)");
  ibge.formatters = {std::make_shared<IntegerInputFormatter>()};
  ibge.maxLength = 7;
  AppTextField::Options im;
  im.initialValue = e_.im;
  im.label = QStringLiteral("Inscrição Municipal (IM)");
  im.hint = QStringLiteral("Opcional");

  secoes << new AppFormSection(QStringLiteral("ENDEREÇO"),
                               colunaCampos({linhaCampos({{campoCep, 1}, {new QWidget, 2}}), cidadeEstado_,
                                             linhaCampos({{texto("rua", rua), 4}, {texto("num", num), 1}}),
                                             linhaCampos({{texto("bairro", bairro), 1}, {texto("comp", comp), 1}}),
                                             linhaCampos({{texto("ibge", ibge), 1}, {texto("im", im), 1}})}),
                               QStringLiteral("Localização para entregas e cobranças"));

  // FINANCEIRO & CRÉDITO
  AppTextField::Options lim;
  lim.initialValue = e_.limite;
  lim.label = QStringLiteral("Limite de Crédito / Fiado (R$)");
  lim.hint = QStringLiteral("0,00");
  limite_ = new AppCurrencyField(lim);
  auto* nota = new QLabel(
      QStringLiteral("O limite de crédito define o valor máximo permitido para compras a prazo neste cliente."));
  nota->setWordWrap(true);
  nota->setStyleSheet(QStringLiteral("color:#64748B; font-size:13px;"));
  secoes << new AppFormSection(QStringLiteral("FINANCEIRO & CRÉDITO"), linhaCampos({{limite_, 1}, {nota, 1}}),
                               QStringLiteral("Limite concedido para vendas a prazo e fiado"));

  // STATUS
  auto chave = std::make_shared<QPointer<AppSwitch>>();
  auto* ativo = new AppSwitch(
      e_.ativo,
      [self, chave](bool v) {
        if (!self) return;
        self->e_.ativo = v;
        if (*chave) (*chave)->setValue(v);
      },
      QStringLiteral("Cliente ativo no sistema"), QStringLiteral("Habilitado para vendas e compras no PDV"),
      QStringLiteral("Bloqueado para novas compras"));
  *chave = ativo;
  ativo->setObjectName(QStringLiteral("switchClienteAtivo"));
  secoes << new AppFormSection(QStringLiteral("STATUS DO CLIENTE"), ativo);

  AppTextArea::Options obs;
  obs.initialValue = e_.obs;
  obs.label = QStringLiteral("Observações Internas");
  obs.hint = QStringLiteral("Anotações gerais sobre o cliente...");
  obs.minLines = 3;
  obs.maxLines = 3;
  obs_ = new AppTextArea(obs);
  secoes << new AppFormSection(QStringLiteral("OBSERVAÇÕES"), obs_,
                               QStringLiteral("Anotações internas, restrições e preferências"));

  AppFormFooter::Options f;
  f.onCancel = [self] {
    if (self) self->voltar();
  };
  if (!padrao) {
    f.saveLabel = novo ? QStringLiteral("Cadastrar Cliente") : QStringLiteral("Salvar Alterações");
    f.onSave = [self] {
      if (self) self->salvar();
    };
    if (!novo) {
      f.onDelete = [self] {
        if (self) self->excluir();
      };
      f.deleteLabel = QStringLiteral("Excluir Cliente");
    }
  }
  f.isSaving = salvando_;
  rodape_ = new AppFormFooter(f);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  if (!padrao) p.onSave = f.onSave;
  auto* pagina = new AppFormPage(p, this);
  pagina_ = pagina;
  raiz_->addWidget(pagina);
}

void ClienteFormPage::setTipoPessoa(const QString& tipo) {
  if (tipo == e_.tipoPessoa) return;
  coletar();
  e_.tipoPessoa = tipo;
  construir();
}

ClienteModel ClienteFormPage::montarCliente() {
  coletar();
  ClienteModel c = cliente_ ? *cliente_ : ClienteModel(QString());
  c.nome = e_.nome.trimmed();
  c.cpfCnpj = ouNada(e_.doc);
  c.rgIe = ouNada(e_.rgIe);
  c.email = ouNada(e_.email);
  c.cep = ouNada(e_.cep);
  c.logradouro = ouNada(e_.rua);
  c.numero = ouNada(e_.num);
  c.complemento = ouNada(e_.comp);
  c.bairro = ouNada(e_.bairro);
  c.observacoes = ouNada(e_.obs);
  c.codigoMunicipioIbge = ouNada(e_.ibge);
  c.inscricaoMunicipal = ouNada(e_.im);
  c.telefone = ouNada(e_.tel);
  c.celular = ouNada(e_.tel);
  c.tipoPessoa = e_.tipoPessoa;
  c.indicadorIe = e_.indicadorIe;
  c.cidadeNome = e_.cidadeNome.isEmpty() ? std::nullopt : std::optional<QString>(e_.cidadeNome);
  c.estadoSigla = e_.estadoSigla.isEmpty() ? std::nullopt : std::optional<QString>(e_.estadoSigla);
  c.municipioId = e_.municipioId;
  c.estadoId = e_.estadoId;
  c.ativo = e_.ativo;
  c.limiteCreditoCentavos = CurrencyFormatter::parseToCentavos(e_.limite);
  return c;
}

void ClienteFormPage::salvar() {
  if (ePadrao() || salvando_) return;
  coletar();
  if (e_.nome.trimmed().isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Informe o Nome ou Razão Social do cliente."),
                     QStringLiteral("Campo Obrigatório"), PopupType::warning);
    return;
  }
  const QString erroDoc = MaskUtils::erroCpfCnpj(
      e_.doc, e_.tipoPessoa == QLatin1String("PJ") ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
  if (AppTextField* f = campo(QStringLiteral("doc"))) f->setErrorText(erroDoc);
  if (!erroDoc.isEmpty()) {
    showBlurredPopup(this, erroDoc, QStringLiteral("Documento Inválido"), PopupType::warning);
    return;
  }
  const ClienteModel c = montarCliente();
  const bool novo = !cliente_;
  salvando_ = true;
  if (rodape_) rodape_->setSaving(true);
  const bool ok = deps_.clientes && deps_.clientes->salvarCliente(c);
  salvando_ = false;
  if (rodape_) rodape_->setSaving(false);
  const QString aspas = QLatin1Char('"') + c.nome + QLatin1Char('"');
  if (ok) {
    showBlurredPopup(window(), QStringLiteral("Os dados de %1 foram salvos com sucesso!").arg(aspas),
                     novo ? QStringLiteral("Cliente Cadastrado") : QStringLiteral("Cliente Atualizado"),
                     PopupType::success);
    voltar();
    return;
  }
  // the reason the save was refused, as the repository gave it
  const QString motivo = deps_.clientes ? deps_.clientes->ultimoErro() : QString();
  showBlurredPopup(
      this,
      QStringLiteral("Não foi possível salvar os dados de %1.").arg(aspas) +
          (motivo.isEmpty() ? QStringLiteral(" Verifique os campos e tente novamente.") : QLatin1Char(' ') + motivo),
      QStringLiteral("Erro ao Salvar"), PopupType::error);
}

void ClienteFormPage::buscarCep(const QString& digitos) {
  if (digitos.size() != 8 || DocumentNormalizer::normalizeDigits(digitos) != digitos) return;
  coletar();
  buscandoCep_ = true;
  if (AppTextField* f = campo("cep")) f->setNote(QStringLiteral("Buscando endereço..."));
  const QString base = deps_.cepBaseUrl ? deps_.cepBaseUrl() : QString();
  QPointer<ClienteFormPage> self(this);
  runInBackground<std::optional<CepEndereco>>(
      this, [base, digitos] { return CepService::consultar(base, digitos); },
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

void ClienteFormPage::buscarCnpj(const QString& digitos) {
  if (digitos.size() != 14) return;
  coletar();
  buscandoCnpj_ = true;
  if (AppTextField* f = campo("doc")) f->setNote(QStringLiteral("Consultando CNPJ..."));
  auto consultar = deps_.consultarCnpj;
  QPointer<ClienteFormPage> self(this);
  runInBackground<ReceitaWsEmpresa>(
      this, [consultar, digitos] { return consultar(digitos); },
      [self](ReceitaWsEmpresa r, std::exception_ptr erro) {
        if (!self) return;
        self->buscandoCnpj_ = false;
        self->coletar();
        if (erro) {
          if (AppTextField* f = self->campo("doc")) f->setNote({});
          showBlurredPopup(self,
                           QStringLiteral("Não foi possível consultar os dados do CNPJ: ") + describeException(erro),
                           QStringLiteral("Aviso ReceitaWS"), PopupType::warning);
          return;
        }
        auto se = [](QString& destino, const QString& valor) {
          if (!valor.trimmed().isEmpty()) destino = valor.trimmed();
        };
        ClienteFormPage::Estado& e = self->e_;
        e.tipoPessoa = QStringLiteral("PJ");
        e.nome = !r.nomeFantasia.trimmed().isEmpty() ? r.nomeFantasia.trimmed() : r.razaoSocial.trimmed();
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
        showBlurredPopup(self, QStringLiteral("Os dados da empresa foram preenchidos via ReceitaWS!"),
                         QStringLiteral("Dados Carregados"), PopupType::success);
      });
}

void ClienteFormPage::excluir() {
  if (!cliente_) return;
  if (!deps_.verificar(this, QStringLiteral("excluir"), QStringLiteral("excluir clientes"))) return;
  if (cliente_->isPadrao) {
    AppToast::warning(this, QStringLiteral("O Cliente Padrão é utilizado internamente pelo sistema e não pode ser "
                                           "excluído."));
    return;
  }
  const ClienteModel c = *cliente_;
  const OperationPolicyDecision d = deps_.politicaExclusao(c.id);
  QPointer<ClienteFormPage> self(this);
  if (d.canDelete) {
    ConfirmDeleteDialog::open(window(), QStringLiteral("Excluir \"%1\"?").arg(c.nome),
                              QStringLiteral("Tem certeza que deseja excluir permanentemente este cliente do sistema?"),
                              [self, c] {
                                if (!self) return;
                                if (self->deps_.clientes) self->deps_.clientes->excluirCliente(c.id);
                                if (self) self->voltar();
                              });
    return;
  }
  // refused: the reasons, and inactivation offered instead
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
  auto* principal = new QLabel(QStringLiteral("Cliente possui movimentações. Utilize Inativar."));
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
      QFont f = l->font();
      f.setFamilies({f.family(), MaterialIcons::family()});
      l->setFont(f);
      l->setStyleSheet(QStringLiteral("color:#334155;"));
      lv->addWidget(l);
    }
    v->addWidget(lista);
  }
  auto* voltarBtn = AppButton::secondary(QStringLiteral("Voltar"), [] {});
  auto* inativarBtn = AppButton::primary(QStringLiteral("Inativar Cliente"), [] {});
  inativarBtn->setBackgroundColor(QColor(0xD9, 0x77, 0x06));
  AppDialog::Options o;
  o.actions = {voltarBtn, inativarBtn};
  o.maxWidth = 520;
  auto* dlg = new AppDialog(window(), QStringLiteral("Cliente possui movimentações"), conteudo, o);
  dlg->setObjectName(QStringLiteral("dialogoInativarCliente"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> ref(dlg);
  voltarBtn->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  inativarBtn->setOnPressed([ref, self, c] {
    if (ref) ref->accept();
    if (self) self->inativar(c.nome);
  });
  dlg->openOver();
}

void ClienteFormPage::inativar(const QString& nome) {
  if (!cliente_) return;
  const bool ok = deps_.clientes && deps_.clientes->salvarCliente(cliente_->copyWith(false));
  const QString aspas = QLatin1Char('"') + nome + QLatin1Char('"');
  if (ok) {
    showBlurredPopup(window(),
                     QStringLiteral("O cliente %1 foi inativado com sucesso mantendo o histórico de vendas e "
                                    "financeiro.")
                         .arg(aspas),
                     QStringLiteral("Cliente Inativado"), PopupType::success);
    voltar();
    return;
  }
  // the reason the save was refused, as the repository gave it
  const QString motivo = deps_.clientes ? deps_.clientes->ultimoErro() : QString();
  showBlurredPopup(
      this,
      QStringLiteral("Não foi possível salvar os dados de %1.").arg(aspas) +
          (motivo.isEmpty() ? QStringLiteral(" Verifique os campos e tente novamente.") : QLatin1Char(' ') + motivo),
      QStringLiteral("Erro ao Salvar"), PopupType::error);
}
