/*
 * Shows access profiles as a searchable table and edits one at a time in a form stacked over it.
 * The screen merges built-in cards with the stored profiles by id; a row action turns the table
 * row into a card position, and that into a CargoModel. The form keeps a working list of
 * permission codes, redraws its groups from that list after a change, and stores nothing until its
 * save runs. Closing the form goes back to the list and reloads it. The list widgets must exist
 * before the first load, which fills them.
 */
#include "screens/usuarios/perfis_acesso_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "core/widgets/app_toast.h"
#include "repositories/cargo_repository.h"
#include "repositories/permissao_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/perfil_acesso_form.h"
#include "services/printing/export_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/usuarios/perfis_acesso_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// The caller's style comes after the transparent background, so a background given there wins: the
// count badge of a module passes #E0E7FF and gets it. Without `parent` the label has no owner
// until it is put in a layout.
QLabel* rotuloPerfis(const QString& texto, const QString& estilo, QWidget* parent = nullptr) {
  auto* l = new QLabel(texto, parent);
  // labels sit on white cards inside tinted pages: no inherited fill
  l->setStyleSheet(QStringLiteral("background:transparent;") + estilo);
  l->setWordWrap(true);
  return l;
}

// One entry of the matrix: a click anywhere on it toggles the code.
class LinhaPermissao : public QWidget {
 public:
  // The row does not hold the selection: it shows `marcada` as it was when built and reports
  // clicks through `alternar`. The new state appears when the form rebuilds its groups.
  LinhaPermissao(const PermissaoModel& p, bool marcada, std::function<void()> alternar, QWidget* parent)
      : QWidget(parent), alternar_(std::move(alternar)) {
    setObjectName(QStringLiteral("permissao_") + p.code);
    setCursor(Qt::PointingHandCursor);
    setToolTip(p.descricao.isEmpty() ? p.nome : p.descricao);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    auto* box = new QCheckBox(this);
    box->setChecked(marcada);
    // clicked is sent for the user's click and not for setChecked, so giving the box its first
    // state toggles nothing.
    connect(box, &QCheckBox::clicked, this, [this] { alternar_(); });
    row->addWidget(box);
    auto* textos = new QVBoxLayout;
    // The title is markup, so the name is escaped; a name holding "<" would otherwise be read as
    // the start of a tag.
    QString titulo = QStringLiteral("<b>%1</b>").arg(p.nome.toHtmlEscaped());
    if (p.isCritical)
      titulo += QStringLiteral(
          " <span style='background:#FEF3C7;color:#B45309;font-size:10px;font-weight:700'>&nbsp;CRÍTICA&nbsp;</span>");
    textos->addWidget(rico(rotuloPerfis(titulo, QStringLiteral("color:#0F172A;font-size:13px;"))));
    if (!p.descricao.isEmpty())
      textos->addWidget(rotuloPerfis(p.descricao, QStringLiteral("color:#64748B;font-size:12px;")));
    row->addLayout(textos, 1);
    row->addWidget(rotuloPerfis(p.code, QStringLiteral("color:#94A3B8;font-family:monospace;font-size:11px;")));
  }

 protected:
  // Catches presses on the texts and the empty space of the row. The check box handles a press on
  // itself and reports it by clicked, so one click does not toggle the code twice.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) alternar_();
  }

 private:
  // Called without a test, so it must hold a function; an empty std::function would throw.
  std::function<void()> alternar_;
};

// Works only on a frame whose object name is "card". The name in the selector matters because
// QLabel derives from QFrame: with a bare QFrame rule the labels inside a card would get the
// border too.
const QString kEstiloCard =
    QStringLiteral("QFrame#card { background:white; border:1px solid #E2E8F0; border-radius:10px; }");

}  // namespace

// ---------------------------------------------------------------- form

PerfilAcessoFormPage::PerfilAcessoFormPage(std::optional<CargoModel> perfil, QList<PermissaoModel> catalogo,
                                           std::function<void()> fechar, QWidget* parent)
    : QWidget(parent), perfil_(std::move(perfil)), catalogo_(std::move(catalogo)), fechar_(std::move(fechar)) {
  // No profile means a new one. A card of the system that is not stored yet arrives here with a
  // value, though without permission codes, so its form says "Editar" and opens with nothing
  // selected.
  const bool novo = !perfil_.has_value();
  if (perfil_) {
    QStringList codes(perfil_->permissionCodes.begin(), perfil_->permissionCodes.end());
    // The codes come from a QSet, which has no fixed order; sorting gives the working list the
    // same start each time. Codes ticked later are appended at the end.
    codes.sort();
    selecionadas_ = codes;
  }
  // The callbacks below are kept by other widgets, so they hold the page weakly and do nothing
  // once it is gone.
  QPointer<PerfilAcessoFormPage> self(this);
  // Shared by the header's back button and the footer's cancel: both leave without saving and
  // without asking.
  auto fecharAcao = [self] {
    if (self && self->fechar_) self->fechar_();
  };

  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Novo Perfil de Acesso") : QStringLiteral("Editar Perfil");
  h.subtitle = QStringLiteral("Configurações > Usuários > Perfis de Acesso > ") +
               (novo ? QStringLiteral("Novo") : QStringLiteral("Editar"));
  h.onBack = fecharAcao;

  // identification
  auto* ident = new QWidget;
  auto* identGrid = new QGridLayout(ident);
  identGrid->setContentsMargins(0, 0, 0, 0);
  AppTextField::Options on;
  on.label = QStringLiteral("Nome do Perfil *");
  on.hint = QStringLiteral("ex: Supervisor de Caixa Sênior");
  on.initialValue = perfil_ ? perfil_->nome : QString();
  nome_ = new AppTextField(on);
  nome_->setObjectName(QStringLiteral("nomePerfil"));
  ativo_ = new QCheckBox;
  ativo_->setChecked(perfil_ ? perfil_->ativo : true);
  auto rotuloAtivo = [this] {
    ativo_->setText(ativo_->isChecked() ? QStringLiteral("Perfil Ativo") : QStringLiteral("Perfil Inativo"));
    ativo_->setStyleSheet(ativo_->isChecked() ? QStringLiteral("color:#16A34A;font-weight:600;")
                                              : QStringLiteral("color:#64748B;font-weight:600;"));
  };
  // Run once by hand, because the box got its state before the signal was connected and the label
  // would otherwise stay blank until the first click.
  rotuloAtivo();
  connect(ativo_, &QCheckBox::toggled, this, rotuloAtivo);
  AppTextField::Options od;
  od.label = QStringLiteral("Descrição e Finalidade");
  od.hint = QStringLiteral("Descreva as responsabilidades e o escopo de atuação deste perfil...");
  od.initialValue = perfil_ ? perfil_->descricao : QString();
  descricao_ = new AppTextField(od);
  identGrid->addWidget(nome_, 0, 0);
  identGrid->addWidget(ativo_, 0, 1, Qt::AlignBottom);
  identGrid->addWidget(descricao_, 1, 0, 1, 2);
  identGrid->setColumnStretch(0, 1);

  // limits
  const PerfilAcessoForm::Limites l = PerfilAcessoForm::limitesDoPerfil(perfil_);
  enum class Tipo { percentual, dinheiro, dias };
  // The order here is a contract with salvar(), which reads limites_ by index: 0 is the item
  // discount and 5 the credit term. Moving, adding or removing a row means changing the indexes
  // there as well.
  const struct {
    const char* rotulo;
    const char* dica;
    QString valor;
    Tipo tipo;
  } campos[] = {{"Desconto Máx. Item (%)", "ex: 5,00", l.descontoItem, Tipo::percentual},
                {"Desconto Máx. Venda (%)", "ex: 5,00", l.descontoVenda, Tipo::percentual},
                {"Teto Sangria (R$)", "ex: 500,00", l.tetoSangria, Tipo::dinheiro},
                {"Teto Suprimento (R$)", "ex: 1.000,00", l.tetoSuprimento, Tipo::dinheiro},
                {"Teto Estorno (R$)", "ex: 500,00", l.tetoEstorno, Tipo::dinheiro},
                {"Prazo Máx. Fiado (Dias)", "ex: 30", l.prazoFiado, Tipo::dias}};
  auto* lim = new QWidget;
  auto* limGrid = new QGridLayout(lim);
  limGrid->setContentsMargins(0, 0, 0, 0);
  int i = 0;
  for (const auto& c : campos) {
    AppTextField::Options o;
    o.label = QString::fromUtf8(c.rotulo);
    o.hint = QString::fromUtf8(c.dica);
    o.initialValue = c.valor;
    // the kit's number fields: what is typed is shown and read the Brazilian way
    AppTextField* f = nullptr;
    if (c.tipo == Tipo::percentual)
      f = new AppPercentageField(o);
    else if (c.tipo == Tipo::dinheiro)
      f = new AppCurrencyField(o);
    else
      f = new AppNumberField(o, AppNumberField::NumberOptions{.decimal = false});
    limites_ << f;
    // Two rows of three columns: field 2 lands in row 0, column 2, and field 4 in row 1, column 4
    // - 3 = 1.
    limGrid->addWidget(f, i < 3 ? 0 : 1, i < 3 ? i : i - 3);
    ++i;
  }

  // permissions
  auto* perms = new QWidget;
  auto* permsBox = new QVBoxLayout(perms);
  permsBox->setContentsMargins(0, 0, 0, 0);
  auto* buscaRow = new QHBoxLayout;
  AppTextField::Options ob;
  ob.label = QStringLiteral("Buscar Permissão");
  ob.prefixIcon = QStringLiteral("search");
  ob.hint = QStringLiteral("Pesquise por nome, módulo ou palavra-chave (cancelar, estorno, fiscal...)");
  ob.onChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  buscaRow->addWidget(new AppTextField(ob), 1);
  auto* limpar = AppButton::secondary(QStringLiteral("Limpar Todas"), [self] {
    if (self) self->limparTodas();
  });
  buscaRow->addWidget(limpar, 0, Qt::AlignBottom);
  permsBox->addLayout(buscaRow);
  // This container stays for the life of the page; reconstruirGrupos() replaces only what is in
  // its layout.
  grupos_ = new QWidget;
  gruposLayout_ = new QVBoxLayout(grupos_);
  gruposLayout_->setContentsMargins(0, 8, 0, 0);
  gruposLayout_->setSpacing(10);
  permsBox->addWidget(grupos_);

  // The subtitle is given the current count text, which is also what the loop below searches for.
  // The selection must not change between the two, or the label would not be found.
  auto* secaoPerms = new AppFormSection(QStringLiteral("PERMISSÕES GRANULARES"), perms, tituloSecaoPermissoes());
  subtitulo_ = nullptr;
  // The section is not asked for its subtitle label, so the label is recognised by its text. If
  // none matches, subtitulo_ stays null and the count is simply not refreshed.
  for (QLabel* lb : secaoPerms->findChildren<QLabel*>())
    if (lb->text() == tituloSecaoPermissoes()) subtitulo_ = lb;

  AppFormFooter::Options fo;
  fo.onCancel = fecharAcao;
  fo.saveLabel = novo ? QStringLiteral("Cadastrar Perfil") : QStringLiteral("Salvar Alterações");
  fo.onSave = [self] {
    if (self) self->salvar();
  };
  footer_ = new AppFormFooter(fo);

  AppFormPage::Options po;
  po.header = new AppPageHeader(h);
  po.children = {new AppFormSection(QStringLiteral("IDENTIFICAÇÃO DO PERFIL"), ident,
                                    QStringLiteral("Identificação e escopo de atuação do perfil de acesso")),
                 new AppFormSection(QStringLiteral("PARÂMETROS E LIMITES QUANTITATIVOS DO PDV"), lim,
                                    QStringLiteral("Limites financeiros e operacionais permitidos no ponto de venda")),
                 secaoPerms};
  po.footer = footer_;
  // A save asked for by the page goes through the footer, and is dropped while another one is
  // running.
  po.onSave = [self] {
    if (self && !self->salvando_) self->footer_->requestSave();
  };
  auto* page = new AppFormPage(po, this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(page);
  // Comes last because it needs gruposLayout_ and refreshes subtitulo_, both set above.
  reconstruirGrupos();
}

// Counts the whole working list, including selected codes that the current search hides.
QString PerfilAcessoFormPage::tituloSecaoPermissoes() const {
  return QString::number(selecionadas_.size()) + QStringLiteral(" permissões ativas selecionadas para este perfil");
}

// Changes what is shown and leaves the selection alone: a code ticked before the search stays
// ticked while it is out of sight.
void PerfilAcessoFormPage::setBusca(const QString& texto) {
  busca_ = texto.trimmed();
  reconstruirGrupos();
}

// removeOne tells whether the code was there, so one call both tests and removes; only a code that
// was absent is appended. This keeps the list free of duplicates.
void PerfilAcessoFormPage::alternar(const QString& code) {
  if (!selecionadas_.removeOne(code)) selecionadas_.append(code);
  reconstruirGrupos();
}

// Groups the catalogue again with the current search, so it acts on the entries the user sees
// under that module and not on those the search filtered out.
void PerfilAcessoFormPage::alternarModulo(const QString& modulo) {
  for (const auto& g : PerfilAcessoForm::agruparPorModulo(catalogo_, busca_)) {
    if (g.modulo != modulo) continue;
    // With 5 entries shown and 3 ticked, `todas` becomes false and the 2 missing codes are added;
    // a second click finds all 5 and removes them. The answer is settled before the second loop
    // starts changing the list.
    bool todas = true;
    for (const auto& p : g.entradas) todas = todas && selecionadas_.contains(p.code);
    for (const auto& p : g.entradas) {
      if (todas)
        selecionadas_.removeAll(p.code);
      else if (!selecionadas_.contains(p.code))
        selecionadas_.append(p.code);
    }
  }
  reconstruirGrupos();
}

void PerfilAcessoFormPage::limparTodas() {
  // Ignores the search: codes hidden at the moment are cleared as well.
  selecionadas_.clear();
  reconstruirGrupos();
}

void PerfilAcessoFormPage::reconstruirGrupos() {
  // Done before the groups, so the count is right even when the search finds nothing and the
  // method returns early.
  if (subtitulo_) subtitulo_->setText(tituloSecaoPermissoes());
  while (QLayoutItem* it = gruposLayout_->takeAt(0)) {
    // Deferred, because the rebuild may have been started by a button inside the very card being
    // removed: the module button calls alternarModulo() directly, and its click is still being
    // handled here.
    if (it->widget()) it->widget()->deleteLater();
    // takeAt hands the layout item to the caller, and deleting the item does not delete its
    // widget; both have to be released.
    delete it;
  }
  const auto grupos = PerfilAcessoForm::agruparPorModulo(catalogo_, busca_);
  if (grupos.isEmpty()) {
    gruposLayout_->addWidget(rotuloPerfis(QStringLiteral("Nenhuma permissão encontrada para a busca."),
                                          QStringLiteral("color:#64748B;padding:12px;")));
    return;
  }
  QPointer<PerfilAcessoFormPage> self(this);
  for (const auto& g : grupos) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(kEstiloCard);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    int marcadas = 0;
    for (const auto& p : g.entradas) marcadas += selecionadas_.contains(p.code) ? 1 : 0;
    // Compares against the entries shown. With a search that leaves 2 of a module's 9 entries,
    // both ticked, the badge reads 2/2 and the button offers to untick. alternarModulo() uses the
    // same grouping, so label and action agree.
    const bool todas = marcadas == g.entradas.size();
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("cabecalhoModulo"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(QStringLiteral("QWidget#cabecalhoModulo{background:#F8FAFC;border-bottom:1px solid #E2E8F0;}"));
    auto* hr = new QHBoxLayout(head);
    hr->setContentsMargins(12, 8, 12, 8);
    hr->addWidget(rico(rotuloPerfis(QStringLiteral("<b>%1</b>").arg(g.modulo.toHtmlEscaped()),
                                    QStringLiteral("color:#0F172A;font-size:13px;border:none;"))));
    hr->addWidget(rotuloPerfis(QStringLiteral("%1/%2").arg(marcadas).arg(g.entradas.size()),
                               QStringLiteral("background:#E0E7FF;color:#3730A3;border-radius:8px;padding:1px 8px;"
                                              "font-size:11px;font-weight:700;border:none;")));
    hr->addStretch();
    // Copied for the callback, since `g` refers to a local list that is gone when the button is
    // clicked.
    const QString modulo = g.modulo;
    auto* botao = AppButton::ghost(todas ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                   todas ? QStringLiteral("Desmarcar Módulo") : QStringLiteral("Selecionar Módulo"),
                                   [self, modulo] {
                                     if (self) self->alternarModulo(modulo);
                                   });
    botao->setButtonSize(AppButtonSize::small);
    hr->addWidget(botao);
    col->addWidget(head);
    for (const auto& p : g.entradas) {
      const QString code = p.code;
      col->addWidget(new LinhaPermissao(
          p, selecionadas_.contains(code),
          [self, code] {
            // The toggle waits for the next turn of the event loop, so the row finishes its mouse
            // event before the rebuild removes it. The page may be closed in between, hence the
            // second test inside the queued call.
            if (self)
              QMetaObject::invokeMethod(
                  self,
                  [self, code] {
                    if (self) self->alternar(code);
                  },
                  Qt::QueuedConnection);
          },
          card));
    }
    gruposLayout_->addWidget(card);
  }
}

// Checks the name, builds a CargoModel from the fields, stores it and reads it back for the
// message. The form stays open after an error, with what was typed still in place.
void PerfilAcessoFormPage::salvar() {
  // Stops a second save from starting while the first has not finished.
  if (salvando_) return;
  if (nome_->text().trimmed().isEmpty()) {
    // Returns before salvando_ is set, so there is no state to undo and the user can try again at
    // once.
    nome_->setErrorText(QStringLiteral("Informe o nome do perfil"));
    return;
  }
  // Removes the message left by an earlier attempt with an empty name.
  nome_->setErrorText({});
  salvando_ = true;
  footer_->setSaving(true);
  QPointer<PerfilAcessoFormPage> self(this);
  try {
    PerfilAcessoForm::Limites l;
    // The indexes follow the order of `campos` in the constructor. The texts are passed on as
    // shown in the fields; parametrosDosLimites() turns them into the stored parameters.
    l.descontoItem = limites_[0]->text();
    l.descontoVenda = limites_[1]->text();
    l.tetoSangria = limites_[2]->text();
    l.tetoSuprimento = limites_[3]->text();
    l.tetoEstorno = limites_[4]->text();
    l.prazoFiado = limites_[5]->text();
    CargoModel c;
    // The form has no fields for these values, so they are carried over from the profile it was
    // opened with; otherwise an edit would lose them. The id matters most: a card not stored yet,
    // such as role-fiscal, keeps that id and can be matched to its card after the reload.
    if (perfil_) {
      c.id = perfil_->id;
      c.isSystem = perfil_->isSystem;
      // A transient card has no creation date, so it gets the current time as a new profile does.
      c.criadoEm = perfil_->criadoEm.isValid() ? perfil_->criadoEm : QDateTime::currentDateTime();
      // the profile as this form read it: the save is judged over it
      c.atualizadoEm = perfil_->atualizadoEm;
    } else {
      c.criadoEm = QDateTime::currentDateTime();
    }
    c.nome = nome_->text().trimmed();
    c.descricao = descricao_->text().trimmed();
    c.ativo = ativo_->isChecked();
    c.parametros = PerfilAcessoForm::parametrosDosLimites(l);
    // Back to a set, where the order of clicking no longer matters.
    c.permissionCodes = QSet<QString>(selecionadas_.begin(), selecionadas_.end());
    // Returns the id to read back, which for a new profile is not known before this call.
    const QString id = PerfisAcessoService::salvar(c, c.permissionCodes);
    // the count shown is the stored one, read back
    const std::optional<CargoModel> lido = CargoRepository().getById(id);
    if (!lido) throw AppException(QStringLiteral("O perfil não foi encontrado depois de salvo."));
    const int n = lido->permissoesCount();
    // Released before the popup, so the footer is no longer in its saving state behind the
    // message.
    salvando_ = false;
    footer_->setSaving(false);
    BlurredPopupOptions po;
    // The form closes when the message is confirmed, not when the save ends. Closing goes through
    // fechar_, which makes the screen reload its cards.
    po.onConfirm = [self] {
      if (self && self->fechar_) self->fechar_();
    };
    showBlurredPopup(this,
                     QStringLiteral("O perfil \"%1\" com %2 permissões foi salvo com sucesso.").arg(c.nome).arg(n),
                     QStringLiteral("Perfil Salvo"), PopupType::success, po);
  } catch (const std::exception& e) {
    // The page is checked first, as everything after this line uses its members or takes it as the
    // popup's parent.
    if (!self) return;
    // Both the flag and the footer must be reset here as well; a flag left set would make salvar()
    // return at once on each later try.
    salvando_ = false;
    footer_->setSaving(false);
    showBlurredPopup(this, QStringLiteral("Não foi possível salvar o perfil: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Salvar"), PopupType::error);
  }
}

// ---------------------------------------------------------------- list

const QList<PerfisAcessoScreen::Cartao>& PerfisAcessoScreen::cartoesDoSistema() {
  // each under the id the structure pass seeds it with
  static const QList<Cartao> lista = {
      {QStringLiteral("Administrador"),
       QStringLiteral("Acesso irrestrito a todos os módulos, configurações e governança do sistema."),
       {QStringLiteral("Todos os módulos")},
       140,
       1,
       QStringLiteral("role-admin")},
      {QStringLiteral("Compras"),
       QStringLiteral("Cotações, pedidos de compra, cadastro de fornecedores e recebimento de notas."),
       {QStringLiteral("Compras"), QStringLiteral("Estoque")},
       12,
       0,
       QStringLiteral("role-compras")},
      {QStringLiteral("Consulta"),
       QStringLiteral("Acesso somente leitura para consulta rápida de preços, estoque e clientes."),
       {QStringLiteral("Vendas"), QStringLiteral("Estoque"), QStringLiteral("Clientes")},
       3,
       0,
       QStringLiteral("role-consulta")},
      {QStringLiteral("Estoque"),
       QStringLiteral("Controle físico de mercadorias, inventário, ajustes e transferências."),
       {QStringLiteral("Estoque")},
       7,
       0,
       QStringLiteral("role-estoque")},
      {QStringLiteral("Financeiro"),
       QStringLiteral("Gestão de contas a pagar, receber, livro caixa, conciliação bancária e fluxo de caixa."),
       {QStringLiteral("Financeiro")},
       13,
       0,
       QStringLiteral("role-financeiro")},
      {QStringLiteral("Fiscal"),
       QStringLiteral("Emissão e gestão de documentos fiscais (NFC-e, NF-e, NFS-e, MDF-e, DANFEs e XMLs)."),
       {QStringLiteral("Fiscal")},
       13,
       0,
       QStringLiteral("role-fiscal")},
      {QStringLiteral("Gerência"),
       QStringLiteral("Acesso estratégico a vendas, lucratividade, custos de mercadorias e relatórios executivos."),
       {QStringLiteral("Relatórios"), QStringLiteral("Vendas"), QStringLiteral("Financeiro")},
       18,
       0,
       QStringLiteral("role-gerencia")},
      {QStringLiteral("Operador de Caixa"),
       QStringLiteral("Operação diária de vendas no PDV, abertura/fechamento e recebimento de pagamentos."),
       {QStringLiteral("Vendas"), QStringLiteral("Caixa")},
       33,
       0,
       QStringLiteral("role-operador-caixa")},
      {QStringLiteral("Supervisor"),
       QStringLiteral("Supervisão de frente de caixa, autorização de cancelamentos, estornos com teto e sangrias."),
       {QStringLiteral("Vendas"), QStringLiteral("Caixa"), QStringLiteral("Relatórios")},
       77,
       0,
       QStringLiteral("role-supervisor")},
  };
  // Built on the first call and shared from then on. montarCartoes() works on a copy, so the
  // figures written here remain as the fallback for cards that have no stored profile.
  return lista;
}

PerfisAcessoScreen::PerfisAcessoScreen(QWidget* parent) : QWidget(parent) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget(this);
  root->addWidget(pilha_);
  // Must come before carregar(), which ends by filling the table, the figures and the footer
  // created here.
  montarLista();
  carregar();
}

void PerfisAcessoScreen::montarLista() {
  QPointer<PerfisAcessoScreen> self(this);
  lista_ = new QWidget;
  lista_->setObjectName(QStringLiteral("listaPerfis"));
  lista_->setAttribute(Qt::WA_StyledBackground);
  lista_->setStyleSheet(QStringLiteral("QWidget#listaPerfis{background:#F8FAFC;}"));
  auto* col = new QVBoxLayout(lista_);
  col->setContentsMargins(20, 16, 20, 16);
  col->setSpacing(14);

  auto* head = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  auto* titulo = rico(rotuloPerfis(QStringLiteral("<b>Perfis de Acesso (RBAC)</b> ⓘ"),
                                   QStringLiteral("color:#0F172A;font-size:20px;")));
  titulo->setToolTip(QStringLiteral("Gerenciamento de Perfis e Permissões Baseadas em Papéis"));
  titulos->addWidget(titulo);
  titulos->addWidget(rotuloPerfis(QStringLiteral("Gerencie os perfis de acesso do sistema. Cada perfil define quais "
                                                 "funcionalidades o usuário pode utilizar."),
                                  QStringLiteral("color:#64748B;font-size:13px;")));
  head->addLayout(titulos, 1);
  auto* arvore = AppButton::secondary(QStringLiteral("Ver árvore de permissões"), [self] {
    if (self) self->mostrarArvore();
  });
  arvore->setIconName(QStringLiteral("account_tree"));
  head->addWidget(arvore, 0, Qt::AlignTop);
  auto* novo = AppButton::primary(QStringLiteral("+ Novo Perfil"), [self] {
    if (self) self->abrirNovo();
  });
  head->addWidget(novo, 0, Qt::AlignTop);
  col->addLayout(head);

  auto* kpis = new QHBoxLayout;
  kpis->setSpacing(12);
  // The order must match figuras(): the value labels are collected in this order and filled by
  // index, so the third card shows the third figure.
  const struct {
    QString rotulo, legenda;
  } figuras[] = {{QStringLiteral("Total de perfis"), QStringLiteral("Perfis cadastrados no sistema")},
                 {QStringLiteral("Perfis ativos"), QStringLiteral("Disponíveis para vinculação")},
                 {QStringLiteral("Perfis inativos"), QStringLiteral("Não podem ser atribuídos")},
                 {QStringLiteral("Usuários com perfis"), QStringLiteral("Vinculados em contas")}};
  for (const auto& f : figuras) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(kEstiloCard);
    auto* c = new QVBoxLayout(card);
    // Starts empty; atualizarTabela() writes the number.
    auto* valor = rico(rotuloPerfis({}, QStringLiteral("color:#0F172A;font-size:24px;")));
    figuras_ << valor;
    c->addWidget(valor);
    c->addWidget(rotuloPerfis(f.rotulo, QStringLiteral("color:#334155;font-size:13px;font-weight:600;")));
    c->addWidget(rotuloPerfis(f.legenda, QStringLiteral("color:#94A3B8;font-size:11px;")));
    card->setProperty("kpi", f.rotulo);
    kpis->addWidget(card, 1);
  }
  col->addLayout(kpis);

  auto* filtros = new QHBoxLayout;
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar perfil por nome, descrição ou módulo...");
  so.onChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  auto* busca = new AppSearchField(so);
  filtros->addWidget(busca, 1);
  for (const QStringList& opcoes :
       {QStringList{QStringLiteral("Todos os status"), QStringLiteral("Ativos"), QStringLiteral("Inativos")},
        QStringList{QStringLiteral("Todos os módulos"), QStringLiteral("Vendas"), QStringLiteral("Estoque"),
                    QStringLiteral("Financeiro"), QStringLiteral("Fiscal"), QStringLiteral("Relatórios")},
        QStringList{QStringLiteral("Ordenar por nome (A - Z)"), QStringLiteral("Mais permissões"),
                    QStringLiteral("Mais usuários")}}) {
    auto* combo = new QComboBox;
    combo->addItems(opcoes);
    filtros->addWidget(combo);
  }
  auto* exportar = AppButton::secondary(QStringLiteral("Exportar"), [self] {
    if (self) self->exportar();
  });
  exportar->setIconName(QStringLiteral("download"));
  filtros->addWidget(exportar);
  col->addLayout(filtros);

  AppDataTable::Options t;
  // Turns a method that takes a card position into a callback that takes a table row, so the row
  // tap and the row buttons share one translation and one range check.
  auto acao = [self](void (PerfisAcessoScreen::*f)(int)) {
    return [self, f](int linha) {
      if (!self) return;
      // The table knows only the filtered rows. If a search leaves cards 2 and 3, row 1 means card
      // 3; passing the row on unchanged would open card 1.
      const QList<int> vis = self->cartoesVisiveis();
      if (linha >= 0 && linha < vis.size()) (self->*f)(vis[linha]);
    };
  };
  t.columns = {
      {QStringLiteral("PERFIL DE ACESSO"),
       3,
       {},
       Qt::AlignLeft,
       {},
       {},
       [](const QVariantMap& r) { return r.value("nome").toString() + QStringLiteral("\nPerfil do Sistema"); }},
      {QStringLiteral("DESCRIÇÃO"), 5, {}, Qt::AlignLeft, {}, QStringLiteral("descricao")},
      {QStringLiteral("MÓDULOS PRINCIPAIS"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("modulos")},
      {QStringLiteral("PERMISSÕES"),
       2,
       {},
       Qt::AlignLeft,
       {},
       {},
       [](const QVariantMap& r) { return r.value("acoes").toString() + QStringLiteral(" ações"); }},
      {QStringLiteral("USUÁRIOS"),
       2,
       {},
       Qt::AlignLeft,
       {},
       {},
       [](const QVariantMap& r) { return r.value("usuarios").toString() + QStringLiteral(" usuário(s)"); }},
      {QStringLiteral("STATUS"),
       1,
       80,
       Qt::AlignLeft,
       {},
       {},
       [](const QVariantMap&) { return QStringLiteral("● Ativo"); },
       [](const QVariantMap&) { return QColor(0x16, 0xA3, 0x4A); }},
      {QStringLiteral("AÇÕES"),
       1,
       110,
       Qt::AlignRight,
       {},
       {},
       {},
       {},
       {{QStringLiteral("edit"), QStringLiteral("Editar Perfil"), acao(&PerfisAcessoScreen::abrirEdicao)},
        {QStringLiteral("content_copy"), QStringLiteral("Duplicar Perfil"), acao(&PerfisAcessoScreen::pedirDuplicacao)},
        {QStringLiteral("block"), QStringLiteral("Inativar Perfil"), acao(&PerfisAcessoScreen::alternarAtivo)}}},
  };
  t.itemLabel = QStringLiteral("perfis");
  t.itemLabelSingular = QStringLiteral("perfil");
  t.emptyTitle = QStringLiteral("Nenhum perfil encontrado");
  // A tap on the row does the same as the edit button.
  t.onRowTap = acao(&PerfisAcessoScreen::abrirEdicao);
  tabela_ = new AppDataTable(t);
  col->addWidget(tabela_, 1);
  rodape_ = rotuloPerfis({}, QStringLiteral("color:#64748B;font-size:12px;"));
  col->addWidget(rodape_);
  pilha_->addWidget(lista_);
  // Needs the table, the figure labels and the footer, so it stays after all three.
  atualizarTabela();
}

// Reads profiles, catalogue and user count, then redraws. It also runs after the form closes,
// after a copy and after a status change, so the screen follows the stored data.
void PerfisAcessoScreen::carregar() {
  QPointer<PerfisAcessoScreen> self(this);
  try {
    QList<CargoModel> perfis = CargoRepository().getAll();
    QList<PermissaoModel> catalogo = PermissaoRepository().getAll();
    if (!self) return;
    // The last read that can throw comes before the first assignment. A failure in one of the
    // three thus leaves the previous lists and count together, never a mix of old and new.
    const int comPerfil = CargoRepository().contarUsuariosComPerfil();
    perfis_ = std::move(perfis);
    catalogo_ = std::move(catalogo);
    usuariosComPerfil_ = comPerfil;
  } catch (const std::exception& e) {
    // the cards work on their transient records all the same
    Log::warn(QStringLiteral("[PerfisAcesso] Falha ao carregar perfis: ") + QString::fromUtf8(e.what()));
  }
  if (!self) return;
  // Runs after a failed read too: with no profiles loaded, the built-in cards are still drawn with
  // their own figures.
  montarCartoes();
  atualizarTabela();
}

void PerfisAcessoScreen::montarCartoes() {
  // the figures are the stored ones; a card of the system not stored yet keeps its own. Profiles
  // are told apart by id: two stored under one name are two cards
  cartoes_ = cartoesDoSistema();
  // Holds the ids of all system cards, stored or not, so the second loop adds only the profiles
  // that have no card yet.
  QSet<QString> ligados;
  for (Cartao& c : cartoes_) {
    ligados.insert(c.id);
    for (const CargoModel& p : perfis_)
      if (p.id == c.id) {
        c.nome = p.nome;
        // The stored figures replace the built-in ones even when they are lower: a card written
        // here with 13 actions shows 9 if the stored profile has 9.
        c.acoes = p.permissoesCount();
        c.usuarios = p.usuariosCount;
        // A blank stored description does not wipe the built-in text.
        if (!p.descricao.trimmed().isEmpty()) c.descricao = p.descricao;
        break;
      }
  }
  for (const CargoModel& p : perfis_)
    if (!ligados.contains(p.id))
      cartoes_ << Cartao{p.nome, p.descricao, {}, p.permissoesCount(), p.usuariosCount, p.id};
}

// Gives total, active, inactive and users with a profile, in the order of the cards at the top. It
// counts over all cards, so a search does not change these numbers.
QStringList PerfisAcessoScreen::figuras() const {
  int inativos = 0;
  for (int i = 0; i < cartoes_.size(); ++i) {
    bool vinculado = false;
    // Only a stored profile can count as inactive; a transient card is active by definition. With
    // 9 system cards and 2 further profiles, one of them inactive, the figures are 11, 10 and 1.
    if (!perfilDoCartao(i, &vinculado).ativo && vinculado) ++inativos;
  }
  const auto total = static_cast<int>(cartoes_.size());
  return {QString::number(total), QString::number(total - inativos), QString::number(inativos),
          QString::number(usuariosComPerfil_)};
}

void PerfisAcessoScreen::setBusca(const QString& texto) {
  // Lower-cased once here, because cartoesVisiveis() compares it with lower-cased texts; a term
  // with capitals would match nothing.
  busca_ = texto.trimmed().toLower();
  atualizarTabela();
}

// Returns card positions and not cards. Table rows, row actions and the export all go through this
// list, which is what keeps a row and its card in step.
QList<int> PerfisAcessoScreen::cartoesVisiveis() const {
  QList<int> out;
  for (int i = 0; i < cartoes().size(); ++i) {
    const Cartao& c = cartoes()[i];
    // An empty search keeps every card. With the built-in texts, "estoque" keeps position 2, whose
    // description mentions it, and position 3, whose name it is.
    if (busca_.isEmpty() || c.nome.toLower().contains(busca_) || c.descricao.toLower().contains(busca_)) out << i;
  }
  return out;
}

// Finds the stored profile behind a card by id, or makes a transient one from the card's texts.
// `vinculado` is optional and tells which of the two was returned.
CargoModel PerfisAcessoScreen::perfilDoCartao(int posicao, bool* vinculado) const {
  // `posicao` must be a valid card position; at() does not accept one out of range.
  const Cartao& c = cartoes().at(posicao);
  for (const CargoModel& p : perfis_)
    if (p.id == c.id) {
      if (vinculado) *vinculado = true;
      return p;
    }
  if (vinculado) *vinculado = false;
  // No permission codes or dates are filled in, since the card holds only a count of actions. A
  // form opened on this record therefore starts with zero permissions selected.
  CargoModel t;
  t.id = c.id;
  t.nome = c.nome;
  t.descricao = c.descricao;
  t.isSystem = true;
  t.ativo = true;
  return t;
}

void PerfisAcessoScreen::atualizarTabela() {
  // Only the table is tested: montarLista() creates the footer right after it and calls this
  // method once both exist.
  if (!tabela_) return;
  QList<QVariantMap> linhas;
  for (int i : cartoesVisiveis()) {
    const Cartao& c = cartoes()[i];
    // The keys are those the columns read in montarLista(); a key renamed on one side only would
    // leave its column empty.
    linhas << QVariantMap{{"nome", c.nome},
                          {"descricao", c.descricao},
                          {"modulos", c.modulos.join(QStringLiteral(" · "))},
                          {"acoes", c.acoes},
                          {"usuarios", c.usuarios}};
  }
  const int n = static_cast<int>(linhas.size());
  tabela_->setItems(linhas);
  const QStringList f = figuras();
  // Bounded by both lists, so a difference in length cannot read past the end of either.
  for (int i = 0; i < figuras_.size() && i < f.size(); ++i) figuras_[i]->setText(QStringLiteral("<b>%1</b>").arg(f[i]));
  rodape_->setText(QStringLiteral("Exibindo 1 a %1 de %1 perfis        ‹  1  ›").arg(n));
}

void PerfisAcessoScreen::abrirNovo() {
  QPointer<PerfisAcessoScreen> self(this);
  // The form gets a copy of the catalogue as last loaded, so a reload while it is open does not
  // reach it.
  form_ = new PerfilAcessoFormPage(std::nullopt, catalogo_, [self] {
    if (self) self->fecharFormulario();
  });
  AppListFormStack::open(pilha_, form_);
}

void PerfisAcessoScreen::abrirEdicao(int posicao) {
  QPointer<PerfisAcessoScreen> self(this);
  // Works for a card not stored yet too: perfilDoCartao() then supplies a transient record that
  // carries the card's id.
  form_ = new PerfilAcessoFormPage(perfilDoCartao(posicao), catalogo_, [self] {
    if (self) self->fecharFormulario();
  });
  AppListFormStack::open(pilha_, form_);
}

void PerfisAcessoScreen::fecharFormulario() {
  // If the stack reports that it did not close the form, the list is brought to the front
  // directly, so the user is not left on the form.
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) pilha_->setCurrentWidget(lista_);
  // Also runs after a cancel; the form does not say whether it saved something.
  carregar();
}

void PerfisAcessoScreen::duplicar(int posicao, const QString& novoNome) {
  try {
    // The position is turned into an id before carregar() rebuilds the cards, as the copy may
    // shift the positions. The form then opens on the returned record and not on a position.
    // Closing that form does not take the copy back.
    const CargoModel copia = PerfisAcessoService::duplicar(perfilDoCartao(posicao).id, novoNome.trimmed());
    carregar();
    QPointer<PerfisAcessoScreen> self(this);
    form_ = new PerfilAcessoFormPage(copia, catalogo_, [self] {
      if (self) self->fecharFormulario();
    });
    AppListFormStack::open(pilha_, form_);
  } catch (const std::exception& e) {
    // Reached when the service refuses or fails; no form is opened in that case.
    showBlurredPopup(this, QStringLiteral("Não foi possível duplicar o perfil: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Duplicar"), PopupType::error);
  }
}

// Only asks for the name; duplicar() does the work. The dialog is opened with open(), so this
// method returns at once and the answer arrives in the button's callback.
void PerfisAcessoScreen::pedirDuplicacao(int posicao) {
  const CargoModel p = perfilDoCartao(posicao);
  auto* d = new QDialog(this);
  // Nothing else deletes the dialog while the screen lives, so it removes itself when closed.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("Duplicar Perfil de Acesso"));
  d->setMaximumWidth(460);
  auto* col = new QVBoxLayout(d);
  col->addWidget(rotuloPerfis(QStringLiteral("Crie um novo perfil baseado em \"%1\":").arg(p.nome), {}));
  AppTextField::Options o;
  o.label = QStringLiteral("Nome do Novo Perfil *");
  o.initialValue = p.nome + QStringLiteral(" (Cópia)");
  auto* campo = new AppTextField(o);
  col->addWidget(campo);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  QPointer<PerfisAcessoScreen> self(this);
  // `d` and `campo` can be captured as plain pointers because the button lives inside the dialog
  // and goes with it. The screen is held weakly, as it is not part of the dialog.
  botoes->addWidget(AppButton::primary(QStringLiteral("Duplicar Perfil"), [d, campo, self, posicao] {
    // Read into a local before the dialog is accepted, since the field belongs to a dialog that
    // deletes itself on closing.
    const QString nome = campo->text().trimmed();
    if (nome.isEmpty()) {
      // An empty name, or one of spaces only, keeps the dialog open with the message on the field.
      campo->setErrorText(QStringLiteral("Informe o nome do perfil"));
      return;
    }
    // Closed first, so that an error popup or the new form does not appear beneath the question.
    d->accept();
    if (self) self->duplicar(posicao, nome);
  }));
  col->addLayout(botoes);
  d->open();
}

void PerfisAcessoScreen::alternarAtivo(int posicao) {
  bool vinculado = false;
  const CargoModel p = perfilDoCartao(posicao, &vinculado);
  if (!vinculado) {
    AppToast::info(this, QStringLiteral("Status do perfil \"%1\" atualizado.").arg(p.nome));
    return;
  }
  try {
    // Saves a copy with the flag reversed; the loaded record in perfis_ is not edited. If the save
    // throws, carregar() is skipped and the cards keep the state last read.
    PerfisAcessoService::salvar(p.copyWith(!p.ativo));
    carregar();
  } catch (const std::exception& e) {
    showBlurredPopup(this,
                     QStringLiteral("Não foi possível alterar o status do perfil: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Atualizar"), PopupType::error);
  }
}

void PerfisAcessoScreen::mostrarArvore() {
  auto* d = new QDialog(this);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("Árvore Geral de Permissões (RBAC)"));
  d->setMaximumWidth(580);
  auto* col = new QVBoxLayout(d);
  col->addWidget(rotuloPerfis(QStringLiteral("Estrutura hierárquica de módulos e ações disponíveis:"), {}));
  auto* arvore = new QTreeWidget;
  arvore->setHeaderHidden(true);
  arvore->setMinimumSize(550, 380);
  // A fixed summary written for reading. It does not come from catalogo_, so a permission added to
  // the catalogue does not appear here until this list is changed.
  const QList<QPair<QString, QStringList>> grupos = {
      {QStringLiteral("Vendas & Frente de Caixa (PDV)"),
       {QStringLiteral("Abertura/Fechamento de Caixa"), QStringLiteral("Desconto em Itens"),
        QStringLiteral("Cancelamento de Venda"), QStringLiteral("Visualizar Vendas Suspensas"),
        QStringLiteral("Suprimento e Sangria")}},
      {QStringLiteral("Estoque & Produtos"),
       {QStringLiteral("Cadastro de Produtos"), QStringLiteral("Ajuste Manual de Saldo"),
        QStringLiteral("Transferência entre Lojas"), QStringLiteral("Histórico de Movimentações")}},
      {QStringLiteral("Financeiro"),
       {QStringLiteral("Contas a Pagar/Receber"), QStringLiteral("Extrato de Caixa"),
        QStringLiteral("Conciliação Bancária"), QStringLiteral("Fluxo de Caixa")}},
      {QStringLiteral("Fiscal (NFC-e / NF-e)"),
       {QStringLiteral("Emissão de NFC-e"), QStringLiteral("Emissão de NF-e"), QStringLiteral("Contingência Offline"),
        QStringLiteral("Download de XML")}}};
  for (const auto& g : grupos) {
    // Passing the parent to the constructor both inserts the item and gives it an owner, which is
    // why neither item is added or deleted by hand.
    auto* item = new QTreeWidgetItem(arvore, {g.first});
    for (const QString& a : g.second) new QTreeWidgetItem(item, {QStringLiteral("✓ ") + a});
  }
  col->addWidget(arvore);
  col->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [d] { d->accept(); }), 0, Qt::AlignRight);
  d->open();
}

void PerfisAcessoScreen::exportar() {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("perfis_acesso");
  l.titulo = QStringLiteral("Lista de Perfis de Acesso");
  l.colunas = {QStringLiteral("Perfil"), QStringLiteral("Descrição"), QStringLiteral("Módulos")};
  // Exports the cards the search leaves, in table order, so the file matches the rows on screen.
  // Each row must have the same three cells, in the same order, as the columns above.
  for (int i : cartoesVisiveis())
    l.linhas << QStringList{cartoes()[i].nome, cartoes()[i].descricao, cartoes()[i].modulos.join(QStringLiteral(", "))};
  ExportService::exportarListagem(this, l);
}
