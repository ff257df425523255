/*
 * Shows a dialog that counts down to an automatic update and reports one yes or no. abrir builds
 * the text, a draining bar and two buttons, and returns the open dialog while a QTimer goes on
 * ticking. The buttons, Enter, closing and the last tick all go through one closure over a shared
 * state, so whichever comes first decides the answer and later ones are ignored.
 */
#include "screens/login/aviso_instalacao_automatica_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "core/widgets/app_dialog.h"
#include "widgets/button/app_button.h"

QString AvisoInstalacaoAutomatica::texto(const QString& versao, int segundos) {
  return QStringLiteral("A versão %1 já foi baixada e conferida. O Balcora será atualizado e aberto de novo em %2 "
                        "segundos.")
      .arg(versao)
      .arg(segundos);
}

AppDialog* AvisoInstalacaoAutomatica::abrir(QWidget* contexto, const QString& versao,
                                            std::function<void(bool)> resposta, int intervaloMs) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* linha = new QLabel(texto(versao, kSegundos), conteudo);
  linha->setObjectName(QStringLiteral("avisoInstalacaoTexto"));
  linha->setWordWrap(true);
  linha->setStyleSheet(QStringLiteral("font-size:13px; color:#334155;"));
  v->addWidget(linha);
  auto* barra = new QProgressBar(conteudo);
  barra->setObjectName(QStringLiteral("avisoInstalacaoBarra"));
  barra->setRange(0, kSegundos);
  barra->setValue(kSegundos);
  barra->setTextVisible(false);
  barra->setFixedHeight(6);
  v->addWidget(barra);
  auto* nota = new QLabel(QStringLiteral("Leva cerca de um minuto. Os dados e as vendas salvas não são afetados."),
                          conteudo);
  nota->setWordWrap(true);
  nota->setStyleSheet(QStringLiteral("font-size:12px; color:#64748B;"));
  v->addWidget(nota);

  // Held by shared_ptr because the button, dialog and timer callbacks run after abrir has
  // returned. The dialog is a QPointer since it deletes itself on close.
  struct Estado {
    QPointer<AppDialog> dialogo;
    std::function<void(bool)> resposta;
    int restantes = kSegundos;
    bool respondido = false;
  };
  auto estado = std::make_shared<Estado>();
  estado->resposta = std::move(resposta);
  auto fechar = [estado](bool r) {
    if (estado->respondido) return;
    // Set before close(), which can come back here through onClose with false: that nested call
    // must find the question answered. On "Atualizar agora", fechar(true) marks it and closes, the
    // nested fechar(false) returns, and resposta gets true.
    estado->respondido = true;
    if (estado->dialogo) estado->dialogo->close();
    if (estado->resposta) estado->resposta(r);
  };
  auto* adiar = AppButton::secondary(QStringLiteral("Adiar (ESC)"), [fechar] { fechar(false); });
  adiar->setObjectName(QStringLiteral("avisoInstalacaoAdiar"));
  auto* agora = AppButton::primary(QStringLiteral("Atualizar agora (ENTER)"), [fechar] { fechar(true); });
  agora->setObjectName(QStringLiteral("avisoInstalacaoAgora"));
  AppDialog::Options o;
  o.actions = {adiar, agora};
  o.dismissible = false;
  o.showCloseButton = false;
  o.onClose = [fechar] { fechar(false); };
  o.onEnter = [fechar] { fechar(true); };
  o.maxWidth = 520;
  auto* d = new AppDialog(contexto, QStringLiteral("Atualização automática"), conteudo, o);
  d->setObjectName(QStringLiteral("avisoInstalacaoAutomatica"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  estado->dialogo = d;
  // the timer belongs to the dialog: a tick after it is gone never comes
  auto* relogio = new QTimer(d);
  relogio->setInterval(intervaloMs);
  QObject::connect(relogio, &QTimer::timeout, d, [estado, fechar, linha, barra, versao] {
    // The last second answers instead of showing 0: from 30, 29 ticks bring the count to 1 and the
    // 30th answers true, so 1000 ms ticks give 30 seconds.
    if (estado->restantes <= 1) {
      fechar(true);
      return;
    }
    --estado->restantes;
    linha->setText(texto(versao, estado->restantes));
    barra->setValue(estado->restantes);
  });
  relogio->start();
  d->openOver();
  return d;
}
