// What the sales history shows: period bounds, the local filter, row texts, totals and
// which fiscal actions a sale offers.
#include <gtest/gtest.h>

#include "core/utils/currency_formatter.h"
#include "services/vendas/vendas_historico_regras.h"

namespace VH = VendasHistorico;

namespace {

// Exercises the VendasHistorico functions on models built in memory, with no database or screen
// involved. Two small builders fill in the few fields a case needs, and each test adjusts the rest
// before comparing the returned dates, texts, colours or groups with literals. The current moment
// is passed in wherever a period is computed, so those bounds stay fixed whatever day the suite
// runs. The tests share no state; inside one test, though, a sale is often changed step by step,
// so later expectations depend on earlier assignments.
VendaModel vendaHist(const QString& numero, StatusVenda status, qint64 total, const QDateTime& quando) {
  VendaModel v;
  v.id = QStringLiteral("id-") + numero;
  v.numeroVenda = numero;
  v.status = status;
  v.totalCentavos = total;
  v.dataHora = quando;
  return v;
}

// Sets only the id and name of the payment method; the cases built on it compare names, so no paid
// amount is needed.
VendaPagamentoModel pagamentoHist(const QString& id, const QString& nome) {
  VendaPagamentoModel p;
  p.formaPagamentoId = id;
  p.formaPagamentoNome = nome;
  return p;
}

}  // namespace

TEST(VendasHistoricoPeriodo, BoundsOfEachChoice) {
  // The odd time 15:30:12 tells a bound copied from the current moment apart from one set to
  // 00:00:00 or 23:59:59.
  const QDateTime agora(QDate(2028, 2, 10), QTime(15, 30, 12));
  struct Caso {
    const char* periodo;
    QDateTime inicio;
    QDateTime fim;
  };
  // A whole day ends at 23:59:59, so HOJE and MES reach past agora, while 7DIAS stops exactly at
  // it and starts on the 3rd (10 minus 7).
  const Caso casos[] = {
      {"HOJE", QDateTime(QDate(2028, 2, 10), QTime(0, 0)), QDateTime(QDate(2028, 2, 10), QTime(23, 59, 59))},
      {"ONTEM", QDateTime(QDate(2028, 2, 9), QTime(0, 0)), QDateTime(QDate(2028, 2, 9), QTime(23, 59, 59))},
      // same time of day seven days back, not midnight
      {"7DIAS", QDateTime(QDate(2028, 2, 3), QTime(15, 30, 12)), agora},
      // a leap February ends on the 29th
      {"MES", QDateTime(QDate(2028, 2, 1), QTime(0, 0)), QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59))},
  };
  for (const Caso& c : casos) {
    const auto l = VH::limitesPeriodo(QString::fromLatin1(c.periodo), agora, std::nullopt);
    // Both ends are optionals and are dereferenced below, so the test must stop here if either is
    // missing.
    ASSERT_TRUE(l.inicio && l.fim) << c.periodo;
    EXPECT_EQ(*l.inicio, c.inicio) << c.periodo;
    EXPECT_EQ(*l.fim, c.fim) << c.periodo;
  }
  // month ends of short, long and non-leap months
  const QList<QPair<QDate, QDate>> fins = {{QDate(2027, 2, 14), QDate(2027, 2, 28)},
                                           {QDate(2026, 4, 30), QDate(2026, 4, 30)},
                                           {QDate(2026, 12, 31), QDate(2026, 12, 31)}};
  // Only the end is compared. Two of the pairs already stand on the last day of their month and
  // must stay there: 31 December may not roll over into January.
  for (const auto& [hoje, fim] : fins)
    EXPECT_EQ(*VH::limitesPeriodo(QStringLiteral("MES"), QDateTime(hoje, QTime(8, 0)), std::nullopt).fim,
              QDateTime(fim, QTime(23, 59, 59)));
  // yesterday from the 1st of March of a leap year is the 29th
  EXPECT_EQ(VH::limitesPeriodo(QStringLiteral("ONTEM"), QDateTime(QDate(2028, 3, 1), QTime(0, 10)), std::nullopt)
                .inicio->date(),
            QDate(2028, 2, 29));

  // The day comes from the third argument, not from agora: the end is on the 29th although the
  // current day is the 10th.
  const auto dia = VH::limitesPeriodo(QStringLiteral("PERSONALIZADA"), agora, QDate(2028, 2, 29));
  EXPECT_EQ(*dia.fim, QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59)));
  // a custom period without a day and "TODOS" send no bounds
  EXPECT_FALSE(VH::limitesPeriodo(QStringLiteral("PERSONALIZADA"), agora, std::nullopt).inicio);
  EXPECT_FALSE(VH::limitesPeriodo(QStringLiteral("TODOS"), agora, std::nullopt).fim);
  EXPECT_EQ(VH::textoPeriodo(QStringLiteral("TODOS"), agora, std::nullopt), QStringLiteral("04/02/2028 - 10/02/2028"));
  EXPECT_EQ(VH::textoPeriodo(QStringLiteral("MES"), agora, std::nullopt), QStringLiteral("Este Mês"));
}

TEST(VendasHistoricoLista, LocalFilterAndOrder) {
  // The sales are one minute apart: b at 10:01, a at 10:00 and c at 09:59.
  const QDateTime base(QDate(2026, 5, 1), QTime(10, 0));
  VendaModel a = vendaHist(QStringLiteral("000001"), StatusVenda::FINALIZADA, 1000, base);
  a.clienteNome = QStringLiteral("Maria Souza");
  a.pagamentos = {pagamentoHist(QStringLiteral("fp-pix"), QStringLiteral("PIX"))};
  VendaModel b = vendaHist(QStringLiteral("000002"), StatusVenda::FINALIZADA, 2000, base.addSecs(60));
  b.observacao = QStringLiteral("DEVOLUÇÃO parcial no balcão");  // counts as a return without return rows
  b.formaPagamento = QStringLiteral("DINHEIRO");
  VendaModel c = vendaHist(QStringLiteral("000003"), StatusVenda::CANCELADA, 3000, base.addSecs(-60));
  c.formaPagamentoId = QStringLiteral("fp-pix");
  // Given as a, b, c and expected newest first as b, a, c, so returning the input untouched would
  // fail. The cancelled sale stays in the list, since ordering drops nothing.
  const QList<VendaModel> todas = {a, b, c};

  // Reduces a list to its sale numbers, so one comparison covers both order and membership.
  auto numeros = [](const QList<VendaModel>& l) {
    QStringList out;
    for (const auto& v : l) out << v.numeroVenda;
    return out;
  };
  // the filter is the database's (the repository's tests); the page orders what it read
  EXPECT_EQ(numeros(VH::vendasListadas(todas)), (QStringList{"000002", "000001", "000003"}));

  // The stored status is still FINALIZADA, so the list status and the tag each have to look beyond
  // it, at the note, and must agree.
  EXPECT_EQ(VH::statusLista(b).texto, QStringLiteral("Estorno Parcial"));
  EXPECT_EQ(VH::tagVenda(b).texto, QStringLiteral("Estorno Parcial"));
}

// A finalised sale whose NFC-e was refused before any document existed, or could not reach the
// emission, is tagged and found by its filter; one that made a document, one that never owed
// it and a cancelled one are not.
TEST(VendasHistoricoLista, ASaleWhoseNfceWasNotMadeIsTaggedAndFound) {
  const QDateTime base(QDate(2026, 5, 1), QTime(10, 0));
  struct Caso {
    const char* numero;
    StatusVenda status;
    const char* statusFiscal;
    bool naoEmitida;
  };
  // The last row repeats the fiscal status of the first and differs in being cancelled, which
  // shows that the sale's own status is tested as well.
  const Caso casos[] = {{"000001", StatusVenda::FINALIZADA, "ERRO_CONFIGURACAO", true},
                        {"000002", StatusVenda::FINALIZADA, "ERRO_COMUNICACAO", true},
                        {"000003", StatusVenda::FINALIZADA, "NAO_FISCAL", false},
                        {"000004", StatusVenda::FINALIZADA, "AUTORIZADO", false},
                        {"000005", StatusVenda::FINALIZADA, "CONTINGENCIA", false},
                        {"000006", StatusVenda::CANCELADA, "ERRO_CONFIGURACAO", false}};
  int i = 0;
  for (const Caso& c : casos) {
    // Each sale is a minute older than the one before, from 10:00 down to 09:55; the expectations
    // do not depend on it.
    VendaModel v = vendaHist(QString::fromLatin1(c.numero), c.status, 1000, base.addSecs(-60 * i++));
    v.statusFiscal = QString::fromLatin1(c.statusFiscal);
    EXPECT_EQ(VH::nfceNaoEmitida(v), c.naoEmitida) << c.numero;
    // A sale without the flag must give an empty text, even when its document is authorised: in
    // these cases only the exception is marked.
    EXPECT_EQ(VH::fiscalLista(v).texto, c.naoEmitida ? QStringLiteral("NFC-e não emitida") : QString()) << c.numero;
  }
  // The caption of the filter code is capitalised differently from the row's tag, so the two texts
  // cannot be compared with each other.
  EXPECT_EQ(VH::textoStatus(QStringLiteral("NFCE_NAO_EMITIDA")), QStringLiteral("NFC-e Não Emitida"));
}

TEST(VendasHistoricoLista, RowTexts) {
  VendaModel v = vendaHist(QStringLiteral("1"), StatusVenda::FINALIZADA, 500, QDateTime::currentDateTime());
  v.formaPagamento = QStringLiteral("Múltiplo");
  // The description is generic here, so the subtitle has to name the methods, in payment order and
  // joined by a plus sign.
  v.pagamentos = {pagamentoHist(QStringLiteral("a"), QStringLiteral("Dinheiro")),
                  pagamentoHist(QStringLiteral("b"), QStringLiteral("PIX"))};
  EXPECT_EQ(VH::subtituloPagamento(v), QStringLiteral("(Dinheiro + PIX)"));
  // the counter's description already lists them: not said twice
  v.formaPagamento = QStringLiteral("MÚLTIPLO (Dinheiro + PIX)");
  // Qt treats a null and an empty QString as equal, so any empty subtitle passes.
  EXPECT_EQ(VH::subtituloPagamento(v), QString());
  // A third payment with its own id but a name already present: Dinheiro, PIX, PIX must still read
  // "(Dinheiro + PIX)", so repeats are recognised by name.
  v.pagamentos << pagamentoHist(QStringLiteral("c"), QStringLiteral("PIX"));
  v.formaPagamento = QStringLiteral("Múltiplo");
  EXPECT_EQ(VH::subtituloPagamento(v), QStringLiteral("(Dinheiro + PIX)"));
  // A single payment whose name differs from the description only in letter case adds nothing, so
  // no subtitle is expected.
  v.formaPagamento = QStringLiteral("DINHEIRO");
  v.pagamentos = {pagamentoHist(QStringLiteral("a"), QStringLiteral("Dinheiro"))};
  EXPECT_EQ(VH::subtituloPagamento(v), QString());

  // A discount of 150 together with a surcharge of 200 shows a plus; once the surcharge is back at
  // 0, the discount alone shows a minus. Only the prefix is compared, which keeps the test free of
  // the currency format.
  v.descontoCentavos = 150;
  v.acrescimoCentavos = 200;
  EXPECT_TRUE(VH::descontosLista(v).texto.startsWith(QStringLiteral("+ ")));
  v.acrescimoCentavos = 0;
  EXPECT_TRUE(VH::descontosLista(v).texto.startsWith(QStringLiteral("- ")));

  const QColor primaria(0x25, 0x63, 0xEB);
  struct Caso {
    const char* nome;
    QColor cor;
    const char* icone;
  };
  // Only the debit card returns the colour passed in; the other three must give their own fixed
  // colours although they receive the same argument.
  const Caso casos[] = {{"Cartão de Débito", primaria, "credit_card"},
                        {"Crediário", QColor(0x64, 0x74, 0x8B), "account_balance_wallet"},
                        {"Vale Alimentação", QColor(0xEA, 0x58, 0x0C), "restaurant"},
                        {"DINHEIRO", QColor(0x16, 0xA3, 0x4A), "payments"}};
  for (const Caso& c : casos) {
    // The names hold accented letters, so they are read as UTF-8; fromLatin1, enough for the plain
    // codes in the other tables, would garble "Cartão".
    const auto e = VH::estiloPagamento(QString::fromUtf8(c.nome), primaria, true);
    EXPECT_EQ(e.cor, c.cor) << c.nome;
    EXPECT_EQ(e.icone, QLatin1String(c.icone)) << c.nome;
  }
  // The sale still holds the single Dinheiro payment from above. Replacing that row turns the
  // answer while formaPagamento keeps saying DINHEIRO, so the payment rows decide.
  EXPECT_FALSE(VH::possuiFiado(v));
  v.pagamentos = {pagamentoHist(QStringLiteral("f"), QStringLiteral("Fiado"))};
  EXPECT_TRUE(VH::possuiFiado(v));
}

TEST(VendasHistoricoLista, CardsUseTheFilterTotalsAndExportWarnsWhenEmpty) {
  const QDateTime t = QDateTime::currentDateTime();
  // The totals are far from what the two loaded sales add up to, so a card computed from the page
  // instead of the summary would show at once.
  ResumoVendas r;
  r.finalizadas = 120;
  r.totalFinalizadasCentavos = 1200000;
  r.itensFinalizadas = 340;
  r.canceladas = 1;
  r.comDevolucao = 2;
  r.estornadoCentavos = 1500;
  // one page loaded: the cards show the whole filter
  const QList<VendaModel> carregadas = {vendaHist(QStringLiteral("1"), StatusVenda::FINALIZADA, 10, t),
                                        vendaHist(QStringLiteral("2"), StatusVenda::CANCELADA, 500, t)};
  const auto c = VH::cartoes(r, Qt::blue);
  EXPECT_EQ(c.vendasPeriodo.subtitulo, QStringLiteral("120 vendas finalizadas"));
  EXPECT_EQ(c.vendasPeriodo.valor, CurrencyFormatter::formatCentavos(1200000));
  // The average is the total over the finalised count: 1200000 / 120 = 10000 centavos.
  EXPECT_EQ(c.ticketMedio.valor, CurrencyFormatter::formatCentavos(10000));
  EXPECT_EQ(c.quantidade.valor, QStringLiteral("340"));
  // One cancelled sale plus two with returns makes 3, and the amount beneath is the summary's
  // refunded value.
  EXPECT_EQ(c.estornos.valor, QStringLiteral("3"));
  EXPECT_EQ(c.estornos.subtitulo, CurrencyFormatter::formatCentavos(1500));
  EXPECT_EQ(c.estornos.cor, QColor(0xDC, 0x26, 0x26));

  // With no finalised sales there is nothing to divide by, and the average must come out as zero.
  // The refunds card also turns from red to grey.
  const auto vazio = VH::cartoes({}, Qt::blue);
  EXPECT_EQ(vazio.vendasPeriodo.subtitulo, QStringLiteral("0 vendas finalizadas"));
  EXPECT_EQ(vazio.ticketMedio.valor, CurrencyFormatter::formatCentavos(0));
  EXPECT_EQ(vazio.estornos.cor, QColor(0x64, 0x74, 0x8B));

  // The summary counts 120 sales, yet no rows come out: they are built from the loaded list alone.
  EXPECT_TRUE(VH::listagem(r, {}).linhas.isEmpty());
  const auto l = VH::listagem(r, carregadas);
  ASSERT_EQ(l.linhas.size(), 2);
  EXPECT_EQ(l.linhas.at(1).last(), QStringLiteral("CANCELADA"));
  // The sale was built without a customer name, so the third column falls back to this text.
  EXPECT_EQ(l.linhas.at(0).at(2), QStringLiteral("Consumidor Final"));
}

TEST(VendasHistoricoDetalhe, FiscalGroupFollowsTheSummary) {
  // Starts from a default summary and lets each case switch on just the flags it needs. An
  // untouched summary is still present, which is not the same as nullopt.
  auto resumo = [](auto ajuste) {
    VendaFiscalSummary s;
    ajuste(s);
    return std::optional<VendaFiscalSummary>(s);
  };
  using G = VH::GrupoFiscal;
  EXPECT_EQ(VH::grupoFiscal(std::nullopt, false, false, false), G::emitir);
  // Shows precedence: with all three flags set the first wins. The summary's own emProcessamento
  // does the same in the next case, over the second flag.
  EXPECT_EQ(VH::grupoFiscal(std::nullopt, true, true, true), G::processando);
  EXPECT_EQ(VH::grupoFiscal(resumo([](auto& s) { s.emProcessamento = true; }), false, true, false), G::processando);
  // With nothing in progress the third flag outranks the second; the second alone leads to the
  // group that can still issue a linked document.
  EXPECT_EQ(VH::grupoFiscal(resumo([](auto&) {}), false, true, true), G::verNfe);
  EXPECT_EQ(VH::grupoFiscal(resumo([](auto&) {}), false, true, false), G::verNfceEmitirVinculada);
  // Both flags are set on purpose: correcting and resending comes before viewing the contingency,
  // which is offered when it stands alone.
  EXPECT_EQ(VH::grupoFiscal(resumo([](auto& s) {
                              s.podeCorrigirReenviar = true;
                              s.emContingencia = true;
                            }),
                            false, false, false),
            G::corrigirReenviar);
  EXPECT_EQ(VH::grupoFiscal(resumo([](auto& s) { s.emContingencia = true; }), false, false, false), G::verContingencia);

  // without a summary the documents decide
  FiscalDocumentoModel nfce;
  nfce.modelo = QStringLiteral("65");
  nfce.statusFiscal = StatusDocumentoFiscal::autorizado;
  nfce.tipoEmissao = QStringLiteral("9");
  // The document is authorised in both calls, so its model must be what makes it count for one
  // kind and not for the other.
  EXPECT_TRUE(VH::temNfcAutorizada(std::nullopt, {nfce}));
  EXPECT_FALSE(VH::temNfeAutorizada(std::nullopt, {nfce}));
  EXPECT_EQ(VH::badgeDocumento(nfce).texto, QStringLiteral("AUTORIZADA"));
  VendaModel v;
  EXPECT_EQ(VH::eventosFiscais(nfce, v).size(), 3);  // started, authorised, contingency

  FiscalDocumentoModel rejeitado;
  // No status code is set, only a reason. The event must show dashes for the code and still carry
  // the reason beneath.
  rejeitado.statusFiscal = StatusDocumentoFiscal::rejeitado;
  rejeitado.xmotivo = QStringLiteral("Duplicidade");
  const auto ev = VH::eventosFiscais(rejeitado, v);
  ASSERT_EQ(ev.size(), 2);
  EXPECT_EQ(ev.at(1).valor, QStringLiteral("cStat ---"));
  EXPECT_EQ(ev.at(1).sub, QStringLiteral("Duplicidade"));
}

TEST(VendasHistoricoDetalhe, StatusAndFigures) {
  VendaModel v;
  VendaItemModel i;
  // One line of 4.5 units: items count lines, hence the singular "1 item", while the volume is the
  // quantity.
  i.quantidade = 4.5;
  v.itens = {i};
  EXPECT_EQ(VH::itensVolumes(v),
            QStringLiteral("1 item (") + CurrencyFormatter::formatQuantity(4.5) + QStringLiteral(" un)"));
  v.status = StatusVenda::SUSPENSA;
  EXPECT_EQ(VH::statusDetalhe(v).bannerTitulo, QStringLiteral("VENDA EM ESPERA (SUSPENSA)"));
  // The same sale, now finalised, must lose the banner and leave the colour of the total unset.
  v.status = StatusVenda::FINALIZADA;
  EXPECT_TRUE(VH::statusDetalhe(v).bannerTitulo.isEmpty());
  EXPECT_FALSE(VH::statusDetalhe(v).corTotal);
  EXPECT_EQ(VH::fiscalKpi(std::nullopt).texto, QStringLiteral("Sem documento fiscal"));
}
