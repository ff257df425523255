/*
 * Shows a modal window in which an icon is searched, starred and chosen. The search text, tab,
 * category, chosen id and favourites are plain members; the methods that change them end in
 * redesenhar(), which throws away the tabs and the scrolled content and builds them again from
 * those members. A click inside the rebuilt parts is put off with a zero timer, because the widget
 * that sent it is destroyed by the rebuild. confirmar() stores the result and closes the dialog,
 * and escolher() hands that result to its caller.
 */
#include "widgets/icon_picker/icon_picker_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_flow_layout.h"

namespace {

const QString kAzul = QStringLiteral("#1D61F2");

// Made without a parent: the layout the caller adds it to gives it one, so a label that is never
// added would leak.
QLabel* rotuloPicker(const QString& t, int px, QFont::Weight peso, const QString& cor) {
  auto* l = new QLabel(t);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(peso);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor));
  return l;
}

// A clickable icon tile; a double click confirms, a click on the star toggles the favourite.
class IconTile : public QFrame {
 public:
  // Empty callbacks are allowed and tested before the call; the tiles of the suggestion strip have
  // no onDouble and no onStar.
  std::function<void()> onTap, onDouble, onStar;
  // Null on a tile without a star, where a click anywhere counts as a tap.
  QLabel* estrela = nullptr;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // The star takes clicks 3 px beyond its edges, as it is small. On a 52 px tile it sits at x
    // 36, so the zone starts at x 33. A hit returns here, so starring an icon does not select it
    // as well.
    if (estrela && estrela->geometry().adjusted(-3, -3, 3, 3).contains(e->position().toPoint())) {
      if (onStar) onStar();
      return;
    }
    if (onTap) onTap();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onDouble) onDouble();
  }
};

}  // namespace

// Builds the fixed frame once: title, search line, an empty tab strip, an empty scrolled column
// and the footer. redesenhar() comes last because it writes into abas_, conteudo_ and the two
// footer labels, which must exist by then.
IconPickerDialog::IconPickerDialog(const QString& initialIconId, QWidget* parent)
    : QDialog(parent), selecionado_(initialIconId) {
  setObjectName(QStringLiteral("iconPicker"));
  setWindowTitle(QStringLiteral("Escolher ícone"));
  setModal(true);
  setFixedSize(900, 650);
  setStyleSheet(QStringLiteral("#iconPicker{background:white;}"));
  // Both lists are read once per dialog. alternarFavorito() keeps favoritos_ in step afterwards;
  // recentes_ stays as read, since the one step that adds a recent icon also closes the dialog.
  favoritos_ = AppIconRepository::getFavorites();
  recentes_ = AppIconRepository::getRecents();

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(24, 20, 24, 16);
  raiz->setSpacing(12);

  auto* titulo = new QHBoxLayout;
  titulo->addStretch();
  auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("grid_view")));
  ic->setFont(MaterialIcons::font(24));
  ic->setStyleSheet(QStringLiteral("color:%1;").arg(kAzul));
  titulo->addWidget(ic);
  auto* tt = new QVBoxLayout;
  tt->addWidget(rotuloPicker(QStringLiteral("Escolher ícone"), 18, QFont::ExtraBold, QStringLiteral("#0F172A")));
  tt->addWidget(rotuloPicker(QStringLiteral("Encontre o ícone ideal para sua categoria"), 12, QFont::Normal,
                             QStringLiteral("#64748B")));
  titulo->addLayout(tt);
  titulo->addStretch();
  auto* fechar = new QPushButton(MaterialIcons::glyph(QStringLiteral("close_rounded")));
  fechar->setObjectName(QStringLiteral("fecharPicker"));
  fechar->setFont(MaterialIcons::font(18));
  fechar->setFixedSize(32, 32);
  fechar->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:16px;background:#F1F5F9;}"));
  connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
  titulo->addWidget(fechar);
  raiz->addLayout(titulo);

  auto* busca = new QHBoxLayout;
  buscaEdit_ = new QLineEdit;
  buscaEdit_->setObjectName(QStringLiteral("buscaIcone"));
  buscaEdit_->setPlaceholderText(QStringLiteral("Pesquisar ícone (ex: bebida, mercado, casa, transporte...)"));
  buscaEdit_->setClearButtonEnabled(true);
  buscaEdit_->setFixedHeight(42);
  buscaEdit_->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #E2E8F0;border-radius:10px;padding:0 12px;}"));
  // Typing comes in through here, and so does a setText made by definirBusca() itself, which is
  // why that method compares before it writes.
  connect(buscaEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { definirBusca(t); });
  busca->addWidget(buscaEdit_, 1);
  // Pressing it puts the tab, the category and the search text back to their starting values.
  auto* filtros = AppButton::secondary(QStringLiteral("Filtros"), [this] { limparFiltros(); });
  filtros->setIconName(QStringLiteral("tune_rounded"));
  busca->addWidget(filtros);
  raiz->addLayout(busca);

  abas_ = new QWidget;
  raiz->addWidget(abas_);

  auto* scroll = new QScrollArea;
  // The inner widget follows the viewport's width, which lets the icon grid wrap to it.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* area = new QWidget;
  conteudo_ = new QVBoxLayout(area);
  conteudo_->setContentsMargins(0, 0, 0, 0);
  conteudo_->setSpacing(10);
  scroll->setWidget(area);
  raiz->addWidget(scroll, 1);

  auto* rodape = new QHBoxLayout;
  auto* caixa = new QFrame;
  caixa->setObjectName(QStringLiteral("pickerAtual"));
  caixa->setStyleSheet(QStringLiteral("#pickerAtual{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* ch = new QHBoxLayout(caixa);
  rodapeGlifo_ = new QLabel;
  rodapeGlifo_->setFont(MaterialIcons::font(26));
  rodapeGlifo_->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(kAzul));
  ch->addWidget(rodapeGlifo_);
  auto* cv = new QVBoxLayout;
  cv->addWidget(rotuloPicker(QStringLiteral("Ícone selecionado"), 11, QFont::DemiBold, QStringLiteral("#64748B")));
  rodapeId_ = rotuloPicker(QString(), 13, QFont::Bold, QStringLiteral("#0F172A"));
  rodapeId_->setObjectName(QStringLiteral("pickerAtualId"));
  cv->addWidget(rodapeId_);
  ch->addLayout(cv);
  rodape->addWidget(caixa);
  rodape->addStretch();
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { reject(); }));
  // Confirms the id the footer shows and not selecionado_: when the initial id is unknown to the
  // catalogue, the two differ and the default entry is what gets confirmed.
  auto* confirmarBtn = AppButton::primary(QStringLiteral("Confirmar ícone"), [this] { confirmar(itemAtual().id); });
  confirmarBtn->setObjectName(QStringLiteral("confirmarIcone"));
  confirmarBtn->setIconName(QStringLiteral("check_rounded"));
  rodape->addWidget(confirmarBtn);
  raiz->addLayout(rodape);
  redesenhar();
}

std::optional<AppIconItem> IconPickerDialog::escolher(QWidget* context, const QString& initialIconId) {
  IconPickerDialog d(initialIconId, context);
  // Blocks until the dialog closes. The return code is not needed, because resultado_ is set by
  // confirmar() alone and stays empty after a cancel.
  d.exec();
  return d.resultado();
}

AppIconItem IconPickerDialog::itemAtual() const {
  // An id missing from the catalogue falls back to the default entry; selecionado_ keeps the
  // unknown id, so no tile is drawn as selected unless it has that very id.
  return AppIconCatalog::findById(selecionado_).value_or(AppIconCatalog::itemPadrao());
}

QList<AppIconItem> IconPickerDialog::resultados() const {
  // Nothing is cached: each call searches again with the current text, category, tab and lists.
  return AppIconSearch::search(busca_, categoria_, aba_, favoritos_, recentes_);
}

QString IconPickerDialog::legenda() const {
  // Search text wins over the category: with "casa" typed and three hits the caption is
  // "Resultados da busca (3)", whatever chip is chosen.
  if (!busca_.isEmpty()) return QStringLiteral("Resultados da busca (%1)").arg(resultados().size());
  if (categoria_ == QLatin1String("Todos")) return QStringLiteral("Ícones populares");
  return QStringLiteral("Ícones de %1 (%2)").arg(categoria_).arg(resultados().size());
}

void IconPickerDialog::definirBusca(const QString& texto) {
  // Set before the line edit is touched. Called with "casa" from code, setText emits textChanged
  // and enters this method again; that inner call finds the same text, redraws and returns, so the
  // two do not chase each other.
  busca_ = texto;
  if (buscaEdit_->text() != texto) buscaEdit_->setText(texto);
  redesenhar();
}

void IconPickerDialog::definirAba(const QString& aba) {
  // The rebuild deletes the tab buttons at once, so a button's own click must reach this method
  // through a timer.
  aba_ = aba;
  redesenhar();
}

void IconPickerDialog::definirCategoria(const QString& categoria) {
  categoria_ = categoria;
  redesenhar();
}

void IconPickerDialog::limparFiltros() {
  // Tab and category are written first, so that the redraw inside definirBusca() already sees them
  // reset.
  aba_ = QStringLiteral("Todos");
  categoria_ = QStringLiteral("Todos");
  definirBusca(QString());
}

void IconPickerDialog::selecionar(const QString& id) {
  selecionado_ = id;
  redesenhar();
}

void IconPickerDialog::alternarFavorito(const QString& id) {
  // The repository decides and answers whether the icon is now a favourite. The local copy drops
  // the id before adding it, so it cannot hold it twice.
  const bool agora = AppIconRepository::toggleFavorite(id);
  favoritos_.removeAll(id);
  if (agora) favoritos_.append(id);
  redesenhar();
}

void IconPickerDialog::confirmar(const QString& id) {
  const auto item = AppIconCatalog::findById(id);
  // An unknown id leaves the dialog open with no result.
  if (!item) return;
  AppIconRepository::addRecent(item->id);
  // Stored before accept(), because escolher() reads it as soon as exec() returns.
  resultado_ = item;
  accept();
}

// Builds one icon tile with its children placed by hand, no layout. comEstrela separates the grid,
// whose tiles have a star and confirm on a double click, from the suggestion strip, whose tiles
// can just be selected.
QWidget* IconPickerDialog::tile(const AppIconItem& item, int tamanho, bool comEstrela) {
  auto* t = new IconTile;
  // The name is also the selector of the style below, which keeps the border off the labels
  // inside: they are frames too, but have other names.
  t->setObjectName(QStringLiteral("icone_") + item.id);
  t->setFixedSize(tamanho, tamanho);
  t->setCursor(Qt::PointingHandCursor);
  t->setToolTip(comEstrela ? item.label + QStringLiteral(" (") + item.group + QStringLiteral(")") : item.label);
  const bool sel = item.id == selecionado_;
  t->setStyleSheet(sel ? QStringLiteral("QFrame#%1{background:#EFF6FF;border:2px solid %2;border-radius:10px;}")
                             .arg(t->objectName(), kAzul)
                       : QStringLiteral("QFrame#%1{background:white;border:1px solid #E2E8F0;border-radius:10px;}")
                             .arg(t->objectName()));
  auto* g = new QLabel(MaterialIcons::glyph(item.glyphName), t);
  g->setFont(MaterialIcons::font(22));
  g->setAlignment(Qt::AlignCenter);
  g->setGeometry(0, 0, tamanho, tamanho);
  g->setStyleSheet(
      QStringLiteral("color:%1;background:transparent;border:none;").arg(sel ? kAzul : QStringLiteral("#475569")));
  // Lets the mouse through to the tile; without it the glyph, which covers the whole tile, would
  // be the widget clicked. The star and the check mark get the same.
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (comEstrela) {
    const bool fav = favoritos_.contains(item.id);
    t->estrela = new QLabel(
        MaterialIcons::glyph(fav ? QStringLiteral("star_rounded") : QStringLiteral("star_outline_rounded")), t);
    t->estrela->setFont(MaterialIcons::font(12));
    t->estrela->setGeometry(tamanho - 16, 2, 14, 14);
    t->estrela->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;")
                                  .arg(fav ? QStringLiteral("#F59E0B") : QStringLiteral("#CBD5E1")));
    t->estrela->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  if (sel) {
    auto* check = new QLabel(MaterialIcons::glyph(QStringLiteral("check")), t);
    check->setFont(MaterialIcons::font(9));
    check->setAlignment(Qt::AlignCenter);
    // The star owns the top right corner, so the check mark moves to the left when there is one: x
    // 3 in the grid, x 38 on a 52 px tile of the strip.
    check->setGeometry(comEstrela ? 3 : tamanho - 14, 3, 12, 12);
    check->setStyleSheet(QStringLiteral("color:white;background:%1;border-radius:6px;border:none;").arg(kAzul));
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // A copy, because item is a reference to an entry of the caller's list, which is gone by the
  // time a click runs the callbacks.
  const QString id = item.id;
  // deferred: the tile is rebuilt by what it triggers
  t->onTap = [this, id] { QTimer::singleShot(0, this, [this, id] { selecionar(id); }); };
  if (comEstrela) {
    t->onDouble = [this, id] { QTimer::singleShot(0, this, [this, id] { confirmar(id); }); };
    t->onStar = [this, id] { QTimer::singleShot(0, this, [this, id] { alternarFavorito(id); }); };
  }
  return t;
}

// Rebuilds whatever depends on the current choice, from top to bottom: tabs, chips and
// suggestions, caption, grid or empty notice, footer. It deletes widgets, so it must not run
// straight from a click of one of them.
void IconPickerDialog::redesenhar() {
  // The old layout has to go before a new one is made, as a widget refuses a second layout.
  // Deleting it leaves the buttons alive, so they are deleted next.
  delete abas_->layout();
  for (QWidget* w : abas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
  auto* ah = new QHBoxLayout(abas_);
  ah->setContentsMargins(0, 0, 0, 0);
  ah->addStretch();
  const std::pair<const char*, const char*> abas[] = {
      {"Todos", "grid_view"}, {"Favoritos", "favorite"}, {"Recentes", "history"}};
  for (const auto& [nome, glifo] : abas) {
    const QString n = QString::fromUtf8(nome);
    Q_UNUSED(glifo);
    auto* b = new QPushButton(n);
    b->setObjectName(QStringLiteral("aba_") + n);
    b->setCursor(Qt::PointingHandCursor);
    const bool sel = n == aba_;
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;border-bottom:2px solid %1;padding:6px 18px;color:%2;"
                                    "font-weight:%3;}")
                         .arg(sel ? kAzul : QStringLiteral("transparent"), sel ? kAzul : QStringLiteral("#64748B"),
                              sel ? QStringLiteral("700") : QStringLiteral("400")));
    // The zero timer lets the button finish its click before definirAba() deletes it.
    connect(b, &QPushButton::clicked, this, [this, n] { QTimer::singleShot(0, this, [this, n] { definirAba(n); }); });
    ah->addWidget(b);
  }
  ah->addStretch();

  // takeAt hands the item over, so it is deleted here. Its widget is hidden now, to leave the
  // screen before the new content shows, and deleted when control returns to the event loop.
  while (QLayoutItem* it = conteudo_->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (it->layout()) delete it->layout();
    delete it;
  }
  if (aba_ == QLatin1String("Todos") && busca_.isEmpty()) {
    conteudo_->addWidget(rotuloPicker(QStringLiteral("Categorias"), 13, QFont::Bold, QStringLiteral("#0F172A")));
    auto* chips = new QWidget;
    auto* chl = new QHBoxLayout(chips);
    chl->setContentsMargins(0, 0, 0, 0);
    for (const auto& [nome, glifo] : AppIconCatalog::chips()) {
      auto* b = new QPushButton;
      b->setObjectName(QStringLiteral("chip_") + nome);
      b->setFixedSize(72, 64);
      const bool sel = nome == categoria_;
      auto* bl = new QVBoxLayout(b);
      bl->setContentsMargins(2, 8, 2, 6);
      bl->setSpacing(2);
      auto* g = new QLabel(MaterialIcons::glyph(glifo));
      g->setFont(MaterialIcons::font(22));
      g->setAlignment(Qt::AlignCenter);
      g->setStyleSheet(
          QStringLiteral("color:%1;background:transparent;border:none;").arg(sel ? kAzul : QStringLiteral("#475569")));
      auto* rotuloChip =
          rotuloPicker(nome, 10, sel ? QFont::Bold : QFont::Normal, sel ? kAzul : QStringLiteral("#334155"));
      rotuloChip->setAlignment(Qt::AlignCenter);
      // The labels lie on top of the button and would take its clicks.
      for (QLabel* l : {g, rotuloChip}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        bl->addWidget(l);
      }
      b->setStyleSheet(
          QStringLiteral("QPushButton{border:%1 solid %2;background:%3;border-radius:10px;font-size:10px;}")
              .arg(sel ? QStringLiteral("1.5px") : QStringLiteral("1px"), sel ? kAzul : QStringLiteral("#E2E8F0"),
                   sel ? QStringLiteral("#EFF6FF") : QStringLiteral("white")));
      // A copy of its own for the lambdas, which run after the loop's element is gone.
      const QString n = nome;
      connect(b, &QPushButton::clicked, this,
              [this, n] { QTimer::singleShot(0, this, [this, n] { definirCategoria(n); }); });
      chl->addWidget(b);
    }
    chl->addStretch();
    conteudo_->addWidget(chips);
    const QList<AppIconItem> sugestoes = AppIconSearch::suggest(QStringLiteral("Frios"));
    if (!sugestoes.isEmpty()) {
      conteudo_->addWidget(
          rotuloPicker(QStringLiteral("Sugestões para \"Frios\""), 13, QFont::Bold, QStringLiteral("#0F172A")));
      auto* faixa = new QWidget;
      auto* fl = new QHBoxLayout(faixa);
      fl->setContentsMargins(0, 0, 0, 0);
      for (const AppIconItem& s : sugestoes) fl->addWidget(tile(s, 52, false));
      fl->addStretch();
      conteudo_->addWidget(faixa);
    }
  }
  conteudo_->addWidget(rotuloPicker(legenda(), 13, QFont::Bold, QStringLiteral("#0F172A")));
  const QList<AppIconItem> lista = resultados();
  // No hit shows a notice in place of an empty grid.
  if (lista.isEmpty()) {
    auto* vazio = new QWidget;
    auto* vl = new QVBoxLayout(vazio);
    auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("search_off_rounded")));
    ic->setFont(MaterialIcons::font(36));
    ic->setAlignment(Qt::AlignCenter);
    vl->addWidget(ic);
    auto* t1 = rotuloPicker(QStringLiteral("Nenhum ícone encontrado"), 14, QFont::Bold, QStringLiteral("#0F172A"));
    t1->setAlignment(Qt::AlignCenter);
    vl->addWidget(t1);
    auto* t2 =
        rotuloPicker(QStringLiteral("Tente pesquisar por outro termo."), 12, QFont::Normal, QStringLiteral("#64748B"));
    t2->setAlignment(Qt::AlignCenter);
    vl->addWidget(t2);
    conteudo_->addWidget(vazio);
  } else {
    auto* grade = new QWidget;
    auto* flow = new AppFlowLayout(grade, 8);
    for (const AppIconItem& i : lista) flow->addWidget(tile(i, 52, true));
    conteudo_->addWidget(grade);
  }
  // Takes the spare height, so that a short result stays at the top.
  conteudo_->addStretch();
  // The footer goes through itemAtual() too, so it shows the default entry when the chosen id is
  // unknown.
  const AppIconItem atual = itemAtual();
  rodapeGlifo_->setText(MaterialIcons::glyph(atual.glyphName));
  rodapeId_->setText(atual.id);
}
