// The count's screen judged as the user logged in: whoever may only look at entries opens a note
// awaiting its goods and sees its items, the note staying where it was; whoever prepares entries
// opening it starts the count.
#include "support/banco_modelo.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/nfe_entrada_xml.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/conferencia_mercadoria_screen.h"
#include "screens/entrada/entrada_dependencias.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

// Opens the same imported note twice, under two users with one right each, and compares the status
// stored in the database around each opening. The items must show for both users, so the one
// difference left to see is the status.
TEST(DireitosDasEntradasTelas, AViewerSeesTheCountsItemsAndOnlyWhoPreparesEntriesStartsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The database file lives in dir, so dir has to outlast its use, up to the close() at the end.
  BancoModelo::usarCopia(dir.filePath(QStringLiteral("pdv.db")));
  {
    // The preparation object ends with this block, so the logins further down are judged without
    // it.
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository().set(QStringLiteral("cnpj_cpf"), QStringLiteral("98.765.432/0001-98"));
    ConfiguracaoRepository().set(QStringLiteral("uf"), QStringLiteral("SP"));
  }
  const std::shared_ptr<Database> db = DatabaseHelper::instance().database();
  NfeEntradaXml::Nota n;
  n.numero = QStringLiteral("7401");
  NfeEntradaXml::Item a, b;
  a.codigo = QStringLiteral("A-1");
  b.codigo = QStringLiteral("B-1");
  n.itens = {a, b};
  const PreEntradaModel pre = PreEntradaService::instance().importarXmlManual(kEntradaEmpresaPadrao, std::nullopt,
                                                                              std::nullopt, NfeEntradaXml::xml(n));
  // Reads the stored row again on each call, so the checks see what was written and not what a
  // screen holds.
  const auto situacao = [&] {
    return PreEntradaRepository(db, SyncOutboxPort::padrao()).obterPorIdComItens(pre.id)->status;
  };
  const StatusPreEntrada antes = situacao();
  // Were the note already in this status, the last check would pass without the screen starting
  // anything.
  ASSERT_NE(antes, StatusPreEntrada::emConferencia);
  const QString leitor = usuarioComDireitos(db, QStringLiteral("entrada-leitor"), {QStringLiteral("ENTRY_VIEW")});
  const QString conferente = usuarioComDireitos(db, QStringLiteral("conferente"), {QStringLiteral("ENTRY_CREATE")});
  const SaidaDoUsuario sair;

  entrarComo(db, leitor);
  {
    // The screen is destroyed at the closing brace, before the status is read, so a write made on
    // closing would count too.
    ConferenciaMercadoriaScreen s(pre.id);
    s.resize(1280, 820);
    s.show();
    QTest::qWait(5);
    EXPECT_EQ(s.itens().size(), 2);
  }
  EXPECT_EQ(situacao(), antes);

  AuditContext::clear();
  entrarComo(db, conferente);
  {
    ConferenciaMercadoriaScreen s(pre.id);
    s.resize(1280, 820);
    s.show();
    QTest::qWait(5);
    EXPECT_EQ(s.itens().size(), 2);
  }
  EXPECT_EQ(situacao(), StatusPreEntrada::emConferencia);
  AuditContext::clear();
  DatabaseHelper::instance().close();
}

}  // namespace
