// The NF-e entry's writers that the entry screens call (the supplier's link, the expected arrival, the
// physical count, the approval of its divergences) and the authority's answer recorded on a worker's
// thread: a user who may only look is refused by the right's name and nothing changes; with the right
// the row is written, and no write escapes an act.
#include "venda_fixture.h"

#include <QUrl>

#include <functional>
#include <thread>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/fiscal/emissao_cenario.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "nfe_entrada_xml.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/compras/confirmacao_nfe_recebida_service.h"
#include "services/compras/pre_entrada_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

using NfeEntradaXml::Item;
using NfeEntradaXml::Nota;

// Kept at file scope because the listener handed to the guard is a plain function, with no object
// to reach: it appends here the table of each write reported outside an act. The tests pass when
// the list ends empty.
QStringList foraDeAtoDasEntradas;
void anotarDasEntradas(const QString& tabela, const QString&) { foraDeAtoDasEntradas << tabela; }

// The fixture swaps the guard's listener for the duration of one test and puts the former one
// back. The service is built anew for each call, so what one step leaves for the next travels
// through the database.
class DireitosDasEntradasTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    // The list outlives each test in the process, so names left by an earlier one would fail this
    // one.
    foraDeAtoDasEntradas.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarDasEntradas);
    // Held in a named local so it lasts until SetUp returns and covers the insert below; an
    // unnamed temporary would be gone at the end of its own statement.
    const auto preparo = preparoDoTeste();
    // Inserts the company only when its row is absent, so SetUp works whether or not the base
    // fixture has created it. The imports below name this id.
    if (contar(QStringLiteral("SELECT COUNT(*) FROM empresa WHERE id = 'empresa-principal'")) == 0)
      db()->insert("empresa", {{"id", "empresa-principal"},
                               {"cnpj", "98765432000198"},
                               {"razao_social", "Mercado Exemplo Ltda"},
                               {"criado_em", "2026-01-01T00:00:00"},
                               {"atualizado_em", "2026-01-01T00:00:00"}});
  }
  void TearDown() override {
    // Put back before the base TearDown, so nothing written while the fixture is taken down lands
    // in this test's list.
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }
  PreEntradaService servico() { return PreEntradaService(db(), outbox); }
  PreEntradaRepository repositorio() { return PreEntradaRepository(db(), outbox); }
  // Imported with nobody logged in, as the test's own preparation.
  PreEntradaModel importar(const QString& numero, int itens = 1) {
    Nota n;
    n.numero = numero;
    // Drops whatever items a new Nota carries, so the note has exactly the number asked for, coded
    // COD-0, COD-1 and so on.
    n.itens.clear();
    for (int k = 0; k < itens; ++k) {
      Item i;
      i.codigo = QStringLiteral("COD-%1").arg(k);
      n.itens << i;
    }
    const auto preparo = preparoDoTeste();
    return servico().importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt,
                                       NfeEntradaXml::xml(n));
  }
  // Puts a row straight into the state a case needs, past the service and its rules. The system
  // scope lasts until the function returns, so the update runs inside an act.
  void forcar(const QString& sql, const QVariantList& args) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->rawUpdate(sql, args);
  }
  // Reads one value as text, so queries passed here select a single column. No row and a NULL both
  // come back as an empty string: a note without supplier reads as "", which still differs from
  // the id linked later.
  QString coluna(const QString& sql, const QVariantList& args) {
    return db()->rawQuery(sql, args).value(0).values().value(0).toString();
  }
  // Each call creates a new user, ent1, ent2 and so on, so no right carries over from an earlier
  // login. The counter restarts with each test, as the fixture object does.
  UsuarioModel entrarCom(const QStringList& codigos) {
    return entrarComDireitos(db(), QStringLiteral("ent%1").arg(++usuarios_), codigos);
  }

  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
};

TEST_F(DireitosDasEntradasTest, EachWriterOfTheEntryScreensAsksItsRightOfTheUser) {
  const PreEntradaModel semFornecedor = importar(QStringLiteral("8101"));
  // Clears the supplier whatever the import stored, so the linking case has a visible change to
  // make.
  forcar(QStringLiteral("UPDATE pre_entradas SET fornecedor_id = NULL WHERE id = ?"), {semFornecedor.id});
  FornecedorModel outro(QStringLiteral("Distribuidora Vinculada"));
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    FornecedorRepository(db(), outbox).insert(outro);
  }
  const PreEntradaModel aCaminho = importar(QStringLiteral("8102"));
  forcar(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_MERCADORIA' WHERE id = ?"), {aCaminho.id});
  const PreEntradaModel aConferir = importar(QStringLiteral("8103"));
  const auto chegou = [&](const PreEntradaModel& p) {
    servico().registrarChegada(QStringLiteral("BOA"), QDateTime::currentDateTime(), std::nullopt, p.id,
                               QStringLiteral("Rita"), 1);
  };
  const PreEntradaModel emContagem = importar(QStringLiteral("8104"));
  chegou(emContagem);
  // a count closed short: its divergence waits for approval
  const PreEntradaModel curta = importar(QStringLiteral("8105"));
  chegou(curta);
  // Works on a copy in which only the first item's count differs, then closes the count through
  // the service, which records the divergence read back below. Without its id the approval case
  // would have nothing to approve, hence the assertion.
  QList<PreEntradaItemModel> contados = curta.itens;
  contados[0].quantidadeFisica = 7;
  servico().concluirConferencia(std::nullopt, std::nullopt, contados, curta.id);
  const QString divergencia = repositorio().obterDivergencias(curta.id).value(0).value("id").toString();
  ASSERT_FALSE(divergencia.isEmpty());

  // Shared by the arrival and counting cases so that each run offers a new value. Refused runs use
  // up a number too, since it is raised before the service is entered: the arrival takes 1 then 2
  // days, the count 3 then 4 units.
  int vez = 0;
  const struct Caso {
    const char* nome;
    QString codigo;
    QString nomeDoDireito;
    std::function<void()> age;
    std::function<QString()> efeito;
  } casos[] = {
      {"fornecedor da nota", QStringLiteral("ENTRY_CREATE"), QStringLiteral("Criar Entrada"),
       [&] { servico().vincularFornecedorExistente(outro, semFornecedor.id); },
       [&] {
         return coluna(QStringLiteral("SELECT fornecedor_id FROM pre_entradas WHERE id = ?"), {semFornecedor.id});
       }},
      {"previsão de chegada", QStringLiteral("ENTRY_CREATE"), QStringLiteral("Criar Entrada"),
       [&] {
         servico().atualizarPrevisaoChegada(QDateTime::currentDateTimeUtc().addDays(++vez),
                                            QStringLiteral("Transportadora avisou"), aCaminho.id);
       },
       [&] {
         return coluna(QStringLiteral("SELECT data_previsao_chegada FROM pre_entradas WHERE id = ?"), {aCaminho.id});
       }},
      {"início da conferência", QStringLiteral("ENTRY_CREATE"), QStringLiteral("Criar Entrada"),
       [&] { servico().iniciarConferencia(aConferir.id, std::nullopt, QStringLiteral("Conferente")); },
       [&] { return coluna(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {aConferir.id}); }},
      {"contagem em andamento", QStringLiteral("ENTRY_CREATE"), QStringLiteral("Criar Entrada"),
       [&] {
         // Read afresh on each run, so what is saved is the stored item with only its counted
         // quantity changed.
         QList<PreEntradaItemModel> itens = repositorio().obterPorIdComItens(emContagem.id)->itens;
         itens[0].quantidadeFisica = ++vez;
         servico().salvarProgressoConferencia(emContagem.id, itens, std::nullopt, QStringLiteral("Conferente"));
       },
       [&] {
         // Filters by note alone, which gives one definite row because the note was imported with
         // a single item.
         return coluna(QStringLiteral("SELECT quantidade_fisica FROM pre_entrada_itens WHERE pre_entrada_id = ?"),
                       {emContagem.id});
       }},
      {"aprovação de divergência", QStringLiteral("ENTRY_CONFIRM"), QStringLiteral("Confirmar Entrada"),
       [&] {
         servico().aprovarDivergencias({divergencia}, QStringLiteral("Supervisora"),
                                       QStringLiteral("Fornecedor credita a falta"));
       },
       [&] {
         return coluna(QStringLiteral("SELECT status FROM entrada_processo_divergencias WHERE id = ?"), {divergencia});
       }},
  };
  // The refused run comes first so that one reading of the effect serves both: it must hold after
  // the refusal and change after the grant. In the other order the status would already be
  // EM_CONFERENCIA and a refusal would prove nothing.
  for (const Caso& c : casos) {
    // may look at entries and register products, not prepare or confirm one
    entrarCom({QStringLiteral("ENTRY_VIEW"), QStringLiteral("PURCHASE_VIEW"), QStringLiteral("PRODUCT_MANAGE")});
    const QString antes = c.efeito();
    const std::optional<QString> recusa = recusaDoGuarda(c.age);
    // Stops the whole test rather than this case, because the next line dereferences the refusal.
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(c.efeito(), antes) << c.nome;

    // Logs in with this single right and no viewing right, which shows that it is enough by
    // itself.
    entrarCom({c.codigo});
    EXPECT_NO_THROW(c.age()) << c.nome;
    EXPECT_NE(c.efeito(), antes) << c.nome;
  }
  // The loop only shows that a value changed; these checks pin down which value was written for
  // the link, the start of the count and the approval.
  EXPECT_EQ(coluna(QStringLiteral("SELECT fornecedor_id FROM pre_entradas WHERE id = ?"), {semFornecedor.id}),
            outro.id);
  EXPECT_EQ(coluna(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {aConferir.id}),
            QStringLiteral("EM_CONFERENCIA"));
  EXPECT_EQ(coluna(QStringLiteral("SELECT status FROM entrada_processo_divergencias WHERE id = ?"), {divergencia}),
            QStringLiteral("APROVADA"));
  // the entry's everyday right does not approve what the count found missing
  entrarCom({QStringLiteral("ENTRY_CREATE")});
  // The divergence is already approved by now, so the refusal must name the missing right; an
  // objection to its state would not satisfy the check.
  const std::optional<QString> semConfirmar = recusaDoGuarda([&] {
    servico().aprovarDivergencias({divergencia}, QStringLiteral("Conferente"), QStringLiteral("aprovo eu mesmo"));
  });
  ASSERT_TRUE(semConfirmar);
  EXPECT_TRUE(semConfirmar->contains(QStringLiteral("Confirmar Entrada"))) << semConfirmar->toStdString();
  // Nothing has cleared the list since SetUp, so this covers the preparation as well as the
  // refused and granted runs.
  EXPECT_TRUE(foraDeAtoDasEntradas.isEmpty()) << foraDeAtoDasEntradas.join(',').toStdString();
}

// The authority's answer to a note just imported is recorded on a worker's thread, in the act of the
// user who imported it: asked there, since an act belongs to the thread that opened it.
TEST_F(DireitosDasEntradasTest, TheAuthoritysAnswerIsRecordedOnTheWorkersThreadInTheImportersAct) {
  SefazTestServer sefaz;
  sefaz.start();
  emissao_teste::prepararEmpresa(db(), &sefaz, emissao_teste::empresaDoCenario(QStringLiteral("98765432000198")));
  // Asks the resolver for the address instead of writing it out, and keeps only its path, under
  // which the test server registers the answer.
  const QString caminho = QUrl(SefazEndpointResolver::resolver(false, 55, ServicoSefaz::consultaProtocolo,
                                                               QStringLiteral("SP"), SefazHosts::carregar(db()))
                                   .url())
                              .path();
  sefaz.responder(caminho, [](const SefazTestServer::Pedido& p) {
    const QString corpo = QString::fromUtf8(p.body);
    // Echoes the key that was asked about: 7 skips the length of the <chNFe> tag and 44 is the
    // length of an access key. The reply therefore speaks of the imported note and says the
    // authority does not have it.
    const QString chave = corpo.mid(corpo.indexOf(QStringLiteral("<chNFe>")) + 7, 44);
    return SefazRespostas::retConsSitNFe(QStringLiteral("217"), QStringLiteral("NF-e não consta na base"), chave,
                                         std::nullopt);
  });
  const PreEntradaModel pre = importar(QStringLiteral("8201"));
  forcar(QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = ? WHERE id = ?"),
         {PreEntradaService::kFiscalNaoConfirmada, pre.id});
  const auto situacao = [&] {
    return coluna(QStringLiteral("SELECT status_fiscal_nfe FROM pre_entradas WHERE id = ?"), {pre.id});
  };
  // Builds the service and calls it inside the new thread, then joins before reading the result,
  // so the two threads never touch it at once. An exception leaving the thread's function would
  // end the process, so a refusal has to arrive in the returned result.
  const auto confirmarNoOutroFio = [&] {
    ConfirmacaoNfeRecebida r;
    std::thread fio([&] { r = ConfirmacaoNfeRecebidaService(db(), outbox).confirmar(pre.id); });
    fio.join();
    return r;
  };

  entrarCom({QStringLiteral("ENTRY_VIEW")});
  // Taken as a baseline, so requests the server received earlier do not count against the refused
  // attempt.
  const qsizetype consultas = sefaz.pedidos().size();
  const ConfirmacaoNfeRecebida recusada = confirmarNoOutroFio();
  EXPECT_FALSE(recusada.consultada);
  EXPECT_TRUE(recusada.mensagem.contains(QStringLiteral("Criar Entrada"))) << recusada.mensagem.toStdString();
  EXPECT_EQ(situacao(), PreEntradaService::kFiscalNaoConfirmada);
  EXPECT_EQ(sefaz.pedidos().size(), consultas);  // refused before anything went out

  entrarCom({QStringLiteral("ENTRY_CREATE")});
  // Tries the same note again, which the refused attempt left unconfirmed; the only thing changed
  // between the two is the logged-in user.
  const ConfirmacaoNfeRecebida r = confirmarNoOutroFio();
  EXPECT_TRUE(r.consultada) << r.mensagem.toStdString();
  EXPECT_EQ(situacao(), PreEntradaService::kFiscalNaoConsta);
  EXPECT_TRUE(foraDeAtoDasEntradas.isEmpty()) << foraDeAtoDasEntradas.join(',').toStdString();
}

}  // namespace
