/*
 * Creates a restaurant's starting data: a main hall, numbered tables up to the configured count
 * and, for a demonstration company, sample orders and a stocked menu. Tables and dishes are seeded
 * by separate paths, each in one transaction that also queues the inserted rows for
 * synchronisation. Sample orders need a product on the menu at the moment their table is created,
 * so in an empty demonstration carregarProdutosECategorias has to run before garantirMesasPadrao;
 * tables created earlier stay free, as later calls skip existing numbers.
 */
#include "services/restaurante/restaurante_dados_iniciais.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/movimentacao_estoque_model.h"
#include "models/restaurante/restaurante_models.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "services/empresa/empresa_teste_service.h"

namespace {

// The texts are UTF-8 and are decoded as such on insertion; preco is in centavos.
struct RdPratoDemo {
  const char* codigo;
  const char* descricao;
  const char* unidade;
  qint64 preco;
};

// The code serves as internal code and barcode alike. The cost is derived by rdCusto: 5990 gives
// (269550 + 50) / 100 = 2696.
const RdPratoDemo kRdPratos[] = {
    {"1001", "Picanha", "Individual", 5990},
    {"1002", "Filé de Frango", "Individual", 3200},
    {"1003", "Filé de Peixe", "Individual", 3600},
    {"1004", "Parmegiana", "Individual", 3800},
    {"1005", "Feijoada", "Individual", 3200},
    {"2001", "Arroz", "Porção", 1000},
    {"2002", "Feijão", "Porção", 1000},
    {"2003", "Salada", "Porção", 1400},
    {"2004", "Batata Frita", "Porção", 1400},
    {"2005", "Mandioca Frita", "Porção", 1600},
    {"3001", "Coca-Cola Lata", "350 ml", 600},
    {"3002", "Suco Natural", "500 ml", 900},
    {"4001", "Espaguete à Bolonhesa", "Individual", 3400},
    {"5001", "Pudim de Leite", "Fatia", 1200},
};
constexpr double kRdEstoqueDemo = 999.0;

struct RdPedidoDemo {
  int mesa;
  int numero;
  qint64 total;
  int minutosAtras;
};
// Table 2 gets order 102 for 2100 centavos, opened 25 minutes ago. An entry applies only if its
// table is created in the same run: with a target of 4 tables, the one for table 5 goes unused.
const RdPedidoDemo kRdPedidosDemo[] = {{2, 102, 2100, 25}, {5, 105, 4110, 75}};

// the cost is 45 % of the price, halves away from zero
qint64 rdCusto(qint64 preco) { return (preco * 45 + 50) / 100; }

}  // namespace

// Both checks belong here because the methods dereference the outbox without testing it and build
// row ids from the company id. The database may be left null, since db() resolves it on use.
RestauranteDadosIniciais::RestauranteDadosIniciais(Dependencias d) : deps_(std::move(d)) {
  if (!deps_.outbox)
    throw AppException(QStringLiteral("[RestauranteDadosIniciais] Fila de sincronização não informada."));
  if (deps_.empresaId.trimmed().isEmpty())
    throw AppException(QStringLiteral("[RestauranteDadosIniciais] Empresa não informada."));
}

std::shared_ptr<Database> RestauranteDadosIniciais::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// A supplied ehDemonstracao replaces the standard check entirely, which lets a caller decide the
// answer without company data.
bool RestauranteDadosIniciais::demonstracao(DatabaseExecutor& ex) const {
  return deps_.ehDemonstracao ? deps_.ehDemonstracao(ex) : EmpresaTesteService::isEmpresaDemonstracao(ex);
}

QString RestauranteDadosIniciais::idSalaoPrincipal(const QString& empresaId) {
  return QStringLiteral("amb_salao_principal_") + empresaId;
}

QString RestauranteDadosIniciais::garantirSalaoPrincipal(DatabaseTransaction& tx,
                                                         const RestauranteRepository& restaurante,
                                                         const QDateTime& agora) const {
  // one id per company: two terminals of it meet on the key, two companies on one server never do
  const QString id = idSalaoPrincipal(deps_.empresaId);
  // Looks up by id alone, so a deactivated hall is returned as it stands; inserting it again would
  // collide with its id.
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_ambientes WHERE id = ? LIMIT 1"), {id}).isEmpty())
    return id;
  tx.insert(QStringLiteral("restaurante_ambientes"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("empresa_id"), deps_.empresaId},
             {QStringLiteral("nome"), QStringLiteral("Salão Principal")},
             {QStringLiteral("descricao"), QStringLiteral("Ambiente principal do restaurante")},
             {QStringLiteral("ordem"), 1},
             {QStringLiteral("ativo"), 1},
             {QStringLiteral("criado_em"), RestauranteTempo::texto(agora)}});
  // Queued through the same tx as the insert, so that the row and its synchronisation entry belong
  // to one transaction.
  restaurante.enfileirar(tx, QStringLiteral("restaurante_ambientes"), id, QStringLiteral("INSERT"));
  return id;
}

// Fills the gaps among numbers 1 to the target and leaves existing tables untouched, so it can be
// called repeatedly. Does nothing when the configuration does not use tables.
void RestauranteDadosIniciais::garantirMesasPadrao(const RestauranteConfigModel& config) const {
  if (!config.utilizarMesas) return;
  auto d = db();
  const RestauranteRepository restaurante(d, *deps_.outbox, deps_.empresaId);
  // A configured count of zero or less means 10 tables.
  const int alvo = config.quantidadeMesas < 1 ? 10 : config.quantidadeMesas;
  const bool demo = demonstracao(*d);
  d->transaction([&](DatabaseTransaction& tx) {
    const qint64 ativas =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE empresa_id = ? AND ativo = 1"),
                         {deps_.empresaId})
            .value_or(0);
    // Only active tables count toward the target. Having more than the target is accepted; none is
    // removed.
    if (ativas >= alvo) return;
    const QDateTime agora = QDateTime::currentDateTime();
    // the company's first area, else its main hall, made now under the company
    const DbRows areas = tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_ambientes WHERE empresa_id = ? AND "
                                                    "ativo = 1 ORDER BY ordem ASC, nome ASC LIMIT 1"),
                                     {deps_.empresaId});
    // The main hall is created only when the company has no active area, and only once it is known
    // that tables are lacking.
    const QString ambiente = areas.isEmpty() ? garantirSalaoPrincipal(tx, restaurante, agora)
                                             : areas.first().value(QStringLiteral("id")).toString();
    // a demonstration order is received into a sale, whose lines hold products: it names one of
    // the catalogue's, and with no product there is no order to show
    const DbRow pratoDemo =
        demo ? tx.rawQuery(QStringLiteral(
                               "SELECT id, codigo_interno, descricao FROM produtos WHERE ativo = 1 AND (deletado_em "
                               "IS NULL OR deletado_em = '') AND COALESCE(disponivel_cardapio, 1) = 1 "
                               "ORDER BY descricao ASC, id ASC LIMIT 1"))
                   .value(0)
             : DbRow();
    for (int n = 1; n <= alvo; ++n) {
      // This lookup ignores ativo, unlike the count above: a deactivated table keeps its number
      // and is neither revived nor replaced. With a target of 10 and numbers 1 to 8 present, only
      // 9 and 10 are inserted.
      if (!tx.rawQuery(QStringLiteral("SELECT id FROM restaurante_mesas WHERE empresa_id = ? AND numero = ? LIMIT 1"),
                       {deps_.empresaId, n})
               .isEmpty())
        continue;
      const RdPedidoDemo* pedidoDemo = nullptr;
      if (!pratoDemo.isEmpty())
        for (const RdPedidoDemo& p : kRdPedidosDemo)
          if (p.mesa == n) pedidoDemo = &p;
      // one id per company and number: two terminals creating the same table meet on the key
      const QString mesaId = QStringLiteral("mesa_%1_%2").arg(deps_.empresaId).arg(n);
      tx.insert(QStringLiteral("restaurante_mesas"),
                {{QStringLiteral("id"), mesaId},
                 {QStringLiteral("empresa_id"), deps_.empresaId},
                 {QStringLiteral("ambiente_id"), ambiente},
                 {QStringLiteral("numero"), n},
                 {QStringLiteral("capacidade"), config.capacidadePadraoMesa},
                 {QStringLiteral("status"), StatusMesaExt::nome(pedidoDemo ? StatusMesa::OCUPADA : StatusMesa::LIVRE)},
                 {QStringLiteral("pos_x"), (n - 1) * 120.0},
                 {QStringLiteral("pos_y"), 0.0},
                 {QStringLiteral("ativo"), 1},
                 {QStringLiteral("criado_em"), RestauranteTempo::texto(agora)}});
      restaurante.enfileirar(tx, QStringLiteral("restaurante_mesas"), mesaId, QStringLiteral("INSERT"));
      if (!pedidoDemo) continue;
      RestaurantePedidoModel pedido;
      // Derived from company and table number like the table's id, so the same sample order gets
      // the same id on every terminal; its item takes a fresh UUID.
      pedido.id = QStringLiteral("ped_mock_%1_%2").arg(deps_.empresaId).arg(n);
      pedido.empresaId = deps_.empresaId;
      pedido.numeroPedido = pedidoDemo->numero;
      pedido.mesaId = mesaId;
      pedido.mesaNumero = n;
      pedido.status = StatusPedido::EM_PREPARO;
      pedido.subtotalCentavos = pedidoDemo->total;
      pedido.totalCentavos = pedidoDemo->total;
      pedido.canal = CanalAtendimento::SALAO;
      pedido.garcomNome = QStringLiteral("Garçom");
      // Backdated so the order shows elapsed time at once: 25 minutes become -1500 seconds. The
      // update time and the item's creation time use the same moment.
      pedido.criadoEm = agora.addSecs(-60LL * pedidoDemo->minutosAtras);
      pedido.atualizadoEm = pedido.criadoEm;
      RestaurantePedidoItemModel item;
      item.id = UuidUtil::v7();
      item.pedidoId = pedido.id;
      item.produtoId = pratoDemo.value(QStringLiteral("id")).toString();
      item.codigoProduto = pratoDemo.value(QStringLiteral("codigo_interno")).toString();
      item.descricaoProduto = pratoDemo.value(QStringLiteral("descricao")).toString();
      item.quantidade = 1.0;
      // One unit at the order's full total, whatever the product's own price, so that the single
      // line adds up to the order's subtotal.
      item.precoUnitarioCentavos = pedidoDemo->total;
      item.totalCentavos = pedidoDemo->total;
      item.criadoEm = pedido.criadoEm;
      // Table, order and item are inserted and queued in that sequence, so each row follows the
      // one it refers to.
      tx.insert(QStringLiteral("restaurante_pedidos"), pedido.toMap());
      restaurante.enfileirar(tx, QStringLiteral("restaurante_pedidos"), pedido.id, QStringLiteral("INSERT"));
      tx.insert(QStringLiteral("restaurante_pedido_itens"), item.toMap());
      restaurante.enfileirar(tx, QStringLiteral("restaurante_pedido_itens"), item.id, QStringLiteral("INSERT"));
    }
  });
}

// Returns the menu's products with their category name, seeding the demonstration dishes if there
// are none. For any other company an empty menu simply comes back empty.
DbRows RestauranteDadosIniciais::carregarProdutosECategorias() const {
  auto d = db();
  // Kept as a lambda because the same query runs again after seeding. The LEFT JOIN keeps products
  // without a category, which includes the seeded dishes, and a null disponivel_cardapio counts as
  // available.
  const auto ler = [&] {
    return d->rawQuery(QStringLiteral(
        "SELECT p.*, c.nome AS categoria_nome FROM produtos p LEFT JOIN categorias c ON c.id = p.categoria_id WHERE "
        "p.ativo = 1 AND (p.deletado_em IS NULL OR p.deletado_em = '') AND COALESCE(p.disponivel_cardapio, 1) = 1 "
        "ORDER BY p.descricao ASC"));
  };
  DbRows linhas = ler();
  if (linhas.isEmpty() && semearProdutosDemonstracao()) linhas = ler();
  return linhas;
}

// Returns true only after the dishes have been inserted, which tells the caller to read again;
// outside a demonstration it returns false before writing anything.
bool RestauranteDadosIniciais::semearProdutosDemonstracao() const {
  auto d = db();
  if (!demonstracao(*d)) return false;
  const RestauranteRepository restaurante(d, *deps_.outbox, deps_.empresaId);
  // the demonstration's dishes and their stock are seeded by the program, whoever opened the room
  const EscopoDeOperacao op = EscopoDeOperacao::sistema(QStringLiteral("pratos da demonstração do restaurante"));
  d->transaction([&](DatabaseTransaction& tx) {
    // One UTC timestamp serves all dishes and their stock movements, and the warehouse is likewise
    // resolved once for the whole batch.
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const auto armazem = MovimentacaoEstoqueRepository::armazemDaFilial(tx, deps_.filialId);
    for (const RdPratoDemo& p : kRdPratos) {
      const QString id = UuidUtil::v7();
      QVariantMap row{{QStringLiteral("id"), id},
                      {QStringLiteral("codigo_interno"), QString::fromLatin1(p.codigo)},
                      {QStringLiteral("codigo_barras"), QString::fromLatin1(p.codigo)},
                      {QStringLiteral("descricao"), QString::fromUtf8(p.descricao)},
                      {QStringLiteral("unidade"), QString::fromUtf8(p.unidade)},
                      {QStringLiteral("preco_venda_centavos"), p.preco},
                      {QStringLiteral("preco_custo_centavos"), rdCusto(p.preco)},
                      // the stock arrives below as an entry of the ledger
                      {QStringLiteral("estoque"), 0.0},
                      {QStringLiteral("ativo"), 1},
                      {QStringLiteral("disponivel_cardapio"), 1},
                      {QStringLiteral("criado_em"), agora},
                      {QStringLiteral("atualizado_em"), agora}};
      tx.insert(QStringLiteral("produtos"), row);
      restaurante.enfileirar(tx, QStringLiteral("produtos"), id, QStringLiteral("INSERT"));
      // The product row must exist before its movement, which refers to it by id both as product
      // and as origin. The row starts at zero stock because this entry accounts for the full 999
      // units; an opening balance there would count them twice.
      MovimentacaoEstoqueModel mov;
      mov.produtoId = id;
      mov.tipo = TipoMovimentacaoEstoque::ENTRADA;
      mov.quantidade = kRdEstoqueDemo;
      mov.motivo = QStringLiteral("Estoque inicial de demonstração");
      mov.filialId = deps_.filialId;
      mov.armazemId = armazem;
      mov.origemTipo = OrigemMovimentacao::kCadastroProduto;
      mov.origemId = id;
      MovimentacaoEstoqueRepository::registrar(tx, *deps_.outbox, mov, agora);
    }
  });
  return true;
}
