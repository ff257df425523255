/*
 * Runs the checkout of one table or comanda: it reads the bill, collects payment lines until they
 * cover it, writes the sale, then deals with the fiscal document, prints and closes. The dialog's
 * fields are the state, and redesenhar() discards the shown page and builds a new one from them,
 * so handlers change fields first and redraw after. carregando_, processando_ and nadaACobrar()
 * choose the page, and processando_ also blocks the operator's actions while the sale is written.
 * Slow work goes through runInBackground with copies of what it needs, and its completion tests a
 * QPointer because the dialog may be gone by then. Amounts are integer centavos. The functions in
 * portas_, when set, take the place of the default dialogs, services and printing.
 */
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "models/tipo_forma_pagamento.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/venda_repository.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/dialogs/identificacao_nfce_dialog.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/fiscal_message_resolver.h"
#include "services/fiscal/venda_fiscal_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/restaurante/restaurante_contexto.h"
#include "services/restaurante/restaurante_fechamento_service.h"
#include "services/restaurante/restaurante_producao_service.h"
#include "services/vendas/vendas_repositorio.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace RA = RestauranteAtendimento;

namespace {

QString fmDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// "10", "12,5": the rate as the operator reads it
QString fmPercentual(double p) {
  // Rounds to two decimals first, so the text has a fixed shape to trim. 12.5 gives "12.50", loses
  // one zero and ends as "12,5".
  QString t = QString::number(std::llround(p * 100.0) / 100.0, 'f', 2);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  // The trimming of zeros stops at the point, so 10 goes from "10.00" to "10." and only then loses
  // the point. Without a decimal part in the text the loop would also eat the zero of ten.
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The label is made without a parent and gets one when it is added to a widget's layout. The
// optional name becomes the object name, by which the label can be found in the widget tree;
// several labels may share one, such as those of the payment lines.
QLabel* fmTexto(const QString& t, const QString& estilo, const QString& nome = {}) {
  auto* l = new QLabel(t);
  l->setStyleSheet(estilo);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// Climbs from the given widget through its parents to the first MainLayout. Returns null when the
// widget is null or does not stand under one; the constructor then keeps just the providers its
// caller passed in.
AppStateRegistry* fmRegistroDe(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

// Kept as one constant because it is also compared by value: semCobranca() hides exactly this
// message, since an account with nothing to charge can be freed with the cash session closed.
const QString kCaixaFechado =
    QStringLiteral("O caixa não está aberto. Abra o caixa primeiro para registrar recebimentos.");

// Title and subtitle of each step of the issuing page. Steps count from 1, so step n reads row n -
// 1. The texts hold accents and are read with fromUtf8.
const char* const kFmEtapas[5][2] = {{"Validando dados", "Conferindo a conta"},
                                     {"Gerando NFC-e", "Montando XML"},
                                     {"Assinando", "Certificado Digital"},
                                     {"Enviando SEFAZ", "Transmitindo lote"},
                                     {"Aguardando", "Autorização SEFAZ"}};

}  // namespace

// Splits the bill so that the shares add up to the exact total: the centavos left by the division
// go one each to the first payers. A count below 1 is taken as 1, which also keeps the division
// away from zero.
QString FechamentoMesaDialog::textoDivisao(qint64 totalCentavos, int pessoas) {
  if (pessoas < 1) pessoas = 1;
  const qint64 base = totalCentavos / pessoas;
  const qint64 resto = totalCentavos % pessoas;  // these pay one centavo more
  if (resto == 0) return fmDinheiro(base) + QStringLiteral(" cada");
  // Between two people the remainder can only be 1, so one pays a centavo more: 1001 centavos
  // become 501 + 500.
  if (pessoas == 2) return fmDinheiro(base + 1) + QStringLiteral(" + ") + fmDinheiro(base);
  // With three or more, the shares are grouped by size. 10000 centavos among 3 give base 3333 and
  // remainder 1: one share of 3334 and two of 3333, which is 10000 again.
  return QStringLiteral("%1 × %2 e %3 × %4")
      .arg(resto)
      .arg(fmDinheiro(base + 1))
      .arg(pessoas - resto)
      .arg(fmDinheiro(base));
}

// Builds and opens the dialog. It deletes itself when it closes, so the returned pointer owns
// nothing and must not be used after that; hold it in a QPointer if it is kept. concluido gets
// true when the account was closed, by a sale or by being freed without charge, and false when the
// operator left it open.
FechamentoMesaDialog* FechamentoMesaDialog::abrir(QWidget* context, Entrada entrada, Portas portas,
                                                  std::function<void(bool)> concluido) {
  auto* d = new FechamentoMesaDialog(context, std::move(entrada), std::move(portas), std::move(concluido));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// Builds the frame that lasts for the dialog's whole life: the scrolling area, the notice strip
// and the footer. The page inside the area and the contents of the two strips are replaced on each
// redraw, so no other code should keep pointers to them.
FechamentoMesaDialog::FechamentoMesaDialog(QWidget* context, Entrada entrada, Portas portas,
                                           std::function<void(bool)> concluido)
    : AppOverlayDialog(context, 0.5, false),
      entrada_(std::move(entrada)),
      portas_(std::move(portas)),
      concluido_(std::move(concluido)) {
  setObjectName(QStringLiteral("fechamentoMesaDialog"));
  aplicarTaxa_ = entrada_.aplicarTaxaServico;
  setCardMaxWidth(1060);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  // The registry only fills the providers the caller left empty; those passed in portas take
  // precedence.
  if (AppStateRegistry* r = fmRegistroDe(context)) {
    if (!portas_.formas) portas_.formas = r->as<FormaPagamentoProvider>(HolderId::formaPagamento);
    if (!portas_.caixa) portas_.caixa = r->as<CaixaProvider>(HolderId::caixa);
    if (!portas_.configuracoes) portas_.configuracoes = r->as<ConfiguracaoProvider>(HolderId::configuracao);
    if (!portas_.usuarios) portas_.usuarios = r->as<UsuarioProvider>(HolderId::usuario);
    if (!portas_.clientes) portas_.clientes = r->as<ClienteProvider>(HolderId::cliente);
  }
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* area = new QWidget;
  raiz_ = new QVBoxLayout(area);
  raiz_->setContentsMargins(20, 16, 20, 16);
  rolagem->setWidget(area);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(rolagem, 1);
  // the closing's buttons stay under the form, never scrolled out of a short screen
  aviso_ = new QWidget;
  aviso_->setObjectName(QStringLiteral("avisoFechamento"));
  auto* al = new QVBoxLayout(aviso_);
  al->setContentsMargins(20, 8, 20, 0);
  aviso_->hide();
  v->addWidget(aviso_);
  rodape_ = new QWidget;
  rodape_->setObjectName(QStringLiteral("rodapeFechamento"));
  auto* rl = new QHBoxLayout(rodape_);
  rl->setContentsMargins(20, 10, 20, 14);
  v->addWidget(rodape_);
  // Height of the scrolling area: 96% of the window less the footer, held between 480 and 860,
  // then cut to what the window can show, with a floor of 340. A window of 800 gives min(704, 688)
  // = 688; one of 1080 gives min(860, 968) = 860; one of 400 gives min(480, 340) = 340. With no
  // window, 800 is assumed.
  const int altura = context && context->window() ? context->window()->height() : 800;
  constexpr int kRodape = 64;
  // the screen's height, within limits; the form scrolls inside
  rolagem->setMinimumHeight(
      std::min(std::clamp(static_cast<int>(altura * 0.96) - kRodape, 480, 860), std::max(340, altura - 48 - kRodape)));
  // Lets the dialog itself take the keyboard focus, so the shortcuts in keyPressEvent() also work
  // when no field holds it.
  setFocusPolicy(Qt::StrongFocus);
  // Must come after raiz_, aviso_ and rodape_ exist with their layouts, because the redraw uses
  // the three without testing them.
  redesenhar();
  // The loading waits for the event loop, so the caller has the dialog open and can connect to its
  // signals before pronto() is emitted. With this as the timer's context, the call is dropped if
  // the dialog is destroyed first.
  QTimer::singleShot(0, this, [this] { inicializar(); });
}

FechamentoMesaDialog::~FechamentoMesaDialog() = default;

// The database given by the caller, or else the application's own. Background tasks take a copy of
// this shared pointer, which keeps the database object alive even if the dialog goes away while
// they run.
std::shared_ptr<Database> FechamentoMesaDialog::db() const {
  return entrada_.database ? entrada_.database : DatabaseHelper::instance().database();
}

// ---- loading ----

void FechamentoMesaDialog::inicializar() {
  // Starts the first load. The flag stays set until the completion of carregarResumo(), which
  // reads it to know that approvals stored for the account must be fetched too. A failure in
  // reading the payment forms is logged and the load goes on, so the bill is still shown.
  carregando_ = true;
  try {
    if (portas_.formas) {
      if (portas_.formas->formasAtivas().isEmpty()) portas_.formas->carregarFormas();
      formas_ = portas_.formas->formasAtivas();
    }
    // Preselects the first active form whose type contains DINHEIRO. The test on formaSelecionada_
    // keeps later matches from replacing it; with no cash form, the first active one is taken, and
    // with no form at all the selection stays empty.
    for (const auto& f : formas_)
      if (!formaSelecionada_ && f.tipo.toUpper().contains(QStringLiteral("DINHEIRO"))) formaSelecionada_ = f;
    if (!formaSelecionada_ && !formas_.isEmpty()) formaSelecionada_ = formas_.first();
    // Learns whether the sale should ask for a document and issue an NFC-e. The inner try keeps a
    // failure here from being handled as a failure to load the forms: emitirNfce_ just keeps the
    // value it had.
    try {
      if (portas_.emitirNfce) {
        emitirNfce_ = portas_.emitirNfce();
      } else if (const auto empresa = EmpresaRepository(db()).getEmpresaPrincipal()) {
        emitirNfce_ = FiscalConfigRepository(db()).obterOuCriarPadrao(empresa->id).emitirNfce;
      }
    } catch (...) {
      // the finalisation asks the configuration again
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FechamentoMesaDialog] Erro ao inicializar dados: %1").arg(QString::fromUtf8(e.what())));
  }
  // said before any payment is typed, not after the last one
  if (!caixaAberto()) erro_ = kCaixaFechado;
  // Last on purpose: parcelaDe() looks up stored approvals in formas_, and the completion draws
  // whatever erro_ holds, such as the closed cash session set just above.
  carregarResumo();
}

// Identifies the account that electronic payments are stored under. A table takes precedence over
// a comanda, and with neither there is no account. Before the summary is loaded only type and id
// are filled, which is what the first load needs to look up stored approvals.
std::optional<ContaDaCobranca> FechamentoMesaDialog::conta() const {
  ContaDaCobranca c;
  if (entrada_.mesa) {
    c.tipo = ContaDaCobranca::kMesa;
    c.id = entrada_.mesa->id;
  } else if (entrada_.comanda) {
    c.tipo = ContaDaCobranca::kComanda;
    c.id = entrada_.comanda->id;
  } else {
    return std::nullopt;
  }
  if (resumo_) {
    for (const auto& p : resumo_->pedidos) c.pedidos << p.id;
    // what electronic payments may still cover: the bill less this closing's other lines (its
    // approvals are stored on the account and counted there)
    qint64 devido = totalContaCentavos();
    // Only lines without a transaction are taken off. For a bill of 10000 with 3000 in cash and
    // 2000 approved by card, the amount is 7000 and not 5000, because the approved 2000 are
    // counted from the stored transactions; taking them off here too would count them twice.
    for (const auto& p : parcelas_)
      if (!p.transacao) devido -= p.valorCentavos;
    // Lines above the total would make this negative; it stops at zero.
    c.devidoCentavos = std::max<qint64>(devido, 0);
  }
  return c;
}

// Turns a stored transaction back into a payment line. The form is the first active one of the
// same type, ignoring case. When none matches, for instance because the form is no longer active,
// one is made with the provider's name, so the money already taken still shows and still counts.
RA::Parcela FechamentoMesaDialog::parcelaDe(const PagamentoTransacaoModel& t) const {
  RA::Parcela p;
  std::optional<FormaPagamentoModel> forma;
  for (const auto& f : formas_)
    if (!forma && f.tipo.compare(t.paymentMethodTipo, Qt::CaseInsensitive) == 0) forma = f;
  p.forma = forma.value_or(
      FormaPagamentoModel::nova(PaymentProviderTypeTexto::nomeExibicao(t.provider), t.paymentMethodTipo));
  // Received and applied are the same amount: an electronic charge gives no change.
  p.valorCentavos = p.valorRecebidoCentavos = t.amountCents;
  p.transacao = t;
  return p;
}

// Tells reject() whether leaving needs a question. Lines without an approved transaction, such as
// cash, do not count and are simply dropped on leaving.
bool FechamentoMesaDialog::temAprovadas() const {
  for (const auto& p : parcelas_)
    if (p.transacao && p.transacao->status == PaymentTransactionStatus::APPROVED) return true;
  return false;
}

// Asks what to do with approved charges before the dialog closes. Going back changes nothing,
// keeping them empties the list and closes, and reversing them goes through estornarTudoESair().
// The answer is ignored if the dialog is gone or a sale has started meanwhile. The port and the
// default dialog share the same answer function, so both lead to the same outcome.
void FechamentoMesaDialog::sairComAprovadas() {
  qint64 aprovado = 0;
  for (const auto& p : parcelas_)
    if (p.transacao && p.transacao->status == PaymentTransactionStatus::APPROVED) aprovado += p.valorCentavos;
  const QString pergunta =
      QStringLiteral(
          "Há %1 aprovado na maquininha nesta conta.\n\nManter os pagamentos para o próximo recebimento "
          "desta conta, ou estornar na maquininha antes de sair?")
          .arg(fmDinheiro(aprovado));
  QPointer<FechamentoMesaDialog> self(this);
  auto aoResponder = [self](SaidaComAprovadas r) {
    if (!self || self->processando_) return;
    if (r == SaidaComAprovadas::manter) {
      // the approvals stay stored under this account: its next receive, here or on another
      // terminal, takes them while the account is open
      self->parcelas_.clear();
      self->fechar(false);
    } else if (r == SaidaComAprovadas::estornar) {
      self->estornarTudoESair();
    }
  };
  if (portas_.perguntarSaida) {
    portas_.perguntarSaida(pergunta, aoResponder);
    return;
  }
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), {});
  auto* manter = AppButton::primary(QStringLiteral("Manter para o próximo recebimento"), {});
  auto* estornar = AppButton::danger(QStringLiteral("Estornar e sair"), {});
  auto* c = new AppConfirmDialog(this, QStringLiteral("Pagamento aprovado na maquininha"), pergunta, QString(),
                                 AppDialogVariant::warning, {voltar, manter, estornar});
  c->setObjectName(QStringLiteral("saidaComAprovadas"));
  // The buttons are made before the dialog that receives them, so their actions are set
  // afterwards, when there is a dialog to close. The QPointer covers a press that comes after it
  // was destroyed.
  QPointer<AppConfirmDialog> cp(c);
  voltar->setOnPressed([cp] {
    if (cp) cp->reject();
  });
  // The question is closed before the answer is carried out, because the answer may close the
  // checkout, which is the question's parent.
  manter->setOnPressed([cp, aoResponder] {
    if (cp) cp->accept();
    aoResponder(SaidaComAprovadas::manter);
  });
  estornar->setOnPressed([cp, aoResponder] {
    if (cp) cp->accept();
    aoResponder(SaidaComAprovadas::estornar);
  });
  c->setAttribute(Qt::WA_DeleteOnClose);
  c->openOver();
}

// Reverses the approved charges one by one in the background and closes only if no approved line
// is left. A charge that fails does not stop the next one. Reversed lines leave the list even when
// others fail, so a second attempt covers just what still stands.
void FechamentoMesaDialog::estornarTudoESair() {
  QList<PagamentoTransacaoModel> aprovadas;
  for (const auto& p : parcelas_)
    if (p.transacao && p.transacao->status == PaymentTransactionStatus::APPROVED) aprovadas << *p.transacao;
  auto estornar = portas_.estornar;
  QPointer<FechamentoMesaDialog> self(this);
  // the refunded ids, then the refusals' own words
  runInBackground<std::pair<QStringList, QStringList>>(
      this,
      [estornar, aprovadas] {
        QStringList estornadas, recusas;
        for (const auto& t : aprovadas) {
          try {
            const PagamentoTransacaoModel r =
                estornar ? estornar(t)
                         : PagamentoHubService::instance().estornarTransacao(t, OrigemReversao::vendaEmCurso);
            // Only these two states count as money given back. Any other answer leaves the id out
            // of the list, so its line is flagged below even though nothing was thrown.
            if (r.status == PaymentTransactionStatus::REFUNDED || r.status == PaymentTransactionStatus::CANCELED)
              estornadas << t.id;
          } catch (const AppException& e) {
            Log::warn(QStringLiteral("[FechamentoMesaDialog] Erro ao estornar: %1").arg(e.mensagem()));
            recusas << e.mensagem();
          } catch (const std::exception& e) {
            // Only the messages of AppException are collected for the operator; this one goes to
            // the log, and the screen shows the general text instead.
            Log::warn(QStringLiteral("[FechamentoMesaDialog] Erro ao estornar: %1").arg(QString::fromUtf8(e.what())));
          }
        }
        return std::pair{estornadas, recusas};
      },
      [self](std::pair<QStringList, QStringList> feito, std::exception_ptr) {
        const QStringList& estornadas = feito.first;
        if (!self) return;
        bool falta = false;
        // Goes backwards because removeAt() shifts the lines after the index; those still to be
        // visited keep their places.
        for (int i = self->parcelas_.size() - 1; i >= 0; --i) {
          auto& p = self->parcelas_[i];
          if (!p.transacao || p.transacao->status != PaymentTransactionStatus::APPROVED) continue;
          if (estornadas.contains(p.transacao->id)) {
            self->parcelas_.removeAt(i);
          } else {
            p.estornoPendente = true;
            falta = true;
          }
        }
        emit self->linhasMudaram();
        if (falta) {
          // a charge that still stands keeps the closing open: it is not left behind unsaid
          self->definirErro(!feito.second.isEmpty()
                                ? feito.second.first()
                                : QStringLiteral("O estorno não foi confirmado pela maquininha. O pagamento continua "
                                                 "na venda; tente novamente ou confira na maquininha."));
          return;
        }
        // nothing left to charge and the money given back: the party's account ends here
        if (self->nadaACobrar()) {
          // The dialog does not close here: the release runs in the background and closes it on
          // success, or reads the account again.
          self->liberarSemCobranca();
          return;
        }
        self->fechar(false);
      });
}

// Needs a loaded summary with no items. A summary that could not be read is not the same as an
// empty one: resumo_ stays unset, this is false, and an account is not offered for release because
// of a read error.
bool FechamentoMesaDialog::nadaACobrar() const { return !carregando_ && resumo_ && resumo_->itens.isEmpty(); }

// Frees a table or comanda whose items were all cancelled, without writing a sale. liberando_
// stops a second press while the first request runs, and also holds back the keep and reverse
// buttons of that page. A table takes precedence over a comanda, as in conta().
void FechamentoMesaDialog::liberarSemCobranca() {
  if (liberando_ || processando_) return;
  liberando_ = true;
  auto database = db();
  const Entrada e = entrada_;
  QPointer<FechamentoMesaDialog> self(this);
  runInBackground<bool>(
      this,
      [database, e] {
        const RestauranteRepository repo(database, RestauranteContexto::outbox(), e.empresaId);
        const QString motivo = QStringLiteral("Todos os itens foram cancelados; nada a cobrar");
        if (e.mesa) return RestauranteProducaoService(repo).liberarMesaSemCobranca(e.mesa->id, motivo);
        if (e.comanda) return RestauranteProducaoService(repo).liberarComandaSemCobranca(e.comanda->id, motivo);
        return false;
      },
      [self](bool liberada, std::exception_ptr erro) {
        if (!self) return;
        self->liberando_ = false;
        // An exception and a plain false are handled alike: the reason is shown and the bill is
        // read again. The message survives that reload, because its completion does not clear
        // erro_. If items are found, the redraw then shows the payment form instead of the release
        // page.
        if (erro || !liberada) {
          // a dish sent meanwhile, or a charge still standing: the account is read again as it is
          self->definirErro(erro ? describeException(erro)
                                 : QStringLiteral("A conta tem itens a receber. Ela foi lida de novo."));
          self->carregarResumo();
          return;
        }
        // read back: the account is closed with no sale (the caller says so)
        self->fechar(true);
      });
}

// Without a cash provider the session counts as closed. A true result therefore also tells the
// caller that portas_.caixa is not null.
bool FechamentoMesaDialog::caixaAberto() const { return portas_.caixa && portas_.caixa->isCaixaAberto(); }

// Reads the bill in the background and puts the result on screen. It runs on the first load, when
// the service fee is switched and after a release that did not go through. The inputs are copied
// before the worker starts, so it does not touch the dialog's fields.
void FechamentoMesaDialog::carregarResumo() {
  QPointer<FechamentoMesaDialog> self(this);
  auto database = db();
  const Entrada e = entrada_;
  const bool taxa = aplicarTaxa_;
  // the first load also takes what was approved for this account and never written: kept when
  // a closing was left, or charged by a run that ended before its sale
  const auto guardadas = carregando_ ? conta() : std::nullopt;
  using Carga = std::pair<FechamentoContaResumo, QList<PagamentoTransacaoModel>>;
  runInBackground<Carga>(
      this,
      [database, e, taxa, guardadas] {
        RestauranteFechamentoService::Dependencias d;
        d.database = database;
        d.outbox = &RestauranteContexto::outbox();
        d.vendas = std::make_shared<VendaRepository>(novoVendaRepository(database));
        d.empresaId = e.empresaId;
        d.percentualTaxaServico = e.percentualTaxaServico;
        RestauranteFechamentoService s(d);
        Carga c;
        if (e.mesa)
          c.first = s.calcularResumoMesa(taxa, e.mesa->id);
        else if (e.comanda)
          c.first = s.calcularResumoComanda(taxa, e.comanda->id);
        if (guardadas)
          c.second = PagamentoTransacaoRepository(database).getAprovadasDaConta(guardadas->tipo, guardadas->id);
        return c;
      },
      [self](Carga c, std::exception_ptr erro) {
        if (!self) return;
        // On failure the summary from the last good read stays, if there was one, and so do the
        // amounts taken from it.
        if (erro)
          Log::warn(QStringLiteral("[FechamentoMesaDialog] Erro ao calcular resumo: %1").arg(describeException(erro)));
        else
          self->resumo_ = c.first;
        // A stored approval is added only if no line carries its transaction id yet; a repeated
        // one would pay the bill twice.
        for (const auto& t : c.second) {
          bool presente = false;
          for (const auto& p : self->parcelas_)
            if (p.transacao && p.transacao->id == t.id) presente = true;
          if (!presente) self->parcelas_ << self->parcelaDe(t);
        }
        // Remembered before the flag is cleared, because pronto() is emitted for the first load
        // only. The flag must be down before the redraw, or the loading page would be drawn again.
        const bool primeira = self->carregando_;
        self->carregando_ = false;
        // a new total under lines already in place: cash re-splits its change, any other excess
        // waits for the operator to remove it
        self->reequilibrarLinhas();
        // The order matters: the lines are settled first, the remainder is taken from them, the
        // redraw creates the amount field with valorTexto_ as its starting text, and only then is
        // there a field to focus.
        self->valorTexto_ = CurrencyFormatter::formatCentavos(self->restanteCentavos(), false);
        self->redesenhar();
        self->focarValor();
        if (primeira) emit self->pronto();
      });
}

// ---- amounts ----

qint64 FechamentoMesaDialog::totalContaCentavos() const { return resumo_ ? resumo_->totalCentavos : 0; }

// Adds up what the lines apply to the bill, not what was handed over. A bill of 10000 paid with
// 12000 in cash counts as 10000 here; the other 2000 are change.
qint64 FechamentoMesaDialog::totalPagoCentavos() const {
  qint64 s = 0;
  for (const auto& p : parcelas_) s += p.valorCentavos;
  return s;
}

// What is still to be paid, held at zero once lines exist. An overpayment is therefore not visible
// here and must be asked of excessoCentavos(); code that only tests for a remainder of zero would
// accept too much.
qint64 FechamentoMesaDialog::restanteCentavos() const {
  if (parcelas_.isEmpty()) return totalContaCentavos();
  const qint64 r = totalContaCentavos() - totalPagoCentavos();
  return r < 1 ? 0 : r;
}

qint64 FechamentoMesaDialog::excessoCentavos() const {
  return std::max<qint64>(0, totalPagoCentavos() - totalContaCentavos());
}

// Gives the message itself, so callers can store it in erro_ as it is; empty means the lines fit
// the bill. With 12000 applied to a bill of 10000 it reports an excess of 2000. Both
// handleCheckoutEnter() and processarFinalizacao() stop on it.
std::optional<QString> FechamentoMesaDialog::mensagemExcesso() const {
  // with nothing to charge the kept approvals are refunded or kept, never an excess to remove
  if (nadaACobrar()) return std::nullopt;
  const qint64 e = excessoCentavos();
  if (e <= 0) return std::nullopt;
  return QStringLiteral(
             "Os pagamentos (%1) passam do total da conta (%2) em %3. Remova o pagamento excedente e "
             "lance de novo o que falta.")
      .arg(fmDinheiro(totalPagoCentavos()), fmDinheiro(totalContaCentavos()), fmDinheiro(e));
}

// Fits existing lines to a total that has changed, serving them in list order. Cash of 12000 on a
// bill of 10000 applies 10000 with 2000 of change; if the bill falls to 9000 it applies 9000 with
// 3000 of change; if it rises to 13000 it applies the whole 12000 with no change and leaves 1000
// to pay.
void FechamentoMesaDialog::reequilibrarLinhas() {
  if (parcelas_.isEmpty()) return;
  qint64 restante = totalContaCentavos();
  for (RA::Parcela& p : parcelas_) {
    // only a cash line without a charge behind it moves: its received amount stays, its change follows
    if (p.forma.permiteTroco && !p.transacao) {
      p.valorCentavos = std::min(p.valorRecebidoCentavos, std::max<qint64>(restante, 0));
      p.trocoCentavos = p.valorRecebidoCentavos - p.valorCentavos;
    }
    restante -= p.valorCentavos;
  }
  // a cash line left applying nothing is no payment
  for (int i = parcelas_.size() - 1; i >= 0; --i)
    if (parcelas_[i].valorCentavos <= 0 && parcelas_[i].forma.permiteTroco && !parcelas_[i].transacao)
      parcelas_.removeAt(i);
  // Sets a message but does not clear one when there is no excess, so the closed-session notice
  // from inicializar() outlives the first load even when stored approvals were added.
  if (const auto m = mensagemExcesso()) erro_ = m;
  emit linhasMudaram();
}

qint64 FechamentoMesaDialog::trocoTotalCentavos() const {
  qint64 s = 0;
  for (const auto& p : parcelas_)
    if (p.trocoCentavos > 0) s += p.trocoCentavos;
  return s;
}

// Writes the remainder to the state as well as to the field. valor_ is null whenever the form is
// not the page on screen, and the text in valorTexto_ is what the next form starts from.
void FechamentoMesaDialog::atualizarValor() {
  valorTexto_ = CurrencyFormatter::formatCentavos(restanteCentavos(), false);
  if (valor_) valor_->setText(valorTexto_);
}

// Selects the whole amount, so the first digit typed replaces the proposed value instead of being
// added to it. Does nothing when there is no field, while a sale is being written or before the
// dialog is visible.
void FechamentoMesaDialog::focarValor() {
  if (!valor_ || processando_ || !isVisible()) return;
  valor_->input()->setFocus(Qt::OtherFocusReason);
  valor_->input()->selectAll();
}

// The redraw replaces the amount field, so a caller must not go on using an earlier valor_. What
// was typed is not lost, since it is held in valorTexto_; calling focarValor() afterwards reaches
// the new field.
void FechamentoMesaDialog::definirErro(const std::optional<QString>& e) {
  erro_ = e;
  redesenhar();
}

// True only for a real registered customer. A missing one, the default one, one with a blank id
// and the generic names for an unidentified buyer are refused; names are compared trimmed and in
// lower case. Forms that need a customer depend on this when the line is added and again before
// the sale is written.
bool FechamentoMesaDialog::clienteValido() const {
  if (!cliente_ || cliente_->isPadrao || cliente_->id.trimmed().isEmpty()) return false;
  const QString n = cliente_->nome.trimmed().toLower();
  return n != QLatin1String("consumidor final") && n != QLatin1String("consumidor") &&
         n != QStringLiteral("cliente não informado");
}

// ---- actions ----

void FechamentoMesaDialog::selecionarForma(const FormaPagamentoModel& forma) {
  if (processando_) return;
  formaSelecionada_ = forma;
  erro_.reset();
  valorTexto_ = CurrencyFormatter::formatCentavos(restanteCentavos(), false);
  redesenhar();
  focarValor();
  // Asked last, over a form that already shows the new choice. Closing the selection without a
  // customer leaves the form selected, and adicionarPagamentoAtual() then refuses the line.
  if (RA::formaExigeCliente(forma) && !clienteValido()) abrirSelecaoCliente();
}

// Both ways of choosing, the port and the default dialog, end in the same function. An empty
// answer means the choice was given up, and the present customer stays.
void FechamentoMesaDialog::abrirSelecaoCliente() {
  if (processando_) return;
  QPointer<FechamentoMesaDialog> self(this);
  auto aoEscolher = [self](std::optional<ClienteModel> c) {
    if (!self || !c) return;
    self->cliente_ = c;
    self->redesenhar();
    self->focarValor();
  };
  if (portas_.selecionarCliente) {
    portas_.selecionarCliente(aoEscolher);
    return;
  }
  auto* m = new ModalSelecaoClientePDV(this, portas_.clientes,
                                       [aoEscolher](const std::optional<ClienteModel>& c) { aoEscolher(c); });
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
}

// Adds a note to whatever the field shows: 2000 centavos typed plus a note of 5000 become 7000.
// The field starts with the remaining amount, so a press without typing adds to that.
void FechamentoMesaDialog::adicionarCedula(qint64 centavos) {
  if (processando_ || !valor_) return;
  valorTexto_ = CurrencyFormatter::formatCentavos(CurrencyFormatter::parseToCentavos(valor_->text()) + centavos, false);
  valor_->setText(valorTexto_);
  focarValor();
}

void FechamentoMesaDialog::definirValorExato() {
  if (processando_) return;
  atualizarValor();
  focarValor();
}

// Does not redraw here. The completion of carregarResumo() does, so the check mark and the new
// total appear in the same drawing.
void FechamentoMesaDialog::alternarTaxaServico() {
  if (processando_) return;
  aplicarTaxa_ = !aplicarTaxa_;
  carregarResumo();
}

// The number of people, at least 1, feeds only the text of the split in the summary bar; it
// creates no payment lines and changes no total.
void FechamentoMesaDialog::alterarPessoas(int delta) {
  if (processando_) return;
  pessoas_ = std::max(1, pessoas_ + delta);
  redesenhar();
}

void FechamentoMesaDialog::adicionarPagamentoAtual() {
  if (processando_) return;
  if (!caixaAberto()) {  // no card is charged for a bill that cannot be closed
    definirErro(kCaixaFechado);
    return;
  }
  if (!formaSelecionada_) {
    definirErro(QStringLiteral("Selecione uma forma de pagamento."));
    return;
  }
  // Read from the field itself, in centavos. With no form on screen it is 0, which the next test
  // refuses.
  const qint64 a = valor_ ? CurrencyFormatter::parseToCentavos(valor_->text()) : 0;
  if (a <= 0) {
    definirErro(QStringLiteral("Informe um valor maior que zero para adicionar."));
    focarValor();
    return;
  }
  if (RA::formaExigeCliente(*formaSelecionada_) && !clienteValido()) {
    definirErro(QStringLiteral("A forma \"") + formaSelecionada_->nome +
                QStringLiteral("\" exige vincular um cliente cadastrado (não é permitido Consumidor Final)."));
    abrirSelecaoCliente();
    return;
  }
  // The refusal applies only when lines already exist. A bill of zero without lines goes on, and
  // it needs a line, because handleCheckoutEnter() does not conclude with an empty list.
  const qint64 r = restanteCentavos();
  if (r < 1 && !parcelas_.isEmpty()) {
    definirErro(QStringLiteral("O total da conta já foi coberto pelos pagamentos."));
    return;
  }
  RA::Parcela p = RA::dividir(*formaSelecionada_, a, r);
  // Card and Pix forms go to the payment terminal, unless formaSemTransacao() exempts them; the
  // others become a line at once. On the terminal route the line is added later, or not at all if
  // the charge is not approved.
  if (!RA::formaSemTransacao(p.forma) && TipoFormaPagamento::isEletronicoCartaoOuPix(p.forma.tipo.toUpper())) {
    cobrarNaMaquininha(p);
    return;
  }
  adicionarLinha(p);
}

// Charges the line at a terminal when there is one for its type. If none is compatible, or the
// list cannot be read, the line is added without a transaction: it then counts as paid, and
// removing it later asks for no reversal.
void FechamentoMesaDialog::cobrarNaMaquininha(RA::Parcela p) {
  QList<PagamentoTerminalModel> terminais;
  try {
    terminais = portas_.terminaisCompativeis
                    ? portas_.terminaisCompativeis(p.forma.tipo)
                    : PagamentoHubService::instance().listarTerminaisCompativeis(entrada_.empresaId, p.forma.tipo);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FechamentoMesaDialog] Erro fluxo terminal: %1").arg(QString::fromUtf8(e.what())));
    adicionarLinha(p);
    return;
  }
  if (terminais.isEmpty()) {
    adicionarLinha(p);
    return;
  }
  PagamentoIntegradoDialog::Entrada e;
  e.titulo = p.forma.nome;
  e.tipoPagamento = p.forma.tipo;
  // The amount charged is the part applied to the bill, not the amount typed as received.
  e.valorCentavos = p.valorCentavos;
  const auto caixa = portas_.caixa ? portas_.caixa->caixaAtual() : std::nullopt;
  e.caixaId = caixa ? caixa->id : QStringLiteral("caixa-01");
  e.empresaId = entrada_.empresaId;
  // The new line is not in parcelas_ yet, so its own amount is still part of what the account
  // owes. For a bill of 10000 with 4000 in cash, a charge of 6000 goes out with 6000 owed.
  e.conta = conta();
  QPointer<FechamentoMesaDialog> self(this);
  auto* d = new PagamentoIntegradoDialog(
      this, e,
      [self, p](std::optional<PagamentoTransacaoModel> t) mutable {
        if (!self) return;
        // declined, cancelled or never charged: nothing is added
        if (!t || t->status != PaymentTransactionStatus::APPROVED) return;
        // The line captured when the dialog opened is completed with the approved transaction;
        // that link later makes removal ask for a reversal and puts the transaction id on the
        // receipt data.
        p.transacao = t;
        self->adicionarLinha(p);
      },
      portas_.portasCartao);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
}

// Common end of the direct and the terminal route. The error is cleared and the field is offered
// the new remainder, so several forms can be added one after the other.
void FechamentoMesaDialog::adicionarLinha(RA::Parcela p) {
  parcelas_ << p;
  erro_.reset();
  valorTexto_ = CurrencyFormatter::formatCentavos(restanteCentavos(), false);
  redesenhar();
  focarValor();
  emit linhasMudaram();
}

// Takes one line off the list. A line without an approved charge goes at once; an approved one
// goes only after the operator confirms and the provider reports the reversal. An index out of
// range, or a sale being written, makes this do nothing.
void FechamentoMesaDialog::removerPagamento(int indice) {
  if (processando_ || indice < 0 || indice >= parcelas_.size()) return;
  // A copy, not a reference: the question and the reversal finish later, when the list may already
  // have changed.
  const RA::Parcela p = parcelas_[indice];
  auto tirar = [this, indice] {
    parcelas_.removeAt(indice);
    // Replaces the message in either direction: the excess text disappears when the removal cures
    // it and stays, with new amounts, when it does not.
    erro_ = mensagemExcesso();
    valorTexto_ = CurrencyFormatter::formatCentavos(restanteCentavos(), false);
    redesenhar();
    focarValor();
    emit linhasMudaram();
  };
  if (!p.transacao || p.transacao->status != PaymentTransactionStatus::APPROVED) {
    tirar();
    return;
  }
  const QString pergunta = QStringLiteral("Este pagamento de ") + fmDinheiro(p.valorCentavos) +
                           QStringLiteral(" foi aprovado na maquininha ") +
                           PaymentProviderTypeTexto::nomeExibicao(p.transacao->provider) +
                           QStringLiteral(".\n\nDeseja solicitar o cancelamento/estorno desta transação?");
  QPointer<FechamentoMesaDialog> self(this);
  // The waiting route remembers the transaction id and not the index, because lines can come and
  // go until the answer arrives.
  const QString id = p.transacao->id;
  auto aoResponder = [self, id, p](bool sim) {
    if (!self || !sim) return;
    auto estornar = self->portas_.estornar;
    const PagamentoTransacaoModel t = *p.transacao;
    runInBackground<PagamentoTransacaoModel>(
        self,
        [estornar, t] {
          return estornar ? estornar(t)
                          : PagamentoHubService::instance().estornarTransacao(t, OrigemReversao::vendaEmCurso);
        },
        [self, id](PagamentoTransacaoModel r, std::exception_ptr erro) {
          if (!self) return;
          int i = -1;
          // Finds the line again by transaction. If it is no longer in the list there is nothing
          // to take off or flag.
          for (int k = 0; k < self->parcelas_.size(); ++k)
            if (self->parcelas_[k].transacao && self->parcelas_[k].transacao->id == id) i = k;
          if (i < 0) return;
          // The absence of an exception is not enough: the provider must answer with one of these
          // two states, or the charge is treated as still standing.
          const bool estornado = !erro && (r.status == PaymentTransactionStatus::REFUNDED ||
                                           r.status == PaymentTransactionStatus::CANCELED);
          if (!estornado) {
            // the charge still stands at the provider: the line stays, flagged
            Log::warn(QStringLiteral("[FechamentoMesaDialog] Erro ao estornar: %1")
                          .arg(erro ? describeException(erro) : PaymentTransactionStatusTexto::nome(r.status)));
            self->parcelas_[i].estornoPendente = true;
            // the refusal's own words (taken by another terminal's sale, a refund under way)
            QString motivo = QStringLiteral(
                "O estorno não foi confirmado pela maquininha. O pagamento continua na venda; tente novamente ou "
                "confira na maquininha.");
            // An exception_ptr can only be inspected by throwing it again. An AppException brings
            // a text meant for the operator; anything else keeps the general message set above.
            if (erro) try {
                std::rethrow_exception(erro);
              } catch (const AppException& e) {
                motivo = e.mensagem();
              } catch (...) {
              }
            self->definirErro(motivo);
            emit self->linhasMudaram();
            return;
          }
          self->parcelas_.removeAt(i);
          self->erro_ = self->mensagemExcesso();
          self->valorTexto_ = CurrencyFormatter::formatCentavos(self->restanteCentavos(), false);
          self->redesenhar();
          self->focarValor();
          emit self->linhasMudaram();
        });
  };
  if (portas_.confirmarEstorno) {
    portas_.confirmarEstorno(pergunta, aoResponder);
    return;
  }
  auto* nao = AppButton::secondary(QStringLiteral("Não"), {});
  auto* sim = AppButton::danger(QStringLiteral("Sim, Cancelar"), {});
  auto* c = new AppConfirmDialog(this, QStringLiteral("Estornar Pagamento da Maquininha"), pergunta, QString(),
                                 AppDialogVariant::danger, {nao, sim});
  QPointer<AppConfirmDialog> cp(c);
  nao->setOnPressed([cp] {
    if (cp) cp->reject();
  });
  sim->setOnPressed([cp, aoResponder] {
    if (cp) cp->accept();
    aoResponder(true);
  });
  c->setAttribute(Qt::WA_DeleteOnClose);
  c->openOver();
}

// The one decision behind Enter, F5, the amount field and the conclude button. An excess is
// reported, a covered bill is concluded, and otherwise the typed amount becomes a line. For a bill
// of 5000 paid in cash, the first Enter adds the proposed 5000 and the second concludes the sale.
void FechamentoMesaDialog::handleCheckoutEnter() {
  if (processando_) return;
  // no sale to conclude: the choice of what to do with the money is the operator's, by its button
  if (nadaACobrar()) return;
  if (const auto m = mensagemExcesso()) {
    definirErro(m);
    return;
  }
  if (restanteCentavos() == 0 && !parcelas_.isEmpty()) {
    processarFinalizacao();
    return;
  }
  // An emptied field is filled with the remainder before it is read, so Enter on it pays what is
  // missing. A field holding zero is different: it is only reset to the remainder and focused, and
  // no payment is added.
  if (valor_ && valor_->text().trimmed().isEmpty()) atualizarValor();
  if (valor_ && CurrencyFormatter::parseToCentavos(valor_->text()) > 0) {
    adicionarPagamentoAtual();
  } else {
    atualizarValor();
    focarValor();
  }
}

// ---- finalisation ----

QString FechamentoMesaDialog::nomeClienteVenda() const {
  // The name on the comanda comes first, even if a table is given as well, then the table's
  // number, then the generic consumer. An empty name on the comanda counts as no name.
  if (entrada_.comanda && entrada_.comanda->clienteNome && !entrada_.comanda->clienteNome->isEmpty())
    return *entrada_.comanda->clienteNome;
  if (entrada_.mesa) return QStringLiteral("Mesa ") + QString::number(entrada_.mesa->numero);
  return QStringLiteral("Consumidor Final");
}

// Checks everything again just before the sale is written, because the bill, the cash session and
// the customer can change after the lines were added. Nothing has been stored when one of these
// checks stops it, and the lines stay as they are.
void FechamentoMesaDialog::processarFinalizacao() {
  if (processando_) return;
  if (const auto m = mensagemExcesso()) {
    definirErro(m);
    return;
  }
  if (!caixaAberto()) {
    definirErro(kCaixaFechado);
    return;
  }
  for (const auto& p : parcelas_)
    if (RA::formaExigeCliente(p.forma) && !clienteValido()) {
      definirErro(QStringLiteral("A forma \"") + p.forma.nome +
                  QStringLiteral("\" exige vincular um cliente cadastrado (não é permitido Consumidor Final)."));
      abrirSelecaoCliente();
      return;
    }
  if (!emitirNfce_) {
    // A document typed in an earlier attempt must not reach a sale that issues no NFC-e.
    cpfCnpj_.reset();
    iniciarProcessamento();
    return;
  }
  QPointer<FechamentoMesaDialog> self(this);
  auto aoResponder = [self](std::optional<QString> doc) {
    if (!self || !doc) return;  // cancelled: nothing is written
    // Two kinds of empty answer: no value means the question was cancelled and has already
    // returned above, while an empty text means going on without a document on the NFC-e.
    self->cpfCnpj_ = doc->isEmpty() ? std::nullopt : std::optional<QString>(*doc);
    self->iniciarProcessamento();
  };
  if (portas_.solicitarDocumento) {
    portas_.solicitarDocumento(aoResponder);
    return;
  }
  auto* d = IdentificacaoNfceDialog::exibir(this, std::nullopt, aoResponder);
  d->setAttribute(Qt::WA_DeleteOnClose);
}

// From here until falhaFinal() or aposFiscal() the dialog is locked by processando_. The flag is
// tested again because the document question is answered later, and two answers must not write two
// sales.
void FechamentoMesaDialog::iniciarProcessamento() {
  if (processando_) return;
  processando_ = true;
  erro_.reset();
  etapaFiscal_ = 1;
  mensagemEtapa_ = QStringLiteral("Iniciando processamento da venda...");
  redesenhar();
  // Needs a current cash session, which processarFinalizacao() asks for through caixaAberto()
  // before it gets here.
  const QString caixaId = portas_.caixa->caixaAtual()->id;
  const QString nome = nomeClienteVenda();
  const auto comandaId = entrada_.comanda ? std::optional<QString>(entrada_.comanda->id) : std::nullopt;
  const auto mesaId = entrada_.mesa ? std::optional<QString>(entrada_.mesa->id) : std::nullopt;
  const auto pagamentos = RA::pagamentosDaVenda(parcelas_);
  // The worker gets copies, including the summary whose total the payments were checked against,
  // so later changes to the fields do not reach the sale being written.
  const FechamentoContaResumo resumo = resumo_.value_or(FechamentoContaResumo{});
  const auto doc = cpfCnpj_;
  auto database = db();
  const Entrada e = entrada_;
  QPointer<FechamentoMesaDialog> self(this);
  runInBackground<VendaModel>(
      this,
      [=] {
        RestauranteFechamentoService::Dependencias d;
        d.database = database;
        d.outbox = &RestauranteContexto::outbox();
        d.vendas = std::make_shared<VendaRepository>(novoVendaRepository(database));
        d.empresaId = e.empresaId;
        d.percentualTaxaServico = e.percentualTaxaServico;
        return RestauranteFechamentoService(d).finalizarContaRestaurante(caixaId, nome, comandaId, mesaId, pagamentos,
                                                                         resumo, doc);
      },
      [self](VendaModel v, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          self->falhaFinal(QStringLiteral("Erro ao finalizar conta: ") + describeException(erro));
          return;
        }
        self->aposVenda(v);
      });
}

// Returns to the form after a sale that could not be written. The payment lines are left
// untouched, approved charges included, so the operator can try again without charging a card a
// second time.
void FechamentoMesaDialog::falhaFinal(const QString& mensagem) {
  processando_ = false;
  erro_ = mensagem;
  redesenhar();
  emit finalizacaoTerminou();
}

namespace {

// Collects what the steps after the sale need: the sale's data, its payments and the printing
// settings. It is built twice, first to confirm the card payments and then, with the fiscal result
// added by the caller, to print. Without a configuration provider the printing settings keep their
// defaults.
PosVendaPedido fmPedidoPosVenda(const VendaModel& v, const QList<RA::Parcela>& parcelas, const QString& operador,
                                ConfiguracaoProvider* cfg) {
  PosVendaPedido pos;
  pos.venda.vendaId = v.id;
  pos.venda.numeroVenda = v.numeroVenda;
  pos.venda.clienteNome = v.clienteNome;
  pos.venda.clienteCpfCnpj = v.clienteCpfCnpj;
  for (const auto& p : parcelas) {
    PagamentoItem i;
    i.formaPagamentoId = p.forma.id;
    i.nome = p.forma.nome;
    i.tipo = p.forma.tipo;
    i.valorCentavos = p.valorCentavos;
    i.valorRecebidoCentavos = p.valorRecebidoCentavos;
    i.trocoCentavos = p.trocoCentavos;
    if (p.transacao) {
      i.paymentTransactionId = p.transacao->id;
      i.provider = PaymentProviderTypeTexto::nome(p.transacao->provider);
      i.tipoIntegracao = QStringLiteral("1");
    }
    pos.pagamentos << i;
    // The totals are added up over the lines: cash of 12000 with 2000 of change plus a card of
    // 3000 gives 15000 received and 2000 of change.
    pos.trocoCentavos += p.trocoCentavos;
    pos.valorRecebidoCentavos += p.valorRecebidoCentavos;
  }
  QStringList nomes;
  for (const auto& p : parcelas) nomes << p.forma.nome;
  pos.descricaoPagamento = nomes.join(QStringLiteral(" + "));
  if (!operador.isEmpty()) pos.operador = operador;
  if (cfg) {
    pos.impressao.automatico = cfg->imprimirAutomatico();
    pos.impressao.impressora = cfg->impressoraNome();
    pos.impressao.vias = cfg->viasImpressao();
    pos.impressao.cortarPapel = cfg->cortarPapel();
  }
  return pos;
}

}  // namespace

// Runs once the sale is stored, so nothing here undoes it. The worker confirms the card payments,
// then issues the NFC-e if wanted, and hands over to aposFiscal(). What it needs from the
// providers is read here, before the worker starts.
void FechamentoMesaDialog::aposVenda(const VendaModel& v) {
  venda_ = v;
  const QString operador =
      portas_.usuarios && portas_.usuarios->usuarioLogado() ? portas_.usuarios->usuarioLogado()->nome : QString();
  const PosVendaPedido pos = fmPedidoPosVenda(v, parcelas_, operador, portas_.configuracoes);
  auto confirmarTef = portas_.confirmarTef;
  auto emitir = portas_.emitirDocumento;
  const bool tentar = emitirNfce_;
  auto database = db();
  // issuing the NFC-e is a right of its own, asked of the operator as stored now: without it the
  // sale stands, closed under the counter's right, and its NFC-e is owed
  const std::optional<QString> semEmissao =
      tentar
          ? GuardaDeAcesso::recusa(
                {.codigo = QStringLiteral("FISCAL_NFCE_EMIT"), .descricao = QStringLiteral("emitir NFC-e")}, database)
          : std::nullopt;
  QPointer<FechamentoMesaDialog> self(this);
  // progress comes from the worker: handed to the UI thread, dropped once the dialog is gone
  auto progresso = [self](int etapa, const QString& msg) {
    // The dialog is tested inside the queued call and not before it: the call runs on the UI
    // thread, where the dialog is also destroyed, so the pointer cannot go away between the test
    // and its use.
    QMetaObject::invokeMethod(
        qApp,
        [self, etapa, msg] {
          if (!self) return;
          self->etapaFiscal_ = etapa;
          self->mensagemEtapa_ = msg;
          self->redesenhar();
        },
        Qt::QueuedConnection);
  };
  runInBackground<std::optional<ResultadoEmissaoDocumentoFiscal>>(
      this,
      [=]() -> std::optional<ResultadoEmissaoDocumentoFiscal> {
        // the sale is written: the TEF client may keep the payments, before the fiscal document
        try {
          if (confirmarTef)
            confirmarTef(pos);
          else
            PosVenda::confirmarTransacoesTef(pos, PagamentoHubService::instance());
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[FechamentoMesaDialog] Erro ao imprimir comprovante cartão: %1")
                        .arg(QString::fromUtf8(e.what())));
        }
        // An empty result means that no issuing was tried. aposFiscal() then shows the plain
        // success message, in contrast to a result that was not authorised.
        if (!tentar) return std::nullopt;
        try {
          const auto empresa = EmpresaRepository(database).getEmpresaPrincipal();
          if (!empresa) return std::nullopt;
          // Read again because the setting may have changed since the dialog opened. This can only
          // turn the issuing off; if it was off at that time, the test above has already ended the
          // work.
          if (!FiscalConfigRepository(database).obterOuCriarPadrao(empresa->id).emitirNfce) return std::nullopt;
          // The operator may conclude the sale but not issue the document. Nothing is transmitted,
          // and the refusal is recorded on the sale as its fiscal outcome. The scope object is a
          // local that lives to the end of the block, past that write.
          if (semEmissao) {
            const EscopoDeOperacao fechamento = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
            ResultadoEmissaoDocumentoFiscal r;
            r.codigo = QStringLiteral("ERRO_VALIDACAO");
            r.mensagem = QStringLiteral(
                             "A venda foi registrada, mas a NFC-e não foi emitida (%1). Peça a quem tem o "
                             "direito que a emita pelo histórico de vendas.")
                             .arg(GuardaDeAcesso::comoOracao(*semEmissao));
            VendaRepository vendas = novoVendaRepository(database);
            registrarDesfechoFiscalNaVenda(vendas, v, r);
            return r;
          }
          // the act granted on the screen's thread, for the NFC-e's writes here
          const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("FISCAL_NFCE_EMIT")});
          Log::info(QStringLiteral("[Restaurante FISCAL] Transmitindo NFC-e venda #%1...").arg(v.numeroVenda));
          OpcoesEmissaoNfce o;
          o.destinatarioCpfCnpj = v.clienteCpfCnpj;
          o.destinatarioNome = v.clienteNome;
          o.destinatarioUf = empresa->uf;
          o.destinatarioIndicadorIe = QStringLiteral("9");
          o.onProgressoFiscal = progresso;
          ResultadoEmissaoDocumentoFiscal r =
              emitir ? emitir(v, o) : FiscalDocumentService::instance().processarEmissaoNfceCompleta(v, o);
          // The outcome is recorded whether the document was authorised or not, so the stored sale
          // shows what happened to it.
          VendaRepository vendas = novoVendaRepository(database);
          registrarDesfechoFiscalNaVenda(vendas, v, r);
          return r;
        } catch (const std::exception& e) {
          Log::warn(
              QStringLiteral("[FechamentoMesaDialog] Falha no envio fiscal: %1").arg(QString::fromUtf8(e.what())));
          // A failure becomes an ordinary result with an error code, so the screen reports a
          // pending document instead of treating the sale as one that tried none.
          ResultadoEmissaoDocumentoFiscal r;
          r.codigo = QStringLiteral("ERRO_COMUNICACAO");
          r.mensagem = QString::fromUtf8(e.what());
          return r;
        }
      },
      [self, v](std::optional<ResultadoEmissaoDocumentoFiscal> r, std::exception_ptr erro) {
        if (!self) return;
        if (erro)
          Log::warn(QStringLiteral("[FechamentoMesaDialog] Falha no envio fiscal: %1").arg(describeException(erro)));
        self->aposFiscal(v, r);
      });
}

// Last step, back on the UI thread: completes the receipt data, prints, closes the dialog and
// tells the operator. There are four cases: authorised, contingency, tried without success, and
// not tried. Only the third ends in a warning; the others show success.
void FechamentoMesaDialog::aposFiscal(const VendaModel& v, std::optional<ResultadoEmissaoDocumentoFiscal> r) {
  const QString operador =
      portas_.usuarios && portas_.usuarios->usuarioLogado() ? portas_.usuarios->usuarioLogado()->nome : QString();
  PosVendaPedido pos = fmPedidoPosVenda(v, parcelas_, operador, portas_.configuracoes);
  const bool autorizada = r && r->autorizado;
  // Contingency is accepted from either the flag or the code, and only when the document was not
  // authorised, so the two cases exclude each other.
  const bool contingencia = r && !r->autorizado && (r->emContingencia || r->codigo == QLatin1String("CONTINGENCIA"));
  if (r) {
    pos.nfceTentada = true;
    pos.venda.modeloFiscal = QStringLiteral("65");
    ResultadoFiscalResumo f;
    f.autorizado = autorizada;
    f.contingencia = contingencia;
    f.codigoStatus = r->codigo;
    f.mensagem = r->mensagem;
    f.temDocumento = r->documento.has_value();
    pos.venda.fiscal = f;
  }
  // A printing failure is only logged: the sale is stored, and the dialog must still close and
  // report it.
  try {
    if (portas_.imprimir)
      portas_.imprimir(pos);
    else
      PosVenda::imprimir(pos, PagamentoHubService::instance());
  } catch (const std::exception& e) {
    Log::warn(
        QStringLiteral("[FechamentoMesaDialog] Erro ao imprimir DANFE NFC-e: %1").arg(QString::fromUtf8(e.what())));
  }
  if (portas_.caixa) portas_.caixa->carregarCaixaAberto();
  // Taken before closing, because the message has to appear over the parent: the dialog it
  // concerns is about to disappear.
  QWidget* contexto = parentWidget();
  const QString numero = v.numeroVenda;
  const bool pendente = r && !autorizada && !contingencia;
  QString aviso;
  if (pendente) {
    FiscalMessageContext c;
    c.mensagemSefaz = r->mensagem;
    c.status = r->codigo;
    c.erroTecnico = r->mensagem;
    const auto m = FiscalMessageResolver::resolve(c);
    aviso = QStringLiteral("Venda #") + numero + QStringLiteral(" registrada, mas a NFC-e não foi autorizada: ") +
            m.explanation + QStringLiteral(" O documento fica pendente em Vendas para reenvio.");
  }
  processando_ = false;
  fechar(true);
  if (!contexto) return;
  // a refused document is no success: the sale stands, the NFC-e waits in the sales history
  if (pendente)
    AppToast::warning(contexto, aviso);
  else
    AppToast::success(contexto,
                      QStringLiteral("Venda #") + numero + QStringLiteral(" finalizada com sucesso! Mesa liberada."));
  emit finalizacaoTerminou();
}

// Single way out of the dialog. fechado_ makes a second call do nothing, so concluido_ runs at
// most once. The callback is copied first because closing also starts the dialog's deletion.
// QDialog::reject() is named explicitly: the override below would ask about approvals again and
// come back here.
void FechamentoMesaDialog::fechar(bool fechada) {
  if (fechado_) return;
  fechado_ = true;
  auto fim = concluido_;
  if (fechada)
    accept();
  else
    QDialog::reject();
  if (fim) fim(fechada);
}

// Escape, F12 and the exit and cancel buttons all arrive here, so the two checks below hold for
// each of them. Code that must close without them calls fechar().
void FechamentoMesaDialog::reject() {
  // while the sale is being written nothing closes the dialog
  if (processando_) return;
  // an approval at the machine is money taken: leaving keeps it or reverses it, never drops it
  if (temAprovadas()) {
    sairComAprovadas();
    return;
  }
  fechar(false);
}

// Maps the position of a payment form to its key. F5, F9 and F12 are left out because
// keyPressEvent() uses them to conclude, to choose the customer and to leave; so the fifth form,
// index 4, gets F6. Forms past the ninth have no key. The button labels use the same function and
// therefore show the key that works.
std::optional<int> FechamentoMesaDialog::teclaDaForma(int indice) {
  static const int kTeclas[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3,  Qt::Key_F4, Qt::Key_F6,
                                Qt::Key_F7, Qt::Key_F8, Qt::Key_F10, Qt::Key_F11};
  if (indice < 0 || indice >= static_cast<int>(std::size(kTeclas))) return std::nullopt;
  return kTeclas[indice];
}

void FechamentoMesaDialog::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  // Handled before the processing test, so that these keys are consumed by reject(), which ignores
  // them while a sale is being written, and do not reach the base class.
  if (k == Qt::Key_Escape || k == Qt::Key_F12) {
    reject();
    return;
  }
  if (processando_) return;
  if (k == Qt::Key_F5 || k == Qt::Key_Return || k == Qt::Key_Enter) {
    handleCheckoutEnter();
    return;
  }
  if (k == Qt::Key_F9) {
    abrirSelecaoCliente();
    return;
  }
  // A function key with no form behind it is consumed as well and does nothing. Qt numbers F1 to
  // F12 in sequence, which makes the range test valid.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
    for (int i = 0; i < formas_.size(); ++i)
      if (teclaDaForma(i) == k) {
        selecionarForma(formas_[i]);
        break;
      }
    return;
  }
  AppOverlayDialog::keyPressEvent(e);
}

// ---- drawing ----

void FechamentoMesaDialog::redesenhar() {
  // A redraw is often started by a button of the very page being replaced, so the page is deleted
  // later, when its handler has returned. Hiding and detaching it at once keeps the old and the
  // new page from showing together.
  if (pagina_) {
    pagina_->hide();
    pagina_->setParent(nullptr);
    pagina_->deleteLater();
  }
  // The field went away with the old page; only formulario() creates another. On other pages the
  // null value makes focarValor() and the amount actions do nothing.
  valor_ = nullptr;
  for (QWidget* faixa : {rodape_, aviso_}) {
    QLayout* rl = faixa->layout();
    // Empties the footer and the notice strip but keeps their layouts. takeAt() hands over the
    // layout item, which must be deleted here; this also removes stretches, which have no widget.
    // The widget is not owned by its item and is deleted separately.
    while (QLayoutItem* it = rl->takeAt(0)) {
      if (QWidget* w = it->widget()) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
      delete it;
    }
  }
  aviso_->hide();
  QWidget* p = nullptr;
  // The order is a priority. Loading comes first because there is no bill to show yet, and
  // processing comes before the empty-bill page and the form, so that neither offers buttons while
  // the sale is written.
  if (carregando_) {
    p = new QWidget;
    auto* v = new QVBoxLayout(p);
    v->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando conta...")), 0, Qt::AlignCenter);
    p->setMinimumSize(400, 200);
  } else if (processando_) {
    p = emissao();
  } else if (nadaACobrar()) {
    p = semCobranca();
  } else {
    p = formulario();
  }
  pagina_ = p;
  raiz_->addWidget(p);
  // Pages that add no buttons, the loading and issuing ones, would otherwise leave an empty strip
  // at the bottom.
  rodape_->setVisible(rodape_->layout()->count() > 0);
}

// Progress page shown while the sale is written and its document issued. It is drawn again for
// each progress message, with etapaFiscal_ and mensagemEtapa_ as its only inputs.
QWidget* FechamentoMesaDialog::emissao() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("emissaoNfce"));
  auto* v = new QVBoxLayout(w);
  v->setSpacing(14);
  v->addWidget(
      fmTexto(QStringLiteral("Emitindo NFC-e e Finalizando Conta"), QStringLiteral("font-size:20px;font-weight:800;")));
  v->addWidget(fmTexto(QStringLiteral("Aguarde enquanto o documento fiscal é transmitido à SEFAZ e a mesa é liberada."),
                       QStringLiteral("color:#6B7280;")));
  auto* passos = new QHBoxLayout;
  for (int n = 1; n <= 5; ++n) {
    // With etapaFiscal_ at 3, steps 1 and 2 are done and ticked, 3 is current, and 4 and 5 are
    // pending. The bar after a step turns green with the same test, so it is filled up to the
    // current step.
    const bool feito = n < etapaFiscal_;
    const bool atual = n == etapaFiscal_;
    auto* col = new QVBoxLayout;
    auto* circulo = new QLabel(feito ? QStringLiteral("✓") : QString::number(n));
    circulo->setObjectName(QStringLiteral("etapa%1").arg(n));
    circulo->setProperty("estado", feito ? "feita" : atual ? "atual" : "pendente");
    circulo->setFixedSize(34, 34);
    circulo->setAlignment(Qt::AlignCenter);
    circulo->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:17px;font-weight:700;")
                               .arg(feito   ? "#16A34A"
                                    : atual ? "#166534"
                                            : "#D1D5DB"));
    col->addWidget(circulo, 0, Qt::AlignHCenter);
    const QString cor = feito || atual ? QStringLiteral("#111827") : QStringLiteral("#9CA3AF");
    col->addWidget(
        fmTexto(QString::fromUtf8(kFmEtapas[n - 1][0]), QStringLiteral("font-weight:700;color:%1;").arg(cor)), 0,
        Qt::AlignHCenter);
    col->addWidget(fmTexto(QString::fromUtf8(kFmEtapas[n - 1][1]), QStringLiteral("font-size:11px;color:#6B7280;")), 0,
                   Qt::AlignHCenter);
    passos->addLayout(col, 1);
    if (n < 5) {
      auto* linha = new QFrame;
      linha->setFixedHeight(3);
      linha->setStyleSheet(QStringLiteral("background:%1;").arg(n < etapaFiscal_ ? "#16A34A" : "#E5E7EB"));
      passos->addWidget(linha, 1, Qt::AlignTop);
    }
  }
  v->addLayout(passos);
  auto* caixa = new QFrame;
  caixa->setStyleSheet(QStringLiteral("background:#F0FDF4;border:1px solid #BBF7D0;border-radius:10px;"));
  auto* cv = new QVBoxLayout(caixa);
  cv->addWidget(new AppLoadingIndicator(QString(), 22));
  cv->addWidget(
      fmTexto(mensagemEtapa_, QStringLiteral("font-weight:700;border:none;"), QStringLiteral("mensagemEtapa")));
  cv->addWidget(fmTexto(QStringLiteral("Este processo pode levar alguns segundos. Não feche o sistema."),
                        QStringLiteral("color:#166534;border:none;")));
  v->addWidget(caixa);
  v->addStretch(1);
  return w;
}

// Page for an account whose items were all cancelled. Without approved charges it offers the
// release; with them the operator must first choose between keeping the money on the account and
// reversing it, because a release must not leave a charge behind unmentioned.
QWidget* FechamentoMesaDialog::semCobranca() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("semCobranca"));
  auto* v = new QVBoxLayout(w);
  v->setSpacing(12);
  QPointer<FechamentoMesaDialog> self(this);
  const QString conta = entrada_.mesa      ? QStringLiteral("Mesa ") + QString::number(entrada_.mesa->numero)
                        : entrada_.comanda ? QStringLiteral("Comanda ") + entrada_.comanda->numero
                                           : QStringLiteral("Conta");
  auto* cab = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(fmTexto(QStringLiteral("Nada a Cobrar"), QStringLiteral("font-size:20px;font-weight:800;")));
  titulos->addWidget(fmTexto(conta + QStringLiteral(": todos os itens foram cancelados."),
                             QStringLiteral("color:#6B7280;"), QStringLiteral("origemConta")));
  cab->addLayout(titulos, 1);
  auto* sair = AppButton::secondary(QStringLiteral("Sair (ESC)"), [self] {
    if (self) self->reject();
  });
  cab->addWidget(sair, 0, Qt::AlignTop);
  v->addLayout(cab);

  // Counts only approved transactions. This sum decides the text, whether the list is shown and
  // which buttons the footer gets.
  qint64 aprovado = 0;
  for (const auto& p : parcelas_)
    if (p.transacao && p.transacao->status == PaymentTransactionStatus::APPROVED) aprovado += p.valorCentavos;
  const QString alvo = entrada_.mesa ? QStringLiteral("a mesa") : QStringLiteral("a comanda");
  v->addWidget(fmTexto(
      aprovado > 0 ? QStringLiteral("Há %1 aprovado na maquininha nesta conta. Estorne para liberar "
                                    "%2, ou mantenha o pagamento para os próximos pedidos: ele "
                                    "será descontado no próximo recebimento.")
                         .arg(fmDinheiro(aprovado), alvo)
                   : QStringLiteral("Nenhum pagamento foi feito nesta conta. Libere %1 sem cobrança.").arg(alvo),
      QStringLiteral("font-weight:600;"), QStringLiteral("textoSemCobranca")));
  auto* lista = new QFrame;
  lista->setObjectName(QStringLiteral("listaPagamentos"));
  lista->setStyleSheet(QStringLiteral("QFrame#listaPagamentos{border:1px solid #E5E7EB;border-radius:10px;}"));
  auto* lv = new QVBoxLayout(lista);
  for (const RA::Parcela& p : parcelas_) {
    if (!p.transacao) continue;
    auto* h = new QHBoxLayout;
    const QString maquininha = PaymentProviderTypeTexto::nomeExibicao(p.transacao->provider);
    QString nome = p.forma.nome;
    // When no active form matched, parcelaDe() named the form after the provider; this test keeps
    // that name from appearing twice.
    if (nome != maquininha) nome += QStringLiteral(" • ") + maquininha;
    if (p.transacao->cardBrand) nome += QStringLiteral(" • ") + *p.transacao->cardBrand;
    if (p.estornoPendente) nome += QStringLiteral(" • estorno não confirmado");
    h->addWidget(fmTexto(nome, QStringLiteral("border:none;"), QStringLiteral("nomePagamento")), 1);
    h->addWidget(fmTexto(fmDinheiro(p.valorCentavos), QStringLiteral("color:#16A34A;font-weight:700;border:none;"),
                         QStringLiteral("valorPagamento")));
    lv->addLayout(h);
  }
  if (aprovado > 0) v->addWidget(lista);
  v->addStretch(1);

  // nothing is received here: a closed cash session stops neither the refund nor the freeing
  if (erro_ && *erro_ != kCaixaFechado) {
    aviso_->layout()->addWidget(
        fmTexto(QStringLiteral("⚠ ") + *erro_,
                QStringLiteral("background:#FEE2E2;color:#991B1B;border-radius:8px;padding:10px;font-weight:600;"),
                QStringLiteral("bannerErro")));
    aviso_->show();
  }
  // The cast holds because the constructor gives rodape_ a QHBoxLayout and redraws empty that
  // layout without replacing it.
  auto* rodape = static_cast<QHBoxLayout*>(rodape_->layout());
  rodape->addStretch(1);
  if (aprovado > 0) {
    auto* manter = AppButton::secondary(QStringLiteral("Manter para os próximos pedidos"), [self] {
      if (!self || self->liberando_) return;
      // the approvals stay stored under this account, which the party keeps
      self->parcelas_.clear();
      self->fechar(false);
    });
    manter->setObjectName(QStringLiteral("manterAprovadas"));
    rodape->addWidget(manter);
    auto* estornar = AppButton::danger(QStringLiteral("Estornar e liberar ") + alvo, [self] {
      if (self && !self->liberando_) self->estornarTudoESair();
    });
    estornar->setObjectName(QStringLiteral("estornarELiberar"));
    rodape->addWidget(estornar);
    // The focus is set from the event loop, after the redraw has put the page in place; with the
    // button as context the call is dropped if another redraw deletes it first. It goes to keeping
    // the payment, the choice that reverses nothing.
    QTimer::singleShot(0, manter, [manter] { manter->setFocus(Qt::OtherFocusReason); });
  } else {
    auto* liberar = AppButton::primary(QStringLiteral("Liberar ") + alvo, [self] {
      if (self) self->liberarSemCobranca();
    });
    liberar->setObjectName(QStringLiteral("liberarSemCobranca"));
    rodape->addWidget(liberar);
    QTimer::singleShot(0, liberar, [liberar] { liberar->setFocus(Qt::OtherFocusReason); });
  }
  return w;
}

// Builds the payment form from the current fields. The button handlers hold a QPointer and call
// the same methods as the keyboard, so a rule belongs in those methods and not in the handlers
// here.
QWidget* FechamentoMesaDialog::formulario() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("formularioFechamento"));
  auto* v = new QVBoxLayout(w);
  v->setSpacing(12);
  QPointer<FechamentoMesaDialog> self(this);

  // header
  auto* cab = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(fmTexto(QStringLiteral("Finalizar Venda"), QStringLiteral("font-size:20px;font-weight:800;")));
  titulos->addWidget(fmTexto(QStringLiteral("Revise os pagamentos e conclua a venda com segurança."),
                             QStringLiteral("color:#6B7280;")));
  cab->addLayout(titulos, 1);
  auto* sair = AppButton::secondary(QStringLiteral("Sair (ESC)"), [self] {
    if (self) self->reject();
  });
  cab->addWidget(sair, 0, Qt::AlignTop);
  v->addLayout(cab);

  // summary bar
  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("barraResumo"));
  barra->setStyleSheet(
      QStringLiteral("QFrame#barraResumo{background:#F9FAFB;border:1px solid #E5E7EB;border-radius:10px;}"));
  auto* hb = new QHBoxLayout(barra);
  auto* tot = new QVBoxLayout;
  tot->addWidget(
      fmTexto(QStringLiteral("TOTAL DA VENDA"), QStringLiteral("color:#6B7280;font-size:11px;font-weight:700;")));
  tot->addWidget(fmTexto(fmDinheiro(totalContaCentavos()),
                         QStringLiteral("color:#16A34A;font-size:26px;font-weight:800;"),
                         QStringLiteral("totalConta")));
  hb->addLayout(tot, 2);
  const int n = resumo_ ? static_cast<int>(resumo_->itens.size()) : 0;
  auto* itens = new QVBoxLayout;
  itens->addWidget(fmTexto(QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" itens")),
                           QStringLiteral("font-weight:700;")));
  itens->addWidget(fmTexto(entrada_.mesa      ? QStringLiteral("Mesa ") + QString::number(entrada_.mesa->numero)
                           : entrada_.comanda ? QStringLiteral("Comanda ") + entrada_.comanda->numero
                                              : QStringLiteral("1 unidade"),
                           QStringLiteral("color:#6B7280;"), QStringLiteral("origemConta")));
  hb->addLayout(itens, 1);
  auto* cli = new QVBoxLayout;
  cli->addWidget(fmTexto(cliente_ ? cliente_->nome : QStringLiteral("Consumidor Final"),
                         QStringLiteral("font-weight:700;"), QStringLiteral("clienteVenda")));
  cli->addWidget(fmTexto(QStringLiteral("Cliente da venda"), QStringLiteral("color:#6B7280;")));
  hb->addLayout(cli, 2);
  auto* trocar = AppButton::secondary(QStringLiteral("Trocar Cliente (F9)"), [self] {
    if (self) self->abrirSelecaoCliente();
  });
  trocar->setButtonSize(AppButtonSize::small);
  hb->addWidget(trocar);
  auto* taxa = AppButton::secondary(QStringLiteral("Taxa %1%: ").arg(fmPercentual(entrada_.percentualTaxaServico)) +
                                        fmDinheiro(resumo_ ? resumo_->taxaServicoCentavos : 0),
                                    [self] {
                                      if (self) self->alternarTaxaServico();
                                    });
  taxa->setObjectName(QStringLiteral("alternarTaxaFechamento"));
  taxa->setIconName(aplicarTaxa_ ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"));
  taxa->setButtonSize(AppButtonSize::small);
  if (aplicarTaxa_) taxa->setForegroundColor(QColor(0x16, 0xA3, 0x4A));
  hb->addWidget(taxa);
  auto* menos = AppButton::secondary(QStringLiteral("−"), [self] {
    if (self) self->alterarPessoas(-1);
  });
  menos->setButtonSize(AppButtonSize::small);
  // Stops at one person, the same floor that alterarPessoas() enforces.
  menos->setActionEnabled(pessoas_ >= 2);
  hb->addWidget(menos);
  QString pessoasTexto =
      QString::number(pessoas_) + (pessoas_ == 1 ? QStringLiteral(" pessoa") : QStringLiteral(" pessoas"));
  // The split is shown only from two people on and for a bill above zero, where there is something
  // to divide.
  if (pessoas_ > 1 && totalContaCentavos() > 0)
    pessoasTexto += QStringLiteral(" (") + textoDivisao(totalContaCentavos(), pessoas_) + QLatin1Char(')');
  hb->addWidget(fmTexto(pessoasTexto, QStringLiteral("font-weight:600;"), QStringLiteral("pessoas")));
  auto* maisP = AppButton::secondary(QStringLiteral("+"), [self] {
    if (self) self->alterarPessoas(1);
  });
  maisP->setButtonSize(AppButtonSize::small);
  hb->addWidget(maisP);
  v->addWidget(barra);

  auto* colunas = new QHBoxLayout;
  colunas->setSpacing(16);
  // left: methods, amount, quick amounts, observation
  auto* esq = new QVBoxLayout;
  esq->addWidget(fmTexto(QStringLiteral("1. FORMA DE PAGAMENTO"), QStringLiteral("font-weight:800;")));
  esq->addWidget(
      fmTexto(QStringLiteral("Selecione a forma ou digite o valor recebido."), QStringLiteral("color:#6B7280;")));
  auto* grade = new QGridLayout;
  grade->setSpacing(8);
  if (formas_.isEmpty())
    esq->addWidget(fmTexto(QStringLiteral("Nenhuma forma de pagamento ativa."), QStringLiteral("color:#6B7280;")));
  for (int i = 0; i < formas_.size(); ++i) {
    const FormaPagamentoModel f = formas_[i];
    const bool sel = formaSelecionada_ && (formaSelecionada_->id == f.id || formaSelecionada_->nome == f.nome);
    auto* b = sel ? AppButton::primary(f.nome, {}) : AppButton::secondary(f.nome, {});
    b->setObjectName(QStringLiteral("forma_") + f.id);
    b->setProperty("selecionada", sel);
    b->setOnPressed([self, f] {
      if (self) self->selecionarForma(f);
    });
    // Turns the key back into its number: F6 is five places after F1, so 5 + 1 gives the label
    // "F6".
    if (const auto tecla = teclaDaForma(i)) b->setShortcutLabel(QStringLiteral("F%1").arg(*tecla - Qt::Key_F1 + 1));
    b->setFullWidth(true);
    if (sel) b->setBackgroundColor(QColor(0x16, 0xA3, 0x4A));
    // Four forms to a row: index 5 goes to the second row, second column.
    grade->addWidget(b, i / 4, i % 4);
  }
  esq->addLayout(grade);
  esq->addWidget(fmTexto(QStringLiteral("2. VALOR RECEBIDO"), QStringLiteral("font-weight:800;")));
  esq->addWidget(
      fmTexto(QStringLiteral("Digite o valor recebido ou use os atalhos rápidos."), QStringLiteral("color:#6B7280;")));
  AppTextField::Options ov;
  // Redraws replace this field, so its text lives in valorTexto_: the new field starts from it and
  // each edit is written back. Without that, adding a person to the split would erase the amount
  // being typed.
  ov.initialValue = valorTexto_;
  ov.onChanged = [self](const QString& t) {
    if (self) self->valorTexto_ = t;
  };
  ov.onSubmitted = [self](const QString&) {
    if (self) self->handleCheckoutEnter();
  };
  valor_ = new AppCurrencyField(ov);
  valor_->setObjectName(QStringLiteral("valorRecebido"));
  valor_->input()->setStyleSheet(QStringLiteral("font-size:22px;font-weight:800;"));
  esq->addWidget(valor_);
  auto* cedulas = new QHBoxLayout;
  // The labels are in whole reais and the values in centavos, so "+ 5" adds 500.
  for (const auto& [rotulo, c] :
       {std::pair{"+ 1", 100}, {"+ 5", 500}, {"+ 10", 1000}, {"+ 20", 2000}, {"+ 50", 5000}, {"+ 100", 10000}}) {
    const qint64 centavos = c;
    auto* b = AppButton::secondary(QString::fromLatin1(rotulo), [self, centavos] {
      if (self) self->adicionarCedula(centavos);
    });
    b->setButtonSize(AppButtonSize::small);
    cedulas->addWidget(b, 1);
  }
  auto* exato = AppButton::secondary(QStringLiteral("Exato"), [self] {
    if (self) self->definirValorExato();
  });
  exato->setButtonSize(AppButtonSize::small);
  cedulas->addWidget(exato, 1);
  esq->addLayout(cedulas);
  esq->addWidget(fmTexto(QStringLiteral("Observação (opcional)"), QStringLiteral("font-weight:600;")));
  AppTextField::Options oo;
  oo.hint = QStringLiteral("Ex.: Pagamento parcial, troco para cliente, ...");
  esq->addWidget(new AppTextField(oo));
  esq->addStretch(1);
  colunas->addLayout(esq, 58);

  // right: lines and totals
  auto* dir = new QVBoxLayout;
  dir->addWidget(fmTexto(QStringLiteral("3. PAGAMENTOS ADICIONADOS"), QStringLiteral("font-weight:800;")));
  dir->addWidget(fmTexto(QStringLiteral("Pagamentos já registrados nesta venda."), QStringLiteral("color:#6B7280;")));
  auto* lista = new QFrame;
  lista->setObjectName(QStringLiteral("listaPagamentos"));
  lista->setMinimumHeight(120);
  lista->setStyleSheet(QStringLiteral("QFrame#listaPagamentos{border:1px solid #E5E7EB;border-radius:10px;}"));
  auto* lv = new QVBoxLayout(lista);
  lv->setSpacing(6);
  if (parcelas_.isEmpty()) {
    lv->addWidget(fmTexto(QStringLiteral("Nenhum pagamento adicionado ainda."),
                          QStringLiteral("font-weight:600;color:#6B7280;border:none;")));
    lv->addWidget(fmTexto(QStringLiteral("Selecione a forma de pagamento, informe o valor e ele será adicionado."),
                          QStringLiteral("color:#9CA3AF;border:none;")));
  }
  for (int i = 0; i < parcelas_.size(); ++i) {
    const RA::Parcela& p = parcelas_[i];
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("linhaPagamento"));
    linha->setProperty("estornoPendente", p.estornoPendente);
    linha->setStyleSheet(
        p.estornoPendente
            ? QStringLiteral("QFrame#linhaPagamento{background:#FEF2F2;border:1px solid #FCA5A5;border-radius:8px;}")
            : QStringLiteral("QFrame#linhaPagamento{border:none;}"));
    auto* h = new QHBoxLayout(linha);
    auto* textos = new QVBoxLayout;
    textos->addWidget(
        fmTexto(p.forma.nome, QStringLiteral("font-weight:700;border:none;"), QStringLiteral("nomePagamento")));
    if (p.transacao)
      textos->addWidget(fmTexto(PaymentProviderTypeTexto::nome(p.transacao->provider) + QStringLiteral(" • ") +
                                    p.transacao->cardBrand.value_or(QStringLiteral("Cartão")),
                                QStringLiteral("color:#6B7280;font-size:11px;border:none;"),
                                QStringLiteral("transacaoPagamento")));
    if (p.estornoPendente)
      textos->addWidget(fmTexto(QStringLiteral("Estorno não confirmado"),
                                QStringLiteral("color:#B91C1C;font-size:11px;border:none;"),
                                QStringLiteral("estornoPendente")));
    h->addLayout(textos, 1);
    h->addWidget(fmTexto(fmDinheiro(p.valorCentavos), QStringLiteral("color:#16A34A;font-weight:700;border:none;"),
                         QStringLiteral("valorPagamento")));
    // The captured index belongs to this drawing of the list. Adding or removing a line from the
    // form draws it again with new indexes, and removerPagamento() checks the range.
    auto* remover = AppButton::ghost(QStringLiteral("delete"), QString(), [self, i] {
      if (self) self->removerPagamento(i);
    });
    remover->setObjectName(QStringLiteral("removerPagamento"));
    h->addWidget(remover);
    lv->addWidget(linha);
  }
  lv->addStretch(1);
  dir->addWidget(lista);
  auto* totais = new QFrame;
  totais->setStyleSheet(QStringLiteral("background:#F9FAFB;border-radius:10px;"));
  auto* tv = new QVBoxLayout(totais);
  auto linhaTotal = [tv](const QString& a, const QString& b, const QString& nome) {
    auto* h = new QHBoxLayout;
    h->addWidget(fmTexto(a, QString()), 1);
    h->addWidget(fmTexto(b, QStringLiteral("font-weight:700;"), nome));
    tv->addLayout(h);
  };
  linhaTotal(QStringLiteral("Subtotal da Venda"), fmDinheiro(resumo_ ? resumo_->subtotalCentavos : 0),
             QStringLiteral("subtotalVenda"));
  // The fee has its own row only when it is applied and above zero, while the button in the
  // summary bar shows it in any case, so that it can be switched back on.
  if (aplicarTaxa_ && resumo_ && resumo_->taxaServicoCentavos > 0)
    linhaTotal(QStringLiteral("Taxa de Serviço (%1%)").arg(fmPercentual(entrada_.percentualTaxaServico)),
               QStringLiteral("+ ") + fmDinheiro(resumo_->taxaServicoCentavos), QStringLiteral("taxaServicoVenda"));
  if (resumo_ && resumo_->taxaEntregaCentavos > 0)
    linhaTotal(QStringLiteral("Taxa de Entrega"), QStringLiteral("+ ") + fmDinheiro(resumo_->taxaEntregaCentavos),
               QStringLiteral("taxaEntregaVenda"));
  // The amount paid leaves out the change, which has its own box below. Cash of 12000 on a bill of
  // 10000 reads 10000 paid, 0 remaining and 2000 of change.
  linhaTotal(QStringLiteral("Total Pago"), fmDinheiro(totalPagoCentavos()), QStringLiteral("totalPago"));
  linhaTotal(QStringLiteral("Valor Restante"), fmDinheiro(restanteCentavos()), QStringLiteral("valorRestante"));
  dir->addWidget(totais);
  auto* troco = new QFrame;
  troco->setStyleSheet(QStringLiteral("background:#DCFCE7;border-radius:10px;"));
  auto* trv = new QHBoxLayout(troco);
  trv->addWidget(fmTexto(QStringLiteral("TROCO A ENTREGAR"), QStringLiteral("font-weight:800;color:#166534;")), 1);
  trv->addWidget(fmTexto(fmDinheiro(trocoTotalCentavos()),
                         QStringLiteral("font-size:20px;font-weight:800;color:#166534;"),
                         QStringLiteral("trocoEntregar")));
  dir->addWidget(troco);
  dir->addStretch(1);
  colunas->addLayout(dir, 42);
  v->addLayout(colunas);

  if (erro_) {
    auto* banner =
        fmTexto(QStringLiteral("⚠ ") + *erro_,
                QStringLiteral("background:#FEE2E2;color:#991B1B;border-radius:8px;padding:10px;font-weight:600;"),
                QStringLiteral("bannerErro"));
    // The message goes to the strip outside the scrolling area, so it can be seen wherever the
    // form is scrolled. The strip was emptied and hidden at the start of the redraw and must be
    // shown again here.
    aviso_->layout()->addWidget(banner);
    aviso_->show();
  }

  auto* rodape = static_cast<QHBoxLayout*>(rodape_->layout());
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar Venda (F12)"), [self] {
    if (self) self->reject();
  });
  cancelar->setObjectName(QStringLiteral("cancelarVenda"));
  rodape->addWidget(cancelar);
  rodape->addStretch(1);
  // Does the same as Enter: while part of the bill is open, it adds the typed amount as a payment,
  // and it concludes the sale only once the lines cover the total.
  auto* concluir = AppButton::primary(QStringLiteral("Concluir Venda (F5 / Enter)"), [self] {
    if (self) self->handleCheckoutEnter();
  });
  concluir->setObjectName(QStringLiteral("concluirVenda"));
  concluir->setBackgroundColor(QColor(0x16, 0xA3, 0x4A));
  rodape->addWidget(concluir);
  return w;
}
