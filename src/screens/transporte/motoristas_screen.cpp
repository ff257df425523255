#include "screens/transporte/motoristas_screen.h"

#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "core/utils/input_formatters.h"
#include "core/widgets/app_toast.h"
#include "repositories/motorista_repository.h"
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

MotoristaFormPage::MotoristaFormPage(std::optional<MotoristaModel> m, MotoristasDependencias deps,
                                     std::function<void()> sair, std::function<void()> fechar, QWidget* parent)
    : QWidget(parent), original_(std::move(m)), deps_(std::move(deps)), sair_(std::move(sair)), fechar_(std::move(fechar)) {
  QPointer<MotoristaFormPage> self(this);
  const bool novo = !original_;
  const MotoristaModel o = original_.value_or(MotoristaModel());
  categoria_ = o.categoriaCnh.value_or(QStringLiteral("E"));
  ativo_ = novo ? true : o.ativo;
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
  auto* nome = campo("nome", QStringLiteral("Nome Completo"), o.nome, QStringLiteral("Ex: JOÃO DA SILVA SANTOS"), true);
  auto* cpf = campo("cpf", QStringLiteral("CPF"), o.cpf.isEmpty() ? QString() : o.cpfFormatado(),
                    QStringLiteral("000.000.000-00"), true, std::make_shared<CpfCnpjInputFormatter>());
  auto* tel = campo("telefone", QStringLiteral("Telefone / WhatsApp"), o.telefone.value_or(QString()),
                    QStringLiteral("(00) 00000-0000"), false, std::make_shared<PhoneInputFormatter>());
  auto* cnh = campo("cnh", QStringLiteral("Número de Registro da CNH"), o.cnh.value_or(QString()),
                    QStringLiteral("Ex: 01234567890"));
  AppDropdown::Options cat;
  cat.label = QStringLiteral("Categoria CNH");
  cat.value = categoria_;
  for (const char* c : {"A", "B", "C", "D", "E", "AB", "AC", "AD", "AE"})
    cat.items.append({QString::fromLatin1(c), QString::fromLatin1(c), {}});
  cat.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->categoria_ = v.toString();
  };
  auto* categoria = new AppDropdown(cat);
  auto* validade = campo("validade", QStringLiteral("Validade da CNH (AAAA-MM-DD)"),
                         o.validadeCnh ? o.validadeCnh->toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                         QStringLiteral("Ex: 2028-12-31"));
  QList<QWidget*> secoes;
  auto* dados = new QWidget;
  auto* dv = new QVBoxLayout(dados);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->addWidget(ct::linha({{nome, 3}, {cpf, 2}, {tel, 2}}));
  dv->addWidget(ct::linha({{cnh, 2}, {categoria, 1}, {validade, 2}}));
  secoes << new AppFormSection(QStringLiteral("DADOS DO MOTORISTA / CONDUTOR"), dados,
                               QStringLiteral("Cadastro de condutor de carga para emissão de MDF-e, CT-e e manifesto"));
  auto* ativo = new AppSwitch(
      ativo_,
      [self](bool v) {
        if (self) self->ativo_ = v;
      },
      QStringLiteral("Motorista ativo na frota"), QStringLiteral("Apto para vincular em novos MDF-e e viagens"),
      QStringLiteral("Inativo / Fora de escala"));
  secoes << new AppFormSection(QStringLiteral("STATUS DO MOTORISTA"), ativo,
                               QStringLiteral("Disponibilidade para escala de viagens e manifestos de carga"));
  CadastroTransporte::Formulario form;
  form.titulo = novo ? QStringLiteral("Novo Motorista") : QStringLiteral("Editar Motorista");
  form.trilha = QStringLiteral("Transporte > Motoristas > ") + (novo ? QStringLiteral("Novo") : QStringLiteral("Editar"));
  form.rotuloSalvar = novo ? QStringLiteral("Cadastrar Motorista") : QStringLiteral("Salvar Alterações");
  form.rotuloExcluir = novo ? QString() : QStringLiteral("Excluir Motorista");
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

MotoristaFormPage::~MotoristaFormPage() = default;

bool MotoristaFormPage::validar() {
  const bool semNome = campo("nome")->text().trimmed().isEmpty();
  campo("nome")->setErrorText(semNome ? QStringLiteral("Informe o nome do motorista") : QString());
  const QString cpf = campo("cpf")->text().trimmed();
  const QString erroCpf = cpf.isEmpty()                          ? QStringLiteral("Informe o CPF")
                          : !MotoristaModel::validarCpf(cpf) ? QStringLiteral("CPF inválido")
                                                             : QString();
  campo("cpf")->setErrorText(erroCpf);
  return !semNome && erroCpf.isEmpty();
}

MotoristaModel MotoristaFormPage::montar() const {
  // an edit keeps what the form does not show (company, carrier, RG, e-mail, remark, creation)
  MotoristaModel m = original_.value_or(MotoristaModel());
  if (!original_) {
    m.empresaId = deps_.empresaId;
    m.criadoEm = m.atualizadoEm = QDateTime::currentDateTime();
  }
  m.nome = campo("nome")->text().trimmed().toUpper();
  m.cpf = campo("cpf")->text();
  m.cnh = ct::ouNada(campo("cnh")->text());
  m.categoriaCnh = categoria_;
  m.telefone = ct::ouNada(campo("telefone")->text());
  const QDateTime validade = DateFormatter::parseIsoStringOrNull(campo("validade")->text().trimmed());
  m.validadeCnh = validade.isValid() ? std::optional<QDateTime>(validade) : std::nullopt;
  m.ativo = ativo_;
  return m;
}

void MotoristaFormPage::salvar() {
  if (salvando_ || !validar()) return;
  salvando_ = true;
  rodape_->setSaving(true);
  const bool novo = !original_;
  try {
    const MotoristaModel salvo = MotoristaRepository(ct::repositorio(deps_)).salvar(montar());
    bool lido = false;
    for (const MotoristaModel& m : MotoristaRepository(ct::repositorio(deps_)).listar())
      lido = lido || m.id == salvo.id;
    if (!lido) throw AppException(QStringLiteral("o motorista não foi encontrado após a gravação."));
  } catch (const std::exception& e) {
    salvando_ = false;
    rodape_->setSaving(false);
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Salvar Motorista"), PopupType::error);
    return;
  }
  AppToast::success(window(), novo ? QStringLiteral("Motorista cadastrado com sucesso!")
                                   : QStringLiteral("Motorista atualizado com sucesso!"));
  salvando_ = false;
  if (fechar_) fechar_();
}

void MotoristaFormPage::excluir() {
  if (!original_) return;
  const MotoristaModel m = *original_;
  ct::confirmarExclusao(
      this, QStringLiteral("Excluir Motorista?"),
      QStringLiteral("Deseja realmente remover %1? Esta ação removerá o condutor do cadastro de "
                     "transporte.")
          .arg(m.nome),
      QStringLiteral("Erro ao Excluir"), [this, m] { MotoristaRepository(ct::repositorio(deps_)).excluir(m.id); },
      [this] {
        if (fechar_) fechar_();
      });
}

MotoristasScreen::MotoristasScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  ct::resolverEmpresa(deps_.empresaId, deps_.database, QStringLiteral("Motoristas"));
  pilha_ = AppListFormStack::fill(this);
  construir();
  carregar();
}

MotoristasScreen::~MotoristasScreen() = default;

void MotoristasScreen::construir() {
  QPointer<MotoristasScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Motoristas & Condutores");
  h.subtitle = QStringLiteral("Transporte > Motoristas");
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = QStringLiteral("Novo Motorista");
  auto* resumo = AppListBars::summaryBox(resumo_);
  status_ = new AppFilterDropdown({QStringLiteral("ATIVOS"),
                                   {{QStringLiteral("TODOS"), QStringLiteral("Status: Todos")},
                                    {QStringLiteral("ATIVOS"), QStringLiteral("Status: Apenas Ativos")},
                                    {QStringLiteral("INATIVOS"), QStringLiteral("Status: Apenas Inativos")}},
                                   [self](const QVariant& v) {
                                     if (!self) return;
                                     const QString t = v.toString();
                                     self->setFiltro(t == QLatin1String("TODOS")      ? std::nullopt
                                                     : t == QLatin1String("INATIVOS") ? std::optional<bool>(false)
                                                                                      : std::optional<bool>(true));
                                   },
                                   QStringLiteral("Status: Apenas Ativos")});
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por nome, CPF ou CNH...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (!self) return;
    self->busca_.clear();
    if (self->barra_ && self->barra_->searchField()) self->barra_->searchField()->setText({});
    self->setFiltro(true);
  };
  b.filters = status_;
  barra_ = new ListActionBar(b);
  AppDataTable::Options t;
  t.columns = {ct::coluna(QStringLiteral("MOTORISTA / NOME"), 3, {}, Qt::AlignLeft, QStringLiteral("nome")),
               ct::coluna(QStringLiteral("CPF"), 2, {}, Qt::AlignLeft, QStringLiteral("cpf")),
               ct::coluna(QStringLiteral("CNH / CATEGORIA"), 2, {}, Qt::AlignLeft, QStringLiteral("cnh")),
               ct::coluna(QStringLiteral("VALIDADE"), 1, {}, Qt::AlignLeft, QStringLiteral("validade")),
               ct::coluna(QStringLiteral("TELEFONE"), 2, {}, Qt::AlignLeft, QStringLiteral("telefone")),
               ct::coluna(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  t.columns[5].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("Ativo") ? QColor(0x16, 0xA3, 0x4A)
                                                                                 : QColor(0x94, 0xA3, 0xB8);
  };
  const auto abrir = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->abrirFormulario(self->lista_.at(i));
  };
  const auto apagar = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->excluir(self->lista_.at(i));
  };
  t.columns.append(
      ct::colunaEditarExcluir(QStringLiteral("Editar Motorista"), QStringLiteral("Excluir Motorista"), abrir, apagar));
  t.emptyIcon = QStringLiteral("badge");
  t.emptyTitle = QStringLiteral("Nenhum motorista encontrado");
  t.emptySubtitle = QStringLiteral("Clique no botão acima para cadastrar motoristas e condutores de carga.");
  t.onRowTap = abrir;
  tabela_ = new AppDataTable(t);
  listaPagina_ = AppListFormStack::addList(pilha_, h, resumo, barra_, tabela_);
}

void MotoristasScreen::carregar() {
  if (tabela_) tabela_->setLoading(true);
  try {
    const QString termo = busca_.trimmed();
    lista_ = MotoristaRepository(ct::repositorio(deps_))
                 .listar(filtro_, termo.isEmpty() ? std::nullopt : std::optional<QString>(termo));
  } catch (const std::exception& e) {
    showBlurredPopup(this, QStringLiteral("Não foi possível listar os motoristas: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Carregar"), PopupType::error);
  }
  atualizar();
}

void MotoristasScreen::setBusca(const QString& texto) {
  busca_ = texto;
  carregar();
}

void MotoristasScreen::setFiltro(std::optional<bool> ativos) {
  filtro_ = ativos;
  if (status_)
    status_->setValue(!ativos ? QStringLiteral("TODOS") : *ativos ? QStringLiteral("ATIVOS") : QStringLiteral("INATIVOS"));
  carregar();
}

void MotoristasScreen::atualizar() {
  QList<QVariantMap> linhas;
  int ativos = 0, pesada = 0;
  static const QStringList kPesadas = {"C", "D", "E", "AC", "AD", "AE"};
  for (const MotoristaModel& m : lista_) {
    ativos += m.ativo ? 1 : 0;
    pesada += kPesadas.contains(m.categoriaCnh.value_or(QString())) ? 1 : 0;
    QString cnh = m.cnh.value_or(QStringLiteral("N/I"));
    if (m.categoriaCnh) cnh += QStringLiteral("  Cat. ") + *m.categoriaCnh;
    linhas.append({{QStringLiteral("nome"), m.nome},
                   {QStringLiteral("cpf"), m.cpfFormatado()},
                   {QStringLiteral("cnh"), cnh},
                   {QStringLiteral("validade"),
                    m.validadeCnh ? m.validadeCnh->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("N/I")},
                   {QStringLiteral("telefone"), m.telefone.value_or(QStringLiteral("—"))},
                   {QStringLiteral("status"), m.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")}});
  }
  tabela_->setItems(linhas);
  tabela_->setLoading(false);
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
  AppListBars::showClearFilters(barra_, !busca_.trimmed().isEmpty() || filtro_ != std::optional<bool>(true));
  const int inativos = static_cast<int>(lista_.size()) - ativos;
  AppListBars::showSummary(
      resumo_,
      {{QStringLiteral("Total de Motoristas"), QString::number(lista_.size()), QStringLiteral("cadastrados no sistema"),
        {}, {}},
       {QStringLiteral("Motoristas Ativos"), QString::number(ativos), QStringLiteral("aptos para viagens"),
        QColor(0x16, 0xA3, 0x4A), {}},
       {QStringLiteral("Inativos / Afastados"), QString::number(inativos), QStringLiteral("fora de escala"),
        inativos > 0 ? QColor(0xDC, 0x26, 0x26) : QColor(0x64, 0x74, 0x8B), {}},
       {QStringLiteral("Cat. Pesada (C/D/E)"), QString::number(pesada), QStringLiteral("habilitados para carga pesada"),
        {}, {}}});
}

void MotoristasScreen::excluir(const MotoristaModel& m) {
  const QString id = m.id;
  ct::confirmarExclusao(
      this, QStringLiteral("Excluir Motorista?"),
      QStringLiteral("Deseja realmente excluir %1? Esta ação removerá o condutor do cadastro de "
                     "transporte.")
          .arg(m.nome),
      QStringLiteral("Erro ao Excluir"), [this, id] { MotoristaRepository(ct::repositorio(deps_)).excluir(id); },
      [this] { carregar(); });
}

void MotoristasScreen::abrirFormulario(const std::optional<MotoristaModel>& m) {
  if (form_) fecharFormulario(false);
  QPointer<MotoristasScreen> self(this);
  form_ = new MotoristaFormPage(
      m, deps_,
      [self] {
        if (self) self->fecharFormulario(false);
      },
      [self] {
        if (self) self->fecharFormulario(true);
      });
  AppListFormStack::open(pilha_, form_, m ? m->id : QStringLiteral("novo"));
}

void MotoristasScreen::fecharFormulario(bool recarregar) {
  if (!AppListFormStack::closeForm(pilha_, listaPagina_, form_)) return;
  if (recarregar) carregar();
}
