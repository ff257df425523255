#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The restaurant's records: areas, tables, comandas, orders with items and additions,
// combos, complement groups, technical sheets and the summary of an account being closed.
// Each is read from its row by `fromMap`; a non-numeric value under a numeric column fails
// the read (AppException naming the column). Statuses, sectors and channels are stored as
// the upper-case value name and read case-insensitively, an unknown text as the default.
// Timestamps the restaurant writes are local time without a zone, with milliseconds.

enum class StatusMesa { LIVRE, OCUPADA, RESERVADA, AGUARDANDO_FECHAMENTO, INDISPONIVEL };
enum class StatusPedido { RECEBIDO, EM_PREPARO, PRONTO, ENTREGUE, CANCELADO };
// In production order: each step of an item goes to the next value.
enum class StatusProducaoItem { RECEBIDO, EM_PREPARO, PRONTO, ENTREGUE, CANCELADO };
enum class SetorProducao { COZINHA, BAR, PIZZARIA, CONFEITARIA, CHURRASQUEIRA, GERAL };
enum class CanalAtendimento { SALAO, BALCAO, DELIVERY, RETIRADA };
// The service mode of the table map; never stored.
enum class ModalidadeAtendimento { mesas, balcao, entrega, retirada };

namespace StatusMesaExt {
StatusMesa fromString(const std::optional<QString>& texto);
QString nome(StatusMesa s);
}  // namespace StatusMesaExt
namespace StatusPedidoExt {
StatusPedido fromString(const std::optional<QString>& texto);
QString nome(StatusPedido s);
}  // namespace StatusPedidoExt
namespace StatusProducaoItemExt {
StatusProducaoItem fromString(const std::optional<QString>& texto);
QString nome(StatusProducaoItem s);
}  // namespace StatusProducaoItemExt
namespace SetorProducaoExt {
SetorProducao fromString(const std::optional<QString>& texto);
QString nome(SetorProducao s);
}  // namespace SetorProducaoExt
namespace CanalAtendimentoExt {
CanalAtendimento fromString(const std::optional<QString>& texto);
QString nome(CanalAtendimento c);
}  // namespace CanalAtendimentoExt

namespace RestauranteTempo {
// Local time as "yyyy-MM-ddTHH:mm:ss.zzz" (three more digits are never needed: Qt keeps ms).
QString texto(const QDateTime& t);
QString agora();
// ISO-8601 text, a blank in place of the "T" accepted; none when it cannot be parsed.
std::optional<QDateTime> ler(const QVariant& v);
}  // namespace RestauranteTempo

struct RestauranteAmbienteModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> nome;
  std::optional<QString> descricao;
  int ordem = 0;
  int ativo = 1;
  QDateTime criadoEm;
  static RestauranteAmbienteModel fromMap(const QVariantMap& m);
};

struct RestauranteMesaModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> ambienteId;
  int numero = 1;
  int capacidade = 4;
  StatusMesa status = StatusMesa::LIVRE;
  double posX = 0;
  double posY = 0;
  int ativo = 1;
  QDateTime criadoEm;
  // computed by the table listing
  std::optional<QString> ambienteNome;
  std::optional<QString> garcomAtual;
  std::optional<QDateTime> abertaEm;
  qint64 totalConsumoCentavos = 0;
  int totalItensPendentes = 0;
  static RestauranteMesaModel fromMap(const QVariantMap& m);
};

struct RestauranteComandaModel {
  QString id;
  QString numero;
  std::optional<QString> clienteNome;
  QDateTime abertoEm;
  RestauranteComandaModel(const QString& id, QString numero, std::optional<QString> clienteNome, QDateTime abertoEm);
};

struct RestaurantePedidoItemAdicionalModel {
  QString id;
  QString pedidoItemId;
  std::optional<QString> grupoId;
  QString nomeGrupo;
  std::optional<QString> complementoId;
  QString nomeComplemento;
  double quantidade = 1.0;
  qint64 precoUnitarioCentavos = 0;
  qint64 totalCentavos = 0;
  static RestaurantePedidoItemAdicionalModel fromMap(const QVariantMap& m);
  // the nine columns of its row
  QVariantMap toMap() const;
};

struct RestaurantePedidoItemModel {
  QString id;
  QString pedidoId;
  QString produtoId;
  QString codigoProduto;
  QString descricaoProduto;
  double quantidade = 1.0;
  qint64 precoUnitarioCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 totalCentavos = 0;
  SetorProducao setorProducao = SetorProducao::COZINHA;
  StatusProducaoItem statusProducao = StatusProducaoItem::RECEBIDO;
  std::optional<QString> observacoes;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> iniciadoEm;
  std::optional<QDateTime> prontoEm;
  std::optional<QDateTime> entregueEm;
  std::optional<QDateTime> canceladoEm;
  std::optional<QString> motivoCancelamento;
  QList<RestaurantePedidoItemAdicionalModel> adicionais;

  static RestaurantePedidoItemModel fromMap(const QVariantMap& m,
                                            const QList<RestaurantePedidoItemAdicionalModel>& adicionais = {});
  // The row's 18 columns, without the additions.
  QVariantMap toMap() const;
};

struct RestaurantePedidoModel {
  QString id;
  QString empresaId = QStringLiteral("empresa_padrao");
  std::optional<QString> filialId;
  std::optional<QString> comandaId;
  std::optional<QString> mesaId;
  std::optional<int> mesaNumero;
  CanalAtendimento canal = CanalAtendimento::SALAO;
  int numeroPedido = 1;
  std::optional<QString> garcomId;
  std::optional<QString> garcomNome;
  std::optional<QString> clienteNome;
  std::optional<QString> clienteTelefone;
  StatusPedido status = StatusPedido::RECEBIDO;
  qint64 subtotalCentavos = 0;
  qint64 taxaServicoCentavos = 0;
  qint64 taxaEntregaCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 totalCentavos = 0;
  std::optional<QString> observacao;
  std::optional<QString> vendaId;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();
  QList<RestaurantePedidoItemModel> itens;

  static RestaurantePedidoModel fromMap(const QVariantMap& m, const QList<RestaurantePedidoItemModel>& itens = {});
  // The row's 22 columns, without the items.
  QVariantMap toMap() const;
};

struct RestauranteComboItemModel {
  QString id;
  std::optional<QString> comboId;
  QString produtoId;
  std::optional<QString> descricaoProduto;
  double quantidade = 1.0;
  qint64 precoOriginalCentavos = 0;
  int permiteSubstituicao = 0;
  static RestauranteComboItemModel fromMap(const QVariantMap& m);
};

struct RestauranteComboModel {
  QString id;
  QString produtoId;
  QString nome;
  std::optional<QString> descricao;
  qint64 precoComboCentavos = 0;
  int ativo = 1;
  QList<RestauranteComboItemModel> itens;
  static RestauranteComboModel fromMap(const QVariantMap& m, const QList<RestauranteComboItemModel>& itens = {});
};

struct RestauranteComplementoItemModel {
  QString id;
  std::optional<QString> grupoId;
  std::optional<QString> produtoIdInsumo;
  QString nome;
  qint64 precoAdicionalCentavos = 0;
  int ordem = 0;
  int ativo = 1;
  static RestauranteComplementoItemModel fromMap(const QVariantMap& m);
};

struct RestauranteGrupoComplementoModel {
  QString id;
  std::optional<QString> empresaId;
  QString nome;
  bool obrigatorio = false;
  int minQtd = 0;
  int maxQtd = 1;
  int ordem = 0;
  int ativo = 1;
  QList<RestauranteComplementoItemModel> itens;
  static RestauranteGrupoComplementoModel fromMap(const QVariantMap& m,
                                                  const QList<RestauranteComplementoItemModel>& itens = {});
};

struct RestauranteFichaTecnicaItemModel {
  QString id;
  std::optional<QString> fichaTecnicaId;
  QString ingredienteProdutoId;
  std::optional<QString> descricaoIngrediente;
  double quantidade = 1.0;
  std::optional<QString> unidadeMedida;
  double fatorPerda = 0.0;  // a fraction: 0.1 is 10 % lost
  qint64 custoUnitarioCentavos = 0;
  qint64 custoTotalCentavos = 0;
  static RestauranteFichaTecnicaItemModel fromMap(const QVariantMap& m);
};

struct RestauranteFichaTecnicaModel {
  QString id;
  QString produtoId;
  std::optional<QString> descricaoProduto;
  double rendimento = 1.0;
  qint64 custoTotalCentavos = 0;
  std::optional<QString> instrucoesPreparo;
  int ativo = 1;
  QDateTime criadoEm;
  QList<RestauranteFichaTecnicaItemModel> itens;
  static RestauranteFichaTecnicaModel fromMap(const QVariantMap& m,
                                              const QList<RestauranteFichaTecnicaItemModel>& itens = {});
};

// The account of a table or comanda as it is closed.
struct FechamentoContaResumo {
  qint64 subtotalCentavos = 0;
  qint64 taxaServicoCentavos = 0;
  qint64 taxaEntregaCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 totalCentavos = 0;
  QList<RestaurantePedidoItemModel> itens;  // the items not cancelled, order by order
  QList<RestaurantePedidoModel> pedidos;    // the open orders summed
};
