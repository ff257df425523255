/*
 * Builds the labels, panels, badges and texts the goods-receipt screens draw with, along with two
 * confirmation questions and the helpers for lists driven by the keyboard. The drawing helpers
 * hand back new widgets and keep no hold on them, so a caller must place them in a layout or give
 * them a parent. The fiscal panel and the questions are put together from those same helpers, and
 * the questions report the user's choice through callbacks. The list helpers put focus and
 * scrolling off to a later turn of the event loop, when the layout has placed the widgets.
 */
#include "screens/entrada/entrada_ui.h"

#include "core/navigation/app_list_keyboard_navigator.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_dialog.h"
#include "services/compras/entrada_mercadoria_service.h"
#include "services/compras/pre_entrada_service.h"
#include "widgets/button/app_button.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace EntradaUi {

// A QLabel is itself a QFrame, so the plain "QFrame{...}" rule of an unnamed painel() also reaches
// the labels inside it. The border:none and transparent background written here keep such a label
// from drawing a box of its own; `estilo` comes after them and can still override both.
QLabel* rotulo(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setWordWrap(true);
  // Texts from a note or a supplier are shown letter for letter, so a "<b>" in a description is
  // not taken for markup.
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("QLabel{border:none; background:transparent; ") + estilo + QLatin1Char('}'));
  return l;
}

QLabel* titulo(const QString& texto, int pontos) {
  return rotulo(texto, QStringLiteral("font-size:%1px; font-weight:700; color:#0F172A;").arg(pontos));
}

QLabel* cinza(const QString& texto, int pontos) {
  return rotulo(texto, QStringLiteral("font-size:%1px; color:#64748B;").arg(pontos));
}

// With a name the rule applies to this frame alone; without one it is a type rule that frames
// nested inside also pick up. For kVerde and the name "x" the sheet reads
// "QFrame#x{background:rgba(22,163,74,22); border:1px solid #16a34a; ...}".
QFrame* painel(const QColor& cor, const QString& nome) {
  auto* f = new QFrame;
  if (!nome.isEmpty()) f->setObjectName(nome);
  QColor fundo = cor;
  // Alpha runs from 0 to 255, so 22 leaves about 9% of the hue in the fill, while the border takes
  // the full colour from `cor`.
  fundo.setAlpha(22);
  const QString id = nome.isEmpty() ? QStringLiteral("QFrame") : QStringLiteral("QFrame#") + nome;
  f->setStyleSheet(QStringLiteral("%1{background:rgba(%2,%3,%4,%5); border:1px solid %6; border-radius:10px;}")
                       .arg(id)
                       .arg(fundo.red())
                       .arg(fundo.green())
                       .arg(fundo.blue())
                       .arg(fundo.alpha())
                       .arg(cor.name()));
  return f;
}

QLabel* badge(const QString& texto, const QColor& cor) {
  auto* l = new QLabel(texto);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("QLabel{color:%1; background:rgba(%2,%3,%4,30); border:1px solid %1; "
                                  "border-radius:8px; padding:2px 8px; font-size:11px; font-weight:700;}")
                       .arg(cor.name())
                       .arg(cor.red())
                       .arg(cor.green())
                       .arg(cor.blue()));
  // Maximum stops a layout from stretching the badge beyond the width of its text.
  l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return l;
}

QString moeda(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }
// An invalid date gives an empty string, and a valid one is turned to local time first, so a
// moment stored in UTC near midnight may show the neighbouring day.
QString dataCurta(const QDateTime& d) {
  return d.isValid() ? d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
QString dataHora(const QDateTime& d) {
  return d.isValid() ? d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}
QString numero(double v) { return CurrencyFormatter::formatQuantity(v); }

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a status is added. Two pairs share a text: prontaParaEntrada with classificada, and
// entradaConcluida with processada.
QString rotuloStatus(StatusPreEntrada s) {
  switch (s) {
    case StatusPreEntrada::importada:
      return QStringLiteral("Importada");
    case StatusPreEntrada::aguardandoMercadoria:
      return QStringLiteral("Aguardando Mercadoria");
    case StatusPreEntrada::aguardandoConferencia:
      return QStringLiteral("Aguardando Conferência");
    case StatusPreEntrada::emConferencia:
      return QStringLiteral("Em Conferência");
    case StatusPreEntrada::conferenciaComDivergencia:
      return QStringLiteral("Conferência c/ Divergência");
    case StatusPreEntrada::aguardandoClassificacao:
      return QStringLiteral("Aguardando Classificação");
    case StatusPreEntrada::emClassificacao:
      return QStringLiteral("Em Classificação");
    case StatusPreEntrada::aguardandoAprovacao:
      return QStringLiteral("Aguardando Aprovação");
    case StatusPreEntrada::prontaParaEntrada:
    case StatusPreEntrada::classificada:
      return QStringLiteral("Pronta para Entrada");
    case StatusPreEntrada::entradaParcial:
      return QStringLiteral("Entrada Parcial");
    case StatusPreEntrada::entradaConcluida:
    case StatusPreEntrada::processada:
      return QStringLiteral("Entrada Concluída");
    case StatusPreEntrada::cancelada:
      return QStringLiteral("Cancelada");
    case StatusPreEntrada::comPendencias:
      return QStringLiteral("Com Pendências");
  }
  return {};
}

QColor corStatus(StatusPreEntrada s) {
  switch (s) {
    case StatusPreEntrada::aguardandoConferencia:
    case StatusPreEntrada::aguardandoAprovacao:
      return kAmbar;
    case StatusPreEntrada::emConferencia:
    case StatusPreEntrada::aguardandoClassificacao:
    case StatusPreEntrada::emClassificacao:
      return kAzul;
    case StatusPreEntrada::conferenciaComDivergencia:
    case StatusPreEntrada::comPendencias:
      return kVermelho;
    case StatusPreEntrada::prontaParaEntrada:
    case StatusPreEntrada::classificada:
      return QColor(0x15, 0x80, 0x3D);
    case StatusPreEntrada::entradaConcluida:
    case StatusPreEntrada::processada:
      return kVerde;
    case StatusPreEntrada::cancelada:
      return kCinza;
    // Takes importada, aguardandoMercadoria and entradaParcial. A status added later also lands
    // here with no warning, unlike in rotuloStatus().
    default:
      return QColor(0x1D, 0x4E, 0xD8);
  }
}

QFrame* situacaoFiscalParaEntrada(const QString& statusFiscalNfe) {
  const SituacaoParaEntrada s = PreEntradaService::situacaoParaEntrada(statusFiscalNfe);
  // `permitida` is tested first, so a state that may enter is green whatever exigeConfirmacao
  // says; red is left for a state that is neither allowed nor open to confirmation.
  const QColor cor = s.permitida ? kVerde : s.exigeConfirmacao ? kAmbar : kVermelho;
  auto* f = painel(cor, QStringLiteral("situacaoFiscalEntrada"));
  auto* v = new QVBoxLayout(f);
  auto* t = rotulo(QStringLiteral("Situação na SEFAZ: NF-e ") + PreEntradaService::textoSituacaoFiscal(statusFiscalNfe),
                   QStringLiteral("font-weight:700; color:%1;").arg(cor.name()));
  t->setObjectName(QStringLiteral("textoSituacaoFiscalEntrada"));
  v->addWidget(t);
  if (!s.permitida) {
    auto* m = rotulo(
        s.exigeConfirmacao ? QStringLiteral("A entrada pedirá confirmação: ") + s.motivo + QLatin1Char('.') : s.motivo,
        QStringLiteral("color:#334155;"));
    m->setObjectName(QStringLiteral("motivoSituacaoFiscalEntrada"));
    m->setWordWrap(true);
    v->addWidget(m);
  }
  // The decision is also kept as properties, so it can be read from the panel without parsing its
  // text.
  f->setProperty("permitida", s.permitida);
  f->setProperty("exigeConfirmacao", s.exigeConfirmacao);
  return f;
}

QWidget* confirmarEntradaSemSefaz(QWidget* pai, const QString& motivo, std::function<void()> sim) {
  auto* texto = rotulo(motivo + QStringLiteral("\n\nDar entrada no estoque e no contas a pagar mesmo assim? A entrada "
                                               "fica registrada na auditoria como feita sem a confirmação da SEFAZ."));
  texto->setWordWrap(true);
  texto->setObjectName(QStringLiteral("motivoEntradaSemSefaz"));
  // The buttons start without an action because theirs needs the dialog, and the dialog takes the
  // buttons in its options; setOnPressed closes the circle below.
  auto* nao = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* ok = AppButton::danger(QStringLiteral("Dar entrada sem a confirmação"), {});
  ok->setObjectName(QStringLiteral("confirmarEntradaSemSefaz"));
  AppDialog::Options opts;
  opts.actions = {nao, ok};
  opts.maxWidth = 560;
  auto* d = new AppDialog(pai, QStringLiteral("Entrada sem confirmação da SEFAZ"), texto, opts);
  d->setObjectName(QStringLiteral("dialogoEntradaSemSefaz"));
  QPointer<AppDialog> pd(d);
  nao->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  // The dialog is accepted before `sim` runs, so what the callback opens or rebuilds does not meet
  // this question still waiting for an answer. Cancelling only rejects, and `sim` is never called.
  ok->setOnPressed([pd, sim] {
    if (pd) pd->accept();
    if (sim) sim();
  });
  d->openOver();
  return d;
}

// `resposta` gets false for the same delivery and true for extra goods. Cancelar calls nothing, so
// a caller must not wait for a third answer.
QWidget* perguntarAlemDoPedido(QWidget* pai, const QString& motivo, std::function<void(bool enviouAMais)> resposta) {
  auto* texto =
      rotulo(motivo + QStringLiteral("\n\nÉ a mesma entrega já recebida no pedido (entra no estoque só o que o "
                                     "pedido ainda aguardava) ou o fornecedor enviou a mais (entra tudo o "
                                     "que a nota traz)? As contas a pagar seguem a nota nos dois casos."));
  texto->setWordWrap(true);
  texto->setTextFormat(Qt::PlainText);
  texto->setObjectName(QStringLiteral("motivoAlemDoPedido"));
  auto* nao = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* mesma = AppButton::primary(QStringLiteral("É a mesma entrega"), {});
  mesma->setObjectName(QStringLiteral("alemDoPedidoMesmaEntrega"));
  auto* mais = AppButton::danger(QStringLiteral("O fornecedor enviou a mais"), {});
  mais->setObjectName(QStringLiteral("alemDoPedidoEnviouAMais"));
  AppDialog::Options opts;
  // the same delivery last: it is the dialog's main action, the one Enter takes, so that a key
  // pressed by habit never enters the goods a second time
  opts.actions = {nao, mais, mesma};
  opts.maxWidth = 620;
  auto* d = new AppDialog(pai, QStringLiteral("Nota além do pedido de compra"), texto, opts);
  d->setObjectName(QStringLiteral("dialogoAlemDoPedido"));
  QPointer<AppDialog> pd(d);
  nao->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  mesma->setOnPressed([pd, resposta] {
    if (pd) pd->accept();
    if (resposta) resposta(false);
  });
  mais->setOnPressed([pd, resposta] {
    if (pd) pd->accept();
    if (resposta) resposta(true);
  });
  d->openOver();
  return d;
}

void teclasDaLista(QWidget* tela, ListaPorTeclado lista) {
  if (!tela) return;
  AppListKeyboardNavigatorConfig c;
  c.itemCount = lista.quantos;
  c.selectedIndex = lista.selecionado;
  c.onIndexChanged = lista.selecionar;
  c.onActivate = lista.abrir;
  new AppListKeyboardNavigator(tela, c);
  // Watches for the first Show of the screen and then retires. It declares no signals or slots,
  // which is why it can be a local class without Q_OBJECT.
  class PrimeiraExibicao : public QObject {
   public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o != parent() || e->type() != QEvent::Show) return false;
      auto* t = static_cast<QWidget*>(o);
      t->removeEventFilter(this);
      // Removed as a filter at once but deleted later, since its own eventFilter() is still
      // running.
      deleteLater();
      // after the show: the layout may hand the focus on as it places the screen
      QPointer<QWidget> p(t);
      QTimer::singleShot(0, t, [p] {
        // Focus already on a control inside the screen stays there. With no focus widget in the
        // application, isAncestorOf(nullptr) is false and the screen takes the focus.
        if (p && p->isVisible() && !p->isAncestorOf(QApplication::focusWidget())) p->setFocus(Qt::OtherFocusReason);
      });
      return false;
    }
  };
  tela->installEventFilter(new PrimeiraExibicao(tela));
}

void mostrarNaLista(QScrollArea* area, QWidget* visivel) {
  if (!area || !visivel) return;
  // the area is shown and laid out with the layout's next pass
  QPointer<QScrollArea> a(area);
  // Another rebuild may delete the card before the timer fires; the guarded pointer then turns the
  // scroll into nothing.
  QPointer<QWidget> v(visivel);
  QTimer::singleShot(0, area, [a, v] {
    if (a && v) a->ensureWidgetVisible(v);
  });
}

}  // namespace EntradaUi
