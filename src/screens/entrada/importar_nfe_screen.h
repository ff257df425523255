#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/armazem_model.h"
#include "models/conta_pagar_model.h"
#include "models/fornecedor_model.h"
#include "models/nfe_xml_model.h"
#include "models/pre_entrada_model.h"
#include "models/produto_model.h"
#include "screens/entrada/entrada_dependencias.h"
#include "services/fiscal/nfe_recebida_conferencia.h"

class AppOverlayDialog;
class AppScreenShortcuts;
class AppSearchField;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// Takes one supplier NF-e from its XML to its entry into stock and payables in five steps:
// choose the XML, validate the note, supplier and products, review, result. Stores nothing
// of its own: everything durable is the pre-entry, so leaving at any step loses nothing.
class ImportarNfeScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ImportarNfeScreen)

 public:
  explicit ImportarNfeScreen(EntradaDependencias deps = {}, QWidget* parent = nullptr);
  ~ImportarNfeScreen() override;

  // Opens the wizard as a full page over the window of `contexto` and returns it. A
  // non-empty `arquivoOuXml` is loaded at once: text that starts with "<" is the note's XML
  // itself, anything else the path of an XML file. `aoFechar` runs when the page closes.
  static ImportarNfeScreen* abrirComoPagina(QWidget* contexto, const QString& arquivoOuXml = {},
                                            std::function<void()> aoFechar = {});

  // ---- state
  int etapa() const { return etapa_; }
  bool processando() const { return processando_; }
  QString mensagemProcessamento() const { return mensagem_; }
  const std::optional<NfeXmlModel>& nota() const { return nfe_; }
  const std::optional<PreEntradaModel>& preEntrada() const { return pre_; }
  const std::optional<FornecedorModel>& fornecedor() const { return fornecedor_; }
  const QList<ContaPagarModel>& parcelas() const { return parcelas_; }
  const QList<ArmazemModel>& armazens() const { return armazens_; }
  const std::optional<QString>& armazemSelecionadoId() const { return armazemId_; }
  const std::optional<QString>& nomeArquivo() const { return nomeArquivo_; }
  std::optional<qint64> tamanhoArquivo() const { return tamanho_; }
  QString cfopEntradaInternoGeral() const { return cfopGeral_; }
  const QMap<QString, qint64>& novosPrecosVenda() const { return novosPrecos_; }
  bool gerarEstoque() const { return gerarEstoque_; }
  bool gerarContasPagar() const { return gerarContasPagar_; }

  // ---- frame
  void irParaEtapa(int etapa);  // the step indicator: only where a chip is clickable
  bool etapaClicavel(int etapa) const;
  void executarAvancarOuSalvar();
  void executarVoltarOuCancelar();
  void cancelarConferencia();
  void recarregarPreEntradaAtual();
  void recarregar();  // F5

  // ---- step 0
  void selecionarArquivoUnico();
  void carregarArquivo(const QString& caminho);
  AppOverlayDialog* colarXmlManualmente();
  AppOverlayDialog* abrirModalPastaAutomatica();
  // `aceitarOutroDestinatario`: the user confirmed a note addressed elsewhere.
  void processarXmlString(const QString& xml, const QString& nomeArquivo, std::optional<qint64> tamanho,
                          bool aceitarOutroDestinatario = false);
  void retomarPreEntradaPorId(const QString& id);
  AppOverlayDialog* abrirHistoricoImportacoes();

  // ---- step 2
  QList<PreEntradaItemModel> itensFiltrados() const;
  QString filtroItens() const { return filtroItens_; }
  void setFiltroItens(const QString& codigo);
  void setFiltroTexto(const QString& texto);
  int itemSelecionado() const;
  void setItemSelecionado(int indice);
  void executarAcaoPrincipalItem(const PreEntradaItemModel& item);
  void executarNovoItemSelecionado();
  void executarVincularItemSelecionado();
  void executarConversaoItemSelecionado();
  void desvincularItem(const PreEntradaItemModel& item);
  void cadastrarTodosPendentesEmLote();
  void vincularProduto(const PreEntradaItemModel& item, const ProdutoModel& produto);
  void aplicarConversao(const PreEntradaItemModel& item, const QString& textoFator);
  AppOverlayDialog* abrirModalVincularProduto(const PreEntradaItemModel& item);
  AppOverlayDialog* abrirModalConversaoEmbalagem(const PreEntradaItemModel& item);
  AppOverlayDialog* abrirComparativoLadoALado(const PreEntradaItemModel& item);
  void abrirModalCadastrarNovoProduto(const PreEntradaItemModel& item);
  void aposProdutoCadastrado(const PreEntradaItemModel& item, const ProdutoModel& salvo);
  AppOverlayDialog* abrirCadastroFornecedorAssistido();
  AppOverlayDialog* vincularFornecedorExistente();
  void vincularFornecedorAoPreEntrada(const FornecedorModel& f);

  // ---- steps 3 and 4
  void setGerarEstoque(bool ligado);
  void setGerarContasPagar(bool ligado);
  void setArmazemSelecionado(const QString& id);
  void setCfopEntradaInternoGeral(const QString& cfop);
  void setNovoPrecoVenda(const PreEntradaItemModel& item, const QString& texto);
  void setValorParcela(int indice, const QString& texto);
  void setVencimentoParcela(int indice, const QDateTime& vencimento);
  // `confirmadaSemSefaz`: the user confirmed entering a note the authority has not confirmed.
  // `enviouAMais` answers a note beyond its order (none: ask when it comes).
  void confirmarEntradaDefinitiva(bool confirmadaSemSefaz = false, std::optional<bool> enviouAMais = std::nullopt);
  void importarOutraNota();

  // ---- rules
  // One payable per duplicate (the last one without value takes the division's remainder),
  // else one of the total due 30 days after `agora`.
  static QList<ContaPagarModel> montarParcelasIniciais(const PreEntradaModel& pre, const NfeXmlModel& nfe,
                                                       const QDateTime& agora = QDateTime::currentDateTime());
  // The recipient's document equals the company's, both in canonical form.
  static bool destinatarioConfere(const NfeXmlModel& nfe, const QString& cnpjEmpresa);
  // "1.102" inside the company's state, else "2.102".
  static QString cfopPadrao(const std::optional<QString>& ufEmitente, const QString& ufEmpresa);
  static double lerFator(const QString& texto);     // comma as point; unreadable: 1
  static qint64 lerCentavos(const QString& texto);  // reais with comma or point; unreadable: 0
  // The product proposed for an item registered from the note, for a shop of regime `crtEmpresa`.
  static ProdutoModel produtoPreenchido(const PreEntradaItemModel& item, const std::optional<NfeItemXmlModel>& itemNota,
                                        const std::optional<FornecedorModel>& fornecedor, const QString& crtEmpresa);
  // The ICMS code (CST or CSOSN) and CFOP of the supplier's own sale of an item, as the note says.
  struct CodigosFiscaisFornecedor {
    QString icms;
    QString cfop;
  };
  static CodigosFiscaisFornecedor codigosFiscaisFornecedor(const PreEntradaItemModel& item,
                                                           const std::optional<NfeItemXmlModel>& itemNota);
  // Filter code and search text over the items, in stored order.
  static QList<PreEntradaItemModel> filtrar(const QList<PreEntradaItemModel>& itens, const QString& codigo,
                                            const QString& texto);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Raises the overlay for the life of one operation, cleared however it ends.
  struct Processo {
    Processo(ImportarNfeScreen* s, const QString& mensagem) : tela(s) { s->definirProcessando(true, mensagem); }
    ~Processo() {
      if (tela) tela->definirProcessando(false);
    }
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;
    QPointer<ImportarNfeScreen> tela;
  };
  void reconstruir();
  QWidget* construirCabecalho();
  QWidget* construirIndicador();
  QWidget* construirEtapa0();
  QWidget* construirEtapa1();
  QWidget* construirEtapa2();
  QWidget* construirEtapa3();
  QWidget* construirEtapa4();
  void reconstruirListaItens();
  QWidget* construirCardItem(const PreEntradaItemModel& item, int posicao, bool focado);
  void carregarArmazens();
  void sair();
  void erro(const QString& titulo, const QString& mensagem);
  void definirProcessando(bool ligado, const QString& mensagem = {});
  // The note read and imported, shown from its stored pre-entry at step 1.
  void mostrarNotaLida(const QString& xml, const QString& nomeArquivo, std::optional<qint64> tamanho,
                       const NfeXmlModel& nota, const PreEntradaModel& importada, const QString& confirmacao);
  std::optional<NfeItemXmlModel> itemDaNota(const PreEntradaItemModel& item) const;
  void instalarAtalhos();

  EntradaDependencias deps_;
  bool resolvido_ = false;
  bool processando_ = false;
  QString mensagem_ = QStringLiteral("Processando...");
  int etapa_ = 0;
  std::optional<QString> xml_;
  ConferenciaNfeRecebida conferencia_;     // of xml_, made once when it is read
  QString confirmacao_;                    // what the authority's consultation said of it, if asked
  std::optional<QString> protocoloSefaz_;  // the protocol the authority's consultation gave, if it confirmed
  std::optional<QString> nomeArquivo_;
  std::optional<qint64> tamanho_;
  std::optional<NfeXmlModel> nfe_;
  std::optional<PreEntradaModel> pre_;
  std::optional<FornecedorModel> fornecedor_;
  bool gerarEstoque_ = true;
  double quantidadeEntrada_ = 0;  // what the entry shown on the result put in stock, read back
  bool entradaSemSefaz_ = false;  // the entry shown on the result went in without the authority's word
  bool gerarContasPagar_ = true;
  std::optional<QString> armazemId_;
  QList<ArmazemModel> armazens_;
  QList<ContaPagarModel> parcelas_;
  QMap<QString, qint64> novosPrecos_;
  QString cfopGeral_ = QStringLiteral("1.102");
  bool mostrarDetalhes_ = false;
  int itemIndex_ = 0;
  QString filtroTexto_;
  QString filtroItens_ = QStringLiteral("TODOS");
  bool paginaFilha_ = false;

  QVBoxLayout* raiz_ = nullptr;
  QWidget* cabecalho_ = nullptr;
  QWidget* indicador_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QWidget* overlay_ = nullptr;
  QLabel* overlayTexto_ = nullptr;
  QPointer<AppSearchField> filtroCampo_;
  QPointer<QWidget> listaItens_;
  QPointer<QScrollArea> listaScroll_;
  AppScreenShortcuts* atalhos_ = nullptr;
  std::function<void()> fecharPagina_;
};
