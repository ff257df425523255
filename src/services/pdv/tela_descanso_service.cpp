/*
 * Keeps the idle screen's settings and its advertising campaigns in the database, and picks the
 * campaigns to show. Settings pass through a key reader into a config struct, with a default for
 * what is absent; campaign rows pass through fromMap and toMap. Listing, display, saving and
 * tidying first make sure the table exists. The display path filters by date and company in SQL,
 * then by store and terminal scope in C++, and last by whether a picture can be found. Deleting
 * only stamps a row, so queries must leave stamped rows out themselves. Period checks and the
 * list's status filter use the replaceable clock behind agora().
 */
#include "services/pdv/tela_descanso_service.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

#include "core/app_exception.h"
#include "core/database/company_tables.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/image_storage_service.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

// For switches that are on by default: a missing key, an empty text or anything other than "0"
// counts as on, so " 0 " is off and "" is on.
bool tdLigadoSalvoZero(const std::optional<QString>& v) { return !v || v->trimmed() != QStringLiteral("0"); }
// The reverse, for switches that are off by default: a missing key or any text but "1" counts as
// off.
bool tdSoComUm(const std::optional<QString>& v) { return v && v->trimmed() == QStringLiteral("1"); }

// None both for a missing key and for text that is not a whole number, so "abc", "" or "1.5" leave
// the caller's default in place.
std::optional<int> tdInteiro(const std::optional<QString>& v) {
  if (!v) return std::nullopt;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

TelaDescansoService& TelaDescansoService::instance() {
  static TelaDescansoService s;
  return s;
}

// Starts from the struct's defaults and overwrites what the reader supplies; with an empty reader
// the defaults come back untouched. The overload that takes a database ends here too, so the
// parsing rules live in one place.
TelaDescansoConfig TelaDescansoService::carregarConfiguracoes(const LeitorConfiguracao& ler) {
  TelaDescansoConfig c;
  if (!ler) return c;
  auto k = [&](const char* sufixo) { return ler(QStringLiteral("tela_descanso_") + QLatin1String(sufixo)); };
  c.ativo = tdLigadoSalvoZero(k("empresa_ativa"));
  // The seconds key wins and the minutes key is read only when seconds is missing or not a number:
  // minutes "5" alone gives 300. The test is on presence, not on value, so a stored "0" for
  // seconds gives 0 and does not fall through to the minutes.
  if (const auto s = tdInteiro(k("tempo_inatividade_seg")))
    c.tempoInatividadeSeg = *s;
  else if (const auto m = tdInteiro(k("tempo_inatividade_min")))
    c.tempoInatividadeSeg = *m * 60;
  c.mostrarLogo = tdLigadoSalvoZero(k("mostrar_logo"));
  c.mostrarRelogio = tdLigadoSalvoZero(k("mostrar_relogio"));
  c.mostrarBoasVindas = tdLigadoSalvoZero(k("mostrar_boas_vindas"));
  // A message stored as empty text replaces the default greeting; only a missing key keeps it.
  if (const auto m = k("mensagem_boas_vindas")) c.mensagemBoasVindas = *m;
  c.sobreporLogoPropaganda = tdSoComUm(k("sobrepor_logo_propaganda"));
  c.sobreporRelogioPropaganda = tdSoComUm(k("sobrepor_relogio_propaganda"));
  c.todasCampanhas = tdLigadoSalvoZero(k("todas_campanhas"));
  if (const auto f = k("filiais_aplicaveis")) c.filiaisAplicaveis = *f;
  return c;
}

namespace {

const char* const kTabelaCampanhas = "campanhas_propaganda";

// one company's rows: emptied with the company's data, never sent to the server
const CompanyTables::Registro kTabelasDaTelaDescanso{CompanyTables::Papel::daEmpresa, {{"campanhas_propaganda", 2}}};

QString tdTexto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// Keeps a database NULL apart from an empty text, which tdTexto merges, so optional columns
// survive a read and a save unchanged.
std::optional<QString> tdTextoOuNada(const QVariant& v) {
  return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}
// NULL gives the default, and a fraction is cut ("8.9" gives 8). Other text that is not a number,
// the empty one included, throws; the list methods do not catch it, so the exception reaches their
// caller.
int tdNumero(const QVariant& v, int padrao) {
  if (v.isNull() || !v.isValid()) return padrao;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) throw AppException(QStringLiteral("Valor numérico inválido na campanha: ") + v.toString());
  return static_cast<int>(d);
}
// NULL and unreadable text both give the default. Passing an invalid date as the default lets the
// caller detect "no date".
QDateTime tdData(const QVariant& v, const QDateTime& padrao) {
  const QDateTime d = v.isNull() ? QDateTime() : DateFormatter::parseIsoStringOrNull(v.toString());
  return d.isValid() ? d : padrao;
}

// "TODAS"/"TODOS", blank or no id: passes. A JSON list, else a comma list: the id whole.
bool tdNoEscopo(const QString& escopo, const QString& todos, const std::optional<QString>& id) {
  // With the scope "f1, f2" or ["f1","f2"], the id "f1" passes and "f" does not; ids are compared
  // with case, though the word for "all" is not. An empty JSON list names nobody, so any given id
  // fails, while a blank scope lets every id pass.
  const QString e = escopo.trimmed();
  if (!id || id->trimmed().isEmpty() || e.isEmpty() || e.compare(todos, Qt::CaseInsensitive) == 0) return true;
  QStringList ids;
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(e.toUtf8(), &erro);
  // Text that is not a JSON array, such as a single bare id, goes to the comma split, where it
  // becomes a list of one.
  if (erro.error == QJsonParseError::NoError && doc.isArray()) {
    for (const QJsonValue& v : doc.array()) ids << (v.isString() ? v.toString() : QString::number(v.toDouble()));
  } else {
    ids = e.split(QLatin1Char(','));
  }
  for (const QString& x : ids)
    if (x.trimmed() == id->trimmed()) return true;
  return false;
}

// Holds exactly one placeholder, so whoever appends it must add one argument at the same position.
// The outer parentheses are needed because it is joined with AND: without them the OR branches
// would let in rows that fail the other conditions.
QString tdCondicaoEmpresa() {
  return QStringLiteral(
      "(empresa_id = ? OR empresa_id = 'empresa-principal' OR empresa_id = '' OR empresa_id IS NULL)");
}

}  // namespace

CampanhaPropagandaModel CampanhaPropagandaModel::fromMap(const QVariantMap& m) {
  // Read once so that the missing dates of one row agree with each other. This is the system time,
  // not the service's replaceable clock.
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  CampanhaPropagandaModel c;
  c.id = tdTexto(m.value(QStringLiteral("id")));
  // The new id exists only in this model: a row without an id gets a different one at each read.
  if (c.id.isEmpty()) c.id = UuidUtil::v7();
  c.empresaId = tdTexto(m.value(QStringLiteral("empresa_id")));
  c.nomeCampanha = tdTexto(m.value(QStringLiteral("nome_campanha")));
  c.descricao = tdTextoOuNada(m.value(QStringLiteral("descricao")));
  c.imagemUrl = tdTexto(m.value(QStringLiteral("imagem_url")));
  c.imagemPathLocal = tdTexto(m.value(QStringLiteral("imagem_path_local")));
  c.imagemHash = tdTextoOuNada(m.value(QStringLiteral("imagem_hash")));
  c.dataInicio = tdData(m.value(QStringLiteral("data_inicio")), agora);
  // 604800 s is 7 days, so a row without dates runs for a week from the moment it is read.
  c.dataTermino = tdData(m.value(QStringLiteral("data_termino")), agora.addSecs(604800));
  c.tempoTelaSegundos = tdNumero(m.value(QStringLiteral("tempo_tela_segundos")), 8);
  c.ordemExibicao = tdNumero(m.value(QStringLiteral("ordem_exibicao")), 1);
  c.prioridade = tdNumero(m.value(QStringLiteral("prioridade")), 0);
  const QVariant ativo = m.value(QStringLiteral("ativo"));
  // An integer column gives the text "1" when on, while a real boolean would give "true", hence
  // the separate test of the type. A missing value counts as off here, unlike the struct's own
  // default.
  c.ativo = ativo.typeId() == QMetaType::Bool ? ativo.toBool() : (!ativo.isNull() && ativo.toString() == "1");
  const QString fe = tdTexto(m.value(QStringLiteral("filiais_escopo")));
  c.filiaisEscopo = fe.isEmpty() ? QStringLiteral("TODAS") : fe;
  const QString te = tdTexto(m.value(QStringLiteral("terminais_escopo")));
  c.terminaisEscopo = te.isEmpty() ? QStringLiteral("TODOS") : te;
  const QString modo = tdTexto(m.value(QStringLiteral("modo_ajuste")));
  c.modoAjuste = modo.isEmpty() ? QStringLiteral("PREENCHER") : modo;
  // The invalid default keeps deletadoEm unset for a row that was not deleted; any valid date here
  // would mark the row as deleted.
  const QDateTime del = tdData(m.value(QStringLiteral("deletado_em")), QDateTime());
  if (del.isValid()) c.deletadoEm = del;
  c.versao = tdNumero(m.value(QStringLiteral("versao")), 1);
  c.criadoEm = tdData(m.value(QStringLiteral("criado_em")), agora);
  c.atualizadoEm = tdData(m.value(QStringLiteral("atualizado_em")), agora);
  return c;
}

// The keys are the column names of campanhas_propaganda, and salvarCampanha writes the map as a
// whole row. A field added to the model therefore needs its column, its line in fromMap and its
// line here, or a save loses it.
QVariantMap CampanhaPropagandaModel::toMap() const {
  auto ouNulo = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
  // Blank picture references are stored as NULL, which fromMap turns back into empty text.
  auto vazioNulo = [](const QString& v) { return v.trimmed().isEmpty() ? QVariant() : QVariant(v); };
  // An id made here goes into the map only, since the model is const: a caller that needs the id
  // after saving must set it beforehand.
  return {{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("nome_campanha"), nomeCampanha},
          {QStringLiteral("descricao"), ouNulo(descricao)},
          {QStringLiteral("imagem_url"), vazioNulo(imagemUrl)},
          {QStringLiteral("imagem_path_local"), vazioNulo(imagemPathLocal)},
          {QStringLiteral("imagem_hash"), ouNulo(imagemHash)},
          {QStringLiteral("data_inicio"), DateFormatter::toIsoString(dataInicio)},
          {QStringLiteral("data_termino"), DateFormatter::toIsoString(dataTermino)},
          {QStringLiteral("tempo_tela_segundos"), tempoTelaSegundos},
          {QStringLiteral("ordem_exibicao"), ordemExibicao},
          {QStringLiteral("prioridade"), prioridade},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("filiais_escopo"), filiaisEscopo},
          {QStringLiteral("terminais_escopo"), terminaisEscopo},
          {QStringLiteral("modo_ajuste"), modoAjuste},
          {QStringLiteral("deletado_em"), deletadoEm ? QVariant(DateFormatter::toIsoString(*deletadoEm)) : QVariant()},
          {QStringLiteral("versao"), versao},
          {QStringLiteral("criado_em"),
           DateFormatter::toIsoString(criadoEm.isValid() ? criadoEm : QDateTime::currentDateTimeUtc())},
          {QStringLiteral("atualizado_em"),
           DateFormatter::toIsoString(atualizadoEm.isValid() ? atualizadoEm : QDateTime::currentDateTimeUtc())}};
}

// The order decides: a campaign switched off is `desativada` even when its period is over. Both
// ends of the period count as inside it. Deletion is not looked at, and `ativa` is never returned.
StatusCampanhaPropaganda CampanhaPropagandaModel::status(const QDateTime& agora) const {
  if (!ativo) return StatusCampanhaPropaganda::desativada;
  if (agora < dataInicio) return StatusCampanhaPropaganda::agendada;
  if (agora > dataTermino) return StatusCampanhaPropaganda::encerrada;
  return StatusCampanhaPropaganda::emExibicao;
}

bool CampanhaPropagandaModel::isValidaParaExibicao(const std::optional<QString>& filialId, const QDateTime& instante,
                                                   const std::optional<QString>& terminalId) const {
  // Deletion has to be tested here because status() does not report it.
  if (!ativo || deletadoEm) return false;
  if (instante < dataInicio || instante > dataTermino) return false;
  return tdNoEscopo(filiaisEscopo, QStringLiteral("TODAS"), filialId) &&
         tdNoEscopo(terminaisEscopo, QStringLiteral("TODOS"), terminalId);
}

QString textoStatusCampanha(StatusCampanhaPropaganda s) {
  switch (s) {
    case StatusCampanhaPropaganda::emExibicao:
      return QStringLiteral("Em exibição");
    case StatusCampanhaPropaganda::agendada:
      return QStringLiteral("Agendada");
    case StatusCampanhaPropaganda::ativa:
      return QStringLiteral("Ativa");
    case StatusCampanhaPropaganda::encerrada:
      return QStringLiteral("Encerrada");
    case StatusCampanhaPropaganda::desativada:
      return QStringLiteral("Desativada");
  }
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // state has no text.
  return {};
}

// The clock set by usarRelogio is held as a bare pointer, so it must outlive its use here; null
// means the system clock.
QDateTime TelaDescansoService::agora() const { return (relogio_ ? *relogio_ : Clock::system()).now(); }

TelaDescansoConfig TelaDescansoService::carregarConfiguracoes(Database& db) {
  // Must come before the query, since it also creates the configuracoes table in a new file.
  inicializarEstrutura(db);
  QHash<QString, QString> salvos;
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes WHERE chave LIKE 'tela_descanso_%'")))
    salvos.insert(r.value(QStringLiteral("chave")).toString(), r.value(QStringLiteral("valor")).toString());
  // Looks keys up in the rows already read, so loading takes a single query. Absent and empty must
  // stay distinct, because the parsing gives them different results.
  return carregarConfiguracoes([&salvos](const QString& k) -> std::optional<QString> {
    return salvos.contains(k) ? std::optional<QString>(salvos.value(k)) : std::nullopt;
  });
}

QVariantMap TelaDescansoService::chavesDasConfiguracoes(const TelaDescansoConfig& c) {
  auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  const int seg = c.tempoInatividadeSeg;
  // Minutes are rounded up so that a short wait does not become 0: 1 s gives 60 / 60 = 1, 90 s
  // gives 149 / 60 = 2, and 180 s gives 239 / 60 = 3. Zero or less gives 0. Reading back prefers
  // the seconds key, so the rounding does not change the setting.
  const int min = seg <= 0 ? 0 : (seg + 59) / 60;
  return {{QStringLiteral("tela_descanso_empresa_ativa"), b(c.ativo)},
          {QStringLiteral("tela_descanso_tempo_inatividade_seg"), QString::number(seg)},
          {QStringLiteral("tela_descanso_tempo_inatividade_min"), QString::number(min)},
          {QStringLiteral("tela_descanso_mostrar_logo"), b(c.mostrarLogo)},
          {QStringLiteral("tela_descanso_mostrar_relogio"), b(c.mostrarRelogio)},
          {QStringLiteral("tela_descanso_mostrar_boas_vindas"), b(c.mostrarBoasVindas)},
          {QStringLiteral("tela_descanso_mensagem_boas_vindas"), c.mensagemBoasVindas},
          {QStringLiteral("tela_descanso_todas_campanhas"), b(c.todasCampanhas)},
          {QStringLiteral("tela_descanso_filiais_aplicaveis"),
           c.filiaisAplicaveis.trimmed().isEmpty() ? QStringLiteral("TODAS") : c.filiaisAplicaveis},
          {QStringLiteral("tela_descanso_sobrepor_logo_propaganda"), b(c.sobreporLogoPropaganda)},
          {QStringLiteral("tela_descanso_sobrepor_relogio_propaganda"), b(c.sobreporRelogioPropaganda)}};
}

void TelaDescansoService::inicializarEstrutura(Database& db) {
  // every read and write asks for it: the statements run once per file and process
  static QMutex mutex;
  static QSet<QString> prontos;
  const QString chave = db.path();
  {
    // The lock guards only the set of paths and is released before any SQL runs. A database with
    // an empty path is never remembered, so its statements run on each call.
    QMutexLocker lock(&mutex);
    if (!chave.isEmpty() && prontos.contains(chave)) return;
  }
  try {
    // Kept in a named variable so that it lives until the end of the try block, through all the
    // statements below; a temporary would end at once.
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("estrutura das propagandas"));
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS campanhas_propaganda (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, "
        "nome_campanha TEXT NOT NULL, descricao TEXT, imagem_url TEXT, imagem_path_local TEXT, imagem_hash TEXT, "
        "data_inicio TEXT NOT NULL, data_termino TEXT NOT NULL, tempo_tela_segundos INTEGER NOT NULL DEFAULT 8, "
        "ordem_exibicao INTEGER NOT NULL DEFAULT 1, prioridade INTEGER NOT NULL DEFAULT 0, ativo INTEGER NOT NULL "
        "DEFAULT 1, filiais_escopo TEXT NOT NULL DEFAULT 'TODAS', terminais_escopo TEXT NOT NULL DEFAULT 'TODOS', "
        "modo_ajuste TEXT NOT NULL DEFAULT 'PREENCHER', deletado_em TEXT, versao INTEGER NOT NULL DEFAULT 1, "
        "criado_em TEXT NOT NULL, atualizado_em TEXT NOT NULL)"));
    db.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave TEXT PRIMARY KEY, valor TEXT NOT NULL)"));
    // files made before these columns
    for (const char* sql :
         {"ALTER TABLE campanhas_propaganda ADD COLUMN descricao TEXT",
          "ALTER TABLE campanhas_propaganda ADD COLUMN modo_ajuste TEXT NOT NULL DEFAULT 'PREENCHER'"}) {
      // Takes the sixth word of the statement, counted from 0: in "ALTER TABLE
      // campanhas_propaganda ADD COLUMN descricao TEXT", word 5 is "descricao". A new statement in
      // this list must keep that word order and single spaces.
      const QString coluna = QString::fromLatin1(sql).section(' ', 5, 5);
      bool existe = true;
      try {
        // Probes for the column without reading a row: the condition is never true, but an unknown
        // column still makes the query fail. SQLite has no IF NOT EXISTS for ADD COLUMN, and
        // adding an existing column is an error.
        db.rawQuery(QStringLiteral("SELECT %1 FROM campanhas_propaganda WHERE 1 = 0").arg(coluna));
      } catch (const std::exception&) {
        existe = false;
      }
      if (!existe) db.execute(QString::fromLatin1(sql));
    }
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_campanhas_empresa_ativo ON campanhas_propaganda "
                       "(empresa_id, ativo, deletado_em)"));
    // Recorded only once every statement has succeeded; after a failure the path stays out of the
    // set and the next call tries again.
    QMutexLocker lock(&mutex);
    if (!chave.isEmpty()) prontos.insert(chave);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[TelaDescansoService] Erro ao criar estrutura da tabela: ") +
              QString::fromUtf8(e.what()));
  }
}

QList<CampanhaPropagandaModel> TelaDescansoService::listarCampanhas(
    Database& db, const QString& empresaId, const QString& busca,
    std::optional<StatusCampanhaPropaganda> status) const {
  inicializarEstrutura(db);
  QString where = QStringLiteral("deletado_em IS NULL");
  QVariantList args;
  // A blank company adds no condition, so the campaigns of every company are listed.
  if (!empresaId.trimmed().isEmpty()) {
    where += QStringLiteral(" AND ") + tdCondicaoEmpresa();
    args << empresaId.trimmed();
  }
  // One instant for the whole list, so that all rows are judged at the same moment.
  const QDateTime t = agora();
  const QString termo = busca.trimmed().toLower();
  QList<CampanhaPropagandaModel> out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT * FROM campanhas_propaganda WHERE ") + where +
                                        QStringLiteral(" ORDER BY prioridade DESC, ordem_exibicao ASC, criado_em DESC"),
                                    args)) {
    const CampanhaPropagandaModel c = CampanhaPropagandaModel::fromMap(r);
    // Compared here and not in SQL because QString also lowers accented letters, which SQLite's
    // built-in lower() leaves alone: "promoção" finds "PROMOÇÃO".
    if (!termo.isEmpty() && !c.nomeCampanha.toLower().contains(termo)) continue;
    if (status) {
      // Since status() never returns `ativa`, a plain comparison would leave that filter empty; it
      // is mapped to the two states it covers.
      const StatusCampanhaPropaganda s = c.status(t);
      // "Ativas": switched on and not yet ended
      const bool passa = *status == StatusCampanhaPropaganda::ativa
                             ? (s == StatusCampanhaPropaganda::emExibicao || s == StatusCampanhaPropaganda::agendada)
                             : s == *status;
      if (!passa) continue;
    }
    out << c;
  }
  return out;
}

QString TelaDescansoService::resolverImagem(const QString& caminho) {
  const QString c = caminho.trimmed();
  if (c.isEmpty()) return {};
  if (QFileInfo(c).isAbsolute() && QFileInfo::exists(c)) return c;
  // An absolute path that does not exist ends here and is not looked for under the storage folder.
  if (QFileInfo(c).isAbsolute()) return {};
  // A failure to resolve counts as a missing picture, so one bad reference does not stop the list
  // being built for the screen.
  try {
    const QString r = AppStorageService::instance().resolvePath(c);
    if (!r.isEmpty() && QFileInfo::exists(r)) return r;
  } catch (const std::exception&) {
  }
  return {};
}

QList<CampanhaPropagandaModel> TelaDescansoService::obterCampanhasParaExibicao(
    Database& db, const std::optional<QString>& empresaId, const std::optional<QString>& filialId,
    const std::optional<QString>& terminalId) const {
  inicializarEstrutura(db);
  const QDateTime t = agora();
  const QString agoraIso = DateFormatter::toIsoString(t);
  // Dates are compared as text, which works because ISO texts of one form sort in time order. The
  // arguments must follow the placeholders: the instant twice, then the company.
  QString where = QStringLiteral("ativo = 1 AND deletado_em IS NULL AND data_inicio <= ? AND data_termino >= ?");
  QVariantList args{agoraIso, agoraIso};
  if (empresaId && !empresaId->trimmed().isEmpty()) {
    where += QStringLiteral(" AND ") + tdCondicaoEmpresa();
    args << empresaId->trimmed();
  }
  QList<CampanhaPropagandaModel> out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT * FROM campanhas_propaganda WHERE ") + where +
                                        QStringLiteral(" ORDER BY prioridade DESC, ordem_exibicao ASC"),
                                    args)) {
    CampanhaPropagandaModel c = CampanhaPropagandaModel::fromMap(r);
    // The store and terminal scopes are lists held in text and are not part of the query, so they
    // are decided here, with the same instant the query used.
    if (!c.isValidaParaExibicao(filialId, t, terminalId)) continue;
    const QString arquivo = resolverImagem(c.imagemPathLocal);
    if (!arquivo.isEmpty()) {
      // Only the returned copy gets the full path; the row keeps its stored reference.
      c.imagemPathLocal = arquivo;
      out << c;
    } else if (!c.imagemUrl.trimmed().isEmpty()) {
      // The local path stays as stored even though no file was found for it, so whoever shows the
      // campaign must be ready to use the address.
      out << c;
    } else {
      Log::info(QStringLiteral("[TelaDescanso] Propaganda ignorada (imagem indisponível): ") + c.nomeCampanha);
    }
  }
  return out;
}

void TelaDescansoService::salvarCampanha(Database& db, const CampanhaPropagandaModel& c) const {
  inicializarEstrutura(db);
  // Asked before anything is checked or written, and held in a variable until the insert is done.
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("cadastrar propagandas"));
  // Equal start and end are accepted; only an end before the start is refused.
  if (c.dataTermino < c.dataInicio)
    throw AppException(QStringLiteral("A data/hora de término deve ser posterior ao início."));
  // Serves both new and edited campaigns: a row with the same id is replaced whole, so the model
  // passed in must be complete and not just the changed fields.
  db.insert(QString::fromLatin1(kTabelaCampanhas), c.toMap(), ConflictAlgorithm::Replace);
}

// Finds deleted rows too, as the query has no condition on deletado_em. The copy keeps the
// source's picture references, scopes and creation date, and goes through salvarCampanha, so the
// same permission and date rules apply.
std::optional<CampanhaPropagandaModel> TelaDescansoService::duplicarCampanha(Database& db, const QString& id) const {
  const DbRows r = db.rawQuery(QStringLiteral("SELECT * FROM campanhas_propaganda WHERE id = ?"), {id});
  if (r.isEmpty()) return std::nullopt;
  CampanhaPropagandaModel c = CampanhaPropagandaModel::fromMap(r.first());
  const QDateTime t = agora();
  // Without a new id the save would replace the original campaign.
  c.id = UuidUtil::v7();
  c.nomeCampanha += QStringLiteral(" (Cópia)");
  c.dataInicio = t;
  c.dataTermino = t.addDays(7);
  c.ativo = false;
  // The source may be a deleted row; with the stamp left on, the copy would not appear in the
  // list.
  c.deletadoEm.reset();
  c.versao += 1;
  c.atualizadoEm = t.toUTC();
  salvarCampanha(db, c);
  return c;
}

// Changes the switch and the update time but not the period: turning on a campaign whose end has
// passed makes it `encerrada`, not visible. An unknown id changes nothing and is not reported.
void TelaDescansoService::alternarAtivo(Database& db, const QString& id, bool ativo) const {
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("ativar ou desativar propagandas"));
  db.rawUpdate(QStringLiteral("UPDATE campanhas_propaganda SET ativo = ?, atualizado_em = ? WHERE id = ?"),
               {ativo ? 1 : 0, DateFormatter::toIsoString(agora()), id});
}

// The row stays in the table with a deletion stamp, which the list and the display query filter
// out. Deleting it again moves the stamp to the later time.
void TelaDescansoService::excluirCampanha(Database& db, const QString& id) const {
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("excluir propagandas"));
  const QString t = DateFormatter::toIsoString(agora());
  db.rawUpdate(QStringLiteral("UPDATE campanhas_propaganda SET deletado_em = ?, atualizado_em = ? WHERE id = ?"),
               {t, t, id});
}

// Matches the company exactly, without the shared rows that the list adds. Only blank references
// count: a campaign whose path names a file that is gone keeps its row and is merely skipped on
// display.
int TelaDescansoService::limparCampanhasSemImagem(Database& db, const QString& empresaId) const {
  inicializarEstrutura(db);
  const QString t = DateFormatter::toIsoString(agora());
  // the list's own tidying when it opens, whoever looks at it
  const EscopoDeOperacao arrumacao = EscopoDeOperacao::sistema(QStringLiteral("propagandas sem imagem"));
  // one company's, never removed for good; a campaign with an address still shows
  return db.rawUpdate(
      QStringLiteral("UPDATE campanhas_propaganda SET deletado_em = ?, atualizado_em = ? WHERE deletado_em IS NULL "
                     "AND empresa_id = ? AND (imagem_path_local IS NULL OR TRIM(imagem_path_local) = '') AND "
                     "(imagem_url IS NULL OR TRIM(imagem_url) = '')"),
      {t, t, empresaId.trimmed()});
}

// The reference returned is relative, which is the form resolverImagem looks up in the app's
// storage.
QString TelaDescansoService::salvarImagemLocal(const QString& arquivo) {
  return ImageStorageService::instance().importAdImage(arquivo);
}

// Limits the value at use and leaves the stored one alone: 0 gives 3, 8 stays 8 and 500 gives 120.
int TelaDescansoService::duracaoSegundos(const CampanhaPropagandaModel& campanha) {
  return std::clamp(campanha.tempoTelaSegundos, 3, 120);
}

QString TelaDescansoService::dataPorExtenso(const QDate& data) {
  static const char* const dias[] = {"Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira",
                                     "Sexta-feira",   "Sábado",      "Domingo"};
  static const char* const meses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  // Must come before the arrays are indexed: an invalid date has day and month 0, which would read
  // position -1.
  if (!data.isValid()) return {};
  return QStringLiteral("%1, %2 de %3 de %4")
      .arg(QString::fromUtf8(dias[data.dayOfWeek() - 1]))
      .arg(data.day())
      .arg(QString::fromUtf8(meses[data.month() - 1]))
      .arg(data.year());
}
