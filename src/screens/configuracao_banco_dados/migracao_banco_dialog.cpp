/*
 * Copies the store's data into another database in the background and, once the copy is complete,
 * can switch the program to it. The user's click passes through an administrator's release before
 * the worker starts; the worker fills in the target, tries to open it and then copies. Progress
 * comes back as queued calls to mostrar, and the final callback decides whether the activation
 * button appears. Worker and dialog share the cancellation flag through a shared_ptr, and
 * callbacks hold the dialog by QPointer, so closing the window does not leave them with a dangling
 * dialog.
 */
#include "screens/configuracao_banco_dados/migracao_banco_dialog.h"

#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "services/banco_dados/troca_de_banco.h"

#include "screens/configuracao_banco_dados/configuracao_banco_dados_screen.h"

#include "core/database/adapters/database_adapter.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/services/database_environment_service.h"
#include "core/database/services/database_manager.h"
#include "core/utils/run_in_background.h"
#include "widgets/button/app_button.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char* kVermelho = "#DC2626";
const char* kVerde = "#16A34A";

// The target as the wizard copies to it: a server's blanks filled, its credentials tried.
DatabaseConfiguration resolverDestino(const DatabaseConfiguration& d) {
  // A local file has no host, port or credentials to fill in, so it goes back unchanged and no
  // server is contacted.
  if (d.type == DatabaseType::sqlite) return d;
  // trying the server's credentials (and making its database) is the program's own work
  const EscopoDeOperacao sondagem = EscopoDeOperacao::sistema(QStringLiteral("sondagem do banco de destino"));
  DatabaseConfiguration base = DatabaseConfiguration::defaultFor(d.type);
  DatabaseConfiguration r = DatabaseEnvironmentService::resolveAutoConfiguration(
      d.type, d.host.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : d.host,
      d.password.isEmpty() ? base.password : d.password, d.port < 1 ? DatabaseTypes::defaultPort(d.type) : d.port,
      d.username.trimmed().isEmpty() ? base.username : d.username);
  // A database name typed in the form wins over the one the automatic resolution returned; a name
  // of spaces counts as blank and leaves that one in place.
  if (!d.database.trimmed().isEmpty()) r.database = d.database.trimmed();
  return r;
}

}  // namespace

MigracaoBancoDialog::MigracaoBancoDialog(const DatabaseConfiguration& origem, const DatabaseConfiguration& destino,
                                         QWidget* parent)
    : QDialog(parent), origem_(origem), destino_(destino) {
  setWindowTitle(QStringLiteral("Migração de dados"));
  setMinimumWidth(560);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(12);
  auto* titulo = new QLabel(QStringLiteral("Migrar dados para %1").arg(DatabaseTypes::displayName(destino.type)), this);
  titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
  col->addWidget(titulo);
  auto* explicacao = new QLabel(
      QStringLiteral("Todos os registros do banco em uso (%1) serão copiados para %2. O banco em uso não é alterado; "
                     "depois da conferência você pode ativar o banco de destino.")
          .arg(origem.describe(), destino.describe()),
      this);
  explicacao->setWordWrap(true);
  col->addWidget(explicacao);
  barra_ = new QProgressBar(this);
  barra_->setRange(0, 1000);
  barra_->setValue(0);
  barra_->setTextVisible(false);
  col->addWidget(barra_);
  mensagem_ = new QLabel(QStringLiteral("Pronto para iniciar."), this);
  mensagem_->setWordWrap(true);
  mensagem_->setObjectName(QStringLiteral("mensagemMigracao"));
  col->addWidget(mensagem_);
  logInfo_ = new QLabel(this);
  logInfo_->setWordWrap(true);
  logInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  logInfo_->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
  col->addWidget(logInfo_);

  auto* linhaLog = new QHBoxLayout;
  linhaLog->addWidget(AppButton::secondary(QStringLiteral("Abrir Log"), [] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(DatabaseMigrationService::latestLogPath()));
  }));
  linhaLog->addWidget(AppButton::secondary(QStringLiteral("Pasta de Logs"), [] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(DatabaseMigrationService::logsDirectory()));
  }));
  verErro_ = AppButton::danger(QStringLiteral("Ver Log de Erro"), [] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(DatabaseMigrationService::latestLogPath()));
  });
  verErro_->hide();
  linhaLog->addWidget(verErro_);
  linhaLog->addStretch();
  col->addLayout(linhaLog);

  auto* acoes = new QHBoxLayout;
  acoes->addStretch();
  acoes->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [this] { reject(); }));
  ativar_ = AppButton::primary(QStringLiteral("Ativar banco migrado"), [this] { ativar(); });
  // Stays hidden until the final callback of iniciarCom reports a completed copy.
  ativar_->hide();
  acoes->addWidget(ativar_);
  iniciar_ = AppButton::primary(QStringLiteral("Iniciar migração"), [this] { iniciar(); });
  acoes->addWidget(iniciar_);
  col->addLayout(acoes);
  // no field to fill: the window opens on its act, not on the first button of the log's row
  iniciar_->setFocus(Qt::OtherFocusReason);
}

// A worker may still be copying when the dialog dies. It holds its own reference to the flag, so
// setting it here reaches the worker and the flag outlives this object.
MigracaoBancoDialog::~MigracaoBancoDialog() { cancelada_->store(true); }

void MigracaoBancoDialog::reject() {
  // the copy stops at its next event; what it wrote stays in the target
  if (executando_) cancelada_->store(true);
  QDialog::reject();
}

// Keeps the event as well as drawing it: ativarCom later builds its own message on top of ultimo_.
void MigracaoBancoDialog::mostrar(const MigrationProgress& p) {
  ultimo_ = p;
  // Progress is a fraction and the bar counts thousandths, so 0.02 shows as 20 of 1000.
  barra_->setValue(static_cast<int>(p.progress * 1000));
  mensagem_->setText(p.message);
  // An error is tested first, so an event carrying both an error and isCompleted is shown in red.
  mensagem_->setStyleSheet(p.error ? QStringLiteral("color: %1; font-weight: 600;").arg(QLatin1String(kVermelho))
                           : p.isCompleted ? QStringLiteral("color: %1; font-weight: 600;").arg(QLatin1String(kVerde))
                                           : QString());
  logInfo_->setText(QStringLiteral("Log gravado em: ") + DatabaseMigrationService::latestLogPath());
  verErro_->setVisible(p.error.has_value());
  // the window was sized for its first line: a longer message (a refusal naming what the
  // target holds) makes it taller instead of being cut
  if (isVisible() && layout() && layout()->hasHeightForWidth()) {
    // The new text has just been set, so the layout is recalculated before it is asked for a
    // height. The window grows when needed and is not shrunk for a shorter message.
    layout()->activate();
    const int precisa = layout()->totalHeightForWidth(width());
    if (precisa > height()) resize(width(), precisa);
  }
}

void MigracaoBancoDialog::iniciar() {
  if (executando_) return;
  // every record leaves the shop: an administrator releases the copy now
  QPointer<MigracaoBancoDialog> pedido(this);
  // The dialog may be gone by the time the answer arrives, hence the QPointer. An empty answer
  // means no release was given, and nothing starts.
  pedirAdministrador(this, TrocaDeBanco::kAtoMigrar,
                     [pedido](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
                       if (pedido && admin) pedido->iniciarCom(*admin);
                     });
}

void MigracaoBancoDialog::iniciarCom(const LiberacaoDoAdministrador::Credenciais& admin) {
  // Tested again although iniciar did so: time passes while the release is asked for, and this
  // method is public.
  if (executando_) return;
  executando_ = true;
  concluida_ = false;
  // A run closed midway leaves the flag set; without this reset the next copy would be told to
  // stop at its first event.
  cancelada_->store(false);
  iniciar_->setEnabled(false);
  ativar_->hide();
  MigrationProgress inicio;
  inicio.progress = 0.02;
  inicio.message = QStringLiteral("Configurando automaticamente o banco de destino...");
  mostrar(inicio);

  QPointer<MigracaoBancoDialog> self(this);
  // The worker gets copies of the configurations, so it does not read the dialog's fields from
  // another thread.
  const DatabaseConfiguration origem = origem_;
  const DatabaseConfiguration destino = destino_;
  auto cancelada = cancelada_;
  runInBackground<std::pair<DatabaseConfiguration, MigrationProgress>>(
      this,
      [origem, destino, cancelada, self, admin]() {
        // Resolving may contact the server, so it is done here in the worker and not before it,
        // where it would hold up the window.
        const DatabaseConfiguration alvo = resolverDestino(destino);
        // a destination that cannot be opened is refused before anything is copied
        try {
          auto adapter = DatabaseManager::createAdapterForType(alvo.type);
          adapter->open(alvo);
          adapter->close();
        } catch (const std::exception& e) {
          // An open failure travels back as an ordinary result, not as an exception, so the final
          // callback still receives the resolved target along with the message.
          MigrationProgress falha;
          falha.message = DatabaseMigrationService::mensagemDeFalha(QString::fromUtf8(e.what()), alvo);
          falha.error = falha.message;
          return std::make_pair(alvo, falha);
        }
        MigrationProgress ultimo;
        TrocaDeBanco::migrar(
            origem, alvo,
            [&](const MigrationProgress& p) {
              ultimo = p;
              // Widgets belong to the main thread, so the event is copied into a call queued on
              // the application object. The dialog is checked there, when the call runs, not when
              // it is queued.
              QMetaObject::invokeMethod(
                  qApp,
                  [self, p] {
                    if (self) self->mostrar(p);
                  },
                  Qt::QueuedConnection);
              // False asks the copy to stop, so cancelling takes effect at the next progress event
              // and not in the middle of a step.
              return !cancelada->load();
            },
            admin);
        return std::make_pair(alvo, ultimo);
      },
      [self](std::pair<DatabaseConfiguration, MigrationProgress> r, std::exception_ptr erro) {
        if (!self) return;
        self->executando_ = false;
        self->iniciar_->setEnabled(true);
        // a refusal hands back no target: the one the dialog was opened for stays
        if (!erro) self->destino_ = r.first;
        MigrationProgress fim = r.second;
        if (erro) {
          // After an exception r holds no useful event, so one is built: the refusal's own text
          // when the release was denied, otherwise the general failure text with the exception's
          // description.
          fim = {};
          const std::optional<QString> recusa = recusaDaLiberacao(erro);
          fim.message = recusa ? *recusa : QStringLiteral("Falha na migração dos dados: ") + describeException(erro);
          fim.error = fim.message;
        }
        self->mostrar(fim);
        // Set from the final event alone; this is what lets ativar and ativarCom proceed.
        self->concluida_ = fim.isCompleted;
        self->ativar_->setVisible(fim.isCompleted);
        emit self->terminou(fim.isCompleted);
      });
}

void MigracaoBancoDialog::ativar() {
  if (!concluida_ || executando_) return;
  // the copy made active: an administrator releases it now
  QPointer<MigracaoBancoDialog> pedido(this);
  pedirAdministrador(this, TrocaDeBanco::kAtoAtivar,
                     [pedido](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
                       if (pedido && admin) pedido->ativarCom(*admin);
                     });
}

void MigracaoBancoDialog::ativarCom(const LiberacaoDoAdministrador::Credenciais& admin) {
  if (!concluida_ || executando_) return;
  executando_ = true;
  ativar_->setEnabled(false);
  QPointer<MigracaoBancoDialog> self(this);
  // By now destino_ is the resolved target of the finished copy, with its blanks filled, not the
  // configuration the dialog was opened with.
  const DatabaseConfiguration destino = destino_;
  runInBackground<bool>(
      this,
      [destino, admin]() {
        // the copy already holds the schema: no migrations on activation
        TrocaDeBanco::ativar(destino, false, admin);
        return true;
      },
      [self, destino](bool, std::exception_ptr erro) {
        if (!self) return;
        self->executando_ = false;
        self->ativar_->setEnabled(true);
        // Starting from the last event keeps the bar where the copy left it while the message
        // changes.
        MigrationProgress p = self->ultimo_;
        if (erro) {
          const std::optional<QString> recusa = recusaDaLiberacao(erro);
          p.message = recusa ? *recusa : DatabaseMigrationService::mensagemDeFalha(describeException(erro), destino);
          p.error = p.message;
          // The event is marked as not completed but concluida_ stays true and the button stays
          // visible, so activation can be tried again without copying again.
          p.isCompleted = false;
          self->mostrar(p);
          return;
        }
        p.message = QStringLiteral(
                        "Banco de dados ativado: %1 (%2). O programa será reiniciado para que todas as telas "
                        "usem o novo banco.")
                        .arg(DatabaseTypes::displayName(destino.type), destino.describe());
        self->mostrar(p);
        self->ativar_->hide();
        // Listeners hear of the activation before the restart is asked for.
        emit self->ativada();
        ConfiguracaoBancoDadosScreen::pedirReinicio(self, p.message, QStringLiteral("Banco de Dados Ativado"));
      });
}
