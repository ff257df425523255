#include "screens/shell/app_restart_service.h"

#include "core/database/database_helper.h"
#include "core/database/services/database_manager.h"
#include "core/startup/instancia_unica.h"
#include "core/utils/log.h"
#include "platform/host_bridge.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

HostBridge* gHostReinicio = nullptr;

AppRestartService::Processos processosReinicioPadrao() {
  return {[](const QString& programa, const QStringList& argumentos, QString* erro) {
            QProcess p;
            p.setProgram(programa);
            p.setArguments(argumentos);
            const bool ok = p.startDetached();
            if (!ok && erro) *erro = p.errorString();
            return ok;
          },
          [](int codigo) { std::exit(codigo); }};
}

AppRestartService::Processos& processosReinicio() {
  static AppRestartService::Processos p = processosReinicioPadrao();
  return p;
}

void interceptarFechamentoJanela(bool ligado) {
  if (!gHostReinicio) return;
  bool ok = false;
  gHostReinicio->invoke(QString::fromLatin1(HostChannels::kWindowManager), QStringLiteral("setPreventClose"),
                        {{QStringLiteral("prevent"), ligado}}, &ok);
}

class RestartCountdownDialog : public QDialog {
 public:
  RestartCountdownDialog(QWidget* parent, const QString& title, const QString& message, int seconds)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), remaining_(seconds) {
    setObjectName(QStringLiteral("RestartCountdownDialog"));
    setModal(true);
    setWindowTitle(title);
    setFixedWidth(420);
    setStyleSheet(QStringLiteral("QDialog{background:#FFFFFF;}"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    layout->setSpacing(12);

    auto* badge = new QLabel(QStringLiteral("⟳"), this);
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("background:#E0ECFF; color:#0066FF; border-radius:32px; font-size:30px; font-weight:bold;"));
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    auto* titulo = new QLabel(title, this);
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setWordWrap(true);
    titulo->setStyleSheet(QStringLiteral("font-size:18px; font-weight:bold; color:#0F172A;"));
    layout->addWidget(titulo);

    mensagem_ = new QLabel(message, this);
    mensagem_->setObjectName(QStringLiteral("mensagem"));
    mensagem_->setAlignment(Qt::AlignCenter);
    mensagem_->setWordWrap(true);
    mensagem_->setStyleSheet(QStringLiteral("font-size:13px; color:#475569;"));
    layout->addWidget(mensagem_);

    contagem_ = new QLabel(this);
    contagem_->setObjectName(QStringLiteral("contagem"));
    contagem_->setAlignment(Qt::AlignCenter);
    contagem_->setWordWrap(true);
    contagem_->setStyleSheet(QStringLiteral("font-size:13px; color:#0066FF; font-weight:600;"));
    layout->addWidget(contagem_);

    botao_ = new QPushButton(this);
    botao_->setObjectName(QStringLiteral("reiniciarAgora"));
    botao_->setMinimumHeight(42);
    botao_->setStyleSheet(
        QStringLiteral("QPushButton{background:#0066FF; color:white; border:none; border-radius:8px; font-weight:bold; "
                       "font-size:14px;} QPushButton:disabled{background:#93B8F5;}"));
    layout->addWidget(botao_);
    connect(botao_, &QPushButton::clicked, this, [this] { reiniciar(); });

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] {
      if (remaining_ <= 1) {
        timer_->stop();
        reiniciar();
        return;
      }
      --remaining_;
      redesenhar();
    });
    redesenhar();
    timer_->start();
  }

 protected:
  // no way out of the countdown but the restart itself
  void reject() override {
    if (falhou_) QDialog::reject();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && !falhou_) return;
    QDialog::keyPressEvent(e);
  }

 private:
  void redesenhar() {
    if (!falhou_)
      contagem_->setText(QStringLiteral("Reiniciando automaticamente em %1 segundo%2...")
                             .arg(remaining_)
                             .arg(remaining_ > 1 ? QStringLiteral("s") : QString()));
    botao_->setText(reiniciando_ ? QStringLiteral("Reiniciando...") : QStringLiteral("⟳  Reiniciar Sistema Agora"));
    botao_->setEnabled(!reiniciando_);
  }

  void reiniciar() {
    if (reiniciando_) return;
    timer_->stop();
    reiniciando_ = true;
    redesenhar();
    const QString falha = AppRestartService::restartApp();
    if (falha.isEmpty()) return;
    // the new program did not start: this one stays and says so
    reiniciando_ = false;
    falhou_ = true;
    contagem_->setStyleSheet(QStringLiteral("font-size:13px; color:#DC2626; font-weight:600;"));
    contagem_->setText(
        QStringLiteral("Não foi possível reiniciar o sistema: %1. Feche e abra o Balcora novamente.").arg(falha));
    redesenhar();
  }

  int remaining_;
  bool reiniciando_ = false;
  bool falhou_ = false;
  QTimer* timer_ = nullptr;
  QLabel* mensagem_ = nullptr;
  QLabel* contagem_ = nullptr;
  QPushButton* botao_ = nullptr;
};

}  // namespace

void AppRestartService::definirHost(HostBridge* host) { gHostReinicio = host; }

void AppRestartService::definirProcessosParaTestes(Processos p) { processosReinicio() = std::move(p); }

void AppRestartService::redefinirProcessos() { processosReinicio() = processosReinicioPadrao(); }

QStringList AppRestartService::argumentosReinicio(const QStringList& argumentos) {
  QStringList r;
  for (qsizetype i = 1; i < argumentos.size(); ++i) {
    const QString& a = argumentos.at(i);
    if (a == QLatin1String("--pdv") || a == QLatin1String("--caixa") || a == QLatin1String("--installer")) continue;
    if (a == QLatin1String("--updated")) {
      ++i;
      continue;
    }
    r.append(a);
  }
  return r;
}

void AppRestartService::showRestartDialog(QWidget* context, const QString& message, const QString& title) {
  auto* dialog = new RestartCountdownDialog(context, title, message, 3);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

QString AppRestartService::restartApp() {
  Log::info(QStringLiteral("[AppRestartService] Reiniciando sistema..."));
  try {
    DatabaseHelper::instance().close();
  } catch (...) {
  }
  try {
    DatabaseManager::instance().close();
  } catch (...) {
  }
  interceptarFechamentoJanela(false);

  // the new program must find the folder free, or it only asks this window forward
  InstanciaUnica* instancia = InstanciaUnica::atual();
  if (instancia) instancia->liberar();
  QString erro;
  const bool iniciado = processosReinicio().iniciar(QCoreApplication::applicationFilePath(),
                                                    argumentosReinicio(QCoreApplication::arguments()), &erro);
  if (!iniciado) {
    Log::error(QStringLiteral("[AppRestartService] Erro ao iniciar novo processo: ") + erro);
    if (instancia) instancia->reservar();
    interceptarFechamentoJanela(true);
    return erro.isEmpty() ? QStringLiteral("erro desconhecido") : erro;
  }
  QThread::msleep(300);
  processosReinicio().encerrar(0);
  return {};
}
