// What a pulled customer or product costs does not depend on how many the terminal already holds:
// every statement the pull runs visits as many rows beside a register ten times larger, and none
// walks a table that grows with the shop. Counted by SQLite's own counters per statement, on a copy
// of the local file, pages applied as the pull applies them.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "core/database/sqlite/sqlite_database.h"
#include "core/identidade/gtin.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/document_normalizer.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/grafias_de_chaves.h"
#include "support/preparo_do_teste.h"

namespace {

// Rows each statement text stepped through in full scans, and its virtual machine's steps, summed
// over its runs while this lives.
class LinhasVisitadas {
 public:
  explicit LinhasVisitadas(sqlite3* h) : h_(h) { sqlite3_trace_v2(h_, SQLITE_TRACE_PROFILE, &anotar, this); }
  ~LinhasVisitadas() { sqlite3_trace_v2(h_, 0, nullptr, nullptr); }
  LinhasVisitadas(const LinhasVisitadas&) = delete;
  LinhasVisitadas& operator=(const LinhasVisitadas&) = delete;

  struct Custo {
    long varridas = 0;  // rows of full scans
    long passos = 0;    // virtual machine steps
  };
  std::map<std::string, Custo> porComando;

 private:
  static int anotar(unsigned, void* ctx, void* p, void*) {
    auto* st = static_cast<sqlite3_stmt*>(p);
    const char* sql = sqlite3_sql(st);
    Custo& c = static_cast<LinhasVisitadas*>(ctx)->porComando[sql ? sql : ""];
    c.varridas += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    c.passos += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    return 0;
  }
  sqlite3* h_;
};

struct Caso {
  const char* nome;
  const char* entidade;  // "clientes" or "produtos"
  bool gemeos;           // each pulled row shares its key with one held here
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class SyncPullLinhasVisitadasTest : public ::testing::TestWithParam<Caso> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-linhas-visitadas");
  }

  static constexpr int kPuxados = 40;

  // keys by their own grammar, each valid: a CNPJ with its check digits, a GTIN-13 with its own
  static QString documento(int i) { return GrafiasDeChaves::cnpjNumerado(i); }
  static QString barras(int i) { return GrafiasDeChaves::gtin13Numerado(i); }

  // The register of `n` rows (a tenth of them merged twins, their pointers as older terminals wrote
  // them), then `kPuxados` pulled ones; what each statement of the pull cost.
  std::map<std::string, LinhasVisitadas::Custo> medir(const Caso& caso, int n) {
    const QString arquivo = dir_.filePath(QStringLiteral("pdv-%1-%2.db").arg(QLatin1String(caso.nome)).arg(n));
    auto db = BancoModelo::abrirCriadoComColunas(arquivo);
    const bool produto = QLatin1String(caso.entidade) == QLatin1String("produtos");
    {
      const auto preparo = preparoDoTeste();
      db->transaction([&](DatabaseTransaction& tx) {
        for (int i = 0; i < n; ++i) {
          const QString id = QStringLiteral("0000-local-%1").arg(i, 6, 10, QLatin1Char('0'));
          QVariantMap l{{"id", id},
                        {"sync_id", id},
                        {"criado_em", "2026-12-01T08:00:00.000Z"},
                        {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
          // every tenth merged into the one before it
          if (i % 10 == 9) {
            l.insert("fundido_em_id", QStringLiteral("0000-local-%1").arg(i - 1, 6, 10, QLatin1Char('0')));
            l.insert("deletado_em", "2026-12-01T09:00:00.000Z");
            l.insert("ativo", 0);
          }
          if (produto) {
            l.insert("codigo_interno", QStringLiteral("L%1").arg(i));
            l.insert("codigo_barras", barras(i));
            l.insert("descricao", QStringLiteral("Produto %1").arg(i));
            l.insert("preco_venda_centavos", 1000);
          } else {
            l.insert("nome", QStringLiteral("Cliente %1").arg(i));
            l.insert("cpf_cnpj", documento(i));
          }
          tx.insert(QString::fromLatin1(caso.entidade), l);
        }
        // merged here into the first pulled row before it arrived, named by a dependent that must
        // reach it (the pointer in the form a merge writes, the pull's id as the other till wrote it)
        QVariantMap f{{"id", "fundido-antes"},
                      {"sync_id", "fundido-antes"},
                      {"fundido_em_id", "0000-apuxado-0"},
                      {"deletado_em", "2026-12-01T09:00:00.000Z"},
                      {"ativo", 0},
                      {"criado_em", "2026-12-01T08:00:00.000Z"},
                      {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
        if (produto) {
          f.insert("codigo_interno", "F1");
          f.insert("descricao", "Fundido antes");
          f.insert("preco_venda_centavos", 1000);
          tx.insert("produtos", f);
          tx.insert("produto_embalagens", {{"id", "dependente"},
                                           {"produto_id", "fundido-antes"},
                                           {"codigo_barras", "17890000000001"},
                                           {"tipo_embalagem", "CX"},
                                           {"descricao_embalagem", "Caixa"},
                                           {"criado_em", "2026-12-01T08:00:00.000Z"},
                                           {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
        } else {
          f.insert("nome", "Fundido antes");
          tx.insert("clientes", f);
          tx.insert("vendas", {{"id", "dependente"},
                               {"sync_id", "dependente"},
                               {"numero_venda", "V-DEP"},
                               {"status", "FINALIZADA"},
                               {"cliente_id", "fundido-antes"},
                               {"subtotal_centavos", 1000},
                               {"total_centavos", 1000},
                               {"data_hora", "2026-12-01T10:00:00.000Z"}});
        }
      });
    }
    SyncService sync(db);
    sync.carregarContextoLocal();
    QVariantList pagina;
    for (int k = 0; k < kPuxados; ++k) {
      // a twin's key is one held here (a live row's); the pulled identity sorts after or before it
      const int chave = caso.gemeos ? (k * 10) % (n - 10) : n + k;
      const QString id = (k % 2 ? QStringLiteral("ffff-puxado-%1") : QStringLiteral("0000-APUXADO-%1")).arg(k);
      QVariantMap p{{"id", id}, {"sync_id", id}, {"version", 1}};
      if (produto) {
        p.insert("internal_code", QStringLiteral("R%1").arg(k));
        p.insert("barcode", barras(chave));
        p.insert("description", QStringLiteral("Puxado %1").arg(k));
        p.insert("sale_price_cents", 1200);
      } else {
        p.insert("name", QStringLiteral("Puxado %1").arg(k));
        p.insert("document", documento(chave));
      }
      pagina << QVariantMap{{"entity", produto ? "product" : "customer"},
                            {"entity_id", id},
                            {"operation", "INSERT"},
                            {"event_id", QStringLiteral("ev-%1-%2").arg(caso.nome).arg(k)},
                            {"payload", p}};
    }
    std::map<std::string, LinhasVisitadas::Custo> custo;
    {
      LinhasVisitadas contador(db->handle());
      sync.aplicarPagina(*db, pagina, 1);
      custo = contador.porComando;
    }
    EXPECT_EQ(
        db->firstIntValue(
              QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id LIKE '%%puxado%%'").arg(QLatin1String(caso.entidade)))
            .value_or(-1),
        kPuxados)
        << sync.logs().join('\n').toStdString();
    const QString dependente = produto
                                   ? QStringLiteral("SELECT produto_id AS dono FROM produto_embalagens WHERE id = ?")
                                   : QStringLiteral("SELECT cliente_id AS dono FROM vendas WHERE id = ?");
    EXPECT_EQ(db->rawQuery(dependente, {QStringLiteral("dependente")}).value(0).value("dono").toString(),
              QStringLiteral("0000-APUXADO-0"));
    db->close();
    return custo;
  }

  QTemporaryDir dir_;
};

TEST_P(SyncPullLinhasVisitadasTest, EveryStatementOfThePullVisitsAsManyRowsBesideATenTimesLargerRegister) {
  const Caso& caso = GetParam();
  const auto pequeno = medir(caso, 1000);
  const auto grande = medir(caso, 10000);
  long varridasPequeno = 0;
  long varridasGrande = 0;
  for (const auto& [sql, g] : grande) {
    // the full-text index's own upkeep (its segments merged as they fill, statements it prepares
    // itself over its shadow tables, and the connection's change check) is not a look-up of the
    // pull, and its merges come as a batch of writes filled them, not per pulled row
    if (sql.find("'main'.") != std::string::npos) continue;
    const auto it = pequeno.find(sql);
    const LinhasVisitadas::Custo p = it == pequeno.end() ? LinhasVisitadas::Custo{} : it->second;
    varridasPequeno += p.varridas;
    varridasGrande += g.varridas;
    // a statement over a growing table through its index costs a few steps more at ten times
    // the rows (one level of the tree); one that walks the table costs ten times as much
    EXPECT_LE(g.passos, p.passos * 3 / 2 + 10 * kPuxados) << "passos de " << sql;
    EXPECT_LE(g.varridas, p.varridas + kPuxados) << "linhas varridas por " << sql;
  }
  EXPECT_LE(varridasGrande, varridasPequeno + kPuxados);
  RecordProperty("linhas_varridas_por_puxado_1000", std::to_string(varridasPequeno / kPuxados));
  RecordProperty("linhas_varridas_por_puxado_10000", std::to_string(varridasGrande / kPuxados));
}

INSTANTIATE_TEST_SUITE_P(Casos, SyncPullLinhasVisitadasTest,
                         ::testing::Values(Caso{"clientes", "clientes", false},
                                           Caso{"clientes_gemeos", "clientes", true},
                                           Caso{"produtos", "produtos", false},
                                           Caso{"produtos_gemeos", "produtos", true}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
