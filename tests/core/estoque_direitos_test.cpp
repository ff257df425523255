// Who may run the warehouses and the stock adjustments: each writer asks the user logged in
// now for the rights of what it changes, and writes nothing when refused.
#include "venda_fixture.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "models/pre_entrada_model.h"
#include "providers/ajuste_estoque_provider.h"
#include "providers/armazem_provider.h"
#include "repositories/ajuste_estoque_repository.h"
#include "repositories/armazem_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/compras/pre_entrada_service.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

class EstoqueDireitosTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    produto(QStringLiteral("p1"), 10);
    {
      const auto preparo = preparoDoTeste();
      db()->insert("armazens", {{"id", "arm-deposito"},
                                {"empresa_id", "empresa-principal"},
                                {"filial_id", "filial-matriz"},
                                {"codigo", "ARM002"},
                                {"nome", "Depósito"},
                                {"tipo", "DEPOSITO"},
                                {"is_padrao", 0},
                                {"ativo", 1},
                                {"criado_em", "2026-01-01T00:00:00"}});
    }
  }
  void TearDown() override { AuditContext::clear(); }

  // logged in as a user whose one profile holds `codigos`
  void entrarCom(const QStringList& codigos) {
    const QString login = QStringLiteral("u%1").arg(++usuarios_);
    const QString id = usuarioComDireitos(db(), login, codigos);
    AutorizacaoService::instance().invalidateCache();
    const auto lido = UsuarioRepository(db()).getById(id);
    ASSERT_TRUE(lido);
    usuario = *lido;
    AuditContext::setUsuario(usuario.empresaId, std::nullopt, usuario.id, usuario.nome);
  }
  static std::optional<QString> recusaDe(const std::function<void()>& f) { return recusaDoGuarda(f); }
  double saldo(const QString& arm) {
    return real(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) FROM armazem_estoque_saldos WHERE armazem_id = ? "
                               "AND produto_id = 'p1'"),
                {arm});
  }
  QString padraoDaLoja() {
    return db()
        ->rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1"))
        .value(0)
        .value("id")
        .toString();
  }

  UsuarioModel usuario;
  int usuarios_ = 0;
};

// The edit rewrites the whole row: turning it into the default or switching it off through the
// edit asks the same rights as the actions of their own, and a refusal leaves the row as it was.
TEST_F(EstoqueDireitosTest, AWarehouseEditAsksTheRightsOfTheFlagsItChanges) {
  ArmazemRepository repo(db(), outbox);
  ArmazemProvider armazens(std::make_shared<ArmazemRepository>(db(), outbox));
  const struct Caso {
    const char* nome;
    std::function<void(ArmazemModel&)> muda;
    QStringList codigos;
    const char* recusa;  // the code named, or none
  } casos[] = {
      {"nome", [](ArmazemModel& a) { a.nome = "Fundos"; }, {"WAREHOUSE_EDIT"}, nullptr},
      {"nome", [](ArmazemModel& a) { a.nome = "Fundos"; }, {}, "WAREHOUSE_EDIT"},
      {"padrão", [](ArmazemModel& a) { a.isPadrao = true; }, {"WAREHOUSE_EDIT"}, "WAREHOUSE_SET_DEFAULT"},
      {"inativo", [](ArmazemModel& a) { a.ativo = false; }, {"WAREHOUSE_EDIT"}, "WAREHOUSE_DISABLE"},
      {"inativo", [](ArmazemModel& a) { a.ativo = false; }, {"WAREHOUSE_EDIT", "WAREHOUSE_DISABLE"}, nullptr},
      {"padrão", [](ArmazemModel& a) { a.isPadrao = true; }, {"WAREHOUSE_EDIT", "WAREHOUSE_SET_DEFAULT"}, nullptr},
  };
  const QString padraoAntes = padraoDaLoja();
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.nome) + " com " + c.codigos.join(',').toStdString());
    entrarCom(c.codigos);
    const QString antes = repo.getById("arm-deposito") ? repo.getById("arm-deposito")->nome : QString();
    ArmazemModel a = *repo.getById(QStringLiteral("arm-deposito"));
    c.muda(a);
    const bool feito = armazens.atualizarArmazem(a);
    if (c.recusa) {
      EXPECT_FALSE(feito);
      EXPECT_TRUE(armazens.erro().value_or("").contains(QLatin1String(c.recusa)))
          << armazens.erro().value_or("(nada)").toStdString();
      EXPECT_EQ(padraoDaLoja(), padraoAntes);
      EXPECT_EQ(contar("SELECT COUNT(*) FROM armazens WHERE id = 'arm-deposito' AND ativo = 1 AND nome = ?", {antes}),
                1);
    } else {
      EXPECT_TRUE(feito) << armazens.erro().value_or("").toStdString();
      EXPECT_FALSE(armazens.erro());
    }
    // back as it was, as the program's own work
    AuditContext::clear();
    {
      const auto preparo = preparoDoTeste();
      db()->execute("UPDATE armazens SET ativo = 1, is_padrao = 0, nome = 'Depósito' WHERE id = 'arm-deposito'");
    }
    {
      const auto preparo = preparoDoTeste();
      repo.definirPadrao(padraoAntes, QStringLiteral("filial-matriz"));
    }
  }
  // a new warehouse made the default replaces the store's default: that right too
  entrarCom({"WAREHOUSE_CREATE"});
  EXPECT_FALSE(
      armazens.criarArmazem("Novo", std::nullopt, TipoArmazem::DEPOSITO, true, "empresa-principal", "filial-matriz"));
  EXPECT_TRUE(armazens.erro().value_or("").contains(QLatin1String("WAREHOUSE_SET_DEFAULT")));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM armazens WHERE nome = 'Novo'"), 0);
  EXPECT_TRUE(
      armazens.criarArmazem("Novo", std::nullopt, TipoArmazem::DEPOSITO, false, "empresa-principal", "filial-matriz"));
}

// The stock and supervisor profiles move goods with the older transfer right; anyone else
// needs the warehouses' one, and a refused transfer moves nothing.
TEST_F(EstoqueDireitosTest, ATransferNeedsEitherTransferRight) {
  ArmazemProvider armazens(std::make_shared<ArmazemRepository>(db(), outbox));
  TransferenciaArmazemItemModel i;
  i.produtoId = QStringLiteral("p1");
  i.quantidade = 2;
  const auto transferir = [&] {
    return recusaDe([&] {
      armazens.transferir("arm-deposito", armazem, "empresa-principal", "filial-matriz", "filial-matriz", {i}, {});
    });
  };
  const struct {
    QStringList codigos;
    bool move;
  } casos[] = {{{}, false}, {{"STOCK_VIEW"}, false}, {{"STOCK_TRANSFER"}, true}, {{"WAREHOUSE_TRANSFER"}, true}};
  double origem = 10;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigos.join(',').toStdString());
    entrarCom(c.codigos);
    const std::optional<QString> r = transferir();
    if (c.move) {
      EXPECT_FALSE(r) << r->toStdString();
      origem -= 2;
    } else {
      EXPECT_TRUE(r && r->contains(QLatin1String("WAREHOUSE_TRANSFER"))) << r.value_or("(transferiu)").toStdString();
    }
    EXPECT_DOUBLE_EQ(saldo(armazem), origem);
    EXPECT_DOUBLE_EQ(saldo("arm-deposito"), 10 - origem);
  }
}

// Whoever approves sees what waits for approval, and the approval is recorded as the user
// logged in now, whatever model the screen passed; without either right the list is refused.
TEST_F(EstoqueDireitosTest, ThePendingListOpensForTheApproverWhoIsTheOneRecorded) {
  AjusteEstoqueProvider ajustes(std::make_shared<AjusteEstoqueRepository>(db(), outbox));
  RegistroAjusteEstoque r;
  r.armazemId = armazem;
  r.empresaId = QStringLiteral("empresa-principal");
  r.filialId = QStringLiteral("filial-matriz");
  AjusteEstoqueItemModel item(3);
  item.produtoId = QStringLiteral("p1");
  r.itens = {item};
  r.motivo.id = QStringLiteral("motivo-quebra");
  r.tipo = TipoAjusteEstoque::QUEBRA;

  // a breakage needs no approval of its own; its author may not make it effective
  entrarCom({"STOCK_LOSS_CREATE"});
  const auto a = ajustes.registrarAjuste(r, usuario);
  ASSERT_TRUE(a) << ajustes.erro().value_or("").toStdString();
  EXPECT_EQ(a->status, StatusAjusteEstoque::PENDING_APPROVAL);
  EXPECT_DOUBLE_EQ(saldo(armazem), 10);

  entrarCom({"STOCK_VIEW"});
  EXPECT_FALSE(ajustes.carregarPendentes(QStringLiteral("filial-matriz")));
  EXPECT_TRUE(ajustes.erro().value_or("").contains(QLatin1String("STOCK_ADJUSTMENT_VIEW")));
  EXPECT_TRUE(ajustes.pendentes().isEmpty());

  entrarCom({"STOCK_LOSS_APPROVE"});
  const QString aprovador = usuario.id;
  ASSERT_TRUE(ajustes.carregarPendentes(QStringLiteral("filial-matriz"))) << ajustes.erro().value_or("").toStdString();
  ASSERT_EQ(ajustes.pendentes().size(), 1);
  UsuarioModel outro;
  outro.id = QStringLiteral("usr-outro");
  outro.isAdmin = true;
  ASSERT_TRUE(ajustes.aprovarAjuste(a->id, outro)) << ajustes.erro().value_or("").toStdString();
  EXPECT_EQ(
      db()->rawQuery("SELECT approved_by FROM ajustes_estoque WHERE id = ?", {a->id}).value(0).value("approved_by"),
      QVariant(aprovador));
  EXPECT_DOUBLE_EQ(saldo(armazem), 7);

  // with both rights the author's breakage takes effect at once
  entrarCom({"STOCK_LOSS_CREATE", "STOCK_ADJUSTMENT_CONFIRM"});
  r.itens = {AjusteEstoqueItemModel(2)};  // under a third of what is left, or its size asks approval
  r.itens.first().produtoId = QStringLiteral("p1");
  const auto b = ajustes.registrarAjuste(r, usuario);
  ASSERT_TRUE(b) << ajustes.erro().value_or("").toStdString();
  EXPECT_EQ(b->status, StatusAjusteEstoque::CONFIRMED);
  EXPECT_DOUBLE_EQ(saldo(armazem), 5);
}

// An entry changes its warehouse when the goods go anywhere but the store's default: chosen at
// the entry or carried by the note; into the default it needs only the entry's own right.
TEST_F(EstoqueDireitosTest, AnEntryIntoAnotherWarehouseThanTheDefaultNeedsTheRight) {
  const QString padrao = padraoDaLoja();
  const struct {
    const char* escolhido;  // at the entry; empty: none chosen
    const char* daNota;     // the note's own warehouse
    bool pede;
  } casos[] = {{"arm-deposito", "PADRAO", true},
               {"", "arm-deposito", true},
               {"", "PADRAO", false},
               {"PADRAO_DA_LOJA", "PADRAO", false}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.escolhido) + " / " + c.daNota);
    AuditContext::clear();
    PreEntradaModel pre;
    pre.id = QStringLiteral("pe-%1").arg(++n);
    pre.empresaId = QStringLiteral("empresa-principal");
    pre.chaveNfe = QStringLiteral("3526011234567800019555001000000%1100000001").arg(n, 3, 10, QLatin1Char('0'));
    pre.numeroNfe = QString::number(n);
    pre.depositoPadraoId = QString::fromLatin1(c.daNota);
    {
      const auto preparo = preparoDoTeste();
      PreEntradaRepository(db(), outbox).salvarPreEntradaCompleta(pre);
    }
    entrarCom({"ENTRY_CONFIRM"});
    OpcoesEntradaDefinitiva o;
    o.filialId = QStringLiteral("filial-matriz");
    const QString escolhido = QString::fromLatin1(c.escolhido);
    if (!escolhido.isEmpty()) o.armazemId = escolhido == QLatin1String("PADRAO_DA_LOJA") ? padrao : escolhido;
    const std::optional<QString> r = recusaDe([&] { PreEntradaService::instance().finalizarEntradaDireta(pre.id, o); });
    EXPECT_EQ(r.has_value(), c.pede) << r.value_or("(sem recusa)").toStdString();
    if (r) EXPECT_TRUE(r->contains(QLatin1String("STOCK_WAREHOUSE_CHANGE"))) << r->toStdString();
  }
}

}  // namespace
