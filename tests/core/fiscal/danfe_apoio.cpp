/*
 * Builds the companies, settings, items and documents that the DANFE tests print, all from fixed
 * values so that the printed text can be compared literally. The keys are fixed 43-character
 * bodies completed by the program's own check digit helper. The two document builders combine a
 * key with lines made by item and derive the totals from those lines; a test then changes the
 * fields its case needs. Each call returns new values and nothing is shared, so those changes do
 * not reach other tests. Changing a constant here can break expected strings and stored golden
 * texts.
 */
#include "danfe_apoio.h"

#include "services/fiscal/fiscal_chave_acesso_helper.h"

namespace DanfeApoio {

// The body must have exactly 43 characters; the digit makes it 44, the length at which the tests
// expect a key to be printed in groups. Letters are accepted, as chaveNfeAlfanumerica passes some.
QString chaveValida(const QString& corpo43) {
  return corpo43 + QString::number(FiscalChaveAcessoHelper::calcularDigitoVerificador(corpo43));
}

// Reads as 15, 2603, 11222333000181, 65, 001, 000004567, 1, 12345678, in step with the March 2026
// date, the company's CNPJ, the model, the series and the number in nfceAutorizada. Change them
// together.
QString chaveNfce() { return chaveValida(QStringLiteral("1526031122233300018165001000004567112345678")); }
QString chaveNfe() { return chaveValida(QStringLiteral("1526031122233300018155001000001234187654321")); }
// Differs from chaveNfe in the state and the issuer's CNPJ; model, series and number are the same,
// so a test can put it into nfeAutorizada.
QString chaveNfeAlfanumerica() { return chaveValida(QStringLiteral("35260312ABC34501DE3555001000001234187654321")); }

EmpresaModel empresa() {
  EmpresaModel e;
  e.id = QStringLiteral("emp-1");
  e.cnpj = QStringLiteral("11222333000181");
  e.razaoSocial = QStringLiteral("Mercearia Açaí do Pará Ltda");
  e.nomeFantasia = QStringLiteral("Mercearia Açaí");
  e.inscricaoEstadual = QStringLiteral("15.123.456-7");
  e.logradouro = QStringLiteral("Avenida Nazaré");
  e.numero = QStringLiteral("1200");
  e.bairro = QStringLiteral("Nazaré");
  e.cidade = QStringLiteral("Belém");
  e.uf = QStringLiteral("PA");
  e.cep = QStringLiteral("66035170");
  e.telefone = QStringLiteral("91988887777");
  e.crt = QStringLiteral("1");
  return e;
}

// The QR test hands the same CSC and token to NfceQrCodeService to work out the address it
// expects, so it reads them from here and does not repeat them.
EmpresaFiscalConfigModel configFiscal() {
  EmpresaFiscalConfigModel c;
  c.empresaId = QStringLiteral("emp-1");
  c.ambiente = AmbienteFiscal::producao;
  c.cscNfce = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  c.cscIdToken = QStringLiteral("000001");
  return c;
}

FiscalDocumentoItemModel item(int n, const QString& codigo, const QString& descricao, double quantidade,
                              qint64 unitario) {
  FiscalDocumentoItemModel i;
  i.numeroItem = n;
  i.codigoProduto = codigo;
  i.descricao = descricao;
  i.ncm = QStringLiteral("19059090");
  i.cfop = QStringLiteral("5102");
  i.csosnCstIcms = QStringLiteral("102");
  i.unidadeComercial = QStringLiteral("UN");
  i.quantidadeComercial = quantidade;
  i.valorUnitarioComercialCentavos = unitario;
  // Prices are whole cents and the quantity may be fractional, so the product is rounded to a
  // cent: 0.5 x 3990 gives 1995. Discount, surcharge and tax are left for the caller to fill in.
  i.valorTotalBrutoCentavos = qRound64(quantidade * static_cast<double>(unitario));
  return i;
}

FiscalDocumentoModel nfceAutorizada() {
  FiscalDocumentoModel d;
  d.id = QStringLiteral("doc-1");
  d.modelo = QStringLiteral("65");
  d.serie = QStringLiteral("1");
  d.numero = 4567;
  d.chaveAcesso = chaveNfce();
  d.ambiente = QStringLiteral("PRODUCAO");
  d.dataEmissao = QDateTime(QDate(2026, 3, 25), QTime(14, 2, 11));
  d.statusFiscal = StatusDocumentoFiscal::autorizado;
  d.protocoloAutorizacao = QStringLiteral("115260000012345");
  d.dataAutorizacao = QDateTime(QDate(2026, 3, 25), QTime(14, 5, 9));
  d.naturezaOperacao = QStringLiteral("Venda de mercadoria");
  d.usuarioNome = QStringLiteral("João Caixa");
  d.terminalNome = QStringLiteral("Caixa 02");
  d.destinatarioCpfCnpj = QStringLiteral("123.456.789-09");
  d.destinatarioNome = QStringLiteral("Maria Conceição");

  FiscalDocumentoItemModel a = item(1, QStringLiteral("789100"), QStringLiteral("Pão de queijo"), 0.5, 3990);
  a.valorDescontoCentavos = 100;
  FiscalDocumentoItemModel b = item(2, QString(), QStringLiteral("Café torrado 500g"), 2, 1850);
  b.valorAcrescimoCentavos = 50;
  d.itens = {a, b};
  d.valorProdutosCentavos = a.valorTotalBrutoCentavos + b.valorTotalBrutoCentavos;  // 1995 + 3700
  // The document totals repeat the discount of the first item and the surcharge of the second;
  // keep both levels equal when changing one.
  d.valorDescontoCentavos = 100;
  d.valorOutrosCentavos = 50;
  // 5695 - 100 + 50 = 5645 cents.
  d.valorTotalCentavos = d.valorProdutosCentavos - 100 + 50;
  FiscalDocumentoPagamentoModel dinheiro;
  dinheiro.tPagSefaz = QStringLiteral("01");
  dinheiro.descricaoForma = QStringLiteral("Dinheiro");
  dinheiro.valorCentavos = 5000;
  FiscalDocumentoPagamentoModel cartao;
  cartao.tPagSefaz = QStringLiteral("03");
  cartao.descricaoForma = QStringLiteral("Cartão de Crédito");
  cartao.valorCentavos = 1000;
  d.pagamentos = {dinheiro, cartao};
  // 6000 is the cash plus the card, 5000 + 1000, so the change is 6000 - 5645 = 355. It has to
  // follow any change to the payments.
  d.valorTrocoCentavos = 6000 - d.valorTotalCentavos;
  d.qrcodeUrl = QStringLiteral("https://appnfc.sefa.pa.gov.br/portal/view/consultas/qrcode/consultaqrcode.faces?p=") +
                chaveNfce() + QStringLiteral("|2|1|1|0A1B2C3D4E5F60718293A4B5C6D7E8F901234567");
  d.urlConsultaChave = QStringLiteral("www.sefa.pa.gov.br/nfce/consulta");
  return d;
}

FiscalDocumentoModel nfeAutorizada(int itens) {
  FiscalDocumentoModel d;
  d.id = QStringLiteral("doc-55");
  d.modelo = QStringLiteral("55");
  d.serie = QStringLiteral("1");
  d.numero = 1234;
  d.chaveAcesso = chaveNfe();
  d.ambiente = QStringLiteral("PRODUCAO");
  d.dataEmissao = QDateTime(QDate(2026, 3, 25), QTime(9, 30, 0));
  d.statusFiscal = StatusDocumentoFiscal::autorizado;
  d.protocoloAutorizacao = QStringLiteral("115260000054321");
  d.dataAutorizacao = QDateTime(QDate(2026, 3, 25), QTime(14, 5, 9));
  d.naturezaOperacao = QStringLiteral("Venda de mercadoria adquirida");
  d.destinatarioCpfCnpj = QStringLiteral("12ABC34501DE35");
  d.destinatarioNome = QStringLiteral("Distribuidora Tapajós S.A.");
  d.destinatarioLogradouro = QStringLiteral("Rua dos Mundurucus");
  d.destinatarioNumero = QStringLiteral("45");
  d.destinatarioBairro = QStringLiteral("Batista Campos");
  d.destinatarioMunicipio = QStringLiteral("Belém");
  d.destinatarioUf = QStringLiteral("PA");
  d.destinatarioCep = QStringLiteral("66025-000");
  d.modFrete = QStringLiteral("9");
  for (int n = 1; n <= itens; ++n) {
    // Four digits with leading zeros, as in P0007, the pattern the page-break test searches for.
    // Quantity and price vary with n: item 1 is 2 x 1001 = 2002 cents, item 2 is 3 x 1002 = 3006.
    FiscalDocumentoItemModel i = item(n, QStringLiteral("P%1").arg(n, 4, 10, QLatin1Char('0')),
                                      QStringLiteral("Produto de teste número %1").arg(n), n % 3 + 1, 1000 + n);
    i.valorBcIcmsCentavos = i.valorTotalBrutoCentavos;
    i.aliquotaIcms = 18;
    // Rounded per item before it is added to the total: 18% of 2002 is 360.36, stored as 360.
    i.valorIcmsCentavos = qRound64(static_cast<double>(i.valorTotalBrutoCentavos) * 0.18);
    d.valorProdutosCentavos += i.valorTotalBrutoCentavos;
    d.valorIcmsCentavos += i.valorIcmsCentavos;
    d.itens << i;
  }
  // Worked out once, from the products. A test that sets freight or discount afterwards leaves
  // this total as it is; with no items the loop adds nothing.
  d.valorTotalCentavos = d.valorProdutosCentavos;
  return d;
}

}  // namespace DanfeApoio
