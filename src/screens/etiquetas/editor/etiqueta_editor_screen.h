#pragma once

#include <QDialog>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/navigation/app_leave_guard.h"
#include "models/produto_model.h"
#include "screens/etiquetas/editor/etiqueta_editor_estado.h"
#include "services/labels/printer_service.h"

class Database;
class EtiquetaModeloRepository;
class OutboxPort;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QPushButton;
class QStackedWidget;
class EtiquetaEditorCanvas;
class QScrollArea;

// The full-window page where one label template is designed. Edits stay in memory until
// "Salvar", which checks the print area first and writes through the template repository.
class EtiquetaEditorScreen : public QWidget, public AppLeaveGuard {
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
  // Leaving by the menu, the quick search or a logout asks as "Voltar" does.
  bool wouldLoseWork() const override { return estado_.temAlteracoes(); }
  void askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) override;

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

  // Sample data: the active products (first 100) and the company's name and CNPJ.
  void carregarDadosIniciais();
  void atualizarDadosResolvidos();
  const QList<ProdutoModel>& produtosExemplo() const { return produtosExemplo_; }
  void escolherProdutoExemplo(int indice);
  // The company for the sample values; tests replace it. Default: the logged store, then the settings.
  using FonteEmpresa = std::function<std::pair<QString, QString>()>;
  void definirFonteEmpresa(FonteEmpresa f) { fonteEmpresa_ = std::move(f); }

  // Whether the element's text does not fit its box at the current zoom.
  bool elementoTemTextoExcedente(const EtiquetaElementoModel& e) const;
  // Adds a palette item ("Campos do Sistema" or "Elementos") by its label.
  bool adicionarItemPaleta(const QString& rotulo);
  void definirBuscaPaleta(const QString& texto);

  void abrirDialogoCustomizarTamanho();

  // The label at 300 dpi in a dialog; the dialog exports it and prints a test from it.
  void visualizarImpressao();
  // The PNG written where the user chose (the temporary folder without a file picker); the
  // path, once the file reads back whole.
  std::optional<QString> exportarRenderDebug(const QByteArray& png);
  static QString nomeExportacao(const QString& nomeModelo, qint64 ms);
  // One label of the sample product to the first printer, on a worker; `pronto` runs on the
  // UI thread with the shown message.
  void imprimirTeste(std::function<void(const QString&)> pronto = {});
  using Despachar = std::function<ResultadoDespachoEtiquetas(const QString&, const QList<EtiquetaItemImpressaoModel>&,
                                                             const QByteArray&, const EtiquetaModeloModel&)>;
  void definirDespacho(std::function<QStringList()> listar, Despachar despachar) {
    listarImpressoras_ = std::move(listar);
    despachar_ = std::move(despachar);
  }

 signals:
  void fechar();

 public slots:
  void atualizarTela();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The zoom that shows the whole label in the canvas area as it is now.
  void ajustarZoomAArea();
  QWidget* criarBarraTopo();
  QWidget* criarBarraFerramentas();
  QWidget* criarPaleta();
  void reconstruirPaleta();
  QWidget* criarPainelElemento();
  QWidget* criarPainelConfiguracao();
  void atualizarPainelConfiguracao();
  void reconstruirPainelElemento();
  void montarControlesTexto(QVBoxLayout* l, const EtiquetaElementoModel& e);
  void montarControlesBarras(QVBoxLayout* l, const EtiquetaElementoModel& e);
  void montarControlesLinha(QVBoxLayout* l, const EtiquetaElementoModel& e);
  void montarControlesRetangulo(QVBoxLayout* l, const EtiquetaElementoModel& e);
  void montarPosicaoERegra(QVBoxLayout* l, const EtiquetaElementoModel& e);
  void alterarSelecionado(const std::function<void(EtiquetaElementoModel&)>& mudar);
  void alterarModelo(const std::function<void(EtiquetaModeloModel&)>& mudar, bool registrar = true);
  void aplicarCampo(const QString& campo, const QString& texto);
  void mostrarPrevia(const QByteArray& png);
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
  std::shared_ptr<Database> database_;
  QList<ProdutoModel> produtosExemplo_;
  std::optional<ProdutoModel> produtoExemplo_;
  FonteEmpresa fonteEmpresa_;
  std::function<QStringList()> listarImpressoras_;
  Despachar despachar_;
  QString buscaPaleta_;
  QSet<QString> gruposAbertos_{QStringLiteral("produto"), QStringLiteral("preco")};
  QString painelElementoDe_;  // the element the properties panel was built for
  bool editandoTexto_ = false;

  QTabWidget* abasPaleta_ = nullptr;
  QWidget* paginaCampos_ = nullptr;
  QWidget* paginaElementos_ = nullptr;
  QWidget* conteudoElemento_ = nullptr;
  QVBoxLayout* colunaElemento_ = nullptr;
  QWidget* painelConfiguracao_ = nullptr;
  QLabel* chipTamanho_ = nullptr;
  QLabel* rotuloZoom_ = nullptr;
  QComboBox* produtoCombo_ = nullptr;
  QCheckBox* chaveGrade_ = nullptr;
  QCheckBox* chaveIma_ = nullptr;
  QToolButton* menuExibir_ = nullptr;

  EtiquetaEditorCanvas* canvas_ = nullptr;
  QScrollArea* rolagemCanvas_ = nullptr;
  bool zoomAjustadoAoAbrir_ = false;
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

// The size and measures of the label: name, size shortcuts, margins, paper, columns and gaps.
// Works on its own texts; the template changes only through `aplicar` on confirmation.
class EtiquetaTamanhoDialog : public QDialog {
  Q_OBJECT

 public:
  struct Textos {
    QString nome, largura, altura, colunas, gapColunas, gapLinhas, superior, inferior, esquerda, direita;
    LabelPaperType papel = LabelPaperType::custom;
  };
  explicit EtiquetaTamanhoDialog(const EtiquetaModeloModel& m, QWidget* parent = nullptr);

  // Unreadable width, height, columns or gaps keep the template's; an unreadable margin is 0;
  // every value is then brought into its range.
  static EtiquetaModeloModel aplicar(const EtiquetaModeloModel& m, const Textos& t);
  Textos textos() const;
  QLineEdit* campo(const QString& nome) const;
  QCheckBox* iguais() const { return iguais_; }
  void escolherTamanho(double largura, double altura);

 private:
  void atualizar();
  QCheckBox* iguais_ = nullptr;
  QComboBox* papel_ = nullptr;
  QList<std::pair<QPushButton*, QSizeF>> chipsTamanho_;
  QList<QPushButton*> chipsColunas_;
};

// The centre of the editor: the label at the current zoom, drawn by the label painter, with
// the grid, margins, selection and resize handles over it.
class EtiquetaEditorCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kOrigem = 32.0;  // room for the rulers

  EtiquetaEditorCanvas(EtiquetaEditorEstado& estado, const QVariantMap& dados, QWidget* parent = nullptr);
  // The elements that do not fit their boxes are marked.
  std::function<bool(const EtiquetaElementoModel&)> excede;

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
