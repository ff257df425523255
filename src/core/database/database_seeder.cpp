/*
 * Fills a database with the default rows the application starts from: standard customer, payment
 * methods, categories, states, cities, fiscal catalogues, account locations and chart of accounts.
 * garantirDadosPadroesObrigatorios drives the run under the structure lock, and a group that fails
 * is logged while the next ones still get their turn. The groups written out here count rows first
 * and insert only when the count falls short. Seeded ids are stable: payment methods carry literal
 * ones, categories, account locations and accounts derive theirs through idSemeado, and
 * idDeSemente recognises both kinds. A mark in configuracoes, written by marcarSementesDaEmpresa,
 * switches off the four groups a joined company brings itself.
 */
#include "core/database/database_seeder.h"

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"

#include <QCryptographicHash>
#include <QSet>

#include <array>

#include "core/data/localidades_embutidas.h"
#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/cliente_padrao_regra.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/utils/uuid_util.h"

namespace DatabaseSeeder {

namespace {

void warn(const char* group, const std::exception& e) {
  SchemaSupport::log(
      QStringLiteral("[DatabaseSeeder] Aviso ao %1: %2").arg(QString::fromUtf8(group), AppException::mensagemDe(e)));
}

// The query must alias its result as "c". No row or a NULL counts as 0, which callers read as
// "nothing there yet", but a missing table still throws and is left to the caller.
qint64 count(DatabaseExecutor& db, const QString& sql) {
  const DbRows rows = db.rawQuery(sql);
  if (rows.isEmpty()) return 0;
  const QVariant c = rows.first().value(QStringLiteral("c"));
  return c.isNull() ? 0 : c.toLongLong();
}

// An empty company id is stored as NULL, so rows without a company don't end up holding an empty
// string.
QVariant empresaValue(const QString& empresaId) { return empresaId.isEmpty() ? QVariant() : QVariant(empresaId); }

void garantirClientePadrao(DatabaseExecutor& db, const QString& agora, const QString& empresaId) {
  ClientePadraoRegra::garantir(db, agora, empresaId);
}

// One active payment method, seeded or made by the user, is enough to skip the whole group. With
// none active the full list is offered again, and Ignore leaves a conflicting row, such as a
// deactivated seed, untouched.
void garantirFormasPagamento(DatabaseExecutor& db, const QString& agora, const QString& empresaId) {
  if (count(db, QStringLiteral("SELECT COUNT(*) as c FROM formas_pagamento WHERE ativo = 1")) != 0) return;
  for (QVariantMap row : formasPagamentoPadrao(agora)) {
    row.insert(QStringLiteral("empresa_id"), empresaValue(empresaId));
    try {
      db.insert(QStringLiteral("formas_pagamento"), row, ConflictAlgorithm::Ignore);
    } catch (const std::exception&) {
      // a file whose column pass has not added these yet (the pass gives the term by kind)
      row.remove(QStringLiteral("atalho_teclado"));
      // The retry drops all four columns together, since the error doesn't tell which one the
      // table lacks. If the reduced row fails as well, the exception leaves the function and the
      // remaining methods are not tried in this run.
      row.remove(QStringLiteral("empresa_id"));
      row.remove(QStringLiteral("dias_recebimento"));
      row.remove(QStringLiteral("codigo_fiscal_sefaz"));
      db.insert(QStringLiteral("formas_pagamento"), row, ConflictAlgorithm::Ignore);
    }
  }
}

// Takes no company id, unlike the other groups a company owns: the category rows are written
// without empresa_id.
void garantirCategorias(DatabaseExecutor& db, const QString& agora) {
  if (count(db, QStringLiteral("SELECT COUNT(*) as c FROM categorias WHERE ativo = 1")) != 0) return;
  struct Cat {
    const char* nome;
    const char* icone;
    const char* cor;
  };
  // The name is also the key idSemeado hashes, so rewording one here gives it a new id, and
  // databases that hold the old row would no longer match it.
  static const Cat cats[] = {
      {"Alimentos & Mercearia", "restaurant", "#16A34A"},
      {"Bebidas & Refrigerantes", "local_bar", "#2563EB"},
      {"Limpeza & Cuidados do Lar", "cleaning_services", "#0D9488"},
      {"Higiene & Perfumaria", "soap", "#7C3AED"},
      {"Frios & Laticínios", "egg_alt", "#D97706"},
      {"Padaria & Confeitaria", "bakery_dining", "#EA580C"},
      {"Hortifruti", "eco", "#059669"},
      {"Bomboniere & Snacks", "cookie", "#DB2777"},
      {"Outros / Geral", "category", "#64748B"},
  };
  for (const Cat& c : cats) {
    const QString nome = QString::fromUtf8(c.nome);
    // a seeded row already there (inactive, or one the server sent) stays as it is
    db.insert(QStringLiteral("categorias"),
              {{QStringLiteral("id"), idSemeado(QStringLiteral("categorias"), nome)},
               {QStringLiteral("nome"), nome},
               {QStringLiteral("icone"), QString::fromLatin1(c.icone)},
               {QStringLiteral("cor_hex"), QString::fromLatin1(c.cor)},
               {QStringLiteral("ativo"), 1},
               {QStringLiteral("version"), 1},
               {QStringLiteral("criado_em"), agora},
               {QStringLiteral("atualizado_em"), agora}},
              ConflictAlgorithm::Ignore);
  }
}

bool estadoExiste(DatabaseExecutor& db, const QString& sigla) {
  return !db.rawQuery(QStringLiteral("SELECT 1 FROM estados WHERE sigla = ? LIMIT 1"), {sigla}).isEmpty();
}

// Stops once the table has 27 rows, the 26 states plus the Federal District. Below that the whole
// list is offered again, and Ignore passes over the units already there.
void garantirEstados(DatabaseExecutor& db) {
  if (count(db, QStringLiteral("SELECT COUNT(*) as c FROM estados")) >= 27) return;
  for (const LocalidadesEmbutidas::Estado& e : LocalidadesEmbutidas::estados()) {
    QVariantMap row = {
        {QStringLiteral("id"), e.codigoIbge}, {QStringLiteral("sigla"), e.sigla},
        {QStringLiteral("nome"), e.nome},     {QStringLiteral("codigo_ibge"), QString::number(e.codigoIbge)},
        {QStringLiteral("regiao"), e.regiao}, {QStringLiteral("ativo"), 1}};
    try {
      db.insert(QStringLiteral("estados"), row, ConflictAlgorithm::Ignore);
    } catch (const std::exception&) {
      // The row itself is cut down, so the insert by free id further below also goes without these
      // two columns when the table lacks them.
      row.remove(QStringLiteral("regiao"));
      row.remove(QStringLiteral("ativo"));
      db.insert(QStringLiteral("estados"), row, ConflictAlgorithm::Ignore);
    }
    // The IBGE code may already be the id of another unit (ids counted 1 to 27 at
    // creation): then the unit takes the next free id.
    if (!estadoExiste(db, e.sigla)) {
      // Ignore gives no sign that a row was skipped, which is why the unit is looked up by its
      // abbreviation first. Without an id in the row, the database assigns one, while codigo_ibge
      // still holds the real code.
      row.remove(QStringLiteral("id"));
      db.insert(QStringLiteral("estados"), row, ConflictAlgorithm::Ignore);
    }
  }
}

void garantirCidades(DatabaseExecutor& db) {
  // A table with 100 or more cities is taken as already loaded, which spares reading and comparing
  // the whole list at each run.
  if (count(db, QStringLiteral("SELECT COUNT(*) as c FROM cidades")) >= 100) return;
  // Only the missing ones: some names exist in two states, so the key is (state, name).
  QSet<QString> existentes;
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT estado_sigla, nome FROM cidades"))) {
    // Stored values are evened out before comparing: "sp" and "Campinas " become "SP|Campinas".
    // The built-in side is used as it stands, and the case of the name still counts.
    existentes.insert(row.value(QStringLiteral("estado_sigla")).toString().toUpper() + QLatin1Char('|') +
                      row.value(QStringLiteral("nome")).toString().trimmed());
  }
  const QList<LocalidadesEmbutidas::Cidade> todas = LocalidadesEmbutidas::todasAsCidadesOrdenadas();
  // Keeps each batch small: 450 cities would go in chunks of 200, 200 and 50, each committed on
  // its own.
  constexpr int kChunk = 200;
  for (int inicio = 0; inicio < todas.size(); inicio += kChunk) {
    auto batch = db.batch();
    for (int i = inicio; i < std::min<int>(inicio + kChunk, todas.size()); ++i) {
      const auto& c = todas.at(i);
      if (existentes.contains(c.estadoSigla + QLatin1Char('|') + c.nome)) continue;
      batch->rawInsert(QStringLiteral("INSERT INTO cidades (estado_sigla, nome, codigo_ibge, ddd) VALUES (?, ?, ?, ?)"),
                       {c.estadoSigla, c.nome, QVariant(), QVariant()});
    }
    // A chunk whose cities are all present leaves its batch empty, and nothing is committed for
    // it.
    if (batch->size() > 0) batch->commit(true);
  }
}

void importarCatalogosFiscais(DatabaseExecutor& db) {
  CatalogoImportadorService::instance().sincronizarTodosOsCatalogos(false, &db);
}

}  // namespace

// Works in three steps, each with its own try, so a standard exception in one neither stops the
// next nor reaches the caller: make sure the tables exist, import when they are nearly empty, then
// bring the official tables up to date.
void garantirCatalogosFiscais(DatabaseExecutor& db) {
  try {
    // Only a probe: an empty table passes, and an error is taken to mean that the catalogue
    // structure still has to be created.
    db.rawQuery(QStringLiteral("SELECT 1 FROM cfop LIMIT 1"));
  } catch (const std::exception&) {
    try {
      // A failure here is swallowed because it shows up again just below: if cfop is still
      // missing, the count throws and that error is logged.
      DatabaseMigrations::garantirEstruturaCatalogos(db);
    } catch (const std::exception&) {
    }
  }
  // The inner LIMIT caps the result at 10: a table with 7 active codes counts 7 and is imported,
  // one with thousands counts 10 and is left alone.
  try {
    // counts no further than the threshold: a count of them all reads the whole table at every open
    if (count(db, QStringLiteral("SELECT COUNT(*) as c FROM (SELECT 1 FROM cfop WHERE ativo = 1 LIMIT 10) AS ativos")) <
        10) {
      SchemaSupport::log(QStringLiteral("[DatabaseSeeder] Importando catálogos fiscais oficiais..."));
      importarCatalogosFiscais(db);
    }
  } catch (const std::exception& e) {
    warn("sincronizar catálogos fiscais", e);
  }
  // a file made by an older version gets the official tables this one ships
  try {
    // Runs whether or not the import above took place. The returned names serve only the log,
    // which stays silent when no table changed.
    const QStringList aplicadas = CatalogoImportadorService::instance().atualizarTabelasOficiais(db);
    if (!aplicadas.isEmpty())
      SchemaSupport::log(QStringLiteral("[DatabaseSeeder] Tabelas fiscais oficiais atualizadas: ") +
                         aplicadas.join(QStringLiteral(", ")));
  } catch (const std::exception& e) {
    warn("atualizar tabelas fiscais oficiais", e);
  }
}

namespace {

void garantirLocaisConta(DatabaseExecutor& db, const QString& agora, const QString& empresaId) {
  // Only active rows count, so a single active location keeps the defaults out, even if the seeded
  // ones were deactivated.
  if (count(db, QStringLiteral("SELECT COUNT(*) as c FROM locais_conta WHERE ativo = 1")) != 0) return;
  struct Local {
    const char* nome;
    const char* tipo;
    const char* icone;
    const char* cor;
  };
  static const Local locais[] = {
      {"Caixa Gaveta PDV 01", "DINHEIRO", "payments", "#16A34A"},
      {"Cofre da Loja", "COFRE", "lock", "#D97706"},
      {"Conta Corrente Bancária", "BANCO", "account_balance", "#2563EB"},
  };
  for (const Local& l : locais) {
    QVariantMap row = {{QStringLiteral("id"), idSemeado(QStringLiteral("locais_conta"), QString::fromUtf8(l.nome))},
                       {QStringLiteral("nome"), QString::fromUtf8(l.nome)},
                       {QStringLiteral("tipo"), QString::fromLatin1(l.tipo)},
                       {QStringLiteral("icone"), QString::fromLatin1(l.icone)},
                       {QStringLiteral("cor_hex"), QString::fromLatin1(l.cor)},
                       {QStringLiteral("saldo_inicial_centavos"), 0},
                       {QStringLiteral("saldo_atual_centavos"), 0},
                       {QStringLiteral("ativo"), 1},
                       {QStringLiteral("version"), 1},
                       {QStringLiteral("criado_em"), agora}};
    // The column is named only when there is a company, so without one the insert also works on a
    // table that has no empresa_id.
    if (!empresaId.isEmpty()) row.insert(QStringLiteral("empresa_id"), empresaId);
    db.insert(QStringLiteral("locais_conta"), row, ConflictAlgorithm::Ignore);
  }
}

void garantirPlanoContas(DatabaseExecutor& db, const QString& agora, const QString& empresaId) {
  if (count(db, QStringLiteral("SELECT COUNT(*) as c FROM plano_contas WHERE ativo = 1")) != 0) return;
  struct Conta {
    const char* codigo;
    const char* nome;
    const char* tipo;
    const char* icone;
    const char* cor;
  };
  static const Conta contas[] = {
      {"1.01", "Receita de Vendas de Mercadorias", "RECEITA", "shopping_bag", "#16A34A"},
      {"1.02", "Receitas Financeiras / Juros", "RECEITA", "trending_up", "#0D9488"},
      {"2.01", "Fornecedores de Mercadorias", "DESPESA", "local_shipping", "#EA580C"},
      {"2.02", "Despesas Operacionais (Energia, Água, Internet)", "DESPESA", "bolt", "#EAB308"},
      {"2.03", "Aluguel e IPTU", "DESPESA", "home_work", "#7C3AED"},
      {"2.04", "Salários e Encargos", "DESPESA", "badge", "#DC2626"},
  };
  for (const Conta& c : contas) {
    // The id comes from the account code, not the name: "2.03" keeps its id if the name is
    // reworded, while a changed code makes a different row.
    QVariantMap row = {{QStringLiteral("id"), idSemeado(QStringLiteral("plano_contas"), QString::fromLatin1(c.codigo))},
                       {QStringLiteral("codigo"), QString::fromLatin1(c.codigo)},
                       {QStringLiteral("nome"), QString::fromUtf8(c.nome)},
                       {QStringLiteral("tipo"), QString::fromLatin1(c.tipo)},
                       {QStringLiteral("icone"), QString::fromLatin1(c.icone)},
                       {QStringLiteral("cor_hex"), QString::fromLatin1(c.cor)},
                       {QStringLiteral("ativo"), 1},
                       {QStringLiteral("version"), 1},
                       {QStringLiteral("criado_em"), agora}};
    if (!empresaId.isEmpty()) row.insert(QStringLiteral("empresa_id"), empresaId);
    db.insert(QStringLiteral("plano_contas"), row, ConflictAlgorithm::Ignore);
  }
}

}  // namespace

// The same table and key give the same id on every computer, so terminals that seed separately
// produce matching rows. Both parts are trimmed and lowercased first: " Admin " and "admin" yield
// one id.
QString idSemeado(const QString& tabela, const QString& chaveNatural) {
  // shaped as every id here (version 7): a fixed instant (2025-01-01) where the time goes and
  // the hash of the key in the random bits
  constexpr quint64 kInstante = 0x01941f297c00ULL;
  // The prefix, the separator and the trimming are all part of the hashed text. Changing any of
  // them changes every derived id, and rows already stored would no longer be found under theirs.
  const QByteArray h = QCryptographicHash::hash((QStringLiteral("balcora-semente:") + tabela.trimmed().toLower() +
                                                 QLatin1Char(':') + chaveNatural.trimmed().toLower())
                                                    .toUtf8(),
                                                QCryptographicHash::Sha256);
  std::array<quint8, 16> b{};
  // Writes the 48-bit instant with its highest byte first: i = 0 shifts by 40 and gives 0x01, i =
  // 1 shifts by 32 and gives 0x94, i = 5 shifts by 0 and gives 0x00.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<quint8>(kInstante >> (8 * (5 - i)));
  // Hash bytes 6 to 15 fill the rest; the first six bytes of the digest are not used.
  for (int i = 6; i < 16; ++i) b[i] = static_cast<quint8>(h.at(i));
  // The high half of byte 6 must hold the version, so 0xab becomes 0x7b. This fixed 7 is also the
  // last character of the prefix idDeSemente looks for.
  b[6] = static_cast<quint8>(0x70 | (b[6] & 0x0f));
  // The two top bits of byte 8 are the UUID variant and must be 10, so 0xff becomes 0xbf. That
  // leaves 74 bits of the hash to tell one key from another.
  b[8] = static_cast<quint8>(0x80 | (b[8] & 0x3f));
  return UuidUtil::formatBytesAsUuid(b);
}

// Tells whether an id has the form of a seeded one. Payment methods have literal ids without the
// common instant, so they are compared with the list itself. For other tables only the prefix is
// checked, not whether the hash belongs to a known key.
bool idDeSemente(const QString& tabela, const QString& id) {
  if (tabela == QLatin1String("formas_pagamento")) {
    // The timestamp may be empty because only the id of each row is read.
    for (const QVariantMap& f : formasPagamentoPadrao(QString()))
      if (f.value(QStringLiteral("id")).toString() == id) return true;
    return false;
  }
  // idSemeado's fixed instant
  return id.startsWith(QLatin1String("01941f29-7c00-7"));
}

// False when the table, the row or the value "1" is absent: value(0) on an empty result gives an
// empty row, whose text is not "1".
bool sementesDaEmpresa(DatabaseExecutor& db) {
  if (!db.hasTable(QStringLiteral("configuracoes"))) return false;
  return db.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ? LIMIT 1"),
                     {QString::fromLatin1(kChaveSementesDaEmpresa)})
             .value(0)
             .value(QStringLiteral("valor"))
             .toString() == QLatin1String("1");
}

// Once this is set, garantirDadosPadroesObrigatorios no longer seeds payment methods, categories,
// account locations or the chart of accounts. Replace allows the mark to be written again over an
// earlier one.
void marcarSementesDaEmpresa(DatabaseExecutor& db) {
  db.insert(QStringLiteral("configuracoes"),
            {{QStringLiteral("chave"), QString::fromLatin1(kChaveSementesDaEmpresa)},
             {QStringLiteral("valor"), QStringLiteral("1")}},
            ConflictAlgorithm::Replace);
}

// The single list of default payment methods, used both to seed them and to recognise their ids.
// An id changed here would no longer be recognised by idDeSemente in databases that already hold
// it. The timestamp goes only into criado_em, and empresa_id is added by garantirFormasPagamento.
QList<QVariantMap> formasPagamentoPadrao(const QString& timestamp) {
  struct Forma {
    const char* id;
    const char* nome;
    const char* tipo;
    const char* icone;
    const char* cor;
    // 1 where change may be given, which in this list is cash alone.
    int troco;
    const char* atalho;
    int ordem;
    int diasRecebimento;       // a card's settlement term; money taken at the counter has none
    const char* codigoFiscal;  // the NF-e payment-means code (tPag)
  };
  static const Forma formas[] = {
      {"01a0e796-f71d-7051-a6a2-cfab197d8c54", "Dinheiro", "DINHEIRO", "payments", "#16A34A", 1, "1", 1, 0, "01"},
      {"01a044a3-92fd-7cb8-a871-4e2b9c881322", "PIX", "PIX", "pix", "#0D9488", 0, "2", 2, 0, "20"},
      {"01a044a3-92fd-7cb9-8d92-beb0789ce692", "Cartão de Débito", "CARTAO_DEBITO", "credit_card", "#2563EB", 0, "3", 3,
       1, "04"},
      {"01a044a3-92fd-7cba-b24a-5e5f79b510ab", "Cartão de Crédito", "CARTAO_CREDITO", "credit_score", "#7C3AED", 0, "4",
       4, 30, "03"},
      {"01a0ea93-85ce-7280-9e46-2296ebf4334f", "Vale Alimentação", "VALE", "card_giftcard", "#EA580C", 0, "5", 5, 30,
       "10"},
      {"01a044a3-92fd-7cbc-b289-0cd8a8f67e31", "Fiado / Crédito Loja", "CREDITO_LOJA", "account_balance_wallet",
       "#EA580C", 0, "6", 6, 0, "21"},
      {"01a044a3-92fd-7cbd-be56-89618d83d176", "Outros", "OUTROS", "more_horiz", "#475569", 0, "7", 7, 0, "99"},
  };
  QList<QVariantMap> out;
  for (const Forma& f : formas) {
    out.append({{QStringLiteral("id"), QString::fromLatin1(f.id)},
                {QStringLiteral("nome"), QString::fromUtf8(f.nome)},
                {QStringLiteral("tipo"), QString::fromLatin1(f.tipo)},
                {QStringLiteral("icone"), QString::fromLatin1(f.icone)},
                {QStringLiteral("cor_hex"), QString::fromLatin1(f.cor)},
                {QStringLiteral("permite_troco"), f.troco},
                {QStringLiteral("atalho_teclado"), QString::fromLatin1(f.atalho)},
                {QStringLiteral("ativo"), 1},
                {QStringLiteral("ordem"), f.ordem},
                {QStringLiteral("dias_recebimento"), f.diasRecebimento},
                {QStringLiteral("codigo_fiscal_sefaz"), QString::fromLatin1(f.codigoFiscal)},
                {QStringLiteral("version"), 1},
                {QStringLiteral("criado_em"), timestamp}});
  }
  return out;
}

void garantirDadosPadroesObrigatorios(DatabaseExecutor& db, const QString& empresaId) {
  // Held until the function returns, as is the lock declared after it, so the checks and inserts
  // below all run inside both.
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("dados padrões obrigatórios"));
  // the checks below insert what they miss: a second terminal waits and finds the first's rows
  const DatabaseMigrations::TravaDaEstrutura trava(db);
  // Taken once, so the rows seeded in one run share the same creation time.
  const QString agora = SchemaSupport::agoraIsoUtc();
  SchemaSupport::log(
      QStringLiteral("[DatabaseSeeder] Verificando e garantindo tabelas e dados padrões obrigatórios..."));
  // Turns a group's standard exception into a log line carrying the group's name, so a table
  // missing for one group doesn't keep the others from being seeded.
  auto run = [](const char* group, const std::function<void()>& work) {
    try {
      work();
    } catch (const std::exception& e) {
      warn(group, e);
    }
  };
  // the company's own rows of these stand on a terminal that joined it: none seeded over them
  bool daEmpresa = false;
  // Must come before the groups that depend on it. If the read fails, the flag stays false and
  // those groups fall back on their own counts.
  run("ler a origem das sementes", [&] { daEmpresa = sementesDaEmpresa(db); });
  run("garantir Cliente Padrão", [&] { garantirClientePadrao(db, agora, empresaId); });
  if (!daEmpresa) run("garantir Formas de Pagamento", [&] { garantirFormasPagamento(db, agora, empresaId); });
  if (!daEmpresa) run("garantir Categorias", [&] { garantirCategorias(db, agora); });
  run("garantir Estados", [&] { garantirEstados(db); });
  run("garantir Cidades", [&] { garantirCidades(db); });
  // Called without run because it catches and logs its own errors. Like the customer, states and
  // cities, it doesn't depend on the company's mark.
  garantirCatalogosFiscais(db);
  if (!daEmpresa) run("garantir Locais de Conta", [&] { garantirLocaisConta(db, agora, empresaId); });
  if (!daEmpresa) run("garantir Plano de Contas", [&] { garantirPlanoContas(db, agora, empresaId); });
  SchemaSupport::log(
      QStringLiteral("[DatabaseSeeder] Validação e garantia de tabelas e dados padrões concluída com sucesso."));
}

}  // namespace DatabaseSeeder
