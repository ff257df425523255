/*
 * Lets the user pick a Brazilian state and city, the city from a searchable table.
 * `CidadeEstadoRow` holds the current pair in its options and keeps a state drop-down and a city
 * box in step with it. The box opens `BuscaCidadeDialog`, which queries through the injected
 * search function, and the chosen city travels back by callbacks from dialog to box to row, which
 * updates both children before telling its owner. Much of the rest is keyboard flow: typing on the
 * box starts the search, and leaving the search with Enter moves the focus to the next field.
 */
#include "widgets/cidade_estado_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "repositories/cidade_repository.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/page/app_form_page.h"

namespace {

// The icon is a character of the icon font, so the label needs both the glyph text and that font
// to show it.
QLabel* iconeLocalidade(const QString& nome, int tamanho, const QColor& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(tamanho));
  l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(cor.name()));
  return l;
}

QString rotuloEstado(const EstadoModel& e) { return e.sigla + QStringLiteral(" - ") + e.nome; }

// A result row of the search dialog.
class LinhaCidade : public QFrame {
 public:
  // `atual` and `marcada` are independent: the first, the city the form already holds, changes
  // fill, badge, weight and icon, while the second changes only the border. An unmarked row keeps
  // a transparent border of the same 2 px, so its contents don't shift as the mark moves.
  LinhaCidade(const CidadeModel& c, bool atual, bool marcada, std::function<void()> onClick)
      : onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("linhaCidade"));
    // the row the arrows marked, which Enter chooses
    const QString borda = marcada ? QStringLiteral("border:2px solid %1;").arg(AppColors::primary().name())
                                  : QStringLiteral("border:2px solid transparent;");
    setStyleSheet(atual ? QStringLiteral("#linhaCidade{background:%1; border-radius:8px; %2}")
                              .arg(AppColors::palette().primary8.name(QColor::HexArgb), borda)
                        : QStringLiteral("#linhaCidade{background:transparent; border-radius:8px; %1} "
                                         "#linhaCidade:hover{background:#F8FAFC;}")
                              .arg(borda));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(12);
    auto* badge = new QLabel(c.estadoSigla);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        atual ? QStringLiteral("background:%1; color:white; border-radius:8px; font-weight:700;")
                    .arg(AppColors::primary().name())
              : QStringLiteral("background:#F1F5F9; color:#334155; border-radius:8px; font-weight:700;"));
    h->addWidget(badge);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto* nome = new QLabel(c.nome);
    nome->setStyleSheet(QStringLiteral("color:#0F172A; font-size:14px; %1").arg(atual ? "font-weight:700;" : ""));
    // A state code missing from the table is shown as it is in place of the state's name.
    const auto estado = BrasilLocalidades::obterEstadoPorSigla(c.estadoSigla);
    auto* sub = new QLabel(QStringLiteral("Estado: ") + (estado ? estado->nome : c.estadoSigla));
    sub->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
    textos->addWidget(nome);
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    h->addWidget(atual ? iconeLocalidade(QStringLiteral("check_circle"), 20, AppColors::primary())
                       : iconeLocalidade(QStringLiteral("chevron_right"), 20, QColor(0x94, 0xA3, 0xB8)));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Releasing outside the row cancels the click. The callback closes the dialog, so nothing is
    // done with the row after it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

// The returned function builds a repository for each search and so holds no state between calls. A
// `uf` of nullopt stands for all states.
BuscaCidades buscaCidadesPadrao() {
  return [](const QString& texto, const std::optional<QString>& uf) {
    return CidadeRepository().buscarCidades(texto, uf);
  };
}

// ---- EstadoSelectDropdown ----------------------------------------------------------

EstadoSelectDropdown::EstadoSelectDropdown(const QString& sigla, std::function<void(const QString&)> onChanged,
                                           QWidget* parent)
    : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  AppDropdown::Options o;
  o.label = QStringLiteral("Estado (UF)");
  o.hint = QStringLiteral("Selecione o Estado");
  for (const EstadoModel& e : BrasilLocalidades::estados()) o.items.append({e.sigla, rotuloEstado(e), {}});
  // An invalid value, meaning no selection, isn't passed on, so `onChanged` receives only a real
  // state code.
  o.onChanged = [onChanged = std::move(onChanged)](const QVariant& v) {
    if (onChanged && v.isValid()) onChanged(v.toString());
  };
  dropdown_ = new AppDropdown(o, this);
  v->addWidget(dropdown_);
  setSigla(sigla);
}

void EstadoSelectDropdown::setSigla(const QString& sigla) {
  // " sp " becomes "SP" and selects that state; an empty or unknown code clears the selection
  // instead of showing something that is not in the list.
  const QString s = sigla.trimmed().toUpper();
  dropdown_->setValue(BrasilLocalidades::obterEstadoPorSigla(s) ? QVariant(s) : QVariant());
}

// Reads the code back from the text made by `rotuloEstado`: "SP - São Paulo" gives "SP". Text
// without the separator gives an empty string. A change to that label format must be matched here.
QString EstadoSelectDropdown::siglaMostrada() const {
  const QString t = dropdown_->shownText();
  return t.contains(QStringLiteral(" - ")) ? t.left(2) : QString();
}

// ---- BuscaCidadeDialog -------------------------------------------------------------

BuscaCidadeDialog::BuscaCidadeDialog(QWidget* context, const QString& uf, const QString& nomeAtual, BuscaCidades busca,
                                     std::function<void(const CidadeModel&)> onEscolha)
    : AppDialog(
          context, QStringLiteral("Tabela de Cidades do Brasil"),
          [] {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("buscaCidadeConteudo"));
            return w;
          }(),
          [] {
            AppDialog::Options o;
            o.maxWidth = 560;
            return o;
          }()),
      ufDada_(uf),
      nomeAtual_(nomeAtual),
      buscar_(std::move(busca)),
      onEscolha_(std::move(onEscolha)) {
  // Only the filter is normalised here. `ufDada_` keeps the state the dialog was opened with, so
  // changing the filter later doesn't change which row counts as the current city.
  if (!uf.trimmed().isEmpty()) filtroUf_ = uf.trimmed().toUpper();
  // The content widget is created while the base class is being constructed, before this dialog's
  // members exist, so it starts empty and is found again by its object name to be filled.
  auto* content = card()->findChild<QWidget*>(QStringLiteral("buscaCidadeConteudo"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* topo = new QHBoxLayout;
  topo->setSpacing(10);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Digite o nome da cidade...");
  so.f1Prefix = false;
  so.debounceMs = 0;
  so.autofocus = true;
  so.onChanged = [this](const QString& t) {
    texto_ = t;
    carregar();
  };
  so.onSubmitted = [this](const QString&) {
    // nothing typed and no row moved to: what the field showed stays, and the keys go on past it
    if (marcada_ < 0) {
      // The flag has to be set before `reject`, because that emits `finished`, and the handler in
      // `CidadeSelectField::abrirBusca` asks `saiuSemEscolha` at that moment.
      semEscolha_ = true;
      reject();
      return;
    }
    // Typed text that matched nothing leaves `marcada_` at 0 over an empty list; `escolher` then
    // refuses the index and the dialog stays open for another try.
    escolher(marcada_);
  };
  busca_ = new AppSearchField(so);
  // The filter sees the arrow keys before the input does, so the mark can move while the focus
  // stays where the user types.
  busca_->input()->installEventFilter(this);
  topo->addWidget(busca_, 3);
  // The first entry carries an invalid QVariant, which the callback below turns into nullopt: no
  // state filter.
  QList<AppFilterEntry> entradas{{QVariant(), QStringLiteral("Todos Estados")}};
  for (const EstadoModel& e : BrasilLocalidades::estados()) entradas.append({e.sigla, rotuloEstado(e)});
  filtro_ =
      new AppFilterDropdown({filtroUf_ ? QVariant(*filtroUf_) : QVariant(), entradas,
                             [this](const QVariant& val) {
                               definirFiltro(val.isValid() ? std::optional<QString>(val.toString()) : std::nullopt);
                             },
                             QStringLiteral("Todos Estados")});
  topo->addWidget(filtro_, 2);
  v->addLayout(topo);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFixedHeight(440);
  corpo_ = new QWidget;
  lista_ = new QVBoxLayout(corpo_);
  lista_->setContentsMargins(0, 0, 0, 0);
  lista_->setSpacing(0);
  scroll->setWidget(corpo_);
  v->addWidget(scroll);
  auto* fechar = AppButton::secondary(QStringLiteral("FECHAR"), [this] { reject(); });
  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  rodape->addWidget(fechar);
  v->addLayout(rodape);
  // The first search fills the list before the dialog is shown. It must follow the creation of
  // `lista_`, which `mostrar` empties and refills.
  carregar();
}

// The typed text is kept, so a new state narrows or widens the same search; the mark is reset by
// `carregar`.
void BuscaCidadeDialog::definirFiltro(const std::optional<QString>& uf) {
  filtroUf_ = uf;
  carregar();
}

void BuscaCidadeDialog::carregar() {
  resultados_ = buscar_ ? buscar_(texto_.trimmed(), filtroUf_) : QList<CidadeModel>{};
  // a name typed marks its first match; the whole table marks nothing until the arrows do
  marcada_ = texto_.trimmed().isEmpty() ? -1 : 0;
  mostrar();
}

void BuscaCidadeDialog::marcar(int delta) {
  if (resultados_.isEmpty()) return;
  // With no mark yet, either arrow marks row 0. After that the mark stops at the ends without
  // wrapping: with 3 results, Down on row 2 stays at 2 and Up on row 0 stays at 0.
  marcada_ = marcada_ < 0 ? 0 : std::clamp(marcada_ + delta, 0, static_cast<int>(resultados_.size()) - 1);
  mostrar();
}

bool BuscaCidadeDialog::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == busca_->input() && evento->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    if (tecla == Qt::Key_Down || tecla == Qt::Key_Up) {
      marcar(tecla == Qt::Key_Down ? 1 : -1);
      // Returning true consumes the arrow, so the input doesn't act on it as well; other keys,
      // Enter included, take their normal way.
      return true;
    }
  }
  return AppDialog::eventFilter(alvo, evento);
}

// Cities in different states can share a name, so the state must match too when one was given:
// "Bom Jesus" with "PI" marks only the row of that state. With no state given, every row of that
// name counts as current. An empty name matches nothing.
bool BuscaCidadeDialog::eAtual(const CidadeModel& c) const {
  if (nomeAtual_.isEmpty() || c.nome.compare(nomeAtual_, Qt::CaseInsensitive) != 0) return false;
  return ufDada_.trimmed().isEmpty() || ufDada_.trimmed().toUpper() == c.estadoSigla;
}

void BuscaCidadeDialog::escolher(int indice) {
  if (indice < 0 || indice >= resultados_.size()) return;
  // The city is copied out first, and the dialog is closed before the callback runs, so that the
  // callback can move the focus in the window below. Reading `onEscolha_` after `accept` works
  // because Qt defers the deletion requested by `WA_DeleteOnClose` to the event loop.
  const CidadeModel c = resultados_.at(indice);
  accept();
  if (onEscolha_) onEscolha_(c);
}

// Rebuilds the whole list from `resultados_` and `marcada_`. It runs after each search and each
// move of the mark, since a row's look is fixed when it is constructed.
void BuscaCidadeDialog::mostrar() {
  while (QLayoutItem* item = lista_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // `deleteLater` leaves the old widget a child of `corpo_` until the event loop runs, so it
      // is hidden at once to keep it from showing among the new rows. The layout item is separate
      // from its widget and is deleted by hand.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (resultados_.isEmpty()) {
    auto* vazio = new QWidget;
    auto* v = new QVBoxLayout(vazio);
    auto* icone = iconeLocalidade(QStringLiteral("search_off"), 40, QColor(0x94, 0xA3, 0xB8));
    icone->setAlignment(Qt::AlignCenter);
    auto* t = new QLabel(QStringLiteral("Nenhuma cidade encontrada na tabela."));
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("color:#64748B;"));
    v->addStretch(1);
    v->addWidget(icone);
    v->addWidget(t);
    v->addStretch(1);
    lista_->addWidget(vazio, 1);
    return;
  }
  for (int i = 0; i < resultados_.size(); ++i) {
    if (i > 0) {
      auto* linha = new QFrame;
      linha->setFixedHeight(1);
      linha->setStyleSheet(QStringLiteral("background:#F1F5F9;"));
      lista_->addWidget(linha);
    }
    // Each row captures its index, not its city. This holds because `carregar`, which replaces
    // `resultados_`, rebuilds the rows right after.
    lista_->addWidget(
        new LinhaCidade(resultados_.at(i), eAtual(resultados_.at(i)), i == marcada_, [this, i] { escolher(i); }));
  }
  // The stretch takes the spare height, so a short list stays packed at the top.
  lista_->addStretch(1);
}

// ---- CidadeSelectField -------------------------------------------------------------

CidadeSelectField::CidadeSelectField(const QString& nome, const QString& uf, BuscaCidades busca,
                                     std::function<void(const CidadeModel&)> onEscolha, QWidget* parent)
    : QWidget(parent), busca_(std::move(busca)), onEscolha_(std::move(onEscolha)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(new FieldLabel(QStringLiteral("Cidade / Município")));
  // reached by Tab like the fields around it; typing, Space, Down or F4 opens the search, and Enter
  // too once it shows a city
  setFocusPolicy(Qt::StrongFocus);
  setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
  auto* caixa = new QFrame;
  caixa_ = caixa;
  caixa->setObjectName(QStringLiteral("caixaCidade"));
  caixa->setFixedHeight(48);
  caixa->setCursor(Qt::PointingHandCursor);
  // Styles the box through `caixa_`, which therefore has to be assigned first.
  pintarCaixa(false);
  auto* h = new QHBoxLayout(caixa);
  h->setContentsMargins(12, 0, 8, 0);
  h->setSpacing(8);
  h->addWidget(iconeLocalidade(QStringLiteral("location_city"), 20, QColor(0x64, 0x74, 0x8B)));
  texto_ = new QLabel;
  h->addWidget(texto_, 1);
  auto* tag = new QLabel(MaterialIcons::glyph(QStringLiteral("search")) + QStringLiteral(" Buscar"));
  tag->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:6px; padding:2px 8px; font-size:12px;")
                         .arg(AppColors::primarySubtle().name(), AppColors::primary().name()));
  // One label mixes words and an icon: Inter is asked for first, and the icon family supplies the
  // glyph that Inter lacks.
  QFont f = tag->font();
  f.setFamilies({QStringLiteral("Inter"), MaterialIcons::family()});
  tag->setFont(f);
  h->addWidget(tag);
  v->addWidget(caixa);
  setValores(nome, uf);
}

// Sets what the box shows and also what the next search starts from, without calling `onEscolha_`.
// With no name, "SP" gives "Selecionar Cidade de SP..."; with no state either, the general prompt
// appears.
void CidadeSelectField::setValores(const QString& nome, const QString& uf) {
  nome_ = nome;
  uf_ = uf;
  if (!nome.trimmed().isEmpty()) {
    texto_->setText(nome);
    texto_->setStyleSheet(QStringLiteral("color:#0F172A; font-weight:600; font-size:14px;"));
  } else {
    texto_->setText(uf.isEmpty() ? QStringLiteral("Selecionar Cidade da Tabela...")
                                 : QStringLiteral("Selecionar Cidade de ") + uf + QStringLiteral("..."));
    texto_->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:14px;"));
  }
}

QString CidadeSelectField::textoMostrado() const { return texto_->text(); }

BuscaCidadeDialog* CidadeSelectField::abrirBusca(const QString& termo) {
  // keys typed faster than the search took the focus belong to the search already open
  if (aberta_ && aberta_->isVisible()) {
    if (!termo.isEmpty()) aberta_->campoBusca()->input()->insert(termo);
    return aberta_;
  }
  // The dialog's parent is the window, not this field, so the field may be gone when a callback
  // arrives; the QPointer then reads null.
  QPointer<CidadeSelectField> self(this);
  auto* d = new BuscaCidadeDialog(window(), uf_, nome_, busca_, [self](const CidadeModel& c) {
    if (!self) return;
    // The owner's callback may itself destroy the field, which is why `self` is tested again
    // before the focus moves.
    if (self->onEscolha_) self->onEscolha_(c);
    // chosen: the keys go on to the next field, as after a drop-down's choice (an Enter here
    // would only open the search again)
    if (self && self->isVisible()) AppKeyboardNavigation::nextFocus(self);
  });
  d->setAttribute(Qt::WA_DeleteOnClose);
  // With `this` as the context object, the connection ends if the field is destroyed first. `d` is
  // the sender, so it is still alive when the slot runs.
  connect(d, &QDialog::finished, this, [self, d] {
    // left by Enter with nothing chosen: on to the next field, as after a choice
    if (self && d->saiuSemEscolha())
      QTimer::singleShot(0, self, [self] {
        // Runs one turn of the event loop later, once the closing dialog has had the chance to
        // give the focus back. If the focus went elsewhere in the meantime, it is left there.
        if (self && self->isVisible() && self->window()->focusWidget() == self) AppKeyboardNavigation::nextFocus(self);
      });
  });
  aberta_ = d;
  if (!termo.isEmpty()) d->campoBusca()->setText(termo);
  d->openOver();
  // what is typed next goes on after the text it started with, never over it
  if (!termo.isEmpty()) {
    d->campoBusca()->input()->deselect();
    d->campoBusca()->input()->end(false);
  }
  return d;
}

void CidadeSelectField::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) abrirBusca();
}

void CidadeSelectField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // an empty box is passed by Enter's walk: a city nobody gave is never taken from the table
      if (nome_.trimmed().isEmpty()) {
        AppKeyboardNavigation::nextFocus(this);
        return;
      }
      abrirBusca();
      return;
    case Qt::Key_Space:
    case Qt::Key_Down:
    case Qt::Key_F4:
      abrirBusca();
      return;
    default:
      // a name typed on the box is what the search looks for, not keys lost
      if (!(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) && !event->text().isEmpty() &&
          event->text().at(0).isPrint()) {
        // Shift and the keypad are the only modifiers let through: "c" or Shift+C opens the search
        // with that character, while Ctrl+C, or a key whose text isn't printable such as
        // Backspace, goes to the base class.
        abrirBusca(event->text());
        return;
      }
      QWidget::keyPressEvent(event);
  }
}

void CidadeSelectField::focusInEvent(QFocusEvent* event) {
  pintarCaixa(true);
  QWidget::focusInEvent(event);
}

void CidadeSelectField::focusOutEvent(QFocusEvent* event) {
  pintarCaixa(false);
  QWidget::focusOutEvent(event);
}

void CidadeSelectField::pintarCaixa(bool focada) {
  // the box shows the focus as the kit's fields do: the focus follower draws no ring of its own
  setProperty("focused", focada);
  // The thicker border doesn't move the fields around it, since the box has a fixed height of 48.
  caixa_->setStyleSheet(QStringLiteral("#caixaCidade{background:white; border:%1 solid %2; border-radius:8px;}")
                            .arg(focada ? QStringLiteral("2px") : QStringLiteral("1px"),
                                 focada ? AppColors::primary().name() : QStringLiteral("#CBD5E1")));
}

// ---- CidadeEstadoRow ---------------------------------------------------------------

CidadeEstadoRow::CidadeEstadoRow(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  // The default must be in place before the city field is built below, because the field receives
  // the search function in its constructor.
  if (!options_.busca) options_.busca = buscaCidadesPadrao();
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  estado_ = new EstadoSelectDropdown(options_.uf, [this](const QString& s) { escolherEstado(s); });
  cidade_ = new CidadeSelectField(options_.cidade, options_.uf, options_.busca,
                                  [this](const CidadeModel& c) { escolherCidade(c); });
  h->addWidget(estado_, 2, Qt::AlignTop);
  h->addWidget(cidade_, 3, Qt::AlignTop);
}

// `options_` is the pair that `escolherEstado` compares against, so it is updated together with
// both children; changing only one of them would let the row show a state and a city that don't
// belong together.
void CidadeEstadoRow::setValores(const QString& uf, const QString& cidade) {
  options_.uf = uf;
  options_.cidade = cidade;
  estado_->setSigla(uf);
  cidade_->setValores(cidade, uf);
}

void CidadeEstadoRow::escolherEstado(const QString& sigla) {
  // A city is dropped only when one state replaces another. From "SP" with "Campinas", choosing
  // "RJ" reports "RJ" and nullopt. Choosing "SP" again, or choosing a first state while the old
  // one was empty, keeps the city.
  const bool trocou = !options_.uf.isEmpty() && sigla != options_.uf;
  const std::optional<QString> cidade =
      trocou ? std::nullopt : (options_.cidade.isEmpty() ? std::nullopt : std::optional<QString>(options_.cidade));
  // The row is already up to date when the owner is told, so values the owner sets from inside
  // `onChanged` are not overwritten afterwards.
  setValores(sigla, cidade.value_or(QString()));
  if (options_.onChanged) options_.onChanged(sigla, cidade);
}

void CidadeEstadoRow::escolherCidade(const CidadeModel& c) {
  // The city brings its own state: one found while searching all states also moves the state
  // drop-down.
  setValores(c.estadoSigla, c.nome);
  if (options_.onChanged) options_.onChanged(c.estadoSigla, c.nome);
  // Comes after the general notice and hands over the whole model, for owners that need more than
  // the name and state code.
  if (options_.onCidadeEscolhida) options_.onCidadeEscolhida(c);
}
