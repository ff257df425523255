// The receipt and voucher texts: layout at the paper's columns, status variants, and the
// card receipts and PIX voucher reaching the printer.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "doubles/impressora_fake.h"
#include "services/printing/impressao_service.h"
#include "test_paths.h"

namespace {

// The tests share March 2026, so d is the day of that month. The result is in local time, which
// keeps expected texts such as "14/03/2026 11:05:09" the same in any time zone.
QDateTime horaLocal(int d, int h, int m, int s = 0) { return QDateTime(QDate(2026, 3, d), QTime(h, m, s)); }

// Only the paper text varies. The tests expect 44 columns for texts with "80mm" and 30 for texts
// with "58mm", whatever follows in brackets. impressoraNome is left at its own default, which the
// last test of the fixture relies on.
ConfiguracaoImpressao config(const QString& papel = QStringLiteral("80mm (Bobina Padrão)")) {
  ConfiguracaoImpressao c;
  c.nomeFantasia = QStringLiteral("Padaria São João");
  c.razaoSocial = QStringLiteral("Panificação São João Ltda");
  c.nomeEstabelecimento = c.nomeFantasia;
  c.cnpjCpf = QStringLiteral("12345678000195");
  c.inscricaoEstadual = QStringLiteral("123456789");
  c.endereco = QStringLiteral("Rua das Flores, 10, Centro");
  c.telefone = QStringLiteral("11987654321");
  c.mensagemComprovante = QStringLiteral("Obrigado pela preferência!");
  c.tamanhoPapel = papel;
  return c;
}

// Money is in centavos. The gross value is rounded before the discount comes off: 1.5 x 1000 gives
// 1500, and 2 x 1875 - 500 gives 3250. The discount is for the whole line, not for each unit.
VendaItemModel item(const char* codigo, const char* descricao, double q, qint64 unit, qint64 desc = 0) {
  VendaItemModel i;
  i.codigoProduto = QString::fromUtf8(codigo);
  i.descricaoProduto = QString::fromUtf8(descricao);
  i.quantidade = q;
  i.precoUnitarioCentavos = unit;
  i.descontoCentavos = desc;
  i.totalCentavos = qRound64(q * unit) - desc;
  return i;
}

VendaPagamentoModel pagamento(const char* nome, qint64 valor) {
  VendaPagamentoModel p;
  p.formaPagamentoNome = QString::fromUtf8(nome);
  p.valorCentavos = valor;
  return p;
}

VendaModel venda() {
  VendaModel v;
  v.id = QStringLiteral("0190f0aa-1111-7000-8000-000000000001");
  v.numeroVenda = QStringLiteral("000123");
  v.dataHora = horaLocal(14, 9, 30);
  v.usuarioNome = QStringLiteral("Maria");
  v.terminalNome = QStringLiteral("Caixa 01");
  v.itens = {item("7891", "Pão francês", 1.5, 1000), item("22", "Café moído 500g", 2, 1875, 500),
             item("3", "Açúcar", 1, 500)};
  // The subtotal is gross: 1500 + 3750 + 500 = 5750. Taking off the 500 discount leaves 5250, the
  // same as the single cash payment. Change an item in the list and these sums, the payment, both
  // golden files and many expected lines have to follow.
  v.subtotalCentavos = 1500 + 3750 + 500;
  v.descontoCentavos = 500;
  v.totalCentavos = v.subtotalCentavos - v.descontoCentavos;  // 52,50
  v.pagamentos = {pagamento("Dinheiro", 5250)};
  return v;
}

// ImpressaoService is one shared instance, so the fixture lends it a fixed clock for each test and
// takes it back afterwards. Without this, lines that print the current time would differ on each
// run.
class ImpressaoTextosTest : public ::testing::Test {
 protected:
  void SetUp() override { ImpressaoService::instance().definirRelogio(&relogio_); }
  // The clock is a member of the fixture, so the service has to drop its pointer before the
  // fixture is destroyed.
  void TearDown() override { ImpressaoService::instance().definirRelogio(nullptr); }

  // Fills in the arguments the tests don't vary. "Dinheiro" is the method text that shows up when
  // the sale has no payments. The compiler won't notice a swap of troco with recebido, or of doc
  // with nome, as the types are the same.
  QString cupom(const VendaModel& v, const ConfiguracaoImpressao& c, qint64 troco = 0, qint64 recebido = 0,
                const std::optional<QString>& doc = std::nullopt, const std::optional<QString>& nome = std::nullopt) {
    return ImpressaoService::instance().formatarCupomVenda(doc, nome, c, QStringLiteral("Dinheiro"), v.itens,
                                                           std::nullopt, std::nullopt, troco, recebido, v);
  }

  // The clock holds UTC, yet receipts show local time: this instant has to come out as 14/03/2026
  // 10:00:05.
  ManualClock relogio_{horaLocal(14, 10, 0, 5).toUTC()};
};

// Empty lines are kept by split, so an index in this list is a real line position on the paper.
// One test depends on that to check which line follows the title.
QStringList linhas(const QString& texto) { return texto.split(QLatin1Char('\n')); }

// Compares whole lines, so indentation, padding and markup tags all count. Where a test uses
// contains on the full text instead, the piece may sit inside a longer line.
bool temLinha(const QString& texto, const QString& linha) { return linhas(texto).contains(linha); }

// Pads on the left only, and the division rounds down: "Volte Sempre!" has 13 characters, so at 44
// columns it gets (44 - 13) / 2 = 15 spaces and nothing after it. Text as wide as w or wider gets
// no padding.
QString centro(const QString& s, int w) { return QString((w - s.size()) / 2, QLatin1Char(' ')) + s; }

// Puts a at the left edge and b at the right. "  Troco:" (8) and "R$ 7,50" (7) at 44 columns leave
// 29 spaces between them. When the two don't fit, one space still parts them and the line runs
// past w, with nothing cut.
QString row(const QString& a, const QString& b, int w) {
  return a + QString(std::max<qsizetype>(1, w - a.size() - b.size()), QLatin1Char(' ')) + b;
}

}  // namespace

// A sale receipt printed at 44 and 30 columns, byte for byte.
TEST_F(ImpressaoTextosTest, SaleReceiptMatchesItsGoldenBytesAtBothWidths) {
  // Keep this handle for the whole test: the fake is the current backend only while it lives.
  auto fake = ImpressoraFake::instalar();
  // The same sale goes through both papers, each with its own reference file. The printer name
  // stays the same, so the width comes from the configuration alone.
  for (const auto& [papel, arquivo] : {std::pair{"80mm (Bobina Padrão)", "cupom_venda_44.bin"},
                                       std::pair{"58mm (Bobina Estreita)", "cupom_venda_30.bin"}}) {
    // 750 is the change and 6000 the amount received, which agrees with the sale total of 5250.
    const QString texto = cupom(venda(), config(QString::fromUtf8(papel)), 750, 6000, QStringLiteral("529.982.247-25"),
                                QStringLiteral("joão da silva"));
    // This has to be an ASSERT, because the next line reads the last job and the list must not be
    // empty.
    ASSERT_TRUE(ImpressaoService::instance().imprimirCupom(texto, QStringLiteral("Termica-80mm")).sucesso());
    // These are the bytes sent to the printer, so the comparison covers the conversion of accents
    // and the control codes as well as the layout.
    const QByteArray impresso = fake->jobs().last().dados;
    QFile golden(QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/impressao/") + QString::fromUtf8(arquivo));
    // With no reference file the test still fails, but first it leaves the printed bytes in the
    // build folder. Nothing copies them into the fixtures, so a wrong receipt can't become the
    // reference by itself.
    if (!golden.open(QIODevice::ReadOnly)) {
      QFile novo(QStringLiteral(BALCORA_BINARY_DIR "/") + QString::fromUtf8(arquivo));
      if (novo.open(QIODevice::WriteOnly)) novo.write(impresso);
      FAIL() << "sem o arquivo de referência " << arquivo << "; gerado em " << novo.fileName().toStdString();
    }
    EXPECT_EQ(impresso, golden.readAll()) << texto.toStdString();
  }
}

TEST_F(ImpressaoTextosTest, SaleReceiptLayoutRules) {
  const QString largo = cupom(venda(), config(), 750, 6000);
  EXPECT_TRUE(temLinha(largo, row(QStringLiteral("   1,5 x R$ 10,00"), QStringLiteral("R$ 15,00"), 44)))
      << largo.toStdString();
  EXPECT_TRUE(temLinha(largo, QStringLiteral("01 7891 PAO FRANCES")));
  // The item discount has its own line under the coffee, the one item that has a discount.
  EXPECT_TRUE(temLinha(largo, row(QStringLiteral("   Desconto item:"), QStringLiteral("- R$ 5,00"), 44)));
  EXPECT_TRUE(temLinha(largo, row(QStringLiteral("  Valor Recebido:"), QStringLiteral("R$ 60,00"), 44)));
  EXPECT_TRUE(temLinha(largo, row(QStringLiteral("  Troco:"), QStringLiteral("R$ 7,50"), 44)));
  // Quantities are added up across the items, fractions included: 1.5 + 2 + 1 = 4.5. It is not the
  // number of lines, which would be 3.
  EXPECT_TRUE(temLinha(largo, row(QStringLiteral("Qtd. Total de Itens:"), QStringLiteral("4,5"), 44)));
  EXPECT_TRUE(temLinha(largo, centro(QStringLiteral("PADARIA SÃO JOÃO"), 44)));  // accents kept, folded at print
  // Unlike the trade name above, the configured message has already lost its accents in the text,
  // before any printing.
  EXPECT_TRUE(temLinha(largo, centro(QStringLiteral("Obrigado pela preferencia!"), 44)));
  EXPECT_FALSE(largo.contains(QLatin1Char('\r')));

  // received equal to the total: no "Valor Recebido"; no payments anywhere: the method text
  VendaModel semPagamentos = venda();
  semPagamentos.pagamentos.clear();
  const QString s = cupom(semPagamentos, config(), 0, semPagamentos.totalCentavos);
  EXPECT_FALSE(s.contains(QStringLiteral("Valor Recebido")));
  // The name comes from the method text that cupom passes, and the amount is the sale total, 5250.
  EXPECT_TRUE(temLinha(s, row(QStringLiteral("  - Dinheiro"), QStringLiteral("R$ 52,50"), 44)));

  // narrow paper: no code, no item discount line, "x" without spaces, big banners over 15
  VendaModel rascunho = venda();
  rascunho.status = StatusVenda::EM_ABERTO;
  const QString estreito = cupom(rascunho, config(QStringLiteral("58mm")));
  EXPECT_TRUE(temLinha(estreito, QStringLiteral("01 PAO FRANCES")));
  EXPECT_TRUE(temLinha(estreito, row(QStringLiteral("  1,5xR$ 10,00"), QStringLiteral("R$ 15,00"), 30)));
  EXPECT_FALSE(estreito.contains(QStringLiteral("Desconto item")));
  // The 17 characters of the banner are over the limit of 15, so it is written without padding.
  // The tags sit on the same line as the text, and temLinha needs them in this exact order.
  EXPECT_TRUE(
      temLinha(estreito, QStringLiteral("<<REVERSE_ON>><<BIG_ON>>VENDA EM RASCUNHO<<BIG_OFF>><<REVERSE_OFF>>")));
  // This title does fit: 26 characters plus two spaces on each side fill the 30 columns. The tags
  // take no columns.
  EXPECT_TRUE(temLinha(estreito, QStringLiteral("<<REVERSE_ON>>  DOCUMENTO SEM VALOR FISCAL  <<REVERSE_OFF>>")));
  EXPECT_TRUE(estreito.contains(QStringLiteral("RASCUNHO (EM ABERTO)")));
  EXPECT_TRUE(estreito.contains(QStringLiteral("TOTAL PREVISTO:")));
  EXPECT_TRUE(estreito.contains(QStringLiteral("RETOME NO PDV PARA FINALIZAR")));
  EXPECT_FALSE(estreito.contains(QStringLiteral("Obrigado")));

  // a pending cancellation prints as a finished sale; an empty number prints the id
  VendaModel pendente = venda();
  pendente.status = StatusVenda::CANCELAMENTO_PENDENTE;
  pendente.numeroVenda.clear();
  const QString p = cupom(pendente, config());
  EXPECT_TRUE(p.contains(QStringLiteral("Venda: #0190f0aa-1111-7000-8000-000000000001")));
  EXPECT_FALSE(p.contains(QStringLiteral("STATUS:")));
  EXPECT_TRUE(p.contains(QStringLiteral("COMPROVANTE DE VENDA")));

  VendaModel cancelada = venda();
  cancelada.status = StatusVenda::CANCELADA;
  const QString c = cupom(cancelada, config());
  EXPECT_TRUE(c.contains(QStringLiteral("PAGAMENTO (ESTORNADO):")));
  EXPECT_TRUE(c.contains(QStringLiteral("PRODUTOS DEVOLVIDOS AO ESTOQUE")));
  // A cancelled sale shows nothing to pay, though its model still holds a total of 5250.
  EXPECT_TRUE(c.contains(row(QStringLiteral("TOTAL A PAGAR:"), QStringLiteral("R$ 0,00"), 44)));
}

// Checks which customer lines appear. The generic consumer names are treated as no name, whatever
// their case, while a document is printed even when the name is left out.
TEST_F(ImpressaoTextosTest, SaleReceiptCustomerAndMessageLines) {
  struct Caso {
    std::optional<QString> nome;
    std::optional<QString> doc;
    QString clienteEsperado;  // empty: no "Cliente:" line
    QString docEsperado;      // empty: no document line
  };
  // Eleven digits are printed with CPF punctuation. The nine-digit document stays as typed and
  // still gets the CPF label, and the 14-character ones get the CNPJ label.
  const Caso casos[] = {
      {QStringLiteral("consumidor final"),
       QStringLiteral("52998224725"),
       {},
       QStringLiteral("CPF na Nota: 529.982.247-25")},
      {QStringLiteral("Consumidor Não Identificado"), std::nullopt, {}, {}},
      {QStringLiteral("José Ávila"), QStringLiteral("123456789"), QStringLiteral("Cliente: JOSE AVILA"),
       QStringLiteral("CPF na Nota: 123456789")},
      {std::nullopt, QStringLiteral("11.222.333/0001-81"), {}, QStringLiteral("CNPJ na Nota: 11.222.333/0001-81")},
      // an alphanumeric CNPJ keeps its letters
      {QStringLiteral("Loja X"), QStringLiteral("12.ABC.345/01DE-35"), QStringLiteral("Cliente: LOJA X"),
       QStringLiteral("CNPJ na Nota: 12.ABC.345/01DE-35")},
  };
  for (const auto& c : casos) {
    const QString t = cupom(venda(), config(), 0, 0, c.doc, c.nome);
    const auto ls = linhas(t);
    // Gives the first line with this prefix, or a null string. Qt treats null and empty strings as
    // equal, so a missing line matches an empty expected value.
    const auto achar = [&](const QString& prefixo) {
      for (const auto& l : ls)
        if (l.startsWith(prefixo)) return l;
      return QString();
    };
    EXPECT_EQ(achar(QStringLiteral("Cliente: ")), c.clienteEsperado) << c.nome.value_or("-").toStdString();
    // Joining both searches also catches a receipt that prints a CPF line and a CNPJ line
    // together, as the joined text would match neither expected value.
    EXPECT_EQ(achar(QStringLiteral("CPF na Nota")) + achar(QStringLiteral("CNPJ na Nota")), c.docEsperado)
        << c.doc.value_or("-").toStdString();
  }

  ConfiguracaoImpressao vazia = config();
  // An empty message doesn't leave a gap: two default closing lines are printed in its place.
  vazia.mensagemComprovante.clear();
  const QString t = cupom(venda(), vazia);
  EXPECT_TRUE(temLinha(t, centro(QStringLiteral("Obrigado pela preferencia!"), 44)));
  EXPECT_TRUE(temLinha(t, centro(QStringLiteral("Volte Sempre!"), 44)));
  ConfiguracaoImpressao acentuada = config();
  acentuada.mensagemComprovante = QStringLiteral("Volte já, é nóis!");
  EXPECT_TRUE(cupom(venda(), acentuada).contains(QStringLiteral("Volte ja, e nois!")));
  // a name as wide as the paper is written as it is
  ConfiguracaoImpressao longo = config();
  longo.nomeFantasia = QString(44, QLatin1Char('N'));
  EXPECT_TRUE(temLinha(cupom(venda(), longo), QString(44, QLatin1Char('N'))));
}

TEST_F(ImpressaoTextosTest, OnAccountReturnAndCancellationVouchers) {
  auto& s = ImpressaoService::instance();
  VendaModel v = venda();
  // Set to the sum of the two payments below, 3000 + 2000. The items are not changed to agree with
  // it.
  v.totalCentavos = 5000;
  v.clienteId = QStringLiteral("0190f0aa-2222-7000-8000-0000000000ff");
  const QList<VendaPagamentoModel> pags{pagamento("Crediário / Fiado", 3000), pagamento("Dinheiro", 2000)};
  const QString prazo =
      s.formatarComprovanteVendaPrazo(std::nullopt, config(), v.itens, std::nullopt, pags, std::nullopt, v);
  // The bold tags stand outside the padded row, so the 44 columns are counted on the visible text
  // only.
  EXPECT_TRUE(temLinha(prazo, QStringLiteral("<<BOLD_ON>>") +
                                  row(QStringLiteral("VALOR NO FIADO:"), QStringLiteral("R$ 30,00"), 44) +
                                  QStringLiteral("<<BOLD_OFF>>")));
  EXPECT_TRUE(temLinha(prazo, row(QStringLiteral("  Dinheiro:"), QStringLiteral("R$ 20,00"), 44)));
  EXPECT_TRUE(temLinha(prazo, QStringLiteral("Codigo: 0190f0aa")));
  // Thirty days after the sale of 14/03/2026: 17 days to the end of March, then 13 in April.
  EXPECT_TRUE(temLinha(prazo, row(QStringLiteral("Vencimento:"), QStringLiteral("13/04/2026"), 44)));
  EXPECT_TRUE(temLinha(prazo, row(QStringLiteral("  "), QStringLiteral("1,5 x R$ 10,00  R$ 15,00"), 44)));
  // The sale has a customer id but no name, and the voucher falls back to the generic consumer.
  EXPECT_TRUE(temLinha(prazo, QStringLiteral("Nome: CONSUMIDOR FINAL")));

  // only on account; a payment named with an accent in the keyword is not on account
  const QString so = s.formatarComprovanteVendaPrazo(std::nullopt, config(), v.itens, std::nullopt,
                                                     {pagamento("FIADO", 5000)}, std::nullopt, v);
  EXPECT_TRUE(temLinha(so, row(QStringLiteral("Outras Formas:"), QStringLiteral("Nenhuma (100% a prazo)"), 44)));
  const QString acento =
      s.formatarComprovanteVendaPrazo(std::nullopt, config(QStringLiteral("58mm")), v.itens, std::nullopt,
                                      {pagamento("CRÉDITO LOJA", 5000)}, std::nullopt, v);
  // The payment is listed among the other forms, with its accent dropped. The next check shows
  // that the amount on account is still R$ 50,00 when no payment is recognised as on account.
  EXPECT_TRUE(temLinha(acento, row(QStringLiteral("  CREDITO LOJA:"), QStringLiteral("R$ 50,00"), 30)));
  EXPECT_TRUE(acento.contains(row(QStringLiteral("VALOR NO FIADO:"), QStringLiteral("R$ 50,00"), 30)));
  EXPECT_TRUE(temLinha(acento, QStringLiteral("<<REVERSE_ON>> COMPROVANTE DE VENDA A PRAZO <<REVERSE_OFF>>")));
  EXPECT_TRUE(temLinha(acento, QStringLiteral("PAO FRANCES")));

  DevolucaoVendaModel d;
  d.id = QStringLiteral("abc");
  d.numeroVenda = QStringLiteral("000123");
  d.isTotal = true;
  // An empty reason must remove the "Motivo:" line altogether, not print it blank.
  d.motivo.clear();
  d.valorTotalCentavos = 1500;
  ItemDevolucaoModel di;
  di.codigoProduto = QStringLiteral("7891");
  di.descricaoProduto = QStringLiteral("Pão francês");
  di.quantidadeDevolver = 1.5;
  di.precoUnitarioCentavos = 1000;
  di.totalCentavos = 1500;
  d.itens = {di};
  const QString dev = s.formatarCupomDevolucao(std::nullopt, config(), d, std::nullopt);
  EXPECT_TRUE(dev.contains(QStringLiteral("COMPROVANTE DE ESTORNO TOTAL")));
  EXPECT_TRUE(temLinha(dev, row(QStringLiteral("Devolucao ID:"), QStringLiteral("#abc"), 44)));
  // No operator is given here, so the word "Caixa" stands in for the name.
  EXPECT_TRUE(temLinha(dev, row(QStringLiteral("Operador:"), QStringLiteral("Caixa"), 44)));
  EXPECT_FALSE(dev.contains(QStringLiteral("Motivo:")));
  EXPECT_TRUE(
      temLinha(dev, row(QStringLiteral("    RETORNO AO ESTOQUE"), QStringLiteral("1,5 x R$ 10,00  R$ 15,00"), 44)));

  ResumoCancelamentoVenda c;
  c.motivo = QStringLiteral("Cliente desistiu da compra");
  c.solicitadoPor = QStringLiteral("João");
  c.iniciadoEm = horaLocal(14, 11, 5, 9);
  // One stage for each label: RUNNING prints as [PENDENTE], SUCCESS as [OK] and TIMEOUT_UNKNOWN as
  // [FALHA]. A timeout with an unknown outcome is therefore not shown as still pending.
  c.etapas = {{QStringLiteral("Estorno do cartão"), QStringLiteral("RUNNING")},
              {QStringLiteral("Estoque"), QStringLiteral("SUCCESS")},
              {QStringLiteral("NFC-e"), QStringLiteral("TIMEOUT_UNKNOWN")}};
  const QString canc = ImpressaoService::gerarTextoComprovanteCancelamentoVenda(c, config(QStringLiteral("58mm")), v);
  EXPECT_TRUE(temLinha(canc, QStringLiteral("[PENDENTE] Estorno do cartao")));
  EXPECT_TRUE(temLinha(canc, QStringLiteral("[OK] Estoque")));
  EXPECT_TRUE(temLinha(canc, QStringLiteral("[FALHA] NFC-e")));
  // The date is iniciadoEm from the summary. The fixture's clock stands at 10:00:05, so a mix-up
  // of the two would show here.
  EXPECT_TRUE(temLinha(canc, row(QStringLiteral("Data Cancelamento:"), QStringLiteral("14/03/2026 11:05:09"), 48)));
  EXPECT_TRUE(temLinha(canc, row(QStringLiteral("Operador:"), QStringLiteral("Joao"), 48)));
  EXPECT_FALSE(canc.contains(QStringLiteral("Supervisor:")));
  EXPECT_TRUE(temLinha(canc, QString(48, QLatin1Char('='))));  // 48 columns on any paper
  // This voucher is plain text: unlike the sale receipts, it carries no markup tags.
  EXPECT_FALSE(canc.contains(QStringLiteral("<<")));
}

TEST_F(ImpressaoTextosTest, CashSummaryOpenAndClosed) {
  auto& s = ImpressaoService::instance();
  CaixaModel c;
  c.id = QStringLiteral("0190f0bb-3333-7000-8000-000000000000");
  c.status = CaixaModel::kAberto;
  c.dataAbertura = horaLocal(14, 8, 0);
  c.valorAberturaCentavos = 10000;
  c.totalVendasCentavos = 4000;
  MovimentacaoCaixaModel dev;
  dev.tipo = TipoMovimentacaoCaixa::DEVOLUCAO;
  dev.dataHora = horaLocal(14, 14, 5);
  dev.descricao = QStringLiteral("Devolução venda 12");
  dev.valorCentavos = 1200;
  // Copied from the refund, so both have the same time and amount, and only the type and
  // description can make their lines differ.
  MovimentacaoCaixaModel sup = dev;
  sup.tipo = TipoMovimentacaoCaixa::SUPRIMENTO;
  sup.descricao = QStringLiteral("Troco");
  const QString aberto = s.formatarResumoCaixa(c, config(), {dev, sup}, std::nullopt);
  EXPECT_TRUE(aberto.contains(QStringLiteral("RESUMO DE CAIXA (PARCIAL)")));
  // There is no session number yet, so the first eight characters of the id identify the register.
  // Once numeroSessao is set below, it takes their place.
  EXPECT_TRUE(aberto.contains(QStringLiteral("CAIXA #0190f0bb")));
  EXPECT_TRUE(temLinha(aberto, row(QStringLiteral("Consulta Em:"), QStringLiteral("14/03/2026 10:00:05"), 44)));
  EXPECT_TRUE(temLinha(aberto, row(QStringLiteral("Vendas no Turno:"), QStringLiteral("R$ 40,00"), 44)));
  // The type tag is padded to four characters, "DEV " and "SUPR", so that the times line up.
  EXPECT_TRUE(temLinha(aberto, QStringLiteral("  [DEV  14:05] Devolucao venda 12: R$ 12,00")));
  EXPECT_TRUE(temLinha(aberto, QStringLiteral("  [SUPR 14:05] Troco: R$ 12,00")));
  EXPECT_FALSE(aberto.contains(QStringLiteral("Valor Conferido")));
  EXPECT_FALSE(aberto.contains(QStringLiteral("Operador:")));

  TotalFormaPagamentoModel pix;
  pix.nome = QStringLiteral("Pix Crédito");
  pix.quantidadeVendas = 3;
  pix.totalCentavos = 4000;
  c.totaisPorForma = {pix};
  c.numeroSessao = QStringLiteral("SESSAO-0007");
  c.valorEsperadoCentavos = 12500;
  // Shortage, exact and surplus. The difference is counted minus expected, for example 10000 -
  // 12500 = -2500, and it prints without its sign because the label carries it. The LL suffixes
  // matter: the three tuples must have identical types for the braced list to compile.
  for (const auto& [informado, diferenca, linha] :
       {std::tuple{10000LL, -2500LL, row(QStringLiteral("Falta de Caixa (-):"), QStringLiteral("R$ 25,00"), 30)},
        std::tuple{12500LL, 0LL, row(QStringLiteral("Diferenca:"), QStringLiteral("R$ 0,00 (Exato)"), 30)},
        std::tuple{13000LL, 500LL, row(QStringLiteral("Sobra de Caixa (+):"), QStringLiteral("R$ 5,00"), 30)}}) {
    const CaixaModel f = c.fechadoEm(horaLocal(14, 18, 0), informado, diferenca);
    const QString t = s.formatarResumoCaixa(f, config(QStringLiteral("58mm")), {}, QStringLiteral("Maria"));
    EXPECT_TRUE(t.contains(QStringLiteral("FECHAMENTO DE CAIXA")));
    EXPECT_TRUE(t.contains(QStringLiteral("CAIXA #SESSAO-0007")));
    EXPECT_TRUE(temLinha(t, row(QStringLiteral("Fechamento:"), QStringLiteral("14/03/2026 18:00:00"), 30)));
    EXPECT_TRUE(temLinha(t, row(QStringLiteral("Pix Credito (3x):"), QStringLiteral("R$ 40,00"), 30)));
    // Label and amount need 27 + 9 = 36 characters, more than the 30 columns, so this line is 37
    // wide with its single space.
    EXPECT_TRUE(temLinha(t, row(QStringLiteral("DINHEIRO ESPERADO (GAVETA):"), QStringLiteral("R$ 125,00"), 30)));
    EXPECT_TRUE(temLinha(t, row(QStringLiteral("Valor Conferido:"), CurrencyFormatter::formatCentavos(informado), 30)));
    EXPECT_TRUE(temLinha(t, linha)) << t.toStdString();
  }
}

TEST_F(ImpressaoTextosTest, PixAndElectronicPaymentVouchers) {
  auto& s = ImpressaoService::instance();
  ConfiguracaoImpressao c = config(QStringLiteral("A4"));
  // Forty characters on a 32-column voucher: the name is cut to the width, not wrapped.
  c.nomeFantasia = QString(40, QLatin1Char('L'));
  const QString pix =
      s.formatarComprovanteCobrancaPix(c, c.papel80mm(), QStringLiteral("000201PIX"), std::nullopt, 1990);
  EXPECT_TRUE(temLinha(pix, QString(32, QLatin1Char('-'))));  // only "80mm" is wide
  EXPECT_TRUE(
      temLinha(pix, QStringLiteral("<<BOLD_ON>>") + QString(32, QLatin1Char('L')) + QStringLiteral("<<BOLD_OFF>>")));
  EXPECT_TRUE(temLinha(pix, QStringLiteral("<<QRCODE_DATA:000201PIX>>")));
  EXPECT_TRUE(temLinha(
      pix, QStringLiteral("<<BIG_ON>>") + centro(QStringLiteral("R$ 19,90"), 32) + QStringLiteral("<<BIG_OFF>>")));
  // With no sale number passed, the line that would name the sale is left out.
  EXPECT_FALSE(pix.contains(QStringLiteral("Venda #")));

  PagamentoTransacaoModel t;
  t.provider = PaymentProviderType::MANUAL;
  t.paymentMethodTipo = QStringLiteral("CREDITO");
  t.installments = 3;
  t.cardLastFour = QStringLiteral("4242");
  t.amountCents = 5250;
  t.criadoEm = horaLocal(14, 9, 31, 2);
  const QString e = ImpressaoService::gerarTextoComprovantePagamentoEletronico(config(), QStringLiteral("000123"), t);
  // This voucher is 48 columns wide even though config() asks for 80mm paper, which gives 44 on a
  // sale receipt.
  EXPECT_TRUE(temLinha(e, row(QStringLiteral("Adquirente:"), QStringLiteral("Manual / Externo"), 48)));
  EXPECT_TRUE(temLinha(e, row(QStringLiteral("Parcelas:"), QStringLiteral("3x"), 48)));
  EXPECT_TRUE(temLinha(e, row(QStringLiteral("Cartao:"), QStringLiteral("**** **** **** 4242"), 48)));
  EXPECT_TRUE(temLinha(e, row(QStringLiteral("Operador:"), QStringLiteral("Caixa"), 48)));
  EXPECT_TRUE(temLinha(e, row(QStringLiteral("VALOR PAGO:"), QStringLiteral("R$ 52,50"), 48)));
  const auto ls = linhas(e);
  const qsizetype titulo = ls.indexOf(QStringLiteral("            COMPROVANTE DE PAGAMENTO"));
  // indexOf gives -1 for a missing title, and titulo + 1 would then quietly check the first line.
  ASSERT_GE(titulo, 0);
  EXPECT_EQ(ls[titulo + 1], QStringLiteral("              DOCUMENTO NAO FISCAL"));  // no copy line
  // A single instalment counts as paid in one go, so the line is left out instead of showing "1x".
  t.installments = 1;
  EXPECT_FALSE(ImpressaoService::gerarTextoComprovantePagamentoEletronico(config(), std::nullopt, t)
                   .contains(QStringLiteral("Parcelas")));
}

// How many copies come out depends on the provider and on the receipt text it supplied. The fake's
// job list grows through the test, so the counts and indexes below are cumulative.
TEST_F(ImpressaoTextosTest, CardReceiptsFollowTheProviderAndPixNeedsAPrinter) {
  auto fake = ImpressoraFake::instalar();
  auto& s = ImpressaoService::instance();
  PagamentoTransacaoModel t;
  t.provider = PaymentProviderType::TEF;
  t.amountCents = 1000;
  auto r = s.imprimirComprovantesCartao(config(), QStringLiteral("Termica-80mm"), QStringLiteral("Ana"),
                                        QStringLiteral("000123"), t);
  ASSERT_EQ(r.size(), 2);
  ASSERT_EQ(fake->jobs().size(), 2);
  EXPECT_TRUE(fake->jobs()[0].dados.contains("VIA DO CLIENTE"));
  EXPECT_TRUE(fake->jobs()[1].dados.contains("VIA DO ESTABELECIMENTO"));

  // For this provider, a transaction with no receipt text prints nothing, where TEF above got two
  // generated copies.
  t.provider = PaymentProviderType::STONE;
  EXPECT_TRUE(s.imprimirComprovantesCartao(config(), QStringLiteral("Termica-80mm"), {}, {}, t).isEmpty());
  EXPECT_EQ(fake->jobs().size(), 2);

  // Setting the store's text is enough to print both copies, with the customer's still first. The
  // trailing spaces must be trimmed, as the check wants the four line feeds right after the text.
  t.viaEstabelecimento = QStringLiteral("  VIA LOJA STONE  ");
  r = s.imprimirComprovantesCartao(config(), QStringLiteral("Termica-80mm"), {}, {}, t);
  ASSERT_EQ(fake->jobs().size(), 4);
  EXPECT_TRUE(fake->jobs()[2].dados.contains("VIA DO CLIENTE"));
  EXPECT_TRUE(fake->jobs()[3].dados.contains("VIA LOJA STONE\n\n\n\n"));

  ConfiguracaoImpressao sem = config();
  // This name means that there is no printer: the request is refused and no job reaches the
  // backend, so the count stays at 4.
  sem.impressoraNome = QStringLiteral("Sem Impressora");
  EXPECT_FALSE(s.imprimirCobrancaPix(sem, QStringLiteral("000201"), {}, 100).aceito());
  EXPECT_EQ(fake->jobs().size(), 4);
  // With impressoraNome untouched, the job goes to the fake's default printer.
  ConfiguracaoImpressao padrao = config();
  EXPECT_TRUE(s.imprimirCobrancaPix(padrao, QStringLiteral("000201"), QStringLiteral("7"), 100).sucesso());
  EXPECT_EQ(fake->jobs().last().impressora, QStringLiteral("Termica-80mm"));
}
