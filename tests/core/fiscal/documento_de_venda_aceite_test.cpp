/*
 * Takes sales written as table rows through the steps that turn them into signed NF-e and NFC-e
 * documents, and checks that the schema accepts the result. vendaDe builds the sale and stores its
 * approved card attempts; documentoDe then works out items, totals and payments, so it has to run
 * second and with the same row. The main test validates the document, builds its XML, signs it and
 * checks it twice against the schema package. Both helpers lean on the fixture's database, which
 * holds the goods once per tax regime and the payment methods. Amounts are whole cents throughout.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/utils/document_normalizer.h"
#include "doubles/outbox_teste.h"
#include "doubles/test_pfx.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/forma_pagamento_model.h"
#include "models/natureza_operacao_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/produto_model.h"
#include "models/venda_model.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/produto_repository.h"
#include "services/fiscal/certificado_assinatura.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_itens_venda_service.h"
#include "services/fiscal/fiscal_payment_resolver.h"
#include "services/fiscal/fiscal_payment_validator.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_validation_service.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/xsd_validator.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

using namespace fiscal_teste;

namespace aceite_venda_teste {

// Names the schema package for both checks, the program's validator and the direct one, so the two
// judge by the same rules.
const QString kPl010 = QStringLiteral("PL_010_V1.30");

struct Destinatario {
  QString documento;  // as typed at the counter
  QString nome;
  QString uf;
  QString municipio;
  QString codigoMunicipio;
};

// The product is the base id, such as cafe; vendaDe adds the suffix of the normal regime. Price
// and discount are in cents, and the discount is for the whole line, not per unit.
struct Linha {
  const char* produto;
  double quantidade;
  qint64 preco;
  qint64 descontoLinha;
};

struct Pago {
  const char* forma;  // a method of the table below, or a name without a method
  qint64 valor;
  const char* transacao = nullptr;  // an approved attempt stored for the sale
};

// One sale and what it needs around it. regimeNormal picks both the company and the set of
// products, and an empty cnpjEmitente keeps that company's own number. desconto and acrescimo
// apply to the whole sale, on top of the line discounts. The payments less troco must equal the
// total: in the first sale 4000 - 220 = 3780, which is 2 x 1890.
struct Venda {
  const char* nome;
  QString modelo;
  bool regimeNormal;
  QString cnpjEmitente;
  std::optional<Destinatario> destinatario;
  QList<Linha> linhas;
  qint64 desconto;
  qint64 acrescimo;
  QList<Pago> pagamentos;
  qint64 troco;
};

class DocumentoDeVendaAceite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath("pdv.db"));
    produtos_ = std::make_unique<ProdutoRepository>(db_, outbox_);
    formasRepo_ = std::make_unique<FormaPagamentoRepository>(db_, outbox_);
    transacoes_ = std::make_unique<PagamentoTransacaoRepository>(db_, &outbox_);

    // the Simples products (CSOSN) and the normal-regime ones (CST) of the same goods
    for (const bool normal : {false, true}) {
      // Gives the two sets distinct ids, cafe and cafe-n, so that a sale reaches the right
      // taxation by its suffix alone.
      const QString sufixo = normal ? QStringLiteral("-n") : QString();
      ProdutoModel cafe(QStringLiteral("101"), QStringLiteral("CAFE TORRADO 500G"), 900, 1890,
                        QStringLiteral("cafe") + sufixo);
      cafe.ncm = QStringLiteral("0901.21.00");
      cafe.codigoBarras = QStringLiteral("7891000315507");
      cafe.csosnCst = normal ? QStringLiteral("00") : QStringLiteral("101");
      cafe.aliquotaIcms = normal ? 18 : 0;
      cafe.cstPis = normal ? QStringLiteral("01") : QStringLiteral("49");
      cafe.cstCofins = normal ? QStringLiteral("01") : QStringLiteral("49");
      cafe.aliquotaPis = normal ? 1.65 : 0;
      cafe.aliquotaCofins = normal ? 7.6 : 0;
      ProdutoModel refri(QStringLiteral("102"), QStringLiteral("REFRIGERANTE COLA 2L"), 400, 899,
                         QStringLiteral("refri") + sufixo);
      refri.ncm = QStringLiteral("22021000");
      // Of the three products, this is the one that sets a CEST and a default CFOP of its own.
      refri.cest = QStringLiteral("03.007.00");
      refri.cfopPadrao = QStringLiteral("5405");
      refri.csosnCst = normal ? QStringLiteral("60") : QStringLiteral("500");
      refri.cstPis = QStringLiteral("04");
      refri.cstCofins = QStringLiteral("04");
      ProdutoModel arroz(QStringLiteral("103"), QStringLiteral("ARROZ TIPO 1 5KG"), 1500, 2790,
                         QStringLiteral("arroz") + sufixo);
      arroz.ncm = QStringLiteral("1006.30.21");
      arroz.unidade = QStringLiteral("FD");
      // Sold by one unit and taxed by another, with a factor of 6 between them, so the sales with
      // rice also exercise the conversion.
      arroz.unidadeTributavel = QStringLiteral("UN");
      arroz.fatorConversaoTributavel = 6;
      arroz.csosnCst = normal ? QStringLiteral("40") : QStringLiteral("102");
      arroz.cstPis = normal ? QStringLiteral("06") : QStringLiteral("49");
      arroz.cstCofins = normal ? QStringLiteral("06") : QStringLiteral("49");
      // The loop variable is a copy, so the suffix and the cleared barcode go to the stored
      // product and leave the three above untouched.
      for (ProdutoModel p : {cafe, refri, arroz}) {
        p.codigoInterno += sufixo;
        // The coffee's barcode stays with the Simples product, so the two rows do not share one.
        if (normal) p.codigoBarras.reset();
        {
          const auto preparo = preparoDoTeste();
          produtos_->insert(p);
        }
      }
    }
    // Stores a method and remembers its generated id under its name, by which the sales refer to
    // it. The name is read as UTF-8 because of its accents; type and code are plain ASCII.
    auto forma = [&](const char* nome, const char* tipo, const char* codigo) {
      FormaPagamentoModel f = FormaPagamentoModel::nova(QString::fromUtf8(nome), QString::fromLatin1(tipo));
      f.codigoFiscalSefaz = QString::fromLatin1(codigo);
      {
        const auto preparo = preparoDoTeste();
        formasRepo_->insert(f);
      }
      formas_.insert(QString::fromUtf8(nome), f.id);
    };
    forma("Dinheiro", "DINHEIRO", "01");
    forma("Crédito", "CARTAO_CREDITO", "03");
    // Stored without a fiscal code, so the code for a debit payment can't come from the method's
    // own record.
    forma("Débito", "CARTAO_DEBITO", "");
    forma("PIX", "PIX", "17");
  }
  void TearDown() override {
    // The schema folders are static settings and would carry over into later tests. The
    // repositories are released before the database they use is closed, and the cache of ensured
    // columns is emptied because the next test opens another database.
    XsdValidator::definirPastasSchemas({}, {});
    transacoes_.reset();
    formasRepo_.reset();
    produtos_.reset();
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  // Builds the sale and, for payments with a transaction, also writes that transaction to the
  // database. Calling it twice for one row saves the same transaction id again, now tied to the
  // new sale, as the main test does with its second row.
  VendaModel vendaDe(const Venda& c) {
    VendaModel v;
    for (const Linha& l : c.linhas) {
      VendaItemModel i;
      i.produtoId = QString::fromLatin1(l.produto) + (c.regimeNormal ? QStringLiteral("-n") : QString());
      // The result is used unchecked, so the product must exist at this moment. A test that wants
      // it missing has to build the sale first and delete afterwards.
      i.descricaoProduto = produtos_->getById(i.produtoId)->descricao;
      i.quantidade = l.quantidade;
      i.precoUnitarioCentavos = l.preco;
      i.descontoCentavos = l.descontoLinha;
      // The product of quantity and price is cut to whole cents, then the line discount comes off:
      // 1 x 1890 - 90 = 1800 for the coffee of the second sale. A fractional quantity would lose
      // its part of a cent here.
      i.totalCentavos = static_cast<qint64>(l.quantidade * l.preco) - l.descontoLinha;
      v.subtotalCentavos += i.totalCentavos;
      v.itens << i;
    }
    v.descontoCentavos = c.desconto;
    v.acrescimoCentavos = c.acrescimo;
    // The subtotal is already net of line discounts. In the second sale 1800 + 2697 + 2790 = 7287,
    // less 150 and plus 25 gives 7162, which the PIX of 3000 and the credit of 4162 cover exactly.
    v.totalCentavos = v.subtotalCentavos - c.desconto + c.acrescimo;
    v.trocoCentavos = c.troco;
    // The sale keeps the document alone, as typed. The name and address are added from the row in
    // documentoDe.
    if (c.destinatario) v.clienteCpfCnpj = c.destinatario->documento;
    for (const Pago& p : c.pagamentos) {
      VendaPagamentoModel vp;
      const QString nome = QString::fromUtf8(p.forma);
      // A name without a stored method, such as Vale, leaves the id unset, so that the payment has
      // to be resolved with no method behind it.
      if (formas_.contains(nome)) vp.formaPagamentoId = formas_.value(nome);
      vp.formaPagamentoNome = nome;
      vp.valorCentavos = p.valor;
      vp.valorRecebidoCentavos = p.valor;
      if (p.transacao) {
        PagamentoTransacaoModel t;
        t.id = QString::fromLatin1(p.transacao);
        t.idempotencyKey = t.id;
        t.empresaId = QStringLiteral("emp-1");
        // Sale and payment are recorded in the transaction, and the payment gets the transaction's
        // id below, so the link can be followed from both ends.
        t.saleId = v.id;
        t.salePaymentId = vp.id;
        t.provider = PaymentProviderType::STONE;
        t.amountCents = p.valor;
        t.status = PaymentTransactionStatus::APPROVED;
        t.cardBrand = QStringLiteral("Mastercard");
        t.authorizationCode = QStringLiteral("123456");
        t.nsu = QStringLiteral("000777");
        {
          const auto preparo = preparoDoTeste();
          transacoes_->save(t);
        }
        vp.paymentTransactionId = t.id;
      }
      v.pagamentos << vp;
    }
    return v;
  }

  // The preparation's header around the items, totals and payments of the steps under test.
  FiscalDocumentoModel documentoDe(const Venda& c, const VendaModel& v, const EmpresaModel& e, qint64 numero) {
    NaturezaOperacaoModel natureza;
    natureza.id = QStringLiteral("nat-venda");
    natureza.descricao = QStringLiteral("VENDA DE MERCADORIA");
    // No recipient means no state at all, which is not the same as an empty one. The state lets
    // the item step tell a sale within the state from one to another.
    const std::optional<QString> uf = c.destinatario ? std::optional<QString>(c.destinatario->uf) : std::nullopt;
    // The products are fetched through this callback by the id kept in the sale. If one is gone,
    // no document comes out: the call to documentoDe ends in an AppException.
    const ItensETotaisFiscais itens = FiscalItensVendaService::instance().montar(
        v, e, c.modelo, natureza, uf, [this](const QString& id) { return produtos_->getById(id); });

    FiscalDocumentoModel d;
    d.empresaId = e.id;
    d.vendaId = v.id;
    d.modelo = c.modelo;
    d.serie = QStringLiteral("1");
    d.numero = numero;
    d.ambiente = QStringLiteral("HOMOLOGACAO");
    d.dataEmissao = dataEmissao();
    // The key is derived from the issuer, date, model, number, series and emission type, so those
    // fields are filled in first. Changing one of them afterwards would leave the key at odds with
    // the document.
    d.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(e.cnpj, e.codigoUfIbge, d.dataEmissao, d.modelo, numero,
                                                              d.serie, d.tipoEmissao);
    d.naturezaOperacaoId = natureza.id;
    d.naturezaOperacao = natureza.descricao;
    // Takes the first line's CFOP and needs at least one item in the list.
    d.cfopPredominante = itens.itens.first().cfop;
    if (c.destinatario) {
      // the document as the counter keeps it: canonical, letters and all
      d.destinatarioCpfCnpj = DocumentNormalizer::normalizeCpfCnpj(*v.clienteCpfCnpj);
      d.destinatarioNome = c.destinatario->nome;
      d.destinatarioUf = c.destinatario->uf;
      d.destinatarioIndicadorIe = QStringLiteral("9");
      d.destinatarioLogradouro = QStringLiteral("Rua do Comércio");
      d.destinatarioNumero = QStringLiteral("S/N");
      d.destinatarioBairro = QStringLiteral("Centro");
      d.destinatarioCodigoMunicipio = c.destinatario->codigoMunicipio;
      d.destinatarioMunicipio = c.destinatario->municipio;
      d.destinatarioCep = QStringLiteral("20010-000");
    }
    d.itens = itens.itens;
    d.valorProdutosCentavos = itens.valorProdutosCentavos;
    d.valorDescontoCentavos = itens.valorDescontoCentavos;
    d.valorOutrosCentavos = itens.valorOutrosCentavos;
    d.valorIcmsCentavos = itens.valorIcmsCentavos;
    d.valorPisCentavos = itens.valorPisCentavos;
    d.valorCofinsCentavos = itens.valorCofinsCentavos;
    d.valorIbsCentavos = itens.valorIbsCentavos;
    d.valorCbsCentavos = itens.valorCbsCentavos;
    d.informacoesComplementares = itens.informacoesComplementares;
    // The total and the change come from the sale, while the parts above come from the item step,
    // so the document brings together figures from two sources.
    d.valorTotalCentavos = v.totalCentavos;
    d.valorTrocoCentavos = v.trocoCentavos;
    // Looks up the stored attempts, which is why vendaDe has to save them before this runs.
    d.pagamentos = FiscalPaymentResolver::instance().resolverPagamentosDaVenda(v, formasRepo_->getAll(), *transacoes_);
    return d;
  }

  // Declared first and so destroyed last, after the members that work on the file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  OutboxDeTeste outbox_;
  // Held by pointer so that SetUp can build the repositories once the database is open and
  // TearDown can drop them before it closes.
  std::unique_ptr<ProdutoRepository> produtos_;
  std::unique_ptr<FormaPagamentoRepository> formasRepo_;
  std::unique_ptr<PagamentoTransacaoRepository> transacoes_;
  QHash<QString, QString> formas_;
};

// The certificate's record as the validation sees it: marked valid and a year from expiry. It
// holds no key; the signing uses the separate generated certificate.
EmpresaCertificadoDigitalModel registroCertificado() {
  EmpresaCertificadoDigitalModel c;
  c.empresaId = QStringLiteral("emp-1");
  c.status = QStringLiteral("VALIDO");
  c.dataValidade = QDateTime::currentDateTime().addYears(1);
  return c;
}

// Adds the two check digits to a base of 12 characters, giving the full 14. Letters in the base
// count towards the digits, so they are computed here and not written by hand.
QString cnpjAlfanumerico(const QString& base) { return base + DocumentNormalizer::cnpjCheckDigits(base); }

TEST_F(DocumentoDeVendaAceite, VendasViramDocumentosValidosAssinadosEAceitosPeloSchema) {
  const QString emitenteAlfa = cnpjAlfanumerico(QStringLiteral("12ABC34501DE"));
  const QString destinoAlfa = cnpjAlfanumerico(QStringLiteral("AB1CD2EF3GH4"));
  // The same number as destinoAlfa, but in lower case and with punctuation, so that the document
  // is right only if normalisation keeps the letters and drops the marks.
  const Destinatario empresaRio{QStringLiteral("ab.1cd.2ef/3gh4-") + destinoAlfa.right(2),
                                QStringLiteral("DISTRIBUIDORA CARIOCA S.A."), QStringLiteral("RJ"),
                                QStringLiteral("Rio de Janeiro"), QStringLiteral("3304557")};
  const Destinatario pessoaSp{QStringLiteral("529.982.247-25"), QStringLiteral("JOSE DA SILVA"), QStringLiteral("SP"),
                              QStringLiteral("São Paulo"), QStringLiteral("3550308")};
  const QList<Venda> vendas = {
      {"NFC-e em dinheiro com troco",
       QStringLiteral("65"),
       false,
       {},
       std::nullopt,
       {{"cafe", 2, 1890, 0}},
       0,
       0,
       {{"Dinheiro", 4000}},
       220},
      {"NFC-e com desconto, acréscimo, PIX e crédito integrado",
       QStringLiteral("65"),
       false,
       {},
       std::nullopt,
       {{"cafe", 1, 1890, 90}, {"refri", 3, 899, 0}, {"arroz", 1, 2790, 0}},
       150,
       25,
       {{"PIX", 3000}, {"Crédito", 4162, "tx-credito"}},
       0},
      {"NFC-e de emitente de CNPJ alfanumérico, débito sem integração",
       QStringLiteral("65"),
       true,
       emitenteAlfa,
       std::nullopt,
       {{"refri", 2, 899, 0}},
       0,
       0,
       {{"Débito", 1798}},
       0},
      {"NF-e interestadual para CNPJ alfanumérico",
       QStringLiteral("55"),
       true,
       {},
       empresaRio,
       {{"cafe", 10, 1890, 0}, {"arroz", 4, 2790, 160}},
       333,
       0,
       {{"Crédito", 29567, "tx-nfe"}},
       0},
      {"NF-e de emitente alfanumérico para CPF",
       QStringLiteral("55"),
       true,
       emitenteAlfa,
       pessoaSp,
       {{"arroz", 1, 2790, 0}},
       0,
       0,
       {{"Vale", 2790}},
       0},
  };

  // Opened once for all the sales. The file and its password come from two default-built objects,
  // which works because both carry the same password.
  const CertificadoAssinatura certificado = CertificadoAssinatura::abrirPkcs12(TestPfx{}.gerar(), TestPfx{}.senha);
  XsdValidator::definirPastasSchemas(pastaSchemas(kPl010), {});
  qint64 numero = 100;
  for (const Venda& c : vendas) {
    SCOPED_TRACE(c.nome);
    EmpresaModel e = c.regimeNormal ? empresaNormal() : empresaSimples();
    if (!c.cnpjEmitente.isEmpty()) e.cnpj = c.cnpjEmitente;
    const VendaModel v = vendaDe(c);
    // The number goes up before use, so the sales get 101 to 105 and each has an access key of its
    // own.
    const FiscalDocumentoModel d = documentoDe(c, v, e, ++numero);

    const auto pagamentos =
        FiscalPaymentValidator::instance().validar(d.pagamentos, d.valorTotalCentavos, d.valorTrocoCentavos);
    EXPECT_TRUE(pagamentos.valido) << pagamentos.mensagemConsolidada().toStdString();
    const FiscalValidationResult r =
        FiscalValidationService::instance().validarDocumento(registroCertificado(), d, e, configuracao());
    // Stops the test at an invalid document, since building and signing it would only bury the
    // first cause. The payment check above lets the test go on.
    ASSERT_TRUE(r.valido) << r.mensagemConsolidada().toStdString();

    const QString xml = FiscalXmlBuilder::instance().construirXml(d, e, configuracao());
    // The signer takes the access key along with the XML, so it must get the key of this very
    // document.
    const QString assinado = FiscalSignerService::instance().assinarDocumentoNfe(certificado, d.chaveAcesso, xml);
    // The model chooses the document type to check against: 55 is the NF-e, and the other model
    // used in the rows, 65, the NFC-e.
    const XsdValidationResult xsd = XsdValidator::instance().validar(
        assinado, c.modelo == QLatin1String("55") ? TipoDocumentoFiscalXml::nfe55 : TipoDocumentoFiscalXml::nfce65);
    EXPECT_TRUE(xsd.valido) << xsd.erros.join(QStringLiteral("; ")).toStdString() << "\n" << xml.toStdString();
    // and by libxml2 against the package directly, apart from the program's own checks
    EXPECT_EQ(errosXsd(assinado, kPl010, QStringLiteral("nfe_v4.00.xsd")), QString());

    // For the issuers with letters this shows that the number reaches the XML whole and without
    // punctuation.
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<CNPJ>") + DocumentNormalizer::normalizeCnpj(e.cnpj) + QStringLiteral("</CNPJ>")));
    if (c.destinatario) {
      // The length after normalisation decides the tag: 529.982.247-25 becomes 11 digits and must
      // open the recipient as CPF, while the company's 14 characters must open it as CNPJ.
      const QString doc = DocumentNormalizer::normalizeCpfCnpj(c.destinatario->documento);
      EXPECT_TRUE(xml.contains(QStringLiteral("<dest><") +
                               (doc.size() == 14 ? QStringLiteral("CNPJ>") : QStringLiteral("CPF>")) + doc))
          << xml.toStdString();
    }
  }

  // the card paid through the approved attempt carries the acquirer found for its provider
  const VendaModel integrada = vendaDe(vendas[1]);
  // Number 900 lies outside the range used in the loop, so this document's key does not repeat one
  // of those.
  const FiscalDocumentoModel d = documentoDe(vendas[1], integrada, empresaSimples(), 900);
  // Checked first because the lines below index both payments. They keep the order of the row: the
  // PIX is 0 and the credit 1.
  ASSERT_EQ(d.pagamentos.size(), 2);
  EXPECT_EQ(d.pagamentos[1].tipoIntegracao, QStringLiteral("1"));
  // This number is not in the stored transaction, which names just the provider. The brand is
  // likewise translated, from Mastercard to 02, while the authorisation code is passed on as
  // stored.
  EXPECT_EQ(d.pagamentos[1].cnpjCredenciadora, std::optional<QString>(QStringLiteral("16501555000157")));
  EXPECT_EQ(d.pagamentos[1].bandeiraOperadora, std::optional<QString>(QStringLiteral("02")));
  EXPECT_EQ(d.pagamentos[1].numeroAutorizacao, std::optional<QString>(QStringLiteral("123456")));
  // a PIX confirmed by hand goes as the static one, though its method stored the dynamic code
  EXPECT_EQ(d.pagamentos[0].tPagSefaz, QStringLiteral("20"));
  EXPECT_EQ(d.pagamentos[0].tipoIntegracao, QStringLiteral("2"));
}

// A sale whose payments were lost, or whose product left the catalogue, makes no document.
TEST_F(DocumentoDeVendaAceite, SemPagamentoOuComProdutoAusenteNaoHaDocumento) {
  // A sale of 1890 with an empty payment list. documentoDe still builds the document; it is the
  // payment validator that turns it down.
  const Venda c{"sem pagamentos", QStringLiteral("65"), false, {}, std::nullopt, {{"cafe", 1, 1890, 0}}, 0, 0, {}, 0};
  const VendaModel v = vendaDe(c);
  const FiscalDocumentoModel d = documentoDe(c, v, empresaSimples(), 1);
  const auto r = FiscalPaymentValidator::instance().validar(d.pagamentos, d.valorTotalCentavos, 0);
  EXPECT_FALSE(r.valido);
  EXPECT_EQ(r.mensagemConsolidada(),
            QStringLiteral("O documento fiscal não possui nenhum detalhamento de pagamento (detPag)."));

  // Built while the coffee is still in the catalogue, because vendaDe reads its description. After
  // the deletion the sale keeps an id that leads nowhere.
  VendaModel semProduto = vendaDe(c);
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM produtos WHERE id = 'cafe'"));
  }
  // The exception has to come from making the document, as the sale itself is already complete.
  EXPECT_THROW(documentoDe(c, semProduto, empresaSimples(), 2), AppException);
}

}  // namespace aceite_venda_teste
