/*
 * Runs a modal picker that finds products by a chosen origin and filters, and hands the picked
 * ones with their copy counts to a callback. A filter or origin change updates the members,
 * redraws the filter bar where needed and calls executarBusca, which replaces the results and
 * selects them all. Rows, counts and footer are drawn from resultados_, selecao_ and copias_, so
 * code that changes these must redraw afterwards. The flag entregue_ makes the callback run at
 * most once: with a map on confirmation, with nullopt on any other way of finishing.
 */
#include "screens/etiquetas/dialogs/modal_selecao_produtos_inteligente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_date_range_picker.h"
#include "widgets/detail/app_state_panels.h"
#include "widgets/form/app_search_field.h"

namespace {

// Number of rows built at a time. With 150 results the first draw builds 60 rows, scrolling near
// the end adds 60 more, and the next step adds the last 30.
constexpr int kLoteLinhasSelecao = 60;

// With no parent given, the label is owned by nobody until a layout that belongs to a widget takes
// it in, so a new label has to be added to one.
QLabel* rotuloSelecao(const QString& texto, const QString& estilo, QWidget* parent = nullptr) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(estilo);
  return l;
}

// what() is read as UTF-8, so accented messages reach the log intact.
QString erroSelecao(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A missing value becomes an invalid QVariant rather than an empty string. The map key stays
// present, and combo() can match the invalid value to an entry such as "Todas as Promoções".
QVariant opcional(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant opcional(const std::optional<QDateTime>& v) { return v ? QVariant(*v) : QVariant(); }

// This order is also the row order of the origin drop-down, and rows are turned back into origins
// by position. An origin left out here could not be picked, and indexOf would give -1 for it,
// leaving the drop-down without a current row.
const QList<LabelProductSource>& origensEmOrdem() {
  static const QList<LabelProductSource> o = {
      LabelProductSource::manual,        LabelProductSource::priceChange, LabelProductSource::promotion,
      LabelProductSource::purchaseEntry, LabelProductSource::category,    LabelProductSource::brand,
      LabelProductSource::supplier,      LabelProductSource::stock,       LabelProductSource::lotExpiry,
      LabelProductSource::newProducts,   LabelProductSource::withoutLabel};
  return o;
}

// A row that toggles its selection on a click anywhere.
class LinhaSelecaoFrame : public QFrame {
 public:
  explicit LinhaSelecaoFrame(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The callback redraws the list, which hides this row and schedules its deletion. deleteLater
  // keeps the object alive until control is back in the event loop, but nothing more should be
  // done with the event here, hence the early return.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap_) {
      onTap_();
      return;
    }
    QFrame::mouseReleaseEvent(e);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// Fills in just the functions the caller left empty, so one can be replaced while the others keep
// their defaults. It has to run before any of them is called, because calling an empty
// std::function throws.
void SelecaoEtiquetasDependencias::completar() {
  if (!buscar)
    buscar = [](const QVariantMap& filtros, LabelProductSource origem) {
      // The service is looked up when a search runs, not when the dialog is built.
      return EtiquetaSelecaoProdutoService::instance().buscarProdutos(filtros, origem);
    };
  if (!carregarAuxiliares)
    carregarAuxiliares = [] { return AuxiliaresSelecaoEtiquetas::carregar(*DatabaseHelper::instance().database()); };
  if (!agora) agora = [] { return QDateTime::currentDateTime(); };
}

// The switch has no default branch, so a compiler can warn when a new origin has no label. A value
// outside the listed ones gives an empty text.
QString ModalSelecaoProdutosInteligente::rotuloOrigem(LabelProductSource origem) {
  switch (origem) {
    case LabelProductSource::manual:
      return QStringLiteral("Busca Manual");
    case LabelProductSource::priceChange:
      return QStringLiteral("Preços Alterados");
    case LabelProductSource::promotion:
      return QStringLiteral("Promoções");
    case LabelProductSource::purchaseEntry:
      return QStringLiteral("Entrada de Mercadoria");
    case LabelProductSource::category:
      return QStringLiteral("Por Categoria");
    case LabelProductSource::brand:
      return QStringLiteral("Por Marca");
    case LabelProductSource::supplier:
      return QStringLiteral("Por Fornecedor");
    case LabelProductSource::stock:
      return QStringLiteral("Estoque / Armazém");
    case LabelProductSource::lotExpiry:
      return QStringLiteral("Lote / Validade");
    case LabelProductSource::newProducts:
      return QStringLiteral("Produtos Novos");
    case LabelProductSource::withoutLabel:
      return QStringLiteral("Sem Impressão Registrada");
  }
  return {};
}

// The dialog deletes itself once closed, so the caller must not delete it and should treat the
// returned pointer as valid only while it is open. The outcome comes through onResult, not through
// the return value.
ModalSelecaoProdutosInteligente* ModalSelecaoProdutosInteligente::show(
    QWidget* context, LabelProductSource origem, std::function<void(std::optional<QVariantMap>)> onResult,
    SelecaoEtiquetasDependencias deps) {
  auto* d = new ModalSelecaoProdutosInteligente(context, origem, std::move(onResult), std::move(deps));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalSelecaoProdutosInteligente::ModalSelecaoProdutosInteligente(
    QWidget* context, LabelProductSource origem, std::function<void(std::optional<QVariantMap>)> onResult,
    SelecaoEtiquetasDependencias deps)
    : AppOverlayDialog(context ? context->window() : nullptr, 0.5, false),
      deps_(std::move(deps)),
      onResult_(std::move(onResult)),
      origem_(origem) {
  deps_.completar();
  setObjectName(QStringLiteral("modalSelecaoProdutos"));
  setCardSize({1040, 720});
  // Callbacks hold this guarded pointer, which turns null when the dialog is destroyed, so one
  // that fires late does nothing instead of using freed memory.
  QPointer<ModalSelecaoProdutosInteligente> self(this);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // header
  auto* header = new QWidget;
  auto* hh = new QHBoxLayout(header);
  hh->setContentsMargins(20, 16, 12, 12);
  auto* icone = rotuloSelecao(MaterialIcons::glyph(QStringLiteral("hub")),
                              QStringLiteral("color:#2563EB; background:#DBEAFE; border-radius:8px;"));
  icone->setFont(MaterialIcons::font(22));
  icone->setFixedSize(40, 40);
  icone->setAlignment(Qt::AlignCenter);
  hh->addWidget(icone);
  auto* titulos = new QVBoxLayout;
  titulos->setSpacing(2);
  titulos->addWidget(rotuloSelecao(QStringLiteral("Selecionar produtos para etiquetas"),
                                   QStringLiteral("font-size:17px; font-weight:700; color:#0F172A;")));
  titulos->addWidget(rotuloSelecao(QStringLiteral("Selecione produtos a partir de alterações de preço, promoções, "
                                                  "entradas de mercadoria ou cadastros reais."),
                                   QStringLiteral("font-size:12px; color:#64748B;")));
  hh->addLayout(titulos, 1);
  auto* fecharBt = new AppIconButton(QStringLiteral("close_rounded"), QStringLiteral("Fechar"), [self] {
    if (self) self->fechar();
  });
  fecharBt->setObjectName(QStringLiteral("fecharSelecao"));
  hh->addWidget(fecharBt, 0, Qt::AlignTop);
  col->addWidget(header);

  // toolbar
  auto* barra = new QWidget;
  auto* bh = new QHBoxLayout(barra);
  bh->setContentsMargins(20, 4, 20, 8);
  bh->setSpacing(10);
  auto* origemCol = new QVBoxLayout;
  origemCol->setSpacing(2);
  origemCol->addWidget(rotuloSelecao(QStringLiteral("Origem dos Produtos"),
                                     QStringLiteral("font-size:11px; color:#64748B; font-weight:600;")));
  origemBox_ = new QComboBox;
  origemBox_->setObjectName(QStringLiteral("origemProdutos"));
  for (LabelProductSource o : origensEmOrdem()) origemBox_->addItem(rotuloOrigem(o), static_cast<int>(o));
  origemBox_->setCurrentIndex(static_cast<int>(origensEmOrdem().indexOf(origem_)));
  origemBox_->setMinimumWidth(220);
  origemBox_->setMinimumHeight(38);
  // activated fires for a choice made by the user, not for setCurrentIndex. That lets setOrigem
  // move the drop-down without being called again from here.
  connect(origemBox_, &QComboBox::activated, this, [self](int i) {
    if (self && i >= 0 && i < origensEmOrdem().size()) self->setOrigem(origensEmOrdem().at(i));
  });
  origemCol->addWidget(origemBox_);
  bh->addLayout(origemCol);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Filtrar resultado por produto, código ou código de barras...");
  so.f1Prefix = false;
  so.debounceMs = 0;
  so.onChanged = [self](const QString& t) {
    // typing alone neither searches nor redraws
    if (self) self->termo_ = t;
  };
  so.onSubmitted = [self](const QString& t) {
    if (!self) return;
    self->termo_ = t;
    self->executarBusca();
  };
  // Clearing the field searches at once with an empty term, unlike deleting the text by hand,
  // which waits for a submit or the refresh button.
  so.onClear = [self] {
    if (!self) return;
    self->termo_.clear();
    self->executarBusca();
  };
  busca_ = new AppSearchField(so);
  busca_->setObjectName(QStringLiteral("buscaSelecao"));
  bh->addWidget(busca_, 1, Qt::AlignBottom);
  // The term is stored while typing, so this button also applies text that was typed but not
  // submitted.
  atualizar_ = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->executarBusca();
  });
  atualizar_->setIconName(QStringLiteral("refresh"));
  atualizar_->setObjectName(QStringLiteral("atualizarSelecao"));
  bh->addWidget(atualizar_, 0, Qt::AlignBottom);
  col->addWidget(barra);

  filtrosBarra_ = new QWidget;
  filtrosBarra_->setObjectName(QStringLiteral("filtrosContextuais"));
  // Makes a plain QWidget paint the background and borders given in its style sheet.
  filtrosBarra_->setAttribute(Qt::WA_StyledBackground);
  filtrosBarra_->setStyleSheet(
      QStringLiteral("#filtrosContextuais{background:#F8FAFC; border-top:1px solid #E2E8F0; "
                     "border-bottom:1px solid #E2E8F0;}"));
  filtrosLayout_ = new QHBoxLayout(filtrosBarra_);
  filtrosLayout_->setContentsMargins(20, 8, 20, 8);
  filtrosLayout_->setSpacing(8);
  col->addWidget(filtrosBarra_);

  // The page order is fixed by these additions: 0 is loading, 1 is empty, 2 is the result list.
  // executarBusca and redesenharResultados switch pages by these numbers.
  area_ = new QStackedWidget;
  area_->addWidget(new AppLoadingState(QStringLiteral("Buscando produtos...")));
  AppEmptyState::Options eo;
  eo.icon = QStringLiteral("search_off");
  eo.title = QStringLiteral("Nenhum produto encontrado para os filtros selecionados");
  eo.message = QStringLiteral("Tente alternar o período, desmarcar pendências ou pesquisar por outro termo.");
  auto* vazio = new AppEmptyState(eo);
  vazio->setObjectName(QStringLiteral("selecaoVazia"));
  area_->addWidget(vazio);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("resultadosScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listaWidget_ = new QWidget;
  listaLayout_ = new QVBoxLayout(listaWidget_);
  listaLayout_->setContentsMargins(20, 0, 20, 0);
  listaLayout_->setSpacing(0);
  // The stretch stays the last item of the layout and pushes a short list to the top. Rows are
  // inserted before it, so the number of built rows is count() - 1, and clearing the list stops
  // when one item is left.
  listaLayout_->addStretch(1);
  scroll->setWidget(listaWidget_);
  // rows are built as they scroll into view
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [self, scroll](int v) {
    // The next batch is built when the bar comes within 200 pixels of its end, a little before the
    // user reaches the last row.
    if (!self || v < scroll->verticalScrollBar()->maximum() - 200) return;
    // With 150 results and 60 rows built, feitas is 60 and rows 60 to 119 are added. The next time
    // it is 120 and rows 120 to 149 follow. After that feitas equals the result count and nothing
    // is added.
    const int feitas = self->listaLayout_->count() - 1;
    if (feitas >= self->resultados_.size()) return;
    for (int i = feitas; i < std::min<int>(feitas + kLoteLinhasSelecao, self->resultados_.size()); ++i)
      self->listaLayout_->insertWidget(i, self->linhaResultado(self->resultados_.at(i)));
  });
  area_->addWidget(scroll);
  col->addWidget(area_, 1);

  // footer
  auto* rodape = new QWidget;
  rodape->setObjectName(QStringLiteral("rodapeSelecao"));
  auto* rh = new QHBoxLayout(rodape);
  rh->setContentsMargins(20, 10, 20, 14);
  todos_ = new QCheckBox;
  todos_->setObjectName(QStringLiteral("selecionarTodos"));
  // A click flips the box by itself, but alternarTodos decides from the selection and the redraw
  // then sets the box to match. clicked is not emitted by setChecked, so that correction does not
  // come back here.
  connect(todos_, &QCheckBox::clicked, this, [self] {
    if (self) self->alternarTodos();
  });
  rh->addWidget(todos_);
  contagem_ = rotuloSelecao(QString(), QStringLiteral("color:#334155; font-size:13px;"));
  contagem_->setObjectName(QStringLiteral("contagemSelecao"));
  rh->addWidget(contagem_, 1);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->fechar();
  });
  rh->addWidget(cancelar);
  confirmar_ = AppButton::primary(QString(), [self] {
    if (self) self->confirmarEFechar();
  });
  confirmar_->setObjectName(QStringLiteral("confirmarSelecao"));
  confirmar_->setIconName(QStringLiteral("print"));
  rh->addWidget(confirmar_);
  col->addWidget(rodape);

  // Catches the ways of finishing that are not a confirmation, such as the close button,
  // "Cancelar" or Escape, and reports them as nullopt. The flag is set before the callback runs,
  // so a callback that leads back here cannot deliver twice.
  connect(this, &QDialog::finished, this, [self](int) {
    if (self && !self->entregue_) {
      self->entregue_ = true;
      if (self->onResult_) self->onResult_(std::nullopt);
    }
  });

  // The first draw happens before the auxiliary lists are loaded, so a drop-down fed by them
  // starts with just its fixed first entry. carregarAuxiliares redraws the bar once they arrive.
  redesenharFiltros();
  redesenharResultados();
  // both start at once, neither waits for the other
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarAuxiliares();
  });
  QTimer::singleShot(0, this, [self] {
    if (self) self->executarBusca();
  });
}

ModalSelecaoProdutosInteligente::~ModalSelecaoProdutosInteligente() = default;

// Sends all filters whatever the origin is, including values set earlier under another origin. The
// origin is passed to the search as a separate argument. The term is trimmed here, while termo_
// keeps the text as typed.
QVariantMap ModalSelecaoProdutosInteligente::mapaDeBusca() const {
  return {{QStringLiteral("termoBusca"), termo_.trimmed()},
          {QStringLiteral("periodo"), periodo_},
          {QStringLiteral("dataInicio"), opcional(dataInicio_)},
          {QStringLiteral("dataFim"), opcional(dataFim_)},
          {QStringLiteral("somentePendentes"), somentePendentes_},
          {QStringLiteral("tipoVariacao"), tipoVariacao_},
          {QStringLiteral("tipoPromocao"), tipoPromocao_},
          {QStringLiteral("promocaoId"), opcional(promocaoId_)},
          {QStringLiteral("categoriaId"), opcional(categoriaId_)},
          {QStringLiteral("incluirSubcategorias"), incluirSubcategorias_},
          {QStringLiteral("marca"), opcional(marca_)},
          {QStringLiteral("fornecedorId"), opcional(fornecedorId_)},
          {QStringLiteral("preEntradaId"), opcional(preEntradaId_)},
          {QStringLiteral("filtroValidade"), filtroValidade_},
          {QStringLiteral("periodoNovos"), periodoNovos_}};
}

// A smaller map than the one given to the search: these eight keys are what the receiver finds
// under "filters". Ids and the brand that are not set are present as invalid values.
QVariantMap ModalSelecaoProdutosInteligente::filtrosDoResultado() const {
  return {{QStringLiteral("periodo"), periodo_},
          {QStringLiteral("somentePendentes"), somentePendentes_},
          {QStringLiteral("tipoVariacao"), tipoVariacao_},
          {QStringLiteral("tipoPromocao"), tipoPromocao_},
          {QStringLiteral("categoriaId"), opcional(categoriaId_)},
          {QStringLiteral("marca"), opcional(marca_)},
          {QStringLiteral("fornecedorId"), opcional(fornecedorId_)},
          {QStringLiteral("preEntradaId"), opcional(preEntradaId_)}};
}

// Walks the results instead of the selection set, so the items keep the order of the list, which a
// QSet does not have. It works on copies: the stored results keep their own quantity and source.
QVariantMap ModalSelecaoProdutosInteligente::resultado() const {
  QVariantList itens;
  for (const EtiquetaSelecaoProdutoItem& item : resultados_) {
    if (!selecao_.contains(item.uniqueKey())) continue;
    // The count is raised to at least 1, so a product whose quantity came as 0 and was never
    // changed is still handed over with one copy.
    EtiquetaSelecaoProdutoItem copia = item.copyWith(std::max(1, copias(item.uniqueKey())));
    copia.source = origem_;
    itens.append(QVariant::fromValue(copia));
  }
  return {{QStringLiteral("source"), QVariant::fromValue(origem_)},
          {QStringLiteral("items"), itens},
          {QStringLiteral("filters"), filtrosDoResultado()}};
}

// Looks first at the counts kept for this search, then at the quantity of the result itself, then
// falls back to 1 for an unknown key. executarBusca enters a count for each result, so the later
// steps serve keys that are not in the map.
int ModalSelecaoProdutosInteligente::copias(const QString& chave) const {
  if (copias_.contains(chave)) return copias_.value(chave);
  for (const EtiquetaSelecaoProdutoItem& i : resultados_)
    if (i.uniqueKey() == chave) return i.quantidade;
  return 1;
}

// The lists are loaded into a local first and moved to aux_ after that worked, so a failed load
// leaves the previous lists in place. The error goes to the log, and the drop-downs keep the
// entries they had.
void ModalSelecaoProdutosInteligente::carregarAuxiliares() {
  try {
    AuxiliaresSelecaoEtiquetas a = deps_.carregarAuxiliares();
    aux_ = std::move(a);
    redesenharFiltros();
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[ModalSelecaoProdutos] Erro ao carregar filtros auxiliares: ") + erroSelecao(e));
  }
}

// Does one complete search: shows the loading page, calls the search function and replaces
// results, selection and copy counts together. Earlier picks and changed counts are therefore lost
// on each completed search, including one started by a filter change. A failed search ends as an
// empty list, with the reason in the log.
void ModalSelecaoProdutosInteligente::executarBusca() {
  // Numbers the search so that its outcome can be recognised as outdated. If search 1 is still
  // pending when search 2 starts, buscaAtual_ is 2, and search 1 is dropped on return because its
  // own number is 1.
  const int esta = ++buscaAtual_;
  carregando_ = true;
  atualizar_->setActionEnabled(false);
  area_->setCurrentIndex(0);
  QPointer<ModalSelecaoProdutosInteligente> self(this);
  QList<EtiquetaSelecaoProdutoItem> itens;
  bool ok = true;
  try {
    itens = deps_.buscar(mapaDeBusca(), origem_);
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[ModalSelecaoProdutos] Erro ao buscar produtos: ") + erroSelecao(e));
    ok = false;
  }
  // If the search function lets events run while it works, the dialog may meanwhile be destroyed,
  // have delivered its result, or have begun a newer search. self must be tested first, because
  // the other two checks read members. A dropped search leaves the loading state alone, since the
  // newer one settles it.
  if (!self || entregue_ || esta != buscaAtual_) return;
  resultados_ = ok ? itens : QList<EtiquetaSelecaoProdutoItem>{};
  carregando_ = false;
  atualizar_->setActionEnabled(true);
  // every search starts with all of its results selected, each with its own copies
  selecao_.clear();
  copias_.clear();
  for (const EtiquetaSelecaoProdutoItem& i : resultados_) {
    // The selection and the counts are keyed by uniqueKey, and "all selected" is found by
    // comparing set size with list size. That works as long as no two results share a key.
    selecao_.insert(i.uniqueKey());
    copias_.insert(i.uniqueKey(), i.quantidade);
  }
  redesenharResultados();
}

// Choosing the current origin again does nothing, not even a new search. The filters of the
// previous origin are kept, so returning to it shows them as they were.
void ModalSelecaoProdutosInteligente::setOrigem(LabelProductSource origem) {
  if (origem == origem_) return;
  origem_ = origem;
  // Needed for calls that do not come from the drop-down, which would otherwise still show the old
  // origin.
  origemBox_->setCurrentIndex(static_cast<int>(origensEmOrdem().indexOf(origem)));
  redesenharFiltros();
  executarBusca();
}

// Stores the term directly, so it does not depend on the field reporting the change. The method
// itself starts no search; the term takes effect with the next executarBusca.
void ModalSelecaoProdutosInteligente::setTermo(const QString& termo) {
  termo_ = termo;
  busca_->setText(termo);
}

// Single entry point for the filter controls: stores the value under its key and searches again.
// Optional filters take an empty or invalid value as "no filter", so picking "Todas as Promoções"
// resets promocaoId_ to nullopt. An unknown key changes nothing and does not search.
void ModalSelecaoProdutosInteligente::setFiltro(const QString& chave, const QVariant& valor) {
  const QString texto = valor.isValid() && !valor.isNull() ? valor.toString() : QString();
  const std::optional<QString> opt = texto.isEmpty() ? std::nullopt : std::optional<QString>(texto);
  // fixed-value drop-downs ignore an empty choice
  if (chave == QLatin1String("periodo")) {
    if (texto.isEmpty()) return;
    periodo_ = texto;
    // The bar is redrawn because the date button exists just for the CUSTOM period. With CUSTOM
    // the method then stops, and the list keeps showing the previous results.
    redesenharFiltros();
    if (texto == QLatin1String("CUSTOM")) return;  // searches once a range is picked
  } else if (chave == QLatin1String("tipoVariacao")) {
    if (texto.isEmpty()) return;
    tipoVariacao_ = texto;
  } else if (chave == QLatin1String("tipoPromocao")) {
    if (texto.isEmpty()) return;
    tipoPromocao_ = texto;
  } else if (chave == QLatin1String("filtroValidade")) {
    if (texto.isEmpty()) return;
    filtroValidade_ = texto;
  } else if (chave == QLatin1String("periodoNovos")) {
    if (texto.isEmpty()) return;
    periodoNovos_ = texto;
  } else if (chave == QLatin1String("somentePendentes")) {
    // The two switches treat a missing value differently: an invalid QVariant turns
    // somentePendentes_ off here, while it turns incluirSubcategorias_ on below.
    somentePendentes_ = valor.toBool();
  } else if (chave == QLatin1String("incluirSubcategorias")) {
    incluirSubcategorias_ = !valor.isValid() || valor.isNull() || valor.toBool();
  } else if (chave == QLatin1String("promocaoId")) {
    promocaoId_ = opt;
  } else if (chave == QLatin1String("categoriaId")) {
    categoriaId_ = opt;
  } else if (chave == QLatin1String("marca")) {
    marca_ = opt;
  } else if (chave == QLatin1String("fornecedorId")) {
    fornecedorId_ = opt;
  } else if (chave == QLatin1String("preEntradaId")) {
    preEntradaId_ = opt;
  } else {
    return;
  }
  executarBusca();
}

// Covers whole days at both ends: from the 3rd to the 5th gives the 3rd at 00:00:00 through the
// 5th at 23:59:59. periodo_ is left as it is; the button that leads here is drawn while it is
// CUSTOM. The redraw puts the new dates on that button.
void ModalSelecaoProdutosInteligente::setPeriodoPersonalizado(const QDate& inicio, const QDate& fim) {
  dataInicio_ = QDateTime(inicio, QTime(0, 0));
  dataFim_ = QDateTime(fim, QTime(23, 59, 59));
  redesenharFiltros();
  executarBusca();
}

// Without a start date the button invites the user to pick one. A start without an end is shown as
// running up to the current day.
QString ModalSelecaoProdutosInteligente::textoBotaoPeriodo() const {
  if (!dataInicio_) return QStringLiteral("Selecionar Datas");
  const QDateTime fim = dataFim_ ? *dataFim_ : deps_.agora();
  return DateFormatter::formatDate(*dataInicio_) + QStringLiteral(" até ") + DateFormatter::formatDate(fim);
}

// Proposes the range already chosen, or else the last week: on the 15th it opens with the 8th to
// the 15th. Today comes from deps_.agora, so a replaced clock applies here too. Leaving the picker
// without a range changes nothing.
void ModalSelecaoProdutosInteligente::abrirSeletorPeriodo() {
  const QDate hoje = deps_.agora().date();
  AppDateRangeDialog::Range inicial(hoje.addDays(-7), hoje);
  if (dataInicio_ && dataFim_) inicial = {dataInicio_->date(), dataFim_->date()};
  QPointer<ModalSelecaoProdutosInteligente> self(this);
  showAppDateRangePicker(this, QDate(2020, 1, 1), hoje, inicial, [self](std::optional<AppDateRangeDialog::Range> r) {
    if (self && r) self->setPeriodoPersonalizado(r->first, r->second);
  });
}

// Builds a drop-down whose entries carry the filter value as item data and whose key is the one
// setFiltro expects. The caller places it in the filter bar; a new key also needs a branch in
// setFiltro, or choices are ignored.
QComboBox* ModalSelecaoProdutosInteligente::combo(const QString& chave, const QList<QPair<QVariant, QString>>& entradas,
                                                  const QVariant& atual, const QString& hint) {
  auto* c = new QComboBox;
  c->setObjectName(QStringLiteral("filtro_") + chave);
  c->setMinimumHeight(34);
  c->setPlaceholderText(hint);
  for (const auto& [valor, rotulo] : entradas) c->addItem(rotulo, valor);
  // Stays -1 when no entry matches, for instance when a chosen id is not in the loaded list, and
  // the hint is then shown. An invalid current value matches the entry with invalid data, usually
  // the first one.
  int idx = -1;
  for (int i = 0; i < c->count(); ++i)
    if (c->itemData(i) == atual || (!atual.isValid() && !c->itemData(i).isValid())) idx = i;
  // Set even when the index is -1, because QComboBox can make the first added item current by
  // itself.
  c->setCurrentIndex(idx);
  c->setMaximumWidth(320);
  QPointer<ModalSelecaoProdutosInteligente> self(this);
  connect(c, &QComboBox::activated, this, [self, c, chave](int i) {
    if (self) self->setFiltro(chave, c->itemData(i));
  });
  return c;
}

// Rebuilds the bar from the members, so the controls hold no state of their own and must be
// redrawn when origin, period or auxiliary lists change.
void ModalSelecaoProdutosInteligente::redesenharFiltros() {
  while (QLayoutItem* item = filtrosLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // This can run inside a signal of the very control being removed, as when the period
      // drop-down calls setFiltro. deleteLater lets that signal finish first, and hide() takes the
      // old control off the screen meanwhile. Deleting the layout item below does not delete its
      // widget.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const QString estiloRotulo = QStringLiteral("color:#334155; font-size:12px; font-weight:600;");
  const QString estiloTexto = QStringLiteral("color:#475569; font-size:12px;");
  auto icone = [](const QString& glyph, const QString& cor) {
    auto* l = rotuloSelecao(MaterialIcons::glyph(glyph), QStringLiteral("color:%1;").arg(cor));
    l->setFont(MaterialIcons::font(18));
    return l;
  };
  QPointer<ModalSelecaoProdutosInteligente> self(this);
  using E = QList<QPair<QVariant, QString>>;
  switch (origem_) {
    case LabelProductSource::manual:
      filtrosLayout_->addWidget(icone(QStringLiteral("search"), QStringLiteral("#64748B")));
      filtrosLayout_->addWidget(rotuloSelecao(
          QStringLiteral("Pesquise qualquer produto pelo nome, código ou código de barras."), estiloTexto));
      break;
    case LabelProductSource::priceChange: {
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Período: "), estiloRotulo));
      filtrosLayout_->addWidget(combo(QStringLiteral("periodo"),
                                      E{{QStringLiteral("HOJE"), QStringLiteral("Hoje")},
                                        {QStringLiteral("ONTEM"), QStringLiteral("Ontem")},
                                        {QStringLiteral("3_DIAS"), QStringLiteral("Últimos 3 dias")},
                                        {QStringLiteral("7_DIAS"), QStringLiteral("Últimos 7 dias")},
                                        {QStringLiteral("15_DIAS"), QStringLiteral("Últimos 15 dias")},
                                        {QStringLiteral("30_DIAS"), QStringLiteral("Últimos 30 dias")},
                                        {QStringLiteral("ESTE_MES"), QStringLiteral("Este mês")},
                                        {QStringLiteral("CUSTOM"), QStringLiteral("Período Personalizado")}},
                                      periodo_, {}));
      if (periodo_ == QLatin1String("CUSTOM")) {
        auto* datas = AppButton::secondary(textoBotaoPeriodo(), [self] {
          if (self) self->abrirSeletorPeriodo();
        });
        datas->setIconName(QStringLiteral("date_range"));
        datas->setObjectName(QStringLiteral("botaoPeriodo"));
        datas->setButtonSize(AppButtonSize::small);
        filtrosLayout_->addWidget(datas);
      }
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Variação: "), estiloRotulo));
      filtrosLayout_->addWidget(combo(QStringLiteral("tipoVariacao"),
                                      E{{QStringLiteral("TODOS"), QStringLiteral("Todos")},
                                        {QStringLiteral("AUMENTOS"), QStringLiteral("Somente Aumentos")},
                                        {QStringLiteral("REDUCOES"), QStringLiteral("Somente Reduções")}},
                                      tipoVariacao_, {}));
      auto* chip = new QCheckBox(QStringLiteral("Somente etiquetas pendentes"));
      chip->setObjectName(QStringLiteral("filtro_somentePendentes"));
      chip->setChecked(somentePendentes_);
      connect(chip, &QCheckBox::clicked, this, [self](bool on) {
        if (self) self->setFiltro(QStringLiteral("somentePendentes"), on);
      });
      filtrosLayout_->addWidget(chip);
      break;
    }
    case LabelProductSource::promotion: {
      // The first entry carries no value, so choosing it clears the filter. The ids are stored as
      // strings to match the type that combo() compares them with.
      E promos{{QVariant(), QStringLiteral("Todas as Promoções")}};
      for (const QVariantMap& p : aux_.promocoes) {
        const QString nome = p.value(QStringLiteral("nome")).toString();
        // Any status other than ACTIVE is labelled "Outra". An active promotion without a name
        // reads "Promoção (Ativa)".
        const bool ativa = p.value(QStringLiteral("status")).toString() == QLatin1String("ACTIVE");
        promos.append({p.value(QStringLiteral("id")).toString(),
                       (nome.isEmpty() ? QStringLiteral("Promoção") : nome) + QStringLiteral(" (") +
                           (ativa ? QStringLiteral("Ativa") : QStringLiteral("Outra")) + QStringLiteral(")")});
      }
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Promoção: "), estiloRotulo));
      filtrosLayout_->addWidget(
          combo(QStringLiteral("promocaoId"), promos, opcional(promocaoId_), QStringLiteral("Todas as Promoções")));
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Situação: "), estiloRotulo));
      filtrosLayout_->addWidget(combo(QStringLiteral("tipoPromocao"),
                                      E{{QStringLiteral("ATIVAS"), QStringLiteral("Ativas Agora")},
                                        {QStringLiteral("COMECA_HOJE"), QStringLiteral("Começam Hoje")},
                                        {QStringLiteral("COMECA_AMANHA"), QStringLiteral("Começam Amanhã")},
                                        {QStringLiteral("ENCERRADAS"), QStringLiteral("Encerradas (Restaurar Preço)")},
                                        {QStringLiteral("TODAS"), QStringLiteral("Todas as Campanhas")}},
                                      tipoPromocao_, {}));
      break;
    }
    case LabelProductSource::purchaseEntry: {
      E entradas{{QVariant(), QStringLiteral("Todas as Entradas Recentes")}};
      for (const QVariantMap& p : aux_.preEntradas) {
        const QString id = p.value(QStringLiteral("id")).toString();
        const QString numero = p.value(QStringLiteral("numero_nfe")).toString();
        const QString forn = p.value(QStringLiteral("fornecedor_razao_social")).toString();
        // Falls back to the id when the invoice number is missing, and to "Fornecedor" when the
        // supplier name is.
        QString texto = QStringLiteral("NF-e ") + (numero.isEmpty() ? id : numero) + QStringLiteral(" - ") +
                        (forn.isEmpty() ? QStringLiteral("Fornecedor") : forn);
        // Keeps the entry to 48 characters: a text of 49 is cut to 47 plus the ellipsis, while one
        // of exactly 48 stays whole. Just the label is shortened; the id is stored in full.
        if (texto.size() > 48) texto = texto.left(47) + QStringLiteral("…");
        entradas.append({id, texto});
      }
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Entrada de Nota: "), estiloRotulo));
      filtrosLayout_->addWidget(combo(QStringLiteral("preEntradaId"), entradas, opcional(preEntradaId_),
                                      QStringLiteral("Selecione uma entrada / NF-e...")));
      break;
    }
    case LabelProductSource::category: {
      // "Selecione..." has no value either: picking it removes the category and searches again
      // without one.
      E cats{{QVariant(), QStringLiteral("Selecione...")}};
      for (const QVariantMap& c : aux_.categorias)
        cats.append({c.value(QStringLiteral("id")).toString(), c.value(QStringLiteral("nome")).toString()});
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Categoria: "), estiloRotulo));
      filtrosLayout_->addWidget(combo(QStringLiteral("categoriaId"), cats, opcional(categoriaId_),
                                      QStringLiteral("Selecione uma categoria...")));
      auto* sub = new QCheckBox(QStringLiteral("Incluir subcategorias"));
      sub->setObjectName(QStringLiteral("filtro_incluirSubcategorias"));
      sub->setChecked(incluirSubcategorias_);
      connect(sub, &QCheckBox::clicked, this, [self](bool on) {
        if (self) self->setFiltro(QStringLiteral("incluirSubcategorias"), on);
      });
      filtrosLayout_->addWidget(sub);
      break;
    }
    case LabelProductSource::brand: {
      E marcas{{QVariant(), QStringLiteral("Selecione...")}};
      // Brands have no separate id, so the name is both the label and the filter value.
      for (const QString& m : aux_.marcas) marcas.append({m, m});
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Marca: "), estiloRotulo));
      filtrosLayout_->addWidget(
          combo(QStringLiteral("marca"), marcas, opcional(marca_), QStringLiteral("Selecione uma marca...")));
      break;
    }
    case LabelProductSource::supplier: {
      E forns{{QVariant(), QStringLiteral("Selecione...")}};
      for (const QVariantMap& f : aux_.fornecedores) {
        // Prefers the trade name, then the legal name, then a fixed word, so an entry never
        // appears blank.
        QString nome = f.value(QStringLiteral("nome_fantasia")).toString();
        if (nome.isEmpty()) nome = f.value(QStringLiteral("razao_social")).toString();
        if (nome.isEmpty()) nome = QStringLiteral("Fornecedor");
        forns.append({f.value(QStringLiteral("id")).toString(), nome});
      }
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Fornecedor: "), estiloRotulo));
      filtrosLayout_->addWidget(combo(QStringLiteral("fornecedorId"), forns, opcional(fornecedorId_),
                                      QStringLiteral("Selecione um fornecedor...")));
      break;
    }
    case LabelProductSource::stock:
      filtrosLayout_->addWidget(icone(QStringLiteral("warehouse"), QStringLiteral("#64748B")));
      filtrosLayout_->addWidget(rotuloSelecao(
          QStringLiteral("Produtos com saldo em estoque positivo ativo no estabelecimento."), estiloTexto));
      break;
    case LabelProductSource::lotExpiry:
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Filtro de Lote: "), estiloRotulo));
      filtrosLayout_->addWidget(
          combo(QStringLiteral("filtroValidade"),
                E{{QStringLiteral("TODOS"), QStringLiteral("Todos com Lote")},
                  {QStringLiteral("VENCEM_30_DIAS"), QStringLiteral("Próximos do Vencimento (≤ 30 dias)")},
                  {QStringLiteral("VENCIDOS"), QStringLiteral("Já Vencidos")}},
                filtroValidade_, {}));
      break;
    // Kept in periodoNovos_, apart from periodo_, although both use codes such as HOJE and 7_DIAS.
    // Changing one leaves the other alone.
    case LabelProductSource::newProducts:
      filtrosLayout_->addWidget(rotuloSelecao(QStringLiteral("Cadastrados em: "), estiloRotulo));
      filtrosLayout_->addWidget(combo(QStringLiteral("periodoNovos"),
                                      E{{QStringLiteral("HOJE"), QStringLiteral("Cadastrados Hoje")},
                                        {QStringLiteral("7_DIAS"), QStringLiteral("Últimos 7 dias")},
                                        {QStringLiteral("30_DIAS"), QStringLiteral("Últimos 30 dias")}},
                                      periodoNovos_, {}));
      break;
    case LabelProductSource::withoutLabel:
      filtrosLayout_->addWidget(icone(QStringLiteral("label_off"), QStringLiteral("#EA580C")));
      filtrosLayout_->addWidget(
          rotuloSelecao(QStringLiteral("Produtos sem registro de impressão de etiquetas no sistema."), estiloTexto));
      break;
  }
  // Takes up the remaining width, so the controls stay together on the left. The next redraw
  // removes it along with them.
  filtrosLayout_->addStretch(1);
}

// Draws a snapshot of one result: colour, tick and copy count are read once and do not follow
// later changes, so the list is rebuilt after each change. The handlers keep the product key
// rather than the item or its position, because a search may replace resultados_.
QWidget* ModalSelecaoProdutosInteligente::linhaResultado(const EtiquetaSelecaoProdutoItem& item) {
  QPointer<ModalSelecaoProdutosInteligente> self(this);
  const QString chave = item.uniqueKey();
  const bool marcado = selecao_.contains(chave);
  auto* row = new LinhaSelecaoFrame([self, chave] {
    if (self) self->alternarSelecao(chave);
  });
  row->setObjectName(QStringLiteral("linhaSelecao"));
  row->setProperty("chave", chave);
  row->setStyleSheet(QStringLiteral("#linhaSelecao{background:%1; border-bottom:1px solid #F1F5F9;}")
                         .arg(marcado ? QStringLiteral("#F0FDF4") : QStringLiteral("#FFFFFF")));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(8, 8, 8, 8);
  h->setSpacing(12);
  auto* check = new QCheckBox;
  check->setObjectName(QStringLiteral("checkLinha"));
  check->setChecked(marcado);
  connect(check, &QCheckBox::clicked, this, [self, chave](bool on) {
    if (!self) return;
    // The box has already flipped when clicked arrives, so its new state is compared with the
    // selection and the key is toggled if they differ. For an unselected product, on is true and
    // contains() is false, so it gets selected.
    if (on != self->selecao_.contains(chave)) self->alternarSelecao(chave);
  });
  h->addWidget(check);

  auto* produto = new QVBoxLayout;
  produto->setSpacing(2);
  auto* nome = rotuloSelecao(QString(), QStringLiteral("font-weight:700; color:#0F172A; font-size:13px;"));
  // A longer description is shortened with an ellipsis at 420 pixels, so it does not push the
  // price and copy columns aside.
  nome->setText(nome->fontMetrics().elidedText(item.descricao, Qt::ElideRight, 420));
  produto->addWidget(nome);
  auto* det = new QHBoxLayout;
  det->setSpacing(8);
  const QString cinza = QStringLiteral("color:#64748B; font-size:11px;");
  det->addWidget(rotuloSelecao(QStringLiteral("Cód: ") + item.codigoInterno, cinza));
  if (item.codigoBarras && !item.codigoBarras->isEmpty())
    det->addWidget(rotuloSelecao(QStringLiteral("EAN: ") + *item.codigoBarras, cinza));
  if (item.lote && !item.lote->isEmpty())
    det->addWidget(rotuloSelecao(QStringLiteral("Lote: ") + *item.lote,
                                 QStringLiteral("background:#F1F5F9; color:#475569; border-radius:4px; "
                                                "padding:0 4px; font-size:10px;")));
  if (item.dataValidade.isValid())
    det->addWidget(rotuloSelecao(QStringLiteral("Val: ") + item.formattedValidade(),
                                 QStringLiteral("color:#DC2626; font-size:11px;")));
  det->addStretch(1);
  produto->addLayout(det);
  h->addLayout(produto, 1);

  auto* preco = new QVBoxLayout;
  preco->setSpacing(2);
  // The old price, arrow and change are shown when there is a previous price that differs. With
  // 1000 before and 1200 now, in centavos, the else branch strikes out the old price; with no
  // previous price or the same one, just the current price appears, plus the promotion name if
  // there is one.
  if (!item.precoAnteriorCentavos || *item.precoAnteriorCentavos == item.precoCentavos) {
    preco->addWidget(
        rotuloSelecao(item.formattedCurrentPrice(), QStringLiteral("font-weight:700; color:#0F172A; font-size:13px;")));
    if (item.promocaoNome) preco->addWidget(rotuloSelecao(QStringLiteral("Promoção: ") + *item.promocaoNome, cinza));
  } else {
    auto* linhaPreco = new QHBoxLayout;
    linhaPreco->setSpacing(4);
    auto* antes = rotuloSelecao(CurrencyFormatter::formatCentavos(*item.precoAnteriorCentavos),
                                QStringLiteral("color:#94A3B8; text-decoration:line-through; font-size:12px;"));
    linhaPreco->addWidget(antes);
    linhaPreco->addWidget(rotuloSelecao(QStringLiteral("→"), cinza));
    linhaPreco->addWidget(
        rotuloSelecao(item.formattedCurrentPrice(), QStringLiteral("color:#16A34A; font-weight:700; font-size:13px;")));
    // An increase gets a red badge, any other change a green one.
    const bool subiu = item.isPriceIncrease();
    linhaPreco->addWidget(rotuloSelecao(item.formattedChange(),
                                        QStringLiteral("background:%1; color:%2; border-radius:4px; padding:0 4px; "
                                                       "font-size:10px; font-weight:700;")
                                            .arg(subiu ? QStringLiteral("#FEE2E2") : QStringLiteral("#DCFCE7"),
                                                 subiu ? QStringLiteral("#DC2626") : QStringLiteral("#16A34A"))));
    preco->addLayout(linhaPreco);
    if (item.changedAt.isValid()) {
      QString alterado = QStringLiteral("Alterado em ") + DateFormatter::formatDateTime(item.changedAt.toLocalTime());
      if (item.changedByUserName) alterado += QStringLiteral(" por ") + *item.changedByUserName;
      preco->addWidget(rotuloSelecao(alterado, cinza));
    }
  }
  auto* precoW = new QWidget;
  precoW->setLayout(preco);
  precoW->setFixedWidth(250);
  h->addWidget(precoW);

  QLabel* status = nullptr;
  // Products without a label status show their stock in this column instead, without decimals:
  // 12.4 appears as 12 before the unit.
  if (!item.labelStatus) {
    status = rotuloSelecao(
        QStringLiteral("Estoque: ") + QString::number(item.estoque, 'f', 0) + QLatin1Char(' ') + item.unidade, cinza);
  } else {
    // Pending is orange and the other statuses share the blue style. Whatever is not pending,
    // queued or sent is shown as "Ignorada".
    const bool pendente = *item.labelStatus == PriceLabelStatus::pending;
    const QString texto = pendente                                        ? QStringLiteral("Pendente")
                          : *item.labelStatus == PriceLabelStatus::queued ? QStringLiteral("Na Fila")
                          : *item.labelStatus == PriceLabelStatus::sent   ? QStringLiteral("Enviada")
                                                                          : QStringLiteral("Ignorada");
    status = rotuloSelecao(texto, QStringLiteral("background:%1; color:%2; border-radius:6px; padding:1px 8px; "
                                                 "font-size:11px; font-weight:700;")
                                      .arg(pendente ? QStringLiteral("#FFEDD5") : QStringLiteral("#DBEAFE"),
                                           pendente ? QStringLiteral("#EA580C") : QStringLiteral("#2563EB")));
  }
  status->setObjectName(QStringLiteral("statusLinha"));
  status->setFixedWidth(110);
  h->addWidget(status);

  const int n = copias(chave);
  auto* menos = new QToolButton;
  menos->setObjectName(QStringLiteral("menosCopias"));
  menos->setText(QStringLiteral("−"));
  menos->setToolTip(QStringLiteral("Diminuir quantidade"));
  // Mirrors the lower limit in alterarCopias, so the button is off at one copy.
  menos->setEnabled(n > 1);
  auto* qtd = rotuloSelecao(QString::number(n), QStringLiteral("font-weight:700; min-width:28px;"));
  qtd->setObjectName(QStringLiteral("copiasLinha"));
  qtd->setAlignment(Qt::AlignCenter);
  auto* mais = new QToolButton;
  mais->setObjectName(QStringLiteral("maisCopias"));
  mais->setText(QStringLiteral("+"));
  mais->setToolTip(QStringLiteral("Aumentar quantidade"));
  connect(menos, &QToolButton::clicked, this, [self, chave] {
    if (self) self->alterarCopias(chave, -1);
  });
  connect(mais, &QToolButton::clicked, this, [self, chave] {
    if (self) self->alterarCopias(chave, 1);
  });
  h->addWidget(menos);
  h->addWidget(qtd);
  h->addWidget(mais);
  return row;
}

// Rebuilds the list and the footer from the current state. It has to follow any change to results,
// selection or counts, since existing rows are not updated in place.
void ModalSelecaoProdutosInteligente::redesenharResultados() {
  // Stops at one item to keep the trailing stretch. A removed row may be the one whose click led
  // here, so it is deleted later, not at once.
  while (listaLayout_->count() > 1) {
    QLayoutItem* item = listaLayout_->takeAt(0);
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Loading is tested first, because an empty list during a search does not yet mean that nothing
  // was found.
  if (carregando_) {
    area_->setCurrentIndex(0);
  } else if (resultados_.isEmpty()) {
    area_->setCurrentIndex(1);
  } else {
    area_->setCurrentIndex(2);
    // A redraw starts again with the first batch, and the scroll handler adds the rest.
    const int n = std::min<int>(kLoteLinhasSelecao, resultados_.size());
    for (int i = 0; i < n; ++i) listaLayout_->insertWidget(i, linhaResultado(resultados_.at(i)));
  }
  atualizarRodape();
}

void ModalSelecaoProdutosInteligente::atualizarRodape() {
  const int sel = static_cast<int>(selecao_.size());
  // The test for an empty list matters: with no results 0 equals 0, and the box would appear
  // ticked.
  todos_->setChecked(!resultados_.isEmpty() && sel == resultados_.size());
  contagem_->setText(textoContagem());
  confirmar_->setLabel(QStringLiteral("Adicionar ") + QString::number(sel) + QStringLiteral(" à Impressão"));
  // Nothing can be confirmed without a selection; confirmarEFechar checks the same for direct
  // calls.
  confirmar_->setActionEnabled(sel > 0);
}

// Counts the whole result, including rows not built yet: with 150 results of which 3 are off it
// reads "147 de 150 produtos selecionados".
QString ModalSelecaoProdutosInteligente::textoContagem() const {
  return QString::number(selecao_.size()) + QStringLiteral(" de ") + QString::number(resultados_.size()) +
         QStringLiteral(" produtos selecionados");
}

// The copy count is not touched, so a product switched off and on again keeps the number chosen
// for it.
void ModalSelecaoProdutosInteligente::alternarSelecao(const QString& chave) {
  if (selecao_.contains(chave))
    selecao_.remove(chave);
  else
    selecao_.insert(chave);
  redesenharResultados();
}

// Clears the selection when it is complete, and completes it otherwise: with 3 of 10 selected all
// 10 become selected, and the next call leaves none. It works on all results, not just on the rows
// already drawn.
void ModalSelecaoProdutosInteligente::alternarTodos() {
  if (!resultados_.isEmpty() && selecao_.size() == resultados_.size()) {
    selecao_.clear();
  } else {
    for (const EtiquetaSelecaoProdutoItem& i : resultados_) selecao_.insert(i.uniqueKey());
  }
  redesenharResultados();
}

// Changes the count whether or not the product is selected; it reaches the result only if the
// product is selected on confirmation.
void ModalSelecaoProdutosInteligente::alterarCopias(const QString& chave, int passo) {
  const int atual = copias(chave);
  if (passo < 0 && atual <= 1) return;
  // The count never goes below 1, even for larger steps: from 3 with a step of -5 the sum is -2
  // and 1 is stored.
  copias_.insert(chave, std::max(1, atual + passo));
  redesenharResultados();
}

// Ignores a second confirmation and one with nothing selected. The callback runs while the dialog
// still exists and must leave it alive, since accept() is called on it afterwards.
void ModalSelecaoProdutosInteligente::confirmarEFechar() {
  if (selecao_.isEmpty() || entregue_) return;
  // Has to be set before accept(), which emits finished; otherwise the handler there would also
  // report a cancellation.
  entregue_ = true;
  const QVariantMap r = resultado();
  if (onResult_) onResult_(r);
  accept();
}

// Delivers nothing itself: reject() emits finished, and the handler connected in the constructor
// reports nullopt.
void ModalSelecaoProdutosInteligente::fechar() { reject(); }
