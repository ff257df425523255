/*
 * Stores and searches the help articles, their categories and the users' opinions. The listing,
 * lookup and search methods first run inicializarTabelas, which makes the tables and seeds the
 * catalogue when there is no category, so a new database answers at once. The methods that write
 * do not, and count on an earlier read having made the tables. A search widens the text with
 * synonyms, scores the active articles in memory and returns the best first. No rows are cached:
 * each call asks the database again.
 */
#include "repositories/ajuda_repository.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

#include "core/database/company_tables.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"

namespace {

// the program's help, shared by every company of the file: a new company's wipe keeps it
const CompanyTables::Registro kTabelasAjuda{CompanyTables::Papel::compartilhada,
                                            {{"ajuda_categorias", 1}, {"ajuda_artigos", 2}, {"ajuda_feedbacks", 3}}};

// Local time without an offset, to the second; written from year to second, it sorts correctly as
// text.
QString agoraLocal() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QList<AjudaArtigoModel> artigos(const DbRows& rows) {
  QList<AjudaArtigoModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << AjudaArtigoModel::fromMap(r);
  return out;
}

}  // namespace

AjudaRepository::AjudaRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

// Built on the first call and kept until the program ends; C++ makes that first construction
// thread-safe.
AjudaRepository& AjudaRepository::instance() {
  static AjudaRepository r;
  return r;
}

// A database given to the constructor wins. Otherwise the helper is asked at each call, so nothing
// here holds on to an older connection.
std::shared_ptr<Database> AjudaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Repeating it is harmless: each statement has IF NOT EXISTS and the seed depends on the count.
// The tables have to come before their indexes, and all of them before the count.
void AjudaRepository::inicializarTabelas() const {
  auto d = db();
  DatabaseExecutor& ex = *d;
  // the help's own tables, made on first use
  std::optional<EscopoDeOperacao> estrutura(EscopoDeOperacao::estrutura(QStringLiteral("tabelas da central de ajuda")));
  ex.execute(
      QStringLiteral("CREATE TABLE IF NOT EXISTS ajuda_categorias (id TEXT PRIMARY KEY, nome TEXT NOT NULL, "
                     "descricao TEXT, icone TEXT NOT NULL, ordem INTEGER NOT NULL DEFAULT 0, ativo INTEGER NOT "
                     "NULL DEFAULT 1)"));
  ex.execute(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS ajuda_artigos (id TEXT PRIMARY KEY, categoria_id TEXT NOT NULL, titulo TEXT NOT "
      "NULL, "
      "descricao TEXT, onde_encontrar TEXT, antes_de_comecar_json TEXT, passo_a_passo_json TEXT, resultado_esperado "
      "TEXT, dicas_json TEXT, problemas_comuns_json TEXT, artigos_relacionados_ids TEXT, palavras_chave TEXT, "
      "modulo_key TEXT NOT NULL, rota_relacionada TEXT, versao INTEGER NOT NULL DEFAULT 1, ativo INTEGER NOT NULL "
      "DEFAULT 1, visualizacoes INTEGER NOT NULL DEFAULT 0, feedback_positivo INTEGER NOT NULL DEFAULT 0, "
      "feedback_negativo INTEGER NOT NULL DEFAULT 0, atualizado_em TEXT NOT NULL)"));
  ex.execute(
      QStringLiteral("CREATE TABLE IF NOT EXISTS ajuda_feedbacks (id TEXT PRIMARY KEY, artigo_id TEXT NOT NULL, "
                     "ajudou INTEGER NOT NULL, observacao TEXT, criado_em TEXT NOT NULL)"));
  ex.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ajuda_artigos_cat ON ajuda_artigos(categoria_id)"));
  ex.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ajuda_artigos_modulo ON ajuda_artigos(modulo_key)"));
  ex.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ajuda_artigos_rota ON ajuda_artigos(rota_relacionada)"));
  // Ends the structure scope before the catalogue's scope opens; the optional exists to allow this
  // in the middle of the function.
  estrutura.reset();
  // the official catalogue is the program's own rows
  const EscopoDeOperacao catalogo = EscopoDeOperacao::sistema(QStringLiteral("catálogo da central de ajuda"));
  // Inactive categories count too, so switching them all off does not bring the catalogue back,
  // while deleting them all does. Missing articles alone do not trigger it.
  if (ex.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ajuda_categorias")).value_or(0) == 0)
    semearCatalogoOficial(ex);
}

QList<AjudaCategoriaModel> AjudaRepository::listarCategorias() const {
  inicializarTabelas();
  QList<AjudaCategoriaModel> out;
  for (const DbRow& r :
       db()->rawQuery(QStringLiteral("SELECT * FROM ajuda_categorias WHERE ativo = 1 ORDER BY ordem ASC, nome ASC")))
    out << AjudaCategoriaModel::fromMap(r);
  return out;
}

QList<AjudaArtigoModel> AjudaRepository::listarArtigosPorCategoria(const QString& categoriaId) const {
  inicializarTabelas();
  return artigos(db()->rawQuery(
      QStringLiteral("SELECT * FROM ajuda_artigos WHERE categoria_id = ? AND ativo = 1 ORDER BY titulo ASC"),
      {categoriaId}));
}

// Positive votes decide between articles with equal views.
QList<AjudaArtigoModel> AjudaRepository::listarMaisAcessados(int limite) const {
  inicializarTabelas();
  return artigos(db()->rawQuery(QStringLiteral("SELECT * FROM ajuda_artigos WHERE ativo = 1 ORDER BY visualizacoes "
                                               "DESC, feedback_positivo DESC LIMIT ?"),
                                {limite}));
}

// The same order as listarMaisAcessados, but without a limit and with the title as the last
// tie-breaker.
QList<AjudaArtigoModel> AjudaRepository::listarAtivos() const {
  inicializarTabelas();
  return artigos(
      db()->rawQuery(QStringLiteral("SELECT * FROM ajuda_artigos WHERE ativo = 1 ORDER BY visualizacoes "
                                    "DESC, feedback_positivo DESC, titulo")));
}

// Does not filter by ativo, so an article withdrawn from the lists still opens by its id.
std::optional<AjudaArtigoModel> AjudaRepository::obterArtigoPorId(const QString& id) const {
  inicializarTabelas();
  const DbRows rows = db()->rawQuery(QStringLiteral("SELECT * FROM ajuda_artigos WHERE id = ? LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return AjudaArtigoModel::fromMap(rows.first());
}

std::shared_ptr<Database> AjudaRepository::database() const { return db(); }

// The sum is done inside the UPDATE, so two readings close together are both counted. An unknown
// id changes no row.
void AjudaRepository::registrarVisualizacao(const QString& id) const {
  // the centre is open to every user: the count of its readings is the program's note
  const EscopoDeOperacao leitura = EscopoDeOperacao::sistema(QStringLiteral("leitura de artigo de ajuda"));
  db()->rawUpdate(QStringLiteral("UPDATE ajuda_artigos SET visualizacoes = visualizacoes + 1 WHERE id = ?"), {id});
}

void AjudaRepository::registrarFeedback(const QString& artigoId, bool ajudou,
                                        const std::optional<QString>& observacao) const {
  const EscopoDeOperacao opiniao = EscopoDeOperacao::sistema(QStringLiteral("opinião sobre artigo de ajuda"));
  // the opinion and the article's count move together
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.insert(QStringLiteral("ajuda_feedbacks"),
              {{QStringLiteral("id"), UuidUtil::v7()},
               {QStringLiteral("artigo_id"), artigoId},
               {QStringLiteral("ajudou"), ajudou ? 1 : 0},
               {QStringLiteral("observacao"), observacao ? QVariant(*observacao) : QVariant()},
               {QStringLiteral("criado_em"), agoraLocal()}});
    tx.rawUpdate(
        ajudou ? QStringLiteral("UPDATE ajuda_artigos SET feedback_positivo = feedback_positivo + 1 WHERE id = ?")
               : QStringLiteral("UPDATE ajuda_artigos SET feedback_negativo = feedback_negativo + 1 WHERE id = ?"),
        {artigoId});
  });
}

// Replaces the whole row of the same id, so the stored counters give way to those artigo brings.
// It opens no scope of its own.
void AjudaRepository::salvarArtigo(const AjudaArtigoModel& artigo) const {
  db()->insert(QStringLiteral("ajuda_artigos"), artigo.toMap(), ConflictAlgorithm::Replace);
}

// Expects lower case, like the triggers. The query stays whole as the first term. For frente de
// caixa, the caixa group adds abertura, fechamento, sangria, suprimento and pdv; the checkout
// group then adds only venda, as its other two are already there.
QStringList AjudaRepository::termosDaBusca(const QString& consultaNormalizada) {
  static const QList<std::pair<QStringList, QStringList>> sinonimos{
      {{"maquininha", "maquina", "pos"}, {"cartao", "tef", "pagamento", "debito", "credito"}},
      {{"bipar", "leitor", "laser"}, {"codigo de barras", "ean", "leitura", "produtos"}},
      {{"balanca", "pesar", "quilo", "kg"}, {"pesagem", "toledo", "filizola", "elgin", "etiqueta"}},
      {{"fiado", "caderneta", "a prazo"}, {"crediario", "limite de credito", "cliente", "receber"}},
      {{"nota", "cupom", "fiscal", "imposto"}, {"nfce", "nfe", "sefaz", "contingencia", "xml"}},
      {{"caixa", "turno", "gaveta"}, {"abertura", "fechamento", "sangria", "suprimento", "pdv"}},
      {{"frente de caixa", "pdv", "balcao"}, {"pdv", "frente de caixa", "venda"}},
      {{"historico", "vendas realizadas", "vendas feitas"}, {"vendas", "historico"}},
      {{"xml", "compras", "fornecedor"}, {"entrada", "mercadorias", "estoque", "de-para"}},
  };
  QStringList termos{consultaNormalizada};
  for (const auto& [gatilhos, extras] : sinonimos) {
    // Triggers match anywhere in the query, even inside a word. Only the query is tested, so added
    // terms do not set off further groups.
    const bool dispara = std::any_of(gatilhos.begin(), gatilhos.end(),
                                     [&](const QString& g) { return consultaNormalizada.contains(g); });
    if (!dispara) continue;
    // A repeated term would score twice in pontuar.
    for (const QString& t : extras)
      if (!termos.contains(t)) termos << t;
  }
  return termos;
}

// Each term earns up to 33 points. For fiado, the article como-vender-fiado-clientes gets 25 for
// the word, 23 for cliente, 15 for receber and 10 each for crediario and limite de credito: 83.
int AjudaRepository::pontuar(const AjudaArtigoModel& a, const QStringList& termos) {
  const QString titulo = a.titulo.toLower();
  const QString descricao = a.descricao.toLower();
  const QString onde = a.ondeEncontrar.toLower();
  int pontos = 0;
  for (const QString& t : termos) {
    if (titulo.contains(t)) pontos += 15;
    // Worth 10 once per term, however many keywords contain it.
    if (std::any_of(a.palavrasChave.begin(), a.palavrasChave.end(),
                    [&](const QString& p) { return p.toLower().contains(t); }))
      pontos += 10;
    if (descricao.contains(t)) pontos += 5;
    if (onde.contains(t)) pontos += 3;
  }
  return pontos;
}

QList<AjudaArtigoModel> AjudaRepository::pesquisar(const QString& consulta) const {
  inicializarTabelas();
  const QString q = consulta.trimmed().toLower();
  // A blank search shows the ten most read articles.
  if (q.isEmpty()) return listarMaisAcessados(10);
  const QStringList termos = termosDaBusca(q);
  QList<std::pair<int, AjudaArtigoModel>> achados;
  for (AjudaArtigoModel& a : artigos(db()->rawQuery(QStringLiteral("SELECT * FROM ajuda_artigos WHERE ativo = 1")))) {
    const int p = pontuar(a, termos);
    // Zero means that no term was found, and the article is left out. It is moved only after being
    // scored.
    if (p > 0) achados.append({p, std::move(a)});
  }
  // Stable, so articles with equal points keep the order in which they were read.
  std::stable_sort(achados.begin(), achados.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  QList<AjudaArtigoModel> out;
  for (auto& [p, a] : achados) out << std::move(a);
  return out;
}
