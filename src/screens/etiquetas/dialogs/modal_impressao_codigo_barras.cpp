/*
 * Builds a dialog that turns a handful of choices (format, columns, measurements, visible fields,
 * quantity mode) into a label model, previews it, and then prints it, saves it to the catalogue or
 * hands it back to the caller. The choices live in e_, and each handler changes that state and
 * then calls redesenhar, which rebuilds the model and refreshes the widgets from it. gerarModelo
 * is the place where choices become positioned elements, so preview, printing and saving share one
 * layout. Printing runs through runInBackground on copied values. Closing goes through entregar,
 * which reports one result at most.
 */
#include "screens/etiquetas/dialogs/modal_impressao_codigo_barras.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "services/auth/guarda_de_acesso.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_toast.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "services/labels/etiqueta_render_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

// v held to a..b; when the label is too small for the range, the upper end wins so the
// element stays inside the label.
double limCb(double v, double a, double b) {
  // std::clamp is undefined when its upper bound is below its lower one, so this test has to come
  // first. With a width of 9, limCb(6, 10, 9) returns 9 and never reaches the clamp.
  if (b < a) return b;
  return std::clamp(v, a, b);
}

// Text for a measurement field: 33.0 becomes "33" and 33.9 stays "33.9". The tolerance lets a
// value that is whole except for floating-point noise print without a decimal. Anything finer than
// one decimal is lost in the text, so the result is for display and the exact value stays in e_.
QString numeroCurtoCb(double v) {
  if (std::abs(v - std::round(v)) < 1e-9) return QString::number(static_cast<qint64>(std::llround(v)));
  return QString::number(v, 'f', 1);
}

QLabel* rotuloCb(const QString& texto, const QString& estilo) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(estilo);
  return l;
}

const QVariantMap& dadosAmostraCb() {
  static const QVariantMap d{{QStringLiteral("product.name"), QStringLiteral("PRODUTO EXEMPLO CÓDIGO BARRAS")},
                             {QStringLiteral("product.barcode"), QStringLiteral("7891000100103")},
                             {QStringLiteral("product.unit"), QStringLiteral("UN")},
                             {QStringLiteral("product.stock"), QStringLiteral("15")},
                             {QStringLiteral("product.stock_with_unit"), QStringLiteral("15 UN")},
                             {QStringLiteral("product.sale_price"), QStringLiteral("R$ 19,90")},
                             {QStringLiteral("product.internal_code"), QStringLiteral("001042")},
                             {QStringLiteral("company.trade_name"), QStringLiteral("BALCORA COMÉRCIO")}};
  return d;
}

// Reuses the current shared renderer when there is one and otherwise creates one for the caller.
// The shared_ptr keeps either kind alive for as long as the print job holds it.
std::shared_ptr<EtiquetaRenderService> renderizadorCb() {
  if (auto r = EtiquetaRenderService::atual()) return r;
  return std::make_shared<EtiquetaRenderService>();
}

}  // namespace

// Fills in only the functions the caller left empty, so a caller can replace one of them and keep
// the defaults for the others. After this call all three can be invoked without a null check,
// which is how the dialog uses them.
void CodigoBarrasDependencias::completar(QWidget* contexto) {
  if (!despachar)
    despachar = [](const QString& impressora, const QList<EtiquetaItemImpressaoModel>& itens, const QByteArray& pdf,
                   const EtiquetaModeloModel& modelo) {
      // The service and its database handle are obtained when the function is called, not when it
      // is stored, because executarImpressaoDireta invokes it from inside the background work.
      return PrinterService(DatabaseHelper::instance().database()).despacharImpressao(impressora, itens, pdf, modelo);
    };
  if (!salvarModelo)
    salvarModelo = [](const EtiquetaModeloModel& m) {
      // The permission check runs before the repository is touched, and its result stays in scope
      // until the saved model has been read back. An AppException raised in here ends up in the
      // catch of salvarComoModeloCatalogo.
      const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"));
      EtiquetaModeloRepository repo(SyncOutboxPort::padrao());
      const EtiquetaModeloModel salvo = repo.salvarModelo(m);
      // told only once the catalogue reads it back
      if (!repo.obterModeloPorId(salvo.id))
        throw AppException(QStringLiteral("o modelo não foi encontrado após salvar"));
      return salvo;
    };
  if (!perguntarNome)
    perguntarNome = [contexto](const QString& sugestao) -> std::optional<QString> {
      bool ok = false;
      const QString nome = QInputDialog::getText(
          contexto, QStringLiteral("Salvar Modelo Personalizado"),
          QStringLiteral("Defina o nome com o qual este modelo será exibido no catálogo:\n\nNome do Modelo"),
          QLineEdit::Normal, sugestao, &ok);
      // Cancelling gives nullopt while accepting an empty field gives an empty string.
      // salvarComoModeloCatalogo stops on both.
      if (!ok) return std::nullopt;
      return nome;
    };
}

// The order here is also the order of the combo box: its row i is read back as presets().at(i),
// and redesenhar selects a row by the preset's integer value. A new preset therefore needs the
// same position here, in the enum and in the table of dados.
const QList<FormatoCodigoBarrasPreset>& ModalImpressaoCodigoBarrasDialog::presets() {
  static const QList<FormatoCodigoBarrasPreset> p = {
      FormatoCodigoBarrasPreset::rolo2Cols33x22, FormatoCodigoBarrasPreset::rolo2Cols35x25,
      FormatoCodigoBarrasPreset::rolo2Cols50x30, FormatoCodigoBarrasPreset::rolo3Cols33x22,
      FormatoCodigoBarrasPreset::rolo1Col40x30,  FormatoCodigoBarrasPreset::rolo1Col50x30,
      FormatoCodigoBarrasPreset::a42ColsPimaco,  FormatoCodigoBarrasPreset::a43ColsPimaco,
      FormatoCodigoBarrasPreset::a44ColsPimaco,  FormatoCodigoBarrasPreset::a45ColsPimaco,
      FormatoCodigoBarrasPreset::caixa100x50};
  return p;
}

// Looks up the fixed data of a preset by its integer value, so the rows must stay in the order of
// the enum. The table is static, so the returned reference stays valid and callers may hold on to
// it.
const DadosPresetCodigoBarras& ModalImpressaoCodigoBarrasDialog::dados(FormatoCodigoBarrasPreset p) {
  using P = LabelPaperType;
  // Each row gives the model id, title, description, width, height, columns, rows, horizontal gap,
  // vertical gap and paper. The first one reads as 33 x 22 mm, 2 columns, 1 row, gaps of 2 and 3
  // mm, on label printer paper.
  static const QList<DadosPresetCodigoBarras> t = {
      {"sys_tpl_rolo_2cols_33x22", "Rolo 2 Colunas (Dupla 33x22 mm)",
       "Rolo térmico duplo padrão (bobina 70mm) para joias, confecção e pequenos itens", 33, 22, 2, 1, 2, 3,
       P::labelPrinter},
      {"sys_tpl_rolo_2cols_35x25", "Rolo 2 Colunas (Dupla 35x25 mm)",
       "Rolo térmico duplo médio com descrição, barras, quantidade e preço", 35, 25, 2, 1, 2, 3, P::labelPrinter},
      {"sys_tpl_rolo_2cols_50x30", "Rolo 2 Colunas (Dupla 50x30 mm)",
       "Rolo térmico duplo para bobinas de 105mm com código interno e preço destacado", 50, 30, 2, 1, 3, 3,
       P::labelPrinter},
      {"sys_tpl_rolo_3cols_33x22", "Rolo 3 Colunas (Tripla 33x22 mm)",
       "Rolo térmico de 3 colunas para confecções, farmácias e bazares", 33, 22, 3, 1, 2, 3, P::labelPrinter},
      {"sys_tpl_40x30_barcode", "Rolo 1 Coluna (40x30 mm)",
       "Rolo térmico padrão clássico de 1 coluna para mercadorias em geral", 40, 30, 1, 1, 0, 3, P::labelPrinter},
      {"sys_tpl_50x30_destaque", "Rolo 1 Coluna (50x30 mm)", "Rolo térmico de 1 coluna com preço e código em destaque",
       50, 30, 1, 1, 0, 3, P::labelPrinter},
      {"sys_tpl_a4_2cols_pimaco", "Folha A4 2 Colunas (Pimaco 6182 - 14 Etiquetas)",
       "Folha A4 com 2 colunas e 7 linhas (101.6 x 33.9 mm) para gôndolas e prateleiras", 101.6, 33.9, 2, 7, 2.8, 0,
       P::a4},
      {"sys_tpl_a4_3cols", "Folha A4 3 Colunas (Pimaco 6180 - 24 Etiquetas)",
       "Folha A4 com 3 colunas e 8 linhas (63.5 x 33.9 mm)", 63.5, 33.9, 3, 8, 2.5, 0, P::a4},
      {"sys_tpl_a4_4cols", "Folha A4 4 Colunas (Pimaco 6181 - 40 Etiquetas)",
       "Folha A4 com 4 colunas e 10 linhas (48.5 x 25.4 mm)", 48.5, 25.4, 4, 10, 2, 0, P::a4},
      {"sys_tpl_a4_5cols_pimaco", "Folha A4 5 Colunas (Pimaco 6089 - 65 Etiquetas)",
       "Folha A4 com 5 colunas e 13 linhas (38.2 x 21.2 mm) para mini código de barras", 38.2, 21.2, 5, 13, 2.5, 0,
       P::a4},
      {"sys_tpl_caixa_fardo_100x50", "Caixa / Fardo / Volume (100x50 mm)",
       "Etiqueta ampla para caixa, fardo ou volume com descrição, código de barras e quantidade", 100, 50, 1, 1, 0, 3,
       P::labelPrinter},
  };
  return t.at(static_cast<int>(p));
}

// Picks a preset for an existing model, first by column count and then, for two columns, by width:
// 33 mm gives the 33x22 roll, 35 mm the 35x25 and 50 mm the 50x30. The limits of 34 and 38 leave
// room for small deviations. The constructor copies the measurements from the model itself, so the
// generated layout does not depend on how close the match is.
FormatoCodigoBarrasPreset ModalImpressaoCodigoBarrasDialog::presetParaModelo(const EtiquetaModeloModel& m) {
  // A column count below 1 is read as 2, the same rule the constructor applies to e_.colunas, so
  // preset and column count agree.
  const int c = m.columns < 1 ? 2 : m.columns;
  if (c == 3) return FormatoCodigoBarrasPreset::rolo3Cols33x22;
  if (c == 5) return FormatoCodigoBarrasPreset::a45ColsPimaco;
  if (c == 2) {
    if (m.widthMm <= 34) return FormatoCodigoBarrasPreset::rolo2Cols33x22;
    if (m.widthMm <= 38) return FormatoCodigoBarrasPreset::rolo2Cols35x25;
    return FormatoCodigoBarrasPreset::rolo2Cols50x30;
  }
  return FormatoCodigoBarrasPreset::rolo2Cols33x22;
}

// Lays out a complete model from the choices alone. The preset contributes only the id and the
// description; size, columns, gaps and paper come from the choices, which the user may have
// changed since picking it. Every call makes new uuids and timestamps, so two models from equal
// choices are not identical.
EtiquetaModeloModel ModalImpressaoCodigoBarrasDialog::gerarModelo(const EscolhasCodigoBarras& e) {
  const DadosPresetCodigoBarras& p = dados(e.formato);
  const double W = e.larguraMm;
  const double H = e.alturaMm;
  const QDateTime agora = QDateTime::currentDateTime();
  EtiquetaModeloModel m;
  m.id = p.modeloSistemaId;
  m.uuid = UuidUtil::v7();
  // The name uses rounded measurements, so 101.6 x 33.9 mm in 2 columns is named "102x34 mm (2
  // colunas)".
  m.name = QString::number(qRound(W)) + QStringLiteral("x") + QString::number(qRound(H)) + QStringLiteral(" mm (") +
           QString::number(e.colunas) + QStringLiteral(" colunas)");
  m.description = p.descricao;
  m.templateType = LabelTemplateType::product;
  m.paperType = e.tipoPapel;
  m.widthMm = W;
  m.heightMm = H;
  m.columns = e.colunas;
  m.rows = 1;
  if (e.tipoPapel == LabelPaperType::a4)
    m.rows = H > 0 ? std::clamp(static_cast<int>(std::floor(297.0 / (H + e.gapVerticalMm))), 1, 25) : 1;
  m.horizontalGapMm = e.gapColunasMm;
  m.verticalGapMm = e.gapVerticalMm;
  m.printerType = LabelPrinterType::labelPrinter;
  m.orientation = LabelOrientation::portrait;
  m.cutMode = LabelCutMode::none;
  m.feedMode = LabelFeedMode::gapLabel;
  m.gapMm = 3;
  m.createdAt = m.updatedAt = agora;
  m.createdByUserId = m.updatedByUserId = QStringLiteral("USER");

  // The content starts lower when the company name takes the top of the label.
  const double y0 = e.mostrarEmpresa ? 4.8 : 1.2;
  // Baseline shared by the bottom row, where quantity or unit and price sit. A height of 22 gives
  // 16.2. With a height of 15 the range runs from 12 to 10.5, so limCb returns its upper end,
  // 10.5.
  const double yB = limCb(H - 5.8, 12, H - 4.5);
  int z = 0;
  // Creates one text field with the values common to all elements. The counter is captured by
  // reference, so the elements are stacked in the order they are created and a later one lies
  // above an earlier one.
  auto novo = [&](const QString& campo, double x, double y, double w, double h, double fonte, const QString& peso,
                  const QString& alinhamento) {
    EtiquetaElementoModel el;
    el.id = UuidUtil::v7();
    el.uuid = UuidUtil::v7();
    // Elements point at their model by id. Whoever gives the model another id has to update this
    // link too, as salvarComoModeloCatalogo does.
    el.templateId = p.modeloSistemaId;
    el.elementType = LabelElementType::field;
    el.fieldKey = campo;
    el.xMm = x;
    el.yMm = y;
    el.widthMm = w;
    el.heightMm = h;
    el.fontSize = fonte;
    el.fontWeight = peso;
    el.textAlign = alinhamento;
    el.zIndex = ++z;
    el.createdAt = el.updatedAt = agora;
    return el;
  };
  const QString normal = QStringLiteral("NORMAL");
  const QString negrito = QStringLiteral("BOLD");
  const QString esquerda = QStringLiteral("LEFT");
  if (e.mostrarEmpresa)
    m.elements << novo(QStringLiteral("company.trade_name"), 1.5, 1, limCb(W - 3, 10, W), 4, H > 26 ? 7.5 : 6.5, normal,
                       QStringLiteral("CENTER"));
  if (e.mostrarDescricao)
    m.elements << novo(QStringLiteral("product.name"), 1.5, y0, limCb(W - 3, 10, W), limCb(0.28 * H, 4.8, 9.5),
                       H > 30 ? 9 : (H > 24 ? 7.8 : 6.8), negrito, esquerda);
  if (e.mostrarCodigoBarras) {
    // The barcode moves down only when there is a description above it. On a 22 mm label without
    // company name that is 1.2 + 5.72 = 6.92; without the description it takes the description's
    // place at y0.
    const double y = e.mostrarDescricao ? limCb(y0 + 0.26 * H, 5.5, H - 10) : y0;
    EtiquetaElementoModel b = novo(QStringLiteral("product.barcode"), 1.5, y, limCb(W - 3, 12, W),
                                   limCb(0.44 * H, 7.5, 16), 10, normal, esquerda);
    // The helper makes plain text fields, so the element is turned into a barcode here. The format
    // is EAN-13 whatever the product's code looks like, and the digits below the bars follow their
    // own option.
    b.elementType = LabelElementType::barcode;
    b.barcodeFormat = LabelBarcodeFormat::ean13;
    b.barcodeShowText = e.mostrarNumerosCodigo;
    m.elements << b;
  }
  // Below 45 mm of width the internal code is left out even when its option is ticked. At 50 x 30
  // mm it is placed at 20.5 mm from the top and is 22.5 mm wide.
  if (e.mostrarCodigoInterno && W >= 45) {
    EtiquetaElementoModel c = novo(QStringLiteral("product.internal_code"), 1.5, limCb(H - 9.5, 8, H - 8),
                                   limCb(0.45 * W, 10, W), 4, 7, normal, esquerda);
    c.prefix = QStringLiteral("REF: ");
    m.elements << c;
  }
  if (e.mostrarQuantidade || e.mostrarUnidade)
    m.elements << novo(e.mostrarQuantidade ? QStringLiteral("product.stock_with_unit") : QStringLiteral("product.unit"),
                       1.5, yB, limCb(e.mostrarPreco ? 0.45 * W : W - 3, 8, W), 5, H > 26 ? 7.8 : 6.8, negrito,
                       esquerda);
  if (e.mostrarPreco) {
    EtiquetaElementoModel pr =
        novo(QStringLiteral("product.sale_price"), limCb(0.42 * W, 2, W - 12), yB - 0.5, limCb(0.56 * W, 10, W), 5.8,
             H > 30 ? 13 : (H > 24 ? 11 : 9.5), negrito, QStringLiteral("RIGHT"));
    pr.color = QStringLiteral("#16A34A");
    m.elements << pr;
  }
  return m;
}

// Reads the stock as text and accepts a comma or a point as decimal separator: "15" gives 15 and
// "2,7" gives 2. A missing key, unreadable text, zero or a negative stock gives 1.
int ModalImpressaoCodigoBarrasDialog::quantidadePorEstoque(const QVariantMap& dados) {
  const QVariant v = dados.value(QStringLiteral("product.stock"), QStringLiteral("1"));
  bool ok = false;
  const double n = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok) return 1;
  if (n > 0) return static_cast<int>(std::floor(n));
  return 1;
}

// Empty text, letters, zero, negative numbers and numbers too large for an int all count as 1, so
// a half-typed field still gives a usable quantity.
int ModalImpressaoCodigoBarrasDialog::quantidadeFixa(const QString& texto) {
  bool ok = false;
  const int n = texto.trimmed().toInt(&ok);
  return ok && n >= 1 ? n : 1;
}

// Parses a measurement typed with comma or point, and returns nullopt when it is unreadable or out
// of range. The upper limit is always allowed, the lower one only with minInclusivo: a width of
// exactly 10 is refused, a gap of 0 is accepted.
std::optional<double> ModalImpressaoCodigoBarrasDialog::lerMedida(const QString& texto, double min, double max,
                                                                  bool minInclusivo) {
  bool ok = false;
  const double v = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  if (minInclusivo ? v < min : v <= min) return std::nullopt;
  if (v > max) return std::nullopt;
  return v;
}

ModalImpressaoCodigoBarrasDialog::ModalImpressaoCodigoBarrasDialog(
    QWidget* context, QList<LabelPrintItem> itens, std::optional<EtiquetaModeloModel> modeloAtual,
    QStringList impressoras, QString impressoraInicial, std::function<void(std::optional<Resultado>)> onResult,
    CodigoBarrasDependencias deps)
    : AppOverlayDialog(context ? context->window() : nullptr, 0.5, false),
      itens_(std::move(itens)),
      impressoras_(std::move(impressoras)),
      impressoraAlvo_(std::move(impressoraInicial)),
      onResult_(std::move(onResult)),
      deps_(std::move(deps)) {
  // Must come after deps_ has taken over the caller's functions, since it fills in only what is
  // still empty there.
  deps_.completar(this);
  setObjectName(QStringLiteral("modalCodigoBarras"));
  // An existing model supplies the format and measurements. The field options are not derived from
  // its elements and keep their defaults.
  if (modeloAtual) {
    e_.formato = presetParaModelo(*modeloAtual);
    e_.colunas = modeloAtual->columns < 1 ? 2 : modeloAtual->columns;
    e_.larguraMm = modeloAtual->widthMm;
    e_.alturaMm = modeloAtual->heightMm;
    e_.gapColunasMm = modeloAtual->horizontalGapMm;
    e_.gapVerticalMm = modeloAtual->verticalGapMm;
    e_.tipoPapel = modeloAtual->paperType;
  }
  setCardSize({1100, 700});
  // The callbacks hold this guarded pointer, which becomes null when the dialog is destroyed, so a
  // late call does nothing.
  QPointer<ModalImpressaoCodigoBarrasDialog> self(this);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(20, 16, 20, 16);

  auto* header = new QHBoxLayout;
  auto* icone = rotuloCb(MaterialIcons::glyph(QStringLiteral("qr_code")),
                         QStringLiteral("color:#2563EB;background:#DBEAFE;border-radius:8px;"));
  icone->setFont(MaterialIcons::font(22));
  icone->setFixedSize(40, 40);
  icone->setAlignment(Qt::AlignCenter);
  header->addWidget(icone);
  auto* tit = new QVBoxLayout;
  tit->addWidget(rotuloCb(QStringLiteral("Impressão Especializada de Códigos de Barras"),
                          QStringLiteral("font-size:17px;font-weight:700;color:#0F172A;")));
  tit->addWidget(rotuloCb(QStringLiteral("Rolo duplo (2 colunas), 3 colunas, A4 e embalagens com descrição, "
                                         "quantidade, barras e unidade."),
                          QStringLiteral("font-size:12px;color:#64748B;")));
  header->addLayout(tit, 1);
  header->addWidget(new AppIconButton(QStringLiteral("close_rounded"), QStringLiteral("Fechar"), [self] {
    if (self) self->cancelar();
  }));
  col->addLayout(header);

  auto* corpo = new QHBoxLayout;
  auto* esquerdaScroll = new QScrollArea;
  esquerdaScroll->setWidgetResizable(true);
  esquerdaScroll->setFrameShape(QFrame::NoFrame);
  auto* esquerda = new QWidget;
  auto* el = new QVBoxLayout(esquerda);
  el->setSpacing(8);
  const QString tituloSecao = QStringLiteral("font-size:14px;font-weight:700;color:#0F172A;");

  // 1. format, columns and measurements
  auto* s1 = new QHBoxLayout;
  s1->addWidget(rotuloCb(QStringLiteral("1. Formato, Colunas e Medidas"), tituloSecao));
  badge_ = rotuloCb({}, QStringLiteral("background:#DBEAFE;color:#1D4ED8;border-radius:8px;padding:2px 8px;"
                                       "font-size:11px;font-weight:700;"));
  s1->addWidget(badge_);
  s1->addStretch(1);
  el->addLayout(s1);
  el->addWidget(rotuloCb(QStringLiteral("Modelo Padrão / Preset Recomendado"), QStringLiteral("color:#64748B;")));
  presetBox_ = new QComboBox;
  presetBox_->setObjectName(QStringLiteral("presetCodigoBarras"));
  for (FormatoCodigoBarrasPreset p : presets()) presetBox_->addItem(dados(p).titulo, static_cast<int>(p));
  // activated fires only for a choice made by the user, so redesenhar can set the current row
  // without applying the preset again and overwriting edited measurements.
  connect(presetBox_, &QComboBox::activated, this, [self](int i) {
    if (self && i >= 0 && i < presets().size()) self->aplicarPreset(presets().at(i));
  });
  el->addWidget(presetBox_);
  auto* colLinha = new QHBoxLayout;
  colLinha->addWidget(new QLabel(QStringLiteral("Número de Colunas na Bobina / Folha:")));
  menosColunas_ = AppButton::secondary(QStringLiteral("−"), [self] {
    if (self) self->alterarColunas(self->e_.colunas - 1);
  });
  menosColunas_->setTooltipText(QStringLiteral("Diminuir Colunas"));
  colunasTexto_ = rotuloCb({}, QStringLiteral("font-weight:700;font-size:15px;"));
  maisColunas_ = AppButton::secondary(QStringLiteral("+"), [self] {
    if (self) self->alterarColunas(self->e_.colunas + 1);
  });
  maisColunas_->setTooltipText(QStringLiteral("Aumentar Colunas"));
  colLinha->addWidget(menosColunas_);
  colLinha->addWidget(colunasTexto_);
  colLinha->addWidget(maisColunas_);
  colLinha->addStretch(1);
  el->addLayout(colLinha);
  auto* chips = new QHBoxLayout;
  const QStringList textosChips = {QStringLiteral("1 Coluna (Única)"), QStringLiteral("2 Colunas (Dupla)"),
                                   QStringLiteral("3 Colunas (Tripla)"), QStringLiteral("4 Colunas"),
                                   QStringLiteral("5 Colunas (Pimaco A4)")};
  for (int i = 0; i < textosChips.size(); ++i) {
    auto* c = new QPushButton(textosChips.at(i));
    c->setCheckable(true);
    // A click on the chip that is already checked unchecks it, but alterarColunas then redraws and
    // checks it again. Since clicked is not emitted by setChecked, that refresh does not loop back
    // here.
    connect(c, &QPushButton::clicked, this, [self, i] {
      if (self) self->alterarColunas(i + 1);
    });
    chips_ << c;
    chips->addWidget(c);
  }
  chips->addStretch(1);
  el->addLayout(chips);
  auto* medidasLinha = new QHBoxLayout;
  const QStringList nomesMedidas = {QStringLiteral("Largura (mm)"), QStringLiteral("Altura (mm)"),
                                    QStringLiteral("Gap Entre Colunas (mm)"), QStringLiteral("Gap Vertical (mm)")};
  // The indexes 0 to 3 mean width, height, column gap and vertical gap. textoMedida and setMedida
  // rely on the same order.
  for (int i = 0; i < 4; ++i) {
    auto* c = new QVBoxLayout;
    c->addWidget(rotuloCb(nomesMedidas.at(i), QStringLiteral("font-size:11px;color:#64748B;")));
    medidas_[i] = new QLineEdit;
    medidas_[i]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(medidas_[i], &QLineEdit::textEdited, this, [self, i](const QString& t) {
      if (self) self->setMedida(i, t);
    });
    c->addWidget(medidas_[i]);
    medidasLinha->addLayout(c);
  }
  el->addLayout(medidasLinha);

  // 2. fields
  el->addWidget(rotuloCb(QStringLiteral("2. Personalização dos Campos da Etiqueta"), tituloSecao));
  // Pairs a checkbox text with the member of e_ that it switches, so one loop and one handler
  // serve all the options.
  struct Opcao {
    QString texto;
    bool EscolhasCodigoBarras::*flag;
  };
  const QList<Opcao> opcoes = {
      {QStringLiteral("Descrição do Produto"), &EscolhasCodigoBarras::mostrarDescricao},
      {QStringLiteral("Código de Barras"), &EscolhasCodigoBarras::mostrarCodigoBarras},
      {QStringLiteral("Números abaixo do código"), &EscolhasCodigoBarras::mostrarNumerosCodigo},
      {QStringLiteral("Unidade de Medida (UN, CX...)"), &EscolhasCodigoBarras::mostrarUnidade},
      {QStringLiteral("Quantidade (QTD: X / Estoque)"), &EscolhasCodigoBarras::mostrarQuantidade},
      {QStringLiteral("Preço de Venda"), &EscolhasCodigoBarras::mostrarPreco},
      {QStringLiteral("Código Interno / Ref"), &EscolhasCodigoBarras::mostrarCodigoInterno},
      {QStringLiteral("Nome da Empresa"), &EscolhasCodigoBarras::mostrarEmpresa}};
  auto* grade = new QGridLayout;
  for (int i = 0; i < opcoes.size(); ++i) {
    auto* c = new QCheckBox(opcoes.at(i).texto);
    // Set before the signal is connected, so the initial state does not trigger a redraw.
    c->setChecked(e_.*(opcoes.at(i).flag));
    auto flag = opcoes.at(i).flag;
    connect(c, &QCheckBox::toggled, this, [self, flag](bool v) {
      if (!self) return;
      self->e_.*flag = v;
      self->redesenhar();
    });
    // This checkbox is kept apart because redesenhar hides it while the barcode itself is switched
    // off.
    if (flag == &EscolhasCodigoBarras::mostrarNumerosCodigo) opcaoNumeros_ = c;
    opcoes_ << c;
    grade->addWidget(c, i / 3, i % 3);
  }
  el->addLayout(grade);

  // 3. quantity
  el->addWidget(rotuloCb(QStringLiteral("3. Quantidade de Etiquetas a Imprimir"), tituloSecao));
  // The third button goes into a different row from the other two, and the group keeps all three
  // mutually exclusive wherever they are placed.
  auto* grupo = new QButtonGroup(this);
  const QStringList textosModos = {QStringLiteral("1 etiqueta para cada produto selecionado"),
                                   QStringLiteral("Pela quantidade em Estoque Atual de cada produto"),
                                   QStringLiteral("Quantidade fixa por produto:")};
  for (int i = 0; i < 3; ++i) {
    modos_[i] = new QRadioButton(textosModos.at(i));
    grupo->addButton(modos_[i], i);
    connect(modos_[i], &QRadioButton::toggled, this, [self, i](bool on) {
      // Changing the mode toggles two buttons, the one going off and the one coming on. Only the
      // latter selects a mode.
      if (self && on) self->setModoQuantidade(static_cast<ModoQuantidadeEtiquetas>(i));
    });
    if (i < 2) {
      el->addWidget(modos_[i]);
      if (i == 1)
        el->addWidget(rotuloCb(QStringLiteral("Ex: produto com 15 no estoque imprime 15 etiquetas para rotular todo o "
                                              "lote"),
                               QStringLiteral("font-size:11px;color:#64748B;margin-left:24px;")));
    }
  }
  // This already fires the handler above, and through it redesenhar, which returns at once because
  // imprimir_ has not been created yet.
  modos_[0]->setChecked(true);
  auto* fixaLinha = new QHBoxLayout;
  fixaLinha->addWidget(modos_[2]);
  fixo_ = new QLineEdit(textoFixo_);
  fixo_->setFixedWidth(70);
  connect(fixo_, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (self) self->setTextoQuantidadeFixa(t);
  });
  fixaLinha->addWidget(fixo_);
  fixaLinha->addWidget(new QLabel(QStringLiteral("etiq.")));
  fixaLinha->addStretch(1);
  el->addLayout(fixaLinha);
  auto* impLinha = new QHBoxLayout;
  impLinha->addWidget(new QLabel(QStringLiteral("Impressora: ")));
  impressoraBox_ = new QComboBox;
  impressoraBox_->addItems(impressoras_);
  // Falls back to the first printer when the requested one is not in the list. With no printers at
  // all, value(0) yields an empty name instead of failing.
  if (!impressoras_.contains(impressoraAlvo_)) impressoraAlvo_ = impressoras_.value(0);
  impressoraBox_->setCurrentText(impressoraAlvo_);
  connect(impressoraBox_, &QComboBox::activated, this, [self](int i) {
    if (self) self->impressoraAlvo_ = self->impressoras_.value(i);
  });
  impLinha->addWidget(impressoraBox_, 1);
  el->addLayout(impLinha);
  el->addStretch(1);
  esquerdaScroll->setWidget(esquerda);
  corpo->addWidget(esquerdaScroll, 3);

  // preview
  auto* direita = new QFrame;
  direita->setObjectName(QStringLiteral("previewCodigoBarras"));
  direita->setStyleSheet(
      QStringLiteral("#previewCodigoBarras{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* dl = new QVBoxLayout(direita);
  auto* ph = new QHBoxLayout;
  ph->addWidget(rotuloCb(QStringLiteral("Pré-visualização Fiel"), tituloSecao));
  ph->addStretch(1);
  navegacao_ = new QWidget;
  auto* nl = new QHBoxLayout(navegacao_);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->addWidget(new AppIconButton(QStringLiteral("chevron_left"), QStringLiteral("Produto anterior"), [self] {
    if (self && self->indicePreview_ >= 1) {
      --self->indicePreview_;
      self->redesenhar();
    }
  }));
  posicao_ = new QLabel;
  nl->addWidget(posicao_);
  nl->addWidget(new AppIconButton(QStringLiteral("chevron_right"), QStringLiteral("Próximo produto"), [self] {
    if (self && self->indicePreview_ < self->itens_.size() - 1) {
      ++self->indicePreview_;
      self->redesenhar();
    }
  }));
  ph->addWidget(navegacao_);
  dl->addLayout(ph);
  legenda_ = rotuloCb({}, QStringLiteral("font-size:12px;color:#64748B;"));
  legenda_->setWordWrap(true);
  dl->addWidget(legenda_);
  simulacao_ = new QLabel;
  simulacao_->setAlignment(Qt::AlignCenter);
  simulacao_->setMinimumHeight(220);
  dl->addWidget(simulacao_, 1);
  total_ = rotuloCb({}, QStringLiteral("background:#EFF6FF;border:1px solid #BFDBFE;border-radius:8px;padding:8px;"
                                       "color:#1E3A8A;"));
  total_->setWordWrap(true);
  dl->addWidget(total_);
  corpo->addWidget(direita, 2);
  col->addLayout(corpo, 1);

  // actions
  auto* acoes = new QHBoxLayout;
  acoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->cancelar();
  }));
  acoes->addStretch(1);
  auto* salvar = AppButton::secondary(QStringLiteral("Salvar no Catálogo"), [self] {
    if (self) self->salvarComoModeloCatalogo();
  });
  salvar->setIconName(QStringLiteral("bookmark"));
  acoes->addWidget(salvar);
  auto* aplicarBt = AppButton::secondary(QStringLiteral("Aplicar à Tela de Etiquetas"), [self] {
    if (self) self->aplicar();
  });
  aplicarBt->setIconName(QStringLiteral("check"));
  acoes->addWidget(aplicarBt);
  // redesenhar treats this pointer as the sign that the dialog is complete, so the button has to
  // be created after every other widget that redesenhar touches.
  imprimir_ = AppButton::primary(QString(), [self] {
    if (self) self->executarImpressaoDireta();
  });
  imprimir_->setObjectName(QStringLiteral("imprimirCodigoBarras"));
  imprimir_->setIconName(QStringLiteral("print"));
  imprimir_->setLoadingLabel(QStringLiteral("Imprimindo..."));
  acoes->addWidget(imprimir_);
  col->addLayout(acoes);

  // Fills the measurement fields, which redesenhar leaves alone, and then performs the first real
  // redraw.
  atualizarControllers();
  redesenhar();
}

ModalImpressaoCodigoBarrasDialog::~ModalImpressaoCodigoBarrasDialog() = default;

// setText does not emit textEdited, so the rounded text written here is not read back into e_ and
// the exact measurements survive.
void ModalImpressaoCodigoBarrasDialog::atualizarControllers() {
  for (int i = 0; i < 4; ++i) medidas_[i]->setText(textoMedida(i));
}

QString ModalImpressaoCodigoBarrasDialog::textoMedida(int campo) const {
  switch (campo) {
    case 0:
      return numeroCurtoCb(e_.larguraMm);
    case 1:
      return numeroCurtoCb(e_.alturaMm);
    case 2:
      return numeroCurtoCb(e_.gapColunasMm);
    default:
      return numeroCurtoCb(e_.gapVerticalMm);
  }
}

// Replaces the format, columns, measurements and paper at once, dropping whatever was typed
// before. Field options and quantity mode stay as they were. The measurement fields are rewritten
// here because redesenhar does not do it.
void ModalImpressaoCodigoBarrasDialog::aplicarPreset(FormatoCodigoBarrasPreset p) {
  const DadosPresetCodigoBarras& d = dados(p);
  e_.formato = p;
  e_.colunas = d.colunas;
  e_.larguraMm = d.larguraMm;
  e_.alturaMm = d.alturaMm;
  e_.gapColunasMm = d.gapHorizontalMm;
  e_.gapVerticalMm = d.gapVerticalMm;
  e_.tipoPapel = d.tipoPapel;
  atualizarControllers();
  redesenhar();
}

// Changes only the column count; preset and measurements stay. Values outside 1..8 are ignored,
// the same limits at which redesenhar disables the two buttons. The chips reach 5, so with 6 to 8
// columns none is checked.
void ModalImpressaoCodigoBarrasDialog::alterarColunas(int n) {
  if (n < 1 || n > 8) return;
  e_.colunas = n;
  redesenhar();
}

void ModalImpressaoCodigoBarrasDialog::setModoQuantidade(ModoQuantidadeEtiquetas m) {
  modo_ = m;
  // Needed when the mode is set from code instead of by a click. Checking the button calls this
  // method once more through its handler, and the isChecked test ends the recursion there.
  if (!modos_[static_cast<int>(m)]->isChecked()) modos_[static_cast<int>(m)]->setChecked(true);
  redesenhar();
}

void ModalImpressaoCodigoBarrasDialog::setTextoQuantidadeFixa(const QString& t) {
  textoFixo_ = t;
  // Skipping equal text keeps the cursor in place while the user types, since the handler passes
  // back what the field already holds.
  if (fixo_->text() != t) fixo_->setText(t);
  redesenhar();
}

// Typing 105 as a width goes through "1" and "10", both refused because the value must be above
// 10, and only "105" reaches e_. The fields are not rewritten here, since that would replace the
// text while it is being typed.
void ModalImpressaoCodigoBarrasDialog::setMedida(int campo, const QString& texto) {
  // a number outside its range is ignored and the field keeps what was typed
  std::optional<double> v = campo == 0   ? lerMedida(texto, 10, 210, false)
                            : campo == 1 ? lerMedida(texto, 10, 297, false)
                                         : lerMedida(texto, 0, 20, true);
  if (!v) return;
  double* alvo[4] = {&e_.larguraMm, &e_.alturaMm, &e_.gapColunasMm, &e_.gapVerticalMm};
  *alvo[campo] = *v;
  redesenhar();
}

// Works on copies and leaves itens_ as it was received, so switching modes back and forth always
// starts from the original items. The total, printing and the returned result all take their
// quantities from here.
QList<LabelPrintItem> ModalImpressaoCodigoBarrasDialog::itensComQuantidadesAjustadas() const {
  QList<LabelPrintItem> out;
  for (const LabelPrintItem& i : itens_) {
    LabelPrintItem n = i;
    switch (modo_) {
      case ModoQuantidadeEtiquetas::umaPorProduto:
        n.quantity = 1;
        break;
      case ModoQuantidadeEtiquetas::peloEstoqueAtual:
        n.quantity = quantidadePorEstoque(i.productData);
        break;
      case ModoQuantidadeEtiquetas::quantidadeFixa:
        n.quantity = quantidadeFixa(textoFixo_);
        break;
    }
    out << n;
  }
  return out;
}

int ModalImpressaoCodigoBarrasDialog::totalEtiquetasGeradas() const {
  int t = 0;
  for (const LabelPrintItem& i : itensComQuantidadesAjustadas()) t += i.quantity;
  return t;
}

// Brings the widgets, totals and preview in line with the current state. Handlers call it after
// every change instead of updating single widgets. It must not write to the measurement fields,
// where the user may be typing.
void ModalImpressaoCodigoBarrasDialog::redesenhar() {
  if (!imprimir_) return;  // still being built
  const DadosPresetCodigoBarras& d = dados(e_.formato);
  badge_->setText(QString::number(e_.colunas) + QStringLiteral(" Coluna(s) • ") +
                  QString::number(qRound(e_.larguraMm)) + QStringLiteral("x") + QString::number(qRound(e_.alturaMm)) +
                  QStringLiteral(" mm"));
  presetBox_->setCurrentIndex(static_cast<int>(e_.formato));
  colunasTexto_->setText(QString::number(e_.colunas));
  menosColunas_->setActionEnabled(e_.colunas > 1);
  maisColunas_->setActionEnabled(e_.colunas < 8);
  for (int i = 0; i < chips_.size(); ++i) chips_.at(i)->setChecked(e_.colunas == i + 1);
  opcaoNumeros_->setVisible(e_.mostrarCodigoBarras);
  fixo_->setEnabled(modo_ == ModoQuantidadeEtiquetas::quantidadeFixa);

  const EtiquetaModeloModel m = gerarModeloPersonalizado();
  const int total = totalEtiquetasGeradas();
  imprimir_->setLabel(QStringLiteral("Imprimir ") + QString::number(total) + QStringLiteral(" Etiquetas"));
  imprimir_->setLoading(imprimindo_);
  imprimir_->setActionEnabled(!imprimindo_);
  legenda_->setText(QStringLiteral("Simulação real da etiqueta de ") + QString::number(qRound(d.larguraMm)) +
                    QStringLiteral("x") + QString::number(qRound(d.alturaMm)) + QStringLiteral(" mm em ") +
                    QString::number(d.colunas) + QStringLiteral(" coluna(s)."));
  // The label is set as HTML, so the title is escaped before it is inserted.
  rico(total_)->setText(QStringLiteral("<b>Total a Imprimir: ") + QString::number(total) +
                        QStringLiteral(" etiquetas</b><br>") + QString::number(itens_.size()) +
                        QStringLiteral(" produto(s) • Formato: ") + d.titulo.toHtmlEscaped());
  navegacao_->setVisible(itens_.size() > 1);
  // The inner max covers an empty list, where size - 1 would put the upper bound below the lower
  // one. It also guarantees that the at() call further down gets a valid index.
  indicePreview_ = std::clamp(indicePreview_, 0, std::max(0, static_cast<int>(itens_.size()) - 1));
  posicao_->setText(QString::number(indicePreview_ + 1) + QStringLiteral("/") + QString::number(itens_.size()));

  // the simulation: one label, or one roll row of identical labels with the gaps marked
  const QVariantMap dadosPreview = itens_.isEmpty() ? dadosAmostraCb() : itens_.at(indicePreview_).productData;
  const QImage uma = EtiquetaRenderService::buildPreview(dadosPreview, true, m);
  const int c = m.columns < 1 ? 1 : m.columns;
  QImage linha;
  if (c == 1) {
    linha = uma;
  } else {
    // The gap in pixels grows with the measured one but is held to 6..24 so that it stays visible
    // without dominating the picture: 2 mm gives 8 pixels, 0 mm gives 6 and 8 mm gives 24.
    const int gap = static_cast<int>(std::lround(limCb(m.horizontalGapMm * 3.78, 6, 24)));
    // There is one gap fewer than there are labels, and 24 extra pixels at the top hold the
    // caption, which is why the labels are drawn from y = 24.
    linha = QImage(uma.width() * c + gap * (c - 1), uma.height() + 24, QImage::Format_ARGB32_Premultiplied);
    linha.fill(Qt::transparent);
    QPainter p(&linha);
    p.setPen(QColor(QStringLiteral("#64748B")));
    p.drawText(QRect(0, 0, linha.width(), 20), Qt::AlignCenter,
               QStringLiteral("Bobina / Linha com ") + QString::number(c) + QStringLiteral(" Colunas (Gap: ") +
                   (m.horizontalGapMm == std::floor(m.horizontalGapMm) ? QString::number(m.horizontalGapMm, 'f', 1)
                                                                       : QString::number(m.horizontalGapMm)) +
                   QStringLiteral("mm)"));
    for (int i = 0; i < c; ++i) {
      const int x = i * (uma.width() + gap);
      p.drawImage(x, 24, uma);
      // A short red line marks the middle of each gap, so nothing is drawn after the last label.
      if (i + 1 < c) {
        p.setPen(QPen(QColor(QStringLiteral("#EF4444")), 1));
        const int xm = x + uma.width() + gap / 2;
        p.drawLine(xm, 24 + uma.height() / 2 - 10, xm, 24 + uma.height() / 2 + 10);
      }
    }
  }
  const QSize caixa(420, 260);
  QPixmap px = QPixmap::fromImage(linha);
  // Only shrinks. A picture smaller than the box keeps its own size, since enlarging would blur
  // the bars.
  if (px.width() > caixa.width() || px.height() > caixa.height())
    px = px.scaled(caixa, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  simulacao_->setPixmap(px);
}

// Shows a toast and remembers its text. The parent is preferred as its host because entregar may
// close this dialog right after a success message. A type other than "ok" or "aviso" is shown as
// an error.
void ModalImpressaoCodigoBarrasDialog::avisar(const QString& tipo, const QString& texto) {
  ultimaMensagem_ = texto;
  QWidget* ctx = parentWidget() ? parentWidget() : this;
  if (tipo == QLatin1String("ok"))
    AppToast::success(ctx, texto);
  else if (tipo == QLatin1String("aviso"))
    AppToast::warning(ctx, texto);
  else
    AppToast::error(ctx, texto);
}

// The single exit of the dialog. The flag is set before the callback runs, so a callback that
// leads back here, or a print job that ends after a cancel, cannot deliver a second result.
void ModalImpressaoCodigoBarrasDialog::entregar(std::optional<Resultado> r) {
  if (entregue_) return;
  entregue_ = true;
  if (onResult_) onResult_(std::move(r));
  accept();
}

void ModalImpressaoCodigoBarrasDialog::cancelar() { entregar(std::nullopt); }

// Hands back the model and the adjusted items without printing. The first field tells the caller
// which action ended the dialog, "aplicar" here and "impresso" after a print.
void ModalImpressaoCodigoBarrasDialog::aplicar() {
  entregar(Resultado{QStringLiteral("aplicar"), gerarModeloPersonalizado(), itensComQuantidadesAjustadas()});
}

void ModalImpressaoCodigoBarrasDialog::executarImpressaoDireta() {
  // Refuses a second job while one is running, and any job once a result has been delivered.
  if (imprimindo_ || entregue_) return;
  const QList<LabelPrintItem> itens = itensComQuantidadesAjustadas();
  if (itens.isEmpty()) {
    avisar(QStringLiteral("aviso"), QStringLiteral("Nenhum produto selecionado para imprimir."));
    return;
  }
  // Set before the redraw, which reads it to disable the button and show its loading state.
  imprimindo_ = true;
  redesenhar();
  // Everything the job needs is copied here, so edits made while it runs change neither the
  // printout nor the result delivered afterwards.
  const EtiquetaModeloModel modelo = gerarModeloPersonalizado();
  const QString impressora = impressoraAlvo_;
  auto despachar = deps_.despachar;
  QPointer<ModalImpressaoCodigoBarrasDialog> self(this);
  // Carries the PDF back together with the printer's answer, so that a refused job can still be
  // offered as a file without rendering it again.
  struct Saida {
    ResultadoDespachoEtiquetas r;
    QByteArray pdf;  // offered when the printer did not take the job
  };
  runInBackground<Saida>(
      this,
      [modelo, itens, impressora, despachar] {
        const auto r = renderizadorCb();
        // Sheet papers go through the sheet renderer and everything else is laid out as a
        // continuous thermal roll.
        const bool folha = modelo.paperType == LabelPaperType::a4 || modelo.paperType == LabelPaperType::a5;
        const QByteArray pdf = folha ? r->gerarFolhaA4Pdf(modelo, itens, false) : r->gerarRoloTermicoPdf(modelo, itens);
        QList<EtiquetaItemImpressaoModel> linhas;
        for (const LabelPrintItem& i : itens) {
          EtiquetaItemImpressaoModel l;
          l.produtoId = i.productId;
          l.quantidade = i.quantity;
          l.dados = i.productData;
          linhas << l;
        }
        return Saida{despachar(impressora, linhas, pdf, modelo), pdf};
      },
      [self, modelo, itens, impressora](Saida s, std::exception_ptr erro) {
        if (!self) return;
        const ResultadoDespachoEtiquetas& r = s.r;
        self->imprimindo_ = false;
        // The error is checked before the printer's answer, because after an exception the output
        // holds no real one.
        if (erro) {
          self->avisar(QStringLiteral("erro"),
                       QStringLiteral("Erro ao processar impressão: ") + describeException(erro));
        } else if (r.sucesso) {
          // Counted from the captured items and not from the dialog, where the quantities may have
          // changed in the meantime.
          int total = 0;
          for (const LabelPrintItem& i : itens) total += i.quantity;
          self->avisar(QStringLiteral("ok"), QString::number(total) +
                                                 QStringLiteral(" etiquetas de código de barras enviadas para \"") +
                                                 impressora + QStringLiteral("\"!"));
          self->entregar(Resultado{QStringLiteral("impresso"), modelo, itens});
          // The dialog is closing, so the redraw at the end is skipped. The two failure branches
          // do reach it, which enables the button again for another try.
          return;
        } else {
          const FalhaImpressao falha{
              QStringLiteral("As etiquetas de código de barras não foram impressas em \"%1\"").arg(impressora),
              r.mensagemErro.value_or(QString()), s.pdf, QStringLiteral("etiquetas_codigo_barras.pdf")};
          // The failure notice takes the place of the toast, so the message is recorded here
          // instead of by avisar.
          self->ultimaMensagem_ = falha.mensagem();
          AvisoFalhaImpressao::mostrar(self, falha);
        }
        self->redesenhar();
      });
}

// Saves the current layout as a new catalogue entry and leaves the dialog open, so the user can
// still print or apply it afterwards.
void ModalImpressaoCodigoBarrasDialog::salvarComoModeloCatalogo() {
  const EtiquetaModeloModel m = gerarModeloPersonalizado();
  // The suggestion is built from the generated name, for example "33x22 mm (2 colunas)
  // Personalizado".
  const std::optional<QString> nome = deps_.perguntarNome(m.name + QStringLiteral(" Personalizado"));
  if (!nome || nome->trimmed().isEmpty()) return;
  EtiquetaModeloModel copia = m;
  // The generated model carries the id of its preset. The copy needs one of its own, or saving
  // would address the preset's entry instead of adding a new one.
  copia.id = UuidUtil::v7();
  copia.uuid = UuidUtil::v7();
  copia.name = nome->trimmed();
  copia.isSystem = false;
  // The elements still point at the preset's id and have to follow the model to its new one.
  for (EtiquetaElementoModel& e : copia.elements) e.templateId = copia.id;
  try {
    deps_.salvarModelo(copia);
    avisar(QStringLiteral("ok"),
           QStringLiteral("Modelo \"") + copia.name + QStringLiteral("\" salvo no catálogo com sucesso!"));
  } catch (const AppException& e) {
    // An AppException supplies its own message for the user. Other exceptions are reported through
    // what(), read as UTF-8. In both cases the dialog stays open with the choices intact.
    avisar(QStringLiteral("erro"), QStringLiteral("Erro ao salvar modelo: ") + e.mensagem());
  } catch (const std::exception& e) {
    avisar(QStringLiteral("erro"), QStringLiteral("Erro ao salvar modelo: ") + QString::fromUtf8(e.what()));
  }
}
