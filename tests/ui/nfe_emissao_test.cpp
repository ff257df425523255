// The NF-e emission page: its line and total arithmetic, what it hands to the emission, the
// draft and the preview, the XML import (untrusted files), and the page itself over a real
// local file with the SEFAZ stand-in answering.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/operation/operation_progress_controller.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/fiscal_documento_repository.h"
#include "screens/fiscal/nfe_emissao_dialog.h"
#include "screens/fiscal/nfe_emissao_estado.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screenshot.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_transmission_service.h"
#include "services/fiscal/nfe_itens_xml_leitura.h"
#include "services/fiscal/nfe_xml_parser_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/transmissao_fiscal_sefaz.h"
#include "services/fiscal/venda_fiscal_service.h"
#include "services/fiscal/xsd_validator.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/modal_impressao_exportacao.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

NfeItemUi linha(const QString& id, double q, double v, double d = 0, double icms = 0) {
  NfeItemUi i;
  i.id = id;
  i.codigo = QStringLiteral("C") + id;
  i.descricao = QStringLiteral("ITEM ") + id;
  i.ncm = QStringLiteral("09012100");
  i.cfop = QStringLiteral("5102");
  i.quantidade = q;
  i.valorUnitario = v;
  i.desconto = d;
  i.aliquotaIcms = icms;
  return i;
}

EmpresaModel empresaSp(const QString& cnpj = QStringLiteral("11222333000181")) {
  EmpresaModel e = empresaDoCenario(cnpj);
  return e;
}

TEST(NfeEmissaoEstadoTest, LinhaETotais) {
  NfeItemUi i = linha("1", 2, 10, 1, 12);
  i.csosnCstIcms = QStringLiteral("900");
  i.acrescimo = 0.5;
  EXPECT_DOUBLE_EQ(i.base(), 19.5);
  EXPECT_NEAR(i.valorIcms(), 2.34, 1e-9);
  EXPECT_EQ(i.totalCentavos(), 1950);
  NfeEmissaoEstado e;
  EXPECT_EQ(e.totalNfe(), 0);
  EXPECT_EQ(e.calculoIbpt().total, 0);
  e.itens << i;
  EXPECT_DOUBLE_EQ(e.baseIcms(), 19.5);  // the surcharge is in the base, as the document's
  EXPECT_DOUBLE_EQ(e.totalNfe(), 19.5);
  {
    // a code whose group has no ICMS takes no base or rate, whatever rate the line kept
    NfeEmissaoEstado sem;
    sem.itens << linha("2", 3, 3.33, 0, 12);
    ASSERT_EQ(sem.itens[0].csosnCstIcms, "102");
    EXPECT_DOUBLE_EQ(sem.itens[0].valorIcms(), 0);
    EXPECT_DOUBLE_EQ(sem.baseIcms(), 0);
    EXPECT_DOUBLE_EQ(sem.totalIcms(), 0);
    EXPECT_DOUBLE_EQ(sem.documentoRascunho().itens.first().aliquotaIcms, 0);
  }
  e.frete = QStringLiteral("12,50");
  EXPECT_DOUBLE_EQ(e.totalNfe(), 32.0);
  e.frete = QStringLiteral("abc");
  EXPECT_DOUBLE_EQ(e.totalNfe(), 19.5);
  EXPECT_EQ(linha("2", 3, 0.125).precoUnitarioCentavos(), 13);
  // sale item: product id falls back to the line id; the line carries its own discount once
  // (the surcharge travels as the sale's, a sale line has none)
  const VendaItemModel vi = i.toVendaItem();
  EXPECT_EQ(vi.produtoId, "1");
  EXPECT_EQ(vi.totalCentavos, 1900);
  EXPECT_EQ(vi.descontoCentavos, 100);
  // the copied document's gross total rounds quantity × rounded unit price
  e.itens = {linha("3", 3, 0.125)};
  e.empresa = empresaSp();
  EXPECT_EQ(e.documentoRascunho().itens.first().valorTotalBrutoCentavos, 39);
}

TEST(NfeEmissaoEstadoTest, PrefillNaoInventaNcmNemAliquota) {
  NfeEmissaoEstado e;
  e.empresa = empresaSp();  // CRT 1
  ProdutoModel zero(QStringLiteral("p-zero"), QStringLiteral("AGUA"), 100, 200, QStringLiteral("p-zero"));
  zero.ncm = QStringLiteral("22011000");
  zero.csosnCst = QStringLiteral("00");
  zero.aliquotaIcms = 0;
  ProdutoModel sete = zero;
  sete.id = QStringLiteral("p-sete");
  sete.csosnCst = QStringLiteral("500");
  sete.aliquotaIcms = 7;
  NfeEmissaoLeituras l;
  l.produto = [&](const QString& id) -> std::optional<ProdutoModel> {
    if (id == zero.id) return zero;
    if (id == sete.id) return sete;
    return std::nullopt;
  };
  VendaModel v;
  auto item = [](const QString& prod) {
    VendaItemModel i;
    i.produtoId = prod;
    i.codigoProduto = prod;
    i.descricaoProduto = prod;
    i.precoUnitarioCentavos = 200;
    return i;
  };
  v.itens = {item(zero.id), item(sete.id), item(QStringLiteral("apagado"))};
  e.preencherDadosDaVenda(v, l);
  ASSERT_EQ(e.itens.size(), 3);
  EXPECT_EQ(e.itens[0].csosnCstIcms, "102");  // CRT 1 turns 00 into 102
  EXPECT_EQ(e.itens[0].aliquotaIcms, 0);      // 0 is a real rate
  EXPECT_EQ(e.itens[1].csosnCstIcms, "500");
  EXPECT_EQ(e.itens[1].aliquotaIcms, 7);
  EXPECT_EQ(e.itens[2].ncm, "");  // a deleted product gets no invented NCM
  EXPECT_EQ(e.itens[2].aliquotaIcms, 0);
  EXPECT_EQ(e.itens[2].unidade, "UN");
  e.empresa->crt = QStringLiteral("3");
  e.preencherDadosDaVenda(v, l);
  EXPECT_EQ(e.itens[0].csosnCstIcms, "00");
}

// Copying a customer invents no place, number or registration.
TEST(NfeEmissaoEstadoTest, ClienteCopiadoSemValoresInventados) {
  NfeEmissaoEstado e;
  e.empresa = empresaSp();
  NfeEmissaoLeituras l;
  l.codigoMunicipio = [](const QString& c, const QString& uf) -> std::optional<QString> {
    if (c == QStringLiteral("São Paulo") && uf == QStringLiteral("SP")) return QStringLiteral("3550308");
    return std::nullopt;
  };
  ClienteModel c;
  c.id = QStringLiteral("c1");
  c.nome = QStringLiteral("MARIA");
  c.logradouro = QStringLiteral("Rua A");
  c.celular = QStringLiteral("11999990000");
  e.selecionarCliente(c, l);
  EXPECT_EQ(e.endereco, "Rua A");  // no "S/N" for a missing number
  EXPECT_EQ(e.ie, "Isento");
  EXPECT_EQ(e.ufDestinatario, "SP");  // the company's state
  EXPECT_EQ(e.municipio, "São Paulo");
  EXPECT_EQ(e.codigoMunicipio, "3550308");
  EXPECT_EQ(e.telefone, "11999990000");
  c.estadoSigla = QStringLiteral("rj");
  c.cidadeNome = QStringLiteral("Niterói");
  c.numero = QStringLiteral("10");
  c.bairro = QStringLiteral("Icaraí");
  c.rgIe = QStringLiteral("123");
  e.selecionarCliente(c, l);
  EXPECT_EQ(e.endereco, "Rua A, 10 - Icaraí");
  EXPECT_EQ(e.ufDestinatario, "RJ");
  EXPECT_EQ(e.uf, "RJ");
  EXPECT_EQ(e.codigoMunicipio, "");  // the look-up found nothing: left blank
  EXPECT_EQ(e.ie, "123");
  // without company nor customer state the recipient state stays unknown
  NfeEmissaoEstado semEmpresa;
  ClienteModel s;
  s.nome = QStringLiteral("SEM UF");
  semEmpresa.selecionarCliente(s, l);
  EXPECT_EQ(semEmpresa.ufDestinatario, "");
  // typing a state sets it; erasing it keeps the last one
  semEmpresa.setUf(QStringLiteral(" mg "));
  semEmpresa.setUf(QString());
  EXPECT_EQ(semEmpresa.ufDestinatario, "MG");
}

// What a standalone NF-e sends, and what is refused before anything is written.
TEST(NfeEmissaoEstadoTest, PedidoDeEmissaoERecusas) {
  NfeEmissaoEstado e;
  e.empresa = empresaSp();
  auto existe = [](const QString& id) { return id == QLatin1String("prod-cafe"); };
  NfeEmissaoLeituras l;
  QStringList consultas;
  l.codigoMunicipio = [&](const QString& c, const QString& uf) -> std::optional<QString> {
    consultas << c + "/" + uf;
    return QStringLiteral("3550308");
  };
  auto recusa = [&] {
    auto r = e.montarEmissao(l, existe);
    return std::holds_alternative<QString>(r) ? std::get<QString>(r).toStdString() : std::string();
  };
  e.cpfCnpj = QStringLiteral("529.982.247-25");
  EXPECT_EQ(recusa(), "Adicione ao menos 1 item na nota fiscal.");
  e.itens << linha("prod-cafe", 2, 18.9);
  const struct {
    const char* documento;
    bool aceito;
  } documentos[] = {{"529.982.247-25", true}, {"5299822472", false},        {"529982247251", false},
                    {"1122233300018", false}, {"11.222.333/0001-81", true}, {"12ABC34501DE35", true}};
  e.ufDestinatario = QStringLiteral("SP");
  for (const auto& d : documentos) {
    e.cpfCnpj = QString::fromUtf8(d.documento);
    EXPECT_EQ(recusa().empty(), d.aceito) << d.documento;
  }
  e.cpfCnpj = QStringLiteral("529.982.247-25");
  e.itens << linha("manual-1", 1, 10);
  e.itens.last().ncm.clear();
  EXPECT_EQ(recusa(), "Informe o NCM do item 2 (ITEM manual-1) antes de emitir a NF-e.");
  e.itens.last().ncm = QStringLiteral("61091000");
  e.ufDestinatario.clear();
  EXPECT_EQ(recusa(), "Informe a UF do destinatário antes de emitir a NF-e.");
  e.ufDestinatario = QStringLiteral("SP");

  e.endereco = QStringLiteral("Rua das Flores, 12 B - Centro Histórico");
  e.ie = QStringLiteral("ISENTO");
  e.transpPlaca = QStringLiteral("abc-1d23");
  e.transpUf = QStringLiteral("MG");
  auto r = std::get<NfeEmissaoPedido>(e.montarEmissao(l, existe));
  EXPECT_FALSE(r.derivada);
  EXPECT_EQ(r.opcoes.destinatarioCpfCnpj, "52998224725");
  EXPECT_EQ(r.opcoes.destinatarioNome, "Consumidor Final");
  EXPECT_EQ(r.venda.clienteNome, "");
  EXPECT_FALSE(r.opcoes.destinatarioIe.has_value());
  EXPECT_EQ(r.opcoes.destinatarioLogradouro, "Rua das Flores");
  EXPECT_EQ(r.opcoes.destinatarioNumero, "12 B");
  EXPECT_EQ(r.opcoes.destinatarioBairro, "Centro Histórico");
  EXPECT_EQ(r.opcoes.transpPlaca, "ABC1D23");
  EXPECT_EQ(r.opcoes.transpUfVeiculo, "MG");
  // the city is the company's and its code is looked up in the recipient's state
  EXPECT_EQ(r.opcoes.destinatarioMunicipio, "São Paulo");
  EXPECT_EQ(consultas, QStringList{"São Paulo/SP"});
  EXPECT_EQ(r.opcoes.destinatarioCodigoMunicipio, "3550308");
  EXPECT_EQ(r.venda.totalCentavos, 1000 + 3780);
  EXPECT_TRUE(r.venda.pagamentos.isEmpty());
  EXPECT_EQ(r.venda.formaPagamento, "À vista");
  EXPECT_TRUE(r.venda.numeroVenda.startsWith("NFE-"));
  // only the line whose product is missing becomes a catalogue entry, with no stock and no cost
  ASSERT_EQ(r.produtosAusentes.size(), 1);
  EXPECT_EQ(r.produtosAusentes[0].id, "manual-1");
  EXPECT_EQ(r.produtosAusentes[0].estoque, 0);
  EXPECT_EQ(r.produtosAusentes[0].precoCustoCentavos, 0);
  EXPECT_EQ(r.produtosAusentes[0].precoVendaCentavos, 1000);
  // a plate without the carrier's state sends no vehicle state
  e.transpUf.clear();
  EXPECT_FALSE(std::get<NfeEmissaoPedido>(e.montarEmissao(l, existe)).opcoes.transpUfVeiculo.has_value());
  // a fresh sale id each time
  EXPECT_NE(std::get<NfeEmissaoPedido>(e.montarEmissao(l, existe)).venda.id, r.venda.id);
}

TEST(NfeEmissaoEstadoTest, NfeVinculadaAceitaCincoCentavosDeDiferenca) {
  NfeEmissaoEstado e;
  e.empresa = empresaSp();
  e.cpfCnpj = QStringLiteral("52998224725");
  e.ufDestinatario = QStringLiteral("SP");
  e.itens << linha("prod-cafe", 1, 10);
  VendaModel v;
  v.numeroVenda = QStringLiteral("000123");
  VendaPagamentoModel pg;
  pg.formaPagamentoNome = QStringLiteral("Pix");
  pg.valorCentavos = 1005;
  v.pagamentos = {pg};
  e.venda = v;
  e.isDerivada = true;
  auto existe = [](const QString&) { return true; };
  for (qint64 total : {1005, 995}) {
    e.venda->totalCentavos = total;
    auto r = e.montarEmissao({}, existe);
    ASSERT_TRUE(std::holds_alternative<NfeEmissaoPedido>(r)) << total;
    // without a source document the plain road is taken
    EXPECT_FALSE(std::get<NfeEmissaoPedido>(r).derivada);
    EXPECT_EQ(std::get<NfeEmissaoPedido>(r).venda.id, v.id);
    EXPECT_EQ(std::get<NfeEmissaoPedido>(r).venda.pagamentos.first().formaPagamentoNome, "Pix");
  }
  e.venda->totalCentavos = 1006;
  auto r = e.montarEmissao({}, existe);
  ASSERT_TRUE(std::holds_alternative<QString>(r));
  EXPECT_TRUE(std::get<QString>(r).startsWith("Divergência de valores: o total da NF-e (R$"));
  e.venda->totalCentavos = 1000;
  FiscalDocumentoModel nfce;
  nfce.modelo = QStringLiteral("65");
  e.documentoOrigem = nfce;
  auto d = std::get<NfeEmissaoPedido>(e.montarEmissao({}, existe));
  EXPECT_TRUE(d.derivada);
  EXPECT_EQ(d.opcoes.documentoOrigem->id, nfce.id);
}

TEST(NfeEmissaoEstadoTest, ChaveProvisoriaComDigitoValido) {
  for (const char* cnpj : {"11222333000181", "12ABC34501DE35"}) {
    SCOPED_TRACE(cnpj);
    NfeEmissaoEstado e;
    e.empresa = empresaSp(QString::fromLatin1(cnpj));
    e.itens << linha("1", 1, 5);
    const FiscalDocumentoModel d = e.documentoPreVisualizacao();
    EXPECT_EQ(d.numero, 1);
    EXPECT_EQ(d.chaveAcesso.size(), 44);
    EXPECT_TRUE(FiscalChaveAcessoHelper::validarChaveAcesso(d.chaveAcesso));
    EXPECT_TRUE(d.chaveAcesso.startsWith("35"));
    EXPECT_EQ(d.chaveAcesso.mid(6, 14), QString::fromLatin1(cnpj));
    EXPECT_NE(e.documentoPreVisualizacao().chaveAcesso, d.chaveAcesso);  // a new random code each time
    // the company's state code comes from its UF when its own code is blank, never a fixed one
    e.empresa->codigoUfIbge.clear();
    e.empresa->uf = QStringLiteral("MG");
    EXPECT_TRUE(e.documentoPreVisualizacao().chaveAcesso.startsWith("31"));
    e.empresa->uf.clear();
    EXPECT_EQ(e.documentoPreVisualizacao().chaveAcesso, "");
    EXPECT_THROW(e.documentoXml(), AppException);
  }
}

QByteArray nfeXml(const QByteArray& dets, const QByteArray& prologo = {}) {
  return prologo + "<nfeProc><NFe><infNFe Id=\"NFe1\">" + dets + "</infNFe></NFe></nfeProc>";
}

TEST(NfeEmissaoEstadoTest, ImportacaoDeXmlLeSoOsItens) {
  const QByteArray tres = nfeXml(
      "<det nItem=\"1\"><prod><cProd>A1</cProd><xProd>CAFE</xProd><NCM>09012100</NCM><CFOP>5405</CFOP>"
      "<uCom>KG</uCom><qCom>2.5000</qCom><vUnCom>10.50</vUnCom><vDesc>1.00</vDesc></prod></det>"
      "<det nItem=\"2\"><prod><cProd>B2</cProd><qCom>abc</qCom></prod></det>"
      "<det nItem=\"3\"><imposto/></det>"
      "<det nItem=\"4\"><prod><cProd>C3</cProd><vUnCom>3</vUnCom></prod></det>");
  const NfeItensXmlLidos r = lerItensNfeXml(tres);
  EXPECT_EQ(r.elementosDet, 4);
  ASSERT_EQ(r.itens.size(), 3);
  EXPECT_EQ(r.itens[0].unidade, "KG");
  EXPECT_DOUBLE_EQ(r.itens[0].quantidade, 2.5);
  EXPECT_DOUBLE_EQ(r.itens[0].desconto, 1.0);
  EXPECT_EQ(r.itens[1].descricao, "Item");
  EXPECT_EQ(r.itens[1].cfop, "5102");
  EXPECT_DOUBLE_EQ(r.itens[1].quantidade, 1);
  NfeEmissaoEstado e;
  e.itens << linha("velha", 1, 1);
  e.aplicarItensXml(r);
  ASSERT_EQ(e.itens.size(), 3);
  EXPECT_EQ(e.itens[2].id, "3");
  EXPECT_EQ(e.itens[2].aliquotaIcms, 0);
  EXPECT_EQ(e.totalIcms(), 0);

  // outside input: an external entity is never fetched, malformed or oversized files are refused
  QTemporaryDir dir;
  QFile segredo(dir.filePath("segredo.txt"));
  ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
  segredo.write("TEXTO-SECRETO");
  segredo.close();
  const QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"file://" +
                         QUrl::toPercentEncoding(segredo.fileName(), "/") + "\">]>";
  try {
    const NfeItensXmlLidos comDtd = lerItensNfeXml(nfeXml("<det><prod><xProd>A&x;B</xProd></prod></det>", dtd));
    for (const auto& i : comDtd.itens) EXPECT_FALSE(i.descricao.contains("TEXTO-SECRETO"));
  } catch (const AppException&) {
    // refusing the entity is as good as leaving it out
  }
  const QByteArray grande(NfeXmlParserService::kTamanhoMaximoBytes + 1, ' ');
  const QByteArray casos[] = {"<nfeProc><det>", "\xff\xfe<a/>", grande};
  for (const QByteArray& c : casos) EXPECT_THROW(lerItensNfeXml(c), AppException);
  EXPECT_EQ(lerItensNfeXml("<nfeProc/>").elementosDet, 0);
}

// ---- the page over a real file

class NfeEmissaoPaginaTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get());
    inserirProdutos(db_);
    abrirCaixaDaEmissao(db_);
    // what the test does from here on reaches the other terminals
    guarda_.armar(db_);
    host_.resize(1400, 900);
    host_.show();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    pagina_.reset();
    QTest::qWait(5);
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  NfeEmissaoDialog* abrir(NfeEmissaoParametros p = {}) {
    NfeEmissaoLeituras l = NfeEmissaoLeituras::doBanco();
    l.outbox = &outbox_;
    pagina_ = std::make_unique<NfeEmissaoDialog>(
        p, [this] { ++fechamentos_; }, &host_, l);
    pagina_->resize(host_.size());
    pagina_->show();
    QSignalSpy carregado(pagina_.get(), &NfeEmissaoDialog::carregado);
    EXPECT_TRUE(carregado.wait(10000));
    return pagina_.get();
  }
  QString caminhoAutorizacao() const {
    return QUrl(SefazEndpointResolver::resolver(true, 55, ServicoSefaz::autorizacao, QStringLiteral("SP"),
                                                SefazHosts::carregar(db_))
                    .url())
        .path();
  }
  QDialog* dialogo(const QString& nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == nome) return d;
    if (pagina_)
      for (auto* d : pagina_->findChildren<QDialog*>(nome))
        if (d->isVisible()) return d;
    return nullptr;
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? -1 : r.first().first().toLongLong();
  }
  void preencherDestinatario(NfeEmissaoDialog* p) {
    auto& e = p->estado();
    e.cpfCnpj = QStringLiteral("529.982.247-25");
    e.nome = QStringLiteral("JOSE DA SILVA");
    e.ufDestinatario = QStringLiteral("SP");
    e.municipio = QStringLiteral("São Paulo");
    e.codigoMunicipio = QStringLiteral("3550308");
    e.endereco = QStringLiteral("Rua Vergueiro, 1000 - Liberdade");
    e.cep = QStringLiteral("04101-000");
    e.clienteSelecionado.reset();
  }
  bool emitir(NfeEmissaoDialog* p) {
    QSignalSpy fim(p, &NfeEmissaoDialog::emissaoConcluida);
    p->emitirNfe();
    return fim.wait(30000);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  OutboxDeTeste outbox_;
  QWidget host_;
  std::unique_ptr<NfeEmissaoDialog> pagina_;
  int fechamentos_ = 0;
};

// At 1366x768 under the program's theme the page has no sideways scroll, loaded with a customer,
// lines and texts: every field, the recipient's CEP among them, is on screen.
TEST_F(NfeEmissaoPaginaTest, APaginaCabeEm1366SemRolagemLateral) {
  AppliedTheme tema;
  host_.resize(1366, 768);
  auto* p = abrir();
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos) p->adicionarProduto(prod);
  p->estado().infComplementares = QStringLiteral("Entrega às 14h no portão B, doca 2");
  p->redesenhar();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  saveScreenshot(p, QStringLiteral("nfe-emissao-1366"));
  auto* rolagem = p->findChild<QScrollArea*>(QStringLiteral("nfeRolagem"));
  ASSERT_NE(rolagem, nullptr);
  EXPECT_EQ(rolagem->horizontalScrollBar()->maximum(), 0)
      << "formulário de " << rolagem->widget()->minimumSizeHint().width() << " px numa vista de "
      << rolagem->viewport()->width() << " px";
  // the CEP shows whole: its text area, inside the field's padding, holds all of it
  auto* cep = p->findChild<QLineEdit*>(QStringLiteral("nfeCep"));
  ASSERT_NE(cep, nullptr);
  QStyleOptionFrame opcao;
  opcao.initFrom(cep);
  opcao.rect = cep->rect();
  opcao.lineWidth = cep->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, cep);
  const QRect area = cep->style()->subElementRect(QStyle::SE_LineEditContents, &opcao, cep);
  EXPECT_GE(area.width() - 4, cep->fontMetrics().horizontalAdvance(cep->text()))
      << cep->text().toStdString() << " em " << area.width() << " px de texto";
  for (QWidget* w : rolagem->widget()->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->objectName().isEmpty()) continue;
    const QRect r(w->mapTo(rolagem->viewport(), QPoint(0, 0)), w->size());
    EXPECT_LE(r.right(), rolagem->viewport()->width()) << w->objectName().toStdString();
  }
}

// At 1366x768 under the program's theme the page's texts read whole: every caption of the item grid
// in its column (no "escrição do Produ"), the option each drop-down shows (the operation's nature
// with its CFOP among them) inside its box; a product's description longer than its column ends
// in "…" and reads whole in its tooltip.
TEST_F(NfeEmissaoPaginaTest, OsTitulosDaGradeEAsEscolhasLeemInteirosEm1366) {
  AppliedTheme tema;
  host_.resize(1366, 768);
  auto* p = abrir();
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos) p->adicionarProduto(prod);
  ASSERT_GE(p->estado().itens.size(), 2);
  // the widest figures a line holds
  NfeItemUi& longa = p->estado().itens[1];
  longa.descricao = QStringLiteral("BISCOITO RECHEADO SABOR CHOCOLATE COM MORANGO PACOTE FAMILIA 140G");
  longa.quantidade = 1250;
  longa.valorUnitario = 12345.67;
  longa.desconto = 1234.5;
  longa.acrescimo = 999.99;
  p->redesenhar();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  saveScreenshot(p, QStringLiteral("nfe-emissao-1366-grade"));
  QStringList cortes;
  auto* grade = p->findChild<QTableWidget*>(QStringLiteral("nfeTabelaItens"));
  ASSERT_NE(grade, nullptr);
  QHeaderView* cab = grade->horizontalHeader();
  for (int c = 0; c < grade->columnCount(); ++c) {
    const QString texto = grade->horizontalHeaderItem(c) ? grade->horizontalHeaderItem(c)->text() : QString();
    if (texto.isEmpty()) continue;
    QStyleOptionHeader opt;
    opt.initFrom(cab);
    opt.rect = QRect(0, 0, cab->sectionSize(c), cab->height());
    opt.section = c;
    opt.text = texto;
    const int espaco = cab->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, cab).width();
    const int quer = cab->fontMetrics().horizontalAdvance(texto);
    if (quer > espaco) cortes << QStringLiteral("coluna \"%1\" quer %2 px, tem %3").arg(texto).arg(quer).arg(espaco);
  }
  for (int r = 0; r < grade->rowCount(); ++r) {
    const QTableWidgetItem* it = grade->item(r, 2);
    ASSERT_NE(it, nullptr);
    const int espaco = grade->columnWidth(2) - 8;
    if (grade->fontMetrics().horizontalAdvance(it->text()) > espaco && it->toolTip() != it->text())
      cortes << QStringLiteral("descrição \"%1\" cortada sem dica").arg(it->text());
  }
  // each figure of a line inside its box, with the box's own 2 px either side
  for (QLineEdit* e : grade->findChildren<QLineEdit*>()) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const int largura = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() -
                        e->textMargins().left() - e->textMargins().right() - 4;
    if (e->fontMetrics().horizontalAdvance(e->text()) > largura)
      cortes << QStringLiteral("campo %1 \"%2\" em %3 px").arg(e->objectName(), e->text()).arg(largura);
  }
  // every option of every drop-down, as the closed box would show it once chosen: the official
  // natures (CFOP and name) among them
  int naturezas = 0;
  for (QComboBox* c : p->findChildren<QComboBox*>()) {
    if (!c->isVisible()) continue;
    if (c->objectName() == QLatin1String("nfeNatureza")) naturezas = c->count();
    for (int i = 0; i < c->count(); ++i) {
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      opt.editable = c->isEditable();
      opt.frame = c->hasFrame();
      opt.currentText = c->itemText(i);
      opt.subControls = QStyle::SC_All;
      const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
      const int quer = c->fontMetrics().horizontalAdvance(c->itemText(i));
      if (quer > campo.width() + 1)
        cortes << QStringLiteral("lista %1 \"%2\" quer %3 px, tem %4")
                      .arg(c->objectName(), c->itemText(i))
                      .arg(quer)
                      .arg(campo.width());
    }
  }
  EXPECT_GT(naturezas, 10);
  EXPECT_TRUE(cortes.isEmpty()) << cortes.size() << " textos cortados:\n"
                                << cortes.join(QLatin1Char('\n')).toStdString();
  // and still no sideways scroll
  auto* rolagem = p->findChild<QScrollArea*>(QStringLiteral("nfeRolagem"));
  ASSERT_NE(rolagem, nullptr);
  EXPECT_EQ(rolagem->horizontalScrollBar()->maximum(), 0);
}

// The item grid's number cells show their whole values under the program's field style (its
// padding is the theme's): each editor is as tall as its text needs inside its row.
TEST_F(NfeEmissaoPaginaTest, AsCelulasDeNumeroDaGradeMostramOValorInteiro) {
  const QString antes = qApp->styleSheet();
  struct Volta {
    QString folha;
    ~Volta() { qApp->setStyleSheet(folha); }
  } volta{antes};
  qApp->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #E2E8F0; padding: 12px 14px; }"));
  auto* p = abrir();
  ASSERT_FALSE(p->estado().produtos.isEmpty());
  p->adicionarProduto(p->estado().produtos.first());
  p->estado().itens[0].quantidade = 1;
  p->estado().itens[0].valorUnitario = 29.9;
  p->redesenhar();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  saveScreenshot(p, QStringLiteral("nfe-emissao-grade"));
  // Brazilian figures, as the rest of the screen writes them
  const QHash<QString, QString> esperados{{QStringLiteral("nfeQtd0"), QStringLiteral("1,00")},
                                          {QStringLiteral("nfeValor0"), QStringLiteral("29,90")},
                                          {QStringLiteral("nfeDesc0"), QStringLiteral("0,00")},
                                          {QStringLiteral("nfeAcresc0"), QStringLiteral("0,00")}};
  for (const char* nome : {"nfeQtd0", "nfeValor0", "nfeDesc0", "nfeAcresc0"}) {
    SCOPED_TRACE(nome);
    auto* e = p->findChild<QLineEdit*>(QString::fromLatin1(nome));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->text(), esperados.value(QString::fromLatin1(nome)));
    EXPECT_GE(e->height(), e->minimumSizeHint().height())
        << e->text().toStdString() << ": " << e->height() << " px de " << e->minimumSizeHint().height();
  }
}

TEST_F(NfeEmissaoPaginaTest, CarregaEmpresaEProdutosEMostraOsItens) {
  auto* p = abrir();
  const auto& e = p->estado();
  ASSERT_TRUE(e.empresa.has_value());
  EXPECT_EQ(e.ufDestinatario, "SP");
  EXPECT_EQ(e.municipio, "São Paulo");
  EXPECT_GE(e.produtos.size(), 2);
  for (const auto& prod : e.produtos) p->adicionarProduto(prod);
  p->estado().itens[0].quantidade = 3;
  p->estado().itens[0].desconto = 1.5;
  p->redesenhar();
  EXPECT_EQ(p->findChild<QLabel*>("nfeContagemItens")->text(), QString::number(e.itens.size()) + " itens");
  // typing a comma decimal in the quantity cell stores it; a negative number is ignored
  auto* qtd = p->findChild<QLineEdit*>("nfeQtd1");
  ASSERT_NE(qtd, nullptr);
  qtd->clear();
  QTest::keyClicks(qtd, "1,5");
  EXPECT_DOUBLE_EQ(p->estado().itens[1].quantidade, 1.5);
  qtd->clear();
  QTest::keyClicks(qtd, "-2");
  EXPECT_DOUBLE_EQ(p->estado().itens[1].quantidade, 1.5);
  EXPECT_EQ(p->findChild<QLabel*>("nfeTotalNfe")->text(), nfeReais(p->estado().totalNfe()));
  EXPECT_EQ(p->sugestoesProdutos("7891000315507").size(), 1);
  EXPECT_EQ(p->sugestoesProdutos("cafe").size(), 1);
  // the counter's rule: accents, case and word order aside
  EXPECT_EQ(p->sugestoesProdutos(QStringLiteral("Café")).size(), 1);
  EXPECT_EQ(p->sugestoesProdutos("torrado cafe").size(), 1);
  EXPECT_EQ(p->sugestoesProdutos("cafe moido").size(), 0);
  ClienteModel a, b;
  a.nome = QStringLiteral("joana souza");
  a.cpfCnpj = QStringLiteral("52998224725");
  b.nome = QStringLiteral("PEDRO");
  p->estado().clientes = {a, b};
  EXPECT_EQ(p->sugestoesClientes("JOANA").size(), 1);
  EXPECT_EQ(p->sugestoesClientes(QStringLiteral("souza Joaná")).size(), 1);
  EXPECT_EQ(p->sugestoesClientes("529.982").size(), 1);
  EXPECT_EQ(p->sugestoesClientes("xyz").size(), 0);
  EXPECT_EQ(p->sugestoesClientes("").size(), 0);
  saveScreenshot(p, "nfe_emissao_itens");
  p->removerItem(0);
  EXPECT_EQ(p->findChild<QLabel*>("nfeContagemItens")->text(),
            QString::number(e.itens.size()) + (e.itens.size() == 1 ? " item" : " itens"));
}

// The totals shown are the document's: three units at R$ 0,125 are stored as 3 x 13 = 39
// centavos, and the screen shows 39, not the 37.5 of the real numbers rounded to 38.
TEST_F(NfeEmissaoPaginaTest, OsTotaisMostradosSaoOsCentavosDoDocumento) {
  auto* p = abrir();
  ASSERT_FALSE(p->estado().produtos.isEmpty());
  p->adicionarProduto(p->estado().produtos.first());
  p->estado().itens[0].quantidade = 3;
  p->estado().itens[0].valorUnitario = 0.125;
  p->redesenhar();
  const FiscalDocumentoModel doc = p->estado().documentoRascunho();
  ASSERT_EQ(doc.itens.size(), 1);
  EXPECT_EQ(doc.itens.first().valorTotalBrutoCentavos, 39);
  EXPECT_EQ(doc.valorProdutosCentavos, 39);
  EXPECT_EQ(doc.valorTotalCentavos, 39);
  EXPECT_EQ(p->findChild<QLabel*>("nfeTotalNfe")->text(), nfeReais(double(doc.valorTotalCentavos) / 100.0));
  EXPECT_EQ(p->findChild<QLabel*>("nfeTotalNfe")->text(), QStringLiteral("R$ 0,39"));
  EXPECT_EQ(p->estado().itens[0].toVendaItem().totalCentavos, 39);
}

// Each outcome of the authority reaches its own dialog; a missing product is entered with no
// stock and no cost.
TEST_F(NfeEmissaoPaginaTest, DesfechosDaEmissao) {
  // the receipt is asked again at once: no real pauses between queries
  FiscalTransmissionService::Dependencias td;
  td.esperar = [](qint64) {};
  td.limiteSegundos = 2;
  FiscalTransmissionService transmissao(td);
  TransmissaoFiscalSefaz adaptador(transmissao);
  FiscalDocumentService::instance().definirTransmissao(&adaptador);
  struct Restaura {
    ~Restaura() { FiscalDocumentService::instance().definirTransmissao(nullptr); }
  } restaura;
  auto* p = abrir();
  servidor_->responder(caminhoAutorizacao(), [](const SefazTestServer::Pedido& ped) {
    return SR::protocoloDoPedido(ped, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
  });
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos)
    if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  NfeItemUi novo = linha("manual-9", 2, 7.5);
  novo.codigo = QStringLiteral("MANUAL-9");
  p->estado().itens << novo;
  ASSERT_TRUE(emitir(p));
  QDialog* ok = dialogo("dialogoNfeAutorizada");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->findChild<QLabel*>("nfeAutorizadaProtocolo")->text().contains("135260000000123"));
  EXPECT_EQ(ok->findChild<QLineEdit*>("nfeAutorizadaChave")->text().size(), 44);
  saveScreenshot(ok, "nfe_emissao_autorizada");
  EXPECT_EQ(contar("SELECT estoque FROM produtos WHERE id = 'manual-9'"), 0);
  EXPECT_EQ(contar("SELECT preco_custo_centavos FROM produtos WHERE id = 'manual-9'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = 'manual-9'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE modelo = '55' AND status_fiscal = 'AUTORIZADO'"), 1);
  // the authorised note lives in its record: leaving the page loses nothing
  EXPECT_FALSE(p->wouldLoseWork());
  ok->reject();

  // the next outcomes on a new page with the same note (the authorised page issues no other)
  p = abrir();
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos)
    if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  p->estado().itens << novo;
  servidor_->responder(caminhoAutorizacao(), [](const SefazTestServer::Pedido& ped) {
    return SR::protocoloDoPedido(ped, QStringLiteral("539"), QStringLiteral("Rejeição: Duplicidade de NF-e"));
  });
  ASSERT_TRUE(emitir(p));
  EXPECT_EQ(dialogo("dialogoNfeAutorizada"), nullptr);
  auto* ctrl = p->findChild<OperationProgressController*>("progressoEmissaoNfe");
  ASSERT_NE(ctrl, nullptr);
  EXPECT_TRUE(ctrl->finished());
  EXPECT_FALSE(ctrl->success());
  EXPECT_FALSE(p->emitindo());
  // a refused note is still to be mended from the page
  EXPECT_TRUE(p->wouldLoseWork());

  // the authority took the batch and has not answered yet
  servidor_->responder(caminhoAutorizacao(), [](const SefazTestServer::Pedido&) {
    return SR::retEnviNFe(QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"),
                          QStringLiteral("351000000000001"));
  });
  const QString recibo = QUrl(SefazEndpointResolver::resolver(true, 55, ServicoSefaz::retAutorizacao,
                                                              QStringLiteral("SP"), SefazHosts::carregar(db_))
                                  .url())
                             .path();
  servidor_->responder(recibo, [](const SefazTestServer::Pedido&) {
    return SR::retConsReciNFe(QStringLiteral("105"), QStringLiteral("Lote em processamento"),
                              QStringLiteral("351000000000001"));
  });
  ASSERT_TRUE(emitir(p));
  QDialog* lote = dialogo("dialogoLoteProcessamento");
  ASSERT_NE(lote, nullptr);
  EXPECT_TRUE(lote->findChild<QLabel*>("nfeProcessamentoTexto")->text().contains("cStat 103/105"));
  EXPECT_FALSE(p->wouldLoseWork());  // the authority holds it; it is asked about later
  lote->reject();

  // no answer within the limit: said as such, the note to be consulted
  p = abrir();
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos)
    if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  servidor_->responder(caminhoAutorizacao(), [](const SefazTestServer::Pedido&) {
    SefazTestServer::Resposta tardia = SR::retEnviNFe(
        QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"), QStringLiteral("351000000000002"));
    tardia.delayMs = 3500;
    return tardia;
  });
  ASSERT_TRUE(emitir(p));
  lote = dialogo("dialogoLoteProcessamento");
  ASSERT_NE(lote, nullptr);
  const QString dito = lote->findChild<QLabel*>("nfeProcessamentoTexto")->text();
  EXPECT_TRUE(dito.startsWith("Nenhuma resposta da SEFAZ chegou dentro do tempo limite")) << dito.toStdString();
  EXPECT_FALSE(dito.contains("recebeu")) << dito.toStdString();
  EXPECT_TRUE(lote->findChild<QLabel*>("nfeProcessamentoDetalhe")->text().contains("será consultada"));
  // Escape closes it and the page has the keys again: the next Escape is the page's
  QTest::keyClick(lote, Qt::Key_Escape);
  QTRY_VERIFY(dialogo("dialogoLoteProcessamento") == nullptr);
  QTRY_VERIFY(QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget()));

  // nothing leaves the page without a recipient document
  const int pedidos = static_cast<int>(servidor_->pedidos().size());
  p->estado().cpfCnpj = QStringLiteral("123");
  p->emitirNfe();
  EXPECT_FALSE(p->emitindo());
  EXPECT_EQ(servidor_->pedidos().size(), pedidos);
}

// A discount is counted once, whether the line's, the sale's or both, and the ICMS totals are
// what the items' groups carry: a CSOSN 102 product that kept a 12 % rate sends no ICMS in its
// item and none in the totals. The stand-in answers as the authority does (its totals rules),
// so only a note whose totals hold is authorised.
TEST_F(NfeEmissaoPaginaTest, DescontoContadoUmaVezEIcmsIgualAosItens) {
  guarda_.semVigiar(
      [&] { db_->rawUpdate(QStringLiteral("UPDATE produtos SET aliquota_icms = 12 WHERE id = 'prod-cafe'"), {}); });
  auto* p = abrir();
  servidor_->responder(caminhoAutorizacao(),
                       [](const SefazTestServer::Pedido& ped) { return SR::autorizacaoConferindoTotais(ped); });
  const auto campo = [](const QString& xml, const char* bloco, const char* nome) {
    const QRegularExpression b(QStringLiteral("<%1>(.*?)</%1>").arg(QLatin1String(bloco)),
                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression c(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
    return c.match(b.match(xml).captured(1)).captured(1);
  };
  const struct {
    const char* caso;
    double descontoItem;
    qint64 descontoVenda;
  } casos[] = {{"desconto do item", 0.50, 0}, {"desconto da venda", 0, 50}, {"os dois", 0.30, 20}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    p = abrir();  // one note per page
    preencherDestinatario(p);
    for (const auto& prod : p->estado().produtos)
      if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
    ASSERT_EQ(p->estado().itens.size(), 1);
    NfeItemUi& i = p->estado().itens[0];
    ASSERT_EQ(i.csosnCstIcms, "102");
    i.quantidade = 3;
    i.valorUnitario = 3.33;
    i.desconto = c.descontoItem;
    p->estado().descontoVendaCentavos = c.descontoVenda;
    p->redesenhar();
    EXPECT_EQ(p->findChild<QLabel*>("nfeTotalNfe")->text(), QStringLiteral("R$ 9,49"));
    const int antes = static_cast<int>(servidor_->pedidos().size());
    ASSERT_TRUE(emitir(p));
    ASSERT_EQ(static_cast<int>(servidor_->pedidos().size()), antes + 1) << "nada foi enviado";
    const QString xml = QString::fromUtf8(servidor_->pedidos().back().body);
    EXPECT_EQ(campo(xml, "ICMSTot", "vProd"), "9.99");
    EXPECT_EQ(campo(xml, "ICMSTot", "vDesc"), "0.50");
    EXPECT_EQ(campo(xml, "ICMSTot", "vNF"), "9.49");
    EXPECT_EQ(campo(xml, "ICMSTot", "vBC"), "0.00");
    EXPECT_EQ(campo(xml, "ICMSTot", "vICMS"), "0.00");
    EXPECT_EQ(campo(xml, "prod", "vDesc"), "0.50");
    EXPECT_TRUE(xml.contains("<ICMSSN102>")) << xml.toStdString();
    EXPECT_FALSE(SR::rejeicaoDosTotais(servidor_->pedidos().back()).has_value());
    QDialog* ok = dialogo("dialogoNfeAutorizada");
    ASSERT_NE(ok, nullptr);
    ok->reject();
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE modelo = '55' AND status_fiscal = 'AUTORIZADO' AND "
                   "valor_total_centavos = 949 AND valor_desconto_centavos = 50 AND valor_icms_centavos = 0"),
            3);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento_item WHERE valor_bc_icms_centavos <> 0 OR "
                   "valor_icms_centavos <> 0"),
            0);
}

// What the page collects reaches the note or stops it: the text for the tax authority goes in
// infAdFisco (the stand-in gets it, schema-valid, and the stored document keeps it); a purpose or
// operation type the note is not built for is refused by name and nothing is sent or numbered.
TEST_F(NfeEmissaoPaginaTest, InformacoesAoFiscoEnviadasEFinalidadeOuTipoNaoEmitidosRecusados) {
  auto* p = abrir();
  servidor_->responder(caminhoAutorizacao(),
                       [](const SefazTestServer::Pedido& ped) { return SR::autorizacaoConferindoTotais(ped); });
  const auto preparar = [&] {
    p = abrir();  // one note per page
    preencherDestinatario(p);
    for (const auto& prod : p->estado().produtos)
      if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  };
  const struct {
    const char* finalidade;
    const char* tipo;
    const char* recusa;  // what the refusal names; none: sent
  } recusas[] = {
      {"4 - Devolução", "0 - Entrada", "A finalidade \"4 - Devolução\""},
      {"4 - Devolução", "1 - Saída", "A finalidade \"4 - Devolução\""},
      {"2 - Complementar", "1 - Saída", "A finalidade \"2 - Complementar\""},
      {"3 - Ajuste", "1 - Saída", "A finalidade \"3 - Ajuste\""},
      {"1 - Normal", "0 - Entrada", "O tipo de operação \"0 - Entrada\""},
  };
  for (const auto& c : recusas) {
    SCOPED_TRACE(std::string(c.finalidade) + " / " + c.tipo);
    preparar();
    // chosen on the page's own boxes, as the user does
    auto* finalidade = p->findChild<QComboBox*>(QStringLiteral("nfeFinalidade"));
    auto* tipo = p->findChild<QComboBox*>(QStringLiteral("nfeTipoOperacao"));
    ASSERT_NE(finalidade, nullptr);
    ASSERT_NE(tipo, nullptr);
    finalidade->setCurrentIndex(finalidade->findText(QString::fromUtf8(c.finalidade)));
    tipo->setCurrentIndex(tipo->findText(QString::fromUtf8(c.tipo)));
    ASSERT_EQ(p->estado().finalidade, QString::fromUtf8(c.finalidade));
    ASSERT_EQ(p->estado().tipoOperacao, QString::fromUtf8(c.tipo));
    const auto r = p->estado().montarEmissao(NfeEmissaoLeituras{}, [](const QString&) { return true; });
    ASSERT_TRUE(std::holds_alternative<QString>(r));
    EXPECT_TRUE(std::get<QString>(r).startsWith(QString::fromUtf8(c.recusa))) << std::get<QString>(r).toStdString();
    // nor does the XML copy write it as a sale
    EXPECT_THROW(p->estado().documentoXml(), AppException);
    const qsizetype enviados = servidor_->pedidos().size();
    p->emitirNfe();
    QTest::qWait(50);
    EXPECT_FALSE(p->emitindo());
    EXPECT_EQ(servidor_->pedidos().size(), enviados);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE modelo = '55'"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE modelo = '55'"), 0);
  }

  // an outbound sale with its note to the tax authority, typed in the page's field
  preparar();
  auto* fisco = p->findChild<QWidget*>(QStringLiteral("nfeInfFisco"));
  ASSERT_NE(fisco, nullptr);
  fisco->setFocus();
  QTest::keyClicks(fisco, QStringLiteral("Isento conforme art. 7 do RICMS-SP, processo 123"));
  ASSERT_EQ(p->estado().infFisco, QStringLiteral("Isento conforme art. 7 do RICMS-SP, processo 123"));
  const qsizetype antes = servidor_->pedidos().size();
  ASSERT_TRUE(emitir(p));
  ASSERT_EQ(servidor_->pedidos().size(), antes + 1);
  const QString xml = QString::fromUtf8(servidor_->pedidos().back().body);
  EXPECT_TRUE(xml.contains(QStringLiteral("<infAdFisco>Isento conforme art. 7 do RICMS-SP, processo 123</infAdFisco>")))
      << xml.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<finNFe>1</finNFe>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<tpNF>1</tpNF>")));
  QDialog* ok = dialogo("dialogoNfeAutorizada");
  ASSERT_NE(ok, nullptr);
  ok->reject();
  const DbRows doc =
      db_->rawQuery(QStringLiteral("SELECT informacoes_fisco, xml_envio FROM fiscal_documento WHERE modelo = '55' AND "
                                   "status_fiscal = 'AUTORIZADO'"));
  ASSERT_EQ(doc.size(), 1);
  EXPECT_EQ(doc.first().value("informacoes_fisco").toString(),
            QStringLiteral("Isento conforme art. 7 do RICMS-SP, processo 123"));
  const QString enviado = doc.first().value("xml_envio").toString();
  EXPECT_TRUE(XsdValidator::instance().validar(enviado, TipoDocumentoFiscalXml::nfe55).valido);
  EXPECT_TRUE(enviado.contains(QStringLiteral("<infAdFisco>")));
}

// A note the authority refused is mended from the page and sent again under its number and key
// by the next press: one operation, one NF-e.
TEST_F(NfeEmissaoPaginaTest, RejeitadaECorrigidaSobOMesmoNumero) {
  auto* p = abrir();
  servidor_->responder(caminhoAutorizacao(), [](const SefazTestServer::Pedido& ped) {
    return SR::protocoloDoPedido(ped, QStringLiteral("209"), QStringLiteral("Rejeição: IE do destinatário inválida"));
  });
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos)
    if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  ASSERT_TRUE(emitir(p));
  EXPECT_EQ(dialogo("dialogoNfeAutorizada"), nullptr);
  const DbRows primeira =
      db_->rawQuery(QStringLiteral("SELECT id, numero, chave_acesso, status_fiscal FROM fiscal_documento WHERE "
                                   "modelo = '55' AND numero > 0"));
  ASSERT_EQ(primeira.size(), 1);
  EXPECT_EQ(primeira.first().value("status_fiscal").toString(), "REJEITADO");
  const QString chave = primeira.first().value("chave_acesso").toString();

  // mended on the page (the quantity) and pressed again
  servidor_->responder(caminhoAutorizacao(),
                       [](const SefazTestServer::Pedido& ped) { return SR::autorizacaoConferindoTotais(ped); });
  p->estado().itens[0].quantidade = 2;
  p->redesenhar();
  ASSERT_TRUE(emitir(p));
  QDialog* ok = dialogo("dialogoNfeAutorizada");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->findChild<QLineEdit*>("nfeAutorizadaChave")->text(), chave);
  const QString xml = QString::fromUtf8(servidor_->pedidos().back().body);
  EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"NFe") + chave)) << xml.left(400).toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<qCom>2.0000</qCom>"))) << xml.toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE modelo = '55' AND numero > 0"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE id = ? AND status_fiscal = 'AUTORIZADO'",
                   {primeira.first().value("id")}),
            1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE modelo = '55'"), 1);

  // the page left open after the authorisation: another press issues nothing
  ok->reject();
  const qsizetype enviados = servidor_->pedidos().size();
  p->emitirNfe();
  QTest::qWait(50);
  EXPECT_EQ(servidor_->pedidos().size(), enviados);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE modelo = '55' AND numero > 0"), 1);
  const auto refusal = p->estado().montarEmissao(NfeEmissaoLeituras{}, [](const QString&) { return true; });
  ASSERT_TRUE(std::holds_alternative<QString>(refusal));
  EXPECT_TRUE(std::get<QString>(refusal).contains(QStringLiteral("já foi autorizada")))
      << std::get<QString>(refusal).toStdString();
}

TEST_F(NfeEmissaoPaginaTest, RascunhoPorToqueEPreVisualizacao) {
  auto* p = abrir();
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos) p->adicionarProduto(prod);
  for (int vez = 0; vez < 2; ++vez) {
    QSignalSpy salvo(p, &NfeEmissaoDialog::rascunhoSalvo);
    p->salvarRascunho();
    ASSERT_TRUE(salvo.wait(10000));
  }
  // no fiscal number is taken: the drafts count down from 0
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE status_fiscal = 'RASCUNHO' AND modelo = '55' AND "
                   "numero IN (0, -1) AND chave_acesso LIKE 'RASCUNHO-%'"),
            2);
  EXPECT_EQ(contar("SELECT COUNT(DISTINCT documento_fiscal_id) FROM fiscal_documento_item"), 2);
  int doDocumento = 0;
  for (const auto& en : outbox_.entradas) doDocumento += en.entity == QLatin1String("fiscal_documento") ? 1 : 0;
  EXPECT_EQ(doDocumento, 2);
  // the draft carries no customer, nature or payment
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE status_fiscal = 'RASCUNHO' AND (cliente_id IS NOT "
                   "NULL OR natureza_operacao_id IS NOT NULL)"),
            0);

  // a failing outbox leaves nothing written
  outbox_.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada&) {
    throw AppException(QStringLiteral("fila indisponível"));
  };
  QSignalSpy salvo(p, &NfeEmissaoDialog::rascunhoSalvo);
  p->salvarRascunho();
  ASSERT_TRUE(salvo.wait(10000));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE status_fiscal = 'RASCUNHO'"), 2);
  outbox_.aoEnfileirar = {};

  p->visualizarDanfe();
  QTRY_VERIFY_WITH_TIMEOUT(p->window()->findChild<ModalImpressaoExportacao*>() != nullptr, 5000);
}

// Under the program's theme every field of the page and of the item form is as tall as its text:
// a field shorter than that cut the text's lower part, and "1,00" read "1.00".
TEST_F(NfeEmissaoPaginaTest, OsCamposDaPaginaEDoItemMostramOTextoInteiro) {
  AppliedTheme tema;
  host_.resize(1366, 768);
  auto* p = abrir();
  ASSERT_FALSE(p->estado().produtos.isEmpty());
  p->adicionarProduto(p->estado().produtos.first());
  p->redesenhar();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QStringList baixos;
  auto conferir = [&baixos](QWidget* raiz, const char* onde) {
    int vistos = 0;
    for (QWidget* c : raiz->findChildren<QWidget*>()) {
      if (!c->isVisible() ||
          !(qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QDateEdit*>(c)))
        continue;
      // a cell of the grid is its own case (its row is the limit)
      if (c->objectName().startsWith(QLatin1String("nfeQtd")) ||
          c->objectName().startsWith(QLatin1String("nfeValor")) ||
          c->objectName().startsWith(QLatin1String("nfeDesc")) ||
          c->objectName().startsWith(QLatin1String("nfeAcresc")))
        continue;
      if (qobject_cast<QLineEdit*>(c) && qobject_cast<QComboBox*>(c->parentWidget())) continue;
      if (qobject_cast<QLineEdit*>(c) && qobject_cast<QAbstractSpinBox*>(c->parentWidget())) continue;
      ++vistos;
      if (c->height() < c->minimumSizeHint().height())
        baixos << QStringLiteral("%1: %2 \"%3\" tem %4 px, o texto pede %5")
                      .arg(QLatin1String(onde), c->objectName(),
                           qobject_cast<QLineEdit*>(c) ? static_cast<QLineEdit*>(c)->text() : QString())
                      .arg(c->height())
                      .arg(c->minimumSizeHint().height());
    }
    return vistos;
  };
  EXPECT_GT(conferir(p, "página"), 10);
  p->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(p->window()));
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  QTest::keyClick(p->window(), Qt::Key_F4);
  QDialog* form = dialogo("formularioItemNfe");
  ASSERT_NE(form, nullptr);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  saveScreenshot(form, QStringLiteral("nfe-emissao-formulario-item"));
  EXPECT_GT(conferir(form, "formulário do item"), 5);
  EXPECT_TRUE(baixos.isEmpty()) << baixos.size() << " campos baixos:\n" << baixos.join(QLatin1Char('\n')).toStdString();
  form->reject();
}

// The manual item opens its form; saving writes the typed values, unparsable rates keep theirs.
TEST_F(NfeEmissaoPaginaTest, FormularioDoItemManual) {
  auto* p = abrir();
  // F4, the key the button names, with the focus nowhere on the page yet (as it opens)
  p->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(p->window()));
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  QTest::keyClick(p->window(), Qt::Key_F4);
  ASSERT_EQ(p->estado().itens.size(), 1);
  QDialog* form = dialogo("formularioItemNfe");
  ASSERT_NE(form, nullptr);
  auto texto = [form](const char* nome, const QString& t) {
    auto* e = form->findChild<QLineEdit*>(QString::fromLatin1(nome));
    ASSERT_NE(e, nullptr) << nome;
    e->clear();
    QTest::keyClicks(e, t);
  };
  texto("itemNcm", "61091000");
  texto("itemUnidade", " kg ");
  texto("itemQuantidade", "2");
  texto("itemValor", "10");
  texto("itemDesconto", "1");
  texto("itemAcrescimo", "0,5");
  // the default CSOSN 102 carries no ICMS: its rate is closed and reads zero until a code with ICMS is picked
  auto* aliqIcms = form->findChild<QLineEdit*>("itemAliqIcms");
  ASSERT_NE(aliqIcms, nullptr);
  EXPECT_FALSE(aliqIcms->isEnabled());
  EXPECT_EQ(form->findChild<QLabel*>("itemValorIcms")->text(), "R$ 0,00");
  auto* cstIcms = form->findChild<QComboBox*>("itemCstIcms");
  ASSERT_NE(cstIcms, nullptr);
  cstIcms->setCurrentIndex(cstIcms->findData(QStringLiteral("900")));
  emit cstIcms->activated(cstIcms->currentIndex());
  EXPECT_TRUE(aliqIcms->isEnabled());
  texto("itemAliqIcms", "18");
  texto("itemAliqPis", "abc");
  EXPECT_EQ(form->findChild<QLabel*>("itemValorIcms")->text(), "R$ 3,51");
  saveScreenshot(form, "nfe_emissao_formulario_item");
  QMetaObject::invokeMethod(form->findChild<QPushButton*>("itemSalvar"), "click");
  const NfeItemUi& i = p->estado().itens.first();
  EXPECT_EQ(i.ncm, "61091000");
  EXPECT_EQ(i.unidade, "KG");
  EXPECT_DOUBLE_EQ(i.base(), 19.5);
  EXPECT_EQ(i.csosnCstIcms, "900");
  EXPECT_DOUBLE_EQ(i.aliquotaIcms, 18);
  EXPECT_DOUBLE_EQ(i.aliquotaPis, 0);
  EXPECT_EQ(i.cstIpi, "50");
  EXPECT_NEAR(p->estado().totalIcms(), 3.51, 1e-9);

  // a second line's form left by Escape, and a third's by Cancelar, leave no line behind; the saved
  // one is kept as it was
  for (const bool porEscape : {true, false}) {
    SCOPED_TRACE(porEscape ? "Escape" : "Cancelar");
    QTRY_VERIFY(dialogo("formularioItemNfe") == nullptr);
    QTest::qWait(300);  // the page's keys let one press through per quarter second
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : p->window(), Qt::Key_F4);
    ASSERT_EQ(p->estado().itens.size(), 2);
    QDialog* outro = nullptr;
    QTRY_VERIFY((outro = dialogo("formularioItemNfe")) != nullptr);
    if (porEscape) {
      QTRY_VERIFY(QApplication::focusWidget() && outro->isAncestorOf(QApplication::focusWidget()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
      QPushButton* cancelar = nullptr;
      for (QPushButton* b : outro->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Cancelar")) cancelar = b;
      ASSERT_NE(cancelar, nullptr);
      QTest::mouseClick(cancelar, Qt::LeftButton);
    }
    QTRY_COMPARE(p->estado().itens.size(), 1);
    EXPECT_EQ(p->estado().itens.first().ncm, "61091000");
  }
}

// The page's choices reach the signed note and the text its DANFE prints: typed by keyboard (Tab
// leaves the text box for the next one), chosen in the boxes, read back from the stored XML.
TEST_F(NfeEmissaoPaginaTest, EscolhasDaPaginaChegamANotaAssinada) {
  servidor_->responder(caminhoAutorizacao(),
                       [](const SefazTestServer::Pedido& ped) { return SR::autorizacaoConferindoTotais(ped); });
  const QString texto = QStringLiteral("Observação: entrega às 14h <portão B> & \"doca 2\"");
  const auto elemento = [](const QString& xml, const QString& nome) -> std::optional<QString> {
    QXmlStreamReader r(xml);
    while (!r.atEnd())
      if (r.readNext() == QXmlStreamReader::StartElement && r.name() == nome) return r.readElementText();
    return std::nullopt;
  };
  const struct {
    const char* presenca;
    const char* final_;
    const char* indIe;  // the recipient's; "1" with its registration
    const char* indPres;
    const char* indFinal;
    const char* indIntermed;  // none: no element
  } casos[] = {
      {"2 - Operação não presencial, Internet", "1 - Sim", "9", "2", "1", "0"},
      {"9 - Operação não presencial, outros", "2 - Não", "1", "9", "0", "0"},
      {"1 - Operação presencial", "1 - Sim", "9", "1", "1", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.presenca);
    auto* p = abrir();
    preencherDestinatario(p);
    if (qstrcmp(c.indIe, "1") == 0) {
      p->estado().indicadorIe = QStringLiteral("1");
      p->estado().ie = QStringLiteral("110.042.490.114");
    }
    for (const auto& prod : p->estado().produtos)
      if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
    // the rebuilt page shows on the next turn, as it does for a person
    QTRY_VERIFY(p->findChild<QPlainTextEdit*>(QStringLiteral("nfeInfComplementares")) &&
                p->findChild<QPlainTextEdit*>(QStringLiteral("nfeInfComplementares"))->isVisible());
    auto* infCpl = p->findChild<QPlainTextEdit*>(QStringLiteral("nfeInfComplementares"));
    infCpl->setFocus();
    // key by key, accented letters too (as a keyboard layout sends them: a text with no key code)
    for (const QChar ch : texto) {
      QKeyEvent tecla(QEvent::KeyPress, ch.unicode() < 128 ? QTest::asciiToKey(char(ch.unicode())) : Qt::Key_unknown,
                      Qt::NoModifier, QString(ch));
      QApplication::sendEvent(infCpl, &tecla);
    }
    QTest::keyClick(infCpl, Qt::Key_Tab);
    ASSERT_EQ(p->estado().infComplementares, texto);
    ASSERT_NE(host_.focusWidget(), nullptr);
    EXPECT_EQ(host_.focusWidget()->objectName(), "nfeInfFisco");
    for (const auto& [nome, opcao] :
         {std::pair{"nfePresenca", c.presenca}, std::pair{"nfeConsumidorFinal", c.final_}}) {
      auto* box = p->findChild<QComboBox*>(QString::fromLatin1(nome));
      ASSERT_NE(box, nullptr);
      const int i = box->findText(QString::fromUtf8(opcao));
      ASSERT_GE(i, 0) << opcao;
      box->setCurrentIndex(i);
    }
    // the page offers no marketplace sale: its CNPJ and the buyer's id there are not collected
    EXPECT_EQ(p->findChild<QComboBox*>(QStringLiteral("nfeIntermediador"))->count(), 1);
    ASSERT_TRUE(emitir(p));
    QDialog* ok = dialogo("dialogoNfeAutorizada");
    ASSERT_NE(ok, nullptr);
    ok->reject();
    const DbRows doc = db_->rawQuery(
        QStringLiteral("SELECT informacoes_contribuinte, xml_autorizado FROM fiscal_documento WHERE modelo = '55' AND "
                       "status_fiscal = 'AUTORIZADO' ORDER BY numero DESC LIMIT 1"));
    ASSERT_EQ(doc.size(), 1);
    EXPECT_EQ(doc.first().value("informacoes_contribuinte").toString(), texto);
    const QString xml = doc.first().value("xml_autorizado").toString();
    EXPECT_TRUE(elemento(xml, QStringLiteral("infCpl")).value_or(QString()).contains(texto)) << xml.toStdString();
    EXPECT_EQ(elemento(xml, QStringLiteral("indPres")), QString::fromLatin1(c.indPres));
    EXPECT_EQ(elemento(xml, QStringLiteral("indFinal")), QString::fromLatin1(c.indFinal));
    EXPECT_EQ(elemento(xml, QStringLiteral("indIntermed")),
              c.indIntermed ? std::optional<QString>(QString::fromLatin1(c.indIntermed)) : std::nullopt);
    EXPECT_TRUE(FiscalSignerService::instance().verificarAssinatura(xml).valida);
    EXPECT_TRUE(XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfe55).valido);
  }
  // a buyer without IE is a final consumer: "2 - Não" is refused by name, nothing sent
  auto* p = abrir();
  preencherDestinatario(p);
  for (const auto& prod : p->estado().produtos)
    if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  auto* final_ = p->findChild<QComboBox*>(QStringLiteral("nfeConsumidorFinal"));
  final_->setCurrentIndex(final_->findText(QStringLiteral("2 - Não")));
  const auto r = p->estado().montarEmissao(NfeEmissaoLeituras{}, [](const QString&) { return true; });
  ASSERT_TRUE(std::holds_alternative<QString>(r));
  EXPECT_TRUE(std::get<QString>(r).contains("é consumidor final")) << std::get<QString>(r).toStdString();
}

// A recipient saved as a contributor with "ISENTO" for its registration is named in Portuguese
// before a number is taken: nothing numbered, nothing sent.
TEST_F(NfeEmissaoPaginaTest, ContribuinteComIeIsentoRecusadoSemReservarNumero) {
  servidor_->responder(caminhoAutorizacao(),
                       [](const SefazTestServer::Pedido& ped) { return SR::autorizacaoConferindoTotais(ped); });
  auto* p = abrir();
  preencherDestinatario(p);
  ClienteModel c;
  c.id = QStringLiteral("cli-isento");
  c.nome = QStringLiteral("MERCADINHO ISENTO LTDA");
  c.cpfCnpj = QStringLiteral("11.444.777/0001-61");
  c.indicadorIe = QStringLiteral("1");
  c.rgIe = QStringLiteral("ISENTO");
  c.logradouro = QStringLiteral("Rua Vergueiro");
  c.numero = QStringLiteral("1000");
  c.bairro = QStringLiteral("Liberdade");
  c.cidadeNome = QStringLiteral("São Paulo");
  c.estadoSigla = QStringLiteral("SP");
  c.codigoMunicipioIbge = QStringLiteral("3550308");
  c.cep = QStringLiteral("04101000");
  p->selecionarCliente(c);
  EXPECT_EQ(p->estado().consumidorFinal, "2 - Não");
  for (const auto& prod : p->estado().produtos)
    if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  const qsizetype enviados = servidor_->pedidos().size();
  ASSERT_TRUE(emitir(p));
  EXPECT_EQ(dialogo("dialogoNfeAutorizada"), nullptr);
  EXPECT_EQ(servidor_->pedidos().size(), enviados);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE modelo = '55'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE modelo = '55' AND numero > 0"), 0);
  EXPECT_FALSE(p->emitindo());
}

// Keys on the page: Enter picks the highlighted sale of the import; the item form opens on its
// first field, so what is typed at once lands there.
TEST_F(NfeEmissaoPaginaTest, ImportacaoPorEnterEFormularioDoItemNoPrimeiroCampo) {
  const VendaModel a = registrarVenda(db_);
  const VendaModel b = registrarVenda(db_, 150);
  auto* p = abrir();
  p->importarDoPedido();
  QDialog* d = dialogo("dialogoSelecionarVenda");
  ASSERT_NE(d, nullptr);
  auto* lista = d->findChild<QListWidget*>("listaVendasNfe");
  ASSERT_NE(lista, nullptr);
  ASSERT_GE(lista->count(), 2);
  QTRY_VERIFY(lista->hasFocus());
  QTest::keyClick(lista, Qt::Key_Down);
  const QString escolhida = lista->currentItem()->text();
  const bool eB = escolhida.startsWith("Venda nº " + b.numeroVenda + " ");
  ASSERT_TRUE(eB || escolhida.startsWith("Venda nº " + a.numeroVenda + " ")) << escolhida.toStdString();
  QTest::keyClick(lista, Qt::Key_Return);
  QTRY_VERIFY(dialogo("dialogoSelecionarVenda") == nullptr);
  EXPECT_EQ(p->estado().itens.size(), (eB ? b : a).itens.size());
  EXPECT_EQ(p->estado().descontoVendaCentavos, eB ? 150 : 0);

  p->adicionarItemManualmente();
  QDialog* form = dialogo("formularioItemNfe");
  ASSERT_NE(form, nullptr);
  QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "itemCodigo");
  QTest::keyClicks(QApplication::focusWidget(), "COD-77");
  EXPECT_EQ(form->findChild<QLineEdit*>("itemCodigo")->text(), "COD-77");
}

// Left by Escape, the page asks first when it holds work nobody kept, whatever the work is (a
// recipient, a line, a text); the question's Escape keeps the page with its keys, and so do the
// back button and the navigation while the work stands. An untouched page, one whose typing was
// undone, and one whose work went into a draft close at once.
TEST_F(NfeEmissaoPaginaTest, EscapePerguntaAntesDePerderOQueFoiDigitado) {
  const auto digitar = [](NfeEmissaoDialog* p, const char* campo, const QString& texto) {
    auto* w = p->findChild<QWidget*>(QString::fromLatin1(campo));
    ASSERT_NE(w, nullptr) << campo;
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w, texto);
  };
  const struct {
    const char* caso;
    std::function<void(NfeEmissaoDialog*)> editar;
    bool pergunta;
  } casos[] = {
      {"intocada", [](NfeEmissaoDialog*) {}, false},
      {"destinatário", [&](NfeEmissaoDialog* p) { digitar(p, "nfeNome", QStringLiteral("JOSE DA SILVA")); }, true},
      {"linha pela busca",
       [&](NfeEmissaoDialog* p) {
         digitar(p, "nfeBuscaProduto", QStringLiteral("cafe"));
         QTest::keyClick(p->findChild<QWidget*>(QStringLiteral("nfeBuscaProduto")), Qt::Key_Return);
         ASSERT_EQ(p->estado().itens.size(), 1);
       },
       true},
      {"informações complementares",
       [&](NfeEmissaoDialog* p) { digitar(p, "nfeInfComplementares", QStringLiteral("Entrega as 14h")); }, true},
      {"digitado e apagado",
       [&](NfeEmissaoDialog* p) {
         digitar(p, "nfeInfFisco", QStringLiteral("ab"));
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
       },
       false},
      {"guardado num rascunho",
       [&](NfeEmissaoDialog* p) {
         digitar(p, "nfeNome", QStringLiteral("JOSE DA SILVA"));
         QSignalSpy salvo(p, &NfeEmissaoDialog::rascunhoSalvo);
         p->salvarRascunho();
         ASSERT_TRUE(salvo.wait(10000));
       },
       false},
  };
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  const auto pagina = [this]() -> NfeEmissaoDialog* {
    for (auto* p : host_.findChildren<NfeEmissaoDialog*>())
      if (p->isVisible()) return p;
    return nullptr;
  };
  const auto escape = [this] {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &host_, Qt::Key_Escape);
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    fechamentos_ = 0;
    NfeEmissaoLeituras l = NfeEmissaoLeituras::doBanco();
    l.outbox = &outbox_;
    abrirPaginaSobreposta(
        &host_, [l](std::function<void()> fechar) -> QWidget* { return new NfeEmissaoDialog({}, fechar, nullptr, l); },
        [this] { ++fechamentos_; });
    NfeEmissaoDialog* p = pagina();
    ASSERT_NE(p, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!p->carregando(), 10000);
    QTRY_VERIFY(p->findChild<QWidget*>(QStringLiteral("nfeNome")));
    caso.editar(p);
    if (::testing::Test::HasFatalFailure()) return;
    escape();
    if (!caso.pergunta) {
      QTRY_COMPARE(fechamentos_, 1);
      EXPECT_EQ(dialogo(QStringLiteral("formDescartarAlteracoes")), nullptr);
      QTRY_VERIFY(pagina() == nullptr);
      continue;
    }
    QDialog* pergunta = nullptr;
    QTRY_VERIFY((pergunta = dialogo(QStringLiteral("formDescartarAlteracoes"))) != nullptr);
    EXPECT_EQ(fechamentos_, 0);
    EXPECT_TRUE(p->isVisible());
    // the question's Escape keeps the page, and the page has the keys again
    QTRY_VERIFY(QApplication::focusWidget() && pergunta->isAncestorOf(QApplication::focusWidget()));
    escape();
    QTRY_VERIFY(dialogo(QStringLiteral("formDescartarAlteracoes")) == nullptr);
    QTRY_VERIFY(QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(fechamentos_, 0);
    // the navigation asks the same: kept, the screen asked for is not opened beneath
    int navegou = 0;
    fecharPaginasSobrepostas(&host_, [&navegou] { ++navegou; });
    QTRY_VERIFY((pergunta = dialogo(QStringLiteral("formDescartarAlteracoes"))) != nullptr);
    escape();
    QTRY_VERIFY(dialogo(QStringLiteral("formDescartarAlteracoes")) == nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(navegou, 0);
    // the back button asks too (the navigation, for the texts); "Descartar e Sair" leaves, and the
    // navigation then goes where it was asked to
    const bool pelaNavegacao = std::string(caso.caso) == "informações complementares";
    if (pelaNavegacao)
      fecharPaginasSobrepostas(&host_, [&navegou] { ++navegou; });
    else
      QTest::mouseClick(p->findChild<QAbstractButton*>(QStringLiteral("nfeVoltar")), Qt::LeftButton);
    QTRY_VERIFY((pergunta = dialogo(QStringLiteral("formDescartarAlteracoes"))) != nullptr);
    EXPECT_EQ(fechamentos_, 0);
    auto* descartar = pergunta->findChild<QAbstractButton*>(QStringLiteral("formDescartarESair"));
    ASSERT_NE(descartar, nullptr);
    QTest::mouseClick(descartar, Qt::LeftButton);
    QTRY_COMPARE(fechamentos_, 1);
    QTRY_VERIFY(pagina() == nullptr);
    EXPECT_EQ(navegou, pelaNavegacao ? 1 : 0) << caso.caso;
  }
}

// The item grid by keyboard: Tab walks its number fields and leaves it for the next part of the
// page, Shift+Tab leaves it backwards; neither wraps inside the grid for good.
TEST_F(NfeEmissaoPaginaTest, TabSaiDaGradeDeItensNosDoisSentidos) {
  host_.activateWindow();
  auto* p = abrir();
  for (const auto& prod : p->estado().produtos)
    if (prod.id == QLatin1String("prod-cafe")) p->adicionarProduto(prod);
  QTRY_VERIFY(p->findChild<QLineEdit*>(QStringLiteral("nfeQtd0")) &&
              p->findChild<QLineEdit*>(QStringLiteral("nfeQtd0"))->isVisible());
  auto* grade = p->findChild<QTableWidget*>(QStringLiteral("nfeTabelaItens"));
  ASSERT_NE(grade, nullptr);
  const auto naGrade = [grade](QWidget* w) { return w && (w == grade || grade->isAncestorOf(w)); };
  for (const Qt::KeyboardModifier sentido : {Qt::NoModifier, Qt::ShiftModifier}) {
    SCOPED_TRACE(sentido == Qt::NoModifier ? "Tab" : "Shift+Tab");
    auto* qtd = p->findChild<QLineEdit*>(QStringLiteral("nfeQtd0"));
    qtd->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(qtd->hasFocus());
    QStringList caminho;
    for (int i = 0; i < 12 && naGrade(QApplication::focusWidget()); ++i) {
      QWidget* foco = QApplication::focusWidget();
      caminho << foco->objectName();
      QTest::keyClick(foco, Qt::Key_Tab, sentido);
    }
    EXPECT_FALSE(naGrade(QApplication::focusWidget())) << caminho.join(QLatin1String(" > ")).toStdString();
  }
}

// The recipient's and the product's searches by keyboard: the arrows walk the suggestions shown
// under what was typed and Enter takes the one marked, never a row of a list the search did not
// narrow (the whole customer list opened on its first row, the default consumer).
TEST_F(NfeEmissaoPaginaTest, BuscasDoDestinatarioEDoProdutoTomamASugestaoMarcada) {
  auto* p = abrir();
  ClienteModel a;
  a.id = QStringLiteral("cli-ana");
  a.nome = QStringLiteral("ANA BEATRIZ SOUZA");
  a.cpfCnpj = QStringLiteral("52998224725");
  ClienteModel b = a;
  b.id = QStringLiteral("cli-bruna");
  b.nome = QStringLiteral("BRUNA CARVALHO");
  b.cpfCnpj = QStringLiteral("11144477735");
  ClienteModel c = a;
  c.id = QStringLiteral("cli-bruno");
  c.nome = QStringLiteral("BRUNO CARVALHO");
  c.cpfCnpj = QStringLiteral("39053344705");
  p->estado().clientes = {a, b, c};
  const struct {
    const char* digitado;
    int descidas;
    const char* esperado;
  } casos[] = {
      {"carvalho", 0, "cli-bruna"},  // Enter at once takes the first shown
      {"carvalho", 1, "cli-bruno"},  // Down marks the next
      {"carvalho", 3, "cli-bruno"},  // and stops on the last
      {"ana", 0, "cli-ana"},
  };
  for (const auto& caso : casos) {
    auto* busca = p->findChild<QLineEdit*>("nfeBuscaCliente");
    ASSERT_NE(busca, nullptr);
    busca->setFocus();
    busca->clear();
    QTest::keyClicks(busca, QString::fromLatin1(caso.digitado));
    for (int i = 0; i < caso.descidas; ++i) QTest::keyClick(busca, Qt::Key_Down);
    QTest::keyClick(busca, Qt::Key_Return);
    EXPECT_EQ(dialogo("dialogoSelecionarCliente"), nullptr) << caso.digitado << " " << caso.descidas;
    ASSERT_TRUE(p->estado().clienteSelecionado.has_value()) << caso.digitado << " " << caso.descidas;
    EXPECT_EQ(p->estado().clienteSelecionado->id, QString::fromLatin1(caso.esperado))
        << caso.digitado << " " << caso.descidas;
  }

  // the product's search: Down marks the second suggestion, Enter adds that one
  auto* buscaProduto = p->findChild<QLineEdit*>("nfeBuscaProduto");
  ASSERT_NE(buscaProduto, nullptr);
  auto* sugestoes = p->findChild<QListWidget*>("nfeSugestoesProduto");
  ASSERT_NE(sugestoes, nullptr);
  buscaProduto->setFocus();
  QTest::keyClicks(buscaProduto, QStringLiteral("a"));
  ASSERT_GE(sugestoes->count(), 2);
  const QString segundo = sugestoes->item(1)->data(Qt::UserRole).toString();
  QTest::keyClick(buscaProduto, Qt::Key_Down);
  QTest::keyClick(buscaProduto, Qt::Key_Return);
  ASSERT_EQ(p->estado().itens.size(), 1);
  EXPECT_EQ(p->estado().itens.first().produtoId.value_or(QString()), segundo);
}

// Lines going in and out by keyboard leave the keys where the next key is expected, so typing
// goes on without a click: the product search after an add (from the search, by Enter or by a
// click on the suggestion, or from the item form), the next line's button after a removal, the
// search again once the last line went.
TEST_F(NfeEmissaoPaginaTest, OFocoFicaOndeATeclaSeguinteEEsperada) {
  host_.resize(1366, 768);
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  auto* p = abrir();
  const auto foco = [] {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QStringLiteral("<nenhum>");
  };
  const auto buscaProduto = [p] { return p->findChild<QLineEdit*>(QStringLiteral("nfeBuscaProduto")); };
  ASSERT_NE(buscaProduto(), nullptr);
  const auto remover = [&](int linha) {
    auto* b = p->findChild<QAbstractButton*>(QStringLiteral("nfeRemover%1").arg(linha));
    ASSERT_NE(b, nullptr) << linha;
    b->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b, Qt::Key_Space);
  };
  const struct {
    const char* caso;
    std::function<void()> fazer;
    qsizetype linhas;
    const char* foco;
  } casos[] = {
      {"Enter na busca",
       [&] {
         buscaProduto()->setFocus(Qt::TabFocusReason);
         QTest::keyClicks(buscaProduto(), QStringLiteral("cafe"));
         QTest::keyClick(buscaProduto(), Qt::Key_Return);
       },
       1, "nfeBuscaProduto"},
      // typed at once where the keys were left, no click in between
      {"o próximo digitado em seguida",
       [&] {
         ASSERT_NE(QApplication::focusWidget(), nullptr);
         QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       },
       2, "nfeBuscaProduto"},
      {"clique na sugestão",
       [&] {
         QTest::keyClicks(buscaProduto(), QStringLiteral("a"));
         auto* sugestoes = p->findChild<QListWidget*>(QStringLiteral("nfeSugestoesProduto"));
         ASSERT_TRUE(sugestoes && sugestoes->count() > 0);
         QListWidgetItem* it = sugestoes->item(0);
         QTest::mouseClick(sugestoes->viewport(), Qt::LeftButton, {}, sugestoes->visualItemRect(it).center());
       },
       3, "nfeBuscaProduto"},
      {"formulário do item salvo",
       [&] {
         QTest::qWait(300);  // the page's keys let one press through per quarter second
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
         QDialog* form = nullptr;
         QTRY_VERIFY((form = dialogo(QStringLiteral("formularioItemNfe"))) != nullptr);
         QTRY_VERIFY(QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget()));
         QMetaObject::invokeMethod(form->findChild<QPushButton*>(QStringLiteral("itemSalvar")), "click");
       },
       4, "nfeBuscaProduto"},
      {"remover a primeira de quatro", [&] { remover(0); }, 3, "nfeRemover0"},
      {"remover a última", [&] { remover(2); }, 2, "nfeBuscaProduto"},
      {"remover a primeira de duas", [&] { remover(0); }, 1, "nfeRemover0"},
      {"remover a única", [&] { remover(0); }, 0, "nfeBuscaProduto"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    caso.fazer();
    if (::testing::Test::HasFatalFailure()) return;
    QTRY_COMPARE(p->estado().itens.size(), caso.linhas);
    QTRY_COMPARE(foco(), QString::fromLatin1(caso.foco));
    QWidget* f = QApplication::focusWidget();
    EXPECT_TRUE(f && f->isVisible() && p->isAncestorOf(f));
  }
}

// Enter from "Série" walks the note's data as a hand types them: past the read-only number to the
// two dates, the two drop-downs after them and on to the product search; nothing is written.
TEST_F(NfeEmissaoPaginaTest, EnterDaSerieChegaAsDatasAsEscolhasEABuscaDeProduto) {
  host_.resize(1366, 768);
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  // opened as the program opens it, over the window
  NfeEmissaoDialog::show(&host_, {}, [] {});
  NfeEmissaoDialog* p = nullptr;
  QLineEdit* serie = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        p = host_.findChild<NfeEmissaoDialog*>();
        if (!p) return false;
        for (QLineEdit* e : p->findChildren<QLineEdit*>(QStringLiteral("nfeSerie")))
          if (e->isVisible()) serie = e;
        return serie != nullptr;
      }(),
      10000);
  serie->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(serie->hasFocus());
  const qint64 documentos = contar("SELECT COUNT(*) FROM fiscal_documento");
  QStringList caminho;
  for (int i = 0; i < 12; ++i) {
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr) << caminho.join(QLatin1String(" > ")).toStdString();
    caminho << foco->objectName();
    if (foco->objectName() == QLatin1String("nfeBuscaProduto")) break;
    if (auto* linha = qobject_cast<QLineEdit*>(foco); linha && !linha->isReadOnly())
      QTest::keyClicks(linha, QStringLiteral("2"));
    QTest::keyClick(foco, Qt::Key_Return);
  }
  const QString visto = caminho.join(QLatin1String(" > "));
  EXPECT_TRUE(
      visto.startsWith(QStringLiteral("nfeSerie > nfeDataEmissao > nfeDataSaida > nfeConsumidorFinal > "
                                      "nfeIntermediador > ")))
      << visto.toStdString();
  EXPECT_EQ(caminho.last(), QStringLiteral("nfeBuscaProduto")) << visto.toStdString();
  EXPECT_FALSE(caminho.contains(QStringLiteral("nfeNumero"))) << visto.toStdString();
  EXPECT_TRUE(QApplication::focusWidget()->isVisible());
  // reached by the key, its text is selected: what is typed replaces it
  EXPECT_EQ(p->estado().serie, QStringLiteral("2"));
  EXPECT_TRUE(p->estado().itens.isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento"), documentos);
}

// The page's figures read as money reads on every other screen, the thousands marked: the grid's
// line total, the items' footer, the summary, the note's total and the item form's figures.
TEST_F(NfeEmissaoPaginaTest, OsValoresDaPaginaMarcamOsMilhares) {
  auto* p = abrir();
  ASSERT_FALSE(p->estado().produtos.isEmpty());
  p->adicionarProduto(p->estado().produtos.first());
  const struct {
    double preco;
    const char* valor;
  } casos[] = {{999.99, "999,99"}, {12345.67, "12.345,67"}, {1234567.8, "1.234.567,80"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.valor);
    NfeItemUi& i = p->estado().itens[0];
    i.quantidade = 1;
    i.valorUnitario = caso.preco;
    i.desconto = 0;
    i.acrescimo = 0;
    p->redesenhar();
    const QString valor = QString::fromLatin1(caso.valor);
    const QString reais = QStringLiteral("R$ ") + valor;
    auto* grade = p->findChild<QTableWidget*>(QStringLiteral("nfeTabelaItens"));
    ASSERT_NE(grade, nullptr);
    ASSERT_NE(grade->item(0, 10), nullptr);
    EXPECT_EQ(grade->item(0, 10)->text(), valor);
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("nfeTotalItens"))->text(),
              QStringLiteral("Total dos itens: ") + reais);
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("nfeResumo0"))->text(), reais);  // total of the products
    ASSERT_DOUBLE_EQ(p->estado().totalNfe(), caso.preco);
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("nfeTotalNfe"))->text(), reais);

    p->abrirFormularioItem(0);
    QDialog* form = dialogo(QStringLiteral("formularioItemNfe"));
    ASSERT_NE(form, nullptr);
    const QString resumo = form->findChild<QLabel*>(QStringLiteral("itemResumo"))->text();
    EXPECT_TRUE(resumo.contains(QStringLiteral("Subtotal: ") + reais)) << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(QStringLiteral("Total Líquido do Item: ") + reais)) << resumo.toStdString();
    const QString ibpt = form->findChild<QLabel*>(QStringLiteral("itemIbpt"))->text();
    EXPECT_TRUE(ibpt.contains(QStringLiteral("Tributos Municipais (0,00%)  R$ 0,00"))) << ibpt.toStdString();
    form->reject();
    QTRY_VERIFY(dialogo(QStringLiteral("formularioItemNfe")) == nullptr);
  }
}

// A recent sale fills the lines; the XML copy needs lines and carries a key of this company.
TEST_F(NfeEmissaoPaginaTest, ImportaDaVendaECopiaOXml) {
  const VendaModel v = registrarVenda(db_);
  auto* p = abrir();
  QApplication::clipboard()->setText(QStringLiteral("nada"));
  p->salvarComoXml();
  EXPECT_EQ(QApplication::clipboard()->text(), "nada");  // no lines: only the warning
  p->importarDoPedido();
  QDialog* d = dialogo("dialogoSelecionarVenda");
  ASSERT_NE(d, nullptr);
  auto* lista = d->findChild<QListWidget*>("listaVendasNfe");
  ASSERT_NE(lista, nullptr);
  ASSERT_GE(lista->count(), 1);
  EXPECT_TRUE(lista->item(0)->text().startsWith("Venda nº " + v.numeroVenda));
  emit lista->itemClicked(lista->item(0));
  ASSERT_EQ(p->estado().itens.size(), v.itens.size());
  EXPECT_EQ(p->estado().itens[0].ncm, "09012100");
  EXPECT_FALSE(p->estado().venda.has_value());  // the page stays standalone
  preencherDestinatario(p);
  p->salvarComoXml();
  const QString xml = QApplication::clipboard()->text();
  EXPECT_TRUE(xml.contains("<nNF>1</nNF>")) << xml.left(300).toStdString();
  EXPECT_TRUE(xml.contains("Id=\"NFe35")) << xml.left(300).toStdString();
}

TEST_F(NfeEmissaoPaginaTest, ImportaXmlDeArquivo) {
  auto* p = abrir();
  QFile f(dir_.filePath("nota.xml"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      nfeXml("<det><prod><cProd>1</cProd></prod></det><det><prod><cProd>2</cProd></prod></det>"
             "<det><prod><cProd>3</cProd></prod></det>"));
  f.close();
  p->importarXmlDe(f.fileName());
  EXPECT_EQ(p->estado().itens.size(), 3);
  QFile ruim(dir_.filePath("ruim.xml"));
  ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
  ruim.write("<nfeProc><det>");
  ruim.close();
  p->importarXmlDe(ruim.fileName());
  EXPECT_EQ(p->estado().itens.size(), 3);  // a failed import keeps the lines
}

// The sale detail page opens the emission page with the sale and its authorised NFC-e.
TEST_F(NfeEmissaoPaginaTest, DetalheDaVendaAbreAEmissaoVinculada) {
  const VendaModel v = registrarVenda(db_);
  FiscalDocumentoModel nfce;
  nfce.empresaId = EmpresaRepository(db_).getEmpresaPrincipal()->id;
  nfce.vendaId = v.id;
  nfce.modelo = QStringLiteral("65");
  nfce.numero = 321;
  nfce.statusFiscal = StatusDocumentoFiscal::autorizado;
  VendaFiscalSummary resumo;
  resumo.possuiDocumentos = true;
  resumo.documentos = {nfce};
  resumo.documentoPrincipal = nfce;
  resumo.temNfceAutorizada = true;
  resumo.podeEmitirNfe = true;
  resumo.exigeNfeVinculada = true;
  VendasHistoricoDeps deps;
  deps.obterVenda = [v](const QString&) { return std::optional<VendaModel>(v); };
  deps.resumoFiscal = [resumo](const VendaModel&) { return resumo; };
  deps.empresaPrincipal = [] { return std::optional<EmpresaModel>(); };
  auto* pagina = new VendaDetailPage(
      deps, v, [] {}, &host_);
  pagina->resize(host_.size());
  pagina->show();
  AppButton* botao = nullptr;
  for (auto* b : pagina->findChildren<AppButton*>())
    if (b->label() == QStringLiteral("Emitir NF-e vinculada a esta venda (Modelo 55)")) botao = b;
  ASSERT_NE(botao, nullptr);
  QTest::qWait(AppButton::kGuardMs + 20);
  QTest::mouseClick(botao, Qt::LeftButton);
  NfeEmissaoDialog* nfe = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((nfe = host_.window()->findChild<NfeEmissaoDialog*>()) != nullptr, 5000);
  EXPECT_TRUE(nfe->estado().isDerivada);
  ASSERT_TRUE(nfe->estado().venda.has_value());
  EXPECT_EQ(nfe->estado().venda->id, v.id);
  ASSERT_TRUE(nfe->estado().documentoOrigem.has_value());
  EXPECT_EQ(nfe->estado().documentoOrigem->numero, 321);
  QSignalSpy carregado(nfe, &NfeEmissaoDialog::carregado);
  ASSERT_TRUE(carregado.wait(10000));
  EXPECT_EQ(nfe->estado().itens.size(), v.itens.size());
  EXPECT_NE(nfe->findChild<QWidget*>("nfeAvisoDerivada"), nullptr);
  EXPECT_FALSE(nfe->findChild<AppButton*>("nfeAdicionarItem")->isActive());
  saveScreenshot(nfe, "nfe_emissao_vinculada");
  delete pagina;
}

}  // namespace
