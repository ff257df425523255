/*
 * Builds the login screen's side panel: a logo, a hero area that cycles through four phrases, and
 * benefit cards that react to hover. A repeating timer and clicks on the bars both end in mostrar,
 * which recolours and refills the badge, headline, subtitle and bars from one table entry.
 * Separately, a looping animation feeds a progress value to the headline, which repaints itself
 * with a moving band of light. The constructor creates the child widgets before it starts the
 * animation and shows the first phrase, because both reach into those widgets.
 */
#include "screens/login/login_side_panel.h"

#include "core/icons/material_icons.h"
#include "core/widgets/rotulo_com_quebra.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <memory>

namespace {

// One hero phrase, with its texts as UTF-8 literals. The headline is inicio and destaque on the
// first line and fim on the second, so inicio carries its own trailing space. cor tints the badge,
// the highlighted words and the active bar.
struct Frase {
  const char* badge;
  const char* inicio;
  const char* destaque;
  const char* fim;
  const char* subtitulo;
  QColor cor;
};

// The position here is the phrase index used by the bars and the timer. The count 4 is written out
// again in the bar loop, in the timer's modulo and, as 3, in the bound of onSelectPhrase, so
// adding or removing an entry means changing those too.
const Frase kFrases[] = {
    {"GESTÃO", "Gestão ", "completa", "para o seu negócio.",
     "Organize, controle e tome melhores decisões com um sistema simples e eficiente.", QColor(0x25, 0x63, 0xEB)},
    {"PDV", "Vendas ", "ágeis no PDV", "e clientes satisfeitos.",
     "Feche vendas no balcão em segundos com leitor de código de barras, NFC-e e PIX integrado.",
     QColor(0x05, 0x96, 0x69)},
    {"ESTOQUE E FINANCEIRO", "Estoque e ", "finanças", "sempre sob controle.",
     "Acompanhe cada entrada, saída, fluxo de caixa e lucros reais de onde você estiver.", QColor(0xD9, 0x77, 0x06)},
    {"FUNCIONA SEM INTERNET", "Seus dados ", "seguros", "mesmo sem internet.",
     "Seu PDV nunca para. Continue vendendo off-line com sincronização automática em nuvem.", QColor(0x7C, 0x3A, 0xED)},
};

// The headline with the light band painted over its own pixels.
class Headline : public QWidget {
 public:
  // The class gives no size hint of its own, so this minimum is what reserves room for the two
  // text lines in the layout.
  explicit Headline(QWidget* parent) : QWidget(parent) { setMinimumHeight(96); }
  void setFrase(const Frase& f) {
    html_ =
        QStringLiteral(
            "<span style='color:#0F172A'>%1</span><span style='color:%2'>%3</span><br>"
            "<span style='color:#0F172A'>%4</span>")
            .arg(QString::fromUtf8(f.inicio), f.cor.name(), QString::fromUtf8(f.destaque), QString::fromUtf8(f.fim));
    // Plain-text twin of the HTML, with a newline where the markup has its line break.
    texto_ = QString::fromUtf8(f.inicio) + QString::fromUtf8(f.destaque) + QLatin1Char('\n') + QString::fromUtf8(f.fim);
    // paintEvent compares only the width, so without this reset a new phrase at an unchanged width
    // would keep showing the old text.
    doc_.reset();
    update();
  }
  void setBrilho(double v) {
    brilho_ = v;
    update();
  }
  QString texto() const { return texto_; }

 protected:
  void changeEvent(QEvent* e) override {
    // The cached document holds a copy of the old font; dropping it makes the next paint lay the
    // text out again.
    if (e->type() == QEvent::FontChange) doc_.reset();
    QWidget::changeEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    // laid out once per phrase and width: the band repaints it at every step of its animation
    if (!doc_ || doc_->textWidth() != width()) {
      doc_ = std::make_unique<QTextDocument>();
      QFont f = font();
      f.setPixelSize(30);
      f.setBold(true);
      doc_->setDefaultFont(f);
      // Also serves as the cache key: the test above compares this stored width with the current
      // one.
      doc_->setTextWidth(width());
      doc_->setHtml(html_);
    }
    // The text goes to a transparent buffer first, so that the band can be limited to the glyphs.
    // It is sized in device pixels to stay sharp: a 300x96 widget at ratio 2 gets 600x192, while
    // painting still uses logical coordinates.
    QImage img(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatioF());
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      doc_->drawContents(&p);
      // eased band: enters at the left, crosses, leaves at the right
      const double v = 0.5 - 0.5 * qCos(M_PI * brilho_);
      // Band centre on an axis where -1 is the left edge and 1 the right. Progress 0 gives c =
      // -1.2, or -0.1 of the width; 0.5 gives 0.5, or 0.75 of the width; 1 gives 2.2, or 1.6 of
      // the width. The peak is therefore outside the widget when the loop jumps back to the start.
      const double c = v * 3.4 - 1.2;
      auto px = [this](double x) { return (x + 1.0) / 2.0 * width(); };
      auto py = [this](double y) { return (y + 1.0) / 2.0 * height(); };
      QLinearGradient g(QPointF(px(c - 0.45), py(-0.45)), QPointF(px(c + 0.45), py(0.45)));
      g.setColorAt(0, QColor(255, 255, 255, 0));
      g.setColorAt(0.35, QColor(255, 255, 255, 51));
      g.setColorAt(0.5, QColor(255, 255, 255, 242));
      g.setColorAt(0.65, QColor(255, 255, 255, 51));
      g.setColorAt(1, QColor(255, 255, 255, 0));
      // SourceAtop keeps the alpha already in the buffer, so the light shows only where text was
      // drawn. The gradient is transparent at both ends and stays so beyond them, which lets the
      // whole rectangle be filled.
      p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      p.fillRect(img.rect(), g);
    }
    QPainter out(this);
    out.drawImage(0, 0, img);
  }

 private:
  QString html_;
  QString texto_;
  double brilho_ = 0;
  std::unique_ptr<QTextDocument> doc_;
};

// Card with an icon, a title and a text; its tag appears only while the pointer is over it.
class BenefitCard : public QFrame {
 public:
  BenefitCard(const QString& icone, const QColor& cor, const QString& titulo, const QString& texto, const QString& tag,
              QWidget* parent)
      : QFrame(parent) {
    // The style rules in aplicar select by this name. QLabel is itself a QFrame, so a bare QFrame
    // selector would also put the border and background on the labels inside.
    setObjectName(QStringLiteral("beneficio"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    // a glyph of the icon font: emoji send the first paint through every installed font
    auto* ic = new QLabel(MaterialIcons::glyph(icone), this);
    ic->setFixedSize(38, 38);
    ic->setAlignment(Qt::AlignCenter);
    ic->setFont(MaterialIcons::font(22));
    ic->setStyleSheet(
        QStringLiteral("background:%1; color:white; border-radius:10px; font-family:'%2'; font-size:22px;")
            .arg(cor.name(), MaterialIcons::family()));
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* tr = new QHBoxLayout;
    auto* t = new QLabel(titulo, this);
    t->setStyleSheet(QStringLiteral("font-weight:bold; font-size:14px; color:#0F172A;"));
    tag_ = new QLabel(tag, this);
    tag_->setStyleSheet(
        QStringLiteral("background:%1; color:white; border-radius:6px; padding:1px 6px; font-size:10px;")
            .arg(cor.name()));
    tag_->hide();
    tr->addWidget(t);
    tr->addWidget(tag_);
    tr->addStretch();
    auto* d = new RotuloComQuebra(texto, this);
    d->setStyleSheet(QStringLiteral("font-size:12px; color:#64748B;"));
    col->addLayout(tr);
    col->addWidget(d);
    row->addWidget(ic);
    row->addLayout(col, 1);
    // Sets the resting look; it uses tag_, so it has to come after the label is created.
    aplicar(false);
  }

 protected:
  void enterEvent(QEnterEvent*) override { aplicar(true); }
  void leaveEvent(QEvent*) override { aplicar(false); }

 private:
  // Both states keep a 1px border, transparent at rest, so its appearance takes no extra room. The
  // move of the content on hover comes from the 6px left margin.
  void aplicar(bool hovered) {
    tag_->setVisible(hovered);
    setContentsMargins(hovered ? 6 : 0, 0, 0, 0);
    setStyleSheet(hovered ? QStringLiteral("QFrame#beneficio { background:#F8FAFC; border:1px solid #E2E8F0; "
                                           "border-radius:12px; }")
                          : QStringLiteral("QFrame#beneficio { background:transparent; border:1px solid transparent; "
                                           "border-radius:12px; }"));
  }
  QLabel* tag_;
};

}  // namespace

LoginSidePanel::LoginSidePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginSidePanel"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(14);

  auto* logoRow = new QHBoxLayout;
  auto* logo = new QLabel(this);
  logo->setFixedSize(50, 50);
  // A relative path, resolved against the working directory; if the image fails to load, a styled
  // letter takes its place.
  const QPixmap px(QStringLiteral("assets/images/sistema/balcora_icone.png"));
  if (!px.isNull()) {
    logo->setPixmap(px.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    logo->setText(QStringLiteral("B"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(
        QStringLiteral("background:#2563EB; color:white; border-radius:12px; font-size:26px; font-weight:800;"));
  }
  auto* nomes = new QVBoxLayout;
  nomes->setSpacing(0);
  auto* nome = new QLabel(QStringLiteral("Balcora"), this);
  nome->setStyleSheet(QStringLiteral("font-size:26px; font-weight:800; color:#0F172A;"));
  auto* sub = new QLabel(QStringLiteral("SISTEMA DE GESTÃO INTEGRADA"), this);
  sub->setStyleSheet(QStringLiteral("font-size:11px; letter-spacing:1px; color:#64748B; font-weight:600;"));
  nomes->addWidget(nome);
  nomes->addWidget(sub);
  logoRow->addWidget(logo);
  logoRow->addLayout(nomes, 1);
  col->addLayout(logoRow);
  col->addSpacing(8);

  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("heroBadge"));
  col->addWidget(badge_, 0, Qt::AlignLeft);
  headline_ = new Headline(this);
  col->addWidget(headline_);
  subtitulo_ = new RotuloComQuebra({}, this);
  subtitulo_->setStyleSheet(QStringLiteral("font-size:14px; color:#475569;"));
  col->addWidget(subtitulo_);

  auto* barras = new QHBoxLayout;
  barras->setSpacing(6);
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("heroBar%1").arg(i));
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(6);
    // the phrases turn by themselves: Tab goes straight to the access fields, not through them
    b->setFocusPolicy(Qt::NoFocus);
    // i is captured by value, so each bar keeps its own phrase index, which is also its position
    // in barras_.
    connect(b, &QPushButton::clicked, this, [this, i] { onSelectPhrase(i); });
    barras_.append(b);
    barras->addWidget(b);
  }
  barras->addStretch();
  col->addLayout(barras);
  col->addSpacing(8);

  col->addWidget(new BenefitCard(QStringLiteral("bolt"), QColor(0x25, 0x63, 0xEB), QStringLiteral("Mais produtividade"),
                                 QStringLiteral("Venda no balcão em poucos toques."), QStringLiteral("Agilidade"),
                                 this));
  col->addWidget(new BenefitCard(QStringLiteral("shield"), QColor(0x05, 0x96, 0x69), QStringLiteral("Mais segurança"),
                                 QStringLiteral("Seus dados sempre protegidos, locais e em nuvem."),
                                 QStringLiteral("Backup"), this));
  col->addWidget(
      new BenefitCard(QStringLiteral("show_chart"), QColor(0xD9, 0x77, 0x06), QStringLiteral("Mais crescimento"),
                      QStringLiteral("Informações para tomar melhores decisões."), QStringLiteral("Relatórios"), this));
  col->addStretch();

  rotacao_ = new QTimer(this);
  rotacao_->setInterval(kRotacaoMs);
  // The modulo wraps after the last phrase: from index 3, (3 + 1) % 4 gives 0.
  connect(rotacao_, &QTimer::timeout, this, [this] { mostrar((index_ + 1) % 4); });
  rotacao_->start();
  brilho_ = new QVariantAnimation(this);
  brilho_->setStartValue(0.0);
  brilho_->setEndValue(1.0);
  brilho_->setDuration(kBrilhoMs);
  // -1 repeats until stopped.
  brilho_->setLoopCount(-1);
  connect(brilho_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { static_cast<Headline*>(headline_)->setBrilho(v.toDouble()); });
  brilho_->start();
  // Called directly because it fills the still empty badge, headline and subtitle and sizes the
  // bars, without passing through the checks of onSelectPhrase.
  mostrar(0);
}

// The cast holds because the constructor stores a Headline in headline_. For the first phrase the
// result is "Gestão completa", a newline, then "para o seu negócio."
QString LoginSidePanel::headlineText() const { return static_cast<Headline*>(headline_)->texto(); }

void LoginSidePanel::onSelectPhrase(int index) {
  // A click on the bar already active leaves the timer running as it was; an index outside 0 to 3
  // is dropped here, since mostrar indexes the table unchecked.
  if (index == index_ || index < 0 || index > 3) return;
  mostrar(index);
  rotacao_->start();  // the next automatic change a full period later
}

// Expects an index from 0 to 3. It leaves the timer alone, so automatic changes keep their rhythm
// and only a manual choice restarts the period.
void LoginSidePanel::mostrar(int index) {
  index_ = index;
  const Frase& f = kFrases[index];
  badge_->setText(QString::fromUtf8(f.badge));
  badge_->setStyleSheet(QStringLiteral("background:%1; color:white; border-radius:10px; padding:3px 10px; "
                                       "font-size:11px; font-weight:bold;")
                            .arg(f.cor.name()));
  static_cast<Headline*>(headline_)->setFrase(f);
  subtitulo_->setText(QString::fromUtf8(f.subtitulo));
  for (int i = 0; i < barras_.size(); ++i) {
    // One bar is 36 wide and three are 14; with the 6px gaps the row is 96 wide whichever phrase
    // is active.
    barras_[i]->setFixedWidth(i == index ? 36 : 14);
    barras_[i]->setStyleSheet(QStringLiteral("border:none; border-radius:3px; background:%1;")
                                  .arg(i == index ? f.cor.name() : QStringLiteral("#CBD5E1")));
  }
}
