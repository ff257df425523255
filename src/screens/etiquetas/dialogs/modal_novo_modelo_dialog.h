/*
 * Declares a two-page wizard whose outcome is a template held in resultado_. The public step
 * methods drive the same state as the buttons, so the wizard can be run from code, and the field
 * accessors expose the inputs that the last step reads. A caller should look at resultado() once
 * the dialog has closed.
 */
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

#include "models/etiqueta_modelo_model.h"

class QLineEdit;
class QStackedWidget;
class QLabel;
class QPushButton;
class QButtonGroup;
class QWidget;

enum class PresetTipoEtiqueta { produto, codigoBarras, promocao, gondola, loteValidade, emBranco };

// Sizes and gaps are in millimetres. The table rows fill the members by position, so reordering
// them changes the meaning of every row without a compile error.
struct PresetTamanhoEtiqueta {
  QString titulo;
  QString descricao;
  double largura;
  double altura;
  LabelPaperType papel;
  int colunas;
  int linhas;
  double gapColunas;
  double gapLinhas;
};

// The two-step wizard of a new template: the kind of label, then its size. It builds the
// template with a ready layout in memory; nothing is stored until the editor saves it.
class ModalNovoModeloDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ModalNovoModeloDialog(QWidget* parent = nullptr);

  static QString tituloTipo(PresetTipoEtiqueta t);
  static const QList<PresetTamanhoEtiqueta>& tamanhos();
  static const PresetTamanhoEtiqueta& tamanhoInicial();
  // Needs no dialog instance. The height comes first among the doubles and the width last.
  static EtiquetaModeloModel construirTemplatePredefinido(int colunas, const QString& nome, LabelPaperType papel,
                                                         int linhas, PresetTipoEtiqueta tipo, double altura,
                                                         double gapColunas, double gapLinhas, double largura);

  // Empty until avancar() completes the second step, and so also after a cancel.
  const std::optional<EtiquetaModeloModel>& resultado() const { return resultado_; }

  // steps, for the buttons and for tests
  void escolherTipo(PresetTipoEtiqueta t);
  void escolherTamanho(int indice);
  void escolherPersonalizado();
  void avancar();
  void voltar();
  int passo() const { return passo_; }
  // Text set from code does not count as typed, so a later suggestion can still replace it.
  QLineEdit* campoNome() const { return nome_; }
  QLineEdit* campoLargura() const { return largura_; }
  QLineEdit* campoAltura() const { return altura_; }
  QLineEdit* campoColunas() const { return colunas_; }
  QLineEdit* campoGapColunas() const { return gapColunas_; }
  QLineEdit* campoGapLinhas() const { return gapLinhas_; }

 private:
  void atualizarNomeSugerido();
  void mostrarPasso();
  EtiquetaModeloModel gerarModeloComElementos() const;

  // 1 for the kind, 2 for the size.
  int passo_ = 1;
  PresetTipoEtiqueta tipo_ = PresetTipoEtiqueta::produto;
  // Has no initialiser here, so the constructor has to fill it before anything reads the numbers.
  PresetTamanhoEtiqueta tamanho_;
  bool personalizado_ = false;
  std::optional<EtiquetaModeloModel> resultado_;

  QLabel* titulo_ = nullptr;
  QLabel* subtitulo_ = nullptr;
  QStackedWidget* passos_ = nullptr;
  QButtonGroup* grupoTipos_ = nullptr;
  QButtonGroup* grupoTamanhos_ = nullptr;
  QWidget* caixaPersonalizada_ = nullptr;
  QLineEdit* nome_ = nullptr;
  QLineEdit* largura_ = nullptr;
  QLineEdit* altura_ = nullptr;
  QLineEdit* colunas_ = nullptr;
  QLineEdit* gapColunas_ = nullptr;
  QLineEdit* gapLinhas_ = nullptr;
  QPushButton* botaoVoltar_ = nullptr;
  QPushButton* botaoPrincipal_ = nullptr;
};
