/*
 * Builds a new label template in memory from two answers: the kind of label and its size.
 * avancar() leads from the first page to the second, and from there runs
 * gerarModeloComElementos(), which takes the measurements from the chosen preset or the custom
 * fields and passes them to construirTemplatePredefinido(). That static method places the elements
 * in millimetres with formulas that follow the label's width W and height H. The tables tiposNm()
 * and tamanhos() feed the radio buttons as well as the template, and their positions double as
 * lookup indexes, so their order matters. resultado_ is filled just before accept(), so a
 * cancelled wizard leaves it empty.
 */
#include "screens/etiquetas/dialogs/modal_novo_modelo_dialog.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/utils/uuid_util.h"

namespace {

// lo first: a range whose bounds cross (very small custom sizes) still gives a value
double limNm(double v, double lo, double hi) {
  // std::clamp requires lo to be no greater than hi, which the layout formulas can't promise. The
  // barcode top of a 15 mm high product label is limNm(5.1, 7, 3): the bounds cross, the first
  // test matches and the result is 7.
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// One row of the kind table: the two texts of its radio button, the start of the suggested
// template name and the type stored in the template.
struct TipoNm {
  PresetTipoEtiqueta valor;
  QString titulo;
  QString descricao;
  QString prefixo;
  LabelTemplateType tipoModelo;
};

const QList<TipoNm>& tiposNm() {
  // The rows must stay in the order of PresetTipoEtiqueta, because tipoNm() uses the enum value as
  // the list index. A new kind needs its row at the matching position, or the titles and template
  // types shift to the wrong kind.
  static const QList<TipoNm> t{
      {PresetTipoEtiqueta::produto, "Produto", "Nome, preço e código de barras padrão.", "Etiqueta Produto ",
       LabelTemplateType::product},
      {PresetTipoEtiqueta::codigoBarras, "Código de Barras (2 Colunas / Gôndola)",
       "Descrição, código de barras, unidade e quantidade.", "Etiqueta Código de Barras ", LabelTemplateType::product},
      {PresetTipoEtiqueta::promocao, "Promoção / Oferta", "Preço anterior riscado e preço promocional.",
       "Etiqueta Promoção ", LabelTemplateType::promotional},
      {PresetTipoEtiqueta::gondola, "Gôndola / Prateleira", "Preço em destaque e dados de prateleira.",
       "Etiqueta Gôndola ", LabelTemplateType::shelf},
      {PresetTipoEtiqueta::loteValidade, "Lote e Validade", "Destaque para validade, lote e código.",
       "Etiqueta Lote/Validade ", LabelTemplateType::lotExpiry},
      {PresetTipoEtiqueta::emBranco, "Em Branco", "Começar com a etiqueta vazia para montar.",
       "Etiqueta Personalizada ", LabelTemplateType::product}};
  return t;
}

// QList::at() does not accept an index outside the list, so the enum value must have a row in
// tiposNm().
const TipoNm& tipoNm(PresetTipoEtiqueta v) { return tiposNm().at(int(v)); }

// Gives no value for empty or unreadable text, which lets the caller pick its own fallback. "2,5"
// becomes 2.5, while "1.234,5" becomes "1.234.5" with two points and is refused.
std::optional<double> decimalNm(const QString& t) {
  bool ok = false;
  // a decimal comma reads as well as a point: sizes are typed the Brazilian way too
  const double v = QString(t).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

QString ModalNovoModeloDialog::tituloTipo(PresetTipoEtiqueta t) { return tipoNm(t).titulo; }

const QList<PresetTamanhoEtiqueta>& ModalNovoModeloDialog::tamanhos() {
  using P = LabelPaperType;
  // The position in this list is the id of the radio button and the index escolherTamanho() takes.
  // The first word of a title also ends up in the suggested template name, so rewording a title
  // changes that name. On the A4 rows, columns times rows gives the labels on a sheet: 2 * 7 = 14,
  // 3 * 8 = 24 and 5 * 13 = 65.
  static const QList<PresetTamanhoEtiqueta> t{
      {"33 x 22 mm (Rolo 2 Colunas)", "Rolo duplo padrão (joalherias, confecção, farmácias, mercadinhos)", 33, 22,
       P::labelPrinter, 2, 1, 2.0, 3.0},
      {"35 x 25 mm (Rolo 2 Colunas)", "Rolo duplo médio com código de barras, quantidade e unidade", 35, 25,
       P::labelPrinter, 2, 1, 2.0, 3.0},
      {"50 x 30 mm (Rolo 2 Colunas)", "Rolo duplo amplo (bobinas de 105mm) com preço em destaque", 50, 30,
       P::labelPrinter, 2, 1, 3.0, 3.0},
      {"33 x 22 mm (Rolo 3 Colunas)", "Rolo triplo para confecção, joias e pequenos artigos", 33, 22, P::labelPrinter,
       3, 1, 2.0, 3.0},
      {"40 x 30 mm", "Padrão compacto 1 coluna (mercearia, utilidades, conveniência)", 40, 30, P::labelPrinter, 1, 1, 0,
       0},
      {"50 x 30 mm", "Padrão varejo 1 coluna (farmácias, mercados, armarinhos)", 50, 30, P::labelPrinter, 1, 1, 0, 0},
      {"60 x 40 mm", "Tamanho médio com maior legibilidade de nome e imagem", 60, 40, P::labelPrinter, 1, 1, 0, 0},
      {"80 x 30 mm", "Gôndola larga e prateleira de supermercado", 80, 30, P::labelPrinter, 1, 1, 0, 0},
      {"100 x 50 mm", "Etiqueta grande de caixa, fardo ou estoque com quantidade", 100, 50, P::labelPrinter, 1, 1, 0,
       0},
      {"A4 2 Colunas (101.6 x 33.9 mm)", "Folha A4 com 2 colunas e 14 etiquetas (Pimaco 6182)", 101.6, 33.9, P::a4, 2,
       7, 2.8, 0},
      {"A4 3 Colunas (63.5 x 33.9 mm)", "Folha A4 com 3 colunas e 24 etiquetas (Pimaco 6180)", 63.5, 33.9, P::a4, 3, 8,
       2.5, 0},
      {"A4 5 Colunas (38.2 x 21.2 mm)", "Folha A4 com 5 colunas e 65 mini etiquetas (Pimaco 6089)", 38.2, 21.2, P::a4,
       5, 13, 2.5, 0}};
  return t;
}

const PresetTamanhoEtiqueta& ModalNovoModeloDialog::tamanhoInicial() {
  // Kept apart from tamanhos(), so this size is in effect from the start while no size button is
  // checked. Going through the wizard without choosing a size gives a 40 by 30 mm label in one
  // column.
  static const PresetTamanhoEtiqueta t{
      "40 x 30 mm (Padrão Comércio)", "40x30 mm", 40, 30, LabelPaperType::labelPrinter, 1, 1, 0, 0};
  return t;
}

// H and W are the height and width in millimetres. The height comes before the gaps and the width
// comes last, and all four are doubles, so a swapped pair compiles without complaint. The values
// are used as given: limits on typed sizes are applied in gerarModeloComElementos().
EtiquetaModeloModel ModalNovoModeloDialog::construirTemplatePredefinido(int colunas, const QString& nome,
                                                                        LabelPaperType papel, int linhas,
                                                                        PresetTipoEtiqueta tipoEtiqueta, double H,
                                                                        double gapColunas, double gapLinhas, double W) {
  // Read once, so the template and all its elements carry the same creation and update time.
  const QDateTime agora = QDateTime::currentDateTime();
  EtiquetaModeloModel m;
  m.id = UuidUtil::v7();
  m.uuid = UuidUtil::v7();
  // A name of nothing but spaces counts as empty, so the template still gets a readable name.
  m.name = nome.trimmed().isEmpty() ? QStringLiteral("Novo Modelo") : nome.trimmed();
  m.description = QStringLiteral("Criado pelo assistente simples em ") + tipoNm(tipoEtiqueta).titulo;
  m.templateType = tipoNm(tipoEtiqueta).tipoModelo;
  m.paperType = papel;
  m.widthMm = W;
  m.heightMm = H;
  m.columns = colunas;
  m.rows = linhas;
  m.horizontalGapMm = gapColunas;
  m.verticalGapMm = gapLinhas;
  m.createdAt = agora;
  m.updatedAt = agora;
  m.createdByUserId = QStringLiteral("USER");
  m.updatedByUserId = QStringLiteral("USER");

  // Appends one element to m and returns a reference to the stored copy, so that a case can set
  // the less common properties, such as a prefix, afterwards. Positions and sizes are in
  // millimetres from the values passed in.
  auto add = [&](LabelElementType k, const QString& chaveOuTexto, double x, double y, double w, double h, double fonte,
                 bool negrito, const char* alinhamento, const char* cor) -> EtiquetaElementoModel& {
    EtiquetaElementoModel e;
    e.id = UuidUtil::v7();
    e.uuid = UuidUtil::v7();
    e.templateId = m.id;
    e.elementType = k;
    // A text element carries its literal wording, while the other kinds carry the key of the
    // product field to show. One parameter serves both, so the element type decides where it goes.
    if (k == LabelElementType::text)
      e.staticText = chaveOuTexto;
    else
      e.fieldKey = chaveOuTexto;
    e.xMm = x;
    e.yMm = y;
    e.widthMm = w;
    e.heightMm = h;
    e.fontSize = fonte;
    e.fontWeight = negrito ? QStringLiteral("BOLD") : QStringLiteral("NORMAL");
    e.textAlign = QString::fromLatin1(alinhamento);
    e.color = QString::fromLatin1(cor);
    e.createdAt = agora;
    e.updatedAt = agora;
    // Taken before the append, so the elements are numbered 1, 2, 3 in the order the cases add
    // them.
    e.zIndex = int(m.elements.size()) + 1;
    m.elements.append(e);
    // The reference is good until the next add(), because a further append may move the list's
    // storage. That is why the cases below set prefix and similar properties right after the call.
    return m.elements.last();
  };
  using K = LabelElementType;
  switch (tipoEtiqueta) {
    case PresetTipoEtiqueta::produto:
      // On a 40 by 30 mm label the name gets 36 by 9.6 mm. The barcode starts at y 10.2 and
      // measures 23.2 by 17.4 mm, ending at 27.6. The price starts at x 24 and is 15.2 mm wide, so
      // it ends at 39.2, inside the 40 mm.
      add(K::field, "product.name", 2, 2, limNm(W - 4, 10, W), limNm(0.32 * H, 6, 14), H > 35 ? 10 : 8.5, true, "LEFT",
          "#000000");
      add(K::barcode, "product.barcode", 2, limNm(0.34 * H, 7, H - 12), limNm(0.58 * W, 15, W - 4),
          limNm(0.58 * H, 8, 18), 10, false, "LEFT", "#000000");
      add(K::field, "product.sale_price", limNm(0.6 * W, 2, W - 15), limNm(0.4 * H, 8, H - 10),
          limNm(0.38 * W, 12, W - 2), limNm(0.5 * H, 8, 16), H > 35 ? 16 : 13, true, "RIGHT", "#16A34A");
      break;
    case PresetTipoEtiqueta::codigoBarras:
      // Laid out for low labels. At 33 by 22 mm the barcode starts at y 6.6 and is 9.68 mm high,
      // ending at 16.28. The stock line follows at 16.5 and the price at 16, and both end before
      // 22. The larger fonts apply above a height of 26 mm.
      add(K::field, "product.name", 1.5, 1.2, limNm(W - 3, 10, W), limNm(0.28 * H, 4.8, 9), H > 26 ? 8 : 7, true,
          "LEFT", "#000000");
      add(K::barcode, "product.barcode", 1.5, limNm(0.3 * H, 5.5, H - 10), limNm(W - 3, 12, W),
          limNm(0.44 * H, 7.5, 15), 10, false, "LEFT", "#000000");
      add(K::field, "product.stock_with_unit", 1.5, limNm(H - 5.5, 13, H), limNm(0.45 * W, 8, W), 4.8,
          H > 26 ? 7.5 : 6.8, true, "LEFT", "#000000");
      add(K::field, "product.sale_price", limNm(0.45 * W, 2, W - 12), limNm(H - 6, 12.5, H), limNm(0.52 * W, 10, W),
          5.5, H > 26 ? 11.5 : 9.5, true, "RIGHT", "#16A34A");
      break;
    case PresetTipoEtiqueta::promocao: {
      // The upper lines sit at fixed heights and the barcode is measured from the bottom edge: at
      // 30 mm high it starts at 23.5 and ends at 29, below the sale price that ends at 21.5.
      add(K::text, "OFERTA ESPECIAL", 2, 1.5, limNm(W - 4, 10, W), 5, 8, true, "CENTER", "#DC2626");
      add(K::field, "product.name", 2, 7, limNm(W - 4, 10, W), 7, 8, true, "LEFT", "#000000");
      auto& de =
          add(K::field, "product.regular_price", 2, 14.5, limNm(0.45 * W, 10, W), 5, 8, false, "LEFT", "#64748B");
      de.prefix = QStringLiteral("De: ");
      de.isStrikethrough = true;
      auto& por = add(K::field, "product.sale_price", limNm(0.45 * W, 2, W), 13.5, limNm(0.52 * W, 12, W), 8, 14, true,
                      "RIGHT", "#DC2626");
      por.prefix = QStringLiteral("Por: ");
      auto& barras = add(K::barcode, "product.barcode", 2, limNm(H - 6.5, 15, H), limNm(0.6 * W, 15, W), 5.5, 10, false,
                         "LEFT", "#000000");
      // With 5.5 mm of height for the barcode, the digits are switched off.
      barras.barcodeShowText = false;
      break;
    }
    case PresetTipoEtiqueta::gondola: {
      add(K::field, "product.name", 2, 2, limNm(W - 4, 10, W), 8, 9, true, "LEFT", "#000000");
      auto& cod =
          add(K::field, "product.internal_code", 2, 10.5, limNm(0.4 * W, 10, W), 5, 7.5, false, "LEFT", "#000000");
      cod.prefix = QStringLiteral("Cód: ");
      // The price takes the height left under the name: on a 30 mm label it starts at y 10 and
      // gets 30 - 11 = 19 mm, ending 1 mm above the edge.
      add(K::field, "product.sale_price", limNm(0.45 * W, 2, W), 10, limNm(0.52 * W, 12, W), limNm(H - 11, 10, H), 18,
          true, "RIGHT", "#0F172A");
      add(K::barcode, "product.barcode", 2, limNm(H - 8.5, 14, H), limNm(0.55 * W, 15, W), 7.5, 10, false, "LEFT",
          "#000000");
      break;
    }
    case PresetTipoEtiqueta::loteValidade: {
      // The name, lot and expiry lines have fixed positions, the last one ending at y 21. The
      // barcode is placed from the bottom edge, at 22.5 on a 30 mm label.
      add(K::field, "product.name", 2, 2, limNm(W - 4, 10, W), 7, 8.5, true, "LEFT", "#000000");
      auto& lote = add(K::field, "product.lot_number", 2, 9.5, limNm(W - 4, 10, W), 5, 8, true, "LEFT", "#000000");
      lote.prefix = QStringLiteral("LOTE: ");
      auto& val = add(K::field, "product.expiry_date", 2, 15, limNm(W - 4, 10, W), 6, 10, true, "LEFT", "#DC2626");
      val.prefix = QStringLiteral("VAL: ");
      add(K::barcode, "product.barcode", 2, limNm(H - 7.5, 16, H), limNm(W - 4, 15, W), 6.5, 10, false, "LEFT",
          "#000000");
      break;
    }
    case PresetTipoEtiqueta::emBranco:
      // No elements are added, but the measurements, paper and columns set above still apply.
      break;
  }
  return m;
}

// tamanho_ is set here because the header gives it no value, and the suggested name and the
// template both read it even when no size is picked.
ModalNovoModeloDialog::ModalNovoModeloDialog(QWidget* parent) : QDialog(parent), tamanho_(tamanhoInicial()) {
  setWindowTitle(QStringLiteral("Novo modelo de etiqueta"));
  setMinimumWidth(720);
  auto* raiz = new QVBoxLayout(this);
  auto* cab = new QHBoxLayout;
  auto* textos = new QVBoxLayout;
  titulo_ = new QLabel;
  titulo_->setStyleSheet(QStringLiteral("font-weight:600;font-size:16px;"));
  subtitulo_ = new QLabel;
  textos->addWidget(titulo_);
  textos->addWidget(subtitulo_);
  cab->addLayout(textos, 1);
  auto* fecharB = new QPushButton(QStringLiteral("✕"));
  fecharB->setToolTip(QStringLiteral("Fechar"));
  // Escape closes as well: the keys start on the step's first choice, never here
  fecharB->setFocusPolicy(Qt::NoFocus);
  // Push buttons in a dialog are auto-default, so without this the close button could answer the
  // Enter key.
  fecharB->setAutoDefault(false);
  connect(fecharB, &QPushButton::clicked, this, &QDialog::reject);
  cab->addWidget(fecharB, 0, Qt::AlignTop);
  raiz->addLayout(cab);

  passos_ = new QStackedWidget;
  auto* p1 = new QWidget;
  auto* l1 = new QVBoxLayout(p1);
  grupoTipos_ = new QButtonGroup(this);
  for (const TipoNm& t : tiposNm()) {
    auto* r = new QRadioButton(t.titulo + QStringLiteral("\n") + t.descricao);
    // The button checked at the start follows tipo_, so its default in the header decides which
    // kind is preselected.
    r->setChecked(t.valor == tipo_);
    grupoTipos_->addButton(r, int(t.valor));
    l1->addWidget(r);
  }
  // idClicked comes from a click and not from setChecked(), so escolherTipo() can check the button
  // without calling itself again.
  connect(grupoTipos_, &QButtonGroup::idClicked, this, [this](int id) { escolherTipo(PresetTipoEtiqueta(id)); });
  passos_->addWidget(p1);

  auto* p2 = new QWidget;
  auto* l2 = new QVBoxLayout(p2);
  l2->addWidget(new QLabel(QStringLiteral("Nome do Modelo de Etiqueta")));
  nome_ = new QLineEdit(QStringLiteral("Etiqueta de Produto"));
  l2->addWidget(nome_);
  l2->addWidget(new QLabel(QStringLiteral("Tamanho da etiqueta (Largura x Altura):")));
  grupoTamanhos_ = new QButtonGroup(this);
  auto* grade = new QWidget;
  auto* lg = new QVBoxLayout(grade);
  for (int i = 0; i < tamanhos().size(); ++i) {
    auto* r = new QRadioButton(tamanhos()[i].titulo + QStringLiteral(" — ") + tamanhos()[i].descricao);
    grupoTamanhos_->addButton(r, i);
    lg->addWidget(r);
  }
  auto* outro = new QRadioButton(QStringLiteral("Outro tamanho personalizado (mm)"));
  // Preset buttons use their list index from 0 upwards, so the custom choice needs a negative id.
  // -1 is ruled out, because addButton() takes it as a request to assign an id by itself.
  grupoTamanhos_->addButton(outro, -2);
  lg->addWidget(outro);
  connect(grupoTamanhos_, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == -2)
      escolherPersonalizado();
    else
      escolherTamanho(id);
  });
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setWidget(grade);
  l2->addWidget(rolagem, 1);
  caixaPersonalizada_ = new QWidget;
  auto* f = new QFormLayout(caixaPersonalizada_);
  // These texts are starting values that are parsed when the template is generated. The gaps may
  // be written with a comma because decimalNm() converts it.
  largura_ = new QLineEdit(QStringLiteral("50"));
  altura_ = new QLineEdit(QStringLiteral("30"));
  colunas_ = new QLineEdit(QStringLiteral("1"));
  gapColunas_ = new QLineEdit(QStringLiteral("2,0"));
  gapLinhas_ = new QLineEdit(QStringLiteral("3,0"));
  f->addRow(QStringLiteral("Largura da Etiqueta (mm)"), largura_);
  f->addRow(QStringLiteral("Altura da Etiqueta (mm)"), altura_);
  f->addRow(QStringLiteral("Qtd. de Colunas"), colunas_);
  f->addRow(QStringLiteral("Gap Colunas (mm)"), gapColunas_);
  f->addRow(QStringLiteral("Gap Linhas (mm)"), gapLinhas_);
  // Hidden until escolherPersonalizado() shows it. The fields keep their text while hidden.
  caixaPersonalizada_->setVisible(false);
  l2->addWidget(caixaPersonalizada_);
  passos_->addWidget(p2);
  raiz->addWidget(passos_, 1);

  auto* rodape = new QHBoxLayout;
  botaoVoltar_ = new QPushButton(QStringLiteral("Voltar"));
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
  botaoPrincipal_ = new QPushButton;
  connect(botaoVoltar_, &QPushButton::clicked, this, &ModalNovoModeloDialog::voltar);
  connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(botaoPrincipal_, &QPushButton::clicked, this, &ModalNovoModeloDialog::avancar);
  // Enter on a choice or the name moves the wizard on
  botaoPrincipal_->setDefault(true);
  rodape->addWidget(botaoVoltar_);
  rodape->addStretch();
  rodape->addWidget(cancelar);
  rodape->addWidget(botaoPrincipal_);
  raiz->addLayout(rodape);
  // Last, because it writes to the labels, the buttons and both pages created above.
  mostrarPasso();
}

// Brings the titles, the buttons and the visible page in line with passo_. The methods that change
// passo_ call it afterwards, since nothing else switches the page.
void ModalNovoModeloDialog::mostrarPasso() {
  const bool um = passo_ == 1;
  titulo_->setText(um ? QStringLiteral("1. Qual tipo de etiqueta você deseja criar?")
                      : QStringLiteral("2. Qual é o tamanho da sua etiqueta?"));
  subtitulo_->setText(um ? QStringLiteral("O Balcora já monta o desenho básico pronto para você só ajustar.")
                         : QStringLiteral("Escolha a medida da sua etiqueta ou digite em milímetros."));
  botaoVoltar_->setVisible(!um);
  botaoPrincipal_->setText(um ? QStringLiteral("Avançar para o Tamanho")
                              : QStringLiteral("Criar Modelo e Abrir Editor"));
  // passo_ counts from 1 and the stacked pages from 0.
  passos_->setCurrentIndex(um ? 0 : 1);
  // each step opens on its first choice: the kind picked, or the name
  if (um) {
    if (QAbstractButton* b = grupoTipos_->checkedButton()) b->setFocus(Qt::TabFocusReason);
  } else {
    nome_->setFocus(Qt::TabFocusReason);
    // With the text selected, typing replaces the suggested name at once.
    nome_->selectAll();
  }
}

void ModalNovoModeloDialog::escolherTipo(PresetTipoEtiqueta t) {
  tipo_ = t;
  // Checks the button as well, so a call from code leaves the page showing the same kind as tipo_.
  if (auto* b = grupoTipos_->button(int(t))) b->setChecked(true);
}

void ModalNovoModeloDialog::escolherTamanho(int indice) {
  // An index outside the list is ignored and the earlier size stays in effect.
  if (indice < 0 || indice >= tamanhos().size()) return;
  personalizado_ = false;
  tamanho_ = tamanhos()[indice];
  caixaPersonalizada_->setVisible(false);
  if (auto* b = grupoTamanhos_->button(indice)) b->setChecked(true);
  // Runs after tamanho_ is replaced, because the suggestion is built from the title of the new
  // size.
  atualizarNomeSugerido();
}

void ModalNovoModeloDialog::escolherPersonalizado() {
  // tamanho_ keeps the last preset. While this flag is set, gerarModeloComElementos() takes the
  // measurements from the text fields instead.
  personalizado_ = true;
  caixaPersonalizada_->setVisible(true);
  if (auto* b = grupoTamanhos_->button(-2)) b->setChecked(true);
}

void ModalNovoModeloDialog::atualizarNomeSugerido() {
  // a name the user typed is theirs: the size chosen after it does not replace it
  if (nome_->isModified()) return;
  // Takes the part of the title before the first space: the kind Produto with the starting size
  // gives "Etiqueta Produto 40", and an A4 preset gives "Etiqueta Produto A4".
  nome_->setText(tipoNm(tipo_).prefixo + tamanho_.titulo.section(QLatin1Char(' '), 0, 0));
}

void ModalNovoModeloDialog::voltar() {
  // Just the page changes. The kind, the size and the typed name are kept for when the user moves
  // on again.
  passo_ = 1;
  mostrarPasso();
}

void ModalNovoModeloDialog::avancar() {
  if (passo_ == 1) {
    // The kind may have changed on the first page, and escolherTipo() does not touch the name, so
    // the suggestion is renewed before the second page appears.
    atualizarNomeSugerido();
    passo_ = 2;
    mostrarPasso();
    return;
  }
  // Stored before accept(), so the template is already there when the caller learns that the
  // dialog was accepted.
  resultado_ = gerarModeloComElementos();
  accept();
}

// Typed values are corrected silently and not refused: unreadable text gets a fallback, then the
// number is brought into range. A width of "5" becomes 20, an unreadable width 40, an unreadable
// height 30 and an empty gap 0.
EtiquetaModeloModel ModalNovoModeloDialog::gerarModeloComElementos() const {
  if (personalizado_) {
    bool ok = false;
    int cols = colunas_->text().trimmed().toInt(&ok);
    // toInt fails on "2,5" or an empty field, and one column is used. A readable 0 is raised to 1
    // by the clamp below, and 25 is lowered to 10.
    if (!ok) cols = 1;
    // A custom size is always a roll for the label printer with one row, since the form asks for
    // neither paper nor rows.
    return construirTemplatePredefinido(std::clamp(cols, 1, 10), nome_->text(), LabelPaperType::labelPrinter, 1, tipo_,
                                        limNm(decimalNm(altura_->text()).value_or(30), 15, 297),
                                        limNm(decimalNm(gapColunas_->text()).value_or(0), 0, 50),
                                        limNm(decimalNm(gapLinhas_->text()).value_or(0), 0, 50),
                                        limNm(decimalNm(largura_->text()).value_or(40), 20, 210));
  }
  const auto& t = tamanho_;
  return construirTemplatePredefinido(t.colunas, nome_->text(), t.papel, t.linhas, tipo_, t.altura, t.gapColunas,
                                      t.gapLinhas, t.largura);
}
