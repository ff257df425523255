/*
 * Registers cargo insurers and their policies through a list screen and a form page built on the
 * shared base classes for transport records. The list reads models from SeguradoraRepository,
 * turns them into rows keyed by column and computes its totals from the loaded list. The form
 * seeds its fields from an optional existing insurer, validates them, builds a model back from the
 * fields plus the responsible party kept in responsavel_, and hands saving and deleting to base
 * helpers. Rows and form work with an insurer's first policy, while the policy total counts them
 * all.
 */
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

// The arguments are moved into the base before this body runs, so the body reads original_ instead
// of s. An empty original_ means a new insurer, and that selects the titles, the save label and
// the blank delete label.
SeguradoraFormPage::SeguradoraFormPage(std::optional<SeguradoraModel> s, SegurosDependencias deps,
                                       std::function<void()> sair, std::function<void()> fechar, QWidget* parent)
    : CadastroTransporteForm(std::move(s), std::move(deps), std::move(sair), std::move(fechar), parent) {
  QPointer<SeguradoraFormPage> self(this);
  const bool novo = !original_;
  const SeguradoraModel o = original_.value_or(SeguradoraModel());
  // The form edits the first policy. An insurer without one gives nullopt, and the policy fields
  // then start empty with responsible party 1.
  const std::optional<SeguradoraApoliceModel> ap =
      o.apolices.isEmpty() ? std::nullopt : std::optional<SeguradoraApoliceModel>(o.apolices.first());
  responsavel_ = ap ? ap->responsavelSeguro : QStringLiteral("1");
  // Forwards to novoCampo with defaults for the last two arguments. The names passed here are the
  // keys by which validar and montar find the fields, so a rename has to be made in all three
  // places.
  auto campo = [this](const char* nome, const QString& rotulo, const QString& valor, const QString& dica,
                      bool obrigatorio = false, std::shared_ptr<InputFormatter> formato = {}) {
    return novoCampo(nome, rotulo, valor, dica, obrigatorio, std::move(formato));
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
  // The choice is kept in responsavel_ rather than in a named field, so montar takes it from
  // there. A cleared choice arrives as an invalid QVariant and falls back to 1.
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
  // The stored list becomes one line of text here and montar splits it again at the commas, so a
  // comma cannot be part of a number.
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
  montarPagina(secoes, form);
}

SeguradoraFormPage::~SeguradoraFormPage() = default;

// Requires the name, the CNPJ and the policy number to hold more than blanks. A field that passes
// has its earlier error cleared, and the endorsement numbers may stay empty.
bool SeguradoraFormPage::validar() {
  auto exigir = [this](const char* n, const QString& msg) {
    const bool vazio = campo(QString::fromLatin1(n))->text().trimmed().isEmpty();
    campo(QString::fromLatin1(n))->setErrorText(vazio ? msg : QString());
    return !vazio;
  };
  // The three results are stored before being combined, because chaining the calls with && would
  // stop at the first empty field and leave the later ones unmarked.
  const bool a = exigir("razao", QStringLiteral("Informe a seguradora"));
  const bool b = exigir("cnpj", QStringLiteral("Informe o CNPJ"));
  const bool c = exigir("apolice", QStringLiteral("Informe o número da apólice"));
  return a && b && c;
}

SeguradoraModel SeguradoraFormPage::montar() const {
  // an edit keeps the insurer's company and creation; the policy is replaced by the form's
  SeguradoraModel s = original_.value_or(SeguradoraModel());
  // Company and timestamps are set for a new insurer alone. One clock reading fills both times, so
  // they start out equal.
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
  // Blank parts are dropped: "123, , 456," splits into four parts and leaves 123 and 456.
  for (const QString& n : campo("averbacoes")->text().split(QLatin1Char(',')))
    if (!n.trimmed().isEmpty()) a.averbacoes << n.trimmed();
  s.apolices = {a};
  return s;
}

// The texts are positional; the last two are the success messages for a new and for an edited
// insurer.
void SeguradoraFormPage::salvar() {
  gravarConferido<SeguradoraRepository>({QStringLiteral("a seguradora não foi encontrada após a gravação."),
                                         QStringLiteral("Erro ao Salvar Seguradora"),
                                         {},
                                         QStringLiteral("Seguradora cadastrada com sucesso!"),
                                         QStringLiteral("Seguradora atualizada com sucesso!")});
}

void SeguradoraFormPage::excluir() {
  if (!original_) return;
  // The confirmed action holds its own copy, so it does not depend on original_ still being the
  // same when the user answers.
  const SeguradoraModel s = *original_;
  excluirConfirmado(
      QStringLiteral("Excluir Seguradora?"),
      QStringLiteral("Deseja realmente excluir \"%1\"? Esta ação removerá os dados de apólice.").arg(s.razaoSocial),
      QStringLiteral("Erro ao Excluir"), [this, s] { SeguradoraRepository(ct::repositorio(deps_)).excluir(s.id); });
}

SegurosScreen::SegurosScreen(Dependencias deps, QWidget* parent)
    : CadastroTransporteLista(std::move(deps), QStringLiteral("Seguros"), parent) {
  ct::Lista l;
  l.titulo = QStringLiteral("Seguros & Apólices");
  l.trilha = QStringLiteral("Transporte > Seguros");
  l.rotuloNovo = QStringLiteral("Nova Seguradora");
  l.dicaBusca = QStringLiteral("Buscar por seguradora, CNPJ ou apólice...");
  // The last argument is the key under which linha stores the cell, so a column and its entry
  // there must change together.
  l.colunas = {ct::coluna(QStringLiteral("SEGURADORA"), 4, {}, Qt::AlignLeft, QStringLiteral("nome")),
               ct::coluna(QStringLiteral("CNPJ"), 2, {}, Qt::AlignLeft, QStringLiteral("cnpj")),
               ct::coluna(QStringLiteral("APÓLICE"), 2, {}, Qt::AlignLeft, QStringLiteral("apolice")),
               ct::coluna(QStringLiteral("RESPONSÁVEL"), 2, {}, Qt::AlignLeft, QStringLiteral("resp")),
               ct::coluna(QStringLiteral("AVERBAÇÕES"), 2, {}, Qt::AlignLeft, QStringLiteral("averb"))};
  l.dicaEditar = QStringLiteral("Editar Seguradora");
  l.dicaExcluir = QStringLiteral("Excluir Seguradora");
  l.iconeVazio = QStringLiteral("verified_user");
  l.tituloVazio = QStringLiteral("Nenhuma seguradora cadastrada");
  l.subtituloVazio =
      QStringLiteral("Clique no botão acima para cadastrar os dados de seguro de carga obrigatório para MDF-e e CT-e.");
  l.erroCarga = QStringLiteral("Não foi possível carregar as seguradoras: ");
  // The description must be complete before construir receives it, and the page is built before
  // data is loaded into it. Running both in this body, not in the base constructor, lets virtual
  // calls reach the overrides of this class.
  construir(l);
  carregar();
}

SegurosScreen::~SegurosScreen() = default;

QList<SeguradoraModel> SegurosScreen::ler(const QString& termo) {
  return SeguradoraRepository(ct::repositorio(deps_)).listar(ct::ouNada(termo));
}

QVariantMap SegurosScreen::linha(const SeguradoraModel& s) const {
  // Points into s, so it is valid for this call alone; null stands for an insurer without a
  // policy.
  const SeguradoraApoliceModel* a = s.apolices.isEmpty() ? nullptr : &s.apolices.first();
  return {{QStringLiteral("nome"), s.razaoSocial},
          {QStringLiteral("cnpj"), s.cnpjFormatado()},
          {QStringLiteral("apolice"), a ? a->numeroApolice : QStringLiteral("Sem apólice")},
          {QStringLiteral("resp"), a && a->responsavelSeguro == QLatin1String("1") ? QStringLiteral("1 - Emitente")
                                                                                   : QStringLiteral("2 - Tomador")},
          {QStringLiteral("averb"),
           a && !a->averbacoes.isEmpty() ? a->averbacoes.join(QStringLiteral(", ")) : QStringLiteral("Nenhuma")}};
}

// Counts over lista_, so the figures follow whatever the last load returned, including a search.
QList<SummaryCardItem> SegurosScreen::totais() const {
  int apolices = 0, emitente = 0, tomador = 0;
  for (const SeguradoraModel& s : lista_) {
    apolices += static_cast<int>(s.apolices.size());
    const SeguradoraApoliceModel* a = s.apolices.isEmpty() ? nullptr : &s.apolices.first();
    // The policy total adds every policy, but the responsible party is judged by the first. An
    // insurer with two policies, the first marked 1, adds 2 to the policies and 1 to the issuer
    // count; one without policies adds to neither party.
    if (a && a->responsavelSeguro == QLatin1String("1")) ++emitente;
    if (a && a->responsavelSeguro == QLatin1String("2")) ++tomador;
  }
  return {
      {QStringLiteral("Total de Seguradoras"), QString::number(lista_.size()), QStringLiteral("cadastradas"), {}, {}},
      {QStringLiteral("Apólices Registradas"), QString::number(apolices), QStringLiteral("apólices ativas"), {}, {}},
      {QStringLiteral("Seguro do Emitente"),
       QString::number(emitente),
       QStringLiteral("transportador contratante"),
       {},
       {}},
      {QStringLiteral("Seguro do Tomador"), QString::number(tomador), QStringLiteral("cliente contratante"), {}, {}}};
}

void SegurosScreen::excluir(const SeguradoraModel& s) {
  // The id is copied because s is a reference and the action runs after the user confirms, when
  // the row behind it may have been reloaded.
  const QString id = s.id;
  excluirConfirmado(
      QStringLiteral("Excluir Seguradora?"),
      QStringLiteral("Deseja realmente excluir \"%1\"? Esta ação removerá os dados de apólice.").arg(s.razaoSocial),
      QStringLiteral("Erro ao Excluir"), [this, id] { SeguradoraRepository(ct::repositorio(deps_)).excluir(id); });
}
