// The KPI row, the step bar, the action card and the first-load diagnostic dialog.
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_kit.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_pecas.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"
#include "widgets/button/app_button.h"

using namespace SincronizacaoPecas;
using SincronizacaoModelo::Tom;

namespace {

// Builds the upper part of the synchronisation screen from a snapshot of its state. The free
// functions make detached widgets, and the screen's methods put them into the containers kpis_,
// etapas_ and acao_. Before drawing, desenharKpis and desenharEtapasEAcao flatten what would be
// shown into a list of strings and test it against a stored key, so an unchanged snapshot leaves
// the existing widgets alone. When a key has changed, its container is emptied, refilled and then
// shown, in that order. The primary colour is part of each key because a theme change must also
// redraw. The diagnostic dialog stands apart and reads diagnosticoBootstrap_, which the KPI cards
// use too.
AppStatusBadge* seloKpiSinc(const QString& texto, Tom tom) {
  if (tom == Tom::primaria) return AppStatusBadge::info(texto);
  if (tom == Tom::neutro) return AppStatusBadge::neutral(texto);
  const QColor c = corSinc(tom);
  // The text takes the tone's colour made slightly darker, and the background is the same colour
  // at alpha 32 of 255, about 13% opaque, so one tone gives a matching pair.
  return new AppStatusBadge(texto, c.darker(115), QColor(c.red(), c.green(), c.blue(), 32));
}

// The index only feeds the object name, so the first card is kpi0; the content comes from k alone.
QWidget* cartaoKpiSinc(const SincronizacaoModelo::CartaoKpi& k, int indice) {
  auto* card = cartaoSinc(QStringLiteral("kpi%1").arg(indice));
  card->setMinimumWidth(0);
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(14, 12, 14, 12);
  l->setSpacing(4);
  l->addWidget(rotuloSinc(k.legenda, QStringLiteral("color:#64748B;font-size:12px;font-weight:600;"),
                          QStringLiteral("kpiLegenda")));
  // one line, cut with an ellipsis when the card is narrow
  auto* valor = new RotuloCortado(k.valor);
  valor->setObjectName(QStringLiteral("kpiValor"));
  valor->setStyleSheet(QStringLiteral("background:transparent;color:#0F172A;font-size:20px;font-weight:700;"));
  // The tooltip keeps the full value reachable when the label shows it cut.
  valor->setToolTip(k.valor);
  l->addWidget(valor);
  auto* sub = rotuloSinc(k.subtitulo, QStringLiteral("color:#94A3B8;font-size:11px;"), QStringLiteral("kpiSubtitulo"));
  // With the Ignored policy the text's width plays no part in the layout, so a long subtitle is
  // clipped instead of widening its card and squeezing the others.
  sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  l->addWidget(sub);
  auto* linhaSelo = new QHBoxLayout;
  auto* b = seloKpiSinc(k.selo, k.tom);
  b->setObjectName(QStringLiteral("kpiSelo"));
  linhaSelo->addWidget(b);
  linhaSelo->addStretch();
  l->addLayout(linhaSelo);
  return card;
}

QWidget* itemEtapaSinc(const SincronizacaoModelo::Etapa& e) {
  using SincronizacaoModelo::EstadoEtapa;
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("etapa%1").arg(e.numero));
  // The state is also kept as a text property, so it can be read from the widget without inferring
  // it from colours.
  w->setProperty("estado", e.estado == EstadoEtapa::concluida ? QStringLiteral("concluida")
                           : e.estado == EstadoEtapa::ativa   ? QStringLiteral("ativa")
                                                              : QStringLiteral("pendente"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  QColor fundo;
  QColor titulo;
  QLabel* circulo = nullptr;
  if (e.estado == EstadoEtapa::concluida) {
    fundo = corSinc(Tom::verde);
    titulo = fundo;
    circulo = iconeSinc(QStringLiteral("check"), Qt::white, 18);
  } else if (e.estado == EstadoEtapa::ativa) {
    fundo = AppColors::primary();
    titulo = fundo;
    circulo = rotuloSinc(QString::number(e.numero), QStringLiteral("color:white;font-weight:700;"));
  } else {
    fundo = QColor(0xE2, 0xE8, 0xF0);
    titulo = corSinc(Tom::cinza);
    circulo = rotuloSinc(QString::number(e.numero), QStringLiteral("color:#64748B;font-weight:700;"));
  }
  circulo->setObjectName(QStringLiteral("etapaCirculo"));
  circulo->setAlignment(Qt::AlignCenter);
  // A 34 px square with a 17 px corner radius is drawn as a full circle; change both numbers
  // together.
  circulo->setFixedSize(34, 34);
  // The background is appended because setStyleSheet replaces the whole sheet, which would drop
  // the text colour and weight given when the label was made.
  circulo->setStyleSheet(circulo->styleSheet() + QStringLiteral("background:%1;border-radius:17px;").arg(fundo.name()));
  l->addWidget(circulo, 0, Qt::AlignHCenter);
  auto* t = rotuloSinc(e.titulo, QStringLiteral("color:%1;font-weight:700;font-size:12px;").arg(titulo.name()),
                       QStringLiteral("etapaTitulo"));
  t->setAlignment(Qt::AlignCenter);
  t->setWordWrap(true);
  l->addWidget(t);
  auto* c = rotuloSinc(e.legenda, QStringLiteral("color:#64748B;font-size:11px;"), QStringLiteral("etapaLegenda"));
  c->setAlignment(Qt::AlignCenter);
  c->setWordWrap(true);
  l->addWidget(c);
  auto* tempo = rotuloSinc(e.tempo, QStringLiteral("color:#94A3B8;font-size:11px;"), QStringLiteral("etapaTempo"));
  tempo->setAlignment(Qt::AlignCenter);
  l->addWidget(tempo);
  return w;
}

// depoisDe is the number of the step to the left of the line and only names it: the line after
// step 2 is conector2.
QWidget* conectorEtapaSinc(bool verde, int depoisDe) {
  auto* caixa = new QWidget;
  auto* l = new QVBoxLayout(caixa);
  // A 34 px circle has its centre 17 px down, and a 16 px margin makes the 3 px line cover 16 to
  // 19. A different circle size needs a different margin here.
  l->setContentsMargins(0, 16, 0, 0);  // level with the circles' centres
  auto* linha = new QFrame;
  linha->setObjectName(QStringLiteral("conector%1").arg(depoisDe));
  linha->setProperty("verde", verde);
  linha->setFixedHeight(3);
  linha->setMinimumWidth(16);
  linha->setStyleSheet(QStringLiteral("background:%1;border:none;border-radius:1px;")
                           .arg(verde ? corSinc(Tom::verde).name() : QStringLiteral("#E2E8F0")));
  l->addWidget(linha);
  // The stretch takes the height left over beside a taller step, which keeps the line at the top.
  l->addStretch();
  return caixa;
}

}  // namespace

void SincronizacaoScreen::desenharKpis(const SincronizacaoModelo::Retrato& r) {
  const auto cartoes = SincronizacaoModelo::cartoesKpi(r, diagnosticoBootstrap_);
  QStringList chave = {AppColors::primary().name()};
  // Every field drawn on a card has to be in this key. One left out could change in the snapshot
  // while the old text stayed on screen.
  for (const auto& k : cartoes) chave << k.legenda << k.valor << k.subtitulo << k.selo << QString::number(int(k.tom));
  if (!trocouChaveSinc(chaveKpis_, chave)) return;
  esvaziarSinc(kpis_);
  // Equal stretch factors share the row evenly, whatever the length of the texts.
  for (int i = 0; i < cartoes.size(); ++i)
    static_cast<QHBoxLayout*>(kpis_->layout())->addWidget(cartaoKpiSinc(cartoes.at(i), i), 1);
  mostrarSinc(kpis_);
}

// Steps and action card have separate keys, so a change in the action's subtitle alone redraws
// that card and leaves the step bar untouched.
void SincronizacaoScreen::desenharEtapasEAcao(const SincronizacaoModelo::Retrato& r) {
  const auto lista = SincronizacaoModelo::etapas(r);
  QStringList chaveEtapas = {AppColors::primary().name()};
  for (const auto& e : lista)
    chaveEtapas << e.titulo << e.legenda << e.tempo << QString::number(int(e.estado))
                << QString::number(int(e.conectorVerde));
  if (trocouChaveSinc(chaveEtapas_, chaveEtapas)) desenharEtapas(lista);

  const auto a = SincronizacaoModelo::cartaoAcao(r);
  // The sincronizando flag is in the key beside the card's own fields because desenharAcao picks
  // the spinner, the tint and the loading state from it.
  const QStringList chaveAcao = {a.titulo,
                                 a.subtitulo,
                                 a.botaoPrincipal,
                                 QString::number(int(a.botoesAtivos)),
                                 QString::number(int(a.tom)),
                                 QString::number(int(r.sincronizando)),
                                 AppColors::primary().name()};
  if (trocouChaveSinc(chaveAcao_, chaveAcao)) desenharAcao(a, r.sincronizando);
}

void SincronizacaoScreen::desenharEtapas(const QList<SincronizacaoModelo::Etapa>& lista) {
  esvaziarSinc(etapas_);
  auto* conteudo = new QWidget;
  auto* cl = new QVBoxLayout(conteudo);
  cl->setContentsMargins(6, 4, 6, 4);
  cl->addWidget(
      rotuloSinc(QStringLiteral("Etapas da sincronização"), QStringLiteral("font-weight:700;font-size:14px;")));
  auto* linha = new QHBoxLayout;
  linha->setSpacing(6);
  for (const auto& e : lista) {
    linha->addWidget(itemEtapaSinc(e), 2);
    // Connectors go between steps, so the step numbered 5 gets none after it. A step has twice the
    // stretch of a connector; changing the number of steps means changing this limit.
    if (e.numero < 5) linha->addWidget(conectorEtapaSinc(e.conectorVerde, e.numero), 1);
  }
  cl->addLayout(linha);
  etapas_->layout()->addWidget(conteudo);
  mostrarSinc(etapas_);
}

void SincronizacaoScreen::desenharAcao(const SincronizacaoModelo::CartaoAcao& a, bool sincronizando) {
  esvaziarSinc(acao_);
  // A running synchronisation takes precedence over the tone; otherwise green and red have their
  // own tints and any other tone gets the pale yellow one.
  const QColor tinta = sincronizando            ? AppColors::primarySubtle()
                       : a.tom == Tom::verde    ? QColor(0xF0, 0xFD, 0xF4)
                       : a.tom == Tom::vermelho ? QColor(0xFE, 0xF2, 0xF2)
                                                : QColor(0xFF, 0xFB, 0xEB);
  // The selector ties the border and background to the frame with this name. A bare rule would
  // also reach the child labels, since QLabel is a QFrame.
  acao_->setStyleSheet(QStringLiteral("QFrame#cartaoAcao{background:%1;border:1px solid #E2E8F0;border-radius:12px;}")
                           .arg(tinta.name()));
  auto* corpo = new QWidget;
  auto* al = new QVBoxLayout(corpo);
  al->setContentsMargins(6, 4, 6, 4);
  al->setSpacing(8);
  auto* topo = new QHBoxLayout;
  QWidget* status = nullptr;
  if (sincronizando) {
    status = new AppSpinner(32, corpo);
  } else {
    status = a.tom == Tom::verde
                 ? iconeSinc(QStringLiteral("check_circle"), corSinc(Tom::verde), 36)
                 : iconeSinc(a.tom == Tom::vermelho ? QStringLiteral("cloud_off") : QStringLiteral("error_outline"),
                             corSinc(a.tom), 36);
  }
  status->setObjectName(QStringLiteral("acaoStatus"));
  topo->addWidget(status, 0, Qt::AlignTop);
  auto* textos = new QVBoxLayout;
  textos->addWidget(rotuloSinc(a.titulo, QStringLiteral("font-weight:700;font-size:15px;color:#0F172A;"),
                               QStringLiteral("acaoTitulo")));
  auto* sub = rotuloSinc(a.subtitulo, QStringLiteral("color:#64748B;font-size:12px;"), QStringLiteral("acaoSubtitulo"));
  sub->setWordWrap(true);
  textos->addWidget(sub);
  topo->addLayout(textos, 1);
  al->addLayout(topo);
  auto* principal = AppButton::primary(a.botaoPrincipal, [this] { sincronizarAgora(); });
  principal->setObjectName(QStringLiteral("botaoSincronizarAgora"));
  principal->setIconName(QStringLiteral("sync"));
  principal->setFullWidth(true);
  if (sincronizando) {
    // The loading label repeats the card's button text, so the caption is the one chosen by the
    // model in both states.
    principal->setLoadingLabel(a.botaoPrincipal);
    principal->setLoading(true);
  }
  principal->setActionEnabled(a.botoesAtivos);
  al->addWidget(principal);
  auto* tudo = AppButton::secondary(QStringLiteral("Baixar todos os dados"), [this] { baixarTodosOsDados(); });
  tudo->setObjectName(QStringLiteral("botaoBaixarTudo"));
  tudo->setIconName(QStringLiteral("cloud_download"));
  tudo->setFullWidth(true);
  // Both buttons follow the same flag, so the normal synchronisation and the full download are
  // enabled or disabled together.
  tudo->setActionEnabled(a.botoesAtivos);
  al->addWidget(tudo);
  acao_->layout()->addWidget(corpo);
  mostrarSinc(acao_);
}

// Needs a loaded diagnostic: while diagnosticoBootstrap_ is empty it shows a warning and returns
// before the pointer-like access below.
void SincronizacaoScreen::exibirDialogBootstrap() {
  if (!diagnosticoBootstrap_) {
    AppToast::warning(this, QStringLiteral("Diagnóstico ainda não carregado."));
    return;
  }
  auto* conteudo = new QWidget;
  auto* cl = new QVBoxLayout(conteudo);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(2);
  for (const auto& linha : SincronizacaoModelo::detalhesBootstrap(*diagnosticoBootstrap_))
    cl->addWidget(SincronizacaoKit::_buildDetailItem(linha.rotulo, linha.valor, linha.erro));
  auto* rolagem = new QScrollArea;
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidgetResizable(true);
  rolagem->setWidget(conteudo);
  // The size hint is read after the rows are added, otherwise it would not count them. Content 200
  // px high gives a minimum of 208, while 600 px gives 420 and the rest scrolls.
  rolagem->setMinimumHeight(std::min(420, conteudo->sizeHint().height() + 8));
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.actions = {fechar};
  o.maxWidth = 560;
  auto* d = new AppDialog(this, QStringLiteral("Diagnóstico de Primeira Sincronização"), rolagem, o);
  d->setObjectName(QStringLiteral("dialogoDiagnosticoInstalacao"));
  QPointer<AppDialog> guarda(d);
  // The button is needed in the options before the dialog exists, so its handler is set
  // afterwards. The QPointer turns null when the dialog is destroyed, so a late press does
  // nothing.
  fechar->setOnPressed([guarda] {
    if (guarda) guarda->accept();
  });
  d->openOver();
}
