#include "screens/transporte/seguros_screen.h"

#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/input_formatters.h"
#include "core/widgets/app_toast.h"
#include "repositories/seguradora_repository.h"
#include "screens/transporte/cadastro_transporte_kit.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace ct = CadastroTransporte;

SeguradoraFormPage::SeguradoraFormPage(std::optional<SeguradoraModel> s, SegurosDependencias deps,
                                       std::function<void()> sair, std::function<void()> fechar, QWidget* parent)
    : QWidget(parent), original_(std::move(s)), deps_(std::move(deps)), sair_(std::move(sair)), fechar_(std::move(fechar)) {
  QPointer<SeguradoraFormPage> self(this);
  const bool novo = !original_;
  const SeguradoraModel o = original_.value_or(SeguradoraModel());
  const std::optional<SeguradoraApoliceModel> ap =
      o.apolices.isEmpty() ? std::nullopt : std::optional<SeguradoraApoliceModel>(o.apolices.first());
  responsavel_ = ap ? ap->responsavelSeguro : QStringLiteral("1");
  auto campo = [this](const char* nome, const QString& rotulo, const QString& valor, const QString& dica,
                      bool obrigatorio = false, std::shared_ptr<InputFormatter> formato = {}) {
    AppTextField::Options op;
    op.label = rotulo;
    op.initialValue = valor;
    op.hint = dica;
    op.isRequired = obrigatorio;
    if (formato) op.formatters = {formato};
    auto* f = new AppTextField(op);
    QObject::connect(f, &AppTextField::edited, f, [f] { f->setErrorText({}); });
    f->setObjectName(QString::fromLatin1(nome));
    campos_.insert(QString::fromLatin1(nome), f);
    return f;
  };
  QList<QWidget*> secoes;
  secoes << new AppFormSection(
      QStringLiteral("DADOS DA SEGURADORA"),
      ct::linha({{campo("razao", QStringLiteral("Razão Social da Seguradora"), o.razaoSocial,
                        QStringLiteral("Ex: SEGURADORA DE CARGAS BRASIL S.A."), true),
                  3},
                 {campo("cnpj", QStringLiteral("CNPJ da Seguradora"), o.cnpj.isEmpty() ? QString() : o.cnpjFormatado(),
                        QStringLiteral("00.000.000/0000-00"), true, std::make_shared<CpfCnpjInputFormatter>()),
                  2}}),
      QStringLiteral("Razão social e CNPJ da seguradora de carga homologada"));
  AppDropdown::Options r;
  r.label = QStringLiteral("Responsável pelo Seguro");
  r.isRequired = true;
  r.value = responsavel_;
  r.items = {{QStringLiteral("1"), QStringLiteral("1 - Emitente do MDF-e / Transportador"), {}},
             {QStringLiteral("2"), QStringLiteral("2 - Contratante do Serviço / Tomador"), {}}};
  r.onChanged = [self](const QVariant& v) {
    if (self) self->responsavel_ = v.isValid() ? v.toString() : QStringLiteral("1");
  };
  auto* apolice = new QWidget;
  auto* av = new QVBoxLayout(apolice);
  av->setContentsMargins(0, 0, 0, 0);
  av->addWidget(ct::linha({{new AppDropdown(r), 2},
                           {campo("apolice", QStringLiteral("Número da Apólice"), ap ? ap->numeroApolice : QString(),
                                  QStringLiteral("Ex: 01.077.543.000012"), true),
                            2}}));
  av->addWidget(campo("averbacoes", QStringLiteral("Números de Averbação (separados por vírgula)"),
                      ap ? ap->averbacoes.join(QStringLiteral(", ")) : QString(),
                      QStringLiteral("Ex: 000123456789, 000123456790")));
  secoes << new AppFormSection(
      QStringLiteral("APÓLICE & AVERBAÇÃO"), apolice,
      QStringLiteral("Número da apólice, responsável legal e códigos de averbação da carga (MDF-e seg)"));
  CadastroTransporte::Formulario form;
  form.titulo = novo ? QStringLiteral("Nova Seguradora") : QStringLiteral("Editar Seguradora");
  form.trilha = QStringLiteral("Transporte > Seguros > ") + (novo ? QStringLiteral("Nova") : QStringLiteral("Editar"));
  form.rotuloSalvar = novo ? QStringLiteral("Cadastrar Seguradora") : QStringLiteral("Salvar Alterações");
  form.rotuloExcluir = novo ? QString() : QStringLiteral("Excluir Seguradora");
  form.voltar = [self] {
    if (self && self->sair_) self->sair_();
  };
  form.salvar = [self] {
    if (self) self->salvar();
  };
  form.excluir = [self] {
    if (self) self->excluir();
  };
  rodape_ = CadastroTransporte::montarFormulario(this, secoes, form);
}

SeguradoraFormPage::~SeguradoraFormPage() = default;

bool SeguradoraFormPage::validar() {
  auto exigir = [this](const char* n, const QString& msg) {
    const bool vazio = campo(QString::fromLatin1(n))->text().trimmed().isEmpty();
    campo(QString::fromLatin1(n))->setErrorText(vazio ? msg : QString());
    return !vazio;
  };
  const bool a = exigir("razao", QStringLiteral("Informe a seguradora"));
  const bool b = exigir("cnpj", QStringLiteral("Informe o CNPJ"));
  const bool c = exigir("apolice", QStringLiteral("Informe o número da apólice"));
  return a && b && c;
}

SeguradoraModel SeguradoraFormPage::montar() const {
  // an edit keeps the insurer's company and creation; the policy is replaced by the form's
  SeguradoraModel s = original_.value_or(SeguradoraModel());
  if (!original_) {
    s.empresaId = deps_.empresaId;
    s.criadoEm = s.atualizadoEm = QDateTime::currentDateTime();
  }
  s.razaoSocial = campo("razao")->text().trimmed().toUpper();
  s.cnpj = campo("cnpj")->text();
  s.ativo = true;
  SeguradoraApoliceModel a;
  a.numeroApolice = campo("apolice")->text().trimmed();
  a.responsavelSeguro = responsavel_;
  for (const QString& n : campo("averbacoes")->text().split(QLatin1Char(',')))
    if (!n.trimmed().isEmpty()) a.averbacoes << n.trimmed();
  s.apolices = {a};
  return s;
}

void SeguradoraFormPage::salvar() {
  if (salvando_ || !validar()) return;
  salvando_ = true;
  rodape_->setSaving(true);
  const bool novo = !original_;
  try {
    const SeguradoraModel salva = SeguradoraRepository(ct::repositorio(deps_)).salvar(montar());
    bool lida = false;
    for (const SeguradoraModel& x : SeguradoraRepository(ct::repositorio(deps_)).listar())
      lida = lida || x.id == salva.id;
    if (!lida) throw AppException(QStringLiteral("a seguradora não foi encontrada após a gravação."));
  } catch (const std::exception& e) {
    salvando_ = false;
    rodape_->setSaving(false);
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Salvar Seguradora"), PopupType::error);
    return;
  }
  AppToast::success(window(), novo ? QStringLiteral("Seguradora cadastrada com sucesso!")
                                   : QStringLiteral("Seguradora atualizada com sucesso!"));
  salvando_ = false;
  if (fechar_) fechar_();
}

void SeguradoraFormPage::excluir() {
  if (!original_) return;
  const SeguradoraModel s = *original_;
  ct::confirmarExclusao(
      this, QStringLiteral("Excluir Seguradora?"),
      QStringLiteral("Deseja realmente excluir \"%1\"? Esta ação removerá os dados de apólice.").arg(s.razaoSocial),
      QStringLiteral("Erro ao Excluir"), [this, s] { SeguradoraRepository(ct::repositorio(deps_)).excluir(s.id); },
      [this] {
        if (fechar_) fechar_();
      });
}

SegurosScreen::SegurosScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  ct::resolverEmpresa(deps_.empresaId, deps_.database, QStringLiteral("Seguros"));
  pilha_ = AppListFormStack::fill(this);
  construir();
  carregar();
}

SegurosScreen::~SegurosScreen() = default;

void SegurosScreen::construir() {
  QPointer<SegurosScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Seguros & Apólices");
  h.subtitle = QStringLiteral("Transporte > Seguros");
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = QStringLiteral("Nova Seguradora");
  auto* resumo = AppListBars::summaryBox(resumo_);
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por seguradora, CNPJ ou apólice...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (!self) return;
    if (self->barra_ && self->barra_->searchField()) self->barra_->searchField()->setText({});
    self->setBusca({});
  };
  barra_ = new ListActionBar(b);
  AppDataTable::Options t;
  t.columns = {ct::coluna(QStringLiteral("SEGURADORA"), 4, {}, Qt::AlignLeft, QStringLiteral("nome")),
               ct::coluna(QStringLiteral("CNPJ"), 2, {}, Qt::AlignLeft, QStringLiteral("cnpj")),
               ct::coluna(QStringLiteral("APÓLICE"), 2, {}, Qt::AlignLeft, QStringLiteral("apolice")),
               ct::coluna(QStringLiteral("RESPONSÁVEL"), 2, {}, Qt::AlignLeft, QStringLiteral("resp")),
               ct::coluna(QStringLiteral("AVERBAÇÕES"), 2, {}, Qt::AlignLeft, QStringLiteral("averb"))};
  const auto abrir = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->abrirFormulario(self->lista_.at(i));
  };
  const auto apagar = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->excluir(self->lista_.at(i));
  };
  t.columns.append(ct::colunaEditarExcluir(QStringLiteral("Editar Seguradora"), QStringLiteral("Excluir Seguradora"),
                                           abrir, apagar));
  t.emptyIcon = QStringLiteral("verified_user");
  t.emptyTitle = QStringLiteral("Nenhuma seguradora cadastrada");
  t.emptySubtitle =
      QStringLiteral("Clique no botão acima para cadastrar os dados de seguro de carga obrigatório para MDF-e e CT-e.");
  t.onRowTap = abrir;
  tabela_ = new AppDataTable(t);
  listaPagina_ = AppListFormStack::addList(pilha_, h, resumo, barra_, tabela_);
}

void SegurosScreen::carregar() {
  if (tabela_) tabela_->setLoading(true);
  try {
    const QString termo = busca_.trimmed();
    lista_ = SeguradoraRepository(ct::repositorio(deps_))
                 .listar(termo.isEmpty() ? std::nullopt : std::optional<QString>(termo));
  } catch (const std::exception& e) {
    showBlurredPopup(this, QStringLiteral("Não foi possível carregar as seguradoras: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Carregar"), PopupType::error);
  }
  atualizar();
}

void SegurosScreen::setBusca(const QString& texto) {
  busca_ = texto;
  carregar();
}

void SegurosScreen::atualizar() {
  QList<QVariantMap> linhas;
  int apolices = 0, emitente = 0, tomador = 0;
  for (const SeguradoraModel& s : lista_) {
    apolices += static_cast<int>(s.apolices.size());
    const SeguradoraApoliceModel* a = s.apolices.isEmpty() ? nullptr : &s.apolices.first();
    if (a && a->responsavelSeguro == QLatin1String("1")) ++emitente;
    if (a && a->responsavelSeguro == QLatin1String("2")) ++tomador;
    linhas.append({{QStringLiteral("nome"), s.razaoSocial},
                   {QStringLiteral("cnpj"), s.cnpjFormatado()},
                   {QStringLiteral("apolice"), a ? a->numeroApolice : QStringLiteral("Sem apólice")},
                   {QStringLiteral("resp"), a && a->responsavelSeguro == QLatin1String("1") ? QStringLiteral("1 - Emitente")
                                                                                            : QStringLiteral("2 - Tomador")},
                   {QStringLiteral("averb"), a && !a->averbacoes.isEmpty() ? a->averbacoes.join(QStringLiteral(", "))
                                                                           : QStringLiteral("Nenhuma")}});
  }
  tabela_->setItems(linhas);
  tabela_->setLoading(false);
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
  AppListBars::showClearFilters(barra_, !busca_.trimmed().isEmpty());
  AppListBars::showSummary(
      resumo_,
      {{QStringLiteral("Total de Seguradoras"), QString::number(lista_.size()), QStringLiteral("cadastradas"), {}, {}},
       {QStringLiteral("Apólices Registradas"), QString::number(apolices), QStringLiteral("apólices ativas"), {}, {}},
       {QStringLiteral("Seguro do Emitente"), QString::number(emitente), QStringLiteral("transportador contratante"),
        {}, {}},
       {QStringLiteral("Seguro do Tomador"), QString::number(tomador), QStringLiteral("cliente contratante"), {}, {}}});
}

void SegurosScreen::excluir(const SeguradoraModel& s) {
  const QString id = s.id;
  ct::confirmarExclusao(
      this, QStringLiteral("Excluir Seguradora?"),
      QStringLiteral("Deseja realmente excluir \"%1\"? Esta ação removerá os dados de apólice.").arg(s.razaoSocial),
      QStringLiteral("Erro ao Excluir"), [this, id] { SeguradoraRepository(ct::repositorio(deps_)).excluir(id); },
      [this] { carregar(); });
}

void SegurosScreen::abrirFormulario(const std::optional<SeguradoraModel>& s) {
  if (form_) fecharFormulario(false);
  QPointer<SegurosScreen> self(this);
  form_ = new SeguradoraFormPage(
      s, deps_,
      [self] {
        if (self) self->fecharFormulario(false);
      },
      [self] {
        if (self) self->fecharFormulario(true);
      });
  AppListFormStack::open(pilha_, form_, s ? s->id : QStringLiteral("novo"));
}

void SegurosScreen::fecharFormulario(bool recarregar) {
  if (!AppListFormStack::closeForm(pilha_, listaPagina_, form_)) return;
  if (recarregar) carregar();
}
