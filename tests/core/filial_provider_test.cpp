/*
 * Checks which stores a user may see, when the current store may change, and how reading the
 * stores fills in rows they lack. SetUp opens a copy of a model database and adds the stores
 * through FilialRepository; two tests then drive carregar, trocar and limpar on providers over
 * that database, and the last calls the repository directly. The chosen store outlives a provider
 * in QSettings under a key ending in the company id, so SetUp makes a new id for each test and
 * TearDown removes the key.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/uuid_util.h"
#include "providers/filial_provider.h"
#include "support/comandos_gravados.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Three stores of one company (head office "a-matriz") and one of another company.
class FilialProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    empresa_ = QStringLiteral("emp-") + UuidUtil::v4();
    FilialRepository repo(DatabaseHelper::instance().database());
    for (const auto& [id, empresa, matriz] :
         {std::tuple{"a-matriz", empresa_, true}, std::tuple{"b-centro", empresa_, false},
          std::tuple{"c-bairro", empresa_, false}, std::tuple{"x-outra", QStringLiteral("emp-outra"), false}}) {
      FilialModel f;
      f.id = QString::fromLatin1(id);
      f.empresaId = empresa;
      f.nome = f.id;
      f.isMatriz = matriz;
      {
        const auto preparo = preparoDoTeste();
        repo.insert(f);
      }
    }
  }
  void TearDown() override {
    // QSettings lies outside the temporary directory, so the remembered store would stay behind on
    // the machine after the test.
    QSettings().remove(QStringLiteral("loja_ativa_") + empresa_);
    // Closed here because dir_ deletes the database file when the fixture is destroyed, which
    // comes after TearDown.
    DatabaseHelper::instance().close();
  }

  // Scopes keep the order given, and a false third value makes an entry that denies. An empty list
  // gives a user without scopes, from which the admin case starts.
  static UsuarioModel usuario(std::initializer_list<std::tuple<ScopeType, const char*, bool>> scopes) {
    UsuarioModel u(QStringLiteral("u1"), QStringLiteral("Ana"), QStringLiteral("ana"), {}, QStringLiteral("Caixa"),
                   false);
    for (const auto& [tipo, valor, permitido] : scopes) {
      UserScopeModel s;
      s.scopeType = tipo;
      s.scopeValue = QString::fromLatin1(valor);
      s.permitido = permitido;
      u.scopes << s;
    }
    return u;
  }

  static QStringList ids(const FilialProvider& p) {
    QStringList out;
    for (const auto& l : p.lojas()) out << l.id;
    return out;
  }

  QTemporaryDir dir_;
  QString empresa_;
};

TEST_F(FilialProviderTest, ScopesLimitTheStoreList) {
  UsuarioModel admin = usuario({});
  admin.isAdmin = true;
  // The denied b-centro adds nothing beside c-bairro. x-outra exists but belongs to another
  // company, so a scope on it gives an empty list. A user with no store scope gets the head office
  // and not an empty list.
  struct Caso {
    const char* nome;
    UsuarioModel usuario;
    QStringList esperadas;
  } casos[] = {
      {"admin", admin, {"a-matriz", "b-centro", "c-bairro"}},
      {"ALL", usuario({{ScopeType::ALL, "*", true}}), {"a-matriz", "b-centro", "c-bairro"}},
      {"stores",
       usuario({{ScopeType::FILIAL, "c-bairro", true}, {ScopeType::FILIAL, "b-centro", false}}),
       {"c-bairro"}},
      {"unknown store", usuario({{ScopeType::FILIAL, "x-outra", true}}), {}},
      {"no store scope", usuario({{ScopeType::EMPRESA, "e", true}}), {"a-matriz"}},
  };
  for (const Caso& c : casos) {
    // A new provider for each case, so no list or current store carries over from the one before.
    FilialProvider p(FilialRepository(DatabaseHelper::instance().database()));
    p.carregar(empresa_, std::nullopt, c.usuario);
    EXPECT_EQ(ids(p), c.esperadas) << c.nome;
    // A current store must exist exactly when the list has entries; with no permitted store it
    // stays unset.
    EXPECT_EQ(p.filialAtualId().has_value(), !c.esperadas.isEmpty()) << c.nome;
  }
}

TEST_F(FilialProviderTest, SwitchRulesAndTheRememberedStoreSurvivesARestart) {
  {
    FilialProvider p(FilialRepository(DatabaseHelper::instance().database()));
    p.carregar(empresa_, QStringLiteral("b-centro"));
    EXPECT_EQ(p.filialAtualId(), QStringLiteral("b-centro"));  // the terminal's store
    EXPECT_TRUE(p.isMultiLoja());

    // Choosing the store already in use succeeds even with a sale and the cash register open. For
    // another store, an open sale is reported ahead of an open register when both apply.
    struct Caso {
      const char* loja;
      bool caixa, venda, sucesso;
      const char* motivo;
    } casos[] = {
        {"b-centro", true, true, true, ""},
        {"x-outra", false, false, false, "Você não tem acesso a esta loja."},
        {"c-bairro", true, true, false, "Finalize ou cancele a venda atual antes de trocar de loja."},
        {"c-bairro", true, false, false, "Há um caixa aberto nesta loja. Feche o caixa antes de trocar de loja."},
    };
    for (const Caso& c : casos) {
      const auto r = p.trocar(QString::fromLatin1(c.loja), c.caixa, c.venda);
      EXPECT_EQ(r.sucesso, c.sucesso) << c.loja;
      EXPECT_EQ(r.motivo, QString::fromUtf8(c.motivo)) << c.loja;
      // Holds after the refusals and also after the accepted choice of the same store, so the
      // cases do not depend on their order.
      EXPECT_EQ(p.filialAtualId(), QStringLiteral("b-centro"));
    }
    // Attached after the earlier attempts, so it counts the signals of the real switch alone,
    // which must be one.
    QSignalSpy avisos(&p, &AppStateHolder::changed);
    EXPECT_TRUE(p.trocar(QStringLiteral("c-bairro"), false, false).sucesso);
    EXPECT_EQ(avisos.count(), 1);
  }
  // The first provider is gone by now, so this one stands for a restart. The terminal's store is
  // again b-centro, yet the remembered c-bairro wins.
  FilialProvider depois(FilialRepository(DatabaseHelper::instance().database()));
  depois.carregar(empresa_, QStringLiteral("b-centro"));
  EXPECT_EQ(depois.filialAtualId(), QStringLiteral("c-bairro"));

  // a remembered store the user may no longer use gives way to the terminal's store
  depois.limpar();
  EXPECT_FALSE(depois.isMultiLoja());
  depois.carregar(empresa_, QStringLiteral("a-matriz"), usuario({{ScopeType::FILIAL, "a-matriz", true}}));
  EXPECT_EQ(depois.filialAtualId(), QStringLiteral("a-matriz"));
}

// A read of the stores asks once whether a store lacks its first computer or its default
// warehouse, and writes nothing when none does; a store that arrives by another road (a pull
// of the server's rows) gets both at the next read, and so does one whose default was undone.
TEST_F(FilialProviderTest, AStoreArrivingBetweenReadsGetsItsRowsAndAQuietReadOnlyAsks) {
  auto db = DatabaseHelper::instance().database();
  FilialRepository repo(db);
  // This first read adds what the three stores lack, so the next one finds nothing to repair and
  // its statements can be counted.
  repo.listarAtivas(empresa_);
  {
    ComandosGravados comandos(std::dynamic_pointer_cast<SqliteDatabase>(db)->handle());
    EXPECT_EQ(repo.listarAtivas(empresa_).size(), 3);
    // Recording stops before the texts are examined, so the two statements counted are those of
    // the quiet read.
    comandos.parar();
    EXPECT_EQ(comandos.textos().size(), 2) << comandos.textos().join('\n').toStdString();
  }
  const auto contar = [&](const QString& sql, const QVariantList& args) {
    // A query that yields no value gives -1, which cannot pass for a real count.
    return db->firstIntValue(sql, args).value_or(-1);
  };
  const QString nova = QStringLiteral("d-chegou");
  {
    const auto preparo = preparoDoTeste();
    // Inserted past the repository, so the new store starts without the computer and warehouse
    // that a read is expected to add.
    db->insert("filiais", {{"id", nova},
                           {"empresa_id", empresa_},
                           {"nome", "Chegou"},
                           {"codigo", "04"},
                           {"criado_em", "2026-01-01T00:00:00.000"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db->rawUpdate("UPDATE armazens SET is_padrao = 0 WHERE filial_id = ?", {QStringLiteral("b-centro")});
  }
  // This read does the repair, so it must come before the counts. It also lists the new store,
  // making four.
  EXPECT_EQ(repo.listarAtivas(empresa_).size(), 4);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM loja_computadores WHERE filial_id = ?", {nova}), 1);
  // The join checks both ends: the store points to a warehouse, and that same warehouse is flagged
  // as the default.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM armazens a JOIN filiais f ON f.default_warehouse_id = a.id "
                   "WHERE f.id = ? AND a.is_padrao = 1",
                   {nova}),
            1);
  // Exactly one: the default is restored without leaving the store with two.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM armazens WHERE filial_id = ? AND is_padrao = 1", {QStringLiteral("b-centro")}),
            1);
}

}  // namespace
