/*
 * Runs the integrity diagnostic in the background and shows its report as a modal dialog with one
 * coloured tile per step. The run and the display are separate: the completion callback either
 * raises an error toast or hands the report to the dialog builder, which can also be called
 * directly with a ready report. Step messages and details pass through the log sanitiser before
 * they reach a label. The caller's widget is held weakly, because it can be closed while the
 * diagnostic is still running.
 */
#include "screens/configuracoes/sincronizacao/sincronizacao_diagnostico_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/theme/font_catalog.h"
#include "core/utils/run_in_background.h"
#include "core/utils/sanitizador_log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "services/sync_service/sync_diagnostic_service.h"
#include "widgets/button/app_button.h"

namespace {

// Plain text format makes markup inside a diagnostic message show literally instead of being
// rendered. `estilo` is appended after the transparent background, so the tile's colour shows
// through unless the caller overrides it.
QLabel* textoDiagnostico(const QString& t, const QString& estilo) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("background:transparent;") + estilo);
  return l;
}

QWidget* tilePassoDiagnostico(const DiagnosticStep& passo) {
  const QString cor = passo.success ? QStringLiteral("#16A34A") : QStringLiteral("#DC2626");
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("passoDiagnostico"));
  f->setProperty("sucesso", passo.success);
  // The id selector limits the border and background to the tile. QLabel derives from QFrame, so a
  // bare QFrame rule would also draw a box around each label inside it.
  f->setStyleSheet(QStringLiteral("QFrame#passoDiagnostico{background:%1;border:1px solid %2;border-radius:10px;}")
                       .arg(passo.success ? QStringLiteral("#F0FDF4") : QStringLiteral("#FEF2F2"),
                            passo.success ? QStringLiteral("#BBF7D0") : QStringLiteral("#FECACA")));
  auto* linha = new QHBoxLayout(f);
  linha->setContentsMargins(12, 10, 12, 10);
  linha->setSpacing(10);
  auto* icone =
      new QLabel(MaterialIcons::glyph(passo.success ? QStringLiteral("check_circle") : QStringLiteral("error")));
  icone->setObjectName(QStringLiteral("iconePasso"));
  icone->setFont(MaterialIcons::font(22));
  icone->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(cor));
  linha->addWidget(icone, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  auto* titulo = textoDiagnostico(passo.title, QStringLiteral("font-weight:700;color:%1;").arg(cor));
  titulo->setObjectName(QStringLiteral("tituloPasso"));
  col->addWidget(titulo);
  auto* mensagem = textoDiagnostico(SanitizadorLog::limpar(passo.message), QStringLiteral("color:#0F172A;"));
  mensagem->setObjectName(QStringLiteral("mensagemPasso"));
  col->addWidget(mensagem);
  if (!passo.details.isEmpty()) {
    auto* detalhes =
        textoDiagnostico(SanitizadorLog::limpar(passo.details), QStringLiteral("color:#475569;font-size:11px;"));
    detalhes->setObjectName(QStringLiteral("detalhesPasso"));
    detalhes->setFont(FontCatalog::monoespacada());
    detalhes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(detalhes);
  }
  linha->addLayout(col, 1);
  return f;
}

}  // namespace

namespace SincronizacaoDiagnostico {

void _rodarDiagnosticoCompleto(QWidget* contexto, std::function<void(bool)> emAndamento) {
  if (emAndamento) emAndamento(true);
  // Becomes null when the widget is destroyed, which a raw pointer captured by the callback could
  // not reveal.
  QPointer<QWidget> alvo(contexto);
  runInBackground<SyncHealthReport>(
      contexto, [] { return SyncDiagnosticService::instance().executarDiagnosticoCompleto(); },
      [alvo, emAndamento](SyncHealthReport report, std::exception_ptr erro) {
        // Checked before `emAndamento` too, since that callback may reach into the screen that has
        // just gone.
        if (!alvo) return;
        // Ends the busy state on the failure path as well as on success, before either result is
        // shown.
        if (emAndamento) emAndamento(false);
        if (erro) {
          const QString falha = describeException(erro);
          AppToast::error(alvo, QStringLiteral("Erro ao executar diagnóstico: ") + falha, falha);
          return;
        }
        _exibirDialogDiagnostico(alvo, report);
      });
}

AppDialog* _exibirDialogDiagnostico(QWidget* contexto, const SyncHealthReport& report) {
  auto* conteudo = new QWidget;
  auto* col = new QVBoxLayout(conteudo);
  col->setContentsMargins(20, 4, 20, 8);
  col->setSpacing(10);
  auto* quando = textoDiagnostico(
      QStringLiteral("Auditoria realizada em ") + report.timestamp.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
      QStringLiteral("color:#64748B;"));
  quando->setObjectName(QStringLiteral("auditoriaRealizadaEm"));
  col->addWidget(quando);
  for (const DiagnosticStep& passo : report.steps) col->addWidget(tilePassoDiagnostico(passo));
  // Takes up the spare height, so that a few tiles stay at the top instead of spreading out.
  col->addStretch(1);

  auto* rolagem = new QScrollArea;
  rolagem->setObjectName(QStringLiteral("rolagemDiagnostico"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setWidget(conteudo);
  // Read after the tiles were added, so the hint covers them. A 300 px report gets a minimum of
  // 300; a 900 px one gets 420, may grow to 560 and scrolls beyond that.
  rolagem->setMinimumHeight(std::min(conteudo->sizeHint().height(), 420));
  rolagem->setMaximumHeight(560);

  // Created without an action because the dialog it must close does not exist yet; the action is
  // set further down.
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), {});
  fechar->setObjectName(QStringLiteral("fecharDiagnostico"));
  AppDialog::Options opcoes;
  opcoes.actions = {fechar};
  opcoes.maxWidth = 600;
  opcoes.dismissible = true;
  auto* dialogo = new AppDialog(contexto,
                                report.isHealthy ? QStringLiteral("Diagnóstico: sem problemas")
                                                 : QStringLiteral("Diagnóstico: Atenção Necessária"),
                                rolagem, opcoes);
  dialogo->setObjectName(QStringLiteral("diagnosticoIntegridadeDialog"));
  // The button's handler holds the dialog weakly, so a press after its destruction does nothing.
  QPointer<AppDialog> ponteiro(dialogo);
  fechar->setOnPressed([ponteiro] {
    if (ponteiro) ponteiro->accept();
  });
  dialogo->openOver();
  return dialogo;
}

}  // namespace SincronizacaoDiagnostico
