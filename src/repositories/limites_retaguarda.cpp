#include "repositories/limites_retaguarda.h"

#include <QHash>

#include <mutex>

#include "core/database/proxy/server_database_proxy.h"

namespace {

// What a server declares of a table's bounded text columns: the catalogue is slow to ask and a
// column's type does not change while the program runs.
QHash<QString, int> lrLarguras(ServerDatabaseProxy& servidor, const QString& tabela) {
  static std::mutex mutex;
  static QHash<QString, QHash<QString, int>> vistas;
  const QString chave = servidor.path() + QLatin1Char('|') + tabela;
  {
    std::lock_guard lock(mutex);
    const auto it = vistas.constFind(chave);
    if (it != vistas.constEnd()) return *it;
  }
  DatabaseConnection& c = servidor.connection();
  const QString esquema =
      c.type() == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  QHash<QString, int> larguras;
  for (const DbRow& r : c.rawQuery(QStringLiteral("SELECT column_name AS coluna, character_maximum_length AS largura "
                                                  "FROM information_schema.columns WHERE table_schema = %1 AND "
                                                  "table_name = ?")
                                       .arg(esquema),
                                   {tabela})) {
    const QVariant largura = r.value(QStringLiteral("largura"));
    // unbounded texts report none, or a length no field of a form reaches
    if (!largura.isNull() && largura.toLongLong() > 0 && largura.toLongLong() < 65536)
      larguras.insert(r.value(QStringLiteral("coluna")).toString().toLower(), static_cast<int>(largura.toLongLong()));
  }
  std::lock_guard lock(mutex);
  vistas.insert(chave, larguras);
  return larguras;
}

// How the back-office forms name the columns they write.
QString lrRotulo(const QString& coluna) {
  static const QHash<QString, QString> rotulos{
      {QStringLiteral("motivo"), QStringLiteral("O motivo")},
      {QStringLiteral("descricao"), QStringLiteral("A descrição")},
      {QStringLiteral("nome"), QStringLiteral("O nome")},
      {QStringLiteral("observacao"), QStringLiteral("A observação")},
      {QStringLiteral("observacoes"), QStringLiteral("A observação")},
      {QStringLiteral("notes"), QStringLiteral("A observação")},
      {QStringLiteral("razao_social"), QStringLiteral("A razão social")},
      {QStringLiteral("nome_fantasia"), QStringLiteral("O nome fantasia")},
      {QStringLiteral("fornecedor_nome"), QStringLiteral("O nome do fornecedor")},
      {QStringLiteral("cliente_nome"), QStringLiteral("O nome do cliente")},
      {QStringLiteral("documento_numero"), QStringLiteral("O número do documento")},
      {QStringLiteral("email"), QStringLiteral("O e-mail")},
      {QStringLiteral("contato_nome"), QStringLiteral("O nome do contato")},
  };
  return rotulos.value(coluna, QStringLiteral("O campo \"%1\"").arg(coluna));
}

}  // namespace

namespace LimitesRetaguarda {

void validarLinha(Database& db, const QString& tabela, const QVariantMap& linha) {
  if (!dynamic_cast<ServerDatabaseProxy*>(&db)) return;
  QList<CampoTexto> campos;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it)
    if (it.value().typeId() == QMetaType::QString) campos.append({it.key(), it.value().toString(), lrRotulo(it.key())});
  validarTextos(db, tabela, campos);
}

void validarTextos(Database& db, const QString& tabela, const QList<CampoTexto>& campos) {
  auto* servidor = dynamic_cast<ServerDatabaseProxy*>(&db);
  if (!servidor) return;  // the local file stores a text whole
  const QHash<QString, int> larguras = lrLarguras(*servidor, tabela);
  for (const CampoTexto& c : campos) {
    const int largura = larguras.value(c.coluna.toLower(), 0);
    if (largura > 0 && c.texto.size() > largura)
      throw AppException(QStringLiteral("%1 tem %2 caracteres; o máximo aceito pelo banco de dados é %3.")
                             .arg(c.rotulo)
                             .arg(c.texto.size())
                             .arg(largura));
  }
}

}  // namespace LimitesRetaguarda
