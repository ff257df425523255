/*
 * Searches products as the user types, shows them in a list floating over the window, and hands
 * one product to the form. Typing runs aoMudarTexto, pesquisar and mostrar; a click or Enter ends
 * in executarSelecao, which reports the product and then empties the box. sugestoes_ mirrors the
 * rows of lista_ by index, so both change together. buscaSuspensa_ mutes the search while the code
 * itself edits the box, and selecaoFeita_ tells the delayed part of Enter that a product was
 * already picked.
 */
#include "widgets/form/app_product_search_autocomplete.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/constants/app_colors.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/product_image_widget.h"
#include "repositories/produto_repository.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/form/app_search_field.h"

namespace {

constexpr int kAlturaMaxima = 340;
constexpr int kLarguraSemLimite = 600;
constexpr int kEsperaEnterMs = 30;
// Used as the object name of the description label in each row; the highlight handler finds the
// label by it.
const char* const kPropDescricao = "autocompleteDescricao";

QString cor(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

}  // namespace

AppProductSearchAutocomplete::AppProductSearchAutocomplete(Options options, const ProdutoRepository* catalogo,
                                                           QWidget* parent)
    : QWidget(parent), options_(std::move(options)), catalogo_(catalogo) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AppSearchField::Options o;
  o.hint = options_.hint;
  o.f1Prefix = false;
  o.height = 40;
  // With no delay the change callback runs inside setText and clear, which buscaSuspensa_ relies
  // on: a delayed call would arrive after the flag is down again.
  o.debounceMs = 0;
  o.enabled = options_.enabled;
  o.autofocus = options_.autofocus;
  o.onChanged = [this](const QString& t) { aoMudarTexto(t); };
  o.onSubmitted = [this](const QString& t) { aoConfirmar(t); };
  // The box is already empty and has reported the empty text when this runs.
  o.onClear = [this] {
    fecharLista();
    if (options_.externalController) options_.externalController->clear();
    if (options_.onClear) options_.onClear();
  };
  o.onArrowDown = [this] { moverDestaque(1); };
  o.onArrowUp = [this] { moverDestaque(-1); };
  box_ = new AppSearchField(o, this);
  layout->addWidget(box_);
  if (options_.externalFocus) options_.externalFocus->installEventFilter(this);
  box_->input()->installEventFilter(this);
}

AppProductSearchAutocomplete::~AppProductSearchAutocomplete() {
  if (options_.externalFocus) options_.externalFocus->removeEventFilter(this);
  // The list is a child of the window, not of this widget, so it would outlive it; the QPointer is
  // null if the window deleted it first.
  if (overlay_) overlay_->deleteLater();
}

QLineEdit* AppProductSearchAutocomplete::input() const { return box_->input(); }

QString AppProductSearchAutocomplete::textoEstoque(double estoque, const QString& unidade) {
  // Cuts towards zero, so 2.7 gives "2" and -1.5 gives "-1". The unit is compared exactly: "un"
  // takes the two-decimal path.
  if (unidade == QLatin1String("UN")) return QString::number(static_cast<qint64>(std::trunc(estoque)));
  return MaskUtils::formatarQuantidade(estoque, 2);  // pt-BR: "1,50"
}

const ProdutoRepository* AppProductSearchAutocomplete::catalogo() const {
  if (catalogo_) return catalogo_;
  // Built on first need and kept until this widget goes; the member is mutable because the
  // searches are const.
  if (!catalogoProprio_) catalogoProprio_ = std::make_unique<ProdutoRepository>(SyncOutboxPort::padrao());
  return catalogoProprio_.get();
}

QList<ProdutoModel> AppProductSearchAutocomplete::pesquisar(const QString& texto) const {
  // The form's search replaces the catalogue entirely, and kLimiteCatalogo is not applied to its
  // answer.
  if (options_.onSearch) return options_.onSearch(texto);
  // paged in the database: a large catalogue never comes whole into a suggestion list
  ProdutoListagem l;
  l.query = texto;
  l.limit = kLimiteCatalogo;
  return catalogo()->getAll(l);
}

void AppProductSearchAutocomplete::aoMudarTexto(const QString& texto) {
  if (buscaSuspensa_) return;
  const QString t = texto.trimmed();
  if (!options_.enabled || t.isEmpty()) {
    fecharLista();
    return;
  }
  try {
    mostrar(pesquisar(t));
  } catch (const std::exception&) {
    fecharLista();  // a failing search offers no list and shows nothing
  }
}

void AppProductSearchAutocomplete::aoConfirmar(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return;
  // Must be reset before escolherDestacado, which sets it again when a visible list has a
  // highlighted row. It is set even if executarSelecao drops the choice as too soon, so the
  // delayed search below stays out in that case too.
  selecaoFeita_ = false;
  escolherDestacado();
  // Reached without a choice when Enter came with no list open, as with a fast scanner. The text
  // was captured at the key press, so later edits do not change what is looked up.
  QTimer::singleShot(kEsperaEnterMs, this, [this, t] {
    if (selecaoFeita_) return;
    QList<ProdutoModel> produtos;
    try {
      produtos = pesquisar(t);
    } catch (const std::exception&) {
      return;
    }
    // pesquisar may run the form's own code, so the flag is read again after it.
    if (selecaoFeita_) return;
    const ProdutoModel* escolhido = nullptr;
    // The first product matching by any of the three wins. Codes must match exactly, while "arroz"
    // does match the description "ARROZ".
    for (const ProdutoModel& p : produtos) {
      if ((p.codigoBarras && *p.codigoBarras == t) || p.codigoInterno == t ||
          p.descricao.compare(t, Qt::CaseInsensitive) == 0) {
        escolhido = &p;
        break;
      }
    }
    // Declared out here because `escolhido` may point into it until executarSelecao is called.
    std::optional<ProdutoModel> porCodigo;
    if (!escolhido && !options_.onSearch) {
      // the page by description may not hold the product whose code was scanned
      try {
        porCodigo = catalogo()->getByCodigo(t);
      } catch (const std::exception&) {
      }
      if (porCodigo) escolhido = &*porCodigo;
    }
    // Last resort: "arr" with no exact match takes the first product of the page.
    if (!escolhido && !produtos.isEmpty()) escolhido = &produtos.first();
    if (escolhido) {
      executarSelecao(*escolhido);
      return;
    }
    AppToast::warning(this, QStringLiteral("Produto não encontrado para \"%1\"").arg(t), 2000);
    // Empties the box only under clearAfterSelect; otherwise the unmatched text stays for
    // correction.
    limparERefocar();
  });
}

void AppProductSearchAutocomplete::mostrar(const QList<ProdutoModel>& produtos) {
  // Stored before the rows are built, since clicks and Enter look the product up here by row
  // number.
  sugestoes_ = produtos;
  if (produtos.isEmpty()) {
    fecharLista();
    return;
  }
  // Built once and reused. Its parent is the window, so the list can extend past this widget's
  // edges without being clipped. cabecalho_ and lista_ are its descendants and are valid only
  // while overlay_ is not null.
  if (!overlay_) {
    overlay_ = new QFrame(window());
    overlay_->setObjectName(QStringLiteral("autocompleteProdutos"));
    overlay_->setStyleSheet(QStringLiteral("#autocompleteProdutos { background: white; border: 1px solid %1; "
                                           "border-radius: 10px; }")
                                .arg(cor(0xFFCBD5E1)));
    auto* v = new QVBoxLayout(overlay_);
    v->setContentsMargins(1, 6, 1, 6);
    v->setSpacing(4);
    auto* topo = new QWidget(overlay_);
    auto* h = new QHBoxLayout(topo);
    h->setContentsMargins(12, 0, 12, 0);
    cabecalho_ = new QLabel(topo);
    cabecalho_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600; font-size: 12px;").arg(cor(AppColors::kText)));
    auto* ajuda = new QLabel(QStringLiteral("Use ↑ ↓ para navegar, Enter para escolher, Esc para fechar"), topo);
    ajuda->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(cor(AppColors::kTextSecondary)));
    h->addWidget(cabecalho_);
    h->addStretch();
    h->addWidget(ajuda);
    v->addWidget(topo);
    lista_ = new QListWidget(overlay_);
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setFocusPolicy(Qt::NoFocus);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setStyleSheet(
        QStringLiteral("QListWidget { background: white; } QListWidget::item { border-bottom: 1px "
                       "solid %1; } QListWidget::item:selected { background: %2; border-left: "
                       "3px solid %3; }")
            .arg(cor(AppColors::kBorder), AppColors::primaryLight().name(), AppColors::primary().name()));
    v->addWidget(lista_);
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      const int i = lista_->row(item);
      if (i < 0 || i >= sugestoes_.size()) return;
      selecaoFeita_ = true;
      executarSelecao(sugestoes_.at(i));
    });
    // The selected-item style does not reach the labels inside a row widget, so the description
    // colours are set by hand. Every item must have its widget by the time the current row
    // changes, which is why mostrar picks the row after its loop.
    connect(lista_, &QListWidget::currentRowChanged, this, [this](int atual) {
      for (int i = 0; i < lista_->count(); ++i) {
        auto* desc = lista_->itemWidget(lista_->item(i))->findChild<QLabel*>(QString::fromLatin1(kPropDescricao));
        if (desc)
          desc->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;")
                                  .arg(i == atual ? AppColors::primaryDark().name() : cor(AppColors::kText)));
      }
    });
  }
  cabecalho_->setText(
      Plural::contagem(produtos.size(), QStringLiteral("produto encontrado"), QStringLiteral("produtos encontrados")));
  lista_->clear();
  for (const ProdutoModel& p : produtos) {
    // Constructing the item with the list as parent already appends it.
    auto* item = new QListWidgetItem(lista_);
    QWidget* w = linha(p);
    item->setSizeHint(QSize(0, 56));
    lista_->setItemWidget(item, w);
  }
  // a scanned code is often followed by Enter before the user reads the list: its exact
  // product starts highlighted, not merely the first by description
  int destaque = 0;
  const QString digitado = box_->text().trimmed();
  for (int i = 0; i < produtos.size(); ++i) {
    if ((produtos[i].codigoBarras && *produtos[i].codigoBarras == digitado) || produtos[i].codigoInterno == digitado) {
      destaque = i;
      break;
    }
  }
  lista_->setCurrentRow(destaque);
  posicionarLista();
  overlay_->show();
  // Raised on each showing, because siblings created or raised later in the window would cover it.
  overlay_->raise();
}

QWidget* AppProductSearchAutocomplete::linha(const ProdutoModel& p) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(12, 6, 12, 6);
  h->setSpacing(10);
  ProductImageWidget::Options img;
  // A product without a photo passes an empty reference.
  img.imageRef = p.fotoPath.value_or(QString());
  img.width = 36;
  img.height = 36;
  h->addWidget(new ProductImageWidget(img, nullptr, nullptr, w));
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  auto* primeira = new QHBoxLayout;
  auto* desc = new QLabel(p.descricao, w);
  desc->setObjectName(QString::fromLatin1(kPropDescricao));
  desc->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(cor(AppColors::kText)));
  primeira->addWidget(desc);
  if (p.isPromocaoAtiva()) {
    auto* badge = new QLabel(QStringLiteral("PROMOÇÃO"), w);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 9px; font-weight: 700; "
                                        "border-radius: 4px; padding: 1px 5px;")
                             .arg(cor(AppColors::kSuccess)));
    primeira->addWidget(badge);
  }
  primeira->addStretch();
  textos->addLayout(primeira);
  QString codigos = QStringLiteral("Cód: ") + p.codigoInterno;
  if (p.codigoBarras && !p.codigoBarras->isEmpty()) codigos += QStringLiteral(" • ") + *p.codigoBarras;
  codigos += QStringLiteral(" • UN: ") + p.unidade + QStringLiteral(" • ");
  auto* segunda = new QHBoxLayout;
  segunda->setSpacing(0);
  auto* cods = new QLabel(codigos, w);
  cods->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(cor(AppColors::kTextSecondary)));
  auto* estoque = new QLabel(QStringLiteral("Estoque: ") + textoEstoque(p.estoque, p.unidade), w);
  estoque->setObjectName(QStringLiteral("autocompleteEstoque"));
  // The colour follows the real stock, not the printed text: 0.5 "UN" prints "0" but is not drawn
  // in the danger colour.
  estoque->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                             .arg(p.estoque <= 0 ? cor(AppColors::kDanger) : cor(AppColors::kTextSecondary)));
  segunda->addWidget(cods);
  segunda->addWidget(estoque);
  segunda->addStretch();
  textos->addLayout(segunda);
  h->addLayout(textos, 1);
  auto* preco = new QLabel(CurrencyFormatter::formatCentavos(p.precoVendaCentavos), w);
  preco->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(cor(AppColors::kSuccess)));
  h->addWidget(preco);
  return w;
}

void AppProductSearchAutocomplete::posicionarLista() {
  if (!overlay_) return;
  QWidget* janela = overlay_->parentWidget();
  // mapTo needs an ancestor of this widget, so the list has to belong to the window the widget
  // still sits in. The 4 leaves a gap under the box.
  const QPoint origem = mapTo(janela, QPoint(0, height() + 4));
  const int largura = width() > 0 ? width() : kLarguraSemLimite;
  // Estimates 40 px for header and margins plus 57 per row: 3 products want 211 px, 10 want 610
  // and are cut to 340.
  const int conteudo = 40 + static_cast<int>(sugestoes_.size()) * 57;
  // Room left down to the window's bottom edge, less 8 px. In a window 500 high with the list at y
  // 300 that is 192, so 3 products get 192 px and the list scrolls. The floor of 120 holds even
  // when less room is left.
  const int espaco = std::max(120, janela->height() - origem.y() - 8);
  overlay_->setGeometry(origem.x(), origem.y(), largura, std::min({kAlturaMaxima, conteudo, espaco}));
}

void AppProductSearchAutocomplete::fecharLista() {
  // Emptied together with the hiding, so no later click or Enter can pick from an old search.
  // References into sugestoes_ are invalid after this.
  sugestoes_.clear();
  if (overlay_) overlay_->hide();
}

void AppProductSearchAutocomplete::moverDestaque(int passo) {
  if (!overlay_ || !overlay_->isVisible() || !lista_->count()) return;
  const int n = lista_->count();
  // Stops at both ends instead of wrapping: Up on the first row stays there.
  lista_->setCurrentRow(std::clamp(lista_->currentRow() + passo, 0, n - 1));
}

void AppProductSearchAutocomplete::escolherDestacado() {
  if (!overlay_ || !overlay_->isVisible()) return;
  const int i = lista_->currentRow();
  if (i < 0 || i >= sugestoes_.size()) return;
  selecaoFeita_ = true;
  executarSelecao(sugestoes_.at(i));
}

void AppProductSearchAutocomplete::executarSelecao(const ProdutoModel& produto) {
  const qint64 agora = QDateTime::currentMSecsSinceEpoch();
  // With 250 ms, a choice at 1000 blocks one at 1200 but not one at 1250. A blocked choice leaves
  // the list and the box as they are.
  if (agora - ultimaSelecaoMs_ < kIntervaloEntreEscolhasMs) return;  // a click and an Enter choose once
  ultimaSelecaoMs_ = agora;
  // `produto` may be an element of sugestoes_, which fecharLista empties on the next line, so a
  // copy is needed.
  const ProdutoModel escolhido = produto;
  fecharLista();
  if (options_.onSelected) options_.onSelected(escolhido);
  if (!options_.clearAfterSelect) {
    // Without the flag, writing the chosen product into the box would search for it and reopen the
    // list.
    buscaSuspensa_ = true;
    box_->setText(escolhido.codigoInterno + QStringLiteral(" — ") + escolhido.descricao);
    buscaSuspensa_ = false;
  }
  limparERefocar();
}

void AppProductSearchAutocomplete::limparERefocar() {
  if (!options_.clearAfterSelect) return;
  // Deferred to the next event-loop turn, so that it comes after the rest of the key handling in
  // the box, which may still move the focus once its submit callback returns.
  QTimer::singleShot(0, this, [this] {
    buscaSuspensa_ = true;
    box_->input()->clear();
    buscaSuspensa_ = false;
    fecharLista();
    if (options_.externalController) options_.externalController->clear();
    if (options_.refocusAfterSelect) requestFocus();
  });
}

// Unlike limparERefocar this acts at once, ignores clearAfterSelect and reports through onClear.
void AppProductSearchAutocomplete::clear(bool refocar) {
  buscaSuspensa_ = true;
  box_->input()->clear();
  buscaSuspensa_ = false;
  fecharLista();
  if (options_.externalController) options_.externalController->clear();
  if (options_.onClear) options_.onClear();
  if (refocar) requestFocus();
}

void AppProductSearchAutocomplete::requestFocus() {
  box_->input()->setFocus(Qt::OtherFocusReason);
  // Takes the focus from the box for a moment; eventFilter sends it back on the next turn, well
  // before the 150 ms check that would close the list.
  if (options_.externalFocus) options_.externalFocus->setFocus(Qt::OtherFocusReason);
}

bool AppProductSearchAutocomplete::eventFilter(QObject* watched, QEvent* event) {
  if (watched == options_.externalFocus && event->type() == QEvent::FocusIn && !box_->input()->hasFocus()) {
    // the screen's focus handle passes the focus on to the box
    QTimer::singleShot(0, this, [this] { box_->input()->setFocus(Qt::OtherFocusReason); });
  }
  // The delay also matters for Enter: the box drops its focus before calling aoConfirmar, and the
  // list must still be visible for escolherDestacado to read its row. If the focus is back within
  // 150 ms, the list stays open.
  if (watched == box_->input() && event->type() == QEvent::FocusOut) {
    // a click on the list takes no focus (NoFocus), so leaving the box closes it
    QTimer::singleShot(150, this, [this] {
      if (!box_->input()->hasFocus()) fecharLista();
    });
  }
  return QWidget::eventFilter(watched, event);
}
