/*
 * Declares the label-printing widget and the struct of replaceable dependencies it is built with.
 * The screen's data sits in plain members: the batch rows and their selection, the chosen
 * template, the printer options, the history list and the message log. Public methods act on that
 * data, const accessors expose it to the sections and to tests, and the redraw methods are split
 * by section. Questions to the operator are callbacks that receive a second callback for the
 * answer, so work that depends on the answer has to continue inside it, not after the call.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/etiqueta_lote_model.h"
#include "models/etiqueta_modelo_model.h"
#include "models/etiqueta_selecao_produto_item.h"
#include "models/produto_model.h"
#include "platform/impressoras/impressora_backend.h"
#include "screens/etiquetas/editor/etiqueta_editor_screen.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/labels/printer_service.h"
#include "widgets/lookup/sugestoes_da_busca.h"

class AppButton;
// A forward declaration is enough for the shared_ptr below: unlike unique_ptr with its default
// deleter, it can be destroyed where the type is incomplete.
class Database;
class OutboxPort;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QVBoxLayout;
// Used here just as a reference parameter, which needs no complete type; code that reads its
// fields has to include the definition.
struct PromocaoItensSelecaoResultado;

// What the labels screen reads, writes and asks; absent entries are the process-wide ones
// and the screen's own dialogs.
struct EtiquetasDependencias {
  // Shared ownership: the copy of this struct kept in deps_ holds the database alive for as long
  // as the screen exists.
  std::shared_ptr<Database> database;
  // A raw pointer, so nothing here extends its life: whoever passes one must keep it alive while
  // the screen can still use it.
  OutboxPort* outbox = nullptr;
  // Calling an empty std::function throws std::bad_function_call, so an entry left out has to be
  // filled in or tested before it is used.
  std::function<QStringList()> listarImpressoras;
  std::function<int()> contarPrecosPendentes;
  // (name, CNPJ) of the company the labels are printed for
  std::function<std::pair<QString, QString>()> empresa;
  // (company id, user id) of the session the batch is stored under
  std::function<std::pair<QString, QString>()> sessao;
  std::function<ResultadoDespachoEtiquetas(const QString& impressora, const QList<EtiquetaItemImpressaoModel>& itens,
                                           const QByteArray& pdf, const EtiquetaModeloModel& modelo,
                                           const std::optional<QString>& batchId, int copias)>
      despachar;
  // The answer comes through the inner callback and not as a return value, so the question can
  // stay open without blocking the caller.
  std::function<void(int total, std::function<void(bool)>)> confirmarGrandeVolume;
  // true: update with the current data
  std::function<void(const QList<EtiquetaLoteDiff>&, std::function<void(bool)>)> perguntarDiferencas;
  // The optional lets "no reason given" be told apart from a reason that is an empty text.
  std::function<void(const QString& nomeLote, std::function<void(std::optional<QString> motivo)>)>
      perguntarCancelamento;
  std::function<void(const QString& sugestao, std::function<void(std::optional<QString>)>)> perguntarNomeCopia;
  std::function<void(const QString& nomeModelo, std::function<void(bool)>)> confirmarInativar;
};

// Where shelf and product labels are printed: the batch of products (by code, search or a
// source such as changed prices and promotions), the template, the printer and its options,
// the preview, printing or saving the batch for later; the templates and the history of
// batches on their own tabs. Reads and prints run on workers; every outcome the operator
// sees comes from what the database or the printing layer answered.
class EtiquetasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EtiquetasScreen)

 public:
  EtiquetasScreen(int abaInicial, QList<ProdutoModel> produtos, QWidget* parent = nullptr,
                  std::function<void()> onBack = {}, EtiquetasDependencias deps = {});
  ~EtiquetasScreen() override;

  static constexpr int kLimiteGrandeVolume = 300;

  int abaInicial() const { return abaInicial_; }
  const QList<ProdutoModel>& produtosIniciais() const { return produtosIniciais_; }
  // Invokable by name through Qt's meta-object system: a caller using QMetaObject::invokeMethod
  // finds it by string, so a rename would break that caller at run time, not at compile time.
  Q_INVOKABLE void selecionarAba(int aba);
  int abaAtual() const;

  // loads
  void carregarDadosGerais();
  void carregarModelos();
  void carregarImpressoras();
  void carregarHistorico();
  // Three flags and not one, so a load that ends does not hide another still running: with the
  // templates done and the history pending this stays true. Searching, printing and opening a
  // batch have flags of their own and do not count here.
  bool carregando() const { return carregandoModelos_ || carregandoHistorico_ || carregandoImpressoras_; }

  // products
  void adicionarProdutoNaLista(const ProdutoModel& produto);
  void submeterOuAdicionarProduto(const std::optional<QString>& codigo = std::nullopt);
  void buscarProdutos(const QString& texto);
  void adicionarProdutosSelecionadosDoModal(const QList<EtiquetaSelecaoProdutoItem>& itens, LabelProductSource origem,
                                            const std::optional<QVariantMap>& filtros = std::nullopt);
  void aplicarImportacaoPromocao(const PromocaoItensSelecaoResultado& r);
  void abrirModalSelecaoInteligente(LabelProductSource origem = LabelProductSource::priceChange);
  void abrirModalPrecosAlteradosNoPeriodo();
  void abrirModalImportarItensPromocao();
  void alterarQuantidade(int linha, int passo);
  void definirQuantidade(int linha, const QString& texto);
  void aplicarQuantidadeParaTodos(const QString& texto);
  void removerLinha(int linha);
  void removerSelecionados();
  void alternarSelecaoLinha(int linha);
  void alternarTodasLinhas();

  // template and options
  void selecionarModelo(const QString& id);
  void definirColunas(int n);
  void setCopiasPorEtiqueta(int n);
  void setImpressora(const QString& nome);
  // The assignment binds tighter than the comma, so the new mode is stored before atualizarTela()
  // runs; the other order would refresh from the old value. The parameter is not optional, so this
  // setter cannot bring back the unset state.
  void setModoCorte(LabelCutMode m) { modoCorte_ = m, atualizarTela(); }
  void setModoAlimentacao(LabelFeedMode m) { modoAlimentacao_ = m, atualizarTela(); }
  void setMostrarBordaCorte(bool v) { mostrarBordaCorte_ = v, atualizarTela(); }
  void setNomeLote(const QString& t);
  void setObservacoesLote(const QString& t);
  int totalEtiquetas() const;
  // Copies multiply the whole sum and not a single row: 40 labels at 2 copies give 80.
  int totalImpressao() const { return totalEtiquetas() * copiasPorEtiqueta_; }
  // The template the job is dispatched with: the chosen one with the screen's cut and feed.
  EtiquetaModeloModel modeloParaDespacho() const;
  QString textoBotaoImprimir() const;
  // "Name (code)" of each listed product whose label will not carry its own barcode in the
  // template's format, told before printing.
  QStringList produtosComCodigoSubstituto() const;
  // A list of pairs keeps the rows in the order they were added, which a map keyed by the label
  // would not.
  QList<std::pair<QString, QString>> resumoImpressao() const;

  // printing, preview, saving
  void executarImpressao();
  void salvarParaDepois();
  void visualizarTodasEtiquetas();
  int paginaPreview() const;
  int totalPaginasPreview() const;
  void irParaPagina(int passo);
  QString textoContadorPreview() const;

  // history
  void setFiltroHistorico(const QString& codigo);
  QList<EtiquetaLoteModel> lotesFiltrados() const;
  void abrirLoteParaEdicao(const EtiquetaLoteModel& lote);
  void cancelarLote(const EtiquetaLoteModel& lote);
  bool abrindoLote() const { return abrindoLote_; }

  // templates tab
  void setBuscaModelo(const QString& t);
  void setFiltroTipoPapel(std::optional<LabelPaperType> p);
  QList<EtiquetaModeloModel> modelosFiltrados() const;
  // `novo`: the wizard's template, not stored until the editor saves it.
  void abrirEditor(const EtiquetaModeloModel& modelo, bool novo = false);
  void abrirNovoModelo();
  void duplicarModeloNaLista(const EtiquetaModeloModel& modelo);
  void inativarModelo(const EtiquetaModeloModel& modelo);
  void abrirModalCodigoBarrasEspecializado();
  void aplicarResultadoAssistente(const std::optional<QVariantMap>& resultado);
  // Null when no editor exists, including after one has been destroyed, so test the result at each
  // use and do not store it.
  EtiquetaEditorScreen* editorAberto() const { return editor_; }

  // state, for the sections and for tests
  const QList<LabelPrintItem>& itensImpressao() const { return itens_; }
  // These accessors return references to the live members. Take a copy before calling anything
  // that may change the list while it is being walked.
  const QList<EtiquetaModeloModel>& modelos() const { return modelos_; }
  const std::optional<EtiquetaModeloModel>& modeloSelecionado() const { return modeloSelecionado_; }
  const QStringList& impressoras() const { return impressoras_; }
  const QString& impressoraSelecionada() const { return impressoraSelecionada_; }
  int copiasPorEtiqueta() const { return copiasPorEtiqueta_; }
  const std::optional<QString>& loteAtualId() const { return loteAtualId_; }
  const QString& origemTipo() const { return origemTipo_; }
  const std::optional<QString>& origemFiltrosJson() const { return origemFiltrosJson_; }
  const QList<EtiquetaLoteModel>& lotes() const { return lotes_; }
  int totalLotesPendentes() const { return totalLotesPendentes_; }
  int totalPrecosAlteradosPendentes() const { return totalPrecosPendentes_; }
  // The suggestions and the highlighted index come from the same helper object, so they are read
  // from one source and cannot be swapped separately here.
  const QList<ProdutoModel>& resultadosBusca() const { return sugestoesBusca_.itens(); }
  int indiceResultadoDestacado() const { return sugestoesBusca_.destacado(); }
  int indicePreview() const { return indicePreview_; }
  const QSet<int>& indicesSelecionados() const { return indicesSelecionados_; }
  bool imprimindo() const { return imprimindo_; }
  bool salvandoLote() const { return salvandoLote_; }
  bool submetendoProduto() const { return submetendo_; }
  bool buscandoProduto() const { return buscando_; }
  QLineEdit* campoBusca() const { return busca_; }
  QLineEdit* campoNomeLote() const { return nomeLote_; }
  AppButton* botaoImprimir() const { return botaoImprimir_; }
  QTabWidget* abas() const { return abas_; }
  // the operator's messages, oldest first ("sucesso: ...", "aviso: ...", "erro: ...", "info: ...")
  const QStringList& mensagens() const { return mensagens_; }

  // Static, so these cannot reach a screen's members and can be called without building the
  // widget.
  static QString codigoOrigem(LabelProductSource o);
  static QString rotuloOrigem(LabelProductSource o);
  static QString nomeMiniatura(const EtiquetaModeloModel& m);

 protected:
  // Qt calls this for objects on which the screen was installed as a filter. Returning true stops
  // the event there; anything not handled should go on to the base class.
  bool eventFilter(QObject* obj, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Qt sends this each time the widget is shown and not just the first time, so work meant to run
  // once needs a flag to guard it.
  void showEvent(QShowEvent* event) override;

 private:
  void completarDependencias();
  std::pair<QString, QString> empresa() const;
  void avisar(const QString& tipo, const QString& texto);
  void atualizarTela();
  void aoAdicionar(const ProdutoModel& p);
  void finalizarSubmissao(bool encontrado, const std::optional<ProdutoModel>& p, const QString& codigo);
  QVariantMap dadosDoProduto(const ProdutoModel& p, const std::optional<PriceResolutionResult>& preco = {}) const;
  // Const, so the batch is assembled without altering the screen's members. The time is an
  // argument, which lets the caller use one instant for the batch and for whatever else it stamps.
  EtiquetaLoteModel montarLote(bool imprimir, const QDateTime& agora) const;
  void concluirAberturaLote(const EtiquetaLoteModel& lote, const std::optional<EtiquetaModeloModel>& modelo);
  void fecharEditor();

  QWidget* criarCabecalho();
  QWidget* criarAbaImprimir();
  QWidget* criarAbaModelos();
  QWidget* criarAbaHistorico();
  void redesenharSecaoModelo();
  void redesenharSugestoes();
  void redesenharTabela();
  void redesenharConfiguracoes();
  void redesenharPreview();
  void redesenharResumo();
  void redesenharModelos();
  void redesenharHistorico();

  // Members are initialised in the order declared here, whatever order a constructor's initialiser
  // list uses; keep that in mind when one initialiser reads another member.
  int abaInicial_;
  QList<ProdutoModel> produtosIniciais_;
  std::function<void()> onBack_;
  EtiquetasDependencias deps_;

  QList<EtiquetaModeloModel> modelos_;
  std::optional<EtiquetaModeloModel> modeloSelecionado_;
  QList<LabelPrintItem> itens_;
  // Holds positions and not product ids. Removing a row shifts those after it: with 2 and 4
  // selected, taking out row 1 means the same products are now at 1 and 3.
  QSet<int> indicesSelecionados_;
  int indicePreview_ = 0;
  std::optional<QString> loteAtualId_;
  QString nomeLoteTexto_;
  QString observacoesTexto_;
  bool submetendo_ = false;
  bool buscando_ = false;
  int buscaSeq_ = 0;
  SugestoesDaBusca<ProdutoModel> sugestoesBusca_;
  bool salvarComoLote_ = true;
  int copiasPorEtiqueta_ = 1;
  bool mostrarBordaCorte_ = true;
  bool imprimirDataHora_ = true;
  bool imprimirLogo_ = true;
  // Starts empty, a state no enum value can express, so "not chosen on this screen" stays distinct
  // from each real mode. The feed mode below works the same way.
  std::optional<LabelCutMode> modoCorte_;
  std::optional<LabelFeedMode> modoAlimentacao_;
  int totalPrecosPendentes_ = 0;
  // The source is kept as a text code. It starts as manual, with no filters in the member below;
  // the two describe one source, so a change to either should consider the other.
  QString origemTipo_ = QStringLiteral("MANUAL");
  std::optional<QString> origemFiltrosJson_;
  QStringList impressoras_;
  // Evaluated while the object is being constructed, before the constructor body, so a printer
  // name is in place while impressoras_ is still empty. The name therefore need not appear in that
  // list.
  QString impressoraSelecionada_ = ImpressoraBackend::nomePadraoSistema();
  bool imprimindo_ = false;
  bool salvandoLote_ = false;
  bool carregandoModelos_ = false;
  bool carregandoImpressoras_ = false;
  QString buscaModelo_;
  std::optional<LabelPaperType> filtroTipoPapel_;
  QList<EtiquetaLoteModel> lotes_;
  bool carregandoHistorico_ = false;
  QString filtroHistorico_ = QStringLiteral("TODOS");
  int totalLotesPendentes_ = 0;
  // Keyed by text and not by position, unlike indicesSelecionados_, so a reordered lotes_ does not
  // by itself change which entries match.
  QSet<QString> lotesExpandidos_;
  bool abrindoLote_ = false;
  // The wizard's template and rows have members of their own, so holding them does not overwrite
  // modeloSelecionado_ or itens_.
  std::optional<EtiquetaModeloModel> modeloAssistente_;
  QList<LabelPrintItem> itensAssistente_;
  QStringList mensagens_;
  bool iniciado_ = false;

  // The pointers from here on start null and are plain observers. Widgets and layouts placed in
  // the screen's tree are deleted by their Qt parent, so deleting them by hand would free them
  // twice.
  QStackedWidget* pilha_ = nullptr;
  QTabWidget* abas_ = nullptr;
  // A QPointer resets to null when the editor is destroyed; a raw pointer would be left dangling,
  // and editorAberto() would hand it out.
  QPointer<EtiquetaEditorScreen> editor_;
  QLineEdit* busca_ = nullptr;
  QLabel* iconeBusca_ = nullptr;
  QLabel* avisoCodigoSubstituto_ = nullptr;
  QLineEdit* nomeLote_ = nullptr;
  QTextEdit* observacoes_ = nullptr;
  QWidget* camposLote_ = nullptr;
  QLineEdit* quantidadeTodos_ = nullptr;
  QLineEdit* buscaModeloCampo_ = nullptr;
  AppButton* botaoSalvarDepois_ = nullptr;
  AppButton* botaoVisualizarTodas_ = nullptr;
  AppButton* botaoImprimir_ = nullptr;
  QLabel* badgePrecos_ = nullptr;
  QVBoxLayout* secaoModelo_ = nullptr;
  QVBoxLayout* sugestoes_ = nullptr;
  QVBoxLayout* tabela_ = nullptr;
  QVBoxLayout* configuracoes_ = nullptr;
  QVBoxLayout* preview_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  QVBoxLayout* chipsOrigem_ = nullptr;
  QVBoxLayout* listaModelos_ = nullptr;
  QVBoxLayout* historico_ = nullptr;
};
