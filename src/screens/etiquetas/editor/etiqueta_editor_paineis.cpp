// The editor's side panels: the palette on the left, and on the right the label settings or
// the selected element's properties; and the size dialog.
#include "screens/etiquetas/editor/etiqueta_editor_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>

#include "core/widgets/app_toast.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/labels/etiqueta_codigo_barras_helper.h"

namespace {

// A thirteen-digit sample that passes the EAN-13 check: the digits in odd places add up to 36,
// those in even places to 33 times 3 = 99, together 135, and 5 more reach 140, hence the final 5.
// montarControlesBarras uses it where a code is absent or blank.
const QString kCodigoExemplo = QStringLiteral("7891234567895");
// Item data for the choice "no field, fixed code". It is deliberately not empty, because the
// handler of that list ignores empty data. It is not written into an element: choosing it clears
// fieldKey instead.
const QString kPersonalizado = QStringLiteral("__custom__");

// One decimal in Brazilian notation, so 12.5 becomes "12,5" and 1234 becomes "1.234,0". The size
// dialog puts these texts into its fields and reads them back with lerDecimal, so the two have to
// agree on the decimal comma.
QString umaCasa(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 1); }
QString mmTexto(double v) { return umaCasa(v) + QStringLiteral(" mm"); }

// The small factories here create their widget without a parent. The layout it is added to gives
// it one, and with it an owner; a widget that never enters a layout would have to be deleted by
// the caller.
QLabel* titulo(const QString& t) {
  auto* l = new QLabel(t);
  l->setStyleSheet(QStringLiteral("font-weight:600;color:#334155;border:none;"));
  return l;
}
// Wrapping matters here: the hints are whole sentences, and without it one of them would ask for
// more width than a fixed-width panel has.
QLabel* nota(const QString& t) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color:#64748B;font-size:11px;border:none;"));
  return l;
}
// Returns the frame to place in a layout and hands the layout inside it back through `dentro`,
// whose previous value is overwritten. Callers add the frame once and then fill `dentro`.
QFrame* caixa(QVBoxLayout*& dentro) {
  auto* f = new QFrame;
  // The selector names this one object. A plain QFrame rule would also reach the labels inside the
  // box, since QLabel derives from QFrame, and draw a border around each of them.
  f->setStyleSheet(QStringLiteral("QFrame#caixaPainel{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:6px;}"));
  f->setObjectName(QStringLiteral("caixaPainel"));
  dentro = new QVBoxLayout(f);
  dentro->setContentsMargins(10, 8, 10, 8);
  dentro->setSpacing(6);
  return f;
}
QPushButton* botaoPequeno(const QString& t, const QString& nome = {}) {
  auto* b = new QPushButton(t);
  if (!nome.isEmpty()) b->setObjectName(nome);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}
// False for zero and negative values, and also for NaN. The rectangle controls use it to tell a
// real border width from one that is not set.
bool positivo(double v) { return v > 0; }

// The side panels are 320 px wide: lists and chip rows give up width instead of being cut.
void caberNaLargura(QWidget* raiz) {
  // The searches below are recursive but see only widgets already in the tree, so this runs as the
  // last step of each panel build. Widgets added afterwards keep their natural widths.
  for (auto* c : raiz->findChildren<QComboBox*>()) {
    // The width hint now comes from ten characters rather than from the longest entry, so a long
    // label such as a barcode field name cannot push the panel wider.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(10);
  }
  for (auto* b : raiz->findChildren<QPushButton*>())
    if (b->isCheckable() || b->objectName() == QLatin1String("itemPaleta") || b->sizeHint().width() > 140) {
      // Three kinds of button qualify: checkable chips, palette items and those whose hint is over
      // 140 px. With the Ignored policy the layout disregards the width of their text and shares
      // out the room there is, while the height stays fixed.
      b->setMinimumWidth(0);
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
  for (auto* l : raiz->findChildren<QLabel*>()) l->setMinimumWidth(0);
}

// A field of the palette: what the item adds.
struct ItemPaleta {
  // A key from gruposPaleta, or empty for the "Elementos" tab. An item with a key that is not in
  // that list would show up on neither tab.
  QString grupo;
  // Both the button's caption and the key by which adicionarItemPaleta finds the item again, so it
  // has to be unique over both tabs: with two equal labels the first one in the list would be
  // added for either button.
  QString rotulo;
  LabelElementType tipo;
  // The data field the new element is bound to; unset for fixed texts and shapes. The palette
  // search also looks in this key.
  std::optional<QString> campo;
  std::optional<QString> texto;
  // Millimetres. Unset means 30, except for a line, whose width is taken from the label and not
  // from here.
  std::optional<double> largura;
  double altura;
  // Unset style values get their defaults in adicionarItemPaleta: size 10, weight NORMAL, black,
  // and EAN-13 as the symbology.
  std::optional<double> fonte;
  std::optional<QString> peso;
  std::optional<QString> cor;
  std::optional<LabelBarcodeFormat> simbologia;
  QString nomeMensagem;  // empty: the label
};

// The order here is the order on screen. The first string is the key that ties items to their
// group, names the header button and is remembered in gruposAbertos_; the second is only shown.
const QList<std::pair<QString, QString>>& gruposPaleta() {
  static const QList<std::pair<QString, QString>> g{{"produto", "Produto"},
                                                    {"preco", "Preço"},
                                                    {"promocao", "Promoção"},
                                                    {"estoque", "Estoque / Lote"},
                                                    {"empresa", "Empresa"}};
  return g;
}

// The rows fill ItemPaleta by position, so a member inserted in the middle of the struct shifts
// the meaning of every row. The list is built once and not changed after that, which is why
// reconstruirPaleta can hold pointers to its items.
const QList<ItemPaleta>& itensPaleta() {
  using T = LabelElementType;
  const auto n = std::nullopt;
  static const QList<ItemPaleta> itens{
      {"produto", "Nome do Produto", T::field, "product.name", n, n, 8, 10, "BOLD", n, n, {}},
      {"produto", "Código Interno", T::field, "product.internal_code", n, n, 5, 8, n, n, n, {}},
      {"produto", "Código de Barras (EAN / CODE128)", T::barcode, "product.barcode", n, n, 12, n, n, n,
       LabelBarcodeFormat::ean13, {}},
      {"produto", "QR Code", T::barcode, "product.barcode", n, 14, 14, n, n, n, LabelBarcodeFormat::qrcode, {}},
      {"produto", "Unidade de Medida", T::field, "product.unit", n, n, 5, 8, n, n, n, {}},
      {"produto", "Categoria", T::field, "product.category", n, n, 5, 8, n, n, n, {}},
      {"produto", "Marca / Fornecedor", T::field, "product.brand", n, n, 5, 8, n, n, n, {}},
      {"produto", "Foto do Produto", T::image, "product.image", n, 16, 16, n, n, n, n, {}},
      {"preco", "Preço de Venda Vigente", T::field, "product.sale_price", n, n, 12, 18, "BOLD", "#16A34A", n, {}},
      {"preco", "Preço Normal / Anterior", T::field, "product.regular_price", n, n, 6, 9, n, "#64748B", n, {}},
      {"preco", "Preço por Unidade (Ex: R$ 24,90 / UN)", T::field, "product.price_per_unit", n, n, 5, 8, n, n, n, {}},
      {"preco", "Condição Atacado (A partir de X un: R$ Y)", T::field, "product.wholesale_price", n, n, 5, 8, n, n, n,
       {}},
      {"promocao", "Mensagem \"OFERTA\"", T::text, n, "OFERTA ESPECIAL", n, 5, 9, "BOLD", "#DC2626", n, {}},
      {"promocao", "Desconto (%)", T::field, "product.discount_percent", n, n, 6, 10, "BOLD", "#DC2626", n, {}},
      {"promocao", "Validade da Promoção", T::field, "product.promotion_valid_until", n, n, 5, 8, n, n, n, {}},
      {"estoque", "Número do Lote", T::field, "product.lot_number", n, n, 5, 8, "BOLD", n, n, {}},
      {"estoque", "Data de Validade", T::field, "product.expiry_date", n, n, 6, 9, "BOLD", "#DC2626", n, {}},
      {"estoque", "Data de Fabricação", T::field, "product.manufacturing_date", n, n, 5, 8, n, n, n, {}},
      {"empresa", "Nome da Empresa", T::field, "company.trade_name", n, n, 5, 8, n, n, n, {}},
      {"empresa", "CNPJ", T::field, "company.cnpj", n, n, 5, 7.5, n, n, n, {}},
      {"empresa", "Logo da Empresa", T::image, "company.logo", n, 20, 12, n, n, n, n, {}},
      // "Elementos" tab
      {"", "Texto Fixo", T::text, n, "TEXTO", 25, 6, n, n, n, n, {}},
      {"", "Linha Divisória", T::line, n, n, n, 1, n, n, n, n, {}},
      {"", "Retângulo / Moldura", T::rectangle, n, n, 25, 15, n, n, n, n, "Moldura Retangular"},
  };
  return itens;
}

// The families offered for text elements. A name being listed does not mean it is installed; Qt
// then draws with a substitute. "Inter" is also the fallback that the text controls and the
// overflow check use for an empty family.
const QStringList& familias() {
  static const QStringList f{"Inter",   "Roboto",  "Open Sans", "Montserrat", "Poppins",     "Arial",
                             "Arial Narrow", "Segoe UI", "Calibri", "Tahoma", "Verdana", "Consolas",
                             "Courier New", "Times New Roman"};
  return f;
}

}  // namespace

// ---- palette ------------------------------------------------------------------------------

QWidget* EtiquetaEditorScreen::criarPaleta() {
  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("paletaEditor"));
  painel->setFixedWidth(250);
  painel->setStyleSheet(QStringLiteral("QFrame#paletaEditor{background:white;border-right:1px solid #E2E8F0;}"));
  auto* l = new QVBoxLayout(painel);
  l->setContentsMargins(8, 10, 8, 8);
  l->addWidget(titulo(QStringLiteral("Elementos e Campos")));
  auto* busca = new QLineEdit;
  busca->setObjectName(QStringLiteral("buscaPaleta"));
  busca->setPlaceholderText(QStringLiteral("Buscar campos ou elementos..."));
  busca->setClearButtonEnabled(true);
  // Runs on each keystroke and also when the clear button empties the field, so the list returns
  // to its groups without further handling.
  connect(busca, &QLineEdit::textChanged, this, &EtiquetaEditorScreen::definirBuscaPaleta);
  l->addWidget(busca);
  abasPaleta_ = new QTabWidget;
  abasPaleta_->setObjectName(QStringLiteral("abasPaleta"));
  // Builds one scrollable tab and hands its empty content widget back through the reference. The
  // horizontal bar is off, so the content has to fit the width, which caberNaLargura sees to.
  auto pagina = [](QWidget*& conteudo) {
    auto* rol = new QScrollArea;
    rol->setWidgetResizable(true);
    rol->setFrameShape(QFrame::NoFrame);
    rol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conteudo = new QWidget;
    rol->setWidget(conteudo);
    return rol;
  };
  abasPaleta_->addTab(pagina(paginaCampos_), QStringLiteral("Campos do Sistema"));
  abasPaleta_->addTab(pagina(paginaElementos_), QStringLiteral("Elementos"));
  l->addWidget(abasPaleta_, 1);
  // Has to follow both addTab calls: the rebuild uses paginaCampos_ and paginaElementos_, and
  // these are set only when `pagina` runs.
  reconstruirPaleta();
  return painel;
}

// Search text is trimmed and lowered here, and the labels are lowered when compared, so case does
// not matter. Accents do: "preco" does not find "Preço de Venda Vigente".
void EtiquetaEditorScreen::definirBuscaPaleta(const QString& texto) {
  buscaPaleta_ = texto.trimmed().toLower();
  reconstruirPaleta();
}

void EtiquetaEditorScreen::reconstruirPaleta() {
  // a search shows every matching item, also of closed groups
  const auto combina = [this](const ItemPaleta& it) {
    // An empty search lets everything through. Otherwise the text may stand anywhere in the label
    // or in the field key: "brand" finds "Marca / Fornecedor" through product.brand.
    return buscaPaleta_.isEmpty() || it.rotulo.toLower().contains(buscaPaleta_) ||
           it.campo.value_or(QString()).toLower().contains(buscaPaleta_);
  };
  for (QWidget* pagina : {paginaCampos_, paginaElementos_}) {
    // A widget takes a new layout only when it has none, so the old one goes first. Deleting a
    // layout leaves its widgets alive as children of the page, which is why they are removed one
    // by one below.
    delete pagina->layout();
    for (QWidget* w : pagina->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Hidden and detached at once, so the old buttons neither show nor turn up in later child
      // searches, but destroyed only back in the event loop. A group header's own click leads
      // here, and deleting it on the spot would destroy the sender in the middle of its signal.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
  }
  auto botaoItem = [this](const ItemPaleta& it, const QString& marca) {
    auto* b = new QPushButton(it.rotulo + QStringLiteral("   ") + marca);
    b->setObjectName(QStringLiteral("itemPaleta"));
    // The caption may carry a mark such as "+", so the bare label is kept as a property of the
    // button.
    b->setProperty("rotulo", it.rotulo);
    b->setToolTip(it.rotulo);
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:5px 8px;border:1px solid #E2E8F0;"
                                    "border-radius:4px;background:white;}QPushButton:hover{background:#F1F5F9;}"));
    // The click carries the label by value, and adicionarItemPaleta looks the item up again from
    // it.
    const QString rotulo = it.rotulo;
    connect(b, &QPushButton::clicked, this, [this, rotulo] { adicionarItemPaleta(rotulo); });
    return b;
  };

  auto* lc = new QVBoxLayout(paginaCampos_);
  lc->setContentsMargins(2, 6, 2, 6);
  lc->setSpacing(4);
  // Counts only items of open groups. During a search each group with a match is open, so zero
  // then means that nothing matched; without a search zero may just mean that the groups are
  // closed, and the note below is therefore tied to the search.
  int achados = 0;
  for (const auto& [chave, nome] : gruposPaleta()) {
    QList<const ItemPaleta*> itens;
    for (const ItemPaleta& it : itensPaleta())
      if (it.grupo == chave && combina(it)) itens << &it;
    // A group without matching items loses its header too, so a search leaves only headers with
    // something under them.
    if (itens.isEmpty()) continue;
    const bool aberto = !buscaPaleta_.isEmpty() || gruposAbertos_.contains(chave);
    auto* cab = new QPushButton(nome + (aberto ? QStringLiteral("  ▴") : QStringLiteral("  ▾")));
    cab->setObjectName(QStringLiteral("grupoPaleta_") + chave);
    cab->setFlat(true);
    cab->setStyleSheet(QStringLiteral("text-align:left;font-weight:600;color:#475569;padding:4px;"));
    // A toggle: remove() reports whether the key was in the set, and it is inserted only if it was
    // not. During a search the set still changes, but the group stays open until the search is
    // cleared. The key is copied because the handler outlives this loop.
    connect(cab, &QPushButton::clicked, this, [this, c = chave] {
      if (!gruposAbertos_.remove(c)) gruposAbertos_.insert(c);
      reconstruirPaleta();
    });
    lc->addWidget(cab);
    if (!aberto) continue;
    for (const ItemPaleta* it : itens) {
      lc->addWidget(botaoItem(*it, QString()));
      ++achados;
    }
  }
  if (!buscaPaleta_.isEmpty() && achados == 0) lc->addWidget(nota(QStringLiteral("Nenhum campo encontrado.")));
  lc->addStretch(1);
  caberNaLargura(paginaCampos_);

  auto* le = new QVBoxLayout(paginaElementos_);
  le->setContentsMargins(2, 6, 2, 6);
  le->setSpacing(4);
  // This tab has no groups to close, so the count alone decides about the note: zero can only come
  // from a search.
  int graficos = 0;
  for (const ItemPaleta& it : itensPaleta())
    if (it.grupo.isEmpty() && combina(it)) {
      le->addWidget(botaoItem(it, QStringLiteral("+")));
      ++graficos;
    }
  if (graficos == 0) le->addWidget(nota(QStringLiteral("Nenhum elemento encontrado.")));
  le->addStretch(1);
  caberNaLargura(paginaElementos_);
}

// Adds the palette item with this label and returns true; an unknown label returns false and
// leaves the template, the selection and the focus alone.
bool EtiquetaEditorScreen::adicionarItemPaleta(const QString& rotulo) {
  const auto& itens = itensPaleta();
  const auto it = std::find_if(itens.cbegin(), itens.cend(), [&](const ItemPaleta& i) { return i.rotulo == rotulo; });
  if (it == itens.cend()) return false;
  const auto& m = estado_.modelo();
  EtiquetaElementoModel e;
  e.elementType = it->tipo;
  e.fieldKey = it->campo;
  e.staticText = it->texto;
  // A line spans the label less 4 mm: on a 50 mm label it starts 46 mm wide. Other items use their
  // own width or 30 mm.
  e.widthMm = it->tipo == LabelElementType::line ? m.widthMm - 4 : it->largura.value_or(30);
  e.heightMm = it->altura;
  e.fontFamily = QStringLiteral("Inter");
  e.fontSize = it->fonte.value_or(10);
  e.fontWeight = it->peso.value_or(QStringLiteral("NORMAL"));
  e.color = it->cor.value_or(QStringLiteral("#000000"));
  e.barcodeFormat = it->simbologia.value_or(LabelBarcodeFormat::ean13);
  e.createdAt = e.updatedAt = QDateTime::currentDateTime();
  e.createdBy = e.updatedBy = QStringLiteral("user");
  // No position is set above, since this call places the element and may also adapt its size to
  // the label.
  estado_.adicionarNovoElemento(e);
  atualizarTela();
  // The message uses nomeMensagem where the caption reads badly in a sentence: the "Retângulo /
  // Moldura" button reports "Moldura Retangular".
  AppToast::info(this, (it->nomeMensagem.isEmpty() ? it->rotulo : it->nomeMensagem) +
                           QStringLiteral(" adicionado à etiqueta!"));
  // Takes the keyboard focus away from the palette button just clicked, so the next keys go to the
  // canvas and a space bar does not add the item again.
  canvas_->setFocus();
  return true;
}

// ---- right panel ----------------------------------------------------------------------------

QWidget* EtiquetaEditorScreen::criarPainelElemento() {
  painelDireito_ = new QStackedWidget;
  painelDireito_->setObjectName(QStringLiteral("painelDireito"));
  painelDireito_->setFixedWidth(320);
  painelDireito_->setStyleSheet(QStringLiteral("QStackedWidget#painelDireito{background:white;border-left:1px solid #E2E8F0;}"));
  // The order of the addWidget calls fixes the page indexes: the label settings are page 0 and the
  // element's properties page 1.
  painelDireito_->addWidget(criarPainelConfiguracao());

  auto* rol = new QScrollArea;
  rol->setWidgetResizable(true);
  rol->setFrameShape(QFrame::NoFrame);
  rol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* base = new QWidget;
  base->setObjectName(QStringLiteral("painelPropriedades"));
  // The column lives as long as the panel. reconstruirPainelElemento empties and refills it, while
  // the scroll area and this base widget stay.
  colunaElemento_ = new QVBoxLayout(base);
  colunaElemento_->setContentsMargins(12, 12, 12, 12);
  rol->setWidget(base);
  painelDireito_->addWidget(rol);
  return painelDireito_;
}

// The common path for the element controls. `mudar` edits a copy of the current selection, the
// copy goes back into the state, and the screen is refreshed. Handlers thus start from the element
// as it is now, not as it was when the panel was built. `mudar` runs before this returns, so
// callers may capture locals by reference. Without a selection nothing happens.
void EtiquetaEditorScreen::alterarSelecionado(const std::function<void(EtiquetaElementoModel&)>& mudar) {
  if (!estado_.selecionado()) return;
  EtiquetaElementoModel e = *estado_.selecionado();
  mudar(e);
  estado_.atualizarElementoSelecionado(e);
  atualizarTela();
}

// The counterpart of alterarSelecionado for the whole label. With `registrar` the change becomes
// an undo step; without it the template is only replaced, and whoever calls it so has to record
// the final state later.
void EtiquetaEditorScreen::alterarModelo(const std::function<void(EtiquetaModeloModel&)>& mudar, bool registrar) {
  EtiquetaModeloModel m = estado_.modelo();
  mudar(m);
  if (registrar)
    estado_.atualizarTemplate(m);
  else
    estado_.substituirSemRegistro(m);
  atualizarTela();
}

// Lays the text out at the current zoom, in lines as wide as the box, and compares the result with
// the box in pixels. Types other than text and field are never reported. The answer uses the
// loaded data, so it can change with the product shown.
bool EtiquetaEditorScreen::elementoTemTextoExcedente(const EtiquetaElementoModel& e) const {
  if (e.elementType != LabelElementType::text && e.elementType != LabelElementType::field) return false;
  const QString chave = e.fieldKey.value_or(QString());
  // The two price fields are not measured: they count as too tight below 12 mm of width or 6 mm of
  // height, whatever the price and the font size.
  if (chave == QLatin1String("product.sale_price") || chave == QLatin1String("product.regular_price"))
    return e.widthMm < 12 || e.heightMm < 6;
  QString conteudo = e.staticText.value_or(QString());
  // A loaded value replaces the fixed text, even when it is empty. A bound field without loaded
  // data falls back to the fixed text, and if that and both affixes are empty there is nothing to
  // overflow.
  if (e.fieldKey && dados_.contains(chave)) conteudo = dados_.value(chave).toString();
  if (e.prefix) conteudo.prepend(*e.prefix);
  if (e.suffix) conteudo.append(*e.suffix);
  if (conteudo.isEmpty()) return false;
  const double z = estado_.zoom();
  const double s = estado_.escala();
  QFont f(e.fontFamily.isEmpty() ? QStringLiteral("Inter") : e.fontFamily);
  // Points to pixels at 96 dpi: size 10 at zoom 3 gives 10 × 3 × 96 / 72 = 40 px. At least 1,
  // because Qt refuses a pixel size of zero or less.
  f.setPixelSize(std::max(1, int(std::lround(e.fontSize * z * 96.0 / 72.0))));
  f.setBold(e.fontWeight.toUpper() == QLatin1String("BOLD"));
  QTextLayout layout(conteudo, f);
  QTextOption op;
  // Breaks between words where possible and inside a word otherwise, so a long word without spaces
  // grows in height instead of running out at the side.
  op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(op);
  const double maxW = e.widthMm * s;
  // Each line counts as 1.15 times the font height. With a font height of 48 px a line takes 55.2
  // px, so two lines need 110.4 px, while a box 8 mm high has about 90.7 px at zoom 3 and is
  // reported.
  const double linha = QFontMetricsF(f).height() * 1.15;
  double altura = 0, largura = 0;
  layout.beginLayout();
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    // The width has to be set before the next createLine: it decides how much text this line takes
    // and so where the next one begins.
    l.setLineWidth(maxW);
    largura = std::max(largura, l.naturalTextWidth());
    altura += linha;
  }
  layout.endLayout();
  // One pixel of slack absorbs rounding. Since lines wrap at maxW, the width test matters mainly
  // when a single character is wider than the box.
  return altura > e.heightMm * s + 1 || largura > maxW + 1;
}

// Refills the property column for the selected element. Without a selection, or while the fixed
// text is being typed, the old widgets stay as they are.
void EtiquetaEditorScreen::reconstruirPainelElemento() {
  const auto& sel = estado_.selecionado();
  if (!sel) return;
  // typing in "Conteúdo do Texto" keeps its box: the panel is rebuilt for other changes only
  if (editandoTexto_) return;
  // takeAt hands the item over to the caller, who must delete it, but a widget inside is not
  // deleted with its item. Widgets, nested layouts and the final stretch therefore need different
  // handling.
  while (QLayoutItem* item = colunaElemento_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      // Deferred because the rebuild can be set off by a signal of one of these very widgets, such
      // as a click on an alignment button.
      w->deleteLater();
    } else if (QLayout* sub = item->layout()) {
      QList<QWidget*> filhos;
      // Rows and the position grid are layouts, some with widgets several levels down. The
      // recursion empties each level before deleting it and collects the widgets, which would
      // otherwise stay visible on the base widget without a layout.
      std::function<void(QLayout*)> juntar = [&](QLayout* lay) {
        while (QLayoutItem* i = lay->takeAt(0)) {
          if (i->widget()) filhos << i->widget();
          if (i->layout()) juntar(i->layout());
          delete i;
        }
      };
      juntar(sub);
      for (QWidget* w : filhos) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
      // For a nested layout the item is the layout itself, so this deletes it; the `continue`
      // keeps the general delete below from freeing it twice.
      delete item;
      continue;
    }
    delete item;
  }
  // A copy, so the helpers work with one steady set of values while the column is built.
  const EtiquetaElementoModel e = *sel;
  painelElementoDe_ = e.id;
  auto* l = colunaElemento_;

  auto* topo = new QHBoxLayout;
  topo->addWidget(titulo(QStringLiteral("Propriedades do Elemento")), 1);
  auto* remover = botaoPequeno(QStringLiteral("Remover"), QStringLiteral("removerElemento"));
  remover->setToolTip(QStringLiteral("Remover Elemento"));
  connect(remover, &QPushButton::clicked, this, [this] {
    if (estado_.selecionado()) estado_.excluirElemento(estado_.selecionado()->id);
    atualizarTela();
  });
  topo->addWidget(remover);
  l->addLayout(topo);

  QString t1 = QStringLiteral("Elemento de Texto"), t2 = QStringLiteral("Texto livre na etiqueta");
  const QString chave = e.fieldKey.value_or(QString());
  // The field keys are tested before the element type, so a barcode bound to product.name gets the
  // heading of the name, not that of a barcode.
  if (chave == QLatin1String("product.sale_price") || chave == QLatin1String("product.regular_price")) {
    t1 = QStringLiteral("Preço de Venda");
    t2 = QStringLiteral("Exibe o preço atual do produto");
  } else if (chave == QLatin1String("product.name")) {
    t1 = QStringLiteral("Nome do Produto");
    t2 = QStringLiteral("Descrição comercial do produto");
  } else if (e.elementType == LabelElementType::barcode) {
    t1 = QStringLiteral("Código de Barras");
    t2 = QStringLiteral("Código legível por leitor ótico");
  }
  QVBoxLayout* cab = nullptr;
  auto* card = caixa(cab);
  auto* c1 = titulo(t1);
  c1->setObjectName(QStringLiteral("tituloElemento"));
  cab->addWidget(c1);
  cab->addWidget(nota(t2));
  l->addWidget(card);
  if (elementoTemTextoExcedente(e)) {
    auto* aviso = new QLabel(QStringLiteral("O texto ultrapassa a caixa. Reduza o tamanho da fonte ou aumente a largura/altura."));
    aviso->setObjectName(QStringLiteral("avisoExcedente"));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("background:#FEF3C7;color:#92400E;border:1px solid #FCD34D;border-radius:4px;padding:6px;"));
    l->addWidget(aviso);
  }
  auto* div = new QFrame;
  div->setFrameShape(QFrame::HLine);
  div->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  l->addWidget(div);

  // Each type gets its own controls, followed by position and visibility rule. A line is the
  // exception: its section holds orientation, thickness, order and duplication instead. Types
  // without a case of their own, among them the palette's images, get the text controls.
  switch (e.elementType) {
    case LabelElementType::line:
      montarControlesLinha(l, e);
      break;
    case LabelElementType::rectangle:
      montarControlesRetangulo(l, e);
      montarPosicaoERegra(l, e);
      break;
    case LabelElementType::barcode:
      montarControlesBarras(l, e);
      montarPosicaoERegra(l, e);
      break;
    default:
      montarControlesTexto(l, e);
      montarPosicaoERegra(l, e);
      break;
  }
  l->addStretch(1);
  caberNaLargura(colunaElemento_->parentWidget());
}

namespace {
// "−", value, "+" in one row.
QHBoxLayout* passador(QWidget* dono, const QString& nome, const QString& valor, std::function<void()> menos,
                      std::function<void()> mais) {
  // `dono` is the context of both connections, which end when it or the button is destroyed. The
  // buttons do not change the number between them: the label keeps the text given here, and a new
  // value appears when the row is built again.
  auto* h = new QHBoxLayout;
  auto* bm = botaoPequeno(QStringLiteral("−"), nome + QStringLiteral("Menos"));
  auto* v = new QLabel(valor);
  v->setObjectName(nome + QStringLiteral("Valor"));
  v->setAlignment(Qt::AlignCenter);
  v->setMinimumWidth(70);
  v->setStyleSheet(QStringLiteral("border:1px solid #E2E8F0;border-radius:4px;padding:3px;background:white;"));
  auto* bp = botaoPequeno(QStringLiteral("+"), nome + QStringLiteral("Mais"));
  QObject::connect(bm, &QPushButton::clicked, dono, std::move(menos));
  QObject::connect(bp, &QPushButton::clicked, dono, std::move(mais));
  h->addWidget(bm);
  h->addWidget(v, 1);
  h->addWidget(bp);
  return h;
}
// The state is set before the caller connects `toggled`. Connected earlier, building the panel
// would already run the handler and change the template.
QCheckBox* chave(const QString& texto, const QString& nome, bool valor) {
  auto* c = new QCheckBox(texto);
  c->setObjectName(nome);
  c->setChecked(valor);
  return c;
}
// One step, held within lo and hi and rounded to hundredths. The rounding removes binary residue,
// so 0.4 + 0.2 gives 0.6 and not 0.6000000000000001; the clamp makes 0.2 − 0.2 stay at 0.2 when lo
// is 0.2.
double passo(double v, double d, double lo, double hi) { return std::round(std::clamp(v + d, lo, hi) * 100.0) / 100.0; }
}  // namespace

// fieldKey decides the first control: bound elements get a list of fields, the others a text box.
// The style controls after it are the same for both.
void EtiquetaEditorScreen::montarControlesTexto(QVBoxLayout* l, const EtiquetaElementoModel& e) {
  if (e.fieldKey) {
    l->addWidget(titulo(QStringLiteral("Campo do elemento")));
    auto* cb = new QComboBox;
    cb->setObjectName(QStringLiteral("campoElemento"));
    const auto& defs = EtiquetaCampoRegistro::fields();
    const bool conhecido = std::any_of(defs.cbegin(), defs.cend(), [&](const auto& d) { return d.key == *e.fieldKey; });
    // A key that is not in the registry gets an entry of its own at the top. Without it findData
    // would return -1, and the list would show no choice although the element is bound.
    if (!conhecido) {
      cb->addItem(*e.fieldKey + QStringLiteral(" (Personalizado)"), *e.fieldKey);
      QFont f = cb->font();
      f.setBold(true);
      cb->setItemData(0, f, Qt::FontRole);
    }
    for (const auto& d : defs) {
      cb->addItem(d.label + QStringLiteral(" [") + d.category + QStringLiteral("]"), d.key);
      if (d.key == *e.fieldKey) {
        QFont f = cb->font();
        f.setBold(true);
        cb->setItemData(cb->count() - 1, f, Qt::FontRole);
      }
    }
    cb->setCurrentIndex(cb->findData(*e.fieldKey));
    // `activated` fires only for a choice made by the user, not for setCurrentIndex, so filling
    // the list does not write back to the element. The same holds for the other lists in these
    // panels.
    connect(cb, &QComboBox::activated, this, [this, cb](int i) {
      const QString k = cb->itemData(i).toString();
      if (k.isEmpty()) return;
      alterarSelecionado([&](EtiquetaElementoModel& x) { x.fieldKey = k; });
    });
    l->addWidget(cb);
  } else {
    l->addWidget(titulo(QStringLiteral("Conteúdo do Texto")));
    auto* t = new QLineEdit(e.staticText.value_or(QString()));
    t->setObjectName(QStringLiteral("texto"));
    t->setCursorPosition(int(t->text().size()));
    connect(t, &QLineEdit::textEdited, this, [this](const QString& s) {
      // The flag covers the whole call, refresh included, so reconstruirPainelElemento returns
      // early and does not replace the box being typed in. It has to drop again right after, or
      // later changes would no longer reach the panel.
      editandoTexto_ = true;
      alterarSelecionado([&](EtiquetaElementoModel& x) { x.staticText = s; });
      editandoTexto_ = false;
    });
    l->addWidget(t);
  }

  const QString familia = e.fontFamily.isEmpty() ? QStringLiteral("Inter") : e.fontFamily;
  auto* hf = new QHBoxLayout;
  hf->addWidget(titulo(QStringLiteral("Fonte Tipográfica")), 1);
  hf->addWidget(nota(familia));
  l->addLayout(hf);
  auto* cf = new QComboBox;
  cf->setObjectName(QStringLiteral("fonteElemento"));
  QStringList lista = familias();
  // A family saved in the template but not listed here goes to the top, so it can be shown as the
  // current one and is not lost by opening the panel.
  if (!lista.contains(familia)) lista.prepend(familia);
  for (const QString& f : lista) {
    // The caption of "Inter" carries a suffix, so the bare family name is stored as item data;
    // both the lookup and the handler use that, not the caption.
    cf->addItem(f == QLatin1String("Inter") ? f + QStringLiteral(" (Padrão)") : f, f);
    QFont fonte(f);
    fonte.setBold(f == familia);
    cf->setItemData(cf->count() - 1, fonte, Qt::FontRole);
  }
  cf->setCurrentIndex(cf->findData(familia));
  connect(cf, &QComboBox::activated, this, [this, cf](int i) {
    const QString f = cf->itemData(i).toString();
    if (!f.isEmpty()) alterarSelecionado([&](EtiquetaElementoModel& x) { x.fontFamily = f; });
  });
  l->addWidget(cf);

  l->addWidget(titulo(QStringLiteral("Tamanho da fonte")));
  // The size is shown rounded but stepped from its exact value: 7.5 reads "8", and one click on
  // minus makes it 6.5.
  l->addLayout(passador(
      this, QStringLiteral("fonte"), QString::number(std::lround(e.fontSize)),
      [this] {
        // Size 6 is the floor, so 6.5 goes to 6 and not to 5.5. Going up has no limit here.
        alterarSelecionado([](EtiquetaElementoModel& x) { x.fontSize = std::max(6.0, x.fontSize - 1); });
      },
      [this] { alterarSelecionado([](EtiquetaElementoModel& x) { x.fontSize += 1; }); }));

  l->addWidget(titulo(QStringLiteral("Alinhamento")));
  auto* ha = new QHBoxLayout;
  for (const auto& [rot, cod] : QList<std::pair<QString, QString>>{{"Esquerda", "LEFT"}, {"Centro", "CENTER"}, {"Direita", "RIGHT"}}) {
    auto* b = botaoPequeno(rot, QStringLiteral("alinhar") + cod);
    b->setCheckable(true);
    // The buttons are not in a group that would keep them exclusive. Which one is down comes from
    // textAlign each time the panel is built.
    b->setChecked(e.textAlign == cod);
    connect(b, &QPushButton::clicked, this, [this, c = cod] {
      alterarSelecionado([&](EtiquetaElementoModel& x) { x.textAlign = c; });
    });
    ha->addWidget(b);
  }
  l->addLayout(ha);

  auto* negrito = chave(QStringLiteral("Negrito"), QStringLiteral("negrito"), e.fontWeight == QLatin1String("BOLD"));
  connect(negrito, &QCheckBox::toggled, this, [this](bool on) {
    alterarSelecionado([&](EtiquetaElementoModel& x) { x.fontWeight = on ? QStringLiteral("BOLD") : QStringLiteral("NORMAL"); });
  });
  l->addWidget(negrito);

  l->addWidget(titulo(QStringLiteral("Cor")));
  auto* hc = new QHBoxLayout;
  for (const auto& [cor, nome] : QList<std::pair<QString, QString>>{
           {"#000000", "Preto"}, {"#475569", "Cinza escuro"}, {"#94A3B8", "Cinza claro"}, {"#FFFFFF", "Branco (sobre fundo preto)"}}) {
    auto* b = new QPushButton;
    // The name is the colour without its "#", for example cor475569.
    b->setObjectName(QStringLiteral("cor") + cor.mid(1));
    b->setToolTip(nome);
    b->setFixedSize(26, 26);
    // Upper and lower case hex digits count as equal. A colour outside these four leaves all the
    // buttons with the thin border.
    const bool atual = e.color.compare(cor, Qt::CaseInsensitive) == 0;
    b->setStyleSheet(QStringLiteral("background:%1;border-radius:13px;border:%2px solid %3;")
                         .arg(cor, atual ? QStringLiteral("3") : QStringLiteral("1"),
                              atual ? QStringLiteral("#2563EB") : QStringLiteral("#CBD5E1")));
    connect(b, &QPushButton::clicked, this, [this, c = cor] { alterarSelecionado([&](EtiquetaElementoModel& x) { x.color = c; }); });
    hc->addWidget(b);
  }
  hc->addStretch(1);
  l->addLayout(hc);
  l->addWidget(nota(QStringLiteral("Impressoras térmicas imprimem só em preto; cinzas saem como pontilhado.")));
  auto* riscado = chave(QStringLiteral("Texto riscado"), QStringLiteral("riscado"), e.isStrikethrough);
  connect(riscado, &QCheckBox::toggled, this, [this](bool on) {
    alterarSelecionado([&](EtiquetaElementoModel& x) { x.isStrikethrough = on; });
  });
  l->addWidget(riscado);
}

void EtiquetaEditorScreen::montarControlesBarras(QVBoxLayout* l, const EtiquetaElementoModel& e) {
  // Finds the code to validate: the loaded value of the bound field, or the fixed text. A field
  // without loaded data, or a blank code, is judged with the sample, so the verdict then concerns
  // the symbology with that sample and not a real product.
  QString codigo;
  if (e.fieldKey)
    codigo = dados_.contains(*e.fieldKey) ? dados_.value(*e.fieldKey).toString().trimmed() : kCodigoExemplo;
  else
    codigo = e.staticText.value_or(QString()).trimmed();
  if (codigo.isEmpty()) codigo = kCodigoExemplo;
  const BarcodeValidationResult r = EtiquetaCodigoBarrasHelper::validate(e.barcodeFormat, codigo);

  l->addWidget(titulo(QStringLiteral("Fonte do Código")));
  auto* fonte = new QComboBox;
  fonte->setObjectName(QStringLiteral("fonteCodigo"));
  const QList<std::pair<QString, QString>> fontes{{"product.barcode", "Código de Barras do Produto"},
                                                  {"product.internal_code", "Código Interno do Produto"},
                                                  {"product.sku", "SKU do Produto"},
                                                  {kPersonalizado, "Código Personalizado Fixo"}};
  const QString atual = e.fieldKey.value_or(kPersonalizado);
  // A bound field outside the usual three is added first with its key as the caption, so the
  // current source can still be shown.
  if (std::none_of(fontes.cbegin(), fontes.cend(), [&](const auto& f) { return f.first == atual; })) fonte->addItem(atual, atual);
  for (const auto& [k, rot] : fontes) fonte->addItem(rot, k);
  fonte->setCurrentIndex(fonte->findData(atual));
  connect(fonte, &QComboBox::activated, this, [this, fonte](int i) {
    const QString k = fonte->itemData(i).toString();
    if (k.isEmpty()) return;
    alterarSelecionado([&](EtiquetaElementoModel& x) {
      // Going to a fixed code puts in the sample only if no text is there. Going back to a field
      // leaves staticText alone, so a fixed code typed earlier returns when the user chooses it
      // again.
      if (k == kPersonalizado) {
        x.fieldKey.reset();
        if (x.staticText.value_or(QString()).trimmed().isEmpty()) x.staticText = kCodigoExemplo;
      } else {
        x.fieldKey = k;
      }
    });
  });
  l->addWidget(fonte);

  if (!e.fieldKey) {
    l->addWidget(nota(QStringLiteral("Código numérico ou alfanumérico")));
    auto* t = new QLineEdit(e.staticText.value_or(QString()));
    t->setObjectName(QStringLiteral("codigoFixo"));
    // The code is stored, trimmed, on Enter and not at each key, so the validation below does not
    // judge a half-typed number.
    connect(t, &QLineEdit::returnPressed, this, [this, t] {
      const QString v = t->text().trimmed();
      alterarSelecionado([&](EtiquetaElementoModel& x) { x.staticText = v; });
    });
    l->addWidget(t);
  }

  l->addWidget(titulo(QStringLiteral("Simbologia do Código de Barras")));
  auto* simb = new QComboBox;
  simb->setObjectName(QStringLiteral("simbologia"));
  const QList<std::pair<LabelBarcodeFormat, QString>> simbologias{
      {LabelBarcodeFormat::ean13, "EAN-13 (Padrão Comercial GS1)"}, {LabelBarcodeFormat::ean8, "EAN-8 (Embalagens Pequenas)"},
      {LabelBarcodeFormat::code128, "Code 128 (Alfanumérico / Interno)"}, {LabelBarcodeFormat::code39, "Code 39 (Alfanumérico)"},
      {LabelBarcodeFormat::upcA, "UPC-A (12 Dígitos)"}, {LabelBarcodeFormat::qrcode, "QR Code 2D"}};
  // The enum travels as an int in the item data and is cast back in the handler, so the order of
  // the entries can change without affecting stored templates.
  for (const auto& [f, rot] : simbologias) simb->addItem(rot, int(f));
  simb->setCurrentIndex(simb->findData(int(e.barcodeFormat)));
  connect(simb, &QComboBox::activated, this, [this, simb](int i) {
    const auto f = LabelBarcodeFormat(simb->itemData(i).toInt());
    alterarSelecionado([&](EtiquetaElementoModel& x) { x.barcodeFormat = f; });
  });
  l->addWidget(simb);

  auto* res = new QLabel((r.isValid ? QStringLiteral("Código pronto e válido para leitura por scanner")
                                    : r.errorMessage.value_or(QStringLiteral("Código incompatível"))));
  res->setObjectName(QStringLiteral("resultadoCodigo"));
  res->setWordWrap(true);
  res->setStyleSheet(r.isValid ? QStringLiteral("background:#DCFCE7;color:#166534;border-radius:4px;padding:6px;")
                               : QStringLiteral("background:#FEE2E2;color:#991B1B;border-radius:4px;padding:6px;"));
  l->addWidget(res);
  if (r.infoMessage) {
    auto* dica = nota(*r.infoMessage);
    dica->setStyleSheet(QStringLiteral("color:#2563EB;font-size:11px;"));
    l->addWidget(dica);
  }
  // Offered only when the code is invalid and the suggested symbology differs from the present
  // one; otherwise the button would change nothing. It switches the format and leaves the code as
  // it is.
  if (!r.isValid && r.fallbackFormat != e.barcodeFormat) {
    const LabelBarcodeFormat f = r.fallbackFormat;
    auto* mudar = botaoPequeno(QStringLiteral("Mudar para ") + LabelCodigos::label(f), QStringLiteral("mudarSimbologia"));
    connect(mudar, &QPushButton::clicked, this, [this, f] { alterarSelecionado([&](EtiquetaElementoModel& x) { x.barcodeFormat = f; }); });
    l->addWidget(mudar);
  }
  auto* mostrar = chave(QStringLiteral("Mostrar código numérico abaixo das barras"), QStringLiteral("mostrarCodigo"), e.barcodeShowText);
  connect(mostrar, &QCheckBox::toggled, this, [this](bool on) { alterarSelecionado([&](EtiquetaElementoModel& x) { x.barcodeShowText = on; }); });
  l->addWidget(mostrar);
}

void EtiquetaEditorScreen::montarControlesLinha(QVBoxLayout* l, const EtiquetaElementoModel& e) {
  // A line has no orientation of its own: the longer side gives the direction and the shorter one
  // the thickness. Equal sides count as horizontal.
  const bool horizontal = e.widthMm >= e.heightMm;
  const double espessura = std::min(e.widthMm, e.heightMm);
  l->addWidget(titulo(QStringLiteral("Orientação da Linha")));
  auto* h = new QHBoxLayout;
  for (bool paraHorizontal : {true, false}) {
    auto* b = botaoPequeno(paraHorizontal ? QStringLiteral("Horizontal") : QStringLiteral("Vertical"),
                           paraHorizontal ? QStringLiteral("linhaHorizontal") : QStringLiteral("linhaVertical"));
    b->setCheckable(true);
    b->setChecked(horizontal == paraHorizontal);
    connect(b, &QPushButton::clicked, this, [this, paraHorizontal] {
      const auto& x = *estado_.selecionado();
      const bool agora = x.widthMm >= x.heightMm;
      // The click has already flipped the checkable button, although the line lies this way. The
      // refresh brings the buttons back in step without adding an undo step.
      if (agora == paraHorizontal) {
        atualizarTela();
        return;
      }
      alterarSelecionado([&](EtiquetaElementoModel& y) {
        // The sides are read first because they are overwritten below. Turning swaps them with
        // minimums: 46 × 1 mm becomes 1 × 46, while 6 × 0.3 becomes 0.5 × 10, so a short or thin
        // line stays visible and easy to grab.
        const double esp = std::min(y.widthMm, y.heightMm);
        const double w = y.widthMm, hh = y.heightMm;
        if (paraHorizontal) {
          y.widthMm = std::max(hh, 10.0);
          y.heightMm = std::max(esp, 0.5);
        } else {
          y.widthMm = std::max(esp, 0.5);
          y.heightMm = std::max(w, 10.0);
        }
      });
    });
    h->addWidget(b);
  }
  l->addLayout(h);
  l->addWidget(titulo(QStringLiteral("Espessura da Linha (mm)")));
  auto mudar = [this](double d) {
    alterarSelecionado([&](EtiquetaElementoModel& y) {
      // The thickness moves in steps of 0.2 mm between 0.2 and 10, starting from the shorter side
      // of the line as it is now.
      y = y.comEspessuraLinha(passo(std::min(y.widthMm, y.heightMm), d, 0.2, 10));
    });
  };
  l->addLayout(passador(this, QStringLiteral("espessura"), mmTexto(espessura), [mudar] { mudar(-0.2); }, [mudar] { mudar(0.2); }));

  // "Ordem e duplicação", collapsed at first
  auto* abrir = botaoPequeno(QStringLiteral("Ordem e duplicação  ▾"), QStringLiteral("ordemDuplicacao"));
  abrir->setCheckable(true);
  auto* corpo = new QWidget;
  auto* lc = new QVBoxLayout(corpo);
  lc->setContentsMargins(0, 0, 0, 0);
  auto* ordem = new QHBoxLayout;
  auto* frente = botaoPequeno(QStringLiteral("Para frente"), QStringLiteral("paraFrente"));
  auto* tras = botaoPequeno(QStringLiteral("Para trás"), QStringLiteral("paraTras"));
  ordem->addWidget(frente);
  ordem->addWidget(tras);
  lc->addLayout(ordem);
  auto* dup = botaoPequeno(QStringLiteral("Duplicar elemento"), QStringLiteral("duplicarElemento"));
  lc->addWidget(dup);
  corpo->setVisible(false);
  connect(abrir, &QPushButton::toggled, corpo, &QWidget::setVisible);
  // The order buttons keep the id of the element this panel was built for; the duplicate button
  // reads the selection at the moment of the click.
  const QString id = e.id;
  connect(frente, &QPushButton::clicked, this, [this, id] {
    estado_.trazerParaFrente(id);
    atualizarTela();
  });
  connect(tras, &QPushButton::clicked, this, [this, id] {
    estado_.enviarParaTras(id);
    atualizarTela();
  });
  connect(dup, &QPushButton::clicked, this, [this] {
    if (estado_.selecionado()) estado_.duplicarElemento(*estado_.selecionado());
    atualizarTela();
  });
  l->addWidget(abrir);
  l->addWidget(corpo);
}

void EtiquetaEditorScreen::montarControlesRetangulo(QVBoxLayout* l, const EtiquetaElementoModel& e) {
  auto* h = new QHBoxLayout;
  h->addWidget(titulo(QStringLiteral("Forma Geométrica")), 1);
  // The shortcut appears from a difference of 0.2 mm. The tiny allowance is for binary fractions:
  // 25.2 − 25 comes out just under 0.2 and should still count.
  if (std::abs(e.widthMm - e.heightMm) >= 0.2 - 1e-9) {
    auto* q = botaoPequeno(QStringLiteral("Tornar Quadrado 1:1"), QStringLiteral("tornarQuadrado"));
    q->setFlat(true);
    connect(q, &QPushButton::clicked, this, [this] {
      // The longer side wins, so the shape only grows: 25 × 15 mm becomes 25 × 25.
      alterarSelecionado([](EtiquetaElementoModel& y) { y.widthMm = y.heightMm = std::max(y.widthMm, y.heightMm); });
    });
    h->addWidget(q);
  }
  l->addLayout(h);
  // A border width that is not positive shows as 0.5 mm. mudarBorda starts from the same value, so
  // from 0 a click on plus gives 0.7 and on minus 0.3, in line with the number on display.
  const double borda = positivo(e.borderWidth) ? e.borderWidth : 0.5;
  l->addWidget(titulo(QStringLiteral("Espessura da Borda (mm)")));
  auto mudarBorda = [this](double d) {
    alterarSelecionado([&](EtiquetaElementoModel& y) {
      y.borderWidth = passo(positivo(y.borderWidth) ? y.borderWidth : 0.5, d, 0.2, 10);
    });
  };
  l->addLayout(passador(this, QStringLiteral("borda"), mmTexto(borda), [mudarBorda] { mudarBorda(-0.2); },
                        [mudarBorda] { mudarBorda(0.2); }));
  l->addWidget(titulo(QStringLiteral("Cantos Arredondados (Raio mm)")));
  auto mudarRaio = [this](double d) {
    // Unlike the border, the radius may go down to 0, which means square corners; the upper limit
    // is 20 mm.
    alterarSelecionado([&](EtiquetaElementoModel& y) { y.borderRadius = passo(y.borderRadius, d, 0, 20); });
  };
  l->addLayout(passador(this, QStringLiteral("raio"), mmTexto(e.borderRadius), [mudarRaio] { mudarRaio(-0.5); },
                        [mudarRaio] { mudarRaio(0.5); }));
  auto* fill = chave(QStringLiteral("Preenchimento Interno"), QStringLiteral("preenchimento"), e.hasFill());
  connect(fill, &QCheckBox::toggled, this, [this](bool on) { alterarSelecionado([&](EtiquetaElementoModel& y) { y = y.comPreenchimento(on); }); });
  l->addWidget(fill);
}

void EtiquetaEditorScreen::montarPosicaoERegra(QVBoxLayout* l, const EtiquetaElementoModel& e) {
  l->addWidget(titulo(QStringLiteral("Posição e Tamanho (mm)")));
  auto* g = new QGridLayout;
  // Adds one caption and its box, which take two grid rows per logical row: `linha` 1 puts the
  // caption in row 2 and the box in row 3.
  auto campo = [&](const QString& nome, const QString& rotulo, double valor, int linha, int coluna) {
    auto* c = new QLineEdit(umaCasa(valor));
    c->setObjectName(nome);
    g->addWidget(nota(rotulo), linha * 2, coluna);
    g->addWidget(c, linha * 2 + 1, coluna);
    // Fires on Enter or when the box loses the focus. The text goes on unparsed, and the object
    // name tells aplicarCampo which measure it is, so the names below are part of that contract.
    connect(c, &QLineEdit::editingFinished, this, [this, c, nome] { aplicarCampo(nome, c->text()); });
    return c;
  };
  // These members point to the boxes of the latest build; each rebuild replaces the boxes, so the
  // pointers have to be set again here.
  campoX_ = campo(QStringLiteral("x"), QStringLiteral("Posição X"), e.xMm, 0, 0);
  campoY_ = campo(QStringLiteral("y"), QStringLiteral("Posição Y"), e.yMm, 0, 1);
  campoLargura_ = campo(QStringLiteral("largura"), QStringLiteral("Largura"), e.widthMm, 1, 0);
  campoAltura_ = campo(QStringLiteral("altura"), QStringLiteral("Altura"), e.heightMm, 1, 1);
  l->addLayout(g);

  l->addWidget(titulo(QStringLiteral("Regra de Exibição")));
  auto* regra = new QComboBox;
  regra->setObjectName(QStringLiteral("regraExibicao"));
  for (const auto& [v, rot] : QList<std::pair<LabelVisibilityRule, QString>>{
           {LabelVisibilityRule::always, "Sempre Exibir"},
           {LabelVisibilityRule::onlyIfPromo, "Apenas se em Promoção"},
           {LabelVisibilityRule::onlyIfWholesale, "Apenas se tiver Atacado"},
           {LabelVisibilityRule::onlyIfLot, "Apenas se tiver Lote / Validade"},
           {LabelVisibilityRule::hideIfEmpty, "Ocultar se Vazio"}})
    regra->addItem(rot, int(v));
  regra->setCurrentIndex(regra->findData(int(e.visibilityRule)));
  connect(regra, &QComboBox::activated, this, [this, regra](int i) {
    const auto v = LabelVisibilityRule(regra->itemData(i).toInt());
    alterarSelecionado([&](EtiquetaElementoModel& x) { x.visibilityRule = v; });
  });
  l->addWidget(regra);
}

// ---- label settings -------------------------------------------------------------------------

QWidget* EtiquetaEditorScreen::criarPainelConfiguracao() {
  auto* rol = new QScrollArea;
  rol->setWidgetResizable(true);
  rol->setFrameShape(QFrame::NoFrame);
  rol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  painelConfiguracao_ = new QWidget;
  painelConfiguracao_->setObjectName(QStringLiteral("painelConfiguracao"));
  // Constructed with the widget as its parent, the layout installs itself there and belongs to it.
  // atualizarPainelConfiguracao fetches it back through layout() and needs it to be a QVBoxLayout.
  new QVBoxLayout(painelConfiguracao_);
  rol->setWidget(painelConfiguracao_);
  return rol;
}

void EtiquetaEditorScreen::atualizarPainelConfiguracao() {
  auto* l = qobject_cast<QVBoxLayout*>(painelConfiguracao_->layout());
  // Everything added to this page is a widget directly under it, with its rows inside, apart from
  // the stretch at the end. Removing the direct children and then the remaining layout items is
  // therefore enough, without the recursion that reconstruirPainelElemento needs.
  for (QWidget* w : painelConfiguracao_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
  }
  while (QLayoutItem* i = l->takeAt(0)) delete i;
  l->setContentsMargins(12, 12, 12, 12);
  l->setSpacing(10);
  const auto& m = estado_.modelo();
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  l->addWidget(titulo(QStringLiteral("Propriedades da Etiqueta")));

  // Adds a titled box to the page and returns its inner layout for the caller to fill. With a link
  // text it also gets a button; all such links open the same size dialog.
  auto grupo = [&](const QString& nome, const QString& link, const QString& nomeLink) {
    QVBoxLayout* dentro = nullptr;
    auto* f = caixa(dentro);
    auto* h = new QHBoxLayout;
    h->addWidget(titulo(nome), 1);
    if (!link.isEmpty()) {
      auto* b = botaoPequeno(link, nomeLink);
      b->setFlat(true);
      b->setStyleSheet(QStringLiteral("color:#2563EB;border:none;"));
      connect(b, &QPushButton::clicked, this, &EtiquetaEditorScreen::abrirDialogoCustomizarTamanho);
      h->addWidget(b);
    }
    dentro->addLayout(h);
    l->addWidget(f);
    return dentro;
  };

  auto* dim = grupo(QStringLiteral("Dimensões do Papel"), QStringLiteral("Alterar"), QStringLiteral("alterarTamanho"));
  auto* tam = new QLabel(br.toString(m.widthMm, 'f', 0) + QStringLiteral(" × ") + br.toString(m.heightMm, 'f', 0) +
                         QStringLiteral(" mm"));
  tam->setObjectName(QStringLiteral("tamanhoEtiqueta"));
  tam->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;border:none;"));
  dim->addWidget(tam);
  dim->addWidget(nota(QString::number(m.elements.size()) + QStringLiteral(" elemento(s) no modelo")));

  auto* col = grupo(QStringLiteral("Colunas da Bobina/Folha"), QStringLiteral("Ajustar"), QStringLiteral("ajustarColunas"));
  auto* badge = new QLabel(QString::number(m.columns) + QStringLiteral(" Coluna") + (m.columns >= 2 ? QStringLiteral("s") : QString()) +
                           QStringLiteral("   Gap: ") + umaCasa(m.horizontalGapMm) + QStringLiteral(" mm"));
  badge->setObjectName(QStringLiteral("colunasEtiqueta"));
  badge->setStyleSheet(QStringLiteral("border:none;"));
  col->addWidget(badge);
  auto* chips = new QHBoxLayout;
  // Quick choices for one to five columns. The size dialog accepts up to ten, and a label with
  // seven shows none of these pressed.
  for (int n = 1; n <= 5; ++n) {
    auto* b = botaoPequeno(QString::number(n) + QStringLiteral(" col"), QStringLiteral("colunas%1").arg(n));
    b->setCheckable(true);
    b->setChecked(m.columns == n);
    connect(b, &QPushButton::clicked, this, [this, n] { alterarModelo([n](EtiquetaModeloModel& x) { x.columns = n; }); });
    chips->addWidget(b);
  }
  col->addLayout(chips);

  auto* mar = grupo(QStringLiteral("Margens Internas"), QStringLiteral("Configurar"), QStringLiteral("configurarMargens"));
  auto* gm = new QGridLayout;
  const QList<std::pair<QString, double>> margens{{"Superior", m.marginTopMm}, {"Inferior", m.marginBottomMm},
                                                   {"Esquerda", m.marginLeftMm}, {"Direita", m.marginRightMm}};
  for (int i = 0; i < margens.size(); ++i) {
    auto* pill = new QLabel(margens[i].first + QStringLiteral("   ") + mmTexto(margens[i].second));
    pill->setObjectName(QStringLiteral("margem") + margens[i].first);
    pill->setStyleSheet(QStringLiteral("background:white;border:1px solid #E2E8F0;border-radius:4px;padding:4px;"));
    // Two per row: index 0 goes to row 0, column 0, and index 3 to row 1, column 1.
    gm->addWidget(pill, i / 2, i % 2);
  }
  mar->addLayout(gm);

  // sliders: live changes without a history record, one record when the drag ends
  auto deslizante = [&](QVBoxLayout* dentro, const QString& nome, const QString& rotulo, double valor, double lo, double hi,
                        double passoMm, std::function<void(EtiquetaModeloModel&, double)> aplicar) {
    auto* h = new QHBoxLayout;
    h->addWidget(nota(rotulo));
    auto* v = new QLabel(mmTexto(valor));
    v->setObjectName(nome + QStringLiteral("Valor"));
    v->setStyleSheet(QStringLiteral("border:none;"));
    h->addWidget(v);
    h->addStretch(1);
    dentro->addLayout(h);
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(nome);
    // QSlider counts in whole numbers, so the range becomes a number of steps: 0.2 to 3.0 mm in
    // steps of 0.2 is 14.
    const int passos = int(std::lround((hi - lo) / passoMm));
    s->setRange(0, passos);
    // A stored value outside the range puts the handle at the nearest end, while the label above
    // still shows the stored one. Set before the connection is made, so building the panel does
    // not alter the template.
    s->setValue(int(std::lround((std::clamp(valor, lo, hi) - lo) / passoMm)));
    connect(s, &QSlider::valueChanged, this, [this, s, v, lo, passoMm, aplicar](int p) {
      // Back from steps to millimetres, rounded to tenths: position 2 from 0.2 in steps of 0.2
      // gives 0.6 without a binary residue.
      const double mmValor = std::round((lo + p * passoMm) * 10.0) / 10.0;
      v->setText(mmTexto(mmValor));
      EtiquetaModeloModel m2 = estado_.modelo();
      aplicar(m2, mmValor);
      estado_.substituirSemRegistro(m2);
      // Only the value label and the canvas are refreshed here. A refresh of the whole screen
      // waits for the release, so the slider is not replaced while the user is dragging it.
      canvas_->update();
      if (!s->isSliderDown()) estado_.salvarNoHistorico(estado_.modelo());  // a step from the keyboard or a click
    });
    connect(s, &QSlider::sliderReleased, this, [this] {
      // The template already holds the last position of the drag; this turns the whole gesture
      // into one undo step.
      estado_.salvarNoHistorico(estado_.modelo());
      atualizarTela();
    });
    dentro->addWidget(s);
  };

  QVBoxLayout* borda = nullptr;
  l->addWidget(caixa(borda));
  auto* chaveBorda = chave(QStringLiteral("Borda da Etiqueta"), QStringLiteral("bordaEtiqueta"), m.borderEnabled);
  connect(chaveBorda, &QCheckBox::toggled, this, [this](bool on) { alterarModelo([on](EtiquetaModeloModel& x) { x.borderEnabled = on; }); });
  borda->addWidget(chaveBorda);
  borda->addWidget(nota(QStringLiteral("Imprime uma linha de contorno físico ao redor da etiqueta.")));
  // The two sliders exist only while the border is on; switching it changes the template and
  // refreshes the screen, which brings them in or takes them out.
  if (m.borderEnabled) {
    deslizante(borda, QStringLiteral("espessuraBorda"), QStringLiteral("Espessura:"), m.borderThicknessMm, 0.2, 3.0, 0.2,
               [](EtiquetaModeloModel& x, double v) { x.borderThicknessMm = v; });
    deslizante(borda, QStringLiteral("recuoBorda"), QStringLiteral("Recuo da margem:"), m.borderOffsetMm, 0, 5, 0.5,
               [](EtiquetaModeloModel& x, double v) { x.borderOffsetMm = v; });
  }

  QVBoxLayout* papel = nullptr;
  l->addWidget(caixa(papel));
  papel->addWidget(titulo(QStringLiteral("Tipo de Papel / Mídia")));
  auto* alim = new QComboBox;
  alim->setObjectName(QStringLiteral("tipoAlimentacao"));
  alim->addItem(QStringLiteral("Etiquetas com intervalo (gap)"), int(LabelFeedMode::gapLabel));
  alim->addItem(QStringLiteral("Bobina contínua"), int(LabelFeedMode::continuous));
  alim->addItem(QStringLiteral("Folha (A4 / A5)"), int(LabelFeedMode::sheet));
  alim->setCurrentIndex(alim->findData(int(m.feedMode)));
  connect(alim, &QComboBox::activated, this, [this, alim](int i) {
    if (i < 0) return;
    const auto f = LabelFeedMode(alim->itemData(i).toInt());
    alterarModelo([f](EtiquetaModeloModel& x) { x.feedMode = f; });
  });
  papel->addWidget(alim);
  // The third control depends on the feed mode: the gap slider for labels with a gap, a note for a
  // continuous roll, and nothing for sheets.
  if (m.feedMode == LabelFeedMode::gapLabel)
    deslizante(papel, QStringLiteral("gapEtiquetas"), QStringLiteral("Gap entre etiquetas:"), m.gapMm, 0.5, 10, 0.5,
               [](EtiquetaModeloModel& x, double v) { x.gapMm = v; });
  else if (m.feedMode == LabelFeedMode::continuous) {
    auto* n = nota(QStringLiteral("Bobina contínua: sem espaço entre etiquetas. A impressora avança apenas a altura configurada."));
    n->setObjectName(QStringLiteral("notaContinua"));
    papel->addWidget(n);
  }

  QVBoxLayout* corte = nullptr;
  l->addWidget(caixa(corte));
  corte->addWidget(titulo(QStringLiteral("Corte do Papel")));
  auto* cc = new QComboBox;
  cc->setObjectName(QStringLiteral("modoCorte"));
  cc->addItem(QStringLiteral("Não cortar"), int(LabelCutMode::none));
  cc->addItem(QStringLiteral("Cortar a cada etiqueta"), int(LabelCutMode::perLabel));
  cc->addItem(QStringLiteral("Cortar ao finalizar a impressão"), int(LabelCutMode::afterAll));
  cc->setCurrentIndex(cc->findData(int(m.cutMode)));
  connect(cc, &QComboBox::activated, this, [this, cc](int i) {
    if (i < 0) return;
    const auto c = LabelCutMode(cc->itemData(i).toInt());
    alterarModelo([c](EtiquetaModeloModel& x) { x.cutMode = c; });
  });
  corte->addWidget(cc);
  corte->addWidget(nota(QStringLiteral("O corte é uma ação física da impressora. Não confundir com o gap (espaço entre "
                                       "etiquetas). Só funciona em impressoras com guilhotina.")));

  auto* cal = botaoPequeno(QStringLiteral("Calibrar Deslocamento da Impressora"), QStringLiteral("calibrarDoPainel"));
  connect(cal, &QPushButton::clicked, this, &EtiquetaEditorScreen::abrirDialogoCalibracao);
  l->addWidget(cal);
  l->addWidget(nota(QStringLiteral("Clique em qualquer elemento para editar seu texto, fonte ou tamanho.")));
  l->addStretch(1);
  caberNaLargura(painelConfiguracao_);
}

// The dialog only collects texts; the template changes here, after it is accepted, as a single
// update. Cancelling or closing it leaves the template and the zoom alone.
void EtiquetaEditorScreen::abrirDialogoCustomizarTamanho() {
  EtiquetaTamanhoDialog d(estado_.modelo(), this);
  if (d.exec() != QDialog::Accepted) return;
  estado_.atualizarTemplate(EtiquetaTamanhoDialog::aplicar(estado_.modelo(), d.textos()));
  // Comes after the update because the ideal zoom is worked out from the template's width, which
  // the dialog may just have changed.
  estado_.definirZoomIdeal();
  atualizarTela();
}

// ---- size dialog ----------------------------------------------------------------------------

EtiquetaTamanhoDialog::EtiquetaTamanhoDialog(const EtiquetaModeloModel& m, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialogoTamanho"));
  setWindowTitle(QStringLiteral("Tamanho e Medidas da Etiqueta"));
  auto* raiz = new QVBoxLayout(this);
  auto* rol = new QScrollArea;
  rol->setWidgetResizable(true);
  rol->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  corpo->setFixedWidth(520);
  auto* l = new QVBoxLayout(corpo);
  rol->setWidget(corpo);
  rol->setMinimumWidth(545);
  raiz->addWidget(titulo(QStringLiteral("Tamanho e Medidas da Etiqueta")));
  raiz->addWidget(rol, 1);

  // The object name is the key by which campo() finds the box later. The text is passed to the
  // constructor, before the connection, so filling in the start values does not call atualizar.
  auto campoTexto = [this](const QString& nome, const QString& valor) {
    auto* c = new QLineEdit(valor);
    c->setObjectName(nome);
    connect(c, &QLineEdit::textChanged, this, &EtiquetaTamanhoDialog::atualizar);
    return c;
  };
  auto rotulado = [&](const QString& rotulo, QLineEdit* c, const QString& sufixo = QStringLiteral("mm")) {
    auto* v = new QVBoxLayout;
    v->addWidget(nota(rotulo));
    auto* h = new QHBoxLayout;
    h->addWidget(c, 1);
    if (!sufixo.isEmpty()) h->addWidget(nota(sufixo));
    v->addLayout(h);
    return v;
  };

  l->addWidget(titulo(QStringLiteral("Nome do Modelo:")));
  l->addWidget(campoTexto(QStringLiteral("nome"), m.name));

  l->addWidget(titulo(QStringLiteral("Tamanhos Comerciais Rápidos:")));
  auto* chips = new QHBoxLayout;
  for (const QSizeF& t : {QSizeF(40, 30), QSizeF(50, 30), QSizeF(60, 40), QSizeF(80, 30), QSizeF(100, 50)}) {
    auto* b = botaoPequeno(QStringLiteral("%1 x %2 mm").arg(t.width()).arg(t.height()));
    b->setCheckable(true);
    connect(b, &QPushButton::clicked, this, [this, t] { escolherTamanho(t.width(), t.height()); });
    // Each button is kept with its size so that atualizar can press the one that matches the typed
    // measures, whether they came from a chip or from the keyboard.
    chipsTamanho_ << std::pair{b, t};
    chips->addWidget(b);
  }
  l->addLayout(chips);

  l->addWidget(titulo(QStringLiteral("Dimensões (em milímetros):")));
  auto* dims = new QHBoxLayout;
  dims->addLayout(rotulado(QStringLiteral("Largura (mm)"), campoTexto(QStringLiteral("largura"), umaCasa(m.widthMm))));
  dims->addLayout(rotulado(QStringLiteral("Altura (mm)"), campoTexto(QStringLiteral("altura"), umaCasa(m.heightMm))));
  l->addLayout(dims);

  auto* hm = new QHBoxLayout;
  hm->addWidget(titulo(QStringLiteral("Margens Internas da Etiqueta")), 1);
  // Starts ticked only when the four stored margins are exactly equal; otherwise opening the
  // dialog would lock boxes that hold different values.
  const bool iguaisAgora = m.marginTopMm == m.marginBottomMm && m.marginTopMm == m.marginLeftMm && m.marginTopMm == m.marginRightMm;
  iguais_ = new QCheckBox(QStringLiteral("Igual em todos os lados"));
  iguais_->setObjectName(QStringLiteral("margensIguais"));
  iguais_->setChecked(iguaisAgora);
  hm->addWidget(iguais_);
  l->addLayout(hm);
  l->addWidget(nota(QStringLiteral("As margens definem a \"Área Segura\" — região verde no editor. Elementos dentro dessa "
                                   "área não serão cortados na impressão.")));
  auto* gm = new QGridLayout;
  QLineEdit* sup = campoTexto(QStringLiteral("superior"), umaCasa(m.marginTopMm));
  gm->addLayout(rotulado(QStringLiteral("Superior (mm)"), sup), 0, 0);
  gm->addLayout(rotulado(QStringLiteral("Inferior (mm)"), campoTexto(QStringLiteral("inferior"), umaCasa(m.marginBottomMm))), 0, 1);
  gm->addLayout(rotulado(QStringLiteral("Esquerda (mm)"), campoTexto(QStringLiteral("esquerda"), umaCasa(m.marginLeftMm))), 1, 0);
  gm->addLayout(rotulado(QStringLiteral("Direita (mm)"), campoTexto(QStringLiteral("direita"), umaCasa(m.marginRightMm))), 1, 1);
  l->addLayout(gm);
  // Copies the top margin into the other three boxes while the tick is set. It runs at each change
  // of the top box and when the tick is set; clearing the tick keeps the copied values and only
  // unlocks the boxes.
  auto copiarTopo = [this] {
    if (!iguais_->isChecked()) return;
    const QString t = campo(QStringLiteral("superior"))->text();
    for (const char* n : {"inferior", "esquerda", "direita"}) campo(QString::fromLatin1(n))->setText(t);
  };
  connect(sup, &QLineEdit::textChanged, this, copiarTopo);
  connect(iguais_, &QCheckBox::toggled, this, [this, copiarTopo] {
    copiarTopo();
    atualizar();
  });

  l->addWidget(titulo(QStringLiteral("Tipo de Papel / Impressora:")));
  papel_ = new QComboBox;
  papel_->setObjectName(QStringLiteral("tipoPapel"));
  papel_->addItem(QStringLiteral("Personalizado"), int(LabelPaperType::custom));
  papel_->addItem(QStringLiteral("Folha A4 (210 x 297 mm)"), int(LabelPaperType::a4));
  papel_->addItem(QStringLiteral("Folha A5 (148 x 210 mm)"), int(LabelPaperType::a5));
  papel_->addItem(QStringLiteral("Bobina Térmica Contínua"), int(LabelPaperType::thermalRoll));
  papel_->addItem(QStringLiteral("Rolo de Etiquetas Destacáveis"), int(LabelPaperType::labelPrinter));
  // findData gives -1 for a paper type that is not listed; the first entry, "Personalizado", then
  // stands in, so there is always a current item for textos() to read.
  papel_->setCurrentIndex(std::max(0, papel_->findData(int(m.paperType))));
  l->addWidget(papel_);

  l->addWidget(titulo(QStringLiteral("Colunas e Espaçamento (Bobina / Folha):")));
  auto* cc = new QHBoxLayout;
  for (int n = 1; n <= 5; ++n) {
    auto* b = botaoPequeno(n == 1 ? QStringLiteral("1 Coluna") : QStringLiteral("%1 Colunas").arg(n));
    b->setCheckable(true);
    // The chip only writes the number into the box. The box's textChanged then leads to atualizar,
    // which sets the pressed state of all the chips.
    connect(b, &QPushButton::clicked, this, [this, n] { campo(QStringLiteral("colunas"))->setText(QString::number(n)); });
    chipsColunas_ << b;
    cc->addWidget(b);
  }
  l->addLayout(cc);
  auto* gaps = new QHBoxLayout;
  // A stored column count below 1 is shown as 1, the least that aplicar accepts.
  gaps->addLayout(rotulado(QStringLiteral("Qtd. Colunas"), campoTexto(QStringLiteral("colunas"), QString::number(std::max(1, m.columns))), {}));
  gaps->addLayout(rotulado(QStringLiteral("Gap Entre Colunas (mm)"), campoTexto(QStringLiteral("gapColunas"), umaCasa(m.horizontalGapMm))));
  gaps->addLayout(rotulado(QStringLiteral("Gap Entre Linhas (mm)"), campoTexto(QStringLiteral("gapLinhas"), umaCasa(m.verticalGapMm))));
  l->addLayout(gaps);
  l->addStretch(1);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  auto* cancelar = botaoPequeno(QStringLiteral("Cancelar"), QStringLiteral("cancelarTamanho"));
  auto* aplicarB = botaoPequeno(QStringLiteral("Aplicar Alterações"), QStringLiteral("aplicarTamanho"));
  // Makes this the button that Enter presses in the dialog, so the measures can be typed and
  // applied from the keyboard.
  aplicarB->setDefault(true);
  connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(aplicarB, &QPushButton::clicked, this, &QDialog::accept);
  botoes->addWidget(cancelar);
  botoes->addWidget(aplicarB);
  raiz->addLayout(botoes);
  resize(580, 640);
  // First sync of chips and locked boxes. It needs the whole tree in place, because campo() finds
  // only boxes that already belong to the dialog.
  atualizar();
}

// Searches the whole dialog by object name and returns null for an unknown one. The callers use
// the result unchecked, so a renamed box has to be renamed in each call too.
QLineEdit* EtiquetaTamanhoDialog::campo(const QString& nome) const { return findChild<QLineEdit*>(nome); }

// Each setText can set off atualizar. After the first, width and height may not belong together
// yet; the second brings the chips to their final state.
void EtiquetaTamanhoDialog::escolherTamanho(double largura, double altura) {
  campo(QStringLiteral("largura"))->setText(QString::number(largura));
  campo(QStringLiteral("altura"))->setText(QString::number(altura));
}

// Brings the chips and the locked boxes in line with the present texts. It does not touch the
// texts, so being called from their change signals does not loop.
void EtiquetaTamanhoDialog::atualizar() {
  if (!papel_) return;  // still building
  const auto w = EtiquetaEditorScreen::lerDecimal(campo(QStringLiteral("largura"))->text());
  const auto h = EtiquetaEditorScreen::lerDecimal(campo(QStringLiteral("altura"))->text());
  // A chip is pressed only when both measures can be read and match it exactly: "40,0" and "30,0"
  // press 40 x 30, while an unreadable width presses none.
  for (auto& [b, t] : chipsTamanho_) b->setChecked(w && h && *w == t.width() && *h == t.height());
  bool ok = false;
  int n = campo(QStringLiteral("colunas"))->text().trimmed().toInt(&ok);
  // Text that is not a whole number counts as one column for the chips. A number above five, such
  // as 7, leaves all of them up.
  if (!ok) n = 1;
  for (int i = 0; i < chipsColunas_.size(); ++i) chipsColunas_[i]->setChecked(n == i + 1);
  const bool travadas = iguais_->isChecked();
  for (const char* nome : {"inferior", "esquerda", "direita"}) {
    QLineEdit* c = campo(QString::fromLatin1(nome));
    // Read-only stops the user's typing but not setText, so the top margin can still be copied
    // into the locked boxes.
    c->setReadOnly(travadas);
    c->setStyleSheet(travadas ? QStringLiteral("background:#F1F5F9;color:#64748B;") : QString());
  }
}

// Takes the texts as typed, without checking them; reading, limits and fallbacks are left to
// aplicar, so they hold in one place.
EtiquetaTamanhoDialog::Textos EtiquetaTamanhoDialog::textos() const {
  Textos t;
  t.nome = campo(QStringLiteral("nome"))->text();
  t.largura = campo(QStringLiteral("largura"))->text();
  t.altura = campo(QStringLiteral("altura"))->text();
  t.colunas = campo(QStringLiteral("colunas"))->text();
  t.gapColunas = campo(QStringLiteral("gapColunas"))->text();
  t.gapLinhas = campo(QStringLiteral("gapLinhas"))->text();
  t.superior = campo(QStringLiteral("superior"))->text();
  t.inferior = campo(QStringLiteral("inferior"))->text();
  t.esquerda = campo(QStringLiteral("esquerda"))->text();
  t.direita = campo(QStringLiteral("direita"))->text();
  t.papel = LabelPaperType(papel_->currentData().toInt());
  return t;
}

// Returns a changed copy of the template and leaves `m` as it is. Input that cannot be read does
// not stop the others: each value falls back on its own and is then held within its limits.
EtiquetaModeloModel EtiquetaTamanhoDialog::aplicar(const EtiquetaModeloModel& m, const Textos& t) {
  const auto ler = [](const QString& s, double senao) { return EtiquetaEditorScreen::lerDecimal(s).value_or(senao); };
  EtiquetaModeloModel n = m;
  // Width and height come first, because the margin limits below are taken from the new size and
  // not from the old one.
  n.widthMm = std::clamp(ler(t.largura, m.widthMm), 15.0, 210.0);
  n.heightMm = std::clamp(ler(t.altura, m.heightMm), 10.0, 297.0);
  bool ok = false;
  const int cols = t.colunas.trimmed().toInt(&ok);
  // Text that is not a whole number keeps the present count; a number is held within 1 to 10, so
  // "0" gives 1 and "12" gives 10.
  n.columns = std::clamp(ok ? cols : m.columns, 1, 10);
  n.horizontalGapMm = std::clamp(ler(t.gapColunas, m.horizontalGapMm), 0.0, 50.0);
  n.verticalGapMm = std::clamp(ler(t.gapLinhas, m.verticalGapMm), 0.0, 50.0);
  // Unlike the measures above, an unreadable margin becomes 0 and not the old value. Each is
  // limited to half the label, so opposite margins can meet but not cross: on a 40 mm wide label a
  // left margin of 30 becomes 20.
  n.marginTopMm = std::clamp(ler(t.superior, 0), 0.0, n.heightMm / 2);
  n.marginBottomMm = std::clamp(ler(t.inferior, 0), 0.0, n.heightMm / 2);
  n.marginLeftMm = std::clamp(ler(t.esquerda, 0), 0.0, n.widthMm / 2);
  n.marginRightMm = std::clamp(ler(t.direita, 0), 0.0, n.widthMm / 2);
  const QString nome = t.nome.trimmed();
  // A blank name keeps the old one, so a template that has a name cannot lose it here.
  if (!nome.isEmpty()) n.name = nome;
  // Only the type is stored: choosing A4 or A5 does not alter the label's width and height.
  n.paperType = t.papel;
  return n;
}
