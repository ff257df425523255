// What a pulled customer or product costs a till on a server database does not depend on how
// many it already holds: every statement the pull sends reads as many rows beside a register ten
// times larger (the server's own counters, per statement), and the engine's plan for each one over
// the register goes through an index. Twins or not; the pointers of rows merged before as the
// merge stores them and the pulled identity as the other till wrote it.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <iostream>

#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/identidade/gtin.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/document_normalizer.h"
#include "custo_por_comando.h"
#include "scratch_databases.h"
#include "services/sync_service/sync_service.h"
#include "support/grafias_de_chaves.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct Caso {
  const char* nome;
  DatabaseType tipo;
  const char* entidade;  // "clientes" or "produtos"
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

using Custos = std::map<std::string, long long>;  // rows read per statement text

class SyncPullServidorLinhasTest : public ::testing::TestWithParam<Caso> {
 protected:
  void SetUp() override {
    BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-linhas-do-servidor");
  }

  static constexpr int kPuxados = 30;
  bool produto() const { return QLatin1String(GetParam().entidade) == QLatin1String("produtos"); }
  // keys by their own grammar, each valid: a CNPJ with its check digits, a GTIN-13 with its own
  static QString documento(int i) { return GrafiasDeChaves::cnpjNumerado(i); }
  static QString barras(int i) { return GrafiasDeChaves::gtin13Numerado(i); }

  // The register grown to `n` rows (a tenth of them merged twins).
  void crescer(Database& db, int de, int ate) {
    const auto preparo = preparoDoTeste();
    const QString tabela = QString::fromLatin1(GetParam().entidade);
    db.transaction([&](DatabaseTransaction& tx) {
      for (int i = de; i < ate; ++i) {
        const QString id = QStringLiteral("0000-local-%1").arg(i, 6, 10, QLatin1Char('0'));
        QVariantMap l{{"id", id},
                      {"sync_id", id},
                      {"criado_em", "2026-12-01T08:00:00.000Z"},
                      {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
        if (i % 10 == 9) {
          l.insert("fundido_em_id", QStringLiteral("0000-local-%1").arg(i - 1, 6, 10, QLatin1Char('0')));
          l.insert("deletado_em", "2026-12-01T09:00:00.000Z");
          l.insert("ativo", 0);
        }
        if (produto()) {
          l.insert("codigo_interno", QStringLiteral("L%1").arg(i));
          l.insert("codigo_barras", barras(i));
          l.insert("descricao", QStringLiteral("Produto %1").arg(i));
          l.insert("preco_venda_centavos", 1000);
        } else {
          l.insert("nome", QStringLiteral("Cliente %1").arg(i));
          l.insert("cpf_cnpj", documento(i));
        }
        tx.insert(tabela, l);
        // as the pulls that brought it left it: its event seen, its version the base of the next
        tx.insert("sync_processed_events", {{"event_id", QStringLiteral("ev-") + id},
                                            {"entity", produto() ? "product" : "customer"},
                                            {"entity_id", id},
                                            {"operation", "INSERT"},
                                            {"processed_at", "2026-12-01T08:00:00.000Z"}});
        tx.insert(
            "sync_versoes_base",
            {{"tabela", tabela}, {"registro_id", id}, {"versao", 1}, {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
      }
    });
  }

  // One page of `kPuxados` pulled rows (twins of live rows from `base` on, or new ones), with a row
  // merged here into the first of them before it arrived and a dependent that must reach it; what
  // each statement of the pull read.
  template <class Motor>
  Custos puxar(ConexaoMedida<Motor>& medida, Database& db, const QString& rodada, bool gemeos, int base) {
    const bool p = produto();
    const QString primeiro = QStringLiteral("0000-%1-PUXADO-0").arg(rodada.toUpper());
    {
      const auto preparo = preparoDoTeste();
      db.transaction([&](DatabaseTransaction& tx) {
        QVariantMap f{{"id", rodada + "-fundido-antes"},
                      {"sync_id", rodada + "-fundido-antes"},
                      {"fundido_em_id", primeiro.toLower()},
                      {"deletado_em", "2026-12-01T09:00:00.000Z"},
                      {"ativo", 0},
                      {"criado_em", "2026-12-01T08:00:00.000Z"},
                      {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
        if (p) {
          f.insert("codigo_interno", rodada + "-F1");
          f.insert("descricao", "Fundido antes");
          f.insert("preco_venda_centavos", 1000);
          tx.insert("produtos", f);
          tx.insert("produto_embalagens",
                    {{"id", rodada + "-dependente"},
                     {"produto_id", rodada + "-fundido-antes"},
                     {"codigo_barras", QStringLiteral("1789%1").arg(base, 10, 10, QLatin1Char('0'))},
                     {"tipo_embalagem", "CX"},
                     {"descricao_embalagem", "Caixa"},
                     {"criado_em", "2026-12-01T08:00:00.000Z"},
                     {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
        } else {
          f.insert("nome", "Fundido antes");
          tx.insert("clientes", f);
          tx.insert("vendas", {{"id", rodada + "-dependente"},
                               {"sync_id", rodada + "-dependente"},
                               {"numero_venda", rodada + "-V-DEP"},
                               {"status", "FINALIZADA"},
                               {"cliente_id", rodada + "-fundido-antes"},
                               {"subtotal_centavos", 1000},
                               {"total_centavos", 1000},
                               {"data_hora", "2026-12-01T10:00:00.000Z"}});
        }
      });
    }
    QVariantList pagina;
    for (int k = 0; k < kPuxados; ++k) {
      const int chave = gemeos ? base + k * 10 : base + k;
      const QString id = k == 0 ? primeiro
                                : (k % 2 ? QStringLiteral("ffff-%1-puxado-%2") : QStringLiteral("0000-%1-PUXADO-%2"))
                                      .arg(rodada.toUpper())
                                      .arg(k);
      QVariantMap c{{"id", id}, {"sync_id", id}, {"version", 1}};
      if (p) {
        c.insert("internal_code", QStringLiteral("%1-R%2").arg(rodada).arg(k));
        c.insert("barcode", barras(chave));
        c.insert("description", QStringLiteral("Puxado %1").arg(k));
        c.insert("sale_price_cents", 1200);
      } else {
        c.insert("name", QStringLiteral("Puxado %1").arg(k));
        c.insert("document", documento(chave));
      }
      pagina << QVariantMap{{"entity", p ? "product" : "customer"},
                            {"entity_id", id},
                            {"operation", "INSERT"},
                            {"event_id", QStringLiteral("ev-%1-%2").arg(rodada).arg(k)},
                            {"payload", c}};
    }
    SyncService sync(db_);
    sync.carregarContextoLocal();
    medida.esquecer();
    medida.medir(true);
    sync.aplicarPagina(db, pagina, 1);
    medida.medir(false);
    Custos custo;
    for (const auto& [sql, c] : medida.porComando()) custo[sql] = c.linhas;
    const QString tabela = QString::fromLatin1(GetParam().entidade);
    EXPECT_EQ(db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LOWER(id) LIKE ?").arg(tabela),
                               {QStringLiteral("%-") + rodada + QStringLiteral("-puxado-%")})
                  .value_or(-1),
              kPuxados)
        << sync.logs().join('\n').toStdString();
    const QString dependente = p ? QStringLiteral("SELECT produto_id AS dono FROM produto_embalagens WHERE id = ?")
                                 : QStringLiteral("SELECT cliente_id AS dono FROM vendas WHERE id = ?");
    EXPECT_EQ(db.rawQuery(dependente, {rodada + "-dependente"}).value(0).value("dono").toString(), primeiro);
    if (gemeos) {
      // each twin merged into one survivor: the held live row or the pulled one
      const QString chaveCol = p ? QStringLiteral("codigo_barras") : QStringLiteral("cpf_cnpj");
      const QString chave = p ? barras(base + 10) : documento(base + 10);
      EXPECT_EQ(
          db.firstIntValue(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND deletado_em IS NULL").arg(tabela, chaveCol),
                {chave})
              .value_or(-1),
          1);
    }
    return custo;
  }

  // Every statement over the register the pull sent, as the engine plans it beside the larger one
  // on the statistics the pull had, and with them taken again (`analisar`): a step that walks the
  // table is named.
  template <class Motor>
  QStringList caminhadas(ConexaoMedida<Motor>& medida,
                         const std::map<std::string, typename ConexaoMedida<Motor>::Custo>& comandos, bool analisar) {
    const bool pg = GetParam().tipo == DatabaseType::postgresql;
    const QString tabela = QString::fromLatin1(GetParam().entidade);
    if (analisar) medida.direto(QStringLiteral("ANALYZE ") + (pg ? tabela : QStringLiteral("TABLE ") + tabela));
    QStringList out;
    for (const auto& [texto, c] : comandos) {
      const QString sql = QString::fromStdString(texto);
      const QString inicio = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
      if (inicio != QLatin1String("SELECT") && inicio != QLatin1String("UPDATE") && inicio != QLatin1String("DELETE"))
        continue;
      static const QRegularExpression daTabela(
          QStringLiteral(R"((FROM|UPDATE|JOIN)\s+[`"]?(clientes|produtos)[`"]?\b)"),
          QRegularExpression::CaseInsensitiveOption);
      const auto m = daTabela.match(sql);
      if (!m.hasMatch() || m.captured(2).toLower() != tabela) continue;
      const auto plano = medida.direto(QStringLiteral("EXPLAIN ") + sql, c.args);
      for (const DbRow& r : plano.rows) {
        if (pg) {
          const QString passo = r.value(QStringLiteral("QUERY PLAN")).toString();
          if (passo.contains(QStringLiteral("Seq Scan on ") + tabela)) out << sql + QStringLiteral("\n  ") + passo;
        } else if (r.value(QStringLiteral("table")).toString() == tabela &&
                   r.value(QStringLiteral("type")).toString() == QLatin1String("ALL")) {
          out << sql + QStringLiteral("\n  type=ALL");
        }
      }
    }
    return out;
  }

  template <class Motor>
  void medirNoMotor() {
    const Caso& caso = GetParam();
    const DatabaseConfiguration c = ScratchDatabases::migratedCopy(caso.tipo, QStringLiteral("puxar_") + caso.nome);
    auto medida = std::make_shared<ConexaoMedida<Motor>>();
    medida->open(c);
    db_ = std::make_shared<ServerDatabaseProxy>(medida, c.describe());
    constexpr int kMenor = 500;
    crescer(*db_, 0, kMenor);
    // the engine's statistics taken beside the smaller register; the larger one is as a long pull
    // leaves it, grown tenfold before the server's own upkeep takes them again
    const QString tabela = QString::fromLatin1(caso.entidade);
    medida->direto(caso.tipo == DatabaseType::postgresql
                       ? QStringLiteral("ANALYZE")
                       : QStringLiteral("ANALYZE TABLE %1, sync_processed_events, sync_versoes_base").arg(tabela));
    const Custos novosMenor = puxar(*medida, *db_, QStringLiteral("a"), false, 100000);
    const Custos gemeosMenor = puxar(*medida, *db_, QStringLiteral("b"), true, 0);
    crescer(*db_, kMenor, 10 * kMenor);
    // and on a busy server: other databases push the tables' definitions out of the server's cache
    // before every statement, which MariaDB then loads again (a pull beside a whole test run had it)
    ConexaoMedida<Motor> vizinha;
    if (caso.tipo == DatabaseType::mysql) {
      vizinha.open(c);
      medida->antesDeCada([&vizinha] { vizinha.direto(QStringLiteral("FLUSH TABLES")); });
    }
    const Custos novosMaior = puxar(*medida, *db_, QStringLiteral("c"), false, 200000);
    const auto comandosNovos = medida->porComando();
    const Custos gemeosMaior = puxar(*medida, *db_, QStringLiteral("d"), true, 2000);
    const auto comandosGemeos = medida->porComando();
    medida->antesDeCada({});
    for (const auto& [nome, menor, maior] :
         {std::tuple{"novos", &novosMenor, &novosMaior}, std::tuple{"gêmeos", &gemeosMenor, &gemeosMaior}}) {
      SCOPED_TRACE(nome);
      long long somaMenor = 0, somaMaior = 0;
      for (const auto& [sql, g] : *maior) {
        const auto it = menor->find(sql);
        const long long pq = it == menor->end() ? 0 : it->second;
        somaMenor += pq;
        somaMaior += g;
        // through an index a statement reads what it finds; one that walks the register reads it all
        EXPECT_LE(g, pq * 3 / 2 + 4 * kPuxados) << "linhas lidas por " << sql;
      }
      EXPECT_LE(somaMaior, somaMenor * 3 / 2 + 4 * kPuxados);
      std::cout << caso.nome << " " << nome << ": linhas lidas por puxado " << somaMenor / kPuxados << " ao lado de "
                << kMenor << ", " << somaMaior / kPuxados << " ao lado de " << 10 * kMenor << std::endl;
    }
    QStringList andam;
    for (const bool analisar : {false, true})
      andam << caminhadas(*medida, comandosNovos, analisar) << caminhadas(*medida, comandosGemeos, analisar);
    EXPECT_TRUE(andam.isEmpty()) << andam.join(QLatin1Char('\n')).toStdString();
    db_->close();
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
};

TEST_P(SyncPullServidorLinhasTest, EveryStatementOfThePullReadsAsManyRowsBesideATenTimesLargerRegister) {
  if (GetParam().tipo == DatabaseType::postgresql)
    medirNoMotor<PostgreSQLConnection>();
  else
    medirNoMotor<MySqlConnection>();
}

INSTANTIATE_TEST_SUITE_P(Casos, SyncPullServidorLinhasTest,
                         ::testing::Values(Caso{"postgresql_clientes", DatabaseType::postgresql, "clientes"},
                                           Caso{"postgresql_produtos", DatabaseType::postgresql, "produtos"},
                                           Caso{"mariadb_clientes", DatabaseType::mysql, "clientes"},
                                           Caso{"mariadb_produtos", DatabaseType::mysql, "produtos"}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
