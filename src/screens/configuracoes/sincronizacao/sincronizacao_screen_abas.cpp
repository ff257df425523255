// The tab bar, the log card, the summary card and the pending tab.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_configuracoes_tab.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_pecas.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"
#include "screens/financeiro/historico_baixas_dialog.h"
#include "widgets/button/app_button.h"

using namespace SincronizacaoPecas;
using SincronizacaoModelo::Tom;

namespace {

// Indexed by tab number, so the order has to match rotuloAba and the tab numbers tested in
// desenharConteudoAba. Position 0 is the tables page, 3 the pending queue and 5 the settings.
// Moving a name here changes only the picture, not the page that opens.
const char* const kIconesAbasSinc[SincronizacaoModelo::kAbas] = {"table_view",      "cloud_upload", "cloud_download",
                                                                 "pending_actions", "history",      "settings"};

}  // namespace

// Builds a key from everything the bar shows and stops early when trocouChaveSinc finds it equal
// to the last one in chaveAbas_. Otherwise the buttons are thrown away and built again, since
// selection changes both their icon colour and their style sheet.
void SincronizacaoScreen::desenharAbas(const SincronizacaoModelo::Retrato& r) {
  // The primary colour is part of the key because the active button is painted with it. Without
  // it, a change of colour with the same tab and labels would leave the old one on screen.
  QStringList chave = {QString::number(abaSelecionada_), AppColors::primary().name()};
  // The labels in the key use the same sum as the buttons below: with 3 pending, 1 conflict and 2
  // revived, rotuloAba receives 6 in both places. If the two sums differed, a changed count could
  // go undrawn.
  for (int i = 0; i < SincronizacaoModelo::kAbas; ++i)
    chave << SincronizacaoModelo::rotuloAba(i, r.pendentes + r.conflitos + r.revividos);
  if (!trocouChaveSinc(chaveAbas_, chave)) return;
  esvaziarSinc(barraAbas_);
  // The cast is unchecked, so barraAbas_ must have been given a QHBoxLayout when it was built. The
  // horizontal type is needed for addStretch further down.
  auto* l = static_cast<QHBoxLayout*>(barraAbas_->layout());
  for (int i = 0; i < SincronizacaoModelo::kAbas; ++i) {
    const bool ativa = i == abaSelecionada_;
    auto* b = new QPushButton(
        iconeImagemSinc(QLatin1String(kIconesAbasSinc[i]), ativa ? Qt::white : QColor(0x47, 0x55, 0x69)),
        SincronizacaoModelo::rotuloAba(i, r.pendentes + r.conflitos + r.revividos));
    b->setObjectName(QStringLiteral("aba%1").arg(i));
    b->setProperty("selecionada", ativa);
    b->setCursor(Qt::PointingHandCursor);
    // The buttons can be reached with the Tab key, but a mouse click does not move the keyboard
    // focus to them.
    b->setFocusPolicy(Qt::TabFocus);
    const QColor p = AppColors::primary();
    b->setStyleSheet(ativa ? QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;"
                                            "padding:7px 12px;font-weight:600;}")
                                 .arg(p.name())
                           : QStringLiteral("QPushButton{background:transparent;color:#475569;border:none;"
                                            "border-radius:8px;padding:7px 12px;font-weight:600;}"
                                            "QPushButton:hover{background:#F1F5F9;}"));
    // The index is captured by value, so each button keeps its own number after the loop ends.
    // Passing the screen as context ends the connection if the screen is destroyed first.
    connect(b, &QPushButton::clicked, this, [this, i] { selecionarAba(i); });
    l->addWidget(b);
  }
  // Takes up the width left after the last button, which keeps the tabs packed at the start of the
  // bar instead of spread across it.
  l->addStretch();
  mostrarSinc(barraAbas_);
}

// Chooses between three kinds of page: tab 0 is updated in place, tab 5 is created once and kept,
// and the others share abaDinamica_, whose content is replaced. Each path ends in mostrarPagina,
// so the page is brought forward even when nothing had to be redrawn.
void SincronizacaoScreen::desenharConteudoAba(const SincronizacaoModelo::Retrato& r) {
  // Returns without touching chaveConteudoAba_. Going from tab 2 to tab 0 and back with
  // geracaoDados_ still at 7 gives the key "2", "7" again, so the content left in abaDinamica_ is
  // shown without being rebuilt.
  if (abaSelecionada_ == 0) {
    desenharTabelas(r);
    mostrarPagina(abaTabelas_);
    return;
  }
  if (abaSelecionada_ == 5) {
    // the settings tab keeps itself current: built once, on its first showing
    if (!abaConfiguracoes_) {
      SincronizacaoConfiguracoesTab::Dependencias d;
      d.configuracoes = deps_.configuracoes;
      d.sync = sync_;
      // Hands the tab's request back to this screen, so a diagnostic started from the settings
      // runs through the same method as one started from the screen itself.
      d.rodarDiagnostico = [this] { rodarDiagnosticoCompleto(); };
      abaConfiguracoes_ = new SincronizacaoConfiguracoesTab(d);
      abaConfiguracoes_->setObjectName(QStringLiteral("abaConfiguracoes"));
      // Adding it to the layout also makes the page a child of pilhaAbas_, which then owns it. The
      // pointer kept in abaConfiguracoes_ is for reuse, not for deletion.
      pilhaAbas_->layout()->addWidget(abaConfiguracoes_);
    }
    mostrarPagina(abaConfiguracoes_);
    return;
  }
  // tabs 1 to 4 show the loaded lists (or the history's figures): drawn again only when those change
  QStringList chave = {QString::number(abaSelecionada_), QString::number(geracaoDados_)};
  // The sent tab also depends on whether a load is running. The generation number alone would not
  // tell the loading state from the loaded one, so the flag has to be in the key.
  if (abaSelecionada_ == 1) chave << QString::number(int(carregandoAbas_));
  // The history is drawn from the snapshot passed in, not from the loaded lists, so its figures
  // can change while geracaoDados_ stays the same. Its title and subtitle therefore join the key.
  if (abaSelecionada_ == 4)
    chave << SincronizacaoModelo::tituloHistorico(r) << SincronizacaoModelo::subtituloHistorico(r);
  // The content is still valid, but another page may be the visible one, for example after a visit
  // to the settings, so the shared page must still be shown.
  if (!trocouChaveSinc(chaveConteudoAba_, chave)) {
    mostrarPagina(abaDinamica_);
    return;
  }
  esvaziarSinc(abaDinamica_);
  QWidget* conteudo = nullptr;
  // Each builder returns a widget without a parent. The layout of abaDinamica_ takes ownership
  // after the switch, so every branch must set conteudo to a real widget, including the default
  // one.
  switch (abaSelecionada_) {
    case 1:
      conteudo = construirDadosEnviados();
      break;
    case 2:
      conteudo = construirDadosRecebidos();
      break;
    case 3:
      conteudo = construirPendencias();
      break;
    case 4:
      conteudo = construirHistorico(r);
      break;
    default:
      conteudo = new QWidget;  // no such tab: nothing to show
      break;
  }
  abaDinamica_->layout()->addWidget(conteudo);
  mostrarSinc(abaDinamica_);
  mostrarPagina(abaDinamica_);
}

// Expects a page already placed in pilhaAbas_ and never null. The others are hidden before this
// one is shown, so two pages do not add up their heights. abaConfiguracoes_ stays null until its
// first showing, which is why the loop tests each pointer.
void SincronizacaoScreen::mostrarPagina(QWidget* pagina) {
  // hidden pages take no room: the card is as tall as the page shown
  for (QWidget* p : {static_cast<QWidget*>(abaTabelas_), abaDinamica_, static_cast<QWidget*>(abaConfiguracoes_)})
    if (p && p != pagina) p->hide();
  pagina->show();
}

void SincronizacaoScreen::desenharLogs(const SincronizacaoModelo::Retrato& r) {
  const QStringList linhas = SincronizacaoModelo::linhasLogCard(r.logs, r.itensLog);
  // logDesenhado_ separates "never drawn" from "drawn with no lines". On the first call with an
  // empty log both lists are empty and compare equal, so without the flag the empty notice would
  // never appear.
  if (logDesenhado_ && linhas == linhasLogDesenhadas_) return;
  logDesenhado_ = true;
  linhasLogDesenhadas_ = linhas;
  // Painting is held back while the list is cleared and refilled, and must be turned on again at
  // the end. A return added between the two calls would leave the list frozen.
  listaLogs_->setUpdatesEnabled(false);
  listaLogs_->clear();
  if (linhas.isEmpty()) {
    auto* vazio = new QListWidgetItem(QStringLiteral("Nenhum log registrado."));
    vazio->setTextAlignment(Qt::AlignCenter);
    vazio->setForeground(QColor(0x94, 0xA3, 0xB8));
    vazio->setData(Qt::UserRole, true);  // the empty notice, not a line
    vazio->setSizeHint(QSize(0, 200));
    listaLogs_->addItem(vazio);
  }
  for (const QString& linha : linhas) {
    // The arrow in the primary colour is the default and serves the info case, which changes
    // nothing. The other kinds replace both the name and the colour.
    QString nome = QStringLiteral("arrow_right");
    QColor c = AppColors::primary();
    switch (SincronizacaoModelo::iconeLog(linha)) {
      case SincronizacaoModelo::IconeLog::sucesso:
        nome = QStringLiteral("check_circle");
        c = corSinc(Tom::verde);
        break;
      case SincronizacaoModelo::IconeLog::erro:
        nome = QStringLiteral("error");
        c = corSinc(Tom::vermelho);
        break;
      case SincronizacaoModelo::IconeLog::alerta:
        nome = QStringLiteral("warning");
        c = corSinc(Tom::ambar);
        break;
      case SincronizacaoModelo::IconeLog::info:
        break;
    }
    auto* item = new QListWidgetItem(iconeImagemSinc(nome, c, 16), linha);
    // A QIcon built from an image does not tell which icon it shows, so the name is kept beside
    // it. It uses the role after Qt::UserRole because that one marks the empty notice.
    item->setData(Qt::UserRole + 1, nome);
    listaLogs_->addItem(item);
  }
  listaLogs_->setUpdatesEnabled(true);
}

// The key is made of the texts of the boxes and the note plus the primary colour, which tints the
// link and some of the icons. The card is rebuilt whole when one of them differs.
void SincronizacaoScreen::desenharResumo(const SincronizacaoModelo::Retrato& r) {
  QStringList chave;
  for (const auto& c : SincronizacaoModelo::caixasResumo(r)) chave << c.legenda << c.valor << c.detalhe;
  const auto notaAtual = SincronizacaoModelo::notaResumo(r);
  chave << notaAtual.titulo << notaAtual.texto << AppColors::primary().name();
  if (!trocouChaveSinc(chaveResumo_, chave)) return;
  esvaziarSinc(resumo_);
  auto* corpo = new QWidget;
  auto* l = new QVBoxLayout(corpo);
  l->setContentsMargins(6, 4, 6, 4);
  l->setSpacing(10);
  auto* topo = new QWidget;
  auto* tl = new QHBoxLayout(topo);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(
      rotuloSinc(QStringLiteral("Resumo da sincronização"), QStringLiteral("font-weight:700;font-size:14px;")));
  tl->addStretch();
  auto* verMaisBotao = new QPushButton(QStringLiteral("Ver mais >"));
  verMaisBotao->setObjectName(QStringLiteral("linkVerMais"));
  verMaisBotao->setFlat(true);
  verMaisBotao->setCursor(Qt::PointingHandCursor);
  verMaisBotao->setStyleSheet(
      QStringLiteral("QPushButton{border:none;background:transparent;color:%1;font-weight:600;}")
          .arg(AppColors::primary().name()));
  connect(verMaisBotao, &QPushButton::clicked, this, [this] { verMais(); });
  tl->addWidget(verMaisBotao);
  l->addWidget(topo);

  auto* grade = new QWidget;
  auto* gl = new QGridLayout(grade);
  gl->setContentsMargins(0, 0, 0, 0);
  gl->setSpacing(8);
  const auto caixas = SincronizacaoModelo::caixasResumo(r);
  // Paired by position with the boxes from caixasResumo, so a new box there needs a new entry
  // here, in the same place.
  const std::pair<const char*, QColor> icones[] = {{"arrow_upward", corSinc(Tom::verde)},
                                                   {"arrow_downward", corSinc(Tom::celeste)},
                                                   {"storage", corSinc(Tom::verde)},
                                                   {"schedule", AppColors::primary()}};
  for (int i = 0; i < caixas.size(); ++i) {
    auto* caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("resumo%1").arg(i));
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also draw the border and background around the labels inside the box.
    caixa->setStyleSheet(
        QStringLiteral("QFrame#resumo%1{background:#F8FAFC;border:1px solid #F1F5F9;border-radius:10px;}").arg(i));
    auto* cl = new QVBoxLayout(caixa);
    cl->setContentsMargins(10, 8, 10, 8);
    cl->setSpacing(2);
    auto* cab = new QWidget;
    auto* hl = new QHBoxLayout(cab);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(4);
    hl->addWidget(iconeSinc(QLatin1String(icones[i].first), icones[i].second, 16));
    hl->addWidget(rotuloSinc(caixas[i].legenda, QStringLiteral("color:#64748B;font-size:11px;font-weight:600;")), 1);
    cl->addWidget(cab);
    auto* valor = new RotuloCortado(caixas[i].valor);
    valor->setObjectName(QStringLiteral("resumoValor"));
    valor->setStyleSheet(QStringLiteral("background:transparent;color:#0F172A;font-weight:700;font-size:14px;"));
    cl->addWidget(valor);
    cl->addWidget(rotuloSinc(caixas[i].detalhe, QStringLiteral("color:#94A3B8;font-size:11px;"),
                             QStringLiteral("resumoDetalhe")));
    // Fills two columns row by row: box 0 goes to row 0, column 0; box 1 to row 0, column 1; box 2
    // to row 1, column 0; box 3 to row 1, column 1.
    gl->addWidget(caixa, i / 2, i % 2);
  }
  l->addWidget(grade);

  auto* nota = new QFrame;
  nota->setObjectName(QStringLiteral("notaResumo"));
  nota->setStyleSheet(
      QStringLiteral("QFrame#notaResumo{background:%1;border-radius:10px;}").arg(AppColors::primarySubtle().name()));
  auto* nl = new QHBoxLayout(nota);
  nl->setContentsMargins(10, 8, 10, 8);
  nl->addWidget(iconeSinc(QStringLiteral("info"), AppColors::primary(), 18), 0, Qt::AlignTop);
  auto* textos = new QWidget;
  auto* xl = new QVBoxLayout(textos);
  xl->setContentsMargins(0, 0, 0, 0);
  const auto n = SincronizacaoModelo::notaResumo(r);
  xl->addWidget(rotuloSinc(n.titulo, QStringLiteral("font-weight:700;"), QStringLiteral("notaTitulo")));
  auto* texto = rotuloSinc(n.texto, QStringLiteral("color:#475569;font-size:12px;"), QStringLiteral("notaTexto"));
  texto->setWordWrap(true);
  xl->addWidget(texto);
  nl->addWidget(textos, 1);
  l->addWidget(nota);
  resumo_->layout()->addWidget(corpo);
  mostrarSinc(resumo_);
}

// The queue comes first, even when it is only its "nothing pending" block. With no overpaid titles
// and no field conflicts it is returned alone, without a wrapper; otherwise the non-empty sections
// follow below it.
QWidget* SincronizacaoScreen::construirPendencias() {
  QWidget* fila = construirFilaPendencias();
  if (conflitosCampos_.isEmpty() && titulosAMaior_.isEmpty()) return fila;
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(14);
  l->addWidget(fila);
  if (!titulosAMaior_.isEmpty()) l->addWidget(construirTitulosAMaior());
  if (!conflitosCampos_.isEmpty()) l->addWidget(construirConflitosCampos());
  return w;
}

QWidget* SincronizacaoScreen::construirTitulosAMaior() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("listaTitulosAMaior"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  l->addWidget(rotuloSinc(
      QStringLiteral("Títulos pagos a maior em terminais diferentes (%1): as duas baixas foram mantidas; estorne a "
                     "indevida no histórico de baixas do título.")
          .arg(titulosAMaior_.size()),
      QStringLiteral("color:#334155;font-weight:600;"), QStringLiteral("titulosAMaiorCabecalho")));
  for (int i = 0; i < titulosAMaior_.size(); ++i) {
    const QVariantMap& t = titulosAMaior_.at(i);
    if (i > 0) l->addWidget(separadorSinc());
    // Any value other than "pagar", including a missing one, is treated as a title to receive.
    const bool pagar = t.value(QStringLiteral("lado")).toString() == QLatin1String("pagar");
    QStringList baixas;
    for (const QVariant& b : t.value(QStringLiteral("baixas")).toList()) {
      const QVariantMap m = b.toMap();
      QString linha =
          CurrencyFormatter::formatCentavos(m.value(QStringLiteral("valor_pago_centavos")).toLongLong()) +
          QStringLiteral(" em ") +
          DateFormatter::formatDate(DateFormatter::parseIsoString(m.value(QStringLiteral("data_baixa")).toString()));
      // Trimmed so that a name made only of spaces counts as absent, and the line does not end in
      // a dangling " por ".
      const QString quem = m.value(QStringLiteral("usuario_nome")).toString().trimmed();
      if (!quem.isEmpty()) linha += QStringLiteral(" por ") + quem;
      baixas << linha;
    }
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("tituloAMaior"));
    auto* ll = new QHBoxLayout(linha);
    ll->setContentsMargins(4, 4, 4, 4);
    ll->addWidget(iconeSinc(QStringLiteral("report"), corSinc(Tom::ambar), 20));
    auto* textos = new QWidget;
    auto* tl = new QVBoxLayout(textos);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(1);
    // Both values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a description containing "%2" would have the amount inserted into it.
    tl->addWidget(rotuloSinc(
        (pagar ? QStringLiteral("Conta a pagar \"%1\" • Pago a maior: %2")
               : QStringLiteral("Conta a receber \"%1\" • Recebido a maior: %2"))
            .arg(t.value(QStringLiteral("descricao")).toString(),
                 CurrencyFormatter::formatCentavos(t.value(QStringLiteral("pago_a_maior_centavos")).toLongLong())),
        QStringLiteral("font-weight:600;color:#0F172A;"), QStringLiteral("tituloAMaiorTitulo")));
    auto* sub = rotuloSinc(QStringLiteral("Baixas: ") + baixas.join(QStringLiteral("; ")),
                           QStringLiteral("color:#64748B;font-size:11px;"), QStringLiteral("tituloAMaiorBaixas"));
    sub->setWordWrap(true);
    tl->addWidget(sub);
    ll->addWidget(textos, 1);
    // the title's settlements, each with its reversal, one click away
    TituloEmBaixa titulo;
    titulo.pagar = pagar;
    titulo.id = t.value(QStringLiteral("id")).toString();
    titulo.descricao = t.value(QStringLiteral("descricao")).toString();
    titulo.valorCentavos = t.value(QStringLiteral("valor_centavos")).toLongLong();
    titulo.pagoAMaiorCentavos = t.value(QStringLiteral("pago_a_maior_centavos")).toLongLong();
    // Every title in this list was settled beyond its amount, so the settled total is the amount
    // plus the excess: 10000 centavos with 2500 overpaid gives 12500.
    titulo.liquidadoCentavos = titulo.valorCentavos + titulo.pagoAMaiorCentavos;
    // The title is captured by value because a reload can replace titulosAMaior_ while the button
    // exists. deps_.financeiro is read at the click, so a holder destroyed since then arrives as
    // null. The callback reloads the tab data, and the new generation number makes this tab
    // redraw.
    auto* baixasBotao =
        new AppIconButton(QStringLiteral("history"), QStringLiteral("Ver baixas e estornar"), [this, titulo] {
          HistoricoBaixasDialog::abrir(this, titulo, {deps_.financeiro, [this] { carregarDadosAbas(); }});
        });
    baixasBotao->setObjectName(QStringLiteral("botaoBaixasTituloAMaior"));
    ll->addWidget(baixasBotao);
    l->addWidget(linha);
  }
  return w;
}

// Called only with a non-empty list, so it has no empty state. Each row hands just its id to
// dispensarConflitoCampo, copied into the button's handler so that it does not depend on the list
// staying unchanged.
QWidget* SincronizacaoScreen::construirConflitosCampos() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("listaConflitosCampos"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  l->addWidget(rotuloSinc(SincronizacaoModelo::cabecalhoConflitosCampos(conflitosCampos_),
                          QStringLiteral("color:#334155;font-weight:600;"), QStringLiteral("conflitosCabecalho")));
  for (int i = 0; i < conflitosCampos_.size(); ++i) {
    const QVariantMap& c = conflitosCampos_.at(i);
    if (i > 0) l->addWidget(separadorSinc());
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("conflitoCampo"));
    auto* ll = new QHBoxLayout(linha);
    ll->setContentsMargins(4, 4, 4, 4);
    ll->addWidget(iconeSinc(QStringLiteral("call_split"), corSinc(Tom::ambar), 20));
    auto* textos = new QWidget;
    auto* tl = new QVBoxLayout(textos);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(1);
    tl->addWidget(rotuloSinc(SincronizacaoModelo::tituloConflitoCampo(c),
                             QStringLiteral("font-weight:600;color:#0F172A;"), QStringLiteral("conflitoTitulo")));
    auto* sub = rotuloSinc(SincronizacaoModelo::subtituloConflitoCampo(c),
                           QStringLiteral("color:#64748B;font-size:11px;"), QStringLiteral("conflitoSubtitulo"));
    sub->setWordWrap(true);
    tl->addWidget(sub);
    ll->addWidget(textos, 1);
    const QString id = c.value(QStringLiteral("id")).toString();
    auto* ciente =
        new AppIconButton(QStringLiteral("done"), QStringLiteral("Ciente"), [this, id] { dispensarConflitoCampo(id); });
    ciente->setObjectName(QStringLiteral("botaoCienteConflito"));
    ll->addWidget(ciente);
    l->addWidget(linha);
  }
  return w;
}

// Draws from pendencias_ as last loaded and does not query the queue itself. An empty list gives
// the confirmation block, without the header or its "reprocess all" button.
QWidget* SincronizacaoScreen::construirFilaPendencias() {
  if (pendencias_.isEmpty())
    return blocoCentralSinc(QStringLiteral("verified"), corSinc(Tom::verde),
                            QStringLiteral("Zero Pendências na Outbox"), corSinc(Tom::verde),
                            QStringLiteral("Todas as operações locais foram enviadas e confirmadas pelo servidor."),
                            QStringLiteral("pendenciasVazio"));
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("listaPendencias"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  auto* cab = new QWidget;
  auto* cl = new QHBoxLayout(cab);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(rotuloSinc(SincronizacaoModelo::cabecalhoPendencias(static_cast<int>(pendencias_.size())),
                           QStringLiteral("color:#334155;font-weight:600;"), QStringLiteral("pendenciasCabecalho")),
                1);
  auto* todas = AppButton::primary(QStringLiteral("Reprocessar todas"), [this] { reprocessarTodas(); });
  todas->setObjectName(QStringLiteral("botaoReprocessarTodas"));
  todas->setIconName(QStringLiteral("refresh"));
  todas->setButtonSize(AppButtonSize::small);
  cl->addWidget(todas);
  l->addWidget(cab);
  for (int i = 0; i < pendencias_.size(); ++i) {
    const QVariantMap& p = pendencias_.at(i);
    const QString id = p.value(QStringLiteral("id")).toString();
    if (i > 0) l->addWidget(separadorSinc());
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("pendencia"));
    // Ties the row widget to its queue entry, since all rows share the same object name and cannot
    // be told apart by it.
    linha->setProperty("idPendencia", id);
    auto* ll = new QHBoxLayout(linha);
    ll->setContentsMargins(4, 4, 4, 4);
    // An entry that failed gets the red error icon, and one still waiting its turn the amber
    // clock. Both kinds keep the same two actions.
    const bool erro = SincronizacaoModelo::pendenciaComErro(p);
    auto* ic = erro ? iconeSinc(QStringLiteral("error_outline"), corSinc(Tom::vermelho), 20)
                    : iconeSinc(QStringLiteral("schedule"), corSinc(Tom::ambar), 20);
    ic->setObjectName(QStringLiteral("pendenciaIcone"));
    ll->addWidget(ic);
    auto* textos = new QWidget;
    auto* tl = new QVBoxLayout(textos);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(1);
    tl->addWidget(rotuloSinc(SincronizacaoModelo::tituloPendencia(p), QStringLiteral("font-weight:600;color:#0F172A;"),
                             QStringLiteral("pendenciaTitulo")));
    auto* sub = rotuloSinc(SincronizacaoModelo::subtituloPendencia(p), QStringLiteral("color:#64748B;font-size:11px;"),
                           QStringLiteral("pendenciaSubtitulo"));
    // Long subtitles wrap onto more lines instead of forcing the row, and the page with it, to
    // grow wider.
    sub->setWordWrap(true);
    tl->addWidget(sub);
    ll->addWidget(textos, 1);
    auto* reprocessar = new AppIconButton(QStringLiteral("replay"), QStringLiteral("Reprocessar"),
                                          [this, id] { reprocessarPendencia(id); });
    reprocessar->setObjectName(QStringLiteral("botaoReprocessar"));
    ll->addWidget(reprocessar);
    auto* descartar = new AppIconButton(
        QStringLiteral("delete"), QStringLiteral("Descartar"), [this, id] { descartarPendencia(id); },
        AppButtonSize::small, AppButtonEmphasis::danger);
    descartar->setObjectName(QStringLiteral("botaoDescartar"));
    ll->addWidget(descartar);
    l->addWidget(linha);
  }
  return w;
}
