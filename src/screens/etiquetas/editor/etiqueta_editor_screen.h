#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/etiquetas/editor/etiqueta_editor_estado.h"

class Database;
class EtiquetaModeloRepository;
class OutboxPort;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class EtiquetaEditorCanvas;

// The full-window page where one label template is designed. Edits stay in memory until
// "Salvar", which checks the print area first and writes through the template repository.
class EtiquetaEditorScreen : public QWidget {
  Q_OBJECT

 public:
  EtiquetaEditorScreen(const EtiquetaModeloModel& modelo, OutboxPort& outbox, std::shared_ptr<Database> database = {},
                       QWidget* parent = nullptr);
  ~EtiquetaEditorScreen() override;

  EtiquetaEditorEstado& estado() { return estado_; }
  EtiquetaEditorCanvas* canvas() const { return canvas_; }
  const QVariantMap& dadosResolvidos() const { return dados_; }

  // The answer to the print-area warnings: "voltar", "ignorar" or "ajustar". The page asks
  // in a dialog; tests answer here.
  using PerguntaAvisos = std::function<QString(const QStringList& avisos)>;
  void definirPerguntaAvisos(PerguntaAvisos p) { perguntaAvisos_ = std::move(p); }

  bool validarAntesDeContinuar();
  // true when the template was stored and read back.
  bool salvarModelo();

  // The question asked before leaving with unsaved changes: "SALVAR", "SAIR", "CONTINUAR"
  // or none (closed). The page asks in a dialog; tests answer here.
  using PerguntaSaida = std::function<void(std::function<void(std::optional<QString>)> resposta)>;
  void definirPerguntaSaida(PerguntaSaida p) { perguntaSaida_ = std::move(p); }
  // Whether the page may close: at once without unsaved changes, else after the question.
  // A save that fails keeps the page open with its changes.
  void confirmarSaidaSegura(std::function<void(bool)> resposta);
  // "Voltar" and every other way out: closes (signal fechar) once the answer allows it.
  void pedirFechar();

  // This computer's print offsets (not part of the template). The store answers whether it
  // kept both values; tests replace it.
  using GravarCalibracao = std::function<bool(double xMm, double yMm)>;
  void definirGravarCalibracao(GravarCalibracao g) { gravarCalibracao_ = std::move(g); }
  void abrirDialogoCalibracao();
  // Reads the typed offsets (decimal comma or point) and stores them; false, with the
  // reason shown, when a text does not read or the store did not keep them.
  bool salvarCalibracao(const QString& textoX, const QString& textoY);
  static std::optional<double> lerDecimal(const QString& texto);
  const QString& ultimaMensagem() const { return ultimaMensagem_; }

  // Fixed sample values used while designing; the CNPJ has letters on purpose.
  static QVariantMap dadosExemplo(const QString& nomeEmpresa);

 signals:
  void fechar();

 public slots:
  void atualizarTela();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* criarBarraTopo();
  QWidget* criarPaleta();
  QWidget* criarPainelElemento();
  void aplicarCampo(const QString& campo, const QString& texto);
  static QString perguntarAvisosDialogo(QWidget* pai, const QStringList& avisos);

  EtiquetaEditorEstado estado_;
  std::unique_ptr<EtiquetaModeloRepository> repo_;
  QVariantMap dados_;
  PerguntaAvisos perguntaAvisos_;
  PerguntaSaida perguntaSaida_;
  GravarCalibracao gravarCalibracao_;
  QString ultimaMensagem_;
  bool salvando_ = false;
  bool perguntandoSaida_ = false;

  EtiquetaEditorCanvas* canvas_ = nullptr;
  QLabel* titulo_ = nullptr;
  QPushButton* botaoSalvar_ = nullptr;
  QPushButton* botaoDesfazer_ = nullptr;
  QPushButton* botaoRefazer_ = nullptr;
  QStackedWidget* painelDireito_ = nullptr;
  QLabel* resumoEtiqueta_ = nullptr;
  QLineEdit* campoX_ = nullptr;
  QLineEdit* campoY_ = nullptr;
  QLineEdit* campoLargura_ = nullptr;
  QLineEdit* campoAltura_ = nullptr;
  QLineEdit* campoTexto_ = nullptr;
};

// The centre of the editor: the label at the current zoom, drawn by the label painter, with
// the grid, margins, selection and resize handles over it.
class EtiquetaEditorCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kOrigem = 32.0;  // room for the rulers

  EtiquetaEditorCanvas(EtiquetaEditorEstado& estado, const QVariantMap& dados, QWidget* parent = nullptr);

  // Where a point of the label (mm) lies on this widget.
  QPointF paraTela(double xMm, double yMm) const;
  QPointF pontoAlca(const EtiquetaElementoModel& e, const QString& alca) const;
  QSize sizeHint() const override;

  // The page's keyboard map; keys stay here so the scroll area does not take the arrows.
  std::function<bool(QKeyEvent*)> teclado;

 signals:
  void alterado();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  EtiquetaEditorEstado& estado_;
  const QVariantMap& dados_;
};
