/*
 * Checks the step that turns the promotional price kept on a product into a promotion with one
 * item. Five products cover the cases with and without a price, dates and a deletion mark, and the
 * result is read back through a join of promotions and items. The move happens once: when
 * promotions exist, a later run must add none, even for a product that would have qualified
 * before.
 */
#include <QDateTime>

#include "schema_fixture.h"

namespace {

using PromotionsStructureTest = SchemaTest;

// Prices are in cents, so 1990 is 19.90. An empty variant for a date or for deletado is stored as
// NULL.
void addPromotionProduct(DatabaseExecutor& db, const QString& id, const QVariant& preco, const QVariant& inicio,
                         const QVariant& fim, const QVariant& deletado = {}) {
  db.execute(QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, preco_promocional_centavos, "
                            "promocao_inicio, promocao_fim, deletado_em, criado_em, atualizado_em) VALUES (?, ?, ?, ?, "
                            "?, ?, ?, 'x', 'x')"),
             {id, id, QStringLiteral("Produto ") + id, preco, inicio, fim, deletado});
}

TEST_F(PromotionsStructureTest, OldPromotionalPricesMoveOnceIntoPromotions) {
  auto db = openAsNewProcess();
  addPromotionProduct(*db, QStringLiteral("a"), 1990, QVariant(), QVariant());
  addPromotionProduct(*db, QStringLiteral("b"), 0, QVariant(), QVariant());
  addPromotionProduct(*db, QStringLiteral("c"), QVariant(), QVariant(), QVariant());
  addPromotionProduct(*db, QStringLiteral("d"), 500, QVariant(), QVariant(), QStringLiteral("2024-01-01"));
  addPromotionProduct(*db, QStringLiteral("e"), 250, QStringLiteral("2024-01-01T00:00:00Z"),
                      QStringLiteral("2024-02-01T00:00:00Z"));
  const QDateTime before = QDateTime::currentDateTimeUtc();
  DatabaseMigrations::garantirEstruturaPromocoes(*db);

  const auto promos = db->rawQuery(QStringLiteral(
      "SELECT p.*, i.produto_id, i.tipo_promocao, i.preco_promocional_centavos AS preco FROM promocoes p JOIN "
      "promocao_itens i ON i.promocao_id = p.id ORDER BY i.produto_id"));
  // Just a and e move: b has a price of 0, c has none and d is deleted. The order by product id
  // puts a at index 0 and e at index 1.
  ASSERT_EQ(promos.size(), 2);
  const auto& a = promos[0];
  EXPECT_EQ(a.value(QStringLiteral("nome")).toString(), QStringLiteral("Promoção — Produto a"));
  EXPECT_EQ(a.value(QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
  EXPECT_EQ(a.value(QStringLiteral("prioridade")).toInt(), 50);
  EXPECT_EQ(a.value(QStringLiteral("criado_por")).toString(), QStringLiteral("MIGRATION_SYSTEM"));
  EXPECT_EQ(a.value(QStringLiteral("tipo_promocao")).toString(), QStringLiteral("PRECO_FIXO"));
  EXPECT_EQ(a.value(QStringLiteral("preco")).toLongLong(), 1990);
  const QDateTime fim = QDateTime::fromString(a.value(QStringLiteral("data_fim")).toString(), Qt::ISODateWithMs);
  // Product a had no end date, so it gets thirty days: 30 x 86400 = 2592000 seconds. The migration
  // reads the clock after before was taken, so the upper bound leaves a minute for a slow run.
  EXPECT_GE(before.secsTo(fim), 2592000 - 5);
  EXPECT_LE(before.secsTo(fim), 2592000 + 60);
  // An end date already on the product is kept as it is, even one in the past.
  EXPECT_EQ(promos[1].value(QStringLiteral("data_fim")).toString(), QStringLiteral("2024-02-01T00:00:00Z"));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("venda_itens"), QStringLiteral("promocao_nome")));

  const QByteArray once = fingerprint(*db);
  addPromotionProduct(*db, QStringLiteral("f"), 100, QVariant(), QVariant());  // promotions exist now: no more moves
  DatabaseMigrations::garantirEstruturaPromocoes(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM promocoes")), 2);
  // The fingerprint was taken without f, so f has to go before the two can be compared.
  db->execute(QStringLiteral("DELETE FROM produtos WHERE id = 'f'"));
  EXPECT_EQ(fingerprint(*db), once);
  // Product f had no promotion and could be deleted; a is still named by a promotion item, so the
  // database refuses.
  EXPECT_THROW(db->execute(QStringLiteral("DELETE FROM produtos WHERE id = 'a'")), DatabaseException);
}

}  // namespace
