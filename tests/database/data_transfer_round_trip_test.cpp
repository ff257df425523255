// A whole store out to a server engine and back into a new local file: every row of every
// table comes back as it left, column by column, up to the copy's cleaning rules. The local
// file is the program's own, with a cash session and its sale, and every table filled with the values engines like to
// bend (NULLs, unicode, reals, INT64_MAX, dates).
#include "core/database/database_helper.h"
#include "core/database/dialects/database_dialect.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/storage/app_storage_service.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "support/passe_dos_dados_de_teste.h"

#include <limits>

namespace {

const qint64 kMaximo = std::numeric_limits<qint64>::max();
const QStringList kDatas = {QStringLiteral("2026-03-01T10:15:30.123Z"),   QStringLiteral("2026-03-01 10:15:30"),
                            QStringLiteral("2026-03-01T10:15:30-03:00"),  QStringLiteral("2026-03-01"),
                            QStringLiteral("2026-03-01T10:15:30.123456"), QStringLiteral("1999-12-31T23:59:59Z")};

struct Coluna {
  QString nome;
  QString tipo;
  bool notNull = false;
  bool temPadrao = false;
  bool pk = false;
};

QList<Coluna> colunasDe(Database& db, const QString& tabela) {
  QList<Coluna> out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela)))
    out.append({r.value("name").toString(), r.value("type").toString().toUpper(), r.value("notnull").toInt() == 1,
                !r.value("dflt_value").isNull(), r.value("pk").toInt() > 0});
  return out;
}

QStringList tabelasDe(Database& db) {
  QStringList out;
  for (const DbRow& r : db.rawQuery(DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery()))
    out << r.value("name").toString();
  return out;
}

bool ehData(const QString& coluna) {
  static const QRegularExpression data(QStringLiteral("(_em|_inicio|_fim|_data|_abertura|_fechamento)$|^data_"));
  return data.match(coluna.toLower()).hasMatch();
}

// One generated value; row 1 is the NULL row wherever the column allows it.
QVariant valor(const QString& tabela, const Coluna& c, int linha, int indice) {
  const bool nulo = linha == 1 && !c.notNull && !c.pk;
  if (nulo) return {};
  if (c.pk && c.tipo.contains(QLatin1String("INT"))) return 1000 + linha;
  if (c.pk) return QStringLiteral("%1-%2-ção").arg(tabela).arg(linha);
  if (c.tipo.contains(QLatin1String("INT"))) {
    if (c.nome.endsWith(QLatin1String("_centavos"))) return linha == 0 ? kMaximo : -(indice * 100 + linha);
    return linha == 0 ? 1 : indice + linha;
  }
  if (c.tipo.contains(QLatin1String("REAL")) || c.tipo.contains(QLatin1String("DOUB")) ||
      c.tipo.contains(QLatin1String("NUM")) || c.tipo.contains(QLatin1String("FLOA")))
    return linha == 0 ? 99284.26199999997 : (linha == 1 ? -0.1 : 1e-7 * (indice + 1));
  if (c.tipo.contains(QLatin1String("BLOB"))) return QByteArray("\x00\x01\xfe\xff", 4);
  if (ehData(c.nome)) return kDatas.at((linha * 7 + indice) % kDatas.size());
  if (c.nome == QLatin1String("login")) return QStringLiteral("operadora.%1").arg(linha);  // unique and trimmed
  // short: the servers bound codes and states to 8 characters
  return linha == 0 ? QStringLiteral("ç☕🧾%1").arg(indice) : QStringLiteral(" ã%1 ").arg(indice);
}

// A value as the comparison sees it: its storage class and its exact content.
QString exato(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
  switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
      return QStringLiteral("i:") + QString::number(v.toLongLong());
    case QMetaType::Double:
      return QStringLiteral("r:") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
      return QStringLiteral("b:") + QString::fromLatin1(v.toByteArray().toHex());
    default:
      return QStringLiteral("t:") + v.toString();
  }
}

bool empresaDaOrigem(const QString& t) {
  return t == QLatin1String("empresa_fiscal_config") || t == QLatin1String("fiscal_sequencia") ||
         t == QLatin1String("auditoria_fiscal");
}

bool semValor(const QVariant& v) {
  return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

class DataTransferRoundTripTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam()));
    ASSERT_TRUE(dir.isValid());
    DatabaseMigrationService::setLogsDirectory(dir.filePath("logs"));
    origem = dir.filePath("loja.db");
    BancoModelo::usarCopia(origem);  // the program's own file; its creation is tested elsewhere
    auto db = DatabaseHelper::instance().database();
    venderPeloBalcao(db);
    DatabaseHelper::instance().close();
  }
  void TearDown() override { DatabaseMigrationService::setLogsDirectory({}); }

  // a row with the columns the table has (the guards decide some of them)
  static void inserir(Database& db, const QString& tabela, const QVariantMap& valores) {
    QVariantMap row;
    for (const Coluna& c : colunasDe(db, tabela)) {
      if (valores.contains(c.nome)) row.insert(c.nome, valores.value(c.nome));
      if (c.nome == QLatin1String("criado_em") || c.nome == QLatin1String("atualizado_em"))
        row.insert(c.nome, QStringLiteral("2026-01-01T08:00:00.000Z"));
    }
    db.insert(tabela, row);
  }

  // A cash session with a sale.
  void venderPeloBalcao(const std::shared_ptr<Database>& db) {
    inserir(*db, "dias_operacionais",
            {{"id", "dia-1"},
             {"status", "ABERTO"},
             {"aberto_em", "2026-01-01T08:00:00.000Z"},
             {"data_operacional", "2026-01-01"},
             {"data_abertura", "2026-01-01T08:00:00Z"}});
    inserir(*db, "caixas",
            {{"id", "cx-1"},
             {"dia_operacional_id", "dia-1"},
             {"data_abertura", "2026-01-01T08:00:00.000Z"},
             {"valor_abertura_centavos", 10000},
             {"status", "ABERTO"}});
    for (int i = 1; i <= 3; ++i)
      inserir(*db, "produtos",
              {{"id", QStringLiteral("prod-%1").arg(i)},
               {"codigo_interno", QStringLiteral("00%1").arg(i)},
               {"descricao", QStringLiteral("Pão de queijo 🧀 %1").arg(i)},
               {"preco_venda_centavos", 350 * i},
               {"estoque", 100.125 * i},
               {"criado_em", "2026-01-01T08:00:00.000Z"},
               {"atualizado_em", "2026-01-01T08:00:00.000Z"}});
    // a sale as the counter writes it: the sale, its line, its payment and the stock movement
    inserir(*db, "vendas",
            {{"id", "venda-1"},
             {"numero_venda", "000001"},
             {"numero", 1},
             {"data_hora", "2026-01-01T09:10:11.123Z"},
             {"caixa_id", "cx-1"},
             {"dia_operacional_id", "dia-1"},
             {"subtotal_centavos", 1050},
             {"total_centavos", 1050},
             {"valor_recebido_centavos", 2000},
             {"troco_centavos", 950},
             {"forma_pagamento", "Dinheiro"},
             {"status", "FINALIZADA"},
             {"status_fiscal", "NAO_FISCAL"},
             {"usuario_id", QVariant()}});
    inserir(*db, "venda_itens",
            {{"id", "vi-1"},
             {"venda_id", "venda-1"},
             {"produto_id", "prod-1"},
             {"codigo_produto", "001"},
             {"descricao_produto", "Pão de queijo 🧀 1"},
             {"quantidade", 3.0},
             {"preco_unitario_centavos", 350},
             {"total_centavos", 1050}});
    inserir(*db, "venda_pagamentos",
            {{"id", "vp-1"},
             {"venda_id", "venda-1"},
             {"forma_pagamento_nome", "Dinheiro"},
             {"valor_centavos", 1050},
             {"valor_recebido_centavos", 2000},
             {"troco_centavos", 950},
             {"data_hora", "2026-01-01T09:10:11.123Z"}});
    inserir(*db, "movimentacoes_estoque",
            {{"id", "me-1"},
             {"produto_id", "prod-1"},
             {"venda_id", "venda-1"},
             {"tipo", "SAIDA"},
             {"quantidade", -3.0},
             {"motivo", "Venda 000001"},
             {"data_hora", "2026-01-01T09:10:11.123Z"}});
    vendas = db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM vendas")).value_or(0);
  }

  // Three rows more in every table, written straight into the file (no constraint of
  // another table in the way); a table whose own checks refuse them gets fewer.
  void preencherTudo() {
    auto db = SqliteDatabase::open(origem);
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const QString& t : tabelasDe(*db)) {
      if (t.startsWith(u'_')) continue;
      const QList<Coluna> colunas = colunasDe(*db, t);
      // one store, one company: the copy gives every fiscal row the store's company
      if (t == QLatin1String("empresa_fiscal_config"))
        db->execute(
            QStringLiteral("DELETE FROM empresa_fiscal_config WHERE rowid <> (SELECT MIN(rowid) FROM "
                           "empresa_fiscal_config)"));
      if (empresaDaOrigem(t) && db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t)) > 0) continue;
      const int quantas = t == QLatin1String("empresa_fiscal_config") ? 1 : 3;
      for (int linha = 0; linha < quantas; ++linha) {
        QVariantMap row;
        for (int i = 0; i < colunas.size(); ++i) row.insert(colunas[i].nome, valor(t, colunas[i], linha, i));
        // the fiscal tables belong to the store's company (the copy gives them its id)
        if (empresaDaOrigem(t) && row.contains(QStringLiteral("empresa_id")))
          row.insert(QStringLiteral("empresa_id"),
                     db->rawQuery(QStringLiteral("SELECT id FROM empresa LIMIT 1")).value(0).value("id"));
        try {
          db->insert(t, row);
          ++preenchidas[t];
        } catch (const std::exception&) {
          // its checks want other values: the required columns only, plain
          QVariantMap simples;
          for (int i = 0; i < colunas.size(); ++i)
            if (colunas[i].pk || (colunas[i].notNull && !colunas[i].temPadrao))
              simples.insert(colunas[i].nome, valor(t, colunas[i], linha == 1 ? 2 : linha, i));
          if (empresaDaOrigem(t) && simples.contains(QStringLiteral("empresa_id")))
            simples.insert(QStringLiteral("empresa_id"), row.value(QStringLiteral("empresa_id")));
          try {
            db->insert(t, simples);
            ++preenchidas[t];
          } catch (const std::exception&) {
          }
        }
      }
    }
  }

  std::vector<MigrationProgress> copiar(const DatabaseConfiguration& de, const DatabaseConfiguration& para) {
    std::vector<MigrationProgress> eventos;
    // the move as the administrator's release opens it
    const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
    DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), de, para,
                                                     [&](const MigrationProgress& p) {
                                                       eventos.push_back(p);
                                                       return true;
                                                     });
    return eventos;
  }

  static DatabaseConfiguration sqlite(const QString& path) {
    DatabaseConfiguration c = DatabaseConfiguration::defaultSqlite();
    c.database = path;
    return c;
  }

  QTemporaryDir dir;
  QString origem;
  qint64 vendas = 0;
  QMap<QString, int> preenchidas;
};

TEST_P(DataTransferRoundTripTest, EveryRowOfEveryTableComesBackAsItLeft) {
  ASSERT_GE(vendas, 1);
  preencherTudo();
  const QString volta = dir.filePath("volta.db");
  const DatabaseConfiguration servidor = ScratchDatabases::fresh(GetParam(), QStringLiteral("ida_volta"));
  QByteArray antes;
  {
    auto a = SqliteDatabase::open(origem);
    for (const QString& t : tabelasDe(*a))
      for (const DbRow& r : a->rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(t)))
        for (auto it = r.cbegin(); it != r.cend(); ++it) antes += exato(it.value()).toUtf8();
  }
  for (const auto& [de, para] : {std::pair{sqlite(origem), servidor}, std::pair{servidor, sqlite(volta)}}) {
    const auto eventos = copiar(de, para);
    ASSERT_FALSE(eventos.empty());
    ASSERT_TRUE(eventos.back().isCompleted) << de.describe().toStdString() << " -> " << para.describe().toStdString()
                                            << ": " << eventos.back().message.toStdString();
    EXPECT_EQ(eventos.back().message, QStringLiteral("Migração concluída. Todos os dados foram transferidos."));
  }

  auto a = SqliteDatabase::open(origem);
  auto b = SqliteDatabase::open(volta);
  // the source was read, never written
  QByteArray depois;
  for (const QString& t : tabelasDe(*a))
    for (const DbRow& r : a->rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(t)))
      for (auto it = r.cbegin(); it != r.cend(); ++it) depois += exato(it.value()).toUtf8();
  EXPECT_TRUE(antes == depois);

  QStringList diferencas;
  int tabelasConferidas = 0;
  for (const QString& t : tabelasDe(*a)) {
    if (t.startsWith(u'_')) continue;
    const QList<Coluna> colunas = colunasDe(*a, t);
    QStringList chave;
    for (const Coluna& c : colunas)
      if (c.pk) chave << c.nome;
    const QSet<QString> regras = DatabaseMigrationService::colunasPreenchidasPorRegras(t);
    const DbRows linhas = a->rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(t));
    if (linhas.isEmpty()) continue;
    ++tabelasConferidas;
    QHash<QString, DbRow> destino;
    QMultiHash<QString, DbRow> destinoSemChave;
    const auto chaveDe = [&](const DbRow& r) {
      QStringList partes;
      for (const QString& k : chave) partes << exato(r.value(k));
      return partes.join(u'|');
    };
    for (const DbRow& r : b->rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(t))) destino.insert(chaveDe(r), r);
    for (const DbRow& r : linhas) {
      if (chave.isEmpty()) break;  // compared as whole rows below
      const auto achada = destino.constFind(chaveDe(r));
      if (achada == destino.cend()) {
        diferencas << QStringLiteral("%1 %2: registro ausente na volta").arg(t, chaveDe(r));
        continue;
      }
      for (const Coluna& c : colunas) {
        const QVariant v = r.value(c.nome);
        if (semValor(v) && (regras.contains(c.nome.toLower()) || (ehData(c.nome) && !v.isNull()))) continue;
        // the fiscal tables always carry the source's company
        if (empresaDaOrigem(t) && c.nome == QLatin1String("empresa_id")) continue;
        if (exato(v) != exato(achada->value(c.nome)))
          diferencas << QStringLiteral("%1.%2 %3: origem %4, volta %5")
                            .arg(t, c.nome, chaveDe(r), exato(v), exato(achada->value(c.nome)));
      }
    }
    if (chave.isEmpty()) {
      QStringList x, y;
      for (const DbRow& r : linhas) {
        QStringList p;
        for (const Coluna& c : colunas) p << exato(r.value(c.nome));
        x << p.join(u'|');
      }
      for (const DbRow& r : b->rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(t))) {
        QStringList p;
        for (const Coluna& c : colunas) p << exato(r.value(c.nome));
        y << p.join(u'|');
      }
      for (const QString& l : x)
        if (!y.contains(l)) diferencas << QStringLiteral("%1: registro sem par na volta: %2").arg(t, l);
    }
  }
  // tables whose own checks refuse every generated row stay as the program made them
  EXPECT_GT(tabelasConferidas, 110);
  EXPECT_GT(preenchidas.size(), 110);
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.size() << " diferença(s):\n"
                                    << diferencas.mid(0, 60).join(u'\n').toStdString();
}

// The wizard names the local file by its bare name: the copy goes into the data folder's file, and that
// file is one the program opens as its own (schema version and every local table), not a stranger it refuses.
TEST_P(DataTransferRoundTripTest, BareFileNameLandsInTheDataFolderAsTheProgramsOwnFile) {
  // the local end is what is checked here: one server engine, a database its migrations built
  // (copied) and the store with its sale are enough; every table filled, from nothing, is the
  // case above
  if (GetParam() != DatabaseType::postgresql) GTEST_SKIP() << "conferido com PostgreSQL";
  const QString nome = QStringLiteral("volta-pelo-nome.db");
  const QString esperado = QDir(AppStorageService::instance().getBaseDirPath()).filePath(nome);
  QFile::remove(esperado);
  QFile::remove(QDir::current().filePath(nome));
  const DatabaseConfiguration servidor = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("volta_nome"));
  for (const auto& [de, para] : {std::pair{sqlite(origem), servidor}, std::pair{servidor, sqlite(nome)}}) {
    const auto eventos = copiar(de, para);
    ASSERT_FALSE(eventos.empty());
    ASSERT_TRUE(eventos.back().isCompleted) << eventos.back().message.toStdString();
  }
  EXPECT_FALSE(QFile::exists(QDir::current().filePath(nome)));
  ASSERT_TRUE(QFile::exists(esperado));
  std::shared_ptr<SqliteDatabase> aberto;
  ASSERT_NO_THROW(aberto = DatabaseHelper::openLocal(esperado));
  EXPECT_EQ(aberto->schemaVersion(), DatabaseMigrations::kSchemaVersion);
  auto a = SqliteDatabase::open(origem);
  const QStringList tabelas = tabelasDe(*aberto);
  for (const QString& t : tabelasDe(*a)) EXPECT_TRUE(tabelas.contains(t)) << t.toStdString();
  const QString contagem = QStringLiteral("SELECT COUNT(*) AS n FROM vendas");
  EXPECT_EQ(aberto->rawQuery(contagem).first().value("n").toLongLong(),
            a->rawQuery(contagem).first().value("n").toLongLong());
  aberto->close();
  QFile::remove(esperado);
}

std::string motor(const ::testing::TestParamInfo<DatabaseType>& info) {
  return info.param == DatabaseType::postgresql ? "postgresql" : "mariadb";
}

INSTANTIATE_TEST_SUITE_P(Servers, DataTransferRoundTripTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql), motor);

}  // namespace
