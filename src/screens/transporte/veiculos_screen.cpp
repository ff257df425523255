/*
 * Builds the vehicle form and the vehicle list on two shared base templates, supplying their
 * fields, texts, checks and repository calls. In the form, dropdowns and switches write into
 * members through callbacks while text fields are read back by name, and montar() joins both
 * sources into one VeiculoModel. validar() marks the fields at fault, and salvar() hands the write
 * to the base. In the list, ler() reads the rows with the kind filter that setFiltro() keeps,
 * linha() turns a vehicle into display texts, and the column colours depend on those exact texts.
 */
#include "screens/transporte/veiculos_screen.h"

#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_toast.h"
#include "repositories/veiculo_repository.h"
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

namespace {

// a whole number read the Brazilian way; blank is 0; the reason when it is no whole number
// at or above zero
std::optional<qint64> vcInteiro(const QString& t, QString* erro = nullptr) {
  // The outcome hangs on the reason text, not on the number: a parsed -5 has a value but gains a
  // reason below, so the caller gets no value.
  QString motivo;
  const std::optional<qint64> v = MaskUtils::parseBrInteiro(t, &motivo);
  if (v && *v < 0) motivo = QStringLiteral("O valor não pode ser negativo.");
  // Written on success too, as an empty text, so validar() can pass it straight to setErrorText()
  // and wipe the message of an earlier attempt.
  if (erro) *erro = motivo;
  if (!motivo.isEmpty()) return std::nullopt;
  return v.value_or(0);
}

// Makes a dropdown whose choice reaches the form only through f; montar() reads the member that f
// writes, not the widget. The member therefore has to hold the same starting value as valor, or an
// untouched dropdown would show one code and save another.
AppDropdown* vcEscolha(const QString& rotulo, const QString& valor, const QList<QPair<QString, QString>>& itens,
                       const QString& padrao, std::function<void(const QString&)> f) {
  AppDropdown::Options o;
  o.label = rotulo;
  o.value = valor;
  for (const auto& [v, r] : itens) o.items.append({v, r, {}});
  // Clearing the choice arrives as an invalid QVariant and is replaced by padrao, so clearing the
  // wheel type hands "03" to the form instead of an empty code.
  o.onChanged = [f, padrao](const QVariant& v) { f(v.isValid() ? v.toString() : padrao); };
  return new AppDropdown(o);
}

}  // namespace

VeiculoFormPage::VeiculoFormPage(std::optional<VeiculoModel> v, VeiculosDependencias deps, std::function<void()> sair,
                                 std::function<void()> fechar, QWidget* parent)
    : CadastroTransporteForm(std::move(v), std::move(deps), std::move(sair), std::move(fechar), parent) {
  // The callbacks below belong to child widgets, so they hold a QPointer and test it: once the
  // page is destroyed it reads as null and the callback does nothing.
  QPointer<VeiculoFormPage> self(this);
  // The parameter v has already been moved into the base, so from here on original_ is what tells
  // a new vehicle from an edited one.
  const bool novo = !original_;
  const VeiculoModel o = original_.value_or(VeiculoModel());
  // These members are set before any widget exists because the dropdowns and switches below take
  // them as their starting values.
  tracao_ = o.isTracao();
  rodado_ = o.tipoRodado.value_or(QStringLiteral("03"));
  carroceria_ = o.tipoCarroceria.value_or(QStringLiteral("02"));
  // Third-party ownership is deduced from a stored owner document, the same test that linha() and
  // totais() use, and not from proprietarioTipo.
  terceiro_ = !o.proprietarioCpfCnpj.value_or(QString()).isEmpty();
  // montar() stores "PROPRIO" for the company's own vehicles, which is not among the owner
  // dropdown's codes. Such a vehicle starts at "2", so the dropdown has a valid choice if the
  // switch is later turned on.
  propTipo_ =
      o.proprietarioTipo && *o.proprietarioTipo != QLatin1String("PROPRIO") ? *o.proprietarioTipo : QStringLiteral("2");
  ativo_ = novo ? true : o.ativo;
  // The name given here is the key by which validar() and montar() fetch the field again, so
  // renaming one means changing all three places. Inside this constructor the lambda hides the
  // inherited campo() that those methods call.
  auto campo = [this](const char* nome, const QString& rotulo, const QString& valor, const QString& dica,
                      bool obrigatorio = false, std::shared_ptr<InputFormatter> formato = {}) {
    return novoCampo(nome, rotulo, valor, dica, obrigatorio, std::move(formato));
  };
  // A missing number is shown as 0, so a vehicle stored without a tare opens with "0" in that
  // field.
  auto num = [](const std::optional<qint64>& v) { return QString::number(v.value_or(0)); };
  QList<QWidget*> secoes;
  auto* ident = new QWidget;
  auto* iv = new QVBoxLayout(ident);
  iv->setContentsMargins(0, 0, 0, 0);
  iv->addWidget(ct::linha(
      {{campo("placa", QStringLiteral("Placa"), o.placa.isEmpty() ? QString() : o.placaExibicao(),
              QStringLiteral("Ex: BRA2E19"), true),
        2},
       {campo("uf", QStringLiteral("UF Emplacamento"), novo ? QStringLiteral("SP") : o.ufLicenciamento,
              QStringLiteral("SP"), true),
        1},
       {campo("renavam", QStringLiteral("RENAVAM"), o.renavam.value_or(QString()), QStringLiteral("Opcional")), 2},
       {campo("rntrc", QStringLiteral("RNTRC do Veículo"), o.rntrc.value_or(QString()), QStringLiteral("Opcional")),
        2}}));
  // The kind is a yes/no member shown as two codes: tracao_ true is "1" and false is "0". Clearing
  // the choice falls back to "1", which means traction.
  iv->addWidget(
      ct::linha({{vcEscolha(QStringLiteral("Tipo de Veículo"), tracao_ ? QStringLiteral("1") : QStringLiteral("0"),
                            {{QStringLiteral("1"), QStringLiteral("Veículo de Tração (Cavalo / Caminhão)")},
                             {QStringLiteral("0"), QStringLiteral("Implemento / Reboque / Carreta")}},
                            QStringLiteral("1"),
                            [self](const QString& v) {
                              if (self) self->tracao_ = v == QLatin1String("1");
                            }),
                  2},
                 {vcEscolha(QStringLiteral("Tipo de Rodado"), rodado_,
                            {{"01", "01 - Truck"},
                             {"02", "02 - Toco"},
                             {"03", "03 - Cavalo Mecânico"},
                             {"04", "04 - VAN"},
                             {"05", "05 - Utilitário"},
                             {"06", "06 - Outros"}},
                            QStringLiteral("03"),
                            [self](const QString& v) {
                              if (self) self->rodado_ = v;
                            }),
                  2},
                 {vcEscolha(QStringLiteral("Tipo de Carroceria"), carroceria_,
                            {{"00", "00 - Não Aplicável"},
                             {"01", "01 - Aberta"},
                             {"02", "02 - Fechada / Baú"},
                             {"03", "03 - Granelera"},
                             {"04", "04 - Porta Container"},
                             {"05", "05 - Sider"}},
                            QStringLiteral("02"),
                            [self](const QString& v) {
                              if (self) self->carroceria_ = v;
                            }),
                  2}}));
  secoes << new AppFormSection(QStringLiteral("IDENTIFICAÇÃO DO VEÍCULO"), ident,
                               QStringLiteral("Placa, UF de emplacamento e especificações de tração e carroceria"));
  secoes << new AppFormSection(
      QStringLiteral("CAPACIDADE & CARGA"),
      ct::linha({{campo("tara", QStringLiteral("Tara (kg)"), num(o.tara), QStringLiteral("0"), true), 1},
                 {campo("capKg", QStringLiteral("Capacidade (kg)"), num(o.capacidadeKg), QStringLiteral("0"), true), 1},
                 {campo("capM3", QStringLiteral("Capacidade (m³)"), num(o.capacidadeM3), QStringLiteral("0")), 1}}),
      QStringLiteral("Pesos e medidas para conferência e emissão do manifesto eletrônico (MDF-e)"));
  // The owner's fields are created even for an own-fleet vehicle and merely hidden, so
  // campo("propDoc") and the others can be looked up in either state.
  proprietario_ = new QWidget;
  auto* pv = new QVBoxLayout(proprietario_);
  pv->setContentsMargins(0, 0, 0, 0);
  pv->addWidget(ct::linha(
      {{campo("propDoc", QStringLiteral("CPF/CNPJ do Proprietário"), o.proprietarioCpfCnpj.value_or(QString()), {},
              true, std::make_shared<CpfCnpjInputFormatter>()),
        2},
       {campo("propNome", QStringLiteral("Nome / Razão Social"), o.proprietarioNome.value_or(QString()), {}, true),
        3}}));
  pv->addWidget(ct::linha(
      {{campo("propIe", QStringLiteral("Inscrição Estadual (IE)"), o.proprietarioIe.value_or(QString()),
              QStringLiteral("ISENTO se não houver")),
        2},
       {campo("propUf", QStringLiteral("UF"), o.proprietarioUf.value_or(QStringLiteral("SP")), QStringLiteral("SP"),
              true),
        1},
       {campo("propRntrc", QStringLiteral("RNTRC Proprietário"), o.proprietarioRntrc.value_or(QString()), {}), 2},
       {vcEscolha(QStringLiteral("Tipo de Proprietário"), propTipo_,
                  {{"0", "0 - TAC Agregado"}, {"1", "1 - TAC Independente"}, {"2", "2 - Outros"}}, QStringLiteral("2"),
                  [self](const QString& v) {
                    if (self) self->propTipo_ = v;
                  }),
        2}}));
  proprietario_->setVisible(terceiro_);
  auto* donoBox = new QWidget;
  auto* dv = new QVBoxLayout(donoBox);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->addWidget(AppSwitch::showingPresses(
      terceiro_,
      [self](bool t) {
        if (self) self->setTerceiro(t);
      },
      QStringLiteral("Veículo pertence a terceiro (Agregado / TAC)"),
      QStringLiteral("Veículo de terceiro - Dados cadastrais adicionais obrigatórios para MDF-e"),
      QStringLiteral("Veículo da frota própria da empresa")));
  dv->addWidget(proprietario_);
  secoes << new AppFormSection(
      QStringLiteral("PROPRIETÁRIO DO VEÍCULO"), donoBox,
      QStringLiteral("Indique se o veículo pertence à frota própria ou a transportador autônomo / agregado"));
  secoes << new AppFormSection(
      QStringLiteral("STATUS DO VEÍCULO"),
      AppSwitch::showingPresses(
          ativo_,
          [self](bool a) {
            if (self) self->ativo_ = a;
          },
          QStringLiteral("Veículo ativo na frota"), QStringLiteral("Habilitado para viagens e manifestos de carga"),
          QStringLiteral("Inativo / Manutenção")),
      QStringLiteral("Disponibilidade para operações de transporte e emissão de MDF-e"));
  // The new and edit cases differ only in these texts; the sections above are the same for both
  // and are handed over finished in montarPagina().
  CadastroTransporte::Formulario form;
  form.titulo = novo ? QStringLiteral("Novo Veículo") : QStringLiteral("Editar Veículo");
  form.trilha =
      QStringLiteral("Transporte > Veículos & Frotas > ") + (novo ? QStringLiteral("Novo") : QStringLiteral("Editar"));
  form.rotuloSalvar = novo ? QStringLiteral("Cadastrar Veículo") : QStringLiteral("Salvar Alterações");
  montarPagina(secoes, form);
}

VeiculoFormPage::~VeiculoFormPage() = default;

// Only the visibility changes, so owner data typed before the switch is turned off is still there
// when it is turned on again. What gets saved is decided in montar() from terceiro_.
void VeiculoFormPage::setTerceiro(bool t) {
  terceiro_ = t;
  if (proprietario_) proprietario_->setVisible(t);
}

// Runs every check without returning early, so a blank plate and a three-letter state are both
// marked in one pass. A field that passes gets an empty error text, which removes its previous
// mark.
bool VeiculoFormPage::validar() {
  const QString placa = campo("placa")->text().trimmed();
  // The blank case is tested first so that it gets its own message instead of being reported as an
  // invalid plate.
  const QString erroPlaca = placa.isEmpty()                      ? QStringLiteral("Informe a placa")
                            : !VeiculoModel::validarPlaca(placa) ? QStringLiteral("Placa inválida")
                                                                 : QString();
  campo("placa")->setErrorText(erroPlaca);
  // Only the length is tested here; "sp" passes and montar() stores it as "SP".
  const bool ufOk = campo("uf")->text().trimmed().size() == 2;
  campo("uf")->setErrorText(ufOk ? QString() : QStringLiteral("UF inválida"));
  bool numerosOk = true;
  // A blank number passes, since vcInteiro() reads it as 0 without a reason. The mark is set
  // before the results are combined, so a bad tare does not keep the two capacities from being
  // checked.
  for (const char* nome : {"tara", "capKg", "capM3"}) {
    QString erro;
    vcInteiro(campo(nome)->text(), &erro);
    campo(nome)->setErrorText(erro);
    numerosOk = numerosOk && erro.isEmpty();
  }
  return erroPlaca.isEmpty() && ufOk && numerosOk;
}

VeiculoModel VeiculoFormPage::montar() const {
  // an edit keeps what the form does not show (company, carrier, remark, creation) and a
  // trailer kind the form cannot tell apart
  VeiculoModel v = original_.value_or(VeiculoModel());
  // Only a new vehicle gets its company and time stamps here. Both stamps come from a single clock
  // reading, so they start out equal.
  if (!original_) {
    v.empresaId = deps_.empresaId;
    v.criadoEm = v.atualizadoEm = QDateTime::currentDateTime();
  }
  v.placa = campo("placa")->text().trimmed();
  v.ufLicenciamento = campo("uf")->text().trimmed().toUpper();
  v.renavam = ct::ouNada(campo("renavam")->text());
  v.rntrc = ct::ouNada(campo("rntrc")->text());
  // Traction always overwrites the kind, but the trailer choice does so only when the model still
  // says traction. A traction vehicle switched to "0" becomes reboque, while one that already had
  // another non-traction kind keeps it.
  if (tracao_)
    v.tipoClassificacao = TipoVeiculoClassificacao::tracao;
  else if (v.isTracao())
    v.tipoClassificacao = TipoVeiculoClassificacao::reboque;
  v.tipoRodado = rodado_;
  v.tipoCarroceria = carroceria_;
  // vcInteiro() gives no value only together with a reason, and validar() rejects that case. The
  // outer fallback to 0 therefore matters only when montar() runs on unchecked text.
  v.tara = vcInteiro(campo("tara")->text()).value_or(0);
  v.capacidadeKg = vcInteiro(campo("capKg")->text()).value_or(0);
  v.capacidadeM3 = vcInteiro(campo("capM3")->text()).value_or(0);
  if (terceiro_) {
    v.proprietarioTipo = propTipo_;
    v.proprietarioCpfCnpj = ct::ouNada(campo("propDoc")->text());
    v.proprietarioNome = ct::ouNada(campo("propNome")->text());
    v.proprietarioIe = ct::ouNada(campo("propIe")->text());
    v.proprietarioUf = ct::ouNada(campo("propUf")->text());
    v.proprietarioRntrc = ct::ouNada(campo("propRntrc")->text());
  } else {
    // Turning the switch off has to erase the owner's data as well: a document left behind would
    // make the vehicle reopen as third-party and be listed and counted as such.
    v.proprietarioTipo = QStringLiteral("PROPRIO");
    v.proprietarioCpfCnpj = v.proprietarioNome = v.proprietarioIe = v.proprietarioUf = v.proprietarioRntrc =
        std::nullopt;
  }
  v.ativo = ativo_;
  return v;
}

// The base template does the writing through VeiculoRepository; this method only chooses the
// repository and supplies the messages for the failure, creation and update cases.
void VeiculoFormPage::salvar() {
  gravarConferido<VeiculoRepository>({QStringLiteral("o veículo não foi encontrado após a gravação."),
                                      QStringLiteral("Erro ao Salvar Veículo"),
                                      {},
                                      QStringLiteral("Veículo cadastrado com sucesso!"),
                                      QStringLiteral("Veículo atualizado com sucesso!")});
}

VeiculosScreen::VeiculosScreen(Dependencias deps, QWidget* parent)
    : CadastroTransporteLista(std::move(deps), QStringLiteral("Veiculos"), parent) {
  QPointer<VeiculosScreen> self(this);
  // The empty value stands for no filter and must remain distinct from "0", which means trailers
  // only. The dropdown is created before construir(l) because the page description carries it in
  // l.filtros.
  tipo_ = new AppFilterDropdown({QString(),
                                 {{QString(), QStringLiteral("Tipo: Todos")},
                                  {QStringLiteral("1"), QStringLiteral("Tipo: Tração")},
                                  {QStringLiteral("0"), QStringLiteral("Tipo: Reboque")}},
                                 [self](const QVariant& v) {
                                   if (!self) return;
                                   const QString t = v.toString();
                                   // Maps the three values onto the optional: empty gives no
                                   // value, "1" gives true and "0" gives false. The explicit
                                   // optional is needed because nullopt and a plain bool have no
                                   // common type in a conditional.
                                   self->setFiltro(t.isEmpty() ? std::nullopt
                                                               : std::optional<bool>(t == QLatin1String("1")));
                                 },
                                 QStringLiteral("Tipo: Todos")});
  ct::Lista l;
  l.titulo = QStringLiteral("Veículos & Frotas");
  l.trilha = QStringLiteral("Transporte > Veículos & Frotas");
  l.rotuloNovo = QStringLiteral("Novo Veículo");
  l.dicaBusca = QStringLiteral("Buscar por placa, proprietário ou RENAVAM...");
  l.filtros = tipo_;
  l.colunas = {ct::coluna(QStringLiteral("PLACA / UF"), 2, {}, Qt::AlignLeft, QStringLiteral("placa")),
               ct::coluna(QStringLiteral("TIPO / CATEGORIA"), 2, {}, Qt::AlignLeft, QStringLiteral("tipo")),
               ct::coluna(QStringLiteral("RODADO & CARROCERIA"), 2, {}, Qt::AlignLeft, QStringLiteral("rodado")),
               ct::coluna(QStringLiteral("TARA / CAPACIDADE"), 2, {}, Qt::AlignLeft, QStringLiteral("tara")),
               ct::coluna(QStringLiteral("PROPRIETÁRIO"), 3, {}, Qt::AlignLeft, QStringLiteral("dono")),
               ct::coluna(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  // Both colour rules address columns by position, 5 for the status and 4 for the owner, so
  // inserting or moving a column means adjusting these indexes. They also compare the text made by
  // linha(): rewording "Ativo" there would turn every status grey.
  l.colunas[5].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("Ativo") ? QColor(0x16, 0xA3, 0x4A)
                                                                                  : QColor(0x94, 0xA3, 0xB8);
  };
  l.colunas[4].color = [](const QVariantMap& r) {
    // The accented text needs QStringLiteral; QLatin1String would read its UTF-8 bytes as separate
    // Latin-1 characters and the comparison would fail.
    return r.value(QStringLiteral("dono")).toString() == QStringLiteral("Frota Própria") ? QColor(0x16, 0xA3, 0x4A)
                                                                                         : QColor(0xD9, 0x77, 0x06);
  };
  l.dicaEditar = QStringLiteral("Editar Veículo");
  l.dicaExcluir = QStringLiteral("Excluir Veículo");
  l.iconeVazio = QStringLiteral("directions_car");
  l.tituloVazio = QStringLiteral("Nenhum veículo cadastrado");
  l.subtituloVazio = QStringLiteral("Clique no botão acima para cadastrar veículos da frota ou de terceiros.");
  l.erroCarga = QStringLiteral("Não foi possível listar os veículos: ");
  // The page is built before the first load so that there is a list to fill. Both calls stand in
  // this constructor's body, where virtual calls already reach the overrides of this class; from a
  // base constructor they would not.
  construir(l);
  carregar();
}

VeiculosScreen::~VeiculosScreen() = default;

QList<VeiculoModel> VeiculosScreen::ler(const QString& termo) {
  return VeiculoRepository(ct::repositorio(deps_)).listar(filtro_, ct::ouNada(termo));
}

// Keeps the stored filter and the dropdown in step, so a call from code, such as
// redefinirFiltros(), also changes what the user sees. The member is set before the reload because
// ler() reads it.
void VeiculosScreen::setFiltro(std::optional<bool> tracao) {
  filtro_ = tracao;
  if (tipo_) tipo_->setValue(!tracao ? QString() : *tracao ? QStringLiteral("1") : QStringLiteral("0"));
  carregar();
}

// Tests whether the filter holds a value, not what the value is: the trailer filter is an optional
// holding false and still counts as filtering.
bool VeiculosScreen::filtrando() const { return !busca_.trimmed().isEmpty() || filtro_; }

void VeiculosScreen::redefinirFiltros() { setFiltro(std::nullopt); }

QVariantMap VeiculosScreen::linha(const VeiculoModel& v) const {
  // A non-empty document also proves that the optional holds a value, which is what allows the
  // dereference in the owner text below. If the name is missing, "TAC" stands before the document.
  const bool deTerceiro = !v.proprietarioCpfCnpj.value_or(QString()).isEmpty();
  return {
      {QStringLiteral("placa"), v.placaExibicao() + QStringLiteral("  ") + v.ufLicenciamento},
      {QStringLiteral("tipo"),
       v.isTracao() ? QStringLiteral("Veículo de Tração") : QStringLiteral("Reboque / Implemento")},
      {QStringLiteral("rodado"), v.tipoRodadoDescricao() + QStringLiteral(" • ") + v.tipoCarroceriaDescricao()},
      {QStringLiteral("tara"), QStringLiteral("%1 kg / %2 kg").arg(v.tara.value_or(0)).arg(v.capacidadeKg.value_or(0))},
      {QStringLiteral("dono"), deTerceiro ? v.proprietarioNome.value_or(QStringLiteral("TAC")) +
                                                QStringLiteral(" (%1)").arg(*v.proprietarioCpfCnpj)
                                          : QStringLiteral("Frota Própria")},
      {QStringLiteral("status"), v.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")}};
}

// The figures count the rows in lista_, not the whole table in the database. Trailers are whatever
// is not traction, so 10 rows with 6 traction vehicles give 4.
QList<SummaryCardItem> VeiculosScreen::totais() const {
  int tracao = 0, terceiros = 0;
  for (const VeiculoModel& v : lista_) {
    tracao += v.isTracao() ? 1 : 0;
    terceiros += v.proprietarioCpfCnpj.value_or(QString()).isEmpty() ? 0 : 1;
  }
  return {
      {QStringLiteral("Total de Veículos"),
       QString::number(lista_.size()),
       QStringLiteral("cadastrados na frota"),
       {},
       {}},
      {QStringLiteral("Veículos de Tração"), QString::number(tracao), QStringLiteral("cavalos e caminhões"), {}, {}},
      {QStringLiteral("Reboques / Implementos"),
       QString::number(lista_.size() - tracao),
       QStringLiteral("semirreboques e carretas"),
       {},
       {}},
      {QStringLiteral("Proprietários Terceiros"),
       QString::number(terceiros),
       QStringLiteral("veículos agregados (TAC)"),
       terceiros > 0 ? QColor(0xD9, 0x77, 0x06) : QColor(0x64, 0x74, 0x8B),
       {}}};
}

void VeiculosScreen::excluir(const VeiculoModel& v) {
  // The id is copied because the removal runs later, after the confirmation, when the reference v
  // may no longer point to a living row.
  const QString id = v.id;
  excluirConfirmado(QStringLiteral("Excluir Veículo?"),
                    QStringLiteral("Deseja realmente remover o veículo de placa \"%1\"? Esta ação é "
                                   "irreversível.")
                        .arg(v.placaExibicao()),
                    QStringLiteral("Erro ao Excluir"),
                    [this, id] { VeiculoRepository(ct::repositorio(deps_)).excluir(id); });
}
