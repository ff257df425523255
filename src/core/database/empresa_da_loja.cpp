#include "core/database/empresa_da_loja.h"

#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sync_payload_codec.h"
#include "core/identidade/cpf_cnpj.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"

#include <QMetaObject>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>

namespace EmpresaDaLoja {

QString documento(const QVariant& valor) {
  QString doc = DocumentNormalizer::normalizeCpfCnpj(valor.toString());
  const bool soDigitos = DocumentNormalizer::normalizeDigits(doc) == doc;
  if (soDigitos && doc.size() > 11 && doc.size() < 14) doc = doc.rightJustified(14, QLatin1Char('0'));
  return doc;
}

QString id(DatabaseExecutor& ex) {
  auto primeiro = [&ex](const QString& sql) {
    return ex.rawQuery(sql).value(0).value(QStringLiteral("id")).toString().trimmed();
  };
  // the shop's own row is the first one made: the one the rebuild from the settings keeps
  if (ex.hasTable(QStringLiteral("empresa")))
    if (const QString achado = primeiro(QStringLiteral("SELECT id FROM empresa ORDER BY criado_em LIMIT 1"));
        !achado.isEmpty())
      return achado;
  if (ex.hasTable(QStringLiteral("filiais")))
    if (const QString daMatriz = primeiro(QStringLiteral(
            "SELECT empresa_id AS id FROM filiais WHERE is_matriz = 1 AND deletado_em IS NULL ORDER BY id LIMIT 1"));
        !daMatriz.isEmpty())
      return daMatriz;
  return kIdSemLoja;
}

QString idDoDocumento(const QString& documento) {
  const QString chave = CpfCnpj::chave(documento);
  return chave.isEmpty() ? QString() : QStringLiteral("COD-") + chave;
}

namespace {

// Runs `work` as a unit of its own: a savepoint inside a running transaction, else a transaction.
void numaTransacao(DatabaseExecutor& ex, const std::function<void(DatabaseExecutor&)>& work) {
  if (auto* tx = dynamic_cast<DatabaseTransaction*>(&ex)) {
    tx->nested([&](DatabaseTransaction& n) { work(n); });
  } else if (auto* db = dynamic_cast<Database*>(&ex)) {
    db->runInTransaction([&](DatabaseTransaction& t) { work(t); });
  } else {
    work(ex);
  }
}

// Every table whose layout holds a company column, read from the file's own catalogue.
QStringList tabelasComEmpresa(DatabaseExecutor& ex) {
  QStringList out;
  // the servers read the catalogue through the program's view of the same name
  for (const DbRow& t :
       ex.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
    const QString tabela = t.value(QStringLiteral("name")).toString();
    if (tabela == QLatin1String("empresa") || tabela.startsWith(QLatin1String("sqlite_"))) continue;
    // the synchronisation's state is keyed by the tenant it syncs for, the central's name for the
    // shop, which the first load and the sync screen look it up by: no company row's id
    if (tabela == QLatin1String("sync_state")) continue;
    if (DatabaseMigrations::_getTableColumns(ex, tabela).contains(QStringLiteral("empresa_id"))) out << tabela;
  }
  return out;
}

// The queued change's JSON with its company brought to `novo`; empty when it names another.
QString payloadRenomeado(const QString& json, const QString& antigo, const QString& novo) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
  if (!j.is_object()) return {};
  bool mudou = false;
  for (const char* chave : {"empresa_id", "company_id"}) {
    auto it = j.find(chave);
    if (it != j.end() && it->is_string() && QString::fromStdString(it->get<std::string>()).trimmed() == antigo) {
      *it = novo.toStdString();
      mudou = true;
    }
  }
  return mudou ? QString::fromStdString(j.dump()) : QString();
}

std::mutex& ouvintesMutex() {
  static std::mutex m;
  return m;
}
std::map<int, AoRenomear>& ouvintes() {
  static std::map<int, AoRenomear> o;
  return o;
}

void avisarRenomeacao(const QString& antigo, const QString& novo) {
  AuditContext::seguirEmpresaRenomeada(antigo, novo);
  std::lock_guard lock(ouvintesMutex());
  for (const auto& [token, fn] : ouvintes()) {
    try {
      fn(antigo, novo);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[EMPRESA] Aviso da empresa renomeada não entregue: ") + QString::fromUtf8(e.what()));
    }
  }
}

}  // namespace

int ouvirRenomeacoes(AoRenomear fn) {
  static int proximo = 0;
  std::lock_guard lock(ouvintesMutex());
  const int token = ++proximo;
  ouvintes().emplace(token, std::move(fn));
  return token;
}

void deixarDeOuvir(int token) {
  std::lock_guard lock(ouvintesMutex());
  ouvintes().erase(token);
}

Seguidor::Seguidor(QObject* dono, AoRenomear fn) {
  QPointer<QObject> alvo(dono);
  token_ = ouvirRenomeacoes([alvo, fn = std::move(fn)](const QString& antigo, const QString& novo) {
    if (alvo)
      QMetaObject::invokeMethod(
          alvo.data(), [fn, antigo, novo] { fn(antigo, novo); }, Qt::QueuedConnection);
  });
}

Seguidor::~Seguidor() { deixarDeOuvir(token_); }

int renomear(DatabaseExecutor& ex, const QString& antigoDado, const QString& novoDado) {
  const QString antigo = antigoDado.trimmed();
  const QString novo = novoDado.trimmed();
  if (antigo.isEmpty() || novo.isEmpty() || antigo == novo) return 0;
  int n = 0;
  const EscopoDeOperacao escopo = EscopoDeOperacao::sistema(QStringLiteral("empresa da loja"));
  numaTransacao(ex, [&](DatabaseExecutor& tx) {
    const DbRows linha = tx.rawQuery(QStringLiteral("SELECT * FROM empresa WHERE id = ? LIMIT 1"), {antigo});
    if (linha.isEmpty()) return;
    if (!tx.rawQuery(QStringLiteral("SELECT id FROM empresa WHERE id = ? LIMIT 1"), {novo}).isEmpty())
      throw std::runtime_error("a empresa de destino já existe neste arquivo");
    // the rows naming the company keep a row to name at every step: the new row is made first
    // (its document freed on the old one for the moment), the old one goes last
    DbRow nova = linha.first();
    const QVariant cnpj = nova.value(QStringLiteral("cnpj"));
    tx.rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ? WHERE id = ?"), {QStringLiteral("#") + antigo, antigo});
    nova.insert(QStringLiteral("id"), novo);
    nova.insert(QStringLiteral("cnpj"), cnpj);
    tx.insert(QStringLiteral("empresa"), nova);
    n = 1;
    for (const QString& tabela : tabelasComEmpresa(tx))
      n +=
          tx.rawUpdate(QStringLiteral("UPDATE %1 SET empresa_id = ? WHERE empresa_id = ?").arg(tabela), {novo, antigo});
    if (tx.hasTable(QStringLiteral("user_scopes")))
      n += tx.rawUpdate(
          QStringLiteral("UPDATE user_scopes SET scope_value = ? WHERE scope_type = 'EMPRESA' AND scope_value = ?"),
          {novo, antigo});
    if (tx.hasTable(QStringLiteral("configuracoes")))
      n += tx.rawUpdate(QStringLiteral("UPDATE configuracoes SET valor = ? WHERE chave = 'empresa_id' AND valor = ?"),
                        {novo, antigo});
    // a change a cycle has taken is sent as it was read; the others leave naming the new id
    if (tx.hasTable(QStringLiteral("sync_outbox"))) {
      const bool comHash = DatabaseMigrations::_getTableColumns(tx, QStringLiteral("sync_outbox"))
                               .contains(QStringLiteral("payload_hash"));
      const QString livre = comHash ? QStringLiteral("status IN ('PENDING', 'ERROR') AND payload_hash IS NULL")
                                    : QStringLiteral("status IN ('PENDING', 'ERROR')");
      for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id, payload FROM sync_outbox WHERE %1").arg(livre))) {
        const QString json =
            payloadRenomeado(SyncPayloadCodec::textoOuVazio(r.value(QStringLiteral("payload"))), antigo, novo);
        if (json.isEmpty()) continue;
        n += tx.rawUpdate(QStringLiteral("UPDATE sync_outbox SET payload = ? WHERE id = ? AND %1").arg(livre),
                          {SyncPayloadCodec::paraGravar(tx, json), r.value(QStringLiteral("id"))});
      }
    }
    tx.rawUpdate(QStringLiteral("DELETE FROM empresa WHERE id = ?"), {antigo});
  });
  if (n > 0) {
    Log::info(QStringLiteral("[EMPRESA] Empresa da loja %1 renomeada para %2: %3 linha(s)").arg(antigo, novo).arg(n));
    // inside a caller's transaction the rename may still be undone: only a committed one is told
    if (dynamic_cast<Database*>(&ex)) avisarRenomeacao(antigo, novo);
  }
  return n;
}

int levarApelidos(DatabaseExecutor& ex, const QString& loja, const QString& documentoDado) {
  const QString doc = documento(documentoDado);
  if (loja.trimmed().isEmpty() || !ex.hasTable(QStringLiteral("empresa"))) return 0;
  // the central's name for the shop in the settings is one of its ids too
  const QString inquilino =
      ex.hasTable(QStringLiteral("configuracoes"))
          ? ex.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'saas_tenant_id' LIMIT 1"))
                .value(0)
                .value(QStringLiteral("valor"))
                .toString()
                .trimmed()
          : QString();
  QStringList apelidos;
  for (const QString& a : {kIdSemLoja, doc.isEmpty() ? QString() : QStringLiteral("TENANT-") + doc, inquilino})
    if (!a.isEmpty() && a != loja && !apelidos.contains(a) &&
        ex.rawQuery(QStringLiteral("SELECT id FROM empresa WHERE id = ? LIMIT 1"), {a}).isEmpty())
      apelidos << a;
  if (apelidos.isEmpty()) return 0;
  const EscopoDeOperacao escopo = EscopoDeOperacao::sistema(QStringLiteral("empresa da loja"));
  int n = 0;
  numaTransacao(ex, [&](DatabaseExecutor& tx) {
    for (const QString& tabela : tabelasComEmpresa(tx)) {
      // a table whose unique key already holds the row under the shop's id keeps its own: the
      // others still come
      try {
        numaTransacao(tx, [&](DatabaseExecutor& t) {
          for (const QString& a : apelidos)
            n +=
                t.rawUpdate(QStringLiteral("UPDATE %1 SET empresa_id = ? WHERE empresa_id = ?").arg(tabela), {loja, a});
        });
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[EMPRESA] Linhas de %1 ficaram sob outro id da loja: %2")
                      .arg(tabela, QString::fromUtf8(e.what())));
      }
    }
    if (tx.hasTable(QStringLiteral("user_scopes")))
      for (const QString& a : apelidos)
        n += tx.rawUpdate(
            QStringLiteral("UPDATE user_scopes SET scope_value = ? WHERE scope_type = 'EMPRESA' AND scope_value = ?"),
            {loja, a});
  });
  if (n > 0)
    Log::info(QStringLiteral("[EMPRESA] Linhas sob outros ids levadas à empresa da loja %1: %2").arg(loja).arg(n));
  return n;
}

int levarAoDocumento(DatabaseExecutor& ex) {
  if (!ex.hasTable(QStringLiteral("empresa")) || !ex.hasTable(QStringLiteral("configuracoes"))) return 0;
  const QString doc =
      documento(ex.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'cnpj_cpf' LIMIT 1"))
                    .value(0)
                    .value(QStringLiteral("valor")));
  const QString alvo = idDoDocumento(doc);
  if (alvo.isEmpty()) return 0;
  if (!ex.rawQuery(QStringLiteral("SELECT id FROM empresa WHERE id = ? LIMIT 1"), {alvo}).isEmpty())
    return levarApelidos(ex, alvo, doc);
  const DbRows atual = ex.rawQuery(QStringLiteral("SELECT id, cnpj FROM empresa WHERE id = ? LIMIT 1"), {id(ex)});
  if (atual.isEmpty()) return 0;
  // a row of another document is another company, not this one under another name
  const QString docDaLinha = documento(atual.first().value(QStringLiteral("cnpj")));
  if (!docDaLinha.isEmpty() && docDaLinha != doc && !CpfCnpj::chave(docDaLinha).isEmpty()) return 0;
  const int n = renomear(ex, atual.first().value(QStringLiteral("id")).toString(), alvo);
  return n + levarApelidos(ex, alvo, doc);
}

int levarAoDocumentoNaChegada(DatabaseExecutor& ex, const QString& estrada) noexcept {
  try {
    return levarAoDocumento(ex);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[EMPRESA] %1: a empresa não pôde receber o id do seu documento: %2")
                  .arg(estrada, QString::fromUtf8(e.what())));
  } catch (...) {
    Log::warn(QStringLiteral("[EMPRESA] %1: a empresa não pôde receber o id do seu documento.").arg(estrada));
  }
  return 0;
}

}  // namespace EmpresaDaLoja
