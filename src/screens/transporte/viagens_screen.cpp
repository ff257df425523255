/*
 * Lists transport trips and carries them through being started, concluded and deleted.
 * abrirNovaViagem() loads vehicles, drivers and routes into members and opens a dialog whose
 * callbacks store positions in those lists, which iniciarViagem() then turns into a stored trip.
 * Concluding and deleting each take two steps: a public method checks the status and asks for
 * confirmation, and a second one does the write from the trip's id. The three writes first call
 * exigirViagem() and show failures in a popup. The lists and the chosen positions belong together,
 * so replacing one means resetting the other.
 */
#include "screens/transporte/viagens_screen.h"

#include <QVBoxLayout>

#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "repositories/empresa_repository.h"
#include "repositories/motorista_repository.h"
#include "repositories/rota_repository.h"
#include "repositories/veiculo_repository.h"
#include "repositories/viagem_repository.h"
#include "screens/transporte/cadastro_transporte_kit.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/policy/politica_exclusao_transporte.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace ct = CadastroTransporte;

namespace {

// A trip is the transport operation its manifest covers: started, concluded and removed by the
// manifest's right, held while the trip is written.
GuardaDeAcesso::Resultado exigirViagem(const QString& oQue, const std::shared_ptr<Database>& db) {
  return GuardaDeAcesso::exigir({.codigo = QStringLiteral("FISCAL_MDFE_EMIT"), .descricao = oQue}, db);
}

// Statuses without a case of their own, mdfeAutorizado among them, are shown as "Pronta". The text
// is for display only: rules such as vgIniciada() test the status itself.
QString vgBadge(ViagemStatus s) {
  switch (s) {
    case ViagemStatus::encerrada:
      return QStringLiteral("Encerrada");
    case ViagemStatus::emTransito:
      return QStringLiteral("Em Trânsito");
    case ViagemStatus::cancelada:
      return QStringLiteral("Cancelada");
    default:
      return QStringLiteral("Pronta");
  }
}

// Works from the badge text because a column's colour rule receives only the row's display values.
// The texts must match those of vgBadge() letter for letter; anything else gets the amber used for
// "Pronta".
QColor vgCor(const QString& badge) {
  if (badge == QStringLiteral("Encerrada")) return QColor(0x16, 0xA3, 0x4A);
  if (badge == QStringLiteral("Em Trânsito")) return QColor(0x25, 0x63, 0xEB);
  if (badge == QStringLiteral("Cancelada")) return QColor(0xDC, 0x26, 0x26);
  return QColor(0xD9, 0x77, 0x06);
}

// Converts to local time before formatting, so 14:30 UTC reads 11:30 on a machine set to UTC-3. An
// invalid date gives an empty text.
QString vgData(const QDateTime& d) { return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

// Names the statuses that excluir() refuses to delete. A trip that is pronta or cancelada is not
// among them and goes on to the confirmation.
bool vgIniciada(ViagemStatus s) {
  return s == ViagemStatus::emTransito || s == ViagemStatus::encerrada || s == ViagemStatus::mdfeAutorizado;
}

}  // namespace

ViagensScreen::ViagensScreen(Dependencias deps, QWidget* parent) : ListaDocumentosTela(parent), deps_(std::move(deps)) {
  construir();
  carregar();
}

ViagensScreen::~ViagensScreen() = default;

// Null when no dialog is open: the dialog is deleted on closing and the guarded pointer then
// clears itself.
AppDialog* ViagensScreen::dialogoNovo() const { return dialogo_.data(); }

std::shared_ptr<Database> ViagensScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// An injected company wins over the main one. A read failure is logged, not passed on, and gives
// the same result as having no main company: an empty id.
QString ViagensScreen::empresa() const {
  if (deps_.empresaId) return *deps_.empresaId;
  try {
    if (const auto e = EmpresaRepository(db()).getEmpresaPrincipal()) return e->id;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Viagens] Empresa não lida: ") + QString::fromUtf8(e.what()));
  }
  return {};
}

void ViagensScreen::construir() {
  // The page keeps these callbacks, so each one tests the guarded pointer before touching the
  // screen.
  QPointer<ViagensScreen> self(this);
  ListaDocumentos::Pagina p;
  p.titulo = QStringLiteral("Operações & Viagens");
  p.trilha = QStringLiteral("Transporte > Viagens");
  p.novo = [self] {
    if (self) self->abrirNovaViagem();
  };
  p.rotuloNovo = QStringLiteral("Nova Viagem");
  // The values are status names that statusDoValor() hands to statusViagemDe(), so they are keys
  // and not labels; changing one breaks its filter, while the second text can be reworded freely.
  p.status = {{QString(), QStringLiteral("Status: Todos")},
              {QStringLiteral("emTransito"), QStringLiteral("Em Trânsito")},
              {QStringLiteral("encerrada"), QStringLiteral("Encerrada")},
              {QStringLiteral("pronta"), QStringLiteral("Pronta")},
              {QStringLiteral("cancelada"), QStringLiteral("Cancelada")}};
  p.dicaBusca = QStringLiteral("Buscar viagem por número ou CIOT...");
  p.colunas = {ct::coluna(QStringLiteral("NÚMERO"), 1, 100.0, Qt::AlignLeft, QStringLiteral("numero")),
               ct::coluna(QStringLiteral("ORIGEM → DESTINO"), 4, {}, Qt::AlignLeft, QStringLiteral("trajeto")),
               ct::coluna(QStringLiteral("SAÍDA / CHEGADA"), 3, {}, Qt::AlignLeft, QStringLiteral("datas")),
               ct::coluna(QStringLiteral("CIOT"), 2, {}, Qt::AlignLeft, QStringLiteral("ciot")),
               ct::coluna(QStringLiteral("STATUS"), 1, 120.0, Qt::AlignCenter, QStringLiteral("status"))};
  // Addresses the STATUS column by position. The actions column is appended further down, so it
  // does not shift this index; a column inserted before STATUS would.
  p.colunas[4].color = [](const QVariantMap& r) { return vgCor(r.value(QStringLiteral("status")).toString()); };
  AppDataColumn acoes = ct::coluna(QStringLiteral("AÇÕES"), 1, 130.0, Qt::AlignRight, {});
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    // The row number comes from the table, so it is checked against lista_ before use; a number
    // outside the loaded rows gets no buttons.
    if (!self || i < 0 || i >= self->lista_.size()) return {};
    QList<AppRowAction> a;
    // The conclude button appears only on trips in transit, and concluir() repeats the test.
    if (self->lista_.at(i).status == ViagemStatus::emTransito)
      a << AppRowAction{QStringLiteral("check"), QStringLiteral("Concluir"),
                        self->naLinha([self](const ViagemModel& v) {
                          if (self) self->concluir(v);
                        }),
                        QColor(0x16, 0xA3, 0x4A)};
    // Deleting is offered on every row, including started trips, because excluir() answers those
    // with an explanation instead of leaving the user without a button.
    a << AppRowAction{QStringLiteral("delete"), QStringLiteral("Excluir Viagem"),
                      self->naLinha([self](const ViagemModel& v) {
                        if (self) self->excluir(v);
                      }),
                      QColor(0xDC, 0x26, 0x26)};
    return a;
  };
  p.colunas.append(acoes);
  p.iconeVazio = QStringLiteral("map");
  p.tituloVazio = QStringLiteral("Nenhuma viagem registrada");
  p.subtituloVazio = QStringLiteral("Clique no botão acima para iniciar uma nova operação de transporte de carga.");
  p.itemPlural = QStringLiteral("registros");
  p.itemSingular = QStringLiteral("registro");
  p.erroCarga = QStringLiteral("Não foi possível carregar as viagens: ");
  // The qualified name is required: the construir() of this class hides the base version that
  // takes the page description.
  ListaDocumentosTela::construir(p);
}

QList<ViagemModel> ViagensScreen::ler(const std::optional<QString>& termo, const std::optional<ViagemStatus>& status) {
  // Reading needs only the database. The writes further down build their repository through
  // ct::repositorio(), which also receives the outbox and the deletion policy.
  return ViagemRepository({db()}).listar(termo, status);
}

QString ViagensScreen::valorDoStatus(const ViagemStatus& s) const { return nomeStatusViagem(s); }

// The empty value is the filter's "all" entry and becomes no status at all, so ler() passes no
// status restriction to the repository.
std::optional<ViagemStatus> ViagensScreen::statusDoValor(const QString& valor) const {
  return valor.isEmpty() ? std::nullopt : std::optional<ViagemStatus>(statusViagemDe(valor));
}

QVariantMap ViagensScreen::linha(const ViagemModel& v) const {
  // The real departure replaces the planned one as soon as it is known.
  const QString saida = vgData(v.dataSaidaReal.value_or(v.dataSaidaPrevista));
  // The real arrival comes first, then the planned one. A trip planned for 18:00 that arrived at
  // 19:20 shows 19:20, and one with neither time, such as a trip just created by iniciarViagem(),
  // reads "Em andamento".
  const QString chegada = v.dataChegadaReal       ? vgData(*v.dataChegadaReal)
                          : v.dataChegadaPrevista ? vgData(*v.dataChegadaPrevista)
                                                  : QStringLiteral("Em andamento");
  return {{QStringLiteral("numero"), QStringLiteral("#%1").arg(v.numero)},
          {QStringLiteral("trajeto"), v.municipioCarregamentoNome + QLatin1Char('/') + v.municipioCarregamentoUf +
                                          QStringLiteral(" → ") + v.municipioDestinoPrincipalNome + QLatin1Char('/') +
                                          v.municipioDestinoPrincipalUf},
          {QStringLiteral("datas"), QStringLiteral("Saída: ") + saida + QStringLiteral("\nChegada: ") + chegada},
          {QStringLiteral("ciot"), v.ciot.value_or(QStringLiteral("NÃO EXIGIDO"))},
          {QStringLiteral("status"), vgBadge(v.status)}};
}

QList<SummaryCardItem> ViagensScreen::cartoes() const {
  // The figures count the rows in lista_. The three statuses need not add up to the total: with 10
  // trips of which 3 are in transit, 5 closed, 1 ready and 1 cancelled, the cards show 10, 3, 5
  // and 1.
  int transito = 0, encerradas = 0, prontas = 0;
  for (const ViagemModel& v : lista_) {
    transito += v.status == ViagemStatus::emTransito ? 1 : 0;
    encerradas += v.status == ViagemStatus::encerrada ? 1 : 0;
    prontas += v.status == ViagemStatus::pronta ? 1 : 0;
  }
  return {{QStringLiteral("Total de Operações"),
           QString::number(lista_.size()),
           QStringLiteral("viagens registradas"),
           {},
           {}},
          {QStringLiteral("Em Trânsito"), QString::number(transito), QStringLiteral("cargas na estrada"), {}, {}},
          {QStringLiteral("Concluídas / Encerradas"),
           QString::number(encerradas),
           QStringLiteral("entregas finalizadas"),
           QColor(0x16, 0xA3, 0x4A),
           {}},
          {QStringLiteral("Planejadas / Prontas"),
           QString::number(prontas),
           QStringLiteral("aguardando saída"),
           QColor(0xD9, 0x77, 0x06),
           {}}};
}

void ViagensScreen::abrirNovaViagem() {
  try {
    // The lists are kept in members because the dialog remembers positions, not ids. The argument
    // true limits the vehicles to traction ones, as in the kind filter of the vehicle list.
    veiculos_ = VeiculoRepository({db()}).listar(true);
    motoristas_ = MotoristaRepository({db()}).listar(true);
    rotas_ = RotaRepository({db()}).listar();
  } catch (const std::exception& e) {
    showBlurredPopup(this, QStringLiteral("Não foi possível carregar os cadastros: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Carregar"), PopupType::error);
    return;
  }
  // A trip cannot be stored without a vehicle and a driver, so the dialog does not open when
  // either list is empty. Routes are optional and are not tested here.
  if (veiculos_.isEmpty() || motoristas_.isEmpty()) {
    showBlurredPopup(this,
                     QStringLiteral("Cadastre ao menos 1 veículo de tração e 1 motorista antes de iniciar uma viagem."),
                     QStringLiteral("Pré-requisitos Necessários"), PopupType::warning);
    return;
  }
  // Position 0 matches the first item that escolha() preselects, so accepting the dialog untouched
  // saves what it shows. With no routes the position is -1, which iniciarViagem() reads as no
  // route.
  veiculo_ = 0;
  motorista_ = 0;
  rota_ = rotas_.isEmpty() ? -1 : 0;
  // The new text fields start empty and report only changes, so text left from an earlier dialog
  // would otherwise be saved with this trip.
  ciot_.clear();
  observacao_.clear();
  QPointer<ViagensScreen> self(this);
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  // Capturing by reference works because this helper is called only while the method runs. The
  // callback that outlives it, o.onChanged, holds its own copy of aoMudar.
  auto escolha = [&](const char* nome, const QString& rotulo, bool obrigatorio, const QList<AppDropdownItem>& itens,
                     std::function<void(int)> aoMudar) {
    AppDropdown::Options o;
    o.label = rotulo;
    o.isRequired = obrigatorio;
    o.items = itens;
    o.value = itens.isEmpty() ? QVariant() : itens.first().value;
    o.hint = itens.isEmpty() ? QStringLiteral("Nenhuma opção disponível") : QStringLiteral("Selecione uma opção");
    // A cleared choice becomes -1. iniciarViagem() rejects that for the vehicle and the driver and
    // takes it as no route for the third dropdown.
    o.onChanged = [aoMudar](const QVariant& valor) { aoMudar(valor.isValid() ? valor.toInt() : -1); };
    auto* d = new AppDropdown(o);
    d->setObjectName(QString::fromLatin1(nome));
    v->addWidget(d);
  };
  QList<AppDropdownItem> itens;
  // Each item's value is its position in veiculos_, so the list must keep its order until the trip
  // is saved. The drivers and routes below follow the same scheme.
  for (int i = 0; i < veiculos_.size(); ++i) {
    const VeiculoModel& x = veiculos_.at(i);
    itens.append(
        {i,
         QStringLiteral("%1 (%2) - Tara %3 kg").arg(x.placaExibicao(), x.ufLicenciamento).arg(x.tara.value_or(0)),
         {}});
  }
  escolha("veiculo", QStringLiteral("Veículo de Tração"), true, itens, [self](int i) {
    if (self) self->veiculo_ = i;
  });
  itens.clear();
  for (int i = 0; i < motoristas_.size(); ++i)
    itens.append({i, QStringLiteral("%1 (CPF: %2)").arg(motoristas_.at(i).nome, motoristas_.at(i).cpfFormatado()), {}});
  escolha("motorista", QStringLiteral("Motorista / Condutor"), true, itens, [self](int i) {
    if (self) self->motorista_ = i;
  });
  if (!rotas_.isEmpty()) {
    itens.clear();
    for (int i = 0; i < rotas_.size(); ++i)
      itens.append(
          {i,
           QStringLiteral("%1 (%2 → %3)").arg(rotas_.at(i).descricao, rotas_.at(i).origemUf, rotas_.at(i).destinoUf),
           {}});
    escolha("rota", QStringLiteral("Rota / Itinerário Sugerido"), false, itens, [self](int i) {
      if (self) self->rota_ = i;
    });
  }
  AppTextField::Options c;
  c.label = QStringLiteral("Código CIOT (se houver)");
  c.hint = QStringLiteral("Código Identificador da Operação de Transporte");
  c.onChanged = [self](const QString& t) {
    if (self) self->ciot_ = t;
  };
  auto* ciot = new AppTextField(c);
  ciot->setObjectName(QStringLiteral("ciot"));
  v->addWidget(ciot);
  AppTextArea::Options ob;
  ob.label = QStringLiteral("Observações da Operação");
  ob.hint = QStringLiteral("Detalhes da rota, instruções ao motorista...");
  ob.minLines = 2;
  ob.maxLines = 2;
  ob.onChanged = [self](const QString& t) {
    if (self) self->observacao_ = t;
  };
  auto* obs = new AppTextArea(ob);
  obs->setObjectName(QStringLiteral("observacao"));
  v->addWidget(obs);

  // The buttons are created without handlers because the dialog takes them as options and so does
  // not exist yet. The handlers are attached once it does.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* iniciar = AppButton::primary(QStringLiteral("Iniciar Viagem"), {});
  iniciar->setObjectName(QStringLiteral("iniciarViagem"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Agregador de transporte: Veículo, Motorista, Rota, MDF-e e Cargas");
  o.actions = {cancelar, iniciar};
  o.maxWidth = 560;
  auto* dialogo = new AppDialog(window(), QStringLiteral("Iniciar Nova Viagem / Operação de Carga"), corpo, o);
  dialogo->setObjectName(QStringLiteral("novaViagemDialog"));
  // The dialog deletes itself when closed, which is why dialogo_ and dp are guarded pointers and
  // are tested before each use.
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo_ = dialogo;
  QPointer<AppDialog> dp(dialogo);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  // Pressing the button does not close the dialog. iniciarViagem() closes it only after a
  // successful save, so a failure leaves the user's entries in place.
  iniciar->setOnPressed([self] {
    if (self) self->iniciarViagem();
  });
  dialogo->openOver();
}

// Sets the same positions the dropdowns write, without moving the dropdowns themselves. Nothing is
// checked here; iniciarViagem() tests the ranges.
void ViagensScreen::escolher(int veiculo, int motorista, int rota) {
  veiculo_ = veiculo;
  motorista_ = motorista;
  rota_ = rota;
}
void ViagensScreen::setCiot(const QString& ciot) { ciot_ = ciot; }
void ViagensScreen::setObservacao(const QString& obs) { observacao_ = obs; }

void ViagensScreen::iniciarViagem() {
  // Catches both a cleared choice, stored as -1, and a position beyond the loaded lists. The route
  // is left out of the test because a trip may have none.
  if (veiculo_ < 0 || veiculo_ >= veiculos_.size() || motorista_ < 0 || motorista_ >= motoristas_.size()) {
    // The message belongs over the dialog while one is open and over the screen otherwise. The
    // cast gives the two pointer types a common one, without which the conditional does not
    // compile.
    showBlurredPopup(dialogo_ ? static_cast<QWidget*>(dialogo_.data()) : this,
                     QStringLiteral("Selecione o veículo de tração e o motorista."),
                     QStringLiteral("Dados Incompletos"), PopupType::warning);
    return;
  }
  // The clock is read once, so the planned and real departure and both time stamps of the trip are
  // identical.
  const QDateTime agora = (deps_.relogio ? *deps_.relogio : Clock::system()).now().toLocalTime();
  ViagemModel v;
  v.empresaId = empresa();
  v.numero = 0;  // the company's next number, given where it is stored
  v.status = ViagemStatus::emTransito;
  v.veiculoTracaoId = veiculos_.at(veiculo_).id;
  // Any position outside the list means no route, so rota may be null and each use below has to
  // test it. The pointer refers into rotas_, which must not change while it is in use.
  const RotaModel* rota = rota_ >= 0 && rota_ < rotas_.size() ? &rotas_.at(rota_) : nullptr;
  if (rota) v.rotaId = rota->id;
  v.municipioCarregamentoNome = rota ? rota->origemMunicipioNome : QStringLiteral("CIDADE ORIGEM");
  v.municipioCarregamentoUf = rota ? rota->origemUf : QStringLiteral("SP");
  v.municipioDestinoPrincipalNome = rota ? rota->destinoMunicipioNome : QStringLiteral("CIDADE DESTINO");
  v.municipioDestinoPrincipalUf = rota ? rota->destinoUf : QStringLiteral("SP");
  v.dataSaidaPrevista = agora;
  v.dataSaidaReal = agora;
  v.criadoEm = v.atualizadoEm = agora;
  v.observacao = observacao_.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(observacao_.trimmed());
  // A blank code has to be stored as no value: linha() writes "NÃO EXIGIDO" only when the value is
  // missing, and an empty text would leave the cell blank.
  v.ciot = ciot_.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(ciot_.trimmed());
  try {
    // The permission is asked for before the write, and its result is given a name so that it
    // lives until the end of the try block; an unnamed temporary would be gone before salvar()
    // starts.
    const auto ato = exigirViagem(QStringLiteral("iniciar viagens"), db());
    ViagemRepository(ct::repositorio(db(), deps_.outbox, deps_.politica)).salvar(v, {motoristas_.at(motorista_).id});
  } catch (const std::exception& e) {
    showBlurredPopup(dialogo_ ? static_cast<QWidget*>(dialogo_.data()) : this,
                     QStringLiteral("Não foi possível iniciar a viagem: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Salvar Viagem"), PopupType::error);
    return;
  }
  // Reached only after a successful save. The dialog may be missing, for instance when the choices
  // came from escolher(), hence the test.
  if (dialogo_) dialogo_->accept();
  carregar();
}

void ViagensScreen::concluir(const ViagemModel& v) {
  // Repeats the condition of the row button, since this method is public and can be called with a
  // trip in another status.
  if (v.status != ViagemStatus::emTransito) return;
  QPointer<ViagensScreen> self(this);
  // Only the id is kept for the answer, because the reference v may have lost its row by the time
  // the user confirms.
  const QString id = v.id;
  AppConfirmDialog::show(this, QStringLiteral("Concluir Operação de Transporte?"),
                         QStringLiteral("Deseja encerrar a viagem nº %1? Esta ação registrará a data de chegada e "
                                        "atualizará o status.")
                             .arg(v.numero),
                         QStringLiteral("Concluir Viagem"), [self, id](bool ok) {
                           if (self && ok) self->confirmarConclusao(id);
                         });
}

void ViagensScreen::confirmarConclusao(const QString& id) {
  try {
    const auto ato = exigirViagem(QStringLiteral("concluir viagens"), db());
    // Only the id is passed on; the resulting status and any arrival date are left to the
    // repository.
    ViagemRepository(ct::repositorio(db(), deps_.outbox, deps_.politica)).atualizarStatus(id);
  } catch (const std::exception& e) {
    showBlurredPopup(this, QStringLiteral("Não foi possível concluir a viagem: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Concluir"), PopupType::error);
  }
  // Runs after a failure as well, so the list shows what is actually stored once the error has
  // been reported.
  carregar();
}

void ViagensScreen::excluir(const ViagemModel& v) {
  // The status is tested before the user is asked, so a trip in transit gets the explanation and
  // no confirmation, while one that is pronta goes straight to the question.
  if (vgIniciada(v.status)) {
    showBlurredPopup(this,
                     QStringLiteral("A viagem nº %1 já foi autorizada/iniciada e não pode ser excluída fisicamente. "
                                    "Utilize a opção de Encerramento ou Cancelamento de MDF-e se legalmente elegível.")
                         .arg(v.numero),
                     QStringLiteral("Operação Bloqueada pela Governança"), PopupType::warning);
    return;
  }
  QPointer<ViagensScreen> self(this);
  const QString id = v.id;
  ConfirmDeleteDialog::open(this, QStringLiteral("Excluir Viagem?"),
                            QStringLiteral("Deseja realmente remover o registro da viagem nº %1?").arg(v.numero),
                            [self, id] {
                              if (self) self->confirmarExclusao(id);
                            });
}

void ViagensScreen::confirmarExclusao(const QString& id) {
  // When no policy was injected, deletion fills in the operational default explicitly; starting
  // and concluding pass deps_.politica on as it is, even when null.
  PoliticaExclusaoTransporte* politica = deps_.politica ? deps_.politica : &PoliticaExclusaoOperacional::padrao();
  try {
    const auto ato = exigirViagem(QStringLiteral("excluir viagens"), db());
    ViagemRepository(ct::repositorio(db(), deps_.outbox, politica)).excluir(id);
  } catch (const OperationPolicyViolationException& e) {
    showBlurredPopup(this, e.mensagem(), QStringLiteral("Erro ao Excluir"), PopupType::error);
    return;
  } catch (const std::exception& e) {
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Excluir"), PopupType::error);
    return;
  }
  // Both handlers return early, so the list is reloaded only when the deletion went through.
  carregar();
}
