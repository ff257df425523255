/*
 * Shows the database in use, edits a connection to another one and lists the local backups, with
 * actions to test, activate, migrate and back up. The form fields and tipo_ describe the target;
 * testing, activating and migrating each read them through configuracaoDoFormulario, while the
 * card at the top reads DatabaseManager, so edits in the form do not change it. Testing and
 * activating run in the background on a copied configuration, with ocupado_ holding the controls
 * disabled until the result arrives. Activating and backing up first ask for an administrator and
 * go on only if credentials come back. Callbacks that may outlive the screen hold it through a
 * QPointer and do nothing once it is gone.
 */
#include "screens/configuracao_banco_dados/configuracao_banco_dados_screen.h"

#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "services/banco_dados/troca_de_banco.h"

#include "screens/shell/app_restart_service.h"

#include "core/app_exception.h"
#include "core/database/adapters/database_adapter.h"
#include "core/database/database_helper.h"
#include "core/database/services/database_manager.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_toast.h"
#include "screens/configuracao_banco_dados/migracao_banco_dialog.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* tituloDeCartao(const QString& texto, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
  return l;
}

// The engine's own text (often English) goes to the log; the screen speaks Portuguese.
QString mensagemDeConexao(const QString& erro, const DatabaseConfiguration& c) {
  Log::warn(QStringLiteral("[BANCO] Falha ao conectar ao servidor %1 em %2: %3")
                .arg(DatabaseTypes::displayName(c.type), c.host, erro));
  // A recognised access problem gets its own text; an error with no such match falls through to
  // the general advice below. In both cases the log line above already holds the raw error with
  // the engine and host.
  if (auto m = DatabaseMigrationService::mensagemDeAcesso(erro, c)) return *m;
  return QStringLiteral(
             "Falha na conexão com o servidor %1. Confira o endereço, a porta, o usuário e a senha; o "
             "detalhe técnico foi gravado no registro do sistema.")
      .arg(DatabaseTypes::displayName(c.type));
}

}  // namespace

// Builds all the widgets first and loads data last, because preencher and the two refresh methods
// write straight into the fields, labels and list created here.
ConfiguracaoBancoDadosScreen::ConfiguracaoBancoDadosScreen(std::function<void()> onVoltar, QWidget* parent)
    : QWidget(parent), onVoltar_(std::move(onVoltar)) {
  QPointer<ConfiguracaoBancoDadosScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Banco de dados");
  h.subtitle = QStringLiteral("Configurações > Sistema > Banco de dados");
  // The callback given by the caller wins. Without one, the parent chain is climbed to the nearest
  // MainLayout, which goes back itself; with neither, the button does nothing.
  h.onBack = [self] {
    if (!self) return;
    if (self->onVoltar_) {
      self->onVoltar_();
      return;
    }
    for (QWidget* w = self->parentWidget(); w; w = w->parentWidget())
      if (auto* l = qobject_cast<MainLayout*>(w)) {
        l->voltarNavegacao();
        return;
      }
  };

  auto* corpo = new QWidget;
  auto* col = new QVBoxLayout(corpo);
  col->setContentsMargins(24, 16, 24, 24);
  col->setSpacing(16);

  // the database in use
  auto* cartaoAtivo = new QWidget;
  auto* colAtivo = new QVBoxLayout(cartaoAtivo);
  colAtivo->setContentsMargins(0, 0, 0, 0);
  colAtivo->addWidget(tituloDeCartao(QStringLiteral("Banco em uso"), cartaoAtivo));
  ativo_ = new QLabel(cartaoAtivo);
  ativo_->setObjectName(QStringLiteral("bancoAtivo"));
  ativo_->setWordWrap(true);
  colAtivo->addWidget(ativo_);
  col->addWidget(new AppCard(cartaoAtivo));

  // the connection form
  auto* cartaoConexao = new QWidget;
  auto* grade = new QGridLayout(cartaoConexao);
  grade->setContentsMargins(0, 0, 0, 0);
  grade->setHorizontalSpacing(16);
  grade->setVerticalSpacing(12);
  grade->addWidget(tituloDeCartao(QStringLiteral("Conexão"), cartaoConexao), 0, 0, 1, 2);
  AppDropdown::Options m;
  m.label = QStringLiteral("Motor de banco de dados");
  m.isRequired = true;
  // Each item's value is the DatabaseType as an int. onChanged casts it back and preencher selects
  // by the same number, so the three must agree.
  m.items = {{static_cast<int>(DatabaseType::sqlite), QStringLiteral("Arquivo local (SQLite)"), {}},
             {static_cast<int>(DatabaseType::postgresql), QStringLiteral("PostgreSQL"), {}},
             {static_cast<int>(DatabaseType::mysql), QStringLiteral("MySQL / MariaDB"), {}},
             {static_cast<int>(DatabaseType::sqlServer), QStringLiteral("SQL Server"), {}}};
  m.value = static_cast<int>(DatabaseType::sqlite);
  // Choosing another server engine replaces host, port, database and user with that engine's
  // defaults, but leaves the password as typed. Going to SQLite keeps the texts and just disables
  // the fields; coming back from SQLite to a server loads the defaults again, so earlier edits are
  // lost.
  m.onChanged = [self](const QVariant& v) {
    if (!self) return;
    const auto tipo = static_cast<DatabaseType>(v.toInt());
    // preencher sets tipo_ before it moves the dropdown, so a change reported for that same type
    // stops here and cannot overwrite the loaded values with defaults.
    if (tipo == self->tipo_) return;
    self->tipo_ = tipo;
    const DatabaseConfiguration padrao = DatabaseConfiguration::defaultFor(tipo);
    if (tipo != DatabaseType::sqlite) {
      self->host_->setText(padrao.host);
      self->porta_->setText(QString::number(padrao.effectivePort()));
      self->banco_->setText(padrao.database);
      self->usuario_->setText(padrao.username);
    }
    self->atualizarCampos();
  };
  motor_ = new AppDropdown(m, cartaoConexao);
  grade->addWidget(motor_, 1, 0, 1, 2);
  // Captures by reference, which holds because it is called only while the constructor runs.
  const auto campo = [&](const QString& rotulo, int linha, int coluna, bool obrigatorio = true) {
    AppTextField::Options o;
    o.label = rotulo;
    o.isRequired = obrigatorio;
    auto* f = new AppTextField(o, cartaoConexao);
    grade->addWidget(f, linha, coluna);
    return f;
  };
  host_ = campo(QStringLiteral("Servidor"), 2, 0);
  porta_ = campo(QStringLiteral("Porta"), 2, 1);
  banco_ = campo(QStringLiteral("Banco"), 3, 0);
  usuario_ = campo(QStringLiteral("Usuário"), 3, 1);
  AppTextField::Options s;
  s.label = QStringLiteral("Senha");
  s.obscure = true;
  senha_ = new AppPasswordField(s, cartaoConexao);
  grade->addWidget(senha_, 4, 0);

  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(8);
  // Adds the button to botoes_ as well as to the row, since setOcupado disables just what is in
  // that list. A button left out would stay clickable during a background operation.
  const auto botao = [&](AppButton* b) {
    botoes_ << b;
    botoes->addWidget(b);
  };
  botao(AppButton::secondary(QStringLiteral("Testar conexão"), [self] {
    if (self) self->testarConexao();
  }));
  botao(AppButton::secondary(QStringLiteral("Migrar dados para este banco"), [self] {
    if (self) self->abrirMigracao();
  }));
  botao(AppButton::primary(QStringLiteral("Salvar e ativar"), [self] {
    if (self) self->salvarEAtivar();
  }));
  botoes->addStretch();
  grade->addLayout(botoes, 5, 0, 1, 2);
  resultado_ = new QLabel(cartaoConexao);
  resultado_->setObjectName(QStringLiteral("resultadoConexao"));
  resultado_->setWordWrap(true);
  grade->addWidget(resultado_, 6, 0, 1, 2);
  col->addWidget(new AppCard(cartaoConexao));

  // local backups
  auto* cartaoBackup = new QWidget;
  auto* colBackup = new QVBoxLayout(cartaoBackup);
  colBackup->setContentsMargins(0, 0, 0, 0);
  colBackup->addWidget(tituloDeCartao(QStringLiteral("Backups do banco local"), cartaoBackup));
  auto* ajuda = new QLabel(
      QStringLiteral(
          "Cópias do arquivo local (SQLite), feitas antes de cada mudança de estrutura e quando você pedir."),
      cartaoBackup);
  ajuda->setWordWrap(true);
  ajuda->setStyleSheet(QStringLiteral("color: #6B7280;"));
  colBackup->addWidget(ajuda);
  backups_ = new QListWidget(cartaoBackup);
  backups_->setMinimumHeight(120);
  colBackup->addWidget(backups_);
  auto* linhaBackup = new QHBoxLayout;
  auto* backupAgora = AppButton::secondary(QStringLiteral("Fazer backup agora"), [self] {
    if (self) self->fazerBackup();
  });
  // This button sits in another row, so it is registered by hand to be disabled along with the
  // others.
  botoes_ << backupAgora;
  linhaBackup->addWidget(backupAgora);
  linhaBackup->addStretch();
  colBackup->addLayout(linhaBackup);
  col->addWidget(new AppCard(cartaoBackup));
  col->addStretch();

  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of corpo, which was created without a parent.
  rolagem->setWidget(corpo);

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->addWidget(new AppPage(new AppPageHeader(h), nullptr, rolagem, this));

  preencher(DatabaseManager::instance().currentConfiguration());
  atualizarAtivo();
  atualizarBackups();
}

void ConfiguracaoBancoDadosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // the screen opens on its first field, as the other forms do, not on the header's way back
  if (focoInicial_) return;
  focoInicial_ = true;
  QPointer<ConfiguracaoBancoDadosScreen> self(this);
  // The zero timer lets the current show handling finish before focus moves. Visibility is checked
  // again because the screen may have been hidden before the timer fires.
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible()) AppKeyboardNavigation::focusOpeningField(self);
  });
}

// For SQLite the fields are ignored and the default local configuration is returned, even if
// server texts are still in them. For a server, the texts are trimmed except the password, where a
// leading or trailing space may be part of it. A port that is not a number becomes 0, which is
// what toInt returns on failure.
DatabaseConfiguration ConfiguracaoBancoDadosScreen::configuracaoDoFormulario() const {
  if (tipo_ == DatabaseType::sqlite) return DatabaseConfiguration::defaultSqlite();
  DatabaseConfiguration c;
  c.type = tipo_;
  c.host = host_->text().trimmed();
  c.port = porta_->text().trimmed().toInt();
  c.database = banco_->text().trimmed();
  c.username = usuario_->text().trimmed();
  c.password = senha_->text();
  return c;
}

// Loads a configuration into the form. With SQLite the server fields keep whatever they had, since
// they do not apply.
void ConfiguracaoBancoDadosScreen::preencher(const DatabaseConfiguration& c) {
  tipo_ = c.type;
  motor_->setValue(static_cast<int>(c.type));
  if (c.type != DatabaseType::sqlite) {
    host_->setText(c.host);
    porta_->setText(QString::number(c.effectivePort()));
    banco_->setText(c.database);
    usuario_->setText(c.username);
    senha_->setText(c.password);
  }
  atualizarCampos();
}

// The server fields are editable only for a server engine with nothing running: PostgreSQL when
// idle gives true, PostgreSQL during a test gives false, and SQLite gives false in both cases.
// Call it after any change to tipo_ or ocupado_.
void ConfiguracaoBancoDadosScreen::atualizarCampos() {
  const bool servidor = tipo_ != DatabaseType::sqlite;
  // The cast gives the braced list a single element type; with mixed pointer types the loop would
  // not compile.
  for (AppTextField* f : {host_, porta_, banco_, usuario_, static_cast<AppTextField*>(senha_)})
    f->setFieldEnabled(servidor && !ocupado_);
}

void ConfiguracaoBancoDadosScreen::atualizarAtivo() {
  const DatabaseConfiguration c = DatabaseManager::instance().currentConfiguration();
  // A local database is identified by its file path, a server by its description.
  QString onde = c.type == DatabaseType::sqlite ? DatabaseHelper::instance().getDatabaseFilePath() : c.describe();
  ativo_->setText(QStringLiteral("%1 — %2").arg(DatabaseTypes::displayName(c.type), onde));
}

void ConfiguracaoBancoDadosScreen::atualizarBackups() {
  backups_->clear();
  QDir pasta(AppStorageService::instance().getBackupsDirPath());
  // QDir::Time puts the newest file first. A folder that does not exist gives an empty list, which
  // ends in the placeholder item below.
  const QFileInfoList arquivos = pasta.entryInfoList(
      {QStringLiteral("*.db"), QStringLiteral("*.bak"), QStringLiteral("*.sqlite")}, QDir::Files, QDir::Time);
  for (const QFileInfo& f : arquivos)
    backups_->addItem(QStringLiteral("%1  (%2, %3 KB)")
                          .arg(f.fileName(), f.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                          .arg(f.size() / 1024));
  if (arquivos.isEmpty()) backups_->addItem(QStringLiteral("Nenhum backup encontrado."));
}

void ConfiguracaoBancoDadosScreen::mostrarResultado(const QString& texto, bool erro) {
  ultimaMensagem_ = texto;
  resultado_->setText(texto);
  resultado_->setStyleSheet(erro ? QStringLiteral("color: #DC2626; font-weight: 600;")
                                 : QStringLiteral("color: #16A34A; font-weight: 600;"));
}

// ocupado_ has to change before atualizarCampos runs, because that method reads it. Going through
// it on release, instead of enabling the fields directly, keeps them disabled when the engine is
// SQLite.
void ConfiguracaoBancoDadosScreen::setOcupado(bool ocupado) {
  ocupado_ = ocupado;
  for (AppButton* b : botoes_) b->setEnabled(!ocupado);
  motor_->setEnabled(!ocupado);
  atualizarCampos();
}

void ConfiguracaoBancoDadosScreen::testarConexao() {
  if (ocupado_) return;
  const DatabaseConfiguration c = configuracaoDoFormulario();
  if (c.type != DatabaseType::sqlite && (c.host.isEmpty() || c.database.isEmpty() || c.username.isEmpty())) {
    mostrarResultado(QStringLiteral("Preencha servidor, banco e usuário."), true);
    // A refused form also counts as a finished operation, so whoever listens to the signal hears
    // about it. The early return for a busy screen emits nothing, as the running operation will
    // emit its own.
    emit operacaoConcluida();
    return;
  }
  setOcupado(true);
  mostrarResultado(QStringLiteral("Testando conexão..."), false);
  QPointer<ConfiguracaoBancoDadosScreen> self(this);
  // The work captures only the copied configuration, so it touches no widget and later edits in
  // the form do not affect it. An exception thrown there arrives in the second function as erro.
  runInBackground<bool>(
      this,
      [c]() {
        auto adapter = DatabaseManager::createAdapterForType(c.type);
        adapter->open(c);
        // A trivial query shows that the database answers commands, beyond the connection having
        // opened.
        adapter->connection()->rawQuery(QStringLiteral("SELECT 1"));
        adapter->close();
        return true;
      },
      [self, c](bool, std::exception_ptr erro) {
        if (!self) return;
        self->setOcupado(false);
        if (erro)
          self->mostrarResultado(mensagemDeConexao(describeException(erro), c), true);
        else
          self->mostrarResultado(QStringLiteral("Conexão com %1 (%2) estabelecida com sucesso.")
                                     .arg(DatabaseTypes::displayName(c.type), c.describe()),
                                 false);
        emit self->operacaoConcluida();
      });
}

// Only obtains the credentials; a cancelled dialog brings none and nothing changes.
void ConfiguracaoBancoDadosScreen::salvarEAtivar() {
  if (ocupado_) return;
  QPointer<ConfiguracaoBancoDadosScreen> pedido(this);
  // every record follows the active database: an administrator releases it now
  pedirAdministrador(this, TrocaDeBanco::kAtoAtivar,
                     [pedido](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
                       if (pedido && admin) pedido->ativarCom(*admin);
                     });
}

void ConfiguracaoBancoDadosScreen::ativarCom(const LiberacaoDoAdministrador::Credenciais& admin) {
  // Checked again because another operation may have started while the administrator dialog was
  // open. The form is read after the release too, so what gets activated is its content at this
  // point.
  if (ocupado_) return;
  const DatabaseConfiguration c = configuracaoDoFormulario();
  setOcupado(true);
  mostrarResultado(QStringLiteral("Ativando %1...").arg(DatabaseTypes::displayName(c.type)), false);
  QPointer<ConfiguracaoBancoDadosScreen> self(this);
  runInBackground<bool>(
      this,
      [c, admin]() {
        TrocaDeBanco::ativar(c, true, admin);
        return true;
      },
      [self, c](bool, std::exception_ptr erro) {
        if (!self) return;
        self->setOcupado(false);
        // Runs on failure as well, so the card shows what DatabaseManager now reports and not what
        // was asked for.
        self->atualizarAtivo();
        // The refusal is tested first because it also arrives as an exception; below the general
        // error branch it would be shown as a connection failure.
        if (const std::optional<QString> recusa = recusaDaLiberacao(erro))
          self->mostrarResultado(*recusa, true);
        else if (erro)
          self->mostrarResultado(mensagemDeConexao(describeException(erro), c), true);
        else {
          const QString texto = QStringLiteral(
                                    "Banco de dados alterado para %1. O programa será reiniciado para que "
                                    "todas as telas usem o novo banco.")
                                    .arg(DatabaseTypes::displayName(c.type));
          self->mostrarResultado(texto, false);
          pedirReinicio(self, texto, QStringLiteral("Banco de Dados Alterado"));
        }
        emit self->operacaoConcluida();
      });
}

namespace {
// One replaceable restart request shared by all instances of the screen, created on first use and
// empty until definirPedidoDeReinicio sets it.
ConfiguracaoBancoDadosScreen::PedidoDeReinicio& pedidoDeReinicio() {
  static ConfiguracaoBancoDadosScreen::PedidoDeReinicio p;
  return p;
}
}  // namespace

void ConfiguracaoBancoDadosScreen::definirPedidoDeReinicio(PedidoDeReinicio pedido) {
  pedidoDeReinicio() = std::move(pedido);
}

// Uses the registered request if there is one, otherwise the standard restart dialog. Setting an
// empty request brings the standard dialog back.
void ConfiguracaoBancoDadosScreen::pedirReinicio(QWidget* contexto, const QString& mensagem, const QString& titulo) {
  if (pedidoDeReinicio())
    pedidoDeReinicio()(contexto, mensagem, titulo);
  else
    AppRestartService::showRestartDialog(contexto, mensagem, titulo);
}

void ConfiguracaoBancoDadosScreen::abrirMigracao() {
  const DatabaseConfiguration origem = DatabaseManager::instance().currentConfiguration();
  const DatabaseConfiguration destino = configuracaoDoFormulario();
  // Source and target count as the same when both type and description match, so a difference that
  // describe() leaves out, if any, does not make them distinct.
  if (origem.type == destino.type && origem.describe() == destino.describe()) {
    mostrarResultado(QStringLiteral("Escolha um banco de destino diferente do banco em uso."), true);
    return;
  }
  auto* dialogo = new MigracaoBancoDialog(origem, destino, this);
  // open() returns at once, so the dialog lives on the heap and deletes itself when closed;
  // otherwise each one would remain until the screen is destroyed.
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<ConfiguracaoBancoDadosScreen> self(this);
  // The dialog can activate the target itself, so the card has to be refreshed from here.
  connect(dialogo, &MigracaoBancoDialog::ativada, this, [self] {
    if (self) self->atualizarAtivo();
  });
  dialogo->open();
}

void ConfiguracaoBancoDadosScreen::fazerBackup() {
  if (ocupado_) return;
  QPointer<ConfiguracaoBancoDadosScreen> pedido(this);
  // every record leaves in the file, the users' hashes included: an administrator releases it now
  pedirAdministrador(this, TrocaDeBanco::kAtoBackup,
                     [pedido](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
                       if (pedido && admin) pedido->fazerBackupCom(*admin);
                     });
}

void ConfiguracaoBancoDadosScreen::fazerBackupCom(const LiberacaoDoAdministrador::Credenciais& admin) {
  try {
    const QString caminho = TrocaDeBanco::fazerBackup(admin);
    // A returned path is not taken as proof: a missing file is thrown into the handler below and
    // reported like any other backup failure.
    if (!QFileInfo::exists(caminho))
      throw AppException(QStringLiteral("o arquivo não foi encontrado depois de gravado."));
    mostrarResultado(QStringLiteral("Backup gravado em %1").arg(QDir::toNativeSeparators(caminho)), false);
  } catch (const AppException& e) {
    // A refused release shows its own message alone; other failures get the prefix saying that the
    // backup could not be made.
    mostrarResultado(e.codigo() == LiberacaoDoAdministrador::kCodigoRecusa
                         ? e.mensagem()
                         : QStringLiteral("Não foi possível fazer o backup: ") + e.mensagem(),
                     true);
  } catch (const std::exception& e) {
    mostrarResultado(QStringLiteral("Não foi possível fazer o backup: ") + QString::fromUtf8(e.what()), true);
  }
  // Refreshed after success and failure alike, so the list matches what is in the folder.
  atualizarBackups();
}
