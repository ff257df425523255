/*
 * Declares an overlay dialog that turns one set of barcode label choices into a template, along
 * with the presets, the choice struct and the replaceable services it works with. The layout state
 * lives in e_, and gerarModeloPersonalizado() hands just that to the static gerarModelo(), so the
 * quantity mode, the printer and the preview position have no part in the template. Quantities are
 * worked out apart from the layout, through modo_ and textoFixo_. The outcome leaves through one
 * callback that takes an optional Resultado.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/labels/printer_service.h"

class AppButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QHBoxLayout;

// A value only identifies a preset. Its texts and measurements travel separately as a
// DadosPresetCodigoBarras, obtained through dados().
enum class FormatoCodigoBarrasPreset {
  rolo2Cols33x22,
  rolo2Cols35x25,
  rolo2Cols50x30,
  rolo3Cols33x22,
  rolo1Col40x30,
  rolo1Col50x30,
  a42ColsPimaco,
  a43ColsPimaco,
  a44ColsPimaco,
  a45ColsPimaco,
  caixa100x50,
};

// The numeric members have no defaults, so a variable declared without an initialiser holds
// indeterminate numbers. An initialiser list has to follow this order, where width, height and
// both gaps are doubles that can be swapped without a compile error.
struct DadosPresetCodigoBarras {
  QString modeloSistemaId;
  QString titulo;
  QString descricao;
  double larguraMm;
  double alturaMm;
  int colunas;
  int linhas;
  double gapHorizontalMm;
  double gapVerticalMm;
  LabelPaperType tipoPapel;
};

// The dialog keeps one radio button slot for each of these three modes in modos_, so a fourth mode
// needs a larger array there.
enum class ModoQuantidadeEtiquetas { umaPorProduto, peloEstoqueAtual, quantidadeFixa };

// The choices a barcode label is laid out from.
struct EscolhasCodigoBarras {
  // These defaults describe one layout together: two columns of 33 mm with a 2 mm gap take 2 * 33
  // + 2 = 68 mm across. Changing the default format alone would leave the measurements below
  // describing another label.
  FormatoCodigoBarrasPreset formato = FormatoCodigoBarrasPreset::rolo2Cols33x22;
  int colunas = 2;
  double larguraMm = 33;
  double alturaMm = 22;
  double gapColunasMm = 2;
  double gapVerticalMm = 3;
  LabelPaperType tipoPapel = LabelPaperType::labelPrinter;
  bool mostrarDescricao = true;
  bool mostrarCodigoBarras = true;
  bool mostrarNumerosCodigo = true;
  bool mostrarUnidade = true;
  bool mostrarQuantidade = true;
  bool mostrarPreco = true;
  bool mostrarCodigoInterno = true;
  // The one field option that starts switched off.
  bool mostrarEmpresa = false;
};

// What the assistant reads and writes; absent entries are the process-wide ones.
struct CodigoBarrasDependencias {
  // Calling an empty std::function throws std::bad_function_call, so absent entries have to be
  // filled before anything is dispatched, saved or asked.
  std::function<ResultadoDespachoEtiquetas(const QString& impressora, const QList<EtiquetaItemImpressaoModel>& itens,
                                           const QByteArray& pdf, const EtiquetaModeloModel& modelo)>
      despachar;
  std::function<EtiquetaModeloModel(const EtiquetaModeloModel&)> salvarModelo;
  // The name for a catalogue copy; none when cancelled.
  std::function<std::optional<QString>(const QString& sugestao)> perguntarNome;
  void completar(QWidget* contexto);
};

// Lays simple barcode labels out from a paper preset, measurements, columns and field
// options, without the template editor; applies them to the labels screen, prints them at
// once or keeps the layout in the catalogue. Closing hands back {"acao", "modelo", "itens"}
// or nothing.
class ModalImpressaoCodigoBarrasDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalImpressaoCodigoBarrasDialog)

 public:
  struct Resultado {
    QString acao;  // "aplicar" or "impresso"
    EtiquetaModeloModel modelo;
    QList<LabelPrintItem> itens;
  };

  // The items and the printer list are taken by value, so the dialog works on its own copies.
  // Leaving deps out passes a set of empty functions.
  ModalImpressaoCodigoBarrasDialog(QWidget* context, QList<LabelPrintItem> itens,
                                   std::optional<EtiquetaModeloModel> modeloAtual, QStringList impressoras,
                                   QString impressoraInicial, std::function<void(std::optional<Resultado>)> onResult,
                                   CodigoBarrasDependencias deps = {});
  ~ModalImpressaoCodigoBarrasDialog() override;

  static const QList<FormatoCodigoBarrasPreset>& presets();
  static const DadosPresetCodigoBarras& dados(FormatoCodigoBarrasPreset p);
  // The preset shown for a current template (its own measurements are kept).
  static FormatoCodigoBarrasPreset presetParaModelo(const EtiquetaModeloModel& m);
  // Static and fed by its argument alone, so a template can be built from a set of choices without
  // opening a dialog.
  static EtiquetaModeloModel gerarModelo(const EscolhasCodigoBarras& e);
  static int quantidadePorEstoque(const QVariantMap& dados);
  static int quantidadeFixa(const QString& texto);
  // The measurement typed, when it is a number inside its range.
  static std::optional<double> lerMedida(const QString& texto, double minExclusivo, double max, bool minInclusivo);

  void aplicarPreset(FormatoCodigoBarrasPreset p);
  void alterarColunas(int n);
  void setModoQuantidade(ModoQuantidadeEtiquetas m);
  void setTextoQuantidadeFixa(const QString& t);
  void setMedida(int campo, const QString& texto);  // 0 width, 1 height, 2 column gap, 3 vertical gap
  // Writing through this reference runs none of the setters, so the write by itself refreshes no
  // widget.
  EscolhasCodigoBarras& escolhas() { return e_; }
  const EscolhasCodigoBarras& escolhas() const { return e_; }
  // Returns a new list from a const method, so itens_ keeps the quantities it came with.
  QList<LabelPrintItem> itensComQuantidadesAjustadas() const;
  int totalEtiquetasGeradas() const;
  EtiquetaModeloModel gerarModeloPersonalizado() const { return gerarModelo(e_); }
  QString textoMedida(int campo) const;
  bool imprimindo() const { return imprimindo_; }
  const QString& impressoraAlvo() const { return impressoraAlvo_; }
  QString ultimaMensagem() const { return ultimaMensagem_; }

  void aplicar();
  void executarImpressaoDireta();
  void salvarComoModeloCatalogo();
  void cancelar();

 private:
  void atualizarControllers();
  void redesenhar();
  void entregar(std::optional<Resultado> r);
  void avisar(const QString& tipo, const QString& texto);

  QList<LabelPrintItem> itens_;
  QStringList impressoras_;
  QString impressoraAlvo_;
  std::function<void(std::optional<Resultado>)> onResult_;
  CodigoBarrasDependencias deps_;
  EscolhasCodigoBarras e_;
  ModoQuantidadeEtiquetas modo_ = ModoQuantidadeEtiquetas::umaPorProduto;
  // Held as text because quantidadeFixa() is what turns it into a number.
  QString textoFixo_ = QStringLiteral("1");
  bool imprimindo_ = false;
  bool entregue_ = false;
  int indicePreview_ = 0;
  QString ultimaMensagem_;

  // The widget pointers start null, so code that uses them must run after the constructor has
  // assigned them.
  QComboBox* presetBox_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* colunasTexto_ = nullptr;
  AppButton* menosColunas_ = nullptr;
  AppButton* maisColunas_ = nullptr;
  QList<QPushButton*> chips_;
  // One slot for each campo number that setMedida() lists, 0 to 3.
  QLineEdit* medidas_[4] = {nullptr, nullptr, nullptr, nullptr};
  QList<QCheckBox*> opcoes_;
  QCheckBox* opcaoNumeros_ = nullptr;
  QRadioButton* modos_[3] = {nullptr, nullptr, nullptr};
  QLineEdit* fixo_ = nullptr;
  QComboBox* impressoraBox_ = nullptr;
  QLabel* legenda_ = nullptr;
  QLabel* simulacao_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* posicao_ = nullptr;
  QWidget* navegacao_ = nullptr;
  AppButton* imprimir_ = nullptr;
};
