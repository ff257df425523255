#include <QStringList>

#include "core/database/migrations/database_migrations.h"
#include "core/utils/brasil_naturezas_oficiais.h"

namespace DatabaseMigrations {

namespace {

// The CFOP columns and direction some official natures were first seeded with: a code that does not
// exist (6405, 7411) or one that contradicts the nature's name (a sale return on a purchase-return CFOP).
struct NaturezaSemeadaAntes {
  const char* id;
  const char* tipoMovimento;
  const char* cfops[5];  // internal, interstate, abroad, tax substitution internal, interstate
};

constexpr NaturezaSemeadaAntes kSemeadasAntes[] = {
    {"nat-venda-st", "SAIDA", {"5405", "6405", "7102", "5405", "6405"}},
    {"nat-devolucao-venda-prod", "SAIDA", {"5201", "6201", "7201", "5410", "6410"}},
    {"nat-devolucao-venda-st", "SAIDA", {"5411", "6411", "7411", "5411", "6411"}},
    {"nat-devolucao-compra-comercializacao", "ENTRADA", {"1202", "2202", "3202", "1411", "2411"}},
    {"nat-devolucao-compra-ativo", "ENTRADA", {"1553", "2553", "3553", "1406", "2406"}},
};

const char* const kColunasCfop[] = {"cfop_padrao_estadual", "cfop_padrao_interestadual", "cfop_padrao_exterior",
                                    "cfop_st_estadual", "cfop_st_interestadual"};

}  // namespace

void corrigirNaturezasSemeadas(DatabaseExecutor& db) {
  QStringList sets{QStringLiteral("tipo_movimento = ?")};
  QStringList iguais{QStringLiteral("tipo_movimento = ?")};
  for (const char* c : kColunasCfop) {
    sets << QStringLiteral("%1 = ?").arg(QLatin1String(c));
    iguais << QStringLiteral("%1 = ?").arg(QLatin1String(c));
  }
  // only a row that still holds every value it was seeded with: one the user edited is left as it is
  const QString sql = QStringLiteral("UPDATE naturezas_operacao SET ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" WHERE id = ? AND ") + iguais.join(QStringLiteral(" AND "));
  for (const NaturezaSemeadaAntes& antes : kSemeadasAntes) {
    const QString id = QString::fromLatin1(antes.id);
    for (const QVariantMap& atual : BrasilNaturezasOficiais::itens()) {
      if (atual.value(QStringLiteral("id")).toString() != id) continue;
      QVariantList args{atual.value(QStringLiteral("tipo_movimento"))};
      for (const char* c : kColunasCfop) args << atual.value(QLatin1String(c));
      args << id << QString::fromLatin1(antes.tipoMovimento);
      for (const char* cfop : antes.cfops) args << QString::fromLatin1(cfop);
      db.rawUpdate(sql, args);
    }
  }
}

}  // namespace DatabaseMigrations
