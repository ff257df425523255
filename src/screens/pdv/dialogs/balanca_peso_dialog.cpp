/*
 * Reads a product's weight from the scale and adds the item to the sale with no typing by the
 * operator. iniciarFluxoPesagem() checks the terminal's settings and asks BalancaService for a
 * reading, aoLer() turns it into a price or an error, and adicionar() hands the weight to the
 * caller. Short timers between the steps keep each one visible. Each start raises ciclo_, and
 * timers and readings from an earlier cycle are dropped by comparing it. The screen is rebuilt
 * from etapa_, tituloErro_ and concluido_ on each change.
 */
#include "screens/pdv/dialogs/balanca_peso_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/product_image_widget.h"
#include "providers/usuario_provider.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "services/hardware/balanca/porta_serial_balanca.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"

namespace {

const QColor kPesoPrimaria(0x25, 0x63, 0xEB);
const QColor kPesoCinzaClaro(0xE2, 0xE8, 0xF0);

// Five bars that rise and fall in turn while the scale is read.
class WaveLoadingIndicator : public QWidget {
 public:
  explicit WaveLoadingIndicator(QColor cor, QWidget* parent = nullptr) : QWidget(parent), cor_(std::move(cor)) {
    // Room for the five bars: the last starts at 2.2 + 4 × 9.9 = 41.8 and ends at 47.3, inside the
    // width of 49. The tallest bar is 19, inside the height of 22.
    setFixedSize(5 * 9 + 4, 22);
    anim_.setStartValue(0.0);
    anim_.setEndValue(1.0);
    anim_.setDuration(950);
    // Repeats until the widget is destroyed; redesenhar() replaces the body that holds it at each
    // change of step.
    anim_.setLoopCount(-1);
    QObject::connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      t_ = v.toDouble();
      update();
    });
    anim_.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
      // Each bar runs 0.16 of a cycle behind the one before it. fmod keeps the sign, so a negative
      // phase is moved up by 1. With t_ = 0.1, bar 2 gets -0.22, then 0.78; the level is 2 × 0.22
      // = 0.44 and the height 5 + 14 × 0.44, about 11.2.
      double fase = std::fmod(t_ - 0.16 * i, 1.0);
      if (fase < 0) fase += 1.0;
      double nivel = fase < 0.5 ? 2 * fase : 2 * (1 - fase);
      // The floor of 0.2 keeps a resting bar visible, at a height of 7.8 and with an opacity of
      // 0.48.
      nivel = std::clamp(nivel, 0.2, 1.0);
      const double h = 5 + 14 * nivel;
      QColor c = cor_;
      c.setAlphaF(0.35 + 0.65 * nivel);
      p.setBrush(c);
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(2.2 + i * 9.9, (height() - h) / 2, 5.5, h), 3, 3);
    }
  }

 private:
  QColor cor_;
  QVariantAnimation anim_;
  double t_ = 0;
};

QLabel* centrado(QLabel* l) {
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  return l;
}

}  // namespace

// Creates the dialog, opens it and starts the weighing. The returned pointer is not owned by the
// caller's callback: done receives the weight, or nothing, when the dialog finishes.
BalancaPesoDialog* BalancaPesoDialog::capturar(QWidget* context, AdicionarItem onAdicionarItem,
                                               const ProdutoModel& produto,
                                               std::function<void(std::optional<double>)> done, Opcoes opcoes) {
  auto* d = new BalancaPesoDialog(context, std::move(onAdicionarItem), produto, std::move(opcoes));
  d->done_ = std::move(done);
  d->openOver();
  QPointer<BalancaPesoDialog> guard(d);
  // Started from the event loop, once the dialog is open, because iniciarFluxoPesagem() returns at
  // once when it is not visible.
  QTimer::singleShot(0, d, [guard] {
    if (guard) guard->iniciarFluxoPesagem();
  });
  return d;
}

BalancaPesoDialog::BalancaPesoDialog(QWidget* context, AdicionarItem onAdicionarItem, ProdutoModel produto,
                                     Opcoes opcoes)
    : AppOverlayDialog(context, 0.45, false),
      adicionarItem_(std::move(onAdicionarItem)),
      produto_(std::move(produto)),
      opcoes_(std::move(opcoes)),
      operacaoId_(UuidUtil::v7()) {
  setCardMaxWidth(560);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:16px;}"));
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(24, 20, 24, 20);
  // Lets the dialog itself hold the focus, so that keyPressEvent() receives Esc and Enter.
  setFocusPolicy(Qt::StrongFocus);
  Log::info(QStringLiteral("[BalancaPesoDialog] Iniciando ciclo de pesagem op=%1 para produto \"%2\"")
                .arg(operacaoId_, produto_.descricao));
  redesenhar();
  // However the dialog is closed, done_ is called from here, and fechado_ limits it to once.
  connect(this, &QDialog::finished, this, [this] {
    if (fechado_) return;
    fechado_ = true;
    // The condition groups as (itemAdicionado_ || concluido_) ? peso_ : nullopt, so a weight that
    // was read but not handed over for adding is not reported.
    if (done_) done_(itemAdicionado_ || concluido_ ? peso_ : std::nullopt);
  });
}

// Stops a reading that may still be running when the dialog goes away before an item was added.
BalancaPesoDialog::~BalancaPesoDialog() {
  if (!itemAdicionado_) BalancaService::instance().cancelarOperacao();
}

// The promotional price needs an active promotion and a value of at least 1 centavo; a promotion
// stored with 0 falls back to the sale price, so the item is not given away.
qint64 BalancaPesoDialog::precoUnitarioCentavos(const ProdutoModel& produto) {
  if (produto.isPromocaoAtiva() && produto.precoPromocionalCentavos && *produto.precoPromocionalCentavos >= 1)
    return *produto.precoPromocionalCentavos;
  return produto.precoVendaCentavos;
}

// Rounds to the nearest centavo, with halves going away from zero: 1.234 kg at 1999 centavos per
// kg is 2466.766, so 2467.
qint64 BalancaPesoDialog::totalCentavos(double pesoKg, qint64 precoUnitario) {
  return static_cast<qint64>(std::llround(pesoKg * static_cast<double>(precoUnitario)));
}

// Ignores case and outer spaces: " kg " gives "Quilograma". A unit outside the table comes back
// trimmed and in capitals, so "dz" gives "DZ".
QString BalancaPesoDialog::nomeExtensoUnidade(const QString& unidade) {
  const QString u = unidade.trimmed().toUpper();
  static const QHash<QString, QString> nomes{
      {QStringLiteral("KG"), QStringLiteral("Quilograma")}, {QStringLiteral("G"), QStringLiteral("Grama")},
      {QStringLiteral("LT"), QStringLiteral("Litro")},      {QStringLiteral("L"), QStringLiteral("Litro")},
      {QStringLiteral("ML"), QStringLiteral("Mililitro")},  {QStringLiteral("UN"), QStringLiteral("Unidade")},
      {QStringLiteral("CX"), QStringLiteral("Caixa")},      {QStringLiteral("PCT"), QStringLiteral("Pacote")}};
  return nomes.value(u, u);
}

// With no weight yet, the text is that of zero.
QString BalancaPesoDialog::pesoTexto(std::optional<double> pesoKg) {
  return MaskUtils::formatarQuantidade(pesoKg.value_or(0.0), 3) + QStringLiteral(" kg");
}

// Decides whether the error screen offers the settings button: a signed-in user is required, with
// either the admin flag or one of the two roles, spelled exactly like this.
bool BalancaPesoDialog::mostraAbrirConfiguracoes() const {
  if (!opcoes_.usuarios || !opcoes_.usuarios->usuarioLogado()) return false;
  const auto& u = *opcoes_.usuarios->usuarioLogado();
  return u.isAdmin || u.cargo == QStringLiteral("ADMIN") || u.cargo == QStringLiteral("GERENTE");
}

// Starts a weighing, or starts it over after an error. itemAdicionado_ is not cleared here, so a
// restart cannot make adicionar() add the same item twice.
void BalancaPesoDialog::iniciarFluxoPesagem() {
  if (!isVisible() || fechado_) return;
  // From here on, timers and readings of the previous cycle no longer match ciclo_ and do nothing.
  const quint64 ciclo = ++ciclo_;
  etapa_ = BalancaFluxoEtapa::comunicando;
  tituloErro_.reset();
  mensagemErro_.reset();
  causaErro_.reset();
  concluido_ = false;
  cancelado_ = false;
  redesenhar();

  // Read afresh on each attempt, not kept from the first one, since the operator may come back
  // here from the settings.
  const auto terminal = TerminalService::instance().computadorAtual();
  if (!terminal || !terminal->balancaHabilitada) {
    // etapa_ is still comunicando, so the stepper marks the first step as the failed one.
    erro(QStringLiteral("Balança não habilitada neste terminal"),
         QStringLiteral("A balança de checkout está desativada nas configurações deste computador. Habilite o "
                        "equipamento para pesar no PDV."),
         QStringLiteral("Balança desabilitada nas configurações do terminal"));
    return;
  }
  // a device path keeps its case: "/dev/ttyS0" is not "/DEV/TTYS0"
  const QString porta = PortaSerialBalanca::normalizarNome(terminal->balancaPorta.value_or(QString()));
  if (porta.isEmpty()) {
    erro(QStringLiteral("Porta serial não configurada"),
         QStringLiteral("Nenhuma porta de comunicação (ex: COM1, COM3) foi configurada para a balança deste "
                        "terminal."),
         QStringLiteral("Porta serial em branco"));
    return;
  }
  QPointer<BalancaPesoDialog> self(this);
  // The terminal's settings and the port are captured by value, since they are used after this
  // method has returned. The pause leaves the first step on screen for a moment.
  QTimer::singleShot(350, this, [self, ciclo, terminal = *terminal, porta] {
    // The dialog may have been destroyed, closed or restarted during the pause. The same test is
    // repeated in the reading's callback, which also arrives later.
    if (!self || !self->vivo() || ciclo != self->ciclo_) return;
    self->etapa_ = BalancaFluxoEtapa::capturando;
    self->redesenhar();
    // The progress callback is left empty because the dialog sets its steps itself.
    BalancaService::instance().capturarPesoComEtapas(
        terminal, [](const BalancaPdvCapturaProgresso&) {},
        [self, ciclo, porta](const BalancaLeituraResultado& r) {
          if (!self || !self->vivo() || ciclo != self->ciclo_) return;
          self->aoLer(r, porta);
        });
  });
}

// Ends the capture. An invalid reading becomes an error screen, with etapa_ left at capturando so
// the second step is marked; a valid one is priced and passed on to adicionar().
void BalancaPesoDialog::aoLer(const BalancaLeituraResultado& r, const QString& porta) {
  if (!r.pesoValido()) {
    QString titulo = QStringLiteral("Não foi possível comunicar com a balança");
    QString msg = r.mensagem.isEmpty()
                      ? QStringLiteral("Verifique se a balança está ligada e conectada a este computador.")
                      : r.mensagem;
    // A known status replaces both texts with advice the operator can follow. Any other keeps the
    // general title and the message that came with the reading.
    switch (r.status) {
      case BalancaStatus::instavel:
        titulo = QStringLiteral("Peso instável na balança");
        msg = QStringLiteral(
            "A leitura do peso está oscilando. Aguarde a estabilização completa do prato e tente "
            "novamente.");
        break;
      case BalancaStatus::zero:
        titulo = QStringLiteral("Nenhum peso detectado");
        msg = QStringLiteral(
            "O peso capturado pela balança está zerado (0,000 kg). Coloque o produto sobre o prato "
            "antes de pesar.");
        break;
      case BalancaStatus::sobrecarga:
        titulo = QStringLiteral("Sobrecarga na balança");
        msg = QStringLiteral("O peso sobre a balança ultrapassou a capacidade máxima suportada pelo equipamento.");
        break;
      case BalancaStatus::semResposta:
        titulo = QStringLiteral("Tempo de resposta excedido");
        msg = QStringLiteral(
                  "A balança não respondeu aos comandos na porta %1. Verifique o cabo e certifique-se de "
                  "que ela está ligada.")
                  .arg(porta);
        break;
      case BalancaStatus::portaNaoEncontrada:
        titulo = QStringLiteral("Porta de comunicação indisponível");
        msg =
            QStringLiteral("A porta serial (%1) não foi localizada ou já está em uso por outro aplicativo.").arg(porta);
        break;
      default:
        break;
    }
    erro(titulo, msg, r.mensagem);
    return;
  }
  // Dereferenced without a check of its own: the pesoValido() test above must stay ahead of it.
  peso_ = *r.pesoKg;
  etapa_ = BalancaFluxoEtapa::processando;
  // Price and total are worked out once and kept, so the product card and the final summary show
  // the same figures. The caller's function receives only the weight.
  preco_ = precoUnitarioCentavos(produto_);
  total_ = totalCentavos(*peso_, preco_);
  redesenhar();
  QPointer<BalancaPesoDialog> self(this);
  const quint64 ciclo = ciclo_;
  // Gives the operator time to see the processing step. The current ciclo_ is captured, so a
  // restart in the meantime cancels this one.
  QTimer::singleShot(450, this, [self, ciclo] {
    if (!self || !self->vivo() || ciclo != self->ciclo_) return;
    // Set without a redraw, since adicionar() draws the new step itself.
    self->etapa_ = BalancaFluxoEtapa::finalizando;
    self->adicionar();
  });
}

// Asks the caller to add the item and waits for its answer, which may come later. itemAdicionado_
// marks the request as made and goes back to false on either kind of failure.
void BalancaPesoDialog::adicionar() {
  QPointer<BalancaPesoDialog> self(this);
  const quint64 ciclo = ciclo_;
  // The success path: the product card stays for 850 ms, then concluido_ switches the body to the
  // final summary.
  auto depois = [self, ciclo] {
    if (!self) return;
    self->redesenhar();
    QTimer::singleShot(850, self, [self, ciclo] {
      if (!self || !self->vivo() || ciclo != self->ciclo_) return;
      self->concluido_ = true;
      self->redesenhar();
    });
  };
  // The item was already handed over, so only the closing steps run.
  if (itemAdicionado_) {
    depois();
    return;
  }
  // Set before the call, because the answer may arrive before adicionarItem_ returns and a failure
  // must be able to clear it.
  itemAdicionado_ = true;
  redesenhar();
  adicionarItem_(*peso_, [self, depois](bool ok, const QString& falha) {
    if (!self) return;
    // A failure text takes precedence over ok: it is shown to the operator, while ok == false
    // without a text gets a general message.
    if (!falha.isEmpty()) {
      // Cleared even when the dialog is already closed, because the destructor reads it; the error
      // itself is drawn only while the dialog is open.
      self->itemAdicionado_ = false;
      if (!self->fechado_)
        self->erro(QStringLiteral("Erro ao processar item"),
                   QStringLiteral("Falha ao incluir o item no carrinho: ") + falha, QString());
      return;
    }
    if (!ok) {
      self->itemAdicionado_ = false;
      if (!self->fechado_)
        self->erro(QStringLiteral("Não foi possível adicionar à venda"),
                   QStringLiteral("Ocorreu uma falha ao incluir o produto no carrinho do PDV."), QString());
      return;
    }
    depois();
  });
}

// Leaves etapa_ alone, since stepper() uses it to mark where the flow stopped. A set tituloErro_
// is what puts the screen in error mode, until the next iniciarFluxoPesagem() clears it.
void BalancaPesoDialog::erro(const QString& titulo, const QString& mensagem, const QString& causa) {
  tituloErro_ = titulo;
  mensagemErro_ = mensagem;
  causaErro_ = causa.isEmpty() ? std::nullopt : std::optional<QString>(causa);
  redesenhar();
}

// One action for Esc and the closing buttons, with a meaning that depends on progress: once the
// item was handed over it accepts, and before that it stops the scale and rejects.
void BalancaPesoDialog::cancelarEOuFechar() {
  if (fechado_) return;
  if (concluido_ || itemAdicionado_) {
    accept();
    return;
  }
  cancelado_ = true;
  BalancaService::instance().cancelarOperacao();
  reject();
}

void BalancaPesoDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancelarEOuFechar();
    return;
  }
  // Enter closes the summary or retries after an error. In the other states it is swallowed, since
  // QDialog would otherwise press its default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (concluido_) {
      cancelarEOuFechar();
    } else if (tituloErro_) {
      iniciarFluxoPesagem();
    }
    return;
  }
  AppOverlayDialog::keyPressEvent(event);
}

// Swaps the whole body for one built from the current state. The old one is hidden and deleted
// later, because the click that led here may come from a button inside it.
void BalancaPesoDialog::redesenhar() {
  if (corpo_) {
    raiz_->removeWidget(corpo_);
    corpo_->hide();
    corpo_->deleteLater();
  }
  corpo_ = concluido_ ? resumoFinal() : corpoFluxo();
  raiz_->addWidget(corpo_);
  corpo_->show();
  // Takes the focus back from the removed body; otherwise the keys might not reach
  // keyPressEvent().
  setFocus(Qt::OtherFocusReason);
}

QWidget* BalancaPesoDialog::corpoFluxo() {
  using namespace CaixaUi;
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("scale"), kPesoPrimaria));
  cab->addWidget(texto(QStringLiteral("Pesando produto..."), 18, true), 1);
  v->addLayout(cab);
  v->addWidget(stepper());
  v->addWidget(tituloErro_ ? conteudoErro() : conteudoEtapa());
  // The error content brings its own cancel button, so this one is left out there.
  if (!tituloErro_) {
    auto* cancelar = AppButton::ghost(QString(), QStringLiteral("Cancelar (Esc)"), [this] { cancelarEOuFechar(); });
    v->addWidget(cancelar, 0, Qt::AlignCenter);
  }
  return w;
}

// Draws four numbered steps by comparing n with etapa_ as an integer, which ties the labels to the
// order of the enum values. With atual at 3, steps 1 and 2 are ticked, 3 is active and 4 is grey.
QWidget* BalancaPesoDialog::stepper() {
  using namespace CaixaUi;
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  const QStringList rotulos{QStringLiteral("Comunicando com a balança"), QStringLiteral("Capturando peso"),
                            QStringLiteral("Processando dados"), QStringLiteral("Adicionando à venda")};
  const int atual = static_cast<int>(etapa_);
  const bool comErro = tituloErro_.has_value();
  // The last step has no later one to mark it as done, so it is ticked when the item has been
  // handed over.
  const bool tudoFeito = etapa_ == BalancaFluxoEtapa::finalizando && itemAdicionado_;
  for (int n = 1; n <= 4; ++n) {
    // During an error no step is ticked: the failed one turns red and the rest stay grey.
    const bool feito = concluido_ || (!comErro && (n < atual || tudoFeito));
    const bool falhou = comErro && n == atual;
    const bool ativo = !feito && !comErro && n == atual;
    auto* col = new QVBoxLayout;
    auto* disco = new QLabel;
    disco->setFixedSize(30, 30);
    disco->setAlignment(Qt::AlignCenter);
    QString fundo = QStringLiteral("#F1F5F9"), cor = QStringLiteral("#94A3B8"), borda = QStringLiteral("#CBD5E1");
    QString t = QString::number(n);
    if (feito || ativo) {
      fundo = kPesoPrimaria.name();
      cor = QStringLiteral("white");
      borda = fundo;
    }
    if (feito) t = QStringLiteral("✓");
    if (falhou) {
      fundo = QStringLiteral("#DC2626");
      cor = QStringLiteral("white");
      borda = fundo;
      t = QStringLiteral("✕");
    }
    disco->setText(t);
    disco->setStyleSheet(
        QStringLiteral("background:%1;color:%2;border:1px solid %3;border-radius:15px;font-weight:700;")
            .arg(fundo, cor, borda));
    col->addWidget(disco, 0, Qt::AlignHCenter);
    auto* rot = centrado(texto(rotulos[n - 1], 11, feito || ativo, (feito || ativo) ? kCxTexto : kCxCinza));
    rot->setMaximumWidth(110);
    col->addWidget(rot);
    h->addLayout(col, 1);
    if (n < 4) {
      // The line after step n is coloured under the same condition that ticks step n.
      const bool ligado = concluido_ || (!comErro && (n < atual || tudoFeito));
      auto* linha = new QFrame;
      linha->setFixedSize(28, 2);
      linha->setStyleSheet(
          QStringLiteral("background:%1;border:none;").arg(ligado ? kPesoPrimaria.name() : kPesoCinzaClaro.name()));
      h->addWidget(linha, 0, Qt::AlignTop);
    }
  }
  return w;
}

// Content for the current step outside error mode; corpoFluxo() picks conteudoErro() in its place
// when tituloErro_ is set.
QWidget* BalancaPesoDialog::conteudoEtapa() {
  using namespace CaixaUi;
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setAlignment(Qt::AlignHCenter);
  auto miniatura = [this] {
    ProductImageWidget::Options o;
    o.imageRef = produto_.fotoPath.value_or(QString());
    o.width = 220;
    o.height = 120;
    return new ProductImageWidget(o);
  };
  switch (etapa_) {
    case BalancaFluxoEtapa::comunicando:
      v->addWidget(new AppSpinner(32), 0, Qt::AlignHCenter);
      v->addWidget(centrado(texto(QStringLiteral("Comunicando com a balança..."), 15, true)));
      v->addWidget(
          centrado(texto(QStringLiteral("Aguarde, estamos conectando com o equipamento."), 12, false, kCxCinza)));
      break;
    case BalancaFluxoEtapa::capturando:
    // Both steps share one layout with different texts, so the picture and the bars stay in place
    // as the flow moves on.
    case BalancaFluxoEtapa::processando: {
      const bool cap = etapa_ == BalancaFluxoEtapa::capturando;
      v->addWidget(miniatura(), 0, Qt::AlignHCenter);
      v->addWidget(centrado(
          texto(cap ? QStringLiteral("Capturando o peso...") : QStringLiteral("Processando os dados..."), 15, true)));
      v->addWidget(centrado(texto(
          cap ? QStringLiteral("Aguarde a estabilização da leitura.") : QStringLiteral("Calculando o valor do item."),
          12, false, kCxCinza)));
      v->addWidget(new WaveLoadingIndicator(kPesoPrimaria), 0, Qt::AlignHCenter);
      break;
    }
    case BalancaFluxoEtapa::finalizando:
      v->addWidget(icone(QStringLiteral("check_circle"), 40, kCxVerde), 0, Qt::AlignHCenter);
      v->addWidget(centrado(texto(QStringLiteral("Produto adicionado à venda!"), 15, true)));
      v->addWidget(cartaoProduto());
      break;
  }
  return w;
}

QWidget* BalancaPesoDialog::cartaoProduto() {
  using namespace CaixaUi;
  auto* f = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* h = new QHBoxLayout(f);
  ProductImageWidget::Options o;
  o.imageRef = produto_.fotoPath.value_or(QString());
  o.width = 70;
  o.height = 70;
  h->addWidget(new ProductImageWidget(o));
  auto* meio = new QVBoxLayout;
  auto* desc = texto(produto_.descricao, 14, true);
  desc->setWordWrap(true);
  meio->addWidget(desc);
  // The internal code comes first, then the barcode; a dash stands for a product with neither.
  const QString codigo = !produto_.codigoInterno.isEmpty()                      ? produto_.codigoInterno
                         : !produto_.codigoBarras.value_or(QString()).isEmpty() ? *produto_.codigoBarras
                                                                                : QStringLiteral("-");
  meio->addWidget(texto(QStringLiteral("Código: ") + codigo, 12, false, kCxCinza));
  meio->addWidget(texto(QStringLiteral("Unidade: %1 (%2)").arg(produto_.unidade, nomeExtensoUnidade(produto_.unidade)),
                        12, false, kCxCinza));
  h->addLayout(meio, 1);
  auto* dir = new QVBoxLayout;
  dir->addWidget(texto(QStringLiteral("Peso capturado:"), 11, false, kCxCinza));
  // peso_ and total_ were filled in by aoLer(), which runs before the step that shows this card.
  dir->addWidget(texto(pesoTexto(peso_), 14, true));
  dir->addWidget(texto(QStringLiteral("Total do item:"), 11, false, kCxCinza));
  auto* total = texto(CurrencyFormatter::formatCentavos(total_), 15, true, kCxVerde);
  total->setObjectName(QStringLiteral("totalItem"));
  dir->addWidget(total);
  h->addLayout(dir);
  return f;
}

// Each text has a fallback, and the cause appears only when erro() received one. The settings
// button depends on the user, so the layout ends in two different ways.
QWidget* BalancaPesoDialog::conteudoErro() {
  using namespace CaixaUi;
  auto* f = caixaBorda(QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(16, 14, 16, 14);
  v->addWidget(icone(QStringLiteral("error"), 32, kCxVermelho), 0, Qt::AlignHCenter);
  v->addWidget(centrado(
      texto(tituloErro_.value_or(QStringLiteral("Não foi possível comunicar com a balança")), 15, true, kCxVermelho)));
  v->addWidget(centrado(
      texto(mensagemErro_.value_or(QStringLiteral("Verifique se a balança está ligada e conectada a este computador.")),
            12)));
  if (causaErro_ && !causaErro_->isEmpty())
    v->addWidget(centrado(texto(QStringLiteral("Causa: ") + *causaErro_, 11, false, kCxCinza)));
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar (Esc)"), [this] { cancelarEOuFechar(); }));
  auto* tentar = AppButton::primary(QStringLiteral("Tentar novamente"), [this] { iniciarFluxoPesagem(); });
  tentar->setIconName(QStringLiteral("refresh"));
  botoes->addWidget(tentar);
  if (mostraAbrirConfiguracoes()) {
    auto* conf = AppButton::secondary(QStringLiteral("Abrir Configurações"), [this] {
      // The settings may be closed long after this click, so the callback holds a guarded pointer
      // and restarts the weighing only if the dialog is still there and visible.
      QPointer<BalancaPesoDialog> self(this);
      // Without a settings function the operator is told where the scale is set up, and the error
      // screen stays.
      if (!opcoes_.abrirConfiguracoes) {
        AppToast::info(this, QStringLiteral("A balança é configurada no cadastro de terminais."));
        return;
      }
      opcoes_.abrirConfiguracoes(this, [self] {
        if (self && self->isVisible()) self->iniciarFluxoPesagem();
      });
    });
    conf->setIconName(QStringLiteral("settings"));
    conf->setObjectName(QStringLiteral("abrirConfiguracoes"));
    conf->setFullWidth(true);
    // a row of its own: three buttons side by side cut their labels in the card's width
    v->addLayout(botoes);
    v->addWidget(conf);
    return f;
  }
  v->addLayout(botoes);
  return f;
}

// Last screen, reached through concluido_. It stays until the operator closes it, by button, Esc
// or Enter.
QWidget* BalancaPesoDialog::resumoFinal() {
  using namespace CaixaUi;
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(icone(QStringLiteral("check_circle"), 56, kCxVerde), 0, Qt::AlignHCenter);
  v->addWidget(centrado(texto(QStringLiteral("Produto adicionado!"), 18, true)));
  v->addWidget(centrado(texto(produto_.descricao, 13, false, kCxCinza)));
  auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* bv = new QVBoxLayout(box);
  bv->addWidget(linhaValor(QStringLiteral("Peso"), pesoTexto(peso_)));
  // The price kept by aoLer(), not looked up again, so that weight, price and total agree.
  bv->addWidget(linhaValor(QStringLiteral("Preço por kg"), CurrencyFormatter::formatCentavos(preco_)));
  bv->addWidget(divisor());
  bv->addWidget(linhaValor(QStringLiteral("Total do item"), CurrencyFormatter::formatCentavos(total_), true, kCxVerde));
  v->addWidget(box);
  // concluido_ is true here, so this accepts the dialog and the finished handler reports the
  // weight.
  auto* fechar = AppButton::primary(QStringLiteral("Fechar (Esc)"), [this] { cancelarEOuFechar(); });
  fechar->setFullWidth(true);
  v->addWidget(fechar);
  return w;
}
