#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/interfaces/database_executor.h"
#include "core/navigation/app_leave_guard.h"
#include "models/restaurante/restaurante_config_model.h"
#include "models/restaurante/restaurante_models.h"

class AppButton;
class AppTextField;
class Clock;
class Database;
class FechamentoMesaDialog;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class RestauranteRepository;

// One line of the comanda as the service screen shows it.
struct ItemComandaView {
  QString id;  // the order item's id (new lines: a fresh one, written under it)
  QString produtoId;
  QString codigoProduto;
  QString descricao;
  QString subtitulo;
  double quantidade = 1;
  qint64 precoUnitarioCentavos = 0;
  std::optional<QString> observacao;
  bool jaSalvoNoBanco = false;
  bool cancelado = false;  // cancelled in the kitchen: shown struck out, never summed
};

// The restaurant's service screen: the table strip (or the banner of the counter, delivery
// and pick-up modes), the comanda being served and the catalogue of dishes; sends the
// pending lines to the kitchen as one order and receives the account through the closing
// dialog. Lines not sent are not lost when the screen goes: leaving it asks to send or
// discard them.
class MapaMesasScreen : public QWidget, public AppLeaveGuard {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MapaMesasScreen)

 public:
  struct Dependencias {
    std::shared_ptr<Database> database;                  // none: the process-wide one
    std::shared_ptr<RestauranteRepository> repositorio;  // none: the current company's
    Clock* relogio = nullptr;                            // none: the wall clock
    // whether the demonstration company is open; none: the company register's answer
    std::function<bool()> ehDemonstracao;
    // opens the closing dialog for a table or a comanda; answers true once the account
    // became a sale. None: the real dialog.
    std::function<void(QWidget* contexto, const std::optional<RestauranteMesaModel>&,
                       const std::optional<RestauranteComandaModel>&, std::function<void(bool)>)>
        abrirFechamento;
    // the conference on paper; none: the receipt printer
    std::function<void(const QString& texto)> imprimirConferencia;
    // the reason for taking a sent line off (none: the operator gave up); none: the screen's dialog
    std::function<void(const QString& descricao, std::function<void(std::optional<QString>)>)> pedirMotivo;
  };

  explicit MapaMesasScreen(Dependencias dependencias, QWidget* parent = nullptr);
  ~MapaMesasScreen() override;

  // state, as the tests and the dialogs read it
  bool carregando() const { return carregando_; }
  ModalidadeAtendimento modalidade() const { return modalidade_; }
  const RestauranteConfigModel& config() const { return config_; }
  const QList<RestauranteMesaModel>& mesas() const { return mesas_; }
  std::optional<RestauranteMesaModel> mesaSelecionada() const { return mesaSelecionada_; }
  const QList<ItemComandaView>& itens() const { return itens_; }
  const DbRows& produtosFiltrados() const { return filtrados_; }
  std::optional<QString> clienteNome() const { return clienteNome_; }
  bool enviando() const { return enviando_; }
  bool recebendo() const { return recebendo_; }

  qint64 subtotalCentavos() const;
  qint64 taxaServicoCentavos() const;
  qint64 taxaEntregaCentavos() const;
  qint64 totalCentavos() const;

  // the actions behind the controls
  void selecionarMesa(const RestauranteMesaModel& mesa);
  void alterarModalidade(ModalidadeAtendimento modo);
  void selecionarCategoria(const QString& chave);
  void filtrarProdutos();
  void adicionarItem(const QVariantMap& produto);
  void removerOuDecrementar(int indice);
  void definirQuantidade(int indice, double quantidade);
  void definirCliente(const QString& nome);
  void alternarTaxaServico();
  void enviarPedidoParaCozinha();
  void abrirRecebimento();
  void imprimirConferencia();
  void recarregarMesas();
  // The catalogue read again: a closed table's sale lowered its stock.
  void recarregarProdutos();

  // lines not sent to the kitchen, on the comanda shown and on those kept for other tables and modes
  int pendentesNaoEnviados() const;
  bool wouldLoseWork() const override { return pendentesNaoEnviados() > 0; }
  void askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) override;

  static QString textoConferencia(const QString& cabecalho, const QList<ItemComandaView>& itens, qint64 subtotal,
                                  std::optional<qint64> taxaServico, const QString& percentual, qint64 taxaEntrega,
                                  qint64 total);

 signals:
  void iniciado();
  void comandaCarregada();
  void mesasRecarregadas();
  void produtosRecarregados();
  void pedidoEnviado(int quantidade);
  void recebimentoConcluido(bool fechada);
  // a sent line taken off in the kitchen (true) or refused there (false)
  void cancelamentoTerminou(bool feito);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Inicio;
  void inicializar();
  void aplicarInicio(const Inicio& r);
  // `depois` gets the failure's message, none once every pending line is written
  void salvarPendentes(std::function<void(std::optional<QString>)> depois);
  // where an order goes: its table (none without one), the mode's channel, the waiter, the note
  struct DestinoPedido {
    std::optional<QString> mesaId;
    ModalidadeAtendimento modalidade = ModalidadeAtendimento::mesas;
    std::optional<QString> garcomNome;
    QString observacao;
    // an account without a table: the comanda its orders go under, written with the first
    std::optional<QString> comandaId;
    std::optional<QString> clienteNome;
  };
  void gravarPedido(const QList<ItemComandaView>& pendentes, const DestinoPedido& destino,
                    std::function<void(std::optional<QString>)> depois);
  // every pending line, of the comanda shown and of those kept, written as the send would
  void enviarTodosPendentes(std::function<void(std::optional<QString>)> depois);
  void descartarPendentes();
  // written lines are sent wherever they are, on the comanda shown or kept for their table
  void marcarEnviados(const QStringList& ids);
  void cancelarEnviado(int indice, double quantidade);
  void recarregarComanda();
  void prosseguirRecebimento();
  void abrirFechamentoDaConta(const std::optional<RestauranteMesaModel>& mesa,
                              const std::optional<RestauranteComandaModel>& comanda);
  void aposFechamento(bool fechada, const QString& mensagem = {});
  QString chaveComanda() const;
  void guardarComanda();
  void retomarComanda();
  // in a mode without a table and with no account on screen: the oldest open one of the mode,
  // sent from this terminal before a restart or from another
  void carregarContaAvulsa();
  void abrirAjusteQuantidade(int indice);
  void abrirModalCliente();
  QDateTime agora() const;
  std::shared_ptr<Database> db() const;
  QString rotuloModo(ModalidadeAtendimento m) const;
  QString cabecalhoConferencia() const;

  void redesenhar();
  void construirCabecalho();
  void construirFaixa();
  void construirComanda();
  void construirCatalogo();
  QWidget* cartaoMesa(const RestauranteMesaModel& mesa);
  QWidget* linhaComanda(int indice, const ItemComandaView& item);
  QWidget* linhaProduto(const QVariantMap& produto);

  Dependencias deps_;
  std::shared_ptr<RestauranteRepository> repo_;
  RestauranteConfigModel config_;
  ModalidadeAtendimento modalidade_ = ModalidadeAtendimento::mesas;
  bool carregando_ = true;
  bool taxaServicoLigada_ = true;
  bool demonstracao_ = false;
  std::optional<QString> ambienteSelecionado_;
  QList<RestauranteAmbienteModel> ambientes_;
  QList<RestauranteMesaModel> mesas_;
  std::optional<RestauranteMesaModel> mesaSelecionada_;
  QList<ItemComandaView> itens_;
  std::optional<QString> clienteNome_;
  std::optional<QString> garcomNome_;
  DbRows produtos_;
  DbRows filtrados_;
  QString categoria_ = QStringLiteral("TODOS");
  QString taxaEntregaTexto_ = QStringLiteral("0,00");
  QString enderecoEntregaTexto_;
  QString clienteRetiradaTexto_;
  QString previsaoTexto_ = QStringLiteral("30 min");
  quint64 geracaoSelecao_ = 0;
  bool enviando_ = false;
  bool recebendo_ = false;
  // the comanda of a receive without a table that was left open: the next receive takes it again
  std::optional<RestauranteComandaModel> comandaAvulsa_;
  // what a table or mode was left holding: a table's pending lines, a loose account's lines and
  // comanda; taken back when the waiter returns to it
  struct Guardado {
    QList<ItemComandaView> itens;
    std::optional<RestauranteComandaModel> comanda;
    DestinoPedido destino;  // where its pending lines go when sent from elsewhere
    QString rotulo;         // "Mesa 4", "BALCÃO"
  };
  QHash<QString, Guardado> guardados_;

  QTimer* timer_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* carregandoView_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QWidget* modos_ = nullptr;
  AppTextField* busca_ = nullptr;
  AppTextField* observacao_ = nullptr;
  QWidget* faixa_ = nullptr;
  QScrollArea* rolagemMesas_ = nullptr;
  QWidget* comanda_ = nullptr;
  QWidget* catalogo_ = nullptr;
  QWidget* pills_ = nullptr;
  QVBoxLayout* listaProdutos_ = nullptr;
  QVBoxLayout* listaComanda_ = nullptr;
  QLabel* tituloComanda_ = nullptr;
  AppButton* chipCliente_ = nullptr;
  QWidget* totais_ = nullptr;
};
