/*
 * Builds and runs the dialog that counts the drawer by note and coin, compares the sum with the
 * expected balance and closes the till. The counts live in contagens_; typing, the plus and minus
 * buttons, filling and clearing change that array and then call redesenhar, which derives the
 * visible figures from it. confirmar checks the reason, takes snapshots and defers the closing to
 * the event loop, and concluir then either reopens the dialog for another try or closes it, prints
 * and reports. In a blind count the expected value and the difference stay hidden until the
 * closing has succeeded. Amounts are whole centavos throughout.
 */
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "services/printing/impressao_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <QCoreApplication>
#include <QFile>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Read with the same index as kDenominacoes, so both must keep the same order: notes first, then
// coins, each from the highest value down.
const char* const kImagensDenominacao[] = {"200_front.jpg",   "100_front.jpg",   "50_front.jpg",    "20_front.jpg",
                                           "10_front.jpg",    "5_front.jpg",     "2_front.jpg",     "1_real.png",
                                           "50_centavos.png", "25_centavos.png", "10_centavos.png", "5_centavos.png"};

// The picture of a note or coin, or the drawn stand-in when the asset is missing.
QLabel* figuraDenominacao(int i) {
  const bool nota = i < PdvFechamentoCaixaDialog::kNotas;
  // Notes are wide. Among the coins, indexes 7 and 8 (1 real and 50 centavos) get 34 px and the
  // smaller values 28 px.
  const QSize tam = nota ? QSize(54, 28) : (i <= 8 ? QSize(34, 34) : QSize(28, 28));
  auto* l = new QLabel;
  l->setFixedSize(tam);
  const QString caminho = QCoreApplication::applicationDirPath() + QStringLiteral("/assets/images/") +
                          QString::fromLatin1(kImagensDenominacao[i]);
  QPixmap pm;
  // A file that exists but cannot be decoded also falls through to the drawn figure, because load
  // then returns false.
  if (QFile::exists(caminho) && pm.load(caminho)) {
    l->setPixmap(pm.scaled(tam, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return l;
  }
  // Twice the pixels with a device pixel ratio of 2: a note gets 108 x 56 real pixels but is still
  // painted in 54 x 28 coordinates, which keeps the text sharp on dense screens.
  pm = QPixmap(tam * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qint64 v = PdvFechamentoCaixaDialog::kDenominacoes[static_cast<std::size_t>(i)];
  QFont f = p.font();
  f.setBold(true);
  if (nota) {
    p.setBrush(QColor(0x1E, 0x3A, 0x8A));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, tam.width(), tam.height()), 4, 4);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(Qt::white);
    // Values are in centavos, so 20000 / 100 prints "R$ 200".
    p.drawText(QRectF(0, 0, tam.width(), tam.height()), Qt::AlignCenter, QStringLiteral("R$ %1").arg(v / 100));
  } else {
    p.setBrush(QColor(0xF5, 0x9E, 0x0B));
    p.setPen(QPen(QColor(0xB4, 0x53, 0x09), 1.5));
    // Inset by 1 on each side, since half of the 1.5 wide outline falls outside the rectangle and
    // would be cut off at the pixmap's edge.
    p.drawEllipse(QRectF(1, 1, tam.width() - 2, tam.height() - 2));
    f.setPixelSize(v == 100 ? 14 : 10);
    p.setFont(f);
    p.setPen(QColor(0x45, 0x1A, 0x03));
    p.drawText(QRectF(0, 0, tam.width(), tam.height()), Qt::AlignCenter,
               v == 100 ? QStringLiteral("1") : QStringLiteral("%1¢").arg(v));
  }
  // The painter has to release the pixmap before the label takes it; a pixmap should not be copied
  // while it is still being painted on.
  p.end();
  l->setPixmap(pm);
  return l;
}

// Makes only the look and the focus behaviour. The caller connects the click and puts the button
// in a layout, which gives it its parent.
QPushButton* botaoContagem(const QString& icone, const QString& dica) {
  auto* b = new QPushButton(MaterialIcons::glyph(icone));
  b->setFont(MaterialIcons::font(16));
  b->setFixedSize(28, 28);
  b->setToolTip(dica);
  b->setAutoDefault(false);  // Enter never changes a count
  // a click away; Tab and Enter go from one count to the next
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton{border:1px solid #CBD5E1;border-radius:14px;background:white;"
                     "color:#334155;}QPushButton:disabled{color:#CBD5E1;border-color:#E2E8F0;}"
                     "QPushButton:hover{background:#F1F5F9;}"));
  return b;
}

}  // namespace

// Notes show whole reais without decimals; coins go through the currency formatter, since most of
// them are fractions of a real.
QString PdvFechamentoCaixaDialog::rotuloDenominacao(int i) {
  const qint64 v = kDenominacoes[static_cast<std::size_t>(i)];
  if (i < kNotas) return QStringLiteral("R$ %1").arg(v / 100);
  return CurrencyFormatter::formatCentavos(v);
}

// The parameters are moved into members, and saldoGaveta then reads the members, not the emptied
// parameters. Members initialise in the order of their declaration, so caixa_ and ctx_ must stay
// declared ahead of esperadoAbertura_.
PdvFechamentoCaixaDialog::PdvFechamentoCaixaDialog(QWidget* context, CaixaModel caixa, PdvCaixaContexto ctx)
    : AppOverlayDialog(context, 0.45, false),
      caixa_(std::move(caixa)),
      ctx_(std::move(ctx)),
      esperadoAbertura_(ctx_.saldoGaveta(caixa_)),
      contexto_(context) {
  using namespace CaixaUi;
  setCardMaxWidth(1000);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  card()->setMinimumSize(960, 640);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);

  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("lock"), kCxVermelho));
  auto* tt = new QVBoxLayout;
  tt->addWidget(texto(QStringLiteral("Fechamento de Caixa & Conferência (F10)"), 18, true));
  tt->addWidget(texto(QStringLiteral("Confira as cédulas, moedas e o resumo financeiro para encerrar o turno"), 12,
                      false, kCxCinza));
  cab->addLayout(tt, 1);
  auto* fechar = new QToolButton;
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setAutoRaise(true);
  fechar->setToolTip(QStringLiteral("Fechar configurações"));
  connect(fechar, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
  cab->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(cab);

  abas_ = new QTabWidget;
  abas_->setStyleSheet(
      QStringLiteral("QTabWidget::pane{border:1px solid #E2E8F0;border-radius:8px;top:-1px;}"
                     "QTabBar::tab{padding:8px 16px;font-weight:600;color:#64748B;}"
                     "QTabBar::tab:selected{color:#0F172A;border-bottom:2px solid #2563EB;}"));
  // on a short screen the counts scroll: squeezed, their boxes would hide the digits
  auto* rolagem = new QScrollArea;
  rolagem->setObjectName(QStringLiteral("rolagemContagem"));
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidgetResizable(true);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setWidget(construirContagem());
  // In a tab title a single & marks a shortcut letter; the doubled one shows as a plain "&".
  abas_->addTab(rolagem, QStringLiteral("Conferência de Cédulas && Moedas"));
  abas_->addTab(construirResumo(), QStringLiteral("Resumo Geral de Pagamentos"));
  v->addWidget(abas_, 1);

  auto* caixas = new QHBoxLayout;
  caixas->setSpacing(10);
  // Adds one framed figure to the row and hands its value label back through the reference. The
  // title and the frame are handed back only when a pointer is given for them.
  const auto quadro = [&](const QString& titulo, QLabel*& valor, QLabel** tituloOut, QWidget** boxOut) {
    auto* f = caixaBorda(QStringLiteral("#F8FAFC"));
    auto* fv = new QVBoxLayout(f);
    auto* t = texto(titulo, 12, true, kCxCinza);
    fv->addWidget(t);
    valor = texto(QString(), 20, true);
    fv->addWidget(valor);
    if (tituloOut) *tituloOut = t;
    if (boxOut) *boxOut = f;
    caixas->addWidget(f, 1);
  };
  quadro(QStringLiteral("Saldo Esperado (Gaveta):"), esperado_, nullptr, nullptr);
  quadro(QStringLiteral("Valor Total Conferido (R$):"), conferido_, nullptr, nullptr);
  // This box also keeps its title and frame, because redesenhar rewords and recolours them by the
  // sign of the difference.
  quadro(QString(), difValor_, &difTitulo_, &difCaixa_);
  v->addLayout(caixas);

  AppTextField::Options mo;
  mo.label = QStringLiteral("Motivo da Diferença / Observação");
  mo.note = QStringLiteral("Obrigatório quando o valor contado difere do esperado.");
  mo.hint = QStringLiteral("Ex: Troco dado a mais a um cliente");
  mo.prefixIcon = QStringLiteral("description");
  // Enter in the reason field confirms just like the button, so confirmar can be reached in two
  // ways and has to guard itself against a second start.
  mo.onSubmitted = [this](const QString&) { confirmar(); };
  motivo_ = new AppTextField(mo);
  motivo_->setObjectName(QStringLiteral("fechamentoMotivo"));
  v->addWidget(motivo_);

  auto* acoes = new QHBoxLayout;
  acoes->addStretch();
  acoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { done(QDialog::Rejected); }));
  confirmar_ = AppButton::danger(QStringLiteral("Confirmar Fechamento de Caixa"), [this] { confirmar(); });
  confirmar_->setIconName(QStringLiteral("lock"));
  acoes->addWidget(confirmar_);
  v->addLayout(acoes);
  // Must come last: redesenhar writes to the count fields, the fill button, the three boxes and
  // their labels without null checks, so all of them have to exist by now.
  redesenhar();
}

// Builds both columns in one loop, notes on the left and coins on the right, and stores each row's
// field, minus button and subtotal under the denomination's index, where redesenhar finds them.
QWidget* PdvFechamentoCaixaDialog::construirContagem() {
  using namespace CaixaUi;
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setSpacing(18);
  for (int coluna = 0; coluna < 2; ++coluna) {
    const bool notas = coluna == 0;
    auto* col = new QVBoxLayout;
    auto* topo = new QHBoxLayout;
    topo->addWidget(texto(notas ? QStringLiteral("CÉDULAS / NOTAS") : QStringLiteral("MOEDAS"), 13, true, kCxCinza));
    topo->addStretch();
    if (notas) {
      auto* b = AppButton::secondary(QStringLiteral("Preencher Esperado"), [this] { preencherComValorEsperado(); });
      b->setButtonSize(AppButtonSize::small);
      b->setIconName(QStringLiteral("auto_fix_high"));
      // Kept as a member so that redesenhar can hide it during a blind count.
      preencher_ = b;
      topo->addWidget(b);
    } else {
      auto* b = AppButton::danger(QStringLiteral("Zerar Tudo"), [this] { zerarContagem(); });
      b->setButtonSize(AppButtonSize::small);
      topo->addWidget(b);
    }
    col->addLayout(topo);
    const int de = notas ? 0 : kNotas;
    // 12 is the end of the coin range and has to match the size of kDenominacoes: redesenhar walks
    // that whole array and needs a field for every entry.
    const int ate = notas ? kNotas : 12;
    for (int i = de; i < ate; ++i) {
      auto* linha = new QHBoxLayout;
      linha->setSpacing(10);
      auto* fig = figuraDenominacao(i);
      auto* figBox = new QWidget;
      // One fixed width for pictures of 54, 34 and 28 px, so that the labels beside them line up.
      figBox->setFixedWidth(58);
      auto* fb = new QHBoxLayout(figBox);
      fb->setContentsMargins(0, 0, 0, 0);
      fb->addWidget(fig, 0, Qt::AlignCenter);
      linha->addWidget(figBox);
      auto* rot = texto(rotuloDenominacao(i), 14, true);
      rot->setFixedWidth(70);
      linha->addWidget(rot);
      auto* menos = botaoContagem(QStringLiteral("remove"), QStringLiteral("Diminuir quantidade"));
      connect(menos, &QPushButton::clicked, this, [this, i] { diminuir(i); });
      menos_[static_cast<std::size_t>(i)] = menos;
      linha->addWidget(menos);
      // typed as well as counted with the buttons: a drawer of 40 notes is not 40 clicks
      auto* qtd = new QLineEdit(QStringLiteral("0"));
      qtd->setObjectName(QStringLiteral("contagemQuantidade%1").arg(i));
      qtd->setAlignment(Qt::AlignCenter);
      qtd->setFixedWidth(52);
      qtd->setValidator(new QIntValidator(0, 99999, qtd));
      // textEdited fires for the user's typing only, not for setText. redesenhar can therefore
      // rewrite the field without calling itself again through this connection.
      connect(qtd, &QLineEdit::textEdited, this, [this, i](const QString& t) {
        // An empty text converts to 0, so clearing the field removes that denomination from the
        // sum.
        contagens_[static_cast<std::size_t>(i)] = t.toInt();
        redesenhar();
      });
      // Enter goes on to the next note or coin: "1", Enter, "9" is one of this and nine of the next
      connect(qtd, &QLineEdit::returnPressed, qtd, [qtd] { AppKeyboardNavigation::nextFocus(qtd); });
      quantidades_[static_cast<std::size_t>(i)] = qtd;
      linha->addWidget(qtd);
      auto* mais = botaoContagem(QStringLiteral("add"), QStringLiteral("Aumentar quantidade"));
      connect(mais, &QPushButton::clicked, this, [this, i] { aumentar(i); });
      linha->addWidget(mais);
      linha->addStretch();
      auto* sub = texto(CurrencyFormatter::formatCentavos(0), 13, true, kCxCinza);
      sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      sub->setMinimumWidth(90);
      subtotais_[static_cast<std::size_t>(i)] = sub;
      linha->addWidget(sub);
      col->addLayout(linha);
    }
    col->addStretch();
    h->addLayout(col, 1);
    if (notas) {
      auto* sep = new QFrame;
      sep->setFixedWidth(1);
      sep->setStyleSheet(QStringLiteral("background:#E2E8F0;"));
      h->addWidget(sep);
    }
  }
  return w;
}

// Shows the totals of caixa_ as they were handed to the constructor. It is built once and
// redesenhar does not touch it, so the counting leaves this tab unchanged.
QWidget* PdvFechamentoCaixaDialog::construirResumo() {
  using namespace CaixaUi;
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(16, 12, 16, 12);
  // Adds one row of icon, label and amount. An empty icon name still places an empty label, and
  // negrito enlarges the text for the grand total.
  const auto linha = [&](const QString& icone, const QColor& cor, const QString& rotulo, qint64 valor,
                         const QColor& corValor = kCxTexto, bool negrito = false) {
    auto* h = new QHBoxLayout;
    h->addWidget(icone.isEmpty() ? new QLabel : CaixaUi::icone(icone, 20, cor));
    h->addWidget(texto(rotulo, negrito ? 16 : 13, negrito));
    h->addStretch();
    h->addWidget(texto(CurrencyFormatter::formatCentavos(valor), negrito ? 18 : 13, true, corValor));
    v->addLayout(h);
  };
  linha(QStringLiteral("savings"), kCxCinza, QStringLiteral("Fundo Inicial de Abertura"), caixa_.valorAberturaCentavos);
  for (const auto& t : caixa_.totaisPorForma)
    linha(t.iconName(), t.color(), QStringLiteral("%1 (%2x)").arg(t.nome).arg(t.quantidadeVendas), t.totalCentavos);
  linha(QStringLiteral("add"), kCxVerde, QStringLiteral("Suprimentos / Reforços (+)"), caixa_.suprimentosCentavos,
        kCxVerde);
  linha(QStringLiteral("remove_circle"), kCxVermelho, QStringLiteral("Sangrias / Retiradas (-)"),
        caixa_.sangriasCentavos, kCxVermelho);
  linha(QStringLiteral("undo"), kCxVermelho, QStringLiteral("Devoluções em Dinheiro (-)"), caixa_.devolucoesCentavos,
        kCxVermelho);
  v->addWidget(divisor());
  linha(QStringLiteral("point_of_sale"), kCxTexto, QStringLiteral("TOTAL GERAL DE VENDAS"), caixa_.totalVendasCentavos,
        kCxTexto, true);
  v->addStretch();
  area->setWidget(w);
  return area;
}

// Without a configuration the count is not blind. The setting is read again on each call, not
// stored when the dialog opens.
bool PdvFechamentoCaixaDialog::conferenciaCega() const {
  return ctx_.configuracoes && ctx_.configuracoes->pdvExigirConferenciaCega();
}

// Two notes of 100 and three coins of 50 centavos give 2 * 10000 + 3 * 50 = 20150 centavos.
qint64 PdvFechamentoCaixaDialog::contadoCentavos() const {
  qint64 soma = 0;
  for (std::size_t i = 0; i < kDenominacoes.size(); ++i) soma += contagens_[i] * kDenominacoes[i];
  return soma;
}

void PdvFechamentoCaixaDialog::aumentar(int i) {
  ++contagens_[static_cast<std::size_t>(i)];
  redesenhar();
}

void PdvFechamentoCaixaDialog::diminuir(int i) {
  auto& c = contagens_[static_cast<std::size_t>(i)];
  // Stops at zero, so a count can never turn negative here even if the button is still enabled.
  if (c > 0) --c;
  redesenhar();
}

// Takes as many as fit of each value, from the highest down, which relies on the descending order
// of kDenominacoes. For 28735 centavos it sets one each of 200, 50, 20, 10, 5 and 2 reais, then
// one of 25 and one of 10 centavos. An expected value that is not a multiple of 5 leaves up to 4
// centavos uncounted; one of zero or below leaves all counts at zero.
void PdvFechamentoCaixaDialog::preencherComValorEsperado() {
  // The loop writes only the denominations that fit, so old counts would survive in the others
  // without this.
  contagens_.fill(0);
  qint64 resto = esperadoCentavos();
  for (std::size_t i = 0; i < kDenominacoes.size(); ++i) {
    if (resto >= kDenominacoes[i]) {
      contagens_[i] = static_cast<int>(resto / kDenominacoes[i]);
      resto -= contagens_[i] * kDenominacoes[i];
    }
  }
  redesenhar();
}

void PdvFechamentoCaixaDialog::zerarContagem() {
  contagens_.fill(0);
  redesenhar();
}

// These three return what the labels currently show, so during a blind count they give the masked
// texts and not the figures.
QString PdvFechamentoCaixaDialog::textoEsperado() const { return esperado_->text(); }
QString PdvFechamentoCaixaDialog::tituloDiferenca() const { return difTitulo_->text(); }
QString PdvFechamentoCaixaDialog::valorDiferenca() const { return difValor_->text(); }

// Brings the fields, subtotals, totals and colours in line with contagens_. Whatever changes a
// count has to call it afterwards, since nothing else refreshes them.
void PdvFechamentoCaixaDialog::redesenhar() {
  using namespace CaixaUi;
  for (std::size_t i = 0; i < kDenominacoes.size(); ++i) {
    const int n = contagens_[i];
    // the field being typed in keeps what it shows (an emptied field counts zero)
    QLineEdit* q = quantidades_[i];
    // With focus, "007" stays as typed because it already equals 7; without focus it becomes "7".
    // The plus and minus buttons take no focus, so a click can change the count of the focused
    // field; the numbers then differ and the text is replaced.
    if (!(q->hasFocus() && q->text().toInt() == n) && q->text() != QString::number(n)) q->setText(QString::number(n));
    q->setStyleSheet(n > 0 ? QStringLiteral("QLineEdit{color:#2563EB;background:#DBEAFE;border:1px solid #93C5FD;"
                                            "border-radius:6px;font-size:14px;font-weight:700;}")
                           : QStringLiteral("QLineEdit{color:#0F172A;background:#FFFFFF;border:1px solid #CBD5E1;"
                                            "border-radius:6px;font-size:14px;font-weight:700;}"
                                            "QLineEdit:focus{border:2px solid #2563EB;}"));
    subtotais_[i]->setText(CurrencyFormatter::formatCentavos(n * kDenominacoes[i]));
    menos_[i]->setEnabled(n > 0);
  }
  const bool cega = conferenciaCega();
  // Filling in the expected value would give away what a blind count hides.
  preencher_->setVisible(!cega);
  esperado_->setText(cega ? QStringLiteral("*** (Oculto)") : CurrencyFormatter::formatCentavos(esperadoCentavos()));
  esperado_->setStyleSheet(
      QStringLiteral("font-size:20px;font-weight:700;color:%1;").arg(cega ? kCxCinza.name() : kCxTexto.name()));
  conferido_->setText(CurrencyFormatter::formatCentavos(contadoCentavos()));
  conferido_->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;color:%1;").arg(kCxVerde.name()));
  const qint64 dif = diferencaCentavos();
  QString fundo = QStringLiteral("#F8FAFC"), borda = QStringLiteral("#E2E8F0");
  QColor cor = kCxCinza;
  // Tested before the sign of the difference: a title or colour for missing or surplus money would
  // reveal the result of a blind count.
  if (cega) {
    difTitulo_->setText(QStringLiteral("Conferência Cega:"));
    difValor_->setText(QStringLiteral("Calculado ao fechar"));
  } else if (dif == 0) {
    difTitulo_->setText(QStringLiteral("Caixa Exato (0,00):"));
    difValor_->setText(CurrencyFormatter::formatCentavos(0));
    cor = kCxVerde;
  } else if (dif < 0) {
    difTitulo_->setText(QStringLiteral("Falta no Caixa (-):"));
    // The title already says that money is missing, so the amount is shown without its minus: -230
    // appears as 2,30.
    difValor_->setText(CurrencyFormatter::formatCentavos(-dif));
    cor = kCxVermelho;
    fundo = QStringLiteral("#FEF2F2");
    borda = QStringLiteral("#FECACA");
  } else {
    difTitulo_->setText(QStringLiteral("Sobra no Caixa (+):"));
    difValor_->setText(CurrencyFormatter::formatCentavos(dif));
    cor = QColor(0x25, 0x63, 0xEB);
  }
  difCaixa_->setStyleSheet(
      QStringLiteral("QFrame#caixaBorda{background:%1;border:1px solid %2;border-radius:10px;}").arg(fundo, borda));
  difValor_->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;color:%1;").arg(cor.name()));
  difTitulo_->setStyleSheet(QStringLiteral("font-size:12px;font-weight:700;color:%1;").arg(cor.name()));
}

void PdvFechamentoCaixaDialog::reject() {
  // Esc while the closing runs keeps the dialog and its count
  if (processando_) return;
  AppOverlayDialog::reject();
}

void PdvFechamentoCaixaDialog::confirmar() {
  if (processando_) return;
  // Trimmed first, so a reason made only of spaces counts as none.
  const QString motivo = motivo_->text().trimmed();
  // a blind count hears of its difference from the closing itself, which refuses it too
  if (!conferenciaCega() && diferencaCentavos() != 0 && motivo.isEmpty()) {
    showBlurredPopup(this,
                     QStringLiteral("O valor contado difere do esperado (%1). Informe o motivo da diferença para "
                                    "fechar o caixa.")
                         .arg(CurrencyFormatter::formatCentavos(diferencaCentavos())),
                     QStringLiteral("Motivo Obrigatório"), PopupType::warning);
    motivo_->input()->setFocus();
    return;
  }
  // Set before control returns to the event loop, so that a second Enter or click, or Esc, finds
  // the closing already under way.
  processando_ = true;
  confirmar_->setLoading(true);
  // The till and its movements are read before fecharCaixa runs, so the printed summary does not
  // depend on what the provider holds once the till is closed.
  std::optional<CaixaModel> lido = ctx_.caixa ? ctx_.caixa->caixaAtual() : std::nullopt;
  QList<MovimentacaoCaixaModel> movs = ctx_.caixa ? ctx_.caixa->movimentacoes() : QList<MovimentacaoCaixaModel>{};
  const qint64 contado = contadoCentavos();
  // The deferred call may outlive the dialog, so it gets guarded pointers, which turn null when
  // their object is deleted, and copies of everything else.
  QPointer<PdvFechamentoCaixaDialog> self(this);
  QPointer<CaixaProvider> caixa = ctx_.caixa;
  const PdvCaixaContexto ctx = ctx_;
  const QPointer<QWidget> contexto = contexto_;
  // Without a reason the closing receives no value at all instead of an empty text.
  const std::optional<QString> observacao = motivo.isEmpty() ? std::nullopt : std::optional<QString>(motivo);
  // A delay of zero goes back to the event loop first, which gives the loading state a chance to
  // be painted before fecharCaixa occupies the thread. No receiver object is passed to the timer,
  // so the closing still runs if the dialog is deleted in the meantime.
  QTimer::singleShot(0, [self, caixa, ctx, contexto, lido, movs, contado, observacao] {
    // If the provider no longer exists, ok is false and this takes the same path as a refused
    // closing.
    const bool ok = caixa && caixa->fecharCaixa(contado, observacao);
    if (!self || !self->isVisible()) {
      // the dialog is gone: only the sound of what actually happened
      ctx.som(ok ? QStringLiteral("caixa_fechado") : QStringLiteral("caixa_erro_operacao"));
      return;
    }
    self->concluir(ok, self, lido, movs, contado);
  });
}

// Finishes on the dialog after fecharCaixa has returned. contado comes in as the amount that was
// sent to the closing, so later edits to the fields do not alter the report.
void PdvFechamentoCaixaDialog::concluir(bool ok, QPointer<PdvFechamentoCaixaDialog> self,
                                        std::optional<CaixaModel> lido, QList<MovimentacaoCaixaModel> movs,
                                        qint64 contado) {
  // A refusal keeps the dialog open with its counts and reason, and clears the flag and the
  // loading state so that the user can correct them and confirm again.
  if (!ok) {
    ctx_.som(QStringLiteral("caixa_erro_operacao"));
    processando_ = false;
    confirmar_->setLoading(false);
    const QString erro = ctx_.caixa && ctx_.caixa->erro() ? *ctx_.caixa->erro() : QString();
    showBlurredPopup(this, erro.isEmpty() ? QStringLiteral("Não foi possível fechar o caixa.") : erro,
                     QStringLiteral("Fechamento Recusado"), PopupType::error);
    return;
  }
  // Copied while the dialog is certainly alive: after done() below, the rest of the method uses
  // only locals and parameters and touches no member.
  const PdvCaixaContexto ctx = ctx_;
  const QPointer<QWidget> contexto = contexto_;
  // the figures the closing stored, not the ones seen when the dialog opened
  qint64 esperado = esperadoCentavos();
  // Negative means money is missing: 15000 counted against 15230 expected gives -230. This and the
  // current time stand only when the provider has no stored closing to offer.
  qint64 diferenca = contado - esperado;
  QDateTime quando = QDateTime::currentDateTime();
  if (ctx.caixa && ctx.caixa->ultimoFechamento()) {
    const auto& f = *ctx.caixa->ultimoFechamento();
    esperado = f.esperadoCentavos;
    diferenca = f.diferencaCentavos;
    contado = f.contadoCentavos;
    quando = f.dataFechamento;
  }
  ctx.som(QStringLiteral("caixa_fechado"));
  self->done(QDialog::Accepted);

  // Without a configuration the summary is printed, whereas conferenciaCega treats a missing
  // configuration as off.
  const bool imprimir = !ctx.configuracoes || ctx.configuracoes->pdvImprimirResumoFechamento();
  // Without the snapshot of the till there is nothing to print, but the success message below
  // still appears.
  if (imprimir && lido) {
    // The till is already closed at this point, so an exception from printing is only logged and
    // does not turn the result into a failure.
    try {
      PedidoImpressaoCaixa pedido;
      pedido.tipo = PedidoImpressaoCaixa::Tipo::fechamentoCaixa;
      pedido.caixa = lido->fechadoEm(quando, contado, diferenca);
      pedido.caixa.valorEsperadoCentavos = esperado;
      pedido.movimentacoes = movs;
      pedido.operador = ctx.usuarioNome;
      pedido.impressora = ctx.configuracoes ? ctx.configuracoes->impressoraNome() : QString();
      pedido.cortarPapel = !ctx.configuracoes || ctx.configuracoes->cortarPapel();
      ImpressaoService::instance().imprimirFechamentoCaixa(pedido);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("Erro na auto-impressão do fechamento: ") + QString::fromUtf8(e.what()));
    }
  }
  // Shown over the widget the dialog was opened from, since the dialog itself is done. After a
  // blind count this message gives the expected value and the difference that the dialog had
  // masked.
  showBlurredPopup(contexto,
                   QStringLiteral("O turno foi encerrado.\nValor Contado: %1\nValor Esperado: %2\nDiferença: %3")
                       .arg(CurrencyFormatter::formatCentavos(contado), CurrencyFormatter::formatCentavos(esperado),
                            CurrencyFormatter::formatCentavos(diferenca)),
                   QStringLiteral("Caixa Fechado com Sucesso"), PopupType::success);
}
