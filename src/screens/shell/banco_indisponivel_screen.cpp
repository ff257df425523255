#include "screens/shell/banco_indisponivel_screen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/storage/app_storage_service.h"
#include "widgets/button/app_button.h"

namespace {

QLabel* textoBloqueio(const QString& css, QWidget* parent, bool selecionavel = false) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setStyleSheet(css);
  if (selecionavel) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A field's name, with the gap above it.
void rotuloBloqueio(QVBoxLayout* col, const QString& text, QWidget* parent) {
  col->addSpacing(12);
  auto* label = textoBloqueio(QStringLiteral("color:#64748B; font-size:12px; font-weight:600;"), parent);
  label->setText(text);
  col->addWidget(label);
}

}  // namespace

QString BancoIndisponivelScreen::tituloPara(LocalDatabaseProblem problema) {
  switch (problema) {
    case LocalDatabaseProblem::damaged:
      return QStringLiteral("O banco de dados está danificado");
    case LocalDatabaseProblem::inUse:
      return QStringLiteral("O banco de dados está em uso por outro programa");
    case LocalDatabaseProblem::noPermission:
      return QStringLiteral("Sem permissão para gravar o banco de dados");
    case LocalDatabaseProblem::foreign:
      return QStringLiteral("Este arquivo não é um banco de dados do sistema");
    case LocalDatabaseProblem::newerVersion:
      return QStringLiteral("O banco de dados é de uma versão mais nova do sistema");
    case LocalDatabaseProblem::backupFailed:
      return QStringLiteral("Não foi possível proteger o banco antes da atualização");
    case LocalDatabaseProblem::other:
      break;
  }
  return QStringLiteral("Não foi possível abrir o banco de dados");
}

QString BancoIndisponivelScreen::orientacaoPara(LocalDatabaseProblem problema) {
  switch (problema) {
    case LocalDatabaseProblem::damaged:
      return QStringLiteral(
          "Não crie uma nova empresa por cima destes dados. Restaure a cópia mais recente da "
          "pasta de backups ou procure o suporte técnico.");
    case LocalDatabaseProblem::inUse:
      return QStringLiteral(
          "Feche o outro programa que está usando o arquivo (outra janela do sistema, um "
          "programa de cópia ou de sincronização de arquivos) e tente novamente.");
    case LocalDatabaseProblem::noPermission:
      return QStringLiteral(
          "Peça ao administrador do computador permissão de gravação, para esta conta, no "
          "arquivo e na pasta em que ele está.");
    case LocalDatabaseProblem::foreign:
      return QStringLiteral(
          "Confira se este é o arquivo certo. O sistema não altera bancos de dados de outros "
          "programas.");
    case LocalDatabaseProblem::newerVersion:
      return QStringLiteral("Instale a versão mais recente do sistema neste computador para abrir este arquivo.");
    case LocalDatabaseProblem::backupFailed:
      return QStringLiteral(
          "Libere espaço em disco ou a permissão de gravação na pasta de backups e tente "
          "novamente.");
    case LocalDatabaseProblem::other:
      break;
  }
  return QStringLiteral("Tente novamente. Se o problema continuar, procure o suporte técnico.");
}

BancoIndisponivelScreen::BancoIndisponivelScreen(const LocalDatabaseUnavailable& falha, Options options,
                                                 QWidget* parent)
    : QWidget(parent), falha_(falha), options_(std::move(options)) {
  setObjectName(QStringLiteral("bancoIndisponivelScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#bancoIndisponivelScreen { background:#F1F5F9; }"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);

  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("bancoIndisponivelCard"));
  // a fixed width lets the wrapped texts take the height they need
  card->setFixedWidth(640);
  card->setStyleSheet(
      QStringLiteral("#bancoIndisponivelCard { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:12px; }"));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(32, 28, 32, 28);
  col->setSpacing(4);

  auto* topo = new QHBoxLayout;
  topo->setSpacing(14);
  auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("error_outline_rounded")), card);
  icone->setFont(MaterialIcons::font(26));
  icone->setFixedSize(48, 48);
  icone->setAlignment(Qt::AlignCenter);
  icone->setStyleSheet(QStringLiteral("background:#FEF2F2; color:#DC2626; border-radius:24px;"));
  topo->addWidget(icone, 0, Qt::AlignVCenter);
  auto* cabecalho = new QVBoxLayout;
  cabecalho->setSpacing(2);
  titulo_ = textoBloqueio(QStringLiteral("color:#0F172A; font-size:18px; font-weight:700;"), card);
  titulo_->setObjectName(QStringLiteral("bancoIndisponivelTitulo"));
  cabecalho->addWidget(titulo_);
  topo->addLayout(cabecalho, 1);
  col->addLayout(topo);
  col->addSpacing(8);
  auto* subtitulo = textoBloqueio(QStringLiteral("color:#475569; font-size:13px;"), card);
  subtitulo->setText(
      QStringLiteral("O sistema não pode iniciar com este banco de dados. Nenhuma alteração foi feita "
                     "no arquivo."));
  col->addWidget(subtitulo);

  rotuloBloqueio(col, QStringLiteral("Arquivo"), card);
  arquivo_ = textoBloqueio(QStringLiteral("color:#0F172A; font-size:13px; font-family:monospace;"), card, true);
  arquivo_->setObjectName(QStringLiteral("bancoIndisponivelArquivo"));
  col->addWidget(arquivo_);
  rotuloBloqueio(col, QStringLiteral("Motivo"), card);
  motivo_ = textoBloqueio(QStringLiteral("color:#B91C1C; font-size:13px; font-weight:600;"), card, true);
  motivo_->setObjectName(QStringLiteral("bancoIndisponivelMotivo"));
  col->addWidget(motivo_);
  rotuloBloqueio(col, QStringLiteral("O que fazer"), card);
  orientacao_ = textoBloqueio(QStringLiteral("color:#334155; font-size:13px;"), card);
  orientacao_->setObjectName(QStringLiteral("bancoIndisponivelOrientacao"));
  col->addWidget(orientacao_);

  pastaBackups_ = AppStorageService::backupsDirFor(QFileInfo(falha_.path()).absolutePath());
  rotuloBloqueio(col, QStringLiteral("Pasta de backups"), card);
  auto* linhaBackups = new QHBoxLayout;
  backups_ = textoBloqueio(QStringLiteral("color:#0F172A; font-size:13px; font-family:monospace;"), card, true);
  backups_->setObjectName(QStringLiteral("bancoIndisponivelBackups"));
  backups_->setText(pastaBackups_);
  linhaBackups->addWidget(backups_, 1);
  abrirBackups_ = AppButton::secondary(
      QStringLiteral("Abrir pasta"), [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(pastaBackups_)); }, card);
  abrirBackups_->setIconName(QStringLiteral("folder_open_rounded"));
  abrirBackups_->setButtonSize(AppButtonSize::small);
  linhaBackups->addWidget(abrirBackups_, 0, Qt::AlignVCenter);
  col->addLayout(linhaBackups);

  col->addSpacing(12);
  situacao_ = textoBloqueio(QStringLiteral("color:#475569; font-size:12px;"), card);
  situacao_->setObjectName(QStringLiteral("bancoIndisponivelSituacao"));
  col->addWidget(situacao_);

  col->addSpacing(20);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch(1);
  sair_ = AppButton::secondary(
      QStringLiteral("Sair"),
      [this] {
        if (automatico_) automatico_->stop();
        if (options_.sair) options_.sair();
      },
      card);
  sair_->setObjectName(QStringLiteral("bancoIndisponivelSair"));
  acoes->addWidget(sair_);
  tentar_ = AppButton::primary(
      QStringLiteral("Tentar novamente"), [this] { tentar(false); }, card);
  tentar_->setObjectName(QStringLiteral("bancoIndisponivelTentar"));
  tentar_->setIconName(QStringLiteral("refresh_rounded"));
  acoes->addWidget(tentar_);
  col->addLayout(acoes);

  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  automatico_ = new QTimer(this);
  automatico_->setInterval(options_.intervaloAutomaticoMs);
  connect(automatico_, &QTimer::timeout, this, [this] { tentar(true); });
  mostrar();
}

bool BancoIndisponivelScreen::tentandoSozinho() const { return automatico_ && automatico_->isActive(); }

void BancoIndisponivelScreen::mostrar() {
  titulo_->setText(tituloPara(falha_.problem()));
  arquivo_->setText(falha_.path());
  motivo_->setText(falha_.mensagem());
  orientacao_->setText(orientacaoPara(falha_.problem()));
  const bool pastaExiste = QFileInfo(pastaBackups_).isDir();
  abrirBackups_->setActionEnabled(pastaExiste);
  abrirBackups_->setTooltipText(pastaExiste ? QString() : QStringLiteral("A pasta de backups ainda não existe."));

  // a lock usually ends by itself (another window closing, a copy finishing)
  const bool emUso = falha_.problem() == LocalDatabaseProblem::inUse;
  if (emUso && tentativasFeitas_ < options_.tentativasAutomaticas) {
    if (!automatico_->isActive()) automatico_->start();
    situacao_->setText(QStringLiteral("Tentando novamente automaticamente (%1 de %2)...")
                           .arg(tentativasFeitas_ + 1)
                           .arg(options_.tentativasAutomaticas));
  } else {
    automatico_->stop();
    situacao_->setText(emUso ? QStringLiteral("As tentativas automáticas terminaram. Use \"Tentar novamente\".")
                             : QString());
  }
  situacao_->setVisible(!situacao_->text().isEmpty());
}

void BancoIndisponivelScreen::tentar(bool automatica) {
  if (automatica) {
    ++tentativasFeitas_;
  } else {
    tentativasFeitas_ = 0;  // a new round of automatic attempts after a manual one
  }
  std::optional<LocalDatabaseUnavailable> nova;
  if (options_.tentarNovamente) nova = options_.tentarNovamente();
  if (!nova) {
    automatico_->stop();
    if (options_.aoAbrir) options_.aoAbrir();
    return;
  }
  falha_ = *nova;
  mostrar();
}
