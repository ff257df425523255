/*
 * Builds the sound settings page of a point of sale from what the sound service holds, and sends
 * the user's changes back to it. Handlers that alter a card's look save or play through the
 * service and then ask for a rebuild, which is queued once and recreates the cards from the
 * service's current values. The volume handlers ask for none, because it would take away the
 * slider being dragged. The demonstration is a chain of timers, and a generation number ends a
 * chain that was stopped.
 */
#include "screens/configuracoes/pdv_avisos_sonoros_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/page/app_page.h"

namespace {

const QColor kEscuro(0x0F, 0x17, 0x2A);
const QColor kCinzaAviso(0x94, 0xA3, 0xB8);
const QColor kSecundario(0x64, 0x74, 0x8B);
// The profile id that means no sound. Rows and the demonstration compare it after normalizarTipo,
// while the preview compares it with the id of the profile found.
const QString kSilencioso = QStringLiteral("silencioso_desativado");
constexpr int kLarguraLarga = 800;

// The label has no parent yet: the layout it is added to gives it one, so a label that is made has
// to be placed. The transparent background lets a highlighted row show through the text.
QLabel* textoAviso(const QString& t, int px, QFont::Weight peso, const QColor& cor) {
  auto* l = new QLabel(t);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(peso);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  return l;
}

QLabel* iconeAviso(const QString& nome, int px, const QColor& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  return l;
}

// The name serves as object name and as selector, so the border and background stay on the card
// itself and do not spread to the labels inside it.
QFrame* cartaoBranco(const QString& nome) {
  auto* c = new QFrame;
  c->setObjectName(nome);
  c->setStyleSheet(QStringLiteral("#%1{background:white;border:1px solid #E2E8F0;border-radius:14px;}").arg(nome));
  return c;
}

QSlider* sliderVolume(double valor, const QColor& cor) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setRange(0, 100);
  // Rounding matters: 0.29 * 100 is slightly under 29 in a double, so a plain cast would show 28
  // for a volume saved at 29. The value is set before a caller connects, so building a slider
  // saves nothing.
  s->setValue(static_cast<int>(std::lround(valor * 100)));
  s->setStyleSheet(
      QStringLiteral("QSlider::groove:horizontal{height:4px;background:#E2E8F0;border-radius:2px;}"
                     "QSlider::sub-page:horizontal{background:%1;border-radius:2px;}"
                     "QSlider::handle:horizontal{background:%1;width:14px;margin:-5px 0;border-radius:7px;}"
                     "QSlider::sub-page:horizontal:disabled{background:#CBD5E1;}"
                     "QSlider::handle:horizontal:disabled{background:#CBD5E1;}")
          .arg(cor.name()));
  return s;
}

struct Categoria {
  PdvSoundCategory id;
  const char* icone;
  const char* titulo;
  const char* descricao;
};

// The order here is the order of the cards, and cartaoCategoria relies on finding its id in this
// table. The texts hold accents as UTF-8 bytes and are read with fromUtf8; the icon names are
// plain ASCII.
const Categoria kCategorias[] = {
    {PdvSoundCategory::produtos, "shopping_basket_rounded", "Operações de Produtos",
     "Sons para leitura de produtos, erros e validações."},
    {PdvSoundCategory::vendasCaixa, "monetization_on_rounded", "Operações de Venda e Caixa",
     "Sons para finalizações, formas de pagamento e outras ações do caixa."},
    {PdvSoundCategory::pagamentos, "credit_card_rounded", "Operações de Pagamento e TEF",
     "Sons para autorizações, recusas e cancelamentos de maquininha."},
    {PdvSoundCategory::fiscal, "receipt_long_rounded", "Operações Fiscais",
     "Sons para autorização, rejeição e contingência da NFC-e/NF-e."},
};

}  // namespace

// Builds the top bar and the scroll area once; afterwards only the content of corpoLayout_ is
// replaced. A null servico falls back to the shared instance, so servico_ can be used without a
// check. The screen does not own the service, which has to outlive it.
PdvAvisosSonorosScreen::PdvAvisosSonorosScreen(PdvSoundService* servico, std::function<void()> onConcluir,
                                               QWidget* parent)
    : QWidget(parent), servico_(servico ? servico : &PdvSoundService::instance()), onConcluir_(std::move(onConcluir)) {
  setObjectName(QStringLiteral("pdvAvisosSonoros"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("avisosBarra"));
  barra->setStyleSheet(QStringLiteral("#avisosBarra{background:white;border-bottom:1px solid #E2E8F0;}"));
  auto* bh = new QHBoxLayout(barra);
  bh->setContentsMargins(24, 12, 24, 12);
  auto* tituloBarra = textoAviso(QStringLiteral("Configurações — Avisos Sonoros do PDV"), 18, QFont::Bold, kEscuro);
  tituloBarra->setWordWrap(true);
  tituloBarra->setMinimumWidth(120);
  bh->addWidget(tituloBarra, 1);
  auto* restaurar = AppButton::ghost(QStringLiteral("restore"), QStringLiteral("Restaurar Padrões"),
                                     [this] { confirmarRestaurarPadroes(); });
  restaurar->setObjectName(QStringLiteral("restaurarPadroes"));
  auto* concluirBtn = AppButton::primary(QStringLiteral("Concluir"), [this] { concluir(); });
  concluirBtn->setIconName(QStringLiteral("check"));
  concluirBtn->setObjectName(QStringLiteral("concluir"));
  bh->addWidget(restaurar);
  bh->addWidget(concluirBtn);
  raiz->addWidget(barra);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  corpo_ = new QWidget;
  corpo_->setObjectName(QStringLiteral("avisosCorpo"));
  corpo_->setStyleSheet(QStringLiteral("#avisosCorpo{background:#F8FAFC;}"));
  corpoLayout_ = new QVBoxLayout(corpo_);
  corpoLayout_->setContentsMargins(24, 20, 24, 24);
  corpoLayout_->setSpacing(16);
  scroll->setWidget(corpo_);
  raiz->addWidget(scroll, 1);
  // Needs corpoLayout_, so it comes last. It builds the wide form, as largo_ starts true, and a
  // resize to less room queues the narrow one.
  reconstruir();
}

void PdvAvisosSonorosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregado_) return;
  carregado_ = true;
  // starts from what this machine stored
  servico_->recarregar();
  agendarReconstrucao();
}

void PdvAvisosSonorosScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Takes off the 24 px side margins of corpoLayout_ and the 16 px ones of a category card; if
  // those change, this has to follow. A screen 880 wide leaves 880 - 48 - 32 = 800 and is wide,
  // while 879 leaves 799 and is narrow.
  const bool largo = width() - 2 * 24 - 2 * 16 >= kLarguraLarga;
  if (largo != largo_) {
    largo_ = largo;
    agendarReconstrucao();
  }
}

void PdvAvisosSonorosScreen::agendarReconstrucao() {
  // deferred: the control that asked may be inside the rows being replaced
  if (reconstrucaoAgendada_) return;
  // Several requests before the timer fires end in one rebuild. The flag is cleared before
  // reconstruir runs, so a request made during the rebuild is queued again and not lost. With this
  // as context, the timer does nothing once the screen is destroyed.
  reconstrucaoAgendada_ = true;
  QTimer::singleShot(0, this, [this] {
    reconstrucaoAgendada_ = false;
    reconstruir();
  });
}

void PdvAvisosSonorosScreen::reconstruir() {
  // takeAt hands over the layout item but not the widget it shows, so the two are freed
  // separately. The stretch at the end has no widget, and only its item is deleted.
  while (QLayoutItem* item = corpoLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // gone from view now, freed once the current event is done
      w->deleteLater();
    }
    delete item;
  }
  // The header sets percentual_ to its new label, so the pointer has left the old label before
  // that one is freed.
  corpoLayout_->addWidget(cartaoCabecalho());
  for (const Categoria& c : kCategorias) corpoLayout_->addWidget(cartaoCategoria(c.id));
  corpoLayout_->addStretch();
}

QWidget* PdvAvisosSonorosScreen::cartaoCabecalho() {
  auto* c = cartaoBranco(QStringLiteral("avisosCabecalho"));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(14);
  auto* topo = new QHBoxLayout;
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  textos->addWidget(textoAviso(QStringLiteral("Avisos Sonoros do PDV"), 17, QFont::Bold, kEscuro));
  auto* subtitulo =
      textoAviso(QStringLiteral("Configure os sons que o sistema irá reproduzir em diferentes situações do PDV."), 12,
                 QFont::Normal, kSecundario);
  subtitulo->setWordWrap(true);
  textos->addWidget(subtitulo);
  topo->addLayout(textos, 1);
  // narrow: the buttons and the switch go to lines of their own
  auto* botoes = largo_ ? topo : new QHBoxLayout;
  // In the wide form botoes is topo itself, so the buttons land beside the title. In the narrow
  // form it is a separate line, added to v after topo.
  const QColor primaria = AppColors::primary();
  auto* testar = new AppButton(QStringLiteral("Testar Bip"), [this] { testarBip(); });
  testar->setObjectName(QStringLiteral("testarBip"));
  testar->setIconName(QStringLiteral("play_arrow"));
  testar->setBackgroundColor(AppColors::primaryLight());
  testar->setForegroundColor(primaria);
  botoes->addWidget(testar);
  auto* demo = new AppButton(reproduzindoTodos_ ? QStringLiteral("Parar Teste") : QStringLiteral("Reproduzir todos"),
                             [this] { reproduzirTodosEmSequencia(); });
  demo->setObjectName(QStringLiteral("reproduzirTodos"));
  demo->setIconName(reproduzindoTodos_ ? QStringLiteral("stop") : QStringLiteral("playlist_play"));
  demo->setBackgroundColor(reproduzindoTodos_ ? QColor(0xFE, 0xF2, 0xF2) : QColor(0xF8, 0xFA, 0xFC));
  demo->setForegroundColor(reproduzindoTodos_ ? QColor(0xDC, 0x26, 0x26) : primaria);
  botoes->addWidget(demo);
  v->addLayout(topo);
  if (!largo_) {
    botoes->addStretch();
    v->addLayout(botoes);
  }

  auto* linha = new QHBoxLayout;
  linha->setSpacing(12);
  linha->addWidget(textoAviso(QStringLiteral("Volume Geral do Terminal:"), 13, QFont::DemiBold, kEscuro));
  auto* slider = sliderVolume(servico_->volumeGlobal(), primaria);
  slider->setObjectName(QStringLiteral("volumeGeral"));
  slider->setMaximumWidth(320);
  linha->addWidget(slider, 1);
  percentual_ = textoAviso(QString::number(std::lround(servico_->volumeGlobal() * 100)) + QStringLiteral("%"), 13,
                           QFont::Bold, primaria);
  percentual_->setObjectName(QStringLiteral("volumeGeralPercentual"));
  percentual_->setMinimumWidth(44);
  linha->addWidget(percentual_);
  // valueChanged fires for each step of a drag and stores the value; sliderReleased fires once at
  // the end and only plays a sound at that level.
  connect(slider, &QSlider::valueChanged, this, [this](int v) { alterarVolumeGlobal(v / 100.0, false); });
  connect(slider, &QSlider::sliderReleased, this,
          [this, slider] { alterarVolumeGlobal(slider->value() / 100.0, true); });
  // In the narrow form the volume line is closed here and linha becomes a new line for the state
  // text and the switch, so the code below serves both forms.
  if (largo_) {
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::VLine);
    sep->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
    linha->addWidget(sep);
  } else {
    v->addLayout(linha);
    linha = new QHBoxLayout;
  }
  const bool ativos = servico_->sonsAtivos();
  auto* estado = textoAviso(ativos ? QStringLiteral("Todos Ativos") : QStringLiteral("Todos Mudos"), 13,
                            QFont::DemiBold, ativos ? QColor(0x16, 0xA3, 0x4A) : kCinzaAviso);
  estado->setObjectName(QStringLiteral("estadoGlobal"));
  linha->addWidget(estado);
  auto* chave = new AppSwitch(
      ativos, [this](bool v) { alterarSonsAtivos(v); }, QString(), QString(), QString());
  chave->setObjectName(QStringLiteral("sonsAtivos"));
  linha->addWidget(chave);
  linha->addStretch();
  v->addLayout(linha);
  return c;
}

// Expects an id from kCategorias, which reconstruir ensures by walking that table. The rows come
// from the service and keep the order it gives them.
QWidget* PdvAvisosSonorosScreen::cartaoCategoria(PdvSoundCategory categoria) {
  const Categoria* cat = nullptr;
  for (const Categoria& c : kCategorias)
    if (c.id == categoria) cat = &c;
  auto* c = cartaoBranco(QStringLiteral("categoria%1").arg(static_cast<int>(categoria)));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(16, 16, 16, 10);
  v->setSpacing(0);
  auto* topo = new QHBoxLayout;
  topo->setSpacing(12);
  auto* ic = iconeAviso(QString::fromLatin1(cat->icone), 22, AppColors::primary());
  ic->setFixedSize(40, 40);
  ic->setAlignment(Qt::AlignCenter);
  // Added after the first rules, because the later background wins over the transparent one set by
  // iconeAviso.
  ic->setStyleSheet(ic->styleSheet() +
                    QStringLiteral("background:%1;border-radius:10px;").arg(AppColors::primaryLight().name()));
  topo->addWidget(ic);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  textos->addWidget(textoAviso(QString::fromUtf8(cat->titulo), 15, QFont::Bold, kEscuro));
  auto* descricaoCategoria = textoAviso(QString::fromUtf8(cat->descricao), 12, QFont::Normal, kSecundario);
  descricaoCategoria->setWordWrap(true);
  textos->addWidget(descricaoCategoria);
  topo->addLayout(textos, 1);
  v->addLayout(topo);
  v->addSpacing(10);
  const auto eventos = servico_->eventosPorCategoria(categoria);
  for (int i = 0; i < eventos.size(); ++i) {
    if (i > 0) {
      auto* linha = new QFrame;
      linha->setFixedHeight(1);
      linha->setStyleSheet(QStringLiteral("background:#F1F5F9;"));
      v->addWidget(linha);
    }
    v->addWidget(linhaEvento(eventos[i]));
  }
  return c;
}

// Compares the stored id as it is, so any difference from a catalogue id shows the default. This
// affects only what is shown; the stored id is not rewritten.
QString PdvAvisosSonorosScreen::somMostrado(const PdvSoundEventConfig& evento) {
  for (const PdvSoundProfile& p : PdvSoundService::perfis())
    if (p.id == evento.somId) return p.id;
  return evento.somPadrao;
}

QWidget* PdvAvisosSonorosScreen::linhaEvento(const PdvSoundEventConfig& e) {
  // An empty eventoTocando_ equals no id, so with nothing playing no row is highlighted.
  const bool tocando = eventoTocando_ == e.id;
  const QColor primaria = AppColors::primary();
  auto* linha = new QFrame;
  linha->setObjectName(QStringLiteral("linha_") + e.id);
  const QString fundo = tocando    ? AppColors::primaryLight().name()
                        : !e.ativo ? QStringLiteral("#F8FAFC")
                                   : QStringLiteral("transparent");
  linha->setStyleSheet(QStringLiteral("#linha_%1{background:%2;border-radius:10px;}").arg(e.id, fundo));
  // The handlers below capture this copy, because e refers to a list that is gone once
  // cartaoCategoria returns.
  const QString id = e.id;

  auto* titulo = textoAviso(e.titulo, 14, QFont::DemiBold,
                            tocando && largo_ ? AppColors::primaryDark()
                            : e.ativo         ? kEscuro
                                              : kCinzaAviso);
  auto* descricao = textoAviso(e.descricao, 12, QFont::Normal, kSecundario);

  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("som_") + id);
  combo->setStyleSheet(QStringLiteral(
      "QComboBox{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;padding:2px 30px 2px 12px;"
      "color:#0F172A;min-height:34px;}QComboBox:hover{border-color:#CBD5E1;}"
      "QComboBox::drop-down{border:none;width:28px;}QComboBox::down-arrow{image:none;width:0px;height:0px;}"
      "QComboBox QAbstractItemView{background:#FFFFFF;border:1px solid #E2E8F0;outline:none;}"));
  addDropdownArrow(combo, QStringLiteral("setaCombo"), 18);
  auto* modelo = new QStandardItemModel(combo);
  const QString mostrado = somMostrado(e);
  int atual = 0;
  for (const PdvSoundProfile& p : PdvSoundService::perfis()) {
    auto* item = new QStandardItem(p.nome);
    item->setData(p.id, Qt::UserRole);
    QFont f = combo->font();
    f.setWeight(p.id == e.somPadrao ? QFont::DemiBold : QFont::Normal);
    item->setFont(f);
    // rowCount is the index this item is about to get: for the third profile it is 2. If no
    // profile matches, atual stays at 0.
    if (p.id == mostrado) atual = modelo->rowCount();
    modelo->appendRow(item);
  }
  combo->setModel(modelo);
  combo->setCurrentIndex(atual);
  // activated reports only a choice by the user, so setCurrentIndex above and later rebuilds save
  // nothing. It also fires when the entry already shown is picked again, which asks for that sound
  // once more.
  connect(combo, &QComboBox::activated, this,
          [this, id, combo](int i) { alterarSom(id, combo->itemData(i, Qt::UserRole).toString()); });

  const bool mudo = PdvSoundService::normalizarTipo(e.somId) == kSilencioso;
  auto* ouvir =
      new AppButton(tocando ? QStringLiteral("Ouvindo...") : QStringLiteral("Ouvir"), [this, id] { tocarPreview(id); });
  ouvir->setObjectName(QStringLiteral("ouvir_") + id);
  ouvir->setIconName(tocando ? QStringLiteral("equalizer")
                     : mudo  ? QStringLiteral("volume_off")
                             : QStringLiteral("play_arrow"));
  ouvir->setBackgroundColor(tocando ? primaria : AppColors::primaryLight());
  ouvir->setForegroundColor(tocando ? QColor(Qt::white) : primaria);
  ouvir->setButtonSize(AppButtonSize::small);

  auto* chave = new AppSwitch(
      e.ativo, [this, id](bool v) { alterarAtivo(id, v); }, QString(), QString(), QString());
  chave->setObjectName(QStringLiteral("ativo_") + id);

  if (largo_) {
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(12);
    auto* ic = iconeAviso(tocando ? QStringLiteral("equalizer") : e.icone, 20, tocando ? QColor(Qt::white) : e.cor);
    ic->setFixedSize(36, 36);
    ic->setAlignment(Qt::AlignCenter);
    ic->setStyleSheet(ic->styleSheet() +
                      QStringLiteral("background:%1;border-radius:9px;").arg((tocando ? primaria : e.corFundo).name()));
    h->addWidget(ic);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(titulo);
    descricao->setMinimumWidth(80);
    // Ignored keeps a long description from widening the row: the label takes the space left and
    // cuts the text, and the tooltip carries the whole of it.
    descricao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    descricao->setToolTip(e.descricao);
    textos->addWidget(descricao);
    h->addLayout(textos, 1);
    combo->setFixedWidth(220);
    h->addWidget(combo);
    h->addWidget(ouvir);
    h->addWidget(iconeAviso(QStringLiteral("volume_up"), 18, e.ativo ? primaria : kCinzaAviso));
    auto* volume = sliderVolume(e.volume, primaria);
    volume->setObjectName(QStringLiteral("volume_") + id);
    volume->setFixedWidth(95);
    volume->setEnabled(e.ativo);
    connect(volume, &QSlider::valueChanged, this, [this, id](int v) { alterarVolumeEvento(id, v / 100.0, false); });
    connect(volume, &QSlider::sliderReleased, this,
            [this, id, volume] { alterarVolumeEvento(id, volume->value() / 100.0, true); });
    h->addWidget(volume);
    h->addWidget(chave);
  } else {
    // There is no volume slider here: in the narrow form the event keeps the volume it has.
    auto* v = new QVBoxLayout(linha);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(8);
    auto* cima = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(titulo);
    descricao->setWordWrap(true);
    textos->addWidget(descricao);
    cima->addLayout(textos, 1);
    cima->addWidget(chave, 0, Qt::AlignTop);
    v->addLayout(cima);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(combo, 1);
    baixo->addWidget(ouvir);
    v->addLayout(baixo);
  }
  return linha;
}

void PdvAvisosSonorosScreen::testarBip() {
  servico_->tocarPerfil(QStringLiteral("bip_simples_curto"), 1.0, true);
  AppToast::success(this, QStringLiteral("Bip de teste reproduzido com sucesso!"));
}

// Plays one event with its own sound and volume and highlights its row meanwhile. An unknown id
// does nothing, and a silent event only gets a message, without a highlight.
void PdvAvisosSonorosScreen::tocarPreview(const QString& eventoId) {
  const auto e = servico_->evento(eventoId);
  if (!e) return;
  const PdvSoundProfile& p = PdvSoundService::perfil(e->somId);
  if (p.id == kSilencioso) {
    AppToast::info(this, e->titulo + QStringLiteral(": Configurado como silencioso."));
    return;
  }
  eventoTocando_ = eventoId;
  agendarReconstrucao();
  AppToast::info(this,
                 QStringLiteral("Reproduzindo: ") + p.nome + QStringLiteral(" (") + QString::number(p.duracaoMs) +
                     QStringLiteral("ms)"),
                 1200);
  servico_->tocarPerfil(e->somId, e->volume, true);
  QPointer<PdvAvisosSonorosScreen> self(this);
  // The highlight lasts at least 380 ms, so a 100 ms beep can still be seen, while a 900 ms sound
  // keeps it for 900 ms. If another event took over meanwhile, its highlight is left alone.
  QTimer::singleShot(std::max(p.duracaoMs, 380), this, [self, eventoId] {
    if (!self || self->eventoTocando_ != eventoId) return;
    self->eventoTocando_.reset();
    self->agendarReconstrucao();
  });
}

void PdvAvisosSonorosScreen::reproduzirTodosEmSequencia() {
  if (reproduzindoTodos_) {
    reproduzindoTodos_ = false;
    eventoTocando_.reset();
    ++geracaoDemo_;  // the running demonstration stops before its next event
    agendarReconstrucao();
    AppToast::info(this, QStringLiteral("Demonstração interrompida."));
    return;
  }
  reproduzindoTodos_ = true;
  agendarReconstrucao();
  AppToast::info(this, QStringLiteral("Iniciando teste sequencial dos avisos sonoros..."));
  // Each run gets a new number. Starting gives 1, stopping 2, starting again 3: a timer left from
  // run 1 then finds 3 and ends, although reproduzindoTodos_ is true again.
  tocarProximoDaDemonstracao(0, ++geracaoDemo_);
}

// Plays one event, then books itself for the next index, so the interface stays responsive between
// sounds. The list is fetched again at each step and only the index and the run number travel on.
// Silent events are passed over without a wait; if all the rest are silent, the run ends at once.
void PdvAvisosSonorosScreen::tocarProximoDaDemonstracao(int indice, quint64 geracao) {
  if (geracao != geracaoDemo_ || !reproduzindoTodos_) return;
  const auto eventos = servico_->todosEventos();
  while (indice < eventos.size() && PdvSoundService::normalizarTipo(eventos[indice].somId) == kSilencioso) ++indice;
  if (indice >= eventos.size()) {
    reproduzindoTodos_ = false;
    eventoTocando_.reset();
    agendarReconstrucao();
    AppToast::success(this, QStringLiteral("Demonstração sequencial concluída com sucesso!"));
    return;
  }
  const PdvSoundEventConfig& e = eventos[indice];
  eventoTocando_ = e.id;
  agendarReconstrucao();
  servico_->tocarPerfil(e.somId, e.volume, true);
  // Waits for the sound's length plus a 350 ms pause: after a 200 ms profile the next event starts
  // 550 ms later.
  const int espera = PdvSoundService::perfil(e.somId).duracaoMs + 350;
  QPointer<PdvAvisosSonorosScreen> self(this);
  QTimer::singleShot(espera, this, [self, indice, geracao] {
    if (self) self->tocarProximoDaDemonstracao(indice + 1, geracao);
  });
}

// An unknown id changes nothing. Only ativo is named in the save, so the other members of that
// argument take their default values.
void PdvAvisosSonorosScreen::alterarAtivo(const QString& eventoId, bool ativo) {
  const auto e = servico_->evento(eventoId);
  if (!e) return;
  servico_->salvarConfiguracaoEvento(eventoId, {.ativo = ativo});
  if (ativo) {
    servico_->tocarPerfil(e->somId, e->volume, true);
    AppToast::success(this, e->titulo + QStringLiteral(": Ativado"));
  } else {
    AppToast::info(this, e->titulo + QStringLiteral(": Desativado"));
  }
  agendarReconstrucao();
}

void PdvAvisosSonorosScreen::alterarSom(const QString& eventoId, const QString& somId) {
  const auto e = servico_->evento(eventoId);
  if (!e) return;
  servico_->salvarConfiguracaoEvento(eventoId, {.somId = somId});
  servico_->tocarPerfil(somId, e->volume, true);
  AppToast::info(this, QStringLiteral("Tom alterado para: ") + PdvSoundService::perfil(somId).nome);
  agendarReconstrucao();
}

// The slider calls this in two ways. With soltou false it stores the value; with soltou true it
// only plays the sound, as the last change was stored already. A caller that passes true alone
// stores nothing.
void PdvAvisosSonorosScreen::alterarVolumeEvento(const QString& eventoId, double volume, bool soltou) {
  const auto e = servico_->evento(eventoId);
  if (!e) return;
  if (!soltou) {
    servico_->salvarConfiguracaoEvento(eventoId, {.volume = volume});
    return;  // the slider being dragged stays; nothing else on the row shows the value
  }
  servico_->tocarPerfil(e->somId, volume, true);
}

void PdvAvisosSonorosScreen::alterarVolumeGlobal(double volume, bool soltou) {
  if (!soltou) {
    // Same two steps as alterarVolumeEvento. The label shows what the service returns after the
    // save and not the argument, so it agrees with what the service holds.
    servico_->salvarVolumeGlobal(volume);
    if (percentual_)
      percentual_->setText(QString::number(std::lround(servico_->volumeGlobal() * 100)) + QStringLiteral("%"));
    return;
  }
  servico_->tocarPerfil(QStringLiteral("bip_simples_curto"), volume, true);
}

void PdvAvisosSonorosScreen::alterarSonsAtivos(bool ativos) {
  // Stored before the beep is asked for, so the service already has the new state when it is told
  // to play.
  servico_->salvarSonsAtivos(ativos);
  if (ativos) {
    servico_->tocarPerfil(QStringLiteral("bip_simples_curto"), 1.0, true);
    AppToast::success(this, QStringLiteral("Avisos sonoros do PDV ativados"));
  } else {
    AppToast::info(this, QStringLiteral("Avisos sonoros silenciados"));
  }
  agendarReconstrucao();
}

void PdvAvisosSonorosScreen::confirmarRestaurarPadroes() {
  QPointer<PdvAvisosSonorosScreen> self(this);
  AppConfirmDialog::show(
      this, QStringLiteral("Restaurar Sons Padrão?"),
      QStringLiteral(
          "Deseja restaurar todos os avisos sonoros, volumes e perfis para os valores padrão de fábrica do PDV?"),
      QStringLiteral("RESTAURAR PADRÕES"), [self](bool ok) {
        // The answer can arrive after the screen is gone, so the pointer is tested along with the
        // choice. A refusal changes nothing.
        if (ok && self) self->restaurarPadroes();
      });
}

void PdvAvisosSonorosScreen::restaurarPadroes() {
  servico_->restaurarPadroes();
  agendarReconstrucao();
  if (const QString falha = servico_->confirmarGravacao(); !falha.isEmpty()) {
    AppToast::error(this, falha);
    return;
  }
  AppToast::success(this, QStringLiteral("Padrões de áudio restaurados com sucesso!"));
}

void PdvAvisosSonorosScreen::concluir() {
  // "salvas" only for what the preferences hold: the screen stays open otherwise
  if (const QString falha = servico_->confirmarGravacao(); !falha.isEmpty()) {
    AppToast::error(this, falha);
    return;
  }
  AppToast::success(this, QStringLiteral("Configurações de avisos sonoros salvas com sucesso!"));
  // Ends a demonstration still in progress without a rebuild, since the page is about to close.
  // The new number stops the pending timer.
  reproduzindoTodos_ = false;
  ++geracaoDemo_;
  if (onConcluir_) {
    // The callback may destroy the screen, so no member is used after it.
    onConcluir_();
    return;
  }
  if (AppAction fechar = appCloseScreenAction(this)) fechar();
}
