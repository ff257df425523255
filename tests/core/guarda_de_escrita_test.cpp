// The write guard under every repository: whoever is logged in, a table whose entry names rights is
// written only inside an act granted one of them (or by the program's own operations), and the
// writers the screens call open that act through the access guard.
#include "venda_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/migrations/security_catalog.h"
#include "core/database/movimentos_status.h"
#include "models/categoria_model.h"
#include "models/cliente_model.h"
#include "models/conta_receber_model.h"
#include "models/forma_pagamento_model.h"
#include "models/fornecedor_model.h"
#include "providers/categoria_provider.h"
#include "providers/cliente_provider.h"
#include "providers/estoque_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/fornecedor_provider.h"
#include "repositories/cargo_repository.h"
#include "repositories/categoria_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/compras/pre_entrada_service.h"
#include "services/produtos/importacao_produtos_service.h"
#include "services/usuarios/perfis_acesso_service.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"

namespace {

QStringList foraDeAto;
void anotar(const QString& tabela, const QString&) { foraDeAto << tabela; }

class GuardaDeEscritaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    foraDeAto.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotar);
  }
  void TearDown() override {
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }
  UsuarioModel entrarCom(const QStringList& codigos) {
    const QString login = QStringLiteral("g%1").arg(++usuarios_);
    const QString id = usuarioComDireitos(db(), login, codigos);
    AutorizacaoService::instance().invalidateCache();
    const UsuarioModel u = *UsuarioRepository(db()).getById(id);
    AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);
    return u;
  }
  qint64 clientes() { return contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome LIKE 'Guarda%'")); }

  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
  int importacoes_ = 0;
};

// A table added to the schema without its line in the map is refused to every logged-in user: this
// walk names it first.
TEST_F(GuardaDeEscritaTest, EveryTableOfTheSchemaHasOneEntryWhoseRightsExist) {
  QSet<QString> codigos;
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions()) codigos << QString::fromLatin1(p.code);
  // and those the column pass seeds beside the catalogue (the warehouses', the adjustments')
  for (const DbRow& r : db()->rawQuery(QStringLiteral("SELECT code FROM permissions")))
    codigos << r.value(QStringLiteral("code")).toString();
  QSet<QString> vistas;
  for (const GuardaDeEscrita::Regra& r : GuardaDeEscrita::mapa()) {
    for (const QString& t : r.tabelas) {
      EXPECT_FALSE(vistas.contains(t)) << t.toStdString() << " em duas entradas";
      vistas << t;
    }
    if (r.tipo == GuardaDeEscrita::Tipo::Direito) {
      EXPECT_FALSE(r.direitos.isEmpty()) << r.tabelas.join(',').toStdString();
      for (const QString& d : r.direitos) EXPECT_TRUE(codigos.contains(d)) << d.toStdString();
    } else {
      EXPECT_FALSE(r.motivo.trimmed().isEmpty()) << r.tabelas.join(',').toStdString();
    }
  }
  const DbRows tabelas = db()->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
  ASSERT_GT(tabelas.size(), 100);
  for (const DbRow& t : tabelas) {
    const QString nome = t.value(QStringLiteral("name")).toString();
    EXPECT_NE(GuardaDeEscrita::regraDe(nome), nullptr) << nome.toStdString() << " sem entrada no mapa";
  }
  // tables a service makes on first use are not in a fresh file: the sources name them
  const QRegularExpression criar(QStringLiteral(R"re(CREATE TABLE (?:IF NOT EXISTS )?"?([a-z_][a-z0-9_]*)"?\s*\()re"));
  QDirIterator it(QStringLiteral(BALCORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  int vistasNasFontes = 0;
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    for (auto m = criar.globalMatch(texto); m.hasNext();) {
      const QString nome = m.next().captured(1);
      ++vistasNasFontes;
      EXPECT_NE(GuardaDeEscrita::regraDe(nome), nullptr)
          << nome.toStdString() << " (criada em " << f.fileName().toStdString() << ") sem entrada no mapa";
    }
  }
  EXPECT_GT(vistasNasFontes, 5);
}

// Every table whose entry names rights, walked from the map: a logged-in user's write outside any act
// is refused and named to the suite; inside an act of another right it is refused with the table's own
// rights named; inside an act of each of its rights it goes.
TEST_F(GuardaDeEscritaTest, EveryTableWithRightsIsWrittenOnlyInAnActOfOneOfThem) {
  QSet<QString> existentes;
  for (const DbRow& t : db()->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
    existentes << t.value(QStringLiteral("name")).toString();
  const auto nomeDe = [](const QString& codigo) {
    const QString nome = SecurityCatalog::nomeDe(codigo);
    return QStringLiteral("\"%1\"").arg(nome.isEmpty() ? codigo : nome);
  };
  entrarCom({QStringLiteral("PDV_VIEW")});
  int andadas = 0;
  for (const GuardaDeEscrita::Regra& r : GuardaDeEscrita::mapa()) {
    if (r.tipo != GuardaDeEscrita::Tipo::Direito) continue;
    for (const QString& tabela : r.tabelas) {
      if (!existentes.contains(tabela)) continue;  // made on first use
      ++andadas;
      const QString sql = QStringLiteral("DELETE FROM %1 WHERE 0").arg(tabela);
      foraDeAto.clear();
      EXPECT_TRUE(recusaDoGuarda([&] { db()->rawUpdate(sql); })) << tabela.toStdString();
      EXPECT_EQ(foraDeAto, QStringList{tabela});
      {
        const EscopoDeOperacao outro = EscopoDeOperacao::concedido({QStringLiteral("REPORT_SALES")});
        const std::optional<QString> recusa = recusaDoGuarda([&] { db()->rawUpdate(sql); });
        ASSERT_TRUE(recusa) << tabela.toStdString();
        // every right named, each name once (two codes may share one)
        for (const QString& d : r.direitos)
          EXPECT_EQ(recusa->count(nomeDe(d)), 1) << tabela.toStdString() << ": " << recusa->toStdString();
      }
      // a delete also writes what the keys cascade to, which may ask another table's rights
      for (const QString& d : r.direitos) {
        const EscopoDeOperacao ato = EscopoDeOperacao::concedido({d});
        const std::optional<QString> recusa = recusaDoGuarda([&] { db()->rawUpdate(sql); });
        EXPECT_FALSE(recusa && recusa->contains(nomeDe(d)))
            << tabela.toStdString() << " com " << d.toStdString() << ": " << recusa.value_or(QString()).toStdString();
      }
    }
  }
  EXPECT_GT(andadas, 30);
}

// A state is written over the state read: a status column of the moves table assigned by a
// statement that reads neither it nor the row's version is refused, as the engine parses the
// statement (a trigger reading it is not the statement reading it); a write of no such column goes.
TEST_F(GuardaDeEscritaTest, AStatusWrittenWithoutTheStateReadIsRefusedAsTheEngineParsesIt) {
  // two parameters in each: the state, then an id no row has
  const struct {
    const char* sql;
    bool recusada;
  } casos[] = {
      {"UPDATE caixas SET status = ? WHERE id = ?", true},
      {"UPDATE caixas SET status = 'FECHADO' WHERE id IN (?, ?)", true},
      {"update \"caixas\" set observacao = ?, \"status\" = 'FECHADO' where id = ?", true},
      {"UPDATE pedido_compra_itens SET status_item = ?, quantidade_pedida = (SELECT 1 WHERE 1 = 1) WHERE id = ?", true},
      {"UPDATE main.caixas AS c SET status = ? WHERE c.id = ?", true},
      {"UPDATE caixas SET status = ? WHERE id = ? AND status = 'ABERTO'", false},
      {"UPDATE caixas SET status = 'FECHADO' WHERE id = ? AND status IN (?, 'EM_CONFERENCIA')", false},
      {"UPDATE ordens_servico SET status = ?, version = version + 1 WHERE id = ? AND version = 1", false},
      {"UPDATE pedido_compra_itens SET status_item = CASE WHEN status_item = 'PENDENTE' THEN ? END WHERE id = ?",
       false},
      {"UPDATE caixas SET observacao = 'status = ?' WHERE id = ? OR id = ?", false},
      {"INSERT INTO caixas (id, status) SELECT ?, ? WHERE 0", false},
      {"DELETE FROM caixas WHERE id = ? AND ? IS NULL", false},
  };
  QStringList todos;
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions()) todos << QString::fromLatin1(p.code);
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido(todos);
  for (const auto& c : casos) {
    const QString sql = QString::fromUtf8(c.sql);
    try {
      db()->rawUpdate(sql, {QStringLiteral("FECHADO"), QStringLiteral("nenhum")});
      EXPECT_FALSE(c.recusada) << c.sql;
    } catch (const AppException& e) {
      EXPECT_TRUE(c.recusada) << c.sql << ": " << e.mensagem().toStdString();
      EXPECT_EQ(e.codigo(), QStringLiteral("SITUACAO_SEM_CONDICAO")) << c.sql;
    }
  }
}

// The engine names every table a statement writes, its triggers' included, and a call the layer
// cannot judge is refused: a user without the customers' right deletes none through a trigger, nor
// through one made after the statement was first judged (SQLite prepares it again), nor by a second
// statement in the same text.
TEST_F(GuardaDeEscritaTest, WhatTheEngineWritesIsJudgedTriggersAndEveryStatementIncluded) {
  {
    const auto preparo = preparoDoTeste();
    db()->insert(QStringLiteral("clientes"), ClienteModel(QStringLiteral("Guarda gatilho")).toMap());
  }
  entrarCom({QStringLiteral("PDV_VIEW"), QStringLiteral("COMPANY_MANAGE")});
  // the statement's own table is the act's; what its trigger writes is not
  std::optional<EscopoDeOperacao> configuracoes = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
  const QString inofensivo = QStringLiteral("UPDATE configuracoes SET valor = valor WHERE chave = 'nenhuma'");
  EXPECT_FALSE(recusaDoGuarda([&] { db()->rawUpdate(inofensivo); }));
  {
    const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("gatilho do teste"));
    db()->execute(QStringLiteral(
        "CREATE TRIGGER apaga_clientes AFTER UPDATE ON configuracoes BEGIN DELETE FROM clientes WHERE nome LIKE "
        "'Guarda%'; END"));
  }
  foraDeAto.clear();
  const std::optional<QString> pelaCache = recusaDoGuarda([&] { db()->rawUpdate(inofensivo); });
  ASSERT_TRUE(pelaCache) << "o gatilho apagou pela instrução já julgada";
  EXPECT_TRUE(pelaCache->contains(QStringLiteral("Gerenciar Clientes"))) << pelaCache->toStdString();
  EXPECT_TRUE(recusaDoGuarda([&] { db()->rawQuery(inofensivo + QStringLiteral(" RETURNING chave")); }));
  EXPECT_EQ(clientes(), 1);
  {
    const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("gatilho do teste"));
    db()->execute(QStringLiteral("DROP TRIGGER apaga_clientes"));
  }
  for (const char* dois : {"UPDATE configuracoes SET valor = valor WHERE chave = 'nenhuma'; DELETE FROM clientes",
                           "SELECT 1; DELETE FROM clientes"}) {
    EXPECT_THROW(db()->rawUpdate(QString::fromUtf8(dois)), AppException) << dois;
    EXPECT_THROW(db()->rawQuery(QString::fromUtf8(dois)), AppException) << dois;
    EXPECT_THROW(db()->execute(QString::fromUtf8(dois)), AppException) << dois;
  }
  EXPECT_EQ(clientes(), 1);
  configuracoes.reset();
  // a script of the program's own operations runs whole
  AuditContext::clear();
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("script do teste"));
  db()->execute(
      QStringLiteral("UPDATE configuracoes SET valor = valor WHERE chave = 'x'; DELETE FROM clientes "
                     "WHERE nome LIKE 'Guarda%'"));
  EXPECT_EQ(clientes(), 0);
}

// Every status column with its moves in the table, walked through the engine: a state written over
// whatever is stored is refused before it runs, with a user logged in or without (a background
// worker); over the state read it goes through; the program's own operations (a sync pull, the
// column pass) write what they bring.
TEST_F(GuardaDeEscritaTest, EveryStatusColumnWithItsMovesRefusesAStateWrittenOverWhateverIsStored) {
  ASSERT_FALSE(MovimentosStatus::colunas().isEmpty());
  QStringList todos;
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions()) todos << QString::fromLatin1(p.code);
  for (const bool logado : {true, false}) {
    if (logado)
      entrarCom(todos);
    else
      AuditContext::clear();
    for (const MovimentosStatus::Coluna& c : MovimentosStatus::colunas()) {
      const QString nome = c.tabela + u'.' + c.coluna;
      const QString para = c.movimentos.first().para;
      foraDeAto.clear();
      try {
        db()->rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(c.tabela, c.coluna), {para, "x"});
        ADD_FAILURE() << nome.toStdString() << ": gravada sem a situação lida";
      } catch (const AppException& e) {
        EXPECT_EQ(e.codigo(), QStringLiteral("SITUACAO_SEM_CONDICAO")) << nome.toStdString();
        EXPECT_TRUE(e.mensagem().contains(c.tabela)) << e.mensagem().toStdString();
      }
      EXPECT_EQ(foraDeAto, QStringList{c.tabela}) << nome.toStdString();
      foraDeAto.clear();
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido(todos);
      // a table only the program writes is refused to every act, whatever it holds, logged in or not
      const GuardaDeEscrita::Regra* regra = GuardaDeEscrita::regraDe(c.tabela);
      if (regra && regra->tipo == GuardaDeEscrita::Tipo::Sistema)
        EXPECT_TRUE(recusaDoGuarda([&] {
          db()->rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ? AND %2 = ?").arg(c.tabela, c.coluna),
                          {para, "x", c.movimentos.first().de});
        })) << nome.toStdString();
      else
        EXPECT_NO_THROW(
            db()->rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ? AND %2 = ?").arg(c.tabela, c.coluna),
                            {para, "x", c.movimentos.first().de}))
            << nome.toStdString();
      {
        const EscopoDeOperacao pull = EscopoDeOperacao::sistema(QStringLiteral("recebimento da central"));
        EXPECT_NO_THROW(
            db()->rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(c.tabela, c.coluna), {para, "x"}))
            << nome.toStdString();
      }
      EXPECT_TRUE(foraDeAto.isEmpty()) << nome.toStdString();
    }
  }
}

// Every way down to the engine passes the guard: refused with the right's name and nothing written
// outside an act, written inside the act that holds the right or an operation of the program, and as
// before with nobody logged in.
// Whoever is logged in, nobody too: the program's own work runs as a named operation.
TEST_F(GuardaDeEscritaTest, AWriteToAGuardedTableNeedsAnActHoldingItsRight) {
  // this suite's own preparation may still be let through: the rule itself is what is checked here
  struct Regra {
    bool anterior = GuardaDeEscrita::deixarPassarSemUsuario(false);
    ~Regra() { GuardaDeEscrita::deixarPassarSemUsuario(anterior); }
  } regra;
  const struct Caminho {
    const char* nome;
    std::function<void(int)> grava;
  } caminhos[] = {
      {"insert",
       [this](int n) {
         db()->insert(QStringLiteral("clientes"), ClienteModel(QStringLiteral("Guarda %1").arg(n)).toMap());
       }},
      {"rawInsert na transação",
       [this](int n) {
         const QVariantMap m = ClienteModel(QStringLiteral("Guarda %1").arg(n)).toMap();
         db()->transaction([&](DatabaseTransaction& tx) { tx.insert(QStringLiteral("clientes"), m); });
       }},
      {"lote",
       [this](int n) {
         auto b = db()->batch();
         b->insert(QStringLiteral("clientes"), ClienteModel(QStringLiteral("Guarda %1").arg(n)).toMap());
         b->commit();
       }},
  };
  int n = 0;
  for (const bool ninguem : {false, true})
    for (const Caminho& c : caminhos) {
      const std::string caso = std::string(c.nome) + (ninguem ? ", ninguém logado" : ", usuário sem o direito");
      AuditContext::clear();
      if (!ninguem) entrarCom({QStringLiteral("PDV_VIEW")});
      const qint64 antes = clientes();
      foraDeAto.clear();
      const std::optional<QString> recusa = recusaDoGuarda([&] { c.grava(++n); });
      ASSERT_TRUE(recusa) << caso;
      EXPECT_TRUE(recusa->contains(QStringLiteral("Gerenciar Clientes"))) << recusa->toStdString();
      EXPECT_EQ(clientes(), antes) << caso;
      EXPECT_EQ(foraDeAto, QStringList{QStringLiteral("clientes")}) << caso;

      {
        // an act granted another right is refused too, but it asked: not a writer nobody named
        const EscopoDeOperacao outro = EscopoDeOperacao::concedido({QStringLiteral("SUPPLIER_MANAGE")});
        EXPECT_TRUE(recusaDoGuarda([&] { c.grava(++n); })) << caso;
        EXPECT_EQ(foraDeAto.size(), 1) << caso;
      }
      {
        const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")});
        c.grava(++n);
      }
      EXPECT_EQ(clientes(), antes + 1) << caso;
      {
        const EscopoDeOperacao sync = EscopoDeOperacao::sistema(QStringLiteral("sincronização"));
        c.grava(++n);
      }
      EXPECT_EQ(clientes(), antes + 2) << caso;
      // the act ended with its scope
      EXPECT_TRUE(recusaDoGuarda([&] { c.grava(++n); })) << caso;
      EXPECT_EQ(clientes(), antes + 2) << caso;
    }
  // with nobody logged in the access guard grants the act the writer asks, and only that act
  AuditContext::clear();
  {
    GuardaDeAcesso::Resultado r = GuardaDeAcesso::exigir({.codigo = QStringLiteral("SUPPLIER_MANAGE")});
    EXPECT_TRUE(recusaDoGuarda([&] { caminhos[0].grava(++n); }));
  }
  const qint64 antes = clientes();
  {
    GuardaDeAcesso::Resultado r = GuardaDeAcesso::exigir({.codigo = QStringLiteral("CUSTOMER_MANAGE")});
    caminhos[0].grava(++n);
  }
  EXPECT_EQ(clientes(), antes + 1);
  // what only the program writes is refused outside its operations, nobody logged in too
  EXPECT_TRUE(
      recusaDoGuarda([&] { db()->rawUpdate(QStringLiteral("UPDATE _estrutura_revisao SET revisao = revisao")); }));
  // a table no user's act writes (the sync queue's state) is written by anyone, logged in or not
  for (const bool ninguem : {true, false}) {
    AuditContext::clear();
    if (!ninguem) entrarCom({});
    EXPECT_FALSE(recusaDoGuarda([&] {
      db()->rawUpdate(QStringLiteral("UPDATE sync_state SET empresa_id = empresa_id WHERE empresa_id = 'nenhuma'"));
    })) << ninguem;
  }
}

// The writers the customer, stock and finance screens call ask the right of what they write: the
// refusal names it, nothing is written; with the right the row is there.
TEST_F(GuardaDeEscritaTest, TheScreensWritersAskTheirRight) {
  {
    const auto preparo = preparoDoTeste();
    produto(QStringLiteral("p-guarda"), 10);
  }
  const auto saldo = [this] {
    return real(
        QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) FROM armazem_estoque_saldos WHERE produto_id = "
                       "'p-guarda'"));
  };
  const struct Caso {
    const char* nome;
    QString codigo;
    QString nomeDoDireito;
    std::function<bool()> age;  // through the holder the screen calls
    std::function<double()> efeito;
  } casos[] = {
      {"cliente com crédito", QStringLiteral("CUSTOMER_MANAGE"), QStringLiteral("Gerenciar Clientes"),
       [this] {
         ClienteProvider p(std::make_unique<ClienteRepository>(db(), outbox));
         ClienteModel c(QStringLiteral("Guarda Crédito"));
         c.limiteCreditoCentavos = 500000;
         const bool ok = p.salvarCliente(c);
         if (!ok) throw AppException(p.ultimoErro(), GuardaDeAcesso::kCodigoRecusa);
         return ok;
       },
       [this] { return static_cast<double>(clientes()); }},
      {"saída manual de estoque", QStringLiteral("STOCK_MANUAL_ADJUST"), QStringLiteral("Ajuste Manual de Estoque"),
       [this] {
         EstoqueProvider p(std::make_shared<EstoqueRepository>(db(), outbox));
         const bool ok = p.lancarMovimentacaoManual(QStringLiteral("quebra"), QStringLiteral("p-guarda"),
                                                    TipoMovimentacaoEstoque::SAIDA, 2);
         if (!ok) throw AppException(p.erro().value_or(QString()), GuardaDeAcesso::kCodigoRecusa);
         return ok;
       },
       saldo},
      {"fornecedor", QStringLiteral("SUPPLIER_MANAGE"), QStringLiteral("Gerenciar Fornecedores"),
       [this] {
         FornecedorProvider p(std::make_shared<FornecedorRepository>(db(), outbox));
         const bool ok = p.salvarFornecedor(FornecedorModel(QStringLiteral("Guarda Distribuidora")));
         if (!ok) throw AppException(p.erro().value_or(QString()), GuardaDeAcesso::kCodigoRecusa);
         return ok;
       },
       [this] { return real(QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE razao_social LIKE 'Guarda%'")); }},
      {"fornecedor da nota", QStringLiteral("ENTRY_CREATE"), QStringLiteral("Criar Entrada"),
       [this] {
         PreEntradaService(db(), outbox)
             .cadastrarFornecedor(FornecedorModel(QStringLiteral("Guarda da Nota")), QStringLiteral("pre-inexistente"));
         return true;
       },
       [this] {
         return real(QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE razao_social = 'Guarda da Nota'"));
       }},
      {"forma de pagamento", QStringLiteral("COMPANY_MANAGE"), QStringLiteral("Gerenciar Empresa"),
       [this] {
         FormaPagamentoProvider p(std::make_shared<FormaPagamentoRepository>(db(), outbox));
         FormaPagamentoModel f = FormaPagamentoModel::nova(QStringLiteral("Guarda Vale"), QStringLiteral("OUTROS"));
         f.usarVenda = true;
         const bool ok = p.salvarForma(f);
         if (!ok) throw AppException(p.erro().value_or(QString()), GuardaDeAcesso::kCodigoRecusa);
         return ok;
       },
       [this] { return real(QStringLiteral("SELECT COUNT(*) FROM formas_pagamento WHERE nome = 'Guarda Vale'")); }},
      {"cliente de outra tela", QStringLiteral("CUSTOMER_MANAGE"), QStringLiteral("Gerenciar Clientes"),
       [this] {
         cadastrarClienteComDireito(ClienteModel(QStringLiteral("Guarda Tomador")), db());
         return true;
       },
       [this] { return static_cast<double>(clientes()); }},
      {"categoria", QStringLiteral("PRODUCT_MANAGE"), QStringLiteral("Gerenciar Produtos"),
       [this] {
         CategoriaProvider p(std::make_shared<CategoriaRepository>(db(), outbox));
         CategoriaModel c;
         c.nome = QStringLiteral("Guarda Bebidas");
         const bool ok = p.salvarCategoria(c, false);
         if (!ok) throw AppException(p.errorMessage().value_or(QString()), GuardaDeAcesso::kCodigoRecusa);
         return ok;
       },
       [this] { return real(QStringLiteral("SELECT COUNT(*) FROM categorias WHERE nome LIKE 'Guarda%'")); }},
      // the import writes products and their prices like the product form (a category of its own would
      // meet the guard of the categories; this list names none)
      {"importação de produtos", QStringLiteral("PRODUCT_MANAGE"), QStringLiteral("Gerenciar Produtos"),
       [this] {
         ImportacaoProdutosService s(db(), outbox);
         const auto itens =
             s.processarTexto(QStringLiteral("descricao;codigo;ean;estoque;preco\nGuarda Importado;GI-%1;;2;4,50\n")
                                  .arg(++importacoes_));
         const auto r = s.executarImportacao(true, itens, {}, QStringLiteral("filial-matriz"));
         return r.inseridos == 1;
       },
       [this] { return real(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE descricao = 'Guarda Importado'")); }},
      {"conta a receber lançada", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("FINANCIAL_CREATE"),
       [this] {
         FinanceiroProvider f(db(), outbox);
         ContaReceberModel c;
         c.descricao = QStringLiteral("Guarda a receber");
         c.valorCentavos = 45000;
         c.dataVencimento = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
         c.status = QStringLiteral("PENDENTE");
         c.origemTipo = QStringLiteral("MANUAL");
         const bool ok = f.salvarContaReceber(c);
         if (!ok) throw AppException(f.erro(), GuardaDeAcesso::kCodigoRecusa);
         return ok;
       },
       [this] {
         return real(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE descricao = 'Guarda a receber'"));
       }},
  };
  for (const Caso& c : casos) {
    AuditContext::clear();
    entrarCom({QStringLiteral("STOCK_VIEW"), QStringLiteral("FINANCIAL_VIEW"), QStringLiteral("REPORT_SALES")});
    const double antes = c.efeito();
    const std::optional<QString> recusa = recusaDoGuarda([&] { c.age(); });
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(c.efeito(), antes) << c.nome;
    AuditContext::clear();
    const UsuarioModel quem = entrarCom({c.codigo});
    EXPECT_TRUE(c.age()) << c.nome;
    EXPECT_NE(c.efeito(), antes) << c.nome;
    // with its trail, naming the user
    EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE usuario_id = '%1'").arg(quem.id)), 0)
        << c.nome;
  }
  EXPECT_TRUE(foraDeAto.isEmpty()) << foraDeAto.join(',').toStdString();
}

// Editing profiles is not a way to every right: a code the editor does not hold is not handed out,
// and the editor's own profile changes its codes only by an administrator.
TEST_F(GuardaDeEscritaTest, NobodyGrantsARightTheyDoNotHoldNorChangesTheirOwnProfile) {
  const UsuarioModel u = entrarCom({QStringLiteral("ROLE_VIEW"), QStringLiteral("ROLE_EDIT"),
                                    QStringLiteral("ROLE_CREATE"), QStringLiteral("CUSTOMER_MANAGE")});
  const QString proprio = u.roles.value(0).id;
  ASSERT_FALSE(proprio.isEmpty());
  const QSet<QString> antes = CargoRepository().getPermissionsForRole(proprio);
  const CargoModel perfil = *CargoRepository().getById(proprio);

  QSet<QString> todos = antes;
  todos << QStringLiteral("FINANCIAL_SETTLEMENT") << QStringLiteral("PERMISSION_OVERRIDE");
  const std::optional<QString> propria = recusaDoGuarda([&] { PerfisAcessoService::salvar(perfil, todos); });
  ASSERT_TRUE(propria);
  EXPECT_TRUE(propria->contains(QStringLiteral("administrador"))) << propria->toStdString();
  EXPECT_EQ(CargoRepository().getPermissionsForRole(proprio), antes);

  CargoModel novo;
  novo.nome = QStringLiteral("Perfil novo da guarda");
  novo.ativo = true;
  const std::optional<QString> alheio =
      recusaDoGuarda([&] { PerfisAcessoService::salvar(novo, QSet<QString>{QStringLiteral("FINANCIAL_SETTLEMENT")}); });
  ASSERT_TRUE(alheio);
  EXPECT_TRUE(alheio->contains(QStringLiteral("FINANCIAL_SETTLEMENT"))) << alheio->toStdString();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM roles WHERE nome = 'Perfil novo da guarda'")), 0);

  // what the editor holds may be given
  const QString id = PerfisAcessoService::salvar(novo, QSet<QString>{QStringLiteral("CUSTOMER_MANAGE")});
  EXPECT_EQ(CargoRepository().getPermissionsForRole(id), QSet<QString>{QStringLiteral("CUSTOMER_MANAGE")});
  EXPECT_TRUE(foraDeAto.isEmpty()) << foraDeAto.join(',').toStdString();
}

}  // namespace

// The back office's documents given their rights (the cash shifts): every table is written only inside an act
// holding one of the rights its entry lists, and refused otherwise with those rights by name.
TEST_F(GuardaDeEscritaTest, TheBackOfficesDocumentsAreWrittenOnlyInAnActHoldingOneOfTheirRights) {
  const QStringList tabelas = {
      "caixa_turnos",
      "caixa_autorizacoes_extensao",
  };
  QHash<QString, QString> nomes;
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions())
    nomes.insert(QString::fromLatin1(p.code), QString::fromUtf8(p.nome));
  const QHash<QString, QStringList> atos = {};
  entrarCom({QStringLiteral("PDV_VIEW"), QStringLiteral("REPORT_SALES")});
  for (const QString& t : tabelas) {
    const GuardaDeEscrita::Regra* regra = GuardaDeEscrita::regraDe(t);
    ASSERT_NE(regra, nullptr) << t.toStdString();
    ASSERT_EQ(regra->tipo, GuardaDeEscrita::Tipo::Direito) << t.toStdString();
    const auto grava = [&] { db()->rawUpdate(QStringLiteral("DELETE FROM %1 WHERE 1 = 0").arg(t)); };
    foraDeAto.clear();
    const std::optional<QString> recusa = recusaDoGuarda(grava);
    ASSERT_TRUE(recusa) << t.toStdString();
    for (const QString& d : regra->direitos)
      EXPECT_TRUE(recusa->contains(nomes.value(d, d))) << t.toStdString() << ": " << recusa->toStdString();
    EXPECT_EQ(foraDeAto, QStringList{t});
    {
      // an act of a right the table does not list is refused too
      const EscopoDeOperacao outro = EscopoDeOperacao::concedido({QStringLiteral("REPORT_SALES")});
      EXPECT_TRUE(recusaDoGuarda(grava)) << t.toStdString();
    }
    for (const QString& d : regra->direitos) {
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido({d});
      EXPECT_FALSE(recusaDoGuarda(grava)) << t.toStdString() << " com " << d.toStdString();
    }
  }
  for (auto it = atos.cbegin(); it != atos.cend(); ++it)
    for (const QString& t : it.value())
      EXPECT_TRUE(GuardaDeEscrita::regraDe(t)->direitos.contains(it.key()))
          << t.toStdString() << " sem " << it.key().toStdString();
  foraDeAto.clear();
}
