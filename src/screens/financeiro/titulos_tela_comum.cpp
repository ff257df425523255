/*
 * Supplies the shared pieces of the title screens: access to providers and services, the wording
 * and colours of due dates and statuses, date-range matching, and the warning and cancellation
 * dialogs. A screen's dependency struct can be filled from the main layout it sits in, and the
 * accessors then choose between an injected object and the process-wide service. The TitulosTela
 * functions keep no state; dialogs hand their outcome back through callbacks.
 */
#include "screens/financeiro/titulos_tela_comum.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/widgets/app_overlay_dialog.h"
#include "models/conta_pagar_model.h"
#include "providers/app_state_registry.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/usuario_provider.h"
#include "screens/main_layout/main_layout.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/financeiro/despesa_recorrente_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

// Climbs from tela itself through its parents to the first MainLayout, so it works only once the
// screen is placed inside one. With no layout or no registry it returns with nothing changed.
// Calling it again is harmless to holders already set, as each is filled only while null.
void TitulosTelaDeps::resolver(QWidget* tela) {
  MainLayout* layout = nullptr;
  for (QWidget* w = tela; w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout || !layout->registry()) return;
  AppStateRegistry* r = layout->registry();
  if (!financeiro) financeiro = r->as<FinanceiroProvider>(HolderId::financeiro);
  if (!usuarios) usuarios = r->as<UsuarioProvider>(HolderId::usuario);
  if (!configuracao) configuracao = r->as<ConfiguracaoProvider>(HolderId::configuracao);
  if (!clientes) clientes = r->as<ClienteProvider>(HolderId::cliente);
}

CobrancaOnline& TitulosTelaDeps::hub() const { return cobranca ? *cobranca : CobrancaHubService::instance(); }

DespesaRecorrenteService& TitulosTelaDeps::servicoDespesas() const {
  return despesas ? *despesas : DespesaRecorrenteService::instance();
}

bool TitulosTelaDeps::verificar(QWidget* contexto, const QString& acao, const QString& descricao) const {
  if (!usuarios) return true;
  // The callback holds the widget weakly: if it is destroyed before a refusal is reported, no
  // popup is attempted over it.
  QPointer<QWidget> ctx(contexto);
  return usuarios->verificarOuAvisar(acao, descricao, [ctx](const QString& titulo, const QString& mensagem) {
    if (ctx) TitulosTela::aviso(ctx, titulo, mensagem);
  });
}

namespace TitulosTela {

QString linhaDias(int dias) {
  if (dias < 0) return QString::number(-dias) + QStringLiteral("d atrasado");
  if (dias == 0) return QStringLiteral("Vence hoje!");
  return QStringLiteral("em ") + QString::number(dias) + QLatin1Char('d');
}

QColor corDias(int dias, bool vencido) {
  // vencido wins over the day count. For a title not overdue, 3 days left is grey, while 2 or
  // fewer is amber.
  if (vencido) return kVermelho;
  return dias > 2 ? kCinza : kAmbar;
}

QColor corStatus(bool cancelado, bool quitado, const QString& display, bool parcial, bool vencido) {
  if (cancelado) return kCinza;
  if (quitado) return kVerde;
  // Tested before parcial so that a partly paid title whose display text contains "Vencido" turns
  // red, not blue. The match is case-sensitive.
  if (display.contains(QLatin1String("Vencido"))) return kVermelho;
  if (parcial) return QColor(0x25, 0x63, 0xEB);
  if (vencido) return kVermelho;
  return kAmbar;
}

bool dentroDasDatas(const QDateTime& vencimento, const std::optional<QDateTime>& inicio,
                    const std::optional<QDateTime>& fim) {
  if (inicio && vencimento < *inicio) return false;
  // With fim at 00:00 on the 10th, a title due on the 10th at 18:00 still passes, because a full
  // day is added before comparing.
  if (fim && vencimento > fim->addSecs(24 * 3600)) return false;
  return true;
}

bool derivadoDeEntrada(const ContaPagarModel& c) {
  // An absent note or document number counts as empty text, so a payable with neither is not
  // treated as derived.
  const QString obs = c.observacao.value_or(QString());
  return obs.contains(QLatin1String("Entrada")) || obs.contains(QLatin1String("XML NF-e")) ||
         obs.contains(QStringLiteral("importação")) || c.documentoNumero.value_or(QString()).contains(QLatin1Char('/'));
}

void aviso(QWidget* contexto, const QString& titulo, const QString& mensagem) {
  BlurredPopupOptions o;
  o.autoClose = false;
  showBlurredPopup(contexto, mensagem, titulo, PopupType::warning, o);
}

void avisoOrigemProtegida(QWidget* contexto, const QString& mensagem) {
  aviso(contexto, QStringLiteral("Origem Protegida"), mensagem);
}

void perguntarCancelamento(QWidget* contexto, const QString& titulo, const QString& pergunta,
                           const QString& rotuloConfirmar, std::function<void(const QString& motivo)> confirmar) {
  auto* d = new AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.45, true);
  d->setObjectName(QStringLiteral("perguntaCancelamentoTitulo"));
  // The dialog deletes itself on closing, so the button handlers below reach it through a
  // QPointer.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setCardMaxWidth(460);
  auto* v = new QVBoxLayout(d->card());
  v->setContentsMargins(24, 22, 24, 20);
  v->setSpacing(12);
  auto* t = new QLabel(titulo);
  t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;color:#0F172A;"));
  v->addWidget(t);
  auto* p = new QLabel(pergunta);
  p->setWordWrap(true);
  p->setStyleSheet(QStringLiteral("color:#334155;"));
  v->addWidget(p);
  AppTextField::Options mo;
  mo.label = QStringLiteral("Motivo do cancelamento (obrigatório)");
  auto* motivo = new AppTextField(mo);
  motivo->setObjectName(QStringLiteral("motivoCancelamento"));
  v->addWidget(motivo);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  QPointer<AppOverlayDialog> dlg(d);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [dlg] {
    if (dlg) dlg->reject();
  });
  auto* ok = AppButton::danger(rotuloConfirmar, [dlg, motivo, confirmar] {
    if (!dlg) return;
    const QString m = motivo->text().trimmed();
    // a blank reason leaves the question open
    if (m.isEmpty()) return;
    // The reason was already copied into m, since the field belongs to the dialog being closed.
    // The callback runs after closing, so any popup it opens does not sit on top of the question.
    dlg->accept();
    if (confirmar) confirmar(m);
  });
  ok->setObjectName(QStringLiteral("confirmarCancelamento"));
  botoes->addWidget(voltar);
  botoes->addWidget(ok);
  v->addLayout(botoes);
  d->openOver();
}

QWidget* linha(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

}  // namespace TitulosTela
