/*
 * Holds the editing state of one label template: the working copy, the selected element, a copied
 * element, the undo list and the zoom. Edits change a copy of the template and hand it to
 * atualizarTemplate, which replaces the working copy and appends a snapshot, so undo and redo just
 * move an index over whole templates. The selection is a copy of an element, not a reference into
 * the template, so whatever changes that element has to refresh both. Drag and resize run as
 * start, move and end calls, and neither can start while the other is active.
 */
#include "screens/etiquetas/editor/etiqueta_editor_estado.h"

#include <Qt>

#include <algorithm>
#include <cmath>

#include "core/utils/uuid_util.h"

namespace {
// std::clamp is undefined when the upper bound is below the lower one, so the upper bound is
// raised first and the lower one wins. An element 60 mm wide on a 50 mm label gives the range 0 to
// -10 and lands at 0.
double limitar(double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); }
}  // namespace

EtiquetaEditorEstado::EtiquetaEditorEstado(const EtiquetaModeloModel& modelo) : template_(modelo) {
  // a new template gets its identity here so that every save writes the same row
  if (template_.id.isEmpty()) template_.id = UuidUtil::v7();
  definirZoomIdeal();
  // This first snapshot is the state desfazer can go back to; passing false keeps a freshly opened
  // template from counting as changed.
  salvarNoHistorico(template_, false);
}

// The limits are inclusive: a 45 mm label gets 3.0, a 46 mm one 2.5.
double EtiquetaEditorEstado::zoomIdeal(double larguraMm) {
  if (larguraMm <= 45) return 3.0;
  if (larguraMm <= 65) return 2.5;
  if (larguraMm <= 85) return 2.0;
  return 1.5;
}

// Picks the zoom at which the whole label fits in the area with the border on both sides, the
// tighter axis deciding. At zoom 1 a millimetre is 96 / 25.4, about 3.78 pixels. A label or area
// without size leaves the zoom as it was.
void EtiquetaEditorEstado::ajustarA(const QSizeF& area, double bordaPx) {
  const double porMm = 96.0 / 25.4;
  if (template_.widthMm <= 0 || template_.heightMm <= 0 || area.width() <= 0 || area.height() <= 0) return;
  const double z = std::min((area.width() - 2 * bordaPx) / (template_.widthMm * porMm),
                            (area.height() - 2 * bordaPx) / (template_.heightMm * porMm));
  // Rounds down to steps of 0.05, since rounding up could push the label over the border: 2.37
  // becomes 2.35.
  zoom_ = std::clamp(std::floor(z * 20.0) / 20.0, 1.0, 5.0);
}

void EtiquetaEditorEstado::passoZoom(double delta) { zoom_ = std::clamp(zoom_ + delta, 1.0, 5.0); }

// Snaps to the nearest half millimetre: 3.3 becomes 3.5 and 3.2 becomes 3.0.
double EtiquetaEditorEstado::ima(double mm) { return std::round(mm * 2.0) / 2.0; }
double EtiquetaEditorEstado::duasCasas(double v) { return std::round(v * 100.0) / 100.0; }

// The tolerance lets an element that touches a margin exactly count as inside despite
// floating-point error in the sums.
bool EtiquetaEditorEstado::foraDaAreaSegura(const EtiquetaModeloModel& m, const EtiquetaElementoModel& e) {
  constexpr double tol = 0.01;
  return e.xMm < m.marginLeftMm - tol || e.yMm < m.marginTopMm - tol ||
         e.xMm + e.widthMm > m.widthMm - m.marginRightMm + tol ||
         e.yMm + e.heightMm > m.heightMm - m.marginBottomMm + tol;
}

std::optional<EtiquetaElementoModel> EtiquetaEditorEstado::elemento(const QString& id) const {
  for (const auto& e : template_.elements)
    if (e.id == id) return e;
  return std::nullopt;
}

// Takes over only the identity of the saved template and keeps the current content. The snapshots
// are rewritten too, otherwise an undo after saving would bring back the earlier id.
void EtiquetaEditorEstado::aplicarSalvo(const EtiquetaModeloModel& salvo) {
  for (auto& h : historico_) {
    h.id = salvo.id;
    h.uuid = salvo.uuid;
    for (auto& e : h.elements) e.templateId = salvo.id;
  }
  template_.id = salvo.id;
  template_.uuid = salvo.uuid;
  for (auto& e : template_.elements) e.templateId = salvo.id;
  temAlteracoes_ = false;
}

// An unknown id clears the selection.
void EtiquetaEditorEstado::selecionar(const QString& elementoId) { selecionado_ = elemento(elementoId); }

void EtiquetaEditorEstado::salvarNoHistorico(const EtiquetaModeloModel& m, bool marcarAlteracao) {
  while (int(historico_.size()) - 1 > indice_) historico_.removeLast();
  historico_.append(m);
  indice_ = int(historico_.size()) - 1;
  if (historico_.size() > kMaxHistorico) {
    historico_.removeFirst();
    // Removing the oldest entry shifts the others down by one, so the index follows to stay on the
    // newest snapshot.
    --indice_;
  }
  if (marcarAlteracao) temAlteracoes_ = true;
}

void EtiquetaEditorEstado::atualizarTemplate(const EtiquetaModeloModel& m) {
  template_ = m;
  salvarNoHistorico(m);
}

void EtiquetaEditorEstado::atualizarElementoSelecionado(const EtiquetaElementoModel& e) {
  EtiquetaModeloModel novo = template_;
  for (auto& x : novo.elements)
    if (x.id == e.id) x = e;
  selecionado_ = e;
  atualizarTemplate(novo);
}

void EtiquetaEditorEstado::desfazer() {
  if (indice_ <= 0) return;
  template_ = historico_.at(--indice_);
  // Read again from the restored template; the selection becomes empty if the element does not
  // exist in that state.
  if (selecionado_) selecionado_ = elemento(selecionado_->id);
  temAlteracoes_ = true;
}

void EtiquetaEditorEstado::refazer() {
  if (indice_ >= int(historico_.size()) - 1) return;
  template_ = historico_.at(++indice_);
  if (selecionado_) selecionado_ = elemento(selecionado_->id);
  temAlteracoes_ = true;
}

void EtiquetaEditorEstado::moverSelecionado(double dxMm, double dyMm) {
  if (!selecionado_) return;
  EtiquetaElementoModel e = *selecionado_;
  // The upper bound subtracts the element's own size so that its far edge stays on the label: 20
  // mm wide at x 28 on a 50 mm label, a step of 5 stops at 30.
  e.xMm = limitar(e.xMm + dxMm, 0, template_.widthMm - e.widthMm);
  e.yMm = limitar(e.yMm + dyMm, 0, template_.heightMm - e.heightMm);
  atualizarElementoSelecionado(e);
}

void EtiquetaEditorEstado::excluirElemento(const QString& elementoId) {
  EtiquetaModeloModel novo = template_;
  novo.elements.removeIf([&](const EtiquetaElementoModel& x) { return x.id == elementoId; });
  selecionado_.reset();
  atualizarTemplate(novo);
}

void EtiquetaEditorEstado::duplicarElemento(const EtiquetaElementoModel& e) {
  EtiquetaElementoModel c = e;
  c.xMm += 2;
  c.yMm += 2;
  adicionarElemento(c);
}

void EtiquetaEditorEstado::adicionarElemento(EtiquetaElementoModel e) {
  // Fresh ids are given even to copies, because lookup, update and removal all match by id.
  e.id = UuidUtil::v7();
  e.uuid = UuidUtil::v7();
  e.templateId = template_.id;
  EtiquetaModeloModel novo = template_;
  novo.elements.append(e);  // last paints on top
  selecionado_ = e;
  atualizarTemplate(novo);
}

void EtiquetaEditorEstado::adicionarNovoElemento(EtiquetaElementoModel e) {
  const double W = template_.widthMm, H = template_.heightMm;
  e.widthMm = limitar(e.widthMm, 5, W - 2);
  e.heightMm = limitar(e.heightMm, 3, H - 2);
  double x = 2, y = 2;
  if (!template_.elements.isEmpty()) {
    const auto& ultimo = template_.elements.last();  // the last added, not the lowest
    // Stacks the new element 2 mm below the last one: after y 10 and height 8 it starts at 20.
    // With height 12 on a 30 mm label it would end at 32, so it goes back to the top at x 6.
    y = ultimo.yMm + ultimo.heightMm + 2;
    if (y + e.heightMm > H) {
      x = limitar(6, 2, W - 10);
      y = 2;
    }
  }
  e.xMm = x;
  e.yMm = y;
  e.zIndex = int(template_.elements.size()) + 1;
  adicionarElemento(e);
}

void EtiquetaEditorEstado::trazerParaFrente(const QString& elementoId) {
  const auto& els = template_.elements;
  const auto it = std::find_if(els.cbegin(), els.cend(), [&](const auto& x) { return x.id == elementoId; });
  // An element already on top returns early, so no snapshot without a change is recorded.
  if (it == els.cend() || it == els.cend() - 1) return;
  EtiquetaModeloModel novo = template_;
  const EtiquetaElementoModel e = *it;
  novo.elements.removeAt(int(it - els.cbegin()));
  novo.elements.append(e);
  atualizarTemplate(novo);
}

void EtiquetaEditorEstado::enviarParaTras(const QString& elementoId) {
  const auto& els = template_.elements;
  const auto it = std::find_if(els.cbegin(), els.cend(), [&](const auto& x) { return x.id == elementoId; });
  if (it == els.cend() || it == els.cbegin()) return;
  EtiquetaModeloModel novo = template_;
  const EtiquetaElementoModel e = *it;
  novo.elements.removeAt(int(it - els.cbegin()));
  novo.elements.prepend(e);
  atualizarTemplate(novo);
}

// Returns true when the key was consumed. Auto-repeat is refused, so holding an arrow moves the
// element once.
bool EtiquetaEditorEstado::tratarTecla(int tecla, bool ctrl, bool repeticao, const std::function<void()>& salvar) {
  if (repeticao) return false;
  switch (tecla) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (!selecionado_) return false;
      excluirElemento(selecionado_->id);
      return true;
    case Qt::Key_Escape:
      selecionado_.reset();
      return true;
    case Qt::Key_Left:
      moverSelecionado(ctrl ? -5 : -0.5, 0);
      return true;
    case Qt::Key_Right:
      moverSelecionado(ctrl ? 5 : 0.5, 0);
      return true;
    case Qt::Key_Up:
      moverSelecionado(0, ctrl ? -5 : -0.5);
      return true;
    case Qt::Key_Down:
      moverSelecionado(0, ctrl ? 5 : 0.5);
      return true;
    default:
      break;
  }
  if (!ctrl) return false;
  switch (tecla) {
    case Qt::Key_Z:
      desfazer();
      return true;
    case Qt::Key_Y:
      refazer();
      return true;
    case Qt::Key_S:
      if (salvar) salvar();
      return true;
    case Qt::Key_C:
      if (selecionado_) copiado_ = selecionado_;
      return true;
    case Qt::Key_V:
      if (copiado_) duplicarElemento(*copiado_);
      return true;
    case Qt::Key_D:
      if (selecionado_) duplicarElemento(*selecionado_);
      return true;
    default:
      return false;
  }
}

void EtiquetaEditorEstado::iniciarArrasto(const QString& elementoId, const QPointF& pos) {
  if (redimensionando_) return;
  const auto e = elemento(elementoId);
  if (!e) return;
  arrastando_ = true;
  inicioArrasto_ = pos;
  origemArrasto_ = QPointF(e->xMm, e->yMm);
  selecionado_ = e;
}

void EtiquetaEditorEstado::moverArrasto(const QPointF& pos) {
  if (!arrastando_ || !inicioArrasto_ || !origemArrasto_ || !selecionado_) return;
  const double s = escala();
  // Measured from the start of the drag, not from the previous event, so snapping loses no small
  // movements: from x 10, 0.2 mm shows 10.0 and 0.4 mm shows 10.5.
  double x = origemArrasto_->x() + (pos.x() - inicioArrasto_->x()) / s;
  double y = origemArrasto_->y() + (pos.y() - inicioArrasto_->y()) / s;
  if (imaAtivo) {
    x = ima(x);
    y = ima(y);
  }
  EtiquetaElementoModel e = *selecionado_;
  // Limited after snapping, so the label edge wins over the grid: with room up to 30.3, a snapped
  // 30.5 becomes 30.3.
  e.xMm = duasCasas(limitar(x, 0, template_.widthMm - e.widthMm));
  e.yMm = duasCasas(limitar(y, 0, template_.heightMm - e.heightMm));
  atualizarElementoSelecionado(e);
}

void EtiquetaEditorEstado::terminarArrasto() {
  if (!arrastando_) return;
  cancelarArrasto();
  salvarNoHistorico(template_);
}

// Drops only the gesture data; the element stays where the last move put it.
void EtiquetaEditorEstado::cancelarArrasto() {
  arrastando_ = false;
  inicioArrasto_.reset();
  origemArrasto_.reset();
}

const QStringList& EtiquetaEditorEstado::alcas() {
  // The first letter is the vertical side and the second the horizontal one;
  // moverRedimensionamento tests them separately, so a corner changes both axes and "tc" only the
  // height.
  static const QStringList a{"tl", "tc", "tr", "ml", "mr", "bl", "bc", "br"};
  return a;
}

void EtiquetaEditorEstado::iniciarRedimensionamento(const QString& alca, const QPointF& pos) {
  if (arrastando_ || !selecionado_ || !alcas().contains(alca)) return;
  const auto& e = *selecionado_;
  redimensionando_ = true;
  alcaAtiva_ = alca;
  retanguloInicial_ = QRectF(QPointF(e.xMm, e.yMm), QPointF(e.xMm + e.widthMm, e.yMm + e.heightMm));
  inicioRedimensionamento_ = pos;
}

void EtiquetaEditorEstado::moverRedimensionamento(const QPointF& pos) {
  if (!redimensionando_ || !alcaAtiva_ || !retanguloInicial_ || !inicioRedimensionamento_ || !selecionado_) return;
  const double s = escala();
  const double dx = (pos.x() - inicioRedimensionamento_->x()) / s;
  const double dy = (pos.y() - inicioRedimensionamento_->y()) / s;
  const double L = retanguloInicial_->left(), T = retanguloInicial_->top();
  const double R = retanguloInicial_->right(), B = retanguloInicial_->bottom();
  const double Wl = template_.widthMm, Hl = template_.heightMm;
  double x = L, y = T, w = R - L, h = B - T;
  const QString& a = *alcaAtiva_;
  // an empty range (element already narrower than the minimum, or past the edge) keeps the low bound
  if (a.endsWith('r')) w = limitar(w + dx, 4, Wl - L);
  if (a.endsWith('l')) {
    // The right edge stays fixed and the width follows from it. From 10 to 30, dragging 18 mm
    // right stops at x 26, leaving the 4 mm minimum.
    x = limitar(L + dx, 0, R - 4);
    w = R - x;
  }
  if (a.startsWith('b')) h = limitar(h + dy, 2, Hl - T);
  if (a.startsWith('t')) {
    y = limitar(T + dy, 0, B - 2);
    h = B - y;
  }
  if (imaAtivo) {
    x = ima(x);
    y = ima(y);
    w = std::max(4.0, ima(w));
    h = std::max(2.0, ima(h));
  }
  EtiquetaElementoModel e = *selecionado_;
  e.xMm = duasCasas(x);
  e.yMm = duasCasas(y);
  e.widthMm = duasCasas(w);
  e.heightMm = duasCasas(h);
  atualizarElementoSelecionado(e);
}

void EtiquetaEditorEstado::terminarRedimensionamento() {
  // An end call without an active resize must not add a snapshot.
  if (!redimensionando_) return;
  redimensionando_ = false;
  alcaAtiva_.reset();
  retanguloInicial_.reset();
  inicioRedimensionamento_.reset();
  salvarNoHistorico(template_);
}
