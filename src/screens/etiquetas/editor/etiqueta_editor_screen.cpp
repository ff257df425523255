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
#include <QVBoxLayout>

#include <cmath>

#include "core/app_exception.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "services/labels/etiqueta_canvas_painter.h"
#include "services/labels/etiqueta_layout_engine.h"
#include "services/labels/etiqueta_render_service.h"

namespace {

std::optional<double> numeroBr(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString mm(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }

}  // namespace

// ---- canvas ---------------------------------------------------------------------------------

EtiquetaEditorCanvas::EtiquetaEditorCanvas(EtiquetaEditorEstado& estado, const QVariantMap& dados, QWidget* parent)
    : QWidget(parent), estado_(estado), dados_(dados) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
}

QPointF EtiquetaEditorCanvas::paraTela(double xMm, double yMm) const {
  const double s = estado_.escala();
  return {kOrigem + xMm * s, kOrigem + yMm * s};
}

QPointF EtiquetaEditorCanvas::pontoAlca(const EtiquetaElementoModel& e, const QString& alca) const {
  const double x = alca.endsWith('l') ? e.xMm : alca.endsWith('r') ? e.xMm + e.widthMm : e.xMm + e.widthMm / 2;
  const double y = alca.startsWith('t') ? e.yMm : alca.startsWith('b') ? e.yMm + e.heightMm : e.yMm + e.heightMm / 2;
  return paraTela(x, y);
}

QSize EtiquetaEditorCanvas::sizeHint() const {
  const double s = estado_.escala();
  const auto& m = estado_.modelo();
  return {int(std::ceil(kOrigem * 2 + m.widthMm * s)), int(std::ceil(kOrigem * 2 + m.heightMm * s))};
}

void EtiquetaEditorCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor("#E2E8F0"));
  const auto& m = estado_.modelo();
  const double s = estado_.escala();
  const double W = m.widthMm * s, H = m.heightMm * s;

  // rulers along the top and the left, one tick per millimetre
  p.setPen(QPen(QColor("#94A3B8"), 1));
  QFont f = p.font();
  f.setPixelSize(9);
  p.setFont(f);
  for (int i = 0; i <= int(std::ceil(m.widthMm)) && i * s <= W; ++i) {
    const double x = kOrigem + i * s;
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
  p.translate(kOrigem, kOrigem);
  p.fillRect(QRectF(0, 0, W, H), Qt::white);
  p.setClipRect(QRectF(0, 0, W, H));
  EtiquetaCanvasPainter(EtiquetaLayoutEngine::computeLayout(m, dados_), s, {},
                        EtiquetaCanvasPainter::Previa{estado_.zoom()})
      .paint(p, QSizeF(W, H));

  p.setPen(QPen(QColor("#CBD5E1"), 0.5));
  for (double g = 5; g * s < W; g += 5) p.drawLine(QPointF(g * s, 0), QPointF(g * s, H));
  for (double g = 5; g * s < H; g += 5) p.drawLine(QPointF(0, g * s), QPointF(W, g * s));

  const double l = m.marginLeftMm * s, r = m.marginRightMm * s, t = m.marginTopMm * s, b = m.marginBottomMm * s;
  const QColor sombra(0xEF, 0x44, 0x44, 24);
  if (t > 0) p.fillRect(QRectF(0, 0, W, t), sombra);
  if (b > 0) p.fillRect(QRectF(0, H - b, W, b), sombra);
  if (l > 0) p.fillRect(QRectF(0, t, l, H - t - b), sombra);
  if (r > 0) p.fillRect(QRectF(W - r, t, r, H - t - b), sombra);
  p.setClipping(false);

  for (const auto& e : m.elements) {
    const QRectF caixa(e.xMm * s, e.yMm * s, e.widthMm * s, e.heightMm * s);
    const bool sel = estado_.selecionado() && estado_.selecionado()->id == e.id;
    if (EtiquetaEditorEstado::foraDaAreaSegura(m, e)) {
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

  if (const auto& sel = estado_.selecionado()) {
    p.setPen(QPen(QColor("#334155"), 1.5));
    p.setBrush(Qt::white);
    for (const QString& a : EtiquetaEditorEstado::alcas()) {
      const QPointF c = pontoAlca(*sel, a);
      p.drawRect(QRectF(c.x() - 4.25, c.y() - 4.25, 8.5, 8.5));
    }
  }
}

void EtiquetaEditorCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  const QPointF pos = event->position();
  if (const auto& sel = estado_.selecionado()) {
    for (const QString& a : EtiquetaEditorEstado::alcas()) {
      const QPointF c = pontoAlca(*sel, a);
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
  estado_.limparSelecao();
  emit alterado();
}

void EtiquetaEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (estado_.redimensionando())
    estado_.moverRedimensionamento(event->position());
  else if (estado_.arrastando())
    estado_.moverArrasto(event->position());
  else
    return;
  emit alterado();
}

void EtiquetaEditorCanvas::mouseReleaseEvent(QMouseEvent*) {
  if (estado_.redimensionando())
    estado_.terminarRedimensionamento();
  else if (estado_.arrastando())
    estado_.terminarArrasto();
  else
    return;
  emit alterado();
}

void EtiquetaEditorCanvas::keyPressEvent(QKeyEvent* event) {
  if (teclado && teclado(event)) return;
  QWidget::keyPressEvent(event);
}

// ---- page -----------------------------------------------------------------------------------

QVariantMap EtiquetaEditorScreen::dadosExemplo(const QString& nomeEmpresa) {
  const QString base = QStringLiteral("12ABC34501DE");
  return {{"product.name", QStringLiteral("Arroz Tio João 5kg Tipo 1")},
          {"product.barcode", QStringLiteral("7891234567895")},
          {"product.internal_code", QStringLiteral("00124")},
          {"product.sale_price", QStringLiteral("R$ 32,90")},
          {"product.regular_price", QStringLiteral("R$ 36,90")},
          {"product.unit", QStringLiteral("KG")},
          {"company.trade_name", nomeEmpresa},
          {"company.cnpj", DocumentFormatter::formatCpfCnpj(base + DocumentNormalizer::cnpjCheckDigits(base))}};
}

EtiquetaEditorScreen::EtiquetaEditorScreen(const EtiquetaModeloModel& modelo, OutboxPort& outbox,
                                           std::shared_ptr<Database> database, QWidget* parent)
    : QWidget(parent),
      estado_(modelo),
      repo_(std::make_unique<EtiquetaModeloRepository>(outbox, std::move(database))),
      dados_(dadosExemplo(QStringLiteral("Minha Empresa"))) {
  setObjectName(QStringLiteral("etiquetaEditor"));
  perguntaAvisos_ = [this](const QStringList& avisos) { return perguntarAvisosDialogo(this, avisos); };
  gravarCalibracao_ = [](double x, double y) {
    LabelPrintCalibration::saveCalibration(x, y);
    // kept only when both read back as written
    return std::abs(LabelPrintCalibration::getOffsetX() - x) < 1e-9 && std::abs(LabelPrintCalibration::getOffsetY() - y) < 1e-9;
  };
  perguntaSaida_ = [this](std::function<void(std::optional<QString>)> resposta) {
    AppConfirmDialog::showUnsavedChanges(this, std::move(resposta));
  };

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  raiz->addWidget(criarBarraTopo());

  auto* corpo = new QHBoxLayout;
  corpo->setSpacing(0);
  corpo->addWidget(criarPaleta());
  canvas_ = new EtiquetaEditorCanvas(estado_, dados_);
  canvas_->setObjectName(QStringLiteral("etiquetaCanvas"));
  canvas_->teclado = [this](QKeyEvent* e) {
    const bool feito = estado_.tratarTecla(e->key(), e->modifiers().testFlag(Qt::ControlModifier), e->isAutoRepeat(),
                                           [this] { salvarModelo(); });
    if (feito) atualizarTela();
    return feito;
  };
  connect(canvas_, &EtiquetaEditorCanvas::alterado, this, &EtiquetaEditorScreen::atualizarTela);
  auto* rolagem = new QScrollArea;
  rolagem->setWidget(canvas_);
  rolagem->setAlignment(Qt::AlignCenter);
  rolagem->setStyleSheet(QStringLiteral("QScrollArea{background:#E2E8F0;border:none;}"));
  corpo->addWidget(rolagem, 1);
  corpo->addWidget(criarPainelElemento());
  raiz->addLayout(corpo, 1);
  atualizarTela();
  canvas_->setFocus();
}

EtiquetaEditorScreen::~EtiquetaEditorScreen() = default;

QWidget* EtiquetaEditorScreen::criarBarraTopo() {
  auto* barra = new QFrame;
  barra->setStyleSheet(QStringLiteral("QFrame{background:white;border-bottom:1px solid #E2E8F0;}"));
  auto* l = new QHBoxLayout(barra);
  auto* voltar = new QPushButton(QStringLiteral("Voltar"));
  voltar->setObjectName(QStringLiteral("voltarEditor"));
  connect(voltar, &QPushButton::clicked, this, &EtiquetaEditorScreen::pedirFechar);
  titulo_ = new QLabel;
  titulo_->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;border:none;"));
  botaoDesfazer_ = new QPushButton(QStringLiteral("Desfazer"));
  botaoRefazer_ = new QPushButton(QStringLiteral("Refazer"));
  botaoSalvar_ = new QPushButton(QStringLiteral("Salvar"));
  botaoSalvar_->setObjectName(QStringLiteral("salvarModelo"));
  connect(botaoDesfazer_, &QPushButton::clicked, this, [this] {
    estado_.desfazer();
    atualizarTela();
  });
  connect(botaoRefazer_, &QPushButton::clicked, this, [this] {
    estado_.refazer();
    atualizarTela();
  });
  connect(botaoSalvar_, &QPushButton::clicked, this, [this] { salvarModelo(); });
  auto* calibrar = new QPushButton(QStringLiteral("Calibrar"));
  calibrar->setObjectName(QStringLiteral("calibrarImpressora"));
  connect(calibrar, &QPushButton::clicked, this, &EtiquetaEditorScreen::abrirDialogoCalibracao);
  l->addWidget(voltar);
  l->addWidget(titulo_, 1);
  l->addWidget(calibrar);
  l->addWidget(botaoDesfazer_);
  l->addWidget(botaoRefazer_);
  l->addWidget(botaoSalvar_);
  return barra;
}

QWidget* EtiquetaEditorScreen::criarPaleta() {
  auto* painel = new QFrame;
  painel->setFixedWidth(180);
  painel->setStyleSheet(QStringLiteral("QFrame{background:white;border-right:1px solid #E2E8F0;}"));
  auto* l = new QVBoxLayout(painel);
  l->addWidget(new QLabel(QStringLiteral("Elementos")));
  struct Item {
    QString rotulo;
    LabelElementType tipo;
    std::optional<QString> campo;
    double w, h;
  };
  const QList<Item> itens{{QStringLiteral("Texto"), LabelElementType::text, std::nullopt, 30, 6},
                          {QStringLiteral("Nome do produto"), LabelElementType::field, QStringLiteral("product.name"), 40, 8},
                          {QStringLiteral("Preço"), LabelElementType::field, QStringLiteral("product.sale_price"), 25, 12},
                          {QStringLiteral("Código de barras"), LabelElementType::barcode,
                           QStringLiteral("product.barcode"), 35, 12},
                          {QStringLiteral("Linha"), LabelElementType::line, std::nullopt, 30, 0.5},
                          {QStringLiteral("Retângulo"), LabelElementType::rectangle, std::nullopt, 20, 10}};
  for (const Item& it : itens) {
    auto* b = new QPushButton(it.rotulo);
    connect(b, &QPushButton::clicked, this, [this, it] {
      EtiquetaElementoModel e;
      e.elementType = it.tipo;
      e.fieldKey = it.campo;
      if (it.tipo == LabelElementType::text) e.staticText = QStringLiteral("Texto");
      e.widthMm = std::min(it.w, estado_.modelo().widthMm);
      e.heightMm = std::min(it.h, estado_.modelo().heightMm);
      e.xMm = std::max(0.0, estado_.modelo().marginLeftMm);
      e.yMm = std::max(0.0, estado_.modelo().marginTopMm);
      estado_.adicionarElemento(e);
      atualizarTela();
      canvas_->setFocus();
    });
    l->addWidget(b);
  }
  l->addStretch();
  return painel;
}

QWidget* EtiquetaEditorScreen::criarPainelElemento() {
  painelDireito_ = new QStackedWidget;
  painelDireito_->setFixedWidth(240);
  painelDireito_->setStyleSheet(QStringLiteral("QStackedWidget{background:white;border-left:1px solid #E2E8F0;}"));

  auto* etiqueta = new QWidget;
  auto* le = new QVBoxLayout(etiqueta);
  le->addWidget(new QLabel(QStringLiteral("Etiqueta")));
  resumoEtiqueta_ = new QLabel;
  resumoEtiqueta_->setWordWrap(true);
  le->addWidget(resumoEtiqueta_);
  le->addStretch();
  painelDireito_->addWidget(etiqueta);

  auto* elemento = new QWidget;
  auto* form = new QFormLayout(elemento);
  auto campo = [&](const QString& nome, const QString& rotulo) {
    auto* c = new QLineEdit;
    c->setObjectName(nome);
    form->addRow(rotulo, c);
    connect(c, &QLineEdit::editingFinished, this, [this, c, nome] { aplicarCampo(nome, c->text()); });
    return c;
  };
  form->addRow(new QLabel(QStringLiteral("Elemento")));
  campoX_ = campo(QStringLiteral("x"), QStringLiteral("X (mm)"));
  campoY_ = campo(QStringLiteral("y"), QStringLiteral("Y (mm)"));
  campoLargura_ = campo(QStringLiteral("largura"), QStringLiteral("Largura (mm)"));
  campoAltura_ = campo(QStringLiteral("altura"), QStringLiteral("Altura (mm)"));
  campoTexto_ = campo(QStringLiteral("texto"), QStringLiteral("Texto"));
  auto* excluir = new QPushButton(QStringLiteral("Excluir elemento"));
  connect(excluir, &QPushButton::clicked, this, [this] {
    if (estado_.selecionado()) estado_.excluirElemento(estado_.selecionado()->id);
    atualizarTela();
  });
  form->addRow(excluir);
  painelDireito_->addWidget(elemento);
  return painelDireito_;
}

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
    if (campo == QLatin1String("x")) e.xMm = std::clamp(*v, 0.0, std::max(0.0, m.widthMm - e.widthMm));
    if (campo == QLatin1String("y")) e.yMm = std::clamp(*v, 0.0, std::max(0.0, m.heightMm - e.heightMm));
    if (campo == QLatin1String("largura")) e.widthMm = std::clamp(*v, 1.0, std::max(1.0, m.widthMm - e.xMm));
    if (campo == QLatin1String("altura")) e.heightMm = std::clamp(*v, 0.2, std::max(0.2, m.heightMm - e.yMm));
    const auto& a = *estado_.selecionado();
    if (e.xMm == a.xMm && e.yMm == a.yMm && e.widthMm == a.widthMm && e.heightMm == a.heightMm) {
      atualizarTela();
      return;
    }
  }
  estado_.atualizarElementoSelecionado(e);
  atualizarTela();
}

void EtiquetaEditorScreen::atualizarTela() {
  const auto& m = estado_.modelo();
  titulo_->setText(m.name + (estado_.temAlteracoes() ? QStringLiteral(" •") : QString()));
  botaoDesfazer_->setEnabled(estado_.podeDesfazer());
  botaoRefazer_->setEnabled(estado_.podeRefazer());
  botaoSalvar_->setEnabled(!salvando_);
  resumoEtiqueta_->setText(QStringLiteral("%1 × %2 mm\nMargens: %3 / %4 / %5 / %6 mm\n%7 elemento(s)")
                               .arg(mm(m.widthMm), mm(m.heightMm), mm(m.marginTopMm), mm(m.marginRightMm),
                                    mm(m.marginBottomMm), mm(m.marginLeftMm))
                               .arg(m.elements.size()));
  if (const auto& e = estado_.selecionado()) {
    painelDireito_->setCurrentIndex(1);
    campoX_->setText(mm(e->xMm));
    campoY_->setText(mm(e->yMm));
    campoLargura_->setText(mm(e->widthMm));
    campoAltura_->setText(mm(e->heightMm));
    campoTexto_->setText(e->staticText.value_or(QString()));
    campoTexto_->setEnabled(e->elementType == LabelElementType::text);
  } else {
    painelDireito_->setCurrentIndex(0);
  }
  canvas_->resize(canvas_->sizeHint());
  canvas_->update();
}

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
  auto* texto = new QLabel(QStringLiteral("Alguns elementos estão muito próximos da borda ou fora da área segura e "
                                          "podem ser cortados na impressão:"));
  texto->setWordWrap(true);
  l->addWidget(texto);
  auto* lista = new QTextEdit;
  lista->setReadOnly(true);
  lista->setPlainText(QStringLiteral("• ") + avisos.join(QStringLiteral("\n• ")));
  lista->setMaximumHeight(180);
  l->addWidget(lista);
  auto* botoes = new QHBoxLayout;
  QString resposta = QStringLiteral("voltar");
  const QList<std::pair<QString, QString>> opcoes{{QStringLiteral("Voltar ao Editor"), QStringLiteral("voltar")},
                                                  {QStringLiteral("Prosseguir Assim Mesmo"), QStringLiteral("ignorar")},
                                                  {QStringLiteral("Ajustar Automaticamente"), QStringLiteral("ajustar")}};
  for (const auto& [rotulo, valor] : opcoes) {
    auto* b = new QPushButton(rotulo);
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

bool EtiquetaEditorScreen::validarAntesDeContinuar() {
  const QStringList avisos = EtiquetaRenderService::validarModelo(estado_.modelo());
  if (avisos.isEmpty()) return true;
  const QString r = perguntaAvisos_ ? perguntaAvisos_(avisos) : QStringLiteral("voltar");
  if (r == QLatin1String("ajustar")) {
    estado_.atualizarTemplate(EtiquetaRenderService::ajustarElementosParaAreaSegura(estado_.modelo()));
    atualizarTela();
    AppToast::success(this, QStringLiteral("Elementos reposicionados para dentro da área segura com sucesso!"));
    return true;
  }
  return r == QLatin1String("ignorar");
}

bool EtiquetaEditorScreen::salvarModelo() {
  if (!validarAntesDeContinuar()) return false;
  salvando_ = true;
  atualizarTela();
  bool ok = false;
  try {
    const EtiquetaModeloModel salvo = repo_->salvarModelo(estado_.modelo());
    // the success is told only once the stored template reads back
    if (!repo_->obterModeloPorId(salvo.id)) throw AppException(QStringLiteral("o modelo não foi encontrado após salvar"));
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

void EtiquetaEditorScreen::confirmarSaidaSegura(std::function<void(bool)> resposta) {
  if (!estado_.temAlteracoes()) {
    resposta(true);
    return;
  }
  if (perguntandoSaida_) return;  // one question at a time
  perguntandoSaida_ = true;
  QPointer<EtiquetaEditorScreen> self(this);
  auto responder = [self, resposta = std::move(resposta)](std::optional<QString> r) {
    if (!self) return;
    self->perguntandoSaida_ = false;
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

void EtiquetaEditorScreen::pedirFechar() {
  QPointer<EtiquetaEditorScreen> self(this);
  confirmarSaidaSegura([self](bool pode) {
    if (self && pode) emit self->fechar();
  });
}

std::optional<double> EtiquetaEditorScreen::lerDecimal(const QString& texto) {
  QString t = texto.trimmed();
  if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool EtiquetaEditorScreen::salvarCalibracao(const QString& textoX, const QString& textoY) {
  const std::optional<double> x = lerDecimal(textoX);
  const std::optional<double> y = lerDecimal(textoY);
  if (!x || !y) {
    ultimaMensagem_ = QStringLiteral("Informe os deslocamentos em milímetros, por exemplo 0,5 ou -1,0.");
    AppToast::warning(this, ultimaMensagem_);
    return false;
  }
  const double rx = std::round(*x * 100.0) / 100.0;
  const double ry = std::round(*y * 100.0) / 100.0;
  bool ok = false;
  try {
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
  auto* texto = new QLabel(QStringLiteral("Ajuste o deslocamento físico da impressora para corrigir impressões que saem "
                                          "ligeiramente desalinhadas. Essa calibração é salva no computador e não altera o "
                                          "layout do modelo."));
  texto->setWordWrap(true);
  l->addWidget(texto);
  auto* campos = new QHBoxLayout;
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
                       LabelPrintCalibration::getOffsetX());
  QLineEdit* y = campo(QStringLiteral("Deslocamento Vertical"), QStringLiteral("Ex: +1.0 (baixo), -1.0 (cima)"),
                       LabelPrintCalibration::getOffsetY());
  l->addLayout(campos);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
  auto* salvar = new QPushButton(QStringLiteral("Salvar Calibração"));
  connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
  connect(salvar, &QPushButton::clicked, &d, [this, &d, x, y] {
    // a text that does not read keeps the dialog open instead of storing 0
    if (salvarCalibracao(x->text(), y->text())) d.accept();
  });
  botoes->addWidget(cancelar);
  botoes->addWidget(salvar);
  l->addLayout(botoes);
  d.exec();
}
