/*
 * Shows the scale catalogue in three tabs, for manufacturers, models and profiles, and starts the
 * dialogs that add, edit or delete rows. `carregarDados` reads the repository into three lists,
 * and `construir` throws the page away and builds it again from those lists, the current tab and
 * the filters. Saving or deleting ends in a new load, so the cards are not patched in place.
 * Because a rebuild removes the very control that was used, handlers of tabs and filters postpone
 * it to the event loop. The model search refills just its list, which keeps the box focused.
 */
#include "screens/configuracoes/balancas/catalogo_balancas_screen.h"

#include "core/constants/app_colors.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/log.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"
#include "repositories/balanca_catalogo_repository.h"
#include "screens/configuracoes/balancas/catalogo_balancas_forms.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives the "#rrggbb" form that style sheets take: 0x475569 becomes "#475569". Any alpha in the
// value is dropped.
QString cor(QRgb c) { return QColor(c).name(); }

// Wrapping is off unless asked for. Callers turn it on for free text such as descriptions and
// notes, which could otherwise force the card wider than the page.
QLabel* rotulo(const QString& texto, const QString& estilo, bool quebra = false) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(estilo);
  l->setWordWrap(quebra);
  return l;
}

// A small tag with rounded corners. Without a border colour the border takes the background's, so
// plain and outlined tags keep the same size in a row.
QLabel* etiqueta(const QString& texto, const QColor& frente, const QColor& fundo, const QColor& borda = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %3;border-radius:6px;padding:2px 8px;"
                                  "font-size:11px;font-weight:600;")
                       .arg(frente.name(), fundo.name(), (borda.isValid() ? borda : fundo).name()));
  return l;
}

// The kit's card around a body of its own; the callers lay the body out.
struct Cartao {
  // The member order matters: callers unpack this with `auto [card, c]`, put their layout on the
  // second and return the first.
  AppCard* card;
  QWidget* corpo;
};
// `borda` is a colour name such as "#16A34A", parsed by QColor. The body starts without a layout,
// so a caller must give it exactly one.
Cartao cartao(const QString& borda) {
  auto* corpo = new QWidget;
  return {new AppCard(corpo, {}, QMargins(16, 12, 12, 12), QColor(borda)), corpo};
}

// Empties a layout for refilling. `takeAt(0)` hands over the first item until none is left, and
// the caller owns it from then on.
void limpar(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so the widget is hidden at once; otherwise the old page
      // would stay visible beneath the new one until then. Waiting also matters because the widget
      // may be further up the call stack.
      w->hide();
      w->deleteLater();
    } else if (QLayout* l = item->layout()) {
      limpar(l);
      delete l;
    }
    delete item;
  }
}

}  // namespace

// Without a repository the screen makes its own. `repo_` is a shared pointer because the dialogs
// and the delete actions keep copies of it.
CatalogoBalancasScreen::CatalogoBalancasScreen(std::function<void()> aoFechar,
                                               std::shared_ptr<BalancaCatalogoRepository> repo, QWidget* parent)
    : QWidget(parent),
      aoFechar_(std::move(aoFechar)),
      repo_(repo ? std::move(repo) : std::make_shared<BalancaCatalogoRepository>()) {
  setObjectName(QStringLiteral("CatalogoBalancasScreen"));
  // The class selector keeps the background from spreading to child widgets. A plain QWidget
  // subclass paints a style sheet background only with WA_StyledBackground, set on the next line.
  setStyleSheet(QStringLiteral("CatalogoBalancasScreen{background:%1;}").arg(cor(AppColors::kSurfaceLight)));
  setAttribute(Qt::WA_StyledBackground);
  // This layout stays for the screen's whole life; `construir` replaces what is in it.
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  construir();
  QPointer<CatalogoBalancasScreen> self(this);
  // The first load waits for the event loop, so the constructor returns before the repository is
  // read and `abrir` can place the screen first. An error toast then has a screen to appear on.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarDados();
  });
}

CatalogoBalancasScreen::~CatalogoBalancasScreen() = default;

// Opens the screen either as a page of the main navigator or as a window of its own. It is the
// window when there is no navigator or when `context` sits in a QDialog.
CatalogoBalancasScreen* CatalogoBalancasScreen::abrir(QWidget* context, std::function<void()> aoFechar) {
  auto* tela = new CatalogoBalancasScreen(std::move(aoFechar));
  // over a modal dialog (the counter's weighing) a page beneath it could not be reached
  auto* nav = AppNavigator::currentState();
  const bool sobreDialogo = context && qobject_cast<QDialog*>(context->window());
  if (nav && !sobreDialogo) {
    nav->push(tela, QStringLiteral("CatalogoBalancasScreen"));
  } else {
    tela->setAttribute(Qt::WA_DeleteOnClose);
    // Application modality lets the window take input while the dialog that opened it is modal
    // too. A non-modal window would be blocked by that dialog.
    tela->setWindowModality(Qt::ApplicationModal);
    tela->setWindowTitle(QStringLiteral("Catálogo Técnico de Balanças"));
    // Takes the larger of both sizes per dimension: from a caller window of 800 x 900 the result
    // is 1100 x 900.
    if (context && context->window()) tela->resize(context->window()->size().expandedTo(QSize(1100, 760)));
    tela->show();
  }
  return tela;
}

void CatalogoBalancasScreen::fechar() {
  // Leaving happens once. A second press of the back button, before the deferred deletion, must
  // not remove the route or run the callback again.
  if (fechado_) return;
  fechado_ = true;
  // The callback is copied to the stack because removing the route may end this object's life, and
  // `aoFechar_` with it. No member may be touched after that point.
  auto aoFechar = aoFechar_;
  // A screen opened as a window is not in the navigator's list even if a navigator exists, so the
  // index decides how to leave.
  if (auto* nav = AppNavigator::currentState(); nav && nav->indexOf(this) >= 0) {
    nav->removeRoute(this);
  } else {
    close();
    deleteLater();
  }
  // Called last, when the screen has already left, so the caller can refresh or navigate freely.
  if (aoFechar) aoFechar();
}

// 0 is manufacturers, 1 models and any other value profiles, the same reading as in
// `rotuloBotaoNovo`, `construir` and `abrirModalNovo`. Search text and filters are members and
// survive the change of tab.
void CatalogoBalancasScreen::selecionarAba(int aba) {
  aba_ = aba;
  construir();
}

QString CatalogoBalancasScreen::rotuloBotaoNovo() const {
  if (aba_ == 0) return QStringLiteral("Novo Fabricante");
  if (aba_ == 1) return QStringLiteral("Novo Modelo");
  return QStringLiteral("Novo Perfil");
}

// Both conditions must hold: the manufacturer, if one is chosen, and the search text, found in the
// model's name or its variant. Case is ignored, so "PRIX" finds "Prix 3". An empty search lets
// everything through, and the order of `modelos_` is kept.
QList<BalancaModeloModel> CatalogoBalancasScreen::modelosFiltrados() const {
  QList<BalancaModeloModel> out;
  const QString busca = busca_.toLower();
  for (const auto& m : modelos_) {
    if (filtroFabricante_ && m.fabricanteId != *filtroFabricante_) continue;
    if (!busca.isEmpty() && !m.nomeModelo.toLower().contains(busca) &&
        !m.variante.value_or(QString()).toLower().contains(busca))
      continue;
    out.append(m);
  }
  return out;
}

// No chosen model means the whole list. The result keeps the loading order, which groups profiles
// by model.
QList<BalancaPerfilModel> CatalogoBalancasScreen::perfisFiltrados() const {
  QList<BalancaPerfilModel> out;
  for (const auto& p : perfis_)
    if (!filtroModelo_ || p.modeloId == *filtroModelo_) out.append(p);
  return out;
}

void CatalogoBalancasScreen::definirBusca(const QString& texto) {
  busca_ = texto;
  // While the models tab is up, refilling the list is enough and leaves the search box alone. In
  // any other state there is no list to refill: `areaModelos_` is null outside that tab and while
  // loading.
  if (aba_ == 1 && !carregando_ && areaModelos_) {
    preencherModelos();
  } else {
    construir();
  }
}
// Rebuilds the page, including the drop-down that reported the choice, so a control's handler must
// not call this directly.
void CatalogoBalancasScreen::definirFiltroFabricante(const std::optional<QString>& id) {
  filtroFabricante_ = id;
  construir();
}
void CatalogoBalancasScreen::definirFiltroModelo(const std::optional<QString>& id) {
  filtroModelo_ = id;
  construir();
}

// Reads the whole catalogue again. It serves the first load, the refresh button and the end of a
// save or deletion, and does nothing once the screen is closing.
void CatalogoBalancasScreen::carregarDados() {
  if (fechado_) return;
  carregando_ = true;
  construir();
  try {
    auto fabs = repo_->obterFabricantes(false);
    auto mods = repo_->obterModelos(false);
    QList<BalancaPerfilModel> perfs;
    // Profiles are fetched model by model, so the list follows the order of the models and holds
    // profiles of loaded models alone.
    for (const auto& m : mods) perfs += repo_->obterPerfisPorModelo(m.id, false);
    // The members are replaced after the last read has succeeded. If one of the reads throws, the
    // three earlier lists stay together and are shown again, instead of new models next to old
    // profiles.
    fabricantes_ = fabs;
    modelos_ = mods;
    perfis_ = perfs;
    carregando_ = false;
    construir();
  } catch (const std::exception& e) {
    // The flag is cleared and the page rebuilt first, since the spinner would otherwise stay; the
    // toast then appears over the earlier content.
    carregando_ = false;
    construir();
    AppToast::error(this, QStringLiteral("Erro ao carregar catálogo: ") + QString::fromUtf8(e.what()));
  }
}

void CatalogoBalancasScreen::construir() {
  // Must be reset before the page is cleared: the widget is about to be deleted, and
  // `definirBusca` uses this pointer to tell whether a list exists. `abaModelos` sets it again.
  areaModelos_ = nullptr;
  limpar(raiz_);
  raiz_->addWidget(barraTitulo());
  raiz_->addWidget(barraAbas());
  // The title and tab bars stay in place while loading, so the user can still go back. The stretch
  // factor gives the spinner's area the rest of the height.
  if (carregando_) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    v->addWidget(new AppSpinner(32), 0, Qt::AlignCenter);
    v->addStretch();
    raiz_->addWidget(w, 1);
    return;
  }
  QWidget* corpo = aba_ == 0 ? abaFabricantes() : aba_ == 1 ? abaModelos() : abaPerfis();
  raiz_->addWidget(corpo, 1);
}

// Built anew with each page, which is how the button for a new row gets the label of the current
// tab.
QWidget* CatalogoBalancasScreen::barraTitulo() {
  QPointer<CatalogoBalancasScreen> self(this);
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("barraTitulo"));
  // The object name in the selector limits the white background and the line to the bar; without
  // it the buttons and labels inside would take them too.
  w->setStyleSheet(
      QStringLiteral("QWidget#barraTitulo{background:white;border-bottom:1px solid %1;}").arg(cor(AppColors::kBorder)));
  w->setAttribute(Qt::WA_StyledBackground);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(20, 14, 20, 14);
  h->addWidget(new AppIconButton(QStringLiteral("arrow_back"), QStringLiteral("Voltar"), [self] {
    if (self) self->fechar();
  }));
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  textos->addWidget(rotulo(QStringLiteral("Catálogo Técnico de Balanças"),
                           QStringLiteral("font-size:20px;font-weight:700;color:%1;").arg(cor(AppColors::kText))));
  textos->addWidget(
      rotulo(QStringLiteral("Gerenciamento oficial de fabricantes, modelos e perfis de comunicação serial"),
             QStringLiteral("font-size:13px;color:%1;").arg(cor(AppColors::kTextSecondary))));
  h->addLayout(textos, 1);
  auto* atualizar = new AppIconButton(QStringLiteral("refresh"), QStringLiteral("Atualizar Catálogo"), [self] {
    if (self) self->carregarDados();
  });
  atualizar->setObjectName(QStringLiteral("atualizarCatalogo"));
  h->addWidget(atualizar);
  auto* novo = AppButton::primary(rotuloBotaoNovo(), [self] {
    if (self) self->abrirModalNovo();
  });
  novo->setObjectName(QStringLiteral("botaoNovo"));
  h->addWidget(novo);
  return w;
}

// The counts are those of the loaded lists, not of what a filter or search leaves visible.
QWidget* CatalogoBalancasScreen::barraAbas() {
  QPointer<CatalogoBalancasScreen> self(this);
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(20, 10, 20, 0);
  h->setSpacing(6);
  const QStringList nomes{QStringLiteral("Fabricantes (%1)").arg(fabricantes_.size()),
                          QStringLiteral("Modelos (%1)").arg(modelos_.size()),
                          QStringLiteral("Perfis de Comunicação (%1)").arg(perfis_.size())};
  for (int i = 0; i < nomes.size(); ++i) {
    auto* b = new QPushButton(nomes[i]);
    b->setObjectName(QStringLiteral("aba%1").arg(i));
    b->setCursor(Qt::PointingHandCursor);
    const bool atual = i == aba_;
    // The inactive tabs have a 3 px border as well, in transparent, so the texts do not jump when
    // the selection moves.
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;border-bottom:3px solid %1;padding:8px 14px;"
                                    "font-size:14px;font-weight:%2;color:%3;background:transparent;}")
                         .arg(atual ? AppColors::primary().name() : QStringLiteral("transparent"),
                              atual ? QStringLiteral("700") : QStringLiteral("500"),
                              atual ? AppColors::primary().name() : cor(AppColors::kTextSecondary)));
    // Changing the tab deletes this button, so the change waits until its click has been dealt
    // with. The bar `w` is the connection's context, which ends the connection with the bar;
    // `self` is tested again because the screen may go in between.
    QObject::connect(b, &QPushButton::clicked, w, [self, i] {
      if (self)
        QTimer::singleShot(0, self, [self, i] {
          if (self) self->selecionarAba(i);
        });
    });
    h->addWidget(b);
  }
  h->addStretch();
  return w;
}

QWidget* CatalogoBalancasScreen::vazio(const QString& icone, const QString& titulo, const QString& texto,
                                       const QString& botao, std::function<void()> acao) {
  Q_UNUSED(icone)
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  // This stretch and the one after the button share the free height, which keeps the block
  // vertically centred.
  v->addStretch();
  v->addWidget(rotulo(QStringLiteral("⚖"), QStringLiteral("font-size:40px;color:%1;").arg(cor(AppColors::kTextFaint))),
               0, Qt::AlignCenter);
  v->addWidget(rotulo(titulo, QStringLiteral("font-size:17px;font-weight:700;color:%1;").arg(cor(AppColors::kText))), 0,
               Qt::AlignCenter);
  v->addWidget(rotulo(texto, QStringLiteral("font-size:13px;color:%1;").arg(cor(AppColors::kTextSecondary))), 0,
               Qt::AlignCenter);
  v->addWidget(AppButton::primary(botao, std::move(acao)), 0, Qt::AlignCenter);
  v->addStretch();
  return w;
}

namespace {
// Makes the content follow the width of the viewport, so that wrapped labels reflow and scrolling
// is mainly vertical. The scroll area becomes the owner of the content.
QWidget* rolagem(QWidget* conteudo) {
  auto* s = new QScrollArea;
  s->setWidgetResizable(true);
  s->setFrameShape(QFrame::NoFrame);
  s->setWidget(conteudo);
  // no style sheet here: one on an ancestor would restyle the cards' icon buttons
  s->viewport()->setAutoFillBackground(false);
  // Has to come after `setWidget`, which turns this property on; in the other order the content
  // would paint over the page's background.
  conteudo->setAutoFillBackground(false);
  return s;
}
// Gives the content the common margins and gap of a card list. Callers finish with a stretch, so
// that a few cards stay at the top instead of spreading over the height.
QVBoxLayout* lista(QWidget* w) {
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 14, 20, 20);
  v->setSpacing(10);
  return v;
}
}  // namespace

QWidget* CatalogoBalancasScreen::abaFabricantes() {
  QPointer<CatalogoBalancasScreen> self(this);
  // With nothing to list, the tab offers the first registration. The default-made row has no id,
  // which `editarFabricante` takes as a request for a new one.
  if (fabricantes_.isEmpty()) {
    return vazio(QStringLiteral("factory"), QStringLiteral("Nenhum fabricante cadastrado"),
                 QStringLiteral("Cadastre o primeiro fabricante oficial para começar a organizar o catálogo técnico."),
                 QStringLiteral("Cadastrar Fabricante"), [self] {
                   if (self) self->editarFabricante(BalancaFabricanteModel{});
                 });
  }
  auto* w = new QWidget;
  auto* v = lista(w);
  for (const auto& f : fabricantes_) v->addWidget(cartaoFabricante(f));
  v->addStretch();
  return rolagem(w);
}

QWidget* CatalogoBalancasScreen::cartaoFabricante(const BalancaFabricanteModel& f) {
  QPointer<CatalogoBalancasScreen> self(this);
  auto [card, c] = cartao(cor(AppColors::kBorder));
  auto* h = new QHBoxLayout(c);
  h->setContentsMargins(0, 0, 0, 0);
  auto* v = new QVBoxLayout;
  v->setSpacing(4);
  auto* titulo = new QHBoxLayout;
  // An inactive manufacturer stays in the list, told apart by a faint name and the tag added
  // below.
  titulo->addWidget(rotulo(f.nome, QStringLiteral("font-size:15px;font-weight:700;color:%1;")
                                       .arg(cor(f.ativo ? AppColors::kText : AppColors::kTextFaint))));
  if (!f.ativo) titulo->addWidget(etiqueta(QStringLiteral("Inativo"), QColor(AppColors::kDanger), QColor(0xFEE2E2)));
  titulo->addStretch();
  v->addLayout(titulo);
  if (f.descricao && !f.descricao->isEmpty())
    v->addWidget(
        rotulo(*f.descricao, QStringLiteral("font-size:13px;color:%1;").arg(cor(AppColors::kTextSecondary)), true));
  int n = 0;
  // Counts over the loaded models, untouched by the search or filter of the models tab.
  for (const auto& m : modelos_) n += m.fabricanteId == f.id ? 1 : 0;
  QString linha = QStringLiteral("⚖ %1 modelo(s) cadastrado(s)").arg(n);
  auto* info = new QHBoxLayout;
  info->addWidget(rotulo(linha, QStringLiteral("font-size:12px;color:%1;").arg(cor(AppColors::kTextSecondary))));
  if (f.siteSuporte && !f.siteSuporte->isEmpty())
    info->addWidget(rotulo(QStringLiteral("Site: ") + *f.siteSuporte, QStringLiteral("font-size:12px;color:#2563EB;")));
  info->addStretch();
  v->addLayout(info);
  h->addLayout(v, 1);
  // The row is captured by value: `f` refers to an element of `fabricantes_`, and a reload
  // replaces that list while a handler may still exist.
  h->addWidget(new AppIconButton(QStringLiteral("edit"), QStringLiteral("Editar Fabricante"), [self, f] {
    if (self) self->editarFabricante(f);
  }));
  h->addWidget(new AppIconButton(
      QStringLiteral("delete"), QStringLiteral("Excluir Fabricante"),
      [self, f] {
        if (self) self->confirmarExclusaoFabricante(f);
      },
      AppButtonSize::small, AppButtonEmphasis::danger));
  return card;
}

// Puts the filters above a separate area for the list. Choosing a manufacturer rebuilds the page,
// while typing refills the area through `definirBusca`.
QWidget* CatalogoBalancasScreen::abaModelos() {
  QPointer<CatalogoBalancasScreen> self(this);
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  auto* filtros = new QHBoxLayout;
  filtros->setContentsMargins(20, 14, 20, 0);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar por modelo ou variante...");
  so.f1Prefix = false;
  so.debounceMs = 0;
  // the kept text put back below is no edit; a typed one filters after this keystroke
  so.onChanged = [self](const QString& t) {
    if (!self || self->busca_ == t) return;
    QTimer::singleShot(0, self, [self, t] {
      if (self) self->definirBusca(t);
    });
  };
  auto* busca = new AppSearchField(so);
  busca->setObjectName(QStringLiteral("buscaModelos"));
  busca->setText(busca_);  // the kept search text, shown again after a rebuild
  filtros->addWidget(busca, 2);
  AppDropdown::Options fo;
  fo.label = QStringLiteral("Fabricante");
  // The drop-down needs a value for "no filter", and an invalid variant is ignored by the handler.
  // "__todos" stands for it and cannot clash with an id from `novoId`, which starts with a prefix
  // and a hyphen.
  fo.items << AppDropdownItem{QStringLiteral("__todos"), QStringLiteral("Todos os fabricantes"), {}};
  for (const auto& f : fabricantes_) fo.items << AppDropdownItem{f.id, f.nome, {}};
  fo.value = filtroFabricante_ ? QVariant(*filtroFabricante_) : QVariant(QStringLiteral("__todos"));
  fo.onChanged = [self](const QVariant& val) {
    if (!self || !val.isValid()) return;
    const QString id = val.toString();
    // The rebuild deletes this drop-down, so it is put off until the handler has returned. The id
    // is captured as a copy, and "__todos" turns back into no filter here.
    QTimer::singleShot(0, self, [self, id] {
      if (self) self->definirFiltroFabricante(id == QLatin1String("__todos") ? std::nullopt : std::optional(id));
    });
  };
  filtros->addWidget(new AppDropdown(fo), 1);
  v->addLayout(filtros);
  // the list alone follows the search, so that the box keeps its focus while typing
  areaModelos_ = new QWidget;
  auto* area = new QVBoxLayout(areaModelos_);
  area->setContentsMargins(0, 0, 0, 0);
  v->addWidget(areaModelos_, 1);
  // Needs `areaModelos_` and its layout, both set just above.
  preencherModelos();
  return w;
}

// Expects `areaModelos_` to exist and to have a layout. `abaModelos` has just made both, and
// `definirBusca` tests the pointer first.
void CatalogoBalancasScreen::preencherModelos() {
  QPointer<CatalogoBalancasScreen> self(this);
  QLayout* area = areaModelos_->layout();
  limpar(area);
  const auto visiveis = modelosFiltrados();
  // Reached with an empty catalogue and with filters that match nothing alike. The button opens
  // the form for a new model in either case.
  if (visiveis.isEmpty()) {
    area->addWidget(vazio(QStringLiteral("scale"), QStringLiteral("Nenhum modelo encontrado"),
                          QStringLiteral("Nenhum modelo corresponde aos filtros aplicados."),
                          QStringLiteral("Cadastrar Modelo"), [self] {
                            if (self) self->editarModelo(BalancaModeloModel{});
                          }));
    return;
  }
  auto* conteudo = new QWidget;
  auto* l = lista(conteudo);
  for (const auto& m : visiveis) l->addWidget(cartaoModelo(m));
  l->addStretch();
  area->addWidget(rolagem(conteudo));
}

QWidget* CatalogoBalancasScreen::cartaoModelo(const BalancaModeloModel& m) {
  QPointer<CatalogoBalancasScreen> self(this);
  // Inactive models get a paler border; their text colours do not change.
  auto [card, c] = cartao(m.ativo ? QStringLiteral("#CBD5E1") : QStringLiteral("#EEF2F6"));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  auto* topo = new QHBoxLayout;
  // Stands when the model's manufacturer is not among the loaded ones, so the card never starts
  // with an empty label.
  QString fab = QStringLiteral("Desconhecido");
  for (const auto& f : fabricantes_)
    if (f.id == m.fabricanteId) fab = f.nome;
  topo->addWidget(rotulo(fab, QStringLiteral("font-size:12px;color:%1;").arg(cor(AppColors::kTextSecondary))));
  topo->addWidget(rotulo(QStringLiteral("•"), QStringLiteral("color:%1;").arg(cor(AppColors::kTextFaint))));
  QString nome = m.nomeModelo;
  // The variant goes in parentheses after the name: "Prix 3" with variant "Fit" reads "Prix 3
  // (Fit)".
  if (m.variante && !m.variante->isEmpty()) nome += QStringLiteral(" (") + *m.variante + QLatin1Char(')');
  topo->addWidget(rotulo(nome, QStringLiteral("font-size:15px;font-weight:700;color:%1;").arg(cor(AppColors::kText))),
                  1);
  // Opens the profile form with this model already chosen. The id is taken from the captured copy
  // of the row, not from the list.
  topo->addWidget(new AppIconButton(QStringLiteral("add"), QStringLiteral("Adicionar Perfil a este Modelo"), [self, m] {
    if (self) self->novoPerfilDoModelo(m.id);
  }));
  topo->addWidget(new AppIconButton(QStringLiteral("edit"), QStringLiteral("Editar Modelo"), [self, m] {
    if (self) self->editarModelo(m);
  }));
  topo->addWidget(new AppIconButton(
      QStringLiteral("delete"), QStringLiteral("Excluir Modelo"),
      [self, m] {
        if (self) self->confirmarExclusaoModelo(m);
      },
      AppButtonSize::small, AppButtonEmphasis::danger));
  v->addLayout(topo);
  auto* selos = new QHBoxLayout;
  // There is no default branch, so a status added to the enum needs a case here; without one its
  // card would simply lack the status tag.
  switch (m.statusCompatibilidade) {
    case StatusCompatibilidadeBalanca::cadastrado:
      selos->addWidget(etiqueta(QStringLiteral("Cadastrado"), QColor(0x475569), QColor(0xF1F5F9)));
      break;
    case StatusCompatibilidadeBalanca::protocoloImplementado:
      selos->addWidget(etiqueta(QStringLiteral("Protocolo Implementado"), AppColors::primaryDark(),
                                AppColors::primaryLight(), AppColors::primaryBorder()));
      break;
    case StatusCompatibilidadeBalanca::aguardandoTeste:
      selos->addWidget(etiqueta(QStringLiteral("Aguardando Teste"), QColor(0xB45309), QColor(0xFEF3C7)));
      break;
    case StatusCompatibilidadeBalanca::testadoFisicamente:
      selos->addWidget(etiqueta(QStringLiteral("Testado Fisicamente"), QColor(0x15803D), QColor(0xDCFCE7)));
      break;
    case StatusCompatibilidadeBalanca::inativo:
      selos->addWidget(etiqueta(QStringLiteral("Inativo"), QColor(0xB91C1C), QColor(0xFEE2E2)));
      break;
  }
  if (m.possuiCapturaDireta) {
    selos->addWidget(etiqueta(QStringLiteral("Captura Direta no PDV"), AppColors::primaryDark(),
                              AppColors::primaryLight(), AppColors::primaryBorder()));
  } else {
    selos->addWidget(etiqueta(QStringLiteral("Sem Captura Direta"), QColor(0x64748B), QColor(0xF1F5F9)));
  }
  int n = 0;
  // Taken from the loaded profiles, so a filter set in the profiles tab does not change the
  // number.
  for (const auto& p : perfis_) n += p.modeloId == m.id ? 1 : 0;
  selos->addWidget(
      rotulo(QStringLiteral("%1 perfil(is) de comunicação").arg(n),
             QStringLiteral("font-size:12px;font-style:italic;color:%1;").arg(cor(AppColors::kTextSecondary))));
  selos->addStretch();
  v->addLayout(selos);
  if (m.instrucoesConfiguracao && !m.instrucoesConfiguracao->isEmpty()) {
    auto* caixa = rotulo(QStringLiteral("ⓘ ") + *m.instrucoesConfiguracao,
                         QStringLiteral("font-size:12px;color:#334155;background:%1;border:1px solid %2;"
                                        "border-radius:8px;padding:8px;")
                             .arg(cor(AppColors::kSurfaceLight), cor(AppColors::kBorder)),
                         true);
    v->addWidget(caixa);
  }
  return card;
}

// Unlike in the models tab, a filter change rebuilds the whole page: there is no text box here
// whose focus would be lost.
QWidget* CatalogoBalancasScreen::abaPerfis() {
  QPointer<CatalogoBalancasScreen> self(this);
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  auto* filtros = new QHBoxLayout;
  filtros->setContentsMargins(20, 14, 20, 0);
  AppDropdown::Options mo;
  mo.label = QStringLiteral("Filtrar por Modelo");
  mo.items << AppDropdownItem{QStringLiteral("__todos"), QStringLiteral("Todos os modelos"), {}};
  for (const auto& m : modelos_)
    mo.items << AppDropdownItem{m.id, CatalogoBalancasForms::rotuloModelo(m, fabricantes_), {}};
  mo.value = filtroModelo_ ? QVariant(*filtroModelo_) : QVariant(QStringLiteral("__todos"));
  mo.onChanged = [self](const QVariant& val) {
    if (!self || !val.isValid()) return;
    const QString id = val.toString();
    QTimer::singleShot(0, self, [self, id] {
      if (self) self->definirFiltroModelo(id == QLatin1String("__todos") ? std::nullopt : std::optional(id));
    });
  };
  filtros->addWidget(new AppDropdown(mo), 1);
  filtros->addStretch(1);
  v->addLayout(filtros);
  const auto visiveis = perfisFiltrados();
  if (visiveis.isEmpty()) {
    v->addWidget(
        vazio(QStringLiteral("settings_input_component"), QStringLiteral("Nenhum perfil de comunicação encontrado"),
              QStringLiteral("Cadastre os parâmetros técnicos recomendados para cada modelo."),
              QStringLiteral("Cadastrar Perfil"),
              [self] {
                // This tab is the current one, so the shared action for a new row opens the
                // profile form.
                if (self) self->abrirModalNovo();
              }),
        1);
    return w;
  }
  auto* conteudo = new QWidget;
  auto* l = lista(conteudo);
  for (const auto& p : visiveis) l->addWidget(cartaoPerfil(p));
  l->addStretch();
  v->addWidget(rolagem(conteudo), 1);
  return w;
}

QWidget* CatalogoBalancasScreen::cartaoPerfil(const BalancaPerfilModel& p) {
  QPointer<CatalogoBalancasScreen> self(this);
  // The recommended profile stands out twice, by the green border and by the tag beside its name.
  auto [card, c] = cartao(p.perfilPadrao ? QStringLiteral("#16A34A") : cor(AppColors::kBorder));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  auto* topo = new QHBoxLayout;
  auto* textos = new QVBoxLayout;
  auto* titulo = new QHBoxLayout;
  titulo->addWidget(
      rotulo(p.nomePerfil, QStringLiteral("font-size:15px;font-weight:700;color:%1;").arg(cor(AppColors::kText))));
  if (p.perfilPadrao)
    titulo->addWidget(etiqueta(QStringLiteral("Padrão Recomendado"), QColor(0x15803D), QColor(0xDCFCE7)));
  titulo->addStretch();
  textos->addLayout(titulo);
  QString modelo;
  bool achou = false;
  for (const auto& m : modelos_) {
    if (m.id == p.modeloId) {
      modelo = CatalogoBalancasForms::rotuloModelo(m, fabricantes_);
      achou = true;
    }
  }
  // `achou` is kept apart from the text, since a model that was found has a label even if its
  // manufacturer is unknown.
  if (!achou) modelo = QStringLiteral(" Modelo não encontrado");
  textos->addWidget(rotulo(QStringLiteral("Modelo: ") + modelo,
                           QStringLiteral("font-size:12px;color:%1;").arg(cor(AppColors::kTextSecondary))));
  topo->addLayout(textos, 1);
  topo->addWidget(new AppIconButton(QStringLiteral("edit"), QStringLiteral("Editar Perfil"), [self, p] {
    if (self) self->editarPerfil(p);
  }));
  topo->addWidget(new AppIconButton(
      QStringLiteral("delete"), QStringLiteral("Excluir Perfil"),
      [self, p] {
        if (self) self->confirmarExclusaoPerfil(p);
      },
      AppButtonSize::small, AppButtonEmphasis::danger));
  v->addLayout(topo);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  // The protocol, connection and transmission mode appear as their stored codes, for example
  // "Transmissão: CONTINUA", not as the labels of the form. Numbers get their unit: 9600 reads
  // "Baud Rate: 9600 bps".
  const QList<QPair<QString, QString>> valores{{QStringLiteral("Protocolo"), p.protocoloId},
                                               {QStringLiteral("Baud Rate"), QStringLiteral("%1 bps").arg(p.baudRate)},
                                               {QStringLiteral("Formato"), p.formato()},
                                               {QStringLiteral("Conexão"), p.tipoConexao},
                                               {QStringLiteral("Transmissão"), p.modoTransmissao},
                                               {QStringLiteral("Timeout"), QStringLiteral("%1 ms").arg(p.timeoutMs)}};
  for (const auto& [k, val] : valores)
    chips->addWidget(etiqueta(k + QStringLiteral(": ") + val, QColor(0x334155), QColor(0xF1F5F9), QColor(0xE2E8F0)));
  chips->addStretch();
  v->addLayout(chips);
  if (p.observacoesTecnicas && !p.observacoesTecnicas->isEmpty())
    v->addWidget(
        rotulo(QStringLiteral("Nota Técnica: ") + *p.observacoesTecnicas,
               QStringLiteral("font-size:12px;font-style:italic;color:%1;").arg(cor(AppColors::kTextSecondary)), true));
  return card;
}

// Behind the title bar's button, whose label follows the same tab numbers. Profiles have a direct
// call here because `editarPerfil` passes its row on as an existing one.
void CatalogoBalancasScreen::abrirModalNovo() {
  if (aba_ == 0) {
    editarFabricante(BalancaFabricanteModel{});
  } else if (aba_ == 1) {
    editarModelo(BalancaModeloModel{});
  } else {
    QPointer<CatalogoBalancasScreen> self(this);
    // No existing row and no preset model: the form starts with its default values and the first
    // model. Without any model it shows a toast and opens nothing.
    CatalogoBalancasForms::perfil(this, repo_, modelos_, fabricantes_, std::nullopt, std::nullopt, [self] {
      if (self) self->carregarDados();
    });
  }
}

// An empty id stands for a new row.
void CatalogoBalancasScreen::editarFabricante(const BalancaFabricanteModel& f) {
  QPointer<CatalogoBalancasScreen> self(this);
  // The form tells new from existing by the optional, so the empty id is translated here. A
  // default-made row passed on as existing would be saved without an id.
  const bool novo = f.id.isEmpty();
  CatalogoBalancasForms::fabricante(this, repo_, novo ? std::nullopt : std::optional(f), [self] {
    if (self) self->carregarDados();
  });
}

// Needs the loaded manufacturers for the form's drop-down. With none loaded the form answers with
// an error toast and there is nothing to save.
void CatalogoBalancasScreen::editarModelo(const BalancaModeloModel& m) {
  QPointer<CatalogoBalancasScreen> self(this);
  const bool novo = m.id.isEmpty();
  CatalogoBalancasForms::modelo(this, repo_, fabricantes_, novo ? std::nullopt : std::optional(m), [self] {
    if (self) self->carregarDados();
  });
}

void CatalogoBalancasScreen::editarPerfil(const BalancaPerfilModel& p) {
  QPointer<CatalogoBalancasScreen> self(this);
  // The row goes in as existing, so its id and creation time are kept. The reload runs after a
  // successful save; cancelling leaves the page untouched.
  CatalogoBalancasForms::perfil(this, repo_, modelos_, fabricantes_, p, std::nullopt, [self] {
    if (self) self->carregarDados();
  });
}

void CatalogoBalancasScreen::novoPerfilDoModelo(const QString& modeloId) {
  QPointer<CatalogoBalancasScreen> self(this);
  // The model id is a preselection and not a lock: the form's drop-down still allows another
  // model.
  CatalogoBalancasForms::perfil(this, repo_, modelos_, fabricantes_, std::nullopt, modeloId, [self] {
    if (self) self->carregarDados();
  });
}

// Common path of the three deletions: ask, check access, run `acao`, reload, report. `acao`
// performs the deletion and answers whether the row is gone, which decides on the toast.
void CatalogoBalancasScreen::excluir(const QString& titulo, const QString& texto, const QString& toast,
                                     std::function<bool()> acao) {
  QPointer<CatalogoBalancasScreen> self(this);
  ConfirmDeleteDialog::open(
      this, titulo, texto + QStringLiteral("\n\n(Exclusão lógica preservando histórico)"), [self, acao, toast] {
        // The question can stay open for long, so the screen may have been destroyed by the time
        // it is answered; nothing is deleted in that case.
        if (!self) return;
        bool feito = false;
        try {
          // As in the forms, the local is kept alive through the action, and a refusal is reported
          // like a failed deletion.
          const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar o catálogo de balanças"));
          feito = acao();
        } catch (const std::exception& e) {
          AppToast::error(self, QStringLiteral("Erro ao excluir: ") + QString::fromUtf8(e.what()));
          return;
        }
        // The reload does not depend on `feito`: the page then shows what the repository holds,
        // whether or not the row went away.
        self->carregarDados();
        // `self` is tested once more after the reload, and the toast comes last, on the rebuilt
        // page.
        if (self && feito) AppToast::info(self, toast);
      });
}

void CatalogoBalancasScreen::confirmarExclusaoFabricante(const BalancaFabricanteModel& f) {
  // The action runs after this function has returned, so it holds its own reference to the
  // repository and a copy of the id rather than relying on `f` or on the screen.
  auto repo = repo_;
  const QString id = f.id;
  excluir(QStringLiteral("Excluir Fabricante?"),
          QStringLiteral("Deseja desativar e excluir o fabricante \"%1\" do catálogo?").arg(f.nome),
          QStringLiteral("Fabricante desativado/excluído."), [repo, id] {
            repo->excluirFabricante(id);
            // The outcome is read back from the repository: the deletion counts as done when the
            // row is no longer live.
            return !repo->linhaViva(BalancaCatalogoRepository::Tabela::fabricantes, id);
          });
}

// Same steps as for a manufacturer, against the models table. The name is used in the question
// alone; the row is found by its id.
void CatalogoBalancasScreen::confirmarExclusaoModelo(const BalancaModeloModel& m) {
  auto repo = repo_;
  const QString id = m.id;
  excluir(QStringLiteral("Excluir Modelo?"),
          QStringLiteral("Deseja desativar e excluir o modelo \"%1\" do catálogo?").arg(m.nomeModelo),
          QStringLiteral("Modelo desativado/excluído."), [repo, id] {
            repo->excluirModelo(id);
            return !repo->linhaViva(BalancaCatalogoRepository::Tabela::modelos, id);
          });
}

void CatalogoBalancasScreen::confirmarExclusaoPerfil(const BalancaPerfilModel& p) {
  auto repo = repo_;
  const QString id = p.id;
  excluir(QStringLiteral("Excluir Perfil?"),
          QStringLiteral("Deseja desativar e excluir o perfil \"%1\"?").arg(p.nomePerfil),
          QStringLiteral("Perfil de comunicação desativado/excluído."), [repo, id] {
            repo->excluirPerfil(id);
            // False here means the profile is still live after the call, and `excluir` then
            // reloads without showing the success toast.
            return !repo->linhaViva(BalancaCatalogoRepository::Tabela::perfis, id);
          });
}
