// Drafts and held sales, numbering, the history reads, returned quantities and the fiscal
// fields, over a real local file.
#include "venda_fixture.h"

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "support/preparo_do_teste.h"

namespace {

// The scope is a member, so it is in force before SetUp and through the whole test body, and
// direct inserts need no scope of their own.
class VendaRascunhoTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

// Writes the row straight into the table, past the repository, so the number is taken as given and
// nothing reaches the outbox. That lets a test store what the repository would not produce, such
// as a number with letters or an unreadable date.
void inserirVenda(Database& d, const QString& id, const QString& numero, const QString& dataHora,
                  const QVariantMap& extra = {}) {
  QVariantMap row{{"id", id},
                  {"numero_venda", numero},
                  {"data_hora", dataHora},
                  {"subtotal_centavos", 100},
                  {"total_centavos", 100},
                  {"status", "FINALIZADA"}};
  // Inserting an existing key replaces its value, so extra can override a default, for instance
  // turn FINALIZADA into CANCELADA, as well as add columns.
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  d.insert("vendas", row);
}

TEST_F(VendaRascunhoTest, AFileWithoutTheNumberingRowStartsAfterItsGreatestAllDigitNumber) {
  struct Caso {
    const char* nome;
    QStringList existentes;
    QString esperado;
  };
  // The greatest number is found by value, not by text or insertion order: as text "999999" would
  // sort after "1000000", yet the next is 1000001. Six digits are a minimum width, so "0000900"
  // leads to "000901". Numbers with a letter are ignored, and when no others exist the count
  // starts at 1.
  const QList<Caso> casos = {
      {"tabela vazia", {}, "000001"},
      {"sequência de seis dígitos", {"000455", "000457", "000456"}, "000458"},
      {"passando de 999999", {"999998", "999999", "1000000"}, "1000001"},
      {"número com letra não conta", {"000457", "9999Z", "ABC"}, "000458"},
      {"só números com letra", {"9A", "X1"}, "000001"},
      {"zeros à esquerda a mais", {"0000900", "000457"}, "000901"},
  };
  for (const Caso& c : casos) {
    // Both tables are emptied for each case. Otherwise the numbering row left by the case before
    // would decide the next number, not the sales listed here.
    db()->execute("DELETE FROM vendas");
    db()->execute("DELETE FROM vendas_numeracao");  // a file from before the numbering row
    int n = 0;
    for (const QString& numero : c.existentes)
      inserirVenda(*db(), QStringLiteral("v%1").arg(n++), numero, "2026-01-01T10:00:00.000Z");
    EXPECT_EQ(repo().gerarProximoNumeroVenda(), c.esperado) << c.nome;
  }
}

TEST_F(VendaRascunhoTest, ACallerNumberStaysOnlyWhenAllDigits) {
  produto("p1", 10);
  // "12A" is dropped and the next free number is given, while "000777" is kept just as the caller
  // wrote it, leading zeros included.
  VendaModel comLetra = venda({item("p1", 1, 100)});
  comLetra.numeroVenda = QStringLiteral("12A");
  EXPECT_EQ(repo().finalizarVenda(comLetra, true).numeroVenda, QStringLiteral("000001"));
  VendaModel digitos = venda({item("p1", 1, 100)});
  digitos.numeroVenda = QStringLiteral("000777");
  EXPECT_EQ(repo().finalizarVenda(digitos, true).numeroVenda, QStringLiteral("000777"));
}

// Follows two carts and a held sale through one cash session. A draft is found again by its id, so
// saving it twice updates one row; the session and the terminal together decide which draft is
// restored. Later steps depend on earlier ones: the second cart's draft must survive the finishing
// of the first and is finished last.
TEST_F(VendaRascunhoTest, EachCartKeepsItsOwnDraftAndFinishingItKeepsItsIdAndNumber) {
  produto("p1", 10);
  produto("p2", 10);
  const QString caixa = abrirCaixa();
  VendaModel carrinho = venda({item("p1", 1, 100)}, caixa);
  carrinho.terminalId = QStringLiteral("caixa-1");
  const VendaModel primeiro = repo().salvarRascunhoVenda(carrinho, false);
  EXPECT_EQ(primeiro.status, StatusVenda::EM_ABERTO);
  // A new model with the first draft's id and no number stands for a caller that kept only the id.
  // The stored number must be found again, and the cart's lines must replace the old ones: two
  // lines, not three.
  VendaModel mesmo = venda({item("p1", 2, 100), item("p2", 1, 100)}, caixa);
  mesmo.id = primeiro.id;
  mesmo.terminalId = carrinho.terminalId;
  const VendaModel segundo = repo().salvarRascunhoVenda(mesmo, false);  // the caller kept no number
  EXPECT_EQ(segundo.id, primeiro.id);
  EXPECT_EQ(segundo.numeroVenda, primeiro.numeroVenda);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {primeiro.id}), 2);
  // a second seller's cart in the same session has its own row and number, and never
  // touches the first one's
  VendaModel outroCarrinho = venda({item("p2", 1, 100)}, caixa);
  outroCarrinho.terminalId = QStringLiteral("caixa-2");
  const VendaModel outro = repo().salvarRascunhoVenda(outroCarrinho, false);
  EXPECT_NE(outro.id, primeiro.id);
  EXPECT_NE(outro.numeroVenda, primeiro.numeroVenda);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {primeiro.id}), 2);
  // a held sale leaves the draft alone
  const VendaModel suspensa = repo().salvarRascunhoVenda(venda({item("p2", 1, 100)}, caixa), true);
  EXPECT_NE(suspensa.id, primeiro.id);
  EXPECT_EQ(repo().listarVendasSuspensas(caixa).size(), 1);
  // each terminal restores its own draft, never the other seller's newer one
  const auto rascunho = repo().obterUltimaVendaEmAberto(caixa, QStringLiteral("caixa-1"));
  ASSERT_TRUE(rascunho.has_value());
  EXPECT_EQ(rascunho->id, primeiro.id);
  EXPECT_EQ(repo().obterUltimaVendaEmAberto(caixa, QStringLiteral("caixa-2"))->id, outro.id);
  EXPECT_EQ(rascunho->itens.size(), 2);
  // nothing but the row and its lines is written for unfinished sales
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque"), 0);
  // An unfinished sale stays local, so both earlier saves and the held sale must have queued
  // nothing. The INSERT expected after finishing relies on this.
  EXPECT_TRUE(fila.isEmpty());

  VendaModel final = *rascunho;
  final.itens = {item("p1", 3, 100)};
  final.numeroVenda.clear();  // the stored draft number is what counts
  final.numeroVenda = rascunho->numeroVenda;
  const VendaModel r = repo().finalizarVenda(final, false);
  EXPECT_EQ(r.id, primeiro.id);
  EXPECT_EQ(r.numeroVenda, primeiro.numeroVenda);
  // Finishing stores the cart as passed in: one line of quantity 3 in place of the draft's two
  // lines.
  const DbRows linhas = db()->rawQuery("SELECT id, quantidade FROM venda_itens WHERE venda_id = ?", {r.id});
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_NE(linhas.first().value("id").toString(), rascunho->itens.first().id);
  EXPECT_DOUBLE_EQ(linhas.first().value("quantidade").toDouble(), 3);
  // Queued as an INSERT although the local row already existed, because no entry for this sale had
  // been queued while it was a draft.
  EXPECT_EQ(daTabela("vendas").first().operacao, QStringLiteral("INSERT"));
  EXPECT_FALSE(repo().obterUltimaVendaEmAberto(caixa, QStringLiteral("caixa-1")).has_value());
  // Finishing one cart must leave the other seller's draft open.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND status = 'EM_ABERTO'", {outro.id}), 1);
  // finished without its number, a draft keeps the stored one; finished in place, its row and
  // lines carry their sync identity and the store's company
  VendaModel semNumero = outro;
  semNumero.numeroVenda.clear();
  EXPECT_EQ(repo().finalizarVenda(semNumero, false).numeroVenda, outro.numeroVenda);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND status = 'FINALIZADA' AND numero_venda = ? AND "
                   "sync_id = id AND empresa_id <> ''",
                   {outro.id, outro.numeroVenda}),
            1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ? AND sync_id = id", {outro.id}), 1);
}

// The counter's draft writes only the lines that changed, under their own ids; what it believes
// stored is checked on the row, and a wrong belief (a line lost meanwhile) rewrites the cart.
TEST_F(VendaRascunhoTest, TheCountersDraftWritesItsChangedLinesAndHealsAWrongBelief) {
  produto("p1", 10);
  produto("p2", 10);
  produto("p3", 10);
  const QString caixa = abrirCaixa();
  const VendaItemModel a = item("p1", 1, 100);
  const VendaItemModel b = item("p2", 2, 100);
  const VendaItemModel c = item("p3", 3, 100);
  // The ids are generated, so their order cannot be foretold. The query sorts the stored ones and
  // ordenados() sorts the expected ones, which makes the two lists comparable.
  const auto ids = [&](const QString& vendaId) {
    QStringList out;
    for (const DbRow& r : db()->rawQuery("SELECT id FROM venda_itens WHERE venda_id = ? ORDER BY id", {vendaId}))
      out << r.value("id").toString();
    return out;
  };
  const auto ordenados = [](QStringList l) {
    l.sort();
    return l;
  };
  VendaModel v = venda({a, b}, caixa);
  // The second argument is the set of line ids the caller believes are stored. Without one there
  // is nothing to compare with, and the cart's lines are all written.
  const VendaModel primeiro = repo().gravarRascunhoDoBalcao(v, std::nullopt);
  EXPECT_EQ(ids(primeiro.id), ordenados({a.id, b.id}));
  v.id = primeiro.id;
  v.itens = {a, c};  // b gone, c new
  // Believing a and b to be stored, with a and c in the cart, calls for removing b and adding c.
  // Line a keeps its id and its row.
  repo().gravarRascunhoDoBalcao(v, QSet<QString>{a.id, b.id});
  EXPECT_EQ(ids(v.id), ordenados({a.id, c.id}));

  // Removes a line behind the caller's back. The next call still claims a and c are stored, so
  // writing only the difference would add b and leave a missing. The check against the stored rows
  // notices this, and all three lines are there afterwards.
  db()->execute(QStringLiteral("DELETE FROM venda_itens WHERE id = ?"), {a.id});
  v.itens = {a, c, b};
  repo().gravarRascunhoDoBalcao(v, QSet<QString>{a.id, c.id});
  EXPECT_EQ(ids(v.id), ordenados({a.id, b.id, c.id}));
  // Neither the changes nor the rewrite may open a second draft.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 1);
}

TEST_F(VendaRascunhoTest, DraftsWithoutASessionAreKeyedByTheirOwnId) {
  produto("p1", 10);
  const QString caixa = abrirCaixa();
  VendaModel daSessao = venda({item("p1", 1, 100)}, caixa);
  // Dated a minute back so that the draft without a session is clearly the newer one. The restore
  // below picks by age, and without the gap the two could be too close to tell apart.
  daSessao.dataHora = QDateTime::currentDateTime().addSecs(-60);
  repo().salvarRascunhoVenda(daSessao, false);
  VendaModel solto = venda({item("p1", 1, 100)});
  const VendaModel primeiro = repo().salvarRascunhoVenda(solto, false);
  // The same model is saved again, so its id is unchanged while its stored number is missing from
  // it. The lines and totals are changed together: 4 at 100 is 400.
  solto.itens = {item("p1", 4, 100)};
  solto.subtotalCentavos = solto.totalCentavos = solto.valorRecebidoCentavos = 400;
  const VendaModel segundo = repo().salvarRascunhoVenda(solto, false);  // the caller kept no number
  EXPECT_EQ(segundo.id, primeiro.id);
  EXPECT_EQ(segundo.numeroVenda, primeiro.numeroVenda);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 2);
  // the newer draft without a session is the session's draft to restore
  const auto restaurado = repo().obterUltimaVendaEmAberto(caixa);
  ASSERT_TRUE(restaurado.has_value());
  EXPECT_EQ(restaurado->id, primeiro.id);
  ASSERT_EQ(restaurado->itens.size(), 1);
  EXPECT_DOUBLE_EQ(restaurado->itens.first().quantidade, 4);
  // finishing it without a number keeps the stored one, and no number is skipped
  EXPECT_EQ(repo().finalizarVenda(solto, true).numeroVenda, primeiro.numeroVenda);
  // The two drafts took 000001 and 000002. Finishing one reused its own number, so the next one
  // free is 000003.
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000003"));
}

// Covers three outcomes of a discard: refused while an approved payment is not refunded, done once
// it is, and without effect on a finished sale.
TEST_F(VendaRascunhoTest, ADiscardIsRefusedWhileAnApprovedPaymentStands) {
  produto("p1", 10);
  const VendaModel r = repo().salvarRascunhoVenda(venda({item("p1", 1, 100)}), true);
  // Links an approved electronic payment to the held sale through sale_id. This row alone is what
  // blocks the first discard.
  db()->insert("payment_transactions", {{"id", "tx-1"},
                                        {"idempotency_key", "k1"},
                                        {"empresa_id", "empresa-principal"},
                                        {"sale_id", r.id},
                                        {"provider", "STONE"},
                                        {"amount_cents", 100},
                                        {"payment_method_tipo", "DEBITO"},
                                        {"status", "APPROVED"},
                                        {"criado_em", "2026-01-01T00:00:00.000Z"}});
  try {
    repo().descartarVendaRascunho(r.id);
    // Reached only when the discard did not throw, so a missing refusal fails the test instead of
    // passing unnoticed.
    ADD_FAILURE() << "descarte aceito";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A venda rascunho %1 possui 1 pagamento(s) eletrônico(s) aprovado(s) não "
                                           "estornado(s). É obrigatório estornar antes de descartar.")
                                .arg(r.id));
  }
  // A refused discard must leave the sale as it was, still held.
  EXPECT_EQ(db()->rawQuery("SELECT status FROM vendas WHERE id = ?", {r.id}).value(0).value("status"), "SUSPENSA");
  db()->execute("UPDATE payment_transactions SET status = 'REFUNDED' WHERE status <> 'REFUNDED'");
  repo().descartarVendaRascunho(r.id);
  // A discard is a soft delete: the row stays as CANCELADA with a note and a deletion time, and
  // its line is kept. History reads therefore have to tell such rows from sales that were really
  // cancelled.
  const DbRow row = db()->rawQuery("SELECT * FROM vendas WHERE id = ?", {r.id}).value(0);
  EXPECT_EQ(row.value("status").toString(), QStringLiteral("CANCELADA"));
  EXPECT_EQ(row.value("observacao").toString(), QStringLiteral("Rascunho descartado"));
  EXPECT_FALSE(row.value("deletado_em").isNull());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {r.id}), 1);

  // a finished sale is left as it is
  const VendaModel fin = repo().finalizarVenda(venda({item("p1", 1, 100)}), true);
  // Discarding a finished sale raises no error and changes nothing, so a caller cannot take the
  // absence of an exception as proof that something was discarded.
  EXPECT_NO_THROW(repo().descartarVendaRascunho(fin.id));
  EXPECT_EQ(db()->rawQuery("SELECT status FROM vendas WHERE id = ?", {fin.id}).value(0).value("status"), "FINALIZADA");
}

TEST_F(VendaRascunhoTest, HistoryPagesFiltersAndCounts) {
  // Sales run one minute apart from 10:01 to 12:00. Odd ones belong to filial-matriz and even ones
  // to filial-2; each tenth is cancelled, 12 in all. Those twelve are even, so they all fall in
  // filial-2. The expected counts below follow from this layout.
  for (int i = 1; i <= 120; ++i) {
    inserirVenda(
        *db(), QStringLiteral("v%1").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
        DateFormatter::toIsoString(QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).addSecs(60 * i)),
        {{"filial_id", i % 2 ? "filial-matriz" : "filial-2"}, {"status", i % 10 ? "FINALIZADA" : "CANCELADA"}});
  }
  // discarded drafts, newer than every sale and matching the number and store filters: no
  // page, count or total of the history sees them
  for (int k = 12; k <= 14; ++k)
    inserirVenda(*db(), QStringLiteral("d%1").arg(k), QStringLiteral("9000%1").arg(k), "2026-01-02T10:00:00.000Z",
                 {{"filial_id", "filial-2"},
                  {"status", "CANCELADA"},
                  {"deletado_em", "2026-01-02T10:00:00.000Z"},
                  {"total_centavos", 7700}});
  // The photo path is stored on the product alone. Finding it on the sale's line below shows that
  // the history read takes it from the product.
  db()->insert("produtos", {{"id", "p"},
                            {"codigo_interno", "p"},
                            {"descricao", "P"},
                            {"foto_path", "fotos/p.png"},
                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  db()->insert("venda_itens", {{"id", "i1"},
                               {"venda_id", "v120"},
                               {"produto_id", "p"},
                               {"codigo_produto", "p"},
                               {"descricao_produto", "P"},
                               {"quantidade", 1},
                               {"preco_unitario_centavos", 100},
                               {"total_centavos", 100}});
  const QList<VendaModel> p1 = repo().getAll(50);
  ASSERT_EQ(p1.size(), 50);
  EXPECT_EQ(p1.first().id, QStringLiteral("v120"));  // newest first
  ASSERT_EQ(p1.first().itens.size(), 1);
  EXPECT_EQ(p1.first().itens.first().fotoPath, QStringLiteral("fotos/p.png"));
  EXPECT_TRUE(p1.at(1).itens.isEmpty());
  // Newest first, the first 50 are v120 to v71, so the next page opens with v70. Skipping 100 of
  // 120 leaves 20.
  EXPECT_EQ(repo().getAll(50, {}, 50).first().id, QStringLiteral("v70"));
  EXPECT_EQ(repo().getAll(50, {}, 100).size(), 20);
  struct Caso {
    const char* nome;
    FiltroVendas filtro;
    int total;
    int finalizadas;
  };
  // Numbers containing "12" are 000012, 000112 and 000120, and the last is cancelled, hence 3 and
  // 2. The store has 60 sales less 12 cancelled, 48. From 11:00 on come sales 60 to 120, which is
  // 61, less 7 cancelled, 54. Blank text counts as no filter, and spaces around a store id are
  // trimmed.
  const QList<Caso> casos = {
      {"sem filtros em branco", FiltroVendas{std::nullopt, std::nullopt, QString(), QStringLiteral("  ")}, 120, 108},
      {"número contendo 12", FiltroVendas{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("12")}, 3, 2},
      {"loja", FiltroVendas{std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral(" filial-2 ")}, 60,
       48},
      {"status", FiltroVendas{std::nullopt, std::nullopt, QStringLiteral("CANCELADA")}, 12, 0},
      {"período", FiltroVendas{QDateTime(QDate(2026, 1, 1), QTime(11, 0), Qt::UTC), std::nullopt}, 61, 54},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(repo().countVendas(c.filtro), c.total) << c.nome;
    // A limit of 200 exceeds the number of sales, so one page holds the whole selection and must
    // agree with the count.
    EXPECT_EQ(repo().getAll(200, c.filtro).size(), c.total) << c.nome;
    const ResumoVendas r = repo().resumirVendas(c.filtro);
    EXPECT_EQ(r.finalizadas, c.finalizadas) << c.nome;
    EXPECT_EQ(r.totalFinalizadasCentavos, 100 * c.finalizadas) << c.nome;
  }

  // a cancelled sale is stamped deleted as a discarded draft is, but it was finished (it has its
  // payments) or went through a cancellation run: the history keeps it
  const QString quando = QStringLiteral("2026-01-03T10:00:00.000Z");
  for (const char* id : {"c1", "c2"})
    inserirVenda(*db(), QString::fromLatin1(id), QStringLiteral("7000") + QString::fromLatin1(id).right(1), quando,
                 {{"status", "CANCELADA"}, {"deletado_em", quando}});
  // c1 is kept for its payment row and c2 for its cancellation record. Each has just one of the
  // two marks, so either must be enough to stay in the history.
  db()->insert("venda_pagamentos", {{"id", "c1-p"},
                                    {"venda_id", "c1"},
                                    {"forma_pagamento_nome", "Dinheiro"},
                                    {"valor_centavos", 100},
                                    {"valor_recebido_centavos", 100},
                                    {"data_hora", quando}});
  db()->insert("sale_cancellations", {{"id", "sc2"},
                                      {"company_id", "e"},
                                      {"sale_id", "c2"},
                                      {"status", "COMPLETED"},
                                      {"reason_code", "DESISTENCIA"},
                                      {"requested_by", "u"},
                                      {"started_at", quando},
                                      {"created_at", quando}});
  const FiltroVendas canceladas{std::nullopt, std::nullopt, QStringLiteral("CANCELADA")};
  // The 12 cancelled sales from before plus c1 and c2. The three discarded drafts carry the same
  // status and a deletion time, but neither mark, and stay out.
  EXPECT_EQ(repo().countVendas(canceladas), 14);
  const QList<VendaModel> lidas = repo().getAll(200, canceladas);
  ASSERT_EQ(lidas.size(), 14);
  // Both have the same time, so their order is open and they are compared as a set.
  EXPECT_EQ(QSet<QString>({lidas.at(0).id, lidas.at(1).id}), QSet<QString>({"c1", "c2"}));  // the newest
  EXPECT_EQ(repo().countVendas({}), 122);
}

// The history's whole filter is the database's: the payment, the search, returns only and the
// missing NFC-e select the same sales for every page, the count and each card's total.
TEST_F(VendaRascunhoTest, EveryHistoryCardSumsTheSalesItsWholeFilterSelects) {
  // Describes a sale together with what the summary needs to know about it: its line count and the
  // value returned. The rows are inserted from this table and the expected cards are added up from
  // it as well, so a new sale needs no totals worked out by hand, just its id in the cases that
  // select it.
  struct Venda {
    const char* id;
    const char* status;
    qint64 total;
    int linhas;
    qint64 devolvido;  // a return row of this value
    QVariantMap extra;
  };
  // Each sale tests a different source of a match. v2 has a return by its note alone and v4 by a
  // return row. v3 has a fiscal error but is cancelled. v4 is paid by several methods, so its own
  // columns name none of them. v6 is open and must show in lists without adding to any card.
  const QList<Venda> vendas = {
      {"v1",
       "FINALIZADA",
       1000,
       2,
       0,
       {{"forma_pagamento", "PIX"},
        {"forma_pagamento_id", "fp-pix"},
        {"cliente_nome", "Maria Souza"},
        {"status_fiscal", "AUTORIZADO"}}},
      {"v2",
       "FINALIZADA",
       2000,
       1,
       0,
       {{"forma_pagamento", "DINHEIRO"}, {"observacao", "DEVOLUÇÃO parcial no balcão"}}},
      {"v3",
       "CANCELADA",
       3000,
       1,
       0,
       {{"forma_pagamento", "PIX"}, {"forma_pagamento_id", "fp-pix"}, {"status_fiscal", "ERRO_CONFIGURACAO"}}},
      {"v4", "FINALIZADA", 4000, 3, 500, {{"forma_pagamento", "MÚLTIPLO"}, {"cliente_nome", "João Maria"}}},
      {"v5",
       "FINALIZADA",
       5000,
       1,
       0,
       {{"forma_pagamento", "DINHEIRO"}, {"status_fiscal", "ERRO_COMUNICACAO"}, {"numero_venda", "000105"}}},
      {"v6", "EM_ABERTO", 700, 1, 0, {{"forma_pagamento", "PIX"}, {"forma_pagamento_id", "fp-pix"}}},
  };
  for (const char* forma : {"fp-pix", "fp-din"})
    db()->insert("formas_pagamento", {{"id", forma},
                                      {"nome", forma},
                                      {"tipo", "OUTRO"},
                                      {"icone", "payments"},
                                      {"cor_hex", "#16A34A"},
                                      {"criado_em", "2026-01-01T00:00:00.000Z"}});
  db()->insert("produtos", {{"id", "p"},
                            {"codigo_interno", "p"},
                            {"descricao", "P"},
                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  int n = 0;
  for (const Venda& v : vendas) {
    QVariantMap extra = v.extra;
    extra.insert("status", v.status);
    extra.insert("total_centavos", v.total);
    const QString id = QString::fromLatin1(v.id);
    ++n;
    // A sale gets a number from its position unless its extras bring one, as v5 does with 000105
    // for the search by number.
    inserirVenda(*db(), id, extra.value("numero_venda", QStringLiteral("00000%1").arg(n)).toString(),
                 QStringLiteral("2026-01-0%1T10:00:00.000Z").arg(n), extra);
    for (int i = 0; i < v.linhas; ++i)
      db()->insert("venda_itens", {{"id", id + QString::number(i)},
                                   {"venda_id", id},
                                   {"produto_id", "p"},
                                   {"codigo_produto", "p"},
                                   {"descricao_produto", "P"},
                                   {"quantidade", 1},
                                   {"preco_unitario_centavos", 1},
                                   {"total_centavos", 1}});
    if (v.devolvido > 0)
      db()->insert("devolucoes_venda", {{"id", id + "-d"},
                                        {"venda_id", id},
                                        {"numero_venda", "x"},
                                        {"data_hora", "2026-01-09T10:00:00.000Z"},
                                        {"motivo", "troca"},
                                        {"forma_reembolso", "DINHEIRO"},
                                        {"valor_total_centavos", v.devolvido}});
  }
  // the mixed payment names its methods in its rows only
  for (const char* forma : {"fp-pix", "fp-din"})
    db()->insert("venda_pagamentos", {{"id", QStringLiteral("v4-") + forma},
                                      {"venda_id", "v4"},
                                      {"forma_pagamento_id", forma},
                                      {"forma_pagamento_nome", forma},
                                      {"valor_centavos", 2000},
                                      {"valor_recebido_centavos", 2000},
                                      {"data_hora", "2026-01-04T10:00:00.000Z"}});
  // a discarded draft matching every filter is no sale
  inserirVenda(*db(), "d1", "000099", "2026-01-09T10:00:00.000Z",
               {{"status", "CANCELADA"},
                {"deletado_em", "2026-01-09T10:00:00.000Z"},
                {"forma_pagamento_id", "fp-pix"},
                {"cliente_nome", "Maria"},
                {"observacao", "DEVOLUÇÃO"},
                {"total_centavos", 9900}});

  // Starts from an empty filter and lets the case set just the fields it is about, so the others
  // stay unset.
  const auto filtro = [](auto ajuste) {
    FiltroVendas f;
    ajuste(f);
    return f;
  };
  struct Caso {
    const char* nome;
    FiltroVendas filtro;
    QSet<QString> ids;
  };
  // Payment matches an id on the sale or in one of its payment rows, or a name without regard to
  // case. The search is trimmed and covers customer, number and note. The missing NFC-e selects v5
  // alone: v3 is cancelled, and v2, v4 and v6 were given no fiscal status. Combined filters narrow
  // each other, so returns paid with fp-pix leave v4 and drop v2.
  const QList<Caso> casos = {
      {"nenhum", {}, {"v1", "v2", "v3", "v4", "v5", "v6"}},
      {"pagamento pela venda ou por uma parcela",
       filtro([](FiltroVendas& f) { f.pagamento = "fp-pix"; }),
       {"v1", "v3", "v4", "v6"}},
      {"pagamento pelo nome", filtro([](FiltroVendas& f) { f.pagamento = "Dinheiro"; }), {"v2", "v5"}},
      {"busca no cliente", filtro([](FiltroVendas& f) { f.busca = " maria "; }), {"v1", "v4"}},
      {"busca no número", filtro([](FiltroVendas& f) { f.busca = "105"; }), {"v5"}},
      {"busca na observação", filtro([](FiltroVendas& f) { f.busca = "balcão"; }), {"v2"}},
      {"só devoluções", filtro([](FiltroVendas& f) { f.comDevolucao = true; }), {"v2", "v4"}},
      {"devoluções pagas com PIX",
       filtro([](FiltroVendas& f) {
         f.comDevolucao = true;
         f.pagamento = "fp-pix";
       }),
       {"v4"}},
      {"NFC-e não emitida", filtro([](FiltroVendas& f) { f.nfceNaoEmitida = true; }), {"v5"}},
      {"canceladas com PIX",
       filtro([](FiltroVendas& f) {
         f.status = "CANCELADA";
         f.pagamento = "PIX";
       }),
       {"v3"}},
  };
  for (const Caso& c : casos) {
    QSet<QString> lidas;
    // Reads two rows and then the rest from offset 2. If the filter were applied after paging, the
    // first page would be cut from unfiltered sales and the two parts would not add up to the
    // expected ids.
    for (const VendaModel& v : repo().getAll(2, c.filtro, 0) + repo().getAll(100, c.filtro, 2)) lidas << v.id;
    EXPECT_EQ(lidas, c.ids) << c.nome;
    EXPECT_EQ(repo().countVendas(c.filtro), c.ids.size()) << c.nome;
    // Rebuilds the cards from the table. With no filter that gives 4 finished sales worth 12000
    // with 7 lines, 1 cancelled, 2 with a return, and 3500 refunded: 3000 from the cancelled v3
    // and 500 from the return on v4.
    ResumoVendas esperado;
    for (const Venda& v : vendas) {
      if (!c.ids.contains(QString::fromLatin1(v.id))) continue;
      const QString status = QString::fromLatin1(v.status);
      if (status == "FINALIZADA") {
        ++esperado.finalizadas;
        esperado.totalFinalizadasCentavos += v.total;
        esperado.itensFinalizadas += v.linhas;
      }
      // A cancelled sale refunds its full total and is not counted among those with a return,
      // whatever its note says.
      if (status == "CANCELADA") {
        ++esperado.canceladas;
        esperado.estornadoCentavos += v.total;
      } else if (v.devolvido > 0 || v.extra.value("observacao").toString().contains("DEVOLUÇÃO")) {
        ++esperado.comDevolucao;
      }
      // Adding the returned value without a check is right for this table, as no sale in it is
      // both cancelled and returned. Adding such a row here would count its refund twice.
      esperado.estornadoCentavos += v.devolvido;
    }
    const ResumoVendas r = repo().resumirVendas(c.filtro);
    EXPECT_EQ(r.finalizadas, esperado.finalizadas) << c.nome;
    EXPECT_EQ(r.totalFinalizadasCentavos, esperado.totalFinalizadasCentavos) << c.nome;
    EXPECT_EQ(r.itensFinalizadas, esperado.itensFinalizadas) << c.nome;
    EXPECT_EQ(r.canceladas, esperado.canceladas) << c.nome;
    EXPECT_EQ(r.comDevolucao, esperado.comDevolucao) << c.nome;
    EXPECT_EQ(r.estornadoCentavos, esperado.estornadoCentavos) << c.nome;
  }
}

// The refunds' card: a sale returned in full and so cancelled refunded its total once; a
// cancellation after a partial return refunds the rest.
TEST_F(VendaRascunhoTest, ASaleReturnedInFullCountsItsRefundOnce) {
  // Writes the header of a return without lines, since the refund card needs just its value. The
  // id derives from the sale, so this helper gives a sale one return.
  const auto devolver = [this](const QString& venda, qint64 valor) {
    db()->insert("devolucoes_venda", {{"id", venda + "-d"},
                                      {"venda_id", venda},
                                      {"numero_venda", "x"},
                                      {"data_hora", "2026-01-09T10:00:00.000Z"},
                                      {"motivo", "troca"},
                                      {"forma_reembolso", "DINHEIRO"},
                                      {"valor_total_centavos", valor}});
  };
  // The total of 450 is both returned and cancelled. The card must show 450, not 900.
  inserirVenda(*db(), "inteira", "000001", "2026-01-01T10:00:00.000Z",
               {{"status", "CANCELADA"}, {"total_centavos", 450}});
  devolver("inteira", 450);
  ResumoVendas r = repo().resumirVendas({});
  EXPECT_EQ(r.canceladas, 1);
  EXPECT_EQ(r.estornadoCentavos, 450);

  inserirVenda(*db(), "parte", "000002", "2026-01-02T10:00:00.000Z",
               {{"status", "CANCELADA"}, {"total_centavos", 1000}});
  devolver("parte", 300);
  inserirVenda(*db(), "so-cancelada", "000003", "2026-01-03T10:00:00.000Z",
               {{"status", "CANCELADA"}, {"total_centavos", 200}});
  inserirVenda(*db(), "devolvida", "000004", "2026-01-04T10:00:00.000Z", {{"total_centavos", 800}});
  devolver("devolvida", 100);
  r = repo().resumirVendas({});
  EXPECT_EQ(r.canceladas, 3);
  EXPECT_EQ(r.comDevolucao, 1);
  // One term per sale: 450 returned in full; 1000 as 300 returned plus the remaining 700 refunded
  // by the cancellation; 200 cancelled without a return; and 100 returned on a sale that stays
  // finished. That makes 1750. The last sale is also the only one counted as having a return.
  EXPECT_EQ(r.estornadoCentavos, 450 + 1000 + 200 + 100);
}

TEST_F(VendaRascunhoTest, OneSaleReadFillsNamesAndAnUnreadableRowFailsClearly) {
  // The customer name is blank, so it is taken from the note after "Cliente:", with the spaces
  // around it removed.
  inserirVenda(*db(), "v1", "000001", "2026-01-01T10:00:00.000Z",
               {{"cliente_nome", "  "}, {"observacao", "Cliente:  João da Silva "}});
  const auto v = repo().getById("v1");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->clienteNome, QStringLiteral("João da Silva"));
  EXPECT_TRUE(v->itens.isEmpty());
  // An unknown id gives an empty result, not an error; the exception below is kept for a row that
  // exists but cannot be read.
  EXPECT_FALSE(repo().getById("nenhuma").has_value());

  // An unreadable date must stop the read with a message naming the column. A substitute date
  // would place the sale wrongly in the history without anyone noticing.
  inserirVenda(*db(), "v2", "000002", "ontem à tarde");
  try {
    repo().getById("v2");
    ADD_FAILURE() << "data ilegível aceita";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Data inválida em \"data_hora\""))) << e.mensagem().toStdString();
  }
}

TEST_F(VendaRascunhoTest, ReturnableQuantitiesCountReturnsByLineOrByProduct) {
  inserirVenda(*db(), "v1", "000001", "2026-01-01T10:00:00.000Z");
  // Ignoring a conflict on the product lets several lines share one product, while the line itself
  // is inserted normally.
  auto linha = [&](const QString& id, const QString& produto, double qtd) {
    db()->insert("produtos",
                 {{"id", produto},
                  {"codigo_interno", produto},
                  {"descricao", produto},
                  {"criado_em", "2026-01-01T00:00:00.000Z"},
                  {"atualizado_em", "2026-01-01T00:00:00.000Z"}},
                 ConflictAlgorithm::Ignore);
    db()->insert("venda_itens", {{"id", id},
                                 {"venda_id", "v1"},
                                 {"produto_id", produto},
                                 {"codigo_produto", produto},
                                 {"descricao_produto", produto},
                                 {"quantidade", qtd},
                                 {"preco_unitario_centavos", 100},
                                 {"total_centavos", 100}});
  };
  linha("a", "pa", 5);
  linha("b", "pb", 5);
  linha("c", "pc", 5);
  int n = 0;
  // Takes the line id as a variant so that a null can stand for a return recorded by product
  // alone. The counter rises before the date is built, so d1 falls on 2 January and d4 on the 5th,
  // which makes d4 the newest.
  auto devolver = [&](const QVariant& itemId, const QString& produto, double qtd) {
    const QString dev = QStringLiteral("d%1").arg(++n);
    db()->insert("devolucoes_venda", {{"id", dev},
                                      {"venda_id", "v1"},
                                      {"numero_venda", "000001"},
                                      {"data_hora", QStringLiteral("2026-01-0%1T10:00:00.000Z").arg(n + 1)},
                                      {"motivo", "troca"},
                                      {"forma_reembolso", "DINHEIRO"},
                                      {"valor_total_centavos", 100}});
    db()->insert("devolucao_itens", {{"id", dev + "-i"},
                                     {"devolucao_id", dev},
                                     {"venda_item_id", itemId},
                                     {"produto_id", produto},
                                     {"descricao_produto", produto},
                                     {"quantidade_vendida", 5},
                                     {"quantidade_devolver", qtd},
                                     {"preco_unitario_centavos", 100},
                                     {"total_centavos", 100}});
  };
  devolver("a", "pa", 2);
  devolver("b", "pb", 4);
  devolver("b", "pb", 3);         // 7 returned of 5
  devolver(QVariant(), "pc", 1);  // by product only
  const auto saldo = repo().obterSaldoItensParaDevolucao("v1");
  // Line a has 5 - 2 = 3 left. Line b had 7 returned of 5 and stops at 0 instead of going to -2.
  // The return for c names no line, so it is matched by product and leaves 5 - 1 = 4.
  EXPECT_DOUBLE_EQ(saldo.value("a"), 3);
  EXPECT_DOUBLE_EQ(saldo.value("b"), 0);
  EXPECT_DOUBLE_EQ(saldo.value("c"), 4);
  const auto v = repo().getById("v1");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->devolucoes.size(), 4);
  EXPECT_EQ(v->devolucoes.first().id, QStringLiteral("d4"));  // newest first
  // Adds up the values on the four return headers, 100 each. The quantities returned play no part
  // in it.
  EXPECT_EQ(v->totalEstornadoCentavos(), 400);
  EXPECT_EQ(repo().listarTodasDevolucoes().first().itens.size(), 1);
}

// Two fiscal updates in a row, checked once on the row and once on what was queued. The first
// brings a document, the second does not.
TEST_F(VendaRascunhoTest, TheFiscalResultRaisesTheVersionAndReachesTheOutbox) {
  inserirVenda(*db(), "v1", "000001", "2026-01-01T10:00:00.000Z");
  repo().atualizarStatusFiscal(
      "v1", "65", "CONTINGENCIA",
      DadosFiscaisVenda{QStringLiteral("doc-1"), QStringLiteral("1"), 42, QStringLiteral("3526")});
  repo().atualizarStatusFiscal("v1", "65", "REJEITADO");  // without a document the key is cleared
  const DbRow r = db()->rawQuery("SELECT * FROM vendas WHERE id = 'v1'").value(0);
  EXPECT_EQ(r.value("status_fiscal").toString(), QStringLiteral("REJEITADO"));
  EXPECT_TRUE(r.value("chave_acesso_fiscal").isNull());
  // The first update queued version 2 and the row ends at 3, so each update raises the version by
  // one from a starting value of 1.
  EXPECT_EQ(r.value("version").toInt(), 3);
  const auto entradas = daTabela("vendas");
  ASSERT_EQ(entradas.size(), 2);
  EXPECT_EQ(entradas.first().operacao, QStringLiteral("UPDATE"));
  // An entry holds the row as it was when queued: the first still has the key and version 2,
  // although the second update has since cleared the key and raised the version.
  EXPECT_EQ(entradas.first().row.value("chave_acesso_fiscal").toString(), QStringLiteral("3526"));
  EXPECT_EQ(entradas.first().row.value("version").toInt(), 2);
}

}  // namespace
