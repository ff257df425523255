// Writes that set a figure directly, the stock balance to a count and a manual title to what the
// form holds: each asks its own right at the writer, whichever road the screen takes to it, and
// a refusal leaves the stored figure as it was.
#include <gtest/gtest.h>

#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "providers/estoque_provider.h"
#include "providers/financeiro_provider.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "support/direitos_do_teste.h"
#include "venda_fixture.h"

namespace {

class EdicaoDiretaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    AutorizacaoService::instance().invalidateCache();
    produto(QStringLiteral("p1"), 10);
  }

  // Logs in a user whose one profile holds `codigos` and nothing else.
  void entrarCom(const QString& login, const QStringList& codigos) {
    const QString id = usuarioComDireitos(db(), login, codigos);
    AutorizacaoService::instance().invalidateCache();
    const auto u = UsuarioRepository(db()).getById(id);
    ASSERT_TRUE(u);
    AuditContext::setUsuario(u->empresaId, std::nullopt, u->id, u->nome);
  }
  double saldo() {
    return db()
        ->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1' AND armazem_id = ?",
                   {armazem})
        .value(0)
        .value("quantidade")
        .toDouble();
  }
};

// The count and the manual move of kind AJUSTE both set the balance: both ask for the direct edit's
// right; a manual entry or exit moves it and does not.
TEST_F(EdicaoDiretaTest, EveryRoadThatSetsTheBalanceAsksForTheDirectEditsRight) {
  struct Caso {
    const char* nome;
    std::function<bool(EstoqueProvider&)> grava;
    double depois;  // the balance after it, from 10
    bool pedeODireito;
  };
  const QList<Caso> casos = {
      {"contagem", [](EstoqueProvider& e) { return e.realizarAcertoInventario("Balanço", "p1", 4); }, 4, true},
      {"ajuste manual",
       [](EstoqueProvider& e) {
         return e.lancarMovimentacaoManual("Acerto", "p1", TipoMovimentacaoEstoque::AJUSTE, 6);
       },
       6, true},
      {"entrada manual",
       [](EstoqueProvider& e) {
         return e.lancarMovimentacaoManual("Compra avulsa", "p1", TipoMovimentacaoEstoque::ENTRADA, 2);
       },
       12, false},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      db()->execute("UPDATE armazem_estoque_saldos SET quantidade = 10 WHERE produto_id = 'p1'");
      db()->execute("UPDATE produtos SET estoque = 10 WHERE id = 'p1'");
    }
    EstoqueProvider estoque(std::make_shared<EstoqueRepository>(db(), outbox));

    entrarCom(QStringLiteral("sem%1").arg(++n), {QStringLiteral("STOCK_VIEW"), QStringLiteral("STOCK_MANUAL_ADJUST")});
    const bool semDireito = c.grava(estoque);
    if (c.pedeODireito) {
      EXPECT_FALSE(semDireito);
      EXPECT_TRUE(estoque.erro().value_or("").contains("STOCK_BALANCE_EDIT"))
          << estoque.erro().value_or("").toStdString();
      EXPECT_DOUBLE_EQ(saldo(), 10);
      EXPECT_FALSE(estoque.ultimaContagem());
    } else {
      EXPECT_TRUE(semDireito) << estoque.erro().value_or("").toStdString();
      EXPECT_DOUBLE_EQ(saldo(), c.depois);
      // the balance put back by the test, whoever it logged in
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      db()->execute("UPDATE armazem_estoque_saldos SET quantidade = 10 WHERE produto_id = 'p1'");
      db()->execute("UPDATE produtos SET estoque = 10 WHERE id = 'p1'");
    }

    // a manual movement asks its own right besides
    entrarCom(QStringLiteral("com%1").arg(n),
              {QStringLiteral("STOCK_BALANCE_EDIT"), QStringLiteral("STOCK_MANUAL_ADJUST")});
    EXPECT_TRUE(c.grava(estoque)) << estoque.erro().value_or("").toStdString();
    EXPECT_FALSE(estoque.erro());
    EXPECT_DOUBLE_EQ(saldo(), c.depois);
  }
  // the program's own work (nobody logged in) is not asked
  AuditContext::clear();
  EstoqueProvider estoque(std::make_shared<EstoqueRepository>(db(), outbox));
  EXPECT_TRUE(estoque.realizarAcertoInventario("Importação", "p1", 9)) << estoque.erro().value_or("").toStdString();
  EXPECT_DOUBLE_EQ(saldo(), 9);
}

// A manual title is created with the create right alone; saving it again is an edit and needs
// the edit right, on payables and receivables alike, and a refused edit stores nothing.
TEST_F(EdicaoDiretaTest, SavingAStoredManualTitleAgainNeedsTheEditRight) {
  FinanceiroProvider financeiro(db(), outbox);
  const auto descricao = [&](const char* tabela, const QString& id) {
    return db()
        ->rawQuery(QStringLiteral("SELECT descricao FROM %1 WHERE id = ?").arg(QLatin1String(tabela)), {id})
        .value(0)
        .value("descricao")
        .toString();
  };
  struct Caso {
    const char* tabela;
    std::function<bool(const QString& id, const QString& descricao)> salva;
  };
  const QList<Caso> casos = {
      {"contas_pagar",
       [&](const QString& id, const QString& d) {
         ContaPagarModel c;
         c.id = id;
         c.descricao = d;
         c.valorCentavos = 150000;
         c.dataVencimento = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
         c.status = QStringLiteral("PENDENTE");
         c.origemTipo = QStringLiteral("MANUAL");
         return financeiro.salvarContaPagar(c);
       }},
      {"contas_receber",
       [&](const QString& id, const QString& d) {
         ContaReceberModel c;
         c.id = id;
         c.descricao = d;
         c.valorCentavos = 80000;
         c.dataVencimento = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
         c.status = QStringLiteral("PENDENTE");
         c.origemTipo = QStringLiteral("MANUAL");
         return financeiro.salvarContaReceber(c);
       }},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela);
    const QString id = QStringLiteral("t-%1").arg(++n);
    entrarCom(QStringLiteral("lanca%1").arg(n), {QStringLiteral("FINANCIAL_VIEW"), QStringLiteral("FINANCIAL_CREATE")});
    ASSERT_TRUE(c.salva(id, QStringLiteral("Aluguel"))) << financeiro.erro().toStdString();
    EXPECT_EQ(descricao(c.tabela, id), QStringLiteral("Aluguel"));
    EXPECT_FALSE(c.salva(id, QStringLiteral("Aluguel de março")));
    EXPECT_TRUE(financeiro.erro().contains("FINANCIAL_EDIT_MANUAL")) << financeiro.erro().toStdString();
    EXPECT_EQ(descricao(c.tabela, id), QStringLiteral("Aluguel"));

    entrarCom(QStringLiteral("edita%1").arg(n),
              {QStringLiteral("FINANCIAL_VIEW"), QStringLiteral("FINANCIAL_EDIT_MANUAL")});
    EXPECT_TRUE(c.salva(id, QStringLiteral("Aluguel de março"))) << financeiro.erro().toStdString();
    EXPECT_EQ(descricao(c.tabela, id), QStringLiteral("Aluguel de março"));
  }
}

}  // namespace
