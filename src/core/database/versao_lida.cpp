#include "core/database/versao_lida.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"

namespace {

struct Nome {
  QString texto;  // "Este produto"
  bool feminino = false;
};

Nome nomeDe(const QString& tabela) {
  static const QHash<QString, Nome> k = {
      {QStringLiteral("produtos"), {QStringLiteral("Este produto"), false}},
      {QStringLiteral("clientes"), {QStringLiteral("Este cliente"), false}},
      {QStringLiteral("fornecedores"), {QStringLiteral("Este fornecedor"), false}},
      {QStringLiteral("locais_conta"), {QStringLiteral("Esta conta"), true}},
      {QStringLiteral("livro_caixa"), {QStringLiteral("Este lançamento do livro caixa"), false}},
      {QStringLiteral("categorias"), {QStringLiteral("Esta categoria"), true}},
      {QStringLiteral("formas_pagamento"), {QStringLiteral("Esta forma de pagamento"), true}},
      {QStringLiteral("plano_contas"), {QStringLiteral("Esta conta do plano de contas"), true}},
      {QStringLiteral("servicos"), {QStringLiteral("Este serviço"), false}},
      {QStringLiteral("transportadoras"), {QStringLiteral("Esta transportadora"), true}},
      {QStringLiteral("veiculos"), {QStringLiteral("Este veículo"), false}},
      {QStringLiteral("motoristas"), {QStringLiteral("Este motorista"), false}},
      {QStringLiteral("seguradoras"), {QStringLiteral("Esta seguradora"), true}},
      {QStringLiteral("rotas"), {QStringLiteral("Esta rota"), true}},
      {QStringLiteral("composicoes_veiculares"), {QStringLiteral("Esta composição veicular"), true}},
      {QStringLiteral("usuarios"), {QStringLiteral("Este usuário"), false}},
      {QStringLiteral("promocoes"), {QStringLiteral("Esta promoção"), true}},
      {QStringLiteral("armazens"), {QStringLiteral("Este armazém"), false}},
      {QStringLiteral("filiais"), {QStringLiteral("Esta loja"), true}},
      {QStringLiteral("roles"), {QStringLiteral("Este perfil de acesso"), false}},
      {QStringLiteral("contas_pagar"), {QStringLiteral("Esta conta a pagar"), true}},
      {QStringLiteral("contas_receber"), {QStringLiteral("Esta conta a receber"), true}},
      {QStringLiteral("despesas_recorrentes"), {QStringLiteral("Esta despesa recorrente"), true}},
      {QStringLiteral("produto_fornecedor"), {QStringLiteral("Este vínculo produto-fornecedor"), false}},
      {QStringLiteral("pedidos_compra"), {QStringLiteral("Este pedido de compra"), false}},
  };
  return k.value(tabela.trimmed().toLower(), Nome{QStringLiteral("Este cadastro"), false});
}

// Stamps and figures other rows move: a difference there says nothing the user can act on.
bool foraDaComparacao(const QString& coluna) {
  static const QSet<QString> k = {
      QStringLiteral("id"),
      QStringLiteral("version"),
      QStringLiteral("atualizado_em"),
      QStringLiteral("atualizado_por"),
      QStringLiteral("criado_em"),
      QStringLiteral("criado_por"),
      QStringLiteral("sync_id"),
      QStringLiteral("sync_status"),
      QStringLiteral("synced_at"),
      QStringLiteral("empresa_id"),
      QStringLiteral("deletado_em"),
      QStringLiteral("deletado_por"),
      QStringLiteral("motivo_exclusao"),
      QStringLiteral("estoque"),
      QStringLiteral("saldo_atual_centavos"),
      QStringLiteral("saldo_inicial_centavos"),
      QStringLiteral("last_modified"),
      QStringLiteral("updated_at"),
  };
  return k.contains(coluna);
}

QString rotuloDaColuna(const QString& coluna) {
  static const QHash<QString, QString> k = {
      {QStringLiteral("descricao"), QStringLiteral("descrição")},
      {QStringLiteral("preco_venda_centavos"), QStringLiteral("preço de venda")},
      {QStringLiteral("preco_custo_centavos"), QStringLiteral("preço de custo")},
      {QStringLiteral("custo_medio_centavos"), QStringLiteral("custo médio")},
      {QStringLiteral("limite_credito_centavos"), QStringLiteral("limite de crédito")},
      {QStringLiteral("valor_centavos"), QStringLiteral("valor")},
      {QStringLiteral("email"), QStringLiteral("e-mail")},
      {QStringLiteral("codigo_barras"), QStringLiteral("código de barras")},
      {QStringLiteral("codigo_interno"), QStringLiteral("código interno")},
      {QStringLiteral("codigo"), QStringLiteral("código")},
      {QStringLiteral("cpf_cnpj"), QStringLiteral("CPF/CNPJ")},
      {QStringLiteral("razao_social"), QStringLiteral("razão social")},
      {QStringLiteral("observacao"), QStringLiteral("observação")},
      {QStringLiteral("observacoes"), QStringLiteral("observações")},
      {QStringLiteral("endereco"), QStringLiteral("endereço")},
      {QStringLiteral("numero"), QStringLiteral("número")},
      {QStringLiteral("ativo"), QStringLiteral("situação (ativo)")},
      {QStringLiteral("local_conta_id"), QStringLiteral("conta")},
      {QStringLiteral("categoria_id"), QStringLiteral("categoria")},
      {QStringLiteral("fornecedor_id"), QStringLiteral("fornecedor")},
      {QStringLiteral("data_movimento"), QStringLiteral("data")},
      {QStringLiteral("ncm"), QStringLiteral("NCM")},
  };
  if (auto it = k.constFind(coluna); it != k.constEnd()) return *it;
  QString t = coluna;
  for (const char* fim : {"_centavos", "_id"}) {
    if (t.endsWith(QLatin1String(fim))) t.chop(static_cast<int>(qstrlen(fim)));
  }
  return t.replace(QLatin1Char('_'), QLatin1Char(' '));
}

bool vazio(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

bool numerico(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

bool texto(const QVariant& v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray; }

// A figure in text, as a server's decimal column or a copy in JSON hands it back: "12.50".
std::optional<double> numeroEmTexto(const QVariant& v) {
  static const QRegularExpression k(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
  if (!texto(v)) return std::nullopt;
  const QString t = v.toString().trimmed();
  if (!k.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const double d = t.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

// An instant in text, in any of the spellings the engines and the server keep.
QDateTime instanteEmTexto(const QVariant& v) {
  static const QRegularExpression k(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}"));
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  if (!texto(v) || !k.match(v.toString().trimmed()).hasMatch()) return {};
  return DateFormatter::parseIsoStringOrNull(v.toString().trimmed());
}

}  // namespace

namespace VersaoLida {

bool mesmoValor(const QVariant& a, const QVariant& b) {
  if (vazio(a) || vazio(b)) return vazio(a) && vazio(b);
  if (numerico(a) || numerico(b)) {
    bool okA = false;
    bool okB = false;
    const double x = a.typeId() == QMetaType::Bool ? (a.toBool() ? 1.0 : 0.0) : a.toDouble(&okA);
    const double y = b.typeId() == QMetaType::Bool ? (b.toBool() ? 1.0 : 0.0) : b.toDouble(&okB);
    if ((a.typeId() == QMetaType::Bool || okA) && (b.typeId() == QMetaType::Bool || okB))
      return std::fabs(x - y) < 1e-9;
  }
  // two texts are the same figure only with a decimal point: "0789" and "789" are two codes
  const std::optional<double> x = numeroEmTexto(a);
  const std::optional<double> y = numeroEmTexto(b);
  if (x && y && (a.toString().contains(QLatin1Char('.')) || b.toString().contains(QLatin1Char('.'))))
    return std::fabs(*x - *y) < 1e-9;
  const QDateTime p = instanteEmTexto(a);
  const QDateTime q = instanteEmTexto(b);
  if (p.isValid() && q.isValid()) return p.toMSecsSinceEpoch() == q.toMSecsSinceEpoch();
  return a.toString().trimmed() == b.toString().trimmed();
}

}  // namespace VersaoLida

namespace {

bool iguais(const QVariant& a, const QVariant& b) { return VersaoLida::mesmoValor(a, b); }

qint64 versaoDe(const QVariant& v) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok && !v.isNull() ? static_cast<qint64>(d) : 1;
}

// "por Maria, em 01/01/2027 15:30", from the row's own stamps where it keeps them.
QString autoria(const DbRow& r, const QString& quem, const QString& quando) {
  QStringList partes;
  const QString nome = r.value(quem).toString().trimmed();
  if (!nome.isEmpty()) partes << QStringLiteral("por %1").arg(nome);
  const QString iso = r.value(quando).toString().trimmed();
  if (!iso.isEmpty()) {
    const QDateTime t = DateFormatter::parseIsoStringOrNull(iso);
    if (t.isValid()) partes << QStringLiteral("em %1").arg(DateFormatter::formatDateTime(t.toLocalTime()));
  }
  return partes.isEmpty() ? QString() : QStringLiteral(" (") + partes.join(QStringLiteral(", ")) + QLatin1Char(')');
}

[[noreturn]] void recusarExcluidoLinha(const QString& tabela, const DbRow& r) {
  const Nome n = nomeDe(tabela);
  throw AppException(QStringLiteral("%1 foi %2 em outro terminal%3 depois que o cadastro foi aberto. Nada foi "
                                    "gravado.")
                         .arg(n.texto, n.feminino ? QStringLiteral("excluída") : QStringLiteral("excluído"),
                              autoria(r, QStringLiteral("deletado_por"), QStringLiteral("deletado_em"))),
                     QStringLiteral("REGISTRO_EXCLUIDO"));
}

// `conflitos`: the fields changed on both sides, when the row as read is known; else, with the
// row as the form read it (`lida`), the fields of the form that changed since that read;
// otherwise every field where what is stored now differs from the screen.
[[noreturn]] void recusarAlterado(const QString& tabela, const DbRow& guardado, const QVariantMap& valores,
                                  const std::optional<QStringList>& conflitos = std::nullopt,
                                  const QVariantMap* lida = nullptr) {
  const Nome n = nomeDe(tabela);
  QStringList diferentes;
  if (conflitos) {
    diferentes = *conflitos;
  } else {
    for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) {
      if (foraDaComparacao(it.key()) || !guardado.contains(it.key())) continue;
      const QVariant& antes = lida ? lida->value(it.key()) : it.value();
      if (!iguais(guardado.value(it.key()), antes)) diferentes << rotuloDaColuna(it.key());
    }
  }
  const QString lista = diferentes.join(QStringLiteral(", "));
  const QString oQue = diferentes.isEmpty() ? QString()
                       : conflitos          ? QStringLiteral(" Foram alterados nos dois lugares: %1.").arg(lista)
                       : lida
                           ? QStringLiteral(" Mudou desde que o cadastro foi aberto: %1.").arg(lista)
                           : QStringLiteral(" O que está gravado agora difere do que está na tela em: %1.").arg(lista);
  throw AppException(
      QStringLiteral("%1 foi %2 em outro terminal%3 depois que o cadastro foi aberto.%4 Nada foi "
                     "gravado: reabra o cadastro para ver os dados atuais e refaça a alteração.")
          .arg(n.texto, n.feminino ? QStringLiteral("alterada") : QStringLiteral("alterado"),
               autoria(guardado, QStringLiteral("atualizado_por"), QStringLiteral("atualizado_em")), oQue),
      QStringLiteral("REGISTRO_ALTERADO"));
}

bool excluida(const DbRow& r) {
  return r.contains(QStringLiteral("deletado_em")) && !vazio(r.value(QStringLiteral("deletado_em")));
}

// The row as the form read it, where the synchronisation kept that version (the central
// server's rows as received, with a few before them); none when not known.
std::optional<QVariantMap> comoLida(DatabaseExecutor& tx, const QString& tabela, const QString& id, int versaoLida) {
  if (!tx.hasTable(QStringLiteral("sync_versoes_base"))) return std::nullopt;
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT versao, dados, anteriores FROM sync_versoes_base WHERE tabela "
                                              "= ? AND registro_id = ?"),
                               {tabela, id});
  if (r.isEmpty()) return std::nullopt;
  if (versaoDe(r.first().value(QStringLiteral("versao"))) == versaoLida) {
    const QJsonDocument d = QJsonDocument::fromJson(r.first().value(QStringLiteral("dados")).toString().toUtf8());
    if (d.isObject()) return d.object().toVariantMap();
    return std::nullopt;
  }
  const QJsonDocument a = QJsonDocument::fromJson(r.first().value(QStringLiteral("anteriores")).toString().toUtf8());
  for (const QJsonValue& v : a.array()) {
    const QJsonObject o = v.toObject();
    if (o.value(QStringLiteral("versao")).isDouble() && o.value(QStringLiteral("versao")).toDouble() == versaoLida &&
        o.value(QStringLiteral("dados")).isObject())
      return o.value(QStringLiteral("dados")).toObject().toVariantMap();
  }
  return std::nullopt;
}

// Whether what changed since the form read the row is the central server's version, as the last
// pull left it, with an earlier one to merge from: the synchronisation's own merge, at the queue,
// takes the edit then (a field changed on both sides keeps the server's value and the form's is
// listed as a conflict), as it does for every two-way row.
bool trazidaPeloServidor(DatabaseExecutor& tx, const QString& tabela, const QString& id, qint64 versaoGuardada,
                         int versaoLida) {
  if (versaoGuardada <= versaoLida || !tx.hasTable(QStringLiteral("sync_versoes_base"))) return false;
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT versao, anteriores FROM sync_versoes_base WHERE tabela = ? AND "
                                              "registro_id = ?"),
                               {tabela, id});
  if (r.isEmpty() || versaoDe(r.first().value(QStringLiteral("versao"))) != versaoGuardada) return false;
  const QJsonDocument a = QJsonDocument::fromJson(r.first().value(QStringLiteral("anteriores")).toString().toUtf8());
  for (const QJsonValue& v : a.array()) {
    const QJsonValue n = v.toObject().value(QStringLiteral("versao"));
    if (n.isDouble() && n.toDouble() <= versaoLida) return true;
  }
  return false;
}

// The form's save merged over the row stored now, field by field against the row it read: a
// field the user left takes the stored value, a field the user changed keeps the user's; a field
// changed on both sides to different values is a conflict (listed). Nothing is merged without
// the row as read.
std::optional<QStringList> mesclar(const QVariantMap& lida, const DbRow& guardado, QVariantMap& tela) {
  QStringList conflitos;
  QVariantMap resolvida = tela;
  for (auto it = tela.constBegin(); it != tela.constEnd(); ++it) {
    const QString& c = it.key();
    if (foraDaComparacao(c) || !guardado.contains(c)) continue;
    const QVariant& agora = guardado.value(c);
    if (iguais(it.value(), agora)) continue;
    if (!lida.contains(c)) {
      conflitos << rotuloDaColuna(c);  // not judged: refused rather than guessed
      continue;
    }
    const QVariant& antes = lida.value(c);
    if (iguais(it.value(), antes))
      resolvida.insert(c, agora);  // left as read: the change made since stands
    else if (!iguais(agora, antes))
      conflitos << rotuloDaColuna(c);
  }
  if (!conflitos.isEmpty()) return conflitos;
  tela = resolvida;
  return std::nullopt;
}

}  // namespace

namespace VersaoLida {

void recusarExcluido(const QString& tabela) { recusarExcluidoLinha(tabela, {}); }

int gravar(DatabaseExecutor& tx, const QString& tabela, const QString& id, QVariantMap& valores, int versaoLida,
           Ausente ausente, QVariantMap* naTela, const QVariantMap* doFormulario) {
  QVariantMap& tela = naTela ? *naTela : valores;
  // the form's copy counts only for the version it was read at
  const QVariantMap* lidaPeloForm = doFormulario && doFormulario->contains(QStringLiteral("version")) &&
                                            versaoDe(doFormulario->value(QStringLiteral("version"))) == versaoLida
                                        ? doFormulario
                                        : nullptr;
  const QString sel = QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela);
  const DbRows antes = tx.rawQuery(sel, {id});
  if (antes.isEmpty()) {
    if (ausente == Ausente::zero) return 0;
    recusarExcluido(tabela);
  }
  const DbRow& guardado = antes.first();
  if (excluida(guardado)) recusarExcluidoLinha(tabela, guardado);
  // a layout that keeps no versions is held to its deletion alone
  const bool versionada = guardado.contains(QStringLiteral("version"));
  const qint64 versaoGuardada = versionada ? versaoDe(guardado.value(QStringLiteral("version"))) : versaoLida;
  const bool peloServidor = versionada && trazidaPeloServidor(tx, tabela, id, versaoGuardada, versaoLida);
  if (versaoGuardada != versaoLida && !peloServidor) {
    const std::optional<QVariantMap> lida = comoLida(tx, tabela, id, versaoLida);
    if (!lida) recusarAlterado(tabela, guardado, tela, std::nullopt, lidaPeloForm);
    if (const std::optional<QStringList> conflitos = mesclar(*lida, guardado, tela))
      recusarAlterado(tabela, guardado, tela, *conflitos);
    if (naTela) {
      for (auto it = valores.begin(); it != valores.end(); ++it)
        if (tela.contains(it.key())) it.value() = tela.value(it.key());
    }
  }
  QVariantMap escrita = valores;
  escrita.remove(QStringLiteral("id"));
  QStringList onde{QStringLiteral("id = ?")};
  QVariantList args{id};
  if (versionada) {
    // merged at the queue from the form's version; otherwise past every version stored
    const qint64 nova = peloServidor ? versaoLida + 1 : versaoGuardada + 1;
    valores.insert(QStringLiteral("version"), nova);
    if (naTela) naTela->insert(QStringLiteral("version"), nova);
    escrita.insert(QStringLiteral("version"), nova);
    // what was judged above is held by the condition: a save of another terminal in between wins
    onde << QStringLiteral("COALESCE(version, 1) = ?");
    args << versaoGuardada;
  } else {
    escrita.remove(QStringLiteral("version"));
  }
  if (guardado.contains(QStringLiteral("deletado_em"))) onde << QStringLiteral("deletado_em IS NULL");
  const int n = tx.update(tabela, escrita, onde.join(QStringLiteral(" AND ")), args);
  if (n > 0) return n;
  const DbRows agora = tx.rawQuery(sel, {id});
  if (agora.isEmpty() || excluida(agora.first())) recusarExcluidoLinha(tabela, agora.value(0));
  recusarAlterado(tabela, agora.first(), tela, std::nullopt, lidaPeloForm);
}

int gravarSobreCarimbo(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QVariantMap& valores,
                       const QString& colunaCarimbo, const QDateTime& carimboLido) {
  // held until the commit: another save waits here, or its stamp is read below
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE id = ?").arg(tabela, colunaCarimbo), {id});
  const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
  if (antes.isEmpty()) recusarExcluido(tabela);
  const DbRow& guardado = antes.first();
  if (excluida(guardado)) recusarExcluidoLinha(tabela, guardado);
  // the same instant in any spelling the engines or the server keep it
  const QString texto = guardado.value(colunaCarimbo).toString().trimmed();
  const QDateTime agora = texto.isEmpty() ? QDateTime() : DateFormatter::parseIsoStringOrNull(texto);
  const bool igual = (!agora.isValid() && !carimboLido.isValid()) ||
                     (agora.isValid() && carimboLido.isValid() &&
                      std::llabs(agora.toMSecsSinceEpoch() - carimboLido.toMSecsSinceEpoch()) < 1);
  if (!igual) recusarAlterado(tabela, guardado, valores);
  QVariantMap escrita = valores;
  escrita.remove(QStringLiteral("id"));
  for (const char* c : {"deletado_em", "deletado_por", "criado_em"}) escrita.remove(QLatin1String(c));
  return tx.update(tabela, escrita, QStringLiteral("id = ?"), {id});
}

}  // namespace VersaoLida
