// The restaurant's records read from rows, its settings read from their keys and the sum of
// an account: the defaults a missing or unknown value takes, the read that fails on a
// non-numeric number, and the service fee at the configured percent.
#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "doubles/outbox_teste.h"
#include "models/restaurante/restaurante_config_model.h"
#include "models/restaurante/restaurante_models.h"
#include "services/restaurante/restaurante_fechamento_service.h"

namespace {

// Each text goes through three parsers, so a word valid in one list also shows what the other two
// do with a word they don't know. Tables fall back to LIVRE, channels to SALAO and sectors to
// COZINHA.
TEST(RestauranteRegistros, StatusesAndChannelsReadWhateverTheCaseAndFallBackOnUnknownTexts) {
  struct Caso {
    // No value and a null string are separate cases, and both must end in the defaults.
    std::optional<QString> texto;
    StatusMesa mesa;
    CanalAtendimento canal;
    SetorProducao setor;
  };
  // The short "fechamento" stands for AGUARDANDO_FECHAMENTO, case is ignored, and blanks around a
  // sector are trimmed.
  const Caso casos[] = {
      {QStringLiteral("fechamento"), StatusMesa::AGUARDANDO_FECHAMENTO, CanalAtendimento::SALAO,
       SetorProducao::COZINHA},
      {QStringLiteral("Ocupada"), StatusMesa::OCUPADA, CanalAtendimento::SALAO, SetorProducao::COZINHA},
      {QStringLiteral("retirada"), StatusMesa::LIVRE, CanalAtendimento::RETIRADA, SetorProducao::COZINHA},
      // a name of another list is no channel
      {QStringLiteral("ENTREGA"), StatusMesa::LIVRE, CanalAtendimento::SALAO, SetorProducao::COZINHA},
      {QStringLiteral(" bar "), StatusMesa::LIVRE, CanalAtendimento::SALAO, SetorProducao::BAR},
      {QString(), StatusMesa::LIVRE, CanalAtendimento::SALAO, SetorProducao::COZINHA},
      {std::nullopt, StatusMesa::LIVRE, CanalAtendimento::SALAO, SetorProducao::COZINHA},
  };
  for (const Caso& c : casos) {
    // A missing text gets a printable name, because dereferencing an empty optional is undefined.
    const std::string nome = c.texto ? c.texto->toStdString() : "(nenhum)";
    EXPECT_EQ(StatusMesaExt::fromString(c.texto), c.mesa) << nome;
    EXPECT_EQ(CanalAtendimentoExt::fromString(c.texto), c.canal) << nome;
    EXPECT_EQ(SetorProducaoExt::fromString(c.texto), c.setor) << nome;
  }
}

// Separates three kinds of bad input. A missing value takes its default, an unreadable date is
// dropped or replaced, and a number that is there but is not numeric fails the read, so that a
// wrong amount never passes for a real one.
TEST(RestauranteRegistros, MissingValuesTakeTheirDefaultsAndNonNumericNumbersFailTheRead) {
  const RestauranteMesaModel mesa = RestauranteMesaModel::fromMap(
      {{"id", "m1"}, {"status", "OCUPADA"}, {"aberta_em", "ontem à noite"}});
  EXPECT_EQ(mesa.numero, 1);
  EXPECT_EQ(mesa.totalConsumoCentavos, 0);
  // An unreadable opening time leaves the field empty and does not spoil the rest of the row.
  EXPECT_FALSE(mesa.abertaEm.has_value());
  EXPECT_EQ(mesa.status, StatusMesa::OCUPADA);

  const RestaurantePedidoModel pedido = RestaurantePedidoModel::fromMap({{"canal", "retirada"}});
  EXPECT_EQ(pedido.empresaId, QStringLiteral("empresa_padrao"));
  EXPECT_EQ(pedido.numeroPedido, 1);
  EXPECT_EQ(pedido.canal, CanalAtendimento::RETIRADA);
  // A row without an id is given a new one of 36 characters, the length of a UUID with its
  // hyphens.
  EXPECT_EQ(pedido.id.size(), 36);
  // The new id differs at each read, so reading the same row twice does not give the same order
  // unless the row holds its id.
  EXPECT_NE(pedido.id, RestaurantePedidoModel::fromMap({}).id);

  // The creation time falls back to the current time, so the check needs a moment taken before the
  // read; the second taken off leaves room for rounding.
  const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
  const RestaurantePedidoItemModel item = RestaurantePedidoItemModel::fromMap(
      {{"iniciado_em", "não é data"}, {"criado_em", "também não"}, {"pronto_em", "2026-05-01 12:30:00"}});
  EXPECT_DOUBLE_EQ(item.quantidade, 1.0);
  EXPECT_EQ(item.setorProducao, SetorProducao::COZINHA);
  // A start that cannot be read stays empty, while the creation time must hold something and takes
  // the present.
  EXPECT_FALSE(item.iniciadoEm.has_value());
  EXPECT_GE(item.criadoEm, antes);
  ASSERT_TRUE(item.prontoEm.has_value());  // SQL's blank in place of the "T"
  EXPECT_EQ(*item.prontoEm, QDateTime(QDate(2026, 5, 1), QTime(12, 30)));

  // Only a numeric 1 means required, as integer or as real; a 2 is not taken as true.
  for (const auto& [valor, obrigatorio] : {std::pair{QVariant(2), false}, {QVariant(1), true}, {QVariant(1.0), true},
                                           {QVariant(), false}})
    EXPECT_EQ(RestauranteGrupoComplementoModel::fromMap({{"obrigatorio", valor}}).obrigatorio, obrigatorio)
        << valor.toString().toStdString();

  // The same field takes its default when it is absent, as the table at the top of this test shows
  // with its number 1.
  EXPECT_THROW(RestauranteMesaModel::fromMap({{"numero", "doze"}}), AppException);
  EXPECT_THROW(RestaurantePedidoModel::fromMap({{"total_centavos", "muito"}}), AppException);
  EXPECT_THROW(RestauranteFichaTecnicaItemModel::fromMap({{"fator_perda", "dez por cento"}}), AppException);
}

// A record is written to a row, read back and written again, and the two rows must be equal.
// Comparing rows covers each column at once, without a check per field.
TEST(RestauranteRegistros, AnOrderAndItsItemComeBackFromTheirRows) {
  RestaurantePedidoModel p;
  p.id = QStringLiteral("ped-1");
  p.empresaId = QStringLiteral("emp-x");
  p.mesaId = QStringLiteral("mesa-3");
  p.mesaNumero = 3;
  p.canal = CanalAtendimento::DELIVERY;
  p.numeroPedido = 42;
  p.status = StatusPedido::EM_PREPARO;
  p.taxaEntregaCentavos = 700;
  p.totalCentavos = 2700;
  // The 250 milliseconds are there to show that the stored text keeps them.
  p.criadoEm = QDateTime(QDate(2026, 5, 1), QTime(12, 30, 0, 250));
  p.atualizadoEm = p.criadoEm.addSecs(90);
  const QVariantMap linha = p.toMap();
  // The number of columns is fixed, so a column added to toMap() has to be reflected here; the
  // same holds for the 18 of the item.
  EXPECT_EQ(linha.size(), 22);
  EXPECT_EQ(linha.value("criado_em").toString(), QStringLiteral("2026-05-01T12:30:00.250"));
  EXPECT_EQ(linha.value("canal").toString(), QStringLiteral("DELIVERY"));
  EXPECT_TRUE(linha.value("comanda_id").isNull());
  const RestaurantePedidoModel lido = RestaurantePedidoModel::fromMap(linha);
  EXPECT_EQ(lido.toMap(), linha);

  RestaurantePedidoItemModel i;
  i.id = QStringLiteral("it-1");
  i.pedidoId = p.id;
  // A fractional quantity would come back changed if it passed through an integer.
  i.quantidade = 2.5;
  i.setorProducao = SetorProducao::CHURRASQUEIRA;
  i.statusProducao = StatusProducaoItem::CANCELADO;
  i.canceladoEm = p.criadoEm;
  i.motivoCancelamento = QStringLiteral("Cliente desistiu");
  const QVariantMap li = i.toMap();
  EXPECT_EQ(li.size(), 18);
  EXPECT_EQ(RestaurantePedidoItemModel::fromMap(li).toMap(), li);
}

// The defaults are checked first, on an empty map, and then one key at a time. Unreadable numbers
// return to the default, while a readable 0 is kept, so zero tables is a valid setting.
TEST(RestauranteRegistros, SettingsReadTheirKeysWithTheirDefaults) {
  const RestauranteConfigModel padrao = RestauranteConfigModel::fromConfigMap({});
  EXPECT_TRUE(padrao.utilizarMesas);
  EXPECT_FALSE(padrao.utilizarGarcons);
  EXPECT_FALSE(padrao.separarCozinhaBar);
  EXPECT_EQ(padrao.quantidadeMesas, 20);
  EXPECT_EQ(padrao.capacidadePadraoMesa, 4);
  EXPECT_DOUBLE_EQ(padrao.taxaServicoPercentual, 10.0);
  EXPECT_FALSE(padrao.impressoraCozinha.has_value());
  EXPECT_FALSE(padrao.cardapioDigitalUrl.has_value());

  struct Caso {
    const char* chave;
    const char* valor;
    // Each case brings its own check, since the fields differ in type.
    std::function<bool(const RestauranteConfigModel&)> confere;
  };
  // A switch is on only with "1": the text "true" turns the tables off although their default is
  // on. A percent needs a point as its decimal mark, so "12,5" is unreadable and gives 10. An
  // unknown key changes nothing.
  const Caso casos[] = {
      {"rest_utilizar_mesas", "true", [](const auto& c) { return !c.utilizarMesas; }},
      {"rest_utilizar_mesas", "", [](const auto& c) { return !c.utilizarMesas; }},
      {"rest_utilizar_garcons", "1", [](const auto& c) { return c.utilizarGarcons; }},
      {"rest_quantidade_mesas", "abc", [](const auto& c) { return c.quantidadeMesas == 20; }},
      {"rest_quantidade_mesas", "12", [](const auto& c) { return c.quantidadeMesas == 12; }},
      {"rest_quantidade_mesas", "0", [](const auto& c) { return c.quantidadeMesas == 0; }},
      {"rest_taxa_servico_percentual", "12,5", [](const auto& c) { return c.taxaServicoPercentual == 10.0; }},
      {"rest_taxa_servico_percentual", "12.34", [](const auto& c) { return c.taxaServicoPercentual == 12.34; }},
      {"rest_impressora_cozinha", "", [](const auto& c) { return !c.impressoraCozinha; }},
      {"rest_impressora_bar", "Epson Bar", [](const auto& c) { return c.impressoraBar == QStringLiteral("Epson Bar"); }},
      {"rest_cardapio_digital_url", "", [](const auto& c) { return c.cardapioDigitalUrl == QString(); }},
      {"outra_chave", "0", [](const auto& c) { return c.utilizarMesas; }},
  };
  for (const Caso& c : casos) {
    // The map holds a single key, so the other settings stay at their defaults.
    const auto config = RestauranteConfigModel::fromConfigMap({{QString::fromLatin1(c.chave), QString::fromUtf8(c.valor)}});
    EXPECT_TRUE(c.confere(config)) << c.chave << " = \"" << c.valor << "\"";
  }
}

// The account is the live items, plus the fee on them when it is charged, plus delivery. Amounts
// are whole centavos, so the fee has to be rounded, with half a centavo going up.
TEST(RestauranteRegistros, AnAccountSumsItsLiveItemsWithTheConfiguredServiceFee) {
  const auto item = [](qint64 total, StatusProducaoItem status = StatusProducaoItem::EM_PREPARO) {
    RestaurantePedidoItemModel i;
    i.totalCentavos = total;
    i.statusProducao = status;
    return i;
  };
  struct Caso {
    const char* nome;
    double percentual;
    bool cobrar;
    QList<qint64> itens;
    qint64 entrega;
    qint64 taxa;
    qint64 total;
  };
  // The fee on 1005 at 10% is 100.5 and becomes 101; at 12.5% it is 125.625 and becomes 126. On
  // 500 at 10.1% it is exactly 50.5 and must give 51, where a binary fraction slightly below the
  // half would give 50.
  const Caso casos[] = {
      {"dez_por_cento", 10.0, true, {3000, 1500}, 0, 450, 4950},
      {"meio_centavo_arredonda_para_cima", 10.0, true, {1005}, 0, 101, 1106},
      {"doze_por_cento_configurado", 12.0, true, {3000, 1500}, 0, 540, 5040},
      {"percentual_fracionado", 12.5, true, {1005}, 0, 126, 1131},
      {"decimo_de_ponto_sem_erro_de_real", 10.1, true, {500}, 0, 51, 551},
      {"sem_taxa_com_entrega", 10.0, false, {2000}, 700, 0, 2700},
  };
  // Declared outside the loop because the services keep its address; it has to outlive each of
  // them.
  OutboxDeTeste outbox;
  for (const Caso& c : casos) {
    RestauranteFechamentoService::Dependencias d;
    d.outbox = &outbox;
    d.empresaId = QStringLiteral("emp");
    d.percentualTaxaServico = c.percentual;
    VendaRepository::Dependencias dv;
    dv.outbox = &outbox;
    d.vendas = std::make_shared<VendaRepository>(dv);
    const RestauranteFechamentoService servico(d);
    RestaurantePedidoModel primeiro;
    RestaurantePedidoModel segundo;
    // The first item goes to one order and the rest to the other, so the sum has to run across
    // orders. With a single item the second order stays without items.
    for (int k = 0; k < c.itens.size(); ++k) (k == 0 ? primeiro : segundo).itens << item(c.itens.at(k));
    // Each case carries this cancelled 800, so charging it by mistake would break all the totals.
    primeiro.itens << item(800, StatusProducaoItem::CANCELADO);
    // Delivery belongs to an order, here the second one, and must still reach the summary of the
    // account.
    segundo.taxaEntregaCentavos = c.entrega;
    const FechamentoContaResumo r = servico.calcularResumo(c.cobrar, {primeiro, segundo});
    // The expected subtotal is worked back from the total: 4950 - 450 - 0 = 4500.
    EXPECT_EQ(r.subtotalCentavos, c.total - c.taxa - c.entrega) << c.nome;
    EXPECT_EQ(r.taxaServicoCentavos, c.taxa) << c.nome;
    EXPECT_EQ(r.taxaEntregaCentavos, c.entrega) << c.nome;
    EXPECT_EQ(r.totalCentavos, c.total) << c.nome;
    EXPECT_EQ(r.itens.size(), c.itens.size()) << c.nome;  // the cancelled item is not charged
    // Both orders stay in the summary, even when one has no items.
    EXPECT_EQ(r.pedidos.size(), 2) << c.nome;
  }
}

}  // namespace
