/*
 * Runs the page where a label template is edited: a canvas with rulers and resize handles,
 * surrounded by bars, a palette and a side panel. The canvas and the page work on one shared
 * EtiquetaEditorEstado; input changes that state, and atualizarTela then copies it back into the
 * widgets and repaints the canvas. Saving, previewing and test printing first pass through
 * validarAntesDeContinuar, which may move elements, so the template is read only after it returns.
 * Questions to the user, company data, calibration and printing go through std::function members
 * filled in by the constructor. The test print works in the background on copies and reports back
 * only if the page still exists.
 */
#include "screens/etiquetas/editor/etiqueta_editor_screen.h"

#include <QDebug>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPixmap>
#include <QSaveFile>
#include <QToolButton>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/impressoras/impressora_backend.h"
#include "platform/seletor_arquivos.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/filial_provider.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "screens/main_layout/main_layout.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/labels/etiqueta_canvas_painter.h"
#include "services/labels/etiqueta_layout_engine.h"
#include "services/labels/etiqueta_render_service.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

std::optional<double> numeroBr(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The function-local static is built once and stays alive until the program ends, so the reference
// outlives any repository that is handed it.
OutboxPort& semFilaProdutos() {
  static OutboxNulo nulo;  // the sample products are only read
  return nulo;
}

// The logged store's name and CNPJ, else the company's from the settings.
std::pair<QString, QString> empresaDaSessao(QWidget* tela) {
  MainLayout* layout = nullptr;
  // The closest MainLayout among the parents wins. Only a page that is not inside one searches the
  // top-level windows, where the first match is taken.
  for (QWidget* w = tela->parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout)
    for (QWidget* w : QApplication::topLevelWidgets())
      if ((layout = w->findChild<MainLayout*>())) break;
  // With no layout or no registry the function falls through to the placeholder name at the end,
  // so the caller gets a usable name in each case.
  if (AppStateRegistry* reg = layout ? layout->registry() : nullptr) {
    if (auto* filiais = reg->as<FilialProvider>(HolderId::filial)) {
      const auto& loja = filiais->lojaAtualModelo();
      // Name and CNPJ come from the same source. A store that has a name but no CNPJ gives an
      // empty second value, not the company's document, so the two are never mixed.
      if (loja && !loja->nome.trimmed().isEmpty()) return {loja->nome.trimmed(), loja->cnpj.value_or(QString())};
    }
    if (auto* cfg = reg->as<ConfiguracaoProvider>(HolderId::configuracao)) {
      // The settings are tried in order, first razaoSocial and then nomeEstabelecimento; a name
      // made only of spaces counts as missing.
      if (!cfg->razaoSocial().trimmed().isEmpty()) return {cfg->razaoSocial().trimmed(), cfg->cnpjCpf()};
      if (!cfg->nomeEstabelecimento().trimmed().isEmpty())
        return {cfg->nomeEstabelecimento().trimmed(), cfg->cnpjCpf()};
    }
  }
  return {QStringLiteral("Minha Empresa"), QString()};
}

// An AppException carries its own message as a QString; for other exceptions the bytes of what()
// are read as UTF-8 so that accents survive.
QString textoErro(const std::exception& e) {
  if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->mensagem();
  return QString::fromUtf8(e.what());
}

}  // namespace

// ---- canvas ---------------------------------------------------------------------------------

EtiquetaEditorCanvas::EtiquetaEditorCanvas(EtiquetaEditorEstado& estado, const QVariantMap& dados, QWidget* parent)
    : QWidget(parent), estado_(estado), dados_(dados) {
  // Strong focus lets both a click and the Tab key bring the focus here, which the key handler
  // needs to receive anything.
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events arrive only while a mouse button is held, which is all that
  // dragging and resizing need.
  setMouseTracking(false);
}

// Converts label millimetres to widget pixels. The offset kOrigem is the strip kept for the
// rulers: at a scale of 4, x = 10 mm lands at kOrigem + 40.
QPointF EtiquetaEditorCanvas::paraTela(double xMm, double yMm) const {
  const double s = estado_.escala();
  return {kOrigem + xMm * s, kOrigem + yMm * s};
}

// The last letter of the code picks the horizontal side and the first letter the vertical one;
// whatever matches neither falls to the middle. For an element at x = 10 with width 20, a code
// ending in "r" gives x = 30, one ending in "l" gives 10, and otherwise x is 20.
QPointF EtiquetaEditorCanvas::pontoAlca(const EtiquetaElementoModel& e, const QString& alca) const {
  const double x = alca.endsWith('l') ? e.xMm : alca.endsWith('r') ? e.xMm + e.widthMm : e.xMm + e.widthMm / 2;
  const double y = alca.startsWith('t') ? e.yMm : alca.startsWith('b') ? e.yMm + e.heightMm : e.yMm + e.heightMm / 2;
  return paraTela(x, y);
}

// Measures the viewport and not the scroll area, since the viewport is the part where the canvas
// can really be seen. The ruler strip is passed along because it takes room beside the label.
void EtiquetaEditorScreen::ajustarZoomAArea() {
  if (!rolagemCanvas_) return;
  estado_.ajustarA(QSizeF(rolagemCanvas_->viewport()->size()), EtiquetaEditorCanvas::kOrigem);
  atualizarTela();
}

void EtiquetaEditorScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The zoom is fitted on the first show alone; when the page is hidden and shown again, the zoom
  // the user chose stays.
  if (zoomAjustadoAoAbrir_) return;
  zoomAjustadoAoAbrir_ = true;
  // the canvas area has its size once the page is laid out, at the next turn
  QTimer::singleShot(0, this, [self = QPointer<EtiquetaEditorScreen>(this)] {
    if (self) self->ajustarZoomAArea();
  });
}

// The origin strip is counted on both ends, so the label has equal space around it. Rounding up
// keeps a fractional last pixel from being cut: a label 240.4 pixels wide asks for 241 plus the
// two strips.
QSize EtiquetaEditorCanvas::sizeHint() const {
  const double s = estado_.escala();
  const auto& m = estado_.modelo();
  return {int(std::ceil(kOrigem * 2 + m.widthMm * s)), int(std::ceil(kOrigem * 2 + m.heightMm * s))};
}

void EtiquetaEditorCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The same colour as the scroll area's style, so the edge of the canvas does not show against
  // what surrounds it.
  p.fillRect(rect(), QColor("#E2E8F0"));
  const auto& m = estado_.modelo();
  const double s = estado_.escala();
  const double W = m.widthMm * s, H = m.heightMm * s;

  // rulers along the top and the left, one tick per millimetre
  p.setPen(QPen(QColor("#94A3B8"), 1));
  QFont f = p.font();
  f.setPixelSize(9);
  p.setFont(f);
  // The second test drops the tick that rounding up would put past the edge. A label 32.5 mm wide
  // rounds up to 33, but 33 * s exceeds W, so the last tick is 32.
  for (int i = 0; i <= int(std::ceil(m.widthMm)) && i * s <= W; ++i) {
    const double x = kOrigem + i * s;
    // Tick 10 is 10 pixels long and numbered, tick 15 is 7 pixels, and tick 13 is 4.
    const double t = i % 10 == 0 ? 10 : i % 5 == 0 ? 7 : 4;
    p.drawLine(QPointF(x, kOrigem - t), QPointF(x, kOrigem));
    if (i % 10 == 0) p.drawText(QPointF(x + 2, kOrigem - 14), QString::number(i));
  }
  for (int i = 0; i <= int(std::ceil(m.heightMm)) && i * s <= H; ++i) {
    const double y = kOrigem + i * s;
    const double t = i % 10 == 0 ? 10 : i % 5 == 0 ? 7 : 4;
    p.drawLine(QPointF(kOrigem - t, y), QPointF(kOrigem, y));
    if (i % 10 == 0) p.drawText(QPointF(2, y + 11), QString::number(i));
  }

  // the label itself, drawn by the same painter as the previews
  p.save();
  // From here to the restore, coordinates start at the label's corner, so drawing uses millimetres
  // times s without kOrigem. Adding paraTela inside this block would count the offset twice.
  p.translate(kOrigem, kOrigem);
  p.fillRect(QRectF(0, 0, W, H), Qt::white);
  // Keeps contents, grid and margin bands inside the label, so an element that hangs over the edge
  // appears cut there.
  p.setClipRect(QRectF(0, 0, W, H));
  // The layout is computed anew on each paint from the current template and data, so there is no
  // cached layout to invalidate after an edit.
  EtiquetaCanvasPainter(EtiquetaLayoutEngine::computeLayout(m, dados_), s, {},
                        EtiquetaCanvasPainter::Previa{estado_.zoom()})
      .paint(p, QSizeF(W, H));

  if (estado_.mostrarGrade) {
    p.setPen(QPen(QColor("#CBD5E1"), 0.5));
    // Lines start at 5 mm and stop before the edge: a label 20 mm wide gets them at 5, 10 and 15,
    // and none on its border.
    for (double g = 5; g * s < W; g += 5) p.drawLine(QPointF(g * s, 0), QPointF(g * s, H));
    for (double g = 5; g * s < H; g += 5) p.drawLine(QPointF(0, g * s), QPointF(W, g * s));
  }

  const double l = m.marginLeftMm * s, r = m.marginRightMm * s, t = m.marginTopMm * s, b = m.marginBottomMm * s;
  if (estado_.mostrarMargens) {
    const QColor sombra(0xEF, 0x44, 0x44, 24);
    if (t > 0) p.fillRect(QRectF(0, 0, W, t), sombra);
    if (b > 0) p.fillRect(QRectF(0, H - b, W, b), sombra);
    // The side bands run only between the top and bottom ones. The colour is translucent, so
    // overlapping bands would leave darker corners.
    if (l > 0) p.fillRect(QRectF(0, t, l, H - t - b), sombra);
    if (r > 0) p.fillRect(QRectF(W - r, t, r, H - t - b), sombra);
  }
  // With all four margins at zero the rectangle would just trace the label's border, so it is left
  // out.
  if (estado_.mostrarAreaSegura && (t > 0 || b > 0 || l > 0 || r > 0)) {
    p.setPen(QPen(QColor("#22C55E"), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(l, t, W - l - r, H - t - b));
  }
  // The frames below must stay visible on elements that reach past the label, so the clip ends
  // here while the shifted origin remains.
  p.setClipping(false);

  for (const auto& e : m.elements) {
    const QRectF caixa(e.xMm * s, e.yMm * s, e.widthMm * s, e.heightMm * s);
    // Selection is matched by id, so it does not matter whether the state keeps the selected
    // element as a separate object from the one in the list.
    const bool sel = estado_.selecionado() && estado_.selecionado()->id == e.id;
    if (excede && excede(e)) {
      // This frame sits one pixel outside the box, so the two frames that may follow on the box
      // itself do not hide it.
      p.setPen(QPen(QColor("#F59E0B"), 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(caixa.adjusted(-1, -1, 1, 1));
    }
    if (estado_.mostrarAreaSegura && EtiquetaEditorEstado::foraDaAreaSegura(m, e)) {
      // The selected element gets a 2 pixel line because the 1.5 pixel selection frame is drawn
      // over it next; a thinner line would disappear beneath that frame.
      p.setPen(QPen(sel ? QColor("#EF4444") : QColor("#F97316"), sel ? 2 : 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(caixa);
    }
    if (sel) {
      p.setPen(QPen(QColor("#334155"), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRect(caixa);
    }
  }
  p.restore();

  // Handles are drawn last, over all elements, and after the restore, because pontoAlca already
  // returns widget coordinates with the origin included.
  if (const auto& sel = estado_.selecionado()) {
    p.setPen(QPen(QColor("#334155"), 1.5));
    p.setBrush(Qt::white);
    for (const QString& a : EtiquetaEditorEstado::alcas()) {
      const QPointF c = pontoAlca(*sel, a);
      p.drawRect(QRectF(c.x() - 4.25, c.y() - 4.25, 8.5, 8.5));
    }
  }
}

// The order of the tests decides what a press means: a handle of the selected element, then an
// element under the pointer, then empty space. Each outcome emits alterado, which makes the page
// refresh its panel and the canvas.
void EtiquetaEditorCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  const QPointF pos = event->position();
  if (const auto& sel = estado_.selecionado()) {
    for (const QString& a : EtiquetaEditorEstado::alcas()) {
      const QPointF c = pontoAlca(*sel, a);
      // The area that reacts is larger than the square that is drawn: 13 pixels each way from the
      // centre against 4.25. Where two handles' areas overlap, the one listed earlier in alcas()
      // wins.
      if (std::abs(pos.x() - c.x()) <= 13 && std::abs(pos.y() - c.y()) <= 13) {
        estado_.iniciarRedimensionamento(a, pos);
        emit alterado();
        return;
      }
    }
  }
  const double s = estado_.escala();
  const auto& els = estado_.modelo().elements;
  for (auto it = els.crbegin(); it != els.crend(); ++it) {  // topmost first
    const QRectF caixa(paraTela(it->xMm, it->yMm), QSizeF(it->widthMm * s, it->heightMm * s));
    if (caixa.contains(pos)) {
      estado_.iniciarArrasto(it->id, pos);
      emit alterado();
      return;
    }
  }
  // Reached only when neither a handle nor an element was hit. Clearing the selection also brings
  // back the settings side of the right panel at the next refresh.
  estado_.limparSelecao();
  emit alterado();
}

// A gesture is either a resize or a drag, as chosen at the press. With neither under way nothing
// is emitted, which spares a full page refresh.
void EtiquetaEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (estado_.redimensionando())
    estado_.moverRedimensionamento(event->position());
  else if (estado_.arrastando())
    estado_.moverArrasto(event->position());
  else
    return;
  emit alterado();
}

// The signal comes after the gesture has ended, so the refresh reads the finished state, including
// the title mark and the undo and redo buttons.
void EtiquetaEditorCanvas::mouseReleaseEvent(QMouseEvent*) {
  if (estado_.redimensionando())
    estado_.terminarRedimensionamento();
  else if (estado_.arrastando())
    estado_.terminarArrasto();
  else
    return;
  emit alterado();
}

// A key the hook does not take goes to the base class, which leaves the event ignored so that Qt
// offers it to the parent widgets.
void EtiquetaEditorCanvas::keyPressEvent(QKeyEvent* event) {
  if (teclado && teclado(event)) return;
  QWidget::keyPressEvent(event);
}

// ---- page -----------------------------------------------------------------------------------

QVariantMap EtiquetaEditorScreen::dadosExemplo(const QString& nomeEmpresa) {
  // Twelve characters, letters included, to which the two computed check digits are appended. The
  // formatter thus gets a complete CNPJ of fourteen characters.
  const QString base = QStringLiteral("12ABC34501DE");
  // The values are display text already, the prices with their currency sign and decimal comma.
  return {{"product.name", QStringLiteral("Arroz Tio João 5kg Tipo 1")},
          {"product.barcode", QStringLiteral("7891234567895")},
          {"product.internal_code", QStringLiteral("00124")},
          {"product.sale_price", QStringLiteral("R$ 32,90")},
          {"product.regular_price", QStringLiteral("R$ 36,90")},
          {"product.unit", QStringLiteral("KG")},
          {"company.trade_name", nomeEmpresa},
          {"company.cnpj", DocumentFormatter::formatCpfCnpj(base + DocumentNormalizer::cnpjCheckDigits(base))}};
}

// The hooks are set before any data is loaded and the widgets are built before
// carregarDadosIniciais runs. That call asks fonteEmpresa_ for the company and ends in
// atualizarTela, which uses the title, the panels and the canvas without checking them for null.
EtiquetaEditorScreen::EtiquetaEditorScreen(const EtiquetaModeloModel& modelo, OutboxPort& outbox,
                                           std::shared_ptr<Database> database, QWidget* parent)
    : QWidget(parent),
      estado_(modelo),
      repo_(std::make_unique<EtiquetaModeloRepository>(outbox, database)),
      dados_(dadosExemplo(QStringLiteral("Minha Empresa"))),
      database_(database) {
  setObjectName(QStringLiteral("etiquetaEditor"));
  perguntaAvisos_ = [this](const QStringList& avisos) { return perguntarAvisosDialogo(this, avisos); };
  // The tolerance of 1e-9 absorbs last-bit differences between doubles, yet lies far below the
  // 0.01 mm step that salvarCalibracao rounds to, so a value that was really not stored is still
  // noticed.
  gravarCalibracao_ = [database](double x, double y) {
    LabelPrintCalibration::saveCalibration(x, y, database);
    // kept only when both read back as written
    return std::abs(LabelPrintCalibration::getOffsetX(database) - x) < 1e-9 &&
           std::abs(LabelPrintCalibration::getOffsetY(database) - y) < 1e-9;
  };
  perguntaSaida_ = [this](std::function<void(std::optional<QString>)> resposta) {
    AppConfirmDialog::showUnsavedChanges(this, std::move(resposta));
  };
  // The company is looked up at each call and not kept, so a refresh of the data sees the layout
  // and store of that moment.
  fonteEmpresa_ = [this] { return empresaDaSessao(this); };
  // This hook and the next capture the database and not the page, because imprimirTeste runs
  // copies of them in the background, where the page may already be gone.
  listarImpressoras_ = [database] { return PrinterService(database).listarImpressoras(); };
  despachar_ = [database](const QString& imp, const QList<EtiquetaItemImpressaoModel>& itens, const QByteArray& pdf,
                          const EtiquetaModeloModel& m) {
    return PrinterService(database).despacharImpressao(imp, itens, pdf, m);
  };

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  raiz->addWidget(criarBarraTopo());
  raiz->addWidget(criarBarraFerramentas());

  auto* corpo = new QHBoxLayout;
  corpo->setSpacing(0);
  corpo->addWidget(criarPaleta());
  canvas_ = new EtiquetaEditorCanvas(estado_, dados_);
  canvas_->setObjectName(QStringLiteral("etiquetaCanvas"));
  canvas_->excede = [this](const EtiquetaElementoModel& e) { return elementoTemTextoExcedente(e); };
  canvas_->teclado = [this](QKeyEvent* e) {
    // The state decides what a key means; the page lends it the save action and refreshes only
    // when it answers that the key was used. The same answer tells the caller whether to pass the
    // key on.
    const bool feito = estado_.tratarTecla(e->key(), e->modifiers().testFlag(Qt::ControlModifier), e->isAutoRepeat(),
                                           [this] { salvarModelo(); });
    if (feito) atualizarTela();
    return feito;
  };
  connect(canvas_, &EtiquetaEditorCanvas::alterado, this, &EtiquetaEditorScreen::atualizarTela);
  auto* rolagem = new QScrollArea;
  rolagemCanvas_ = rolagem;
  // The scroll area takes ownership of the canvas. Since widgetResizable is left off, it does not
  // stretch the canvas, whose size is set by atualizarTela.
  rolagem->setWidget(canvas_);
  rolagem->setAlignment(Qt::AlignCenter);
  rolagem->setStyleSheet(QStringLiteral("QScrollArea{background:#E2E8F0;border:none;}"));
  corpo->addWidget(rolagem, 1);
  corpo->addWidget(criarPainelElemento());
  // Joining the page's layout is what gives the widgets in corpo their parent, and with it their
  // owner; they were created without one.
  raiz->addLayout(corpo, 1);
  carregarDadosIniciais();
  // Ctrl+S wherever the focus is in the page: a drop-down keeps the keys it is given for itself
  AppScreenShortcutActions teclas;
  teclas.onSave = AppAction([self = QPointer<EtiquetaEditorScreen>(this)] {
    if (self && !self->salvando_) self->salvarModelo();
  });
  new AppScreenShortcuts(this, std::move(teclas));
  // Keys reach the canvas as soon as the page opens, without a click first.
  canvas_->setFocus();
}

EtiquetaEditorScreen::~EtiquetaEditorScreen() = default;

// A failure here is logged and the page still opens: the sample values set in the constructor stay
// in use and the product list is left empty.
void EtiquetaEditorScreen::carregarDadosIniciais() {
  try {
    ProdutoListagem filtro;
    filtro.onlyActive = true;
    filtro.limit = 100;
    // The database passed to the page has priority; the application's shared one is used only when
    // none was given.
    produtosExemplo_ =
        ProdutoRepository(database_ ? database_ : DatabaseHelper::instance().database(), semFilaProdutos())
            .getAll(filtro);
    // The first product becomes the sample, which agrees with index 0 being selected in the
    // drop-down further down.
    if (!produtosExemplo_.isEmpty()) produtoExemplo_ = produtosExemplo_.first();
    atualizarDadosResolvidos();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[LabelEditor] Erro ao carregar dados iniciais: ") + QString::fromUtf8(e.what()));
  }
  if (produtoCombo_) {
    // Refilling the list does not run escolherProdutoExemplo, because the drop-down is connected
    // through activated, which Qt emits only for a choice by the user.
    produtoCombo_->clear();
    // Entries are added in the order of produtosExemplo_, and escolherProdutoExemplo uses the row
    // as a position in that list. Sorting or filtering one without the other would select the
    // wrong product.
    for (const ProdutoModel& p : produtosExemplo_) {
      const QString d = QFontMetrics(produtoCombo_->font()).elidedText(p.descricao, Qt::ElideRight, 200);
      produtoCombo_->addItem(d, p.id);
    }
    produtoCombo_->setCurrentIndex(produtoExemplo_ ? 0 : -1);
  }
  atualizarTela();
}

// Rebuilds the values shown on the label from the company and the sample product. A company source
// that throws is treated like one that has no name, so the canvas still has something to show.
void EtiquetaEditorScreen::atualizarDadosResolvidos() {
  std::pair<QString, QString> empresa{QStringLiteral("Minha Empresa"), QString()};
  try {
    if (fonteEmpresa_) empresa = fonteEmpresa_();
  } catch (...) {
    empresa = {QStringLiteral("Minha Empresa"), QString()};
  }
  // A blank name replaces the whole pair, so a document number is not shown beside a placeholder
  // name it does not belong to.
  if (empresa.first.trimmed().isEmpty()) empresa = {QStringLiteral("Minha Empresa"), QString()};
  if (!produtoExemplo_) {
    // sample values keep their alphanumeric CNPJ so that a template is judged with letters in place
    const QVariantMap base = dadosExemplo(empresa.first.trimmed());
    dados_ = base;
    if (!empresa.second.trimmed().isEmpty())
      dados_[QStringLiteral("company.cnpj")] = DocumentFormatter::formatCpfCnpj(empresa.second);
  } else {
    dados_ = EtiquetaCampoRegistro::resolveProductData(*produtoExemplo_, empresa.first.trimmed(), empresa.second);
    // A company without a CNPJ gets the sample one, so that a CNPJ field on the label still has
    // text to be placed and judged by. These same values are used by the preview and the test
    // print.
    if (dados_.value(QStringLiteral("company.cnpj")).toString().trimmed().isEmpty())
      dados_[QStringLiteral("company.cnpj")] = dadosExemplo(empresa.first).value(QStringLiteral("company.cnpj"));
  }
  atualizarTela();
}

void EtiquetaEditorScreen::escolherProdutoExemplo(int indice) {
  // Ignores -1, the row of a drop-down with nothing selected, as well as rows past the end, for
  // which at() has no valid element.
  if (indice < 0 || indice >= produtosExemplo_.size()) return;
  produtoExemplo_ = produtosExemplo_.at(indice);
  atualizarDadosResolvidos();
}

QWidget* EtiquetaEditorScreen::criarBarraTopo() {
  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("barraTopoEditor"));
  // The selector names the frame itself, so the bottom border is not inherited by the widgets
  // inside it.
  barra->setStyleSheet(QStringLiteral("QFrame#barraTopoEditor{background:white;border-bottom:1px solid #E2E8F0;}"));
  auto* l = new QHBoxLayout(barra);
  l->setContentsMargins(10, 6, 10, 6);
  auto* voltar = new QPushButton(QStringLiteral("Voltar"));
  voltar->setObjectName(QStringLiteral("voltarEditor"));
  voltar->setToolTip(QStringLiteral("Voltar"));
  // Goes through pedirFechar and not straight to the signal, so unsaved changes are asked about
  // first.
  connect(voltar, &QPushButton::clicked, this, &EtiquetaEditorScreen::pedirFechar);
  titulo_ = new QLabel;
  titulo_->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;border:none;"));
  chipTamanho_ = new QLabel;
  chipTamanho_->setObjectName(QStringLiteral("chipTamanho"));
  auto* chip = new QPushButton;
  chip->setObjectName(QStringLiteral("botaoTamanho"));
  chip->setFlat(true);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setStyleSheet(QStringLiteral("QPushButton{background:#F1F5F9;border-radius:10px;padding:3px 10px;}"));
  auto* lc = new QHBoxLayout(chip);
  lc->setContentsMargins(8, 0, 8, 0);
  lc->addWidget(chipTamanho_);
  // A push button takes its width from its own text, which is empty here. The size label sits in
  // an inner layout that the button does not measure, so the minimum width keeps room for it.
  chip->setMinimumWidth(120);
  connect(chip, &QPushButton::clicked, this, &EtiquetaEditorScreen::abrirDialogoCustomizarTamanho);
  auto* calibrar = new QPushButton(QStringLiteral("Calibrar"));
  calibrar->setObjectName(QStringLiteral("calibrarImpressora"));
  calibrar->setToolTip(QStringLiteral("Calibrar deslocamento físico da impressora"));
  connect(calibrar, &QPushButton::clicked, this, &EtiquetaEditorScreen::abrirDialogoCalibracao);
  auto* ver = new QPushButton(QStringLiteral("Visualizar"));
  ver->setObjectName(QStringLiteral("visualizarImpressao"));
  connect(ver, &QPushButton::clicked, this, &EtiquetaEditorScreen::visualizarImpressao);
  auto* teste = new QPushButton(QStringLiteral("Imprimir Teste"));
  teste->setObjectName(QStringLiteral("imprimirTeste"));
  // The lambda is needed because a pointer to imprimirTeste does not carry its default argument.
  connect(teste, &QPushButton::clicked, this, [this] { imprimirTeste(); });
  botaoSalvar_ = new QPushButton(QStringLiteral("Salvar (Ctrl+S)"));
  botaoSalvar_->setObjectName(QStringLiteral("salvarModelo"));
  connect(botaoSalvar_, &QPushButton::clicked, this, [this] { salvarModelo(); });
  l->addWidget(voltar);
  l->addWidget(titulo_);
  l->addWidget(chip);
  l->addStretch(1);
  l->addWidget(calibrar);
  l->addWidget(ver);
  l->addWidget(teste);
  l->addWidget(botaoSalvar_);
  return barra;
}

QWidget* EtiquetaEditorScreen::criarBarraFerramentas() {
  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("barraFerramentasEditor"));
  barra->setStyleSheet(
      QStringLiteral("QFrame#barraFerramentasEditor{background:#F8FAFC;border-bottom:1px solid #E2E8F0;}"));
  auto* l = new QHBoxLayout(barra);
  l->setContentsMargins(10, 4, 10, 4);
  // Both helpers append to the bar as they run, so the order of the calls below is the order on
  // screen.
  auto botao = [&](const QString& texto, const QString& nome, const QString& dica) {
    auto* b = new QToolButton;
    b->setText(texto);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setAutoRaise(true);
    l->addWidget(b);
    return b;
  };
  auto divisor = [&] {
    auto* d = new QFrame;
    d->setFrameShape(QFrame::VLine);
    d->setStyleSheet(QStringLiteral("color:#CBD5E1;"));
    l->addWidget(d);
  };
  // These two object names are also how atualizarTela finds the buttons to enable or disable them.
  // A name changed here alone would silently stop that.
  auto* desfazer = botao(QStringLiteral("Desfazer"), QStringLiteral("desfazer"), QStringLiteral("Desfazer"));
  auto* refazer = botao(QStringLiteral("Refazer"), QStringLiteral("refazer"), QStringLiteral("Refazer"));
  connect(desfazer, &QToolButton::clicked, this, [this] {
    estado_.desfazer();
    atualizarTela();
  });
  connect(refazer, &QToolButton::clicked, this, [this] {
    estado_.refazer();
    atualizarTela();
  });
  divisor();
  auto* menos = botao(QStringLiteral("−"), QStringLiteral("diminuirZoom"), QStringLiteral("Diminuir Zoom"));
  rotuloZoom_ = new QLabel;
  rotuloZoom_->setObjectName(QStringLiteral("rotuloZoom"));
  rotuloZoom_->setMinimumWidth(44);
  rotuloZoom_->setAlignment(Qt::AlignCenter);
  l->addWidget(rotuloZoom_);
  auto* mais = botao(QStringLiteral("+"), QStringLiteral("aumentarZoom"), QStringLiteral("Aumentar Zoom"));
  auto* ajustar =
      botao(QStringLiteral("Ajustar à área"), QStringLiteral("ajustarArea"), QStringLiteral("Ajustar à área"));
  ajustar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(menos, &QToolButton::clicked, this, [this] {
    // One step is a quarter of the natural size, for instance from 100% to 125%.
    estado_.passoZoom(-0.25);
    atualizarTela();
  });
  connect(mais, &QToolButton::clicked, this, [this] {
    estado_.passoZoom(0.25);
    atualizarTela();
  });
  connect(ajustar, &QToolButton::clicked, this, [this] { ajustarZoomAArea(); });
  divisor();
  auto chaveBarra = [&](const QString& texto, const QString& nome, bool valor, std::function<void(bool)> mudar) {
    auto* c = new QCheckBox(texto);
    c->setObjectName(nome);
    // The initial value is set before the signal is connected, so building the bar does not call
    // mudar or refresh a page that is only half built.
    c->setChecked(valor);
    QFont f = c->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    c->setFont(f);
    connect(c, &QCheckBox::toggled, this, [this, mudar = std::move(mudar)](bool on) {
      mudar(on);
      atualizarTela();
    });
    l->addWidget(c);
    return c;
  };
  chaveGrade_ = chaveBarra(QStringLiteral("Grade"), QStringLiteral("chaveGrade"), estado_.mostrarGrade,
                           [this](bool on) { estado_.mostrarGrade = on; });
  chaveIma_ = chaveBarra(QStringLiteral("Imã"), QStringLiteral("chaveIma"), estado_.imaAtivo,
                         [this](bool on) { estado_.imaAtivo = on; });
  menuExibir_ =
      botao(QStringLiteral("Exibir ▾"), QStringLiteral("menuExibir"), QStringLiteral("Mais opções de exibição"));
  menuExibir_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(menuExibir_);
  menu->setObjectName(QStringLiteral("menuExibirOpcoes"));
  // Each entry pairs a label with a pointer to the state's flag, so a single handler serves them
  // all and a new option needs just one more row.
  const QList<std::pair<QString, bool EtiquetaEditorEstado::*>> entradas{
      {QStringLiteral("Guias de alinhamento"), &EtiquetaEditorEstado::mostrarGuias},
      {QStringLiteral("Margens"), &EtiquetaEditorEstado::mostrarMargens},
      {QStringLiteral("Área segura"), &EtiquetaEditorEstado::mostrarAreaSegura}};
  for (const auto& [rotulo, flag] : entradas) {
    QAction* a = menu->addAction(rotulo);
    a->setCheckable(true);
    a->setChecked(estado_.*flag);
    // The flag is copied under a new name because a structured binding cannot be captured directly
    // before C++20.
    connect(a, &QAction::toggled, this, [this, f = flag](bool on) {
      estado_.*f = on;
      atualizarTela();
    });
  }
  menuExibir_->setMenu(menu);
  l->addStretch(1);
  l->addWidget(new QLabel(QStringLiteral("Produto de exemplo: ")));
  produtoCombo_ = new QComboBox;
  produtoCombo_->setObjectName(QStringLiteral("produtoExemplo"));
  produtoCombo_->setPlaceholderText(QStringLiteral("Selecionar Produto"));
  produtoCombo_->setMinimumWidth(200);
  produtoCombo_->setMaximumWidth(240);
  connect(produtoCombo_, &QComboBox::activated, this, &EtiquetaEditorScreen::escolherProdutoExemplo);
  l->addWidget(produtoCombo_);
  return barra;
}

// Edits a copy of the selected element and hands it to the state only if something really changed.
// Text is taken as it is; any other field must read as a number.
void EtiquetaEditorScreen::aplicarCampo(const QString& campo, const QString& texto) {
  if (!estado_.selecionado()) return;
  EtiquetaElementoModel e = *estado_.selecionado();
  if (campo == QLatin1String("texto")) {
    if (e.staticText.value_or(QString()) == texto) return;
    e.staticText = texto;
  } else {
    const auto v = numeroBr(texto);
    if (!v) {  // not a number: keep what the element had
      atualizarTela();
      return;
    }
    const auto& m = estado_.modelo();
    // Position is limited so that the element stays on the label: with a label 60 mm wide and an
    // element of 20, a typed 55 becomes 40. The inner max keeps the upper limit from going
    // negative for an element wider than the label, since std::clamp requires its limits in order.
    if (campo == QLatin1String("x")) e.xMm = std::clamp(*v, 0.0, std::max(0.0, m.widthMm - e.widthMm));
    if (campo == QLatin1String("y")) e.yMm = std::clamp(*v, 0.0, std::max(0.0, m.heightMm - e.heightMm));
    // Size is limited by the room left from the element's position: at x = 40 on a 60 mm label,
    // the width may go from 1 to 20.
    if (campo == QLatin1String("largura")) e.widthMm = std::clamp(*v, 1.0, std::max(1.0, m.widthMm - e.xMm));
    if (campo == QLatin1String("altura")) e.heightMm = std::clamp(*v, 0.2, std::max(0.2, m.heightMm - e.yMm));
    const auto& a = *estado_.selecionado();
    // Clamping can bring back the old value: if x is 40 already, a typed 55 changes nothing. The
    // state is left alone, but the refresh still runs because the field may be holding the typed
    // text.
    if (e.xMm == a.xMm && e.yMm == a.yMm && e.widthMm == a.widthMm && e.heightMm == a.heightMm) {
      atualizarTela();
      return;
    }
  }
  estado_.atualizarElementoSelecionado(e);
  atualizarTela();
}

// The one place where the state is copied into the widgets, called after each change made by the
// page or reported by the canvas. It uses the widgets without null checks, so it must not run
// before they are built.
void EtiquetaEditorScreen::atualizarTela() {
  const auto& m = estado_.modelo();
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  titulo_->setText(m.name + (estado_.temAlteracoes() ? QStringLiteral(" •") : QString()));
  // Shown in whole millimetres only; the template keeps its decimals, so 40.4 reads as 40 here.
  chipTamanho_->setText(br.toString(m.widthMm, 'f', 0) + QStringLiteral(" x ") + br.toString(m.heightMm, 'f', 0) +
                        QStringLiteral(" mm"));
  if (auto* d = findChild<QToolButton*>(QStringLiteral("desfazer"))) d->setEnabled(estado_.podeDesfazer());
  if (auto* r = findChild<QToolButton*>(QStringLiteral("refazer"))) r->setEnabled(estado_.podeRefazer());
  // The tiny addition corrects for truncation: 1.15 * 100 is stored as 114.99999999999999 and
  // would be shown as 114%.
  rotuloZoom_->setText(QString::number(int(estado_.zoom() * 100 + 1e-9)) + QStringLiteral("%"));
  botaoSalvar_->setEnabled(!salvando_);
  botaoSalvar_->setText(salvando_ ? QStringLiteral("Salvando…") : QStringLiteral("Salvar (Ctrl+S)"));
  // Page 1 of the right panel belongs to the selected element and page 0 to the template's
  // settings; only the visible one is brought up to date.
  if (estado_.selecionado()) {
    painelDireito_->setCurrentIndex(1);
    reconstruirPainelElemento();
  } else {
    painelDireito_->setCurrentIndex(0);
    painelElementoDe_.clear();
    atualizarPainelConfiguracao();
  }
  // The hint depends on zoom and label size, so the canvas is resized at each refresh. The update
  // that follows is still needed, because a resize to the same size does not repaint.
  canvas_->resize(canvas_->sizeHint());
  canvas_->update();
}

// Receives keys that the focused widget did not use, so the editor's keys also work when, for
// example, a button has the focus. It shares the canvas's hook, which keeps the two from behaving
// differently.
void EtiquetaEditorScreen::keyPressEvent(QKeyEvent* event) {
  if (canvas_->teclado && canvas_->teclado(event)) return;
  QWidget::keyPressEvent(event);
}

QString EtiquetaEditorScreen::perguntarAvisosDialogo(QWidget* pai, const QStringList& avisos) {
  QDialog d(pai);
  d.setWindowTitle(QStringLiteral("Aviso de Área de Impressão"));
  auto* l = new QVBoxLayout(&d);
  auto* titulo = new QLabel(QStringLiteral("⚠ Aviso de Área de Impressão"));
  titulo->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
  l->addWidget(titulo);
  auto* texto =
      new QLabel(QStringLiteral("Alguns elementos estão muito próximos da borda ou fora da área segura e "
                                "podem ser cortados na impressão:"));
  texto->setWordWrap(true);
  l->addWidget(texto);
  auto* lista = new QTextEdit;
  lista->setReadOnly(true);
  // The join puts a bullet only between entries, so the first one is added in front.
  lista->setPlainText(QStringLiteral("• ") + avisos.join(QStringLiteral("\n• ")));
  lista->setMaximumHeight(180);
  l->addWidget(lista);
  auto* botoes = new QHBoxLayout;
  QString resposta = QStringLiteral("voltar");
  const QList<std::pair<QString, QString>> opcoes{
      {QStringLiteral("Voltar ao Editor"), QStringLiteral("voltar")},
      {QStringLiteral("Prosseguir Assim Mesmo"), QStringLiteral("ignorar")},
      {QStringLiteral("Ajustar Automaticamente"), QStringLiteral("ajustar")}};
  for (const auto& [rotulo, valor] : opcoes) {
    auto* b = new QPushButton(rotulo);
    // The buttons write to a local variable by reference. This holds because exec() does not
    // return until the dialog has closed.
    QObject::connect(b, &QPushButton::clicked, &d, [&d, &resposta, v = valor] {
      resposta = v;
      d.accept();
    });
    botoes->addWidget(b);
  }
  l->addLayout(botoes);
  // Escape rejects and keeps "voltar"
  if (d.exec() != QDialog::Accepted) return QStringLiteral("voltar");
  return resposta;
}

// True means the caller may go on. Without a hook, or with an answer other than "ajustar" or
// "ignorar", the result is false and the user stays in the editor.
bool EtiquetaEditorScreen::validarAntesDeContinuar() {
  const QStringList avisos = EtiquetaRenderService::validarModelo(estado_.modelo());
  if (avisos.isEmpty()) return true;
  const QString r = perguntaAvisos_ ? perguntaAvisos_(avisos) : QStringLiteral("voltar");
  if (r == QLatin1String("ajustar")) {
    // Replaces the template held by the state, so a caller must take estado_.modelo() after this
    // method and not before.
    estado_.atualizarTemplate(EtiquetaRenderService::ajustarElementosParaAreaSegura(estado_.modelo()));
    atualizarTela();
    AppToast::success(this, QStringLiteral("Elementos reposicionados para dentro da área segura com sucesso!"));
    return true;
  }
  return r == QLatin1String("ignorar");
}

// Returns true only when the template was written and found again, which is what
// confirmarSaidaSegura relies on before it lets the page close.
bool EtiquetaEditorScreen::salvarModelo() {
  if (!validarAntesDeContinuar()) return false;
  // Set after the warnings have been answered, so going back to the editor does not leave the save
  // button disabled.
  salvando_ = true;
  atualizarTela();
  bool ok = false;
  try {
    // Held in a named variable so that it lives to the end of the try block, spanning both the
    // write and the read-back.
    const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"), database_);
    const EtiquetaModeloModel salvo = repo_->salvarModelo(estado_.modelo());
    // the success is told only once the stored template reads back
    if (!repo_->obterModeloPorId(salvo.id))
      throw AppException(QStringLiteral("o modelo não foi encontrado após salvar"));
    // The state takes over the template returned by the repository. A failure earlier in the block
    // skips this line, so the edits stay in the state as they were.
    estado_.aplicarSalvo(salvo);
    AppToast::success(this, QStringLiteral("Modelo salvo com sucesso!"));
    ok = true;
  } catch (const AppException& e) {
    AppToast::error(this, QStringLiteral("Erro ao salvar modelo: ") + e.mensagem());
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao salvar modelo: ") + QString::fromUtf8(e.what()));
  }
  salvando_ = false;
  atualizarTela();
  return ok;
}

// The answer arrives through resposta: at once when nothing is unsaved, otherwise after the user
// has chosen. A call made while a question is already open is dropped, and its resposta does not
// run.
void EtiquetaEditorScreen::confirmarSaidaSegura(std::function<void(bool)> resposta) {
  if (!estado_.temAlteracoes()) {
    resposta(true);
    return;
  }
  if (perguntandoSaida_) return;  // one question at a time
  perguntandoSaida_ = true;
  QPointer<EtiquetaEditorScreen> self(this);
  auto responder = [self, resposta = std::move(resposta)](std::optional<QString> r) {
    // If the page was destroyed while the question was open, there is nothing left to save or
    // close, and resposta is not called.
    if (!self) return;
    // Cleared before resposta runs, so whatever it triggers can ask again.
    self->perguntandoSaida_ = false;
    // An empty optional equals neither text, so closing the question without a choice ends in the
    // last branch and counts as staying.
    if (r == QLatin1String("SAIR")) {
      resposta(true);
    } else if (r == QLatin1String("SALVAR")) {
      // a failed save keeps the page and its changes: leaving then would lose them
      resposta(self->salvarModelo());
    } else {
      resposta(false);
    }
  };
  if (perguntaSaida_)
    perguntaSaida_(std::move(responder));
  else
    responder(std::nullopt);
}

// Splits the single yes or no into two callbacks, either of which may be empty.
void EtiquetaEditorScreen::askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) {
  confirmarSaidaSegura([leave = std::move(leave), stay = std::move(stay)](bool pode) {
    if (pode) {
      if (leave) leave();
    } else if (stay) {
      stay();
    }
  });
}

// The page does not close itself; it emits fechar and leaves the closing to whoever is connected
// to that signal.
void EtiquetaEditorScreen::pedirFechar() {
  QPointer<EtiquetaEditorScreen> self(this);
  confirmarSaidaSegura([self](bool pode) {
    if (self && pode) emit self->fechar();
  });
}

// Drops one leading plus, so that the "+1.0" suggested in the calibration dialog reads as 1.0;
// "-1,0" reads as -1.0. Blank text gives no value, which the caller must not confuse with 0.
std::optional<double> EtiquetaEditorScreen::lerDecimal(const QString& texto) {
  QString t = texto.trimmed();
  if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Both offsets must read as numbers before either is stored. The return value tells the dialog
// whether it may close, and ultimaMensagem_ keeps the text that was shown.
bool EtiquetaEditorScreen::salvarCalibracao(const QString& textoX, const QString& textoY) {
  const std::optional<double> x = lerDecimal(textoX);
  const std::optional<double> y = lerDecimal(textoY);
  if (!x || !y) {
    ultimaMensagem_ = QStringLiteral("Informe os deslocamentos em milímetros, por exemplo 0,5 ou -1,0.");
    AppToast::warning(this, ultimaMensagem_);
    return false;
  }
  // Rounded to hundredths of a millimetre: 0.456 becomes 45.6, then 46, and is stored as 0.46.
  const double rx = std::round(*x * 100.0) / 100.0;
  const double ry = std::round(*y * 100.0) / 100.0;
  bool ok = false;
  try {
    // A missing hook, a false answer and an exception all lead to the same error message; only the
    // exception is logged as well.
    ok = gravarCalibracao_ && gravarCalibracao_(rx, ry);
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[EtiquetaEditor] Falha ao gravar a calibração: ") + QString::fromUtf8(e.what()));
  }
  if (!ok) {
    ultimaMensagem_ = QStringLiteral("Não foi possível salvar a calibração neste computador.");
    AppToast::error(this, ultimaMensagem_);
    return false;
  }
  ultimaMensagem_ = QStringLiteral("Calibração salva com sucesso para este dispositivo!");
  AppToast::success(this, ultimaMensagem_);
  return true;
}

void EtiquetaEditorScreen::abrirDialogoCalibracao() {
  QDialog d(this);
  d.setWindowTitle(QStringLiteral("Calibrar Impressão"));
  d.setMinimumWidth(440);
  auto* l = new QVBoxLayout(&d);
  auto* texto =
      new QLabel(QStringLiteral("Ajuste o deslocamento físico da impressora para corrigir impressões que saem "
                                "ligeiramente desalinhadas. Essa calibração é salva no computador e não altera o "
                                "layout do modelo."));
  texto->setWordWrap(true);
  l->addWidget(texto);
  auto* campos = new QHBoxLayout;
  // Builds one labelled column, adds it to the row and returns its input, so that the save button
  // can read the text later.
  auto campo = [&](const QString& rotulo, const QString& dica, double valor) {
    auto* c = new QVBoxLayout;
    c->addWidget(new QLabel(rotulo + QStringLiteral(" (mm)")));
    auto* e = new QLineEdit(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor, 'f', 1));
    c->addWidget(e);
    auto* h = new QLabel(dica);
    h->setStyleSheet(QStringLiteral("color:#64748B;font-size:11px;"));
    c->addWidget(h);
    campos->addLayout(c);
    return e;
  };
  QLineEdit* x = campo(QStringLiteral("Deslocamento Horizontal"), QStringLiteral("Ex: +1.0 (direita), -1.0 (esquerda)"),
                       LabelPrintCalibration::getOffsetX(database_));
  QLineEdit* y = campo(QStringLiteral("Deslocamento Vertical"), QStringLiteral("Ex: +1.0 (baixo), -1.0 (cima)"),
                       LabelPrintCalibration::getOffsetY(database_));
  l->addLayout(campos);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
  auto* salvar = new QPushButton(QStringLiteral("Salvar Calibração"));
  connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
  // Capturing the dialog by reference works because it lives on this function's stack and exec()
  // blocks until it closes.
  connect(salvar, &QPushButton::clicked, &d, [this, &d, x, y] {
    // a text that does not read keeps the dialog open instead of storing 0
    if (salvarCalibracao(x->text(), y->text())) d.accept();
  });
  botoes->addWidget(cancelar);
  botoes->addWidget(salvar);
  l->addLayout(botoes);
  d.exec();
}

// ---- preview, export and test print ------------------------------------------------------------

QString EtiquetaEditorScreen::nomeExportacao(const QString& nomeModelo, qint64 ms) {
  // Letters, digits, "_" and "-" within ASCII are kept, and each other character becomes "_". The
  // name "Preço 10%" with ms = 5 gives "render_Pre_o_10__5.png".
  QString limpo;
  for (const QChar c : nomeModelo) {
    // The limit of 128 is needed because isLetterOrNumber is also true for accented letters such
    // as "ç".
    const bool ascii = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'));
    limpo += ascii ? c : QLatin1Char('_');
  }
  return QStringLiteral("render_") + limpo + QStringLiteral("_") + QString::number(ms) + QStringLiteral(".png");
}

void EtiquetaEditorScreen::visualizarImpressao() {
  if (!validarAntesDeContinuar()) return;
  QByteArray png;
  try {
    // Uses the current shared renderer if there is one and otherwise a temporary default one. The
    // test print chooses in the same way, so both go through the same kind of renderer.
    const auto rend = EtiquetaRenderService::atual();
    png = rend ? rend->renderLabelToPng(estado_.modelo(), dados_)
               : EtiquetaRenderService().renderLabelToPng(estado_.modelo(), dados_);
    // An empty result is turned into an exception so that it ends in the same error message as a
    // renderer that throws.
    if (png.isEmpty()) throw AppException(QStringLiteral("a etiqueta não pôde ser desenhada"));
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao visualizar: ") + textoErro(e));
    return;
  }
  mostrarPrevia(png);
}

void EtiquetaEditorScreen::mostrarPrevia(const QByteArray& png) {
  const auto& m = estado_.modelo();
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("previaImpressao"));
  // The dialog is opened with show(), which returns at once, so it lives on the heap and deletes
  // itself when closed.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("Pré-visualização Fiel (WYSIWYG Real)"));
  auto* l = new QVBoxLayout(d);
  auto* topo = new QHBoxLayout;
  auto* t = new QLabel(QStringLiteral("Pré-visualização Fiel (WYSIWYG Real)"));
  t->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
  topo->addWidget(t, 1);
  auto* chip = new QLabel(br.toString(m.widthMm, 'f', 0) + QStringLiteral(" x ") + br.toString(m.heightMm, 'f', 0) +
                          QStringLiteral(" mm @ 300 DPI"));
  chip->setObjectName(QStringLiteral("chipPrevia"));
  chip->setStyleSheet(QStringLiteral("background:#F1F5F9;border-radius:10px;padding:3px 10px;"));
  topo->addWidget(chip);
  l->addLayout(topo);
  QImage img;
  img.loadFromData(png, "PNG");
  auto* moldura = new QLabel;
  moldura->setObjectName(QStringLiteral("imagemPrevia"));
  moldura->setAlignment(Qt::AlignCenter);
  moldura->setFixedSize(460, 380);
  moldura->setStyleSheet(QStringLiteral("background:#E2E8F0;border-radius:6px;"));
  // The image fits in 440 by 360, leaving at least 10 pixels on each side of the fixed frame, and
  // keeps its proportions: a 60 x 40 mm label becomes about 440 x 293.
  moldura->setPixmap(QPixmap::fromImage(img.scaled(440, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  l->addWidget(moldura, 0, Qt::AlignCenter);
  auto* txt = new QLabel(QStringLiteral("Este é exatamente o documento gráfico que será enviado à impressora física."));
  txt->setStyleSheet(QStringLiteral("color:#64748B;"));
  l->addWidget(txt);
  auto* botoes = new QHBoxLayout;
  auto* exportar = new QPushButton(QStringLiteral("Exportar PNG (Debug)"));
  exportar->setObjectName(QStringLiteral("exportarPng"));
  auto* imprimir = new QPushButton(QStringLiteral("Imprimir Teste"));
  imprimir->setObjectName(QStringLiteral("imprimirDaPrevia"));
  auto* fechar = new QPushButton(QStringLiteral("Fechar"));
  fechar->setObjectName(QStringLiteral("fecharPrevia"));
  botoes->addWidget(exportar);
  botoes->addStretch(1);
  botoes->addWidget(imprimir);
  botoes->addWidget(fechar);
  l->addLayout(botoes);
  // The image is captured by value, so the bytes exported are the ones on display, without
  // rendering again.
  connect(exportar, &QPushButton::clicked, this, [this, png] { exportarRenderDebug(png); });
  connect(imprimir, &QPushButton::clicked, this, [this, d] {
    // Closed first so that warnings and messages from the print do not compete with a modal
    // preview. Deletion on close is deferred by Qt, so the handler can still finish.
    d->close();
    imprimirTeste();
  });
  connect(fechar, &QPushButton::clicked, d, &QDialog::close);
  d->setModal(true);
  d->show();
}

// Gives the path only for a file that was written and verified. Both a cancelled choice and a
// failure return no value; only the failure shows a message.
std::optional<QString> EtiquetaEditorScreen::exportarRenderDebug(const QByteArray& png) {
  const QString nome = nomeExportacao(estado_.modelo().name, QDateTime::currentMSecsSinceEpoch());
  QString caminho;
  // Without a file picker host the image goes to the temporary folder under the generated name,
  // and nothing is asked.
  if (SeletorArquivos::temHost()) {
    const auto escolhido = SeletorArquivos::salvarArquivo(QStringLiteral("Exportar PNG"), nome,
                                                          QStringLiteral("Imagem PNG (*.png)"), QStringLiteral("png"));
    if (!escolhido) return std::nullopt;  // cancelled
    caminho = *escolhido;
  } else {
    caminho = QDir::tempPath() + QStringLiteral("/") + nome;
  }
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
  // leaves an existing file of that name as it was.
  QSaveFile f(caminho);
  QString erro;
  // The order matters: commit is reached only if the file opened and all bytes were accepted.
  // Otherwise the unfinished data is discarded with the object.
  if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size() || !f.commit()) {
    erro = f.errorString();
  } else {
    QFile lido(caminho);  // told only once the whole file reads back
    if (!lido.open(QIODevice::ReadOnly) || lido.readAll() != png)
      erro = QStringLiteral("o arquivo gravado não confere");
  }
  if (!erro.isEmpty()) {
    AppToast::error(this, QStringLiteral("Erro ao exportar PNG: ") + erro);
    return std::nullopt;
  }
  AppToast::success(this, QStringLiteral("Render PNG exportado para: ") + QDir::toNativeSeparators(caminho));
  return caminho;
}

// The outcome text goes to pronto, if one was given, once the print has ended or when there is no
// product. It is not called when the user goes back from the warnings.
void EtiquetaEditorScreen::imprimirTeste(std::function<void(const QString&)> pronto) {
  // Used only from the completion handler after the page is known to exist, since it works on
  // this.
  const auto avisar = [this, pronto](bool ok, const QString& texto) {
    ok ? AppToast::success(this, texto) : AppToast::error(this, texto);
    ultimaMensagem_ = texto;
    if (pronto) pronto(texto);
  };
  if (!validarAntesDeContinuar()) return;
  // The chosen product is used alone; without one the list stands in, and only its first entry is
  // printed.
  QList<ProdutoModel> produtos = produtoExemplo_ ? QList<ProdutoModel>{*produtoExemplo_} : produtosExemplo_;
  if (produtos.isEmpty()) {
    ultimaMensagem_ = QStringLiteral("Nenhum produto disponível para teste.");
    AppToast::warning(this, ultimaMensagem_);
    if (pronto) pronto(ultimaMensagem_);
    return;
  }
  // The template, data and hooks are copied here, before the background work starts, so later
  // edits cannot change what is printed. That work must not name a member of the page, because
  // doing so would capture this.
  const EtiquetaModeloModel modelo = estado_.modelo();
  const QVariantMap dados = dados_;
  const QString produtoId = produtos.first().id;
  auto listar = listarImpressoras_;
  auto despachar = despachar_;
  // Carries the result across threads. A non-empty erro means an exception stopped the work; r is
  // filled once the dispatch has returned; impressora and pdf are kept for the failure notice.
  struct Saida {
    std::optional<ResultadoDespachoEtiquetas> r;
    QString erro;
    QString impressora;
    QByteArray pdf;
  };
  QPointer<EtiquetaEditorScreen> self(this);
  runInBackground<Saida>(
      this,
      [=] {
        Saida s;
        try {
          LabelPrintItem item;
          // The values are the ones resolved for the canvas, so the test label shows the same
          // sample texts as the editor.
          item.productData = dados;
          item.quantity = 1;
          item.productId = produtoId;
          const auto rend = EtiquetaRenderService::atual();
          const QByteArray pdf = rend ? rend->gerarRoloTermicoPdf(modelo, {item})
                                      : EtiquetaRenderService().gerarRoloTermicoPdf(modelo, {item});
          const QStringList impressoras = listar ? listar() : QStringList{};
          // The first printer listed is taken, and the system's default only when the list is
          // empty.
          s.impressora = impressoras.isEmpty() ? ImpressoraBackend::nomePadraoSistema() : impressoras.first();
          s.pdf = pdf;
          EtiquetaItemImpressaoModel j;
          j.produtoId = produtoId;
          j.quantidade = 1;
          j.dados = dados;
          s.r = despachar(s.impressora, {j}, pdf, modelo);
        } catch (const std::exception& e) {
          s.erro = textoErro(e);
        }
        return s;
      },
      [self, avisar, pronto](Saida s, std::exception_ptr e) {
        // With the page gone the result is dropped without a message, and pronto is not called
        // either.
        if (!self) return;
        // Covers failures that the inner catch does not handle, such as an exception not derived
        // from std::exception.
        if (e) s.erro = describeException(e);
        // An exception is checked before the dispatch result, because r is empty in that case.
        // What remains for the last branch is a dispatch that returned without success.
        if (!s.erro.isEmpty()) {
          avisar(false, QStringLiteral("Erro ao gerar teste: ") + s.erro);
        } else if (s.r && s.r->sucesso) {
          avisar(true, QStringLiteral("Impressão de teste enviada!"));
        } else {
          // told as every print that failed is: the printer's words, what to do, the label's PDF
          const FalhaImpressao falha{QStringLiteral("A etiqueta de teste não foi impressa em \"%1\"").arg(s.impressora),
                                     s.r ? s.r->mensagemErro.value_or(QString()) : QString(), s.pdf,
                                     QStringLiteral("etiqueta_teste.pdf")};
          // This outcome is shown by its own notice and not by a toast, so the steps that avisar
          // does for the others, keeping the text and calling pronto, are repeated here.
          self->ultimaMensagem_ = falha.mensagem();
          AvisoFalhaImpressao::mostrar(self, falha);
          if (pronto) pronto(self->ultimaMensagem_);
        }
      });
}
