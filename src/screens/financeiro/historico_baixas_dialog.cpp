/*
 * Lists the settlements of one payable or receivable title and lets the user reverse one after
 * giving a reason. titulo_.pagar selects both the provider call and the wording. A row's button
 * opens the question and its confirmation calls estornar; once the provider accepts, the title is
 * read again, the rows are rebuilt and the caller's callback runs, in that order. titulo_ is the
 * dialog's own copy, so the heading changes only when releTitulo replaces it.
 */
#include "screens/financeiro/historico_baixas_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "models/titulo_baixa_model.h"
#include "providers/app_state_registry.h"
#include "providers/financeiro_provider.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// The walk starts at the widget itself, so a MainLayout passed directly is found too. A null
// widget, or one outside any MainLayout, gives null.
AppStateRegistry* hbRegistro(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

// Labels wrap by default; the heading and the status badge turn that off afterwards. estilo is
// appended after the font size, so it must be plain style declarations without a selector.
QLabel* hbRotulo(const QString& texto, int px, const QString& estilo = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(QStringLiteral("font-size:%1px;%2").arg(px).arg(estilo));
  l->setWordWrap(true);
  return l;
}

// what the settlement paid (its interest in it, its discount off it): the money that moved; the
// interest and the discount are shown apart
qint64 hbValor(const TituloBaixaModel& b) { return b.valorPagoCentavos; }

}  // namespace

// The dialog deletes itself when closed, so a caller that keeps the returned pointer should hold
// it in a QPointer and not delete it.
HistoricoBaixasDialog* HistoricoBaixasDialog::abrir(QWidget* contexto, const TituloEmBaixa& titulo,
                                                    HistoricoBaixasDeps deps) {
  auto* d = new HistoricoBaixasDialog(contexto, titulo, std::move(deps));
  d->openOver();
  return d;
}

HistoricoBaixasDialog::HistoricoBaixasDialog(QWidget* contexto, const TituloEmBaixa& titulo, HistoricoBaixasDeps deps)
    : AppOverlayDialog(contexto, 0.45, true), titulo_(titulo), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("HistoricoBaixasDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(680);
  // The registry is consulted only when the caller gave no provider. If neither supplies one the
  // dialog still opens, with an empty history, and estornar returns false.
  if (AppStateRegistry* r = hbRegistro(contexto))
    if (!deps_.financeiro) deps_.financeiro = r->as<FinanceiroProvider>(HolderId::financeiro);
  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:16px;}"));
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(10);
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  auto* cabecalho = hbRotulo(
      (titulo_.pagar ? QStringLiteral("Histórico de Pagamentos — ") : QStringLiteral("Histórico de Baixas — ")) +
          titulo_.descricao,
      17, QStringLiteral("font-weight:700;color:#0F172A;"));
  cabecalho->setWordWrap(false);
  titulos->addWidget(cabecalho);
  // the heading follows the title: a reversal reopens its balance
  saldo_ = hbRotulo(textoCabecalho(), 12, QStringLiteral("color:#64748B;"));
  saldo_->setObjectName(QStringLiteral("historicoSaldo"));
  titulos->addWidget(saldo_);
  topo->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  fechar->setText(QStringLiteral("✕"));
  fechar->setToolTip(QStringLiteral("Fechar"));
  connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
  topo->addWidget(fechar, 0, Qt::AlignTop);
  col->addLayout(topo);

  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMinimumHeight(280);
  // The list scrolls inside a height of 280 to 440 pixels, so a long history does not stretch the
  // card.
  rolagem->setMaximumHeight(440);
  conteudo_ = new QWidget;
  conteudo_->setObjectName(QStringLiteral("listaBaixas"));
  conteudo_->setStyleSheet(QStringLiteral("#listaBaixas{background:#FFFFFF;}"));
  lista_ = new QVBoxLayout(conteudo_);
  lista_->setContentsMargins(0, 0, 0, 0);
  lista_->setSpacing(0);
  rolagem->setWidget(conteudo_);
  col->addWidget(rolagem, 1);

  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  rodape->addWidget(AppButton::ghost({}, QStringLiteral("Fechar"), [this] { reject(); }));
  col->addLayout(rodape);
  // Needs lista_ to exist and titulo_ and deps_ to be final, hence its place at the end.
  recarregar();
}

// Empties the list and builds it again from the provider, so it serves both the first display and
// the refresh after a reversal. Each row is made from the settlement just read; no row is updated
// in place.
void HistoricoBaixasDialog::recarregar() {
  // takeAt hands over the layout item, which must be deleted here, but not its widget. deleteLater
  // keeps the widget alive until control is back in the event loop, so events still in progress on
  // it can finish.
  while (QLayoutItem* item = lista_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  QList<TituloBaixaModel> baixas;
  // A failed read is logged and leaves baixas empty, so the user sees the same text as for a title
  // without settlements.
  try {
    if (deps_.financeiro)
      baixas = titulo_.pagar ? deps_.financeiro->obterHistoricoBaixasPagar(titulo_.id)
                             : deps_.financeiro->obterHistoricoBaixasReceber(titulo_.id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FINANCEIRO] Histórico de baixas não lido: ") + QString::fromUtf8(e.what()));
  }
  if (baixas.isEmpty()) {
    auto* vazio = hbRotulo(titulo_.pagar ? QStringLiteral("Nenhum pagamento registrado para esta despesa")
                                         : QStringLiteral("Nenhum recebimento registrado para este título"),
                           13, QStringLiteral("color:#64748B;padding:32px;"));
    vazio->setObjectName(QStringLiteral("historicoVazio"));
    vazio->setAlignment(Qt::AlignCenter);
    lista_->addWidget(vazio);
    lista_->addStretch(1);
    return;
  }
  for (const TituloBaixaModel& b : baixas) {
    auto* linha = new QFrame;
    // The id makes the name unique, and the style below selects by it so that the line is drawn
    // under the row only, not around frames nested in it.
    linha->setObjectName(QStringLiteral("baixa-") + b.id);
    linha->setStyleSheet(QStringLiteral("QFrame#%1{border-bottom:1px solid #E2E8F0;}").arg(linha->objectName()));
    auto* lh = new QHBoxLayout(linha);
    lh->setContentsMargins(4, 10, 4, 10);
    auto* info = new QVBoxLayout;
    auto* l1 = new QHBoxLayout;
    // isEstornada decides how the row looks, while the reversal button further down depends on
    // status being exactly "EFETIVADA". A new status value would have to be considered in both
    // places.
    const bool estornada = b.isEstornada();
    l1->addWidget(hbRotulo(CurrencyFormatter::formatCentavos(hbValor(b)), 15,
                           estornada ? QStringLiteral("font-weight:700;color:#94A3B8;text-decoration:line-through;")
                                     : QStringLiteral("font-weight:700;color:#0F172A;")));
    auto* selo =
        hbRotulo(estornada ? QStringLiteral("ESTORNADA") : QStringLiteral("EFETIVADA"), 10,
                 estornada ? QStringLiteral("color:#DC2626;background:#FEE2E2;padding:2px 6px;font-weight:700;")
                           : QStringLiteral("color:#16A34A;background:#DCFCE7;padding:2px 6px;font-weight:700;"));
    selo->setWordWrap(false);
    l1->addWidget(selo);
    l1->addStretch(1);
    // The date is converted to local time before the hour is dropped, so the day can differ from
    // the stored one: 01:00 UTC on the 10th reads as the 9th in a UTC-3 zone.
    l1->addWidget(hbRotulo(b.dataBaixa.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")), 12,
                           QStringLiteral("color:#64748B;")));
    info->addLayout(l1);
    // A missing or empty user name is shown as "Sistema"; a missing payment method just leaves the
    // text after "Forma: " blank.
    info->addWidget(
        hbRotulo(QStringLiteral("Forma: ") + b.formaPagamentoNome.value_or(QString()) + QStringLiteral(" • Usuário: ") +
                     (b.usuarioNome && !b.usuarioNome->isEmpty() ? *b.usuarioNome : QStringLiteral("Sistema")),
                 12, QStringLiteral("color:#475569;")));
    // One positive amount is enough to show the line, and the other then appears as zero. With a
    // discount of 500 centavos and no interest, both are printed.
    if (b.descontoCentavos > 0 || b.jurosMultaCentavos > 0)
      info->addWidget(hbRotulo(QStringLiteral("Desconto: ") + CurrencyFormatter::formatCentavos(b.descontoCentavos) +
                                   QStringLiteral(" • Juros/Multa: ") +
                                   CurrencyFormatter::formatCentavos(b.jurosMultaCentavos),
                               12, QStringLiteral("color:#475569;")));
    if (b.observacao && !b.observacao->isEmpty())
      info->addWidget(hbRotulo(QStringLiteral("Obs: ") + *b.observacao, 12, QStringLiteral("font-style:italic;")));
    if (estornada && b.motivoEstorno)
      info->addWidget(
          hbRotulo(QStringLiteral("Motivo estorno: ") + *b.motivoEstorno, 12, QStringLiteral("color:#DC2626;")));
    lh->addLayout(info, 1);
    if (b.status == QLatin1String("EFETIVADA")) {
      // b refers to an element of the local list, which is gone when the method returns, so the
      // click handler keeps its own copies of id and amount.
      const QString id = b.id;
      const qint64 valor = hbValor(b);
      auto* botao = AppButton::danger(QString(), [this, id, valor] { perguntarEstorno(id, valor); });
      botao->setObjectName(QStringLiteral("estornar-") + id);
      botao->setIconName(QStringLiteral("undo"));
      botao->setButtonSize(AppButtonSize::small);
      botao->setTooltipText(titulo_.pagar ? QStringLiteral("Estornar este pagamento")
                                          : QStringLiteral("Estornar este recebimento"));
      lh->addWidget(botao, 0, Qt::AlignVCenter);
    }
    lista_->addWidget(linha);
  }
  // The stretch takes up the spare height, so a short list stays at the top instead of spreading
  // out.
  lista_->addStretch(1);
}

// Finds the button by the name given in recarregar. The result is null when the id is not listed
// or its row was built without a button.
AppButton* HistoricoBaixasDialog::botaoEstorno(const QString& baixaId) const {
  return conteudo_->findChild<AppButton*>(QStringLiteral("estornar-") + baixaId);
}

// Builds the confirmation over this dialog and returns it. The reversal itself starts from the
// confirm button, so the return value says nothing about its outcome. The amount serves only for
// the question's text; estornar receives just the id and the reason.
AppOverlayDialog* HistoricoBaixasDialog::perguntarEstorno(const QString& baixaId, qint64 valorCentavos) {
  auto* pergunta = new AppOverlayDialog(this, 0.45, true);
  pergunta->setObjectName(QStringLiteral("ConfirmarEstornoDialog"));
  pergunta->setAttribute(Qt::WA_DeleteOnClose);
  pergunta->setCardMaxWidth(440);
  pergunta->card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:16px;}"));
  auto* col = new QVBoxLayout(pergunta->card());
  col->setContentsMargins(24, 20, 24, 16);
  col->addWidget(hbRotulo(QStringLiteral("Confirmar Estorno"), 17, QStringLiteral("font-weight:700;")));
  col->addWidget(hbRotulo((titulo_.pagar ? QStringLiteral("Deseja estornar o pagamento de ")
                                         : QStringLiteral("Deseja estornar o recebimento de ")) +
                              CurrencyFormatter::formatCentavos(valorCentavos) + QStringLiteral("?"),
                          13));
  AppTextField::Options om;
  om.label = QStringLiteral("Motivo do estorno (obrigatório)");
  auto* motivo = new AppTextField(om);
  motivo->setObjectName(QStringLiteral("motivoEstorno"));
  col->addWidget(motivo);
  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  rodape->addWidget(AppButton::secondary(QStringLiteral("Voltar"), [pergunta] { pergunta->reject(); }));
  // Tracks the history dialog weakly, since it may be destroyed while the question is being
  // closed.
  QPointer<HistoricoBaixasDialog> self(this);
  auto* confirmar = AppButton::danger(QStringLiteral("Confirmar Estorno"), [self, pergunta, motivo, baixaId] {
    // a blank reason keeps the question open
    const QString texto = motivo->text().trimmed();
    if (texto.isEmpty()) return;
    // The reason has been copied by now, because accepting closes the question, which then deletes
    // itself together with the motivo field. Closing before the reversal also means that a refusal
    // does not bring the question back.
    pergunta->accept();
    if (self) self->estornar(baixaId, texto);
  });
  confirmar->setObjectName(QStringLiteral("confirmarEstorno"));
  rodape->addWidget(confirmar);
  col->addLayout(rodape);
  pergunta->openOver();
  return pergunta;
}

// Returns true only if the provider accepted the reversal. The reason is checked and trimmed here
// as well, so a direct call follows the same rule as the question: "  erro  " is sent as "erro",
// and spaces alone are refused before reaching the provider.
bool HistoricoBaixasDialog::estornar(const QString& baixaId, const QString& motivo) {
  if (!deps_.financeiro || motivo.trimmed().isEmpty()) return false;
  const bool ok = titulo_.pagar ? deps_.financeiro->estornarBaixaPagar(titulo_.id, baixaId, motivo.trimmed())
                                : deps_.financeiro->estornarBaixaReceber(titulo_.id, baixaId, motivo.trimmed());
  // a refusal shows nothing and keeps the rows as they were
  if (!ok) return false;
  // The callback comes last, so when it runs the heading and the rows already show the state after
  // the reversal.
  releTitulo();
  recarregar();
  if (deps_.aoEstornar) deps_.aoEstornar();
  return true;
}

// Built from titulo_ alone, in centavos: a value of 10000 with a balance of 4000 gives an original
// of one hundred and a remainder of forty. The third part appears only when pagoAMaiorCentavos is
// above zero.
QString HistoricoBaixasDialog::textoCabecalho() const {
  QString t = QStringLiteral("Original: ") + CurrencyFormatter::formatCentavos(titulo_.valorCentavos) +
              QStringLiteral(" • Saldo Restante: ") + CurrencyFormatter::formatCentavos(titulo_.saldoCentavos);
  // two terminals settled it before either synchronised: both settlements stand, the excess is shown
  if (titulo_.pagoAMaiorCentavos > 0)
    t += (titulo_.pagar ? QStringLiteral(" • Pago a maior: ") : QStringLiteral(" • Recebido a maior: ")) +
         CurrencyFormatter::formatCentavos(titulo_.pagoAMaiorCentavos);
  return t;
}

QString HistoricoBaixasDialog::textoSaldo() const { return saldo_ ? saldo_->text() : QString(); }

// Looks the title up by id in the provider's current lists and starts no load of its own, so it
// sees a new balance only if the provider has already updated them.
void HistoricoBaixasDialog::releTitulo() {
  if (!deps_.financeiro) return;
  std::optional<TituloEmBaixa> lido;
  if (titulo_.pagar) {
    for (const ContaPagarModel& c : deps_.financeiro->contasPagar())
      if (c.id == titulo_.id) lido = TituloEmBaixa::de(c);
  } else {
    for (const ContaReceberModel& c : deps_.financeiro->contasReceber())
      if (c.id == titulo_.id) lido = TituloEmBaixa::de(c);
  }
  // A title no longer in the list leaves titulo_ and the heading with their last values. The rows
  // are still reloaded, because they are read by id.
  if (!lido) return;
  // The whole copy is replaced, not just the balance, so the heading and any later reversal work
  // from the same data.
  titulo_ = *lido;
  if (saldo_) saldo_->setText(textoCabecalho());
}
