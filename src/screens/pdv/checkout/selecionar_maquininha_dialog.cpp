/*
 * Shows the operator the card machines that fit a payment and hands the chosen one, or nothing, to
 * the caller. Listing and account testing go through the two functions in portas_, run in the
 * background, and their results come back to update terminais_ and selecionado_. Those two fields,
 * the search box and the provider filter are what redesenhar() reads to rebuild the list after
 * each change. Ways out such as confirm, cancel and close meet in responder(), which sets feito_;
 * late background results check that flag and a QPointer before touching the dialog.
 */
#include "screens/pdv/checkout/selecionar_maquininha_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "repositories/pagamento_integracao_repository.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/stone_payment_service.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/button/app_button.h"

namespace {

using namespace CaixaUi;

// The id selector holds the white background and round corners to the card itself; a bare property
// list would be inherited by the widgets inside it.
const QString kCartaoSelecao = QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}");

// A row the operator taps to choose its machine.
class LinhaMaquininha : public QFrame {
 public:
  // aoTocar may be empty; the row then looks the same but ignores taps.
  LinhaMaquininha(std::function<void()> aoTocar, QWidget* parent = nullptr)
      : QFrame(parent), aoTocar_(std::move(aoTocar)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on the press, not on the release. aoTocar_ may rebuild the list and retire this very row,
  // yet the base handler still runs on it afterwards, which is why redesenhar() uses deleteLater()
  // and not delete.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && aoTocar_) aoTocar_();
    QFrame::mousePressEvent(e);
  }

 private:
  std::function<void()> aoTocar_;
};

// Default for portas_.testar. It runs on a worker, so it touches no widget: the outcome and the
// text to show travel back as a pair.
std::pair<bool, QString> testarContaDoProvedor(const PagamentoTerminalModel& t) {
  const auto cfg = PagamentoIntegracaoRepository().getByProvider(t.empresaId, t.provider);
  if (t.provider == PaymentProviderType::STONE) {
    // Stone needs its API key, while Mercado Pago below is refused only when the token and the
    // public key are both empty. With just one of the two filled in, the test goes ahead.
    if (!cfg || cfg->stoneApiKey.isEmpty()) return {false, QStringLiteral("Credenciais Stone não configuradas.")};
    const auto log = StonePaymentService().testarConexaoDetalhado(*cfg);
    // A test that returns no log counts as a failed connection, like a log without success.
    return log && log->success ? std::pair{true, QStringLiteral("Stone: Terminal respondeu com sucesso!")}
                               : std::pair{false, QStringLiteral("Stone: Falha de conexão.")};
  }
  if (t.provider == PaymentProviderType::MERCADO_PAGO) {
    if (!cfg || (cfg->mpAccessToken.isEmpty() && cfg->mpPublicKey.isEmpty()))
      return {false, QStringLiteral("Credenciais Mercado Pago não configuradas.")};
    const auto log = MercadoPagoPaymentService().testarConexaoDetalhado(*cfg);
    return log && log->success ? std::pair{true, QStringLiteral("Mercado Pago: Terminal respondeu com sucesso!")}
                               : std::pair{false, QStringLiteral("Mercado Pago: Falha de conexão.")};
  }
  // Other providers have no test here, so the answer is a failure that names the provider.
  return {false, QStringLiteral("O teste de conexão não está disponível para ") +
                     PaymentProviderTypeTexto::nomeExibicao(t.provider) + QLatin1Char('.')};
}

}  // namespace

// The widgets read by redesenhar() must all exist before its first call at the end, and the
// defaults in portas_ must be filled in before carregarTerminais() copies them.
ModalSelecionarMaquininhaDialog::ModalSelecionarMaquininhaDialog(
    QWidget* context, std::optional<PagamentoTerminalModel> terminalAtual, qint64 valorCentavos, QString tipoPagamento,
    std::function<void(std::optional<PagamentoTerminalModel>)> concluido, Portas portas)
    : AppOverlayDialog(context, 0.45, true),
      tipo_(std::move(tipoPagamento)),
      portas_(std::move(portas)),
      concluido_(std::move(concluido)),
      selecionado_(std::move(terminalAtual)) {
  setObjectName(QStringLiteral("selecionarMaquininhaDialog"));
  // The company id is captured by value, so the worker never reads portas_ while the dialog may be
  // closing.
  if (!portas_.listar)
    portas_.listar = [empresa = portas_.empresaId](const QString& tipo) {
      return PagamentoHubService::instance().listarTerminaisCompativeis(empresa, tipo);
    };
  if (!portas_.testar) portas_.testar = testarContaDoProvedor;
  setCardMaxWidth(820);
  card()->setStyleSheet(kCartaoSelecao);
  card()->setMinimumHeight(600);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);

  auto* cab = new QHBoxLayout;
  auto* tit = new QVBoxLayout;
  tit->addWidget(texto(QStringLiteral("Selecionar Maquininha"), 18, true));
  tit->addWidget(texto(QStringLiteral("Escolha a maquininha para processar o pagamento de ") +
                           CurrencyFormatter::formatCentavos(valorCentavos),
                       12, false, kCxCinza));
  cab->addLayout(tit, 1);
  // A null answer tells the caller that no machine was chosen; Cancelar and reject() give the same
  // one.
  auto* fechar = AppButton::ghost(QStringLiteral("close"), QString(), [this] { responder(std::nullopt); });
  fechar->setTooltipText(QStringLiteral("Fechar"));
  cab->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(cab);

  auto* ferramentas = new QHBoxLayout;
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("buscaMaquininha"));
  busca_->setPlaceholderText(QStringLiteral("Pesquisar por nome, ID ou provedor..."));
  connect(busca_, &QLineEdit::textChanged, this, [this] { redesenhar(); });
  ferramentas->addWidget(busca_, 1);
  filtro_ = new QComboBox;
  filtro_->setObjectName(QStringLiteral("filtroProvedor"));
  filtro_->addItem(QStringLiteral("Todos os provedores"), QStringLiteral("TODOS"));
  filtro_->addItem(QStringLiteral("Stone"), QStringLiteral("STONE"));
  filtro_->addItem(QStringLiteral("Mercado Pago"), QStringLiteral("MERCADO_PAGO"));
  // Connected after the items are added: the first addItem() moves the current index from -1 to 0
  // and would call redesenhar() while listaLayout_ and confirmar_ are still null.
  connect(filtro_, &QComboBox::currentIndexChanged, this, [this] { redesenhar(); });
  ferramentas->addWidget(filtro_);
  ferramentas->addWidget(AppButton::secondary(QStringLiteral("Atualizar"), [this] { carregarTerminais(); }));
  v->addLayout(ferramentas);

  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  lista_ = new QWidget;
  listaLayout_ = new QVBoxLayout(lista_);
  listaLayout_->setContentsMargins(0, 0, 0, 0);
  listaLayout_->setSpacing(8);
  rolagem->setWidget(lista_);
  v->addWidget(rolagem, 1);

  auto* rodape = new QHBoxLayout;
  rodape->addWidget(icone(QStringLiteral("info"), 18, kCxCinza));
  auto* ajuda = new QVBoxLayout;
  ajuda->addWidget(texto(QStringLiteral("Não encontrou sua maquininha?"), 12, true));
  ajuda->addWidget(
      texto(QStringLiteral("Verifique se o terminal está ligado e conectado à internet."), 11, false, kCxCinza));
  rodape->addLayout(ajuda, 1);
  testar_ = AppButton::secondary(QStringLiteral("Testar conexão"), [this] { testarConexaoSelecionada(); });
  testar_->setObjectName(QStringLiteral("testarConexao"));
  testar_->setLoadingLabel(QStringLiteral("Testando..."));
  rodape->addWidget(testar_);
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { responder(std::nullopt); }));
  // The check backs up the disabled state set in redesenhar(): confirming without a selection
  // would otherwise read as a cancel.
  confirmar_ = AppButton::primary(QStringLiteral("Confirmar maquininha"), [this] {
    if (selecionado_) responder(selecionado_);
  });
  confirmar_->setObjectName(QStringLiteral("confirmarMaquininha"));
  rodape->addWidget(confirmar_);
  v->addLayout(rodape);

  // Draws from the initial state first; carregarTerminais() then starts the load and redraws when
  // it ends.
  redesenhar();
  carregarTerminais();
}

// The age is cut down to whole minutes, then whole hours. Checked 59 seconds ago gives 0 and reads
// "Conectada agora"; 300 seconds gives "há 5 min"; 9000 seconds is 150 minutes and gives "há 2h".
// A check time ahead of agora gives a value below 1 and also reads as now.
QString ModalSelecionarMaquininhaDialog::formatarTempoConexao(const PagamentoTerminalModel& t, const QDateTime& agora) {
  if (!t.isOnline()) {
    if (!t.ultimaVerificacao) return QStringLiteral("Última comunicação: Indisponível");
    return QStringLiteral("Última comunicação: ") +
           t.ultimaVerificacao->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
  }
  // Online with no check time on record: there is no age to work out, so the plain word is shown.
  if (!t.ultimaVerificacao) return QStringLiteral("Conectada");
  const qint64 minutos = t.ultimaVerificacao->secsTo(agora) / 60;
  if (minutos < 1) return QStringLiteral("Conectada agora");
  if (minutos < 60) return QStringLiteral("Conectada há %1 min").arg(minutos);
  return QStringLiteral("Conectada há %1h").arg(minutos / 60);
}

bool ModalSelecionarMaquininhaDialog::passaFiltro(const PagamentoTerminalModel& t, const QString& provedor,
                                                  const QString& busca) {
  if (provedor == QLatin1String("STONE") && t.provider != PaymentProviderType::STONE) return false;
  if (provedor == QLatin1String("MERCADO_PAGO") && t.provider != PaymentProviderType::MERCADO_PAGO) return false;
  const QString b = busca.trimmed().toLower();
  if (b.isEmpty()) return true;
  // One matching field is enough, and case is ignored on both sides: " STO " is trimmed to "sto"
  // and finds a machine whose provider label contains it. A machine without a model gives an empty
  // string, which cannot contain the search text.
  for (const QString& campo : {t.apelido, t.terminalIdExterno, t.modelo.value_or(QString()),
                               PagamentoHubService::rotuloProvedor(PaymentProviderTypeTexto::nome(t.provider))})
    if (campo.toLower().contains(b)) return true;
  return false;
}

// Fetches the list in the background and redraws before and after. depois runs last, once the new
// list is on screen, and is skipped if the dialog was answered or destroyed meanwhile.
void ModalSelecionarMaquininhaDialog::carregarTerminais(std::function<void()> depois) {
  carregando_ = true;
  redesenhar();
  QPointer<ModalSelecionarMaquininhaDialog> self(this);
  // The worker gets its own copies, so it needs nothing from the dialog, which may be gone before
  // the list arrives.
  auto listar = portas_.listar;
  const QString tipo = tipo_;
  runInBackground<QList<PagamentoTerminalModel>>(
      this, [listar, tipo] { return listar(tipo); },
      [self, depois](QList<PagamentoTerminalModel> lista, std::exception_ptr erro) {
        if (!self || self->feito_) return;
        // On an error the former list and selection stay as they were.
        if (!erro) {
          self->terminais_ = lista;
          // With no selection yet, the first machine is preselected. Otherwise the selection is
          // matched by id and replaced with the fresh copy, so its connection state is current; a
          // selected machine absent from the new list stays selected as it was.
          if (!self->selecionado_) {
            if (!lista.isEmpty()) self->selecionado_ = lista.first();
          } else {
            for (const auto& t : lista)
              if (t.id == self->selecionado_->id) self->selecionado_ = t;
          }
        }
        self->carregando_ = false;
        self->redesenhar();
        if (depois) depois();
      });
}

// Tests the account behind the selected machine, shows the result as a toast, then reloads the
// list so the rows show the state after the test.
void ModalSelecionarMaquininhaDialog::testarConexaoSelecionada() {
  if (!selecionado_ || testando_) return;
  testando_ = true;
  testar_->setLoading(true);
  QPointer<ModalSelecionarMaquininhaDialog> self(this);
  auto testar = portas_.testar;
  // A copy, because the operator may tap another row while the test is running.
  const PagamentoTerminalModel t = *selecionado_;
  runInBackground<std::pair<bool, QString>>(
      this, [testar, t] { return testar(t); },
      [self](std::pair<bool, QString> r, std::exception_ptr erro) {
        if (!self || self->feito_) return;
        // Ends the busy state. It checks self again because it may run later, as the last step of
        // the reload.
        auto fim = [self] {
          if (!self) return;
          self->testando_ = false;
          self->testar_->setLoading(false);
        };
        if (erro) {
          AppToast::error(self, QStringLiteral("Erro no teste: ") + describeException(erro));
          fim();
          return;
        }
        if (r.first)
          AppToast::success(self, r.second);
        else
          AppToast::error(self, r.second);
        // testando_ stays true until the reload finishes, so a second test cannot start between
        // the two.
        self->carregarTerminais(fim);
      });
}

// Builds one row from the current state. Rows are never updated in place: a change of selection
// goes through redesenhar(), which makes new ones.
QWidget* ModalSelecionarMaquininhaDialog::linha(const PagamentoTerminalModel& t) {
  const bool marcado = selecionado_ && selecionado_->id == t.id;
  // The handler keeps the id and not the reference, since t lives in terminais_ and a reload
  // replaces that list.
  const QString id = t.id;
  auto* row = new LinhaMaquininha([this, id] {
    for (const auto& x : terminais_)
      if (x.id == id) selecionado_ = x;
    redesenhar();
  });
  row->setObjectName(QStringLiteral("linhaMaquininha"));
  row->setProperty("terminalId", t.id);
  row->setProperty("selecionada", marcado);
  // The object name in the selector matters: QLabel is a QFrame too, so a plain QFrame rule would
  // draw a border around each text in the row.
  row->setStyleSheet(marcado ? QStringLiteral("QFrame#linhaMaquininha{border:2px solid %1;border-radius:10px;"
                                              "background:#F0FDF4;}")
                                   .arg(palette().color(QPalette::Highlight).name())
                             : QStringLiteral("QFrame#linhaMaquininha{border:1px solid %1;border-radius:10px;"
                                              "background:white;}")
                                   .arg(kCxBorda.name()));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(12, 10, 12, 10);
  h->setSpacing(12);
  h->addWidget(icone(marcado ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"), 20,
                     marcado ? palette().color(QPalette::Highlight) : kCxCinza));
  h->addWidget(BrandLogo::payment(t.provider, 28));
  auto* nome = new QVBoxLayout;
  nome->addWidget(texto(t.apelido, 14, true));
  nome->addWidget(texto(QStringLiteral("ID: ") + t.terminalIdExterno, 11, false, kCxCinza));
  h->addLayout(nome, 2);
  auto* uso = new QVBoxLayout;
  uso->addWidget(texto(t.caixaPadraoId ? QStringLiteral("PDV Caixa") : QStringLiteral("Balcão"), 12));
  uso->addWidget(texto(t.modelo.value_or(t.provider == PaymentProviderType::STONE ? QStringLiteral("S920")
                                                                                  : QStringLiteral("Point Smart")),
                       11, false, kCxCinza));
  h->addLayout(uso, 1);
  // the connection as the register knows it; no made-up signal strength
  auto* estado = new QVBoxLayout;
  const bool online = t.isOnline();
  estado->addWidget(
      texto(online ? QStringLiteral("● ONLINE") : QStringLiteral("● OFFLINE"), 12, true, online ? kCxVerde : kCxCinza));
  // The clock can be supplied through portas_, which makes the age text repeatable; without one
  // the system clock is used.
  estado->addWidget(texto(formatarTempoConexao(t, (portas_.relogio ? *portas_.relogio : Clock::system()).now()), 11,
                          false, kCxCinza));
  h->addLayout(estado, 1);
  h->addWidget(icone(QStringLiteral("chevron_right"), 18, kCxCinza));
  return row;
}

// Empties the layout and fills it again from carregando_, the filters and terminais_. It can be
// called at any time once the constructor has made the widgets.
void ModalSelecionarMaquininhaDialog::redesenhar() {
  // takeAt() hands over the layout item, which is deleted here; its widget is a separate object
  // and needs its own removal. The trailing stretch is an item with no widget.
  while (QLayoutItem* item = listaLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // a tapped row is still in its own handler
      w->deleteLater();
    }
    delete item;
  }
  if (carregando_) {
    listaLayout_->addWidget(texto(QStringLiteral("Carregando maquininhas..."), 13, false, kCxCinza), 0,
                            Qt::AlignHCenter);
  } else {
    int mostradas = 0;
    // The item's data holds the key that passaFiltro() compares; the visible text is only a label.
    const QString provedor = filtro_->currentData().toString();
    for (const auto& t : terminais_) {
      if (!passaFiltro(t, provedor, busca_->text())) continue;
      listaLayout_->addWidget(linha(t));
      ++mostradas;
    }
    if (mostradas == 0) {
      listaLayout_->addWidget(icone(QStringLiteral("point_of_sale"), 40, kCxCinza), 0, Qt::AlignHCenter);
      listaLayout_->addWidget(
          texto(QStringLiteral("Nenhuma maquininha encontrada com os filtros atuais."), 13, false, kCxCinza), 0,
          Qt::AlignHCenter);
    }
  }
  listaLayout_->addStretch(1);
  // Depends on the selection alone, not on the filters: a selected machine that the search hides
  // can still be confirmed.
  confirmar_->setActionEnabled(selecionado_.has_value());
}

// Single exit of the dialog. feito_ lets the first answer through and drops later ones, so
// concluido_ is called at most once.
void ModalSelecionarMaquininhaDialog::responder(std::optional<PagamentoTerminalModel> r) {
  if (feito_) return;
  feito_ = true;
  // Moved to a local before closing, because done() may lead to the dialog's destruction; after
  // it, only cb and r are used. Calling done() and not reject() also avoids coming back here
  // through the override.
  auto cb = std::move(concluido_);
  done(r ? Accepted : Rejected);
  if (cb) cb(r);
}
