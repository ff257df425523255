// The tables-by-module tab with its details dialog, and the sent, received and history tabs.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_spinner.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_kit.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_pecas.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"
#include "widgets/button/app_button.h"

using namespace SincronizacaoPecas;
using SincronizacaoKit::_formatarNumero;
using SincronizacaoModelo::Tom;

namespace {

// Widths of the columns: the first twice each of the others.
constexpr int kPesoPrimeiraColunaSinc = 2;
// Stretch factors, not pixels. Seven columns weigh 2 + 6 × 1 = 8, so of 800 px shared out among
// them the first gets 200 and the others 100 each, as long as no content needs more.
constexpr int kPesoOutrasColunasSinc = 1;

// Hands back the widget it was given, so it can wrap the argument of an addWidget call in place;
// no extra container is made.
QWidget* celulaTabelaSinc(QWidget* conteudo) {
  conteudo->setMinimumWidth(0);
  return conteudo;
}

// Builds an icon and number cell and gives its label back through numero, so that a redraw can
// change the text without rebuilding the cell. numero is written without a test and must not be
// null. The label belongs to the returned widget, so the pointer is good only while that widget
// lives.
QWidget* numeroComIconeSinc(const QString& nomeIcone, const QColor& c, qint64 n, const QString& nome, QLabel** numero) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(iconeSinc(nomeIcone, c, 14));
  *numero = rotuloSinc(_formatarNumero(n), QStringLiteral("color:#0F172A;"), nome);
  l->addWidget(*numero, 1);
  return w;
}

}  // namespace

// Builds the fixed frame of the tab and keeps its changing parts in members; it reads no table
// data. desenharTabelas later fills the counter, the chips and the rows, and uses those members
// without testing all of them, so this must have run first. The search box sits outside the
// redrawn parts and so keeps its focus and cursor while the rows change.
QWidget* SincronizacaoScreen::construirAbaTabelas() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("abaTabelas"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  auto* linhaBusca = new QWidget;
  auto* bl = new QHBoxLayout(linhaBusca);
  bl->setContentsMargins(0, 0, 0, 0);
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("buscaTabela"));
  busca_->setPlaceholderText(QStringLiteral("Pesquisar tabela (ex: mesas, pedidos, armazens, cte, compras)..."));
  busca_->addAction(iconeImagemSinc(QStringLiteral("search"), QColor(0x94, 0xA3, 0xB8)), QLineEdit::LeadingPosition);
  busca_->setStyleSheet(
      QStringLiteral("QLineEdit{border:1px solid #E2E8F0;border-radius:8px;padding:6px 8px;"
                     "background:white;}"));
  // textEdited fires for typing only, not for setText. The setText call in definirFiltroTabela
  // therefore cannot come back here and start a second round.
  connect(busca_, &QLineEdit::textEdited, this, [this](const QString& t) { definirFiltroTabela(t); });
  bl->addWidget(busca_, 1);
  auto* limpar = new QToolButton;
  limpar->setObjectName(QStringLiteral("botaoLimparBusca"));
  limpar->setIcon(iconeImagemSinc(QStringLiteral("close"), QColor(0x64, 0x74, 0x8B)));
  limpar->setToolTip(QStringLiteral("Limpar pesquisa"));
  limpar->setAutoRaise(true);
  // The filter decides whether this button shows: desenharTabelas reveals it once filtroTabela_ is
  // not empty.
  limpar->setVisible(false);
  connect(limpar, &QToolButton::clicked, this, [this] { limparFiltroTabela(); });
  botaoLimparBusca_ = limpar;
  bl->addWidget(limpar);
  contadorTabelas_ = rotuloSinc({}, QStringLiteral("color:#64748B;font-size:12px;font-weight:600;"),
                                QStringLiteral("contadorTabelas"));
  bl->addWidget(contadorTabelas_);
  l->addWidget(linhaBusca);
  tabelasDinamico_ = new QWidget;
  tabelasDinamico_->setObjectName(QStringLiteral("tabelasConteudo"));
  auto* dl = new QVBoxLayout(tabelasDinamico_);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->setSpacing(0);
  l->addWidget(tabelasDinamico_);

  // module chips, in a row that scrolls sideways
  chipsModulos_ = new QWidget;
  chipsModulos_->setObjectName(QStringLiteral("chipsModulos"));
  // The object name in the selector keeps the transparent background to this widget; a bare rule
  // would also pass down to the chips inside it.
  chipsModulos_->setStyleSheet(QStringLiteral("QWidget#chipsModulos{background:transparent;}"));
  auto* cl = new QHBoxLayout(chipsModulos_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(6);
  auto* rolagemChips = new QScrollArea;
  rolagemChips->setFrameShape(QFrame::NoFrame);
  // The chip row is stretched to the viewport when it is narrower and scrolls when its chips need
  // more width. With a fixed height and no vertical bar, many modules lengthen the row instead of
  // pushing the table down.
  rolagemChips->setWidgetResizable(true);
  rolagemChips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagemChips->setFixedHeight(44);
  rolagemChips->setWidget(chipsModulos_);
  dl->addWidget(rolagemChips);

  // header band
  auto* cab = new QWidget;
  cab->setObjectName(QStringLiteral("cabecalhoTabelas"));
  cab->setStyleSheet(QStringLiteral("QWidget#cabecalhoTabelas{background:#F8FAFC;border-radius:6px;}"));
  auto* hl = new QHBoxLayout(cab);
  // These side margins match those of each row built in construirLinhasEntidades, and so do the
  // column weights. Change both places together, or the headings no longer stand over their
  // columns.
  hl->setContentsMargins(8, 6, 8, 6);
  const char* const colunas[] = {"TABELA / MÓDULO", "FLUXO", "LOCAL (SQLite)", "SERVIDOR (SaaS)", "STATUS",
                                 "REGISTROS",       "AÇÃO"};
  // The bound 7 must equal the number of titles and the number of cells added to each row. The
  // titles hold accented letters as UTF-8 bytes, hence fromUtf8.
  for (int i = 0; i < 7; ++i)
    hl->addWidget(celulaTabelaSinc(rotuloSinc(QString::fromUtf8(colunas[i]),
                                              QStringLiteral("color:#64748B;font-size:10px;font-weight:700;"))),
                  i == 0 ? kPesoPrimeiraColunaSinc : kPesoOutrasColunasSinc);
  dl->addWidget(cab);

  // Holds only separators and rows, so a rebuild can empty it without touching the chips, the
  // header band or the empty notice.
  linhasTabelas_ = new QWidget;
  linhasTabelas_->setObjectName(QStringLiteral("linhasTabelas"));
  auto* ll = new QVBoxLayout(linhasTabelas_);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->setSpacing(0);
  dl->addWidget(linhasTabelas_);
  tabelasVazio_ = blocoCentralSinc(QStringLiteral("search_off"), QColor(0x94, 0xA3, 0xB8),
                                   QStringLiteral("Nenhuma tabela encontrada para o filtro atual."),
                                   QColor(0x47, 0x55, 0x69), {}, QStringLiteral("tabelasVazio"));
  // Hidden until a redraw finds that the filter leaves no table to show.
  tabelasVazio_->hide();
  dl->addWidget(tabelasVazio_);
  return w;
}

// Common path for typed text and for calls from code. When the user types "cte" the box already
// holds "cte", so setText is skipped; calling it anyway would move the cursor to the end and drop
// the undo history. When the filter is cleared from code the texts differ and the box is brought
// into line. The rows follow with the scheduled redraw, not within this call.
void SincronizacaoScreen::definirFiltroTabela(const QString& texto) {
  filtroTabela_ = texto;
  if (busca_ && busca_->text() != texto) busca_->setText(texto);
  agendarRedesenho();
}

// An empty filter goes the same way as typed text, so the box is emptied and the next redraw hides
// the clear button. The selected module stays as it was.
void SincronizacaoScreen::limparFiltroTabela() { definirFiltroTabela({}); }

// A click on the chip already selected ends here and costs no redraw; it does not undo the
// selection. The search text is kept, since both filters are applied together in desenharTabelas.
void SincronizacaoScreen::selecionarModulo(const QString& modulo) {
  if (modulo == moduloSelecionado_) return;
  moduloSelecionado_ = modulo;
  agendarRedesenho();
}

// Brings the tab into line with one snapshot. The filtered list decides only which rows are
// visible and what the counter says; chips and rows are made from the full list, so typing in the
// search box hides and shows existing widgets instead of creating them.
void SincronizacaoScreen::desenharTabelas(const SincronizacaoModelo::Retrato& r) {
  const auto mostradas = SincronizacaoModelo::filtrarEntidades(r.entidades, filtroTabela_, moduloSelecionado_);
  textoSinc(contadorTabelas_, SincronizacaoModelo::contadorTabelas(static_cast<int>(mostradas.size()),
                                                                   static_cast<int>(r.entidades.size())));
  mostrarSeSinc(botaoLimparBusca_, !filtroTabela_.isEmpty());
  // Takes the unfiltered list, so the chips and their quantities do not change with the search
  // text.
  desenharChips(r.entidades);

  // the rows are made again only when the tables or what names them change; counts, status and
  // the filter are applied to the rows in place
  QStringList chave = {AppColors::primary().name()};
  // The order of the entities is part of the key, so a mere reordering also rebuilds the rows; the
  // loop below pairs rows and entities by index and depends on that. A field newly drawn in
  // construirLinhasEntidades must be added here or be updated in that loop, otherwise rows keep
  // its old value. The primary colour is in the key because the cloud icon and the "Ver" button
  // are painted with it.
  for (const SyncEntityDefinition& e : r.entidades)
    chave << e.key << e.label << e.moduleGroup << QString::number(e.color) << QString::number(int(e.direction));
  if (trocouChaveSinc(chaveEntidades_, chave)) construirLinhasEntidades(r.entidades);

  // Keys of the tables that pass the filter, in a set so that each row needs one lookup rather
  // than a search through the filtered list.
  QSet<QString> visiveis;
  for (const SyncEntityDefinition& e : mostradas) visiveis.insert(e.key);
  const bool concluido = r.cicloConcluido();
  bool primeira = true;
  // Goes through all rows, hidden ones too, so their numbers are already current when a filter
  // change reveals them. The double bound keeps the index inside both lists.
  for (int i = 0; i < linhasEntidades_.size() && i < r.entidades.size(); ++i) {
    const SyncEntityDefinition& e = r.entidades.at(i);
    const LinhaEntidade& l = linhasEntidades_.at(i);
    textoSinc(l.local, _formatarNumero(e.localCount));
    textoSinc(l.servidor, _formatarNumero(e.serverCount));
    textoSinc(l.registros, _formatarNumero(e.localCount));
    // Green needs both conditions: with 0 pending but the cycle not concluded the label is amber,
    // and so it is with 1 pending after a concluded cycle.
    const bool emDia = e.pendingCount < 1 && concluido;
    textoSinc(l.status, QStringLiteral("● ") + SincronizacaoModelo::statusEntidade(e, concluido));
    estiloSinc(l.status, estiloEtiquetaSinc(emDia ? corSinc(Tom::verde) : corSinc(Tom::ambar)));
    const bool mostrar = visiveis.contains(e.key);
    // The line above a row shows only if a visible row came before it. With rows A, B and C and B
    // filtered out, A has no line, B's line is hidden along with B, and C shows its own. primeira
    // must change after this test, or the first visible row would get a line too.
    mostrarSeSinc(l.separador, mostrar && !primeira);
    mostrarSeSinc(l.linha, mostrar);
    if (mostrar) primeira = false;
  }
  mostrarSeSinc(tabelasVazio_, mostradas.isEmpty());
}

// Works in two steps: the chips are made again only when a module, its quantity or the primary
// colour changes, and then the selection is painted on whichever chips exist. A click on a chip
// thus restyles at most the old and the new selection.
void SincronizacaoScreen::desenharChips(const QList<SyncEntityDefinition>& entidades) {
  const auto lista = SincronizacaoModelo::modulos(entidades);
  QStringList chave = {AppColors::primary().name()};
  for (const auto& m : lista) chave << m.nome << QString::number(m.quantidade);
  if (trocouChaveSinc(chaveChips_, chave)) {
    esvaziarSinc(chipsModulos_);
    // The cast relies on construirAbaTabelas having given this widget a QHBoxLayout.
    auto* cl = static_cast<QHBoxLayout*>(chipsModulos_->layout());
    for (const auto& m : lista) {
      auto* chip = new QPushButton(QStringLiteral("%1 (%2)").arg(m.nome).arg(m.quantidade));
      chip->setObjectName(QStringLiteral("chipModulo"));
      chip->setProperty("modulo", m.nome);
      chip->setCursor(Qt::PointingHandCursor);
      // The handler needs a copy of the name, because lista is local to this call and the click
      // comes later.
      const QString nome = m.nome;
      connect(chip, &QPushButton::clicked, this, [this, nome] { selecionarModulo(nome); });
      cl->addWidget(chip);
    }
    // Takes up the spare width, so that a few chips stay together on the left instead of spreading
    // out.
    cl->addStretch();
    mostrarSinc(chipsModulos_);
  }
  const QColor p = AppColors::primary();
  for (QPushButton* chip :
       chipsModulos_->findChildren<QPushButton*>(QStringLiteral("chipModulo"), Qt::FindDirectChildrenOnly)) {
    const bool sel = chip->property("modulo").toString() == moduloSelecionado_;
    // A new chip has no "selecionado" property yet, so it is styled once whatever its state. Later
    // redraws skip chips whose state is unchanged, which avoids parsing the style sheet again. A
    // change of primary colour still gets through, because it rebuilds the chips and the property
    // is gone with them.
    if (chip->property("selecionado").isValid() && chip->property("selecionado").toBool() == sel) continue;
    chip->setProperty("selecionado", sel);
    chip->setStyleSheet(sel ? QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;"
                                             "border-radius:14px;padding:4px 10px;font-weight:600;}")
                                  .arg(AppColors::primarySubtle().name(), p.name())
                            : QStringLiteral("QPushButton{background:white;color:#475569;border:1px solid #E2E8F0;"
                                             "border-radius:14px;padding:4px 10px;}"));
  }
}

// Makes one separator and one row per entity, in list order, all hidden. Only desenharTabelas may
// show them, and it must run its loop after this, since status text, status colour and visibility
// are settled there.
void SincronizacaoScreen::construirLinhasEntidades(const QList<SyncEntityDefinition>& entidades) {
  esvaziarSinc(linhasTabelas_);
  // The stored items point at labels inside the rows just removed, so they have to go at the same
  // time.
  linhasEntidades_.clear();
  auto* dl = linhasTabelas_->layout();
  for (const SyncEntityDefinition& e : entidades) {
    LinhaEntidade item;
    // Every row gets a separator above it, even the first, so any row can follow any other under a
    // filter. The first row's separator never becomes visible.
    item.separador = separadorSinc();
    item.separador->hide();
    dl->addWidget(item.separador);
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("linhaEntidade"));
    linha->setProperty("chave", e.key);
    auto* ll = new QHBoxLayout(linha);
    ll->setContentsMargins(8, 6, 8, 6);

    auto* nome = new QWidget;
    auto* nl = new QVBoxLayout(nome);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(2);
    auto* topo = new QWidget;
    auto* tl = new QHBoxLayout(topo);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(6);
    // the whole name, wrapped: a cut name is no name; the storage names stay in "Ver"
    auto* rot = new QLabel(e.label);
    rot->setObjectName(QStringLiteral("entidadeRotulo"));
    rot->setWordWrap(true);
    rot->setStyleSheet(QStringLiteral("background:transparent;font-weight:600;color:#0F172A;"));
    tl->addWidget(rot, 1);
    nl->addWidget(topo);
    // fromRgba reads the colour with its alpha: 0x80FF0000 gives a half-transparent red, where the
    // plain QColor constructor would make it opaque.
    nl->addWidget(etiquetaSinc(e.moduleGroup, QColor::fromRgba(e.color)), 0, Qt::AlignLeft);
    ll->addWidget(celulaTabelaSinc(nome), kPesoPrimeiraColunaSinc);

    auto* fluxo = new QWidget;
    auto* fl = new QHBoxLayout(fluxo);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(etiquetaSinc(SincronizacaoModelo::rotuloFluxo(e.direction),
                               corSinc(SincronizacaoModelo::tomFluxo(e.direction)), QStringLiteral("entidadeFluxo")));
    fl->addStretch();
    ll->addWidget(celulaTabelaSinc(fluxo), kPesoOutrasColunasSinc);
    // The address of item.local is used only during this call. item is copied into
    // linhasEntidades_ at the end of the loop body, so that append has to stay after the last
    // field is set.
    ll->addWidget(celulaTabelaSinc(numeroComIconeSinc(QStringLiteral("check_circle"), corSinc(Tom::verde), e.localCount,
                                                      QStringLiteral("entidadeLocal"), &item.local)),
                  kPesoOutrasColunasSinc);
    ll->addWidget(celulaTabelaSinc(numeroComIconeSinc(QStringLiteral("cloud"), AppColors::primary(), e.serverCount,
                                                      QStringLiteral("entidadeServidor"), &item.servidor)),
                  kPesoOutrasColunasSinc);
    auto* status = new QWidget;
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(0, 0, 0, 0);
    // text and colour set by the redraw that follows
    item.status = etiquetaSinc({}, corSinc(Tom::ambar), QStringLiteral("entidadeStatus"));
    sl->addWidget(item.status);
    sl->addStretch();
    ll->addWidget(celulaTabelaSinc(status), kPesoOutrasColunasSinc);
    item.registros = rotuloSinc(_formatarNumero(e.localCount), QStringLiteral("color:#0F172A;"),
                                QStringLiteral("entidadeRegistros"));
    ll->addWidget(celulaTabelaSinc(item.registros), kPesoOutrasColunasSinc);

    auto* acao = new QWidget;
    auto* al = new QHBoxLayout(acao);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(2);
    // The handlers keep the key, not the entity, so the dialog looks up the data as it is at the
    // moment of the click and not as it was when the row was built.
    const QString chave = e.key;
    auto* ver =
        new QPushButton(iconeImagemSinc(QStringLiteral("visibility"), AppColors::primary(), 14), QStringLiteral("Ver"));
    ver->setObjectName(QStringLiteral("botaoVerEntidade"));
    ver->setFlat(true);
    ver->setCursor(Qt::PointingHandCursor);
    ver->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;font-weight:600;}")
                           .arg(AppColors::primary().name()));
    connect(ver, &QPushButton::clicked, this, [this, chave] { exibirDetalhesEntidade(chave); });
    al->addWidget(ver);
    auto* mais = new QToolButton;
    mais->setObjectName(QStringLiteral("menuEntidade"));
    mais->setIcon(iconeImagemSinc(QStringLiteral("more_vert"), QColor(0x64, 0x74, 0x8B)));
    mais->setAutoRaise(true);
    mais->setPopupMode(QToolButton::InstantPopup);
    // The tool button is made the parent because setMenu does not take ownership; the menu is then
    // deleted along with its row.
    auto* menu = new QMenu(mais);
    menu->addAction(QStringLiteral("Ver detalhes técnicos"), this, [this, chave] { exibirDetalhesEntidade(chave); });
    // The key is not passed on here: the same call is made whichever row's menu is used.
    menu->addAction(QStringLiteral("Forçar sincronização"), this, [this] { forcarSincronizacao(); });
    mais->setMenu(menu);
    al->addWidget(mais);
    al->addStretch();
    ll->addWidget(celulaTabelaSinc(acao), kPesoOutrasColunasSinc);
    linha->hide();  // shown by the filter
    dl->addWidget(linha);
    item.linha = linha;
    linhasEntidades_ << item;
  }
}

// Looks the entity up by key in a fresh snapshot and shows it in a dialog. If the table has left
// the list since the row was drawn, nothing opens. The values are read once, so an open dialog
// does not follow later changes.
void SincronizacaoScreen::exibirDetalhesEntidade(const QString& chave) {
  // The list is held in a local variable so that the iterator found below stays valid; iterators
  // into a temporary would not outlive their statement.
  const auto entidades = retrato().entidades;
  auto it =
      std::find_if(entidades.begin(), entidades.end(), [&](const SyncEntityDefinition& e) { return e.key == chave; });
  if (it == entidades.end()) return;
  const SyncEntityDefinition e = *it;
  auto* conteudo = new QWidget;
  auto* cl = new QVBoxLayout(conteudo);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(2);
  auto* titulo = new QWidget;
  auto* tl = new QHBoxLayout(titulo);
  tl->setContentsMargins(0, 0, 0, 8);
  // Entities without an icon name fall back to a generic table icon.
  tl->addWidget(iconeSinc(e.icon.isEmpty() ? QStringLiteral("table_view") : e.icon, QColor::fromRgba(e.color), 22));
  tl->addWidget(rotuloSinc(e.label, QStringLiteral("font-weight:700;font-size:15px;"), QStringLiteral("detalheTitulo")),
                1);
  cl->addWidget(titulo);
  for (const auto& linha : SincronizacaoModelo::detalhesEntidade(e))
    cl->addWidget(SincronizacaoKit::_buildDetailItem(linha.rotulo, linha.valor, linha.erro));
  auto* descricao =
      rotuloSinc(e.description, QStringLiteral("color:#475569;font-size:12px;"), QStringLiteral("detalheDescricao"));
  descricao->setWordWrap(true);
  cl->addSpacing(8);
  cl->addWidget(descricao);
  // Button and dialog need each other: the dialog takes the button in its options, and the
  // button's action needs the dialog. The button is therefore made with no action and gets it once
  // the dialog exists.
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.actions = {fechar};
  o.maxWidth = 560;
  auto* d = new AppDialog(this, e.label, conteudo, o);
  d->setObjectName(QStringLiteral("dialogoDetalhesEntidade"));
  // QPointer turns null when the dialog is destroyed, so a late press of the button does nothing
  // instead of calling accept on a deleted object.
  QPointer<AppDialog> guarda(d);
  fechar->setOnPressed([guarda] {
    if (guarda) guarda->accept();
  });
  d->openOver();
}

// Picks one of three views, in this order: notice, spinner, list. The widget is new on each call
// and has no parent, so the caller must place it in a layout or delete it.
QWidget* SincronizacaoScreen::construirDadosEnviados() {
  // an empty list shows its notice even while a load runs
  if (dadosEnviados_.isEmpty())
    return blocoCentralSinc(QStringLiteral("cloud_done"), corSinc(Tom::verde),
                            QStringLiteral("Nenhum registro enviado recentemente"), QColor(0x0F, 0x17, 0x2A),
                            QStringLiteral("As alterações confirmadas pelo servidor serão listadas aqui."),
                            QStringLiteral("enviadosVazio"));
  // Reached only with records in the list: with 3 records and a load running, the spinner takes
  // the place of the 3 rows until the tab is built again after the load.
  if (carregandoAbas_) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("enviadosCarregando"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 32, 0, 32);
    l->addWidget(new AppSpinner(32), 0, Qt::AlignCenter);
    return w;
  }
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("listaEnviados"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  for (int i = 0; i < dadosEnviados_.size(); ++i) {
    const QVariantMap& d = dadosEnviados_.at(i);
    // The line goes before each row but the first, so n rows have n - 1 lines and none trails at
    // the end.
    if (i > 0) l->addWidget(separadorSinc());
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("enviado"));
    auto* ll = new QHBoxLayout(linha);
    ll->setContentsMargins(4, 4, 4, 4);
    ll->addWidget(iconeSinc(QStringLiteral("check_circle"), corSinc(Tom::verde), 20));
    auto* textos = new QWidget;
    auto* tl = new QVBoxLayout(textos);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(1);
    tl->addWidget(rotuloSinc(SincronizacaoModelo::tituloEnviado(d), QStringLiteral("font-weight:600;color:#0F172A;"),
                             QStringLiteral("enviadoTitulo")));
    tl->addWidget(rotuloSinc(SincronizacaoModelo::subtituloEnviado(d), QStringLiteral("color:#64748B;font-size:11px;"),
                             QStringLiteral("enviadoSubtitulo")));
    ll->addWidget(textos, 1);
    ll->addWidget(etiquetaSinc(QStringLiteral("ACK"), corSinc(Tom::verde)));
    l->addWidget(linha);
  }
  return w;
}

// A fixed notice that reads no state of the screen, so it need not be rebuilt when data changes.
QWidget* SincronizacaoScreen::construirDadosRecebidos() {
  return blocoCentralSinc(
      QStringLiteral("download_done"), corSinc(Tom::azul), QStringLiteral("Recepção Incremental Ativa"),
      QColor(0x0F, 0x17, 0x2A),
      QStringLiteral("Alterações ocorridas em outros terminais ou no SaaS são puxadas automaticamente "
                     "pelo cursor do terminal."),
      QStringLiteral("recebidosNota"));
}

// Builds the tab from the snapshot given. The heading and the session line are constant texts;
// only the title and subtitle of the single row come from r. No pointer to the labels is kept, so
// showing a later snapshot takes another call and a new widget.
QWidget* SincronizacaoScreen::construirHistorico(const SincronizacaoModelo::Retrato& r) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("abaHistorico"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  l->addWidget(rotuloSinc(QStringLiteral("Histórico de Sessões de Sincronismo"),
                          QStringLiteral("font-weight:700;font-size:14px;")));
  l->addWidget(rotuloSinc(QStringLiteral("Sessão atual: Ativa • Autenticação: Multi-Tenant JWT / terminal_token"),
                          QStringLiteral("color:#64748B;font-size:12px;")));
  auto* linha = new QWidget;
  auto* ll = new QHBoxLayout(linha);
  ll->setContentsMargins(4, 8, 4, 8);
  ll->addWidget(iconeSinc(QStringLiteral("check_circle"), corSinc(Tom::verde), 20));
  auto* textos = new QWidget;
  auto* tl = new QVBoxLayout(textos);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(rotuloSinc(SincronizacaoModelo::tituloHistorico(r), QStringLiteral("font-weight:600;color:#0F172A;"),
                           QStringLiteral("historicoTitulo")));
  tl->addWidget(rotuloSinc(SincronizacaoModelo::subtituloHistorico(r), QStringLiteral("color:#64748B;font-size:11px;"),
                           QStringLiteral("historicoSubtitulo")));
  ll->addWidget(textos, 1);
  l->addWidget(linha);
  return w;
}
