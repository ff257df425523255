/*
 * Shows one sale in an overlay card with its items, payments and totals. The card opens at once
 * with a heading taken from the report row, while the full sale is fetched in the background; the
 * body is built when the answer arrives. figuras() alone decides between the loaded sale and the
 * row, so montarCorpo() just draws what figuras_ holds. A fetch that fails or finds nothing still
 * yields a body, filled with the row's own figures.
 */
#include "screens/relatorios/detalhes_venda_relatorio_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"
#include "widgets/button/app_button.h"

namespace {

QLabel* dvRotulo(const QString& texto, const QString& css = {}, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(css);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// The icon is text: the glyph shows properly only in the icon font, so both calls are needed. The
// size is therefore set through the font, and the colour through the text colour.
QLabel* dvIcone(const QString& glifo, int px, const QString& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(glifo));
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
  return l;
}

// Returns the card's frame and hands its inner layout back through corpo, which must not be null;
// the caller adds its rows there, below the title. badge may be null, as it is for the totals.
QFrame* dvCartao(const QString& icone, const QString& titulo, QWidget* badge, QVBoxLayout** corpo) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("dvCartao"));
  f->setStyleSheet(QStringLiteral("#dvCartao{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(8);
  auto* h = new QHBoxLayout;
  h->addWidget(dvIcone(icone, 18, QStringLiteral("#0284C7")));
  h->addWidget(dvRotulo(titulo, QStringLiteral("font-weight:700;font-size:14px;color:#0F172A;")), 1);
  if (badge) h->addWidget(badge);
  v->addLayout(h);
  *corpo = v;
  return f;
}

// Only exactly 1 takes the singular: "1 item", but "0 itens" and "2 itens".
QString dvContagem(qint64 n, const QString& um, const QString& varios) {
  return QString::number(n) + QLatin1Char(' ') + (n == 1 ? um : varios);
}

}  // namespace

// The returned dialog deletes itself on closing, so a caller that keeps the pointer should hold it
// in a QPointer.
DetalhesVendaRelatorioDialog* DetalhesVendaRelatorioDialog::abrir(QWidget* contexto,
                                                                  const RelatorioVendaDetalheItem& linha,
                                                                  std::function<void()> imprimir,
                                                                  ObterVenda obterVenda) {
  auto* d = new DetalhesVendaRelatorioDialog(contexto, linha, std::move(imprimir), std::move(obterVenda));
  d->openOver();
  return d;
}

DetalhesVendaRelatorioDialog::DetalhesVendaRelatorioDialog(QWidget* contexto, const RelatorioVendaDetalheItem& linha,
                                                           std::function<void()> imprimir, ObterVenda obterVenda)
    : AppOverlayDialog(contexto, 0.55, true),
      linha_(linha),
      imprimir_(std::move(imprimir)),
      obterVenda_(std::move(obterVenda)) {
  setObjectName(QStringLiteral("DetalhesVendaRelatorio"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(960);
  // Used when no loader is passed in. It runs on the worker thread, which is why the repository is
  // created inside the call and not kept by the dialog.
  if (!obterVenda_)
    obterVenda_ = [](const QString& id) -> std::optional<VendaModel> {
      // The repository receives the address of this object, so it has to outlive the call; static
      // gives all calls one shared instance, whose creation C++ makes safe between threads.
      static OutboxNulo nulo;
      VendaRepository::Dependencias d;
      d.outbox = &nulo;
      return VendaRepository(d).getById(id);
    };
  // Gives figuras_ the row's values straight away, so it is meaningful even before the sale has
  // been fetched.
  figuras_ = figuras(linha_, std::nullopt);

  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(dvRotulo(QStringLiteral("Venda #") + linha_.numeroVenda,
                              QStringLiteral("font-size:18px;font-weight:800;color:#0F172A;"),
                              QStringLiteral("dvTitulo")));
  titulos->addWidget(
      dvRotulo(QStringLiteral("Detalhes da venda realizada em ") + DateFormatter::formatDateTime(linha_.dataHora),
               QStringLiteral("color:#64748B;"), QStringLiteral("dvSubtitulo")));
  topo->addLayout(titulos, 1);
  topo->addWidget(new AppIconButton(QStringLiteral("close"), QStringLiteral("Fechar"), [this] { close(); }), 0,
                  Qt::AlignTop);
  col->addLayout(topo);

  // The first page is the loading indicator; montarCorpo() later adds the second and switches to
  // it. The minimum height keeps the card from being as small as the indicator in the meantime.
  pilha_ = new QStackedWidget;
  pilha_->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando venda..."), 28));
  pilha_->setMinimumHeight(460);
  col->addWidget(pilha_, 1);

  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [this] { close(); });
  fechar->setShortcutLabel(QStringLiteral("ESC"));
  rodape->addWidget(fechar);
  // this-> is required: the constructor's parameter has the same name as the method and hides it,
  // and its content was already moved into imprimir_.
  auto* imp = AppButton::primary(QStringLiteral("Imprimir"), [this] { this->imprimir(); });
  imp->setIconName(QStringLiteral("print"));
  imp->setShortcutLabel(QStringLiteral("Ctrl+P"));
  imp->setObjectName(QStringLiteral("dvImprimir"));
  rodape->addWidget(imp);
  col->addLayout(rodape);

  // The window context lets Ctrl+P work wherever the focus is in the dialog's window. Both the key
  // and the button go through imprimir().
  auto* atalho = new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this);
  atalho->setContext(Qt::WindowShortcut);
  connect(atalho, &QShortcut::activated, this, [this] { this->imprimir(); });
  // Comes last, since its callback ends in montarCorpo(), which needs pilha_ to exist.
  carregar();
}

DetalhesVendaRelatorioDialog::~DetalhesVendaRelatorioDialog() = default;

void DetalhesVendaRelatorioDialog::imprimir() {
  // Printing is optional: calling an empty std::function would throw, so without a callback the
  // button and the shortcut do nothing.
  if (imprimir_) imprimir_();
}

// Fetches the sale once, away from the interface thread. The job gets copies of the loader and the
// id, so it never reads the dialog, which may be closed and deleted in the meantime.
void DetalhesVendaRelatorioDialog::carregar() {
  QPointer<DetalhesVendaRelatorioDialog> self(this);
  const QString id = linha_.id;
  auto obter = obterVenda_;
  runInBackground<std::optional<VendaModel>>(
      this, [obter, id] { return obter(id); },
      [self](std::optional<VendaModel> venda, std::exception_ptr erro) {
        // Null when the dialog was closed before the answer came; there is nothing left to fill
        // then.
        if (!self) return;
        // An error goes to the log and is then treated like a sale that was not found: with venda
        // empty, figuras() falls back to the row.
        if (erro) {
          Log::warn(QStringLiteral("[RelatorioVenda] Erro ao carregar a venda: ") + describeException(erro));
          venda.reset();
        }
        // Must precede montarCorpo(), which reads figuras_ and takes no arguments.
        self->figuras_ = figuras(self->linha_, venda);
        self->carregando_ = false;
        self->montarCorpo();
      });
}

// Works from its arguments alone, with no dialog state. Subtotal, discount and total come all from
// the sale or all from the row, never mixed, so the three belong to the same source.
DetalhesVendaRelatorioDialog::Figuras DetalhesVendaRelatorioDialog::figuras(const RelatorioVendaDetalheItem& linha,
                                                                            const std::optional<VendaModel>& venda) {
  Figuras f;
  f.subtotalCentavos = venda ? venda->subtotalCentavos : linha.subtotalCentavos;
  f.descontoCentavos = venda ? venda->descontoCentavos : linha.descontoCentavos;
  f.totalCentavos = venda ? venda->totalCentavos : linha.totalCentavos;
  if (venda) f.itens = venda->itens;
  // Counts lines, not units: one line with a quantity of 3 counts as 1. Without loaded lines the
  // row's own count is used.
  f.qtdItens = f.itens.isEmpty() ? linha.itensCount : f.itens.size();
  // A sale split into 5000 and 3000 centavos gives two lines and a payment total of 8000. Without
  // a sale, or with one that lists no payments, the row's payment method becomes a single line.
  if (venda && !venda->pagamentos.isEmpty()) {
    for (const auto& p : venda->pagamentos) {
      f.pagamentos << LinhaPagamento{p.formaPagamentoNome.isEmpty() ? QStringLiteral("Dinheiro") : p.formaPagamentoNome,
                                     p.valorCentavos};
      f.totalPagamentosCentavos += p.valorCentavos;
    }
  } else {
    f.pagamentos << LinhaPagamento{linha.formaPagamento.isEmpty() ? QStringLiteral("Dinheiro") : linha.formaPagamento,
                                   linha.totalCentavos};
    f.totalPagamentosCentavos = f.totalCentavos;
  }
  return f;
}

QString DetalhesVendaRelatorioDialog::quantidade(double q) { return CurrencyFormatter::formatQuantity(q); }

// Picks an icon by looking for words in the lower-cased name, first match first, so "Cartão de
// Débito" gives credit_card and "Cartão de Crédito" credit_score. Words with accents are tested in
// both spellings because contains() does not ignore them. An unknown name gets the plain card.
QString DetalhesVendaRelatorioDialog::iconePagamento(const QString& nome) {
  const QString n = nome.toLower();
  if (n.contains(QStringLiteral("dinheiro")) || n.contains(QStringLiteral("espécie")) ||
      n.contains(QStringLiteral("especie")))
    return QStringLiteral("payments");
  if (n.contains(QStringLiteral("pix"))) return QStringLiteral("pix");
  if (n.contains(QStringLiteral("débito")) || n.contains(QStringLiteral("debito")))
    return QStringLiteral("credit_card");
  if (n.contains(QStringLiteral("crédito")) || n.contains(QStringLiteral("credito")))
    return QStringLiteral("credit_score");
  return QStringLiteral("credit_card");
}

// Builds the whole body from figuras_ and shows it. Each call adds a new page to pilha_ and
// removes none, so it is meant to run once per dialog, as carregar() does.
void DetalhesVendaRelatorioDialog::montarCorpo() {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* corpo = new QWidget;
  corpo_ = corpo;
  auto* colunas = new QHBoxLayout(corpo);
  colunas->setContentsMargins(0, 0, 6, 0);
  colunas->setSpacing(14);
  const Figuras& f = figuras_;

  // items
  QVBoxLayout* c = nullptr;
  auto* badgeItens = AppStatusBadge::info(dvContagem(f.qtdItens, QStringLiteral("item"), QStringLiteral("itens")));
  badgeItens->setObjectName(QStringLiteral("dvBadgeItens"));
  auto* itens = dvCartao(QStringLiteral("inventory_2"), QStringLiteral("Itens vendidos"), badgeItens, &c);
  auto* grade = new QGridLayout;
  grade->setHorizontalSpacing(10);
  const QStringList cab = {QStringLiteral("PRODUTO"), QStringLiteral("CÓDIGO"), QStringLiteral("QTD."),
                           QStringLiteral("UNIT. (R$)"), QStringLiteral("TOTAL (R$)")};
  for (int i = 0; i < cab.size(); ++i) {
    auto* l = dvRotulo(cab[i], QStringLiteral("color:#64748B;font-size:11px;font-weight:700;"));
    l->setAlignment(i == 2 ? Qt::AlignHCenter : i >= 3 ? Qt::AlignRight : Qt::AlignLeft);
    // Five headings cover six grid columns. PRODUTO spans columns 0 and 1, photo and description;
    // the others move one to the right, so TOTAL, index 4, lands in column 5.
    grade->addWidget(l, 0, i == 0 ? 0 : i + 1, 1, i == 0 ? 2 : 1);
  }
  grade->setColumnStretch(1, 1);
  // Without item lines a sentence with the count spans all six columns, so the card does not look
  // as if the sale had been empty.
  if (f.itens.isEmpty()) {
    auto* l = dvRotulo(QString::number(f.qtdItens) + QStringLiteral(" item(ns) registrado(s) nesta venda"),
                       QStringLiteral("color:#64748B;padding:18px;"), QStringLiteral("dvSemItens"));
    l->setAlignment(Qt::AlignCenter);
    grade->addWidget(l, 1, 0, 1, 6);
  } else {
    // Row 0 belongs to the headings.
    int r = 1;
    for (const VendaItemModel& it : f.itens) {
      auto* foto = new QLabel;
      foto->setFixedSize(38, 38);
      foto->setAlignment(Qt::AlignCenter);
      foto->setStyleSheet(QStringLiteral("background:#F1F5F9;border-radius:6px;"));
      const QString caminho = it.fotoPath.value_or(QString());
      QPixmap px;
      // Only a file on disk is loaded. An empty path, a web address or a missing file leaves px
      // null, and so does a file that cannot be decoded; each of them ends in the bag icon.
      if (!caminho.isEmpty() && !caminho.startsWith(QStringLiteral("http")) && QFileInfo::exists(caminho))
        px.load(caminho);
      if (!px.isNull()) {
        // Expanding fills the square instead of leaving margins: a 400 by 200 picture becomes 76
        // by 38, and the 38 pixel label shows just part of its width.
        foto->setPixmap(px.scaled(38, 38, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      } else {
        foto->setText(MaterialIcons::glyph(QStringLiteral("shopping_bag")));
        foto->setFont(MaterialIcons::font(20));
      }
      grade->addWidget(foto, r, 0);
      auto* desc = new QVBoxLayout;
      auto* nome = dvRotulo(it.descricaoProduto, QStringLiteral("font-weight:700;color:#0F172A;"));
      nome->setMaximumWidth(320);
      desc->addWidget(nome);
      desc->addWidget(
          dvRotulo(QStringLiteral("Código: ") + (it.codigoProduto.isEmpty() ? it.produtoId : it.codigoProduto),
                   QStringLiteral("color:#64748B;font-size:11px;")));
      grade->addLayout(desc, r, 1);
      // The code column shows a dash when there is no code, while the line under the name falls
      // back to the product id.
      const QStringList vals = {it.codigoProduto.isEmpty() ? QStringLiteral("-") : it.codigoProduto,
                                quantidade(it.quantidade), CurrencyFormatter::formatCentavos(it.precoUnitarioCentavos),
                                CurrencyFormatter::formatCentavos(it.totalCentavos)};
      for (int i = 0; i < vals.size(); ++i) {
        auto* l = dvRotulo(vals[i], i == 3 ? QStringLiteral("font-weight:700;") : QString());
        l->setAlignment((i == 1 ? Qt::AlignHCenter : i >= 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // The offset of 2 skips photo and description, which puts these four values under the
        // headings of columns 2 to 5.
        grade->addWidget(l, r, i + 2);
      }
      ++r;
    }
  }
  c->addLayout(grade);
  auto* pe = new QHBoxLayout;
  pe->addWidget(
      dvRotulo(QStringLiteral("Total de itens: ") + QString::number(f.qtdItens), QStringLiteral("color:#475569;")), 1);
  pe->addWidget(dvRotulo(CurrencyFormatter::formatCentavos(f.subtotalCentavos), QStringLiteral("font-weight:700;")));
  c->addLayout(pe);
  // Takes up the spare height, so a short list stays at the top of a card stretched by its
  // neighbour.
  c->addStretch(1);
  colunas->addWidget(itens, 3);

  auto* direita = new QVBoxLayout;
  // payments
  c = nullptr;
  auto* badgePag =
      AppStatusBadge::info(dvContagem(f.pagamentos.size(), QStringLiteral("pagamento"), QStringLiteral("pagamentos")));
  badgePag->setObjectName(QStringLiteral("dvBadgePagamentos"));
  // From here c points at the layout of the payments card; rows added through it no longer reach
  // the items card.
  direita->addWidget(dvCartao(QStringLiteral("payments"), QStringLiteral("Forma de pagamento"), badgePag, &c));
  auto* ch = new QHBoxLayout;
  ch->addWidget(
      dvRotulo(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("color:#64748B;font-size:11px;font-weight:700;")),
      1);
  ch->addWidget(
      dvRotulo(QStringLiteral("VALOR (R$)"), QStringLiteral("color:#64748B;font-size:11px;font-weight:700;")));
  c->addLayout(ch);
  for (const auto& p : f.pagamentos) {
    auto* h = new QHBoxLayout;
    h->addWidget(dvIcone(iconePagamento(p.nome), 18, QStringLiteral("#475569")));
    h->addWidget(dvRotulo(p.nome, QStringLiteral("color:#0F172A;")), 1);
    h->addWidget(dvRotulo(CurrencyFormatter::formatCentavos(p.valorCentavos), QStringLiteral("font-weight:600;")));
    c->addLayout(h);
  }
  auto* tp = new QHBoxLayout;
  tp->addWidget(dvRotulo(QStringLiteral("Total de pagamentos:"), QStringLiteral("color:#475569;")), 1);
  tp->addWidget(dvRotulo(CurrencyFormatter::formatCentavos(f.totalPagamentosCentavos),
                         QStringLiteral("font-weight:700;"), QStringLiteral("dvTotalPagamentos")));
  c->addLayout(tp);

  // totals
  c = nullptr;
  direita->addWidget(dvCartao(QStringLiteral("receipt_long"), QStringLiteral("Totais"), nullptr, &c));
  // Captures c by reference and adds to whichever card c points at when it is called, so c must
  // already be set to the totals card.
  auto linhaValor = [&](const QString& rot, qint64 v, const QString& css, const QString& nome) {
    auto* h = new QHBoxLayout;
    h->addWidget(dvRotulo(rot, QStringLiteral("color:#475569;")), 1);
    h->addWidget(dvRotulo(CurrencyFormatter::formatCentavos(v), css, nome));
    c->addLayout(h);
  };
  linhaValor(QStringLiteral("Subtotal"), f.subtotalCentavos, QStringLiteral("font-weight:600;"),
             QStringLiteral("dvSubtotal"));
  linhaValor(QStringLiteral("Desconto"), f.descontoCentavos, QStringLiteral("font-weight:600;"),
             QStringLiteral("dvDesconto"));
  auto* div = new QFrame;
  div->setFrameShape(QFrame::HLine);
  div->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  c->addWidget(div);
  linhaValor(QStringLiteral("Total da venda"), f.totalCentavos,
             QStringLiteral("font-size:22px;font-weight:800;color:#0284C7;"), QStringLiteral("dvTotal"));
  direita->addStretch(1);
  colunas->addLayout(direita, 2);

  // Set once the content is complete; the scroll area takes ownership of corpo, and pilha_ in turn
  // of the scroll area.
  scroll->setWidget(corpo);
  pilha_->addWidget(scroll);
  // Adding a page does not show it; without this call the loading indicator would stay in front.
  pilha_->setCurrentWidget(scroll);
}
