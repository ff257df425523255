/*
 * Checks how label batches are read, saved, cancelled and compared with the current product data.
 * A batch line holds a snapshot of the label fields taken when it was saved, and the verification
 * sets it against the products and promotions of now. Repositories are built anew for each call
 * over the same database, outbox port and manual clock, so what one step leaves for the next is in
 * the database. Moving the clock is what ends a promotion.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "etiquetas_banco_fixture.h"
#include "models/etiqueta_lote_model.h"
#include "models/produto_model.h"
#include "repositories/etiqueta_lote_repository.h"
#include "repositories/etiqueta_trabalho_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/labels/etiqueta_lote_verificacao.h"
#include "support/preparo_do_teste.h"

namespace {

// The tests count days from this fixed moment instead of the real date.
const QDateTime kHojeLotes = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::LocalTime);

TEST(EtiquetaLoteModelTest, RowsReadWithTheirFallbacks) {
  // A row with just an id must still give a usable batch: default name, pending status and manual
  // source.
  const auto b = EtiquetaLoteModel::fromMap({{"id", "b"}});
  EXPECT_EQ(b.name, "Lote de Etiquetas");
  EXPECT_EQ(b.status, LabelBatchStatus::pending);
  EXPECT_EQ(b.sourceType, "MANUAL");
  struct Caso {
    const char* codigo;
    LabelBatchStatus status;
  };
  // Status codes are read without regard to case, and an unknown one such as FOO becomes pending.
  for (const Caso& c : {Caso{"printed", LabelBatchStatus::printed}, Caso{"FOO", LabelBatchStatus::pending},
                        Caso{"CANCELED", LabelBatchStatus::canceled}})
    EXPECT_EQ(EtiquetaLoteModel::fromMap({{"status", c.codigo}}).status, c.status) << c.codigo;
  // A JSON array, broken text and an empty string all give an empty snapshot rather than an error;
  // a missing quantity counts as 1.
  for (const char* js : {"[1,2]", "não é json", ""}) {
    const auto i = EtiquetaLoteItemModel::fromMap({{"id", "i"}, {"snapshot_json", js}});
    EXPECT_TRUE(i.snapshot.isEmpty()) << js;
    EXPECT_EQ(i.quantityRequested, 1);
  }
}

class EtiquetaLoteRepositoryTest : public EtiquetasBancoFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    // Has to run first: it creates the port and the database that repo() uses.
    EtiquetasBancoFixture::SetUp();
    clock_ = std::make_unique<ManualClock>(kHojeLotes.toUTC());
  }
  EtiquetaLoteRepository repo() { return EtiquetaLoteRepository(*port_, db_, clock_.get()); }

  static EtiquetaLoteItemModel linha(const QString& produto, const QVariantMap& snapshot, int qtd = 1) {
    EtiquetaLoteItemModel i;
    i.productId = produto;
    i.quantityRequested = qtd;
    i.snapshot = snapshot;
    return i;
  }
  // Reads the product as it stands in the database at the time of the call, so calling it before
  // or after an UPDATE gives different snapshots. A resolved price can be passed in to record a
  // promotion.
  QVariantMap snapshotDe(const QString& id, const std::optional<PriceResolutionResult>& preco = std::nullopt) {
    const auto p = ProdutoRepository(db_, *port_).getById(id);
    EXPECT_TRUE(p);
    return EtiquetaCampoRegistro::resolveProductData(*p, {}, {}, preco);
  }

  std::unique_ptr<ManualClock> clock_;
};

TEST_F(EtiquetaLoteRepositoryTest, SavingRewritesTheLinesAndCancellingRecordsTheSessionUser) {
  produto("p1", "Feijão", 890);
  produto("p2", "Café", 1590);
  EtiquetaLoteModel lote;
  lote.id = "lote-1";
  lote.uuid = "ulote-1";
  lote.templateId = "sys_tpl_40x30_simples";
  lote.items = {linha("p1", snapshotDe("p1"), 3), linha("p2", snapshotDe("p2"))};
  // Fixed ids let the outbox checks below name each line.
  lote.items[0].id = "l1";
  lote.items[1].id = "l2";
  repo().salvarLote(lote);
  // The second save has one line less: l2 must be deleted and leave a DELETE entry, while l1 is
  // kept.
  lote.items.removeLast();
  lote.name = "Gôndola 3";
  repo().salvarLote(lote);

  auto lista = repo().listarLotes();
  ASSERT_EQ(lista.size(), 1);
  EXPECT_EQ(lista[0].name, "Gôndola 3");
  ASSERT_EQ(lista[0].items.size(), 1);
  EXPECT_EQ(lista[0].items[0].quantityRequested, 3);
  EXPECT_EQ(lista[0].items[0].snapshot.value("product.name").toString(), "Feijão");
  EXPECT_EQ(repo().contarLotesPendentes(), 1);
  // Two saves of the same batch leave one outbox entry, not two.
  EXPECT_EQ(outbox("etiqueta_lotes").size(), 1);
  EXPECT_TRUE(outbox("etiqueta_lotes").first().endsWith(" lote-1"));
  const QStringList itens = outbox("etiqueta_lote_itens");
  EXPECT_TRUE(itens.contains("DELETE l2")) << itens.join(", ").toStdString();
  EXPECT_EQ(itens.filter(QRegularExpression(" l1$")).size(), 1) << itens.join(", ").toStdString();

  // a printed batch is cancelled all the same, by whoever is logged in
  EtiquetaTrabalhoRepository(db_, clock_.get()).finalizarJob("sem-job", QStringLiteral("lote-1"), true);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_batches WHERE status = 'PRINTED' AND completed_at IS NOT NULL"),
            1);
  // The cancellation below is given no user. The repository has to take the id from this context,
  // and it is read back as cancelledByUserId.
  AuditContext::setUsuario(std::nullopt, std::nullopt, "usr-bia", "Bia");
  {
    // the act the labels' screen opens for its user
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")});
    repo().cancelarLote("lote-1", "Preços errados");
  }
  lista = repo().listarLotes();
  EXPECT_EQ(lista[0].status, LabelBatchStatus::canceled);
  EXPECT_EQ(lista[0].cancelledByUserId, QStringLiteral("usr-bia"));
  EXPECT_EQ(lista[0].cancelReason, QStringLiteral("Preços errados"));
  EXPECT_EQ(repo().contarLotesPendentes(), 0);
}

TEST_F(EtiquetaLoteRepositoryTest, AJobWithoutBatchIdFindsItsBatchThroughItsRow) {
  EtiquetaLoteModel lote;
  lote.id = "lote-2";
  lote.uuid = "ulote-2";
  lote.templateId = "t";
  repo().salvarLote(lote);
  EtiquetaTrabalhoImpressaoModel job;
  job.id = "job-2";
  job.uuid = "ujob-2";
  job.templateId = "t";
  job.startedAt = job.createdAt = kHojeLotes;
  const EtiquetaTrabalhoRepository jobs(db_, clock_.get());
  // The batch id is given here and not again: this call ties the job to the batch and moves the
  // batch to READY. finalizarJob then gets no batch id and must find it through the job's row to
  // mark both as ERROR.
  jobs.registrarTentativaJob(job, QStringLiteral("lote-2"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_batches WHERE id = 'lote-2' AND status = 'READY'"), 1);
  jobs.finalizarJob("job-2", std::nullopt, false);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_batches WHERE id = 'lote-2' AND status = 'ERROR'"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs WHERE id = 'job-2' AND status = 'ERROR'"), 1);
}

TEST_F(EtiquetaLoteRepositoryTest, DifferencesShowGoneProductsChangedPricesAndEndedPromotions) {
  produto("igual", "Arroz", 2490);
  produto("mudou", "Óleo", 799);
  produto("sumiu", "Sabão", 350);
  produto("promo", "Leite", 500);
  PromocaoRepository promocoes(db_, *port_, clock_.get());
  PromocaoModel p;
  p.nome = "Semana do leite";
  p.prioridade = 50;
  p.status = StatusPromocao::active;
  // The promotion runs from three days before to three days after the fixed date, so it is active
  // now and over once the clock moves five days on.
  p.dataInicio = kHojeLotes.addDays(-3);
  p.dataFim = kHojeLotes.addDays(3);
  p.aplicaTodasFiliais = true;
  PromocaoItemModel item;
  item.produtoId = "promo";
  item.tipoPromocao = TipoPromocaoItem::precoFixo;
  item.precoPromocionalCentavos = 399;
  item.quantidadeMinima = 1;
  promocoes.salvar(p, {}, {item}, "x");

  // the labels were saved while the promotion ran
  const auto ativas = promocoes.listarVigentes(kHojeLotes);
  ASSERT_EQ(ativas.size(), 1);
  const auto leite = ProdutoRepository(db_, *port_).getById("promo");
  // Resolved for one unit, which meets the minimum quantity, so the snapshot carries the
  // promotional 399 instead of the regular 500.
  const QVariantMap snapPromo = snapshotDe("promo", PriceResolver::resolve(*leite, ativas, 1, kHojeLotes));
  ASSERT_TRUE(snapPromo.value("product.is_promotional").toBool());
  QVariantMap snapIgual = snapshotDe("igual");
  // The added space makes the saved text differ without changing the price; such a line must not
  // be reported.
  snapIgual.insert("product.sale_price", snapIgual.value("product.sale_price").toString() + " ");
  EtiquetaLoteModel lote;
  lote.id = "lote-3";
  // One line per case: unchanged, price changed, product gone, promotion ended, and a last line
  // without a product, which must be passed over.
  lote.items = {linha("igual", snapIgual), linha("mudou", snapshotDe("mudou")), linha("sumiu", snapshotDe("sumiu")),
                linha("promo", snapPromo), linha("", {})};
  // Taken before the UPDATE below, so it keeps the old price of 799 to compare with valorSalvo.
  const QVariantMap oleo = snapshotDe("mudou");

  EXPECT_TRUE(EtiquetaLoteVerificacao(*port_, db_, clock_.get()).verificarDiferencasDadosLote(lote).isEmpty())
      << "a running promotion counted as ended";

  db_->execute("UPDATE produtos SET preco_venda_centavos = 899 WHERE id = 'mudou'");
  // The product's row stays in the table; setting the deletion date is what makes it count as
  // gone.
  db_->execute("UPDATE produtos SET deletado_em = '2026-06-14T00:00:00.000Z' WHERE id = 'sumiu'");
  clock_->set(kHojeLotes.addDays(5).toUTC());  // the promotion is over
  const auto diffs = EtiquetaLoteVerificacao(*port_, db_, clock_.get()).verificarDiferencasDadosLote(lote);
  // Three of the five lines differ, and they come back in the order of the batch.
  ASSERT_EQ(diffs.size(), 3);
  EXPECT_EQ(diffs[0].nomeProduto, "Óleo");
  EXPECT_EQ(diffs[0].valorSalvo, oleo.value("product.sale_price").toString());
  EXPECT_EQ(diffs[0].motivo, "Preço vigente do produto foi alterado.");
  EXPECT_EQ(diffs[1].nomeProduto, "Sabão");
  EXPECT_EQ(diffs[1].valorAtual, "Inativo / Não encontrado");
  EXPECT_EQ(diffs[1].motivo, "Produto foi excluído ou inativado no cadastro.");
  EXPECT_EQ(diffs[2].nomeProduto, "Leite");
  EXPECT_EQ(diffs[2].motivo, "Promoção que estava ativa quando o lote foi salvo foi encerrada.");
  EXPECT_EQ(diffs[2].valorSalvo, snapPromo.value("product.sale_price").toString());
  // Once the promotion is over, the current value is the plain price, resolved here without any
  // promotion from the product read earlier.
  EXPECT_EQ(diffs[2].valorAtual,
            EtiquetaCampoRegistro::resolveProductData(*leite).value("product.sale_price").toString());
}

}  // namespace
