/*
 * Draws the installer as a fixed frame with a side bar and one of three pages, chosen from the
 * service's current step. The buttons start the installation or leave; the service answers with
 * its changed signal, and redesenhar then throws away both columns and builds them again from
 * progress(). Pages are therefore snapshots that are never updated in place, and what must survive
 * a redraw (the open details, the checkbox, the pulse animation) lives in members of the screen.
 * The helpers at the top make the styled labels, buttons, markers and the progress ring that the
 * pages share.
 */
#include "screens/installer/balcora_installer_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include "core/constants/app_version.h"
#include "services/installer/installer_service.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Inserted into the style sheets with arg(). The ring's paintEvent and the rich-text spans spell
// the same blue out again, so a change of colour has to be made there too.
const QString kInstAzul = QStringLiteral("#0066FF");
const QString kInstTexto = QStringLiteral("#0F172A");
const QString kInstSec = QStringLiteral("#64748B");

// Wraps by default, which lets long texts follow the column width; badges and short states switch
// it off afterwards to stay on one line. The name is what redraw code or a search can find the
// label by.
QLabel* rotuloInst(const QString& t, const QString& estilo, QWidget* p, const QString& nome = {}) {
  auto* l = new QLabel(t, p);
  l->setStyleSheet(estilo);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// The primary style keeps a 2 px border in both states, so focus changes its colour and not its
// size. Both %1 marks in a style are filled by the same argument.
QPushButton* botaoInst(const QString& t, bool primario, QWidget* p, const QString& nome) {
  auto* b = new QPushButton(t, p);
  b->setObjectName(nome);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(40);
  // the sheet draws the whole button, so it draws the focus too: a ring the keys can follow
  b->setStyleSheet(primario ? QStringLiteral("QPushButton{background:%1; color:white; border:2px solid %1; "
                                             "border-radius:8px; padding:0 22px; font-weight:bold; font-size:14px;}"
                                             "QPushButton:focus{border:2px solid #0F172A;}")
                                  .arg(kInstAzul)
                            : QStringLiteral("QPushButton{background:white; color:%1; border:1px solid #CBD5E1; "
                                             "border-radius:8px; padding:0 22px; font-size:14px;}"
                                             "QPushButton:focus{border:2px solid %2;}")
                                  .arg(kInstTexto, kInstAzul));
  // Enter presses the button the keys are on, as Space does
  b->setAutoDefault(true);
  return b;
}

// The ring of the progress card, filled to the percent with the number in its centre.
class AnelInstalador : public QWidget {
 public:
  // The percent is fixed for the life of the ring; new progress arrives as a new ring on the next
  // redraw.
  AnelInstalador(double percent, QWidget* p) : QWidget(p), percent_(percent) {
    setFixedSize(72, 72);
    setObjectName(QStringLiteral("anelProgresso"));
  }
  // Rounds to the nearest whole number, so 42.4 reads "42%" and 99.6 already reads "100%". The
  // progress page copies this text into its hidden label, which keeps the two equal.
  QString texto() const { return QString::number(std::lround(percent_)) + u'%'; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    // Inset because the 7 px pen is centred on the outline: 3.5 px fall outside the rectangle, and
    // a 5 px inset leaves 1.5 px before the edge of the 72 px widget.
    const QRectF r(5, 5, 62, 62);
    g.setPen(QPen(QColor(0xE2, 0xE8, 0xF0), 7));
    g.drawEllipse(r);
    g.setPen(QPen(QColor(0x00, 0x66, 0xFF), 7, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting
    // at 90 * 16 puts the start at the top and the minus sign runs it clockwise: 25% gives -1440,
    // a quarter turn.
    g.drawArc(r, 90 * 16, -static_cast<int>(percent_ / 100.0 * 360 * 16));
    g.setPen(QColor(0x0F, 0x17, 0x2A));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    g.setFont(f);
    g.drawText(rect(), Qt::AlignCenter, texto());
  }

 private:
  double percent_;
};

// The radius is half of the fixed 30 px side, which makes the square a circle. The three colours
// are fill, text and border, in that order.
QLabel* marcadorInst(const QString& texto, const QString& fundo, const QString& cor, const QString& borda, QWidget* p) {
  auto* m = new QLabel(texto, p);
  m->setFixedSize(30, 30);
  m->setAlignment(Qt::AlignCenter);
  m->setStyleSheet(QStringLiteral("background:%1; color:%2; border:2px solid %3; border-radius:15px; font-weight:bold;")
                       .arg(fundo, cor, borda));
  return m;
}

}  // namespace

// The service is picked from deps_, not from the parameter, which has already been moved from;
// this relies on deps_ being initialized before servico_. Without an injected service the shared
// instance is used.
BalcoraInstallerScreen::BalcoraInstallerScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), servico_(deps_.servico ? deps_.servico : &InstallerService::instance()) {
  setObjectName(QStringLiteral("BalcoraInstallerScreen"));
  // Both callbacks get a default here, so the click handlers can call them without a check;
  // calling an empty std::function would throw. The default exit ends the process with the code it
  // is given.
  if (!deps_.encerrar) deps_.encerrar = [](int c) { std::exit(c); };
  if (!deps_.minimizar)
    deps_.minimizar = [this] {
      // The window is looked up at the click, so it is the top-level one the screen sits in by
      // then, not the one at construction.
      if (QWidget* w = window()) w->showMinimized();
    };
  auto* fora = new QHBoxLayout(this);
  fora->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("cartaoInstalador"));
  // A cap, not a fixed size: in a larger window the card stops at 1040 by 680, in a smaller one it
  // shrinks with it.
  card->setMaximumSize(1040, 680);
  card->setStyleSheet(
      QStringLiteral("QFrame#cartaoInstalador{background:white; border-radius:16px; border:1px solid #DCE3EE;}"));
  fora->addWidget(card);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  // title row
  auto* titulo = new QWidget(card);
  titulo->setFixedHeight(38);
  auto* th = new QHBoxLayout(titulo);
  th->setContentsMargins(14, 0, 8, 0);
  // A relative path, resolved against the working directory. A missing file gives a null pixmap,
  // and the title row then shows a symbol in its place.
  QPixmap logo(QStringLiteral("assets/images/sistema/logo_icon.png"));
  auto* icone = new QLabel(titulo);
  if (!logo.isNull())
    icone->setPixmap(logo.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    rico(icone)->setText(QStringLiteral("<span style='color:#0066FF; font-size:15px;'>🛍</span>"));
  th->addWidget(icone);
  th->addWidget(rotuloInst(QStringLiteral("Instalador - Balcora"),
                           QStringLiteral("font-size:12px; color:%1;").arg(kInstSec), titulo));
  th->addStretch();
  auto* min = new QPushButton(QStringLiteral("–"), titulo);
  min->setObjectName(QStringLiteral("minimizar"));
  auto* fechar = new QPushButton(QStringLiteral("✕"), titulo);
  fechar->setObjectName(QStringLiteral("fecharJanela"));
  for (QPushButton* b : {min, fechar}) {
    b->setFixedSize(30, 26);
    b->setStyleSheet(
        QStringLiteral("QPushButton{border:none; color:%1; font-size:14px;} QPushButton:hover{background:#F1F5F9;}")
            .arg(kInstSec));
    th->addWidget(b);
  }
  connect(min, &QPushButton::clicked, this, [this] { deps_.minimizar(); });
  connect(fechar, &QPushButton::clicked, this, [this] { deps_.encerrar(0); });
  v->addWidget(titulo);

  auto* corpo = new QHBoxLayout;
  corpo->setContentsMargins(0, 0, 0, 0);
  corpo->setSpacing(0);
  auto* lateral = new QFrame(card);
  lateral->setObjectName(QStringLiteral("lateralInstalador"));
  lateral->setFixedWidth(290);
  lateral->setStyleSheet(
      QStringLiteral("QFrame#lateralInstalador{background:#F5F8FE; border:none; border-bottom-left-radius:16px;}"));
  // lateral_ and pagina_ are the two layouts that redesenhar empties and refills; the frame, title
  // row and widgets around them are built once, here.
  lateral_ = new QVBoxLayout(lateral);
  lateral_->setContentsMargins(24, 18, 24, 20);
  auto* direita = new QWidget(card);
  pagina_ = new QVBoxLayout(direita);
  pagina_->setContentsMargins(36, 22, 36, 24);
  corpo->addWidget(lateral);
  corpo->addWidget(direita, 1);
  v->addLayout(corpo, 1);

  // One endless animation for the life of the screen, not one per page: a redraw replaces the dot
  // that listens to it, and the new dot continues from the current phase. Opacity goes from 0.35
  // to 1.0 in 1.2 s, passing 0.675 halfway, then starts over.
  pulse_ = new QVariantAnimation(this);
  pulse_->setStartValue(0.35);
  pulse_->setEndValue(1.0);
  pulse_->setDuration(1200);
  pulse_->setLoopCount(-1);
  pulse_->setEasingCurve(QEasingCurve::InOutSine);
  pulse_->start();

  // Connected before the first drawing, so a later change of the service is followed. The direct
  // call is needed because nothing has been signalled yet and both columns are still empty.
  connect(servico_, &InstallerService::changed, this, [this] { redesenhar(); });
  redesenhar();
}

// Halts the ticks before the base class deletes the children, among them pulse_ itself, which must
// not be deleted here.
BalcoraInstallerScreen::~BalcoraInstallerScreen() {
  if (pulse_) pulse_->stop();
}

// Maps the service's step to one of three pages: idle to 1, concluido to 3, the rest to 2. A
// failure that leaves the step at one of the rest stays on page 2, where the error box is drawn.
int BalcoraInstallerScreen::etapaTela() const {
  switch (servico_->progress().step) {
    case InstallerStep::idle:
      return 1;
    case InstallerStep::concluido:
      return 3;
    default:
      return 2;
  }
}

// Shared by "Instalar" and "Tentar novamente". The details are folded first, so an error from a
// new attempt starts closed even if the last one had been opened.
void BalcoraInstallerScreen::iniciar() {
  mostrarDetalhes_ = false;
  servico_->executarInstalacaoCompleta();
}

// Out of the tree at once (a search or a paint no longer meets it), deleted later: the
// button whose click redraws the page is still on the stack.
static void limparInst(QLayout* l) {
  // takeAt hands the item over to this loop, which must delete it; the widget inside is not owned
  // by the item and is released separately. Taking index 0 until it returns null needs no count
  // while the layout shrinks.
  while (QLayoutItem* it = l->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // Nested layouts do not own their widgets: those in the side bar are children of its frame and
    // would stay on screen if just the layout were deleted. For a layout item, sub is the item
    // itself, so it is emptied first and deleted below.
    if (QLayout* sub = it->layout()) limparInst(sub);
    delete it;
  }
}

// Clears both columns before building, so old and new widgets with the same object names are never
// in the tree together and searches by name find the new ones. Runs from the constructor, on each
// changed signal and when the details are toggled.
void BalcoraInstallerScreen::redesenhar() {
  limparInst(lateral_);
  limparInst(pagina_);
  montarBarraLateral();
  const int e = etapaTela();
  // The page comes without a parent; adding it to pagina_ makes it a child of the right-hand
  // widget, and the next redraw can then drop it whole.
  QWidget* pagina = e == 1 ? paginaBoasVindas() : e == 2 ? paginaProgresso() : paginaConclusao();
  pagina_->addWidget(pagina, 1);
  // shown with this repaint, not at the next turn of the event loop
  pagina->show();
  // The side bar has no page widget of its own, so its labels are shown one by one. They were all
  // created with the frame as parent, even those in nested layouts, and direct children are
  // therefore enough.
  for (QWidget* w : lateral_->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->parentWidget() == lateral_->parentWidget()) w->show();
  // the keys start on the page's way forward, so Enter installs or finishes
  if (QPushButton* principal = botaoPrincipal()) principal->setFocus(Qt::OtherFocusReason);
}

// Null during the installation, so no button takes the focus or Enter by default there; "Tentar
// novamente" has to be focused or clicked.
QPushButton* BalcoraInstallerScreen::botaoPrincipal() const {
  const int e = etapaTela();
  if (e == 2) return nullptr;
  // Visibility is judged relative to this screen, which lets the search succeed during the
  // constructor's redraw, before the window itself has been shown.
  for (QPushButton* b : findChildren<QPushButton*>(e == 1 ? QStringLiteral("instalar") : QStringLiteral("concluir")))
    if (b->isVisibleTo(this)) return b;
  return nullptr;
}

void BalcoraInstallerScreen::keyPressEvent(QKeyEvent* event) {
  // Enter that no button took (the focus elsewhere on the page) is the page's way forward
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    if (QPushButton* principal = botaoPrincipal(); principal && principal->isEnabled()) {
      // Goes through click() so that the same handler runs as with the mouse. The event ends here,
      // because the redraw it may cause has already replaced the page.
      principal->click();
      return;
    }
  }
  // Other keys, and Enter when there is no main button, keep the default handling, which lets them
  // travel on to the parent.
  QWidget::keyPressEvent(event);
}

// Refills the existing frame through lateral_ and returns that frame, not a new widget. Whatever
// is created here takes dono as parent, which the showing loop in redesenhar counts on.
QWidget* BalcoraInstallerScreen::montarBarraLateral() {
  QWidget* dono = lateral_->parentWidget();
  const int e = etapaTela();
  auto* marca = new QHBoxLayout;
  auto* badge =
      rotuloInst(QStringLiteral("B"),
                 QStringLiteral("background:%1; color:white; border-radius:10px; font-size:20px; font-weight:bold;")
                     .arg(kInstAzul),
                 dono);
  badge->setFixedSize(44, 44);
  badge->setAlignment(Qt::AlignCenter);
  marca->addWidget(badge);
  auto* nomes = new QVBoxLayout;
  nomes->addWidget(rotuloInst(QStringLiteral("Balcora"),
                              QStringLiteral("font-size:18px; font-weight:bold; color:%1;").arg(kInstTexto), dono));
  nomes->addWidget(rotuloInst(QStringLiteral("Vendas e gestão para o seu negócio"),
                              QStringLiteral("font-size:11px; color:%1;").arg(kInstSec), dono));
  marca->addLayout(nomes, 1);
  lateral_->addLayout(marca);
  lateral_->addSpacing(22);

  // The subtitles tell past, present and future from the page number. On page 2 they read
  // "Preparado", "Instalando o sistema..." and "Quase pronto".
  const struct {
    QString titulo, subtitulo;
  } entradas[] = {
      {QStringLiteral("Início"), e > 1 ? QStringLiteral("Preparado") : QStringLiteral("Bem-vindo ao Balcora")},
      {QStringLiteral("Instalação"), e > 2    ? QStringLiteral("Arquivos instalados")
                                     : e == 2 ? QStringLiteral("Instalando o sistema...")
                                              : QStringLiteral("Copiando arquivos")},
      {QStringLiteral("Finalização"), e == 3 ? QStringLiteral("Tudo pronto") : QStringLiteral("Quase pronto")}};
  for (int n = 1; n <= 3; ++n) {
    auto* linha = new QHBoxLayout;
    // Entries before the current page get a tick, the current one its number on blue, later ones a
    // grey number on white. On page 2 that is ✓, 2, 3; on page 3 the last entry keeps its number
    // and gets no tick.
    QLabel* m = n < e    ? marcadorInst(QStringLiteral("✓"), kInstAzul, QStringLiteral("white"), kInstAzul, dono)
                : n == e ? marcadorInst(QString::number(n), kInstAzul, QStringLiteral("white"), kInstAzul, dono)
                         : marcadorInst(QString::number(n), QStringLiteral("white"), QStringLiteral("#94A3B8"),
                                        QStringLiteral("#CBD5E1"), dono);
    linha->addWidget(m, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(rotuloInst(entradas[n - 1].titulo,
                                 QStringLiteral("font-size:14px; color:%1; %2")
                                     .arg(kInstTexto, n == e ? QStringLiteral("font-weight:bold;") : QString()),
                                 dono, QStringLiteral("entradaTitulo%1").arg(n)));
    textos->addWidget(rotuloInst(entradas[n - 1].subtitulo, QStringLiteral("font-size:12px; color:%1;").arg(kInstSec),
                                 dono, QStringLiteral("entradaSubtitulo%1").arg(n)));
    linha->addLayout(textos, 1);
    lateral_->addLayout(linha);
    // Two connectors for three entries. The one under entry n turns blue once the page has moved
    // past n: on page 2 the first is blue and the second grey.
    if (n < 3) {
      auto* conector = new QFrame(dono);
      conector->setFixedSize(2, 18);
      conector->setStyleSheet(QStringLiteral("background:%1;").arg(e > n ? kInstAzul : QStringLiteral("#CBD5E1")));
      auto* h = new QHBoxLayout;
      // 14 px on the left puts the 2 px line at 14 to 16, centred under the 30 px marker, whose
      // middle is at 15.
      h->setContentsMargins(14, 2, 0, 2);
      h->addWidget(conector);
      h->addStretch();
      lateral_->addLayout(h);
    }
  }
  lateral_->addSpacing(16);
  QPixmap foto(QStringLiteral("assets/images/hero_pos.jpg"));
  // A second picture is tried when the first cannot be loaded; with neither, a blank space is left
  // and the list below keeps some distance.
  if (foto.isNull()) foto.load(QStringLiteral("assets/images/balanca_checkout.jpg"));
  if (!foto.isNull()) {
    auto* f = new QLabel(dono);
    f->setObjectName(QStringLiteral("fotoLateral"));
    f->setPixmap(foto.scaledToHeight(120, Qt::SmoothTransformation));
    lateral_->addWidget(f);
  } else {
    lateral_->addSpacing(60);
  }
  // The pairs hold plain char pointers, so both parts go through fromUtf8 to keep the symbols and
  // accents intact.
  for (const auto& [s, t] : {std::pair{"⚡", "Instalação rápida"}, std::pair{"🛡", "Seguro e confiável"},
                             std::pair{"☁", "Funciona offline"}, std::pair{"⚙", "Pronto para usar"}})
    lateral_->addWidget(rico(rotuloInst(QStringLiteral("<span style='color:#0066FF'>%1</span>&nbsp;&nbsp;%2")
                                            .arg(QString::fromUtf8(s), QString::fromUtf8(t)),
                                        QStringLiteral("font-size:13px; color:%1;").arg(kInstTexto), dono)));
  lateral_->addStretch();
  return dono;
}

// Returned without a parent; redesenhar puts it in pagina_. It reads nothing from the service,
// since this page stands for the idle step, before an installation has been asked for.
QWidget* BalcoraInstallerScreen::paginaBoasVindas() {
  auto* p = new QWidget;
  p->setObjectName(QStringLiteral("paginaBoasVindas"));
  auto* v = new QVBoxLayout(p);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* cab = new QHBoxLayout;
  cab->addWidget(rotuloInst(QStringLiteral("Balcora"),
                            QStringLiteral("font-size:28px; font-weight:bold; color:%1;").arg(kInstTexto), p));
  auto* selo = rotuloInst(
      QStringLiteral("v%1 Oficial").arg(AppVersion::version()),
      QStringLiteral(
          "background:#E0ECFF; color:%1; border-radius:10px; padding:3px 10px; font-size:12px; font-weight:bold;")
          .arg(kInstAzul),
      p, QStringLiteral("seloVersao"));
  // The badge stays on one line whatever the length of the version; wrapped, it could break inside
  // its rounded box.
  selo->setWordWrap(false);
  cab->addWidget(selo, 0, Qt::AlignVCenter);
  cab->addStretch();
  v->addLayout(cab);
  v->addWidget(rotuloInst(QStringLiteral("Vamos preparar o Balcora neste computador."),
                          QStringLiteral("font-size:15px; color:%1;").arg(kInstSec), p));
  v->addSpacing(8);
  for (const auto& [t, l] :
       {std::pair{"Instalação automática", "Instala todos os recursos necessários sem configurações manuais."},
        std::pair{"Configuração segura", "Ambiente local e banco de dados protegidos com integridade."},
        std::pair{"Funciona offline", "Realize vendas e movimentações mesmo sem conexão com a internet."},
        std::pair{"Seus dados serão sincronizados após entrar",
                  "Ao fazer login, o sistema identificará sua empresa e preparará tudo."}}) {
    auto* h = new QHBoxLayout;
    h->addWidget(rotuloInst(QStringLiteral("✔"), QStringLiteral("color:#16A34A; font-size:16px;"), p), 0, Qt::AlignTop);
    auto* tv = new QVBoxLayout;
    tv->setSpacing(0);
    tv->addWidget(rotuloInst(QString::fromUtf8(t),
                             QStringLiteral("font-size:14px; font-weight:bold; color:%1;").arg(kInstTexto), p));
    tv->addWidget(rotuloInst(QString::fromUtf8(l), QStringLiteral("font-size:13px; color:%1;").arg(kInstSec), p));
    h->addLayout(tv, 1);
    v->addLayout(h);
  }
  v->addSpacing(6);
  v->addWidget(rotuloInst(
      QStringLiteral(
          "ℹ  O instalador irá verificar o computador e preparar automaticamente todos os componentes do Balcora."),
      QStringLiteral("background:#EFF6FF; border:1px solid #BFDBFE; border-radius:10px; padding:12px; color:#1D4ED8; "
                     "font-size:13px;"),
      p));
  v->addStretch();
  auto* botoes = new QHBoxLayout;
  auto* cancelar = botaoInst(QStringLiteral("Cancelar"), false, p, QStringLiteral("cancelar"));
  auto* instalar = botaoInst(QStringLiteral("Instalar  →"), true, p, QStringLiteral("instalar"));
  connect(cancelar, &QPushButton::clicked, this, [this] { deps_.encerrar(0); });
  // Does not switch pages itself: the progress page appears when the service signals a step other
  // than idle.
  connect(instalar, &QPushButton::clicked, this, [this] { iniciar(); });
  botoes->addWidget(cancelar);
  botoes->addStretch();
  botoes->addWidget(instalar);
  v->addLayout(botoes);
  return p;
}

// Builds the page from one reading of the service's progress. A new percent, step or message shows
// up because changed replaces the whole page, so nothing here keeps a pointer for later updates.
QWidget* BalcoraInstallerScreen::paginaProgresso() {
  const InstallerProgress& pr = servico_->progress();
  auto* p = new QWidget;
  p->setObjectName(QStringLiteral("paginaProgresso"));
  auto* v = new QVBoxLayout(p);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(5);
  v->addWidget(rotuloInst(QStringLiteral("Instalando o Balcora"),
                          QStringLiteral("font-size:22px; font-weight:bold; color:%1;").arg(kInstTexto), p));
  v->addWidget(rotuloInst(QStringLiteral("Estamos preparando tudo para você."),
                          QStringLiteral("font-size:14px; color:%1;").arg(kInstSec), p));

  auto* cartao = new QFrame(p);
  cartao->setObjectName(QStringLiteral("cartaoProgresso"));
  cartao->setStyleSheet(QStringLiteral("QFrame#cartaoProgresso{border:1px solid #E2E8F0; border-radius:12px;}"));
  auto* ch = new QHBoxLayout(cartao);
  auto* anel = new AnelInstalador(pr.percent, cartao);
  ch->addWidget(anel);
  auto* cv = new QVBoxLayout;
  cv->addWidget(rotuloInst(pr.title,
                           QStringLiteral("font-size:15px; font-weight:bold; color:%1; border:none;").arg(kInstTexto),
                           cartao, QStringLiteral("tituloProgresso")));
  cv->addWidget(rotuloInst(pr.message, QStringLiteral("font-size:13px; color:%1; border:none;").arg(kInstSec), cartao,
                           QStringLiteral("mensagemProgresso")));
  auto* barra = new QProgressBar(cartao);
  barra->setRange(0, 1000);
  // The range of 1000 gives the bar tenths of a percent: 42.57 becomes 425, where the ring beside
  // it reads "43%".
  barra->setValue(static_cast<int>(pr.percent * 10));
  barra->setTextVisible(false);
  barra->setFixedHeight(6);
  barra->setStyleSheet(QStringLiteral("QProgressBar{background:#E2E8F0; border:none; border-radius:3px;} "
                                      "QProgressBar::chunk{background:%1; border-radius:3px;}")
                           .arg(kInstAzul));
  cv->addWidget(barra);
  ch->addLayout(cv, 1);
  auto* pctOculto = new QLabel(anel->texto(), cartao);  // what the ring reads, for the accessible name
  pctOculto->setObjectName(QStringLiteral("percentualProgresso"));
  pctOculto->setVisible(false);
  v->addWidget(cartao);

  // The order is the meaning: row n is matched to stepNumber n, counted from 1, so adding or
  // moving a row has to go together with the numbers the service reports and the loop's limit of
  // 5.
  const struct {
    const char* t;
    const char* s;
  } linhas[] = {{"Preparando instalação", "Verificando requisitos do computador e permissões"},
                {"Instalando arquivos", "Copiando arquivos essenciais e dependências"},
                {"Configurando banco de dados", "Configurando estrutura segura e dados locais"},
                {"Preparando o sistema", "Criando os atalhos do programa na área de trabalho e no menu"},
                {"Finalizando", "Validando funcionamento e liberando o sistema"}};
  // Rows below stepNumber are done, the equal one is running, the others wait. With stepNumber 3,
  // rows 1 and 2 show a green tick and "Concluído", row 3 pulses with "Processando..." and rows 4
  // and 5 stay empty. A number of 0 would leave them all waiting.
  for (int n = 1; n <= 5; ++n) {
    auto* linha = new QFrame(p);
    linha->setObjectName(QStringLiteral("linhaEtapa%1").arg(n));
    const bool atual = n == pr.stepNumber;
    // The number is put into the selector as well as the object name, so the background applies to
    // this row's frame and not to the labels inside it.
    linha->setStyleSheet(atual ? QStringLiteral("QFrame#linhaEtapa%1{background:#F0F6FF; border-radius:8px;}").arg(n)
                               : QString());
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(10, 1, 10, 1);
    QLabel* m = n < pr.stepNumber ? marcadorInst(QStringLiteral("✓"), QStringLiteral("#16A34A"),
                                                 QStringLiteral("white"), QStringLiteral("#16A34A"), linha)
                : atual ? marcadorInst(QStringLiteral("●"), kInstAzul, QStringLiteral("white"), kInstAzul, linha)
                        : marcadorInst({}, QStringLiteral("white"), QStringLiteral("#94A3B8"),
                                       QStringLiteral("#CBD5E1"), linha);
    m->setFixedSize(22, 22);
    if (atual) {
      // The marker owns the effect, and the effect is the context of the connection: when a redraw
      // deletes the row, the tie to the longer-lived pulse_ goes with it and no tick reaches a
      // deleted effect.
      auto* ef = new QGraphicsOpacityEffect(m);
      m->setGraphicsEffect(ef);
      connect(pulse_, &QVariantAnimation::valueChanged, ef, [ef](const QVariant& x) { ef->setOpacity(x.toDouble()); });
    }
    h->addWidget(m);
    auto* tv = new QVBoxLayout;
    tv->setSpacing(0);
    tv->addWidget(rotuloInst(QString::fromUtf8(linhas[n - 1].t),
                             QStringLiteral("font-size:13px; color:%1; %2")
                                 .arg(kInstTexto, atual ? QStringLiteral("font-weight:bold;") : QString()),
                             linha));
    tv->addWidget(rotuloInst(QString::fromUtf8(linhas[n - 1].s),
                             QStringLiteral("font-size:11px; color:%1;").arg(kInstSec), linha));
    h->addLayout(tv, 1);
    const QString estado = n < pr.stepNumber ? QStringLiteral("Concluído")
                           : atual           ? QStringLiteral("Processando...")
                                             : QString();
    auto* est = rotuloInst(
        estado,
        QStringLiteral("font-size:12px; color:%1;").arg(n < pr.stepNumber ? QStringLiteral("#16A34A") : kInstAzul),
        linha, QStringLiteral("estadoEtapa%1").arg(n));
    est->setWordWrap(false);
    h->addWidget(est);
    v->addWidget(linha);
  }

  // The box is added under the five rows and does not replace them, so the step the installation
  // stopped at stays in view.
  if (pr.isError) {
    auto* caixa = new QFrame(p);
    caixa->setObjectName(QStringLiteral("caixaErro"));
    // A vertical policy of Minimum makes the size hint the least height, so a tight page does not
    // squeeze the message and buttons of the error box.
    caixa->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    caixa->setStyleSheet(
        QStringLiteral("QFrame#caixaErro{background:#FEF2F2; border:1px solid #FECACA; border-radius:10px;}"));
    auto* cv2 = new QVBoxLayout(caixa);
    auto* h = new QHBoxLayout;
    h->addWidget(rotuloInst(QStringLiteral("⛔"), QStringLiteral("font-size:16px; border:none;"), caixa), 0,
                 Qt::AlignTop);
    h->addWidget(
        rotuloInst(pr.errorMessage.value_or(QStringLiteral("Não foi possível concluir a instalação.")),
                   QStringLiteral("font-size:13px; color:#B91C1C; border:none;"), caixa, QStringLiteral("textoErro")),
        1);
    auto* repetir = botaoInst(QStringLiteral("Tentar novamente"), true, caixa, QStringLiteral("tentarNovamente"));
    auto* detalhes = botaoInst(mostrarDetalhes_ ? QStringLiteral("Ocultar") : QStringLiteral("Ver detalhes"), false,
                               caixa, QStringLiteral("verDetalhes"));
    connect(repetir, &QPushButton::clicked, this, [this] { iniciar(); });
    connect(detalhes, &QPushButton::clicked, this, [this] {
      // The flag lives in the screen because the redraw destroys this page and its button. The
      // redraw is called by hand, as the service knows nothing of the flag and sends no signal for
      // it.
      mostrarDetalhes_ = !mostrarDetalhes_;
      redesenhar();
    });
    cv2->addLayout(h);
    auto* acoes = new QHBoxLayout;
    acoes->addStretch();
    acoes->addWidget(repetir);
    acoes->addWidget(detalhes);
    cv2->addLayout(acoes);
    // Needs both the opened state and a technical text; with the details open but no text, the
    // button changes its label and nothing is added.
    if (mostrarDetalhes_ && pr.technicalError) {
      auto* linha = new QFrame(caixa);
      linha->setFrameShape(QFrame::HLine);
      linha->setStyleSheet(QStringLiteral("color:#FECACA;"));
      cv2->addWidget(linha);
      QStringList l = pr.technicalError->split(u'\n');
      // Keeps the first four lines and marks the cut: six lines give four, the last ending in "…",
      // while exactly four are shown without the mark.
      QString t = l.mid(0, 4).join(u'\n');
      if (l.size() > 4) t += QStringLiteral("…");
      cv2->addWidget(rotuloInst(t, QStringLiteral("font-family:monospace; font-size:11px; color:#7F1D1D; border:none;"),
                                caixa, QStringLiteral("erroTecnico")));
    }
    v->addWidget(caixa);
  }
  v->addStretch();
  auto* rodape = new QHBoxLayout;
  auto* cancelar = botaoInst(QStringLiteral("Cancelar"), false, p, QStringLiteral("cancelar"));
  connect(cancelar, &QPushButton::clicked, this, [this] { deps_.encerrar(0); });
  rodape->addWidget(cancelar);
  rodape->addWidget(rotuloInst(QStringLiteral("A instalação pode levar alguns minutos. Não feche o instalador."),
                               QStringLiteral("font-size:12px; color:%1;").arg(kInstSec), p),
                    1);
  v->addLayout(rodape);
  return p;
}

// Returned without a parent, like the other pages. Its texts are fixed apart from the version; the
// checkbox is the one choice, and "Concluir" acts on it.
QWidget* BalcoraInstallerScreen::paginaConclusao() {
  auto* p = new QWidget;
  p->setObjectName(QStringLiteral("paginaConclusao"));
  auto* v = new QVBoxLayout(p);
  v->setContentsMargins(0, 0, 0, 0);
  auto* cab = new QHBoxLayout;
  cab->addWidget(rotuloInst(QStringLiteral("Instalação concluída!"),
                            QStringLiteral("font-size:26px; font-weight:bold; color:%1;").arg(kInstTexto), p));
  auto* selo = rotuloInst(
      QStringLiteral("v%1 Instalada").arg(AppVersion::version()),
      QStringLiteral(
          "background:#DCFCE7; color:#15803D; border-radius:10px; padding:3px 10px; font-size:12px; font-weight:bold;"),
      p, QStringLiteral("seloVersao"));
  selo->setWordWrap(false);
  cab->addWidget(selo, 0, Qt::AlignVCenter);
  cab->addStretch();
  v->addLayout(cab);
  v->addWidget(rotuloInst(QStringLiteral("O Balcora foi instalado com sucesso no seu computador."),
                          QStringLiteral("font-size:14px; color:%1;").arg(kInstSec), p));
  v->addSpacing(14);
  auto* meio = new QHBoxLayout;
  auto* esq = new QVBoxLayout;
  auto* check = rotuloInst(QStringLiteral("✔"),
                           QStringLiteral("background:#DCFCE7; color:#16A34A; border-radius:48px; font-size:44px;"), p);
  // Twice the 48 px radius of the style above, which turns the green box into a full circle.
  check->setFixedSize(96, 96);
  check->setAlignment(Qt::AlignCenter);
  esq->addWidget(check, 0, Qt::AlignHCenter);
  esq->addWidget(rotuloInst(QStringLiteral("Sistema pronto para usar"),
                            QStringLiteral("font-size:16px; font-weight:bold; color:%1;").arg(kInstTexto), p),
                 0, Qt::AlignHCenter);
  esq->addWidget(rotuloInst(QStringLiteral("Agora você já pode abrir o Balcora."),
                            QStringLiteral("font-size:13px; color:%1;").arg(kInstSec), p),
                 0, Qt::AlignHCenter);
  // Picks the two labels by position: item 0 is the check circle, 1 and 2 the lines under it.
  // Inserting something above them shifts the indexes. Without wrapping, a label centred in the
  // column keeps the width of its whole text.
  for (QLabel* l : {qobject_cast<QLabel*>(esq->itemAt(1)->widget()), qobject_cast<QLabel*>(esq->itemAt(2)->widget())})
    if (l) {
      l->setAlignment(Qt::AlignHCenter);
      l->setWordWrap(false);
    }
  esq->addStretch();
  meio->addLayout(esq, 1);
  auto* cartao = new QFrame(p);
  cartao->setObjectName(QStringLiteral("cartaoPreparado"));
  cartao->setStyleSheet(QStringLiteral("QFrame#cartaoPreparado{border:1px solid #E2E8F0; border-radius:12px;}"));
  auto* cv = new QVBoxLayout(cartao);
  cv->addWidget(rotuloInst(QStringLiteral("O que foi preparado"),
                           QStringLiteral("font-size:14px; font-weight:bold; color:%1; border:none;").arg(kInstTexto),
                           cartao));
  for (const auto& [s, t, l] : {std::tuple{"●", "Balcora", "Aplicativo principal instalado e validado."},
                                std::tuple{"●", "Banco local", "Banco de dados SQLite configurado com segurança."},
                                std::tuple{"●", "Sincronização", "Pronto para vincular dados da sua empresa."},
                                std::tuple{"●", "Recursos do sistema", "Atalhos criados e ambiente verificado."}}) {
    auto* h = new QHBoxLayout;
    h->addWidget(rotuloInst(QString::fromUtf8(s), QStringLiteral("font-size:16px; border:none;"), cartao), 0,
                 Qt::AlignTop);
    auto* tv = new QVBoxLayout;
    tv->setSpacing(0);
    tv->addWidget(rotuloInst(QString::fromUtf8(t),
                             QStringLiteral("font-size:13px; font-weight:bold; color:%1; border:none;").arg(kInstTexto),
                             cartao));
    tv->addWidget(rotuloInst(QString::fromUtf8(l),
                             QStringLiteral("font-size:12px; color:%1; border:none;").arg(kInstSec), cartao));
    h->addLayout(tv, 1);
    h->addWidget(rotuloInst(QStringLiteral("✔"), QStringLiteral("color:#16A34A; border:none;"), cartao), 0,
                 Qt::AlignTop);
    cv->addLayout(h);
  }
  cv->addStretch();
  meio->addWidget(cartao, 1);
  v->addLayout(meio, 1);
  auto* baixo = new QHBoxLayout;
  auto* caixa = new QCheckBox(QStringLiteral("Abrir o Balcora agora"), p);
  caixa->setObjectName(QStringLiteral("abrirAoConcluir"));
  // The stored choice is put back before toggled is connected, so restoring it does not run the
  // handler. Keeping it in the screen lets it survive a redraw of this page.
  caixa->setChecked(abrirAoConcluir_);
  connect(caixa, &QCheckBox::toggled, this, [this](bool b) { abrirAoConcluir_ = b; });
  auto* cx = new QVBoxLayout;
  cx->setSpacing(0);
  cx->addWidget(caixa);
  cx->addWidget(rotuloInst(QStringLiteral("Ao finalizar, o sistema será iniciado automaticamente."),
                           QStringLiteral("font-size:12px; color:%1;").arg(kInstSec), p));
  baixo->addLayout(cx, 1);
  auto* concluir = botaoInst(QStringLiteral("Concluir  →"), true, p, QStringLiteral("concluir"));
  // The choice is read at the click, not when the page is built. With it set, starting Balcora and
  // closing are both left to the service; without it, the screen leaves through encerrar with code
  // 0.
  connect(concluir, &QPushButton::clicked, this, [this] {
    if (abrirAoConcluir_)
      servico_->iniciarBalcoraEFechar();
    else
      deps_.encerrar(0);
  });
  baixo->addWidget(concluir);
  v->addLayout(baixo);
  return p;
}
