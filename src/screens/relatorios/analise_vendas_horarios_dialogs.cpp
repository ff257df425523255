/*
 * Builds four overlay dialogs for the sales-by-hour analysis: choosing a period, tuning the
 * staffing calculation, listing movement peaks and detailing one heat map cell. The first two
 * return their result through the aplicado signal, while the other two only display what they were
 * constructed with. The period dialog holds its choice in escolha_ and rebuilds its whole content
 * from it after a change; the staffing dialog uses the slider positions themselves as its state.
 * All four delete themselves on close, so button callbacks hold a QPointer and test it before
 * acting. The small helpers at the top supply the shared label styles and the header of the peaks
 * table.
 */
#include "screens/relatorios/analise_vendas_horarios_dialogs.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"

namespace {

// The label has no parent yet; it gets one when the layout it is added to belongs to a widget.
// Wrapping is on by default, so callers that need a value on one line switch it off afterwards.
QLabel* avdTexto(const QString& texto, int px, const QString& cor, int peso = 400) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  l->setStyleSheet(
      QStringLiteral("font-size:%1px;font-weight:%2;color:%3;background:transparent;").arg(px).arg(peso).arg(cor));
  return l;
}

// The glyph is a character of the icon font, so text and font must be set together. The size comes
// from setFont(), and the style sheet carries no font-size because that would override it.
QLabel* avdIcone(const QString& nome, int px, const QColor& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  return l;
}

QWidget* avdIconeTitulo(const QString& nome) {
  auto* caixa = new QLabel(MaterialIcons::glyph(nome));
  caixa->setFont(MaterialIcons::font(20));
  caixa->setFixedSize(36, 36);
  caixa->setAlignment(Qt::AlignCenter);
  caixa->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;")
                           .arg(AppColors::primary().name(), AppColors::primaryLight().name()));
  return caixa;
}

QString avdDecimal(double v, int casas) { return MaskUtils::formatarQuantidade(v, casas); }

// Empties a layout recursively by taking item 0 until none is left. For a nested layout the item
// is the layout itself, so its children are cleared before the delete; spacers have neither widget
// nor layout and are just deleted.
void avdLimpar(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // gone from the picture now, freed once the event loop runs
      // The click that leads to a redraw can come from a button inside this very layout. Deleting
      // it at once would destroy the sender while its signal is still being delivered.
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) avdLimpar(l);
    delete item;
  }
}

// The two widths must equal those of the table rows, as must the 32 px position column and the 16
// px gap, or the captions drift away from their figures. With 80 and 90 the fixed parts take 32 +
// 80 + 16 + 90 = 218 px, and the time column stretches over the rest.
QWidget* avdCabecalhoPicos(int vendas, int percentual) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  auto* pos = avdTexto(QStringLiteral("#"), 11, QStringLiteral("#94A3B8"), 700);
  pos->setFixedWidth(32);
  h->addWidget(pos);
  h->addWidget(avdTexto(QStringLiteral("Horário"), 11, QStringLiteral("#94A3B8"), 700), 1);
  auto* v = avdTexto(QStringLiteral("Vendas"), 11, QStringLiteral("#94A3B8"), 700);
  v->setFixedWidth(vendas);
  v->setAlignment(Qt::AlignRight);
  h->addWidget(v);
  h->addSpacing(16);
  auto* p = avdTexto(QStringLiteral("% do total"), 11, QStringLiteral("#94A3B8"), 700);
  p->setFixedWidth(percentual);
  p->setAlignment(Qt::AlignRight);
  h->addWidget(p);
  return w;
}

}  // namespace

// ---- period selector ----

SeletorPeriodoAnaliseDialog::SeletorPeriodoAnaliseDialog(QWidget* context, Escolha atual, QList<int> anos,
                                                         std::function<QDateTime()> agora)
    : AppOverlayDialog(context, 0.45, true),
      escolha_(std::move(atual)),
      anos_(std::move(anos)),
      agora_(std::move(agora)) {
  setObjectName(QStringLiteral("SeletorPeriodoAnaliseDialog"));
  // Qt frees the dialog after it closes, whether it was accepted or rejected, so a caller that
  // keeps a pointer needs one that notices the deletion.
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(740);
  card()->setMaximumHeight(600);
  // The id selector limits the background and rounding to the card; a bare declaration would also
  // be inherited by the widgets inside it.
  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:14px;}"));
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(22, 18, 22, 16);
  // This holder stays for the life of the dialog. Redraws replace only what is inside it, so the
  // card's own layout and margins are set once.
  conteudo_ = new QWidget;
  col->addWidget(conteudo_);
  // The layout must exist before redesenhar() runs, because that method fetches it from conteudo_
  // without a null check.
  new QVBoxLayout(conteudo_);
  new AppFocusTrap(this, AppAction([this] { reject(); }));
  redesenhar();
}

// Turns a shortcut into concrete start and end times and redraws. The year matters for
// anoEspecifico; the other shortcuts are called without one.
void SeletorPeriodoAnaliseDialog::aplicarAtalho(PeriodoAnalise periodo, std::optional<int> ano) {
  const QDateTime agora = agora_();
  int maisAntigo = agora.toLocalTime().date().year();
  // The oldest year starts at the current one and can only go down: in 2025, with sales years 2024
  // and 2022, it ends at 2022. With no years listed it stays at 2025.
  for (int a : anos_) maisAntigo = std::min(maisAntigo, a);
  const auto i = intervaloDoPeriodo(periodo, agora, ano, maisAntigo);
  // No interval for this combination means the previous choice stays whole; nothing in escolha_
  // has been touched yet.
  if (!i) return;
  escolha_.periodo = periodo;
  // The year is dropped for the other periods, so a year left over from an earlier choice cannot
  // travel with a shortcut it does not belong to.
  escolha_.ano = periodo == PeriodoAnalise::anoEspecifico ? ano : std::nullopt;
  escolha_.inicio = i->inicio;
  escolha_.fim = i->fim;
  redesenhar();
}

// Moves only the start, to midnight of the chosen day, and leaves the end alone. Switching to
// personalizado also takes the highlight off the shortcut or year button on the next redraw.
void SeletorPeriodoAnaliseDialog::definirInicio(const QDate& dia) {
  escolha_.inicio = QDateTime(dia, QTime(0, 0));
  escolha_.periodo = PeriodoAnalise::personalizado;
  escolha_.ano.reset();
  redesenhar();
}

void SeletorPeriodoAnaliseDialog::definirFim(const QDate& dia) {
  // The end is the last whole second of the day, so a range ending on 10 March still covers sales
  // made that evening. Midnight here would cut off the whole final day.
  escolha_.fim = QDateTime(dia, QTime(23, 59, 59));
  escolha_.periodo = PeriodoAnalise::personalizado;
  escolha_.ano.reset();
  redesenhar();
}

void SeletorPeriodoAnaliseDialog::abrirDataInicial() {
  // The picker answers through a callback that may run after this dialog has been deleted, hence
  // the guarded pointer. An empty answer carries no day and leaves the start as it was.
  QPointer<SeletorPeriodoAnaliseDialog> self(this);
  showCustomDatePicker(
      this, escolha_.inicio,
      [self](std::optional<QDateTime> d) {
        if (self && d) self->definirInicio(d->date());
      },
      QDateTime(QDate(2020, 1, 1), QTime(0, 0)), escolha_.fim);
}

// Mirrors the start picker, with the chosen start day as the lower limit. That limit is taken at
// midnight, so the start day itself can be picked and a one-day range is possible.
void SeletorPeriodoAnaliseDialog::abrirDataFinal() {
  QPointer<SeletorPeriodoAnaliseDialog> self(this);
  showCustomDatePicker(
      this, escolha_.fim,
      [self](std::optional<QDateTime> d) {
        if (self && d) self->definirFim(d->date());
      },
      QDateTime(escolha_.inicio.date(), QTime(0, 0)), QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
}

// The signal goes out before the dialog closes, so directly connected slots run while it is still
// open. Closing by reject() emits nothing, and the edits are lost with the dialog.
void SeletorPeriodoAnaliseDialog::aplicar() {
  emit aplicado(escolha_);
  accept();
}

// Only a count of exactly 1 takes the singular: 1 gives "(1 dia)" and 7 gives "(7 dias)".
QString SeletorPeriodoAnaliseDialog::resumo() const {
  const int dias = diasDoIntervalo(escolha_.inicio, escolha_.fim);
  return QStringLiteral("Intervalo: ") + DateFormatter::formatDate(escolha_.inicio) + QStringLiteral(" até ") +
         DateFormatter::formatDate(escolha_.fim) + QStringLiteral(" (") + QString::number(dias) + QLatin1Char(' ') +
         (dias == 1 ? QStringLiteral("dia") : QStringLiteral("dias")) + QLatin1Char(')');
}

// Rebuilds the whole content from escolha_ and anos_. Widgets keep no state of their own here, so
// a change must be written to escolha_ before this is called, and pointers to earlier buttons or
// labels must not be kept.
void SeletorPeriodoAnaliseDialog::redesenhar() {
  auto* col = static_cast<QVBoxLayout*>(conteudo_->layout());
  avdLimpar(col);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  // Converted to local time because the month and year printed on the current-month button must be
  // those of the user's calendar, which can differ from UTC around midnight.
  const QDateTime agora = agora_().toLocalTime();
  const QColor primaria = AppColors::primary();

  auto* topo = new QHBoxLayout;
  topo->addWidget(avdIconeTitulo(QStringLiteral("calendar_month")), 0, Qt::AlignTop);
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(avdTexto(QStringLiteral("Selecionar Período de Análise"), 17, QStringLiteral("#0F172A"), 700));
  titulos->addWidget(avdTexto(
      QStringLiteral("Filtre por atalhos rápidos, anos com vendas registradas ou intervalo de datas personalizado."),
      12, QStringLiteral("#64748B")));
  topo->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  fechar->setObjectName(QStringLiteral("seletorPeriodoFechar"));
  fechar->setText(QStringLiteral("✕"));
  fechar->setToolTip(QStringLiteral("Fechar"));
  connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
  topo->addWidget(fechar, 0, Qt::AlignTop);
  col->addLayout(topo);

  // Makes one choice button. The selected one gets a tick, the highlighted style and a true
  // "selecionado" property, so its state can be read without parsing text or colours. The lambda
  // captures locals by reference and is used only within this call; the action is moved into the
  // connection and outlives it.
  const auto botao = [&](const QString& texto, bool selecionado, std::function<void()> acao, const QString& nome) {
    auto* b = new QPushButton(selecionado ? texto + QStringLiteral("   ✓") : texto);
    b->setObjectName(nome);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("selecionado", selecionado);
    // The highlight colour is written with its alpha channel through HexArgb; plain name() would
    // drop the transparency and paint it solid.
    b->setStyleSheet(
        selecionado ? QStringLiteral("QPushButton{text-align:left;padding:8px 12px;border-radius:8px;"
                                     "background:%1;border:1px solid %2;color:%3;font-weight:700;}")
                          .arg(AppColors::palette().primary8.name(QColor::HexArgb), primaria.name(), primaria.name())
                    : QStringLiteral("QPushButton{text-align:left;padding:8px 12px;border-radius:8px;"
                                     "background:#FFFFFF;border:1px solid #E2E8F0;color:#334155;}"
                                     "QPushButton:hover{background:#F8FAFC;}"));
    connect(b, &QPushButton::clicked, this, std::move(acao));
    return b;
  };
  QPointer<SeletorPeriodoAnaliseDialog> self(this);
  auto* colunas = new QHBoxLayout;
  colunas->setSpacing(18);
  auto* esquerda = new QVBoxLayout;
  esquerda->setSpacing(6);
  esquerda->addWidget(avdTexto(QStringLiteral("ATALHOS POR DIAS E MESES"), 11, QStringLiteral("#94A3B8"), 700));
  // The array order is the order on screen. Each entry ties a caption to its period and to the
  // object name of its button.
  const struct {
    QString texto;
    PeriodoAnalise periodo;
    const char* nome;
  } atalhos[] = {
      {QStringLiteral("Hoje"), PeriodoAnalise::hoje, "atalhoHoje"},
      {QStringLiteral("Últimos 7 dias"), PeriodoAnalise::dias7, "atalho7"},
      {QStringLiteral("Últimos 30 dias"), PeriodoAnalise::dias30, "atalho30"},
      {QStringLiteral("Últimos 90 dias"), PeriodoAnalise::dias90, "atalho90"},
      {QStringLiteral("Mês Atual (") + abreviacaoMes(agora.date().month()) + QLatin1Char('/') +
           QString::number(agora.date().year()) + QLatin1Char(')'),
       PeriodoAnalise::mesAtual, "atalhoMesAtual"},
      {QStringLiteral("Mês Anterior"), PeriodoAnalise::mesAnterior, "atalhoMesAnterior"},
  };
  for (const auto& a : atalhos) {
    // Copied so that the click handler holds the value itself; the array is gone by the time
    // anyone clicks.
    const PeriodoAnalise p = a.periodo;
    esquerda->addWidget(botao(
        a.texto, escolha_.periodo == p,
        [self, p] {
          if (self) self->aplicarAtalho(p);
        },
        QString::fromLatin1(a.nome)));
  }
  esquerda->addStretch(1);
  colunas->addLayout(esquerda, 1);

  auto* direita = new QVBoxLayout;
  direita->setSpacing(6);
  direita->addWidget(avdTexto(QStringLiteral("FILTROS POR ANO CONFORME VENDA"), 11, QStringLiteral("#94A3B8"), 700));
  auto* anos = new QGridLayout;
  // Running cell number of a grid three columns wide: row is i / 3 and column is i % 3. With four
  // years, the last one has i = 3 and opens row 1 at column 0.
  int i = 0;
  for (int ano : anos_) {
    // A year is highlighted only when the period is anoEspecifico and the stored year matches. An
    // empty optional compares unequal to any year, so no button lights up without one.
    anos->addWidget(botao(
                        QStringLiteral("Ano ") + QString::number(ano),
                        escolha_.periodo == PeriodoAnalise::anoEspecifico && escolha_.ano == ano,
                        [self, ano] {
                          if (self) self->aplicarAtalho(PeriodoAnalise::anoEspecifico, ano);
                        },
                        QStringLiteral("atalhoAno%1").arg(ano)),
                    i / 3, i % 3);
    ++i;
  }
  // The full-history button takes the cell after the last year, since i was already advanced:
  // after four years it sits at row 1, column 1. With no years it takes the first cell.
  anos->addWidget(botao(
                      QStringLiteral("Todo o Histórico"), escolha_.periodo == PeriodoAnalise::todoHistorico,
                      [self] {
                        if (self) self->aplicarAtalho(PeriodoAnalise::todoHistorico);
                      },
                      QStringLiteral("atalhoHistorico")),
                  i / 3, i % 3);
  direita->addLayout(anos);
  direita->addSpacing(10);
  direita->addWidget(
      avdTexto(QStringLiteral("INTERVALO PERSONALIZADO (DE / ATÉ)"), 11, QStringLiteral("#94A3B8"), 700));
  auto* datas = new QHBoxLayout;
  // Makes a captioned date field that is really a button, with the date and a calendar icon laid
  // out inside it.
  const auto campo = [&](const QString& rotulo, const QDateTime& valor, std::function<void()> acao,
                         const QString& nome) {
    auto* box = new QVBoxLayout;
    box->addWidget(avdTexto(rotulo, 11, QStringLiteral("#64748B"), 600));
    auto* b = new QPushButton;
    b->setObjectName(nome);
    b->setCursor(Qt::PointingHandCursor);
    // The selector uses the object name, so the border stays on the button and is not repeated
    // around the labels inside it.
    b->setStyleSheet(QStringLiteral("#%1{border:1px solid #CBD5E1;border-radius:8px;background:#FFFFFF;}").arg(nome));
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(10, 7, 10, 7);
    h->addWidget(avdTexto(DateFormatter::formatDate(valor), 13, QStringLiteral("#0F172A"), 600), 1);
    h->addWidget(avdIcone(QStringLiteral("calendar_today"), 16, QColor(0x64, 0x74, 0x8B)));
    // A push button computes its size from its own text, which is empty here, and ignores a layout
    // placed inside it. Without this minimum the date and icon could be squeezed.
    b->setMinimumSize(h->sizeHint());
    // The button has no text of its own, so the date shown is also stored as a property where it
    // can be read directly.
    b->setProperty("data", DateFormatter::formatDate(valor));
    connect(b, &QPushButton::clicked, this, std::move(acao));
    box->addWidget(b);
    datas->addLayout(box);
  };
  campo(
      QStringLiteral("Data Inicial"), escolha_.inicio,
      [self] {
        if (self) self->abrirDataInicial();
      },
      QStringLiteral("dataInicial"));
  campo(
      QStringLiteral("Data Final"), escolha_.fim,
      [self] {
        if (self) self->abrirDataFinal();
      },
      QStringLiteral("dataFinal"));
  direita->addLayout(datas);
  direita->addStretch(1);
  colunas->addLayout(direita, 1);
  col->addLayout(colunas, 1);

  auto* rodape = new QHBoxLayout;
  auto* r = avdTexto(resumo(), 12, QStringLiteral("#334155"), 600);
  r->setObjectName(QStringLiteral("seletorPeriodoResumo"));
  rodape->addWidget(r, 1);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->reject();
  });
  cancelar->setShortcutLabel(QStringLiteral("ESC"));
  rodape->addWidget(cancelar);
  auto* aplicarB = AppButton::primary(QStringLiteral("Aplicar Período"), [self] {
    if (self) self->aplicar();
  });
  aplicarB->setObjectName(QStringLiteral("seletorPeriodoAplicar"));
  aplicarB->setShortcutLabel(QStringLiteral("Enter"));
  rodape->addWidget(aplicarB);
  col->addLayout(rodape);
}

// ---- staffing ----

ConfiguracaoEscalaDialog::ConfiguracaoEscalaDialog(QWidget* context, double minutos, double ocupacao)
    : AppOverlayDialog(context, 0.45, true) {
  setObjectName(QStringLiteral("ConfiguracaoEscalaDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(500);
  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:14px;}"));
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* topo = new QHBoxLayout;
  topo->addWidget(avdIconeTitulo(QStringLiteral("tune")));
  topo->addWidget(avdTexto(QStringLiteral("Configuração do Cálculo de Escala"), 17, QStringLiteral("#0F172A"), 700), 1);
  col->addLayout(topo);
  auto* corpo = new QWidget;
  corpo->setFixedWidth(440);
  auto* c = new QVBoxLayout(corpo);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(10);
  c->addWidget(avdTexto(QStringLiteral("Ajuste os parâmetros operacionais para calibrar a quantidade recomendada de "
                                       "operadores de caixa:"),
                        13, QStringLiteral("#334155")));
  const QString primaria = AppColors::primary().name();
  // Adds a caption with a value label beside it. The label is returned through a reference to the
  // member pointer, so the refresh step below can fill it; until then it is empty.
  const auto linha = [&](const QString& rotulo, QLabel*& valor) {
    auto* h = new QHBoxLayout;
    h->addWidget(avdTexto(rotulo, 13, QStringLiteral("#334155"), 600), 1);
    valor = avdTexto({}, 13, primaria, 800);
    valor->setWordWrap(false);
    h->addWidget(valor);
    c->addLayout(h);
  };
  linha(QStringLiteral("Tempo médio por atendimento:"), minutosValor_);
  minutos_ = new QSlider(Qt::Horizontal);
  minutos_->setObjectName(QStringLiteral("escalaMinutos"));
  minutos_->setRange(0, 18);  // 1.0 .. 10.0 in steps of 0.5
  // Converts minutes to a slider step after clamping: 2.5 gives (2.5 - 1.0) / 0.5 = 3, and 12 is
  // clamped to 10 and gives 18. A value between steps goes to the nearest, so 2.7 becomes step 3
  // and reads back as 2.5.
  minutos_->setValue(int(std::lround((std::clamp(minutos, 1.0, 10.0) - 1.0) / 0.5)));
  c->addWidget(minutos_);
  linha(QStringLiteral("Taxa de ocupação máxima alvo:"), ocupacaoValor_);
  ocupacao_ = new QSlider(Qt::Horizontal);
  ocupacao_->setObjectName(QStringLiteral("escalaOcupacao"));
  ocupacao_->setRange(0, 9);  // 50 % .. 95 % in steps of 5
  // Occupancy arrives as a fraction, not a percentage: 0.85 gives 0.35 / 0.05, step 7. Rounding
  // matters because floating-point division can land just under 7, which a plain cast would cut to
  // 6.
  ocupacao_->setValue(int(std::lround((std::clamp(ocupacao, 0.5, 0.95) - 0.5) / 0.05)));
  c->addWidget(ocupacao_);
  auto* formula = new QFrame;
  formula->setObjectName(QStringLiteral("escalaFormula"));
  formula->setStyleSheet(
      QStringLiteral("#escalaFormula{background:%1;border-radius:8px;}").arg(AppColors::primaryLight().name()));
  auto* fl = new QVBoxLayout(formula);
  fl->addWidget(rico(avdTexto(QStringLiteral("<i>Fórmula utilizada:</i>"), 12, QStringLiteral("#334155"), 600)));
  // Explanatory text only; the dialog does not compute it. For 40 sales an hour, 3 minutes each
  // and 80 % occupancy it reads 40 × 3 / (60 × 0.8) = 120 / 48 = 2.5, before any rounding.
  fl->addWidget(
      rico(avdTexto(QStringLiteral("<i>Caixas = [(Vendas/hora × Minutos médios) / (60 × Ocupação desejada)]</i>"), 12,
                    QStringLiteral("#334155"))));
  c->addWidget(formula);
  col->addWidget(corpo, 0, Qt::AlignHCenter);
  // Refreshes both value labels and both tooltips from the slider positions, whichever slider
  // moved.
  const auto atualizar = [this] {
    minutosValor_->setText(textoMinutos());
    // The explicit this-> is required: the constructor has a parameter named minutos that hides
    // the method, and calling a double would not compile.
    minutos_->setToolTip(avdDecimal(this->minutos(), 1) + QStringLiteral(" min"));
    ocupacaoValor_->setText(textoOcupacao());
    ocupacao_->setToolTip(textoOcupacao());
  };
  connect(minutos_, &QSlider::valueChanged, this, atualizar);
  connect(ocupacao_, &QSlider::valueChanged, this, atualizar);
  // The sliders were set before the connections existed, so no signal has filled the labels yet;
  // this first call does it.
  atualizar();

  QPointer<ConfiguracaoEscalaDialog> self(this);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch(1);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->reject();
  });
  cancelar->setObjectName(QStringLiteral("escalaCancelar"));
  cancelar->setShortcutLabel(QStringLiteral("ESC"));
  acoes->addWidget(cancelar);
  auto* aplicarB = AppButton::primary(QStringLiteral("Aplicar Parâmetros"), [self] {
    if (self) self->aplicar();
  });
  aplicarB->setObjectName(QStringLiteral("escalaAplicar"));
  aplicarB->setShortcutLabel(QStringLiteral("Enter"));
  acoes->addWidget(aplicarB);
  col->addLayout(acoes);
  new AppFocusTrap(this, AppAction([this] { reject(); }));
}

// Inverse of the conversion in the constructor: step 0 is 1.0, step 3 is 2.5 and step 18 is 10.0.
// Change the range, the offset and the step size together.
double ConfiguracaoEscalaDialog::minutos() const { return 1.0 + minutos_->value() * 0.5; }
// Adds in whole percent and divides once, so step 6 gives 80 / 100 without piling up errors from
// repeated 0.05 steps. The result is a fraction between 0.5 and 0.95.
double ConfiguracaoEscalaDialog::ocupacao() const { return (50 + ocupacao_->value() * 5) / 100.0; }
QString ConfiguracaoEscalaDialog::textoMinutos() const { return avdDecimal(minutos(), 1) + QStringLiteral(" minutos"); }
// Uses the same whole-number expression as ocupacao(), so the percentage displayed matches the
// value that is applied.
QString ConfiguracaoEscalaDialog::textoOcupacao() const {
  return QString::number(50 + ocupacao_->value() * 5) + QLatin1Char('%');
}

// Reads both values first, then closes, then emits, so directly connected slots run once the
// dialog has been accepted. The object still exists at that point because Qt's delete on close
// waits for the event loop.
void ConfiguracaoEscalaDialog::aplicar() {
  const double m = minutos();
  const double o = ocupacao();
  accept();
  emit aplicado(m, o);
}

// ---- all peaks ----

TodosPicosDialog::TodosPicosDialog(QWidget* context, const QList<PicoMovimentoItem>& picos)
    : AppOverlayDialog(context, 0.45, true) {
  setObjectName(QStringLiteral("TodosPicosDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(560);
  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:14px;}"));
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(10);
  auto* topo = new QHBoxLayout;
  topo->addWidget(avdIconeTitulo(QStringLiteral("local_fire_department")));
  topo->addWidget(avdTexto(QStringLiteral("Todos os Picos de Movimento"), 17, QStringLiteral("#0F172A"), 700), 1);
  col->addLayout(topo);
  auto* corpo = new QWidget;
  corpo->setFixedWidth(500);
  auto* c = new QVBoxLayout(corpo);
  c->setContentsMargins(0, 0, 0, 0);
  // These widths are repeated in the rows below; change both places together. The header sits
  // outside the scroll area, so it stays visible while the list moves.
  c->addWidget(avdCabecalhoPicos(80, 90));
  auto* lista = new QWidget;
  auto* l = new QVBoxLayout(lista);
  l->setContentsMargins(0, 0, 0, 0);
  // Rows appear in the order received, and the number displayed is the item's own posicao, not the
  // loop index. An empty list leaves only the header, and linhas_ does not grow.
  for (const PicoMovimentoItem& p : picos) {
    auto* h = new QHBoxLayout;
    auto* pos = avdTexto(QString::number(p.posicao), 12, QStringLiteral("#64748B"), 700);
    pos->setFixedWidth(32);
    h->addWidget(pos);
    h->addWidget(avdTexto(p.rotulo, 12, QStringLiteral("#0F172A"), 600), 1);
    auto* v = avdTexto(QString::number(p.quantidadeVendas), 12, QStringLiteral("#0F172A"), 600);
    v->setFixedWidth(80);
    v->setAlignment(Qt::AlignRight);
    h->addWidget(v);
    h->addSpacing(16);
    // The share is printed as it comes, with one decimal and no scaling, so it must already be a
    // percentage: 12.5 and not 0.125.
    auto* pc = avdTexto(avdDecimal(p.percentualVendas, 1) + QLatin1Char('%'), 12, QStringLiteral("#64748B"));
    pc->setFixedWidth(90);
    pc->setAlignment(Qt::AlignRight);
    h->addWidget(pc);
    l->addLayout(h);
    ++linhas_;
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading its rows
  // apart.
  l->addStretch(1);
  auto* rolagem = new QScrollArea;
  // Lets the list follow the width of the scroll area; without it the content would keep its own
  // size and the columns would not line up with the header.
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(lista);
  rolagem->setMaximumHeight(360);
  c->addWidget(rolagem);
  col->addWidget(corpo);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch(1);
  QPointer<TodosPicosDialog> self(this);
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [self] {
    if (self) self->reject();
  });
  fechar->setShortcutLabel(QStringLiteral("ESC"));
  acoes->addWidget(fechar);
  col->addLayout(acoes);
  new AppFocusTrap(this, AppAction([this] { reject(); }));
}

// ---- cell detail ----

DetalheCelulaCalorDialog::DetalheCelulaCalorDialog(QWidget* context, const QString& diaNome, int hora,
                                                   const MapaCalorCelulaItem& cel)
    : AppOverlayDialog(context, 0.45, true) {
  setObjectName(QStringLiteral("DetalheCelulaCalorDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(440);
  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:16px;}"));
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(22, 18, 22, 16);
  col->setSpacing(8);
  // Kept in a member as well as displayed. For "Segunda" and hour 14 it reads "Segunda às 14h".
  titulo_ = diaNome + QStringLiteral(" às ") + QString::number(hora) + QLatin1Char('h');
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(avdTexto(titulo_, 17, QStringLiteral("#0F172A"), 700));
  titulos->addWidget(avdTexto(QStringLiteral("Resumo das vendas deste período."), 12, QStringLiteral("#64748B")));
  topo->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  fechar->setText(QStringLiteral("✕"));
  fechar->setFixedSize(30, 30);
  fechar->setStyleSheet(QStringLiteral("QToolButton{background:#F1F5F9;border:none;border-radius:6px;}"));
  connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
  topo->addWidget(fechar, 0, Qt::AlignTop);
  col->addLayout(topo);
  // Appends one caption and value pair with a thin rule below it, so the order of the calls is the
  // order on the card.
  const auto linha = [&](const QString& rotulo, QWidget* valor) {
    auto* h = new QHBoxLayout;
    h->addWidget(avdTexto(rotulo, 13, QStringLiteral("#64748B")), 1);
    h->addWidget(valor);
    col->addLayout(h);
    auto* regua = new QFrame;
    regua->setFrameShape(QFrame::HLine);
    regua->setStyleSheet(QStringLiteral("color:#F1F5F9;"));
    col->addWidget(regua);
  };
  const auto valor = [](const QString& t) {
    auto* l = avdTexto(t, 13, QStringLiteral("#0F172A"), 700);
    l->setWordWrap(false);
    return l;
  };
  auto* chip = avdTexto(NivelMovimentoInfo::rotulo(cel.nivel), 11, QStringLiteral("#334155"), 700);
  chip->setWordWrap(false);
  // Appended to the existing sheet, which already sets a transparent background. Within one sheet
  // the later declaration wins, so the chip colour must come last.
  chip->setStyleSheet(chip->styleSheet() + QStringLiteral("background:#F1F5F9;border-radius:8px;padding:2px 8px;"));
  linha(QStringLiteral("Nível de intensidade:"), chip);
  linha(QStringLiteral("Total de vendas no período:"),
        valor(QString::number(cel.quantidadeVendas) + QStringLiteral(" vendas")));
  linha(QStringLiteral("Média por ocorrência deste dia:"),
        valor(avdDecimal(cel.mediaVendasPorDia, 1) + QStringLiteral(" vendas/dia")));
  linha(QStringLiteral("Faturamento acumulado:"), valor(CurrencyFormatter::formatCentavos(cel.faturamentoCentavos)));
  // The average is a fractional number of centavos, so it is rounded to a whole one before
  // formatting: 1234.5 becomes 1235. The accumulated total above is passed on without rounding.
  linha(QStringLiteral("Faturamento médio por ocorrência:"),
        valor(CurrencyFormatter::formatCentavos(std::llround(cel.mediaFaturamentoPorDiaCentavos))));
  linha(QStringLiteral("Ticket médio:"), valor(CurrencyFormatter::formatCentavos(cel.ticketMedioCentavos)));
  // Zero counts as above average, so a cell exactly on the mean gets the green box and a leading
  // plus. This one flag picks the wording, box, icon and text colours, which keeps them in
  // agreement.
  const bool acima = cel.variacaoMediaPercentual >= 0;
  // The plus is added by hand, while a negative figure brings its own minus: 8 is displayed with
  // "+" and "acima", and -8 with its minus and "abaixo".
  comparacao_ =
      acima ? QStringLiteral("+") + avdDecimal(cel.variacaoMediaPercentual, 1) +
                  QStringLiteral("% acima da média geral de horários.")
            : avdDecimal(cel.variacaoMediaPercentual, 1) + QStringLiteral("% abaixo da média geral de horários.");
  auto* caixa = new QFrame;
  // The name must match the selector in both style sheets below, or the box loses its colour and
  // border.
  caixa->setObjectName(QStringLiteral("detalheComparacao"));
  caixa->setStyleSheet(
      acima ? QStringLiteral("#detalheComparacao{background:#F0FDF4;border:1px solid #BBF7D0;border-radius:8px;}")
            : QStringLiteral("#detalheComparacao{background:#FEF2F2;border:1px solid #FECACA;border-radius:8px;}"));
  auto* ch = new QHBoxLayout(caixa);
  ch->addWidget(avdIcone(QStringLiteral("info"), 18, acima ? QColor(0x16, 0xA3, 0x4A) : QColor(0xDC, 0x26, 0x26)));
  ch->addWidget(avdTexto(comparacao_, 12, acima ? QStringLiteral("#166534") : QStringLiteral("#991B1B"), 600), 1);
  col->addWidget(caixa);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch(1);
  QPointer<DetalheCelulaCalorDialog> self(this);
  acoes->addWidget(AppButton::primary(QStringLiteral("Fechar"), [self] {
    if (self) self->reject();
  }));
  col->addLayout(acoes);
  new AppFocusTrap(this, AppAction([this] { reject(); }));
}
