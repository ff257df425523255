#pragma once

#include <QSizeF>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "models/etiqueta_modelo_model.h"

// What the label editor holds while one template is designed: an in-memory copy, the
// selection, the undo history and the pointer gestures. Nothing here touches the database.
class EtiquetaEditorEstado {
 public:
  static constexpr int kMaxHistorico = 30;

  explicit EtiquetaEditorEstado(const EtiquetaModeloModel& modelo);

  const EtiquetaModeloModel& modelo() const { return template_; }
  const std::optional<EtiquetaElementoModel>& selecionado() const { return selecionado_; }
  bool temAlteracoes() const { return temAlteracoes_; }
  // A template not stored yet (the new-template wizard's): all of it is unsaved until its save.
  void marcarNaoGravado() { temAlteracoes_ = true; }
  // After a save: the stored identity reaches every recorded state, so a later save of an
  // undone state updates the same template instead of adding one.
  void aplicarSalvo(const EtiquetaModeloModel& salvo);
  int tamanhoHistorico() const { return int(historico_.size()); }
  int indiceHistorico() const { return indice_; }
  bool podeDesfazer() const { return indice_ > 0; }
  bool podeRefazer() const { return indice_ < int(historico_.size()) - 1; }

  double zoom() const { return zoom_; }
  void definirZoom(double z) { zoom_ = z; }
  void definirZoomIdeal() { zoom_ = zoomIdeal(template_.widthMm); }
  // The largest zoom (1.0 to 5.0, in steps of 0.05) at which the label and the rulers' room
  // `bordaPx` on each side fit `area` pixels.
  void ajustarA(const QSizeF& area, double bordaPx);
  // Screen pixels per millimetre at the current zoom (96 dpi at 1.0).
  double escala() const { return zoom_ * 96.0 / 25.4; }
  // Zoom buttons: steps of 0.25 within 1.0 and 5.0.
  void passoZoom(double delta);
  bool imaAtivo = true;
  bool mostrarGrade = true;
  bool mostrarGuias = true;
  bool mostrarAreaSegura = true;
  bool mostrarMargens = true;

  static double zoomIdeal(double larguraMm);
  // The nearest multiple of 0.5 mm, halves away from zero.
  static double ima(double mm);
  static double duasCasas(double v);
  static bool foraDaAreaSegura(const EtiquetaModeloModel& m, const EtiquetaElementoModel& e);

  void selecionar(const QString& elementoId);
  void limparSelecao() { selecionado_.reset(); }

  void salvarNoHistorico(const EtiquetaModeloModel& m, bool marcarAlteracao = true);
  void atualizarTemplate(const EtiquetaModeloModel& m);
  // A live change (a slider being dragged): no history record until the gesture ends.
  void substituirSemRegistro(const EtiquetaModeloModel& m) { template_ = m; }
  void atualizarElementoSelecionado(const EtiquetaElementoModel& e);
  void desfazer();
  void refazer();

  void moverSelecionado(double dxMm, double dyMm);
  void excluirElemento(const QString& elementoId);
  void duplicarElemento(const EtiquetaElementoModel& e);
  void adicionarElemento(EtiquetaElementoModel e);
  // Puts the element below the last one (or at the top when it would not fit), sized for the
  // label, then adds it as above.
  void adicionarNovoElemento(EtiquetaElementoModel e);
  void trazerParaFrente(const QString& elementoId);
  void enviarParaTras(const QString& elementoId);

  // The keyboard map; true when the key did something. `salvar` runs for Ctrl+S.
  bool tratarTecla(int tecla, bool ctrl, bool repeticao, const std::function<void()>& salvar = {});

  // Pointer gestures, positions in screen pixels.
  void iniciarArrasto(const QString& elementoId, const QPointF& pos);
  void moverArrasto(const QPointF& pos);
  void terminarArrasto();
  void cancelarArrasto();
  bool arrastando() const { return arrastando_; }

  void iniciarRedimensionamento(const QString& alca, const QPointF& pos);
  void moverRedimensionamento(const QPointF& pos);
  void terminarRedimensionamento();
  bool redimensionando() const { return redimensionando_; }

  static const QStringList& alcas();

 private:
  std::optional<EtiquetaElementoModel> elemento(const QString& id) const;

  EtiquetaModeloModel template_;
  std::optional<EtiquetaElementoModel> selecionado_;
  std::optional<EtiquetaElementoModel> copiado_;
  QList<EtiquetaModeloModel> historico_;
  int indice_ = -1;
  bool temAlteracoes_ = false;
  double zoom_ = 3.0;

  bool arrastando_ = false;
  std::optional<QPointF> inicioArrasto_;
  std::optional<QPointF> origemArrasto_;
  bool redimensionando_ = false;
  std::optional<QString> alcaAtiva_;
  std::optional<QRectF> retanguloInicial_;  // left, top, right, bottom in mm
  std::optional<QPointF> inicioRedimensionamento_;
};
