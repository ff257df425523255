/*
 * Runs the sales counter: it builds the widgets, takes scans, typed text and function keys, and
 * repaints when the sale, cash session, settings or user signal a change. A submitted code goes
 * through submeterCodigo, a queue and processarCodigoIndividual, which resolves it and passes the
 * product to processarAdicionarProduto; suggestions and the search dialog join that road further
 * on. The cart and totals live in the PDV provider, while the screen holds input state such as the
 * waiting code and the search counter. Discount, payment, weighing and similar work is delegated
 * to the callbacks in acoes_, which may be empty.
 */
#include "screens/pdv/pdv_screen.h"

#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"

#include "screens/pdv/widgets/tela_descanso_overlay.h"

#include <QApplication>
#include <QDateTime>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/constants/app_colors.h"
#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/iniciais.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/filial_provider.h"
#include "providers/pdv_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "screens/pdv/dialogs/pagamentos_a_estornar_dialog.h"
#include "screens/pdv/pdv_cart_table.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "services/sound/pdv_sound_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/leitor_codigo_guarda.h"
#include "widgets/page/app_elided_label.h"

namespace {

// Runs `ajustar` whenever the watched widget is resized.
class AjusteDoRodape : public QObject {
 public:
  // The watched widget becomes the parent, so Qt deletes this filter along with it and nobody has
  // to keep the pointer.
  AjusteDoRodape(QWidget* alvo, std::function<void()> ajustar) : QObject(alvo), ajustar_(std::move(ajustar)) {
    alvo->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // An empty std::function throws when called, hence the test beside the event type.
    if (e->type() == QEvent::Resize && ajustar_) ajustar_();
    // False passes the event on, so the widget still handles its own resize.
    return false;
  }

 private:
  std::function<void()> ajustar_;
};

// Window in milliseconds in which the same code submitted again counts as one delivery. A repeat
// after 50 ms is dropped by submeterCodigo; one after 80 ms or more is a second unit.
constexpr int kJanelaMesmoCodigoMs = 80;

QLabel* rotuloPdv(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(estilo);
  return l;
}

// The selector carries the object name because QLabel is a QFrame too: with a bare QFrame selector
// each label inside the card would get the border and the white background as well.
QFrame* cartaoPdv(QWidget* parent, const QString& nome) {
  auto* f = new QFrame(parent);
  f->setObjectName(nome);
  f->setAttribute(Qt::WA_StyledBackground);
  f->setStyleSheet(
      QStringLiteral("QFrame#%1 { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:12px; }").arg(nome));
  return f;
}

// Five dark-blue bars of a barcode, in front of the code field.
class IconeCodigoBarras : public QWidget {
 public:
  explicit IconeCodigoBarras(QWidget* parent) : QWidget(parent) { setFixedSize(26, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1E, 0x3A, 0x8A));
    // The five bars add up to 15 px and the four gaps between them to 10, so starting at 1 the
    // last bar ends at 26, the fixed width of the widget. Changing a width or the gap means
    // changing setFixedSize too.
    double x = 1;
    for (const double w : {3.5, 2.0, 4.0, 2.0, 3.5}) {
      p.drawRoundedRect(QRectF(x, 1, w, 22), 0.8, 0.8);
      x += w + 2.5;
    }
  }
};

// A magnifying glass with "F2" inside its ring.
class IconePesquisaF2 : public QWidget {
 public:
  explicit IconePesquisaF2(QWidget* parent) : QWidget(parent) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Pesquisar Produto (F2)"));
  }
  // Set by the owner after construction; while it is empty a click does nothing.
  std::function<void()> aoClicar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(0x1E, 0x40, 0xAF);
    p.setPen(QPen(azul, 1.3));
    p.drawEllipse(QPointF(11, 11), 8.5, 8.5);
    p.setPen(QPen(azul, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 17), QPointF(23.5, 23.5));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(7);
    p.setFont(f);
    p.setPen(azul);
    // The 18 px square starts at 2, so its centre is (11, 11), the centre of the ring drawn above.
    p.drawText(QRectF(2, 2, 18, 18), Qt::AlignCenter, QStringLiteral("F2"));
  }
  void mousePressEvent(QMouseEvent*) override {
    // Reacts to the press, not the release, and to any mouse button, since the event is not looked
    // at.
    if (aoClicar) aoClicar();
  }
};

// The bold value with its caption of a stat card.
QFrame* cartaoEstatistica(QWidget* parent, const QString& legenda, QLabel** valor, const QString& nome,
                          const QString& segundaLinha = {}) {
  // The value label is handed back empty through valor and redesenhar fills it later. Its object
  // name is the card's name plus "Valor", for example pdvStatItensValor.
  auto* f = cartaoPdv(parent, nome);
  auto* l = new QVBoxLayout(f);
  l->setContentsMargins(14, 10, 14, 10);
  l->setSpacing(2);
  *valor = rotuloPdv(QString(), QStringLiteral("font-size:17px; font-weight:700; color:#0F172A; border:none;"), f);
  (*valor)->setObjectName(nome + QStringLiteral("Valor"));
  l->addWidget(*valor);
  l->addWidget(rotuloPdv(legenda, QStringLiteral("font-size:11px; color:#64748B; border:none;"), f));
  if (!segundaLinha.isEmpty())
    l->addWidget(rotuloPdv(segundaLinha, QStringLiteral("font-size:10px; color:#94A3B8; border:none;"), f));
  return f;
}

}  // namespace

// Splits the cart into counted units and measured amounts, then joins the parts with " + ". Three
// counted units with 0.5 kg and 0.993 kg of weighed goods give a unit part of 3 and a kg part of
// 1.493.
QString pdvTextoQuantidadeTotal(const QList<PDVItemCart>& linhas) {
  // units are counted; what is weighed or measured adds up in its own unit ("1,493 kg")
  double unidades = 0;
  // A list of pairs, not a map, keeps the units in the order in which the cart first mentions
  // them.
  QList<std::pair<QString, double>> medidas;
  for (const PDVItemCart& l : linhas) {
    if (!ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(l.produto)) {
      unidades += l.quantidade;
      continue;
    }
    QString unidade = l.produto.unidade.trimmed().toLower();
    // A product that accepts fractions but has no unit, or has "un", is added up in kg, so that it
    // joins the other weighed lines.
    if (unidade.isEmpty() || unidade == QLatin1String("un")) unidade = QStringLiteral("kg");
    auto it = std::find_if(medidas.begin(), medidas.end(), [&](const auto& m) { return m.first == unidade; });
    if (it == medidas.end())
      medidas.append({unidade, l.quantidade});
    else
      it->second += l.quantidade;
  }
  QStringList partes;
  // A cart with weighed goods alone shows no unit part, but an empty cart still shows zero units,
  // so the text is not blank.
  if (unidades > 0 || medidas.isEmpty())
    partes << CurrencyFormatter::formatQuantity(unidades) + QLatin1Char(' ') +
                  Plural::daQuantidade(unidades, QStringLiteral("unidade"), QStringLiteral("unidades"));
  for (const auto& [unidade, quantidade] : medidas)
    partes << CurrencyFormatter::formatQuantity(quantidade) + QLatin1Char(' ') + unidade;
  return partes.join(QStringLiteral(" + "));
}

// A name that yields no initials shows AD, which keeps the round badge from being empty.
QString pdvIniciaisUsuario(const QString& nome) {
  const QString iniciais = Iniciais::de(nome);
  return iniciais.isEmpty() ? QStringLiteral("AD") : iniciais;
}

// Missing hooks get their defaults first, then the widgets are built, and the provider signals are
// connected last. Only deps_.pdv is required; the other providers may be null and are tested where
// they are used.
PDVScreen::PDVScreen(std::function<void()> aoSair, Dependencias deps, QWidget* parent)
    : QWidget(parent), aoSair_(std::move(aoSair)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("pdvScreen"));
  // The assertion counts in debug builds only, and the pointer is used without a test from here
  // on, so the caller must supply it.
  Q_ASSERT(deps_.pdv);
  if (!deps_.resolverCodigo) {
    // read on a connection of its own: a scan never waits for the draft the previous scan
    // left the holder's worker writing
    deps_.resolverCodigo = [this, leitura = std::make_shared<LeituraParalela>()](const QString& termo) {
      // Company and store are read at each call and not captured once, so a change of store
      // applies from the next code.
      std::optional<QString> empresa;
      std::optional<QString> filial;
      if (deps_.filiais) {
        empresa = deps_.filiais->empresaId();
        filial = deps_.filiais->filialAtualId();
      }
      return PdvLeituraCodigo(leitura->para(DatabaseHelper::instance().database()), SyncOutboxPort::padrao(),
                              EtiquetaBalancaService::instance())
          .resolver(termo, empresa, filial);
    };
  }
  if (!deps_.buscarSugestoes) {
    // its own connection, for the screen's life: a sale being written never holds the
    // suggestions up, nor they it
    deps_.buscarSugestoes = [leitura = std::make_shared<LeituraParalela>()](const QString& termo) {
      // Called from a worker by executarBuscaSugestoes, so the lambda holds only its reader and
      // does not touch the screen. The shared pointer keeps it copyable, as std::function
      // requires, with one LeituraParalela for all copies.
      return PdvLeituraCodigo(leitura->para(DatabaseHelper::instance().database()), SyncOutboxPort::padrao(),
                              EtiquetaBalancaService::instance())
          .pesquisar(termo, 25);
    };
  }
  // Both sound hooks are filled here, so the code that plays a sound can call them without asking
  // whether they are set.
  if (!deps_.tocarEvento) deps_.tocarEvento = [](const QString& e) { PdvSoundService::instance().tocarEvento(e); };
  if (!deps_.tocarErroLeitura)
    deps_.tocarErroLeitura = [](const QString& t) { PdvSoundService::instance().tocarErroLeitura(t); };
  // A QElapsedTimer has to be started before elapsed() means anything, and submeterCodigo compares
  // it with the repeat window.
  ultimoCodigoEm_.start();
  // money taken for a sale that no longer takes it: the operator must give it back
  connect(&PagamentoAcompanhamentoService::instance(), &PagamentoAcompanhamentoService::pagamentoSemVenda, this,
          [this](const PagamentoTransacaoModel& t) {
            // A hidden counter stays silent here. Approvals without a sale are also counted from
            // the repository by verificarPendenciasEstornoFinanceiro at start-up.
            if (!isVisible()) return;
            BlurredPopupOptions o;
            o.confirmText = QStringLiteral("ENTENDIDO");
            o.autoClose = false;
            showBlurredPopup(
                this,
                QStringLiteral("Um pagamento de %1 (%2) foi aprovado para uma venda já concluída ou "
                               "abandonada e não está registrado em nenhuma venda. Ele está na lista "
                               "de pagamentos a estornar: devolva o valor ao cliente.")
                    .arg(CurrencyFormatter::formatCentavos(t.amountCents),
                         t.isPix() ? QStringLiteral("PIX")
                                   : PagamentoHubService::rotuloProvedor(PaymentProviderTypeTexto::nome(t.provider))),
                QStringLiteral("Alerta Financeiro: Pagamento sem Venda"), PopupType::warning, o);
          });
  // Must come before the overlay and the signal connections: redesenhar uses the widgets made here
  // without testing them for null.
  construir();
  instalarAtalhos();
  {
    TelaDescansoOverlay::Deps t;
    ConfiguracaoProvider* cfg = deps_.configuracao;
    // Used for the first load and again on each settings signal, so both read the same way. The
    // lookup gives nullopt for a missing key and for a missing provider, while a value stored
    // empty is passed on as empty.
    const auto lerConfig = [cfg] {
      return TelaDescansoService::carregarConfiguracoes([cfg](const QString& chave) -> std::optional<QString> {
        // a sentinel tells a stored empty value from a missing key
        static const QString kAusente = QStringLiteral("\x01ausente");
        if (!cfg) return std::nullopt;
        const QString v = cfg->obter(chave, kAusente);
        return v == kAusente ? std::nullopt : std::optional<QString>(v);
      });
    };
    t.config = lerConfig();
    if (cfg) {
      // The first usable name wins, in the order written. The plain word "Empresa" is passed over
      // just like a blank one.
      for (const QString& n : {cfg->nomeFantasia(), cfg->razaoSocial(), cfg->nomeEstabelecimento()})
        if (!n.trimmed().isEmpty() && (n.trimmed() != QStringLiteral("Empresa"))) {
          t.nomeEmpresa = n.trimmed();
          break;
        }
      t.logoPath = cfg->logoPath();
    }
    t.campanhas = deps_.campanhasDescanso;
    if (!t.campanhas) {
      // the company's own campaigns due on this store and terminal
      FilialProvider* filiais = deps_.filiais;
      t.campanhas = [cfg, filiais]() -> QList<CampanhaPropagandaModel> {
        auto db = DatabaseHelper::instance().database();
        QString empresa = filiais && filiais->empresaId() ? *filiais->empresaId() : QString();
        // The company id is looked for in four places: the store provider, the two settings keys
        // in this order, and the fixed name below. The blank test inside the loop keeps the second
        // key from replacing a value the first one gave.
        for (const char* chave : {"empresa_id", "saas_tenant_id"})
          if (empresa.trimmed().isEmpty() && cfg) empresa = cfg->obter(QString::fromLatin1(chave));
        if (empresa.trimmed().isEmpty()) empresa = QStringLiteral("empresa-principal");
        const std::optional<QString> filial = filiais ? filiais->filialAtualId() : std::nullopt;
        return TelaDescansoService::instance().obterCampanhasParaExibicao(*db, empresa, filial,
                                                                          DispositivoLocal::obterOuCriar(db));
      };
    }
    t.relogio = deps_.relogio;
    // only a counter on screen takes the keyboard back: a hidden field that takes the focus
    // would receive what is typed into a back-office form
    t.onRestaurarFoco = [this] {
      // Only the pointer is tested here; requestBarcodeFocus itself does nothing while the screen
      // is hidden.
      if (campoCodigo_) requestBarcodeFocus();
    };
    // A child of the screen outside any layout, so resizeEvent has to keep it as large as the
    // screen.
    telaDescanso_ = new TelaDescansoOverlay(this, t);
    // what the back office saves reaches an open counter
    if (cfg)
      connect(cfg, &AppStateHolder::changed, telaDescanso_,
              [overlay = telaDescanso_, lerConfig] { overlay->definirConfiguracao(lerConfig()); });
  }
  connect(deps_.pdv, &AppStateHolder::changed, this, &PDVScreen::redesenhar);
  if (deps_.caixa) {
    // Connected before redesenhar on purpose: Qt runs the slots of a signal in the order of
    // connection, so the sale already carries the new session id when the screen is drawn.
    connect(deps_.caixa, &AppStateHolder::changed, this, &PDVScreen::seguirSessaoDeCaixa);
    connect(deps_.caixa, &AppStateHolder::changed, this, &PDVScreen::redesenhar);
  }
  if (deps_.configuracao) connect(deps_.configuracao, &AppStateHolder::changed, this, &PDVScreen::redesenhar);
  if (deps_.usuarios) connect(deps_.usuarios, &AppStateHolder::changed, this, &PDVScreen::redesenhar);
  // First drawing, without waiting for a signal; many labels were created empty and get their text
  // here.
  redesenhar();
}

PDVScreen::~PDVScreen() = default;

// Only the status chips need a new drawing. Buttons and keys look up their callback in acoes_ when
// they are used, so a replaced one takes effect at once.
void PDVScreen::setAcoes(Acoes acoes) {
  acoes_ = std::move(acoes);
  redesenharChips();
}

// Without a settings provider the quantity may be changed.
bool PDVScreen::permiteAlterarQuantidade() const {
  return !deps_.configuracao || deps_.configuracao->pdvPermitirAlterarQuantidade();
}

// Whatever the sound hook throws is swallowed, because a failing sound must not stop a sale.
void PDVScreen::tocar(const QString& evento) const {
  try {
    deps_.tocarEvento(evento);
  } catch (...) {
  }
}

// Tells whether the sale may go on and, if not, asks for the cash opening. A code passed in is
// kept and goes in when the session opens; without a code nothing waits. With no cash provider the
// answer is yes at once.
bool PDVScreen::caixaProntoParaVender(const QString& codigo) {
  if (!deps_.caixa || deps_.caixa->isCaixaAberto()) return true;
  // opened meanwhile elsewhere (the back office, before the first load ended)
  deps_.caixa->carregarCaixaAberto();
  if (deps_.caixa->isCaixaAberto()) return true;
  if (!codigo.isEmpty()) {
    // The code is kept twice, in the field and in the member. Later steps compare the two, so a
    // field edited in the meantime is not submitted or cleared behind the operator's back.
    campoCodigo_->setText(codigo);
    codigoAguardandoCaixa_ = codigo;
  }
  if (!acoes_.abrirCaixa) {
    // No callback can open the session, so the waiting code is dropped before the empty action
    // below makes executar show its warning.
    descartarCodigoAguardandoCaixa();
    executar({}, QStringLiteral("A abertura do caixa"));
    return false;
  }
  // The callback may come back after the screen is gone, so it holds a guarded pointer and not
  // this.
  QPointer<PDVScreen> self(this);
  acoes_.abrirCaixa([self] {
    // an opening given up takes its scan with it: nothing waits for it any more
    if (self && !self->deps_.caixa->isCaixaAberto()) self->descartarCodigoAguardandoCaixa();
  });
  return false;
}

void PDVScreen::descartarCodigoAguardandoCaixa() {
  const QString codigo = std::exchange(codigoAguardandoCaixa_, QString());
  // Clears the field only while it still shows the waiting code; anything typed since is left
  // alone.
  if (!codigo.isEmpty() && campoCodigo_->text().trimmed() == codigo) campoCodigo_->clear();
}

void PDVScreen::seguirSessaoDeCaixa() {
  // Ties the sale to the cash session. A session that is open or being counted gives its id to the
  // sale, any other state removes it. Only an open one releases the waiting code further down.
  const auto& c = deps_.caixa->caixaAtual();
  deps_.pdv->definirCaixaId(
      c && (c->isAberto() || c->isEmConferencia()) && !c->id.isEmpty() ? std::optional<QString>(c->id) : std::nullopt);
  if (codigoAguardandoCaixa_.isEmpty() || !deps_.caixa->isCaixaAberto()) return;
  // The scan that asked for the cash goes in now: left in its field, the next scan would be
  // typed after it and both codes would be lost as one unknown code.
  const QString codigo = std::exchange(codigoAguardandoCaixa_, QString());
  QPointer<PDVScreen> self(this);
  QTimer::singleShot(0, this, [self, codigo] {  // after the opening dialog has closed
    // The code goes in only if the field still shows exactly that code; an edit made since the
    // opening wins.
    if (!self || self->campoCodigo_->text().trimmed() != codigo) return;
    // The first submission may have recorded this code as the last one. Without the clear, a
    // session opened within the repeat window would make submeterCodigo drop it as a double
    // delivery.
    self->ultimoCodigo_.clear();
    self->submeterCodigo(codigo);
  });
}

// Runs the callback, or warns when it is empty. The name opens the warning sentence, so it is
// passed with its article, as in "O desconto não está disponível neste terminal." The focus goes
// back to the code field only in the second case; a callback that runs is left to deal with the
// focus itself.
void PDVScreen::executar(const std::function<void()>& acao, const QString& nome) {
  if (acao) {
    acao();
    return;
  }
  AppToast::warning(this, QStringLiteral("%1 não está disponível neste terminal.").arg(nome));
  requestBarcodeFocus();
}

// ---------------------------------------------------------------- layout

void PDVScreen::construir() {
  // A QWidget subclass does not paint the background of its style sheet unless this attribute is
  // set.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#pdvScreen { background:#F1F5F9; }"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  raiz->addWidget(construirCabecalho());

  auto* corpoW = new QWidget(this);
  corpo_ = new QHBoxLayout(corpoW);
  corpo_->setContentsMargins(16, 14, 16, 10);
  corpo_->setSpacing(16);
  colunaEsquerda_ = construirColunaEsquerda();
  colunaDireita_ = construirColunaDireita();
  // The numbers are stretch factors: of 1,000 px to share, about 680 go left and 320 right.
  // resizeEvent changes them in a narrow window.
  corpo_->addWidget(colunaEsquerda_, 68);
  corpo_->addWidget(colunaDireita_, 32);
  raiz->addWidget(corpoW, 1);
  raiz->addWidget(construirRodape());

  // A child of the left column but not part of its layout, so the list floats over the cart and
  // posicionarSugestoes has to place it.
  sugestoes_ = new PdvSugestoesLista(colunaEsquerda_);
  connect(sugestoes_, &PdvSugestoesLista::hitEscolhido, this, [this](int i) {
    // The index is checked against the present hits because fecharSugestoes empties the list.
    if (i >= 0 && i < sugestoes_->hits().size()) adicionarItemDaBusca(sugestoes_->hits().at(i));
  });

  relogioTimer_ = new QTimer(this);
  relogioTimer_->setInterval(1000);
  connect(relogioTimer_, &QTimer::timeout, this, [this] {
    if (isVisible()) relogio_->setText(DateFormatter::formatTime(QDateTime::currentDateTime(), true));
  });
  relogioTimer_->start();
  // Shown at once, as the first tick comes only after a second.
  relogio_->setText(DateFormatter::formatTime(QDateTime::currentDateTime(), true));

  // Each change of the text restarts this single-shot timer, so a search starts only when typing
  // pauses for 80 ms. It has no handler yet: aoMudarTextoCodigo connects one that holds the
  // current term.
  sugestaoTimer_ = new QTimer(this);
  sugestaoTimer_->setSingleShot(true);
  sugestaoTimer_->setInterval(80);
}

QWidget* PDVScreen::construirCabecalho() {
  auto* cab = new QFrame(this);
  cab->setObjectName(QStringLiteral("pdvCabecalho"));
  cab->setAttribute(Qt::WA_StyledBackground);
  cab->setStyleSheet(QStringLiteral("QFrame#pdvCabecalho { background:#FFFFFF; border-bottom:1px solid #E2E8F0; }"));
  auto* l = new QHBoxLayout(cab);
  l->setContentsMargins(14, 8, 14, 8);
  l->setSpacing(10);
  botaoSair_ = AppButton::secondary(QStringLiteral("Sair do Caixa"), [this] {
    if (aoSair_) aoSair_();
  });
  botaoSair_->setObjectName(QStringLiteral("pdvSair"));
  l->addWidget(botaoSair_);
  auto* logo = new QLabel(cab);
  // The path is relative, so it depends on the working directory of the process. If the image does
  // not load, the name is written as text.
  const QPixmap px(QStringLiteral("assets/images/sistema/balcora_logo_2.png"));
  if (!px.isNull()) {
    logo->setPixmap(px.scaledToHeight(30, Qt::SmoothTransformation));
  } else {
    logo->setText(QStringLiteral("Balcora"));
    logo->setStyleSheet(QStringLiteral("font-size:20px; font-weight:800; color:#0F172A;"));
  }
  l->addWidget(logo);
  // Left empty here; redesenharChips fills it with the widgets that acoes_.chipsDeStatus returns.
  areaStatus_ = new QWidget(cab);
  areaStatus_->setObjectName(QStringLiteral("pdvAreaStatus"));
  auto* al = new QHBoxLayout(areaStatus_);
  al->setContentsMargins(8, 0, 0, 0);
  al->setSpacing(8);
  l->addWidget(areaStatus_);
  l->addStretch(1);

  auto* grupo = new QWidget(cab);
  auto* gl = new QHBoxLayout(grupo);
  gl->setContentsMargins(0, 0, 0, 0);
  gl->setSpacing(8);
  // The label of this button and of the next two are starting values. redesenhar replaces them
  // from the number of suspended sales, the cash session and the full-screen flag.
  botaoEspera_ = AppButton::secondary(QStringLiteral("Vendas em Espera (0)"), [this] {
    executar(acoes_.vendasEmEsperaOuSuspender, QStringLiteral("Vendas em espera"));
  });
  botaoEspera_->setObjectName(QStringLiteral("pdvVendasEspera"));
  gl->addWidget(botaoEspera_);
  botaoCaixa_ = AppButton::secondary(QStringLiteral("Caixa Fechado"),
                                     [this] { executar(acoes_.resumoCaixa, QStringLiteral("O resumo do caixa")); });
  botaoCaixa_->setObjectName(QStringLiteral("pdvBotaoCaixa"));
  gl->addWidget(botaoCaixa_);
  botaoTelaCheia_ = AppButton::secondary(QStringLiteral("Tela Cheia"), [this] { alternarTelaCheia(); });
  botaoTelaCheia_->setObjectName(QStringLiteral("pdvTelaCheia"));
  gl->addWidget(botaoTelaCheia_);
  auto* relogioBox = new QWidget(grupo);
  auto* rl = new QHBoxLayout(relogioBox);
  rl->setContentsMargins(6, 0, 6, 0);
  auto* iconeRelogio = new QLabel(MaterialIcons::glyph(QStringLiteral("schedule")), relogioBox);
  iconeRelogio->setFont(MaterialIcons::font(18));
  iconeRelogio->setStyleSheet(QStringLiteral("color:#475569;"));
  rl->addWidget(iconeRelogio);
  // Digits of equal width keep the clock from shifting its neighbours each second.
  relogio_ = rotuloPdv(
      QString(), QStringLiteral("font-family:monospace; font-size:15px; font-weight:600; color:#0F172A;"), relogioBox);
  relogio_->setObjectName(QStringLiteral("pdvRelogio"));
  rl->addWidget(relogio_);
  gl->addWidget(relogioBox);

  auto* chip = new QFrame(grupo);
  chip->setObjectName(QStringLiteral("pdvUsuarioChip"));
  chip->setToolTip(QStringLiteral("Menu do Usuário"));
  chip->setAttribute(Qt::WA_StyledBackground);
  chip->setStyleSheet(
      QStringLiteral("QFrame#pdvUsuarioChip { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:18px; }"));
  auto* cl = new QHBoxLayout(chip);
  cl->setContentsMargins(4, 3, 12, 3);
  cl->setSpacing(8);
  usuarioIniciais_ = rotuloPdv(
      QStringLiteral("AD"),
      QStringLiteral("background:#16A34A; color:white; border-radius:15px; font-weight:700; border:none;"), chip);
  // A 30 px square with the 15 px radius set above is drawn as a circle.
  usuarioIniciais_->setFixedSize(30, 30);
  usuarioIniciais_->setAlignment(Qt::AlignCenter);
  cl->addWidget(usuarioIniciais_);
  auto* nomes = new QVBoxLayout;
  nomes->setSpacing(0);
  // the name and role give way with the status chips when the bar is short, never the buttons: cut with
  // an ellipsis, whole in the tooltip
  usuarioNome_ = new AppElidedLabel(QString(), chip);
  usuarioNome_->setStyleSheet(QStringLiteral("font-weight:600; color:#0F172A; border:none;"));
  usuarioNome_->setObjectName(QStringLiteral("pdvUsuarioNome"));
  usuarioNome_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // whole while it fits
  usuarioNome_->setMaximumWidth(200);
  usuarioCargo_ = new AppElidedLabel(QString(), chip);
  usuarioCargo_->setStyleSheet(QStringLiteral("font-size:11px; color:#64748B; border:none;"));
  usuarioCargo_->setObjectName(QStringLiteral("pdvUsuarioCargo"));
  usuarioCargo_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // whole while it fits
  usuarioCargo_->setMaximumWidth(200);
  nomes->addWidget(usuarioNome_);
  nomes->addWidget(usuarioCargo_);
  cl->addLayout(nomes);
  gl->addWidget(chip);

  l->addWidget(grupo, 0, Qt::AlignRight);
  return cab;
}

QWidget* PDVScreen::construirColunaEsquerda() {
  auto* col = new QWidget(this);
  col->setObjectName(QStringLiteral("pdvColunaEsquerda"));
  auto* l = new QVBoxLayout(col);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);

  // customer bar
  auto* barra = cartaoPdv(col, QStringLiteral("pdvBarraCliente"));
  auto* bl = new QHBoxLayout(barra);
  bl->setContentsMargins(14, 8, 10, 8);
  auto* campoBox = new QVBoxLayout;
  campoBox->setSpacing(2);
  campoBox->addWidget(rotuloPdv(QStringLiteral("Cliente (opcional)"),
                                QStringLiteral("font-size:11px; color:#64748B; border:none;"), barra));
  campoCliente_ = new QLineEdit(barra);
  campoCliente_->setObjectName(QStringLiteral("pdvCampoCliente"));
  campoCliente_->setPlaceholderText(QStringLiteral("Identifique o cliente pelo nome, CPF ou código..."));
  campoCliente_->setStyleSheet(QStringLiteral("QLineEdit { border:none; font-size:14px; background:transparent; }"));
  campoBox->addWidget(campoCliente_);
  bl->addLayout(campoBox, 1);
  // Going back to the default customer changes the sale, so it is saved again right after.
  botaoLimparCliente_ = AppButton::ghost(QStringLiteral("close"), QStringLiteral("Limpar"), [this] {
    redefinirClientePadrao();
    autoSalvarVenda();
  });
  botaoLimparCliente_->setObjectName(QStringLiteral("pdvLimparCliente"));
  bl->addWidget(botaoLimparCliente_);
  auto* buscar = AppButton::secondary(
      QStringLiteral("Buscar (F3)"), [this] { executar(acoes_.buscarCliente, QStringLiteral("A busca de clientes")); });
  buscar->setIconName(QStringLiteral("person_search"));
  bl->addWidget(buscar);
  botaoCpf_ = AppButton::secondary(QStringLiteral("CPF na Nota"), [this] {
    executar(acoes_.identificacaoNfce, QStringLiteral("A identificação do consumidor"));
  });
  botaoCpf_->setObjectName(QStringLiteral("pdvCpfNaNota"));
  botaoCpf_->setIconName(QStringLiteral("badge"));
  bl->addWidget(botaoCpf_);
  l->addWidget(barra);
  // textEdited reports only what the user types. With textChanged, each setText made by the code
  // would run the handler too and could take the customer off the sale.
  connect(campoCliente_, &QLineEdit::textEdited, this, &PDVScreen::aoMudarTextoCliente);

  // entry row: quantity box and code field
  linhaEntrada_ = new QWidget(col);
  auto* el = new QHBoxLayout(linhaEntrada_);
  el->setContentsMargins(0, 0, 0, 0);
  el->setSpacing(10);
  auto* qtdBox = cartaoPdv(linhaEntrada_, QStringLiteral("pdvCaixaQuantidade"));
  qtdBox->setFixedWidth(150);
  auto* ql = new QHBoxLayout(qtdBox);
  ql->setContentsMargins(10, 6, 10, 6);
  ql->addWidget(rotuloPdv(QStringLiteral("F1"),
                          QStringLiteral("background:#E2E8F0; color:#334155; border-radius:4px; padding:1px 5px; "
                                         "font-size:11px; font-weight:700; border:none;"),
                          qtdBox));
  ql->addWidget(rotuloPdv(QStringLiteral("Qtd"), QStringLiteral("color:#64748B; border:none;"), qtdBox));
  campoQuantidade_ = new QLineEdit(QStringLiteral("1"), qtdBox);
  campoQuantidade_->setObjectName(QStringLiteral("pdvCampoQuantidade"));
  campoQuantidade_->setPlaceholderText(QStringLiteral("1"));
  campoQuantidade_->setAlignment(Qt::AlignCenter);
  // Digits with at most one comma or dot. An empty field is accepted as well, and quantidadeAtual
  // reads it as 1.
  campoQuantidade_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*[.,]?\\d*")), campoQuantidade_));
  campoQuantidade_->setStyleSheet(
      QStringLiteral("QLineEdit { border:none; font-size:20px; font-weight:700; background:transparent; }"));
  ql->addWidget(campoQuantidade_, 1);
  // The filter gives tratarTeclaQuantidade the keys before the field sees them, and lets the loss
  // of focus tidy the text.
  campoQuantidade_->installEventFilter(this);
  el->addWidget(qtdBox);

  auto* codBox = cartaoPdv(linhaEntrada_, QStringLiteral("pdvCaixaCodigo"));
  auto* cl = new QHBoxLayout(codBox);
  cl->setContentsMargins(12, 6, 10, 6);
  cl->setSpacing(10);
  cl->addWidget(new IconeCodigoBarras(codBox));
  auto* div1 = new QFrame(codBox);
  div1->setFrameShape(QFrame::VLine);
  div1->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  cl->addWidget(div1);
  campoCodigo_ = new QLineEdit(codBox);
  campoCodigo_->setObjectName(QStringLiteral("pdvCampoCodigo"));
  campoCodigo_->setPlaceholderText(QStringLiteral("Digite o código de barras ou nome do produto..."));
  campoCodigo_->setStyleSheet(QStringLiteral("QLineEdit { border:none; font-size:18px; background:transparent; }"));
  // Keys reach tratarTeclaCodigo first; otherwise Tab would move the focus on and the arrows would
  // not reach the suggestions or the cart.
  campoCodigo_->installEventFilter(this);
  cl->addWidget(campoCodigo_, 1);
  buscandoIndicador_ =
      rotuloPdv(MaterialIcons::glyph(QStringLiteral("autorenew")), QStringLiteral("border:none;"), codBox);
  buscandoIndicador_->setFont(MaterialIcons::font(18));
  // Shown only while a search is running; executarBuscaSugestoes turns it on.
  buscandoIndicador_->hide();
  cl->addWidget(buscandoIndicador_);
  auto* div2 = new QFrame(codBox);
  div2->setFrameShape(QFrame::VLine);
  div2->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  cl->addWidget(div2);
  auto* f2 = new IconePesquisaF2(codBox);
  // What is already typed becomes the first query of the search dialog.
  f2->aoClicar = [this] { abrirModalPesquisa(campoCodigo_->text()); };
  cl->addWidget(f2);
  el->addWidget(codBox, 1);
  l->addWidget(linhaEntrada_);
  // textChanged, unlike the customer field, also reports setText and clear. Emptying the field
  // from code therefore stops a pending search and closes the suggestions; where that must not
  // happen a QSignalBlocker is used.
  connect(campoCodigo_, &QLineEdit::textChanged, this, &PDVScreen::aoMudarTextoCodigo);

  // cart heading
  auto* cabItens = new QWidget(col);
  auto* hl = new QHBoxLayout(cabItens);
  hl->setContentsMargins(2, 4, 0, 0);
  auto* titulos = new QVBoxLayout;
  titulos->setSpacing(0);
  tituloItens_ = rotuloPdv(QString(), QStringLiteral("font-size:16px; font-weight:700; color:#0F172A;"), cabItens);
  tituloItens_->setObjectName(QStringLiteral("pdvTituloItens"));
  titulos->addWidget(tituloItens_);
  titulos->addWidget(rotuloPdv(QStringLiteral("Confira os itens, ajuste quantidades e valores se necessário."),
                               QStringLiteral("font-size:12px; color:#64748B;"), cabItens));
  hl->addLayout(titulos, 1);
  auto* desconto = AppButton::secondary(QStringLiteral("Desconto (F6)"),
                                        [this] { executar(acoes_.abrirDesconto, QStringLiteral("O desconto")); });
  desconto->setIconName(QStringLiteral("percent"));
  hl->addWidget(desconto, 0, Qt::AlignBottom);
  l->addWidget(cabItens);

  tabela_ = new PdvCartTable(col);
  l->addWidget(tabela_, 1);
  // A click on a row would leave the keyboard in the table, and the next scan has to land in the
  // code field.
  connect(tabela_, &PdvCartTable::linhaClicada, this, [this](int) { requestBarcodeFocus(); });
  // the bin runs the same removal as F5, with its permission check
  connect(tabela_, &PdvCartTable::removerClicado, this,
          [this](int) { executar(acoes_.removerItemSelecionado, QStringLiteral("A remoção de itens")); });

  auto* stats = new QWidget(col);
  stats->setObjectName(QStringLiteral("pdvCartoesResumo"));
  // the figures the cashier reads at a glance: a message floats above them
  stats->setProperty(AppToast::kManterLivreProperty, true);
  auto* sl = new QHBoxLayout(stats);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(10);
  sl->addWidget(
      cartaoEstatistica(stats, QStringLiteral("Total de itens"), &statItens_, QStringLiteral("pdvStatItens")));
  sl->addWidget(cartaoEstatistica(stats, QStringLiteral("Quantidade total"), &statQuantidade_,
                                  QStringLiteral("pdvStatQuantidade")));
  sl->addWidget(
      cartaoEstatistica(stats, QStringLiteral("Itens em promoção"), &statPromocao_, QStringLiteral("pdvStatPromocao")));
  sl->addWidget(cartaoEstatistica(stats, QStringLiteral("Total economizado"), &statEconomia_,
                                  QStringLiteral("pdvStatEconomia"), QStringLiteral("Promoção + Atacado")));
  l->addWidget(stats);
  return col;
}

QWidget* PDVScreen::construirColunaDireita() {
  auto* col = new QWidget(this);
  auto* l = new QVBoxLayout(col);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);

  auto* loja = cartaoPdv(col, QStringLiteral("pdvCartaoLoja"));
  auto* ll = new QVBoxLayout(loja);
  logoLoja_ = new QLabel(loja);
  logoLoja_->setAlignment(Qt::AlignCenter);
  logoLoja_->setStyleSheet(QStringLiteral("border:none; font-size:26px; font-weight:800; color:#1E3A8A;"));
  logoLoja_->setMinimumHeight(60);
  ll->addWidget(logoLoja_);
  l->addWidget(loja, 1);

  cartaoTotal_ = new QFrame(col);
  cartaoTotal_->setObjectName(QStringLiteral("pdvCartaoTotal"));
  cartaoTotal_->setAttribute(Qt::WA_StyledBackground);
  auto* tl = new QVBoxLayout(cartaoTotal_);
  tl->setContentsMargins(18, 12, 18, 12);
  tl->setSpacing(0);
  totalLegenda_ = rotuloPdv(QStringLiteral("TOTAL DA VENDA"), QString(), cartaoTotal_);
  tl->addWidget(totalLegenda_);
  totalVenda_ = rotuloPdv(QString(), QString(), cartaoTotal_);
  totalVenda_->setObjectName(QStringLiteral("pdvTotalVenda"));
  totalVenda_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tl->addWidget(totalVenda_);
  l->addWidget(cartaoTotal_);

  auto* resumo = cartaoPdv(col, QStringLiteral("pdvResumoPagamento"));
  auto* rl = new QVBoxLayout(resumo);
  rl->setContentsMargins(16, 12, 16, 12);
  rl->setSpacing(6);
  auto* tituloResumo = rotuloPdv(
      QStringLiteral("RESUMO DO PAGAMENTO"),
      QStringLiteral("font-size:12px; font-weight:800; border:none; color:%1;").arg(AppColors::primary().name()),
      resumo);
  rl->addWidget(tituloResumo);
  // Adds one row with its caption on the left and hands the value label back through valor, empty
  // until redesenhar fills it. It captures the locals by reference, so it must not outlive this
  // function.
  auto linha = [&](const QString& texto, QLabel** valor, const QString& nome) {
    auto* w = new QWidget(resumo);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(rotuloPdv(texto, QStringLiteral("color:#334155; border:none;"), w));
    h->addStretch();
    *valor = rotuloPdv(QString(), QStringLiteral("border:none;"), w);
    (*valor)->setObjectName(nome);
    h->addWidget(*valor);
    rl->addWidget(w);
  };
  linha(QStringLiteral("Subtotal dos itens"), &resumoSubtotal_, QStringLiteral("pdvResumoSubtotal"));
  linha(QStringLiteral("Descontos"), &resumoPromocao_, QStringLiteral("pdvResumoPromocao"));
  linha(QStringLiteral("Economia por atacado"), &resumoAtacado_, QStringLiteral("pdvResumoAtacado"));
  linha(QStringLiteral("Acréscimos"), &resumoAcrescimo_, QStringLiteral("pdvResumoAcrescimo"));
  auto separador = [&] {
    auto* s = new QFrame(resumo);
    s->setFrameShape(QFrame::HLine);
    s->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
    rl->addWidget(s);
  };
  separador();
  linha(QStringLiteral("TOTAL ECONOMIZADO"), &resumoEconomizado_, QStringLiteral("pdvResumoEconomizado"));
  separador();
  linha(QStringLiteral("TOTAL A PAGAR"), &resumoAPagar_, QStringLiteral("pdvResumoAPagar"));
  l->addWidget(resumo);

  botaoFinalizar_ = AppButton::primary(QStringLiteral("F10  Finalizar Venda"), [this] {
    executar(acoes_.finalizarVenda, QStringLiteral("A finalização da venda"));
  });
  botaoFinalizar_->setObjectName(QStringLiteral("pdvFinalizar"));
  botaoFinalizar_->setIconName(QStringLiteral("check_circle"));
  botaoFinalizar_->setButtonSize(AppButtonSize::large);
  botaoFinalizar_->setFullWidth(true);
  l->addWidget(botaoFinalizar_);
  linhaCaixa_ = rotuloPdv(QString(), QStringLiteral("font-size:11px; color:#64748B;"), col);
  linhaCaixa_->setObjectName(QStringLiteral("pdvLinhaCaixa"));
  linhaCaixa_->setAlignment(Qt::AlignCenter);
  l->addWidget(linhaCaixa_);
  return col;
}

QWidget* PDVScreen::construirRodape() {
  auto* rod = new QFrame(this);
  rod->setObjectName(QStringLiteral("pdvRodape"));
  rod->setAttribute(Qt::WA_StyledBackground);
  rod->setStyleSheet(QStringLiteral("QFrame#pdvRodape { background:#FFFFFF; border-top:1px solid #E2E8F0; }"));
  auto* l = new QHBoxLayout(rod);
  l->setContentsMargins(10, 6, 10, 6);
  l->addStretch();
  // The key here is just the text of the button and the end of its object name, as in pdvAtalhoF5.
  // The shortcut itself is bound in instalarAtalhos, or in the key handlers for Escape, so a
  // changed key has to be edited in both places.
  struct Entrada {
    const char* tecla;
    const char* rotulo;
    const char* icone;
    std::function<void()> acao;
  };
  const Entrada entradas[] = {
      {"F5", "Remover", "remove_shopping_cart",
       [this] { executar(acoes_.removerItemSelecionado, QStringLiteral("A remoção de itens")); }},
      {"F6", "Desconto", "percent", [this] { executar(acoes_.abrirDesconto, QStringLiteral("O desconto")); }},
      {"F7", "Suspender", "pause_circle",
       [this] { executar(acoes_.vendasEmEsperaOuSuspender, QStringLiteral("Vendas em espera")); }},
      {"F8", "Sangria", "output", [this] { executar(acoes_.sangria, QStringLiteral("A sangria")); }},
      {"F9", "Suprimento", "input", [this] { executar(acoes_.suprimento, QStringLiteral("O suprimento")); }},
      {"F10", "Finalizar", "check_circle",
       [this] { executar(acoes_.finalizarVenda, QStringLiteral("A finalização da venda")); }},
      {"F11", "Resumo", "receipt_long", [this] { executar(acoes_.resumoCaixa, QStringLiteral("O resumo do caixa")); }},
      {"F12", "Gaveta", "point_of_sale",
       [this] { executar(acoes_.abrirGaveta, QStringLiteral("A abertura da gaveta")); }},
      {"ESC", "Cancelar", "cancel",
       [this] { executar(acoes_.confirmarLimparCarrinho, QStringLiteral("O cancelamento da venda")); }},
  };
  const int n = static_cast<int>(std::size(entradas));
  // Shared because the resize callback needs the list long after this function has returned. The
  // icon name is stored with each button so that a removed icon can be put back.
  auto botoes = std::make_shared<QList<QPair<AppButton*, QString>>>();
  for (int i = 0; i < n; ++i) {
    const Entrada& e = entradas[i];
    auto* b = AppButton::ghost(QString::fromLatin1(e.icone),
                               QStringLiteral("%1 %2").arg(QString::fromLatin1(e.tecla), QString::fromUtf8(e.rotulo)),
                               e.acao);
    b->setObjectName(QStringLiteral("pdvAtalho%1").arg(QString::fromLatin1(e.tecla)));
    b->setButtonSize(AppButtonSize::small);
    botoes->append({b, QString::fromLatin1(e.icone)});
    l->addWidget(b);
    // A divider stands between two buttons, with none after the last.
    if (i < n - 1) {
      auto* s = new QFrame(rod);
      s->setFrameShape(QFrame::VLine);
      s->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
      l->addWidget(s);
    }
  }
  l->addStretch();
  // a narrow window (1,280 px) drops the icons before any label would be cut
  auto* ajuste = new AjusteDoRodape(rod, [rod, l, botoes] {
    // The icons go back before the measuring, whatever the last resize left, because the sum below
    // must be the width of the full buttons. Otherwise a widened window could not tell whether
    // they fit again.
    for (const auto& [b, icone] : *botoes) b->setIconName(icone);
    int precisa = l->contentsMargins().left() + l->contentsMargins().right();
    // The two stretches at the ends have no widget and add nothing to the sum.
    for (int i = 0; i < l->count(); ++i)
      if (QWidget* w = l->itemAt(i)->widget()) precisa += w->sizeHint().width() + l->spacing();
    if (rod->width() >= precisa) return;
    for (const auto& [b, icone] : *botoes) b->setIconName(QString());
  });
  // The filter belongs to the footer, so its pointer is not needed after this.
  Q_UNUSED(ajuste);
  return rod;
}

void PDVScreen::instalarAtalhos() {
  // The slot names come from a shared structure and do not describe the counter: onSearch goes to
  // the quantity, onNew opens the product search and onRefresh removes an item. The key table
  // below decides which key runs which.
  AppScreenShortcutActions a;
  a.onSearch = [this] { focarQuantidade(); };
  a.onNew = [this] { abrirModalPesquisa(campoCodigo_->text().trimmed()); };
  a.onEdit = [this] { executar(acoes_.buscarCliente, QStringLiteral("A busca de clientes")); };
  a.onFilters = [this] { abrirModalQuantidade(); };
  a.onRefresh = [this] { executar(acoes_.removerItemSelecionado, QStringLiteral("A remoção de itens")); };
  a.onHelp = [this] { executar(acoes_.suprimento, QStringLiteral("O suprimento")); };
  // Twelve keys with four modifier forms each give 48 entries in extraShortcuts. The table copies
  // the slots set above, so those have to be filled first. Escape is absent because the event
  // filters of the two entry fields handle it.
  const QList<QPair<Qt::Key, AppAction>> teclas{
      {Qt::Key_F1, a.onSearch},
      {Qt::Key_F2, a.onNew},
      {Qt::Key_F3, a.onEdit},
      {Qt::Key_F4, a.onFilters},
      {Qt::Key_F5, a.onRefresh},
      {Qt::Key_F6, [this] { executar(acoes_.abrirDesconto, QStringLiteral("O desconto")); }},
      {Qt::Key_F7, [this] { executar(acoes_.vendasEmEsperaOuSuspender, QStringLiteral("Vendas em espera")); }},
      {Qt::Key_F8, [this] { executar(acoes_.sangria, QStringLiteral("A sangria")); }},
      {Qt::Key_F9, a.onHelp},
      {Qt::Key_F10, [this] { executar(acoes_.finalizarVenda, QStringLiteral("A finalização da venda")); }},
      {Qt::Key_F11, [this] { executar(acoes_.resumoCaixa, QStringLiteral("O resumo do caixa")); }},
      {Qt::Key_F12, [this] { executar(acoes_.abrirGaveta, QStringLiteral("A abertura da gaveta")); }},
  };
  // the counter's function keys ignore modifiers: Shift+F10 or Ctrl+F10 is F10
  const QList<Qt::KeyboardModifiers> modificadores{Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                                   Qt::ControlModifier | Qt::ShiftModifier};
  for (const auto& [tecla, acao] : teclas)
    for (const auto m : modificadores) a.extraShortcuts.append({QKeySequence(QKeyCombination(m, tecla)), acao});
  atalhos_ = new AppScreenShortcuts(this, std::move(a));
}

// ---------------------------------------------------------------- drawing

void PDVScreen::redesenharChips() {
  if (!areaStatus_) return;
  auto* al = areaStatus_->layout();
  // takeAt gives up the layout item, which must be deleted here, but the widget is a separate
  // object. It is hidden at once and deleted from the event loop, since the redraw may have
  // started in one of its own handlers.
  while (QLayoutItem* item = al->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (!acoes_.chipsDeStatus) return;
  // The callback has to build new widgets each time, because the ones from the last call have just
  // been marked for deletion.
  for (QWidget* w : acoes_.chipsDeStatus()) al->addWidget(w);
}

// Draws the whole screen from the providers and must only read them: a change made here would
// signal and bring the call back in. It runs on each signal, so it has to cope with null
// providers, an empty cart and no user.
void PDVScreen::redesenhar() {
  // The rest screen is allowed only while the cart is empty, so it cannot cover a sale in
  // progress.
  if (telaDescanso_) telaDescanso_->setHabilitado(deps_.pdv->carrinhoVazio());
  redesenharChips();
  PDVProvider* pdv = deps_.pdv;
  // One copy of the cart feeds the table, the figures and the counters, so they agree within one
  // drawing.
  const QList<PDVItemCart> linhas = pdv->cart();
  tabela_->setLinhas(linhas);
  const FigurasEconomiaPdv f = calcularFigurasEconomia(linhas, pdv->subtotalCentavos(), pdv->descontoVendaCentavos());
  tituloItens_->setText(QStringLiteral("Itens da venda (%1)").arg(linhas.size()));
  statItens_->setText(Plural::contagem(linhas.size(), QStringLiteral("produto"), QStringLiteral("produtos")));
  statQuantidade_->setText(pdvTextoQuantidadeTotal(linhas));
  statPromocao_->setText(QStringLiteral("%1 %2")
                             .arg(f.linhasComEconomia)
                             .arg(f.linhasComEconomia == 1 ? QStringLiteral("item") : QStringLiteral("itens")));
  const QColor sucesso = deps_.configuracao ? deps_.configuracao->corSucesso() : QColor(AppColors::kSuccess);
  statEconomia_->setText(CurrencyFormatter::formatCentavos(f.totalEconomizado));
  statEconomia_->setStyleSheet(
      QStringLiteral("font-size:17px; font-weight:700; border:none; color:%1;").arg(sucesso.name()));

  const QColor corTotal = deps_.configuracao ? deps_.configuracao->corTotalVenda() : AppColors::primary();
  // True for a light background, which then gets dark text; a luminance of 0.55 or less gets
  // white. This keeps the total readable in whatever colour the settings give.
  const bool escuro = AppPalette::luminance(corTotal) > 0.55;
  const QString texto = escuro ? QStringLiteral("#0F172A") : QStringLiteral("#FFFFFF");
  cartaoTotal_->setStyleSheet(
      QStringLiteral("QFrame#pdvCartaoTotal { background:%1; border-radius:14px; }").arg(corTotal.name()));
  totalLegenda_->setStyleSheet(
      QStringLiteral("font-size:12px; font-weight:700; color:%1;")
          .arg(escuro ? QStringLiteral("rgba(15,23,42,0.9)") : QStringLiteral("rgba(255,255,255,0.9)")));
  totalVenda_->setStyleSheet(QStringLiteral("font-size:40px; font-weight:800; color:%1;").arg(texto));
  totalVenda_->setText(CurrencyFormatter::formatCentavos(pdv->totalCentavos()));

  const QString primaria = (deps_.configuracao ? deps_.configuracao->corPrimaria() : AppColors::primary()).name();
  resumoSubtotal_->setText(CurrencyFormatter::formatCentavos(f.subtotalItens));
  resumoSubtotal_->setStyleSheet(QStringLiteral("border:none; color:#0F172A; font-weight:600;"));
  resumoPromocao_->setText(QStringLiteral("- ") + CurrencyFormatter::formatCentavos(f.descontosPromocao));
  resumoPromocao_->setStyleSheet(QStringLiteral("border:none; color:#DC2626; font-weight:600;"));
  resumoAtacado_->setText(QStringLiteral("- ") + CurrencyFormatter::formatCentavos(f.economiaAtacado));
  // A wholesale saving of zero is drawn in grey, so the success colour appears only when something
  // was saved.
  resumoAtacado_->setStyleSheet(QStringLiteral("border:none; font-weight:600; color:%1;")
                                    .arg(f.economiaAtacado == 0 ? QStringLiteral("#94A3B8") : sucesso.name()));
  resumoAcrescimo_->setText(QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(pdv->acrescimoVendaCentavos()));
  resumoAcrescimo_->setStyleSheet(QStringLiteral("border:none; color:#94A3B8; font-weight:600;"));
  resumoEconomizado_->setText(CurrencyFormatter::formatCentavos(f.totalEconomizado));
  QColor suave = sucesso;
  suave.setAlpha(30);
  resumoEconomizado_->setStyleSheet(QStringLiteral("border:none; font-weight:700; padding:2px 8px; border-radius:6px; "
                                                   "color:%1; background:rgba(%2,%3,%4,0.12);")
                                        .arg(sucesso.name())
                                        .arg(sucesso.red())
                                        .arg(sucesso.green())
                                        .arg(sucesso.blue()));
  resumoAPagar_->setText(CurrencyFormatter::formatCentavos(pdv->totalCentavos()));
  resumoAPagar_->setStyleSheet(QStringLiteral("border:none; font-size:22px; font-weight:800; color:%1;").arg(primaria));
  // This blocks the button only. The F10 key calls the same callback without passing through it,
  // so the callback has to cope with an empty cart.
  botaoFinalizar_->setActionEnabled(!linhas.isEmpty());

  botaoEspera_->setLabel(QStringLiteral("Vendas em Espera (%1)").arg(pdv->totalVendasSuspensas()));
  // Only the status "ABERTO" counts as open here; any other one, or no session at all, is shown as
  // closed.
  const bool aberto =
      deps_.caixa && deps_.caixa->caixaAtual() && deps_.caixa->caixaAtual()->status == QLatin1String("ABERTO");
  botaoCaixa_->setLabel(aberto ? QStringLiteral("Caixa Aberto") : QStringLiteral("Caixa Fechado"));
  botaoCaixa_->setIconName(aberto ? QStringLiteral("receipt") : QStringLiteral("lock"));
  botaoCaixa_->setEmphasis(aberto ? AppButtonEmphasis::standard : AppButtonEmphasis::danger);
  botaoTelaCheia_->setLabel(telaCheia_ ? QStringLiteral("Restaurar") : QStringLiteral("Tela Cheia"));
  botaoTelaCheia_->setIconName(telaCheia_ ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen"));

  const std::optional<UsuarioModel> usuario =
      deps_.usuarios ? deps_.usuarios->usuarioLogado() : std::optional<UsuarioModel>();
  // The name comes from the logged-in user, then from the usuario_atual setting if that key
  // exists, and last from a fixed text. The initials below are made from the same result.
  QString nome;
  if (usuario) {
    nome = usuario->nome;
  } else if (deps_.configuracao && deps_.configuracao->todas().contains(QStringLiteral("usuario_atual"))) {
    nome = deps_.configuracao->obter(QStringLiteral("usuario_atual"));
  } else {
    nome = QStringLiteral("Administrador");
  }
  usuarioNome_->setFullText(nome);
  usuarioCargo_->setFullText(usuario && !usuario->cargo.isEmpty() ? usuario->cargo
                                                                  : QStringLiteral("Administrador Geral"));
  usuarioIniciais_->setText(pdvIniciaisUsuario(nome));
  // Changes only the label and the icon; the button calls aoSair_ in both cases.
  const bool voltarErp = usuario && !usuario->somentePdv && usuario->podeSincronizarOuAdministrar();
  botaoSair_->setLabel(voltarErp ? QStringLiteral("Voltar ao ERP") : QStringLiteral("Sair do Caixa"));
  botaoSair_->setIconName(voltarErp ? QStringLiteral("arrow_back") : QStringLiteral("logout"));

  // the line follows the session: with none open it must not claim one
  if (aberto) {
    linhaCaixa_->setText(
        QStringLiteral("Caixa aberto por %1   •   Abertura: %2")
            .arg(usuario ? usuario->nome : QStringLiteral("Administrador"),
                 deps_.caixa->caixaAtual()->dataAbertura.toLocalTime().toString(QStringLiteral("HH:mm"))));
  } else {
    linhaCaixa_->setText(QStringLiteral("Caixa fechado"));
  }

  // The configured file comes first, then two images of the application, and the written name if
  // none of them loads.
  QString logo = deps_.configuracao ? deps_.configuracao->logoPath() : QString();
  QPixmap px;
  if (!logo.isEmpty() && QFileInfo::exists(logo)) px.load(logo);
  if (px.isNull()) px.load(QStringLiteral("assets/images/sistema/balcora_logo_2.png"));
  if (px.isNull()) px.load(QStringLiteral("assets/images/sistema/balcora_icone.png"));
  if (!px.isNull()) {
    // Fits the image into the box without distorting it: one of 520 x 160 is drawn at 260 x 80.
    logoLoja_->setPixmap(px.scaled(QSize(260, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    logoLoja_->setText(QStringLiteral("Balcora"));
  }

  const QString textoCliente = campoCliente_->text().trimmed();
  // Offers the clearing when there is something to clear: a customer other than the default one,
  // or free text other than "Consumidor Final". The second test also covers text that matches no
  // registered customer.
  botaoLimparCliente_->setVisible((clienteSelecionado_ && !clienteSelecionado_->isPadrao) ||
                                  (!textoCliente.isEmpty() && textoCliente != QLatin1String("Consumidor Final")));
  // The button doubles as a display: once the sale has a number, it shows it formatted, in the
  // primary emphasis.
  if (const auto cpf = pdv->cpfAvulso()) {
    botaoCpf_->setLabel(QStringLiteral("CPF: ") + MaskUtils::formatarCpfCnpj(*cpf));
    botaoCpf_->setEmphasis(AppButtonEmphasis::primary);
    botaoCpf_->setIconName(QStringLiteral("check"));
  } else {
    botaoCpf_->setLabel(QStringLiteral("CPF na Nota"));
    botaoCpf_->setEmphasis(AppButtonEmphasis::standard);
    botaoCpf_->setIconName(QStringLiteral("badge"));
  }
  const bool podeQtd = permiteAlterarQuantidade();
  // With the setting off the field is locked, and quantidadeAtual ignores its text too, so what it
  // shows cannot reach the cart.
  campoQuantidade_->setEnabled(podeQtd);
  campoQuantidade_->setReadOnly(!podeQtd);
}

void PDVScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (telaDescanso_) telaDescanso_->setGeometry(rect());
  // The body has no width before its first layout pass, so the width of the whole screen stands in
  // for it.
  const int largura = corpo_->contentsRect().width() > 0 ? corpo_->contentsRect().width() : width();
  // Below 980 px the right column gets 40 parts in place of 32, so that its figures still fit: at
  // 900 px that is about 360 px, not 288.
  const bool estreito = largura < 980;
  corpo_->setStretch(0, estreito ? 60 : 68);
  corpo_->setStretch(1, estreito ? 40 : 32);
  posicionarSugestoes();
}

void PDVScreen::posicionarSugestoes() {
  // Does nothing for a hidden list, so the caller has to show it first, as abrirSugestoes does.
  if (!sugestoes_ || !sugestoes_->isVisible()) return;
  // The entry row and the list have the same parent, so this geometry can be used as it is. The
  // list starts 4 px below the row and is raised above the cart table it covers.
  const QRect r = linhaEntrada_->geometry();
  sugestoes_->setGeometry(r.left(), r.bottom() + 4, r.width(), sugestoes_->alturaIdeal());
  sugestoes_->raise();
}

void PDVScreen::alternarTelaCheia() {
  // The window itself says which way to switch; telaCheia_ only keeps the result for the button's
  // label and icon.
  QWidget* janela = window();
  if (janela->isFullScreen()) {
    janela->showNormal();
    telaCheia_ = false;
  } else {
    janela->showFullScreen();
    telaCheia_ = true;
  }
  redesenhar();
}

// ---------------------------------------------------------------- start-up

void PDVScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  requestBarcodeFocus();
  // The flag makes the start-up run once, however often the screen is shown. It is put off to the
  // event loop so that the show event ends before the loading begins.
  if (!iniciou_ && deps_.iniciarAoExibir) {
    iniciou_ = true;
    QPointer<PDVScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->iniciar();
    });
  }
}

// The order matters. The session id is found first, because the open sale and the suspended ones
// are looked up with it. The open sale is then restored, only into an empty cart, and the customer
// is read after that, so the customer of a restored sale is the one displayed.
void PDVScreen::iniciar() {
  requestBarcodeFocus();
  PDVProvider* pdv = deps_.pdv;
  std::optional<QString> caixaId;
  if (deps_.caixa) {
    deps_.caixa->carregarCaixaAberto();
    if (deps_.caixa->caixaAtual() && !deps_.caixa->caixaAtual()->id.isEmpty()) {
      caixaId = deps_.caixa->caixaAtual()->id;
      pdv->definirCaixaId(*caixaId);
    }
  }
  // a cart left by a crash or an earlier exit comes back: say so, or a cashier who scans it again doubles it
  if (pdv->carrinhoVazio() && deps_.produtos &&
      pdv->carregarUltimaVendaEmAberto(caixaId, deps_.produtos->repository())) {
    const qsizetype linhas = pdv->cart().size();
    AppToast::info(this, QStringLiteral("Venda em andamento recuperada (%1 %2)")
                             .arg(linhas)
                             .arg(linhas == 1 ? QStringLiteral("item") : QStringLiteral("itens")));
  }
  pdv->inicializarClientePadrao();
  std::optional<ClienteModel> cliente = pdv->cliente();
  if (!cliente) {
    // A missing default customer does not stop the counter: the error is logged and the sale
    // starts without one.
    try {
      cliente = ClientePadraoService::instance().ensureClientePadrao();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[PDV] Erro ao obter cliente padrão: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  clienteSelecionado_ = cliente;
  // The identifier kept with the sale comes before the customer's name. setText does not fire
  // textEdited, so this does not run aoMudarTextoCliente and take the customer off again.
  campoCliente_->setText(pdv->identificador().value_or(cliente ? cliente->nome : QString()));
  pdv->definirCliente(cliente);
  pdv->carregarVendasSuspensas(caixaId);
  // If the reconciliation cannot be started, a std::exception is logged and the start-up goes on
  // to the pending check and the drawing.
  try {
    if (deps_.reconciliarPagamentos)
      deps_.reconciliarPagamentos();
    else
      PagamentoAcompanhamentoService::instance().reconciliarTodasTentativasNaoResolvidas();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Reconciliação de pagamentos não iniciada: %1").arg(QString::fromUtf8(e.what())));
  }
  verificarPendenciasEstornoFinanceiro();
  redesenhar();
  requestBarcodeFocus();
  emit iniciada();
}

void PDVScreen::verificarPendenciasEstornoFinanceiro() {
  // A copy, since it is moved into the worker below and deps_ has to keep its own.
  auto contar = deps_.contarPagamentosPendentes;
  if (!contar)
    contar = [] {
      const PagamentoTransacaoRepository repo;
      // The first number of the pair is the total and the second the part to refund: two
      // transactions to reconcile and one approval without a sale give (3, 1).
      const int aEstornar = static_cast<int>(repo.getAprovadasSemVenda().size());
      return std::pair{static_cast<int>(repo.getTransacoesPendentesReconciliacao().size()) + aEstornar, aEstornar};
    };
  QPointer<PDVScreen> self(this);
  runInBackground<std::pair<int, int>>(this, std::move(contar), [self](std::pair<int, int> n, std::exception_ptr erro) {
    // No alert is shown after an error, with a total of zero or when the screen was hidden while
    // the count ran.
    if (!self || erro || n.first <= 0 || !self->isVisible()) return;
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDIDO");
    o.autoClose = false;
    // the approvals to refund have their list, where they are refunded and leave this alert
    if (n.second > 0) {
      o.confirmText = QStringLiteral("VER PAGAMENTOS");
      o.cancelText = QStringLiteral("ENTENDIDO");
      o.onConfirm = [self] {
        if (!self) return;
        // Made without an owner to delete it later, hence the attribute that frees it on closing.
        auto* d = new PagamentosAEstornarDialog(self);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->openOver();
      };
    }
    showBlurredPopup(self,
                     QStringLiteral("Existe(m) %1 pagamento(s) eletrônico(s) aguardando confirmação de estorno ou "
                                    "reconciliação com a adquirente. Verifique a situação antes de operar.")
                         .arg(n.first),
                     QStringLiteral("Alerta Financeiro: Pagamentos Pendentes"), PopupType::warning, o);
  });
}

// ---------------------------------------------------------------- focus and quantity

void PDVScreen::requestBarcodeFocus() {
  // A hidden field that took the focus would receive keys meant for another screen.
  if (!isVisible()) return;
  campoCodigo_->setFocus(Qt::OtherFocusReason);
  QPointer<PDVScreen> self(this);
  // A second try once the current event is done, because a closing dialog or a finishing click can
  // take the focus after the call above. It leaves the quantity field alone if the operator went
  // there, and does not reach behind a modal dialog.
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible() && !self->campoCodigo_->hasFocus() && !self->campoQuantidade_->hasFocus() &&
        !QApplication::activeModalWidget())
      self->campoCodigo_->setFocus(Qt::OtherFocusReason);
  });
}

// The result is above zero in each case: an empty, unreadable, zero or negative text gives 1, and
// so does a setting that forbids changing it.
double PDVScreen::quantidadeAtual() const {
  if (!permiteAlterarQuantidade()) return 1;
  QString t = campoQuantidade_->text().trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double q = t.toDouble(&ok);
  return ok && q > 0 ? q : 1;
}

// Writes back the value that would be used, so the field does not stay empty or half typed.
void PDVScreen::sanitizarQuantidade() { campoQuantidade_->setText(PdvEntrada::formatarQuantidade(quantidadeAtual())); }

// The provider and the field each hold a quantity. Both go back to 1 together, because the F4
// dialog starts from the provider's value and would otherwise offer the last one again.
void PDVScreen::resetQuantidade() {
  deps_.pdv->setQuantityInput(1);
  campoQuantidade_->setText(QStringLiteral("1"));
  campoQuantidade_->setCursorPosition(1);
}

void PDVScreen::focarQuantidade() {
  if (!permiteAlterarQuantidade()) {
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDIDO");
    o.autoClose = false;
    showBlurredPopup(this,
                     QStringLiteral("As configurações da empresa não permitem alterar a quantidade de itens no PDV."),
                     QStringLiteral("Quantidade Bloqueada"), PopupType::warning, o,
                     [self = QPointer<PDVScreen>(this)](std::optional<bool>) {
                       if (self) self->requestBarcodeFocus();
                     });
    return;
  }
  // Emptied so that the digits typed next replace the old quantity. If nothing is typed, the loss
  // of focus puts 1 back through sanitizarQuantidade.
  campoQuantidade_->clear();
  campoQuantidade_->setFocus(Qt::ShortcutFocusReason);
}

void PDVScreen::abrirModalQuantidade() {
  if (!permiteAlterarQuantidade()) {
    // Called for its refusal: with the setting off it only shows the message and returns.
    focarQuantidade();
    return;
  }
  auto* d = new AppOverlayDialog(this, 0.45, true);
  d->setObjectName(QStringLiteral("pdvModalQuantidade"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  auto* l = new QVBoxLayout(d->card());
  l->setContentsMargins(24, 20, 24, 20);
  l->setSpacing(10);
  l->addWidget(rotuloPdv(QStringLiteral("Alterar Quantidade (F4)"), QStringLiteral("font-size:18px; font-weight:700;"),
                         d->card()));
  l->addWidget(rotuloPdv(QStringLiteral("Informe a quantidade para o próximo item a ser escaneado:"),
                         QStringLiteral("color:#475569;"), d->card()));
  l->addWidget(rotuloPdv(QStringLiteral("Quantidade"), QStringLiteral("font-size:12px; color:#64748B;"), d->card()));
  auto* campo = new QLineEdit(CurrencyFormatter::formatQuantity(deps_.pdv->quantityInput()), d->card());
  campo->setObjectName(QStringLiteral("pdvModalQuantidadeCampo"));
  campo->setPlaceholderText(QStringLiteral("Ex: 2, 5, 1.500"));
  // At most three decimals, so an amount in kilograms can go down to the gram.
  campo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*[.,]?\\d{0,3}")), campo));
  LeitorCodigoGuarda::instalar(campo);  // a code scanned now is no quantity
  campo->selectAll();
  l->addWidget(campo);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  // The dialog deletes itself on closing, so the button handlers hold it through a guarded
  // pointer.
  QPointer<AppOverlayDialog> dp(d);
  QPointer<PDVScreen> self(this);
  // Shared by the button and the Enter key. The plain pointer to the field is valid only as long
  // as the dialog that owns it, which is why the dialog is tested first.
  auto confirmar = [dp, self, campo] {
    if (!dp || !self) return;
    const double v = MaskUtils::parseBrDouble(campo->text(), 1);
    // Provider and field are written together, because the next scan reads the field and the next
    // opening of this dialog reads the provider.
    self->deps_.pdv->setQuantityInput(v);
    self->campoQuantidade_->setText(PdvEntrada::formatarQuantidade(v));
    self->campoQuantidade_->setCursorPosition(self->campoQuantidade_->text().size());
    dp->accept();
  };
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [dp] {
    if (dp) dp->reject();
  }));
  auto* ok = AppButton::primary(QStringLiteral("Confirmar"), confirmar);
  ok->setObjectName(QStringLiteral("pdvModalQuantidadeConfirmar"));
  botoes->addWidget(ok);
  l->addLayout(botoes);
  connect(campo, &QLineEdit::returnPressed, d, confirmar);
  // finished comes after confirming and after cancelling alike, so the focus returns on both ways
  // out.
  connect(d, &QDialog::finished, this, [self] {
    if (self) self->requestBarcodeFocus();
  });
  d->openOver();
  campo->setFocus();
}

void PDVScreen::abrirModalPesquisa(const QString& consultaInicial) {
  if (!acoes_.pesquisarProduto) {
    executar({}, QStringLiteral("A pesquisa de produtos"));
    return;
  }
  QPointer<PDVScreen> self(this);
  acoes_.pesquisarProduto(consultaInicial, [self](std::optional<ProdutoBuscaItem> hit) {
    if (!self) return;
    // No hit means that nothing was chosen. A choice is ignored if the screen was hidden
    // meanwhile, while the focus request is made in both cases.
    if (hit && self->isVisible()) self->incluirEscolhaDaPesquisa(*hit);
    self->requestBarcodeFocus();
  });
}

void PDVScreen::incluirEscolhaDaPesquisa(const ProdutoBuscaItem& hit) {
  // Asked before the quantity is read and reset: with the drawer closed the quantity stays in its
  // field and is still there when the waiting code goes in.
  if (aguardaCaixaComAEscolha(hit)) return;
  const double q = quantidadeAtual();
  // the search dialog is one more road into the cart: the same checks as a scan
  if (validarQuantidadeParaInclusao(hit.produto, q))
    processarAdicionarProduto(hit.produto, q, hit.embalagem, false, true);
  campoCodigo_->clear();
  resetQuantidade();
}

// Stores the unfinished sale; iniciar loads the last one stored, so a cart survives a crash.
void PDVScreen::autoSalvarVenda() { deps_.pdv->autoSalvarVendaEmAberto(); }

std::optional<int> PDVScreen::linhaSelecionada() const { return tabela_->linhaSelecionada(); }

void PDVScreen::setLinhaSelecionada(std::optional<int> indiceCarrinho) { tabela_->setLinhaSelecionada(indiceCarrinho); }

void PDVScreen::redefinirClientePadrao() {
  // The provider can refuse the change, and then the field must go back to the customer who is
  // still on the sale.
  if (!deps_.pdv->resetarParaClientePadrao()) {
    recusarCliente();
    return;
  }
  clienteSelecionado_ = deps_.pdv->cliente();
  campoCliente_->setText(clienteSelecionado_ ? clienteSelecionado_->nome : QString());
  // Free text typed earlier would otherwise stay on the sale beside the default customer.
  deps_.pdv->definirIdentificador(std::nullopt);
  redesenhar();
}

void PDVScreen::recusarCliente() {
  // The provider kept its own customer, so the screen is set back from there and not from its own
  // copy. The name replaces whatever was typed.
  const std::optional<ClienteModel> c = deps_.pdv->cliente();
  mostrarCliente(c, c ? c->nome : QString());
  if (isVisible())
    AppToast::warning(this, deps_.pdv->mensagemErro().value_or(QStringLiteral("O cliente não foi alterado.")));
}

void PDVScreen::mostrarCliente(const std::optional<ClienteModel>& cliente, const QString& texto) {
  const QSignalBlocker bloqueio(campoCliente_);  // the holder is told by the caller
  clienteSelecionado_ = cliente;
  campoCliente_->setText(texto);
  redesenhar();
}

void PDVScreen::aoMudarTextoCliente(const QString& texto) {
  const QString t = texto.trimmed();
  // One more character is enough to make the two differ: with "Ana" selected, typing "Ana M"
  // removes her from the sale and leaves "Ana M" as a free identifier.
  if (clienteSelecionado_ && t != clienteSelecionado_->nome) {
    // typing over a registered customer takes them off the sale
    if (!deps_.pdv->definirCliente(std::nullopt)) {
      recusarCliente();
      return;
    }
    clienteSelecionado_.reset();
  }
  // An empty text is passed as no identifier at all, not as an empty one.
  deps_.pdv->definirIdentificador(t.isEmpty() ? std::nullopt : std::optional<QString>(t));
  autoSalvarVenda();
  redesenhar();
}

// ---------------------------------------------------------------- keys

bool PDVScreen::eventFilter(QObject* watched, QEvent* event) {
  // The handlers return true for a key they have used up; false lets the field treat it as
  // ordinary input.
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (watched == campoCodigo_) return tratarTeclaCodigo(k);
    if (watched == campoQuantidade_) return tratarTeclaQuantidade(k);
  }
  // The event is not consumed, because the line edit has its own work to do when it loses the
  // focus.
  if (event->type() == QEvent::FocusOut && watched == campoQuantidade_) sanitizarQuantidade();
  return QWidget::eventFilter(watched, event);
}

void PDVScreen::moverDestaque(int novo, bool saltar) {
  const int n = static_cast<int>(sugestoes_->hits().size());
  sugestoes_->registrarMovimentoTeclado();
  // The highlight stops at both ends: with 3 hits, going 5 down from 1 gives 2. The inner max
  // covers an empty list, where n - 1 is -1 and std::clamp would have its limits in the wrong
  // order.
  sugestoes_->setDestacado(std::clamp(novo, 0, std::max(0, n - 1)), saltar);
}

bool PDVScreen::tratarTeclaCodigo(QKeyEvent* e) {
  // A held key may go on moving the highlight, but its repeats must not submit a code or ask to
  // cancel the sale.
  const bool repetida = e->isAutoRepeat();
  const int tecla = e->key();
  // While the list is open the arrows, Page Up, Page Down, Home, End and Escape belong to it.
  // Other keys, among them Enter and Tab, go on to the steps below.
  if (sugestoesAbertas()) {
    const int atual = sugestoes_->destacado();
    const int n = static_cast<int>(sugestoes_->hits().size());
    switch (tecla) {
      case Qt::Key_Down:
        moverDestaque(atual + 1, repetida);
        return true;
      case Qt::Key_Up:
        moverDestaque(atual - 1, repetida);
        return true;
      case Qt::Key_PageDown:
        moverDestaque(atual + 5, repetida);
        return true;
      case Qt::Key_PageUp:
        moverDestaque(atual - 5, repetida);
        return true;
      case Qt::Key_Home:
        moverDestaque(0, false);
        return true;
      case Qt::Key_End:
        moverDestaque(n - 1, false);
        return true;
      case Qt::Key_Escape:
        if (!repetida) fecharSugestoes();
        return true;
      default:
        break;
    }
  }
  if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && !repetida) {
    const QString texto = campoCodigo_->text().trimmed();
    const int destacado = sugestoes_->destacado();
    // Text that looks like a barcode is submitted even with the list open, since it names its
    // product by itself. Anything else, such as part of a name, takes the highlighted hit.
    if (sugestoesAbertas() && !PdvEntrada::pareceCodigoDeBarras(texto) && destacado >= 0 &&
        destacado < sugestoes_->hits().size()) {
      // Copied, because fecharSugestoes empties the list the hit comes from.
      const ProdutoBuscaItem hit = sugestoes_->hits().at(destacado);
      fecharSugestoes();
      campoCodigo_->clear();
      requestBarcodeFocus();
      adicionarItemDaBusca(hit);
    } else {
      fecharSugestoes();
      // Read before the clear. An empty text is submitted too: submeterCodigo takes Enter on an
      // empty field as the wish to finish the sale.
      const QString t = campoCodigo_->text();
      campoCodigo_->clear();
      sugestaoTimer_->stop();
      requestBarcodeFocus();
      submeterCodigo(t);
    }
    return true;
  }
  // Tab leads to the quantity, not to the next widget in the focus order, so its normal handling
  // is stopped.
  if (tecla == Qt::Key_Tab && !repetida) {
    fecharSugestoes();
    focarQuantidade();
    return true;
  }
  const int linhas = static_cast<int>(deps_.pdv->cart().size());
  const std::optional<int> sel = linhaSelecionada();
  switch (tecla) {
    case Qt::Key_Down:
      // With an empty cart the key is left to the line edit.
      if (linhas == 0) return false;
      // Down moves towards the lower cart indices and starts at the last line: with 3 lines it
      // selects 2, 1, 0 and then stays at 0.
      setLinhaSelecionada(!sel ? linhas - 1 : std::max(0, *sel - 1));
      return true;
    case Qt::Key_Up:
      if (!sel) return false;
      // Up goes the opposite way and, once past the last line, drops the selection: with 3 lines,
      // 0, 1, 2, none.
      setLinhaSelecionada(*sel + 1 >= linhas ? std::nullopt : std::optional<int>(*sel + 1));
      return true;
    case Qt::Key_Delete:
      // With no line selected, Delete keeps its usual meaning and edits the text of the field.
      if (!sel || linhas == 0) return false;
      executar(acoes_.removerItemSelecionado, QStringLiteral("A remoção de itens"));
      return true;
    case Qt::Key_Escape:
      // An Escape held down after it has closed the suggestions arrives here. Swallowing the
      // repeats keeps it from going on to drop the selection or ask for the cancellation.
      if (repetida) return true;
      // Escape works in steps: a selected line is only deselected, and the next press asks to
      // cancel the sale. With an empty cart there is nothing to cancel.
      if (!sel) {
        if (linhas == 0) return false;
        executar(acoes_.confirmarLimparCarrinho, QStringLiteral("O cancelamento da venda"));
      } else {
        setLinhaSelecionada(std::nullopt);
      }
      return true;
    default:
      return false;
  }
}

bool PDVScreen::tratarTeclaQuantidade(QKeyEvent* e) {
  switch (e->key()) {
    // Escape throws the typed quantity away and goes back to 1, while Tab and Enter below keep it;
    // all three lead back to the code field.
    case Qt::Key_Escape:
      resetQuantidade();
      requestBarcodeFocus();
      return true;
    case Qt::Key_Backtab:
      AppKeyboardNavigation::previousFocus(campoQuantidade_);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      sanitizarQuantidade();
      requestBarcodeFocus();
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- typing and suggestions

bool PDVScreen::sugestoesAbertas() const { return sugestoes_->isVisible() && !sugestoes_->hits().isEmpty(); }

void PDVScreen::aoMudarTextoCodigo(const QString& texto) {
  // Takes a multiplier off the text while it is typed. If quantities are locked, it is removed
  // with a warning; alone, it moves to the quantity field and leaves this one empty; with a term,
  // the quantity moves and the term stays. What remains is searched after the pause of the timer.
  const MultiplicadorParseResult p = ProdutoBuscaInteligenteService::parseEntrada(texto);
  if (p.temMultiplicador && !permiteAlterarQuantidade()) {
    sugestaoTimer_->stop();
    resetQuantidade();
    // Without the blocker, setText would call this same method again from within itself.
    const QSignalBlocker b(campoCodigo_);
    campoCodigo_->setText(p.termo);
    campoCodigo_->setCursorPosition(p.termo.size());
    if (isVisible())
      AppToast::warning(this, QStringLiteral("A empresa não permite alterar quantidade de itens no PDV"));
    return;
  }
  QString termo = texto;
  if (p.apenasMultiplicador) {
    sugestaoTimer_->stop();
    // A multiplier of 3 with nothing after it sets the quantity for the next item: both copies
    // become 3 and the code field is ready for the scan.
    deps_.pdv->setQuantityInput(*p.multiplicador);
    campoQuantidade_->setText(PdvEntrada::formatarQuantidade(*p.multiplicador));
    {
      const QSignalBlocker b(campoCodigo_);
      campoCodigo_->clear();
    }
    fecharSugestoes();
    requestBarcodeFocus();
    return;
  }
  if (p.temMultiplicador) {
    sugestaoTimer_->stop();
    deps_.pdv->setQuantityInput(*p.multiplicador);
    campoQuantidade_->setText(PdvEntrada::formatarQuantidade(*p.multiplicador));
    // Left alone when the text is already the bare term, so the cursor is not moved for nothing.
    if (campoCodigo_->text() != p.termo) {
      const QSignalBlocker b(campoCodigo_);
      campoCodigo_->setText(p.termo);
      campoCodigo_->setCursorPosition(p.termo.size());
    }
    termo = p.termo;
  }
  termo = termo.trimmed();
  sugestaoTimer_->stop();
  // The old handler holds the old term. Without this, each change would add one more connection
  // and a single timeout would search for all the terms typed so far.
  sugestaoTimer_->disconnect(this);
  ++geracaoBusca_;  // an answer still on its way is for a text no longer there
  buscandoIndicador_->hide();
  if (termo.isEmpty()) {
    fecharSugestoes();
    return;
  }
  connect(sugestaoTimer_, &QTimer::timeout, this, [this, termo] { executarBuscaSugestoes(termo); });
  sugestaoTimer_->start();
}

void PDVScreen::executarBuscaSugestoes(const QString& texto) {
  if (!isVisible()) return;
  // Numbers the search. If this one is 5 and a further key raises the counter to 6, the answer to
  // 5 no longer matches and is dropped.
  const int minha = ++geracaoBusca_;
  buscandoIndicador_->show();
  // on a worker: the window keeps taking keys and scans while the catalogue is searched; an
  // answer that arrives after newer typing is dropped
  runInBackground<QList<ProdutoBuscaItem>>(
      this, [busca = deps_.buscarSugestoes, texto] { return busca(texto); },
      [this, minha](QList<ProdutoBuscaItem> hits, std::exception_ptr erro) {
        // Left before the indicator is touched, because by now it belongs to the newer search.
        if (minha != geracaoBusca_) return;
        buscandoIndicador_->hide();
        if (erro) Log::warn(QStringLiteral("[PDV] Erro na busca de sugestões: %1").arg(describeException(erro)));
        // The empty field is tested beside the counter because a clear made with the signals
        // blocked does not raise it, and suggestions must not open under an empty field.
        if (erro || campoCodigo_->text().trimmed().isEmpty() || hits.isEmpty()) {
          fecharSugestoes();
          return;
        }
        abrirSugestoes(hits);
      });
}

void PDVScreen::abrirSugestoes(const QList<ProdutoBuscaItem>& hits) {
  sugestoes_->setHits(hits);
  // The first hit is highlighted from the start, so Enter takes it without any arrow key.
  sugestoes_->setDestacado(0, true);
  // Shown before it is placed, since posicionarSugestoes skips a hidden list.
  sugestoes_->show();
  posicionarSugestoes();
}

void PDVScreen::fecharSugestoes() {
  if (!sugestoes_->isVisible()) return;
  sugestoes_->hide();
  // Emptied as well as hidden, so no later key or index can pick a product from an old search.
  sugestoes_->setHits({});
}

// A closed drawer keeps a chosen product waiting by its code, as it keeps a scan, with the
// quantity typed: it goes in once the drawer opens.
bool PDVScreen::aguardaCaixaComAEscolha(const ProdutoBuscaItem& hit) {
  const QString barras = hit.produto.codigoBarras.value_or(QString()).trimmed();
  // The package's barcode comes first, so the code that goes in later can lead back to the package
  // and not just to the product. Then come the product's barcode and, if that is blank, its
  // internal code.
  const QString codigo = hit.embalagem      ? hit.embalagem->codigoBarras.trimmed()
                         : barras.isEmpty() ? hit.produto.codigoInterno.trimmed()
                                            : barras;
  // A choice without any code has nothing to wait by, so it is let through here;
  // processarAdicionarProduto asks about the drawer again before adding it.
  if (codigo.isEmpty() || caixaProntoParaVender(codigo)) return false;
  fecharSugestoes();
  return true;
}

void PDVScreen::adicionarItemDaBusca(const ProdutoBuscaItem& hit) {
  sugestaoTimer_->stop();
  // Has to come before the clear below, because the waiting code is kept in that same field.
  if (aguardaCaixaComAEscolha(hit)) return;
  fecharSugestoes();
  campoCodigo_->clear();
  requestBarcodeFocus();
  // Read before resetQuantidade puts it back to 1.
  const double q = quantidadeAtual();
  if (!(q > 0)) return;
  if (validarQuantidadeParaInclusao(hit.produto, q)) {
    processarAdicionarProduto(hit.produto, q, hit.embalagem);
    campoCodigo_->clear();
  }
  resetQuantidade();
  requestBarcodeFocus();
}

// ---------------------------------------------------------------- codes

void PDVScreen::submeterCodigo(const QString& bruto) {
  sugestaoTimer_->stop();
  // Entry point for a code, scanned or typed. An empty text means Enter on an empty field, which
  // finishes the sale when there is one.
  const QString texto = bruto.trimmed();
  if (!texto.isEmpty()) {
    // a scanner that delivers one code twice (key handler and submit) adds it once
    if (texto == ultimoCodigo_ && ultimoCodigoEm_.elapsed() < kJanelaMesmoCodigoMs) return;
    ultimoCodigo_ = texto;
    ultimoCodigoEm_.restart();
    // The code is already back in the field and waits there for the opening, so this way out must
    // not clear it.
    if (!caixaProntoParaVender(texto)) {
      fecharSugestoes();
      return;
    }
    campoCodigo_->clear();
    requestBarcodeFocus();
    // Goes through a queue because another code can arrive while one is being handled, for example
    // if a dialog is open; the codes are then handled in the order they came.
    fila_.append(texto);
    processarFila();
    return;
  }
  fecharSugestoes();
  // Finishes only a cart with items, and only when no code is still queued that belongs to the
  // same sale.
  if (!deps_.pdv->carrinhoVazio() && fila_.isEmpty())
    executar(acoes_.finalizarVenda, QStringLiteral("A finalização da venda"));
  campoCodigo_->clear();
  requestBarcodeFocus();
}

void PDVScreen::processarFila() {
  // A call made from within the loop returns at once; the loop that is running finds the new code
  // in fila_.
  if (filaRodando_) return;
  filaRodando_ = true;
  QPointer<PDVScreen> self(this);
  // Handling a code may end with the screen destroyed, so the pointer is tested before the queue
  // is touched, on each pass.
  while (self && !fila_.isEmpty()) {
    const QString codigo = fila_.takeFirst();
    // A code that fails with a std::exception is logged and dropped, and the ones behind it still
    // go in.
    try {
      processarCodigoIndividual(codigo);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[PDV] Erro no processamento da fila de leitor: %1").arg(QString::fromUtf8(e.what())));
    }
    // the code is handled here, not later: a copy of it delivered while it was being
    // handled still falls inside the window on a slow terminal
    if (self && codigo == ultimoCodigo_) ultimoCodigoEm_.restart();
  }
  // With the screen gone no member may be touched, not even the flag.
  if (!self) return;
  filaRodando_ = false;
  requestBarcodeFocus();
}

void PDVScreen::recusarInclusao() {
  resetQuantidade();
  // The provider's own message explains the refusal; the general sentence stands in when it has
  // none.
  mostrarRecusa({QStringLiteral("prod_codigo_invalido"), QStringLiteral("Item Não Incluído"),
                 deps_.pdv->mensagemErro().value_or(QStringLiteral("O item não foi incluído na venda."))});
}

void PDVScreen::mostrarRecusa(const RecusaInclusao& recusa) {
  // The sound is played even when the screen is hidden, the message only when it is visible.
  tocar(recusa.som);
  if (!isVisible()) return;
  BlurredPopupOptions o;
  o.confirmText = QStringLiteral("ENTENDIDO");
  o.autoClose = false;
  showBlurredPopup(this, recusa.texto, recusa.titulo, PopupType::warning, o,
                   [self = QPointer<PDVScreen>(this)](std::optional<bool>) {
                     if (self) self->requestBarcodeFocus();
                   });
}

// Shows the refusal itself, so callers need only look at the result and not report again. Without
// a settings provider negative stock is accepted.
bool PDVScreen::validarQuantidadeParaInclusao(const ProdutoModel& produto, double quantidade) {
  const bool negativo = !deps_.configuracao || deps_.configuracao->permitirEstoqueNegativo();
  if (const auto recusa = PdvEntrada::validarQuantidade(produto, quantidade, negativo)) {
    mostrarRecusa(*recusa);
    return false;
  }
  return true;
}

void PDVScreen::abrirNaoEncontrado(const QString& codigo, const QString& titulo) {
  // Emptied first, so the next scan is not typed after the unknown code.
  campoCodigo_->clear();
  resetQuantidade();
  requestBarcodeFocus();
  // The alert is on unless the settings turn it off. An error in the player is swallowed, so the
  // message below still appears.
  if (!deps_.configuracao || deps_.configuracao->pdvSomAlertaNaoEncontrado()) {
    try {
      deps_.tocarErroLeitura(deps_.configuracao ? deps_.configuracao->pdvTipoSomNaoEncontrado()
                                                : QStringLiteral("erro_beep_duplo"));
    } catch (...) {
    }
  }
  if (!isVisible()) return;
  showProdutoNaoEncontradoModal(this, codigo, titulo, [self = QPointer<PDVScreen>(this)](std::optional<bool>) {
    if (self) self->requestBarcodeFocus();
  });
}

void PDVScreen::processarCodigoIndividual(const QString& codigo) {
  const bool podeQtd = permiteAlterarQuantidade();
  // The queue holds the text as it was submitted, so its multiplier is read here too and not taken
  // from what the field did while typing.
  const MultiplicadorParseResult p = ProdutoBuscaInteligenteService::parseEntrada(codigo);
  double quantidade = podeQtd ? quantidadeAtual() : 1;
  QString termo = codigo.trimmed();
  if (p.temMultiplicador) {
    if (podeQtd) {
      quantidade = *p.multiplicador;
      campoQuantidade_->setText(PdvEntrada::formatarQuantidade(quantidade));
    } else {
      // A multiplier that is not allowed is ignored without refusing the product: with 3 before
      // the code, one unit goes in.
      resetQuantidade();
      quantidade = 1;
    }
    termo = p.termo.trimmed();
  }
  // Only a quantity was given; it stays in its field for the next product and nothing is looked
  // up.
  if (p.apenasMultiplicador) {
    campoCodigo_->clear();
    fecharSugestoes();
    requestBarcodeFocus();
    return;
  }
  if (termo.isEmpty()) {
    fecharSugestoes();
    if (!deps_.pdv->carrinhoVazio() && fila_.isEmpty())
      executar(acoes_.finalizarVenda, QStringLiteral("A finalização da venda"));
    campoCodigo_->clear();
    requestBarcodeFocus();
    return;
  }
  // With the list open, a text that matches a code of the listed products goes on to the resolver,
  // which looks it up as a code. A text that matches none of them stands for the highlighted hit.
  if (sugestoesAbertas()) {
    const auto& hits = sugestoes_->hits();
    int d = sugestoes_->destacado();
    // A highlight outside the list falls back to the first hit; the list is not empty here, as
    // sugestoesAbertas has checked.
    if (d < 0 || d >= hits.size()) d = 0;
    const ProdutoBuscaItem& hit = hits.at(d);
    auto igual = [&](const std::optional<QString>& c) { return c && *c == termo; };
    const bool doDestacado = igual(hit.produto.codigoBarras) || hit.produto.codigoInterno == termo ||
                             igual(hit.produto.codigoBalanca) ||
                             (hit.embalagem && hit.embalagem->codigoBarras == termo);
    bool deAlgum = false;
    for (const ProdutoBuscaItem& h : hits)
      deAlgum = deAlgum || igual(h.produto.codigoBarras) || h.produto.codigoInterno == termo;
    if (!doDestacado && !deAlgum) {
      // Copied for the same reason as in tratarTeclaCodigo: adding it closes the list it lives in.
      const ProdutoBuscaItem escolhido = hit;
      adicionarItemDaBusca(escolhido);
      campoCodigo_->clear();
      requestBarcodeFocus();
      return;
    }
  }
  fecharSugestoes();

  const ResolucaoCodigoPdv r = deps_.resolverCodigo(termo);
  using Tipo = ResolucaoCodigoPdv::Tipo;
  switch (r.tipo) {
    case Tipo::etiqueta: {
      // The label brings its own quantity, or 1 if it has none, so the one typed in the field is
      // not used.
      const double q = r.quantidade.value_or(1);
      if (validarQuantidadeParaInclusao(*r.produto, q)) {
        // The first flag says that the item comes from a scale label, which keeps
        // processarAdicionarProduto from asking for its weight again. The label's price goes along
        // with it.
        processarAdicionarProduto(*r.produto, q, std::nullopt, true, false, r.precoEtiqueta);
        campoCodigo_->clear();
        resetQuantidade();
      } else {
        campoCodigo_->clear();
      }
      requestBarcodeFocus();
      return;
    }
    case Tipo::produto:
      if (validarQuantidadeParaInclusao(*r.produto, quantidade)) {
        processarAdicionarProduto(*r.produto, quantidade, r.embalagem);
        campoCodigo_->clear();
        resetQuantidade();
      } else {
        // When the quantity check refuses the product, only the code is cleared; the quantity
        // stays in view for the operator to correct.
        campoCodigo_->clear();
      }
      requestBarcodeFocus();
      return;
    case Tipo::buscaUnica:
      // A single result counts as chosen: it takes the same road as a pick from the list, with its
      // checks and the reset of the quantity.
      adicionarItemDaBusca(r.hits.first());
      campoCodigo_->clear();
      requestBarcodeFocus();
      return;
    case Tipo::sugestoes:
      if (isVisible()) abrirSugestoes(r.hits);
      // submeterCodigo has already emptied the field, so this clear normally changes nothing. On a
      // field with text it would fire textChanged and close the list just opened.
      campoCodigo_->clear();
      requestBarcodeFocus();
      return;
    case Tipo::etiquetaNaoEncontrada:
      abrirNaoEncontrado(r.codigoExibido, QStringLiteral("Produto de Balança não encontrado"));
      return;
    case Tipo::naoEncontrado:
      abrirNaoEncontrado(termo, QStringLiteral("Produto não encontrado"));
      return;
    case Tipo::pesquisaRecusada:
      campoCodigo_->clear();
      resetQuantidade();
      mostrarRecusa({QStringLiteral("prod_codigo_invalido"), QStringLiteral("Pesquisa Não Permitida"), r.recusa});
      return;
  }
}

void PDVScreen::processarAdicionarProduto(const ProdutoModel& produto, double quantidade,
                                          const std::optional<ProdutoEmbalagemModel>& embalagem,
                                          bool veioDeEtiquetaBalanca, bool veioDePesquisaManual,
                                          std::optional<qint64> precoEtiqueta) {
  // Scans, suggestions and the search dialog all end here, so the drawer is asked about once more.
  // No code is passed, so nothing is left waiting.
  if (!caixaProntoParaVender()) return;
  PDVProvider* pdv = deps_.pdv;
  // Taken before the item goes in, because afterwards the cart is no longer empty and the first
  // item could not be told from the rest.
  const bool estavaVazio = pdv->carrinhoVazio();
  const bool somLigado = !deps_.configuracao || deps_.configuracao->pdvSomSucessoLeitura();
  QPointer<PDVScreen> self(this);
  // Asks for the consumer's number once per sale, at the first item. It keeps quiet if the setting
  // is off, a number is already there or a customer other than the default one is on the sale.
  auto perguntarCpf = [self, estavaVazio] {
    if (!self || !estavaVazio || !self->isVisible() || !self->deps_.configuracao) return;
    if (!self->deps_.configuracao->pdvSolicitarCpfPrimeiroItem()) return;
    PDVProvider* p = self->deps_.pdv;
    if (p->cpfAvulso()) return;
    if (p->cliente() && !p->cliente()->isPadrao) return;
    self->executar(self->acoes_.identificacaoNfce, QStringLiteral("A identificação do consumidor"));
  };

  // Only a weighable product with a quantity of exactly 1 and no scale label goes on to the scale.
  // A typed 0.35 is taken as a weight already known, while 1 is what an untouched field gives and
  // so counts as no weight.
  if (!PdvEntrada::isProdutoPesavel(produto) || quantidade != 1 || veioDeEtiquetaBalanca) {
    if (!pdv->adicionarProduto(produto, embalagem, quantidade, precoEtiqueta, veioDeEtiquetaBalanca)) {
      recusarInclusao();
      return;
    }
    if (somLigado) {
      tocar(veioDePesquisaManual    ? QStringLiteral("prod_busca_manual")
            : veioDeEtiquetaBalanca ? QStringLiteral("prod_balanca_lida")
                                    : QStringLiteral("prod_adicionado"));
    }
    // Saved and reset before the question about the number, so the item is already stored while
    // that dialog is open.
    autoSalvarVenda();
    resetQuantidade();
    perguntarCpf();
    return;
  }
  if (!acoes_.pesarProduto) {
    // never sell a weighed product as one kilogram by mistake
    mostrarRecusa({QStringLiteral("prod_codigo_invalido"), QStringLiteral("Pesagem indisponível"),
                   QStringLiteral("A balança não está disponível neste terminal. Informe o peso na quantidade (F4) "
                                  "antes de ler o produto.")});
    perguntarCpf();
    return;
  }
  // The first callback receives the weight and answers whether the item went in; the second
  // restores the counter afterwards. Product and package are captured by copy, because the
  // weighing may end after this call has returned and its references are gone.
  acoes_.pesarProduto(
      produto,
      [self, produto, embalagem, somLigado](double peso) {
        // A weight that arrives for a closed or hidden counter is turned down and does not change
        // the cart.
        if (!self || !self->isVisible()) return false;
        // the scale's dialog shows why the weighed item stayed out
        if (!self->deps_.pdv->adicionarProduto(produto, embalagem, peso, std::nullopt, true))
          throw std::runtime_error(self->deps_.pdv->mensagemErro().value_or(QString()).toStdString());
        // Reached only when the provider took the item, since a refusal has already left through
        // the exception.
        if (somLigado) self->tocar(QStringLiteral("prod_balanca_lida"));
        self->autoSalvarVenda();
        self->resetQuantidade();
        return true;
      },
      [self, perguntarCpf] {
        if (!self) return;
        // The focus is asked for before the question, so a dialog that opens for the number can
        // take the keyboard after it.
        self->requestBarcodeFocus();
        perguntarCpf();
      });
}
