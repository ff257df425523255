// A sale's fiscal document: prepared, rebuilt, refused, explained.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/fiscal/emissao_cenario.h"
#include "doubles/test_pfx.h"
#include "models/natureza_operacao_model.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_message_resolver.h"
#include "services/fiscal/venda_fiscal_service.h"
#include "services/vendas/vendas_repositorio.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

using namespace emissao_teste;

namespace {

// Gives each test its own store on disk and drives the fiscal services over it: abrir copies the
// model database into a temporary folder, and the shared setup adds the company, its certificate
// and two products. A test then records a sale, changes the database or the in-memory sale, calls
// the document service and reads the tables back. The database helper, the schema folders and the
// document service are process-wide, so TearDown must run before another abrir.
class EmissaoNfceTest : public ::testing::Test {
 protected:
  void SetUp() override { abrir(QStringLiteral("pdv.db")); }
  // Kept apart from SetUp so that one test can go through several databases, one file name each.
  // The copy is put in place before the handle is taken, and the company is prepared before the
  // products and sales that depend on it.
  void abrir(const QString& arquivo) {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(arquivo));
    db_ = DatabaseHelper::instance().database();
    prepararEmpresa(db_, nullptr);
    inserirProdutos(db_);
  }
  // The schema folders are static state that would carry over into later tests of this program.
  // The handle is let go before the helper closes the database. The refusal test also calls this
  // by hand between cases, so it has to stand being run more than once per test.
  void TearDown() override {
    XsdValidator::definirPastasSchemas({}, {});
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Reads the first column of the first row, so it serves for a stored number as well as for a
  // COUNT. No row at all gives -1, which keeps a query that found nothing from passing for a zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? -1 : r.first().first().toLongLong();
  }
  // the stored certificate replaced as one saved before its CNPJ was kept
  void trocarCertificado(const QByteArray& pfx, const QString& senha) {
    // The password is encrypted again with its own nonce, and both are stored beside the new file:
    // the old pair would belong to the previous certificate's password.
    const auto [cifrada, nonce] = CriptografiaFiscalService::instance().cifrarSenha(senha);
    {
      const auto preparo = preparoDoTeste();
      // There is no WHERE because the scenario stores a single certificate. Leaving
      // cnpj_certificado NULL is what makes the program look for the CNPJ inside the file; with
      // the column filled, the cases for a foreign certificate would not be exercised.
      db_->rawUpdate(
          QStringLiteral("UPDATE empresa_certificado_digital SET certificado_blob = ?, senha_criptografada = ?, "
                         "senha_nonce = ?, cnpj_certificado = NULL"),
          {pfx, cifrada, nonce});
    }
  }
  FiscalDocumentoRepository documentos() { return FiscalDocumentoRepository(db_); }
  // A process-wide instance: its record of sales being issued outlives a test, which is why tests
  // below check that the mark on a sale is gone.
  FiscalDocumentService& servico() { return FiscalDocumentService::instance(); }

  // Runs the preparation alone, with just the model and the sale given. A refusal comes out of
  // here as an AppException, whereas processarEmissaoNfceCompleta turns the same refusal into a
  // result with a code.
  FiscalDocumentoModel preparar(const VendaModel& v) {
    return servico().prepararDocumentoFiscalDaVenda(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                    QStringLiteral("65"), v);
  }

  // Declared before db_, so it is destroyed after it and the folder is removed only once the
  // handle is gone.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
};

TEST_F(EmissaoNfceTest, PreparaDocumentoNumeradoComItensTributadosEPagamentos) {
  const VendaModel v = registrarVenda(db_, 70);
  const FiscalDocumentoModel d = preparar(v);

  // Read back from the database instead of checking the returned model, so items and payments are
  // proved to have been saved too.
  const auto salvo = documentos().obterPorId(d.id);
  ASSERT_TRUE(salvo.has_value());
  EXPECT_EQ(salvo->vendaId, v.id);
  EXPECT_EQ(salvo->modelo, "65");
  EXPECT_EQ(salvo->statusFiscal, StatusDocumentoFiscal::rascunho);
  EXPECT_GT(salvo->numero, 0);
  EXPECT_TRUE(FiscalChaveAcessoHelper::validarChaveAcesso(salvo->chaveAcesso));
  // The access key starts with two digits of state and four of year and month, so the issuer's
  // 14-digit CNPJ begins at index 6.
  EXPECT_EQ(salvo->chaveAcesso.mid(6, 14), "11222333000181");
  ASSERT_EQ(salvo->itens.size(), 2);
  // the sale's discount spread over the items, the totals as recorded
  EXPECT_EQ(salvo->itens[0].valorDescontoCentavos + salvo->itens[1].valorDescontoCentavos, 70);
  // Two coffees at 1890 and one rice at 2790 make 6570; less the 70 of discount that is 6500, and
  // the 10000 tendered leaves 3500 of change.
  EXPECT_EQ(salvo->valorTotalCentavos, 6500);
  EXPECT_EQ(salvo->valorTrocoCentavos, 3500);
  ASSERT_EQ(salvo->pagamentos.size(), 1);
  // The code comes from the cash row of formas_pagamento, which prepararEmpresa fills; the sale
  // itself carries only the name of the method.
  EXPECT_EQ(salvo->pagamentos[0].tPagSefaz, "01");
  // The payment holds what was tendered, not the total: 10000 less the 3500 of change gives the
  // 6500 of the document.
  EXPECT_EQ(salvo->pagamentos[0].valorCentavos, 10000);
  // consumer without a name or address: no recipient name and no address (never the shop's)
  EXPECT_FALSE(salvo->destinatarioNome.has_value());
  EXPECT_FALSE(salvo->destinatarioLogradouro.has_value()) << salvo->destinatarioLogradouro.value_or("").toStdString();
  EXPECT_FALSE(salvo->destinatarioBairro.has_value());
  EXPECT_FALSE(salvo->destinatarioMunicipio.has_value());
  EXPECT_FALSE(salvo->destinatarioComplemento.has_value());
  // Unlike the other address fields the state is filled, here with the same state as the
  // company's.
  EXPECT_EQ(salvo->destinatarioUf, "SP");
  // the number is the sale's one reservation
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), 1);
  EXPECT_EQ(contar("SELECT numero FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), salvo->numero);
}

// A refusal leaves no document and no number: the checks run before the reservation.
TEST_F(EmissaoNfceTest, RecusaSemDocumentoESemNumero) {
  struct Caso {
    const char* nome;
    // Runs after the sale is recorded and may change the database, the in-memory sale or both.
    std::function<void(VendaModel&)> preparar;
    // Matched as a part of the message, so a case may give only the stretch that identifies the
    // refusal.
    QString mensagem;
    // Whether the refusal is expected to add one row to auditoria_fiscal; the cases with false
    // must add none.
    bool auditoria;
  };
  const QList<Caso> casos{
      {"série bloqueada",
       [this](VendaModel&) {
         FiscalSequenciaRepository seq(db_);
         const auto preparo = preparoDoTeste();
         // A fresh database may have no row for this series yet, so it is obtained or created
         // first: the block needs an id to act on.
         const auto s = seq.obterOuCriarSequencia("HOMOLOGACAO", "empresa-principal", "65", "1", "", "", "", "");
         seq.alternarBloqueioSerie(true, s.sequencia.id);
       },
       QStringLiteral("A série 1 (Modelo 65) está BLOQUEADA para emissão no ambiente HOMOLOGACAO."), false},
      {"sem natureza da operação",
       [this](VendaModel&) {
         {
           const auto preparo = preparoDoTeste();
           // Both default flags are cleared along with the active one, so the preparation can find
           // an operation neither as a default nor as any active row.
           db_->rawUpdate("UPDATE naturezas_operacao SET ativo = 0, padrao_nfce = 0, padrao_venda = 0");
         }
       },
       QStringLiteral("Nenhuma Natureza da Operação ativa foi encontrada no cadastro fiscal. Cadastre ou selecione a "
                      "Natureza da Operação antes de emitir."),
       false},
      {"produto ausente",
       [](VendaModel& v) {
         // Only the model in memory changes; the recorded sale keeps its real product. The
         // expected text names SUMIDO, so the preparation has to work from the lines it is handed.
         v.itens[1].produtoId = QStringLiteral("prod-sumido");
         v.itens[1].descricaoProduto = QStringLiteral("SUMIDO");
       },
       QStringLiteral("Produto \"SUMIDO\" (ID: prod-sumido) não encontrado no banco de dados."), false},
      {"certificado vencido",
       [this](VendaModel&) {
         {
           const auto preparo = preparoDoTeste();
           // Date and status are changed together so that the row is consistently expired. The
           // case matches only the heading of the refusal, which stands before the list of causes.
           db_->rawUpdate(
               "UPDATE empresa_certificado_digital SET data_validade = '2020-01-01T00:00:00.000', status = "
               "'EXPIRADO'");
         }
       },
       QStringLiteral("Erros fiscais impedem a emissão:\n"), true},
      {"991 itens",
       [](VendaModel& v) {
         while (v.itens.size() < 991) v.itens << v.itens.first();
       },
       QStringLiteral("O documento fiscal aceita no máximo 990 itens e esta venda tem 991."), true},
      {"descrição acima do leiaute",
       [this](VendaModel& v) {
         // Five characters of "CAFE " plus 116 give 121, one above the limit of 120, so the
         // boundary itself is tested.
         const QString longa = QStringLiteral("CAFE ") + QString(116, QLatin1Char('X'));
         {
           const auto preparo = preparoDoTeste();
           db_->rawUpdate(QStringLiteral("UPDATE produtos SET descricao = ? WHERE id = 'prod-cafe'"), {longa});
         }
         // The long text goes into the sale line as well as the product, so the case holds
         // whichever of the two descriptions the preparation takes.
         v.itens[0].descricaoProduto = longa;
       },
       QStringLiteral("A descrição tem 121 caracteres; o documento fiscal aceita no máximo 120. Encurte-o no "
                      "cadastro do produto (Produtos › Produtos)."),
       true},
      // saved before its CNPJ was kept: read from the certificate, in the name or the ICP-Brasil field
      {"certificado guardado sem CNPJ, de outra empresa pelo nome",
       [this](VendaModel&) {
         // Here the CNPJ follows the colon in the certificate's common name, and it differs from
         // the company's 11222333000181.
         trocarCertificado(TestCertificates::clientPkcs12Para(QStringLiteral("OUTRA EMPRESA LTDA:99888777000100")),
                           TestCertificates::instance().clientPkcs12Senha);
       },
       QStringLiteral("O certificado digital é do CNPJ 99.888.777/0001-00, e a empresa emitente é o CNPJ "
                      "11.222.333/0001-81."),
       true},
      {"certificado guardado sem CNPJ, de outra empresa pelo campo ICP-Brasil",
       [this](VendaModel&) {
         TestPfx pfx;
         pfx.commonName = QStringLiteral("OUTRA EMPRESA LTDA");
         // The common name carries no CNPJ in this case, so the refusal can name
         // 99.888.777/0001-00 only by reading this field.
         pfx.cnpjOtherName = QStringLiteral("99888777000100");
         trocarCertificado(pfx.gerar(), pfx.senha);
       },
       QStringLiteral("O certificado digital é do CNPJ 99.888.777/0001-00"), true},
      {"certificado guardado sem CNPJ que não traz CNPJ algum",
       [this](VendaModel&) {
         TestPfx pfx;
         // With neither the name nor the ICP-Brasil field giving a CNPJ, the holder cannot be
         // compared with the company, and the expected outcome is a refusal instead of letting the
         // certificate through.
         pfx.commonName = QStringLiteral("OUTRA EMPRESA LTDA");
         trocarCertificado(pfx.gerar(), pfx.senha);
       },
       QStringLiteral("O certificado digital não informa o CNPJ do titular"), true},
      {"CPF do consumidor com dígitos errados",
       [](VendaModel& v) { v.clienteCpfCnpj = QStringLiteral("123.456.789-00"); },
       QStringLiteral("O CPF do consumidor (123.456.789-00) é inválido: os dígitos verificadores não conferem."), true},
  };
  // Numbers the database files, recusa-1.db onwards, so no case sees what an earlier one broke.
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Closes the database that SetUp or the previous case left open before the helper is pointed
    // at another file.
    TearDown();
    abrir(QStringLiteral("recusa-%1.db").arg(++n));
    // The sale is recorded while the data are still good, and only then does the case spoil them:
    // the refusal must come from the preparation, not from recording the sale.
    VendaModel v = registrarVenda(db_);
    c.preparar(v);
    // Taken after the case's changes, so audit rows written while setting up are not counted as
    // the refusal's.
    const qint64 auditoriasAntes = contar("SELECT COUNT(*) FROM auditoria_fiscal");
    try {
      preparar(v);
      // Reached only when nothing was thrown. It does not end the test, so the counts below and
      // the remaining cases still run.
      ADD_FAILURE() << "preparado sem recusa";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(c.mensagem)) << e.mensagem().toStdString();
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento"), 0);
    // An absolute zero is right because the database is new for the case and nothing before this
    // point reserves a number.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM auditoria_fiscal") - auditoriasAntes, c.auditoria ? 1 : 0);

    // through the emission road: the rejection code and the same text, no document
    const auto r = servico().processarEmissaoNfceCompleta(v);
    // The same sale goes in again after the direct refusal: here the exception must have become a
    // code and a message, with no document attached.
    EXPECT_EQ(r.codigo, "ERRO_VALIDACAO");
    EXPECT_TRUE(r.mensagem.contains(c.mensagem)) << r.mensagem.toStdString();
    EXPECT_FALSE(r.documento.has_value());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento"), 0);
  }
}

// A failure after the number was taken leaves the document and the sale where the history offers
// to correct and resend it, the number still reserved (never a silent draft); the next attempt
// rebuilds the document from the corrected data and keeps the number.
TEST_F(EmissaoNfceTest, FalhaDepoisDoNumeroDeixaODocumentoACorrigir) {
  // The working file is kept so that the second half of the test can repair the certificate with
  // the very same bytes.
  const QByteArray bom = db_->rawQuery(QStringLiteral("SELECT certificado_blob FROM empresa_certificado_digital"))
                             .first()
                             .first()
                             .toByteArray();
  {
    const auto preparo = preparoDoTeste();
    // Only the file is spoiled; the CNPJ, validity and password columns stay good. The preparation
    // therefore passes and takes a number, and the failure appears when the document is signed.
    db_->rawUpdate(QStringLiteral("UPDATE empresa_certificado_digital SET certificado_blob = ?"),
                   {QByteArray("nao e um pfx")});
  }
  const VendaModel v = registrarVenda(db_);
  VendaFiscalService vendas({});
  // Goes through the sales-side service, whose summary is what tells the history whether the sale
  // can be corrected and resent.
  const auto r = vendas.emitirNfce({}, v);
  EXPECT_EQ(r.codigo, "ERRO_ASSINATURA");
  ASSERT_TRUE(r.documento.has_value());
  const auto d = documentos().obterPorVendaId(v.id);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->statusFiscal, StatusDocumentoFiscal::erroConfiguracao);
  // The reservation must still be open, neither released nor doubled, because the retry has to
  // find this number.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ? AND status = 'RESERVADO'", {v.id}),
            1);
  const DbRows venda = db_->rawQuery(QStringLiteral("SELECT status_fiscal FROM vendas WHERE id = ?"), {v.id});
  // The sale has its own copy of the fiscal status, and it has to follow the document's for the
  // history to show the failure.
  EXPECT_EQ(venda.first().first().toString(), "ERRO_CONFIGURACAO");
  // The sale is loaded again because v was read before the emission and still holds the earlier
  // status.
  EXPECT_TRUE(vendas.obterResumoFiscal(*novoVendaRepository(db_).getById(v.id)).podeCorrigirReenviar);

  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE empresa_certificado_digital SET certificado_blob = ?"), {bom});
  }
  {
    const auto preparo = preparoDoTeste();
    // In contingency an NFC-e is issued without waiting for the authority, so the retry can get
    // past signing although this fixture has no server to answer it.
    db_->rawUpdate(QStringLiteral("UPDATE empresa_fiscal_config SET modo_operacao_nfce = 'CONTINGENCIA'"));
  }
  const auto de_novo = servico().processarEmissaoNfceCompleta(v);
  ASSERT_TRUE(de_novo.documento.has_value()) << de_novo.mensagem.toStdString();
  // The corrected document keeps the number of the failed one; a new number would leave a gap in
  // the series to be accounted for.
  EXPECT_EQ(de_novo.documento->numero, d->numero);
  // Only the way out of the configuration error is asserted, not which status the contingency
  // leaves.
  EXPECT_NE(de_novo.documento->statusFiscal, StatusDocumentoFiscal::erroConfiguracao) << de_novo.mensagem.toStdString();
}

// A run cut short between the reservation and the save leaves the number reserved for the
// sale; the next preparation takes that number instead of a second one.
TEST_F(EmissaoNfceTest, ReservaPendenteDaVendaEReaproveitada) {
  const VendaModel v = registrarVenda(db_);
  // The reservation is made inside a lambda so that the setup scope ends with it and the
  // preparation below runs outside that scope.
  const qint64 reservado = [&] {
    const auto preparo = preparoDoTeste();
    // The company comes first and the environment second here, the reverse of
    // obterOuCriarSequencia. The sale's id at the end ties the number to the sale and lets the
    // preparation find it.
    return FiscalSequenciaRepository(db_).reservarProximoNumero("empresa-principal", "HOMOLOGACAO", "65", "1",
                                                                std::nullopt, std::nullopt, v.id);
  }();
  const FiscalDocumentoModel d = preparar(v);
  EXPECT_EQ(d.numero, reservado);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), 1);
  // another sale gets the next number
  const VendaModel outra = registrarVenda(db_);
  // Exactly one more than the reserved number: reusing the reservation must not have consumed
  // another on the way.
  EXPECT_EQ(preparar(outra).numero, reservado + 1);
}

// The rebuild goes through the whole preparation: apportioned discounts, the payment
// group as recorded, the number and key kept, the signed XML dropped.
TEST_F(EmissaoNfceTest, ReconstrucaoRefazItensEPagamentosMantendoNumeroEChave) {
  // The discount is there so that its apportionment over the items can be compared after the
  // rebuild.
  const VendaModel v = registrarVenda(db_, 70);
  const FiscalDocumentoModel novo = preparar(v);
  // A damaged copy in memory: lines and payments gone, an old XML and a wrong ICMS total of 999,
  // while id, number and key are intact. The rebuild must replace the former and keep the latter.
  FiscalDocumentoModel incompleto = novo;
  incompleto.itens.clear();
  incompleto.pagamentos.clear();
  incompleto.xmlEnvio = QStringLiteral("<NFe/>");
  incompleto.valorIcmsCentavos = 999;

  const FiscalDocumentoModel r = servico().reconstruirDocumentoDaVendaPublico(incompleto, v);
  EXPECT_EQ(r.id, novo.id);
  EXPECT_EQ(r.numero, novo.numero);
  EXPECT_EQ(r.chaveAcesso, novo.chaveAcesso);
  // The old XML describes the document as it was before the rebuild, so keeping it could send
  // contents that no longer match the items.
  EXPECT_FALSE(r.xmlEnvio.has_value());
  ASSERT_EQ(r.itens.size(), novo.itens.size());
  for (int i = 0; i < r.itens.size(); ++i) {
    // Compared with the first preparation instead of fixed figures: the point is that a rebuild
    // and a preparation give the same apportionment and tax for the same sale.
    EXPECT_EQ(r.itens[i].valorDescontoCentavos, novo.itens[i].valorDescontoCentavos);
    EXPECT_EQ(r.itens[i].valorIcmsCentavos, novo.itens[i].valorIcmsCentavos);
    // The new lines must point to the existing document, or they would be saved as belonging to
    // another.
    EXPECT_EQ(r.itens[i].documentoFiscalId, novo.id);
  }
  EXPECT_EQ(r.valorDescontoCentavos, 70);
  // Shows that the 999 put in above was recalculated and not carried over.
  EXPECT_EQ(r.valorIcmsCentavos, novo.valorIcmsCentavos);
  ASSERT_EQ(r.pagamentos.size(), 1);
  EXPECT_EQ(r.pagamentos[0].valorCentavos, 10000);  // tendered; the change apart
  EXPECT_EQ(r.destinatarioCpfCnpj, novo.destinatarioCpfCnpj);

  // a sale without lines cannot be rebuilt
  VendaModel vazia = v;
  // The id changes too; under the original id the recorded lines could still be found in the
  // database.
  vazia.id = QStringLiteral("venda-sem-itens");
  vazia.itens.clear();
  try {
    servico().reconstruirDocumentoDaVendaPublico(incompleto, vazia);
    ADD_FAILURE() << "reconstruído sem itens";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith("Não foi possível recuperar os itens da venda #"))
        << e.mensagem().toStdString();
  }
}

TEST_F(EmissaoNfceTest, RecusasDaEmissaoSemTravar) {
  VendaModel cancelada = registrarVenda(db_);
  // Cancelled only in memory, so the refusal rests on the status of the sale passed in.
  cancelada.status = StatusVenda::CANCELADA;
  const auto r = servico().processarEmissaoNfceCompleta(cancelada);
  EXPECT_EQ(r.codigo, "VENDA_CANCELADA");
  EXPECT_EQ(r.mensagem, "Não é possível emitir NFC-e para uma venda cancelada.");
  // An early refusal must not leave the sale marked as being issued, or later calls for it would
  // be turned away as in progress.
  EXPECT_FALSE(servico().isNfceEmProcessamento(cancelada.id));

  // a sale with an authorised NF-e gets no NFC-e
  const VendaModel v = registrarVenda(db_);
  // Only the fields the block depends on are filled: the sale, model 55, the authorised status,
  // and the number that the message has to quote.
  FiscalDocumentoModel nfe;
  nfe.empresaId = QStringLiteral("empresa-principal");
  nfe.vendaId = v.id;
  nfe.modelo = QStringLiteral("55");
  nfe.numero = 321;
  nfe.statusFiscal = StatusDocumentoFiscal::autorizado;
  {
    const auto preparo = preparoDoTeste();
    documentos().salvarDocumento(nfe);
  }
  const auto bloqueio = servico().processarEmissaoNfceCompleta(v);
  EXPECT_EQ(bloqueio.codigo, "BLOQUEADO");
  EXPECT_EQ(bloqueio.mensagem,
            "Esta venda possui uma NF-e (Modelo 55) autorizada (Nº 321). A emissão de NFC-e está bloqueada para "
            "evitar duplicidade fiscal.");
  // Counts over the whole database, so it covers the cancelled sale above as well as this one.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE modelo = '65'"), 0);
}

// A second call for the same sale while one runs answers at once; the lock is let go on
// every path, a raised failure included.
TEST_F(EmissaoNfceTest, SegundaChamadaDuranteAPrimeiraRespondeProcessamento) {
  const VendaModel v = registrarVenda(db_);
  std::optional<ResultadoEmissaoDocumentoFiscal> segunda;
  OpcoesEmissaoNfce o;
  // The progress callback runs in the middle of the first call, which gives a true overlap without
  // threads or timing.
  o.onProgressoFiscal = [&](int passo, const QString&) {
    // Acts once, at the first step. The options are not passed to the inner call, so the callback
    // does not enter itself again.
    if (passo == 1 && !segunda) {
      EXPECT_TRUE(servico().isNfceEmProcessamento(v.id));
      // This runs inside the first call, so the second must answer from the mark on the sale;
      // waiting for the first to finish would never end.
      segunda = servico().processarEmissaoNfceCompleta(v);
      // Leaves the first call by an exception, the path on which a mark cleared only at the normal
      // end would stay behind.
      throw AppException(QStringLiteral("falha do chamador"));
    }
  };
  // A failure raised by the caller's own callback reaches the caller, unlike the validation
  // refusals, which come back as results.
  EXPECT_THROW(servico().processarEmissaoNfceCompleta(v, o), AppException);
  ASSERT_TRUE(segunda.has_value());
  EXPECT_EQ(segunda->codigo, "PROCESSAMENTO");
  EXPECT_EQ(segunda->mensagem, "A emissão da NFC-e para esta venda está em andamento. Aguarde a conclusão.");
  EXPECT_FALSE(servico().isNfceEmProcessamento(v.id));
}

// ---- operator messages ------------------------------------------------------------------

TEST(FiscalMessageResolverTest, TabelaDeCodigosEmTitulosEAcoes) {
  // An empty optional leaves that input out of the context, so each row shows which of code,
  // message or status settles the title.
  struct Caso {
    std::optional<QString> cstat;
    std::optional<QString> mensagem;
    std::optional<QString> status;
    QString operacao;
    QString titulo;
    QString acaoPrimaria;
  };
  const QString emissao = QStringLiteral("Emissão");
  // Beyond the plain codes, the rows cover a code in brackets, one found inside the message (539),
  // and one read from the first three digits of a longer run (2370000 gives 237). An uncatalogued
  // 999 falls back to a title for the operation, and a pending status wins over a message that
  // speaks of a lost connection. No row sets a handler, which is why the communication error
  // offers only "Fechar".
  const QList<Caso> casos{
      {QStringLiteral("100"), {}, {}, emissao, QStringLiteral("NFC-e autorizada"), QStringLiteral("Fechar")},
      {{}, {}, QStringLiteral("AUTORIZADA"), emissao, QStringLiteral("NFC-e autorizada"), QStringLiteral("Fechar")},
      {QStringLiteral("150"), {}, {}, emissao, QStringLiteral("NFC-e autorizada"), QStringLiteral("Fechar")},
      {QStringLiteral("135"),
       {},
       {},
       QStringLiteral("Cancelamento"),
       QStringLiteral("Cancelamento homologado"),
       QStringLiteral("Fechar")},
      {QStringLiteral("102"),
       {},
       {},
       QStringLiteral("Inutilização"),
       QStringLiteral("Inutilização homologada"),
       QStringLiteral("Fechar")},
      {QStringLiteral("501"),
       {},
       {},
       QStringLiteral("Cancelamento"),
       QStringLiteral("Não foi possível cancelar esta venda"),
       QStringLiteral("Fechar")},
      {{},
       {},
       QStringLiteral("PROCESSAMENTO_INDETERMINADO"),
       emissao,
       QStringLiteral("Não foi possível confirmar o resultado"),
       QStringLiteral("Consultar situação")},
      {QStringLiteral("105"),
       {},
       {},
       emissao,
       QStringLiteral("Não foi possível confirmar o resultado"),
       QStringLiteral("Consultar situação")},
      {{},
       {},
       QStringLiteral("ERRO_COMUNICACAO"),
       emissao,
       QStringLiteral("Sem conexão com a SEFAZ"),
       QStringLiteral("Fechar")},
      {{},
       {},
       QStringLiteral("ERRO_ASSINATURA"),
       emissao,
       QStringLiteral("Não foi possível usar o certificado digital"),
       QStringLiteral("Fechar")},
      {QStringLiteral("[204]"),
       {},
       {},
       emissao,
       QStringLiteral("Documento já transmitido anteriormente"),
       QStringLiteral("Fechar")},
      {{},
       QStringLiteral("Rejeicao: 539 Duplicidade de NF-e com diferenca na Chave"),
       {},
       emissao,
       QStringLiteral("Documento já transmitido anteriormente"),
       QStringLiteral("Fechar")},
      {QStringLiteral("203"),
       {},
       {},
       emissao,
       QStringLiteral("Inscrição não habilitada na SEFAZ"),
       QStringLiteral("Fechar")},
      {QStringLiteral("225"),
       {},
       {},
       emissao,
       QStringLiteral("Informação fiscal precisa ser corrigida"),
       QStringLiteral("Fechar")},
      {QStringLiteral("391"),
       {},
       {},
       emissao,
       QStringLiteral("Dados de pagamento requerem ajuste"),
       QStringLiteral("Fechar")},
      {{},
       QStringLiteral("2370000 CPF do destinatário inválido"),
       {},
       emissao,
       QStringLiteral("Documento do cliente inválido"),
       QStringLiteral("Fechar")},
      {QStringLiteral("999"),
       QStringLiteral("Resposta inesperada"),
       {},
       QStringLiteral("Cancelamento"),
       QStringLiteral("Não foi possível cancelar o documento fiscal"),
       QStringLiteral("Fechar")},
      {{},
       {},
       {},
       QStringLiteral("Inutilização"),
       QStringLiteral("Não foi possível inutilizar a numeração fiscal"),
       QStringLiteral("Fechar")},
      {QStringLiteral("573"),
       QStringLiteral("Rejeicao: Duplicidade de Evento"),
       {},
       QStringLiteral("Carta de Correção"),
       QStringLiteral("Não foi possível registrar a carta de correção"),
       QStringLiteral("Fechar")},
      {{},
       QStringLiteral("Sem conexão com a SEFAZ nem com a contingência SVC-AN"),
       QStringLiteral("PENDENTE_TRANSMISSAO"),
       emissao,
       QStringLiteral("NFC-e pendente de transmissão"),
       QStringLiteral("Fechar")},
  };
  for (const Caso& c : casos) {
    FiscalMessageContext ctx;
    ctx.cstat = c.cstat;
    ctx.mensagemSefaz = c.mensagem;
    ctx.status = c.status;
    ctx.operacao = c.operacao;
    const FiscalResolvedMessage m = FiscalMessageResolver::resolve(ctx);
    SCOPED_TRACE(c.titulo.toStdString());
    EXPECT_EQ(m.title, c.titulo);
    EXPECT_EQ(m.primaryAction.label, c.acaoPrimaria);
    // The stem "homologad" matches both "homologado" and "homologada". Only those titles and the
    // authorised one get the neutral heading; a pending transmission still asks for something to
    // be done.
    EXPECT_EQ(m.nextStepsHeading, m.title == "NFC-e autorizada" || m.title.contains("homologad")
                                      ? QStringLiteral("Próximos passos")
                                      : QStringLiteral("O que fazer agora?"));
  }
}

// An act this program refused before sending anything says so, under its own title, never as
// the authority's answer; the reason the program gave is what it shows.
TEST(FiscalMessageResolverTest, RecusaDoProgramaNaoFalaPelaSefaz) {
  // The text holds digits and the word "Autorizado" on purpose: neither may be taken for the
  // authority's code or for a success.
  const QString recusa =
      QStringLiteral("O número 2 da série 1 pertence a um documento deste sistema (Autorizado). Nada foi enviado.");
  for (const char* operacao : {"Inutilização", "Carta de Correção"}) {
    SCOPED_TRACE(operacao);
    FiscalMessageContext ctx;
    ctx.tipoDocumento = QStringLiteral("NF-e");
    // The operation names have accents and are UTF-8 literals, so reading them as Latin-1 would
    // garble them and the operation would not be recognised.
    ctx.operacao = QString::fromUtf8(operacao);
    ctx.status = QString::fromLatin1(kStatusRecusaLocal);
    ctx.mensagemSefaz = recusa;
    ctx.erroTecnico = recusa;
    const FiscalResolvedMessage m = FiscalMessageResolver::resolve(ctx);
    // Only the beginning is checked, because each operation completes the title in its own way.
    EXPECT_TRUE(m.title.startsWith(QStringLiteral("Não foi possível "))) << m.title.toStdString();
    EXPECT_TRUE(m.explanation.contains(QStringLiteral("O Balcora recusou"))) << m.explanation.toStdString();
    EXPECT_FALSE(m.explanation.contains(QStringLiteral("A SEFAZ retornou"))) << m.explanation.toStdString();
    EXPECT_EQ(m.consequence, recusa);
  }
}

// A refusal of the local checks says it is local, what it found (the notice's details start
// closed, so the causes are in the text its advice points above to) and what to fix where; it
// never blames the authority nor reads digits of the text (a product's NCM, a CPF) as the
// authority's code.
TEST(FiscalMessageResolverTest, RecusaLocalDizQueENadaFoiEnviadoEOQueCorrigir) {
  struct Caso {
    QString mensagem;
    QString onde;  // in the next steps
  };
  // The texts carry numbers that could pass for a code: a scan for three digits would find 190 in
  // 190590 and 123 in the CPF. No cstat is set, so the absence of "Código" below shows that no
  // such number was used.
  const QList<Caso> casos{
      {QStringLiteral("Produto \"BOLO DE FUBA\" não possui NCM cadastrado. É obrigatório configurar o NCM antes de "
                      "emitir."),
       QStringLiteral("Produtos › Produtos")},
      {QStringLiteral("Produto \"PAO\" possui NCM inválido (190590). O NCM deve ter exatamente 8 dígitos numéricos."),
       QStringLiteral("NCM com 8 dígitos")},
      {QStringLiteral("Erros fiscais impedem a emissão:\nO CPF do consumidor (123.456.789-00) é inválido: os dígitos "
                      "verificadores não conferem."),
       QStringLiteral("cadastro do cliente")},
      {QStringLiteral(
           "Erros fiscais impedem a emissão:\nO Certificado Digital da empresa está EXPIRADO em 01/01/2020."),
       QStringLiteral("Configurações Fiscais")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem.toStdString());
    FiscalMessageContext ctx;
    ctx.status = QStringLiteral("ERRO_VALIDACAO");
    ctx.mensagemSefaz = c.mensagem;
    const FiscalResolvedMessage m = FiscalMessageResolver::resolve(ctx);
    EXPECT_EQ(m.title, "NFC-e não emitida: há dados a corrigir");
    EXPECT_TRUE(m.explanation.contains("Nada foi enviado à SEFAZ")) << m.explanation.toStdString();
    // A refusal may list several causes, one per line under a heading. Each cause has to be in the
    // explanation, while the heading itself is left out.
    for (const QString& causa : c.mensagem.split(QLatin1Char('\n')))
      if (!causa.startsWith(QStringLiteral("Erros fiscais impedem")))
        EXPECT_TRUE(m.explanation.contains(causa)) << m.explanation.toStdString();
    EXPECT_FALSE(m.explanation.contains(QStringLiteral("Erros fiscais impedem"))) << m.explanation.toStdString();
    EXPECT_TRUE(m.nextSteps.contains(c.onde)) << m.nextSteps.toStdString();
    EXPECT_TRUE(m.nextSteps.contains("Corrigir e Reenviar NFC-e")) << m.nextSteps.toStdString();
    // The details are label and value pairs; only the labels are collected, since the test is
    // about what each text is presented as.
    QStringList rotulos;
    for (const auto& d : m.technicalDetails) rotulos << d.first;
    EXPECT_FALSE(rotulos.contains("Mensagem da SEFAZ"));
    EXPECT_FALSE(rotulos.contains("Código"));
    EXPECT_TRUE(rotulos.contains("O que a conferência encontrou"));
    // Goes over the four texts the operator reads, so the claim cannot move from the explanation
    // to another of them unnoticed.
    for (const QString& t : {m.title, m.explanation, m.consequence, m.nextSteps})
      EXPECT_FALSE(t.contains("SEFAZ retornou")) << t.toStdString();
  }
  // the authority's own refusal keeps its wording
  FiscalMessageContext rejeicao;
  rejeicao.status = QStringLiteral("REJEITADA");
  rejeicao.cstat = QStringLiteral("999");
  rejeicao.mensagemSefaz = QStringLiteral("Rejeicao: erro nao catalogado");
  // The position is part of the check: the authority's message is expected as the second detail.
  EXPECT_EQ(FiscalMessageResolver::resolve(rejeicao).technicalDetails.at(1).first, "Mensagem da SEFAZ");
}

// The advice follows the causes actually found, one line per kind of cause and in their order,
// and names the sale's detail only when there is a sale.
TEST(FiscalMessageResolverTest, OQueFazerAgoraSegueAsCausasEncontradas) {
  const QString cpfNfce = QStringLiteral(
      "Corrija o CPF/CNPJ do consumidor no cadastro do cliente (Clientes) ou emita sem identificar o consumidor.");
  // Without the alternative of leaving the consumer unidentified, which is offered for the NFC-e
  // only.
  const QString cpfNfe = QStringLiteral("Corrija o CPF/CNPJ do destinatário no cadastro do cliente (Clientes).");
  const QString dadosDestinatario = QStringLiteral(
      "Complete os dados do destinatário apontados acima (nome, endereço, UF e CEP) no cadastro do cliente "
      "(Clientes).");
  const QString produto = QStringLiteral(
      "Abra o cadastro do produto indicado acima (Produtos › Produtos) e preencha o campo apontado (NCM com 8 "
      "dígitos, CEST com 7, origem de 0 a 8).");
  const QString certificado = QStringLiteral(
      "Confira o certificado digital A1 em Configurações Fiscais (arquivo, senha, validade e CNPJ da empresa).");
  const QString configuracao = QStringLiteral(
      "Corrija o dado indicado acima em Configurações Fiscais (empresa, CSC, série e natureza da operação).");
  struct Caso {
    const char* nome;
    QString tipo;
    bool daVenda;
    QStringList causas;
    QStringList conselhos;  // without the last line, where to send it again
  };
  // The first case has three causes but expects two lines: both NCM causes share the product
  // advice, and the recipient's line comes first because its cause does. The last case has the
  // company before the certificate for the same reason.
  const QList<Caso> casos{
      {"NF-e avulsa: endereço e item, nenhum CPF",
       "NF-e",
       false,
       {"O bairro do destinatário é obrigatório.", "Item 1 (CAFÉ): NCM deve conter exatamente 8 dígitos.",
        "Item 2 (PÃO): NCM deve conter exatamente 8 dígitos."},
       {dadosDestinatario, produto}},
      {"NFC-e da venda: CPF errado", "NFC-e", true, {"O CPF do consumidor (123.456.789-00) é inválido."}, {cpfNfce}},
      {"NF-e da venda: documento do destinatário",
       "NF-e",
       true,
       {"O CPF ou CNPJ informado para o destinatário é inválido (12345678900)."},
       {cpfNfe}},
      {"empresa e certificado",
       "NF-e",
       false,
       {"Razão Social da empresa emitente não pode estar em branco.",
        "O Certificado Digital da empresa está EXPIRADO em 01/01/2020. Emissão bloqueada."},
       {configuracao, certificado}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    FiscalMessageContext ctx;
    ctx.tipoDocumento = c.tipo;
    ctx.daVenda = c.daVenda;
    ctx.status = QStringLiteral("ERRO_VALIDACAO");
    // Built in the shape the program gives its refusals, a heading and then one cause per line,
    // since the advice is worked out from those lines.
    ctx.mensagemSefaz = QStringLiteral("Erros fiscais impedem a emissão:\n") + c.causas.join(QLatin1Char('\n'));
    const FiscalResolvedMessage m = FiscalMessageResolver::resolve(ctx);
    EXPECT_EQ(m.nextStepsHeading, "O que fazer agora?");
    QStringList esperado = c.conselhos;
    // A single arg call fills both places of %1, so the document type appears in the sentence and
    // in the quoted action.
    esperado << (c.daVenda ? QStringLiteral("Depois, reenvie a %1 pelo detalhe da venda em Vendas (\"Corrigir e "
                                            "Reenviar %1\").")
                                 .arg(c.tipo)
                           : QStringLiteral("Depois, emita a %1 de novo nesta tela.").arg(c.tipo));
    // The whole list is compared, so a repeated, missing or misplaced line of advice fails, not
    // just a wrong one.
    EXPECT_EQ(m.nextSteps.split(QLatin1Char('\n')), esperado);
    // An equality of two booleans: the consequence must speak of the sale when there is one and
    // must not when there is none.
    EXPECT_EQ(m.consequence.contains(QStringLiteral("venda")), c.daVenda) << m.consequence.toStdString();
  }
}

TEST(FiscalMessageResolverTest, DetalhesAcoesECodigoExtraido) {
  int tentativas = 0, fechadas = 0;
  FiscalMessageContext ctx;
  ctx.status = QStringLiteral("ERRO_COMUNICACAO");
  ctx.numero = QStringLiteral("42");
  // Blank, not absent: the details below are expected to show "Produção" for it.
  ctx.ambiente = QStringLiteral("  ");
  // Day, month, hour, minute and second all have one digit, so the expected 09/03/2026 às 08:05:01
  // proves the padding.
  ctx.dataHora = QDateTime(QDate(2026, 3, 9), QTime(8, 5, 1));
  ctx.chaveAcesso = QStringLiteral("");
  ctx.onTentarNovamente = [&] { ++tentativas; };
  ctx.onFechar = [&] { ++fechadas; };
  FiscalResolvedMessage m = FiscalMessageResolver::resolve(ctx);
  // With a retry handler the same status that gave only "Fechar" in the table now leads with the
  // retry, and closing moves to the second button.
  EXPECT_EQ(m.primaryAction.label, "Tentar novamente");
  EXPECT_EQ(m.primaryAction.icon, "refresh");
  ASSERT_TRUE(m.secondaryAction.has_value());
  EXPECT_EQ(m.secondaryAction->label, "Fechar");
  // Called by hand as the buttons would do. The counts of one below also show that resolving the
  // message does not run either handler by itself.
  m.primaryAction.callback();
  m.secondaryAction->callback();
  EXPECT_EQ(tentativas, 1);
  EXPECT_EQ(fechadas, 1);
  // Compared as a whole, so order and omissions count. The operation and the model are filled in
  // although the context does not set them.
  const QList<QPair<QString, QString>> esperado{{"Operação", "Emissão"},
                                                {"Número da nota", "42"},
                                                {"Modelo", "NFC-e (65)"},
                                                {"Data e hora", "09/03/2026 às 08:05:01"},
                                                {"Ambiente", "Produção"}};
  EXPECT_EQ(m.technicalDetails, esperado);

  // without a retry only "Fechar"; a time-out in the technical text only "Consultar situação"
  ctx.onTentarNovamente = nullptr;
  EXPECT_FALSE(FiscalMessageResolver::resolve(ctx).secondaryAction.has_value());
  FiscalMessageContext tempo;
  // No status or code is given, so the unknown outcome has to be recognised from the technical
  // text; the advice is then to ask for the situation, not to send again.
  tempo.erroTecnico = QStringLiteral("Operation timed out: timeout after 30s");
  const FiscalResolvedMessage t = FiscalMessageResolver::resolve(tempo);
  EXPECT_EQ(t.primaryAction.label, "Consultar situação");
  EXPECT_FALSE(t.secondaryAction.has_value());

  EXPECT_EQ(FiscalMessageResolver::_extrairCStat(QStringLiteral("[204]"), std::nullopt), "204");
  EXPECT_EQ(FiscalMessageResolver::_extrairCStat(std::nullopt, QStringLiteral("Rejeicao 539 duplicidade")), "539");
  // Nine digits in a row still give a code, the first three. This is why texts of local refusals
  // must not go through this extraction.
  EXPECT_EQ(FiscalMessageResolver::_extrairCStat(std::nullopt, QStringLiteral("123456789 lote")), "123");
  EXPECT_EQ(FiscalMessageResolver::_extrairCStat(std::nullopt, std::nullopt), std::nullopt);
  // A model without a name of its own here is described by the document type with the code in
  // parentheses; when the model is empty, the type stands alone.
  EXPECT_EQ(FiscalMessageResolver::_descreverModelo(QStringLiteral("57"), QStringLiteral("CT-e")), "CT-e (57)");
  EXPECT_EQ(FiscalMessageResolver::_descreverModelo(QString(), QStringLiteral("NFS-e")), "NFS-e");
}

}  // namespace
