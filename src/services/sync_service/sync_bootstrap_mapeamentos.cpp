// Bootstrap mappings of the company settings, users and catalogue: each server row (English
// keys first, the local names as fall-back) turned into the local row with its defaults.
#include <QDateTime>
#include <QJsonDocument>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/security/password_security_service.h"
#include "core/utils/log.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_bootstrap_lote.h"
#include "services/sync_service/sync_bootstrap_mapeamento_util.h"
#include "services/sync_service/sync_service.h"

using namespace BootstrapMapa;

namespace BootstrapMapa {

// Items keep the order the server sent them in, and a repeated id is not merged: each copy comes
// out, so the mapping loops write it again and the later copy is applied last.
QList<std::pair<QString, QVariantMap>> itensComId(const QVariantList& itens) {
  QList<std::pair<QString, QVariantMap>> out;
  for (const QVariant& v : itens) {
    // The type is compared exactly, so a value that could merely be converted to a map, or a bare
    // string, is skipped instead of becoming an empty map.
    if (v.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap m = v.toMap();
    const QString id = SyncCampos::texto(m.value(QStringLiteral("id")));
    if (id.isEmpty()) continue;
    // The whole item goes along with its id, so the mappings can still read every other key the
    // server sent.
    out.append({id, m});
  }
  return out;
}

// A key that is null does not end the search, but one with a bad value does: with keys {a, b}, a
// null `a` moves on to `b`, while text that is no number in `a` throws and `b` is never tried.
QVariant inteiroDe(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao) {
  for (const char* c : chaves) {
    const QVariant v = m.value(QString::fromLatin1(c));
    // The key that matched is handed over with the value, so the conversion knows which of the
    // alternative names it is reading.
    if (SyncCampos::temValor(v)) return SyncCampos::inteiro(v, QString::fromLatin1(c));
  }
  // The default goes back untouched, without conversion, so a caller may pass a null QVariant to
  // keep the column NULL.
  return padrao;
}

// Same search as inteiroDe; the two differ only in the conversion, which here keeps the fraction.
QVariant realDe(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao) {
  for (const char* c : chaves) {
    const QVariant v = m.value(QString::fromLatin1(c));
    if (SyncCampos::temValor(v)) return SyncCampos::real(v, QString::fromLatin1(c));
  }
  return padrao;
}

QVariant textoDe(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao) {
  const QVariant v = SyncCampos::primeiro(m, chaves);
  // A value that was found comes back as text whatever type it arrived in, while the default keeps
  // its own type; that is how callers get NULL rather than an empty text.
  return SyncCampos::temValor(v) ? QVariant(SyncCampos::texto(v)) : padrao;
}

// These inserts overwrite keys already in `row`. Callers therefore run this after filling the row,
// and make their own exceptions (a forced `ativo`, a retirement date, a dropped `criado_em`) only
// afterwards.
void padroes(QVariantMap& row, const QVariantMap& item, const QString& agora, bool comAtivo) {
  if (comAtivo) row.insert(QStringLiteral("ativo"), SyncCampos::ou(item, {"active", "ativo"}, 1));
  row.insert(QStringLiteral("version"), SyncCampos::ou(item, {"version"}, 1));
  // A row without dates takes the caller's `agora`. The mappings pass the batch's single stamp, so
  // the undated rows of one batch all carry the same moment.
  row.insert(QStringLiteral("criado_em"), SyncCampos::ou(item, {"created_at", "criado_em"}, agora));
  row.insert(QStringLiteral("atualizado_em"), SyncCampos::ou(item, {"updated_at", "atualizado_em"}, agora));
  // The key goes into the row even when there is no deletion date, so the column is named with an
  // explicit null instead of being left out.
  row.insert(QStringLiteral("deletado_em"), SyncCampos::ou(item, {"deleted_at", "deletado_em"}, QVariant()));
}

}  // namespace BootstrapMapa

namespace {

// An optional text the server has no value for stays NULL, as on the terminal that wrote it.
QVariant semValorBoot() { return QVariant(); }

// A sale judges the warehouse balance, not the product's total: a loaded product without one
// could not be sold here, and the movements pulled after the load would take it below zero. The
// loaded stock goes to the default warehouse (the one a pulled movement without its own moves),
// unless the product already has a balance somewhere.
void semearSaldoCarregado(DatabaseExecutor& tx, const QString& agora, const QString& produtoId, double estoque) {
  // Without either table there is nothing to seed, and the queries below would fail on the missing
  // table, so the load carries on without balances.
  if (!tx.hasTable(QStringLiteral("armazens")) || !tx.hasTable(QStringLiteral("armazem_estoque_saldos"))) return;
  // Any balance row counts, in any warehouse and whatever its quantity, even zero. Loading the
  // same product again therefore does not put its stock in over a balance that sales and movements
  // have since changed.
  if (!tx.rawQuery(QStringLiteral("SELECT 1 FROM armazem_estoque_saldos WHERE produto_id = ? LIMIT 1"), {produtoId})
           .isEmpty())
    return;
  // Only a live and active default qualifies. If several rows carry the mark, the lowest id wins,
  // so repeated runs pick the same warehouse.
  const DbRows a = tx.rawQuery(
      QStringLiteral("SELECT id FROM armazens WHERE is_padrao = 1 AND ativo = 1 AND deletado_em IS NULL ORDER BY id "
                     "LIMIT 1"));
  // With no default warehouse the product stays without a balance; no other warehouse is picked in
  // its place.
  if (a.isEmpty()) return;
  MovimentacaoEstoqueRepository::semearSaldo(tx, a.first().value(QStringLiteral("id")).toString(), produtoId, estoque,
                                             agora);
}

}  // namespace

// ---- company settings --------------------------------------------------------------------

void SyncBootstrapService::mapearConfiguracoes(Lote& l) {
  // The settings come from two levels: the company (the summary's `empresa` merged with the
  // batch's first item) and the store (`filial`), which is asked only for address and contact
  // fields the company lacks.
  const QVariantMap empresa = l.resumo.value(QStringLiteral("empresa")).toMap();
  const QVariantMap filial = l.resumo.value(QStringLiteral("filial")).toMap();
  QVariantMap primeiro;
  // Only the first item is used, since the settings describe a single company; an empty batch or a
  // first item that is not a map leaves the summary alone to fill them.
  if (!l.itens.isEmpty() && l.itens.first().typeId() == QMetaType::QVariantMap) primeiro = l.itens.first().toMap();
  QVariantMap m = empresa;
  // The item wins over the summary key by key: a summary with city A and an item with city B give
  // B, and keys only the summary has stay. A key present in the item replaces the summary's even
  // when its value is null.
  for (auto it = primeiro.cbegin(); it != primeiro.cend(); ++it) m.insert(it.key(), it.value());

  // Each setting is one row keyed by `chave`, and Replace overwrites the value already there.
  // There is no delete, so a field the server does not send keeps its local value as long as the
  // callers check before calling.
  auto gravar = [&](const QString& chave, const QVariant& valor) {
    l.tx.insert(QStringLiteral("configuracoes"),
                {{QStringLiteral("chave"), chave}, {QStringLiteral("valor"), SyncCampos::texto(valor).trimmed()}},
                ConflictAlgorithm::Replace);
  };
  // Stricter than temValor alone: a text of blanks counts as nothing, so it cannot wipe a setting
  // filled in on this terminal.
  auto temTexto = [](const QVariant& v) {
    return SyncCampos::temValor(v) && !SyncCampos::texto(v).trimmed().isEmpty();
  };
  auto ehMarcador = [](const QVariant& v) {
    // The match is on the prefix, after trimming and in upper case: " tenant-42" is a marker,
    // "Tenant Ltda" is not, because the hyphen is part of the prefix.
    return SyncCampos::texto(v).trimmed().toUpper().startsWith(QLatin1String("TENANT-"));
  };
  // the company's own key, then the store's English and local names
  auto comLoja = [&](const char* chave, const char* ingles, const char* local) {
    const QVariant v = m.value(QString::fromLatin1(chave));
    if (SyncCampos::temValor(v)) return v;
    const QVariant l1 = filial.value(QString::fromLatin1(ingles));
    if (SyncCampos::temValor(l1)) return l1;
    // The last step returns whatever the store holds, possibly null, so the result still has to
    // pass temTexto. A null `local` means there is no second name to try.
    return local ? filial.value(QString::fromLatin1(local)) : QVariant();
  };

  const QVariant nome = SyncCampos::primeiro(m, {"name", "razao_social"});
  QVariant fantasia = SyncCampos::primeiro(m, {"trade_name", "display_name", "nome_fantasia"});
  // The legal name stands in for a missing trade name, which is why the marker test on `nome`
  // below must also guard `nome_fantasia`.
  if (!SyncCampos::temValor(fantasia)) fantasia = nome;
  const QVariant documento = SyncCampos::primeiro(m, {"document", "cnpj", "documento"});
  // One flag decides for both names. With name "TENANT-7" neither `razao_social` nor
  // `nome_fantasia` is written, even if a separate trade name came along, and the local ones stay.
  const bool marcador = SyncCampos::temValor(nome) && ehMarcador(nome);

  if (SyncCampos::temValor(nome) && !marcador) gravar(QStringLiteral("razao_social"), nome);
  if (SyncCampos::temValor(fantasia) && !marcador) gravar(QStringLiteral("nome_fantasia"), fantasia);
  // The document is tested on its own, so a real one is still stored when the name is only a
  // marker, and the other way round.
  if (SyncCampos::temValor(documento) && !ehMarcador(documento)) gravar(QStringLiteral("cnpj_cpf"), documento);
  // These tax fields are read under one name and from the company level only; the store is not
  // asked for them.
  for (const char* c : {"inscricao_estadual", "inscricao_municipal", "cnae", "regime_tributario", "crt"}) {
    const QVariant v = m.value(QString::fromLatin1(c));
    if (temTexto(v)) gravar(QString::fromLatin1(c), v);
  }
  // plain arrays: a nested initializer list would not outlive its line
  const struct {
    // Serves both as the key looked up in the company map and as the setting's name in
    // `configuracoes`.
    const char* chave;
    // The store's first name for the field; null means the store is not consulted at all.
    const char* ingles;
    // The store's second name; null when there is no other name to try.
    const char* local;
  } enderecos[] = {
      {"cep", "zip_code", "cep"},
      {"logradouro", "address", "logradouro"},
      {"numero", "number", "numero"},
      {"complemento", "complement", "complemento"},
      {"bairro", "neighborhood", "bairro"},
      {"cidade", "city", "cidade"},
      {"uf", "state", "uf"},
      {"codigo_municipio_ibge", "ibge_code", "codigo_municipio_ibge"},
      {"codigo_uf_ibge", nullptr, nullptr},
      {"telefone", "phone", "telefone"},
      {"whatsapp", "whatsapp", nullptr},
      {"email", "email", nullptr},
  };
  for (const auto& e : enderecos) {
    // The null check has to come first, because comLoja turns `ingles` into a lookup key without
    // testing it.
    const QVariant v = e.ingles ? comLoja(e.chave, e.ingles, e.local) : m.value(QString::fromLatin1(e.chave));
    if (!temTexto(v)) continue;
    gravar(QString::fromLatin1(e.chave), v);
    // The street is kept under two settings, so both must be written together or readers of
    // `endereco` would see the old address.
    if (QLatin1String(e.chave) == QLatin1String("logradouro")) gravar(QStringLiteral("endereco"), v);
  }
  if (const QVariant v = SyncCampos::primeiro(m, {"logo_path", "logo"}); temTexto(v))
    gravar(QStringLiteral("logo_path"), v);
}

namespace {

// The accounts of one login that were live at once (one retired while the other already
// existed): two people's, made one by the tills before this load. Listed here as the tills that
// made them one list them.
void listarContasDoLogin(DatabaseExecutor& tx, const QString& login, const QString& agora) {
  // An empty login is no identity: searching for it would pair up every user stored without one as
  // if they were the same account.
  if (login.trimmed().isEmpty() || !tx.hasTable(QStringLiteral("sync_conflitos_campos"))) return;
  const DbRows contas =
      tx.rawQuery(QStringLiteral("SELECT id, nome, criado_em, deletado_em FROM usuarios WHERE LOWER(TRIM(login)) = ?"),
                  {login.trimmed().toLower()});
  // Yields an invalid date for a null, blank or unreadable text; the loop below relies on that to
  // leave out rows without a usable date.
  const auto quando = [](const QVariant& v) {
    return QDateTime::fromString(SyncCampos::texto(v).trimmed(), Qt::ISODateWithMs);
  };
  // Every live account is compared with every account of the login that has a retirement date, so
  // one live user can be listed against several retired ones.
  for (const DbRow& vivo : contas) {
    if (SyncCampos::temValor(vivo.value(QStringLiteral("deletado_em")))) continue;
    const QDateTime criado = quando(vivo.value(QStringLiteral("criado_em")));
    for (const DbRow& r : contas) {
      // A live row has no retirement date and so gives an invalid one here; the check below then
      // skips it, which also keeps `vivo` from being paired with itself.
      const QDateTime retirado = quando(r.value(QStringLiteral("deletado_em")));
      // The two overlapped only if the retirement came after the live one's creation. Created on
      // day 10 and the other retired on day 12: listed. Retired on day 5, or at the very same
      // instant: the login was merely reused, not shared.
      if (!retirado.isValid() || !criado.isValid() || retirado <= criado) continue;
      // Users of the first start are no second person, so their retirement is not a merge worth
      // listing.
      if (UsuariosDoPrimeiroInicio::eh(SyncCampos::texto(r.value(QStringLiteral("id"))))) continue;
      SyncService::listarContaUnificada(tx, login.trimmed(), SyncCampos::texto(vivo.value(QStringLiteral("id"))),
                                        SyncCampos::texto(vivo.value(QStringLiteral("nome"))).trimmed(),
                                        SyncCampos::texto(r.value(QStringLiteral("nome"))).trimmed(), agora);
    }
  }
}

}  // namespace

// ---- users ------------------------------------------------------------------------------

void SyncBootstrapService::mapearUsuarios(Lote& l) {
  // For each user the order matters: find the local row, move over or remember an account of the
  // same login, settle the hash, build the row, decide between two live accounts, write, and only
  // then list the merges.
  for (const auto& par : itensComId(l.itens)) {
    // named, not bound: lambdas below refer to them
    const auto& id = par.first;
    const auto& item = par.second;
    // another till's first-start user names nobody here
    if (UsuariosDoPrimeiroInicio::eh(id)) continue;
    const QString login = SyncCampos::texto(SyncCampos::primeiro(item, {"login", "operador"}));
    const QVariant apagadoEm = SyncCampos::primeiro(item, {"deleted_at", "deletado_em"});
    // A deletion date that is present but blank does not count as a deletion.
    const bool apagado = SyncCampos::temValor(apagadoEm) && !SyncCampos::texto(apagadoEm).trimmed().isEmpty();
    QString hashLocal;
    QString idLocal;
    // a live account of the login the load itself brought: another person's, not a local copy
    std::optional<QVariantMap> outraConta;
    // Looked up by id with no filter on deletion, so a retired local row is also recognised as the
    // same user.
    const DbRows mesmo =
        l.tx.rawQuery(QStringLiteral("SELECT id, password_hash FROM usuarios WHERE id = ? LIMIT 1"), {id});
    // Logins are compared trimmed and in lower case. The server's own id is excluded, and retired
    // accounts are left out because they no longer hold the login.
    const DbRows outro = l.tx.rawQuery(
        QStringLiteral(
            "SELECT * FROM usuarios WHERE LOWER(TRIM(login)) = ? AND deletado_em IS NULL AND id <> ? LIMIT 1"),
        {login.trimmed().toLower(), id});
    // When the id is already here the other account is ignored: nothing is taken over and
    // `outraConta` stays empty, so the choice between twins further down does not run.
    if (!mesmo.isEmpty()) {
      idLocal = id;
      hashLocal = mesmo.first().value(QStringLiteral("password_hash")).toString();
    } else if (!outro.isEmpty()) {
      const QString outroId = outro.first().value(QStringLiteral("id")).toString();
      // Rows brought by the load are recognised by their event id in `sync_processed_events`. The
      // columns are checked first because querying a missing table would fail; without the table,
      // the account counts as a local one.
      const bool carregado =
          !_obterColunasTabela(l.tx, QStringLiteral("sync_processed_events")).isEmpty() &&
          !l.tx.rawQuery(QStringLiteral("SELECT 1 FROM sync_processed_events WHERE event_id = ? LIMIT 1"),
                         {SyncCampos::eventoDaCarga(QStringLiteral("usuarios"), outroId)})
               .isEmpty();
      if (carregado) {
        // The whole row is kept because its identity is compared with the arriving one's later;
        // nothing is moved or deleted here.
        outraConta = outro.first();
      } else if (!apagado) {
        // the server's user takes over the local one of the same login (a retired account of the
        // shop takes over nothing); each step on its own
        idLocal = outroId;
        // Read before the row is deleted below; it is the only source of the password if the
        // server sends no hash.
        hashLocal = outro.first().value(QStringLiteral("password_hash")).toString();
        // The references move to the server's id before the old user is deleted, so roles,
        // overrides and scopes are not left pointing at a user that is gone.
        const QStringList passos = {
            QStringLiteral("UPDATE user_roles SET user_id = ? WHERE user_id = ?"),
            QStringLiteral("UPDATE user_permission_overrides SET user_id = ? WHERE user_id = ?"),
            QStringLiteral("UPDATE user_scopes SET user_id = ? WHERE user_id = ?"),
        };
        for (const QString& sql : passos) {
          try {
            // The new id binds to SET and the old one to WHERE. Each update runs in its own nested
            // transaction, so a failing one, for example on a table this database lacks, is
            // dropped without losing the rest of the load.
            l.tx.nested([&](DatabaseTransaction& n) { n.rawUpdate(sql, {id, idLocal}); });
          } catch (const std::exception&) {
          }
        }
        try {
          // A refused delete is swallowed in the same way; the old row then stays and the load
          // goes on.
          l.tx.nested([&](DatabaseTransaction& n) {
            n.rawDelete(QStringLiteral("DELETE FROM usuarios WHERE id = ?"), {idLocal});
          });
        } catch (const std::exception&) {
        }
      }
    }

    const QVariant isAdmin = item.value(QStringLiteral("is_admin"));
    // Any one of three signs is enough: is_admin as the number 1, a role containing ADMIN in any
    // case ("Administradora" counts even with is_admin 0), or the login "admin".
    const bool admin =
        (SyncCampos::ehNumero(isAdmin) && isAdmin.toDouble() == 1.0) ||
        SyncCampos::texto(SyncCampos::primeiro(item, {"role", "cargo"})).toUpper().contains(QLatin1String("ADMIN")) ||
        login.toLower() == QLatin1String("admin");

    // a hash travels as one; a plain password never becomes the stored hash
    QVariant hash;
    QString origem;
    // The hash names come before the plain ones, and the key that matched is remembered because
    // the same text is treated differently depending on the name it came under.
    for (const char* c : {"password_hash", "senha_hash", "password", "senha"}) {
      if (SyncCampos::temValor(item.value(QString::fromLatin1(c)))) {
        origem = QString::fromLatin1(c);
        break;
      }
    }
    const QString recebido = origem.isEmpty() ? QString() : SyncCampos::texto(item.value(origem)).trimmed();
    // The literal text "hash" counts as no password at all. The hash held here is kept, and when
    // there is none either the column stays NULL.
    if (recebido.isEmpty() || recebido == QLatin1String("hash")) {
      if (!hashLocal.isEmpty()) hash = hashLocal;
    } else if ((origem == QLatin1String("password") || origem == QLatin1String("senha")) &&
               !recebido.startsWith(QLatin1String("$argon2"))) {
      // Only a value under `password` or `senha` without the "$argon2" prefix is hashed: "1234"
      // is, "$argon2id$..." is not, since hashing it again would make the real password stop
      // matching.
      hash = PasswordSecurityService::instance().hashPassword(recebido);
    } else {
      // Stored as received: either it came under a hash name, whatever its form, or it already
      // starts with the Argon2 prefix.
      hash = recebido;
    }
    // a seeded user of this installation now opens with the company's password
    if (!idLocal.isEmpty() && SyncCampos::esquecerSenhaInicialSubstituida(
                                  l.db, {{QStringLiteral("id"), idLocal}, {QStringLiteral("password_hash"), hashLocal}},
                                  {{QStringLiteral("password_hash"), hash}}))
      Log::info(QStringLiteral("[BOOTSTRAP][USUARIOS] Senha do usuário %1 substituída pela da empresa: arquivo de "
                               "senhas iniciais removido.")
                    .arg(login));

    // a loaded user belongs to this company here, as a pulled one does (one naming no company
    // takes the summary's)
    const QVariant daEmpresa = l.resumo.value(QStringLiteral("empresa")).toMap().value(QStringLiteral("id"));
    QVariant nomeada = SyncCampos::primeiro(item, {"empresa_id", "tenant_id"});
    if (!SyncCampos::temValor(nomeada)) nomeada = daEmpresa;
    // The company named by the item or the summary is not written directly; it is first resolved
    // through the transaction, and the result goes into the row.
    const QVariant empresaId = SyncCampos::empresaDoUsuario(l.tx, nomeada);
    // the terminals' own writers send the local name: without it an operator would arrive with none
    const QVariant permissoes = SyncCampos::primeiro(item, {"permissions_json", "permissoes_json"});
    // `senha` is always written empty, so the password lives only in `password_hash`. Permissions
    // that arrive as text are kept as they are; a structure is serialised to compact JSON, and
    // none at all becomes "{}".
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("empresa_id"), empresaId},
        {QStringLiteral("nome"), SyncCampos::ou(item, {"name", "nome"}, QStringLiteral("Operador"))},
        {QStringLiteral("login"), login},
        {QStringLiteral("senha"), QString()},
        {QStringLiteral("password_hash"), hash},
        {QStringLiteral("email"), textoDe(item, {"email"}, QVariant())},
        {QStringLiteral("telefone"), textoDe(item, {"phone", "telefone"}, QVariant())},
        {QStringLiteral("cargo"),
         SyncCampos::ou(item, {"role", "cargo"},
                        admin ? QStringLiteral("Administrador") : QStringLiteral("Operador de Caixa"))},
        {QStringLiteral("is_admin"), admin ? 1 : 0},
        {QStringLiteral("permissoes_json"),
         permissoes.typeId() == QMetaType::QString
             ? permissoes
             : QVariant(QString::fromUtf8(
                   QJsonDocument::fromVariant(SyncCampos::temValor(permissoes) ? permissoes : QVariantMap())
                       .toJson(QJsonDocument::Compact)))},
    };
    padroes(row, item, l.agora, true);
    // an administrator loads active unless the shop retired the account
    if (admin && !apagado) row.insert(QStringLiteral("ativo"), 1);
    // Reached only when the id is new here and the login belongs to another live account of the
    // load. A user arriving already deleted competes for nothing.
    if (outraConta && !apagado) {
      // two live accounts of one login the tills have not yet made one: the lower identity stands
      // here as on every till, the other is kept retired (its maker tells the others)
      QVariantMap chegando = item;
      // The id is set as the text used for the row, so both sides are compared by the ids stored
      // in the table.
      chegando.insert(QStringLiteral("id"), id);
      // The greater identity is retired. On a tie the arriving account stays and the one already
      // here is retired.
      if (SyncService::identidadeDoGemeo(chegando) > SyncService::identidadeDoGemeo(*outraConta)) {
        // Replaces the date and flag that padroes put in the row, so this has to stay after that
        // call.
        row.insert(QStringLiteral("deletado_em"), l.agora);
        row.insert(QStringLiteral("ativo"), 0);
      } else {
        // The other account is retired before the arriving row is written, so the two are not both
        // live under one login at any point.
        l.tx.rawUpdate(QStringLiteral("UPDATE usuarios SET deletado_em = ?, ativo = 0 WHERE id = ?"),
                       {l.agora, outraConta->value(QStringLiteral("id"))});
      }
    }
    // the rest of what a user carries comes as the pull writes it (a restriction to the counter
    // left behind would widen access on this till alone); this till's account state never does
    QVariantMap doServidor;
    // Tests for the key, not for a value: a null the server sent is passed on, while a column it
    // did not send is left out.
    for (const QString& c : SyncCampos::colunasDoUsuarioRecebidas())
      if (item.contains(c)) doServidor.insert(c, item.value(c));
    // Unlike the other mappings, this one passes the filtered map and not the raw item, so the
    // server's remaining keys, this till's account state among them, do not reach the write.
    _safeInsertOrReplace(l.tx, QStringLiteral("usuarios"), row, doServidor);
    // Reads the table, so it must follow the write: only then are the arriving user and any
    // retirement made above visible to it.
    listarContasDoLogin(l.tx, login, l.agora);
  }
}

// ---- payment methods, categories, suppliers, customers --------------------------------------

void SyncBootstrapService::mapearFormasPagamento(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // Resolved once and written to both `tipo_taxa` and `taxa_tipo`, so the two columns cannot
    // disagree whichever name the server used.
    const QVariant taxa = SyncCampos::ou(item, {"fee_type", "tipo_taxa", "taxa_tipo"}, QStringLiteral("NENHUMA"));
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("nome"), SyncCampos::ou(item, {"name", "nome"}, QStringLiteral("Pagamento"))},
        {QStringLiteral("tipo"), SyncCampos::ou(item, {"type", "tipo"}, QStringLiteral("OUTROS"))},
        {QStringLiteral("icone"), SyncCampos::ou(item, {"icon", "icone"}, QStringLiteral("payments"))},
        {QStringLiteral("cor_hex"), SyncCampos::ou(item, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
        {QStringLiteral("permite_troco"), SyncCampos::ou(item, {"allows_change", "permite_troco"}, 0)},
        {QStringLiteral("atalho_teclado"), SyncCampos::ou(item, {"shortcut_key", "atalho_teclado"}, semValorBoot())},
        {QStringLiteral("ordem"), SyncCampos::ou(item, {"sort_order", "ordem"}, 0)},
        {QStringLiteral("tipo_taxa"), taxa},
        {QStringLiteral("taxa_tipo"), taxa},
        {QStringLiteral("taxa_percentual"), SyncCampos::ou(item, {"fee_percent", "taxa_percentual"}, 0.0)},
    };
    // Called once the row is complete; it adds the active flag, version and dates under the same
    // rules as for the other tables.
    padroes(row, item, l.agora, true);
    _safeInsertOrReplace(l.tx, QStringLiteral("formas_pagamento"), row, item);
  }
}

// Categories need no matching against local rows: the server's id is the key, and the name, icon
// and colour have defaults so that a sparse row can still be shown.
void SyncBootstrapService::mapearCategorias(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("nome"), SyncCampos::ou(item, {"name", "nome"}, QStringLiteral("Categoria"))},
        {QStringLiteral("icone"), SyncCampos::ou(item, {"icon", "icone"}, QStringLiteral("category"))},
        {QStringLiteral("cor_hex"), SyncCampos::ou(item, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
    };
    padroes(row, item, l.agora, true);
    _safeInsertOrReplace(l.tx, QStringLiteral("categorias"), row, item);
  }
}

void SyncBootstrapService::mapearFornecedores(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // Document, state registration, city and state are each read once and stored under two column
    // names, so readers of either name see the same value.
    const QVariant doc = SyncCampos::ou(item, {"document", "cnpj_cpf", "cnpj"}, semValorBoot());
    const QVariant ie = SyncCampos::ou(item, {"rg_ie", "ie_rg", "ie"}, semValorBoot());
    const QVariant cidade = SyncCampos::ou(item, {"city_name", "cidade_nome", "cidade"}, semValorBoot());
    const QVariant uf = SyncCampos::ou(item, {"state_uf", "estado_sigla", "uf"}, semValorBoot());
    // The legal name falls back to the trade name before the generic text, but not the reverse:
    // only trade_name "Alfa" fills both columns, while only company_name "Alfa Ltda" leaves
    // `nome_fantasia` as "Fornecedor".
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("nome_fantasia"),
         SyncCampos::ou(item, {"trade_name", "nome_fantasia"}, QStringLiteral("Fornecedor"))},
        {QStringLiteral("razao_social"),
         SyncCampos::ou(item, {"company_name", "razao_social", "trade_name"}, QStringLiteral("Fornecedor"))},
        {QStringLiteral("cnpj"), doc},
        {QStringLiteral("cnpj_cpf"), doc},
        {QStringLiteral("ie"), ie},
        {QStringLiteral("ie_rg"), ie},
        {QStringLiteral("email"), SyncCampos::ou(item, {"email"}, semValorBoot())},
        {QStringLiteral("telefone"), SyncCampos::ou(item, {"phone", "telefone"}, semValorBoot())},
        {QStringLiteral("celular"), SyncCampos::ou(item, {"mobile", "celular"}, semValorBoot())},
        {QStringLiteral("contato_nome"), SyncCampos::ou(item, {"contact_name", "contato_nome"}, semValorBoot())},
        {QStringLiteral("cep"), SyncCampos::ou(item, {"zip_code", "cep"}, semValorBoot())},
        {QStringLiteral("logradouro"), SyncCampos::ou(item, {"address_street", "logradouro"}, semValorBoot())},
        {QStringLiteral("numero"), SyncCampos::ou(item, {"address_number", "numero"}, semValorBoot())},
        {QStringLiteral("complemento"), SyncCampos::ou(item, {"address_complement", "complemento"}, semValorBoot())},
        {QStringLiteral("bairro"), SyncCampos::ou(item, {"neighborhood", "bairro"}, semValorBoot())},
        {QStringLiteral("cidade"), cidade},
        {QStringLiteral("cidade_nome"), cidade},
        {QStringLiteral("uf"), uf},
        {QStringLiteral("estado_sigla"), uf},
        {QStringLiteral("observacoes"), SyncCampos::ou(item, {"notes", "observacoes"}, QVariant())},
    };
    padroes(row, item, l.agora, true);
    _safeInsertOrReplace(l.tx, QStringLiteral("fornecedores"), row, item);
  }
}

void SyncBootstrapService::mapearClientes(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // The local mark must be read before the write at the end of the loop, which stores a new
    // `is_padrao` over it.
    const DbRows local = l.tx.rawQuery(QStringLiteral("SELECT is_padrao FROM clientes WHERE id = ? LIMIT 1"), {id});
    const bool padraoLocal = !local.isEmpty() && local.first().value(QStringLiteral("is_padrao")).toLongLong() == 1;
    const QVariant marca = SyncCampos::primeiro(item, {"is_padrao", "is_default"});
    // Only the number 1 counts as the mark; a null, a text that is no number or any other number
    // does not.
    const bool padraoServidor = SyncCampos::ehNumero(marca) && marca.toDouble() == 1.0;
    // The load can add the default mark but not remove it: a customer marked here stays so when
    // the server sends 0 or nothing.
    const bool padrao = padraoLocal || padraoServidor;
    const QVariant doc = SyncCampos::ou(item, {"document", "cpf_cnpj", "cnpj"}, semValorBoot());
    const QVariant cidade = SyncCampos::ou(item, {"city_name", "cidade_nome", "cidade"}, semValorBoot());
    const QVariant uf = SyncCampos::ou(item, {"state_uf", "estado_sigla", "uf"}, semValorBoot());
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("nome"), SyncCampos::ou(item, {"name", "nome"}, QStringLiteral("Cliente"))},
        {QStringLiteral("tipo_pessoa"), SyncCampos::ou(item, {"person_type", "tipo_pessoa"}, QStringLiteral("PF"))},
        {QStringLiteral("cpf_cnpj"), doc},
        {QStringLiteral("cnpj"), doc},
        {QStringLiteral("rg_ie"), SyncCampos::ou(item, {"rg_ie", "rg"}, semValorBoot())},
        {QStringLiteral("email"), SyncCampos::ou(item, {"email"}, semValorBoot())},
        {QStringLiteral("telefone"), SyncCampos::ou(item, {"phone", "telefone"}, semValorBoot())},
        {QStringLiteral("celular"), SyncCampos::ou(item, {"mobile", "celular"}, semValorBoot())},
        {QStringLiteral("cep"), SyncCampos::ou(item, {"zip_code", "cep"}, semValorBoot())},
        {QStringLiteral("logradouro"),
         SyncCampos::ou(item, {"address_street", "address", "logradouro"}, semValorBoot())},
        {QStringLiteral("numero"), SyncCampos::ou(item, {"address_number", "numero"}, semValorBoot())},
        {QStringLiteral("complemento"), SyncCampos::ou(item, {"address_complement", "complemento"}, semValorBoot())},
        {QStringLiteral("bairro"), SyncCampos::ou(item, {"neighborhood", "bairro"}, semValorBoot())},
        {QStringLiteral("cidade"), cidade},
        {QStringLiteral("cidade_nome"), cidade},
        {QStringLiteral("uf"), uf},
        {QStringLiteral("estado_sigla"), uf},
        {QStringLiteral("limite_credito_centavos"),
         SyncCampos::ou(item, {"credit_limit_cents", "limite_credito_centavos"}, 0)},
        {QStringLiteral("saldo_devedor_centavos"),
         SyncCampos::ou(item, {"outstanding_balance_cents", "saldo_devedor_centavos"}, 0)},
        {QStringLiteral("observacoes"), SyncCampos::ou(item, {"notes", "observacoes"}, QVariant())},
        {QStringLiteral("is_padrao"), padrao ? 1 : 0},
    };
    padroes(row, item, l.agora, true);
    // The default customer is kept active even if the server sends it inactive. It comes after
    // padroes, which has just written the server's flag.
    if (padrao) row.insert(QStringLiteral("ativo"), 1);
    _safeInsertOrReplace(l.tx, QStringLiteral("clientes"), row, item);
  }
}

// ---- products and packages ------------------------------------------------------------------

void SyncBootstrapService::mapearProdutos(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    const QVariant codigoV = SyncCampos::primeiro(item, {"sku", "internal_code", "codigo_interno"});
    // A product with no code of its own takes its id as the internal code, so the column is not
    // left without one.
    const QString codigo = (SyncCampos::temValor(codigoV) ? SyncCampos::texto(codigoV) : id).trimmed();
    // The item is first stripped of the barcode texts that stand for none, so such a text does not
    // hide a real barcode under the other name.
    const QVariant barrasV = SyncCampos::primeiro(SyncCampos::semBarrasSemValor(item), {"barcode", "codigo_barras"});
    const QString barras = SyncCampos::texto(barrasV).trimmed();

    // Returns the id of one matching row, or an empty string for none. `where` is pasted into the
    // SQL, so it must remain a fixed text in the code; values go through `args`.
    auto buscar = [&](const QString& where, const QVariantList& args) -> QString {
      const DbRows r =
          l.tx.rawQuery(QStringLiteral("SELECT id FROM produtos WHERE ") + where + QStringLiteral(" LIMIT 1"), args);
      return r.isEmpty() ? QString() : r.first().value(QStringLiteral("id")).toString();
    };
    // The server's id may sit here as the row's own id or, for a product created locally and
    // joined later, in `sync_id`; both are the same product.
    QString local = buscar(QStringLiteral("id = ? OR sync_id = ?"), {id, id});
    // a twin merged into another (or deleted) keeps the key of the one kept: found by its identity
    // alone, never written over the live product holding it
    const bool retirado =
        !SyncCampos::texto(SyncCampos::primeiro(item, {"fundido_em_id"})).trimmed().isEmpty() ||
        !SyncCampos::texto(SyncCampos::primeiro(item, {"deleted_at", "deletado_em"})).trimmed().isEmpty();
    // the same product made here before this terminal joined: found by the keys every road uses
    if (local.isEmpty() && !retirado) {
      // Gives the local products that share a key with the item; they are only candidates, and the
      // loop below takes the first that this load has not written.
      const QList<QVariantMap> gemeos = SyncService::gemeosDaChave(
          l.tx, QStringLiteral("produtos"), item, id, [&](const QString& t) { return _obterColunasTabela(l.tx, t); });
      // a row this load wrote is the server's record of another product, never this one's twin
      for (const QVariantMap& g : gemeos) {
        const QString gemeoId = g.value(QStringLiteral("id")).toString();
        // Example: the load writes A, then brings B with the same barcode. A is offered as B's
        // twin but is in the set, so B gets its own row instead of overwriting A.
        if (produtosDaCarga_.contains(gemeoId)) continue;
        local = gemeoId;
        break;
      }
    }

    // Anything but the number 1 gives a product without a grid, a missing value included.
    const QVariant grade = SyncCampos::primeiro(item, {"has_grade", "tem_grade"});
    // the id the other terminals and the server key the product by, which its own id need not be
    const QVariant syncDoServidor = SyncCampos::primeiro(item, {"sync_id"});
    // The row starts without an `id`, because a match keeps its local one. Server id S1 matched to
    // local L9 updates L9 and, when no sync_id was sent, records S1 as its `sync_id`; sales and
    // balances pointing at L9 stay valid.
    QVariantMap row = {
        {QStringLiteral("sync_id"), SyncCampos::temValor(syncDoServidor) ? SyncCampos::texto(syncDoServidor) : id},
        {QStringLiteral("codigo_interno"), codigo},
        {QStringLiteral("codigo_barras"), SyncCampos::temValor(barrasV) ? QVariant(barras) : QVariant()},
        {QStringLiteral("descricao"), SyncCampos::ou(item, {"description", "descricao"}, QStringLiteral("Produto"))},
        {QStringLiteral("categoria_id"), SyncCampos::ou(item, {"category_id", "categoria_id"}, QVariant())},
        {QStringLiteral("preco_custo_centavos"), SyncCampos::ou(item, {"cost_price_cents", "preco_custo_centavos"}, 0)},
        {QStringLiteral("preco_venda_centavos"), SyncCampos::ou(item, {"sale_price_cents", "preco_venda_centavos"}, 0)},
        {QStringLiteral("preco_atacado_centavos"),
         SyncCampos::ou(item, {"wholesale_price_cents", "preco_atacado_centavos"}, QVariant())},
        {QStringLiteral("quantidade_atacado"),
         SyncCampos::ou(item, {"min_wholesale_quantity", "quantidade_minima_atacado"}, QVariant())},
        {QStringLiteral("preco_promocional_centavos"),
         SyncCampos::ou(item, {"promo_price_cents", "preco_promocional_centavos"}, QVariant())},
        {QStringLiteral("promocao_inicio"), SyncCampos::ou(item, {"promo_start", "inicio_promocao"}, QVariant())},
        {QStringLiteral("promocao_fim"), SyncCampos::ou(item, {"promo_end", "fim_promocao"}, QVariant())},
        {QStringLiteral("estoque"), SyncCampos::ou(item, {"stock", "estoque"}, 0.0)},
        {QStringLiteral("estoque_minimo"), SyncCampos::ou(item, {"min_stock", "estoque_minimo"}, 0.0)},
        {QStringLiteral("unidade"), SyncCampos::ou(item, {"unit", "unidade"}, QStringLiteral("UN"))},
        {QStringLiteral("tipo_produto"),
         SyncCampos::ou(item, {"product_type", "tipo_produto"}, QStringLiteral("MERCADORIA"))},
        {QStringLiteral("tem_grade"), SyncCampos::ehNumero(grade) && grade.toDouble() == 1.0 ? 1 : 0},
        {QStringLiteral("foto_path"), SyncCampos::ou(item, {"photo_path", "foto_path"}, QVariant())},
    };
    padroes(row, item, l.agora, true);
    if (!local.isEmpty()) {
      // Taken out after padroes put it there: the product already exists here, so its own creation
      // date is kept.
      row.remove(QStringLiteral("criado_em"));
      // text an older till left for no barcode is no value: the GTIN held here stays
      if (SyncCampos::barrasSemValor(item)) row.remove(QStringLiteral("codigo_barras"));
      _safeUpdate(l.tx, row, {local});
    } else {
      // Only a product with no match here takes the server's id as its own.
      row.insert(QStringLiteral("id"), id);
      _safeInsertOrReplace(l.tx, QStringLiteral("produtos"), row, item);
    }
    // Records the id the row has in this database, not the server's, because the twin check
    // compares against local ids. It must happen before the next item is matched.
    produtosDaCarga_.insert(local.isEmpty() ? id : local);
    // Runs after the product is written and uses the same local id. It applies to updated products
    // too, but has an effect only when they hold no balance yet.
    semearSaldoCarregado(l.tx, l.agora, local.isEmpty() ? id : local, row.value(QStringLiteral("estoque")).toDouble());
  }
}

void SyncBootstrapService::mapearEmbalagens(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // One text feeds both description columns, so a package reads the same through either.
    const QVariant descricao =
        SyncCampos::ou(item, {"description", "descricao_embalagem", "descricao"}, QStringLiteral("Embalagem"));
    // With no factor sent, a package holds one unit (1.0). A missing price stays NULL rather than
    // 0, which keeps "no price of its own" apart from "costs nothing".
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("produto_id"), SyncCampos::ou(item, {"product_id", "produto_id"}, QVariant())},
        {QStringLiteral("codigo_barras"), SyncCampos::ou(item, {"barcode", "codigo_barras"}, QString())},
        {QStringLiteral("tipo_embalagem"),
         SyncCampos::ou(item, {"package_type", "tipo_embalagem"}, QStringLiteral("UN"))},
        {QStringLiteral("descricao"), descricao},
        {QStringLiteral("descricao_embalagem"), descricao},
        {QStringLiteral("fator_conversao"), SyncCampos::ou(item, {"conversion_factor", "fator_conversao"}, 1.0)},
        {QStringLiteral("preco_venda_centavos"),
         SyncCampos::ou(item, {"sale_price_cents", "preco_venda_centavos"}, QVariant())},
    };
    padroes(row, item, l.agora, true);
    _safeInsertOrReplace(l.tx, QStringLiteral("produto_embalagens"), row, item);
  }
}
