#include "core/database/company_tables.h"

#include <QSet>

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/database/sync_entity_registry.h"
#include "core/utils/trava.h"

namespace CompanyTables {
namespace {

// Synchronised entities whose rows every company shares, by registry key.
const QSet<QString>& chavesCompartilhadas() {
  static const QSet<QString> s = {
      // fixed fiscal catalogues and reference rules
      QStringLiteral("ncm"), QStringLiteral("cfop"), QStringLiteral("cest"), QStringLiteral("naturezas_operacao"),
      QStringLiteral("perfis_fiscais_ibscbs"), QStringLiteral("regras_fiscais_ibscbs"),
      QStringLiteral("municipio_nfse_parametros"), QStringLiteral("motivos_ajuste_estoque"),
      // the permission catalogue and the access profiles built on it
      QStringLiteral("permissoes"), QStringLiteral("perfis_usuario"), QStringLiteral("perfil_permissoes"),
      // label templates, the built-in ones among them
      QStringLiteral("etiqueta_modelos"), QStringLiteral("etiqueta_modelo_elementos"),
      // settings and the company row, which the wipe rewrites instead
      QStringLiteral("configuracoes"), QStringLiteral("compra_configuracoes"), QStringLiteral("empresa"),
      // audit trails and logs outlive the company they recorded
      QStringLiteral("audit_logs"), QStringLiteral("auditoria_fiscal"), QStringLiteral("integration_logs")};
  return s;
}

struct Registrada {
  QString nome;
  Papel papel;
  int profundidade;
};

struct Registros {
  Trava mutex{"company_tables:mutex"};
  std::vector<Registrada> tabelas;
};

Registros& registros() {
  static Registros r;
  return r;
}

struct Entrada {
  QString nome;
  int profundidade;
};

// Registry tables first, then the registered ones, each once; `papel` picks which.
std::vector<Entrada> listar(Papel papel) {
  std::vector<Entrada> out;
  QSet<QString> vistos;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    const QString nome = d.localTable.trimmed();
    if (vistos.contains(nome)) continue;
    vistos.insert(nome);
    const bool compartilhada = chavesCompartilhadas().contains(d.key);
    if (compartilhada == (papel == Papel::compartilhada)) out.push_back({nome, d.priority});
  }
  Registros& r = registros();
  std::lock_guard lock(r.mutex);
  for (const Registrada& t : r.tabelas) {
    if (vistos.contains(t.nome)) continue;
    vistos.insert(t.nome);
    if (t.papel == papel) out.push_back({t.nome, t.profundidade});
  }
  return out;
}

QStringList nomes(const std::vector<Entrada>& entradas) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(entradas.size()));
  for (const Entrada& e : entradas) out.append(e.nome);
  return out;
}

}  // namespace

void registrar(Papel papel, std::initializer_list<Tabela> tabelas) {
  Registros& r = registros();
  std::lock_guard lock(r.mutex);
  for (const Tabela& t : tabelas) {
    const QString nome = QString::fromLatin1(t.nome);
    const bool ja =
        std::any_of(r.tabelas.begin(), r.tabelas.end(), [&](const Registrada& x) { return x.nome == nome; });
    if (!ja) r.tabelas.push_back({nome, papel, t.profundidade});
  }
}

QStringList tabelasDaEmpresa() {
  std::vector<Entrada> entradas = listar(Papel::daEmpresa);
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const Entrada& a, const Entrada& b) { return a.profundidade > b.profundidade; });
  return nomes(entradas);
}

QStringList tabelasCompartilhadas() { return nomes(listar(Papel::compartilhada)); }

}  // namespace CompanyTables
