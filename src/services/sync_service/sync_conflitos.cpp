/*
 * Stores synchronisation conflicts as rows of sync_conflitos_campos and turns such rows back into
 * Portuguese sentences. registrar writes a row with its kind spelled by nome; tipoDe reads that
 * kind back, or infers it from the content when no known word is stored, and both valores and
 * titulo pick their wording by it. nomearRegistros adds tabela_nome and registro_nome to rows in
 * memory, so it has to run before titulo for a heading to show names instead of the raw table and
 * id.
 */
#include "services/sync_service/sync_conflitos.h"

#include "core/audit/audit_sanitizer.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sync_entity_registry.h"
#include "core/utils/uuid_util.h"

#include <QHash>
#include <QSet>

namespace {

// A missing key and a SQL NULL both give an empty string, so callers test isEmpty() and cannot
// tell the two apart from a stored "".
QString texto(const QVariantMap& linha, const char* chave) {
  const QVariant v = linha.value(QLatin1String(chave));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Unlike texto, keeps NULL apart from empty: NULL reads (vazio), a stored empty string reads "".
// Rows written through registrar hold NULL for either, because ouNulo folds them together.
QString entreAspas(const QVariantMap& linha, const char* chave) {
  const QVariant v = linha.value(QLatin1String(chave));
  return v.isValid() && !v.isNull() ? QStringLiteral("\"") + v.toString() + QLatin1Char('"')
                                    : QStringLiteral("(vazio)");
}

// Passes values on in text form, so the number 5 goes to the insert as "5". Whatever has no text
// form, a list for instance, becomes NULL just like an empty string.
QVariant ouNulo(const QVariant& v) {
  return v.isValid() && !v.isNull() && !v.toString().isEmpty() ? QVariant(v.toString()) : QVariant();
}

QString textoDaReativacao(const QVariantMap& linha) {
  struct Tipo {
    const char *tabela, *nome;
    bool feminino;
  };
  // The flag drives grammatical agreement in the sentence below: "Conta ... excluída ... ativa"
  // against "Produto ... excluído ... ativo".
  static const Tipo kTipos[] = {{"armazens", "Armazém", false},
                                {"produtos", "Produto", false},
                                {"clientes", "Cliente", false},
                                {"fornecedores", "Fornecedor", false},
                                {"locais_conta", "Conta", true}};
  const QString tabela = texto(linha, "tabela");
  // A table outside kTipos keeps its raw name and the masculine endings.
  QString oQue = tabela;
  bool feminino = false;
  for (const Tipo& t : kTipos)
    if (tabela == QLatin1String(t.tabela)) {
      oQue = QString::fromUtf8(t.nome);
      feminino = t.feminino;
    }
  const QString nome = texto(linha, "valor_servidor").trimmed();
  // In a reactivation row valor_servidor carries the record's name; without one the id stands in,
  // unquoted.
  const QString quem = !nome.isEmpty() ? QStringLiteral("\"") + nome + QLatin1Char('"') : texto(linha, "registro_id");
  const QString a = feminino ? QStringLiteral("a") : QStringLiteral("o");
  // %3 occurs twice and one argument fills both. The three-argument arg() substitutes in a single
  // pass, so a record name that itself contains "%1" is left intact.
  return QStringLiteral(
             "%1 %2 excluíd%3 neste terminal voltou a ficar ativ%3: outro terminal lhe deu um movimento "
             "antes de saber da exclusão")
      .arg(oQue, quem, a);
}

}  // namespace

namespace SyncConflitos {

// tipoDe searches this list, so a kind left out of it would be written by registrar but not
// recognised by its word when read back.
const QList<TipoConflito>& tipos() {
  static const QList<TipoConflito> k{TipoConflito::campo, TipoConflito::gemeo, TipoConflito::conta,
                                     TipoConflito::codigoRepetido, TipoConflito::reativacao};
  return k;
}

// These words are persisted in `tipo`: changing one sends the rows already stored with it to the
// content rules of tipoDe.
QString nome(TipoConflito tipo) {
  switch (tipo) {
    case TipoConflito::campo:
      return QStringLiteral("campo");
    case TipoConflito::gemeo:
      return QStringLiteral("gemeo");
    case TipoConflito::conta:
      return QStringLiteral("conta");
    case TipoConflito::codigoRepetido:
      return QStringLiteral("codigo_repetido");
    case TipoConflito::reativacao:
      return QStringLiteral("reativacao");
  }
  return QStringLiteral("campo");
}

// The stored word wins; the content rules apply only when it is empty or unknown.
TipoConflito tipoDe(const QVariantMap& linha) {
  const QString guardado = texto(linha, "tipo").trimmed();
  for (const TipoConflito t : tipos())
    if (guardado == nome(t)) return t;
  // rows written before the kind was stored
  const QString campo = texto(linha, "campo");
  if (campo == QLatin1String("reativacao")) return TipoConflito::reativacao;
  if (campo == QLatin1String("login") && texto(linha, "valor_local").contains(QLatin1String(": conta retirada")))
    return TipoConflito::conta;
  // Equal values mark a shared code: "123" and "123" give codigoRepetido, while "123" and "124"
  // fall through to campo.
  if (campo == QLatin1String("codigo_interno") && texto(linha, "valor_local") == texto(linha, "valor_servidor"))
    return TipoConflito::codigoRepetido;
  return TipoConflito::campo;
}

// Opens no transaction of its own, so the row shares the fate of whatever the caller runs on tx.
// Each call makes a fresh id and looks for no earlier row, so recording a conflict twice is two
// inserts.
void registrar(DatabaseExecutor& tx, const Registro& r) {
  tx.insert(QStringLiteral("sync_conflitos_campos"), {{QStringLiteral("id"), UuidUtil::v4()},
                                                      {QStringLiteral("tabela"), r.tabela},
                                                      {QStringLiteral("registro_id"), r.registroId},
                                                      {QStringLiteral("campo"), r.campo},
                                                      {QStringLiteral("tipo"), nome(r.tipo)},
                                                      {QStringLiteral("valor_local"), ouNulo(r.valorLocal)},
                                                      {QStringLiteral("valor_servidor"), ouNulo(r.valorServidor)},
                                                      {QStringLiteral("criado_em"), r.agora}});
}

QString valores(const QVariantMap& linha) {
  // Resolved before the masking test, which leaves out account and reactivation rows and words a
  // twin's secret differently from a plain field's.
  const TipoConflito tipo = tipoDe(linha);
  // a secret's values are never shown, whatever an older version stored of them
  if (tipo != TipoConflito::conta && tipo != TipoConflito::reativacao &&
      AuditSanitizer::isSensitiveKey(texto(linha, "campo")))
    return tipo == TipoConflito::gemeo
               ? QStringLiteral(
                     "Valor diferente no cadastro repetido, unificado a este (senhas e chaves não são "
                     "mostradas)")
               : QStringLiteral(
                     "Valor diferente neste terminal: vale o recebido do servidor (senhas e chaves não são "
                     "mostradas)");
  switch (tipo) {
    case TipoConflito::campo:
      return QStringLiteral("Mantido: ") + entreAspas(linha, "valor_servidor") +
             QStringLiteral(" • Valor deste terminal, não aplicado: ") + entreAspas(linha, "valor_local");
    case TipoConflito::gemeo:
      // the retired twin may have been this terminal's or another's: the words name neither
      return QStringLiteral("Mantido: ") + entreAspas(linha, "valor_servidor") +
             QStringLiteral(" • Do cadastro repetido, unificado a este: ") + entreAspas(linha, "valor_local");
    case TipoConflito::conta:
      // Both values are printed unquoted, as phrases in themselves, the kept account first.
      return texto(linha, "valor_servidor") + QStringLiteral(" • ") + texto(linha, "valor_local");
    case TipoConflito::codigoRepetido:
      return QStringLiteral("Código interno ") + entreAspas(linha, "valor_local") +
             QStringLiteral(" usado por outro produto: dê um código novo a um deles");
    case TipoConflito::reativacao:
      return textoDaReativacao(linha);
  }
  return {};
}

// Edits the rows in place and runs at most one SELECT per row. A row that cannot be named keeps
// its other keys, and titulo then falls back to the id.
void nomearRegistros(DatabaseExecutor& db, QList<QVariantMap>& linhas) {
  // the columns a record is known by, in the order people read them
  static const char* const kNomes[] = {"nome", "descricao", "nome_fantasia", "razao_social", "titulo", "numero"};
  // The first entity registered for a table supplies its label; later ones sharing that table are
  // ignored.
  QHash<QString, QString> rotulos;
  for (const SyncEntityDefinition& e : SyncRegistry::instance().entidadesSincronizaveis())
    if (!e.localTable.isEmpty() && !rotulos.contains(e.localTable)) rotulos.insert(e.localTable, e.label);
  // Columns are read once per table, so ten conflicts of one table cost a single structure lookup.
  QHash<QString, QSet<QString>> colunas;
  for (QVariantMap& l : linhas) {
    const QString tabela = texto(l, "tabela");
    // only a synchronised table is read: the name comes from the registry, never from the row
    if (!rotulos.contains(tabela)) continue;
    l.insert(QStringLiteral("tabela_nome"), rotulos.value(tabela));
    if (!colunas.contains(tabela)) colunas.insert(tabela, DatabaseMigrations::_getTableColumns(db, tabela));
    const QSet<QString>& cols = colunas[tabela];
    QString coluna;
    // The first match wins: a table with both nome and descricao is named by nome.
    for (const char* c : kNomes)
      if (cols.contains(QLatin1String(c))) {
        coluna = QString::fromLatin1(c);
        break;
      }
    if (coluna.isEmpty() || !cols.contains(QStringLiteral("id"))) continue;
    const bool comLogin = cols.contains(QStringLiteral("login"));
    // Both forms have two placeholders, so the same pair of bound ids fits either; the second
    // repeats id = ? only for that.
    const QString onde = cols.contains(QStringLiteral("sync_id")) ? QStringLiteral("id = ? OR sync_id = ?")
                                                                  : QStringLiteral("id = ? OR id = ?");
    DbRows r;
    try {
      r = db.rawQuery(QStringLiteral("SELECT %1%2 FROM %3 WHERE %4 LIMIT 1")
                          .arg(coluna, comLogin ? QStringLiteral(", login") : QString(), tabela, onde),
                      {texto(l, "registro_id"), texto(l, "registro_id")});
    } catch (const std::exception&) {
      continue;  // a record that cannot be read is headed by its id, the list still shows
    }
    if (r.isEmpty()) continue;
    QString nome = texto(r.first(), coluna.toLatin1().constData()).trimmed();
    const QString login = comLogin ? texto(r.first(), "login").trimmed() : QString();
    // Name "Ana" with login "ana01" gives Ana (ana01); an empty name gives ana01, and a login
    // equal to the name is not repeated.
    if (nome.isEmpty())
      nome = login;
    else if (!login.isEmpty() && login != nome)
      nome += QStringLiteral(" (") + login + QLatin1Char(')');
    if (!nome.isEmpty()) l.insert(QStringLiteral("registro_nome"), nome);
  }
}

QString titulo(const QVariantMap& linha) {
  const QString tabela = texto(linha, "tabela_nome").isEmpty() ? texto(linha, "tabela") : texto(linha, "tabela_nome");
  const QString nome = texto(linha, "registro_nome");
  const QString quem = nome.isEmpty() ? QStringLiteral("(ID: ") + texto(linha, "registro_id") + QLatin1Char(')')
                                      : QStringLiteral("\"") + nome + QLatin1Char('"');
  // A reactivation concerns the whole record, so no field is named.
  const QString oQue = tipoDe(linha) == TipoConflito::reativacao ? QStringLiteral("reativado")
                                                                 : QStringLiteral("campo ") + texto(linha, "campo");
  return tabela + QStringLiteral(" • ") + quem + QStringLiteral(" • ") + oQue;
}

}  // namespace SyncConflitos
