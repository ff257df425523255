/*
 * Lists a fleet's drivers and edits one at a time. The form page fills its fields from the record
 * being edited, or from defaults for a new one, and keeps in members the category, licence date
 * and active state that its widgets report through callbacks. validar() checks the text fields,
 * and montar() lays fields and members over the original record. The list page supplies what its
 * base template asks for: the repository read, the row map, the summary cards and the filter
 * state. Both pages delete by handing excluirConfirmado() the repository call as a lambda.
 */
#include "screens/transporte/motoristas_screen.h"

#include <QLineEdit>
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

// The base constructor takes m by move and original_ carries the record from then on, so the body
// reads original_ and not m, which is already moved from.
MotoristaFormPage::MotoristaFormPage(std::optional<MotoristaModel> m, MotoristasDependencias deps,
                                     std::function<void()> sair, std::function<void()> fechar, QWidget* parent)
    : CadastroTransporteForm(std::move(m), std::move(deps), std::move(sair), std::move(fechar), parent) {
  QPointer<MotoristaFormPage> self(this);
  // An absent original_ is what marks a new record. The title, breadcrumb, button labels and
  // starting active state all follow from it, and so does the early return in excluir().
  const bool novo = !original_;
  const MotoristaModel o = original_.value_or(MotoristaModel());
  // The form starts with a category in every case: a record that has none begins at "E", as a new
  // one does, and montar() stores whatever stands here.
  categoria_ = o.categoriaCnh.value_or(QStringLiteral("E"));
  ativo_ = novo ? true : o.ativo;
  // This local lambda hides the member campo(name) inside the constructor. Here the call creates a
  // field through novoCampo(); in validar() and montar() the same name looks up a field by the key
  // given here, so the keys must stay equal.
  auto campo = [this](const char* nome, const QString& rotulo, const QString& valor, const QString& dica,
                      bool obrigatorio = false, std::shared_ptr<InputFormatter> formato = {}) {
    return novoCampo(nome, rotulo, valor, dica, obrigatorio, std::move(formato));
  };
  auto* nome = campo("nome", QStringLiteral("Nome Completo"), o.nome, QStringLiteral("Ex: JOÃO DA SILVA SANTOS"), true);
  // An empty CPF is passed on as an empty text and does not go through cpfFormatado(). montar()
  // later stores the text as the field shows it.
  auto* cpf = campo("cpf", QStringLiteral("CPF"), o.cpf.isEmpty() ? QString() : o.cpfFormatado(),
                    QStringLiteral("000.000.000-00"), true, std::make_shared<CpfInputFormatter>());
  auto* tel = campo("telefone", QStringLiteral("Telefone / WhatsApp"), o.telefone.value_or(QString()),
                    QStringLiteral("(00) 00000-0000"), false, std::make_shared<PhoneInputFormatter>());
  auto* cnh = campo("cnh", QStringLiteral("Número de Registro da CNH"), o.cnh.value_or(QString()),
                    QStringLiteral("Ex: 01234567890"));
  AppDropdown::Options cat;
  cat.label = QStringLiteral("Categoria CNH");
  cat.value = categoria_;
  for (const char* c : {"A", "B", "C", "D", "E", "AB", "AC", "AD", "AE"})
    cat.items.append({QString::fromLatin1(c), QString::fromLatin1(c), {}});
  // An invalid value is dropped, so categoria_ keeps the last real choice and does not turn into
  // an empty string.
  cat.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->categoria_ = v.toString();
  };
  auto* categoria = new AppDropdown(cat);
  // The date field reports only through its callback. Without this first copy, saving an edit in
  // which nobody touched the date would store no date at all.
  validadeCnh_ = o.validadeCnh;
  validade_ = new CustomDateField(
      o.validadeCnh,
      [self](std::optional<QDateTime> d) {
        if (self) self->validadeCnh_ = d;
      },
      QStringLiteral("dd/mm/aaaa"));
  validade_->setObjectName(QStringLiteral("validade"));
  validade_->input()->setAccessibleName(QStringLiteral("Validade da CNH"));
  auto* validade = new QWidget;
  auto* vv = new QVBoxLayout(validade);
  vv->setContentsMargins(0, 0, 0, 0);
  vv->addWidget(new FieldLabel(QStringLiteral("Validade da CNH")));
  vv->addWidget(validade_);
  QList<QWidget*> secoes;
  auto* dados = new QWidget;
  auto* dv = new QVBoxLayout(dados);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->addWidget(ct::linha({{nome, 3}, {cpf, 2}, {tel, 2}}));
  dv->addWidget(ct::linha({{cnh, 2}, {categoria, 1}, {validade, 2}}));
  secoes << new AppFormSection(QStringLiteral("DADOS DO MOTORISTA / CONDUTOR"), dados,
                               QStringLiteral("Cadastro de condutor de carga para emissão de MDF-e, CT-e e manifesto"));
  auto* ativo = AppSwitch::showingPresses(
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
  form.trilha =
      QStringLiteral("Transporte > Motoristas > ") + (novo ? QStringLiteral("Novo") : QStringLiteral("Editar"));
  form.rotuloSalvar = novo ? QStringLiteral("Cadastrar Motorista") : QStringLiteral("Salvar Alterações");
  // A new driver gets an empty delete label, since there is no record to remove yet.
  form.rotuloExcluir = novo ? QString() : QStringLiteral("Excluir Motorista");
  montarPagina(secoes, form);
}

MotoristaFormPage::~MotoristaFormPage() = default;

// Both fields are checked before the result is formed, so one attempt shows both messages. The
// error text is also written when it is empty, which clears the message of a field that has been
// corrected since.
bool MotoristaFormPage::validar() {
  const bool semNome = campo("nome")->text().trimmed().isEmpty();
  campo("nome")->setErrorText(semNome ? QStringLiteral("Informe o nome do motorista") : QString());
  const QString cpf = campo("cpf")->text().trimmed();
  // Emptiness is tested first so that a blank field asks for the CPF and is not called invalid: "
  // " trims to nothing and gives "Informe o CPF", while a filled text goes on to validarCpf().
  const QString erroCpf = cpf.isEmpty()                      ? QStringLiteral("Informe o CPF")
                          : !MotoristaModel::validarCpf(cpf) ? QStringLiteral("CPF inválido")
                                                             : QString();
  campo("cpf")->setErrorText(erroCpf);
  return !semNome && erroCpf.isEmpty();
}

MotoristaModel MotoristaFormPage::montar() const {
  // an edit keeps what the form does not show (company, carrier, RG, e-mail, remark, creation)
  MotoristaModel m = original_.value_or(MotoristaModel());
  // Only a new driver takes the company from the dependencies. Both timestamps come from a single
  // clock reading, so they are equal on a fresh record.
  if (!original_) {
    m.empresaId = deps_.empresaId;
    m.criadoEm = m.atualizadoEm = QDateTime::currentDateTime();
  }
  // Names are stored trimmed and in capitals: " João da Silva " becomes "JOÃO DA SILVA".
  m.nome = campo("nome")->text().trimmed().toUpper();
  m.cpf = campo("cpf")->text();
  m.cnh = ct::ouNada(campo("cnh")->text());
  m.categoriaCnh = categoria_;
  m.telefone = ct::ouNada(campo("telefone")->text());
  m.validadeCnh = validadeCnh_;
  m.ativo = ativo_;
  return m;
}

// The texts go by position: record absent after the write, error title, one left empty, success
// for a new driver, success for an edit. Swapping the last two would still compile.
void MotoristaFormPage::salvar() {
  gravarConferido<MotoristaRepository>({QStringLiteral("o motorista não foi encontrado após a gravação."),
                                        QStringLiteral("Erro ao Salvar Motorista"),
                                        {},
                                        QStringLiteral("Motorista cadastrado com sucesso!"),
                                        QStringLiteral("Motorista atualizado com sucesso!")});
}

void MotoristaFormPage::excluir() {
  if (!original_) return;
  // The copy gives the question its name and the deletion its id without reading original_ again
  // when the user answers.
  const MotoristaModel m = *original_;
  excluirConfirmado(QStringLiteral("Excluir Motorista?"),
                    QStringLiteral("Deseja realmente remover %1? Esta ação removerá o condutor do cadastro de "
                                   "transporte.")
                        .arg(m.nome),
                    QStringLiteral("Erro ao Excluir"),
                    [this, m] { MotoristaRepository(ct::repositorio(deps_)).excluir(m.id); });
}

// The order matters: status_ must exist before it goes into l.filtros, and the page is built by
// construir() before carregar() brings rows to show.
MotoristasScreen::MotoristasScreen(Dependencias deps, QWidget* parent)
    : CadastroTransporteLista(std::move(deps), QStringLiteral("Motoristas"), parent) {
  QPointer<MotoristasScreen> self(this);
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
  ct::Lista l;
  l.titulo = QStringLiteral("Motoristas & Condutores");
  l.trilha = QStringLiteral("Transporte > Motoristas");
  l.rotuloNovo = QStringLiteral("Novo Motorista");
  l.dicaBusca = QStringLiteral("Buscar por nome, CPF ou CNH...");
  l.filtros = status_;
  l.colunas = {ct::coluna(QStringLiteral("MOTORISTA / NOME"), 3, {}, Qt::AlignLeft, QStringLiteral("nome")),
               ct::coluna(QStringLiteral("CPF"), 2, {}, Qt::AlignLeft, QStringLiteral("cpf")),
               ct::coluna(QStringLiteral("CNH / CATEGORIA"), 2, {}, Qt::AlignLeft, QStringLiteral("cnh")),
               ct::coluna(QStringLiteral("VALIDADE"), 1, {}, Qt::AlignLeft, QStringLiteral("validade")),
               ct::coluna(QStringLiteral("TELEFONE"), 2, {}, Qt::AlignLeft, QStringLiteral("telefone")),
               ct::coluna(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  // Index 5 is the status column, so moving or inserting a column before it means changing the
  // index too. The test compares with the text linha() writes, "Ativo"; renaming it there would
  // turn the green rows grey.
  l.colunas[5].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("Ativo") ? QColor(0x16, 0xA3, 0x4A)
                                                                                  : QColor(0x94, 0xA3, 0xB8);
  };
  l.dicaEditar = QStringLiteral("Editar Motorista");
  l.dicaExcluir = QStringLiteral("Excluir Motorista");
  l.iconeVazio = QStringLiteral("badge");
  l.tituloVazio = QStringLiteral("Nenhum motorista encontrado");
  l.subtituloVazio = QStringLiteral("Clique no botão acima para cadastrar motoristas e condutores de carga.");
  l.erroCarga = QStringLiteral("Não foi possível listar os motoristas: ");
  construir(l);
  carregar();
}

MotoristasScreen::~MotoristasScreen() = default;

// filtro_ has three states: no value for all drivers, true for the active ones, false for the
// inactive ones. It goes to the repository together with the search term.
QList<MotoristaModel> MotoristasScreen::ler(const QString& termo) {
  return MotoristaRepository(ct::repositorio(deps_)).listar(filtro_, ct::ouNada(termo));
}

// Sets the dropdown as well, because callers such as redefinirFiltros() change the filter without
// touching the widget, and then reads the list again.
void MotoristasScreen::setFiltro(std::optional<bool> ativos) {
  filtro_ = ativos;
  if (status_)
    status_->setValue(!ativos   ? QStringLiteral("TODOS")
                      : *ativos ? QStringLiteral("ATIVOS")
                                : QStringLiteral("INATIVOS"));
  carregar();
}

// Active-only is the resting state and does not count as filtering. With an empty search, true
// gives false here, while "all" (no value) and false both give true.
bool MotoristasScreen::filtrando() const { return !busca_.trimmed().isEmpty() || filtro_ != std::optional<bool>(true); }

void MotoristasScreen::redefinirFiltros() { setFiltro(true); }

// The keys must match those given to ct::coluna() in the constructor. The licence cell joins two
// optional values: number 01234567890 with category E reads "01234567890  Cat. E", and without a
// number "N/I  Cat. E".
QVariantMap MotoristasScreen::linha(const MotoristaModel& m) const {
  QString cnh = m.cnh.value_or(QStringLiteral("N/I"));
  if (m.categoriaCnh) cnh += QStringLiteral("  Cat. ") + *m.categoriaCnh;
  return {{QStringLiteral("nome"), m.nome},
          {QStringLiteral("cpf"), m.cpfFormatado()},
          {QStringLiteral("cnh"), cnh},
          {QStringLiteral("validade"),
           m.validadeCnh ? m.validadeCnh->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("N/I")},
          {QStringLiteral("telefone"), m.telefone.value_or(QStringLiteral("—"))},
          {QStringLiteral("status"), m.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")}};
}

// The figures are counted over lista_ alone, with no query of their own.
QList<SummaryCardItem> MotoristasScreen::totais() const {
  int ativos = 0, pesada = 0;
  // A driver without a category becomes an empty string, which is not in this list, and so is not
  // counted; neither are A, B and AB.
  static const QStringList kPesadas = {"C", "D", "E", "AC", "AD", "AE"};
  for (const MotoristaModel& m : lista_) {
    ativos += m.ativo ? 1 : 0;
    pesada += kPesadas.contains(m.categoriaCnh.value_or(QString())) ? 1 : 0;
  }
  // Taken by subtraction, so active and inactive add up to the total: 12 rows with 9 active leave
  // 3, and a count above zero turns that card red.
  const int inativos = static_cast<int>(lista_.size()) - ativos;
  return {{QStringLiteral("Total de Motoristas"),
           QString::number(lista_.size()),
           QStringLiteral("cadastrados no sistema"),
           {},
           {}},
          {QStringLiteral("Motoristas Ativos"),
           QString::number(ativos),
           QStringLiteral("aptos para viagens"),
           QColor(0x16, 0xA3, 0x4A),
           {}},
          {QStringLiteral("Inativos / Afastados"),
           QString::number(inativos),
           QStringLiteral("fora de escala"),
           inativos > 0 ? QColor(0xDC, 0x26, 0x26) : QColor(0x64, 0x74, 0x8B),
           {}},
          {QStringLiteral("Cat. Pesada (C/D/E)"),
           QString::number(pesada),
           QStringLiteral("habilitados para carga pesada"),
           {},
           {}}};
}

void MotoristasScreen::excluir(const MotoristaModel& m) {
  // m is a reference to the caller's row, so the deletion keeps its own copy of the id.
  const QString id = m.id;
  excluirConfirmado(QStringLiteral("Excluir Motorista?"),
                    QStringLiteral("Deseja realmente excluir %1? Esta ação removerá o condutor do cadastro de "
                                   "transporte.")
                        .arg(m.nome),
                    QStringLiteral("Erro ao Excluir"),
                    [this, id] { MotoristaRepository(ct::repositorio(deps_)).excluir(id); });
}
