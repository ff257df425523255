// Goods receipt over a real local file: a supplier's note imported into a pre-entry, its
// classification, the count and its divergences, the final entry into stock and payables,
// and the automatic import folder, each write read back with its outbox rows.
#include "venda_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "nfe_entrada_xml.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/compras/confirmacao_nfe_recebida_service.h"
#include "services/compras/entrada_mercadoria_service.h"
#include "services/compras/pre_entrada_service.h"
#include "services/financeiro/dre_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/nfe_recebida_conferencia.h"
#include "services/fiscal/nfe_xml_parser_service.h"
#include "services/labels/etiqueta_selecao_produto_service.h"
#include "services/pricing/price_service.h"
#include "services/produtos/importacao_produtos_service.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

using NfeEntradaXml::Item;
using NfeEntradaXml::Nota;

// Fixture for the goods receipt tests. Services and repositories are built anew on each call over
// the fixture's database and outbox, so a check reads what was stored and not what an earlier
// object remembers. The helpers cover the usual path, which is to import a note, force a state,
// link the items and post, and they turn an AppException into its message so that a refusal can be
// compared as text.
class PreEntradaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    // The company is inserted only when the base fixture has not left one. Its CNPJ is the
    // recipient that the sample notes name, so an ordinary note passes the recipient check without
    // a confirmation.
    if (contar(QStringLiteral("SELECT COUNT(*) FROM empresa WHERE id = 'empresa-principal'")) == 0) {
      const auto preparo = preparoDoTeste();
      db()->insert("empresa", {{"id", "empresa-principal"},
                               {"cnpj", "98765432000198"},
                               {"razao_social", "Mercado Exemplo Ltda"},
                               {"criado_em", "2026-01-01T00:00:00"},
                               {"atualizado_em", "2026-01-01T00:00:00"}});
    }
  }
  PreEntradaService servico() { return PreEntradaService(db(), outbox); }
  PreEntradaRepository repositorio() { return PreEntradaRepository(db(), outbox); }
  ProdutoFornecedorRepository vinculosDoFornecedor() { return ProdutoFornecedorRepository(db(), outbox); }
  // A state put in place by the test, over whatever is stored.
  void forcar(const QString& sql, const QVariantList& args) {
    // Updates the rows by SQL, without going through the service, so a test can reach a state that
    // the service's own steps would not give it at that point.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->rawUpdate(sql, args);
  }

  PreEntradaModel importar(const Nota& n) {
    return servico().importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-1"),
                                       QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(n));
  }
  QString erroAoImportar(const QString& xml) {
    try {
      // Imports with neither user id nor name. An empty result means that the note went in; an
      // exception of another type is not caught here and fails the test.
      servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, xml);
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  }
  QString erroAoPostar(const QString& id, const OpcoesEntradaDefinitiva& o = {}) {
    try {
      // The boolean result is dropped, so an empty string says only that no AppException came out.
      // Callers that need the success itself call finalizarEntradaDireta directly.
      servico().finalizarEntradaDireta(id, o);
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  }
  void produtoCom(const QString& id, const QString& ean, const QString& unidade) {
    // The product starts with no stock, so a later balance is exactly what the entry brought in.
    produto(id, 0);
    {
      const auto preparo = preparoDoTeste();
      // An empty ean is stored as NULL and not as an empty text, which leaves the product with no
      // barcode to be matched by.
      db()->rawUpdate(QStringLiteral("UPDATE produtos SET codigo_barras = ?, unidade = ? WHERE id = ?"),
                      {ean.isEmpty() ? QVariant() : QVariant(ean), unidade, id});
    }
  }
  // a purchase order sent to `fornecedor`, and one of its lines, as the test's own rows
  void pedidoEnviado(const QString& id, const QString& numero, const QString& fornecedor) {
    const auto preparo = preparoDoTeste();
    db()->insert(QStringLiteral("pedidos_compra"), {{"id", id},
                                                    {"numero_pedido", numero},
                                                    {"fornecedor_id", fornecedor},
                                                    {"status", "ENVIADO"},
                                                    {"data_emissao", "2026-12-01T00:00:00.000Z"},
                                                    {"criado_em", "2026-12-01T00:00:00.000Z"},
                                                    {"atualizado_em", "2026-12-01T00:00:00.000Z"}});
  }
  void linhaDoPedido(const QString& id, const QString& pedidoId, const QString& produtoId, const QString& descricao,
                     double pedida) {
    const auto preparo = preparoDoTeste();
    // The product id is also used as its code on the line, and nothing is received yet, so the
    // order still awaits the whole quantity given by pedida.
    db()->insert(QStringLiteral("pedido_compra_itens"), {{"id", id},
                                                         {"pedido_id", pedidoId},
                                                         {"produto_id", produtoId},
                                                         {"codigo_produto", produtoId},
                                                         {"descricao_produto", descricao},
                                                         {"quantidade_pedida", pedida},
                                                         {"quantidade_recebida", 0.0}});
  }
  QString fornecedorNoBanco(const QString& cnpjMascarado) {
    FornecedorModel f(QStringLiteral("Boa Safra Cadastrada"));
    // The document is stored just as the caller wrote it, with or without its mask. This lets a
    // test check that a note's bare digits still find a supplier registered with dots and slash.
    f.cnpjCpf = cnpjMascarado;
    {
      const auto preparo = preparoDoTeste();
      FornecedorRepository(db(), outbox).insert(f);
    }
    return f.id;
  }
  // A counted pre-entry whose items are all linked and confirmed, with a supplier.
  PreEntradaModel classificada(const Nota& n, const QStringList& produtos, double fator = 1) {
    PreEntradaModel pre = importar(n);
    // the authority confirmed it (the states that hold an entry are tested on their own)
    forcar(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_CLASSIFICACAO', status_fiscal_nfe = "
                          "'AUTORIZADA' WHERE id = ?"),
           {pre.id});
    // Items and product ids are paired by position, so produtos needs at least as many ids as the
    // note has items. The same fator is used for every link.
    for (int k = 0; k < pre.itens.size(); ++k) {
      ProdutoModel p;
      p.id = produtos.at(k);
      p.codigoInterno = produtos.at(k);
      p.descricao = QStringLiteral("Produto ") + produtos.at(k);
      servico().vincularProdutoExistente(pre.itens.at(k), pre, p, fator);
    }
    // Read again because pre is the copy taken before the links, and its items and status are no
    // longer those in the database.
    return *repositorio().obterPorIdComItens(pre.id);
  }
  qint64 auditoriaFiscal(const QString& operacao) {
    // Counts over the whole table. A test that runs several cases on one database must therefore
    // compare with a count taken beforehand.
    return contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = ?"), {operacao});
  }
};

QString cnpjAlfanumerico() {
  // Twelve characters with letters in them, to which the check digits are added by calculation. It
  // proves that the import does not assume a CNPJ made of digits only.
  const QString base = QStringLiteral("12ABC34501DE");
  return base + DocumentNormalizer::cnpjCheckDigits(base);
}

// Each of the three items takes a different way to a product: the first by barcode, the second by
// internal code, and the third finds none. The rest of the test checks what that single import
// stored and queued, and that repeating it changes nothing.
TEST_F(PreEntradaTest, ImportWritesOnePreEntryWithLinkedItemsANewSupplierAndOneAuditRowAndNothingElse) {
  produtoCom(QStringLiteral("p-ean"), QStringLiteral("7891234567895"), QStringLiteral("UN"));
  produtoCom(QStringLiteral("for-002"), QString(), QStringLiteral("UN"));
  Nota n;
  n.cnpjEmitente = cnpjAlfanumerico();
  Item porEan;
  porEan.codigo = QStringLiteral("X1");
  porEan.ean = QStringLiteral("7891234567895");
  Item porCodigo;
  porCodigo.codigo = QStringLiteral("FOR-002");  // the product's internal code in another case
  porCodigo.unidade = QStringLiteral("CX");
  Item solto;
  solto.codigo = QStringLiteral("Z9");
  n.itens = {porEan, porCodigo, solto};
  // The instalment of 250.00 must reach the billing data as 25000 centavos, and only there: a
  // payable is not created until the entry is posted.
  n.duplicatas = {{QStringLiteral("1"), QStringLiteral("2027-01-10"), QStringLiteral("250.00")}};
  // Counted beforehand so that the test need not assume that the fixture starts without stock
  // movements.
  const qint64 movimentosAntes = contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque"));

  const PreEntradaModel pre = importar(n);
  EXPECT_EQ(pre.status, StatusPreEntrada::aguardandoMercadoria);
  EXPECT_EQ(pre.chaveNfe, NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero));
  ASSERT_EQ(pre.itens.size(), 3);
  EXPECT_EQ(pre.itens.at(0).produtoId, QStringLiteral("p-ean"));
  EXPECT_EQ(pre.itens.at(0).statusItem, StatusPreEntradaItem::ok);
  EXPECT_EQ(pre.itens.at(1).produtoId, QStringLiteral("for-002"));
  EXPECT_EQ(pre.itens.at(1).statusItem, StatusPreEntradaItem::conversaoPendente);  // CX against UN
  EXPECT_FALSE(pre.itens.at(2).produtoId);
  EXPECT_EQ(pre.itens.at(2).statusItem, StatusPreEntradaItem::naoVinculado);
  // The cost of one stock unit equals the note's unit price of 25.00, because this item converts
  // one to one.
  EXPECT_EQ(pre.itens.at(0).custoUnitarioEstoqueCentavos, 2500);
  EXPECT_TRUE(pre.xmlOriginal->contains(QStringLiteral("<nfeProc")));
  EXPECT_TRUE(pre.dadosCobrancaJson->contains(QStringLiteral("\"valor_centavos\":25000")));

  // the issuer became a supplier, with its letters, queued once
  ASSERT_TRUE(pre.fornecedorId);
  EXPECT_EQ(pre.fornecedorCnpjCpf, n.cnpjEmitente);
  const auto f = FornecedorRepository(db(), outbox).getFornecedorById(*pre.fornecedorId);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->cnpjCpf, n.cnpjEmitente);
  // daTabela filters the queue by table. One supplier, one pre-entry and three items are queued,
  // so every stored row has its own outbox entry and none is sent twice.
  EXPECT_EQ(daTabela(QStringLiteral("fornecedores")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("pre_entradas")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("pre_entrada_itens")).size(), 3);
  EXPECT_EQ(auditoriaFiscal(QStringLiteral("IMPORTAR_XML_MANUAL")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")), movimentosAntes);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar")), 0);

  // again: the same pre-entry, nothing written
  const qsizetype filaAntes = fila.size();
  const PreEntradaModel denovo = importar(n);
  EXPECT_EQ(denovo.id, pre.id);
  // Comparing the length of the whole queue also catches a write to a table that the counts below
  // do not look at.
  EXPECT_EQ(fila.size(), filaAntes);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE cnpj_cpf = ?"), {n.cnpjEmitente}), 1);
  EXPECT_EQ(auditoriaFiscal(QStringLiteral("IMPORTAR_XML_MANUAL")), 1);
}

TEST_F(PreEntradaTest, ImportFindsTheSupplierByItsMaskedDocumentAndItsRememberedCodes) {
  // The supplier is registered with a masked document while the note carries the bare digits. If
  // the import compared the two texts as they are, it would create a second supplier.
  const QString fornecedor = fornecedorNoBanco(QStringLiteral("12.345.678/0001-95"));
  produtoCom(QStringLiteral("p-arroz"), QString(), QStringLiteral("UN"));
  produtoCom(QStringLiteral("p-apagado"), QString(), QStringLiteral("UN"));
  ProdutoFornecedorRepository vinculos(db(), outbox);
  {
    const auto preparo = preparoDoTeste();
    // Remembers that this supplier's code CX-ARROZ is the product p-arroz, in boxes of 12. Neither
    // product has a barcode, and the item's code is not an internal code, so the link is the
    // import's only way to p-arroz.
    vinculos.salvarOuAtualizarVinculo(QStringLiteral("CX-ARROZ"), fornecedor, 2500, QStringLiteral("p-arroz"), 12);
  }
  {
    const auto preparo = preparoDoTeste();
    vinculos.salvarOuAtualizarVinculo(QStringLiteral("VELHO"), fornecedor, 100, QStringLiteral("p-apagado"), 6);
  }
  // the product deleted after its link was remembered: a deleted product takes no new link
  {
    const auto preparo = preparoDoTeste();
    // A date in deletado_em marks the product as deleted while its row and the remembered link
    // stay. The import has to look at that mark and not just follow the link.
    db()->rawUpdate(
        QStringLiteral("UPDATE produtos SET deletado_em = '2026-12-01T00:00:00.000Z' WHERE id = 'p-apagado'"));
  }
  Nota n;
  Item cx;
  cx.codigo = QStringLiteral("CX-ARROZ");
  cx.unidade = QStringLiteral("CX");
  Item velho;
  velho.codigo = QStringLiteral("VELHO");
  n.itens = {cx, velho};
  const PreEntradaModel pre = importar(n);
  EXPECT_EQ(pre.fornecedorId, fornecedor);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores")), 2);  // the placeholder supplier and ours
  EXPECT_EQ(pre.itens.at(0).produtoId, QStringLiteral("p-arroz"));
  EXPECT_EQ(pre.itens.at(0).statusItem, StatusPreEntradaItem::ok);
  EXPECT_DOUBLE_EQ(pre.itens.at(0).fatorConversao, 12);
  // The note brings 10 boxes, and the remembered factor of 12 makes them 120 stock units. With the
  // factor known, the item is ready although its unit is CX.
  EXPECT_DOUBLE_EQ(pre.itens.at(0).quantidadeEstoque, 120);
  EXPECT_FALSE(pre.itens.at(1).produtoId);  // its product was deleted
}

TEST_F(PreEntradaTest, BadNotesAreRefusedWithTheirMessageAndNothingWritten) {
  Nota curta;
  // The key is cut to 43 characters, one short of the 44 of a valid key, and the protocol is left
  // out of the file.
  curta.chave = NfeEntradaXml::chavePara(curta.cnpjEmitente, curta.numero).left(43);
  curta.comProtocolo = false;
  // The other two cases carry a complete key, so the message they draw is about the XML itself and
  // not about the key.
  const QString chave = NfeEntradaXml::chavePara(Nota{}.cnpjEmitente, Nota{}.numero);
  struct Caso {
    QString xml;
    QString inicio;
  };
  const QList<Caso> casos{
      {NfeEntradaXml::xml(curta), QStringLiteral("Chave de acesso da NF-e inválida ou ausente no XML")},
      {QStringLiteral("<chNFe>%1</chNFe> e texto que não é XML").arg(chave), QStringLiteral("XML inválido")},
      {QStringLiteral("<retorno><chNFe>%1</chNFe></retorno>").arg(chave),
       QStringLiteral("Tag <infNFe> não encontrada no arquivo XML.")},
  };
  for (const Caso& c : casos) EXPECT_TRUE(erroAoImportar(c.xml).startsWith(c.inicio)) << c.xml.left(60).toStdString();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas")), 0);
  // The queue is checked along with the table, so a refused file leaves nothing to be sent either.
  EXPECT_TRUE(fila.isEmpty());

  const PreEntradaModel pre = importar(Nota{});
  // A cancelled pre-entry keeps its key and goes on blocking the note. Freeing the key is what
  // descartarImportacao does, in the test of the discarded import further down.
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'CANCELADA' WHERE id = ?"), {pre.id});
  EXPECT_EQ(erroAoImportar(NfeEntradaXml::xml(Nota{})),
            QStringLiteral("Esta NF-e já foi importada anteriormente e encontra-se cancelada."));
}

// The issuer's own certificate: its company name and CNPJ in the subject.
TestPfx certificadoDe(const QString& cnpj) {
  TestPfx c;
  // The CNPJ follows the company name after a colon in the common name, and the issuer check reads
  // it there. A default TestPfx stands in the tests for a signer with another CNPJ.
  c.commonName = QStringLiteral("DISTRIBUIDORA BOA SAFRA LTDA:") + cnpj;
  return c;
}

// The note as the issuer's system signs it (xmlsec1; by default a certificate of the issuer's
// CNPJ) and, when `protocolo`, inside the nfeProc with the authority's protNFe of its key and
// digest (`digVal`: another digest, a protocol taken from a different content).
QString notaAssinada(Nota n, bool protocolo = true, const QString& digVal = {},
                     const std::optional<TestPfx>& signatario = std::nullopt) {
  // The note is signed alone and the protocol is wrapped around it afterwards, so the signature
  // covers infNFe only and the protocol can be changed without breaking it.
  n.comProtocolo = false;
  QString assinada =
      fiscal_teste::assinar(NfeEntradaXml::xml(n), "infNFe", signatario.value_or(certificadoDe(n.cnpjEmitente)));
  // An XML declaration may stand only at the start of a document, so it is cut before the note is
  // placed inside nfeProc. The 2 skips the closing "?>" itself.
  if (assinada.startsWith(QLatin1String("<?xml"))) assinada = assinada.mid(assinada.indexOf(QLatin1String("?>")) + 2);
  assinada = assinada.trimmed();
  if (!protocolo) return assinada;
  const QString chave = n.chave.isEmpty() ? NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero) : n.chave;
  // The arg call belongs to the last literal alone, so the placeholders are filled only in the
  // protocol text and the signed note is joined untouched. By default the digest is read from the
  // note just signed, which makes protocol and content agree.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
         assinada +
         QStringLiteral(
             "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFE_PL009</verAplic>"
             "<chNFe>%1</chNFe><dhRecbto>2026-12-10T10:16:00-03:00</dhRecbto><nProt>135260000012345</nProt>"
             "<digVal>%2</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
             "</protNFe></nfeProc>")
             .arg(chave, digVal.isEmpty() ? FiscalSignerService::extrairDigestValue(assinada) : digVal);
}

// The same, its protNFe signed as some authorities do (infProt with an Id); `depois` edits the
// protocol after it was signed.
QString notaComProtocoloAssinado(const Nota& n, const std::function<void(QString&)>& depois = {}) {
  const QString semProtocolo = notaAssinada(n, false);
  const QString chave = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
  // The protocol is signed with a certificate of its own, separate from the issuer's, because the
  // two signatures are judged apart.
  TestPfx sefaz;
  sefaz.commonName = QStringLiteral("SECRETARIA DA FAZENDA TESTE:46377222000129");
  // The signature refers to infProt by its Id, which is why this variant carries one. The number
  // fills %1 in two places, the Id and nProt, so an edit of nProt alone leaves the Id as it was.
  QString prot = fiscal_teste::assinar(
      QStringLiteral("<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infProt Id=\"ID%1\">"
                     "<tpAmb>1</tpAmb><verAplic>SP_NFE_PL009</verAplic><chNFe>%2</chNFe>"
                     "<dhRecbto>2026-12-10T10:16:00-03:00</dhRecbto><nProt>%1</nProt><digVal>%3</digVal>"
                     "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>")
          .arg(QStringLiteral("135260000012345"), chave, FiscalSignerService::extrairDigestValue(semProtocolo)),
      "infProt", sefaz);
  if (prot.startsWith(QLatin1String("<?xml"))) prot = prot.mid(prot.indexOf(QLatin1String("?>")) + 2);
  // Runs after the signing, so any change made here leaves the protocol with a signature that no
  // longer matches its content.
  if (depois) depois(prot);
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
         semProtocolo + prot.trimmed() + QStringLiteral("</nfeProc>");
}

// Files a supplier's note should never be, each refused before anything is written (no
// supplier, no pre-entry, nothing queued); a note for another recipient is held until the
// user asks again; only a note whose signature verifies and whose protocol is its own is
// stored as authorised.
TEST_F(PreEntradaTest, HostileNotesAreRefusedOrHeldBeforeAnyWrite) {
  // The test goes in four steps: files refused outright, honest files and the status each one
  // gets, files whose signature verifies but whose content or signer does not fit, and finally a
  // second file for a key already stored. They share one database, so each note that is to be
  // stored needs a number of its own.
  Nota n;
  n.numero = QStringLiteral("7001");
  const QString assinada = notaAssinada(n);
  // Everything below changes or reuses this signed text. If the signing had failed, an altered
  // copy would be refused for another reason and prove nothing.
  ASSERT_TRUE(assinada.contains(QStringLiteral("<SignatureValue>"))) << assinada.left(200).toStdString();

  QString alterada = assinada;  // the first item's price changed after signing
  alterada.replace(QStringLiteral("<vUnCom>25.00</vUnCom>"), QStringLiteral("<vUnCom>99.00</vUnCom>"));
  // Guards the replacement: had the text to replace not been found, both strings would be equal
  // and the case would test an untouched note.
  ASSERT_NE(alterada, assinada);
  QString comEntidade = NfeEntradaXml::xml(n);
  comEntidade.replace(QStringLiteral("<nfeProc"),
                      QStringLiteral("<!DOCTYPE nfeProc [<!ENTITY nome \"MERCADO\">]><nfeProc"));
  // The declared entity is also used in the recipient's name, so a parser that expanded it would
  // produce a changed name instead of a refusal.
  comEntidade.replace(QStringLiteral("<xNome>Mercado Exemplo</xNome>"), QStringLiteral("<xNome>&nome; LTDA</xNome>"));
  QString outroDestino = assinada;
  // The recipient is changed after signing, so the broken signature is reported and not the
  // different recipient. The case below makes the same change in an unsigned note and reaches the
  // recipient check.
  outroDestino.replace(QStringLiteral("<dest><CNPJ>98765432000198"), QStringLiteral("<dest><CNPJ>11222333000181"));
  Nota outra = n;
  // It has its own number, hence its own key, because this note is imported at the end of the test
  // once the confirmation is given.
  outra.numero = QStringLiteral("7009");
  QString paraOutro = NfeEntradaXml::xml(outra);
  paraOutro.replace(QStringLiteral("<dest><CNPJ>98765432000198"), QStringLiteral("<dest><CNPJ>11222333000181"));
  QString grande = NfeEntradaXml::xml(n);
  // The filler alone is as long as the limit, so with the rest of the note around it the file is
  // certainly above it.
  grande.replace(QStringLiteral("</infNFe>"), QStringLiteral("<infAdic><infCpl>") +
                                                  QString(NfeXmlParserService::kTamanhoMaximoBytes, u'x') +
                                                  QStringLiteral("</infCpl></infAdic></infNFe>"));

  struct Caso {
    const char* nome;
    QString xml;
    QString mensagem;  // the start of it
    QString codigo;
  };
  const QList<Caso> casos{
      {"assinatura que não confere", alterada, PreEntradaService::kMensagemAssinaturaNaoConfere, {}},
      {"destinatário trocado depois de assinar", outroDestino, PreEntradaService::kMensagemAssinaturaNaoConfere, {}},
      {"DOCTYPE com entidade",
       comEntidade,
       QStringLiteral("Arquivo recusado: uma NF-e não contém declaração DOCTYPE."),
       {}},
      {"outro destinatário", paraOutro, QStringLiteral("Esta NF-e é destinada a 11.222.333/0001-81"),
       PreEntradaService::kCodigoOutroDestinatario},
      {"acima do tamanho", grande, QStringLiteral("O arquivo XML excede o tamanho máximo de 10 MB."), {}},
  };
  // The fixture has suppliers of its own, so the refusals are checked against this count and not
  // against zero.
  const qint64 fornecedores = contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores"));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, c.xml);
      ADD_FAILURE() << "importada";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().startsWith(c.mensagem)) << e.mensagem().toStdString();
      // Only the note for another recipient carries a code. That lets a caller tell a refusal
      // which a confirmation can lift from those that are final.
      EXPECT_EQ(e.codigo(), c.codigo);
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores")), fornecedores);
    EXPECT_TRUE(fila.isEmpty());
  }

  // what each honest note is stored as
  const auto status = [&](const PreEntradaModel& p) {
    // Reads the column back from the table, so the expectation is on what was stored and not on
    // the model that the import returned.
    return db()
        ->rawQuery(QStringLiteral("SELECT status_fiscal_nfe FROM pre_entradas WHERE id = ?"), {p.id})
        .value(0)
        .value(QStringLiteral("status_fiscal_nfe"))
        .toString();
  };
  const PreEntradaModel autentica =
      servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, assinada);
  // a file proves its issuer and figures, never its authorisation: that is the authority's word
  EXPECT_EQ(status(autentica), PreEntradaService::kFiscalNaoConfirmada);
  EXPECT_EQ(autentica.valorTotalCentavos, 25000);
  // the same note again is the same pre-entry, and nothing more is written
  const qint64 filaAntes = fila.size();
  EXPECT_EQ(servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, assinada).id,
            autentica.id);
  EXPECT_EQ(fila.size(), filaAntes);

  // The XML is built by a function because the note's number is filled in only inside the loop,
  // and the key and the signature depend on it.
  struct Honesta {
    const char* nome;
    QString numero;
    std::function<QString(const Nota&)> xml;
    QString status;
  };
  // A missing signature decides first: the file is SEM_ASSINATURA even with a protocol. A protocol
  // whose digest belongs to another content counts as no protocol at all, so the third case gets
  // the same status as the second.
  const QList<Honesta> honestas{
      {"sem assinatura, com protocolo", QStringLiteral("7101"), [](const Nota& x) { return NfeEntradaXml::xml(x); },
       QStringLiteral("SEM_ASSINATURA")},
      {"assinada, sem protocolo", QStringLiteral("7102"), [](const Nota& x) { return notaAssinada(x, false); },
       QStringLiteral("SEM_PROTOCOLO")},
      {"protocolo de outro conteúdo", QStringLiteral("7103"),
       [](const Nota& x) { return notaAssinada(x, true, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")); },
       QStringLiteral("SEM_PROTOCOLO")},
  };
  for (const Honesta& h : honestas) {
    SCOPED_TRACE(h.nome);
    Nota x = n;
    x.numero = h.numero;
    const PreEntradaModel p =
        servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, h.xml(x));
    EXPECT_EQ(status(p), h.status);
  }

  // a note edited and signed again, by anyone, is kept only as not authenticated, with its reason
  Nota outroCnpj = n;
  outroCnpj.numero = QStringLiteral("7201");
  Nota valores = n;
  valores.numero = QStringLiteral("7202");
  // The two figure cases break different sums. Here the total says 240.00 while the items add up
  // to 250.00; in the next one 10 times 24.00 gives 240.00 while the item says 250.00. Both files
  // are then signed by the rightful issuer.
  valores.total = QStringLiteral("240.00");  // the items still sum 250.00
  Nota precoItem = n;
  precoItem.numero = QStringLiteral("7203");
  precoItem.itens.first().valorUnitario = QStringLiteral("24.00");  // 10 x 24.00 is not 250.00
  Nota protocoloEditado = n;
  protocoloEditado.numero = QStringLiteral("7204");
  Nota filial = n;
  filial.numero = QStringLiteral("7205");
  Nota protocoloIntacto = n;
  protocoloIntacto.numero = QStringLiteral("7206");
  TestPfx estabelecimento;  // another establishment of the issuer, named only in the ICP-Brasil field
  estabelecimento.commonName = QStringLiteral("DISTRIBUIDORA BOA SAFRA LTDA");
  // 12345678000276 shares its first eight digits with the issuer 12345678000195, so it is the same
  // company at another address. With no CNPJ in the common name, the certificate matches only if
  // this other field is read.
  estabelecimento.cnpjOtherName = QStringLiteral("12345678000276");
  struct Conferida {
    const char* nome;
    Nota nota;
    QString xml;
    QString status;
    QString motivo;  // part of the reason shown
  };
  // The first four cases must end as not authenticated, each with its own reason. The last two
  // must pass all the checks and still be just unconfirmed, with no reason to show.
  const QList<Conferida> conferidas{
      {"assinada por certificado de outro CNPJ", outroCnpj, notaAssinada(outroCnpj, true, {}, TestPfx{}),
       PreEntradaService::kFiscalNaoAutenticada, QStringLiteral("não é do emitente (CNPJ/CPF 12.345.678/0001-95)")},
      {"emitente certo, total que não é a soma dos itens", valores, notaAssinada(valores),
       PreEntradaService::kFiscalNaoAutenticada, QStringLiteral("a soma dos itens é R$ 250,00")},
      {"emitente certo, item que não é quantidade vezes preço", precoItem, notaAssinada(precoItem),
       PreEntradaService::kFiscalNaoAutenticada, QStringLiteral("o item 1 vale R$ 250,00")},
      {"protocolo assinado e depois alterado", protocoloEditado,
       notaComProtocoloAssinado(protocoloEditado,
                                [](QString& p) {
                                  p.replace(QStringLiteral("<nProt>135260000012345</nProt>"),
                                            QStringLiteral("<nProt>135260000099999</nProt>"));
                                }),
       PreEntradaService::kFiscalNaoAutenticada, QStringLiteral("protocolo foi alterado")},
      {"outro estabelecimento do emitente, pelo campo ICP-Brasil",
       filial,
       notaAssinada(filial, true, {}, estabelecimento),
       PreEntradaService::kFiscalNaoConfirmada,
       {}},
      {"protocolo assinado intacto",
       protocoloIntacto,
       notaComProtocoloAssinado(protocoloIntacto),
       PreEntradaService::kFiscalNaoConfirmada,
       {}},
  };
  for (const Conferida& c : conferidas) {
    SCOPED_TRACE(c.nome);
    const ConferenciaNfeRecebida conferencia = ConferenciaNfeRecebida::conferir(c.xml);
    // The signature verifies in all six cases, so the verdict rests on the signer, the sums or the
    // protocol and not on a broken signature.
    EXPECT_EQ(conferencia.assinatura, ConferenciaNfeRecebida::Assinatura::confere) << conferencia.motivo.toStdString();
    if (c.motivo.isEmpty())
      EXPECT_TRUE(conferencia.motivoNaoAutentica.isEmpty()) << conferencia.motivoNaoAutentica.toStdString();
    else
      EXPECT_TRUE(conferencia.motivoNaoAutentica.contains(c.motivo)) << conferencia.motivoNaoAutentica.toStdString();
    // Unlike the files of the first list these are not refused: the import stores them and the
    // status tells what the checks found.
    const PreEntradaModel p =
        servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, c.xml);
    EXPECT_EQ(status(p), c.status);
    // The text shown for either status must not contain the word for authorised, because no file
    // can prove that by itself.
    EXPECT_EQ(PreEntradaService::textoSituacaoFiscal(status(p)).contains(QStringLiteral("autorizada")), false);
  }

  // another file of a key already imported replaces nothing: both are shown, the first is kept
  Nota segunda = n;
  // This second file agrees with itself, since 10 times 250.00 is 2500.00, and it is signed by the
  // issuer. Only the key it shares with the stored note can refuse it.
  segunda.total = QStringLiteral("2500.00");
  segunda.itens.first().valorUnitario = QStringLiteral("250.00");
  segunda.itens.first().valorTotal = QStringLiteral("2500.00");
  const qint64 preEntradas = contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas"));
  try {
    servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, notaAssinada(segunda));
    ADD_FAILURE() << "o segundo arquivo foi aceito";
  } catch (const AppException& e) {
    EXPECT_EQ(e.codigo(), PreEntradaService::kCodigoOutroArquivoMesmaChave);
    // Both totals must be in the message, the stored one and the new one, so that the user can see
    // which file differs.
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("R$ 250,00"))) << e.mensagem().toStdString();
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("R$ 2.500,00"))) << e.mensagem().toStdString();
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas")), preEntradas);
  // The stored note is found by its key and still has the first file's value.
  EXPECT_EQ(repositorio().obterPorChave(autentica.chaveNfe)->valorTotalCentavos, 25000);
  // the same signed note without its protocol is the same note
  EXPECT_EQ(
      servico()
          .importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, notaAssinada(n, false))
          .id,
      autentica.id);

  // held, then imported once the user confirms
  const PreEntradaModel confirmada =
      servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, paraOutro, true);
  EXPECT_EQ(confirmada.chaveNfe, NfeEntradaXml::chavePara(outra.cnpjEmitente, outra.numero));
  EXPECT_EQ(status(confirmada), QStringLiteral("SEM_ASSINATURA"));
}

// Only the authority's answer makes a file's note authorised, and only when the digest it kept
// (digVal) is the note's own; a note that is not authentic is not even asked about.
TEST_F(PreEntradaTest, OnlyTheAuthoritysDigestConfirmsAnImportedNote) {
  SefazTestServer sefaz;
  sefaz.start();
  emissao_teste::prepararEmpresa(db(), &sefaz, emissao_teste::empresaDoCenario(QStringLiteral("98765432000198")));
  const QString caminho = QUrl(SefazEndpointResolver::resolver(false, 55, ServicoSefaz::consultaProtocolo,
                                                               QStringLiteral("SP"), SefazHosts::carregar(db()))
                                   .url())
                              .path();
  // the stand-in answers each key as the test says
  QHash<QString, std::function<SefazTestServer::Resposta(const QString& chave)>> respostas;
  sefaz.responder(caminho, [&](const SefazTestServer::Pedido& p) {
    const QString corpo = QString::fromUtf8(p.body);
    // The 7 is the length of "<chNFe>" and the key is the 44 characters after it. A body without
    // the tag gives a text that is no known key and ends in the fault below.
    const int i = corpo.indexOf(QStringLiteral("<chNFe>")) + 7;
    const QString chave = corpo.mid(i, 44);
    // A key with no prepared answer gets a SOAP fault with status 500. The case of the authority
    // being out of reach uses this by registering nothing.
    return respostas.contains(chave) ? respostas.value(chave)(chave)
                                     : SefazTestServer::Resposta::soapFault(QStringLiteral("chave inesperada"), 500);
  });
  const auto autorizada = [](const QString& digest) {
    return [digest](const QString& chave) {
      return SefazRespostas::retConsSitNFe(
          QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"), chave,
          SefazRespostas::protNFe(chave, digest, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"),
                                  QStringLiteral("135260000012345")));
    };
  };
  const auto status = [&](const QString& id) {
    return db()
        ->rawQuery(QStringLiteral("SELECT status_fiscal_nfe FROM pre_entradas WHERE id = ?"), {id})
        .value(0)
        .value(QStringLiteral("status_fiscal_nfe"))
        .toString();
  };
  ConfirmacaoNfeRecebidaService confirmacao(db(), outbox);

  struct Caso {
    const char* nome;
    QString numero;
    std::optional<TestPfx> signatario;
    // the answer of the key, given the note's digest; empty: the authority does not answer
    std::function<std::function<SefazTestServer::Resposta(const QString&)>(const QString& digest)> resposta;
    QString status;
    bool consultada;
    QString mensagem;  // part of what the screen says
  };
  // The function receives the note's own digest. The first case echoes it and is authorised; the
  // second and third ignore it, answering with another digest or with none, and both end as
  // divergent although the answer says the note is authorised.
  const QList<Caso> casos{
      {"digVal igual ao da nota", QStringLiteral("7301"), std::nullopt, autorizada,
       PreEntradaService::kFiscalAutorizada, true, QStringLiteral("confirmada pela SEFAZ")},
      {"digVal de outro conteúdo", QStringLiteral("7302"), std::nullopt,
       [&](const QString&) { return autorizada(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")); },
       PreEntradaService::kFiscalDivergente, true, QStringLiteral("digVal")},
      {"autorização sem digVal", QStringLiteral("7303"), std::nullopt,
       [&](const QString&) { return autorizada(QString()); }, PreEntradaService::kFiscalDivergente, true,
       QStringLiteral("digVal")},
      {"chave desconhecida", QStringLiteral("7304"), std::nullopt,
       [](const QString&) {
         return [](const QString& chave) {
           return SefazRespostas::retConsSitNFe(QStringLiteral("217"), QStringLiteral("NF-e não consta na base"), chave,
                                                std::nullopt);
         };
       },
       PreEntradaService::kFiscalNaoConsta, true, QStringLiteral("não consta")},
      {"SEFAZ fora do ar",
       QStringLiteral("7305"),
       std::nullopt,
       {},
       PreEntradaService::kFiscalNaoConfirmada,
       false,
       QStringLiteral("Autorização não confirmada")},
      {"assinada por outro CNPJ, ainda que a SEFAZ tenha o digest", QStringLiteral("7306"), TestPfx{}, autorizada,
       PreEntradaService::kFiscalNaoAutenticada, false, QStringLiteral("não autenticado")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Nota n;
    n.numero = c.numero;
    const QString xml = notaAssinada(n, true, {}, c.signatario);
    const QString chave = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
    if (c.resposta) respostas.insert(chave, c.resposta(FiscalSignerService::extrairDigestValue(xml)));
    const PreEntradaModel p =
        servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, xml);
    const qsizetype pedidos = sefaz.pedidos().size();
    const ConfirmacaoNfeRecebida r = confirmacao.confirmar(p.id);
    // consultada tells that an answer was obtained, not that a request was sent: with the
    // authority out of reach it is false, while the request count below still grows.
    EXPECT_EQ(r.consultada, c.consultada);
    // The situation returned to the caller and the one stored have to agree, so a screen that
    // shows the result and one that reads the row later say the same.
    EXPECT_EQ(r.situacao, c.status);
    EXPECT_EQ(status(p.id), c.status);
    EXPECT_TRUE(r.mensagem.contains(c.mensagem)) << r.mensagem.toStdString();
    // a note that proves nothing by itself is not sent to the authority
    EXPECT_EQ(sefaz.pedidos().size() > pedidos, c.status != PreEntradaService::kFiscalNaoAutenticada);
  }

  // without the company's certificate nothing is asked and nothing is said to be authorised
  Nota semCertificado;
  semCertificado.numero = QStringLiteral("7307");
  const QString xml = notaAssinada(semCertificado);
  // An authorising answer is ready for this key, so the missing certificate alone explains why the
  // note stays unconfirmed.
  respostas.insert(NfeEntradaXml::chavePara(semCertificado.cnpjEmitente, semCertificado.numero),
                   autorizada(FiscalSignerService::extrairDigestValue(xml)));
  const PreEntradaModel p =
      servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, xml);
  {
    const auto preparo = preparoDoTeste();
    // Removed after the import, which does not need the certificate here, and before the
    // confirmation, which does.
    db()->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital"));
  }
  const qsizetype pedidos = sefaz.pedidos().size();
  const ConfirmacaoNfeRecebida r = confirmacao.confirmar(p.id);
  EXPECT_FALSE(r.consultada);
  EXPECT_EQ(status(p.id), PreEntradaService::kFiscalNaoConfirmada);
  EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Autorização não confirmada"))) << r.mensagem.toStdString();
  // The request count is unchanged, so the refusal comes before any connection is tried.
  EXPECT_EQ(sefaz.pedidos().size(), pedidos);
}

TEST_F(PreEntradaTest, StoredStatusesReadAsMembersAndCountUnderThePanelsStages) {
  struct Caso {
    const char* guardado;
    StatusPreEntrada lido;
  };
  // Reading ignores case and surrounding spaces and accepts older words such as RECEBIDA and
  // Processada. A word it does not know falls back to the first stage, awaiting the goods, and
  // does not fail.
  const QList<Caso> casos{{" recebida ", StatusPreEntrada::aguardandoMercadoria},
                          {"Processada", StatusPreEntrada::entradaConcluida},
                          {"COM_PENDENCIAS", StatusPreEntrada::emClassificacao},
                          {"AGUARDANDO_APROVACAO", StatusPreEntrada::aguardandoAprovacao},
                          {"CANCELADA", StatusPreEntrada::cancelada},
                          {"qualquer", StatusPreEntrada::aguardandoMercadoria}};
  for (const Caso& c : casos)
    EXPECT_EQ(StatusPreEntradaTexto::deDb(QString::fromLatin1(c.guardado)), c.lido) << c.guardado;
  // processada and entradaConcluida share one stored text, so a row written from the first reads
  // back as the second.
  EXPECT_EQ(StatusPreEntradaTexto::paraDb(StatusPreEntrada::processada), QStringLiteral("ENTRADA_CONCLUIDA"));

  int k = 0;
  for (const char* s : {"COM_PENDENCIAS", "AGUARDANDO_APROVACAO", "CANCELADA", "em_conferencia", "RECEBIDA"}) {
    Nota n;
    // Each note needs a number of its own, because importing the same key again returns the
    // existing pre-entry and there would be one row where five are expected.
    n.numero = QString::number(100 + k++);
    const PreEntradaModel p = importar(n);
    forcar(QStringLiteral("UPDATE pre_entradas SET status = ? WHERE id = ?"), {QString::fromLatin1(s), p.id});
  }
  const QMap<QString, int> kpi = repositorio().obterContadoresKpi(QStringLiteral("empresa-principal"));
  // Some stages are grouped on the panel: the note in COM_PENDENCIAS counts as awaiting
  // classification, the one awaiting approval counts as ready for entry, and RECEBIDA counts as
  // awaiting the goods.
  EXPECT_EQ(kpi.value("AGUARDANDO_CLASSIFICACAO"), 1);
  EXPECT_EQ(kpi.value("PRONTA_PARA_ENTRADA"), 1);
  EXPECT_EQ(kpi.value("EM_CONFERENCIA"), 0);  // lower case counts only in the total
  EXPECT_EQ(kpi.value("AGUARDANDO_MERCADORIA"), 1);
  EXPECT_EQ(kpi.value("TODOS"), 5);
  // At most six of these keys can have a count above zero for five notes, so stages without any
  // note are present in the map too.
  EXPECT_EQ(kpi.size(), 8);
  EXPECT_EQ(repositorio().listarPorEmpresa(QStringLiteral("empresa-principal"), QStringLiteral("TODOS")).size(), 5);
  EXPECT_EQ(repositorio().listarPorEmpresa(QStringLiteral("empresa-principal"), QStringLiteral("CANCELADA")).size(), 1);
}

// Follows one note of two items through linking, a factor change, unlinking and counting. The
// status of the whole note is worked out from its items after each write, except while the goods
// are being counted.
TEST_F(PreEntradaTest, ClassificationMovesThePreEntryThroughItsStatuses) {
  Nota n;
  Item a, b;
  a.codigo = QStringLiteral("A1");
  b.codigo = QStringLiteral("B1");
  n.itens = {a, b};
  PreEntradaModel pre = importar(n);
  // An imported note awaits its goods. The test moves it to the stage where linking an item
  // changes the status.
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_CLASSIFICACAO' WHERE id = ?"), {pre.id});
  produtoCom(QStringLiteral("p-a"), QString(), QStringLiteral("UN"));
  ProdutoModel pa;
  pa.id = QStringLiteral("p-a");
  pa.codigoInterno = QStringLiteral("p-a");
  pa.descricao = QStringLiteral("Produto A");
  // Reads the database on each call, since pre keeps the status it had when it was loaded.
  auto status = [&] { return repositorio().obterPorIdComItens(pre.id)->status; };

  // a factor of 0 is kept, pending, and remembered as 1
  servico().vincularProdutoExistente(pre.itens.at(0), pre, pa, 0);
  auto item = repositorio().obterPorIdComItens(pre.id)->itens.at(0);
  EXPECT_EQ(item.statusItem, StatusPreEntradaItem::conversaoPendente);
  EXPECT_DOUBLE_EQ(item.fatorConversao, 0);
  // With a factor of 0 the quantity is not multiplied, or the item would stand for nothing: the
  // stock quantity stays as the note gives it until a factor is chosen.
  EXPECT_DOUBLE_EQ(item.quantidadeEstoque, item.quantidadeXml);
  // The supplier's link must hold a usable factor for the next note, so it stores 1 where the item
  // keeps 0.
  EXPECT_DOUBLE_EQ(ProdutoFornecedorRepository(db(), outbox)
                       .obterPorFornecedorECodigo(*pre.fornecedorId, QStringLiteral("A1"))
                       ->multiploEmbalagem,
                   1);
  EXPECT_EQ(status(), StatusPreEntrada::emClassificacao);

  // The item is read again first, because the link made above changed it in the database; the
  // second item is untouched and can still come from pre. Once both are settled, the note is ready
  // for entry.
  servico().vincularProdutoExistente(repositorio().obterPorIdComItens(pre.id)->itens.at(0), pre, pa, 1);
  servico().vincularProdutoExistente(pre.itens.at(1), pre, pa, 1);
  EXPECT_EQ(status(), StatusPreEntrada::prontaParaEntrada);

  // a factor change prices one stock unit from the note's unit price and keeps the status
  pre = *repositorio().obterPorIdComItens(pre.id);
  // The unit price is set to 10.00 so that the division leaves a remainder: 1000 centavos over 12
  // units is 83.33, kept as 83.
  PreEntradaItemModel mil = pre.itens.at(1);
  mil.valorUnitarioXmlCentavos = 1000;
  servico().salvarItemClassificacao(pre.itens.at(1), mil);
  servico().atualizarFatorConversaoItem(mil, pre, 12);
  item = repositorio().obterPorIdComItens(pre.id)->itens.at(1);
  EXPECT_EQ(item.custoUnitarioEstoqueCentavos, 83);
  // The factor works in opposite directions on the two figures: it divides the unit price and
  // multiplies the quantity.
  EXPECT_DOUBLE_EQ(item.quantidadeEstoque, item.quantidadeXml * 12);

  // unlinking everything with the supplier present: waiting for classification
  servico().desvincularItem(pre.itens.at(0), pre, true);
  servico().desvincularItem(pre.itens.at(1), pre);
  EXPECT_FALSE(
      ProdutoFornecedorRepository(db(), outbox).obterPorFornecedorECodigo(*pre.fornecedorId, QStringLiteral("A1")));
  EXPECT_TRUE(
      ProdutoFornecedorRepository(db(), outbox).obterPorFornecedorECodigo(*pre.fornecedorId, QStringLiteral("B1")));
  {
    const PreEntradaItemModel lido = repositorio().obterPorIdComItens(pre.id)->itens.at(0);
    // Saving an item with no change in it still makes the service work the note's status out
    // again, which is what this step needs.
    servico().salvarItemClassificacao(lido, lido);
  }
  EXPECT_EQ(status(), StatusPreEntrada::aguardandoClassificacao);

  // an item rewritten while the goods are being counted leaves the status alone
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'EM_CONFERENCIA' WHERE id = ?"), {pre.id});
  {
    const PreEntradaItemModel lido = repositorio().obterPorIdComItens(pre.id)->itens.at(0);
    servico().salvarItemClassificacao(lido, lido);
  }
  // The same unchanged save as before, now during the count: working the status out again here
  // would take the note out of the hands of whoever is counting.
  EXPECT_EQ(status(), StatusPreEntrada::emConferencia);
}

TEST_F(PreEntradaTest, RegisteringEveryUnlinkedItemCreatesProductsPackagingsAndLinks) {
  Nota n;
  Item cx;
  // With no supplier's code to use, the product gets a generated internal code, which is why only
  // its prefix is checked below.
  cx.codigo = QString();
  cx.unidade = QStringLiteral("cx");
  cx.valorUnitario = QStringLiteral("5.00");
  // Some issuers write this text where there is no barcode. It must not be stored as one, whatever
  // its case, so the product's barcode is expected to be NULL.
  cx.ean = QStringLiteral("sem gtin");
  Item centavo;
  centavo.codigo = QStringLiteral("C1");
  centavo.valorUnitario = QStringLiteral("0.01");
  n.itens = {cx, centavo};
  const PreEntradaModel pre = importar(n);
  // The result is the number of products created, here one for each unlinked item.
  EXPECT_EQ(servico().cadastrarTodosProdutosNaoVinculados(pre.id), 2);
  const PreEntradaModel depois = *repositorio().obterPorIdComItens(pre.id);
  const PreEntradaItemModel caixa = depois.itens.at(0);
  ASSERT_TRUE(caixa.produtoId);
  EXPECT_TRUE(caixa.produtoCodigoInterno->startsWith(QStringLiteral("PRD-")));
  EXPECT_DOUBLE_EQ(caixa.fatorConversao, 12);
  EXPECT_EQ(caixa.statusItem, StatusPreEntradaItem::ok);
  const DbRow p = db()->rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ?"), {*caixa.produtoId}).first();
  EXPECT_EQ(p.value("unidade").toString(), QStringLiteral("UN"));
  EXPECT_EQ(p.value("preco_custo_centavos").toLongLong(), 500);
  // The sale price is 1.4 times the cost: 500 gives 700. The one-centavo product below shows the
  // lower end, where 1.4 centavos become 1 and the price does not fall to zero.
  EXPECT_EQ(p.value("preco_venda_centavos").toLongLong(), 700);
  EXPECT_TRUE(p.value("codigo_barras").isNull());
  const DbRows emb =
      db()->rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE produto_id = ?"), {*caixa.produtoId});
  ASSERT_EQ(emb.size(), 1);
  // The description keeps the unit as the note wrote it, in lower case, while the packaging type
  // is stored in capitals.
  EXPECT_EQ(emb.first().value("descricao_embalagem").toString(), QStringLiteral("cx c/ 12 UN"));
  EXPECT_EQ(emb.first().value("tipo_embalagem").toString(), QStringLiteral("CX"));
  const DbRow um =
      db()->rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ?"), {*depois.itens.at(1).produtoId}).first();
  EXPECT_EQ(um.value("preco_venda_centavos").toLongLong(), 1);
  // the Simples Nacional shop of the fixture issues with the model's CSOSN 102 and CFOP 5102
  EXPECT_EQ(p.value("csosn_cst").toString(), QStringLiteral("102"));
  EXPECT_EQ(p.value("cfop_padrao").toString(), QStringLiteral("5102"));

  // a shop of the normal regime (CRT 3) cannot issue with a CSOSN: the product form's CST 00
  {
    const auto preparo = preparoDoTeste();
    // The statement has no condition and changes the tax regime of every company row. The next
    // products are then registered under the new regime.
    db()->rawUpdate(QStringLiteral("UPDATE empresa SET crt = '3'"));
  }
  Nota normal;
  normal.numero = QStringLiteral("4522");
  Item outro;
  outro.codigo = QStringLiteral("N3");
  normal.itens = {outro};
  const PreEntradaModel doNormal = importar(normal);
  EXPECT_EQ(servico().cadastrarTodosProdutosNaoVinculados(doNormal.id), 1);
  const auto n3 =
      ProdutoRepository(db(), outbox).getById(*repositorio().obterPorIdComItens(doNormal.id)->itens.at(0).produtoId);
  ASSERT_TRUE(n3);
  // The tax code follows the regime and the CFOP does not: both shops sell within the state with
  // 5102.
  EXPECT_EQ(n3->csosnCst, QStringLiteral("00"));
  EXPECT_EQ(n3->cfopPadrao, QStringLiteral("5102"));
}

// A product registered from the note keeps the item's NCM and CEST when the official tables hold
// them, and sells under the shop's regime: an item bought under tax substitution is resold as
// such (CSOSN 500 or CST 60, CFOP 5405), any other with the product form's defaults.
TEST_F(PreEntradaTest, ProductsFromANoteCarryNcmCestAndTheRegimesCodes) {
  struct Caso {
    const char* nome;
    const char* icms;  // the supplier's ICMS group
    const char* cfop;
    const char* ncm;
    const char* cest;
    const char* simples;  // CSOSN/CFOP for CRT 1
    const char* normal;   // CST/CFOP for CRT 3
    const char* ncmGuardado;
    const char* cestGuardado;
  };
  const char* st10 = "<ICMS10><orig>0</orig><CST>10</CST></ICMS10>";
  // Any one sign of tax substitution is enough: the ICMS group, the CFOP or the CEST. The fourth
  // case has only the CFOP 6401 and the fifth only a CEST, and both are resold with 5405. An NCM
  // or CEST that the official tables lack is stored empty.
  const Caso casos[] = {
      {"venda comum", "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", "5102", "10063021", "", "102/5102",
       "00/5102", "10063021", ""},
      {"refrigerante com ST e CEST", st10, "6403", "22021000", "0300700", "500/5405", "60/5405", "22021000", "0300700"},
      {"CSOSN 500 dentro do estado", "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>", "5405", "22021000", "",
       "500/5405", "60/5405", "22021000", ""},
      {"CFOP de ST com CST 00", "<ICMS00><orig>0</orig><CST>00</CST></ICMS00>", "6401", "10063021", "", "500/5405",
       "60/5405", "10063021", ""},
      {"só o CEST, fora da tabela", "<ICMS00><orig>0</orig><CST>00</CST></ICMS00>", "6102", "10063021", "9999999",
       "500/5405", "60/5405", "10063021", ""},
      {"NCM fora da tabela", "<ICMS00><orig>0</orig><CST>00</CST></ICMS00>", "6102", "99999999", "", "102/5102",
       "00/5102", "", ""},
  };
  // The number goes on rising across both regimes, from 7701 to 7712, so none of the twelve notes
  // repeats a key.
  int numero = 7700;
  for (const char* crt : {"1", "3"}) {
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE empresa SET crt = ?"), {QString::fromLatin1(crt)});
    }
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(crt) + " " + c.nome);
      Nota n;
      n.numero = QString::number(++numero);
      Item i;
      // The code carries the note's number, so it matches no product of an earlier case and
      // exactly one product is registered each time.
      i.codigo = QStringLiteral("ST-") + n.numero;
      i.icms = QString::fromLatin1(c.icms);
      i.cfop = QString::fromLatin1(c.cfop);
      i.ncm = QString::fromLatin1(c.ncm);
      i.cest = QString::fromLatin1(c.cest);
      n.itens = {i};
      const PreEntradaModel pre = importar(n);
      ASSERT_EQ(servico().cadastrarTodosProdutosNaoVinculados(pre.id), 1);
      const auto p =
          ProdutoRepository(db(), outbox).getById(*repositorio().obterPorIdComItens(pre.id)->itens.at(0).produtoId);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->csosnCst + QLatin1Char('/') + p->cfopPadrao,
                QString::fromLatin1(QByteArray(crt) == "1" ? c.simples : c.normal));
      // An absent code and an empty one count as equal here, because the table of cases writes
      // both as an empty text.
      EXPECT_EQ(p->ncm.value_or(QString()), QString::fromLatin1(c.ncmGuardado));
      EXPECT_EQ(p->cest.value_or(QString()), QString::fromLatin1(c.cestGuardado));
    }
  }
}

// The document goes through three tries, as a summary, as a full XML with an invalid key and as it
// should be. Only the last may write, and it must find the supplier, the order, the product and
// the packaging by itself.
TEST_F(PreEntradaTest, DownloadedDocumentImportsOnlyWithItsFullXmlAndRelatesTheSuppliersOrder) {
  produtoCom(QStringLiteral("p-cx"), QStringLiteral("7891234567895"), QStringLiteral("UN"));
  produtoCom(QStringLiteral("p-curto"), QStringLiteral("1234567"), QStringLiteral("UN"));
  const QString fornecedor = fornecedorNoBanco(QStringLiteral("12345678000195"));
  pedidoEnviado(QStringLiteral("ped-9"), QStringLiteral("PC-0009"), fornecedor);
  linhaDoPedido(QStringLiteral("ped-9-a"), QStringLiteral("ped-9"), QStringLiteral("p-cx"),
                QStringLiteral("Produto p-cx"), 10.0);
  {
    const auto preparo = preparoDoTeste();
    // The packaging has a barcode of its own, not the one in the note. The note's EAN finds the
    // product and its unit CX then finds the factor 6 among that product's packagings.
    db()->insert(QStringLiteral("produto_embalagens"), {{"id", "emb-cx"},
                                                        {"produto_id", "p-cx"},
                                                        {"codigo_barras", "17891234567892"},
                                                        {"tipo_embalagem", "CX"},
                                                        {"descricao_embalagem", "CX c/ 6 UN"},
                                                        {"fator_conversao", 6.0},
                                                        {"ativo", 1},
                                                        {"criado_em", "2026-12-01T00:00:00.000Z"},
                                                        {"atualizado_em", "2026-12-01T00:00:00.000Z"}});
  }
  Nota n;
  Item cx;
  cx.codigo = QStringLiteral("X-CX");
  cx.ean = QStringLiteral("7891234567895");
  cx.unidade = QStringLiteral("CX");
  // Written in lower case while the order's number is stored in capitals; the match ignores case
  // and the note's own spelling is kept.
  cx.xPed = QStringLiteral("pc-0009");
  Item curto;
  curto.codigo = QStringLiteral("X-CURTO");
  curto.ean = QStringLiteral("1234567");
  n.itens = {cx, curto};
  DocumentoDfeParaEntrada doc;
  doc.id = QStringLiteral("dfe-1");
  doc.chaveAcesso = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
  doc.disponibilidadeDocumento = QStringLiteral("RESUMO");
  doc.situacaoFiscal = QStringLiteral("cancelada");
  // The full XML is there from the start, so what refuses the first try is the availability field
  // and not missing content.
  doc.xmlOriginal = NfeEntradaXml::xml(n).toUtf8();
  // Uses doc by reference, so a field changed between two calls is seen by the next one.
  auto importarDoc = [&] {
    return servico().importarXmlParaPreEntrada(doc, QStringLiteral("11.222.333/0001-81"),
                                               QStringLiteral("empresa-principal"), std::nullopt, std::nullopt);
  };
  try {
    importarDoc();
    ADD_FAILURE() << "a summary was imported";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Apenas notas com XML completo (procNFe)")));
  }
  doc.disponibilidadeDocumento = QStringLiteral("XML_COMPLETO_DISPONIVEL");
  // Spaces are no excuse for a key of three digits: the import fails although the XML itself holds
  // a valid one.
  doc.chaveAcesso = QStringLiteral(" 123 ");
  EXPECT_THROW(importarDoc(), AppException);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas")), 0);

  doc.chaveAcesso = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
  // the note names the company as recipient: imported, and the authority's cancellation said
  const PreEntradaModel pre = importarDoc();
  // The download's situation arrives in lower case and is stored in capitals. A cancelled note is
  // imported all the same; the posting is what refuses it.
  EXPECT_EQ(pre.statusFiscalNfe, QStringLiteral("CANCELADA"));
  EXPECT_EQ(pre.dfeDocumentoId, QStringLiteral("dfe-1"));
  EXPECT_EQ(pre.pedidoCompraId, QStringLiteral("ped-9"));
  EXPECT_EQ(pre.numeroPedidoRelacionado, QStringLiteral("pc-0009"));
  EXPECT_EQ(pre.itens.at(0).produtoId, QStringLiteral("p-cx"));
  EXPECT_EQ(pre.itens.at(0).statusItem, StatusPreEntradaItem::ok);  // the CX packaging's factor
  EXPECT_DOUBLE_EQ(pre.itens.at(0).fatorConversao, 6);
  // The link reaches the order's line and not just its header. The posting needs it to know which
  // line receives the quantity.
  EXPECT_EQ(pre.itens.at(0).pedidoCompraItemId, QStringLiteral("ped-9-a"));
  EXPECT_FALSE(pre.itens.at(1).produtoId);  // 7 digits are no barcode here
  EXPECT_EQ(auditoriaFiscal(QStringLiteral("IMPORTAR_XML_PRE_ENTRADA")), 1);
}

// ---- final entry

// What a note's payable pays for is stored where no form writes it: the goods stay out of the
// operating expenses whatever its note says later, from the note's duplicates and from the
// installments the import screen hands over alike.
TEST_F(PreEntradaTest, ANotesPayablesStayGoodsWhateverTheirNoteSays) {
  produtoCom(QStringLiteral("p-1"), QString(), QStringLiteral("UN"));
  // The window reaches from 60 days back to 90 ahead, so the payables fall inside it whether the
  // statement goes by their issue or by their due date.
  const QDateTime ini(QDate::currentDate().addDays(-60), QTime(0, 0));
  const QDateTime fim(QDate::currentDate().addDays(90), QTime(23, 59, 59));
  // The same note is paid for in two ways: by what the entry makes from the note itself and by an
  // instalment handed over ready-made. A different number gives each pass its own key.
  for (const bool daTela : {false, true}) {
    SCOPED_TRACE(daTela ? "parcelas da tela de importação" : "duplicatas da nota");
    Nota n;
    n.numero = daTela ? QStringLiteral("502") : QStringLiteral("501");
    n.total = QStringLiteral("50.00");
    Item a;
    a.codigo = QStringLiteral("A");
    a.quantidade = QStringLiteral("10");
    a.valorUnitario = QStringLiteral("5.00");
    a.valorTotal = QStringLiteral("50.00");
    n.itens = {a};
    const PreEntradaModel pre = classificada(n, {QStringLiteral("p-1")}, 1);
    OpcoesEntradaDefinitiva o;
    if (daTela) {
      ContaPagarModel c;
      c.id = UuidUtil::v7();
      c.descricao = QStringLiteral("NF-e 502 Parc. 1");
      c.fornecedorNome = QStringLiteral("Fornecedor");
      c.valorCentavos = 5000;
      c.dataEmissao = QDateTime::currentDateTime();
      c.dataVencimento = QDateTime::currentDateTime().addDays(20);
      c.status = QStringLiteral("PENDENTE");
      // The second note's instalment carries the same wording that the entry writes on the
      // payables it creates, with the key between the parentheses.
      c.observacao = QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')');
      c.version = 1;
      o.parcelasPersonalizadas = {c};
    }
    ASSERT_EQ(erroAoPostar(pre.id, o), QString());
    // Found by its origin, type and id, which the rewriting of the note's text below does not
    // touch.
    const DbRows contas = db()->rawQuery(
        QStringLiteral("SELECT * FROM contas_pagar WHERE origem_tipo = 'ENTRADA_NFE' AND origem_id = ?"), {pre.id});
    ASSERT_EQ(contas.size(), 1);
    // its note rewritten where it was made, as another terminal's copy arrives: no form rewrites
    // it here, the title is the entry's
    const QString id = contas.first().value("id").toString();
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE contas_pagar SET observacao = 'Mercadoria paga no boleto' WHERE id = ?"),
                      {id});
    }
    // The form's copy starts from the row as first read and changes nothing but the note. The
    // refusal is therefore about where the payable came from, not about a figure.
    ContaPagarModel editada = ContaPagarModel::fromMap(contas.first());
    editada.observacao = QStringLiteral("Despesa de dezembro");
    try {
      {
        const auto preparo = preparoDoTeste();
        ContaPagarRepository(db(), outbox).update(editada);
      }
      ADD_FAILURE() << "o formulário reescreveu a conta da nota";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("origem externa"))) << e.mensagem().toStdString();
    }
  }
  // both notes' R$ 50,00 are goods bought for resale: no operating expense in the statement
  EXPECT_EQ(contar(QStringLiteral("SELECT SUM(valor_centavos) FROM contas_pagar WHERE deletado_em IS NULL")), 10000);
  EXPECT_EQ(DreService(db()).calcularDre(ini, fim, QStringLiteral("COMPETENCIA")).despesasOperacionaisCentavos, 0);
}

// Posts one note of two items, one counted and one not, and reads each effect back: stock,
// warehouse balance, movements, cost, sale price, payables, status and audit. A second posting
// must then be refused and leave all of it as it is.
TEST_F(PreEntradaTest, PostingWritesStockCostsPayablesAndStatusTogetherAndOnlyOnce) {
  produtoCom(QStringLiteral("p-1"), QString(), QStringLiteral("UN"));
  produtoCom(QStringLiteral("p-2"), QString(), QStringLiteral("UN"));
  Nota n;
  // The total is 0.40 above the two items of 4.80. The payables below must share this 10.00 and
  // not the 9.60 of the items.
  n.total = QStringLiteral("10.00");
  Item a;
  a.codigo = QStringLiteral("A");
  a.quantidade = QStringLiteral("2");
  a.valorUnitario = QStringLiteral("2.40");
  a.valorTotal = QStringLiteral("4.80");
  Item b = a;
  b.codigo = QStringLiteral("B");
  n.itens = {a, b};
  // With neither a due date nor a value in the duplicates, the entry has to divide the note's
  // total by itself.
  n.duplicatas = {{QStringLiteral("1"), QString(), QString()},
                  {QStringLiteral("2"), QString(), QString()},
                  {QStringLiteral("3"), QString(), QString()}};
  const PreEntradaModel pre = classificada(n, {QStringLiteral("p-1"), QStringLiteral("p-2")}, 12);
  ASSERT_EQ(pre.status, StatusPreEntrada::prontaParaEntrada);
  // the second item was counted: 1.5 boxes
  PreEntradaItemModel contado = pre.itens.at(1);
  contado.quantidadeFisica = 1.5;
  // The count is saved while the note is in the counting stage, and the status is put back to
  // ready afterwards, since the posting is what this test is about.
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'EM_CONFERENCIA' WHERE id = ?"), {pre.id});
  {
    const auto preparo = preparoDoTeste();
    repositorio().salvarProgressoConferencia(pre.id, {contado}, std::nullopt, std::nullopt);
  }
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'PRONTA_PARA_ENTRADA' WHERE id = ?"), {pre.id});
  // a settled payable that mentions the key, made by hand
  {
    const auto preparo = preparoDoTeste();
    db()->insert(QStringLiteral("contas_pagar"),
                 {{"id", "cp-manual"},
                  {"descricao", "Frete da NF"},
                  {"valor_centavos", 5000},
                  {"valor_pago_centavos", 5000},
                  {"status", "PAGO"},
                  {"data_emissao", "2026-12-01T00:00:00.000Z"},
                  {"data_vencimento", "2026-12-05T00:00:00.000Z"},
                  {"observacao", "Gerado via Entrada de NF-e (" + pre.chaveNfe + ") frete"},
                  {"criado_em", "2026-12-01T00:00:00.000Z"},
                  {"atualizado_em", "2026-12-01T00:00:00.000Z"}});
  }

  OpcoesEntradaDefinitiva o;
  o.usuarioNome = QStringLiteral("Comprador Caio");
  // A price of 0 means that no new price was given: p-2 keeps the 1000 it had, while p-1 goes to
  // 999.
  o.novosPrecosVenda = {{QStringLiteral("p-1"), 999}, {QStringLiteral("p-2"), 0}};
  ASSERT_TRUE(servico().finalizarEntradaDireta(pre.id, o));

  // 2 boxes of 12 uncounted enter as invoiced; 1.5 counted boxes enter 18
  struct Esperado {
    const char* id;
    double quantidade;
    qint64 venda;
  };
  // In stock units p-1 receives 2 times 12, that is 24, and p-2 receives 1.5 times 12, that is 18.
  // Three places must agree on it: the product, the balance of its warehouse and the sum of its
  // movements.
  for (const Esperado& e : {Esperado{"p-1", 24, 999}, Esperado{"p-2", 18, 1000}}) {
    const QString id = QString::fromLatin1(e.id);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {id}), e.quantidade) << e.id;
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = ? AND "
                                         "armazem_id = ?"),
                          {id, armazem}),
                     e.quantidade);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT SUM(quantidade) FROM movimentacoes_estoque WHERE produto_id = ? AND "
                                         "origem_tipo = 'ENTRADA_NFE' AND origem_id = ?"),
                          {id, pre.id}),
                     e.quantidade);
    // The cost follows the invoice and not the count: 240 centavos a box over 12 units is 20 for
    // both products, although p-2 received fewer units than were invoiced.
    EXPECT_EQ(contar(QStringLiteral("SELECT preco_custo_centavos FROM produtos WHERE id = ?"), {id}),
              20);  // 480 for 24 units
    EXPECT_EQ(contar(QStringLiteral("SELECT preco_venda_centavos FROM produtos WHERE id = ?"), {id}), e.venda);
  }
  // three duplicates without a value share the total, the remainder on the last
  QList<qint64> parcelas;
  // The order by document number matters, because the spare centavo belongs to the last
  // instalment: 1000 over 3 is 333, and the third takes 334.
  for (const DbRow& r :
       db()->rawQuery(QStringLiteral("SELECT valor_centavos FROM contas_pagar WHERE observacao = ? "
                                     "ORDER BY documento_numero"),
                      {QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')')}))
    parcelas << r.value("valor_centavos").toLongLong();
  EXPECT_EQ(parcelas, (QList<qint64>{333, 333, 334}));
  // each by the supplier's id too: its deletion check counts payables by id
  ASSERT_TRUE(pre.fornecedorCadastrado());
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ? AND fornecedor_id = ?"),
             {QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')'), *pre.fornecedorId}),
      3);
  EXPECT_EQ(daTabela(QStringLiteral("contas_pagar")).size(), 3);
  // The handmade payable is neither replaced nor removed by the entry.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE id = 'cp-manual' AND deletado_em IS NULL")),
            1);
  const PreEntradaModel depois = *repositorio().obterPorIdComItens(pre.id);
  EXPECT_EQ(depois.status, StatusPreEntrada::entradaConcluida);
  EXPECT_TRUE(depois.processadoEm);
  EXPECT_EQ(depois.itens.at(1).statusItem, StatusPreEntradaItem::ok);
  EXPECT_EQ(auditoriaFiscal(QStringLiteral("ENTRADA_DEFINITIVA_PROCESSADA")), 1);

  const qint64 movimentos = contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque"));
  EXPECT_EQ(erroAoPostar(pre.id), QStringLiteral("Esta entrada de mercadoria já foi finalizada no estoque."));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")), movimentos);
  // Three payables of the note and the handmade one: the refused second posting added none.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE deletado_em IS NULL")), 4);
}

// Whoever changes a sale price (the product form, the goods entry, the spreadsheet import), the
// change leaves its history row and its pending label, so the labels screen offers the product.
TEST_F(PreEntradaTest, EveryWriterOfTheSalePriceLeavesItsHistoryAndAPendingLabel) {
  struct Caso {
    const char* escritor;
    std::function<void(const QString& produtoId)> reprecificar;  // to R$ 12,50
  };
  // Lives outside the cases because the goods entry runs twice for its product, and a posted note
  // cannot be posted again. Each run thus imports a note with a new number.
  int notas = 0;
  const Caso casos[] = {
      {"cadastro do produto",
       [&](const QString& id) {
         ProdutoRepository produtos(db(), outbox);
         ProdutoModel p = *produtos.getById(id);
         p.precoVendaCentavos = 1250;
         {
           // The scope covers the write alone, as in the other set-ups of this file.
           const auto preparo = preparoDoTeste();
           produtos.update(p);
         }
       }},
      {"entrada de nota",
       [&](const QString& id) {
         Nota n;
         n.numero = QString::number(7000 + ++notas);
         n.total = QStringLiteral("4.80");
         Item a;
         a.codigo = QStringLiteral("A");
         a.quantidade = QStringLiteral("2");
         a.valorUnitario = QStringLiteral("2.40");
         a.valorTotal = QStringLiteral("4.80");
         n.itens = {a};
         // One item and one product id, with the default factor of 1. The price that the case is
         // about comes from novosPrecosVenda and not from the note's cost.
         const PreEntradaModel pre = classificada(n, {id});
         OpcoesEntradaDefinitiva o;
         o.novosPrecosVenda = {{id, 1250}};
         ASSERT_TRUE(servico().finalizarEntradaDireta(pre.id, o));
       }},
      {"importação de planilha",
       [&](const QString& id) {
         ImportacaoProdutosService importacao(db(), outbox, [] {});
         // The sheet gives the product's id as its code. The import must find the existing product
         // by it, as the next check demands, or a new product would be created and no price
         // changed.
         const auto itens = importacao.processarArquivo(
             QStringLiteral("descricao;codigo;preco\nProduto %1;%1;12,50\n").arg(id).toUtf8(), QStringLiteral("p.csv"));
         ASSERT_EQ(itens.size(), 1);
         ASSERT_TRUE(itens.first().produtoExistenteId.has_value());
         const auto r = importacao.executarImportacao(true, itens, {}, QStringLiteral("filial-matriz"));
         // A line whose price is already the stored one still counts as updated, since this also
         // runs on the second call.
         ASSERT_EQ(r.atualizados, 1) << r.mensagensErro.join(QLatin1Char('\n')).toStdString();
       }},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escritor);
    // Each writer has a product of its own, so one writer's history cannot hide that another left
    // none.
    const QString id = QStringLiteral("rp-%1").arg(++n);
    produto(id, 0);  // at R$ 10,00
    c.reprecificar(id);
    EXPECT_EQ(contar(QStringLiteral("SELECT preco_venda_centavos FROM produtos WHERE id = ?"), {id}), 1250);
    const DbRows h = db()->rawQuery(
        QStringLiteral("SELECT id, old_price_cents, new_price_cents FROM product_price_history WHERE product_id = ?"),
        {id});
    EXPECT_EQ(h.size(), 1);
    if (h.size() != 1) continue;  // the next writer is still judged
    EXPECT_EQ(h.first().value("old_price_cents").toLongLong(), 1000);
    EXPECT_EQ(h.first().value("new_price_cents").toLongLong(), 1250);
    // The label row is tied to this very history row, not merely to the product, so the label can
    // say which price change it is for.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM price_change_label_status WHERE product_id = ? AND "
                                    "price_history_id = ? AND status = 'PENDING'"),
                     {id, h.first().value("id")}),
              1);
    // Pending labels pile up over the loop, one for each writer: 1, then 2, then 3.
    EXPECT_EQ(PriceService(db()).contarPendentes(), n);

    // the same price written again is no change
    c.reprecificar(id);
    // The history must not grow when the price stays at 1250, or the labels screen would offer
    // products whose price did not change.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM product_price_history WHERE product_id = ?"), {id}), 1);
  }
  QStringList oferecidos;
  for (const auto& i : EtiquetaSelecaoProdutoService(db()).buscarProdutos({}, LabelProductSource::priceChange)) {
    oferecidos << i.produtoId;
    EXPECT_EQ(i.precoAnteriorCentavos.value_or(0), 1000);
  }
  EXPECT_EQ(oferecidos, (QStringList{"rp-1", "rp-2", "rp-3"}));

  // and no source sets the price in SQL of its own, past the step
  const QRegularExpression escrita(QStringLiteral(R"re([^.\w]preco_venda_centavos\s*=\s*[?(A-Z])re"));
  QStringList escritores;
  QDirIterator it(QStringLiteral(BALCORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    // A file that cannot be opened fails the test, since skipping it would let a writer go unseen.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    if (escrita.match(QString::fromUtf8(f.readAll())).hasMatch())
      escritores << QDir(QStringLiteral(BALCORA_SOURCE_DIR)).relativeFilePath(f.fileName());
  }
  // Expecting exactly one path proves two things: no other source assigns the price, and the
  // search does find the place that does.
  EXPECT_EQ(escritores.join(QLatin1Char(' ')).toStdString(), "src/repositories/historico_preco_repository.cpp");
}

TEST_F(PreEntradaTest, PendenciesRefuseThePostingEvenForAnUncountedItemAwaitingConversion) {
  produtoCom(QStringLiteral("p-1"), QString(), QStringLiteral("UN"));
  // The default note and a factor of 1 leave the pre-entry ready. The item is then put back to
  // awaiting conversion, so that is its only pendency.
  const PreEntradaModel pre = classificada(Nota{}, {QStringLiteral("p-1")});
  // a box of 12 read as one unit, never counted
  forcar(QStringLiteral("UPDATE pre_entrada_itens SET status_item = 'CONVERSAO_PENDENTE' WHERE pre_entrada_id = ?"),
         {pre.id});
  const QString erro = erroAoPostar(pre.id);
  EXPECT_TRUE(erro.startsWith(QStringLiteral("A NF-e 4521 possui pendências e não pode ser processada:\n• ")))
      << erro.toStdString();
  EXPECT_TRUE(erro.contains(QStringLiteral("1 item(ns) com conversão de embalagem pendente")));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id = ?"), {pre.id}), 0);
  // Uncounted items enter as invoiced, but a refused posting must not leave that quantity on the
  // item as if someone had counted it.
  EXPECT_DOUBLE_EQ(
      real(QStringLiteral("SELECT quantidade_fisica FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {pre.id}), 0);
  // An id that does not exist is an error with its own message, not a posting that quietly does
  // nothing.
  EXPECT_EQ(erroAoPostar(QStringLiteral("nao-existe")), QStringLiteral("Pré-entrada não localizada."));
}

TEST_F(PreEntradaTest, AFailureInAnyStepOfThePostingLeavesNothing) {
  produtoCom(QStringLiteral("p-1"), QString(), QStringLiteral("UN"));
  Nota n;
  n.duplicatas = {{QStringLiteral("1"), QStringLiteral("2027-01-10"), QStringLiteral("250.00")}};
  const PreEntradaModel pre = classificada(n, {QStringLiteral("p-1")});
  // The three tables are written at different moments of the posting: the stock, the payables and
  // the note's own status. A failure at each of them must undo what the others wrote.
  for (const char* etapa : {"movimentacoes_estoque", "contas_pagar", "pre_entradas"}) {
    const QString alvo = QString::fromLatin1(etapa);
    bool postando = true;
    // The table name is copied into the callback, while postando is used by reference so that it
    // can be switched off after the attempt. The callback is replaced on the next round and after
    // the loop, because postando ends with each round.
    outbox.aoEnfileirar = [&, alvo](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
      // Thrown while the row is being queued, that is, from inside the posting's own work and not
      // before or after it.
      if (postando && e.entity == alvo) throw AppException(QStringLiteral("falha injetada em ") + alvo);
      fila << Entrada{e.entity, e.entityId, e.operation, e.row};
    };
    EXPECT_EQ(erroAoPostar(pre.id), QStringLiteral("falha injetada em ") + alvo);
    postando = false;
    // From here on each effect of the posting is looked for and must be missing: movements,
    // payables, stock, cost, status and the counted quantity.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id = ?"), {pre.id}), 0)
        << etapa;
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar")), 0) << etapa;
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'p-1'")), 0) << etapa;
    EXPECT_EQ(contar(QStringLiteral("SELECT preco_custo_centavos FROM produtos WHERE id = 'p-1'")), 0) << etapa;
    EXPECT_EQ(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::prontaParaEntrada) << etapa;
    EXPECT_DOUBLE_EQ(
        real(QStringLiteral("SELECT quantidade_fisica FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {pre.id}), 0)
        << etapa;
  }
  // Puts back a callback that only records, so that the last posting can go through.
  outbox.aoEnfileirar = [this](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
    fila << Entrada{e.entity, e.entityId, e.operation, e.row};
  };
  // After three failed attempts the same pre-entry still enters, so none of them left a mark that
  // blocks it.
  EXPECT_TRUE(servico().finalizarEntradaDireta(pre.id));
}

TEST_F(PreEntradaTest, PostingReceivesTheLinkedPurchaseOrder) {
  produtoCom(QStringLiteral("p-1"), QString(), QStringLiteral("UN"));
  const PreEntradaModel pre = classificada(Nota{}, {QStringLiteral("p-1")});
  // The order is created after the import and the note does not name it, so the import could not
  // relate them. The test ties both the note and its item to the order by hand.
  pedidoEnviado(QStringLiteral("ped-1"), QStringLiteral("PC-0001"), *pre.fornecedorId);
  linhaDoPedido(QStringLiteral("ped-1-a"), QStringLiteral("ped-1"), QStringLiteral("p-1"),
                QStringLiteral("Produto p-1"), 20.0);
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(QStringLiteral("UPDATE pre_entradas SET pedido_compra_id = 'ped-1' WHERE id = ?"), {pre.id});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(
        QStringLiteral("UPDATE pre_entrada_itens SET pedido_compra_item_id = 'ped-1-a' WHERE pre_entrada_id = ?"),
        {pre.id});
  }
  ASSERT_TRUE(servico().finalizarEntradaDireta(pre.id));
  // The receipt is found by the note's access key, which the posting stores in it.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE chave_acesso_nfe = ?"),
                   {pre.chaveNfe}),
            1);
  // The order asked for 20 and the note brings 10, so the line has received half and the order is
  // partially received.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = 'ped-1-a'")),
                   10);
  EXPECT_EQ(
      db()->rawQuery(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = 'ped-1'")).first().value("status"),
      QStringLiteral("PARCIALMENTE_RECEBIDO"));
}

// ---- arrival, count and divergences

TEST_F(PreEntradaTest, ClosingTheCountWritesSignedDivergencesWithTheStatusInOneTransaction) {
  // Four items of 10 units, one for each outcome: short, over, damaged and a difference too small
  // to matter.
  Nota n;
  Item falta, sobra, avaria, exato;
  falta.codigo = QStringLiteral("F");
  sobra.codigo = QStringLiteral("S");
  avaria.codigo = QStringLiteral("A");
  exato.codigo = QStringLiteral("E");
  n.itens = {falta, sobra, avaria, exato};  // 10 at 2500 centavos each
  const PreEntradaModel pre = importar(n);
  // Registering the arrival is what moves the note into the count.
  servico().registrarChegada(QStringLiteral("BOA"), QDateTime::currentDateTime(), std::nullopt, pre.id,
                             QStringLiteral("Rita"), 3);
  EXPECT_EQ(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::emConferencia);
  QList<PreEntradaItemModel> contados = pre.itens;
  // At 2500 centavos a unit, 2 missing give -5000, 0.002 over gives 5 and 2 damaged give 5000. The
  // last item is 0.0005 over, which is within a thousandth and leaves no row.
  contados[0].quantidadeFisica = 8;
  contados[1].quantidadeFisica = 10.002;
  contados[2].quantidadeFisica = 10;
  contados[2].quantidadeAvaria = 2;
  contados[3].quantidadeFisica = 10.0005;

  // a failure while closing leaves neither rows nor the new status
  outbox.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
    if (e.entity == QLatin1String("pre_entradas")) throw AppException(QStringLiteral("falha injetada"));
  };
  EXPECT_THROW(servico().concluirConferencia(QStringLiteral("u-2"), QStringLiteral("Rita"), contados, pre.id),
               AppException);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM entrada_processo_divergencias")), 0);
  EXPECT_EQ(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::emConferencia);
  // Removes the failing callback; the rest of the test does not look at the queue.
  outbox.aoEnfileirar = nullptr;

  servico().concluirConferencia(QStringLiteral("u-2"), QStringLiteral("Rita"), contados, pre.id);
  // Keyed by type, which works because each type occurs once here; the size check below would show
  // a missing one.
  QMap<QString, QPair<qint64, QString>> porTipo;
  for (const QVariantMap& d : repositorio().obterDivergencias(pre.id))
    porTipo.insert(d.value("tipo").toString(),
                   {d.value("impacto_financeiro_centavos").toLongLong(), d.value("motivo").toString()});
  ASSERT_EQ(porTipo.size(), 3);
  // The sign tells the direction: missing goods are negative, while a surplus and damaged goods
  // are positive.
  EXPECT_EQ(porTipo.value("FALTA").first, -5000);
  EXPECT_EQ(porTipo.value("FALTA").second,
            QStringLiteral("FALTA identificada na conferência física: esperado 10.0, contado 8.0"));
  EXPECT_EQ(porTipo.value("SOBRA").first, 5);
  EXPECT_EQ(porTipo.value("AVARIA").first, 5000);
  EXPECT_EQ(porTipo.value("AVARIA").second, QStringLiteral("Produto avariado: 2.0 unidade(s) danificada(s)"));
  EXPECT_EQ(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::conferenciaComDivergencia);

  // a clean recount moves on to classification and keeps the earlier rows
  QList<PreEntradaItemModel> limpos = pre.itens;
  // A count equal to the note for every item, with no damage, leaves nothing to report.
  for (auto& i : limpos) i.quantidadeFisica = i.quantidadeXml;
  servico().concluirConferencia(QStringLiteral("u-2"), QStringLiteral("Rita"), limpos, pre.id);
  EXPECT_EQ(repositorio().obterDivergencias(pre.id).size(), 3);
  EXPECT_EQ(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::aguardandoClassificacao);
  // A pre-entry that does not exist is an error even when the count itself has no difference.
  EXPECT_THROW(servico().concluirConferencia(std::nullopt, std::nullopt, limpos, QStringLiteral("outra")),
               AppException);

  // approving keeps the supervisor's justification in the audit trail
  const QString falta0 = repositorio().obterDivergencias(pre.id).first().value("id").toString();
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(repositorio().aprovarDivergencia(falta0, QStringLiteral("Supervisora Sônia"),
                                                 QStringLiteral("Fornecedor creditará a diferença na próxima nota")));
  }
  // The justification and the name of whoever approved are stored in the audit row under the
  // divergence's own id.
  const DbRows audit = db()->rawQuery(
      QStringLiteral("SELECT motivo, autorizador_nome FROM audit_logs WHERE entidade_id = ? AND entidade_tipo = ?"),
      {falta0, QStringLiteral("entrada_processo_divergencias")});
  ASSERT_EQ(audit.size(), 1);
  EXPECT_EQ(audit.first().value("motivo").toString(),
            QStringLiteral("Fornecedor creditará a diferença na próxima nota"));
  EXPECT_EQ(audit.first().value("autorizador_nome").toString(), QStringLiteral("Supervisora Sônia"));
  // An unknown id gives false and no exception, so a caller has to look at the result.
  EXPECT_FALSE(repositorio().aprovarDivergencia(QStringLiteral("nenhuma"), QStringLiteral("X")));
}

TEST_F(PreEntradaTest, LiveComparisonFlagsOnlyDifferencesBeyondAThousandth) {
  ItemConferenciaEntrada base;
  base.itemNfe.quantidade = 10;
  base.itemNfe.descricao = QStringLiteral("Feijão da nota");
  base.valorUnitarioCentavos = 250;
  QList<ItemConferenciaEntrada> itens;
  // Against 10 invoiced units: 0.0005 over is ignored, 0.002 over is a surplus and 2 fewer is a
  // shortage. At 250 centavos the shortage is worth -500.
  for (double c : {10.0005, 10.002, 8.0}) {
    ItemConferenciaEntrada i = base;
    i.quantidadeConferida = c;
    itens << i;
  }
  // Called on the class with plain items, so this comparison needs no database. It uses the same
  // tolerance of a thousandth as the closing of the count.
  const QList<EntradaDivergenciaModel> d = EntradaMercadoriaService::apurarDivergencias(itens);
  ASSERT_EQ(d.size(), 2);
  EXPECT_EQ(d.at(0).tipo, TipoDivergenciaEntrada::divergenciaFisicaSobra);
  EXPECT_EQ(d.at(0).impactoFinanceiroCentavos, 1);  // 0.002 x 250 = 0.5, away from zero
  EXPECT_EQ(d.at(1).tipo, TipoDivergenciaEntrada::divergenciaFisicaFalta);
  EXPECT_EQ(d.at(1).impactoFinanceiroCentavos, -500);
  // The text comes from the note's item, which is the only description this item was given.
  EXPECT_EQ(d.at(1).descricao, QStringLiteral("Feijão da nota"));
  EXPECT_EQ(d.at(1).descricaoDetalhada(),
            QStringLiteral("A nota faturou 10,0 un, mas fisicamente só chegaram 8,0 un."));
}

// ---- automatic import folder

TEST_F(PreEntradaTest, FolderScanListsXmlFilesNewestFirstAndSkipsWhatItCannotRead) {
  // One object is kept through this test and used for the setting, the folder and the scan alike.
  PreEntradaService s = servico();
  const QString pasta = dir_.filePath(QStringLiteral("dados/xml_entrada"));
  s.definirPastaImportacaoAutomatica(pasta);
  EXPECT_EQ(s.pastaImportacaoAutomatica(), QDir::cleanPath(pasta));
  // A folder that does not exist yet gives an empty list and no error.
  EXPECT_TRUE(s.escanearPastaAutomatica().isEmpty());  // no folder yet

  ASSERT_TRUE(QDir().mkpath(pasta + QStringLiteral("/2026/dezembro")));
  // The file is closed before its time is set, because the writing itself would put the present
  // time there. Opening it again with ReadWrite does not empty it. The hour given to each file is
  // what the expected order rests on.
  auto gravar = [&](const QString& nome, const QByteArray& conteudo, int hora) {
    QFile f(pasta + QLatin1Char('/') + nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 18), QTime(hora, 0)), QFileDevice::FileModificationTime));
  };
  Nota importada;
  importada.numero = QStringLiteral("700");
  importada.total = QStringLiteral("4567.89");
  // Three items and a total of their own give the scan figures that can be told from a default.
  importada.itens = {Item{}, Item{}, Item{}};
  // Imported through the service before the scan, so the file of the same note must be recognised
  // by its key.
  const PreEntradaModel pre = importar(importada);
  Nota pendente;
  pendente.numero = QStringLiteral("701");
  pendente.comProtocolo = false;
  // The extension in capitals is accepted, and so is a file two folders down. A name ending in
  // .bak or .txt is passed over even when its content is a note.
  gravar(QStringLiteral("nota700.XML"), NfeEntradaXml::xml(importada).toUtf8(), 9);
  gravar(QStringLiteral("2026/dezembro/nota701.xml"), NfeEntradaXml::xml(pendente).toUtf8(), 11);
  gravar(QStringLiteral("outro.xml"), "<cteProc><CTe/></cteProc>", 10);
  gravar(QStringLiteral("copia.xml.bak"), NfeEntradaXml::xml(pendente).toUtf8(), 12);
  gravar(QStringLiteral("leia.txt"), "nada", 12);
  // The byte 0xE3 followed by "o" is no valid UTF-8. The scan must skip this file, say so in the
  // log and go on with the others.
  gravar(QStringLiteral("latin1.xml"), QByteArray("<NFe>Jo\xe3o</NFe>"), 12);

  // The scan reports an unreadable file only on the error output, so that output is captured
  // around the call.
  testing::internal::CaptureStderr();
  const QList<XmlArquivoInfo> lista = s.escanearPastaAutomatica();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[PreEntradaService] Erro ao ler XML "), std::string::npos);
  EXPECT_NE(log.find("latin1.xml"), std::string::npos);
  // Of the six files three remain, ordered by the hours given above: 11, 10 and 9.
  ASSERT_EQ(lista.size(), 3);
  EXPECT_EQ(lista.at(0).nomeArquivo, QStringLiteral("nota701.xml"));
  EXPECT_EQ(lista.at(1).nomeArquivo, QStringLiteral("outro.xml"));
  EXPECT_EQ(lista.at(2).nomeArquivo, QStringLiteral("nota700.XML"));
  EXPECT_EQ(lista.at(0).numeroNfe, QStringLiteral("701"));
  EXPECT_FALSE(lista.at(0).jaImportado);
  EXPECT_FALSE(lista.at(1).numeroNfe);  // no key: nothing pre-read
  EXPECT_EQ(lista.at(1).quantidadeItens, 0);
  EXPECT_TRUE(lista.at(2).jaImportado);
  EXPECT_EQ(lista.at(2).preEntradaId, pre.id);
  // The value read from the file is the note's total of 4567.89, in centavos.
  EXPECT_EQ(lista.at(2).valorTotalCentavos, 456789);
  EXPECT_EQ(lista.at(2).quantidadeItens, 3);
  EXPECT_EQ(lista.at(2).emitenteNome, QStringLiteral("Distribuidora Boa Safra Ltda"));
}

}  // namespace

// What the authority said of the note decides its entry: an authorised one enters; a cancelled,
// denied, unknown, different or unauthenticated one never does, confirmed or not, and the refusal
// points to the manual stock entry; one not yet confirmed enters only once the user confirms,
// with the reason in the audit.
TEST_F(PreEntradaTest, TheNotesFiscalStateDecidesItsEntry) {
  produtoCom(QStringLiteral("p-1"), QString(), QStringLiteral("UN"));
  // Three outcomes: it enters at once, it is refused whatever the user says, or it enters once the
  // user confirms.
  enum class Esperado { entra, recusada, confirmar };
  struct Caso {
    const char* situacao;
    Esperado esperado;
    const char* motivo;  // part of the message
  };
  const Caso casos[] = {
      {"AUTORIZADA", Esperado::entra, ""},
      {"CANCELADA", Esperado::recusada, "cancelada na SEFAZ"},
      {"DENEGADA", Esperado::recusada, "denegada na SEFAZ"},
      {"NAO_CONSTA_SEFAZ", Esperado::recusada, "chave não consta na SEFAZ"},
      {"DIVERGENTE_SEFAZ", Esperado::recusada, "XML diferente do autorizado pela SEFAZ"},
      {"NAO_AUTENTICADA", Esperado::recusada, "XML não autenticado"},
      {"NAOIDENTIFICADA", Esperado::recusada, "não identificada"},
      {"NAO_CONFIRMADA", Esperado::confirmar, "ainda não foi confirmada pela SEFAZ"},
      {"SEM_ASSINATURA", Esperado::confirmar, "não tem assinatura digital"},
      {"SEM_PROTOCOLO", Esperado::confirmar, "não tem o protocolo de autorização"},
  };
  int numero = 6100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.situacao);
    Nota n;
    n.numero = QString::number(++numero);
    // The helper marks the note as authorised. The state under test is written over it afterwards,
    // so all cases start from a note that is otherwise ready.
    const PreEntradaModel pre = classificada(n, {QStringLiteral("p-1")});
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = ? WHERE id = ?"),
                      {QString::fromLatin1(c.situacao), pre.id});
    }
    const QString obs = QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')');
    // Looks for movements or payables, so a false answer means that neither was written.
    const auto entrou = [&] {
      return contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id = ?"), {pre.id}) > 0 ||
             contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE observacao = ?"), {obs}) > 0;
    };
    // The audit rows add up over the cases, so each case compares with the count just before it.
    const qint64 semConfirmacaoAntes = auditoriaFiscal("ENTRADA_SEM_CONFIRMACAO_SEFAZ");
    OpcoesEntradaDefinitiva confirmada;
    confirmada.confirmadaSemSefaz = true;
    switch (c.esperado) {
      case Esperado::entra:
        EXPECT_TRUE(servico().finalizarEntradaDireta(pre.id));
        EXPECT_TRUE(entrou());
        EXPECT_EQ(auditoriaFiscal("ENTRADA_SEM_CONFIRMACAO_SEFAZ"), semConfirmacaoAntes);
        break;
      case Esperado::recusada:
        // Tried without and with the confirmation: the flag that opens the entry for an
        // unconfirmed note must not open it for these.
        for (const OpcoesEntradaDefinitiva& o : {OpcoesEntradaDefinitiva{}, confirmada}) {
          const QString erro = erroAoPostar(pre.id, o);
          EXPECT_TRUE(erro.startsWith(QStringLiteral("Esta NF-e não pode dar entrada: "))) << erro.toStdString();
          EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString();
          // The refusal has to show the way out, which is to enter the goods by hand.
          EXPECT_TRUE(erro.contains(QStringLiteral("entrada manual de estoque"))) << erro.toStdString();
        }
        EXPECT_FALSE(entrou());
        EXPECT_NE(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::entradaConcluida);
        break;
      // First without the flag, which must ask through a code of its own and write nothing, then
      // with it. The same note must enter on the second try.
      case Esperado::confirmar: {
        try {
          servico().finalizarEntradaDireta(pre.id);
          ADD_FAILURE() << "entered without the user's confirmation";
        } catch (const AppException& e) {
          EXPECT_EQ(e.codigo(), PreEntradaService::kCodigoEntradaSemConfirmacao);
          EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.motivo))) << e.mensagem().toStdString();
        }
        EXPECT_FALSE(entrou());
        EXPECT_TRUE(servico().finalizarEntradaDireta(pre.id, confirmada));
        EXPECT_TRUE(entrou());
        // One row is added by the confirmed entry alone; the try that only asked left none.
        EXPECT_EQ(auditoriaFiscal("ENTRADA_SEM_CONFIRMACAO_SEFAZ"), semConfirmacaoAntes + 1);
        const QString detalhes = db()->rawQuery(QStringLiteral("SELECT detalhes FROM auditoria_fiscal WHERE operacao = "
                                                               "'ENTRADA_SEM_CONFIRMACAO_SEFAZ' AND entidade_id = ?"),
                                                {pre.id})
                                     .value(0)
                                     .value(QStringLiteral("detalhes"))
                                     .toString();
        EXPECT_TRUE(detalhes.contains(QString::fromUtf8(c.motivo))) << detalhes.toStdString();
        break;
      }
    }
  }
}

// The shop's own note is no purchase: one it issued, or one of another of its establishments (a
// transfer), is refused before anything is written, with the reason.
TEST_F(PreEntradaTest, ANoteIssuedByTheCompanyItselfIsNotImported) {
  // Another establishment of the company: the first eight digits are the same, the branch is 0002
  // and the check digits are calculated for it.
  const QString filial = QStringLiteral("987654320002") + DocumentNormalizer::cnpjCheckDigits("987654320002");
  struct Caso {
    const char* nome;
    QString emitente;
    const char* inicio;
  };
  const Caso casos[] = {
      {"a própria empresa", QStringLiteral("98765432000198"),
       "NF-e emitida pela própria empresa (CNPJ 98.765.432/0001-98): não é uma compra de fornecedor"},
      {"outro estabelecimento da mesma raiz", filial, "NF-e emitida pela própria empresa, por outro estabelecimento"},
  };
  const qint64 fornecedoresAntes = contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores"));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Nota n;
    n.cnpjEmitente = c.emitente;
    // The same note is tried by both ways in, first as a file and then as a download, and must
    // meet the same refusal.
    const QString erro = erroAoImportar(NfeEntradaXml::xml(n));
    EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.inicio))) << erro.toStdString();
    // the same note downloaded from the authority
    DocumentoDfeParaEntrada doc;
    doc.id = QStringLiteral("dfe-") + c.emitente;
    doc.chaveAcesso = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
    doc.disponibilidadeDocumento = QStringLiteral("XML_COMPLETO_DISPONIVEL");
    // Signed and reported as authorised, so nothing but the issuer can be the ground for the
    // refusal.
    doc.situacaoFiscal = QStringLiteral("AUTORIZADA");
    doc.xmlOriginal = notaAssinada(n).toUtf8();
    QString erroDfe;
    try {
      servico().importarXmlParaPreEntrada(doc, QStringLiteral("98.765.432/0001-98"),
                                          QStringLiteral("empresa-principal"), std::nullopt, std::nullopt);
    } catch (const AppException& e) {
      erroDfe = e.mensagem();
    }
    EXPECT_TRUE(erroDfe.startsWith(QString::fromUtf8(c.inicio))) << erroDfe.toStdString();
  }
  EXPECT_TRUE(erroAoImportar(NfeEntradaXml::xml([&] {
                Nota n;
                n.cnpjEmitente = filial;
                return n;
              }()))
                  .contains(QStringLiteral("transferência entre lojas, que a importação de NF-e não faz")));
  // Checked after all the tries: no pre-entry, no new supplier made out of the company itself, and
  // no payable.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas")), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores")), fornecedoresAntes);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar")), 0);
  // a supplier's note still goes in
  EXPECT_FALSE(importar(Nota{}).id.isEmpty());
}

// A downloaded note takes the authority's word only for the content it authorised: its own digest
// in the protocol is authorised, another digest is "different from the authorised", and a row the
// download marked unidentified for a forged signer keeps the note's own verdict.
TEST_F(PreEntradaTest, ADownloadedNoteIsAuthorisedOnlyForItsOwnDigest) {
  struct Caso {
    const char* nome;
    QString numero;
    QString digVal;  // empty: the note's own
    std::optional<TestPfx> signatario;
    const char* situacaoDoDownload;
    QString esperado;
  };
  // The digest decides over the download's word: an equal one is authorised and another is
  // divergent, where a file from disk would only be without protocol. A signer of another CNPJ is
  // not authenticated even with the right digest, and a cancellation stands above a digest that
  // differs.
  const Caso casos[] = {
      {"o digVal é o da nota",
       QStringLiteral("8201"),
       {},
       std::nullopt,
       "AUTORIZADA",
       PreEntradaService::kFiscalAutorizada},
      {"digVal de outro conteúdo", QStringLiteral("8202"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="), std::nullopt,
       "NAOIDENTIFICADA", PreEntradaService::kFiscalDivergente},
      {"assinada por outro CNPJ",
       QStringLiteral("8203"),
       {},
       TestPfx{},
       "NAOIDENTIFICADA",
       PreEntradaService::kFiscalNaoAutenticada},
      {"cancelada pela SEFAZ", QStringLiteral("8204"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="), std::nullopt,
       "CANCELADA", QStringLiteral("CANCELADA")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Nota n;
    n.numero = c.numero;
    DocumentoDfeParaEntrada doc;
    doc.id = QStringLiteral("dfe-") + c.numero;
    doc.chaveAcesso = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
    doc.disponibilidadeDocumento = QStringLiteral("XML_COMPLETO_DISPONIVEL");
    doc.situacaoFiscal = QString::fromLatin1(c.situacaoDoDownload);
    // Both the digest and the signer vary by case; an empty digVal makes the helper use the note's
    // own.
    doc.xmlOriginal = notaAssinada(n, true, c.digVal, c.signatario).toUtf8();
    const PreEntradaModel pre = servico().importarXmlParaPreEntrada(
        doc, QStringLiteral("11.222.333/0001-81"), QStringLiteral("empresa-principal"), std::nullopt, std::nullopt);
    EXPECT_EQ(pre.statusFiscalNfe, c.esperado);
  }
}

// ---- a note naming the buyer's order

// A note from a file that names the buyer's order (xPed) is a receipt of that order, as a
// downloaded one is: judged on what the order still awaits as stored, so the delivery already
// received there by its invoice number does not enter twice, and what passes it is asked.
TEST_F(PreEntradaTest, ANoteFromAFileNamingAnOrderEntersOnlyWhatTheOrderStillAwaits) {
  // Registered beforehand with the CNPJ of the notes' issuer, so that the orders below belong to
  // the supplier that the import will find.
  const QString fornecedor = fornecedorNoBanco(QStringLiteral("12345678000195"));
  using A = OpcoesEntradaDefinitiva::AlemDoPedido;
  struct Caso {
    const char* nome;
    double recebidoAntes;       // received on the order by invoice number, without the key
    std::optional<A> resposta;  // none: nothing to ask
    double estoque;             // the product's stock after the note
  };
  // The order and the note are both for 10. With 4 received before, the same delivery adds only
  // the missing 6 and the stock ends at 10. When the supplier sent more, the whole note comes on
  // top and 10 becomes 20.
  const QList<Caso> casos{
      {"o pedido aguarda tudo", 0, std::nullopt, 10},
      {"a mesma entrega já recebida pelo número da nota", 10, A::mesmaEntrega, 10},
      {"parte recebida antes, a mesma entrega", 4, A::mesmaEntrega, 10},
      {"o fornecedor enviou a mais", 10, A::fornecedorEnviouAMais, 20},
  };
  int k = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++k;
    const QString produtoId = QStringLiteral("arroz-%1").arg(k);
    const QString pedidoId = QStringLiteral("ped-x%1").arg(k);
    const QString linha = pedidoId + QStringLiteral("-a");
    produtoCom(produtoId, QString(), QStringLiteral("UN"));
    pedidoEnviado(pedidoId, QStringLiteral("PC-00%1").arg(k), fornecedor);
    linhaDoPedido(linha, pedidoId, produtoId, QStringLiteral("Arroz Tipo 1 5kg"), 10.0);
    Nota n;
    n.numero = QString::number(8100 + k);
    Item item;
    item.codigo = produtoId;
    // Names the order in lower case while it is stored in capitals, as a supplier's system may do.
    item.xPed = QStringLiteral("pc-00%1").arg(k);
    n.itens = {item};
    if (c.recebidoAntes > 0) {
      const auto pedido = PedidoCompraRepository(db(), outbox).getPedidoPorId(pedidoId);
      ASSERT_TRUE(pedido);
      PedidoCompraRecebimentoModel r;
      r.id = UuidUtil::v7();
      r.pedidoId = pedidoId;
      // The earlier receipt carries the invoice number but no access key, so it cannot be tied to
      // the note by the key.
      r.numeroNotaFiscal = n.numero;
      r.dataRecebimento = QDateTime::currentDateTime();
      PedidoCompraRecebimentoItemModel ri;
      ri.id = UuidUtil::v7();
      ri.recebimentoId = r.id;
      ri.pedidoItemId = linha;
      ri.produtoId = produtoId;
      ri.quantidadeRecebida = c.recebidoAntes;
      {
        const auto preparo = preparoDoTeste();
        ASSERT_TRUE(PedidoCompraRecebimentoRepository(db(), outbox).registrarRecebimento({ri}, *pedido, r));
      }
    }
    const double antes = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produtoId});
    // Receiving at the order's screen already moves the stock, which is why the note must not add
    // the same goods again.
    EXPECT_DOUBLE_EQ(antes, c.recebidoAntes);

    const PreEntradaModel pre = importar(n);
    EXPECT_EQ(pre.pedidoCompraId, pedidoId);
    EXPECT_EQ(pre.numeroPedidoRelacionado, item.xPed);
    ASSERT_EQ(pre.itens.size(), 1);
    EXPECT_EQ(pre.itens.at(0).pedidoCompraItemId, linha);
    {
      const auto preparo = preparoDoTeste();
      // Set as authorised so that the only question left for the posting to ask is the one about
      // the order.
      db()->rawUpdate(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = 'AUTORIZADA' WHERE id = ?"),
                      {pre.id});
    }
    OpcoesEntradaDefinitiva o;
    if (c.resposta) {
      try {
        // The first try gives no answer to the question, so the service has to ask before writing
        // anything.
        servico().finalizarEntradaDireta(pre.id, o);
        ADD_FAILURE() << "a nota entrou além do pedido sem perguntar";
      } catch (const AppException& e) {
        EXPECT_EQ(e.codigo(), PreEntradaService::kCodigoEntradaAlemDoPedido) << e.mensagem().toStdString();
        // The message tells how much the order still awaited: 6 when 4 of the 10 had arrived, and
        // 0 when all had. The number is built with the same formatter so that it is written alike.
        EXPECT_TRUE(e.mensagem().contains(
            QStringLiteral("o pedido aguardava %1").arg(MaskUtils::formatarQuantidade(10 - c.recebidoAntes, 3, true))))
            << e.mensagem().toStdString();
      }
      // asked before anything was written
      EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produtoId}), antes);
      EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE origem_id = ?"), {pre.id}), 0);
      // The note keeps the stage it had after the import. It was never moved to ready, so the
      // posting accepts it from there.
      EXPECT_EQ(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::aguardandoMercadoria);
      o.alemDoPedido = *c.resposta;
    }
    ASSERT_TRUE(servico().finalizarEntradaDireta(pre.id, o));
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produtoId}), c.estoque);
    // what the result tells as entered is what the entry's movements hold
    EXPECT_DOUBLE_EQ(servico().quantidadeEntradaNoEstoque(pre.id), c.estoque - c.recebidoAntes);
    // The order's line and the product's stock must tell the same total. In the last case the line
    // holds 20, more than the 10 ordered, and the order still reads as received.
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {linha}),
                     c.estoque);
    EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = ?"), {pedidoId})
                  .value(0)
                  .value(QStringLiteral("status")),
              QStringLiteral("RECEBIDO"));
    // the note's payables whatever entered stock
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT SUM(valor_centavos) FROM contas_pagar WHERE origem_id = ? AND "
                                         "deletado_em IS NULL"),
                          {pre.id}),
                     static_cast<double>(pre.valorTotalCentavos));
    // The audit row exists only where the question was asked and answered.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'ENTRADA_ALEM_DO_PEDIDO' "
                                    "AND entidade_id = ?"),
                     {pre.id}),
              c.resposta ? 1 : 0);
  }

  // a cancelled order receives nothing: the note enters on its own and the order stays cancelled
  {
    // forced over its receipt: a set-up, not a move the program makes
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->rawUpdate(
        QStringLiteral("UPDATE pedidos_compra SET status = 'CANCELADO' WHERE id = 'ped-x1' AND status <> 'CANCELADO'"));
  }
  Nota n;
  n.numero = QStringLiteral("8199");
  Item item;
  item.codigo = QStringLiteral("arroz-1");
  item.xPed = QStringLiteral("PC-001");
  n.itens = {item};
  const PreEntradaModel pre = importar(n);
  // The import still recognises the cancelled order by its number and relates the note to it; the
  // posting is what leaves the order alone.
  EXPECT_EQ(pre.pedidoCompraId, QStringLiteral("ped-x1"));
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = 'AUTORIZADA' WHERE id = ?"), {pre.id});
  }
  ASSERT_TRUE(servico().finalizarEntradaDireta(pre.id));
  // The first case left 10 in stock and this note adds its own 10 in full, without asking
  // anything, since a cancelled order awaits nothing. The order's line stays at 10.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'arroz-1'")), 20);
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = 'ped-x1-a'")),
                   10);
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = 'ped-x1'"))
                .value(0)
                .value(QStringLiteral("status")),
            QStringLiteral("CANCELADO"));
}

// One delivery of an order, received at the order's screen (by the note's number) and by the
// note that names the order, enters stock once whichever comes first, however the note's items
// were linked to the products: known at the import by the internal code or by the supplier's
// code, or linked at the classification. The order's lines say what arrived; the rest of the
// order is what is still on its way.
TEST_F(PreEntradaTest, ADeliveryEntersOnceWhicheverWayItsNoteIsLinkedAndWhicheverComesFirst) {
  const QString fornecedor = fornecedorNoBanco(QStringLiteral("12345678000195"));
  enum class Vinculo { codigoInterno, codigoDoFornecedor, classificacao };
  struct Caso {
    const char* nome;
    Vinculo vinculo;
    bool telaPrimeiro;
  };
  // Three ways of linking, each in both orders of arrival. The checks at the end of the loop are
  // the same for all six, which is the point of the test.
  const QList<Caso> casos{
      {"código interno, na tela e depois pela nota", Vinculo::codigoInterno, true},
      {"código interno, pela nota e depois na tela", Vinculo::codigoInterno, false},
      {"código do fornecedor, na tela e depois pela nota", Vinculo::codigoDoFornecedor, true},
      {"código do fornecedor, pela nota e depois na tela", Vinculo::codigoDoFornecedor, false},
      {"vinculado na classificação, na tela e depois pela nota", Vinculo::classificacao, true},
      {"vinculado na classificação, pela nota e depois na tela", Vinculo::classificacao, false},
  };
  int k = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++k;
    // ordered 10 biscuits and 4 beans; one delivery brings 6 and 4
    const QString biscoito = QStringLiteral("biscoito-%1").arg(k);
    const QString feijao = QStringLiteral("feijao-%1").arg(k);
    const QString pedidoId = QStringLiteral("ped-v%1").arg(k);
    const QString numeroPedido = QStringLiteral("PC-V%1").arg(k);
    produtoCom(biscoito, QString(), QStringLiteral("UN"));
    produtoCom(feijao, QString(), QStringLiteral("UN"));
    pedidoEnviado(pedidoId, numeroPedido, fornecedor);
    const QHash<QString, QString> linhaDe{{biscoito, pedidoId + QStringLiteral("-a")},
                                          {feijao, pedidoId + QStringLiteral("-b")}};
    for (const auto& [produtoId, descricao, pedida] :
         {std::tuple{biscoito, "Biscoito Recheado", 10.0}, std::tuple{feijao, "Feijão Carioca 1kg", 4.0}})
      linhaDoPedido(linhaDe.value(produtoId), pedidoId, produtoId, QString::fromUtf8(descricao), pedida);
    Nota n;
    n.numero = QString::number(8300 + k);
    Item a, b;
    // Only the first kind of link uses the internal code on the note. The others use a code that
    // is the supplier's own, which finds no product unless a link has been remembered for it.
    a.codigo = c.vinculo == Vinculo::codigoInterno ? biscoito : QStringLiteral("FB-%1").arg(k);
    b.codigo = c.vinculo == Vinculo::codigoInterno ? feijao : QStringLiteral("FF-%1").arg(k);
    a.descricao = QStringLiteral("BISCOITO RECHEADO 130G");
    b.descricao = QStringLiteral("FEIJAO CARIOCA 1KG");
    a.quantidade = QStringLiteral("6.0000");
    // At 25.00 each, 6 make 150.00 and 4 make 100.00, so the items still add up to the 250.00 that
    // the note has by default.
    a.valorTotal = QStringLiteral("150.00");
    b.quantidade = QStringLiteral("4.0000");
    b.valorTotal = QStringLiteral("100.00");
    a.xPed = b.xPed = numeroPedido;
    n.itens = {a, b};
    // Remembered before the import, which is when the supplier's codes are looked up.
    if (c.vinculo == Vinculo::codigoDoFornecedor) {
      {
        const auto preparo = preparoDoTeste();
        vinculosDoFornecedor().salvarOuAtualizarVinculo(a.codigo, fornecedor, 2500, biscoito, 1.0);
      }
      {
        const auto preparo = preparoDoTeste();
        vinculosDoFornecedor().salvarOuAtualizarVinculo(b.codigo, fornecedor, 2500, feijao, 1.0);
      }
    }

    // at the order's screen, the invoice number typed: both lines as delivered
    const auto naTela = [&]() -> std::optional<QString> {
      // Gives back the code of the refusal, or nothing when the receipt was stored, so the caller
      // can tell which refusal it met.
      const auto pedido = PedidoCompraRepository(db(), outbox).getPedidoPorId(pedidoId);
      PedidoCompraRecebimentoModel r;
      r.id = UuidUtil::v7();
      r.pedidoId = pedidoId;
      r.numeroNotaFiscal = n.numero;
      r.dataRecebimento = QDateTime::currentDateTime();
      QList<PedidoCompraRecebimentoItemModel> itens;
      for (const auto& [produtoId, q] : {std::pair{biscoito, 6.0}, std::pair{feijao, 4.0}}) {
        PedidoCompraRecebimentoItemModel ri;
        ri.recebimentoId = r.id;
        ri.pedidoItemId = linhaDe.value(produtoId);
        ri.produtoId = produtoId;
        ri.quantidadeRecebida = q;
        itens << ri;
      }
      try {
        {
          const auto preparo = preparoDoTeste();
          PedidoCompraRecebimentoRepository(db(), outbox).registrarRecebimento(itens, *pedido, r);
        }
      } catch (const AppException& e) {
        return e.codigo();
      }
      return std::nullopt;
    };
    // by the note: imported, linked, entered; the question answered as the same delivery
    const auto pelaNota = [&](bool perguntaEsperada) {
      // The ASSERT checks in here leave only this lambda and not the test, so the checks after the
      // call still run.
      PreEntradaModel pre = importar(n);
      ASSERT_EQ(pre.pedidoCompraId, pedidoId);
      ASSERT_EQ(pre.itens.size(), 2);
      forcar(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_CLASSIFICACAO', status_fiscal_nfe = "
                            "'AUTORIZADA' WHERE id = ?"),
             {pre.id});
      pre = *repositorio().obterPorIdComItens(pre.id);
      if (c.vinculo == Vinculo::classificacao) {
        for (const PreEntradaItemModel& i : pre.itens) {
          ASSERT_FALSE(i.temProdutoVinculado());
          ProdutoModel p;
          // The product is picked by the supplier's code on the item and not by position, so the
          // order of the stored items does not matter.
          p.id = i.codigoProdutoFornecedor == a.codigo ? biscoito : feijao;
          p.codigoInterno = p.id;
          p.descricao = QStringLiteral("Produto ") + p.id;
          servico().vincularProdutoExistente(i, pre, p, 1.0);
        }
      }
      // Whichever way the link was made, from here on the items must look the same to the posting:
      // all of them have a product.
      const PreEntradaModel vinculada = *repositorio().obterPorIdComItens(pre.id);
      for (const PreEntradaItemModel& i : vinculada.itens) ASSERT_TRUE(i.temProdutoVinculado());
      OpcoesEntradaDefinitiva o;
      try {
        servico().finalizarEntradaDireta(pre.id, o);
        EXPECT_FALSE(perguntaEsperada) << "a nota entrou de novo sem perguntar";
      } catch (const AppException& e) {
        // The order still awaits 4 biscuits and no beans, while the note brings 6 and 4. That is
        // beyond the order, so the posting asks when the screen came first.
        EXPECT_TRUE(perguntaEsperada) << e.mensagem().toStdString();
        EXPECT_EQ(e.codigo(), PreEntradaService::kCodigoEntradaAlemDoPedido) << e.mensagem().toStdString();
        // The same delivery adds nothing here, because its 6 and 4 are already received. Entering
        // the 4 biscuits still awaited instead would raise the stock to 10.
        o.alemDoPedido = OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;
        ASSERT_TRUE(servico().finalizarEntradaDireta(pre.id, o));
      }
      EXPECT_EQ(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::entradaConcluida);
    };
    if (c.telaPrimeiro) {
      EXPECT_EQ(naTela(), std::nullopt);
      pelaNota(true);
    } else {
      pelaNota(false);
      // the same delivery at the screen, under the note's number: refused naming the note
      EXPECT_EQ(naTela(), std::optional<QString>(PedidoCompraRecebimentoRepository::kCodigoNotaJaEntrou));
    }

    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {biscoito}), 6);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {feijao}), 4);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"),
                          {linhaDe.value(biscoito)}),
                     6);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"),
                          {linhaDe.value(feijao)}),
                     4);
    // The beans are complete, 4 of 4, while the biscuits have 6 of 10. One line is received and
    // the order as a whole only in part.
    EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT status_item FROM pedido_compra_itens WHERE id = ?"),
                             {linhaDe.value(feijao)})
                  .value(0)
                  .value(QStringLiteral("status_item")),
              QStringLiteral("RECEBIDO"));
    EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = ?"), {pedidoId})
                  .value(0)
                  .value(QStringLiteral("status")),
              QStringLiteral("PARCIALMENTE_RECEBIDO"));
    // what the receipts of the order brought adds up to the one delivery
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT SUM(ri.quantidade_recebida) FROM pedido_compra_recebimento_itens ri "
                                         "INNER JOIN pedido_compra_recebimentos r ON r.id = ri.recebimento_id WHERE "
                                         "r.pedido_id = ?"),
                          {pedidoId}),
                     10);
    // and it is one receipt of the order, none of them empty: the order counts its deliveries by them
    const QList<PedidoCompraRecebimentoModel> entregas =
        PedidoCompraRecebimentoRepository(db(), outbox).getRecebimentosPorPedido(pedidoId);
    // With the screen first, the note's posting must not add a receipt without lines just to
    // record that it passed by.
    EXPECT_EQ(entregas.size(), 1);
    for (const PedidoCompraRecebimentoModel& r : entregas)
      EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimento_itens WHERE recebimento_id = ?"),
                       {r.id}),
                0)
          << r.numeroNotaFiscal.value_or(QString()).toStdString();
    const QHash<QString, double> transito = PedidoCompraRepository(db(), outbox).getMapaQtdEmTransito();
    // Of the 10 biscuits 4 are still on their way. A product with nothing left to come is missing
    // from the map, not present with zero.
    EXPECT_DOUBLE_EQ(transito.value(biscoito), 4);
    EXPECT_FALSE(transito.contains(feijao));
  }
}

// ---- discarding a forged import

// A forged copy imported first does not block the genuine note for good: the refusal of the
// genuine file names where the copy is discarded; discarded (the import's right, a reason, an
// audit row), it stays for the record, cancelled, and its key is free for the genuine file.
TEST_F(PreEntradaTest, AForgedImportIsDiscardedForTheRecordAndTheGenuineNoteThenImports) {
  Nota n;
  n.numero = QStringLiteral("9101");
  const QString chave = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
  // signed by a certificate of another CNPJ: not authenticated
  const PreEntradaModel falsa = servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt,
                                                            std::nullopt, notaAssinada(n, true, {}, TestPfx{}));
  // The discard is open only to notes found not authentic or different from the authorised one, so
  // the test must start from such a status.
  ASSERT_EQ(falsa.statusFiscalNfe, PreEntradaService::kFiscalNaoAutenticada);
  // Same number and issuer, hence the same key, but other figures. They agree with each other, 10
  // times 24.00 being 240.00, so the file is sound in itself.
  Nota autentica = n;
  autentica.itens.first().valorUnitario = QStringLiteral("24.00");
  autentica.itens.first().valorTotal = QStringLiteral("240.00");
  autentica.total = QStringLiteral("240.00");
  const QString xmlAutentico = notaAssinada(autentica);
  try {
    servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, xmlAutentico);
    ADD_FAILURE() << "o arquivo autêntico entrou sobre o falso";
  } catch (const AppException& e) {
    EXPECT_EQ(e.codigo(), PreEntradaService::kCodigoOutroArquivoMesmaChave);
    EXPECT_TRUE(e.mensagem().contains(PreEntradaService::kOndeDescartar)) << e.mensagem().toStdString();
    // The message must not send the user to cancel the stored note: a cancelled pre-entry keeps
    // its key and would go on blocking the genuine file.
    EXPECT_FALSE(e.mensagem().contains(QStringLiteral("cancele"))) << e.mensagem().toStdString();
  }

  const auto erroAoDescartar = [&](const QString& id, const QString& motivo) -> QString {
    try {
      servico().descartarImportacao(id, motivo, QStringLiteral("u-1"), QStringLiteral("Comprador Caio"));
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  };
  // a reason that says nothing is refused, and so is a user without the import's right
  EXPECT_TRUE(erroAoDescartar(falsa.id, QStringLiteral("falsa")).contains(QStringLiteral("motivo do descarte")));
  {
    const auto preparo = preparoDoTeste();
    // A role with no permission attached, used to show that the discard asks for a right.
    db()->insert("roles", {{"id", "r-caixa"},
                           {"nome", "Caixa"},
                           {"ativo", 1},
                           {"parametros_json", "{}"},
                           {"criado_em", "2024-01-01T00:00:00.000Z"}});
  }
  UsuarioModel caixa({}, QStringLiteral("Caixa Dois"), QStringLiteral("caixa2"), {}, QStringLiteral("Caixa"), false);
  caixa.empresaId = QStringLiteral("empresa-principal");
  caixa.passwordHash = QStringLiteral("sem-uso");
  caixa.roles = {CargoModel::fromMap({{"id", "r-caixa"}})};
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db()).insert(caixa);
  }
  // Makes this user the one who is acting. The refusal depends on it and not on the user id passed
  // to the call.
  AuditContext::setUsuario(caixa.empresaId, std::nullopt, caixa.id, caixa.nome);
  try {
    servico().descartarImportacao(falsa.id, QStringLiteral("XML assinado por outro CNPJ"), caixa.id, caixa.nome);
    ADD_FAILURE() << "descartou sem o direito da importação";
  } catch (const AppException& e) {
    EXPECT_EQ(e.codigo(), GuardaDeAcesso::kCodigoRecusa) << e.mensagem().toStdString();
  }
  // Back to no user in the context, as in the calls made before the refusal was tested.
  AuditContext::clear();
  // The refused tries changed nothing: the forged copy still answers for its key and no discard is
  // on the audit.
  EXPECT_TRUE(repositorio().obterPorChave(chave));
  EXPECT_EQ(auditoriaFiscal(QStringLiteral("DESCARTAR_IMPORTACAO_NFE")), 0);

  const QString motivo = QStringLiteral("XML assinado por outro CNPJ, não é o do fornecedor");
  EXPECT_EQ(erroAoDescartar(falsa.id, motivo), QString());
  const auto guardada = repositorio().obterPorIdComItens(falsa.id);
  ASSERT_TRUE(guardada);
  EXPECT_EQ(guardada->status, StatusPreEntrada::cancelada);
  EXPECT_EQ(guardada->itens.size(), falsa.itens.size());
  // The stored key now only begins with the original one. Whoever reads the record can still see
  // which note it was, while an exact search for the key no longer finds it.
  EXPECT_TRUE(guardada->chaveNfe.startsWith(chave));
  EXPECT_TRUE(guardada->observacoes.value_or(QString()).contains(motivo));
  EXPECT_FALSE(repositorio().obterPorChave(chave));
  // The reason given by the user has to be in the audit row itself as well as in the notes of the
  // pre-entry.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'DESCARTAR_IMPORTACAO_NFE' "
                                  "AND entidade_id = ? AND detalhes LIKE ?"),
                   {falsa.id, QStringLiteral("%") + motivo + QStringLiteral("%")}),
            1);
  // the freed key travels with the row
  bool enfileirada = false;
  // Looks in the queue for this row in its cancelled form. Without it, other copies of the
  // database would keep the key occupied.
  for (const Entrada& e : daTabela(QStringLiteral("pre_entradas")))
    if (e.id == falsa.id && e.row.value(QStringLiteral("status")) == QStringLiteral("CANCELADA")) enfileirada = true;
  EXPECT_TRUE(enfileirada);
  // discarded, it enters nothing, and is not discarded twice
  EXPECT_TRUE(erroAoPostar(falsa.id).contains(QStringLiteral("descartada"))) << erroAoPostar(falsa.id).toStdString();
  EXPECT_FALSE(erroAoDescartar(falsa.id, motivo).isEmpty());

  // the genuine file now imports
  const PreEntradaModel genuina =
      servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, xmlAutentico);
  // A new pre-entry is made and the discarded one is not revived. From now on the key leads to the
  // new one.
  EXPECT_NE(genuina.id, falsa.id);
  EXPECT_EQ(genuina.chaveNfe, chave);
  EXPECT_EQ(genuina.valorTotalCentavos, 24000);
  EXPECT_EQ(repositorio().obterPorChave(chave)->id, genuina.id);
}

// Only a note the checks found forged or different from the authorised one is discarded, and
// never one that entered stock: that ends by its return to the supplier.
TEST_F(PreEntradaTest, WhatCannotBeDiscardedIsRefusedWithItsReasonAndNothingWritten) {
  produtoCom(QStringLiteral("p-1"), QString(), QStringLiteral("UN"));
  // Long enough to be accepted, so that a refusal below concerns the note and not its reason.
  const QString motivo = QStringLiteral("diferente do autorizado pela SEFAZ");
  struct Caso {
    const char* nome;
    QString situacao;
    bool entrou;        // entered stock and payables first
    bool soMovimentos;  // its status reads as not entered, but its stock movements stand
    QString recusa;     // part of the refusal; empty: discarded
  };
  // The status decides first: an authorised note and one not yet confirmed are not discarded. For
  // the two open statuses, goods already in stock forbid it, whether the note itself tells of the
  // entry or only its movements do.
  const QList<Caso> casos{
      {"autorizada", PreEntradaService::kFiscalAutorizada, false, false, QStringLiteral("Só se descarta")},
      {"ainda não confirmada", PreEntradaService::kFiscalNaoConfirmada, false, false,
       QStringLiteral("Autorização não confirmada")},
      {"diferente da autorizada, já em estoque", PreEntradaService::kFiscalDivergente, true, false,
       QStringLiteral("devolução da mercadoria")},
      {"diferente da autorizada, com movimentos de estoque", PreEntradaService::kFiscalDivergente, true, true,
       QStringLiteral("devolução da mercadoria")},
      {"chave que não consta na SEFAZ", PreEntradaService::kFiscalNaoConsta, false, false, {}},
      {"diferente da autorizada", PreEntradaService::kFiscalDivergente, false, false, {}},
  };
  int k = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Nota n;
    n.numero = QString::number(9200 + ++k);
    // The note is posted while it is still marked as authorised and the status of the case is
    // written afterwards, because a divergent note would be refused by the posting.
    const PreEntradaModel pre = classificada(n, {QStringLiteral("p-1")});
    if (c.entrou) ASSERT_TRUE(servico().finalizarEntradaDireta(pre.id));
    // Rewinds the status and the processing date but leaves the stock movements, so the service
    // has to look at the movements and cannot trust the status alone.
    if (c.soMovimentos)
      forcar(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_CLASSIFICACAO', processado_em = "
                            "NULL WHERE id = ?"),
             {pre.id});
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = ? WHERE id = ?"),
                      {c.situacao, pre.id});
    }
    const qint64 auditorias = auditoriaFiscal(QStringLiteral("DESCARTAR_IMPORTACAO_NFE"));
    QString erro;
    try {
      servico().descartarImportacao(pre.id, motivo, std::nullopt, std::nullopt);
    } catch (const AppException& e) {
      erro = e.mensagem();
    }
    if (c.recusa.isEmpty()) {
      EXPECT_EQ(erro, QString());
      // A discarded note no longer answers for its key, which is free again.
      EXPECT_FALSE(repositorio().obterPorChave(pre.chaveNfe));
      continue;
    }
    EXPECT_TRUE(erro.contains(c.recusa)) << erro.toStdString();
    // A refused discard leaves the key where it was, the note not cancelled and the audit without
    // a new row.
    EXPECT_EQ(repositorio().obterPorChave(pre.chaveNfe)->id, pre.id);
    EXPECT_NE(repositorio().obterPorIdComItens(pre.id)->status, StatusPreEntrada::cancelada);
    EXPECT_EQ(auditoriaFiscal(QStringLiteral("DESCARTAR_IMPORTACAO_NFE")), auditorias);
  }
}

// Every writer of a pending note's items is the entry's act: a user who may only look is refused by
// the right's name and nothing changes; a product registered from the note is also the product
// register's act, and it never outlives a link that failed.
TEST_F(PreEntradaTest, TheNotesItemWritersAskTheEntrysRightAndAProductOfTheNoteFallsWithItsLink) {
  Nota n;
  Item a, b;
  a.codigo = QStringLiteral("A1");
  b.codigo = QStringLiteral("B1");
  n.itens = {a, b};
  const PreEntradaModel importada = importar(n);
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_CLASSIFICACAO' WHERE id = ?"), {importada.id});
  // another note, its goods still on the way
  Nota outra;
  // The arrival is registered on this second note, because the first one has already moved on to
  // classification.
  outra.numero = QStringLiteral("9001");
  const PreEntradaModel aCaminho = importar(outra);
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_MERCADORIA' WHERE id = ?"), {aCaminho.id});
  produtoCom(QStringLiteral("p-a"), QString(), QStringLiteral("UN"));
  ProdutoModel pa;
  pa.id = QStringLiteral("p-a");
  pa.codigoInterno = QStringLiteral("p-a");
  pa.descricao = QStringLiteral("Produto A");
  // Read anew for each action, because each changes the items and a later write made with an old
  // copy can be refused, as the end of this test shows.
  const auto nota = [&] { return *repositorio().obterPorIdComItens(importada.id); };
  const auto valor = [&](const char* coluna, int item) {
    return db()
        ->rawQuery(QStringLiteral("SELECT %1 FROM pre_entrada_itens WHERE pre_entrada_id = ? ORDER BY numero_item")
                       .arg(QString::fromLatin1(coluna)),
                   {importada.id})
        .value(item)
        .first()
        .toString();
  };
  int usuarios = 0;
  const auto entrarCom = [&](const QStringList& codigos) {
    // Cleared first, so that creating the new user is not judged by the rights of the one who was
    // acting before.
    AuditContext::clear();
    const QString id = usuarioComDireitos(db(), QStringLiteral("entrada%1").arg(++usuarios), codigos);
    AutorizacaoService::instance().setDatabase(nullptr);
    // The rights are cached, so without this the new user could be judged by what was read
    // earlier.
    AutorizacaoService::instance().invalidateCache();
    const UsuarioModel u = *UsuarioRepository(db()).getById(id);
    AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);
    return u;
  };
  // The cases act on the same note and depend on their order: the first links item 0, the second
  // changes its factor and the fifth unlinks it. Item 1 stays without a product until the sixth
  // registers one from it.
  const struct Caso {
    const char* nome;
    QString direito;  // the name the refusal gives
    std::function<void()> age;
    // Reads back the one value that the action should change. It is compared before and after, so
    // the refused and the permitted run are judged by the same reading.
    std::function<QString()> efeito;
  } casos[] = {
      {"vincular", QStringLiteral("Criar Entrada"),
       [&] { servico().vincularProdutoExistente(nota().itens.at(0), nota(), pa, 1); },
       [&] { return valor("produto_id", 0); }},
      {"fator", QStringLiteral("Criar Entrada"),
       [&] { servico().atualizarFatorConversaoItem(nota().itens.at(0), nota(), 100); },
       [&] { return valor("fator_conversao", 0); }},
      {"classificar", QStringLiteral("Criar Entrada"),
       [&] {
         PreEntradaItemModel c = nota().itens.at(1);
         c.cfopEntradaInterno = QStringLiteral("1403");
         servico().salvarItemClassificacao(nota().itens.at(1), c);
       },
       [&] { return valor("cfop_entrada_interno", 1); }},
      {"em lote", QStringLiteral("Criar Entrada"),
       [&] { servico().aplicarEmLote(QStringLiteral("1102"), QStringLiteral("dep-1"), 3, nota().itens, importada.id); },
       [&] { return valor("deposito_local_id", 1); }},
      {"desvincular", QStringLiteral("Criar Entrada"),
       [&] { servico().desvincularItem(nota().itens.at(0), nota(), false); }, [&] { return valor("produto_id", 0); }},
      {"cadastrar da nota", QStringLiteral("Gerenciar Produtos"),
       [&] {
         servico().cadastrarProdutoDoXml(std::nullopt, std::nullopt, QStringLiteral("NOTA-1"),
                                         QStringLiteral("Produto da Nota"), nota().itens.at(1), 1, nota(), 5, 9,
                                         QStringLiteral("UN"));
       },
       [&] {
         return QString::number(
             contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE codigo_interno = 'NOTA-1'")));
       }},
      {"chegada", QStringLiteral("Criar Entrada"),
       [&] {
         servico().registrarChegada(QStringLiteral("BOA"), QDateTime::currentDateTimeUtc(), QStringLiteral("obs"),
                                    aCaminho.id, QStringLiteral("Conferente"), 4);
       },
       [&] {
         return QString::number(
             contar(QStringLiteral("SELECT volumes_recebidos FROM pre_entradas WHERE id = ?"), {aCaminho.id}));
       }},
  };
  for (const Caso& c : casos) {
    // looking at entries only; for the product, the entry's right without the register's
    entrarCom(QString::fromLatin1(c.nome) == QLatin1String("cadastrar da nota")
                  ? QStringList{QStringLiteral("ENTRY_VIEW"), QStringLiteral("ENTRY_CREATE")}
                  : QStringList{QStringLiteral("ENTRY_VIEW"), QStringLiteral("PRODUCT_MANAGE")});
    const QString antes = c.efeito();
    const std::optional<QString> recusa = recusaDoGuarda(c.age);
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(c.direito)) << c.nome << ": " << recusa->toStdString();
    // A refusal must come before any write, so the value is still the one read before the try.
    EXPECT_EQ(c.efeito(), antes) << c.nome;
    const UsuarioModel quem = entrarCom({QStringLiteral("ENTRY_CREATE"), QStringLiteral("PRODUCT_MANAGE")});
    // Each user is new, so the rows counted for this one come from the permitted action and what
    // follows its sign-in.
    const qint64 trilha = contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE usuario_id = ?"), {quem.id});
    EXPECT_NO_THROW(c.age()) << c.nome;
    // The same action must now take effect; otherwise the unchanged value after the refusal would
    // prove nothing.
    EXPECT_NE(c.efeito(), antes) << c.nome;
    EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE usuario_id = ?"), {quem.id}), trilha)
        << c.nome;
  }
  // the factor change is on the trail with what it was and what it became
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = 'PRE_ENTRADA_ITEM_FATOR' AND "
                                  "detalhes_json LIKE '%100%'")),
            1);

  // a link refused where it is stored (the item moved on another terminal) takes the new product with it
  PreEntradaItemModel velho = nota().itens.at(0);
  forcar(QStringLiteral("UPDATE pre_entrada_itens SET status_item = 'OK' WHERE id = ?"), {velho.id});
  const qint64 produtos = contar(QStringLiteral("SELECT COUNT(*) FROM produtos"));
  EXPECT_THROW(
      servico().cadastrarProdutoDoXml(std::nullopt, std::nullopt, QStringLiteral("NOTA-2"),
                                      QStringLiteral("Produto Órfão"), velho, 1, nota(), 5, 9, QStringLiteral("UN")),
      AppException);
  // The whole count is compared as well as the code, so a product stored under some other code
  // would show too.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos")), produtos);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE codigo_interno = 'NOTA-2'")), 0);
  // Leaves no acting user behind for the tests that run after this one.
  AuditContext::clear();
}
