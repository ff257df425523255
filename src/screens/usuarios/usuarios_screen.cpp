/*
 * Runs the user administration: a tabbed list of accounts with counters, search and export, and a
 * form that creates, edits or deactivates one account. UsuariosScreen keeps both in one stacked
 * widget; closing the form destroys it and builds the tabs anew. The form holds its choices in
 * members and redraws the profile and store sections from them after each pick. Nothing is stored
 * until salvar hands a whole UsuarioModel to the UsuarioProvider, whose changed signal refreshes
 * the list. Many rebuilds start inside widgets they remove, hence the deferred deletions, queued
 * calls and QPointer checks.
 */
#include "screens/usuarios/usuarios_screen.h"

#include "core/widgets/rotulos_texto_simples.h"
#include "screens/admin_shared_widgets/administrador_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/audit/audit_log_repository.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/date_formatter.h"
#include "core/utils/iniciais.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_clickable_frame.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/cargo_repository.h"
#include "repositories/filial_repository.h"
#include "screens/main_layout/main_layout.h"
#include "screens/usuarios/icone_html.h"
#include "screens/usuarios/perfis_acesso_screen.h"
#include "services/auth/politica_senha.h"
#include "services/printing/export_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// Company id used when none is known. The audit filter, the store list and the company scope
// written by salvar all fall back to this same value, so the stores listed and the access granted
// refer to one company.
const QString kEmpresaPrincipalUsuarios = QStringLiteral("empresa-principal");

QLabel* rotuloUsu(const QString& texto, const QString& estilo = {}) {
  auto* l = new QLabel(texto);
  // labels sit on white cards inside tinted pages: no inherited fill
  l->setStyleSheet(QStringLiteral("background:transparent;") + estilo);
  l->setWordWrap(true);
  return l;
}

// The style rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame rule
// would also draw the border around each label placed inside the card.
QFrame* cartaoUsu() {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("cartaoUsu"));
  f->setStyleSheet(QStringLiteral("QFrame#cartaoUsu{background:white;border:1px solid #E2E8F0;border-radius:10px;}"));
  return f;
}

// Empties a layout so that it can be filled again. Deleting a layout does not delete the widgets
// it arranges, so nested rows are walked too; otherwise their buttons and boxes would stay on
// screen. A stretch is neither widget nor layout and is simply deleted.
void limparLayout(QLayout* l) {
  while (QLayoutItem* it = l->takeAt(0)) {
    // Deletion waits for the event loop because a rebuild may be started by one of these very
    // widgets, such as the store filter's timer or the "Marcar Todas" button, whose handler is
    // still running.
    if (it->widget()) it->widget()->deleteLater();
    if (it->layout()) limparLayout(it->layout());
    delete it;
  }
}

// Picks the icon from a piece of the profile's name, ignoring case. The first match wins, so the
// order of the tests matters: "Gerente de Vendas" gets the groups icon, not the storefront,
// because GEREN is tested before VEND. A name that fits no test keeps the badge.
QString iconeDoPerfil(const QString& nome) {
  const QString n = nome.toUpper();
  QString i = QStringLiteral("badge");
  if (n.contains(QLatin1String("ADMIN")))
    i = QStringLiteral("workspace_premium");
  else if (n.contains(QLatin1String("GEREN")) || n.contains(QLatin1String("GEST")))
    i = QStringLiteral("groups");
  else if (n.contains(QLatin1String("CAIXA")) || n.contains(QLatin1String("OPERADOR")))
    i = QStringLiteral("point_of_sale");
  else if (n.contains(QLatin1String("VEND")))
    i = QStringLiteral("storefront");
  else if (n.contains(QLatin1String("ESTOQ")) || n.contains(QLatin1String("CONFER")))
    i = QStringLiteral("inventory_2");
  else if (n.contains(QLatin1String("FINANC")))
    i = QStringLiteral("account_balance_wallet");
  else if (n.contains(QLatin1String("FISC")))
    i = QStringLiteral("receipt_long");
  return iconeHtml(i, QStringLiteral("#4F46E5"), 20);
}

}  // namespace

namespace UsuariosRegras {

// Falls back to "US" so that the avatar shows something while the name is still blank.
QString iniciais(const QString& nome) {
  const QString i = Iniciais::de(nome);
  return i.isEmpty() ? QStringLiteral("US") : i;
}

// Sorts a profile into one of four kinds by its fixed id or by a piece of its name. The first
// match wins: "Gerente de Caixa" is GERENTE because GEREN is tested before CAIXA, while
// "Estoquista" matches nothing and is CUSTOM. salvar derives the account's flags from this kind.
QString tipoDoPerfil(const QString& id, const QString& nome) {
  const QString n = nome.toUpper();
  // The id is compared exactly, while the name is matched in upper case, so a profile created by
  // hand as "Administrador" counts as ADMIN under whatever id it has.
  if (id == QLatin1String("role-admin") || n.contains(QLatin1String("ADMIN"))) return QStringLiteral("ADMIN");
  if (id == QLatin1String("role-gerente") || n.contains(QLatin1String("GEREN")) || n.contains(QLatin1String("GEST")))
    return QStringLiteral("GERENTE");
  if (id == QLatin1String("role-operador-caixa") || n.contains(QLatin1String("CAIXA")) ||
      n.contains(QLatin1String("OPERADOR")))
    return QStringLiteral("OPERADOR");
  return QStringLiteral("CUSTOM");
}

}  // namespace UsuariosRegras

// ---------------------------------------------------------------- audit tab

UsuariosAuditoriaTab::UsuariosAuditoriaTab(QString empresaId, QWidget* parent) : QWidget(parent) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(20, 16, 20, 16);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* conteudo = new QWidget;
  corpo_ = new QVBoxLayout(conteudo);
  scroll->setWidget(conteudo);
  root->addWidget(scroll);
  // Drawn once before the read starts, so that the tab has content while it waits; the callback
  // below draws it again with the rows.
  mostrar();
  // only this company's rows (and rows of no company), newest first
  runInBackground<QList<AuditLogModel>>(
      this,
      [empresaId] {
        // The work captures only a copy of the id and touches no member of the tab, since it runs
        // in the background while the tab may be redrawn or closed.
        AuditLogFiltro f;
        f.empresaId = empresaId.isEmpty() ? kEmpresaPrincipalUsuarios : empresaId;
        // At most 100 rows are read; older ones do not appear in this tab.
        return AuditLogRepository().getAll(100, f);
      },
      [this](QList<AuditLogModel> rows, std::exception_ptr erro) {
        // A failure is only logged. The steps after it run either way, so the tab leaves the
        // loading text even when the read went wrong.
        if (erro) Log::warn(QStringLiteral("[Usuarios] Falha ao ler a auditoria: ") + describeException(erro));
        registros_ = std::move(rows);
        carregando_ = false;
        mostrar();
      });
}

// Names who acted, falling from the user's name to the id and then to "Sistema". Each step tests
// for an empty text, which covers both a missing value and a stored blank. With no name, id "u7"
// and motive "Troca", the line reads "Usuário: u7 • Motivo: Troca".
QString UsuariosAuditoriaTab::linhaUsuario(const AuditLogModel& r) {
  QString quem = r.usuarioNome().value_or(QString());
  if (quem.isEmpty()) quem = r.usuarioId().value_or(QString());
  if (quem.isEmpty()) quem = QStringLiteral("Sistema");
  QString linha = QStringLiteral("Usuário: ") + quem;
  if (r.motivo()) linha += QStringLiteral(" • Motivo: ") + *r.motivo();
  return linha;
}

// Redraws the tab from carregando_ and registros_. Loading is tested before emptiness, so that a
// list not read yet is not reported as having no records.
void UsuariosAuditoriaTab::mostrar() {
  limparLayout(corpo_);
  if (carregando_) {
    corpo_->addWidget(rotuloUsu(QStringLiteral("Carregando..."), QStringLiteral("color:#64748B;")), 0, Qt::AlignCenter);
    return;
  }
  if (registros_.isEmpty()) {
    corpo_->addWidget(
        rotuloUsu(QStringLiteral("Nenhum registro de auditoria encontrado."), QStringLiteral("color:#64748B;")), 0,
        Qt::AlignCenter);
    return;
  }
  for (const AuditLogModel& r : registros_) {
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->addWidget(rico(rotuloUsu(iconeHtml(QStringLiteral("history"), QStringLiteral("#4F46E5"), 18),
                                QStringLiteral("background:#EEF2FF;border-radius:6px;padding:6px;"))));
    auto* v = new QVBoxLayout;
    // This label is built as markup, so the event text is escaped before it goes in. A record
    // whose date is unknown leaves the second span empty.
    v->addWidget(
        rico(rotuloUsu(QStringLiteral("<b>%1</b>  <span style='color:#64748B'>%2</span>")
                           .arg(r.evento().toHtmlEscaped(),
                                r.criadoEmConhecido() ? DateFormatter::formatDateTime(r.criadoEm()) : QString()))));
    v->addWidget(rotuloUsu(linhaUsuario(r), QStringLiteral("color:#475569;font-size:12px;")));
    h->addLayout(v, 1);
    linha->setObjectName(QStringLiteral("linhaAuditoria"));
    linha->setAttribute(Qt::WA_StyledBackground);
    linha->setStyleSheet(QStringLiteral("QWidget#linhaAuditoria{border-bottom:1px solid #F1F5F9;}"));
    corpo_->addWidget(linha);
  }
  // Takes up the spare height, so that a few rows stay together at the top instead of spreading
  // over the page.
  corpo_->addStretch();
}

// ---------------------------------------------------------------- form

UsuarioFormPage::UsuarioFormPage(std::optional<UsuarioModel> usuario, QPointer<UsuarioProvider> usuarios,
                                 QPointer<ConfiguracaoProvider> configuracoes, std::function<void()> fechar,
                                 QWidget* parent)
    : QWidget(parent),
      usuario_(std::move(usuario)),
      usuarios_(std::move(usuarios)),
      config_(std::move(configuracoes)),
      fechar_(std::move(fechar)) {
  setObjectName(usuario_ ? usuario_->id : QStringLiteral("novo"));
  // A failed read leaves the list empty and the form still opens; the profile section then shows
  // its notice that no profile is registered. The stores below are read under the same rule.
  try {
    perfis_ = CargoRepository().getAll(true);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Usuarios] Falha ao ler os perfis: ") + QString::fromUtf8(e.what()));
  }
  // An existing user's own company comes first, then the one resolved from the logged-in user.
  // salvar repeats this order, and the two must stay in step, or the form would list the stores of
  // one company and save the user under another.
  QString empresa = usuario_ ? usuario_->empresaId : QString();
  if (empresa.isEmpty() && usuarios_)
    empresa = usuarios_->empresaDaLoja(usuarios_->usuarioLogado() ? usuarios_->usuarioLogado()->empresaId : QString());
  try {
    lojas_ = FilialRepository().listarTodas(empresa.isEmpty() ? kEmpresaPrincipalUsuarios : empresa);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Usuarios] Falha ao ler as lojas: ") + QString::fromUtf8(e.what()));
  }

  // A new user starts with each listed store ticked and with the first cashier profile, found by
  // id or by name. Without a cashier profile the first of the list is taken; with no profiles at
  // all perfilId_ stays unset.
  if (!usuario_) {
    for (const FilialModel& f : lojas_) filiais_ << f.id;
    for (const CargoModel& c : perfis_)
      if (c.id == QLatin1String("role-operador-caixa") || c.nome.toUpper().contains(QLatin1String("CAIXA"))) {
        perfilId_ = c.id;
        break;
      }
    if (!perfilId_ && !perfis_.isEmpty()) perfilId_ = perfis_.first().id;
    if (perfilId_) perfisSelecionados_ = {*perfilId_};
  } else {
    const UsuarioModel& u = *usuario_;
    perfisSelecionados_ = u.roleIds();
    // Only permitted FILIAL scopes count as picked stores; scopes of other types and denied ones
    // are passed over.
    bool temFilial = false;
    for (const UserScopeModel& s : u.scopes)
      if (s.scopeType == ScopeType::FILIAL && s.permitido) {
        filiais_ << s.scopeValue;
        temFilial = true;
      }
    // No permitted store scope means the whole company, which mirrors salvar: full access is
    // written as one EMPRESA record, without store records. The stores are still listed in
    // filiais_, so that unticking one leaves the others. A store added since the last save
    // therefore shows as ticked too.
    todasFiliais_ = !temFilial;
    if (!temFilial)
      for (const FilialModel& f : lojas_) filiais_ << f.id;
    if (!perfisSelecionados_.isEmpty()) {
      // The form works with a single current profile, so for a user who holds several the first
      // one is marked.
      perfilId_ = perfisSelecionados_.first();
    } else if (!perfis_.isEmpty()) {
      // A user received from another terminal holds no profile here (profiles stay on each
      // terminal): the one its role names, never the first of the list, which a save would grant.
      auto escolher = [&](const std::function<bool(const CargoModel&)>& serve) {
        // Once perfilId_ is set, later matches and later calls change nothing, so the calls below
        // run in order of preference: administrator, the profile named like the user's role, then
        // cashier. A role stored as " gerente " finds the profile "Gerente", because spaces and
        // case are ignored.
        for (const CargoModel& c : perfis_)
          if (!perfilId_ && serve(c)) perfilId_ = c.id;
      };
      if (u.isAdmin)
        escolher([](const CargoModel& c) {
          return c.id == QLatin1String("role-admin") || c.nome.toUpper().contains(QLatin1String("ADMIN"));
        });
      const QString cargo = u.cargo.trimmed();
      if (!cargo.isEmpty())
        escolher([&](const CargoModel& c) { return c.nome.trimmed().compare(cargo, Qt::CaseInsensitive) == 0; });
      escolher([](const CargoModel& c) {
        return c.id == QLatin1String("role-operador-caixa") || c.nome.toUpper().contains(QLatin1String("CAIXA"));
      });
      if (!perfilId_) perfilId_ = perfis_.first().id;
    }
    const QString id = perfilId_.value_or(QString());
    // The stored administrator flag outweighs the profile: a user with isAdmin set opens as ADMIN
    // even when the marked profile is another. The kind changes only when a profile tile is
    // picked. Other profiles are recognised here by id alone; salvar looks at their names as well.
    tipo_ = (u.isAdmin || id == QLatin1String("role-admin")) ? QStringLiteral("ADMIN")
            : id == QLatin1String("role-gerente")            ? QStringLiteral("GERENTE")
            : id == QLatin1String("role-operador-caixa")     ? QStringLiteral("OPERADOR")
                                                             : QStringLiteral("CUSTOM");
  }

  // The callbacks handed to the header, footer, buttons and dialogs hold this guarded pointer
  // instead of a raw one, so a call that arrives after the page is destroyed does nothing.
  QPointer<UsuarioFormPage> self(this);
  auto fecharAcao = [self] {
    if (self && self->fechar_) self->fechar_();
  };
  const QString titulo = usuario_ ? QStringLiteral("Editar Usuário") : QStringLiteral("Novo Usuário");
  AppPageHeader::Options h;
  h.title = titulo;
  h.subtitle = QStringLiteral("Configurações > Usuários e Permissões > ") + titulo;
  h.onBack = fecharAcao;
  h.backInTitle = true;
  if (usuario_ && usuario_->criadoEm.isValid())
    h.extraActions << rotuloUsu(QStringLiteral("Criado em %1").arg(DateFormatter::formatDateTime(usuario_->criadoEm)),
                                QStringLiteral("background:#F1F5F9;color:#475569;border-radius:8px;padding:4px 10px;"));
  auto* logs = AppButton::ghost(QStringLiteral("history"), QStringLiteral("Logs de Acesso"), [self] {
    if (!self) return;
    auto* d = new QDialog(self);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Logs de Acesso do Usuário"));
    d->setMaximumWidth(520);
    auto* v = new QVBoxLayout(d);
    const QString quando = (self->usuario_ && self->usuario_->ultimoAcesso.isValid())
                               ? DateFormatter::formatDateTime(self->usuario_->ultimoAcesso)
                               : QStringLiteral("Hoje");
    v->addWidget(rico(rotuloUsu(iconeHtml(QStringLiteral("login"), QStringLiteral("#16A34A")) +
                                QStringLiteral(" <b>Login realizado com sucesso</b><br>") + quando +
                                QStringLiteral(" • Frente de Caixa / Terminal"))));
    v->addWidget(rico(rotuloUsu(iconeHtml(QStringLiteral("point_of_sale"), QStringLiteral("#4F46E5")) +
                                QStringLiteral(" <b>Abertura de Caixa realizada</b><br>Frente de Caixa (Caixa 01)"))));
    v->addWidget(rico(rotuloUsu(iconeHtml(QStringLiteral("lock_clock"), QStringLiteral("#64748B")) +
                                QStringLiteral(" <b>Fechamento de Caixa</b><br>Frente de Caixa (Caixa 01)"))));
    v->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [d] { d->accept(); }), 0, Qt::AlignRight);
    d->open();
  });
  logs->setButtonSize(AppButtonSize::small);
  h.extraActions << logs;

  // Wraps a section's body in a numbered card; adding the body to the card's layout makes the card
  // its parent.
  auto secao = [](const QString& n, const QString& t, const QString& d, QWidget* corpo) {
    auto* w = cartaoUsu();
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(20, 16, 20, 16);
    v->addWidget(
        rico(rotuloUsu(QStringLiteral("<span style='background:#4F46E5;color:white;border-radius:9px'>&nbsp;%1&nbsp;"
                                      "</span>&nbsp; <b>%2</b>")
                           .arg(n, t),
                       QStringLiteral("font-size:15px;color:#0F172A;"))));
    v->addWidget(rotuloUsu(d, QStringLiteral("color:#64748B;font-size:12px;")));
    v->addWidget(corpo);
    return w;
  };

  // section 1
  auto* dados = new QWidget;
  auto* dr = new QHBoxLayout(dados);
  dr->setContentsMargins(0, 8, 0, 0);
  auto* avatarCol = new QVBoxLayout;
  avatar_ = new QLabel;
  avatar_->setObjectName(QStringLiteral("avatarIniciais"));
  avatar_->setFixedSize(88, 88);
  avatar_->setAlignment(Qt::AlignCenter);
  avatar_->setStyleSheet(
      QStringLiteral("background:#E0E7FF;color:#3730A3;border-radius:44px;font-size:28px;font-weight:700;"));
  avatarCol->addWidget(avatar_, 0, Qt::AlignHCenter);
  auto* alterarFoto = AppButton::ghost(QStringLiteral("photo_camera"), QStringLiteral("Alterar foto"), [self] {
    if (self) AppToast::info(self, QStringLiteral("Selecione uma imagem de perfil."));
  });
  alterarFoto->setButtonSize(AppButtonSize::small);
  avatarCol->addWidget(alterarFoto);
  avatarCol->addStretch();
  dr->addLayout(avatarCol);
  auto* campos = new QGridLayout;
  auto campo = [](const QString& rotulo, const QString& dica, const QString& valor) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = valor;
    return new AppTextField(o);
  };
  // For a new user this is a default-constructed record, so the fields below can read it without
  // testing usuario_ each time.
  const UsuarioModel base = usuario_.value_or(UsuarioModel());
  nome_ = campo(QStringLiteral("Nome completo *"), QStringLiteral("ex: Maria da Silva Souza"),
                usuario_ ? base.nome : QString());
  login_ =
      campo(QStringLiteral("Login de acesso *"), QStringLiteral("ex: operador"), usuario_ ? base.login : QString());
  // Starts blank for an existing user as well. Blank then means "keep the password": salvar
  // requires a value only for a new user and otherwise passes on a password only when one was
  // typed.
  senha_ = campo(QStringLiteral("Senha de acesso *"), QStringLiteral("••••••••"), {});
  senha_->setObscure(true);
  email_ = campo(QStringLiteral("E-mail (opcional)"), QStringLiteral("ex: maria@empresa.com.br"), base.email);
  telefone_ =
      campo(QStringLiteral("Telefone / WhatsApp (opcional)"), QStringLiteral("ex: (11) 98765-4321"), base.telefone);
  connect(nome_, &AppTextField::edited, this, [self](const QString& t) {
    if (self) self->avatar_->setText(UsuariosRegras::iniciais(t));
  });
  // The edited signal reacts to later changes, so the initials of the name the form opens with are
  // set here once.
  avatar_->setText(UsuariosRegras::iniciais(nome_->text()));
  auto* senhaRow = new QHBoxLayout;
  senhaRow->addWidget(senha_, 1);
  auto* alterarSenha = AppButton::secondary(QStringLiteral("Alterar"), [self] {
    if (!self) return;
    auto* d = new QDialog(self);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("dialogoSenha"));
    d->setWindowTitle(QStringLiteral("Alterar Senha do Usuário"));
    d->setMaximumWidth(440);
    auto* v = new QVBoxLayout(d);
    v->addWidget(rotuloUsu(QStringLiteral("Informe a nova senha (mínimo 6 caracteres, com letras e números):")));
    AppTextField::Options o;
    o.label = QStringLiteral("Nova Senha");
    o.prefixIcon = QStringLiteral("key");
    auto* nova = new AppTextField(o);
    nova->setObscure(true);
    v->addWidget(nova);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
    b->addWidget(AppButton::primary(QStringLiteral("Confirmar"), [d, nova, self] {
      const QString s = nova->text().trimmed();
      if (s.isEmpty() || !self) return;  // a blank password changes nothing
      const QString motivo = PoliticaSenha::erro(s);
      // Set before the test on purpose: an empty reason clears the error left by an earlier
      // attempt.
      nova->setErrorText(motivo);
      if (!motivo.isEmpty()) return;
      // The dialog only fills the form's field. The new password is stored when the whole form is
      // saved, and is dropped if the form is cancelled.
      self->senha_->setText(s);
      d->accept();
      AppToast::info(self, QStringLiteral("Senha atualizada no formulário."));
    }));
    v->addLayout(b);
    // open returns at once instead of blocking, so the dialog outlives this handler and deletes
    // itself on closing. The button captures it as a plain pointer, which holds because the button
    // is a child of the dialog.
    d->open();
  });
  alterarSenha->setIconName(QStringLiteral("bolt"));
  senhaRow->addWidget(alterarSenha, 0, Qt::AlignBottom);
  campos->addWidget(nome_, 0, 0);
  campos->addWidget(login_, 0, 1);
  auto* senhaBox = new QWidget;
  senhaBox->setLayout(senhaRow);
  campos->addWidget(senhaBox, 1, 0);
  campos->addWidget(email_, 1, 1);
  campos->addWidget(telefone_, 2, 0);
  ativo_ = new QCheckBox;
  ativo_->setObjectName(QStringLiteral("ativo"));
  ativo_->setChecked(usuario_ ? base.ativo : true);
  // Keeps text and colours in step with the box. It is run once by hand because connecting does
  // not emit toggled, and setChecked above ran before the connection.
  auto rotuloAtivo = [this] {
    const bool on = ativo_->isChecked();
    ativo_->setText(on ? QStringLiteral("Conta Ativa — Acesso permitido ao sistema")
                       : QStringLiteral("Conta Inativa — Bloqueado para efetuar login"));
    ativo_->setStyleSheet(on ? QStringLiteral("background:#F0FDF4;color:#15803D;padding:10px;border-radius:8px;")
                             : QStringLiteral("background:#FEF2F2;color:#B91C1C;padding:10px;border-radius:8px;"));
  };
  rotuloAtivo();
  connect(ativo_, &QCheckBox::toggled, this, rotuloAtivo);
  campos->addWidget(ativo_, 2, 1);
  dr->addLayout(campos, 1);

  // Both boxes get a QVBoxLayout here, before the first rebuild: reconstruirPerfis and
  // reconstruirFiliais cast the box's layout to that type without checking it.
  perfisBox_ = new QWidget;
  new QVBoxLayout(perfisBox_);
  filiaisBox_ = new QWidget;
  new QVBoxLayout(filiaisBox_);
  reconstruirPerfis();
  reconstruirFiliais();

  AppFormFooter::Options fo;
  fo.onCancel = fecharAcao;
  fo.saveLabel = usuario_ ? QStringLiteral("Salvar Alterações") : QStringLiteral("Cadastrar Usuário");
  fo.onSave = [self] {
    if (self) self->salvar();
  };
  fo.hint = QStringLiteral("* Campos obrigatórios");
  // Deactivation is offered only for a stored account that is active; a new or already inactive
  // one has no such button.
  if (usuario_ && base.ativo) {
    fo.onDelete = [self] {
      if (self) self->inativar();
    };
    fo.deleteLabel = QStringLiteral("Inativar Usuário");
  }
  footer_ = new AppFormFooter(fo);

  AppFormPage::Options po;
  po.header = new AppPageHeader(h);
  po.children = {
      secao(QStringLiteral("1"), QStringLiteral("Dados do Usuário"),
            QStringLiteral("Informações básicas de identificação, credenciais e status de acesso"), dados),
      secao(QStringLiteral("2"), QStringLiteral("Perfil de Acesso"),
            QStringLiteral("As permissões do usuário são governadas de forma centralizada pelo perfil atribuído"),
            perfisBox_),
      secao(QStringLiteral("3"), QStringLiteral("Empresas e Filiais Autorizadas"),
            QStringLiteral("Selecione em quais empresas e lojas/filiais este usuário tem permissão para trabalhar"),
            filiaisBox_)};
  po.footer = footer_;
  po.maxWidth = 1000;
  // Saving from the page goes through the footer, whose own onSave calls salvar, so both ways of
  // saving share one path. The footer is looked up when the call happens, not when it is set up.
  po.onSave = [self] {
    if (self) self->footer_->requestSave();
  };
  auto* page = new AppFormPage(po, this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(page);
}

// Draws the profile tiles afresh from perfis_ and perfilId_. The marked tile is decided only here,
// so code that changes the choice must call this method to make it visible.
void UsuarioFormPage::reconstruirPerfis() {
  auto* v = static_cast<QVBoxLayout*>(perfisBox_->layout());
  limparLayout(v);
  const QString aba = QStringLiteral("\"Perfis de Acesso (RBAC)\"");
  if (perfis_.isEmpty()) {
    v->addWidget(
        rico(rotuloUsu(iconeHtml(QStringLiteral("badge")) +
                           QStringLiteral(" Nenhum perfil de acesso cadastrado.<br>Cadastre novos perfis na aba ") +
                           aba + QStringLiteral("."),
                       QStringLiteral("color:#475569;background:#F8FAFC;padding:14px;border-radius:8px;"))));
    return;
  }
  auto* grade = new QGridLayout;
  grade->setSpacing(12);
  QPointer<UsuarioFormPage> self(this);
  for (int i = 0; i < perfis_.size(); ++i) {
    const CargoModel& c = perfis_[i];
    const bool sel = perfilId_ && *perfilId_ == c.id;
    // a tile of the profile's pick: Enter's walk passes it, Tab, Space or Enter choose it
    auto* card = new AppClickableFrame({});
    card->setEscolha(true);
    card->setObjectName(QStringLiteral("cartaoPerfil"));
    card->setProperty("perfilId", c.id);
    card->setStyleSheet(
        (sel ? QStringLiteral("QFrame#cartaoPerfil{background:#EEF2FF;border:2px solid #4F46E5;border-radius:10px;}")
             : QStringLiteral("QFrame#cartaoPerfil{background:white;border:1px solid #E2E8F0;border-radius:10px;}")) +
        QStringLiteral("QFrame#cartaoPerfil:focus{border:2px solid #1D4ED8;}"));
    // The click handler takes its own copy of the id, since it runs long after this loop and must
    // not refer to the loop's entry.
    const QString id = c.id;
    // The pick is queued instead of run directly: selecionarPerfil rebuilds the tiles and removes
    // the one just clicked, so the tile has to finish handling its click first. The page is
    // checked again when the queued call arrives.
    card->setOnClick([self, id] {
      if (self)
        QMetaObject::invokeMethod(
            self,
            [self, id] {
              if (self) self->selecionarPerfil(id);
            },
            Qt::QueuedConnection);
    });
    auto* cv = new QVBoxLayout(card);
    cv->addWidget(rico(rotuloUsu(
        QStringLiteral("%1 %2 <b>%3</b>")
            .arg(iconeDoPerfil(c.nome), sel ? QStringLiteral("◉") : QStringLiteral("○"), c.nome.toHtmlEscaped()),
        QStringLiteral("border:none;background:transparent;color:#0F172A;"))));
    auto* desc = rotuloUsu(c.descricao.isEmpty() ? QStringLiteral("Perfil de acesso do sistema.") : c.descricao,
                           QStringLiteral("border:none;background:transparent;color:#64748B;font-size:12px;"));
    desc->setMaximumHeight(34);
    cv->addWidget(desc);
    QString rodape = c.isSystem ? QStringLiteral("Sistema") : QStringLiteral("Personalizado");
    if (c.permissoesCount() > 0) rodape += QStringLiteral("   ·   %1 permissões").arg(c.permissoesCount());
    cv->addWidget(
        rotuloUsu(rodape, QStringLiteral("border:none;background:transparent;color:#4338CA;font-size:11px;")));
    // Fills rows of three from left to right: the fifth tile, i = 4, goes to row 1, column 1.
    grade->addWidget(card, i / 3, i % 3);
  }
  // All three columns get the same stretch even when fewer are used, so a single profile takes a
  // third of the width and not the whole row.
  for (int c = 0; c < 3; ++c) grade->setColumnStretch(c, 1);
  auto* gw = new QWidget;
  gw->setLayout(grade);
  v->addWidget(gw);
  v->addWidget(rotuloUsu(QStringLiteral("ⓘ As permissões de acesso aos módulos (Vendas, Estoque, Financeiro, Fiscal e "
                                        "Configurações) são centralizadas no Perfil de Acesso selecionado. Para criar "
                                        "ou editar regras de permissões, gerencie diretamente na aba ") +
                             aba + QStringLiteral("."),
                         QStringLiteral("background:#EFF6FF;color:#1E40AF;padding:10px;border-radius:8px;"
                                        "font-size:12px;")));
}

// Builds the company's caption from the registered name, then the trade name, then a fixed text.
// Without settings it reads "Minha Empresa (CNPJ não informado)". The store filter searches this
// same caption, so it also finds the fixed texts.
QString UsuarioFormPage::rotuloEmpresa() const {
  QString nome;
  QString doc;
  if (config_) {
    nome = config_->razaoSocial();
    if (nome.isEmpty()) nome = config_->nomeFantasia();
    doc = config_->cnpjCpf();
  }
  if (nome.isEmpty()) nome = QStringLiteral("Minha Empresa");
  return nome + QStringLiteral(" (") + (doc.isEmpty() ? QStringLiteral("CNPJ não informado") : doc) +
         QStringLiteral(")");
}

// Returns the ids of the stores the filter keeps, in the order of lojas_; a blank filter keeps
// them all. It decides only what is drawn and leaves the ticks alone.
QStringList UsuarioFormPage::filiaisVisiveis(bool* empresaVisivel) const {
  const QString q = filtro_.trimmed().toLower();
  QStringList out;
  for (const FilialModel& f : lojas_)
    if (q.isEmpty() || f.nome.toLower().contains(q) || f.cnpj.value_or(QString()).contains(q) || f.codigo.contains(q))
      out << f.id;
  // The company row stays when it matches by itself or when any store matches, so a store found by
  // the filter is not shown without its company. The caller may pass null when it does not need
  // this answer.
  if (empresaVisivel)
    *empresaVisivel = q.isEmpty() || rotuloEmpresa().toLower().contains(q) ||
                      (config_ && config_->cnpjCpf().contains(q)) || !out.isEmpty();
  return out;
}

void UsuarioFormPage::setFiltroFiliais(const QString& texto) {
  filtro_ = texto;
  reconstruirFiliais();
}

// Draws the store section afresh from filtro_, todasFiliais_ and filiais_, including the filter
// box itself, which is refilled from filtro_. The methods that change one of these members end by
// calling it.
void UsuarioFormPage::reconstruirFiliais() {
  auto* v = static_cast<QVBoxLayout*>(filiaisBox_->layout());
  limparLayout(v);
  QPointer<UsuarioFormPage> self(this);
  auto* topo = new QHBoxLayout;
  auto* filtro = new QLineEdit(filtro_);
  filtro->setPlaceholderText(QStringLiteral("Filtrar lojas e filiais..."));
  // Each keystroke restarts the 300 ms wait, so the section is rebuilt once the typing pauses. The
  // timer is a child of the filter box and goes away with it, which keeps the captured pointer
  // valid whenever the timer fires.
  auto* debounce = new QTimer(filtro);
  debounce->setSingleShot(true);
  debounce->setInterval(300);
  connect(filtro, &QLineEdit::textChanged, debounce, qOverload<>(&QTimer::start));
  connect(debounce, &QTimer::timeout, this, [self, filtro] {
    if (self) self->setFiltroFiliais(filtro->text());
  });
  topo->addWidget(filtro, 1);
  topo->addWidget(AppButton::secondary(QStringLiteral("Marcar Todas"), [self] {
    if (self) self->marcarTodasFiliais(true);
  }));
  topo->addWidget(AppButton::secondary(QStringLiteral("Desmarcar Todas"), [self] {
    if (self) self->marcarTodasFiliais(false);
  }));
  v->addLayout(topo);
  bool empresaVisivel = true;
  const QStringList visiveis = filiaisVisiveis(&empresaVisivel);
  if (!empresaVisivel) {
    v->addWidget(
        rotuloUsu(QStringLiteral("Nenhuma filial encontrada para a busca."), QStringLiteral("color:#64748B;")));
    // The filter row was added before this return, so the user can still correct a search that
    // finds nothing.
    return;
  }
  auto* empresa = new QCheckBox(rotuloEmpresa());
  empresa->setObjectName(QStringLiteral("todasFiliais"));
  empresa->setChecked(todasFiliais_);
  // Listens to clicked and not to toggled, because setChecked emits toggled but not clicked:
  // drawing the boxes must not be taken for a choice. The change is queued, since it rebuilds the
  // section that holds this box.
  connect(empresa, &QCheckBox::clicked, this, [self](bool on) {
    if (self)
      QMetaObject::invokeMethod(
          self,
          [self, on] {
            if (self) self->marcarTodasFiliais(on);
          },
          Qt::QueuedConnection);
  });
  auto* er = new QHBoxLayout;
  er->addWidget(empresa);
  er->addWidget(rotuloUsu(QStringLiteral("Empresa Ativa"),
                          QStringLiteral("background:#DCFCE7;color:#15803D;border-radius:8px;padding:2px 8px;"
                                         "font-size:11px;font-weight:700;")));
  er->addStretch();
  v->addLayout(er);
  // With no store registered, a single main-store box stands in. It shows and changes the same
  // flag as the company box, so the two stay equal.
  if (lojas_.isEmpty()) {
    auto* matriz = new QCheckBox(QStringLiteral("Matriz (Loja Principal)"));
    matriz->setChecked(todasFiliais_);
    connect(matriz, &QCheckBox::clicked, this, [self](bool on) {
      if (self)
        QMetaObject::invokeMethod(
            self,
            [self, on] {
              if (self) self->marcarTodasFiliais(on);
            },
            Qt::QueuedConnection);
    });
    v->addWidget(matriz);
    return;
  }
  for (const FilialModel& f : lojas_) {
    // A store hidden by the filter keeps its place in filiais_ and is still saved if it was
    // picked.
    if (!visiveis.contains(f.id)) continue;
    auto* box = new QCheckBox(f.nomeExibicao());
    box->setObjectName(QStringLiteral("filial_") + f.id);
    if (f.isMatriz) box->setStyleSheet(QStringLiteral("font-weight:700;"));
    // While the whole company is chosen each store shows as ticked, whatever filiais_ holds.
    box->setChecked(todasFiliais_ || filiais_.contains(f.id));
    const QString id = f.id;
    connect(box, &QCheckBox::clicked, this, [self, id] {
      if (self)
        QMetaObject::invokeMethod(
            self,
            [self, id] {
              if (self) self->alternarFilial(id);
            },
            Qt::QueuedConnection);
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(28, 0, 0, 0);
    row->addWidget(box);
    v->addLayout(row);
  }
}

// Makes this the only chosen profile and works out the kind from its id and name. An id that is
// not in perfis_ changes nothing beyond a redraw.
void UsuarioFormPage::selecionarPerfil(const QString& id) {
  for (const CargoModel& c : perfis_)
    if (c.id == id) {
      perfilId_ = id;
      perfisSelecionados_ = {id};
      tipo_ = UsuariosRegras::tipoDoPerfil(id, c.nome);
    }
  reconstruirPerfis();
}

// Acts on all stores in lojas_, including those the filter hides. Clearing first keeps an id from
// being added twice.
void UsuarioFormPage::marcarTodasFiliais(bool v) {
  todasFiliais_ = v;
  filiais_.clear();
  if (v)
    for (const FilialModel& f : lojas_) filiais_ << f.id;
  reconstruirFiliais();
}

// Flips one store and keeps todasFiliais_ in line. With stores A, B and C all granted, a click on
// B leaves A and C and clears the flag; a second click on B brings the count back to 3 of 3 and
// sets it again.
void UsuarioFormPage::alternarFilial(const QString& id) {
  if (todasFiliais_ || filiais_.contains(id)) {
    // The list is refilled before one store is taken out, so that leaving full access means "all
    // but this one", whatever filiais_ held before.
    if (todasFiliais_) {
      filiais_.clear();
      for (const FilialModel& f : lojas_) filiais_ << f.id;
    }
    filiais_.removeAll(id);
    todasFiliais_ = false;
  } else {
    filiais_ << id;
    if (filiais_.size() == lojas_.size()) todasFiliais_ = true;
  }
  reconstruirFiliais();
}

// Deactivates by saving the form, so the other edits on the page are stored along with it. If a
// field is not valid, salvar stops there, and the box stays unticked with nothing saved.
void UsuarioFormPage::inativar() {
  QPointer<UsuarioFormPage> self(this);
  AppConfirmDialog::show(
      this, QStringLiteral("Inativar Usuário"),
      QStringLiteral("Deseja realmente inativar o usuário \"%1\"? Ele não conseguirá mais efetuar login no sistema.")
          .arg(nome_->text()),
      QStringLiteral("Inativar Usuário"),
      [self](bool ok) {
        if (!ok || !self) return;
        // Must come before salvar, which reads the active flag from this box.
        self->ativo_->setChecked(false);
        self->salvar();
      },
      QStringLiteral("person_off"), true);
}

// Checks the fields, builds the full record and hands it to the provider, directly or once an
// administrator has released it. The paths that end while the page is alive clear salvando_ again;
// a new exit has to do the same, or the form could no longer be saved.
void UsuarioFormPage::salvar() {
  // Ignores a second request while one is under way, including the time the administrator's dialog
  // is open.
  if (salvando_) return;
  bool valido = true;
  // Also clears the field's error when the value is good, so a corrected field loses its message
  // on the next try.
  auto checar = [&valido](AppTextField* f, bool vazio, const QString& msg) {
    f->setErrorText(vazio ? msg : QString());
    if (vazio) valido = false;
  };
  // All three fields are checked before the method gives up, so the user sees each missing one at
  // once.
  checar(nome_, nome_->text().trimmed().isEmpty(), QStringLiteral("Informe o nome completo"));
  checar(login_, login_->text().trimmed().isEmpty(), QStringLiteral("Informe o login"));
  checar(senha_, !usuario_ && senha_->text().trimmed().isEmpty(), QStringLiteral("Informe a senha"));
  // The password rule is applied only when the required fields are filled and a password was
  // typed. When an existing user's field is blank the rule is skipped, as the password does not
  // change.
  if (valido && !senha_->text().trimmed().isEmpty()) {
    const QString motivo = PoliticaSenha::erro(senha_->text().trimmed());
    checar(senha_, !motivo.isEmpty(), motivo);
  }
  if (!valido) return;
  salvando_ = true;
  footer_->setSaving(true);

  std::optional<CargoModel> perfil;
  // Stays empty when the marked profile is not in perfis_, for example after a failed read; the
  // lines below then go by tipo_.
  for (const CargoModel& c : perfis_)
    if (perfilId_ && c.id == *perfilId_) perfil = c;
  // The role text follows the profile's name. Without a profile it comes from the kind: id
  // "role-gerente" with an empty profile list gives tipo_ GERENTE and the text "Gerente". Any
  // other kind but ADMIN becomes "Operador de Caixa".
  const QString cargo = perfil                              ? perfil->nome
                        : tipo_ == QLatin1String("ADMIN")   ? QStringLiteral("Administrador")
                        : tipo_ == QLatin1String("GERENTE") ? QStringLiteral("Gerente")
                                                            : QStringLiteral("Operador de Caixa");
  // The name is tested as well as the kind, because a form opened on an existing user sets tipo_
  // from ids alone: a profile named "Admin Loja" under another id is CUSTOM there, yet still makes
  // the user an administrator.
  const bool admin =
      tipo_ == QLatin1String("ADMIN") || (perfil && (perfil->id == QLatin1String("role-admin") ||
                                                     perfil->nome.toUpper().contains(QLatin1String("ADMIN"))));
  // An administrator is never limited to the point of sale, whatever the profile says. For others
  // a cashier profile, recognised by kind, id or name, or the profile's own somente_pdv parameter
  // sets the limit.
  const bool somentePdv = !admin && (tipo_ == QLatin1String("OPERADOR") ||
                                     (perfil && (perfil->id == QLatin1String("role-operador-caixa") ||
                                                 perfil->nome.toUpper().contains(QLatin1String("CAIXA")) ||
                                                 perfil->parametros.value(QStringLiteral("somente_pdv")).toBool())));
  QString empresa = usuario_ ? usuario_->empresaId : QString();
  if (empresa.isEmpty() && usuarios_)
    empresa = usuarios_->empresaDaLoja(usuarios_->usuarioLogado() ? usuarios_->usuarioLogado()->empresaId : QString());
  // Starts from a copy of the stored record, so values the form does not show are carried over
  // instead of being reset.
  UsuarioModel u = usuario_.value_or(UsuarioModel());
  if (!usuario_) {
    u.id = UuidUtil::v7();
    u.criadoEm = QDateTime::currentDateTime();
    u.overrides.clear();
  }
  // Taken once, so that all scopes written by this save carry the same time.
  const QDateTime agora = QDateTime::currentDateTime();
  QList<UserScopeModel> scopes;
  auto escopo = [&](ScopeType t, const QString& valor) {
    UserScopeModel s;
    s.id = UuidUtil::v7();
    s.userId = u.id;
    s.scopeType = t;
    s.scopeValue = valor;
    s.permitido = true;
    s.criadoEm = agora;
    scopes << s;
  };
  // Full access is one EMPRESA record; anything less is one FILIAL record for each store. With
  // three stores, all ticked give one record and two ticked give two. The constructor reads the
  // scopes back by the same rule, so both places must change together.
  if (todasFiliais_)
    escopo(ScopeType::EMPRESA, empresa.isEmpty() ? kEmpresaPrincipalUsuarios : empresa);
  else
    for (const QString& f : filiais_) escopo(ScopeType::FILIAL, f);
  // With no store ticked, an existing user keeps the scopes already stored, while a new user goes
  // out with none.
  if (scopes.isEmpty() && usuario_) scopes = usuario_->scopes;

  u.nome = nome_->text().trimmed();
  // The login is stored without outer spaces and in lower case: " Maria " becomes "maria".
  u.login = login_->text().trimmed().toLower();
  const QString email = email_->text().trimmed();
  const QString tel = telefone_->text().trimmed();
  u.email = email.isEmpty() ? QString() : email.toLower();
  u.telefone = tel.isEmpty() ? QString() : tel;
  u.ativo = ativo_->isChecked();
  u.cargo = cargo;
  u.isAdmin = admin;
  u.somentePdv = somentePdv;
  // Only a new user, or one without a company, receives the resolved company; an existing link is
  // left as it is.
  if (!usuario_ || u.empresaId.isEmpty()) u.empresaId = empresa;
  u.scopes = scopes;
  // The marked profile, when there is one, wins over the list, so the save writes a single
  // profile.
  const QStringList ids = perfilId_ ? QStringList{*perfilId_} : perfisSelecionados_;
  QList<CargoModel> roles;
  for (const QString& id : ids) {
    // An id that is not in perfis_ still goes out as a record holding the id alone, so a failed
    // profile read does not drop the user's link.
    CargoModel c;
    c.id = id;
    for (const CargoModel& p : perfis_)
      if (p.id == id) c = p;
    roles << c;
  }
  u.roles = roles;
  const QString senha = senha_->text().trimmed();
  QPointer<UsuarioFormPage> self(this);
  // Captures the record and the password by value, because it may run only after the
  // administrator's dialog has closed, when the locals of salvar no longer exist.
  const auto gravar = [self, u, senha](const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
    if (!self) return;
    try {
      // the holder applies the password rule and asks the administrator's release, whatever the form let through
      if (!self->usuarios_) throw AppException(QStringLiteral("Cadastro de usuários indisponível."));
      // A blank password is passed as no value, so it cannot be taken for a new, empty one.
      self->usuarios_->salvarUsuario(u, senha.isEmpty() ? std::nullopt : std::optional<QString>(senha), administrador);
      // Tested again because the provider's call can set off other code, such as the handlers of
      // its changed signal, and the page may be gone when it returns.
      if (!self) return;
      self->salvando_ = false;
      self->footer_->setSaving(false);
      BlurredPopupOptions po;
      // The form closes only when the success message is confirmed, so the message does not lose
      // the page it belongs to.
      po.onConfirm = [self] {
        if (self && self->fechar_) self->fechar_();
      };
      showBlurredPopup(self,
                       QStringLiteral("Os dados e perfil do usuário \"%1\" foram salvos com sucesso.").arg(u.nome),
                       QStringLiteral("Usuário Salvo"), PopupType::success, po);
    } catch (const std::exception& e) {
      // After a failure the form stays open with what was typed and can be saved again. The
      // missing provider thrown above ends here too and is shown in the same way.
      if (!self) return;
      self->salvando_ = false;
      self->footer_->setSaving(false);
      // AppException carries its own message for the user; any other exception is shown by its
      // what text.
      const auto* app = dynamic_cast<const AppException*>(&e);
      showBlurredPopup(
          self,
          QStringLiteral("Não foi possível salvar o usuário: ") + (app ? app->mensagem() : QString::fromUtf8(e.what())),
          QStringLiteral("Erro ao Salvar"), PopupType::error);
    }
  };
  // another user's password or an administrator's record: an administrator releases it now
  if (usuarios_ && usuarios_->pedeAdministrador(u, !senha.isEmpty())) {
    // The reason shown names an administrator's record if the user is one now or becomes one with
    // this save; otherwise the release concerns the password.
    pedirAdministrador(this,
                       u.isAdmin || (usuario_ && usuario_->isAdmin)
                           ? QStringLiteral("alterar o cadastro de um administrador")
                           : QStringLiteral("alterar a senha de outro usuário"),
                       [self, gravar](std::optional<LiberacaoDoAdministrador::Credenciais> administrador) {
                         if (!self) return;
                         // No credentials means that the release was not given: nothing is stored,
                         // and the form is unlocked for another try.
                         if (!administrador) {
                           self->salvando_ = false;
                           self->footer_->setSaving(false);
                           return;
                         }
                         gravar(administrador);
                       });
    return;
  }
  // The usual path, when no release is asked for, saves at once and without credentials.
  gravar(std::nullopt);
}

// ---------------------------------------------------------------- screen

UsuariosScreen::UsuariosScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("UsuariosScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget(this);
  root->addWidget(pilha_);
  montarAbas();
  QPointer<UsuariosScreen> self(this);
  // Runs after the constructor, once the event loop turns, because the search for MainLayout
  // climbs the parents and the screen may not yet be in place while it is being built.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->resolverDependencias();
    if (self->deps_.usuarios) {
      // Connected before the load is asked for, so that a change signalled during the load is not
      // missed.
      connect(self->deps_.usuarios, &UsuarioProvider::changed, self, &UsuariosScreen::atualizarLista);
      self->deps_.usuarios->carregarUsuarios(QString());
    }
    // Draws the list without waiting for a signal, which covers both a missing provider and a load
    // still in progress.
    self->atualizarLista();
  });
}

// Fills in only what the constructor was not given, from the registry of the nearest MainLayout
// above. Outside such a layout the missing entries stay null, and the list is shown empty.
void UsuariosScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout || !layout->registry()) return;
  if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
  if (!deps_.configuracoes) deps_.configuracoes = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
}

// Builds all tabs from nothing, on the first run and each time the form closes, so the profile and
// audit tabs are also created again. kpis_ and tabela_ are pointed at the new widgets before
// atualizarLista writes to them.
void UsuariosScreen::montarAbas() {
  QPointer<UsuariosScreen> self(this);
  // Read before the old tabs go, so that the user returns to the tab they left; the first build
  // starts at 0.
  const int abaAnterior = abas_ ? abas_->currentIndex() : 0;
  if (abas_) {
    pilha_->removeWidget(abas_);
    abas_->deleteLater();
  }
  // The new search field starts blank, so the stored term is dropped too; otherwise the list would
  // stay filtered by a text no longer on screen.
  busca_.clear();
  abas_ = new QTabWidget;
  abas_->setDocumentMode(true);
  abas_->setStyleSheet(
      QStringLiteral("QTabBar::tab{padding:10px 18px;font-weight:600;color:#475569;}"
                     "QTabBar::tab:selected{color:#4F46E5;border-bottom:2px solid #4F46E5;}"));

  auto* lista = new QWidget;
  lista->setObjectName(QStringLiteral("listaUsuarios"));
  lista->setAttribute(Qt::WA_StyledBackground);
  lista->setStyleSheet(QStringLiteral("QWidget#listaUsuarios{background:#F8FAFC;}"));
  auto* col = new QVBoxLayout(lista);
  col->setContentsMargins(20, 12, 20, 12);
  col->setSpacing(12);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Usuários e Contas");
  h.subtitle = QStringLiteral("Configurações > Usuários e Permissões > Contas");
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  h.onExport = [self] {
    if (self) self->exportar();
  };
  h.onNew = [self] {
    if (self) self->abrirNovo();
  };
  h.newLabel = QStringLiteral("Novo Usuário");
  col->addWidget(new AppPageHeader(h));
  kpis_ = new QWidget;
  new QHBoxLayout(kpis_);
  kpis_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(kpis_);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar usuário por nome, login ou e-mail...");
  so.onChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  col->addWidget(new AppSearchField(so));
  AppDataTable::Options t;
  // A row number is an index into linhasVisiveis, the same list atualizarLista fills the table
  // from, so the two must keep one order. The list is read again here and may have become shorter,
  // hence the range check.
  auto abrir = [self](int linha) {
    if (!self) return;
    const auto rows = self->linhasVisiveis();
    if (linha >= 0 && linha < rows.size()) self->abrirEdicao(rows[linha]);
  };
  t.columns = {
      {QStringLiteral("USUÁRIO"),
       4,
       {},
       Qt::AlignLeft,
       {},
       {},
       [](const QVariantMap& r) {
         // The e-mail goes on a second, indented line, which is left out when there is none. The
         // keys must match those atualizarLista puts in each row.
         const QString email = r.value("email").toString();
         return r.value("letra").toString() + QStringLiteral("   ") + r.value("nome").toString() +
                (email.isEmpty() ? QString() : QStringLiteral("\n      ") + email);
       }},
      {QStringLiteral("LOGIN"), 2, {}, Qt::AlignLeft, {}, QStringLiteral("login")},
      {QStringLiteral("PERFIS DE ACESSO (RBAC)"), 4, {}, Qt::AlignLeft, {}, QStringLiteral("perfis")},
      {QStringLiteral("ÚLTIMO ACESSO"), 2, {}, Qt::AlignLeft, {}, QStringLiteral("ultimo")},
      {QStringLiteral("STATUS"),
       1,
       90,
       Qt::AlignCenter,
       {},
       QStringLiteral("status"),
       {},
       [](const QVariantMap& r) {
         // Compares with the exact text atualizarLista writes: if "ATIVO" changes there, active
         // users would turn grey here.
         return r.value("status").toString() == QLatin1String("ATIVO") ? QColor(0x16, 0xA3, 0x4A)
                                                                       : QColor(0x64, 0x74, 0x8B);
       }},
      {QStringLiteral("AÇÕES"),
       1,
       80,
       Qt::AlignRight,
       {},
       {},
       {},
       {},
       {{QStringLiteral("edit"), QStringLiteral("Editar Usuário"), abrir}}},
  };
  t.itemLabel = QStringLiteral("usuários");
  t.itemLabelSingular = QStringLiteral("usuário");
  t.emptyTitle = QStringLiteral("Nenhum usuário encontrado");
  t.emptyIcon = QStringLiteral("people_outline");
  t.onRowTap = abrir;
  tabela_ = new AppDataTable(t);
  col->addWidget(tabela_, 1);
  abas_->addTab(lista, QStringLiteral("Usuários do Sistema"));
  abas_->addTab(new PerfisAcessoScreen, QStringLiteral("Perfis de Acesso (RBAC)"));
  // Without a provider or a logged-in user the id is empty, and the audit tab then uses the
  // default company.
  const QString empresa =
      (deps_.usuarios && deps_.usuarios->usuarioLogado()) ? deps_.usuarios->usuarioLogado()->empresaId : QString();
  abas_->addTab(new UsuariosAuditoriaTab(empresa), QStringLiteral("Trilha de Auditoria"));
  abas_->setCurrentIndex(abaAnterior);
  // Goes back to position 0, so that the tabs remain the first page of the stack after a rebuild.
  pilha_->insertWidget(0, abas_);
  pilha_->setCurrentWidget(abas_);
  atualizarLista();
}

// Returns the provider's users that match the search, in the provider's order. A blank search
// keeps them all, and without a provider the list is empty. Table, row opening and export all use
// it, so they agree on what is shown.
QList<UsuarioModel> UsuariosScreen::linhasVisiveis() const {
  QList<UsuarioModel> out;
  if (!deps_.usuarios) return out;
  const QString q = busca_.toLower();
  for (const UsuarioModel& u : deps_.usuarios->usuarios())
    if (q.isEmpty() || u.nome.toLower().contains(q) || u.login.toLower().contains(q) ||
        u.cargoOuPapel().toLower().contains(q))
      out << u;
  return out;
}

// Only the outer spaces are removed here; case is ignored later, when linhasVisiveis compares.
void UsuariosScreen::setBusca(const QString& texto) {
  busca_ = texto.trimmed();
  atualizarLista();
}

// Redraws the counters and the rows from the provider's current users. It is the handler of the
// provider's changed signal and is also called after a search or a rebuild, so it must stand being
// run at any time, even before the table exists.
void UsuariosScreen::atualizarLista() {
  if (!tabela_) return;
  // The counters use all users, not the filtered ones: with 10 users and a search that finds 2,
  // the first card still shows 10.
  const QList<UsuarioModel> todos = deps_.usuarios ? deps_.usuarios->usuarios() : QList<UsuarioModel>();
  int ativos = 0, admins = 0;
  for (const UsuarioModel& u : todos) {
    ativos += u.ativo ? 1 : 0;
    // A user counts once, whether known as administrator by the flag, by the role-admin profile or
    // by both.
    admins += (u.isAdmin || u.roleIds().contains(QStringLiteral("role-admin"))) ? 1 : 0;
  }
  auto* kl = kpis_->layout();
  limparLayout(kl);
  const struct {
    QString rotulo, legenda;
    int valor;
  } cards[] = {
      {QStringLiteral("Total de Usuários"), QStringLiteral("cadastros no sistema"), static_cast<int>(todos.size())},
      {QStringLiteral("Usuários Ativos"), QStringLiteral("com acesso liberado"), ativos},
      {QStringLiteral("Administradores"), QStringLiteral("gestão e segurança"), admins}};
  for (const auto& c : cards) {
    auto* f = cartaoUsu();
    // The card also carries its caption and number as properties, so they can be read without
    // taking the label's markup apart.
    f->setProperty("kpi", c.rotulo);
    f->setProperty("valor", c.valor);
    auto* v = new QVBoxLayout(f);
    v->addWidget(
        rico(rotuloUsu(QStringLiteral("<b>%1</b>").arg(c.valor), QStringLiteral("font-size:22px;color:#0F172A;"))));
    v->addWidget(rotuloUsu(c.rotulo, QStringLiteral("color:#334155;font-weight:600;")));
    v->addWidget(rotuloUsu(c.legenda, QStringLiteral("color:#94A3B8;font-size:11px;")));
    kl->addWidget(f);
  }
  QList<QVariantMap> linhas;
  for (const UsuarioModel& u : linhasVisiveis()) {
    QStringList perfis;
    // A profile record may hold only its id, as salvar can produce, so the id stands in for a
    // missing name.
    for (const CargoModel& c : u.roles) perfis << (c.nome.isEmpty() ? c.id : c.nome);
    // Without any profile the column falls back to the administrator flag and then to the role
    // text, so such users do not show an empty cell if a role is known.
    QString perfisTexto =
        perfis.isEmpty() ? (u.isAdmin ? QStringLiteral("Administrador") : u.cargo) : perfis.join(QStringLiteral(" · "));
    if (u.somentePdv) perfisTexto += QStringLiteral("   [Somente PDV]");
    linhas << QVariantMap{
        {"letra", u.nome.isEmpty() ? QStringLiteral("U") : u.nome.left(1).toUpper()},
        {"nome", u.nome},
        {"email", u.email},
        {"login", u.login},
        {"perfis", perfisTexto},
        {"ultimo", u.ultimoAcesso.isValid() ? DateFormatter::formatDateTime(u.ultimoAcesso) : QStringLiteral("Nunca")},
        {"status", u.ativo ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO")}};
  }
  tabela_->setItems(linhas);
  // The loading state appears only while there are no rows to show, so a reload does not hide a
  // list already on screen.
  tabela_->setLoading(deps_.usuarios && deps_.usuarios->carregando() && linhas.isEmpty());
}

// Serves both the print and the export button. Rows and totals cover only what the search keeps,
// unlike the counters above the list.
void UsuariosScreen::exportar() {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("usuarios");
  l.titulo = QStringLiteral("Listagem de Usuários e Permissões");
  l.colunas = {QStringLiteral("Nome do Usuário"), QStringLiteral("Login / Usuário"), QStringLiteral("Perfis de Acesso"),
               QStringLiteral("Status")};
  int ativos = 0, admins = 0;
  const auto rows = linhasVisiveis();
  for (const UsuarioModel& u : rows) {
    QStringList perfis;
    for (const CargoModel& c : u.roles) perfis << c.nome;
    l.linhas << QStringList{u.nome, u.login, perfis.join(QStringLiteral(" | ")),
                            u.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")};
    ativos += u.ativo ? 1 : 0;
    admins += u.isAdmin ? 1 : 0;
  }
  l.totais = {{QStringLiteral("Total de Usuários"), QString::number(rows.size())},
              {QStringLiteral("Usuários Ativos"), QString::number(ativos)},
              {QStringLiteral("Administradores"), QString::number(admins)}};
  ExportService::exportarListagem(this, l);
}

// The form does not know the screen: it gets a callback that closes it, guarded in case the screen
// goes first. The same holds for editing, where the form also receives its own copy of the user.
void UsuariosScreen::abrirNovo() {
  QPointer<UsuariosScreen> self(this);
  form_ = new UsuarioFormPage(std::nullopt, deps_.usuarios, deps_.configuracoes, [self] {
    if (self) self->fecharFormulario();
  });
  AppListFormStack::open(pilha_, form_);
  focarNome();
}

void UsuariosScreen::abrirEdicao(const UsuarioModel& u) {
  QPointer<UsuariosScreen> self(this);
  form_ = new UsuarioFormPage(u, deps_.usuarios, deps_.configuracoes, [self] {
    if (self) self->fecharFormulario();
  });
  AppListFormStack::open(pilha_, form_);
  focarNome();
}

void UsuariosScreen::focarNome() {
  // the list that held the focus is gone: what is typed next goes to the name, not nowhere
  QPointer<UsuarioFormPage> form(form_);
  // Put off until the event loop turns, when the form has been shown, and skipped if it was closed
  // or hidden in the meantime.
  QTimer::singleShot(0, form, [form] {
    if (form && form->isVisible() && form->campoNome()) form->campoNome()->input()->setFocus(Qt::OtherFocusReason);
  });
}

void UsuariosScreen::fecharFormulario() {
  // Asked before the form is removed, because a widget that leaves the stack loses the focus and
  // the answer would then be no.
  const QWidget* foco = QApplication::focusWidget();
  const bool tinhaOFoco = foco && isAncestorOf(foco);
  if (form_) {
    pilha_->removeWidget(form_);
    // Deleted later and not at once: this method is reached through the form's own callback, so
    // its code is still running.
    form_->deleteLater();
    form_ = nullptr;
  }
  // form_ is already cleared at this point, and the tabs are rebuilt so that the profile and audit
  // tabs start afresh after a save as well as after a cancel.
  montarAbas();
  // the list is built anew: the keys go back to its search, not to the menu beside it
  if (tinhaOFoco) AppKeyboardNavigation::focusOpeningField(abas_->currentWidget());
}
