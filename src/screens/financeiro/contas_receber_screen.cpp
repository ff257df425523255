/*
 * Shows the customer titles desk on the shared list screen and adds to it online charges and the
 * printing of a sale's slip. The row hooks read the title's charge fields to choose its warnings
 * and its actions, and those actions lead to the charge dialog, the quick charge or the printer.
 * The quick charge runs in the background, one at a time for the whole screen, and reloads the
 * list when it ends, whether it worked or failed. Titles that came from a sale are refused editing
 * and cancelling here, and the refusal names the sale.
 */
#include "screens/financeiro/contas_receber_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "screens/financeiro/baixa_titulo_dialog.h"
#include "screens/financeiro/cobranca_online_dialog.h"
#include "screens/financeiro/conta_receber_form_page.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/policy/operation_policy_service.h"
#include "services/vendas/vendas_repositorio.h"
#include "widgets/blurred_popup.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/origin/origin_reference_banner.h"

namespace {

// The text is not trimmed, so one made of spaces counts as filled.
bool crsPreenchido(const std::optional<QString>& t) { return t && !t->isEmpty(); }

bool crsAberto(const ContaReceberModel& c) { return !c.isCancelado() && !c.isRecebido(); }
// A charge still marked as being issued counts as in doubt too, since no answer has been recorded
// for it. Spaces and case are ignored, so " em_duvida " matches.
bool crsEmDuvida(const ContaReceberModel& c) {
  const QString s = c.cobrancaStatus.value_or(QString()).trimmed().toUpper();
  return s == QLatin1String("EM_DUVIDA") || s == QLatin1String("EMITINDO");
}
bool crsCobrancaPaga(const ContaReceberModel& c) {
  return c.cobrancaStatus.value_or(QString()).trimmed().toUpper() == QLatin1String("PAGO");
}

// paid short and that part settled: the charge has ended, the rest is owed as any open balance
bool crsPagaAMenorBaixada(const ContaReceberModel& c) { return c.cobrancaPagaAMenor && c.cobrancaPagaAMenor->baixada; }

// The double payment of a title that was already settled is left out here; descricaoNaLinha gives
// that case its own warning.
bool crsPagaAlemDoSaldo(const ContaReceberModel& c) {
  return c.cobrancaPagaEmDobro && !c.cobrancaPagaEmDobro->comTituloBaixado;
}

// The sale's id comes first, then the generic origin id, then an empty text, so the caller can
// always put the result in a message.
QString crsRef(const ContaReceberModel& c) {
  return crsPreenchido(c.vendaId) ? *c.vendaId : c.origemId.value_or(QString());
}

// The refusal for a sale's title, with the sale named by its origin banner (which opens it).
void crsAvisoVenda(QWidget* contexto, const QString& mensagem, const QString& vendaId, const QString& numero) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* t = new QLabel(mensagem);
  t->setWordWrap(true);
  t->setStyleSheet(QStringLiteral("color:#334155;"));
  v->addWidget(t);
  v->addWidget(new OriginReferenceBanner(EntityType::SALE, vendaId, QStringLiteral("Venda #") + numero));
  AppDialog::Options o;
  o.maxWidth = 560;
  auto* d = new AppDialog(contexto ? contexto->window() : nullptr, QStringLiteral("Origem Protegida"), conteudo, o);
  d->setObjectName(QStringLiteral("origemVendaDialog"));
  // Nothing keeps a pointer to this dialog, so it has to free itself when it closes.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
}

}  // namespace

ContasReceberScreen::ContasReceberScreen(TitulosTelaDeps deps, QWidget* parent)
    : TitulosListaTela(std::move(deps), parent) {
  // The false picks the receivables' texts, where the payables screen passes true. construir comes
  // last because it receives the finished texts by move.
  TitulosListaTextos t = TitulosListaTextos::daMesa(false);
  construir(std::move(t));
}

ContasReceberScreen::~ContasReceberScreen() = default;

// Gives null when no form is open, so callers must test the result.
ContaReceberFormPage* ContasReceberScreen::formulario() const {
  return qobject_cast<ContaReceberFormPage*>(formularioAberto());
}

bool ContasReceberScreen::passaStatus(const ContaReceberModel& c, const QString& s, const QDate& hoje) const {
  // The due moment is turned into local time before its date is taken, or a title could land on
  // the neighbouring day. Due at 01:00 UTC on the 11th is 22:00 on the 10th at UTC-3, so with hoje
  // on the 10th n is 0 and the title passes HOJE. A negative n means the date has passed.
  const int n = static_cast<int>(hoje.daysTo(c.dataVencimento.toLocalTime().date()));
  const bool aberto = crsAberto(c);
  if (s == QLatin1String("PENDENTE")) return aberto;
  if (s == QLatin1String("HOJE")) return aberto && n == 0;
  if (s == QLatin1String("AMANHA")) return aberto && n == 1;
  // Both ends count, so n from 0 to 7 passes and an overdue title with n = -1 does not. The
  // filters overlap: a title due tomorrow passes PENDENTE, AMANHA, 7_DIAS and 30_DIAS.
  if (s == QLatin1String("7_DIAS")) return aberto && n >= 0 && n <= 7;
  if (s == QLatin1String("30_DIAS")) return aberto && n >= 0 && n <= 30;
  if (s == QLatin1String("EM_ATRASO")) return c.isVencido();
  // This test uses the model's own day count and not n, so it does not depend on hoje.
  if (s == QLatin1String("A_VENCER")) return aberto && c.diasAteVencimento() >= 0;
  if (s == QLatin1String("RECEBIDO")) return c.isRecebido();
  if (s == QLatin1String("PARCIAL")) return c.isParcial();
  if (s == QLatin1String("CANCELADO")) return c.isCancelado();
  // A key that matches none of the tests filters nothing out.
  return true;
}

QString ContasReceberScreen::documentoDaLinha(const ContaReceberModel& c) const {
  // the document number or the sale's (the record's id means nothing to the staff)
  const QString numero = c.documentoNumero.value_or(QString()).trimmed();
  // With number 1234 a sale's title reads "Venda #1234" and any other reads "1234"; without a
  // number they read "Venda" and "Sem documento".
  if (crsPreenchido(c.vendaId)) return numero.isEmpty() ? QStringLiteral("Venda") : QStringLiteral("Venda #") + numero;
  return numero.isEmpty() ? QStringLiteral("Sem documento") : numero;
}

// Builds the cell in two parts: the description with the charge's tag after it, and a list of
// warnings put in front at the end. The warning tests are independent of each other, so one row
// can carry several.
QString ContasReceberScreen::descricaoNaLinha(const ContaReceberModel& c) const {
  QString desc = c.descricao;
  if (crsPreenchido(c.cobrancaIdGateway)) {
    // Both values go in through one arg call, which replaces the markers in a single pass, so a
    // percent sign inside the provider's name or the status is not taken for a marker.
    desc += QStringLiteral("  ☁ %1: %2")
                .arg(c.provedorCobranca.value_or(QStringLiteral("ONLINE")),
                     c.cobrancaStatus.value_or(QStringLiteral("ATIVA")));
    // the gateway was paid but nobody settled the title yet: it still shows what was owed
    if (crsAberto(c) && c.cobrancaPagaAMenor)
      desc += QStringLiteral(" (pago a menor no gateway)");
    else if (crsAberto(c) && crsCobrancaPaga(c) && !crsPagaAlemDoSaldo(c))
      desc += QStringLiteral(" (pago no gateway, aguardando baixa)");
  }
  // the warnings lead the cell: the column cuts the text after two lines
  QStringList avisos;
  // a charge whose answer was lost may exist at the gateway: the row says so until it is asked
  if (crsEmDuvida(c))
    avisos << QStringLiteral(
        "⚠ Cobrança online sem resposta do provedor: ela pode existir e ser paga. Consulte-a "
        "antes de receber por outro meio.");
  // its document was cancelled, and a charge of it can still be paid: it is cancelled first
  if (c.cobrancaDeDocumentoCancelado)
    avisos << QStringLiteral("⚠ Documento de origem cancelado: ") + *c.cobrancaDeDocumentoCancelado;
  // paid short: what came in is a part of the title, the rest still owed
  if (const auto& menor = c.cobrancaPagaAMenor; menor && crsAberto(c))
    avisos << (menor->baixada
                   ? QStringLiteral("⚠ Cobrança %1 paga a menor: %2 recebidos de %3, já baixados; restam %4 em "
                                    "aberto, que podem ser cobrados de novo.")
                         .arg(menor->cobrancaId, CurrencyFormatter::formatCentavos(menor->recebidoCentavos),
                              CurrencyFormatter::formatCentavos(menor->valorCentavos),
                              CurrencyFormatter::formatCentavos(c.saldoCentavos()))
                   : QStringLiteral("⚠ ") + menor->aviso);
  // paid for a cancelled title or beyond its balance: the excess goes back, nothing is settled by it
  if (crsPagaAlemDoSaldo(c)) avisos << QStringLiteral("⚠ ") + c.cobrancaPagaEmDobro->aviso;
  // settled before the gateway was paid too (and settled still): the money goes back, no settlement is
  // asked for
  if (const auto& dobro = c.cobrancaPagaEmDobro; dobro && dobro->comTituloBaixado && c.isRecebido())
    avisos << QStringLiteral(
                  "⚠ Já estava baixado quando o %1 também recebeu %2 na cobrança %3: o cliente pagou "
                  "duas vezes; devolva o valor pelo %1.")
                  .arg(dobro->provedor, CurrencyFormatter::formatCentavos(dobro->valorCentavos), dobro->cobrancaId);
  // Without warnings the description goes out unchanged. Otherwise the warnings come first, with
  // two spaces between them and before the description.
  if (avisos.isEmpty()) return desc;
  return avisos.join(QStringLiteral("  ")) + QStringLiteral("  ") + desc;
}

QString ContasReceberScreen::contraparteNaLinha(const ContaReceberModel& c) const {
  return c.clienteNome && !c.clienteNome->isEmpty() ? *c.clienteNome : QStringLiteral("Consumidor Final");
}

// Chooses among three cases: a closed title can just show its charge, an open one with a live
// charge opens it under a label that tells its state, and the others can be charged. The callbacks
// hold a copy of the title and a guarded pointer to the screen, since they run long after this
// method has returned.
QList<AppRowAction> ContasReceberScreen::acoesAntesDaBaixa(const ContaReceberModel& c) {
  QList<AppRowAction> out;
  QPointer<ContasReceberScreen> s(this);
  const bool online = crsPreenchido(c.cobrancaIdGateway);
  const QColor azul(0x25, 0x63, 0xEB);
  if (!crsAberto(c)) {
    // A closed title that never had a charge gets no action here, as there is nothing to show and
    // nothing left to collect.
    if (online)
      out << AppRowAction{QStringLiteral("cloud"), QStringLiteral("Ver Detalhes da Cobrança Online"),
                          [s, c](int) {
                            if (s) s->abrirCobrancaOnline(c);
                          },
                          azul};
  } else if (online && !crsPagaAMenorBaixada(c)) {
    // An open title with a charge comes here unless that charge was paid short and the part
    // already settled. That one goes on to the last case, so the remaining balance can be charged
    // again.
    const QString gw = c.provedorCobranca.value_or(QStringLiteral("Gateway"));
    QString rotulo = QStringLiteral("Cobrança Online Gerada (%1) - Ver Boleto / PIX / Link").arg(gw);
    // More than one test can hold for the same charge, so the order matters: excess first, then
    // short, then plainly paid. The short label asks for the amount that came in: of a charge of
    // 10000 cents with 8000 received, the settlement asked for is 8000.
    if (crsPagaAlemDoSaldo(c))
      rotulo = QStringLiteral("Cobrança Online Paga Além do Devido (%1) - Ver Cobrança").arg(gw);
    else if (c.cobrancaPagaAMenor)
      rotulo = QStringLiteral("Cobrança Online Paga a Menor (%1) - Dê a Baixa de %2")
                   .arg(gw, CurrencyFormatter::formatCentavos(c.cobrancaPagaAMenor->recebidoCentavos));
    else if (crsCobrancaPaga(c))
      rotulo = QStringLiteral("Cobrança Online Paga (%1) - Aguardando Baixa").arg(gw);
    out << AppRowAction{QStringLiteral("cloud_done"), rotulo,
                        [s, c](int) {
                          if (s) s->abrirCobrancaOnline(c);
                        },
                        azul};
  } else {
    // This modality serves the label. On the click, emitirCobrancaAutomaticaRapida works it out
    // again, and a payment method that names PIX wins over the configured default.
    const QString modalidade =
        deps_.configuracao ? deps_.configuracao->cobrancaModalidadePadrao() : QStringLiteral("BOLETO");
    // in doubt, the same door asks the gateway by the reference sent before anything else is emitted
    out << AppRowAction{QStringLiteral("bolt"),
                        crsEmDuvida(c) ? QStringLiteral("Consultar Cobrança em Dúvida no Provedor")
                                       : QStringLiteral("Gerar Cobrança Automática (%1)").arg(modalidade),
                        [s, c](int) {
                          if (s) s->emitirCobrancaAutomaticaRapida(c);
                        },
                        TitulosTela::kAmbar};
    // The manual way is offered beside the quick one, in doubt or not, and goes through the charge
    // dialog, where the user makes the choices.
    out << AppRowAction{QStringLiteral("qr_code"), QStringLiteral("Cobrança Online Manual / Avançada"),
                        [s, c](int) {
                          if (s) s->abrirCobrancaOnline(c);
                        },
                        azul};
  }
  return out;
}

QList<AppRowAction> ContasReceberScreen::acoesAntesDoHistorico(const ContaReceberModel& c) {
  // The slip is printed from the sale's items and payments, so a title without a sale gets no
  // print action.
  if (!crsPreenchido(c.vendaId)) return {};
  QPointer<ContasReceberScreen> s(this);
  return {AppRowAction{QStringLiteral("print"), QStringLiteral("Imprimir Comprovante Fiado"), [s, c](int) {
                         if (s) s->imprimirViaFiado(c);
                       }}};
}

QString ContasReceberScreen::origemNaAcao(const ContaReceberModel& c) const {
  return QStringLiteral("Venda #") + crsRef(c);
}

void ContasReceberScreen::origemBloqueada(const ContaReceberModel& c, bool aoEditar) {
  avisarOrigem(c, (aoEditar ? QStringLiteral("Este título foi originado na Venda #%1 e não pode ser editado no "
                                             "Contas a Receber.")
                            : QStringLiteral("Este título foi originado na Venda #%1 e não pode ser alterado no "
                                             "Contas a Receber."))
                      .arg(crsRef(c)));
}

// Looks just at the row's own sale id, which costs no lookup while the list is drawn.
// recusaCancelamento asks vendaDe again before anything is cancelled, so a stale row is still
// stopped there.
bool ContasReceberScreen::podeCancelar(const ContaReceberModel& c) const { return !crsPreenchido(c.vendaId); }

// Refuses when the title has an external origin or when vendaDe finds a sale. True means the user
// has been told and the caller must not open the form.
bool ContasReceberScreen::recusaEdicao(const ContaReceberModel& c) {
  const QString venda = vendaDe(c);
  if (!c.isOrigemExterna() && venda.isEmpty()) return false;
  // When the external origin alone caused the refusal, venda is empty and the reference comes from
  // crsRef instead.
  TitulosTela::avisoOrigemProtegida(
      this, QStringLiteral("Este título foi originado na Venda #%1 e não pode ser alterado no Contas a Receber. "
                           "Qualquer alteração deve ser realizada no módulo de Vendas/PDV.")
                .arg(venda.isEmpty() ? crsRef(c) : venda));
  return true;
}

bool ContasReceberScreen::recusaCancelamento(const ContaReceberModel& c) {
  const QString venda = vendaDe(c);
  if (venda.isEmpty()) return false;
  TitulosTela::avisoOrigemProtegida(this, QStringLiteral("Este título foi originado na Venda #%1. O cancelamento deve "
                                                         "ser realizado diretamente no fluxo da venda de origem.")
                                              .arg(venda));
  return true;
}

QWidget* ContasReceberScreen::novoFormulario(const std::optional<ContaReceberModel>& conta,
                                             std::function<void()> fechar) {
  return new ContaReceberFormPage(conta, deps_, std::move(fechar));
}

// Answers from the row when it names a sale and otherwise asks the policy service by the title's
// id. An origin of another type, or a sale without an id, gives an empty text, which the callers
// read as not from a sale.
QString ContasReceberScreen::vendaDe(const ContaReceberModel& c) const {
  if (crsPreenchido(c.vendaId)) return *c.vendaId;
  // the stored row decides, not the copy this list holds
  const OperationPolicyDecision d =
      OperationPolicyService::instance().evaluate(c.id, EntityType::RECEIVABLE, OriginContext::CUSTOMER_DETAILS);
  if (d.originEntityType == EntityType::SALE && d.originEntityId) return *d.originEntityId;
  return {};
}

void ContasReceberScreen::avisarOrigem(const ContaReceberModel& c, const QString& mensagem) {
  if (crsPreenchido(c.vendaId)) {
    // Without a document number the first six characters of the sale's id stand in for it, enough
    // for the user to recognise the sale; the full id still goes to the banner.
    const QString numero = c.documentoNumero && !c.documentoNumero->isEmpty() ? *c.documentoNumero : c.vendaId->left(6);
    crsAvisoVenda(this, mensagem, *c.vendaId, numero);
    return;
  }
  // With no sale id on the row there is nothing for the banner to open, so the plain notice is
  // used.
  TitulosTela::avisoOrigemProtegida(this, mensagem);
}

void ContasReceberScreen::abrirCobrancaOnline(const ContaReceberModel& c) {
  // The dialog may report back after the provider is gone, so the callback holds it through a
  // guarded pointer. The reload brings the row in line with what was done to the charge.
  QPointer<FinanceiroProvider> f = deps_.financeiro;
  ModalCobrancaOnlineDialog::show(
      this, c,
      [f] {
        if (f) f->carregarContasReceber();
      },
      &deps_.hub());
}

// Issues a charge without further questions when the payment method allows it. The steps go from
// the method's check to the modality, then to the busy flag, and last to the call in the
// background.
void ContasReceberScreen::emitirCobrancaAutomaticaRapida(const ContaReceberModel& c) {
  const QString forma = c.formaPagamentoNome.value_or(QString());
  const QString fu = forma.toUpper();
  // A title without a payment method goes straight on. One registered as "Dinheiro" names neither
  // BOLETO nor PIX, so the user is asked first, and a yes opens the charge dialog instead of
  // issuing anything here.
  if (!forma.isEmpty() && !fu.contains(QLatin1String("BOLETO")) && !fu.contains(QLatin1String("PIX"))) {
    QPointer<ContasReceberScreen> self(this);
    AppConfirmDialog::show(
        this, QStringLiteral("Confirmar Modalidade de Cobrança"),
        QStringLiteral("Este título foi registrado com a forma de pagamento \"%1\".\n\nDeseja abrir as opções para "
                       "selecionar e emitir um Boleto Bancário ou PIX no gateway?")
            .arg(forma),
        QStringLiteral("Selecionar Cobrança Online"), [self, c](bool sim) {
          if (self && sim) self->abrirCobrancaOnline(c);
        });
    return;
  }
  // The test looks for PIX anywhere in the upper-cased name, so "Pix Banco" gives PIX. Otherwise
  // the configured default applies, or BOLETO when there is no configuration provider.
  const QString modalidade =
      fu.contains(QLatin1String("PIX"))
          ? QStringLiteral("PIX")
          : (deps_.configuracao ? deps_.configuracao->cobrancaModalidadePadrao() : QStringLiteral("BOLETO"));
  // The flag belongs to the screen and not to the title, so a second quick charge is turned away
  // even for another row. Without it, a double click could send two charges for one title.
  if (cobrando_) {
    AppToast::warning(this, QStringLiteral("Aguarde a resposta do gateway bancário antes de outra cobrança."));
    return;
  }
  // the gateway answers in seconds, or not at all: the list keeps answering meanwhile
  cobrando_ = true;
  AppToast::info(this, QStringLiteral("Comunicando com o gateway bancário..."));
  // The worker gets the hub, the title and the modality, and does not touch the screen, which may
  // close meanwhile. The hub is held by a plain pointer, so it must live until the call returns.
  CobrancaOnline* hub = &deps_.hub();
  QPointer<ContasReceberScreen> self(this);
  runInBackground<std::optional<CobrancaTransacaoModel>>(
      this, [hub, c, modalidade] { return hub->emitirCobrancaAutomatica(c, modalidade); },
      [self, c](std::optional<CobrancaTransacaoModel> t, std::exception_ptr falha) {
        if (!self) return;
        // Cleared before the result is looked at, so success and failure both free the screen for
        // the next charge.
        self->cobrando_ = false;
        // the row shows what the hub recorded: the charge, or the title in doubt
        if (self->deps_.financeiro) self->deps_.financeiro->carregarContasReceber();
        if (!falha) {
          // An answer without a transaction and without a failure shows no dialog; the reloaded
          // list is then the sole sign of what happened.
          if (t) ModalSucessoCobrancaDialog::exibir(self, c, *t);
          return;
        }
        const QString motivo = AppException::mensagemDe(falha);
        BlurredPopupOptions o;
        // The reason has to be read, so the popup stays until the user closes it.
        o.autoClose = false;
        showBlurredPopup(self, QStringLiteral("Não foi possível emitir a cobrança online: ") + motivo,
                         QStringLiteral("Falha na Emissão"), PopupType::error, o);
      });
}

void ContasReceberScreen::imprimirViaFiado(const ContaReceberModel& c) {
  // The row action is offered just for a sale's title, but this method is public, so it checks
  // again before it reads the id.
  if (!crsPreenchido(c.vendaId)) {
    TitulosTela::aviso(this, QStringLiteral("Venda Não Vinculada"),
                       QStringLiteral("Este título financeiro não possui vínculo direto com uma venda do PDV."));
    return;
  }
  std::optional<VendaModel> venda;
  try {
    // A loader given in the deps takes the place of the repository. A failure is logged and leaves
    // venda empty, so an error and a sale that is not found end in the same message below.
    venda = deps_.carregarVenda ? deps_.carregarVenda(*c.vendaId) : novoVendaRepository().getById(*c.vendaId);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[_ContasReceberScreenState] Erro ao carregar venda para impressão: ") +
              AppException::mensagemDe(e));
  }
  if (!venda) {
    BlurredPopupOptions o;
    o.autoClose = false;
    showBlurredPopup(this, QStringLiteral("Não foi possível carregar os dados da venda vinculada a este título."),
                     QStringLiteral("Venda Não Encontrada"), PopupType::error, o);
    return;
  }
  // the receivable's own copy, which the finance desk collects signed: its screen's right covers it
  ModalImpressaoExportacao::abrirParaComprovanteFiado(this, venda->itens, venda->pagamentos, *venda, std::nullopt);
}
