// A supplier, a carrier and a money account edited on two terminals before either pulls, each
// terminal's edit pushed in turn, against the central server's stand-in process: fields changed
// on one terminal only are kept everywhere; a field both changed keeps the value that reached the
// server first, and the other terminal's value waits in its pending tab.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/movimentos_status.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/fornecedor_model.h"
#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "models/transportadora_model.h"
#include "models/veiculo_model.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/plano_conta_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/veiculo_repository.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_service.h"
#include "services/sync_service/sync_versao_edicao.h"
#include "support/preparo_do_teste.h"
#include "terminais_na_central.h"

namespace {

// What a form saves: one column changed over the row it loaded.
using Salvar = std::function<void(const QString& coluna, const QString& valor)>;

// One register kept through its own repository: `criar` makes it on a terminal, `abrir` loads it
// there as its form does and gives the form's save of one changed column.
struct Cadastro {
  const char* tabela;
  std::function<void(TerminalNaCentral&, const QString& id)> criar;
  std::function<Salvar(TerminalNaCentral&, const QString& id)> abrir;
  const char* campoA;  // a's column
  const char* campoB;  // b's, in the case of different fields
};

QVariantMap linha(TerminalNaCentral& t, const char* tabela, const QString& id) {
  const DbRows r = t.db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
  return r.isEmpty() ? QVariantMap() : r.first();
}

// The act the register's screen opens before it saves, with the right it asks.
EscopoDeOperacao atoDoCadastro(const char* codigo) {
  return EscopoDeOperacao::concedido({QString::fromLatin1(codigo)}, QStringLiteral("salvar o cadastro"));
}

void definir(std::optional<QString>& campo, const QString& coluna, const QString& nome, const QString& valor) {
  if (coluna == nome) campo = valor;
}

const QList<Cadastro>& cadastros() {
  static const QList<Cadastro> c = {
      {"fornecedores",
       [](TerminalNaCentral& t, const QString& id) {
         FornecedorModel f("Atacado Bom Preço Ltda", id, id);
         const auto ato = atoDoCadastro("SUPPLIER_MANAGE");
         FornecedorRepository(t.db, *t.fila).insert(f);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         FornecedorModel f = *FornecedorRepository(t.db, *t.fila).getFornecedorById(id);
         return [&t, f](const QString& coluna, const QString& valor) mutable {
           definir(f.nomeFantasia, coluna, "nome_fantasia", valor);
           definir(f.telefone, coluna, "telefone", valor);
           const auto ato = atoDoCadastro("SUPPLIER_MANAGE");
           FornecedorRepository(t.db, *t.fila).update(f);
         };
       },
       "nome_fantasia", "telefone"},
      {"transportadoras",
       [](TerminalNaCentral& t, const QString& id) {
         TransportadoraModel m;
         m.id = id;
         m.razaoSocial = "Transportes Rápidos Ltda";
         m.cnpjCpf = "11222333000181";
         m.logradouro = "Rua das Flores";
         const auto ato = atoDoCadastro("COMPANY_MANAGE");
         TransportadoraRepository({t.db, t.fila.get(), nullptr}).salvar(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         TransportadoraModel m = TransportadoraModel::fromMap(linha(t, "transportadoras", id));
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           definir(m.logradouro, coluna, "logradouro", valor);
           definir(m.telefone, coluna, "telefone", valor);
           const auto ato = atoDoCadastro("COMPANY_MANAGE");
           TransportadoraRepository({t.db, t.fila.get(), nullptr}).salvar(m);
         };
       },
       "logradouro", "telefone"},
      {"locais_conta",
       [](TerminalNaCentral& t, const QString& id) {
         LocalContaModel m;
         m.id = id;
         m.nome = "Banco da loja";
         m.tipo = "CONTA_CORRENTE";
         const auto ato = atoDoCadastro("FINANCIAL_CREATE");
         LocalContaRepository(t.db, *t.fila).insert(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         LocalContaModel m = LocalContaModel::fromMap(linha(t, "locais_conta", id));
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           definir(m.descricao, coluna, "descricao", valor);
           definir(m.agencia, coluna, "agencia", valor);
           const auto ato = atoDoCadastro("FINANCIAL_EDIT_MANUAL");
           LocalContaRepository(t.db, *t.fila).update(m);
         };
       },
       "descricao", "agencia"},
      // two-way tables outside the first registers: the server holds them to their versions as
      // the registry says, not by a list of its own
      {"veiculos",
       [](TerminalNaCentral& t, const QString& id) {
         VeiculoModel m;
         m.id = id;
         m.placa = "ABC1D23";
         const auto ato = atoDoCadastro("COMPANY_MANAGE");
         VeiculoRepository({t.db, t.fila.get(), nullptr}).salvar(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         VeiculoModel m = VeiculoModel::fromMap(linha(t, "veiculos", id));
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           definir(m.observacao, coluna, "observacao", valor);
           definir(m.proprietarioNome, coluna, "proprietario_nome", valor);
           const auto ato = atoDoCadastro("COMPANY_MANAGE");
           VeiculoRepository({t.db, t.fila.get(), nullptr}).salvar(m);
         };
       },
       "observacao", "proprietario_nome"},
      {"plano_contas",
       [](TerminalNaCentral& t, const QString& id) {
         PlanoContaModel m;
         m.id = id;
         m.nome = "Despesas com frete";
         m.tipo = "DESPESA";
         const auto ato = atoDoCadastro("FINANCIAL_CREATE");
         PlanoContaRepository(t.db, *t.fila).insert(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         PlanoContaModel m = *PlanoContaRepository(t.db, *t.fila).getById(id);
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           if (coluna == "nome") m.nome = valor;
           definir(m.descricao, coluna, "descricao", valor);
           const auto ato = atoDoCadastro("FINANCIAL_EDIT_MANUAL");
           PlanoContaRepository(t.db, *t.fila).update(m);
         };
       },
       "descricao", "nome"},
  };
  return c;
}

class SyncMesclaCadastrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-cadastros");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
  }
  void TearDown() override {
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }
  void empurrar(TerminalNaCentral& t) { empurrarNaCentral(t, relogio_); }
  // A push takes one batch: as many as it takes to empty the queue.
  void empurrarTudo(TerminalNaCentral& t) {
    for (int i = 0; i < 10; ++i) {
      ASSERT_NO_FATAL_FAILURE(empurrar(t));
      if (t.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status = 'PENDING'").value_or(0) == 0) return;
    }
    FAIL() << "a fila não se esvaziou";
  }
  void puxarAteOFim(TerminalNaCentral& t) { puxarAteOFimNaCentral(t, *servidor_, relogio_); }
  static DbRows conflitos(TerminalNaCentral& t, const char* tabela, const QString& id) {
    return t.db->rawQuery(
        "SELECT campo, valor_local, valor_servidor FROM sync_conflitos_campos WHERE tabela = ? AND "
        "registro_id = ?",
        {QString::fromLatin1(tabela), id});
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_;
};

TEST_F(SyncMesclaCadastrosTest, EditsOfOneRowOnTwoTerminalsConvergeFieldByField) {
  for (const Cadastro& c : cadastros()) {
    for (const bool mesmoCampo : {false, true}) {
      SCOPED_TRACE(std::string(c.tabela) + (mesmoCampo ? " mesmo-campo" : " campos-diferentes"));
      const QString id = UuidUtil::v7();
      c.criar(a_, id);
      ASSERT_NO_FATAL_FAILURE(empurrar(a_));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
      ASSERT_FALSE(linha(b_, c.tabela, id).isEmpty());

      const QString campoB = QString::fromLatin1(mesmoCampo ? c.campoA : c.campoB);
      c.abrir(a_, id)(c.campoA, "1133330001");
      c.abrir(b_, id)(campoB, "1133330002");
      ASSERT_NO_FATAL_FAILURE(empurrar(a_));
      ASSERT_NO_FATAL_FAILURE(empurrar(b_));
      for (int volta = 0; volta < 2; ++volta) {
        for (TerminalNaCentral* t : {&a_, &b_}) {
          ASSERT_NO_FATAL_FAILURE(puxarAteOFim(*t));
          ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        }
      }
      for (TerminalNaCentral* t : {&a_, &b_}) {
        const QVariantMap r = linha(*t, c.tabela, id);
        // a's edit reached the server first
        EXPECT_EQ(r.value(c.campoA).toString(), "1133330001");
        if (!mesmoCampo) EXPECT_EQ(r.value(c.campoB).toString(), "1133330002");
      }
      const DbRows emB = conflitos(b_, c.tabela, id);
      EXPECT_TRUE(conflitos(a_, c.tabela, id).isEmpty());
      if (mesmoCampo) {
        ASSERT_EQ(emB.size(), 1);
        EXPECT_EQ(emB.first().value("campo").toString(), c.campoA);
        EXPECT_EQ(emB.first().value("valor_local").toString(), "1133330002");
        EXPECT_EQ(emB.first().value("valor_servidor").toString(), "1133330001");
      } else {
        EXPECT_TRUE(emB.isEmpty()) << emB.value(0).value("campo").toString().toStdString();
      }
    }
  }
}

// A form open on a while b's edit of another field arrives: its save sends what its user changed,
// never the rest of the row it loaded, and b's field stays on both terminals and the server.
TEST_F(SyncMesclaCadastrosTest, AFormOpenWhileAnotherTerminalsEditArrivesKeepsThatEdit) {
  for (const Cadastro& c : cadastros()) {
    SCOPED_TRACE(c.tabela);
    const QString id = UuidUtil::v7();
    c.criar(a_, id);
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    Salvar formA = c.abrir(a_, id);
    c.abrir(b_, id)(c.campoB, "1133330002");
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_EQ(linha(a_, c.tabela, id).value(c.campoB).toString(), "1133330002");
    formA(c.campoA, "1133330001");
    EXPECT_EQ(linha(a_, c.tabela, id).value(c.campoB).toString(), "1133330002");
    for (int volta = 0; volta < 2; ++volta) {
      for (TerminalNaCentral* t : {&a_, &b_}) {
        ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        ASSERT_NO_FATAL_FAILURE(puxarAteOFim(*t));
      }
    }
    for (TerminalNaCentral* t : {&a_, &b_}) {
      SCOPED_TRACE(t == &a_ ? "a" : "b");
      const QVariantMap r = linha(*t, c.tabela, id);
      EXPECT_EQ(r.value(c.campoA).toString(), "1133330001");
      EXPECT_EQ(r.value(c.campoB).toString(), "1133330002");
      EXPECT_TRUE(conflitos(*t, c.tabela, id).isEmpty())
          << conflitos(*t, c.tabela, id).value(0).value("campo").toString().toStdString();
    }
    QVariantMap noServidor;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), c.tabela))
      if (v.toMap().value("id").toString() == id) noServidor = v.toMap();
    EXPECT_EQ(noServidor.value(c.campoA).toString(), "1133330001");
    EXPECT_EQ(noServidor.value(c.campoB).toString(), "1133330002");
  }
}

namespace {

// A row of any table made from its schema alone: every column that must hold something gets a
// value of its kind (the first one a CHECK lists, a date for a time, 1 for a number), and a
// parent it must point at is made first, on both terminals, with the same id.
class LinhasDoEsquema {
 public:
  LinhasDoEsquema(Database& a, Database& b, QString empresa) : a_(a), b_(b), empresa_(std::move(empresa)) {}

  struct Coluna {
    QString nome, tipo;
    bool obrigatoria = false, chave = false, temPadrao = false;
  };
  QList<Coluna> colunas(const QString& tabela) const {
    QList<Coluna> out;
    for (const DbRow& r : a_.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela)))
      out << Coluna{r.value("name").toString(), r.value("type").toString().toUpper(), r.value("notnull").toInt() != 0,
                    r.value("pk").toInt() != 0, !r.value("dflt_value").isNull()};
    return out;
  }
  QHash<QString, QString> paisObrigatorios(const QString& tabela) const {
    QHash<QString, QString> out;
    for (const DbRow& r : a_.rawQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(tabela)))
      out.insert(r.value("from").toString(), r.value("table").toString());
    return out;
  }
  QString sql(const QString& tabela) const {
    return a_.rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {tabela})
        .value(0)
        .value("sql")
        .toString();
  }
  QSet<QString> unicas(const QString& tabela) const {
    QSet<QString> out;
    for (const DbRow& i : a_.rawQuery(QStringLiteral("PRAGMA index_list(%1)").arg(tabela)))
      if (i.value("unique").toInt() != 0)
        for (const DbRow& c : a_.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(i.value("name").toString())))
          out.insert(c.value("name").toString());
    return out;
  }
  // Columns a unique index or a CHECK holds: never edited by the walk.
  QSet<QString> presas(const QString& tabela) const {
    QSet<QString> out = unicas(tabela);
    const QString texto = sql(tabela);
    for (const Coluna& c : colunas(tabela))
      if (QRegularExpression(QStringLiteral("CHECK\\s*\\([^)]*\\b%1\\b").arg(c.nome)).match(texto).hasMatch())
        out.insert(c.nome);
    return out;
  }

  QVariant valor(const QString& tabela, const Coluna& c) const {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("CHECK\\s*\\(\\s*\"?%1\"?\\s+IN\\s*\\(\\s*'([^']*)'").arg(c.nome))
            .match(sql(tabela));
    if (m.hasMatch()) return m.captured(1);
    const QString n = c.nome.toLower();
    if (c.tipo.contains("INT") || c.tipo.contains("REAL") || c.tipo.contains("NUM") || c.tipo.contains("BOOL") ||
        c.tipo.contains("DOUBLE"))
      return 1;
    if (n.endsWith("_em") || n.endsWith("_at") || n.startsWith("data") || n.contains("hora") ||
        n.contains("vencimento") || n.contains("expira"))
      return QStringLiteral("2026-12-01T08:00:00.000Z");
    if (n == "uuid") return UuidUtil::v7();
    if (n.contains("json")) return QStringLiteral("{}");
    return QStringLiteral("v-") + UuidUtil::v7().right(8);
  }

  // The row as written (on `a` only, or on both with `nosDois`); its id.
  QVariantMap linha(const QString& tabela, bool nosDois) {
    QVariantMap r;
    const QHash<QString, QString> pais = paisObrigatorios(tabela);
    const QSet<QString> unicas = this->unicas(tabela);
    for (const Coluna& c : colunas(tabela)) {
      // a key of its own, so that two rows of one table never meet on it
      if (unicas.contains(c.nome) && c.nome != "id" && c.nome != "empresa_id" && !pais.contains(c.nome)) {
        const QVariant v = valor(tabela, c);
        r.insert(c.nome, v.typeId() == QMetaType::Int ? QVariant(++contador_) : v);
        continue;
      }
      if (c.nome == "id") {
        r.insert("id", UuidUtil::v7());
        continue;
      }
      if (c.nome == "sync_id") continue;
      // the terminals' own company: a row of another one never enters their files
      if (c.nome == "empresa_id" && !pais.contains(c.nome)) {
        r.insert(c.nome, empresa_);
        continue;
      }
      if (!c.obrigatoria || c.temPadrao) continue;
      if (pais.contains(c.nome) && pais.value(c.nome) != tabela)
        r.insert(c.nome, pai(pais.value(c.nome)));
      else
        r.insert(c.nome, valor(tabela, c));
    }
    bool temSyncId = false;
    for (const Coluna& c : colunas(tabela)) temSyncId = temSyncId || c.nome == "sync_id";
    if (temSyncId) r.insert("sync_id", r.value("id"));
    a_.insert(tabela, r);
    if (nosDois) b_.insert(tabela, r);
    return r;
  }

 private:
  QString pai(const QString& tabela) {
    if (const auto it = pais_.constFind(tabela); it != pais_.cend()) return *it;
    const QString id = linha(tabela, true).value("id").toString();
    pais_.insert(tabela, id);
    return id;
  }
  Database& a_;
  Database& b_;
  QString empresa_;
  QHash<QString, QString> pais_;
  int contador_ = 100;
};

// What the walk edits of a table: plain text columns no key, parent, index, CHECK or derivation holds.
QStringList editaveis(LinhasDoEsquema& e, const QString& tabela) {
  static const QSet<QString> fora = {"id",       "uuid",   "sync_id",  "version",    "empresa_id", "tenant_id",
                                     "store_id", "status", "situacao", "deleted_at", "excluido_em"};
  const QSet<QString> presas = e.presas(tabela);
  const QHash<QString, QString> pais = e.paisObrigatorios(tabela);
  QStringList out;
  for (const LinhasDoEsquema::Coluna& c : e.colunas(tabela)) {
    const QString n = c.nome.toLower();
    if (c.chave || fora.contains(n) || presas.contains(c.nome) || pais.contains(c.nome)) continue;
    if (!(c.tipo.isEmpty() || c.tipo.contains("TEXT") || c.tipo.contains("CHAR"))) continue;
    // who made or removed a row, and why it was removed, is the trail's, written by no form
    if (n.endsWith("_por") || n.contains("delecao") || n.contains("exclusao")) continue;
    if (n.endsWith("_id") || n.endsWith("_em") || n.endsWith("_at") || n.startsWith("data") || n.contains("json") ||
        n.contains("hash") || n.contains("xml") || n.contains("senha") || n.contains("chave"))
      continue;
    if (SyncVersaoEdicao::colunaDerivada(tabela, c.nome)) continue;
    // a state of the moves table moves only from the state its writer read
    if (MovimentosStatus::coluna(tabela, n)) continue;
    out << c.nome;
  }
  return out;
}

// An edit of one column as any writer makes it: the row written and queued in one transaction.
void editar(TerminalNaCentral& t, const QString& tabela, const QString& id, const QString& coluna,
            const QString& valor) {
  const auto preparo = preparoDoTeste();
  t.db->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(tabela, coluna), {valor, id});
    const QVariantMap r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id}).value(0);
    t.fila->adicionarOutbox(tx, tabela, id, QStringLiteral("UPDATE"), r, OutboxPort::versaoDaLinha(r));
  });
}

}  // namespace

// Every versioned two-way table of the registry, walked from its schema: two terminals edit one
// row before either syncs; different columns end with both edits everywhere and on the server, the
// same column keeps the first to reach the server and lists the other terminal's value.
TEST_F(SyncMesclaCadastrosTest, EveryVersionedTableOfTheRegistryMergesFieldByField) {
  LinhasDoEsquema esquema(*a_.db, *b_.db, a_.sync->tenantId());
  struct Caso {
    QString tabela, campoA, campoB, idDiferentes, idMesmo;
  };
  QList<Caso> casos;
  QStringList semColunaLivre;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    // a ledger row is never edited, only added to; a table this terminal keeps to itself never travels
    if (!SyncRegistry::instance().mantemVersoes(d.key) || SyncOutboxRepository::isAppendOnly(d.localTable) ||
        SyncService::entidadeSomenteLocal(d.localTable))
      continue;
    bool temId = false;
    for (const LinhasDoEsquema::Coluna& c : esquema.colunas(d.localTable)) temId = temId || c.nome == "id";
    const QStringList livres = temId ? editaveis(esquema, d.localTable) : QStringList();
    if (livres.size() < 2) {
      semColunaLivre << d.localTable;
      continue;
    }
    Caso c{d.localTable, livres.at(0), livres.at(1), {}, {}};
    const auto preparo = preparoDoTeste();
    for (QString* id : {&c.idDiferentes, &c.idMesmo}) {
      *id = esquema.linha(c.tabela, false).value("id").toString();
      a_.db->transaction([&](DatabaseTransaction& tx) {
        const QVariantMap escrita =
            tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(c.tabela), {*id}).value(0);
        a_.fila->adicionarOutbox(tx, c.tabela, *id, QStringLiteral("INSERT"), escrita, 1);
      });
    }
    casos << c;
  }
  ASSERT_GT(casos.size(), 40);
  ASSERT_NO_FATAL_FAILURE(empurrarTudo(a_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  QStringList naoChegaram;
  casos.removeIf([&](const Caso& c) {
    if (!linha(b_, c.tabela.toLatin1().constData(), c.idDiferentes).isEmpty()) return false;
    naoChegaram << c.tabela;
    return true;
  });
  std::sort(naoChegaram.begin(), naoChegaram.end());
  EXPECT_TRUE(naoChegaram.isEmpty()) << naoChegaram.join(' ').toStdString();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela.toStdString());
    editar(a_, c.tabela, c.idDiferentes, c.campoA, "editado-em-a");
    editar(b_, c.tabela, c.idDiferentes, c.campoB, "editado-em-b");
    editar(a_, c.tabela, c.idMesmo, c.campoA, "mesmo-em-a");
    editar(b_, c.tabela, c.idMesmo, c.campoA, "mesmo-em-b");
  }
  ASSERT_NO_FATAL_FAILURE(empurrarTudo(a_));
  ASSERT_NO_FATAL_FAILURE(empurrarTudo(b_));
  for (int volta = 0; volta < 2; ++volta)
    for (TerminalNaCentral* t : {&a_, &b_}) {
      ASSERT_NO_FATAL_FAILURE(puxarAteOFim(*t));
      ASSERT_NO_FATAL_FAILURE(empurrarTudo(*t));
    }
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela.toStdString() + " " + c.campoA.toStdString() + "/" + c.campoB.toStdString());
    const QByteArray tabela = c.tabela.toLatin1();
    for (TerminalNaCentral* t : {&a_, &b_}) {
      const QVariantMap r = linha(*t, tabela.constData(), c.idDiferentes);
      EXPECT_EQ(r.value(c.campoA).toString(), "editado-em-a") << (t == &a_ ? "a" : "b");
      EXPECT_EQ(r.value(c.campoB).toString(), "editado-em-b") << (t == &a_ ? "a" : "b");
      EXPECT_EQ(linha(*t, tabela.constData(), c.idMesmo).value(c.campoA).toString(), "mesmo-em-a");
    }
    QVariantMap noServidor;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), c.tabela))
      if (v.toMap().value("id").toString() == c.idDiferentes) noServidor = v.toMap();
    EXPECT_EQ(noServidor.value(c.campoA).toString(), "editado-em-a");
    EXPECT_EQ(noServidor.value(c.campoB).toString(), "editado-em-b");
    const DbRows emB = conflitos(b_, tabela.constData(), c.idMesmo);
    ASSERT_EQ(emB.size(), 1);
    EXPECT_EQ(emB.first().value("campo").toString(), c.campoA);
    EXPECT_EQ(emB.first().value("valor_local").toString(), "mesmo-em-b");
    EXPECT_TRUE(conflitos(b_, tabela.constData(), c.idDiferentes).isEmpty());
  }
  // a table the walk cannot edit two columns of is named here, so that none drops out unseen
  std::sort(semColunaLivre.begin(), semColunaLivre.end());
  printf("sem duas colunas livres: %s\n", semColunaLivre.join(' ').toUtf8().constData());
  EXPECT_GT(casos.size(), 60);
}

// Every two-way table of the registry is held to its versions by the server, but the ones
// whose rows are never merged field by field.
TEST(SyncContratoTest, EveryTwoWayEntityOfTheRegistryIsHeldToItsVersions) {
  int versionadas = 0;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    if (d.direction != SyncDirection::bidirecional) {
      EXPECT_FALSE(SyncRegistry::instance().mantemVersoes(d.key)) << d.key.toStdString();
      continue;
    }
    const bool fora = SyncRegistry::foraDaMescla(d.localTable);
    EXPECT_EQ(SyncRegistry::instance().mantemVersoes(d.key), !fora) << d.key.toStdString();
    EXPECT_EQ(SyncRegistry::instance().mantemVersoes(d.localTable), !fora) << d.localTable.toStdString();
    if (!fora) ++versionadas;
  }
  for (const char* t : {"veiculos", "plano_contas", "motoristas", "rotas", "seguradoras", "servicos", "ordens_servico",
                        "pedidos_compra", "armazens", "clientes", "produtos"})
    EXPECT_TRUE(SyncRegistry::instance().mantemVersoes(QString::fromLatin1(t))) << t;
  EXPECT_GT(versionadas, 12);
}

}  // namespace
