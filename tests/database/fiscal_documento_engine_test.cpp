// The fiscal documents on every engine: saving with children, the outcomes of the
// authority written with the sale, the reservation, the outbox and the audit in one
// transaction, and the look-ups of a sale's documents.
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "models/venda_model.h"
#include "repositories/fiscal_documento_repository.h"

namespace {

// Holds just the sale columns these tests write or read. version starts at 1 and status_fiscal at
// NAO_FISCAL, the values the rollback checks expect to find again after a failed authorisation.
const char* const kFdVendas =
    "CREATE TABLE vendas (id TEXT PRIMARY KEY, numero_venda TEXT NOT NULL UNIQUE, data_hora TEXT NOT NULL, "
    "subtotal_centavos INTEGER NOT NULL DEFAULT 0, total_centavos INTEGER NOT NULL DEFAULT 0, "
    "forma_pagamento TEXT NOT NULL DEFAULT 'DINHEIRO', status TEXT NOT NULL DEFAULT 'FINALIZADA', "
    "version INTEGER NOT NULL DEFAULT 1, documento_fiscal_id TEXT, modelo_fiscal TEXT, serie_fiscal TEXT, "
    "numero_fiscal INTEGER, chave_acesso_fiscal TEXT, status_fiscal TEXT NOT NULL DEFAULT 'NAO_FISCAL', "
    "atualizado_em TEXT)";

const QString kChave = QStringLiteral("35260112345678000190650010000000071000000070");
// The XML declaration in front of <NFe is exactly 38 characters long, and the tests use
// kEnvio.mid(38) to drop it before nesting the note in an nfeProc, since a declaration may stand
// only at the very start of an XML text. Changing the declaration means changing that offset too.
const QString kEnvio = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
    "Id=\"NFe35260112345678000190650010000000071000000070\"/><Signature>assinada</Signature></NFe>");
// The key here, the one in the Id of kEnvio and kChave are the same digits, and nProt and cStat
// repeat the protocol and the 150 that the authorisation test passes as arguments. Change them
// together.
const QString kProt = QStringLiteral(
    "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_1</verAplic>"
    "<chNFe>35260112345678000190650010000000071000000070</chNFe><dhRecbto>2026-01-10T10:00:00-03:00</dhRecbto>"
    "<nProt>135260000000001</nProt><digVal>abc=</digVal><cStat>150</cStat>"
    "<xMotivo>Autorizado o uso da NF-e, autorizacao fora de prazo</xMotivo></infProt></protNFe>");

// Built anew inside each test, it adds the tables, one company and a repository whose outbox
// writes to a real table. The outbox callback captures this, so an instance has to stay where it
// was constructed.
class FiscalDocumentoEngine {
 public:
  FiscalDocumentoEngine(const std::shared_ptr<Database>& db, GuardaDoTeste& guarda) : db(db), guarda(guarda) {
    DatabaseMigrations::garantirEstruturaFiscal(*db);
    db->execute(QString::fromLatin1(kFdVendas));
    db->execute(QStringLiteral(
        "CREATE TABLE outbox_teste (entity_id TEXT NOT NULL, entity TEXT NOT NULL, operation TEXT NOT NULL)"));
    db->execute(
        QStringLiteral("INSERT INTO empresa (id, cnpj, razao_social, criado_em, atualizado_em) VALUES "
                       "('emp', '12345678000190', 'Loja', 'x', 'x')"));
    // The row goes through tx, the executor handed to the callback, so it disappears if the
    // surrounding transaction rolls back; counting outbox_teste therefore shows what was really
    // committed. Setting falharOutboxDe to an entity name makes the queueing of that entity throw,
    // which is how a failure in the middle of a write is produced.
    outbox.aoEnfileirar = [this](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& e) {
      if (falharOutboxDe == e.entity) throw DatabaseException(QStringLiteral("fila indisponível"));
      tx.execute(QStringLiteral("INSERT INTO outbox_teste VALUES (?, ?, ?)"), {e.entityId, e.entity, e.operation});
    };
    repo = std::make_unique<FiscalDocumentoRepository>(FiscalDocumentoRepository::Dependencias{db, &outbox, nullptr});
    // the writes under test start here: each goes out with its row
    guarda.armar(db);
  }

  // Gives an unsent document in TRANSMITINDO with one item and one payment of 1000 each. The total
  // is left unset and so stored as 0, which a later check relies on. The XML is the same whatever
  // id, number or key is passed, so only the chaveAcesso field tells documents apart by key.
  FiscalDocumentoModel documento(const QString& id, qint64 numero, const QString& chave) const {
    FiscalDocumentoModel d;
    d.id = id;
    d.empresaId = QStringLiteral("emp");
    d.vendaId = QStringLiteral("venda-1");
    d.numero = numero;
    d.chaveAcesso = chave;
    d.xmlEnvio = kEnvio;
    d.statusFiscal = StatusDocumentoFiscal::transmitindo;
    FiscalDocumentoItemModel i;
    i.descricao = QStringLiteral("CAFE");
    i.numeroItem = 1;
    i.valorTotalBrutoCentavos = 1000;
    d.itens = {i};
    FiscalDocumentoPagamentoModel p;
    p.tPagSefaz = QStringLiteral("01");
    p.valorCentavos = 1000;
    d.pagamentos = {p};
    return d;
  }
  // The sale starts with a reference to an older document, 'doc-antigo', so a test can tell an
  // outcome that rewrites the reference from one that leaves it alone. The id doubles as
  // numero_venda, which is UNIQUE, so a second sale needs another id.
  void venda(const QString& id = QStringLiteral("venda-1")) const {
    escritaDoTeste(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, documento_fiscal_id, "
                                  "chave_acesso_fiscal) VALUES (?, ?, '2026-01-10T10:00:00.000', 'doc-antigo', "
                                  "'chave-antiga')"),
                   {id, id});
  }
  // The status is not given and comes from the column's default, which the tests then read as
  // RESERVADO. The number has to equal that of the document saved in the same test for an outcome
  // to settle the reservation.
  void reserva(qint64 numero) const {
    escritaDoTeste(QStringLiteral("INSERT INTO fiscal_reserva_numero (id, empresa_id, ambiente, modelo, serie, "
                                  "numero, reservado_em) VALUES (?, 'emp', 'HOMOLOGACAO', '65', '1', ?, 'x')"),
                   {QStringLiteral("res-%1").arg(numero), numero});
  }
  // a change made as if elsewhere, outside the writers under test
  void escritaDoTeste(const QString& sql, const QVariantList& args = {}) const {
    // A named local lives until the method returns, so the system scope still covers the write on
    // the next line; an unnamed temporary would end before it.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    guarda.semVigiar([&] { db->execute(sql, args); });
  }
  // Reads the first row only, and only a column aliased as v. No row, a NULL and an empty text all
  // come back as an empty string.
  QString texto(const QString& sql, const QVariantList& args = {}) const {
    return db->rawQuery(sql, args).value(0).value(QStringLiteral("v")).toString();
  }
  // The -1 keeps a query without a value from passing for a count of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) const {
    return db->firstIntValue(sql, args).value_or(-1);
  }

  std::shared_ptr<Database> db;
  GuardaDoTeste& guarda;
  OutboxDeTeste outbox;
  QString falharOutboxDe;
  // Declared last so that it is destroyed first, while the outbox it points to still exists.
  std::unique_ptr<FiscalDocumentoRepository> repo;
};

}  // namespace

TEST_P(EngineSuite, FiscalDocumentSavedWithChildrenAndAnAuthorisedOneIsNeverOverwritten) {
  // The constructor's CREATE TABLE statements have no IF NOT EXISTS, so the tests here need a
  // database that does not hold those tables yet.
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  FiscalDocumentoModel d = f.documento(QStringLiteral("doc-1"), 7, kChave);
  d.itens << d.itens.first();
  // The copy carries the first item's id with it and needs one of its own to be a separate row.
  // The foreign documentoFiscalId set below must not survive the save: the item is read back under
  // doc-1.
  d.itens[1].id = QStringLiteral("item-2");
  d.itens[1].numeroItem = 2;
  d.itens[1].documentoFiscalId = QStringLiteral("outro-documento");
  f.repo->salvarDocumento(d);
  auto lido = f.repo->obterPorId(QStringLiteral("doc-1"));
  ASSERT_TRUE(lido.has_value());
  EXPECT_EQ(lido->toMap().value(QStringLiteral("chave_acesso")), kChave);
  ASSERT_EQ(lido->itens.size(), 2);
  EXPECT_EQ(lido->itens[1].documentoFiscalId, QStringLiteral("doc-1"));
  EXPECT_EQ(lido->pagamentos.value(0).tPagSefaz, QStringLiteral("01"));
  EXPECT_FALSE(f.repo->obterPorId(QStringLiteral("nenhum")).has_value());

  // saved again: the children are replaced, an empty list leaves none
  d.itens.clear();
  d.statusFiscal = StatusDocumentoFiscal::rejeitado;
  f.repo->salvarDocumento(d);
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento_item")), 0);

  // an authorised document is never rewritten, under either of its stored texts
  d.itens = f.documento(QStringLiteral("doc-1"), 7, kChave).itens;
  // A marker: the stored total is 0, so reading 0 after the refused save shows that the document
  // row was not touched. The items put back just above do the same for the children, whose count
  // must stay at 0.
  d.valorTotalCentavos = 1;
  for (const QString& autorizado : {QStringLiteral("AUTORIZADA"), QStringLiteral("AUTORIZADO")}) {
    SCOPED_TRACE(autorizado.toStdString());
    f.escritaDoTeste(QStringLiteral("UPDATE fiscal_documento SET status_fiscal = '%1'").arg(autorizado));
    try {
      f.repo->salvarDocumento(d);
      ADD_FAILURE() << "sobrescreveu um documento autorizado";
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), QStringLiteral("Documento fiscal já AUTORIZADO pela SEFAZ. É proibido alterar dados de "
                                             "documento autorizado diretamente."));
    }
    EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento_item")), 0);
    EXPECT_EQ(f.contar(QStringLiteral("SELECT valor_total_centavos FROM fiscal_documento")), 0);
    EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM fiscal_documento")), autorizado);
  }
}

// Goes beyond what one insert statement carries, so the items are split over several, and then
// compares the whole map of each item with the one returned by the save. The position matters as
// well: the item at index n has to come back at index n.
TEST_P(EngineSuite, FiscalDocumentOfManyItemsKeepsEveryItemAsGiven) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  FiscalDocumentoModel d = f.documento(QStringLiteral("doc-grande"), 8, kChave);
  const FiscalDocumentoItemModel base = d.itens.first();
  d.itens.clear();
  // more items than one statement holds; optional columns empty on some
  for (int n = 1; n <= 130; ++n) {
    FiscalDocumentoItemModel i = base;
    i.id.clear();  // each item its own row
    i.numeroItem = n;
    i.codigoProduto = QStringLiteral("789%1").arg(n);
    // The quote and the accent would break or alter a statement that had the text spliced into it
    // instead of bound.
    i.descricao = QStringLiteral("CAFÉ 'TORRADO' %1").arg(n);
    // Quarters such as 0.25 or 32.5 have an exact binary form, so the quantities can be compared
    // for equality after the round trip.
    i.quantidadeComercial = i.quantidadeTributavel = n / 4.0;
    i.valorTotalBrutoCentavos = n * 1000;
    i.aliquotaIcms = n % 3 == 0 ? 18.0 : 0.0;
    // Together with the next line this mixes filled and empty optional columns within one
    // statement: item 1 has neither, item 2 only infAdProd, item 5 only cest and item 10 both. A
    // value bound one column off would show up in the comparison.
    if (n % 5 == 0) i.cest = QStringLiteral("0300100");
    if (n % 2 == 0) i.infAdProd = QStringLiteral("lote %1").arg(n);
    d.itens << i;
  }
  // The comparison uses the returned document and not d, because the ids in d were cleared and
  // could not match the stored rows.
  const FiscalDocumentoModel salvo = f.repo->salvarDocumento(d);
  auto lido = f.repo->obterPorId(QStringLiteral("doc-grande"));
  ASSERT_TRUE(lido.has_value());
  ASSERT_EQ(lido->itens.size(), 130);
  for (int n = 0; n < 130; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(lido->itens.at(n).toMap(), salvo.itens.at(n).toMap());
  }

  // saved again with fewer items: exactly those
  d = salvo;
  // The 30 items left keep the ids of rows already stored, so this save works only if the old rows
  // give way to them. Index 29, checked below, is the item with numeroItem 30.
  d.itens.resize(30);
  f.repo->salvarDocumento(d);
  lido = f.repo->obterPorId(QStringLiteral("doc-grande"));
  ASSERT_TRUE(lido.has_value());
  ASSERT_EQ(lido->itens.size(), 30);
  EXPECT_EQ(lido->itens.last().toMap(), salvo.itens.at(29).toMap());
}

// Runs the same authorisation twice, first with the outbox failing and then normally. After the
// first run every table must read as before, and the second must succeed with the same arguments,
// so a partial write from the failed attempt would also spoil the later counts.
TEST_P(EngineSuite, AuthorisationWritesDocumentSaleReservationOutboxAndAuditTogether) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  f.venda();
  f.reserva(7);
  f.repo->salvarDocumento(f.documento(QStringLiteral("doc-1"), 7, kChave));

  // a failing step leaves everything as it was
  f.falharOutboxDe = QStringLiteral("fiscal_documento");
  // the nfeProc as the transmission builds it from the authority's answer
  const QString resposta =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
          "versao=\"4.00\">") +
      kEnvio.mid(38) + kProt + QStringLiteral("</nfeProc>");
  const OpcoesAutorizacaoFiscal daSefaz{
      .qrcodeUrl = QStringLiteral("https://qr"),
      .cstat = QStringLiteral("150"),
      .xmotivo = QStringLiteral("Autorizado o uso da NF-e, autorizacao fora de prazo")};
  // The queue's own exception type has to reach the caller, not just any error.
  EXPECT_THROW(f.repo->marcarComoAutorizado(QDateTime::currentDateTime(), QStringLiteral("doc-1"),
                                            QStringLiteral("135260000000001"), resposta, daSefaz),
               DatabaseException);
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM fiscal_documento")), QStringLiteral("TRANSMITINDO"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM vendas")), QStringLiteral("NAO_FISCAL"));
  EXPECT_EQ(f.contar(QStringLiteral("SELECT version FROM vendas")), 1);
  // A zero here also shows that the plain salvarDocumento above queued nothing; the audit count on
  // the next line says the same of the audit.
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM outbox_teste")), 0);
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal")), 0);
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status AS v FROM fiscal_reserva_numero")), QStringLiteral("RESERVADO"));

  f.falharOutboxDe.clear();
  f.repo->marcarComoAutorizado(QDateTime::currentDateTime(), QStringLiteral("doc-1"), QStringLiteral("135260000000001"),
                               resposta, daSefaz);
  const auto doc = f.repo->obterPorId(QStringLiteral("doc-1"));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->statusFiscal, StatusDocumentoFiscal::autorizado);
  // the authority's own status and protocol, not a made-up 100
  EXPECT_EQ(doc->cstat, QStringLiteral("150"));
  EXPECT_EQ(doc->xmotivo, QStringLiteral("Autorizado o uso da NF-e, autorizacao fora de prazo"));
  EXPECT_EQ(doc->protocoloAutorizacao, QStringLiteral("135260000000001"));
  EXPECT_EQ(doc->qrcodeUrl, QStringLiteral("https://qr"));
  EXPECT_EQ(doc->xmlAutorizado, resposta);

  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM vendas")), QStringLiteral("AUTORIZADO"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT chave_acesso_fiscal AS v FROM vendas")), kChave);
  EXPECT_EQ(f.texto(QStringLiteral("SELECT documento_fiscal_id AS v FROM vendas")), QStringLiteral("doc-1"));
  // From 1 to 2: the sale is updated exactly once, and the failed attempt left no increment
  // behind.
  EXPECT_EQ(f.contar(QStringLiteral("SELECT version FROM vendas")), 2);
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM outbox_teste WHERE entity = 'vendas'")), 1);
  // The operation is INSERT although the row has been in the local table since the save, because
  // this is the first time the document enters the queue. A later cancellation queues it as
  // UPDATE.
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM outbox_teste WHERE entity = 'fiscal_documento' AND "
                                    "operation = 'INSERT'")),
            1);
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE categoria = 'FISCAL_EMISSAO' AND "
                                    "operacao = 'AUTORIZACAO' AND entidade_id = 'doc-1'")),
            1);
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status AS v FROM fiscal_reserva_numero")), QStringLiteral("UTILIZADO"));

  // an unknown document: nothing is written
  f.repo->marcarComoAutorizado(QDateTime::currentDateTime(), QStringLiteral("nenhum"), QStringLiteral("1"), resposta,
                               daSefaz);
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal")), 1);
}

// The response is stored exactly as passed, both when it lacks a protNFe and when it is already a
// complete nfeProc. The stored xmlEnvio is not merged into it in either case.
TEST_P(EngineSuite, AuthorisationWithoutTheAuthoritysProtocolAssemblesNothing) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  // There is no sale row and no reservation here, although the document names venda-1, so the
  // authorisation also has to work when there is neither to update.
  f.repo->salvarDocumento(f.documento(QStringLiteral("doc-1"), 7, kChave));
  const QString semProt = QStringLiteral("<retConsSitNFe><cStat>100</cStat></retConsSitNFe>");
  f.repo->marcarComoAutorizado(QDateTime::currentDateTime(), QStringLiteral("doc-1"), QStringLiteral("1"), semProt,
                               {.cstat = QStringLiteral("100"), .xmotivo = QStringLiteral("Autorizado o uso da NF-e")});
  EXPECT_EQ(f.texto(QStringLiteral("SELECT xml_autorizado AS v FROM fiscal_documento")), semProt);
  // a distribution document as received is kept as it is
  const QString proc =
      QStringLiteral("<nfeProc versao=\"4.00\">") + kEnvio.mid(38) + kProt + QStringLiteral("</nfeProc>");
  // A second authorisation of the same document is accepted and replaces the text. It passes no
  // options, and the 100 stored by the first call is gone afterwards: cstat reads empty, and the
  // 150 inside kProt is not picked up from the XML.
  f.repo->marcarComoAutorizado(QDateTime::currentDateTime(), QStringLiteral("doc-1"), QStringLiteral("1"), proc);
  EXPECT_EQ(f.texto(QStringLiteral("SELECT xml_autorizado AS v FROM fiscal_documento")), proc);
  // no code given, none stored: the repository reads nothing into the text
  EXPECT_EQ(f.texto(QStringLiteral("SELECT cstat AS v FROM fiscal_documento")), QString());
}

// Takes one document through rejection, denial and cancellation in that order. The checks depend
// on the sequence, since the outbox and audit counts add up from one outcome to the next.
TEST_P(EngineSuite, RejectionDenialAndCancellationEachKeepTheirOwnRecord) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  f.venda();
  f.reserva(8);
  f.repo->salvarDocumento(f.documento(QStringLiteral("doc-1"), 8, kChave));

  f.repo->marcarComoRejeitado(QStringLiteral("539"), QStringLiteral("doc-1"), QStringLiteral("<retEnviNFe/>"),
                              QStringLiteral("Duplicidade de NF-e"));
  const auto rej = f.repo->obterPorId(QStringLiteral("doc-1"));
  EXPECT_EQ(rej->statusFiscal, StatusDocumentoFiscal::rejeitado);
  EXPECT_EQ(rej->cstat, QStringLiteral("539"));
  EXPECT_EQ(rej->cstatRejeicao, QStringLiteral("539"));
  EXPECT_EQ(rej->mensagemRejeicao, QStringLiteral("Duplicidade de NF-e"));
  // The authority's reply to a rejection must not land in the cancellation column.
  EXPECT_FALSE(rej->xmlCancelamento.has_value());
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM vendas")), QStringLiteral("REJEITADO"));
  // only the status: the sale keeps the reference it had
  EXPECT_EQ(f.texto(QStringLiteral("SELECT documento_fiscal_id AS v FROM vendas")), QStringLiteral("doc-antigo"));
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM outbox_teste WHERE entity = 'fiscal_documento'")), 0);
  // A rejection leaves the number reserved, while the denial further down marks it UTILIZADO, just
  // as an authorisation does.
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status AS v FROM fiscal_reserva_numero")), QStringLiteral("RESERVADO"));

  f.repo->marcarComoDenegado(QStringLiteral("302"), QStringLiteral("doc-1"),
                             QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatario"),
                             QStringLiteral("135260000000009"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM fiscal_documento")), QStringLiteral("DENEGADO"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM vendas")), QStringLiteral("DENEGADO"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT documento_fiscal_id AS v FROM vendas")), QStringLiteral("doc-1"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status AS v FROM fiscal_reserva_numero")), QStringLiteral("UTILIZADO"));
  // Exactly one INSERT, and it comes from the denial: after the rejection the count was still 0.
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM outbox_teste WHERE entity = 'fiscal_documento' AND "
                                    "operation = 'INSERT'")),
            1);
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'DENEGACAO'")), 1);

  // a denied document is final; a cancellation is of an authorised one
  EXPECT_THROW(f.repo->marcarComoCancelado(QStringLiteral("doc-1"), QStringLiteral("Erro de digitacao"),
                                           QStringLiteral("135260000000010"), QStringLiteral("<procEventoNFe/>")),
               AppException);
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM fiscal_documento")), QStringLiteral("DENEGADO"));
  // Puts the status back directly in the table, since the cancellation accepts only an authorised
  // document and this one is denied.
  f.escritaDoTeste(QStringLiteral("UPDATE fiscal_documento SET status_fiscal = 'AUTORIZADO'"));
  f.repo->marcarComoCancelado(QStringLiteral("doc-1"), QStringLiteral("Erro de digitacao"),
                              QStringLiteral("135260000000010"), QStringLiteral("<procEventoNFe/>"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM fiscal_documento")), QStringLiteral("CANCELADO"));
  EXPECT_EQ(f.texto(QStringLiteral("SELECT xml_cancelamento AS v FROM fiscal_documento")),
            QStringLiteral("<procEventoNFe/>"));
  // The caller passes no status code to marcarComoCancelado; the repository sets 135 itself,
  // replacing the code the denial had left.
  EXPECT_EQ(f.texto(QStringLiteral("SELECT cstat AS v FROM fiscal_documento")), QStringLiteral("135"));
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM outbox_teste WHERE entity = 'fiscal_documento' AND "
                                    "operation = 'UPDATE'")),
            1);
  // Three outcomes went through and three audit rows exist; the cancellation refused above added
  // none.
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal")), 3);
}

// A correction letter is kept with its outbox row and audit on an authorised NF-e only, once per
// number; the next number counts from the latest kept.
TEST_P(EngineSuite, CorrectionLettersKeptOncePerNumberOnAnAuthorisedNfe) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  f.venda();
  FiscalDocumentoModel d = f.documento(QStringLiteral("doc-1"), 8, kChave);
  d.modelo = QStringLiteral("55");
  f.repo->salvarDocumento(d);
  // The number also ends the protocol, so carta(1) gives 135260000000881 and carta(2) gives
  // 135260000000882, while calling carta(2) twice builds the same letter again.
  const auto carta = [](int n) {
    return FiscalDocumentoEventoModel::cartaCorrecao(n, QStringLiteral("Correção do endereço de entrega"),
                                                     QStringLiteral("13526000000088") + QString::number(n),
                                                     QStringLiteral("135"), QStringLiteral("Evento registrado"),
                                                     std::nullopt, {}, {}, QStringLiteral("<procEventoNFe/>"));
  };
  // not authorised yet: refused
  EXPECT_THROW(f.repo->registrarCartaCorrecao(QStringLiteral("doc-1"), carta(1)), AppException);
  // With no letter kept the latest number is 0, so the next one is 1. The refused letter did not
  // use up a number.
  EXPECT_EQ(f.repo->ultimaSequenciaCartaCorrecao(QStringLiteral("doc-1")), 0);
  f.repo->marcarComoAutorizado(QDateTime::currentDateTime(), QStringLiteral("doc-1"), QStringLiteral("135260000000001"),
                               QStringLiteral("<nfeProc/>"));
  f.repo->registrarCartaCorrecao(QStringLiteral("doc-1"), carta(1));
  f.repo->registrarCartaCorrecao(QStringLiteral("doc-1"), carta(2));
  EXPECT_THROW(f.repo->registrarCartaCorrecao(QStringLiteral("doc-1"), carta(2)), AppException);
  EXPECT_EQ(f.repo->ultimaSequenciaCartaCorrecao(QStringLiteral("doc-1")), 2);
  // carta() is given no access key, so finding both rows under kChave shows that the repository
  // takes it from the document.
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento_evento WHERE tipo_evento = '110110' AND "
                                    "chave_acesso = ?"),
                     {kChave}),
            2);
  // Four attempts, two rows: the letter sent before the authorisation and the repeated number 2
  // left nothing in the queue, nor in the audit checked next.
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM outbox_teste WHERE entity = 'fiscal_documento_evento'")), 2);
  EXPECT_EQ(f.contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'CARTA_CORRECAO'")), 2);
  // a letter changes nothing of the note itself
  EXPECT_EQ(f.texto(QStringLiteral("SELECT status_fiscal AS v FROM fiscal_documento")), QStringLiteral("AUTORIZADO"));
}

// Each of three documents can be reached by one route only: nfe by its venda_id, nfce by the id
// stored in the sale and por-chave by the sale's key. A fourth, alheio, matches none of them and
// must stay out.
TEST_P(EngineSuite, SaleDocumentsFoundBySaleIdStoredIdAndKeyNonDerivedFirst) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  const QString chaveNfe = QStringLiteral("35260112345678000190550010000000091000000090");
  FiscalDocumentoModel nfe = f.documento(QStringLiteral("nfe"), 9, chaveNfe);
  nfe.modelo = QStringLiteral("55");
  // Emitted ten minutes ago, this is the oldest document, yet it is expected last: being derived
  // outweighs the date.
  nfe.isDerivado = true;
  nfe.dataEmissao = QDateTime::currentDateTime().addSecs(-600);
  f.repo->salvarDocumento(nfe);
  FiscalDocumentoModel nfce = f.documento(QStringLiteral("nfce"), 7, kChave);
  nfce.vendaId.reset();  // found by the sale's stored id
  nfce.dataEmissao = QDateTime::currentDateTime().addSecs(-300);
  f.repo->salvarDocumento(nfce);
  FiscalDocumentoModel porChave =
      f.documento(QStringLiteral("por-chave"), 10, QStringLiteral("35260112345678000190650010000000101000000100"));
  porChave.vendaId = QStringLiteral("outra");
  porChave.dataEmissao = QDateTime::currentDateTime().addSecs(-200);
  f.repo->salvarDocumento(porChave);
  f.repo->salvarDocumento(f.documento(QStringLiteral("alheio"), 11, QStringLiteral("chave-alheia")));
  f.escritaDoTeste(QStringLiteral("UPDATE fiscal_documento SET venda_id = 'outra' WHERE id = 'alheio'"));

  VendaModel v;
  v.id = QStringLiteral("venda-1");
  v.documentoFiscalId = QStringLiteral("nfce");
  // The same 44 digits as the key of por-chave, broken up by dots and spaces, so the match works
  // only if the separators are ignored.
  v.chaveAcessoFiscal = QStringLiteral("3526.0112.3456.7800.0190 6500 1000 0000 1010 0000 0100");
  QStringList ids;
  for (const auto& d : f.repo->obterTodosPorVenda(v)) ids << d.id;
  EXPECT_EQ(ids, (QStringList{QStringLiteral("nfce"), QStringLiteral("por-chave"), QStringLiteral("nfe")}));
  // The list brings the children along, not just the document rows.
  EXPECT_EQ(f.repo->obterTodosPorVenda(v).value(0).itens.size(), 1);

  // Goes by venda_id alone, so nfce is not found here although the sale points to it, and nfe is
  // the one document left under venda-1.
  EXPECT_EQ(f.repo->obterPorVendaId(QStringLiteral("venda-1"))->id, QStringLiteral("nfe"));
  EXPECT_EQ(f.repo->obterNfeDerivadaPorVendaId(QStringLiteral("venda-1"))->id, QStringLiteral("nfe"));
  // Two documents belong to 'outra', but neither is derived.
  EXPECT_FALSE(f.repo->obterNfeDerivadaPorVendaId(QStringLiteral("outra")).has_value());
}

TEST_P(EngineSuite, FiscalDeskListsCountsAndPendingDocuments) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  const std::pair<const char*, StatusDocumentoFiscal> docs[] = {
      {"a", StatusDocumentoFiscal::autorizado},
      {"b", StatusDocumentoFiscal::contingencia},
      {"c", StatusDocumentoFiscal::processamentoIndeterminado},
      {"d", StatusDocumentoFiscal::rejeitado},
      // signed, its SVC attempt failed on the network: still to be sent, in a contingency
      {"e", StatusDocumentoFiscal::assinado}};
  // Feeds the number, the key and the emission time alike: a is 120, b 121, c 122, d 123 and e
  // 124. The times rise with it, which gives the pending list below a fixed order.
  qint64 n = 120;
  // the desk as the emissions left it: an authorised document is never written by a save
  guarda.semVigiar([&] {
    for (const auto& [id, status] : docs) {
      FiscalDocumentoModel d = f.documento(QString::fromLatin1(id), n, QStringLiteral("chave-%1").arg(n));
      d.statusFiscal = status;
      if (status == StatusDocumentoFiscal::assinado) d.tipoEmissao = QStringLiteral("6");
      d.dataEmissao = QDateTime::currentDateTime().addSecs(n);
      f.repo->salvarDocumento(d);
      ++n;
    }
  });
  // the pending figure is the queue's own set
  const auto totais = f.repo->obterTotaisPorStatus(QStringLiteral("emp"));
  EXPECT_EQ(totais.value(QStringLiteral("autorizadas")), 1);
  // The pending ones are b, c and e. The contingency figure of 2 counts b by its status and e by
  // its tipoEmissao, so one document may appear in both figures.
  EXPECT_EQ(totais.value(QStringLiteral("pendentes")), 3);
  EXPECT_EQ(totais.value(QStringLiteral("contingencia")), 2);
  EXPECT_EQ(totais.value(QStringLiteral("rejeitadas")), 1);
  EXPECT_EQ(totais.value(QStringLiteral("canceladas")), 0);
  // Taken from the fixture rather than written out, so the check follows the model's default.
  // Filtering by it must change no figure, and filtering by the other model must bring each one to
  // 0.
  const QString modelo = f.documento(QStringLiteral("x"), 1, QStringLiteral("x")).modelo;
  EXPECT_EQ(f.repo->obterTotaisPorStatus(QStringLiteral("emp"), modelo), totais);
  const auto outroModelo = f.repo->obterTotaisPorStatus(
      QStringLiteral("emp"), modelo == QLatin1String("55") ? QStringLiteral("65") : QStringLiteral("55"));
  for (auto it = outroModelo.cbegin(); it != outroModelo.cend(); ++it)
    EXPECT_EQ(it.value(), 0) << it.key().toStdString();

  QStringList pendentes;
  for (const auto& d : f.repo->buscarPendentesDeTransmissao(QStringLiteral("emp"))) pendentes << d.id;
  EXPECT_EQ(pendentes, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")}));

  FiltroDocumentosFiscais filtro;
  filtro.empresaId = QStringLiteral("emp");
  // The blanks around the number are trimmed, which leaves 122, the number of c.
  filtro.busca = QStringLiteral(" 122 ");
  EXPECT_EQ(f.repo->listarDocumentos(filtro).value(0).id, QStringLiteral("c"));
  filtro.busca = QStringLiteral("   ");
  filtro.somentePendentes = true;
  EXPECT_EQ(f.repo->listarDocumentos(filtro).size(), 3);
  filtro.somentePendentes = false;
  // A blank search means no filter, but a blank model does not: it is compared as given and
  // matches no document. Only an unset modelo lists them all.
  filtro.modelo = QStringLiteral("  ");
  EXPECT_TRUE(f.repo->listarDocumentos(filtro).isEmpty());
}

TEST_P(EngineSuite, TextInANumberColumnFailsTheDocumentsReadCleanly) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  // SQLite's INTEGER affinity converts text only when it looks like a number and otherwise stores
  // it as text, so the UPDATE below succeeds there, while engines with strict column types refuse
  // it.
  if (GetParam().name != "sqlite") GTEST_SKIP() << "só o SQLite guarda texto numa coluna numérica";
  useFiscalStructure();
  FiscalDocumentoEngine f(db, guarda);
  f.repo->salvarDocumento(f.documento(QStringLiteral("doc-1"), 7, kChave));
  f.escritaDoTeste(QStringLiteral("UPDATE fiscal_documento_item SET valor_total_bruto_centavos = 'dez reais'"));
  try {
    f.repo->obterPorId(QStringLiteral("doc-1"));
    ADD_FAILURE() << "leu texto como número";
  } catch (const AppException& e) {
    // The error has to name the column, so that the bad value can be found; turning the text into
    // 0 without a word would reach ADD_FAILURE instead.
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("valor_total_bruto_centavos"))) << e.mensagem().toStdString();
  }
}
