// The payment settings screen's card machines written by whoever manages the company: a logged-in
// user without that right binds or removes nothing; with it the machine is bound or removed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "doubles/outbox_teste.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

// Hosts the payment settings screen and rebuilds it for each user. entrarCom() logs in a new user
// with just the given rights, abrir() replaces the screen with one created under that login, and
// contar() reads the effect straight from the database.
class DireitosMaquininhasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // Needs the model database to hold a main company, since the result is dereferenced unchecked.
    empresa_ = EmpresaRepository(db()).getEmpresaPrincipal()->id;
    host_.resize(1280, 900);
    host_.show();
  }
  void TearDown() override {
    // The screen goes before the database is closed. It is a child of host_, which would otherwise
    // keep it until the fixture itself is destroyed.
    delete tela_;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->deleteLater();
    QCoreApplication::processEvents();
    AuditContext::clear();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // The counter gives each login a new name, m1, m2 and so on, so rights granted to one user never
  // add up with another's.
  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db(), usuarioComDireitos(db(), QStringLiteral("m%1").arg(++usuarios_), codigos));
  }
  ConfiguracoesPagamentosScreen* abrir() {
    ConfiguracoesPagamentosScreen::Dependencias d;
    d.database = db();
    d.outbox = &outbox_;
    // One screen at a time: the one opened under the previous user is gone before the new one is
    // built. On the first call the pointer is null and delete does nothing.
    delete tela_;
    tela_ = new ConfiguracoesPagamentosScreen(d, &host_);
    tela_->resize(1280, 860);
    tela_->show();
    QCoreApplication::processEvents();
    return tela_;
  }
  // A query without a value gives -1, which matches neither the 0 nor the 1 the test expects, so
  // it cannot pass for a result.
  qint64 contar(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }

  QTemporaryDir dir_;
  QString empresa_;
  OutboxDeTeste outbox_;
  // Becomes null by itself if the screen is destroyed elsewhere, so the deletes above never meet a
  // dangling pointer.
  QPointer<ConfiguracoesPagamentosScreen> tela_;
  QWidget host_;
  int usuarios_ = 0;
};

TEST_F(DireitosMaquininhasTest, BindingAndRemovingAMachineAskTheCompanysRight) {
  // stored as the test's own work, with nobody logged in
  PagamentoTerminalModel m(empresa_, PaymentProviderType::STONE, QStringLiteral("S-91"), QStringLiteral("Balcão"));
  {
    const auto preparo = preparoDoTeste();
    PagamentoTerminalRepository(db(), &outbox_).save(m);
  }
  const auto lojas = FilialRepository(db()).listarAtivas(empresa_);
  // first() below needs at least one branch.
  ASSERT_FALSE(lojas.isEmpty());
  ComputadorModel caixa(empresa_, lojas.first().id, QStringLiteral("Caixa B"));
  {
    const auto preparo = preparoDoTeste();
    FilialRepository(db()).adicionarComputador(caixa);
  }

  // Each case pairs an action with a query that counts 0 before it took effect and 1 after. The
  // lambdas refer to m and caixa, which live to the end of the test.
  const struct Caso {
    const char* nome;
    std::function<void(ConfiguracoesPagamentosScreen*)> age;
    QString efeito;  // 1 once done
  } casos[] = {
      {"vincular ao caixa", [&](ConfiguracoesPagamentosScreen* t) { t->vincularTerminalAoPdv(m, caixa.id); },
       QStringLiteral("SELECT COUNT(*) FROM payment_terminals WHERE id = '%1' AND caixa_padrao_id = '%2'")
           .arg(m.id, caixa.id)},
      {"remover", [&](ConfiguracoesPagamentosScreen* t) { t->removerTerminal(m.id); },
       QStringLiteral("SELECT COUNT(*) FROM payment_terminals WHERE id = '%1' AND deletado_em IS NOT NULL").arg(m.id)},
  };
  // Both cases work on the same machine, so their order matters: it is bound first and removed
  // last. Within a case the refused attempt comes first, because once the action is done a count
  // of 0 could no longer show the refusal.
  for (const Caso& c : casos) {
    entrarCom({QStringLiteral("FINANCIAL_VIEW")});
    c.age(abrir());
    EXPECT_EQ(contar(c.efeito), 0) << c.nome;
    entrarCom({QStringLiteral("COMPANY_MANAGE")});
    c.age(abrir());
    EXPECT_EQ(contar(c.efeito), 1) << c.nome;
  }
}

}  // namespace
